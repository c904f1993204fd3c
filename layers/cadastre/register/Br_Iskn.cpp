#include "layers/cadastre/register/Br_Iskn.h"

#include <QApplication>
#include <QScrollBar>
#include <QTimer>
#include <QLabel>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/register/F_IsknFind.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {

QString BrQ(const std::string& S) { return QString::fromStdString(S); }
QString BrQ(const char* S) { return QString::fromUtf8(S); }

// The layer sign the lists' settings are named after.
const std::string ParSign = "PAR";

class TWait {
public:
  TWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWait() { QApplication::restoreOverrideCursor(); }
};

TIsknCalcOptions CalcOptions() {
  TIsknCalcOptions o;
  if (IsknBrowserHooks().OwnerLen) o.OwnerLen = IsknBrowserHooks().OwnerLen();
  o.BirthNumbers = IsknBirthNumberRight();
  return o;
}

std::string BrStr(IjivDataSource& S, const void* Rec, const char* Name) {
  if (S.FieldIndex(Name) < 0) return {};
  const TjivValue v = S.GetValue(Rec, Name);
  return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
}

std::int64_t BrInt(IjivDataSource& S, const void* Rec, const char* Name) {
  if (S.FieldIndex(Name) < 0) return 0;
  const TjivValue v = S.GetValue(Rec, Name);
  if (v.IsNull() || v.IsEmpty()) return 0;
  try {
    return v.AsInt64();
  } catch (...) {
    return 0;
  }
}

// Birth numbers are shown only to who holds their right.
void HideBirthNumbers(TWizardFields& Columns, const char* Field) {
  if (IsknBirthNumberRight()) return;
  for (TWizardField& w : Columns)
    if (SameText(w.Name, Field)) w.Visible = wvNever;
}

}  // namespace

TIsknBrowserHooks& IsknBrowserHooks() {
  static TIsknBrowserHooks hooks;
  return hooks;
}

TjivStoredProcedure IsknListHandler(const std::shared_ptr<TIsknCodeBooks>& Books, IjivDataSource* Source) {
  const TIsknCalcOptions options = CalcOptions();
  return [Books, Source, options](const void* Rec, int, TjivValue& Value, const std::string& FieldName) {
    if (Source) IsknCalcFieldValue(*Books, options, *Source, Rec, Value, FieldName);
  };
}

// ---- what the lists share ------------------------------------------------------------------------

TIsknBrowser::TIsknBrowser(QWidget* Owner) : TBrowserDlg(Owner) {
  if (TAplikRes* res = AplikRes()) Grid()->SetImages(&res->Images);
}

QAction* TIsknBrowser::Tool(const char* Name, const char* Hint, int Image) {
  QAction* a = Toolbar()->addAction(BrQ(Hint));
  a->setObjectName(Name);
  a->setToolTip(BrQ(Hint));
  a->setStatusTip(BrQ(Hint));
  if (TAplikRes* res = AplikRes(); res && Image >= 0) a->setIcon(res->Images.Icon(Image));
  return a;
}

void TIsknBrowser::AddAreaCombo() {
  Toolbar()->addSeparator();
  Toolbar()->addWidget(new QLabel(BrQ("Katastr : ")));
  FCadCombo = new QComboBox;
  FCadCombo->setObjectName("tbxCad");
  FCadCombo->setToolTip(BrQ("Omezení seznamu na jeden katastr"));
  FCadCombo->setMinimumWidth(180);
  Toolbar()->addWidget(FCadCombo);
  connect(FCadCombo, QOverload<int>::of(&QComboBox::activated), this,
          [this](int Index) { ChooseArea(static_cast<std::uint32_t>(FCadCombo->itemData(Index).toUInt())); });
}

void TIsknBrowser::FillAreaCombo() {
  if (!FCadCombo) return;
  FCadCombo->clear();
  FCadCombo->addItem(BrQ(" - vše - "), 0u);
  const Ref<IjivTable> katuze = OpenIsknTable(btKATUZE, false, true);
  if (katuze)
    for (const tKatuze& k : tIsknCodebook::GetKatuzeRecs(katuze, true)) FCadCombo->addItem(BrQ(k.Nazev), k.Kod);
}

bool TIsknBrowser::FocusedRecord(std::vector<std::uint8_t>& Rec) {
  if (!FDataSource || !Grid()->IsSelected()) return false;
  Rec.assign(static_cast<std::size_t>(FDataSource->GetRecordSize()), 0);
  return Grid()->GetSelected(Rec.data());
}

std::string TIsknBrowser::FocusedText(const char* Field) {
  std::vector<std::uint8_t> rec;
  if (!FocusedRecord(rec)) return {};
  const std::string text = BrStr(*FDataSource, rec.data(), Field);
  FDataSource->RecordNull(rec.data());
  return text;
}

void TIsknBrowser::ChooseArea(std::uint32_t Code) {
  if (!FDataSource || Code == FCadRange) return;
  FCadRange = Code;
  std::vector<std::uint8_t> rec;
  const bool focused = FocusedRecord(rec);
  RangeApply(FDataSource);
  if (focused) {
    Grid()->RereadFromRecord(rec.data());
    FDataSource->RecordNull(rec.data());
  } else {
    Grid()->RereadRecords();
  }
  RestartRecordCounter();
  UpdateActions();
  Grid()->setFocus();
}

void TIsknBrowser::RangeApply(const Ref<IjivDataSource>& DataSource) {
  if (!DataSource) return;
  if (FCadRange != 0 && AreaIndex(DataSource->GetActiveIndex())) {
    ApplyAreaRange(DataSource);
  } else {
    DataSource->RangeClear();
    if (FCadRange != 0 && FCadCombo && !AreaIndex(DataSource->GetActiveIndex())) FCadRange = 0;
  }
  if (FCadCombo) {
    const int item = FCadCombo->findData(FCadRange);
    FCadCombo->setCurrentIndex(item < 0 ? 0 : item);
  }
}

void TIsknBrowser::LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  FSettings = true;
  TBrowserDlg::LoadConfiguration(Cfg, Section);
  if (FCadCombo && StoresArea()) {
    const std::uint32_t stored = static_cast<std::uint32_t>(Cfg.ReadInteger(Section, "KatuzeRange", 0));
    FillAreaCombo();
    if (stored != 0 && FCadCombo->findData(stored) >= 0) {
      FCadRange = stored;
      RangeApply(FDataSource);
    }
  }
  FSettings = false;
}

void TIsknBrowser::SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TBrowserDlg::SaveConfiguration(Cfg, Section);
  if (FCadCombo && StoresArea()) Cfg.WriteInteger(Section, "KatuzeRange", static_cast<int>(FCadRange));
}

void TIsknBrowser::showEvent(QShowEvent* Event) {
  if (FCadCombo && FCadCombo->count() == 0) FillAreaCombo();
  TBrowserDlg::showEvent(Event);
  UpdateActions();
}

void TIsknBrowser::UpdateActions() {
  TBrowserDlg::UpdateActions();
  if (FCadCombo && FDataSource) {
    const bool offered = AreaIndex(FDataSource->GetActiveIndex());
    FCadCombo->setEnabled(offered);
    if (!offered) FCadCombo->setCurrentIndex(0);
  }
}

bool IsknGrfDataValid(const Ref<IjivDataSource>& DataSource, bool SameDay) {
  const Ref<IjivTable> table = QueryInterface<IjivTable>(DataSource);
  if (!table) return true;
  TDateTime stored = 0;
  ReadGrfInfo(table, stored);
  const TIsknBrowserHooks& hooks = IsknBrowserHooks();
  return GrfLinksValid(stored, hooks.PlotPileTime ? hooks.PlotPileTime() : 0, SameDay);
}

// ---- register parcels ----------------------------------------------------------------------------

TfrmBrIsknPar::TfrmBrIsknPar(QWidget* Owner) : TIsknBrowser(Owner) {
  setObjectName("frmBrIsknPar");
  Toolbar()->addSeparator();
  InfoBtn = Tool("InfoBtn", "Informace o parcele", 5);
  sbtFind = Tool("sbtFind", "Nalezení parcely", 9);
  sbtViewOne = Tool("sbtViewOne", "Vyhledání zvýrazněné parcely v mapě", 15);
  Toolbar()->addSeparator();
  tbxRemove = Tool("tbxRemove", "Vyjmout parcelu ze seznamu", 46);
  AddAreaCombo();
  InfoBtn->setVisible(static_cast<bool>(IsknBrowserHooks().ShowParInfo));
  sbtViewOne->setVisible(static_cast<bool>(IsknBrowserHooks().LocalizePlot));
  connect(InfoBtn, &QAction::triggered, this, [this] { InfoBtnClick(); });
  connect(sbtFind, &QAction::triggered, this, [this] { sbtFindClick(); });
  connect(sbtViewOne, &QAction::triggered, this, [this] { sbtViewOneClick(); });
  connect(tbxRemove, &QAction::triggered, this, [this] { tbxRemoveClick(); });
  Grid()->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode Node) {
    if (Node && InfoBtn->isVisible() && InfoBtn->isEnabled()) InfoBtnClick();
  };
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
}

bool TfrmBrIsknPar::AreaIndex(const std::string& Index) {
  return FSeleRange && (SameText(Index, "PAR_PK") || SameText(Index, "PAR_NAME"));
}

void TfrmBrIsknPar::ApplyAreaRange(const Ref<IjivDataSource>& DataSource) {
  if (SameText(DataSource->GetActiveIndex(), "PAR_NAME")) {
    const TjivValues key{TjivValue(IsknKatuzeName(FCadRange))};
    DataSource->RangeApplyF(key, key);
  } else {
    const TjivValues key{TjivValue(static_cast<std::int64_t>(FCadRange))};
    DataSource->RangeApplyF(key, key);
  }
}

void TfrmBrIsknPar::UpdateActions() {
  TIsknBrowser::UpdateActions();
  const bool focused = Grid()->IsSelected();
  const std::string index = FDataSource ? FDataSource->GetActiveIndex() : std::string();
  InfoBtn->setEnabled(focused);
  sbtFind->setEnabled(SameText(index, "PAR_PK") || SameText(index, "PAR_NAME"));
  tbxRemove->setVisible(!FSeleRange);
  tbxRemove->setEnabled(!FSeleRange && focused);
  sbtViewOne->setVisible(static_cast<bool>(IsknBrowserHooks().LocalizePlot) && !FSelectMode);
  sbtViewOne->setEnabled(focused && FValidGrData && StrToInt64Def(FocusedText("ID_ENT"), 0) != 0);
}

void TfrmBrIsknPar::showEvent(QShowEvent* Event) {
  FValidGrData = IsknGrfDataValid(FDataSource, true);
  TIsknBrowser::showEvent(Event);
}

void TfrmBrIsknPar::InfoBtnClick() {
  const std::string id = FocusedText("ID");
  if (!id.empty() && IsknBrowserHooks().ShowParInfo) IsknBrowserHooks().ShowParInfo(id);
  Grid()->setFocus();
}

void TfrmBrIsknPar::sbtFindClick() {
  if (!FDataSource) return;
  tPlotID plot;
  std::uint8_t kind = 2;
  const bool byCode = SameText(FDataSource->GetActiveIndex(), "PAR_PK");
  const bool found = byCode ? TfrmFindPar::Execute(static_cast<std::int32_t>(FCadRange), plot, kind)
                            : TfrmFindPar::Execute(static_cast<std::int32_t>(FCadRange), plot);
  if (found) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(FDataSource->GetRecordSize()), 0);
    FDataSource->RecordNull(rec.data());
    if (byCode) {
      FDataSource->SetValue(rec.data(), "KATUZE_KOD", TjivValue(static_cast<std::int64_t>(plot.CadNumber)));
    } else {
      FDataSource->SetValue(rec.data(), "KATUZE_NAME",
                            TjivValue(IsknKatuzeName(static_cast<std::uint32_t>(plot.CadNumber))));
    }
    FDataSource->SetValue(rec.data(), "KMENOVE_CISLO_PAR", TjivValue(static_cast<std::int64_t>(plot.PlotNumber.Tribe)));
    FDataSource->SetValue(rec.data(), "PODDELENI_CISLA_PAR", TjivValue(static_cast<std::int64_t>(plot.PlotNumber.Sap)));
    FDataSource->SetValue(rec.data(), "DIL_PARCELY", TjivValue(static_cast<std::int64_t>(plot.PlotNumber.Part)));
    if (byCode) FDataSource->SetValue(rec.data(), "DRUH_CISLOVANI_PAR", TjivValue(static_cast<std::int64_t>(kind)));
    Grid()->RereadFromRecord(rec.data());
    FDataSource->RecordNull(rec.data());
  }
  Grid()->setFocus();
}

void TfrmBrIsknPar::sbtViewOneClick() {
  const std::uint32_t ent = static_cast<std::uint32_t>(StrToInt64Def(FocusedText("ID_ENT"), 0));
  if (ent == 0 || !IsknBrowserHooks().LocalizePlot) return;
  IsknBrowserHooks().LocalizePlot(ent);
  if (!FSelectMode) reject();
}

void TfrmBrIsknPar::tbxRemoveClick() {
  if (FSeleRange || !FList) return;
  std::vector<std::uint8_t> rec;
  if (!FocusedRecord(rec)) return;
  TPlotNumber n;
  n.Make(static_cast<std::uint32_t>(BrInt(*FDataSource, rec.data(), "KMENOVE_CISLO_PAR")),
         static_cast<std::uint16_t>(BrInt(*FDataSource, rec.data(), "PODDELENI_CISLA_PAR")),
         static_cast<std::uint8_t>(BrInt(*FDataSource, rec.data(), "DIL_PARCELY")));
  const std::string id = BrStr(*FDataSource, rec.data(), "ID");
  const std::string plot = std::to_string(BrInt(*FDataSource, rec.data(), "KATUZE_KOD")) + "/" + n.ToString();
  if (MessageQuestion("Chcete vyjmout vybranou parcelu?<BR>Par.č.: <I>%s<I><BR>", {plot})) {
    if (!FList->DeleteParRec(id)) {
      MessageError("Chyba při mazání parcely !");
    } else {
      Grid()->RereadFromRecord(rec.data());
      RestartRecordCounter();
    }
  }
  FDataSource->RecordNull(rec.data());
  UpdateActions();
}

// ---- entitled subjects ---------------------------------------------------------------------------

TfrmBrIsknOpsub::TfrmBrIsknOpsub(QWidget* Owner) : TIsknBrowser(Owner) {
  setObjectName("frmBrIsknOpsub");
  Toolbar()->addSeparator();
  tbxParSub = Tool("tbxParSub", "Parcely oprávněného subjektu", 459);
  connect(tbxParSub, &QAction::triggered, this, [this] { tbxParSubClick(); });
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
}

void TfrmBrIsknOpsub::UpdateActions() {
  TIsknBrowser::UpdateActions();
  tbxParSub->setEnabled(Grid()->IsSelected());
}

void TfrmBrIsknOpsub::tbxParSubClick() {
  std::vector<std::uint8_t> rec;
  if (!FocusedRecord(rec)) return;
  const std::string id = BrStr(*FDataSource, rec.data(), "ID");
  std::string name = Trim(BrStr(*FDataSource, rec.data(), "NAZEV"));
  if (name.empty()) {
    const std::string first = Trim(BrStr(*FDataSource, rec.data(), "JMENO"));
    if (!first.empty()) name = first + " ";
    name += Trim(BrStr(*FDataSource, rec.data(), "PRIJMENI"));
  }
  FDataSource->RecordNull(rec.data());
  Ref<IIsknParFile> list;
  {
    TWait wait;
    const tLongIDs ids = GetParIdsOfOpSub(id);
    if (ids.empty()) {
      QApplication::restoreOverrideCursor();
      MessageInfo("K subjektu nebyly nalezeny parcely.");
      QApplication::setOverrideCursor(Qt::WaitCursor);
      return;
    }
    list = MakeTempParTable(ids);
  }
  if (!list) return MessageError("Chyba založení dočasného souboru parcel !");
  BrowserIsknPlot(list, "Parcely oprávněného subjektu:  " + name);
}

// ---- title deeds ---------------------------------------------------------------------------------

TfrmBrIsknTel::TfrmBrIsknTel(QWidget* Owner) : TIsknBrowser(Owner) {
  setObjectName("frmBrIsknTel");
  Toolbar()->addSeparator();
  tbxFind = Tool("tbxFind", "Nalezení listu vlastnictví", 9);
  tbxParLV = Tool("tbxParLV", "Parcely na listu vlastnictví", 459);
  tbxOpSub = Tool("tbxOpSub", "Seznam vlastníků", 455);
  AddAreaCombo();
  connect(tbxFind, &QAction::triggered, this, [this] { tbxFindClick(); });
  connect(tbxParLV, &QAction::triggered, this, [this] { tbxParLVClick(); });
  connect(tbxOpSub, &QAction::triggered, this, [this] { tbxOpSubClick(); });
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
}

bool TfrmBrIsknTel::AreaIndex(const std::string& Index) { return SameText(Index, "TEL_UK1"); }

void TfrmBrIsknTel::ApplyAreaRange(const Ref<IjivDataSource>& DataSource) {
  const TjivValues key{TjivValue(static_cast<std::int64_t>(FCadRange))};
  DataSource->RangeApplyF(key, key);
}

void TfrmBrIsknTel::UpdateActions() {
  TIsknBrowser::UpdateActions();
  const bool focused = Grid()->IsSelected();
  tbxParLV->setEnabled(focused);
  tbxOpSub->setEnabled(focused);
}

void TfrmBrIsknTel::tbxFindClick() {
  std::uint32_t cad = 0;
  std::int32_t lv = 0;
  if (!FDataSource || !TfrmFindLV::Execute(cad, lv)) return;
  if (!SameText(FDataSource->GetActiveIndex(), "TEL_UK1")) Grid()->ChangeIndex("TEL_UK1");
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FDataSource->GetRecordSize()), 0);
  FDataSource->RecordNull(rec.data());
  FDataSource->SetValue(rec.data(), "KATUZE_KOD", TjivValue(static_cast<std::int64_t>(cad)));
  FDataSource->SetValue(rec.data(), "CISLO_TEL", TjivValue(static_cast<std::int64_t>(lv)));
  Grid()->RereadFromRecord(rec.data());
  FDataSource->RecordNull(rec.data());
  UpdateActions();
  Grid()->setFocus();
}

void TfrmBrIsknTel::tbxParLVClick() {
  std::vector<std::uint8_t> rec;
  if (!FocusedRecord(rec)) return;
  const std::string id = BrStr(*FDataSource, rec.data(), "ID");
  const std::string number = BrStr(*FDataSource, rec.data(), "CISLO_TEL");
  FDataSource->RecordNull(rec.data());
  Ref<IIsknParFile> list;
  tLongIDs ids;
  {
    TWait wait;
    ids = GetParIdsOfTel(nullptr, id);
    if (!ids.empty()) list = MakeTempParTable(ids);
  }
  if (ids.empty()) return MessageInfo("Na listu vlastnictví nebyly nalezeny parcely.");
  if (!list) return MessageError("Chyba založení dočasného souboru parcel !");
  BrowserIsknPlot(list, "Parcely listu vlastnictví:  " + number);
}

void TfrmBrIsknTel::tbxOpSubClick() {
  std::vector<std::uint8_t> rec;
  if (!FocusedRecord(rec)) return;
  const std::string id = BrStr(*FDataSource, rec.data(), "ID");
  const std::int32_t lv = static_cast<std::int32_t>(BrInt(*FDataSource, rec.data(), "CISLO_TEL"));
  const std::uint32_t kat = static_cast<std::uint32_t>(BrInt(*FDataSource, rec.data(), "KATUZE_KOD"));
  FDataSource->RecordNull(rec.data());
  TfrmVlaLV::Execute(id, lv, kat);
}

// ---- documents and legal relations ---------------------------------------------------------------

TfrmBrwJpv::TfrmBrwJpv(QWidget* Owner) : TIsknBrowser(Owner) {
  setObjectName("frmBrwJpv");
  Toolbar()->addSeparator();
  tbxInfoPar = Tool("tbxInfoPar", "Informace o parcele", 5);
  Toolbar()->addSeparator();
  auto* menu = new QMenu(this);
  tbxRefreshRec = menu->addAction(BrQ("Aktualizace záznamů vybrané parcely "));
  tbxRefreshRec->setObjectName("tbxRefreshRec");
  tbxRefreshTbl = menu->addAction(BrQ("Aktualizace všech záznamů"));
  tbxRefreshTbl->setObjectName("tbxRefreshTbl");
  tbxRefresh = Tool("tbxRefresh", "Aktualizace dat", 101);
  tbxRefresh->setMenu(menu);
  if (auto* button = qobject_cast<QToolButton*>(Toolbar()->widgetForAction(tbxRefresh)))
    button->setPopupMode(QToolButton::InstantPopup);
  Toolbar()->addSeparator();
  sbtViewOne = Tool("sbtViewOne", "Zobrazení hranic vybrané parcely", 15);
  tbxInfoPar->setVisible(static_cast<bool>(IsknBrowserHooks().ShowParInfo));
  sbtViewOne->setVisible(static_cast<bool>(IsknBrowserHooks().LocalizePlot));
  connect(tbxInfoPar, &QAction::triggered, this, [this] { tbxInfoParClick(); });
  connect(tbxRefreshRec, &QAction::triggered, this, [this] { tbxRefreshRecClick(); });
  connect(tbxRefreshTbl, &QAction::triggered, this, [this] { tbxRefreshTblClick(); });
  connect(sbtViewOne, &QAction::triggered, this, [this] { sbtViewOneClick(); });
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
}

void TfrmBrwJpv::Run(const Ref<IJpvBrwFile>& File, const TWizardFields& Wizards, const std::string& Caption,
                     const std::string& Name, bool& ActualTbl) {
  FFile = File;
  FActualRequest = false;
  InternalExecute(File->Table(), Wizards, Name, "", Caption);
  ActualTbl = FActualRequest;
}

void TfrmBrwJpv::showEvent(QShowEvent* Event) {
  FValidGrData = IsknGrfDataValid(FDataSource, false);
  TIsknBrowser::showEvent(Event);
  tbxRefresh->setVisible(HasRight(IsknActualJpvRight));
  // The list is wider than the window: it starts at its first column, not at the default index's.
  QTimer::singleShot(0, this, [this] { Grid()->horizontalScrollBar()->setValue(0); });
}

void TfrmBrwJpv::UpdateActions() {
  TIsknBrowser::UpdateActions();
  const bool focused = Grid()->IsSelected();
  tbxRefresh->setEnabled(focused);
  tbxRefreshRec->setEnabled(focused);
  tbxInfoPar->setEnabled(focused);
  bool graphic = false;
  std::vector<std::uint8_t> rec;
  if (FocusedRecord(rec)) {
    graphic = BrInt(*FDataSource, rec.data(), "ID_BLOCK") != 0 && BrInt(*FDataSource, rec.data(), "ID_ENT") != 0;
    FDataSource->RecordNull(rec.data());
  }
  sbtViewOne->setEnabled(graphic && FValidGrData);
}

void TfrmBrwJpv::tbxInfoParClick() {
  const std::string id = FocusedText("PAR_ID_K");
  if (!id.empty() && IsknBrowserHooks().ShowParInfo) IsknBrowserHooks().ShowParInfo(id);
  Grid()->setFocus();
}

void TfrmBrwJpv::tbxRefreshRecClick() {
  std::vector<std::uint8_t> rec;
  if (!FFile || !FocusedRecord(rec)) return MessageError("Chyba čtení záznamu !");
  const tJpvObject kind = FFile->Kind();
  const std::string jpvId = BrStr(*FDataSource, rec.data(), "JPV_ID");
  const std::string id =
      BrStr(*FDataSource, rec.data(), kind == joPAR ? "PAR_ID_K" : kind == joBUD ? "BUD_ID" : "JED_ID");
  std::string log;
  bool ok = false;
  {
    TWait wait;
    ok = FFile->RefreshJPVObj(kind, jpvId, id, log);
  }
  if (ok) {
    Grid()->RereadFromRecord(rec.data());
    FDataSource->RecordNull(rec.data());
    UpdateActions();
    MessageInfo("Aktualizace záznamů listin dokončena.");
  } else {
    FDataSource->RecordNull(rec.data());
    MessageError("Chyba aktualizace.<br>" + log);
  }
}

void TfrmBrwJpv::tbxRefreshTblClick() {
  FActualRequest = true;
  reject();
}

void TfrmBrwJpv::sbtViewOneClick() {
  const std::uint32_t ent = static_cast<std::uint32_t>(StrToInt64Def(FocusedText("ID_ENT"), 0));
  if (ent == 0 || !IsknBrowserHooks().LocalizePlot) return;
  IsknBrowserHooks().LocalizePlot(ent);
  reject();
}

// ---- openers -------------------------------------------------------------------------------------

Ref<IIsknParFile> MakeTempParTable(const std::vector<std::string>& Ids) {
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IjivTable> par = OpenIsknTable(btPAR, false, true);
  if (!jiv || !par || Ids.empty()) return nullptr;
  const std::string database = IsknDatabase();
  std::string name;
  try {
    const Ref<IjivSession> session = jiv->SessionOpen(jiv->DefaultSession());
    const Ref<IjivDatabase> db = session ? session->DatabaseOpen(database) : nullptr;
    if (!db) return nullptr;
    name = db->GetUniqueTableName("<PAR", ">");
  } catch (...) {
    return nullptr;
  }
  TJivError error;
  const Ref<IIsknParFile> list = TIsknParFile::Open(database, error, TIsknStoredProc(), name,
                                                    TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary, ooTestType});
  if (!list) {
    MessageJivOpenError("dočasný soubor parcel", database, name, JivErrorText(error));
    return nullptr;
  }
  const Ref<IjivDataSource> out = list->FetchDataSource();
  std::vector<std::uint8_t> from(static_cast<std::size_t>(par->GetRecordSize()), 0);
  std::vector<std::uint8_t> to(static_cast<std::size_t>(out->GetRecordSize()), 0);
  par->ActivatePrimaryIndex();
  int added = 0;
  for (const std::string& id : Ids) {
    const bool found = par->RecordFindF({TjivValue(id)}, from.data(), true);
    if (!found) {
      par->RecordNull(from.data());
      continue;
    }
    out->RecordNull(to.data());
    // Field by field: the list's form comes from the register's, but its calculated fields differ.
    for (int f = 0; f < par->GetFieldCount(); ++f) {
      const TjivField field = par->GetField(f);
      if (field.Mode != fmData || out->FieldIndex(field.Name) < 0) continue;
      out->SetValue(to.data(), field.Name, par->GetValue(from.data(), f));
    }
    par->RecordNull(from.data());
    // A parcel listed twice (a subject's parcels through several title deeds) is kept once.
    if (list->RecordWrite(to.data())) ++added;
    out->RecordNull(to.data());
  }
  return added > 0 ? list : nullptr;
}

namespace {

void RunParBrowser(const Ref<IIsknParFile>& List, const std::string& Caption, bool Register,
                   const TParHitLookup& Hit = nullptr) {
  auto books = std::make_shared<TIsknCodeBooks>();
  books->Open(ParCodeBooks);
  const Ref<IjivDataSource> ds = List->FetchDataSource();
  const TjivStoredProcedure list = IsknListHandler(books, ds.get());
  IjivDataSource* source = ds.get();
  // The hit area of a parcel comes from the search that found it, by the parcel's id.
  const TjivStoredProcedure handler = !Hit ? list : [list, Hit, source](const void* Rec, int Field, TjivValue& Value,
                                                                          const std::string& Name) {
    if (SameText(Name, "PRUNIK_VYMERA")) {
      double area = 0;
      std::int32_t street = 0;
      if (Hit(source->GetValueAsString(Rec, "ID"), area, street)) Value = TjivValue(area);
      return;
    }
    list(Rec, Field, Value, Name);
  };
  ds->SetStoredProc(handler);
  TWizardFields columns = List->GetParWizardFld();
  // The parcel selection is the parcel layer's: its column stays away from these lists.
  for (TWizardField& w : columns) {
    if (w.DataType == wtSelect) w.Visible = wvNever;
    if (Hit && SameText(w.Name, "PRUNIK_VYMERA")) {
      w.Visible = wvShow;
      w.Width = 120;
      w.Alignment = waRightJustify;
      w.Agregation = agSum;
    }
  }
  TfrmBrIsknPar dlg(MainForm());
  dlg.FSeleRange = Register;
  dlg.FList = List;
  dlg.Run(ds, columns, ParSign + "_PAR", Register ? std::string() : std::string("TEMP"),
          Caption.empty() ? std::string("Seznam parcel ( ISKN )") : Caption);
  ds->SetStoredProc(nullptr);
}

}  // namespace

void BrowserIsknPlot(const Ref<IIsknParFile>& List, const std::string& Caption) {
  if (List) RunParBrowser(List, Caption, false);
}

void BrowserIsknPlotSpecial(const Ref<IIsknParFile>& List, const std::string& Caption, const TParHitLookup& Hit) {
  if (List) RunParBrowser(List, Caption, false, Hit);
}

void BrowserIsknPlot() {
  TJivError error;
  const std::string database = IsknDatabase();
  const Ref<IIsknParFile> par =
      TIsknParFile::Open(database, error, TIsknStoredProc(), "", TjivTableOpenOptions{ooTestType});
  if (!par) return MessageJivOpenError(BlockTypeCaption(btPAR), database, "PAR", JivErrorText(error));
  RunParBrowser(par, "", true);
  par->Close();
}

bool SelectIsknPlot(const std::string& Caption, std::uint32_t& IdEnt, bool& Current) {
  IdEnt = 0;
  Current = true;
  TJivError error;
  const std::string database = IsknDatabase();
  const Ref<IIsknParFile> par =
      TIsknParFile::Open(database, error, TIsknStoredProc(), "", TjivTableOpenOptions{ooReadOnly, ooTestType});
  if (!par) {
    MessageJivOpenError("soubor parcel", database, "PAR", JivErrorText(error));
    return false;
  }
  auto books = std::make_shared<TIsknCodeBooks>();
  books->Open(ParCodeBooks);
  const Ref<IjivDataSource> ds = par->FetchDataSource();
  ds->SetStoredProc(IsknListHandler(books, ds.get()));
  TWizardFields columns = par->GetParWizardFld();
  for (TWizardField& w : columns)
    if (w.DataType == wtSelect) w.Visible = wvNever;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(ds->GetRecordSize()), 0);
  ds->RecordNull(rec.data());
  bool chosen = false;
  {
    TfrmBrIsknPar dlg(MainForm());
    dlg.FSeleRange = true;
    dlg.FList = par;
    chosen = dlg.Choose(ds, columns, ParSign + "_PAR", "", Caption, rec.data());
  }
  if (chosen) {
    IdEnt = static_cast<std::uint32_t>(BrInt(*ds, rec.data(), "ID_ENT"));
    Current = IsknGrfDataValid(ds, true);
  }
  ds->RecordNull(rec.data());
  ds->SetStoredProc(nullptr);
  par->Close();
  return chosen;
}

void BrowserIsknSub() {
  const Ref<IjivTable> probe = OpenIsknTable(btOPSUB, false, true);
  if (!probe) return MessageError("Chyba otevření souboru: OPSUB !");
  const int variant = probe->GetFieldCount() <= 31 ? 31 : 34;
  probe->Close();
  const Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivTable> table;
  try {
    table = jiv->TableOpen(jiv->DefaultSession(), IsknDatabase(), "OPSUB", "", GetOpSubFields(variant),
                           GetIsknIndices(btOPSUB), IsknTableInfo(false), TjivTableOpenOptions{ooTestType}, nullptr,
                           nullptr);
  } catch (...) {
    table = nullptr;
  }
  if (!table) return MessageError("Chyba otevření souboru: OPSUB !");
  auto books = std::make_shared<TIsknCodeBooks>();
  books->Open(SubCodeBooks);
  table->SetStoredProc(IsknListHandler(books, table.get()));
  TWizardFields columns = GetOpSubWizardFld(variant);
  HideBirthNumbers(columns, "RODNE_CISLO");
  TBrowserDlg::Execute<TfrmBrIsknOpsub>(table, columns, ParSign + "_OPSUB", "", "Seznam oprávnených subjektů");
  table->SetStoredProc(nullptr);
}

void BrowserIsknTel() {
  if (!OpenIsknTable(btTEL, false, true)) return MessageError("Chyba otevření souboru: TEL !");
  const Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivTable> table;
  try {
    table = jiv->TableOpen(jiv->DefaultSession(), IsknDatabase(), "TEL", "", GetIsknFields(btTEL),
                           GetIsknIndices(btTEL), IsknTableInfo(false), TjivTableOpenOptions{ooTestType}, nullptr,
                           nullptr);
  } catch (...) {
    table = nullptr;
  }
  if (!table) return MessageError("Chyba otevření souboru: TEL !");
  auto books = std::make_shared<TIsknCodeBooks>();
  books->Open(TelCodeBooks);
  table->SetStoredProc(IsknListHandler(books, table.get()));
  table->SetActiveIndex("TEL_UK1");
  TBrowserDlg::Execute<TfrmBrIsknTel>(table, GetIsknWizardFld(btTEL), ParSign + "_TEL", "", "Seznam listů vlastnictví");
  table->SetStoredProc(nullptr);
}

void BrowserIsknJpv(std::uint8_t ObjectKind) {
  if (!IsCadastreObjectKind(ObjectKind)) return;
  const tJpvObject kind = static_cast<tJpvObject>(ObjectKind);
  const std::string database = IsknDatabase();
  const std::string name = JpvBrwTableName(kind);
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return;
  auto books = std::make_shared<TIsknCodeBooks>();
  OpenJpvCodeBooks(*books, ObjectKind);
  std::shared_ptr<IjivDataSource*> source = std::make_shared<IjivDataSource*>(nullptr);
  const TIsknCalcOptions options = CalcOptions();
  const TJpvStoreProc handler = [books, source, options](const void* Rec, int, TjivValue& Value,
                                                         const std::string& FieldName) {
    if (*source) IsknCalcFieldValue(*books, options, **source, Rec, Value, FieldName);
  };
  Ref<IJpvBrwFile> file;
  const auto open = [&]() {
    TJivError error;
    file = TJpvBrwFile::Open(kind, database, true, error, handler);
    if (!file) MessageJivTableError(database, name, JivErrorText(error));
    else *source = file->Table().get();
    return static_cast<bool>(file);
  };
  // Emptied (or, failing that, deleted) and built again from the register.
  const auto rebuild = [&]() {
    if (file) {
      file = nullptr;
      *source = nullptr;
    }
    if (!open()) return false;
    std::string log;
    if (file->ActualTable(log) == lrError) {
      MessageError(log);
      return false;
    }
    return true;
  };
  if (!TJpvBrwFile::ActualTest(kind, database) &&
      MessageQuestion("Tabulka listin a právních vztahů není aktuální.<br>Přejete si ji aktualizovat ?")) {
    if (!rebuild()) return;
  }
  if (!file && !open()) return;
  TWizardFields columns = ObjectKindOwnerColumns(ObjectKind);
  HideBirthNumbers(columns, "SUBJEKT_RC");
  for (;;) {
    bool again = false;
    TfrmBrwJpv dlg(MainForm());
    dlg.Run(file, columns, "Listiny a jiné právní vztahy - " + ObjectKindTableName(ObjectKind),
            ParSign + "_JPV" + BlockTypeSuffix(ObjectKind), again);
    if (!again || !rebuild()) break;
  }
  *source = nullptr;
}

}  // namespace korvi
