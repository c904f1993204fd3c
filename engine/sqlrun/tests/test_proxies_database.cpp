// The database proxy: names, foreign-key definitions, variant lists, column definitions, CREATE
// TABLE into dictionaries, temporary tables, the dictionary cache, other databases, transactions.

#include <algorithm>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdValidationDescriptors.h"
#include "engine/sqlrun/tests/SqlTestKit.h"
#include "engine/storage/nxsrServerDataDict.h"
#include "rtl/Format.h"

using namespace korvi;
using namespace korvi::test;

namespace {

template <class E, class F>
std::string MessageOfProxiesDatabase(F&& f) {
  try {
    f();
  } catch (const E& e) {
    // Engine exceptions: the text as raised, without the platform's decoration.
    if constexpr (std::is_base_of_v<EnxBaseException, E>) return e.ProcessedErrorString();
    else return e.what();
  }
  return "<no exception>";
}

TEST(SqlNames, MetaTableNamesAndPrefixes) {
  struct Case {
    const char* Name;
    bool Meta;
  } cases[] = {{"#TABLES", true}, {"#tables", true}, {"#Fields", true}, {"#CURRENT_SESSION_STATS", true},
               {"#dummy", true},  {"##TABLES", false}, {"#", false},     {"TABLES", false},
               {"#mytemp", false}};
  for (const Case& c : cases) EXPECT_EQ(nxIsMetaTableName(c.Name), c.Meta) << c.Name;
  EXPECT_TRUE(nxSqlSameNamePrefix("Orders:Items", "orders"));
  EXPECT_TRUE(nxSqlSameNamePrefix("Orders", "Orders:Items"));
  EXPECT_FALSE(nxSqlSameNamePrefix("orders", "Orders:Items"));  // the second form compares exactly
  EXPECT_FALSE(nxSqlSameNamePrefix("Orders", "Orders"));
}

TEST(SqlForeignKey, HoldsColumnsAndActions) {
  TnxSqlForeignKeyConstraint fk;
  EXPECT_EQ(fk.UpdateAction(), raCascade);
  EXPECT_EQ(fk.DeleteAction(), raCascade);
  fk.AddColumn(3, nxtInt32);
  fk.AddColumn(1, nxtNullString);
  EXPECT_EQ(fk.ColumnCount(), 2);
  EXPECT_TRUE(fk.ForeignColumns().empty());
  EXPECT_EQ(fk.GetColumn(1), 1);
  EXPECT_EQ(fk.GetColumnType(0), nxtInt32);
  fk.AddForeignColumnName("Id");
  EXPECT_EQ(fk.ForeignColumns().size(), 1u);
}

TEST(SqlVariantList, EntriesAppearOnFirstWrite) {
  Ref<InxTypedVariantList> l = nxCreateTypedVariantList(3);
  EXPECT_EQ(l->GetCount(), 3);
  TVariant v;
  EXPECT_NE(l->GetValue(0, v), 0u);  // no entry yet
  EXPECT_EQ(l->GetValue(7, v), DBIERR_INVALIDPARAM);
  TnxLocaleDescriptor* loc = reinterpret_cast<TnxLocaleDescriptor*>(&v);  // only compared, never used
  TnxLocaleDescriptor* got = nullptr;
  EXPECT_EQ(l->GetValue(1, got, v), 0u);
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(got, nullptr);
  l->SetValue(1, TVariant(42), loc, nxtInt32, 4);
  EXPECT_EQ(l->GetValue(1, v), 0u);
  EXPECT_EQ(v.AsInteger(), 42);
  EXPECT_EQ(l->GetType(1), nxtInt32);
  EXPECT_EQ(l->GetLocale(1), loc);
  l->SetValueOnly(1, TVariant("x"));
  EXPECT_EQ(l->GetType(1), nxtInt32);  // only the value changes
  EXPECT_EQ(l->GetValueFast(1).AsString(), "x");
  EXPECT_EQ(l->GetValuePtr(2), nullptr);
}

TEST(SqlFieldDefs, UnitsDefaultsDuplicatesAndAutoInc) {
  TnxSqlFieldDefList d;
  d.AddField("A", "", nxtNullString, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  EXPECT_EQ(d.GetField(0)->fdUnits, 255);
  EXPECT_THROW(d.AddField("a", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr),
               EnxInternalSQLException);
  EXPECT_EQ(MessageOfProxiesDatabase<Exception>([&] {
              d.AddField("B", "", nxtAutoInc, 0, 0, 0, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
            }),
            "AutoInc start needs to be larger than 0");
  EXPECT_EQ(MessageOfProxiesDatabase<Exception>([&] {
              d.AddField("B", "", nxtAutoInc, 0, 0, 5, 0, false, dtNull, TVariant(), false, nullptr, nullptr);
            }),
            "AutoInc step needs to be larger than 0");
  EXPECT_EQ(d.Count(), 1);
  d.SetRequired("a");
  EXPECT_TRUE(d.GetField(0)->fdRequired);
  EXPECT_THROW(d.SetRequired("Z"), EnxInternalSQLException);
}

TEST(SqlFieldDefs, CoerceTypesOfASetOperation) {
  TnxSqlFieldDefList a, b;
  a.AddField("X", "", nxtInt16, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  a.AddField("S", "", nxtNullString, 10, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  b.AddField("Y", "", nxtDouble, 0, 2, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  b.AddField("T", "", nxtWideString, 30, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  a.CoerceTypes(b);
  EXPECT_EQ(a.GetField(0)->fdType, nxtDouble);
  EXPECT_EQ(a.GetField(0)->fdDecimals, 2);
  EXPECT_EQ(a.GetField(1)->fdType, nxtWideString);
  EXPECT_EQ(a.GetField(1)->fdUnits, 30);
  TnxSqlFieldDefList c;
  c.AddField("D", "", nxtDate, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  std::string msg = MessageOfProxiesDatabase<EnxInternalSQLException>([&] { c.CoerceTypes(b); });
  EXPECT_NE(msg.find("Union/except/intersect error: Types"), std::string::npos) << msg;
  EXPECT_NE(msg.find("Fields D / Y"), std::string::npos) << msg;
}

TEST(SqlIndexFieldDef, DescriptorTypeFollowsLocaleAndFlags) {
  EXPECT_EQ(TnxIndexFieldDef(0, false, false, 0, 0, nbTop).DescriptorTypeNeeded(), kfdtPlain);
  EXPECT_EQ(TnxIndexFieldDef(0, false, true, 0, 2048, nbTop).DescriptorTypeNeeded(), kfdtSimpleText);
  EXPECT_EQ(TnxIndexFieldDef(0, false, false, 0, 1029, nbTop).DescriptorTypeNeeded(), kfdtExtendedText);
  TnxIndexFieldDef f(0, false, true, 2 | 4 | 4096 | 65536 | 131072, 0, nbTop);
  EXPECT_TRUE(f.ifdIgnoreNonSpace && f.ifdIgnoreSymbols && f.ifdUseStringSort && f.ifdIgnoreKanaType && f.ifdIgnoreWidth);
  EXPECT_EQ(f.DescriptorTypeNeeded(), kfdtExtendedText);
}

using SqlDatabaseProxy = SqlFixture;

TEST_F(SqlDatabaseProxy, CreateTableBuildsFieldsKeysDefaultsAndChecks) {
  TnxSqlFieldDefList defs;
  defs.AddField("Id", "", nxtInt32, 0, 0, 1, 1, true, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Code", "", nxtNullString, 10, 0, 1, 1, false, dtLiteral, TVariant("ABC"), false, nullptr, nullptr);
  defs.AddField("Planted", "", nxtDateTime, 0, 0, 1, 1, false, dtDateTime, TVariant(), false, nullptr, nullptr);
  defs.AddField("Secret", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant::Null(), true, nullptr, nullptr);
  defs.AddField("Other", "", nxtInt32, 0, 0, 1, 1, false, dtLiteral, TVariant::Null(), false, nullptr, nullptr);
  // Two primary keys and two unique keys: each kind counts from 0; a key with duplicates too.
  std::vector<std::int32_t> keys = {0, 1, 0, 0, 0, -1,  0, 1, -1, 1, 1, -1,  0, 0, 1, 1, 0, -1,
                                    2, 0, -1, 3, 0, -1, 1, 0, -1, 1, 0, 4, 0, -1, -1};
  Proxy->CreateTable(nullptr, "Trees", defs, keys, 0, 0, 0, "stromy", "Variable", "", "", {}, 0, 0, "", {"Positive@Id > 0", "@Other < 5"},
                     {"PK_A", "UQ_B"}, tsPersistent, false, false, false, false, false);
  TnxDataDictionary d;
  ASSERT_EQ(Db->TableGetDictionary("Trees", "", &d), 0u) << LastMessage();
  TnxFieldsDescriptor* f = d.FieldsDescriptor();
  ASSERT_EQ(f->FieldCount(), 5);
  EXPECT_TRUE(f->FieldDescriptor(0)->Required());
  auto* def = dynamic_cast<TnxConstDefaultValueDescriptor*>(f->FieldDescriptor(1)->DefaultValue());
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->AsVariant().AsString(), "ABC");
  EXPECT_NE(dynamic_cast<TnxCurrentDateTimeDefaultValueDescriptor*>(f->FieldDescriptor(2)->DefaultValue()), nullptr);
  EXPECT_TRUE(f->FieldDescriptor(3)->NoClientAccess());
  EXPECT_EQ(f->FieldDescriptor(4)->DefaultValue(), nullptr);  // DEFAULT NULL adds none
  auto* rec = dynamic_cast<TnxHeapRecordDescriptor*>(d.RecordDescriptor());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->RecordEngine(), "Variable");
  EXPECT_NE(rec->RecordCompressionDescriptor(), nullptr);

  TnxMainIndicesDescriptor* ind = d.IndicesDescriptor();
  ASSERT_NE(ind, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < ind->IndexCount(); ++i) names.push_back(ind->IndexDescriptor(i)->Name());
  for (const char* n : {"$SQL$PRIMARYKEY$INDEX#0", "$SQL$PRIMARYKEY$INDEX#1", "$SQL$UNIQUE$INDEX#0",
                        "$SQL$UNIQUE$INDEX#1", "$SQL$INDEX#0"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  TnxIndexDescriptor* pk0 = ind->GetDescriptorFromName("$SQL$PRIMARYKEY$INDEX#0");
  EXPECT_EQ(pk0->ConstraintName(), "PK_A");
  EXPECT_EQ(pk0->Desc(), "SQL generated key");
  TnxIndexDescriptor* pk1 = ind->GetDescriptorFromName("$SQL$PRIMARYKEY$INDEX#1");
  EXPECT_EQ(pk1->ConstraintName(), "$SQL$PRIMARYKEY$INDEX#1");  // no name given: the index name
  EXPECT_EQ(ind->DefaultIndex(), pk1->Number());                // the last primary key is the default
  auto* key1 = dynamic_cast<TnxCompKeyDescriptor*>(pk1->KeyDescriptor());
  ASSERT_EQ(key1->KeyFieldCount(), 1);
  EXPECT_FALSE(key1->ckdGetKeyField(0)->Ascend());
  EXPECT_EQ(ind->GetDescriptorFromName("$SQL$UNIQUE$INDEX#0")->ConstraintName(), "UQ_B");
  EXPECT_EQ(ind->GetDescriptorFromName("$SQL$INDEX#0")->Dups(), idAll);
  EXPECT_EQ(ind->GetDescriptorFromName("$SQL$UNIQUE$INDEX#1")->Dups(), idNull);

  TnxFieldsValidationsDescriptor* v = f->Validations();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->ValidationCount(), 2);
  auto* c0 = dynamic_cast<TnxSqlCheckValidationDescriptor*>(v->ValidationDescriptor(0));
  auto* c1 = dynamic_cast<TnxSqlCheckValidationDescriptor*>(v->ValidationDescriptor(1));
  ASSERT_TRUE(c0 && c1);
  EXPECT_EQ(c0->Name(), "Positive");
  EXPECT_EQ(c0->ErrorMessage(), "CHECK CONSTRAINT \"Id > 0\" failed");
  EXPECT_EQ(c1->Name(), "$SQL$DEFAULTCHECK1");
}

TEST_F(SqlDatabaseProxy, CreateTableRefusals) {
  TnxSqlFieldDefList defs;
  defs.AddField("N", "", nxtInt32, 0, 0, 1, 1, false, dtLiteral, TVariant("x"), false, nullptr, nullptr);
  auto create = [&](const std::string& aName, TnxSqlFieldDefList& aDefs, std::vector<std::int32_t> aKeys) {
    Proxy->CreateTable(nullptr, aName, aDefs, aKeys, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent,
                       false, false, false, false, false);
  };
  EXPECT_EQ(MessageOfProxiesDatabase<EnxInternalSQLException>([&] { create("T", defs, {-1}); }),
            "Type mismatch in DEFAULT expression for field \"N\"");
  TnxSqlFieldDefList blob;
  blob.AddField("B", "", nxtBlob, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  EXPECT_EQ(MessageOfProxiesDatabase<EnxSqlTableProxyException>([&] { create("T", blob, {0, 1, -1, 0, 0, -1, -1}); }),
            "Columns of large object type are not allowed in contexts where ordering is required: B.");
  TnxSqlFieldDefList ok;
  ok.AddField("N", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  EXPECT_THROW(create("", ok, {-1}), EnxInternalSQLException);
  EXPECT_EQ(MessageOfProxiesDatabase<EnxSqlProxyException>([&] { create("#TABLES", ok, {-1}); }), "\"#TABLES\" is a reserved table name");
  create("T", ok, {-1});
  std::string msg = MessageOfProxiesDatabase<EnxSqlDatabaseProxyException>([&] { create("T", ok, {-1}); });
  EXPECT_NE(msg.find("(Tablename: T)"), std::string::npos) << msg;
  EXPECT_THROW(Proxy->CreateTable(nullptr, "U", ok, {-1}, 0, 0, 0, "", "", "", "", {}, 123456, 0, "", {}, {},
                                  tsPersistent, false, false, false, false, false),
               EnxInternalSQLException);
}

TEST_F(SqlDatabaseProxy, TemporaryTablesLiveInTheProxy) {
  TnxSqlFieldDefList defs;
  defs.AddField("N", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  Proxy->CreateTable(nullptr, "#t", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false, false,
                     false, false, false);
  EXPECT_EQ(MessageOfProxiesDatabase<EnxSqlProxyException>([&] {
              Proxy->CreateTable(nullptr, "#T", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent,
                                 false, false, false, false, false);
            }),
            "Temporary table \"#T\" already exists");
  EXPECT_TRUE(Proxy->TableExists("#t", ""));
  EXPECT_TRUE(Proxy->TableExists("#FIELDS", ""));
  EXPECT_FALSE(Proxy->TableExists("#other", ""));
  {
    std::unique_ptr<TnxSqlTableProxy> a(Proxy->TableByName(nullptr, "", "#T", "x", somReadOnly, true, ""));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsTemp());
    EXPECT_EQ(a->Alias(), "x");
    EXPECT_EQ(a->OpenMode(), somWriteShared);
  }
  EXPECT_EQ(Proxy->TableByName(nullptr, "", "#nothing", "", somReadOnly, true, ""), nullptr);
  EXPECT_EQ(Proxy->DeleteTableEx("#t"), 0u);
  EXPECT_EQ(Proxy->DeleteTableEx("#t"), DBIERR_NOSUCHTABLE);
  EXPECT_EQ(Proxy->TempTableCount(), 0);
}

TEST_F(SqlDatabaseProxy, ResultTablesInRecordOrderReadTheRowsAsWritten) {
  // A result table without any index reads a fresh table's rows in the order they were written,
  // forwards and backwards, finds a row again by its record number, and counts its rows; emptied
  // and filled again it reads its rows in the order of one with the record-number index.
  TnxSqlFieldDefList defs;
  defs.AddField("N", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Name", "", nxtNullString, 10, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  std::unique_ptr<TnxSqlTableProxy> plain(Proxy->CreateTemporaryTableWithoutIndex(nullptr, defs, true));
  std::unique_ptr<TnxSqlTableProxy> keyed(Proxy->CreateTemporaryTableWithoutIndex(nullptr, defs));
  ASSERT_NE(plain->Cursor()->Dictionary(), nullptr);
  EXPECT_EQ(plain->Cursor()->Dictionary()->IndicesDescriptor(), nullptr);
  ASSERT_NE(keyed->Cursor()->Dictionary()->IndicesDescriptor(), nullptr);
  auto write = [&](TnxSqlTableProxy& t, const std::vector<std::int32_t>& aValues) {
    Start();
    t.Empty();
    t.BeginBatchPostMode();
    for (std::int32_t v : aValues) {
      t.Insert();
      t.FieldC(0)->SetValue(TVariant(v), false, false);
      t.FieldC(1)->SetValue(TVariant("r" + std::to_string(v)), false, false);
      ASSERT_EQ(t.Post(false), 0u) << LastMessage();
    }
    t.EndBatchPostMode(false);
    Commit();
  };
  auto forwards = [](TnxSqlTableProxy& t) {
    std::vector<std::int32_t> v;
    for (bool ok = t.First(); ok; ok = t.Next()) v.push_back(t.FieldC(0)->GetValue().AsInteger());
    return v;
  };
  auto backwards = [](TnxSqlTableProxy& t) {
    std::vector<std::int32_t> v;
    for (bool ok = t.Last(); ok; ok = t.Prior()) v.push_back(t.FieldC(0)->GetValue().AsInteger());
    return v;
  };
  std::vector<std::int32_t> first, second;
  for (std::int32_t i = 0; i < 3000; ++i) first.push_back((i * 7919) % 3001);
  for (std::int32_t i = 0; i < 1200; ++i) second.push_back(5000 - i);
  bool fresh = true;
  for (const auto* values : {&first, &second, &first}) {
    for (TnxSqlTableProxy* t : {plain.get(), keyed.get()}) {
      write(*t, *values);
      std::vector<std::int32_t> read = forwards(*t);
      std::vector<std::int32_t> back = backwards(*t);
      EXPECT_EQ(std::vector<std::int32_t>(back.rbegin(), back.rend()), read);
      if (fresh) {
        EXPECT_EQ(read, *values);
      }
      std::sort(read.begin(), read.end());
      std::vector<std::int32_t> sorted = *values;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(read, sorted);
      EXPECT_EQ(t->GetRecordCount(), static_cast<std::uint32_t>(values->size()));
      // A row found again by its record number.
      ASSERT_TRUE(t->First());
      for (int k = 0; k < 100; ++k) ASSERT_TRUE(t->Next());
      const std::int32_t n = t->FieldC(0)->GetValue().AsInteger();
      const std::int64_t id = t->GetCurrentRecordID();
      ASSERT_TRUE(t->Last());
      t->GetRecordByIDDirect(id);
      EXPECT_EQ(t->FieldC(0)->GetValue().AsInteger(), n);
      EXPECT_EQ(t->FieldC(1)->GetValue().AsString(), "r" + std::to_string(n));
      // The record numbers an iteration hands over find the same rows again, in both directions,
      // with and without a copy of the record (without one, the cursor's own records are lent and
      // must stay as they are).
      for (const bool backward : {false, true})
        for (const bool copy : {false, true}) {
          std::vector<std::pair<std::int64_t, std::int32_t>> seen;
          t->Iterate(
              [&](TnxSqlTableProxy* aTable, void*) {
                seen.emplace_back(aTable->GetCurrentRecordID(), aTable->FieldC(0)->GetValue().AsInteger());
                return true;
              },
              nullptr, backward, copy);
          ASSERT_EQ(seen.size(), values->size()) << backward << copy;
          for (const auto& [recordID, value] : seen) {
            t->GetRecordByIDDirect(recordID);
            ASSERT_EQ(t->FieldC(0)->GetValue().AsInteger(), value) << backward << copy << " " << recordID;
          }
        }
    }
    EXPECT_EQ(forwards(*plain), forwards(*keyed));
    fresh = false;
  }
}

TEST_F(SqlDatabaseProxy, ResultTableTakesOverTheDictionaryBuiltForIt) {
  // The result table keeps the dictionary built for it instead of a copy: its fields are the ones
  // asked for, the dictionary stream a caller lists and reads (made from memory: a result set's file
  // does not hold it) reads back equal to it, and two tables of one field list do not share one.
  TnxSqlFieldDefList defs;
  defs.AddField("N", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Name", "", nxtNullString, 10, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Amount", "", nxtDouble, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  std::unique_ptr<TnxSqlTableProxy> a(Proxy->CreateTemporaryTableWithoutIndex(nullptr, defs, true));
  std::unique_ptr<TnxSqlTableProxy> b(Proxy->CreateTemporaryTableWithoutIndex(nullptr, defs, true));
  TnxDataDictionary* d = a->Cursor()->Dictionary();
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d, b->Cursor()->Dictionary());
  ASSERT_EQ(d->FieldsDescriptor()->FieldCount(), 3);
  EXPECT_EQ(d->FieldsDescriptor()->FieldDescriptor(1)->Name(), "Name");
  EXPECT_EQ(d->FieldsDescriptor()->FieldDescriptor(2)->FieldType(), nxtDouble);
  EXPECT_EQ(d->IndicesDescriptor(), nullptr);
  TStringList streams;
  ASSERT_EQ(a->Cursor()->TableStreamGetList(streams), 0u) << LastMessage();
  EXPECT_EQ(streams.Count(), 1);
  EXPECT_GE(streams.IndexOf("DICT"), 0);
  TnxMemoryStream stored;
  ASSERT_EQ(a->Cursor()->TableStreamRead("DICT", stored), 0u) << LastMessage();
  stored.SetPosition(0);
  TnxDataDictionary back;
  back.ReadFromStream(stored, d->BaseName());
  EXPECT_TRUE(back.IsEqual(d));
  // The tables hold rows of that layout.
  Start();
  a->Insert();
  a->FieldC(0)->SetValue(TVariant(7), false, false);
  a->FieldC(1)->SetValue(TVariant("lípa"), false, false);
  a->FieldC(2)->SetValue(TVariant(2.5), false, false);
  ASSERT_EQ(a->Post(false), 0u) << LastMessage();
  Commit();
  ASSERT_TRUE(a->First());
  EXPECT_EQ(a->FieldC(1)->GetValue().AsString(), "lípa");
  EXPECT_EQ(a->FieldC(2)->GetValue().AsDouble(), 2.5);
  EXPECT_EQ(b->GetRecordCount(), 0u);
}

TEST_F(SqlDatabaseProxy, ResultTableOnDemandIsMadeWhenItsCursorIsFirstNeeded) {
  // A result table on demand describes its fields before it is made and is made only by what needs
  // its cursor: emptying it does not, a BLOB value (written into the table's file) does, and its rows
  // then read back as posted. Closed before it was made, it is never made. A column no table can
  // store is refused at once, as by a table made at once; and a table the server cannot make gives
  // the dictionary back, so that a proxy's fields keep their description.
  TnxSqlFieldDefList defs;
  defs.AddField("N", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Name", "", nxtNullString, 10, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Note", "", nxtBlobMemo, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  std::unique_ptr<TnxSqlTableProxy> t(Proxy->CreateResultTableOnDemand(nullptr, defs));
  EXPECT_FALSE(t->TableMade());
  ASSERT_EQ(t->FieldCount(), 3);
  EXPECT_EQ(t->FieldNC(1)->Name(), "Name");
  EXPECT_TRUE(t->IsTemp());
  t->Empty();
  EXPECT_FALSE(t->TableMade());
  Start();
  for (std::int32_t v : {7, 3}) {
    t->Insert();
    t->FieldC(0)->SetValue(TVariant(v), false, false);
    t->FieldC(1)->SetValue(TVariant("r" + std::to_string(v)), false, false);
    t->FieldC(2)->SetValue(TVariant("poznámka " + std::to_string(v)), false, false);
    EXPECT_TRUE(t->TableMade());
    ASSERT_EQ(t->Post(false), 0u) << LastMessage();
  }
  Commit();
  std::vector<std::string> rows;
  for (bool ok = t->First(); ok; ok = t->Next())
    rows.push_back(t->FieldC(0)->GetValue().AsString() + "|" + t->FieldC(1)->GetValue().AsString() + "|" +
                   t->FieldC(2)->GetValue().AsString());
  EXPECT_EQ(rows, (std::vector<std::string>{"7|r7|poznámka 7", "3|r3|poznámka 3"}));
  EXPECT_EQ(t->GetRecordCount(), 2u);
  EXPECT_EQ(t->Cursor()->Dictionary()->IndicesDescriptor(), nullptr);

  std::unique_ptr<TnxSqlTableProxy> closed(Proxy->CreateResultTableOnDemand(nullptr, defs));
  closed->Close();
  EXPECT_EQ(closed->Cursor(), nullptr);
  EXPECT_FALSE(closed->TableMade());
  EXPECT_EQ(closed->FieldNC(0)->Name(), "N");

  TnxSqlFieldDefList interval;
  interval.AddField("N", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  interval.AddField("Span", "", nxtInterval, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  std::string atOnce, onDemand;
  try {
    delete Proxy->CreateTemporaryTableWithoutIndex(nullptr, interval, true);
  } catch (const EnxSqlDatabaseProxyException& e) {
    atOnce = e.what();
  }
  try {
    delete Proxy->CreateResultTableOnDemand(nullptr, interval);
  } catch (const EnxSqlDatabaseProxyException& e) {
    onDemand = e.what();
  }
  EXPECT_FALSE(atOnce.empty());
  EXPECT_EQ(onDemand, atOnce);

  auto empty = std::make_unique<TnxServerDataDict>();
  TnxServerDataDict* const given = empty.get();
  EXPECT_EQ(Proxy->ServerDatabase()->sadCreateResultSet(empty, 1000), nullptr);
  EXPECT_EQ(empty.get(), given);
}

TEST_F(SqlDatabaseProxy, ResultTableOnDemandTakesOnlyASpareDictionaryOfItsOwnColumns) {
  // A result never made gives its dictionary back for the next result of the same columns; one that
  // differs in anything its dictionary is built from (name, type, size, decimals, required, hidden,
  // locale) gets its own, and a result that was made keeps the table's.
  TnxLocaleDescriptor plain(nullptr), noAccents(nullptr);
  noAccents.SetIgnoreNonSpace(true);
  struct Column {
    std::string Name = "Name";
    TnxFieldType Type = nxtNullString;
    std::int32_t Units = 10, Decimals = 0;
    bool Required = false, Hidden = false;
    const TnxLocaleDescriptor* Locale = nullptr;
  };
  auto defsOf = [](const Column& c) {
    auto d = std::make_unique<TnxSqlFieldDefList>();
    d->AddField("N", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    d->AddField(c.Name, "", c.Type, c.Units, c.Decimals, 1, 1, c.Required, dtNull, TVariant(), c.Hidden, c.Locale,
                nullptr);
    return d;
  };
  auto describe = [](TnxSqlTableProxy& t) {
    TnxFieldsDescriptor* f = t.FieldsDescriptor();
    TnxFieldDescriptor* d = f->FieldDescriptor(1);
    TnxLocaleDescriptor* l = d->LocaleDescriptor();
    return Format("%s %d %d %d %d %d %d|%d", d->Name(), static_cast<int>(d->FieldType()), d->Units(), d->DecPl(),
                  d->Required() ? 1 : 0, d->NoClientAccess() ? 1 : 0, l ? (l->IgnoreNonSpace() ? 2 : 1) : 0,
                  f->RecordLength());
  };
  const Column base;
  std::vector<Column> cases(8, base);
  cases[1].Name = "Nazev";
  cases[2].Type = nxtWideString;
  cases[3].Units = 40;
  cases[4].Type = nxtBCD, cases[4].Units = 12, cases[4].Decimals = 2;
  cases[5].Required = true;
  cases[6].Hidden = true;
  cases[7].Locale = &noAccents;
  Column plainLocale = base;
  plainLocale.Locale = &plain;
  cases.push_back(plainLocale);
  // Each built while all the others are alive: none of them can come from a spare.
  std::vector<std::string> expected;
  {
    std::vector<std::unique_ptr<TnxSqlTableProxy>> all;
    for (const Column& c : cases) {
      all.emplace_back(Proxy->CreateResultTableOnDemand(nullptr, *defsOf(c)));
      expected.push_back(describe(*all.back()));
    }
  }
  const std::string baseDescription = expected[0];
  // With the other shape's spare at hand (and all others left behind by earlier rounds), a result
  // must still be described by its own columns, and start with an empty row.
  for (std::size_t i = 0; i < cases.size(); ++i)
    for (std::size_t j = 0; j < cases.size(); ++j) {
      if (j == i) continue;
      delete Proxy->CreateResultTableOnDemand(nullptr, *defsOf(cases[j]));
      std::unique_ptr<TnxSqlTableProxy> t(Proxy->CreateResultTableOnDemand(nullptr, *defsOf(cases[i])));
      EXPECT_EQ(describe(*t), expected[i]) << "case " << i << " after " << j;
      t->Insert();
      t->FieldC(0)->SetValue(TVariant(static_cast<std::int32_t>(i)), false, false);
      EXPECT_TRUE(t->FieldC(1)->IsNull()) << "case " << i << " after " << j;
    }

  // A spare dictionary serves rows as a fresh one: posted into the made table and read back.
  auto defs = defsOf(base);
  delete Proxy->CreateResultTableOnDemand(nullptr, *defs);
  std::unique_ptr<TnxSqlTableProxy> t(Proxy->CreateResultTableOnDemand(nullptr, *defs));
  Start();
  t->Insert();
  t->FieldC(0)->SetValue(TVariant(5), false, false);
  t->FieldC(1)->SetValue(TVariant("javor"), false, false);
  ASSERT_EQ(t->Post(false), 0u) << LastMessage();
  Commit();
  ASSERT_TRUE(t->TableMade());
  ASSERT_TRUE(t->First());
  EXPECT_EQ(t->FieldC(1)->GetValue().AsString(), "javor");
  t.reset();
  // The made table's dictionary went with the table: the next result builds another.
  std::unique_ptr<TnxSqlTableProxy> next(Proxy->CreateResultTableOnDemand(nullptr, *defs));
  EXPECT_FALSE(next->TableMade());
  EXPECT_EQ(describe(*next), baseDescription);
}

TEST_F(SqlDatabaseProxy, OpeningTablesAndFailures) {
  MakeTrees();
  EXPECT_TRUE(Proxy->TableExists("TREES", ""));
  EXPECT_FALSE(Proxy->TableExists("Hedges", ""));
  EXPECT_EQ(Proxy->TableByName(nullptr, "", "Hedges", "", somReadOnly, false, ""), nullptr);
  std::string msg = MessageOfProxiesDatabase<EnxSqlDatabaseProxyException>(
      [&] { delete Proxy->TableByName(nullptr, "", "Hedges", "", somReadOnly, true, ""); });
  EXPECT_NE(msg.find("Unable to open cursor on table \"Hedges\". Reason: Table does not exist."), std::string::npos)
      << msg;
  auto t = Open("trees", somReadOnly);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Name(), "trees");  // the name as given: it differs from the table's only in case
  EXPECT_TRUE(t->IsReadOnly());
  EXPECT_EQ(Proxy->DeleteTableEx("Nothing"), DBIERR_NOSUCHTABLE);
}

TEST_F(SqlDatabaseProxy, DictionaryCacheIsCountedAndIgnoresCase) {
  MakeTrees();
  EXPECT_EQ(Proxy->GetDictionary("Trees"), nullptr);  // no cache without a user
  Proxy->AddRefDictCache();
  Proxy->AddRefDictCache();
  TnxDataDictionary* a = Proxy->GetDictionary("Trees");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Proxy->GetDictionary("TREES"), a);
  EXPECT_EQ(Proxy->GetDictionary("Missing"), nullptr);
  EXPECT_EQ(Proxy->GetDictionary("Missing"), nullptr);
  EXPECT_EQ(a->FieldsDescriptor()->FieldCount(), 3);
  Proxy->ReleaseDictCache();
  EXPECT_EQ(Proxy->GetDictionary("trees"), a);  // still one user
  Proxy->ReleaseDictCache();
  EXPECT_EQ(Proxy->DictCacheUseCount(), 0);
  EXPECT_EQ(Proxy->GetDictionary("trees"), nullptr);

  TnxSqlDictionaryCache cache(Db);
  EXPECT_EQ(cache.GetDictionary("Missing"), nullptr);
  EXPECT_EQ(cache.Count(), 0u);
}

TEST_F(SqlDatabaseProxy, OtherDatabasesByAliasOnly) {
  EXPECT_EQ(Proxy->GetDatabase(""), Proxy);
  TTempFolder other;
  ASSERT_EQ(Session->AliasAdd("Druha", other.Path, false), 0u) << LastMessage();
  TnxSqlDatabaseProxy* second = Proxy->GetDatabase("druha");
  ASSERT_NE(second, Proxy);
  EXPECT_TRUE(second->IsSecondary());
  EXPECT_EQ(Proxy->GetDatabase("DRUHA"), second);
  EXPECT_EQ(second->GetDatabase("Druha"), second);
  // A folder path is not an alias: a statement cannot reach folders of the server through it.
  EXPECT_THROW(Proxy->GetDatabase(other.Path), EnxSqlDatabaseProxyException);
  EXPECT_THROW(Proxy->GetDatabase("Nikde"), EnxSqlDatabaseProxyException);
  // An engine embedded in the user's own process may open folders by path.
  Proxy->SetAllowFolderPaths(true);
  TnxSqlDatabaseProxy* byPath = Proxy->GetDatabase(other.Path);
  EXPECT_TRUE(byPath->IsSecondary());
  Proxy->CleanUp();
}

TEST_F(SqlDatabaseProxy, ReleaseOfNilAndUserAndAutoInc) {
  TnxSqlDatabaseProxy* none = nullptr;
  nxSqlReleaseDatabaseProxy(none);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(Proxy->User(), "zahradnik");
  EXPECT_TRUE(Proxy->LastAutoincValue().IsNull());
  Proxy->SetLastAutoInc(7);
  EXPECT_EQ(Proxy->LastAutoincValue().AsInteger(), 7);
  EXPECT_EQ(Proxy->FormatSettings().DecimalSeparator, ".");
  EXPECT_EQ(Proxy->FormatSettings().ShortDateFormat, "yyyy-mm-dd");
}

TEST_F(SqlDatabaseProxy, SnapshotRefusesOrdinaryTables) {
  MakeTrees();
  auto t = Open("Trees");
  ASSERT_EQ(Proxy->StartTransaction(true, false, false), 0u) << LastMessage();
  EXPECT_EQ(Proxy->StartTransaction({t.get()}, true, false, false, false), DBIERR_TABLEREADONLY);
  EXPECT_THROW(Proxy->StartTransaction({t.get()}, false, false, false, false), EnxSqlDatabaseProxyException);
  Proxy->AbortTransaction();
  ASSERT_EQ(Proxy->StartTransaction({t.get()}, true, false, false, true), 0u) << LastMessage();
  Proxy->Commit();
  EXPECT_THROW(Proxy->Commit(), EnxSqlDatabaseProxyException);
  Proxy->AbortTransaction();  // nothing active: nothing to do
}

}  // namespace
