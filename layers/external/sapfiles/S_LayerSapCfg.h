#pragma once
// The configuration of the shared application files layer (sign "SAP"): the layer's switches,
// scale range and render quality, and the graphic files of other applications attached to it,
// each with its use flag, display settings and a ready read access, plus each window's drawing
// order of the files.
//
// Files are stored by position, one sub-section "File-<index>" each; the password is kept
// enciphered with a key of the file's database and table and the user's name, so it reads back
// only for the same user.

#include <array>
#include <string>
#include <vector>

#include "base/R_DynArrays.h"
#include "config/T_MapCfgStorage.h"
#include "layers/grf/I_VectorLayerCfgHost.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "shell/paint/M_LayerConfig.h"

namespace korvi {

struct TSapFileRec {
  bool Use = false;
  Ref<IGrfFileCfg> Cfg;
  Ref<IGrfFile> ReadCache;
};

// The drawing order of a window: the stored indices that name a file in use, each once, then
// every other file in use in index order.
TIntegerDynArray CompleteSapOrder(const TIntegerDynArray& Stored, const std::vector<bool>& Use);
// The database part (before the first "\") and the table part (after the last "\") of a shared
// object's table name; a name without "\" is both.
void SplitSapTableName(const std::string& Name, std::string& Database, std::string& Table);
// Whether the scale lies in the range (Max 0: no upper limit).
bool SapInScaleRange(const TMapScaleRange& Range, double Scale);

class TLayerSapCfg : public TLayerConfig, public IGrfFileCfgHost {
public:
  TLayerSapCfg();
  ~TLayerSapCfg() override;

  // How a file's read access is attached; unset, the graphic files' public attach.
  static std::function<Ref<IGrfFile>(const std::string& Database, const std::string& Table,
                                     const std::string& Password)>&
  AttachHook();
  // The user whose name keys the stored passwords; unset, the active user's name.
  static std::function<std::string()>& UserNameHook();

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
  Ref<IGrfFileCfg> GetFileCfg(int Index) { return Ok(Index) ? FFiles[At(Index)].Cfg : nullptr; }
  bool GetFileUse(int Index) { return Ok(Index) && FFiles[At(Index)].Use; }
  void SetFileUse(int Index, bool Value);
  // A new password of a file: its read access opens again with it.
  void SetFilePassword(int Index, const std::string& Password);
  TIntegerDynArray GetWindowFileOrder(int WinID);
  void SetWindowFileOrder(int WinID, const TIntegerDynArray& Value) { FFileOrder[Win(WinID)] = Value; }
  TIntegerDynArray StoredWindowFileOrder(int WinID) const { return FFileOrder[Win(WinID)]; }
  int FileCount() const { return static_cast<int>(FFiles.size()); }
  int FileUseCount() const;
  // The first file of that database and table, letter case ignored; -1 for none.
  int GetFileIndex(const std::string& DatabaseName, const std::string& TableName);
  Ref<IGrfFile> GetFileReadCache(int Index) { return Ok(Index) ? FFiles[At(Index)].ReadCache : nullptr; }
  void FileClear();
  int FileAdd(bool Use, const std::string& DatabaseName, const std::string& TableName, const std::string& Password);
  void FileDelete(int Index);

  // --- IGrfFileCfgHost: the files' levels come from the graphic-object cache under ltSap ---
  Ref<INVLevels> LevelsObject(TLayerType LayerType, const TJivFullName& Table, bool CanCreate) override;
  TGrfDefinitionKind DefinitionKind() override { return gdkNone; }
  bool RegisteredLevelKinds(std::uint16_t, TDroKinds&) override { return false; }
  bool GroupEditing() override { return false; }
  TPalette FilePalette(const TJivFullName& Table) override;

  // The display tree's questions of an item of the branch (public for the tests).
  bool WDALoadValue(TWdaActionType ActionType, IldItem* Item, int WinId);
  void WDASaveValue(TWdaActionType ActionType, IldItem* Item, int WinId, bool Value);
  TWdaOrder WDALoadOrder(IldItem* Item, int WinId);
  void WDASaveOrder(IldItem* Item, int WinId, const TWdaOrder& Value);

  // The key of a file's stored password.
  static std::string PasswordKey(const std::string& DatabaseName, const std::string& TableName);

private:
  static std::size_t Win(int WinId) { return static_cast<std::size_t>(WinId & 3); }
  static std::size_t At(int Index) { return static_cast<std::size_t>(Index); }
  bool Ok(int Index) const { return Index >= 0 && Index < static_cast<int>(FFiles.size()); }
  TSapFileRec NewFile(bool Use, const std::string& DatabaseName, const std::string& TableName,
                      const std::string& Password);
  void CloseFiles();
  int ItemFileIndex(IldItem* Item);
  void SetItemHandlers(const Ref<IldItem>& Item, bool Values, bool Orders);

  TMapScaleRange FScaleRange{0, 20000};
  TWindowCheck FDraw{true, true, true, true};
  TWindowCheck FIdent{true, true, true, true};
  std::vector<TSapFileRec> FFiles;
  std::array<TIntegerDynArray, 4> FFileOrder;
  TLayerRenderQuality FRenderQuality = lrqCommon;
};

}  // namespace korvi
