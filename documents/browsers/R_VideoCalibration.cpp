#include "documents/browsers/R_VideoCalibration.h"

#include <cstdint>
#include <cstring>

#include "base/R_Conv.h"

namespace korvi {

namespace {

double LittleEndianDouble(const char* P) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<std::uint8_t>(P[i]);
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

TStoredCalibrationReader& StoredReader() {
  static TStoredCalibrationReader reader;
  return reader;
}

IVideoCalibrationReader*& InstalledReader() {
  static IVideoCalibrationReader* reader = nullptr;
  return reader;
}

}  // namespace

TCalibrationRecs TStoredCalibrationReader::ReadCalibrationRecs(const std::string& Data) {
  TCalibrationRecs r;
  if (Data.empty()) return r;
  r.Kind = Data[0] == 1 ? 1 : 0;
  constexpr std::size_t RecSize = 16;
  for (std::size_t pos = 1; pos + RecSize <= Data.size(); pos += RecSize)
    r.Recs.push_back({LittleEndianDouble(Data.data() + pos), LittleEndianDouble(Data.data() + pos + 8)});
  return r;
}

IVideoCalibrationReader& VideoCalibrationReader() {
  IVideoCalibrationReader* r = InstalledReader();
  return r ? *r : StoredReader();
}

IVideoCalibrationReader* SetVideoCalibrationReader(IVideoCalibrationReader* Reader) {
  IVideoCalibrationReader* old = InstalledReader();
  InstalledReader() = Reader;
  return old;
}

std::string CalibrationText(const TCalibrationRecs& Recs) {
  std::string s = Recs.Kind == 0 ? "ve směru úseku" : Recs.Kind == 1 ? "proti směru úseku" : "";
  s += "\r\n";
  for (const TCalibrationRec& r : Recs.Recs)
    s += FormatNumber(r.Distance, 3, true) + " m = " + FormatNumber(r.Time, 3, true) + " sec\r\n";
  return s;
}

}  // namespace korvi
