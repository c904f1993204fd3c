#include "appserver/client/asmAppData.h"

#include <charconv>
#include <cmath>

#include "rtl/SysUtils.h"

namespace korvi {

namespace {

struct TAppModuleInfo {
  const char* Name;
  const char* Caption;
  bool Proxy;
};

const TAppModuleInfo kAppModules[AppModuleCount] = {
    {"", "", false},
    {"Archive", "Archivace", false},
    {"DbHistory", "Historie databáze grafického objektu", false},
    {"Documents", "Dokumentace grafických objektů", false},
    {"Locks", "Trvalé zámky grafických objektů", false},
    {"ExternalDb", "Externí databáze", false},
    {"ISKN", "Informační systém katastru nemovitostí (ISKN)", false},
    {"WCE", "Provozní a kapitálové události (PKU)", true},
    {"PE", "Majetková evidence (PE)", true},
    {"REM", "Připomínky (REM)", true},
    {"SectorRights", "Práva změny v objektu podle oblastí vlivu", false},
    {"ReportGrf", "Tiskový výstup grafiky", false},
    {"ReportTemplates", "Tiskové sestavy Ridez (nadále nepodporováno)", false},
    {"FastReport", "Tiskové sestavy", false},
    {"AutoCreate", "Automatická tvorba", false},
    {"ImportGrf", "Import ze souboru interního formátu", false},
    {"ImportShp", "Import ze souboru shapefile", false},
    {"ImportDgn", "Import ze souboru DGN", false},
    {"ImportPointArray", "Import ze souboru bodového pole", false},
    {"ExportGrf", "Export do souboru interního formátu", false},
    {"ExportShp", "Export do souboru formátu shapefile", false},
    {"ExportDGN", "Export do souboru formátu DGN", false},
    {"Synchronization", "Synchronizace", false},
    {"Themes", "Témata stylů", false},
    {"LabelThemes", "Témata popisek", false},
    {"Gestures", "Gesta", false},
    {"SQLQuery", "SQL dotazování", false},
    {"StreetView", "Street View", true},
    {"StnEdit", "Editace pasportu komunikací", false},
    {"RdnEdit", "Editace pasportu silnic", false},
    {"Codebook", "Databázový číselník", true},
    {"Company", "Číselník firem", true},
    {"TD", "Nabývací tituly (TD)", true},
    {"Pelmo", "Archiv dokumentů", true},
    {"Template", "Šablony", true},
    {"CommonUserInfo", "Veřejné informace o uživatelých", true},
    {"Panorama", "Panorama", false},
};

const char* const kFurtherModuleNames[10] = {"Nmea", "Groups", "ImportFF", "CrossTest", "Defs",
                                             "AnalyseDb", "PresetCreate", "ViewManager", "EnhancedControll",
                                             "Location"};
const char* const kVersionSuffix[4] = {"asc", "app", "psc", "pap"};

std::vector<std::string> AppDataCommaItems(const std::string& aText) {
  std::vector<std::string> r;
  std::size_t from = 0;
  while (true) {
    std::size_t at = aText.find(',', from);
    r.push_back(aText.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return r;
}

}  // namespace

const std::string& AppModuleName(TAppModule m) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& i : kAppModules) v.push_back(i.Name);
    return v;
  }();
  static const std::string none;
  return m < AppModuleCount ? names[m] : none;
}

const std::string& AppModuleCaption(TAppModule m) {
  static const std::vector<std::string> captions = [] {
    std::vector<std::string> v;
    for (const auto& i : kAppModules) v.push_back(i.Caption);
    return v;
  }();
  static const std::string none;
  return m < AppModuleCount ? captions[m] : none;
}

bool ParseWorkingRect(const std::string& Text, TMapRectF& Rect) {
  double v[4];
  std::size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t semi = Text.find(';', from);
    if ((semi == std::string::npos) != (i == 3)) return false;
    const std::string part = Text.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
    if (part.empty()) return false;
    // Stored numbers use "." whatever the process's locale says.
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v[i]);
    if (ec != std::errc() || end != part.data() + part.size() || !std::isfinite(v[i]) || v[i] < 0 ||
        v[i] > 4294967.295)
      return false;
    from = semi + 1;
  }
  if (v[2] <= v[0] || v[3] <= v[1]) return false;
  Rect = TMapRectF{TMapCoordF{v[0], v[1]}, TMapCoordF{v[2], v[3]}, 0};
  return true;
}

bool AppModuleHasProxy(TAppModule m) { return m < AppModuleCount && kAppModules[m].Proxy; }

std::string AppModuleSetToStr(const TAppModuleSet& aSet) {
  if (aSet.none()) return std::string();
  std::string r;
  auto add = [&](const std::string& n) {
    if (!r.empty()) r += ',';
    r += n;
  };
  for (int m = 0; m < AppModuleCount; ++m)
    if (aSet.test(m)) add(AppModuleName(static_cast<TAppModule>(m)));
  for (const char* n : kFurtherModuleNames) add(n);
  return r;
}

TAppModule AppModuleOfName(const std::string& aName) {
  for (int m = 1; m < AppModuleCount; ++m)
    if (SameText(aName, kAppModules[m].Name)) return static_cast<TAppModule>(m);
  return amNone;
}

bool IsFurtherAppModuleName(const std::string& aName) {
  for (const char* n : kFurtherModuleNames)
    if (SameText(aName, n)) return true;
  return false;
}

TAppModuleSet StrToAppModuleSet(const std::string& aText) {
  TAppModuleSet r;
  for (const std::string& item : AppDataCommaItems(aText))
    if (const TAppModule m = AppModuleOfName(item); m != amNone) r.set(m);
  return r;
}

#define KORVI_APPDATA_GUARD std::lock_guard<std::recursive_mutex> g(FLock)

bool TApplicationData::Active() { KORVI_APPDATA_GUARD; return FActive; }
void TApplicationData::SetActive(bool v) { KORVI_APPDATA_GUARD; FActive = v; }
std::string TApplicationData::AppTitle() { KORVI_APPDATA_GUARD; return FAppTitle; }
void TApplicationData::SetAppTitle(const std::string& v) { KORVI_APPDATA_GUARD; FAppTitle = v; }
std::string TApplicationData::WndTitle() { KORVI_APPDATA_GUARD; return FWndTitle; }
void TApplicationData::SetWndTitle(const std::string& v) { KORVI_APPDATA_GUARD; FWndTitle = v; }
std::string TApplicationData::DefaultAppTableName() { KORVI_APPDATA_GUARD; return FDefaultAppTableName; }
void TApplicationData::SetDefaultAppTableName(const std::string& v) { KORVI_APPDATA_GUARD; FDefaultAppTableName = v; }
std::string TApplicationData::CfgDbName() { KORVI_APPDATA_GUARD; return FCfgDbName; }
void TApplicationData::SetCfgDbName(const std::string& v) { KORVI_APPDATA_GUARD; FCfgDbName = v; }
std::string TApplicationData::AppVersionInfo() { KORVI_APPDATA_GUARD; return FAppVersionInfo; }
void TApplicationData::SetAppVersionInfo(const std::string& v) { KORVI_APPDATA_GUARD; FAppVersionInfo = v; }
bool TApplicationData::GetEnabledAppModule(TAppModule m) { KORVI_APPDATA_GUARD; return m < 40 && FEnabledAppModules.test(m); }
void TApplicationData::SetEnabledAppModule(TAppModule m, bool v) {
  KORVI_APPDATA_GUARD;
  if (m < 40) FEnabledAppModules.set(m, v);
}
TAppModuleSet TApplicationData::EnabledAppModules() { KORVI_APPDATA_GUARD; return FEnabledAppModules; }
std::string TApplicationData::GetAppModuleProxy(TAppModule m) {
  KORVI_APPDATA_GUARD;
  std::string p = m < AppModuleCount ? FAppModulesProxy[m] : std::string();
  return p.empty() ? FGrfProxy : p;
}
void TApplicationData::SetAppModuleProxy(TAppModule m, const std::string& v) {
  KORVI_APPDATA_GUARD;
  if (m < AppModuleCount) FAppModulesProxy[m] = v;
}
std::string TApplicationData::GrfProxy() { KORVI_APPDATA_GUARD; return FGrfProxy; }
void TApplicationData::SetGrfProxy(const std::string& v) { KORVI_APPDATA_GUARD; FGrfProxy = v; }
std::string TApplicationData::EnabledLayersText() { KORVI_APPDATA_GUARD; return FEnabledLayers; }
void TApplicationData::SetEnabledLayersText(const std::string& v) { KORVI_APPDATA_GUARD; FEnabledLayers = v; }
TAppVersionEntry TApplicationData::GetAppVersion(TAppVersionKind k) { return FAppVersion[k]; }
void TApplicationData::SetAppVersion(TAppVersionKind k, const TAppVersionEntry& v) { FAppVersion[k] = v; }
std::uint32_t TApplicationData::AppOwner() { KORVI_APPDATA_GUARD; return FAppOwner; }
std::string TApplicationData::AppOwnerName() { KORVI_APPDATA_GUARD; return FAppOwnerName; }
std::string TApplicationData::LocalityName() { KORVI_APPDATA_GUARD; return FLocalityName; }
std::string TApplicationData::AppName() { KORVI_APPDATA_GUARD; return FAppName; }
std::string TApplicationData::GetAppVar(const std::string& n) { KORVI_APPDATA_GUARD; return FAppVars.Values(n); }
std::string TApplicationData::AppVars() { KORVI_APPDATA_GUARD; return FAppVars.Text(); }
void TApplicationData::SetOwner(std::uint32_t o, const std::string& n) {
  KORVI_APPDATA_GUARD;
  FAppOwner = o;
  FAppOwnerName = n;
}
void TApplicationData::SetLocalityName(const std::string& v) { KORVI_APPDATA_GUARD; FLocalityName = v; }
void TApplicationData::SetAppName(const std::string& v) { KORVI_APPDATA_GUARD; FAppName = v; }
void TApplicationData::SetAppVar(const std::string& n, const std::string& v) { KORVI_APPDATA_GUARD; FAppVars.SetValues(n, v); }

void TApplicationData::SaveToXml(const Ref<IXmlNode>& aNode) {
  KORVI_APPDATA_GUARD;
  aNode->WriteAttribute("version", TVariant(2));
  aNode->WriteBoolean("active", FActive);
  for (int k = 0; k < 4; ++k) {
    Ref<IXmlNode> v = aNode->GetNode(std::string("app-version-") + kVersionSuffix[k]);
    v->WriteStr("version", std::to_string(FAppVersion[k].Version.Major) + "." +
                               std::to_string(FAppVersion[k].Version.Minor));
    v->WriteBoolean("test", FAppVersion[k].Test);
    v->WriteBoolean("autoupdate", FAppVersion[k].AutoUpdate);
  }
  aNode->WriteStr("app-version-info", FAppVersionInfo);
  aNode->WriteDate("app-build-time", FAppBuildTime);
  aNode->WriteDateTime("app-last-connect-time", FAppLastConnectTime);
  aNode->WriteDateTime("next-upload-time", FNextUploadTime);
  aNode->WriteStr("app-title", FAppTitle);
  aNode->WriteStr("wnd-title", FWndTitle);
  aNode->WriteStr("default-app-table-name", FDefaultAppTableName);
  aNode->WriteStr("cfg-db-name", FCfgDbName);
  Ref<IXmlNode> proxies = aNode->GetNode("db-proxy-mapping");
  proxies->WriteStr("GRF", FGrfProxy);
  aNode->WriteStr("enabled-layers", FEnabledLayers);
  aNode->WriteStr("enabled-app-modules", AppModuleSetToStr(FEnabledAppModules));
  Ref<IXmlNode> mp = aNode->GetNode("app-modules-proxy");
  for (int m = 0; m < AppModuleCount; ++m)
    if (kAppModules[m].Proxy) mp->WriteStr(kAppModules[m].Name, FAppModulesProxy[m]);
  // What the client only reads; element names of our own.
  aNode->WriteInteger("app-owner", FAppOwner);
  aNode->WriteStr("app-owner-name", FAppOwnerName);
  aNode->WriteStr("locality-name", FLocalityName);
  aNode->WriteStr("app-name", FAppName);
  Ref<IXmlNode> vars = aNode->GetNode("app-vars");
  for (int i = 0; i < FAppVars.Count(); ++i) {
    Ref<IXmlNode> item = vars->WriteStr("var", FAppVars.ValueFromIndex(i));
    if (item) item->WriteAttribute("name", TVariant(FAppVars.Names(i)));
  }
}

void TApplicationData::LoadFromXml(const Ref<IXmlNode>& aNode) {
  KORVI_APPDATA_GUARD;
  if (!aNode) return;
  FAppName = aNode->ReadStr("app-name", 0, "");
  FActive = aNode->ReadBoolean("active", 0, true);
  for (int k = 0; k < 4; ++k) {
    Ref<IXmlNode> v = aNode->GetNode(std::string("app-version-") + kVersionSuffix[k]);
    TextToVersion(v->ReadStr("version", 0, "0.0"), FAppVersion[k].Version);
    FAppVersion[k].Test = v->ReadBoolean("test", 0, true);
    FAppVersion[k].AutoUpdate = v->ReadBoolean("autoupdate", 0, true);
  }
  FAppVersionInfo = aNode->ReadStr("app-version-info", 0, "");
  FAppBuildTime = aNode->ReadDate("app-build-time", 0, 0);
  FAppLastConnectTime = aNode->ReadDateTime("app-last-connect-time", 0, 0);
  FNextUploadTime = aNode->ReadDateTime("next-upload-time", 0, 0);
  FAppTitle = aNode->ReadStr("app-title", 0, FAppName);
  FWndTitle = aNode->ReadStr("wnd-title", 0, FAppName);
  FDefaultAppTableName = aNode->ReadStr("default-app-table-name", 0, FAppName);
  FCfgDbName = aNode->ReadStr("cfg-db-name", 0, "");
  FEnabledLayers = aNode->ReadStr("enabled-layers", 0, "");
  FEnabledAppModules = StrToAppModuleSet(aNode->ReadStr("enabled-app-modules", 0, ""));
  Ref<IXmlNode> proxies = aNode->Find("db-proxy-mapping");
  FGrfProxy = proxies ? proxies->ReadStr("GRF", 0, "") : std::string();
  Ref<IXmlNode> mp = aNode->Find("app-modules-proxy");
  for (int m = 0; m < AppModuleCount; ++m)
    FAppModulesProxy[m] = mp && kAppModules[m].Proxy ? mp->ReadStr(kAppModules[m].Name, 0, "") : std::string();
  FAppOwner = static_cast<std::uint32_t>(aNode->ReadInteger("app-owner", 0, 0));
  FAppOwnerName = aNode->ReadStr("app-owner-name", 0, "");
  FLocalityName = aNode->ReadStr("locality-name", 0, "");
  FAppVars.Clear();
  if (Ref<IXmlNode> vars = aNode->Find("app-vars")) {
    for (int i = 0; i < vars->ChildCount(); ++i) {
      Ref<IXmlNode> item = vars->ChildNodes(i);
      std::string name = item->ReadAttribute("name", TVariant("")).AsString();
      // A name with "=" would make another pair of the list: refused.
      if (!name.empty() && name.find('=') == std::string::npos) FAppVars.SetValues(name, item->Value().AsString());
    }
  }
}

std::string TApplicationData::DocumentText() {
  Ref<IXmlDocument> doc = MakeRef<TXmlDocument>("application");
  SaveToXml(doc->DocumentElement());
  std::string text;
  doc->SaveToXml(text);
  return text;
}

bool TApplicationData::LoadDocumentText(const std::string& aText) {
  Ref<TXmlDocument> doc = MakeRef<TXmlDocument>("");
  if (!doc->LoadFromXml(aText) || !doc->DocumentElement()) return false;
  LoadFromXml(doc->DocumentElement());
  return true;
}

#undef KORVI_APPDATA_GUARD

}  // namespace korvi
