#include "objects/dialogs/Dlg_Defs.h"

#include <algorithm>
#include <climits>

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "config/Ed_InputEdit.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/dialogs/Dlg_DefAttr.h"
#include "objects/dialogs/R_DefsXml.h"
#include "objects/dialogs/T_DefImport.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

constexpr std::uint8_t TabKinds[3] = {134, 135, 136};

int TabOfKind(std::uint8_t Kind) {
  for (int i = 0; i < 3; ++i)
    if (TabKinds[i] == Kind) return i;
  return 0;
}

// "Mapové definice (*.def)" from the stored filter "*.def|Mapové definice".
QString FileFilter() { return DefsQ("Mapové definice (*.def)"); }

// The input dialog's OK refuses an empty required row by focusing it without a word; the name of
// a definition is refused here with a message under its field (a name of blanks too, which would
// leave the row as empty as no name), shown until the name is typed. The dialog's own check of
// the other rows runs after this one.
void RefuseEmptyName(TInputEditDlg& Dlg, int Row, const char* Message) {
  auto* edit = qobject_cast<QLineEdit*>(Dlg.RowControl(Row));
  if (!edit) return;
  QObject::disconnect(Dlg.OkBtn(), &QPushButton::clicked, &Dlg, nullptr);
  auto* error = new QLabel(DefsQ(Message), edit->parentWidget());
  error->setObjectName("NameError");
  error->setStyleSheet(QStringLiteral("color: #c00000"));
  error->hide();
  QObject::connect(edit, &QLineEdit::textEdited, error, [error](const QString& Text) {
    if (!Text.trimmed().isEmpty()) error->hide();
  });
  QObject::connect(Dlg.OkBtn(), &QPushButton::clicked, &Dlg, [&Dlg, edit, error] {
    if (!edit->text().trimmed().isEmpty()) {
      Dlg.OkBtnClick();
      return;
    }
    if (error->isHidden()) {
      // The dialog lays its rows out by hand: the message takes a line below the field, and
      // the buttons and the dialog move down by it.
      error->adjustSize();
      const int extra = error->height() + 4;
      error->move(edit->x(), edit->y() + edit->height() + 2);
      QWidget* panel = edit->parentWidget();
      panel->resize(std::max(panel->width(), error->x() + error->width() + 8), panel->height() + extra);
      if (auto* buttons = Dlg.findChild<QWidget*>(QStringLiteral("pnlButtons")))
        buttons->move(buttons->x(), buttons->y() + extra);
      Dlg.resize(std::max(Dlg.width(), panel->width()), Dlg.height() + extra);
      error->show();
    }
    edit->setFocus();
  });
}

}  // namespace

TDefEditorHook& TDefsDlg::EditorHook() {
  static TDefEditorHook hook;
  return hook;
}

TDefPickerHook& TDefsDlg::PickerHook() {
  static TDefPickerHook hook;
  return hook;
}

TDefsDlg::TDefsDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("DefsDlg");
  setWindowTitle(DefsQ("Správce definic"));
  resize(520, 640);
  auto* main = new QVBoxLayout(this);
  FTabs = new QTabBar(this);
  FTabs->setObjectName("TabControl");
  FTabs->addTab(DefsQ("Bodové objekty"));
  FTabs->addTab(DefsQ("Uživatelské čáry"));
  FTabs->addTab(DefsQ("Uživatelské šrafy"));
  main->addWidget(FTabs);
  FToolBar = new QToolBar(this);
  FToolBar->setObjectName("ToolBar");
  main->addWidget(FToolBar);
  FTree = new TDefListTree(this);
  // The list above, the sample and description below, the border between them movable.
  FSplitter = new QSplitter(Qt::Vertical, this);
  FSplitter->setObjectName("Splitter");
  FSplitter->setChildrenCollapsible(false);
  FSplitter->addWidget(FTree);
  main->addWidget(FSplitter, 1);
  FPages = new QTabWidget(this);
  FPages->setObjectName("PageControl");
  FPreview = new TDefPreview(FPages);
  FMemo = new QPlainTextEdit(FPages);
  FMemo->setObjectName("Memo");
  FMemo->setReadOnly(true);
  FPages->addTab(FPreview, DefsQ("Ukázka"));
  FPages->addTab(FMemo, DefsQ("Popis"));
  FSplitter->addWidget(FPages);
  FSplitter->setStretchFactor(0, 3);
  FSplitter->setStretchFactor(1, 2);
  auto* bottom = new QHBoxLayout;
  FStatus = new QLabel(this);
  FStatus->setObjectName("StatusPanel");
  FCloseBtn = new QPushButton(DefsQ("Zavřít"), this);
  FCloseBtn->setObjectName("CloseBtn");
  bottom->addWidget(FStatus, 1);
  bottom->addWidget(FCloseBtn);
  main->addLayout(bottom);

  QAction* find = NewAction("A_Find", "Vyhledat", "Vyhledat definici podle vzhledu", {}, [this] { DoFind(); });
  QAction* insert = NewAction("A_Insert", "Přidat definici", "Přidat vybranou definici", QKeySequence(Qt::Key_Insert),
                              [this] { DoInsert(); });
  QAction* edit = NewAction("A_Edit", "Editovat definici", "Editovat vybranou definici", QKeySequence(Qt::Key_Return),
                            [this] { DoEdit(); });
  QAction* copy = NewAction("A_Copy", "Kopírovat definici", "Kopírovat vybranou definici", {}, [this] { DoCopy(); });
  QAction* del = NewAction("A_Delete", "Vymazat definice", "Vymazat vybrané definice", QKeySequence(Qt::Key_Delete),
                           [this] { DoDelete(); });
  QAction* rename = NewAction("A_Rename", "Přejmenovat definici", "Přejmenovat vybrané definici", {},
                              [this] { DoRename(); });
  QAction* attribs = NewAction("A_GrfAttribsEdit", "Editace grafických atributů ...", "",
                               QKeySequence(Qt::CTRL | Qt::Key_H), [this] { DoGrfAttribsEdit(); });
  QAction* resize = NewAction("A_Resize", "Změna velikosti", "Změna velikosti celé definice", {}, [this] { DoResize(); });
  QAction* r90 = NewAction("A_Rotate90", "o 90 °", "Natočit celou definici o 90°", {}, [this] { DoRotate(90); });
  QAction* r180 = NewAction("A_Rotate180", "o 180°", "Natočit celou definici o 180°", {}, [this] { DoRotate(180); });
  QAction* r270 = NewAction("A_Rotate270", "o 270°", "Natočit celou definici o 270°", {}, [this] { DoRotate(270); });
  QAction* fh = NewAction("A_FlipHorizontal", "horizontálně", "Převrátit celou definici horizontálně", {},
                          [this] { DoFlip(0); });
  QAction* fv = NewAction("A_FlipVertical", "vertikálně", "Převrátit celou definici vertikálně", {},
                          [this] { DoFlip(1); });
  QAction* report = NewAction("A_Report", "Seznam definic", "Seznam definic", {}, [this] { DoReport(); });
  QAction* import = NewAction("A_Import", "Importovat definice", "Importovat definice ze souboru ", {},
                              [this] { DoImport(); });
  QAction* all = NewAction("A_ExportAll", "Všechy ", "Exportovat všechny definice do souoru", {},
                           [this] { DoExport(false); });
  QAction* selected = NewAction("A_ExportSelected", "Vybrané", "Exportovat vybrané definice do souoru", {},
                                [this] { DoExport(true); });
  r90->setData(90);
  r180->setData(180);
  r270->setData(270);
  fh->setData(0);
  fv->setData(1);

  FPopup = new QMenu(this);
  FPopup->setObjectName("PopupMenu");
  for (QAction* a : {insert, edit, copy, del, rename}) FPopup->addAction(a);
  FPopup->addSeparator();
  QMenu* tools = FPopup->addMenu(DefsQ("Nástroje"));
  tools->addAction(attribs);
  tools->addAction(resize);
  QMenu* rotate = tools->addMenu(DefsQ("Natočit"));
  for (QAction* a : {r90, r180, r270}) rotate->addAction(a);
  QMenu* flip = tools->addMenu(DefsQ("Zrcadlit"));
  flip->addAction(fh);
  flip->addAction(fv);
  FPopup->addAction(find);
  FPopup->addAction(report);
  FPopup->addSeparator();
  FPopup->addAction(import);
  FExportMenu = FPopup->addMenu(DefsQ("Exportovat definice"));
  FExportMenu->addAction(all);
  FExportMenu->addAction(selected);
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(FTree, &QWidget::customContextMenuRequested, this,
                   [this](const QPoint& P) { FPopup->popup(FTree->viewport()->mapToGlobal(P)); });

  for (QAction* a : {insert, edit, copy, del, rename}) FToolBar->addAction(a);
  FToolBar->addSeparator();
  for (QAction* a : {attribs, resize, r90, r180, r270, fh, fv}) FToolBar->addAction(a);
  FToolBar->addSeparator();
  for (QAction* a : {find, report, import}) FToolBar->addAction(a);
  FToolBar->addAction(FExportMenu->menuAction());
  // The toolbar's button names the command by what it does there.
  insert->setToolTip(DefsQ("Přidat novou definici"));

  FTree->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode Node, int) {
    if (FRebuilding) return;
    if (const TDefRow* r = FTree->Row(Node)) {
      FDefNumber = r->Number;
      if (FTree->SelectedCount() == 1) FFirstSelected = r->Number;
    }
    UpdatePreview();
  };
  FTree->OnChange = [this](TcrCustomTreeView*, PVirtualNode) {
    if (FRebuilding) return;
    if (FTree->SelectedCount() == 1)
      if (const TDefRow* r = FocusedRow(); r && FTree->Selected(FTree->FocusedNode())) FFirstSelected = r->Number;
    UpdateActions();
  };
  FTree->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode) {
    if (QAction* a = Action("A_Edit"); a && a->isVisible() && a->isEnabled()) DoEdit();
  };
  QObject::connect(FTabs, &QTabBar::currentChanged, this, [this](int Tab) { SetKindTab(Tab); });
  QObject::connect(FCloseBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  AskNumberName = [](const std::string& Title, std::int32_t& Number, std::string& Name) {
    TInputEditDlg dlg(MainForm());
    dlg.AddInteger("číslo", 100, Number, INT32_MIN, INT32_MAX, 1, "", ipRequired);
    dlg.AddString("název", 200, Name, 0, 0, "", ipRequired | ipFocused);
    RefuseEmptyName(dlg, 1, "Název definice musí být zadán.");
    return dlg.Execute(Title);
  };
  AskResize = [](std::uint8_t Kind, double& First, double& Second) {
    TInputEditDlg dlg(MainForm());
    dlg.AddFloat(Kind == 135 ? "délka" : "šířka", 60, First, 2, 0.01, 1000, 0.1, "x", 0);
    dlg.AddFloat(Kind == 135 ? "šířka" : "výška", 60, Second, 2, 0.01, 1000, 0.1, "x", 0);
    return dlg.Execute("Změnit rozměry vybraných definic");
  };
  AskSaveFile = [this](std::string& FileName) {
    const QString f = QFileDialog::getSaveFileName(this, QString(), DefsQ("*.def"), FileFilter());
    FileName = f.toStdString();
    return !f.isEmpty();
  };
  AskOpenFile = [this](std::string& FileName) {
    const QString f = QFileDialog::getOpenFileName(this, QString(), DefsQ("*.def"), FileFilter());
    FileName = f.toStdString();
    return !f.isEmpty();
  };
}

TDefsDlg::~TDefsDlg() = default;

QAction* TDefsDlg::NewAction(const char* Name, const char* Caption, const char* Hint, QKeySequence Key,
                             std::function<void()> Run) {
  auto* a = new QAction(DefsQ(Caption), this);
  a->setObjectName(Name);
  if (Hint && *Hint) a->setToolTip(DefsQ(Hint));
  if (!Key.isEmpty()) {
    a->setShortcut(Key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  QObject::connect(a, &QAction::triggered, this, [this, Run] {
    try {
      Run();
    } catch (const EAbort&) {
    } catch (const EMsg& e) {
      e.Show();
    } catch (const std::exception& e) {
      ShowUnexpectedException(ClassName(), e);
    }
  });
  addAction(a);
  FActions.push_back(a);
  return a;
}

QAction* TDefsDlg::Action(const std::string& Name) const {
  for (QAction* a : FActions)
    if (a->objectName().toStdString() == Name) return a;
  return nullptr;
}

TJivFullName TDefsDlg::FullName() const { return TJivFullName::Make(FDatabaseName, FTableName, FPassword); }

std::string TDefsDlg::CaptionFor(const std::string& TableName) {
  return "Správce definic - " + (AnsiCompareText(TableName, "Styles") == 0 ? std::string("soubor stylů") : TableName);
}

bool TDefsDlg::OpenTable(const std::string& DatabaseName, const std::string& TableName, const std::string& Password) {
  FDatabaseName = DatabaseName;
  FTableName = TableName;
  FPassword = Password;
  setWindowTitle(DefsQ(CaptionFor(TableName)));
  TJivError e;
  FObjFile = TGrfFile::Open(DatabaseName, TableName, Password, true, e);
  if (!FObjFile) {
    MessageJivOpenError("aplikační soubor", DatabaseName, TableName, e.ToString());
    return false;
  }
  if (FObjFile->FetchStateOptions().Contains(soCreated)) {
    // A new file starts with its palette.
    Ref<TObjPalette> palette = MakeRef<TObjPalette>();
    palette->SetLayerType(ltGrf);
    palette->LoadDefault();
    if (!FObjFile->ObjectInsert(palette, true)) MessageError("Chyba při zápisu palety");
  }
  return true;
}

void TDefsDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (Ref<IMapCfgStorage> cfg = FormStorage().Storage()) {
    FTree->LoadLayout(*cfg, FormStorage().Section(), false);
    FPreview->Frame()->LoadConfiguration(cfg, FormStorage().Section());
  }
  FTree->Header().SetMainColumn(FTree->FocusedColumn() >= 0 ? FTree->FocusedColumn() : FTree->Header().MainColumn());
  RestoreSplit(FormStorage(), FSplitter, nullptr);
  const int kind = FormStorage().StoredValue("DefKind", 134);
  FDefNumber = FFirstSelected = FormStorage().StoredValue("DefNumber", 0);
  FDefKind = TabKinds[TabOfKind(static_cast<std::uint8_t>(kind))];
  {
    const QSignalBlocker block(FTabs);
    FTabs->setCurrentIndex(TabOfKind(FDefKind));
  }
  UpdateTree();
}

void TDefsDlg::hideEvent(QHideEvent* Event) {
  FormStorage().SetStoredValue("DefKind", FDefKind);
  FormStorage().SetStoredValue("DefNumber", FDefNumber);
  SaveSplit(FormStorage(), FSplitter, nullptr);
  if (Ref<IMapCfgStorage> cfg = FormStorage().Storage()) {
    FTree->SaveLayout(*cfg, FormStorage().Section(), false);
    FPreview->Frame()->SaveConfiguration(cfg, FormStorage().Section());
  }
  TxForm::hideEvent(Event);
}

void TDefsDlg::SetKindTab(int Tab) {
  if (Tab < 0 || Tab > 2) return;
  if (FTabs->currentIndex() != Tab) {
    const QSignalBlocker block(FTabs);
    FTabs->setCurrentIndex(Tab);
  }
  FDefKind = TabKinds[Tab];
  FDefNumber = -1;
  FFirstSelected = -1;
  UpdateTree();
}

void TDefsDlg::UpdateTree() {
  FRebuilding = true;
  FTree->BeginUpdate();
  FTree->Clear();
  if (FObjFile)
    FObjFile->ReadObjects(pmNone, "", Idt(INT32_MIN), Idt(INT32_MAX), "", TMapReadProc([this](const Ref<IMapObject>& O) {
                            if (Ref<IObjDef> d = QueryInterface<IObjDef>(O)) FTree->AddRow(TDefRow::Of(d, false));
                          }));
  if (FTree->Header().SortColumn() == NoColumn) {
    FTree->Header().SetSortColumn(1);
    FTree->SetFocusedColumn(1);
    FTree->Header().SetMainColumn(1);
  }
  FTree->Resort();
  PVirtualNode focus = nullptr;
  for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNext(n))
    if (FTree->Row(n)->Number == FDefNumber) focus = n;
  if (!focus) focus = FTree->GetFirst();
  FTree->ClearSelection();
  FTree->SetFocusedNode(focus);
  if (focus) {
    FTree->SetSelected(focus, true);
    FDefNumber = FTree->Row(focus)->Number;
    FFirstSelected = FDefNumber;
  }
  FTree->EndUpdate();
  FRebuilding = false;
  FTree->setFocus();
  if (focus) FTree->SetTopNode(focus);
  UpdatePreview();
  UpdateActions();
}

void TDefsDlg::UpdatePreview() {
  FMemo->clear();
  const TDefRow* row = FocusedRow();
  if (!row) {
    FPreview->ShowSample(nullptr);
    return;
  }
  FPreview->ShowSample(DefSampleObject(FDefKind, row->Number, FullName()));
  if (Ref<IGrfObjectCache> cache = DefsCache())
    if (Ref<IMapObject> def = cache->CreateDefinition(ltGrf, FullName(), FDefKind, 0, row->Number, false)) {
      TStringList lines;
      def->Info(lines, true);
      FMemo->setPlainText(DefsQ(lines.Text()));
    }
}

void TDefsDlg::UpdateActions() {
  const std::uint32_t selected = FTree->SelectedCount();
  const std::uint32_t count = FTree->RootNodeCount();
  const TDefRow* focused = FocusedRow();
  auto set = [this](const char* Name, bool Enabled) {
    if (QAction* a = Action(Name)) a->setEnabled(Enabled);
  };
  set("A_Find", selected >= 1);
  set("A_Insert", true);
  set("A_Edit", selected == 1);
  set("A_Copy", selected == 1);
  set("A_Delete", selected >= 1);
  set("A_Rename", selected == 1);
  set("A_GrfAttribsEdit", selected >= 2 || (selected == 1 && focused && focused->ObjectCount > 0));
  for (const char* n : {"A_Resize", "A_Rotate90", "A_Rotate180", "A_Rotate270", "A_FlipHorizontal", "A_FlipVertical"})
    set(n, selected >= 1);
  set("A_Report", count > 0);
  set("A_Import", true);
  set("A_ExportAll", count > 0);
  set("A_ExportSelected", selected >= 1);
  FExportMenu->setEnabled(count > 0);
  // Commands of parts this program does not carry stay hidden.
  Action("A_Edit")->setVisible(static_cast<bool>(EditorHook()));
  Action("A_Find")->setVisible(static_cast<bool>(PickerHook()));
  Action("A_GrfAttribsEdit")->setVisible(DefAttrFrameAvailable());
  Action("A_Rotate90")->setVisible(FDefKind != 135);
  Action("A_Rotate270")->setVisible(FDefKind != 135);
  std::string status = " Počet definic: ";
  if (selected > 0) status += std::to_string(selected) + " / ";
  status += std::to_string(count);
  FStatus->setText(DefsQ(status));
}

bool TDefsDlg::LockedByOther(std::int32_t Number) const {
  Ref<ILockMgr> locks = GrfLockMgr();
  return locks && !locks->Unlocked(FDatabaseName, FTableName, Idt(Number), true);
}

void TDefsDlg::Refresh(std::int32_t Number) {
  // Drops this client's copy and tells the other clients to drop theirs.
  if (Ref<IGrfObjectCache> cache = DefsCache()) cache->UpdateDefinition(FDatabaseName, FTableName, FDefKind, 0, Number);
}

void TDefsDlg::DoFind() {
  if (!PickerHook()) return;
  std::int32_t number = FDefNumber;
  if (!PickerHook()(FullName(), FDefKind, number)) return;
  FDefNumber = number;
  UpdateTree();
}

void TDefsDlg::DoInsert() {
  std::string log;
  std::int32_t number = FObjFile->UniqueIdtNumber(Idt(0), log);
  if (!log.empty()) {
    MessageError(log);
    return;
  }
  std::string name;
  if (!AskNumberName || !AskNumberName("Přidat novou definici?", number, name)) return;
  if (FObjFile->ObjectExists(Idt(number))) {
    MessageWarning("Definice s tímto číslem již existuje!");
    return;
  }
  bool stored = false;
  {
    TDefArchiveStep step("tvorba definice", FDatabaseName);
    if (EditorHook()) {
      stored = EditorHook()(FDatabaseName, FTableName, FPassword, FDefKind, number, name);
    } else if (Ref<IObjDef> def = QueryInterface<IObjDef>(CreateMapObjectByKind(FDefKind))) {
      def->SetLayerType(ltGrf);
      def->SetIdt(Idt(number));
      def->PutName(name);
      stored = FObjFile->ObjectInsert(def, true);
      if (!stored) MessageError(name + " nelze zapsat!");
    }
  }
  if (!stored) return;
  Refresh(number);
  FDefNumber = FFirstSelected = number;
  UpdateTree();
}

void TDefsDlg::DoEdit() {
  const TDefRow* row = FocusedRow();
  if (!row || !EditorHook()) return;
  const std::int32_t number = row->Number;
  bool stored = false;
  {
    TDefArchiveStep step("editace definice", FDatabaseName);
    stored = EditorHook()(FDatabaseName, FTableName, FPassword, FDefKind, number, "");
  }
  if (stored) UpdateTree();
}

void TDefsDlg::DoCopy() {
  const TDefRow* row = FocusedRow();
  if (!row) return;
  Ref<IObjDef> def = QueryInterface<IObjDef>(FObjFile->ObjectRead(Idt(row->Number)));
  if (!def) {
    MessageError(GrfIdtText(Idt(row->Number)) + " nejde načíst!");
    return;
  }
  std::int32_t number = FObjFile->FreeIdtNumber(Idt(0));
  std::string name = def->FetchName();
  if (!AskNumberName || !AskNumberName("Zkopírovat definici?", number, name)) return;
  if (FObjFile->ObjectExists(Idt(number))) {
    MessageWarning("Definice s tímto číslem již existuje!");
    return;
  }
  {
    TDefArchiveStep step("kopírování definice", FDatabaseName);
    def->SetNumber(number);
    def->PutName(name);
    if (!FObjFile->ObjectInsert(def, true)) {
      MessageError(def->FetchName() + " nelze zapsat!");
      return;
    }
  }
  Refresh(number);
  FDefNumber = FFirstSelected = number;
  UpdateTree();
}

void TDefsDlg::DoDelete() {
  std::vector<PVirtualNode> rows = FTree->SelectedRows();
  if (rows.empty()) return;
  const std::string question =
      rows.size() == 1 ? "Smazat definici č. " + std::to_string(FTree->Row(rows[0])->Number) + " - " +
                             FTree->Row(rows[0])->Name + "?"
                       : "Smazat vybrané definice (" + std::to_string(rows.size()) + ")?";
  if (!MessageQuestion(question)) return;
  std::vector<std::int32_t> numbers;
  for (PVirtualNode n : rows) numbers.push_back(FTree->Row(n)->Number);
  {
    TDefProgress progress(static_cast<int>(numbers.size()), "Mazání definic");
    TDefArchiveStep step("smazat definici", FDatabaseName);
    for (std::int32_t n : numbers) {
      Ref<IObjDef> def = QueryInterface<IObjDef>(FObjFile->ObjectRead(Idt(n)));
      if (!def)
        ProgressError(GrfIdtText(Idt(n)) + " chyba při čtení ze souboru");
      else if (LockedByOther(n))
        ProgressWarning(def->FetchName() + " je uzamčeno jiným uživatelem");
      else if (!FObjFile->ObjectDelete(Idt(n)))
        ProgressError(def->FetchName() + " nelze vymazat");
      else
        Refresh(n);
      // Every row counts, so that the user can stop also in a run of refusals.
      ProgressIncrement();
      if (ProgressInterrupted()) break;
    }
  }
  UpdateTree();
}

void TDefsDlg::DoRename() {
  const TDefRow* row = FocusedRow();
  if (!row) return;
  const std::int32_t old = row->Number;
  if (LockedByOther(old)) return;
  std::int32_t number = old;
  std::string name = row->Name;
  if (!AskNumberName || !AskNumberName("Přesunout/přejmenovat definici?", number, name)) return;
  if (number != old && FObjFile->ObjectExists(Idt(number))) {
    MessageWarning("Definice s tímto číslem již existuje!");
    return;
  }
  Ref<IObjDef> def = QueryInterface<IObjDef>(FObjFile->ObjectRead(Idt(old)));
  if (!def) {
    MessageError(GrfIdtText(Idt(old)) + " nejde načíst!");
    return;
  }
  bool written = false;
  {
    TDefArchiveStep step("přesunutí/přejmenování definice", FDatabaseName);
    def->PutName(name);
    if (number == old) {
      written = FObjFile->ObjectReplace(def, true);
    } else {
      // Written under the new number first: a failed write leaves the definition where it was.
      def->SetNumber(number);
      written = FObjFile->ObjectInsert(def, true);
      if (written && !FObjFile->ObjectDelete(Idt(old)))
        MessageError(GrfIdtText(Idt(old)) + " nelze vymazat");
    }
  }
  if (!written) {
    MessageError(name + " nelze zapsat!");
    return;
  }
  Refresh(old);
  if (number != old) Refresh(number);
  FDefNumber = FFirstSelected = number;
  UpdateTree();
}

std::vector<std::int32_t> TDefsDlg::AttribsNumbers() const {
  std::vector<std::int32_t> numbers;
  bool firstListed = false;
  for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNext(n))
    if (FTree->Row(n)->Number == FFirstSelected) firstListed = true;
  // The remembered first row leads even when a click has deselected it since.
  if (firstListed) numbers.push_back(FFirstSelected);
  for (PVirtualNode n : FTree->SelectedRows()) {
    const std::int32_t number = FTree->Row(n)->Number;
    if (number != FFirstSelected) numbers.push_back(number);
  }
  return numbers;
}

void TDefsDlg::DoGrfAttribsEdit() {
  const std::vector<std::int32_t> numbers = AttribsNumbers();
  if (numbers.empty()) return;
  bool done = false;
  {
    TDefArchiveStep step("úprava atributů definice", FDatabaseName);
    done = TfrmGrfAttrDef::Execute(FDatabaseName, FTableName, FPassword, FDefKind, numbers);
  }
  if (done) UpdatePreview();
}

void TDefsDlg::TransformSelected(const std::string& ProgressCaption, const std::string& ArchiveCaption,
                                 const std::function<void(IObjDef&)>& Change) {
  std::vector<std::int32_t> numbers;
  for (PVirtualNode n : FTree->SelectedRows()) numbers.push_back(FTree->Row(n)->Number);
  if (numbers.empty()) return;
  {
    TDefProgress progress(static_cast<int>(numbers.size()), ProgressCaption);
    TDefArchiveStep step(ArchiveCaption, FDatabaseName);
    for (std::int32_t n : numbers) {
      Ref<IObjDef> def = QueryInterface<IObjDef>(FObjFile->ObjectRead(Idt(n)));
      if (!def) {
        ProgressError(GrfIdtText(Idt(n)) + " chyba při čtení ze souboru");
      } else if (LockedByOther(n)) {
        ProgressWarning(def->FetchName() + " je uzamčeno jiným uživatelem");
      } else {
        Change(*def);
        if (FObjFile->ObjectReplace(def, true))
          Refresh(n);
        else
          ProgressError(def->FetchName() + " nelze zapsat");
      }
      ProgressIncrement();
      if (ProgressInterrupted()) break;
    }
  }
  UpdateTree();
}

void TDefsDlg::DoResize() {
  if (FTree->SelectedCount() == 0) return;
  double first = 1, second = 1;
  if (!AskResize || !AskResize(FDefKind, first, second)) return;
  // The first factor goes along Y (the width, a line's length), the second along X.
  TransformSelected("Změna rozměrů", "úprava rozměrů definice", [&](IObjDef& D) { D.Resize(first, second); });
}

void TDefsDlg::DoRotate(int Angle) {
  if (FTree->SelectedCount() == 0) return;
  if (!MessageQuestion("Otočit vybrané definice o " + std::to_string(Angle) + "°?")) return;
  TransformSelected("Natočení", "natočení definice", [Angle](IObjDef& D) {
    if (Angle == 90)
      D.Rotate90();
    else if (Angle == 180)
      D.Rotate180();
    else
      D.Rotate270();
  });
}

void TDefsDlg::DoFlip(int Direction) {
  if (FTree->SelectedCount() == 0) return;
  if (!MessageQuestion(std::string("Převrátit vybrané definice ") + (Direction == 0 ? "horizontálně" : "vertikálně") +
                       "?"))
    return;
  TransformSelected("Převrácení", "zrcadlení definice", [Direction](IObjDef& D) {
    if (Direction == 0)
      D.FlipHorizontal();
    else
      D.FlipVertical();
  });
}

void TDefsDlg::DoReport() {
  if (FTree->RootNodeCount() == 0) return;
  const std::string caption = windowTitle().toStdString();
  Ref<THtmlReport> report = MakeRef<THtmlReport>(caption);
  report->Add("<h1>" + HtmlEncode(caption) + "</h1>");
  report->AddTreeTable(FTree, nullptr);
  report->Show();
}

void TDefsDlg::DoImport() {
  std::string file;
  if (!AskOpenFile || !AskOpenFile(file) || file.empty()) return;
  TDefImportDlg::Execute(FDefKind, file, FDatabaseName, FTableName, FPassword);
  UpdateTree();
}

void TDefsDlg::DoExport(bool Selected) {
  std::vector<std::int32_t> numbers;
  for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNext(n))
    if (!Selected || FTree->Selected(n)) numbers.push_back(FTree->Row(n)->Number);
  if (numbers.empty()) return;
  std::string file;
  if (!AskSaveFile || !AskSaveFile(file) || file.empty()) return;
  file = DefsFileName(file);
  Ref<IXmlDocument> doc = NewDefsDocument();
  Ref<IGrfObjectCache> cache = DefsCache();
  {
    TDefProgress progress(static_cast<int>(numbers.size()), "Exportovat definice");
    for (std::int32_t n : numbers) {
      Ref<IMapObject> def = cache ? cache->CreateDefinition(ltGrf, FullName(), FDefKind, 0, n, true)
                                  : FObjFile->ObjectRead(Idt(n));
      if (!def || !AddDefToXml(doc, def)) ProgressError(GrfIdtText(Idt(n)) + " chyba při čtení ze souboru");
      ProgressIncrement();
      if (ProgressInterrupted()) break;
    }
  }
  // Also after an interruption: the file holds the definitions exported so far, whole.
  if (!SaveDefsFile(doc, file)) MessageError("Soubor " + file + " nelze uložit!");
}

void TDefsDlg::Execute(const std::string& DatabaseName, const std::string& TableName, const std::string& Password) {
  try {
    if (!TGrfFile::Exists(DatabaseName, TableName) &&
        !MessageQuestion("Tabulka definic " + TableName + " neexistuje.<br>Založit?"))
      return;
    TDefsDlg dlg(MainForm());
    if (!dlg.OpenTable(DatabaseName, TableName, Password)) return;
    dlg.ShowModalEx();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ShowUnexpectedException("TDefsDlg", e);
  }
}

}  // namespace korvi
