// Received documents as any server or anything between may send them: the type declaration's
// removal only ever cuts one piece out, and the parser with the readers of exception reports and
// capabilities never fails hard on what is left. A report read back through our own writer gives
// the same record, and a capabilities tree keeps its tags the paths of its names.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "layers/external/wms/R_WmsDocs.h"

namespace {

// A layer's tag is its parent's tag, "\\" and its name; the root's is its name (a parent whose tag
// is empty still gives its children the separator).
void WmsFuzzCheckLayer(const korvi::TWmsLayerDesc& L, const std::string* ParentTag) {
  if (L.Tag != (ParentTag ? *ParentTag + "\\" + L.Name : L.Name)) std::abort();
  for (const korvi::TWmsLayerDesc& c : L.Children) WmsFuzzCheckLayer(c, &L.Tag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const std::string stripped = korvi::WmsStripDoctype(text);
  const std::size_t start = text.find("<!DOCTYPE");
  if (start == std::string::npos && stripped != text) std::abort();
  if (stripped.size() > text.size()) std::abort();
  if (stripped != text) {
    // One piece from the declaration's start was cut, the rest kept.
    if (stripped.compare(0, start, text, 0, start) != 0) std::abort();
    const std::size_t cut = text.size() - stripped.size();
    if (text.compare(start + cut, std::string::npos, stripped, start, std::string::npos) != 0) std::abort();
    if (text[start + cut - 1] != '>') std::abort();
  }
  korvi::TWmsXmlDocument doc;
  std::string error;
  if (!korvi::WmsParseXml(stripped, doc, error)) {
    if (doc.Root || error.empty()) std::abort();
    return 0;
  }
  korvi::TExceptionReportRec report;
  if (korvi::WmsReadExceptionReport(doc, report)) {
    korvi::TWmsXmlDocument again;
    korvi::TExceptionReportRec back;
    if (!korvi::WmsParseXml(korvi::WmsMakeExceptionReport(report.Code, report.Description), again, error)) std::abort();
    if (!korvi::WmsReadExceptionReport(again, back)) std::abort();
    if (back.Code != report.Code) std::abort();
    // An empty description reads back as the fixed text of a missing one.
    if (!report.Description.empty() && back.Description != report.Description) std::abort();
    return 0;
  }
  const korvi::TWmsServiceDesc d = korvi::WmsReadCapabilities(doc);
  for (const std::string& c : d.CRSCodes)
    if (!korvi::IsWmsCRS(c)) std::abort();
  for (const std::string& f : d.MapFormats)
    if (!korvi::IsOfferedMapFormat(f)) std::abort();
  if (d.MaxWidth < 0 || d.MaxHeight < 0) std::abort();
  if (d.HasLayers) WmsFuzzCheckLayer(d.Root, nullptr);
  return 0;
}
