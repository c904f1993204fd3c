// The stored-routine stream: primitives, node records and the registry of node classes.

#include "engine/sqlrun/nxsqlPSMStream.h"

#include <map>
#include <memory>
#include <mutex>

#include "engine/sqlrun/nxsqlNodes.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

// ---- Writer -----------------------------------------------------------------------------------------

void TnxSqlPSMWriter::Put(const void* aData, std::size_t aCount) {
  if (aCount && FTargetStream.Write(aData, static_cast<std::int64_t>(aCount)) != static_cast<std::int64_t>(aCount))
    throw EWriteError("Stored-routine stream: write failed");
}

void TnxSqlPSMWriter::WriteBool(bool B) { WriteByte(B ? 1 : 0); }
void TnxSqlPSMWriter::WriteByte(std::uint8_t B) { Put(&B, 1); }

void TnxSqlPSMWriter::WriteInt(std::int32_t I) {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(I) >> (8 * i));
  Put(b, 4);
}

void TnxSqlPSMWriter::WriteInt64(std::int64_t I) {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(I) >> (8 * i));
  Put(b, 8);
}

void TnxSqlPSMWriter::WriteLString(const std::string& Str) {
  std::string ansi = Utf8ToCp1250(Str);
  WriteInt(static_cast<std::int32_t>(ansi.size()));
  Put(ansi.data(), ansi.size());
}

void TnxSqlPSMWriter::WritePString(const std::string& Str) {
  std::string ansi = Utf8ToCp1250(Str);
  if (ansi.size() > 255) ansi.resize(255);
  WriteByte(static_cast<std::uint8_t>(ansi.size()));
  Put(ansi.data(), ansi.size());
}

void TnxSqlPSMWriter::WriteWString(const std::string& Str) {
  std::string units = Utf8ToUtf16LE(Str);
  WriteInt(static_cast<std::int32_t>(units.size() / 2));
  Put(units.data(), units.size());
}

void TnxSqlPSMWriter::WriteNode(TnxSqlNode* Node) {
  // The reader's bound, checked as the reader checks it: a node at a depth the reader refuses is
  // never written.
  if (FDepth >= TnxSqlPSMReader::MaxNesting)
    throw EnxInternalSQLException(Format("Příkaz je vnořen příliš hluboko: uložit lze nejvýše %d úrovní vnoření, "
                                         "hlubší by nešel znovu načíst",
                                         static_cast<int>(TnxSqlPSMReader::MaxNesting)));
  WriteByte(255);
  WriteInt(Node->StreamVersion());
  WritePString(Node->ClassName());
  ++FDepth;
  try {
    Node->SaveToStream(*this);
  } catch (...) {
    --FDepth;
    throw;
  }
  --FDepth;
}

void TnxSqlPSMWriter::WriteNodeOpt(TnxSqlNode* Node) {
  WriteBool(Node != nullptr);
  if (Node) WriteNode(Node);
}

// ---- Reader -----------------------------------------------------------------------------------------

void TnxSqlPSMReader::Get(void* aData, std::size_t aCount) {
  // A stream that ends inside a value is damaged: refuse it rather than read garbage.
  if (aCount && FSourceStream.Read(aData, static_cast<std::int64_t>(aCount)) != static_cast<std::int64_t>(aCount))
    throw EnxInternalSQLException("Stored-routine stream ends unexpectedly");
}

bool TnxSqlPSMReader::ReadBool() { return ReadByte() != 0; }

std::uint8_t TnxSqlPSMReader::ReadByte() {
  std::uint8_t b = 0;
  Get(&b, 1);
  return b;
}

std::int32_t TnxSqlPSMReader::ReadInt() {
  std::uint8_t b[4];
  Get(b, 4);
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[i];
  return static_cast<std::int32_t>(v);
}

std::int64_t TnxSqlPSMReader::ReadInt64() {
  std::uint8_t b[8];
  Get(b, 8);
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return static_cast<std::int64_t>(v);
}

std::int32_t TnxSqlPSMReader::ReadLength() {
  std::int32_t n = ReadInt();
  if (n < 0 || n > MaxTextLength) throw EnxInternalSQLException(Format("Stored-routine stream: invalid length %d", n));
  std::int64_t left = FSourceStream.Size() - FSourceStream.Position();
  if (n > left) throw EnxInternalSQLException("Stored-routine stream ends unexpectedly");
  return n;
}

std::string TnxSqlPSMReader::ReadLString() {
  std::int32_t n = ReadLength();
  std::string s(static_cast<std::size_t>(n), '\0');
  Get(s.data(), s.size());
  return Cp1250ToUtf8(s);
}

std::string TnxSqlPSMReader::ReadPString() {
  std::uint8_t n = ReadByte();
  std::string s(n, '\0');
  Get(s.data(), s.size());
  return Cp1250ToUtf8(s);
}

std::string TnxSqlPSMReader::ReadWString() {
  std::int32_t n = ReadInt();
  if (n < 0 || n > MaxTextLength / 2) throw EnxInternalSQLException(Format("Stored-routine stream: invalid length %d", n));
  std::string s(static_cast<std::size_t>(n) * 2, '\0');
  Get(s.data(), s.size());
  return Utf16LEToUtf8(s);
}

TnxSqlNode* TnxSqlPSMReader::ReadNode(TnxSqlNode* AOwner) {
  std::uint8_t first = ReadByte();
  std::int32_t version = 1;
  if (first == 255) version = ReadInt();
  else FSourceStream.Seek(-1, soCurrent);
  std::string name = ReadPString();
  if (name.empty()) name = ReadPString();
  if (name.empty()) return nullptr;
  if (FDepth >= MaxNesting) throw EnxInternalSQLException("Stored-routine stream: nodes nested too deeply");
  TnxSqlNode* node = nxSqlCreateNodeByClassName(name, AOwner);
  std::int32_t outer = FVersion;
  FVersion = version;
  ++FDepth;
  try {
    node->LoadFromStream(*this);
  } catch (...) {
    --FDepth;
    FVersion = outer;
    delete node;
    throw;
  }
  --FDepth;
  FVersion = outer;
  return node;
}

TnxSqlNode* TnxSqlPSMReader::ReadNodeOpt(TnxSqlNode* AOwner) { return ReadBool() ? ReadNode(AOwner) : nullptr; }

// ---- Registry ---------------------------------------------------------------------------------------

namespace {
struct TRegistry {
  std::mutex Lock;
  std::map<std::string, TnxSqlNodeFactory, TnxSqlNameLess> Classes;
};
TRegistry& Registry() {
  static TRegistry r;
  return r;
}
}  // namespace

void nxSqlRegisterNodeClass(const std::string& aClassName, TnxSqlNodeFactory aFactory) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  if (r.Classes.count(aClassName)) throw EnxInternalSQLException("Class already registered");
  r.Classes.emplace(aClassName, std::move(aFactory));
}

bool nxSqlIsNodeClassRegistered(const std::string& aClassName) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> g(r.Lock);
  return r.Classes.count(aClassName) != 0;
}

TnxSqlNode* nxSqlCreateNodeByClassName(const std::string& Name, TnxSqlNode* AOwner) {
  if (Name.empty()) return nullptr;
  TnxSqlNodeFactory f;
  {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> g(r.Lock);
    auto it = r.Classes.find(Name);
    if (it == r.Classes.end())
      throw EnxInternalSQLException(Format("Type %s is not registered with the PSM streaming system", Name));
    f = it->second;
  }
  return f(AOwner);
}

}  // namespace korvi
