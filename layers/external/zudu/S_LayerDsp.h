#pragma once
// TLayerDsp: the layer of the construction actions ("akce ZUDU", sign "DSP"). The drawings of all
// actions lie in one pile table "ZUDU", every element carrying the element kind, the ZUDU level
// and the number of its action; the register of the actions is TZuduDatFile, the levels and their
// groups are the code lists "DspLevels" and "DspGroups" of the code table "ZUDU_Code".
// TLayerDspCfg keeps the drawing and identification switches per map window, per level and group
// (a level is drawn only when every group above it is), per element type and per action, the
// level styles, the scale range and whether new actions are numbered automatically.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/tables/S_CodeFile.h"
#include "layers/external/zudu/S_ZuduDatFile.h"
#include "layers/grf/S_LayerComm.h"
#include "layers/grf/S_PileFile.h"
#include "layers/thematic/mapbase/S_LayerDIG.h"
#include "shell/paint/M_LayerConfig.h"
#include "objects/R_GrfAttr.h"
#include "shell/managers/M_Ident.h"

namespace korvi {

inline constexpr const char* ZuduPileTable = "ZUDU";
inline constexpr const char* ZuduCodeTable = "ZUDU_Code";
inline constexpr const char* ZuduLevelsCode = "DspLevels";
inline constexpr const char* ZuduGroupsCode = "DspGroups";
inline constexpr const char* ZuduKindLocationCode = "ZUDUKindLocation";
inline constexpr const char* ZuduActionIdKey = "ZUDUActionId";
// The Id of a group entry is this plus the group's number; this alone is the root.
inline constexpr std::int32_t ZuduGroupBase = 100000;

// The element types of the pile elements' kinds: 0 fill, 1 outline, 2 text.
enum TZuduElementType : std::uint8_t { zetFill = 0, zetDraw = 1, zetText = 2 };
inline constexpr int ZuduElementTypeCount = 3;
TZuduElementType ZuduKindType(std::uint8_t Kind);
const char* ZuduKindName(std::uint8_t Kind);
const char* ZuduTypeName(TZuduElementType Type);

// The style of a level with no stored one.
TPileAttr DefaultZuduLevelStyle();

struct TZuduLevelEntry {
  std::int32_t Id = 0;
  std::string Name;
  std::int32_t Parent = ZuduGroupBase;
  TWindowCheck Draw{true, true, true, true};
  TWindowCheck Ident{true, true, true, true};
};

class ILayerDspCfg : public virtual ILayerConfig {
public:
  virtual bool GetTypeDraw(TZuduElementType Type, int WinID) = 0;
  virtual bool GetTypeIdent(TZuduElementType Type, int WinID) = 0;
  virtual bool GetLevelDraw(std::int32_t Level, int WinID) = 0;
  virtual bool GetLevelIdent(std::int32_t Level, int WinID) = 0;
  virtual TPileAttr GetLevelStyle(std::int32_t Level) = 0;
  virtual TMapScaleRange ScaleRange() = 0;
  virtual bool GetActionDraw(std::int32_t Action) = 0;
  virtual void SetActionDraw(std::int32_t Action, bool Value) = 0;
  virtual int ActionDrawCount() = 0;
  virtual std::vector<std::uint16_t> GetLevelDrawSequence(int WinID) = 0;
  virtual std::vector<std::uint16_t> GetLevelIdentSequence(int WinID) = 0;
  virtual TPileKindArray GetKindDrawSequence(int WinID) = 0;
  virtual TPileKindArray GetKindIdentSequence(int WinID) = 0;
  virtual bool AutoEC() = 0;
  virtual std::string LevelName(std::int32_t Level, const std::string& Default, bool WithNumber, bool LongName,
                                const std::string& Separator) = 0;
  // The index in the entries of the first group named so (any case); -1 when none.
  virtual int GroupNumber(const std::string& GroupName) = 0;
  // Re-derives the action and level lists from the layer and the code table, keeping the switches.
  virtual void Update() = 0;
};

class TLayerDsp;

class TLayerDspCfg : public TLayerConfig, public virtual ILayerDspCfg {
public:
  explicit TLayerDspCfg(TLayerDsp* Layer = nullptr);
  void Detach() { FLayer = nullptr; }

  bool GetDraw(int WinID) override;
  void SetDraw(int WinID, bool Value) override;
  bool GetIdent(int WinID) override;
  void SetIdent(int WinID, bool Value) override;
  TLayerRenderQuality RenderQuality() override { return FRenderQuality; }
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void WDADefine(const Ref<IldItem>& RootItem) override;

  bool GetTypeDraw(TZuduElementType Type, int WinID) override;
  bool GetTypeIdent(TZuduElementType Type, int WinID) override;
  bool GetLevelDraw(std::int32_t Level, int WinID) override;
  bool GetLevelIdent(std::int32_t Level, int WinID) override;
  TPileAttr GetLevelStyle(std::int32_t Level) override;
  TMapScaleRange ScaleRange() override { return FScaleRange; }
  void SetScaleRange(const TMapScaleRange& Value) { FScaleRange = Value; }
  // The highlighting of the drawn elements' vertices.
  const TPileVerticesCfg& Vertices() const { return FVertices; }
  void SetVertices(const TPileVerticesCfg& Value) { FVertices = Value; }
  // The single style that draws every element alike when it is in use.
  Ref<IHighLightedCfg> MonoStyle() { return FMonoStyle; }
  bool GetActionDraw(std::int32_t Action) override;
  void SetActionDraw(std::int32_t Action, bool Value) override;
  int ActionDrawCount() override;
  std::vector<std::uint16_t> GetLevelDrawSequence(int WinID) override;
  std::vector<std::uint16_t> GetLevelIdentSequence(int WinID) override;
  TPileKindArray GetKindDrawSequence(int WinID) override;
  TPileKindArray GetKindIdentSequence(int WinID) override;
  bool AutoEC() override { return FAutoEC; }
  void SetAutoEC(bool Value) { FAutoEC = Value; }
  std::string LevelName(std::int32_t Level, const std::string& Default, bool WithNumber, bool LongName,
                        const std::string& Separator) override;
  int GroupNumber(const std::string& GroupName) override;
  void Update() override;

  // The entries as read: levels first (LevelCount of them), then groups.
  const std::vector<TZuduLevelEntry>& Levels() const { return FLevels; }
  int LevelCount() const { return FLevelCount; }
  // Builds the entries from the two code lists (the tests build them without a table).
  void SetLevelLists(const TCodeFileRecs& Levels, const TCodeFileRecs& Groups);
  void SetLevelSwitch(std::int32_t Id, int WinID, bool Draw, bool Value);
  void SetTypeSwitch(TZuduElementType Type, int WinID, bool Draw, bool Value);

  // The display tree's values (public for the tests, which answer the tree's handlers).
  bool WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID);
  void WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value);

private:
  int FindEntry(std::int32_t Id) const;
  bool LevelSwitch(std::int32_t Id, int WinID, bool Draw, int Depth);
  std::vector<std::uint16_t> SortedLevels();
  void LoadActions(const std::vector<std::int32_t>& StoredIds, const std::vector<std::uint8_t>& StoredDraw);

  TLayerDsp* FLayer;
  TMapScaleRange FScaleRange{0, 8000};
  TWindowCheck FDraw{true, true, true, true};
  TWindowCheck FIdent{false, false, false, false};
  TPileVerticesCfg FVertices;
  Ref<IHighLightedCfg> FMonoStyle = MakeRef<THighLightedSetting>(THighLightedCfgRec{});
  TLayerRenderQuality FRenderQuality = lrqCommon;
  bool FAutoEC = false;
  std::vector<std::int32_t> FActionsId;
  std::vector<bool> FActionsDraw;
  std::vector<TZuduLevelEntry> FLevels;
  int FLevelCount = 0;
  std::array<TWindowCheck, ZuduElementTypeCount> FTypeDraw{};
  std::array<TWindowCheck, ZuduElementTypeCount> FTypeIdent{};
  std::vector<TPileAttr> FLevelStyle;
};

class TLayerDsp : public TLayerComm, public virtual ILayerIdent {
public:
  TLayerDsp();
  ~TLayerDsp() override;
  static Ref<TLayerDsp> CreateWithCfg();

  Ref<ILayerDspCfg> Cfg() { return FDspCfg; }
  Ref<TLayerDspCfg> DspCfg() { return FDspCfg; }
  // The ZUDU database: the application's data database unless set (the tests set it).
  void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
  std::string DatabaseName();
  Ref<IPileFile> File() { return FFile; }
  Ref<IZuduDatFile> DatFile() { return FDatFile; }
  Ref<ICodeFile> CodeFile() { return FCodeFile; }

  bool ExistsObjFile();
  bool ExistsDatFile();
  const std::vector<std::int32_t>& Actions() const { return FActions; }
  const TPileKindArray& Kinds() const { return FKinds; }
  const std::vector<std::uint16_t>& Levels() const { return FLevels; }
  const TMapRectF& Rect() const { return FRect; }
  void ReloadInfo();
  // After the palette of the pile table was written elsewhere: the table is read again when next
  // drawn, and the maps are drawn with the new colours.
  void PaletteChanged();
  // After an action was created or deleted: the layer reloads and every other client is told to
  // (the server message of kind 8).
  void ActionsChanged();
  std::int32_t LastActionNumber();
  bool ActionExists(std::int32_t Action);
  bool EcExists(const std::string& Ec);
  bool ActionDatRead(std::int32_t Action, TZuduDatRec& Rec);
  bool ActionDatRead(const std::string& Ec, TZuduDatRec& Rec);
  bool ActionDatWrite(const TZuduDatRec& Rec);
  // The record alone (its drawing and documents stay).
  bool ActionDatDelete(std::int32_t Action);
  // Deletes the record, the drawing elements and the documents of the action in one transaction of
  // the ZUDU database: when any part fails nothing is deleted. False with the message shown.
  bool DeleteAction(std::int32_t Action);
  // A group object with the drawing of the action (its extent's outline alone when the action has
  // more than MaxObjs elements and MaxObjs is not 0); nothing for an unknown action.
  Ref<IGrfObject> FindAction(std::int32_t Action, int MaxObjs);
  // Deletes the elements whose action has no record; the number deleted, -1 on failure.
  int DeleteElementsNonexistentAction();
  std::string KindLocationName(std::int32_t Number, const std::string& Default);
  // Whether documents are linked to the action, and the browser of its documents ("ZUDU_Doc" on
  // the ZUDU database), read-only or editable.
  bool AnyDocument(std::int32_t Action);
  int DocumentCount(std::int32_t Action);
  void DocumentsBrowse(std::int32_t Action, bool Editable);

  void Activate() override;
  void Deactivate() override;
  // Loads the settings and registers the layer's commands with the log-in's GUI manager.
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;
  using TLayerComm::ObjectName;
  bool IsIdent(int WinID, const TSnapInfo& Info) override;
  TPalette DrawPalette(const std::string&) override;

private:
  void BuildInfo();
  void ApplyLevelStyle(IMapCanvas* Canvas, const TPalette& Palette, std::uint16_t Level, TPileAttr& Style);
  void ReportReadError(TTarget Target, TReadResult R);

  Ref<TLayerDspCfg> FDspCfg;
  Ref<IPileFile> FFile;
  Ref<IZuduDatFile> FDatFile;
  Ref<ICodeFile> FCodeFile;
  std::string FDatabaseName;
  TMapRectF FRect{};
  std::vector<std::int32_t> FActions;
  std::vector<std::uint16_t> FLevels;
  TPileKindArray FKinds;
};

// Registers the layer's class with the layer manager.
void RegisterDspLayer();

}  // namespace korvi
