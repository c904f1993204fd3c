#include "config/I_CfgServices.h"

#include "base/R_Log.h"
#include "rtl/Exceptions.h"

namespace korvi {

namespace {

class TMemCfgFile : public virtual IMapCfgFile, public virtual TInterfacedObject {
public:
  explicit TMemCfgFile(Ref<TMemCfgTable> Table) : FTable(std::move(Table)) {}

  bool Read(std::uint32_t UserID, const Ref<IMapCfgStore>& Cfg, const Ref<IMapCfgStore>& Dyn) override {
    auto it = FTable->Rows.find(UserID);
    if (it == FTable->Rows.end()) return false;
    const TMemCfgTable::TRow& row = it->second;
    if (row.Damaged) throw EReadError("TMapCfgFile.Read: záznam konfigurace uživatele nelze přečíst");
    LoadStore(Cfg, row.HasCfg, row.CfgData);
    LoadStore(Dyn, row.HasDyn, row.DynData);
    return true;
  }

  bool Write(std::uint32_t UserID, const Ref<IMapCfgStore>& Cfg, const Ref<IMapCfgStore>& Dyn) override {
    if (FTable->FailWrite) {
      FError = "zápis do tabulky Config selhal";
      return false;
    }
    const std::uint32_t user = FTable->ActiveUser ? FTable->ActiveUser() : 0;
    const TDateTime now = Now();
    auto it = FTable->Rows.find(UserID);
    TMemCfgTable::TRow row;
    if (it != FTable->Rows.end()) {
      row = it->second;
    } else {
      row.History.CreationTime = now;
      row.History.CreationUser = user;
    }
    if (Cfg) {
      row.HasCfg = true;
      row.CfgData = StoredBytesOf(Cfg);
    }
    if (Dyn) {
      row.HasDyn = true;
      row.DynData = StoredBytesOf(Dyn);
    }
    row.Damaged = false;
    row.History.UpdateTime = now;
    row.History.UpdateUser = user;
    FTable->Rows[UserID] = row;
    ++FTable->Writes;
    return true;
  }

  bool Delete(std::uint32_t UserID) override { return FTable->Rows.erase(UserID) > 0; }
  bool Exists(std::uint32_t UserID) override { return FTable->Rows.count(UserID) > 0; }
  std::string LastErrorText() override { return FError; }
  void Close() override {}

private:
  static void LoadStore(const Ref<IMapCfgStore>& Store, bool Has, const std::string& Bytes) {
    if (!Store) return;
    auto* s = dynamic_cast<TCfgStorage*>(Store.get());
    if (!Has || !s) {
      Store->Clear();
      return;
    }
    s->LoadFromBytes(Bytes);
  }
  static std::string StoredBytesOf(const Ref<IMapCfgStore>& Store) {
    if (auto* s = dynamic_cast<TCfgStorage*>(Store.get())) return s->StoredBytes();
    return {};
  }

  Ref<TMemCfgTable> FTable;
  std::string FError;
};

}  // namespace

TCfgFileOpener TMemCfgTable::Opener() {
  Ref<TMemCfgTable> self(this);
  return [self](bool ShowMessage) -> Ref<IMapCfgFile> {
    if (self->FailOpen) {
      WriteLog(mtErr, "TMapCfgFile.Open: tabulku Config nelze otevřít");
      return nullptr;
    }
    return Ref<IMapCfgFile>(new TMemCfgFile(self));
  };
}

Ref<IMapCfgStore> TMemCfgTable::CfgOf(std::uint32_t UserID) {
  Ref<IMapCfgStore> s = NewMapCfgStorage();
  auto it = Rows.find(UserID);
  if (it != Rows.end() && it->second.HasCfg) dynamic_cast<TCfgStorage*>(s.get())->LoadFromBytes(it->second.CfgData);
  return s;
}

Ref<IMapCfgStore> TMemCfgTable::DynOf(std::uint32_t UserID) {
  Ref<IMapCfgStore> s = NewMapCfgStorage();
  auto it = Rows.find(UserID);
  if (it != Rows.end() && it->second.HasDyn) dynamic_cast<TCfgStorage*>(s.get())->LoadFromBytes(it->second.DynData);
  return s;
}

}  // namespace korvi
