#pragma once
// Small records of the type units that several subsystems share: the change-archive action in its
// current and its older stored layout, the street segment between two crossings, the three-state
// draw toggle, the link of a document to an object, and the identity of a map drawing target.

#include <cstdint>
#include <string>

#include "base/T_Coord.h"
#include "rtl/DateTime.h"

namespace korvi {

// One action of the change archive.
struct TArchiveActRec {
  std::int32_t GroupId = 0;
  std::uint32_t OriginalServerId = 0;
  std::uint32_t OriginalId = 0;
  std::string DeviceId;
  std::uint32_t User = 0;
  TDateTime Lock = 0;
  std::string GrfTableName;
  std::string GroupName;
  std::string ObjectName;
  std::int32_t Street = 0;
  TDateTime UpdateTime = 0;
  TMapRectI Rect{};
  std::int32_t GrfCount = 0;
  std::int32_t DbCount = 0;
};

// The same action as tables of the fourth version store it: no DeviceId, no Lock.
struct TArchiveActRec4 {
  std::int32_t GroupId = 0;
  std::uint32_t OriginalServerId = 0;
  std::int32_t OriginalId = 0;
  std::uint32_t User = 0;
  std::string GrfTableName;
  std::string GroupName;
  std::string ObjectName;
  std::int32_t Street = 0;
  TDateTime UpdateTime = 0;
  TMapRectI Rect{};
  std::int32_t GrfCount = 0;
  std::int32_t DbCount = 0;
};

// Drops DeviceId and Lock.
void ArchiveActRecToV4(const TArchiveActRec& Source, TArchiveActRec4& Dest);
// DeviceId becomes empty and Lock 0.
void ArchiveActRecFromV4(TArchiveActRec& Dest, const TArchiveActRec4& Source);

// A segment of the street network between two crossings; 0 means no crossing.
struct TStreetLap {
  std::int32_t Crossing1 = 0;
  std::int32_t Crossing2 = 0;

  bool IsNull() const { return Crossing1 == 0 && Crossing2 == 0; }
  bool NotNull() const { return !IsNull(); }
  // "<Crossing1> - <Crossing2>"
  std::string ToString() const;
  // A segment that stands for a single crossing: Crossing1 0, Crossing2 not.
  bool IsCrossing() const { return Crossing1 == 0 && Crossing2 != 0; }

  friend bool operator==(const TStreetLap& a, const TStreetLap& b) {
    return a.Crossing1 == b.Crossing1 && a.Crossing2 == b.Crossing2;
  }
  // Segments are ordered by their first crossing, then by their second.
  friend bool operator>(const TStreetLap& a, const TStreetLap& b) {
    return a.Crossing1 != b.Crossing1 ? a.Crossing1 > b.Crossing1 : a.Crossing2 > b.Crossing2;
  }
};

// A lap of the road network: the two junctions that bound it; both 0 is no lap.
struct TRoadLap {
  std::int32_t Junction1 = 0;
  std::int32_t Junction2 = 0;
};

// The draw mode of the transformation, alignment and editing toolbars: 0 full drawing, 1
// transparent drawing, 2 the shape only; 0 gives 1, 1 gives 2, anything else 0.
std::uint8_t CycleThreeState(std::uint8_t Value);
extern const char* const ThreeStateCaptions[3];  // "plná kresba", "průhledná kresba", ...

// Creation and update of a record.
struct THistoryRec {
  TDateTime CreationTime = 0;
  std::uint32_t CreationUser = 0;
  TDateTime UpdateTime = 0;
  std::uint32_t UpdateUser = 0;
  friend bool operator==(const THistoryRec&, const THistoryRec&) = default;
};

// The twelve kinds of documents (see DocumentTypeNames for their texts).
enum TDocumentType : std::uint8_t {
  dtUnknown, dtPicture, dtDoc, dtXls, dtPdf, dtVideo, dtTxt, dtRtf, dtHtml, dtCalibration, dtUrl,
  dtAudio
};
inline constexpr int DocumentTypeCount = dtAudio + 1;
// A set of kinds: bit n stands for kind n; all twelve are 4095.
using TDocumentTypes = std::uint16_t;
inline constexpr TDocumentTypes AllDocumentTypes = 0x0FFF;
constexpr TDocumentTypes DocumentTypeBit(TDocumentType T) { return static_cast<TDocumentTypes>(1u << T); }

// The head of a document in a document store; the document subsystem owns its table.
struct TDocumentSiteRec {
  std::int32_t DocId = 0;  // the document's number in the store
  std::int32_t Topic = 0;
  std::string SourceName;
  TDocumentType DocType = dtUnknown;
  std::string Caption;
  TDateTime AcquisitionDate = 0;
  std::int64_t Size = 0;
  std::uint32_t Crc = 0;
  std::string Comment;
  THistoryRec History;
  friend bool operator==(const TDocumentSiteRec&, const TDocumentSiteRec&) = default;
};

struct TDocumentLink {
  std::string Site;  // the document store; empty: the own store
  std::int32_t Id = 0;
  friend bool operator==(const TDocumentLink&, const TDocumentLink&) = default;
};

// A document attached to an object.
struct TDocumentObjectRec {
  std::string Site;
  TDocumentSiteRec Head;
  std::string TopicName;

  TDocumentLink Link() const { return TDocumentLink{Site, Head.DocId}; }
};

// What a canvas paints for.
enum TTarget : std::uint8_t { twPaint, twPrint, twPreview, twIdent, twFind };

// A drawing target: Target in the low byte, the map window's number in the high byte.
struct TTargetID {
  TTarget Target = twPaint;
  std::uint8_t WinID = 0;

  std::uint16_t AsWord() const { return static_cast<std::uint16_t>(WinID * 256 + Target); }
  friend bool operator==(const TTargetID&, const TTargetID&) = default;
};

TTargetID MakeTargetID(TTarget Target, std::uint8_t WinID);

}  // namespace korvi
