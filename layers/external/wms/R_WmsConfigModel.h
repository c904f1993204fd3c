#pragma once
// What the WMS dialog edits: one node per service, made from the service's capabilities as read
// now, with the stored settings laid over it, and the tree of the service's layers with their
// check states. The dialog shows these nodes; saving turns the checked ones back into services.
// A service whose capabilities cannot be read stays in the list, disabled, with the reason, and
// keeps its stored settings unchanged on saving.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "layers/external/wms/R_WmsDocs.h"
#include "layers/external/wms/S_LayerWmsCfg.h"

namespace korvi {

enum TWmsCheck : std::uint8_t { wcUnchecked, wcPartly, wcChecked };

struct TWmsLevelNode {
  std::string Name, Caption, Description, Tag;
  bool Group = false, Identifiable = false, Opaque = false;
  TMapScaleRange ScaleRange{0, 0};
  TWindowCheck Draw{true, true, true, true}, Ident{true, true, true, true};
  std::array<TWmsTags, 4> Order{};
  TWmsCheck Check = wcUnchecked;
  bool Expanded = false;
  std::vector<TWmsLevelNode> Children;

  // The state a parent shows: derived from its children (a leaf keeps its own).
  TWmsCheck Derived() const;
  // Sets this node and everything below it.
  void SetAll(TWmsCheck Value);
  TWmsLevelNode* FindByTag(const std::string& Tag);
};

struct TWmsServiceNode {
  bool Enabled = true;  // false: the capabilities could not be read
  bool Checked = false;
  std::string Name, Caption, Description, Version, Url, UserName, Password;
  std::vector<std::string> CRSCodes;
  std::string CRSCode;
  std::int32_t MaxWidth = 0, MaxHeight = 0;
  std::vector<std::string> MapFormats;
  std::string MapFormat;
  std::vector<std::string> InfoFormats;
  std::string InfoFormat;
  bool EnabledInfoFormat = false;
  bool DrawNodeLevel = false;
  bool EnabledDrawNodeLevel = false;
  TMapScaleRange ScaleRange{0, 0};
  TWindowCheck Draw{true, true, true, true}, Ident{true, true, true, true};
  bool MonochromeUse = false;
  std::uint32_t MonochromeColor = 0xFF000000u;
  std::int32_t Brightness = 0, Contrast = 0;
  std::uint8_t Opacity = 255;
  float Gamma = 1.0f;
  bool Transparent = true;
  TExceptionReportRec ExceptionReport;
  bool HasLayers = false;
  TWmsLevelNode Top;
};

// Fetches a capabilities document; a communication or parse failure gives an exception report of
// our own (the code "Chyba komunikace s http serverem" or "Neočekávaná chyba").
using TWmsFetch = std::function<std::string(const std::string& Url, const std::string& UserName,
                                            const std::string& Password)>;
TWmsFetch WmsCapabilitiesFetcher(ILayerWmsCfg& Cfg);

// The outcome of making a node from a capabilities text.
enum TWmsNodeOutcome : std::uint8_t {
  wnAdded,     // a service node that can be used
  wnFailed,    // a disabled node carrying the exception report
  wnRefused,   // no supported reference system: nothing added
  wnNoService  // the document has no "Service" element: nothing added
};
extern const char* const WmsRefusedText;

// Makes the node of a service from its capabilities text and appends it to Nodes (not for
// wnRefused and wnNoService). Captions missing in the document become "Wms <n>".
TWmsNodeOutcome WmsMakeServiceNode(std::vector<TWmsServiceNode>& Nodes, const std::string& Name,
                                   const std::string& Url, const std::string& Document, const std::string& Password,
                                   const std::string& UserName);

// A new name "Wms" and four digits that no node has (Random gives 0..9999).
std::string WmsNewServiceName(const std::vector<TWmsServiceNode>& Nodes, const std::function<int()>& Random);

// The nodes of every configured service, fetched now, with the stored settings laid over them;
// Warnings receives the services whose node found no stored settings.
std::vector<TWmsServiceNode> WmsBuildNodes(ILayerWmsCfg& Cfg, const TWmsFetch& Fetch,
                                           std::vector<std::string>* Warnings = nullptr);
// Lays the stored service over its node.
void WmsOverlayStored(TWmsServiceNode& Node, IWmsServiceCfg& Stored);

// The first checked, enabled service whose top layer is not checked at all; -1 when none.
int WmsServiceWithoutLayers(const std::vector<TWmsServiceNode>& Nodes);

// Writes the nodes back: disabled nodes keep their stored services, enabled ones become new
// services with only their checked layers.
void WmsSaveNodes(ILayerWmsCfg& Cfg, const std::vector<TWmsServiceNode>& Nodes);

// The HTML table of the services, for the report.
std::string WmsNodesReport(const std::vector<TWmsServiceNode>& Nodes);

}  // namespace korvi
