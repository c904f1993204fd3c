#pragma once
// What the configuration manager needs of the subsystems that come after it (the
// application-server client with users, rights, server messages and the configuration table;
// the shell's registry of managers; the GUI manager), as small contracts. The shell and the
// application-server client implement them when they land; until then the plain holders below
// stand in, and the tests use them as doubles.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/I_SysAdmin.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "rtl/DateTime.h"

class QMenu;

namespace korvi {

// --- the configuration table "Config": one row per user, 0 is the standard configuration ------
struct TCfgRowHistory {
  TDateTime CreationTime = 0;
  std::uint32_t CreationUser = 0;
  TDateTime UpdateTime = 0;
  std::uint32_t UpdateUser = 0;
};

class IMapCfgFile : public virtual IInterface {
public:
  // False when the table holds no row for the user (neither store is touched); otherwise each
  // given store is loaded from its stream, or cleared when the row holds none. A row that is
  // there but cannot be read raises (EReadError), so that it is never taken for a missing one.
  virtual bool Read(std::uint32_t UserID, const Ref<IMapCfgStore>& Cfg, const Ref<IMapCfgStore>& Dyn) = 0;
  // Replaces the streams of the stores given (an absent store keeps the stored stream), sets
  // the creation time and user of a new row and the update time and user always. False on
  // failure; LastErrorText tells why.
  virtual bool Write(std::uint32_t UserID, const Ref<IMapCfgStore>& Cfg, const Ref<IMapCfgStore>& Dyn) = 0;
  // Removes the user's row; false when there is none or the table refuses.
  virtual bool Delete(std::uint32_t UserID) = 0;
  virtual bool Exists(std::uint32_t UserID) = 0;
  virtual std::string LastErrorText() = 0;
  virtual void Close() = 0;
};

// Opens the table "Config" (created when missing); none when it cannot be opened, after the
// table's own error box when ShowMessage.
using TCfgFileOpener = std::function<Ref<IMapCfgFile>(bool ShowMessage)>;

// --- users, rights and server messages ----------------------------------------------------------
class ICfgSysAdmin : public virtual IInterface {
public:
  virtual std::uint32_t ActiveUser() = 0;
  // Path parts joined by "\\", such as "Settings\\Cfg\\Edit".
  virtual bool HasRight(const std::string& Path) = 0;
};


class ICfgRightsReg : public virtual IInterface {
public:
  virtual void RegisterRight(const std::vector<std::string>& Path, const std::vector<std::string>& Description,
                             TSystemGroup DefaultGroup) = 0;
};

using TCfgServerMessage = std::function<void(const std::string& Data)>;

class ICfgAsc : public virtual IInterface {
public:
  // Sets (or with an empty handler clears) the receiver of server messages of that kind.
  virtual void SetReceiveMessage(std::uint8_t Kind, TCfgServerMessage Handler) = 0;
  // The client identifiers of every connected client of the user (none when not connected).
  virtual std::vector<std::uint32_t> ConnectedClients(std::uint32_t UserID) = 0;
  virtual void PostMessage(std::uint32_t ClientID, std::uint8_t Kind, const std::string& Data) = 0;
};

// --- the managers that keep settings ------------------------------------------------------------
class ICfgParticipant : public virtual IInterface {
public:
  virtual void LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                                     const std::string& Description) = 0;
};

// The participants in the order of the registry; the layer manager uses its own sections.
enum TCfgParticipantKind : std::uint8_t {
  cpGRFCache, cpLayers, cpViewControl, cpPaint, cpIdent, cpLocalization, cpDbTools, cpArchive,
  cpMainForm, cpPrint, cpSound, cpSnap, cpOMD, cpDocToolbar
};
constexpr int CfgParticipantCount = cpDocToolbar + 1;

// The GUI manager's part in loading and saving the desktop.
class ICfgGui : public virtual IInterface {
public:
  virtual void LoadDesktop(const Ref<IMapCfgStore>& Dyn) = 0;
  virtual void SaveDesktop(const Ref<IMapCfgStore>& Dyn) = 0;
  virtual void MaximizeMainWindow() = 0;
  // Every open map window redraws its modes.
  virtual void RedrawModes() = 0;
  // A submenu of the main menu by name ("SettingsMnu"), or none.
  virtual QMenu* MainMenu(const std::string& Name) = 0;
  // Every toolbar and tool window refreshes its controls.
  virtual void RefreshControls() = 0;
};

// The code-book manager's state in the desktop.
class ICfgCodeBooks : public virtual IInterface {
public:
  virtual void LoadDesktop(const Ref<IMapCfgStore>& Dyn) = 0;
  virtual void SaveDesktop(const Ref<IMapCfgStore>& Dyn) = 0;
};

class ICfgRegistry : public virtual IInterface {
public:
  // Each is empty while its manager is not registered (or its module is switched off).
  virtual Ref<ICfgParticipant> Participant(TCfgParticipantKind Kind) = 0;
  virtual Ref<ICfgSysAdmin> SysAdmin() = 0;
  virtual Ref<ICfgAsc> Asc() = 0;
  virtual Ref<ICfgGui> Gui() = 0;
  virtual Ref<ICfgCodeBooks> CodeBooks() = 0;
  // Every manager re-reads and applies its settings.
  virtual void RefreshCfg() = 0;
};

// A registry that holds what it is given.
class TCfgRegistrySlots : public virtual ICfgRegistry, public virtual TInterfacedObject {
public:
  Ref<ICfgParticipant> Participant(TCfgParticipantKind Kind) override {
    auto it = FParticipants.find(Kind);
    return it == FParticipants.end() ? nullptr : it->second;
  }
  Ref<ICfgSysAdmin> SysAdmin() override { return FSysAdmin; }
  Ref<ICfgAsc> Asc() override { return FAsc; }
  Ref<ICfgGui> Gui() override { return FGui; }
  Ref<ICfgCodeBooks> CodeBooks() override { return FCodeBooks; }
  void RefreshCfg() override {
    if (OnRefreshCfg) OnRefreshCfg();
  }

  void SetParticipant(TCfgParticipantKind Kind, Ref<ICfgParticipant> P) { FParticipants[Kind] = std::move(P); }
  void SetSysAdmin(Ref<ICfgSysAdmin> v) { FSysAdmin = std::move(v); }
  void SetAsc(Ref<ICfgAsc> v) { FAsc = std::move(v); }
  void SetGui(Ref<ICfgGui> v) { FGui = std::move(v); }
  void SetCodeBooks(Ref<ICfgCodeBooks> v) { FCodeBooks = std::move(v); }
  std::function<void()> OnRefreshCfg;

private:
  std::map<TCfgParticipantKind, Ref<ICfgParticipant>> FParticipants;
  Ref<ICfgSysAdmin> FSysAdmin;
  Ref<ICfgAsc> FAsc;
  Ref<ICfgGui> FGui;
  Ref<ICfgCodeBooks> FCodeBooks;
};

// --- the configuration table held in memory -------------------------------------------------------
// Rows keep the stores' stored bytes, as the table's streams would. Until the table of the
// application server lands it is the session's table; tests use its fault switches.
class TMemCfgTable : public virtual IInterface {
public:
  struct TRow {
    bool HasCfg = false;
    std::string CfgData;
    bool HasDyn = false;
    std::string DynData;
    TCfgRowHistory History;
    bool Damaged = false;  // reading it fails, as a broken stream would
  };

  // The user the writes are made by (the row history's creation and update user).
  std::function<std::uint32_t()> ActiveUser;
  bool FailOpen = false;
  bool FailWrite = false;

  std::map<std::uint32_t, TRow> Rows;
  int Writes = 0;

  // The opener over this table.
  TCfgFileOpener Opener();
  // The stored configuration of a row as a store (empty when there is no row).
  Ref<IMapCfgStore> CfgOf(std::uint32_t UserID);
  Ref<IMapCfgStore> DynOf(std::uint32_t UserID);
};

}  // namespace korvi
