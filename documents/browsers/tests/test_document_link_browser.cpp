// The document link browser: its fill statements (the documents of one object, of a selection,
// the objects of a document, the ticked links) run on our engine and, rewritten in SQLite's
// dialect, in SQLite over the same rows, with the same results; a site name with an apostrophe
// stays a literal. Then the browser itself: one object and a selection listed from the own store
// and a link site, a link to a missing document kept, files attached to every selected object,
// links detached (the own store's documents no object links any more deleted only when the user
// agrees), links copied or cut in one browser and pasted in another's object, which stores the
// browser may change, and the pictures turned, flipped and converted in their stores.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

#include "base/R_Files.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "config/M_Cfg.h"
#include "documents/browsers/Br_DocumentLink.h"
#include "documents/browsers/F_DocumentPreview.h"
#include "documents/browsers/Br_DocumentSite.h"
#include "documents/S_PelmoInfoFile.h"
#include "documents/browsers/R_DocBrowse.h"
#include "documents/tests/MetaTestKit.h"
#include "layers/grf/tests/SelectFileDouble.h"
#include "rtl/CodePage.h"
#include "ui/R_Msg.h"
#include "ui/T_CollisionDlg.h"

using namespace korvi;

namespace {

// (DocSite, DocId, Crc, Caption)
using TRow = std::tuple<std::string, int, long long, std::string>;
using TRows = std::multiset<TRow>;

class TLite {
public:
  TLite() {
    sqlite3_open(":memory:", &FDb);
    Exec("ATTACH ':memory:' AS \"DATA\"");
  }
  ~TLite() { sqlite3_close(FDb); }
  void Exec(const std::string& Sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << Sql << ": " << (err ? err : "");
  }
  TRows Rows(const std::string& Table) {
    TRows r;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT DocSite, DocId, Crc, Caption FROM \"" + Table + "\"";
    EXPECT_EQ(sqlite3_prepare_v2(FDb, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(FDb);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* site = sqlite3_column_text(st, 0);
      const unsigned char* cap = sqlite3_column_text(st, 3);
      r.insert({site ? reinterpret_cast<const char*>(site) : "", sqlite3_column_int(st, 1), sqlite3_column_int64(st, 2),
                cap ? reinterpret_cast<const char*>(cap) : ""});
    }
    sqlite3_finalize(st);
    return r;
  }
  int Count(const std::string& Sql) {
    sqlite3_stmt* st = nullptr;
    int n = 0;
    EXPECT_EQ(sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &st, nullptr), SQLITE_OK) << Sql << ": " << sqlite3_errmsg(FDb);
    while (st && sqlite3_step(st) == SQLITE_ROW) ++n;
    sqlite3_finalize(st);
    return n;
  }

private:
  sqlite3* FDb = nullptr;
};

// SQLite's dialect: "*" of a right join made explicit (its USING column would be the left side's,
// empty for a missing document), the database prefix as a schema of its own.
std::string SelectionSqlForSqlite(const std::string& Browse, const std::string& Site, const std::string& Store,
                                  const std::string& Links, const std::string& Sel) {
  return "INSERT INTO \"" + Browse + "\" SELECT " + SqlTextLiteral(Site) +
         " as DocSite, S.DocId, A.Topic, A.SourceName, A.DocType, A.Caption, A.AcquisitionDate, A.Size, A.Crc, "
         "A.Comment, A.CreationTime, A.CreationUser, A.UpdateTime, A.UpdateUser, '' as TopicName FROM \"DATA\".\"" +
         Store + "\" as A RIGHT JOIN (SELECT DocId FROM \"" + Links + "\"  as B JOIN \"" + Sel +
         "\" USING(Kind, Level, Specif, Number) WHERE (B.DocSite = " + SqlTextLiteral(Site) +
         ") GROUP BY DocId) as S ON (A.DocId = S.DocId)";
}

class TSelDouble : public TSelectFileDouble {
public:
  std::string Table;
  std::vector<TGrfIdt> Idts;
  std::string FetchTableName() override { return Table; }
  int Count() override { return static_cast<int>(Idts.size()); }
  TGrfIdt ReadFirstIdt() override { return Idts.empty() ? TGrfIdt{} : Idts.front(); }
  bool Exists(const TGrfIdt& I) override { return std::find(Idts.begin(), Idts.end(), I) != Idts.end(); }
  TReadResult ReadIdts(TProgressMode, const std::string&, const std::string&, const TSelectReadProc& P) override {
    for (const TGrfIdt& i : Idts) P(i, 1.0);
    return lrOK;
  }
};

TGrfIdt Idt(int K, int L, int S, int N) {
  TGrfIdt i;
  i.Kind = static_cast<std::uint8_t>(K);
  i.Level = static_cast<std::uint16_t>(L);
  i.Specif = S;
  i.Number = N;
  return i;
}

class LinkBrowser : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    tablestest::TablesFixture::SetUp();
    SetSilentMode(true);
    DocLinkBrowserEnv().Session = "eng";
    TJivError err;
    Own = TDocumentSiteFile::Open("eng", "DATA", "Zelen_Doc", "", true, err);
    Other = TDocumentSiteFile::Open("eng", "DATA", "Jine_Doc", "", true, err);
    Links = TDocumentLinkFile::Open("eng", "DATA", "Zelen_Doc", "", true, err);
    ASSERT_TRUE(Own && Other && Links);
    P1 = Add(*Own, "kmen.jpg", dtPicture);
    T2 = Add(*Own, "plan.txt", dtTxt);
    T3 = Add(*Own, "rez.pdf", dtPdf);
    J1 = Add(*Other, "jinde.txt", dtTxt);
    ASSERT_TRUE(Links->WriteSite({Site, "DATA", "Jine_Doc", ""}));
    for (auto [idt, site, doc] : std::vector<std::tuple<TGrfIdt, std::string, int>>{
             {A, "", P1}, {A, "", T2}, {A, "", 77}, {A, Site, J1}, {B, "", T2}, {B, Site, J1}, {C, "", T3}})
      ASSERT_TRUE(Links->AddLink(idt, TDocumentLink{site, doc}));
    // A link under a site of a similar name must not be taken for the site's.
    ASSERT_TRUE(Links->AddLink(A, TDocumentLink{"o'brien", T3}));
  }
  void TearDown() override {
    DocLinkBrowserEnv() = TDocLinkBrowserEnv{};
    for (Ref<TDocumentSiteFile>* s : {&Own, &Other})
      if (*s) (*s)->Close();
    if (Links) Links->Close();
    Own = Other = nullptr;
    Links = nullptr;
    SetSilentMode(false);
    tablestest::TablesFixture::TearDown();
  }
  int Add(TDocumentSiteFile& S, const std::string& Name, TDocumentType Type) {
    TDocumentSiteRec r;
    r.DocId = S.UniqueDocId();
    r.SourceName = Name;
    r.Caption = "Popis " + Name;
    r.DocType = Type;
    TStringStream s("obsah " + Name);
    EXPECT_EQ(S.WriteDoc(r, s), lrOK);
    return r.DocId;
  }
  // The same rows in SQLite: both stores' heads, the links, the selection.
  void Mirror(TLite& L, const std::string& SelTable, const std::vector<TGrfIdt>& Sel) {
    const std::string heads =
        "(DocId INTEGER, Topic INTEGER, SourceName TEXT, DocType INTEGER, Caption TEXT, AcquisitionDate REAL, "
        "Size INTEGER, Crc INTEGER, Comment TEXT, CreationTime REAL, CreationUser INTEGER, UpdateTime REAL, "
        "UpdateUser INTEGER)";
    for (auto [name, store] : {std::pair{"Zelen_Doc", Own}, std::pair{"Jine_Doc", Other}}) {
      L.Exec(std::string("CREATE TABLE \"DATA\".\"") + name + "\" " + heads);
      for (const TDocumentSiteRec& h : store->ReadHeads())
        L.Exec(std::string("INSERT INTO \"DATA\".\"") + name + "\" VALUES (" + std::to_string(h.DocId) + "," +
               std::to_string(h.Topic) + "," + SqlTextLiteral(h.SourceName) + "," + std::to_string(h.DocType) + "," +
               SqlTextLiteral(h.Caption) + ",0," + std::to_string(h.Size) + "," + std::to_string(h.Crc) +
               ",'',0,0,0,0)");
    }
    L.Exec("CREATE TABLE \"Zelen_DocX\" (Kind INTEGER, Level INTEGER, Specif INTEGER, Number INTEGER, DocSite TEXT, "
           "DocId INTEGER)");
    Links->ForLinks(pmNone, "", [&](const TDocumentLinkRec& R) {
      L.Exec("INSERT INTO \"Zelen_DocX\" VALUES (" + std::to_string(R.Idt.Kind) + "," + std::to_string(R.Idt.Level) +
             "," + std::to_string(R.Idt.Specif) + "," + std::to_string(R.Idt.Number) + "," + SqlTextLiteral(R.Doc.Site) +
             "," + std::to_string(R.Doc.Id) + ")");
    });
    L.Exec("CREATE TABLE \"" + SelTable + "\" (Kind INTEGER, Level INTEGER, Specif INTEGER, Number INTEGER)");
    for (const TGrfIdt& i : Sel)
      L.Exec("INSERT INTO \"" + SelTable + "\" VALUES (" + std::to_string(i.Kind) + "," + std::to_string(i.Level) + "," +
             std::to_string(i.Specif) + "," + std::to_string(i.Number) + ")");
    L.Exec("CREATE TABLE \"Brw\" (DocSite TEXT, DocId INTEGER, Topic INTEGER, SourceName TEXT, DocType INTEGER, "
           "Caption TEXT, AcquisitionDate REAL, Size INTEGER, Crc INTEGER, Comment TEXT, CreationTime REAL, "
           "CreationUser INTEGER, UpdateTime REAL, UpdateUser INTEGER, TopicName TEXT)");
    L.Exec("CREATE TABLE \"Ticked\" AS SELECT * FROM \"Brw\" WHERE 0");
  }
  // The selection table of the engine.
  Ref<TSelDouble> Selection(const std::vector<TGrfIdt>& Idts) {
    auto s = MakeRef<TSelDouble>();
    s->Table = "Vyber";
    s->Idts = Idts;
    Ref<IjivTable> t = Mgr->TableOpen(
        "eng", "DATA", "Vyber", "",
        MakeJivFields({TjivField::Make("Kind", "", jivByte, 0, fmData, ""), TjivField::Make("Level", "", jivWord16, 0, fmData, ""),
                       TjivField::Make("Specif", "", jivInt32, 0, fmData, ""),
                       TjivField::Make("Number", "", jivInt32, 0, fmData, "")}),
        MakeJivIndices({TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "", true, true, false, false)}),
        TjivTableInfo{}, TjivTableOpenOptions{ooCanCreate}, nullptr, nullptr);
    EXPECT_TRUE(t);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    for (const TGrfIdt& i : Idts) {
      t->SetValue(rec.data(), "Kind", TjivValue(std::int64_t(i.Kind)));
      t->SetValue(rec.data(), "Level", TjivValue(std::int64_t(i.Level)));
      t->SetValue(rec.data(), "Specif", TjivValue(std::int64_t(i.Specif)));
      t->SetValue(rec.data(), "Number", TjivValue(std::int64_t(i.Number)));
      EXPECT_TRUE(t->RecordAdd(rec.data()));
    }
    t->Close();
    return s;
  }
  static TRows EngineRows(const Ref<IjivTable>& T) {
    TRows r;
    Ref<IjivDataSource> s = T->Duplicate();
    s->ActivatePrimaryIndex();
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(s->GetRecordSize()), 0);
    s->First();
    for (int i = 0, n = s->GetRecordCount(); i < n; ++i) {
      if (!s->RecordRead(rec.data(), false)) break;
      const TDocumentSiteRec h = HeadFromRecord(*s, rec.data());
      const TjivValue site = s->GetTrueValue(rec.data(), "DocSite");
      r.insert({site.IsNull() || site.IsEmpty() ? "" : site.AsString(), h.DocId, h.Crc, h.Caption});
      s->RecordNull(rec.data());
      s->Next();
    }
    s->RecordNull(rec.data());
    return r;
  }
  void RunEngine(const std::string& Sql) {
    Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", Sql, 60000);
    ASSERT_TRUE(Mgr->LastError() == jivNone) << Sql << ": " << Mgr->LastErrorStr();
    if (q) q->Close();
  }
  int EngineCount(const std::string& Sql) {
    Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", Sql, 60000);
    EXPECT_TRUE(q && Mgr->LastError() == jivNone) << Sql << ": " << Mgr->LastErrorStr();
    Ref<IjivDataSource> ds = QueryInterface<IjivDataSource>(q);
    const int n = ds ? ds->GetRecordCount() : -1;
    if (q) q->Close();
    return n;
  }

  const std::string Site = "O'Brien";
  const TGrfIdt A = Idt(1, 10, 0, 1), B = Idt(1, 10, 0, 2), C = Idt(2, 20, 0, 3);
  Ref<TDocumentSiteFile> Own, Other;
  Ref<TDocumentLinkFile> Links;
  int P1 = 0, T2 = 0, T3 = 0, J1 = 0;
};

}  // namespace

TEST_F(LinkBrowser, TheFillStatementsGiveTheSameRowsOnOurEngineAndInSqlite) {
  Ref<TSelDouble> sel = Selection({A, B});
  TLite lite;
  Mirror(lite, "Vyber", {A, B});
  TBrwDocumentLink dlg(nullptr);
  ASSERT_TRUE(dlg.OpenObject(A, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
  // One object from both stores (the documents of the own store, the missing one, the site's).
  for (const std::string& site : {std::string(), Site}) {
    const std::string store = site.empty() ? "Zelen_Doc" : "Jine_Doc";
    lite.Exec(DocLinkFillObjectSql("Brw", site, "DATA", store, "Zelen_DocX", A, AllDocumentTypes));
  }
  const TRows one = EngineRows(dlg.BrowseFile());
  EXPECT_EQ(one, lite.Rows("Brw"));
  EXPECT_EQ(one.size(), 4u);
  EXPECT_EQ(one.count(TRow{"", 77, 0, ""}), 1u);  // the link of a missing document stays, empty
  // The site's own name only: a link of a site whose name differs in case is not the site's.
  int ofSite = 0;
  for (const TRow& r : one) ofSite += std::get<0>(r) == Site ? 1 : 0;
  EXPECT_EQ(ofSite, 1);
  dlg.CloseTables();
  // A type limit is one more condition.
  EXPECT_NE(DocLinkFillObjectSql("Brw", "", "DATA", "Zelen_Doc", "Zelen_DocX", A, DocumentTypeBit(dtPicture))
                .find("AND(D.DocType in (1))"),
            std::string::npos);
  EXPECT_EQ(DocLinkFillObjectSql("Brw", "", "DATA", "Zelen_Doc", "Zelen_DocX", A, AllDocumentTypes).find("DocType in"),
            std::string::npos);

  // The selection: every store, each document once.
  TBrwDocumentLink sdlg(nullptr);
  ASSERT_TRUE(sdlg.OpenSelection(sel, "DATA", "Zelen_Doc", "", true));
  lite.Exec("DELETE FROM \"Brw\"");
  lite.Exec(SelectionSqlForSqlite("Brw", "", "Zelen_Doc", "Zelen_DocX", "Vyber"));
  lite.Exec(SelectionSqlForSqlite("Brw", Site, "Jine_Doc", "Zelen_DocX", "Vyber"));
  const TRows many = EngineRows(sdlg.BrowseFile());
  EXPECT_EQ(many, lite.Rows("Brw"));
  EXPECT_EQ(many.size(), 4u);  // P1, T2 (of both objects once), 77, J1
  // The objects of each listed document.
  for (const TRow& r : many) {
    const std::string sql = DocLinkObjectsSql("Vyber", "Zelen_DocX", std::get<0>(r), std::get<1>(r));
    EXPECT_EQ(EngineCount(sql), lite.Count(sql)) << sql;
  }
  EXPECT_EQ(EngineCount(DocLinkObjectsSql("Vyber", "Zelen_DocX", "", T2)), 2);
  // The ticked links: those the list holds.
  const std::vector<TDocumentLink> tick = {{"", T2}, {Site, J1}, {"", T3}};
  RunEngine(DocLinkLoadSelectedSql(sdlg.SelectFileTable()->GetName(), sdlg.BrowseFile()->GetName(), tick));
  lite.Exec(DocLinkLoadSelectedSql("Ticked", "Brw", tick));
  EXPECT_EQ(EngineRows(sdlg.SelectFileTable()), lite.Rows("Ticked"));
  EXPECT_EQ(lite.Rows("Ticked").size(), 2u);
  sdlg.CloseTables();
}

TEST_F(LinkBrowser, TheBrowserOfASelectionCountsObjectsAndAttachesFilesToEveryOne) {
  Ref<TSelDouble> sel = Selection({A, B});
  TBrwDocumentLink dlg(nullptr);
  ASSERT_TRUE(dlg.OpenSelection(sel, "DATA", "Zelen_Doc", "", true));
  EXPECT_EQ(dlg.ObjectCount(), 2);
  bool countShown = false;
  for (const TWizardField& w : dlg.Columns())
    if (w.Name == "ObjectCount") countShown = w.Visible == wvShow;
  EXPECT_TRUE(countShown);
  EXPECT_EQ(dlg.windowTitle().toStdString().rfind("Dokumentace vybraných objektů - ", 0), 0u);
  EXPECT_NE(dlg.windowTitle().toStdString().find(" ... (2)"), std::string::npos);
  const std::string file = GetAppTempDir() + "nova_fotka.txt";
  {
    std::ofstream out(file, std::ios::binary);
    out << "nová fotka";
  }
  dlg.Run([&] {
    EXPECT_EQ(dlg.AttachFiles({file}), lrOK);
    dlg.close();
  });
  std::int32_t id = 0;
  for (const TDocumentLink& l : Links->ReadDocLinks(A))
    if (l.Site.empty() && l.Id != P1 && l.Id != T2 && l.Id != 77) id = l.Id;
  ASSERT_NE(id, 0);
  EXPECT_TRUE(Links->Exists(B, TDocumentLink{"", id}));
  EXPECT_FALSE(Links->Exists(C, TDocumentLink{"", id}));
  EXPECT_TRUE(Own->Exists(id));
  // Sharing the plan, which A and B link, with a selection that holds C as well links it to C.
  sel->Idts.push_back(C);
  TBrwDocumentLink share(nullptr);
  ASSERT_TRUE(share.OpenSelection(sel, "DATA", "Zelen_Doc", "", true));
  share.Run([&] {
    share.LoadSelected({{"", T2}});
    EXPECT_EQ(share.ShareSelected(), 1);
    share.close();
  });
  EXPECT_TRUE(Links->Exists(C, TDocumentLink{"", T2}));
  EXPECT_TRUE(Links->Exists(A, TDocumentLink{"", T2}));
}

TEST_F(LinkBrowser, LinksCopiedForOneObjectArePastedToAnotherAndTheClipCarriesNoPassword) {
  TBrwDocumentLink a(nullptr);
  ASSERT_TRUE(a.OpenObject(A, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
  a.Run([&] {
    a.LoadSelected({{"", P1}, {Site, J1}});
    EXPECT_TRUE(a.CopyLinks(false));
    a.close();
  });
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(m && m->hasFormat(DocumentLinksClipFormat));
  EXPECT_TRUE(ClipboardHoldsDocuments());
  TBrwDocumentLink c(nullptr);
  ASSERT_TRUE(c.OpenObject(C, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
  std::vector<std::string> asked;
  c.Ask = [&](const std::string& Q) {
    asked.push_back(Q);
    return true;
  };
  c.Run([&] {
    EXPECT_EQ(c.PasteLinks(), lrOK);
    EXPECT_EQ(EngineRows(c.BrowseFile()).size(), 3u);  // T3 and the two pasted
    c.close();
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"Vložit odkazy na dokumenty ze schránky (2)?"}));
  EXPECT_TRUE(Links->Exists(C, TDocumentLink{"", P1}));
  EXPECT_TRUE(Links->Exists(C, TDocumentLink{Site, J1}));
  // Declined, the paste links nothing.
  TBrwDocumentLink b(nullptr);
  ASSERT_TRUE(b.OpenObject(B, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
  b.Ask = [](const std::string&) { return false; };
  b.Run([&] {
    EXPECT_EQ(b.PasteLinks(), lrAbort);
    b.close();
  });
  EXPECT_FALSE(Links->Exists(B, TDocumentLink{"", P1}));
  // Detaching the pasted picture from C leaves it for A.
  TBrwDocumentLink d(nullptr);
  ASSERT_TRUE(d.OpenObject(C, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
  d.Run([&] {
    d.LoadSelected({{"", P1}});
    EXPECT_EQ(d.DetachSelected(false), lrOK);
    d.close();
  });
  EXPECT_FALSE(Links->Exists(C, TDocumentLink{"", P1}));
  EXPECT_TRUE(Links->Exists(A, TDocumentLink{"", P1}));
  EXPECT_TRUE(Own->Exists(P1));
}

TEST_F(LinkBrowser, APasswordOfAClippedStoreIsNotInTheClip) {
  // A store behind a password: its link site knows it, the clip must not.
  TJivError err;
  Ref<TDocumentSiteFile> locked = TDocumentSiteFile::Open("eng", "DATA", "Zamek_Doc", "tajne", true, err);
  ASSERT_TRUE(locked);
  const int doc = Add(*locked, "tajny.txt", dtTxt);
  locked->Close();
  ASSERT_TRUE(Links->WriteSite({"Zamek", "DATA", "Zamek_Doc", "tajne"}));
  ASSERT_TRUE(Links->AddLink(A, TDocumentLink{"Zamek", doc}));
  TBrwDocumentLink a(nullptr);
  ASSERT_TRUE(a.OpenObject(A, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
  a.Run([&] {
    a.LoadSelected({{"Zamek", doc}});
    EXPECT_TRUE(a.CopyLinks(false));
    a.close();
  });
  const QByteArray clip = QGuiApplication::clipboard()->mimeData()->data(DocumentLinksClipFormat);
  const std::string bytes(clip.constData(), static_cast<std::size_t>(clip.size()));
  EXPECT_EQ(bytes.find(Utf8ToUtf16LE("tajne")), std::string::npos);
  EXPECT_NE(bytes.find(Utf8ToUtf16LE("Zamek_Doc")), std::string::npos);
  // Pasted for another object, the site's password opens the store again.
  TBrwDocumentLink b(nullptr);
  ASSERT_TRUE(b.OpenObject(B, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
  b.AskPassword = [](const TJivFullName&, std::string&) { return false; };
  b.Ask = [](const std::string&) { return true; };
  b.Run([&] {
    EXPECT_EQ(b.PasteLinks(), lrOK);
    b.close();
  });
  EXPECT_TRUE(Links->Exists(B, TDocumentLink{"Zamek", doc}));
}

TEST_F(LinkBrowser, AMultipleChoiceGivesTheTickedLinksOfTheListedDocumentsOnlyWhenConfirmed) {
  // The browser confirms with its own ticks: T2 given, a link the list lacks dropped.
  std::vector<TDocumentLink> links = {{"", T2}, {"", 4242}};
  QTimer::singleShot(0, [] {
    auto* b = dynamic_cast<TBrwDocumentLink*>(QApplication::activeModalWidget());
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->Editable());
    b->SetModalResult(mrOk);
  });
  ASSERT_TRUE(TBrwDocumentLink::MultiSelect({A, B}, "DATA", "Zelen_Doc", "", links));
  EXPECT_EQ(links, (std::vector<TDocumentLink>{{"", T2}}));
  // Cancelled: the links stay as they came.
  std::vector<TDocumentLink> kept = {{Site, J1}};
  QTimer::singleShot(0, [] {
    if (auto* b = dynamic_cast<TBrwDocumentLink*>(QApplication::activeModalWidget())) b->SetModalResult(mrCancel);
  });
  EXPECT_FALSE(TBrwDocumentLink::MultiSelect({A}, "DATA", "Zelen_Doc", "", kept));
  EXPECT_EQ(kept, (std::vector<TDocumentLink>{{Site, J1}}));
}

// Detaching asks first; the own store's document that no object links any more is deleted only
// when the user agrees, a document still linked elsewhere or kept in a shared store never.
TEST_F(LinkBrowser, DetachingAsksAndDeletesOnlyTheOwnDocumentsNoObjectLinksWhenTheUserAgrees) {
  struct TCase {
    const char* Name;
    TGrfIdt Object;
    std::vector<TDocumentLink> Ticked;
    std::vector<bool> Answers;
    std::vector<std::string> Questions;
    bool Unlinked;                         // the ticked links are gone from the object
    std::vector<TDocumentLink> StoredAfter, GoneAfter;  // documents in their stores afterwards
  };
  // In this order: each case finds the links the cases before it left.
  const std::vector<TCase> cases = {
      {"declined", A, {{"", P1}}, {false}, {"Odstranit vazby na vybrané dokumenty (1)?"}, false, {{"", P1}}, {}},
      {"still linked by another object", B, {{"", T2}}, {true}, {"Odstranit vazby na vybrané dokumenty (1)?"}, true,
       {{"", T2}}, {}},
      {"the last link, the document kept", C, {{"", T3}}, {true, false},
       {"Odstranit vazby na vybrané dokumenty (1)?", "Chcete trvale odebrat dokument (rez.pdf)?"}, true, {{"", T3}}, {}},
      {"a shared store's document", A, {{Site, J1}}, {true}, {"Odstranit vazby na vybrané dokumenty (1)?"}, true,
       {{Site, J1}}, {}},
      {"two documents deleted", A, {{"", P1}, {"", T2}}, {true, true},
       {"Odstranit vazby na vybrané dokumenty (2)?", "Chcete trvale odebrat dokument (2)?"}, true, {}, {{"", P1}, {"", T2}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBrwDocumentLink dlg(nullptr);
    ASSERT_TRUE(dlg.OpenObject(c.Object, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
    std::vector<std::string> asked;
    std::size_t next = 0;
    dlg.Ask = [&](const std::string& Q) {
      asked.push_back(Q);
      return next < c.Answers.size() && c.Answers[next++];
    };
    dlg.Run([&] {
      dlg.LoadSelected(c.Ticked);
      dlg.mniDocumentsDeleteClick();
      dlg.close();
    });
    EXPECT_EQ(asked, c.Questions);
    for (const TDocumentLink& l : c.Ticked) EXPECT_EQ(Links->Exists(c.Object, l), !c.Unlinked) << l.Id;
    for (const TDocumentLink& l : c.StoredAfter) EXPECT_TRUE((l.Site.empty() ? Own : Other)->Exists(l.Id)) << l.Id;
    for (const TDocumentLink& l : c.GoneAfter) EXPECT_FALSE((l.Site.empty() ? Own : Other)->Exists(l.Id)) << l.Id;
  }
  EXPECT_TRUE(Links->Exists(B, TDocumentLink{Site, J1}));
}

// A cut asks, puts the links on the clipboard and removes them from the object, deleting no
// document; pasted for another object they link the same documents.
TEST_F(LinkBrowser, ACutLinkIsPastedForAnotherObjectAndItsDocumentStays) {
  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree ? "agreed" : "declined");
    QGuiApplication::clipboard()->clear();
    TBrwDocumentLink a(nullptr);
    ASSERT_TRUE(a.OpenObject(A, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
    std::vector<std::string> asked;
    a.Ask = [&](const std::string& Q) {
      asked.push_back(Q);
      return agree;
    };
    a.Run([&] {
      a.LoadSelected({{"", P1}});
      a.CutBtnClick();
      a.close();
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"Vyjmout vazby na vybrané dokumenty (1) do schránky?"}));
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(m && m->hasFormat(DocumentLinksClipFormat), agree);
    EXPECT_EQ(Links->Exists(A, TDocumentLink{"", P1}), !agree);
    EXPECT_TRUE(Own->Exists(P1));
  }
  TBrwDocumentLink c(nullptr);
  ASSERT_TRUE(c.OpenObject(C, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
  c.Ask = [](const std::string&) { return true; };
  c.Run([&] {
    EXPECT_EQ(c.PasteLinks(), lrOK);
    c.close();
  });
  EXPECT_TRUE(Links->Exists(C, TDocumentLink{"", P1}));
}

// Which stores' documents the browser may change: its own store always, a store of the
// documentation archive with the archive's editing right, no other shared store, and no site the
// link table does not know; each refusal in the command's words and in the row's for the log.
TEST_F(LinkBrowser, TheOwnStoreAndTheArchiveWithItsRightMayBeChangedOtherStoresNot) {
  TJivError err;
  Ref<IPelmoInfoFile> pelmo = TPelmoInfoFile::Open("eng", "DATA", "PelmoInfo", true, err);
  ASSERT_TRUE(pelmo);
  struct TCase {
    const char* Name;
    std::string Site;
    bool Archived, ModuleOn, Right;
    const char* Refusal;  // empty: allowed
    const char* RowRefusal;
  };
  const TCase cases[] = {
      {"own store", "", false, true, false, "", ""},
      {"unknown site", "Nikde", true, true, true, "Úložiště Nikde není v tabulce připojených úložišť!",
       "foto.jpg: úložiště Nikde není v tabulce připojených úložišť!"},
      {"shared store", Site, false, true, true, "Dokumenty ve sdíleném úložišti O'Brien nelze měnit!",
       "foto.jpg: dokumenty ve sdíleném úložišti O'Brien nelze měnit!"},
      {"archive without the right", Site, true, true, false, "Nemáte právo editovat archiv dokumentace!",
       "foto.jpg: nemáte právo editovat archiv dokumentace!"},
      {"archive with the right", Site, true, true, true, "", ""},
      {"archive's module off", Site, true, false, true, "Dokumenty ve sdíleném úložišti O'Brien nelze měnit!",
       "foto.jpg: dokumenty ve sdíleném úložišti O'Brien nelze měnit!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Archived)
      pelmo->Write("Jine_Doc", Asc->Name);
    else
      pelmo->Delete("Jine_Doc", Asc->Name);
    Asc->DisabledModules.clear();
    if (!c.ModuleOn) Asc->DisabledModules[33] = true;
    std::vector<std::string> rights;
    DocLinkBrowserEnv().HasRight = [&](const std::string& Key) {
      rights.push_back(Key);
      return c.Right;
    };
    TBrwDocumentLink dlg(nullptr);
    ASSERT_TRUE(dlg.OpenObject(A, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
    // The opening asks the right for the archive's items of the submenu; what follows is the test's.
    rights.clear();
    std::string refusal, rowRefusal;
    EXPECT_EQ(dlg.SiteWritable(c.Site, refusal), std::string(c.Refusal).empty());
    EXPECT_EQ(refusal, c.Refusal);
    dlg.SiteWritable(c.Site, rowRefusal, "foto.jpg");
    EXPECT_EQ(rowRefusal, c.RowRefusal);
    if (c.Archived && c.ModuleOn && c.Site == Site) {
      EXPECT_EQ(rights, (std::vector<std::string>{"Tools\\Grf\\Pelmo\\Edit", "Tools\\Grf\\Pelmo\\Edit"}));
    }
    dlg.CloseTables();
  }
  pelmo->Close();
}

namespace {
std::string PngBytes(int W, int H) {
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Qt::green);
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}
std::string DocBytes(TDocumentSiteFile& S, std::int32_t Id) {
  TMemoryStream mem;
  EXPECT_EQ(S.ReadDocData(Id, mem), lrOK);
  return std::string(reinterpret_cast<const char*>(mem.Memory()), static_cast<std::size_t>(mem.Size()));
}
}  // namespace

// "Dávkové úpravy obrázků" over ticked rows: a tagged photo of the own store is turned or flipped
// in place, its row takes the new size, and saved from the browser it passes exiftool's
// validation with its tags kept; a PNG is not turned (its type allows no transformation), a photo
// of a shared store is refused, a text is passed over; "Formát" gives the photo the new type and
// extension.
TEST_F(LinkBrowser, TickedPicturesAreTurnedFlippedAndConvertedInTheStoresThatMayChange) {
  using namespace korvi::metatest;
  for (const char* t : {"convert", "exiftool"})
    if (!ToolOnPath(t)) GTEST_SKIP() << t << " is not installed";
  TempDir dir;
  const std::string photo = dir.File("foto.jpg");
  RunTool("convert -size 64x48 gradient:red-blue " + Quote(photo));
  RunTool("exiftool -q -q -overwrite_original -Make=Canon '-Model=PowerShot A1' '-DateTimeOriginal=2024:05:17 10:20:30'"
          " -ExifImageWidth=64 -ExifImageHeight=48 -GPSLatitude=49.2 -GPSLatitudeRef=N -GPSLongitude=16.6"
          " -GPSLongitudeRef=E -IPTC:City=Brno " + Quote(photo));
  const std::string original = ReadFileBytes(photo);
  ASSERT_FALSE(original.empty());
  auto addPicture = [&](TDocumentSiteFile& S, const std::string& Name, const std::string& Bytes) {
    TDocumentSiteRec r;
    r.DocId = S.UniqueDocId();
    r.SourceName = Name;
    r.Caption = Name;
    r.DocType = dtPicture;
    TStringStream st(Bytes);
    EXPECT_EQ(S.WriteDoc(r, st), lrOK);
    return r.DocId;
  };
  const std::string png = PngBytes(30, 20);
  const int shared = addPicture(*Other, "jinde.jpg", original);
  ASSERT_TRUE(Links->AddLink(A, TDocumentLink{Site, shared}));
  struct TCase {
    const char* Name;
    int (TBrwDocumentLink::*Command)(int, std::vector<std::string>*);
    int Tag, Width, Height;
  };
  const TCase cases[] = {{"90°", &TBrwDocumentLink::RotatePictures, 1, 48, 64},
                         {"180°", &TBrwDocumentLink::RotatePictures, 2, 64, 48},
                         {"270°", &TBrwDocumentLink::RotatePictures, 3, 48, 64},
                         {"horizontálně", &TBrwDocumentLink::FlipPictures, 1, 64, 48},
                         {"vertikálně", &TBrwDocumentLink::FlipPictures, 2, 64, 48}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int own = addPicture(*Own, "foto.jpg", original);
    const int flat = addPicture(*Own, "strom.png", png);
    for (int id : {own, flat}) ASSERT_TRUE(Links->AddLink(A, TDocumentLink{"", id}));
    std::vector<std::string> messages;
    std::int64_t listedSize = -1;
    TBrwDocumentLink dlg(nullptr);
    ASSERT_TRUE(dlg.OpenObject(A, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
    dlg.Run([&] {
      dlg.LoadSelected({{"", own}, {"", flat}, {Site, shared}, {"", T2}});
      EXPECT_EQ((dlg.*c.Command)(c.Tag, &messages), 1);
      Ref<IjivTable> t = dlg.BrowseFile();
      if (t->SeekF(TjivValues{TjivValue(std::string()), TjivValue(static_cast<std::int64_t>(own))}, true)) {
        std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
        if (t->RecordRead(rec.data(), false)) listedSize = HeadFromRecord(*t, rec.data()).Size;
        t->RecordNull(rec.data());
      }
      dlg.close();
    });
    EXPECT_EQ(messages, (std::vector<std::string>{"Typ obrázku strom.png neumožňuje transformaci",
                                                  "jinde.jpg: dokumenty ve sdíleném úložišti O'Brien nelze měnit!"}));
    EXPECT_EQ(DocBytes(*Own, flat), png);
    EXPECT_EQ(DocBytes(*Other, shared), original);
    const std::string turned = DocBytes(*Own, own);
    ASSERT_NE(turned, original);
    EXPECT_EQ(listedSize, static_cast<std::int64_t>(turned.size()));
    std::string saved = dir.File("ulozeno.jpg");
    std::remove(saved.c_str());
    ASSERT_EQ(Links->Save(TDocumentLink{"", own}, saved, csOverwrite), lrOK);
    const std::string validation = RunTool("exiftool -validate -warning -a " + Quote(saved) + " 2>&1");
    EXPECT_EQ(validation.find("Warning"), std::string::npos) << validation;
    EXPECT_NE(validation.find(": OK"), std::string::npos) << validation;
    const auto j = ExifToolJson(RunTool("exiftool -j -n -a -G1 " + Quote(saved) + " 2>/dev/null"));
    auto tag = [&](const char* Name) {
      auto it = j.find(Name);
      return it == j.end() ? std::string("(chybí)") : it->second;
    };
    EXPECT_EQ(tag("File:ImageWidth"), std::to_string(c.Width));
    EXPECT_EQ(tag("File:ImageHeight"), std::to_string(c.Height));
    EXPECT_EQ(tag("ExifIFD:ExifImageWidth"), std::to_string(c.Width));
    EXPECT_EQ(tag("IFD0:Make"), "Canon");
    EXPECT_EQ(tag("ExifIFD:DateTimeOriginal"), "2024:05:17 10:20:30");
    EXPECT_EQ(tag("GPS:GPSLatitude"), "49.2");
    EXPECT_EQ(tag("IPTC:City"), "Brno");
  }
  // "Formát" > "Png": the photo becomes a PNG named so; the PNG already is one and keeps its name.
  const int own = addPicture(*Own, "foto.jpg", original);
  const int flat = addPicture(*Own, "strom.png", png);
  for (int id : {own, flat}) ASSERT_TRUE(Links->AddLink(A, TDocumentLink{"", id}));
  TBrwDocumentLink dlg(nullptr);
  ASSERT_TRUE(dlg.OpenObject(A, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
  std::vector<std::string> messages;
  dlg.Run([&] {
    dlg.LoadSelected({{"", own}, {"", flat}});
    EXPECT_EQ(dlg.FormatPictures(4, &messages), 1);
    dlg.close();
  });
  EXPECT_TRUE(messages.empty());
  TDocumentSiteRec head;
  ASSERT_TRUE(Own->ReadHead(own, head));
  EXPECT_EQ(head.SourceName, "foto.png");
  const std::string converted = DocBytes(*Own, own);
  EXPECT_EQ(converted.substr(0, 4), std::string("\x89PNG", 4));
  EXPECT_EQ(head.Size, static_cast<std::int64_t>(converted.size()));
  EXPECT_EQ(DocBytes(*Own, flat), png);
}

// "Úprava URL": the address of a ticked internet link is replaced in its own line, the other
// lines kept; a cancel changes nothing.
TEST_F(LinkBrowser, TheAddressOfATickedInternetLinkIsChangedInItsLine) {
  TDocumentSiteRec r;
  r.DocId = Own->UniqueDocId();
  r.SourceName = "park.url";
  r.DocType = dtUrl;
  const std::string content = "[InternetShortcut]\r\nURL=https://park.example/\r\nIconIndex=0\r\n";
  TStringStream st(content);
  ASSERT_EQ(Own->WriteDoc(r, st), lrOK);
  ASSERT_TRUE(Links->AddLink(A, TDocumentLink{"", r.DocId}));
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
    TBrwDocumentLink dlg(nullptr);
    ASSERT_TRUE(dlg.OpenObject(A, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
    std::string shown;
    dlg.AskText = [&](const std::string& Title, const std::string& Label, std::string& Value) {
      EXPECT_EQ(Title, "Změnit odkaz do internetu");
      EXPECT_EQ(Label, "URL");
      shown = Value;
      Value = "https://zelen.example/mapa?x=1";
      return confirm;
    };
    std::vector<std::string> messages;
    dlg.Run([&] {
      dlg.LoadSelected({{"", r.DocId}, {"", T2}});
      EXPECT_EQ(dlg.EditUrls(&messages), confirm ? 1 : 0);
      dlg.close();
    });
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(shown, "https://park.example/");
  }
  EXPECT_EQ(DocBytes(*Own, r.DocId), "[InternetShortcut]\r\nURL=https://zelen.example/mapa?x=1\r\nIconIndex=0\r\n");
  EXPECT_EQ(DocBytes(*Own, T2), "obsah plan.txt");
}

// Documents copied in the store browser of another store ("QELD documents") and pasted in the
// link browser of an object: stored in the object's own store with their content and linked to it.
TEST_F(LinkBrowser, DocumentsCopiedInAStoreBrowserArePastedIntoTheOwnStoreAndLinked) {
  QGuiApplication::clipboard()->clear();
  TBrwDocumentSite store(nullptr);
  ASSERT_TRUE(store.OpenSite(true, nullptr, nullptr, AllDocumentTypes, "eng", "DATA", "Jine_Doc", "", "Úložiště"));
  store.Run([&] {
    store.LoadSelected({J1});
    EXPECT_TRUE(store.CopyToClipboard(false));
    store.close();
  });
  store.CloseSite();
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(m && m->hasFormat(DocumentsClipFormat));
  const std::set<std::int32_t> before = [&] {
    std::set<std::int32_t> ids;
    for (const TDocumentSiteRec& h : Own->ReadHeads()) ids.insert(h.DocId);
    return ids;
  }();
  TBrwDocumentLink c(nullptr);
  ASSERT_TRUE(c.OpenObject(C, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
  c.Run([&] {
    EXPECT_EQ(c.PasteLinks(), lrOK);
    EXPECT_EQ(EngineRows(c.BrowseFile()).size(), 2u);  // T3 and the pasted one
    c.close();
  });
  std::int32_t pasted = 0;
  for (const TDocumentSiteRec& h : Own->ReadHeads())
    if (!before.count(h.DocId)) {
      EXPECT_EQ(pasted, 0) << "one document pasted";
      pasted = h.DocId;
      EXPECT_EQ(h.SourceName, "jinde.txt");
    }
  ASSERT_NE(pasted, 0);
  EXPECT_EQ(DocBytes(*Own, pasted), "obsah jinde.txt");
  EXPECT_TRUE(Links->Exists(C, TDocumentLink{"", pasted}));
}

// Showing and editing heads: the rows of one store only, with the caption of one or several
// heads; a shared store's documents are not edited; confirmed edits reach the store and the list.
TEST_F(LinkBrowser, HeadsAreShownAndEditedForTheRowsOfOneStoreOnly) {
  // A number with its digits in groups of three parted by blanks ("781 834 534").
  auto grouped = [](int N) {
    std::string d = std::to_string(N), out;
    for (std::size_t i = 0; i < d.size(); ++i) {
      if (i > 0 && (d.size() - i) % 3 == 0) out += ' ';
      out += d[i];
    }
    return out;
  };
  struct TCase {
    const char* Name;
    bool Edit;
    std::vector<TDocumentLink> Ticked;
    std::string Warning;  // empty: the dialog comes
    std::string Caption, Store;
  };
  const TCase cases[] = {
      {"one shown", false, {{"", P1}}, "", "Obsah hlavičky dokumentu č. " + grouped(P1), "Zelen_Doc"},
      {"a shared one shown from its store", false, {{Site, J1}}, "", "Obsah hlavičky dokumentu č. " + grouped(J1),
       "Jine_Doc"},
      {"two stores shown", false, {{"", P1}, {Site, J1}}, "Jsou vybrány dokumenty z různých úložišť", "", ""},
      {"two stores edited", true, {{"", P1}, {Site, J1}}, "Jsou vybrány dokumenty z různých úložišť!", "", ""},
      {"a shared one edited", true, {{Site, J1}}, "Dokumenty ve sdíleném úložišti O'Brien nelze měnit!", "", ""},
      {"two edited", true, {{"", P1}, {"", T2}}, "", "Změna hlaviček dokumentů (2)", "Zelen_Doc"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBrwDocumentLink dlg(nullptr);
    ASSERT_TRUE(dlg.OpenObject(A, "DATA", "Zelen_Doc", "", true, ltGrf, AllDocumentTypes, AllDocumentSiteTypes));
    std::vector<std::string> warnings, captions, stores;
    dlg.Warn = [&](const std::string& W) { warnings.push_back(W); };
    dlg.EditHeads = [&](bool Edit, const Ref<TDocumentSiteFile>& Store, std::vector<TDocumentSiteRec>& Heads,
                        const std::string& Caption) {
      EXPECT_EQ(Edit, c.Edit);
      captions.push_back(Caption);
      stores.push_back(Store ? Store->TableName() : "");
      EXPECT_EQ(Heads.size(), c.Ticked.size());
      for (TDocumentSiteRec& h : Heads) h.Caption = "Nový popis " + std::to_string(h.DocId);
      return true;
    };
    std::set<std::string> listed;
    dlg.Run([&] {
      dlg.LoadSelected(c.Ticked);
      if (c.Edit)
        dlg.mniDocumentEditClick();
      else
        dlg.mniDocumentShowClick();
      for (const TRow& r : EngineRows(dlg.BrowseFile())) listed.insert(std::get<3>(r));
      dlg.close();
    });
    EXPECT_EQ(warnings, c.Warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Warning});
    EXPECT_EQ(captions, c.Caption.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Caption});
    EXPECT_EQ(stores, c.Store.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Store});
    const bool edited = c.Edit && c.Warning.empty();
    for (const TDocumentLink& l : c.Ticked) {
      TDocumentSiteRec h;
      ASSERT_TRUE((l.Site.empty() ? Own : Other)->ReadHead(l.Id, h));
      const std::string changed = "Nový popis " + std::to_string(l.Id);
      EXPECT_EQ(h.Caption == changed, edited) << l.Id;
      EXPECT_EQ(listed.count(changed) == 1, edited) << l.Id;
    }
  }
}

// "Odkaz do místního úložiště" and "Odkaz do sdíleného úložiště: " + a site: the documents chosen
// in the store are linked to every object of the browser and listed, once; a number the store
// does not hold is not linked.
TEST_F(LinkBrowser, ExistingDocumentsOfTheLocalOrASharedStoreAreLinkedToEveryObject) {
  const int J2 = Add(*Other, "druhy.txt", dtTxt);
  Ref<TSelDouble> sel = Selection({B, C});
  TBrwDocumentLink dlg(nullptr);
  ASSERT_TRUE(dlg.OpenSelection(sel, "DATA", "Zelen_Doc", "", true));
  QAction* local = dlg.findChild<QAction*>("mniDocumentsAddLink");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->text().toStdString(), "Odkaz do místního úložiště");
  QAction* shared = nullptr;
  for (QAction* a : dlg.findChildren<QAction*>())
    if (a->text().toStdString() == "Odkaz do sdíleného úložiště: " + Site) shared = a;
  ASSERT_TRUE(shared);
  std::vector<std::vector<std::int32_t>> answers = {{P1, 999999}, {J2}};
  std::vector<std::string> stores;
  dlg.ChooseDocs = [&](const TJivFullName& Store, std::vector<std::int32_t>& Docs) {
    stores.push_back(Store.TableName);
    Docs = answers.front();
    answers.erase(answers.begin());
    return true;
  };
  TRows rows;
  dlg.Run([&] {
    local->trigger();
    shared->trigger();
    rows = EngineRows(dlg.BrowseFile());
    dlg.close();
  });
  EXPECT_EQ(stores, (std::vector<std::string>{"Zelen_Doc", "Jine_Doc"}));
  for (const TGrfIdt& i : {B, C}) {
    EXPECT_TRUE(Links->Exists(i, TDocumentLink{"", P1}));
    EXPECT_TRUE(Links->Exists(i, TDocumentLink{Site, J2}));
    EXPECT_FALSE(Links->Exists(i, TDocumentLink{"", 999999}));
  }
  EXPECT_FALSE(Links->Exists(A, TDocumentLink{Site, J2}));
  int p1 = 0, j2 = 0;
  for (const auto& r : rows) {
    if (std::get<0>(r).empty() && std::get<1>(r) == P1) ++p1;
    if (std::get<0>(r) == Site && std::get<1>(r) == J2) ++j2;
  }
  EXPECT_EQ(p1, 1);
  EXPECT_EQ(j2, 1);
}

// "Nový dokument" with the new-document dialog of the settings: the dialog gets two alike heads
// under "Přidání dokumentů (1)?"; cancelled, nothing is added; confirmed, the new document takes
// its caption. Without the setting no dialog is shown.
TEST_F(LinkBrowser, TheNewDocumentDialogGivesTheNewDocumentsItsValuesOrAddsNothing) {
  const std::string file = GetAppTempDir() + "kmen_novy.txt";
  {
    std::ofstream out(file, std::ios::binary);
    out << "kmen";
  }
  Ref<TSelDouble> sel = Selection({A, B});
  struct TCase {
    bool Dialog, Confirm;
    int Asked;
    const char* Caption;  // of the new document; none when nothing was added
  } cases[] = {{true, false, 1, nullptr}, {true, true, 1, "Kmen u školy"}, {false, true, 0, ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Dialog) + std::to_string(c.Confirm));
    DocBrowserEnv().DocumentCfg = [&] {
      TDocumentCfg cfg = FactoryDocumentCfg;
      cfg.NewDocumentDlg = c.Dialog;
      return cfg;
    };
    const std::size_t before = Own->ReadHeads().size();
    TBrwDocumentLink dlg(nullptr);
    ASSERT_TRUE(dlg.OpenSelection(sel, "DATA", "Zelen_Doc", "", true));
    int asked = 0;
    dlg.AskFiles = [&](std::vector<std::string>& Files) {
      Files = {file};
      return true;
    };
    dlg.EditHeads = [&](bool Edit, const Ref<TDocumentSiteFile>&, std::vector<TDocumentSiteRec>& Heads,
                        const std::string& Caption) {
      ++asked;
      EXPECT_TRUE(Edit);
      EXPECT_EQ(Heads.size(), 2u);
      EXPECT_EQ(Caption, "Přidání dokumentů (1)?");
      if (c.Confirm) Heads.front().Caption = "Kmen u školy";
      return c.Confirm;
    };
    dlg.Run([&] {
      dlg.mniDocumentsAddNewClick();
      dlg.close();
    });
    EXPECT_EQ(asked, c.Asked);
    std::vector<TDocumentSiteRec> heads = Own->ReadHeads();
    if (!c.Caption) {
      EXPECT_EQ(heads.size(), before);
      continue;
    }
    ASSERT_EQ(heads.size(), before + 1);
    bool found = false;
    for (const TDocumentSiteRec& h : heads)
      if (h.SourceName == "kmen_novy.txt" && h.Caption == (c.Caption[0] ? c.Caption : h.Caption)) {
        found = true;
        EXPECT_TRUE(Links->Exists(B, TDocumentLink{"", h.DocId}));
        ASSERT_EQ(Own->DeleteDocs({h.DocId}), lrOK);
      }
    EXPECT_TRUE(found);
  }
  DocBrowserEnv().DocumentCfg = nullptr;
}

// The template of new documents reaches what is pasted and the new address too: with the
// new-document dialog of the settings, each source asks under its own caption; confirmed, the new
// document takes the template's caption and comment and every object links it; cancelled,
// nothing is added and nothing linked.
TEST_F(LinkBrowser, PastedDocumentsAndAddressesTakeTheNewDocumentTemplate) {
  const std::string file = GetAppTempDir() + "vlozeny_kmen.txt";
  {
    std::ofstream out(file, std::ios::binary);
    out << "vložený kmen";
  }
  // A document of another store under a number the own store does not hold.
  TDocumentSiteRec far;
  far.DocId = 900001;
  far.SourceName = "cizi.txt";
  far.Caption = "Cizí popis";
  far.DocType = dtTxt;
  TStringStream farData("cizí obsah");
  ASSERT_EQ(Other->WriteDoc(far, farData), lrOK);
  DocBrowserEnv().DocumentCfg = [] {
    TDocumentCfg cfg = FactoryDocumentCfg;
    cfg.NewDocumentDlg = true;
    return cfg;
  };
  enum TKind { kDocuments, kFile, kAddress, kAddressCommand };
  struct TCase {
    TKind Kind;
    const char* Caption;  // of the dialog
  } cases[] = {{kDocuments, "Vložit dokumenty ze schránky?"},
               {kFile, "Vložit soubor ze schránky?"},
               {kAddress, "Vložit odkaz na stránku ze schránky?"},
               {kAddressCommand, "Vložit odkaz na stránku ze schránky?"}};
  Ref<TSelDouble> sel = Selection({A, B});
  for (const TCase& c : cases)
    for (const bool confirm : {false, true}) {
      SCOPED_TRACE(std::string(c.Caption) + (confirm ? " confirmed" : " cancelled"));
      auto* data = new QMimeData;
      if (c.Kind == kDocuments) {
        TMemoryStream clip;
        ASSERT_EQ(Other->WriteClips({far.DocId}, clip), lrOK);
        data->setData(QString::fromLatin1(DocumentsClipFormat),
                      QByteArray(reinterpret_cast<const char*>(clip.Memory()), static_cast<int>(clip.Size())));
      } else if (c.Kind == kFile) {
        data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
      } else {
        data->setText("https://example.org/alej");
      }
      QGuiApplication::clipboard()->setMimeData(data);
      std::set<std::int32_t> before;
      for (const TDocumentSiteRec& h : Own->ReadHeads()) before.insert(h.DocId);
      TBrwDocumentLink dlg(nullptr);
      ASSERT_TRUE(dlg.OpenSelection(sel, "DATA", "Zelen_Doc", "", true));
      dlg.Ask = [](const std::string&) { return true; };
      dlg.AskText = [](const std::string&, const std::string&, std::string& V) {
        V = "https://example.org/alej";
        return true;
      };
      std::vector<std::string> asked;
      dlg.EditHeads = [&](bool Edit, const Ref<TDocumentSiteFile>&, std::vector<TDocumentSiteRec>& Heads,
                          const std::string& Caption) {
        asked.push_back(Caption);
        EXPECT_TRUE(Edit);
        EXPECT_EQ(Heads.size(), 2u);
        Heads.front().Caption = "Z pasportu";
        Heads.front().Comment = "kontrola";
        return confirm;
      };
      dlg.Run([&] {
        if (c.Kind == kAddressCommand)
          dlg.mniDocumentAddUrlClick();
        else
          dlg.PasteLinks();
        dlg.close();
      });
      EXPECT_EQ(asked, std::vector<std::string>{c.Caption});
      std::vector<TDocumentSiteRec> added;
      for (const TDocumentSiteRec& h : Own->ReadHeads())
        if (!before.count(h.DocId)) added.push_back(h);
      if (!confirm) {
        EXPECT_TRUE(added.empty());
        continue;
      }
      ASSERT_EQ(added.size(), 1u);
      EXPECT_EQ(added[0].Caption, "Z pasportu");
      EXPECT_EQ(added[0].Comment, "kontrola");
      EXPECT_EQ(added[0].DocType, c.Kind == kDocuments || c.Kind == kFile ? dtTxt : dtUrl);
      for (const TGrfIdt& o : {A, B}) EXPECT_TRUE(Links->Exists(o, TDocumentLink{"", added[0].DocId}));
      ASSERT_TRUE(Links->DeleteObjectLinks(TDocumentLink{"", added[0].DocId}));
      ASSERT_EQ(Own->DeleteDocs({added[0].DocId}), lrOK);
    }
  DocBrowserEnv().DocumentCfg = nullptr;
}

// "Nový dokument archivu: " + a store of the archive: an item per store right after "Nový
// dokument", in the archive's order; a file added there goes into that store, every object links
// it under the store's site, which the link table gains, and the submenu offers the new site.
TEST_F(LinkBrowser, NewDocumentsOfTheArchiveGoIntoItsStoreAndTheObjectsLinkThemThere) {
  TJivError err;
  Ref<IPelmoInfoFile> pelmo = TPelmoInfoFile::Open("eng", "DATA", "PelmoInfo", true, err);
  ASSERT_TRUE(pelmo);
  ASSERT_TRUE(pelmo->Write("ArchivA_Doc", Asc->AppName()));
  ASSERT_TRUE(pelmo->Write("ArchivB_Doc", Asc->AppName()));
  pelmo->Close();
  const std::string file = GetAppTempDir() + "archivni_snimek.txt";
  {
    std::ofstream out(file, std::ios::binary);
    out << "archiv";
  }
  Ref<TSelDouble> sel = Selection({A, B});
  TBrwDocumentLink dlg(nullptr);
  ASSERT_TRUE(dlg.OpenSelection(sel, "DATA", "Zelen_Doc", "", true));
  std::vector<std::string> captions;
  for (QAction* a : dlg.findChild<QAction*>("mniDocumentsAdd")->menu()->actions())
    if (!a->isSeparator()) captions.push_back(a->text().toStdString());
  ASSERT_GE(captions.size(), 4u);
  EXPECT_EQ(captions[0], "Nový dokument");
  EXPECT_EQ(captions[1], "Nový dokument archivu: ArchivA_Doc");
  EXPECT_EQ(captions[2], "Nový dokument archivu: ArchivB_Doc");
  dlg.AskFiles = [&](std::vector<std::string>& Files) {
    Files = {file};
    return true;
  };
  dlg.Run([&] {
    dlg.findChild<QAction*>("mniPelmo1")->trigger();
    dlg.close();
  });
  Ref<TDocumentSiteFile> arch = TDocumentSiteFile::Open("eng", "DATA", "ArchivB_Doc", "", false, err);
  ASSERT_TRUE(arch);
  const std::vector<TDocumentSiteRec> heads = arch->ReadHeads();
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].SourceName, "archivni_snimek.txt");
  arch->Close();
  for (const TGrfIdt& i : {A, B}) EXPECT_TRUE(Links->Exists(i, TDocumentLink{"ArchivB_Doc", heads[0].DocId}));
  EXPECT_FALSE(Own->Exists(heads[0].DocId) && Links->Exists(A, TDocumentLink{"", heads[0].DocId}));
  TDocumentLinkTableRec site;
  ASSERT_TRUE(Links->ReadSite("ArchivB_Doc", site));
  EXPECT_EQ(site.DatabaseName, "DATA");
  bool offered = false;
  for (QAction* a : dlg.findChild<QAction*>("mniDocumentsAdd")->menu()->actions())
    offered = offered || a->text().toStdString() == "Odkaz do sdíleného úložiště: ArchivB_Doc";
  EXPECT_TRUE(offered);
  EXPECT_EQ(std::count(Archive->Steps.begin(), Archive->Steps.end(), "přidání nových archivních dokumentů k objektu"), 1);
}
