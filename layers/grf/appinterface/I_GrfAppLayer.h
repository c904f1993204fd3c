#pragma once
// The two sides the application interface talks to, declared here because the vector layer and
// the application interface call each other:
// - ILayerGrfApp: what the application interface asks of the vector layer (its active, work and
//   style files, the work selection, the configuration, and the object actions it starts);
// - IGrfAppEnv: what it asks of the rest of the framework (the application-server client, the
//   rights, the GUI and operating-mode managers, the graphic-object cache, the lock manager, the
//   clipboard, the areas of influence, code books and companies, the change archive).
// The vector layer and the shell implement them; the tests give doubles.

#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/tables/M_CodeBook.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "objects/I_ObjServices.h"
#include "objects/T_MapObject.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/I_CodeBookMgr.h"

namespace korvi {

class IGrfAppInterfaceEx;

// The vector layer's configuration with what the application interface calls of it.
class ILayerGrfCfgApp : public virtual ILayerGrfCfg {
public:
  // The stored password of an attached file (empty when it is not attached).
  virtual std::string FilePassword(const std::string& TableName) = 0;
  virtual void UpdateActiveLevel() = 0;
  virtual void UpdateActiveStyleTheme() = 0;
  virtual void UpdateActiveLabelTheme() = 0;
};

class ILayerGrfApp : public virtual ILayerGRF {
public:
  virtual Ref<ILayerGrfCfgApp> AppCfg() = 0;

  virtual bool IsActiveFile() = 0;
  virtual std::string ActiveDatabaseName() = 0;
  virtual std::string ActiveTableName() = 0;
  virtual std::string ActivePassword() = 0;
  // Open the active, the work or the style file; false (after a message when asked) without it.
  virtual bool ActiveFile(bool ShowMsg, Ref<IGrfFile>& File) = 0;
  virtual bool WorkFile(bool ShowMsg, Ref<IGrfFile>& File) = 0;
  virtual bool StylesFile(bool ShowMsg, Ref<IGrfFile>& File) = 0;

  // The work file and the work selection.
  virtual bool IsWorkFile() = 0;
  virtual std::string WorkDatabaseName() = 0;
  virtual std::string WorkTableName() = 0;
  virtual std::string WorkPassword() = 0;
  virtual TJivFullName WorkTable() = 0;
  virtual int WorkCount() = 0;
  virtual TGrfIdt WorkFirstIdt() = 0;
  virtual TDroKinds WorkKinds() = 0;
  virtual std::vector<std::uint16_t> WorkLevels() = 0;
  virtual bool WorkFileIsActive() = 0;
  // None when the work file has no configuration.
  virtual Ref<IGrfFileCfg> WorkFileCfg() = 0;
  // None when there is no work file.
  virtual Ref<INVLevels> WorkLevelObj() = 0;
  virtual bool WorkAnyDocumelnt() = 0;
  virtual int ExternalDbCount(const std::string& TableName, const TGrfIdt& Idt) = 0;
  // The layer's clipboard format ("Qeld application " + the application's name).
  virtual std::string ClipFormat() = 0;

  // The database record of an object, created or updated as one archived step.
  virtual void DatabaseCreation(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) = 0;
  virtual void DatabaseUpdate(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) = 0;

  // The built-in object actions, each on the work selection; creation under its action
  // (dbaCreate or dbaPresetCreate).
  virtual void GrfCreation(TDBAction Action) = 0;
  virtual void AutoCreation() = 0;
  virtual void CreationByStn() = 0;
  virtual void Dropper() = 0;
  virtual void GrfEditation() = 0;
  virtual void Equidistant() = 0;
  virtual void Duplicate() = 0;
  virtual void Transformation() = 0;
  virtual void Align() = 0;
  virtual void PlaceLabel() = 0;
  virtual void StnConnect() = 0;
  virtual void AdrConnect() = 0;
  virtual void RdnConnect() = 0;
  virtual void LgtConnect() = 0;
  virtual void Cut() = 0;
  virtual void Copy() = 0;
  virtual void AppPaste() = 0;
  virtual void GrfPaste() = 0;
  virtual void Delete() = 0;
  virtual void Group() = 0;
  virtual void Ungroup() = 0;
  virtual void Convert() = 0;
  virtual void Reduce() = 0;
  virtual void Archive() = 0;
  virtual void Info() = 0;
  virtual void DbShow() = 0;
  virtual void DbHistory() = 0;
  virtual void DbEditation() = 0;
  virtual void DbUpdate() = 0;
  virtual void DocumentsShow() = 0;
  virtual void DocumentsEdit() = 0;
  virtual void Situation() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

// Lock states of the lock manager's Info.
constexpr int LockStatePermanent = 2;

class IGrfAppEnv : public virtual IInterface {
public:
  // The vector layer, fetched anew on every call (none while there is none).
  virtual Ref<ILayerGrfApp> LayerGrf() = 0;
  // The application-server client; none without one.
  virtual Ref<IAsc> Asc() = 0;
  virtual bool LayerEnabled(TLayerType Layer) = 0;
  // The client's synchronisation check of a table; a refusal writes its reason.
  virtual bool SyncTableAccess(const std::string& DatabaseName, const std::string& TableName, bool Write,
                               std::string& LogText) = 0;

  // The GUI manager: its map windows and its kind (0 the map, 1..3 a definition editor).
  virtual int MapWindowCount() = 0;
  virtual int GUIKind() = 0;
  // The operating-mode dispatcher.
  virtual TOperatingModeTypes RunningModes() = 0;
  virtual TOperatingModeType ActiveMode() = 0;

  // The system administration: the active user, his groups and rights.
  virtual std::uint32_t ActiveUser() = 0;
  virtual std::vector<std::uint32_t> UserGroups(std::uint32_t User) = 0;
  virtual bool HasRight(const std::string& KeyPath) = 0;
  // When the rights manager last read the rights (cached answers older than it are asked again).
  virtual TDateTime RightsUpdateTime() = 0;

  // The graphic-object cache: a non-visual object of a table (an empty one when the table holds
  // none), and the notice that one changed.
  virtual Ref<IMapObject> Definition(TLayerType Layer, const TJivFullName& Table, std::uint8_t Kind,
                                     std::int32_t Specif, std::int32_t Number) = 0;
  virtual void UpdateDefinition(const std::string& DatabaseName, const std::string& TableName, std::uint8_t Kind,
                                std::int32_t Specif, std::int32_t Number) = 0;

  virtual bool ClipboardHasFormat(const std::string& Format) = 0;
  // Whether the clipboard holds map objects (the object model's own format).
  virtual bool ClipboardHasGrfObjects() = 0;
  // The lock manager's state of an object (LockStatePermanent for a permanent lock).
  virtual int LockState(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt) = 0;

  // The layer of areas of influence: false without it; otherwise whether an area holds the point,
  // with its name and whether the user has its right.
  virtual bool SectorLayerExists() = 0;
  virtual bool SectorLocate(const TMapCoordF& Point, std::string& AreaName, bool& HasRight) = 0;

  // The code-book manager (none without a code-book database) and the companies of a company
  // code book.
  virtual Ref<ICodeBookMgr> CodeBooks() = 0;
  // The code-book table of the database tools manager (none without a code-book database).
  virtual Ref<ICodeBookTableMgr> CodeBookTable() = 0;
  virtual TAppCompanyItems ReadCompanies(const std::string& CompanyCodeBook) = 0;
  // The change archive, none when absent.
  virtual Ref<IArchiveMgr> Archive() = 0;
  // The action modules of asset economics, the asset register, reminders and parcels.
  virtual void ModuleActionExecute(TDBAction Action) = 0;
  // The session configuration store: the attributes of new objects under a section (false when
  // none are stored) and one value of a section (empty when absent).
  virtual bool CreationAttributes(const std::string& Section, TGrfAttrs& Attrs) = 0;
  virtual std::string SessionValue(const std::string& Section, const std::string& Name) = 0;
  // The levels of the active file changed: the layer display tool window is built again and the
  // active-level toolbar refreshed.
  virtual void ActiveLevelsChanged() = 0;
  // The stored style themes (or label themes) changed: the layer display tool window is built
  // again and the active style-theme (label-theme) toolbar refreshed.
  virtual void ThemesChanged(bool Labels) = 0;
};

}  // namespace korvi
