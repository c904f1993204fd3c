#include "layers/network/Br_StreetLap.h"

#include <QPushButton>

#include "dbaccess/I_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/I_LayerStnRegister.h"
#include "layers/network/R_StnSelectSql.h"
#include "ui/R_Msg.h"

namespace korvi {

const TWizardFields StreetLapColumns = StnColumns({
    {.Name = "Kind", .Type = wtGrfKind, .Visible = wvNever, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "Level", .Type = wtGrfLevel, .Visible = wvNever, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "Specif", .Type = wtGrfSpecif, .Visible = wvNever},
    {.Name = "Number", .Type = wtGrfNumber, .Visible = wvNever, .Link = "Idt"},
    {.Name = "StreetNumber", .Type = wtStreet, .Link = "Street", .Default = true, .Width = 100,
     .Align = waLeftJustify, .Agg = agCase, .Position = 5},
    {.Name = "Crossing1", .Link = "Crossing1", .Width = 100, .Find = wfEqualNumber},
    {.Name = "Crossing2", .Link = "Crossing2", .Width = 100, .Find = wfEqualNumber},
    {.Name = "Tail1", .Width = 100, .Align = waLeftJustify},
    {.Name = "Tail2", .Width = 100, .Align = waLeftJustify},
    {.Name = "StreetLapName", .Visible = wvHide, .ReadOnly = true},
    {.Name = "Category", .Width = 100, .ReadOnly = true},
    {.Name = "CommunicationClass", .Type = wtStnCommunicationClass, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "CommunicationNumber", .Link = "CommunicationNumber", .Agg = agCase},
    {.Name = "CommunicationType", .Type = wtStnCommunicationType, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "StreetLapState", .Type = wtStnStreetState, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "FunctionalClass", .Type = wtStnFunctionalClass, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "StreetInventory", .Agg = agCase},
    {.Name = "JunNumber1", .Link = "RoadLap"},
    {.Name = "JunNumber2"},
    {.Name = "RoadLapOrder"},
    {.Name = "StatInclude"},
    {.Name = "StatSwap"},
    {.Name = "Stat1"},
    {.Name = "Stat2"},
    {.Name = "ProviderLeftSidewalk", .Type = wtStnProvider, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "ProviderDrive", .Type = wtStnProvider, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "ProviderRightSidewalk", .Type = wtStnProvider, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "OwnerLeftSidewalk", .Type = wtStnProvider, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "OwnerDrive", .Type = wtStnProvider, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "OwnerRightSidewalk", .Type = wtStnProvider, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "MapLength", .Agg = agSum},
    {.Name = "Length", .Agg = agSum},
    {.Name = "MaxSlope", .Agg = agInterval},
    {.Name = "MinHeight", .Agg = agMin},
    {.Name = "MaxHeight", .Agg = agMax},
    {.Name = "TrafficDirection", .Type = wtTrafficDirection, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "SurfaceRoad", .Agg = agSum},
    {.Name = "SurfaceWalk", .Agg = agSum},
    {.Name = "StreetNetType", .Type = wtStnStreetNetType, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "BuildingType", .Type = wtStnBuildingType, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "Cadaster", .Type = wtCadaster, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "District", .Type = wtDistrict, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "Comment"},
    {.Name = "CreationTime", .Type = wtCreationTime, .Visible = wvHide, .Width = 120, .Agg = agInterval},
    {.Name = "CreationUser", .Type = wtCreationUser, .Visible = wvHide, .Width = 100, .Align = waLeftJustify,
     .Agg = agCase},
    {.Name = "UpdateTime", .Type = wtUpdateTime, .Visible = wvHide, .Width = 120, .Agg = agInterval},
    {.Name = "UpdateUser", .Type = wtUpdateUser, .Visible = wvHide, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "Select", .Type = wtSelect, .Width = 20, .Agg = agCase, .Position = 1, .ReadOnly = true},
    {.Name = "Documents", .Width = 20, .Agg = agCase, .Position = 2, .ReadOnly = true},
});

TStreetLapDlg::TStreetLapDlg(QWidget* Owner) : TStnBrowser(Owner) {
  setObjectName("StreetLapDlg");
  FSelectHint = "Zobrazovat jen vybrané úseky";
  FInvertCaption = "Invertuji úseky";
  FSelectDistrictMnu = AddSelectCommand("SelectDistrictMnu", "Vybrat podle městské části");
  connect(FSelectDistrictMnu, &QAction::triggered, this, [this] { SelectAreaClick(true); });
  FSelectCadasterMnu = AddSelectCommand("SelectCadasterMnu", "Vybrat podle katastru");
  connect(FSelectCadasterMnu, &QAction::triggered, this, [this] { SelectAreaClick(false); });
  FSelectStreetMnu = AddSelectCommand("SelectStreetMnu", "Vybrat podle ulic");
  connect(FSelectStreetMnu, &QAction::triggered, this, [this] { SelectStreetClick(); });
  FSelectCrossingMnu = AddSelectCommand("SelectCrossingMnu", "Vybrat podle křižovatek");
  connect(FSelectCrossingMnu, &QAction::triggered, this, [this] { SelectCrossingClick(); });
  if (OkButton()) OkButton()->setToolTip(QString::fromUtf8("Vybrat objekty podle vybraných úseků uliční sítě"));
  FShowBtn = AddToolCommand("ShowBtn", "Prohlížení databáze");
  connect(FShowBtn, &QAction::triggered, this, [this] { ShowBtnClick(); });
  FEditBtn = AddToolCommand("EditBtn", "Editace databáze");
  // Text only: a picture would make the toolbar taller and move the list's rows.
  connect(FEditBtn, &QAction::triggered, this, [this] { EditBtnClick(); });
}

bool TStreetLapDlg::FocusedLap(TStreetLap& Lap) {
  std::vector<std::uint8_t> rec;
  if (!FocusedRecord(rec)) return false;
  Lap = {StnFieldInt(FDataSource, rec.data(), "Crossing1"), StnFieldInt(FDataSource, rec.data(), "Crossing2")};
  return StreetLapAssigned(Lap);
}

void TStreetLapDlg::ShowBtnClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  TStreetLap lap{};
  if (stn && stn->HasStreetEditors() && FocusedLap(lap)) stn->EditStreetLap(lap, false);
}

void TStreetLapDlg::EditBtnClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  TStreetLap lap{};
  if (!stn || !stn->HasStreetEditors() || !FocusedLap(lap)) return;
  stn->EditStreetLap(lap, true);
  Refresh();
}

bool TStreetLapDlg::Prepare(const Ref<IStreetLapFile>& Laps) {
  const Ref<ILayerStnRegister> stn = StnRegister();
  if (!stn) return false;
  FLaps = Laps ? Laps : stn->StreetLapFile(true);
  if (!FLaps) return false;
  FSelect = stn->SelectStreetLapFile(true);
  if (!FSelect) return false;
  SetTables(FLaps, FSelect);
  return true;
}

void TStreetLapDlg::Run(const std::string& Caption, const std::string& Config) {
  TStnBrowserCount open;
  InternalExecute(FLaps->FetchDataSource(), StreetLapColumns, "Streetlap", Config, Caption);
}

bool TStreetLapDlg::RunSelect(const std::string& Caption, const std::string& Config, TStreetLapRec& Rec) {
  TStnBrowserCount open;
  const Ref<IjivDataSource> ds = FLaps->FetchDataSource();
  std::vector<std::uint8_t> buf(std::size_t(ds->GetRecordSize()), 0);
  if (!InternalSelect(ds, StreetLapColumns, "Streetlap", Config, Caption, buf.data())) return false;
  const TStreetLap key{StnFieldInt(ds, buf.data(), "Crossing1"), StnFieldInt(ds, buf.data(), "Crossing2")};
  return FLaps->ReadStreetlap(key, Rec);
}

void TStreetLapDlg::Execute() {
  TStreetLapDlg dlg(MainForm());
  if (dlg.Prepare()) dlg.Run("Seznam úseků uliční sítě", "");
}

bool TStreetLapDlg::Select(TStreetLapRec& Rec) {
  TStreetLapDlg dlg(MainForm());
  return dlg.Prepare() && dlg.RunSelect("Vyhledat vybrané úseky uliční sítě", "", Rec);
}

std::string TStreetLapDlg::CheckOnSql(const void* Rec) {
  return LapCheckOnSql(FSelect->FetchTableName(), FLaps->FetchTableName(), StnFieldInt(FDataSource, Rec, "Crossing1"),
                       StnFieldInt(FDataSource, Rec, "Crossing2"));
}

std::string TStreetLapDlg::CheckOffSql(const void* Rec) {
  return LapCheckOffSql(FSelect->FetchTableName(), StnFieldInt(FDataSource, Rec, "Crossing1"),
                        StnFieldInt(FDataSource, Rec, "Crossing2"));
}

void TStreetLapDlg::SelectAreaClick(bool Dst) {
  const Ref<ILayerAreaSelect> area = StnAreaSelect(Dst);
  std::int32_t number = 0;
  if (!area || FilterActive() || !area->Select(number)) return;
  RunSql(LapsByAreaSql(FSelect->FetchTableName(), FLaps->FetchTableName(), Dst, number), "Chyba při dotazu SQL");
  Refresh();
}

void TStreetLapDlg::SelectStreetClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  std::int32_t street = 0;
  if (!stn || FilterActive() || OpenBrowsers() != 1 || !stn->SelectStreet(street)) return;
  const Ref<IStreetFile> streets = stn->SelectStreetFile(true);
  if (!streets) return;
  // Checked streets count; the confirmed one only when none is checked.
  const std::string sql = streets->AnyRecord()
                              ? LapsByStreetsSql(FSelect->FetchTableName(), FLaps->FetchTableName(), streets->FetchTableName())
                              : LapsOfStreetSql(FSelect->FetchTableName(), FLaps->FetchTableName(), street);
  RunSql(sql, "Chyba při dotazu SQL");
  Refresh();
}

void TStreetLapDlg::SelectCrossingClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  std::int32_t crossing = 0;
  if (!stn || FilterActive() || OpenBrowsers() != 1 || !stn->SelectCrossing(crossing)) return;
  const Ref<ICrossingFile> crossings = stn->SelectCrossingFile(true);
  if (!crossings) return;
  const std::string sql =
      crossings->AnyRecord()
          ? LapsByCrossingsSql(FSelect->FetchTableName(), FLaps->FetchTableName(), crossings->FetchTableName())
          : LapsOfCrossingSql(FSelect->FetchTableName(), FLaps->FetchTableName(), crossing);
  RunSql(sql, "Chyba při dotazu SQL");
  Refresh();
}

void TStreetLapDlg::UpdateActions() {
  TStnBrowser::UpdateActions();
  const bool free = !FilterActive();
  FSelectDistrictMnu->setEnabled(free && StnAreaSelect(true));
  FSelectCadasterMnu->setEnabled(free && StnAreaSelect(false));
  const bool chain = free && OpenBrowsers() == 1 && !FSelectMode;
  FSelectStreetMnu->setEnabled(chain);
  FSelectCrossingMnu->setEnabled(chain);
  // The lap's record dialog, where the layer has it.
  const Ref<ILayerStnRegister> stn = StnRegister();
  const bool editors = stn && stn->HasStreetEditors();
  const bool focused = Grid()->IsSelected();
  FShowBtn->setVisible(editors && HasRight("Tools\\Stn\\ShowStreetlap"));
  FShowBtn->setEnabled(FShowBtn->isVisible() && focused);
  FEditBtn->setVisible(editors && !FSelectMode && StnCanEdit("Tools\\Stn\\EditStreetlap"));
  FEditBtn->setEnabled(FEditBtn->isVisible() && focused);
}

// ---- the laps of one street ---------------------------------------------------------------------

TStreetLapStreetDlg::~TStreetLapStreetDlg() {
  if (FTemp) FTemp->Close();
}

bool TStreetLapStreetDlg::MakeTempTable(std::int32_t StreetNumber) {
  const Ref<ILayerStnRegister> stn = StnRegister();
  const Ref<IStreetLapFile> laps = stn ? stn->StreetLapFile(true) : nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!laps || !jiv) return false;
  const Ref<IjivSession> session = jiv->SessionOpen(laps->FetchSessionName());
  const Ref<IjivDatabase> db = session ? session->DatabaseOpen(laps->FetchDatabaseName()) : nullptr;
  bool ok = false;
  if (db) {
    const std::string name = db->GetUniqueTableName("<_LAPSTREET", ">");
    TJivError error;
    FTemp = TStreetLapFile::Open(laps->FetchSessionName(), laps->FetchDatabaseName(), name, 0, "",
                                 TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary}, error);
    ok = FTemp && jiv->ExecQuery(laps->FetchSessionName(), laps->FetchDatabaseName(), "",
                                 "INSERT INTO \"" + name + "\" SELECT * FROM \"" + laps->FetchTableName() +
                                     "\" WHERE streetnumber=" + std::to_string(StreetNumber),
                                 60000) != nullptr;
  }
  if (!ok) MessageError("Chyba vytvoření dočasné tabulky !");
  return ok;
}

namespace {
std::string StreetCaption(std::int32_t StreetNumber) {
  const Ref<ILayerStnTexts> texts = StnLayerTexts();
  return "Seznam uličních úseků ulice: " + (texts ? texts->StreetName(StreetNumber, "") : std::string());
}
}  // namespace

void TStreetLapStreetDlg::Execute(std::int32_t StreetNumber) {
  TStreetLapStreetDlg dlg(MainForm());
  if (dlg.MakeTempTable(StreetNumber) && dlg.Prepare(dlg.FTemp)) dlg.Run(StreetCaption(StreetNumber), "Street");
}

bool TStreetLapStreetDlg::Select(std::int32_t StreetNumber, TStreetLapRec& Rec) {
  TStreetLapStreetDlg dlg(MainForm());
  return dlg.MakeTempTable(StreetNumber) && dlg.Prepare(dlg.FTemp) &&
         dlg.RunSelect(StreetCaption(StreetNumber), "Street", Rec);
}

}  // namespace korvi
