#pragma once
// TObjFileAccess (kind 138): the rules that restrict who may work actively with one graphic file:
// which users and groups may run which object actions on which levels (fatAction, number
// level × 1000 + action code), use which tools (fatTool) and which application rights (fatApp).
// While Use is false the object restricts nothing. A kind and number pair identifies one rule.
//
// Payload (data version 0): Use, a 32-bit rule count, per rule its kind, number, users and
// groups (32-bit counts of 32-bit numbers). The XML form names each rule by its kind and number
// (action-5003) and lists the names in "access-name".

#include "base/R_DynArrays.h"
#include "objects/nonvisual/T_NVObject.h"

namespace korvi {

enum TFileAccessType : std::uint8_t { fatAction, fatTool, fatApp };

struct TFileAccess {
  TFileAccessType FileAccessType = fatAction;
  std::int32_t Number = 0;
  TCardinalDynArray Users;
  TCardinalDynArray Groups;
  friend bool operator==(const TFileAccess&, const TFileAccess&) = default;
};
using TFileAcceses = std::vector<TFileAccess>;

// The group names of the information text; a test double or the administration offers them.
class IGroupNames : public virtual IInterface {
public:
  virtual std::string GetGroupName(std::uint32_t Group) = 0;
};

class IObjFileAccess : public virtual INVObject {
public:
  virtual bool GetUse() = 0;
  virtual void SetUse(bool Value) = 0;
  virtual TFileAcceses FetchAcceses() = 0;
  virtual void AddUsers(TFileAccessType Type, std::int32_t Number, const TCardinalDynArray& Users) = 0;
  virtual void AddGroups(TFileAccessType Type, std::int32_t Number, const TCardinalDynArray& Groups) = 0;
  virtual void RemoveUsers(TFileAccessType Type, std::int32_t Number, const TCardinalDynArray& Users) = 0;
  virtual void RemoveGroups(TFileAccessType Type, std::int32_t Number, const TCardinalDynArray& Groups) = 0;
  virtual bool ExistsUser(TFileAccessType Type, std::int32_t Number, std::uint32_t User) = 0;
  virtual bool ExistsGroup(TFileAccessType Type, std::int32_t Number, std::uint32_t Group) = 0;
  virtual TCardinalDynArray Users(TFileAccessType Type, std::int32_t Number) = 0;
  virtual TCardinalDynArray Groups(TFileAccessType Type, std::int32_t Number) = 0;
};

class TObjFileAccess : public TNVObject, public virtual IObjFileAccess {
public:
  TObjFileAccess() { Clear(); }

  std::string ClassName() override { return "TObjFileAccess"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;

  bool GetUse() override { return FUse; }
  void SetUse(bool Value) override { FUse = Value; }
  TFileAcceses FetchAcceses() override { return FFileAccess; }
  void AddUsers(TFileAccessType Type, std::int32_t Number, const TCardinalDynArray& Users) override;
  void AddGroups(TFileAccessType Type, std::int32_t Number, const TCardinalDynArray& Groups) override;
  void RemoveUsers(TFileAccessType Type, std::int32_t Number, const TCardinalDynArray& Users) override;
  void RemoveGroups(TFileAccessType Type, std::int32_t Number, const TCardinalDynArray& Groups) override;
  bool ExistsUser(TFileAccessType Type, std::int32_t Number, std::uint32_t User) override;
  bool ExistsGroup(TFileAccessType Type, std::int32_t Number, std::uint32_t Group) override;
  TCardinalDynArray Users(TFileAccessType Type, std::int32_t Number) override;
  TCardinalDynArray Groups(TFileAccessType Type, std::int32_t Number) override;

  // Where the information text takes group names from (numbers without it).
  void SetGroupNames(Ref<IGroupNames> Names) { FGroupNames = std::move(Names); }

  void SaveNVData(TGrfWriter& Data) override;
  void LoadNVData(TGrfReader& Data) override;
  void InfoNVData(TStringList& Lines) override;
  bool ExistNVData() override { return FUse || !FFileAccess.empty(); }
  void LoadFromXMLDyn(const Ref<IXmlNode>& Node) override;
  void SaveToXMLDyn(const Ref<IXmlNode>& Node) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjFileAccess()); }

private:
  TFileAccess* FindAccess(TFileAccessType Type, std::int32_t Number);
  TFileAccess& NeedAccess(TFileAccessType Type, std::int32_t Number);

  TFileAcceses FFileAccess;
  bool FUse = false;
  Ref<IGroupNames> FGroupNames;
};

// The element name of a rule ("action-5003") and its caption ("Akce objektu č. 5003").
std::string FileAccessName(const TFileAccess& A);

}  // namespace korvi
