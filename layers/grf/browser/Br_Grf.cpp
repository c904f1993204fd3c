#include "layers/grf/browser/Br_Grf.h"

#include <QAction>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolBar>

#include "base/R_Conv.h"
#include "dbaccess/I_JIV.h"
#include "rtl/SysUtils.h"
#include "dbaccess/tables/R_RecordCounter.h"
#include "layers/grf/S_GRFFile.h"
#include "ui/T_AplikRes.h"
#include "ui/T_BtnImageList.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* WorkName = "Br_Grf";
QString Q(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

TGrfBrwHooks& GrfBrwHooks() {
  static TGrfBrwHooks hooks;
  return hooks;
}

TGrfBrw::TGrfBrw(QWidget* Owner) : TGrfTickBrw(Owner) {
  setObjectName("GrfBrw");
  setWindowTitle(Q("Grafické objekty"));
  QToolBar* tb = Toolbar();
  FGrf2Sep = tb->addSeparator();
  FGrf2Sep->setObjectName("Grf2Sep");
  FSelectBtn = AddOnlySelectedBtn("SelectBtn", "Zobrazovat jen vybrané");
  FViewBtn = tb->addAction(Q("Vyhledání objektu v mapě"));
  FViewBtn->setObjectName("ViewBtn");
  FViewBtn->setToolTip(Q("Vyhledání objektu v mapě"));
  connect(FViewBtn, &QAction::triggered, this, [this] { ViewBtnClick(); });
  FGrfNextSep = tb->addSeparator();
  FGrfNextSep->setObjectName("GrfNextSep");

  connect(Grid(), &QAbstractItemView::doubleClicked, this, [this] {
    if (!FSelectMode) DblClick();
  });
}

TGrfBrw::~TGrfBrw() {
  if (FWorkActivated && GrfBrwHooks().WorkDeactivate) GrfBrwHooks().WorkDeactivate(WorkName);
}

Ref<ILayerGrfApp> TGrfBrw::Layer() const { return GrfBrwHooks().Layer ? GrfBrwHooks().Layer() : nullptr; }

Ref<IGrfAppInterfaceEx> TGrfBrw::App() const {
  Ref<ILayerGrfApp> l = Layer();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

Ref<ISelectFile> TGrfBrw::Selection() const {
  return GrfBrwHooks().SelectFile ? GrfBrwHooks().SelectFile() : nullptr;
}

TWizardFields TGrfBrw::SelectWizards(const TWizardFields& Wizards) {
  TWizardFields w = Wizards;
  for (TWizardField& f : w)
    if (f.DataType == wtLock || f.DataType == wtSelect) f.Visible = wvNever;
  return w;
}

bool TGrfBrw::Prepare(bool CanEdit, bool MakeSelect) {
  FCanEdit = CanEdit;
  FMakeSelect = MakeSelect;
  Grid()->TreeOptions().MiscOptions |= toCheckSupport;
  Ref<ILayerGrfApp> layer = Layer();
  if (!layer) return false;
  // The work of the selection follows the active file when it is asked for its values (the
  // password is one); the file's name alone is the one last taken.
  FPassword = layer->WorkPassword();
  Ref<IGrfFile> file;
  if (!layer->WorkFile(true, file) || !file) return false;
  FGrfFile = file;
  return true;
}

void TGrfBrw::Execute(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                      const std::string& BrowserName, const std::string& BrowserCaption, bool CanEdit,
                      bool MakeSelect) {
  TGrfBrw dlg(MainForm());
  if (!dlg.Prepare(CanEdit, MakeSelect)) return;
  dlg.InternalExecute(DataSource, Wizards, BrowserName, "", BrowserCaption);
  dlg.FGrfFile = nullptr;
}

bool TGrfBrw::Select(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                     const std::string& BrowserName, const std::string& BrowserCaption, void* Rec) {
  TGrfBrw dlg(MainForm());
  if (!dlg.Prepare(false, false)) return false;
  const bool ok = dlg.InternalSelect(DataSource, SelectWizards(Wizards), BrowserName, "", BrowserCaption, Rec);
  dlg.FGrfFile = nullptr;
  return ok;
}

bool TGrfBrw::Open(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                   const std::string& BrowserName, const std::string& BrowserCaption, bool CanEdit, bool MakeSelect) {
  if (!Prepare(CanEdit, MakeSelect)) return false;
  Show(DataSource, Wizards, BrowserName, "", BrowserCaption);
  return FDataSource != nullptr;
}

void TGrfBrw::Close() {
  Hide();
  FGrfFile = nullptr;
}

void TGrfBrw::showEvent(QShowEvent* Event) {
  TGrfTickBrw::showEvent(Event);
  if (!Event->spontaneous()) GrfFormShow();
}

void TGrfBrw::hideEvent(QHideEvent* Event) {
  if (!Event->spontaneous()) {
    SelectOff();
    if (FWorkActivated && GrfBrwHooks().WorkDeactivate) GrfBrwHooks().WorkDeactivate(WorkName);
    FWorkActivated = false;
  }
  TGrfTickBrw::hideEvent(Event);
}

void TGrfBrw::GrfFormShow() {
  if (GrfBrwHooks().WorkActivate && FGrfFile) {
    GrfBrwHooks().WorkActivate(WorkName, FGrfFile->FetchTableName(), FPassword, TGrfIdt{});
    FWorkActivated = true;
  }
  CreateDbActions();
  SetupColumns();
  UpdateActions();
  UpdateSelectionStatus();
  if (FMakeSelect && FSelectBtn->isEnabled() && !OnlySelected()) SelectOn();
  FitColumns();
}

void TGrfBrw::FitColumns() {
  // The table has many columns shown at once: the window widens to hold them all, as far as the
  // screen lets it.
  int need = 2 * Grid()->frameWidth() + Grid()->verticalScrollBar()->sizeHint().width();
  TcrTreeViewHeader& header = Grid()->Header();
  for (int i = 0; i < header.ColumnCount(); ++i)
    if (header.Column(i)->Visible()) need += header.Column(i)->Width();
  need += width() - Grid()->width();
  const QScreen* screen = this->screen();
  const int room = screen ? screen->availableGeometry().width() - 40 : need;
  if (width() < need) resize(std::min(need, room), height());
}

std::string TGrfBrw::Caption() const {
  const std::string table = FGrfFile ? FGrfFile->FetchTableName() : std::string();
  return FBrowserCaption + (FSelect ? " - výběr - " : " - ") + table;
}

QAction* TGrfBrw::DbAction(int Number) const {
  return Number >= 0 && Number < DbActionCount ? FDbActions[static_cast<std::size_t>(Number)] : nullptr;
}

// ---- object actions ---------------------------------------------------------------------------

void TGrfBrw::CreateDbActions() {
  // A list shown again builds its buttons again.
  for (QAction*& a : FDbActions)
    if (a) {
      Toolbar()->removeAction(a);
      delete a;
      a = nullptr;
    }
  for (QAction* sep : FGroupSeps) {
    Toolbar()->removeAction(sep);
    delete sep;
  }
  FGroupSeps.clear();
  if (FSelectMode) return;
  Ref<IGrfAppInterfaceEx> app = App();
  const auto& layerAction = GrfBrwHooks().LayerAction;
  // A group's separator shows only between buttons: groups offering none leave no run of them.
  bool anyButton = false;
  QAction* pending = nullptr;
  for (int i = 0; i < DbActionCount; ++i) {
    // The groups of the vector layer's actions and the application's own ones stay apart.
    if (i == 16 || i == 21 || i == 28 || i == 47 || i == 55) {
      QAction* sep = Toolbar()->insertSeparator(FGrfNextSep);
      sep->setObjectName(Q("GroupSep" + std::to_string(i)));
      sep->setVisible(false);
      FGroupSeps.push_back(sep);
      if (anyButton) pending = sep;
    }
    const auto action = static_cast<TDBAction>(i);
    const TDbActionRec& def = DbActionDef(action);
    if (def.Name.empty() || !(def.AddTo & atBrowser)) continue;
    if (def.FileAcces == dafReadWrite && !FCanEdit) continue;
    if (!app || !app->ActionExists(action)) continue;
    if (!layerAction || !layerAction(action)) continue;
    auto* a = new QAction(Q(def.Caption), this);
    a->setObjectName(Q("Btn" + def.Name));
    a->setToolTip(Q(def.Caption));
    a->setStatusTip(Q(def.Caption));
    a->setData(i);
    if (TAplikRes* res = AplikRes(); res && def.Icon > 0) a->setIcon(res->Images.Icon(def.Icon));
    if (!def.ShortCut.empty()) a->setShortcut(QKeySequence(Q(def.ShortCut)));
    connect(a, &QAction::triggered, this, [this, a] { DbActionExecute(a); });
    Toolbar()->insertAction(FGrfNextSep, a);
    FDbActions[static_cast<std::size_t>(i)] = a;
    if (pending) pending->setVisible(true);
    pending = nullptr;
    anyButton = true;
  }
}

void TGrfBrw::DbActionExecute(QAction* Sender) {
  if (!Sender) {
    MessageError("Chyba při volání akce");
    return;
  }
  const int number = Sender->data().toInt();
  if (Ref<IGrfAppInterfaceEx> app = App()) app->ActionExecute(static_cast<TDBAction>(number));
  TGrfIdt idt;
  if (number == dbaDelete && FSelect && FocusedIdt(idt) && FGrfFile && !FGrfFile->ObjectExists(idt)) {
    DeleteSelectRow(idt);
    if (FSelect->GetRecordCount() == 0) {
      SelectOff();
      Grid()->setFocus();
      return;
    }
  }
  if (number != dbaDbShow) {
    Grid()->RereadRecords();
    ApplyChecks();
    RestartRecordCounter();
    UpdateSelectionStatus();
    UpdateActions();
  }
  Grid()->setFocus();
}

void TGrfBrw::DblClick() {
  auto usable = [this](int n) {
    QAction* a = DbAction(n);
    return a && a->isEnabled();
  };
  for (int i = 0; i < DbActionCount; ++i)
    if (DbActionDef(static_cast<TDBAction>(i)).DefaultForDblClick && usable(i)) return DbActionExecute(DbAction(i));
  if (usable(dbaDbEdit)) return DbActionExecute(DbAction(dbaDbEdit));
  if (usable(dbaDbShow)) return DbActionExecute(DbAction(dbaDbShow));
}

int TGrfBrw::CellImage(PVirtualNode Node, int Column) {
  if (Column < 0 || Column >= static_cast<int>(FWizards.size())) return -1;
  switch (FWizards[static_cast<std::size_t>(Column)].DataType) {
    case wtGrfKind: {
      TGrfIdt idt;
      if (!NodeIdt(Node, idt)) return -1;
      static constexpr int KindImages[10] = {-1, 165, 166, 167, 168, 169, 170, 171, 563, 172};
      return idt.Kind <= 9 ? KindImages[idt.Kind] : -1;
    }
    case wtLock: {
      const std::string text = Grid()->Text(Node, Column);
      if (Trim(text).empty()) return -1;
      return text == "dočasný" ? 253 : text == "vlastní" ? 254 : 252;
    }
    case wtDocuments:
      return Trim(Grid()->Text(Node, Column)) != "0" ? 137 : 0;
    default:
      return -1;
  }
}

// ---- the check column and the selection ---------------------------------------------------------

void TGrfBrw::ColumnsSetUp() {
  TcrTreeViewHeader& header = Grid()->Header();
  for (int i = 0; i < header.ColumnCount(); ++i) header.Column(i)->SetCheckBox(i == FSelectFieldColumn);
  Grid()->OnHeaderCheckClick = [this](TcrCustomTreeView*, int Column) {
    if (Column == FSelectFieldColumn) HeaderCheckClick();
  };
  Ref<ISelectFile> sel = Selection();
  UpdateHeaderCheck(FSelect ? FSelectTotal : sel ? sel->Count() : 0);
}

void TGrfBrw::HeaderCheckClick() {
  TcrTreeViewColumn* c = FSelectFieldColumn >= 0 ? Grid()->Header().Column(FSelectFieldColumn) : nullptr;
  if (!c) return;
  if (IsChecked(c->CheckState()))
    SelectAllClick();
  else
    DeselectAllClick();
}

void TGrfBrw::UpdateHeaderCheck(int SelectedCount) {
  TcrTreeViewColumn* c = FSelectFieldColumn >= 0 ? Grid()->Header().Column(FSelectFieldColumn) : nullptr;
  if (!c) return;
  if (SelectedCount <= 0) return c->SetCheckState(csUncheckedNormal);
  if (FSelect) return c->SetCheckState(csCheckedNormal);
  if (FRecordCounterId <= 0) return;
  // The counter's text is a grouped number once it is known ("???" while counting, "err").
  std::string total, filtered;
  RecordCounterResult(FRecordCounterId, total, filtered);
  const std::string& text = filtered.empty() ? total : filtered;
  std::string digits;
  for (char ch : text)
    if (ch >= '0' && ch <= '9') digits += ch;
    else if (ch != ' ' && static_cast<unsigned char>(ch) < 0x80) return;
  if (digits.empty() || digits.size() > 9) return;
  c->SetCheckState(std::stoi(digits) == SelectedCount ? csCheckedNormal : csUncheckedNormal);
}

void TGrfBrw::SetCheckRow(const void* Rec, bool Value) {
  Ref<ISelectFile> sel = Selection();
  if (!sel || !Rec) return;
  const TGrfIdt idt = static_cast<const TGrfFileRecBuf*>(Rec)->Idt();
  if (Value)
    sel->Insert(idt, 1);
  else
    sel->Delete(idt);
  ApplyChecks();
}

// ---- only the selected ----------------------------------------------------------------------------

void TGrfBrw::SelectBtnClick() { OnlySelectedClick(); }

// ---- status and actions -------------------------------------------------------------------------

void TGrfBrw::SelectionShown(int Count) { UpdateHeaderCheck(Count); }

void TGrfBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  const int count = UpdateSelectActions();
  FSelectBtn->setVisible(!FSelectMode);
  // Choosing one object offers none of the toolbar's own commands: their separators go too.
  FGrf2Sep->setVisible(!FSelectMode);
  FGrfNextSep->setVisible(!FSelectMode);
  setWindowTitle(Q(Caption()));
  FViewBtn->setVisible(!FSelectMode && GrfBrwHooks().Localize != nullptr);
  if (!FSelect) UpdateHeaderCheck(count);

  TGrfIdt idt;
  const bool focused = FocusedIdt(idt);
  if (FWorkActivated && GrfBrwHooks().WorkActivate && FGrfFile)
    GrfBrwHooks().WorkActivate(WorkName, FGrfFile->FetchTableName(), FPassword, focused ? idt : TGrfIdt{});
  FViewBtn->setEnabled(focused && idt.Kind >= 1 && idt.Kind <= 9 && FGrfFile && FGrfFile->ObjectExists(idt));

  Ref<IGrfAppInterfaceEx> app = App();
  for (int i = 0; i < DbActionCount; ++i) {
    QAction* a = FDbActions[static_cast<std::size_t>(i)];
    if (!a || !a->isVisible()) continue;
    std::string text;
    a->setEnabled(app && app->AcceptAction(static_cast<TDBAction>(i), text));
    a->setStatusTip(Q("%LOGTEXT:" + text + "\\" + DbActionDef(static_cast<TDBAction>(i)).Caption));
  }
}

void TGrfBrw::UpdateSetupStatus() {
  TBrowserDlg::UpdateSetupStatus();
  // The table's columns are narrow by their definition (the kind and check columns 24 px): each
  // shown column widens to its heading and its texts, so that none is cut.
  TcrTreeViewHeader& header = Grid()->Header();
  const QAbstractItemView* view = Grid();
  for (int i = 0; i < header.ColumnCount(); ++i) {
    TcrTreeViewColumn* c = header.Column(i);
    if (!c->Visible()) continue;
    const int need = std::max(Grid()->header()->sectionSizeHint(i), view->sizeHintForColumn(i));
    if (c->Width() < need) c->SetWidth(need);
  }
}

void TGrfBrw::ViewBtnClick() {
  TGrfIdt idt;
  if (!FocusedIdt(idt) || !FGrfFile) return;
  std::string error;
  Ref<IGrfObject> obj = FGrfFile->ObjectReadGrf(idt, error);
  if (!obj) {
    MessageError(error.empty() ? std::string("Objekt nelze načíst") : error);
    return;
  }
  if (GrfBrwHooks().Localize) GrfBrwHooks().Localize(obj);
  SetModalResult(mrCancel);
}

}  // namespace korvi
