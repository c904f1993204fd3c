#include "selection/R_DbUpdateRecord.h"

namespace korvi {

namespace {
const TDbUpdateRecord*& Current() {
  static const TDbUpdateRecord* current = nullptr;
  return current;
}
}  // namespace

const TDbUpdateRecord* CurrentDbUpdateRecord() { return Current(); }

TDbUpdateRecordScope::TDbUpdateRecordScope(const TDbUpdateRecord& Record) : FPrevious(Current()) {
  Current() = &Record;
}

TDbUpdateRecordScope::~TDbUpdateRecordScope() { Current() = FPrevious; }

}  // namespace korvi
