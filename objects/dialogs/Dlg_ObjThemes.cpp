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

// Rows sort by number numerically and by name without regard to case.
class TThemeItem : public QTreeWidgetItem {
public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& Other) const override {
    const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (c == 0) return data(0, Qt::UserRole).toInt() < Other.data(0, Qt::UserRole).toInt();
    return AnsiCompareText(text(1).toStdString(), Other.text(1).toStdString()) < 0;
  }
};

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
  lvThemes = new QTreeWidget(this);
  lvThemes->setObjectName("lvThemes");
  lvThemes->setRootIsDecorated(false);
  lvThemes->setColumnCount(2);
  lvThemes->setHeaderLabels({QString::fromUtf8("Číslo"), QString::fromUtf8("Název tématu")});
  lvThemes->setColumnWidth(0, 60);
  lvThemes->setColumnWidth(1, Labels ? 348 : 344);
  lvThemes->headerItem()->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
  lvThemes->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvThemes->setSortingEnabled(true);
  lvThemes->sortByColumn(0, Qt::AscendingOrder);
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
  connect(lvThemes, &QTreeWidget::itemDoubleClicked, this, [this] { RenameClick(); });
  connect(lvThemes, &QTreeWidget::itemSelectionChanged, this, [this] {
    UpdateActions();
    UpdateStatus();
  });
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

QTreeWidgetItem* TObjThemesDlg::AddRow(std::int32_t Number, const std::string& Name, bool Enabled) {
  auto* item = new TThemeItem(lvThemes);
  item->setData(0, Qt::UserRole, Number);
  item->setText(0, QString::number(Number));
  item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
  item->setText(1, QString::fromStdString(Name));
  if (!Enabled) item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
  return item;
}

void TObjThemesDlg::LoadRows(const Ref<IObjStyleThemes>& Themes) {
  lvThemes->clear();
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
  UpdateActions();
  UpdateStatus();
}

void TObjThemesDlg::SaveRows(const Ref<IObjStyleThemes>& Themes) const {
  Themes->ThemesClear();
  for (const auto& [number, name] : Rows()) Themes->ThemeAdd(number, name);
}

std::vector<std::pair<std::int32_t, std::string>> TObjThemesDlg::Rows() const {
  std::vector<std::pair<std::int32_t, std::string>> out;
  for (int i = 0; i < lvThemes->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = lvThemes->topLevelItem(i);
    out.emplace_back(it->data(0, Qt::UserRole).toInt(), it->text(1).toStdString());
  }
  return out;
}

QTreeWidgetItem* TObjThemesDlg::FindRow(std::int32_t Number) const {
  for (int i = 0; i < lvThemes->topLevelItemCount(); ++i)
    if (lvThemes->topLevelItem(i)->data(0, Qt::UserRole).toInt() == Number) return lvThemes->topLevelItem(i);
  return nullptr;
}

void TObjThemesDlg::UpdateActions() {
  const int n = static_cast<int>(lvThemes->selectedItems().size());
  actRename->setEnabled(n == 1);
  actRemove->setEnabled(n >= 1);
}

void TObjThemesDlg::UpdateStatus() {
  StatusCount->setText(QString::fromStdString(" Počet témat: " + std::to_string(lvThemes->topLevelItemCount())));
}

void TObjThemesDlg::AddClick() {
  std::int32_t number = 1;
  for (int i = 0; i < lvThemes->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = lvThemes->topLevelItem(i);
    if (it->flags() & Qt::ItemIsEnabled) number = std::max(number, it->data(0, Qt::UserRole).toInt() + 1);
  }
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
  QTreeWidgetItem* item = AddRow(number, name, true);
  lvThemes->clearSelection();
  lvThemes->setCurrentItem(item);
  item->setSelected(true);
  UpdateActions();
  UpdateStatus();
}

void TObjThemesDlg::RenameClick() {
  const auto selected = lvThemes->selectedItems();
  if (selected.isEmpty()) return;
  QTreeWidgetItem* item = selected.front();
  const std::int32_t number = item->data(0, Qt::UserRole).toInt();
  std::string name = item->text(1).toStdString();
  TInputEditDlg dlg(this);
  dlg.AddString("Název", 200, name, 0, 0, "", ipRequired | ipFocused);
  if (!dlg.Execute("Změnit název téma č. " + std::to_string(number))) return;
  // The theme's own name again is no change.
  if (name == item->text(1).toStdString()) return;
  for (int i = 0; i < lvThemes->topLevelItemCount(); ++i) {
    QTreeWidgetItem* other = lvThemes->topLevelItem(i);
    if (other != item && AnsiCompareText(other->text(1).toStdString(), name) == 0) {
      MessageWarning("Téma s tímto názvem již existuje!");
      return;
    }
  }
  item->setText(1, QString::fromStdString(name));
}

void TObjThemesDlg::RemoveClick() {
  const auto selected = lvThemes->selectedItems();
  if (selected.isEmpty()) return;
  const std::string question =
      selected.size() == 1
          ? "Odebrat téma č. " + selected.front()->text(0).toStdString() + " - " + selected.front()->text(1).toStdString() + "?"
          : "Odebrat vybraná témata (" + std::to_string(selected.size()) + ")?";
  if (!MessageQuestion(question)) return;
  for (QTreeWidgetItem* it : selected) delete it;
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
