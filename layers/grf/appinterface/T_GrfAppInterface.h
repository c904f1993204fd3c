#pragma once
// TGrfAppInterface: the one object through which an application plugs into the vector layer. The
// application derives its own class, overrides the hooks it needs and fills the registries while
// it starts (level sections, levels, databases, code books, companies, style and label themes with
// their registered styles, its own actions and numbered file-access rights); the vector layer asks
// it, before and during every object action, whether the action and each object may take part
// and explains a refusal in a Czech text with "<b>" marks around names.
//
// Registration errors are error boxes (only logged in silent mode) and never raised; the caller
// goes on with the next record. Everything runs on the user-interface thread.
//
// IGrfAppInterfaceEx is the full interface; it extends the object model's contract
// IGrfAppInterface (objects/I_ObjServices.h) and the code-book view of the tables
// (IGrfAppCodeBooks).

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "appserver/client/T_ASC.h"  // mtUpdateFileAccess empties the file-access cache
#include "appserver/rights/T_Rights.h"
#include "base/T_SharedRecords.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "mapview/I_OperatingMode.h"
#include "objects/nonvisual/T_ObjFileAccess.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "config/T_CfgReg.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_StreetLap.h"
#include "rtl/StringList.h"
#include "ui/I_MapCfg.h"

namespace korvi {

class IOperatingMode;
class IMapWindow;
class IMapCanvas;

class IGrfAppInterfaceEx : public virtual IGrfAppInterface, public virtual IGrfAppCodeBooks {
public:
  // --- levels ---
  virtual std::string GetLevelSectionName(const std::string& Section) = 0;
  virtual TGrfAppLevelSectionRecs LevelSections() = 0;
  virtual int LevelCount() = 0;
  virtual TGrfAppLevelRec GetLevelRec(int Index) = 0;
  virtual int GetLevelIndex(std::uint16_t Level) = 0;
  virtual TGrfAppLevelRec GetLevel(std::uint16_t Level) = 0;
  virtual std::string GetLevelShortName(std::uint16_t Level) = 0;
  virtual bool GetLevelExists(std::uint16_t Level) = 0;
  virtual void RegisterLevelSections(const TGrfAppLevelSectionRecs& Sections) = 0;
  virtual void RegisterLevel(const TGrfAppLevelRec& Level) = 0;
  virtual void RegisterLevels(const TGrfAppLevelRecs& Levels) = 0;
  // --- databases ---
  virtual TGrfAppDatabaseRec GetDatabaseRec(int Index) = 0;
  virtual bool GetPrimaryDatabaseExists(std::uint16_t Level) = 0;
  virtual int DatabaseCount() = 0;
  virtual int PrimaryDatabaseCount() = 0;
  virtual int GetPrimaryDatabaseIndex(std::uint16_t Level) = 0;
  virtual std::vector<TWizardDataType> PrimaryDatabaseWizardTypes() = 0;
  virtual void RegisterDatabase(std::uint16_t LevelNumber, const std::string& SuffixName, TVersion Version,
                                std::int32_t RecordSize, const TjivFields& FieldDef, const TjivIndices& IndexDef,
                                const TWizardFields& WizardDef, const std::string& ShortCut) = 0;
  // The primary database of a level for a graphic table (the table's name and the suffix), in the
  // vector layer's work database; none when the level has none or it does not open.
  virtual Ref<IDbFile> PrimaryDatabase(const std::string& GrfTableName, const std::string& Password,
                                       std::uint16_t Level, bool CanCreate, bool ShowMsg) = 0;
  virtual Ref<IDbFile> PrimaryDatabaseAttach(const std::string& GrfTableName, const std::string& Password,
                                             std::uint16_t Level) = 0;
  virtual Ref<IDbFile> PrimaryActiveDatabase(std::uint16_t Level, bool CanCreate, bool ShowMsg) = 0;
  virtual Ref<IDbFile> PrimaryActiveDatabaseAttach(std::uint16_t Level) = 0;
  virtual Ref<IDbFile> PrimaryWorkDatabase(std::uint16_t Level, bool CanCreate, bool ShowMsg) = 0;
  // --- code books and companies ---
  virtual void RegisterCodeBooks(const TGrfAppCodeBookRecs& CodeBooks) = 0;
  virtual void RegisterCodeFixItems(const TGrfAppCodeFixedItemRecs& Items) = 0;
  // Edits a code-book item in the input dialog (code, text, active); true when confirmed.
  virtual bool CodeBookEdit(TDBAction Action, TCodeBookRec& Rec, const std::string& Caption) = 0;
  virtual int CompanyCount() = 0;
  virtual TAppCompanyRec GetCompany(int Index) = 0;
  virtual int GetCompanyIndex(const std::string& Name) = 0;
  virtual void RegisterCompanies(const TAppCompanyRecs& Companies) = 0;
  virtual bool CodeBookDataEnabled(const std::string& CodeBookName, bool Fixed) = 0;
  virtual int CodeBookDataImageIndex(const std::string& CodeBookName, const Ref<IStream>& Data, int ImageKind) = 0;
  virtual bool CanDeleteCodeBookItem(const TCodeBookRec& Rec) = 0;
  virtual bool CanDeleteCompany(const std::string& CompanyCodeBook, std::int32_t Company) = 0;
  // --- style and label themes, registered styles ---
  virtual int StyleThemeCount() = 0;
  virtual TGrfThemeRec GetStyleThemeRec(int Index) = 0;
  virtual int GetStyleThemeIndex(std::int32_t Theme) = 0;
  virtual std::string GetStyleThemeName(std::int32_t Theme) = 0;
  virtual bool GetStyleThemeExists(std::int32_t Theme) = 0;
  virtual int LabelThemeCount() = 0;
  virtual TGrfThemeRec GetLabelThemeRec(int Index) = 0;
  virtual int GetLabelThemeIndex(std::int32_t Theme) = 0;
  virtual std::string GetLabelThemeName(std::int32_t Theme) = 0;
  virtual bool GetLabelThemeExists(std::int32_t Theme) = 0;
  virtual void RegisterStyleTheme(std::int32_t Number, const std::string& Name) = 0;
  virtual void RegisterStyleThemes(const TGrfThemeRecs& Themes) = 0;
  virtual void StyleThemesClear() = 0;
  virtual void RegisterLabelTheme(std::int32_t Number, const std::string& Name) = 0;
  virtual void RegisterLabelThemes(const TGrfThemeRecs& Themes) = 0;
  virtual void LabelThemesClear() = 0;
  virtual int GetRegStyleCount(std::int32_t Theme) = 0;
  virtual TGrfAppStyleRec GetRegStyleRec(std::int32_t Theme, int Index) = 0;
  virtual int GetRegStyleIndex(std::int32_t Theme, const std::string& Name, TGrfKind Kind) = 0;
  virtual bool RegStyleExists(std::int32_t Theme, const std::string& Name, TGrfKind Kind) = 0;
  virtual void RegStylesClear(std::int32_t Theme) = 0;
  virtual void RegisterStyle(std::int32_t Theme, const TGrfAppStyleRec& Style) = 0;
  virtual void RegisterStyle(std::int32_t Theme, const std::string& Name, const std::string& Description,
                             TGrfKind Kind) = 0;
  virtual void RegisterStyles(std::int32_t Theme, const TGrfAppStyleRecs& Styles) = 0;
  virtual void RegisterStyles(std::int32_t Theme, const std::string& NamePrefix, const std::string& DescriptionPrefix,
                              std::uint16_t Level, const std::string& CodeBook1, const std::string& CodeBook2,
                              const std::string& CodeBook3, TGrfKind Kind) = 0;
  virtual void RegisterStyles(std::int32_t Theme, std::uint16_t Level, const std::string& CodeBook1,
                              const std::string& CodeBook2, const std::string& CodeBook3, TGrfKind Kind) = 0;
  virtual void RegisterStylesCmCb(std::int32_t Theme, std::uint16_t Level, const std::string& CompanyCodeBook,
                                  const std::string& CodeBook, TGrfKind Kind) = 0;
  virtual void RegisterStylesCbCmCb(std::int32_t Theme, std::uint16_t Level, const std::string& CodeBook1,
                                    const std::string& CompanyCodeBook, const std::string& CodeBook2,
                                    TGrfKind Kind) = 0;
  virtual void RegisterStylesCmCm(std::int32_t Theme, std::uint16_t Level, const std::string& CompanyCodeBook1,
                                  const std::string& CompanyCodeBook2, TGrfKind Kind) = 0;
  virtual void DoRegisterStyles() = 0;
  virtual void DoRegisterLabels() = 0;
  virtual void StyleList(std::int32_t Theme, TStringList& List, TGrfKind Kind) = 0;
  virtual bool StyleApply(std::int32_t Theme, const std::string& StyleName, const Ref<IGrfObject>& Obj) = 0;
  virtual TStyleRec StyleFind(std::int32_t Theme, const std::string& StyleName, TGrfKind Kind) = 0;
  virtual bool StyleExists(std::int32_t Theme, const std::string& StyleName, TGrfKind Kind) = 0;
  virtual bool StyleDefined(std::int32_t Theme, const std::string& StyleName, TGrfKind Kind) = 0;
  // --- actions, rights, file accesses ---
  virtual void RegisterAction(TDBAction Action, const TDbActionRec& Def) = 0;
  virtual void RegisterActions(const std::vector<TDbActionRec>& Defs) = 0;
  virtual bool ActionExists(TDBAction Action) = 0;
  virtual bool GetActionPermited(TDBAction Action) = 0;
  virtual bool GetActionLevelPermited(TDBAction Action, std::uint16_t Level) = 0;
  virtual bool GetWCEPermited(TDBAction Action) = 0;
  virtual bool GetREMPermited(TDBAction Action) = 0;
  virtual bool GetOtherPermited(const std::string& TableName, TDBAction Action, const TGrfIdt& Idt) = 0;
  virtual bool GetUpdateFieldPermited(std::uint16_t Level, int FieldIndex, const std::string& FieldName) = 0;
  virtual void RegisterRights(const Ref<IRightsReg>& Rights) = 0;
  virtual void RegisterFileAccess(std::int32_t Number, const std::string& Name) = 0;
  virtual void RegisteredFileAccesesList(TStringList& List) = 0;
  virtual std::string FileAccessName(std::int32_t Number) = 0;
  virtual bool FileAccessApp(const std::string& TableName, std::int32_t Number, std::string& LogText) = 0;
  virtual bool FileAccessAction(const std::string& TableName, std::uint16_t Level, TDBAction Action,
                                std::string& LogText) = 0;
  virtual bool FileAccessAnyAction(const std::string& TableName, TDBAction Action, std::string& LogText) = 0;
  virtual bool FileAccessTool(const std::string& TableName, TFileAccessTools Tool, std::string& LogText) = 0;
  virtual void FileAccessClear() = 0;
  // --- action protocol ---
  virtual bool PrepareAction(TDBAction Action, std::string& LogText) = 0;
  virtual bool AcceptAction(TDBAction Action, std::string& LogText) = 0;
  virtual bool AcceptObject(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& LogText) = 0;
  virtual bool AcceptChanges(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& LogText) = 0;
  virtual bool AcceptArchiveAction(TDBAction Action, const std::string& DatabaseName, std::string& LogText) = 0;
  virtual void BeginAction(TDBAction Action) = 0;
  virtual bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) = 0;
  virtual void EndAction(TDBAction Action) = 0;
  virtual void ActionObjectsSort(const Ref<IMapObjects>& Objects) = 0;
  virtual void ActionExecute(TDBAction Action) = 0;
  // The new object that creation starts from; none for a kind without a class.
  virtual Ref<IGrfObject> ObjectForCreation(TDBAction Action, TGrfKind Kind, std::uint16_t Level) = 0;
  virtual bool MakeNewIdt(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& LogText) = 0;
  // --- other hooks ---
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void AfterActivateApp() = 0;
  virtual bool AcceptActiveFileChange(const Ref<IGrfFileCfg>& NewGrfFileCfg, std::string& LogText) = 0;
  virtual void AfterActiveFileChange() = 0;
  virtual void BeforeDatabaseCreation(TDBAction Action, const Ref<IGrfObject>& Obj) = 0;
  virtual void AfterDatabaseCreation(TDBAction Action, const Ref<IGrfObject>& Obj) = 0;
  virtual void BeforeDatabaseUpdate(TDBAction Action, const Ref<IGrfObject>& Obj) = 0;
  virtual void AfterDatabaseUpdate(TDBAction Action, const Ref<IGrfObject>& Obj) = 0;
  // Lets the application adjust the editing mode the layer started to create Obj (the mode is an
  // IOMEdit of modes/edit, which stands above this library); nothing in the base.
  virtual void ModifyOMGrfCreation(const Ref<IGrfObject>& Obj, const Ref<IOperatingMode>& OM) = 0;
  virtual bool BeforeStnConnect(const Ref<IGrfObject>& Obj, TStreetLap& Lap) = 0;
  virtual bool BeforeAdrConnect(const Ref<IGrfObject>& Obj, std::int32_t& Address) = 0;
  virtual bool BeforeRdnConnect(const Ref<IGrfObject>& Obj, TRoadLap& Lap) = 0;
  virtual bool BeforeLgtConnect(const Ref<IGrfObject>& Obj, std::string& InventoryNumber) = 0;
  virtual std::string ObjectName(const Ref<IMapObject>& Obj) = 0;
  virtual std::string ObjectNameFictive(const TGrfIdt& Idt) = 0;
  virtual TGrfSpecifMode GrfSpecifMode() = 0;
  virtual void SetGrfSpecifMode(TGrfSpecifMode Value) = 0;
  virtual std::string GrfSpecifAsText(std::int32_t Specif) = 0;
  virtual bool SelectGrfSpecif(std::int32_t& Specif) = 0;
  virtual TSpecialFilters RegisterSpecialFiltres(const std::string& FieldName) = 0;
  virtual std::string SpecialDescription(const std::string& FieldName, const std::string& Params,
                                         const std::string& Value, const std::string& Symbol) = 0;
  virtual bool SelectSpecial(const std::string& FieldName, const std::string& Params, std::string& Value,
                             const std::string& Symbol) = 0;
  virtual int SpecialMaxLength(const std::string& FieldName, const std::string& Params) = 0;
  virtual bool DeleteSkipUnexistsObjects() = 0;
  virtual bool UseStationing() = 0;
  virtual void SetUseStationing(bool Value) = 0;
  virtual bool MakeDbLink() = 0;
  virtual std::string DgnTableName(TGrfKind Kind, std::uint16_t Level, const TMSCatlog& Catalog) = 0;
  virtual std::uint16_t DgnEntityNumber(const Ref<IGrfObject>& Obj, const TMSCatlog& Catalog) = 0;
  virtual std::string DgnCellName(const Ref<IGrfObject>& Obj) = 0;
  virtual std::string GetDrawIdentFilter(const std::string& GrfTableName, int WinID, int SequenceType) = 0;
  virtual bool GetDrawIdentObject(const Ref<IGrfObject>& Obj, int WinID, int SequenceType) = 0;
  virtual TGrfIdt ExportGrfModifyIdt(const TGrfIdt& Idt) = 0;
  virtual bool CanFinish() = 0;
  // The DGN export's callbacks, bound to this object's (virtual) methods.
  virtual TGetTblName TblDgnName() = 0;
  virtual TAddStructTbl AddStructTbl() = 0;
  virtual TGetEntityNum EntityNum() = 0;
  virtual TGetNameCell NameCell() = 0;
  virtual bool AcceptPointingDevice(std::uint8_t PDAction, const Ref<IGrfObject>& Obj, int WinID, const TMapCoordF& P,
                                    TShiftState Shift) = 0;
  virtual bool AcceptSnap(const Ref<IGrfObject>& Obj, int WinID, const TSnapInfo& Info, const TMapCoordF& P) = 0;
  // The application's own drawing over a running edit (guides, neighbours), painted before the
  // edited object; the default draws nothing.
  virtual void OMEditDraw(IOperatingMode* /*Mode*/, IMapWindow* /*MapWin*/, const Ref<IMapCanvas>& /*MC*/) {}
  // A parameter of a point's mark ("name=value") as the object's information shows it to the
  // user: true with Text set (a Czech caption and the value in the user's format) for a parameter
  // the application writes; the default knows none, and the line stays as the object gives it.
  virtual bool PointParameterInfo(const TGrfIdt& /*Idt*/, const std::string& /*Name*/, const std::string& /*Value*/,
                                  std::string& /*Text*/) {
    return false;
  }
  // The creation along the street network: the query that finds the existing objects of the
  // laps (empty: the mode builds its own), the most objects one lap may be split into, whether
  // the application splits a lap itself (false from its split cancels the lap), and whether the
  // user chooses which of the objects found are deleted.
  virtual std::string GetSQLQueryForCBS(const TGrfIdt& Idt, const TStreetLapsInfo& LapsInfo) = 0;
  virtual std::uint8_t ObjectCountForCBS() = 0;
  virtual bool UseAppSeparationForCBS() = 0;
  virtual bool GetUseSelectDeletingCBS(const std::vector<TGrfIdt>& Idts) = 0;
  virtual bool AppSeparationForCBS(const TStreetLapInfo& LapInfo, TIntersections& Dest) = 0;
  virtual bool ValidExportLevel(std::uint16_t Level, const std::string& SuffixName) = 0;
  virtual TjivFields ExportShpDbDefFields(int ShpKind, std::uint16_t Level, bool ExportByLevels) = 0;
  // Fills the application's fields of an object's shapefile row Rec (of DataSource) from the
  // object and its record in SourceDb (none when its level has no database); false: no row.
  virtual bool ExportShpDbAddData(int ShpKind, const Ref<IGrfObject>& GrfObject, bool ExportByLevels,
                                  const Ref<IjivDataSource>& DataSource, const Ref<IDbFile>& SourceDb, void* Rec) = 0;
  virtual bool ExportFieldAccept(const Ref<IDbFile>& DbFile, int Kind, const TjivField& Field, std::uint16_t Level) = 0;
  // The value an export writes for a field of an object's record (the base: the record's own).
  virtual TjivValue ExportFieldValue(const Ref<IGrfObject>& Obj, const Ref<IDbFile>& SourceDb, const void* Rec,
                                     const std::string& FieldName) = 0;
  virtual void ExportGrfChangedIdt(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt) = 0;
  virtual bool ExportGrfModifyDbRec(const TGrfIdt& OldIdt, void* Rec) = 0;
  virtual void ImportChangedIdt(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt) = 0;
  virtual bool ImportDbRec(const TGrfIdt& OldIdt, void* Rec) = 0;
  virtual bool GetDataForWCEFromDbRec(const void* Rec, std::string& ValuesCodebook, std::string& UnitMeasure,
                                      double& CountUnitsMeasure) = 0;
  virtual std::string GetInvCisForPE(const TGrfIdt& Idt) = 0;
  virtual void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                     const std::string& Description) = 0;
  virtual Ref<IObjLinkTable> SetDefaultLinkTable() = 0;
  virtual std::string StyleFromDb(const TGrfIdt& Idt, std::int32_t Theme, const void* DbRec) = 0;
  virtual std::string LabelFromDb(const TGrfIdt& Idt, std::int32_t Theme, const void* DbRec) = 0;
  virtual void SpecialFilter(const std::string& FieldName, const std::string& Params, const std::string& Value,
                             const std::string& Symbol, std::string& Filter) = 0;
  virtual void RegisterNews(TStringList& List) = 0;
  virtual void ManageApplicationDb(const std::string& GrfTableName, bool CanCreate, bool CanRestructure) = 0;
  virtual std::string ShareAllowLocalize(const std::string& GrfTableName, const std::string& Password) = 0;
  virtual Ref<IMapObject> ShareLocalize(const std::string& GrfTableName, const std::string& Password,
                                        std::int32_t Number) = 0;
  virtual bool ShareAppMethod(const std::string& MethodName, std::string& Params) = 0;
  virtual bool ShareAllowLevel(const std::string& GrfTableName, const std::string& Password, std::uint16_t Level) = 0;
};

class TGrfAppInterface : public virtual IGrfAppInterfaceEx, public virtual TInterfacedObject {
public:
  explicit TGrfAppInterface(Ref<IGrfAppEnv> Env);
  ~TGrfAppInterface() override;

  // --- object model's contract ---
  void BeforeLabelPaint(const Ref<IGrfObject>& Obj, const TGrfDrawCfg& Cfg, std::string& Text) override;
  // The label text chosen by the object settings' label mode.
  virtual std::string LabelText(const Ref<IGrfObject>& Obj, const TGrfDrawCfg& Cfg);

  // --- levels ---
  std::string GetLevelSectionName(const std::string& Section) override;
  TGrfAppLevelSectionRecs LevelSections() override { return FSections; }
  int LevelCount() override { return static_cast<int>(FLevels.size()); }
  TGrfAppLevelRec GetLevelRec(int Index) override;
  int GetLevelIndex(std::uint16_t Level) override;
  TGrfAppLevelRec GetLevel(std::uint16_t Level) override;
  std::string GetLevelShortName(std::uint16_t Level) override;
  bool GetLevelExists(std::uint16_t Level) override { return GetLevelIndex(Level) >= 0; }
  void RegisterLevelSections(const TGrfAppLevelSectionRecs& Sections) override;
  void RegisterLevel(const TGrfAppLevelRec& Level) override;
  void RegisterLevels(const TGrfAppLevelRecs& Levels) override;
  // --- databases ---
  TGrfAppDatabaseRec GetDatabaseRec(int Index) override;
  bool GetPrimaryDatabaseExists(std::uint16_t Level) override { return GetPrimaryDatabaseIndex(Level) >= 0; }
  int DatabaseCount() override { return static_cast<int>(FDatabases.size()); }
  int PrimaryDatabaseCount() override;
  int GetPrimaryDatabaseIndex(std::uint16_t Level) override;
  std::vector<TWizardDataType> PrimaryDatabaseWizardTypes() override;
  void RegisterDatabase(std::uint16_t LevelNumber, const std::string& SuffixName, TVersion Version,
                        std::int32_t RecordSize, const TjivFields& FieldDef, const TjivIndices& IndexDef,
                        const TWizardFields& WizardDef, const std::string& ShortCut) override;
  Ref<IDbFile> PrimaryDatabase(const std::string& GrfTableName, const std::string& Password, std::uint16_t Level,
                               bool CanCreate, bool ShowMsg) override;
  Ref<IDbFile> PrimaryDatabaseAttach(const std::string& GrfTableName, const std::string& Password,
                                     std::uint16_t Level) override;
  Ref<IDbFile> PrimaryActiveDatabase(std::uint16_t Level, bool CanCreate, bool ShowMsg) override;
  Ref<IDbFile> PrimaryActiveDatabaseAttach(std::uint16_t Level) override;
  Ref<IDbFile> PrimaryWorkDatabase(std::uint16_t Level, bool CanCreate, bool ShowMsg) override;
  // The class that opens the databases of levels: TDbFile's opening, or an application's own
  // class's (session, database, graphic table, database table, password, definitions, version,
  // record size, open options, out error).
  using TDbFileOpener = std::function<Ref<IDbFile>(
      const std::string&, const std::string&, const std::string&, const std::string&, const std::string&,
      const TjivFields&, const TjivIndices&, const TWizardFields&, TVersion, int, TjivTableOpenOptions, TJivError&)>;
  TDbFileOpener CDbFile;
  // --- code books and companies ---
  int CodeBookCount() override { return static_cast<int>(FCodeBooks.size()); }
  TGrfAppCodeBookRec GetCodeBook(int Index) override;
  int GetCodeBookIndex(const std::string& Name) override;
  std::string CodeBookDataText(const std::string&, const Ref<IStream>&) override { return ""; }
  void RegisterCodeBooks(const TGrfAppCodeBookRecs& CodeBooks) override;
  void RegisterCodeFixItems(const TGrfAppCodeFixedItemRecs& Items) override;
  bool CodeBookEdit(TDBAction Action, TCodeBookRec& Rec, const std::string& Caption) override;
  int CompanyCount() override { return static_cast<int>(FCompanies.size()); }
  TAppCompanyRec GetCompany(int Index) override;
  int GetCompanyIndex(const std::string& Name) override;
  void RegisterCompanies(const TAppCompanyRecs& Companies) override;
  bool CodeBookDataEnabled(const std::string&, bool) override { return false; }
  int CodeBookDataImageIndex(const std::string&, const Ref<IStream>&, int) override { return -1; }
  bool CanDeleteCodeBookItem(const TCodeBookRec&) override { return true; }
  bool CanDeleteCompany(const std::string&, std::int32_t) override { return true; }
  // --- themes and registered styles ---
  int StyleThemeCount() override { return static_cast<int>(FStyleThemes.size()); }
  TGrfThemeRec GetStyleThemeRec(int Index) override;
  int GetStyleThemeIndex(std::int32_t Theme) override;
  std::string GetStyleThemeName(std::int32_t Theme) override;
  bool GetStyleThemeExists(std::int32_t Theme) override { return GetStyleThemeIndex(Theme) >= 0; }
  int LabelThemeCount() override { return static_cast<int>(FLabelThemes.size()); }
  TGrfThemeRec GetLabelThemeRec(int Index) override;
  int GetLabelThemeIndex(std::int32_t Theme) override;
  std::string GetLabelThemeName(std::int32_t Theme) override;
  bool GetLabelThemeExists(std::int32_t Theme) override { return GetLabelThemeIndex(Theme) >= 0; }
  void RegisterStyleTheme(std::int32_t Number, const std::string& Name) override;
  void RegisterStyleThemes(const TGrfThemeRecs& Themes) override;
  void StyleThemesClear() override { FStyleThemes.clear(); }
  void RegisterLabelTheme(std::int32_t Number, const std::string& Name) override;
  void RegisterLabelThemes(const TGrfThemeRecs& Themes) override;
  void LabelThemesClear() override { FLabelThemes.clear(); }
  int GetRegStyleCount(std::int32_t Theme) override;
  TGrfAppStyleRec GetRegStyleRec(std::int32_t Theme, int Index) override;
  int GetRegStyleIndex(std::int32_t Theme, const std::string& Name, TGrfKind Kind) override;
  bool RegStyleExists(std::int32_t Theme, const std::string& Name, TGrfKind Kind) override {
    return GetRegStyleIndex(Theme, Name, Kind) >= 0;
  }
  void RegStylesClear(std::int32_t Theme) override;
  void RegisterStyle(std::int32_t Theme, const TGrfAppStyleRec& Style) override;
  void RegisterStyle(std::int32_t Theme, const std::string& Name, const std::string& Description,
                     TGrfKind Kind) override;
  void RegisterStyles(std::int32_t Theme, const TGrfAppStyleRecs& Styles) override;
  void RegisterStyles(std::int32_t Theme, const std::string& NamePrefix, const std::string& DescriptionPrefix,
                      std::uint16_t Level, const std::string& CodeBook1, const std::string& CodeBook2,
                      const std::string& CodeBook3, TGrfKind Kind) override;
  void RegisterStyles(std::int32_t Theme, std::uint16_t Level, const std::string& CodeBook1,
                      const std::string& CodeBook2, const std::string& CodeBook3, TGrfKind Kind) override;
  void RegisterStylesCmCb(std::int32_t Theme, std::uint16_t Level, const std::string& CompanyCodeBook,
                          const std::string& CodeBook, TGrfKind Kind) override;
  void RegisterStylesCbCmCb(std::int32_t Theme, std::uint16_t Level, const std::string& CodeBook1,
                            const std::string& CompanyCodeBook, const std::string& CodeBook2, TGrfKind Kind) override;
  void RegisterStylesCmCm(std::int32_t Theme, std::uint16_t Level, const std::string& CompanyCodeBook1,
                          const std::string& CompanyCodeBook2, TGrfKind Kind) override;
  void DoRegisterStyles() override {}
  void DoRegisterLabels() override {}
  void StyleList(std::int32_t Theme, TStringList& List, TGrfKind Kind) override;
  bool StyleApply(std::int32_t Theme, const std::string& StyleName, const Ref<IGrfObject>& Obj) override;
  TStyleRec StyleFind(std::int32_t Theme, const std::string& StyleName, TGrfKind Kind) override;
  bool StyleExists(std::int32_t Theme, const std::string& StyleName, TGrfKind Kind) override;
  bool StyleDefined(std::int32_t Theme, const std::string& StyleName, TGrfKind Kind) override;
  // The length of a theme's buffer of registered styles (0 for an unregistered theme).
  int RegStyleCapacity(std::int32_t Theme);
  // --- actions, rights, file accesses ---
  void RegisterAction(TDBAction Action, const TDbActionRec& Def) override;
  void RegisterActions(const std::vector<TDbActionRec>& Defs) override;
  bool ActionExists(TDBAction Action) override;
  bool GetActionPermited(TDBAction Action) override;
  bool GetActionLevelPermited(TDBAction Action, std::uint16_t Level) override;
  bool GetWCEPermited(TDBAction Action) override;
  bool GetREMPermited(TDBAction Action) override;
  bool GetOtherPermited(const std::string&, TDBAction, const TGrfIdt&) override { return false; }
  bool GetUpdateFieldPermited(std::uint16_t Level, int FieldIndex, const std::string& FieldName) override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RegisterFileAccess(std::int32_t Number, const std::string& Name) override;
  void RegisteredFileAccesesList(TStringList& List) override;
  std::string FileAccessName(std::int32_t Number) override;
  bool FileAccessApp(const std::string& TableName, std::int32_t Number, std::string& LogText) override;
  bool FileAccessAction(const std::string& TableName, std::uint16_t Level, TDBAction Action,
                        std::string& LogText) override;
  bool FileAccessAnyAction(const std::string& TableName, TDBAction Action, std::string& LogText) override;
  bool FileAccessTool(const std::string& TableName, TFileAccessTools Tool, std::string& LogText) override;
  void FileAccessClear() override {
    FFileRightCache.clear();
    FLastFileRight = TLastFileRight{};
  }
  // The user's right of an action, through the per-action cache.
  bool HasActionRight(TDBAction Action);
  // The answer cached for a file-access key ("action\table\5003"): -1 true, 0 false, none absent.
  bool FileAccessCached(const std::string& Key, bool& Value) const;
  // --- action protocol ---
  bool PrepareAction(TDBAction Action, std::string& LogText) override;
  bool AcceptAction(TDBAction Action, std::string& LogText) override;
  bool AcceptObject(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& LogText) override;
  bool AcceptChanges(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& LogText) override;
  bool AcceptArchiveAction(TDBAction, const std::string&, std::string& LogText) override {
    LogText.clear();
    return true;
  }
  void BeginAction(TDBAction) override {}
  bool DbAdmin(TDBAction, Ref<IGrfObject>&, std::string&) override { return true; }
  void EndAction(TDBAction) override {}
  void ActionObjectsSort(const Ref<IMapObjects>& Objects) override;
  void ActionExecute(TDBAction Action) override;
  Ref<IGrfObject> ObjectForCreation(TDBAction Action, TGrfKind Kind, std::uint16_t Level) override;
  bool MakeNewIdt(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& LogText) override;
  // The area-of-influence test of an object.
  virtual bool SectorCheck(const Ref<IGrfObject>& Obj, std::string& LogText);
  // --- other hooks ---
  void Activate() override;
  void Deactivate() override;
  void AfterActivateApp() override;
  bool AcceptActiveFileChange(const Ref<IGrfFileCfg>&, std::string& LogText) override {
    LogText.clear();
    return true;
  }
  void AfterActiveFileChange() override;
  void BeforeDatabaseCreation(TDBAction Action, const Ref<IGrfObject>& Obj) override;
  void AfterDatabaseCreation(TDBAction, const Ref<IGrfObject>&) override {}
  void BeforeDatabaseUpdate(TDBAction Action, const Ref<IGrfObject>& Obj) override;
  void AfterDatabaseUpdate(TDBAction, const Ref<IGrfObject>&) override {}
  void ModifyOMGrfCreation(const Ref<IGrfObject>&, const Ref<IOperatingMode>&) override {}
  bool BeforeStnConnect(const Ref<IGrfObject>&, TStreetLap& Lap) override;
  bool BeforeAdrConnect(const Ref<IGrfObject>&, std::int32_t& Address) override {
    Address = 0;
    return true;
  }
  bool BeforeRdnConnect(const Ref<IGrfObject>&, TRoadLap& Lap) override {
    Lap = TRoadLap{};
    return true;
  }
  bool BeforeLgtConnect(const Ref<IGrfObject>&, std::string& InventoryNumber) override {
    InventoryNumber.clear();
    return true;
  }
  std::string ObjectName(const Ref<IMapObject>& Obj) override;
  std::string ObjectNameFictive(const TGrfIdt& Idt) override;
  TGrfSpecifMode GrfSpecifMode() override { return FGrfSpecifMode; }
  void SetGrfSpecifMode(TGrfSpecifMode Value) override { FGrfSpecifMode = Value; }
  std::string GrfSpecifAsText(std::int32_t Specif) override;
  bool SelectGrfSpecif(std::int32_t& Specif) override;
  TSpecialFilters RegisterSpecialFiltres(const std::string& FieldName) override;
  std::string SpecialDescription(const std::string& FieldName, const std::string& Params, const std::string& Value,
                                 const std::string& Symbol) override;
  bool SelectSpecial(const std::string& FieldName, const std::string& Params, std::string& Value,
                     const std::string& Symbol) override;
  int SpecialMaxLength(const std::string&, const std::string&) override { return 255; }
  virtual bool FilterStoredProc(const std::string& FieldName, const std::string& Filter, std::string& Text);
  bool DeleteSkipUnexistsObjects() override { return FDeleteSkipUnexistsObjects; }
  bool UseStationing() override { return FUseStationing; }
  void SetUseStationing(bool Value) override { FUseStationing = Value; }
  bool MakeDbLink() override { return false; }
  std::string DgnTableName(TGrfKind Kind, std::uint16_t Level, const TMSCatlog& Catalog) override;
  std::uint16_t DgnEntityNumber(const Ref<IGrfObject>& Obj, const TMSCatlog& Catalog) override;
  std::string DgnCellName(const Ref<IGrfObject>& Obj) override;
  std::string GetDrawIdentFilter(const std::string&, int, int) override { return ""; }
  bool GetDrawIdentObject(const Ref<IGrfObject>&, int, int) override { return true; }
  TGrfIdt ExportGrfModifyIdt(const TGrfIdt& Idt) override { return Idt; }
  bool CanFinish() override { return true; }
  TGetTblName TblDgnName() override;
  TAddStructTbl AddStructTbl() override;
  TGetEntityNum EntityNum() override;
  TGetNameCell NameCell() override;
  // The DGN table structure of a level: the fields of the level's primary database in the active
  // file that the export accepts, under their dBase names; nothing without a database link.
  virtual void DgnAddStructTable(TjivFields& Fields, TGrfKind Kind, std::uint16_t Level, const std::string& TblName);
  bool AcceptPointingDevice(std::uint8_t, const Ref<IGrfObject>&, int, const TMapCoordF&, TShiftState) override {
    return true;
  }
  bool AcceptSnap(const Ref<IGrfObject>&, int, const TSnapInfo&, const TMapCoordF&) override { return true; }
  std::string GetSQLQueryForCBS(const TGrfIdt&, const TStreetLapsInfo&) override { return ""; }
  std::uint8_t ObjectCountForCBS() override { return 1; }
  bool UseAppSeparationForCBS() override { return false; }
  bool GetUseSelectDeletingCBS(const std::vector<TGrfIdt>&) override { return false; }
  bool AppSeparationForCBS(const TStreetLapInfo&, TIntersections& Dest) override {
    Dest.clear();
    return true;
  }
  bool ValidExportLevel(std::uint16_t, const std::string&) override { return true; }
  TjivFields ExportShpDbDefFields(int, std::uint16_t, bool) override { return {}; }
  bool ExportShpDbAddData(int, const Ref<IGrfObject>&, bool, const Ref<IjivDataSource>&, const Ref<IDbFile>&,
                          void*) override {
    return true;
  }
  bool ExportFieldAccept(const Ref<IDbFile>&, int, const TjivField&, std::uint16_t) override { return true; }
  TjivValue ExportFieldValue(const Ref<IGrfObject>&, const Ref<IDbFile>& SourceDb, const void* Rec,
                             const std::string& FieldName) override {
    Ref<IjivDataSource> Source = SourceDb ? SourceDb->FetchDataSource() : nullptr;
    return Source && Rec ? Source->GetValue(Rec, FieldName) : TjivValue();
  }
  void ExportGrfChangedIdt(const TGrfIdt&, const TGrfIdt&) override {}
  bool ExportGrfModifyDbRec(const TGrfIdt&, void*) override { return true; }
  void ImportChangedIdt(const TGrfIdt&, const TGrfIdt&) override {}
  bool ImportDbRec(const TGrfIdt&, void*) override { return true; }
  bool GetDataForWCEFromDbRec(const void*, std::string&, std::string&, double&) override { return false; }
  std::string GetInvCisForPE(const TGrfIdt&) override { return ""; }
  void LoadConfiguration(const Ref<IMapCfgStorage>&, const std::string&) override {}
  void SaveConfiguration(const Ref<IMapCfgStorage>&, const std::string&) override {}
  void RegisterConfiguration(const Ref<ICfgReg>&, const std::string&, const std::string&) override {}
  Ref<IObjLinkTable> SetDefaultLinkTable() override { return nullptr; }
  std::string StyleFromDb(const TGrfIdt&, std::int32_t, const void*) override { return ""; }
  std::string LabelFromDb(const TGrfIdt&, std::int32_t, const void*) override { return ""; }
  void SpecialFilter(const std::string&, const std::string&, const std::string&, const std::string&,
                     std::string&) override {}
  void RegisterNews(TStringList&) override {}
  void ManageApplicationDb(const std::string&, bool, bool) override {}
  std::string ShareAllowLocalize(const std::string&, const std::string&) override { return ""; }
  Ref<IMapObject> ShareLocalize(const std::string&, const std::string&, std::int32_t) override { return nullptr; }
  bool ShareAppMethod(const std::string& MethodName, std::string& Params) override;
  bool ShareAllowLevel(const std::string& GrfTableName, const std::string& Password, std::uint16_t Level) override;

  const Ref<IGrfAppEnv>& Env() const { return FEnv; }

protected:
  // An error box of a registration or of a hook the application did not implement; the
  // application (or a test) may route it elsewhere.
  virtual void ErrorBox(const std::string& Text);
  virtual void WarningBox(const std::string& Text);
  // The box of a database that did not open.
  virtual void OpenErrorBox(const std::string& Database, const std::string& Table, const TJivError& Error);
  // The question before the registered levels are written into the active file.
  virtual bool Question(const std::string& Text);
  // The sections a file without sections takes: Ticked comes with one entry per registered
  // section (none ticked); false when the user cancels.
  virtual bool SelectLevelSections(std::vector<bool>& Ticked);
  // The registered levels with LevelSync into the active file, after the question.
  virtual void UpdateActiveFileLevels();
  // Theme synchronisation into the stored themes objects (style then label themes).
  virtual void UpdateStyleThemes();
  virtual void UpdateLabelThemes();
  // The file-access test of one rule kind and value.
  virtual bool FileAccessTest(const std::string& TableName, TFileAccessType Kind, std::int32_t Value,
                              std::string& LogText);

private:
  struct TStyleThemeEntry {
    std::int32_t Number = 0;
    std::string Name;
    TGrfAppStyleRecs Styles;  // a buffer with spare room beyond Count
    std::int32_t Count = 0;
    bool Sorted = false;
    // Built by the sort: the names folded to upper case, one after another, and where each
    // begins (Count + 1 offsets), so that a look-up reads one small block instead of a string
    // per step.
    std::string Keys;
    std::vector<std::uint32_t> KeyOffsets;
  };
  struct TFileAccessRight {
    std::int32_t Number = 0;
    std::string Name;
  };

  TStyleThemeEntry* FindStyleTheme(std::int32_t Theme);
  void AppendStyle(TStyleThemeEntry& Entry, const TGrfAppStyleRec& Style);
  void SortStyles(TStyleThemeEntry& Entry);
  void UpdateThemes(bool Labels);
  // The stored style objects of a theme: the common one of the table "Styles" and the user's
  // private one of "PrivateStyles"; none when the cache gives none.
  Ref<INVStyles> CommonStyles(std::int32_t Theme);
  Ref<INVStyles> PrivateStyles(std::int32_t Theme);
  // "<b>name (number)</b>"-free short name with number of a level, from the work file's levels.
  std::string WorkLevelName(std::uint16_t Level);
  bool ModuleEnabled(TAppModule Module);
  // The code-book items in the generators' order.
  struct TCodeItem {
    std::string Code;
    std::string Text;
  };
  std::vector<TCodeItem> FullCodeItems(const std::string& CodeBook);
  std::vector<TCodeItem> PlainCodeItems(const std::string& CodeBook);
  std::string ShortCaption(const std::string& CodeBook);
  void CompanySteps(std::int32_t Theme, const std::string& N1, const std::string& D1,
                    const std::string& CompanyCodeBook, const std::string& CodeBook, TGrfKind Kind);

  Ref<IGrfAppEnv> FEnv;
  TGrfAppLevelSectionRecs FSections;
  std::array<std::int32_t, 1024> FLevelIndex{};
  TGrfAppLevelRecs FLevels;
  TGrfAppDatabaseRecs FDatabases;
  TGrfAppCodeBookRecs FCodeBooks;
  TAppCompanyRecs FCompanies;
  // Sorted by key without regard to ASCII case: "kind\table\value" → the answer.
  std::map<std::string, bool, bool (*)(const std::string&, const std::string&)> FFileRightCache;
  // The last answer of FileAccessTest, for the same kind, table and value asked again: a move asks
  // it for every selected object, and the key's text and its search in the cache cost 1 500
  // instructions an object. Cleared with the cache.
  struct TLastFileRight {
    bool Valid = false;
    int Kind = 0;
    std::int32_t Value = 0;
    std::string TableName;
    bool Answer = false;
  } FLastFileRight;
  std::array<TRightCache, DbActionCount> FDbActionRightCache{};
  std::vector<TStyleThemeEntry> FStyleThemes;
  TGrfThemeRecs FLabelThemes;
  TGrfSpecifMode FGrfSpecifMode = gsmHide;
  bool FDeleteSkipUnexistsObjects = false;
  bool FUseStationing = false;
  std::vector<TFileAccessRight> FFileAccess;
  bool FActive = false;
};

// A field's name in a dBase table: a name longer than 10 characters becomes its first 8 and the
// field's index in two digits; upper case.
std::string DbfFieldName(const std::string& Name, int Index);

}  // namespace korvi
