#include "layers/thematic/points/S_LayerAdr.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Log.h"
#include "config/I_CfgFrame.h"
#include "layers/thematic/points/Br_Adr.h"
#include "layers/thematic/points/Fr_AdrIdent.h"
#include "layers/thematic/points/O_AdrConnect.h"
#include "layers/thematic/points/Tb_AdrConnect.h"
#include "shell/gui/MapGUI.h"
#include "shell/startup/MapInterface.h"
#include "modes/Tw_Ident.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvasWindow.h"
#include "mapview/T_MapWindow.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_PileElement.h"
#include "dbaccess/tables/F_Browser.h"
#include "ui/R_Msg.h"
#include <cstring>

namespace korvi {

namespace {

constexpr std::uint16_t AdrLevel = 70;

std::string Number3(double V) { return FormatNumber(V, 3, false); }

TTWIdent* AdrIdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

}  // namespace

std::string AdrLabelPart(const std::string& Label, TAdrDisplayFormat Format) {
  const std::size_t first = Label.find('/'), last = Label.rfind('/');
  if (first == std::string::npos) return Label;
  if (Format == adfDN) return Label.substr(0, first);
  if (Format == adfON) return Label.substr(last + 1);
  return Label;
}

// --- TLayerAdrCfg ---------------------------------------------------------------------------------

TPointCfg TLayerAdrCfg::DefaultSymbol() { return TPointCfg{srNonZeroAngle, TMapSize{3, muDynamic}, 1, 255}; }

TTextCfg TLayerAdrCfg::DefaultNumber() {
  TTextCfg t;
  t.FontName = "Arial";
  t.Height = TMapSize{3, muDynamic};
  t.FontStyles = 0;
  t.Justification = TJustification{jhCenter, jvTop};
  t.Rotation = srNonZeroAngle;
  t.MoveY = 0;
  t.MoveX = 1;
  t.Color = 1;
  t.Opacity = 255;
  return t;
}

namespace {

const TPointLayerTexts AdrTexts{"ADR",
                                "Adresní body",
                                "AdrSymbol",
                                "symbol",
                                "AdrNumber",
                                "číslo adresy",
                                "NumberDraw",
                                "Number",
                                "Kreslení symbolu",
                                "Kreslení čísla adresy",
                                "Atributy symbolu",
                                "Atributy čísla adresy"};

void AdrOwnRows(ICfgUniFrame* F) {
  F->Radio(4, 0, "DisplayFormat", "Popis čísla adresy tvoří", "", {"Číslo popisné", "Číslo orientační", "Oboje"},
           adfBoth);
  F->Combo(5, 0, "RenderQuality", "Kvalita kresby", "", {"společná", "standardní", "vysoká"}, 80, lrqCommon);
  F->Check(6, 0, "AutoConnect", "Automatické připojení",
           "Nevyžadovat potvrzení pro zadání adresy při tvorbě nebo editaci objektu", false);
}

}  // namespace

TLayerAdrCfg::TLayerAdrCfg()
    : TPointLayerCfg(ltAdr, AdrTexts, DefaultSymbol(), DefaultNumber(), TObjTextHidden{}, AdrOwnRows) {}

bool TLayerAdrCfg::LayerHasPile() const { return FLayer && FLayer->ExistsPileFile(); }

void TLayerAdrCfg::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  LoadSwitches(Cfg, Section);
  const int f = Cfg.ReadInteger(Section, "DisplayFormat", adfBoth);
  FDisplayFormat = f >= adfDN && f <= adfBoth ? static_cast<TAdrDisplayFormat>(f) : adfBoth;
  LoadRenderQuality(Cfg, Section);
  FAutoConnect = Cfg.ReadBool(Section, "AutoConnect", false);
  LoadAttributes(Cfg, Section);
}

void TLayerAdrCfg::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  SaveSwitches(Cfg, Section);
  Cfg.WriteInteger(Section, "DisplayFormat", FDisplayFormat);
  SaveRenderQuality(Cfg, Section);
  Cfg.WriteBool(Section, "AutoConnect", FAutoConnect);
  SaveAttributes(Cfg, Section);
}

// --- TLayerAdr ------------------------------------------------------------------------------------

TLayerAdr::TLayerAdr() : TLayerComm(ltAdr) {}

TLayerAdr::~TLayerAdr() {
  if (FAdrCfg) FAdrCfg->SetLayer(nullptr);
}

Ref<TLayerAdr> TLayerAdr::CreateWithCfg() {
  Ref<TLayerAdr> layer = MakeRef<TLayerAdr>();
  layer->FAdrCfg = MakeRef<TLayerAdrCfg>();
  layer->FAdrCfg->SetLayer(layer.get());
  layer->SetLayerCfg(layer->FAdrCfg);
  return layer;
}

std::string TLayerAdr::DatabaseName() {
  if (!FDatabaseName.empty()) return FDatabaseName;
  Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

void TLayerAdr::Activate() {
  const std::string db = DatabaseName();
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session;
  try {
    if (jiv) session = jiv->SessionOpen("applic");
  } catch (...) {
    session = nullptr;
  }
  if (session) FPileFile = TPileFile::Attach(session, db, "Address_Pile", "", false);
  FDataFile = TAdrFile::Attach(db, "Address");
  if (TTWIdent* w = AdrIdentWindow()) RegisterAdrIdentFrame(*w, true);
  // With the vector layer, its objects can be connected to an address: the mode and its toolbar.
  if (ObjLayerGrf()) {
    Ref<TMapInterface> reg = MapRegistry();
    if (Ref<IMapOMD> omd = reg ? reg->OMD() : nullptr) RegisterAdrConnectMode(*omd);
    Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
    if (gui && !gui->Active()) {
      const auto& names = gui->RegisteredToolBars();
      if (std::find(names.begin(), names.end(), TTBAdrConnect::StaticClassName) == names.end())
        RegisterAdrConnectToolBar(*gui);
    }
  }
}

void TLayerAdr::Deactivate() {
  if (TTWIdent* w = AdrIdentWindow()) RegisterAdrIdentFrame(*w, false);
  if (FPileFile) FPileFile->Close();
  if (FDataFile) FDataFile->Close();
  FPileFile = nullptr;
  FDataFile = nullptr;
}

TPalette TLayerAdr::DrawPalette(const std::string&) { return PointLayerPalette(FPileFile.get(), ExistsPileFile()); }

std::string TLayerAdr::DataFileInfo() { return FDataFile ? FDataFile->GetAppData("Info") : std::string(); }

TAddressRec TLayerAdr::GetData(std::int32_t ID) {
  TAddressRec r;
  if (FDataFile) FDataFile->RecordRead(ID, r);
  return r;
}

bool TLayerAdr::FindByCad(std::int32_t CadNumber, std::uint16_t DescriptiveNumber, const std::string& DNSpecs,
                          TAddressRecArray& Recs) {
  Recs.clear();
  return FDataFile && FDataFile->FindByCad(CadNumber, DescriptiveNumber, DNSpecs, Recs);
}

bool TLayerAdr::FindByStreet(std::int32_t StreetNumber, std::uint16_t OrientationNumber, char16_t ONSequence,
                             TAddressRecArray& Recs) {
  Recs.clear();
  return FDataFile && FDataFile->FindByStreet(StreetNumber, OrientationNumber, ONSequence, Recs);
}

bool TLayerAdr::Find(const std::string& CadName, std::uint16_t DescriptiveNumber, const std::string& DNSpecs,
                     const std::string& StreetName, std::uint16_t OrientationNumber, char16_t ONSequence,
                     TAddressRecArray& Recs) {
  Recs.clear();
  return FDataFile && FDataFile->Find(CadName, DescriptiveNumber, DNSpecs, StreetName, OrientationNumber,
                                      ONSequence, Recs);
}

Ref<IGrfObject> TLayerAdr::GetPoint(std::int32_t ID) {
  const TAddressRec r = GetData(ID);
  if (r.ID == 0 || !FAdrCfg) return nullptr;
  auto p = MakeRef<TObjPoint>();
  p->SetLayerType(ltAdr);
  p->SetTable(TJivFullName::Make(DatabaseName(), "Address_Def", ""));
  p->SetIdt(TGrfIdt::Make(1, AdrLevel, 0, ID));
  p->SetOrigin(TMapCoordF{r.Coord.Y / 1000.0, r.Coord.X / 1000.0});
  p->SetRotation(r.Rotation);
  p->SetLabelText(0, AdrNumberToText(r.Number, FAdrCfg->FetchDisplayFormat()));
  p->SetDefNumber(1);
  const TMapSize h = FAdrCfg->FetchSymbolCfg()->Height();
  p->SetYZoom(static_cast<float>(h.Size));
  p->SetXZoom(static_cast<float>(h.Size));
  p->SetUnits(h.Units);
  Ref<IViewGUI> gui = ViewGUIMgr();
  IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
  IMapWindow* active = windows ? windows->Active() : nullptr;
  const int win = active ? active->FetchWinID() : 0;
  p->SetBodyDraw(FAdrCfg->GetSymbolDraw(win));
  p->SetLabelDraw(FAdrCfg->GetNumberDraw(win));
  return p;
}

Ref<IViewObject> TLayerAdr::GetObject(const TGrfIdt& Idt) { return QueryInterface<IViewObject>(GetPoint(Idt.Number)); }

std::string TLayerAdr::ObjectName(const std::string&, const TGrfIdt& Idt) {
  const TAddressRec r = GetData(Idt.Number);
  if (r.ID == 0) return "??? (" + std::to_string(Idt.Number) + ")";
  return r.StreetName + " " + AdrNumberToText(r.Number, adfBoth);
}

std::string TLayerAdr::ObjectName(const Ref<IGrfObject>& Obj) {
  return Obj ? ObjectName(Obj->Table().TableName, Obj->Idt()) : std::string();
}

void TLayerAdr::ObjectInfo(const Ref<IGrfObject>& Obj, TStringList& Info) {
  if (!Obj) return;
  const TAddressRec r = GetData(Obj->Number());
  Info.Add("Číslo adresního bodu: " + Number3(r.ID));
  Info.Add("Katastr: " + r.CadName + " (" + Number3(r.CadNumber) + ")");
  Info.Add("Číslo " + DNKindWord(r.Number.DNKind) + ": " + std::to_string(r.Number.DescriptiveNumber) +
           r.Number.DNSpecs);
  Info.Add("Ulice: " + r.StreetName + " (" + Number3(r.StreetNumber) + ")");
  if (r.Number.ONSequence)
    Info.Add("Číslo orientační: " + std::to_string(r.Number.OrientationNumber) + AdrLetterText(r.Number.ONSequence));
  Info.Add("Souřadnice: " +
           CoordToText(TMapCoordF{r.Coord.Y / 1000.0, r.Coord.X / 1000.0}, ObjCoordFormat(), "[%s, %s]"));
}

bool TLayerAdr::Visible(bool Switch, int, const Ref<IMapCanvas>& Canvas) {
  return PointLayerVisible(FAdrCfg.get(), Switch, Canvas);
}

// The symbols' fill at a quarter of their opacity.
TReadResult TLayerAdr::Pass(int WinID, const Ref<IMapCanvas>& Canvas, const TPileElementProc& Element) {
  return PointLayerPass(*FAdrCfg, FPileFile.get(), AdrLevel, true, WinID, Canvas, Element);
}

TReadResult TLayerAdr::Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) {
  // A town without address points has nothing to draw and no fault to report per redraw.
  if (!FAdrCfg || !ExistsPileFile() || !Visible(FAdrCfg->GetDraw(WinID), WinID, Canvas)) return lrOK;
  TReadResult result = lrOK;
  try {
    IMapCanvas* c = Canvas.get();
    Ref<IMapCanvasWindow> window = QueryInterface<IMapCanvasWindow>(Canvas);
    const TPointCfg sym = FAdrCfg->FetchSymbolCfg()->Display();
    const TTextCfg num = FAdrCfg->FetchNumberCfg()->Display();
    const TAdrDisplayFormat format = FAdrCfg->FetchDisplayFormat();
    result = Pass(WinID, Canvas, [&](const Ref<IPileElement>& E) {
      if (window) window->ObjectBegin(ltAdr, "", E->Idt(), E->Origin());
      if (Ref<IPilePoint> p = QueryInterface<IPilePoint>(E)) {
        p->SymbolRotation(c, sym.Rotation);
        p->SetYZoom(sym.Height.Size);
        p->SetXZoom(sym.Height.Size);
        p->SetUnits(sym.Height.Units);
        p->DrawDescription(c);
      } else if (Ref<IPileText> t = QueryInterface<IPileText>(E)) {
        t->SymbolRotation(c, num.Rotation);
        t->ShiftOrigin(c, num.Height.Units, num.MoveY, num.MoveX);
        t->SetText(AdrLabelPart(t->Text(), format));
        t->DrawDescription(c);
      }
      if (window) window->ObjectEnd();
    });
    if (result == lrError && Target == twPaint)
      LayerDrawingReportAdd("Address_Pile: " + FPileFile->FetchLastErrorStr());
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "TLayerAdr: Error in Draw (%s)", std::string(e.what()));
    result = lrError;
  }
  return result;
}

TReadResult TLayerAdr::Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                             const Ref<IMapObjects>& Objects) {
  if (!FAdrCfg || !ExistsDataFile() || !ExistsPileFile() || !Visible(FAdrCfg->GetIdent(WinID), WinID, Canvas))
    return lrOK;
  // The layers activate before the identification window exists: the page is registered by the
  // first identification, before the window lists what was found.
  if (TTWIdent* w = AdrIdentWindow(); w && !w->GetLayerFrame(ltAdr)) RegisterAdrIdentFrame(*w, true);
  IMapCanvas* c = Canvas.get();
  const TReadResult r = Pass(WinID, Canvas, [&](const Ref<IPileElement>& E) {
    if (!E->TestDescription(c, Rect) || !Objects) return;
    // The symbol and the label of a point are one address: it is listed once.
    const std::int32_t number = E->Number();
    for (int i = 0; i < Objects->Count(); ++i)
      if (Ref<IGrfObject> o = QueryInterface<IGrfObject>(Objects->GetObject(i));
          o && o->LayerType() == ltAdr && o->Number() == number)
        return;
    if (Ref<IGrfObject> o = GetPoint(number)) Objects->Add(o);
  });
  if (r == lrError) LayerDrawingReportAdd("Address_Pile: " + FPileFile->FetchLastErrorStr());
  return r;
}

TReadResult TLayerAdr::FindText(const std::string& Text, const Ref<IMapObjects>& Objects) {
  if (!FDataFile || !ExistsDataFile()) return lrOK;
  if (TTWIdent* w = AdrIdentWindow(); w && !w->GetLayerFrame(ltAdr)) RegisterAdrIdentFrame(*w, true);
  return FDataFile->FindText(Text, LayerFindTextMax(), [&](const TAddressRec& R) {
    if (Ref<IGrfObject> o = GetPoint(R.ID); o && Objects) Objects->Add(o);
  });
}

bool TLayerAdr::Locate(const TMapCoordF& Coord, std::int32_t& AddressId, double MaxDist) {
  AddressId = 0;
  if (!ExistsPileFile() || !(MaxDist > 0)) return false;
  double best = MaxDist;
  const TMapRectF rect{TMapCoordF{Coord.Y - MaxDist, Coord.X - MaxDist},
                       TMapCoordF{Coord.Y + MaxDist, Coord.X + MaxDist}, 0};
  FPileFile->ReadRect(pmNone, "", {AdrLevel}, TPileKindArray{pkPoint}, 0, rect, nullptr,
                      [&](const Ref<IPileElement>& E) {
                        const TMapCoordF o = E->Origin();
                        double d = std::hypot(o.Y - Coord.Y, o.X - Coord.X);
                        if (d < 0.0001) d = 0;
                        if (d < best) {
                          best = d;
                          AddressId = E->Number();
                        }
                      },
                      nullptr, true);
  return AddressId != 0;
}

TWizardFields AdrBrowserWizards() {
  struct TCol {
    const char* Name;
    TWizardVisible Visible;
    const char* Index;
    int Width;
    int Position;
    TAgregationType Agregation;
  };
  static const TCol cols[] = {
      {"ID", wvShow, "ID", 100, 1, agList},
      {"Y", wvHide, "", 80, 0, agInterval},
      {"X", wvHide, "", 80, 0, agInterval},
      {"Latitude", wvHide, "", 100, 0, agList},
      {"Longitude", wvHide, "", 100, 0, agList},
      {"Rotation", wvHide, "", 0, 0, agList},
      {"CadNumber", wvHide, "CadNumber", 80, 2, agCase},
      {"CadName", wvShow, "CadName", 150, 3, agCase},
      {"StreetNumber", wvHide, "StreetNumber", 80, 7, agCase},
      {"StreetName", wvShow, "StreetName", 150, 8, agCase},
      {"DescriptiveNumber", wvShow, "", 50, 4, agList},
      {"DNSpecs", wvShow, "", 30, 5, agList},
      {"DNKind", wvHide, "", 0, 6, agCase},
      {"OrientationNumber", wvShow, "", 50, 9, agList},
      {"ONSequence", wvShow, "", 30, 10, agList},
  };
  TWizardFields w;
  for (const TCol& c : cols) {
    TWizardField f;
    f.Name = c.Name;
    f.Visible = c.Visible;
    f.LinkIndex = c.Index;
    f.Width = c.Width;
    f.Position = c.Position;
    f.Agregation = c.Agregation;
    w.push_back(f);
  }
  w[0].Alignment = waLeftJustify;
  w[9].DefaultIndex = true;
  w[12].DataType = wtItems;
  w[12].Params = DNKindItems();
  return w;
}

bool TLayerAdr::Select(std::int32_t& AddressID) {
  TJivError error;
  Ref<TAdrFile> file = TAdrFile::Open("applic", DatabaseName(), "Address", false, error);
  if (!file) {
    MessageJivTableError(DatabaseName(), "Address", error.ToString());
    return false;
  }
  const Ref<IjivDataSource> list = file->FetchDataSource()->Duplicate();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(list->GetRecordSize()), 0);
  // The list opens at the point chosen last.
  std::memcpy(rec.data(), &AddressID, sizeof AddressID);
  list->SetActiveIndex("ID");
  list->RecordFind(rec.data(), false, 1);
  list->SetActiveIndex("StreetName");
  const bool chosen = TBrowserDlg::Select<TfrmBrAdr>(list, AdrBrowserWizards(), "ADR", "", "Adresní body", rec.data());
  if (chosen) std::memcpy(&AddressID, rec.data(), sizeof AddressID);
  list->RecordNull(rec.data());
  file->Close();
  return chosen;
}

bool TLayerAdr::Browser(Ref<IGrfObject>& Obj) {
  Obj = nullptr;
  std::int32_t id = FLastLocateAdr;
  if (!Select(id)) return false;
  FLastLocateAdr = id;
  Obj = GetPoint(id);
  return true;
}

}  // namespace korvi
