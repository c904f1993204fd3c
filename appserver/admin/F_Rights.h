#pragma once
// The tree of every registered right. In the overview of all users and groups each node knows
// who holds its right: a right node fully or not, a section fully (every right below it), in part
// or not. The rights administration page shows a node's holders and grants and takes rights there.

#include <QTreeWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "appserver/accounts/T_Accounts.h"
#include "appserver/rights/T_Rights.h"
#include "ui/T_xForm.h"

namespace korvi {

enum TRightWorkingMode : std::uint8_t { rwmAll = 0, rwmUser = 1, rwmGroup = 2 };
enum TRightLevel : std::uint8_t { rlSection = 0, rlRight = 1 };
using TRightValidities = std::vector<TRightValidity>;

class TRightsNodeItem;

class TRightsNodeData {
public:
  explicit TRightsNodeData(TRightsNodeItem* aOwner) : FOwner(aOwner) {}

  TRightsNodeItem* Owner() const { return FOwner; }
  TRightLevel Level = rlSection;
  std::string RightAction;
  int Index = 0;
  std::string PartRightAction;
  std::string PartRightDesc;

  const std::vector<std::uint32_t>& CurrentUsers() const { return FCurrentUsers; }
  const std::vector<std::uint32_t>& CurrentGroups() const { return FCurrentGroups; }
  // A new list sets every validity of it to none.
  void SetCurrentUsers(const std::vector<std::uint32_t>& aValue);
  void SetCurrentGroups(const std::vector<std::uint32_t>& aValue);
  TRightValidities& UsersValidities() { return FUsersValidities; }
  TRightValidities& GroupsValidities() { return FGroupsValidities; }

  // An identifier that is not among the node's current ones changes nothing and exists nowhere.
  void UserAdd(std::uint32_t aID) { Set(FCurrentUsers, FUsersValidities, aID, rvFull); }
  void UserDelete(std::uint32_t aID) { Set(FCurrentUsers, FUsersValidities, aID, rvNone); }
  bool UserExists(std::uint32_t aID) const { return Has(FCurrentUsers, FUsersValidities, aID); }
  void GroupAdd(std::uint32_t aID) { Set(FCurrentGroups, FGroupsValidities, aID, rvFull); }
  void GroupDelete(std::uint32_t aID) { Set(FCurrentGroups, FGroupsValidities, aID, rvNone); }
  bool GroupExists(std::uint32_t aID) const { return Has(FCurrentGroups, FGroupsValidities, aID); }
  void UsersAdd(const std::vector<std::uint32_t>& aIDs);
  void UsersDelete(const std::vector<std::uint32_t>& aIDs);
  void GroupsAdd(const std::vector<std::uint32_t>& aIDs);
  void GroupsDelete(const std::vector<std::uint32_t>& aIDs);
  // With aAtLeastOne: whether any holds it; without: whether the list is not empty and all do.
  bool UsersExists(const std::vector<std::uint32_t>& aIDs, bool aAtLeastOne) const;
  bool GroupsExists(const std::vector<std::uint32_t>& aIDs, bool aAtLeastOne) const;
  void Clear();
  int UserCount() const;
  int GroupCount() const;
  // The identifier of the aIndex-th full holder; 0 when there are fewer.
  std::uint32_t GetUser(int aIndex) const;
  std::uint32_t GetGroup(int aIndex) const;
  // The users, then the groups, that hold the node's right fully or in part.
  TJustificationArray Justifications() const;
  // A section takes its validities from its children (differing values give part), and its
  // parent follows.
  void Update();

private:
  static void Set(const std::vector<std::uint32_t>& aIDs, TRightValidities& aVal, std::uint32_t aID,
                  TRightValidity aValue);
  static bool Has(const std::vector<std::uint32_t>& aIDs, const TRightValidities& aVal, std::uint32_t aID);
  TRightsNodeItem* FOwner;
  std::vector<std::uint32_t> FCurrentUsers, FCurrentGroups;
  TRightValidities FUsersValidities, FGroupsValidities;
};

// A tree node and its data, freed together.
class TRightsNodeItem : public QTreeWidgetItem {
public:
  TRightsNodeItem() : Data(this) {}
  TRightsNodeData Data;
  // By caption, ignoring letter case, in the user's language.
  bool operator<(const QTreeWidgetItem& aOther) const override {
    return QString::localeAwareCompare(text(0).toLower(), aOther.text(0).toLower()) < 0;
  }
};

class TRightsFrame : public TxFrame {
public:
  TRightsFrame(QWidget* aParent, IAccountStore* aStore, TRightsMgr* aRights);

  TRightWorkingMode WorkingMode() const { return FWorkingMode; }
  void SetWorkingMode(TRightWorkingMode aValue);
  std::uint32_t ID() const { return FID; }
  void SetID(std::uint32_t aValue);

  // Reads the users and groups and their sets and builds the tree. Raises EMsg when a list or a
  // set cannot be read (the tree keeps what it had).
  virtual void Activate();
  // Reads again (in the overview) and recomputes every node.
  virtual void Update();

  // In the modes of one user or group: a new set of ID with every right of the tree, true where
  // ticked. In the overview: logged, false and no set.
  bool SaveToObject(Ref<TRightsObject>& aObj);

  TRightsNodeData* NodeData(QTreeWidgetItem* aItem) const;
  TRightsNodeData* FocusedData() const { return NodeData(trvRights->currentItem()); }
  // The node of a key path (a right's or a section's); null when there is none.
  QTreeWidgetItem* FindNode(const std::string& aRightAction) const;
  TRightsMgr* Rights() const { return FRights; }

  QTreeWidget* trvRights;

private:
  void LoadRights();
  void BuildTree();
  void SetNodeValidities(TRightsNodeData& aData);
  // The check boxes of the modes of one user or group follow the node data.
  void SetChecks();
  void Checking(QTreeWidgetItem* aItem);
  bool FSettingChecks = false;

  IAccountStore* FStore;
  TRightsMgr* FRights;
  TRightWorkingMode FWorkingMode = rwmAll;
  std::uint32_t FID = 0;
  bool FActivated = false;
  bool FIDDefined = false;
  std::vector<std::uint32_t> FCurrentUsers, FCurrentGroups;
  std::vector<Ref<TRightsObject>> FUsersRights, FGroupsRights;
};

// Reads the stored set of aID rebuilt against the registry (registry index = index in the set);
// false when the store has none (the set then holds the defaults).
bool ReadRegistrySet(IAccountStore& aStore, TRightsMgr& aRights, std::uint32_t aID, TRightKind aKind,
                     Ref<TRightsObject>& aSet);

}  // namespace korvi
