#pragma once
// The storage sub-engines of a table: the common base, the list of engine kinds, and per kind a
// registry of engine classes by the names that table dictionaries store. This unit holds the
// kinds of the table file itself: the stream engine (named streams, the stored dictionary among
// them) and the auto-increment engine. Kinds of later engines (records, BLOBs, heaps, indices)
// join the kind list with their own units.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllComponent.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdEngineRegistry.h"
#include "engine/storage/nxsrBlockAccess.h"
#include "rtl/Stream.h"
#include "rtl/StringList.h"

namespace korvi {

class TnxBaseTransaction;

KORVI_NX_EXCEPTION(EnxBaseSubEngineException, EnxServerException)
KORVI_NX_EXCEPTION(EnxStreamEngineException, EnxBaseSubEngineException)
KORVI_NX_EXCEPTION(EnxBaseAutoIncEngineException, EnxBaseSubEngineException)

class TnxBaseSubEngine : public TnxPersistent {
  KORVI_NX_CLASS(TnxBaseSubEngine, TnxPersistent)
public:
  // aDescriptor gives the identifier (0 without one); aTableVersion is the file's version number.
  TnxBaseSubEngine(TnxDictionaryItem* aDescriptor, std::uint32_t aTableVersion);
  std::int32_t ID() const { return bseID; }
  std::uint32_t TableVersion() const { return bseTableVersion; }

  // Checks a whole dictionary (and its nested tables, depth first) against the registered engines.
  static void CheckValidAll(TnxBaseTableDescriptor* aDictionary);

protected:
  std::int32_t bseID;
  std::uint32_t bseTableVersion;
};

// A kind of sub-engine as the kind list holds it.
struct TnxSubEngineKind {
  const char* Name;  // the kind's base class
  const char* Word;  // in "Unknown <word> engine: ..."
  void (*CheckValidDictionary)(TnxBaseTableDescriptor* aTable);
};

void nxAddSubEngineClass(const TnxSubEngineKind& aKind);
// Removes every occurrence, searching from the end.
void nxRemoveSubEngineClass(const TnxSubEngineKind& aKind);
// The kinds in the order their units added them (the stream and auto-increment kinds first).
std::vector<const TnxSubEngineKind*> nxSubEngineKinds();

// ---- Stream engines -------------------------------------------------------------------------------

class TnxBaseStreamEngine;

struct TnxStreamEngineFactory {
  std::unique_ptr<TnxBaseStreamEngine> (*Create)(TnxBaseStreamDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                                                 TnxBaseTransaction* aTrans);
  void (*CheckValidDescriptor)(TnxBaseStreamDescriptor* aDescriptor);
};

class TnxBaseStreamEngine : public TnxBaseSubEngine {
  KORVI_NX_CLASS(TnxBaseStreamEngine, TnxBaseSubEngine)
public:
  TnxBaseStreamEngine(TnxBaseStreamDescriptor* aDescriptor, TnxBlockAccess* aDataFile);

  static const TnxSubEngineKind& Kind();
  static TnxEngineRegistry<TnxStreamEngineFactory>& Registry();
  static void RegisterEngine(const TnxClass& aClass, const TnxStreamEngineFactory& aFactory, const std::string& aName);
  static void UnregisterEngine(const TnxClass& aClass);
  static bool FindSubEngineClass(const std::string& aName, const TnxClass*& aClass, TnxStreamEngineFactory& aFactory);

  // The engine named in the file's header (for an existing file or one being built in aTrans).
  static std::unique_ptr<TnxBaseStreamEngine> CreateEngine(TnxDataDictionary* aDictionary, TnxBlockAccess* aDataFile,
                                                           TnxBaseTransaction* aTrans);
  static std::unique_ptr<TnxBaseStreamEngine> CreateEngine(TnxBaseStreamDescriptor* aDescriptor,
                                                           TnxBlockAccess* aDataFile, TnxBaseTransaction* aTrans);
  static void CheckValidFromDescriptor(TnxBaseStreamDescriptor* aDescriptor);
  static void CheckValidDictionary(TnxBaseTableDescriptor* aTable);

  virtual void Initialize(TnxBaseStreamDescriptor* aDescriptor);
  void Initialize(TnxDataDictionary* aDictionary) { Initialize(aDictionary ? aDictionary->StreamDescriptor() : nullptr); }
  virtual void DeleteStream(TnxBaseTransaction* aTrans, std::uint32_t aStreamNr) = 0;
  virtual void ReadStream(TnxBaseTransaction* aTrans, std::uint32_t aStreamNr, TStream& aStream) = 0;
  virtual void WriteStream(TnxBaseTransaction* aTrans, std::uint32_t& aStreamNr, TStream& aStream, bool aCreateNew,
                           const char* aStreamSig) = 0;
  // The named-stream operations answer 0 or 8712 ("Could not find object.").
  virtual TnxErrorCode GetNamedStreamList(TnxBaseTransaction* aTrans, TStringList& aStreams) = 0;
  virtual TnxErrorCode GetNamedStreamCount(TnxBaseTransaction* aTrans, std::uint32_t& aCount) = 0;
  virtual TnxErrorCode DeleteNamedStream(TnxBaseTransaction* aTrans, const std::string& aName) = 0;
  virtual TnxErrorCode ReadNamedStream(TnxBaseTransaction* aTrans, const std::string& aName, TStream& aStream) = 0;
  virtual TnxErrorCode WriteNamedStream(TnxBaseTransaction* aTrans, const std::string& aName, TStream& aStream) = 0;

  TnxBlockAccess* DataFile() const { return bseDataFile; }

protected:
  TnxBlockAccess* bseDataFile;
};

// ---- Auto-increment engines ----------------------------------------------------------------------

class TnxBaseAutoIncEngine;

struct TnxAutoIncEngineFactory {
  std::unique_ptr<TnxBaseAutoIncEngine> (*Create)(TnxBaseAutoIncDescriptor* aDescriptor, TnxBlockAccess* aDataFile,
                                                  std::uint32_t aTableVersion, TnxBaseTransaction* aTrans);
  void (*CheckValidDescriptor)(TnxBaseAutoIncDescriptor* aDescriptor);
};

class TnxBaseAutoIncEngine : public TnxBaseSubEngine {
  KORVI_NX_CLASS(TnxBaseAutoIncEngine, TnxBaseSubEngine)
public:
  TnxBaseAutoIncEngine(TnxBaseAutoIncDescriptor* aDescriptor, TnxBlockAccess* aDataFile, std::uint32_t aTableVersion);

  static const TnxSubEngineKind& Kind();
  static TnxEngineRegistry<TnxAutoIncEngineFactory>& Registry();
  static void RegisterEngine(const TnxClass& aClass, const TnxAutoIncEngineFactory& aFactory,
                             const std::string& aName);
  static void UnregisterEngine(const TnxClass& aClass);
  static bool FindSubEngineClass(const std::string& aName, const TnxClass*& aClass, TnxAutoIncEngineFactory& aFactory);

  // nullptr when the table has no auto-increment descriptor.
  static std::unique_ptr<TnxBaseAutoIncEngine> CreateEngine(TnxBaseTableDescriptor* aTable,
                                                            const TnxBlockAccessList& aFiles,
                                                            TnxBaseTransaction* aTrans);
  static std::unique_ptr<TnxBaseAutoIncEngine> CreateEngine(TnxBaseAutoIncDescriptor* aDescriptor,
                                                            const TnxBlockAccessList& aFiles,
                                                            TnxBaseTransaction* aTrans);
  static void CheckValidFromDescriptor(TnxBaseAutoIncDescriptor* aDescriptor);
  static void CheckValidDictionary(TnxBaseTableDescriptor* aTable);

  virtual std::uint32_t NextAutoIncValue(TnxBaseTransaction* aTrans) = 0;
  virtual std::uint32_t ReadAutoIncValue(TnxBaseTransaction* aTrans) = 0;
  virtual void SetAutoIncValue(TnxBaseTransaction* aTrans, std::uint32_t aValue) = 0;

  TnxBlockAccess* DataFile() const { return baieDataFile; }

protected:
  TnxBlockAccess* baieDataFile;
};

// Registers the kinds and the "nx1xDefault" engines of this unit (done on first use).
void nxRegisterStandardSubEngines();

}  // namespace korvi
