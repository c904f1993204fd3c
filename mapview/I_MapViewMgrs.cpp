#include "mapview/I_MapViewMgrs.h"

#include <array>

#include "base/R_GlobalFlags.h"

namespace korvi {

TOperatingModeTypes EditingModes() {
  TOperatingModeTypes s = 0;
  for (int m = omEditPoint; m <= omEditGroup; ++m) s |= ModeBit(static_cast<TOperatingModeType>(m));
  for (TOperatingModeType m : {omIntersection, omInterpolation, omDropper, omGrfTran, omGrfAlign,
                               omStnConnect, omAdrConnect, omRdnConnect, omLgtConnect, omGrfLabel,
                               omCreateByStn, omDbUpdate})
    s |= ModeBit(m);
  for (int m = omConnect; m <= omViewCurve; ++m) s |= ModeBit(static_cast<TOperatingModeType>(m));
  return s;
}

void ApplyPaintSettings(IMapCanvas& Canvas, IViewPaintMgr& Paint) {
  Canvas.SetBkColor(Paint.BackgroundColor());
  Canvas.SetErrorColor(Paint.ErrorColor());
  Canvas.SetConflictColor(Paint.ConflictColor());
  Canvas.SetResolveConflict(Paint.ResolveConflict());
  Canvas.SetPixelZoom(Paint.PixelZoom());
  Canvas.SetPointZoom(Paint.PointZoom());
  Canvas.SetQuality(Paint.RenderQuality());
}

int SensitivityPixels(int Sensitivity) {
  static constexpr int radius[5] = {1, 3, 5, 10, 15};
  if (Sensitivity < 0) return radius[0];
  if (Sensitivity > 4) return radius[4];
  return radius[Sensitivity];
}

namespace {

struct TLayerTypeNames {
  const char* Code;
  const char* Singular;
  const char* Plural;
};

// In the order of the kind numbers.
constexpr std::array<TLayerTypeNames, 25> LayerNames{{
    {"XXX", "Vlastní výběr", "Vlastní výběr"},
    {"DIG", "Digitalizovaná mapa", "Digitalizované mapy"},
    {"PAR", "Parcela", "Parcely"},
    {"ADR", "Adresní bod", "Adresní body"},
    {"STN", "Ulice", "Uliční síť"},
    {"RDN", "Silnice", "Silniční síť"},
    {"GRF", "Grafický soubor", "Grafické soubory"},
    {"SGF", "Sdílený soubor", "Sdílené soubory"},
    {"REF", "Referenční výkres", "Referenční výkresy"},
    {"RAS", "Rastr", "Rastry"},
    {"DST", "Městská část", "Městské části"},
    {"CAD", "Katastr", "Katastry"},
    {"MSH", "Mapový list", "Mapové listy"},
    {"WTR", "Vodní plocha", "Vodní plochy"},
    {"GRN", "Zeleň", "Zeleň"},
    {"CNT", "Vrstevnice", "Vrstevnice"},
    {"LGT", "Veřejné osvětlení", "Veřejné osvětlení"},
    {"SEC", "Oblast vlivu", "Oblasti vlivu"},
    {"VID", "Videopasport", "Videopasporty"},
    {"REG", "Kraj", "Kraje"},
    {"TWS", "Okres", "Okresy"},
    {"VLG", "Obec", "Obce"},
    {"WMS", "Služba WMS", "Služby WMS"},
    {"DSP", "Zpracovávané území", "Zpracovávané území"},
    {"SAP", "Sdílený aplikační soubor", "Sdílené aplikační soubory"},
}};

}  // namespace

std::string LayerTypeCode(TLayerType Layer) {
  return Layer < LayerNames.size() ? LayerNames[Layer].Code : "XXX";
}

std::string LayerTypeName(TLayerType Layer, bool Plural) {
  if (Layer >= LayerNames.size()) return {};
  return Plural ? LayerNames[Layer].Plural : LayerNames[Layer].Singular;
}

Ref<IMapViewMgrs> ViewMgrs() { return MapInterfaceAs<IMapViewMgrs>(); }

Ref<IViewPaintMgr> ViewPaintMgr() {
  auto m = ViewMgrs();
  return m ? m->ViewPaint() : nullptr;
}

Ref<IViewGUI> ViewGUIMgr() {
  auto m = ViewMgrs();
  return m ? m->ViewGUI() : nullptr;
}

Ref<IViewCfgMgr> ViewCfgMgr() {
  auto m = ViewMgrs();
  return m ? m->ViewCfg() : nullptr;
}

Ref<IMapOMD> ViewOMD() {
  auto m = ViewMgrs();
  return m ? m->OMD() : nullptr;
}

Ref<IProcessControlMgr> ProcessControl() {
  auto m = ViewMgrs();
  return m ? m->ProcessControl() : nullptr;
}

IMapWindows* ViewMapWindows() {
  auto gui = ViewGUIMgr();
  return gui ? gui->MapWindows() : nullptr;
}

double ViewMonitorResolution() {
  auto paint = ViewPaintMgr();
  return paint ? paint->MonitorResolution() : 96.0;
}

bool ViewProcessRunning() {
  if (TestGlobalFlag(gfProcessRunning)) return true;
  auto pc = ProcessControl();
  return pc && pc->Running();
}

// --- TFileViewTemplates -------------------------------------------------------------------------

namespace {
// The file names the access level by word, whatever its number.
constexpr const char* AccessNames[3] = {"private", "common", "factory"};
static_assert(tacPrivate == 0 && tacCommon == 1 && tacFactory == 2, "AccessNames follows the levels' numbers");
std::string Attr(const Ref<IXmlNode>& Node, const char* Name) {
  return VarToStr(Node->ReadAttribute(Name, TVariant("")));
}
}  // namespace

Ref<IXmlDocument> TFileViewTemplates::Read() {
  Ref<IXmlDocument> doc = MakeRef<TXmlDocument>("templates");
  if (!doc->LoadFromFile(FFileName)) doc = MakeRef<TXmlDocument>("templates");
  return doc;
}

std::vector<std::string> TFileViewTemplates::Names(const std::string& Kind, TTemplateAccess Access) {
  std::vector<std::string> names;
  auto root = Read()->DocumentElement();
  for (int i = 0; root && i < root->ChildCount(); ++i) {
    auto t = root->ChildNodes(i);
    if (Attr(t, "kind") == Kind &&
        Attr(t, "access") == AccessNames[Access])
      names.push_back(Attr(t, "name"));
  }
  return names;
}

bool TFileViewTemplates::Load(const std::string& Kind, TTemplateCfg& Cfg) {
  auto root = Read()->DocumentElement();
  for (int i = 0; root && i < root->ChildCount(); ++i) {
    auto t = root->ChildNodes(i);
    if (Attr(t, "kind") == Kind &&
        Attr(t, "access") == AccessNames[Cfg.Access] &&
        Attr(t, "name") == Cfg.Name) {
      Cfg.Data = t->ReadStr("data", 0, "");
      return true;
    }
  }
  return false;
}

void TFileViewTemplates::Save(const std::string& Kind, const TTemplateCfg& Cfg) {
  auto doc = Read();
  auto root = doc->DocumentElement();
  Ref<IXmlNode> found;
  for (int i = 0; i < root->ChildCount() && !found; ++i) {
    auto t = root->ChildNodes(i);
    if (Attr(t, "kind") == Kind &&
        Attr(t, "access") == AccessNames[Cfg.Access] &&
        Attr(t, "name") == Cfg.Name)
      found = t;
  }
  if (!found) {
    found = root->Write("template", TVariant::Null());
    found->WriteAttribute("kind", TVariant(Kind));
    found->WriteAttribute("access", TVariant(std::string(AccessNames[Cfg.Access])));
    found->WriteAttribute("name", TVariant(Cfg.Name));
  }
  while (found->Delete("data", 0)) {
  }
  found->WriteStr("data", Cfg.Data);
  doc->SaveToFile(FFileName);
}

}  // namespace korvi
