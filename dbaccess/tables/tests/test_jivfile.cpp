// The base table on the embedded engine: opening, idle close and reopening, failed opens,
// record operations, batch reads, restructuring and the text search.

#include <gtest/gtest.h>

#include "dbaccess/tables/R_ColumnValues.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Progress.h"

namespace korvi {
namespace {

using tablestest::TablesFixture;

#pragma pack(push, 1)
struct TPlantRec {
  std::int32_t Id;
  TjivRefSlot Name;
  std::int32_t Height;
};
#pragma pack(pop)
static_assert(sizeof(TPlantRec) == 12);

TjivFields PlantFields(bool WithNote = false) {
  TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                                TjivField::Make("Name", "", jivAnsiString, 40, fmData, "Jméno"),
                                TjivField::Make("Height", "", jivInt32, 0, fmData, "Výška"),
                                TjivField::Make("Label", "", jivAnsiString, 0, fmCalculated, "Popis")});
  if (WithNote) f.push_back(TjivField::Make("Note", "", jivAnsiString, 20, fmData, "Poznámka"));
  return f;
}
TjivIndices PlantIndices() {
  return MakeJivIndices({TjivIndex::Make("Id", "Id", "Číslo", true, true, false, false),
                         TjivIndex::Make("Name", "Name", "Jméno", false, false, false, false)});
}
TjivTableInfo PlantInfo(int Minor = 0) {
  TjivTableInfo i;
  i.FileType = ftGrn;
  i.Version.Make(1, static_cast<std::uint8_t>(Minor));
  i.AppName = "Zeleň";
  i.RecordSize = 12;
  return i;
}

// A table class that counts its hooks and shows a calculated field.
class TPlantFile : public TJivFile {
public:
  using TJivFile::TJivFile;
  int Opens = 0, Closes = 0, Restructures = 0;
  TVersion SeenVersion;
  bool AllowRestructure = true;
  bool Add(std::int32_t Id, const std::string& Name, std::int32_t Height) {
    TWork w(*this);
    if (!Table()) return false;
    TPlantRec r{Id, {}, Height};
    r.Name.SetText(Name);
    const bool ok = Table()->RecordAdd(&r);
    Table()->RecordNull(&r);
    return ok;
  }

protected:
  void AfterOpen() override { ++Opens; }
  void BeforeClose() override { ++Closes; }
  bool BeforeRestructure(const std::string&, const std::string&, const std::string&, const std::string&,
                         TVersion Version) override {
    SeenVersion = Version;
    return AllowRestructure;
  }
  void AfterRestructure(Ref<IjivTable>&) override { ++Restructures; }
  void StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) override {
    if (FieldName == "Label") {
      const auto* r = static_cast<const TPlantRec*>(Rec);
      Value = TjivValue(r->Name.Text() + " (" + std::to_string(r->Height) + " m)");
    }
  }
};

class JivFile : public TablesFixture {
protected:
  // More than two batches whose records' names turn between a Czech text and none, read whole and
  // decoded as a browser shows them (the heights as a code list with items for some of them), then
  // read again by a reader that fails in the second batch: every record gets its own texts, and
  // every text read is given back either way.
  void BatchReadsDecodeEveryRecordAndGiveBackItsTexts() {
    Ref<TPlantFile> f = AttachPlants();
    constexpr int N = 2345;
    auto nameOf = [](int i) { return i % 2 ? "Jírovec maďal " + std::to_string(i) : std::string(); };
    for (int i = 1; i <= N; ++i) ASSERT_TRUE(f->Add(i, nameOf(i), i % 50));
    TWizardField heights;
    heights.Name = "Height";
    heights.DataType = wtItems;
    heights.Params = "0=nízký,1=keř,7=střední,49=vzrostlý";
    auto shownOf = [](int i) {
      switch (i % 50) {
        case 0: return "nízký";
        case 1: return "keř";
        case 7: return "střední";
        case 49: return "vzrostlý";
        default: return "???";
      }
    };
    const std::size_t live = JivRefLiveCount();
    Ref<IjivDataSource> src = f->FetchDataSource();
    std::vector<std::string> names, shown;
    ASSERT_EQ(f->ReadRecords(pmNone, "", "", false, rdForward,
                             [&](void* b) {
                               names.push_back(static_cast<TPlantRec*>(b)->Name.Text());
                               TjivValue v = src->GetValue(b, 2);
                               StoredProcedureValue(heights, v);
                               shown.push_back(v.AsString());
                             }),
              lrOK);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(N));
    for (int i = 1; i <= N; ++i) {
      ASSERT_EQ(names[i - 1], nameOf(i)) << i;
      ASSERT_EQ(shown[i - 1], shownOf(i)) << i;
    }
    EXPECT_EQ(JivRefLiveCount(), live);
    int seen = 0;
    EXPECT_EQ(f->ReadRecords(pmNone, "", "", false, rdForward,
                             [&](void*) {
                               if (++seen == 1500) throw Exception("čtení selhalo");
                             }),
              lrError);
    EXPECT_EQ(seen, 1500);
    EXPECT_EQ(JivRefLiveCount(), live);
    src = nullptr;
    f->Close();
  }

  Ref<TPlantFile> AttachPlants(const std::string& Db = "DATA", TjivTableOpenOptions Opt = {ooCanCreate},
                               int Minor = 0, bool WithNote = false) {
    return TJivFile::AttachAs<TPlantFile>(Session, omAttach, Opt, PlantInfo(Minor), PlantFields(WithNote),
                                          PlantIndices(), TJivFullName::Make(Db, "Plants", ""));
  }
};

TEST_F(JivFile, AttachedTableOpensOnUseClosesWhenIdleAndReopens) {
  Ref<TPlantFile> f = AttachPlants();
  EXPECT_FALSE(f->GetTableExists());
  EXPECT_FALSE(f->IsOpen());
  EXPECT_EQ(f->Opens, 0);

  ASSERT_TRUE(f->Add(1, "lípa", 12)) << f->FetchLastErrorStr();
  EXPECT_TRUE(f->IsOpen());
  EXPECT_EQ(f->Opens, 1);
  EXPECT_TRUE(f->FetchStateOptions().Contains(soCreated));
  // Settled at construction: the table created by the first use is still reported missing.
  EXPECT_FALSE(f->GetTableExists());
  EXPECT_TRUE(f->IdleTimerEnabled());

  f->OnTimerIntervalElapsed();
  EXPECT_FALSE(f->IsOpen());
  EXPECT_EQ(f->Closes, 1);
  // Later ticks find nothing to close.
  f->OnTimerIntervalElapsed();
  EXPECT_EQ(f->Closes, 1);

  // The next use reopens the table and runs AfterOpen again; the work bracket stops the timer.
  EXPECT_EQ(f->RecordCount(), 1u);
  EXPECT_EQ(f->Opens, 2);
  EXPECT_TRUE(f->IsOpen());

  // A new object over the existing table sees it at construction.
  Ref<TPlantFile> g = AttachPlants();
  EXPECT_TRUE(g->GetTableExists());

  // Close stops the timer and closes; OpenResult is unchanged, so the next use reopens.
  f->Close();
  EXPECT_FALSE(f->IdleTimerEnabled());
  EXPECT_FALSE(f->IsOpen());
  EXPECT_EQ(f->RecordCount(), 1u);
  f->Close();
  g->Close();
}

TEST_F(JivFile, AnAttachedTableArmsItsIdleTimerAnOpenedOneNever) {
  Ref<TPlantFile> f = AttachPlants();
  ASSERT_TRUE(f->Add(1, "buk", 20));
  ASSERT_TRUE(f->IdleTimerEnabled());
  // An omOpen table has no idle close: its timer never runs.
  TJivError e;
  Ref<TPlantFile> o = TJivFile::OpenAs<TPlantFile>(e, Session, omOpen, TjivTableOpenOptions{ooCanCreate}, PlantInfo(),
                                                   PlantFields(), PlantIndices(), TJivFullName::Make("DATA", "Plants2", ""));
  ASSERT_TRUE(o) << JivErrorText(e);
  EXPECT_EQ(o->RecordCount(), 0u);
  EXPECT_FALSE(o->IdleTimerEnabled());
  o->Close();
  f->Close();
}

TEST_F(JivFile, AFailedOpenIsKeptAndNeverRetried) {
  Ref<TPlantFile> f = AttachPlants("NOSUCH");
  EXPECT_FALSE(f->GetTableExists());
  EXPECT_EQ(f->RecordCount(), 0u);
  const TJivError first = f->FetchOpenResult();
  EXPECT_NE(first.Number, jivNone);
  EXPECT_EQ(f->FetchLastError().Number, first.Number);
  // Answers of a closed table.
  TPlantRec r{1, {}, 0};
  EXPECT_FALSE(f->RecordExists(&r));
  EXPECT_FALSE(f->RecordRead(&r));
  EXPECT_FALSE(f->RecordWrite(&r));
  EXPECT_FALSE(f->RecordDelete(&r));
  EXPECT_FALSE(f->Clear());
  EXPECT_EQ(f->RecordSize(), 0u);
  EXPECT_EQ(f->ReadRecords(pmNone, "", "", false, rdForward, nullptr), lrError);
  EXPECT_FALSE(f->FetchDataSource());
  EXPECT_EQ(f->FetchTableInfo(), EmptyJivTableInfo);
  EXPECT_EQ(f->Opens, 0);

  // Once the database exists the failed object still does not try again.
  ASSERT_TRUE(Session->DatabaseCreate("NOSUCH", {TVariant(Folder)}));
  EXPECT_EQ(f->RecordCount(), 0u);
  EXPECT_EQ(f->Opens, 0);
  EXPECT_FALSE(f->IsOpen());

  // Without creation a missing table makes the class-level Open fail with its error.
  TJivError e;
  Ref<IjivFile> o = TJivFile::Open(Session, "DATA", "Missing", "", PlantFields(), PlantIndices(), PlantInfo(), {}, e);
  EXPECT_FALSE(o);
  EXPECT_EQ(e.Number, jivTblUnknown);
  // Missing names and session are refused before the engine is asked.
  o = TJivFile::Open(Session, "", "T", "", PlantFields(), PlantIndices(), PlantInfo(), {ooCanCreate}, e);
  EXPECT_EQ(e.Number, jivDbInvalidName);
  o = TJivFile::Open(Session, "DATA", "", "", PlantFields(), PlantIndices(), PlantInfo(), {ooCanCreate}, e);
  EXPECT_EQ(e.Number, jivTblInvalidName);
  o = TJivFile::Open(nullptr, "DATA", "T", "", PlantFields(), PlantIndices(), PlantInfo(), {ooCanCreate}, e);
  EXPECT_EQ(e.Number, jivSessNotFound);
}

TEST_F(JivFile, RecordOperationsWorkByTheKeyOfTheBuffer) {
  Ref<TPlantFile> f = AttachPlants();
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(f->Add(i, "strom " + std::to_string(i), i * 3));
  EXPECT_EQ(f->RecordSize(), 12u);
  EXPECT_EQ(f->RecordCount(), 5u);

  TPlantRec r{3, {}, 0};
  EXPECT_TRUE(f->RecordExists(&r));
  ASSERT_TRUE(f->RecordRead(&r));
  EXPECT_EQ(r.Name.Text(), "strom 3");
  EXPECT_EQ(r.Height, 9);
  // Write replaces the record of the same key, and adds a new one.
  r.Height = 100;
  ASSERT_TRUE(f->RecordWrite(&r));
  TPlantRec n{9, {}, 1};
  n.Name.SetText("nový");
  ASSERT_TRUE(f->RecordWrite(&n));
  EXPECT_EQ(f->RecordCount(), 6u);
  TPlantRec q{3, {}, 0};
  ASSERT_TRUE(f->RecordRead(&q));
  EXPECT_EQ(q.Height, 100);
  // The calculated field goes through the table's hook.
  EXPECT_EQ(f->FetchDataSource()->GetValue(&q, "Label").AsString(), "strom 3 (100 m)");
  f->RecordNull(&q);
  EXPECT_EQ(q.Id, 0);
  EXPECT_EQ(q.Name.Handle, 0u);

  TPlantRec missing{42, {}, 0};
  EXPECT_FALSE(f->RecordExists(&missing));
  EXPECT_FALSE(f->RecordRead(&missing));
  EXPECT_FALSE(f->RecordDelete(&missing));
  ASSERT_TRUE(f->RecordDelete(&r));
  EXPECT_FALSE(f->RecordExists(&r));
  EXPECT_EQ(f->RecordCount(), 5u);

  // Values stored with the table.
  f->SetAppData("Barva", "zelená");
  f->OnTimerIntervalElapsed();
  EXPECT_EQ(f->GetAppData("Barva"), "zelená");

  ASSERT_TRUE(f->Clear());
  EXPECT_EQ(f->RecordCount(), 0u);
  f->RecordNull(&r);
  f->RecordNull(&n);
  f->Close();
}

TEST_F(JivFile, ADataSourceHandedOutOutlivesItsTableObject) {
  Ref<IjivDataSource> src;
  {
    Ref<TPlantFile> f = AttachPlants();
    ASSERT_TRUE(f->Add(1, "javor", 5));
    src = f->FetchDataSource();
    f = nullptr;  // released without Close: logged, then closed
  }
  // The calculated field's hook no longer reaches the freed object: no value, and no call into it.
  std::vector<std::uint8_t> rec(12, 0);
  src->ActivatePrimaryIndex();
  src->First();
  EXPECT_TRUE(src->GetValue(rec.data(), "Label").IsNull());
  src->RecordNull(rec.data());
}

TEST_F(JivFile, BatchReadsDeliverEveryRecordInBothDirectionsAndStopOnAbort) {
  Ref<TPlantFile> f = AttachPlants();
  constexpr int N = 2345;  // more than two batches
  for (int i = 1; i <= N; ++i) ASSERT_TRUE(f->Add(i, "p" + std::to_string(i), i % 50));

  std::vector<int> ids;
  ASSERT_EQ(f->ReadRecords(pmNone, "", "", false, rdForward,
                           [&](void* b) { ids.push_back(static_cast<TPlantRec*>(b)->Id); }),
            lrOK);
  ASSERT_EQ(static_cast<int>(ids.size()), N);
  for (int i = 0; i < N; ++i) ASSERT_EQ(ids[i], i + 1);

  ids.clear();
  std::vector<std::string> names;
  ASSERT_EQ(f->ReadRecords(pmNone, "", "\"Height\" = 7", false, rdBackward,
                           [&](void* b) {
                             auto* r = static_cast<TPlantRec*>(b);
                             ids.push_back(r->Id);
                             names.push_back(r->Name.Text());
                           }),
            lrOK);
  ASSERT_EQ(ids.size(), 47u);
  EXPECT_EQ(ids.front(), 2307);
  EXPECT_EQ(ids.back(), 7);
  EXPECT_EQ(names.back(), "p7");
  // The filter of the read is gone afterwards.
  EXPECT_FALSE(f->FetchDataSource()->GetFiltered());

  // A filter the back end refuses is an error, and nothing stays applied.
  EXPECT_EQ(f->ReadRecords(pmNone, "", "\"Nic\" = 1", false, rdForward, nullptr), lrError);
  EXPECT_FALSE(f->FetchDataSource()->GetFiltered());

  // An interruption through the shared progress stops the read.
  int seen = 0;
  EXPECT_EQ(f->ReadRecords(pmNone, "", "", false, rdForward,
                           [&](void*) {
                             if (++seen == 10) ProgressInterrupt();
                           }),
            lrAbort);
  EXPECT_EQ(seen, 10);
  f->Close();
}

TEST_F(JivFile, BatchReadsDecodeEveryRecordAndGiveBackItsTexts) { BatchReadsDecodeEveryRecordAndGiveBackItsTexts(); }

// The same over a connection to korvi-server, whose batches come as messages.
class JivFileOverTcp : public JivFile {
protected:
  JivFileOverTcp() { Route = vizertest::kVizerRoutes[2]; }
};

TEST_F(JivFileOverTcp, BatchReadsDecodeEveryRecordAndGiveBackItsTexts) { BatchReadsDecodeEveryRecordAndGiveBackItsTexts(); }

TEST_F(JivFile, AnOlderStoredVersionIsRestructuredAndTheHooksSeeIt) {
  {
    Ref<TPlantFile> f = AttachPlants("DATA", {ooCanCreate}, 0);
    ASSERT_TRUE(f->Add(1, "dub", 30));
    f->Close();
  }
  const TjivTableOpenOptions opt{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestFields};
  // Refused by the hook: the open fails and the table keeps its version.
  Ref<TPlantFile> no = AttachPlants("DATA", opt, 1, true);
  no->AllowRestructure = false;
  EXPECT_EQ(no->RecordCount(), 0u);
  EXPECT_NE(no->FetchOpenResult().Number, jivNone);
  EXPECT_EQ(no->SeenVersion, TVersion(0x0100));
  EXPECT_EQ(no->Restructures, 0);

  Ref<TPlantFile> f = AttachPlants("DATA", opt, 1, true);
  EXPECT_EQ(f->RecordCount(), 1u) << f->FetchLastErrorStr();
  EXPECT_EQ(f->Restructures, 1);
  EXPECT_EQ(f->FetchAuthenticVersion(), TVersion(0x0100));
  EXPECT_EQ(f->FetchTableInfo().Version, TVersion(0x0101));
  EXPECT_EQ(f->RecordSize(), 16u);
  f->Close();
}

TEST_F(JivFile, FindTextSearchesEveryColumnWithTheTextAsALiteral) {
  Ref<TPlantFile> f = AttachPlants();
  ASSERT_TRUE(f->Add(1, "Lípa malolistá", 12));
  ASSERT_TRUE(f->Add(2, "lípa srdčitá", 15));
  ASSERT_TRUE(f->Add(3, "O'Brienův javor", 7));
  ASSERT_TRUE(f->Add(12, "dub", 20));
  ASSERT_TRUE(f->Add(13, "buk lesní", 25));

  auto find = [&](const std::string& Text, TWizardFields W, int Max = 10) {
    std::vector<int> ids;
    EXPECT_EQ(f->FindText(Text, W, Max, false, [&](void* b) { ids.push_back(static_cast<TPlantRec*>(b)->Id); }), lrOK);
    return ids;
  };
  auto wiz = [](const std::string& Name, TWizardFind Find, const std::string& Link = "") {
    TWizardField w;
    w.Name = Name;
    w.Find = Find;
    w.LinkIndex = Link;
    return w;
  };
  struct TCase {
    std::string Text;
    TWizardFields W;
    std::vector<int> Want;
  } cases[] = {
      {"12", {wiz("Id", wfEqualNumber)}, {12}},
      {"12", {wiz("Id", wfEqualNumber, "Id")}, {12}},
      // Hexadecimal notation is no number: it searches for -1.
      {"$C", {wiz("Id", wfEqualNumber)}, {}},
      {"0xC", {wiz("Id", wfEqualNumber, "Id")}, {}},
      {"lípa", {wiz("Name", wfStartText)}, {1, 2}},
      {"lípa", {wiz("Name", wfStartText, "Name")}, {1, 2}},
      {"DUB", {wiz("Name", wfEqualText)}, {12}},
      {"o'brien", {wiz("Name", wfStartText)}, {3}},
      {"'", {wiz("Name", wfContainText)}, {3}},
      {"' OR 1=1 OR \"Name\" LIKE '", {wiz("Name", wfContainText)}, {}},
      {"les", {wiz("Name", wfContainText, "Name")}, {13}},
      // Several columns: each delivers its own finds, skipped columns none.
      {"1", {wiz("Id", wfEqualNumber), wiz("Name", wfNone), wiz("Height", wfEqualNumber)}, {1}},
  };
  for (const TCase& c : cases) EXPECT_EQ(find(c.Text, c.W), c.Want) << c.Text;
  // MaxCount bounds each column.
  EXPECT_EQ(find("", {wiz("Name", wfStartText)}, 2).size(), 2u);
  // The search leaves neither filter nor range behind.
  EXPECT_FALSE(f->FetchDataSource()->GetFiltered());
  EXPECT_EQ(f->RecordCount(), 5u);

  // A search the filter cannot express fails alone: the table stays open and usable.
  std::vector<int> ids;
  EXPECT_EQ(f->FindText("50%", {wiz("Name", wfContainText)}, 5, false, [&](void*) {}), lrError);
  EXPECT_EQ(f->FetchOpenResult().Number, jivNone);
  EXPECT_EQ(f->RecordCount(), 5u);
  f->Close();
}

TEST_F(JivFile, AnSqlReadOfAPasswordProtectedTableUsesTheTablesPassword) {
  Ref<TPlantFile> f = TJivFile::AttachAs<TPlantFile>(Session, omAttach, TjivTableOpenOptions{ooCanCreate}, PlantInfo(), PlantFields(),
                                                     PlantIndices(), TJivFullName::Make("DATA", "Secret", "Hes1o"));
  ASSERT_TRUE(f->Add(1, "Lípa", 12));
  ASSERT_TRUE(f->Add(2, "Dub", 20));
  std::vector<int> ids;
  EXPECT_EQ(f->ReadRecordsSql("Height > 15", 0, 10000, [&](void* b) { ids.push_back(static_cast<TPlantRec*>(b)->Id); }),
            lrOK);
  EXPECT_EQ(ids, std::vector<int>{2});
}

TEST(JivFileTexts, StatementsAndConditionsQuoteNamesAndLiterals) {
  struct TCase {
    std::string Table, Cond;
    int Limit;
    std::string Want;
  } cases[] = {
      {"Plants", "", 0, "SELECT  Source.* FROM \"Plants\" AS Source "},
      {"Plants", "Id > 3", 0, "SELECT  Source.* FROM \"Plants\" AS Source WHERE Id > 3"},
      {"Plants", "where Id > 3", 5, "SELECT TOP 5 Source.* FROM \"Plants\" AS Source where Id > 3"},
      {"Pl\"ants", "x", 1, "SELECT TOP 1 Source.* FROM \"Pl\"\"ants\" AS Source WHERE x"},
  };
  for (const TCase& c : cases) EXPECT_EQ(TJivFile::SqlReadStatement(c.Table, c.Cond, c.Limit), c.Want);

  TWizardField w;
  w.Name = "Na\"me";
  w.Find = wfContainText;
  EXPECT_EQ(TJivFile::FindTextCondition(w, "it's"), "\"Na\"\"me\" LIKE '%it''s%' IGNORE CASE");
  w.Find = wfEqualNumber;
  EXPECT_EQ(TJivFile::FindTextCondition(w, " 42 "), "\"Na\"\"me\" = 42");
  EXPECT_EQ(TJivFile::FindTextCondition(w, "1; DROP"), "\"Na\"\"me\" = -1");
  w.Find = wfNone;
  EXPECT_EQ(TJivFile::FindTextCondition(w, "x"), "");
}

}  // namespace
}  // namespace korvi
