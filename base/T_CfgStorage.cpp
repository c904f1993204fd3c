#include "base/T_CfgStorage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <sys/stat.h>

#include "base/R_Collation.h"
#include "base/R_Files.h"
#include "base/R_Log.h"
#include "base/R_Strings.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Stream.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr char RecordSeparator = '\x1E';
const std::string LineBreakPair = std::string(2, RecordSeparator);

std::string MakeKey(const std::string& section, const std::string& ident) {
  return section + "|" + ident;
}

// Line breaks of a string value become two characters of code 30.
std::string EncodeLineBreaks(const std::string& value) {
  if (value.find_first_of("\r\n") == std::string::npos) return value;
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\r') {
      if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
      out += LineBreakPair;
    } else if (c == '\n') {
      out += LineBreakPair;
    } else {
      out += c;
    }
  }
  return out;
}

std::string DecodeLineBreaks(const std::string& value) {
  if (value.find(LineBreakPair) == std::string::npos) return value;
  return StringReplaceAll(value, LineBreakPair, "\r\n");
}

// A key must read back from the stored text as it was written: a section holding "|", "=" or a
// line end, or an identifier holding "=" or a line end or beginning with ";" or "[" (the line would
// read as a comment or a section header), cannot be stored.
void CheckKey(const std::string& section, const std::string& ident) {
  const std::string lead = TrimLeft(ident);
  if (section.find_first_of("|=\r\n") != std::string::npos ||
      ident.find_first_of("=\r\n") != std::string::npos ||
      (!lead.empty() && (lead[0] == ';' || lead[0] == '[')))
    throw EConvertError(Format("Klíč konfigurace [%s] %s nelze uložit: sekce nesmí obsahovat "
                               "znaky \"|\" a \"=\", identifikátor znak \"=\" ani začínat znakem "
                               "\";\" nebo \"[\", ani jedno konec řádku",
                               section, ident));
}

// The section of an item: the text before its first "|" when that lies in the name.
std::string_view ItemSection(std::string_view item) {
  const std::string_view name = HeapItemName(item);
  const std::size_t bar = name.find('|');
  return bar == std::string_view::npos ? std::string_view() : name.substr(0, bar);
}

std::string_view ItemAfterSection(std::string_view item) {
  const std::string_view name = HeapItemName(item);
  const std::size_t bar = name.find('|');
  return bar == std::string_view::npos ? item : item.substr(bar + 1);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool KeyInSection(std::string_view item, const std::string& section) {
  const std::string_view key = HeapItemName(item);
  return StartsWith(key, section + "|") || StartsWith(key, section + "\\");
}

int CompareItemKeys(std::string_view a, std::string_view b) {
  return TCfgStorage::CompareKeys(HeapItemName(a), HeapItemName(b));
}

// The items of a storage as a list sorted by key (a copy, sorted when the source is not).
std::vector<std::string> SortedItems(ICfgStorage& storage) {
  std::vector<std::string> items;
  const int n = storage.Count();
  items.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) items.push_back(storage.GetItems(i));
  const bool sorted = std::is_sorted(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return CompareItemKeys(a, b) < 0;
  });
  if (!sorted)
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return CompareItemKeys(a, b) < 0; });
  return items;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      start = end + 2;
    else
      start = end + 1;
  }
  return lines;
}

std::string JoinLinesCfgStorage(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// Stored text to our text: byte-order marks are honoured, anything else is Windows-1250.
std::string DecodeStoredBytes(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    std::size_t pos = 0;
    while (pos < bytes.size()) Utf8Append(out, Utf8Next(bytes, pos));
    return out;
  }
  if (StartsWith(bytes, "\xFF\xFE")) return Utf16LEToUtf8(bytes.substr(2));
  if (StartsWith(bytes, "\xFE\xFF")) {
    std::string le(bytes.substr(2));
    for (std::size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
    return Utf16LEToUtf8(le);
  }
  return Cp1250ToUtf8(bytes);
}

// Integers of a stored text: decimal, or hexadecimal after "$", "0x" or "0X".
bool ParseInteger(const std::string& text, std::int32_t& value) {
  int v = 0;
  if (!TryStrToInt(Trim(text), v)) return false;
  value = v;
  return true;
}

// Keys are nearly always printable ASCII, and the Czech collation orders such texts by one
// primary weight per character, "ch" (any case) being one letter after "h"; accents do not
// occur and case is ignored. So the order of the printable characters, taken once from the
// collator itself, compares two such texts exactly as the collator would, without it. Texts
// with any other byte go to the collator.
struct TCfgAsciiOrder {
  bool Valid = false;
  std::array<std::uint8_t, 128> Rank{};  // 0: not printable ASCII
  std::uint8_t ChRank = 0;
};

TCfgAsciiOrder BuildCfgAsciiOrder() {
  TCfgAsciiOrder order;
  std::vector<std::string> letters;
  for (int c = 0x20; c <= 0x7E; ++c) letters.emplace_back(1, static_cast<char>(c));
  letters.emplace_back("ch");
  std::stable_sort(letters.begin(), letters.end(),
                   [](const std::string& a, const std::string& b) { return CzechCompare(a, b, false) < 0; });
  int rank = 0;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    if (i == 0 || CzechCompare(letters[i - 1], letters[i], false) != 0) ++rank;
    if (letters[i] == "ch")
      order.ChRank = static_cast<std::uint8_t>(rank);
    else
      order.Rank[static_cast<unsigned char>(letters[i][0])] = static_cast<std::uint8_t>(rank);
  }
  // Without the Czech collator (no ICU data) the collator's stand-in compares otherwise: "ch"
  // would not lie between "h" and "i", and the collator is asked every time.
  order.Valid = CzechCompare("h", "ch", false) < 0 && CzechCompare("ch", "i", false) < 0 &&
                CzechCompare("CH", "ch", false) == 0;
  return order;
}

const TCfgAsciiOrder& CfgAsciiOrder() {
  static const TCfgAsciiOrder order = BuildCfgAsciiOrder();
  return order;
}

// The next letter's weight of a printable ASCII text.
inline int CfgAsciiWeight(const TCfgAsciiOrder& order, std::string_view s, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if ((c == 'c' || c == 'C') && i + 1 < s.size() && (s[i + 1] == 'h' || s[i + 1] == 'H')) {
    i += 2;
    return order.ChRank;
  }
  ++i;
  return order.Rank[c];
}

bool CfgPlainAscii(const TCfgAsciiOrder& order, std::string_view s) {
  for (unsigned char c : s)
    if (c >= 128 || order.Rank[c] == 0) return false;
  return true;
}

// The case-insensitive Czech comparison of two texts (negative, zero, positive).
int CfgCompareText(std::string_view a, std::string_view b) {
  const TCfgAsciiOrder& order = CfgAsciiOrder();
  if (!order.Valid || !CfgPlainAscii(order, a) || !CfgPlainAscii(order, b)) return CzechCompare(a, b, false);
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const int wa = CfgAsciiWeight(order, a, i);
    const int wb = CfgAsciiWeight(order, b, j);
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  if (i == a.size()) return j == b.size() ? 0 : -1;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int TCfgStorage::CompareSections(std::string_view SectionA, std::string_view SectionB) {
  // Level by level; of two paths equal as far as the shorter goes, the shorter sorts first.
  for (;;) {
    const std::size_t pa = SectionA.find('\\');
    const std::size_t pb = SectionB.find('\\');
    const int c = CfgCompareText(SectionA.substr(0, pa), SectionB.substr(0, pb));
    if (c != 0) return c;
    const bool moreA = pa != std::string_view::npos;
    const bool moreB = pb != std::string_view::npos;
    if (!moreA || !moreB) return moreA == moreB ? 0 : (moreA ? 1 : -1);
    SectionA.remove_prefix(pa + 1);
    SectionB.remove_prefix(pb + 1);
  }
}

int TCfgStorage::CompareKeys(std::string_view KeyA, std::string_view KeyB) {
  auto split = [](std::string_view key, std::string_view& section, std::string_view& ident) {
    const std::size_t bar = key.find('|');
    if (bar == std::string_view::npos) {
      section = {};
      ident = key;
    } else {
      section = key.substr(0, bar);
      ident = key.substr(bar + 1);
    }
  };
  std::string_view sa, ia, sb, ib;
  split(KeyA, sa, ia);
  split(KeyB, sb, ib);
  const int c = CompareSections(sa, sb);
  return c != 0 ? c : CfgCompareText(ia, ib);
}

TCfgStorage::TCfgStorage() : FInternalIniFile(std::make_unique<TcfgIniFileWrapper>(this)) {}

TCfgStorage::~TCfgStorage() = default;

bool TCfgStorage::FindValue(const std::string& Section, const std::string& Ident, std::string& Value) {
  const int i = IndexOfName(MakeKey(Section, Ident));
  if (i < 0) return false;
  Value = std::string(HeapItemValue(Item(i)));
  return true;
}

bool TCfgStorage::KeyExists(const std::string& Section, const std::string& Ident) {
  return IndexOfName(MakeKey(Section, Ident)) >= 0;
}

std::string TCfgStorage::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
  std::string v;
  if (!FindValue(Section, Ident, v)) v = Default;
  return DecodeLineBreaks(v);
}

void TCfgStorage::WriteString(const std::string& Section, const std::string& Ident,
                              const std::string& Value) {
  CheckKey(Section, Ident);
  const std::string key = MakeKey(Section, Ident);
  std::string item = key + "=" + EncodeLineBreaks(Value);
  if (InBatch()) {
    Add(item);
    return;
  }
  const int i = IndexOfName(key);
  if (i >= 0)
    Item(i) = std::move(item);
  else
    Add(item);
}

TVariant TCfgStorage::Read(const std::string& Section, const std::string& Ident,
                           const TVariant& Default) {
  return TVariant(ReadString(Section, Ident, VarToStr(Default)));
}

void TCfgStorage::Write(const std::string& Section, const std::string& Ident, const TVariant& Value) {
  WriteString(Section, Ident, VarToStr(Value));
}

// --- Raw bytes, streams and XML ---------------------------------------------------------------

bool TCfgStorage::ReadBytes(const std::string& Section, const std::string& Ident, TBytes& Bytes) {
  std::string text;
  if (!FindValue(Section, Ident, text)) return false;
  try {
    Bytes = DecodeTextToBytes(text);
    return true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, "TCfgStorage.ReadData: [" + Section + "] " + Ident + ": " + e.what());
    return false;
  }
}

int TCfgStorage::GetDataSize(const std::string& Section, const std::string& Ident) {
  // The exact number of bytes the value decodes to: values written by WriteData are Base64,
  // so half the text length (the size of a hexadecimal value) would be wrong for them.
  TBytes bytes;
  if (!ReadBytes(Section, Ident, bytes)) return 0;
  return static_cast<int>(bytes.size());
}

int TCfgStorage::ReadData(const std::string& Section, const std::string& Ident, void* Buffer, int Len) {
  TBytes bytes;
  if (Buffer == nullptr || Len <= 0 || !ReadBytes(Section, Ident, bytes)) return 0;
  const std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(Len));
  if (n > 0) std::memcpy(Buffer, bytes.data(), n);
  return static_cast<int>(n);
}

void TCfgStorage::ReadData(const std::string& Section, const std::string& Ident, TStream& Strm) {
  TBytes bytes;
  if (!ReadBytes(Section, Ident, bytes) || bytes.empty()) return;
  Strm.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TCfgStorage::ReadStream(const std::string& Section, const std::string& Ident,
                             const Ref<IStream>& Stream) {
  TBytes bytes;
  if (!Stream || !ReadBytes(Section, Ident, bytes)) return;
  TIStreamAdapter adapter(Stream);
  adapter.SetPosition(0);
  if (!bytes.empty()) adapter.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TCfgStorage::WriteData(const std::string& Section, const std::string& Ident, const void* Data,
                            int Len) {
  if (Data == nullptr || Len <= 0) return;
  WriteString(Section, Ident, EncodeBinToText(Data, Len));
}

void TCfgStorage::WriteData(const std::string& Section, const std::string& Ident, TStream& Strm) {
  if (Strm.Size() <= 0) return;
  WriteString(Section, Ident, EncodeStreamToText(Strm));
}

void TCfgStorage::WriteStream(const std::string& Section, const std::string& Ident,
                              const Ref<IStream>& Stream) {
  if (!Stream || GetStreamSize(Stream) <= 0) return;
  WriteString(Section, Ident, EncodeIStreamToText(Stream));
}

Ref<IXmlDocument> TCfgStorage::ReadXml(const std::string& Section, const std::string& Ident,
                                       const std::string& DefaultDocumentElementName) {
  try {
    const std::string text = ReadString(Section, Ident, "");
    if (text.empty()) return Ref<IXmlDocument>(new TXmlDocument(DefaultDocumentElementName));
    const TBytes bytes = DecodeTextToBytes(text);
    Ref<TXmlDocument> doc(new TXmlDocument(DefaultDocumentElementName));
    if (!doc->LoadFromBytes(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
      throw Exception("XML dokument klíče [" + Section + "] " + Ident + " je poškozen");
    return Ref<IXmlDocument>(doc);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCfgStorage.ReadXml: ") + e.what());
    return Ref<IXmlDocument>(new TXmlDocument(DefaultDocumentElementName));
  }
}

void TCfgStorage::WriteXml(const std::string& Section, const std::string& Ident,
                           const Ref<IXmlDocument>& Xml) {
  try {
    if (!Xml || !Xml->DocumentElement()) {
      WriteString(Section, Ident, "");
      return;
    }
    WriteString(Section, Ident, Xml->BinText());
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TCfgStorage.WriteXml: ") + e.what());
  }
}

// --- Typed values ------------------------------------------------------------------------------

TColor TCfgStorage::ReadColor(const std::string& Section, const std::string& Ident, TColor Default) {
  std::string text;
  std::int32_t v = 0;
  if (!FindValue(Section, Ident, text) || !ParseInteger(text, v)) return Default;
  return static_cast<TColor>(v);
}

void TCfgStorage::WriteColor(const std::string& Section, const std::string& Ident, TColor Value) {
  WriteString(Section, Ident, "$" + IntToHex(static_cast<std::uint32_t>(Value), 8));
}

void TCfgStorage::ReadList(const std::string& Section, const std::string& Ident, TStringList& List) {
  List.SetCommaText(ReadString(Section, Ident, ""));
}

void TCfgStorage::WriteList(const std::string& Section, const std::string& Ident,
                            const TStringList& List) {
  WriteString(Section, Ident, List.CommaText());
}

std::uint8_t TCfgStorage::ReadByte(const std::string& Section, const std::string& Ident,
                                   std::uint8_t Default) {
  return static_cast<std::uint8_t>(ReadInteger(Section, Ident, Default));
}

std::uint16_t TCfgStorage::ReadWord(const std::string& Section, const std::string& Ident,
                                    std::uint16_t Default) {
  return static_cast<std::uint16_t>(ReadInteger(Section, Ident, Default));
}

std::int32_t TCfgStorage::ReadInteger(const std::string& Section, const std::string& Ident,
                                      std::int32_t Default) {
  std::string text;
  std::int32_t v = 0;
  if (!FindValue(Section, Ident, text) || !ParseInteger(text, v)) return Default;
  return v;
}

std::uint32_t TCfgStorage::ReadLongWord(const std::string& Section, const std::string& Ident,
                                        std::uint32_t Default) {
  std::string text;
  if (!FindValue(Section, Ident, text) || text.empty()) return Default;
  return static_cast<std::uint32_t>(StrToInt64(text));
}

std::uint32_t TCfgStorage::ReadCardinal(const std::string& Section, const std::string& Ident,
                                        std::uint32_t Default) {
  return ReadLongWord(Section, Ident, Default);
}

std::int64_t TCfgStorage::ReadInt64(const std::string& Section, const std::string& Ident,
                                    std::int64_t Default) {
  std::string text;
  std::int64_t v = 0;
  if (!FindValue(Section, Ident, text) || text.empty() || !TryStrToInt64(Trim(text), v))
    return Default;
  return v;
}

bool TCfgStorage::ReadBoolean(const std::string& Section, const std::string& Ident, bool Default) {
  std::string text;
  if (!FindValue(Section, Ident, text)) return Default;
  if (text == "True") return true;
  if (text == "False") return false;
  return Default;
}

TDateTime TCfgStorage::ReadDateTime(const std::string& Section, const std::string& Ident,
                                    TDateTime Default) {
  std::string text;
  if (!FindValue(Section, Ident, text)) text = DateTimeToIso(Default);
  return IsoToDateTime(text);
}

TDateTime TCfgStorage::ReadDate(const std::string& Section, const std::string& Ident,
                                TDateTime Default) {
  std::string text;
  if (!FindValue(Section, Ident, text)) text = DateToIso(Default);
  return IsoToDate(text);
}

TDateTime TCfgStorage::ReadTime(const std::string& Section, const std::string& Ident,
                                TDateTime Default) {
  std::string text;
  TDateTime v = 0;
  if (!FindValue(Section, Ident, text) || !TryStrToTime(Trim(text), v)) return Default;
  return v;
}

double TCfgStorage::ReadFloat(const std::string& Section, const std::string& Ident, double Default) {
  std::string text;
  if (!FindValue(Section, Ident, text)) text = FloatToStrDot(Default, 3);
  return StrToFloatDot(Trim(text), 0);
}

TByteSet TCfgStorage::ReadByteSet(const std::string& Section, const std::string& Ident,
                                  const TByteSet& Default) {
  std::string text;
  if (!FindValue(Section, Ident, text)) return Default;
  TByteSet set;
  const int n = ItemCount(text, ";");
  for (int i = 0; i < n; ++i) {
    int v = 0;
    if (!TryStrToInt(Trim(GetItem(text, i, ";")), v)) return Default;
    set.set(static_cast<std::size_t>(((v % 256) + 256) % 256));
  }
  return set;
}

TPoint TCfgStorage::ReadPoint(const std::string& Section, const std::string& Ident,
                              const TPoint& Default) {
  return {ReadInteger(Section, Ident + "\\X", Default.X), ReadInteger(Section, Ident + "\\Y", Default.Y)};
}

TRect TCfgStorage::ReadRect(const std::string& Section, const std::string& Ident, const TRect& Default) {
  TRect r;
  r.Left = ReadInteger(Section, Ident + "\\L", Default.Left);
  r.Top = ReadInteger(Section, Ident + "\\T", Default.Top);
  r.Right = ReadInteger(Section, Ident + "\\R", Default.Right);
  r.Bottom = ReadInteger(Section, Ident + "\\B", Default.Bottom);
  return r;
}

namespace {
template <class T>
std::vector<T> ReadArray(TCfgStorage& cfg, const std::string& section, const std::string& ident,
                         const std::vector<T>& def) {
  if (!cfg.KeyExists(section, ident)) return def;
  try {
    std::vector<T> result;
    TextToDynArray(cfg.ReadString(section, ident, ""), result, ";");
    return result;
  } catch (const std::exception&) {
    return def;
  }
}
}  // namespace

TByteDynArray TCfgStorage::ReadByteArray(const std::string& Section, const std::string& Ident,
                                         const TByteDynArray& Default) {
  return ReadArray(*this, Section, Ident, Default);
}
TWordDynArray TCfgStorage::ReadWordArray(const std::string& Section, const std::string& Ident,
                                         const TWordDynArray& Default) {
  return ReadArray(*this, Section, Ident, Default);
}
TIntegerDynArray TCfgStorage::ReadLongintArray(const std::string& Section, const std::string& Ident,
                                               const TIntegerDynArray& Default) {
  return ReadArray(*this, Section, Ident, Default);
}
TDoubleDynArray TCfgStorage::ReadDoubleArray(const std::string& Section, const std::string& Ident,
                                             const TDoubleDynArray& Default) {
  return ReadArray(*this, Section, Ident, Default);
}
TStringDynArray TCfgStorage::ReadstringArray(const std::string& Section, const std::string& Ident,
                                             const TStringDynArray& Default) {
  return ReadArray(*this, Section, Ident, Default);
}

void TCfgStorage::WriteByte(const std::string& Section, const std::string& Ident, std::uint8_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}
void TCfgStorage::WriteWord(const std::string& Section, const std::string& Ident, std::uint16_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}
void TCfgStorage::WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}
void TCfgStorage::WriteLongWord(const std::string& Section, const std::string& Ident,
                                std::uint32_t Value) {
  WriteString(Section, Ident, UIntToStr(Value));
}
void TCfgStorage::WriteCardinal(const std::string& Section, const std::string& Ident,
                                std::uint32_t Value) {
  WriteString(Section, Ident, UIntToStr(Value));
}
void TCfgStorage::WriteInt64(const std::string& Section, const std::string& Ident, std::int64_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}
void TCfgStorage::WriteBoolean(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "True" : "False");
}
void TCfgStorage::WriteDateTime(const std::string& Section, const std::string& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateTimeToIso(Value));
}
void TCfgStorage::WriteDate(const std::string& Section, const std::string& Ident, TDateTime Value) {
  WriteString(Section, Ident, DateToIso(Value));
}
void TCfgStorage::WriteTime(const std::string& Section, const std::string& Ident, TDateTime Value) {
  WriteString(Section, Ident, TimeToStr(Value));
}
void TCfgStorage::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
  WriteString(Section, Ident, FloatToStrDot(Value, 3));
}
void TCfgStorage::WriteByteSet(const std::string& Section, const std::string& Ident,
                               const TByteSet& Value) {
  std::string text;
  for (int i = 0; i < 256; ++i) {
    if (!Value.test(static_cast<std::size_t>(i))) continue;
    text += IntToStr(i);
    text += ';';
  }
  WriteString(Section, Ident, text);
}
void TCfgStorage::WritePoint(const std::string& Section, const std::string& Ident, const TPoint& Value) {
  WriteInteger(Section, Ident + "\\X", Value.X);
  WriteInteger(Section, Ident + "\\Y", Value.Y);
}
void TCfgStorage::WriteRect(const std::string& Section, const std::string& Ident, const TRect& Value) {
  WriteInteger(Section, Ident + "\\L", Value.Left);
  WriteInteger(Section, Ident + "\\T", Value.Top);
  WriteInteger(Section, Ident + "\\R", Value.Right);
  WriteInteger(Section, Ident + "\\B", Value.Bottom);
}
void TCfgStorage::WriteByteArray(const std::string& Section, const std::string& Ident,
                                 const TByteDynArray& Value) {
  WriteString(Section, Ident, ArrayToText(Value, ";"));
}
void TCfgStorage::WriteWordArray(const std::string& Section, const std::string& Ident,
                                 const TWordDynArray& Value) {
  WriteString(Section, Ident, ArrayToText(Value, ";"));
}
void TCfgStorage::WriteLongintArray(const std::string& Section, const std::string& Ident,
                                    const TIntegerDynArray& Value) {
  WriteString(Section, Ident, ArrayToText(Value, ";"));
}
void TCfgStorage::WriteDoubleArray(const std::string& Section, const std::string& Ident,
                                   const TDoubleDynArray& Value) {
  WriteString(Section, Ident, ArrayToText(Value, ";"));
}
void TCfgStorage::WritestringArray(const std::string& Section, const std::string& Ident,
                                   const TStringDynArray& Value) {
  WriteString(Section, Ident, ArrayToText(Value, ";"));
}

// --- Stored text -------------------------------------------------------------------------------

std::vector<std::string> TCfgStorage::StoredLines() {
  std::vector<std::string> lines;
  bool firstHeader = true;
  std::string_view previous;
  for (int i = 0; i < FCount; ++i) {
    const std::string& item = Item(i);
    const std::string_view section = ItemSection(item);
    // A new header wherever the section changes in key order, so that the keys under one
    // header are exactly those that read back into one section.
    if (i == 0 ? !section.empty() : CompareSections(section, previous) != 0) {
      if (!firstHeader) lines.emplace_back();
      lines.push_back("[" + std::string(section) + "]");
      firstHeader = false;
    }
    previous = section;
    lines.emplace_back(ItemAfterSection(item));
  }
  return lines;
}

void TCfgStorage::SetStoredLines(const std::vector<std::string>& Lines) {
  Clear();
  BeginWrite();
  std::string section;
  bool haveSection = false;
  for (const auto& raw : Lines) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      section = line.substr(1, line.size() - 2);
      haveSection = !section.empty();
      if (section.find_first_of("|=") != std::string::npos) {
        // The key of an item ends at its first "=" and its section at its first "|": keys of
        // such a section could not be told apart, so its lines are refused.
        WriteLog(mtErr, "TCfgStorage: sekce " + section +
                            " obsahuje znak \"|\" nebo \"=\", její klíče nejsou načteny");
        haveSection = false;
      }
      continue;
    }
    if (!haveSection) continue;
    const std::size_t eq = line.find('=');
    std::string entry = line;
    if (eq != std::string::npos && eq > 0)
      entry = Trim(line.substr(0, eq)) + "=" + Trim(line.substr(eq + 1));
    Add(section + "|" + entry);
  }
  EndWrite(false);
}

std::string TCfgStorage::Text() { return JoinLinesCfgStorage(StoredLines()); }

void TCfgStorage::SetText(const std::string& Value) { SetStoredLines(SplitLines(Value)); }

void TCfgStorage::GetStrings(TStringList& List) {
  if (List.Count() > 0) List.Add("");
  for (const auto& line : StoredLines()) List.Add(line);
}

void TCfgStorage::SetStrings(const TStringList& List) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(List.Count()));
  for (int i = 0; i < List.Count(); ++i) lines.push_back(List.Strings(i));
  SetStoredLines(lines);
}

std::string TCfgStorage::StoredBytes() {
  if (!Sorted()) Sort();
  RemoveDuplicates();
  const std::string text = JoinLinesCfgStorage(StoredLines());
  if (IsCp1250Representable(text)) return Utf8ToCp1250(text);
  return "\xEF\xBB\xBF" + text;
}

void TCfgStorage::LoadFromBytes(std::string_view Bytes) {
  std::string text = DecodeStoredBytes(Bytes);
  // A zero character ends a stored text; one inside it separates lines.
  if (!text.empty() && text.back() == '\0') text.pop_back();
  std::replace(text.begin(), text.end(), '\0', '\r');
  SetText(text);
}

namespace {

[[noreturn]] void RaiseTooLarge(const std::string& What) {
  throw EReadError(Format("%s je větší než %d bajtů a nelze ho načíst jako nastavení", What,
                          static_cast<std::int64_t>(MaxCfgStorageBytes)));
}

}  // namespace

bool TCfgStorage::LoadFromFile(const std::string& FileName) {
  if (FileName.empty()) return false;
  struct stat st {};
  if (stat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // A pipe or a device would be waited on or read without end.
  if (!S_ISREG(st.st_mode)) throw EReadError(Format("Soubor nastavení %s není obyčejný soubor", FileName));
  TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
  if (file.Size() > MaxCfgStorageBytes) RaiseTooLarge("Soubor nastavení " + FileName);
  // Read no more than the bound, even if the file grows meanwhile.
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  std::int64_t got = 0;
  for (;;) {
    if (got == static_cast<std::int64_t>(bytes.size())) {
      if (got > MaxCfgStorageBytes) RaiseTooLarge("Soubor nastavení " + FileName);
      bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(got + 65536, MaxCfgStorageBytes + 1)));
    }
    const std::int64_t n = file.Read(bytes.data() + got, static_cast<std::int64_t>(bytes.size()) - got);
    if (n <= 0) break;
    got += n;
  }
  bytes.resize(static_cast<std::size_t>(got));
  LoadFromBytes(bytes);
  return true;
}

void TCfgStorage::LoadFromStream(const Ref<IStream>& Stream) {
  if (!Stream) return;
  std::string bytes;
  char buf[65536];
  for (;;) {
    std::uint32_t got = 0;
    const HRESULT hr = Stream->Read(buf, sizeof buf, &got);
    if (got > 0) {
      if (static_cast<std::int64_t>(bytes.size()) + got > MaxCfgStorageBytes) RaiseTooLarge("Proud nastavení");
      bytes.append(buf, got);
    }
    if (!Succeeded(hr) || got == 0) break;
  }
  LoadFromBytes(bytes);
}

bool TCfgStorage::SaveToFile(const std::string& FileName) {
  WriteFileAtomically(FileName, StoredBytes());
  return true;
}

Ref<IStreamAdapter> TCfgStorage::SaveToStream() {
  Ref<IStreamAdapter> stream = NewMemoryIStream();
  const std::string bytes = StoredBytes();
  TIStreamAdapter adapter{Ref<IStream>(stream)};
  if (!bytes.empty()) adapter.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

// --- Sections ----------------------------------------------------------------------------------

void TCfgStorage::GetSection(const std::string& SectionName, TStringList& List) {
  for (int i = 0; i < FCount; ++i) {
    const std::string& item = Item(i);
    if (HeapItemName(item).find('|') == std::string_view::npos) continue;
    if (CompareSections(ItemSection(item), SectionName) == 0)
      List.Add(std::string(ItemAfterSection(item)));
  }
}

TStringDynArray TCfgStorage::GetSubSections(const std::string& SectionName, const std::string& Prefix,
                                            bool Recurse) {
  TStringDynArray result;
  const std::string head = SectionName + "\\";
  for (int i = 0; i < FCount; ++i) {
    const std::string_view section = ItemSection(Item(i));
    if (!StartsWith(section, head)) continue;
    const std::string_view rest = section.substr(head.size());
    if (!Prefix.empty() && !StartsWith(rest, Prefix)) continue;
    if (!Recurse && rest.find('\\') != std::string_view::npos) continue;
    const bool seen = std::any_of(result.begin(), result.end(),
                                  [&](const std::string& s) { return CzechSameText(s, rest); });
    if (!seen) result.emplace_back(rest);
  }
  return result;
}

bool TCfgStorage::ExistsSection(const std::string& SectionName) {
  for (int i = 0; i < FCount; ++i)
    if (KeyInSection(Item(i), SectionName)) return true;
  return false;
}

void TCfgStorage::MoveSection(const std::string& FromSection, const std::string& ToSection) {
  if (!ExistsSection(FromSection)) return;
  for (int i = 0; i < FCount; ++i)
    if (KeyInSection(Item(i), FromSection)) Item(i) = ToSection + Item(i).substr(FromSection.size());
  Sort();
}

void TCfgStorage::ClipToSections(const std::string& SectionPrefix) {
  int kept = 0;
  for (int i = 0; i < FCount; ++i)
    if (KeyInSection(Item(i), SectionPrefix)) {
      if (kept != i) Item(kept) = std::move(Item(i));
      ++kept;
    }
  for (int i = kept; i < FCount; ++i) Item(i).clear();
  FCount = kept;
}

// --- Merging -----------------------------------------------------------------------------------

void TCfgStorage::Merge(const Ref<ICfgStorage>& Source) {
  if (!Source || Source.get() == static_cast<ICfgStorage*>(this)) return;
  if (!Sorted()) Sort();
  const std::vector<std::string> theirs = SortedItems(*Source);
  std::vector<std::string> merged;
  merged.reserve(static_cast<std::size_t>(FCount) + theirs.size());
  int i = 0;
  std::size_t j = 0;
  while (i < FCount || j < theirs.size()) {
    if (j >= theirs.size()) {
      merged.push_back(std::move(Item(i++)));
    } else if (i >= FCount) {
      merged.push_back(theirs[j++]);
    } else {
      const int c = CompareItemKeys(Item(i), theirs[j]);
      if (c < 0) {
        merged.push_back(std::move(Item(i++)));
      } else if (c > 0) {
        merged.push_back(theirs[j++]);
      } else {
        merged.push_back(theirs[j++]);
        ++i;
      }
    }
  }
  THeapSortList::Clear();
  BeginWrite();
  for (auto& item : merged) Add(item);
  EndWrite(true);
}

void TCfgStorage::Intersection(const Ref<ICfgStorage>& Source) {
  if (!Source || Source.get() == static_cast<ICfgStorage*>(this)) return;
  const std::vector<std::string> theirs = SortedItems(*Source);
  int kept = 0;
  for (int i = 0; i < FCount; ++i) {
    // Their items of the same key (a binary search for the first, then its neighbours).
    auto first = std::lower_bound(theirs.begin(), theirs.end(), Item(i),
                                  [](const std::string& a, const std::string& b) {
                                    return CompareItemKeys(a, b) < 0;
                                  });
    bool equal = false;
    for (auto it = first; it != theirs.end() && CompareItemKeys(*it, Item(i)) == 0 && !equal; ++it)
      equal = CzechCompare(*it, Item(i), false) == 0;
    if (!equal) continue;
    if (kept != i) Item(kept) = std::move(Item(i));
    ++kept;
  }
  for (int i = kept; i < FCount; ++i) Item(i).clear();
  FCount = kept;
}

// ---------------------------------------------------------------------------------------------
// TcfgIniFileWrapper

std::string TcfgIniFileWrapper::ReadString(const std::string& Section, const std::string& Ident,
                                           const std::string& Default) {
  return FCfgStorage->ReadString(Section, Ident, Default);
}
void TcfgIniFileWrapper::WriteString(const std::string& Section, const std::string& Ident,
                                     const std::string& Value) {
  FCfgStorage->WriteString(Section, Ident, Value);
}
std::int32_t TcfgIniFileWrapper::ReadInteger(const std::string& Section, const std::string& Ident,
                                             std::int32_t Default) {
  return FCfgStorage->ReadInteger(Section, Ident, Default);
}
void TcfgIniFileWrapper::WriteInteger(const std::string& Section, const std::string& Ident,
                                      std::int32_t Value) {
  FCfgStorage->WriteInteger(Section, Ident, Value);
}
bool TcfgIniFileWrapper::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  return FCfgStorage->ReadBoolean(Section, Ident, Default);
}
void TcfgIniFileWrapper::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  FCfgStorage->WriteBoolean(Section, Ident, Value);
}
TDateTime TcfgIniFileWrapper::ReadDate(const std::string& Section, const std::string& Ident,
                                       TDateTime Default) {
  return FCfgStorage->ReadDate(Section, Ident, Default);
}
TDateTime TcfgIniFileWrapper::ReadDateTime(const std::string& Section, const std::string& Ident,
                                           TDateTime Default) {
  return FCfgStorage->ReadDateTime(Section, Ident, Default);
}
double TcfgIniFileWrapper::ReadFloat(const std::string& Section, const std::string& Ident,
                                     double Default) {
  return FCfgStorage->ReadFloat(Section, Ident, Default);
}
TDateTime TcfgIniFileWrapper::ReadTime(const std::string& Section, const std::string& Ident,
                                       TDateTime Default) {
  return FCfgStorage->ReadTime(Section, Ident, Default);
}
void TcfgIniFileWrapper::WriteDate(const std::string& Section, const std::string& Ident,
                                   TDateTime Value) {
  FCfgStorage->WriteDate(Section, Ident, Value);
}
void TcfgIniFileWrapper::WriteDateTime(const std::string& Section, const std::string& Ident,
                                       TDateTime Value) {
  FCfgStorage->WriteDateTime(Section, Ident, Value);
}
void TcfgIniFileWrapper::WriteFloat(const std::string& Section, const std::string& Ident,
                                    double Value) {
  FCfgStorage->WriteFloat(Section, Ident, Value);
}
void TcfgIniFileWrapper::WriteTime(const std::string& Section, const std::string& Ident,
                                   TDateTime Value) {
  FCfgStorage->WriteTime(Section, Ident, Value);
}
bool TcfgIniFileWrapper::ValueExists(const std::string& Section, const std::string& Ident) {
  return FCfgStorage->KeyExists(Section, Ident);
}
int TcfgIniFileWrapper::ReadBinaryStream(const std::string& Section, const std::string& Name,
                                         TStream& Value) {
  const std::int64_t before = Value.Size();
  FCfgStorage->ReadData(Section, Name, Value);
  return static_cast<int>(Value.Size() - before);
}
void TcfgIniFileWrapper::WriteBinaryStream(const std::string& Section, const std::string& Name,
                                           TStream& Value) {
  FCfgStorage->WriteData(Section, Name, Value);
}
void TcfgIniFileWrapper::ReadSections(TStringList&) {
  WriteLog(mtErr, "TcfgIniFileWrapper: ReadSections not supported");
}
void TcfgIniFileWrapper::ReadSection(const std::string&, TStringList&) {
  WriteLog(mtErr, "TcfgIniFileWrapper: ReadSection not supported");
}
void TcfgIniFileWrapper::ReadSectionValues(const std::string&, TStringList&) {
  WriteLog(mtErr, "TcfgIniFileWrapper: ReadSectionValues not supported");
}
void TcfgIniFileWrapper::EraseSection(const std::string&) {
  WriteLog(mtErr, "TcfgIniFileWrapper: EraseSection not supported");
}
void TcfgIniFileWrapper::DeleteKey(const std::string&, const std::string&) {
  WriteLog(mtErr, "TcfgIniFileWrapper: DeleteKey not supported");
}
void TcfgIniFileWrapper::UpdateFile() { WriteLog(mtErr, "TcfgIniFileWrapper: UpdateFile not supported"); }

}  // namespace korvi
