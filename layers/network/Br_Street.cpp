#include "layers/network/Br_Street.h"

#include "layers/network/Br_CrossingStreet.h"
#include "layers/network/Br_StreetLap.h"
#include "layers/network/R_StnSelectSql.h"

namespace korvi {

const TWizardFields StreetColumns = StnColumns({
    {.Name = "StreetNumber", .Link = "StreetNumber", .Find = wfEqualNumber},
    {.Name = "Name", .Link = "Name", .Default = true, .Find = wfStartText},
    {.Name = "RiseDate", .Visible = wvHide, .Agg = agInterval},
    {.Name = "Comment", .Visible = wvHide},
    {.Name = "CreationTime", .Type = wtCreationTime, .Visible = wvHide, .Width = 120, .Agg = agInterval},
    {.Name = "CreationUser", .Type = wtCreationUser, .Visible = wvHide, .Width = 100, .Align = waLeftJustify,
     .Agg = agCase},
    {.Name = "UpdateTime", .Type = wtUpdateTime, .Visible = wvHide, .Width = 120, .Agg = agInterval},
    {.Name = "UpdateUser", .Type = wtUpdateUser, .Visible = wvHide, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "LapLengthInv", .Visible = wvHide, .Agg = agSum},
    {.Name = "LapLengthTotal", .Visible = wvHide, .Agg = agSum},
    {.Name = "LapLengthMap", .Visible = wvHide, .Agg = agSum},
    {.Name = "Select", .Type = wtSelect, .Width = 20, .Agg = agCase, .Position = 1, .ReadOnly = true},
    {.Name = "Documents", .Width = 20, .Agg = agCase, .Position = 2, .ReadOnly = true},
});

TStreetDlg::TStreetDlg(QWidget* Owner) : TStnBrowser(Owner) {
  setObjectName("StreetDlg");
  FSelectHint = "Zobrazovat jen vybrané ulice";
  FInvertCaption = "Invertuji ulice";
  FSelectLapMnu = AddSelectCommand("SelectLapMnu", "Vybrat podle úseků");
  connect(FSelectLapMnu, &QAction::triggered, this, [this] { SelectLapClick(); });
  FSelectCrossingMnu = AddSelectCommand("SelectCrossingMnu", "Vybrat podle křižovatek");
  connect(FSelectCrossingMnu, &QAction::triggered, this, [this] { SelectCrossingClick(); });
  FListLaps = AddToolCommand("tbxListLaps", "Seznam úseků ulice");
  connect(FListLaps, &QAction::triggered, this, [this] { ListLapsClick(); });
  FListCrossings = AddToolCommand("TBXListCrossing", "Seznam křižovatek ulice");
  connect(FListCrossings, &QAction::triggered, this, [this] { ListCrossingsClick(); });
}

bool TStreetDlg::Prepare() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  if (!stn) return false;
  FStreets = stn->StreetFile(true);
  if (!FStreets) return false;
  FSelect = stn->SelectStreetFile(true);
  if (!FSelect) return false;
  SetTables(FStreets, FSelect);
  return true;
}

void TStreetDlg::Execute() {
  TStreetDlg dlg(MainForm());
  if (!dlg.Prepare()) return;
  TStnBrowserCount open;
  dlg.InternalExecute(dlg.FStreets->FetchDataSource(), StreetColumns, "Street", "", "Seznam ulic");
}

bool TStreetDlg::Select(TStreetRec& Rec) {
  TStreetDlg dlg(MainForm());
  if (!dlg.Prepare()) return false;
  TStnBrowserCount open;
  const Ref<IjivDataSource> ds = dlg.FStreets->FetchDataSource();
  std::vector<std::uint8_t> buf(std::size_t(ds->GetRecordSize()), 0);
  if (!dlg.InternalSelect(ds, StreetColumns, "Street", "", "Vyhledat vybrané ulice", buf.data())) return false;
  return dlg.FStreets->ReadStreet(StnFieldInt(ds, buf.data(), "StreetNumber"), Rec);
}

std::string TStreetDlg::CheckOnSql(const void* Rec) {
  return StreetCheckOnSql(FSelect->FetchTableName(), FStreets->FetchTableName(),
                          StnFieldInt(FDataSource, Rec, "StreetNumber"));
}

std::string TStreetDlg::CheckOffSql(const void* Rec) {
  return StreetCheckOffSql(FSelect->FetchTableName(), StnFieldInt(FDataSource, Rec, "StreetNumber"));
}

void TStreetDlg::SelectLapClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  TStreetLap lap{};
  if (!stn || FilterActive() || OpenBrowsers() != 1 || !stn->SelectStreetLap(lap)) return;
  const Ref<IStreetLapFile> laps = stn->SelectStreetLapFile(true);
  if (!laps) return;
  std::string sql;
  if (laps->AnyRecord()) {
    sql = StreetsByLapsSql(FSelect->FetchTableName(), FStreets->FetchTableName(), laps->FetchTableName());
  } else {
    TStreetLapRec rec;
    const Ref<IStreetLapFile> all = stn->StreetLapFile(true);
    if (!all || !all->ReadStreetlap(lap, rec)) return;
    sql = StreetOfNumberSql(FSelect->FetchTableName(), FStreets->FetchTableName(), rec.StreetNumber);
  }
  RunSql(sql, "Chyba při dotazu SQL");
  Refresh();
}

void TStreetDlg::SelectCrossingClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  std::int32_t crossing = 0;
  if (!stn || FilterActive() || OpenBrowsers() != 1 || !stn->SelectCrossing(crossing)) return;
  const Ref<ICrossingFile> crossings = stn->SelectCrossingFile(true);
  if (!crossings) return;
  std::string sql;
  if (crossings->AnyRecord()) {
    sql = StreetsByCrossingsSql(FSelect->FetchTableName(), FStreets->FetchTableName(), crossings->FetchTableName());
  } else {
    TCrossingRec rec;
    const Ref<ICrossingFile> all = stn->CrossingFile(true);
    if (!all || !all->ReadCrossing(crossing, rec)) return;
    sql = StreetOfNumberSql(FSelect->FetchTableName(), FStreets->FetchTableName(), rec.MainStreetNumber);
  }
  RunSql(sql, "Chyba při dotazu SQL");
  Refresh();
}

std::int32_t TStreetDlg::FocusedStreet() {
  std::vector<std::uint8_t> rec;
  return FocusedRecord(rec) ? StnFieldInt(FDataSource, rec.data(), "StreetNumber") : 0;
}

void TStreetDlg::ListLapsClick() {
  const std::int32_t street = FocusedStreet();
  if (street == 0) return;
  TStreetLapStreetDlg::Execute(street);
  Refresh();
}

void TStreetDlg::ListCrossingsClick() {
  const std::int32_t street = FocusedStreet();
  if (street == 0) return;
  TCrossingStreetDlg::Execute(street);
}

void TStreetDlg::UpdateActions() {
  TStnBrowser::UpdateActions();
  const bool chain = !FilterActive() && OpenBrowsers() == 1 && !FSelectMode;
  FSelectLapMnu->setEnabled(chain);
  FSelectCrossingMnu->setEnabled(chain);
  // The lists of one street open from the browser itself, not from a chosen street.
  FListLaps->setVisible(!FSelectMode);
  FListCrossings->setVisible(!FSelectMode);
  const bool focused = Grid()->IsSelected();
  FListLaps->setEnabled(focused);
  FListCrossings->setEnabled(focused);
}

}  // namespace korvi
