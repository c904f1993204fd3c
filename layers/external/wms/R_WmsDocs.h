#pragma once
// The documents a Web Map Service sends: capabilities and service exception reports, versions
// 1.3.0 and 1.1.1, and the code tables the service and the system name things by (reference
// systems, map image formats, information formats).
//
// Received documents are read by a small element tree of our own over Qt's stream reader: local
// names only (namespaces are not looked at), no document type declaration (removed first by
// WmsStripDoctype; one still there refuses the document), no entity references other than the
// predefined ones and character references, so nothing outside the document is ever fetched.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/T_Common.h"
#include "ui/T_AplikRes.h"

namespace korvi {

// Version codes: 0 "1.3.0", 1 "1.1.1".
constexpr int WmsVersion130 = 0;
constexpr int WmsVersion111 = 1;
const char* WmsVersionText(int Code);
// The code of a version text; any text other than "1.1.1" gives 0 (read as 1.3.0).
int WmsVersionIndex(const std::string& Version);

// The reference systems a service may be asked in, stored by ordinal. EPSG:5514 is the east-north
// form of the national grid under its current code; it is sent like ESRI's 102067.
enum TCRSCode : std::uint8_t { ctUnknown, ct2065, ct4156, ct4818, ct102065, ct102066, ct102067, ct5514 };
constexpr int CRSCodeCount = 8;
const char* CRSCodeIdent(TCRSCode Code);
const char* CRSCodeName(TCRSCode Code);
// True for the identifiers of the codes other than ctUnknown.
bool IsWmsCRS(const std::string& Text);
// The code of an identifier; ctUnknown when none matches.
TCRSCode StrToCRSCode(const std::string& Text);

// Map image formats (the user interface's picture types), stored by ordinal. "image/wmf" and
// "image/emf" keep their codes for stored settings, but no decoder reads them: never offered.
constexpr int ImagePictureTypeCount = 10;
const char* PictureMimeType(TImagePictureType Type);
const char* PictureTypeName(TImagePictureType Type);
// The type whose MIME type equals the text exactly; itUnknown otherwise.
TImagePictureType MimeToPictureType(const std::string& Mime);
// A map format the layer can draw: recognised and neither WMF nor EMF.
bool IsOfferedMapFormat(const std::string& Mime);

// Information formats: the base library's text types.
constexpr int TextTypeCount = 4;
const char* TextMimeType(TTextType Type);
const char* TextTypeName(TTextType Type);
TTextType MimeToTextType(const std::string& Mime);

// One element of a received document: its local name, attributes (local names), its own text (the
// text pieces directly inside it, joined) and its child elements.
struct TWmsXmlElement {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Attributes;
  std::string Text;
  bool HasText = false;  // some text (even blanks) stood directly inside the element
  std::vector<std::unique_ptr<TWmsXmlElement>> Children;

  // The first child of that name (exact); none when there is none.
  const TWmsXmlElement* Child(std::string_view ChildName) const;
  // The attribute of that name (exact); false when absent.
  bool Attribute(std::string_view AttrName, std::string& Value) const;
};

struct TWmsXmlDocument {
  std::unique_ptr<TWmsXmlElement> Root;
};

// Parses a document (after WmsStripDoctype). False with the reason in Error for a text that is not
// well-formed XML, that still declares a document type, nests deeper than 256 elements, or refers
// to an entity that is not predefined.
bool WmsParseXml(std::string_view Text, TWmsXmlDocument& Doc, std::string& Error);

// Removes the document type declaration: from "<!DOCTYPE" to the ">" that closes it, each "<"
// met on the way moving the end on to the next ">" (an internal subset's declarations).
std::string WmsStripDoctype(std::string_view Text);

struct TExceptionReportRec {
  std::string Code;
  std::string Description;
  friend bool operator==(const TExceptionReportRec&, const TExceptionReportRec&) = default;
};

// Whether the document is a service exception report ("ServiceExceptionReport" or "Exception"
// root); the record is filled for any such root, empty otherwise.
bool WmsReadExceptionReport(const TWmsXmlDocument& Doc, TExceptionReportRec& Rec);
// The text of a report of our own, in the form a service sends (version 1.1.1).
std::string WmsMakeExceptionReport(const std::string& Code, const std::string& Description);

// One Layer element of a capabilities document.
struct TWmsLayerDesc {
  std::string Name;      // the requested name; for a group its title or "Skupina <n>"
  std::string Title;
  std::string Abstract;
  std::string Tag;       // the ancestors' tags and the name joined by "\"
  bool Group = false;    // no Name element: never requested by name
  bool Queryable = false;
  bool Opaque = false;
  double MinScale = 0, MaxScale = 0;
  std::vector<TWmsLayerDesc> Children;
};

struct TWmsServiceDesc {
  int Version = WmsVersion130;
  bool HasService = false;     // the root has a "Service" element
  bool HasTitle = false;
  std::string Title;
  std::string Abstract;
  std::int32_t MaxWidth = 0, MaxHeight = 0;
  std::vector<std::string> MapFormats;   // offered map formats, document order
  std::vector<std::string> InfoFormats;  // recognised information formats
  std::vector<std::string> CRSCodes;     // the known reference systems any layer offers, once each
  bool HasCapability = false;
  bool HasLayers = false;      // Capability has a top Layer element
  TWmsLayerDesc Root;
};

// Reads a capabilities document that is no exception report.
TWmsServiceDesc WmsReadCapabilities(const TWmsXmlDocument& Doc);

}  // namespace korvi
