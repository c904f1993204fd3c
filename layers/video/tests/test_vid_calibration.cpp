// The calibration of a film: its points as bytes in the three stored forms and the conversion
// between the time in the film and the distance along the lap, as tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "layers/video/R_VidCalibration.h"

namespace korvi {
namespace {

std::vector<std::uint8_t> Doubles(std::initializer_list<double> Values) {
  std::vector<std::uint8_t> out(Values.size() * 8);
  std::size_t i = 0;
  for (double v : Values) std::memcpy(out.data() + 8 * i++, &v, 8);
  return out;
}

TEST(VidCalibrationBytes, BlobHoldsSixteenBytePointsAndIgnoresARest) {
  std::vector<std::uint8_t> bytes = Doubles({0, 0, 12.5, 3.25});
  const TCalibrationRecs two{{0, 0}, {12.5, 3.25}};
  EXPECT_EQ(CalibrationFromBytes(bytes.data(), bytes.size()), two);
  EXPECT_EQ(CalibrationToBytes(two), bytes);
  // A BLOB of 40 bytes holds two points.
  bytes.resize(40, 0xAB);
  EXPECT_EQ(CalibrationFromBytes(bytes.data(), bytes.size()), two);
  EXPECT_TRUE(CalibrationFromBytes(bytes.data(), 15).empty());
  EXPECT_TRUE(CalibrationFromBytes(nullptr, 0).empty());
}

TEST(VidCalibrationBytes, StreamWithDirectionReadsItsFirstByte) {
  const std::vector<std::uint8_t> points = Doubles({1, 2, 3, 4});
  const struct {
    std::vector<std::uint8_t> Head;
    std::size_t Tail;  // bytes of garbage after the points
    tVideoDirect Direct;
    std::size_t Count;
  } cases[] = {
      {{0}, 0, vdForward, 2},
      {{1}, 0, vdBack, 2},
      {{7}, 0, vdForward, 2},  // not a direction: forward
      {{1}, 15, vdBack, 2},    // 1 + 32 + 15 bytes: still two points
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = c.Head;
    bytes.insert(bytes.end(), points.begin(), points.end());
    bytes.insert(bytes.end(), c.Tail, 0x55);
    const TCalibrationWithDirect got = CalibrationWithDirectFromBytes(bytes.data(), bytes.size());
    EXPECT_EQ(got.Direct, c.Direct) << int(c.Head[0]);
    ASSERT_EQ(got.Recs.size(), c.Count) << int(c.Head[0]);
    EXPECT_EQ(got.Recs[1], (TCalibrationRec{3, 4}));
  }
  // 33 bytes with the first 7: forward, two points; one byte: no points; none: forward, none.
  const std::uint8_t one = 1;
  EXPECT_EQ(CalibrationWithDirectFromBytes(&one, 1).Direct, vdBack);
  EXPECT_TRUE(CalibrationWithDirectFromBytes(&one, 1).Recs.empty());
  EXPECT_EQ(CalibrationWithDirectFromBytes(nullptr, 0).Direct, vdForward);
  // Written back, the same bytes.
  const TCalibrationRecs recs{{1, 2}, {3, 4}};
  const std::vector<std::uint8_t> written = CalibrationWithDirectToBytes(vdBack, recs);
  ASSERT_EQ(written.size(), 33u);
  EXPECT_EQ(written[0], 1);
  EXPECT_EQ(CalibrationWithDirectFromBytes(written.data(), written.size()).Recs, recs);
}

TEST(VidCalibrationBytes, StreamsRoundTripFromTheirStart) {
  const TCalibrationRecs recs{{0, 0}, {50, 10}, {120.75, 31.5}};
  const Ref<IStream> blob = CalibrationBlob(recs);
  ASSERT_TRUE(blob);
  EXPECT_EQ(GetStreamSize(blob), 48);
  blob->Seek(0, 2, nullptr);  // a reader starts at the beginning wherever the stream stands
  EXPECT_EQ(ReadCalibrationBlob(blob), recs);
  EXPECT_TRUE(ReadCalibrationBlob(nullptr).empty());

  const std::vector<std::uint8_t> bytes = CalibrationWithDirectToBytes(vdBack, recs);
  Ref<IStreamAdapter> s = NewMemoryIStream();
  std::uint32_t written = 0;
  s->Write(bytes.data(), std::uint32_t(bytes.size()), &written);
  const TCalibrationWithDirect back = ReadCalibrationRecs(s);
  EXPECT_EQ(back.Direct, vdBack);
  EXPECT_EQ(back.Recs, recs);
  EXPECT_EQ(ReadCalibrationRecs(nullptr).Direct, vdForward);
  EXPECT_TRUE(ReadCalibrationRecs(nullptr).Recs.empty());
}

TEST(VidCalibrationBytes, VideoParamHasTheLapLengthFirst) {
  const std::vector<std::uint8_t> bytes = VideoParamToBytes({250.5, 42});
  EXPECT_EQ(bytes, Doubles({250.5, 42}));
  TVideoParam p;
  ASSERT_TRUE(VideoParamFromBytes(bytes.data(), bytes.size(), p));
  EXPECT_EQ(p.LapLength, 250.5);
  EXPECT_EQ(p.VideoTime, 42);
  EXPECT_FALSE(VideoParamFromBytes(bytes.data(), 15, p));
  EXPECT_EQ(p.LapLength, 0);
}

// A lap of 200 m and a film of 40 s.
constexpr double Lap = 200, Film = 40;

TEST(VidCalibrationCurve, DistanceToTime) {
  const struct {
    const char* Name;
    TCalibrationRecs Points;
    double X, Expected;
  } cases[] = {
      {"before the first point, from the lap's start", {{50, 10}, {150, 30}}, 25, 5},
      {"on a point", {{50, 10}, {150, 30}}, 150, 30},
      {"between points", {{50, 10}, {150, 30}}, 100, 20},
      {"first point at the start", {{0, 2}, {100, 22}}, 0, 2},
      {"beyond the last point: the rest of the lap onto the rest of the film", {{50, 10}, {150, 30}}, 175, 35},
      {"points given out of order", {{150, 30}, {50, 10}}, 100, 20},
      {"duplicate points", {{50, 10}, {50, 10}, {150, 30}}, 100, 20},
      {"equal distance, later time merged into the first", {{50, 10}, {50, 14}, {150, 30}}, 100, 20},
      {"last point at the lap's end, asked beyond it", {{100, 20}, {200, 38}}, 210, 38},
      {"last point at the lap's end, asked on it", {{100, 20}, {200, 38}}, 200, 38},
      {"no points", {}, 100, 0},
  };
  for (const auto& c : cases) {
    const TCalibrationCurve curve(c.Points, Lap, Film);
    const double got = curve.DistanceToTime(c.X);
    EXPECT_TRUE(std::isfinite(got)) << c.Name;
    EXPECT_DOUBLE_EQ(got, c.Expected) << c.Name;
  }
}

TEST(VidCalibrationCurve, TimeToDistance) {
  const struct {
    const char* Name;
    TCalibrationRecs Points;
    double Duration, S, Distance;
    int Speed;
  } cases[] = {
      {"before the first point", {{50, 10}, {150, 30}}, Film, 5, 25, 18},
      {"between points", {{50, 10}, {150, 30}}, Film, 20, 100, 18},
      {"on a point", {{50, 10}, {150, 30}}, Film, 30, 150, 18},
      {"first point at time zero", {{20, 0}, {120, 20}}, Film, 0, 20, 0},
      {"beyond the last point", {{50, 10}, {150, 30}}, Film, 35, 175, 18},
      {"duplicate times merged", {{50, 10}, {60, 10}, {150, 30}}, Film, 20, 100, 18},
      {"standing still: equal distance merged", {{50, 10}, {50, 20}, {150, 30}}, Film, 20, 100, 18},
      {"last point at the film's end, asked beyond it", {{50, 10}, {150, 40}}, Film, 41, 150, 0},
      {"a time going back is merged", {{50, 10}, {100, 5}, {150, 30}}, Film, 20, 100, 18},
      {"no points", {}, Film, 10, 0, 0},
  };
  for (const auto& c : cases) {
    const TCalibrationCurve curve(c.Points, Lap, c.Duration);
    const TLapPosition got = curve.TimeToDistance(c.S);
    EXPECT_TRUE(std::isfinite(got.Distance)) << c.Name;
    EXPECT_DOUBLE_EQ(got.Distance, c.Distance) << c.Name;
    EXPECT_EQ(got.Speed, c.Speed) << c.Name;
  }
}

TEST(VidCalibrationCurve, ConversionsAreInverseBetweenPoints) {
  const TCalibrationCurve curve({{0, 0}, {40, 12}, {90, 20}, {160, 33}}, Lap, Film);
  for (double x : {0.0, 10.0, 40.0, 65.0, 120.0, 159.0, 180.0, 199.0}) {
    const double t = curve.DistanceToTime(x);
    EXPECT_NEAR(curve.TimeToDistance(t).Distance, x, 1e-9) << x;
  }
}

TEST(VidCalibrationCurve, PointsThatAreNotNumbersAreLeftOut) {
  const TCalibrationCurve curve({{NAN, 5}, {50, 10}, {INFINITY, 1}, {150, 30}}, Lap, Film);
  EXPECT_EQ(curve.Points(), (TCalibrationRecs{{50, 10}, {150, 30}}));
}

}  // namespace
}  // namespace korvi
