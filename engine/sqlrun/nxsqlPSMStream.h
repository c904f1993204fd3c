#pragma once
// The stored-routine stream: compiled statement trees of procedures, functions, views and
// triggers are stored node by node, each node as a record of marker, version and class name
// followed by its own fields. Nodes are made again from their class names through a registry of
// streamable node classes. The format is stored data: little-endian, no padding.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/sqlparse/nxsqlNesting.h"
#include "rtl/Stream.h"

namespace korvi {

class TnxSqlNode;

class TnxSqlPSMWriter {
public:
  explicit TnxSqlPSMWriter(TStream& TargetStream) : FTargetStream(TargetStream) {}
  void WriteBool(bool B);
  void WriteByte(std::uint8_t B);
  void WriteInt(std::int32_t I);
  void WriteInt64(std::int64_t I);
  // Length in bytes, then the text in the system's ANSI code page (Windows-1250).
  void WriteLString(const std::string& Str);
  // One length byte (longer texts are cut to 255), then the ANSI bytes.
  void WritePString(const std::string& Str);
  // Length in UTF-16 code units, then the UTF-16LE units.
  void WriteWString(const std::string& Str);
  // Raises EnxInternalSQLException for a node nested deeper than the reader takes
  // (nxSqlMaxNesting): a definition that could not be read back is refused before it is stored.
  void WriteNode(TnxSqlNode* Node);
  // A Bool, then the node when it is there.
  void WriteNodeOpt(TnxSqlNode* Node);

private:
  void Put(const void* aData, std::size_t aCount);
  TStream& FTargetStream;
  std::int32_t FDepth = 0;
};

class TnxSqlPSMReader {
public:
  explicit TnxSqlPSMReader(TStream& SourceStream) : FSourceStream(SourceStream) {}
  bool ReadBool();
  std::uint8_t ReadByte();
  std::int32_t ReadInt();
  std::int64_t ReadInt64();
  std::string ReadLString();
  std::string ReadPString();
  std::string ReadWString();
  // A node of a registered class, made with AOwner as parent; nil for an empty class name.
  TnxSqlNode* ReadNode(TnxSqlNode* AOwner);
  TnxSqlNode* ReadNodeOpt(TnxSqlNode* AOwner);
  std::int32_t Version() const { return FVersion; }

  // Bounds of what a stream may ask for: a damaged or hostile stream must not make the reader
  // allocate without end or recurse past the machine's stack.
  static constexpr std::int32_t MaxTextLength = 16 * 1024 * 1024;
  static constexpr std::int32_t MaxNesting = nxSqlMaxNesting;

private:
  void Get(void* aData, std::size_t aCount);
  std::int32_t ReadLength();
  TStream& FSourceStream;
  std::int32_t FVersion = 1;
  std::int32_t FDepth = 0;
};

// The registry of streamable node classes (names compared ignoring case).
using TnxSqlNodeFactory = std::function<TnxSqlNode*(TnxSqlNode* AParent)>;
void nxSqlRegisterNodeClass(const std::string& aClassName, TnxSqlNodeFactory aFactory);
bool nxSqlIsNodeClassRegistered(const std::string& aClassName);
TnxSqlNode* nxSqlCreateNodeByClassName(const std::string& Name, TnxSqlNode* AOwner);

// Registers class T under its class name: T must have a constructor T(TnxSqlNode* AParent).
template <class T>
void nxSqlRegisterNode() {
  nxSqlRegisterNodeClass(T::StaticClass().Name, [](TnxSqlNode* AParent) -> TnxSqlNode* { return new T(AParent); });
}

}  // namespace korvi
