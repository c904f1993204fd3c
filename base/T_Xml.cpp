#include "base/T_Xml.h"

#include <fstream>
#include <iterator>
#include <unordered_set>

#include "base/R_Collation.h"
#include "base/R_Common.h"
#include "base/R_Conv.h"
#include "base/R_Files.h"
#include "base/R_Log.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// Deeper nesting than this is refused by the reader: no document of the system comes near it,
// and a hostile text must not exhaust the stack.
constexpr int MaxXmlDepth = 1000;

void AppendDecimal(std::string& out, std::uint32_t v) { out += std::to_string(v); }

// The entity encoding. With XmlSafe (the document writer) the control characters that XML 1.0
// cannot carry even as references (all below 32 except TAB, LF, CR) and U+FFFE, U+FFFF are
// written as references 65536 above their code: standard parsers accept those, and our reader,
// like every earlier one of the system, takes the code modulo 65536 and gets the character back.
std::string EncodeText(std::string_view text, bool blankAsNbsp, bool xmlSafe) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 8);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = Utf8Next(text, pos);
    if (cp < 32) {
      out += "&#";
      const bool allowed = cp == 9 || cp == 10 || cp == 13;
      AppendDecimal(out, (xmlSafe && !allowed) ? 65536u + cp : static_cast<std::uint32_t>(cp));
      out += ';';
      continue;
    }
    switch (cp) {
      case ' ':
        out += blankAsNbsp ? "&nbsp;" : " ";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      default:
        break;
    }
    if (xmlSafe && (cp == 0xFFFE || cp == 0xFFFF)) {
      out += "&#";
      AppendDecimal(out, 65536u + cp);
      out += ';';
      continue;
    }
    if (cp == 0xFFFD) {
      // Either a real U+FFFD or a malformed byte sequence: both are written as U+FFFD, so the
      // output is always valid UTF-8.
      Utf8Append(out, cp);
      continue;
    }
    out.append(text.substr(start, pos - start));
  }
  return out;
}

// A numeric reference's code: decimal, or hexadecimal after "x"; 0 when it is no number.
std::uint32_t ReferenceCode(std::string_view digits) {
  std::int64_t v = 0;
  std::string s(digits);
  if (!s.empty() && (s[0] == 'x' || s[0] == 'X')) s = "$" + s.substr(1);
  if (s.empty() || !TryStrToInt64(s, v)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xFFFFu);
}

std::string SanitizeUtf8(std::string_view s) {
  if (IsValidUtf8(s)) return std::string(s);
  std::string out;
  std::size_t pos = 0;
  while (pos < s.size()) Utf8Append(out, Utf8Next(s, pos));
  return out;
}

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::string SafeVarToStr(const TVariant& v) {
  try {
    return VarToStr(v);
  } catch (const std::exception&) {
    return {};
  }
}

int FindAttribute(const TXmlAttributes& attrs, const std::string& name) {
  for (std::size_t i = 0; i < attrs.size(); ++i)
    if (SameText(attrs[i].Name, name)) return static_cast<int>(i);
  return -1;
}

void SetAttribute(TXmlAttributes& attrs, const std::string& name, const TVariant& value) {
  const int i = FindAttribute(attrs, name);
  if (i >= 0)
    attrs[static_cast<std::size_t>(i)].Value = value;
  else
    attrs.push_back({name, value});
}

// IStream helpers.
std::string ReadAllFrom(const Ref<IStream>& stream) {
  std::string data;
  char buf[65536];
  for (;;) {
    std::uint32_t got = 0;
    const HRESULT hr = stream->Read(buf, sizeof buf, &got);
    if (got > 0) data.append(buf, got);
    if (!Succeeded(hr) || got == 0) break;
  }
  return data;
}

void WriteAllTo(const Ref<IStream>& stream, std::string_view data) {
  while (!data.empty()) {
    const auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), 1u << 30));
    std::uint32_t written = 0;
    const HRESULT hr = stream->Write(data.data(), chunk, &written);
    if (!Succeeded(hr) || written == 0) throw EWriteError("Do proudu nelze zapsat XML dokument");
    data.remove_prefix(written);
  }
}

}  // namespace

std::string XmlEncodeText(std::string_view Text, bool BlankAsNbsp) {
  return EncodeText(Text, BlankAsNbsp, false);
}

std::string XmlDecodeText(std::string_view Text) {
  if (Text.find('&') == std::string_view::npos) return std::string(Text);
  std::u16string out;
  out.reserve(Text.size());
  std::size_t i = 0;
  while (i < Text.size()) {
    if (Text[i] != '&') {
      std::size_t j = Text.find('&', i);
      if (j == std::string_view::npos) j = Text.size();
      out += Utf8ToUtf16(Text.substr(i, j - i));
      i = j;
      continue;
    }
    const std::size_t semi = Text.find(';', i);
    if (semi == std::string_view::npos) {
      // No ";" later: every "&" from here on stays, so the rest is copied as it stands.
      out += Utf8ToUtf16(Text.substr(i));
      break;
    }
    const std::string_view entity = Text.substr(i, semi - i + 1);
    if (entity == "&nbsp;")
      out += u' ';
    else if (entity == "&lt;")
      out += u'<';
    else if (entity == "&gt;")
      out += u'>';
    else if (entity == "&quot;")
      out += u'"';
    else if (entity == "&amp;")
      out += u'&';
    else if (entity.size() >= 2 && entity[1] == '#')
      out += static_cast<char16_t>(ReferenceCode(entity.substr(2, entity.size() - 3)));
    else
      out += Utf8ToUtf16(entity);
    i = semi + 1;
  }
  return Utf16ToUtf8(out);
}

bool IsXmlName(std::string_view Name) {
  if (Name.empty() || !IsNameStart(static_cast<unsigned char>(Name[0]))) return false;
  for (unsigned char c : Name)
    if (!IsNameChar(c)) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// The reader

// Reads bytes one at a time, from a stream (fetched in blocks as needed) or from a buffer.
// Reading past the end gives the character 0; the position may be moved back a few bytes.
class TXmlReader {
public:
  explicit TXmlReader(std::string_view bytes) : FBuf(bytes), FEof(true) {}
  explicit TXmlReader(Ref<IStream> stream) : FStream(std::move(stream)) {}

  std::size_t Position() const { return FPos; }
  std::size_t Consumed() const { return std::min(FPos, FBuf.size()); }

  unsigned char Get() {
    if (!Ensure(FPos)) {
      ++FPos;
      return 0;
    }
    return static_cast<unsigned char>(FBuf[FPos++]);
  }
  void Back(std::size_t n) { FPos -= std::min(n, FPos); }

  void SkipWhite() {
    unsigned char c;
    do c = Get();
    while (c == ' ' || c == '\r' || c == '\n');
    Back(1);
  }

  // A UTF-8 byte-order mark in front of a document is skipped.
  void SkipBom() {
    if (Ensure(2) && FBuf.compare(0, 3, "\xEF\xBB\xBF") == 0) FPos = 3;
  }

  std::string ReadName() {
    SkipWhite();
    std::string name;
    unsigned char c = Get();
    if (!IsNameStart(c)) {
      Back(1);
      return name;
    }
    do {
      name += static_cast<char>(c);
      c = Get();
    } while (IsNameChar(c));
    Back(1);
    return name;
  }

  // An attribute value: up to the closing quote; raw CR and LF are dropped.
  std::string ReadAttributeValue() {
    std::string raw;
    for (;;) {
      const unsigned char c = Get();
      if (c == 0 || c == '"' || c == '<') {
        Back(1);
        break;
      }
      if (c != '\r' && c != '\n') raw += static_cast<char>(c);
    }
    return XmlDecodeText(SanitizeUtf8(raw));
  }

  // Element content: up to the next "<". Line ends are read as XML reads them (CR LF and a lone
  // CR are LF), so a text that a standard XML writer wrote with raw line breaks keeps them.
  std::string ReadContent() {
    std::string raw;
    for (;;) {
      const unsigned char c = Get();
      if (c == 0 || c == '<') {
        Back(1);
        break;
      }
      if (c == '\r') {
        raw += '\n';
        if (Get() != '\n') Back(1);
        continue;
      }
      raw += static_cast<char>(c);
    }
    return XmlDecodeText(SanitizeUtf8(raw));
  }

  bool Fail(const std::string& reason) {
    const std::size_t at = std::min(FPos, FBuf.size());
    Ensure(at + 31);
    std::string context;
    for (std::size_t i = at > 30 ? at - 30 : 0; i < at; ++i) {
      const auto b = static_cast<unsigned char>(FBuf[i]);
      if (b != '\r' && b != '\n') Utf8Append(context, b);
    }
    context += " ^";
    std::string after;
    for (std::size_t i = at; i < std::min(at + 31, FBuf.size()); ++i)
      if (FBuf[i] != '\r' && FBuf[i] != '\n') after += FBuf[i];
    context += Cp1250ToUtf8(after);
    WriteLog(mtErr, "TXmlNode.ReadData: " + reason + "<br><plaintext>" + context + "</plaintext>");
    return false;
  }

  bool Expect(unsigned char want, const char* reason) {
    if (Get() == want) return true;
    return Fail(reason);
  }

  bool ReadAttributes(TXmlNode* node, TXmlAttributes* declaration) {
    for (;;) {
      const std::string name = ReadName();
      if (name.empty()) return true;
      SkipWhite();
      if (!Expect('=', "except \"=\" in attribute definition")) return false;
      SkipWhite();
      if (!Expect('"', "except \" to begin value")) return false;
      std::string value = ReadAttributeValue();
      SkipWhite();
      if (!Expect('"', "attribute unterminated")) return false;
      if (declaration != nullptr)
        SetAttribute(*declaration, name, TVariant(std::move(value)));
      else if (name == "caption")
        node->FCaption = std::move(value);
      else if (name == "desc")
        node->FDescription = std::move(value);
      else
        node->FAttributes.push_back({name, TVariant(std::move(value))});
    }
  }

  bool ReadElement(TXmlNode* node, int depth) {
    SkipWhite();
    if (!Expect('<', "except \"<\"")) return false;
    std::string name = ReadName();
    if (name.empty()) return Fail("except tag name");
    node->FName = std::move(name);
    if (!ReadAttributes(node, nullptr)) return false;
    SkipWhite();
    const unsigned char end = Get();
    if (end == '/') {
      if (Get() == '>') return true;
      return Fail("tag unterminated");
    }
    if (end != '>') return Fail("tag unterminated");

    node->FValue = TVariant(ReadContent());
    bool hasChildren = false;
    for (;;) {
      SkipWhite();
      if (!Expect('<', "except \"<\"")) return false;
      if (Get() == '/') {
        if (ReadName() != node->FName) return Fail("tag " + node->FName + " uncorrectly terminated");
        SkipWhite();
        return Expect('>', "except \">\"");
      }
      Back(2);
      if (!hasChildren) {
        // The text before the first child is only indentation: line ends are not kept.
        hasChildren = true;
        std::string v = node->FValue.AsString();
        std::erase_if(v, [](char c) { return c == '\r' || c == '\n'; });
        node->FValue = TVariant(std::move(v));
      }
      if (depth >= MaxXmlDepth) return Fail("tags nested too deep");
      Ref<TXmlNode> child(new TXmlNode());
      node->FNodes.push_back(Ref<IXmlNode>(child));
      if (!ReadElement(child.get(), depth + 1)) return false;
    }
  }

  bool ReadDeclaration(TXmlAttributes& attrs) {
    SkipBom();
    SkipWhite();
    if (!Expect('<', "except \"<\"")) return false;
    SkipWhite();
    if (!Expect('?', "except \"?\"")) return false;
    if (!SameText(ReadName(), "xml")) return Fail("except tag xml");
    if (!ReadAttributes(nullptr, &attrs)) return false;
    SkipWhite();
    if (!Expect('?', "except \"?\"")) return false;
    SkipWhite();
    return Expect('>', "tag unterminated");
  }

private:
  bool Ensure(std::size_t pos) {
    while (pos >= FBuf.size() && !FEof) {
      char buf[65536];
      std::uint32_t got = 0;
      const HRESULT hr = FStream->Read(buf, sizeof buf, &got);
      if (got > 0) FBuf.append(buf, got);
      if (!Succeeded(hr) || got == 0) FEof = true;
    }
    return pos < FBuf.size();
  }

  Ref<IStream> FStream;
  std::string FBuf;
  std::size_t FPos = 0;
  bool FEof = false;
};

// ---------------------------------------------------------------------------------------------
// TXmlNode

TXmlNode::TXmlNode(const std::string& NodeName) : FName(NodeName), FValue(TVariant::Null()) {}

TXmlNode::~TXmlNode() = default;

TVariant TXmlNode::GetAttributes(const std::string& AttribName) {
  const int i = FindAttribute(FAttributes, AttribName);
  return i < 0 ? TVariant::Null() : FAttributes[static_cast<std::size_t>(i)].Value;
}

TVariant TXmlNode::GetAttributesDef(const std::string& AttribName, const TVariant& Default) {
  TVariant v = GetAttributes(AttribName);
  return v.IsNull() ? Default : v;
}

Ref<IXmlNode> TXmlNode::GetChildNodes(int Index) {
  if (Index < 0 || Index >= ChildCount()) return nullptr;
  return FNodes[static_cast<std::size_t>(Index)];
}

TVariant TXmlNode::GetChildValues(const std::string& Name, int Index) {
  Ref<IXmlNode> node = Find(Name, Index);
  return node ? node->Value() : TVariant::Null();
}

void TXmlNode::SetAttributes(const std::string& AttribName, const TVariant& Value) {
  SetAttribute(FAttributes, AttribName, Value);
}

void TXmlNode::SetChildValues(const std::string& Name, int Index, const TVariant& Value) {
  if (Ref<IXmlNode> node = Find(Name, Index))
    node->SetValue(Value);
  else
    Write(Name, Value);
}

void TXmlNode::WriteTo(std::string& out, int Level) {
  if (!IsXmlName(FName)) {
    WriteLog(mtErr, "TXmlNode.WriteData: uncorrect tag name");
    return;
  }
  const std::size_t indent = static_cast<std::size_t>(std::max(Level, 0)) * 2;
  out.append(indent, ' ');
  out += '<';
  out += FName;
  bool captionWritten = false;
  bool descWritten = false;
  if (!FCaption.empty()) {
    out += " caption=\"";
    out += EncodeText(FCaption, false, true);
    out += '"';
    captionWritten = true;
  }
  if (!FDescription.empty()) {
    out += " desc=\"";
    out += EncodeText(FDescription, false, true);
    out += '"';
    descWritten = true;
  }
  std::unordered_set<std::string_view> written;
  if (captionWritten) written.insert("caption");
  if (descWritten) written.insert("desc");
  for (std::size_t i = 0; i < FAttributes.size(); ++i) {
    const std::string& name = FAttributes[i].Name;
    if (!IsXmlName(name)) {
      WriteLog(mtErr, "TXmlNode.WriteData: uncorrect attribute name in tag " + FName);
      continue;
    }
    // An attribute may stand only once in a tag: a repeated name (possible after reading a
    // lenient text) or one that the caption or description already took is left out.
    if (!written.insert(name).second) continue;
    out += ' ';
    out += name;
    out += "=\"";
    out += EncodeText(SafeVarToStr(FAttributes[i].Value), false, true);
    out += '"';
  }
  if (FValue.IsNull() && FNodes.empty()) {
    out += "/>\r\n";
    return;
  }
  out += '>';
  if (FNodes.empty()) {
    out += EncodeText(SafeVarToStr(FValue), false, true);
  } else {
    out += "\r\n";
    for (const auto& child : FNodes) {
      if (auto* node = dynamic_cast<TXmlNode*>(child.get())) {
        node->WriteTo(out, Level + 1);
      } else {
        Ref<IStreamAdapter> mem = NewMemoryIStream();
        child->WriteData(Ref<IStream>(mem), Level + 1);
        mem->SetPosition(0);
        out += ReadAllFrom(Ref<IStream>(mem));
      }
    }
    out.append(indent, ' ');
  }
  out += "</";
  out += FName;
  out += ">\r\n";
}

std::string TXmlNode::XmlText(int Level) {
  std::string out;
  WriteTo(out, Level);
  return out;
}

void TXmlNode::WriteData(const Ref<IStream>& Data, int Level) {
  if (!Data) return;
  WriteAllTo(Data, XmlText(Level));
}

bool TXmlNode::ReadData(const Ref<IStream>& Data) {
  if (!Data) return false;
  std::uint64_t start = 0;
  Data->Seek(0, STREAM_SEEK_CUR, &start);
  TXmlReader reader(Data);
  const bool ok = reader.ReadElement(this, 0);
  // Leave the stream just after what the element took.
  Data->Seek(static_cast<std::int64_t>(start + reader.Consumed()), STREAM_SEEK_SET, nullptr);
  return ok;
}

std::int64_t TXmlNode::DataLength() { return static_cast<std::int64_t>(XmlText(0).size()); }

Ref<IXmlNode> TXmlNode::Duplicate() {
  const std::string text = XmlText(0);
  Ref<TXmlNode> copy(new TXmlNode());
  TXmlReader reader(text);
  reader.ReadElement(copy.get(), 0);
  return Ref<IXmlNode>(copy);
}

void TXmlNode::Add(const Ref<IXmlNode>& Node) {
  if (Node) FNodes.push_back(Node);
}

namespace {
bool RefusedName(const std::string& name, const char* operation) {
  if (name.find('\\') == std::string::npos) return false;
  WriteLog(mtErr, std::string("TXmlNode.") + operation + ": Unsupported GUS in XmlNode name");
  return true;
}
}  // namespace

Ref<IXmlNode> TXmlNode::Write(const std::string& Name, const TVariant& Value,
                              const std::string& Caption, const std::string& Description) {
  if (RefusedName(Name, "Write")) return nullptr;
  Ref<TXmlNode> node(new TXmlNode(Name));
  node->FValue = Value;
  node->FCaption = Caption;
  node->FDescription = Description;
  FNodes.push_back(Ref<IXmlNode>(node));
  return Ref<IXmlNode>(node);
}

Ref<IXmlNode> TXmlNode::WriteStr(const std::string& Name, const std::string& Value,
                                 const std::string& Caption, const std::string& Description,
                                 TXmlCode Code) {
  if (Code == xcNone) return Write(Name, TVariant(Value), Caption, Description);
  Ref<IXmlNode> node = Write(Name, TVariant(EncodeStrToText(Value)), Caption, Description);
  if (node) node->SetAttributes("code", TVariant("3to4"));
  return node;
}

Ref<IXmlNode> TXmlNode::WriteUniStr(const std::string& Name, const std::string& Value,
                                    const std::string& Caption, const std::string& Description,
                                    TXmlCode Code) {
  if (Code == xcNone) return Write(Name, TVariant(Value), Caption, Description);
  Ref<IXmlNode> node = Write(Name, TVariant(EncodeUniStrToText(Value)), Caption, Description);
  if (node) node->SetAttributes("code", TVariant("3to4"));
  return node;
}

Ref<IXmlNode> TXmlNode::WriteInteger(const std::string& Name, std::int64_t Value,
                                     const std::string& Caption, const std::string& Description) {
  return Write(Name, TVariant(IntToStr(Value)), Caption, Description);
}

Ref<IXmlNode> TXmlNode::WriteFloat(const std::string& Name, double Value,
                                   const std::string& Caption, const std::string& Description) {
  return Write(Name, TVariant(FloatToStrDot(Value, 3)), Caption, Description);
}

Ref<IXmlNode> TXmlNode::WriteDateTime(const std::string& Name, TDateTime Value,
                                      const std::string& Caption, const std::string& Description) {
  return Write(Name, TVariant(DateTimeToIso(Value)), Caption, Description);
}

Ref<IXmlNode> TXmlNode::WriteDate(const std::string& Name, TDateTime Value,
                                  const std::string& Caption, const std::string& Description) {
  return Write(Name, TVariant(DateToIso(Value)), Caption, Description);
}

Ref<IXmlNode> TXmlNode::WriteBoolean(const std::string& Name, bool Value,
                                     const std::string& Caption, const std::string& Description) {
  return Write(Name, TVariant(Value ? "true" : "false"), Caption, Description);
}

Ref<IXmlNode> TXmlNode::Find(const std::string& Name, int Index) {
  if (RefusedName(Name, "Find")) return nullptr;
  if (Index < 0) return nullptr;
  EnsureCzechCollation();
  int seen = 0;
  for (const auto& node : FNodes) {
    if (!CzechSameText(node->Name(), Name)) continue;
    if (seen == Index) return node;
    ++seen;
  }
  return nullptr;
}

bool TXmlNode::Delete(const std::string& Name, int Index) {
  if (Index < 0) return false;
  int seen = 0;
  for (auto it = FNodes.begin(); it != FNodes.end(); ++it) {
    if (!SameText((*it)->Name(), Name)) continue;
    if (seen == Index) {
      FNodes.erase(it);
      return true;
    }
    ++seen;
  }
  return false;
}

Ref<IXmlNode> TXmlNode::GetNode(const std::string& Name, int Index) {
  if (Index < 0 || Name.find('\\') != std::string::npos) return Find(Name, Index);
  Ref<IXmlNode> node = Find(Name, Index);
  while (!node) {
    Write(Name, TVariant::Null());
    node = Find(Name, Index);
  }
  return node;
}

int TXmlNode::NameCount(const std::string& Name) {
  int n = 0;
  for (const auto& node : FNodes)
    if (SameText(node->Name(), Name)) ++n;
  return n;
}

TVariant TXmlNode::Read(const std::string& Name, int Index, const TVariant& Default) {
  Ref<IXmlNode> node = Find(Name, Index);
  if (!node) return Default;
  TVariant v = node->Value();
  return v.IsNull() ? Default : v;
}

std::string TXmlNode::ChildText(const std::string& Name, int Index, const std::string& Default) {
  Ref<IXmlNode> node = Find(Name, Index);
  if (!node) return Default;
  const TVariant v = node->Value();
  return v.IsNull() ? Default : SafeVarToStr(v);
}

namespace {
bool IsCoded(const Ref<IXmlNode>& node) { return SafeVarToStr(node->GetAttributes("code")) == "3to4"; }
}  // namespace

std::string TXmlNode::ReadStr(const std::string& Name, int Index, const std::string& Default) {
  Ref<IXmlNode> node = Find(Name, Index);
  if (!node || node->Value().IsNull()) return Default;
  const std::string text = SafeVarToStr(node->Value());
  if (!IsCoded(node)) return text;
  try {
    return DecodeTextToStr(text);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TXmlNode.ReadStr: ") + e.what());
    return Default;
  }
}

std::string TXmlNode::ReadUniStr(const std::string& Name, int Index, const std::string& Default) {
  Ref<IXmlNode> node = Find(Name, Index);
  if (!node || node->Value().IsNull()) return Default;
  const std::string text = SafeVarToStr(node->Value());
  if (!IsCoded(node)) return text;
  try {
    return DecodeTextToUniStr(text);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TXmlNode.ReadUniStr: ") + e.what());
    return Default;
  }
}

std::int64_t TXmlNode::ReadInteger(const std::string& Name, int Index, std::int64_t Default) {
  std::int64_t v = 0;
  return TryStrToInt64(Trim(ChildText(Name, Index, IntToStr(Default))), v) ? v : Default;
}

double TXmlNode::ReadFloat(const std::string& Name, int Index, double Default) {
  return StrToFloatDot(Trim(ChildText(Name, Index, FloatToStrDot(Default, 3))), Default);
}

TDateTime TXmlNode::ReadDateTime(const std::string& Name, int Index, TDateTime Default) {
  return IsoToDateTime(ChildText(Name, Index, DateTimeToIso(Default)));
}

TDateTime TXmlNode::ReadDate(const std::string& Name, int Index, TDateTime Default) {
  return IsoToDate(ChildText(Name, Index, DateToIso(Default)));
}

bool TXmlNode::ReadBoolean(const std::string& Name, int Index, bool Default) {
  return XmlTextToBool(ChildText(Name, Index, Default ? "true" : "false"), Default);
}

void TXmlNode::WriteAttribute(const std::string& Name, const TVariant& Value) {
  SetAttributes(Name, Value);
}

TVariant TXmlNode::ReadAttribute(const std::string& Name, const TVariant& Default) {
  return GetAttributesDef(Name, Default);
}

void TXmlNode::ChildClear() { FNodes.clear(); }

TXmlAttribute TXmlNode::GetAttributeItem(int Index) {
  if (Index < 0 || Index >= AttributeCount()) return {};
  return FAttributes[static_cast<std::size_t>(Index)];
}

// ---------------------------------------------------------------------------------------------
// TXmlDocument

TXmlDocument::TXmlDocument(const std::string& DocumentElementName)
    : FDocumentElement(Ref<IXmlNode>(new TXmlNode(DocumentElementName))) {
  FAttributes.push_back({"version", TVariant("1.0")});
}

Ref<IXmlDocument> TXmlDocument::CreateFromXml(const std::string& XMLText) {
  Ref<TXmlDocument> doc(new TXmlDocument(""));
  doc->LoadFromXml(XMLText);
  return Ref<IXmlDocument>(doc);
}

TVariant TXmlDocument::GetAttributes(const std::string& AttribName) {
  const int i = FindAttribute(FAttributes, AttribName);
  return i < 0 ? TVariant::Null() : FAttributes[static_cast<std::size_t>(i)].Value;
}

void TXmlDocument::SetAttributes(const std::string& AttribName, const TVariant& Value) {
  SetAttribute(FAttributes, AttribName, Value);
}

namespace {

bool IsVersionNumber(const std::string& v) {
  if (v.size() < 3 || v[0] != '1' || v[1] != '.') return false;
  for (std::size_t i = 2; i < v.size(); ++i)
    if (v[i] < '0' || v[i] > '9') return false;
  return true;
}

}  // namespace

std::string TXmlDocument::Bytes() {
  // The declaration holds only what XML allows there, in the order XML asks for: the version,
  // an encoding when it is UTF-8 (the body is always UTF-8, another name would mislead every
  // reader) and standalone. Anything else would make the document unreadable for others.
  std::string version = "1.0";
  std::string encoding;
  std::string standalone;
  for (const auto& a : FAttributes) {
    const std::string v = SafeVarToStr(a.Value);
    if (SameText(a.Name, "version") && IsVersionNumber(v))
      version = v;
    else if (SameText(a.Name, "encoding") && (SameText(v, "UTF-8") || SameText(v, "UTF8")))
      encoding = v;
    else if (SameText(a.Name, "standalone") && (v == "yes" || v == "no"))
      standalone = v;
    else if (!SameText(a.Name, "version"))
      WriteLog(mtErr, "TXmlDocument.SaveToStream: declaration attribute " + a.Name + " left out");
  }
  std::string out = "<?xml version=\"" + version + "\"";
  if (!encoding.empty()) out += " encoding=\"" + encoding + "\"";
  if (!standalone.empty()) out += " standalone=\"" + standalone + "\"";
  out += "?>\r\n";
  if (FDocumentElement) {
    if (auto* node = dynamic_cast<TXmlNode*>(FDocumentElement.get())) {
      node->WriteTo(out, 0);
    } else {
      Ref<IStreamAdapter> mem = NewMemoryIStream();
      FDocumentElement->WriteData(Ref<IStream>(mem), 0);
      mem->SetPosition(0);
      out += ReadAllFrom(Ref<IStream>(mem));
    }
  }
  return out;
}

bool TXmlDocument::LoadFromBytes(std::string_view Bytes) {
  if (Bytes.empty()) return false;
  TXmlReader reader(Bytes);
  if (!reader.ReadDeclaration(FAttributes)) return false;
  auto* root = dynamic_cast<TXmlNode*>(FDocumentElement.get());
  if (root == nullptr) {
    FDocumentElement = Ref<IXmlNode>(new TXmlNode());
    root = static_cast<TXmlNode*>(dynamic_cast<TXmlNode*>(FDocumentElement.get()));
  }
  return reader.ReadElement(root, 0);
}

std::string TXmlDocument::Text() { return Cp1250ToUtf8(Bytes()); }

std::string TXmlDocument::BinText() {
  const std::string bytes = Bytes();
  return EncodeBinToText(bytes.data(), static_cast<int>(bytes.size()));
}

void TXmlDocument::SetBinText(const std::string& Value) {
  TBytes bytes;
  try {
    bytes = DecodeTextToBytes(Value);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TXmlDocument.BinText: ") + e.what());
    return;
  }
  LoadFromBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool TXmlDocument::LoadFromStream(const Ref<IStream>& Stream) {
  if (!Stream) return false;
  Stream->Seek(0, STREAM_SEEK_SET, nullptr);
  return LoadFromBytes(ReadAllFrom(Stream));
}

void TXmlDocument::SaveToStream(const Ref<IStream>& Stream) {
  if (Stream) WriteAllTo(Stream, Bytes());
}

bool TXmlDocument::LoadFromXml(const std::string& Text) { return LoadFromBytes(Utf8ToCp1250(Text)); }

void TXmlDocument::SaveToXml(std::string& Text) { Text = this->Text(); }

bool TXmlDocument::LoadFromFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  return LoadFromBytes(bytes);
}

bool TXmlDocument::SaveToFile(const std::string& FileName) {
  if (!FDocumentElement || !IsXmlName(FDocumentElement->Name())) {
    WriteLog(mtErr, "TXmlDocument.SaveToFile: the document has no root element to write, " +
                        FileName + " left unchanged");
    return false;
  }
  try {
    WriteFileAtomically(FileName, Bytes());
    return true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TXmlDocument.SaveToFile: ") + e.what());
    return false;
  }
}

}  // namespace korvi
