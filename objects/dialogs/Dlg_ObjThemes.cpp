#include "objects/dialogs/Dlg_ObjThemes.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "base/R_Strings.h"
#include "config/Ed_InputEdit.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

Ref<IGrfAppInterfaceEx> ThemesApp() {
  Ref<ILayerGRF> l = ObjLayerGrf();
  return l ? QueryInterface<IGrfAppInterfaceEx>(l->App()) : nullptr;
}

}  // namespace

TObjThemesDlg::TObjThemesDlg(QWidget* Owner, bool Labels) : TxForm(Owner), FLabels(Labels) {
  setObjectName(Labels ? "ObjLabelThemesDlg" : "ObjStyleThemesDlg");
  setWindowTitle(QString::fromUtf8(Labels ? "Správce témat popisek" : "Správce témat stylů"));
  auto* main = new QVBoxLayout(this);
  auto* tb = new QToolBar(this);
  auto act = [this, tb](const char* Name, const char* Caption, const char* Hint, QKeySequence Key) {
    auto* a = new QAction(QString::fromUtf8(Caption), this);
    a->setObjectName(Name);
    a->setToolTip(QString::fromUtf8(Hint));
    if (!Key.isEmpty()) {
      a->setShortcut(Key);
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    tb->addAction(a);
    return a;
  };
  actAdd = act("actAdd", "Přidat téma ...", "Přidat téma", QKeySequence(Qt::Key_Insert));
  actRename = act("actRename", "Přejmenovat ...", "Přejmenovat téma", QKeySequence(Qt::Key_F2));
  actRemove = act("actRemove", "Téma", "Odebrat téma", QKeySequence(Qt::Key_Delete));
  actReport = act("actReport", "Seznam vrstev", "Seznam vrstev", QKeySequence());
  main->addWidget(tb);
  lvThemes = new TcrTreeView(this);
  lvThemes->setObjectName("lvThemes");
  TcrTreeViewColumn* numberColumn = lvThemes->Header().AddColumn("Číslo", 60);
  numberColumn->SetAlignment(taRightJustify);
  lvThemes->Header().AddColumn("Název tématu", Labels ? 348 : 344);
  for (int c = 0; c < 2; ++c) lvThemes->Header().Column(c)->SetSortable(true);
  lvThemes->Header().SetOptions(lvThemes->Header().Options() | hoVisible | hoHeaderClickAutoSort);
  lvThemes->Header().SetSortColumn(0);
  TcrTreeViewOptions options = lvThemes->TreeOptions();
  options.SelectionOptions |= toMultiSelect | toFullRowSelect | toRightClickSelect;
  options.MiscOptions |= toReadOnly;
  options.MiscOptions &= ~(toEditOnClick | toToggleOnDblClick);
  options.AutoOptions |= toAutoSort;
  options.PaintOptions &= ~(toShowTreeLines | toShowButtons | toShowRoot);
  lvThemes->SetTreeOptions(options);
  // Numbers sort numerically and names without regard to case.
  lvThemes->OnCompareNodes = [](TcrCustomTreeView* T, PVirtualNode A, PVirtualNode B, int Column, int& Result) {
    const TThemeRow* a = T->GetNodeData<TThemeRow>(A);
    const TThemeRow* b = T->GetNodeData<TThemeRow>(B);
    if (!a || !b) return;
    Result = Column == 1 ? AnsiCompareText(a->Name, b->Name) : (a->Number > b->Number) - (a->Number < b->Number);
  };
  lvThemes->OnGetText = [](TcrCustomTreeView* T, PVirtualNode Node, int Column, TVSTTextType, std::string& Text) {
    if (const TThemeRow* r = T->GetNodeData<TThemeRow>(Node)) Text = Column == 0 ? std::to_string(r->Number) : r->Name;
  };
  lvThemes->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (QAction* a : {actAdd, actRename, actRemove}) lvThemes->addAction(a);
  main->addWidget(lvThemes, 1);
  auto* bottom = new QHBoxLayout();
  StatusCount = new QLabel(this);
  bottom->addWidget(StatusCount, 1);
  sbtOK = new QPushButton("OK", this);
  sbtOK->setObjectName("sbtOK");
  sbtCancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  sbtCancel->setObjectName("sbtCancel");
  bottom->addWidget(sbtOK);
  bottom->addWidget(sbtCancel);
  main->addLayout(bottom);
  resize(460, 380);

  connect(actAdd, &QAction::triggered, this, [this] { AddClick(); });
  connect(actRename, &QAction::triggered, this, [this] { RenameClick(); });
  connect(actRemove, &QAction::triggered, this, [this] { RemoveClick(); });
  connect(actReport, &QAction::triggered, this, [this] { ReportClick(); });
  lvThemes->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode Node) {
    if (Node) RenameClick();
  };
  lvThemes->OnChange = [this](TcrCustomTreeView*, PVirtualNode) {
    UpdateActions();
    UpdateStatus();
  };
  connect(sbtOK, &QPushButton::clicked, this, [this] { accept(); });
  connect(sbtCancel, &QPushButton::clicked, this, [this] { reject(); });
  UpdateActions();
  UpdateStatus();
}

bool TObjThemesDlg::Registered(std::int32_t Number) const {
  Ref<IGrfAppInterfaceEx> app = ThemesApp();
  if (!app) return false;
  return FLabels ? app->GetLabelThemeExists(Number) : app->GetStyleThemeExists(Number);
}

PVirtualNode TObjThemesDlg::AddRow(std::int32_t Number, const std::string& Name, bool Enabled) {
  PVirtualNode node = lvThemes->AddChild(nullptr, std::any(TThemeRow{Number, Name}));
  lvThemes->SetIsDisabled(node, !Enabled);
  lvThemes->SortTree(lvThemes->Header().SortColumn(), lvThemes->Header().SortDirection());
  return node;
}

void TObjThemesDlg::LoadRows(const Ref<IObjStyleThemes>& Themes) {
  lvThemes->BeginUpdate();
  lvThemes->Clear();
  if (Themes) {
    Ref<IGrfAppInterfaceEx> app = ThemesApp();
    for (int i = 0; i < Themes->ThemeCount(); ++i) {
      const TGrfThemeRec t = Themes->GetTheme(i);
      const bool reg = Registered(t.Number);
      // A registered label theme shows the name the application gives it.
      const std::string name = reg && FLabels && app ? app->GetLabelThemeName(t.Number) : t.Name;
      AddRow(t.Number, name, !reg);
    }
  }
  lvThemes->EndUpdate();
  UpdateActions();
  UpdateStatus();
}

void TObjThemesDlg::SaveRows(const Ref<IObjStyleThemes>& Themes) const {
  Themes->ThemesClear();
  for (const auto& [number, name] : Rows()) Themes->ThemeAdd(number, name);
}

std::vector<std::pair<std::int32_t, std::string>> TObjThemesDlg::Rows() const {
  std::vector<std::pair<std::int32_t, std::string>> out;
  for (PVirtualNode n = lvThemes->GetFirst(); n; n = lvThemes->GetNextSibling(n)) {
    const TThemeRow* r = lvThemes->GetNodeData<TThemeRow>(n);
    out.emplace_back(r->Number, r->Name);
  }
  return out;
}

PVirtualNode TObjThemesDlg::FindRow(std::int32_t Number) const {
  for (PVirtualNode n = lvThemes->GetFirst(); n; n = lvThemes->GetNextSibling(n))
    if (lvThemes->GetNodeData<TThemeRow>(n)->Number == Number) return n;
  return nullptr;
}

std::vector<PVirtualNode> TObjThemesDlg::SelectedRows() const {
  std::vector<PVirtualNode> out;
  for (PVirtualNode n : lvThemes->Selection())
    if (!lvThemes->IsDisabled(n)) out.push_back(n);
  return out;
}

void TObjThemesDlg::UpdateActions() {
  const std::size_t n = SelectedRows().size();
  actRename->setEnabled(n == 1);
  actRemove->setEnabled(n >= 1);
}

void TObjThemesDlg::UpdateStatus() {
  StatusCount->setText(QString::fromStdString(" Počet témat: " + std::to_string(lvThemes->RootNodeCount())));
}

void TObjThemesDlg::AddClick() {
  std::int32_t number = 1;
  for (PVirtualNode n = lvThemes->GetFirst(); n; n = lvThemes->GetNextSibling(n))
    if (!lvThemes->IsDisabled(n)) number = std::max(number, lvThemes->GetNodeData<TThemeRow>(n)->Number + 1);
  // Past every number the application registers.
  if (Ref<IGrfAppInterfaceEx> app = ThemesApp())
    for (bool again = true; again;) {
      again = false;
      const int count = FLabels ? app->LabelThemeCount() : app->StyleThemeCount();
      for (int i = 0; i < count; ++i)
        if ((FLabels ? app->GetLabelThemeRec(i) : app->GetStyleThemeRec(i)).Number == number) {
          ++number;
          again = true;
        }
    }
  std::string name;
  TInputEditDlg dlg(this);
  dlg.AddInteger("Číslo", 50, number, 1, 65535, 0, "", ipRequired);
  dlg.AddString("Název", 150, name, 0, 0, "", ipRequired | ipFocused);
  if (!dlg.Execute("Přidej téma")) return;
  for (const auto& [n, existing] : Rows()) {
    if (n == number) {
      MessageWarning("Téma s číslem " + std::to_string(number) + " již existuje!");
      return;
    }
    if (AnsiCompareText(existing, name) == 0) {
      MessageWarning("Téma s názvem " + name + " již existuje!");
      return;
    }
  }
  if (Registered(number)) {
    MessageWarning("Téma s číslem " + std::to_string(number) + " je zaregistováno pro aplikaci!");
    return;
  }
  PVirtualNode item = AddRow(number, name, true);
  lvThemes->ClearSelection();
  lvThemes->SetFocusedNode(item);
  lvThemes->SetSelected(item, true);
  lvThemes->ScrollIntoView(item);
  UpdateActions();
  UpdateStatus();
}

void TObjThemesDlg::RenameClick() {
  const std::vector<PVirtualNode> selected = SelectedRows();
  if (selected.empty()) return;
  TThemeRow* row = lvThemes->GetNodeData<TThemeRow>(selected.front());
  std::string name = row->Name;
  TInputEditDlg dlg(this);
  dlg.AddString("Název", 200, name, 0, 0, "", ipRequired | ipFocused);
  if (!dlg.Execute("Změnit název téma č. " + std::to_string(row->Number))) return;
  // The theme's own name again is no change.
  if (name == row->Name) return;
  for (PVirtualNode n = lvThemes->GetFirst(); n; n = lvThemes->GetNextSibling(n))
    if (n != selected.front() && AnsiCompareText(lvThemes->GetNodeData<TThemeRow>(n)->Name, name) == 0) {
      MessageWarning("Téma s tímto názvem již existuje!");
      return;
    }
  row->Name = name;
  lvThemes->InvalidateNode(selected.front());
  lvThemes->SortTree(lvThemes->Header().SortColumn(), lvThemes->Header().SortDirection());
}

void TObjThemesDlg::RemoveClick() {
  const std::vector<PVirtualNode> selected = SelectedRows();
  if (selected.empty()) return;
  const TThemeRow* first = lvThemes->GetNodeData<TThemeRow>(selected.front());
  const std::string question =
      selected.size() == 1 ? "Odebrat téma č. " + std::to_string(first->Number) + " - " + first->Name + "?"
                           : "Odebrat vybraná témata (" + std::to_string(selected.size()) + ")?";
  if (!MessageQuestion(question)) return;
  for (PVirtualNode n : selected) lvThemes->DeleteNode(n);
  UpdateActions();
  UpdateStatus();
}

void TObjThemesDlg::ReportClick() {
  auto report = MakeRef<THtmlReport>("Témata");
  report->Add("<h1>Témata</h1><table><tr><th>Číslo</th><th>Název tématu</th></tr>");
  for (const auto& [n, name] : Rows())
    report->Add("<tr><td>" + std::to_string(n) + "</td><td>" + HtmlEncode(name) + "</td></tr>");
  report->Add("</table>");
  report->Show();
}

bool CountStylesOfDeletedThemes(const Ref<IGrfFile>& File, const Ref<IObjStyleThemes>& Themes, int& Count,
                                std::vector<TGrfIdt>& Objects) {
  Count = 0;
  Objects.clear();
  if (!File) return false;
  File->ReadObjects(pmNone, "", TMapReadProc([&](const Ref<IMapObject>& Obj) {
    if (!Obj || Obj->Kind() != 132 || Obj->Specif() <= 0 || Themes->ThemeExists(Obj->Specif())) return;
    if (Ref<INVStyles> s = QueryInterface<INVStyles>(Obj)) Count += s->StyleCount();
    Objects.push_back(Obj->Idt());
  }));
  return true;
}

bool TObjThemesDlg::ExecuteThemes(bool Labels) {
  Ref<IAsc> asc = TablesASC();
  const std::string db = asc ? asc->GetDbProxy(altGrf) : std::string();
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::Open(db, "Styles", "", true, error);
  if (!file) {
    MessageJivOpenError("stylový soubor", db, "Styles", JivErrorText(error));
    return false;
  }
  const std::string cfgDb = asc ? asc->CfgDbName() : std::string();
  Ref<IGrfFile> privateFile;
  if (!Labels) {
    privateFile = TGrfFile::Open(cfgDb, "PrivateStyles", "", true, error);
    if (!privateFile) {
      MessageJivOpenError("stylový soubor", cfgDb, "PrivateStyles", JivErrorText(error));
      return false;
    }
  }
  const TGrfKind kind = Labels ? 141 : 140;
  const TGrfIdt idt = TGrfIdt::Make(kind, 0, 0, 0);
  // The lock comes before anything is written to the themes object, a new one included.
  Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Acquire(db, "Styles", idt, "editace", false)) {
    MessageWarning(locks->LastMsg());
    return false;
  }
  struct TRelease {
    Ref<ILockMgr> Locks;
    std::string Db;
    TGrfIdt Idt;
    ~TRelease() {
      if (Locks && !Locks->Release(Db, "Styles", Idt)) MessageWarning(Locks->LastMsg());
    }
  } release{locks, db, idt};

  Ref<IObjStyleThemes> themes =
      Labels ? Ref<IObjStyleThemes>(MakeRef<TObjLabelThemes>()) : Ref<IObjStyleThemes>(MakeRef<TObjStyleThemes>());
  themes->SetIdt(idt);
  if (!file->ObjectRead(idt, themes)) {
    if (!MessageQuestion("Soubor neobsahuje tabulku témat.<br>Založit novou?")) return false;
    themes = Labels ? Ref<IObjStyleThemes>(MakeRef<TObjLabelThemes>()) : Ref<IObjStyleThemes>(MakeRef<TObjStyleThemes>());
    themes->SetIdt(idt);
    themes->ThemesClear();
    if (!file->ObjectInsert(themes, true)) {
      MessageError(Format("<B>Objekt se nepodařilo zapsat!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>",
                          GrfKindName(kind), db, "Styles"));
      return false;
    }
  }
  themes->SetLayerType(ltGrf);

  TObjThemesDlg dlg(MainForm(), Labels);
  dlg.LoadRows(themes);
  if (dlg.exec() != QDialog::Accepted) return false;
  dlg.SaveRows(themes);
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin(Labels ? "změna tématů popisek" : "změna tématů stylů", db);
  const bool ok = file->ObjectReplace(themes, true);
  if (Ref<IMapObjServices> s = ObjServices())
    if (Ref<IGrfObjectCache> cache = QueryInterface<IGrfObjectCache>(s->GRFCache()))
      cache->UpdateDefinition(db, "Styles", kind, 0, 0);
  if (ok && !Labels) {
    int standard = 0, privateCount = 0;
    std::vector<TGrfIdt> standardObjects, privateObjects;
    CountStylesOfDeletedThemes(file, themes, standard, standardObjects);
    CountStylesOfDeletedThemes(privateFile, themes, privateCount, privateObjects);
    // Whatever the standard file holds, the private styles of removed themes are offered too.
    if ((standard > 0 || privateCount > 0) &&
        MessageQuestion("Ve vymazaných tématech jsouu nalezeny standardní (" + std::to_string(standard) +
                        ") nebo soukromé (" + std::to_string(privateCount) + ") styly<br>Vymazat je?")) {
      for (const TGrfIdt& i : standardObjects) file->ObjectDelete(i);
      for (const TGrfIdt& i : privateObjects) privateFile->ObjectDelete(i);
    }
  }
  if (archive) archive->MemoryEnd();
  if (!ok) {
    MessageError(Format("<B>Objekt se nepodařilo zapsat!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>",
                        GrfKindName(kind), db, "Styles"));
    return false;
  }
  return true;
}

}  // namespace korvi
