#include "archive/R_ArchivedRecord.h"

#include <cstring>

#include "archive/R_ArchiveXml.h"
#include "base/T_Xml.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/R_JivXmlValue.h"
#include "rtl/CodePage.h"

namespace korvi {

namespace {

constexpr std::string_view Declaration = "<?xml version=\"1.0\"?>";
constexpr std::string_view RecordStart = "<record>";
constexpr std::string_view RecordEnd = "</record>";
constexpr std::string_view CodedAttr = " code=\"3to4\"";

bool NameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool NameChar(unsigned char c) { return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A name the reader splits out; the document compares names of such characters without regard
// to case, and so does the reader.
bool PlainName(std::string_view Name) {
  if (Name.empty() || !NameStart(static_cast<unsigned char>(Name[0]))) return false;
  for (const char c : Name)
    if (!NameChar(static_cast<unsigned char>(c))) return false;
  return true;
}

bool SameAsciiText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(A[i]), b = static_cast<unsigned char>(B[i]);
    if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

bool Ascii(std::string_view Text) {
  for (const char c : Text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

TArchivedRecordReader::TArchivedRecordReader(Ref<IjivDataSource> Table) : FTable(std::move(Table)) {
  for (const TjivFieldInfo& f : FTable->GetFieldsInfo()) {
    // Fields of another mode and those the table leaves alone are not read (RecordFromXML).
    if (f.Def.Mode != fmData || f.Ignore) continue;
    TField field{&f, JivXmlName(f.Def.Name), f.Def.OldName.empty() ? std::string() : JivXmlName(f.Def.OldName)};
    if (!PlainName(field.Name) || (!f.Def.OldName.empty() && !PlainName(field.OldName))) FDocumentOnly = true;
    FFields.push_back(std::move(field));
  }
}

bool TArchivedRecordReader::Split(std::string_view Text) {
  FCount = 0;
  std::size_t pos = 0;
  // pos never passes the text's end, so the rest is compared without the checks of compare();
  // a text takes some thirty of these.
  const auto take = [&](std::string_view What) __attribute__((always_inline)) {
    if (Text.size() - pos < What.size() || std::memcmp(Text.data() + pos, What.data(), What.size()) != 0)
      return false;
    pos += What.size();
    return true;
  };
  if (!take(Declaration) || !take(RecordStart)) return false;
  for (;;) {
    if (take(RecordEnd)) return pos == Text.size();
    if (!take("<")) return false;
    const std::size_t nameAt = pos;
    while (pos < Text.size() && NameChar(static_cast<unsigned char>(Text[pos]))) ++pos;
    const std::string_view name = Text.substr(nameAt, pos - nameAt);
    if (!PlainName(name)) return false;
    // The same name twice is refused by the document's way, which says so.
    for (std::size_t i = 0; i < FCount; ++i)
      if (FElements[i].Name == name) return false;
    if (FCount == FElements.size()) FElements.emplace_back();
    TElement& e = FElements[FCount];
    e.Name = name;
    e.Coded = take(CodedAttr);
    if (take("/>")) {
      e.Null = true;
      ++FCount;
      continue;
    }
    if (!take(">")) return false;
    const std::size_t end = Text.find('<', pos);
    if (end == std::string_view::npos) return false;
    const std::string_view raw = Text.substr(pos, end - pos);
    // The text holds each byte of the record's UTF-8 as one character; the markup is ASCII and
    // its own bytes, a value beyond ASCII is turned back into its bytes alone.
    if (Ascii(raw)) {
      e.Value.assign(raw);
    } else {
      e.Value = Utf8ToCp1250(raw);
      if (e.Value.find('<') != std::string::npos) return false;
    }
    // Line ends, a zero byte and bytes that are no UTF-8 are read by the document, which
    // changes them.
    // (Looked for byte by byte: find_first_of searches the set once for every byte.)
    for (const char c : e.Value)
      if (c == '\r' || c == '\0') return false;
    if (!IsValidUtf8(e.Value)) return false;
    if (e.Value.find('&') != std::string::npos) e.Value = XmlDecodeText(e.Value);
    e.Null = false;
    pos = end;
    if (!take("</") || !take(name) || !take(">")) return false;
    ++FCount;
  }
}

const TArchivedRecordReader::TElement* TArchivedRecordReader::Element(const std::string& Name) const {
  for (std::size_t i = 0; i < FCount; ++i)
    if (SameAsciiText(FElements[i].Name, Name)) return &FElements[i];
  return nullptr;
}

bool TArchivedRecordReader::Read(std::string_view Text, void* Rec, std::string& Error) {
  Error.clear();
  if (FDocumentOnly || !IsValidUtf8(Text) || !Split(Text)) {
    ++FDocumentReads;
    const Ref<IXmlDocument> doc = ReadArchivedRecord(std::string(Text), Error);
    if (!doc) return false;
    FTable->RecordFromXML(Rec, doc);
    return true;
  }
  for (const TField& f : FFields) {
    const TElement* e = Element(f.Name);
    if ((!e || e->Null) && !f.OldName.empty()) e = Element(f.OldName);
    if (!e || e->Null)
      JivFieldFromXmlValue(Rec, *f.Info, TVariant::Null(), false);
    else
      JivFieldFromXmlValue(Rec, *f.Info, TVariant(e->Value), e->Coded);
  }
  return true;
}

}  // namespace korvi
