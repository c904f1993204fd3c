// The referential-integrity engine driven by table cursors as the server drives it: masters must
// exist, masters with details are kept, changes cascade into details (also further down and
// around a cycle), failures carry the reference in their message and leave the data as it was.
// Also the parts of the cursor contract the engines rely on without a server: the SQL engine base
// and the nested-transaction request.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/storage/nxsrRefIntegrityEngine.h"
#include "engine/storage/nxsrSqlEngineBase.h"
#include "engine/storage/tests/CursorDouble.h"

using namespace korvi;
using namespace korvi::test;

namespace {

using TValue = std::optional<std::int32_t>;
using TRiRow = std::vector<TValue>;

// An action of the test that no engine is registered for.
class TnxOrphanActionDescriptor : public TnxBaseActionDescriptor {
  KORVI_NX_ITEM(TnxOrphanActionDescriptor, TnxBaseActionDescriptor, new TnxOrphanActionDescriptor(a.Parent))
public:
  using TnxBaseActionDescriptor::TnxBaseActionDescriptor;
};

// An action of the test that wants to hear of record reads, which the reference cannot serve.
class TnxReadWatchActionDescriptor : public TnxBaseActionDescriptor {
  KORVI_NX_ITEM(TnxReadWatchActionDescriptor, TnxBaseActionDescriptor, new TnxReadWatchActionDescriptor(a.Parent))
public:
  using TnxBaseActionDescriptor::TnxBaseActionDescriptor;
};
class TnxReadWatchActionEngine : public TnxBaseActionEngine {
  KORVI_NX_CLASS(TnxReadWatchActionEngine, TnxBaseActionEngine)
public:
  using TnxBaseActionEngine::TnxBaseActionEngine;
  TnxEngineActions RequiredAfterActions() override { return {eaRecordGet}; }
};

struct RIFixture : ::testing::Test {
  TDoubleDatabase Db;

  void SetUp() override { nxSetThreadTimeout(0, true); }

  // A table of Int32 fields (the first named Id) with the unique index "ById" on Id and an index
  // "By<Field>" with duplicates on every other field.
  TDoubleTable& MakeTable(const std::string& aName, const std::vector<std::string>& aFields,
                          const std::string& aPassword = std::string()) {
    auto d = std::make_unique<TnxDataDictionary>();
    for (const std::string& f : aFields) d->FieldsDescriptor()->AddField(f, "", nxtInt32, 0, 0, false);
    for (std::size_t i = 0; i < aFields.size(); ++i) {
      TnxIndexDescriptor* idx =
          d->IndicesDescriptor()->AddIndex("By" + aFields[i], 0, i == 0 ? idNone : idAll, "");
      dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor())->Add(static_cast<std::int32_t>(i));
    }
    return Db.AddTable(aName, std::move(d), aPassword);
  }
  // A reference of aTable to the records of aTarget (nullptr: the table itself) found by
  // aTargetIndex, with the given source fields and actions.
  TnxReferenceDescriptor* AddRef(const std::string& aTable, const char* aTarget, const std::string& aTargetIndex,
                                 const std::vector<std::int32_t>& aSources,
                                 const std::vector<const TnxItemClass*>& aActions) {
    TnxRefIntegrityDescriptor* ri = nxEnsureRefIntegrityDescriptor(Db.Table(aTable)->Dict.get());
    TnxReferenceDescriptor* ref;
    if (aTarget) {
      ref = ri->AddReference(nullptr, &TnxTableTargetCursorDescriptor::ItemClass());
      dynamic_cast<TnxTableTargetCursorDescriptor*>(ref->TargetCursor())->SetTableName(aTarget);
      dynamic_cast<TnxTableTargetCursorDescriptor*>(ref->TargetCursor())->SetPassword(Db.Table(aTarget)
                                                                                        ? Db.Table(aTarget)->Password
                                                                                        : std::string());
    } else {
      ref = ri->AddReference(nullptr, &TnxCloneTargetCursorDescriptor::ItemClass());
    }
    ref->SetTargetIndex(aTargetIndex);
    for (std::int32_t f : aSources)
      dynamic_cast<TnxFieldSourceDescriptor*>(ref->AddSource(&TnxFieldSourceDescriptor::ItemClass()))->SetFieldNumber(f);
    for (const TnxItemClass* a : aActions) ref->AddAction(a);
    return ref;
  }

  std::unique_ptr<TDoubleCursor> Open(const std::string& aTable, TnxErrorCode* aCode = nullptr) {
    std::unique_ptr<TnxStorageCursor> c;
    TnxErrorCode r = Db.CursorOpen(c, aTable, Db.Table(aTable) ? Db.Table(aTable)->Password : "", omReadWrite,
                                   smShared, 0, false);
    if (aCode)
      *aCode = r;
    else
      EXPECT_EQ(r, 0u) << LastMessage();
    return std::unique_ptr<TDoubleCursor>(static_cast<TDoubleCursor*>(c.release()));
  }
  TRecord MakeRecord(TDoubleTable& t, const TRiRow& aValues) {
    TRecord r(t.RecLen());
    t.Fields()->InitRecord(r.data());
    for (std::size_t i = 0; i < aValues.size(); ++i)
      if (aValues[i]) t.Fields()->SetRecordField(static_cast<std::int32_t>(i), r.data(), &*aValues[i]);
    return r;
  }
  TRiRow RowOf(TDoubleTable& t, const TRecord& r) {
    TRiRow row;
    for (std::int32_t i = 0; i < t.Fields()->FieldCount(); ++i) {
      bool isNull = false;
      std::int32_t v = 0;
      t.Fields()->GetRecordField(i, r.data(), isNull, &v);
      row.push_back(isNull ? TValue() : TValue(v));
    }
    return row;
  }
  TnxErrorCode Insert(const std::string& aTable, const TRiRow& aValues) {
    auto c = Open(aTable);
    return c->RecordInsert(nxltNoLock, MakeRecord(*Db.Table(aTable), aValues).data());
  }
  // Positions a cursor in record order on the record with Id = aId.
  std::unique_ptr<TDoubleCursor> OpenOn(const std::string& aTable, std::int32_t aId, TRecord& aRecord) {
    auto c = Open(aTable);
    TDoubleTable& t = *Db.Table(aTable);
    aRecord.assign(t.RecLen(), 0);
    c->SetToBegin();
    while (c->RecordGetNext(nxltNoLock, aRecord.data()) == 0)
      if (RowOf(t, aRecord)[0] == aId) return c;
    ADD_FAILURE() << "no record " << aId << " in " << aTable;
    return nullptr;
  }
  TnxErrorCode Modify(const std::string& aTable, std::int32_t aId, std::int32_t aField, TValue aValue) {
    TRecord rec;
    auto c = OpenOn(aTable, aId, rec);
    if (!c) return 1;
    Db.Table(aTable)->Fields()->SetRecordField(aField, rec.data(), aValue ? &*aValue : nullptr);
    return c->RecordModify(rec.data(), true);
  }
  TnxErrorCode Delete(const std::string& aTable, std::int32_t aId) {
    TRecord rec;
    auto c = OpenOn(aTable, aId, rec);
    if (!c) return 1;
    return c->RecordDelete(rec.data());
  }
  std::vector<TRiRow> Rows(const std::string& aTable) {
    std::vector<TRiRow> rows;
    TDoubleTable& t = *Db.Table(aTable);
    for (auto& [ref, rec] : t.Records) rows.push_back(RowOf(t, rec));
    return rows;
  }
  static std::string LastMessage() {
    TnxErrorCode code = 0;
    std::string text;
    EnxBaseException::GetLastConvertedException(code, text);
    return text;
  }
  // The message a client sees for the last error.
  static std::string ShownMessage(TnxErrorCode aCode) { return EnxBaseException(aCode).ProcessedErrorString(); }

  // Master(Id, Name) and Detail(Id, MasterId) with masters 1 and 2, details 10 and 11 of master 1
  // and 20 of master 2; aMasterActions on the master's reference into Detail.ByMasterId.
  void MasterDetail(const std::vector<const TnxItemClass*>& aMasterActions, bool aDetailRequired = false) {
    MakeTable("Master", {"Id", "Name"});
    MakeTable("Detail", {"Id", "MasterId"});
    if (!aMasterActions.empty()) AddRef("Master", "Detail", "ByMasterId", {0}, aMasterActions);
    if (aDetailRequired) AddRef("Detail", "Master", "ById", {1}, {&TnxTargetRequiredActionDescriptor::ItemClass()});
    for (TRiRow r : std::vector<TRiRow>{{1, 100}, {2, 200}}) EXPECT_EQ(Insert("Master", r), 0u);
    for (TRiRow r : std::vector<TRiRow>{{10, 1}, {11, 1}, {20, 2}}) EXPECT_EQ(Insert("Detail", r), 0u);
  }
};

}  // namespace

TEST_F(RIFixture, TableWithoutDescriptorHasNoEngine) {
  MakeTable("Plain", {"Id"});
  auto c = Open("Plain");
  EXPECT_EQ(c->RI, nullptr);
  EXPECT_EQ(TnxBaseRefIntegrityEngine::CreateFor(Db.Table("Plain")->Dict.get(), c.get()), nullptr);
  EXPECT_EQ(Insert("Plain", {1}), 0u);
}

// The engine tree mirrors the descriptors: references, sources, actions and their triggers.
TEST_F(RIFixture, EngineTreeAndTriggers) {
  MakeTable("Master", {"Id", "Name"});
  MakeTable("Detail", {"Id", "MasterId"});
  AddRef("Master", "Detail", "ByMasterId", {0},
         {&TnxBlockDeleteActionDescriptor::ItemClass(), &TnxCascadeModifyActionDescriptor::ItemClass(),
          &TnxTargetRequiredActionDescriptor::ItemClass()});
  auto c = Open("Master");
  auto* ri = dynamic_cast<TnxRefIntegrityEngine*>(c->RI.get());
  ASSERT_NE(ri, nullptr);
  ASSERT_EQ(ri->ReferenceCount(), 1u);
  TnxReferenceEngine* ref = ri->Reference(0);
  EXPECT_EQ(ref->SourceCount(), 1u);
  ASSERT_EQ(ref->ActionCount(), 3u);
  EXPECT_NE(dynamic_cast<TnxTableTargetCursorEngine*>(ref->TargetCursorEngine()), nullptr);
  EXPECT_EQ(ri->Actions(true), (TnxEngineActions{eaRecordDelete}));
  EXPECT_EQ(ri->Actions(false), (TnxEngineActions{eaRecordModify, eaRecordInsert}));
  EXPECT_EQ(ref->ActionMapping(true, eaRecordDelete), (std::vector<TnxBaseActionEngine*>{ref->Action(0)}));
  EXPECT_EQ(ref->ActionMapping(false, eaRecordModify),
            (std::vector<TnxBaseActionEngine*>{ref->Action(1), ref->Action(2)}));
  EXPECT_EQ(ref->ActionMapping(false, eaRecordInsert), (std::vector<TnxBaseActionEngine*>{ref->Action(2)}));
  EXPECT_TRUE(ref->ActionMapping(false, eaRecordDelete).empty());
  EXPECT_TRUE(c->NestedRequested()) << "cascading actions ask for nested transactions";
  // Target cursors open lazily.
  EXPECT_EQ(ref->TargetCursor(), nullptr);
  // The engine classes are cached in the descriptors.
  TnxReferenceDescriptor* rd = nxFindRefIntegrityDescriptor(Db.Table("Master")->Dict.get())->Reference(0);
  EXPECT_NE(rd->CachedEngineClass(), nullptr);
  EXPECT_NE(rd->Action(0)->CachedEngineClass(), nullptr);
  EXPECT_NE(rd->Source(0)->CachedEngineClass(), nullptr);
  EXPECT_NE(rd->TargetCursor()->CachedEngineClass(), nullptr);
}

// A detail needs its master on insert and when its reference changes.
TEST_F(RIFixture, MasterMustExist) {
  MasterDetail({}, true);
  struct Case {
    const char* Name;
    std::function<TnxErrorCode(RIFixture&)> Op;
    TnxErrorCode Code;
  };
  const std::vector<Case> cases = {
      {"insert with master", [](RIFixture& f) { return f.Insert("Detail", {30, 2}); }, 0},
      {"insert without master", [](RIFixture& f) { return f.Insert("Detail", {31, 7}); }, DBIERR_MASTERMISSING},
      {"modify to another master", [](RIFixture& f) { return f.Modify("Detail", 10, 1, 2); }, 0},
      {"modify to a missing master", [](RIFixture& f) { return f.Modify("Detail", 11, 1, 9); }, DBIERR_MASTERMISSING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto before = Rows("Detail");
    int corrupted = Db.CorruptedCount;
    TnxErrorCode code = c.Op(*this);
    EXPECT_EQ(code, c.Code);
    if (c.Code) {
      EXPECT_EQ(Rows("Detail"), before) << "the nested transaction undid the write";
      // Marked by the action and again by the cursor whose after-change step failed.
      EXPECT_EQ(Db.CorruptedCount, corrupted + 2);
      EXPECT_EQ(LastMessage(), "Referential Integrity Violation. Detail(MasterId) -> Master(Id): <[!Org!]>");
      EXPECT_EQ(ShownMessage(code),
                "Referential Integrity Violation. Detail(MasterId) -> Master(Id): Master record missing.");
    } else {
      EXPECT_NE(Rows("Detail"), before);
      EXPECT_EQ(Db.CorruptedCount, corrupted);
    }
  }
  // A modify that keeps the reference runs no action: the master may be gone.
  Db.Table("Master")->Records.clear();
  EXPECT_EQ(Modify("Detail", 20, 0, 21), 0u);
}

// Null source values: skipped by the source, skipped by the action, or looked up as null.
TEST_F(RIFixture, NullReferences) {
  struct Case {
    const char* Name;
    bool SourceSkips, ActionSkips, NullMaster;
    TnxErrorCode Code;
  };
  const std::vector<Case> cases = {
      {"source skips on null", true, false, false, 0},
      {"action skips on null", false, true, false, 0},
      {"looked up as null, no such master", false, false, false, DBIERR_MASTERMISSING},
      {"looked up as null, a master with null key", false, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Db.Tables.clear();
    MakeTable("Master", {"Id"});
    MakeTable("Detail", {"Id", "MasterId"});
    TnxReferenceDescriptor* ref =
        AddRef("Detail", "Master", "ById", {1}, {&TnxTargetRequiredActionDescriptor::ItemClass()});
    ref->Source(0)->SetSkipOnNull(c.SourceSkips);
    ref->Action(0)->SetSkipOnNull(c.ActionSkips);
    ASSERT_EQ(Insert("Master", {1}), 0u);
    if (c.NullMaster) {
      ASSERT_EQ(Insert("Master", {std::nullopt}), 0u);
    }
    EXPECT_EQ(Insert("Detail", {10, std::nullopt}), c.Code);
    EXPECT_EQ(Insert("Detail", {11, 5}), DBIERR_MASTERMISSING) << "non-null values are still checked";
    EXPECT_EQ(Insert("Detail", {12, 1}), 0u);
  }
}

TEST_F(RIFixture, BlockDeleteRefusesBeforeDeleting) {
  MasterDetail({&TnxBlockDeleteActionDescriptor::ItemClass()});
  auto masters = Rows("Master");
  EXPECT_EQ(Delete("Master", 1), DBIERR_DETAILRECORDSEXIST);
  EXPECT_EQ(Rows("Master"), masters);
  EXPECT_EQ(Db.CorruptedCount, 0) << "refused before the change: nothing to undo";
  EXPECT_EQ(ShownMessage(DBIERR_DETAILRECORDSEXIST),
            "Referential Integrity Violation. Master(Id) -> Detail(MasterId): Master has detail records. Cannot "
            "delete or modify.");
  ASSERT_EQ(Delete("Detail", 20), 0u);
  EXPECT_EQ(Delete("Master", 2), 0u) << "a master without details goes";
  EXPECT_EQ(Rows("Master"), (std::vector<TRiRow>{{1, 100}}));
}

// Delete and modify actions on the details of the changed master; other masters' details stay.
TEST_F(RIFixture, ActionsOnDetails) {
  const TRiRow untouched = {20, 2};
  struct Case {
    const char* Name;
    const TnxItemClass* Action;
    bool DeleteMaster;  // else master 1 gets Id 5
    std::vector<TRiRow> Details;
  };
  const std::vector<Case> cases = {
      {"cascade delete", &TnxCascadeDeleteActionDescriptor::ItemClass(), true, {untouched}},
      {"clear on delete", &TnxClearDeleteActionDescriptor::ItemClass(), true,
       {{10, std::nullopt}, {11, std::nullopt}, untouched}},
      {"default on delete", &TnxSetDefaultDeleteActionDescriptor::ItemClass(), true, {{10, 99}, {11, 99}, untouched}},
      {"cascade modify", &TnxCascadeModifyActionDescriptor::ItemClass(), false, {{10, 5}, {11, 5}, untouched}},
      {"clear on modify", &TnxClearModifyActionDescriptor::ItemClass(), false,
       {{10, std::nullopt}, {11, std::nullopt}, untouched}},
      {"default on modify", &TnxSetDefaultModifyActionDescriptor::ItemClass(), false, {{10, 99}, {11, 99}, untouched}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Db.Tables.clear();
    MasterDetail({c.Action});
    TnxFieldDescriptor* f = Db.Table("Detail")->Fields()->FieldDescriptor(1);
    auto* def = dynamic_cast<TnxConstDefaultValueDescriptor*>(f->AddDefaultValue(&TnxConstDefaultValueDescriptor::ItemClass()));
    def->SetApplyOnInsert(false);
    def->SetApplyOnModify(false);
    def->SetAsVariant(TVariant(99));
    EXPECT_EQ(c.DeleteMaster ? Delete("Master", 1) : Modify("Master", 1, 0, 5), 0u) << LastMessage();
    EXPECT_EQ(Rows("Detail"), c.Details);
    EXPECT_EQ(Db.CorruptedCount, 0);
    // A change of the master that leaves its key alone touches no detail.
    auto details = Rows("Detail");
    EXPECT_EQ(Modify("Master", 2, 1, 222), 0u);
    EXPECT_EQ(Rows("Detail"), details);
  }
}

// Setting the default where the detail field has none makes it null: the detail must not keep
// naming the master that went.
TEST_F(RIFixture, DefaultWithoutDefaultValueClears) {
  MasterDetail({&TnxSetDefaultDeleteActionDescriptor::ItemClass()});
  EXPECT_EQ(Delete("Master", 1), 0u);
  EXPECT_EQ(Rows("Detail"), (std::vector<TRiRow>{{10, std::nullopt}, {11, std::nullopt}, {20, 2}}));
}

// A detail that refuses the change: the master's action fails with the detail's error and the
// master's change is undone.
TEST_F(RIFixture, DetailRefusesTheCascadedChange) {
  MasterDetail({&TnxClearDeleteActionDescriptor::ItemClass()}, true);
  auto masters = Rows("Master");
  auto details = Rows("Detail");
  EXPECT_EQ(Delete("Master", 1), DBIERR_MASTERMISSING);
  EXPECT_EQ(Rows("Master"), masters);
  EXPECT_EQ(Rows("Detail"), details);
  EXPECT_EQ(ShownMessage(DBIERR_MASTERMISSING),
            "Referential Integrity Violation. Master(Id) -> Detail(MasterId): Referential Integrity Violation. "
            "Detail(MasterId) -> Master(Id): Master record missing.");
}

// After a modify, each action sees the range of the record it wants (the new one for a required
// master, the old one otherwise), in whichever order they come.
TEST_F(RIFixture, ActionsWantingNewAndOldRecords) {
  for (bool requiredFirst : {true, false}) {
    SCOPED_TRACE(requiredFirst ? "required master first" : "blocking modify first");
    Db.Tables.clear();
    MakeTable("Master", {"Id"});
    MakeTable("Detail", {"Id", "MasterId"});
    std::vector<const TnxItemClass*> actions = {&TnxTargetRequiredActionDescriptor::ItemClass(),
                                                &TnxBlockModifyActionDescriptor::ItemClass()};
    if (!requiredFirst) std::swap(actions[0], actions[1]);
    AddRef("Detail", "Master", "ById", {1}, actions);
    ASSERT_EQ(Insert("Master", {1}), 0u);
    Db.Table("Detail")->Records[1] = MakeRecord(*Db.Table("Detail"), {20, 2});  // its master 2 is gone
    // The new master 1 exists (required: fine) and the old one 2 does not (blocking: fine).
    EXPECT_EQ(Modify("Detail", 20, 1, 1), 0u) << LastMessage();
    EXPECT_EQ(Rows("Detail"), (std::vector<TRiRow>{{20, 1}}));
  }
}

TEST_F(RIFixture, BlockModifyAfterTheChange) {
  MasterDetail({&TnxBlockModifyActionDescriptor::ItemClass()});
  auto masters = Rows("Master");
  EXPECT_EQ(Modify("Master", 1, 0, 5), DBIERR_DETAILRECORDSEXIST);
  EXPECT_EQ(Rows("Master"), masters) << "the nested transaction undid the change";
  EXPECT_EQ(Db.CorruptedCount, 2) << "marked by the action and by the cursor";
  EXPECT_EQ(Modify("Master", 1, 1, 111), 0u) << "the key stays: no check";
  ASSERT_EQ(Delete("Detail", 20), 0u);
  EXPECT_EQ(Modify("Master", 2, 0, 6), 0u) << "no details";
}

// Cascades run on the target's own engine: down a chain, and a failure further down undoes the
// whole delete.
TEST_F(RIFixture, NestedCascades) {
  MakeTable("A", {"Id"});
  MakeTable("B", {"Id", "AId"});
  MakeTable("C", {"Id", "BId"});
  AddRef("A", "B", "ByAId", {0}, {&TnxCascadeDeleteActionDescriptor::ItemClass()});
  AddRef("B", "C", "ByBId", {0}, {&TnxCascadeDeleteActionDescriptor::ItemClass()});
  for (TRiRow r : std::vector<TRiRow>{{1}, {2}}) ASSERT_EQ(Insert("A", r), 0u);
  for (TRiRow r : std::vector<TRiRow>{{10, 1}, {11, 1}, {20, 2}}) ASSERT_EQ(Insert("B", r), 0u);
  for (TRiRow r : std::vector<TRiRow>{{100, 10}, {101, 11}, {102, 11}, {200, 20}}) ASSERT_EQ(Insert("C", r), 0u);

  EXPECT_EQ(Delete("A", 1), 0u) << LastMessage();
  EXPECT_EQ(Rows("A"), (std::vector<TRiRow>{{2}}));
  EXPECT_EQ(Rows("B"), (std::vector<TRiRow>{{20, 2}}));
  EXPECT_EQ(Rows("C"), (std::vector<TRiRow>{{200, 20}}));

  // C's records now block their deletion: deleting A 2 fails two levels down and nothing goes.
  MakeTable("D", {"Id", "CId"});
  AddRef("C", "D", "ByCId", {0}, {&TnxBlockDeleteActionDescriptor::ItemClass()});
  ASSERT_EQ(Insert("D", {1000, 200}), 0u);
  int corrupted = Db.CorruptedCount;
  EXPECT_EQ(Delete("A", 2), DBIERR_DETAILRECORDSEXIST);
  EXPECT_EQ(Rows("A"), (std::vector<TRiRow>{{2}}));
  EXPECT_EQ(Rows("B"), (std::vector<TRiRow>{{20, 2}}));
  EXPECT_EQ(Rows("C"), (std::vector<TRiRow>{{200, 20}}));
  // Each failed cascade delete marks the transaction, and so does each cursor (A, B) whose
  // after-change step failed; C's delete was refused before it happened.
  EXPECT_EQ(Db.CorruptedCount, corrupted + 4);
  // The message names every reference on the way down, the outermost first.
  EXPECT_EQ(ShownMessage(DBIERR_DETAILRECORDSEXIST),
            "Referential Integrity Violation. A(Id) -> B(AId): Referential Integrity Violation. B(Id) -> C(BId): "
            "Referential Integrity Violation. C(Id) -> D(CId): Master has detail records. Cannot delete or modify.");
}

// A table that references itself: a cycle in the data ends, and a chain deeper than the nesting
// bound is refused whole instead of running the stack out.
TEST_F(RIFixture, SelfReferenceCycleAndDepthBound) {
#if defined(__SANITIZE_THREAD__)
  // The cascade at its bound holds more locks at once than the thread sanitizer's deadlock
  // detector can track (64 a thread), which stops the sanitizer itself; the test has one thread
  // and runs in every other build.
  GTEST_SKIP() << "more locks held at once than the thread sanitizer tracks";
#endif
  auto build = [this] {
    Db.Tables.clear();
    MakeTable("Node", {"Id", "ParentId"});
    AddRef("Node", nullptr, "ByParentId", {0}, {&TnxCascadeDeleteActionDescriptor::ItemClass()});
  };
  build();
  for (TRiRow r : std::vector<TRiRow>{{1, 3}, {2, 1}, {3, 2}, {4, std::nullopt}, {5, 4}}) ASSERT_EQ(Insert("Node", r), 0u);
  EXPECT_EQ(Delete("Node", 2), 0u) << LastMessage();
  EXPECT_EQ(Rows("Node"), (std::vector<TRiRow>{{4, std::nullopt}, {5, 4}}));

  for (int depth : {nxMaxRefIntegrityNesting - 4, nxMaxRefIntegrityNesting + 10}) {
    SCOPED_TRACE(depth);
    build();
    int corrupted = Db.CorruptedCount;
    ASSERT_EQ(Insert("Node", {0, std::nullopt}), 0u);
    for (int i = 1; i <= depth; ++i) ASSERT_EQ(Insert("Node", {i, i - 1}), 0u);
    auto rows = Rows("Node");
    TnxErrorCode code = Delete("Node", 0);
    if (depth < nxMaxRefIntegrityNesting) {
      EXPECT_EQ(code, 0u) << LastMessage();
      EXPECT_TRUE(Rows("Node").empty());
    } else {
      EXPECT_EQ(code, DBIERR_OUTOFRANGE);
      EXPECT_EQ(Rows("Node"), rows) << "the whole delete undone";
      EXPECT_GT(Db.CorruptedCount, corrupted);
      EXPECT_NE(ShownMessage(code).find("nest deeper than 64 levels"), std::string::npos) << ShownMessage(code);
    }
  }
}

// References are told from the last to the first: the last one's failure is the one reported.
TEST_F(RIFixture, ReferencesNotifiedLastToFirst) {
  MakeTable("Owner", {"Id"});
  MakeTable("Place", {"Id"});
  MakeTable("Tree", {"Id", "OwnerId", "PlaceId"});
  AddRef("Tree", "Owner", "ById", {1}, {&TnxTargetRequiredActionDescriptor::ItemClass()});
  AddRef("Tree", "Place", "ById", {2}, {&TnxTargetRequiredActionDescriptor::ItemClass()});
  ASSERT_EQ(Insert("Owner", {1}), 0u);
  ASSERT_EQ(Insert("Place", {1}), 0u);
  EXPECT_EQ(Insert("Tree", {1, 7, 8}), DBIERR_MASTERMISSING);
  EXPECT_EQ(LastMessage(), "Referential Integrity Violation. Tree(PlaceId) -> Place(Id): <[!Org!]>");
  EXPECT_EQ(Insert("Tree", {1, 7, 1}), DBIERR_MASTERMISSING);
  EXPECT_EQ(LastMessage(), "Referential Integrity Violation. Tree(OwnerId) -> Owner(Id): <[!Org!]>");
  EXPECT_EQ(Insert("Tree", {1, 1, 1}), 0u);
}

// A key of two fields: both sources build the range.
TEST_F(RIFixture, CompositeKey) {
  auto d = std::make_unique<TnxDataDictionary>();
  d->FieldsDescriptor()->AddField("Area", "", nxtInt32, 0, 0, false);
  d->FieldsDescriptor()->AddField("No", "", nxtInt32, 0, 0, false);
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(d->IndicesDescriptor()->AddIndex("ByAreaNo", 0, idNone, "")->KeyDescriptor());
  key->Add(0);
  key->Add(1);
  Db.AddTable("Plot", std::move(d));
  MakeTable("Tree", {"Id", "Area", "No"});
  AddRef("Tree", "Plot", "ByAreaNo", {1, 2}, {&TnxTargetRequiredActionDescriptor::ItemClass()});
  ASSERT_EQ(Insert("Plot", {1, 1}), 0u);
  ASSERT_EQ(Insert("Plot", {2, 5}), 0u);
  EXPECT_EQ(Insert("Tree", {1, 1, 1}), 0u);
  EXPECT_EQ(Insert("Tree", {2, 2, 5}), 0u);
  EXPECT_EQ(Insert("Tree", {3, 1, 5}), DBIERR_MASTERMISSING) << "each field alone exists, the pair does not";
  EXPECT_EQ(LastMessage(), "Referential Integrity Violation. Tree(Area, No) -> Plot(Area, No): <[!Org!]>");
}

// What the target must offer, and the errors when it does not.
TEST_F(RIFixture, TargetErrors) {
  struct Case {
    const char* Name;
    std::function<void(RIFixture&)> Setup;
    TnxErrorCode Code;
    const char* Message;  // part of the shown message
  };
  const std::vector<Case> cases = {
      {"target table missing",
       [](RIFixture& f) { f.AddRef("Detail", "Nowhere", "ById", {1}, {&TnxTargetRequiredActionDescriptor::ItemClass()}); },
       10024, "Referential Integrity Violation. Detail(MasterId) -> Nowhere(): Table does not exist."},
      {"target index missing",
       [](RIFixture& f) { f.AddRef("Detail", "Master", "ByNothing", {1}, {&TnxTargetRequiredActionDescriptor::ItemClass()}); },
       10022, "Invalid index name."},
      {"index not composite",
       [](RIFixture& f) {
         f.Db.Table("Master")->Dict->IndicesDescriptor()->AddIndex("ByRef", 0, idNone, "", &TnxRefKeyDescriptor::ItemClass());
         f.AddRef("Detail", "Master", "ByRef", {1}, {&TnxTargetRequiredActionDescriptor::ItemClass()});
       },
       10023, "A composite index is required"},
      {"more sources than key fields",
       [](RIFixture& f) { f.AddRef("Detail", "Master", "ById", {1, 0}, {&TnxTargetRequiredActionDescriptor::ItemClass()}); },
       10004, "The reference descriptor has more fields than the target index."},
      {"wrong password",
       [](RIFixture& f) {
         f.AddRef("Detail", "Master", "ById", {1}, {&TnxTargetRequiredActionDescriptor::ItemClass()});
         f.Db.Table("Master")->Password = "tajne";
       },
       10015, "Referential Integrity Violation. Detail(MasterId) -> Master(): Invalid password given."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Db.Tables.clear();
    MakeTable("Master", {"Id"});
    MakeTable("Detail", {"Id", "MasterId"});
    c.Setup(*this);
    int corrupted = Db.CorruptedCount;
    EXPECT_EQ(Insert("Detail", {1, 1}), c.Code);
    EXPECT_NE(ShownMessage(c.Code).find(c.Message), std::string::npos) << ShownMessage(c.Code);
    EXPECT_TRUE(Rows("Detail").empty());
    EXPECT_EQ(Db.CorruptedCount, corrupted + 1) << "failed after the insert";
  }
}

// Engine classes are found by name; a descriptor without an engine cannot be used.
TEST_F(RIFixture, EngineClassesByName) {
  MakeTable("Master", {"Id"});
  MakeTable("Detail", {"Id", "MasterId"});
  AddRef("Detail", "Master", "ById", {1}, {&TnxOrphanActionDescriptor::ItemClass()});
  TnxErrorCode code = 0;
  auto c = Open("Detail", &code);
  EXPECT_EQ(code, DBIERR_NX_SUBENGINENOTSUPPORTED);
  EXPECT_EQ(LastMessage(), "Unknown Action engine: \"TnxOrphanActionEngine\"");

  // An action registered for a trigger the reference cannot serve.
  TnxBaseActionEngine::Registry().Register(
      TnxReadWatchActionEngine::StaticClass(), [](TnxReferenceEngine* p, TnxBaseActionDescriptor* d) -> TnxBaseActionEngine* {
        return new TnxReadWatchActionEngine(p, d);
      });
  Db.Tables.clear();
  MakeTable("Master", {"Id"});
  MakeTable("Detail", {"Id", "MasterId"});
  AddRef("Detail", "Master", "ById", {1}, {&TnxReadWatchActionDescriptor::ItemClass()});
  auto d = Open("Detail");
  ASSERT_NE(d->RI, nullptr);
  TRecord rec = MakeRecord(*Db.Table("Detail"), {1, 1});
  EXPECT_EQ(d->RI->Notify(eaRecordGet, false, TnxEngineActionArgs::Insert(nxltNoLock, rec.data(), 1)),
            DBIERR_NOTSUPPORTED);
  EXPECT_EQ(LastMessage(), "Referential Integrity Violation. Detail(MasterId) -> Master(): Action not supported");
  EXPECT_EQ(d->RI->Notify(eaRecordGet, true, TnxEngineActionArgs::Insert(nxltNoLock, rec.data(), 1)), 0u)
      << "nothing registered before reads";
  d.reset();
  TnxBaseActionEngine::Registry().Unregister(TnxReadWatchActionEngine::StaticClass());
}

// The target cursor closes on request between statements, not while a notification uses it.
TEST_F(RIFixture, RequestCloseOfTheTargetCursor) {
  MasterDetail({&TnxCascadeDeleteActionDescriptor::ItemClass()}, false);
  auto master = Open("Master");
  auto* ref = dynamic_cast<TnxRefIntegrityEngine*>(master->RI.get())->Reference(0);

  int requests = 0;
  Db.BeforeWrite = [&](TDoubleCursor* c) {
    if (c->Table()->Name == "Detail") {
      ++requests;
      Db.RequestCloseTable("Detail");
    }
  };
  TRecord rec(Db.Table("Master")->RecLen());
  master->SetToBegin();
  ASSERT_EQ(master->RecordGetNext(nxltNoLock, rec.data()), 0u);  // master 1
  EXPECT_EQ(master->RecordDelete(rec.data()), 0u) << LastMessage();
  EXPECT_EQ(requests, 2) << "both details deleted while the close was asked for";
  EXPECT_EQ(Rows("Detail"), (std::vector<TRiRow>{{20, 2}}));
  ASSERT_NE(ref->TargetCursor(), nullptr) << "the request was refused while in use";
  Db.BeforeWrite = nullptr;

  Db.RequestCloseTable("Detail");
  EXPECT_EQ(ref->TargetCursor(), nullptr);
  EXPECT_FALSE(ref->TargetPrepared());
  ASSERT_EQ(master->RecordGetNext(nxltNoLock, rec.data()), 0u);  // master 2
  EXPECT_EQ(master->RecordDelete(rec.data()), 0u) << LastMessage();
  EXPECT_NE(ref->TargetCursor(), nullptr) << "reopened on next use";
  EXPECT_TRUE(Rows("Detail").empty());
}

TEST(RIRelative, TargetPath) {
  struct Case {
    const char* TableName;
    const char* SourceFullName;
    const char* Path;
  };
  const std::vector<Case> cases = {
      {".Items", "Orders", "Orders:.Items"},
      {".Items", "Orders:Lines", "Orders:Lines:.Items"},
      {"Items", "Orders:Lines", "Orders:Items"},
      {"Items", "Orders", "Orders:Items"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TnxRelativeTargetCursorEngine::TargetPath(c.TableName, c.SourceFullName), c.Path)
        << c.TableName << " from " << c.SourceFullName;
}

// ---- The cursor contract without a server -------------------------------------------------------

namespace {

class TTestStatement : public TnxStorageStatement {
public:
  using TnxStorageStatement::TnxStorageStatement;
};

class TTestSqlEngine : public TnxBaseSqlEngine {
public:
  void PrepareShutdown() override { ++Shutdowns; }
  TnxErrorCode StatementAlloc(TnxStorageDatabase* aDatabase, std::unique_ptr<TnxStorageStatement>& aStatement,
                              std::uint32_t aTimeout) override {
    if (Throw) throw EnxServerException(9986);
    if (Fail) return Fail;
    aStatement = std::make_unique<TTestStatement>(aDatabase, aTimeout);
    return 0;
  }
  int Shutdowns = 0;
  TnxErrorCode Fail = 0;
  bool Throw = false;
};

}  // namespace

TEST(CursorContract, StatementsNeedAnSqlEngine) {
  TDoubleDatabase db;
  std::unique_ptr<TnxStorageStatement> st = std::make_unique<TTestStatement>(&db, 1);
  EXPECT_EQ(db.StatementAlloc(st, 1000), DBIERR_NOTSUPPORTED);
  EXPECT_EQ(st, nullptr);
  EXPECT_EQ(EnxBaseException(DBIERR_NOTSUPPORTED).ProcessedErrorString(), "Capability not supported.");

  TTestSqlEngine engine;
  db.SqlEngine = &engine;
  ASSERT_EQ(db.StatementAlloc(st, 1234), 0u);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->Database(), &db);
  EXPECT_EQ(st->Timeout(), 1234u);

  engine.Fail = 10024;
  EXPECT_EQ(db.StatementAlloc(st, 1), 10024u);
  EXPECT_EQ(st, nullptr);
  engine.Fail = 0;
  engine.Throw = true;
  EXPECT_EQ(db.StatementAlloc(st, 1), DBIERR_INVALIDPARAM) << "an exception of the engine becomes its code";
  EXPECT_EQ(st, nullptr);
  engine.PrepareShutdown();
  EXPECT_EQ(engine.Shutdowns, 1);
}

TEST(CursorContract, NestedTransactionsRefusedByTheBase) {
  nxSetThreadTimeout(0, true);
  TDoubleDatabase db;
  auto d = std::make_unique<TnxDataDictionary>();
  d->FieldsDescriptor()->AddField("Id", "", nxtInt32, 0, 0, false);
  TDoubleTable& t = db.AddTable("T", std::move(d));
  db.NoNestedTransactions = true;
  try {
    TDoubleCursor c(&db, &t, 0);
    c.RequestNestedTransactions();
    ADD_FAILURE() << "no exception";
  } catch (const EnxServerException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NOTSUPPORTED);
    EXPECT_EQ(e.ProcessedErrorString(), "RequestNestedTransactions is not supported by TnxStorageServerCursor");
  }
  // A cascading action needs nested transactions of its source cursor.
  auto* ri = nxEnsureRefIntegrityDescriptor(t.Dict.get());
  TnxReferenceDescriptor* ref = ri->AddReference(nullptr, &TnxCloneTargetCursorDescriptor::ItemClass());
  ref->SetTargetIndex("X");
  dynamic_cast<TnxFieldSourceDescriptor*>(ref->AddSource(&TnxFieldSourceDescriptor::ItemClass()))->SetFieldNumber(0);
  ref->AddAction(&TnxCascadeDeleteActionDescriptor::ItemClass());
  EXPECT_THROW(TDoubleCursor(&db, &t, 0), EnxServerException);
  EXPECT_TRUE(db.OpenCursors.empty());
}

TEST(CursorContract, EngineActionSets) {
  TnxEngineActions s{eaRecordInsert, eaStatementGetParams};
  EXPECT_TRUE(s.Contains(eaRecordInsert));
  EXPECT_TRUE(s.Contains(eaStatementGetParams));
  EXPECT_FALSE(s.Contains(eaRecordModify));
  EXPECT_FALSE(s.Contains(eaCreate));
  EXPECT_EQ(static_cast<int>(eaRecordInsert), 35);
  EXPECT_EQ(static_cast<int>(eaRecordModify), 36);
  EXPECT_EQ(static_cast<int>(eaRecordDelete), 37);
  EXPECT_EQ(static_cast<int>(eaStatementGetParams), nxEngineActionCount - 1);
}
