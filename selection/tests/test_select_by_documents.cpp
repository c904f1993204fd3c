// The selections by documents, by document links and by parcels. The statements run on the
// embedded engine and, in SQLite's dialect, over the same rows in SQLite; their found sets must be
// equal. Outside text (document numbers, names, captions, store names) must stay literal, and
// document numbers that are not numbers are refused. The parcels come from a stand-in of the
// parcel layer; the shares decide by the threshold. The drawing-mask toolbar lists only kept
// selections and sets, clears and deletes the file's mask.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <map>
#include <set>
#include <tuple>

#include "base/R_Conv.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "selection/Dlg_SelectByDocLinks.h"
#include "selection/Dlg_SelectByDocuments.h"
#include "selection/Dlg_SelectByPlot.h"
#include "selection/Dlg_SelectLoad.h"
#include "selection/S_SelectFile.h"
#include "selection/Tb_ActiveDrawMask.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace bydocstest {

using TKey = std::tuple<int, int, int, int>;
using TKeySet = std::set<TKey>;

TKeySet Members(const Ref<ISelectFile>& S) {
  TKeySet r;
  S->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double) { r.insert({I.Kind, I.Level, I.Specif, I.Number}); });
  return r;
}

std::map<int, double> ClipsByNumber(const Ref<ISelectFile>& S) {
  std::map<int, double> r;
  S->ReadIdts(pmNone, "", "", [&](const TGrfIdt& I, double C) { r[I.Number] = C; });
  return r;
}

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
  int Count(const std::string& Sql) {
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return n;
  }

private:
  sqlite3* FDb = nullptr;
};

// SQLite's LIKE ignores ASCII case by itself and compares the stamps as their texts.
std::string ToSqlite(std::string Sql) {
  Sql = StringReplaceAll(Sql, " ignore case", "");
  return StringReplaceAll(Sql, "TIMESTAMP '", "'");
}

std::string Stamp(TDateTime T) {
  const std::string l = SqlTimestampLiteral(T);
  return l.substr(l.find('\''));
}

const char* const SourceNames[] = {"dub_01.jpg", "Lipa 100%.pdf", "O'Neill.doc", "lipa_a.JPG", "plan.txt",
                                   "Jasan-2.jpg", "100 procent.xls", "sken_b.pdf"};
const char* const Captions[] = {"Kmen", "Koruna stromu", "Pan O'Neill", "kmen z jihu", "Plán péče",
                                "Řez 50%", "koruna_a", "Prohlídka"};

class SelectByDocuments : public tablestest::TablesFixture {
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
    Links = nullptr;
    Store = nullptr;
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
  void Both(const std::string& Sql) {
    ASSERT_NO_FATAL_FAILURE(Run(Sql));
    ASSERT_NO_FATAL_FAILURE(Lite.Exec(ToSqlite(Sql)));
  }

  // Points 1 to Count over levels 1 to 4 in the graphic table (and its keys in SQLite).
  void MakeGrf(int Count) {
    TJivError e;
    Grf = TGrfFile::Open("DATA", "Zelen", "", true, e);
    ASSERT_TRUE(Grf) << e.ToString();
    Lite.Exec("CREATE TABLE Zelen(Kind INT, Level INT, Specif INT, Number INT)");
    for (int i = 1; i <= Count; ++i) {
      auto p = MakeRef<TObjPoint>();
      p->SetOrigin(TMapCoordF{700000.0 + i, 1000000.0 + i});
      const TGrfIdt idt = TGrfIdt::Make(1, static_cast<std::uint16_t>(1 + i % 4), i % 3, i);
      p->SetIdt(idt);
      ASSERT_TRUE(Grf->ObjectInsert(p, true)) << i;
      Lite.Exec(Format("INSERT INTO Zelen VALUES(1,%d,%d,%d)", int(idt.Level), int(idt.Specif), int(idt.Number)));
    }
  }

  // The file's document store and links, with 24 documents of every kind of value, linked to the
  // points: most to one or two objects, some to three, some through another store's name.
  void MakeDocuments() {
    TJivError e;
    Store = TDocumentSiteFile::Open("eng", "DATA", "Zelen_Doc", "", true, e);
    ASSERT_TRUE(Store) << e.ToString();
    Links = TDocumentLinkFile::Open("eng", "DATA", "Zelen_Doc", "", true, e);
    ASSERT_TRUE(Links) << e.ToString();
    Lite.Exec("CREATE TABLE Zelen_Doc(DocId INT, Topic INT, SourceName TEXT, DocType INT, Caption TEXT, "
              "AcquisitionDate TEXT, Size INT, CreationTime TEXT, CreationUser INT, UpdateTime TEXT, UpdateUser INT)");
    Lite.Exec("CREATE TABLE Zelen_DocX(Kind INT, Level INT, Specif INT, Number INT, DocSite TEXT, DocId INT, "
              "CreationTime TEXT, CreationUser INT, UpdateTime TEXT, UpdateUser INT)");
    for (int d = 1; d <= 24; ++d) {
      const TDateTime acq = EncodeDateTime(2026, 1 + d % 6, 1 + d % 27, d % 24, 0, 0, 0);
      const TDateTime made = EncodeDateTime(2026, 3, 1 + d, 8, d, 0, 0);
      const TDateTime changed = made + (d % 4);
      const std::string values =
          Format("%d, %d, %s, %d, %s, %s, %d, %s, %d, %s, %d", d, d % 3 * 10, SqlQuotedText(SourceNames[d % 8]),
                 d % 12, SqlQuotedText(Captions[(d * 3) % 8]), SqlTimestampLiteral(acq), 500 * d + d % 2,
                 SqlTimestampLiteral(made), 1 + d % 3, SqlTimestampLiteral(changed), 1 + d % 2);
      Both("INSERT INTO \"Zelen_Doc\" (DocId, Topic, SourceName, DocType, Caption, AcquisitionDate, Size, "
           "CreationTime, CreationUser, UpdateTime, UpdateUser) VALUES(" + values + ")");
    }
    int link = 0;
    std::set<std::tuple<int, std::string, int>> made;
    auto add = [&](int Number, const std::string& Site, int Doc) {
      // One object links one document once (the table's unique key).
      if (!made.insert({Number, Site, Doc}).second) return;
      ++link;
      const TDateTime t = EncodeDateTime(2026, 5, 1 + link % 28, 0, 0, 0, 0);
      Both(Format("INSERT INTO \"Zelen_DocX\" VALUES(1, %d, %d, %d, %s, %d, %s, %d, %s, %d)", 1 + Number % 4,
                  Number % 3, Number, SqlQuotedText(Site), Doc, SqlTimestampLiteral(t), 7, SqlTimestampLiteral(t), 8));
    };
    for (int n = 1; n <= 30; ++n) {
      add(n, "", 1 + (n * 5) % 24);
      if (n % 2 == 0) add(n, "", 1 + (n * 7) % 24);
      if (n % 5 == 0) add(n, "", 1 + (n * 11) % 24);
      // Another store's documents carry their own numbers: never the own store's.
      if (n % 4 == 1) add(n, "Archiv", 1 + (n * 3) % 24);
      if (n % 6 == 3) add(n, "Jiří's", 1 + n % 24);
    }
    // A link to a document the store does not hold.
    add(33, "", 99);
  }

  // The found set of the statement on the engine, against SQLite's answer over the same rows.
  void ExpectSame(const std::string& Statement, const std::string& Name) {
    Ref<ISelectFile> found = NewFoundSet(Site, Site.Active);
    const std::string table = found->FetchTableName();
    ASSERT_FALSE(table.empty());
    const std::string engine = StringReplaceAll(Statement, "\"@F\"", SqlQuotedName(table));
    Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", engine, 60000);
    ASSERT_TRUE(q && Mgr->LastError() == jivNone) << Name << ": " << engine << ": " << Mgr->LastErrorStr();
    q->Close();
    Lite.Exec("DROP TABLE IF EXISTS F");
    Lite.Exec("CREATE TABLE F(Id INT, Kind INT, Level INT, Specif INT, Number INT, Clip REAL)");
    Lite.Exec(ToSqlite(StringReplaceAll(Statement, "\"@F\"", "F")));
    const TKeySet lite = Lite.Keys("SELECT Kind, Level, Specif, Number FROM F");
    EXPECT_EQ(Members(found), lite) << Name << ": " << engine;
    EXPECT_EQ(found->Count(), Lite.Count("SELECT COUNT(*) FROM F")) << Name << ": every object once";
    Sizes[Name] = lite.size();
  }

  Ref<IGrfFile> Grf;
  Ref<TDocumentSiteFile> Store;
  Ref<TDocumentLinkFile> Links;
  TLite Lite;
  TSelectSite Site;
  Ref<ISelectFile> Current;
  std::map<std::string, std::size_t> Sizes;
};

TEST(DocumentSelection, TheConditionOfEachCriterion) {
  struct TCase {
    const char* Name;
    TDocumentCriteria C;
    const char* Condition;
  };
  std::vector<TCase> cases(9);
  cases[0] = {"everything at its start", {}, "(True)"};
  cases[1].Name = "two types";
  cases[1].C.DocTypes = std::vector<std::int32_t>{1, 4};
  cases[1].Condition = "(True)and(D.DocType in (1,4))";
  cases[2].Name = "a size of 1.5 and of 2.5";
  cases[2].C.SizeFrom = 1.5;
  cases[2].C.SizeTo = 2.5;
  cases[2].Condition = "(True)and(D.Size>=2)and(D.Size<=2)";
  cases[3].Name = "a name containing abc";
  cases[3].C.SourceNameContains = "abc";
  cases[3].Condition = "(True)and(D.SourceName like '%abc%' ignore case)";
  cases[4].Name = "chosen documents";
  cases[4].C.DocIds = std::vector<std::int32_t>{5, 7};
  cases[4].Condition = "(True)and(D.DocId in (5,7))";
  cases[5].Name = "an apostrophe and wildcards stay literal";
  cases[5].C.CaptionStart = "O'N_ 50%";
  cases[5].Condition = "(True)and(D.Caption like 'O''N\\_ 50\\%%' escape '\\' ignore case)";
  cases[6].Name = "a text that tries to end the literal";
  cases[6].C.SourceNameStart = "x') or (1=1";
  cases[6].Condition = "(True)and(D.SourceName like 'x'') or (1=1%' ignore case)";
  cases[7].Name = "the dates and users of the history";
  cases[7].C.CreationFrom = EncodeDateTime(2026, 3, 2, 10, 30, 0, 0);
  cases[7].C.UpdateUsers = std::vector<std::int32_t>{2};
  cases[7].Condition = "(True)and(D.CreationTime >= TIMESTAMP '2026-03-02 10:30:00')and(D.UpdateUser in (2))";
  cases[8].Name = "an empty choice of documents adds nothing";
  cases[8].C.DocIds = std::vector<std::int32_t>{};
  cases[8].Condition = "(True)";
  for (const TCase& c : cases) EXPECT_EQ(DocumentSelectCondition(c.C), c.Condition) << c.Name;
  EXPECT_EQ(RoundedSize(0.5), 0);
  EXPECT_EQ(RoundedSize(3.5), 4);
  EXPECT_EQ(RoundedSize(3.49), 3);
  EXPECT_EQ(RoundedSize(1e30), 9000000000000000000LL) << "held at the bound";
}

TEST(DocumentSelection, DocumentNumbersAreNumbersOrRefused) {
  struct TCase {
    const char* Text;
    bool Ok;
    std::vector<std::int32_t> Numbers;
  };
  const TCase cases[] = {
      {"5, 7", true, {5, 7}},
      {" 12 ,3,-4 ", true, {12, 3, -4}},
      {"", true, {}},
      {"   ", true, {}},
      {"2147483647", true, {2147483647}},
      {"2147483648", false, {}},
      {"5;7", false, {}},
      {"5,,7", false, {}},
      {"5,", false, {}},
      {"1) or (1=1", false, {}},
      {"5 7", false, {}},
      {"0x10", false, {}},
      {"1e3", false, {}},
      {"-", false, {}},
  };
  for (const TCase& c : cases) {
    std::vector<std::int32_t> got{99};
    EXPECT_EQ(ParseDocumentNumbers(c.Text, got), c.Ok) << "'" << c.Text << "'";
    EXPECT_EQ(got, c.Numbers) << "'" << c.Text << "'";
  }
}

TEST_F(SelectByDocuments, TheStatementSelectsWhatSQLiteSelects) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(33));
  ASSERT_NO_FATAL_FAILURE(MakeDocuments());
  struct TCase {
    const char* Name;
    TDocumentCriteria C;
  };
  std::vector<TCase> cases(12);
  cases[0].Name = "everything";
  cases[1].Name = "pictures and PDF";
  cases[1].C.DocTypes = std::vector<std::int32_t>{1, 4};
  cases[2].Name = "sizes from 2 400.5 to 7 000";
  cases[2].C.SizeFrom = 2400.5;
  cases[2].C.SizeTo = 7000;
  cases[3].Name = "names beginning with lipa, letter case aside";
  cases[3].C.SourceNameStart = "LIPA";
  cases[4].Name = "a percent sign in the name is a percent sign";
  cases[4].C.SourceNameContains = "100%";
  cases[5].Name = "an underline is an underline";
  cases[5].C.SourceNameContains = "_a";
  cases[6].Name = "an apostrophe in the caption";
  cases[6].C.CaptionContains = "O'Neill";
  cases[7].Name = "captions beginning with kmen";
  cases[7].C.CaptionStart = "kmen";
  cases[8].Name = "processed in a span, topic 10";
  cases[8].C.AcquisitionFrom = EncodeDateTime(2026, 2, 1, 0, 0, 0, 0);
  cases[8].C.AcquisitionTo = EncodeDateTime(2026, 4, 15, 12, 0, 0, 0);
  cases[8].C.Topics = std::vector<std::int32_t>{10};
  cases[9].Name = "made by users 1 and 3 since a moment, changed by 2 until another";
  cases[9].C.CreationUsers = std::vector<std::int32_t>{1, 3};
  cases[9].C.CreationFrom = EncodeDateTime(2026, 3, 6, 8, 5, 0, 0);
  cases[9].C.UpdateUsers = std::vector<std::int32_t>{2};
  cases[9].C.UpdateTo = EncodeDateTime(2026, 3, 30, 0, 0, 0, 0);
  cases[10].Name = "chosen documents";
  cases[10].C.DocIds = std::vector<std::int32_t>{5, 7, 16};
  cases[11].Name = "a text that tries to end the literal finds nothing";
  cases[11].C.SourceNameStart = "x') or (1=1";
  for (const TCase& c : cases)
    ASSERT_NO_FATAL_FAILURE(ExpectSame(DocumentSelectStatement("@F", "Zelen_DocX", "Zelen_Doc",
                                                               DocumentSelectCondition(c.C)),
                                       c.Name));
  // The rows tell the cases apart: the yardstick is no empty answer everywhere.
  EXPECT_EQ(Sizes["everything"], 31u) << "the 30 linked points and the one linked to a missing document";
  EXPECT_GT(Sizes["pictures and PDF"], 0u);
  EXPECT_LT(Sizes["pictures and PDF"], Sizes["everything"]);
  EXPECT_GT(Sizes["a percent sign in the name is a percent sign"], 0u);
  EXPECT_LT(Sizes["a percent sign in the name is a percent sign"], Sizes["names beginning with lipa, letter case aside"] +
                                                                       Sizes["everything"]);
  EXPECT_GT(Sizes["an apostrophe in the caption"], 0u);
  EXPECT_GT(Sizes["an underline is an underline"], 0u);
  EXPECT_EQ(Sizes["a text that tries to end the literal finds nothing"], 0u);

  // "100%" as a pattern would take "100 procent.xls" too: only the names with the sign itself come.
  TDocumentCriteria pct;
  pct.SourceNameContains = "100%";
  const TKeySet literal = Lite.Keys(
      "SELECT DISTINCT L.Kind, L.Level, L.Specif, L.Number FROM Zelen_DocX L JOIN Zelen_Doc D ON L.DocId = D.DocId "
      "WHERE L.DocSite = '' AND instr(D.SourceName, '100%') > 0");
  ExpectSame(DocumentSelectStatement("@F", "Zelen_DocX", "Zelen_Doc", DocumentSelectCondition(pct)), "percent");
  EXPECT_EQ(Sizes["percent"], literal.size());
}

TEST_F(SelectByDocuments, TheDialogRefusesWhatIsNoNumberAndEmptyTrees) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(33));
  ASSERT_NO_FATAL_FAILURE(MakeDocuments());
  TSelectByDocumentsDlg dlg(nullptr, Site, Store, Links);
  std::optional<TDocumentCriteria> c = dlg.Criteria();
  ASSERT_TRUE(c);
  EXPECT_EQ(DocumentSelectCondition(*c), "(True)") << "everything at its start";
  ASSERT_EQ(dlg.TypeTree()->topLevelItem(0)->childCount(), 12);
  dlg.TypeTree()->topLevelItem(0)->child(1)->setCheckState(0, Qt::Unchecked);
  dlg.IdtsEdi()->setText("5, 7");
  dlg.IdtsChg()->setChecked(true);
  dlg.SourceNameContains.Edi->setText("abc");
  EXPECT_TRUE(dlg.SourceNameContains.Chk->isChecked()) << "typing ticks the criterion";
  c = dlg.Criteria();
  ASSERT_TRUE(c);
  EXPECT_EQ(DocumentSelectCondition(*c),
            "(True)and(D.DocId in (5,7))and(D.DocType in (0,2,3,4,5,6,7,8,9,10,11))"
            "and(D.SourceName like '%abc%' ignore case)");

  for (const char* bad : {"5); DELETE FROM \"Zelen\"; --", "5 or 1=1", "7,,8"}) {
    dlg.IdtsEdi()->setText(QString::fromUtf8(bad));
    EXPECT_FALSE(dlg.Criteria()) << bad;
  }
  dlg.IdtsEdi()->setText("");
  EXPECT_TRUE(dlg.Criteria()) << "an empty choice is no criterion";

  // The topics' root unchecked: refused on the page "Téma".
  QTreeWidgetItem* topics = dlg.TopicTree()->topLevelItem(0);
  topics->setCheckState(0, Qt::Unchecked);
  for (int i = 0; i < topics->childCount(); ++i) topics->child(i)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(dlg.Criteria());
  EXPECT_EQ(dlg.PageControl()->currentIndex(), 1);
  // The users who made the documents are offered.
  EXPECT_EQ(dlg.CreationUsersTree()->topLevelItem(0)->childCount(), 3);
}

TEST_F(SelectByDocuments, LinksToChosenStoresAndObjectsWithoutDocumentsSelectWhatSQLiteSelects) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(33));
  ASSERT_NO_FATAL_FAILURE(MakeDocuments());
  struct TCase {
    const char* Name;
    TDocLinkSites Sites;
    const char* Filter;
  };
  const TCase cases[] = {
      {"the own store", {true, {}}, "(DocSite='')"},
      {"the own store and one more", {true, {"Archiv"}}, "(DocSite='')or(DocSite='Archiv')"},
      {"a store whose name holds an apostrophe", {false, {"Jiří's"}}, "(DocSite='Jiří''s')"},
      {"a name that tries to end the literal", {false, {"x')or('1'='1"}}, "(DocSite='x'')or(''1''=''1')"},
      {"two link sites", {false, {"Archiv", "Jiří's"}}, "(DocSite='Archiv')or(DocSite='Jiří''s')"},
      {"every store", {true, {"Archiv", "Jiří's"}}, "(DocSite='')or(DocSite='Archiv')or(DocSite='Jiří''s')"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(DocLinkSiteFilter(c.Sites), c.Filter) << c.Name;
    ASSERT_NO_FATAL_FAILURE(ExpectSame(DocLinksStatement("@F", "Zelen_DocX", c.Sites), c.Name));
  }
  EXPECT_EQ(Sizes["the own store"], 31u);
  EXPECT_EQ(Sizes["a store whose name holds an apostrophe"], 5u) << "3, 9, 15, 21 and 27";
  EXPECT_EQ(Sizes["a name that tries to end the literal"], 0u);
  EXPECT_EQ(Sizes["two link sites"], 11u) << "9 and 21 link documents of both, and come once";
  EXPECT_EQ(Sizes["every store"], 31u);
  EXPECT_EQ(DocLinkSiteFilter({}), "");
  EXPECT_EQ(DocLinksStatement("@F", "Zelen_DocX", {}), "") << "no store, no statement";

  // Without documents: only the drawable objects of the file that no link names; a record of a
  // kind from 128 up is never one.
  ASSERT_NO_FATAL_FAILURE(Run("INSERT INTO \"Zelen\" (Kind, Level, Specif, Number) VALUES(130, 1, 0, 500)"));
  Lite.Exec("INSERT INTO Zelen VALUES(130, 1, 0, 500)");
  ASSERT_NO_FATAL_FAILURE(ExpectSame(NoDocLinksStatement("@F", "Zelen", "Zelen_DocX"), "without documents"));
  EXPECT_EQ(Sizes["without documents"], 2u) << "31 and 32 of the points, not 33 (a missing document's link) nor 500";
}

TEST_F(SelectByDocuments, TheLinksDialogOffersTheStoresAndRefusesNone) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(5));
  ASSERT_NO_FATAL_FAILURE(MakeDocuments());
  ASSERT_TRUE(Links->WriteSite(TDocumentLinkTableRec{"Archiv", "DATA", "Archiv_Doc", ""}));
  ASSERT_TRUE(Links->WriteSite(TDocumentLinkTableRec{"Jiří's", "DATA", "Jiri_Doc", ""}));
  TSelectByDocLinks dlg(nullptr, Site, Links);
  QTreeWidgetItem* root = dlg.SiteTree()->topLevelItem(0);
  ASSERT_EQ(root->childCount(), 3);
  EXPECT_EQ(root->child(0)->text(0).toStdString(), "místní úložiště");
  EXPECT_FALSE(dlg.Radios().ConjunctionRad->isEnabled()) << "nothing selected yet";
  root->child(1)->setCheckState(0, Qt::Unchecked);
  std::optional<TDocLinkSites> s = dlg.CheckedSites();
  ASSERT_TRUE(s);
  EXPECT_EQ(DocLinkSiteFilter(*s), "(DocSite='')or(DocSite='Jiří''s')");
  for (int i = 0; i < root->childCount(); ++i) root->child(i)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(dlg.CheckedSites());
  dlg.UnexistChk()->setChecked(true);
  EXPECT_FALSE(dlg.SiteTree()->isEnabled()) << "the stores rest while objects without documents are chosen";
}

// --- parcels ---------------------------------------------------------------------------------

class TPlots : public virtual ISelectPlotFile, public virtual TInterfacedObject {
public:
  int N = 0;
  int Count() override { return N; }
};

class TParcelLayer : public virtual ILayerPar, public virtual TInterfacedObject {
public:
  std::vector<TDynCoordFArray> Parcels;
  int Browsed = 0;
  Ref<ISelectPlotFile> GetSelectPlotFile() override {
    auto p = MakeRef<TPlots>();
    p->N = static_cast<int>(Parcels.size());
    return p;
  }
  void GetPlotSeleGroup(const Ref<tObjGroup>& Group, TProgressMode, const std::string&) override {
    for (const TDynCoordFArray& c : Parcels) {
      auto a = MakeRef<tObjArea>();
      a->SetElementCount(1);
      a->SetElementCoords(0, c);
      Group->ObjectAdd(a);
    }
  }
  void BrowserIsknPlot(const std::string&, const std::string&) override { ++Browsed; }
};

TDynCoordFArray Square(double Y, double X, double Side) {
  return {TMapCoordF{Y, X}, TMapCoordF{Y + Side, X}, TMapCoordF{Y + Side, X + Side}, TMapCoordF{Y, X + Side}};
}

TEST(PlotSelection, TheThresholds) {
  struct TCase {
    int Index;
    double Share;
    bool Taken;
  };
  const TCase cases[] = {{0, 0, false},      {0, 1e-9, false},  {0, 2e-9, true},   {1, 0.0099, false},
                         {1, 0.01, true},    {2, 0.1, true},    {3, 0.5, true},    {3, 0.4999, false},
                         {4, 0.9, true},     {5, 0.989, false}, {6, 1, true},      {6, 0.999999999, false},
                         {7, 1, false},      {-1, 1, false}};
  for (const TCase& c : cases) EXPECT_EQ(PlotShareTaken(c.Index, c.Share), c.Taken) << c.Index << " " << c.Share;
  EXPECT_EQ(PlotReadKinds(), (TGrfKinds{8, 7, 3, 5, 2, 9, 6, 4, 1}));
}

TEST_F(SelectByDocuments, ObjectsAreTakenByTheirShareInTheSelectedParcels) {
  TJivError e;
  Grf = TGrfFile::Open("DATA", "Zelen", "", true, e);
  ASSERT_TRUE(Grf) << e.ToString();
  const double Y = 700000, X = 1000000;
  auto point = [&](int Number, double DY, double DX) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{Y + DY, X + DX});
    p->SetIdt(TGrfIdt::Make(1, 1, 0, Number));
    ASSERT_TRUE(Grf->ObjectInsert(p, true));
  };
  auto area = [&](int Number, double DY, double DX, double Side) {
    auto a = MakeRef<tObjArea>();
    a->SetElementCount(1);
    a->SetElementCoords(0, Square(Y + DY, X + DX, Side));
    a->SetIdt(TGrfIdt::Make(3, 1, 0, Number));
    ASSERT_TRUE(Grf->ObjectInsert(a, true));
  };
  point(1, 5, 5);      // inside the first parcel
  point(2, 50, 50);    // outside both
  area(3, 5, 5, 10);   // a quarter in the first parcel (5 to 10 of 5 to 15, both ways)
  area(4, 10, 0, 10);  // touches the first parcel along its edge only
  area(5, 2, 2, 4);    // wholly inside
  area(6, 18, 0, 4);   // half inside the second parcel (20 to 22 of 18 to 22)
  auto layer = MakeRef<TParcelLayer>();
  layer->Parcels = {Square(Y, X, 10), Square(Y + 20, X, 10)};
  auto levels = MakeRef<TObjLevels>();
  levels->AddLevel(1, "Stromy");
  Site.ActiveLevels = [levels]() -> Ref<INVLevels> { return levels; };
  TPlotSelectSite site;
  site.Select = Site;
  site.Parcels = [layer]() -> Ref<ILayerPar> { return layer; };
  site.ActiveFile = [this] { return Grf; };
  struct TCase {
    int Index;
    std::map<int, double> Clips;
  };
  const TCase cases[] = {
      {0, {{1, 1.0}, {3, 0.25}, {5, 1.0}, {6, 0.5}}},
      {3, {{1, 1.0}, {5, 1.0}, {6, 0.5}}},
      {6, {{1, 1.0}, {5, 1.0}}},
  };
  for (const TCase& c : cases) {
    Ref<ISelectFile> found;
    ASSERT_EQ(SelectByPlots(site, TSetOperation::New, c.Index, found), TPlotSelectResult::Done) << c.Index;
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->Clipped());
    const std::map<int, double> got = ClipsByNumber(found);
    ASSERT_EQ(got.size(), c.Clips.size()) << c.Index;
    for (const auto& [n, share] : c.Clips) {
      ASSERT_TRUE(got.count(n)) << c.Index << ": " << n;
      EXPECT_NEAR(got.at(n), share, 1e-6) << c.Index << ": " << n;
    }
  }
  // An intersection examines only the current selection's members; a union keeps them. The
  // selection reads them through a file of its own, which sees the extents once they are stored.
  Grf->Close();
  Grf = TGrfFile::Open("DATA", "Zelen", "", false, e);
  ASSERT_TRUE(Grf) << e.ToString();
  Current = NewFoundSet(Site, Site.Active);
  Current->Insert(TGrfIdt::Make(1, 1, 0, 2), 1.0);
  Current->Insert(TGrfIdt::Make(3, 1, 0, 5), 1.0);
  Ref<ISelectFile> found;
  ASSERT_EQ(SelectByPlots(site, TSetOperation::Conjunction, 0, found), TPlotSelectResult::Done);
  EXPECT_EQ(ClipsByNumber(found), (std::map<int, double>{{5, 1.0}}));
  ASSERT_EQ(SelectByPlots(site, TSetOperation::Disjunction, 6, found), TPlotSelectResult::Done);
  EXPECT_EQ(ClipsByNumber(found).size(), 3u) << "1 and 5 found, 2 kept";

  // No parcels: no geometry, and the dialog's Ok waits for some.
  layer->Parcels.clear();
  EXPECT_EQ(SelectByPlots(site, TSetOperation::New, 0, found), TPlotSelectResult::NoGeometry);
  TSelectByPlotDlg dlg(nullptr, site);
  EXPECT_EQ(dlg.PocetParcelLb()->text().toStdString(), "0");
  EXPECT_FALSE(dlg.OkBtn()->isEnabled());
  EXPECT_FALSE(dlg.BrwPlotBtn()->isEnabled()) << "without the cadastre register's module";
  layer->Parcels = {Square(Y, X, 10)};
  dlg.UpdateCount();
  EXPECT_TRUE(dlg.OkBtn()->isEnabled());
}

// --- the drawing-mask toolbar ----------------------------------------------------------------

TEST_F(SelectByDocuments, TheMaskToolbarListsKeptSelectionsAndSetsTheMask) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(6));
  Current = NewFoundSet(Site, Site.Active);
  Current->Insert(TGrfIdt::Make(1, 2, 1, 1), 1.0);
  ASSERT_EQ(StoreSelection(Site, Current, "vysoke", [] { return true; }), TStoreResult::Stored);
  // A table of the prefix that is no selection is not offered.
  ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "_SAVE_Zelen_cizi", "", {TjivField::Make("A", "", jivInt32, 0, fmData, "")},
                               {}, TjivTableInfo{}, true, ""));
  auto cfg = MakeRef<TGrfFileCfg>(ltGrf, "DATA", "Zelen", "", "", "", "");
  int displays = 0, redraws = 0;
  TDrawMaskToolBarHooks& h = DrawMaskToolBarHooks();
  h.Site = [this] { return Site; };
  h.FileCfg = [cfg]() -> Ref<IGrfFileCfg> { return cfg; };
  h.LayerDisplay = [&](bool) { ++displays; };
  h.RedrawMap = [&] { ++redraws; };
  {
    TTbActiveDrawMask bar(nullptr);
    bar.Init();
    bar.SetProperties();
    bar.RebuildItems();
    EXPECT_EQ(bar.Names(), (std::vector<std::string>{"vysoke"}));
    ASSERT_EQ(bar.MaskButtons().size(), 1u);
    EXPECT_TRUE(bar.ClearMaskAction()->isChecked()) << "no mask yet";
    EXPECT_FALSE(bar.DeleteMaskAction()->isEnabled());
    EXPECT_TRUE(bar.SeleToMaskAction()->isEnabled()) << "something is selected";

    bar.MaskButtons()[0]->trigger();
    EXPECT_EQ(cfg->ActiveDrawMask(), "vysoke");
    EXPECT_TRUE(bar.MaskButtons()[0]->isChecked());
    EXPECT_TRUE(bar.DeleteMaskAction()->isEnabled());
    EXPECT_GT(redraws, 0) << "the map is drawn under the mask";
    const bool masked = cfg->DrawMasked();
    bar.DrawMaskedAction()->trigger();
    EXPECT_NE(cfg->DrawMasked(), masked);
    bar.ClearMaskAction()->trigger();
    EXPECT_EQ(cfg->ActiveDrawMask(), "");

    // Deleting the active mask: its table goes and the toolbar has no names left. The question
    // answers no in the silent mode: the mask stays.
    bar.MaskButtons()[0]->trigger();
    bar.A_DeleteMaskExecute();
    EXPECT_EQ(cfg->ActiveDrawMask(), "vysoke");
    {
      TSilentModeScope asking(false);
      QTimer yes;
      yes.setInterval(30);
      QObject::connect(&yes, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (w->isVisible() && qobject_cast<QDialog*>(w))
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
              if (b->isVisible() && b->text().remove(QLatin1Char('&')) == QStringLiteral("Ano")) return b->click();
      });
      yes.start();
      bar.A_DeleteMaskExecute();
    }
    EXPECT_EQ(cfg->ActiveDrawMask(), "");
    EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "_SAVE_Zelen_vysoke"));
    EXPECT_TRUE(Mgr->TableExists("eng", "DATA", "_SAVE_Zelen_cizi")) << "a table that is no selection stays";
    EXPECT_TRUE(bar.MaskButtons().empty());
    EXPECT_GT(displays, 0);
  }
  h = {};
}

// A redraw refreshes the toolbars, and the display updates inside it run the event loop, which
// deletes the buttons a toolbar took out: the toolbar's command that starts a redraw (a mask
// chosen, switched off, the outside drawn otherwise) must still find its button when its click
// ends, and the buttons built from the same names stay.
TEST_F(SelectByDocuments, TheMaskToolbarsButtonsOutliveTheRedrawTheirClicksStart) {
  ASSERT_NO_FATAL_FAILURE(MakeGrf(6));
  Current = NewFoundSet(Site, Site.Active);
  Current->Insert(TGrfIdt::Make(1, 2, 1, 1), 1.0);
  ASSERT_EQ(StoreSelection(Site, Current, "vysoke", [] { return true; }), TStoreResult::Stored);
  auto cfg = MakeRef<TGrfFileCfg>(ltGrf, "DATA", "Zelen", "", "", "", "");
  TDrawMaskToolBarHooks& h = DrawMaskToolBarHooks();
  h.Site = [this] { return Site; };
  h.FileCfg = [cfg]() -> Ref<IGrfFileCfg> { return cfg; };
  h.LayerDisplay = [](bool) {};
  {
    TTbActiveDrawMask bar(nullptr);
    bar.Init();
    bar.SetProperties();
    bar.RebuildItems();
    bar.ToolBar()->show();
    QPointer<QWidget> clicked;
    bool alive = false;
    h.RedrawMap = [&] {
      bar.RefreshCfg();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      alive = !clicked.isNull();
    };
    ASSERT_EQ(bar.MaskButtons().size(), 1u);
    for (QAction* a : {bar.MaskButtons()[0], bar.DrawMaskedAction(), bar.ClearMaskAction()}) {
      clicked = bar.ToolBar()->widgetForAction(a);
      ASSERT_TRUE(clicked) << a->text().toStdString();
      alive = false;
      QTest::mouseClick(clicked, Qt::LeftButton);
      EXPECT_TRUE(alive) << a->text().toStdString();
      EXPECT_EQ(bar.ToolBar()->widgetForAction(a), clicked.data()) << a->text().toStdString();
    }
    EXPECT_EQ(cfg->ActiveDrawMask(), "") << "the last click switched the mask off";
  }
  h = {};
}

}  // namespace bydocstest
}  // namespace korvi
