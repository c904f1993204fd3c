#include "layers/video/S_LayerVidCfg.h"

#include <climits>

#include "base/R_Log.h"
#include "config/T_CfgReg.h"
#include "config/T_ldItem.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/video/S_VidObjFile.h"
#include "objects/I_ObjServices.h"
#include "objects/nonvisual/T_ObjDef.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjLinkTable.h"

namespace korvi {

namespace {

std::string VidDatabase() {
  const Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

Ref<IMapObject> VidDefinition(const TJivFullName& Table, TGrfKind Kind) {
  Ref<IMapObjServices> s = ObjServices();
  Ref<IGrfObjectCache> cache = s ? QueryInterface<IGrfObjectCache>(s->GRFCache()) : nullptr;
  return cache ? cache->CreateDefinition(ltVid, Table, Kind, 0, 0, true) : nullptr;
}

bool TableOfDatabase(const std::string& Database, const std::string& Table) {
  try {
    Ref<IjivManager> jiv = TablesJIV();
    Ref<IjivSession> s = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
    Ref<IjivDatabase> db = s ? s->DatabaseOpen(Database) : nullptr;
    return db && db->TableExists(Table);
  } catch (...) {
    return false;
  }
}

std::vector<std::string> Names(const std::vector<std::pair<std::int32_t, std::string>>& Defs) {
  std::vector<std::string> names;
  for (const auto& d : Defs) names.push_back(d.second);
  return names;
}

}  // namespace

const tLayerVidCfgRec& LayerVidCfgDefault() {
  static const tLayerVidCfgRec r;
  return r;
}

TPointCfg VidMarkPointDefault() { return TPointCfg{srNonZeroAngle, TMapSize{3.0, muDynamic}, 36, 255}; }

std::vector<std::pair<std::int32_t, std::string>> VidPointDefinitions(const std::string& Database) {
  std::vector<std::pair<std::int32_t, std::string>> defs;
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::PublicOpen(ltGrf, Database, VidDefTable, "", error);
  if (!file) return defs;
  file->ReadObjects(pmNone, "", TGrfIdt::Make(134, 0, 0, INT_MIN), TGrfIdt::Make(134, 0, 0, INT_MAX), "",
                    TMapReadProc([&](const Ref<IMapObject>& Obj) {
                      Ref<IObjDef> def = QueryInterface<IObjDef>(Obj);
                      Ref<IGrfObject> grf = QueryInterface<IGrfObject>(Obj);
                      if (!def || !grf) return;
                      const std::string name = def->FetchName();
                      const std::int32_t number = grf->Idt().Number;
                      if (name.empty()) return;
                      for (auto& d : defs)
                        if (d.first == number) {
                          d.second = name;
                          return;
                        }
                      defs.emplace_back(number, name);
                    }));
  file->Close();
  return defs;
}

TVidObjPointCfg::TVidObjPointCfg(const TPointCfg& Default, const std::string& Database)
    : TObjPointCfg(Default, ltVid, VidDefTable) {
  try {
    FDefNames = VidPointDefinitions(Database);
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TVidObjPointCfg.Create: %s", e.what());
  }
  for (std::size_t i = 0; i < FDefNames.size(); ++i)
    if (FDefNames[i].first == VidMarkDefNumberDefault) FIndexDefNumberDefault = static_cast<int>(i);
  FIndexDefNumber = FIndexDefNumberDefault;
}

void TVidObjPointCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  TObjPointCfg::LoadConfiguration(Cfg, Section);
  const int index = Cfg.ReadInteger(Section, "DefNumber", FIndexDefNumberDefault);
  // A position outside the list keeps the definition chosen before.
  if (index >= 0 && index < static_cast<int>(FDefNames.size())) {
    FIndexDefNumber = index;
    FDefNumber = FDefNames[static_cast<std::size_t>(index)].first;
  }
}

void TVidObjPointCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  TObjPointCfg::SaveConfiguration(Cfg, Section);
  Cfg.WriteInteger(Section, "DefNumber", FIndexDefNumber);
}

void TVidObjPointCfg::ConfigurationActivated(ICfgUniFrame* UniFrame) {
  TObjPointCfg::ConfigurationActivated(UniFrame);
  UniFrame->Combo(3, 0, "DefNumber", "Název definice", "", Names(FDefNames), 200, FIndexDefNumberDefault);
}

TLayerVidCfg::TLayerVidCfg() : TLayerConfig(ltVid) {}

std::string TLayerVidCfg::DatabaseName() const { return FDatabase.empty() ? VidDatabase() : FDatabase; }

Ref<TVidObjPointCfg> TLayerVidCfg::MarkAttr() {
  if (!FMarkCfg) FMarkCfg = MakeRef<TVidObjPointCfg>(VidMarkPointDefault(), DatabaseName());
  return FMarkCfg;
}

TGrfDrawCfg TLayerVidCfg::GetDrawCfg(const std::string&, const TJivFullName& Table) {
  TGrfDrawCfg cfg = EmptyGrfDrawCfg();
  cfg.Table = Table;
  cfg.Palette = QueryInterface<IObjPalette>(VidDefinition(TJivFullName::Make(DatabaseName(), VidDefTable, ""), 130));
  if (!Table.TableName.empty()) cfg.LinkTable = QueryInterface<IObjLinkTable>(VidDefinition(Table, 133));
  return cfg;
}

void TLayerVidCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const tLayerVidCfgRec& d = LayerVidCfgDefault();
  FCfg.ScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", d.ScaleRange);
  const std::uint8_t quality = Cfg.ReadByte(Section, "RenderQuality", d.RenderQuality);
  FCfg.RenderQuality = quality <= lrqBest ? static_cast<TLayerRenderQuality>(quality) : d.RenderQuality;
  FCfg.Draw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  FCfg.Ident = Cfg.ReadMapWindowCheck(Section, "Ident", true);
  FCfg.ActVidMgrName = Cfg.ReadString(Section, "ActVidMgrName", d.ActVidMgrName);
  // A manager deleted since the settings were saved leaves the layer without one.
  if (!FCfg.ActVidMgrName.empty() && !TableOfDatabase(DatabaseName(), FCfg.ActVidMgrName)) FCfg.ActVidMgrName.clear();

  tVideoAttribute& a = FCfg.VideoAttribute;
  a.LineAtr = d.VideoAttribute.LineAtr;
  const std::uint8_t style = Cfg.ReadByte(Section, "Style", d.VideoAttribute.Style);
  a.Style = style <= vsPoint ? static_cast<tVideoStyle>(style) : vsLine;
  a.DirectShow = Cfg.ReadBool(Section, "DirectShow", d.VideoAttribute.DirectShow);
  a.AcceptFilter = Cfg.ReadBool(Section, "AcceptFilter", d.VideoAttribute.AcceptFilter);
  const std::string line = Section + "\\AttribLine";
  const TVidLineAtr& dl = d.VideoAttribute.LineAtr;
  a.LineAtr.LineDashStyle = static_cast<TMCDashStyle>(Cfg.ReadInteger(line, "LineDashStyle", dl.LineDashStyle));
  a.LineAtr.LineWidth = Cfg.ReadMapSize(line, "LineWidth", dl.LineWidth);
  a.LineAtr.LineColor = static_cast<TPaletteColor>(Cfg.ReadInteger(line, "LineColor", dl.LineColor));
  a.LineAtr.LineOpacity = static_cast<TOpacity>(Cfg.ReadInteger(line, "LineOpacity", dl.LineOpacity));
  a.LineAtr.LineDrawCap = Cfg.ReadBool(line, "LineDrawCap", dl.LineDrawCap);
  const std::string point = Section + "\\AttribPoint";
  const TVidPointAtr& dp = d.VideoAttribute.PointAtr;
  a.PointAtr.DefNumber = Cfg.ReadInteger(point, "DefNumber", dp.DefNumber);
  a.PointAtr.XZoom = static_cast<float>(Cfg.ReadFloat(point, "XZoom", dp.XZoom));
  a.PointAtr.YZoom = static_cast<float>(Cfg.ReadFloat(point, "YZoom", dp.YZoom));

  const std::string viewer = Section + "\\VideoViewer";
  const TVideoViewer& dv = d.VideoViewer;
  TVideoViewer& v = FCfg.VideoViewer;
  const std::uint8_t operating = Cfg.ReadByte(viewer, "Operating", dv.Operating);
  v.Operating = operating <= vvoPlayer ? static_cast<TVideoViewerOperating>(operating) : dv.Operating;
  v.WindowlessVideo = Cfg.ReadBool(viewer, "WindowlessVideo", dv.WindowlessVideo);
  v.StretchToFit = Cfg.ReadBool(viewer, "StretchToFit", dv.StretchToFit);
  v.AutoPlay = Cfg.ReadBool(viewer, "AutoPlay", dv.AutoPlay);
  v.ContinuousVideoShifting = Cfg.ReadBool(viewer, "ContinuousVideoShifting", dv.ContinuousVideoShifting);
  v.Step.Count = Cfg.ReadLongWord(viewer, "Step\\Count", dv.Step.Count);
  const std::uint8_t units = Cfg.ReadByte(viewer, "Step\\Units", dv.Step.Units);
  v.Step.Units = units <= suFrame ? static_cast<TStepUnits>(units) : dv.Step.Units;
  v.ShowList = Cfg.ReadBool(viewer, "ShowList", dv.ShowList);
  v.ContraViewDateInterval = Cfg.ReadByte(viewer, "ContraViewDateInterval", dv.ContraViewDateInterval);
  v.ContraViewDistance = Cfg.ReadInteger(viewer, "ContraViewDistance", dv.ContraViewDistance);
  FCfg.AutoShiftView = Cfg.ReadBool(Section, "AutoShiftView", d.AutoShiftView);
  FCfg.MarkRefreshRate = Cfg.ReadInteger(Section, "MarkRefreshRate", d.MarkRefreshRate);
  MarkAttr()->LoadConfiguration(Cfg, Section + "\\MarkAttr");
  if (FOnLoaded) FOnLoaded();
}

void TLayerVidCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FCfg.ScaleRange);
  Cfg.WriteByte(Section, "RenderQuality", FCfg.RenderQuality);
  Cfg.WriteMapWindowCheck(Section, "Draw", FCfg.Draw);
  Cfg.WriteMapWindowCheck(Section, "Ident", FCfg.Ident);
  Cfg.WriteString(Section, "ActVidMgrName", FCfg.ActVidMgrName);
  const tVideoAttribute& a = FCfg.VideoAttribute;
  Cfg.WriteByte(Section, "Style", a.Style);
  Cfg.WriteBool(Section, "DirectShow", a.DirectShow);
  Cfg.WriteBool(Section, "AcceptFilter", a.AcceptFilter);
  const std::string line = Section + "\\AttribLine";
  Cfg.WriteInteger(line, "LineDashStyle", a.LineAtr.LineDashStyle);
  Cfg.WriteMapSize(line, "LineWidth", a.LineAtr.LineWidth);
  Cfg.WriteInteger(line, "LineColor", a.LineAtr.LineColor);
  Cfg.WriteInteger(line, "LineOpacity", a.LineAtr.LineOpacity);
  Cfg.WriteBool(line, "LineDrawCap", a.LineAtr.LineDrawCap);
  const std::string point = Section + "\\AttribPoint";
  Cfg.WriteInteger(point, "DefNumber", a.PointAtr.DefNumber);
  Cfg.WriteFloat(point, "XZoom", a.PointAtr.XZoom);
  Cfg.WriteFloat(point, "YZoom", a.PointAtr.YZoom);
  const std::string viewer = Section + "\\VideoViewer";
  const TVideoViewer& v = FCfg.VideoViewer;
  Cfg.WriteByte(viewer, "Operating", v.Operating);
  Cfg.WriteBool(viewer, "WindowlessVideo", v.WindowlessVideo);
  Cfg.WriteBool(viewer, "StretchToFit", v.StretchToFit);
  Cfg.WriteBool(viewer, "AutoPlay", v.AutoPlay);
  Cfg.WriteBool(viewer, "ContinuousVideoShifting", v.ContinuousVideoShifting);
  Cfg.WriteCardinal(viewer, "Step\\Count", v.Step.Count);
  Cfg.WriteByte(viewer, "Step\\Units", v.Step.Units);
  Cfg.WriteBool(viewer, "ShowList", v.ShowList);
  Cfg.WriteByte(viewer, "ContraViewDateInterval", v.ContraViewDateInterval);
  Cfg.WriteInteger(viewer, "ContraViewDistance", v.ContraViewDistance);
  Cfg.WriteBool(Section, "AutoShiftView", FCfg.AutoShiftView);
  Cfg.WriteInteger(Section, "MarkRefreshRate", FCfg.MarkRefreshRate);
  MarkAttr()->SaveConfiguration(Cfg, Section + "\\MarkAttr");
}

void TLayerVidCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!Cfg) return;
  const tLayerVidCfgRec& d = LayerVidCfgDefault();
  Cfg->RegisterFrame(Section, Description, "Videopasport", TOnActivateCfgUniFrame([&d](ICfgUniFrame* F) {
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", true);
    F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", d.ScaleRange);
    F->Combo(2, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 80, d.RenderQuality);
    F->Radio(4, 0, "Style", "Způsob zobrazení", "", {"zobrazovat linií", "zobrazovat bodem"}, d.VideoAttribute.Style);
    F->Check(5, 0, "DirectShow", "Přímé volání video prohlížeče", "Po identifikaci objektu se ihned volá video prohlížeč",
             d.VideoAttribute.DirectShow);
    F->Check(6, 0, "AcceptFilter", "Akceptovat filtr video úseků",
             "Filtr video úseků se akceptuje pro kresbu a identifikaci", d.VideoAttribute.AcceptFilter);
    F->Check(7, 0, "AutoShiftView", "Automatické zaměřování video značky", "", d.AutoShiftView);
    F->Numeric(8, 0, "MarkRefreshRate", "Obnovovací frekvence pozice značky", "", 1, 1000, 10, 80, "[ms]",
               d.MarkRefreshRate);
  }));
  Cfg->RegisterFrame(Section + "\\VideoViewer", Description + "\\Video prohlížeč", "Video prohlížeč",
                     TOnActivateCfgUniFrame([&d](ICfgUniFrame* F) {
                       const TVideoViewer& v = d.VideoViewer;
                       F->Combo(0, 0, "Operating", "Ovládání", "Způsob ovládání prohlížeče",
                                {"Aplikační", "Přehrávač videa"}, 160, v.Operating);
                       F->Check(1, 0, "WindowlessVideo", "Přizpůsobit okno velikosti videa",
                                "Přizpůsobí okno prohlížeče velikosti videa", v.WindowlessVideo);
                       F->Check(2, 0, "StretchToFit", "Přizpůsobovat velikost videa oknu",
                                "Přizpůsobuje velikost videa oknu prohlížeče", v.StretchToFit);
                       F->Check(3, 0, "AutoPlay", "Automatické přehrávání videa", "", v.AutoPlay);
                       F->Check(4, 0, "ContinuousVideoShifting", "Plynulé posouvání videa", "",
                                v.ContinuousVideoShifting);
                       F->Numeric(5, 0, "Step\\Count", "Krokování videa", "", 1, 10000, 100, 80, "",
                                  static_cast<int>(v.Step.Count));
                       F->Combo(5, 1, "Step\\Units", "", "", {"ms", "fr"}, 50, v.Step.Units);
                       F->Check(6, 0, "ShowList", "Zobrazit seznam videí", "", v.ShowList);
                       F->Numeric(7, 0, "ContraViewDateInterval", "Datum protisměrného videa ±",
                                  "Při vyhledávání protisměrného videa akceptuje datum ± zadaný počet dnů", 0, 30, 5,
                                  80, "dny", v.ContraViewDateInterval);
                       F->Numeric(8, 0, "ContraViewDistance", "Odstup protisměrného videa",
                                  "Při zobrazování protisměrného videa posune zobrazovaný pohled o zadaný počet "
                                  "metrů zpět",
                                  0, 100, 5, 80, "m", v.ContraViewDistance);
                     }));
  MarkAttr()->RegisterConfiguration(Cfg, Section + "\\MarkAttr", Description + "\\Atributy značky průběhu videa");
  const std::string database = DatabaseName();
  Cfg->RegisterFrame(Section + "\\AttribLine", Description + "\\Atributy linie", "Atributy linie",
                     TOnActivateCfgUniFrame([&d, database](ICfgUniFrame* F) {
                       const TVidLineAtr& l = d.VideoAttribute.LineAtr;
                       TPalette palette;
                       if (Ref<IObjPalette> p = QueryInterface<IObjPalette>(
                               VidDefinition(TJivFullName::Make(database, VidDefTable, ""), 130)))
                         palette = p->Colors();
                       F->DashStyle(0, 0, "LineDashStyle", "Styl čáry", "", l.LineDashStyle);
                       F->MapSize(1, 0, "LineWidth", "Šířka čáry", "", msrPositive, l.LineWidth);
                       F->PaletteColor(2, 0, "LineColor", "Barva čáry", "", palette, l.LineColor);
                       F->Opacity(2, 1, "LineOpacity", "Sytost", "", l.LineOpacity);
                       F->Check(3, 0, "LineDrawcap", "Zobrazovat směr videa", "", l.LineDrawCap);
                     }));
  Cfg->RegisterFrame(Section + "\\AttribPoint", Description + "\\Atributy bodu", "Atributy bodu",
                     TOnActivateCfgUniFrame([&d, database](ICfgUniFrame* F) {
                       const TVidPointAtr& p = d.VideoAttribute.PointAtr;
                       std::vector<std::string> names;
                       try {
                         names = Names(VidPointDefinitions(database));
                       } catch (const std::exception& e) {
                         WriteLogFmt(mtErr, "TLayerVidCfg: %s", e.what());
                       }
                       F->Combo(0, 0, "DefNumber", "Název definice", "", names, 200, p.DefNumber);
                       F->Float(1, 0, "XZoom", "Koeficient zvětšení šířky", "", 0.1, 20, 0.1, 1, 50, "", p.XZoom);
                       F->Float(2, 0, "YZoom", "Koeficient zvětšení výšky", "", 0.1, 20, 0.1, 1, 50, "", p.YZoom);
                     }));
}

void TLayerVidCfg::WDADefine(const Ref<IldItem>& RootItem) {
  if (!RootItem) return;
  // Without an active manager there is nothing to switch: the branch would only move the rows of
  // the layers below it.
  const bool active = FActiveProbe ? FActiveProbe() : !FCfg.ActVidMgrName.empty();
  if (!active) return;
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string("VID")));
  layer->SetText("Videopasport");
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetChangeOrderEnabled(true);
  layer->SetDrawVisible(true);
  layer->SetIdentVisible(true);
  layer->SetCfgFrame(LayerSection());
  layer->SetOnLoadValue([this](TWdaActionType A, IldItem*, TWinID W) { return WDALoadValue(A, W); });
  layer->SetOnSaveValue([this](TWdaActionType A, IldItem*, TWinID W, bool V) { WDASaveValue(A, W, V); });
}

bool TLayerVidCfg::WDALoadValue(TWdaActionType Action, int WinID) {
  if (Action == atDraw) return GetDraw(WinID);
  if (Action == atIdent) return GetIdent(WinID);
  return false;
}

void TLayerVidCfg::WDASaveValue(TWdaActionType Action, int WinID, bool Value) {
  if (Action == atDraw) SetDraw(WinID, Value);
  if (Action == atIdent) SetIdent(WinID, Value);
}

}  // namespace korvi
