// The road-lap key: its text form both ways, the exits' text, and a road number packed into an
// identifier and read back.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "layers/network/R_RoadLap.h"

namespace korvi {
namespace {

TEST(RoadLap, TextFormsBothWays) {
  TRoadLap lap;
  RoadLapSet(12, 7, lap);
  EXPECT_EQ(RoadLapToStr(lap), "12 - 7");
  const struct {
    const char* Text;
    std::int32_t J1, J2;
  } cases[] = {
      {"12 - 7", 12, 7}, {"12-7", 12, 7}, {"  12 -7 ", 12, 7}, {"12", 0, 0},   {"a - 7", 0, 7},
      {"-", 0, 0},       {"", 0, 0},      {"12 - x", 12, 0},  {"1 - 2 - 3", 1, 0}, {"99999999999 - 4", 0, 4},
  };
  for (const auto& c : cases) {
    const TRoadLap got = StrToRoadLap(c.Text);
    EXPECT_EQ(got.Junction1, c.J1) << '"' << c.Text << '"';
    EXPECT_EQ(got.Junction2, c.J2) << '"' << c.Text << '"';
  }
  for (const TRoadLap l : {TRoadLap{0, 0}, TRoadLap{0, 5}, TRoadLap{3, 0}, TRoadLap{2147483647, 1}}) {
    const TRoadLap back = StrToRoadLap(RoadLapToStr(l));
    EXPECT_TRUE(RoadLapEqual(back, l)) << RoadLapToStr(l);
  }
}

TEST(RoadLap, EmptyAssignedAndEqual) {
  EXPECT_TRUE(RoadLapIsEmpty(TRoadLap{}));
  EXPECT_FALSE(RoadLapAssigned(TRoadLap{}));
  for (const TRoadLap l : {TRoadLap{1, 0}, TRoadLap{0, 1}, TRoadLap{-1, -1}}) {
    EXPECT_FALSE(RoadLapIsEmpty(l));
    EXPECT_TRUE(RoadLapAssigned(l));
  }
  EXPECT_TRUE(RoadLapEqual(TRoadLap{4, 5}, TRoadLap{4, 5}));
  EXPECT_FALSE(RoadLapEqual(TRoadLap{4, 5}, TRoadLap{5, 4}));
  EXPECT_FALSE(RoadLapEqual(TRoadLap{4, 5}, TRoadLap{4, 6}));
}

TEST(RoadLap, ExitsListOnlyPositiveNumbers) {
  const struct {
    std::array<std::int16_t, 4> Inter;
    const char* Text;
  } cases[] = {
      {{3, 0, -1, 12}, "E3, E12"},
      {{0, 0, 0, 0}, ""},
      {{-5, -32768, 0, -1}, ""},
      {{0, 0, 0, 32767}, "E32767"},
      {{1, 2, 3, 4}, "E1, E2, E3, E4"},
  };
  for (const auto& c : cases) {
    TRoadLapRec rec;
    rec.Inter = c.Inter;
    EXPECT_EQ(RoadLapExitsToStr(rec), c.Text);
  }
}

TEST(RoadLap, RoadNumberPacksIntoAnIdentifierAndBack) {
  const TGrfIdt d1 = RoadNumberToIdt("D1");
  EXPECT_EQ(d1.Kind, 2);
  EXPECT_EQ(d1.Level, 2);
  // Bytes 02, "D", "1", 00 read little-endian.
  EXPECT_EQ(std::uint32_t(d1.Specif), 0x02u | std::uint32_t('D') << 8 | std::uint32_t('1') << 16);
  EXPECT_EQ(d1.Number, 0);
  EXPECT_EQ(IdtToRoadNumber(d1), "D1");

  const struct {
    const char* Number;
    const char* Back;
  } cases[] = {
      {"", ""},
      {"I/35", "I/35"},
      {"1234567", "1234567"},
      {"12345678", "1234567"},        // only the first 7 characters
      {"Žďár12345", "Žďár123"},       // Czech letters are one byte each in the code page
      {"II/3€", "II/3€"},             // the euro sign has a byte there too
      {"A☃B", "A?B"},                 // a character the code page lacks becomes "?"
  };
  for (const auto& c : cases) EXPECT_EQ(IdtToRoadNumber(RoadNumberToIdt(c.Number)), c.Back) << c.Number;
  EXPECT_EQ(RoadNumberToIdt("1234567").Number,
            std::int32_t(std::uint32_t('4') | std::uint32_t('5') << 8 | std::uint32_t('6') << 16 |
                         std::uint32_t('7') << 24));
}

// An identifier not made from a road number: its length byte may say more than the 7 bytes there
// are; the text stops at them, and Kind and Level do not matter.
TEST(RoadLap, ForeignIdentifiersReadNoFurtherThanTheirEightBytes) {
  // Bytes FF "A" "B" 00 | "D" "E" "F" "G": a length of 255 reads the 7 bytes after it.
  TGrfIdt idt = TGrfIdt::Make(9, 77, std::int32_t(0x004241FFu), std::int32_t(0x47464544u));
  EXPECT_EQ(IdtToRoadNumber(idt), std::string("AB\0DEFG", 7));
  // 0x8A is "Š" in the code page.
  idt = TGrfIdt::Make(2, 2, std::int32_t(0x00008A01u), 0);
  EXPECT_EQ(IdtToRoadNumber(idt), "Š");
  idt = TGrfIdt::Make(2, 2, std::int32_t(3u | std::uint32_t('x') << 8 | std::uint32_t('y') << 16 | std::uint32_t('z') << 24), 0);
  EXPECT_EQ(IdtToRoadNumber(idt), "xyz");
  idt.Kind = 0;
  idt.Level = 0;
  EXPECT_EQ(IdtToRoadNumber(idt), "xyz");
}

}  // namespace
}  // namespace korvi
