#include "shell/layers/MapLayerMgr.h"

#include "rtl/SysUtils.h"

namespace korvi {

namespace {
std::map<TLayerType, TLayerFactory>& LayerClasses() {
  static std::map<TLayerType, TLayerFactory> classes;
  return classes;
}

TLayerType LayerSignWithCase(const std::string& Sign) {
  for (int t = 1; t < LayerKindCount; ++t)
    if (LayerTypeCode(static_cast<TLayerType>(t)) == Sign) return static_cast<TLayerType>(t);
  return ltNone;
}
}  // namespace

const TLayerArray& DefaultDrawOrder() {
  static const TLayerArray order = [] {
    TLayerArray o;
    for (const char* s : {"XXX", "RAS", "WMS", "WTR", "GRN", "DIG", "DSP", "PAR", "VLG", "TWS", "REG", "CAD", "DST",
                          "SEC", "CNT", "STN", "RDN", "VID", "LGT", "ADR", "REF", "SGF", "SAP", "GRF", "MSH"})
      o.push_back(LayerSignWithCase(s));
    return o;
  }();
  return order;
}

TLayerType SignToType(const std::string& Sign) {
  for (int t = 1; t < LayerKindCount; ++t)
    if (AnsiSameText(LayerTypeCode(static_cast<TLayerType>(t)), Sign)) return static_cast<TLayerType>(t);
  return ltNone;
}

std::string LayerSetToText(TLayerSet Set) {
  std::string out;
  for (int t = 0; t < LayerKindCount; ++t)
    if (Set & LayerBit(static_cast<TLayerType>(t))) {
      if (!out.empty()) out += ",";
      out += LayerTypeCode(static_cast<TLayerType>(t));
    }
  return out;
}

TLayerSet TextToLayerSet(const std::string& Text) {
  TLayerSet set = 0;
  std::string sign;
  auto flush = [&] {
    if (TLayerType t = SignToType(sign); t != ltNone) set |= LayerBit(t);
    sign.clear();
  };
  for (char c : Text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
      sign += c;
    else
      flush();
  }
  flush();
  return set;
}

void RegisterLayerClass(TLayerType Kind, TLayerFactory Factory) { LayerClasses()[Kind] = std::move(Factory); }
void UnregisterLayerClass(TLayerType Kind) { LayerClasses().erase(Kind); }

void TLayerMgr::CreateLayers(TLayerSet Enabled) {
  FreeLayers();
  for (int t = 1; t < LayerKindCount; ++t) {
    auto kind = static_cast<TLayerType>(t);
    if (!(Enabled & LayerBit(kind))) continue;
    auto it = LayerClasses().find(kind);
    if (it == LayerClasses().end()) continue;
    if (Ref<IViewLayer> layer = it->second()) {
      FLayers[kind] = layer;
      FLayerSet |= LayerBit(kind);
    }
  }
}

void TLayerMgr::InitLayers() {
  for (auto& [kind, layer] : FLayers)
    if (Ref<IViewLayerLife> life = QueryInterface<IViewLayerLife>(layer)) life->Activate();
}

void TLayerMgr::FreeLayers() {
  for (auto& [kind, layer] : FLayers)
    if (Ref<IViewLayerLife> life = QueryInterface<IViewLayerLife>(layer)) life->Deactivate();
  FLayers.clear();
  FLayerSet = 0;
}

const TLayerArray& TLayerMgr::StoredDrawOrder(int WinID) const {
  static const TLayerArray none;
  return WinID >= 0 && WinID < 4 ? FDrawOrder[WinID] : none;
}

void TLayerMgr::SetDrawOrder(int WinID, const TLayerArray& Order) {
  if (WinID >= 0 && WinID < 4) FDrawOrder[WinID] = Order;
}

Ref<IViewLayer> TLayerMgr::GetLayer(TLayerType Layer) {
  auto it = FLayers.find(Layer);
  return it != FLayers.end() ? it->second : nullptr;
}

std::vector<TLayerType> TLayerMgr::GetDrawOrder(int WinID) {
  std::vector<TLayerType> out;
  TLayerSet taken = 0;
  auto take = [&](TLayerType t) {
    if (t != ltNone && (FLayerSet & LayerBit(t)) && !(taken & LayerBit(t))) {
      out.push_back(t);
      taken |= LayerBit(t);
    }
  };
  for (TLayerType t : StoredDrawOrder(WinID)) take(t);
  for (TLayerType t : DefaultDrawOrder()) take(t);
  return out;
}

void TLayerMgr::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg) {
  for (auto& [kind, layer] : FLayers)
    if (Ref<IViewLayerLife> life = QueryInterface<IViewLayerLife>(layer))
      life->LoadLayerConfiguration(Cfg, "Layers\\" + LayerTypeCode(kind));
  for (int n = 0; n < 4; ++n) {
    FDrawOrder[n].clear();
    std::string key = "DrawOrder" + std::to_string(n);
    if (!Cfg->KeyExists("Layers", key)) continue;
    std::string text = Cfg->ReadString("Layers", key, "");
    if (text.empty()) continue;  // an empty order
    std::size_t start = 0;
    for (;;) {
      std::size_t comma = text.find(',', start);
      FDrawOrder[n].push_back(LayerSignWithCase(text.substr(start, comma - start)));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
}

void TLayerMgr::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg) {
  for (auto& [kind, layer] : FLayers)
    if (Ref<IViewLayerLife> life = QueryInterface<IViewLayerLife>(layer))
      life->SaveLayerConfiguration(Cfg, "Layers\\" + LayerTypeCode(kind));
  for (int n = 0; n < 4; ++n) {
    std::string text;
    for (std::size_t i = 0; i < FDrawOrder[n].size(); ++i) {
      if (i) text += ",";
      text += LayerTypeCode(FDrawOrder[n][i]);
    }
    Cfg->WriteString("Layers", "DrawOrder" + std::to_string(n), text);
  }
}

bool TLayerMgr::GrfIsActiveFile() {
  Ref<IViewLayerSelection> s = QueryInterface<IViewLayerSelection>(GetLayer(ltGrf));
  return s && s->SelectionActiveFile();
}

int TLayerMgr::GrfSelectionCount() {
  Ref<IViewLayerSelection> s = QueryInterface<IViewLayerSelection>(GetLayer(ltGrf));
  return s ? s->SelectionCount() : 0;
}

void TLayerMgr::GrfDrawSelect(int WinID, const Ref<IMapCanvas>& Canvas) {
  if (Ref<IViewLayerSelection> s = QueryInterface<IViewLayerSelection>(GetLayer(ltGrf))) s->DrawSelect(WinID, Canvas);
}

Ref<IViewObject> TLayerMgr::GrfReadObject(const std::string& IdtText, std::string& Error) {
  Error = "Chyba při otevření grafického souboru!";
  return nullptr;
}

namespace {

class TObjectLayerView : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  explicit TObjectLayerView(Ref<TLayerMgr> Layers) : FLayers(std::move(Layers)) {}
  Ref<ILayerComm> GetLayer(TLayerType Layer) override { return QueryInterface<ILayerComm>(FLayers->GetLayer(Layer)); }
  Ref<ILayerGRF> Grf() override { return QueryInterface<ILayerGRF>(FLayers->GetLayer(ltGrf)); }

private:
  Ref<TLayerMgr> FLayers;
};

}  // namespace

Ref<ILayerMgr> ObjectLayerMgr(const Ref<TLayerMgr>& Layers) {
  return Layers ? Ref<ILayerMgr>(MakeRef<TObjectLayerView>(Layers)) : nullptr;
}

}  // namespace korvi
