#include "layers/grf/codes/S_ObjLinkTableEdit.h"

#include <exception>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_ObjFactory.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

std::string LinkTypeName(TLinkFrmType T) {
  switch (T) {
    case linDef: return "definičních souborů";
    case linDb: return "externích databází";
    case linDocSite: return "úložišť dokumentací";
  }
  return {};
}

TGrfKind LinkTypeKind(TLinkFrmType T) {
  switch (T) {
    case linDef: return 133;
    case linDb: return 137;
    case linDocSite: return 142;
  }
  return 133;
}

TGrfIdt LinkTableIdt(TLinkFrmType T) { return TGrfIdt::Make(LinkTypeKind(T), 0, 0, 0); }

std::vector<std::string> BatchLinkNames(const Ref<INVLinkTable>& Table, const std::string& Ident, int Count) {
  std::vector<std::string> names;
  if (Count <= 0) return names;
  if (Count == 1) return {Ident};
  int counter = 0;
  for (int i = 0; i < Count; ++i) {
    auto taken = [&](const std::string& N) {
      if (Table && Table->LinkExists(N)) return true;
      for (const std::string& n : names)
        if (SameText(n, N)) return true;
      return false;
    };
    while (taken(Ident + std::to_string(counter))) ++counter;
    names.push_back(Ident + std::to_string(counter));
  }
  return names;
}

TRenameCheck CheckLinkRename(const Ref<INVLinkTable>& Table, const std::string& Old, const std::string& New) {
  if (New == Old) return rcSame;
  if (!SameText(New, Old) && Table && Table->LinkExists(New)) return rcExists;
  return rcOk;
}

TJivError TestDbLink(const std::string& Database, const std::string& Table, const std::string& Password) {
  try {
    TjivTableInfo info = EmptyJivTableInfo;
    info.FileType = ftExternalDatabase;
    info.Version = TVersion(0x0100);
    if (Ref<IAsc> asc = TablesASC()) {
      info.Owner = asc->AppOwner();
      info.AppName = asc->AppName();
    }
    const Ref<IjivManager> jiv = TablesJIV();
    if (!jiv) return TJivError(jivError);
    Ref<IjivTable> t = jiv->TableOpen(jiv->DefaultSession(), Database, Table, Password, {}, {}, info,
                                      {ooTestType, ooTestVersion}, nullptr, nullptr);
    if (!t) return jiv->LastError();
    for (const char* f : {"Kind", "Level", "Specif", "Number"})
      if (t->FieldIndex(f) < 0) return TJivError(jivTblInvalidFieldDef);
    if (t->IndexIndex("Idt") < 0) return TJivError(jivTblInvalidIndexDef);
    return TJivError(jivNone);
  } catch (...) {
    return TJivFile::ErrorOfException(std::current_exception());
  }
}

namespace {

// The lock of the link-table object, released however the run ends; a refused release is told.
class TLinkLock {
public:
  TLinkLock(const Ref<ILockMgr>& Locks, const std::string& Db, const std::string& Table, const TGrfIdt& Idt)
      : FLocks(Locks), FDb(Db), FTable(Table), FIdt(Idt) {}
  bool Acquire() {
    FHeld = FLocks && FLocks->Acquire(FDb, FTable, FIdt, "editace", false);
    return FHeld;
  }
  ~TLinkLock() {
    if (FHeld && !FLocks->Release(FDb, FTable, FIdt))
      MessageError("Zámek tabulky souboru " + FTable + " se nepodařilo uvolnit: " + FLocks->LastMsg());
  }
  TLinkLock(const TLinkLock&) = delete;
  TLinkLock& operator=(const TLinkLock&) = delete;

private:
  Ref<ILockMgr> FLocks;
  std::string FDb, FTable;
  TGrfIdt FIdt;
  bool FHeld = false;
};

}  // namespace

bool ExecuteLinkTable(const TLinkTableRun& Run) {
  bool result = false;
  try {
    const std::string typeName = LinkTypeName(Run.LinkType);
    const TGrfIdt idt = LinkTableIdt(Run.LinkType);
    TLinkLock lock(Run.Locks, Run.Database, Run.Table, idt);
    if (!lock.Acquire()) {
      MessageWarning(Run.Locks ? Run.Locks->LastMsg() : std::string("Správce zámků není k dispozici"));
      return false;
    }
    Ref<INVLinkTable> work = QueryInterface<INVLinkTable>(CreateMapObjectByKind(LinkTypeKind(Run.LinkType)));
    if (!work) return false;
    work->SetLayerType(ltGrf);
    TJivError err;
    Ref<IGrfFile> file = TGrfFile::Open(Run.Database, Run.Table, Run.Password, false, err);
    if (!file) {
      MessageError(Format("<B>Nepodařilo se otevřít %s ...</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I><BR>"
                          "Popis chyby: <I>%s</I>",
                          std::string("grafický soubor"), Run.Database, Run.Table, JivErrorText(err)));
      return false;
    }
    if (!file->ObjectRead(idt, Ref<IMapObject>(work))) {
      const std::string q = "Soubor neobsahuje tabulku " + typeName + ".<BR>" +
                            Format("Chcete tabulku založit?<BR>Databáze: %s<BR>Soubor: %s", Run.Database, Run.Table);
      if (!Run.AskCreate || !Run.AskCreate(q)) return false;
      work->SetIdt(idt);
    }
    if (!Run.Edit || !Run.Edit(work)) return false;
    bool written;
    {
      Ref<IArchiveMgr> archive = TablesArchive();
      if (archive) archive->MemoryBegin("změna tabulky " + typeName, {Run.Database}, 0, 0);
      written = Run.WriteObject ? Run.WriteObject(file, Ref<IMapObject>(work))
                                : file->ObjectWrite(Ref<IMapObject>(work), true);
      if (archive) archive->MemoryEnd();
    }
    if (!written)
      MessageError(Format("<B>Objekt se nepodařilo zapsat!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>"
                          "Soubor: <I>%s</I>",
                          "Tabulka " + typeName, Run.Database, Run.Table));
    if (Run.UpdateDefinition) Run.UpdateDefinition(Run.Database, Run.Table, LinkTypeKind(Run.LinkType));
    // A link table that did not reach the file is no confirmed change.
    result = written;
  } catch (const EMsg& e) {
    MessageError(e.what());
  } catch (const std::exception& e) {
    MessageError(Format("<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s",
                        std::string("TfrmObjLinkTable"), std::string(e.what())));
  }
  return result;
}

}  // namespace korvi
