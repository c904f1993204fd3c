// The reference layer's passes on the embedded engine: which objects of which files a drawing
// pass puts on the map and in what order, the switches and scale ranges of the layer and of each
// file, the expiry filter by the server's clock, identification from the topmost file down, the
// snapping question, and the files and records that fail.

#include <gtest/gtest.h>

#include <map>

#include "dbaccess/R_JIV.h"
#include "mapview/T_MapCanvas.h"
#include "objects/T_MapObject.h"
#include "layers/external/reference/tests/RefTestKit.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "rtl/DateTime.h"

namespace korvi {
namespace {

constexpr double GY0 = 700000, GX0 = 1000000;
using TKey = std::pair<std::int64_t, std::int64_t>;

TKey Key(const TMapCoordF& P) { return {std::llround(P.Y * 1000), std::llround(P.X * 1000)}; }

// A canvas of a 1920 x 1080 window that lists, in drawing order, the first vertex of each line
// and polygon that reaches it.
class TRecordingCanvas : public TMapCanvas {
public:
  TRecordingCanvas(const TMapCoordF& Centre, double Scale) : TMapCanvas(1920, 1080) {
    FPr->SetProjection(96, Centre, Scale, 0);
  }
  using TMapCanvas::DrawLine;
  void DrawLine(const TDynCoordFArray& Line) override { Note(Line); }
  void DrawPolygon(const TDynCoordFArray& Line) override { Note(Line); }
  using TMapCanvas::FillPolygons;
  void FillPolygons(const TLines& L) override {
    if (!L.empty()) Note(L[0]);
  }
  void DrawString(const TMapCoordF&, float, float, float, const std::string&) override {}
  using TMapCanvas::DrawImage;
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&, const TMapCoordF&, const TMapCoordF&, TARGB, float, float,
                 float, std::uint8_t) override {}
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&) override {}
  void DrawPoint(const TMapCoordF&, TARGB, TPointType, TPointSize, int, int) override {}

  std::vector<TKey> Drawn;

private:
  void Note(const TDynCoordFArray& Line) {
    // An area is outlined and filled: each object counts once, where it first reached the canvas.
    if (Line.empty()) return;
    const TKey k = Key(Line[0]);
    if (std::find(Drawn.begin(), Drawn.end(), k) == Drawn.end()) Drawn.push_back(k);
  }
};

class LayerRef : public reftest::RefFixture {
protected:
  void SetUp() override {
    RefFixture::SetUp();
    Layer = TLayerRef::CreateWithCfg();
    Layer->Activate();
  }
  void TearDown() override {
    Layer->Deactivate();
    Layer = nullptr;
    RefFixture::TearDown();
  }
  Ref<TRecordingCanvas> Canvas(double Scale = 5000) {
    return MakeRef<TRecordingCanvas>(TMapCoordF{GY0 + 250, GX0 + 250}, Scale);
  }
  std::vector<TKey> DrawnIn(int WinID, double Scale = 5000, TReadResult Want = lrOK) {
    Ref<TRecordingCanvas> c = Canvas(Scale);
    EXPECT_EQ(Layer->Draw(twPaint, WinID, c), Want);
    return c->Drawn;
  }
  // A file with lines at the given points (numbers 1, 2, ... in this order) on level 1.
  void FileWithLines(const std::string& Name, const std::vector<TMapCoordF>& Points) {
    Ref<IGrfFile> f = NewRefFile(Name);
    ASSERT_TRUE(f);
    for (std::size_t i = 0; i < Points.size(); ++i)
      ASSERT_TRUE(f->ObjectInsert(Shape(2, Points[i], 10, 1, static_cast<std::int32_t>(i + 1)), true));
  }

  Ref<TLayerRef> Layer;
};

const TMapCoordF PA{GY0 + 100, GX0 + 100}, PB{GY0 + 300, GX0 + 200}, PC{GY0 + 150, GX0 + 350},
    PFar{GY0 + 90000, GX0 + 90000};

TEST_F(LayerRef, EachFileInUseIsDrawnInTheWindowsOrderAndOnlyWhatMeetsTheView) {
  FileWithLines("Spodni", {PA, PFar});
  FileWithLines("Horni", {PB});
  FileWithLines("Treti", {PC});
  FileWithLines("Vypnuty", {TMapCoordF{GY0 + 50, GX0 + 50}});
  Ref<TLayerRefCfg> cfg = Layer->Cfg();
  cfg->FileAdd(true, "Spodni", "");
  cfg->FileAdd(true, "Horni", "");
  cfg->FileAdd(true, "Treti", "");
  cfg->FileAdd(false, "Vypnuty", "");
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PA), Key(PB), Key(PC)}));
  // Another window's order: the stored entries (a stale one and a repeated one dropped), then the
  // rest in use in the order of attachment.
  cfg->SetWindowFileOrder(1, {2, 9, 2, 0});
  EXPECT_EQ(DrawnIn(1), (std::vector<TKey>{Key(PC), Key(PA), Key(PB)}));
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PA), Key(PB), Key(PC)})) << "each window keeps its own order";
  // Detaching the first file keeps the others' order in the window.
  cfg->FileDelete(0);
  EXPECT_EQ(DrawnIn(1), (std::vector<TKey>{Key(PC), Key(PB)}));
  cfg->SetFileUse(2, true);
  EXPECT_EQ(DrawnIn(0).size(), 3u);
  EXPECT_TRUE(Paint->Report.empty()) << ::testing::PrintToString(Paint->Report);
}

TEST_F(LayerRef, TheLayersAndTheFilesSwitchesAndScaleRangesDecide) {
  FileWithLines("Plan", {PA});
  Ref<TLayerRefCfg> cfg = Layer->Cfg();
  cfg->FileAdd(true, "Plan", "");
  Ref<IGrfFileCfg> fc = cfg->GetFileCfg(0);
  struct TCase {
    const char* What;
    TMapScaleRange Layer, File;
    bool LayerDraw, FileDraw;
    double Scale;
    bool Drawn;
  } cases[] = {
      {"all on", {0, 20000}, {0, 0}, true, true, 5000, true},
      {"a file without an upper bound at any scale", {0, 0}, {0, 0}, true, true, 900000, true},
      {"the file's maximum reached", {0, 0}, {0, 5000}, true, true, 5000, true},
      {"beyond the file's maximum", {0, 0}, {0, 5000}, true, true, 5001, false},
      {"below the file's minimum", {0, 0}, {2000, 0}, true, true, 1999, false},
      {"beyond the layer's maximum", {0, 20000}, {0, 0}, true, true, 20001, false},
      {"the layer switched off", {0, 20000}, {0, 0}, false, true, 5000, false},
      {"the file switched off", {0, 20000}, {0, 0}, true, false, 5000, false},
  };
  for (const TCase& c : cases) {
    cfg->SetScaleRange(c.Layer);
    TGrfFileCfgRec r = fc->Cfg();
    r.ScaleRange = c.File;
    fc->SetCfg(r);
    cfg->SetDraw(0, c.LayerDraw);
    fc->SetDraw(0, c.FileDraw);
    EXPECT_EQ(DrawnIn(0, c.Scale).size(), c.Drawn ? 1u : 0u) << c.What;
  }
}

TEST_F(LayerRef, ObjectsExpiredByTheServersClockAreLeftOutUnlessTheFileAcceptsThem) {
  FileWithLines("Plan", {PA, PB, PC});
  Asc->Time = Now();
  // PA expired before the server's present, PB expires exactly at it, PC only tomorrow.
  Exec("UPDATE \"Plan\" SET ExpireTime = " + SqlTimestampLiteral(Asc->Time - 1) + " WHERE Number = 1");
  Exec("UPDATE \"Plan\" SET ExpireTime = " + SqlTimestampLiteral(Asc->Time) + " WHERE Number = 2");
  Exec("UPDATE \"Plan\" SET ExpireTime = " + SqlTimestampLiteral(Asc->Time + 1) + " WHERE Number = 3");
  Ref<TLayerRefCfg> cfg = Layer->Cfg();
  cfg->FileAdd(true, "Plan", "");
  Ref<IGrfFileCfg> fc = cfg->GetFileCfg(0);
  fc->SetAcceptExpiried(false);
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PC)}));
  // The server's clock, not the client's: two days back on the server, nothing has expired.
  Asc->Time = Now() - 2;
  EXPECT_EQ(DrawnIn(0).size(), 3u);
  Asc->Time = Now();
  fc->SetAcceptExpiried(true);
  EXPECT_EQ(DrawnIn(0).size(), 3u);
}

std::vector<std::string> Found(const Ref<IMapObjects>& Objects) {
  std::vector<std::string> out;
  for (int i = 0; i < Objects->Count(); ++i) {
    Ref<IGrfObject> g = QueryInterface<IGrfObject>(Objects->GetObject(i));
    out.push_back(g ? g->Table().TableName + "/" + std::to_string(g->Number()) + "/" + std::to_string(g->LayerType())
                    : "?");
  }
  return out;
}

TEST_F(LayerRef, IdentificationAsksTheTopmostFileFirstAndItsRecordsFromTheLast) {
  for (const char* name : {"Spodni", "Horni"}) {
    Ref<IGrfFile> f = NewRefFile(name);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->ObjectInsert(Shape(3, {GY0 + 200, GX0 + 200}, 10, 1, 1), true));
    ASSERT_TRUE(f->ObjectInsert(Shape(3, {GY0 + 198, GX0 + 198}, 10, 2, 2), true));
    ASSERT_TRUE(f->ObjectInsert(Shape(3, {GY0 + 400, GX0 + 400}, 10, 1, 3), true));
  }
  Ref<TLayerRefCfg> cfg = Layer->Cfg();
  cfg->FileAdd(true, "Spodni", "");
  cfg->FileAdd(true, "Horni", "");
  const TMapRectF inside{{GY0 + 203, GX0 + 203}, {GY0 + 205, GX0 + 205}, 0};
  auto ident = [&](int WinID = 0) {
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    EXPECT_EQ(Layer->Ident(WinID, Canvas(), inside, found), lrOK);
    return Found(found);
  };
  const std::string ref = std::to_string(ltRef);
  // The identification manager asks the layer through its identification interface.
  Ref<ILayerIdent> asIdent = QueryInterface<ILayerIdent>(Ref<IInterface>(Ref<TLayerComm>(Layer)));
  ASSERT_TRUE(asIdent);
  {
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    EXPECT_EQ(asIdent->Ident(0, Canvas(), inside, found), lrOK);
    EXPECT_EQ(found->Count(), 4);
  }
  EXPECT_EQ(ident(), (std::vector<std::string>{"Horni/2/" + ref, "Horni/1/" + ref, "Spodni/2/" + ref,
                                               "Spodni/1/" + ref}));
  cfg->SetWindowFileOrder(0, {1, 0});
  EXPECT_EQ(ident().front(), "Spodni/2/" + ref) << "the order of the window decides which file is on top";
  cfg->GetFileCfg(0)->SetLevelCfg(2, 0, lcIdent, false);
  cfg->GetFileCfg(1)->SetIdent(0, false);
  EXPECT_EQ(ident(), (std::vector<std::string>{"Spodni/1/" + ref}));
  EXPECT_EQ(ident(1).size(), 4u) << "the switches are the window's own";
  cfg->SetIdent(1, false);
  EXPECT_TRUE(ident(1).empty());

  // Snapping's question: may an object found there be identified?
  cfg->SetIdent(1, true);
  struct TCase {
    const char* Table;
    TGrfIdt Idt;
    int WinID;
    bool Yes;
  } cases[] = {
      {"Spodni", TGrfIdt::Make(3, 1, 0, 1), 0, true},
      {"spodni", TGrfIdt::Make(3, 1, 0, 1), 0, true},
      {"Spodni", TGrfIdt::Make(3, 2, 0, 2), 0, false},  // its level does not identify there
      {"Spodni", TGrfIdt::Make(3, 2, 0, 2), 1, true},
      {"Horni", TGrfIdt::Make(3, 1, 0, 1), 0, false},   // the file does not identify there
      {"Horni", TGrfIdt::Make(3, 1, 0, 1), 1, true},
      {"Jiny", TGrfIdt::Make(3, 1, 0, 1), 1, false},    // not attached
  };
  for (const TCase& c : cases) {
    TSnapInfo info;
    info.Layer = ltRef;
    info.TableName = c.Table;
    info.Idt = c.Idt;
    EXPECT_EQ(Layer->IsIdent(c.WinID, info), c.Yes) << c.Table << " " << GrfIdtText(c.Idt) << " " << c.WinID;
  }
  cfg->GetFileCfg(0)->SetKindIdent(3, 1, false);
  TSnapInfo info;
  info.TableName = "Spodni";
  info.Idt = TGrfIdt::Make(3, 1, 0, 1);
  EXPECT_FALSE(Layer->IsIdent(1, info)) << "nor when its kind does not";
}

TEST_F(LayerRef, AFileThatFailsAndARecordThatDoesNotLoadAreReportedAndTheRestDrawn) {
  FileWithLines("Plan", {PA, PB});
  Exec("UPDATE \"Plan\" SET Version = 4000 WHERE Number = 2");
  FileWithLines("Druhy", {PC});
  Ref<TLayerRefCfg> cfg = Layer->Cfg();
  cfg->FileAdd(true, "Plan", "");
  cfg->FileAdd(true, "Zmizely", "");
  cfg->FileAdd(true, "Druhy", "");
  // The missing file fails; the pass goes on and reports the worst result of its files.
  EXPECT_EQ(DrawnIn(0, 5000, lrError), (std::vector<TKey>{Key(PA), Key(PC)}));
  ASSERT_EQ(Paint->Report.size(), 2u) << ::testing::PrintToString(Paint->Report);
  EXPECT_EQ(Paint->Report[0].rfind("Plan: ", 0), 0u) << Paint->Report[0];
  EXPECT_EQ(Paint->Report[1].rfind("Zmizely: ", 0), 0u) << Paint->Report[1];
}

TEST_F(LayerRef, DeactivationForgetsTheFiles) {
  FileWithLines("Plan", {PA});
  Layer->Cfg()->FileAdd(true, "Plan", "");
  EXPECT_EQ(DrawnIn(0).size(), 1u);
  Layer->Deactivate();
  EXPECT_EQ(Layer->Cfg()->FileCount(), 0);
  EXPECT_TRUE(DrawnIn(0).empty());
  Layer->Activate();
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

class RefFileServices : public reftest::RefFixture {
protected:
  void SetUp() override {
    RefFixture::SetUp();
    Layer = TLayerRef::CreateWithCfg();
    RefDeleteQuestionHook() = [this](const std::string& Text) {
      Questions.push_back(Text);
      return Answer;
    };
  }
  void TearDown() override {
    RefDeleteQuestionHook() = nullptr;
    Layer = nullptr;
    RefFixture::TearDown();
  }
  bool Exists(const std::string& Table) { return Mgr->TableExists(Mgr->DefaultSession(), "DATA", Table); }

  Ref<TLayerRef> Layer;
  std::vector<std::string> Questions;
  bool Answer = true;
};

TEST_F(RefFileServices, DeletingAFileDeletesOnlyTheTablesItOwnsAfterAQuestionThatListsThem) {
  {
    Ref<IGrfFile> a = NewRefFile("A");
    auto links = MakeRef<tObjLinkTable>();
    links->SetIdt(TGrfIdt::Make(137, 0, 0, 0));
    ASSERT_TRUE(links->LinkAdd("dat1", "DATA", "", "A_DAT1"));
    ASSERT_TRUE(links->LinkAdd("cizi", "JINA", "", "A_DAT2"));  // another database: not the file's
    ASSERT_TRUE(links->LinkAdd("sdilena", "DATA", "", "Spolecna"));  // not named after the file
    ASSERT_TRUE(a->ObjectWrite(links, true));
  }
  for (const char* t : {"A_Doc", "A_DAT1", "A_DAT2", "A_2020", "AB_Doc", "Spolecna"}) NewRefFile(t);
  Layer->Cfg()->FileAdd(true, "A", "");
  Layer->Cfg()->FileAdd(true, "A_2020", "");
  EXPECT_EQ(Layer->OwnedTables("A"), (std::vector<std::string>{"A_Doc", "A_DAT1"}));

  // Refusals change nothing: no right, a file not attached, a "no" to the question.
  SysAdmin->RightsMgr->AllowAll = false;
  EXPECT_FALSE(Layer->FileDelete("A"));
  SysAdmin->RightsMgr->AllowAll = true;
  EXPECT_FALSE(Layer->FileDelete("AB_Doc"));
  EXPECT_TRUE(Questions.empty());
  Answer = false;
  EXPECT_FALSE(Layer->FileDelete("a"));
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0], "Skutečně odstranit referenční soubor a?<br>S ním se odstraní i jeho tabulky:<br>A_Doc<br>A_DAT1")
      << "the file's name as asked; its tables as the database names them";
  EXPECT_TRUE(Exists("A"));
  EXPECT_TRUE(Layer->FileExists("A"));

  Answer = true;
  EXPECT_TRUE(Layer->FileDelete("A"));
  EXPECT_FALSE(Layer->FileExists("A"));
  for (const char* gone : {"A", "A_Doc", "A_DAT1"}) EXPECT_FALSE(Exists(gone)) << gone;
  for (const char* kept : {"A_DAT2", "A_2020", "AB_Doc", "Spolecna"}) EXPECT_TRUE(Exists(kept)) << kept;
  EXPECT_TRUE(Layer->FileExists("A_2020")) << "another attached file stays attached";
}

TEST_F(RefFileServices, AttachingChecksTheRightAndAnAttachedNameInAnyCaseOfAToZ) {
  NewRefFile("Plan");
  SysAdmin->RightsMgr->AllowAll = false;
  EXPECT_FALSE(Layer->FileAdd(true, "Plan", ""));
  EXPECT_EQ(Layer->Cfg()->FileCount(), 0);
  SysAdmin->RightsMgr->AllowAll = true;
  EXPECT_TRUE(Layer->FileAdd(true, "Plan", ""));
  EXPECT_FALSE(Layer->FileAdd(true, "PLAN", ""));
  EXPECT_EQ(Layer->Cfg()->FileCount(), 1);
  EXPECT_TRUE(Layer->FileExists("plan"));
  EXPECT_FALSE(Layer->FileExists("Plán"));
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

TEST_F(RefFileServices, TheFileInformationListsEachKindAndLevelWithItsCountAndTheTotal) {
  {
    Ref<IGrfFile> f = NewRefFile("Plan", {{1, "Hranice"}, {2, "Zeleň\\Keře"}});
    ASSERT_TRUE(f->ObjectInsert(Shape(2, {700000, 1000000}, 10, 1, 1), true));
    ASSERT_TRUE(f->ObjectInsert(Shape(2, {700100, 1000100}, 10, 1, 2), true));
    ASSERT_TRUE(f->ObjectInsert(Shape(3, {700200, 1000200}, 20, 2, 3), true));
    ASSERT_TRUE(f->ObjectInsert(Shape(3, {700300, 1000300}, 5, 9, 4), true));  // a level the file does not name
    f->CalcSystemInfo();
  }
  EXPECT_TRUE(Layer->FileInfoLines("Plan").empty()) << "not attached";
  Layer->Cfg()->FileAdd(true, "Plan", "");
  RefTableTimeHook() = [](const std::string&, const std::string&) { return TDateTime(46000.5); };
  const std::vector<std::string> lines = Layer->FileInfoLines("Plan");
  RefTableTimeHook() = nullptr;
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "<h1>Informace o souboru Plan</h1>");
  EXPECT_EQ(lines[2], "<tr><th>druh</th><th>vrstva</th><th>počet obj.</th><th>rozsah</th><th>max šířka</th></tr>");
  // One row for each kind and level present, with its count.
  std::map<std::string, std::string> rows;
  for (const std::string& l : lines)
    if (l.rfind("<tr><td>", 0) == 0) {
      const std::size_t a = l.find("</td><td>") + 9, b = l.find("</td>", a);
      const std::size_t c = l.find("<td align=\"right\">", b) + 18;
      rows[l.substr(8, a - 17) + "/" + l.substr(a, b - a)] = l.substr(c, l.find("</td>", c) - c);
    }
  EXPECT_EQ(rows, (std::map<std::string, std::string>{{"Linie/Hranice", "2"}, {"Plocha/Keře", "1"}, {"Plocha/???", "1"}}));
  const auto total = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("Celkem") != std::string::npos; });
  ASSERT_NE(total, lines.end());
  EXPECT_NE(total->find("<th align=\"right\">4</th>"), std::string::npos) << *total;
  EXPECT_EQ(lines.back(), "<p>Datum souboru: " + DateTimeToStr(46000.5) + "</p>");
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

TEST_F(RefFileServices, EachReferenceFileHasOneSelectionWhichItsExternalTablesNamesShare) {
  NewRefFile("Plan");
  Layer->Cfg()->FileAdd(true, "Plan", "");
  EXPECT_FALSE(Layer->GetSeleRefFile("Plan", "", false)) << "none before it is needed";
  Ref<ISelectFile> s = Layer->GetSeleRefFile("plan", "", true);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->FetchGrfTableName(), "plan");
  EXPECT_EQ(s->FetchDatabaseName(), "DATA");
  for (const char* name : {"Plan", "PLAN_DAT", "Plan_dat7_Stromy", "plan_DAT"})
    EXPECT_EQ(Layer->GetSeleRefFile(name, "", true), s) << name;
  EXPECT_NE(Layer->GetSeleRefFile("Jiny", "", true), s);
  s->Insert(TGrfIdt::Make(2, 1, 0, 1), 1);
  EXPECT_EQ(Layer->GetSeleRefFile("Plan_DAT1", "", false)->Count(), 1);
  Layer->Deactivate();
  EXPECT_FALSE(Layer->GetSeleRefFile("Plan", "", false)) << "deactivation lets the selections go";
  EXPECT_FALSE(Layer->GetSeleRefFile("Jiny", "", false));
}

}  // namespace
}  // namespace korvi
