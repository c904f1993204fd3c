#pragma once
// The configuration of the reference layer (sign "REF"): read-only background drawings kept as
// graphic tables in the layer's database. It holds the layer's own switches (draw and identify
// per window, scale range, render quality), the attached files (each with its use flag, its
// display configuration and a handle of its table attached for public reading), and the order in
// which each map window draws them. Passwords of the files are stored enciphered under a key of
// the layer's prefix, the table and the user.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/R_DynArrays.h"
#include "layers/grf/I_VectorLayerCfgHost.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "shell/paint/M_LayerConfig.h"

namespace korvi {

struct TRefFileItem {
  bool Use = false;
  Ref<IGrfFileCfg> Cfg;
  Ref<IGrfFile> ReadCache;
};

class ILayerRefCfg : public virtual ILayerConfig {
public:
  virtual TMapScaleRange ScaleRange() = 0;
  virtual void SetScaleRange(const TMapScaleRange& Value) = 0;
  virtual Ref<IGrfFileCfg> GetFileCfg(int Index) = 0;
  virtual bool GetFileUse(int Index) = 0;
  virtual void SetFileUse(int Index, bool Value) = 0;
  // The window's clean drawing order: the stored entries that name distinct files in use, then
  // every other file in use in list order.
  virtual TIntegerDynArray GetWindowFileOrder(int WinId) = 0;
  virtual void SetWindowFileOrder(int WinId, const TIntegerDynArray& Value) = 0;
  virtual int FileCount() = 0;
  // The first file whose table name equals Name up to the case of a to z; -1 for none.
  virtual int GetFileIndex(const std::string& Name) = 0;
  virtual Ref<IGrfFile> GetFileReadCache(int Index) = 0;
  virtual void Deactivate() = 0;
  virtual void FileClear() = 0;
  virtual void FileAdd(bool Use, const std::string& TableName, const std::string& Password) = 0;
  virtual void FileDelete(int Index) = 0;
  virtual std::string FilePassword(const std::string& TableName) = 0;
};

class TLayerRefCfg : public TLayerConfig, public virtual ILayerRefCfg, public IGrfFileCfgHost {
public:
  TLayerRefCfg();
  ~TLayerRefCfg() override;

  // The database of the reference files (the application server's graphic database unless set),
  // the user whose key enciphers the passwords and the key's prefix (the installation's
  // "RefPasswordConstant", our own default without it). The tests set them.
  void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
  std::string DatabaseName();
  void SetUserName(const std::string& Value) { FUserName = Value; }
  std::string UserName();
  std::string PasswordConstant();
  // The key a file's password is enciphered with for the current user.
  std::string PasswordKey(const std::string& TableName);

  // --- ILayerConfig ---
  bool GetDraw(int WinID) override { return WinOk(WinID) && FDraw[static_cast<std::size_t>(WinID)]; }
  void SetDraw(int WinID, bool Value) override {
    if (WinOk(WinID)) FDraw[static_cast<std::size_t>(WinID)] = Value;
  }
  bool GetIdent(int WinID) override { return WinOk(WinID) && FIdent[static_cast<std::size_t>(WinID)]; }
  void SetIdent(int WinID, bool Value) override {
    if (WinOk(WinID)) FIdent[static_cast<std::size_t>(WinID)] = Value;
  }
  TLayerRenderQuality RenderQuality() override { return FRenderQuality; }
  // The palette and the link table of the file, its object settings when it is attached; no
  // styles (reference files have no style table of their own).
  TGrfDrawCfg GetDrawCfg(const std::string& SharingName, const TJivFullName& Table) override;
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void WDADefine(const Ref<IldItem>& RootItem) override;

  // --- ILayerRefCfg ---
  TMapScaleRange ScaleRange() override { return FScaleRange; }
  void SetScaleRange(const TMapScaleRange& Value) override { FScaleRange = Value; }
  Ref<IGrfFileCfg> GetFileCfg(int Index) override;
  bool GetFileUse(int Index) override;
  void SetFileUse(int Index, bool Value) override;
  TIntegerDynArray GetWindowFileOrder(int WinId) override;
  void SetWindowFileOrder(int WinId, const TIntegerDynArray& Value) override;
  int FileCount() override { return static_cast<int>(FFiles.size()); }
  int GetFileIndex(const std::string& Name) override;
  Ref<IGrfFile> GetFileReadCache(int Index) override;
  void Deactivate() override;
  void FileClear() override;
  void FileAdd(bool Use, const std::string& TableName, const std::string& Password) override;
  void FileDelete(int Index) override;
  std::string FilePassword(const std::string& TableName) override;
  // A new password for the attached file at Index: its settings take it and its table is attached
  // again with it, in the same place of the list.
  void SetFilePassword(int Index, const std::string& Password);
  // The order as stored (not cleaned).
  TIntegerDynArray StoredWindowFileOrder(int WinId) const;

  // The display tree's questions of an item of the branch (public for the tests).
  bool WDALoadValue(TWdaActionType ActionType, IldItem* Item, int WinId);
  void WDASaveValue(TWdaActionType ActionType, IldItem* Item, int WinId, bool Value);
  TWdaOrder WDALoadOrder(IldItem* Item, int WinId);
  void WDASaveOrder(IldItem* Item, int WinId, const TWdaOrder& Value);
  // The file of an item: the "File" item on the way up to the root; -1 for none.
  int FileIndexOfItem(IldItem* Item);

  // --- IGrfFileCfgHost: the files' levels come from the graphic-object cache under ltRef ---
  Ref<INVLevels> LevelsObject(TLayerType LayerType, const TJivFullName& Table, bool CanCreate) override;
  TGrfDefinitionKind DefinitionKind() override { return gdkNone; }
  bool RegisteredLevelKinds(std::uint16_t, TDroKinds&) override { return false; }
  bool GroupEditing() override { return false; }
  TPalette FilePalette(const TJivFullName& Table) override;

private:
  static bool WinOk(int WinId) { return WinId >= 0 && WinId < 4; }
  bool IndexOk(int Index) const { return Index >= 0 && Index < static_cast<int>(FFiles.size()); }
  TRefFileItem NewItem(bool Use, const std::string& TableName, const std::string& Password);
  void SetItemHandlers(const Ref<IldItem>& Item, bool Values, bool Orders);

  std::string FDatabaseName;
  std::string FUserName;
  TMapScaleRange FScaleRange{0, 20000};
  TWindowCheck FDraw{true, true, true, true};
  TWindowCheck FIdent{true, true, true, true};
  std::vector<TRefFileItem> FFiles;
  std::array<TIntegerDynArray, 4> FFileOrder;
  TLayerRenderQuality FRenderQuality = lrqCommon;
};

// The graphic-object cache's definition of a reference table (130 palette, 133 link table),
// created empty when missing; none without a cache.
Ref<IMapObject> RefDefinition(const TJivFullName& Table, TGrfKind Kind);

}  // namespace korvi
