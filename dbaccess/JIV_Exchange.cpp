// The exchange forms of records and table definitions: record XML (document and text), the
// record stream, the table identity text and the definition and side-stream forms.

#include <cstring>

#include "base/R_Conv.h"
#include "base/T_Common.h"
#include "dbaccess/JIV.h"
#include "dbaccess/R_JivXmlValue.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// The text of a field's value in the record XML and whether it is one of the Base64 kinds.
// Returns false for an element without value.
bool XmlValueText(const TjivFieldInfo& f, const TjivValue& v, std::string& text, bool& base64) {
  base64 = false;
  if (v.IsNull() || v.IsEmpty()) return false;
  try {
    switch (f.Def.DataType) {
      case jivSingle: case jivDouble: case jivExtended:
        text = FloatToStrDot(v.AsDouble(), 10);
        return true;
      case jivDate: case jivTime: case jivDateTime:
        text = DateTimeToIso(v.AsDateTime());
        return true;
      case jivByteArray:
        if (!v.IsBytes()) return false;
        text = EncodeBytesToText(v.AsBytes());
        base64 = true;
        return true;
      case jivBlob: case jivPicture:
        if (!v.IsStream()) return false;
        text = EncodeIStreamToText(v.Stream());
        base64 = true;
        return true;
      case jivUniText:
        text = EncodeUniStrToText(v.AsString());
        base64 = true;
        return true;
      case jivAnsiText:
        text = EncodeStrToText(v.AsString());
        base64 = true;
        return true;
      default:
        text = v.AsString();
        return true;
    }
  } catch (...) {
    return false;
  }
}

// The display text for the "desc" attribute, shortened to 30 characters and "..." beyond 32.
std::string ShortDesc(const std::string& text) {
  if (Utf8Length(text) <= 32) return text;
  std::size_t pos = 0;
  for (int n = 0; n < 30 && pos < text.size(); ++n) Utf8Next(text, pos);
  return text.substr(0, pos) + "...";
}

std::string Attr(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + XmlEncodeText(value, false) + "\"";
}

// A text the XML encoding leaves as it is: printable ASCII without the characters it replaces
// (numbers and the Base64 of texts, most of a record).
bool PlainXmlText(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 127 || c == '"' || c == '&' || c == '<' || c == '>') return false;
  }
  return true;
}

// Bytes left in a stream from its position.
std::int64_t Remaining(TStream& s) { return s.Size() - s.Position(); }

}  // namespace

// --- record XML ---

Ref<IXmlDocument> TjivDataSource::RecordToXML(const void* Rec, bool WithBlobs, bool SaveCaptions) {
  Ref<IXmlDocument> doc = MakeRef<TXmlDocument>("record");
  Ref<IXmlNode> root = doc->DocumentElement();
  if (SaveCaptions) {
    if (auto* table = dynamic_cast<IjivTable*>(this)) {
      const TjivTableInfo info = table->GetTableInfo();
      const unsigned ft = info.FileType;
      root->SetAttributes("caption", TVariant(std::string(
                                         ft < JivFileTypeCaptions.size() ? JivFileTypeCaptions[ft] : "")));
      root->SetAttributes("version", TVariant(Format("%d.%d", info.Version.Major, info.Version.Minor)));
    }
  }
  for (int i = 0; i < GetFieldCount(); ++i) {
    const TjivFieldInfo& f = FFields[i];
    if (f.Def.Mode != fmData) continue;
    if (!WithBlobs && JivIsBlobType(f.Def.DataType)) continue;
    std::string text;
    bool base64 = false;
    const bool has = XmlValueText(f, GetTrueValue(Rec, i), text, base64);
    Ref<IXmlNode> node = root->Write(f.XmlName, has ? TVariant(text) : TVariant::Null());
    if (!node) continue;
    if (SaveCaptions) {
      node->SetAttributes("caption", TVariant(f.Def.Caption));
      const std::string desc = GetValueAsString(Rec, i);
      if (desc != (has ? text : std::string())) node->SetAttributes("desc", TVariant(ShortDesc(desc)));
    }
    if (has && base64) node->SetAttributes("code", TVariant(std::string("3to4")));
  }
  return doc;
}

std::string TjivDataSource::RecordToXMLText(const void* Rec, bool WithBlobs, bool SaveCaptions) {
  std::string out = "<?xml version=\"1.0\"?><record";
  if (SaveCaptions) {
    if (auto* table = dynamic_cast<IjivTable*>(this)) {
      const TjivTableInfo info = table->GetTableInfo();
      const unsigned ft = info.FileType;
      out += Attr("caption", ft < JivFileTypeCaptions.size() ? JivFileTypeCaptions[ft] : "");
      out += Attr("version", Format("%d.%d", info.Version.Major, info.Version.Minor));
    }
  }
  out += ">";
  for (int i = 0; i < GetFieldCount(); ++i) {
    const TjivFieldInfo& f = FFields[i];
    if (f.Def.Mode != fmData) continue;
    if (!WithBlobs && JivIsBlobType(f.Def.DataType)) continue;
    std::string text;
    bool base64 = false;
    const bool has = XmlValueText(f, GetTrueValue(Rec, i), text, base64);
    out += '<';
    out += f.XmlName;
    if (SaveCaptions) {
      out += Attr("caption", f.Def.Caption);
      const std::string desc = GetValueAsString(Rec, i);
      if (desc != (has ? text : std::string())) out += Attr("desc", ShortDesc(desc));
    }
    if (has && base64) out += Attr("code", "3to4");
    out += '>';
    if (has) {
      if (PlainXmlText(text))
        out += text;
      else
        out += XmlEncodeText(text, false);
    }
    out += "</";
    out += f.XmlName;
    out += '>';
  }
  out += "</record>";
  // Each byte of the UTF-8 text becomes one character through the ANSI code page, so that the
  // text written in that code page is a UTF-8 file.
  return Cp1250ToUtf8(out);
}

void JivFieldFromXmlValue(void* Rec, const TjivFieldInfo& F, const TVariant& Raw, bool Coded) {
  TjivValue v = TjivValue::Null();
  if (!Raw.IsNull()) {
    try {
      const std::string text = VarToStr(Raw);
      switch (F.Def.DataType) {
        case jivSingle: case jivDouble: case jivExtended: v = TjivValue(StrToFloatDot(text, 0)); break;
        case jivDate: case jivTime: case jivDateTime: v = TjivValue::FromDate(IsoToDateTime(text)); break;
        case jivByteArray:
          if (!text.empty()) v = TjivValue(DecodeTextToBytes(text));
          break;
        case jivBlob: case jivPicture:
          if (!text.empty()) {
            Ref<IStreamAdapter> s = NewMemoryIStream();
            DecodeTextToIStream(text, Ref<IStream>(s));
            s->SetPosition(0);
            v = TjivValue(Ref<IStream>(s));
          }
          break;
        case jivUniText: v = TjivValue(Coded ? DecodeTextToUniStr(text) : text); break;
        case jivAnsiText: v = TjivValue(Coded ? DecodeTextToStr(text) : text); break;
        default: v = TjivValue(Raw); break;
      }
    } catch (...) {
      v = TjivValue::Null();
    }
  }
  try {
    JivBufferSetValue(Rec, F, v);
  } catch (...) {
    JivBufferNullField(Rec, F);
  }
}

void JivRecordFromXml(const TjivFieldsInfo& Fields, void* Rec, const Ref<IXmlDocument>& Xml) {
  if (!Xml || !Rec) return;
  Ref<IXmlNode> root = Xml->DocumentElement();
  if (!root || root->Name().empty()) return;
  if (root->Name() != "record") {
    WriteLog(mtErr, "TjivDataSource.RecordFromXML: unexcepted document element name");
    return;
  }
  for (const auto& f : Fields) {
    if (f.Def.Mode != fmData) continue;
    Ref<IXmlNode> node = root->Find(JivXmlName(f.Def.Name));
    TVariant raw = node ? node->Value() : TVariant::Null();
    if (raw.IsNull() && !f.Def.OldName.empty()) {
      node = root->Find(JivXmlName(f.Def.OldName));
      raw = node ? node->Value() : TVariant::Null();
    }
    const bool coded = !raw.IsNull() && node && VarToStr(node->GetAttributes("code")) == "3to4";
    JivFieldFromXmlValue(Rec, f, raw, coded);
  }
}

void JivRecordFromXml(const TjivFields& Fields, void* Rec, const Ref<IXmlDocument>& Xml) {
  JivRecordFromXml(JivResolveFields(Fields), Rec, Xml);
}

void TjivDataSource::RecordFromXML(void* Rec, const Ref<IXmlDocument>& Xml) {
  TjivFieldsInfo fields = FFields;
  for (auto& f : fields)
    if (f.Ignore) f.Def.Mode = fmCalculated;  // fields the data source leaves alone
  JivRecordFromXml(fields, Rec, Xml);
}

// --- record stream ---

void JivWriteString(TStream& S, const std::string& Text) {
  const std::string a = Utf8ToCp1250(Text);
  S.WriteInt32(static_cast<std::int32_t>(a.size()));
  if (!a.empty()) S.WriteBuffer(a.data(), static_cast<std::int64_t>(a.size()));
}

std::string JivReadString(TStream& S) {
  const std::int32_t n = S.ReadInt32();
  if (n < 0 || n > Remaining(S)) throw EReadError("Chybná délka textu v proudu");
  TBytes b(static_cast<std::size_t>(n));
  if (n > 0) S.ReadBuffer(b.data(), n);
  return AnsiBytesToStr(b);
}

void JivWriteWideString(TStream& S, const std::string& Text) {
  const std::string w = Utf8ToUtf16LE(Text);
  S.WriteInt32(static_cast<std::int32_t>(w.size() / 2));
  if (!w.empty()) S.WriteBuffer(w.data(), static_cast<std::int64_t>(w.size()));
}

std::string JivReadWideString(TStream& S) {
  const std::int32_t n = S.ReadInt32();
  if (n < 0 || static_cast<std::int64_t>(n) * 2 > Remaining(S))
    throw EReadError("Chybná délka textu v proudu");
  std::string w(static_cast<std::size_t>(n) * 2, '\0');
  if (n > 0) S.ReadBuffer(w.data(), static_cast<std::int64_t>(w.size()));
  return Utf16LEToUtf8(w);
}

Ref<IStream> TjivDataSource::RecordToStream(const void* Rec, bool WithBlobs) {
  Ref<IStreamAdapter> s = NewMemoryIStream();
  RecordToStream(Rec, Ref<IStream>(s), WithBlobs);
  return s;
}

void TjivDataSource::RecordToStream(const void* Rec, const Ref<IStream>& Data, bool WithBlobs) {
  if (!Data) return;
  TIStreamAdapter out(Data);
  const auto* p = static_cast<const std::uint8_t*>(Rec);
  for (int i = 0; i < GetFieldCount(); ++i) {
    const TjivFieldInfo& f = FFields[i];
    if (f.Def.Mode != fmData) continue;
    switch (f.Def.DataType) {
      case jivBlob:
      case jivPicture: {
        Ref<IStream> s = WithBlobs && p ? JivSlotStream(p + f.LogOffset) : nullptr;
        if (!s) {
          out.WriteInt64(0);
          break;
        }
        TIStreamAdapter in(s);
        const std::int64_t size = in.Size();
        out.WriteInt64(size);
        in.SetPosition(0);
        out.CopyFrom(in, size);
        break;
      }
      case jivUniString: JivWriteWideString(out, p ? JivSlotText(p + f.LogOffset) : ""); break;
      case jivUniText:
        JivWriteWideString(out, WithBlobs && p ? JivSlotText(p + f.LogOffset) : "");
        break;
      case jivAnsiString: JivWriteString(out, p ? JivSlotText(p + f.LogOffset) : ""); break;
      case jivAnsiText: JivWriteString(out, WithBlobs && p ? JivSlotText(p + f.LogOffset) : ""); break;
      default:
        if (f.LogSize > 0) {
          if (p) {
            out.WriteBuffer(p + f.LogOffset, f.LogSize);
          } else {
            const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(f.LogSize), 0);
            out.WriteBuffer(zeros.data(), f.LogSize);
          }
        }
        break;
    }
  }
}

bool TjivDataSource::RecordFromStream(void* Rec, const Ref<IStream>& Data) {
  FLastError = EmptyJivError;
  if (!Data || !Rec) return Fail(jivTblCannotReadBlob);
  TIStreamAdapter in(Data);
  auto* p = static_cast<std::uint8_t*>(Rec);
  try {
    for (int i = 0; i < GetFieldCount(); ++i) {
      const TjivFieldInfo& f = FFields[i];
      if (f.Def.Mode != fmData || f.Ignore) continue;
      switch (f.Def.DataType) {
        case jivBlob:
        case jivPicture: {
          const std::int64_t size = in.ReadInt64();
          if (size < 0 || size > Remaining(in)) throw EReadError("Chybná délka blobu v proudu");
          if (size == 0) {
            JivSlotClear(p + f.LogOffset);
            break;
          }
          Ref<IStreamAdapter> s = NewMemoryIStream();
          s->GetStream()->CopyFrom(in, size);
          s->SetPosition(0);
          JivSlotSetStream(p + f.LogOffset, Ref<IStream>(s));
          break;
        }
        case jivUniString:
        case jivUniText: JivSlotSetText(p + f.LogOffset, JivReadWideString(in)); break;
        case jivAnsiString:
        case jivAnsiText: JivSlotSetText(p + f.LogOffset, JivReadString(in)); break;
        default:
          if (f.LogSize > 0) {
            std::memset(p + f.LogOffset, 0, static_cast<std::size_t>(f.LogSize));
            in.ReadBuffer(p + f.LogOffset, f.LogSize);
          }
          break;
      }
    }
  } catch (...) {
    return Fail(jivTblCannotReadBlob);
  }
  return true;
}

// --- table identity text ---

std::string JivTableInfoToText(const TjivTableInfo& Info) {
  TStringList list;
  list.Add("file-type=" + IntToStr(Info.FileType));
  list.Add(Format("version=%d.%d", Info.Version.Major, Info.Version.Minor));
  list.Add("owner-public-id=" + UIntToStr(Info.Owner));
  list.Add("app-name=" + Info.AppName);
  list.Add("created=" + (Info.Created == 0 ? std::string() : DateTimeToIso(Info.Created)));
  list.Add("comment=" + Info.Comment);
  return list.CommaText();
}

void JivTextToTableInfo(const std::string& Text, TjivTableInfo& Info) {
  if (Text.empty()) {
    Info = EmptyJivTableInfo;
    return;
  }
  try {
    TStringList list;
    list.SetCommaText(Text);
    TjivTableInfo r = Info;
    r.FileType = static_cast<TjivFileType>(DecStrToIntDef(list.Values("file-type"), 0));
    TextToVersion(list.Values("version"), r.Version);
    r.Owner = static_cast<std::uint32_t>(DecStrToInt64Def(list.Values("owner-public-id"), 0));
    r.AppName = list.Values("app-name");
    r.Created = IsoToDateTime(list.Values("created"));
    r.Comment = list.Values("comment");
    Info = r;
  } catch (...) {
    Info = EmptyJivTableInfo;
  }
}

// --- definition streams ---

void WriteJivFields(const Ref<IStream>& Data, const TjivFields& Fields) {
  TIStreamAdapter s(Data);
  s.WriteInt32(static_cast<std::int32_t>(Fields.size()));
  for (const auto& f : Fields) {
    JivWriteString(s, f.Name);
    JivWriteString(s, f.Caption);
    s.WriteUInt8(f.DataType);
    s.WriteUInt16(f.DataSize);
  }
}

// A counted list of records read whole or not at all: a damaged stream leaves aList empty, is
// logged under aWhat and answers false.
template <class TList, class TReadOne>
bool ReadJivList(const Ref<IStream>& Data, TList& aList, const char* aWhat, TReadOne aReadOne) {
  aList.clear();
  if (!Data) return false;
  try {
    TIStreamAdapter s(Data);
    const std::int32_t n = s.ReadInt32();
    if (n < 0 || n > Remaining(s)) throw EReadError("count");
    TList r;
    for (std::int32_t i = 0; i < n; ++i) r.push_back(aReadOne(s));
    aList = std::move(r);
    return true;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "%s: %s", aWhat, e.what());
    return false;
  }
}

bool ReadJivFields(const Ref<IStream>& Data, TjivFields& Fields) {
  return ReadJivList(Data, Fields, "ReadJivFields", [](TIStreamAdapter& s) {
    TjivField f;
    f.Name = JivReadString(s);
    f.Caption = JivReadString(s);
    const std::uint8_t t = s.ReadUInt8();
    if (t >= JivFieldTypeCount) throw EReadError("type");
    f.DataType = static_cast<TjivFieldType>(t);
    f.DataSize = s.ReadUInt16();
    f.Mode = fmData;
    return f;
  });
}

void WriteJivIndices(const Ref<IStream>& Data, const TjivIndices& Indices) {
  TIStreamAdapter s(Data);
  s.WriteInt32(static_cast<std::int32_t>(Indices.size()));
  for (const auto& ix : Indices) {
    JivWriteString(s, ix.Name);
    JivWriteString(s, ix.Caption);
    JivWriteString(s, ix.Definition);
    s.WriteUInt8(ix.Primary ? 1 : 0);
    s.WriteUInt8(ix.Unique ? 1 : 0);
    s.WriteUInt8(ix.CaseSensitive ? 1 : 0);
    s.WriteUInt8(ix.Descending ? 1 : 0);
  }
}

bool ReadJivIndices(const Ref<IStream>& Data, TjivIndices& Indices) {
  return ReadJivList(Data, Indices, "ReadJivIndices", [](TIStreamAdapter& s) {
    TjivIndex ix;
    ix.Name = JivReadString(s);
    ix.Caption = JivReadString(s);
    ix.Definition = JivReadString(s);
    ix.Primary = s.ReadUInt8() != 0;
    ix.Unique = s.ReadUInt8() != 0;
    ix.CaseSensitive = s.ReadUInt8() != 0;
    ix.Descending = s.ReadUInt8() != 0;
    return ix;
  });
}

void WriteJivTableInfo(const Ref<IStream>& Data, const TjivTableInfo& Info) {
  TIStreamAdapter s(Data);
  s.WriteUInt8(Info.FileType);
  s.WriteUInt8(Info.Version.Minor);
  s.WriteUInt8(Info.Version.Major);
  s.WriteUInt32(Info.Owner);
  s.WriteUInt32(0);       // written by the application server; not read here
  JivWriteString(s, "");  // likewise
  JivWriteString(s, Info.AppName);
  s.WriteDouble(Info.Created);
  JivWriteString(s, Info.Comment);
  s.WriteInt32(Info.RecordSize);
}

bool ReadJivTableInfo(const Ref<IStream>& Data, TjivTableInfo& Info) {
  if (!Data) return false;
  try {
    TIStreamAdapter s(Data);
    TjivTableInfo r;
    const std::uint8_t ft = s.ReadUInt8();
    if (ft >= JivFileTypeCount) throw EReadError("file type");
    r.FileType = static_cast<TjivFileType>(ft);
    r.Version.Minor = s.ReadUInt8();
    r.Version.Major = s.ReadUInt8();
    r.Owner = s.ReadUInt32();
    s.ReadUInt32();
    JivReadString(s);
    r.AppName = JivReadString(s);
    r.Created = s.ReadDouble();
    r.Comment = JivReadString(s);
    r.RecordSize = s.ReadInt32();
    Info = r;
    return true;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "ReadJivTableInfo: %s", e.what());
    return false;
  }
}

void WriteJivStreams(const Ref<IStream>& Data, const TJivStreams& Streams) {
  TIStreamAdapter s(Data);
  s.WriteUInt16(static_cast<std::uint16_t>(Streams.size()));
  for (const auto& st : Streams) {
    JivWriteString(s, st.Name);
    if (!st.Data) {
      s.WriteInt64(0);
      continue;
    }
    TIStreamAdapter in(st.Data);
    const std::int64_t size = in.Size();
    s.WriteInt64(size);
    in.SetPosition(0);
    s.CopyFrom(in, size);
  }
}

bool ReadJivStreams(const Ref<IStream>& Data, TJivStreams& Streams) {
  Streams.clear();
  if (!Data) return false;
  try {
    TIStreamAdapter s(Data);
    const std::uint16_t n = s.ReadUInt16();
    TJivStreams r;
    for (std::uint16_t i = 0; i < n; ++i) {
      TJivStream st;
      st.Name = JivReadString(s);
      const std::int64_t size = s.ReadInt64();
      if (size < 0 || size > Remaining(s)) throw EReadError("size");
      if (size > 0) {
        Ref<IStreamAdapter> m = NewMemoryIStream();
        m->GetStream()->CopyFrom(s, size);
        m->SetPosition(0);
        st.Data = m;
      }
      r.push_back(std::move(st));
    }
    Streams = std::move(r);
    return true;
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "ReadJivStreams: %s", e.what());
    return false;
  }
}

}  // namespace korvi
