#include "economics/F_WCEHistoryBrw.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <set>
#include <tuple>

#include "dbaccess/JIV.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/T_JivBrowser.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "objects/R_GrfAttr.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

// The date indices run from the newest down: from the latest date-time to the earliest.
constexpr TDateTime WCELatestDate = 2958465.99999999;   // 9999-12-31 23:59:59.999
constexpr TDateTime WCEEarliestDate = -657434.0;        // 0100-01-01

constexpr const char* WCERecordText = "Záznam historie PKU ";

TjivValues ObjectValues(std::uint8_t Type, const TGrfIdt& Idt) {
  return {static_cast<std::int32_t>(Type), static_cast<std::int32_t>(Idt.Kind), static_cast<std::int32_t>(Idt.Level),
          Idt.Specif, Idt.Number};
}

}  // namespace

TWCEHistoryMapHooks& WCEHistoryMapHooks() {
  static TWCEHistoryMapHooks H;
  return H;
}

TWizardFields WCEHistoryWizardFields() {
  TWizardFields r;
  for (const TjivField& f : WCEHistoryFields) {
    TWizardField w;
    w.Name = f.Name;
    r.push_back(w);
  }
  const auto set = [&](const char* Name, TWizardDataType Type, TWizardVisible Visible, int Width,
                       TAgregationType Agg) {
    TWizardField& f = BrwColumn(r, Name);
    f.DataType = Type;
    f.Visible = Visible;
    f.Width = Width;
    f.Agregation = Agg;
  };
  set("FinishDate", wtUnchanged, wvShow, 70, agInterval);
  BrwColumn(r, "FinishDate").LinkIndex = "IDate";
  set("Type", wtUnchanged, wvShow, 0, agCase);
  set("Kind", wtGrfKind, wvHide, 0, agList);
  set("Level", wtGrfLevel, wvHide, 0, agList);
  set("Specif", wtGrfSpecif, wvHide, 0, agList);
  set("Number", wtGrfNumber, wvHide, 0, agList);
  set("ObjectName", wtUnchanged, wvShow, 150, agList);
  set("Order", wtUnchanged, wvShow, 0, agList);
  BrwColumn(r, "Order").LinkIndex = "Id";
  set("Exist", wtUnchanged, wvHide, 100, agCase);
  set("Firm", wtSpecial, wvShow, 0, agCase);
  set("PLevel", wtUnchanged, wvNever, 0, agList);
  set("Operation", wtUnchanged, wvShow, 100, agCase);
  BrwColumn(r, "Operation").Alignment = waLeftJustify;
  for (const char* n : {"Linkage", "NameCodebook", "Value", "PriceBySlope"}) set(n, wtUnchanged, wvHide, 0, agCase);
  set("PriceUM1", wtUnchanged, wvShow, 0, agSum);
  for (const char* n : {"PriceUM2", "PriceUM3"}) set(n, wtUnchanged, wvHide, 0, agSum);
  set("CountUM1", wtUnchanged, wvShow, 0, agSum);
  for (const char* n : {"CountUM2", "CountUM3"}) set(n, wtUnchanged, wvHide, 0, agSum);
  set("UnitMeasure", wtUnchanged, wvShow, 0, agCase);
  set("TotalPrice", wtUnchanged, wvShow, 0, agSum);
  for (const char* n : {"Pohyb", "Performer"}) set(n, wtUnchanged, wvHide, 0, agList);
  set("SourceFinance", wtCodeBook, wvShow, 100, agCase);
  BrwColumn(r, "SourceFinance").Params = "PKUZDROJFINANCOVANI";
  BrwColumn(r, "SourceFinance").Alignment = waLeftJustify;
  set("LegislativeDoc", wtSpecial, wvHide, 0, agCase);
  for (const char* n : {"TransferEU", "TransferOther"}) set(n, wtUnchanged, wvShow, 0, agSum);
  set("DateMaintainable", wtUnchanged, wvShow, 0, agInterval);
  set("Comment", wtUnchanged, wvHide, 100, agList);
  BrwColumn(r, "Comment").Alignment = waLeftJustify;
  set("DAT_ZAL", wtCreationTime, wvHide, 0, agInterval);
  set("UZIV_ZAL", wtCreationUser, wvHide, 100, agCase);
  set("DAT_ZMENA", wtUpdateTime, wvHide, 0, agInterval);
  set("UZIV_ZMENA", wtUpdateUser, wvHide, 100, agCase);
  for (const char* n : {"UZIV_ZAL", "UZIV_ZMENA"}) BrwColumn(r, n).Alignment = waLeftJustify;
  for (const char* n : {"FinishDate", "Type", "Kind", "Level", "Specif", "Number", "Order", "Exist"})
    BrwColumn(r, n).ReadOnly = true;
  return r;
}

TWCEHistoryRange WCEHistoryRangeOf(const std::string& Index, std::uint8_t Type, const TGrfIdt& Idt, int ChosenType) {
  TWCEHistoryRange r;
  const TjivValue latest{TDateTime(WCELatestDate)}, earliest{TDateTime(WCEEarliestDate)};
  const TjivValue firstLevel{std::int32_t{0}}, lastLevel{std::int32_t{65535}};
  const TjivValue firstOp{std::int32_t{0}}, lastOp{std::numeric_limits<std::int32_t>::max()};
  const TjivValue chosen{std::int32_t{ChosenType < 0 ? 0 : ChosenType}};
  if (SameText(Index, "IDate")) {
    r.From = ObjectValues(Type, Idt);
    r.To = r.From;
    r.From.push_back(latest);
    r.To.push_back(earliest);
  } else if (SameText(Index, "Date")) {
    r.From = {latest};
    r.To = {earliest};
  } else if (SameText(Index, "TDate")) {
    r.From = {chosen, latest};
    r.To = {chosen, earliest};
  } else if (SameText(Index, "PLOP")) {
    r.From = {firstLevel, firstOp};
    r.To = {lastLevel, lastOp};
  } else if (SameText(Index, "TPLOP")) {
    r.From = {chosen, firstLevel, firstOp};
    r.To = {chosen, lastLevel, lastOp};
  } else {
    return r;
  }
  r.Applies = true;
  return r;
}

TWCEHistoryBrw::TWCEHistoryBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("WCEHistoryBrw");
  setWindowTitle(WQ("Historie provozních a kapitálových událostí"));
  setMinimumSize(215, 163);
  QToolBar* bar = Toolbar();
  const auto add = [&](const char* Name, const char* Hint) {
    QAction* a = bar->addAction(WQ(Hint));
    a->setObjectName(Name);
    a->setToolTip(WQ(Hint));
    return a;
  };
  bar->addSeparator();
  FShowBtn = add("ShowBtn", "Prohlížení záznamu");
  bar->addSeparator();
  FInsertBtn = add("InsertBtn", "Nový záznam");
  FEditBtn = add("EditBtn", "Editace záznamu");
  FDeleteBtn = add("DeleteBtn", "Vymazání záznamu");
  bar->addSeparator();
  auto* priceMenu = new QMenu(this);
  priceMenu->setObjectName("PriceSumMenu");
  FPriceAllBtn = priceMenu->addAction(WQ("výpočet ceny pro všechny záznamy"));
  FPriceAllBtn->setObjectName("PriceAllBtn");
  FPriceExistBtn = priceMenu->addAction(WQ("výpočet ceny jen pro existující objekty"));
  FPriceExistBtn->setObjectName("PriceExistBtn");
  FPriceSumBtn = add("PriceSumBtn", "Výpočet celkové ceny");
  FPriceSumBtn->setMenu(priceMenu);
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(FPriceSumBtn)))
    b->setPopupMode(QToolButton::InstantPopup);
  connect(FPriceAllBtn, &QAction::triggered, this,
          [this] { WCEGuarded("TWCEHistoryBrw.PriceSumClick", [this] { PriceSumClick(false); }); });
  connect(FPriceExistBtn, &QAction::triggered, this,
          [this] { WCEGuarded("TWCEHistoryBrw.PriceSumClick", [this] { PriceSumClick(true); }); });
  FViewBtn = add("ViewBtn", "Vyhledání objektu v mapě");
  FZaraditBtn = add("ZaraditDoSeleBtn", "Zařazení objektů s PKU do výběrového seznamu");
  connect(FShowBtn, &QAction::triggered, this, [this] { ShowClick(); });
  connect(FInsertBtn, &QAction::triggered, this, [this] { WCEGuarded("TWCEHistoryBrw.InsertClick", [this] { InsertClick(); }); });
  connect(FEditBtn, &QAction::triggered, this, [this] { WCEGuarded("TWCEHistoryBrw.EditClick", [this] { EditClick(); }); });
  connect(FDeleteBtn, &QAction::triggered, this, [this] { WCEGuarded("TWCEHistoryBrw.DeleteClick", [this] { DeleteClick(); }); });
  connect(FViewBtn, &QAction::triggered, this, [this] { ViewClick(); });
  connect(FZaraditBtn, &QAction::triggered, this, [this] { ZaraditDoSeleClick(); });
  FTypePanel = new QWidget(this);
  FTypePanel->setObjectName("TypePanel");
  auto* tl = new QHBoxLayout(FTypePanel);
  tl->setContentsMargins(6, 2, 6, 2);
  tl->addWidget(new QLabel(WQ("Typ události :"), FTypePanel));
  FTypeBox = new QComboBox(FTypePanel);
  FTypeBox->setObjectName("cmbType");
  for (const char* t : {"Všechny události", "Provozní události", "Kapitálové události"}) FTypeBox->addItem(WQ(t));
  tl->addWidget(FTypeBox);
  tl->addStretch(1);
  if (auto* l = qobject_cast<QVBoxLayout*>(layout())) l->insertWidget(2, FTypePanel);
  FTypePanel->setVisible(false);
  connect(FTypeBox, &QComboBox::currentIndexChanged, this, [this] { TypeChanged(); });
  // A double click edits where editing is allowed, else shows (the grid's own event: the item
  // view's signal does not come for its rows).
  Grid()->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode Node) {
    if (!Node) return;
    if (FEdit)
      EditClick();
    else
      ShowClick();
  };
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
}

TWCEHistoryBrw::~TWCEHistoryBrw() {
  if (FFirms) FFirms->Close();
  if (FDocs) FDocs->Close();
  if (FDb) FDb->Close();
}

QAction* TWCEHistoryBrw::Button(const char* Name) const {
  for (QAction* a : {FShowBtn, FInsertBtn, FEditBtn, FDeleteBtn, FViewBtn, FZaraditBtn, FPriceSumBtn, FPriceAllBtn,
                     FPriceExistBtn})
    if (a->objectName() == Name) return a;
  return nullptr;
}

bool TWCEHistoryBrw::Allowed(const std::string& Right) { return HasRight(Right); }
void TWCEHistoryBrw::Warn(const std::string& Text) { MessageWarning(Text); }
void TWCEHistoryBrw::Error(const std::string& Text) { MessageError(Text); }
bool TWCEHistoryBrw::Ask(const std::string& Text) { return MessageQuestion(Text); }
bool TWCEHistoryBrw::ConfirmSelection(const std::string& Text) {
  return MapMsgConfirm("Výběr objektů s PKU\\Ustavení objektů jako nový výběr", Text, false);
}
bool TWCEHistoryBrw::RunDialog(TWCEHistoryRec& Rec, TWCEMaskActionType Action, bool WithValues) {
  if (!WithValues) return TWCEHistoryDlg::Execute(Rec, Action, nullptr, nullptr, nullptr);
  return TWCEHistoryDlg::Execute(Rec, Action, FHasValues ? &FValuesCodebook : nullptr,
                                 FHasCounts ? &FCountUnitsMeasure : nullptr, FHasUnit ? &FUnitMeasure : nullptr);
}

bool TWCEHistoryBrw::Open(const std::string& Database, const std::string& TableName, const std::string& Password) {
  TJivError error;
  FDatabaseName = Database;
  FDb = TWCEHistoryFile::Open(WCEHistoryOpenOptions(), Database, TableName, Password, error);
  if (!FDb) {
    MessageJivOpenError(WCEHistoryOpenSubject, Database, TableName + WCEHistorySuffix, JivErrorText(error));
    return false;
  }
  return true;
}

bool TWCEHistoryBrw::RunExecute(std::uint8_t aType, const TGrfIdt& aIdt, const std::string& aTableName,
                                const std::string& aPassword, bool Edit, const TWCEValuesCodebook* aValuesCodebook,
                                const TWCE_CountUnitsMeasure* aCountUnitsMeasure,
                                const tWCE_UnitMeasure* aUnitMeasure) {
  if (!Allowed(WCERightView)) {
    MessageInfo(WCENoViewRightText);
    return false;
  }
  std::string database, table, password;
  const TWCEHistoryMapHooks& h = WCEHistoryMapHooks();
  if (!h.WorkFile || !h.WorkFile(database, table, password)) database = WCEGrfDatabase();
  if (!Open(database, aTableName, aPassword)) return false;
  FReview = false;
  FWCEType = aType;
  FIdt = aIdt;
  FHasValues = aValuesCodebook != nullptr;
  FHasCounts = aCountUnitsMeasure != nullptr;
  FHasUnit = aUnitMeasure != nullptr;
  if (aValuesCodebook) FValuesCodebook = *aValuesCodebook;
  if (aCountUnitsMeasure) FCountUnitsMeasure = *aCountUnitsMeasure;
  if (aUnitMeasure) FUnitMeasure = *aUnitMeasure;
  FTypePanel->setVisible(false);
  TWizardFields w = WCEHistoryWizardFields();
  // Only this object's events of this type.
  const std::pair<const char*, std::int64_t> parts[] = {
      {"Type", aType}, {"Kind", aIdt.Kind}, {"Level", aIdt.Level}, {"Specif", aIdt.Specif}, {"Number", aIdt.Number}};
  for (const auto& [name, value] : parts) {
    BrwColumn(w, name).Visible = wvNever;
    BrwColumn(w, name).SearchConst = std::to_string(value);
  }
  BrwColumn(w, "FinishDate").LinkIndex = "IDate";
  BrwColumn(w, "Order").LinkIndex.clear();
  const std::string caption = std::string(aType == WCETypeCapital ? "Historie kapitálových událostí"
                                                                  : "Historie provozních událostí") +
                              "  (Id obj.: " + GrfIdtText(aIdt) + ")";
  FEdit = Edit;
  if (FEdit) {
    std::string refusal;
    if (!WCESyncEditable(FDatabaseName, aTableName, refusal)) {
      Warn(refusal);
      FEdit = false;
    }
    FEdit = FEdit && Allowed(WCERightEditHistory);
  }
  FViewBtn->setVisible(false);
  InternalExecute(FDb->FetchDataSource()->Duplicate(), w, "WCEHistory", "", caption);
  return true;
}

bool TWCEHistoryBrw::RunReview() {
  if (!Allowed(WCERightView)) {
    MessageInfo(WCENoViewRightText);
    return false;
  }
  std::string database, table, password;
  const TWCEHistoryMapHooks& h = WCEHistoryMapHooks();
  if (!h.WorkFile || !h.WorkFile(database, table, password)) {
    MessageJivOpenError(WCEHistoryOpenSubject, database, table + WCEHistorySuffix, "");
    return false;
  }
  if (!Open(database, table, password)) return false;
  FReview = true;
  FEdit = false;
  FTypePanel->setVisible(true);
  FTypeBox->blockSignals(true);
  FTypeBox->setCurrentIndex(0);
  FTypeBox->blockSignals(false);
  TWizardFields w = WCEHistoryWizardFields();
  BrwColumn(w, "FinishDate").LinkIndex = "Date";
  BrwColumn(w, "Order").LinkIndex.clear();
  BrwColumn(w, "Level").LinkIndex = "PLOP";
  InternalExecute(FDb->FetchDataSource()->Duplicate(), w, "VWCEHistory", "",
                  "Přehled historie provozních a kapitálových událostí");
  return true;
}

void TWCEHistoryBrw::Execute(std::uint8_t aType, const TGrfIdt& aIdt, const std::string& aTableName,
                             const std::string& aPassword, bool Edit, const TWCEValuesCodebook* aValuesCodebook,
                             const TWCE_CountUnitsMeasure* aCountUnitsMeasure, const tWCE_UnitMeasure* aUnitMeasure) {
  TWCEHistoryBrw dlg(MainForm());
  dlg.RunExecute(aType, aIdt, aTableName, aPassword, Edit, aValuesCodebook, aCountUnitsMeasure, aUnitMeasure);
}

void TWCEHistoryBrw::Review() {
  TWCEHistoryBrw dlg(MainForm());
  dlg.RunReview();
}

void TWCEHistoryBrw::showEvent(QShowEvent* Event) {
  TBrowserDlg::showEvent(Event);
  const char* index = FReview ? "Date" : "IDate";
  if (Grid()->DataSource() && !SameText(Grid()->DataSource()->GetActiveIndex(), index)) Grid()->ChangeIndex(index);
  UpdateActions();
}

int TWCEHistoryBrw::ChosenType() const { return FReview ? FTypeBox->currentIndex() - 1 : FWCEType; }

void TWCEHistoryBrw::RangeApply(const Ref<IjivDataSource>& DataSource) {
  DataSource->RangeClear();
  const TWCEHistoryRange r = WCEHistoryRangeOf(DataSource->GetActiveIndex(), FWCEType, FIdt, ChosenType());
  if (r.Applies) DataSource->RangeApplyF(r.From, r.To);
}

void TWCEHistoryBrw::TypeChanged() {
  if (!FReview || !Grid()->DataSource()) return;
  // One type: the indices that begin with the type; all: those without it.
  const std::string active = Grid()->DataSource()->GetActiveIndex();
  const bool byDate = SameText(active, "Date") || SameText(active, "TDate");
  const bool one = ChosenType() >= 0;
  Grid()->ChangeIndex(one ? (byDate ? "TDate" : "TPLOP") : (byDate ? "Date" : "PLOP"));
  UpdateActions();
  RestartRecordCounter();
}

void TWCEHistoryBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  if (!FShowBtn) return;
  const bool selected = Grid() && Grid()->IsSelected();
  FShowBtn->setVisible(true);
  FInsertBtn->setVisible(FEdit);
  FEditBtn->setVisible(FEdit);
  FDeleteBtn->setVisible(FEdit);
  FViewBtn->setVisible(FReview && static_cast<bool>(WCEHistoryMapHooks().Localize));
  FZaraditBtn->setVisible(static_cast<bool>(WCEHistoryMapHooks().Select));
  FShowBtn->setEnabled(selected);
  FPriceSumBtn->setEnabled(selected);
  FViewBtn->setEnabled(selected);
  FZaraditBtn->setEnabled(selected);
  FInsertBtn->setEnabled(FEdit);
  FEditBtn->setEnabled(selected && FEdit);
  FDeleteBtn->setEnabled(selected && FEdit && Allowed(WCERightDeleteHistory));
}

bool TWCEHistoryBrw::ReadSelected(TWCEHistoryRec& Rec) {
  if (!FDataSource || !Grid()->IsSelected()) return false;
  TBrwRecBuf buf(FDataSource);
  if (!Grid()->GetSelected(buf.Data.data())) return false;
  const auto value = [&](const char* Name) { return FDataSource->GetTrueValue(buf.Data.data(), Name).AsInteger(); };
  const TGrfIdt idt{static_cast<TGrfKind>(value("Kind")), static_cast<std::uint16_t>(value("Level")),
                    static_cast<std::int32_t>(value("Specif")), static_cast<std::int32_t>(value("Number"))};
  // The list's row carries no long texts: the event is read whole.
  return FDb->ReadRec(static_cast<std::uint8_t>(value("Type")), idt, static_cast<std::int32_t>(value("Order")), Rec,
                      true);
}

void TWCEHistoryBrw::Reread(const TWCEHistoryRec& Rec) {
  TBrwRecBuf buf(FDataSource);
  const std::pair<const char*, std::int64_t> key[] = {{"Type", Rec.WCEType},         {"Kind", Rec.Idt.Kind},
                                                      {"Level", Rec.Idt.Level},      {"Specif", Rec.Idt.Specif},
                                                      {"Number", Rec.Idt.Number},    {"Order", Rec.Order},
                                                      {"PLevel", Rec.IdPrice.Level}, {"Operation", Rec.IdPrice.Operation}};
  for (const auto& [name, value] : key)
    FDataSource->SetValue(buf.Data.data(), name, TjivValue(static_cast<std::int32_t>(value)));
  FDataSource->SetValue(buf.Data.data(), "FinishDate", TjivValue(Rec.FinishDate));
  Grid()->RereadFromRecord(buf.Data.data());
  UpdateActions();
  RestartRecordCounter();
}

TGrfIdt TWCEHistoryBrw::LockIdt(const TWCEHistoryRec& Rec) const {
  return TGrfIdt{0, 0, 0, static_cast<std::int32_t>(WCEHistoryLockKey(Rec.WCEType, Rec.Idt, Rec.Order))};
}

void TWCEHistoryBrw::ShowClick() {
  TWCEHistoryRec rec;
  if (ReadSelected(rec)) RunDialog(rec, wcematShow, false);
}

void TWCEHistoryBrw::InsertClick() {
  if (!FEdit || !FDb) return;
  TWCEHistoryRec rec;
  rec.WCEType = FWCEType;
  rec.Idt = FIdt;
  rec.Order = 0;
  if (!RunDialog(rec, wcematCreate, true)) return;
  std::string error;
  bool added = false;
  {
    const TWCEArchiveStep step("přidání do databáze historie PKU", FDb->FetchDatabaseName());
    added = FDb->AddRecUnique(rec, error);
  }
  if (!added) {
    if (!error.empty())
      Warn(error);
    else if (rec.Order == 0 && FDb->NewOrder(FWCEType, FIdt) == 0)
      Error("Nepodařilo se určit nové pořadí!");
    else
      Error("Záznam se nepodařilo zapsat!");
    return;
  }
  Reread(rec);
}

void TWCEHistoryBrw::EditClick() {
  if (!FEdit) return;
  TWCEHistoryRec rec;
  if (!ReadSelected(rec)) return;
  const Ref<ILockMgr> locks = GrfLockMgr();
  const bool ignoreOwn = WCEHistoryMapHooks().IgnoreOwnLock && WCEHistoryMapHooks().IgnoreOwnLock();
  const std::string table = FDb->FetchTableName(), database = FDb->FetchDatabaseName();
  const std::string text = WCERecordText + WCEHistoryKeyText(rec.WCEType, rec.Idt, rec.Order) + " ";
  if (locks && !locks->Acquire(database, table, LockIdt(rec), "editace", ignoreOwn)) {
    Warn(text + locks->LastMsg());
    return;
  }
  // The step is closed and the lock released (in this order) however the editor ends.
  struct TRelease {
    TWCEHistoryBrw* B;
    Ref<ILockMgr> L;
    std::string Db, T, Text;
    TGrfIdt Idt;
    ~TRelease() {
      if (L && !L->Release(Db, T, Idt)) B->Error(Text + L->LastMsg());
    }
  } release{this, locks, database, table, text, LockIdt(rec)};
  const TWCEArchiveStep step("editace v databázi historie PKU", database);
  if (!RunDialog(rec, wcematEdit, false)) return;
  if (!FDb->WriteRec(rec)) {
    Error("Záznam se nepodařilo zapsat!");
    return;
  }
  Reread(rec);
}

void TWCEHistoryBrw::DeleteClick() {
  if (!FEdit || !Allowed(WCERightDeleteHistory)) return;
  TWCEHistoryRec rec;
  if (!ReadSelected(rec)) return;
  const std::string key = WCEHistoryKeyText(rec.WCEType, rec.Idt, rec.Order);
  if (!Ask("Vymazat záznam historie PKU " + key + "?")) return;
  const Ref<ILockMgr> locks = GrfLockMgr();
  const bool ignoreOwn = WCEHistoryMapHooks().IgnoreOwnLock && WCEHistoryMapHooks().IgnoreOwnLock();
  if (locks && !locks->Unlocked(FDb->FetchDatabaseName(), FDb->FetchTableName(), LockIdt(rec), ignoreOwn)) {
    Warn(WCERecordText + key + " " + locks->LastMsg());
    return;
  }
  bool deleted = false;
  {
    const TWCEArchiveStep step("vymazání z databáze historie PKU", FDb->FetchDatabaseName());
    deleted = FDb->DeleteRec(rec);
  }
  if (!deleted) {
    Error("Záznam se nepodařilo vymazat!");
    return;
  }
  Grid()->RereadRecords();
  UpdateActions();
  RestartRecordCounter();
}

void TWCEHistoryBrw::ViewClick() {
  TWCEHistoryRec rec;
  if (!ReadSelected(rec) || !WCEHistoryMapHooks().Localize) return;
  if (!WCEHistoryMapHooks().Localize(rec.Idt)) {
    Error("Objekt " + GrfIdtText(rec.Idt) + " nenalezen");
    return;
  }
  SetModalResult(mrCancel);
}

Ref<IjivDataSource> TWCEHistoryBrw::ListedRows() {
  if (!FDataSource) return nullptr;
  const Ref<IjivDataSource> rows = FDataSource->Duplicate();
  rows->SetActiveIndex(FDataSource->GetActiveIndex());
  RangeApply(rows);
  if (!FFilterJiv.empty() && FFilterResult) rows->FilterApply("WCEHistoryListed", FFilterJiv);
  return rows;
}

void TWCEHistoryBrw::ZaraditDoSeleClick() {
  if (!WCEHistoryMapHooks().Select) return;
  const Ref<IjivDataSource> rows = ListedRows();
  if (!rows) return;
  std::vector<TGrfIdt> objects;
  std::set<std::tuple<int, int, int, int>> seen;
  const bool complete = WCEHistoryForEachRow(rows, "Zařazení objektů s PKU do výběru", [&](const void*, const TGrfIdt& idt) {
    if (seen.insert({idt.Kind, idt.Level, idt.Specif, idt.Number}).second) objects.push_back(idt);
  });
  if (!complete || objects.empty()) return;
  if (!ConfirmSelection("Nalezeno " + std::to_string(objects.size()) + " objektů. Ustavit je jako nový výběr?"))
    return;
  WCEHistoryMapHooks().Select(objects);
}

void TWCEHistoryBrw::ShowSummary(const std::string& stTyp, const tSumLvWCE& Sums, double Celkem) {
  TSumWCEHistoryDlg::Execute(stTyp, Sums, Celkem);
}

void TWCEHistoryBrw::PriceSumClick(bool JenExistujici) {
  const Ref<IjivDataSource> rows = ListedRows();
  if (!rows) return;
  tSumLvWCE sums;
  std::function<bool(const TGrfIdt&)> exists;
  if (JenExistujici) exists = [this](const TGrfIdt& Idt) { return ObjectExists(Idt); };
  if (!WCESumByLayer(rows, exists, sums)) return;
  // One object's history has no type choice: its summary names no type.
  const std::string stTyp = FReview ? FTypeBox->currentText().toStdString() : std::string();
  ShowSummary(stTyp, sums, SumWCETotal(sums));
}

bool TWCEHistoryBrw::ObjectExists(const TGrfIdt& Idt) {
  if (FStoredValid && FStoredIdt == Idt) return FStoredExist;
  const auto& exists = WCEHistoryMapHooks().ObjectExists;
  FStoredIdt = Idt;
  FStoredExist = exists && exists(Idt);
  FStoredValid = true;
  return FStoredExist;
}

std::string TWCEHistoryBrw::FirmName(std::int32_t Firm) {
  if (Firm == 0) return {};
  if (!FFirms && !FFirmsTried) {
    // Opened once for the list's life: the names are asked for every painted row.
    FFirmsTried = true;
    TJivError error;
    FFirms = TWCEFirmFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, error);
  }
  return FFirms ? FFirms->GetNazev(Firm) : std::string();
}

std::string TWCEHistoryBrw::LegislativeSpecif(std::int32_t Id) {
  if (Id == 0) return {};
  if (!FDocs && !FDocsTried) {
    // Opened once for the list's life, as the firms are.
    FDocsTried = true;
    TJivError error;
    FDocs = TWCELegislativeFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, error);
  }
  TWCELegislativeRec rec;
  return FDocs && FDocs->ReadRec(Id, rec, false) ? rec.Specif : std::string();
}

void TWCEHistoryBrw::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  TBrowserDlg::StoredProcedure(Rec, FieldIndex, FieldName, Value);
  const bool name = SameText(FieldName, "ObjectName"), exist = SameText(FieldName, "Exist"),
             firm = SameText(FieldName, "Firm"), doc = SameText(FieldName, "LegislativeDoc");
  if (!(name || exist || firm || doc) || !FDataSource) return;
  const auto v = [&](const char* Field) { return FDataSource->GetTrueValue(Rec, Field).AsInteger(); };
  if (firm) {
    const std::string text = FirmName(static_cast<std::int32_t>(v("Firm")));
    // A firm that is no longer in the table keeps its number.
    if (!text.empty()) Value = TjivValue(text);
    return;
  }
  if (doc) {
    const std::int32_t id = static_cast<std::int32_t>(v("LegislativeDoc"));
    const std::string text = LegislativeSpecif(id);
    // No document shows nothing; one no longer in the table keeps its number, as firms do.
    if (id == 0)
      Value = TjivValue(std::string());
    else if (!text.empty())
      Value = TjivValue(text);
    return;
  }
  const TGrfIdt idt{static_cast<TGrfKind>(v("Kind")), static_cast<std::uint16_t>(v("Level")),
                    static_cast<std::int32_t>(v("Specif")), static_cast<std::int32_t>(v("Number"))};
  if (exist) {
    Value = TjivValue(ObjectExists(idt));
    return;
  }
  // The graphic file's table is the history's name without its suffix.
  std::string table = FDb ? FDb->FetchTableName() : std::string();
  const std::string suffix = WCEHistorySuffix;
  if (table.size() > suffix.size() && SameText(table.substr(table.size() - suffix.size()), suffix))
    table.resize(table.size() - suffix.size());
  if (const Ref<ILayerGrfState> layer = GrfLayerState()) Value = TjivValue(layer->ObjectName(table, idt));
}

namespace {

// A number field of the history read from a record buffer as GetTrueValue reads it, resolved
// once: a value made and taken apart for every field of every row was a tenth of a summary.
class TWCEHistoryField {
public:
  TWCEHistoryField(const Ref<IjivDataSource>& Rows, const char* Name) : FRows(Rows.get()), FIndex(Rows->FieldIndex(Name)) {
    const TjivFieldsInfo& infos = Rows->GetFieldsInfo();
    if (FIndex >= 0 && FIndex < static_cast<int>(infos.size()) && !infos[FIndex].Ignore) FInfo = &infos[FIndex];
  }
  std::int64_t Integer(const void* Rec) const {
    return FInfo ? JivBufferGetInt64(Rec, *FInfo) : FRows->GetTrueValue(Rec, FIndex).AsInt64();
  }
  double Number(const void* Rec) const {
    return FInfo ? JivBufferGetDouble(Rec, *FInfo) : FRows->GetTrueValue(Rec, FIndex).AsDouble();
  }

private:
  IjivDataSource* FRows;
  int FIndex;
  const TjivFieldInfo* FInfo = nullptr;
};

}  // namespace

bool WCEHistoryForEachRow(const Ref<IjivDataSource>& Rows, const std::string& Caption,
                          const std::function<void(const void* Rec, const TGrfIdt& Idt)>& Proc) {
  if (!Rows) return false;
  ProgressStart(pmProgress, Rows->GetRecordCount(), Caption, "Chcete skutečně přerušit průběh?");
  struct TDone {
    ~TDone() { ProgressDone(); }
  } done;
  // The rows come in batches: a record read and a step apiece were most of a long history's
  // time in the engine's calls alone. The texts a batch leaves in its buffers go back at the end
  // (a read releases what a buffer held before).
  constexpr int kBatch = 500;
  const std::size_t size = static_cast<std::size_t>(Rows->GetRecordSize());
  std::vector<std::uint8_t> recs(size * kBatch, 0);
  struct TRelease {
    const Ref<IjivDataSource>& Rows;
    std::vector<std::uint8_t>& Recs;
    ~TRelease() { Rows->RecordsNullDynFields(Recs.data(), kBatch); }
  } release{Rows, recs};
  // The fields resolved once: a long list asks them for every row.
  const TWCEHistoryField kind(Rows, "Kind"), level(Rows, "Level"), specif(Rows, "Specif"), number(Rows, "Number");
  Rows->First();
  int count = 0;
  while (Rows->RecordsRead(recs.data(), kBatch, count, false, rdForward) && count > 0) {
    for (int i = 0; i < count; ++i) {
      if (ProgressInterrupted()) return false;
      const void* rec = recs.data() + static_cast<std::size_t>(i) * size;
      const auto v = [&](const TWCEHistoryField& Field) { return static_cast<std::int32_t>(Field.Integer(rec)); };
      const TGrfIdt idt{static_cast<TGrfKind>(v(kind)), static_cast<std::uint16_t>(v(level)), v(specif), v(number)};
      Proc(rec, idt);
      ProgressIncrement();
    }
  }
  return !ProgressInterrupted();
}

bool WCESumByLayer(const Ref<IjivDataSource>& Rows, const std::function<bool(const TGrfIdt&)>& Exists,
                   tSumLvWCE& Sums) {
  Sums.clear();
  if (!Rows) return false;
  const TWCEHistoryField total(Rows, "TotalPrice");
  return WCEHistoryForEachRow(Rows, "Výpočet součtu celkových cen", [&](const void* Rec, const TGrfIdt& Idt) {
    if (Exists && !Exists(Idt)) return;
    SumWCEAdd(Sums, Idt.Level, total.Number(Rec));
  });
}

}  // namespace korvi
