#pragma once
// TLayerDIG: the digitised map base (sign "DIG"). Its files are pile tables of the map-base
// database listed in "DigInfo"; those in use are drawn file by file into every map window that
// has the layer on, levels in the order of the level tree (TDigLevelList), with a style per level
// or the single mono style, and their elements are identified and named by their level.
// TLayerDigCfg keeps the switches per window, file, level group, level and element type, the
// level styles, the mono style and the vertex marks, and builds the map base's branch of the
// layer-display tree.
//
// The drawing order of levels depends only on the level list and the files' levels: it is
// sorted once when either changes (Update, a new file list), and a paint only filters it by the
// switches.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/grf/S_LayerComm.h"
#include "layers/grf/S_PileFile.h"
#include "layers/thematic/mapbase/R_DigLevels.h"
#include "layers/thematic/mapbase/S_DigInfo.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_PileStreams.h"

namespace korvi {

struct TDigInfo {
  std::string TableName;
  std::uint16_t Id = 0;
  bool Use = true;
  TPileFileGlobalInfo Info;
  Ref<IPileFile> ReadCache;
};
using TDigInfoArray = std::vector<TDigInfo>;

// The in-memory file of a row: extent in metres, kinds from their letters, levels from their
// text (no pile table attached).
TDigInfo DigInfoOfRec(const TDigInfoRec& Rec);

struct TPileVerticesCfg {
  TWindowCheck Draw{false, false, false, false};
  TMapScaleRange ScaleRange{0, 500};
  std::uint8_t Symbol = 7;  // full circle
  std::uint8_t Size = 1;
  std::uint16_t Color = 15;
  std::uint8_t Opacity = 255;
};

// The style a level without a stored one is drawn with.
TPileAttr DefaultDigLevelStyle();

class ILayerDigCfg : public virtual ILayerConfig {
public:
  virtual bool GetTypeDraw(std::uint8_t Type, int WinID) = 0;
  virtual bool GetTypeIdent(std::uint8_t Type, int WinID) = 0;
  virtual bool GetLevelDraw(std::int32_t Id, int WinID) = 0;
  virtual bool GetLevelIdent(std::int32_t Id, int WinID) = 0;
  virtual TPileAttr GetLevelStyle(std::int32_t Id) = 0;
  virtual TMapScaleRange ScaleRange() = 0;
  virtual TPileVerticesCfg Vertices() = 0;
  virtual int GetFileIndex(const std::string& TableName) = 0;
  virtual bool GetFileDraw(int Index, int WinID) = 0;
  virtual bool GetFileIdent(int Index, int WinID) = 0;
  virtual Ref<IHighLightedCfg> MonoStyle() = 0;
  virtual std::vector<std::uint16_t> GetLevelDrawSequence(int WinID) = 0;
  virtual std::vector<std::uint16_t> GetLevelIdentSequence(int WinID) = 0;
  virtual TPileKindArray GetKindDrawSequence(int WinID) = 0;
  virtual TPileKindArray GetKindIdentSequence(int WinID) = 0;
  virtual std::string LevelName(std::int32_t Id, const std::string& Default, const std::string& Separator,
                                bool LongName, bool WithNumber) = 0;
  virtual int GroupNumber(const std::string& Path) = 0;
  virtual void Update() = 0;
};

class TLayerDIG;

class TLayerDigCfg : public TLayerConfig, public virtual ILayerDigCfg {
public:
  struct TFileEntry {
    std::int32_t Id = 0;
    std::string Name;
    TWindowCheck Draw{true, true, true, true};
    TWindowCheck Ident{true, true, true, true};
  };
  struct TTypeEntry {
    TWindowCheck Draw{true, true, true, true};
    TWindowCheck Ident{true, true, true, true};
  };

  explicit TLayerDigCfg(TLayerDIG* Layer = nullptr);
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

  bool GetTypeDraw(std::uint8_t Type, int WinID) override;
  bool GetTypeIdent(std::uint8_t Type, int WinID) override;
  bool GetLevelDraw(std::int32_t Id, int WinID) override { return FLevels.LevelSwitch(Id, WinID, false); }
  bool GetLevelIdent(std::int32_t Id, int WinID) override { return FLevels.LevelSwitch(Id, WinID, true); }
  TPileAttr GetLevelStyle(std::int32_t Id) override;
  TMapScaleRange ScaleRange() override { return FScaleRange; }
  void SetScaleRange(const TMapScaleRange& Value) { FScaleRange = Value; }
  TPileVerticesCfg Vertices() override { return FVertices; }
  void SetVertices(const TPileVerticesCfg& Value) { FVertices = Value; }
  int GetFileIndex(const std::string& TableName) override;
  bool GetFileDraw(int Index, int WinID) override;
  bool GetFileIdent(int Index, int WinID) override;
  Ref<IHighLightedCfg> MonoStyle() override { return FMonoStyle; }
  std::vector<std::uint16_t> GetLevelDrawSequence(int WinID) override;
  std::vector<std::uint16_t> GetLevelIdentSequence(int WinID) override;
  TPileKindArray GetKindDrawSequence(int WinID) override;
  TPileKindArray GetKindIdentSequence(int WinID) override;
  std::string LevelName(std::int32_t Id, const std::string& Default, const std::string& Separator, bool LongName,
                        bool WithNumber) override {
    return FLevels.LevelName(Id, Default, Separator, LongName, WithNumber);
  }
  int GroupNumber(const std::string& Path) override { return FLevels.GroupNumber(Path); }
  void Update() override;

  // The entries, for the settings pages, the display tree and the tests.
  std::vector<TFileEntry>& Files() { return FFiles; }
  TDigLevelList& Levels() { return FLevels; }
  std::array<TTypeEntry, 3>& Types() { return FTypes; }
  std::vector<TPileAttr>& LevelStyles() { return FLevelStyle; }
  // Sorts the levels of the layer's files again (after the level list or the files changed).
  void LevelsChanged();
  // How often the levels were sorted: a paint must not sort them.
  int LevelSorts() const { return FLevelSorts; }

  // The display tree's values (public for the tests, which answer the tree's handlers).
  bool WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID);
  void WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value);

private:
  std::vector<std::uint16_t> FilterLevels(const std::vector<std::uint16_t>& Sorted, int WinID, bool Ident);
  void ReadLevelCodes();

  TLayerDIG* FLayer;
  TMapScaleRange FScaleRange{0, 8000};
  TWindowCheck FDraw{true, true, true, true};
  TWindowCheck FIdent{false, false, false, false};
  TPileVerticesCfg FVertices;
  TLayerRenderQuality FRenderQuality = lrqCommon;
  Ref<IHighLightedCfg> FMonoStyle;
  std::vector<TFileEntry> FFiles;
  TDigLevelList FLevels;
  std::array<TTypeEntry, 3> FTypes{};
  std::vector<TPileAttr> FLevelStyle;
  std::vector<std::uint16_t> FSortedLevels;
  int FLevelSorts = 0;
};

class TLayerDIG : public TLayerComm {
public:
  TLayerDIG();
  ~TLayerDIG() override;
  static Ref<TLayerDIG> CreateWithCfg();

  Ref<TLayerDigCfg> Cfg() { return FDigCfg; }
  // The databases: the map base's files and code list, and the configuration database of
  // "DigInfo" and "DigPalette"; the application-server client's unless set (the tests set them).
  void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
  void SetCfgDatabaseName(const std::string& Value) { FCfgDatabaseName = Value; }
  std::string DatabaseName();
  std::string CfgDatabaseName();

  TDigInfo GetInfo(int Index) const;
  int InfoCount() const { return static_cast<int>(FDigInfo.size()); }
  TPileKindArray Kinds() const { return FKinds; }
  std::vector<std::uint8_t> Types() const { return FTypes; }
  std::vector<std::uint16_t> Levels() const { return FLevels; }
  TPalette Palette() const { return FPalette; }

  // Reads the list of files in use from "DigInfo" (brought up to date when it is older); false
  // when the table cannot be opened (with the open-error box when ShowMsg).
  bool LoadInfoTable(bool ShowMsg = true);
  void ClearInfoTable();
  void LoadPalette();
  // Server message kind 6 and local edits: the list, the configuration and the display tree.
  void OnUpdateInfo();
  // Draws every map window again (after the files, levels or palette changed).
  void RedrawMaps();
  // Deletes the pile tables and their rows under the table lock of "DigInfo"; false when
  // nothing was deleted (no right "Tools\Dig\Files\Delete", the table not openable, locked by
  // another user).
  bool FileDelete(const std::vector<TJivFullName>& Tables);

  void Activate() override;
  void Deactivate() override;
  // The layer's action module joins the GUI manager of the log-in here: the layers activate
  // before that manager exists, and their settings load after it is made and before it starts.
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  std::string ObjectName(const Ref<IGrfObject>& Obj) override;
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;
  using TLayerComm::ObjectName;
  bool IsIdent(int WinID, const TSnapInfo& Info) override;
  TPalette DrawPalette(const std::string&) override { return FPalette; }

  // The list as the tests set it without a table (each file attached when Attach).
  void SetInfo(const TDigInfoArray& Infos);

  // Posts a server message to all clients; the start-up's client unless set (the tests count).
  static void SetMessagePoster(std::function<void(std::uint8_t Kind)> Poster);
  static void PostToAll(std::uint8_t Kind);

private:
  void RebuildUnions();
  void RebuildLayerDisplay();

  Ref<TLayerDigCfg> FDigCfg;
  std::string FDatabaseName;
  std::string FCfgDatabaseName;
  TDigInfoArray FDigInfo;
  std::vector<std::uint16_t> FLevels;
  TPileKindArray FKinds;
  std::vector<std::uint8_t> FTypes;
  TPalette FPalette;
};

// Server message kind: the map base's files or levels changed.
constexpr std::uint8_t DigInfoMessageKind = 6;

// Registers the layer's class with the layer manager.
void RegisterDigLayer();

}  // namespace korvi
