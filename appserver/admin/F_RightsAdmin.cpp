#include "appserver/admin/F_RightsAdmin.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "appserver/admin/R_AdminForm.h"
#include "base/R_Log.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

struct TRightsAdminWaitCursor {
  TRightsAdminWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TRightsAdminWaitCursor() { QApplication::restoreOverrideCursor(); }
};

std::string RightsAdminWhom(std::size_t aCount) {
  return aCount == 1 ? "vybranému uživateli/skupině" : "vybraným uživatelům/skupinám";
}

// Every right below aItem (aItem itself when it is one), in tree order.
void RightsAdminLeaves(QTreeWidgetItem* aItem, std::vector<TRightsNodeData*>& aLeaves) {
  auto* node = static_cast<TRightsNodeItem*>(aItem);
  if (node->Data.Level == rlRight) aLeaves.push_back(&node->Data);
  for (int i = 0; i < aItem->childCount(); ++i) RightsAdminLeaves(aItem->child(i), aLeaves);
}

}  // namespace

TRightsAdminFrame::TRightsAdminFrame(QWidget* aParent, const TAdminContext& aContext, TRightsMgr* aRights)
    : TxFrame(aParent), FContext(aContext), FRights(aRights) {
  setObjectName("RightsAdminFrame");
  auto* main = new QVBoxLayout(this);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto action = [this](const char* aName, const char* aCaption, const char* aHint) {
    QAction* a = ToolBar->addAction(QString::fromUtf8(aCaption));
    a->setObjectName(aName);
    a->setToolTip(QString::fromUtf8(aHint));
    a->setStatusTip(QString::fromUtf8(aHint));
    return a;
  };
  actImportRights = action("actImportRights", "Importovat ...", "Importování práv uživatelů a skupin");
  actExportRights = action("actExportRights", "Exportovat ...", "Exportování práv uživatelů a skupin");
  actCfg = action("actCfg", "Nastavení ...", "Nastavení pro práva");
  main->addWidget(ToolBar);

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName("Splitter");
  Splitter->setChildrenCollapsible(false);
  auto* left = new QWidget(Splitter);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  lblRights = new QLabel(QString::fromUtf8("Definovaná práva"), left);
  RightsFrame = new TRightsFrame(left, FContext.Store, FRights);
  leftLayout->addWidget(lblRights);
  leftLayout->addWidget(RightsFrame);
  auto* right = new QWidget(Splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  lblJustif = new QLabel(QString::fromUtf8("Oprávnění"), right);
  JustifFrame = new TJustifFrame(right, FContext.Store);
  auto* buttons = new QHBoxLayout;
  sbtAdd = new QPushButton(QString::fromUtf8("Přidat ..."), right);
  sbtAdd->setObjectName("sbtAdd");
  sbtRemove = new QPushButton(QString::fromUtf8("Odebrat"), right);
  sbtRemove->setObjectName("sbtRemove");
  sbtAdd->setEnabled(false);
  sbtRemove->setEnabled(false);
  buttons->addWidget(sbtAdd);
  buttons->addWidget(sbtRemove);
  buttons->addStretch();
  rightLayout->addWidget(lblJustif);
  rightLayout->addWidget(JustifFrame);
  rightLayout->addLayout(buttons);
  left->setMinimumWidth(160);
  right->setMinimumWidth(160);
  main->addWidget(Splitter);
  setMinimumSize(400, 100);

  RightsFrame->SetWorkingMode(rwmAll);
  QObject::connect(RightsFrame->trvRights, &QTreeWidget::currentItemChanged, this, [this] { ShowJustifications(); });
  QObject::connect(JustifFrame->vstJustif, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  QObject::connect(sbtAdd, &QPushButton::clicked, this, [this] { AddClick(); });
  QObject::connect(sbtRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
  QObject::connect(actCfg, &QAction::triggered, this, [this] { CfgClick(); });
  QObject::connect(actExportRights, &QAction::triggered, this, [this] { ExportClick(); });
  QObject::connect(actImportRights, &QAction::triggered, this, [this] { ImportClick(); });

  const QString filter = QString::fromUtf8("Soubor práv (*.rgt)");
  OnSaveFile = [this, filter](const std::string& aProposed, std::string& aPath) {
    const QString f = QFileDialog::getSaveFileName(this, QString(), QString::fromUtf8(aProposed.c_str()), filter);
    aPath = f.toStdString();
    return !f.isEmpty();
  };
  OnChooseFolder = [this](std::string& aFolder) {
    const QString f =
        QFileDialog::getExistingDirectory(this, QString::fromUtf8("Výběr adresáře pro uložení souborů práv ..."));
    aFolder = f.toStdString();
    return !f.isEmpty();
  };
  OnOpenFile = [this, filter](std::string& aPath) {
    const QString f = QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    aPath = f.toStdString();
    return !f.isEmpty();
  };
}

bool TRightsAdminFrame::ReadAccounts(std::vector<std::uint32_t>& aUsers, std::vector<std::uint32_t>& aGroups) {
  try {
    for (const TUserAccount& u : FContext.Store->Users()) aUsers.push_back(u.UserID);
    for (const TGroupAccount& g : FContext.Store->Groups()) aGroups.push_back(g.GroupID);
  } catch (const std::exception& e) {
    MessageError("%s", {std::string(e.what())});
    return false;
  }
  return true;
}

void TRightsAdminFrame::ShowRunLog(const std::vector<std::string>& aLog) {
  if (aLog.size() == 1 && aLog[0].find("úspěšně dokončen") != std::string::npos) {
    MessageInfo(aLog[0]);
    return;
  }
  std::string text;
  for (const std::string& line : aLog) text += (text.empty() ? "" : "<BR><BR>") + line;
  MessageError(text);
}

void TRightsAdminFrame::ExportClick() {
  std::vector<std::uint32_t> users, groups;
  if (!ReadAccounts(users, groups) || !TfrmUserGroupSelect::Execute(FContext.Store, users, groups)) return;
  const TJustificationArray picked = MakeJustifications(users, groups, rvFull);
  std::string folder, name;
  if (picked.size() == 1) {
    std::string path;
    if (!OnSaveFile(AccountFileName(picked[0]), path)) return;
    const std::filesystem::path p(path);
    folder = p.parent_path().string();
    name = p.filename().string();
  } else if (!OnChooseFolder(folder)) {
    return;
  }
  ShowRunLog(ExportRights(picked, folder, name));
}

void TRightsAdminFrame::ImportClick() {
  std::string path;
  if (!OnOpenFile(path)) return;
  std::vector<std::uint32_t> users, groups;
  if (!ReadAccounts(users, groups) || !TfrmUserGroupSelect::Execute(FContext.Store, users, groups)) return;
  ShowRunLog(ImportRights(path, users, groups));
}

std::string TRightsAdminFrame::StatusText() const {
  return " Počet definovaných práv: " + std::to_string(FRights->RegRights().Count());
}

bool TRightsAdminFrame::Activate() {
  RightsFrame->Activate();
  Updating = true;
  return true;
}

void TRightsAdminFrame::Update() {
  RightsFrame->Update();
  ShowJustifications();
}

void TRightsAdminFrame::ShowJustifications() {
  TRightsNodeData* data = RightsFrame->FocusedData();
  JustifFrame->SetJustifications(data ? data->Justifications() : TJustificationArray{});
  UpdateButtons();
}

void TRightsAdminFrame::UpdateButtons() {
  sbtAdd->setEnabled(RightsFrame->trvRights->currentItem() != nullptr);
  sbtRemove->setEnabled(JustifFrame->SelectedCount() > 0);
}

void TRightsAdminFrame::AddClick() {
  TRightsNodeData* data = RightsFrame->FocusedData();
  if (!data) return;
  std::vector<std::uint32_t> users, groups;
  try {
    for (const TUserAccount& u : FContext.Store->Users()) users.push_back(u.UserID);
  } catch (const std::exception&) {
    WriteLog(mtErr, "Metod: TRightsAdminFrame.sbtAddClick, Msg: Read users error");
    return;
  }
  try {
    for (const TGroupAccount& g : FContext.Store->Groups()) groups.push_back(g.GroupID);
  } catch (const std::exception&) {
    WriteLog(mtErr, "Metod: TRightsAdminFrame.sbtAddClick, Msg: Read groups error");
    return;
  }
  // Who holds the right in the whole branch is not offered; who holds it in part is.
  TJustificationArray full;
  for (const TJustificationRec& j : data->Justifications())
    if (j.Validity != rvPart) full.push_back(j);
  std::vector<std::uint32_t> heldUsers, heldGroups;
  SplitJustifications(full, heldUsers, heldGroups);
  auto without = [](std::vector<std::uint32_t> aAll, const std::vector<std::uint32_t>& aHeld) {
    aAll.erase(std::remove_if(aAll.begin(), aAll.end(),
                              [&](std::uint32_t id) { return std::find(aHeld.begin(), aHeld.end(), id) != aHeld.end(); }),
               aAll.end());
    return aAll;
  };
  TJustificationArray picked;
  if (!TfrmJustif::Execute(FContext.Store, MakeJustifications(without(users, heldUsers), without(groups, heldGroups), rvFull),
                           picked))
    return;
  if (!MapMsgConfirm("Přidat oprávnění", "Chcete přidat oprávnění " + RightsAdminWhom(picked.size()) + "?", false))
    return;
  TRightsAdminWaitCursor wait;
  std::vector<std::uint32_t> grantUsers, grantGroups;
  SplitJustifications(picked, grantUsers, grantGroups);
  if (GrantRights(*data, grantUsers, grantGroups, true)) {
    Changed = true;
    ShowJustifications();
  } else {
    WriteLog(mtErr, "Metod: TRightsAdminFrame.sbtAddClick, Msg: Write rights error");
  }
}

void TRightsAdminFrame::RemoveClick() {
  TRightsNodeData* data = RightsFrame->FocusedData();
  const TJustificationArray selected = JustifFrame->Selected();
  if (!data || selected.empty()) return;
  if (!MapMsgConfirm("Odebrat oprávnění", "Chcete odebrat oprávnění " + RightsAdminWhom(selected.size()) + "?", false))
    return;
  TRightsAdminWaitCursor wait;
  std::vector<std::uint32_t> users, groups;
  SplitJustifications(selected, users, groups);
  if (GrantRights(*data, users, groups, false)) {
    Changed = true;
    ShowJustifications();
  } else {
    WriteLog(mtErr, "Metod: TRightsAdminFrame.sbtRemoveClick, Msg: Delete rights error");
  }
}

bool TRightsAdminFrame::GrantRights(TRightsNodeData& aData, const std::vector<std::uint32_t>& aUsers,
                                    const std::vector<std::uint32_t>& aGroups, bool aValue) {
  std::vector<TRightsNodeData*> leaves;
  RightsAdminLeaves(aData.Owner(), leaves);
  bool written = true;
  try {
    FContext.Store->InTransaction([&] {
      std::vector<Ref<TRightsObject>> sets;
      for (std::uint32_t id : aUsers) {
        sets.emplace_back();
        ReadRegistrySet(*FContext.Store, *FRights, id, rkUser, sets.back());
      }
      for (std::uint32_t id : aGroups) {
        sets.emplace_back();
        ReadRegistrySet(*FContext.Store, *FRights, id, rkGroup, sets.back());
      }
      for (TRightsNodeData* leaf : leaves)
        for (const Ref<TRightsObject>& set : sets) set->SetRight(leaf->RightAction, aValue);
      for (const Ref<TRightsObject>& set : sets) FContext.Store->WriteRights(set->ID, set->Text());
    });
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "Metod: TRightsAdminFrame.GrantRights, Msg: %s", std::string(e.what()));
    written = false;
  }
  // The tree shows what is stored after the attempt, written or not.
  try {
    RightsFrame->Update();
  } catch (const EMsg& e) {
    e.Show();
  }
  if (written) RightsWritten();
  UpdateButtons();
  return written;
}

void TRightsAdminFrame::RightsWritten() {
  if (FContext.ActiveUser) {
    try {
      TStoreRightsSource source(*FContext.Store);
      FRights->Update(FContext.ActiveUser, source, FContext.ServerTime());
    } catch (const std::exception& e) {
      WriteLogFmt(mtErr, "Metod: TRightsAdminFrame.RightsWritten, Msg: %s", std::string(e.what()));
    }
  }
  if (OnRightsChanged) OnRightsChanged();
}

void TRightsAdminFrame::CfgClick() {
  TxForm dlg(this);
  dlg.setObjectName("InputEditDlg");
  dlg.setWindowTitle(QString::fromUtf8("Nastavení práv"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* check = new QCheckBox(QString::fromUtf8("Automaticky přidělit nově vzniklé právo"), &dlg);
  check->setObjectName("chbAutoGainRights");
  // The stored choice, which every client and the server judge by.
  try {
    FRights->AutoGainRights = StoredAutoGainRights(*FContext.Store, FContext.AppName);
  } catch (const std::exception& e) {
    WriteLogFmt(mtErr, "Metod: TRightsAdminFrame.CfgClick, Msg: %s", std::string(e.what()));
  }
  check->setChecked(FRights->AutoGainRights);
  layout->addWidget(check);
  QPushButton *ok = nullptr, *cancel = nullptr;
  AddAdminButtons(&dlg, layout, ok, cancel);
  QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
  if (dlg.exec() != QDialog::Accepted) return;
  FRights->AutoGainRights = check->isChecked();
  // The server keeps the choice for every client; only an administrator may write it.
  try {
    FContext.Store->PutKeyValue(AutoGainRightsKey(FContext.AppName), FRights->AutoGainRights ? "Ano" : "Ne");
  } catch (const std::exception& e) {
    MessageError("%s", {std::string(e.what())});
  }
}

std::string TRightsAdminFrame::AccountFileName(const TJustificationRec& aEntry) const {
  std::string name;
  if (aEntry.Kind == rkUser) {
    TUserAccount u;
    if (FContext.Store->FindUser(aEntry.ID, u)) name = u.LoginName;
  } else {
    for (const TGroupAccount& g : FContext.Store->Groups())
      if (g.GroupID == aEntry.ID) name = g.Name;
  }
  if (name.empty()) name = std::to_string(aEntry.ID);
  return RightsFileName(name);
}

std::vector<std::string> TRightsAdminFrame::ExportRights(const TJustificationArray& aPicked, const std::string& aFolder,
                                                         const std::string& aFileName) {
  std::vector<std::string> log;
  for (const TJustificationRec& entry : aPicked) {
    const std::string name = aPicked.size() == 1 && !aFileName.empty() ? aFileName : AccountFileName(entry);
    const std::string path = (std::filesystem::path(aFolder) / name).string();
    Ref<TRightsObject> set;
    // An account without a stored set exports the defaults the tree shows for it.
    bool read = true;
    try {
      ReadRegistrySet(*FContext.Store, *FRights, entry.ID, entry.Kind, set);
    } catch (const std::exception&) {
      read = false;
    }
    if (!read) {
      log.push_back("<B>Objekt se nepodařilo přečíst!</B><BR>Objekt: <I>" + std::to_string(entry.ID) +
                    "</I><BR>Databáze: <I>" + FContext.AppName + "</I><BR>Soubor: <I>Rights</I>");
      continue;
    }
    bool saved = false;
    try {
      saved = set->SaveToFile(path);
    } catch (const std::exception&) {
      saved = false;
    }
    if (!saved) log.push_back("<B>Soubor se nepodařilo zapsat!</B><BR>Název souboru: <I>" + path + "</I>");
  }
  if (log.empty()) log.push_back("Export práv úspěšně dokončen.");
  return log;
}

std::vector<std::string> TRightsAdminFrame::ImportRights(const std::string& aFileName,
                                                         const std::vector<std::uint32_t>& aUsers,
                                                         const std::vector<std::uint32_t>& aGroups) {
  std::vector<std::string> log;
  TRightsObject file;
  try {
    file.LoadFromFile(aFileName);
  } catch (const std::exception& e) {
    log.push_back(e.what());
    return log;
  }
  const std::string text = file.Text();
  auto write = [&](std::uint32_t aID, TRightKind aKind) {
    try {
      FContext.Store->WriteRights(aID, text);
    } catch (const std::exception&) {
      std::string who = aKind == rkUser ? "Uživatel" : "Skupina uživatelů", name;
      if (aKind == rkUser) {
        TUserAccount u;
        if (FContext.Store->FindUser(aID, u)) name = u.FullName.empty() ? u.LoginName : u.FullName;
      } else {
        for (const TGroupAccount& g : FContext.Store->Groups())
          if (g.GroupID == aID) name = g.Name;
      }
      log.push_back("<B>Záznam se nepodařilo zapsat!</B><BR>" + who + ": <I>" + name + "</I><BR>Databáze: <I>" +
                    FContext.AppName + "</I><BR>Soubor: <I>Rights</I>");
    }
  };
  for (std::uint32_t id : aUsers) write(id, rkUser);
  for (std::uint32_t id : aGroups) write(id, rkGroup);
  if (log.empty()) log.push_back("Import práv úspěšně dokončen.");
  RightsWritten();
  Update();
  return log;
}

}  // namespace korvi
