#include "layers/grf/GrfSystemInfo.h"

#include <algorithm>
#include <ctime>

#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "objects/R_GrfStream.h"
#include "rtl/DateTime.h"

namespace korvi {

namespace {

TMapRectF MetresOf(const TMapRectI& R) {
  return TMapRectF{TMapCoordF{R.P1.Y / 1000.0, R.P1.X / 1000.0}, TMapCoordF{R.P2.Y / 1000.0, R.P2.X / 1000.0}, 0};
}

TVersion VersionOfWord(std::uint16_t W) { return TVersion(W); }

}  // namespace

void TGrfSystemInfo::Clear() {
  FGlobalRect = TMapRectI{};
  FGlobalCount = 0;
  FGlobalMinVersion = VersionOfWord(0xFFFF);
  FGlobalMaxVersion = VersionOfWord(0);
  FIncudedKinds = 0;
  FIncudedLevels.clear();
  FSysInfo.clear();
  FCalculTime = 0;
  FUpdateCount = 0;
  FUpdateTime = 0;
  FUpdateSecond = -1;
}

int TGrfSystemInfo::FindItem(std::uint8_t Kind, std::uint16_t Level) const {
  for (std::size_t i = 0; i < FSysInfo.size(); ++i)
    if (FSysInfo[i].Kind == Kind && FSysInfo[i].Level == Level) return static_cast<int>(i);
  return -1;
}

TMapRectF TGrfSystemInfo::GlobalRect() { return MetresOf(FGlobalRect); }

double TGrfSystemInfo::GetObjWidth(std::uint8_t Kind, std::uint16_t Level) {
  const int i = FindItem(Kind, Level);
  return i < 0 ? 0.0 : FSysInfo[static_cast<std::size_t>(i)].MaxWidth / 1000.0;
}

TMapRectF TGrfSystemInfo::GetObjRect(std::uint8_t Kind, std::uint16_t Level) {
  const int i = FindItem(Kind, Level);
  return i < 0 ? TMapRectF{} : MetresOf(FSysInfo[static_cast<std::size_t>(i)].Rect);
}

std::int32_t TGrfSystemInfo::GetObjCount(std::uint8_t Kind, std::uint16_t Level) {
  const int i = FindItem(Kind, Level);
  return i < 0 ? 0 : FSysInfo[static_cast<std::size_t>(i)].Count;
}

std::int32_t TGrfSystemInfo::GetLevelCount(std::uint16_t Level) {
  std::int32_t n = 0;
  for (const auto& it : FSysInfo)
    if (it.Level == Level) n += it.Count;
  return n;
}

std::int32_t TGrfSystemInfo::GetKindCount(std::uint8_t Kind) {
  std::int32_t n = 0;
  for (const auto& it : FSysInfo)
    if (it.Kind == Kind) n += it.Count;
  return n;
}

void TGrfSystemInfo::IncludeLevel(std::uint16_t Level) {
  const auto at = std::lower_bound(FIncudedLevels.begin(), FIncudedLevels.end(), Level);
  if (at == FIncudedLevels.end() || *at != Level) FIncudedLevels.insert(at, Level);
}

void TGrfSystemInfo::DeriveGlobals() {
  FGlobalRect = TMapRectI{};
  FGlobalCount = 0;
  FIncudedKinds = 0;
  FIncudedLevels.clear();
  for (const auto& it : FSysInfo) {
    // All extents are axis-parallel: the union in thousandths is the union in metres rounded back.
    FGlobalRect = MapRectIUnion(FGlobalRect, it.Rect);
    FGlobalCount += it.Count;
    if (it.Kind <= 15) FIncudedKinds = static_cast<TDroKinds>(FIncudedKinds | (1u << it.Kind));
    IncludeLevel(it.Level);
  }
}

void TGrfSystemInfo::Calculate(const TGrfSystemInfoItems& SysInfo, TVersion MinVersion, TVersion MaxVersion) {
  FSysInfo = SysInfo;
  DeriveGlobals();
  FGlobalMinVersion = MinVersion;
  FGlobalMaxVersion = MaxVersion;
  FCalculTime = Now();
  FUpdateCount = 0;
  FUpdateTime = 0;
  FUpdateSecond = -1;
}

void TGrfSystemInfo::Update(TsiUpdateType UpdateType, const TGrfIdt& Idt, const TMapRectI& Rect, TVersion Version) {
  int i = FindItem(Idt.Kind, Idt.Level);
  if (i < 0) {
    FSysInfo.push_back(TGrfSystemInfoItem{Idt.Kind, Idt.Level, 0, TMapRectI{}, 0});
    i = static_cast<int>(FSysInfo.size()) - 1;
  }
  TGrfSystemInfoItem& it = FSysInfo[static_cast<std::size_t>(i)];
  if (UpdateType == utDelete) {
    if (it.Count > 0) --it.Count;
    if (it.Count == 0) {
      FSysInfo[static_cast<std::size_t>(i)] = FSysInfo.back();
      FSysInfo.pop_back();
    }
    if (FGlobalCount > 0) --FGlobalCount;
    if (FGlobalCount == 0) {
      FGlobalRect = TMapRectI{};
      FIncudedKinds = 0;
      FIncudedLevels.clear();
    }
  } else {
    const std::uint32_t h = Rect.P2.Y >= Rect.P1.Y ? Rect.P2.Y - Rect.P1.Y : 0;
    it.MaxWidth = std::max(it.MaxWidth, h);
    it.Rect = MapRectIUnion(it.Rect, Rect);
    FGlobalRect = MapRectIUnion(FGlobalRect, Rect);
    if (VersionLess(Version, FGlobalMinVersion)) FGlobalMinVersion = Version;
    if (VersionLess(FGlobalMaxVersion, Version)) FGlobalMaxVersion = Version;
    if (Idt.Kind <= 15) FIncudedKinds = static_cast<TDroKinds>(FIncudedKinds | (1u << Idt.Kind));
    IncludeLevel(Idt.Level);
    if (UpdateType == utInsert) {
      ++it.Count;
      ++FGlobalCount;
    }
  }
  Touched();
}

void TGrfSystemInfo::Removed(const TGrfIdt& Idt) {
  const int i = FindItem(Idt.Kind, Idt.Level);
  // An object of a pair the summary does not count was never counted in the file's total either.
  if (i >= 0 && FSysInfo[static_cast<std::size_t>(i)].Count > 0) {
    --FSysInfo[static_cast<std::size_t>(i)].Count;
    if (FGlobalCount > 0) --FGlobalCount;
  }
  Touched();
}

void TGrfSystemInfo::Touched() {
  ++FUpdateCount;
  // The update time shows on the file's admin page to the second: the writes of a batch within
  // one second of the clock keep the local time read at the first of them, the same answer to a
  // user, instead of a conversion to local time (a time-zone lookup) for every object written.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec != FUpdateSecond) {
    FUpdateTime = Now();
    FUpdateSecond = ts.tv_sec;
  }
}

std::vector<std::uint8_t> TGrfSystemInfo::SaveToBytes() {
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  w.U8(0);
  w.CoordI(FGlobalRect.P1);
  w.CoordI(FGlobalRect.P2);
  w.I32(FGlobalCount);
  w.U16(FIncudedKinds);
  w.U32(static_cast<std::uint32_t>(FIncudedLevels.size()));
  for (std::uint16_t l : FIncudedLevels) w.U16(l);
  w.U32(static_cast<std::uint32_t>(FSysInfo.size()));
  for (const auto& it : FSysInfo) {
    w.U8(it.Kind);
    w.U8(0);
    w.U16(it.Level);
    w.U32(it.MaxWidth);
    w.CoordI(it.Rect.P1);
    w.CoordI(it.Rect.P2);
    w.I32(it.Count);
  }
  w.F64(FCalculTime);
  w.I32(FUpdateCount);
  w.F64(FUpdateTime);
  w.U16(VersionWord(FGlobalMinVersion));
  w.U16(VersionWord(FGlobalMaxVersion));
  return out;
}

bool TGrfSystemInfo::LoadFromBytes(const std::uint8_t* Data, std::size_t Size) {
  TGrfReader r(Data, Size);
  if (r.AtEnd()) {
    WriteLog(mtErr, "TGrfSystemInfo: prázdný stream");
    return false;
  }
  const std::uint8_t format = r.U8();
  if (format != 0) {
    WriteLog(mtErr, "TGrfSystemInfo: Unknown object version " + std::to_string(format));
    return false;
  }
  // Counts are bounded by the bytes that are left: a damaged stream ends the load, it never makes
  // the reader allocate or read beyond it.
  constexpr std::size_t head = 16 + 4 + 2 + 4;
  if (r.Left() < head) {
    WriteLog(mtErr, "TGrfSystemInfo: zkrácený stream");
    return false;
  }
  FGlobalRect.P1 = r.CoordI();
  FGlobalRect.P2 = r.CoordI();
  FGlobalCount = r.I32();
  FIncudedKinds = r.U16();
  const std::uint32_t levels = r.U32();
  if (levels > r.Left() / 2) {
    WriteLog(mtErr, "TGrfSystemInfo: počet vrstev přesahuje stream");
    return false;
  }
  FIncudedLevels.resize(levels);
  for (auto& l : FIncudedLevels) l = r.U16();
  if (r.Left() < 4) {
    WriteLog(mtErr, "TGrfSystemInfo: zkrácený stream");
    return false;
  }
  const std::uint32_t items = r.U32();
  if (items > r.Left() / GrfSystemInfoItemSize) {
    WriteLog(mtErr, "TGrfSystemInfo: počet položek přesahuje stream");
    return false;
  }
  FSysInfo.resize(items);
  for (auto& it : FSysInfo) {
    it.Kind = r.U8();
    r.U8();
    it.Level = r.U16();
    it.MaxWidth = r.U32();
    it.Rect.P1 = r.CoordI();
    it.Rect.P2 = r.CoordI();
    it.Count = r.I32();
  }
  if (r.Left() < 8 + 4 + 8 + 2 + 2) {
    WriteLog(mtErr, "TGrfSystemInfo: zkrácený stream");
    return false;
  }
  FCalculTime = r.F64();
  FUpdateCount = r.I32();
  FUpdateTime = r.F64();
  FUpdateSecond = -1;
  FGlobalMinVersion = VersionOfWord(r.U16());
  FGlobalMaxVersion = VersionOfWord(r.U16());
  return true;
}

bool TGrfSystemInfo::LoadFromStream(const Ref<IStream>& Data) {
  std::vector<std::uint8_t> buffer;
  std::int64_t start = 0;
  TGrfReader r = IStreamBytes(Data, buffer, false, start);
  return LoadFromBytes(r.Data(), r.Size());
}

void TGrfSystemInfo::SaveToStream(const Ref<IStream>& Data) { IStreamWriteBytes(Data, SaveToBytes()); }

}  // namespace korvi
