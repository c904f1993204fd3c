#include "economics/F_PEHistoryBrw.h"

#include <QAction>
#include <QMenu>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

#include <limits>
#include <set>

#include "dbaccess/R_JIV.h"
#include "dbaccess/T_JivBrowser.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "dbaccess/tables/S_LockFile.h"
#include "economics/F_PEHistoryDlg.h"
#include "economics/S_PECodeFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "objects/R_GrfAttr.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString PEBrwQ(const std::string& Text) { return QString::fromStdString(Text); }

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

// The earliest and latest dates of the table's ranges (0001-01-01 and 9999-12-31 23:59:59.999).
constexpr TDateTime PEEarliestDate = -693593.0;
constexpr TDateTime PELatestDate = 2958465.99999999;

TjivValues IdtValues(const TGrfIdt& Idt) {
  return {static_cast<std::int32_t>(Idt.Kind), static_cast<std::int32_t>(Idt.Level), Idt.Specif, Idt.Number};
}

}  // namespace

TPEHistoryMapHooks& PEHistoryMapHooks() {
  static TPEHistoryMapHooks H;
  return H;
}

bool PECanInsert(int NewType, bool HasReceipt, bool HasDisposal, std::string& Refusal) {
  Refusal.clear();
  const std::string receipt = Quoted(PETypeTexts[tpe_Prijem]), disposal = Quoted(PETypeTexts[tpe_Vydej]);
  const auto cannot = [&](const std::string& Why) {
    Refusal = "Nelze založit událost " + Quoted(PETypeText(NewType)) + ",<br>" + Why;
    return false;
  };
  switch (NewType) {
    case tpe_Prijem:
      if (HasReceipt) {
        Refusal = "Událost " + receipt + " již existuje!";
        return false;
      }
      if (HasDisposal) return cannot("protože již existuje událost " + disposal + "!");
      return true;
    case tpe_Vydej:
      if (HasDisposal) {
        Refusal = "Událost " + disposal + " již existuje!";
        return false;
      }
      if (HasReceipt) return true;
      return cannot("protože doposud neexistuje událost " + receipt + "!");
    case tpe_ZmenaCeny:
    case tpe_TechZh:
    case tpe_OstZmeny:
      if (!HasReceipt) return cannot("protože doposud neexistuje událost " + receipt + "!");
      if (HasDisposal) return cannot("protože již existuje událost " + disposal + "!");
      return true;
    default: return false;
  }
}

bool PECanEdit(std::int32_t Order, const std::string& TypeText, std::int32_t LastOrder, std::uint8_t LastType,
               std::string& Refusal) {
  Refusal.clear();
  if (LastOrder == 0) return true;
  const std::string head = "Nelze editovat tuto událost " + Quoted(TypeText);
  if (LastType != tpe_Vydej) {
    if (Order == LastOrder) return true;
    Refusal = head + ",<br>protože není poslední událostí!";
    return false;
  }
  Refusal = Order == LastOrder ? head + "!"
                               : head + ",<br>protože již existuje událost " + Quoted(PETypeTexts[tpe_Vydej]) + "!";
  return false;
}

TPEHistoryBrw::TPEHistoryBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("PEHistoryBrw");
  setWindowTitle(PEBrwQ("Historie majetkové evidence"));
  setMinimumSize(215, 163);
  QToolBar* bar = Toolbar();
  auto add = [&](const char* Name, const char* Hint) {
    QAction* a = bar->addAction(PEBrwQ(Hint));
    a->setObjectName(Name);
    a->setToolTip(PEBrwQ(Hint));
    return a;
  };
  bar->addSeparator();
  FShowBtn = add("ShowBtn", "Prohlížení záznamu");
  bar->addSeparator();
  FInsertBtn = add("InsertBtn", "Nový záznam");
  FInsertMenu = new QMenu(this);
  FInsertMenu->setObjectName("InsertMenu");
  for (int t = 0; t < PETypeCount; ++t) {
    QAction* item = FInsertMenu->addAction(PEBrwQ(PETypeTexts[t]));
    item->setData(t);
    connect(item, &QAction::triggered, this, [this, t] { InsertClick(t); });
  }
  FInsertBtn->setMenu(FInsertMenu);
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(FInsertBtn)))
    b->setPopupMode(QToolButton::InstantPopup);
  FEditBtn = add("EditBtn", "Editace záznamu");
  FDeleteBtn = add("DeleteBtn", "Vymazání záznamu");
  bar->addSeparator();
  FViewBtn = add("ViewBtn", "Vyhledání objektu v mapě");
  FZaraditBtn = add("ZaraditDoSeleBtn", "Zařazení objektů s PE do výběrového seznamu");
  connect(FShowBtn, &QAction::triggered, this, [this] { ShowClick(); });
  connect(FEditBtn, &QAction::triggered, this, [this] { EditClick(); });
  connect(FDeleteBtn, &QAction::triggered, this, [this] { DeleteClick(); });
  connect(FViewBtn, &QAction::triggered, this, [this] { ViewClick(); });
  connect(FZaraditBtn, &QAction::triggered, this, [this] { ZaraditDoSeleClick(); });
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

TPEHistoryBrw::~TPEHistoryBrw() {
  if (FDb) FDb->Close();
}

QAction* TPEHistoryBrw::Button(const char* Name) const {
  for (QAction* a : {FShowBtn, FInsertBtn, FEditBtn, FDeleteBtn, FViewBtn, FZaraditBtn})
    if (a->objectName() == Name) return a;
  return nullptr;
}

bool TPEHistoryBrw::Allowed(const std::string& Right) { return HasRight(Right); }
void TPEHistoryBrw::Warn(const std::string& Text) { MessageWarning(Text); }
void TPEHistoryBrw::Error(const std::string& Text) { MessageError(Text); }
bool TPEHistoryBrw::Ask(const std::string& Text) { return MessageQuestion(Text); }
bool TPEHistoryBrw::RunDialog(TPEHistoryRec& Rec, TWCEMaskActionType Action) {
  return TPEHistoryDlg::Execute(Rec, Action);
}

bool TPEHistoryBrw::Open(const std::string& TableName, const std::string& Password) {
  TJivError error;
  FDb = TPEHistoryFile::Open(TPEHistoryFile::BrowseOptions(), TableName, Password, error);
  FDatabaseName = PEDatabaseName();
  if (!FDb) {
    MessageJivOpenError(PEHistoryOpenSubject, FDatabaseName, TableName + PEHistorySuffix, JivErrorText(error));
    return false;
  }
  return true;
}

void TPEHistoryBrw::RunExecute(const TGrfIdt& aIdt, const std::string& aTableName, const std::string& aPassword,
                               bool Edit, bool aUseArchive) {
  if (!Allowed(PERightView)) {
    MessageInfo(PENoViewHistoryText);
    return;
  }
  if (!Open(aTableName, aPassword)) return;
  TWizardFields w = PEHistoryWizardFields();
  BrwColumn(w, "FinishDate").LinkIndex = "IDate";
  const std::pair<const char*, std::int64_t> parts[] = {
      {"Kind", aIdt.Kind}, {"Level", aIdt.Level}, {"Specif", aIdt.Specif}, {"Number", aIdt.Number}};
  for (const auto& [name, value] : parts) {
    BrwColumn(w, name).Visible = wvNever;
    BrwColumn(w, name).SearchConst = std::to_string(value);
  }
  BrwColumn(w, "Order").LinkIndex.clear();
  BrwColumn(w, "PEType").LinkIndex = "ITyp";
  const std::string caption = "Historie majetkové evidence  (Id obj.: " + GrfIdtText(aIdt) + ")";
  FIdt = aIdt;
  FUseArchive = aUseArchive;
  FEdit = Edit;
  if (FEdit) {
    std::string refusal;
    const TPEHistorySync& sync = PEHistorySync();
    bool access = true;
    if (sync.TableAccess)
      access = sync.TableAccess(FDatabaseName, aTableName, refusal);
    else if (const Ref<IAscSyncNumbers> n = GrfSyncNumbers())
      access = n->SyncTableAccess(FDatabaseName, aTableName, false, refusal);
    if (!access) {
      Warn(refusal);
      FEdit = false;
    }
    FEdit = FEdit && Allowed(PERightEditHistory);
  }
  FViewBtn->setVisible(false);
  InternalExecute(FDb->FetchDataSource()->Duplicate(), w, "PEHistory", "", caption);
}

void TPEHistoryBrw::RunReview() {
  if (!Allowed(PERightView)) {
    MessageInfo(PENoViewHistoryText);
    return;
  }
  TPEWorkFile work;
  if (!PEWorkFile(work)) {
    MessageJivOpenError(PEHistoryOpenSubject, "", PEHistorySuffix, "");
    return;
  }
  if (!Open(work.TableName, work.Password)) return;
  TWizardFields w = PEHistoryWizardFields();
  BrwColumn(w, "FinishDate").LinkIndex = "Date";
  BrwColumn(w, "Order").LinkIndex.clear();
  FReview = true;
  FEdit = false;
  InternalExecute(FDb->FetchDataSource()->Duplicate(), w, "VPEHistory", "", "Přehled historie majetkové evidence");
}

void TPEHistoryBrw::Execute(const TGrfIdt& aIdt, const std::string& aTableName, const std::string& aPassword,
                            bool Edit, bool aUseArchive) {
  TPEHistoryBrw dlg(MainForm());
  dlg.RunExecute(aIdt, aTableName, aPassword, Edit, aUseArchive);
}

void TPEHistoryBrw::Review() {
  TPEHistoryBrw dlg(MainForm());
  dlg.RunReview();
}

void TPEHistoryBrw::showEvent(QShowEvent* Event) {
  TBrowserDlg::showEvent(Event);
  const char* index = FReview ? "Date" : "IDate";
  if (Grid()->DataSource() && !SameText(Grid()->DataSource()->GetActiveIndex(), index)) Grid()->ChangeIndex(index);
  UpdateActions();
}

void TPEHistoryBrw::RangeApply(const Ref<IjivDataSource>& DataSource) {
  DataSource->RangeClear();
  const std::string index = DataSource->GetActiveIndex();
  TjivValues from = IdtValues(FIdt), to = IdtValues(FIdt);
  if (SameText(index, "IDate")) {
    // The index runs from the newest date down.
    from.push_back(TjivValue(TDateTime(PELatestDate)));
    to.push_back(TjivValue(TDateTime(PEEarliestDate)));
    DataSource->RangeApplyF(from, to);
  } else if (SameText(index, "ITyp")) {
    from.push_back(TjivValue(std::int32_t{0}));
    to.push_back(TjivValue(std::int32_t{PETypeCount - 1}));
    DataSource->RangeApplyF(from, to);
  } else if (SameText(index, "Date")) {
    DataSource->RangeApplyF({TjivValue(TDateTime(PELatestDate))}, {TjivValue(TDateTime(PEEarliestDate))});
  }
}

void TPEHistoryBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  if (!FShowBtn) return;
  const bool selected = Grid() && Grid()->IsSelected();
  FShowBtn->setVisible(true);
  FInsertBtn->setVisible(FEdit);
  FEditBtn->setVisible(FEdit);
  FDeleteBtn->setVisible(FEdit);
  FViewBtn->setVisible(FReview && static_cast<bool>(PEHistoryMapHooks().Localize));
  FZaraditBtn->setVisible(static_cast<bool>(PEHistoryMapHooks().Select));
  FShowBtn->setEnabled(selected);
  FViewBtn->setEnabled(selected);
  FZaraditBtn->setEnabled(selected);
  FInsertBtn->setEnabled(FEdit);
  FEditBtn->setEnabled(selected && FEdit);
  FDeleteBtn->setEnabled(selected && FEdit && Allowed(PERightDeleteHistory));
}

bool TPEHistoryBrw::ReadSelected(TPEHistoryRec& Rec) {
  if (!FDataSource || !Grid()->IsSelected()) return false;
  TBrwRecBuf buf(FDataSource);
  if (!Grid()->GetSelected(buf.Data.data())) return false;
  const auto value = [&](const char* Name) { return FDataSource->GetTrueValue(buf.Data.data(), Name); };
  const TGrfIdt idt{static_cast<TGrfKind>(value("Kind").AsInteger()), static_cast<std::uint16_t>(value("Level").AsInteger()),
                    static_cast<std::int32_t>(value("Specif").AsInteger()),
                    static_cast<std::int32_t>(value("Number").AsInteger())};
  // The list's row carries no long texts: the row is read whole.
  return FDb->ReadRec(idt, static_cast<std::int32_t>(value("Order").AsInteger()), Rec, true);
}

void TPEHistoryBrw::Reread(const TPEHistoryRec& Rec) {
  TBrwRecBuf buf(FDataSource);
  const std::pair<const char*, std::int64_t> key[] = {
      {"Kind", Rec.Idt.Kind}, {"Level", Rec.Idt.Level}, {"Specif", Rec.Idt.Specif}, {"Number", Rec.Idt.Number},
      {"Order", Rec.Order}};
  for (const auto& [name, value] : key) FDataSource->SetValue(buf.Data.data(), name, TjivValue(static_cast<std::int32_t>(value)));
  FDataSource->SetValue(buf.Data.data(), "FinishDate", TjivValue(Rec.FinishDate));
  FDataSource->SetValue(buf.Data.data(), "PEType", TjivValue(static_cast<std::int32_t>(Rec.PEType)));
  Grid()->RereadFromRecord(buf.Data.data());
  UpdateActions();
  RestartRecordCounter();
}

TGrfIdt TPEHistoryBrw::LockIdt(const TPEHistoryRec& Rec) const {
  return TGrfIdt{0, 0, 0, static_cast<std::int32_t>(PEHistoryLockKey(Rec.Idt, Rec.Order))};
}

void TPEHistoryBrw::ShowClick() {
  TPEHistoryRec rec;
  if (ReadSelected(rec)) RunDialog(rec, wcematShow);
}

void TPEHistoryBrw::InsertClick(int Type) {
  if (!FEdit || !FDb) return;
  TPEHistoryRec rec;
  rec.Idt = FIdt;
  rec.Order = 0;
  rec.PEType = static_cast<std::uint8_t>(Type);
  std::string refusal;
  if (!PECanInsert(Type, FDb->ExistPEType(FIdt, tpe_Prijem), FDb->ExistPEType(FIdt, tpe_Vydej), refusal)) {
    if (!refusal.empty()) Warn(refusal);
    return;
  }
  if (!RunDialog(rec, wcematCreate)) return;
  std::string error;
  // The order is taken inside the write's transaction: one another client wrote meanwhile is
  // followed by the next free one.
  if (!FDb->AddRecUnique(rec, true, FUseArchive, error)) {
    if (!error.empty())
      Warn(error);
    else if (rec.Order == 0 && FDb->NewOrder(FIdt) == 0)
      Error("Nepodařilo se určit nové pořadí!");
    else
      Error("Záznam se nepodařilo zapsat!");
    return;
  }
  Reread(rec);
}

void TPEHistoryBrw::EditClick() {
  if (!FEdit) return;
  TPEHistoryRec rec;
  if (!ReadSelected(rec)) return;
  std::uint8_t lastType = 0;
  const std::int32_t lastOrder = FDb->LastPEType_Order(rec.Idt, lastType);
  std::string refusal;
  if (!PECanEdit(rec.Order, PETypeText(rec.PEType), lastOrder, lastType, refusal)) {
    Warn(refusal);
    return;
  }
  const Ref<ILockMgr> locks = GrfLockMgr();
  const bool ignoreOwn = PEHistoryMapHooks().IgnoreOwnLock && PEHistoryMapHooks().IgnoreOwnLock();
  const std::string table = FDb->FetchTableName(), database = FDb->FetchDatabaseName();
  const std::string text = "Záznam historie majetkové evidence " + PEHistoryRecText(rec.Idt, rec.Order) + " ";
  if (locks && !locks->Acquire(database, table, LockIdt(rec), "editace", ignoreOwn)) {
    Warn(text + locks->LastMsg());
    return;
  }
  struct TRelease {
    TPEHistoryBrw* B;
    Ref<ILockMgr> L;
    std::string Db, T, Text;
    TGrfIdt Idt;
    ~TRelease() {
      if (L && !L->Release(Db, T, Idt)) B->Error(Text + L->LastMsg());
    }
  } release{this, locks, database, table, text, LockIdt(rec)};
  if (!RunDialog(rec, wcematEdit)) return;
  if (!FDb->WriteRec(rec, FUseArchive)) {
    Error("Záznam se nepodařilo zapsat!");
    return;
  }
  Reread(rec);
}

void TPEHistoryBrw::DeleteClick() {
  if (!FEdit || !Allowed(PERightDeleteHistory)) return;
  TPEHistoryRec rec;
  if (!ReadSelected(rec)) return;
  const std::string rowText = PEHistoryRecText(rec.Idt, rec.Order);
  if (!Ask("Vymazat záznam historie majetkové evidence " + rowText + "?")) return;
  const Ref<ILockMgr> locks = GrfLockMgr();
  const bool ignoreOwn = PEHistoryMapHooks().IgnoreOwnLock && PEHistoryMapHooks().IgnoreOwnLock();
  if (locks && !locks->Unlocked(FDb->FetchDatabaseName(), FDb->FetchTableName(), LockIdt(rec), ignoreOwn)) {
    Warn("Záznam historie majetkové evidence " + rowText + " " + locks->LastMsg());
    return;
  }
  if (!FDb->DeleteRec(rec, FUseArchive)) {
    Error("Záznam se nepodařilo vymazat!");
    return;
  }
  Grid()->RereadRecords();
  UpdateActions();
  RestartRecordCounter();
}

void TPEHistoryBrw::ViewClick() {
  TPEHistoryRec rec;
  if (!ReadSelected(rec) || !PEHistoryMapHooks().Localize) return;
  if (!PEHistoryMapHooks().Localize(rec.Idt)) {
    Error("Objekt " + GrfIdtText(rec.Idt) + " nenalezen");
    return;
  }
  SetModalResult(mrCancel);
}

void TPEHistoryBrw::ZaraditDoSeleClick() {
  if (!PEHistoryMapHooks().Select || !FDataSource) return;
  // The listed rows as the list shows them: its index, range and filter.
  const Ref<IjivDataSource> rows = FDataSource->Duplicate();
  rows->SetActiveIndex(FDataSource->GetActiveIndex());
  RangeApply(rows);
  if (!FFilterJiv.empty() && FFilterResult) rows->FilterApply("PEHistorySelect", FFilterJiv);
  std::vector<TGrfIdt> objects;
  std::set<std::tuple<int, int, int, int>> seen;
  TBrwRecBuf buf(rows);
  rows->First();
  while (rows->RecordRead(buf.Data.data(), false)) {
    const auto v = [&](const char* Name) { return static_cast<std::int32_t>(rows->GetTrueValue(buf.Data.data(), Name).AsInteger()); };
    const TGrfIdt idt{static_cast<TGrfKind>(v("Kind")), static_cast<std::uint16_t>(v("Level")), v("Specif"), v("Number")};
    if (seen.insert({idt.Kind, idt.Level, idt.Specif, idt.Number}).second) objects.push_back(idt);
    rows->RecordNull(buf.Data.data());
    if (!rows->Next()) break;
  }
  if (objects.empty()) return;
  if (!MapMsgConfirm("Výběr objektů s maj.evidencí\\Ustavení objektů jako nový výběr",
                     "Nalezeno " + std::to_string(objects.size()) + " objektů. Ustavit je jako nový výběr?", false))
    return;
  PEHistoryMapHooks().Select(objects, false);
}

}  // namespace korvi
