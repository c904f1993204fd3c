#pragma once
// The types of the vector layer's application interface: object actions with their definitions
// (one table per process), the records of the registries (level sections, levels, databases,
// companies, registered styles), the application modules the actions need and the tools of the
// file-access rules.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "appserver/client/asmAppData.h"
#include "base/T_Common.h"
#include "base/T_JIV.h"
#include "base/T_SharedRecords.h"
#include "base/T_Wizard.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_GrfLayerState.h"  // TGrfSpecifMode, shared with the tables' display values
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapTypes.h"
#include "objects/nonvisual/T_ObjThemes.h"

namespace korvi {

// --- object actions ---------------------------------------------------------------------------
enum TDBAction : std::uint8_t {
  dbaNone, dbaCreate, dbaAutoCreate, dbaPresetCreate, dbaCreateByStn, dbaDropper, dbaGrfEdit,
  dbaEquidistant, dbaDuplicate, dbaTran, dbaAlign, dbaPlaceLabel, dbaStnConnect, dbaAdrConnect,
  dbaRdnConnect, dbaLgtConnect, dbaCut, dbaCopy, dbaAppPaste, dbaGrfPaste, dbaDelete, dbaGroup,
  dbaUngroup, dbaConvert, dbaLots, dbaListLots, dbaReduce, dbaArchive, dbaInfo, dbaDbShow,
  dbaDbHistory, dbaDbEdit, dbaDbUpdate, dbaExternalDbShow, dbaDocumentsShow, dbaDocumentsEdit,
  dbaSituation, dbaReport, dbaAppImport, dbaGrfImport, dbaShpImport, dbaDgnImport, dbaGrfExport,
  dbaShpExport, dbaDgnExport, dbaLock, dbaUnlock, dbaShowWCEWorking, dbaEditWCEWorking,
  dbaShowWCECapital, dbaEditWCECapital, dbaShowPE, dbaEditPE, dbaShowREM, dbaEditREM,
  dbaApp1, dbaApp2, dbaApp3, dbaApp4, dbaApp5, dbaApp6, dbaApp7, dbaApp8, dbaApp9, dbaApp10,
  dbaApp11, dbaApp12, dbaApp13, dbaApp14, dbaApp15, dbaApp16, dbaApp17, dbaApp18, dbaApp19, dbaApp20
};
constexpr int DbActionCount = 75;
constexpr int DbAppActionCount = 20;

using TDBActions = std::bitset<DbActionCount>;
TDBActions DbActions(std::initializer_list<TDBAction> Actions);

enum TDbActionMode : std::uint8_t { damButton, damSubMenu };
enum TDBActionCountTest : std::uint8_t { dacNone, dacMaxOne, dacOne, dacMore, dacMoreThanOne };
enum TDBActionLevelTest : std::uint8_t { dalNone, dalActive, dalWork, dalAll };
enum TDBActionLevelCountTest : std::uint8_t { dalcNone, dalcOneLevel };
enum TDBActionKindCountTest : std::uint8_t { dakcNone, dakcOneKind };
enum TDbActionFileAcces : std::uint8_t { dafReadOnly, dafReadWrite };
// Where a command is offered (bits); the identification window is atIdentWindow, apart from the
// display tree's switch of the same name.
enum : std::uint8_t { atMenu = 1, atMain = 2, atObjects = 4, atIdentWindow = 8, atBrowser = 16, atPopup = 32 };
using TDbActionAddTo = std::uint8_t;

struct TDbActionRec {
  std::string Name;  // empty: the action is not defined
  std::string Caption;
  TDbActionMode Mode = damButton;
  std::int32_t Icon = 0;
  std::int32_t IconCheck = 0;
  std::string ShortCut;
  TDBActionCountTest CountTest = dacNone;
  TDBActionLevelTest LevelTest = dalNone;
  TDBActionLevelCountTest LevelCountTest = dalcNone;
  TDroKinds Kinds = 0;  // empty: any kind
  TDBActionKindCountTest KindCountTest = dakcNone;
  TDbActionFileAcces FileAcces = dafReadOnly;
  TDbActionAddTo AddTo = 0;
  bool Share = false;
  bool Portable = false;
  bool DefaultForDblClick = false;
};

// The process's action table (shared by every application interface); it starts with the
// built-in definitions.
TDbActionRec& DbActionDef(TDBAction Action);
// Puts the built-in definitions back (a new application starting in the same process).
void ResetDbActionDefs();

// The set of the drawable kinds 1..9 given by their numbers.
TDroKinds DroKinds(std::initializer_list<int> Kinds);
constexpr TDroKinds AllDroKinds = 0x3FE;  // kinds 1..9
inline bool KindIn(TDroKinds Kinds, int Kind) { return Kind >= 0 && Kind < 16 && ((Kinds >> Kind) & 1) != 0; }
// "Bod", "Linie", ... for the drawable kinds; empty for any other.
std::string DroKindName(int Kind);

// --- application modules that the actions and registries ask for (the client's numbers) -----
constexpr TAppModule amDbHistory = 2, amDocuments = 3, amLocks = 4, amWCE = 7, amPE = 8, amREM = 9,
                     amSectorRights = 10, amFastReport = 13, amAutoCreate = 14, amImportGrf = 15,
                     amImportShp = 16, amImportDgn = 17, amStyleThemes = 23, amLabelThemes = 24,
                     amCompany = 31;  // amCodebook is the client's

// --- file-access tools ---------------------------------------------------------------------------
enum TFileAccessTools : std::uint8_t {
  fanNone, fanLevels, fanPalette, fanLinkTable, fanLinkDbTable, fanLinkDocSite, fanDef, fanCrossTest,
  fanArchive, fanSyncTest, fanFastDelete
};
// The tool's name in messages ("Vrstvy", ...); empty for fanNone.
std::string FileAccessToolName(TFileAccessTools Tool);

// --- registries ------------------------------------------------------------------------------
struct TGrfAppLevelSectionRec {
  std::string Section;
  std::string Name;
  std::string DefaultTableName;
};
using TGrfAppLevelSectionRecs = std::vector<TGrfAppLevelSectionRec>;

enum TGrfAppStreetLapMode : std::uint8_t {
  rlNone, rlAuto, rlAutoCross, rlUser, rlUserCross, rlForceUser, rlForceUserCross, rlNearAuto,
  rlNearAutoCross, rlNearUser, rlNearUserCross, rlNearForceUser, rlNearForceUserCross
};
enum TGrfAppAddressMode : std::uint8_t { adNone, adAuto, adUser, adForceUser };
enum TGrfAppTextLabelMode : std::uint8_t { tlNone, tlAuto, tlUser };

struct TGrfAppLevelRec {
  std::string Section;
  std::uint16_t Number = 0;
  std::string Name;  // a "\" path; its last part is the short name
  bool LevelSync = false;
  TDroKinds Kinds = 0;
  bool AllowEditAttributes = false;
  bool AllowEditParams = false;
  bool AllowEditLabelText = false;
  bool AllowMoreElements = false;
  TGrfAppStreetLapMode StreetLap = rlNone;
  TGrfAppAddressMode Address = adNone;
  TGrfAppTextLabelMode TextLabel = tlNone;
  std::string Style;
  TMapScaleRange DefaultScaleRange;
  TDBActions PermitActions;
};
using TGrfAppLevelRecs = std::vector<TGrfAppLevelRec>;

// What an unregistered level allows: every kind, and the actions of DefaultPermitActions.
TGrfAppLevelRec DefaultLevelRec(std::uint16_t Number);
const TDBActions& DefaultPermitActions();

struct TGrfAppDatabaseRec {
  std::uint16_t LevelNumber = 0;  // 0: not bound to a level
  std::string SuffixName;
  TVersion Version;
  std::int32_t RecordSize = 0;
  TjivFields FieldDef;
  TjivIndices IndexDef;
  TWizardFields WizardDef;
  std::string ShortCut;
};
using TGrfAppDatabaseRecs = std::vector<TGrfAppDatabaseRec>;

using TGrfAppCodeBookRecs = std::vector<TGrfAppCodeBookRec>;

// An item the application keeps fixed in a code book; Data absent: the item brings no data.
struct TGrfAppCodeFixedItemRec {
  std::string CodeBookName;
  std::int64_t ParentCode = 0;
  std::int64_t Code = 0;
  std::string Text;
  std::optional<std::string> Data;
};
using TGrfAppCodeFixedItemRecs = std::vector<TGrfAppCodeFixedItemRec>;

struct TCanBeDuplicateFieldsRec {
  bool Name = false;
  bool PersonName = false;
  bool RC = false;
};
struct TRequiredFieldsRec {
  bool PersonName = false;
  bool IC = false;
  bool RC = false;
  bool DIC = false;
  bool Street = false;
  bool Village = false;
  bool PSC = false;
};
struct TAppCompanyRec {
  std::string Name;
  std::string Caption;
  bool ReadOnly = false;
  bool IDEditable = false;
  bool PublicIDEditable = false;
  TCanBeDuplicateFieldsRec CanBeDuplicateFields;
  bool UseInStyle = false;
  TRequiredFieldsRec RequiredFields;
};
using TAppCompanyRecs = std::vector<TAppCompanyRec>;

struct TGrfAppStyleRec {
  std::string Name;
  std::string Description;
  TGrfKind Kind = 0;
};
using TGrfAppStyleRecs = std::vector<TGrfAppStyleRec>;

// One company of a company code book as the style generators read it.
struct TAppCompanyItem {
  std::int32_t Id = 0;
  std::string Name;
  std::string CodeBookCaption;
};
using TAppCompanyItems = std::vector<TAppCompanyItem>;

// The operating modes during which an object action may not start (the identification mode lets
// read-only actions through).
TOperatingModeTypes BusyOperatingModes();

// One line of a DGN export's level catalogue.
struct TMSCatlogRec {
  std::uint16_t LevelNumber = 0;
  std::string LevelName;
  std::string DbFileName;
  std::int32_t DbLink = 0;
};
using TMSCatlog = std::vector<TMSCatlogRec>;

class IGrfObject;
// The DGN export's callbacks into the application interface.
using TGetTblName = std::function<std::string(TGrfKind Kind, std::uint16_t Level, const TMSCatlog& Catalog)>;
using TAddStructTbl =
    std::function<void(TjivFields& Fields, TGrfKind Kind, std::uint16_t Level, const std::string& TblName)>;
using TGetEntityNum = std::function<std::uint16_t(const Ref<IGrfObject>& Obj, const TMSCatlog& Catalog)>;
using TGetNameCell = std::function<std::string(const Ref<IGrfObject>& Obj)>;

// A filter of the database browser's special filters.
struct TSpecialFilter {
  std::string Symbol;
  std::string Text;
  std::string WideText;
  std::string Filter;
};
using TSpecialFilters = std::vector<TSpecialFilter>;

}  // namespace korvi
