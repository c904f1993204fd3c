#pragma once
// The configuration of one attached application file: in which map windows its objects are
// drawn, identified and labelled and in which scale ranges, which of its levels, level groups and
// kinds are shown and in which order, the active level, kind, themes and drawing mask, the
// single-style override, the drawing options, the highlighting of vertices and the label and
// stationing text sets. The vector layer's configuration keeps one per attached file; the layers
// of shared files and reference drawings make the same class with their own layer kind.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/R_DynArrays.h"
#include "config/R_WindowCheck.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "layers/grf/I_VectorLayerCfgHost.h"
#include "layers/grf/ObjTextCfg.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_GrfTypes.h"

namespace korvi {

// Which of a file's sequences a pass uses: painting, printing and preview draw, identification
// and search identify.
enum TGrfSequenceType : std::uint8_t { stDraw, stIdent };
enum TGrfLevelCfgType : std::uint8_t { lcDraw, lcIdent, lcLabelDraw };

// A group entry's Id is this plus the group's number; an entry in no group has exactly this as
// its Parent.
constexpr std::int32_t GrfGroupIdBase = 100000;
// The drawable kinds 1 to 9, and their order where a window names none.
constexpr int GrfKindCount = 9;
inline const std::vector<std::uint8_t> DefaultGrfKindOrder = {8, 7, 3, 5, 2, 9, 6, 4, 1};

struct TSpread {
  double Meters = 0;
  double Points = 0;
};
struct TSpreadCfg {
  TSpread Point{5, 5};
  TSpread Text{50, 50};
  TSpread LineStyle{2.5, 5};
};

struct TGrfLevelGroupeRec {
  std::int32_t Id = 0;
  std::string Name;
  std::int32_t Parent = 0;
  std::array<TWindowCheck, 3> Cfg{};  // by TGrfLevelCfgType
};
using TGrfLevelGroupeCfg = std::vector<TGrfLevelGroupeRec>;

struct TGrfKindCfgRec {
  TWindowCheck Draw{true, true, true, true};
  TWindowCheck Ident{true, true, true, true};
};
using TGrfKindsCfg = std::array<TGrfKindCfgRec, GrfKindCount>;  // kind k at k - 1

struct TGrfFileCfgRec {
  std::int32_t ActiveStyleTheme = 0;
  std::int32_t ActiveLabelTheme = 0;
  std::string ActiveDrawMask;
  bool DrawMasked = true;
  std::uint16_t ActiveLevel = 0;
  std::uint8_t ActiveKind = 1;
  TMapScaleRange ScaleRange{0, 0};
  TMapScaleRange LabelScaleRange{0, 10000};
  TSpreadCfg Spread;
  TGrfReadingOrder ReadingOrder = roLevel;
  TWindowCheck Draw{true, true, true, true};
  TWindowCheck Ident{true, true, true, true};
  TWindowCheck LabelDraw{true, true, true, true};
  TGrfLevelGroupeCfg Levels;
  std::array<TIntegerDynArray, 4> LevelOrder;
  TGrfKindsCfg Kinds;
  std::array<TGrfKinds, 4> KindOrder;
  bool AcceptExpiried = false;
};

struct TGrfVerticesCfgRec {
  TWindowCheck Draw{false, false, false, false};
  TMapScaleRange ScaleRange{0, 500};
  TPointType Symbol = ptFullCircle;
  TPointSize Size = ps3;
  TPaletteColor Color = 14;
  TOpacity Opacity = 255;
};

// The drawing options of a file that nobody configured.
TGrfObjectCfg DefaultGrfObjectCfg();
// The factory looks of object labels and of stationing texts.
TTextCfg DefaultGrfLabelCfg();
TTextCfg DefaultGrfStatCfg();

class IGrfFileCfg : public virtual IInterface {
public:
  virtual TJivFullName Table() = 0;
  virtual std::string DatabaseName() = 0;
  virtual std::string TableName() = 0;
  virtual std::string Password() = 0;
  virtual void SetPassword(const std::string& Value) = 0;
  virtual void SetTableName(const std::string& Value) = 0;
  virtual TJivFullName Style() = 0;
  virtual std::string StyleDatabaseName() = 0;
  virtual std::string StyleTableName() = 0;
  virtual std::string StylePassword() = 0;
  virtual void SetStyle(const TJivFullName& Value) = 0;
  virtual TMapScaleRange ScaleRange() = 0;
  virtual TMapScaleRange LabelScaleRange() = 0;
  virtual bool GetDraw(int WinId) = 0;
  virtual bool GetIdent(int WinId) = 0;
  virtual void SetDraw(int WinId, bool Value) = 0;
  virtual void SetIdent(int WinId, bool Value) = 0;
  virtual std::int32_t ActiveStyleTheme() = 0;
  virtual void SetActiveStyleTheme(std::int32_t Value) = 0;
  virtual std::int32_t ActiveLabelTheme() = 0;
  virtual void SetActiveLabelTheme(std::int32_t Value) = 0;
  virtual std::uint16_t ActiveLevel() = 0;
  virtual void SetActiveLevel(std::uint16_t Value) = 0;
  virtual std::uint8_t ActiveKind() = 0;
  virtual void SetActiveKind(std::uint8_t Value) = 0;
  virtual void SetCfg(const TGrfFileCfgRec& Value) = 0;
  virtual TGrfFileCfgRec Cfg() = 0;
  virtual std::string ActiveDrawMask() = 0;
  virtual void SetActiveDrawMask(const std::string& Value) = 0;
  virtual bool DrawMasked() = 0;
  virtual void SetDrawMasked(bool Value) = 0;
  virtual TSpreadCfg Spread() = 0;
  virtual TGrfReadingOrder ReadingOrder() = 0;
  virtual bool GetKindDraw(std::uint8_t Kind, int WinId) = 0;
  virtual bool GetKindIdent(std::uint8_t Kind, int WinId) = 0;
  virtual TGrfKinds GetKindOrder(int WinId) = 0;
  virtual void SetKindDraw(std::uint8_t Kind, int WinId, bool Value) = 0;
  virtual void SetKindIdent(std::uint8_t Kind, int WinId, bool Value) = 0;
  virtual void SetKindOrder(int WinId, const TGrfKinds& Value) = 0;
  virtual TGrfKinds GetKindSequence(TGrfSequenceType SequenceType, int WinId) = 0;
  virtual bool GetGroupeCfg(std::int32_t GroupId, int WinId, TGrfLevelCfgType CfgType) = 0;
  virtual void SetGroupeCfg(std::int32_t GroupId, int WinId, TGrfLevelCfgType CfgType, bool Value) = 0;
  virtual bool GetLevelCfg(std::int32_t Level, int WinId, TGrfLevelCfgType CfgType) = 0;
  virtual void SetLevelCfg(std::int32_t Level, int WinId, TGrfLevelCfgType CfgType, bool Value) = 0;
  virtual TIntegerDynArray GetLevelOrder(int WinId) = 0;
  virtual void SetLevelOrder(int WinId, const TIntegerDynArray& Value) = 0;
  virtual TWordDynArray GetLevelSequence(TGrfSequenceType SequenceType, int WinId) = 0;
  virtual bool GetLabelDraw(int WinId) = 0;
  virtual void SetLabelDraw(int WinId, bool Value) = 0;
  virtual TDroKinds EnableKinds() = 0;
  virtual TGrfObjectCfg ObjectCfg() = 0;
  virtual void SetObjectCfg(const TGrfObjectCfg& Value) = 0;
  virtual bool AcceptExpiried() = 0;
  virtual void SetAcceptExpiried(bool Value) = 0;
  virtual TGrfVerticesCfgRec Vertices() = 0;
  virtual bool GetVerticesDraw(int WinId) = 0;
  virtual void SetVerticesDraw(int WinId, bool Value) = 0;
  virtual void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                     const std::string& Description) = 0;
  virtual void Update() = 0;
};

class TGrfFileCfg : public virtual IGrfFileCfg, public virtual TInterfacedObject {
public:
  // Host answers the levels object and the application's level kinds; it must outlive the
  // configuration. Without one the file has no levels object and every kind is enabled.
  TGrfFileCfg(TLayerType LayerType, const std::string& DatabaseName, const std::string& TableName,
              const std::string& Password, const std::string& StyleDatabaseName, const std::string& StyleTableName,
              const std::string& StylePassword, IGrfFileCfgHost* Host = nullptr);

  TJivFullName Table() override { return FTable; }
  std::string DatabaseName() override { return FTable.DatabaseName; }
  std::string TableName() override { return FTable.TableName; }
  std::string Password() override { return FTable.Password; }
  void SetPassword(const std::string& Value) override { FTable.Password = Value; }
  void SetTableName(const std::string& Value) override { FTable.TableName = Value; }
  TJivFullName Style() override { return FStyle; }
  std::string StyleDatabaseName() override { return FStyle.DatabaseName; }
  std::string StyleTableName() override { return FStyle.TableName; }
  std::string StylePassword() override { return FStyle.Password; }
  void SetStyle(const TJivFullName& Value) override { FStyle = Value; }
  TMapScaleRange ScaleRange() override { return FCfg.ScaleRange; }
  TMapScaleRange LabelScaleRange() override { return FCfg.LabelScaleRange; }
  bool GetDraw(int WinId) override { return WinOk(WinId) && FCfg.Draw[Win(WinId)]; }
  bool GetIdent(int WinId) override { return WinOk(WinId) && FCfg.Ident[Win(WinId)]; }
  void SetDraw(int WinId, bool Value) override { if (WinOk(WinId)) FCfg.Draw[Win(WinId)] = Value; }
  void SetIdent(int WinId, bool Value) override { if (WinOk(WinId)) FCfg.Ident[Win(WinId)] = Value; }
  std::int32_t ActiveStyleTheme() override { return FCfg.ActiveStyleTheme; }
  void SetActiveStyleTheme(std::int32_t Value) override { FCfg.ActiveStyleTheme = Value; }
  std::int32_t ActiveLabelTheme() override { return FCfg.ActiveLabelTheme; }
  void SetActiveLabelTheme(std::int32_t Value) override { FCfg.ActiveLabelTheme = Value; }
  std::uint16_t ActiveLevel() override { return FCfg.ActiveLevel; }
  void SetActiveLevel(std::uint16_t Value) override { FCfg.ActiveLevel = Value; }
  std::uint8_t ActiveKind() override;
  void SetActiveKind(std::uint8_t Value) override { FCfg.ActiveKind = Value; }
  void SetCfg(const TGrfFileCfgRec& Value) override { FCfg = Value; }
  TGrfFileCfgRec Cfg() override { return FCfg; }
  std::string ActiveDrawMask() override { return FCfg.ActiveDrawMask; }
  void SetActiveDrawMask(const std::string& Value) override { FCfg.ActiveDrawMask = Value; }
  bool DrawMasked() override { return FCfg.DrawMasked; }
  void SetDrawMasked(bool Value) override { FCfg.DrawMasked = Value; }
  TSpreadCfg Spread() override { return FCfg.Spread; }
  TGrfReadingOrder ReadingOrder() override { return FCfg.ReadingOrder; }
  bool GetKindDraw(std::uint8_t Kind, int WinId) override;
  bool GetKindIdent(std::uint8_t Kind, int WinId) override;
  TGrfKinds GetKindOrder(int WinId) override;
  void SetKindDraw(std::uint8_t Kind, int WinId, bool Value) override;
  void SetKindIdent(std::uint8_t Kind, int WinId, bool Value) override;
  void SetKindOrder(int WinId, const TGrfKinds& Value) override;
  TGrfKinds GetKindSequence(TGrfSequenceType SequenceType, int WinId) override;
  bool GetGroupeCfg(std::int32_t GroupId, int WinId, TGrfLevelCfgType CfgType) override;
  void SetGroupeCfg(std::int32_t GroupId, int WinId, TGrfLevelCfgType CfgType, bool Value) override;
  bool GetLevelCfg(std::int32_t Level, int WinId, TGrfLevelCfgType CfgType) override;
  void SetLevelCfg(std::int32_t Level, int WinId, TGrfLevelCfgType CfgType, bool Value) override;
  TIntegerDynArray GetLevelOrder(int WinId) override;
  void SetLevelOrder(int WinId, const TIntegerDynArray& Value) override;
  TWordDynArray GetLevelSequence(TGrfSequenceType SequenceType, int WinId) override;
  bool GetLabelDraw(int WinId) override { return WinOk(WinId) && FCfg.LabelDraw[Win(WinId)]; }
  void SetLabelDraw(int WinId, bool Value) override { if (WinOk(WinId)) FCfg.LabelDraw[Win(WinId)] = Value; }
  TDroKinds EnableKinds() override;
  TGrfObjectCfg ObjectCfg() override { return FObjectCfg; }
  void SetObjectCfg(const TGrfObjectCfg& Value) override;
  bool AcceptExpiried() override { return FCfg.AcceptExpiried; }
  void SetAcceptExpiried(bool Value) override { FCfg.AcceptExpiried = Value; }
  TGrfVerticesCfgRec Vertices() override { return FVertices; }
  bool GetVerticesDraw(int WinId) override { return WinOk(WinId) && FVertices.Draw[Win(WinId)]; }
  void SetVerticesDraw(int WinId, bool Value) override { if (WinOk(WinId)) FVertices.Draw[Win(WinId)] = Value; }
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  // The file's settings pages are registered by the layer's settings pages.
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void Update() override;

  TLayerType LayerType() const { return FLayerType; }
  Ref<IObjTextCfg> LabelCfg() const { return FLabelCfg; }
  Ref<IObjTextCfg> StatCfg() const { return FStatCfg; }

private:
  static bool WinOk(int WinId) { return WinId >= 0 && WinId < 4; }
  static std::size_t Win(int WinId) { return static_cast<std::size_t>(WinId); }
  // The entry of that Id in the sorted list, or none.
  TGrfLevelGroupeRec* FindEntry(std::int32_t Id);
  bool EffectiveLevelCfg(std::int32_t Id, std::size_t WinId, TGrfLevelCfgType CfgType, int Depth);

  TLayerType FLayerType;
  TGrfFileCfgRec FCfg;
  Ref<IObjTextCfg> FLabelCfg;
  Ref<IObjTextCfg> FStatCfg;
  TJivFullName FTable;
  TJivFullName FStyle;
  TGrfObjectCfg FObjectCfg;
  TGrfVerticesCfgRec FVertices;
  IGrfFileCfgHost* FHost;
};

}  // namespace korvi
