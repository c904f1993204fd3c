#include "layers/external/wms/R_WmsDocs.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <cstdlib>

#include "base/R_Conv.h"

namespace korvi {

namespace {

const char* const WmsCrsIdents[CRSCodeCount] = {"Unknown",     "EPSG:2065",   "EPSG:4156",   "EPSG:4818",
                                                "EPSG:102065", "EPSG:102066", "EPSG:102067", "EPSG:5514"};
const char* const WmsCrsNames[CRSCodeCount] = {"neznámý",
                                               "S-JTSK (Ferro) / Krovak",
                                               "S-JTSK",
                                               "S-JTSK (Ferro)",
                                               "S-JTSK Krovak",
                                               "S-JTSK Ferro Krovak East North",
                                               "S-JTSK Krovak East North",
                                               "S-JTSK / Krovak East North"};
const char* const WmsPictureMimes[ImagePictureTypeCount] = {"image/unknown", "image/bmp", "image/png",  "image/gif",
                                                            "image/jpeg",    "image/tiff", "image/wmf", "image/emf",
                                                            "image/exif",    "image/icon"};
const char* const WmsPictureNames[ImagePictureTypeCount] = {
    "neznámý",      "Rastrový obrázek", "Png obrázek",
    "Gif obrázek",  "Jpeg obrázek",     "Tiff obrázek",
    "Windows metafile", "Rozšířený windows metafile", "Soubor formátu Exif",
    "Ikona"};

// Element names of the two versions (1.3.0, 1.1.1) that differ.
const char* WmsMinScaleName(int V) { return V == WmsVersion111 ? "min" : "MinScaleDenominator"; }
const char* WmsMaxScaleName(int V) { return V == WmsVersion111 ? "max" : "MaxScaleDenominator"; }
const char* WmsCrsElement(int V) { return V == WmsVersion111 ? "SRS" : "CRS"; }

constexpr int WmsMaxXmlDepth = 256;

std::string WmsWithoutLineBreaks(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// "true" or "1" (the schema's Boolean forms) without regard to the case of letters.
bool WmsAttrTrue(const TWmsXmlElement& E, const char* Name) {
  std::string v;
  if (!E.Attribute(Name, v)) return false;
  std::string t;
  for (char c : v)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') t += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return t == "1" || t == "true";
}

std::string WmsChildText(const TWmsXmlElement& E, const char* Name, bool& Found) {
  const TWmsXmlElement* c = E.Child(Name);
  Found = c != nullptr;
  return c ? c->Text : std::string();
}

std::int32_t WmsIntOrZero(const std::string& Text) {
  std::string t;
  for (char c : Text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') t += c;
  return DecStrToIntDef(t, 0);
}

double WmsScaleNumber(const std::string& Text) {
  std::string t;
  for (char c : Text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') t += c;
  return StrToFloatDot(t, 0);
}

void WmsReadLayer(const TWmsXmlElement& E, const TWmsLayerDesc* Parent, int Version, int& GroupCounter,
                  TWmsServiceDesc& Desc, TWmsLayerDesc& Out) {
  bool hasName = false, hasTitle = false, hasAbstract = false;
  const std::string name = WmsChildText(E, "Name", hasName);
  const std::string title = WmsChildText(E, "Title", hasTitle);
  const std::string abstract = WmsChildText(E, "Abstract", hasAbstract);
  if (hasName) {
    Out.Name = name;
  } else {
    Out.Group = true;
    Out.Name = hasTitle ? title : "Skupina " + std::to_string(GroupCounter++);
  }
  Out.Tag = Parent ? Parent->Tag + "\\" + Out.Name : Out.Name;
  Out.Queryable = WmsAttrTrue(E, "queryable");
  Out.Opaque = WmsAttrTrue(E, "Opaque") || WmsAttrTrue(E, "opaque");
  const double parentMin = Parent ? Parent->MinScale : 0, parentMax = Parent ? Parent->MaxScale : 0;
  if (Version == WmsVersion111) {
    if (const TWmsXmlElement* hint = E.Child("ScaleHint")) {
      std::string v;
      Out.MinScale = hint->Attribute(WmsMinScaleName(Version), v) ? WmsScaleNumber(v) : 0;
      Out.MaxScale = hint->Attribute(WmsMaxScaleName(Version), v) ? WmsScaleNumber(v) : 0;
    } else {
      Out.MinScale = parentMin;
      Out.MaxScale = parentMax;
    }
  } else {
    const TWmsXmlElement* mn = E.Child(WmsMinScaleName(Version));
    const TWmsXmlElement* mx = E.Child(WmsMaxScaleName(Version));
    Out.MinScale = mn ? WmsScaleNumber(mn->Text) : parentMin;
    Out.MaxScale = mx ? WmsScaleNumber(mx->Text) : parentMax;
  }
  Out.Title = hasTitle ? title : Out.Name;
  Out.Abstract = abstract;
  for (const auto& c : E.Children) {
    if (c->Name == "Layer") {
      Out.Children.emplace_back();
      WmsReadLayer(*c, &Out, Version, GroupCounter, Desc, Out.Children.back());
    } else if (c->Name == WmsCrsElement(Version)) {
      // A 1.1.1 SRS element may list several codes separated by blanks.
      std::string text = c->Text;
      std::size_t p = 0;
      while (p < text.size()) {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n')) ++p;
        std::size_t q = p;
        while (q < text.size() && text[q] != ' ' && text[q] != '\t' && text[q] != '\r' && text[q] != '\n') ++q;
        const std::string code = text.substr(p, q - p);
        if (IsWmsCRS(code)) {
          bool known = false;
          for (const std::string& k : Desc.CRSCodes) known = known || k == code;
          if (!known) Desc.CRSCodes.push_back(code);
        }
        p = q;
      }
    }
  }
}

void WmsFormats(const TWmsXmlElement* Request, const char* Which, bool Map, std::vector<std::string>& Out) {
  const TWmsXmlElement* op = Request ? Request->Child(Which) : nullptr;
  if (!op) return;
  for (const auto& c : op->Children) {
    if (c->Name != "Format") continue;
    const std::string f = c->Text;
    if (Map ? IsOfferedMapFormat(f) : MimeToTextType(f) != ttUnknown) Out.push_back(f);
  }
}

std::string WmsXmlEscape(const std::string& Text, bool Attribute) {
  std::string out;
  for (char c : Text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += Attribute ? "&quot;" : "\""; break;
      // Kept as they are: a reader turns raw line ends and tabs of an attribute into blanks, and
      // a raw carriage return of a text into a line feed.
      case '\r': out += "&#13;"; break;
      case '\n': out += Attribute ? "&#10;" : "\n"; break;
      case '\t': out += Attribute ? "&#9;" : "\t"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

const char* WmsVersionText(int Code) { return Code == WmsVersion111 ? "1.1.1" : "1.3.0"; }
int WmsVersionIndex(const std::string& Version) { return Version == "1.1.1" ? WmsVersion111 : WmsVersion130; }

const char* CRSCodeIdent(TCRSCode Code) { return Code < CRSCodeCount ? WmsCrsIdents[Code] : WmsCrsIdents[0]; }
const char* CRSCodeName(TCRSCode Code) { return Code < CRSCodeCount ? WmsCrsNames[Code] : WmsCrsNames[0]; }
bool IsWmsCRS(const std::string& Text) { return StrToCRSCode(Text) != ctUnknown; }
TCRSCode StrToCRSCode(const std::string& Text) {
  for (int i = 1; i < CRSCodeCount; ++i)
    if (Text == WmsCrsIdents[i]) return static_cast<TCRSCode>(i);
  return ctUnknown;
}

const char* PictureMimeType(TImagePictureType Type) {
  return Type >= 0 && Type < ImagePictureTypeCount ? WmsPictureMimes[Type] : WmsPictureMimes[0];
}
const char* PictureTypeName(TImagePictureType Type) {
  return Type >= 0 && Type < ImagePictureTypeCount ? WmsPictureNames[Type] : WmsPictureNames[0];
}
TImagePictureType MimeToPictureType(const std::string& Mime) {
  for (int i = 1; i < ImagePictureTypeCount; ++i)
    if (Mime == WmsPictureMimes[i]) return static_cast<TImagePictureType>(i);
  return itUnknown;
}
bool IsOfferedMapFormat(const std::string& Mime) {
  const TImagePictureType t = MimeToPictureType(Mime);
  return t != itUnknown && t != itWmf && t != itEmf;
}

const char* TextMimeType(TTextType Type) {
  return Type >= 0 && Type < TextTypeCount ? TextTypeMimeTypes[Type] : TextTypeMimeTypes[0];
}
const char* TextTypeName(TTextType Type) {
  return Type >= 0 && Type < TextTypeCount ? TextTypeCzechNames[Type] : TextTypeCzechNames[0];
}
TTextType MimeToTextType(const std::string& Mime) {
  for (int i = 1; i < TextTypeCount; ++i)
    if (Mime == TextTypeMimeTypes[static_cast<std::size_t>(i)]) return static_cast<TTextType>(i);
  return ttUnknown;
}

const TWmsXmlElement* TWmsXmlElement::Child(std::string_view ChildName) const {
  for (const auto& c : Children)
    if (c->Name == ChildName) return c.get();
  return nullptr;
}

bool TWmsXmlElement::Attribute(std::string_view AttrName, std::string& Value) const {
  for (const auto& [n, v] : Attributes)
    if (n == AttrName) {
      Value = v;
      return true;
    }
  return false;
}

bool WmsParseXml(std::string_view Text, TWmsXmlDocument& Doc, std::string& Error) {
  Doc.Root.reset();
  Error.clear();
  QXmlStreamReader r(QByteArray(Text.data(), static_cast<qsizetype>(Text.size())));
  r.setNamespaceProcessing(true);
  std::vector<TWmsXmlElement*> stack;
  // A refused document leaves no part of its tree behind.
  const auto refuse = [&](std::string Why) {
    Doc.Root.reset();
    Error = std::move(Why);
    return false;
  };
  while (!r.atEnd()) {
    const QXmlStreamReader::TokenType t = r.readNext();
    switch (t) {
      case QXmlStreamReader::DTD:
        return refuse("dokument obsahuje deklaraci typu dokumentu");
      case QXmlStreamReader::EntityReference:
        return refuse("odkaz na entitu " + r.name().toString().toStdString() + " není dovolen");
      case QXmlStreamReader::StartElement: {
        if (static_cast<int>(stack.size()) >= WmsMaxXmlDepth) return refuse("dokument je příliš hluboko vnořený");
        auto e = std::make_unique<TWmsXmlElement>();
        e->Name = r.name().toString().toStdString();
        for (const QXmlStreamAttribute& a : r.attributes())
          e->Attributes.emplace_back(a.name().toString().toStdString(), a.value().toString().toStdString());
        TWmsXmlElement* raw = e.get();
        if (stack.empty()) {
          Doc.Root = std::move(e);
        } else {
          stack.back()->Children.push_back(std::move(e));
        }
        stack.push_back(raw);
        break;
      }
      case QXmlStreamReader::EndElement:
        if (!stack.empty()) stack.pop_back();
        break;
      case QXmlStreamReader::Characters:
        if (!stack.empty()) {
          stack.back()->Text += r.text().toString().toStdString();
          stack.back()->HasText = true;
        }
        break;
      default:
        break;
    }
  }
  if (r.hasError())
    return refuse(r.errorString().toStdString() + " (řádek " + std::to_string(r.lineNumber()) + ", sloupec " +
                  std::to_string(r.columnNumber()) + ")");
  if (!Doc.Root) return refuse("dokument nemá kořenový element");
  return true;
}

std::string WmsStripDoctype(std::string_view Text) {
  const std::size_t start = Text.find("<!DOCTYPE");
  if (start == std::string_view::npos) return std::string(Text);
  std::size_t end = Text.find('>', start);
  std::size_t scan = start + 1;
  while (end != std::string_view::npos) {
    const std::size_t inner = Text.find('<', scan);
    if (inner == std::string_view::npos || inner > end) break;
    scan = inner + 1;
    end = Text.find('>', end + 1);
  }
  // A declaration that never closes leaves the text for the parser to refuse.
  if (end == std::string_view::npos) return std::string(Text);
  std::string out(Text.substr(0, start));
  out.append(Text.substr(end + 1));
  return out;
}

bool WmsReadExceptionReport(const TWmsXmlDocument& Doc, TExceptionReportRec& Rec) {
  Rec = {};
  if (!Doc.Root) return false;
  const TWmsXmlElement& root = *Doc.Root;
  if (root.Name == "ServiceExceptionReport") {
    const TWmsXmlElement* e = root.Child("ServiceException");
    if (!e || !e->Attribute("code", Rec.Code)) Rec.Code = "Unknown error code";
    Rec.Description = e && e->HasText ? WmsWithoutLineBreaks(e->Text) : "Unknown error description";
    return true;
  }
  if (root.Name == "Exception") {
    Rec.Code = "Unknown error code";
    const TWmsXmlElement* f = root.Child("Format");
    Rec.Description = f && f->HasText ? WmsWithoutLineBreaks(f->Text) : "Unknown error description";
    return true;
  }
  return false;
}

std::string WmsMakeExceptionReport(const std::string& Code, const std::string& Description) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ServiceExceptionReport version=\"1.1.1\">"
         "<ServiceException code=\"" +
         WmsXmlEscape(Code, true) + "\">" + WmsXmlEscape(Description, false) +
         "</ServiceException></ServiceExceptionReport>";
}

TWmsServiceDesc WmsReadCapabilities(const TWmsXmlDocument& Doc) {
  TWmsServiceDesc d;
  if (!Doc.Root) return d;
  const TWmsXmlElement& root = *Doc.Root;
  std::string version;
  root.Attribute("version", version);
  d.Version = WmsVersionIndex(version);
  if (const TWmsXmlElement* s = root.Child("Service")) {
    d.HasService = true;
    bool found = false;
    d.Title = WmsChildText(*s, "Title", d.HasTitle);
    d.Abstract = WmsChildText(*s, "Abstract", found);
    d.MaxWidth = WmsIntOrZero(WmsChildText(*s, "MaxWidth", found));
    d.MaxHeight = WmsIntOrZero(WmsChildText(*s, "MaxHeight", found));
    if (d.MaxWidth < 0) d.MaxWidth = 0;
    if (d.MaxHeight < 0) d.MaxHeight = 0;
  }
  const TWmsXmlElement* cap = root.Child("Capability");
  if (!cap) return d;
  d.HasCapability = true;
  const TWmsXmlElement* request = cap->Child("Request");
  WmsFormats(request, "GetMap", true, d.MapFormats);
  WmsFormats(request, "GetFeatureInfo", false, d.InfoFormats);
  if (const TWmsXmlElement* top = cap->Child("Layer")) {
    d.HasLayers = true;
    int groups = 1;
    WmsReadLayer(*top, nullptr, d.Version, groups, d, d.Root);
  }
  return d;
}

}  // namespace korvi
