#pragma once
// The greenery application on the vector layer: one instance per log-in, the vector layer's
// application. At activation it registers the register's sections, levels, attribute tables,
// code books (with the prescribed contents of four of them), file access and actions; it names
// objects and special fields, keeps the application's configuration and settings page, its news,
// its styles and labels, and decides and dispatches its own actions.

#include <functional>
#include <memory>
#include <string>

#include "greenery/Korvi_MaskRun.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_SplitJoin.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "greenery/Korvi_VymeryRun.h"
#include "greenery/Korvi_WCEData.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"

namespace korvi {

class ILockMgr;

// One maintenance area record of the work file's area table, read for an action on its surface.
// The maintenance part gives it; the table is released and the record emptied with the object.
class IKorviUdrzbaArea {
public:
  virtual ~IKorviUdrzbaArea() = default;
  virtual std::int32_t Id() = 0;
  virtual std::int32_t Firm() = 0;
  virtual std::string Nazev() = 0;
  // The firm's name from the area table's firms.
  virtual std::string FirmName() = 0;
  // Where the area table lies (its records are locked there).
  virtual std::string DatabaseName() = 0;
  virtual std::string TableName() = 0;
  // Writes the record back with archiving, as one undo step of its own; false when refused.
  virtual bool Write() = 0;
};

// What the maintenance areas' object actions open in the maintenance part; each unset until that
// part comes, and an action that needs an unset one is not offered (hidden from the object menus).
struct TKorviUdrzbaHooks {
  // Opens the work file's area table (database, table, password) and reads the record of the
  // area; none when the table does not open or the record is not there.
  std::function<std::unique_ptr<IKorviUdrzbaArea>(const std::string& Database, const std::string& Table,
                                                  const std::string& Password, std::int32_t Id)>
      OpenArea;
  // The area dialog on the record read (Mode 2 view, 1 edit); true when the user confirmed.
  std::function<bool(IKorviUdrzbaArea& Area, int Mode)> AreaDlg;
  // The operations browser of the area, editable.
  std::function<void(IKorviUdrzbaArea& Area)> OperationsBrw;
  // Makes an area the maintenance toolbar's active area.
  std::function<void(std::int32_t Id)> SetActiveArea;
};

class IKorviGrfAppInterface : public virtual IGrfAppInterfaceEx {
public:
  virtual TKorviCfgRec Cfg() = 0;
  virtual void SetCfg(const TKorviCfgRec& Value) = 0;
  // The drawing and identification filter: an SQL condition, empty for none.
  virtual std::string ActiveFilter() = 0;
  virtual void SetActiveFilter(const std::string& Value) = 0;
  // The 32 attribute tables, in the order of the area summaries.
  virtual void RegisterDatabases() = 0;
  // Whether the maintenance graphic file (the configuration's "UdrzbaName") is the work file.
  virtual bool IsUdrzbaFileActive() = 0;
  // Whether a maintenance area is set active for new surfaces.
  virtual bool IsActiveUdrzbaSet() = 0;
  // The object's areas by slope class and over other planted kinds into the carry (levels with
  // such areas only), rounded as they are stored.
  virtual void VypocetVymer(const Ref<IGrfObject>& GrfObj, TCarryRec& Carry) = 0;
  // The greenery area the object lies in, with its administrator, maintainer and class, into the
  // carry (greenery objects only). Without an area the carry's area becomes 0 and the answer is
  // false, or true after a warning when Msg is set.
  virtual bool DohledaniOblasti(const Ref<IGrfObject>& GrfObj, TCarryRec& Carry, bool Msg) = 0;
};

class TKorviGrfAppInterface : public TGrfAppInterface, public virtual IKorviGrfAppInterface {
public:
  explicit TKorviGrfAppInterface(Ref<IGrfAppEnv> Env);

  TKorviCfgRec Cfg() override { return FCfg; }
  void SetCfg(const TKorviCfgRec& Value) override { FCfg = Value; }
  std::string ActiveFilter() override { return FActiveFilter; }
  void SetActiveFilter(const std::string& Value) override { FActiveFilter = Value; }
  void RegisterDatabases() override;
  bool IsUdrzbaFileActive() override;
  bool IsActiveUdrzbaSet() override { return ActiveUdrzbaArea && ActiveUdrzbaArea() != 0; }

  void Activate() override;
  void Deactivate() override;
  void DoRegisterStyles() override;
  void DoRegisterLabels() override;
  std::string ObjectName(const Ref<IMapObject>& Obj) override;
  std::string SpecialDescription(const std::string& FieldName, const std::string& Params, const std::string& Value,
                                 const std::string& Symbol) override;
  bool SelectSpecial(const std::string& FieldName, const std::string& Params, std::string& Value,
                     const std::string& Symbol) override;
  bool MakeDbLink() override { return true; }
  std::string GetDrawIdentFilter(const std::string&, int, int) override { return FActiveFilter; }
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void RegisterNews(TStringList& List) override;
  // The rights of the layer's actions and of the record items of every level with a mask.
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  // A greenery object's style key and label text from its record, by its level's mask runner.
  std::string StyleFromDb(const TGrfIdt& Idt, std::int32_t Theme, const void* DbRec) override;
  std::string LabelFromDb(const TGrfIdt& Idt, std::int32_t Theme, const void* DbRec) override;
  // The crown radius the masks write into a tree's and a shrub's mark ("Polomer", metres with
  // ".") reads "Poloměr koruny: 2,5 m" in the object's information.
  bool PointParameterInfo(const TGrfIdt& Idt, const std::string& Name, const std::string& Value,
                          std::string& Text) override;
  bool AcceptAction(TDBAction Action, std::string& LogText) override;
  void ActionExecute(TDBAction Action) override;
  // The maintenance areas' actions exist only while what they open is in the program (their hooks).
  bool ActionExists(TDBAction Action) override;
  // The attribute record of a greenery object around the vector layer's object actions: the
  // carried values and the level's mask on creation, geometry and record edits, street
  // reconnection and display; the record's deletion (a solitary tree may be kept as felled).
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& LogText) override;
  // The street lap the level's mask proposes from the object's record; false without a mask.
  bool BeforeStnConnect(const Ref<IGrfObject>& Obj, TStreetLap& Lap) override;
  void VypocetVymer(const Ref<IGrfObject>& GrfObj, TCarryRec& Carry) override;
  bool DohledaniOblasti(const Ref<IGrfObject>& GrfObj, TCarryRec& Carry, bool Msg) override;
  // What the look-up with its message says of an object outside every area: while the file has
  // no area at all (once a log-in), and when it has areas.
  static const char* const NoAreaText;
  static const char* const OutsideAreasText;
  // The area fields of the record buffer of the object's level recomputed from its geometry
  // (after a split or a join); a record stays as it was when its areas cannot be computed.
  void RecomputeRecordAreas(const Ref<IGrfObject>& GrfObj, void* Rec);
  // An object's asset-event data from its attribute record: the code values of its level's
  // linkage, the quantity (per slope class for the kinds split by slope) and its unit. False for a
  // level without asset events, and nothing is written; entries a level does not name are left.
  bool GetDataForWCEFromDbRec(const void* Rec, tWCE_ValuesCodebook* ValuesCodebook,
                              TWCE_CountUnitsMeasure* CountUnitsMeasure, tWCE_UnitMeasure* UnitMeasure);

  // --- the export hooks (Korvi_GrfAppExport.cpp) ---
  // A design-file link only for the object kinds of the level; the linked fields of the level.
  std::string DgnTableName(TGrfKind Kind, std::uint16_t Level, const TMSCatlog& Catalog) override;
  bool ExportFieldAccept(const Ref<IDbFile>& DbFile, int Kind, const TjivField& Field, std::uint16_t Level) override;
  // Coded fields go into design files as their stored codes.
  TjivValue ExportFieldValue(const Ref<IGrfObject>& Obj, const Ref<IDbFile>& SourceDb, const void* Rec,
                             const std::string& FieldName) override;
  TjivFields ExportShpDbDefFields(int ShpKind, std::uint16_t Level, bool ExportByLevels) override;
  // Fills the dBase row of an object from its attribute record read from SourceDb; always true.
  bool ExportShpDbAddData(int ShpKind, const Ref<IGrfObject>& GrfObject, bool ExportByLevels,
                          const Ref<IjivDataSource>& DataSource, const Ref<IDbFile>& SourceDb, void* Rec) override;

  // --- the maintenance hooks (Korvi_GrfAppUdrzba.cpp) ---
  // Keeps maintenance surfaces (level 210) and greenery objects apart: a surface is made only in
  // the maintenance file and only with an active maintenance area (its Specif), a greenery object
  // never in the maintenance file.
  Ref<IGrfObject> ObjectForCreation(TDBAction Action, TGrfKind Kind, std::uint16_t Level) override;
  // When the active file changed: the maintenance file keeps level 210 and no greenery level, any
  // other file every greenery level and not 210, each under its caption; a difference is put
  // right on the user's yes.
  void AfterActiveFileChange() override;
  // The style file gets the register's definitions before the themes are read from it, so that a
  // first start finds the file there.
  void AfterActivateApp() override;
  // Writes into the layer's style file the register's styles and point definitions it lacks
  // (greenery/Korvi_Styles.h); a greenery file's activation runs it.
  void InstallStyleDefinitions();
  // The maintenance areas' document links: shown with the view right, edited with the file access
  // to the maintenance databases and the edit right.
  bool GetOtherPermited(const std::string& TableName, TDBAction Action, const TGrfIdt& Idt) override;
  // Gives a new surface the look of its maintenance area (the area table's GetObject); unset while
  // the maintenance tables are not in the program, and the surface keeps the default look.
  std::function<bool(std::int32_t Area, const Ref<IGrfObject>& Obj)> UdrzbaAreaLook;

  // The prescribed items of SVAZITOST, EXISTUJE, TRIDA and PRISLUSNOSTSTROMU written where the
  // stored ones differ (activation runs it).
  void WriteFixedCodeBooks();
  // The maintenance toolbar's active maintenance area (0 for none); unset while the toolbar is
  // not in the program.
  std::function<std::int32_t()> ActiveUdrzbaArea;
  // The maintenance part's dialogs and area table for the object actions on surfaces.
  TKorviUdrzbaHooks Udrzba;
  // The names and the pickers of the special fields that the asset economics and the maintenance
  // own ("Firm": a firm, "IdUdrzba": a maintenance area of the work file); unset while those parts
  // are not in the program, and such a field shows its number and is not picked.
  std::function<std::string(const std::string& FieldName, std::int32_t Number)> SpecialName;
  std::function<bool(const std::string& FieldName, std::int32_t& Number)> SpecialPick;

  // The object actions on a maintenance surface (the first object of the work selection):
  // the area record viewed (with the maintenance view right), edited, its operations edited (each
  // with the area record locked), the area made active, the surface moved into the active area.
  void InfoUdrzba();
  void EditUdrzba();
  void EditUdrzbaOperace();
  void NastavUdrzbuAktivni();
  void ZaraditObjektDoAktivniUdrzby();
  // A test hook asked at each write of moving a surface ("add", "delete", "commit"); false makes
  // that write count as failed.
  std::function<bool(const std::string& Step)> OnUdrzbaWrite;

  // What the application reaches in other parts of the program; each unset while that part is not
  // in the program, and the step that needs it is skipped.
  // The level's record mask (none: no level has a mask; the log-in sets the masks of the program).
  TMaskDlgForLevel MaskDlgForLevel;
  // The cadastral area and the city district an object lies in (Locate on their layers with the
  // share 0.5); unset while the layer is absent, and the carry field stays 0.
  std::function<std::int32_t(const Ref<IGrfObject>&, double)> LocateCadaster;
  std::function<std::int32_t(const Ref<IGrfObject>&, double)> LocateDistrict;
  // Copies an object's document links to another key in the document-link table of the
  // application "applic" (database, password, table name, from, to).
  std::function<void(const std::string&, const std::string&, const std::string&, const TGrfIdt&, const TGrfIdt&)>
      CopyDocumentLinks;
  // Draws an object again in every map window.
  std::function<void(const Ref<IGrfObject>&)> RedrawObject;
  // The asset economics' end of the asset-event set-up: its own code books' prescribed items and
  // its action module registered with the GUI manager.
  std::function<void()> RegisterWCEActions;

  // Split and join run in the map framework the host gives (the program gives the map's, tests a
  // double); without one their commands say that this program cannot do them.
  void SetEditHost(std::unique_ptr<IKorviEditHost> Host);
  // "A_Split": the first work object divided along the cuts the user makes in its editing mode.
  void Split();
  // "A_Join": the work selection merged into its first object in the editing mode.
  void Join();

  // Carries the last area look-up found: the area's object number and the measure of the object
  // inside it.
  std::int32_t LocOblast() const { return FLocOblast; }
  double OblSize() const { return FOblSize; }

protected:
  // Information and warning boxes of the own actions; tests route them elsewhere.
  virtual void InfoBox(const std::string& Text);
  virtual void WarnBox(const std::string& Text);
  // The map message log's warning and remembered-answer question.
  virtual void MapWarning(const std::string& Key, const std::string& Text);
  virtual bool MapConfirm(const std::string& Key, const std::string& Text);
  // The work file's opener for the area computation: the vector layer's work file, anew each time.
  virtual TVymeryWorkFile AreasWorkFile();
  // The lock manager of the database tools (none: nothing to lock against).
  virtual Ref<ILockMgr> UdrzbaLockMgr();
  // Takes a key out of the vector layer's selection file.
  virtual void SelectionDelete(const TGrfIdt& Idt);

public:
  // The carry's street lap from the object's application data ("StreetNumber", "Crossing1",
  // "Crossing2"; a text that is no number gives 0).
  static void CarryStreet(const Ref<IGrfObject>& Obj, TCarryRec& Carry);

private:
  std::string AreaName(std::int32_t Number);
  // The last part of a code book's caption, as the style descriptions give it.
  std::string CodeBookShortCaption(const std::string& CodeBook);
  // The surface of the work selection and its area record for the maintenance actions.
  std::unique_ptr<IKorviUdrzbaArea> UdrzbaAreaOfSurface();
  // EditUdrzba and EditUdrzbaOperace: the area record locked around Work.
  void WithLockedUdrzbaArea(TDBAction Action, const std::function<void(IKorviUdrzbaArea&)>& Work);
  // The asset-event set-up of activation (module 7 only).
  void SetUpWCE();
  void FillWCELinkage();
  void CarryPlace(const Ref<IGrfObject>& Obj, TCarryRec& Carry, bool Cadaster, bool District);
  // The three splits of the object, unrounded; false when the work file could not be opened.
  bool ComputeSplits(const Ref<IGrfObject>& Obj, TCarryRec& Carry);
  bool RunMask(TMaskActionType Action, Ref<IGrfObject>& Obj, const TCarryRec& Carry, bool& Result);
  // The record of a deleted object goes with it; false with the reason when it cannot.
  bool DeleteRecord(const Ref<IGrfObject>& Obj, std::string& LogText);
  // Keeps a deleted solitary tree as a felled one; false when the copy failed.
  bool CopyToFelled(const Ref<IGrfObject>& Tree, const Ref<IKorviGrfDbFile>& Trees);

  std::int32_t FLocOblast = 0;     // the area found by the last look-up
  bool FNoAreaTold = false;        // the user was told that the file has no area yet
  double FOblSize = 0;             // the measure of the object inside it
  TKorviCfgRec FCfg;
  std::string FActiveFilter;
  Ref<IDbFile> FDbOblast;          // the areas' attribute table, opened on first use
  std::unique_ptr<IKorviEditHost> FEditHost;
  std::unique_ptr<TKorviSplitJoin> FSplitJoin;
};

}  // namespace korvi
