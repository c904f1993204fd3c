#pragma once
// Rights: the registry of every right the program checks (key path, default system group,
// Czech caption path), the rights sets of users and groups (one yes/no value per key path, their
// text and ".rgt" file forms), and the rights manager that rebuilds sets against the registry and
// answers whether the logged-in user holds a right (own set or any group's set).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/I_SysAdmin.h"
#include "base/R_HeapSort.h"
#include "base/T_SharedRecords.h"
#include "rtl/DateTime.h"

namespace korvi {

enum TRightKind : std::uint8_t { rkUser = 0, rkGroup = 1 };

// Who holds a right: a user or a group, holding it in all of a branch, in part of it, or not.
enum TRightValidity : std::uint8_t { rvNone = 0, rvPart = 1, rvFull = 2 };
struct TJustificationRec {
  std::uint32_t ID = 0;
  TRightKind Kind = rkUser;
  TRightValidity Validity = rvNone;
};
using TJustificationArray = std::vector<TJustificationRec>;
// The users, then the groups, each entry with aValidity.
TJustificationArray MakeJustifications(const std::vector<std::uint32_t>& aUsers,
                                       const std::vector<std::uint32_t>& aGroups, TRightValidity aValidity);
// The entries' identifiers by kind, in their order.
void SplitJustifications(const TJustificationArray& aJustifications, std::vector<std::uint32_t>& aUsers,
                         std::vector<std::uint32_t>& aGroups);

// Error boxes of the rights classes go here (the program's box; the log when not set).
using TRightsErrorBox = std::function<void(const std::string&)>;
void SetRightsErrorBox(TRightsErrorBox aBox);

// The registration of rights. The class has a name of its own: the tables library declares
// another registration contract called IRightsReg, and two classes of one name in one program
// share their inline destructors and type information, so that one class's objects are torn
// down by the other's code.
class IRightsRegistry {
public:
  virtual ~IRightsRegistry() = default;
  virtual void RegisterRight(const std::string& aRightAction, const std::string& aRightDesc,
                             TSystemGroup aDefaultGroups) = 0;
  void RegisterRight(const std::vector<std::string>& aRightAction, const std::vector<std::string>& aRightDesc,
                     TSystemGroup aDefaultGroups);
};

class TRegRightsObject : public THeapSortList, public IRightsRegistry {
public:
  using IRightsRegistry::RegisterRight;
  void RegisterRight(const std::string& aRightAction, const std::string& aRightDesc,
                     TSystemGroup aDefaultGroups) override;
  std::string GetActionIdx(int aIndex) { return GetNames(aIndex); }
  std::string GetDescsIdx(int aIndex);
  TSystemGroup GetGroupIdx(int aIndex);
  std::string GetDesc(const std::string& aRightAction);
  bool ExistAction(const std::string& aRightAction) { return IndexOfAction(aRightAction) >= 0; }
  int IndexOfAction(const std::string& aRightAction) { return IndexOfName(aRightAction); }

protected:
  std::string ClassName() const override { return "TRegRightsObject"; }
};

class TRightsObject : public THeapSortList {
public:
  std::uint32_t ID = 0;
  TRightKind Kind = rkUser;
  THistoryRec History;

  std::string GetActionIdx(int aIndex) { return GetNames(aIndex); }
  bool GetRightIdx(int aIndex) { return GetValueOfIndex(aIndex) == "True"; }
  void SetRightIdx(int aIndex, bool aValue);
  // False, with an error box, for a right that is not defined.
  bool GetRight(const std::string& aRightAction);
  void SetRight(const std::string& aRightAction, bool aValue);
  bool ExistAction(const std::string& aRightAction) { return IndexOfAction(aRightAction) >= 0; }
  int IndexOfAction(const std::string& aRightAction) { return IndexOfName(aRightAction); }
  int IndexOfNextAction(const std::string& aRightAction, int& aLastPos);
  void AddRight(const std::string& aRightAction, bool aValue);
  std::uint32_t IndividualRights();
  std::vector<std::string> SaveToStrings();
  void LoadFromStrings(const std::vector<std::string>& aLines);
  // The ".rgt" file: Windows-1250 lines with CR LF; reading follows a byte-order mark.
  bool SaveToFile(const std::string& aFileName);
  void LoadFromFile(const std::string& aFileName);
  // The file's bytes as LoadFromFile reads them.
  void LoadFromBytes(const std::string& aBytes);

protected:
  std::string ClassName() const override { return "TRightsObject"; }
};

// A rights file's name from an account's name: "/", "\" and ".." never reach the path.
std::string RightsFileName(const std::string& aAccountName);

void MergeRights(TRightsObject& aSource, TRightsObject& aTarget);
bool IsSystemGroup(std::uint32_t aAppOwner, const std::string& aAppName, std::uint32_t aID, TSystemGroup& aGroup);

// What the rights manager reads: stored sets and the groups of a user. The rights and
// membership tables implement it; the tests give a double.
class IRightsSource {
public:
  virtual ~IRightsSource() = default;
  // False when no set is stored for the identifier.
  virtual bool ReadSet(std::uint32_t aID, TRightsObject& aSet) = 0;
  virtual bool ReadGroups(std::uint32_t aUserID, std::vector<std::uint32_t>& aGroups) = 0;
};

class IAccountStore;

// The stored sets and the membership of an account store.
class TStoreRightsSource : public IRightsSource {
public:
  explicit TStoreRightsSource(IAccountStore& aStore) : FStore(aStore) {}
  bool ReadSet(std::uint32_t aID, TRightsObject& aSet) override;
  bool ReadGroups(std::uint32_t aUserID, std::vector<std::uint32_t>& aGroups) override;

private:
  IAccountStore& FStore;
};

// The key of the server's key-value store that keeps the rights manager's AutoGainRights
// ("<AppName>\AutoGainRights" in upper case, as the store keeps keys), and the value stored
// under it in an account store: "Ano" true, anything else or nothing false.
std::string AutoGainRightsKey(const std::string& aAppName);
bool StoredAutoGainRights(IAccountStore& aStore, const std::string& aAppName);

// A right checked often: the set is searched again only after its key path changed or an update.
struct TRightCache {
  std::string ActionName;
  TDateTime UpdateTime = 0;
  bool Value = false;
};

class TRightsMgr {
public:
  TRightsMgr(std::uint32_t aAppOwner, std::string aAppName) : FAppOwner(aAppOwner), FAppName(std::move(aAppName)) {}
  TRegRightsObject& RegRights() { return *FRegRights; }
  bool AutoGainRights = false;
  std::function<void(IRightsRegistry&)> OnRegister;

  // Clears the registry, collects the registrations and sorts them.
  void DoRegisterRights();
  // A set rebuilt against the registry: exactly the registered rights in registry order, stored
  // values kept, missing ones at their default.
  Ref<TRightsObject> SyncWithRegistry(TRightsObject& aSet);
  bool DefaultRightValue(TRightsObject& aSet, int aRegIndex);
  // Reads the effective set of aUserID (own set merged with the groups' sets) at aTime; raises
  // Exception when the user's set or membership cannot be read (no effective set remains).
  void Update(std::uint32_t aUserID, IRightsSource& aSource, TDateTime aTime);
  bool HasRight(const std::string& aRightAction);
  bool HasRight(const std::string& aRightAction, TRightCache& aCache);
  bool HasRight(const std::vector<std::string>& aRightAction);
  TDateTime UpdateTime() const { return FUpdateTime; }

private:
  std::uint32_t FAppOwner;
  std::string FAppName;
  Ref<TRegRightsObject> FRegRights = MakeRef<TRegRightsObject>();
  Ref<TRightsObject> FUserRights;
  TDateTime FUpdateTime = 0;
};

}  // namespace korvi
