#include "layers/grf/admin/Ed_FastDelete.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/R_Conv.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "documents/S_DocumentLink.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Msg.h"
#include "ui/T_xForm.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

constexpr const char* FormCaption = "Rychle odstranění objektů ";
constexpr const char* ProgressCaption = "Odstanení všech objektů";
constexpr const char* TerminateQuestion = "Chcete skutečně přerušit průběh?";
constexpr int IdRole = Qt::UserRole;
constexpr int CountRole = Qt::UserRole + 1;

const char* const KindNames[] = {"Bod", "Linie", "Plocha", "Text", "Elipsa", "Kóta", "Obrázek", "Skupina", "Oblouk"};

std::string Number(double N) { return FormatNumber(N, 0, false); }

// The whole identity range of one kind on one level. Object numbers drawn by a client without
// its numbering server are negative, so the range starts at the lowest stored value, not at 0:
// such objects are deleted, counted and cleared with the others.
TGrfIdt RangeLow(std::uint8_t Kind, std::uint16_t Level) { return TGrfIdt::Make(Kind, Level, -2147483647, -2147483647); }
TGrfIdt RangeHigh(std::uint8_t Kind, std::uint16_t Level) { return TGrfIdt::Make(Kind, Level, 2147483647, 2147483647); }

std::string LinkSession() {
  Ref<IjivManager> jiv = TablesJIV();
  return jiv && !jiv->DefaultSession().empty() ? jiv->DefaultSession() : std::string("applic");
}

// The document-link table beside the file, never created here: a file without documents has none.
Ref<TDocumentLinkFile> OpenLinks(const TJivFullName& N) {
  TJivError e;
  return TDocumentLinkFile::Open(LinkSession(), N.DatabaseName, N.TableName + "_Doc", N.Password, false, e);
}

bool ClearLinks(TDocumentLinkFile& Links, const TGrfIdt& Low, const TGrfIdt& High) {
  const Ref<IjivTable>& t = Links.Table();
  if (!t) return false;
  auto key = [](const TGrfIdt& I) {
    return TjivValues{TjivValue(std::int64_t{I.Kind}), TjivValue(std::int64_t{I.Level}),
                      TjivValue(std::int64_t{I.Specif}), TjivValue(std::int64_t{I.Number})};
  };
  t->ActivatePrimaryIndex();
  if (!t->RangeApplyF(key(Low), key(High))) return false;
  const bool ok = t->Clear();
  t->RangeClear();
  return ok;
}

Ref<IDbFile> OpenDatabase(const TJivFullName& N, const TGrfAppDatabaseRec& D) {
  TJivError e;
  return TDbFile::Open(N.DatabaseName, N.TableName, N.TableName + D.SuffixName, N.Password, D.FieldDef, D.IndexDef,
                       D.WizardDef, D.Version, D.RecordSize, false, e);
}

bool Contains(const std::vector<std::uint16_t>& L, std::uint16_t V) {
  for (std::uint16_t x : L)
    if (x == V) return true;
  return false;
}

QTreeWidget* NewTree(QWidget* Owner, const char* Name, const char* Caption) {
  auto* t = new QTreeWidget(Owner);
  t->setObjectName(Name);
  t->setColumnCount(2);
  t->setHeaderLabels({Q(Caption), Q("Poč. obj.")});
  t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return t;
}

QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, QTreeWidget* Tree, const std::string& Text, int Id, int Count) {
  auto* n = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
  n->setText(0, Q(Text));
  if (Parent) n->setText(1, QString::number(Count));
  n->setData(0, IdRole, Id);
  n->setData(0, CountRole, Count);
  n->setFlags(n->flags() | Qt::ItemIsUserCheckable | (Parent ? Qt::ItemFlags() : Qt::ItemIsAutoTristate));
  n->setCheckState(0, Qt::Unchecked);
  return n;
}

// Ends the nested progresses opened so far when the user interrupted; true then.
bool Stopped(int Depth) {
  if (!ProgressInterrupted()) return false;
  for (int i = 0; i < Depth; ++i) ProgressDone();
  return true;
}

}  // namespace

TFastDeleteDlg::TFastDeleteDlg(const Ref<IGrfFile>& File, QWidget* Owner) : QDialog(Owner), FGrfFile(File) {
  setObjectName("FastDeleteDlg");
  setWindowTitle(Q(FormCaption));
  auto* split = new QSplitter(this);
  split->setObjectName("FlatSplitter2");
  FKindTree = NewTree(split, "KindTree", "Druhy");
  FLevelTree = NewTree(split, "LevelTree", "Vrstvy");
  FCalcChk = new QCheckBox(Q("Přepočítat systémovou entitu"), this);
  FCalcChk->setObjectName("CalcChk");
  FCalcChk->setChecked(true);
  FOkBtn = new QPushButton(Q("Ok"), this);
  FOkBtn->setObjectName("OkBtn");
  FCancelBtn = new QPushButton(Q("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FCalcChk);
  buttons->addStretch();
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split);
  layout->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(FCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FKindTree->installEventFilter(this);
  FLevelTree->installEventFilter(this);
  if (FGrfFile) setWindowTitle(Q(std::string(FormCaption) + " - " + FGrfFile->FetchFullName().TableName));
  BuildTrees();
}

TFastDeleteDlg::~TFastDeleteDlg() = default;

Ref<ILayerGrfApp> TFastDeleteDlg::Layer() const {
  return GrfAdminHooks().Layer ? GrfAdminHooks().Layer() : nullptr;
}

Ref<IGrfAppInterfaceEx> TFastDeleteDlg::App() const {
  Ref<ILayerGrfApp> l = Layer();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

void TFastDeleteDlg::Execute(const TJivFullName& Name) {
  Ref<ILayerGrfApp> layer = GrfAdminHooks().Layer ? GrfAdminHooks().Layer() : nullptr;
  Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
  std::string why;
  if (!app || !app->FileAccessTool(Name.TableName, fanFastDelete, why)) {
    MessageWarning(why.empty() ? std::string("Nemáte oprávnění k rychlému mazání objektů") : why);
    return;
  }
  // Never created here: a mistyped or vanished file must not come back as an empty table.
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::Open(Name.DatabaseName, Name.TableName, Name.Password, false, error);
  if (!file) {
    MessageJivTableError(Name.DatabaseName, Name.TableName, JivErrorText(error));
    return;
  }
  TFastDeleteDlg dlg(file, MainForm());
  dlg.exec();
}

void TFastDeleteDlg::BuildTrees() {
  FKindTree->clear();
  FLevelTree->clear();
  if (!FGrfFile) return;
  Ref<IGrfSystemInfo> info = FGrfFile->SystemInfo();
  QTreeWidgetItem* kinds = AddNode(nullptr, FKindTree, "Druhy", -1, 0);
  QTreeWidgetItem* levels = AddNode(nullptr, FLevelTree, "Vrstvy", -1, 0);
  if (info) {
    const TDroKinds included = info->IncludedKinds();
    for (int k = 1; k <= 9; ++k)
      if (included & (1u << k)) AddNode(kinds, FKindTree, KindNames[k - 1], k, info->GetKindCount(static_cast<std::uint8_t>(k)));
    Ref<INVLevels> names = QueryInterface<INVLevels>(FGrfFile->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
    for (std::uint16_t l : info->IncludedLevels()) {
      const std::string text = names ? names->GetLevelLongName(l, "???", "\\", true) : std::to_string(l);
      AddNode(levels, FLevelTree, text, l, info->GetLevelCount(l));
    }
  }
  kinds->setExpanded(true);
  levels->setExpanded(true);
}

void TFastDeleteDlg::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (FShown) return;
  FShown = true;
  if (FGrfFile && !FGrfFile->ObjectRead(TGrfIdt::Make(128, 0, 0, 0))) MessageWarning("Záznam vrstev nenalezen!");
}

bool TFastDeleteDlg::eventFilter(QObject* Watched, QEvent* Event) {
  auto* tree = Watched == FKindTree ? FKindTree : Watched == FLevelTree ? FLevelTree : nullptr;
  if (tree && Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space) {
    QTreeWidgetItem* focused = tree->currentItem();
    const Qt::CheckState to =
        focused && focused->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    for (QTreeWidgetItem* n : tree->selectedItems()) n->setCheckState(0, to);
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

TFastDeleteChoice TFastDeleteDlg::Checked() const {
  TFastDeleteChoice c;
  auto walk = [](QTreeWidget* T, auto&& Add) {
    for (QTreeWidgetItemIterator it(T, QTreeWidgetItemIterator::Checked); *it; ++it) {
      const int id = (*it)->data(0, IdRole).toInt();
      if (id >= 0) Add(id);
    }
  };
  walk(FKindTree, [&](int Id) { c.Kinds.push_back(static_cast<std::uint8_t>(Id)); });
  walk(FLevelTree, [&](int Id) { c.Levels.push_back(static_cast<std::uint16_t>(Id)); });
  return c;
}

int TFastDeleteDlg::ChoiceCount(const TFastDeleteChoice& Choice) const {
  int n = 0;
  for (std::uint8_t k : Choice.Kinds)
    for (std::uint16_t l : Choice.Levels) n += FGrfFile->Count(RangeLow(k, l), RangeHigh(k, l), "");
  return n;
}

void TFastDeleteDlg::OkBtnClick() {
  QTreeWidgetItem* kinds = FKindTree->topLevelItem(0);
  QTreeWidgetItem* levels = FLevelTree->topLevelItem(0);
  if (!kinds || kinds->checkState(0) == Qt::Unchecked) {
    MessageWarning("Není vybrán žádný druh!");
    FKindTree->setFocus();
    return;
  }
  if (!levels || levels->checkState(0) == Qt::Unchecked) {
    MessageWarning("Není vybrána žádná vrstva!");
    FLevelTree->setFocus();
    return;
  }
  bool done = false;
  if (kinds->checkState(0) == Qt::Checked && levels->checkState(0) == Qt::Checked) {
    if (!MessageQuestion("Nenávratně odstranit všechny objekty (" + Number(FGrfFile->DroCount()) + ") ?")) return;
    done = DeleteAll();
  } else {
    const TFastDeleteChoice c = Checked();
    if (!MessageQuestion("Nenávratně odstranit objekty (" + Number(ChoiceCount(c)) + ") ?")) return;
    done = DeletePartial(c);
  }
  if (!done) return;
  if (FCalcChk->isChecked()) FGrfFile->CalcSystemInfo();
  accept();
}

bool TFastDeleteDlg::DeleteAll() {
  Ref<ILayerGrfApp> layer = Layer();
  Ref<IGrfAppInterfaceEx> app = App();
  const TJivFullName name = FGrfFile->FetchFullName();
  const int databases = app ? app->DatabaseCount() : 0;
  ProgressStart(pmProgress, databases + 3, ProgressCaption, TerminateQuestion);
  FGrfFile->DeleteDroObjects();
  ProgressIncrement();
  if (Stopped(1)) return false;
  if (Ref<TDocumentLinkFile> links = OpenLinks(name)) {
    if (links->Table()) links->Table()->Clear();
    links->Close();
  }
  ProgressIncrement();
  if (Stopped(1)) return false;
  if (Ref<ILockMgr> locks = GrfLockMgr())
    locks->Clear(name.DatabaseName, name.TableName, TGrfIdt::Make(0, 0, -2147483647, -2147483647),
                 TGrfIdt::Make(255, 65535, 2147483647, 2147483647));
  ProgressIncrement();
  if (Stopped(1)) return false;
  Ref<INVLevels> work = layer ? layer->WorkLevelObj() : nullptr;
  for (int i = 0; i < databases; ++i) {
    const TGrfAppDatabaseRec d = app->GetDatabaseRec(i);
    if (work && work->GetLevelExists(d.LevelNumber))
      if (Ref<IDbFile> db = OpenDatabase(name, d)) {
        db->Clear();
        db->Close();
      }
    ProgressIncrement();
    if (Stopped(1)) return false;
  }
  ProgressDone();
  return true;
}

bool TFastDeleteDlg::DeletePartial(const TFastDeleteChoice& C) {
  Ref<ILayerGrfApp> layer = Layer();
  Ref<IGrfAppInterfaceEx> app = App();
  const TJivFullName name = FGrfFile->FetchFullName();
  const int databases = app ? app->DatabaseCount() : 0;
  const int pairs = static_cast<int>(C.Kinds.size() * C.Levels.size());
  ProgressStart(pmProgress, databases + 3, ProgressCaption, TerminateQuestion);
  // One phase: a nested progress over the kinds and levels, an interruption ends both.
  auto phase = [&](const char* Caption, int Steps, const std::function<void(std::uint8_t, std::uint16_t)>& Work) {
    ProgressStart(pmProgress, Steps, Caption, TerminateQuestion);
    for (std::uint8_t k : C.Kinds)
      for (std::uint16_t l : C.Levels) {
        Work(k, l);
        ProgressIncrement();
        if (Stopped(2)) return false;
      }
    ProgressDone();
    ProgressIncrement();
    return !Stopped(1);
  };
  if (!phase("Grafické objekty", pairs,
             [&](std::uint8_t K, std::uint16_t L) { FGrfFile->DeleteObjects(RangeLow(K, L), RangeHigh(K, L), ""); }))
    return false;
  if (Ref<TDocumentLinkFile> links = OpenLinks(name)) {
    const bool go = phase("Dokumentace", pairs,
                          [&](std::uint8_t K, std::uint16_t L) { ClearLinks(*links, RangeLow(K, L), RangeHigh(K, L)); });
    links->Close();
    if (!go) return false;
  }
  Ref<ILockMgr> locks = GrfLockMgr();
  if (!phase("Zámky", pairs, [&](std::uint8_t K, std::uint16_t L) {
        if (locks) locks->Clear(name.DatabaseName, name.TableName, RangeLow(K, L), RangeHigh(K, L));
      }))
    return false;
  Ref<INVLevels> work = layer ? layer->WorkLevelObj() : nullptr;
  ProgressStart(pmProgress, databases * static_cast<int>(C.Kinds.size()), "Databáze", TerminateQuestion);
  for (int i = 0; i < databases; ++i) {
    const TGrfAppDatabaseRec d = app->GetDatabaseRec(i);
    if (!work || !work->GetLevelExists(d.LevelNumber) || !Contains(C.Levels, d.LevelNumber)) continue;
    Ref<IDbFile> db = OpenDatabase(name, d);
    if (!db) continue;
    for (std::uint8_t k : C.Kinds) {
      db->ClearRange(RangeLow(k, d.LevelNumber), RangeHigh(k, d.LevelNumber));
      ProgressIncrement();
      if (Stopped(2)) {
        db->Close();
        return false;
      }
    }
    db->Close();
  }
  ProgressDone();
  ProgressIncrement();
  if (Stopped(1)) return false;
  ProgressDone();
  return true;
}

}  // namespace korvi
