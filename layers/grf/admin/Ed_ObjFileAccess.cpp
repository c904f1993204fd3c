#include "layers/grf/admin/Ed_ObjFileAccess.h"

#include <QCheckBox>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "base/I_SysAdmin.h"
#include "base/R_Conv.h"
#include "base/T_Users.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/admin/Ed_FastDelete.h"
#include "layers/grf/admin/R_FileAccessFile.h"
#include "objects/R_ObjFactory.h"
#include "rtl/SysUtils.h"
#include "objects/I_ObjServices.h"
#include "rtl/StringList.h"
#include "ui/R_Msg.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

QString AccQ(const std::string& S) { return QString::fromStdString(S); }

constexpr const char* AccessFormCaption = "Nastavení aktivního přístupu";
constexpr const char* RightKey = "Tools\\Grf\\ActiveFile\\EditObjFileAccess";
constexpr const char* RightRefusal = "Nemáte oprávnění k editaci přístupu k aplikačnímu souboru";
constexpr int NodeRole = Qt::UserRole;
constexpr int UserKindRole = Qt::UserRole + 1;
constexpr int UserIdRole = Qt::UserRole + 2;

const TGrfIdt LevelsIdt = TGrfIdt::Make(128, 0, 0, 0);
const TGrfIdt AccessIdt = TGrfIdt::Make(138, 0, 0, 0);

const char* const ToolCaptions[] = {"Vrstvy",
                                    "Paleta",
                                    "Tabulka připojených souborů",
                                    "Tabulka externích databází",
                                    "Tabulka úložišť dokumentů",
                                    "Definice objektu",
                                    "Křížový test",
                                    "Obnova z archivu",
                                    "Test synchronizace",
                                    "Rychlé mazání objektů"};

std::vector<std::string> SplitPath(const std::string& Path) {
  std::vector<std::string> r;
  std::string part;
  for (char c : Path)
    if (c == '\\') {
      r.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  r.push_back(part);
  return r;
}

bool HasEditRight() {
  Ref<ISysAdminMgr> admin = TablesSysAdmin();
  Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  return rights && rights->HasRight(RightKey);
}

}  // namespace

std::function<void(std::uint8_t, const std::string&)>& FileAccessPostHook() {
  static std::function<void(std::uint8_t, const std::string&)> h;
  return h;
}

std::function<bool(std::vector<TUsersInfoRec>&)>& FileAccessUsersHook() {
  static std::function<bool(std::vector<TUsersInfoRec>&)> h;
  return h;
}

std::function<std::string(bool, const std::string&)>& FileAccessFileNameHook() {
  static std::function<std::string(bool, const std::string&)> h;
  return h;
}

TObjFileAccessDlg::TObjFileAccessDlg(const Ref<IGrfFile>& File, const Ref<INVLevels>& Levels,
                                     const Ref<IObjFileAccess>& Obj, const Ref<IGrfAppInterfaceEx>& App, QWidget* Owner)
    : QDialog(Owner), FObjFile(File), FLevels(Levels), FObj(Obj), FApp(App) {
  setObjectName("ObjFileAccessDlg");
  setWindowTitle(AccQ(std::string(AccessFormCaption) + " – " + (File ? File->FetchFullName().TableName : std::string())));
  FTree = new QTreeWidget(this);
  FTree->setObjectName("Tree");
  FTree->setHeaderLabels({AccQ("Definovaná práva")});
  FUserTree = new QTreeWidget(this);
  FUserTree->setObjectName("UserTree");
  FUserTree->setHeaderLabels({AccQ("Uživatelé / skupiny")});
  FUserTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* popup = new QMenu(this);
  popup->setObjectName("UsersPopup");
  auto item = [&](const char* Name, const char* Text, QKeySequence Key, void (TObjFileAccessDlg::*Slot)()) {
    QAction* a = popup->addAction(AccQ(Text));
    a->setObjectName(Name);
    a->setShortcut(Key);
    a->setShortcutContext(Qt::WidgetShortcut);
    a->setToolTip(AccQ("Přidat práva vybraným uživatelům / skupinám"));
    FUserTree->addAction(a);
    connect(a, &QAction::triggered, this, [this, Slot] { (this->*Slot)(); });
    return a;
  };
  FEditBtn = item("EditBtn", "Změnit práva", QKeySequence(Qt::Key_Space), &TObjFileAccessDlg::EditBtnClick);
  FDeleteBtn = item("DeleteBtn", "Odebrat práva", QKeySequence(Qt::Key_Delete), &TObjFileAccessDlg::DeleteBtnClick);
  FDeleteBtn->setToolTip(AccQ("Odebrat práva vybraným uživatelům / skupinám"));
  FInsertBtn = item("InsertBtn", "Přidat práva", QKeySequence(Qt::Key_Insert), &TObjFileAccessDlg::InsertBtnClick);
  FUserTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FUserTree, &QWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& P) { popup->popup(FUserTree->viewport()->mapToGlobal(P)); });
  connect(FUserTree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
  FStatus = new QLabel(AccQ(" Počet registrovaných práv:"), this);
  FStatus->setObjectName("StatusBar");
  FUseEdi = new QCheckBox(AccQ("Omezit aktivní přístup k souboru pouze na tyto uživatele a skupiny"), this);
  FUseEdi->setObjectName("UseEdi");
  auto* load = new QPushButton(AccQ("Importovat ..."), this);
  load->setObjectName("mniLoadFromFile");
  load->setToolTip(AccQ("Importovat nastavení přístupu k souboru"));
  auto* save = new QPushButton(AccQ("Exportovat ..."), this);
  save->setObjectName("mniSaveToFile");
  save->setToolTip(AccQ("Exportovat nastavení přístupu k souboru"));
  FOkBtn = new QPushButton(AccQ("OK"), this);
  FOkBtn->setObjectName("OkBtn");
  FCancelBtn = new QPushButton(AccQ("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  auto* tools = new QHBoxLayout;
  tools->addWidget(load);
  tools->addWidget(save);
  tools->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  auto* split = new QSplitter(this);
  split->setObjectName("FlatSplitter1");
  split->addWidget(FTree);
  split->addWidget(FUserTree);
  layout->addWidget(split);
  layout->addWidget(FUseEdi);
  layout->addLayout(buttons);
  layout->addWidget(FStatus);
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { ShowHolders(); });
  connect(FUserTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* N, int) {
    if (!FUpdateRights) UserChecked(N);
  });
  connect(load, &QPushButton::clicked, this, [this] { LoadFromFile(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveToFile(); });
  connect(FUseEdi, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(FOkBtn, &QPushButton::clicked, this, [this] {
    OkBtnClick();
    accept();
  });
  connect(FCancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FormShow();
}

QTreeWidgetItem* TObjFileAccessDlg::Add(QTreeWidgetItem* Parent, TFileAccessType Kind, std::int32_t Number,
                                        const std::string& Text, bool Right) {
  auto* n = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(FTree);
  n->setText(0, AccQ(Text));
  TFileAccess a;
  a.FileAccessType = Kind;
  a.Number = Number;
  // Only the nodes of rights hold who has them; folders start empty.
  if (Right) {
    a.Users = FObj->Users(Kind, Number);
    a.Groups = FObj->Groups(Kind, Number);
  }
  n->setData(0, NodeRole, static_cast<int>(FNodes.size()));
  FNodes.push_back(std::move(a));
  return n;
}

QTreeWidgetItem* TObjFileAccessDlg::Folder(QTreeWidgetItem* Parent, TFileAccessType Kind, const std::string& Path) {
  const std::vector<std::string> parts = SplitPath(Path);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    QTreeWidgetItem* found = nullptr;
    for (int c = 0; c < Parent->childCount() && !found; ++c) {
      QTreeWidgetItem* ch = Parent->child(c);
      if (FNodes[static_cast<std::size_t>(ch->data(0, NodeRole).toInt())].Number == 0 &&
          AnsiCompareText(ch->text(0).toStdString(), parts[i]) == 0)
        found = ch;
    }
    Parent = found ? found : Add(Parent, Kind, 0, parts[i], false);
  }
  return Parent;
}

void TObjFileAccessDlg::FormShow() {
  FTree->clear();
  FNodes.clear();
  FUseEdi->setChecked(FObj->GetUse());
  QTreeWidgetItem* root = Add(nullptr, fatAction, 0, "Přístup k souboru", false);
  QTreeWidgetItem* actions = Add(root, fatAction, 0, "Akce objektu", false);
  for (int i = 0; FLevels && i < FLevels->LevelCount(); ++i) {
    const tGrfLevelRec l = FLevels->GetLevelRec(i);
    QTreeWidgetItem* folder = Folder(actions, fatAction, l.Name);
    const std::vector<std::string> parts = SplitPath(l.Name);
    QTreeWidgetItem* level = Add(folder, fatAction, 0, std::to_string(l.Number) + " " + parts.back(), false);
    for (int j = 0; j <= 74; ++j) {
      const TDBAction a = static_cast<TDBAction>(j);
      if (!FApp || !FApp->GetActionLevelPermited(a, l.Number)) continue;
      const TDbActionRec& def = DbActionDef(a);
      if (def.FileAcces != dafReadWrite) continue;
      Add(level, fatAction, j + l.Number * 1000, def.Caption, true);
    }
  }
  QTreeWidgetItem* tools = Add(root, fatTool, 0, "Nástroje", false);
  for (int t = 1; t <= 10; ++t) Add(tools, fatTool, t, ToolCaptions[t - 1], true);
  if (FApp) {
    TStringList list;
    FApp->RegisteredFileAccesesList(list);
    for (int i = 0; i < list.Count(); ++i) {
      const std::string line = list[i];
      const std::size_t eq = line.find('=');
      const std::string number = eq == std::string::npos ? line : line.substr(0, eq);
      const std::string name = eq == std::string::npos ? std::string() : line.substr(eq + 1);
      QTreeWidgetItem* folder = Folder(root, fatApp, name);
      Add(folder, fatApp, StrToIntDef(number, 0), SplitPath(name).back(), true);
    }
  }
  root->setExpanded(true);
  BuildUserTree();
  FTree->setCurrentItem(root);
  if (FObj->GetUse()) FTree->setFocus();
  ShowHolders();
  ShowCount();
}

TFileAccess& TObjFileAccessDlg::NodeOf(QTreeWidgetItem* Node) {
  return FNodes[static_cast<std::size_t>(Node->data(0, NodeRole).toInt())];
}

void TObjFileAccessDlg::BuildUserTree() {
  FUpdateRights = true;
  FUserTree->clear();
  std::vector<TUsersInfoRec> recs;
  if (FileAccessUsersHook() && !FileAccessUsersHook()(recs))
    MessageError("Chyba při čtení souboru informací o uživatelích");
  std::stable_sort(recs.begin(), recs.end(), [](const TUsersInfoRec& A, const TUsersInfoRec& B) {
    if (A.Owner != B.Owner) return A.Owner < B.Owner;
    if (A.Kind != B.Kind) return A.Kind > B.Kind;
    return AnsiCompareText(A.Name, B.Name) < 0;
  });
  auto text = [](const TUsersInfoRec& R) {
    return R.Name.empty() ? R.Description : R.Description.empty() ? R.Name : R.Name + " - " + R.Description;
  };
  QTreeWidgetItem* owner = nullptr;
  for (const TUsersInfoRec& r : recs) {
    if (r.DeleteTime > 0 || r.Kind == uikOperator) continue;
    if (!owner || owner->data(0, UserIdRole).toLongLong() != r.Owner) {
      owner = new QTreeWidgetItem(FUserTree);
      owner->setData(0, UserKindRole, static_cast<int>(uikOwner));
      owner->setData(0, UserIdRole, static_cast<qlonglong>(r.Owner));
      owner->setText(0, AccQ(FormatNumber(static_cast<double>(r.Owner), 0, false)));
      owner->setFlags(owner->flags() | Qt::ItemIsUserCheckable);
      owner->setCheckState(0, Qt::Unchecked);
    }
    if (r.Kind == uikUser || r.Kind == uikGroup) {
      auto* n = new QTreeWidgetItem(owner);
      n->setData(0, UserKindRole, static_cast<int>(r.Kind));
      n->setData(0, UserIdRole, static_cast<qlonglong>(r.ID));
      n->setText(0, AccQ(text(r)));
      n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
      n->setCheckState(0, Qt::Unchecked);
    } else if (r.Kind == uikOwner) {
      owner->setText(0, AccQ(text(r)));
    }
  }
  Ref<IAsc> asc = TablesASC();
  for (int i = 0; asc && i < FUserTree->topLevelItemCount(); ++i)
    if (FUserTree->topLevelItem(i)->data(0, UserIdRole).toLongLong() == static_cast<qlonglong>(asc->AppOwner()))
      FUserTree->topLevelItem(i)->setExpanded(true);
  FUpdateRights = false;
}

std::vector<QTreeWidgetItem*> TObjFileAccessDlg::Leaves(QTreeWidgetItem* Node) const {
  std::vector<QTreeWidgetItem*> r;
  if (!Node) return r;
  if (Node->childCount() == 0) {
    r.push_back(Node);
    return r;
  }
  for (int i = 0; i < Node->childCount(); ++i) {
    std::vector<QTreeWidgetItem*> sub = Leaves(Node->child(i));
    r.insert(r.end(), sub.begin(), sub.end());
  }
  return r;
}

void TObjFileAccessDlg::ShowHolders() {
  const std::vector<QTreeWidgetItem*> leaves = Leaves(FTree->currentItem());
  FUpdateRights = true;
  for (QTreeWidgetItemIterator it(FUserTree); *it; ++it) {
    const int kind = (*it)->data(0, UserKindRole).toInt();
    if (kind != uikUser && kind != uikGroup) continue;
    const auto id = static_cast<std::uint32_t>((*it)->data(0, UserIdRole).toLongLong());
    std::size_t held = 0;
    for (QTreeWidgetItem* l : leaves) {
      const TFileAccess& a = NodeOf(l);
      const TCardinalDynArray& ids = kind == uikUser ? a.Users : a.Groups;
      held += std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    (*it)->setCheckState(0, held == 0 ? Qt::Unchecked : held == leaves.size() ? Qt::Checked : Qt::PartiallyChecked);
  }
  FUpdateRights = false;
  UpdateControls();
}

void TObjFileAccessDlg::UserChecked(QTreeWidgetItem* Node) {
  const int kind = Node->data(0, UserKindRole).toInt();
  if (kind != uikUser && kind != uikGroup) return;
  const auto id = static_cast<std::uint32_t>(Node->data(0, UserIdRole).toLongLong());
  const bool grant = Node->checkState(0) != Qt::Unchecked;
  for (QTreeWidgetItem* l : Leaves(FTree->currentItem())) {
    TFileAccess& a = NodeOf(l);
    TCardinalDynArray& ids = kind == uikUser ? a.Users : a.Groups;
    const auto at = std::find(ids.begin(), ids.end(), id);
    if (grant && at == ids.end()) ids.push_back(id);
    if (!grant && at != ids.end()) ids.erase(at);
  }
  ShowCount();
}

std::string TObjFileAccessDlg::StatusText() const { return FStatus->text().toStdString(); }

void TObjFileAccessDlg::ShowCount() {
  std::size_t n = 0;
  for (const TFileAccess& a : FNodes) n += a.Users.size() + a.Groups.size();
  FStatus->setText(AccQ("Počet přiřazených práv: " + FormatNumber(static_cast<double>(n), 0, false)));
}

void TObjFileAccessDlg::UpdateControls() {
  const bool use = FUseEdi->isChecked();
  FTree->setEnabled(use);
  FUserTree->setEnabled(use);
  const bool some = use && FTree->currentItem() && !FUserTree->selectedItems().isEmpty();
  if (FInsertBtn) FInsertBtn->setEnabled(some);
  if (FDeleteBtn) FDeleteBtn->setEnabled(some);
}

void TObjFileAccessDlg::SetSelected(const std::function<Qt::CheckState(Qt::CheckState)>& To) {
  if (!FTree->currentItem()) return;
  // Each change acts as the user's click on the node's check box.
  for (QTreeWidgetItem* n : FUserTree->selectedItems()) n->setCheckState(0, To(n->checkState(0)));
}

void TObjFileAccessDlg::EditBtnClick() {
  SetSelected([](Qt::CheckState S) { return S == Qt::Checked ? Qt::Unchecked : Qt::Checked; });
}

void TObjFileAccessDlg::InsertBtnClick() {
  SetSelected([](Qt::CheckState) { return Qt::Checked; });
}

void TObjFileAccessDlg::DeleteBtnClick() {
  SetSelected([](Qt::CheckState) { return Qt::Unchecked; });
}

void TObjFileAccessDlg::OkBtnClick() {
  FObj->Clear();
  FObj->SetIdt(AccessIdt);
  FObj->SetLayerType(ltGrf);
  FObj->SetUse(FUseEdi->isChecked());
  // Tree order, parents before children, folders included (they leave empty entries).
  for (QTreeWidgetItemIterator it(FTree); *it; ++it) {
    const TFileAccess& a = FNodes[static_cast<std::size_t>((*it)->data(0, NodeRole).toInt())];
    FObj->AddUsers(a.FileAccessType, a.Number, a.Users);
    FObj->AddGroups(a.FileAccessType, a.Number, a.Groups);
  }
}

void TObjFileAccessDlg::SaveToFile() {
  const std::string table = FObjFile ? FObjFile->FetchFullName().TableName : std::string();
  const std::string name = FileAccessFileNameHook() ? FileAccessFileNameHook()(true, table + ".raf") : std::string();
  if (name.empty()) return;
  OkBtnClick();
  std::string error;
  if (!SaveFileAccessFile(FObj, name, error)) MessageError(error);
}

void TObjFileAccessDlg::LoadFromFile() {
  const std::string name = FileAccessFileNameHook() ? FileAccessFileNameHook()(false, "") : std::string();
  if (name.empty()) return;
  std::string error;
  if (!LoadFileAccessFile(FObj, name, error)) {
    MessageError(error);
    return;
  }
  FormShow();
}

bool TObjFileAccessDlg::Execute(const std::string& DatabaseName, const std::string& TableName,
                                const std::string& Password) {
  // The dialog checks its right itself: it is opened from more than one place.
  if (!HasEditRight()) {
    MessageWarning(RightRefusal);
    return false;
  }
  TJivError error;
  Ref<IGrfFile> file = TGrfFile::Open(DatabaseName, TableName, Password, false, error);
  if (!file) {
    MessageJivOpenError("aplikační soubor", DatabaseName, TableName, JivErrorText(error));
    return false;
  }
  Ref<INVLevels> levels = QueryInterface<INVLevels>(file->ObjectRead(LevelsIdt));
  if (!levels) {
    MessageWarning("Soubor " + TableName + " neobsahuje tabulku vrstev.<br>Založte nejprve vrstvy!");
    return false;
  }
  Ref<IObjFileAccess> stored = QueryInterface<IObjFileAccess>(file->ObjectRead(AccessIdt));
  const bool exists = stored != nullptr;
  if (!exists && !MessageQuestion("Soubor " + TableName + " neobsahuje omezení práv.<br>Založit?")) return false;
  // The edited copy; a new one is written only on OK, after the lock (a cancelled dialog leaves
  // no empty object behind).
  Ref<IObjFileAccess> obj = QueryInterface<IObjFileAccess>(CreateMapObjectByKind(138));
  if (!obj) return false;
  if (exists) obj->Assign(Ref<IMapObject>(stored));
  obj->SetIdt(AccessIdt);
  obj->SetLayerType(ltGrf);
  obj->SetTable(TJivFullName::Make(DatabaseName, TableName, Password));
  Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Acquire(DatabaseName, TableName, AccessIdt, "editace", false)) {
    MessageWarning(locks->LastMsg());
    return false;
  }
  Ref<ILayerGrfApp> layer = GrfAdminHooks().Layer ? GrfAdminHooks().Layer() : nullptr;
  Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
  bool ok = false;
  try {
    TObjFileAccessDlg dlg(file, levels, obj, app, MainForm());
    ok = dlg.exec() == QDialog::Accepted;
    if (ok) {
      Ref<IArchiveMgr> archive = TablesArchive();
      if (archive) archive->MemoryBegin("změna přístupových práv", DatabaseName);
      bool written = false;
      try {
        written = exists ? file->ObjectReplace(obj, true) : file->ObjectInsert(obj, true);
      } catch (...) {
        if (archive) archive->MemoryEnd();
        throw;
      }
      if (archive) archive->MemoryEnd();
      if (!written) {
        MessageError("Nastavení přístupu k souboru " + TableName + " se nepodařilo uložit");
        ok = false;
      } else {
        Ref<IMapObjServices> services = ObjServices();
        if (Ref<IGrfObjectCache> cache = QueryInterface<IGrfObjectCache>(services ? services->GRFCache() : nullptr))
          cache->UpdateDefinition(DatabaseName, TableName, 138, 0, 0);
        if (FileAccessPostHook()) FileAccessPostHook()(MsgUpdateFileAccess, "");
        if (app) app->FileAccessClear();
      }
    }
  } catch (...) {
    if (locks && !locks->Release(DatabaseName, TableName, AccessIdt)) MessageWarning(locks->LastMsg());
    throw;
  }
  if (locks && !locks->Release(DatabaseName, TableName, AccessIdt)) MessageWarning(locks->LastMsg());
  return ok;
}

}  // namespace korvi
