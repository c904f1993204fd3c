// Code changes of an attached file on the embedded engine: the rules of each code type, a run over
// a primary database whose records afterwards equal SQLite's after the same UPDATE statements, the
// right checked by the run itself, codes without a bit in a bit set skipped with a progress line,
// tables without changes passed over, and a change file that does not open.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/codes/R_CodeChangeRules.h"
#include "layers/grf/codes/S_GrfCodeChanges.h"
#include "layers/grf/codes/D_CodeChanges.h"
#include "ui/R_Msg.h"

#include <QPushButton>
#include <QTest>
#include <map>
#include "ui/tests/UiTestUtils.h"
#include <QTreeWidget>

#include "cmake/ProgramPaths.h"

const char* const korvi::vizertest::kVizerServerProgram = KORVI_SERVER_PROGRAM;

namespace korvi {
namespace {

TEST(CodeChangeRules, CodeSet) {
  struct Case {
    std::int64_t V, Old, New, Want;
    bool Changed;
  };
  const auto B = [](std::initializer_list<int> codes) {
    std::int64_t v = 0;
    for (int c : codes) v |= std::int64_t{1} << c;
    return v;
  };
  const Case cases[] = {
      {B({2, 5}), 2, 7, B({5, 7}), true},
      {B({2, 5}), 3, 7, B({2, 5}), false},
      {B({2, 5}), 2, 5, B({5}), true},
      {B({0, 62}), 62, 0, B({0}), true},
      {B({0}), 0, 62, B({62}), true},
      {B({2}), 2, 63, B({2}), false},   // no bit for 63
      {B({2}), -1, 2, B({2}), false},   // no bit for a negative code
      {B({2}), 2, -5, B({2}), false},
      {B({2}) | std::int64_t(std::uint64_t{1} << 63), 2, 3, B({3}), true},  // the sign bit is no member
  };
  for (const Case& c : cases) {
    std::int64_t v = c.V;
    EXPECT_EQ(CodeSetApply(v, c.Old, c.New), c.Changed) << c.V << " " << c.Old << "->" << c.New;
    EXPECT_EQ(v, c.Want) << c.V << " " << c.Old << "->" << c.New;
  }
}

TEST(CodeChangeRules, CodeText) {
  struct Case {
    const char* Text;
    std::int64_t Old, New;
    const char* Want;
  };
  const Case cases[] = {
      {";3;17;", 17, 20, ";3;20;"},
      {";3;17;", 1, 2, ";3;17;"},
      {";17;", 1, 2, ";17;"},         // only between two ";"
      {"17;", 17, 2, "17;"},
      {";1;1;1;", 1, 9, ";9;1;9;"},   // left to right without overlap, as REPLACE does
      {";5;x;5;", 5, 1234567890123, ";1234567890123;x;1234567890123;"},
      {"", 1, 2, ""},
      {";-4;", -4, 4, ";4;"},
  };
  for (const Case& c : cases) {
    bool changed = true;
    const std::string r = CodeTextApply(c.Text, c.Old, c.New, changed);
    EXPECT_EQ(r, c.Want) << c.Text;
    EXPECT_EQ(changed, r != c.Text) << c.Text;
  }
}

TEST(CodeChangeRules, FilterQuotesTheFieldName) {
  EXPECT_EQ(CodeFieldFilter("Druh", 12), "\"Druh\"=12");
  EXPECT_EQ(CodeFieldFilter("a\"b", -3), "\"a\"\"b\"=-3");
}

// The primary database "Park_Str": a key, two single-code fields, a bit set and a code list.
const TjivFields ParkFields = MakeJivFields({
    TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("Druh", "", jivInt64, 0, fmData, "Druh"),
    TjivField::Make("Firma", "", jivInt64, 0, fmData, "Firma"),
    TjivField::Make("Zasahy", "", jivInt64, 0, fmData, "Zásahy"),
    TjivField::Make("Seznam", "", jivAnsiString, 60, fmData, "Seznam"),
    TjivField::Make("Pozn", "", jivAnsiString, 20, fmData, "Poznámka"),
});
const TjivIndices ParkIndices =
    MakeJivIndices({TjivIndex::Make("Id", "Id", "Číslo", true, true, false, false)});

TWizardField Wiz(const std::string& Name, TWizardDataType T, const std::string& Params) {
  TWizardField w;
  w.Name = Name;
  w.DataType = T;
  w.Params = Params;
  return w;
}

TGrfAppDatabaseRec ParkReg() {
  TGrfAppDatabaseRec r;
  r.LevelNumber = 1;
  r.SuffixName = "_Str";
  r.Version = TVersion(0x0100);
  r.RecordSize = JivFieldsDataSize(ParkFields);
  r.FieldDef = ParkFields;
  r.IndexDef = ParkIndices;
  r.WizardDef = {Wiz("Id", wtUnchanged, ""), Wiz("Druh", wtCodeBook, "Druhy"), Wiz("Firma", wtCompany, "Firmy"),
                 Wiz("Zasahy", wtCodeSet, "Zasahy"), Wiz("Seznam", wtCodeText, "Druhy"),
                 Wiz("Pozn", wtUnchanged, "")};
  return r;
}

struct Row {
  std::int32_t Id = 0;
  std::int64_t Druh = 0, Firma = 0, Zasahy = 0;
  std::string Seznam;
  bool NoDruh = false;  // the single code left null
  friend bool operator==(const Row&, const Row&) = default;
};

std::ostream& operator<<(std::ostream& o, const Row& r) {
  return o << r.Id << "|" << r.Druh << "|" << r.Firma << "|" << r.Zasahy << "|" << r.Seznam;
}

class CodeChanges : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
  }
  void TearDown() override {
    File = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  TjivTableInfo Info() const {
    TjivTableInfo i = EmptyJivTableInfo;
    i.FileType = ftAppDatabase;
    i.Version = TVersion(0x0100);
    i.RecordSize = JivFieldsDataSize(ParkFields);
    i.Owner = Asc->Owner;
    i.AppName = Asc->Name;
    return i;
  }

  void MakeTable(const std::vector<Row>& Rows, const TjivIndices& Indices = ParkIndices) {
    TJivError e;
    File = TJivFile::Open(Session, "DATA", "Park_Str", "", ParkFields, Indices, Info(),
                          TjivTableOpenOptions{ooCanCreate}, e);
    ASSERT_TRUE(File) << JivErrorText(e);
    Ref<IjivTable> t = QueryInterface<IjivTable>(File->FetchDataSource());
    ASSERT_TRUE(t);
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(t->GetRecordSize()), 0);
    for (const Row& r : Rows) {
      t->RecordNull(buf.data());
      t->SetValue(buf.data(), 0, TjivValue(r.Id));
      if (!r.NoDruh) t->SetValue(buf.data(), 1, TjivValue(r.Druh));
      t->SetValue(buf.data(), 2, TjivValue(r.Firma));
      t->SetValue(buf.data(), 3, TjivValue(r.Zasahy));
      t->SetValue(buf.data(), 4, TjivValue(r.Seznam));
      t->SetValue(buf.data(), 5, TjivValue(std::string("pozn")));
      ASSERT_TRUE(t->RecordAdd(buf.data())) << t->LastErrorStr();
    }
    t->RecordNull(buf.data());
    File->Close();
  }

  std::vector<Row> ReadTable() {
    std::vector<Row> out;
    Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", "Park_Str", "");
    EXPECT_TRUE(t);
    if (!t) return out;
    TJivFile::ReadRecords(pmNone, "", t, "", true, rdForward, [&](void* Rec) {
      Row r;
      r.Id = static_cast<std::int32_t>(t->GetTrueValue(Rec, 0).Variant().AsInt64());
      const TjivValue druh = t->GetTrueValue(Rec, 1);
      r.NoDruh = druh.IsNull() || druh.IsEmpty();
      r.Druh = r.NoDruh ? 0 : druh.Variant().AsInt64();
      r.Firma = t->GetTrueValue(Rec, 2).Variant().AsInt64();
      r.Zasahy = t->GetTrueValue(Rec, 3).Variant().AsInt64();
      const TjivValue s = t->GetTrueValue(Rec, 4);
      r.Seznam = s.IsNull() || s.IsEmpty() ? std::string() : s.Variant().AsString();
      EXPECT_EQ(t->GetTrueValue(Rec, 5).Variant().AsString(), "pozn");
      out.push_back(r);
    });
    return out;
  }

  void WriteChanges(const std::string& Name, const std::vector<TCodeChangeRule>& Rules) {
    TJivError e;
    Ref<ICodeChanges> c = TCodeChanges::Open("DATA", "_CHG_" + Name, true, e);
    ASSERT_TRUE(c) << JivErrorText(e);
    for (const TCodeChangeRule& r : Rules) ASSERT_TRUE(c->Write(r.CodeName, r.OldCode, r.NewCode, "položka"));
  }

  TCodeChangesRun MakeRun(const std::string& Name) {
    TCodeChangesRun run;
    run.Database = "DATA";
    run.TableName = "Park";
    run.ChangeFile = Name;
    run.Registrations = {ParkReg()};
    run.Owner = Asc->Owner;
    run.AppName = Asc->Name;
    return run;
  }

  Ref<IjivFile> File;
};

// SQLite holds the same rows and takes the UPDATE statement of each change in the same order.
class TSqliteMirror {
public:
  explicit TSqliteMirror(const std::vector<Row>& Rows) {
    sqlite3_open(":memory:", &FDb);
    Exec("CREATE TABLE park(id INTEGER PRIMARY KEY, druh INTEGER, firma INTEGER, zasahy INTEGER, seznam TEXT)");
    Exec("BEGIN");
    for (const Row& r : Rows)
      Exec("INSERT INTO park VALUES(" + std::to_string(r.Id) + "," + std::to_string(r.Druh) + "," +
           std::to_string(r.Firma) + "," + std::to_string(r.Zasahy) + ",'" + r.Seznam + "')");
    Exec("COMMIT");
  }
  ~TSqliteMirror() { sqlite3_close(FDb); }
  void Exec(const std::string& Sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " " << Sql;
  }
  // The fields in the order of the registration, each code book's changes in their order.
  void Apply(const std::vector<TCodeChangeRule>& Rules) {
    auto each = [&](const char* Book, auto&& F) {
      for (const TCodeChangeRule& r : Rules)
        if (r.CodeName == Book) F(r);
    };
    each("Druhy", [&](const TCodeChangeRule& r) {
      Exec("UPDATE park SET druh=" + std::to_string(r.NewCode) + " WHERE druh=" + std::to_string(r.OldCode));
    });
    each("Firmy", [&](const TCodeChangeRule& r) {
      Exec("UPDATE park SET firma=" + std::to_string(r.NewCode) + " WHERE firma=" + std::to_string(r.OldCode));
    });
    each("Zasahy", [&](const TCodeChangeRule& r) {
      if (r.OldCode < 0 || r.OldCode > 62 || r.NewCode < 0 || r.NewCode > 62) return;
      const std::string o = "(1<<" + std::to_string(r.OldCode) + ")", n = "(1<<" + std::to_string(r.NewCode) + ")";
      Exec("UPDATE park SET zasahy=(zasahy & ~" + o + ") | " + n + " WHERE zasahy & " + o + " <> 0");
    });
    each("Druhy", [&](const TCodeChangeRule& r) {
      Exec("UPDATE park SET seznam=replace(seznam, ';" + std::to_string(r.OldCode) + ";', ';" +
           std::to_string(r.NewCode) + ";')");
    });
  }
  std::vector<Row> Rows() {
    std::vector<Row> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(FDb, "SELECT id, druh, firma, zasahy, seznam FROM park ORDER BY id", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      Row r;
      r.Id = sqlite3_column_int(st, 0);
      r.Druh = sqlite3_column_int64(st, 1);
      r.Firma = sqlite3_column_int64(st, 2);
      r.Zasahy = sqlite3_column_int64(st, 3);
      r.Seznam = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
      out.push_back(r);
    }
    sqlite3_finalize(st);
    return out;
  }
  // Rows whose values differ from Before: the count the run reports is the rewrites, one per
  // change and record.
private:
  sqlite3* FDb = nullptr;
};

std::vector<Row> RandomRows(int N, unsigned Seed) {
  std::mt19937 g(Seed);
  std::vector<Row> rows;
  for (int i = 1; i <= N; ++i) {
    Row r;
    r.Id = i;
    r.Druh = static_cast<std::int64_t>(g() % 8);
    r.Firma = static_cast<std::int64_t>(g() % 5) + 100;
    r.Zasahy = static_cast<std::int64_t>(g() & 0xFF) | (g() % 2 ? std::int64_t{1} << 62 : 0);
    r.Seznam = ";";
    const int n = static_cast<int>(g() % 5);
    for (int k = 0; k < n; ++k) r.Seznam += std::to_string(g() % 8) + ";";
    if (r.Seznam == ";") r.Seznam.clear();
    rows.push_back(r);
  }
  return rows;
}

TEST_F(CodeChanges, RecordsEqualSqliteAfterTheSameUpdates) {
  const std::vector<Row> rows = RandomRows(400, 7);
  MakeTable(rows);
  const std::vector<TCodeChangeRule> rules = {
      {"Druhy", 1, 2}, {"Druhy", 2, 3},     // chained: 1 and 2 both end as 3
      {"Druhy", 5, 1234567890123},
      {"Firmy", 101, 200}, {"Firmy", 104, 101},
      {"Zasahy", 0, 7}, {"Zasahy", 3, 62}, {"Zasahy", 62, 10},
      {"Jine", 1, 5},  // a code book no field uses
  };
  WriteChanges("Jaro", rules);
  TSqliteMirror lite(rows);
  lite.Apply(rules);

  const TCodeChangesResult res = ApplyCodeChanges(MakeRun("Jaro"));
  ASSERT_TRUE(res.Started);
  EXPECT_FALSE(res.Interrupted);
  const std::vector<Row> ours = ReadTable();
  const std::vector<Row> theirs = lite.Rows();
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]);

  // Every rewrite is one archive entry of the one block, with the record before and after.
  ASSERT_EQ(Archive->Steps.size(), 1u);
  EXPECT_EQ(Archive->Steps[0], "Aplikace číselníkových změn Jaro");
  EXPECT_EQ(Archive->Ended, 1);
  EXPECT_EQ(static_cast<std::int64_t>(Archive->Entries.size()), res.Total);
  EXPECT_GT(res.Total, 0);
  for (const auto& e : Archive->Entries) {
    EXPECT_TRUE(e.HasOld && e.HasNew);
    EXPECT_NE(e.OldXml, e.NewXml);
  }
  ASSERT_FALSE(res.Lines.empty());
  EXPECT_EQ(res.Lines.back().Text, "Celkem " + CodeChangesNumber(res.Total) + " změn");
}

TEST_F(CodeChanges, SingleCodeCountsAndChainedChanges) {
  std::vector<Row> rows;
  for (int i = 1; i <= 6; ++i) rows.push_back({i, i <= 3 ? 1 : 2, 100, 0, ""});
  MakeTable(rows);
  WriteChanges("Retez", {{"Druhy", 1, 2}, {"Druhy", 2, 3}});
  const TCodeChangesResult res = ApplyCodeChanges(MakeRun("Retez"));
  ASSERT_TRUE(res.Started);
  for (const Row& r : ReadTable()) EXPECT_EQ(r.Druh, 3) << r;
  std::vector<std::string> texts;
  for (const auto& l : res.Lines) texts.push_back(l.Text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Druh: 1 -> 2 .. 3 změn"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Druh: 2 -> 3 .. 6 změn"), texts.end());
  // The code list has no codes: its changes rewrite nothing.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Seznam: 1 -> 2 .. 0 změn"), texts.end());
  EXPECT_EQ(res.Total, 9);
}

// The one pass for all changes of a field against one filtered pass per change, on random change
// files (chains, cycles, a change to the same code, codes no record holds, bit-set codes outside
// 0 to 62, code lists that outgrow their field) over random records with null codes: the same
// records, the same archive entries in the same order, the same lines.
TEST_F(CodeChanges, OnePassPerFieldGivesWhatThePassPerChangeGives) {
  struct TOutcome {
    std::vector<Row> Rows;
    std::vector<std::string> Archive;
    std::vector<std::string> Lines;
    std::int64_t Total = 0;
  };
  const auto runOn = [&](const std::vector<Row>& Rows, const std::string& File, bool OnePass) {
    Archive->Entries.clear();
    MakeTable(Rows);
    TCodeChangesRun run = MakeRun(File);
    run.OnePassPerField = OnePass;
    const TCodeChangesResult res = ApplyCodeChanges(run);
    EXPECT_TRUE(res.Started);
    TOutcome o;
    o.Rows = ReadTable();
    for (const auto& e : Archive->Entries) o.Archive.push_back(e.Table + "\n" + e.OldXml + "\n" + e.NewXml);
    for (const auto& l : res.Lines) o.Lines.push_back(std::to_string(l.Kind) + " " + l.Text);
    o.Total = res.Total;
    EXPECT_TRUE(Session->DatabaseOpen("DATA")->TableDelete("Park_Str"));
    return o;
  };
  std::mt19937 g(20261218);
  int cutLists = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Row> rows = RandomRows(300, 100 + static_cast<unsigned>(round));
    for (Row& r : rows) {
      if (g() % 9 == 0) r.NoDruh = true;
      if (g() % 3 == 0) {  // long lists, which a long code makes longer than the field
        r.Seznam = ";";
        for (int k = 0; k < 20; ++k) r.Seznam += std::to_string(g() % 5) + ";";
      }
    }
    std::vector<TCodeChangeRule> rules;
    const int n = 2 + static_cast<int>(g() % 14);
    for (int i = 0; i < n; ++i) {
      switch (g() % 4) {
        case 0:
        case 1: {
          // Codes 0 to 9 (records hold 0 to 7): chains and cycles come often; now and then a
          // code far longer than the list field can take.
          const std::int64_t to = g() % 11 == 0 ? 1234567890123 : static_cast<std::int64_t>(g() % 10);
          rules.push_back({"Druhy", static_cast<std::int64_t>(g() % 10), to});
          break;
        }
        case 2:
          rules.push_back({"Firmy", 99 + static_cast<std::int64_t>(g() % 8), 99 + static_cast<std::int64_t>(g() % 8)});
          break;
        default:
          rules.push_back({"Zasahy", static_cast<std::int64_t>(g() % 67) - 2, static_cast<std::int64_t>(g() % 10)});
          break;
      }
    }
    if (round == 0)  // a plain cycle and its way back
      rules = {{"Druhy", 1, 2}, {"Druhy", 2, 1}, {"Druhy", 1, 2}, {"Zasahy", 1, 2}, {"Zasahy", 2, 1}};
    const std::string file = "Nahodne" + std::to_string(round);
    WriteChanges(file, rules);
    const TOutcome each = runOn(rows, file, false);
    const TOutcome one = runOn(rows, file, true);
    EXPECT_EQ(one.Total, each.Total);
    EXPECT_EQ(one.Lines, each.Lines);
    ASSERT_EQ(one.Rows.size(), each.Rows.size());
    for (std::size_t i = 0; i < one.Rows.size(); ++i) EXPECT_EQ(one.Rows[i], each.Rows[i]);
    ASSERT_EQ(one.Archive.size(), each.Archive.size());
    const auto differ = std::mismatch(one.Archive.begin(), one.Archive.end(), each.Archive.begin());
    if (differ.first != one.Archive.end())
      ADD_FAILURE() << "archive entry " << (differ.first - one.Archive.begin()) << ":\n"
                    << *differ.first << "\nagainst\n" << *differ.second;
    EXPECT_GT(each.Total, 0);
    for (const Row& r : each.Rows) cutLists += r.Seznam.size() >= 60 && r.Seznam.back() != ';';
  }
  // Some code list did outgrow its field, so the passes went on from the cut text.
  EXPECT_GT(cutLists, 0);
}

// A rewrite is placed by the key of the record as it was read: where the code is the key, the
// record under the new code is another record, which must not be overwritten.
TEST_F(CodeChanges, ARewriteNeverLandsOnAnotherRecordOfTheNewKey) {
  const TjivIndices byCode = MakeJivIndices({TjivIndex::Make("Druh", "Druh", "Druh", true, true, false, false)});
  for (bool onePass : {false, true}) {
    SCOPED_TRACE(onePass ? "one pass" : "pass per change");
    MakeTable({{1, 1, 101, 0, ""}, {2, 2, 102, 0, ""}, {3, 5, 103, 0, ""}}, byCode);
    WriteChanges("Klic", {{"Druhy", 1, 2}, {"Druhy", 5, 6}});
    TCodeChangesRun run = MakeRun("Klic");
    run.OnePassPerField = onePass;
    run.Registrations[0].IndexDef = byCode;
    const TCodeChangesResult res = ApplyCodeChanges(run);
    ASSERT_TRUE(res.Started);
    std::map<std::int32_t, Row> byId;
    for (const Row& r : ReadTable()) EXPECT_TRUE(byId.emplace(r.Id, r).second) << r;
    // 1 -> 2 is refused (the code 2 is taken), 5 -> 6 goes through.
    ASSERT_EQ(byId.size(), 3u);
    EXPECT_EQ(byId[1].Druh, 1);
    EXPECT_EQ(byId[1].Firma, 101);
    EXPECT_EQ(byId[2].Druh, 2);
    EXPECT_EQ(byId[2].Firma, 102);
    EXPECT_EQ(byId[3].Druh, 6);
    EXPECT_EQ(res.Total, 1);
    int errors = 0;
    for (const auto& l : res.Lines) errors += l.Kind == cclError && l.Text == "Chyba při zápisu záznamu";
    EXPECT_EQ(errors, 1);
    ASSERT_TRUE(Session->DatabaseOpen("DATA")->TableDelete("Park_Str"));
    Session->DatabaseOpen("DATA")->TableDelete("_CHG_Klic");
  }
}

// Past the size of one transaction: every rewrite is written, counted and archived, the archive
// holding all rewrites of the first change before those of the second.
TEST_F(CodeChanges, RewritesBeyondOneTransactionAreAllWrittenCountedAndArchived) {
  std::vector<Row> rows;
  for (int i = 1; i <= 5200; ++i) rows.push_back({i, 1, 100, 0, ""});
  MakeTable(rows);
  WriteChanges("Mnoho", {{"Druhy", 1, 2}, {"Druhy", 2, 3}});
  for (bool onePass : {true, false}) {
    SCOPED_TRACE(onePass ? "one pass" : "pass per change");
    Archive->Entries.clear();
    TCodeChangesRun run = MakeRun("Mnoho");
    run.OnePassPerField = onePass;
    const TCodeChangesResult res = ApplyCodeChanges(run);
    ASSERT_TRUE(res.Started);
    EXPECT_EQ(res.Total, onePass ? 10400 : 0);  // the second run finds no code 1 or 2
    ASSERT_EQ(static_cast<std::int64_t>(Archive->Entries.size()), res.Total);
    for (std::size_t i = 0; i < Archive->Entries.size(); ++i) {
      const bool first = i < 5200;
      const auto& e = Archive->Entries[i];
      const std::string id = "<id>" + std::to_string(i % 5200 + 1) + "</id>";
      EXPECT_NE(e.OldXml.find(id + (first ? "<druh>1</druh>" : "<druh>2</druh>")), std::string::npos) << i << " " << e.OldXml;
      EXPECT_NE(e.NewXml.find(id + (first ? "<druh>2</druh>" : "<druh>3</druh>")), std::string::npos) << i << " " << e.NewXml;
      if (HasFailure()) break;
    }
    for (const Row& r : ReadTable()) ASSERT_EQ(r.Druh, 3) << r;
  }
}

// Inside a transaction of the caller the rewrites are the caller's: its rollback takes them back.
TEST_F(CodeChanges, InsideTheCallersTransactionTheCallerCommits) {
  MakeTable({{1, 1, 100, 0, ""}, {2, 4, 100, 0, ""}});
  WriteChanges("Volajici", {{"Druhy", 1, 2}, {"Druhy", 2, 3}});
  const Ref<IjivDatabase> db = Session->DatabaseOpen("DATA");
  ASSERT_TRUE(db->TransactionStart(false));
  const TCodeChangesResult res = ApplyCodeChanges(MakeRun("Volajici"));
  EXPECT_TRUE(db->TransactionInProgress());
  EXPECT_EQ(res.Total, 2);
  db->TransactionRollback();
  const std::vector<Row> after = ReadTable();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].Druh, 1);
  EXPECT_EQ(after[1].Druh, 4);
}

TEST_F(CodeChanges, BitSetCodeOutsideRangeIsSkippedWithALine) {
  MakeTable({{1, 0, 0, (1 << 2) | (1 << 5), ""}});
  WriteChanges("Mimo", {{"Zasahy", 2, 63}, {"Zasahy", 70, 2}, {"Zasahy", 5, 6}});
  const TCodeChangesResult res = ApplyCodeChanges(MakeRun("Mimo"));
  ASSERT_TRUE(res.Started);
  const std::vector<Row> after = ReadTable();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].Zasahy, (1 << 2) | (1 << 6));
  int skipped = 0;
  for (const auto& l : res.Lines)
    if (l.Kind == cclWarning && l.Text.find("mimo rozsah") != std::string::npos) ++skipped;
  EXPECT_EQ(skipped, 2);
  EXPECT_EQ(res.Total, 1);
}

TEST_F(CodeChanges, RefusedRightChangesNothing) {
  MakeTable({{1, 1, 100, 0, ";1;"}});
  WriteChanges("Bez", {{"Druhy", 1, 2}});
  SysAdmin->RightsMgr->AllowAll = false;
  TCodeChangesRun run = MakeRun("Bez");
  EXPECT_FALSE(ApplyCodeChanges(run).Started);
  EXPECT_EQ(ReadTable()[0].Druh, 1);
  EXPECT_TRUE(Archive->Steps.empty());
  // The right of the active file is a right of its own.
  SysAdmin->RightsMgr->Granted[CodeChangesActiveRight] = true;
  EXPECT_FALSE(ApplyCodeChanges(run).Started);
  run.Right = CodeChangesActiveRight;
  EXPECT_TRUE(ApplyCodeChanges(run).Started);
  EXPECT_EQ(ReadTable()[0].Druh, 2);
}

TEST_F(CodeChanges, MissingChangeFileOrTablesAreNoFault) {
  MakeTable({{1, 1, 100, 0, ""}});
  // No change file: nothing starts, no archive block.
  EXPECT_FALSE(ApplyCodeChanges(MakeRun("Neni")).Started);
  EXPECT_TRUE(Archive->Steps.empty());
  // A registration whose table does not exist and one without code fields pass without a line.
  WriteChanges("Prazdne", {{"Druhy", 7, 8}});
  TCodeChangesRun run = MakeRun("Prazdne");
  TGrfAppDatabaseRec missing = ParkReg();
  missing.SuffixName = "_Nic";
  TGrfAppDatabaseRec plain = ParkReg();
  for (TWizardField& w : plain.WizardDef) w.DataType = wtUnchanged;
  run.Registrations = {missing, plain};
  const TCodeChangesResult res = ApplyCodeChanges(run);
  EXPECT_TRUE(res.Started);
  EXPECT_TRUE(res.Lines.empty());
  EXPECT_EQ(res.Total, 0);
  EXPECT_EQ(Archive->Ended, 1);
}

TEST_F(CodeChanges, CommandRefusesUnattachedFileAndAppliesTheChosenOne) {
  MakeTable({{1, 1, 100, 0, ""}});
  WriteChanges("Jaro", {{"Druhy", 1, 4}});
  TCodeChangesRun run = MakeRun("");
  int chosen = 0;
  auto choose = [&](std::string& Name) {
    ++chosen;
    Name = "Jaro";
    return true;
  };
  // Not attached: no question, nothing changed.
  EXPECT_FALSE(FileCodeChanges(run, [](const std::string&) { return false; }, choose).Started);
  EXPECT_EQ(chosen, 0);
  // Cancelled choice: nothing changed.
  EXPECT_FALSE(FileCodeChanges(run, [](const std::string&) { return true; }, [](std::string&) { return false; }).Started);
  EXPECT_EQ(ReadTable()[0].Druh, 1);
  EXPECT_TRUE(FileCodeChanges(run, [](const std::string& T) { return T == "Park"; }, choose).Started);
  EXPECT_EQ(ReadTable()[0].Druh, 4);
}

TEST_F(CodeChanges, ChangeFileDialogListsDeletesAndConfirms) {
  WriteChanges("Jaro", {{"Druhy", 1, 4}, {"Druhy", 2, 5}});
  WriteChanges("Leto", {{"Firmy", 1, 4}});
  // A lower-case prefix is a change file too; a table that is no change file is left out.
  {
    TJivError e;
    Ref<ICodeChanges> c = TCodeChanges::Open("DATA", "_chg_Podzim", true, e);
    ASSERT_TRUE(c);
  }
  MakeTable({});
  std::map<std::string, int> listed;
  for (const TCodeChangesFileInfo& f : ListCodeChangesFiles("DATA")) listed[f.Name] = f.Count;
  EXPECT_EQ(listed, (std::map<std::string, int>{{"Jaro", 2}, {"Leto", 1}, {"Podzim", 0}}));

  TCodeChangesDlg dlg("DATA");
  ASSERT_EQ(dlg.Tree()->topLevelItemCount(), 3);
  EXPECT_TRUE(dlg.OkBtn()->isEnabled());
  // Declining the question keeps the file; deleting every file (answered "Ano" with Enter)
  // leaves OK and delete disabled.
  SetSilentMode(false);
  test::WhenModal([](QWidget* w) { QTest::keyClick(test::KeyTarget(w), Qt::Key_Escape); });
  dlg.DeleteBtnClick();
  EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    test::WhenModal([](QWidget* w) { QTest::keyClick(test::KeyTarget(w), Qt::Key_Return); });
    dlg.DeleteBtnClick();
  }
  SetSilentMode(true);
  EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 0);
  EXPECT_FALSE(dlg.OkBtn()->isEnabled());
  EXPECT_FALSE(dlg.DeleteBtn()->isEnabled());
  EXPECT_TRUE(ListCodeChangesFiles("DATA").empty());
}

}  // namespace
}  // namespace korvi
