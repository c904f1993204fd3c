#pragma once
// The configuration storage: the in-memory store of settings behind every configuration page,
// template, saved setting and the connection file. Keys are grouped into sections (paths with
// "\" between levels, such as "paint\grid"; never holding "|" or "="); each key holds one value
// as text, and the typed readers and writers fix the text form of every kind of value.
//
// Each item of the underlying sorted list is one key: section, "|", identifier, "=", value. The
// list is sorted by "section|identifier", case-insensitively by the Czech collation, so look-ups
// are binary searches. A line break inside a string value is stored as two characters of code
// 30, so that every key stays on one line of the stored text.
//
// Stored text: "[section]" header lines, each followed by its "identifier=value" lines, CR LF
// after every line, an empty line before every header but the first, in Windows-1250. Readers of
// that text and of malformed values never raise (they log at level ERR and give the default),
// except ReadLongWord / ReadCardinal, whose callers expect the conversion error.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/R_Common.h"
#include "base/R_Conv.h"
#include "base/R_DynArrays.h"
#include "base/R_Graphics.h"
#include "base/R_HeapSort.h"
#include "base/T_Xml.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/Interfaces.h"
#include "rtl/Variant.h"

namespace korvi {

// The most a stored configuration may hold. Settings are small; a file or stream past this is
// no configuration (a wrong file, a device, an endless stream) and is refused before it is read
// into memory.
constexpr std::int64_t MaxCfgStorageBytes = 32 * 1024 * 1024;


class TStream;
class TStringList;
class TcfgIniFileWrapper;

// A point of the platform's layout (window positions, sizes).
struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

class ICfgReadOnlyStorage : public virtual IInterface {
public:
  virtual int Count() = 0;
  virtual std::string GetItems(int Index) = 0;  // the whole item "section|ident=value"
  virtual std::string GetNames(int Index) = 0;  // "section|ident"
  virtual bool KeyExists(const std::string& Section, const std::string& Ident) = 0;
  virtual TVariant Read(const std::string& Section, const std::string& Ident, const TVariant& Default) = 0;
  virtual std::string ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) = 0;
  // A new document with the given root name, loaded from the stored value when there is one.
  virtual Ref<IXmlDocument> ReadXml(const std::string& Section, const std::string& Ident,
                                    const std::string& DefaultDocumentElementName) = 0;
  // The number of bytes ReadData gives for the key (0 when it is missing).
  virtual int GetDataSize(const std::string& Section, const std::string& Ident) = 0;
  // Copies at most Len decoded bytes into Buffer; returns how many were copied.
  virtual int ReadData(const std::string& Section, const std::string& Ident, void* Buffer, int Len) = 0;
  // Writes the decoded bytes into the stream at its position.
  virtual void ReadData(const std::string& Section, const std::string& Ident, TStream& Strm) = 0;
  // Writes the decoded bytes into the stream from its start (the stream is not truncated).
  virtual void ReadStream(const std::string& Section, const std::string& Ident, const Ref<IStream>& Stream) = 0;
  virtual TColor ReadColor(const std::string& Section, const std::string& Ident, TColor Default) = 0;
  virtual void ReadList(const std::string& Section, const std::string& Ident, TStringList& List) = 0;
  virtual std::uint8_t ReadByte(const std::string& Section, const std::string& Ident, std::uint8_t Default) = 0;
  virtual std::uint16_t ReadWord(const std::string& Section, const std::string& Ident, std::uint16_t Default) = 0;
  virtual std::int32_t ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default) = 0;
  // Raise EConvertError for a stored text that is not an integer.
  virtual std::uint32_t ReadLongWord(const std::string& Section, const std::string& Ident, std::uint32_t Default) = 0;
  virtual std::uint32_t ReadCardinal(const std::string& Section, const std::string& Ident, std::uint32_t Default) = 0;
  virtual std::int64_t ReadInt64(const std::string& Section, const std::string& Ident, std::int64_t Default) = 0;
  virtual bool ReadBoolean(const std::string& Section, const std::string& Ident, bool Default) = 0;
  virtual TDateTime ReadDateTime(const std::string& Section, const std::string& Ident, TDateTime Default) = 0;
  virtual TDateTime ReadDate(const std::string& Section, const std::string& Ident, TDateTime Default) = 0;
  virtual TDateTime ReadTime(const std::string& Section, const std::string& Ident, TDateTime Default) = 0;
  virtual double ReadFloat(const std::string& Section, const std::string& Ident, double Default) = 0;
  virtual TByteSet ReadByteSet(const std::string& Section, const std::string& Ident, const TByteSet& Default) = 0;
  virtual TPoint ReadPoint(const std::string& Section, const std::string& Ident, const TPoint& Default) = 0;
  virtual TRect ReadRect(const std::string& Section, const std::string& Ident, const TRect& Default) = 0;
  virtual TByteDynArray ReadByteArray(const std::string& Section, const std::string& Ident,
                                      const TByteDynArray& Default) = 0;
  virtual TWordDynArray ReadWordArray(const std::string& Section, const std::string& Ident,
                                      const TWordDynArray& Default) = 0;
  virtual TIntegerDynArray ReadLongintArray(const std::string& Section, const std::string& Ident,
                                            const TIntegerDynArray& Default) = 0;
  virtual TDoubleDynArray ReadDoubleArray(const std::string& Section, const std::string& Ident,
                                          const TDoubleDynArray& Default) = 0;
  virtual TStringDynArray ReadstringArray(const std::string& Section, const std::string& Ident,
                                          const TStringDynArray& Default) = 0;
};

class ICfgStorage : public virtual ICfgReadOnlyStorage {
public:
  virtual TcfgIniFileWrapper* IniFileObject() = 0;
  // The whole stored text (CR LF separated lines) and its setter.
  virtual std::string Text() = 0;
  virtual void SetText(const std::string& Value) = 0;
  // False when the name is empty or the file does not exist; read errors raise, and so does a
  // file that is not a regular file or is larger than MaxCfgStorageBytes (EReadError).
  virtual bool LoadFromFile(const std::string& FileName) = 0;
  // Reads the stream from its position to its end; more than MaxCfgStorageBytes raises
  // EReadError and leaves the storage as it was.
  virtual void LoadFromStream(const Ref<IStream>& Stream) = 0;
  // Writes a new file and renames it over the old one; errors of the file system raise.
  virtual bool SaveToFile(const std::string& FileName) = 0;
  // A new memory stream holding the stored text, positioned at its start.
  virtual Ref<IStreamAdapter> SaveToStream() = 0;
  // Keys only here stay, keys only in Source are taken, keys in both take Source's value.
  virtual void Merge(const Ref<ICfgStorage>& Source) = 0;
  // Keeps the keys that Source holds with an equal value.
  virtual void Intersection(const Ref<ICfgStorage>& Source) = 0;
  virtual void Write(const std::string& Section, const std::string& Ident, const TVariant& Value) = 0;
  // A key that would not read back from the stored text raises EConvertError: a section
  // holding "|", "=" or a line break, an identifier holding "=" or a line break or beginning with
  // ";" or "[".
  virtual void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) = 0;
  // Nothing is written for an empty buffer or stream.
  virtual void WriteData(const std::string& Section, const std::string& Ident, const void* Data, int Len) = 0;
  virtual void WriteData(const std::string& Section, const std::string& Ident, TStream& Strm) = 0;
  virtual void WriteXml(const std::string& Section, const std::string& Ident, const Ref<IXmlDocument>& Xml) = 0;
  virtual void WriteStream(const std::string& Section, const std::string& Ident, const Ref<IStream>& Stream) = 0;
  virtual void WriteColor(const std::string& Section, const std::string& Ident, TColor Value) = 0;
  virtual void WriteList(const std::string& Section, const std::string& Ident, const TStringList& List) = 0;
  virtual void WriteByte(const std::string& Section, const std::string& Ident, std::uint8_t Value) = 0;
  virtual void WriteWord(const std::string& Section, const std::string& Ident, std::uint16_t Value) = 0;
  virtual void WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value) = 0;
  virtual void WriteLongWord(const std::string& Section, const std::string& Ident, std::uint32_t Value) = 0;
  virtual void WriteCardinal(const std::string& Section, const std::string& Ident, std::uint32_t Value) = 0;
  virtual void WriteInt64(const std::string& Section, const std::string& Ident, std::int64_t Value) = 0;
  virtual void WriteBoolean(const std::string& Section, const std::string& Ident, bool Value) = 0;
  virtual void WriteDateTime(const std::string& Section, const std::string& Ident, TDateTime Value) = 0;
  virtual void WriteDate(const std::string& Section, const std::string& Ident, TDateTime Value) = 0;
  virtual void WriteTime(const std::string& Section, const std::string& Ident, TDateTime Value) = 0;
  virtual void WriteFloat(const std::string& Section, const std::string& Ident, double Value) = 0;
  virtual void WriteByteSet(const std::string& Section, const std::string& Ident, const TByteSet& Value) = 0;
  virtual void WritePoint(const std::string& Section, const std::string& Ident, const TPoint& Value) = 0;
  virtual void WriteRect(const std::string& Section, const std::string& Ident, const TRect& Value) = 0;
  virtual void WriteByteArray(const std::string& Section, const std::string& Ident, const TByteDynArray& Value) = 0;
  virtual void WriteWordArray(const std::string& Section, const std::string& Ident, const TWordDynArray& Value) = 0;
  virtual void WriteLongintArray(const std::string& Section, const std::string& Ident,
                                 const TIntegerDynArray& Value) = 0;
  virtual void WriteDoubleArray(const std::string& Section, const std::string& Ident,
                                const TDoubleDynArray& Value) = 0;
  virtual void WritestringArray(const std::string& Section, const std::string& Ident,
                                const TStringDynArray& Value) = 0;
  virtual void Clear() = 0;
  // Appends the stored text line by line (an empty line first when List is not empty).
  virtual void GetStrings(TStringList& List) = 0;
  // Replaces the content by the stored text in List.
  virtual void SetStrings(const TStringList& List) = 0;
  virtual void BeginWrite() = 0;
  virtual void EndWrite(bool IsSorted) = 0;
  // Appends "identifier=value" of every key of that section.
  virtual void GetSection(const std::string& SectionName, TStringList& List) = 0;
  virtual TStringDynArray GetSubSections(const std::string& SectionName, const std::string& Prefix,
                                         bool Recurse) = 0;
  virtual bool ExistsSection(const std::string& SectionName) = 0;
  virtual void MoveSection(const std::string& FromSection, const std::string& ToSection) = 0;
  virtual void ClipToSections(const std::string& SectionPrefix) = 0;
};

class TCfgStorage : public THeapSortList, public virtual ICfgStorage {
public:
  TCfgStorage();
  ~TCfgStorage() override;

  // Members of both the list and the storage interfaces.
  int Count() override { return THeapSortList::Count(); }
  std::string GetItems(int Index) override { return THeapSortList::GetItems(Index); }
  std::string GetNames(int Index) override { return THeapSortList::GetNames(Index); }
  void Clear() override { THeapSortList::Clear(); }
  void BeginWrite() override { THeapSortList::BeginWrite(); }
  void EndWrite(bool IsSorted) override { THeapSortList::EndWrite(IsSorted); }
  std::string Text() override;
  void SetText(const std::string& Value) override;

  bool KeyExists(const std::string& Section, const std::string& Ident) override;
  TVariant Read(const std::string& Section, const std::string& Ident, const TVariant& Default) override;
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) override;
  Ref<IXmlDocument> ReadXml(const std::string& Section, const std::string& Ident,
                            const std::string& DefaultDocumentElementName) override;
  int GetDataSize(const std::string& Section, const std::string& Ident) override;
  int ReadData(const std::string& Section, const std::string& Ident, void* Buffer, int Len) override;
  void ReadData(const std::string& Section, const std::string& Ident, TStream& Strm) override;
  void ReadStream(const std::string& Section, const std::string& Ident, const Ref<IStream>& Stream) override;
  TColor ReadColor(const std::string& Section, const std::string& Ident, TColor Default) override;
  void ReadList(const std::string& Section, const std::string& Ident, TStringList& List) override;
  std::uint8_t ReadByte(const std::string& Section, const std::string& Ident, std::uint8_t Default) override;
  std::uint16_t ReadWord(const std::string& Section, const std::string& Ident, std::uint16_t Default) override;
  std::int32_t ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default) override;
  std::uint32_t ReadLongWord(const std::string& Section, const std::string& Ident, std::uint32_t Default) override;
  std::uint32_t ReadCardinal(const std::string& Section, const std::string& Ident, std::uint32_t Default) override;
  std::int64_t ReadInt64(const std::string& Section, const std::string& Ident, std::int64_t Default) override;
  bool ReadBoolean(const std::string& Section, const std::string& Ident, bool Default) override;
  TDateTime ReadDateTime(const std::string& Section, const std::string& Ident, TDateTime Default) override;
  TDateTime ReadDate(const std::string& Section, const std::string& Ident, TDateTime Default) override;
  TDateTime ReadTime(const std::string& Section, const std::string& Ident, TDateTime Default) override;
  double ReadFloat(const std::string& Section, const std::string& Ident, double Default) override;
  TByteSet ReadByteSet(const std::string& Section, const std::string& Ident, const TByteSet& Default) override;
  TPoint ReadPoint(const std::string& Section, const std::string& Ident, const TPoint& Default) override;
  TRect ReadRect(const std::string& Section, const std::string& Ident, const TRect& Default) override;
  TByteDynArray ReadByteArray(const std::string& Section, const std::string& Ident,
                              const TByteDynArray& Default) override;
  TWordDynArray ReadWordArray(const std::string& Section, const std::string& Ident,
                              const TWordDynArray& Default) override;
  TIntegerDynArray ReadLongintArray(const std::string& Section, const std::string& Ident,
                                    const TIntegerDynArray& Default) override;
  TDoubleDynArray ReadDoubleArray(const std::string& Section, const std::string& Ident,
                                  const TDoubleDynArray& Default) override;
  TStringDynArray ReadstringArray(const std::string& Section, const std::string& Ident,
                                  const TStringDynArray& Default) override;

  TcfgIniFileWrapper* IniFileObject() override { return FInternalIniFile.get(); }
  bool LoadFromFile(const std::string& FileName) override;
  void LoadFromStream(const Ref<IStream>& Stream) override;
  bool SaveToFile(const std::string& FileName) override;
  Ref<IStreamAdapter> SaveToStream() override;
  void Merge(const Ref<ICfgStorage>& Source) override;
  void Intersection(const Ref<ICfgStorage>& Source) override;
  void Write(const std::string& Section, const std::string& Ident, const TVariant& Value) override;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
  // The value formatted from a format text and arguments, then written as a string.
  template <class... Args>
  void WriteStringFmt(const std::string& Section, const std::string& Ident, const std::string& Fmt,
                      Args&&... args) {
    WriteString(Section, Ident, Format(Fmt, std::forward<Args>(args)...));
  }
  void WriteData(const std::string& Section, const std::string& Ident, const void* Data, int Len) override;
  void WriteData(const std::string& Section, const std::string& Ident, TStream& Strm) override;
  void WriteXml(const std::string& Section, const std::string& Ident, const Ref<IXmlDocument>& Xml) override;
  void WriteStream(const std::string& Section, const std::string& Ident, const Ref<IStream>& Stream) override;
  void WriteColor(const std::string& Section, const std::string& Ident, TColor Value) override;
  void WriteList(const std::string& Section, const std::string& Ident, const TStringList& List) override;
  void WriteByte(const std::string& Section, const std::string& Ident, std::uint8_t Value) override;
  void WriteWord(const std::string& Section, const std::string& Ident, std::uint16_t Value) override;
  void WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value) override;
  void WriteLongWord(const std::string& Section, const std::string& Ident, std::uint32_t Value) override;
  void WriteCardinal(const std::string& Section, const std::string& Ident, std::uint32_t Value) override;
  void WriteInt64(const std::string& Section, const std::string& Ident, std::int64_t Value) override;
  void WriteBoolean(const std::string& Section, const std::string& Ident, bool Value) override;
  void WriteDateTime(const std::string& Section, const std::string& Ident, TDateTime Value) override;
  void WriteDate(const std::string& Section, const std::string& Ident, TDateTime Value) override;
  void WriteTime(const std::string& Section, const std::string& Ident, TDateTime Value) override;
  void WriteFloat(const std::string& Section, const std::string& Ident, double Value) override;
  void WriteByteSet(const std::string& Section, const std::string& Ident, const TByteSet& Value) override;
  void WritePoint(const std::string& Section, const std::string& Ident, const TPoint& Value) override;
  void WriteRect(const std::string& Section, const std::string& Ident, const TRect& Value) override;
  void WriteByteArray(const std::string& Section, const std::string& Ident, const TByteDynArray& Value) override;
  void WriteWordArray(const std::string& Section, const std::string& Ident, const TWordDynArray& Value) override;
  void WriteLongintArray(const std::string& Section, const std::string& Ident,
                         const TIntegerDynArray& Value) override;
  void WriteDoubleArray(const std::string& Section, const std::string& Ident,
                        const TDoubleDynArray& Value) override;
  void WritestringArray(const std::string& Section, const std::string& Ident,
                        const TStringDynArray& Value) override;
  void GetStrings(TStringList& List) override;
  void SetStrings(const TStringList& List) override;
  void GetSection(const std::string& SectionName, TStringList& List) override;
  TStringDynArray GetSubSections(const std::string& SectionName, const std::string& Prefix,
                                 bool Recurse) override;
  bool ExistsSection(const std::string& SectionName) override;
  void MoveSection(const std::string& FromSection, const std::string& ToSection) override;
  void ClipToSections(const std::string& SectionPrefix) override;

  // Keys compare as a tree: the section path level by level (a section's own keys before its
  // subsections), then the identifier; each part case-insensitively by the Czech collation.
  static int CompareKeys(std::string_view KeyA, std::string_view KeyB);
  static int CompareSections(std::string_view SectionA, std::string_view SectionB);

  // The stored text as lines, and its reader (the storage is replaced).
  std::vector<std::string> StoredLines();
  void SetStoredLines(const std::vector<std::string>& Lines);
  // The stored text's bytes: Windows-1250, or UTF-8 with a byte-order mark when some character
  // has no Windows-1250 byte (so nothing is replaced by "?"; the loaders honour the mark).
  std::string StoredBytes();
  // Reads stored text bytes (byte-order marks honoured, otherwise Windows-1250).
  void LoadFromBytes(std::string_view Bytes);

protected:
  std::string ClassName() const override { return "TCfgStorage"; }
  int CompareNames(std::string_view a, std::string_view b) const override { return CompareKeys(a, b); }

private:
  // The raw stored value of a key (line-break pairs still in it); false when missing.
  bool FindValue(const std::string& Section, const std::string& Ident, std::string& Value);
  // Decodes a stored Base64 value; false (logged) when missing or malformed.
  bool ReadBytes(const std::string& Section, const std::string& Ident, TBytes& Bytes);

  std::unique_ptr<TcfgIniFileWrapper> FInternalIniFile;
};

// Lets code that expects a classic ini-file object work on a storage. Reading sections and
// erasing are not supported (they only log).
class TcfgIniFileWrapper {
public:
  explicit TcfgIniFileWrapper(TCfgStorage* CfgStorage) : FCfgStorage(CfgStorage) {}
  virtual ~TcfgIniFileWrapper() = default;

  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  std::int32_t ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default);
  void WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value);
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  TDateTime ReadDate(const std::string& Section, const std::string& Ident, TDateTime Default);
  TDateTime ReadDateTime(const std::string& Section, const std::string& Ident, TDateTime Default);
  double ReadFloat(const std::string& Section, const std::string& Ident, double Default);
  TDateTime ReadTime(const std::string& Section, const std::string& Ident, TDateTime Default);
  void WriteDate(const std::string& Section, const std::string& Ident, TDateTime Value);
  void WriteDateTime(const std::string& Section, const std::string& Ident, TDateTime Value);
  void WriteFloat(const std::string& Section, const std::string& Ident, double Value);
  void WriteTime(const std::string& Section, const std::string& Ident, TDateTime Value);
  bool ValueExists(const std::string& Section, const std::string& Ident);
  // Decodes the value into the stream; returns the number of bytes added.
  int ReadBinaryStream(const std::string& Section, const std::string& Name, TStream& Value);
  void WriteBinaryStream(const std::string& Section, const std::string& Name, TStream& Value);
  void ReadSections(TStringList& Strings);
  void ReadSection(const std::string& Section, TStringList& Strings);
  void ReadSectionValues(const std::string& Section, TStringList& Strings);
  void EraseSection(const std::string& Section);
  void DeleteKey(const std::string& Section, const std::string& Ident);
  void UpdateFile();

private:
  TCfgStorage* FCfgStorage;
};

}  // namespace korvi
