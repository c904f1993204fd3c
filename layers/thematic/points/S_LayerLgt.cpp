#include "layers/thematic/points/S_LayerLgt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "config/I_CfgFrame.h"
#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/F_BrwCodeFile.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "dbaccess/tables/R_FilterConditions.h"
#include "layers/thematic/points/Fr_LgtIdent.h"
#include "layers/thematic/points/O_LgtConnect.h"
#include "layers/thematic/points/Tb_LgtConnect.h"
#include "shell/gui/MapGUI.h"
#include "shell/startup/MapInterface.h"
#include "shell/startup/R_ShellFilterSelect.h"
#include "layers/thematic/points/S_LayerAdr.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "mapview/T_MapWindow.h"
#include "modes/Tw_Ident.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_PileElement.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr std::uint16_t LgtLevel = 60;

std::string LgtNumber3(double V) { return FormatNumber(V, 3, false); }

TTWIdent* LgtIdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

TMapRectF Widened(const TMapRectF& R, double By) {
  return TMapRectF{TMapCoordF{R.P1.Y - By, R.P1.X - By}, TMapCoordF{R.P2.Y + By, R.P2.X + By}, 0};
}

}  // namespace

// --- TLayerLgtCfg ---------------------------------------------------------------------------------

TPointCfg TLayerLgtCfg::DefaultSymbol() { return TPointCfg{srNonZeroAngle, TMapSize{3, muDynamic}, 4, 255}; }

TTextCfg TLayerLgtCfg::DefaultInventoryNumber() {
  TTextCfg t;
  t.FontName = "Arial";
  t.Height = TMapSize{3, muDynamic};
  t.FontStyles = 0;
  t.Justification = TJustification{jhCenter, jvTop};
  t.Rotation = srNonZeroAngle;
  t.MoveY = 0;
  t.MoveX = 1;
  t.Color = 4;
  t.Opacity = 255;
  return t;
}

namespace {

const TPointLayerTexts LgtTexts{"LGT",
                                "Světelná zařízení",
                                "Symbol",
                                "symbolická značka",
                                "InventoryNumber",
                                "inventární číslo",
                                "InventoryNumberDraw",
                                "InventoryNumber",
                                "Kreslení symbolických značek",
                                "Kreslení inventárních čísel",
                                "Atributy symbolické značky",
                                "Atributy inventárního čísla"};

void LgtOwnRows(ICfgUniFrame* F) {
  F->Combo(4, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 100, lrqCommon);
  F->Combo(5, 0, "SymbolColorMode", "Barva symbolických značek", "", {"společná", "vlastní"}, 100, lcmCommon);
}

}  // namespace

// Hidden flag 1: the inventory numbers' page offers no shifts.
TLayerLgtCfg::TLayerLgtCfg()
    : TPointLayerCfg(ltLgt, LgtTexts, DefaultSymbol(), DefaultInventoryNumber(), ObjTextHideBit(thHideMove),
                     LgtOwnRows) {}

bool TLayerLgtCfg::LayerHasPile() const { return FLayer && FLayer->ExistsPileFile(); }

void TLayerLgtCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  LoadSwitches(Cfg, Section);
  LoadRenderQuality(Cfg, Section);
  LoadAttributes(Cfg, Section);
  // An unknown stored mode falls back to the common colour.
  const int m = Cfg.ReadInteger(Section, "SymbolColorMode", lcmCommon);
  FSymbolColorMode = m == lcmSelf ? lcmSelf : lcmCommon;
}

void TLayerLgtCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  SaveSwitches(Cfg, Section);
  SaveRenderQuality(Cfg, Section);
  SaveAttributes(Cfg, Section);
  Cfg.WriteByte(Section, "SymbolColorMode", FSymbolColorMode);
}

// --- TLayerLgt ------------------------------------------------------------------------------------

TLayerLgt::TLayerLgt() : TLayerComm(ltLgt) {}

TLayerLgt::~TLayerLgt() {
  if (FLgtCfg) FLgtCfg->SetLayer(nullptr);
}

Ref<TLayerLgt> TLayerLgt::CreateWithCfg() {
  Ref<TLayerLgt> layer = MakeRef<TLayerLgt>();
  layer->FLgtCfg = MakeRef<TLayerLgtCfg>();
  layer->FLgtCfg->SetLayer(layer.get());
  layer->SetLayerCfg(layer->FLgtCfg);
  return layer;
}

std::string TLayerLgt::DatabaseName() {
  if (!FDatabaseName.empty()) return FDatabaseName;
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

void TLayerLgt::Activate() {
  const std::string db = DatabaseName();
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session;
  try {
    if (jiv) session = jiv->SessionOpen("applic");
  } catch (...) {
    session = nullptr;
  }
  if (session) FPileFile = TPileFile::Attach(session, db, "Lighting_Pile", "", false);
  FDataFile = TLgtFile::Attach(db, "Lighting");
  FCodeFile = TCodeFile::Attach(ftLgtCode, db, "Lighting_Code", false);
  if (FDataFile)
    FDataFile->SetCodeNameHook([this](const std::string& List, std::int32_t N) { return GetCodeText(List, N); });
  // The browsers' and lists' columns of the three types show the code names while the layer is
  // active.
  SetLgtCodeColumnHook([this](const TWizardField& W, TjivValue& V) {
    if (V.IsNull() || !FCodeFile) return false;
    V = TjivValue(GetCodeText(W.Params, static_cast<std::int32_t>(V.AsInt64())));
    return true;
  });
  // So does the filter wizard's choice of their codes.
  ShellFilterLgtCodeHook() = [this](QWidget*, const TWizardField& W, TFilterCondition& C) {
    return FCodeFile ? LgtCodeFilterChoice(*this, W, C) : -1;
  };
  if (TTWIdent* w = LgtIdentWindow()) RegisterLgtIdentFrame(*w, true);
  // With the vector layer, its objects can be connected to a device: the mode and its toolbar.
  if (ObjLayerGrf()) {
    Ref<TMapInterface> reg = MapRegistry();
    if (Ref<IMapOMD> omd = reg ? reg->OMD() : nullptr) RegisterLgtConnectMode(*omd);
    Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
    if (gui && !gui->Active()) {
      const auto& names = gui->RegisteredToolBars();
      if (std::find(names.begin(), names.end(), TTBLgtConnect::StaticClassName) == names.end())
        RegisterLgtConnectToolBar(*gui);
    }
  }
}

void TLayerLgt::Deactivate() {
  SetLgtCodeColumnHook(nullptr);
  ShellFilterLgtCodeHook() = nullptr;
  if (TTWIdent* w = LgtIdentWindow()) RegisterLgtIdentFrame(*w, false);
  if (FPileFile) FPileFile->Close();
  if (FDataFile) {
    FDataFile->SetCodeNameHook(nullptr);
    FDataFile->Close();
  }
  if (FCodeFile) FCodeFile->Close();
  FPileFile = nullptr;
  FDataFile = nullptr;
  FCodeFile = nullptr;
}

TPalette TLayerLgt::DrawPalette(const std::string&) { return PointLayerPalette(FPileFile.get(), ExistsPileFile()); }

std::string TLayerLgt::DataFileInfo() { return FDataFile ? FDataFile->GetAppData("Info") : std::string(); }

TLightingRec TLayerLgt::GetData(std::int32_t ID) {
  TLightingRec r;
  if (FDataFile) FDataFile->RecordRead(ID, r);
  return r;
}

TLightingRec TLayerLgt::GetData(const std::string& InventoryNumber) {
  TLightingRec r;
  if (FDataFile) FDataFile->RecordRead(InventoryNumber, r);
  return r;
}

std::string TLayerLgt::GetCodeText(const std::string& CodeName, std::int32_t Number) {
  return FCodeFile && FCodeFile->GetTableExists() ? FCodeFile->Name(CodeName, Number, "") : std::string();
}

bool TLayerLgt::GetCodeTable(const std::string& CodeName, TCodeFileRecs& Recs) {
  Recs.clear();
  return FCodeFile && FCodeFile->ReadAll(CodeName, Recs);
}

bool TLayerLgt::SelectCodeNumber(const std::string& CodeName, std::int32_t& Number) {
  return TBrwCodeFile::Select(ftLgtCode, DatabaseName(), "Lighting_Code", CodeName, Number);
}

bool TLayerLgt::MutliSelectCodeNumber(const std::string& CodeName, std::vector<std::int32_t>& Numbers) {
  return TBrwCodeFile::MultiSelect(ftLgtCode, DatabaseName(), "Lighting_Code", CodeName, Numbers);
}

int LgtCodeFilterChoice(TLayerLgt& Layer, const TWizardField& Wizard, TFilterCondition& Condition) {
  if (Wizard.DataType != wtLgtCodeFile || Wizard.Params.empty()) return -1;
  std::vector<std::int32_t> numbers;
  for (const std::string& part : SplitString(Condition.Value, ",")) {
    std::int64_t n = 0;
    if (TryStrToInt64(Trim(part), n) && n >= INT32_MIN && n <= INT32_MAX) numbers.push_back(static_cast<std::int32_t>(n));
  }
  if (!Layer.MutliSelectCodeNumber(Wizard.Params, numbers) || numbers.empty()) return 0;
  std::string names, values;
  for (std::int32_t n : numbers) {
    if (!values.empty()) {
      names += ", ";
      values += ",";
    }
    const std::string name = Layer.GetCodeText(Wizard.Params, n);
    names += name.empty() ? std::to_string(n) : name;
    values += std::to_string(n);
  }
  Condition.Text = "= " + names;
  Condition.Value = values;
  return 1;
}

Ref<IGrfObject> TLayerLgt::MakePoint(const TLightingRec& R, const TGrfIdt& Idt, bool Switches) {
  auto p = MakeRef<TObjPoint>();
  p->SetLayerType(ltLgt);
  p->SetTable(TJivFullName::Make(DatabaseName(), "Lighting_Def", ""));
  p->SetIdt(Idt);
  p->SetOrigin(TMapCoordF{R.Coord.Y / 1000.0, R.Coord.X / 1000.0});
  p->SetDefNumber(R.DeviceType);
  const TMapSize h = FLgtCfg->FetchSymbolCfg()->Height();
  p->SetYZoom(static_cast<float>(h.Size));
  p->SetXZoom(static_cast<float>(h.Size));
  p->SetUnits(h.Units);
  p->SetLabelText(0, R.InventoryNumber);
  if (Switches) {
    Ref<IViewGUI> gui = ViewGUIMgr();
    IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
    IMapWindow* active = windows ? windows->Active() : nullptr;
    const int win = active ? active->FetchWinID() : 0;
    p->SetBodyDraw(FLgtCfg->GetSymbolDraw(win));
    p->SetLabelDraw(FLgtCfg->GetInventoryNumberDraw(win));
  }
  return p;
}

Ref<IGrfObject> TLayerLgt::GetPoint(std::int32_t ID) {
  const TLightingRec r = GetData(ID);
  if (r.ID == 0 || !FLgtCfg) return nullptr;
  return MakePoint(r, TGrfIdt::Make(1, LgtLevel, 0, ID), true);
}

Ref<IGrfObject> TLayerLgt::GetPoint(const std::string& InventoryNumber) {
  const TLightingRec r = GetData(InventoryNumber);
  if (r.ID == 0 || !FLgtCfg) return nullptr;
  return MakePoint(r, TGrfIdt::Make(1, LgtLevel, 0, r.ID), false);
}

Ref<IViewObject> TLayerLgt::GetObject(const TGrfIdt& Idt) { return QueryInterface<IViewObject>(GetPoint(Idt.Number)); }

std::string TLayerLgt::ObjectName(const std::string&, const TGrfIdt& Idt) {
  const TLightingRec r = GetData(Idt.Number);
  if (r.ID == 0) return std::string();
  return GetCodeText("DeviceType", r.DeviceType) + " " + r.InventoryNumber;
}

std::string TLayerLgt::ObjectName(const Ref<IGrfObject>& Obj) {
  auto* p = dynamic_cast<TObjPoint*>(Obj.get());
  if (!p) return Obj ? ObjectName(Obj->Table().TableName, Obj->Idt()) : std::string();
  return GetCodeText("DeviceType", p->DefNumber()) + " " + p->GetLabelText(0);
}

void TLayerLgt::ObjectInfo(const Ref<IGrfObject>& Obj, TStringList& Info) {
  if (!Obj) return;
  const TLightingRec r = GetData(Obj->Number());
  Info.Add("Inventární číslo: " + r.InventoryNumber);
  Info.Add("Typ zařízení: " + GetCodeText("DeviceType", r.DeviceType));
  Info.Add("Typ stožáru: " + GetCodeText("PoleType", r.PoleType));
  Info.Add("Typ pořízení: " + GetCodeText("AcquisitionType", r.AcquisitionType));
  Info.Add("Katastr: " + r.CadName + " (" + LgtNumber3(r.CadNumber) + ")");
  Info.Add("Ulice: " + r.StreetName + " (" + LgtNumber3(r.StreetNumber) + ")");
  Info.Add("Souřadnice: " +
           CoordToText(TMapCoordF{r.Coord.Y / 1000.0, r.Coord.X / 1000.0}, ObjCoordFormat(), "[%s, %s]"));
}

bool TLayerLgt::Visible(bool Switch, const Ref<IMapCanvas>& Canvas) {
  return PointLayerVisible(FLgtCfg.get(), Switch, Canvas);
}

// The brush takes the symbols' full opacity.
TReadResult TLayerLgt::Pass(int WinID, const Ref<IMapCanvas>& Canvas, const TPileElementProc& Element) {
  return PointLayerPass(*FLgtCfg, FPileFile.get(), LgtLevel, false, WinID, Canvas, Element);
}

TReadResult TLayerLgt::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  if (!FLgtCfg || !ExistsPileFile() || !Visible(FLgtCfg->GetDraw(WinID), Canvas)) return lrOK;
  TReadResult result = lrOK;
  try {
    IMapCanvas* c = Canvas.get();
    Ref<IMapCanvasWindow> window = QueryInterface<IMapCanvasWindow>(Canvas);
    const TPointCfg sym = FLgtCfg->FetchSymbolCfg()->Display();
    const TTextCfg num = FLgtCfg->FetchInventoryNumberCfg()->Display();
    const bool own = FLgtCfg->FetchSymbolColorMode() == lcmSelf;
    const TPalette palette = FPileFile->GetPalette();
    result = Pass(WinID, Canvas, [&](const Ref<IPileElement>& E) {
      if (window) window->ObjectBegin(ltLgt, "", TGrfIdt::Make(1, LgtLevel, 0, E->Number()), TMapCoordF{0, 0});
      if (Ref<IPilePoint> p = QueryInterface<IPilePoint>(E)) {
        p->SymbolRotation(c, sym.Rotation);
        p->SetYZoom(sym.Height.Size);
        p->SetXZoom(sym.Height.Size);
        p->SetUnits(sym.Height.Units);
        // Own colours: each device drawn by its stored display in the pile's palette.
        if (own)
          E->Draw(c, palette);
        else
          E->DrawDescription(c);
      } else if (Ref<IPileText> t = QueryInterface<IPileText>(E)) {
        t->SymbolRotation(c, num.Rotation);
        t->ShiftOrigin(c, num.Height.Units, num.MoveY, num.MoveX);
        t->DrawDescription(c);
      }
      if (window) window->ObjectEnd();
    });
    if (result == lrError && Target == twPaint)
      LayerDrawingReportAdd("Lighting_Pile: " + FPileFile->FetchLastErrorStr());
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TLayerLgt: Error in Draw (%s)", std::string(e.what()));
    result = lrError;
  }
  return result;
}

TReadResult TLayerLgt::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  if (!FLgtCfg || !ExistsDataFile() || !ExistsPileFile() || !Visible(FLgtCfg->GetIdent(WinID), Canvas))
    return lrOK;
  // The layers activate before the identification window exists: the page is registered by the
  // first identification, before the window lists what was found.
  if (TTWIdent* w = LgtIdentWindow(); w && !w->GetLayerFrame(ltLgt)) RegisterLgtIdentFrame(*w, true);
  IMapCanvas* c = Canvas.get();
  const TReadResult r = Pass(WinID, Canvas, [&](const Ref<IPileElement>& E) {
    if (!E->TestDescription(c, Rect) || !Objects) return;
    // The symbol and the inventory number of a device are one device: it is listed once.
    const std::int32_t number = E->Number();
    for (int i = 0; i < Objects->Count(); ++i)
      if (Ref<IGrfObject> o = QueryInterface<IGrfObject>(Objects->GetObject(i));
          o && o->LayerType() == ltLgt && o->Number() == number)
        return;
    if (Ref<IGrfObject> o = GetPoint(number)) Objects->Add(o);
  });
  if (r == lrError) LayerDrawingReportAdd("Lighting_Pile: " + FPileFile->FetchLastErrorStr());
  return r;
}

TReadResult TLayerLgt::FindText(const std::string& Text, const Ref<IMapObjects>& Objects) {
  if (!FDataFile || !ExistsDataFile()) return lrOK;
  if (TTWIdent* w = LgtIdentWindow(); w && !w->GetLayerFrame(ltLgt)) RegisterLgtIdentFrame(*w, true);
  std::vector<std::string> hits;
  const TReadResult r = FDataFile->FindText(Text, LgtBrowserWizards(), LayerFindTextMax(), false, [&](void* Data) {
    hits.push_back(TLgtFile::RecOf(Data).InventoryNumber);
  });
  for (const std::string& n : hits)
    if (Ref<IGrfObject> o = GetPoint(n); o && Objects) Objects->Add(o);
  return r;
}

template <class TDistance>
std::string TLayerLgt::Nearest(const TMapRectF& Rect, std::int32_t DeviceType, double MaxDist,
                               const TDistance& Distance) {
  if (!ExistsPileFile() || !(MaxDist > 0)) return std::string();
  double best = MaxDist;
  std::int32_t found = 0;
  FPileFile->ReadRect(pmNone, "", {LgtLevel}, TPileKindArray{pkPoint}, 0, Rect, nullptr,
                      [&](const Ref<IPileElement>& E) {
                        Ref<IPilePoint> p = QueryInterface<IPilePoint>(E);
                        if (!p || (DeviceType != 0 && p->DefNumber() != DeviceType)) return;
                        const double d = Distance(E->Origin());
                        if (d < best) {
                          best = d;
                          found = E->Number();
                        }
                      },
                      nullptr, true);
  return found ? GetData(found).InventoryNumber : std::string();
}

std::string TLayerLgt::Locate(const TMapCoordF& Coord, std::int32_t DeviceType, double MaxDist) {
  const TMapRectF rect = Widened(TMapRectF{Coord, Coord, 0}, MaxDist);
  return Nearest(rect, DeviceType, MaxDist, [&](const TMapCoordF& O) {
    const double d = std::hypot(O.Y - Coord.Y, O.X - Coord.X);
    return d < 0.0001 ? 0.0 : d;
  });
}

std::string TLayerLgt::Locate(const TLines& Lines, std::int32_t DeviceType, double MaxDist) {
  bool any = false;
  for (const auto& l : Lines) any = any || !l.empty();
  if (!any) return std::string();
  const TMapRectF rect = Widened(LinesRect(Lines, 0), MaxDist);
  return Nearest(rect, DeviceType, MaxDist, [&](const TMapCoordF& O) { return DistanceToLines(O, Lines); });
}

TWizardFields LgtBrowserWizards() {
  struct TCol {
    const char* Name;
    TWizardDataType Type;
    const char* Params;
    TWizardVisible Visible;
    const char* Index;
    int Width;
    bool Left;
    int Position;
    TAgregationType Agregation;
  };
  static const TCol cols[] = {
      {"ID", wtUnchanged, "", wvNever, "", 0, false, 0, agList},
      {"CadNumber", wtUnchanged, "", wvHide, "CadNumber", 150, true, 0, agCase},
      {"CadName", wtUnchanged, "", wvShow, "CadName", 150, false, 0, agCase},
      {"StreetNumber", wtUnchanged, "", wvHide, "StreetNumber", 150, true, 0, agCase},
      {"StreetName", wtUnchanged, "", wvShow, "StreetName", 150, false, 0, agCase},
      {"InventoryNumber", wtUnchanged, "", wvShow, "InventoryNumber", 60, false, 1, agList},
      {"DeviceType", wtLgtCodeFile, "DeviceType", wvShow, "", 100, true, 0, agCase},
      {"PoleType", wtLgtCodeFile, "PoleType", wvShow, "", 100, true, 0, agCase},
      {"AcquisitionType", wtLgtCodeFile, "AcquisitionType", wvShow, "", 200, true, 0, agCase},
      {"Y", wtUnchanged, "", wvHide, "", 80, false, 0, agInterval},
      {"X", wtUnchanged, "", wvHide, "", 80, false, 0, agInterval},
      {"Rotation", wtUnchanged, "", wvHide, "", 0, false, 0, agList},
      {"Latitude", wtUnchanged, "", wvHide, "", 100, false, 0, agList},
      {"Longitude", wtUnchanged, "", wvHide, "", 100, false, 0, agList},
  };
  TWizardFields w;
  for (const TCol& c : cols) {
    TWizardField f;
    f.Name = c.Name;
    f.DataType = c.Type;
    f.Params = c.Params;
    f.Visible = c.Visible;
    f.LinkIndex = c.Index;
    f.Width = c.Width;
    if (c.Left) f.Alignment = waLeftJustify;
    f.Position = c.Position;
    f.Agregation = c.Agregation;
    w.push_back(f);
  }
  w[5].DefaultIndex = true;
  w[5].Find = wfEqualText;
  return w;
}

bool TLayerLgt::Select(std::string& InventoryNumber, std::int32_t DeviceType) {
  TJivError error;
  Ref<TLgtFile> file = TLgtFile::Open("applic", DatabaseName(), "Lighting", false, error);
  if (!file) {
    MessageJivTableError(DatabaseName(), "Lighting", error.ToString());
    return false;
  }
  file->SetCodeNameHook([this](const std::string& List, std::int32_t N) { return GetCodeText(List, N); });
  const Ref<IjivDataSource> list = file->FetchDataSource()->Duplicate();
  if (DeviceType != 0) list->FilterApply("DeviceType", "DeviceType=" + std::to_string(DeviceType));
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(list->GetRecordSize()), 0);
  TLightingRec start;
  file->RecordRead(InventoryNumber, start);
  std::memcpy(rec.data(), &start.ID, sizeof start.ID);
  list->SetActiveIndex("Id");
  list->RecordFind(rec.data(), false, 1);
  list->SetActiveIndex("InventoryNumber");
  const bool chosen = TBrowserDlg::Select(list, LgtBrowserWizards(), "LGT", "", "Světelná zařízení", rec.data());
  if (chosen) InventoryNumber = TLgtFile::RecOf(rec.data()).InventoryNumber;
  list->RecordNull(rec.data());
  file->SetCodeNameHook(nullptr);
  file->Close();
  return chosen;
}

bool TLayerLgt::Browser(Ref<IGrfObject>& Obj) {
  Obj = nullptr;
  std::string number;
  if (!Select(number, 0)) return false;
  Obj = GetPoint(number);
  return true;
}

void RegisterLgtLayer() {
  RegisterLayerClass(ltLgt, [] { return Ref<IViewLayer>(TLayerLgt::CreateWithCfg()); });
}

void RegisterPointLayers() {
  RegisterLayerClass(ltAdr, [] { return Ref<IViewLayer>(TLayerAdr::CreateWithCfg()); });
  RegisterLgtLayer();
}

}  // namespace korvi
