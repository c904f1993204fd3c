#pragma once
// TRasFile: the table of one raster image stored as a tile pyramid. Each record is one square
// picture tile of one level; the levels (pixel size and tile size, finest first) and the image's
// extent are kept as "RasInfo" XML in the table's identity. The drawing reads the tiles that
// cover a view one by one by key, through a ring cache of the last 64 keys (absent tiles
// included), so that repainting the same view reads nothing from the database again.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Coord.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "layers/thematic/raster/R_RasFormats.h"

namespace korvi {

// One tile as the program handles it. Tile holds the picture's stored bytes (empty: no picture),
// Clipes the clip stream.
struct TRasFileRec {
  std::uint8_t Level = 0;
  std::int32_t Y = 0;
  std::int32_t X = 0;
  std::int32_t ParentY = 0;
  std::int32_t ParentX = 0;
  std::string Tile;
  bool Clip = false;
  std::string Clipes;
  friend bool operator==(const TRasFileRec&, const TRasFileRec&) = default;
};

using TRasReadProc = std::function<void(const TRasFileRec& Tile)>;

extern const TjivFields RasFileFields;
extern const TjivIndices RasFileIndices;

class IRasFile : public virtual IjivFile {
public:
  virtual TRasLevels Levels() = 0;
  virtual void SetLevels(const TRasLevels& Value) = 0;
  // The first level's pixel size, 0 without levels.
  virtual double PixelSize() = 0;
  virtual TMapRectF Rect() = 0;
  virtual void SetRect(const TMapRectF& Value) = 0;
  // Every stored tile of Level that meets Rect, row by row (Y outer, X inner), through the cache.
  virtual TReadResult ReadRect(TProgressMode Progress, const std::string& ProgressCaption,
                               const TRasReadProc& ReadProc, const TMapRectF& Rect, std::uint32_t TileSize,
                               std::uint8_t Level) = 0;
  // Every tile of Level in the order of its parents.
  virtual TReadResult ReadByParent(TProgressMode Progress, const std::string& ProgressCaption,
                                   const TRasReadProc& ReadProc, std::uint8_t Level) = 0;
  virtual bool ReadTile(std::uint8_t Level, std::int32_t Y, std::int32_t X, TRasFileRec& Tile) = 0;
  // Adds the tile or replaces the stored one of the same key. The cache keeps what it read.
  virtual bool WriteTile(const TRasFileRec& Tile) = 0;
  // Writes the description now (it is also written when the object goes with it changed).
  virtual bool WriteRasInfo() = 0;
  virtual void ClearReadCache() = 0;
  // How many records the cache read from the table since it was made (for the tests of the cache).
  virtual int CacheMisses() = 0;
};

class TRasFile : public TJivFile, public virtual IRasFile {
public:
  static constexpr int CacheSize = 64;

  TRasFile(const Ref<IjivSession>& Session, TJivOpenMode OpenMode, TjivTableOpenOptions Options,
           const TJivFullName& FullName);
  ~TRasFile() override;

  // The table on the database manager's default session, opened by its first operation; empty
  // when the registry lacks the manager.
  static Ref<IRasFile> Attach(const std::string& DatabaseName, const std::string& TableName,
                              const std::string& Password);
  // The table opened at once; empty on failure with the reason in Error.
  static Ref<IRasFile> Open(const TJivFullName& FullName, TJivError& Error, bool CanCreate);
  static TjivTableInfo TableInfo();

  TRasLevels Levels() override;
  void SetLevels(const TRasLevels& Value) override;
  double PixelSize() override;
  TMapRectF Rect() override;
  void SetRect(const TMapRectF& Value) override;
  TReadResult ReadRect(TProgressMode Progress, const std::string& ProgressCaption, const TRasReadProc& ReadProc,
                       const TMapRectF& Rect, std::uint32_t TileSize, std::uint8_t Level) override;
  TReadResult ReadByParent(TProgressMode Progress, const std::string& ProgressCaption, const TRasReadProc& ReadProc,
                           std::uint8_t Level) override;
  bool ReadTile(std::uint8_t Level, std::int32_t Y, std::int32_t X, TRasFileRec& Tile) override;
  bool WriteTile(const TRasFileRec& Tile) override;
  bool Clear() override;
  bool WriteRasInfo() override;
  void ClearReadCache() override;
  int CacheMisses() override { return FCacheMisses; }

protected:
  void AfterOpen() override;
  bool BeforeRestructure(const std::string& SessionName, const std::string& DatabaseName,
                         const std::string& TableName, const std::string& Password, TVersion Version) override;
  void AfterRestructure(Ref<IjivTable>& Table) override;

private:
  bool ReadRasInfo();
  bool ReadRecord(std::uint8_t Level, std::int32_t Y, std::int32_t X, TRasFileRec& Tile);

  struct TCacheEntry {
    bool Used = false;
    TRasFileRec Rec;
  };
  TRasLevels FLevels;
  TMapRectF FRect{};
  bool FChanged = false;
  std::array<TCacheEntry, CacheSize> FCache{};
  int FCachePos = 0;
  int FCacheMisses = 0;
  TVersion FVersionBefore;
  bool FRestructured = false;
};

}  // namespace korvi
