#pragma once
// TLayerRAS: the raster-image layer (sign "RAS"). It draws orthophotos and scanned maps stored as
// tile pyramids (TRasFile), each image with its own switches, scale range and colour settings
// (TRasFileCfg), in an order of the images per map window. A drawing pass picks per image the
// coarsest level whose pixels are still finer than the screen's pixel times the quality factor,
// and hands every tile that meets the view to TRasExecutive, which draws the tile's picture over
// its ground square with the image's colour settings.

#include <QImage>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "layers/grf/S_LayerComm.h"
#include "layers/thematic/raster/S_RasFile.h"

namespace korvi {

enum TRasQuality : std::uint8_t { rqFast, rqNormal, rqHigh };
// 2.0, 1.5 and 1.0.
double RasQualityFactor(TRasQuality Quality);

// The level the layer draws at a one-pixel size of PixelM metres: the last level from the second
// on whose pixel is smaller than PixelM × Factor, else the first; -1 without levels.
int ChooseRasLevel(const TRasLevels& Levels, double PixelM, double Factor);

struct TRasFileCfgRec {
  TWindowCheck Draw{true, true, true, true};
  TMapScaleRange ScaleRange{0, 0};
  bool MonochromeUse = false;
  std::uint32_t MonochromeColor = 0xFF000000u;
  std::int16_t Brightness = 0;  // per cent, -100 to 100
  std::int16_t Contrast = 0;    // per cent, -100 to 100
  float Gamma = 1.0f;           // 0.1 to 10
  std::uint8_t Opacity = 255;
};

class IRasFileCfg : public virtual IInterface {
public:
  virtual TJivFullName Table() = 0;
  virtual std::string Password() = 0;
  virtual void SetPassword(const std::string& Value) = 0;
  virtual TRasFileCfgRec Cfg() = 0;
  virtual void SetCfg(const TRasFileCfgRec& Value) = 0;
  virtual bool GetDraw(int WinID) = 0;
  virtual void SetDraw(int WinID, bool Value) = 0;
  virtual void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                                     const std::string& Description) = 0;
};

class TRasFileCfg : public virtual IRasFileCfg, public virtual TInterfacedObject {
public:
  TRasFileCfg(const std::string& DatabaseName, const std::string& TableName, const std::string& Password);

  TJivFullName Table() override { return FTable; }
  std::string Password() override { return FTable.Password; }
  void SetPassword(const std::string& Value) override { FTable.Password = Value; }
  TRasFileCfgRec Cfg() override { return FCfg; }
  void SetCfg(const TRasFileCfgRec& Value) override { FCfg = Value; }
  bool GetDraw(int WinID) override;
  void SetDraw(int WinID, bool Value) override;
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                             const std::string& Description) override;

private:
  TJivFullName FTable;
  TRasFileCfgRec FCfg;
};

class ILayerRASCfg : public virtual ILayerConfig {
public:
  virtual TMapScaleRange ScaleRange() = 0;
  virtual TRasQuality Quality() = 0;
  virtual std::vector<int> GetWindowFileOrder(int WinID) = 0;
  virtual void PutWindowFileOrder(int WinID, const std::vector<int>& Order) = 0;
  virtual Ref<IRasFileCfg> GetFileCfg(int Index) = 0;
  virtual bool GetFileUse(int Index) = 0;
  virtual void SetFileUse(int Index, bool Value) = 0;
  virtual Ref<IRasFile> GetFileReadCache(int Index) = 0;
  virtual int FileCount() = 0;
  virtual int GetFileIndex(const std::string& TableName) = 0;
  virtual bool FileExists(const std::string& TableName) = 0;
  virtual void FileAdd(bool Use, const std::string& TableName, const std::string& Password) = 0;
  virtual void FileDelete(const std::string& TableName) = 0;
  virtual std::string FilePassword(const std::string& TableName) = 0;
};

class TLayerRasCfg : public TLayerConfig, public virtual ILayerRASCfg {
public:
  TLayerRasCfg();

  // The database of the images (the application's data database unless set; the tests set it).
  void SetDatabaseName(const std::string& Value) { FDatabaseName = Value; }
  std::string DatabaseName();

  bool GetDraw(int WinID) override;
  void SetDraw(int WinID, bool Value) override;
  // The layer draws pictures, which identify nothing: off in every window.
  bool GetIdent(int) override { return false; }
  void SetIdent(int, bool) override {}
  TLayerRenderQuality RenderQuality() override { return lrqStandard; }
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                             const std::string& Description) override;
  void WDADefine(const Ref<IldItem>& RootItem) override;

  TMapScaleRange ScaleRange() override { return FScaleRange; }
  void SetScaleRange(const TMapScaleRange& Value) { FScaleRange = Value; }
  TRasQuality Quality() override { return FQuality; }
  void SetQuality(TRasQuality Value) { FQuality = Value; }
  std::vector<int> GetWindowFileOrder(int WinID) override;
  void PutWindowFileOrder(int WinID, const std::vector<int>& Order) override;
  Ref<IRasFileCfg> GetFileCfg(int Index) override;
  bool GetFileUse(int Index) override;
  void SetFileUse(int Index, bool Value) override;
  Ref<IRasFile> GetFileReadCache(int Index) override;
  int FileCount() override { return static_cast<int>(FFiles.size()); }
  int GetFileIndex(const std::string& TableName) override;
  bool FileExists(const std::string& TableName) override { return GetFileIndex(TableName) >= 0; }
  void FileAdd(bool Use, const std::string& TableName, const std::string& Password) override;
  void FileDelete(const std::string& TableName) override;
  std::string FilePassword(const std::string& TableName) override;

  // The display tree's handlers (public for the tests, which answer the tree's calls).
  bool WDALoadValue(TWdaActionType Action, IldItem* Item, int WinID);
  void WDASaveValue(TWdaActionType Action, IldItem* Item, int WinID, bool Value);
  TWdaOrder WDALoadOrder(IldItem* Item, int WinID);
  void WDASaveOrder(IldItem* Item, int WinID, const TWdaOrder& Order);
  // The file an item stands for: the first "File" item on the way up to the root; -1 for none.
  int WdaFileIndex(IldItem* Item);

private:
  struct TFile {
    bool Use = false;
    Ref<IRasFileCfg> Cfg;
    Ref<IRasFile> File;
  };
  std::string FDatabaseName;
  TWindowCheck FDraw{false, false, false, false};
  TMapScaleRange FScaleRange{0, 0};
  TRasQuality FQuality = rqNormal;
  std::vector<TFile> FFiles;
  std::array<std::vector<int>, 4> FFileOrder{};
};

// The tile's picture with the image's colour settings applied: the colour matrix of brightness,
// contrast and the single colour, then gamma, each channel clamped. The unchanged picture when the
// settings change no pixel.
QImage RasColourImage(const QImage& Source, const TRasFileCfgRec& Cfg);

// The decoded tiles of the images with their colour settings applied, the last ones drawn kept:
// repainting a view decodes and transforms no tile again while its settings stay the same.
class TRasTilePictures {
public:
  static constexpr std::size_t Capacity = 128;
  // The picture of the tile under the settings, decoded and transformed on a miss; none when the
  // tile's bytes are no picture.
  Ref<IPicture> Get(const std::string& Table, const TRasFileRec& Tile, const TRasFileCfgRec& Cfg);
  void Clear() { FEntries.clear(); }
  int Misses() const { return FMisses; }

private:
  struct TEntry {
    std::string Table;
    std::uint8_t Level = 0;
    std::int32_t Y = 0, X = 0;
    bool MonochromeUse = false;
    std::uint32_t MonochromeColor = 0;
    std::int16_t Brightness = 0, Contrast = 0;
    float Gamma = 1;
    std::size_t Bytes = 0;
    Ref<IPicture> Picture;
  };
  std::vector<TEntry> FEntries;  // most recent last
  int FMisses = 0;
};

// Draws the tiles of one image: Cfg and Level say which image and level the pass is on.
class TRasExecutive : public TCommExecutive {
public:
  TRasExecutive();
  Ref<IRasFileCfg> Cfg() const { return FCfg; }
  void SetCfg(const Ref<IRasFileCfg>& Value) { FCfg = Value; }
  TRasLevel Level() const { return FLevel; }
  void SetLevel(const TRasLevel& Value) { FLevel = Value; }
  // The table name the drawing report names for a tile that cannot be drawn.
  void SetTableName(const std::string& Value) { FTableName = Value; }
  // The layer's store of decoded tiles (none: each tile decoded for the pass alone).
  void SetPictures(TRasTilePictures* Value) { FPictures = Value; }
  void RecExecute(const TRasFileRec& Tile);
  // Tiles drawn and tiles skipped with a report line since the executive was made.
  int Drawn() const { return FDrawn; }
  int Failed() const { return FFailed; }

private:
  Ref<IRasFileCfg> FCfg;
  TRasLevel FLevel;
  std::string FTableName;
  TRasTilePictures* FPictures = nullptr;
  int FDrawn = 0;
  int FFailed = 0;
};

class TLayerRAS : public TLayerComm {
public:
  TLayerRAS();
  static Ref<TLayerRAS> CreateWithCfg();

  Ref<TLayerRasCfg> Cfg() { return FRasCfg; }
  // The layer's action module joins the GUI manager of the log-in here: the layers activate
  // before that manager exists, and their settings load after it is made and before it starts.
  void LoadLayerConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  TRasTilePictures& Pictures() { return FPictures; }

private:
  Ref<TLayerRasCfg> FRasCfg;
  TRasTilePictures FPictures;
};

// Registers the layer's class with the layer manager.
void RegisterRasLayer();

}  // namespace korvi
