#include "layers/external/wms/R_WmsConfigModel.h"

#include <QString>

#include <algorithm>

#include "layers/external/wms/R_WmsHttp.h"
#include "layers/external/wms/R_WmsProtocol.h"
#include "rtl/SysUtils.h"

namespace korvi {

const char* const WmsRefusedText =
    "Připojovaná WMS neposkytuje data v podporovaných souřadných systémech!<BR>Služba nebude připojena.";

namespace {

bool WmsModelContains(const std::vector<std::string>& List, const std::string& Value) {
  return std::find(List.begin(), List.end(), Value) != List.end();
}

TWmsLevelNode WmsNodeOfDesc(const TWmsLayerDesc& D) {
  TWmsLevelNode n;
  n.Name = D.Name;
  n.Caption = D.Title;
  n.Description = D.Abstract;
  n.Tag = D.Tag;
  n.Group = D.Group;
  n.Identifiable = D.Queryable;
  n.Opaque = D.Opaque;
  n.ScaleRange = TMapScaleRange{D.MinScale, D.MaxScale};
  const bool draw = WmsDefaults.LevelDraw, ident = WmsDefaults.LevelIdent;
  n.Draw = {draw, draw, draw, draw};
  n.Ident = {ident, ident, ident, ident};
  for (const TWmsLayerDesc& c : D.Children) n.Children.push_back(WmsNodeOfDesc(c));
  return n;
}

bool WmsAnyNamedParent(const TWmsLevelNode& N) {
  if (!N.Group && !N.Children.empty()) return true;
  for (const TWmsLevelNode& c : N.Children)
    if (WmsAnyNamedParent(c)) return true;
  return false;
}

bool WmsAnyQueryable(const TWmsLevelNode& N) {
  if (N.Identifiable) return true;
  for (const TWmsLevelNode& c : N.Children)
    if (WmsAnyQueryable(c)) return true;
  return false;
}

void WmsApplyLevel(TWmsLevelNode& N, IWmsLevel& Level, IWmsLevel& Root) {
  N.Caption = Level.Caption();
  N.Description = Level.Description();
  for (int w = 0; w < 4; ++w) {
    N.Draw[w] = Level.GetDraw(w);
    N.Ident[w] = Level.GetIdent(w);
    N.Order[static_cast<std::size_t>(w)] = Level.StoredOrder(w);
  }
  if (N.Children.empty()) N.Check = wcChecked;
  for (TWmsLevelNode& c : N.Children)
    if (Ref<IWmsLevel> l = Root.FindByTag(c.Tag)) WmsApplyLevel(c, *l, Root);
}

void WmsFillLevel(IWmsLevel& Level, const TWmsLevelNode& N) {
  Level.SetName(N.Name);
  Level.SetCaption(N.Caption);
  Level.SetDescription(N.Description);
  Level.SetGroup(N.Group);
  Level.SetIdentifiable(N.Identifiable);
  Level.SetOpaque(N.Opaque);
  for (int w = 0; w < 4; ++w) {
    Level.SetDraw(w, N.Draw[w]);
    Level.SetIdent(w, N.Ident[w]);
    Level.SetOrder(w, N.Order[static_cast<std::size_t>(w)]);
  }
  Level.SetScaleRange(N.ScaleRange);
  for (const TWmsLevelNode& c : N.Children)
    if (c.Derived() != wcUnchecked) WmsFillLevel(*Level.AddLevel(), c);
}

std::string WmsHtml(const std::string& Text) { return QString::fromStdString(Text).toHtmlEscaped().toStdString(); }

}  // namespace

TWmsCheck TWmsLevelNode::Derived() const {
  if (Children.empty()) return Check;
  bool any = false, all = true;
  for (const TWmsLevelNode& c : Children) {
    const TWmsCheck s = c.Derived();
    any = any || s != wcUnchecked;
    all = all && s == wcChecked;
  }
  return all ? wcChecked : any ? wcPartly : wcUnchecked;
}

void TWmsLevelNode::SetAll(TWmsCheck Value) {
  Check = Value;
  for (TWmsLevelNode& c : Children) c.SetAll(Value);
}

TWmsLevelNode* TWmsLevelNode::FindByTag(const std::string& T) {
  if (Tag == T) return this;
  for (TWmsLevelNode& c : Children)
    if (TWmsLevelNode* f = c.FindByTag(T)) return f;
  return nullptr;
}

TWmsFetch WmsCapabilitiesFetcher(ILayerWmsCfg& Cfg) {
  TWmsHttpRequest base;
  WmsHttpSetup(base, Cfg);
  return [base](const std::string& Url, const std::string& UserName, const std::string& Password) {
    TWmsHttpRequest request = base;
    request.Url = WmsCapabilitiesUrl(Url);
    request.UserName = UserName;
    request.Password = UserName.empty() ? std::string() : Password;
    const TWmsHttpResult r = WmsHttpGet(request);
    if (!r.Ok()) {
      std::string code, description;
      WmsHttpFailureTexts(r, code, description);
      return WmsMakeExceptionReport(code, description);
    }
    const std::string text = WmsStripDoctype(r.Body);
    TWmsXmlDocument doc;
    std::string error;
    if (!WmsParseXml(text, doc, error)) return WmsMakeExceptionReport("Neočekávaná chyba", error);
    return text;
  };
}

TWmsNodeOutcome WmsMakeServiceNode(std::vector<TWmsServiceNode>& Nodes, const std::string& Name,
                                   const std::string& Url, const std::string& Document, const std::string& Password,
                                   const std::string& UserName) {
  TWmsServiceNode n;
  n.Name = Name;
  n.Url = Url;
  n.UserName = UserName;
  n.Password = Password;
  TWmsXmlDocument doc;
  std::string error;
  const bool parsed = !Document.empty() && WmsParseXml(WmsStripDoctype(Document), doc, error);
  TExceptionReportRec report;
  if (!parsed || WmsReadExceptionReport(doc, report)) {
    n.Enabled = false;
    n.MapFormats = {PictureMimeType(itUnknown)};
    n.MapFormat = n.MapFormats.front();
    n.InfoFormats = {TextMimeType(ttUnknown)};
    n.InfoFormat = n.InfoFormats.front();
    if (!parsed) {
      n.ExceptionReport = {"Neočekávaná chyba", error};
      n.Version = n.Caption = n.Description = "???";
    } else {
      n.ExceptionReport = report;
      std::string version;
      doc.Root->Attribute("version", version);
      n.Version = WmsVersionText(WmsVersionIndex(version));
    }
    Nodes.push_back(std::move(n));
    return wnFailed;
  }
  const TWmsServiceDesc d = WmsReadCapabilities(doc);
  if (!d.HasService) return wnNoService;
  n.Version = WmsVersionText(d.Version);
  n.Caption = d.HasTitle ? d.Title : std::string();
  if (n.Caption.empty()) {
    for (int i = 1;; ++i) {
      const std::string c = "Wms " + std::to_string(i);
      if (std::none_of(Nodes.begin(), Nodes.end(), [&](const TWmsServiceNode& o) { return o.Caption == c; })) {
        n.Caption = c;
        break;
      }
    }
  }
  n.Description = d.Abstract;
  n.MaxWidth = d.MaxWidth;
  n.MaxHeight = d.MaxHeight;
  n.MapFormats = d.MapFormats;
  n.InfoFormats = d.InfoFormats;
  if (n.MapFormats.empty()) n.MapFormats = {PictureMimeType(itUnknown)};
  if (n.InfoFormats.empty()) n.InfoFormats = {TextMimeType(ttUnknown)};
  n.MapFormat = n.MapFormats.front();
  n.InfoFormat = n.InfoFormats.front();
  const TWmsDefaultsRec& w = WmsDefaults;
  n.Checked = w.ServiceUse;
  n.DrawNodeLevel = w.ServiceDrawNodeLevel;
  n.Draw = {w.ServiceDraw, w.ServiceDraw, w.ServiceDraw, w.ServiceDraw};
  n.Ident = {w.ServiceIdent, w.ServiceIdent, w.ServiceIdent, w.ServiceIdent};
  n.MonochromeUse = w.ServiceMonochromeUse;
  n.MonochromeColor = w.ServiceMonochromeColor;
  n.Brightness = w.ServiceBrightness;
  n.Contrast = w.ServiceContrast;
  n.Gamma = w.ServiceGamma;
  n.Opacity = w.ServiceOpacity;
  n.Transparent = w.ServiceTransparent;
  n.ScaleRange = w.ServiceScaleRange;
  if (d.HasCapability && d.HasLayers) {
    n.HasLayers = true;
    n.Top = WmsNodeOfDesc(d.Root);
  }
  if (d.CRSCodes.empty()) return wnRefused;
  n.CRSCodes = d.CRSCodes;
  n.CRSCode = n.CRSCodes.front();
  n.EnabledDrawNodeLevel = n.HasLayers && WmsAnyNamedParent(n.Top);
  n.EnabledInfoFormat = n.HasLayers && WmsAnyQueryable(n.Top);
  Nodes.push_back(std::move(n));
  return wnAdded;
}

std::string WmsNewServiceName(const std::vector<TWmsServiceNode>& Nodes, const std::function<int()>& Random) {
  for (;;) {
    char name[16];
    std::snprintf(name, sizeof name, "Wms%04d", std::clamp(Random(), 0, 9999));
    if (std::none_of(Nodes.begin(), Nodes.end(), [&](const TWmsServiceNode& n) { return SameText(n.Name, name); }))
      return name;
  }
}

void WmsOverlayStored(TWmsServiceNode& Node, IWmsServiceCfg& Stored) {
  Node.Checked = Stored.Use();
  Node.Caption = Stored.Caption();
  const std::string crs = CRSCodeIdent(Stored.CRSCode());
  if (WmsModelContains(Node.CRSCodes, crs)) Node.CRSCode = crs;
  const std::string map = PictureMimeType(Stored.MapFormat());
  if (WmsModelContains(Node.MapFormats, map)) Node.MapFormat = map;
  const std::string info = TextMimeType(Stored.InfoFormat());
  Node.InfoFormat = Node.EnabledInfoFormat && WmsModelContains(Node.InfoFormats, info) ? info
                    : Node.EnabledInfoFormat                                          ? Node.InfoFormat
                                                                                      : TextMimeType(ttUnknown);
  Node.DrawNodeLevel = Node.EnabledDrawNodeLevel && Stored.DrawNodeLevel();
  Node.ScaleRange = Stored.ScaleRange();
  for (int w = 0; w < 4; ++w) {
    Node.Draw[w] = Stored.GetDraw(w);
    Node.Ident[w] = Stored.GetIdent(w);
  }
  Node.MonochromeUse = Stored.MonochromeUse();
  Node.MonochromeColor = Stored.MonochromeColor();
  Node.Brightness = Stored.Brightness();
  Node.Contrast = Stored.Contrast();
  Node.Gamma = Stored.Gamma();
  Node.Opacity = Stored.Opacity();
  Node.Transparent = Stored.Transparent();
  if (Ref<IWmsLevel> root = Stored.Levels(); root && Node.HasLayers) {
    Node.Top.SetAll(wcUnchecked);
    WmsApplyLevel(Node.Top, *root, *root);
  }
}

std::vector<TWmsServiceNode> WmsBuildNodes(ILayerWmsCfg& Cfg, const TWmsFetch& Fetch,
                                           std::vector<std::string>* Warnings) {
  std::vector<TWmsServiceNode> nodes;
  for (int i = 0; i < Cfg.ServiceCount(); ++i) {
    Ref<IWmsServiceCfg> s = Cfg.GetServices(i);
    const std::string password = s->Password();
    const std::string doc = Fetch ? Fetch(s->Url(), s->UserName(), password) : std::string();
    const TWmsNodeOutcome o = WmsMakeServiceNode(nodes, s->Name(), s->Url(), doc, password, s->UserName());
    if (o == wnRefused || o == wnNoService) {
      // A service that answers but no longer offers what it did is kept as it was stored.
      WmsMakeServiceNode(nodes, s->Name(), s->Url(),
                         WmsMakeExceptionReport("Neočekávaná chyba", o == wnRefused ? "Služba neposkytuje podporovaný souřadný systém"
                                                                                    : "Dokument nepopisuje službu"),
                         password, s->UserName());
    }
  }
  for (TWmsServiceNode& n : nodes) {
    const int i = Cfg.GetServiceIndex(n.Name);
    if (i < 0) {
      if (Warnings) Warnings->push_back(n.Caption);
      continue;
    }
    WmsOverlayStored(n, *Cfg.GetServices(i));
  }
  return nodes;
}

int WmsServiceWithoutLayers(const std::vector<TWmsServiceNode>& Nodes) {
  for (std::size_t i = 0; i < Nodes.size(); ++i) {
    const TWmsServiceNode& n = Nodes[i];
    if (n.Enabled && n.Checked && (!n.HasLayers || n.Top.Derived() == wcUnchecked)) return static_cast<int>(i);
  }
  return -1;
}

void WmsSaveNodes(ILayerWmsCfg& Cfg, const std::vector<TWmsServiceNode>& Nodes) {
  std::vector<Ref<IWmsServiceCfg>> kept;
  for (const TWmsServiceNode& n : Nodes)
    if (!n.Enabled)
      if (Ref<IWmsServiceCfg> s = Cfg.GetServices(Cfg.GetServiceIndex(n.Name))) kept.push_back(s);
  Cfg.ServiceClear();
  for (const TWmsServiceNode& n : Nodes) {
    if (!n.Enabled) {
      for (const Ref<IWmsServiceCfg>& s : kept)
        if (SameText(s->Name(), n.Name)) {
          Cfg.ServiceAdd();
          Cfg.SetServices(Cfg.ServiceCount() - 1, s);
          break;
        }
      continue;
    }
    Ref<IWmsServiceCfg> s = Cfg.ServiceAdd();
    s->SetUse(n.Checked);
    s->SetName(n.Name);
    s->SetCaption(n.Caption);
    s->SetDescription(n.Description);
    s->SetVersion(n.Version);
    s->SetUrl(n.Url);
    s->SetUserName(n.UserName);
    s->SetPassword(n.Password);
    s->SetCRSCode(StrToCRSCode(n.CRSCode));
    s->SetMaxWidth(n.MaxWidth);
    s->SetMaxHeight(n.MaxHeight);
    s->SetMapFormat(MimeToPictureType(n.MapFormat));
    s->SetInfoFormat(MimeToTextType(n.InfoFormat));
    s->SetDrawNodeLevel(n.DrawNodeLevel);
    s->SetScaleRange(n.ScaleRange);
    for (int w = 0; w < 4; ++w) {
      s->SetDraw(w, n.Draw[w]);
      s->SetIdent(w, n.Ident[w]);
    }
    s->SetMonochromeUse(n.MonochromeUse);
    s->SetMonochromeColor(n.MonochromeColor);
    s->SetBrightness(n.Brightness);
    s->SetContrast(n.Contrast);
    s->SetGamma(n.Gamma);
    s->SetOpacity(n.Opacity);
    s->SetTransparent(n.Transparent);
    if (n.HasLayers && n.Top.Derived() != wcUnchecked) {
      Ref<IWmsLevel> root = MakeRef<TWmsLevel>(nullptr);
      WmsFillLevel(*root, n.Top);
      s->SetLevels(root);
    }
  }
}

std::string WmsNodesReport(const std::vector<TWmsServiceNode>& Nodes) {
  std::string r = "<h1>WMS</h1><table border=\"1\"><tr>";
  for (const char* c : {"Název", "Popis", "Verze", "URL", "Souřadnicový systém", "Maximální velikost výřezu", "Formát mapy",
                        "Formát informace", "Kreslení uzlových vrstev", "Chybový kód", "Popis chyby"})
    r += std::string("<th>") + c + "</th>";
  r += "</tr>";
  for (const TWmsServiceNode& n : Nodes) {
    const TCRSCode crs = StrToCRSCode(n.CRSCode);
    const std::string crsText = crs != ctUnknown ? std::string(CRSCodeName(crs)) + " (" + n.CRSCode + ")" : n.CRSCode;
    const std::string cells[] = {n.Caption,
                                 n.Description,
                                 n.Version,
                                 n.Url,
                                 crsText,
                                 std::to_string(n.MaxWidth) + "x" + std::to_string(n.MaxHeight) + " [px]",
                                 PictureTypeName(MimeToPictureType(n.MapFormat)),
                                 TextTypeName(MimeToTextType(n.InfoFormat)),
                                 n.DrawNodeLevel ? "Ano" : "Ne",
                                 n.ExceptionReport.Code,
                                 n.ExceptionReport.Description};
    r += "<tr>";
    for (const std::string& c : cells) r += "<td>" + WmsHtml(c) + "</td>";
    r += "</tr>";
  }
  return r + "</table>";
}

}  // namespace korvi
