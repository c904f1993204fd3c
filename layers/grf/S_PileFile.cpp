#include "layers/grf/S_PileFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/R_AreaQuery.h"
#include "base/R_DynArrays.h"
#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "dbaccess/JIV_Vizer4.h"
#include "mapview/MapCanvasVcl.h"
#include "rtl/Format.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr int PileBatch = 1000;
constexpr std::int64_t PileReleaseAge = 1000;
const char* const InterruptQuestion = "Chcete skutečně přerušit průběh?";
const char* const RectFilterName = "Rect";
const char* const GlobInfoStream = "GLOB-INFO";
const char* const PaletteStream = "PALETTE";
const char* const PointDefsStream = "POINT-DEFS";

TjivTableInfo PileTableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftPile;
  info.Version = PileFileVersion;
  info.RecordSize = sizeof(TPileFileRec);
  return info;
}

// A tile record that gives its blob back when it goes.
struct TPileRecBuf {
  TPileFileRec R{};
  TPileRecBuf() = default;
  TPileRecBuf(std::uint8_t Level, std::uint32_t Y, std::uint32_t X) {
    R.Level = Level;
    R.Y = Y;
    R.X = X;
  }
  ~TPileRecBuf() { R.Data.Clear(); }
  TPileRecBuf(const TPileRecBuf&) = delete;
  TPileRecBuf& operator=(const TPileRecBuf&) = delete;
};

std::vector<std::uint8_t> BlobBytes(const TPileFileRec& R) {
  std::vector<std::uint8_t> out;
  Ref<IStream> s = R.Data.Stream();
  if (!s) return out;
  std::vector<std::uint8_t> buffer;
  std::int64_t start = 0;
  TGrfReader r = IStreamBytes(s, buffer, true, start);
  out.assign(r.Data(), r.Data() + r.Size());
  return out;
}

std::int64_t ClampThousandths(double Metres) {
  const double t = std::nearbyint(Metres * 1000.0);
  if (!(t > 0)) return 0;
  if (t >= 4294967295.0) return 4294967295;
  return static_cast<std::int64_t>(t);
}

std::uint32_t ClampU32(std::int64_t V) {
  if (V < 0) return 0;
  if (V > 0xFFFFFFFFll) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(V);
}

bool RectIsNullish(const TMapRectF& R) {
  return std::fabs(R.P1.Y) < 0.0001 && std::fabs(R.P1.X) < 0.0001 && std::fabs(R.P2.Y) < 0.0001 &&
         std::fabs(R.P2.X) < 0.0001;
}

// Closes the shared progress however a read ends.
struct TProgressEnd {
  ~TProgressEnd() { ProgressDone(); }
};

}  // namespace

const TVersion PileFileVersion = TVersion(0x0100);

const TjivFields PileFileFields = MakeJivFields({
    TjivField::Make("Level", "", jivByte, 0, fmData, "Úroveň"),
    TjivField::Make("Y", "", jivWord32, 0, fmData, "Y"),
    TjivField::Make("X", "", jivWord32, 0, fmData, "X"),
    TjivField::Make("Data", "", jivBlob, 0, fmData, "Data"),
});

const TjivIndices PileFileIndices = MakeJivIndices({
    TjivIndex::Make("Id", "Level;Y;X", "Dlaždice", true, true, false, false),
});

TPileReducedLevels DefaultPileReducedLevels() { return {TPileReducedLevel{100, 0, 0.0}, TPileReducedLevel{250, 0, 0.5}}; }

TPileFileGlobalInfo EmptyPileGlobalInfo() { return TPileFileGlobalInfo{}; }

int ChoosePileLevel(const TPileReducedLevels& Levels, double PixelSize) {
  int c = 0;
  for (int i = 1; i < static_cast<int>(Levels.size()); ++i)
    if (Levels[i].PixelSize <= PixelSize && Levels[i].PixelSize > Levels[c].PixelSize) c = i;
  return c;
}

TPileQueryRect PileQueryRect(const TMapRectF& R) {
  TPileQueryRect q;
  if (!AngleIsNull(R.Angle)) return q;
  q.Y1 = ClampThousandths(R.P1.Y);
  q.X1 = ClampThousandths(R.P1.X);
  q.Y2 = ClampThousandths(R.P2.Y);
  q.X2 = ClampThousandths(R.P2.X);
  return q;
}

// --- TPileFile ---

TPileFile::TPileFile(const Ref<IjivSession>& Session, TJivOpenMode OpenMode, TjivTableOpenOptions Options,
                     const TJivFullName& FullName)
    : TJivFile(Session, OpenMode, Options, PileTableInfo(), PileFileFields, PileFileIndices, FullName) {
  FGlobalInfo.ReducedLevels = DefaultPileReducedLevels();
  DefaultPalette(FPalette);
}

TPileFile::~TPileFile() {
  try {
    Close();
  } catch (...) {
  }
}

TjivTableOpenOptions TPileFile::OpenOptions(bool CanCreate) {
  TjivTableOpenOptions o{ooCanRestructure, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate) o.Include(ooCanCreate);
  return o;
}

Ref<IPileFile> TPileFile::Attach(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                                 const std::string& TableName, const std::string& Password, bool CanCreate) {
  return AttachAs<TPileFile>(Session, omAttach, OpenOptions(CanCreate),
                             TJivFullName::Make(DatabaseName, TableName, Password));
}

Ref<IPileFile> TPileFile::Open(const Ref<IjivSession>& Session, const std::string& DatabaseName,
                               const std::string& TableName, const std::string& Password, bool CanCreate,
                               TJivError& Error) {
  return OpenAs<TPileFile>(Error, Session, omOpen, OpenOptions(CanCreate),
                           TJivFullName::Make(DatabaseName, TableName, Password));
}

std::uint64_t TPileFile::TileKey(std::uint8_t Level, std::uint32_t Y, std::uint32_t X) {
  // Y and X are whole metres; 2^28 of them cover every coordinate the element records can hold.
  return (std::uint64_t(Level) << 56) ^ (std::uint64_t(Y) << 28) ^ std::uint64_t(X);
}

void TPileFile::AfterOpen() {
  FGlobalInfo = EmptyPileGlobalInfo();
  FGlobalInfo.ReducedLevels = DefaultPileReducedLevels();
  // Taken before the streams are read: a commit in between shows as a change at the first read.
  FChangeCountKnown = false;
  if (const Ref<IjivVizerTable> t = QueryInterface<IjivVizerTable>(Table()))
    FChangeCountKnown = t->TableChangeCount(FChangeCount);
  LoadStreams();
}

void TPileFile::NoticeTableChanges() {
  std::uint64_t now = 0;
  const Ref<IjivVizerTable> t = QueryInterface<IjivVizerTable>(Table());
  const bool known = t && t->TableChangeCount(now);
  const bool same = known && FChangeCountKnown && now == FChangeCount;
  FChangeCountKnown = known;
  FChangeCount = now;
  if (same) return;
  // This store's own flushes move the count as well: the cache they left is empty already, and
  // the streams read back are the ones just written.
  DropReadCache();
  // The extent, levels, palette and point definitions may have changed with the tiles; a store
  // holding writes not yet stored keeps its own until it stores them.
  if (known && !FChanged) LoadStreams();
}

void TPileFile::LoadStreams() {
  if (!Table()) return;
  Ref<IStreamAdapter> s = NewMemoryIStream();
  if (Table()->TableStreamRead(GlobInfoStream, s)) {
    s->SetPosition(0);
    TPileFileGlobalInfo info;
    ReadPileFileInfo(Ref<IStream>(s), info);
    // A stream of a version the reader does not know gives no reduced levels, from which no level
    // can be chosen: the store keeps its default levels then, and the rest of what was read.
    if (info.ReducedLevels.empty()) {
      WriteLog(mtWrn, "TPileFile.LoadInfo: globální info bez redukovaných úrovní, platí výchozí (" +
                          JivFileNameText(FDatabaseName, FTableName) + ")");
      info.ReducedLevels = DefaultPileReducedLevels();
    }
    FGlobalInfo = info;
  }
  s = NewMemoryIStream();
  if (Table()->TableStreamRead(PaletteStream, s)) {
    s->SetPosition(0);
    FPalette.clear();
    ReadPalette(Ref<IStream>(s), FPalette);
  } else {
    DefaultPalette(FPalette);
  }
  FPointDefs = nullptr;
  s = NewMemoryIStream();
  if (Table()->TableStreamRead(PointDefsStream, s)) {
    std::vector<std::uint8_t> buffer;
    std::int64_t start = 0;
    TGrfReader r = IStreamBytes(Ref<IStream>(s), buffer, true, start);
    TGrfReader peek = r;
    if (peek.U16() > 2) {
      WriteLog(mtErr, "TPileFile.GetPointDefs: Neznámá verze bodových definic souboru " + FDatabaseName + "\\" +
                          FTableName);
    } else {
      FPointDefs = std::make_shared<TPilePointDefs>(ReadPilePointDefs(r));
    }
  }
}

bool TPileFile::SetPalette(const TPalette& Value) {
  TWork w(*this);
  if (!Table()) return false;
  Ref<IStreamAdapter> s = NewMemoryIStream();
  WritePalette(Ref<IStream>(s), Value);
  s->SetPosition(0);
  if (!Table()->TableStreamWrite(PaletteStream, s)) return false;
  FPalette = Value;
  return true;
}

bool TPileFile::SetPointDefs(const TPilePointDefs& Value) {
  TWork w(*this);
  if (!Table()) return false;
  TPilePointDefs defs = Value;
  HeapSort(static_cast<int>(defs.size()), [&](int a, int b) {
    const std::int32_t x = defs[a]->DefNumber(), y = defs[b]->DefNumber();
    return x < y ? -1 : (x > y ? 1 : 0);
  }, [&](int a, int b) { std::swap(defs[a], defs[b]); });
  std::vector<std::uint8_t> out;
  try {
    TGrfWriter wr(out);
    WritePilePointDefs(wr, defs);
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TPileFile.SetPointDefs: ") + e.what());
    return false;
  }
  if (!Table()->TableStreamWrite(PointDefsStream, BytesToIStream(std::move(out)))) return false;
  FPointDefs = std::make_shared<TPilePointDefs>(std::move(defs));
  return true;
}

// --- reading ---

template <class F>
TReadResult TPileFile::ForRangeTiles(TProgressMode Progress, const std::string& ProgressCaption, std::uint8_t Level,
                                     const TMapRectF& MapRect, F&& Tile) {
  const std::int64_t t = FGlobalInfo.ReducedLevels[Level].TileSize;
  const TPileQueryRect q = PileQueryRect(MapRect);
  // Signed: a rectangle nearer the origin than one tile starts at 0 instead of wrapping around.
  const std::uint32_t ylo = ClampU32(q.Y1 / 1000 - t), xlo = ClampU32(q.X1 / 1000 - t);
  const std::uint32_t yhi = ClampU32(q.Y2 / 1000), xhi = ClampU32(q.X2 / 1000);
  const Ref<IjivTable>& table = Table();
  struct TUndo {
    const Ref<IjivTable>& T;
    ~TUndo() {
      try {
        T->FilterRemove(RectFilterName);
        T->RangeClear();
      } catch (...) {
      }
    }
  } undo{table};
  table->ActivatePrimaryIndex();
  TPileRecBuf lo(Level, ylo, xlo), hi(Level, yhi, xhi);
  if (!table->RangeApply(&lo.R, &hi.R, 3, 3)) throw EjivException(table->LastError());
  if (!table->FilterApply(RectFilterName, "(X>=" + std::to_string(xlo) + ") and (X<=" + std::to_string(xhi) + ")"))
    throw EjivException(table->LastError());
  ProgressStart(Progress, Progress == pmProgress ? table->GetRecordCount() : 0, ProgressCaption, InterruptQuestion);
  TProgressEnd end;
  std::vector<TPileFileRec> batch(PileBatch);
  struct TBatchFree {
    std::vector<TPileFileRec>& B;
    ~TBatchFree() {
      for (TPileFileRec& r : B) r.Data.Clear();
    }
  } free{batch};
  table->First();
  int got = 0;
  while (table->RecordsRead(batch.data(), PileBatch, got, true, rdForward)) {
    for (int i = 0; i < got; ++i) {
      ++FTableReads;
      const std::vector<std::uint8_t> blob = BlobBytes(batch[i]);
      const TPileFileRec& r = batch[i];
      Tile(r.Level, r.Y, r.X, blob);
      ProgressIncrement(1);
      if (ProgressInterrupted()) return lrAbort;
    }
    for (int i = 0; i < got; ++i) batch[i].Data.Clear();
    if (got < PileBatch) break;
  }
  return lrOK;
}

TReadResult TPileFile::Read(TProgressMode Progress, const std::string& ProgressCaption, double PixelSize,
                            const TMapRectF& MapRect, const TPileBeforeLevelProc& BeforeLevelProc,
                            const TPileElementProc& ElementProc, const TPileAfterLevelProc& AfterLevelProc) {
  TWork w(*this);
  try {
    if (!ElementProc) throw Exception("Není vložena metoda ElementProc");
    if (!Table()) return lrError;
    FlushOpen();
    const int c = ChoosePileLevel(FGlobalInfo.ReducedLevels, PixelSize);
    TPileTileReader reader(FPointDefs);
    return ForRangeTiles(Progress, ProgressCaption, static_cast<std::uint8_t>(c), MapRect,
                         [&](std::uint8_t, std::uint32_t, std::uint32_t, const std::vector<std::uint8_t>& blob) {
                           if (blob.empty()) return;
                           reader.ReadAll(blob.data(), blob.size(), BeforeLevelProc, ElementProc, AfterLevelProc,
                                          ProgressInterrupt, ProgressInterrupted);
                         });
  } catch (const std::exception& e) {
    WriteLogFmt(mtWrn, "TPileFile.Read: %s", std::string(e.what()));
    return lrError;
  }
}

TPileFile::TDecodedTileRef TPileFile::ReadCachedTile(std::uint8_t Level, std::uint32_t Y, std::uint32_t X) {
  const std::uint64_t key = TileKey(Level, Y, X);
  if (auto it = FReadCache.find(key); it != FReadCache.end()) {
    it->second.Pass = FReadPass;
    return it->second.Tile;
  }
  TPileRecBuf rec(Level, Y, X);
  Table()->ActivatePrimaryIndex();
  const bool found = Table()->RecordFind(&rec.R, true, 3);
  ++FTableReads;
  std::shared_ptr<TDecodedTile> tile;
  std::size_t bytes = 64;
  if (found) {
    std::vector<std::uint8_t> blob = BlobBytes(rec.R);
    if (!blob.empty()) {
      tile = std::make_shared<TDecodedTile>();
      // A damaged head raises here, before anything of the tile is drawn, as the reader does.
      const TPileTileHead head = ReadPileTileHead(blob.data(), blob.size());
      tile->Version = head.Version;
      bool keepBlob = false;
      std::size_t kept = 0;
      for (const TPileHeadPart& h : head.Parts) {
        const std::uint8_t k = h.Kind & 0x7F;
        if (k == pkLine || k == pkArea || k == pkArc || k == pkCircle)
          kept += static_cast<std::size_t>(std::max(h.Count, 0));
      }
      tile->Elements.reserve(kept);
      for (std::size_t i = 0; i < head.Parts.size(); ++i) {
        const TPileHeadPart& h = head.Parts[i];
        if (i > 0) {
          const TPileHeadPart& p = head.Parts[i - 1];
          const int pk = p.Kind & 0x7F, hk = h.Kind & 0x7F;
          if (pk > hk || (pk == hk && p.Level >= h.Level)) tile->Ordered = false;
        }
        TDecodedPart part;
        part.Kind = h.Kind;
        part.Level = h.Level;
        part.OffSet = h.OffSet;
        part.Count = h.Count;
        const std::uint8_t k = h.Kind & 0x7F;
        part.Kept = k == pkLine || k == pkArea || k == pkArc || k == pkCircle;
        part.First = static_cast<std::uint32_t>(tile->Elements.size());
        if (part.Kept) {
          try {
            TGrfReader r(blob.data(), blob.size());
            r.Skip(static_cast<std::size_t>(h.OffSet));
            for (std::int32_t n = 0; n < h.Count; ++n) {
              Ref<IPileElement> e = CreatePileElement(h.Kind);
              if (!e) throw EPileTileError("unknown kind");
              e->SetLevel(h.Level);
              e->ReadFromData(r, head.Version);
              const TMapRectF rect = e->Rect();
              tile->Elements.push_back(TDecodedElement{rect, std::move(e)});
            }
          } catch (const std::exception&) {
            // A damaged part is read from the blob at every read, so that what comes before the
            // damage is drawn and the read ends with the reader's own error.
            part.Kept = false;
            tile->Elements.erase(tile->Elements.begin() + part.First, tile->Elements.end());
          }
        }
        if (!part.Kept) keepBlob = true;
        bytes += sizeof(TDecodedPart) + (part.Kept ? static_cast<std::size_t>(part.Count) : 0) * 96;
        tile->Parts.push_back(std::move(part));
      }
      if (keepBlob || !tile->Ordered) tile->Blob = std::move(blob);
      bytes += blob.size() + tile->Blob.size();
      tile->Bytes = bytes;
    }
  }
  // The oldest go first, but not those this read has used: they come round again at the next
  // repaint of the same view, while a tile pushed out for the one just read would be read again
  // just before it is wanted. With only those left the new tile is handed out uncached.
  // Once found so, the cache stays full of this read's tiles until the read ends: no look again.
  std::size_t looked = 0;
  while (FReadCacheBytes + bytes > FReadCacheLimit && FReadCacheFullPass != FReadPass) {
    if (looked >= FReadCacheOrder.size()) {
      FReadCacheFullPass = FReadPass;
      break;
    }
    const std::uint64_t old = FReadCacheOrder.front();
    FReadCacheOrder.pop_front();
    const auto it = FReadCache.find(old);
    // The key of a dropped tile.
    if (it == FReadCache.end()) continue;
    if (it->second.Pass == FReadPass) {
      // Behind the older ones now: each is passed over once while older ones are left.
      FReadCacheOrder.push_back(old);
      ++looked;
      continue;
    }
    FReadCacheBytes -= it->second.Tile ? it->second.Tile->Bytes : 64;
    FReadCache.erase(it);
  }
  const std::size_t size = tile ? tile->Bytes : 64;
  if (FReadCacheBytes + size > FReadCacheLimit) return tile;
  FReadCache[key] = TReadCacheEntry{tile, FReadPass};
  FReadCacheOrder.push_back(key);
  FReadCacheBytes += size;
  return tile;
}

TReadResult TPileFile::ReadRect(TProgressMode Progress, const std::string& ProgressCaption,
                                const std::vector<std::uint16_t>& Levels, const TPileKindArray& Kinds,
                                double PixelSize, const TMapRectF& MapRect,
                                const TPileBeforeLevelProc& BeforeLevelProc, const TPileElementProc& ElementProc,
                                const TPileAfterLevelProc& AfterLevelProc, bool Clip) {
  TWork w(*this);
  try {
    if (!ElementProc) throw Exception("Není vložena metoda ElementProc");
    if (Levels.empty() || Kinds.empty()) return lrOK;
    const TMapRectF clip = MapRectBounds(MapRect);
    if (!Table()) return lrError;
    FlushOpen();
    NoticeTableChanges();
    ++FReadPass;
    if (!RectIntersect(MapRect, FGlobalInfo.Rect)) return lrOK;
    const int c = ChoosePileLevel(FGlobalInfo.ReducedLevels, PixelSize);
    const std::int64_t t = FGlobalInfo.ReducedLevels[static_cast<std::size_t>(c)].TileSize;
    if (t <= 0) throw Exception("Nulová velikost dlaždice");
    const TPileQueryRect q = PileQueryRect(GetRectIntersection(MapRect, FGlobalInfo.Rect));
    const bool points = std::find_if(Kinds.begin(), Kinds.end(), [](std::uint8_t k) { return (k & 0x7F) == pkPoint; }) !=
                        Kinds.end();
    TPileTileReader reader(points ? FPointDefs : nullptr);
    const std::int64_t b = t * 1000;
    const std::int64_t r1 = q.Y1 / b, r2 = q.Y2 / b, c1 = q.X1 / b, c2 = q.X2 / b;
    const std::int64_t steps = (r2 - r1 + 1) * (c2 - c1 + 1);
    ProgressStart(Progress, static_cast<int>(std::min<std::int64_t>(steps, std::numeric_limits<int>::max())),
                  ProgressCaption, InterruptQuestion);
    TProgressEnd end;
    // An element's rectangle against the clip, as RectIntersect tests it: unturned ones (every
    // stored element's and a view's at rotation 0) are compared here without its calls.
    const auto touches = [&clip](const TMapRectF& R) {
      if (R.Angle == 0 && clip.Angle == 0)
        return clip.P2.X >= R.P1.X && clip.P1.X <= R.P2.X && clip.P2.Y >= R.P1.Y && clip.P1.Y <= R.P2.Y;
      return RectIntersect(R, clip);
    };
    const TPileElementProc proc = !Clip ? ElementProc : TPileElementProc([&](const Ref<IPileElement>& e) {
      if (touches(e->Rect())) ElementProc(e);
    });

    // The order a tile's parts are visited in: by the place of their level in Levels, then of
    // their kind in Kinds. Levels and kinds asked for twice keep the reader's own walk, which
    // visits a part once per asking. A level's place is looked up by the level itself: one load
    // a part, where a search of a sorted list mispredicted its way through every part of a tile.
    const std::uint16_t topLevel = *std::max_element(Levels.begin(), Levels.end());
    std::vector<std::int32_t> levelRank(std::size_t(topLevel) + 1, -1);
    bool ranked = true;
    for (std::size_t i = 0; i < Levels.size(); ++i) {
      std::int32_t& r = levelRank[Levels[i]];
      if (r >= 0) ranked = false;
      r = static_cast<std::int32_t>(i);
    }
    std::int32_t kindRank[128];
    std::fill(std::begin(kindRank), std::end(kindRank), -1);
    for (std::size_t i = 0; i < Kinds.size(); ++i) {
      std::int32_t& r = kindRank[Kinds[i] & 0x7F];
      if (r >= 0) ranked = false;
      r = static_cast<std::int32_t>(i);
    }
    const std::int64_t kindCount = static_cast<std::int64_t>(Kinds.size());
    std::vector<std::pair<std::int64_t, std::size_t>> visit;
    Ref<IPileElement> scratch[128];

    for (std::int64_t row = r1; row <= r2; ++row) {
      for (std::int64_t col = c1; col <= c2; ++col) {
        const std::uint8_t level = static_cast<std::uint8_t>(c);
        const std::uint32_t y = ClampU32(row * t), x = ClampU32(col * t);
        // Held by this read: a callback's own read of the store cannot take it away.
        const TDecodedTileRef tile = ReadCachedTile(level, y, x);
        if (tile && !tile->Ordered) {
          reader.ReadFiltered(tile->Blob.data(), tile->Blob.size(), Levels, Kinds, BeforeLevelProc, proc,
                              AfterLevelProc, ProgressStop, ProgressInterrupted);
        } else if (tile) {
          visit.clear();
          if (ranked) {
            for (std::size_t i = 0; i < tile->Parts.size(); ++i) {
              const TDecodedPart& p = tile->Parts[i];
              const std::int32_t kr = kindRank[p.Kind & 0x7F];
              if (kr < 0) continue;
              const std::int32_t lr = p.Level < levelRank.size() ? levelRank[p.Level] : -1;
              if (lr < 0) continue;
              visit.emplace_back(std::int64_t(lr) * kindCount + kr, i);
            }
            std::sort(visit.begin(), visit.end());
          } else {
            for (std::uint16_t l : Levels)
              for (std::uint8_t k : Kinds) {
                const auto p = std::find_if(tile->Parts.begin(), tile->Parts.end(), [&](const TDecodedPart& P) {
                  return (P.Kind & 0x7F) == (k & 0x7F) && P.Level == l;
                });
                if (p != tile->Parts.end())
                  visit.emplace_back(std::int64_t(visit.size()), static_cast<std::size_t>(p - tile->Parts.begin()));
              }
          }
          for (const auto& [rank, at] : visit) {
            const TDecodedPart& part = tile->Parts[at];
            bool accept = true;
            if (BeforeLevelProc) BeforeLevelProc(part.Level, part.Kind, accept);
            if (accept && part.Kept) {
              const TDecodedElement* kept = tile->Elements.data() + part.First;
              for (std::int32_t n = 0; n < part.Count; ++n) {
                if (!Clip || touches(kept[n].Rect)) ElementProc(kept[n].Element);
                if (ProgressInterrupted()) break;
              }
            } else if (accept) {
              // The reused element of the kind, filled record by record as the reader does.
              Ref<IPileElement>& e = scratch[part.Kind & 0x7F];
              if (!e) {
                e = CreatePileElement(part.Kind);
                if (!e) throw EPileTileError(Format("Neznámý druh prvku %d", int(part.Kind)));
              }
              if ((part.Kind & 0x7F) == pkPoint)
                if (auto pt = QueryInterface<IPilePoint>(e)) pt->SetPointDefs(points ? FPointDefs : nullptr);
              TGrfReader r(tile->Blob.data(), tile->Blob.size());
              r.Skip(static_cast<std::size_t>(part.OffSet));
              for (std::int32_t n = 0; n < part.Count; ++n) {
                e->Clear();
                e->SetLevel(part.Level);
                e->ReadFromData(r, tile->Version);
                proc(e);
                if (ProgressInterrupted()) break;
              }
            }
            bool stop = false;
            if (AfterLevelProc) AfterLevelProc(part.Level, part.Kind, stop);
            if (stop) ProgressStop();
            if (ProgressInterrupted()) break;
          }
        }
        ProgressIncrement(1);
        if (ProgressInterrupted()) return lrAbort;
      }
    }
    return lrOK;
  } catch (const std::exception& e) {
    WriteLogFmt(mtWrn, "TPileFile.ReadRect: %s", std::string(e.what()));
    return lrError;
  }
}

// --- writing ---

void TPileFile::TileAdd(TCachedTile& Tile, const Ref<IPileElement>& Element, double PixelSize) {
  if (PixelSize > 0) {
    const std::uint8_t k = Element->Kind() & 0x7F;
    if (k == pkArea) {
      if (auto a = QueryInterface<IPileArea>(Element)) {
        TLines lines = a->Description();
        for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i) {
          lines[static_cast<std::size_t>(i)] = ReduceContour(lines[static_cast<std::size_t>(i)], PixelSize * PixelSize);
          if (std::fabs(ContourArea(lines[static_cast<std::size_t>(i)])) < 4 * PixelSize * PixelSize) DeleteLine(lines, i);
        }
        a->SetDescription(lines);
      }
    } else if (k == pkLine) {
      if (auto l = QueryInterface<IPileLine>(Element)) {
        TDynCoordFArray pts = ReducePolyline(l->Description(), PixelSize);
        if (PolylineLength(pts) < 2 * PixelSize) pts.clear();
        l->SetDescription(pts);
      }
    }
  }
  if (RectIsNullish(Element->Rect())) return;
  Tile.Data.push_back(Element);
  ++FGlobalInfo.Count;
}

std::size_t TPileFile::TileFind(std::uint8_t Level, std::uint32_t Y, std::uint32_t X) {
  ++FCacheCount;
  const std::uint64_t key = TileKey(Level, Y, X);
  auto it = FCacheIndex.find(key);
  if (it != FCacheIndex.end()) {
    TCachedTile& t = FCache[it->second];
    if (t.Level == Level && t.Y == Y && t.X == X) {
      t.LastUsedCount = FCacheCount;
      return it->second;
    }
  }
  TCachedTile tile;
  tile.Level = Level;
  tile.Y = Y;
  tile.X = X;
  tile.LastUsedCount = FCacheCount;
  // A cached tile holds every element of its tile: the stored ones come in first.
  if (Table()) {
    TPileRecBuf rec(Level, Y, X);
    Table()->ActivatePrimaryIndex();
    if (Table()->RecordFind(&rec.R, true, 3)) {
      const std::vector<std::uint8_t> blob = BlobBytes(rec.R);
      if (!blob.empty()) {
        TPileTileReader reader(FPointDefs);
        reader.ReadAll(blob.data(), blob.size(), nullptr,
                       [&](const Ref<IPileElement>& e) { tile.Data.push_back(e->Duplicate()); }, nullptr, nullptr,
                       nullptr);
      }
    }
  }
  FCache.push_back(std::move(tile));
  FCacheIndex[key] = FCache.size() - 1;
  return FCache.size() - 1;
}

bool TPileFile::Write(const Ref<IPileElement>& Element) {
  if (!Element) return true;
  TWork w(*this);
  try {
    FChanged = true;
    const TMapRectF r = Element->Rect();
    const TMapRectF bounds = MapRectBounds(r);
    const std::uint8_t kind = Element->Kind() & 0x7F;
    const bool anchored = kind == pkText || kind == pkPoint;
    for (std::size_t v = 0; v < FGlobalInfo.ReducedLevels.size(); ++v) {
      const TPileReducedLevel& lv = FGlobalInfo.ReducedLevels[v];
      const double t = lv.TileSize;
      const double p = lv.PixelSize;
      if (t <= 0) throw Exception("Nulová velikost dlaždice");
      const std::uint8_t level = static_cast<std::uint8_t>(v);
      if (p > 0 && !anchored) {
        const TMapRectF r0 = MapRectRotate(r, MapRectCentre(r), 0);
        if (std::fabs(r0.P2.Y - r0.P1.Y) < 2.5 * p && std::fabs(r0.P2.X - r0.P1.X) < 2.5 * p) continue;
      }
      if (anchored) {
        const TMapCoordF o = Element->Origin();
        const std::int64_t y = static_cast<std::int64_t>(std::trunc(std::trunc(o.Y / t) * t));
        const std::int64_t x = static_cast<std::int64_t>(std::trunc(std::trunc(o.X / t) * t));
        if (y < 0 || x < 0) continue;
        TileAdd(FCache[TileFind(level, ClampU32(y), ClampU32(x))], Element->Duplicate(), p);
        continue;
      }
      // Tiles below 0 hold nothing (no element record can lie there).
      const std::int64_t i1 = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::trunc(bounds.P1.Y / t)));
      const std::int64_t i2 = static_cast<std::int64_t>(std::trunc(bounds.P2.Y / t));
      const std::int64_t j1 = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::trunc(bounds.P1.X / t)));
      const std::int64_t j2 = static_cast<std::int64_t>(std::trunc(bounds.P2.X / t));
      for (std::int64_t i = i1; i <= i2; ++i) {
        for (std::int64_t j = j1; j <= j2; ++j) {
          TMapRectF tr;
          tr.P1 = TMapCoordF{i * t, j * t};
          tr.P2 = TMapCoordF{(i + 1) * t, (j + 1) * t};
          const std::size_t ti = TileFind(level, ClampU32(static_cast<std::int64_t>(std::trunc(i * t))),
                                          ClampU32(static_cast<std::int64_t>(std::trunc(j * t))));
          if (RectInRect(r, tr)) {
            TileAdd(FCache[ti], Element->Duplicate(), p);
            continue;
          }
          switch (kind) {
            case pkArea: {
              Ref<IPileArea> a = QueryInterface<IPileArea>(Element->Duplicate());
              a->SetDescription(ClipAreasToRect(a->Description(), tr));
              TileAdd(FCache[ti], Ref<IPileElement>(a), p);
              break;
            }
            case pkLine: {
              Ref<IPileLine> l = QueryInterface<IPileLine>(Element);
              for (const TDynCoordFArray& piece : ClipPolylineToRect(l->Description(), tr)) {
                Ref<IPileLine> d = QueryInterface<IPileLine>(Element->Duplicate());
                d->SetDescription(piece);
                TileAdd(FCache[ti], Ref<IPileElement>(d), p);
              }
              break;
            }
            case pkArc:
            case pkCircle: {
              Ref<IPileLine> line;
              if (auto a = QueryInterface<IPileArc>(Element)) line = a->AsLine();
              if (auto c = QueryInterface<IPileCircle>(Element)) line = c->AsLine();
              if (!line) break;
              for (const TDynCoordFArray& piece : ClipPolylineToRect(line->Description(), tr)) {
                Ref<IPileLine> d = QueryInterface<IPileLine>(line->Duplicate());
                d->SetDescription(piece);
                TileAdd(FCache[ti], Ref<IPileElement>(d), p);
              }
              break;
            }
            default:
              TileAdd(FCache[ti], Element->Duplicate(), p);
              break;
          }
        }
      }
    }
    FGlobalInfo.Rect = RectIsNullish(FGlobalInfo.Rect) ? r : MapRectUnion(FGlobalInfo.Rect, r);
    if (std::find(FGlobalInfo.Kinds.begin(), FGlobalInfo.Kinds.end(), Element->Kind()) == FGlobalInfo.Kinds.end())
      FGlobalInfo.Kinds.push_back(Element->Kind());
    if (std::find(FGlobalInfo.Levels.begin(), FGlobalInfo.Levels.end(), Element->Level()) == FGlobalInfo.Levels.end())
      FGlobalInfo.Levels.push_back(Element->Level());
    return ReleaseTiles();
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TPileFile.Write: ") + e.what());
    return false;
  }
}

bool TPileFile::StoreTile(TCachedTile& Tile) {
  std::int64_t removed = 0;
  std::vector<std::uint8_t> blob = EncodePileTile(Tile.Data, removed);
  FGlobalInfo.Count -= removed;
  const Ref<IjivTable>& table = Table();
  table->ActivatePrimaryIndex();
  TPileRecBuf probe(Tile.Level, Tile.Y, Tile.X);
  const bool exists = table->RecordFind(&probe.R, false, 3);
  if (Tile.Data.empty()) return !exists || table->RecordDelete();
  TPileRecBuf rec(Tile.Level, Tile.Y, Tile.X);
  rec.R.Data.SetStream(BytesToIStream(std::move(blob)));
  return exists ? table->RecordModify(&rec.R, true) : table->RecordAdd(&rec.R);
}

bool TPileFile::ReleaseTiles() {
  if (!Table()) return false;
  bool ok = true;
  for (std::size_t i = FCache.size(); i-- > 0;) {
    TCachedTile& t = FCache[i];
    if (t.LastUsedCount + PileReleaseAge >= FCacheCount) continue;
    if (!StoreTile(t)) {
      ok = false;
      // The tile stays; its elements are already counted, cleaned and joined, so a later write
      // back stores them as they are.
      continue;
    }
    FCacheIndex.erase(TileKey(t.Level, t.Y, t.X));
    if (i + 1 != FCache.size()) {
      FCache[i] = std::move(FCache.back());
      FCacheIndex[TileKey(FCache[i].Level, FCache[i].Y, FCache[i].X)] = i;
    }
    FCache.pop_back();
  }
  return ok;
}

bool TPileFile::StoreGlobalInfo() {
  Ref<IStreamAdapter> s = NewMemoryIStream();
  WritePileFileInfo(Ref<IStream>(s), FGlobalInfo);
  s->SetPosition(0);
  return Table()->TableStreamWrite(GlobInfoStream, s);
}

bool TPileFile::FlushOpen() {
  if (!FChanged) return true;
  if (!Table()) return false;
  const std::int64_t saved = FCacheCount;
  FCacheCount = std::numeric_limits<std::int64_t>::max() / 2;
  const bool released = ReleaseTiles();
  if (!released) {
    FCacheCount = saved;
    return false;
  }
  DropReadCache();
  FCacheCount = 0;
  // A global info that did not reach the table is a failed flush: the extent and count a reader
  // trusts would be those of the last successful one.
  if (!StoreGlobalInfo()) return false;
  FChanged = false;
  return true;
}

bool TPileFile::Flush() {
  TWork w(*this);
  try {
    return FlushOpen();
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TPileFile.Flush: ") + e.what());
    return false;
  }
}

void TPileFile::DropReadCache() {
  FReadCache.clear();
  FReadCacheOrder.clear();
  FReadCacheBytes = 0;
  FReadCacheFullPass = 0;
}

void TPileFile::DropReadCacheTile(std::uint8_t Level, std::uint32_t Y, std::uint32_t X) {
  if (auto it = FReadCache.find(TileKey(Level, Y, X)); it != FReadCache.end()) {
    FReadCacheBytes -= it->second.Tile ? it->second.Tile->Bytes : 64;
    FReadCache.erase(it);
  }
}

TReadResult TPileFile::Rewrite(TProgressMode Progress, const std::string& ProgressCaption, const TMapRectF& MapRect,
                               const std::function<bool(const Ref<IPileElement>&, TPileElements&)>& Proc,
                               const char* Caller) {
  TWork w(*this);
  bool rewritten = false;
  TReadResult result = lrOK;
  try {
    if (!Table()) return lrError;
    if (!FlushOpen()) throw Exception("Chyba při zápisu vyrovnávací paměti");
    Ref<IjivTable> second = QueryInterface<IjivTable>(Table()->Duplicate());
    if (!second) throw Exception("Nelze otevřít druhý kurzor tabulky");
    second->ActivatePrimaryIndex();
    ProgressStart(Progress, static_cast<int>(FGlobalInfo.ReducedLevels.size()), ProgressCaption, InterruptQuestion);
    TProgressEnd end;
    for (std::size_t c = 0; c < FGlobalInfo.ReducedLevels.size() && result == lrOK; ++c) {
      TPileTileReader reader(FPointDefs);
      result = ForRangeTiles(Progress, ProgressCaption, static_cast<std::uint8_t>(c), MapRect,
                             [&](std::uint8_t level, std::uint32_t y, std::uint32_t x,
                                 const std::vector<std::uint8_t>& blob) {
                               if (blob.empty()) return;
                               TPileElements kept;
                               bool changed = false;
                               reader.ReadAll(blob.data(), blob.size(), nullptr,
                                              [&](const Ref<IPileElement>& e) { changed |= Proc(e, kept); }, nullptr,
                                              nullptr, nullptr);
                               if (!changed) return;
                               TPileRecBuf rec(level, y, x);
                               if (!second->RecordFind(&rec.R, false, 3)) throw Exception("Chyba při přepsání bloku dat");
                               if (kept.empty()) {
                                 if (!second->RecordDelete()) throw Exception("Chyba při vymazání bloku dat");
                               } else {
                                 std::int64_t removed = 0;
                                 rec.R.Data.SetStream(BytesToIStream(EncodePileTile(kept, removed)));
                                 FGlobalInfo.Count -= removed;
                                 if (!second->RecordModify(&rec.R, true)) throw Exception("Chyba při přepsání bloku dat");
                               }
                               // A repaint must not draw the tile as it was.
                               DropReadCacheTile(level, y, x);
                               rewritten = true;
                             });
      ProgressIncrement(1);
    }
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string(Caller) + e.what());
    result = lrError;
  }
  // The count and extent changed by the rewrite reach "GLOB-INFO" now, not with a later write.
  if (rewritten) {
    FChanged = true;
    try {
      if (!FlushOpen() && result == lrOK) result = lrError;
    } catch (const std::exception& e) {
      WriteLog(mtErr, std::string(Caller) + e.what());
      result = lrError;
    }
  }
  return result;
}

TReadResult TPileFile::Modify(TProgressMode Progress, const std::string& ProgressCaption, const TMapRectF& MapRect,
                              const TPileModifyProc& Proc) {
  if (!Proc) {
    WriteLog(mtErr, "TPileFile.Modify: Není vložena metoda Proc");
    return lrError;
  }
  return Rewrite(Progress, ProgressCaption, MapRect, [&](const Ref<IPileElement>& e, TPileElements& kept) {
    bool changed = false;
    Proc(e, changed);
    kept.push_back(e->Duplicate());
    if (changed) {
      // The changed element may reach beyond the stored extent, or be of a new kind or level.
      const TMapRectF r = e->Rect();
      if (!RectIsNullish(r)) FGlobalInfo.Rect = MapRectUnion(FGlobalInfo.Rect, r);
      if (std::find(FGlobalInfo.Kinds.begin(), FGlobalInfo.Kinds.end(), e->Kind()) == FGlobalInfo.Kinds.end())
        FGlobalInfo.Kinds.push_back(e->Kind());
      if (std::find(FGlobalInfo.Levels.begin(), FGlobalInfo.Levels.end(), e->Level()) == FGlobalInfo.Levels.end())
        FGlobalInfo.Levels.push_back(e->Level());
    }
    return changed;
  }, "TPileFile.Modify: ");
}

TReadResult TPileFile::Delete(TProgressMode Progress, const std::string& ProgressCaption, const TMapRectF& MapRect,
                              const TPileDeleteProc& Proc) {
  if (!Proc) {
    WriteLog(mtErr, "TPileFile.Delete: Není vložena metoda Proc");
    return lrError;
  }
  return Rewrite(Progress, ProgressCaption, MapRect, [&](const Ref<IPileElement>& e, TPileElements& kept) {
    bool del = false;
    Proc(e, del);
    if (del) {
      --FGlobalInfo.Count;
      return true;
    }
    kept.push_back(e->Duplicate());
    return false;
  }, "TPileFile.Delete: ");
}

bool TPileFile::Clear(const TPileReducedLevels& ReducedLevels) {
  TWork w(*this);
  if (!Table()) return false;
  FGlobalInfo = EmptyPileGlobalInfo();
  FCache.clear();
  FCacheIndex.clear();
  FCacheCount = 0;
  DropReadCache();
  if (!Table()->Clear()) return false;
  FGlobalInfo.ReducedLevels = ReducedLevels;
  FChanged = true;
  return FlushOpen();
}

TReadResult TPileFile::RecalcGlobalInfo(TProgressMode Progress, const std::string& ProgressCaption) {
  TWork w(*this);
  const TPileFileGlobalInfo kept = FGlobalInfo;
  try {
    if (!Table() || !FlushOpen()) return lrError;
    FGlobalInfo.Rect = TMapRectF{};
    FGlobalInfo.Kinds.clear();
    FGlobalInfo.Levels.clear();
    FGlobalInfo.Count = 0;
    bool any = false;
    const Ref<IjivTable>& table = Table();
    table->ActivatePrimaryIndex();
    ProgressStart(Progress, Progress == pmProgress ? table->GetRecordCount() : 0, ProgressCaption, InterruptQuestion);
    TReadResult result = lrOK;
    {
      TProgressEnd end;
      std::vector<TPileFileRec> batch(PileBatch);
      struct TBatchFree {
        std::vector<TPileFileRec>& B;
        ~TBatchFree() {
          for (TPileFileRec& r : B) r.Data.Clear();
        }
      } free{batch};
      table->First();
      int got = 0;
      while (result == lrOK && table->RecordsRead(batch.data(), PileBatch, got, true, rdForward)) {
        for (int i = 0; i < got; ++i) {
          const TPileFileRec& rec = batch[i];
          if (rec.Level >= FGlobalInfo.ReducedLevels.size()) throw Exception("Neznámá úroveň dlaždice");
          const double t = FGlobalInfo.ReducedLevels[rec.Level].TileSize;
          TMapRectF tr;
          tr.P1 = TMapCoordF{double(rec.Y), double(rec.X)};
          tr.P2 = TMapCoordF{rec.Y + t, rec.X + t};
          FGlobalInfo.Rect = any ? MapRectUnion(FGlobalInfo.Rect, tr) : tr;
          any = true;
          const std::vector<std::uint8_t> blob = BlobBytes(rec);
          if (!blob.empty()) {
            const TPileTileHead head = ReadPileTileHead(blob.data(), blob.size());
            for (const TPileHeadPart& p : head.Parts) {
              if (std::find(FGlobalInfo.Kinds.begin(), FGlobalInfo.Kinds.end(), p.Kind) == FGlobalInfo.Kinds.end())
                FGlobalInfo.Kinds.push_back(p.Kind);
              if (std::find(FGlobalInfo.Levels.begin(), FGlobalInfo.Levels.end(), p.Level) == FGlobalInfo.Levels.end())
                FGlobalInfo.Levels.push_back(p.Level);
              FGlobalInfo.Count += p.Count;
            }
          }
          ProgressIncrement(1);
          if (ProgressInterrupted()) {
            result = lrAbort;
            break;
          }
        }
        for (int i = 0; i < got; ++i) batch[i].Data.Clear();
        if (got < PileBatch) break;
      }
    }
    if (result == lrAbort) {
      FGlobalInfo = kept;
      return lrAbort;
    }
    FChanged = true;
    return FlushOpen() ? lrOK : lrError;
  } catch (const std::exception& e) {
    FGlobalInfo = kept;
    WriteLog(mtErr, std::string("TPileFile.RecalcGlobalInfo: ") + e.what());
    return lrError;
  }
}

void TPileFile::BeforeClose() {
  // An idle close must not lose the write cache: it is written back while the table is open.
  try {
    FlushOpen();
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TPileFile.Close: ") + e.what());
  }
  DropReadCache();
}

void TPileFile::Close() {
  DropReadCache();
  TJivFile::Close();
}

}  // namespace korvi
