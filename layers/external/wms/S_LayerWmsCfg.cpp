#include "layers/external/wms/S_LayerWmsCfg.h"

#include <algorithm>
#include <cstdlib>

#include "config/I_CfgFrame.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

const char* const WmsLayerCaption = "WMS";
const char* const WmsConnection = "Connection";
const char* const WmsServicePrefix = "Service-";

bool WmsCfgValidWin(int WinID) { return WinID >= 0 && WinID < 4; }

std::string WmsEnvValue(const char* Name) {
  const char* v = std::getenv(Name);
  return v ? std::string(v) : std::string();
}

}  // namespace

TWmsProxyInfo WmsProxyFromUrl(const std::string& Value) {
  TWmsProxyInfo p;
  std::string v = Value;
  const std::size_t scheme = v.find("://");
  if (scheme != std::string::npos) v = v.substr(scheme + 3);
  const std::size_t slash = v.find('/');
  if (slash != std::string::npos) v = v.substr(0, slash);
  const std::size_t at = v.rfind('@');
  if (at != std::string::npos) {
    const std::string cred = v.substr(0, at);
    v = v.substr(at + 1);
    const std::size_t colon = cred.find(':');
    p.UserName = cred.substr(0, colon);
    if (colon != std::string::npos) p.Password = cred.substr(colon + 1);
  }
  const std::size_t colon = v.find(':');
  p.Host = v.substr(0, colon);
  if (colon != std::string::npos) {
    int port = 0;
    p.Port = TryStrToInt(v.substr(colon + 1), port) && port > 0 ? port : 0;
  }
  return p;
}

TLayerWmsCfg::TLayerWmsCfg() : TLayerConfig(ltWms) {}

bool TLayerWmsCfg::GetDraw(int WinID) { return WmsCfgValidWin(WinID) && FDraw[WinID]; }
void TLayerWmsCfg::SetDraw(int WinID, bool Value) {
  if (WmsCfgValidWin(WinID)) FDraw[WinID] = Value;
}
bool TLayerWmsCfg::GetIdent(int WinID) { return WmsCfgValidWin(WinID) && FIdent[WinID]; }
void TLayerWmsCfg::SetIdent(int WinID, bool Value) {
  if (WmsCfgValidWin(WinID)) FIdent[WinID] = Value;
}

TWmsProxyInfo TLayerWmsCfg::ProxyConnectionInfo() {
  switch (FProxyConnectionType) {
    case pctSystem:
      return FSystemConnectionInfo;
    case pctManual:
      return FManualConnectionInfo;
    default:
      return FNoneConnectionInfo;
  }
}

void TLayerWmsCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TWmsDefaultsRec& d = WmsDefaults;
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", d.LayerDraw);
  FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", d.LayerIdent);
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", d.LayerScaleRange);
  for (int w = 0; w < 4; ++w) {
    const TIntegerDynArray o = Cfg.ReadLongintArray(Section, "ServiceOrder" + std::to_string(w), {});
    FServiceOrder[static_cast<std::size_t>(w)].assign(o.begin(), o.end());
  }
  const std::string c = Section + "\\" + WmsConnection;
  FTimeout = std::clamp(Cfg.ReadInteger(c, "Timeout", d.ConnectionTimeout), 100, 1000000);
  FTotalTimeout = std::clamp(Cfg.ReadInteger(c, "TotalTimeout", d.ConnectionTotalTimeout), 100, 3600000);
  FMaxResponseMB = std::clamp(Cfg.ReadInteger(c, "MaxResponse", d.ConnectionMaxResponse), 1, 1024);
  const std::uint8_t proxy = Cfg.ReadByte(c, "ProxyType", d.ConnectionProxyType);
  FProxyConnectionType = proxy <= pctManual ? static_cast<TProxyConnectionType>(proxy) : pctSystem;
  // The environment's proxy of plain HTTP, as the system's setting shown to the user; requests in
  // that mode leave the choice per address (https_proxy, no_proxy) to the HTTP client.
  FSystemConnectionInfo = {};
  std::string env = WmsEnvValue("http_proxy");
  if (env.empty()) env = WmsEnvValue("HTTP_PROXY");
  if (!env.empty()) FSystemConnectionInfo = WmsProxyFromUrl(env);
  FManualConnectionInfo.Host = Cfg.ReadString(c, "ProxyServer", "");
  FManualConnectionInfo.Port = Cfg.ReadInteger(c, "ProxyPort", 0);
  FManualConnectionInfo.UserName = Cfg.ReadString(c, "ProxyUsername", "");
  FManualConnectionInfo.Password = WmsDecryptPassword(Cfg.ReadString(c, "ProxyPassword", ""));
  const TStringDynArray names = Cfg.ReadstringArray(Section, "ServiceNames", {});
  FServices.clear();
  for (const std::string& n : names) {
    Ref<IWmsServiceCfg> s = MakeRef<TWmsServiceCfg>();
    s->LoadConfiguration(Cfg, Section + "\\" + WmsServicePrefix + n);
    // A section that is missing still names its service.
    if (s->Name().empty()) s->SetName(n);
    FServices.push_back(s);
  }
}

void TLayerWmsCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  for (int w = 0; w < 4; ++w) {
    const std::vector<int>& o = FServiceOrder[static_cast<std::size_t>(w)];
    Cfg.WriteLongintArray(Section, "ServiceOrder" + std::to_string(w), TIntegerDynArray(o.begin(), o.end()));
  }
  const std::string c = Section + "\\" + WmsConnection;
  Cfg.WriteInteger(c, "Timeout", FTimeout);
  Cfg.WriteInteger(c, "TotalTimeout", FTotalTimeout);
  Cfg.WriteInteger(c, "MaxResponse", FMaxResponseMB);
  Cfg.WriteByte(c, "ProxyType", FProxyConnectionType);
  Cfg.WriteString(c, "ProxyServer", FManualConnectionInfo.Host);
  Cfg.WriteInteger(c, "ProxyPort", FManualConnectionInfo.Port);
  Cfg.WriteString(c, "ProxyUsername", FManualConnectionInfo.UserName);
  Cfg.WriteString(c, "ProxyPassword", WmsEncryptPassword(FManualConnectionInfo.Password));
  TStringDynArray names;
  for (const Ref<IWmsServiceCfg>& s : FServices) {
    s->SaveConfiguration(Cfg, Section + "\\" + WmsServicePrefix + s->Name());
    names.push_back(s->Name());
  }
  Cfg.WritestringArray(Section, "ServiceNames", names);
}

void TLayerWmsCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!Cfg) return;
  Cfg->RegisterFrame(Section, Description, WmsLayerCaption, TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", false);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", false);
    F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 0});
  }));
  const TWmsProxyInfo manual = FManualConnectionInfo;
  Cfg->RegisterFrame(Section + "\\" + WmsConnection, Description + "\\Připojení", "Nastavení připojení",
                     TOnActivateCfgUniFrame([manual](ICfgUniFrame* F) {
                       F->Numeric(0, 0, "Timeout", "Timeout",
                                  "Časový interval, do kterého musí WMS server vrátit příslušný výřez mapy", 100,
                                  1000000, 100, 100, "ms", WmsDefaults.ConnectionTimeout);
                       F->Radio(1, 0, "ProxyType", "Nastavení proxy", "",
                                {"Bez proxy serveru", "Použít nastavení systému", "Vlastní konfigurace"},
                                WmsDefaults.ConnectionProxyType);
                       F->Text(2, 0, "ProxyServer", "Proxy server", "", 255, 150, false, manual.Host);
                       F->Numeric(3, 0, "ProxyPort", "Port", "", 0, 2147483647, 1, 50, "", manual.Port);
                       F->Text(4, 0, "ProxyUserName", "Uživatelské jméno", "", 255, 150, false, manual.UserName);
                       F->Text(5, 0, "ProxyPassword", "Heslo", "", 255, 150, true, manual.Password);
                       F->Numeric(6, 0, "TotalTimeout", "Celkový časový limit",
                                  "Nejdelší doba jednoho požadavku včetně přenosu odpovědi", 1000, 3600000, 1000,
                                  100, "ms", WmsDefaults.ConnectionTotalTimeout);
                       F->Numeric(7, 0, "MaxResponse", "Největší odpověď", "Největší přijatá odpověď serveru", 1,
                                  1024, 1, 60, "MB", WmsDefaults.ConnectionMaxResponse);
                     }));
  for (const Ref<IWmsServiceCfg>& s : FServices)
    if (s->Use())
      s->RegisterConfiguration(Cfg, Section + "\\" + WmsServicePrefix + s->Name(), Description + "\\" + s->Caption());
}

int TLayerWmsCfg::GetServiceIndex(const std::string& Name) {
  for (int i = 0; i < ServiceCount(); ++i)
    if (SameText(FServices[static_cast<std::size_t>(i)]->Name(), Name)) return i;
  return -1;
}

Ref<IWmsServiceCfg> TLayerWmsCfg::GetServices(int Index) {
  return Index >= 0 && Index < ServiceCount() ? FServices[static_cast<std::size_t>(Index)] : nullptr;
}

void TLayerWmsCfg::SetServices(int Index, const Ref<IWmsServiceCfg>& Service) {
  if (Index >= 0 && Index < ServiceCount() && Service) FServices[static_cast<std::size_t>(Index)] = Service;
}

std::vector<int> TLayerWmsCfg::GetServiceOrder(int WinID) {
  std::vector<int> out;
  if (!WmsCfgValidWin(WinID)) return out;
  std::vector<bool> taken(FServices.size(), false);
  for (int i : FServiceOrder[static_cast<std::size_t>(WinID)])
    if (i >= 0 && i < ServiceCount() && !taken[static_cast<std::size_t>(i)]) {
      taken[static_cast<std::size_t>(i)] = true;
      out.push_back(i);
    }
  for (int i = 0; i < ServiceCount(); ++i)
    if (!taken[static_cast<std::size_t>(i)]) out.push_back(i);
  return out;
}

void TLayerWmsCfg::SetServiceOrder(int WinID, const std::vector<int>& Indexes) {
  if (WmsCfgValidWin(WinID)) FServiceOrder[static_cast<std::size_t>(WinID)] = Indexes;
}

Ref<IWmsServiceCfg> TLayerWmsCfg::ServiceAdd() {
  Ref<IWmsServiceCfg> s = MakeRef<TWmsServiceCfg>();
  FServices.push_back(s);
  return s;
}

bool TLayerWmsCfg::ServiceDelete(int Index) {
  if (Index < 0 || Index >= ServiceCount()) return false;
  FServices.erase(FServices.begin() + Index);
  return true;
}

bool TLayerWmsCfg::HasAnyIdentifiableLevels() {
  for (const Ref<IWmsServiceCfg>& s : FServices)
    if (s->Use() && s->Levels() && s->Levels()->HasAnyIdentifiable()) return true;
  return false;
}

// --- the layer display tree ---

void TLayerWmsCfg::DefineLevel(const Ref<IldItem>& Parent, const Ref<IWmsLevel>& Level) {
  Ref<IldItem> item = Parent->AddItem("Level", TVariant(Level->Tag()));
  item->SetText(Level->Group() ? Level->Caption() : Level->Name() + " " + Level->Caption());
  item->SetDrawVisible(true);
  item->SetIdentVisible(Level->Identifiable());
  item->SetChangeOrderEnabled(true);
  item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
  item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  if (Level->ChildCount() > 0) {
    item->SetOnLoadOrder([this](IldItem* I, TWinID W, TWdaOrder& O) { O = WDALoadOrder(I, W); });
    item->SetOnSaveOrder([this](IldItem* I, TWinID W, const TWdaOrder& O) { WDASaveOrder(I, W, O); });
  }
  for (int i = 0; i < Level->ChildCount(); ++i) DefineLevel(item, Level->GetChildLevel(i));
}

void TLayerWmsCfg::WDADefine(const Ref<IldItem>& RootItem) {
  if (!RootItem) return;
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("WMS")));
  layer->SetText(WmsLayerCaption);
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetChangeOrderEnabled(true);
  layer->SetDrawVisible(true);
  layer->SetIdentVisible(HasAnyIdentifiableLevels());
  layer->SetCfgFrame(LayerSection());
  auto values = [this](const Ref<IldItem>& Item) {
    Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
    Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  };
  values(layer);
  layer->SetOnLoadOrder([this](IldItem* I, TWinID W, TWdaOrder& O) { O = WDALoadOrder(I, W); });
  layer->SetOnSaveOrder([this](IldItem* I, TWinID W, const TWdaOrder& O) { WDASaveOrder(I, W, O); });
  for (const Ref<IWmsServiceCfg>& s : FServices) {
    if (!s->Use()) continue;
    Ref<IldItem> service = layer->AddItem("Service", TVariant(s->Name()));
    service->SetText(s->Caption());
    service->SetChangeOrderEnabled(true);
    service->SetDrawVisible(true);
    service->SetIdentVisible(s->Levels() && s->Levels()->HasAnyIdentifiable());
    values(service);
    Ref<IldItem> levels = service->AddItem("Levels", TVariant());
    levels->SetText("Vrstvy");
    if (s->Levels()) DefineLevel(levels, s->Levels());
  }
}

int TLayerWmsCfg::WdaServiceIndex(IldItem* Item) {
  for (IldItem* i = Item; i; i = i->Parent()) {
    const std::string name = i->Name();
    if (name == "Root") return -1;
    if (name == "Service") return GetServiceIndex(VarToStr(i->Tag()));
  }
  return -1;
}

bool TLayerWmsCfg::WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID) {
  if (!Item || Action == atActive) return false;
  const bool draw = Action == atDraw;
  const std::string name = Item->Name();
  if (name == "Layer") return draw ? GetDraw(WinID) : GetIdent(WinID);
  Ref<IWmsServiceCfg> s = GetServices(WdaServiceIndex(Item));
  if (!s) return false;
  if (name == "Service") return draw ? s->GetDraw(WinID) : s->GetIdent(WinID);
  if (name == "Level" && s->Levels())
    if (Ref<IWmsLevel> l = s->Levels()->FindByTag(VarToStr(Item->Tag())))
      return draw ? l->GetDraw(WinID) : l->GetIdent(WinID);
  return false;
}

void TLayerWmsCfg::WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value) {
  if (!Item || Action == atActive) return;
  const bool draw = Action == atDraw;
  const std::string name = Item->Name();
  if (name == "Layer") {
    draw ? SetDraw(WinID, Value) : SetIdent(WinID, Value);
    return;
  }
  Ref<IWmsServiceCfg> s = GetServices(WdaServiceIndex(Item));
  if (!s) return;
  if (name == "Service") {
    draw ? s->SetDraw(WinID, Value) : s->SetIdent(WinID, Value);
  } else if (name == "Level" && s->Levels()) {
    if (Ref<IWmsLevel> l = s->Levels()->FindByTag(VarToStr(Item->Tag())))
      draw ? l->SetDraw(WinID, Value) : l->SetIdent(WinID, Value);
  }
}

TWdaOrder TLayerWmsCfg::WDALoadOrder(IldItem* Item, int WinID) {
  TWdaOrder out;
  if (!Item) return out;
  if (Item->Name() == "Layer") {
    for (int i : GetServiceOrder(WinID)) out.emplace_back(GetServices(i)->Name());
    return out;
  }
  Ref<IWmsServiceCfg> s = GetServices(WdaServiceIndex(Item));
  if (s && s->Levels())
    if (Ref<IWmsLevel> l = s->Levels()->FindByTag(VarToStr(Item->Tag())))
      for (const std::string& t : l->GetOrder(WinID)) out.emplace_back(t);
  return out;
}

void TLayerWmsCfg::WDASaveOrder(IldItem* Item, int WinID, const TWdaOrder& Order) {
  if (!Item) return;
  if (Item->Name() == "Layer") {
    std::vector<int> o;
    for (const TVariant& v : Order) o.push_back(GetServiceIndex(VarToStr(v)));
    SetServiceOrder(WinID, o);
    return;
  }
  Ref<IWmsServiceCfg> s = GetServices(WdaServiceIndex(Item));
  if (s && s->Levels())
    if (Ref<IWmsLevel> l = s->Levels()->FindByTag(VarToStr(Item->Tag()))) {
      TWmsTags tags;
      for (const TVariant& v : Order) tags.push_back(VarToStr(v));
      l->SetOrder(WinID, tags);
    }
}

}  // namespace korvi
