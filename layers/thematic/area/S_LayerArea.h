#pragma once
// The thematic area layers: water areas and watercourses (WTR), green areas (GRN), the outline of
// the processed territory (CNT), the cadastral areas (CAD), the regions (REG), districts (TWS),
// municipalities (VLG), city districts (DST) and the areas of influence (SEC), which the users draw. They keep no edits in the map: each
// reads a tiled pile table ("<theme>_Pile") for drawing and identification, a graphic-object table
// ("<theme>_Obj") for building whole areas, and an attribute table for numbers and names.
//
// One class serves the family; TAreaMember says what differs between the members: the levels and
// their types, where an area's number is kept (the identity's Specif or its Number), whether the
// areas are drawn filled per level or as borders and labels in one style, and which tables exist.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/ObjAreaCfg.h"
#include "layers/grf/ObjLineCfg.h"
#include "layers/grf/ObjTextCfg.h"
#include "layers/grf/S_LayerComm.h"
#include "dbaccess/tables/S_CodeFile.h"
#include "layers/thematic/area/S_AreaFiles.h"
#include "shell/managers/M_Ident.h"

namespace korvi {

// One level type of a member: its base level, the covered level (0: none), its settings key and
// its Czech name.
struct TAreaLevelType {
  std::uint16_t Level = 0;
  std::uint16_t CoveredLevel = 0;
  const char* Key = "";
  const char* Name = "";
};

enum TAreaStyle : std::uint8_t {
  asFilled,   // areas filled per level type, labels per level type (water, green areas)
  asBorders,  // borders as lines and labels, one pen and one font (cadastral areas)
  asOutline,  // lines of one style, nothing to identify (the processed territory)
  asLevels,   // borders and labels in a style per level type, each type switched on its own (the
              // municipalities: ordinary areas and the areas of extended powers)
};

struct TAreaMember {
  TLayerType Kind = ltNone;
  const char* Sign = "";
  const char* Caption = "";      // the layer's display name
  const char* ElementName = "";  // one area, the identification page's head
  const char* Theme = "";        // "<Theme>_Pile", "<Theme>_Obj"
  const char* DataTable = "";    // the attribute table ("" for none)
  TAreaStyle Style = asFilled;
  bool NumberInSpecif = false;   // the number is the elements' Specif, not their Number
  std::vector<TAreaLevelType> Types;
  TAreaTableKind TableKind = atkNone;
  std::string PileTable() const { return std::string(Theme) + "_Pile"; }
  std::string ObjTable() const { return std::string(Theme) + "_Obj"; }
  // The level type of a level (base or covered), -1 when the level is not the member's.
  int TypeOfLevel(std::uint16_t Level) const;
  bool Covered(std::uint16_t Level) const;
};

const TAreaMember& WtrMember();
const TAreaMember& GrnMember();
const TAreaMember& CntMember();
const TAreaMember& CadMember();
const TAreaMember& RegMember();
const TAreaMember& TwsMember();
const TAreaMember& VlgMember();
const TAreaMember& DstMember();
const TAreaMember& SecMember();
// Every member, in the order of their registration.
const std::vector<const TAreaMember*>& AreaMembers();
// The member of a layer kind (nullptr when the kind is not one of them).
const TAreaMember* AreaMemberOf(TLayerType Kind);

class TLayerArea;

class TLayerAreaCfg : public TLayerConfig {
public:
  explicit TLayerAreaCfg(const TAreaMember& Member, TLayerArea* Layer = nullptr);
  void Detach() { FLayer = nullptr; }
  const TAreaMember& Member() const { return FMember; }

  bool GetDraw(int WinID) override { return Win(FDraw, WinID); }
  void SetDraw(int WinID, bool Value) override { SetWin(FDraw, WinID, Value); }
  // The territory outline keeps no identification switch.
  bool GetIdent(int WinID) override { return FMember.Style != asOutline && Win(FIdent, WinID); }
  void SetIdent(int WinID, bool Value) override {
    if (FMember.Style != asOutline) SetWin(FIdent, WinID, Value);
  }
  TLayerRenderQuality RenderQuality() override { return FRenderQuality; }
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void WDADefine(const Ref<IldItem>& RootItem) override;

  TMapScaleRange ScaleRange() const { return FScaleRange; }
  void SetScaleRange(const TMapScaleRange& Value) { FScaleRange = Value; }
  bool GetLabelDraw(int WinID) { return Win(FLabelDraw, WinID); }
  void SetLabelDraw(int WinID, bool Value) { SetWin(FLabelDraw, WinID, Value); }
  bool GetBorderDraw(int WinID) { return Win(FBorderDraw, WinID); }
  void SetBorderDraw(int WinID, bool Value) { SetWin(FBorderDraw, WinID, Value); }
  bool GetLevelDraw(int WinID, int Type);
  void SetLevelDraw(int WinID, int Type, bool Value);
  // The area display of a level: per style (surface, covered) for water, per type for green areas.
  Ref<IObjAreaCfg> GetDisplay(std::uint16_t Level);
  Ref<IObjAreaCfg> AreaDisplay(int Index) { return FAreas[static_cast<std::size_t>(Index)]; }
  int AreaDisplayCount() const { return static_cast<int>(FAreas.size()); }
  // The label display of a level type (the only one for borders).
  Ref<IObjTextCfg> GetLabelDisplay(int Type);
  Ref<IObjLineCfg> LineDisplay() { return FLine; }
  // The default area display of a level: the overview is drawn in it whatever the settings.
  TAreaCfg DefaultDisplay(std::uint16_t Level) const;

  // The levels drawn and identified in the window: per switched type its base and covered level.
  std::vector<std::uint16_t> LevelList(int WinID);

  // Per level type of a member of asLevels: border, label and identification switches, its line
  // and label display.
  bool GetLevelBorderDraw(int WinID, int Type) { return TypeWin(FLevelBorder, WinID, Type); }
  void SetLevelBorderDraw(int WinID, int Type, bool V) { SetTypeWin(FLevelBorder, WinID, Type, V); }
  bool GetLevelLabelDraw(int WinID, int Type) { return TypeWin(FLevelLabel, WinID, Type); }
  void SetLevelLabelDraw(int WinID, int Type, bool V) { SetTypeWin(FLevelLabel, WinID, Type, V); }
  bool GetLevelIdent(int WinID, int Type) { return TypeWin(FLevelIdent, WinID, Type); }
  void SetLevelIdent(int WinID, int Type, bool V) { SetTypeWin(FLevelIdent, WinID, Type, V); }
  Ref<IObjLineCfg> LevelLineDisplay(int Type);
  // The levels of asLevels read for drawing (a type drawn with its border or its label) and for
  // identification in the window.
  std::vector<std::uint16_t> DrawLevels(int WinID);
  std::vector<std::uint16_t> IdentLevels(int WinID);
  // A municipality chosen for localisation is shown as its area of extended powers (lmAuto).
  bool LocalizeExtended() const { return FLocalizationMode == 1; }
  void SetLocalizationMode(std::uint8_t Value) { FLocalizationMode = Value; }

  // The display tree's values.
  bool WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID);
  void WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value);

private:
  static bool Win(const TWindowCheck& C, int WinID) { return WinID >= 0 && WinID < 4 && C[WinID]; }
  static void SetWin(TWindowCheck& C, int WinID, bool Value) {
    if (WinID >= 0 && WinID < 4) C[WinID] = Value;
  }
  static bool TypeWin(const std::vector<TWindowCheck>& C, int WinID, int Type) {
    return Type >= 0 && Type < static_cast<int>(C.size()) && Win(C[static_cast<std::size_t>(Type)], WinID);
  }
  static void SetTypeWin(std::vector<TWindowCheck>& C, int WinID, int Type, bool Value) {
    if (Type >= 0 && Type < static_cast<int>(C.size())) SetWin(C[static_cast<std::size_t>(Type)], WinID, Value);
  }
  std::string AreaKey(int Index) const;
  TMapScaleRange DefaultScaleRange() const;

  const TAreaMember& FMember;
  TLayerArea* FLayer;
  TMapScaleRange FScaleRange{0, 0};
  TWindowCheck FDraw{true, true, true, true};
  TWindowCheck FIdent{true, true, true, true};
  TWindowCheck FLabelDraw{true, true, true, true};
  TWindowCheck FBorderDraw{true, true, true, true};
  std::vector<TWindowCheck> FLevelDraw;
  std::vector<TWindowCheck> FLevelBorder, FLevelLabel, FLevelIdent;
  std::vector<Ref<IObjLineCfg>> FLevelLines;
  std::uint8_t FLocalizationMode = 0;
  TLayerRenderQuality FRenderQuality = lrqCommon;
  std::vector<Ref<IObjAreaCfg>> FAreas;
  std::vector<Ref<IObjTextCfg>> FLabels;
  Ref<IObjLineCfg> FLine;
};

// The identification manager asks the layers that implement ILayerIdent.
class TLayerArea : public TLayerComm,
                   public virtual ILayerArea,
                   public virtual ILayerAreaSelect,
                   public virtual ILayerSec,
                   public virtual ILayerIdent {
public:
  explicit TLayerArea(const TAreaMember& Member);
  ~TLayerArea() override;
  static Ref<TLayerArea> CreateWithCfg(const TAreaMember& Member);

  const TAreaMember& Member() const { return FMember; }
  Ref<TLayerAreaCfg> Cfg() { return FAreaCfg; }
  // The database of the tables: the application-server client's unless set (the tests set it).
  void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
  std::string DatabaseName();

  void Activate() override;
  void Deactivate() override;
  // The areas of influence bring their commands with the settings of the log-in.
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  bool ExistsPileFile();
  bool ExistsObjFile();
  bool ExistsDataFile();
  Ref<IPileFile> PileFile() { return FPileFile; }
  Ref<IGrfFile> ObjFile() { return FObjFile; }
  Ref<TAreaDataFile> DataFile() { return FDataFile; }

  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Preview(const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  TReadResult FindText(const std::string& Text, const Ref<IMapObjects>& Objects) override;
  void ObjectInfo(const Ref<IGrfObject>& Obj, TStringList& Info) override;
  std::string ObjectName(const Ref<IGrfObject>& Obj) override;
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;
  using TLayerComm::ObjectName;
  Ref<IViewObject> GetObject(const TGrfIdt& Idt) override;
  TPalette DrawPalette(const std::string&) override;
  std::string DataFileInfo() override;

  // The whole area of a number: every object of the number on the member's levels (nil when
  // there is none, the number is 0 or the object table is missing).
  // Level 0 is the member's first level (the ordinary municipality; 121 its extended powers).
  Ref<IGrfObject> GetAreaObject(std::int32_t Number, std::uint16_t Level = 0);
  TAreaRec GetData(std::int32_t Number);
  // The number of the area of that name (letter case ignored), -1 when there is none.
  std::int32_t GetNumber(const std::string& Name);
  bool ExistsArea(std::int32_t Number);
  // The city districts' wards: the code list "Ward" of "District_Wrd".
  bool ExistsWardFile();
  std::string GetWardName(std::int32_t Ward, const std::string& Default);
  // The area a municipality chosen for localisation is shown as (the localisation mode decides).
  Ref<IGrfObject> LocalizedArea(std::int32_t Number);
  // The user's choice of an area in the list browser of the attribute table (regions and green
  // areas: of their code list), starting at Number; false when cancelled (Number unchanged), for a member without such a table, or when
  // the table cannot be opened (the error is shown).
  bool Select(std::int32_t& Number) override;
  // The user's choice of several areas in the multiple-selection browser, the areas of Numbers
  // marked at the start: true with the marked areas' numbers, false when cancelled (Numbers
  // unchanged), for a member without a list, or when a table cannot be opened (it is said).
  bool MultiSelect(std::vector<std::int32_t>& Numbers);
  // A city district's ward chosen in its code list, starting at Ward; false when cancelled, for
  // another member, or when the list is missing (said).
  bool SelectWard(std::int32_t& Ward);
  // The city districts' wards chosen the same way from their code list.
  bool MultiSelectWard(std::vector<std::int32_t>& Wards);

  // --- ILayerArea (the cadastral areas answer it) ---
  std::string GetName(std::int32_t Number, const std::string& Default) override;
  std::int32_t Locate(const Ref<IGrfObject>& GrfObj, double Share) override;
  TIntersections LineIntersection(const TLines& Lines) override;
  // The number of the area whose contours contain the point (the last read), 0 when none.
  std::int32_t LocatePoint(const TMapCoordF& Coord);
  // The same on one level of the member (the municipalities' ordinary or extended areas).
  std::int32_t LocateOnLevel(const Ref<IGrfObject>& GrfObj, double Share, std::uint16_t Level);
  std::int32_t LocatePointOnLevel(const TMapCoordF& Coord, std::uint16_t Level);
  TIntersections LineIntersectionOnLevel(const TLines& Lines, std::uint16_t Level);

  // --- ILayerSec (the areas of influence answer it; the other members find no area) ---
  bool SectorsExist() override;
  std::int32_t LocateSector(const TMapCoordF& Coord) override;
  std::string SectorName(std::int32_t Sector, const std::string& Default) override;
  bool HasRight(std::int32_t Sector) override;
  // The right path of an area: "Sec\" and its number.
  static std::string SectorRightPath(std::int32_t Sector);

private:
  bool Visible(bool Switch, const Ref<IMapCanvas>& Canvas);
  std::uint16_t MainLevel() const { return FMember.Types.empty() ? 0 : FMember.Types.front().Level; }

  const TAreaMember& FMember;
  Ref<TLayerAreaCfg> FAreaCfg;
  std::string FDatabaseName;
  Ref<IPileFile> FPileFile;
  Ref<IGrfFile> FObjFile;
  Ref<TAreaDataFile> FDataFile;
  Ref<ICodeFile> FWardFile;
  // The key of the change archive's listener that brings the areas of influence after an undo.
  int FReplayListener = 0;
};

// Registers the members' classes with the layer manager.
void RegisterAreaLayers();

}  // namespace korvi
