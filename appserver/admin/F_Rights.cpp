#include "appserver/admin/F_Rights.h"

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>

#include "base/R_Log.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString RightsQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// The hourglass while the tree is read and rebuilt.
struct TRightsWaitCursor {
  TRightsWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TRightsWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Splits a "\"-separated path into its parts.
std::vector<std::string> RightsPathParts(const std::string& aPath) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = aPath.find('\\', from);
    if (at == std::string::npos) {
      parts.push_back(aPath.substr(from));
      return parts;
    }
    parts.push_back(aPath.substr(from, at - from));
    from = at + 1;
  }
}

std::string RightsObjectError(const char* aWhat) {
  return std::string("<B>Objekt se nepodařilo přečíst!</B><BR>Objekt: <I>") + aWhat +
         "</I><BR>Databáze: <I>KORVI</I><BR>Soubor: <I>Rights</I>";
}

}  // namespace

// ---- node data ----

void TRightsNodeData::SetCurrentUsers(const std::vector<std::uint32_t>& aValue) {
  FCurrentUsers = aValue;
  FUsersValidities.assign(aValue.size(), rvNone);
}

void TRightsNodeData::SetCurrentGroups(const std::vector<std::uint32_t>& aValue) {
  FCurrentGroups = aValue;
  FGroupsValidities.assign(aValue.size(), rvNone);
}

void TRightsNodeData::Set(const std::vector<std::uint32_t>& aIDs, TRightValidities& aVal, std::uint32_t aID,
                          TRightValidity aValue) {
  const auto it = std::find(aIDs.begin(), aIDs.end(), aID);
  if (it != aIDs.end()) aVal[static_cast<std::size_t>(it - aIDs.begin())] = aValue;
}

bool TRightsNodeData::Has(const std::vector<std::uint32_t>& aIDs, const TRightValidities& aVal, std::uint32_t aID) {
  const auto it = std::find(aIDs.begin(), aIDs.end(), aID);
  return it != aIDs.end() && aVal[static_cast<std::size_t>(it - aIDs.begin())] == rvFull;
}

void TRightsNodeData::UsersAdd(const std::vector<std::uint32_t>& aIDs) {
  for (std::uint32_t id : aIDs) UserAdd(id);
}
void TRightsNodeData::UsersDelete(const std::vector<std::uint32_t>& aIDs) {
  for (std::uint32_t id : aIDs) UserDelete(id);
}
void TRightsNodeData::GroupsAdd(const std::vector<std::uint32_t>& aIDs) {
  for (std::uint32_t id : aIDs) GroupAdd(id);
}
void TRightsNodeData::GroupsDelete(const std::vector<std::uint32_t>& aIDs) {
  for (std::uint32_t id : aIDs) GroupDelete(id);
}

bool TRightsNodeData::UsersExists(const std::vector<std::uint32_t>& aIDs, bool aAtLeastOne) const {
  if (aAtLeastOne) return std::any_of(aIDs.begin(), aIDs.end(), [this](std::uint32_t id) { return UserExists(id); });
  return !aIDs.empty() && std::all_of(aIDs.begin(), aIDs.end(), [this](std::uint32_t id) { return UserExists(id); });
}

bool TRightsNodeData::GroupsExists(const std::vector<std::uint32_t>& aIDs, bool aAtLeastOne) const {
  if (aAtLeastOne) return std::any_of(aIDs.begin(), aIDs.end(), [this](std::uint32_t id) { return GroupExists(id); });
  return !aIDs.empty() && std::all_of(aIDs.begin(), aIDs.end(), [this](std::uint32_t id) { return GroupExists(id); });
}

void TRightsNodeData::Clear() {
  std::fill(FUsersValidities.begin(), FUsersValidities.end(), rvNone);
  std::fill(FGroupsValidities.begin(), FGroupsValidities.end(), rvNone);
}

int TRightsNodeData::UserCount() const {
  return static_cast<int>(std::count(FUsersValidities.begin(), FUsersValidities.end(), rvFull));
}
int TRightsNodeData::GroupCount() const {
  return static_cast<int>(std::count(FGroupsValidities.begin(), FGroupsValidities.end(), rvFull));
}

std::uint32_t TRightsNodeData::GetUser(int aIndex) const {
  for (std::size_t i = 0; i < FCurrentUsers.size(); ++i)
    if (FUsersValidities[i] == rvFull && aIndex-- == 0) return FCurrentUsers[i];
  return 0;
}

std::uint32_t TRightsNodeData::GetGroup(int aIndex) const {
  for (std::size_t i = 0; i < FCurrentGroups.size(); ++i)
    if (FGroupsValidities[i] == rvFull && aIndex-- == 0) return FCurrentGroups[i];
  return 0;
}

TJustificationArray TRightsNodeData::Justifications() const {
  TJustificationArray r;
  const bool right = Level == rlRight;
  for (std::size_t i = 0; i < FCurrentUsers.size(); ++i)
    if (FUsersValidities[i] != rvNone) r.push_back({FCurrentUsers[i], rkUser, right ? rvFull : FUsersValidities[i]});
  for (std::size_t i = 0; i < FCurrentGroups.size(); ++i)
    if (FGroupsValidities[i] != rvNone)
      r.push_back({FCurrentGroups[i], rkGroup, right ? rvFull : FGroupsValidities[i]});
  return r;
}

void TRightsNodeData::Update() {
  if (Level == rlSection && FOwner->childCount() > 0) {
    auto aggregate = [this](TRightValidities TRightsNodeData::*aList) {
      TRightValidities& mine = this->*aList;
      const TRightValidities& first = static_cast<TRightsNodeItem*>(FOwner->child(0))->Data.*aList;
      mine = first;
      for (int c = 1; c < FOwner->childCount(); ++c) {
        const TRightValidities& other = static_cast<TRightsNodeItem*>(FOwner->child(c))->Data.*aList;
        for (std::size_t i = 0; i < mine.size() && i < other.size(); ++i)
          if (other[i] != mine[i]) mine[i] = rvPart;
      }
    };
    aggregate(&TRightsNodeData::FUsersValidities);
    aggregate(&TRightsNodeData::FGroupsValidities);
  }
  if (auto* parent = static_cast<TRightsNodeItem*>(FOwner->parent())) parent->Data.Update();
}

// ---- reading sets ----

bool ReadRegistrySet(IAccountStore& aStore, TRightsMgr& aRights, std::uint32_t aID, TRightKind aKind,
                     Ref<TRightsObject>& aSet) {
  TRightsObject stored;
  std::string text;
  const bool found = aStore.ReadRights(aID, text);
  if (found) stored.SetText(text);
  stored.ID = aID;
  stored.Kind = aKind;
  aSet = aRights.SyncWithRegistry(stored);
  return found;
}

// ---- frame ----

TRightsFrame::TRightsFrame(QWidget* aParent, IAccountStore* aStore, TRightsMgr* aRights)
    : TxFrame(aParent), FStore(aStore), FRights(aRights) {
  setObjectName("RightsFrame");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  trvRights = new QTreeWidget(this);
  trvRights->setObjectName("trvRights");
  trvRights->setHeaderHidden(true);
  trvRights->setColumnCount(1);
  layout->addWidget(trvRights);
  QObject::connect(trvRights, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* aItem) { Checking(aItem); });
}

void TRightsFrame::Checking(QTreeWidgetItem* aItem) {
  TRightsNodeData* data = NodeData(aItem);
  if (FSettingChecks || !data || data->Level != rlRight || FWorkingMode == rwmAll) return;
  const bool checked = aItem->checkState(0) == Qt::Checked;
  if (FWorkingMode == rwmUser)
    checked ? data->UserAdd(FID) : data->UserDelete(FID);
  else
    checked ? data->GroupAdd(FID) : data->GroupDelete(FID);
}

void TRightsFrame::SetChecks() {
  if (FWorkingMode == rwmAll) return;
  FSettingChecks = true;
  for (QTreeWidgetItemIterator it(trvRights); *it; ++it) {
    TRightsNodeData* data = NodeData(*it);
    (*it)->setFlags((*it)->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    if (data->Level == rlRight)
      (*it)->setCheckState(0, (FWorkingMode == rwmUser ? data->UserExists(FID) : data->GroupExists(FID)) ? Qt::Checked
                                                                                                         : Qt::Unchecked);
  }
  FSettingChecks = false;
}

bool TRightsFrame::SaveToObject(Ref<TRightsObject>& aObj) {
  aObj = nullptr;
  if (FWorkingMode == rwmAll) {
    WriteLogFmt(mtErr, "Metod: %s.SaveToObject, Msg: Cannot call metod on this mode - RightWorkingMode: rwmAll",
                "TRightsFrame");
    return false;
  }
  aObj = MakeRef<TRightsObject>();
  aObj->ID = FID;
  aObj->Kind = FWorkingMode == rwmUser ? rkUser : rkGroup;
  aObj->BeginWrite();
  for (QTreeWidgetItemIterator it(trvRights); *it; ++it)
    if (NodeData(*it)->Level == rlRight) aObj->AddRight(NodeData(*it)->RightAction, (*it)->checkState(0) == Qt::Checked);
  // Tree order is caption order: the set sorts itself by key.
  aObj->EndWrite(false);
  return true;
}

void TRightsFrame::SetWorkingMode(TRightWorkingMode aValue) {
  FWorkingMode = aValue;
  if (FActivated) Update();
}

void TRightsFrame::SetID(std::uint32_t aValue) {
  FID = aValue;
  FIDDefined = true;
  if (FActivated) Update();
}

TRightsNodeData* TRightsFrame::NodeData(QTreeWidgetItem* aItem) const {
  return aItem ? &static_cast<TRightsNodeItem*>(aItem)->Data : nullptr;
}

QTreeWidgetItem* TRightsFrame::FindNode(const std::string& aRightAction) const {
  for (QTreeWidgetItemIterator it(trvRights); *it; ++it)
    if (CompareText(NodeData(*it)->RightAction, aRightAction) == 0) return *it;
  return nullptr;
}

void TRightsFrame::LoadRights() {
  std::vector<std::uint32_t> users = FCurrentUsers, groups = FCurrentGroups;
  auto allUsers = [this] {
    std::vector<std::uint32_t> r;
    try {
      for (const TUserAccount& u : FStore->Users()) r.push_back(u.UserID);
    } catch (const std::exception&) {
      throw EMsg("Nepodařilo se načíst seznam uživatelů.");
    }
    return r;
  };
  auto allGroups = [this] {
    std::vector<std::uint32_t> r;
    try {
      for (const TGroupAccount& g : FStore->Groups()) r.push_back(g.GroupID);
    } catch (const std::exception&) {
      throw EMsg("Nepodařilo se načíst seznam skupin uživatelů.");
    }
    return r;
  };
  switch (FWorkingMode) {
    case rwmAll:
      users = allUsers();
      groups = allGroups();
      break;
    case rwmUser:
      if (!FIDDefined)
        WriteLogFmt(mtErr, "Metod: %s.LoadRights, Msg: Undefine ID - RightWorkingMode: rwmUser", "TRightsFrame");
      users = {FID};
      groups = allGroups();
      break;
    case rwmGroup:
      if (!FIDDefined)
        WriteLogFmt(mtErr, "Metod: %s.LoadRights, Msg: Undefine ID - RightWorkingMode: rwmGroup", "TRightsFrame");
      groups = {FID};
      break;
  }
  std::vector<Ref<TRightsObject>> usersRights, groupsRights;
  try {
    for (std::uint32_t id : users) {
      Ref<TRightsObject> set;
      ReadRegistrySet(*FStore, *FRights, id, rkUser, set);
      usersRights.push_back(set);
    }
  } catch (const std::exception&) {
    throw EMsg(RightsObjectError("Práva uživatele"));
  }
  try {
    for (std::uint32_t id : groups) {
      Ref<TRightsObject> set;
      ReadRegistrySet(*FStore, *FRights, id, rkGroup, set);
      groupsRights.push_back(set);
    }
  } catch (const std::exception&) {
    throw EMsg(RightsObjectError("Práva skupiny uživatelů"));
  }
  FCurrentUsers = std::move(users);
  FCurrentGroups = std::move(groups);
  FUsersRights = std::move(usersRights);
  FGroupsRights = std::move(groupsRights);
}

void TRightsFrame::SetNodeValidities(TRightsNodeData& aData) {
  aData.SetCurrentUsers(FCurrentUsers);
  aData.SetCurrentGroups(FCurrentGroups);
  if (aData.Level != rlRight) return;
  for (std::size_t i = 0; i < FUsersRights.size(); ++i)
    if (FUsersRights[i]->GetRightIdx(aData.Index)) aData.UserAdd(FCurrentUsers[i]);
  for (std::size_t i = 0; i < FGroupsRights.size(); ++i)
    if (FGroupsRights[i]->GetRightIdx(aData.Index)) aData.GroupAdd(FCurrentGroups[i]);
}

void TRightsFrame::BuildTree() {
  trvRights->clear();
  auto* root = new TRightsNodeItem;
  root->Data.PartRightDesc = "Všechna práva";
  root->setText(0, RightsQ(root->Data.PartRightDesc));
  SetNodeValidities(root->Data);
  trvRights->addTopLevelItem(root);
  TRegRightsObject& reg = FRights->RegRights();
  for (int i = 0; i < reg.Count(); ++i) {
    const std::string key = reg.GetActionIdx(i);
    const std::vector<std::string> keys = RightsPathParts(key);
    std::vector<std::string> descs = RightsPathParts(reg.GetDescsIdx(i));
    descs.resize(std::max(descs.size(), keys.size()));
    TRightsNodeItem* node = root;
    std::string path;
    for (std::size_t p = 0; p + 1 < keys.size(); ++p) {
      path += (p ? "\\" : "") + keys[p];
      // Only the last child is compared: the registry is sorted, so rights sharing a prefix
      // follow each other.
      auto* last = node->childCount() ? static_cast<TRightsNodeItem*>(node->child(node->childCount() - 1)) : nullptr;
      if (last && last->Data.Level == rlSection && CompareText(last->Data.PartRightAction, keys[p]) == 0) {
        node = last;
        continue;
      }
      auto* section = new TRightsNodeItem;
      section->Data.Level = rlSection;
      section->Data.Index = i;
      section->Data.PartRightAction = keys[p];
      section->Data.PartRightDesc = descs[p].empty() ? keys[p] : descs[p];
      section->Data.RightAction = path;
      section->setText(0, RightsQ(section->Data.PartRightDesc));
      SetNodeValidities(section->Data);
      node->addChild(section);
      node = section;
    }
    auto* right = new TRightsNodeItem;
    right->Data.Level = rlRight;
    right->Data.Index = i;
    right->Data.PartRightAction = keys.back();
    right->Data.PartRightDesc = descs[keys.size() - 1].empty() ? keys.back() : descs[keys.size() - 1];
    right->Data.RightAction = key;
    right->setText(0, RightsQ(right->Data.PartRightDesc));
    SetNodeValidities(right->Data);
    node->addChild(right);
  }
  trvRights->sortItems(0, Qt::AscendingOrder);
  root->setExpanded(true);
  SetChecks();
}

void TRightsFrame::Activate() {
  TRightsWaitCursor wait;
  trvRights->setUpdatesEnabled(false);
  try {
    LoadRights();
    BuildTree();
  } catch (...) {
    trvRights->setUpdatesEnabled(true);
    throw;
  }
  trvRights->setUpdatesEnabled(true);
  if (FWorkingMode == rwmAll) Update();
  FActivated = true;
}

void TRightsFrame::Update() {
  TRightsWaitCursor wait;
  if (FWorkingMode == rwmAll) LoadRights();
  std::vector<TRightsNodeData*> sections;
  for (QTreeWidgetItemIterator it(trvRights); *it; ++it) {
    TRightsNodeData* data = NodeData(*it);
    SetNodeValidities(*data);
    if (data->Level == rlSection) sections.push_back(data);
  }
  // Deepest first, so that every section sees its children's final values.
  if (FWorkingMode == rwmAll)
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) (*it)->Update();
  SetChecks();
}

}  // namespace korvi
