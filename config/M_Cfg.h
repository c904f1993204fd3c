#pragma once
// The configuration manager: owns the desktop store of the logged-in user and the environment
// settings many parts read; at login reads the user's row of the table "Config" and hands it to
// every manager; at logout collects their settings and writes the row back; and is the root of
// the settings tree that the user configuration dialog shows.
//
// Values come from three scopes: factory values (each reader's default, never stored), standard
// values (the row of user 0, used only by the settings dialog) and the user's own row. A key
// missing from the user's row gives the factory value; nothing falls back to the standard row.
//
// Two rules keep stored settings from being lost:
// - A row that is there but cannot be read leaves the session on factory values with one
//   warning, and no save of that session overwrites the stored row.
// - Saving keeps the stored sections of managers that did not run this time (modules switched
//   off, managers not registered) instead of dropping them; sections of managers that ran hold
//   exactly what they wrote.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/I_CfgServices.h"
#include "config/T_CfgReg.h"
#include "base/T_SharedRecords.h"
#include "config/T_MapCfgStorage.h"
#include "ui/R_Progress.h"
#include "mapview/I_MapViewMgrs.h"
#include "ui/I_MapInterface.h"

namespace korvi {

enum TVideoPlugin : std::uint8_t { vpWindowsMediaPlayer, vpRealPlayer, vpQuickTimePlayer };
using TTwoStateCollision = TTriStateCollision;  // its first three values

struct TDocumentCfg {
  std::uint32_t MaxDocumentSize = 5000;  // kB, 0 no limit
  std::uint32_t MaxPictureSize = 1024;   // px, 0 no limit
  std::array<bool, DocumentTypeCount> AutoPreview{false, true, false, false, true, false,
                                                 true, false, true, true, true, true};
  TVideoPlugin VideoPlugin = vpWindowsMediaPlayer;
  bool VideoAutoStart = true;
  bool UseInternalFLVPlayer = true;
  bool NewDocumentDlg = false;
  TTriStateCollision LoadOverwrite = gcsRequest;
  TTwoStateCollision LoadResize = gcsOverwriteAll;
  TTriStateCollision LoadAllowDuplicity = gcsInsertAll;
  TTwoStateCollision LoadDeleteSource = gcsSkipAll;
  TTriStateCollision SaveOverwrite = gcsRequest;
  TTwoStateCollision ModifyPictures = gcsOverwriteAll;
  TTwoStateCollision PasteOverwrite = gcsRequest;
  TTwoStateCollision PasteCopy = gcsOverwriteAll;
  TTwoStateCollision PasteLink = gcsRequest;
};
// The factory values, shared by the reading code and the settings pages.
extern const TDocumentCfg FactoryDocumentCfg;

using TOnLoadConfiguration = std::function<void(const Ref<IMapCfgStore>& Cfg, const std::string& Section)>;
using TOnSaveConfiguration = std::function<void(const Ref<IMapCfgStore>& Cfg, const std::string& Section)>;
using TOnRegisterConfiguration =
    std::function<void(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description)>;
// Runs the user configuration dialog; true when it was confirmed.
using TCfgDialogRunner = std::function<bool(const std::vector<std::uint32_t>& Users, const std::string& StartFrame)>;

constexpr std::uint8_t CfgChangedMessageKind = 9;

class IMapCfgMgr : public virtual ICfgMgr {
public:
  // The desktop store of the logged-in user (the same object for the whole process).
  virtual Ref<IMapCfgStore> DynStore() = 0;
  virtual bool DesktopDeleteOnce() = 0;
  virtual bool DesktopSave() = 0;
  virtual void SetDesktopDeleteOnce(bool Value) = 0;
  virtual void SetDesktopSave(bool Value) = 0;
  virtual TMapAngleFormat AngleFormat() = 0;
  virtual TCoordFormat CoordFormat() = 0;
  virtual std::uint8_t JpegQuality() = 0;
  virtual TDocumentCfg Document() = 0;
  virtual int ControlSize() = 0;
  virtual TOnLoadConfiguration OnLoad() = 0;
  virtual void SetOnLoad(TOnLoadConfiguration Value) = 0;
  virtual TOnSaveConfiguration OnSave() = 0;
  virtual void SetOnSave(TOnSaveConfiguration Value) = 0;
  virtual TOnRegisterConfiguration OnRegister() = 0;
  virtual void SetOnRegister(TOnRegisterConfiguration Value) = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void RegisterRights(const Ref<ICfgRightsReg>& Rights) = 0;
  virtual void LoadConfiguration(bool Dyn) = 0;
  virtual void SaveConfiguration(bool Dyn) = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Cfg) = 0;
  virtual bool EditCfg(const std::vector<std::uint32_t>& Users, const std::string& StartFrame) = 0;
  virtual bool EditCfg(std::uint32_t UserID, const std::string& StartFrame) = 0;
  // The configuration table and the registry of managers the manager works with.
  virtual TCfgFileOpener CfgFileOpener() = 0;
  virtual Ref<ICfgRegistry> Registry() = 0;
};

class TMapCfgMgr : public virtual IMapCfgMgr, public virtual TInterfacedObject {
public:
  TMapCfgMgr(Ref<ICfgRegistry> Registry, TCfgFileOpener Opener);
  ~TMapCfgMgr() override;

  // The desktop store while the manager is active (form placements, silenced messages), else
  // none: outside a session they are not kept.
  Ref<IMapCfgStorage> Dyn() override;
  Ref<IMapCfgStore> DynStore() override { return FDyn; }
  bool DesktopDeleteOnce() override { return FDesktopDeleteOnce; }
  bool DesktopSave() override { return FDesktopSave; }
  void SetDesktopDeleteOnce(bool Value) override { FDesktopDeleteOnce = Value; }
  void SetDesktopSave(bool Value) override { FDesktopSave = Value; }
  TMapAngleFormat AngleFormat() override { return FAngleFormat; }
  TCoordFormat CoordFormat() override { return FCoordFormat; }
  std::uint8_t JpegQuality() override { return FJpegQuality; }
  void SetJpegQuality(std::uint8_t Value) { FJpegQuality = Value > 100 ? 100 : Value; }
  TDocumentCfg Document() override { return FDoc; }
  int ControlSize() override { return FControlSize; }
  TOnLoadConfiguration OnLoad() override { return FOnLoad; }
  void SetOnLoad(TOnLoadConfiguration Value) override { FOnLoad = std::move(Value); }
  TOnSaveConfiguration OnSave() override { return FOnSave; }
  void SetOnSave(TOnSaveConfiguration Value) override { FOnSave = std::move(Value); }
  TOnRegisterConfiguration OnRegister() override { return FOnRegister; }
  void SetOnRegister(TOnRegisterConfiguration Value) override { FOnRegister = std::move(Value); }
  void Activate() override;
  void Deactivate() override;
  void RegisterRights(const Ref<ICfgRightsReg>& Rights) override;
  void LoadConfiguration(bool Dyn) override;
  void SaveConfiguration(bool Dyn) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg) override;
  bool EditCfg(const std::vector<std::uint32_t>& Users, const std::string& StartFrame) override;
  bool EditCfg(std::uint32_t UserID, const std::string& StartFrame) override {
    return EditCfg(std::vector<std::uint32_t>{UserID}, StartFrame);
  }
  TCfgFileOpener CfgFileOpener() override { return FOpener; }
  Ref<ICfgRegistry> Registry() override { return FRegistry; }

  // The dialog EditCfg runs (the user configuration dialog unless replaced).
  void SetDialogRunner(TCfgDialogRunner Runner) { FDialogRunner = std::move(Runner); }
  bool Active() const { return FActive; }
  // The stored row of this session could not be read: it is not overwritten.
  bool RowUnreadable() const { return FRowUnreadable; }

private:
  std::uint32_t ActiveUserID();

  Ref<ICfgRegistry> FRegistry;
  TCfgFileOpener FOpener;
  TCfgDialogRunner FDialogRunner;
  Ref<IMapCfgStore> FDyn;
  bool FDesktopSave = false;
  bool FDesktopDeleteOnce = false;
  TMapAngleFormat FAngleFormat = afDeg;
  TCoordFormat FCoordFormat = cfJTSKmm;
  std::uint8_t FJpegQuality = 0;
  int FControlSize = 0;
  TDocumentCfg FDoc;
  TOnLoadConfiguration FOnLoad;
  TOnSaveConfiguration FOnSave;
  TOnRegisterConfiguration FOnRegister;
  bool FActive = false;
  bool FRowUnreadable = false;
  bool FRowWarned = false;
};

// The configuration manager as the map window family reaches it (its small contract of the
// map view library): formats, control size, the settings dialog, rights and the active user.
class TViewCfgMgrLink : public virtual IViewCfgMgr, public virtual TInterfacedObject {
public:
  explicit TViewCfgMgrLink(Ref<IMapCfgMgr> Mgr) : FMgr(std::move(Mgr)) {}
  TMapAngleFormat AngleFormat() override { return FMgr->AngleFormat(); }
  int ControlSize() override { return FMgr->ControlSize(); }
  void EditCfg(std::uint32_t UserID, const std::string& StartFrame) override { FMgr->EditCfg(UserID, StartFrame); }
  bool HasRight(const std::string& Path) override {
    Ref<ICfgSysAdmin> admin = FMgr->Registry() ? FMgr->Registry()->SysAdmin() : nullptr;
    return admin && admin->HasRight(Path);
  }
  std::uint32_t ActiveUser() override {
    Ref<ICfgSysAdmin> admin = FMgr->Registry() ? FMgr->Registry()->SysAdmin() : nullptr;
    return admin ? admin->ActiveUser() : 0;
  }

private:
  Ref<IMapCfgMgr> FMgr;
};

// The section each participant is handed, and the settings-tree path it registers under
// (empty for the layer manager, which uses its own).
struct TCfgParticipantSection {
  TCfgParticipantKind Kind;
  const char* Section;
  const char* Description;
};
extern const std::array<TCfgParticipantSection, CfgParticipantCount> CfgParticipantSections;

}  // namespace korvi
