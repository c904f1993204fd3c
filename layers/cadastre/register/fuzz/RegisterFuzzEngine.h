#pragma once
// The register's fuzz targets share one embedded engine with an empty parcel table of the
// register's definition, made once in a private folder.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "layers/cadastre/register/S_IsknParFile.h"
#include "ui/I_MapInterface.h"

namespace korvi {

struct TRegisterFuzzEngine {
  Ref<TjivManager> Mgr;
  Ref<IjivSession> Session;
  Ref<TTableMgrsSlots> Registry;
  Ref<IIsknParFile> Par;
  Ref<IjivTable> Raw;
  std::size_t RecordSize = 0;
  TRegisterFuzzEngine() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvi_fuzz_register_XXXXXX").string();
    const std::string folder = mkdtemp(tmpl.data()) ? tmpl : std::string();
    RegisterJivVizer4();
    SetVizerTempTablesFile(folder + "/temp-tables.ini");
    Mgr = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalServer;
    cfg.Params = "MaxRAM=50";
    Mgr->SessionAdd(cfg);
    Mgr->SetDefaultSession("eng");
    Session = Mgr->SessionOpen("eng");
    Session->DatabaseCreate("DATA", {TVariant(folder)});
    Registry = MakeRef<TTableMgrsSlots>();
    Registry->SetJIV(Mgr);
    SetMapInterface(Registry);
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
