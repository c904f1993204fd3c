// The system tables over the data dictionaries: rows list exactly what the dictionaries hold.

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdRefIntegrityDescriptors.h"
#include "engine/server/nxsrBaseServerEngine.h"
#include "engine/sqlrun/nxsqlSysTables.h"
#include "engine/sqlrun/tests/SqlTestKit.h"
#include "rtl/CodePage.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"
#include "engine/server/nxsrServerEngine.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <map>
#include <set>

using namespace korvi;
using namespace korvi::test;

namespace {

using SqlSystemTables = SqlFixture;

std::vector<std::vector<std::string>> AllRows(TnxSqlTableProxy& t, std::vector<std::string> aCols) {
  std::vector<std::vector<std::string>> rows;
  for (bool ok = t.First(); ok; ok = t.Next()) {
    std::vector<std::string> r;
    for (const std::string& c : aCols) {
      TnxSqlFieldProxy* f = t.FieldByName(c);
      if (!f) throw std::runtime_error("no column " + c);
      r.push_back(f->IsNull() ? "<null>" : VarToStr(f->GetValue()));
    }
    rows.push_back(r);
  }
  return rows;
}

std::unique_ptr<TnxSqlTableProxy> OpenSys(TnxSqlDatabaseProxy* p, const std::string& n) {
  return std::unique_ptr<TnxSqlTableProxy>(p->TableByName(nullptr, "", n, "", somReadOnly, true, ""));
}

TEST_F(SqlSystemTables, MetaAndDummy) {
  auto meta = OpenSys(Proxy, "#meta");
  ASSERT_NE(meta, nullptr);
  EXPECT_TRUE(meta->IsMetaTable());
  auto rows = AllRows(*meta, {"METATABLE_INDEX", "METATABLE_NAME", "METATABLE_DESCRIPTION"});
  ASSERT_EQ(rows.size(), 27u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"0", "#META", "This table"}));
  EXPECT_EQ(rows[26], (std::vector<std::string>{"26", "#CURRENT_SESSION_STATS", "Current Session Statistics"}));
  auto dummy = OpenSys(Proxy, "#Dummy");
  auto d = AllRows(*dummy, {"#DUMMY"});
  EXPECT_EQ(d, (std::vector<std::vector<std::string>>{{"<null>"}}));
  EXPECT_THROW(dummy->GetRecordByID(0, nxltNoLock), EnxInternalSQLException);
  EXPECT_THROW(dummy->Iterate([](TnxSqlTableProxy*, void*) { return true; }, nullptr, true, false),
               EnxSqlTableProxyException);
  EXPECT_THROW(dummy->FieldC(0)->SetValue(TVariant(true), false, false), EnxInternalSQLException);
  // "#TABLE" is no system table: it is looked for among the temporary tables.
  EXPECT_EQ(Proxy->TableByName(nullptr, "", "#TABLE", "", somReadOnly, true, ""), nullptr);
}

TEST_F(SqlSystemTables, TablesFieldsIndicesAndFilesFollowTheDictionaries) {
  MakeTrees(true, "Trees");
  MakeTrees(false, "Hedges");
  // A table the engine keeps for itself is listed nowhere.
  TnxSqlFieldDefList hidden;
  hidden.AddField("X", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  Proxy->CreateTable(nullptr, "Routines$SQL$Store", hidden, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {},
                     tsPersistent, false, false, false, false, false);
  {
    auto t = Open("Trees");
    Start();
    Insert(*t, 1, "Dub");
    Insert(*t, 2, "Buk");
    Commit();
  }
  auto tables = OpenSys(Proxy, "#TABLES");
  auto trows = AllRows(*tables, {"TABLE_NAME", "COLUMNS", "INDICES", "TABLE_TYPE", "RECORD_COUNT", "RECORD_ENGINE",
                                 "BLOCK_SIZE", "AUTOINC_ENGINE"});
  std::map<std::string, std::vector<std::string>> byName;
  for (auto& r : trows) byName[r[0]] = r;
  ASSERT_EQ(byName.size(), 2u);
  EXPECT_EQ(byName["Trees"], (std::vector<std::string>{"Trees", "3", "2", "BASE TABLE", "2", "Static", "4096", "<null>"}));
  EXPECT_EQ(byName["Hedges"][2], "1");  // the sequential access index only

  auto fields = OpenSys(Proxy, "#FIELDS");
  auto frows = AllRows(*fields, {"TABLE_NAME", "FIELD_INDEX", "FIELD_NAME", "FIELD_TYPE_SQL", "FIELD_UNITS",
                                 "FIELD_REQUIRED", "LOCALE_DEFINED_AT"});
  // Exactly the fields the dictionaries hold, table by table.
  std::vector<std::vector<std::string>> expected;
  TStringList names;
  ASSERT_EQ(Db->TableGetList(names), 0u);
  for (int i = 0; i < names.Count(); ++i) {
    if (names.Strings(i).find("$SQL$") != std::string::npos) continue;
    TnxDataDictionary d;
    ASSERT_EQ(Db->TableGetDictionary(names.Strings(i), "", &d), 0u);
    for (int f = 0; f < d.FieldsDescriptor()->FieldCount(); ++f) {
      TnxFieldDescriptor* fd = d.FieldsDescriptor()->FieldDescriptor(f);
      expected.push_back({names.Strings(i), std::to_string(f), fd->Name(), "", std::to_string(fd->Units()),
                          fd->Required() ? "True" : "False", "TABLE"});
    }
  }
  ASSERT_EQ(frows.size(), expected.size());
  for (std::size_t i = 0; i < frows.size(); ++i) {
    expected[i][3] = frows[i][3];
    EXPECT_EQ(frows[i], expected[i]) << i;
  }
  EXPECT_EQ(frows[1][3], "CHARACTER VARYING");  // Name: a null string with no decimals

  auto indices = OpenSys(Proxy, "#indexes");
  auto irows = AllRows(*indices, {"TABLE_NAME", "INDEX_NAME", "INDEX_ALLOWSDUPS", "INDEX_ISDEFAULT", "CONSTRAINT_NAME"});
  std::vector<std::string> pk;
  for (auto& r : irows)
    if (r[1] == "$SQL$PRIMARYKEY$INDEX#0") pk = r;
  EXPECT_EQ(pk, (std::vector<std::string>{"Trees", "$SQL$PRIMARYKEY$INDEX#0", "NO", "True", "$SQL$PRIMARYKEY$INDEX#0"}));

  auto segs = OpenSys(Proxy, "#INDEXFIELDS");
  auto srows = AllRows(*segs, {"TABLE_NAME", "INDEX_NAME", "SEGMENT_INDEX", "SEGMENT_FIELD", "SEGMENT_ASCENDING",
                               "SEGMENT_NULLBEHAVIOR"});
  EXPECT_EQ(srows, (std::vector<std::vector<std::string>>{
                       {"Trees", "$SQL$PRIMARYKEY$INDEX#0", "0", "Id", "True", "NULLS AT TOP"}}));

  auto files = OpenSys(Proxy, "#FILES");
  auto filerows = AllRows(*files, {"TABLE_NAME", "FILE_INDEX", "FILE_EXTENSION"});
  ASSERT_FALSE(filerows.empty());
  EXPECT_EQ(filerows[0][2], "nx1");  // the main file: the engine's table extension
}

// The catalogues of collations and code pages list the system's entries, in their order, also in
// an empty database; #INDICES is the same table as #INDEXES.
// Every column of every row as the dictionaries give it, whatever order the columns are read in and
// however often: a row's locale is looked up once, and must not be that of the row before. The
// texts fit their columns: the names of the tables listed are never cut.
TEST_F(SqlSystemTables, FieldsShowEveryColumnOfEveryTableWhole) {
  TnxSqlFieldDefList kinds;
  kinds.AddField("Hotovo", "", nxtBoolean, 0, 0, 1, 1, true, dtLiteral, TVariant(true), false, nullptr, nullptr);
  kinds.AddField("Pocet", "Počet kusů", nxtInt16, 0, 0, 1, 1, false, dtLiteral, TVariant(7), false, nullptr, nullptr);
  kinds.AddField("Id", "", nxtInt64, 0, 0, 1, 1, true, dtNull, TVariant(), false, nullptr, nullptr);
  kinds.AddField("Vyska", "", nxtDouble, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  kinds.AddField("Cena", "", nxtBCD, 12, 2, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  kinds.AddField("Zasazeno", "", nxtDate, 0, 0, 1, 1, false, dtDate, TVariant(), false, nullptr, nullptr);
  kinds.AddField("Kdy", "", nxtDateTime, 0, 0, 1, 1, false, dtDateTime, TVariant(), false, nullptr, nullptr);
  kinds.AddField("Nazev", "", nxtNullString, 40, 0, 1, 1, false, dtLiteral, TVariant(std::string("it's")), false, nullptr,
                 nullptr);
  auto czech = std::make_unique<TnxLocaleDescriptor>(nullptr);
  czech->SetLocale(1029);
  czech->SetIgnoreNonSpace(true);
  kinds.AddField("Poznamka", "", nxtWideString, 30, 0, 1, 1, false, dtNull, TVariant(), false, std::move(czech), nullptr,
                 false);
  kinds.AddField("Foto", "", nxtBlobGraphic, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  kinds.AddField("Klic", "", nxtGuid, 0, 0, 1, 1, false, dtNewGuid, TVariant(), false, nullptr, nullptr);
  Proxy->CreateTable(nullptr, "Druhy", kinds, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                     false, false, false, false);
  MakeTrees(true, "Trees");  // with rows
  {
    auto t = Open("Trees");
    Start();
    Insert(*t, 1, "Dub");
    Commit();
  }
  const std::string longName = "Kere" + std::string(100, 'x');
  MakeTrees(false, longName);  // without rows, and the longest name

  const std::vector<std::string> cols = {
      "TABLE_INDEX", "TABLE_NAME", "FIELD_INDEX", "FIELD_NAME", "FIELD_TYPE_SQL", "FIELD_TYPE_VIZER",
      "FIELD_LENGTH", "FIELD_UNITS", "FIELD_DECIMALS", "FIELD_OFFSET", "FIELD_REQUIRED", "FIELD_DESC",
      "FIELD_HASDEFAULT", "FIELD_LOCALE", "FIELD_COLLATION", "FIELD_CODEPAGE", "FIELD_CHARACTERSET",
      "FIELD_DATABASEALIAS", "FIELD_DEFAULTVALUE", "IGNORE_KANA_TYPE", "IGNORE_NONSPACE", "IGNORE_SYMBOLS",
      "IGNORE_WIDTH", "USE_STRING_SORT", "LOCALE_DEFINED_AT"};
  std::vector<std::string> reversed(cols.rbegin(), cols.rend());
  auto fields = OpenSys(Proxy, "#FIELDS");
  ASSERT_EQ(fields->FieldCount(), static_cast<std::int32_t>(cols.size()));
  const auto forward = AllRows(*fields, cols);
  auto backward = AllRows(*fields, reversed);
  for (auto& r : backward) std::reverse(r.begin(), r.end());
  EXPECT_EQ(backward, forward);
  // Only some columns, every other row: what a row shows does not depend on what was read before.
  {
    std::size_t i = 0;
    for (bool ok = fields->First(); ok; ok = fields->Next(), ++i) {
      if (i % 2) continue;
      EXPECT_EQ(VarToStr(fields->FieldByName("FIELD_COLLATION")->GetValue()), forward[i][14]) << i;
      EXPECT_EQ(VarToStr(fields->FieldByName("FIELD_NAME")->GetValue()), forward[i][3]) << i;
    }
  }
  // A table walked again is served from its copy: the same rows.
  std::vector<std::vector<std::string>> walked;
  for (int pass = 0; pass < 2; ++pass) {
    walked.clear();
    fields->Iterate([&](TnxSqlTableProxy* x, void*) {
      std::vector<std::string> r;
      for (const std::string& c : cols) r.push_back(x->FieldByName(c)->IsNull() ? "<null>" : VarToStr(x->FieldByName(c)->GetValue()));
      walked.push_back(r);
      return true;
    }, nullptr, false, true);
    EXPECT_EQ(walked, forward) << pass;
  }

  // The expected rows, table by table from the dictionaries.
  TStringList names;
  ASSERT_EQ(Db->TableGetList(names), 0u);
  std::vector<std::vector<std::string>> expected;
  std::set<std::string> tablesWithRows;
  for (int i = 0; i < names.Count(); ++i) {
    TnxDataDictionary d;
    ASSERT_EQ(Db->TableGetDictionary(names.Strings(i), "", &d), 0u);
    for (int f = 0; f < d.FieldsDescriptor()->FieldCount(); ++f) {
      TnxFieldDescriptor* fd = d.FieldsDescriptor()->FieldDescriptor(f);
      TnxLocaleDescriptor* loc = fd->UsedLocaleDescriptor();
      expected.push_back({std::to_string(i), names.Strings(i), std::to_string(f), fd->Name(),
                          nxSqlTypeNameOf(fd->FieldType(), fd->DecPl()), std::to_string(fd->Length()),
                          std::to_string(fd->Units()), std::to_string(fd->DecPl()), std::to_string(fd->Offset()),
                          fd->Required() ? "True" : "False", fd->Desc(), fd->DefaultValue() ? "True" : "False",
                          loc ? nxLocaleToName(static_cast<std::int32_t>(loc->Locale())) : "<Default>",
                          loc ? (loc->IgnoreNonSpace() ? "True" : "False") : "<null>",
                          fd->LocaleDescriptor() ? "COLUMN" : "TABLE"});
    }
  }
  ASSERT_EQ(forward.size(), expected.size());
  for (std::size_t i = 0; i < forward.size(); ++i) {
    const auto& r = forward[i];
    EXPECT_EQ((std::vector<std::string>{r[0], r[1], r[2], r[3], r[4], r[6], r[7], r[8], r[9], r[10], r[11], r[12],
                                        r[14], r[20], r[24]}),
              expected[i])
        << i;
  }
  std::map<std::string, std::string> defaults, types;
  for (const auto& r : forward) {
    if (r[1] == "Druhy") {
      defaults[r[3]] = r[18];
      types[r[3]] = r[5];
    }
  }
  EXPECT_EQ(defaults["Hotovo"], "TRUE");
  EXPECT_EQ(defaults["Pocet"], "7");
  EXPECT_EQ(defaults["Nazev"], "'it''s'");
  EXPECT_EQ(defaults["Zasazeno"], "CURRENT_DATE");
  EXPECT_EQ(defaults["Klic"], "NEWGUID");
  EXPECT_EQ(defaults["Id"], "<null>");
  EXPECT_EQ(types["Foto"], "nxtBLOBGraphic");
  EXPECT_EQ(types["Poznamka"], "nxtWideString");
  // Every text fits its column.
  for (const auto& r : forward) {
    for (std::size_t c = 0; c < cols.size(); ++c) {
      TnxSqlFieldProxy* f = fields->FieldByName(cols[c]);
      if (f->GetType() == nxtWideString && r[c] != "<null>") {
        EXPECT_LE(static_cast<std::int32_t>(Utf8ToUtf16(r[c]).size()), f->GetSize()) << cols[c] << ": " << r[c];
      }
    }
  }
  EXPECT_TRUE(std::any_of(forward.begin(), forward.end(), [&](const auto& r) { return r[1] == longName; }));

  // A table made afterwards in the same session is in the next list.
  MakeTrees(false, "Krovi");
  auto again = OpenSys(Proxy, "#FIELDS");
  const auto rows = AllRows(*again, {"TABLE_NAME", "FIELD_NAME"});
  EXPECT_EQ(rows.size(), forward.size() + 3);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), std::vector<std::string>{"Krovi", "Note"}), 1);
}

TEST_F(SqlSystemTables, CollationsCodePagesAndBothIndexTableNames) {
  struct TCase {
    const char* Table;
    const char* IdColumn;
    const char* NameColumn;
    const TnxCatalogue& Entries;
  } cases[] = {{"#COLLATIONS", "COLLATION_ID", "COLLATION_NAME", nxSystemLocales()},
               {"#codepages", "CODEPAGE_ID", "CODEPAGE_NAME", nxSystemCodePages()}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Table);
    auto t = OpenSys(Proxy, c.Table);
    ASSERT_NE(t, nullptr);
    std::vector<std::vector<std::string>> expected;
    for (const auto& [name, id] : c.Entries)
      expected.push_back({std::to_string(static_cast<std::uint32_t>(id)), name.substr(0, 128)});
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(AllRows(*t, {c.IdColumn, c.NameColumn}), expected);
  }
  auto find = [](const TnxCatalogue& aList, std::int32_t aId) {
    for (const auto& e : aList)
      if (e.second == aId) return true;
    return false;
  };
  EXPECT_TRUE(find(nxSystemLocales(), 1029));
  EXPECT_TRUE(find(nxSystemCodePages(), 1250));

  MakeTrees(true, "Trees");
  const std::vector<std::string> cols = {"TABLE_NAME", "INDEX_NAME", "INDEX_ALLOWSDUPS", "INDEX_ISDEFAULT"};
  auto a = OpenSys(Proxy, "#INDICES");
  auto b = OpenSys(Proxy, "#INDEXES");
  const auto rows = AllRows(*a, cols);
  EXPECT_EQ(rows, AllRows(*b, cols));
  TnxDataDictionary d;
  ASSERT_EQ(Db->TableGetDictionary("Trees", "", &d), 0u);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(d.IndicesDescriptor()->IndexCount()));
  for (std::int32_t i = 0; i < d.IndicesDescriptor()->IndexCount(); ++i)
    EXPECT_EQ(rows[static_cast<std::size_t>(i)][1], d.IndicesDescriptor()->IndexDescriptor(i)->Name());
}

TEST_F(SqlSystemTables, IterationCachesAndTheTableFilterLimits) {
  MakeTrees(true, "Trees");
  MakeTrees(false, "Hedges");
  auto t = OpenSys(Proxy, "#TABLES");
  auto* dic = dynamic_cast<TnxSqlDicTable*>(t.get());
  ASSERT_NE(dic, nullptr);
  // The first walk reads the list straight; a second one (as the inner side of a join walks it)
  // copies the rows once and serves them from the copy, the same rows.
  std::vector<std::vector<std::string>> walks;
  for (int walk = 0; walk < 3; ++walk) {
    std::vector<std::string> seen;
    Start();
    t->Iterate([&](TnxSqlTableProxy* x, void*) {
      seen.push_back(x->FieldByName("TABLE_NAME")->GetValue().AsString() + "|" +
                     x->FieldByName("COLUMNS")->GetValue().AsString());
      return true;
    }, nullptr, false, true);
    Commit();
    EXPECT_EQ(dic->Cached(), walk > 0) << walk;
    walks.push_back(seen);
  }
  EXPECT_EQ(walks[0].size(), 2u);
  EXPECT_EQ(walks[1], walks[0]);
  EXPECT_EQ(walks[2], walks[0]);
  EXPECT_EQ(t->GetRecordCount(), 2u);

  auto f = OpenSys(Proxy, "#FIELDS");
  auto* fd = dynamic_cast<TnxSqlDicTable*>(f.get());
  fd->SetTableFilter("hedges");
  std::set<std::string> tablesSeen;
  f->Iterate([&](TnxSqlTableProxy* x, void*) {
    tablesSeen.insert(x->FieldByName("TABLE_NAME")->GetValue().AsString());
    return true;
  }, nullptr, false, true);
  EXPECT_EQ(tablesSeen, (std::set<std::string>{"Hedges"}));
  EXPECT_FALSE(fd->Cached());
  fd->SetTableFilter("Trees");  // two different names: no limit
  tablesSeen.clear();
  f->Iterate([&](TnxSqlTableProxy* x, void*) {
    tablesSeen.insert(x->FieldByName("TABLE_NAME")->GetValue().AsString());
    return true;
  }, nullptr, false, true);
  EXPECT_EQ(tablesSeen.size(), 2u);
}

TEST_F(SqlSystemTables, CheckConstraintsAndSchemas) {
  TnxSqlFieldDefList defs;
  defs.AddField("Height", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
  Proxy->CreateTable(nullptr, "Trees", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {"Vyska@ Height > 0 ", "@Height < 100"},
                     {}, tsPersistent, false, false, false, false, false);
  MakeTrees(false, "Hedges");
  auto checks = OpenSys(Proxy, "#CHECK_CONSTRAINTS");
  auto rows = AllRows(*checks, {"CHECK_CONSTRAINT_NAME", "CHECK_CONSTRAINT_TABLE_NAME", "CHECK_CONSTRAINT_CHECK_CLAUSE"});
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"Vyska", "Trees", "Height > 0"},
                                                          {"$SQL$DEFAULTCHECK1", "Trees", "Height < 100"}}));
  auto refs = OpenSys(Proxy, "#REFERENCES");
  EXPECT_FALSE(refs->First());  // no table holds references
  TTempFolder other;
  ASSERT_EQ(Session->AliasAdd("Archiv", other.Path, false), 0u);
  auto schemas = OpenSys(Proxy, "#SCHEMAS");
  auto srows = AllRows(*schemas, {"SCHEMA_NAME"});
  EXPECT_NE(std::find(srows.begin(), srows.end(), std::vector<std::string>{"Archiv"}), srows.end());
}

TEST_F(SqlSystemTables, ForeignKeysFromTheMastersReferences) {
  // Detail "Trees" (Id, SpeciesId) with its foreign-key index; master "Species" (Id) whose
  // reference to Trees carries the actions.
  TnxDataDictionary detail;
  detail.FieldsDescriptor()->AddField("Id", "", nxtInt32, 0, 0, true);
  detail.FieldsDescriptor()->AddField("SpeciesId", "", nxtInt32, 0, 0, false);
  auto* di = detail.EnsureIndicesDescriptor()->AddIndex("TreesBySpecies", 0, idAll, "", &TnxCompKeyDescriptor::ItemClass());
  static_cast<TnxCompKeyDescriptor*>(di->KeyDescriptor())->Add(1);
  di->SetConstraintName("FK_Species");
  ASSERT_EQ(Db->TableBuild(false, "Trees", "", &detail, tsPersistent, false), 0u) << LastMessage();
  TnxDataDictionary master;
  master.FieldsDescriptor()->AddField("Id", "", nxtInt32, 0, 0, true);
  auto* pk = master.EnsureIndicesDescriptor()->AddIndex("PK", 0, idNone, "", &TnxCompKeyDescriptor::ItemClass());
  static_cast<TnxCompKeyDescriptor*>(pk->KeyDescriptor())->Add(0);
  TnxRefIntegrityDescriptor* ri = nxEnsureRefIntegrityDescriptor(&master);
  TnxReferenceDescriptor* ref = ri->AddReference(nullptr, &TnxTableTargetCursorDescriptor::ItemClass());
  static_cast<TnxTableTargetCursorDescriptor*>(ref->TargetCursor())->SetTableName("Trees");
  ref->SetTargetIndex("TreesBySpecies");
  static_cast<TnxFieldSourceDescriptor*>(ref->AddSource(&TnxFieldSourceDescriptor::ItemClass()))->SetFieldNumber(0);
  ref->AddAction(&TnxCascadeDeleteActionDescriptor::ItemClass());
  ref->AddAction(&TnxBlockModifyActionDescriptor::ItemClass());
  ASSERT_EQ(Db->TableBuild(false, "Species", "", &master, tsPersistent, false), 0u) << LastMessage();

  auto fk = OpenSys(Proxy, "#FOREIGNKEY_CONSTRAINTS");
  EXPECT_EQ(fk->FieldC(0)->Name(), "FK_CONSTRAINT_TABLE_NAME");
  auto rows = AllRows(*fk, {"FK_CONSTRAINT_TABLE_NAME", "FK_CONSTRAINT_NAME", "FK_CONSTRAINT_REFERENCES_TABLE_NAME",
                            "FK_CONSTRAINT_REFERENCES_CONSTRAINT_NAME", "FK_CONSTRAINT_UPDATE_RULE",
                            "FK_CONSTRAINT_DELETE_RULE"});
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"Trees", "FK_Species", "Species", "PK", "RESTRICT", "CASCADE"}}));
  auto referencing = OpenSys(Proxy, "#FOREIGNKEY_CONSTRAINTS_REFERENCING_COLUMNS");
  EXPECT_EQ(AllRows(*referencing, {"FK_CONSTRAINT_NAME", "FK_CONSTRAINT_REFERENCING_COLUMNS_INDEX",
                                   "FK_CONSTRAINT_REFERENCING_COLUMNS_NAME"}),
            (std::vector<std::vector<std::string>>{{"FK_Species", "0", "SpeciesId"}}));
  auto referenced = OpenSys(Proxy, "#FOREIGNKEY_CONSTRAINTS_REFERENCED_COLUMNS");
  EXPECT_EQ(AllRows(*referenced, {"FK_CONSTRAINT_TABLE_NAME", "FK_CONSTRAINT_REFERENCED_COLUMNS_NAME"}),
            (std::vector<std::vector<std::string>>{{"Trees", "Id"}}));
  auto refs = OpenSys(Proxy, "#REFERENCES");
  EXPECT_EQ(AllRows(*refs, {"REFERENCING_TABLE", "REFERENCE_COUNT"}),
            (std::vector<std::vector<std::string>>{{"Species", "1"}}));
}

TEST_F(SqlSystemTables, SessionStatisticsListTheServersRecords) {
  // An engine that keeps session statistics.
  TTempFolder folder;
  TEngine e(nxOption(seoKeepSessionStats));
  TnxServerSession* s = e.Session(10000, "statistik", "stanice 7");
  TnxServerDatabase* db = e.Database(s, folder.Path);
  TnxSqlDatabaseProxy* p = nxSqlDatabaseProxyFor(db, 1029, dmDisabled);
  {
    auto all = OpenSys(p, "#SESSIONS_STATS");
    bool mine = false;
    for (bool ok = all->First(); ok; ok = all->Next())
      if (all->FieldByName("USERNAME")->GetValue().AsString() == "statistik") {
        mine = true;
        EXPECT_TRUE(all->FieldByName("CLOSED")->IsNull());  // still open
        EXPECT_EQ(all->FieldByName("CONNECTED_FROM")->GetValue().AsString(), "stanice 7");
        EXPECT_FALSE(all->FieldByName("EXECUTED_CALLS")->IsNull());
      }
    EXPECT_TRUE(mine);
    // Outside a call the thread serves no session: the current-session table is empty.
    auto cur = OpenSys(p, "#CURRENT_SESSION_STATS");
    if (TnxSessionStats::Current() == nullptr) {
      EXPECT_FALSE(cur->First());
    }
    EXPECT_FALSE(cur->Next());
  }
  nxSqlReleaseDatabaseProxy(p);
  TnxAbstractServerObject::Close(s);
}

TEST_F(SqlSystemTables, NullRecordMakesEveryColumnNull) {
  auto meta = OpenSys(Proxy, "#META");
  ASSERT_TRUE(meta->First());
  meta->NullRecord();
  EXPECT_TRUE(meta->FieldC(1)->IsNull());
}

// The column and index lists of many tables come from the dictionaries the server keeps for the
// tables it built or read, and are those of the files: compared with what an engine that never
// saw the folder reads from a copy of its files, after every kind of change, in this session, in
// another one and behind the server's back, read forwards, backwards and in part.
// Texts beyond ASCII (names are ASCII identifiers; descriptions and defaults are not), a walk that
// read every dictionary at once and then one table picked by its name from the same list, and a
// table made anew between two listings.
TEST_F(SqlSystemTables, FieldsFollowTheirDictionariesWalkByWalkWithCzechTexts) {
  struct TDef {
    std::string Name, Desc;
    TnxFieldType Type;
  };
  const std::string longDesc = "Šířka koruny " + std::string(130, 'x') + "ž";
  auto make = [&](const std::string& aName, const std::vector<TDef>& aFields) {
    TnxSqlFieldDefList defs;
    for (const TDef& d : aFields) {
      const bool text = d.Type == nxtWideString || d.Type == nxtNullString;
      defs.AddField(d.Name, d.Desc, d.Type, text ? 20 : 0, 0, 1, 1, false, text ? dtLiteral : dtNull,
                    text ? TVariant(std::string("žlutá")) : TVariant(), false, nullptr, nullptr);
    }
    Proxy->CreateTable(nullptr, aName, defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                       false, false, false, false);
  };
  make("Stromoradi", {{"Delka", "Délka úseku", nxtInt32}, {"Sirka koruny", longDesc, nxtWideString},
                      {"Poznamka", "", nxtNullString}});
  make("Kere", {{"Cislo", "Číslo keře", nxtInt32}, {"Nazev", "Název", nxtWideString}});
  MakeTrees(true, "Trees");
  MakeTrees(false, "Hedges");
  const std::vector<std::string> cols = {"TABLE_INDEX", "TABLE_NAME", "FIELD_INDEX", "FIELD_NAME", "FIELD_TYPE_SQL",
                                         "FIELD_LENGTH", "FIELD_OFFSET", "FIELD_DESC", "FIELD_DEFAULTVALUE"};
  // The rows each table's own dictionary gives, with the table's place in the whole list.
  auto expected = [&](const std::string& aOnly) {
    TStringList names;
    EXPECT_EQ(Db->TableGetList(names), 0u);
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < names.Count(); ++i) {
      if (!aOnly.empty() && names.Strings(i) != aOnly) continue;
      TnxDataDictionary d;
      EXPECT_EQ(Db->TableGetDictionary(names.Strings(i), "", &d), 0u);
      for (int f = 0; f < d.FieldsDescriptor()->FieldCount(); ++f) {
        TnxFieldDescriptor* fd = d.FieldsDescriptor()->FieldDescriptor(f);
        std::u16string desc = Utf8ToUtf16(fd->Desc());
        if (desc.size() > 128) desc.resize(128);
        rows.push_back({std::to_string(i), names.Strings(i), std::to_string(f), fd->Name(),
                        nxSqlTypeNameOf(fd->FieldType(), fd->DecPl()), std::to_string(fd->Length()),
                        std::to_string(fd->Offset()), Utf16ToUtf8(desc), fd->DefaultValue() ? "'žlutá'" : "<null>"});
      }
    }
    return rows;
  };
  auto f = OpenSys(Proxy, "#FIELDS");
  auto* dic = dynamic_cast<TnxSqlDicTable*>(f.get());
  ASSERT_NE(dic, nullptr);
  const auto whole = AllRows(*f, cols);
  EXPECT_EQ(whole, expected(""));
  // The Czech texts whole, the long description cut to 128 characters.
  EXPECT_EQ(std::count_if(whole.begin(), whole.end(), [](const auto& r) {
              return r[1] == "Kere" && r[3] == "Nazev" && r[7] == "Název" && r[8] == "'žlutá'";
            }), 1);
  EXPECT_EQ(std::count_if(whole.begin(), whole.end(), [&](const auto& r) {
              return r[3] == "Sirka koruny" && r[7] == "Šířka koruny " + std::string(115, 'x');
            }), 1);
  // A table walked whole, then limited to one name: that table's place and dictionary, not the
  // first's.
  for (const std::string& name : {std::string("Kere"), std::string("Stromoradi"), std::string("Trees")}) {
    SCOPED_TRACE(name);
    f = OpenSys(Proxy, "#FIELDS");
    dic = dynamic_cast<TnxSqlDicTable*>(f.get());
    ASSERT_EQ(AllRows(*f, cols), whole);
    dic->SetTableFilter(name);
    std::vector<std::vector<std::string>> one;
    f->Iterate([&](TnxSqlTableProxy* x, void*) {
      std::vector<std::string> r;
      for (const std::string& c : cols)
        r.push_back(x->FieldByName(c)->IsNull() ? "<null>" : VarToStr(x->FieldByName(c)->GetValue()));
      one.push_back(r);
      return true;
    }, nullptr, false, true);
    EXPECT_EQ(one, expected(name));
    EXPECT_FALSE(one.empty());
  }
  f.reset();
  // Made anew with other columns between two listings: the next one shows the new columns.
  Proxy->DeleteTable("Kere");
  make("Kere", {{"Kod", "Kód", nxtWideString}, {"Vyska", "Výška řezu", nxtInt32}, {"Rez", "Řez", nxtNullString}});
  auto again = OpenSys(Proxy, "#FIELDS");
  const auto next = AllRows(*again, cols);
  EXPECT_EQ(next, expected(""));
  EXPECT_EQ(std::count_if(next.begin(), next.end(), [](const auto& r) { return r[1] == "Kere" && r[7] == "Řez"; }), 1);
  // Made anew once more while that listing stays open: a new listing reads the dictionaries as they
  // are now, the open one keeps showing what it read.
  Proxy->DeleteTable("Kere");
  make("Kere", {{"Druh", "Druh keře", nxtNullString}});
  auto third = OpenSys(Proxy, "#FIELDS");
  const auto last = AllRows(*third, cols);
  EXPECT_EQ(last, expected(""));
  EXPECT_EQ(std::count_if(last.begin(), last.end(), [](const auto& r) { return r[1] == "Kere"; }), 1);
  EXPECT_EQ(AllRows(*again, cols), next);
}

TEST_F(SqlSystemTables, FieldsAndIndicesOfManyTablesAreThoseOfTheFiles) {
  namespace fs = std::filesystem;
  TnxServerFolder* folder = Db->Folder();
  auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(250)); };
  const std::vector<std::string> fieldCols = {"TABLE_NAME", "FIELD_INDEX", "FIELD_NAME", "FIELD_TYPE_SQL",
                                              "FIELD_LENGTH", "FIELD_OFFSET", "FIELD_REQUIRED"};
  const std::vector<std::string> indexCols = {"TABLE_NAME", "INDEX_INDEX", "INDEX_NAME", "INDEX_ALLOWSDUPS"};
  auto bool_ = [](bool b) { return std::string(b ? "True" : "False"); };
  // The rows the two lists must show, from the dictionaries an engine reads from a copy of the
  // folder's files.
  auto expected = [&]() {
    TTempFolder copy;
    for (const auto& e : fs::directory_iterator(Folder.Path))
      if (e.is_regular_file() && e.path().extension() != ".cfg")
        fs::copy_file(e.path(), copy.File(e.path().filename().string()));
    TEngine other;
    TnxServerSession* s = other.Session();
    TnxServerDatabase* db = other.Database(s, copy.Path);
    TStringList names;
    EXPECT_EQ(db->TableGetList(names), 0u);
    std::pair<std::vector<std::vector<std::string>>, std::vector<std::vector<std::string>>> r;
    for (int i = 0; i < names.Count(); ++i) {
      TnxDataDictionary d;
      if (db->TableGetDictionary(names.Strings(i), "", &d) != 0) continue;
      for (int f = 0; f < d.FieldsDescriptor()->FieldCount(); ++f) {
        TnxFieldDescriptor* fd = d.FieldsDescriptor()->FieldDescriptor(f);
        r.first.push_back({names.Strings(i), std::to_string(f), fd->Name(), nxSqlTypeNameOf(fd->FieldType(), fd->DecPl()),
                           std::to_string(fd->Length()), std::to_string(fd->Offset()), bool_(fd->Required())});
      }
      if (TnxMainIndicesDescriptor* ix = d.IndicesDescriptor())
        for (int x = 0; x < ix->IndexCount(); ++x)
          r.second.push_back({names.Strings(i), std::to_string(x), ix->IndexDescriptor(x)->Name(),
                              VarToStr(TVariant(ix->IndexDescriptor(x)->Dups() == idAll   ? "YES"
                                                : ix->IndexDescriptor(x)->Dups() == idNone ? "NO"
                                                                                           : "IGNORE NULLS"))});
    }
    TnxAbstractServerObject::Close(s);
    return r;
  };
  // Both lists through a proxy of the database (this session's or another's): forwards, then
  // backwards column by column, then every third row in part; all three must agree.
  auto shown = [&](TnxSqlDatabaseProxy* aProxy) {
    auto fields = OpenSys(aProxy, "#FIELDS");
    const auto forward = AllRows(*fields, fieldCols);
    std::vector<std::string> reversed(fieldCols.rbegin(), fieldCols.rend());
    auto backward = AllRows(*fields, reversed);
    for (auto& r : backward) std::reverse(r.begin(), r.end());
    EXPECT_EQ(backward, forward);
    std::size_t i = 0;
    for (bool ok = fields->First(); ok; ok = fields->Next(), ++i)
      if (i % 3 == 1 && i < forward.size()) {
        EXPECT_EQ(VarToStr(fields->FieldByName("FIELD_NAME")->GetValue()), forward[i][2]) << i;
      }
    EXPECT_EQ(i, forward.size());
    auto indices = OpenSys(aProxy, "#INDICES");
    return std::make_pair(forward, AllRows(*indices, indexCols));
  };
  auto addIndex = [](TnxServerDatabase* aDb, const std::string& aTable, const std::string& aName) {
    auto desc = TnxIndexDescriptor::CreateStandalone(1, aName, 0, &TnxCompKeyDescriptor::ItemClass());
    desc->SetDups(idAll);
    dynamic_cast<TnxCompKeyDescriptor*>(desc->KeyDescriptor())->Add(1, &TnxKeyFieldDescriptor::ItemClass());
    EXPECT_EQ(aDb->TableAddIndex(aTable, "", desc.get(), false), 0u) << LastMessage();
  };
  for (int t = 0; t < 12; ++t) MakeTrees(t % 2 == 0, "Many" + std::to_string(t));
  settle();
  // Every table was built here: the lists open no table file.
  const std::int64_t reads = folder->sfDictionaryFileReads();
  EXPECT_EQ(shown(Proxy), expected());
  EXPECT_EQ(folder->sfDictionaryFileReads(), reads);

  TnxServerSession* second = E.Session(10000, "sadar");
  TnxServerDatabase* secondDb = E.Database(second, Folder.Path);
  TnxSqlDatabaseProxy* secondProxy = nxSqlDatabaseProxyFor(secondDb, 1029, dmDisabled);
  TTempFolder elsewhere;
  fs::copy_file(Folder.File("Many3.nx1"), elsewhere.File("Many3.nx1"));
  struct TStep {
    const char* What;
    std::function<void()> Change;
  };
  const std::vector<TStep> steps = {
      {"a table made here", [&] { MakeTrees(false, "Novy"); }},
      {"a table made in another session",
       [&] {
         TnxSqlFieldDefList defs;
         defs.AddField("Kod", "", nxtInt16, 0, 0, 1, 1, true, dtNull, TVariant(), false, nullptr, nullptr);
         secondProxy->CreateTable(nullptr, "Cizi", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {},
                                  tsPersistent, false, false, false, false, false);
       }},
      {"an index made here", [&] { addIndex(Db, "Many1", "ByName"); }},
      {"an index made in another session", [&] { addIndex(secondDb, "Many2", "ByName"); }},
      {"an index dropped in another session",
       [&] { EXPECT_EQ(secondDb->TableDropIndex("Many1", "", "ByName", 0), 0u) << LastMessage(); }},
      {"a table restructured with a column more",
       [&] {
         TnxDataDictionary old;
         ASSERT_EQ(Db->TableGetDictionary("Many5", "", &old), 0u);
         TnxDataDictionary wider;
         wider.Assign(&old);
         wider.FieldsDescriptor()->AddField("Vyska", "", nxtInt32, 0, 0, false);
         TnxTableMapperDescriptor mapper;
         mapper.MapAllTablesAndFieldsByName(&old, &wider, dlaFail);
         TnxAbstractTaskInfo* task = nullptr;
         ASSERT_EQ(secondDb->TableRestructure("Many5", "", &wider, &mapper, false, task), 0u) << LastMessage();
         bool done = false;
         TnxTaskStatus st;
         while (task->GetStatus(done, st) == 0 && !done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
         EXPECT_EQ(st.tsErrorCode, 0u) << st.tsErrorMessage;
         TnxAbstractServerObject::Free(task);
       }},
      {"a table dropped here", [&] { Proxy->DeleteTable("Many7"); }},
      {"a table dropped in another session", [&] { secondProxy->DeleteTable("Many8"); }},
      {"a table renamed in another session", [&] { EXPECT_EQ(secondDb->TableRename("Many9", "Prejmenovany", ""), 0u); }},
      {"another table's file copied over one behind the server's back",
       [&] { fs::copy_file(Folder.File("Many0.nx1"), Folder.File("Many3.nx1"), fs::copy_options::overwrite_existing); }},
      {"a file put back under a name as another process does it",
       [&] {
         fs::remove(Folder.File("Many3.nx1"));
         fs::copy_file(elsewhere.File("Many3.nx1"), Folder.File("Many3.nx1"));
       }},
      {"a file removed behind the server's back", [&] { fs::remove(Folder.File("Many4.nx1")); }},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    settle();
    (void)shown(Proxy);  // what is kept is used, and old enough to be trusted by the files' times
    step.Change();
    E.Engine->seCloseInactiveTables();
    const auto want = expected();
    EXPECT_EQ(shown(Proxy), want);
    EXPECT_EQ(shown(secondProxy), want);
  }
  nxSqlReleaseDatabaseProxy(secondProxy);
  TnxAbstractServerObject::Close(second);
}

}  // namespace

namespace {

// Every column of every row of "#FIELDS" written into a record the general way (its value through
// SetValue, cut to the room and blanks kept) and straight (WriteValueInto): the record's bytes and
// null flags after each, and how many went straight.
struct TStraightWrites {
  std::size_t Straight = 0, General = 0, Differing = 0;
  std::set<std::string> GeneralColumns;
};
TStraightWrites CompareStraightWrites(TnxSqlTableProxy& aFields, TnxSqlTableProxy& aTarget, bool aNulled = false) {
  TStraightWrites r;
  const auto len = static_cast<std::size_t>(aTarget.RecordLen());
  auto row = [&] {
    for (std::int32_t c = 0; c < aFields.FieldCount(); ++c) {
      auto* from = dynamic_cast<TnxSqlDicField*>(aFields.FieldNC(c));
      TnxSqlFieldProxy* to = aTarget.FieldNC(c);
      aTarget.Insert();
      const TVariant v = from->GetValue();
      if (v.IsNull() || v.IsEmpty()) to->SetFieldToNull();
      else to->SetValue(v, true, false);
      const std::vector<std::uint8_t> general(aTarget.RecordBuffer(), aTarget.RecordBuffer() + len);
      aTarget.Insert();
      // The field stands null after Insert; the writer's caller sets its flag.
      std::fill(to->GetFieldBuffer(), to->GetFieldBuffer() + to->FieldBufferLength(), std::uint8_t(0x5A));
      const TnxSqlDicField::TWritten w = from->WriteValueInto(to);
      if (w == TnxSqlDicField::wvRefused) {
        ++r.General;
        r.GeneralColumns.insert(from->Name());
        continue;
      }
      if (w == TnxSqlDicField::wvNull) to->SetFieldToNull();
      else aTarget.FieldsDescriptor()->SetRecordFieldNull(to->Index(), aTarget.RecordBuffer(), false);
      // A null leaves the bytes as Insert made them.
      if (w == TnxSqlDicField::wvNull)
        std::fill(to->GetFieldBuffer(), to->GetFieldBuffer() + to->FieldBufferLength(), std::uint8_t(0));
      ++r.Straight;
      if (std::vector<std::uint8_t>(aTarget.RecordBuffer(), aTarget.RecordBuffer() + len) != general) {
        ++r.Differing;
        ADD_FAILURE() << from->Name() << " = " << (v.IsNull() ? std::string("<null>") : VarToStr(v));
      }
    }
  };
  if (aNulled) {
    aFields.First();
    aFields.NullRecord();
    row();
  } else {
    for (bool ok = aFields.First(); ok; ok = aFields.Next()) row();
  }
  return r;
}

}  // namespace

// A plain query copies the system table's numbers, logical values and ASCII texts straight into its
// result's record: the bytes and null flags must be those the value written through SetValue gives,
// in columns as wide as the system table's and in narrower ones that cut the texts (blanks at the
// end of a text that fits are kept, beyond the room they go); texts beyond ASCII take the general
// way, and so does every column of a table served from its cache.
TEST_F(SqlSystemTables, ValuesWrittenStraightAreThoseTheirVariantsWrite) {
  TnxSqlFieldDefList defs;
  defs.AddField("Id", "Cislo aleje   ", nxtInt32, 0, 0, 1, 1, true, dtNull, TVariant(), false, nullptr, nullptr);
  defs.AddField("Nazev", std::string(140, 'd'), nxtWideString, 20, 0, 1, 1, false, dtLiteral,
                TVariant(std::string("lipa  ")), false, nullptr, nullptr);
  defs.AddField("Poznamka", "Poznámka ke stromu", nxtNullString, 30, 0, 1, 1, false, dtLiteral,
                TVariant(std::string("žlutá")), false, nullptr, nullptr);
  defs.AddField("Sirka", "", nxtDouble, 0, 0, 1, 1, false, dtLiteral, TVariant(1.5), false, nullptr,
                nullptr);
  Proxy->CreateTable(nullptr, "Aleje", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                     false, false, false, false);
  MakeTrees(true, "Trees");
  auto fields = OpenSys(Proxy, "#FIELDS");
  // A result of the system table's own columns, and one whose texts hold four units.
  std::unique_ptr<TnxSqlFieldDefList> same = fields->ExtractFieldDef();
  TnxSqlFieldDefList narrow;
  for (std::int32_t c = 0; c < fields->FieldCount(); ++c) {
    TnxSqlFieldProxy* f = fields->FieldNC(c);
    narrow.AddField(f->Name(), "", f->GetType(), f->GetType() == nxtWideString ? 4 : f->GetSize(), 0, 1, 1, false,
                    dtNull, TVariant(), false, nullptr, nullptr);
  }
  for (TnxSqlFieldDefList* shape : {same.get(), &narrow}) {
    SCOPED_TRACE(shape == &narrow ? "narrow" : "same");
    std::unique_ptr<TnxSqlTableProxy> target(Proxy->CreateTemporaryTableWithoutIndex(nullptr, *shape));
    const TStraightWrites w = CompareStraightWrites(*fields, *target);
    EXPECT_EQ(w.Differing, 0u);
    // Seven rows of 25 columns; only the Czech description and default and the locale's names
    // (which the engine may give beyond ASCII) go the general way.
    EXPECT_EQ(w.Straight + w.General, 7u * 25u);
    EXPECT_GT(w.Straight, 6u * 20u);
    EXPECT_TRUE(w.GeneralColumns.count("FIELD_DESC"));
    EXPECT_TRUE(w.GeneralColumns.count("FIELD_DEFAULTVALUE"));
    EXPECT_FALSE(w.GeneralColumns.count("FIELD_NAME"));
    EXPECT_FALSE(w.GeneralColumns.count("FIELD_INDEX"));
    EXPECT_FALSE(w.GeneralColumns.count("FIELD_REQUIRED"));
    // After NullRecord every column is written null.
    const TStraightWrites nulled = CompareStraightWrites(*fields, *target, true);
    EXPECT_EQ(nulled.Differing, 0u);
    EXPECT_EQ(nulled.Straight, 25u);
  }
  // Served from its cache (the inner side of a join), the table's values are the cache's.
  auto* dic = dynamic_cast<TnxSqlDicTable*>(fields.get());
  ASSERT_NE(dic, nullptr);
  dic->ForceCache();
  dic->FillCache();
  ASSERT_TRUE(dic->Cached());
  std::unique_ptr<TnxSqlTableProxy> target(Proxy->CreateTemporaryTableWithoutIndex(nullptr, *same));
  const TStraightWrites cached = CompareStraightWrites(*fields, *target);
  EXPECT_EQ(cached.Straight, 0u);
  EXPECT_EQ(cached.General, 7u * 25u);
}
