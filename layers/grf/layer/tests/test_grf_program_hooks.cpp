// What the vector layer gives the program's other parts: the cache's report with its counters and
// their shares, the count of map objects on the clipboard, and the link tables of one attached
// file opened by the table of attached files.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "dbaccess/tests/QtTestEnv.h"
#include "layers/grf/admin/R_GrfAdminHooks.h"
#include "layers/grf/codes/F_ObjLinkTable.h"
#include "layers/grf/codes/S_ObjLinkTableEdit.h"
#include "layers/grf/layer/R_GrfProgramHooks.h"
#include "layers/grf/layer/tests/WorkObjectsKit.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_MapObject.h"
#include "ui/T_HtmlReport.h"

namespace korvi {
namespace {

// A cache whose counters are what the test says.
class TCountersCache : public TGrfCache {
public:
  int Objects = 0, Max = 0, Hits = 0, Misses = 0, Files = 0, OpenHits = 0, OpenMisses = 0;
  int Count() override { return Objects; }
  int MaxObjects() override { return Max; }
  int CacheHits() override { return Hits; }
  int CacheMiss() override { return Misses; }
  int UsedFiles() override { return Files; }
  int FileHits() override { return OpenHits; }
  int FileMiss() override { return OpenMisses; }
};

TEST(GrfProgramHooks, TheCacheReportGivesTheCountersAndTheirSharesRoundedHalfToEven) {
  auto cache = MakeRef<TCountersCache>();
  cache->Objects = 3;
  cache->Max = 8;  // 37,5 %
  cache->Hits = 1;
  cache->Misses = 7;  // 12,5 %
  cache->Files = 2;
  cache->OpenHits = 19;
  cache->OpenMisses = 1;  // 95 %
  THtmlReport report("Využití vyrovnávací paměti");
  GrfCacheInfoReport(*cache, report);
  const auto row = [](const std::string& Label, const std::string& Value) {
    return std::vector<std::string>{"<tr>", "  <td>" + Label + "</td>", "  <td align=\"right\">" + Value + "</td>",
                                    "</tr>"};
  };
  std::vector<std::string> want = {"<h1>Využití vyrovnávací paměti</h1>", "<table align=\"center\">", "<tr>",
                                   "  <th colspan=\"2\">Objekty</th>", "</tr>"};
  for (const auto& [label, value] : std::vector<std::pair<std::string, std::string>>{
           {"Počet objektů v paměti", "3"}, {"Využití paměti", "38 %"}, {"Ušetřené čtení", "1"},
           {"Fyzické čtení", "7"}, {"Výkonnost", "12 %"}}) {
    const std::vector<std::string> r = row(label, value);
    want.insert(want.end(), r.begin(), r.end());
  }
  for (const char* l : {"<tr>", "  <th colspan=\"2\">Soubory</th>", "</tr>"}) want.push_back(l);
  for (const auto& [label, value] : std::vector<std::pair<std::string, std::string>>{
           {"Počet otevřených souborů", "2"}, {"Ušetřené otevření", "19"}, {"Fyzické otevření", "1"},
           {"Výkonnost", "95 %"}}) {
    const std::vector<std::string> r = row(label, value);
    want.insert(want.end(), r.begin(), r.end());
  }
  want.push_back("</table>");
  EXPECT_EQ(report.Body(), want);

  // Nothing to divide by: no limit, no read and no open yet.
  struct TCase {
    int Objects, Max, Hits, Misses;
    const char* Use;
    const char* Rate;
  };
  for (const TCase c : {TCase{5, 0, 0, 0, "0 %", "0 %"}, TCase{1, 8, 3, 1, "12 %", "75 %"},
                        TCase{8, 8, 1, 2, "100 %", "33 %"}, TCase{5, -1, 0, 3, "0 %", "0 %"}}) {
    cache->Objects = c.Objects;
    cache->Max = c.Max;
    cache->Hits = c.Hits;
    cache->Misses = c.Misses;
    THtmlReport r("Využití vyrovnávací paměti");
    GrfCacheInfoReport(*cache, r);
    SCOPED_TRACE(std::to_string(c.Objects) + "/" + std::to_string(c.Max) + ", " + std::to_string(c.Hits) + "/" +
                 std::to_string(c.Misses));
    ASSERT_GT(r.Body().size(), 25u);
    EXPECT_EQ(r.Body()[11], std::string("  <td align=\"right\">") + c.Use + "</td>");
    EXPECT_EQ(r.Body()[23], std::string("  <td align=\"right\">") + c.Rate + "</td>");
  }
}

TEST(GrfProgramHooks, TheClipboardCountIsTheMapObjectsThatReadBackFromIt) {
  qttest::EnsureApp();
  RegisterNVObjectClasses();
  InstallGrfObjectFactory();
  QClipboard* board = QGuiApplication::clipboard();
  board->clear();
  EXPECT_EQ(ClipboardObjectCount(), 0) << "an empty clipboard";
  auto list = MakeRef<TMapObjects>();
  for (int i = 0; i < 3; ++i) {
    Ref<TObjPoint> p(new TObjPoint());
    p->SetLevel(1);
    p->SetNumber(10 + i);
    p->SetOrigin(TMapCoordF{700000.0 + i, 1000000});
    list->Add(Ref<IMapObject>(p));
  }
  ASSERT_TRUE(list->CopyToClipBoard());
  EXPECT_EQ(ClipboardObjectCount(), 3);
  board->setText(QStringLiteral("tři body"));
  EXPECT_EQ(ClipboardObjectCount(), 0) << "text is no object";
  // The format with bytes that are no list: nothing that reads back.
  auto* mime = new QMimeData;
  mime->setData(QString::fromStdString(TMapObjects::ClipFormat()), QByteArray("\x05\x00\x00\x00\x01", 5));
  board->setMimeData(mime);
  EXPECT_EQ(ClipboardObjectCount(), 0) << "a damaged list";
  board->clear();
}

class GrfProgramLinkTables : public workobjectstest::TWorkObjectsFixture {
protected:
  void SetUp() override {
    qttest::EnsureApp();
    TWorkObjectsFixture::SetUp();
  }
  void TearDown() override {
    TfrmObjLinkTable::RunHook() = nullptr;
    TWorkObjectsFixture::TearDown();
  }
  // An empty link table of that kind in the file (a missing one is offered to be made first).
  void StoreEmpty(TLinkFrmType Type) {
    Ref<INVLinkTable> t = QueryInterface<INVLinkTable>(CreateMapObjectByKind(LinkTypeKind(Type)));
    ASSERT_TRUE(t);
    t->SetIdt(LinkTableIdt(Type));
    t->SetLayerType(ltGrf);
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f && f->ObjectWrite(Ref<IMapObject>(t), true)) << JivErrorText(e);
  }
  Ref<INVLinkTable> Stored(TLinkFrmType Type) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    return QueryInterface<INVLinkTable>(f ? f->ObjectRead(LinkTableIdt(Type)) : nullptr);
  }
};

TEST_F(GrfProgramLinkTables, TheAttachedFilesEditorsOpenTheFilesLinkTableOfTheirKind) {
  TGrfAdminHooks hooks;
  SetGrfLinkTableEditors(hooks);
  struct TCase {
    const char* Editor;
    TLinkFrmType Type;
    const char* Title;
  };
  for (const TCase c : {TCase{"DefLinkMnu", linDef, "Tabulka definičních souborů – Park"},
                        TCase{"ExternalDbMnu", linDb, "Tabulka externích databází – Park"}}) {
    SCOPED_TRACE(c.Editor);
    StoreEmpty(c.Type);
    ASSERT_TRUE(hooks.Editors.count(c.Editor));
    std::string title;
    int kind = -1;
    TfrmObjLinkTable::RunHook() = [&](TfrmObjLinkTable& D) {
      title = D.windowTitle().toStdString();
      kind = D.LinkType();
      D.Work()->LinkAdd("Keře", TJivFullName::Make("DATA", "Kere", ""));
      D.done(mrOk);
    };
    EXPECT_TRUE(hooks.Editors[c.Editor](TJivFullName::Make("DATA", "Park", "")));
    EXPECT_EQ(title, c.Title);
    EXPECT_EQ(kind, c.Type);
    // Confirmed, the link is the file's, and the table's lock is free again.
    Ref<INVLinkTable> stored = Stored(c.Type);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->LinkCount(), 1);
    EXPECT_EQ(stored->GetLinkName(0), "Keře");
    EXPECT_EQ(stored->GetLinkTableName(0), "Kere");
    EXPECT_TRUE(Tools->Locks->Unlocked("DATA", "Park", LinkTableIdt(c.Type), false));
  }
}

}  // namespace
}  // namespace korvi
