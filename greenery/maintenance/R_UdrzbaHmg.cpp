#include "greenery/maintenance/R_UdrzbaHmg.h"

#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "greenery/maintenance/T_UdrzbaTerminy.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

const TjivTableOpenOptions ReadOptions{ooTestVersion, ooTestRecordSize};
const TjivTableOpenOptions SourceOptions{ooCanRestructure, ooTestVersion, ooTestRecordSize};
const TjivTableOpenOptions CreateOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

const char* const ExportCaption = "Export HMG operací údržby";
const char* const ImportCaption = "Import HMG operací údržby";

bool TableThere(const std::string& Session, const std::string& Database, const std::string& Table) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  try {
    return jiv->TableExists(Session, Database, Table);
  } catch (...) {
    return false;
  }
}

std::string DefaultSession() {
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->DefaultSession() : std::string();
}

// The run's own messages, meter and the tables it opened, released whatever way it ends.
class TRun {
public:
  explicit TRun(THmgRunIo& Io) : FIo(Io) {}
  ~TRun() {
    for (Ref<IjivFile> f : {Ref<IjivFile>(SourceDb), Ref<IjivFile>(DestDb), Ref<IjivFile>(SourceOp),
                            Ref<IjivFile>(DestOp)})
      if (f) f->Close();
  }
  void Log(const std::string& Text) {
    if (FIo.Log) FIo.Log(Text);
  }
  void Start(int Max, const std::string& Caption) {
    if (FIo.Start) FIo.Start(Max, Caption);
    Log(Caption);
  }
  // One area record read; false when the user broke the run off.
  bool Advance() {
    if (FIo.Step) FIo.Step();
    if (FIo.Interrupted && FIo.Interrupted()) {
      Log("Přerušeno uživatelem");
      return false;
    }
    return true;
  }
  int Finish() {
    Log("Zpracováno " + std::to_string(Count) + " oblastí");
    Log("Zpracování ukončeno");
    return Count;
  }
  bool Chosen(std::int32_t Id, bool All, const std::set<std::int32_t>& Sele) const {
    return All || Sele.count(Id) != 0;
  }

  Ref<IUdrzbaFile> SourceDb, DestDb;
  Ref<IUdrzbaOpFile> SourceOp, DestOp;
  int Count = 0;

private:
  THmgRunIo& FIo;
};

Ref<IUdrzbaFile> OpenPairAreas(const THmgPlace& P, TjivTableOpenOptions Options) {
  TJivError error;
  return TUdrzbaFile::Open(Options, TUdrzbaFile::TableInfo(), P.Session, P.Folder, P.Base + UdrzbaSuffix, "", error);
}

Ref<IUdrzbaOpFile> OpenPairOps(const THmgPlace& P, TjivTableOpenOptions Options) {
  TJivError error;
  return TUdrzbaOpFile::Open(Options, TUdrzbaOpFile::TableInfo(), P.Session, P.Folder, P.Base + UdrzbaOpSuffix, "",
                             error);
}

// The operations of the area in the pair's table, as they are read there.
void ExportOperations(TRun& R, std::int32_t Id) {
  if (!R.SourceOp || !R.DestOp) return;
  for (const TUdrzbaOpRec& op : R.SourceOp->Operations(Id, true)) {
    if (op.Order == 0) {
      R.Log("Nekorektní pořadí pro operaci oblasti údržby : " + std::to_string(op.Id));
      continue;
    }
    if (!R.DestOp->WriteRec(op, false, true))
      R.Log("Nepodařilo se zapsat operaci oblasti údržby : " + UdrzbaOpKeyText(op.Id, op.Order));
  }
}

// The incoming operations of the area rewrite those the work file has, each keeping its price.
void MergeOperations(TRun& R, std::int32_t Id) {
  for (TUdrzbaOpRec op : R.SourceOp->Operations(Id, true)) {
    const std::string key = UdrzbaOpKeyText(op.Id, op.Order);
    if (!R.DestOp->ExistId(op.Id, op.Order)) {
      R.Log("Neexistující operace oblasti údržby : " + key);
      continue;
    }
    TUdrzbaOpRec own;
    if (!R.DestOp->ReadRec(op.Id, op.Order, own, true)) {
      R.Log("Nepodařilo se načíst operaci oblasti údržby : " + key);
      continue;
    }
    op.IdPrice = own.IdPrice;
    op.SpecifPrice = own.SpecifPrice;
    if (!R.DestOp->ModifyRec(op, false, true, false)) R.Log("Nepodařilo se přepsat operaci oblasti údržby : " + key);
  }
}

}  // namespace

int TUdrzbaHmg::ExportCount(bool All, const std::set<std::int32_t>& Sele) {
  if (!All) return static_cast<int>(Sele.size());
  TJivError error;
  const Ref<IUdrzbaFile> db = TUdrzbaFile::Open(ReadOptions, error);
  if (!db) return 0;
  const int n = static_cast<int>(db->RecordCount());
  db->Close();
  return n;
}

int TUdrzbaHmg::ImportCount(const THmgPlace& Source, bool All, const std::set<std::int32_t>& Sele) {
  if (!All) return static_cast<int>(Sele.size());
  const Ref<IUdrzbaFile> db = OpenPairAreas(Source, ReadOptions);
  if (!db) return 0;
  const int n = static_cast<int>(db->RecordCount());
  db->Close();
  return n;
}

int TUdrzbaHmg::Export(const THmgPlace& Dest, bool All, const std::set<std::int32_t>& Sele, THmgRunIo& Io) {
  TRun r(Io);
  r.Start(ExportCount(All, Sele), ExportCaption);
  const auto run = [&] {
    TJivError error;
    r.SourceDb = TUdrzbaFile::Open(ReadOptions, error);
    if (!r.SourceDb) return r.Log("Nepodařilo se otevřít zdrojový soubor oblastí údržby");
    r.DestDb = OpenPairAreas(Dest, CreateOptions);
    if (!r.DestDb) return r.Log("Nepodařilo se otevřít cílový soubor oblastí údržby");
    if (!r.DestDb->ClearDb()) return r.Log("Nepodařilo se vyprázdnit cílový soubor oblastí údržby");
    if (TableThere(DefaultSession(), UdrzbaWorkDatabase(), UdrzbaWorkTable() + UdrzbaOpSuffix)) {
      r.SourceOp = TUdrzbaOpFile::Open(ReadOptions, error);
      if (r.SourceOp) r.DestOp = OpenPairOps(Dest, CreateOptions);
    }
    // A pair's operation table the work file has nothing for is emptied all the same, so that the
    // pair never holds operations of another export.
    if (!r.DestOp && TableThere(Dest.Session, Dest.Folder, Dest.Base + UdrzbaOpSuffix))
      r.DestOp = OpenPairOps(Dest, CreateOptions);
    if (r.DestOp && !r.DestOp->ClearDb())
      return r.Log("Nepodařilo se vyprázdnit cílový soubor operací oblastí údržby");
    for (const TUdrzbaRec& area : r.SourceDb->Areas(true)) {
      if (r.Chosen(area.Id, All, Sele)) {
        if (r.DestDb->WriteRec(area, false, true)) {
          ExportOperations(r, area.Id);
          ++r.Count;
        } else {
          r.Log("Nepodařilo se zapsat oblast údržby : " + std::to_string(area.Id));
        }
      }
      if (!r.Advance()) break;
    }
    r.Log("");
  };
  run();
  return r.Finish();
}

int TUdrzbaHmg::Import(const THmgPlace& Source, bool All, const std::set<std::int32_t>& Sele, THmgRunIo& Io) {
  TRun r(Io);
  r.Start(ImportCount(Source, All, Sele), ImportCaption);
  const auto run = [&] {
    TJivError error;
    r.SourceDb = OpenPairAreas(Source, SourceOptions);
    if (!r.SourceDb) return r.Log("Nepodařilo se otevřít zdrojový soubor oblastí údržby");
    r.DestDb = TUdrzbaFile::Open(CreateOptions, error);
    if (!r.DestDb) return r.Log("Nepodařilo se otevřít cílový soubor oblastí údržby");
    if (!TableThere(Source.Session, Source.Folder, Source.Base + UdrzbaOpSuffix))
      return r.Log("Neexistuje zdrojový soubor operací oblastí údržby");
    r.SourceOp = OpenPairOps(Source, SourceOptions);
    if (!r.SourceOp) return r.Log("Nepodařilo se otevřít zdrojový soubor operací oblastí údržby");
    r.DestOp = TUdrzbaOpFile::Open(CreateOptions, error);
    if (!r.DestOp) return r.Log("Nepodařilo se otevřít cílový soubor operací oblastí údržby");
    // The whole import is one step of the change archive, closed also when it stops early.
    const Ref<IArchiveMgr> archive = TablesArchive();
    if (archive) archive->MemoryBegin(ImportCaption, UdrzbaWorkDatabase());
    struct TEnd {
      Ref<IArchiveMgr> A;
      ~TEnd() {
        if (A) A->MemoryEnd();
      }
    } end{archive};
    for (const TUdrzbaRec& area : r.SourceDb->Areas(false)) {
      if (r.Chosen(area.Id, All, Sele)) {
        if (r.DestDb->ExistId(area.Id)) {
          MergeOperations(r, area.Id);
          ++r.Count;
        } else {
          r.Log("Neexistující oblast údržby : " + std::to_string(area.Id));
        }
      }
      if (!r.Advance()) break;
    }
    r.Log("");
  };
  run();
  return r.Finish();
}

}  // namespace korvi
