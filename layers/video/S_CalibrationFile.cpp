#include "layers/video/S_CalibrationFile.h"

#include "dbaccess/tables/I_TableMgrs.h"

namespace korvi {

const TjivFields CalibrationFileFields = MakeJivFields({
    TjivField::Make("Distance", "", jivDouble, 0, fmData, "Vzdálenost"),
    TjivField::Make("Time", "", jivDouble, 0, fmData, "Čas"),
});

const TjivIndices CalibrationFileIndices = MakeJivIndices({
    TjivIndex::Make("CalibrationPoint", "Distance;Time", "Kalibrační bod", true, true, false, false),
});

static_assert(sizeof(TCalibrationRec) == CalibrationRecSize);

TjivTableInfo TCalibrationFile::TableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftUndetermined;
  info.Version.Make(1, 0);
  info.RecordSize = 16;
  if (const Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  return info;
}

Ref<ICalibrationFile> TCalibrationFile::Open(const Ref<IjivSession>& aSession, const std::string& aDatabaseName,
                                             const std::string& aTableName, bool RO, TJivError& aError) {
  aError = TJivError(jivError);
  if (!aSession) return nullptr;
  TjivTableOpenOptions options{ooCanCreate,   ooCanRestructure, ooTestType,   ooTestVersion,
                               ooTestRecordSize, ooTestFields, ooTestIndices};
  if (RO) options = TjivTableOpenOptions{ooReadOnly, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields,
                                         ooTestIndices};
  return OpenAs<TCalibrationFile>(aError, aSession, omOpen, options, TableInfo(), CalibrationFileFields,
                                  CalibrationFileIndices, TJivFullName::Make(aDatabaseName, aTableName, ""));
}

bool TCalibrationFile::RecordAdd(const TCalibrationRec& aRec) {
  TWork w(*this);
  TCalibrationRec r = aRec;
  return Table() && Table()->RecordAdd(&r);
}

bool TCalibrationFile::RecordExist(const TCalibrationRec& aRec) {
  TWork w(*this);
  TCalibrationRec r = aRec;
  return Table() && Table()->RecordFind(&r, false, 2);
}

bool TCalibrationFile::RecordDelete(const TCalibrationRec& aRec) {
  TWork w(*this);
  TCalibrationRec r = aRec;
  return Table() && Table()->RecordFind(&r, false, 2) && Table()->RecordDelete();
}

bool TCalibrationFile::RecordsRead(TCalibrationRecs& aRecs) {
  aRecs.clear();
  TWork w(*this);
  if (!Table()) return false;
  const int count = Table()->GetRecordCount();
  if (count <= 0) return count == 0;
  aRecs.resize(std::size_t(count));
  Table()->First();
  int read = 0;
  const bool ok = Table()->RecordsRead(aRecs.data(), count, read, false, rdForward);
  if (!ok || read != count) {
    aRecs.clear();
    return false;
  }
  return true;
}

bool TCalibrationFile::RecordsAdd(const TCalibrationRecs& aRecs) {
  for (const TCalibrationRec& r : aRecs)
    if (!RecordAdd(r)) return false;
  return true;
}

bool TCalibrationFile::RecordsAdd(const TCalibrationRecs& aRecs, double DistanceLap, double VideoTime) {
  if (!RecordsAdd(aRecs)) return false;
  TWork w(*this);
  if (!Table()) return false;
  const std::vector<std::uint8_t> bytes = VideoParamToBytes({DistanceLap, VideoTime});
  Ref<IStreamAdapter> s = NewMemoryIStream();
  std::uint32_t written = 0;
  s->Write(bytes.data(), std::uint32_t(bytes.size()), &written);
  s->Seek(0, 0, nullptr);
  return written == bytes.size() && Table()->TableStreamWrite(VideoParamStream, s);
}

bool TCalibrationFile::ReadVideoParam(TVideoParam& Param) {
  Param = TVideoParam{};
  TWork w(*this);
  if (!Table()) return false;
  Ref<IStreamAdapter> s = NewMemoryIStream();
  if (!Table()->TableStreamRead(VideoParamStream, s)) return false;
  const std::int64_t size = GetStreamSize(s);
  if (size < 16) return false;
  std::uint8_t bytes[16];
  std::uint32_t read = 0;
  s->Seek(0, 0, nullptr);
  s->Read(bytes, 16, &read);
  return read == 16 && VideoParamFromBytes(bytes, read, Param);
}

}  // namespace korvi
