#include "printing/M_Print.h"

#include <algorithm>
#include <cmath>

#include "config/I_CfgFrame.h"
#include "modes/O_Print.h"
#include "printing/F_ReportHost.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

double Held(double Value, double Low, double High, double Default) {
  if (!std::isfinite(Value)) return Default;
  return std::clamp(Value, Low, High);
}

}  // namespace

TjivFields ReportTemplatesFields() {
  return MakeJivFields({TjivField::Make("GroupeName", "", jivAnsiString, 255, fmData, "Skupina"),
                        TjivField::Make("Name", "", jivAnsiString, 255, fmData, "Název"),
                        TjivField::Make("Template", "", jivAnsiText, 0, fmData, "Šablona")});
}

TjivIndices ReportTemplatesIndices() {
  return {TjivIndex::Make("Report", "GroupeName;Name", "Sestava", true, true, false, false)};
}

TjivTableInfo ReportTemplatesTableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftReportTemplate;
  info.Version = TVersion(0x0100);
  return info;
}

TPrintMgr::TPrintMgr() : FHost(MakeRef<TReportHost>()) {}

void TPrintMgr::SetCfg(const TPrintCfgRec& Value) {
  const TPrintCfgRec d;
  FCfg = Value;
  FCfg.RenderQuality = std::clamp(Value.RenderQuality, 0, 2);
  FCfg.PixelZoom = Held(Value.PixelZoom, PrintZoomMin, PrintZoomMax, d.PixelZoom);
  FCfg.PointZoom = Held(Value.PointZoom, PrintZoomMin, PrintZoomMax, d.PointZoom);
  FCfg.BorderWidth = Held(Value.BorderWidth, 0, PrintBorderMax, d.BorderWidth);
  FCfg.TileOverlap = Held(Value.TileOverlap, 0, PrintOverlapMax, d.TileOverlap);
}

void TPrintMgr::LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) {
  const TPrintCfgRec d;
  TPrintCfgRec c;
  c.BackgroundColor = Cfg->ReadCardinal(Section, "BackgroundColor", d.BackgroundColor);
  c.ErrorColor = Cfg->ReadCardinal(Section, "ErrorColor", d.ErrorColor);
  c.ConflictColor = Cfg->ReadCardinal(Section, "ConflictColor", d.ConflictColor);
  c.ResolveConflict = Cfg->ReadBoolean(Section, "ResolveConflict", d.ResolveConflict);
  c.Saturated = Cfg->ReadBoolean(Section, "Saturated", d.Saturated);
  c.Monochrome = Cfg->ReadBoolean(Section, "Monochrome", d.Monochrome);
  c.RenderQuality = Cfg->ReadInteger(Section, "RenderQuality", d.RenderQuality);
  c.PixelZoom = Cfg->ReadFloat(Section, "PixelZoom", d.PixelZoom);
  c.PointZoom = Cfg->ReadFloat(Section, "PointZoom", d.PointZoom);
  c.Border = Cfg->ReadBoolean(Section, "Border", d.Border);
  c.BorderWidth = Cfg->ReadFloat(Section, "BorderWidth", d.BorderWidth);
  c.Tiles = Cfg->ReadBoolean(Section, "Tiles", d.Tiles);
  c.TileOverlap = Cfg->ReadFloat(Section, "TileOverlap", d.TileOverlap);
  c.Title = Cfg->ReadBoolean(Section, "Title", d.Title);
  SetCfg(c);
}

void TPrintMgr::SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) {
  Cfg->WriteCardinal(Section, "BackgroundColor", FCfg.BackgroundColor);
  Cfg->WriteCardinal(Section, "ErrorColor", FCfg.ErrorColor);
  Cfg->WriteCardinal(Section, "ConflictColor", FCfg.ConflictColor);
  Cfg->WriteBoolean(Section, "ResolveConflict", FCfg.ResolveConflict);
  Cfg->WriteBoolean(Section, "Saturated", FCfg.Saturated);
  Cfg->WriteBoolean(Section, "Monochrome", FCfg.Monochrome);
  Cfg->WriteInteger(Section, "RenderQuality", FCfg.RenderQuality);
  Cfg->WriteFloat(Section, "PixelZoom", FCfg.PixelZoom);
  Cfg->WriteFloat(Section, "PointZoom", FCfg.PointZoom);
  Cfg->WriteBoolean(Section, "Border", FCfg.Border);
  Cfg->WriteFloat(Section, "BorderWidth", FCfg.BorderWidth);
  Cfg->WriteBoolean(Section, "Tiles", FCfg.Tiles);
  Cfg->WriteFloat(Section, "TileOverlap", FCfg.TileOverlap);
  Cfg->WriteBoolean(Section, "Title", FCfg.Title);
}

void TPrintMgr::RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                                      const std::string& Description) {
  Reg->RegisterFrame(Section, Description, "Tisk", TOnActivateCfgUniFrame(&TPrintMgr::ConfigurationActivated));
}

void TPrintMgr::ConfigurationActivated(ICfgUniFrame* UniFrame) {
  const TPrintCfgRec d;
  UniFrame->McColor(0, 0, "BackgroundColor", "Barva pozadí", "Barva, kterou je podložena tištěná mapa",
                    d.BackgroundColor, false);
  UniFrame->McColor(1, 0, "ErrorColor", "Barva chyb", "Barva objektů, které nelze vykreslit", d.ErrorColor, false);
  UniFrame->McColor(2, 0, "ConflictColor", "Barva konfliktů", "Barva popisů, které se překrývají", d.ConflictColor,
                    false);
  UniFrame->Check(3, 0, "ResolveConflict", "Řešit překryvy popisů", "Překrývající se popisy se odsunou",
                  d.ResolveConflict);
  UniFrame->Check(4, 0, "Saturated", "Syté barvy", "Barvy se tisknou v plné sytosti", d.Saturated);
  UniFrame->Check(5, 0, "Monochrome", "Černobíle", "Mapa se tiskne v odstínech šedi", d.Monochrome);
  UniFrame->Radio(6, 0, "RenderQuality", "Kvalita vykreslení", "Rychlý náhled, běžná nebo nejlepší kvalita",
                  {"Koncept", "Běžná", "Nejlepší"}, d.RenderQuality);
  UniFrame->Float(0, 1, "PixelZoom", "Zvětšení rastrů", "Velikost rastrových obrázků proti obrazovce", PrintZoomMin,
                  PrintZoomMax, 0.1, 2, 60, "×", d.PixelZoom);
  UniFrame->Float(1, 1, "PointZoom", "Zvětšení značek", "Velikost bodových značek a textů proti mapě", PrintZoomMin,
                  PrintZoomMax, 0.1, 2, 60, "×", d.PointZoom);
  UniFrame->Check(2, 1, "Border", "Rámeček mapy", "Kolem tištěné mapy se nakreslí rámeček", d.Border);
  UniFrame->Float(3, 1, "BorderWidth", "Šířka rámečku", "Šířka rámečku mapy", 0, PrintBorderMax, 0.1, 1, 60, "mm",
                  d.BorderWidth);
  UniFrame->Check(4, 1, "Tiles", "Tisk po dlaždicích", "Mapa větší než papír se vytiskne na více listů", d.Tiles);
  UniFrame->Float(5, 1, "TileOverlap", "Překryv dlaždic", "Kolik milimetrů mají sousední listy společných", 0,
                  PrintOverlapMax, 1, 0, 60, "mm", d.TileOverlap);
  UniFrame->Check(6, 1, "Title", "Záhlaví", "Nad mapou se vytiskne název souboru a datum", d.Title);
}

bool TReportTemplateEditDlg::Execute(const std::string& GroupName, const std::string& GroupTitle, QWidget*) {
  MessageWarning(Unsupported);
  return false;
}

TMapPrintSettings MapPrintSettingsOf(const TPrintCfgRec& C) {
  TMapPrintSettings s;
  s.BackgroundColor = C.BackgroundColor;
  s.ErrorColor = C.ErrorColor;
  s.ConflictColor = C.ConflictColor;
  s.ResolveConflict = C.ResolveConflict;
  s.Saturated = C.Saturated;
  s.Monochrome = C.Monochrome;
  s.RenderQuality = C.RenderQuality;
  s.PixelZoom = C.PixelZoom;
  s.PointZoom = C.PointZoom;
  s.Border = C.Border;
  s.BorderWidth = C.BorderWidth;
  s.Tiles = C.Tiles;
  s.TileOverlap = C.TileOverlap;
  s.Title = C.Title;
  return s;
}

void InstallPrinting(const Ref<IPrintMgr>& Mgr) {
  SetReportHost(Mgr ? Mgr->ReportHost() : nullptr);
  // The print mode prints the map by the settings of the page "Režimy\Tisk".
  if (Mgr)
    SetMapPrintSettingsSource([Mgr] { return MapPrintSettingsOf(Mgr->Cfg()); });
  else
    SetMapPrintSettingsSource(nullptr);
}

}  // namespace korvi
