#pragma once
// The configuration of the shared graphic files layer (sign "SGF"): the layer's own switches and
// scale range, a draw and an identification switch per sharing and map window, each window's
// order of sharings, and the display configuration of every file of every sharing (which comes
// from the sharing's definition, not from the layer's settings).
//
// The sharing list changes whenever the sharing table does, so nothing is stored by position:
// switches are kept under a key of the sharing's name (its ELF hash modulo 1 000 000, the place
// of a window number in a switch set) and orders as the names' full ELF hashes. A load maps them
// back onto the sharings of the moment; a renamed sharing starts switched off at the end.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/R_DynArrays.h"
#include "config/T_MapCfgStorage.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "shell/paint/M_LayerConfig.h"

namespace korvi {

// The layer's list of sharings in use, as the configuration sees it.
class ISgfSharingList {
public:
  virtual ~ISgfSharingList() = default;
  virtual int InfoCount() = 0;
  virtual std::string InfoName(int Index) = 0;
  virtual Ref<TMapCfgStorage> InfoCfg(int Index) = 0;
  // The first sharing whose name equals Name in upper case; -1 for none.
  virtual int InfoIndex(const std::string& Name) = 0;
};

// The key of a sharing's switches and the key of its place in an order.
std::int32_t SgfSwitchKey(const std::string& SharingName);
std::int32_t SgfOrderKey(const std::string& SharingName);
// A complete order of Count sharings: the stored indexes that are valid, each at its first
// place, then every other index ascending.
TIntegerDynArray CompleteSgfOrder(const TIntegerDynArray& Stored, int Count);
// Stored order keys mapped onto the sharings of Names: the first sharing of each key, once;
// keys without a sharing are dropped.
TIntegerDynArray SgfOrderFromKeys(const TIntegerDynArray& Keys, const std::vector<std::string>& Names);
// The last of the table names equal to Name with only a to z folded; -1 for none.
int SgfFileIndexOf(const std::vector<std::string>& TableNames, const std::string& Name);
// The sharing and table of a snapped shared object's table text "sharing\...\table": the text
// before the first "\" and after the last; a text without "\" is both.
void SplitSgfSnapTable(const std::string& Text, std::string& Sharing, std::string& Table);
// Whether the scale lies in the range (Max 0: no upper limit).
bool SgfInScaleRange(const TMapScaleRange& Range, double Scale);

struct TSgfSharingCfg {
  TWindowCheck Draw{};
  TWindowCheck Ident{};
  std::vector<Ref<IGrfFileCfg>> FileCfg;
};

class TLayerSgfCfg : public TLayerConfig, public IGrfFileCfgHost {
public:
  TLayerSgfCfg();
  ~TLayerSgfCfg() override;

  // The list the configuration maps its settings onto; the layer sets itself (it outlives the
  // configuration's use). Without one there are no sharings.
  void SetSharingList(ISgfSharingList* Value) { FList = Value; }
  // The prefix of the sharings' password key: the application's "SgfPasswordPrefix", ours
  // without it.
  static std::string PasswordPrefix();

  // --- ILayerConfig ---
  bool GetDraw(int WinID) override { return FDraw[Win(WinID)]; }
  void SetDraw(int WinID, bool Value) override { FDraw[Win(WinID)] = Value; }
  bool GetIdent(int WinID) override { return FIdent[Win(WinID)]; }
  void SetIdent(int WinID, bool Value) override { FIdent[Win(WinID)] = Value; }
  TLayerRenderQuality RenderQuality() override { return FRenderQuality; }
  TGrfDrawCfg GetDrawCfg(const std::string& SharingName, const TJivFullName& Table) override;
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void WDADefine(const Ref<IldItem>& RootItem) override;

  TMapScaleRange ScaleRange() const { return FScaleRange; }
  void SetScaleRange(const TMapScaleRange& Value) { FScaleRange = Value; }
  int SharingCount() const { return static_cast<int>(FSharing.size()); }
  bool GetSharingDraw(int SharingIndex, int WinId);
  bool GetSharingIdent(int SharingIndex, int WinId);
  void SetSharingDraw(int SharingIndex, int WinId, bool Value);
  void SetSharingIdent(int SharingIndex, int WinId, bool Value);
  TIntegerDynArray GetSharingOrder(int WinId);
  void SetSharingOrder(int WinId, const TIntegerDynArray& Value);
  // The first sharing of that name regardless of letter case; -1 for none.
  int GetSharingIndex(const std::string& SharingName);
  Ref<IGrfFileCfg> GetSharingFileCfg(int SharingIndex, int FileIndex);
  int GetSharingFileIndex(int SharingIndex, const std::string& TableName);
  bool FindFile(const std::string& SharingName, const std::string& TableName, int& FileIndex, int& SharingIndex);

  // The display tree's questions of an item of the branch (public for the tests).
  bool WDALoadValue(TWdaActionType ActionType, IldItem* Item, int WinId);
  void WDASaveValue(TWdaActionType ActionType, IldItem* Item, int WinId, bool Value);
  TWdaOrder WDALoadOrder(IldItem* Item, int WinId);
  void WDASaveOrder(IldItem* Item, int WinId, const TWdaOrder& Value);

  // --- IGrfFileCfgHost: the files' levels come from the graphic-object cache under ltSgf ---
  Ref<INVLevels> LevelsObject(TLayerType LayerType, const TJivFullName& Table, bool CanCreate) override;
  TGrfDefinitionKind DefinitionKind() override { return gdkNone; }
  bool RegisteredLevelKinds(std::uint16_t, TDroKinds&) override { return false; }
  bool GroupEditing() override { return false; }
  TPalette FilePalette(const TJivFullName& Table) override;

private:
  static std::size_t Win(int WinId) { return static_cast<std::size_t>(WinId & 3); }
  bool SharingOk(int Index) const { return Index >= 0 && Index < static_cast<int>(FSharing.size()); }
  std::string SharingName(int Index);
  void SetItemHandlers(const Ref<IldItem>& Item, bool Orders);

  ISgfSharingList* FList = nullptr;
  TMapScaleRange FScaleRange{0, 20000};
  TWindowCheck FDraw{};
  TWindowCheck FIdent{};
  TLayerRenderQuality FRenderQuality = lrqCommon;
  std::vector<TSgfSharingCfg> FSharing;
  std::array<TIntegerDynArray, 4> FOrder;
};

}  // namespace korvi
