#include "greenery/Korvi_SplitJoin.h"

#include <algorithm>
#include <cctype>

#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_WorkTransaction.h"
#include "layers/grf/S_DbFile.h"
#include "objects/T_ObjArea.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjLine.h"

namespace korvi {

namespace {

int SplitElementCount(const Ref<IGrfObject>& O) {
  if (auto* l = dynamic_cast<IGrfLine*>(O.get())) return l->ElementCount();
  if (auto* a = dynamic_cast<IGrfArea*>(O.get())) return a->ElementCount();
  return 0;
}

void SplitElementDelete(const Ref<IGrfObject>& O, int Index) {
  if (auto* l = dynamic_cast<IGrfLine*>(O.get())) l->ElementDelete(Index);
  else if (auto* a = dynamic_cast<IGrfArea*>(O.get())) a->ElementDelete(Index);
}

// Appends every element of From to To (both lines or both areas).
void JoinElementsAppend(const Ref<IGrfObject>& To, const Ref<IGrfObject>& From) {
  if (auto* l = dynamic_cast<IGrfLine*>(From.get())) {
    auto* t = dynamic_cast<IGrfLine*>(To.get());
    for (int i = 0; t && i < l->ElementCount(); ++i) t->ElementAdd(l->GetElementCoords(i));
  } else if (auto* a = dynamic_cast<IGrfArea*>(From.get())) {
    auto* t = dynamic_cast<IGrfArea*>(To.get());
    for (int i = 0; t && i < a->ElementCount(); ++i) t->ElementAdd(a->GetElementCoords(i));
  }
}

// An attribute record of a level read from its table; the texts it holds are released with it.
struct TSplitJoinRec {
  Ref<IKorviGrfDbFile> Db;
  std::vector<std::uint8_t> Buf;
  TSplitJoinRec(const Ref<IKorviGrfDbFile>& D, std::uint16_t Level) : Db(D) {
    const TKorviDatabaseDef* def = KorviDatabase(Level);
    Buf.assign(def ? static_cast<std::size_t>(def->Rec.RecordSize) : 0, 0);
  }
  ~TSplitJoinRec() {
    if (Db && !Buf.empty()) Db->RecordNull(Buf.data());
  }
  bool Read(const TGrfIdt& Idt) { return !Buf.empty() && Db->Read(Idt, Buf.data(), true); }
  TSplitJoinRec(const TSplitJoinRec&) = delete;
  TSplitJoinRec& operator=(const TSplitJoinRec&) = delete;
};

// A step of the change archive, closed on every way out.
struct TSplitJoinArchive {
  Ref<IArchiveMgr> A;
  TSplitJoinArchive(Ref<IArchiveMgr> Archive, const std::string& Caption, const std::string& Database)
      : A(std::move(Archive)) {
    if (A) A->MemoryBegin(Caption, Database);
  }
  ~TSplitJoinArchive() {
    if (A) A->MemoryEnd();
  }
};

using TSplitJoinTransaction = TKorviWorkTransaction;

}  // namespace

std::optional<std::vector<int>> KorviParseSplitList(const std::string& Text) {
  std::vector<int> r;
  std::size_t at = 0;
  while (at <= Text.size()) {
    const std::size_t end = std::min(Text.find(';', at), Text.size());
    std::size_t b = at, e = end;
    while (b < e && std::isspace(static_cast<unsigned char>(Text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(Text[e - 1]))) --e;
    if (b < e) {
      long long v = 0;
      for (std::size_t i = b; i < e; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(Text[i]))) return std::nullopt;
        v = v * 10 + (Text[i] - '0');
        if (v > 0x7FFFFFFF) return std::nullopt;
      }
      r.push_back(static_cast<int>(v));
    }
    // An empty place between separators (or a trailing separator) is passed over.
    at = end + 1;
  }
  return r;
}

TSplitPlan KorviSplitPlan(const std::string& Text, int Count, std::vector<bool>& Listed) {
  Listed.assign(static_cast<std::size_t>(std::max(Count, 0)), false);
  if (Count == 1) return TSplitPlan::OneElement;
  const std::optional<std::vector<int>> list = KorviParseSplitList(Text);
  if (!list) return TSplitPlan::BadList;
  for (int i : *list)
    if (i >= 0 && i < Count) Listed[static_cast<std::size_t>(i)] = true;
  const auto second = std::count(Listed.begin(), Listed.end(), true);
  // Neither part may be left without an element: such a split would write an empty object.
  return second == 0 || second == Count ? TSplitPlan::EmptyPart : TSplitPlan::Ok;
}

void KorviSplitElements(const Ref<IGrfObject>& Obj, const Ref<IGrfObject>& Part, const std::vector<bool>& Listed) {
  for (int i = static_cast<int>(Listed.size()) - 1; i >= 0; --i)
    SplitElementDelete(Listed[static_cast<std::size_t>(i)] ? Obj : Part, i);
}

Ref<IGrfFile> TKorviSplitJoin::WorkFile() {
  Ref<ILayerGrfApp> layer = FApp && FApp->Env() ? FApp->Env()->LayerGrf() : nullptr;
  Ref<IGrfFile> file;
  if (!layer || !layer->WorkFile(false, file)) return nullptr;
  return file;
}

Ref<IKorviGrfDbFile> TKorviSplitJoin::LevelTable(std::uint16_t Level, bool CanCreate) {
  Ref<IDbFile> db = FApp->PrimaryWorkDatabase(Level, CanCreate, true);
  return Ref<IKorviGrfDbFile>(dynamic_cast<IKorviGrfDbFile*>(db.get()));
}

// --- split ------------------------------------------------------------------------------------

void TKorviSplitJoin::Split() {
  Ref<IGrfFile> file = WorkFile();
  if (!file) return;
  const std::vector<TGrfIdt> sel = FHost->WorkSelection();
  if (sel.empty()) return;
  Ref<IGrfObject> obj = file->ObjectReadGrf(sel.front());
  if (!obj) {
    FHost->ErrorBox("Objekt " + GrfIdtText(sel.front()) + " nelze načíst!");
    return;
  }
  if (obj->Kind() != 2 && obj->Kind() != 3) {
    FHost->WarningBox("Nepřípustný druh objektu pro tuto operaci!");
    return;
  }
  std::string why;
  if (!FApp->AcceptObject(dbaApp1, obj, why)) {
    FHost->WarningBox(why);
    return;
  }
  const TGrfIdt idt = obj->Idt();
  if (!FHost->LockAcquire(idt, "dělení objektu")) {
    FHost->WarningBox(FHost->ObjectName(obj) + " " + FHost->LockLastMsg());
    return;
  }
  // The lock is the split's: when the modes refuse to give way the split does not start.
  if (!FHost->ModesDeactivate()) {
    FHost->LockRelease(idt);
    return;
  }
  FHost->EditStart(dbaApp1, obj, true, true, [this](bool A, const Ref<IGrfObject>& O) { SplitFinished(A, O); });
  FHost->JustEditedAdd(idt);
  FHost->Redraw(obj);
}

void TKorviSplitJoin::SplitFinished(bool Answer, const Ref<IGrfObject>& Obj) {
  FHost->JustEditedClear();
  if (!Obj) return;
  const TGrfIdt idt = Obj->Idt();
  FHost->LockRelease(idt);
  if (!Answer) {
    FHost->Redraw(Obj);
    return;
  }
  Ref<IGrfFile> file = WorkFile();
  if (!file) return;
  // Whatever happens below, the map shows the object as the file keeps it.
  const auto showStored = [&] {
    if (Ref<IGrfObject> stored = file->ObjectReadGrf(idt)) FHost->Redraw(stored);
  };
  const std::uint16_t level = idt.Level;
  Ref<IKorviGrfDbFile> db = LevelTable(level, false);
  if (!db) {
    FHost->ErrorBox("Databáze nejde otevřít!");
    showStored();
    return;
  }
  TSplitJoinRec rec(db, level);
  if (!rec.Read(idt)) {
    FHost->ErrorBox("Záznam databáze nejde přečíst!");
    showStored();
    return;
  }
  TSplitJoinArchive step(FApp->Env() ? FApp->Env()->Archive() : nullptr, "rozdělění objektu",
                         file->FetchDatabaseName());
  std::vector<bool> listed;
  const TSplitPlan plan = KorviSplitPlan(Obj->GetAppData("Split"), SplitElementCount(Obj), listed);
  Obj->SetAppData("Split", "");
  const char* refusal = nullptr;
  switch (plan) {
    case TSplitPlan::Ok: break;
    case TSplitPlan::OneElement: refusal = "Použijte nůž pro rozdělení objektu na dva díly"; break;
    case TSplitPlan::BadList: refusal = "Seznam prvků druhého dílu je chybný, objekt nebyl rozdělen!"; break;
    case TSplitPlan::EmptyPart: refusal = "Rozdělením by vznikl díl bez prvku, objekt nebyl rozdělen!"; break;
  }
  if (refusal) {
    FHost->WarningBox(refusal);
    showStored();
    return;
  }
  Ref<IGrfObject> part = Obj->DuplicateGrf();
  KorviSplitElements(Obj, part, listed);

  TSplitJoinTransaction tran(file);
  const auto fail = [&](const std::string& Text) {
    tran.Rollback();
    FHost->ErrorBox(Text);
    showStored();
  };
  if (!tran.Started()) return fail("Objekt nejde zapsat!");
  if (!Step("add", file->ObjectAdd(Ref<IMapObject>(part), true))) return fail("Druhý díl objektu nejde zapsat!");
  SetDbRecIdt(rec.Buf.data(), part->Idt());
  FApp->RecomputeRecordAreas(part, rec.Buf.data());
  if (!Step("new record", db->Write(rec.Buf.data()))) return fail("Druhý díl objektu nejde zapsat!");
  if (!Step("replace", file->ObjectReplace(Ref<IMapObject>(Obj), true))) return fail("Objekt nejde zapsat!");
  SetDbRecIdt(rec.Buf.data(), idt);
  FApp->RecomputeRecordAreas(Obj, rec.Buf.data());
  if (!Step("record", db->Write(rec.Buf.data()))) return fail("Záznam databáze nejde zapsat!");
  if (!Step("commit", true) || !tran.Commit()) return fail("Objekt nejde zapsat!");
  FHost->Redraw(part);
  FHost->Redraw(Obj);
  FHost->SelectionClear();
  FHost->SelectionInsert(part->Idt());
  FHost->RefreshMaps();
}

// --- join -------------------------------------------------------------------------------------

void TKorviSplitJoin::UnlockJoin() {
  for (const TGrfIdt& idt : FJoinLocked)
    if (!FHost->LockRelease(idt)) FHost->Report(GrfIdtText(idt) + " " + FHost->LockLastMsg());
  FJoinLocked.clear();
}

void TKorviSplitJoin::ClearJoin() {
  FJoinFile = nullptr;
  FJoinObj = nullptr;
  FJoinDB = nullptr;
  FJoinLocked.clear();
  FJoinSelection.clear();
}

void TKorviSplitJoin::Join() {
  const std::vector<TGrfIdt> sel = FHost->WorkSelection();
  if (static_cast<int>(sel.size()) > JoinLimit) {
    FHost->WarningBox("Vybráno příliš velké množství objektů!");
    return;
  }
  ClearJoin();
  FJoinFile = WorkFile();
  if (!FJoinFile || sel.empty()) return ClearJoin();
  Ref<IGrfObject> first = FJoinFile->ObjectReadGrf(sel.front());
  if (!first) {
    FHost->ErrorBox(GrfIdtText(sel.front()) + " nejde načíst!");
    return ClearJoin();
  }
  if (first->Kind() == 2) FJoinObj = MakeRef<TObjLine>();
  else FJoinObj = MakeRef<tObjArea>();
  FJoinObj->SetIdt(first->Idt());
  const std::uint16_t level = first->Level();
  for (int i = 0; i < FApp->StyleThemeCount(); ++i)
    FJoinObj->SetStyle(FApp->GetStyleThemeRec(i).Number, std::to_string(level));
  FJoinSelection = sel;
  // Each selected object is taken in turn; the first that cannot be taken ends the preparation.
  bool stopped = false;
  std::string output;
  for (const TGrfIdt& idt : sel) {
    Ref<IGrfObject> obj = FJoinFile->ObjectReadGrf(idt);
    if (!obj) {
      output = GrfIdtText(idt) + " nejde načíst!";
      stopped = true;
      break;
    }
    std::string why;
    if (!FApp->AcceptObject(dbaApp7, obj, why)) {
      output = why;
      stopped = true;
      break;
    }
    if (!FHost->LockAcquire(idt, "slučování objektů")) {
      output = FHost->ObjectName(obj) + " " + FHost->LockLastMsg();
      stopped = true;
      break;
    }
    FJoinLocked.push_back(idt);
    if (obj->Kind() != FJoinObj->Kind()) {
      stopped = true;
      break;
    }
    JoinElementsAppend(FJoinObj, obj);
  }
  // The locks are the join's: a join that does not start gives them back at once.
  if (stopped) {
    if (!output.empty()) FHost->Report(output);
    UnlockJoin();
    return ClearJoin();
  }
  if (SplitElementCount(FJoinObj) < 2) {
    FHost->WarningBox("Ke slučování je třeba dvou a více objektů!");
    UnlockJoin();
    return ClearJoin();
  }
  if (!FHost->ModesDeactivate()) {
    UnlockJoin();
    return ClearJoin();
  }
  FHost->EditStart(dbaApp7, FJoinObj, FApp->GetLevel(level).AllowMoreElements, false,
                   [this](bool A, const Ref<IGrfObject>& O) { JoinFinished(A, O); });
  if (FHost->Confirm("Slučování objektů\\Provádět automatickou redukci a slučování",
                     "Automaticky sloučit a redukovat objekty při zahájení?"))
    FHost->EditReduce();
}

void TKorviSplitJoin::JoinFinished(bool Answer, const Ref<IGrfObject>& Obj) {
  if (!FJoinFile) return;
  TSplitJoinArchive step(FApp->Env() ? FApp->Env()->Archive() : nullptr, "sloučení objektů",
                         FJoinFile->FetchDatabaseName());
  if (!Answer || !Obj) {
    UnlockJoin();
    FHost->SelectionClear();
    return ClearJoin();
  }
  FJoinObj = Obj;
  const TGrfIdt key = FJoinObj->Idt();
  const std::uint16_t level = key.Level;
  FJoinDB = LevelTable(level, false);
  // The others as the file keeps them: their names for the messages and their erasure.
  std::vector<Ref<IGrfObject>> others;
  std::string missing;
  for (const TGrfIdt& idt : FJoinSelection) {
    if (idt == key) continue;
    if (Ref<IGrfObject> o = FJoinFile->ObjectReadGrf(idt)) others.push_back(o);
    else if (missing.empty()) missing = GrfIdtText(idt);
  }
  const auto name = [&](const Ref<IGrfObject>& O) {
    const std::string n = FHost->ObjectName(O);
    return n.empty() ? GrfIdtText(O->Idt()) : n;
  };

  TSplitJoinTransaction tran(FJoinFile);
  const auto fail = [&](const std::string& Text, bool Box) {
    tran.Rollback();
    if (Box) FHost->ErrorBox(Text);
    else FHost->Report(Text);
    if (Ref<IGrfObject> stored = FJoinFile->ObjectReadGrf(key)) FHost->Redraw(stored);
    UnlockJoin();
    ClearJoin();
  };
  if (!tran.Started()) return fail(GrfIdtText(key) + " nejde zapsat!", true);
  // Its elements are in the joined object: an object that is gone cannot be joined.
  if (!missing.empty()) return fail(missing + " nejde načíst!", false);
  // The joined object replaces the first, with the first's record and the areas of its geometry.
  if (!Step("replace", FJoinFile->ObjectReplace(Ref<IMapObject>(FJoinObj), true)))
    return fail(GrfIdtText(key) + " nejde zapsat!", true);
  if (Ref<IKorviGrfDbFile> table = LevelTable(level, true)) {
    TSplitJoinRec rec(table, level);
    if (rec.Read(key)) {
      FApp->RecomputeRecordAreas(FJoinObj, rec.Buf.data());
      if (!Step("record", table->Write(rec.Buf.data()))) return fail("Záznam databáze nejde zapsat!", true);
    }
  }
  for (const Ref<IGrfObject>& o : others) {
    const TGrfIdt idt = o->Idt();
    if (!Step("delete", FJoinFile->ObjectDelete(idt))) return fail(name(o) + " nejde vymazat!", false);
    if (!Step("links", FHost->DeleteDocumentLinks(idt))) return fail(name(o) + " nejde vymazat!", false);
    // An object without a record has none to delete.
    if (FJoinDB && FJoinDB->Exists(idt) && !Step("delete record", FJoinDB->Delete(idt)))
      return fail(name(o) + " nejde odstranit databáze!", false);
  }
  if (!Step("commit", true) || !tran.Commit()) return fail(GrfIdtText(key) + " nejde zapsat!", true);
  for (const Ref<IGrfObject>& o : others) {
    FHost->Redraw(o);
    FHost->SelectionDelete(o->Idt());
  }
  UnlockJoin();
  FHost->SelectionClear();
  FHost->Redraw(FJoinObj);
  FHost->SelectionInsert(key);
  ClearJoin();
}

}  // namespace korvi
