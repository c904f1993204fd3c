#include "layers/thematic/mapsheets/S_MSHFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TMshFileBuf {
  TjivRefSlot Name;
  std::int16_t Y;
  std::int16_t X;
};
#pragma pack(pop)
static_assert(sizeof(TMshFileBuf) == 8);

struct TMshFileHold {
  TMshFileBuf B{};
  TMshFileHold() = default;
  explicit TMshFileHold(const TMshFileRec& R) {
    B.Name.SetText(R.Name);
    B.Y = R.Y;
    B.X = R.X;
  }
  ~TMshFileHold() { B.Name.Clear(); }
  TMshFileHold(const TMshFileHold&) = delete;
  TMshFileHold& operator=(const TMshFileHold&) = delete;
};

const char* const InterruptQuestion = "Chcete skutečně přerušit průběh?";
const char* const NotOpenName = "soubor neotevřen";

// Grid cells beyond these hold no sheet: the table keeps kilometres in 16 bits.
constexpr std::int64_t MaxCellY = std::numeric_limits<std::int16_t>::max() / 25;
constexpr std::int64_t MaxCellX = std::numeric_limits<std::int16_t>::max() / 20;

// Metres to thousandths, as the grid's cells are counted; points before the grid's origin count
// as its first cell, which the unsigned arithmetic of the cells would otherwise wrap to the end.
std::int64_t Thousandths(double Metres) {
  if (!(Metres > 0)) return 0;
  if (Metres >= 1e15) return std::numeric_limits<std::int64_t>::max() / 2;
  return static_cast<std::int64_t>(std::llround(Metres * 1000.0));
}

bool Less(const TMshFileRec& A, const TMshFileRec& B) { return A.Y != B.Y ? A.Y < B.Y : A.X < B.X; }

struct TProgressEnd {
  ~TProgressEnd() { ProgressDone(); }
};

TjivTableOpenOptions MshOptions(bool CanCreate) {
  TjivTableOpenOptions o{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices, ooCanRestructure};
  if (CanCreate) o.Include(ooCanCreate);
  return o;
}

}  // namespace

const TjivFields MshFileFields = MakeJivFields({
    TjivField::Make("Name", "", jivAnsiString, 20, fmData, "Název"),
    TjivField::Make("Y", "", jivInt16, 0, fmData, "Y [km]"),
    TjivField::Make("X", "", jivInt16, 0, fmData, "X [km]"),
});

const TjivIndices MshFileIndices = MakeJivIndices({
    TjivIndex::Make("Name", "Name", "Název", true, true, false, false),
    TjivIndex::Make("Coord", "Y;X", "Umístění", false, true, false, false),
});

TjivTableInfo TMSHFile::TableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftMsh;
  info.Version = TVersion(0x0200);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TMshFileBuf));
  return info;
}

TMSHFile::TMSHFile(const Ref<IjivSession>& Session, TJivOpenMode OpenMode, TjivTableOpenOptions Options,
                   const TJivFullName& FullName)
    : TJivFile(Session, OpenMode, Options, TableInfo(), MshFileFields, MshFileIndices, FullName) {}

TMSHFile::~TMSHFile() {
  try {
    Close();
  } catch (...) {
  }
}

Ref<IMSHFile> TMSHFile::Attach(const std::string& DatabaseName, bool CanCreate) {
  if (!CheckTableInterfaces("TMshFile.Open", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  return AttachAs<TMSHFile>(jiv->SessionOpen(jiv->DefaultSession()), omAttach, MshOptions(CanCreate),
                            TJivFullName::Make(DatabaseName, MapSheetsTable, ""));
}

Ref<IMSHFile> TMSHFile::Open(const std::string& DatabaseName, TJivError& Error, bool CanCreate) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TMshFile.Open", cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  return OpenAs<TMSHFile>(Error, jiv->SessionOpen(jiv->DefaultSession()), omOpen, MshOptions(CanCreate),
                          TJivFullName::Make(DatabaseName, MapSheetsTable, ""));
}

void TMSHFile::AfterOpen() {
  FList.clear();
  if (!Table()) return;
  const Ref<IjivDataSource> source = Table();
  TJivFile::ReadRecords(pmNone, "", source, "", false, rdForward, [&](void* buffer) {
    const TMshFileBuf* b = static_cast<const TMshFileBuf*>(buffer);
    FList.push_back(TMshFileRec{b->Name.Text(), b->Y, b->X});
  });
  std::stable_sort(FList.begin(), FList.end(), Less);
}

int TMSHFile::FindSheet(std::int64_t Y, std::int64_t X) const {
  TMshFileRec key;
  if (Y < std::numeric_limits<std::int16_t>::min() || Y > std::numeric_limits<std::int16_t>::max() ||
      X < std::numeric_limits<std::int16_t>::min() || X > std::numeric_limits<std::int16_t>::max())
    return -1;
  key.Y = static_cast<std::int16_t>(Y);
  key.X = static_cast<std::int16_t>(X);
  const auto it = std::lower_bound(FList.begin(), FList.end(), key, Less);
  if (it == FList.end() || it->Y != key.Y || it->X != key.X) return -1;
  return static_cast<int>(it - FList.begin());
}

TReadResult TMSHFile::ReadRect(TProgressMode Progress, const std::string& ProgressCaption,
                               const TMshReadProc& ReadProc, const TMapRectF& Rect) {
  if (!ReadProc) return lrError;
  try {
    TWork w(*this);
    if (!Table()) return lrError;
    std::int64_t y1 = 0, x1 = 0, y2 = 0, x2 = 0;
    if (AngleIsNull(Rect.Angle)) {
      y1 = Thousandths(std::min(Rect.P1.Y, Rect.P2.Y));
      x1 = Thousandths(std::min(Rect.P1.X, Rect.P2.X));
      y2 = Thousandths(std::max(Rect.P1.Y, Rect.P2.Y));
      x2 = Thousandths(std::max(Rect.P1.X, Rect.P2.X));
    }
    const std::int64_t r1 = std::min(y1 / 25000000, MaxCellY), r2 = std::min(y2 / 25000000, MaxCellY);
    const std::int64_t c1 = std::min(x1 / 20000000, MaxCellX), c2 = std::min(x2 / 20000000, MaxCellX);
    const std::int64_t cells = (r2 - r1 + 1) * (c2 - c1 + 1);
    ProgressStart(Progress, static_cast<int>(cells), ProgressCaption, InterruptQuestion);
    TProgressEnd end;
    // A copy: the procedure may reach the table, which may read the list again.
    const std::vector<TMshFileRec> list = FList;
    for (std::int64_t r = r1; r <= r2; ++r)
      for (std::int64_t c = c1; c <= c2; ++c) {
        TMshFileRec key;
        key.Y = static_cast<std::int16_t>(r * 25);
        key.X = static_cast<std::int16_t>(c * 20);
        const auto it = std::lower_bound(list.begin(), list.end(), key, Less);
        if (it != list.end() && it->Y == key.Y && it->X == key.X) ReadProc(*it);
        ProgressIncrement(1);
        if (ProgressInterrupted()) return lrAbort;
      }
    return lrOK;
  } catch (const std::exception& e) {
    WriteLogFmt(mtWrn, "TMSHFile.ReadRect: %s", std::string(e.what()));
    return lrError;
  } catch (...) {
    WriteLogFmt(mtWrn, "TMSHFile.ReadRect: %s", std::string("neznámá chyba"));
    return lrError;
  }
}

std::string TMSHFile::CentName(const TMapCoordF& Coord, const std::string& Default) {
  TWork w(*this);
  if (!Table()) return NotOpenName;
  const std::int64_t y = std::llround(Coord.Y * 1000) / 1000000, x = std::llround(Coord.X * 1000) / 1000000;
  const int i = FindSheet(y, x);
  return i < 0 ? Default : FList[static_cast<std::size_t>(i)].Name;
}

TMapCoordF TMSHFile::CentPos(const std::string& Name) {
  TWork w(*this);
  for (const TMshFileRec& r : FList)
    if (AnsiSameText(r.Name, Name)) return TMapCoordF{r.Y * 1000.0, r.X * 1000.0};
  return TMapCoordF{};
}

bool TMSHFile::WriteSheet(const TMshFileRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TMshFileHold hold(Rec);
  if (!Table()->RecordWrite(&hold.B)) return false;
  AfterOpen();
  return true;
}

std::vector<TMshFileRec> TMSHFile::Sheets() {
  TWork w(*this);
  return FList;
}

}  // namespace korvi
