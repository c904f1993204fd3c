#include "layers/video/R_VidCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvi {

namespace {

void PutDouble(std::uint8_t* Out, double V) { std::memcpy(Out, &V, sizeof V); }
double GetDouble(const std::uint8_t* In) {
  double v;
  std::memcpy(&v, In, sizeof v);
  return v;
}

TCalibrationRecs RecsFrom(const std::uint8_t* Data, std::size_t Count) {
  TCalibrationRecs recs(Count);
  for (std::size_t i = 0; i < Count; ++i) {
    recs[i].Distance = GetDouble(Data + i * CalibrationRecSize);
    recs[i].Time = GetDouble(Data + i * CalibrationRecSize + 8);
  }
  return recs;
}

void RecsTo(const TCalibrationRecs& Recs, std::uint8_t* Out) {
  for (std::size_t i = 0; i < Recs.size(); ++i) {
    PutDouble(Out + i * CalibrationRecSize, Recs[i].Distance);
    PutDouble(Out + i * CalibrationRecSize + 8, Recs[i].Time);
  }
}

std::vector<std::uint8_t> StreamBytes(const Ref<IStream>& Stream) {
  std::vector<std::uint8_t> bytes;
  if (!Stream) return bytes;
  const std::int64_t size = GetStreamSize(Stream);
  if (size <= 0 || size > std::int64_t(1) << 31) return bytes;
  Stream->Seek(0, 0, nullptr);
  bytes.resize(std::size_t(size));
  std::uint32_t read = 0;
  if (Stream->Read(bytes.data(), std::uint32_t(size), &read) < 0) read = 0;
  bytes.resize(read);
  return bytes;
}

int WholeKmh(double MetresPerSecond) {
  const double v = std::round(MetresPerSecond * 3.6);
  return std::isfinite(v) && std::abs(v) < 1e9 ? int(v) : 0;
}

}  // namespace

TCalibrationRecs CalibrationFromBytes(const std::uint8_t* Data, std::size_t Size) {
  if (!Data) return {};
  return RecsFrom(Data, Size / CalibrationRecSize);
}

std::vector<std::uint8_t> CalibrationToBytes(const TCalibrationRecs& Recs) {
  std::vector<std::uint8_t> out(Recs.size() * CalibrationRecSize);
  RecsTo(Recs, out.data());
  return out;
}

TCalibrationWithDirect CalibrationWithDirectFromBytes(const std::uint8_t* Data, std::size_t Size) {
  TCalibrationWithDirect result;
  if (!Data || Size == 0) return result;
  if (Data[0] == vdBack) result.Direct = vdBack;
  result.Recs = RecsFrom(Data + 1, (Size - 1) / CalibrationRecSize);
  return result;
}

std::vector<std::uint8_t> CalibrationWithDirectToBytes(tVideoDirect Direct, const TCalibrationRecs& Recs) {
  std::vector<std::uint8_t> out(1 + Recs.size() * CalibrationRecSize);
  out[0] = Direct == vdBack ? 1 : 0;
  RecsTo(Recs, out.data() + 1);
  return out;
}

TCalibrationRecs ReadCalibrationBlob(const Ref<IStream>& Stream) {
  const std::vector<std::uint8_t> bytes = StreamBytes(Stream);
  return CalibrationFromBytes(bytes.data(), bytes.size());
}

Ref<IStream> CalibrationBlob(const TCalibrationRecs& Recs) {
  const std::vector<std::uint8_t> bytes = CalibrationToBytes(Recs);
  Ref<IStreamAdapter> s = NewMemoryIStream();
  std::uint32_t written = 0;
  if (!bytes.empty()) s->Write(bytes.data(), std::uint32_t(bytes.size()), &written);
  if (written != bytes.size()) return nullptr;
  s->Seek(0, 0, nullptr);
  return s;
}

TCalibrationWithDirect ReadCalibrationRecs(const Ref<IStream>& Stream) {
  const std::vector<std::uint8_t> bytes = StreamBytes(Stream);
  return CalibrationWithDirectFromBytes(bytes.data(), bytes.size());
}

bool VideoParamFromBytes(const std::uint8_t* Data, std::size_t Size, TVideoParam& Param) {
  Param = TVideoParam{};
  if (!Data || Size < 16) return false;
  Param.LapLength = GetDouble(Data);
  Param.VideoTime = GetDouble(Data + 8);
  return true;
}

std::vector<std::uint8_t> VideoParamToBytes(const TVideoParam& Param) {
  std::vector<std::uint8_t> out(16);
  PutDouble(out.data(), Param.LapLength);
  PutDouble(out.data() + 8, Param.VideoTime);
  return out;
}

TCalibrationCurve::TCalibrationCurve(const TCalibrationRecs& Recs, double LapLength, double Duration)
    : FLapLength(LapLength), FDuration(Duration) {
  TCalibrationRecs sorted;
  sorted.reserve(Recs.size());
  for (const TCalibrationRec& r : Recs)
    if (std::isfinite(r.Distance) && std::isfinite(r.Time)) sorted.push_back(r);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TCalibrationRec& a, const TCalibrationRec& b) { return a.Distance < b.Distance; });
  for (const TCalibrationRec& r : sorted) {
    // A film runs on while the car drives on: a point that does not advance in both distance and
    // time (a duplicate, a stop, a slip of the hand) joins the point kept before it.
    if (!FPoints.empty() && (r.Distance <= FPoints.back().Distance || r.Time <= FPoints.back().Time)) continue;
    FPoints.push_back(r);
  }
}

double TCalibrationCurve::DistanceToTime(double X) const {
  if (FPoints.empty()) return 0;
  const auto it = std::find_if(FPoints.begin(), FPoints.end(), [X](const TCalibrationRec& p) { return X <= p.Distance; });
  if (it == FPoints.begin()) {
    const TCalibrationRec& p0 = FPoints.front();
    return p0.Distance == 0 ? p0.Time : X * p0.Time / p0.Distance;
  }
  if (it != FPoints.end()) {
    const TCalibrationRec& a = *(it - 1);
    const TCalibrationRec& b = *it;
    return a.Time + (X - a.Distance) * (b.Time - a.Time) / (b.Distance - a.Distance);
  }
  // Beyond the last point; a last point at the lap's end leaves nothing to map.
  const TCalibrationRec& last = FPoints.back();
  const double restLap = FLapLength - last.Distance;
  if (restLap <= 0) return last.Time;
  return last.Time + (X - last.Distance) * (FDuration - last.Time) / restLap;
}

TLapPosition TCalibrationCurve::TimeToDistance(double S) const {
  if (FPoints.empty()) return {};
  const auto it = std::find_if(FPoints.begin(), FPoints.end(), [S](const TCalibrationRec& p) { return p.Time >= S; });
  if (it != FPoints.end()) {
    if (it->Time == 0) return {it->Distance, 0};
    if (it == FPoints.begin()) {
      return {S * it->Distance / it->Time, WholeKmh(it->Distance / it->Time)};
    }
    const TCalibrationRec& a = *(it - 1);
    const double dD = it->Distance - a.Distance, dT = it->Time - a.Time;
    return {a.Distance + (S - a.Time) * dD / dT, WholeKmh(dD / dT)};
  }
  // Beyond the last point: the rest of the film runs over the rest of the lap; with no film left
  // the position stays at the last point.
  const TCalibrationRec& last = FPoints.back();
  const double rest = FDuration - last.Time;
  if (rest <= 0) return {last.Distance, 0};
  const double restLap = FLapLength - last.Distance;
  return {last.Distance + (S - last.Time) * restLap / rest, WholeKmh(restLap / rest)};
}

}  // namespace korvi
