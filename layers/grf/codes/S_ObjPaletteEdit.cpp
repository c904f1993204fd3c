#include "layers/grf/codes/S_ObjPaletteEdit.h"

#include <exception>
#include <vector>

#include "base/R_Conv.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_PileFile.h"
#include "objects/R_GrfStream.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_GrfObject.h"
#include "objects/nonvisual/T_ObjDef.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

TGrfIdt PaletteIdt() { return TGrfIdt::Make(130, 0, 0, 0); }

std::string RecolourQuestion(int Objects, int Definitions) {
  return "Upravit barvy objektů (" + FormatNumber(Objects, 0, false) + ") a definic (" +
         FormatNumber(Definitions, 0, false) + ") tak,<br> aby vypadaly stejně jako podle původní palety?";
}

namespace {

bool IsPileStore(TLayerType T) { return T == ltDig || T == ltDsp; }

// The lock of the palette object, released however the run ends; a refused release is told.
class TPaletteLock {
public:
  TPaletteLock(const Ref<ILockMgr>& Locks, const std::string& Db, const std::string& Table)
      : FLocks(Locks), FDb(Db), FTable(Table) {}
  bool Acquire() {
    FHeld = FLocks && FLocks->Acquire(FDb, FTable, PaletteIdt(), "editace", false);
    return FHeld;
  }
  ~TPaletteLock() {
    if (FHeld && !FLocks->Release(FDb, FTable, PaletteIdt())) MessageWarning(FLocks->LastMsg());
  }
  TPaletteLock(const TPaletteLock&) = delete;
  TPaletteLock& operator=(const TPaletteLock&) = delete;

private:
  Ref<ILockMgr> FLocks;
  std::string FDb, FTable;
  bool FHeld = false;
};

Ref<IGrfFile> OpenGrf(const TPaletteRun& Run, TJivError& Err) {
  return Run.LayerType == ltGrf ? TGrfFile::Open(Run.Database, Run.Table, Run.Password, false, Err)
                                : TGrfFile::PublicOpen(Run.LayerType, Run.Database, Run.Table, Run.Password, Err);
}

void OpenError(const char* What, const TPaletteRun& Run, const TJivError& Err) {
  MessageJivOpenError(What, Run.Database, Run.Table, JivErrorText(Err));
}

std::vector<std::uint8_t> StreamBytes(const Ref<IMapObject>& Obj) {
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  if (!Obj->SaveToStreamData(w)) out.clear();
  return out;
}

// Recolours one object; true when any of its colours changed.
bool RecolourObject(const Ref<IMapObject>& Obj, const TPalette& Old, const TPalette& New) {
  const TGrfKind kind = Obj->Kind();
  Ref<IGrfObject> grf = kind >= 1 && kind <= 9 ? QueryInterface<IGrfObject>(Obj) : nullptr;
  Ref<IObjDef> def = kind >= 134 && kind <= 136 ? QueryInterface<IObjDef>(Obj) : nullptr;
  if (!grf && !def) return false;
  const std::vector<std::uint8_t> before = StreamBytes(Obj);
  if (grf)
    grf->ChangePalette(Old, New);
  else
    def->ChangePalette(Old, New);
  return StreamBytes(Obj) != before;
}

}  // namespace

TRecolourCount RecolourGrfFile(const Ref<IGrfFile>& File, const TPalette& Old, const TPalette& New) {
  TRecolourCount count;
  if (!File) return count;
  ProgressStart(pmProgress, 0, "Korekce barev");
  try {
    // The objects are written after the read: a write inside the read would move its cursor.
    std::vector<Ref<IMapObject>> changed;
    File->ReadObjects(pmProgress, "Korekce barev", TMapReadProc([&](const Ref<IMapObject>& Obj) {
                        if (!Obj) return;
                        ++count.Read;
                        if (RecolourObject(Obj, Old, New)) changed.push_back(Obj);
                      }));
    constexpr std::size_t Batch = 500;
    for (std::size_t from = 0; from < changed.size(); from += Batch) {
      const std::vector<Ref<IMapObject>> part(changed.begin() + static_cast<std::ptrdiff_t>(from),
                                              changed.begin() + static_cast<std::ptrdiff_t>(std::min(changed.size(), from + Batch)));
      std::vector<bool> replaced;
      File->ObjectsReplace(part, true, replaced);
      for (std::size_t i = 0; i < part.size(); ++i) {
        if (i < replaced.size() && replaced[i]) {
          ++count.Changed;
        } else {
          ++count.Failed;
          ProgressError(part[i]->ObjectName() + ": chyba při zápisu objektu");
        }
      }
    }
  } catch (...) {
    ProgressDone();
    throw;
  }
  ProgressDone();
  return count;
}

bool ExecutePalette(const TPaletteRun& Run) {
  bool result = false;
  try {
    TPaletteLock lock(Run.Locks, Run.Database, Run.Table);
    if (!lock.Acquire()) {
      MessageWarning(Run.Locks ? Run.Locks->LastMsg() : std::string("Správce zámků není k dispozici"));
      return false;
    }
    Ref<INVPalette> work = MakeRef<TObjPalette>();
    work->SetIdt(PaletteIdt());
    work->SetLayerType(Run.LayerType);
    bool hasOld = false;
    TPalette old;
    Ref<IPileFile> pile;
    Ref<IGrfFile> file;
    TJivError err;
    if (IsPileStore(Run.LayerType)) {
      Ref<IjivManager> jiv = TablesJIV();
      if (jiv) pile = TPileFile::Open(jiv->SessionOpen("applic"), Run.Database, Run.Table, Run.Password, false, err);
      if (!pile) {
        OpenError("hromadný soubor", Run, err);
        return false;
      }
      work->SetPalette(pile->GetPalette());
      old = work->Palette();
      hasOld = true;
    } else {
      file = OpenGrf(Run, err);
      if (!file) {
        OpenError("grafický soubor", Run, err);
        return false;
      }
      if (file->ObjectRead(PaletteIdt(), Ref<IMapObject>(work))) {
        old = work->Palette();
        hasOld = true;
      } else {
        const std::string q = Format("Soubor neobsahuje paletu barev.<BR>Chcete paletu založit?<BR>Databáze: %s<BR>Soubor: %s",
                                     Run.Database, Run.Table);
        if (!Run.AskCreate || !Run.AskCreate(q)) return false;
        work->Clear();
        work->SetIdt(PaletteIdt());
        work->SetLayerType(Run.LayerType);
        work->LoadDefault();
      }
    }
    if (!Run.Edit || !Run.Edit(work)) return false;
    // Confirmed: the answer is yes whatever the write does next.
    result = true;
    if (pile) {
      if (!pile->SetPalette(work->Palette())) MessageError("Chyba při zapsání palety");
      return result;
    }
    Ref<IArchiveMgr> archive = TablesArchive();
    if (archive) archive->MemoryBegin("změna palety barev", Run.Database);
    try {
      if (!file->ObjectWrite(Ref<IMapObject>(work), true)) {
        MessageError(Format("<B>Objekt se nepodařilo zapsat!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>"
                            "Soubor: <I>%s</I>",
                            std::string("Paleta barev"), Run.Database, Run.Table));
      } else {
        if (Run.UpdateDefinition) Run.UpdateDefinition(Run.Database, Run.Table);
        if (hasOld && Run.AskRecolour && Run.AskRecolour(RecolourQuestion(file->DroCount(), file->DefCount()))) {
          TJivError e2;
          Ref<IGrfFile> again = OpenGrf(Run, e2);
          if (!again)
            OpenError("grafický soubor", Run, e2);
          else
            RecolourGrfFile(again, old, work->Palette());
          if (Run.EmptyCache) Run.EmptyCache();
        }
      }
    } catch (...) {
      if (archive) archive->MemoryEnd();
      throw;
    }
    if (archive) archive->MemoryEnd();
  } catch (const EMsg& e) {
    MessageError(e.what());
  } catch (const std::exception& e) {
    MessageError(Format("<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s", std::string("TfrmObjPalette"),
                        std::string(e.what())));
  }
  return result;
}

}  // namespace korvi
