#include "exchange/PointFieldImport.h"

#include <fstream>

#include "dbaccess/tables/I_TableMgrs.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "rtl/Exceptions.h"
#include "ui/R_Progress.h"

namespace korvi {

std::function<TPointFieldSite()>& PointFieldProgramSite() {
  static std::function<TPointFieldSite()> site;
  return site;
}

TPointFieldImport::TPointFieldImport(TPointFieldSite Site) : FSite(std::move(Site)) {}

Ref<IGrfObject> TPointFieldImport::NewObject(TGrfKind Kind) {
  Ref<IGrfObject> o = QueryInterface<IGrfObject>(CreateMapObjectByKind(Kind));
  if (!o) return o;
  o->SetLayerType(ltGrf);
  o->SetTable(TJivFullName::Make(FDatabase, FTable, FPassword));
  o->SetLevel(FOptions.Level);
  if (FOptions.UseSpecif) o->SetSpecif(FOptions.Specif);
  const std::size_t at = static_cast<std::size_t>(Kind - 1);
  if (at < Templates.size())
    if (const Ref<IGrfObject>& t = Templates[at]; t && t->Kind() == Kind) {
      o->SetAttributes(t->GetAttributes());
      o->SetStyles(t->Styles());
    }
  return o;
}

bool TPointFieldImport::CreatePointObject(const std::string& Id, const TMapCoordF& Coord) {
  const Ref<IGrfObject> o = NewObject(okPoint);
  if (!o) return false;
  o->SetLabelText(0, PointFieldLabel(Id, FOptions.IdChars));
  if (const Ref<IGrfPoint> p = QueryInterface<IGrfPoint>(o)) p->SetOrigin(Coord);
  if (FOptions.Join) FCara.push_back(Coord);
  if (FOptions.Join && FOptions.NoPoints) return false;
  std::string log;
  if (FSite.MakeNewIdt && !FSite.MakeNewIdt(o, log)) {
    ProgressError(log);
    return false;
  }
  if (!F->ObjectInsert(o, true)) {
    ProgressError("Chyba uložení bodového objektu! " + GrfIdtText(o->Idt()));
    return false;
  }
  ++FCreated;
  return true;
}

bool TPointFieldImport::CreateJoinedObject() {
  const bool area = FOptions.JoinArea;
  // A line needs two points and an area three; fewer make no object.
  if (FCara.size() < (area ? 3u : 2u)) {
    ProgressWarning(area ? "Plochu nelze vytvořit: načteny méně než 3 body" : "Linii nelze vytvořit: načteny méně než 2 body");
    return false;
  }
  // The stored form holds at most 65 535 vertices an element: a longer one is refused in words
  // rather than lost in the write.
  if (FCara.size() > 0xFFFF) {
    ProgressWarning(std::string(area ? "Plochu" : "Linii") + " nelze vytvořit: načteno " + std::to_string(FCara.size()) +
                    " bodů, nejvýše 65535");
    return false;
  }
  const Ref<IGrfObject> o = NewObject(area ? okArea : okLine);
  if (!o) return false;
  if (const Ref<IGrfArea> a = QueryInterface<IGrfArea>(o))
    a->ElementAdd(FCara);
  else if (const Ref<IGrfLine> l = QueryInterface<IGrfLine>(o))
    l->ElementAdd(FCara);
  std::string log;
  if (FSite.MakeNewIdt && !FSite.MakeNewIdt(o, log)) {
    ProgressError(log);
    return false;
  }
  if (!F->ObjectInsert(o, true)) {
    ProgressError(area ? "Chyba uložení plošného objektu!" : "Chyba uložení liniového objektu!");
    return false;
  }
  FJoined = true;
  return true;
}

bool TPointFieldImport::Run(const TPointFieldOptions& Options) {
  FOptions = Options;
  FProcessed = 0;
  FCreated = 0;
  FJoined = false;
  FRefusal.clear();
  FCara.clear();
  F = FSite.ActiveFile ? FSite.ActiveFile(FDatabase, FTable, FPassword) : nullptr;
  if (!F) {
    FRefusal = "Není k dispozici aktivní grafický soubor!";
    return false;
  }
  std::ifstream in(Options.FileName, std::ios::binary);
  if (!in) {
    F = nullptr;
    FRefusal = "Chyba otevření vstupního souboru !";
    return false;
  }
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin(PointFieldImportCaption, F->FetchDatabaseName());
  // The counts, the undo step and the file are closed whatever ends the run.
  struct TEnd {
    TPointFieldImport& I;
    Ref<IArchiveMgr> A;
    ~TEnd() {
      ProgressInfo("Počet zpracovaných záznamů : " + std::to_string(I.FProcessed));
      ProgressInfo("Počet vytvořených bodů : " + std::to_string(I.FCreated));
      if (ProgressInterrupted()) ProgressWarning("Operace přerušena uživatelem!");
      ProgressDone();
      if (A) A->MemoryEnd();
      I.F = nullptr;
    }
  } end{*this, archive};
  ProgressStart(pmProgress, 0, "Čtení vstupního souboru ...", "Chcete skutečně přerušit průběh?");
  std::string line;
  while (!ProgressInterrupted() && std::getline(in, line)) {
    ++FProcessed;
    TPointFieldLine l;
    try {
      l = ParsePointFieldLine(line, Options.Format);
      if (l.Kind == pflRefused) throw Exception(PointFieldBadCoordText);
      if (l.Kind == pflPoint) CreatePointObject(l.Id, l.Point);
    } catch (const std::exception& e) {
      ProgressError("Chyba: " + l.Id + "  (" + e.what() + ")");
    }
    ProgressIncrement(1);
  }
  // An interrupted run joins the points read so far.
  if (Options.Join && !FCara.empty()) CreateJoinedObject();
  return true;
}

}  // namespace korvi
