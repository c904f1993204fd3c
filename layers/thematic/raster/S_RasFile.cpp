#include "layers/thematic/raster/S_RasFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_StreamBytes.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/Format.h"
#include "rtl/Stream.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TRasFileBuf {
  std::uint8_t Level;
  std::uint32_t Y;
  std::uint32_t X;
  std::uint32_t ParentY;
  std::uint32_t ParentX;
  TjivRefSlot Tile;
  std::uint8_t Clip;
  TjivRefSlot Clipes;
};
#pragma pack(pop)
static_assert(sizeof(TRasFileBuf) == 26);

// A record buffer that gives back the texts and streams it holds.
struct TRasFileHold {
  TRasFileBuf B{};
  TRasFileHold() = default;
  ~TRasFileHold() {
    B.Tile.Clear();
    B.Clipes.Clear();
  }
  TRasFileHold(const TRasFileHold&) = delete;
  TRasFileHold& operator=(const TRasFileHold&) = delete;
};

const char* const InterruptQuestion = "Chcete skutečně přerušit průběh?";

TRasFileRec RecOf(const TRasFileBuf& B) {
  TRasFileRec r;
  r.Level = B.Level;
  r.Y = static_cast<std::int32_t>(B.Y);
  r.X = static_cast<std::int32_t>(B.X);
  r.ParentY = static_cast<std::int32_t>(B.ParentY);
  r.ParentX = static_cast<std::int32_t>(B.ParentX);
  r.Tile = StreamToBytes(B.Tile.Stream());
  r.Clip = B.Clip != 0;
  r.Clipes = StreamToBytes(B.Clipes.Stream());
  return r;
}

void BufOf(const TRasFileRec& R, TRasFileHold& H) {
  H.B.Level = R.Level;
  H.B.Y = static_cast<std::uint32_t>(R.Y);
  H.B.X = static_cast<std::uint32_t>(R.X);
  H.B.ParentY = static_cast<std::uint32_t>(R.ParentY);
  H.B.ParentX = static_cast<std::uint32_t>(R.ParentX);
  if (!R.Tile.empty()) H.B.Tile.SetStream(BytesToStream(R.Tile));
  H.B.Clip = R.Clip ? 1 : 0;
  if (!R.Clipes.empty()) H.B.Clipes.SetStream(BytesToStream(R.Clipes));
}

// Metres to thousandths for the tile indices; the table's coordinates are non-negative, so a
// view reaching below 0 starts at the first tile.
std::uint64_t ViewThousandths(double Metres) {
  if (!(Metres > 0)) return 0;
  if (Metres >= 1e12) return static_cast<std::uint64_t>(1e15);
  return static_cast<std::uint64_t>(std::llround(Metres * 1000.0));
}

struct TProgressEnd {
  ~TProgressEnd() { ProgressDone(); }
};

TjivTableOpenOptions RasOptions(bool Restructure, bool CanCreate) {
  TjivTableOpenOptions o{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (Restructure) o.Include(ooCanRestructure);
  if (CanCreate) o.Include(ooCanCreate);
  return o;
}

}  // namespace

const TjivFields RasFileFields = MakeJivFields({
    TjivField::Make("Level", "", jivByte, 0, fmData, "Vrstva"),
    TjivField::Make("Y", "", jivWord32, 0, fmData, "Y"),
    TjivField::Make("X", "", jivWord32, 0, fmData, "X"),
    TjivField::Make("ParentY", "", jivWord32, 0, fmData, "Nadřaz. Y"),
    TjivField::Make("ParentX", "", jivWord32, 0, fmData, "Nadřaz. X"),
    TjivField::Make("Tile", "", jivPicture, 0, fmData, "Obrázek"),
    TjivField::Make("Clip", "", jivBoolean, 0, fmData, "Oříznout"),
    TjivField::Make("Clipes", "", jivBlob, 0, fmData, "Ořezy"),
});

const TjivIndices RasFileIndices = MakeJivIndices({
    TjivIndex::Make("Rect", "Level;Y;X", "", true, true, false, false),
    TjivIndex::Make("Parent", "Level;ParentY;ParentX", "", false, false, false, false),
});

TjivTableInfo TRasFile::TableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftRas;
  info.Version = TVersion(0x0401);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TRasFileBuf));
  return info;
}

TRasFile::TRasFile(const Ref<IjivSession>& Session, TJivOpenMode OpenMode, TjivTableOpenOptions Options,
                   const TJivFullName& FullName)
    : TJivFile(Session, OpenMode, Options, TableInfo(), RasFileFields, RasFileIndices, FullName) {}

TRasFile::~TRasFile() {
  try {
    if (FChanged) WriteRasInfo();
    Close();
  } catch (...) {
  }
}

Ref<IRasFile> TRasFile::Attach(const std::string& DatabaseName, const std::string& TableName,
                               const std::string& Password) {
  if (!CheckTableInterfaces("TRasFile.Attach", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  return AttachAs<TRasFile>(jiv->SessionOpen(jiv->DefaultSession()), omAttach, RasOptions(false, false),
                            TJivFullName::Make(DatabaseName, TableName, Password));
}

Ref<IRasFile> TRasFile::Open(const TJivFullName& FullName, TJivError& Error, bool CanCreate) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TRasFile.Open", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  return OpenAs<TRasFile>(Error, jiv->SessionOpen(jiv->DefaultSession()), omOpen, RasOptions(true, CanCreate),
                          FullName);
}

bool TRasFile::ReadRasInfo() {
  if (!Table()) return false;
  try {
    TRasInfo info;
    RasInfoFromXml(Table()->GetTableInfo().Comment, info);
    FLevels = std::move(info.Levels);
    FRect = info.Rect;
    return true;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TRasFile.ReadRasInfo: ") + e.what());
    return false;
  }
}

bool TRasFile::WriteRasInfo() {
  TWork w(*this);
  if (!Table()) return false;
  TjivTableInfo info = Table()->GetTableInfo();
  info.Comment = RasInfoToXml(FLevels, FRect);
  if (!Table()->SetTableInfo(info)) return false;
  FChanged = false;
  return true;
}

void TRasFile::AfterOpen() {
  if (FChanged) return;  // the description in memory is newer than the stored one
  ReadRasInfo();
  if (FRestructured) {
    FRestructured = false;
    if (FVersionBefore.Major < 4 || (FVersionBefore.Major == 4 && FVersionBefore.Minor < 1)) {
      // Descriptions before 4.1 carry no extent: the whole national grid stands in.
      FRect = TMapRectF{TMapCoordF{140000, 900000}, TMapCoordF{940000, 1400000}, 0};
      TjivTableInfo info = Table()->GetTableInfo();
      info.Comment = RasInfoToXml(FLevels, FRect);
      Table()->SetTableInfo(info);
    }
  }
}

bool TRasFile::BeforeRestructure(const std::string&, const std::string&, const std::string&, const std::string&,
                                 TVersion Version) {
  FVersionBefore = Version;
  return true;
}

void TRasFile::AfterRestructure(Ref<IjivTable>&) {
  FRestructured = true;
  const TVersion v = TableInfo().Version;
  MessageInfo("Soubor " + FTableName + " zrestrukturalizován na verzi " + std::to_string(v.Major) + "." +
              std::to_string(v.Minor));
}

TRasLevels TRasFile::Levels() {
  TWork w(*this);
  return FLevels;
}

void TRasFile::SetLevels(const TRasLevels& Value) {
  TWork w(*this);
  FLevels = Value;
  FChanged = true;
}

double TRasFile::PixelSize() {
  TWork w(*this);
  return FLevels.empty() ? 0.0 : FLevels.front().PixelSize;
}

TMapRectF TRasFile::Rect() {
  TWork w(*this);
  return FRect;
}

void TRasFile::SetRect(const TMapRectF& Value) {
  TWork w(*this);
  FRect = Value;
  FChanged = true;
}

bool TRasFile::ReadRecord(std::uint8_t Level, std::int32_t Y, std::int32_t X, TRasFileRec& Tile) {
  TRasFileHold h;
  h.B.Level = Level;
  h.B.Y = static_cast<std::uint32_t>(Y);
  h.B.X = static_cast<std::uint32_t>(X);
  if (!Table()->RecordFind(&h.B, true, 3)) return false;
  Tile = RecOf(h.B);
  return true;
}

TReadResult TRasFile::ReadRect(TProgressMode Progress, const std::string& ProgressCaption,
                               const TRasReadProc& ReadProc, const TMapRectF& Rect, std::uint32_t TileSize,
                               std::uint8_t Level) {
  try {
    TWork w(*this);
    if (!Table()) return lrError;
    if (!RectIntersect(Rect, FRect)) return lrOK;
    if (TileSize == 0 || !ReadProc) return lrOK;
    const TMapRectF r = GetRectIntersection(Rect, FRect);
    std::uint64_t y1 = 0, x1 = 0, y2 = 0, x2 = 0;
    if (AngleIsNull(r.Angle)) {
      y1 = ViewThousandths(std::min(r.P1.Y, r.P2.Y));
      x1 = ViewThousandths(std::min(r.P1.X, r.P2.X));
      y2 = ViewThousandths(std::max(r.P1.Y, r.P2.Y));
      x2 = ViewThousandths(std::max(r.P1.X, r.P2.X));
    }
    const std::uint64_t t = static_cast<std::uint64_t>(TileSize) * 1000;
    const std::uint64_t r1 = y1 / t, r2 = y2 / t, c1 = x1 / t, c2 = x2 / t;
    const std::uint64_t total = (r2 - r1 + 1) * (c2 - c1 + 1);
    ProgressStart(Progress, static_cast<int>(std::min<std::uint64_t>(total, std::numeric_limits<int>::max())),
                  ProgressCaption, InterruptQuestion);
    TProgressEnd end;
    for (std::uint64_t ry = r1; ry <= r2; ++ry)
      for (std::uint64_t cx = c1; cx <= c2; ++cx) {
        const std::int64_t ky = static_cast<std::int64_t>(ry * TileSize), kx = static_cast<std::int64_t>(cx * TileSize);
        // Keys beyond the table's 32-bit coordinates hold no tile.
        if (ky <= std::numeric_limits<std::int32_t>::max() && kx <= std::numeric_limits<std::int32_t>::max()) {
          const std::int32_t y = static_cast<std::int32_t>(ky), x = static_cast<std::int32_t>(kx);
          const TCacheEntry* hit = nullptr;
          for (const TCacheEntry& e : FCache)
            if (e.Used && e.Rec.Level == Level && e.Rec.Y == y && e.Rec.X == x) {
              hit = &e;
              break;
            }
          if (!hit) {
            TCacheEntry& slot = FCache[static_cast<std::size_t>(FCachePos % CacheSize)];
            ++FCachePos;
            ++FCacheMisses;
            TRasFileRec rec;
            if (!ReadRecord(Level, y, x, rec)) {
              rec = TRasFileRec{};
              rec.Level = Level;
              rec.Y = y;
              rec.X = x;
            }
            slot.Used = true;
            slot.Rec = std::move(rec);
            hit = &slot;
          }
          if (!hit->Rec.Tile.empty()) {
            // A copy: the procedure may read again, which may overwrite the entry.
            const TRasFileRec tile = hit->Rec;
            ReadProc(tile);
          }
        }
        ProgressIncrement(1);
        if (ProgressInterrupted()) return lrAbort;
      }
    return lrOK;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TRasFile.ReadRect:") + e.what());
    return lrError;
  }
}

TReadResult TRasFile::ReadByParent(TProgressMode Progress, const std::string& ProgressCaption,
                                   const TRasReadProc& ReadProc, std::uint8_t Level) {
  TWork w(*this);
  if (!Table()) return lrError;
  const Ref<IjivTable> table = Table();
  const std::string before = table->GetActiveIndex();
  struct TRestore {
    const Ref<IjivTable>& T;
    std::string Index;
    ~TRestore() {
      try {
        T->RangeClear();
        T->SetActiveIndex(Index);
      } catch (...) {
      }
    }
  } restore{table, before};
  try {
    table->SetActiveIndex("Parent");
    TRasFileHold lo, hi;
    lo.B.Level = Level;
    hi.B.Level = Level;
    hi.B.ParentY = 2147483647u;
    hi.B.ParentX = 2147483647u;
    if (!table->RangeApply(&lo.B, &hi.B, 3, 3)) return lrError;
    ProgressStart(Progress, static_cast<int>(table->GetRecordCount()), ProgressCaption, InterruptQuestion);
    TProgressEnd end;
    constexpr int Batch = 100;
    std::vector<TRasFileHold> recs(Batch);
    table->First();
    for (;;) {
      int got = 0;
      if (!table->RecordsRead(&recs[0].B, Batch, got, true, rdForward) && got == 0) return lrOK;
      if (got == 0) return lrOK;
      for (int i = 0; i < got; ++i) {
        if (ReadProc) ReadProc(RecOf(recs[static_cast<std::size_t>(i)].B));
        ProgressIncrement(1);
        if (ProgressInterrupted()) return lrAbort;
      }
    }
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TRasFile.ReadByParent:") + e.what());
    return lrError;
  }
}

bool TRasFile::ReadTile(std::uint8_t Level, std::int32_t Y, std::int32_t X, TRasFileRec& Tile) {
  TWork w(*this);
  if (!Table()) return false;
  Tile = TRasFileRec{};
  Tile.Level = Level;
  Tile.Y = Y;
  Tile.X = X;
  return ReadRecord(Level, Y, X, Tile);
}

bool TRasFile::WriteTile(const TRasFileRec& Tile) {
  TWork w(*this);
  if (!Table()) return false;
  // A clipped tile without its clip would be drawn whole where it must not show: refused.
  if (Tile.Clip && Tile.Clipes.empty()) return false;
  TRasFileHold h;
  BufOf(Tile, h);
  // The cache may hold the key as absent or with the picture before: a drawing after the write
  // shows what was written.
  for (TCacheEntry& e : FCache)
    if (e.Used && e.Rec.Level == Tile.Level && e.Rec.Y == Tile.Y && e.Rec.X == Tile.X) e.Used = false;
  return Table()->RecordWrite(&h.B);
}

bool TRasFile::Clear() {
  TWork w(*this);
  if (!Table() || !Table()->Clear()) return false;
  FLevels.clear();
  FRect = TMapRectF{};
  FChanged = true;
  ClearReadCache();
  return true;
}

void TRasFile::ClearReadCache() {
  for (TCacheEntry& e : FCache) e = TCacheEntry{};
  FCachePos = 0;
}

}  // namespace korvi
