#pragma once
// The record a bulk update of records hands to the application together with the object: while
// the application's DbAdmin runs for an object of the run, CurrentDbUpdateRecord names the
// level's database and the record buffer about to be written (the application may read it and
// change it). Outside such a call there is none. Everything runs on the user-interface thread.

#include <cstdint>

#include "layers/grf/S_DbFile.h"

namespace korvi {

struct TDbUpdateRecord {
  std::uint16_t Level = 0;
  Ref<IDbFile> Db;
  void* Buffer = nullptr;
};

// The record of the DbAdmin call under way; none outside one.
const TDbUpdateRecord* CurrentDbUpdateRecord();

// Names the record for the length of one DbAdmin call; the one before comes back at its end.
class TDbUpdateRecordScope {
public:
  explicit TDbUpdateRecordScope(const TDbUpdateRecord& Record);
  ~TDbUpdateRecordScope();
  TDbUpdateRecordScope(const TDbUpdateRecordScope&) = delete;
  TDbUpdateRecordScope& operator=(const TDbUpdateRecordScope&) = delete;

private:
  const TDbUpdateRecord* FPrevious;
};

}  // namespace korvi
