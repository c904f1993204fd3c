#pragma once
// Exception data: a tree of named values (texts, integers, Booleans, floats, variants and nested
// containers) that describes the objects involved in a failure. It travels inside an error
// message as the custom info "$ExceptionData$": Base64 text of an "EDV" typed value stream.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/nxllException.h"
#include "engine/base/nxllTypes.h"
#include "rtl/Interfaces.h"
#include "rtl/StringList.h"
#include "rtl/Variant.h"

namespace korvi {

class TnxWriter;
class TnxReader;
class InxExceptionDataContainer;

enum TnxExceptionDataKind : std::uint8_t {
  edkString = 0,
  edkInteger = 1,
  edkBoolean = 2,
  edkFloat = 3,
  edkVariant = 4,
  edkContainer = 5,
};

using TnxExceptionDataTextCallback = std::function<void(const std::string& aLine)>;

class InxExceptionDataValue : public virtual IInterface {
public:
  virtual std::string Name() const = 0;
  virtual TnxExceptionDataKind Kind() const = 0;
  virtual std::string AsString() const = 0;
  virtual std::int64_t AsInteger() const = 0;
  virtual bool AsBoolean() const = 0;
  virtual double AsFloat() const = 0;
  virtual TVariant AsVariant() const = 0;
  virtual Ref<InxExceptionDataContainer> AsContainer() = 0;
  virtual std::string ToEncodedText(std::uint32_t aVersion) = 0;
  virtual std::string ToString() const = 0;
};

class InxExceptionDataValueInternal : public virtual InxExceptionDataValue {
public:
  virtual void SaveToWriter(TnxWriter& aWriter, std::uint32_t aVersion) const = 0;
  virtual void WriteText(int aIndent, const TnxExceptionDataTextCallback& aCallback) const = 0;
  virtual InxExceptionDataContainer* Parent() const = 0;
};

// Implemented by engine objects that can describe themselves.
class InxExceptionData {
public:
  virtual ~InxExceptionData() = default;
  virtual void WriteExceptionData(InxExceptionDataContainer& aContainer, bool aFlag) = 0;
};

class InxExceptionDataContainer : public virtual InxExceptionDataValue {
public:
  virtual void AddString(const std::string& aName, const std::string& aValue) = 0;
  virtual void AddInt64(const std::string& aName, std::int64_t aValue) = 0;
  virtual void AddBoolean(const std::string& aName, bool aValue) = 0;
  virtual void AddFloat(const std::string& aName, double aValue) = 0;
  // An engine object (described by itself when it offers InxExceptionData, else by its class).
  virtual void AddObject(const std::string& aName, TnxObject* aObject, bool aFlag) = 0;
  virtual void AddObject(const std::string& aName, InxExceptionData* aObject, bool aFlag) = 0;
  // A string list: one value per line.
  virtual void AddObject(const std::string& aName, const TStringList* aObject, bool aFlag) = 0;
  virtual void AddVariant(const std::string& aName, const TVariant& aValue) = 0;
  virtual void AddInteger(const std::string& aName, std::uint32_t aValue) = 0;
  virtual Ref<InxExceptionDataContainer> AddContainer(const std::string& aName) = 0;
  virtual int Count() const = 0;
  virtual Ref<InxExceptionDataValue> Items(int aIndex) const = 0;
};

class InxExceptionDataContainerInternal : public virtual InxExceptionDataContainer {
public:
  virtual const void* ForObject() const = 0;
  virtual void SetForObject(const void* aObject) = 0;
};

// A root container (no parent) named aName that describes aForObject (compared by identity
// only, never written out) and must not describe the excluded objects.
Ref<InxExceptionDataContainer> nxCreateExceptionDataContainer(const std::string& aName, const void* aForObject,
                                                              const std::vector<const void*>& aExcluded);
// Decodes the "$ExceptionData$" text: 15498 for a wrong identifier or a damaged layout.
Ref<InxExceptionDataValue> nxDecodeExceptionData(const std::string& aText);
// The same, answering the value as a container, or nothing when it is none.
Ref<InxExceptionDataContainer> nxDecodeExceptionDataContainer(const std::string& aText);
// Reads one value of the binary layout.
Ref<InxExceptionDataValue> nxReadExceptionDataValue(TnxReader& aReader, std::uint32_t aVersion);

// Base64 with the standard alphabet and "=" padding; an empty input encodes as "A===".
std::string StrToBase64(const std::string& aBytes);
// Raises Exception "Base64ToStr: illegal input length!" for a bad length.
std::string Base64ToStr(const std::string& aText);

// The host's hook that adds exception data to an error.
using TnxExceptionDataHook = std::function<std::int32_t(InxExceptionDataContainer& aData)>;
void nxSetExceptionDataHook(TnxExceptionDataHook aHook);
constexpr std::int32_t nxE_NOTIMPL = static_cast<std::int32_t>(0x80004001u);
std::int32_t nxCallExceptionDataHook(InxExceptionDataContainer& aData);

}  // namespace korvi
