#pragma once
// The system information of a graphic file: per pair of kind and level the number of drawable
// objects, the extent that covers them and the largest Y-extent of one of them, with the global
// values over all pairs and the lowest and highest object version. The rectangle reader skips
// pairs by it and reads of each pair only the band of the index that a query can meet. It is kept
// with the table as the stream "SystemInfo".

#include <cstdint>
#include <string>
#include <vector>

#include "base/R_Common.h"
#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "rtl/Interfaces.h"

namespace korvi {

struct TGrfFileRecBuf;

struct TGrfSystemInfoItem {
  std::uint8_t Kind = 0;
  std::uint16_t Level = 0;
  std::uint32_t MaxWidth = 0;
  TMapRectI Rect;
  std::int32_t Count = 0;
  friend bool operator==(const TGrfSystemInfoItem& A, const TGrfSystemInfoItem& B) {
    return A.Kind == B.Kind && A.Level == B.Level && A.MaxWidth == B.MaxWidth && A.Rect.P1 == B.Rect.P1 &&
           A.Rect.P2 == B.Rect.P2 && A.Count == B.Count;
  }
};
using TGrfSystemInfoItems = std::vector<TGrfSystemInfoItem>;

enum TsiUpdateType : std::uint8_t { utInsert, utModify, utDelete };

// The stored size of one item.
inline constexpr std::size_t GrfSystemInfoItemSize = 28;

class IGrfSystemInfo : public virtual IInterface {
public:
  virtual TGrfSystemInfoItems InfoItems() = 0;
  virtual TMapRectF GlobalRect() = 0;
  virtual std::int32_t GlobalCount() = 0;
  virtual TVersion GlobalMinVersion() = 0;
  virtual TVersion GlobalMaxVersion() = 0;
  virtual double GetObjWidth(std::uint8_t Kind, std::uint16_t Level) = 0;
  virtual TMapRectF GetObjRect(std::uint8_t Kind, std::uint16_t Level) = 0;
  virtual std::int32_t GetObjCount(std::uint8_t Kind, std::uint16_t Level) = 0;
  virtual std::int32_t GetLevelCount(std::uint16_t Level) = 0;
  virtual std::int32_t GetKindCount(std::uint8_t Kind) = 0;
  virtual TDroKinds IncludedKinds() = 0;
  virtual std::vector<std::uint16_t> IncludedLevels() = 0;
  virtual TDateTime CalculTime() = 0;
  virtual std::int32_t UpdateCount() = 0;
  virtual TDateTime UpdateTime() = 0;
  // False (logged) for an unknown format or a stream that ends or counts beyond its bytes; what
  // was read before the failure stays.
  virtual bool LoadFromStream(const Ref<IStream>& Data) = 0;
  virtual void SaveToStream(const Ref<IStream>& Data) = 0;
  // One record written (its kind, level, extents and version).
  virtual void Update(TsiUpdateType UpdateType, const TGrfIdt& Idt, const TMapRectI& Rect, TVersion Version) = 0;
  virtual void Clear() = 0;
  virtual void Calculate(const TGrfSystemInfoItems& SysInfo, TVersion MinVersion, TVersion MaxVersion) = 0;
};

class TGrfSystemInfo : public virtual IGrfSystemInfo, public virtual TInterfacedObject {
public:
  TGrfSystemInfo() { Clear(); }

  TGrfSystemInfoItems InfoItems() override { return FSysInfo; }
  TMapRectF GlobalRect() override;
  std::int32_t GlobalCount() override { return FGlobalCount; }
  TVersion GlobalMinVersion() override { return FGlobalMinVersion; }
  TVersion GlobalMaxVersion() override { return FGlobalMaxVersion; }
  double GetObjWidth(std::uint8_t Kind, std::uint16_t Level) override;
  TMapRectF GetObjRect(std::uint8_t Kind, std::uint16_t Level) override;
  std::int32_t GetObjCount(std::uint8_t Kind, std::uint16_t Level) override;
  std::int32_t GetLevelCount(std::uint16_t Level) override;
  std::int32_t GetKindCount(std::uint8_t Kind) override;
  TDroKinds IncludedKinds() override { return FIncudedKinds; }
  std::vector<std::uint16_t> IncludedLevels() override { return FIncudedLevels; }
  TDateTime CalculTime() override { return FCalculTime; }
  std::int32_t UpdateCount() override { return FUpdateCount; }
  TDateTime UpdateTime() override { return FUpdateTime; }
  bool LoadFromStream(const Ref<IStream>& Data) override;
  void SaveToStream(const Ref<IStream>& Data) override;
  void Update(TsiUpdateType UpdateType, const TGrfIdt& Idt, const TMapRectI& Rect, TVersion Version) override;
  void Clear() override;
  void Calculate(const TGrfSystemInfoItems& SysInfo, TVersion MinVersion, TVersion MaxVersion) override;

  // One object removed past the file's own writes (the change archive removes rows through the
  // table alone): the counts of its pair and of the file are lowered, the extents and the pair stay.
  // The stored summary may lag behind the rows (a file that is being written keeps its own in
  // memory until it closes), and the rectangle reader must not skip a pair that still has objects.
  void Removed(const TGrfIdt& Idt);

  // The stored form over bytes.
  bool LoadFromBytes(const std::uint8_t* Data, std::size_t Size);
  std::vector<std::uint8_t> SaveToBytes();

private:
  int FindItem(std::uint8_t Kind, std::uint16_t Level) const;
  void DeriveGlobals();
  void IncludeLevel(std::uint16_t Level);
  // Counts an update and keeps its time.
  void Touched();

  TMapRectI FGlobalRect;
  std::int32_t FGlobalCount = 0;
  TVersion FGlobalMinVersion;
  TVersion FGlobalMaxVersion;
  TDroKinds FIncudedKinds = 0;
  std::vector<std::uint16_t> FIncudedLevels;
  TGrfSystemInfoItems FSysInfo;
  TDateTime FCalculTime = 0;
  std::int32_t FUpdateCount = 0;
  TDateTime FUpdateTime = 0;
  // The clock's whole second (since the epoch) that FUpdateTime was read in; -1 for none.
  std::int64_t FUpdateSecond = -1;
};

// A version as major * 256 + minor, as the table stores it.
inline std::uint16_t VersionWord(TVersion V) { return static_cast<std::uint16_t>(V.Major * 256 + V.Minor); }
inline bool VersionLess(TVersion A, TVersion B) { return VersionWord(A) < VersionWord(B); }

}  // namespace korvi
