#pragma once
// The configuration of the vector layer of application files: the layer's own window switches
// and scale range, the attached files (each with its use flag, its file configuration and a
// handle of its object table attached for reading), the files' drawing order per map window, the
// active file, and four layer-wide options. The active level, kind and themes live in each file's
// configuration; this class routes them to the active file and refuses their change while an
// editing mode holds it.
//
// The object model already names the layer configuration's reduced contract ILayerGrfCfg
// (objects/I_ObjServices.h); the full one here is ILayerGrfCfgEx, which extends both it and the
// framework's ILayerConfig.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/R_DynArrays.h"
#include "layers/grf/I_VectorLayerCfgHost.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "objects/I_ObjServices.h"
#include "shell/paint/M_LayerConfig.h"

namespace korvi {

enum TDrawEditedObject : std::uint8_t { deoBasic, deoContour, deoHide };

struct TLayerGrfFileRec {
  bool Use = false;
  Ref<IGrfFileCfg> Cfg;
  Ref<IGrfFile> ReadCache;
};

class ILayerGrfCfgEx : public virtual ILayerConfig, public virtual ILayerGrfCfg {
public:
  using ILayerConfig::GetDrawCfg;
  using ILayerGrfCfg::GetDrawCfg;
  virtual TMapScaleRange ScaleRange() = 0;
  virtual Ref<IGrfFileCfg> GetFileCfg(int Index) = 0;
  virtual int FileCount() = 0;
  virtual bool GetFileUse(int Index) = 0;
  virtual void SetFileUse(int Index, bool Value) = 0;
  virtual Ref<IGrfFileCfg> ActiveFileCfg() = 0;
  virtual void SetActiveFileIndex(int Value) = 0;
  virtual int ActiveFileIndex() = 0;
  virtual TIntegerDynArray GetWindowFileOrder(int Index) = 0;
  virtual std::uint8_t ActiveKind() = 0;
  virtual std::uint16_t ActiveLevel() = 0;
  virtual void SetActiveKind(std::uint8_t Value) = 0;
  virtual void SetActiveLevel(std::uint16_t Value) = 0;
  virtual void SetActiveStyleTheme(std::int32_t Value) = 0;
  virtual void SetActiveLabelTheme(std::int32_t Value) = 0;
  virtual TDroKinds EnableKinds() = 0;
  virtual bool IgnoreOwnLock() = 0;
  virtual void SetIgnoreOwnLock(bool Value) = 0;
  virtual bool AutoActiveFileChange() = 0;
  virtual int GetFileIndex(const std::string& Name) = 0;
  virtual TDrawEditedObject DrawEditedObject() = 0;
  virtual void SetDrawEditedObject(TDrawEditedObject Value) = 0;
  virtual Ref<IGrfFile> GetFileReadCache(int Index) = 0;
  virtual std::int32_t MaxDrawEditedCount() = 0;
  virtual void Deactivate() = 0;
  virtual bool FileExists(const std::string& TableName) = 0;
  virtual void FileClear() = 0;
  virtual void FileAdd(bool Use, const std::string& TableName, const std::string& Password) = 0;
  virtual void FileDelete(const std::string& TableName) = 0;
  virtual std::string FilePassword(const std::string& TableName) = 0;
  virtual void UpdateActiveFile() = 0;
  virtual void UpdateActiveStyleTheme() = 0;
  virtual void UpdateActiveLabelTheme() = 0;
  virtual void UpdateActiveLevel() = 0;
};

class TLayerGrfCfg : public TLayerConfig, public virtual ILayerGrfCfgEx {
public:
  // Host stands for the layer and the managers around it; it must outlive the configuration.
  explicit TLayerGrfCfg(IVectorLayerCfgHost& Host);
  ~TLayerGrfCfg() override;

  // --- ILayerConfig ---
  bool GetDraw(int WinID) override { return WinOk(WinID) && FDraw[static_cast<std::size_t>(WinID)]; }
  void SetDraw(int WinID, bool Value) override { if (WinOk(WinID)) FDraw[static_cast<std::size_t>(WinID)] = Value; }
  bool GetIdent(int WinID) override { return WinOk(WinID) && FIdent[static_cast<std::size_t>(WinID)]; }
  void SetIdent(int WinID, bool Value) override { if (WinOk(WinID)) FIdent[static_cast<std::size_t>(WinID)] = Value; }
  TLayerRenderQuality RenderQuality() override { return FRenderQuality; }
  TGrfDrawCfg GetDrawCfg(const std::string& SharingName, const TJivFullName& Table) override;
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  // The layer's settings page, then the pages of each file in use.
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  // The layer's branch of the display tree: the layer, each file in use with its vertices,
  // themes, draw masks, label levels, levels and kinds.
  void WDADefine(const Ref<IldItem>& RootItem) override;
  // The tree's questions of an item of the branch, for a map window.
  bool WDALoadValue(TWdaActionType ActionType, IldItem* Item, int WinId);
  void WDASaveValue(TWdaActionType ActionType, IldItem* Item, int WinId, bool Value);
  TWdaOrder WDALoadOrder(IldItem* Item, int WinId);
  void WDASaveOrder(IldItem* Item, int WinId, const TWdaOrder& Value);

  // --- the object model's view ---
  std::int32_t ActiveStyleTheme() override;
  std::int32_t ActiveLabelTheme() override;
  void GetDrawCfg(const std::string& SharingName, const TJivFullName& Table, int WinID, TGrfDrawCfg& Cfg) override;

  // --- ILayerGrfCfgEx ---
  TMapScaleRange ScaleRange() override { return FScaleRange; }
  Ref<IGrfFileCfg> GetFileCfg(int Index) override;
  int FileCount() override { return static_cast<int>(FFiles.size()); }
  bool GetFileUse(int Index) override;
  void SetFileUse(int Index, bool Value) override;
  Ref<IGrfFileCfg> ActiveFileCfg() override;
  void SetActiveFileIndex(int Value) override;
  int ActiveFileIndex() override { return FActiveFileIndex; }
  TIntegerDynArray GetWindowFileOrder(int Index) override;
  std::uint8_t ActiveKind() override;
  std::uint16_t ActiveLevel() override;
  void SetActiveKind(std::uint8_t Value) override;
  void SetActiveLevel(std::uint16_t Value) override;
  void SetActiveStyleTheme(std::int32_t Value) override;
  void SetActiveLabelTheme(std::int32_t Value) override;
  TDroKinds EnableKinds() override;
  bool IgnoreOwnLock() override { return FIgnoreOwnLock; }
  void SetIgnoreOwnLock(bool Value) override { FIgnoreOwnLock = Value; }
  bool AutoActiveFileChange() override { return FAutoActiveFileChange; }
  int GetFileIndex(const std::string& Name) override;
  TDrawEditedObject DrawEditedObject() override { return FDrawEditedObject; }
  void SetDrawEditedObject(TDrawEditedObject Value) override { FDrawEditedObject = Value; }
  Ref<IGrfFile> GetFileReadCache(int Index) override;
  std::int32_t MaxDrawEditedCount() override { return FMaxDrawEditedCount; }
  void Deactivate() override;
  bool FileExists(const std::string& TableName) override { return GetFileIndex(TableName) >= 0; }
  void FileClear() override;
  void FileAdd(bool Use, const std::string& TableName, const std::string& Password) override;
  void FileDelete(const std::string& TableName) override;
  std::string FilePassword(const std::string& TableName) override;
  void UpdateActiveFile() override;
  void UpdateActiveStyleTheme() override;
  void UpdateActiveLabelTheme() override;
  void UpdateActiveLevel() override;

  // The display tree's order of the files in a window (positions in the list).
  void SetWindowFileOrder(int WinId, const TIntegerDynArray& Value);
  TIntegerDynArray StoredWindowFileOrder(int WinId) const;

private:
  static bool WinOk(int WinId) { return WinId >= 0 && WinId < 4; }
  bool IndexOk(int Index) const { return Index >= 0 && Index < static_cast<int>(FFiles.size()); }
  Ref<IGrfFileCfg> NewFileCfg(const std::string& TableName, const std::string& Password);
  // The file index of a display item (walking up to its "File" item), -1 for none.
  int ItemFileIndex(IldItem* Item);
  void SetItemHandlers(const Ref<IldItem>& Item, bool Values, bool Orders);
  // True (after the notice) when a blocking mode runs.
  bool Blocked(const std::string& Key, const std::string& Text);

  IVectorLayerCfgHost& FHost;
  TMapScaleRange FScaleRange{0, 20000};
  TWindowCheck FDraw{true, true, true, true};
  TWindowCheck FIdent{true, true, true, true};
  std::int32_t FActiveFileIndex = 0;
  std::vector<TLayerGrfFileRec> FFiles;
  std::array<TIntegerDynArray, 4> FFileOrder;
  TLayerRenderQuality FRenderQuality = lrqCommon;
  bool FIgnoreOwnLock = true;
  bool FAutoActiveFileChange = true;
  TDrawEditedObject FDrawEditedObject = deoBasic;
  std::int32_t FMaxDrawEditedCount = 100;
};

}  // namespace korvi
