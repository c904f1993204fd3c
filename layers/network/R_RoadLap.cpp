#include "layers/network/R_RoadLap.h"

#include <algorithm>
#include <cstring>

#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr TGrfKind RoadKind = 2;
constexpr std::uint16_t RoadLevel = 2;
constexpr std::size_t RoadNumberBytes = 7;

// A decimal integer, blanks around it ignored; 0 when the text is no number.
std::int32_t JunctionOf(std::string_view Text) { return StrToIntDef(Trim(Text), 0); }

std::uint32_t ReadLE32(const std::uint8_t* B) {
  return std::uint32_t(B[0]) | std::uint32_t(B[1]) << 8 | std::uint32_t(B[2]) << 16 | std::uint32_t(B[3]) << 24;
}

void WriteLE32(std::uint32_t V, std::uint8_t* B) {
  for (int i = 0; i < 4; ++i) B[i] = std::uint8_t(V >> (8 * i));
}

}  // namespace

void RoadLapSet(std::int32_t Junction1, std::int32_t Junction2, TRoadLap& Lap) {
  Lap.Junction1 = Junction1;
  Lap.Junction2 = Junction2;
}

bool RoadLapEqual(const TRoadLap& Lap, const TRoadLap& Other) {
  return Lap.Junction1 == Other.Junction1 && Lap.Junction2 == Other.Junction2;
}

std::string RoadLapToStr(const TRoadLap& Lap) {
  return std::to_string(Lap.Junction1) + " - " + std::to_string(Lap.Junction2);
}

TRoadLap StrToRoadLap(std::string_view Text) {
  TRoadLap lap;
  const std::size_t dash = Text.find('-');
  if (dash == std::string_view::npos) return lap;
  lap.Junction1 = JunctionOf(Text.substr(0, dash));
  lap.Junction2 = JunctionOf(Text.substr(dash + 1));
  return lap;
}

bool RoadLapIsEmpty(const TRoadLap& Lap) { return Lap.Junction1 == 0 && Lap.Junction2 == 0; }

bool RoadLapAssigned(const TRoadLap& Lap) { return !RoadLapIsEmpty(Lap); }

std::string RoadLapExitsToStr(const TRoadLapRec& Rec) {
  std::string text;
  for (const std::int16_t exit : Rec.Inter)
    if (exit > 0) text += "E" + std::to_string(exit) + ", ";
  if (!text.empty()) text.resize(text.size() - 2);
  return text;
}

TGrfIdt RoadNumberToIdt(std::string_view RoadNumber) {
  std::string bytes = Utf8ToCp1250(RoadNumber);
  if (bytes.size() > RoadNumberBytes) bytes.resize(RoadNumberBytes);
  std::uint8_t buf[8] = {};
  buf[0] = std::uint8_t(bytes.size());
  std::memcpy(buf + 1, bytes.data(), bytes.size());
  return TGrfIdt::Make(RoadKind, RoadLevel, std::int32_t(ReadLE32(buf)), std::int32_t(ReadLE32(buf + 4)));
}

std::string IdtToRoadNumber(const TGrfIdt& Idt) {
  std::uint8_t buf[8];
  WriteLE32(std::uint32_t(Idt.Specif), buf);
  WriteLE32(std::uint32_t(Idt.Number), buf + 4);
  const std::size_t length = std::min<std::size_t>(buf[0], RoadNumberBytes);
  return Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(buf + 1), length));
}

}  // namespace korvi
