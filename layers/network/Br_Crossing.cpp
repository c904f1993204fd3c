#include "layers/network/Br_Crossing.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/I_SysAdmin.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/network/R_StnSelectSql.h"
#include "rtl/DateTime.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {
QString CrossQ(const std::string& S) { return QString::fromStdString(S); }
constexpr int ModuleStnEdit = 28;
}  // namespace

bool StnModule(int Module) {
  const Ref<IAsc> asc = TablesASC();
  return asc && asc->GetEnabledModule(Module);
}

bool StnHasRight(const char* Right) {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(Right);
}

bool StnCanEdit(const char* Right, int AlsoModule) {
  return StnModule(ModuleStnEdit) && (AlsoModule == 0 || StnModule(AlsoModule)) && StnHasRight(Right);
}

const TWizardFields CrossingColumns = StnColumns({
    {.Name = "Kind", .Type = wtGrfKind, .Visible = wvHide, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "Level", .Type = wtGrfLevel, .Visible = wvHide, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "Specif", .Type = wtGrfSpecif, .Visible = wvHide},
    {.Name = "Number", .Type = wtGrfNumber, .Visible = wvHide, .Link = "Idt"},
    {.Name = "CrossingNumber", .Link = "CrossingNumber", .Default = true, .Find = wfEqualNumber},
    {.Name = "Name", .Link = "Name", .Find = wfStartText},
    {.Name = "MainStreetNumber", .Type = wtStreet, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "SecondStreetNumber", .Type = wtStreet, .Width = 100, .Align = waLeftJustify, .Agg = agCase},
    {.Name = "CrossingType", .Type = wtItems, .Width = 100, .Align = waLeftJustify, .Agg = agCase,
     .Params = "\"0=Křižovatka\",\"1=Vložený bod\",\"2=Koncový bod\""},
    {.Name = "Streets", .Visible = wvHide},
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

TCrossingDlg::TCrossingDlg(QWidget* Owner) : TStnBrowser(Owner) {
  setObjectName("CrossingDlg");
  FSelectHint = "Zobrazovat jen vybrané křižovatky";
  FInvertCaption = "Invertuji křižovatky";
  FSelectDistrictMnu = AddSelectCommand("SelectDistrictMnu", "Vybrat podle městské části");
  connect(FSelectDistrictMnu, &QAction::triggered, this, [this] { SelectAreaClick(true); });
  FSelectCadasterMnu = AddSelectCommand("SelectCadasterMnu", "Vybrat podle katastru");
  connect(FSelectCadasterMnu, &QAction::triggered, this, [this] { SelectAreaClick(false); });
  FSelectStreetMnu = AddSelectCommand("SelectStreetMnu", "Vybrat podle ulic");
  connect(FSelectStreetMnu, &QAction::triggered, this, [this] { SelectStreetClick(); });
  FSelectStreetLapMnu = AddSelectCommand("SelectStreetLapMnu", "Vybrat podle úseků");
  connect(FSelectStreetLapMnu, &QAction::triggered, this, [this] { SelectStreetLapClick(); });
  FShowBtn = AddToolCommand("ShowBtn", "Prohlížení databáze");
  connect(FShowBtn, &QAction::triggered, this, [this] { ShowBtnClick(); });
  FEditBtn = AddToolCommand("EditBtn", "Editace databáze");
  connect(FEditBtn, &QAction::triggered, this, [this] { EditBtnClick(); });
  if (TAplikRes* res = AplikRes()) {
    FShowBtn->setIcon(res->Images.Icon(3));
    FEditBtn->setIcon(res->Images.Icon(4));
  }
  connect(Grid(), &QAbstractItemView::doubleClicked, this, [this] {
    if (FSelectMode) return;
    if (FEditBtn->isVisible() && FEditBtn->isEnabled())
      EditBtnClick();
    else if (FShowBtn->isVisible() && FShowBtn->isEnabled())
      ShowBtnClick();
  });
}

bool TCrossingDlg::Prepare() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  if (!stn) return false;
  FCrossings = stn->CrossingFile(true);
  if (!FCrossings) return false;
  FSelect = stn->SelectCrossingFile(true);
  if (!FSelect) return false;
  SetTables(FCrossings, FSelect);
  return true;
}

void TCrossingDlg::Execute() {
  TCrossingDlg dlg(MainForm());
  if (!dlg.Prepare()) return;
  TStnBrowserCount open;
  dlg.InternalExecute(dlg.FCrossings->FetchDataSource(), CrossingColumns, "Crossing", "", "Křižovatky uliční sítě");
}

bool TCrossingDlg::Select(std::int32_t& CrossingNumber) {
  TCrossingDlg dlg(MainForm());
  if (!dlg.Prepare()) return false;
  TStnBrowserCount open;
  const Ref<IjivDataSource> ds = dlg.FCrossings->FetchDataSource();
  std::vector<std::uint8_t> buf(std::size_t(ds->GetRecordSize()), 0);
  if (!dlg.InternalSelect(ds, CrossingColumns, "Crossing", "", "Vybrat křižovatky uliční sítě", buf.data()))
    return false;
  CrossingNumber = StnFieldInt(ds, buf.data(), "CrossingNumber");
  return true;
}

std::string TCrossingDlg::CheckOnSql(const void* Rec) {
  return CrossingCheckOnSql(FSelect->FetchTableName(), FCrossings->FetchTableName(),
                            StnFieldInt(FDataSource, Rec, "CrossingNumber"));
}

std::string TCrossingDlg::CheckOffSql(const void* Rec) {
  return CrossingCheckOffSql(FSelect->FetchTableName(), StnFieldInt(FDataSource, Rec, "CrossingNumber"));
}

void TCrossingDlg::SelectAreaClick(bool Dst) {
  const Ref<ILayerAreaSelect> area = StnAreaSelect(Dst);
  std::int32_t number = 0;
  if (!area || FilterActive() || !area->Select(number)) return;
  RunSql(CrossingsByAreaSql(FSelect->FetchTableName(), FCrossings->FetchTableName(), Dst, number),
         "Chyba při dotazu SQL");
  Refresh();
}

void TCrossingDlg::SelectStreetClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  std::int32_t street = 0;
  if (!stn || FilterActive() || OpenBrowsers() != 1 || !stn->SelectStreet(street)) return;
  const Ref<IStreetFile> streets = stn->SelectStreetFile(true);
  if (!streets) return;
  const std::string sql =
      streets->AnyRecord()
          ? CrossingsByStreetsSql(FSelect->FetchTableName(), FCrossings->FetchTableName(), streets->FetchTableName())
          : CrossingsOfStreetSql(FSelect->FetchTableName(), FCrossings->FetchTableName(), street);
  RunSql(sql, "Chyba při dotazu SQL");
  Refresh();
}

void TCrossingDlg::SelectStreetLapClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  TStreetLap lap{};
  if (!stn || FilterActive() || OpenBrowsers() != 1 || !stn->SelectStreetLap(lap)) return;
  const Ref<IStreetLapFile> laps = stn->SelectStreetLapFile(true);
  if (!laps) return;
  const std::string sql =
      laps->AnyRecord()
          ? CrossingsByLapsSql(FSelect->FetchTableName(), FCrossings->FetchTableName(), laps->FetchTableName())
          : CrossingsOfLapSql(FSelect->FetchTableName(), FCrossings->FetchTableName(), lap.Crossing1, lap.Crossing2);
  RunSql(sql, "Chyba při dotazu SQL");
  Refresh();
}

std::int32_t TCrossingDlg::FocusedCrossing() {
  std::vector<std::uint8_t> rec;
  return FocusedRecord(rec) ? StnFieldInt(FDataSource, rec.data(), "CrossingNumber") : 0;
}

void TCrossingDlg::ShowBtnClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  const std::int32_t number = FocusedCrossing();
  if (stn && number != 0) stn->EditCrossing(number, false);
}

void TCrossingDlg::EditBtnClick() {
  const Ref<ILayerStnRegister> stn = StnRegister();
  const std::int32_t number = FocusedCrossing();
  if (!stn || number == 0) return;
  stn->EditCrossing(number, true);
  Refresh();
}

void TCrossingDlg::UpdateActions() {
  TStnBrowser::UpdateActions();
  const bool free = !FilterActive();
  FSelectDistrictMnu->setEnabled(free && StnAreaSelect(true));
  FSelectCadasterMnu->setEnabled(free && StnAreaSelect(false));
  const bool chain = free && OpenBrowsers() == 1 && !FSelectMode;
  FSelectStreetMnu->setEnabled(chain);
  FSelectStreetLapMnu->setEnabled(chain);
  const bool focused = Grid()->IsSelected();
  FShowBtn->setVisible(HasRight("Tools\\Stn\\ShowCrossing"));
  FShowBtn->setEnabled(FShowBtn->isVisible() && focused);
  FEditBtn->setVisible(!FSelectMode && StnCanEdit("Tools\\Stn\\EditCrossing"));
  FEditBtn->setEnabled(FEditBtn->isVisible() && focused);
}

// ---- the crossing editor ------------------------------------------------------------------------

TEditCrossingDlg::TEditCrossingDlg(const TCrossingRec& Rec, bool Edit, QWidget* Parent)
    : QDialog(Parent), FRec(Rec), FEdit(Edit) {
  setObjectName("EditCrossingDlg");
  setWindowTitle(CrossQ("Křižovatka uliční sítě"));
  auto* layout = new QVBoxLayout(this);
  FPages = new QTabWidget(this);
  FPages->setObjectName("PageControl");
  layout->addWidget(FPages);

  auto* main = new QWidget;
  auto* mainForm = new QFormLayout(main);
  FNumberEdi = new QLineEdit(CrossQ(std::to_string(Rec.CrossingNumber)));
  FNumberEdi->setObjectName("NumberEdi");
  FNumberEdi->setReadOnly(true);
  FNameEdi = new QLineEdit(CrossQ(Rec.Name));
  FNameEdi->setObjectName("NameEdi");
  FNameEdi->setMaxLength(255);
  FNameEdi->setReadOnly(!Edit);
  const Ref<ILayerStnTexts> texts = StnLayerTexts();
  FStreetsEdi = new QLineEdit(CrossQ(texts ? texts->CrossingName(Rec.CrossingNumber, cncStreets) : std::string()));
  FStreetsEdi->setObjectName("StreetsEdi");
  FStreetsEdi->setReadOnly(true);
  mainForm->addRow(CrossQ("Název"), FNameEdi);
  mainForm->addRow(CrossQ("Číslo"), FNumberEdi);
  mainForm->addRow(CrossQ("Ulice"), FStreetsEdi);
  FPages->addTab(main, CrossQ("Hlavní"));

  FLapsEdi = new QPlainTextEdit;
  FLapsEdi->setObjectName("LapsEdi");
  FLapsEdi->setReadOnly(true);
  FPages->addTab(FLapsEdi, CrossQ("Ramena"));

  auto* place = new QWidget;
  auto* placeForm = new QFormLayout(place);
  std::string name;
  FDistrictEdi = new QLineEdit(StnAreaName(true, Rec.District, name) ? CrossQ(name) : QString());
  FDistrictEdi->setObjectName("DistrictEdi");
  FDistrictEdi->setReadOnly(true);
  FCadasterEdi = new QLineEdit(StnAreaName(false, Rec.Cadaster, name) ? CrossQ(name) : QString());
  FCadasterEdi->setObjectName("CadasterEdi");
  FCadasterEdi->setReadOnly(true);
  placeForm->addRow(CrossQ("Městská část"), FDistrictEdi);
  placeForm->addRow(CrossQ("Katastr"), FCadasterEdi);
  FPages->addTab(place, CrossQ("Umístění"));

  FCommentEdi = new QPlainTextEdit(CrossQ(Rec.Comment));
  FCommentEdi->setObjectName("CommentEdi");
  FCommentEdi->setReadOnly(!Edit);
  FPages->addTab(FCommentEdi, CrossQ("Poznámky"));

  auto* history = new QWidget;
  auto* historyForm = new QFormLayout(history);
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  auto user = [&](std::uint32_t U) { return sys ? CrossQ(sys->GetUserName(U)) : QString(); };
  auto when = [](TDateTime T) { return T == 0 ? QString() : CrossQ(FormatDateTime("d.m.yyyy hh:nn:ss", T)); };
  FUpdateEdi = new QLineEdit(when(Rec.History.UpdateTime));
  FCreationEdi = new QLineEdit(when(Rec.History.CreationTime));
  FUpdateUserEdi = new QLineEdit(user(Rec.History.UpdateUser));
  FCreationUserEdi = new QLineEdit(user(Rec.History.CreationUser));
  for (QLineEdit* e : {FUpdateEdi, FCreationEdi, FUpdateUserEdi, FCreationUserEdi}) e->setReadOnly(true);
  historyForm->addRow(CrossQ("Datum změny"), FUpdateEdi);
  historyForm->addRow(CrossQ("Datum založení"), FCreationEdi);
  historyForm->addRow(CrossQ("Změnil"), FUpdateUserEdi);
  historyForm->addRow(CrossQ("Založil"), FCreationUserEdi);
  FPages->addTab(history, CrossQ("Historie"));
  connect(FPages, &QTabWidget::currentChanged, this, [this](int Page) {
    if (Page == 1) LapShtShow();
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  FOKBtn = new QPushButton(CrossQ("OK"));
  FOKBtn->setObjectName("OKBtn");
  FOKBtn->setVisible(Edit);
  connect(FOKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  FCancelBtn = new QPushButton(CrossQ("Návrat"));
  FCancelBtn->setObjectName("CancelBtn");
  if (TAplikRes* res = AplikRes(); res && !Edit) FCancelBtn->setIcon(res->Images.Icon(3));
  connect(FCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(FOKBtn);
  buttons->addWidget(FCancelBtn);
  layout->addLayout(buttons);
  resize(460, 320);
}

void TEditCrossingDlg::LapShtShow() {
  if (FLaps) return;
  FLaps = true;
  const Ref<ILayerStnRegister> stn = StnRegister();
  const Ref<IStreetLapFile> laps = stn ? stn->StreetLapFile(false) : nullptr;
  const Ref<ILayerStnTexts> texts = StnLayerTexts();
  std::string lines = "Ramena křižovatky: ";
  if (laps)
    for (const TStreetLapInfo& l : laps->CrossingShoulder(FRec.CrossingNumber))
      lines += "\n" + (texts ? texts->StreetName(l.StreetNumber, "") : std::string()) + " (" +
               std::to_string(l.StreetLap.Crossing1) + " - " + std::to_string(l.StreetLap.Crossing2) + ")";
  FLapsEdi->setPlainText(CrossQ(lines));
}

void TEditCrossingDlg::OKBtnClick() {
  if (!FEdit) return;
  FRec.Name = FNameEdi->text().toStdString();
  FRec.Comment = FCommentEdi->toPlainText().toStdString();
  StnStampHistory(FRec.History, FRec.History.CreationTime == 0);
  accept();
}

bool TEditCrossingDlg::Execute(TCrossingRec& Rec, bool Edit) {
  TEditCrossingDlg dlg(Rec, Edit, MainForm());
  if (dlg.exec() != QDialog::Accepted) return false;
  Rec = dlg.Rec();
  return true;
}

}  // namespace korvi
