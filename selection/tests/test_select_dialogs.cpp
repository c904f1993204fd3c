// The statements of the selection dialogs on the embedded engine, against SQLite asked the same
// over the same rows: the basic selection's conditions, the filter over the internal databases,
// the return of a kept selection; the storing, overwriting, listing and deleting of kept
// selections, with a copy that fails; filters that are not one condition.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QTreeWidget>

#include <map>
#include <set>
#include <tuple>

#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"
#include "base/R_Conv.h"
#include "rtl/Format.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "selection/Dlg_SelectBasic.h"
#include "selection/Dlg_SelectInternalDb.h"
#include "selection/Dlg_SelectLoad.h"
#include "selection/R_FoundSet.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Msg.h"


namespace korvi {
namespace dialogstest {

using TKey = std::tuple<int, int, int, int>;
using TKeySet = std::set<TKey>;

TKey KeyOf(const TGrfIdt& I) { return {I.Kind, I.Level, I.Specif, I.Number}; }

TKeySet Members(const Ref<ISelectFile>& S) {
  TKeySet r;
  S->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double) { r.insert(KeyOf(I)); });
  return r;
}

std::map<TKey, double> Clips(const Ref<ISelectFile>& S) {
  std::map<TKey, double> r;
  S->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double C) { r[KeyOf(I)] = C; });
  return r;
}

// SQLite with the same rows, asked the statements in its dialect.
class TLite {
public:
  TLite() { sqlite3_open(":memory:", &FDb); }
  ~TLite() { sqlite3_close(FDb); }
  void Exec(const std::string& Sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << Sql << ": " << (err ? err : "");
  }
  TKeySet Keys(const std::string& Sql) {
    TKeySet r;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &st, nullptr), SQLITE_OK) << Sql << ": " << sqlite3_errmsg(FDb);
    while (st && sqlite3_step(st) == SQLITE_ROW)
      r.insert({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2), sqlite3_column_int(st, 3)});
    sqlite3_finalize(st);
    return r;
  }

private:
  sqlite3* FDb = nullptr;
};

// SQLite compares the timestamps as their texts, which sort as the times do.
std::string ToSqlite(std::string Condition) { return StringReplaceAll(Condition, "TIMESTAMP '", "'"); }

std::string Stamp(TDateTime T) {
  const std::string l = SqlTimestampLiteral(T);  // TIMESTAMP 'YYYY-MM-DD HH:NN:SS'
  return l.substr(l.find('\''));
}

const TjivFields InternalFields = {
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh objektu"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("Druh", "", jivAnsiString, 20, fmData, "Druh dřeviny"),
    TjivField::Make("Vyska", "", jivInt32, 0, fmData, "Výška"),
};
const TjivIndices InternalIndices = {TjivIndex{"Idt", "Kind;Level;Specif;Number", "Objekt", true, true}};

class SelectDialogs : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Site.SessionName = "eng";
    Site.Active = TJivFullName::Make("DATA", "Zelen", "");
    Site.Work = Site.Active;
    Site.Current = [this] { return Current; };
    Site.SetCurrent = [this](const Ref<ISelectFile>& S) { Current = S; };
  }
  void TearDown() override {
    Current = nullptr;
    if (Grf) Grf->Close();
    Grf = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  void Run(const std::string& Sql) {
    Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", Sql, 60000);
    ASSERT_TRUE(q && Mgr->LastError() == jivNone) << Sql << ": " << Mgr->LastErrorStr();
    q->Close();
  }

  // Count points over levels 1 to 4, created and updated by users 1 to 3 on days of January;
  // the same rows in SQLite's table Zelen.
  void MakeGrf(int Count) {
    TJivError e;
    Grf = TGrfFile::Open("DATA", "Zelen", "", true, e);
    ASSERT_TRUE(Grf) << e.ToString();
    Lite.Exec("CREATE TABLE Zelen(Kind INT, Level INT, Specif INT, Number INT, CreationTime TEXT, CreationUser INT, "
              "UpdateTime TEXT, UpdateUser INT)");
    for (int i = 1; i <= Count; ++i) {
      auto p = MakeRef<TObjPoint>();
      p->SetOrigin(TMapCoordF{700000.0 + i, 1000000.0 + i});
      const TGrfIdt idt = TGrfIdt::Make(1, static_cast<std::uint16_t>(1 + i % 4), i % 3, i);
      p->SetIdt(idt);
      ASSERT_TRUE(Grf->ObjectInsert(p, true)) << i;
      const TDateTime created = EncodeDateTime(2026, 1, 1 + i % 28, i % 24, (7 * i) % 60, 0, 0);
      const TDateTime updated = created + (i % 5);
      const int cu = 1 + i % 3, uu = 1 + (i / 3) % 3;
      Run(Format("UPDATE \"Zelen\" SET CreationTime = %s, CreationUser = %d, UpdateTime = %s, UpdateUser = %d "
                 "WHERE Number = %d",
                 SqlTimestampLiteral(created), cu, SqlTimestampLiteral(updated), uu, i));
      Lite.Exec(Format("INSERT INTO Zelen VALUES(%d,%d,%d,%d,%s,%d,%s,%d)", int(idt.Kind), int(idt.Level),
                       int(idt.Specif), int(idt.Number), Stamp(created), cu, Stamp(updated), uu));
    }
  }

  // An internal database of a level: the work table's name and the suffix, and its rows.
  void MakeInternalDb(const std::string& Suffix, std::uint16_t Level, const TjivFields& Fields) {
    const std::string table = "Zelen" + Suffix;
    ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", table, "", Fields, InternalIndices, TjivTableInfo{}, true, ""))
        << Mgr->LastErrorStr();
    TGrfAppDatabaseRec rec;
    rec.LevelNumber = Level;
    rec.SuffixName = Suffix;
    rec.FieldDef = Fields;
    Databases.push_back(rec);
    const bool tall = Fields.size() == InternalFields.size();
    Lite.Exec("CREATE TABLE " + table + "(Kind INT, Level INT, Specif INT, Number INT, Druh TEXT" +
              (tall ? ", Vyska INT)" : ")"));
    const char* kinds[] = {"Javor mleč", "Lípa", "Jasan", "Javor klen", "O'Neillův buk"};
    for (int i = 1; i <= 40; ++i) {
      if (1 + i % 4 != Level) continue;
      const std::string druh = SqlQuotedText(kinds[i % 5]);
      const std::string values = Format("1, %d, %d, %d, %s", int(Level), i % 3, i, druh) +
                                 (tall ? Format(", %d", (i * 7) % 23) : std::string());
      Run("INSERT INTO \"" + table + "\" VALUES(" + values + ")");
      Lite.Exec("INSERT INTO " + table + " VALUES(" + values + ")");
    }
  }

  Ref<IGrfFile> Grf;
  TLite Lite;
  TSelectSite Site;
  Ref<ISelectFile> Current;
  TGrfAppDatabaseRecs Databases;
};

TEST_F(SelectDialogs, BasicConditionsSelectWhatSQLiteSelects) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(120));
  struct TCase {
    const char* Name;
    TBasicCriteria C;
  };
  std::vector<TCase> cases(7);
  cases[0].Name = "everything";
  cases[1].Name = "levels 2 and 4";
  cases[1].C.Levels = std::vector<std::int32_t>{2, 4};
  cases[2].Name = "kind points and texts";
  cases[2].C.Kinds = std::vector<std::int32_t>{1, 4};
  cases[3].Name = "created within a week, by users 1 and 3";
  cases[3].C.CreationFrom = EncodeDateTime(2026, 1, 5, 0, 0, 0, 0);
  cases[3].C.CreationTo = EncodeDateTime(2026, 1, 12, 12, 30, 0, 0);
  cases[3].C.CreationUsers = std::vector<std::int32_t>{1, 3};
  cases[4].Name = "updated since a moment that one object was updated at";
  cases[4].C.UpdateFrom = EncodeDateTime(2026, 1, 1 + 17 % 28, 17, (7 * 17) % 60, 0, 0) + 17 % 5;
  cases[5].Name = "updated until, by user 2, on level 1";
  cases[5].C.UpdateTo = EncodeDateTime(2026, 1, 20, 0, 0, 0, 0);
  cases[5].C.UpdateUsers = std::vector<std::int32_t>{2};
  cases[5].C.Levels = std::vector<std::int32_t>{1};
  cases[6].Name = "no user checked of a mixed tree";
  cases[6].C.CreationUsers = std::vector<std::int32_t>{7};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string condition = BasicSelectCondition(c.C);
    Ref<ISelectFile> found = NewFoundSet(Site, Site.Active);
    found->InsertAll(Site.Active, condition);
    const TKeySet want = Lite.Keys("SELECT Kind, Level, Specif, Number FROM Zelen WHERE " + ToSqlite(condition));
    EXPECT_EQ(Members(found), want) << condition;
  }
  EXPECT_FALSE(Lite.Keys("SELECT Kind, Level, Specif, Number FROM Zelen WHERE " +
                         ToSqlite(BasicSelectCondition(cases[4].C)))
                   .empty())
      << "the bound at an object's own time takes that object";

  // The texts the engine is given.
  EXPECT_EQ(BasicSelectCondition({}), "(Kind<128)");
  TBasicCriteria lines;
  lines.Kinds = std::vector<std::int32_t>{2};
  EXPECT_EQ(BasicSelectCondition(lines), "(Kind<128)and(Kind in (2))");
  EXPECT_EQ(BasicSelectCondition(cases[3].C),
            "(Kind<128)and(CreationTime >= TIMESTAMP '2026-01-05 00:00:00')"
            "and(CreationTime <= TIMESTAMP '2026-01-12 12:30:00')and(CreationUser in (1,3))");
}

TEST_F(SelectDialogs, TheInternalDatabaseFilterSelectsWhatSQLiteSelects) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(40));
  ASSERT_NO_FATAL_FAILURE(MakeInternalDb("_S5", 2, InternalFields));
  ASSERT_NO_FATAL_FAILURE(MakeInternalDb("_S7", 3, InternalFields));
  // Level 4 keeps no height: a filter built on the height passes it over.
  TjivFields shortFields(InternalFields.begin(), InternalFields.begin() + 5);
  ASSERT_NO_FATAL_FAILURE(MakeInternalDb("_S9", 4, shortFields));
  Site.Databases = [this] { return Databases; };
  const auto all = [](std::uint16_t) { return true; };
  struct TCase {
    std::string Filter;
    bool Typed;
    std::vector<std::string> Used;
    std::vector<std::string> Tables;  // where SQLite looks
    int Warnings;
  };
  const std::vector<TCase> cases = {
      {"Vyska > 10", false, {"Vyska"}, {"Zelen_S5", "Zelen_S7"}, 0},
      {"Druh LIKE 'Javor%'", false, {"Druh"}, {"Zelen_S5", "Zelen_S7", "Zelen_S9"}, 0},
      {"Druh = 'O''Neillův buk'", false, {"Druh"}, {"Zelen_S5", "Zelen_S7", "Zelen_S9"}, 0},
      {"(Vyska BETWEEN 3 AND 8) OR (Druh = 'Lípa')", false, {"Vyska", "Druh"}, {"Zelen_S5", "Zelen_S7"}, 0},
      // Typed by hand every database is asked; the one without the field answers with an error.
      {"Vyska < 5", true, {}, {"Zelen_S5", "Zelen_S7"}, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Filter);
    Ref<ISelectFile> found = NewFoundSet(Site, Site.Work);
    std::vector<std::string> warnings;
    ASSERT_TRUE(SelectByInternalDb(Site, found, c.Filter, c.Typed, c.Used, all, warnings));
    TKeySet want;
    for (const std::string& t : c.Tables)
      for (const TKey& k : Lite.Keys("SELECT Kind, Level, Specif, Number FROM " + t + " WHERE " + c.Filter))
        want.insert(k);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(Members(found), want);
    EXPECT_EQ(static_cast<int>(warnings.size()), c.Warnings);
    for (const auto& [k, clip] : Clips(found)) EXPECT_EQ(clip, 1.0);
  }
  // A level the dialog does not accept is not asked.
  Ref<ISelectFile> found = NewFoundSet(Site, Site.Work);
  std::vector<std::string> warnings;
  ASSERT_TRUE(SelectByInternalDb(Site, found, "Vyska >= 0", false, {"Vyska"},
                                 [](std::uint16_t L) { return L == 3; }, warnings));
  EXPECT_EQ(Members(found), Lite.Keys("SELECT Kind, Level, Specif, Number FROM Zelen_S7"));
}

TEST_F(SelectDialogs, AFilterThatIsNotOneConditionIsRefusedAndRunsNothing) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(20));
  ASSERT_NO_FATAL_FAILURE(MakeInternalDb("_S5", 2, InternalFields));
  Site.Databases = [this] { return Databases; };
  const int rows = Mgr->TableOpen("eng", "DATA", "Zelen_S5", "")->GetRecordCount();
  ASSERT_GT(rows, 0);
  for (const std::string& f : {std::string("Vyska > 1; DELETE FROM \"Zelen_S5\""),
                               std::string("Vyska > 1) OR (1 = 1"),
                               std::string("Vyska > 1 UNION SELECT * FROM \"Zelen_S5\""),
                               std::string("Vyska >"), std::string("   ")}) {
    SCOPED_TRACE(f);
    std::string error;
    EXPECT_FALSE(IsOneSqlCondition(f, error));
    Ref<ISelectFile> found = NewFoundSet(Site, Site.Work);
    std::vector<std::string> warnings;
    EXPECT_FALSE(SelectByInternalDb(Site, found, f, true, {}, [](std::uint16_t) { return true; }, warnings));
    EXPECT_EQ(found->Count(), 0);
  }
  EXPECT_EQ(Mgr->TableOpen("eng", "DATA", "Zelen_S5", "")->GetRecordCount(), rows) << "nothing ran";
  std::string error;
  for (const char* ok : {"Vyska > 1", "(Druh LIKE 'J%') AND NOT (Vyska IN (1, 2))", "Number IN (SELECT Number FROM x)"})
    EXPECT_TRUE(IsOneSqlCondition(ok, error)) << ok << ": " << error;
}

TEST_F(SelectDialogs, FieldsOfSeveralDatabasesAreOfferedOnceWithTheirLevels) {
  TGrfAppDatabaseRec a, b, c;
  a.LevelNumber = 5;
  a.FieldDef = InternalFields;
  b.LevelNumber = 7;
  b.FieldDef = {InternalFields[4], TjivField::Make("Obvod", "", jivInt32, 0, fmData, "Obvod"),
                TjivField::Make("Popis", "", jivAnsiString, 0, fmCalculated, "Popis")};
  TWizardField hidden;
  hidden.Name = "Obvod";
  hidden.Visible = wvNever;
  b.WizardDef = {hidden};
  c.LevelNumber = 9;  // not accepted
  c.FieldDef = {TjivField::Make("Jen9", "", jivInt32, 0, fmData, "Jen 9")};
  TjivFields fields;
  TWizardFields wizards;
  CollectInternalDbFields({a, b, c}, [](std::uint16_t L) { return L != 9; }, fields, wizards);
  std::map<std::string, std::string> captions;
  for (const TjivField& f : fields) captions[f.Name] = f.Caption;
  EXPECT_EQ(fields.size(), wizards.size());
  EXPECT_EQ(captions.size(), 6u) << "the six fields of level 5; hidden, calculated and refused ones are not offered";
  EXPECT_EQ(captions["Druh"], "Druh dřeviny (5,7)");
  EXPECT_EQ(captions["Vyska"], "Výška (5)");
}

TEST_F(SelectDialogs, KeptSelectionsAreStoredListedLoadedAndDeleted) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(30));
  Current = NewFoundSet(Site, Site.Active);
  for (int n : {3, 5, 8, 13}) Current->Insert(TGrfIdt::Make(1, static_cast<std::uint16_t>(1 + n % 4), n % 3, n), 0.25 * (n % 4));
  const TKeySet first = Members(Current);
  int asked = 0;
  const auto yes = [&] { ++asked; return true; };
  const auto no = [&] { ++asked; return false; };

  ASSERT_EQ(StoreSelection(Site, Current, "stromy", yes), TStoreResult::Stored);
  EXPECT_EQ(asked, 0) << "a new name asks nothing";
  ASSERT_TRUE(IsSelectionTable("eng", "DATA", "_SAVE_Zelen_stromy"));
  std::vector<TKeptSelection> kept = KeptSelections("eng", "DATA", "Zelen");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Name, "stromy");
  EXPECT_EQ(kept[0].Count, 4);
  EXPECT_TRUE(KeptSelections("eng", "DATA", "Jine").empty()) << "another file of the database keeps its own";

  // Overwriting: declined keeps the old one, accepted replaces it; no table is left over.
  Ref<ISelectFile> second = NewFoundSet(Site, Site.Active);
  second->Insert(TGrfIdt::Make(1, 2, 1, 1), 1);
  EXPECT_EQ(StoreSelection(Site, second, "stromy", no), TStoreResult::Declined);
  EXPECT_EQ(Members(TSelectFile::Open("eng", "DATA", "_SAVE_Zelen_stromy", "Zelen", "")), first);
  EXPECT_EQ(StoreSelection(Site, second, "stromy", yes), TStoreResult::Stored);
  EXPECT_EQ(Members(TSelectFile::Open("eng", "DATA", "_SAVE_Zelen_stromy", "Zelen", "")), Members(second));
  EXPECT_EQ(asked, 2);

  // A copy that fails half way keeps the kept selection and leaves no table behind.
  TStringList before;
  Mgr->TableList("eng", "DATA", before);
  const TSelectionCopy broken = [](const Ref<ISelectFile>& From, const std::string& S, const std::string& D,
                                   const std::string& To) {
    CopySelectionTable(From, S, D, To);
    return false;
  };
  EXPECT_EQ(StoreSelection(Site, Current, "stromy", yes, broken), TStoreResult::Failed);
  EXPECT_EQ(Members(TSelectFile::Open("eng", "DATA", "_SAVE_Zelen_stromy", "Zelen", "")), Members(second));
  TStringList after;
  Mgr->TableList("eng", "DATA", after);
  EXPECT_EQ(after.Count(), before.Count());

  // A name held by another table, a name the engine refuses.
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "_SAVE_Zelen_cizi", "", InternalFields, InternalIndices, TjivTableInfo{},
                               true, ""));
  EXPECT_EQ(StoreSelection(Site, Current, "cizi", yes), TStoreResult::NameTaken);
  EXPECT_EQ(StoreSelection(Site, Current, "a.b.c", yes), TStoreResult::InvalidName);
  EXPECT_FALSE(DeleteKeptSelection("eng", "DATA", "Zelen", "cizi")) << "only selections are deleted from here";
  EXPECT_TRUE(Mgr->TableExists("eng", "DATA", "_SAVE_Zelen_cizi"));

  // The prefix in other letters is the same prefix.
  ASSERT_EQ(StoreSelection(Site, Current, "b", yes), TStoreResult::Stored);
  ASSERT_TRUE(Mgr->TableRename("eng", "DATA", "_SAVE_Zelen_b", "_save_zelen_b"));
  std::set<std::string> names;
  for (const TKeptSelection& k : KeptSelections("eng", "DATA", "Zelen")) names.insert(k.Name);
  EXPECT_EQ(names, (std::set<std::string>{"b", "stromy"}));

  // Loading brings back the members whose objects still exist, with their clip values; SQLite
  // runs the same statement over the same rows.
  Run("DELETE FROM \"Zelen\" WHERE Number = 8");
  Lite.Exec("DELETE FROM Zelen WHERE Number = 8");
  Lite.Exec("CREATE TABLE \"_save_zelen_b\"(Id INT, Kind INT, Level INT, Specif INT, Number INT, Clip REAL)");
  Lite.Exec("CREATE TABLE \"found\"(Id INT, Kind INT, Level INT, Specif INT, Number INT, Clip REAL)");
  int id = 0;
  for (const auto& [k, clip] : Clips(Current))
    Lite.Exec(Format("INSERT INTO \"_save_zelen_b\" VALUES(%d,%d,%d,%d,%d,%s)", ++id, std::get<0>(k), std::get<1>(k),
                     std::get<2>(k), std::get<3>(k), FloatToStrDot(clip, 3)));
  Ref<ISelectFile> found = NewFoundSet(Site, Site.Active);
  Run(LoadSelectionStatement(found->FetchTableName(), "_save_zelen_b", "Zelen"));
  Lite.Exec(LoadSelectionStatement("found", "_save_zelen_b", "Zelen"));
  const TKeySet back = Lite.Keys("SELECT Kind, Level, Specif, Number FROM found");
  EXPECT_EQ(Members(found), back);
  EXPECT_EQ(back.size(), 3u) << "the deleted object stays away";
  for (const auto& [k, clip] : Clips(found)) EXPECT_DOUBLE_EQ(clip, Clips(Current).at(k));

  EXPECT_TRUE(DeleteKeptSelection("eng", "DATA", "Zelen", "stromy"));
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "_SAVE_Zelen_stromy"));
}

TEST_F(SelectDialogs, TheFoundSetMeetsTheCurrentSelection) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(12));
  auto of = [&](std::initializer_list<int> Numbers) {
    Ref<ISelectFile> s = NewFoundSet(Site, Site.Active);
    for (int n : Numbers) s->Insert(TGrfIdt::Make(1, static_cast<std::uint16_t>(1 + n % 4), n % 3, n), 1);
    return s;
  };
  Current = of({1, 2, 3});
  Ref<ISelectFile> f = of({3, 4});
  CombineFoundSet(Site, f, TSetOperation::Disjunction);
  EXPECT_EQ(f->Count(), 4);
  f = of({3, 4});
  CombineFoundSet(Site, f, TSetOperation::Conjunction);
  EXPECT_EQ(Members(f), Members(of({3})));
  Current = NewFoundSet(Site, Site.Active);
  f = of({3, 4});
  CombineFoundSet(Site, f, TSetOperation::Conjunction);
  EXPECT_EQ(f->Count(), 0) << "an intersection with an empty selection is empty";
  // Nothing found keeps the dialog open and the current selection as it was.
  const Ref<ISelectFile> before = Current;
  EXPECT_FALSE(ApplyFoundSet(Site, f, TSetOperation::New));
  EXPECT_EQ(Current.get(), before.get());

  EXPECT_EQ(FoundQuestion(1234, false), "Nalezeno 1234 objektů. Ustavit je jako nový výběr?");
  const std::string grouped = FoundQuestion(1234, true);
  EXPECT_EQ(grouped.rfind("Nalezeno 1", 0), 0u);
  EXPECT_NE(grouped.find("234 objektů. Ustavit je jako nový výběr?"), std::string::npos);
  EXPECT_EQ(grouped.find("1234"), std::string::npos) << "the digits are grouped";
}

TEST_F(SelectDialogs, TheBasicDialogsTreesGiveTheCriteria) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(9));
  // Two levels under the groups "Biologické\\Stromy", one beside them.
  auto levels = MakeRef<TObjLevels>();
  levels->AddLevel(30, "Biologické\\Stromy\\Solitérní strom");
  levels->AddLevel(40, "Biologické\\Stromy\\Skupina stromů");
  levels->AddLevel(80, "Trávník");
  Site.ActiveLevels = [levels]() -> Ref<INVLevels> { return levels; };
  TSelectBasicDlg dlg(nullptr, Site);
  auto find = [](QTreeWidget* T, const char* Text) {
    const QList<QTreeWidgetItem*> f = T->findItems(QString::fromUtf8(Text), Qt::MatchExactly | Qt::MatchRecursive);
    return f.isEmpty() ? nullptr : f.first();
  };
  QTreeWidgetItem* level = find(dlg.LevelTree(), "30 Solitérní strom");
  ASSERT_TRUE(level);
  ASSERT_TRUE(level->parent());
  EXPECT_EQ(level->parent()->text(0).toStdString(), "Stromy");
  EXPECT_EQ(level->parent(), find(dlg.LevelTree(), "40 Skupina stromů")->parent()) << "one group node for both";
  EXPECT_EQ(level->parent()->parent()->text(0).toStdString(), "Biologické");

  std::optional<TBasicCriteria> c = dlg.Criteria();
  ASSERT_TRUE(c);
  EXPECT_EQ(BasicSelectCondition(*c), "(Kind<128)") << "everything checked adds nothing";

  find(dlg.KindTree(), "Linie")->setCheckState(0, Qt::Unchecked);
  level->parent()->setCheckState(0, Qt::Unchecked);  // the group takes both its levels
  c = dlg.Criteria();
  ASSERT_TRUE(c);
  EXPECT_EQ(*c->Kinds, (std::vector<std::int32_t>{1, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(*c->Levels, (std::vector<std::int32_t>{80}));
  EXPECT_FALSE(c->CreationUsers);

  // Every user of the creation tree unchecked: its root is unchecked and Ok is refused.
  QTreeWidgetItem* users = dlg.CreationUsersTree()->topLevelItem(0);
  ASSERT_GT(users->childCount(), 0) << "the users who made the objects are offered";
  for (int i = 0; i < users->childCount(); ++i) users->child(i)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(users->checkState(0), Qt::Unchecked);
  EXPECT_FALSE(dlg.Criteria());
}

}  // namespace dialogstest
}  // namespace korvi
