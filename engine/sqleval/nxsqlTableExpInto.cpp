// SELECT INTO: the query's rows become a new table. The result is made as for any query, handed
// out as the statement's cursor, and copied under the target's name.

#include <algorithm>

#include "engine/sqleval/nxsqlTableExp.h"

namespace korvi {

TnxErrorCode TnxSqlSELECT::ExecuteInto(TnxSqlContext* Context, TnxAbstractCursor*& aCursor, std::int32_t& RecordsRead) {
  const std::int64_t before = Context ? Context->RecordsRead : 0;
  TnxSqlTableProxy* t = nullptr;
  FIntoRunning = true;
  try {
    t = GetResultTable(Context, true);
  } catch (...) {
    FIntoRunning = false;
    throw;
  }
  FIntoRunning = false;
  t->CloneTable(FTargetDatabaseStr, FTargetTableStr, true, {}, true);
  t->First();
  if (aCursor) TnxAbstractServerObject::Close(aCursor);
  aCursor = t->Cursor();
  t->SetLeaveCursorOpen(true);
  FResultTable.reset();
  HaveData = false;
  Bound = -1;
  const std::int64_t read = static_cast<std::int64_t>(RecordsRead) + (Context ? Context->RecordsRead - before : 0);
  RecordsRead = static_cast<std::int32_t>(std::min<std::int64_t>(read, 2147483647));
  return 0;
}

}  // namespace korvi
