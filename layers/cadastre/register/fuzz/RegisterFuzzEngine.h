#pragma once
// The register's fuzz targets share one embedded engine with an empty parcel table of the
// register's definition, made once in a private folder.

#include <cstddef>

#include "dbaccess/tables/fuzz/TablesFuzzEngine.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "layers/cadastre/register/S_IsknParFile.h"

namespace korvi {

struct TRegisterFuzzEngine : TTablesFuzzEngine {
  Ref<IIsknParFile> Par;
  Ref<IjivTable> Raw;
  std::size_t RecordSize = 0;
  TRegisterFuzzEngine() : TTablesFuzzEngine("korvi_fuzz_register") {
    if (!Mgr->TableCreate("eng", "DATA", "PAR", "", GetIsknFields(btPAR), GetIsknIndices(btPAR), IsknTableInfo(true),
                          true, ""))
      __builtin_trap();
    Par = TIsknParFile::Open("DATA");
    Raw = Mgr->TableOpen("eng", "DATA", "PAR", "");
    RecordSize = TIsknParFile::GetRecordSize("DATA");
    if (!Par || !Raw || RecordSize == 0) __builtin_trap();
  }
};

inline TRegisterFuzzEngine& RegisterFuzzEngine() {
  static TRegisterFuzzEngine engine;
  return engine;
}

}  // namespace korvi
