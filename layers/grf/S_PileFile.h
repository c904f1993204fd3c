#pragma once
// TPileFile: the tiled geometry store of the thematic layers. A table of square tiles of pile
// elements at several reduced levels (level 0 in full detail, coarser levels in larger tiles with
// what is too small left out or simplified), with the table streams "GLOB-INFO" (the extent, the
// kinds, levels and count of the elements and the reduced levels), "PALETTE" and "POINT-DEFS".
//
// Writes are kept in a write cache of tiles and written back when a tile has not been looked up
// for 1000 lookups, or by Flush; every read flushes first, so it sees what was written. ReadRect
// keeps the tiles it read, decoded, in a bounded read cache (the oldest go first), so that a
// repaint of the same area neither reads a record nor decodes an element again. A view of more
// than the cache holds keeps the tiles this read has used and leaves the rest uncached, so that
// each repaint of it still finds what the last one kept rather than evicting its own tiles one
// ahead of their use. Any write, a
// flush that stores tiles, a clear and the table's close drop it; a store opened again (as the
// map base does on another client's change) starts empty. A change by anyone else (another
// program on the server, another cursor of this one) is told by the engine's count of the
// table's commits, asked once per ReadRect: when it moved, the cache goes and the table streams
// are read again; where it cannot be told, every ReadRect reads its tiles afresh.
//
// ReadRect hands lines, areas, arcs and circles out of that cache: its callbacks may read, draw
// and duplicate them but must not change them. Points, texts and labels, which the callers adjust
// before drawing, are read into one reused element per kind as Read does.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbaccess/tables/S_JIVFile.h"
#include "layers/grf/R_PileTile.h"
#include "objects/R_PileStreams.h"

namespace korvi {

using TPileReducedLevels = std::vector<TPileReducedLevel>;

#pragma pack(push, 1)
// The table's record buffer.
struct TPileFileRec {
  std::uint8_t Level = 0;
  std::uint32_t Y = 0;
  std::uint32_t X = 0;
  TjivRefSlot Data;
};
#pragma pack(pop)
static_assert(sizeof(TPileFileRec) == 13);

using TPileModifyProc = std::function<void(const Ref<IPileElement>& Element, bool& Changed)>;
using TPileDeleteProc = std::function<void(const Ref<IPileElement>& Element, bool& Delete)>;

extern const TjivFields PileFileFields;
extern const TjivIndices PileFileIndices;
extern const TVersion PileFileVersion;

// The two reduced levels a store has until its global info is read or cleared.
TPileReducedLevels DefaultPileReducedLevels();
// The global info of an empty store: null extent, nothing counted, no reduced levels.
TPileFileGlobalInfo EmptyPileGlobalInfo();
// The index of the reduced level read at a pixel size: the level of the largest pixel size not
// above it (the first of equal ones), level 0 whatever its own.
int ChoosePileLevel(const TPileReducedLevels& Levels, double PixelSize);

class IPileFile : public virtual IjivFile {
public:
  virtual TPileFileGlobalInfo GlobalInfo() = 0;
  virtual TReadResult Read(TProgressMode Progress, const std::string& ProgressCaption, double PixelSize,
                           const TMapRectF& MapRect, const TPileBeforeLevelProc& BeforeLevelProc,
                           const TPileElementProc& ElementProc, const TPileAfterLevelProc& AfterLevelProc) = 0;
  virtual TReadResult ReadRect(TProgressMode Progress, const std::string& ProgressCaption,
                               const std::vector<std::uint16_t>& Levels, const TPileKindArray& Kinds,
                               double PixelSize, const TMapRectF& MapRect,
                               const TPileBeforeLevelProc& BeforeLevelProc, const TPileElementProc& ElementProc,
                               const TPileAfterLevelProc& AfterLevelProc, bool Clip) = 0;
  virtual bool Write(const Ref<IPileElement>& Element) = 0;
  virtual TReadResult Modify(TProgressMode Progress, const std::string& ProgressCaption, const TMapRectF& MapRect,
                             const TPileModifyProc& Proc) = 0;
  virtual TReadResult Delete(TProgressMode Progress, const std::string& ProgressCaption, const TMapRectF& MapRect,
                             const TPileDeleteProc& Proc) = 0;
  virtual TPalette GetPalette() = 0;
  virtual bool SetPalette(const TPalette& Value) = 0;
  virtual TPilePointDefs GetPointDefs() = 0;
  virtual bool SetPointDefs(const TPilePointDefs& Value) = 0;
  virtual bool Flush() = 0;
  using IjivFile::Clear;
  virtual bool Clear(const TPileReducedLevels& ReducedLevels) = 0;
  virtual TReadResult RecalcGlobalInfo(TProgressMode Progress, const std::string& ProgressCaption) = 0;
};

class TPileFile : public TJivFile, public virtual IPileFile {
public:
  TPileFile(const Ref<IjivSession>& Session, TJivOpenMode OpenMode, TjivTableOpenOptions Options,
            const TJivFullName& FullName);
  ~TPileFile() override;

  static Ref<IPileFile> Attach(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                               const std::string& TableName, const std::string& Password, bool CanCreate);
  static Ref<IPileFile> Open(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                             const std::string& TableName, const std::string& Password, bool CanCreate,
                             TJivError& Error);
  // The open options of a store.
  static TjivTableOpenOptions OpenOptions(bool CanCreate);

  // --- IPileFile ---
  TPileFileGlobalInfo GlobalInfo() override { return FGlobalInfo; }
  TReadResult Read(TProgressMode Progress, const std::string& ProgressCaption, double PixelSize,
                   const TMapRectF& MapRect, const TPileBeforeLevelProc& BeforeLevelProc,
                   const TPileElementProc& ElementProc, const TPileAfterLevelProc& AfterLevelProc) override;
  TReadResult ReadRect(TProgressMode Progress, const std::string& ProgressCaption,
                       const std::vector<std::uint16_t>& Levels, const TPileKindArray& Kinds, double PixelSize,
                       const TMapRectF& MapRect, const TPileBeforeLevelProc& BeforeLevelProc,
                       const TPileElementProc& ElementProc, const TPileAfterLevelProc& AfterLevelProc,
                       bool Clip) override;
  bool Write(const Ref<IPileElement>& Element) override;
  TReadResult Modify(TProgressMode Progress, const std::string& ProgressCaption, const TMapRectF& MapRect,
                     const TPileModifyProc& Proc) override;
  TReadResult Delete(TProgressMode Progress, const std::string& ProgressCaption, const TMapRectF& MapRect,
                     const TPileDeleteProc& Proc) override;
  TPalette GetPalette() override { return FPalette; }
  bool SetPalette(const TPalette& Value) override;
  TPilePointDefs GetPointDefs() override { return FPointDefs ? *FPointDefs : TPilePointDefs{}; }
  bool SetPointDefs(const TPilePointDefs& Value) override;
  bool Flush() override;
  bool Clear(const TPileReducedLevels& ReducedLevels) override;
  using TJivFile::Clear;
  TReadResult RecalcGlobalInfo(TProgressMode Progress, const std::string& ProgressCaption) override;
  void Close() override;

  // How many tile records the reads have fetched from the table (the read cache's effect).
  std::int64_t TableReads() const { return FTableReads; }
  // Tiles in the read cache, with or without a record.
  std::size_t ReadCachedTiles() const { return FReadCache.size(); }
  // Their estimated bytes.
  std::size_t ReadCacheBytes() const { return FReadCacheBytes; }
  // The read cache's bound, in estimated bytes (the stored bytes and a share per element): room
  // for the whole extent of the largest area layer (the municipalities' borders and areas at full
  // detail: their coordinates alone are 50 MB), which the overview paints at every redraw.
  static constexpr std::size_t ReadCacheLimit = std::size_t(128) << 20;
  // Another bound for this store, for the cases a view larger than the cache is wanted.
  void SetReadCacheLimit(std::size_t Bytes) { FReadCacheLimit = Bytes; }
  // Tiles in the write cache.
  std::size_t CachedTiles() const { return FCache.size(); }

protected:
  void AfterOpen() override;
  void BeforeClose() override;

private:
  struct TCachedTile {
    std::uint8_t Level = 0;
    std::uint32_t Y = 0;
    std::uint32_t X = 0;
    std::int64_t LastUsedCount = 0;
    TPileElements Data;
  };
  // A decoded element with its extent.
  struct TDecodedElement {
    TMapRectF Rect;
    Ref<IPileElement> Element;
  };
  // A part of a decoded tile: the elements of one kind and level, kept decoded (Count of the
  // tile's Elements from First) or read afresh from the place of their records in the blob.
  struct TDecodedPart {
    std::uint8_t Kind = 0;
    std::uint16_t Level = 0;
    bool Kept = false;
    std::int32_t OffSet = 0;
    std::int32_t Count = 0;
    std::uint32_t First = 0;
  };
  struct TDecodedTile {
    std::uint16_t Version = 0;
    // The parts in ascending order of kind and level, each pair once; a tile whose head breaks
    // that is read from its blob the slow way, as it always was.
    bool Ordered = true;
    std::vector<TDecodedPart> Parts;
    // The kept parts' elements one after another in the order of the parts: a paint walks a
    // tile's elements through one block of memory, not through two of each part's own.
    std::vector<TDecodedElement> Elements;
    // The stored bytes, kept while a part is read afresh from them or the tile is not ordered.
    std::vector<std::uint8_t> Blob;
    std::size_t Bytes = 0;
  };
  using TDecodedTileRef = std::shared_ptr<const TDecodedTile>;
  static std::uint64_t TileKey(std::uint8_t Level, std::uint32_t Y, std::uint32_t X);

  void LoadStreams();
  bool FlushOpen();
  bool ReleaseTiles();
  std::size_t TileFind(std::uint8_t Level, std::uint32_t Y, std::uint32_t X);
  void TileAdd(TCachedTile& Tile, const Ref<IPileElement>& Element, double PixelSize);
  bool StoreTile(TCachedTile& Tile);
  bool StoreGlobalInfo();
  void DropReadCache();
  // Drops the read cache and reads the table streams again when the table's commit count moved
  // since it was last taken (or cannot be read); the count is taken before any tile is read.
  void NoticeTableChanges();
  void DropReadCacheTile(std::uint8_t Level, std::uint32_t Y, std::uint32_t X);
  // The tile from the read cache, or read from the table and decoded into it; null for a tile
  // with no record or an empty blob.
  TDecodedTileRef ReadCachedTile(std::uint8_t Level, std::uint32_t Y, std::uint32_t X);
  TReadResult Rewrite(TProgressMode Progress, const std::string& ProgressCaption, const TMapRectF& MapRect,
                      const std::function<bool(const Ref<IPileElement>&, TPileElements&)>& Proc,
                      const char* Caller);
  // Reads the tile records of level c in the range Read selects, in batches of 1000.
  template <class F>
  TReadResult ForRangeTiles(TProgressMode Progress, const std::string& ProgressCaption, std::uint8_t Level,
                            const TMapRectF& MapRect, F&& Tile);

  TPileFileGlobalInfo FGlobalInfo;
  TPalette FPalette;
  std::shared_ptr<TPilePointDefs> FPointDefs;
  bool FChanged = false;
  std::vector<TCachedTile> FCache;
  std::unordered_map<std::uint64_t, std::size_t> FCacheIndex;
  std::int64_t FCacheCount = 0;
  struct TReadCacheEntry {
    TDecodedTileRef Tile;
    // The read that last used the tile.
    std::uint64_t Pass = 0;
  };
  std::unordered_map<std::uint64_t, TReadCacheEntry> FReadCache;
  std::deque<std::uint64_t> FReadCacheOrder;
  std::size_t FReadCacheBytes = 0;
  std::size_t FReadCacheLimit = ReadCacheLimit;
  std::uint64_t FReadPass = 0;
  // The read that found the cache holding only tiles it had used itself.
  std::uint64_t FReadCacheFullPass = 0;
  std::int64_t FTableReads = 0;
  // The table's commit count when it was last taken; unknown until it could be.
  bool FChangeCountKnown = false;
  std::uint64_t FChangeCount = 0;
};

// The query rectangle in integer thousandths (Y1, X1, Y2, X2); a rectangle turned by anything
// but whole turns is the null rectangle. Coordinates outside 0 to 2^32-1 thousandths are clamped.
struct TPileQueryRect {
  std::int64_t Y1 = 0, X1 = 0, Y2 = 0, X2 = 0;
};
TPileQueryRect PileQueryRect(const TMapRectF& R);

}  // namespace korvi
