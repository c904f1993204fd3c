#include "layers/thematic/area/S_LayerArea.h"

#include <cmath>
#include <exception>

#include "archive/M_Archive.h"
#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "config/I_CfgFrame.h"
#include "dbaccess/tables/F_BrwCodeFile.h"
#include "dbaccess/tables/F_BrwMulti.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "ui/R_Msg.h"

#include "layers/thematic/area/Fr_AreaIdent.h"
#include "layers/thematic/area/S_LayerSec.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "modes/Tw_Ident.h"
#include "objects/T_ObjArea.h"
#include "objects/T_PileElement.h"

namespace korvi {

// --- the members ----------------------------------------------------------------------------------

int TAreaMember::TypeOfLevel(std::uint16_t Level) const {
  for (std::size_t i = 0; i < Types.size(); ++i)
    if (Types[i].Level == Level || (Types[i].CoveredLevel != 0 && Types[i].CoveredLevel == Level))
      return static_cast<int>(i);
  return -1;
}

bool TAreaMember::Covered(std::uint16_t Level) const {
  for (const TAreaLevelType& t : Types)
    if (t.CoveredLevel != 0 && t.CoveredLevel == Level) return true;
  return false;
}

const TAreaMember& WtrMember() {
  static const TAreaMember m{ltWtr, "WTR", "Vodní plochy a toky", "Vodní plocha", "Water", "Water", asFilled, true,
                             {{20, 23, "River", "Říční toky"}, {21, 24, "Brook", "Říčky, potoky"},
                              {22, 25, "Lake", "Jezera, rybníky"}},
                             atkWtr};
  return m;
}

const TAreaMember& GrnMember() {
  static const TAreaMember m{ltGrn, "GRN", "Plochy zeleně", "Plocha zeleně", "Green", "Green", asFilled, true,
                             {{10, 0, "Wood", "Les"}, {11, 0, "Greenery", "Louky, sady, zahrady"},
                              {12, 0, "Field", "Hospodářská půda"}},
                             atkCodes};
  return m;
}

const TAreaMember& CntMember() {
  static const TAreaMember m{ltCnt, "CNT", "Zpracovávané území", "Zpracovávané území", "Contour", "", asOutline,
                             false, {{1, 0, "", ""}}};
  return m;
}

const TAreaMember& CadMember() {
  static const TAreaMember m{ltCad, "CAD", "Katastry", "Katastr", "Cadaster", "Cadaster", asBorders, false,
                             {{40, 0, "", ""}}, atkCad};
  return m;
}

const TAreaMember& RegMember() {
  static const TAreaMember m{ltReg, "REG", "Kraje", "Kraj", "Region", "Region", asBorders, false,
                             {{100, 0, "", ""}}, atkCodes};
  return m;
}

const TAreaMember& TwsMember() {
  static const TAreaMember m{ltTws, "TWS", "Okresy", "Okres", "Township", "Township", asBorders, false,
                             {{110, 0, "", ""}}, atkTws};
  return m;
}

// The ordinary municipality areas come first: they are drawn under the areas of extended powers.
const TAreaMember& VlgMember() {
  static const TAreaMember m{ltVlg, "VLG", "Obce", "Obec", "Village", "Village", asLevels, false,
                             {{120, 0, "Village", "Obce"}, {121, 0, "VillageEC", "Obce s rozšířenou působností"}},
                             atkVlg};
  return m;
}

const TAreaMember& DstMember() {
  static const TAreaMember m{ltDst, "DST", "Městské části", "Městská část", "District", "District", asBorders,
                             false, {{50, 0, "", ""}}, atkDst};
  return m;
}

// The areas of influence: drawn by the users themselves, each with a right of its own.
const TAreaMember& SecMember() {
  static const TAreaMember m{ltSec, "SEC", "Oblasti vlivu", "Oblasti vlivu", "Sector", "Sector", asBorders, false,
                             {{30, 0, "", ""}}, atkCodes};
  return m;
}

const std::vector<const TAreaMember*>& AreaMembers() {
  static const std::vector<const TAreaMember*> all{&WtrMember(), &GrnMember(), &CntMember(), &CadMember(),
                                                   &RegMember(), &TwsMember(), &VlgMember(), &DstMember(),
                                                   &SecMember()};
  return all;
}

const TAreaMember* AreaMemberOf(TLayerType Kind) {
  for (const TAreaMember* m : AreaMembers())
    if (m->Kind == Kind) return m;
  return nullptr;
}

namespace {

bool InScaleRange(const TMapScaleRange& R, double Scale) {
  return !(R.Min > Scale) && !(R.Max != 0 && Scale > R.Max);
}

TTWIdent* IdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

TAreaCfg SolidArea(TPaletteColor Fg, TOpacity FgOpacity) {
  TAreaCfg a;
  a.HatchStyle = hsSolid;
  a.HatchSize = TMapSize{6, muPoint};
  a.HatchAngle = 0;
  a.FgColor = Fg;
  a.FgOpacity = FgOpacity;
  a.BgColor = 0;
  a.BgOpacity = 0;
  return a;
}

TTextCfg Label(double Height, TMapFontStyles Styles, TPaletteColor Color) {
  TTextCfg t;
  t.FontName = "Arial";
  t.Height = TMapSize{Height, muDynamic};
  t.FontStyles = Styles;
  t.Justification = TJustification{jhCenter, jvCenter};
  t.Rotation = srNonZeroAngle;
  t.MoveY = 0;
  t.MoveX = 0;
  t.Color = Color;
  t.Opacity = 255;
  return t;
}

TTextCfg DefaultLabel(const TAreaMember& M, int Type) {
  const TMapFontStyles italic = FontStyleBit(fsItalic);
  switch (M.Kind) {
    case ltWtr: {
      static const double heights[3] = {15, 7, 10};
      return Label(heights[Type], italic, 84);
    }
    case ltGrn: {
      static const TPaletteColor colors[3] = {71, 63, 46};
      return Label(10, italic, colors[Type]);
    }
    case ltReg:
      return Label(100, 0, 4);
    case ltTws:
      return Label(80, 0, 3);
    case ltDst:
      return Label(20, 0, 5);
    case ltSec:
      return Label(25, 0, 9);
    case ltVlg:
      return Type == 1 ? Label(50, 0, 6) : Label(30, 0, 36);
    default:
      return Label(20, 0, 0);
  }
}

TLineCfg DefaultLine(const TAreaMember& M, int Type = 0) {
  switch (M.Kind) {
    case ltCnt: return TLineCfg{dsSolid, TMapSize{6, muDynamic}, 12, 255};
    case ltReg: return TLineCfg{dsSolid, TMapSize{10, muDynamic}, 4, 255};
    case ltTws: return TLineCfg{dsSolid, TMapSize{8, muDynamic}, 3, 128};
    case ltDst: return TLineCfg{dsSolid, TMapSize{3, muDynamic}, 5, 255};
    case ltSec: return TLineCfg{dsSolid, TMapSize{3, muDynamic}, 9, 255};
    case ltVlg: return Type == 1 ? TLineCfg{dsSolid, TMapSize{5, muDynamic}, 6, 255}
                                 : TLineCfg{dsSolid, TMapSize{3, muDynamic}, 36, 255};
    default: return TLineCfg{dsSolid, TMapSize{3, muDynamic}, 0, 255};
  }
}

// The overview's pen of the bordered members.
TLineCfg PreviewLine(const TAreaMember& M) {
  switch (M.Kind) {
    case ltReg: return TLineCfg{dsSolid, TMapSize{0.9, muPoint}, 4, 255};
    case ltTws: return TLineCfg{dsSolid, TMapSize{0.6, muPoint}, 3, 128};
    case ltDst: return TLineCfg{dsSolid, TMapSize{0.6, muPoint}, 5, 255};
    case ltSec: return TLineCfg{dsSolid, TMapSize{0.6, muPoint}, 9, 128};
    case ltVlg: return TLineCfg{dsSolid, TMapSize{0.3, muPoint}, 6, 128};
    default: return TLineCfg{dsSolid, TMapSize{0.6, muPoint}, 0, 255};
  }
}

TMapScaleRange MemberScaleRange(const TAreaMember& M) {
  switch (M.Kind) {
    case ltCnt: return TMapScaleRange{100, 0};
    case ltCad:
    case ltDst:
    case ltSec: return TMapScaleRange{100, 400000};
    case ltReg:
    case ltTws: return TMapScaleRange{10000, 0};
    case ltVlg: return TMapScaleRange{5000, 600000};
    default: return TMapScaleRange{0, 0};
  }
}

// The label display's section of a municipality level type.
std::string LevelLabelKey(int Type) { return Type == 1 ? "VillageEcLabel" : "VillageLabel"; }

void SetPen(IMapCanvas* C, const TPalette& Palette, const TLineCfg& L) {
  IMCPen* pen = C->GetPen();
  pen->SetDashStyle(L.DashStyle);
  pen->SetWidth(L.Width);
  pen->SetColor(PaletteColorAlpha(C, Palette, L.Color, L.Opacity));
  pen->SetStartCap(lcNone);
  pen->SetEndCap(lcNone);
  pen->SetDashCap(dcFlat);
}

void SetBrush(IMapCanvas* C, const TPalette& Palette, const TAreaCfg& A) {
  C->GetBrush()->Assign(A.HatchStyle, A.HatchSize, A.HatchSize, TMapSize{0, muMeter}, TMapSize{0, muMeter},
                        A.HatchAngle, PaletteColorAlpha(C, Palette, A.FgColor, A.FgOpacity),
                        PaletteColorAlpha(C, Palette, A.BgColor, A.BgOpacity));
}

void SetFont(IMapCanvas* C, const TPalette& Palette, const TTextCfg& T) {
  IMCFont* f = C->GetFont();
  f->SetName(T.FontName);
  f->SetHeight(T.Height);
  f->SetFontStyles(T.FontStyles);
  f->SetJustify(T.Justification);
  f->SetOutlineWidth(TMapSize{0, muPoint});
  f->SetOutlineColor(0x00FFFFFFu);
  f->SetFillingColor(PaletteColorAlpha(C, Palette, T.Color, T.Opacity));
}

// Reports the counted elements and takes the user's abort.
void AfterGroup(int Counter, bool& Stop) {
  Ref<IMapObjServices> services = ObjServices();
  if (Ref<IProcessControlMgr> pc = services ? services->ProcessControl() : nullptr) {
    pc->Increment(Counter);
    Stop = pc->Abort();
  }
}

}  // namespace

// --- TLayerAreaCfg --------------------------------------------------------------------------------

TLayerAreaCfg::TLayerAreaCfg(const TAreaMember& Member, TLayerArea* Layer)
    : TLayerConfig(Member.Kind), FMember(Member), FLayer(Layer) {
  FScaleRange = DefaultScaleRange();
  FLevelDraw.assign(FMember.Types.size(), TWindowCheck{true, true, true, true});
  if (FMember.Style == asBorders) FLabelDraw = TWindowCheck{false, false, false, false};
  if (FMember.Style == asLevels) {
    FLevelBorder.assign(FMember.Types.size(), TWindowCheck{true, true, true, true});
    FLevelLabel.assign(FMember.Types.size(), TWindowCheck{false, false, false, false});
    FLevelIdent.assign(FMember.Types.size(), TWindowCheck{true, true, true, true});
    for (std::size_t t = 0; t < FMember.Types.size(); ++t) {
      FLevelLines.push_back(MakeRef<TObjLineCfg>(DefaultLine(FMember, static_cast<int>(t)), FMember.Kind, ""));
      FLabels.push_back(MakeRef<TObjTextCfg>(DefaultLabel(FMember, static_cast<int>(t)), FMember.Kind,
                                             ObjTextHideBit(thHideMove), ""));
    }
  }
  if (FMember.Kind == ltWtr) {
    FAreas.push_back(MakeRef<TObjAreaCfg>(SolidArea(84, 128), FMember.Kind, ""));
    FAreas.push_back(MakeRef<TObjAreaCfg>(SolidArea(86, 64), FMember.Kind, ""));
  } else if (FMember.Kind == ltGrn) {
    for (TPaletteColor c : {71, 54, 40}) FAreas.push_back(MakeRef<TObjAreaCfg>(SolidArea(c, 128), FMember.Kind, ""));
  }
  if (FMember.Style == asFilled) {
    for (std::size_t t = 0; t < FMember.Types.size(); ++t)
      FLabels.push_back(MakeRef<TObjTextCfg>(DefaultLabel(FMember, static_cast<int>(t)), FMember.Kind,
                                             ObjTextHideBit(thHideMove), ""));
  } else if (FMember.Style == asBorders) {
    FLabels.push_back(MakeRef<TObjTextCfg>(DefaultLabel(FMember, 0), FMember.Kind, ObjTextHideBit(thHideMove), ""));
  }
  if (FMember.Style == asBorders || FMember.Style == asOutline) FLine = MakeRef<TObjLineCfg>(DefaultLine(FMember), FMember.Kind, "");
}

TMapScaleRange TLayerAreaCfg::DefaultScaleRange() const { return MemberScaleRange(FMember); }

Ref<IObjLineCfg> TLayerAreaCfg::LevelLineDisplay(int Type) {
  if (Type < 0 || Type >= static_cast<int>(FLevelLines.size())) return nullptr;
  return FLevelLines[static_cast<std::size_t>(Type)];
}

std::vector<std::uint16_t> TLayerAreaCfg::DrawLevels(int WinID) {
  std::vector<std::uint16_t> levels;
  for (std::size_t t = 0; t < FMember.Types.size(); ++t) {
    const int type = static_cast<int>(t);
    if (GetLevelDraw(WinID, type) && (GetLevelBorderDraw(WinID, type) || GetLevelLabelDraw(WinID, type)))
      levels.push_back(FMember.Types[t].Level);
  }
  return levels;
}

std::vector<std::uint16_t> TLayerAreaCfg::IdentLevels(int WinID) {
  std::vector<std::uint16_t> levels;
  for (std::size_t t = 0; t < FMember.Types.size(); ++t)
    if (GetLevelIdent(WinID, static_cast<int>(t))) levels.push_back(FMember.Types[t].Level);
  return levels;
}

bool TLayerAreaCfg::GetLevelDraw(int WinID, int Type) {
  return Type >= 0 && Type < static_cast<int>(FLevelDraw.size()) && Win(FLevelDraw[static_cast<std::size_t>(Type)], WinID);
}

void TLayerAreaCfg::SetLevelDraw(int WinID, int Type, bool Value) {
  if (Type >= 0 && Type < static_cast<int>(FLevelDraw.size())) SetWin(FLevelDraw[static_cast<std::size_t>(Type)], WinID, Value);
}

Ref<IObjAreaCfg> TLayerAreaCfg::GetDisplay(std::uint16_t Level) {
  if (FAreas.empty()) return nullptr;
  if (FMember.Kind == ltWtr) return FAreas[FMember.Covered(Level) ? 1 : 0];
  const int t = FMember.TypeOfLevel(Level);
  return t >= 0 && t < static_cast<int>(FAreas.size()) ? FAreas[static_cast<std::size_t>(t)] : FAreas[0];
}

TAreaCfg TLayerAreaCfg::DefaultDisplay(std::uint16_t Level) const {
  if (FMember.Kind == ltWtr) return FMember.Covered(Level) ? SolidArea(86, 64) : SolidArea(84, 128);
  static const TPaletteColor green[3] = {71, 54, 40};
  const int t = FMember.TypeOfLevel(Level);
  return SolidArea(green[t >= 0 && t < 3 ? t : 0], 128);
}

Ref<IObjTextCfg> TLayerAreaCfg::GetLabelDisplay(int Type) {
  if (FLabels.empty()) return nullptr;
  if (Type < 0 || Type >= static_cast<int>(FLabels.size())) return FLabels[0];
  return FLabels[static_cast<std::size_t>(Type)];
}

std::vector<std::uint16_t> TLayerAreaCfg::LevelList(int WinID) {
  std::vector<std::uint16_t> levels;
  if (FMember.Style == asLevels) return DrawLevels(WinID);
  if (FMember.Style != asFilled) {
    levels.push_back(FMember.Types.front().Level);
    return levels;
  }
  for (std::size_t t = 0; t < FMember.Types.size(); ++t) {
    if (!GetLevelDraw(WinID, static_cast<int>(t))) continue;
    levels.push_back(FMember.Types[t].Level);
    if (FMember.Types[t].CoveredLevel) levels.push_back(FMember.Types[t].CoveredLevel);
  }
  return levels;
}

std::string TLayerAreaCfg::AreaKey(int Index) const {
  if (FMember.Kind == ltWtr) return Index == 0 ? "G" : "U";
  return FMember.Types[static_cast<std::size_t>(Index)].Key;
}

void TLayerAreaCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const bool oldScale = Cfg.KeyExists(Section, "SymbolScale");
  FScaleRange = Cfg.ReadMapScaleRange(Section, "ScaleRange", DefaultScaleRange());
  FDraw = Cfg.ReadMapWindowCheck(Section, "Draw", true);
  if (FMember.Style == asBorders) {
    FBorderDraw = Cfg.ReadMapWindowCheck(Section, "BorderDraw", true);
    FLabelDraw = Cfg.ReadMapWindowCheck(Section, "LabelDraw", false);
  }
  if (FMember.Style == asLevels) {
    FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", true);
    // The extended areas' switches are read first, as they are stored.
    for (int t = static_cast<int>(FMember.Types.size()) - 1; t >= 0; --t) {
      const std::string key = FMember.Types[static_cast<std::size_t>(t)].Key;
      const auto u = static_cast<std::size_t>(t);
      FLevelDraw[u] = Cfg.ReadMapWindowCheck(Section, key + "Draw", true);
      FLevelBorder[u] = Cfg.ReadMapWindowCheck(Section, key + "BorderDraw", true);
      FLevelLabel[u] = Cfg.ReadMapWindowCheck(Section, key + "LabelDraw", false);
      FLevelIdent[u] = Cfg.ReadMapWindowCheck(Section, key + "Ident", true);
    }
    FLocalizationMode = Cfg.ReadByte(Section, "LocalizationMode", 0) == 1 ? 1 : 0;
    const std::uint8_t q = Cfg.ReadByte(Section, "RenderQuality", lrqCommon);
    FRenderQuality = q <= lrqBest ? static_cast<TLayerRenderQuality>(q) : lrqCommon;
    for (int t = static_cast<int>(FMember.Types.size()) - 1; t >= 0; --t)
      FLevelLines[static_cast<std::size_t>(t)]->LoadConfiguration(
          Cfg, Section + "\\Display" + FMember.Types[static_cast<std::size_t>(t)].Key);
    for (int t = static_cast<int>(FMember.Types.size()) - 1; t >= 0; --t)
      FLabels[static_cast<std::size_t>(t)]->LoadConfiguration(Cfg, Section + "\\" + LevelLabelKey(t));
    return;
  }
  if (FMember.Style != asOutline) {
    FIdent = Cfg.ReadMapWindowCheck(Section, "Ident", true);
    if (FMember.Style == asFilled) FLabelDraw = Cfg.ReadMapWindowCheck(Section, "LabelDraw", true);
  }
  const std::uint8_t q = Cfg.ReadByte(Section, "RenderQuality", lrqCommon);
  FRenderQuality = q <= lrqBest ? static_cast<TLayerRenderQuality>(q) : lrqCommon;
  if (FMember.Kind == ltWtr)
    for (int i = 0; i < 2; ++i) FAreas[static_cast<std::size_t>(i)]->LoadConfiguration(Cfg, Section + "\\Attrib" + AreaKey(i));
  if (FMember.Style == asFilled) {
    for (std::size_t t = 0; t < FMember.Types.size(); ++t) {
      const std::string key = FMember.Types[t].Key;
      FLevelDraw[t] = Cfg.ReadMapWindowCheck(Section, "Draw" + key, true);
      if (FMember.Kind == ltGrn) FAreas[t]->LoadConfiguration(Cfg, Section + "\\Attrib" + key);
      FLabels[t]->LoadConfiguration(Cfg, Section + "\\Label" + key);
      // Heights stored before the symbol scale went away are not trusted.
      if (oldScale) FLabels[t]->SetHeight(DefaultLabel(FMember, static_cast<int>(t)).Height);
    }
  } else {
    FLine->LoadConfiguration(Cfg, Section + "\\Display");
    if (oldScale && (FMember.Kind == ltCnt || FMember.Kind == ltSec)) FLine->SetWidth(DefaultLine(FMember).Width);
    if (FMember.Style == asBorders) FLabels[0]->LoadConfiguration(Cfg, Section + "\\Label");
    // The areas of influence drop the old sizes too, for as long as the old key stays.
    if (oldScale && FMember.Kind == ltSec) FLabels[0]->SetHeight(DefaultLabel(FMember, 0).Height);
  }
}

void TLayerAreaCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapScaleRange(Section, "ScaleRange", FScaleRange);
  Cfg.WriteMapWindowCheck(Section, "Draw", FDraw);
  if (FMember.Style == asBorders) {
    Cfg.WriteMapWindowCheck(Section, "BorderDraw", FBorderDraw);
    Cfg.WriteMapWindowCheck(Section, "LabelDraw", FLabelDraw);
  }
  if (FMember.Style == asLevels) {
    Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
    for (int t = static_cast<int>(FMember.Types.size()) - 1; t >= 0; --t) {
      const std::string key = FMember.Types[static_cast<std::size_t>(t)].Key;
      const auto u = static_cast<std::size_t>(t);
      Cfg.WriteMapWindowCheck(Section, key + "Draw", FLevelDraw[u]);
      Cfg.WriteMapWindowCheck(Section, key + "BorderDraw", FLevelBorder[u]);
      Cfg.WriteMapWindowCheck(Section, key + "LabelDraw", FLevelLabel[u]);
      Cfg.WriteMapWindowCheck(Section, key + "Ident", FLevelIdent[u]);
    }
    Cfg.WriteByte(Section, "LocalizationMode", FLocalizationMode);
    Cfg.WriteByte(Section, "RenderQuality", FRenderQuality);
    for (int t = static_cast<int>(FMember.Types.size()) - 1; t >= 0; --t)
      FLevelLines[static_cast<std::size_t>(t)]->SaveConfiguration(
          Cfg, Section + "\\Display" + FMember.Types[static_cast<std::size_t>(t)].Key);
    for (int t = static_cast<int>(FMember.Types.size()) - 1; t >= 0; --t)
      FLabels[static_cast<std::size_t>(t)]->SaveConfiguration(Cfg, Section + "\\" + LevelLabelKey(t));
    return;
  }
  if (FMember.Style != asOutline) {
    Cfg.WriteMapWindowCheck(Section, "Ident", FIdent);
    if (FMember.Style == asFilled) Cfg.WriteMapWindowCheck(Section, "LabelDraw", FLabelDraw);
  }
  Cfg.WriteByte(Section, "RenderQuality", FRenderQuality);
  if (FMember.Kind == ltWtr)
    for (int i = 0; i < 2; ++i) FAreas[static_cast<std::size_t>(i)]->SaveConfiguration(Cfg, Section + "\\Attrib" + AreaKey(i));
  if (FMember.Style == asFilled) {
    for (std::size_t t = 0; t < FMember.Types.size(); ++t) {
      const std::string key = FMember.Types[t].Key;
      Cfg.WriteMapWindowCheck(Section, "Draw" + key, FLevelDraw[t]);
      if (FMember.Kind == ltGrn) FAreas[t]->SaveConfiguration(Cfg, Section + "\\Attrib" + key);
      FLabels[t]->SaveConfiguration(Cfg, Section + "\\Label" + key);
    }
  } else {
    FLine->SaveConfiguration(Cfg, Section + "\\Display");
    if (FMember.Style == asBorders) FLabels[0]->SaveConfiguration(Cfg, Section + "\\Label");
  }
}

void TLayerAreaCfg::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                          const std::string& Description) {
  if (!Cfg) return;
  const TAreaMember& m = FMember;
  Cfg->RegisterFrame(Section, Description, m.Caption, TOnActivateCfgUniFrame([&m](ICfgUniFrame* F) {
    const std::vector<std::string> quality{"společná", "standardní", "vysoká"};
    if (m.Style == asOutline) {
      F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
      F->ScaleRange(1, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{100, 0});
      F->Combo(2, 0, "RenderQuality", "Kvalita kresby", "", quality, 80, 0);
      return;
    }
    F->WindowCheck(0, 0, "Draw", "Kreslení", "", true);
    F->WindowCheck(0, 1, "Ident", "Identifikace", "", true);
    if (m.Style == asLevels) {
      F->WindowCheck(1, 0, "VillageECDraw", "Kreslení obcí s RP", "", true);
      F->WindowCheck(1, 1, "VillageECIdent", "Identifikace obcí s RP", "", true);
      F->WindowCheck(2, 0, "VillageECBorderDraw", "Kreslení hranic obcí s RP", "", true);
      F->WindowCheck(2, 1, "VillageECLabelDraw", "Kreslení popisu obcí s RP", "", false);
      F->WindowCheck(3, 0, "VillageDraw", "Kreslení obcí", "", true);
      F->WindowCheck(3, 1, "VillageIdent", "Identifikace obcí", "", true);
      F->WindowCheck(4, 0, "VillageBorderDraw", "Kreslení hranic obcí", "", true);
      F->WindowCheck(4, 1, "VillageLabelDraw", "Kreslení popisu obcí", "", false);
      F->ScaleRange(5, 0, "ScaleRange", "Zobrazovat v rozsahu", "", MemberScaleRange(m));
      F->Combo(6, 0, "LocalizationMode", "Způsob vyhledávání",
               "vyhledá objekt obce/objekt obce s rozšířenou působností pokud existuje",
               {"obce", "obce s rozšířenou působností"}, 200, 0);
      F->Combo(7, 0, "RenderQuality", "Kvalita kresby", "", quality, 80, 0);
      return;
    }
    if (m.Style == asBorders) {
      F->WindowCheck(1, 0, "BorderDraw", "Kreslení hranice", "", true);
      F->WindowCheck(1, 1, "LabelDraw", "Kreslení popisky", "", false);
      F->ScaleRange(2, 0, "ScaleRange", "Zobrazovat v rozsahu", "", MemberScaleRange(m));
      F->Combo(3, 0, "RenderQuality", "Kvalita kresby", "", quality, 80, 0);
      return;
    }
    int row = 1;
    for (const TAreaLevelType& t : m.Types) F->WindowCheck(row++, 0, std::string("Draw") + t.Key, t.Name, "", true);
    F->WindowCheck(row++, 0, "LabelDraw", "Kreslení popisek", "", true);
    F->ScaleRange(row++, 0, "ScaleRange", "Zobrazovat v rozsahu", "", TMapScaleRange{0, 0});
    F->Combo(row, 0, "RenderQuality", "Kvalita kresby", "", quality, 80, 0);
  }));
  if (m.Kind == ltWtr) {
    FAreas[0]->RegisterConfiguration(Cfg, Section + "\\AttribG", Description + "\\Povrchové vedení");
    FAreas[1]->RegisterConfiguration(Cfg, Section + "\\AttribU", Description + "\\Zakryté vedení");
    static const char* const words[3] = {"říčních toků", "říček, potoků", "jezer, rybníků"};
    for (int t = 0; t < 3; ++t)
      FLabels[static_cast<std::size_t>(t)]->RegisterConfiguration(
          Cfg, Section + "\\Label" + m.Types[static_cast<std::size_t>(t)].Key,
          Description + "\\Popisky " + words[t], std::string("Popisky ") + words[t]);
  } else if (m.Kind == ltGrn) {
    static const char* const words[3] = {"lesů", "luk, sadů, zahrad", "hospodářské půdy"};
    for (int t = 0; t < 3; ++t) {
      const std::string key = m.Types[static_cast<std::size_t>(t)].Key;
      FAreas[static_cast<std::size_t>(t)]->RegisterConfiguration(Cfg, Section + "\\Attrib" + key,
                                                                 Description + "\\Atributy " + words[t]);
      FLabels[static_cast<std::size_t>(t)]->RegisterConfiguration(Cfg, Section + "\\Label" + key,
                                                                  Description + "\\Popisky " + words[t],
                                                                  std::string("Popisky ") + words[t]);
    }
  } else if (m.Style == asLevels) {
    FLevelLines[1]->RegisterConfiguration(Cfg, Section + "\\DisplayVillageEC", Description + "\\Atributy obcí s RP");
    FLevelLines[0]->RegisterConfiguration(Cfg, Section + "\\DisplayVillage", Description + "\\Atributy obcí");
    FLabels[1]->RegisterConfiguration(Cfg, Section + "\\VillageEcLabel", Description + "\\Popiska obcí s RP",
                                      "Atributy popisky");
    FLabels[0]->RegisterConfiguration(Cfg, Section + "\\VillageLabel", Description + "\\Popiska obcí",
                                      "Atributy popisky");
  } else {
    FLine->RegisterConfiguration(Cfg, Section + "\\Display", Description + "\\Atributy");
    if (m.Style == asBorders)
      FLabels[0]->RegisterConfiguration(Cfg, Section + "\\Label", Description + "\\Popiska", "Atributy popisky");
  }
}

void TLayerAreaCfg::WDADefine(const Ref<IldItem>& RootItem) {
  // Without its pile table the layer has nothing to draw or switch: a branch would only move the
  // rows of the layers below it.
  if (!RootItem || !FLayer || !FLayer->ExistsPileFile()) return;
  Ref<IldItem> layer = RootItem->AddItem("Layer", TVariant(std::string(FMember.Sign)));
  layer->SetText(FMember.Caption);
  layer->SetTextStyle(FontStyleBit(fsBold));
  layer->SetChangeOrderEnabled(true);
  layer->SetDrawVisible(true);
  const bool dataExists = FLayer && FLayer->ExistsDataFile();
  layer->SetIdentVisible(FMember.Style == asBorders || FMember.Style == asLevels ||
                         (FMember.Style == asFilled && dataExists));
  layer->SetCfgFrame(LayerSection());
  auto handlers = [this](const Ref<IldItem>& Item) {
    Item->SetOnLoadValue([this](TWdaActionType A, IldItem* I, TWinID W) { return WDALoadValue(A, I, W); });
    Item->SetOnSaveValue([this](TWdaActionType A, IldItem* I, TWinID W, bool V) { WDASaveValue(A, I, W, V); });
  };
  handlers(layer);
  if (FMember.Style == asOutline) return;
  auto child = [&](const std::string& Name, const std::string& Text) {
    Ref<IldItem> item = layer->AddItem(Name, TVariant());
    item->SetText(Text);
    item->SetDrawVisible(true);
    handlers(item);
  };
  if (FMember.Style == asBorders) {
    child("Border", "hranice");
    child("Label", "popiska");
    return;
  }
  if (FMember.Style == asLevels) {
    auto group = [&](const std::string& Name, const std::string& Text, const std::string& Border,
                     const std::string& Label) {
      Ref<IldItem> item = layer->AddItem(Name, TVariant());
      item->SetText(Text);
      item->SetDrawVisible(true);
      item->SetIdentVisible(true);
      handlers(item);
      for (const auto& [n, t] : {std::pair{Name + "Border", Border}, std::pair{Name + "Label", Label}}) {
        Ref<IldItem> c = item->AddItem(n, TVariant());
        c->SetText(t);
        c->SetDrawVisible(true);
        handlers(c);
      }
    };
    group("VillageEC", "Obce s rozšířenou působností", "Hranice obcí s rozšířenou působností",
          "Popisky obcí s rozšířenou působností");
    group("Village", "Obce", "Hranice obcí", "Popisky obcí");
    return;
  }
  for (const TAreaLevelType& t : FMember.Types) child(t.Key, t.Name);
  child("Label", "Popisky");
}

bool TLayerAreaCfg::WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID) {
  if (!Item) return false;
  const std::string name = Item->Name();
  if (FMember.Style == asOutline) return Action == atDraw ? GetDraw(WinID) : true;
  if (FMember.Style == asLevels) {
    if (Action != atDraw && Action != atIdent) return false;
    if (name == "Layer") return Action == atDraw ? GetDraw(WinID) : Win(FIdent, WinID);
    for (std::size_t t = 0; t < FMember.Types.size(); ++t) {
      const std::string key = FMember.Types[t].Key;
      const int type = static_cast<int>(t);
      if (name == key) return Action == atDraw ? GetLevelDraw(WinID, type) : GetLevelIdent(WinID, type);
      if (Action != atDraw) continue;
      if (name == key + "Border") return GetLevelBorderDraw(WinID, type);
      if (name == key + "Label") return GetLevelLabelDraw(WinID, type);
    }
    return false;
  }
  if (FMember.Style == asBorders) {
    if (Action == atIdent) return Win(FIdent, WinID);
    if (Action == atActive) return true;
    if (Action != atDraw) return false;
    if (name == "Layer") return GetDraw(WinID);
    if (name == "Border") return GetBorderDraw(WinID);
    if (name == "Label") return GetLabelDraw(WinID);
    return true;
  }
  if (name == "Layer") {
    if (Action == atDraw) return GetDraw(WinID);
    if (Action == atIdent) return GetIdent(WinID);
    return false;
  }
  if (Action != atDraw) return false;
  if (name == "Label") return GetLabelDraw(WinID);
  for (std::size_t t = 0; t < FMember.Types.size(); ++t)
    if (name == FMember.Types[t].Key) return GetLevelDraw(WinID, static_cast<int>(t));
  return false;
}

void TLayerAreaCfg::WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value) {
  if (!Item) return;
  const std::string name = Item->Name();
  if (FMember.Style == asOutline) {
    if (Action == atDraw) SetDraw(WinID, Value);
    return;
  }
  if (FMember.Style == asLevels) {
    if (Action != atDraw && Action != atIdent) return;
    if (name == "Layer") {
      if (Action == atDraw) SetDraw(WinID, Value);
      else SetWin(FIdent, WinID, Value);
      return;
    }
    for (std::size_t t = 0; t < FMember.Types.size(); ++t) {
      const std::string key = FMember.Types[t].Key;
      const int type = static_cast<int>(t);
      if (name == key) {
        if (Action == atDraw) SetLevelDraw(WinID, type, Value);
        else SetLevelIdent(WinID, type, Value);
      }
      if (Action != atDraw) continue;
      if (name == key + "Border") SetLevelBorderDraw(WinID, type, Value);
      if (name == key + "Label") SetLevelLabelDraw(WinID, type, Value);
    }
    return;
  }
  if (FMember.Style == asBorders) {
    if (Action == atIdent) SetWin(FIdent, WinID, Value);
    if (Action != atDraw) return;
    if (name == "Layer") SetDraw(WinID, Value);
    if (name == "Border") SetBorderDraw(WinID, Value);
    if (name == "Label") SetLabelDraw(WinID, Value);
    return;
  }
  if (name == "Layer") {
    if (Action == atDraw) SetDraw(WinID, Value);
    if (Action == atIdent) SetIdent(WinID, Value);
    return;
  }
  if (Action != atDraw) return;
  if (name == "Label") SetLabelDraw(WinID, Value);
  for (std::size_t t = 0; t < FMember.Types.size(); ++t)
    if (name == FMember.Types[t].Key) SetLevelDraw(WinID, static_cast<int>(t), Value);
}

// --- TLayerArea -----------------------------------------------------------------------------------

TLayerArea::TLayerArea(const TAreaMember& Member) : TLayerComm(Member.Kind), FMember(Member) {}

TLayerArea::~TLayerArea() {
  if (FReplayListener) RemoveArchiveReplayListener(FReplayListener);
  if (FAreaCfg) FAreaCfg->Detach();
}

Ref<TLayerArea> TLayerArea::CreateWithCfg(const TAreaMember& Member) {
  Ref<TLayerArea> layer = MakeRef<TLayerArea>(Member);
  layer->FAreaCfg = MakeRef<TLayerAreaCfg>(Member, layer.get());
  layer->SetLayerCfg(layer->FAreaCfg);
  return layer;
}

std::string TLayerArea::DatabaseName() {
  if (!FDatabaseName.empty()) return FDatabaseName;
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

void TLayerArea::Activate() {
  const std::string db = DatabaseName();
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session;
  try {
    if (jiv) session = jiv->SessionOpen("applic");
  } catch (...) {
    session = nullptr;
  }
  if (session) FPileFile = TPileFile::Attach(session, db, FMember.PileTable(), "", false);
  if (FMember.Style == asOutline) return;
  FObjFile = TGrfFile::PublicAttach(FMember.Kind, db, FMember.ObjTable(), "");
  FDataFile = TAreaDataFile::Attach(FMember, db);
  if (FMember.Kind == ltDst) FWardFile = TCodeFile::Attach(ftWard, db, "District_Wrd", false);
  if (FMember.Kind == ltSec && !FReplayListener) FReplayListener = SecListenToReplays(*this);
  if (TTWIdent* w = IdentWindow()) RegisterAreaIdentFrame(*w, FMember.Kind, true);
}

void TLayerArea::LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TLayerComm::LoadLayerConfiguration(Cfg, Section);
  if (FMember.Kind == ltSec) RegisterSecActions(*this);
}

void TLayerArea::Deactivate() {
  if (FReplayListener) RemoveArchiveReplayListener(FReplayListener);
  FReplayListener = 0;
  if (TTWIdent* w = IdentWindow(); w && FMember.Style != asOutline) RegisterAreaIdentFrame(*w, FMember.Kind, false);
  if (FPileFile) FPileFile->Close();
  if (FObjFile) FObjFile->Close();
  if (FDataFile) FDataFile->Close();
  if (FWardFile) FWardFile->Close();
  FWardFile = nullptr;
  FPileFile = nullptr;
  FObjFile = nullptr;
  FDataFile = nullptr;
}

bool TLayerArea::ExistsPileFile() { return FPileFile && FPileFile->GetTableExists(); }
bool TLayerArea::ExistsObjFile() { return FObjFile && FObjFile->GetTableExists(); }
bool TLayerArea::ExistsDataFile() { return FDataFile && FDataFile->Exists(); }

TPalette TLayerArea::DrawPalette(const std::string&) {
  if (FPileFile && FPileFile->GetTableExists()) return FPileFile->GetPalette();
  TPalette p;
  DefaultPalette(p);
  return p;
}

std::string TLayerArea::DataFileInfo() {
  // The bordered members describe their attribute table (the regions' code list keeps none).
  if (FMember.Style == asBorders || FMember.Style == asLevels) return FDataFile ? FDataFile->AppInfo() : std::string();
  return FPileFile ? FPileFile->GetAppData("Info") : std::string();
}

bool TLayerArea::Visible(bool Switch, const Ref<IMapCanvas>& Canvas) {
  if (!Switch || !Canvas || !FAreaCfg) return false;
  Ref<IMapProjection> pr = Canvas->Projection();
  return pr && InScaleRange(FAreaCfg->ScaleRange(), pr->Scale());
}

TReadResult TLayerArea::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  // A database without the layer's tables has nothing to draw, and no fault to report per redraw.
  if (!FAreaCfg || !ExistsPileFile() || !Visible(FAreaCfg->GetDraw(WinID), Canvas)) return lrOK;
  TReadResult result = lrOK;
  try {
    Ref<IMapProjection> pr = Canvas->Projection();
    const TPalette palette = FPileFile->GetPalette();
    IMapCanvas* c = Canvas.get();
    Ref<IMapCanvasWindow> window = QueryInterface<IMapCanvasWindow>(Canvas);
    std::vector<std::uint16_t> levels = FAreaCfg->LevelList(WinID);
    TPileKindArray kinds;
    TTextCfg label;
    if (FMember.Style == asFilled) {
      kinds.push_back(pkArea);
      if (FAreaCfg->GetLabelDraw(WinID)) kinds.push_back(pkText);
    } else if (FMember.Style == asLevels) {
      kinds = {pkLine, pkText};
    } else {
      SetPen(c, palette, FAreaCfg->LineDisplay()->Display());
      if (FMember.Style == asBorders) {
        label = FAreaCfg->GetLabelDisplay(0)->Display();
        SetFont(c, palette, label);
        if (FAreaCfg->GetBorderDraw(WinID)) kinds.push_back(pkLine);
        if (FAreaCfg->GetLabelDraw(WinID)) kinds.push_back(pkText);
        // Nothing switched on reads nothing.
        if (kinds.empty()) return lrOK;
      } else {
        kinds.push_back(pkLine);
      }
    }
    int counter = 0;
    const TPileBeforeLevelProc before = [&](std::uint16_t Level, std::uint8_t Kind, bool& Read) {
      counter = 0;
      if (FMember.Style == asLevels) {
        // Each level type in its own style; its border and its label have their own switches.
        const int type = FMember.TypeOfLevel(Level);
        SetPen(c, palette, FAreaCfg->LevelLineDisplay(type)->Display());
        label = FAreaCfg->GetLabelDisplay(type)->Display();
        SetFont(c, palette, label);
        if ((Kind & 0x7F) == pkLine) Read = FAreaCfg->GetLevelBorderDraw(WinID, type);
        if ((Kind & 0x7F) == pkText) Read = FAreaCfg->GetLevelLabelDraw(WinID, type);
        return;
      }
      if (FMember.Style != asFilled) return;
      const int type = FMember.TypeOfLevel(Level);
      if ((Kind & 0x7F) == pkArea) {
        if (Ref<IObjAreaCfg> a = FAreaCfg->GetDisplay(Level)) SetBrush(c, palette, a->Display());
      } else if ((Kind & 0x7F) == pkText) {
        label = FAreaCfg->GetLabelDisplay(type)->Display();
        SetFont(c, palette, label);
      }
    };
    const TPileElementProc element = [&](const Ref<IPileElement>& E) {
      ++counter;
      const bool announce = window && FMember.Style != asOutline;
      if (announce) {
        if (FMember.Style == asBorders || FMember.Style == asLevels)
          window->ObjectBegin(FMember.Kind, "", TGrfIdt::Make(3, E->Level(), 0, E->Number()), TMapCoordF{0, 0});
        else
          window->ObjectBegin(FMember.Kind, "", E->Idt(), E->Origin());
      }
      if (E->Kind() == pkText) {
        if (Ref<IPileText> t = QueryInterface<IPileText>(E)) {
          if (FMember.Style == asFilled || FMember.Style == asLevels)
            label = FAreaCfg->GetLabelDisplay(FMember.TypeOfLevel(E->Level()))->Display();
          t->SymbolRotation(c, label.Rotation);
        }
      }
      E->DrawDescription(c);
      if (announce) window->ObjectEnd();
    };
    const TPileAfterLevelProc after = [&](std::uint16_t, std::uint8_t, bool& Stop) { AfterGroup(counter, Stop); };
    result = FPileFile->ReadRect(pmNone, "", levels, kinds, pr->MapSize(1, muPixel), pr->BoundingRect(), before,
                                 element, after, true);
    if (result == lrError && Target == twPaint)
      LayerDrawingReportAdd(FMember.PileTable() + ": " + FPileFile->FetchLastErrorStr());
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TLayerArea: Error in Draw (%s)", std::string(e.what()));
    result = lrError;
  }
  return result;
}

TReadResult TLayerArea::Preview(const Ref<IMapCanvas>& Canvas) {
  if (!Canvas || !ExistsPileFile() || !FAreaCfg) return lrOK;
  Ref<IMapProjection> pr = Canvas->Projection();
  if (!pr) return lrOK;
  IMapCanvas* c = Canvas.get();
  const TPalette palette = FPileFile->GetPalette();
  std::vector<std::uint16_t> levels;
  TPileKindArray kinds;
  Ref<IMapCanvasWindow> window = QueryInterface<IMapCanvasWindow>(Canvas);
  TPileBeforeLevelProc before;
  switch (FMember.Style) {
    case asFilled:
      if (FMember.Kind == ltWtr)
        levels = {20};
      else
        for (const TAreaLevelType& t : FMember.Types) levels.push_back(t.Level);
      kinds = {pkArea};
      before = [&](std::uint16_t Level, std::uint8_t, bool&) { SetBrush(c, palette, FAreaCfg->DefaultDisplay(Level)); };
      break;
    case asBorders:
    case asLevels:
      SetPen(c, palette, PreviewLine(FMember));
      c->GetBrush()->AssignSolid(PaletteColorAlpha(c, palette, 0, 0));
      // Of the municipalities only the areas of extended powers.
      levels = {FMember.Style == asLevels ? FMember.Types.back().Level : MainLevel()};
      kinds = {pkLine, pkArea};
      break;
    case asOutline:
      SetPen(c, palette, TLineCfg{dsSolid, TMapSize{1.2, muPoint}, 12, 128});
      levels = {1};
      kinds = {pkLine};
      break;
  }
  const TPileElementProc element = [&](const Ref<IPileElement>& E) {
    const bool announce = window && (FMember.Style == asBorders || FMember.Style == asLevels);
    if (announce) window->ObjectBegin(FMember.Kind, "", TGrfIdt::Make(3, E->Level(), 0, E->Number()), TMapCoordF{0, 0});
    E->DrawDescription(c);
    if (announce) window->ObjectEnd();
  };
  return FPileFile->ReadRect(pmNone, "", levels, kinds, pr->MapSize(1, muPixel), pr->BoundingRect(), before, element,
                             nullptr, true);
}

TReadResult TLayerArea::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                              const Ref<IMapObjects>& Objects) {
  if (FMember.Style == asOutline || !FAreaCfg) return lrOK;
  if (!ExistsObjFile() || !Visible(FAreaCfg->GetIdent(WinID), Canvas)) return lrOK;
  // The layers activate before the identification window exists: their page is registered by
  // the first identification, before the window lists what was found.
  if (TTWIdent* w = IdentWindow(); w && !w->GetLayerFrame(FMember.Kind)) RegisterAreaIdentFrame(*w, FMember.Kind, true);
  if (!FPileFile) return lrError;
  const TMapRectF b = MapRectBounds(Rect);
  const TMapCoordF centre{(b.P1.Y + b.P2.Y) / 2, (b.P1.X + b.P2.X) / 2};
  int counter = 0;
  const std::vector<std::uint16_t> levels =
      FMember.Style == asLevels ? FAreaCfg->IdentLevels(WinID) : FAreaCfg->LevelList(WinID);
  const bool bordered = FMember.Style == asBorders || FMember.Style == asLevels;
  const TPileElementProc element = [&](const Ref<IPileElement>& E) {
    ++counter;
    Ref<IPileArea> area = QueryInterface<IPileArea>(E);
    if (!area || !PointInLines(centre, area->Description())) return;
    Ref<IGrfObject> obj;
    if (bordered)
      obj = GetAreaObject(E->Number(), E->Level());
    else if (E->Specif() > 0)
      obj = GetAreaObject(E->Specif());
    else if (FObjFile)
      obj = FObjFile->ObjectReadGrf(E->Idt());
    if (obj && Objects) Objects->Add(obj);
  };
  bool stop = false;
  const TPileAfterLevelProc after = [&](std::uint16_t, std::uint8_t, bool& Stop) { AfterGroup(counter, Stop); };
  const TReadResult r = FPileFile->ReadRect(pmNone, "", levels, TPileKindArray{pkArea}, 0, TMapRectF{centre, centre, 0},
                                            nullptr, element, bordered ? after : nullptr, true);
  if (!bordered) AfterGroup(counter, stop);
  if (r == lrError) LayerDrawingReportAdd(FMember.PileTable() + ": " + FPileFile->FetchLastErrorStr());
  return r;
}

TReadResult TLayerArea::FindText(const std::string& Text, const Ref<IMapObjects>& Objects) {
  if (FMember.Style == asOutline || !FDataFile) return lrOK;
  if (FMember.Style == asFilled && (!ExistsObjFile() || !ExistsDataFile())) return lrOK;
  const int max = LayerFindTextMax();
  auto add = [&](std::int32_t Number) {
    if (Ref<IGrfObject> o = GetAreaObject(Number); o && Objects) Objects->Add(o);
  };
  if (FMember.Style == asBorders || FMember.Style == asLevels) {
    // The number first, then the names that begin with the text.
    char* end = nullptr;
    const long n = Text.empty() ? 0 : std::strtol(Text.c_str(), &end, 10);
    TAreaRec rec;
    if (end && *end == 0 && n > 0 && FDataFile->GetData(static_cast<std::int32_t>(n), rec)) add(rec.Number);
  }
  TAreaRecs hits;
  if (!FDataFile->FindPrefix(Text, max, hits)) return FMember.Style == asFilled ? lrOK : lrError;
  for (const TAreaRec& r : hits) add(r.Number);
  return lrOK;
}

TAreaRec TLayerArea::GetData(std::int32_t Number) {
  TAreaRec r;
  if (FDataFile) FDataFile->GetData(Number, r);
  return r;
}

std::string TLayerArea::GetName(std::int32_t Number, const std::string& Default) {
  TAreaRec r;
  if (!FDataFile || !FDataFile->GetData(Number, r) || r.Number <= 0) return Default;
  return r.Name;
}

Ref<IGrfObject> TLayerArea::GetAreaObject(std::int32_t Number, std::uint16_t Level) {
  if (!FObjFile || Number == 0 || FMember.Style == asOutline) return nullptr;
  if (FMember.Style == asBorders || FMember.Style == asLevels) {
    if (Level == 0 || FMember.TypeOfLevel(Level) < 0) Level = MainLevel();
    Ref<IGrfObject> o = FObjFile->ObjectReadGrf(TGrfIdt::Make(3, Level, 0, Number));
    if (o) o->SetLayerType(FMember.Kind);
    return o;
  }
  auto area = MakeRef<tObjArea>();
  area->SetLayerType(FMember.Kind);
  if (FMember.Kind == ltGrn) {
    area->SetIdt(TGrfIdt::Make(3, 0, Number, 0));
  } else {
    area->SetTableName(FObjFile->FetchFullName().TableName);
    area->SetIdt(TGrfIdt::Make(3, 0, 0, Number));
  }
  area->SetLabelText(0, GetName(Number, ""));
  for (const TAreaLevelType& t : FMember.Types) {
    for (std::uint16_t level : {t.Level, t.CoveredLevel}) {
      if (level == 0) continue;
      TGrfIdt idt = area->Idt();
      idt.Level = t.Level;
      area->SetIdt(idt);
      FObjFile->ReadObjectsSpecif(pmNone, "", Number, level, "", [&](const Ref<IGrfObject>& O) {
        if (Ref<IGrfArea> a = QueryInterface<IGrfArea>(O))
          for (int e = 0; e < a->ElementCount(); ++e) area->ElementAdd(a->GetElementCoords(e));
      });
    }
  }
  if (area->ElementCount() == 0) return nullptr;
  return area;
}

Ref<IViewObject> TLayerArea::GetObject(const TGrfIdt& Idt) {
  if (FMember.Style == asLevels) return QueryInterface<IViewObject>(GetAreaObject(Idt.Number, Idt.Level));
  if (FMember.Kind == ltGrn) return FObjFile ? QueryInterface<IViewObject>(FObjFile->ObjectReadGrf(Idt)) : nullptr;
  return QueryInterface<IViewObject>(GetAreaObject(Idt.Number));
}

std::string TLayerArea::ObjectName(const std::string&, const TGrfIdt& Idt) {
  if (FMember.Style == asOutline) return {};
  if (FMember.Style == asBorders) return GetName(Idt.Number, "");
  if (FMember.Style == asLevels) return GetName(Idt.Number, "") + (Idt.Level == 121 ? " s RP" : "");
  if (Idt.Kind < 1 || Idt.Kind > 9) return "Neznámý druh objektu";
  const int t = FMember.TypeOfLevel(Idt.Level);
  if (t < 0) return "Neznámá vrstva objektu";
  return GetName(Idt.Specif, FMember.Types[static_cast<std::size_t>(t)].Name);
}

std::string TLayerArea::ObjectName(const Ref<IGrfObject>& Obj) {
  if (!Obj || FMember.Style == asOutline) return {};
  if (FMember.Style == asBorders) return Obj->GetLabelText(0);
  if (FMember.Style == asLevels) return Obj->GetLabelText(0) + (Obj->Idt().Level == 121 ? " s RP" : "");
  const TGrfIdt idt = Obj->Idt();
  if (idt.Kind < 1 || idt.Kind > 9) return "Neznámý druh objektu";
  const int t = FMember.TypeOfLevel(idt.Level);
  if (t < 0) return "Neznámá vrstva objektu";
  const std::string label = Obj->GetLabelText(0);
  return label.empty() ? FMember.Types[static_cast<std::size_t>(t)].Name : label;
}

void TLayerArea::ObjectInfo(const Ref<IGrfObject>& Obj, TStringList& Info) {
  if (!Obj || FMember.Style == asOutline) return;
  // The regions, districts and municipalities say what every layer says of an object.
  if (FMember.Kind == ltReg || FMember.Kind == ltTws || FMember.Kind == ltVlg) {
    TLayerComm::ObjectInfo(Obj, Info);
    return;
  }
  if (FMember.Kind == ltDst) {
    const std::int32_t number = Obj->Number();
    Info.Add("Název: " + GetName(number, ""));
    Info.Add("Obvod: " + GetWardName(GetData(number).Ward, ""));
    Info.Add("Poř. číslo: " + FormatNumber(number, 3, false));
    Info.Add("Výměra: " + FormatNumber(Obj->AreaSize(), 0, false) + " m2");
    return;
  }
  // The green areas' objects carry their number in Specif.
  const std::int32_t number = FMember.Kind == ltGrn ? Obj->Idt().Specif : Obj->Number();
  const std::string name = FMember.Kind == ltWtr || FMember.Kind == ltSec ? Obj->GetLabelText(0) : GetName(number, "");
  Info.Add("Název: " + name);
  Info.Add("Číslo: " + FormatNumber(number, 3, false));
  if (FMember.Kind == ltCad)
    Info.Add("Původní číslo: " + FormatNumber(GetData(number).OldNumber, 3, false));
  Info.Add("Výměra: " + FormatNumber(Obj->AreaSize(), 0, false) + " m2");
}

std::int32_t TLayerArea::Locate(const Ref<IGrfObject>& GrfObj, double Share) {
  return LocateOnLevel(GrfObj, Share, MainLevel());
}

std::int32_t TLayerArea::LocatePoint(const TMapCoordF& Coord) { return LocatePointOnLevel(Coord, MainLevel()); }

TIntersections TLayerArea::LineIntersection(const TLines& Lines) { return LineIntersectionOnLevel(Lines, MainLevel()); }

namespace {
bool Locates(const TAreaMember& M, std::uint16_t Level) {
  return (M.Style == asBorders || M.Style == asLevels) && M.TypeOfLevel(Level) >= 0;
}
}  // namespace

std::int32_t TLayerArea::LocateOnLevel(const Ref<IGrfObject>& GrfObj, double Share, std::uint16_t Level) {
  if (!Locates(FMember, Level)) return 0;
  return static_cast<std::int32_t>(TLayerComm::LocateArea1(FObjFile, Level, Share, GrfObj));
}

std::int32_t TLayerArea::LocatePointOnLevel(const TMapCoordF& Coord, std::uint16_t Level) {
  if (!Locates(FMember, Level)) return 0;
  return static_cast<std::int32_t>(TLayerComm::LocateArea2(FPileFile, Level, Coord));
}

TIntersections TLayerArea::LineIntersectionOnLevel(const TLines& Lines, std::uint16_t Level) {
  TIntersections list;
  if (Locates(FMember, Level)) TLayerComm::LineIntersectionInternall(FObjFile, Level, list, Lines);
  return list;
}

std::int32_t TLayerArea::GetNumber(const std::string& Name) {
  TAreaRec r;
  return FDataFile && FDataFile->GetByName(Name, r) ? r.Number : -1;
}

bool TLayerArea::ExistsArea(std::int32_t Number) { return GetData(Number).Number != 0; }

bool TLayerArea::ExistsWardFile() { return FWardFile && FWardFile->GetTableExists(); }

std::string TLayerArea::GetWardName(std::int32_t Ward, const std::string& Default) {
  if (!ExistsWardFile()) return {};
  return FWardFile->Name("Ward", Ward, Default);
}

Ref<IGrfObject> TLayerArea::LocalizedArea(std::int32_t Number) {
  if (FMember.Style == asLevels && FAreaCfg && FAreaCfg->LocalizeExtended() && GetData(Number).EC)
    return GetAreaObject(Number, FMember.Types.back().Level);
  return GetAreaObject(Number);
}

bool TLayerArea::Select(std::int32_t& Number) {
  // The areas of influence are chosen in their own list.
  if (FMember.Kind == ltSec) return SecSelect(*this, Number);
  if (FMember.TableKind == atkNone || FMember.TableKind == atkWtr) return false;
  TJivError error;
  const std::string db = DatabaseName();
  if (FMember.TableKind == atkCodes) {
    // Regions and green areas are codes of one list, chosen in its browser.
    Ref<TAreaDataFile> file = TAreaDataFile::Open(FMember, db, false, error);
    if (!file) {
      MessageJivTableError(db, FMember.DataTable, error.ToString());
      return false;
    }
    file->Close();
    const bool region = FMember.Kind == ltReg;
    return TBrwCodeFile::Select(region ? ftRegion : ftGrn, db, FMember.DataTable, region ? "Region" : "Green", Number);
  }
  // A table of its own: the browser moves its cursor.
  Ref<TAreaDataFile> file = TAreaDataFile::Open(FMember, db, false, error);
  if (!file) {
    MessageJivTableError(db, FMember.DataTable, error.ToString());
    return false;
  }
  const bool chosen = file->Browse(Number, FMember.Caption, FMember.Sign);
  file->Close();
  return chosen;
}

bool TLayerArea::MultiSelect(std::vector<std::int32_t>& Numbers) {
  const std::string db = DatabaseName();
  if (FMember.TableKind == atkCodes) {
    // Regions, green areas and areas of influence are codes of one list.
    TJivError error;
    Ref<TAreaDataFile> file = TAreaDataFile::Open(FMember, db, false, error);
    if (!file) {
      MessageJivTableError(db, FMember.DataTable, error.ToString());
      return false;
    }
    file->Close();
    const TjivFileType type = FMember.Kind == ltReg ? ftRegion : FMember.Kind == ltSec ? ftSec : ftGrn;
    const char* code = FMember.Kind == ltReg ? "Region" : FMember.Kind == ltSec ? "Sector" : "Green";
    return TBrwCodeFile::MultiSelect(type, db, FMember.DataTable, code, Numbers);
  }
  if (FMember.TableKind == atkNone || FMember.TableKind == atkWtr) return false;
  TJivError error;
  Ref<TAreaDataFile> file = TAreaDataFile::Open(FMember, db, false, error);
  if (!file) {
    MessageJivTableError(db, FMember.DataTable, error.ToString());
    return false;
  }
  std::string tempName;
  Ref<TAreaDataFile> temp = TAreaDataFile::OpenTemp(FMember, db, tempName, error);
  if (!temp) {
    file->Close();
    switch (FMember.TableKind) {
      case atkCad: MessageWarning("Selektivní soubor katastrů nevytvořen!"); break;
      case atkTws: MessageWarning("Selektivní číselník okresů nevytvořen!"); break;
      case atkVlg: MessageWarning("Selektivní číselník obcí nevytvořen!"); break;
      default: MessageJivTableError(db, tempName, error.ToString()); break;
    }
    return false;
  }
  // The areas chosen before start marked: those the table holds, as it stores them. Numbers are
  // copied record by record, so no outside text reaches a statement.
  for (std::int32_t n : Numbers) {
    TAreaRec r;
    if (file->GetData(n, r)) temp->Write(r);
  }
  bool chosen = false;
  std::vector<std::int32_t> marked;
  {
    Ref<IjivDataSource> list = file->Table()->FetchDataSource()->Duplicate();
    Ref<IjivDataSource> sel = temp->Table()->FetchDataSource();
    list->SetActiveIndex("Name");
    chosen = TbrwMulti::MultiSelect(list, sel, AreaListWizards(FMember), FMember.Sign, "", FMember.Caption);
    if (chosen) {
      TAreaRecs recs;
      temp->ReadAll(recs, false);
      for (const TAreaRec& r : recs) marked.push_back(r.Number);
    }
  }
  temp->Close();
  file->Close();
  if (!chosen) return false;
  Numbers = std::move(marked);
  return true;
}

bool TLayerArea::SelectWard(std::int32_t& Ward) {
  if (FMember.Kind != ltDst) return false;
  if (!ExistsWardFile()) {
    MessageWarning("Číselník obvodů nenalezen!");
    return false;
  }
  return TBrwCodeFile::Select(ftWard, DatabaseName(), "District_Wrd", "Ward", Ward);
}

bool TLayerArea::MultiSelectWard(std::vector<std::int32_t>& Wards) {
  if (FMember.Kind != ltDst) return false;
  if (!ExistsWardFile()) {
    MessageWarning("Číselník obvodů nenalezen!");
    return false;
  }
  return TBrwCodeFile::MultiSelect(ftWard, DatabaseName(), "District_Wrd", "Ward", Wards);
}

bool TLayerArea::SectorsExist() { return FMember.Kind == ltSec && ExistsPileFile(); }

std::int32_t TLayerArea::LocateSector(const TMapCoordF& Coord) {
  return FMember.Kind == ltSec && ExistsPileFile() ? LocatePoint(Coord) : 0;
}

std::string TLayerArea::SectorName(std::int32_t Sector, const std::string& Default) {
  return FMember.Kind == ltSec ? GetName(Sector, Default) : Default;
}

std::string TLayerArea::SectorRightPath(std::int32_t Sector) { return "Sec\\" + std::to_string(Sector); }

bool TLayerArea::HasRight(std::int32_t Sector) {
  Ref<ISysAdminMgr> admin = TablesSysAdmin();
  Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  return rights && rights->HasRight(SectorRightPath(Sector));
}

void RegisterAreaLayers() {
  for (const TAreaMember* m : AreaMembers())
    RegisterLayerClass(m->Kind, [m] { return Ref<IViewLayer>(TLayerArea::CreateWithCfg(*m)); });
}

}  // namespace korvi
