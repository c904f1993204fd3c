#pragma once
// The archive's tests: the tables' engine fixture with a real change archive in the registry, two
// application tables (records and graphic objects) and readers of what the archive wrote.

#include <string>
#include <vector>

#include "archive/M_Archive.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"

namespace korvi::archivetest {

inline TjivFields TreeFields() {
  return MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                        TjivField::Make("Name", "", jivUniString, 40, fmData, "Jméno"),
                        TjivField::Make("Height", "", jivDouble, 0, fmData, "Výška"),
                        TjivField::Make("Note", "", jivAnsiText, 0, fmData, "Poznámka")});
}
inline TjivFields ObjectFields() {
  return MakeJivFields({TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
                        TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
                        TjivField::Make("Shape", "", jivAnsiText, 0, fmData, "Tvar")});
}

class ArchiveFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Mgr_ = MakeRef<TArchiveMgr>();
    Registry->SetArchive(Mgr_);
    Mgr_->Activate();
    Trees = Open("Stromy", TreeFields(), {TjivIndex::Make("Id", "Id", "", true, true, false, false)});
    Objects = Open("Objekty", ObjectFields(), {TjivIndex::Make("Idt", "Kind;Number", "", true, true, false, false)});
    ASSERT_TRUE(Trees && Objects);
  }
  void TearDown() override {
    Trees = nullptr;
    Objects = nullptr;
    Registry->SetArchive(nullptr);
    Mgr_ = nullptr;
    TablesFixture::TearDown();
  }

  // Writes a tree as the tables do: the table first, then the archive with the record before.
  void PutTree(std::int32_t Id, const std::string& Name, double Height, const std::string& Note = "") {
    PutTreeIn(Trees, Id, Name, Height, Note);
  }
  void DropTree(std::int32_t Id) { DropTreeIn(Trees, Id); }
  // The same in a table of the trees' fields elsewhere (another database, a table with a password).
  static void PutTreeIn(const Ref<IjivTable>& T, std::int32_t Id, const std::string& Name, double Height,
                        const std::string& Note = "") {
    vizertest::TRec key(T), old(T), rec(T);
    key.Set("Id", TjivValue(Id));
    T->ActivatePrimaryIndex();
    T->RecordCopy(key.data(), old.data(), false);
    const bool exists = T->RecordFind(old.data(), true, 1);
    rec.Set("Id", TjivValue(Id));
    rec.Set("Name", TjivValue(Name));
    rec.Set("Height", TjivValue(Height));
    if (!Note.empty()) rec.Set("Note", TjivValue(Note));
    ASSERT_TRUE(exists ? T->RecordModify(rec.data(), true) : T->RecordAdd(rec.data()));
    if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryDb(T, TGrfIdt{}, exists ? old.data() : nullptr, rec.data());
  }
  static void DropTreeIn(const Ref<IjivTable>& T, std::int32_t Id) {
    vizertest::TRec old(T);
    old.Set("Id", TjivValue(Id));
    T->ActivatePrimaryIndex();
    ASSERT_TRUE(T->RecordFind(old.data(), true, 1));
    ASSERT_TRUE(T->RecordDelete());
    if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryDb(T, TGrfIdt{}, old.data(), nullptr);
  }
  void PutObject(std::int32_t Number, const std::string& Shape) {
    vizertest::TRec old(Objects), rec(Objects);
    old.Set("Kind", TjivValue(2));
    old.Set("Number", TjivValue(Number));
    Objects->ActivatePrimaryIndex();
    const bool exists = Objects->RecordFind(old.data(), true, 2);
    rec.Set("Kind", TjivValue(2));
    rec.Set("Number", TjivValue(Number));
    rec.Set("Shape", TjivValue(Shape));
    ASSERT_TRUE(exists ? Objects->RecordModify(rec.data(), true) : Objects->RecordAdd(rec.data()));
    if (Ref<IArchiveMgr> a = TablesArchive())
      a->MemoryObj(Objects, TGrfIdt::Make(2, 0, 0, Number), "lípa " + std::to_string(Number),
                   exists ? old.data() : nullptr, rec.data());
  }

  // Every row of a table in its primary order, as record XML.
  static std::vector<std::string> Rows(const Ref<IjivTable>& T) {
    std::vector<std::string> rows;
    T->ActivatePrimaryIndex();
    T->First();
    vizertest::TRec b(T);
    while (T->RecordRead(b.data(), true)) {
      rows.push_back(T->RecordToXMLText(b.data(), true, false));
      T->RecordNull(b.data());
      if (!T->Next()) break;
    }
    return rows;
  }
  std::vector<std::vector<std::string>> State() { return {Rows(Trees), Rows(Objects)}; }

  Ref<IArchiveActFile> Acts(const std::string& Database = "DATA") {
    return TArchiveActFile::Open(Session, Database, TArchiveMgr::ActTableName, Asc->Name, Asc->Owner, false);
  }
  Ref<IArchiveDbFile> Recs(const std::string& Database = "DATA") {
    return TArchiveDbFile::Open(Session, Database, TArchiveMgr::DbTableName, Asc->Name, Asc->Owner, false);
  }
  // The archived records of an action: table, state, id, the texts before and after.
  struct TSeen {
    std::string Table;
    int State;
    std::int32_t Id;
    std::int32_t Number;
    bool Grf;
    std::string Old, New;
  };
  std::vector<TSeen> Archived(std::int32_t GroupId, const std::string& Database = "DATA") {
    std::vector<TSeen> r;
    Recs(Database)->ReadActionRecs(pmNone, "", GroupId, rdForward, [&](void* b) {
      const auto* x = static_cast<const TArchiveDbRec*>(b);
      r.push_back({x->TableName.Text(), x->State, x->Id, x->Number, x->GrfObject != 0, x->OldRec.Text(), x->NewRec.Text()});
    });
    return r;
  }
  std::vector<std::int32_t> ActionIds(const std::string& Database = "DATA") {
    std::vector<std::int32_t> ids;
    const Ref<IArchiveActFile> a = Acts(Database);
    TArchiveActRec r;
    for (std::int32_t id = 1; id < a->FreeGroupId(); ++id)
      if (a->Read(id, r)) ids.push_back(id);
    return ids;
  }

  Ref<TArchiveMgr> Mgr_;
  Ref<IjivTable> Trees, Objects;
  TSilentModeScope Silent;
};

}  // namespace korvi::archivetest
