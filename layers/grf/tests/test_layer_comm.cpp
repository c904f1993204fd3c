// The layers' common base: the per-record worker of their reading passes against a recording
// canvas and the registry's doubles, and the area operations of the thematic layers against GEOS
// (geosop) on random areas written into a graphic file and a tiled store.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/R_Polyline.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_LayerComm.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "layers/grf/tests/ViewPaintKit.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapCanvasWindow.h"
#include "mapview/tests/CanvasTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_PileElement.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {
namespace layer_comm_test {

// Map points well away from the origin; the test geometry is kept in whole millimetres from here.
constexpr double BaseY = 700000, BaseX = 1000000;

TMapCoordF At(double dy, double dx) { return TMapCoordF{BaseY + dy, BaseX + dx}; }

// --- the registry's doubles -----------------------------------------------------------------------

// Records what objects draw: the object brackets of the window canvas (only normal drawing opens
// one), the fillings with their brush colour (masked drawing fills black) and the lines; and
// answers the identification test as the test wants.
class TRecCanvas : public TMapCanvas, public virtual IMapCanvasWindow {
public:
  struct TEvent {
    char What;  // 'B' object begin, 'F' filling, 'L' line, 'P' outline
    TGrfIdt Idt;
    TARGB Colour;
  };

  TRecCanvas() : TMapCanvas(200, 200) { FPr->SetProjection(96, At(100, 100), 1000, 0); }

  void ObjectBegin(TLayerType, const std::string&, const TGrfIdt& Idt, const TMapCoordF&) override {
    Events.push_back({'B', Idt, 0});
  }
  void ObjectEnd() override {}
  void ObjectErase(TLayerType, const std::string&, const TGrfIdt&) override {}
  void CustomBegin(std::uint8_t) override {}
  void CustomEnd() override {}
  void SnapPoint(const TMapCoordI&) override {}
  void Flush() override {}
  void VerticesBegin(TPointType, TPointSize, TARGB) override {}
  void VerticesEnd() override {}

  using TMapCanvas::DrawLine;
  void DrawLine(const TDynCoordFArray&) override { Events.push_back({'L', {}, GetPen()->Color()}); }
  void DrawPolygon(const TDynCoordFArray&) override { Events.push_back({'P', {}, GetPen()->Color()}); }
  using TMapCanvas::FillPolygons;
  void FillPolygons(const TLines&) override { Events.push_back({'F', {}, GetBrush()->FgColor()}); }
  void DrawString(const TMapCoordF&, float, float, float, const std::string&) override {}
  using TMapCanvas::DrawImage;
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&, const TMapCoordF&, const TMapCoordF&, TARGB, float, float,
                 float, std::uint8_t) override {}
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&) override {}

  bool TestIdent(const TMapRectF& Rect) override {
    IdentAsked.push_back(Rect);
    if (static_cast<int>(IdentAsked.size()) == IdentThrowsAt) throw Exception("Bitmapa identifikace chybí");
    return IdentAnswer;
  }

  // The numbers of the objects whose normal drawing began, in order.
  std::vector<std::int32_t> Begun() const {
    std::vector<std::int32_t> r;
    for (const auto& e : Events)
      if (e.What == 'B') r.push_back(e.Idt.Number);
    return r;
  }
  int Count(char What) const {
    return static_cast<int>(std::count_if(Events.begin(), Events.end(), [&](const TEvent& e) { return e.What == What; }));
  }
  int BlackFills() const {
    return static_cast<int>(std::count_if(Events.begin(), Events.end(), [](const TEvent& e) {
      return e.What == 'F' && e.Colour == 0xFF000000u;
    }));
  }

  std::vector<TEvent> Events;
  std::vector<TMapRectF> IdentAsked;
  bool IdentAnswer = false;
  int IdentThrowsAt = 0;  // the call (from 1) that raises; 0 none
};

class TProcessDouble : public virtual IProcessControlMgr, public virtual TInterfacedObject {
public:
  void Start(const std::string&) override {}
  void StartLayer(const std::string&) override {}
  void Stop() override {}
  bool Running() override { return true; }
  void Increment(int N) override { Steps += N; }
  bool Abort() override { return AbortAt > 0 && Steps >= AbortAt; }
  void SetAbort(bool) override {}
  int Steps = 0;
  int AbortAt = 0;  // the step from which the user has aborted; 0 never
};

class TObjPaintDouble : public virtual IPaintMgr, public virtual TInterfacedObject {
public:
  THighLightedCfg DisplaySelected() override { return {}; }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
};

class TCacheDouble : public virtual IGRFCache, public virtual TInterfacedObject {
public:
  Ref<IInterface> CreateDefinition(TLayerType, const TJivFullName&, TGrfKind) override { return nullptr; }
};

// The tables' registry that also offers what the objects draw with and what the worker calls.
class TLayerRegistry : public layertest::TLayerTestRegistry {
public:
  TLayerRegistry() {
    ObjPaint = MakeRef<TObjPaintDouble>();
    Cache = MakeRef<TCacheDouble>();
  }
};

// An object list that refuses one addition.
class TRefusingObjects : public TMapObjects {
public:
  int Add(const Ref<IMapObject>& Obj) override {
    if (++FCalls == RefuseAt) throw Exception("Seznam nalezených objektů je plný");
    return TMapObjects::Add(Obj);
  }
  int RefuseAt = 0;

private:
  int FCalls = 0;
};

// A log file of the test's own, read back as UTF-8.
class TLogCapture {
public:
  TLogCapture()
      : FOld(LogFileName()),
        FFile((std::filesystem::temp_directory_path() / ("korvi_layer_comm_" + std::to_string(::getpid()) + ".log"))
                  .string()) {
    std::filesystem::remove(FFile);
    SetLogFileName(FFile);
  }
  ~TLogCapture() {
    SetLogFileName(FOld);
    std::error_code ec;
    std::filesystem::remove(FFile, ec);
  }
  std::string Text() const {
    std::ifstream in(FFile, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return Cp1250ToUtf8(ss.str());
  }
  int Occurrences(const std::string& What) const {
    const std::string t = Text();
    int n = 0;
    for (std::size_t p = t.find(What); p != std::string::npos; p = t.find(What, p + 1)) ++n;
    return n;
  }

private:
  std::string FOld, FFile;
};

// --- objects ----------------------------------------------------------------------------------------

Ref<IGrfObject> AreaObj(const TLines& Rings) {
  auto a = MakeRef<tObjArea>();
  a->SetElementCount(static_cast<int>(Rings.size()));
  for (std::size_t i = 0; i < Rings.size(); ++i) a->SetElementCoords(static_cast<int>(i), Rings[i]);
  return a;
}

// An area with a solid filling, whose colour tells normal and printed drawing from the masked one.
Ref<IGrfObject> FilledArea(const TDynCoordFArray& Contour) {
  auto a = MakeRef<tObjArea>();
  a->SetElementCount(1);
  a->SetElementCoords(0, Contour);
  TAreaDisplayRec d = a->AreaDisplay();
  d.FillingMode = dmStandard;
  d.FillingHatchStyle = hsSolid;
  a->SetAreaDisplay(d);
  return a;
}

Ref<IGrfObject> LineObj(const TDynCoordFArray& Points) {
  auto l = MakeRef<TObjLine>();
  l->SetElementCount(1);
  l->SetElementCoords(0, Points);
  return l;
}

Ref<IGrfObject> PointObj(const TMapCoordF& P) {
  auto p = MakeRef<TObjPoint>();
  p->SetOrigin(P);
  return p;
}

// A rectangle of the map with its lower corner at (dy, dx) from the base, as one contour.
TDynCoordFArray Box(double dy, double dx, double SizeY, double SizeX) {
  return {At(dy, dx), At(dy + SizeY, dx), At(dy + SizeY, dx + SizeX), At(dy, dx + SizeX)};
}

TMapRectF Everything() { return TMapRectF{At(-5000, -5000), At(5000, 5000), 0}; }

class LayerComm : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Reg = MakeRef<TLayerRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Process = MakeRef<TProcessDouble>();
    Report = MakeRef<layertest::TViewReportPaint>();
    Reg->Process = Process;
    Reg->ViewPaintMgr = Report;
    Registry = Reg;
    SetMapInterface(Ref<IMapInterface>(Reg));
  }
  void TearDown() override {
    ClearInterrupt();
    SetSilentMode(false);
    Reg = nullptr;
    TablesFixture::TearDown();
  }
  // The interruption lasts until the next outermost progress starts.
  static void ClearInterrupt() {
    ProgressStart(pmNone, 0, "");
    ProgressDone();
  }

  Ref<IGrfFile> OpenFile(const std::string& Name) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Name, "", true, e);
    EXPECT_TRUE(f) << e.ToString();
    // A new file has no summary until one is calculated; from then on every write widens it.
    if (f) f->CalcSystemInfo();
    return f;
  }
  static void Insert(const Ref<IGrfFile>& F, const Ref<IGrfObject>& Obj, std::uint16_t Level, std::int32_t Number) {
    Obj->SetIdt(TGrfIdt::Make(Obj->Kind(), Level, 0, Number));
    ASSERT_TRUE(F->ObjectInsert(Obj, true)) << GrfIdtText(Obj->Idt());
  }
  // The records of a level in the order of their numbers, through the worker.
  static TReadResult ReadLevel(const Ref<IGrfFile>& F, std::uint16_t Level, TCommExecutive& E) {
    return F->ReadRecordsSQL(pmNone, "", "WHERE Level = " + std::to_string(Level) + " ORDER BY Number", 0, 60000,
                             E.Proc());
  }
  // A worker of the vector layer whose every record is loaded into one object of the class.
  template <class T>
  static std::unique_ptr<TCommExecutive> Worker(TTarget Target, const Ref<IMapCanvas>& Canvas,
                                                const Ref<IMapObjects>& Objects) {
    auto e = std::make_unique<TCommExecutive>(ltGrf, [] { return Ref<IGrfObject>(MakeRef<T>()); });
    e->SetTargetId(MakeTargetID(Target, 0));
    e->SetMapCanvas(Canvas);
    e->SetObjects(Objects);
    TGrfDrawCfg cfg = EmptyGrfDrawCfg();
    cfg.Table.TableName = "Exec";
    e->SetDrawCfg(cfg);
    return e;
  }
  // The numbers of the areas of the level the rectangle reader hands out for Rect, in its order.
  static std::vector<std::int32_t> ReadOrder(const Ref<IGrfFile>& F, std::uint16_t Level, const TMapRectF& Rect) {
    std::vector<std::int32_t> r;
    EXPECT_EQ(F->ReadObjectsRect(pmNone, "", {3}, {Level}, roLevel, Rect, "", TMapSpread{},
                                 [&](const Ref<IGrfObject>& A) { r.push_back(A->Number()); }),
              lrOK);
    return r;
  }
  static std::vector<std::int32_t> Numbers(const Ref<IMapObjects>& Objects) {
    std::vector<std::int32_t> r;
    for (int i = 0; i < Objects->Count(); ++i) r.push_back(Objects->GetObject(i)->Idt().Number);
    return r;
  }

  Ref<TLayerRegistry> Reg;
  Ref<TProcessDouble> Process;
  Ref<layertest::TViewReportPaint> Report;
};

// --- the worker -----------------------------------------------------------------------------------

const std::string DrawFailed = "TDrawExcecutive.InternalTreatProc: Object drawing failed";

TEST_F(LayerComm, EachTargetDrawsInItsModeOrCollectsDuplicates) {
  Ref<IGrfFile> f = OpenFile("Exec");
  for (int n = 1; n <= 3; ++n) Insert(f, FilledArea(Box(20.0 * n, 0, 10, 10)), 1, n);
  const TMapRectF all{At(0, -5), At(100, 20), 0};
  const struct {
    TTarget Target;
    std::vector<std::int32_t> Begun;  // normal drawing opens the window canvas's object bracket
    int Fills;                        // none of them black: that is the masked drawing
    std::vector<std::int32_t> Added;
  } cases[] = {
      {twPaint, {1, 2, 3}, 3, {}},
      {twPreview, {1, 2, 3}, 3, {}},
      {twPrint, {}, 3, {}},
      // Each area lies wholly in the rectangle: found by its measure, nothing drawn.
      {twIdent, {}, 0, {1, 2, 3}},
      // The find collects at most FindTextMax objects.
      {twFind, {}, 0, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Target));
    auto canvas = MakeRef<TRecCanvas>();
    canvas->IdentAnswer = true;
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    auto e = Worker<tObjArea>(c.Target, Ref<IMapCanvas>(canvas), found);
    e->SetRect(all);
    e->SetFindTextMax(2);
    Process->Steps = 0;
    ASSERT_EQ(ReadLevel(f, 1, *e), lrOK);
    EXPECT_EQ(canvas->Begun(), c.Begun);
    EXPECT_EQ(canvas->Count('F'), c.Fills);
    EXPECT_EQ(canvas->BlackFills(), 0);
    EXPECT_TRUE(canvas->IdentAsked.empty());
    EXPECT_EQ(Numbers(found), c.Added);
    // What was collected are copies, not the worker's one object that the next record reuses.
    for (int i = 0; i < found->Count(); ++i)
      EXPECT_NE(found->GetObject(i).get(), static_cast<IMapObject*>(e->GrfObject().get()));
    if (c.Target == twFind) {
      EXPECT_EQ(e->FindCount(), 2);
    }
    EXPECT_EQ(Process->Steps, 3) << "every record is one step";
    EXPECT_TRUE(Report->Report.empty());
  }
}

// An object is identified by its share of the rectangle above 0.0001, or else when its masked
// drawing reaches the rectangle of the identification bitmap.
TEST_F(LayerComm, IdentificationByMeasureOrByTheMaskedDrawing) {
  Ref<IGrfFile> f = OpenFile("Ident");
  // The rectangle: 10 m x 10 m at (100, 100).
  const TMapRectF rect{At(100, 100), At(110, 110), 0};
  const struct {
    const char* What;
    Ref<IGrfObject> Obj;
    bool Answer;  // the identification bitmap's answer
    bool Found, Masked;
  } cases[] = {
      {"area a third inside", FilledArea(Box(105, 100, 15, 10)), false, true, false},
      {"line beside, bitmap hit", LineObj({At(100, 112), At(200, 112)}), true, true, true},
      {"line beside, bitmap missed", LineObj({At(100, 112), At(200, 112)}), false, false, true},
      // 5 mm of 100 m inside: a share of 0.00005 is not enough by itself.
      {"line 5 mm inside", LineObj({At(109.995, 105), At(209.995, 105)}), false, false, true},
      // 20 mm of 100 m: 0.0002.
      {"line 20 mm inside", LineObj({At(109.98, 105), At(209.98, 105)}), false, true, false},
      {"area away, bitmap missed", FilledArea(Box(300, 300, 10, 10)), false, false, true},
      {"area away, bitmap hit", FilledArea(Box(300, 300, 10, 10)), true, true, true},
  };
  std::uint16_t level = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ++level;
    Insert(f, c.Obj, level, 1);
    auto canvas = MakeRef<TRecCanvas>();
    canvas->IdentAnswer = c.Answer;
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    auto e = c.Obj->Kind() == 3 ? Worker<tObjArea>(twIdent, Ref<IMapCanvas>(canvas), found)
                                : Worker<TObjLine>(twIdent, Ref<IMapCanvas>(canvas), found);
    e->SetRect(rect);
    ASSERT_EQ(ReadLevel(f, level, *e), lrOK);
    EXPECT_EQ(found->Count(), c.Found ? 1 : 0);
    EXPECT_TRUE(canvas->Begun().empty()) << "identification never draws normally";
    if (c.Masked) {
      ASSERT_EQ(canvas->IdentAsked.size(), 1u);
      EXPECT_EQ(canvas->IdentAsked[0].P1, rect.P1);
      EXPECT_EQ(canvas->IdentAsked[0].P2, rect.P2);
      EXPECT_FALSE(canvas->Events.empty());
      if (c.Obj->Kind() == 3) {
        EXPECT_GT(canvas->BlackFills(), 0);
        EXPECT_EQ(canvas->BlackFills(), canvas->Count('F'));
      }
    } else {
      EXPECT_TRUE(canvas->IdentAsked.empty());
      EXPECT_TRUE(canvas->Events.empty());
    }
  }
  // Without a canvas only the measure identifies: level 1 is the area a third inside, level 2 the
  // line the bitmap would have hit.
  for (std::uint16_t l : {1, 2}) {
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    auto e = l == 1 ? Worker<tObjArea>(twIdent, nullptr, found) : Worker<TObjLine>(twIdent, nullptr, found);
    e->SetRect(rect);
    ASSERT_EQ(ReadLevel(f, l, *e), lrOK);
    EXPECT_EQ(found->Count(), l == 1 ? 1 : 0) << l;
  }
}

// Each object is tested on what it drew itself: one object's drawing that hit the rectangle
// does not make the objects drawn after it hits too.
TEST_F(LayerComm, EveryObjectIsIdentifiedByItsOwnDrawing) {
  Ref<IGrfFile> f = OpenFile("IdentOwn");
  QImage img = testkit::NewImage();
  auto canvas = MakeRef<TMapCanvasGdi>(img);
  // One metre a pixel, the image's centre at the base of the test's coordinates.
  canvas->Projection()->SetProjection(96, At(0, 0), testkit::MetrePerPixelScale, 0);
  const auto px = [&](double x, double y) {
    const TMapCoordF p = testkit::At(img, x, y);
    return At(p.Y, p.X);
  };
  // A 9-pixel square at the image's centre; a line just beside it, outside, its drawing reaching in.
  const TMapRectF rect{px(96, 96), px(104, 104), 0};
  Insert(f, LineObj({px(40, 104.4), px(160, 104.4)}), 1, 1);
  Ref<IMapObjects> found = MakeRef<TMapObjects>();
  auto e = Worker<TObjLine>(twIdent, Ref<IMapCanvas>(canvas), found);
  e->SetRect(rect);
  ASSERT_EQ(ReadLevel(f, 1, *e), lrOK);
  ASSERT_EQ(Numbers(found), (std::vector<std::int32_t>{1})) << "the line must reach the square for this test";
  // The same line again, and far lines read after it: only the line that reaches is found.
  Insert(f, LineObj({px(40, 104.4), px(160, 104.4)}), 2, 1);
  Insert(f, LineObj({px(10, 20), px(60, 20)}), 2, 2);
  Insert(f, LineObj({px(150, 180), px(190, 150)}), 2, 3);
  canvas->Clear(0);
  found = MakeRef<TMapObjects>();
  e = Worker<TObjLine>(twIdent, Ref<IMapCanvas>(canvas), found);
  e->SetRect(rect);
  ASSERT_EQ(ReadLevel(f, 2, *e), lrOK);
  EXPECT_EQ(Numbers(found), (std::vector<std::int32_t>{1}));
}

// A record that does not load is named in the drawing report and skipped: the object that still
// holds the previous record is neither drawn nor collected again.
TEST_F(LayerComm, ARecordThatDoesNotLoadIsReportedAndSkipped) {
  Ref<IGrfFile> f = OpenFile("Exec");
  Insert(f, FilledArea(Box(0, 0, 10, 10)), 1, 1);
  Insert(f, LineObj({At(20, 0), At(30, 10)}), 1, 2);  // another kind than the worker's object
  Insert(f, FilledArea(Box(40, 0, 10, 10)), 1, 3);
  // An area record without its stored form.
  TGrfRecHolder bare;
  bare.R.SetIdt(TGrfIdt::Make(3, 1, 0, 4));
  const std::string prefixes[] = {"Exec: " + GrfIdtText(TGrfIdt::Make(2, 1, 0, 2)) + " ",
                                  "Exec: " + GrfIdtText(TGrfIdt::Make(3, 1, 0, 4)) + " "};
  for (TTarget target : {twPaint, twIdent, twFind}) {
    SCOPED_TRACE(static_cast<int>(target));
    auto canvas = MakeRef<TRecCanvas>();
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    auto e = Worker<tObjArea>(target, Ref<IMapCanvas>(canvas), found);
    e->SetRect(TMapRectF{At(-5, -5), At(100, 20), 0});
    Report->Report.clear();
    Process->Steps = 0;
    ASSERT_EQ(ReadLevel(f, 1, *e), lrOK);
    e->RecExecute(&bare.R);
    if (target == twPaint) {
      EXPECT_EQ(canvas->Begun(), (std::vector<std::int32_t>{1, 3}));
      EXPECT_EQ(canvas->Count('F'), 2);
    } else {
      EXPECT_TRUE(canvas->Events.empty());
      EXPECT_EQ(Numbers(found), (std::vector<std::int32_t>{1, 3}));
    }
    ASSERT_EQ(Report->Report.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      const std::string& line = Report->Report[static_cast<std::size_t>(i)];
      EXPECT_EQ(line.rfind(prefixes[i], 0), 0u) << line;
      EXPECT_GT(line.size(), prefixes[i].size()) << "the reason follows";
    }
    EXPECT_EQ(Process->Steps, 4) << "records that do not load are counted too";
  }
  // Without a drawing report the records are skipped all the same.
  Reg->ViewPaintMgr = nullptr;
  Report->Report.clear();
  auto canvas = MakeRef<TRecCanvas>();
  auto e = Worker<tObjArea>(twPaint, Ref<IMapCanvas>(canvas), nullptr);
  ASSERT_EQ(ReadLevel(f, 1, *e), lrOK);
  e->RecExecute(&bare.R);
  EXPECT_EQ(canvas->Begun(), (std::vector<std::int32_t>{1, 3}));
  EXPECT_TRUE(Report->Report.empty());
}

// The loading callback fills the object, replaces it by another or clears it to skip the record.
TEST_F(LayerComm, TheLoadingCallbackFillsReplacesOrClearsTheObject) {
  Ref<IGrfFile> f = OpenFile("Exec");
  for (int n = 1; n <= 4; ++n) Insert(f, FilledArea(Box(20.0 * n, 0, 10, 10)), 1, n);
  for (TTarget target : {twPaint, twFind}) {
    SCOPED_TRACE(static_cast<int>(target));
    auto canvas = MakeRef<TRecCanvas>();
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    TCommExecutive e(ltGrf);
    e.SetTargetId(MakeTargetID(target, 0));
    e.SetMapCanvas(Ref<IMapCanvas>(canvas));
    e.SetObjects(found);
    std::vector<TTarget> seenTargets;
    e.SetOnLoadData([&](TCommExecutive& Executive, TTargetID TargetId, Ref<IGrfObject>& Obj, void* Data) {
      EXPECT_EQ(&Executive, &e);
      seenTargets.push_back(TargetId.Target);
      const auto& rec = *static_cast<const TGrfFileRecBuf*>(Data);
      if (rec.Number == 2) {
        Obj = nullptr;
      } else if (rec.Number == 3) {
        Obj = LineObj({At(0, 0), At(5, 5)});
        Obj->SetIdt(TGrfIdt::Make(2, 1, 0, 33));
      } else {
        if (!Obj || Obj->Kind() != 3) Obj = MakeRef<tObjArea>();
        std::string why;
        ASSERT_TRUE(Obj->LoadFromData(GrfBufToRec(rec), why)) << why;
      }
    });
    Process->Steps = 0;
    ASSERT_EQ(ReadLevel(f, 1, e), lrOK);
    const std::vector<std::int32_t> want{1, 33, 4};
    EXPECT_EQ(target == twPaint ? canvas->Begun() : Numbers(found), want);
    EXPECT_EQ(seenTargets, std::vector<TTarget>(4, target));
    EXPECT_EQ(Process->Steps, 4) << "the cleared record is counted";
    EXPECT_TRUE(Report->Report.empty());
  }
}

// An exception while a record is loaded, drawn or collected is logged, and the next records are
// still treated and every record counted.
TEST_F(LayerComm, AnExceptionIsLoggedAndThePassGoesOn) {
  Ref<IGrfFile> f = OpenFile("Exec");
  // Away from the identification rectangle, so that identification asks the bitmap.
  for (int n = 1; n <= 3; ++n) Insert(f, FilledArea(Box(20.0 * n, 0, 10, 10)), 1, n);
  const TMapRectF away{At(500, 500), At(510, 510), 0};
  enum TSource { sCallback, sBitmap, sList };
  const struct {
    TSource Source;
    TTarget Target;
    std::string Message;
  } cases[] = {
      {sCallback, twPaint, "Poškozený záznam"},
      {sBitmap, twIdent, "Bitmapa identifikace chybí"},
      {sList, twFind, "Seznam nalezených objektů je plný"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    TLogCapture log;
    auto canvas = MakeRef<TRecCanvas>();
    canvas->IdentAnswer = true;
    auto list = MakeRef<TRefusingObjects>();
    Ref<IMapObjects> found = list;
    auto e = Worker<tObjArea>(c.Target, Ref<IMapCanvas>(canvas), found);
    e->SetRect(away);
    if (c.Source == sCallback) {
      e->SetOnLoadData([&](TCommExecutive&, TTargetID, Ref<IGrfObject>& Obj, void* Data) {
        const auto& rec = *static_cast<const TGrfFileRecBuf*>(Data);
        if (rec.Number == 2) throw Exception(c.Message);
        std::string why;
        ASSERT_TRUE(Obj->LoadFromData(GrfBufToRec(rec), why)) << why;
      });
    }
    if (c.Source == sBitmap) canvas->IdentThrowsAt = 2;
    if (c.Source == sList) list->RefuseAt = 2;
    Process->Steps = 0;
    ASSERT_EQ(ReadLevel(f, 1, *e), lrOK);
    EXPECT_EQ(c.Target == twPaint ? canvas->Begun() : Numbers(found), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(Process->Steps, 3);
    EXPECT_EQ(log.Occurrences(DrawFailed + " (Plocha, " + c.Message + ")"), 1) << log.Text();
    EXPECT_EQ(log.Occurrences(DrawFailed), 1) << log.Text();
  }
}

// The process control counts each record; once the user aborts, the shared progress is
// interrupted and the reader stops.
TEST_F(LayerComm, TheUsersAbortStopsTheReader) {
  Ref<IGrfFile> f = OpenFile("Exec");
  for (int n = 1; n <= 5; ++n) Insert(f, FilledArea(Box(20.0 * n, 0, 10, 10)), 1, n);
  const struct {
    bool WithProcessControl;
    int AbortAt;
    TReadResult Result;
    std::vector<std::int32_t> Begun;
    int Steps;
  } cases[] = {
      {true, 0, lrOK, {1, 2, 3, 4, 5}, 5},
      {true, 2, lrAbort, {1, 2}, 2},
      {true, 5, lrAbort, {1, 2, 3, 4, 5}, 5},  // aborted at the last record: the reader still says so
      {false, 0, lrOK, {1, 2, 3, 4, 5}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.AbortAt);
    ClearInterrupt();
    Process->Steps = 0;
    Process->AbortAt = c.AbortAt;
    Reg->Process = c.WithProcessControl ? Ref<IProcessControlMgr>(Process) : nullptr;
    auto canvas = MakeRef<TRecCanvas>();
    auto e = Worker<tObjArea>(twPaint, Ref<IMapCanvas>(canvas), nullptr);
    // The layers' rectangle reader, in the order of the areas' extents.
    EXPECT_EQ(f->ReadRecordsRect(pmNone, "", {3}, {1}, roLevel, Everything(), "", TMapSpread{}, rdForward, e->Proc()),
              c.Result);
    EXPECT_EQ(canvas->Begun(), c.Begun);
    EXPECT_EQ(Process->Steps, c.Steps);
    EXPECT_EQ(ProgressInterrupted(), c.Result == lrAbort);
  }
}

// --- the area operations against GEOS ----------------------------------------------------------

bool HaveGeosop() { return std::system("command -v geosop >/dev/null 2>&1") == 0; }

// Well-known text with X first, relative to the base point (GEOS then works with small numbers;
// areas, lengths and containment do not change by the shift).
void WktPoints(std::ostringstream& S, const TDynCoordFArray& Points, bool Close) {
  S << '(';
  const std::size_t n = Points.size() + (Close ? 1 : 0);
  for (std::size_t i = 0; i < n; ++i) {
    const TMapCoordF& p = Points[i % Points.size()];
    S << (i ? ", " : "") << p.X - BaseX << ' ' << p.Y - BaseY;
  }
  S << ')';
}

std::string PolygonWkt(const TLines& Rings) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(6) << "POLYGON (";
  for (std::size_t r = 0; r < Rings.size(); ++r) {
    if (r) s << ", ";
    WktPoints(s, Rings[r], true);
  }
  s << ')';
  return s.str();
}

std::string LinesWkt(const TLines& Lines) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(6) << "MULTILINESTRING (";
  for (std::size_t r = 0; r < Lines.size(); ++r) {
    if (r) s << ", ";
    WktPoints(s, Lines[r], false);
  }
  s << ')';
  return s.str();
}

std::string PointWkt(const TMapCoordF& P) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(6) << "POINT (" << P.X - BaseX << ' ' << P.Y - BaseY << ')';
  return s.str();
}

// The area and the length of a geometry in well-known text (geosop prints its own measures with six
// digits only, so they are taken from the coordinates it writes in full): polygons give area,
// lines length, points nothing.
class TWktMeasure {
public:
  explicit TWktMeasure(const std::string& Wkt) : FText(Wkt) { Geometry(); }
  double Area = 0, Length = 0;
  int Lines = 0;  // line strings
  bool Failed = false;

private:
  void Skip() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == ',')) ++FPos;
  }
  std::string Word() {
    Skip();
    const std::size_t start = FPos;
    while (FPos < FText.size() && std::isalpha(static_cast<unsigned char>(FText[FPos]))) ++FPos;
    return FText.substr(start, FPos - start);
  }
  bool Open() {
    Skip();
    if (FPos < FText.size() && FText[FPos] == '(') {
      ++FPos;
      return true;
    }
    return false;
  }
  bool Close() {
    Skip();
    if (FPos < FText.size() && FText[FPos] == ')') {
      ++FPos;
      return true;
    }
    return false;
  }
  // "(x y, x y, ...)"
  std::vector<std::pair<double, double>> Sequence() {
    std::vector<std::pair<double, double>> r;
    if (!Open()) {
      Failed = true;
      return r;
    }
    while (!Close()) {
      if (FPos >= FText.size()) {
        Failed = true;
        return r;
      }
      char* end = nullptr;
      const double x = std::strtod(FText.c_str() + FPos, &end);
      const double y = std::strtod(end, &end);
      FPos = static_cast<std::size_t>(end - FText.c_str());
      r.push_back({x, y});
    }
    return r;
  }
  static double RingArea(const std::vector<std::pair<double, double>>& R) {
    double a = 0;
    for (std::size_t i = 0; i + 1 < R.size(); ++i) a += R[i].first * R[i + 1].second - R[i + 1].first * R[i].second;
    return std::fabs(a) / 2;
  }
  void Polygon() {
    if (!Open()) return;
    bool outer = true;
    while (!Close()) {
      const auto ring = Sequence();
      if (Failed) return;
      Area += outer ? RingArea(ring) : -RingArea(ring);
      outer = false;
    }
  }
  void LineString() {
    ++Lines;
    const auto l = Sequence();
    for (std::size_t i = 0; i + 1 < l.size(); ++i)
      Length += std::hypot(l[i + 1].first - l[i].first, l[i + 1].second - l[i].second);
  }
  // Only the geometries the intersections of polygons with polygons and lines give.
  void Geometry() {
    const std::string tag = Word();
    Skip();
    if (FText.compare(FPos, 5, "EMPTY") == 0) {
      FPos += 5;
      return;
    }
    if (tag == "POINT") {
      Sequence();
    } else if (tag == "LINESTRING") {
      LineString();
    } else if (tag == "POLYGON") {
      Polygon();
    } else if (tag == "MULTIPOINT" || tag == "MULTILINESTRING" || tag == "MULTIPOLYGON" ||
               tag == "GEOMETRYCOLLECTION") {
      if (!Open()) {
        Failed = true;
        return;
      }
      while (!Close() && !Failed) {
        if (FPos >= FText.size()) {
          Failed = true;
          return;
        }
        if (tag == "MULTIPOINT") {
          Sequence();
        } else if (tag == "MULTILINESTRING") {
          LineString();
        } else if (tag == "MULTIPOLYGON") {
          Polygon();
        } else {
          Geometry();
        }
      }
    } else {
      Failed = true;
    }
  }
  std::string FText;
  std::size_t FPos = 0;
};

double WktArea(const std::string& Wkt) { return TWktMeasure(Wkt).Area; }
double WktLength(const std::string& Wkt) { return TWktMeasure(Wkt).Length; }

// geosop over files of geometries: one answer per pair, each geometry of A with each of B in turn.
class TGeos {
public:
  TGeos() : FDir(std::filesystem::temp_directory_path() / ("korvi_layer_comm_geos_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(FDir);
  }
  ~TGeos() {
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }
  // The area or the length of each pair's intersection.
  std::vector<double> IntersectionMeasure(const std::vector<std::string>& A, const std::vector<std::string>& B,
                                          double (*Measure)(const std::string&)) {
    std::vector<double> r;
    for (const auto& w : Intersections(A, B)) {
      const TWktMeasure m(w);
      EXPECT_FALSE(m.Failed) << w;
      r.push_back(Measure(w));
    }
    return r;
  }
  // Each pair's intersection in well-known text.
  std::vector<std::string> Intersections(const std::vector<std::string>& A, const std::vector<std::string>& B) {
    return Run("geosop -a " + File("a", A) + " -b " + File("b", B) + " -f txt intersection");
  }
  // Whether A covers B, per pair.
  std::vector<bool> Covers(const std::vector<std::string>& A, const std::vector<std::string>& B) {
    std::vector<bool> r;
    for (const auto& l : Run("geosop -a " + File("a", A) + " -b " + File("b", B) + " -f txt covers"))
      r.push_back(l == "true");
    return r;
  }

private:
  std::string File(const std::string& Name, const std::vector<std::string>& Wkts) {
    const std::string path = (FDir / (Name + ".wkt")).string();
    std::ofstream o(path);
    for (const auto& w : Wkts) o << w << '\n';
    return path;
  }
  static std::vector<std::string> Run(const std::string& Command) {
    std::vector<std::string> out;
    if (FILE* p = ::popen(Command.c_str(), "r")) {
      char buf[1 << 16];
      std::string line;
      while (std::fgets(buf, sizeof buf, p)) {
        line += buf;
        if (line.back() != '\n') continue;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        out.push_back(line);
        line.clear();
      }
      if (!line.empty()) out.push_back(line);
      ::pclose(p);
    }
    return out;
  }
  std::filesystem::path FDir;
};

bool Near(double A, double B) { return std::fabs(A - B) <= 1e-6 * std::max({1.0, std::fabs(A), std::fabs(B)}); }

// Random geometry in whole millimetres. Areas have their vertices on multiples of 8 mm and their
// edges along the axes, objects' areas lie 4 mm off that lattice, and lines and points start at
// 1 mm and 3 mm off it and run along the axes or diagonally by multiples of 8 mm: every crossing
// of a line or an edge with an area's edge is a whole millimetre, so the millimetre grid of the
// area queries answers exactly, and nothing runs along or ends on an area's edge.
class TRandomGeometry {
public:
  explicit TRandomGeometry(unsigned Seed) : FRng(Seed) {}

  // A polygon of 1 to 4 columns along Y, each a range of X overlapping its neighbours', at a
  // lattice offset; every third one has a rectangular hole in a column.
  TLines Polygon(double Span, double MinSize, double MaxSize, int Offset) {
    const std::int64_t g = 125;  // lattice points per metre
    std::uniform_int_distribution<int> columns(1, 4), hole(0, 2);
    std::uniform_int_distribution<std::int64_t> pos(0, static_cast<std::int64_t>(Span * g)),
        width(static_cast<std::int64_t>(MinSize * g), static_cast<std::int64_t>(MaxSize * g));
    const int n = columns(FRng);
    std::vector<std::int64_t> y{pos(FRng)}, lo, hi;
    for (int i = 0; i < n; ++i) y.push_back(y.back() + std::max<std::int64_t>(5 * g, width(FRng) / n));
    lo.push_back(pos(FRng));
    hi.push_back(lo.back() + width(FRng));
    for (int i = 1; i < n; ++i) {
      std::int64_t a, b;
      do {
        a = lo.back() + std::uniform_int_distribution<std::int64_t>(-10 * g, 10 * g)(FRng);
        b = hi.back() + std::uniform_int_distribution<std::int64_t>(-10 * g, 10 * g)(FRng);
      } while (a == lo.back() || b == hi.back() || b - a < 5 * g || a > hi.back() - g || b < lo.back() + g);
      lo.push_back(a);
      hi.push_back(b);
    }
    auto p = [&](std::int64_t Y, std::int64_t X) { return At((Y * 8 + Offset) / 1000.0, (X * 8 + Offset) / 1000.0); };
    TDynCoordFArray ring;
    for (int i = 0; i < n; ++i) {
      ring.push_back(p(y[i], lo[i]));
      ring.push_back(p(y[i + 1], lo[i]));
    }
    for (int i = n - 1; i >= 0; --i) {
      ring.push_back(p(y[i + 1], hi[i]));
      ring.push_back(p(y[i], hi[i]));
    }
    TLines rings{ring};
    if (hole(FRng) == 0) {
      const int i = std::uniform_int_distribution<int>(0, n - 1)(FRng);
      // Within the column's rectangle, a metre from its sides.
      const std::int64_t y1 = y[i] + g, y2 = y[i + 1] - g, x1 = lo[i] + g, x2 = hi[i] - g;
      if (y2 - y1 > g && x2 - x1 > g) {
        const std::int64_t a = std::uniform_int_distribution<std::int64_t>(y1, y2 - g)(FRng);
        const std::int64_t b = std::uniform_int_distribution<std::int64_t>(a + g / 2, y2)(FRng);
        const std::int64_t c = std::uniform_int_distribution<std::int64_t>(x1, x2 - g)(FRng);
        const std::int64_t d = std::uniform_int_distribution<std::int64_t>(c + g / 2, x2)(FRng);
        rings.push_back({p(a, c), p(b, c), p(b, d), p(a, d)});
      }
    }
    return rings;
  }

  // A polyline of 1 to 3 segments along the axes or the diagonals, never turning back.
  TDynCoordFArray Line(double Span) {
    static const int dirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    std::uniform_int_distribution<int> segments(1, 3), dir(0, 7);
    std::uniform_int_distribution<std::int64_t> length(5 * 125, 60 * 125);
    std::int64_t y = Lattice(Span), x = Lattice(Span);
    TDynCoordFArray line{At((y * 8 + 1) / 1000.0, (x * 8 + 3) / 1000.0)};
    int last = -1;
    for (int s = segments(FRng); s > 0; --s) {
      int d;
      do d = dir(FRng);
      while (last >= 0 && (d == last || d == (last + 4) % 8));
      last = d;
      const std::int64_t l = length(FRng);
      y += dirs[d][0] * l;
      x += dirs[d][1] * l;
      line.push_back(At((y * 8 + 1) / 1000.0, (x * 8 + 3) / 1000.0));
    }
    return line;
  }

  TMapCoordF Point(double Span) { return At((Lattice(Span) * 8 + 1) / 1000.0, (Lattice(Span) * 8 + 3) / 1000.0); }

private:
  std::int64_t Lattice(double Span) {
    return std::uniform_int_distribution<std::int64_t>(0, static_cast<std::int64_t>(Span * 125))(FRng);
  }
  std::mt19937 FRng;
};

class LayerCommAreas : public LayerComm {
protected:
  void SetUp() override {
    LayerComm::SetUp();
    if (!HaveGeosop()) GTEST_SKIP() << "geosop (package geos-bin) is missing: the areas are checked against GEOS";
  }

  // Areas at Level numbered from 1, and decoys: areas of the levels beside it and lines of the
  // level, which the operations must not take for areas.
  std::map<std::int32_t, TLines> WriteAreas(const Ref<IGrfFile>& F, TRandomGeometry& G, std::uint16_t Level,
                                            int Count, double Span) {
    std::map<std::int32_t, TLines> areas;
    for (int n = 1; n <= Count; ++n) {
      areas[n] = G.Polygon(Span, 15, 90, 0);
      Insert(F, AreaObj(areas[n]), Level, n);
    }
    for (int n = 1; n <= Count / 2; ++n)
      Insert(F, AreaObj(G.Polygon(Span, 15, 90, 0)), static_cast<std::uint16_t>(Level + (n % 2 ? 1 : -1)), 500 + n);
    for (int n = 1; n <= 5; ++n) Insert(F, LineObj(G.Line(Span)), Level, n);
    return areas;
  }

  TGeos Geos;
};

// The area of the level holding the largest share of an object (area, line or point) is the one
// with the largest share of GEOS's intersection, when the shares sum to more than the limit.
TEST_F(LayerCommAreas, LocateArea1AgreesWithGeos) {
  Ref<IGrfFile> f = OpenFile("Thema");
  TRandomGeometry g(20261217);
  const std::uint16_t level = 5;
  const auto areas = WriteAreas(f, g, level, 24, 250);
  std::vector<std::string> areaWkts;
  std::vector<std::int32_t> numbers;
  for (const auto& [n, rings] : areas) {
    numbers.push_back(n);
    areaWkts.push_back(PolygonWkt(rings));
  }

  std::vector<Ref<IGrfObject>> objects;
  std::vector<std::string> areaObjs, lineObjs, pointObjs;
  for (int i = 0; i < 30; ++i) {
    const TLines rings = g.Polygon(250, 5, 40, 4);
    objects.push_back(AreaObj(rings));
    areaObjs.push_back(PolygonWkt(rings));
  }
  for (int i = 0; i < 30; ++i) {
    const TDynCoordFArray l = g.Line(250);
    objects.push_back(LineObj(l));
    lineObjs.push_back(LinesWkt({l}));
  }
  for (int i = 0; i < 40; ++i) {
    const TMapCoordF p = g.Point(250);
    objects.push_back(PointObj(p));
    pointObjs.push_back(PointWkt(p));
  }
  // Shares per object and area: the intersection's measure over the object's own.
  const std::size_t na = areaWkts.size();
  std::vector<std::vector<double>> shares;
  {
    const auto ia = Geos.IntersectionMeasure(areaObjs, areaWkts, WktArea);
    std::vector<double> oa, ol;
    for (const auto& w : areaObjs) oa.push_back(WktArea(w));
    const auto il = Geos.IntersectionMeasure(lineObjs, areaWkts, WktLength);
    for (const auto& w : lineObjs) ol.push_back(WktLength(w));
    const auto cp = Geos.Covers(areaWkts, pointObjs);
    ASSERT_EQ(ia.size(), areaObjs.size() * na);
    ASSERT_EQ(oa.size(), areaObjs.size());
    ASSERT_EQ(il.size(), lineObjs.size() * na);
    ASSERT_EQ(ol.size(), lineObjs.size());
    ASSERT_EQ(cp.size(), pointObjs.size() * na);
    for (std::size_t i = 0; i < areaObjs.size(); ++i) {
      shares.emplace_back();
      for (std::size_t a = 0; a < na; ++a) shares.back().push_back(ia[i * na + a] / oa[i]);
    }
    for (std::size_t i = 0; i < lineObjs.size(); ++i) {
      shares.emplace_back();
      for (std::size_t a = 0; a < na; ++a) shares.back().push_back(il[i * na + a] / ol[i]);
    }
    for (std::size_t i = 0; i < pointObjs.size(); ++i) {
      shares.emplace_back();
      for (std::size_t a = 0; a < na; ++a) shares.back().push_back(cp[a * pointObjs.size() + i] ? 1.0 : 0.0);
    }
  }

  int winners = 0, zeros = 0, ties = 0;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE("object " + std::to_string(i));
    const std::vector<std::int32_t> order = ReadOrder(f, level, MapRectBounds(objects[i]->Rect(0)));
    std::map<std::int32_t, double> share;
    double total = 0;
    for (std::size_t a = 0; a < na; ++a) {
      share[numbers[a]] = shares[i][a];
      total += shares[i][a];
      // Areas whose extents miss the object's have nothing of it.
      if (std::find(order.begin(), order.end(), numbers[a]) == order.end()) {
        EXPECT_LT(shares[i][a], 1e-9);
      }
    }
    double best = 0;
    for (std::int32_t n : order) best = std::max(best, share[n]);
    std::int32_t first = 0;
    int tied = 0;
    for (std::int32_t n : order)
      if (best > 0 && Near(share[n], best)) {
        if (!first) first = n;
        ++tied;
      }
    ties += tied > 1;
    for (double sum : {0.0, 0.3, 0.6, 0.999}) {
      if (Near(total, sum)) continue;  // on the limit itself either answer stands
      const std::uint32_t got = TLayerComm::LocateArea1(f, level, sum, objects[i]);
      if (total > sum) {
        EXPECT_EQ(got, static_cast<std::uint32_t>(first)) << "sum " << sum << " total " << total;
        ++winners;
      } else {
        EXPECT_EQ(got, 0u) << "sum " << sum << " total " << total;
        ++zeros;
      }
    }
  }
  // Both answers and ties occur: the comparison is not idle.
  EXPECT_GT(winners, 50);
  EXPECT_GT(zeros, 50);
  EXPECT_GT(ties, 3);
}

// The limit, ties and touching, on areas small enough to reckon by hand.
TEST_F(LayerComm, LocateArea1EdgeCases) {
  Ref<IGrfFile> f = OpenFile("Thema");
  const std::uint16_t level = 2;
  // Two areas side by side, each half of the object below; a copy of the first; one far away.
  const TDynCoordFArray left = Box(0, 0, 20, 10), right = Box(2, 10, 18, 10);
  Insert(f, AreaObj({left}), level, 7);
  Insert(f, AreaObj({right}), level, 3);
  Insert(f, AreaObj({Box(500, 500, 10, 10)}), level, 9);
  Insert(f, AreaObj({Box(40, 0, 20, 20)}), level, 11);
  Insert(f, AreaObj({Box(40, 0, 20, 20)}), level, 12);
  const Ref<IGrfObject> half = AreaObj({Box(5, 5, 10, 10)});
  const auto firstOf = [&](const Ref<IGrfObject>& Obj, std::set<std::int32_t> Among) {
    for (std::int32_t n : ReadOrder(f, level, MapRectBounds(Obj->Rect(0))))
      if (Among.count(n)) return static_cast<std::uint32_t>(n);
    return 0u;
  };
  const Ref<IGrfObject> inCopies = AreaObj({Box(45, 5, 5, 5)});
  const struct {
    const char* What;
    Ref<IGrfObject> Obj;
    double Sum;
    std::uint32_t Want;
  } cases[] = {
      // Shares 0.5 and 0.5: the first read keeps the tie.
      {"tie of halves", half, 0.9, firstOf(half, {3, 7})},
      {"halves sum to the limit", half, 1.0, 0},
      {"tie of equal areas", inCopies, 0.5, firstOf(inCopies, {11, 12})},
      // One area holds all of it, yet the shares sum to no more than the limit.
      {"point wholly in one area, limit 1", PointObj(At(3, 3)), 1.0, 0},
      {"area wholly in one area, limit 1", AreaObj({Box(1.234, 2.345, 3.456, 4.567)}), 1.0, 0},
      {"area wholly in one area, limit below", AreaObj({Box(1.234, 2.345, 3.456, 4.567)}), 0.99, 7},
      {"line wholly in one area, limit 1", LineObj({At(1.5, 1.5), At(17.25, 8.75), At(3, 9)}), 1.0, 0},
      {"point wholly in one area, limit below", PointObj(At(3, 3)), 0.99, 7},
      {"point in two equal areas", PointObj(At(50, 10)), 1.5, firstOf(PointObj(At(50, 10)), {11, 12})},
      {"point in two equal areas, limit 2", PointObj(At(50, 10)), 2.0, 0},
      {"point in no area", PointObj(At(300, 300)), 0.0, 0},
      {"line in the right area", LineObj({At(4, 12), At(18, 18)}), 0.5, 3},
      {"line touching the corner from outside", LineObj({At(25, 15), At(15, 25)}), 0.0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TLayerComm::LocateArea1(f, level, c.Sum, c.Obj), c.Want) << c.What;
  // The tied ones are read in different orders, so "first read" is not "lowest number".
  EXPECT_EQ(firstOf(half, {3, 7}), 7u) << "the area of the lower extent is read first";
  EXPECT_EQ(TLayerComm::LocateArea1(nullptr, level, 0, half), 0u);
  EXPECT_EQ(TLayerComm::LocateArea1(f, level, 0, nullptr), 0u);
}

// The pieces of a line inside each area of the level, against GEOS's intersections.
TEST_F(LayerCommAreas, LineIntersectionAgreesWithGeos) {
  Ref<IGrfFile> f = OpenFile("Thema");
  TRandomGeometry g(777);
  const std::uint16_t level = 8;
  const auto areas = WriteAreas(f, g, level, 24, 250);
  std::vector<std::string> areaWkts;
  std::vector<std::int32_t> numbers;
  for (const auto& [n, rings] : areas) {
    numbers.push_back(n);
    areaWkts.push_back(PolygonWkt(rings));
  }
  std::vector<TDynCoordFArray> lines;
  std::vector<std::string> lineWkts;
  for (int i = 0; i < 60; ++i) {
    lines.push_back(g.Line(250));
    lineWkts.push_back(LinesWkt({lines.back()}));
  }
  const auto lengths = Geos.IntersectionMeasure(lineWkts, areaWkts, WktLength);
  ASSERT_EQ(lengths.size(), lines.size() * areaWkts.size());

  std::map<std::int32_t, std::vector<std::string>> piecesOf;  // per area, for the check below
  std::map<std::int32_t, std::vector<double>> sizesOf;
  std::size_t entries = 0, missed = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    std::map<std::int32_t, double> inside;
    for (std::size_t a = 0; a < areaWkts.size(); ++a) inside[numbers[a]] = lengths[i * areaWkts.size() + a];
    std::vector<std::pair<std::int32_t, double>> want;
    for (std::int32_t n : ReadOrder(f, level, LinesRect({lines[i]}, 0)))
      if (inside[n] > 1e-9) want.push_back({n, inside[n]});
    TIntersections got{TIntersection{99, 1, {}}};  // the list is refilled, not appended to
    TLayerComm::LineIntersectionInternall(f, level, got, {lines[i]});
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].Number, want[k].first);
      EXPECT_TRUE(Near(got[k].Size, want[k].second)) << got[k].Size << " " << want[k].second;
      EXPECT_TRUE(Near(LinesLength(got[k].Lines), got[k].Size));
      piecesOf[got[k].Number].push_back(LinesWkt(got[k].Lines));
      sizesOf[got[k].Number].push_back(got[k].Size);
    }
    entries += got.size();
    missed += got.empty();
  }
  EXPECT_GT(entries, 40u);
  EXPECT_GT(missed, 3u);
  // The pieces lie in their area: all of their length is inside it.
  for (std::size_t a = 0; a < areaWkts.size(); ++a) {
    const auto& pieces = piecesOf[numbers[a]];
    if (pieces.empty()) continue;
    const auto in = Geos.IntersectionMeasure(pieces, {areaWkts[a]}, WktLength);
    ASSERT_EQ(in.size(), pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k)
      EXPECT_TRUE(Near(in[k], sizesOf[numbers[a]][k])) << "area " << numbers[a] << ": " << pieces[k];
  }
}

TEST_F(LayerCommAreas, LineIntersectionLeavesOutAreasTheLineOnlyTouches) {
  Ref<IGrfFile> f = OpenFile("Thema");
  const std::uint16_t level = 3;
  Insert(f, AreaObj({Box(0, 0, 10, 10)}), level, 1);
  Insert(f, AreaObj({Box(0, 20, 10, 10)}), level, 2);
  Insert(f, AreaObj({Box(0, 40, 10, 10)}), level, 3);
  // Ends on the first area's edge and turns away, touches the second's corner, crosses the third.
  const TDynCoordFArray line{At(5, -5), At(5, 0),   At(15, -5), At(15, 15), At(10, 20),
                             At(15, 25), At(15, 38), At(5, 48),  At(5, 60)};
  TIntersections got;
  TLayerComm::LineIntersectionInternall(f, level, got, {line});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Number, 3);
  const std::vector<std::string> geos = {LinesWkt({line})};
  const auto want = Geos.IntersectionMeasure(geos, {PolygonWkt({Box(0, 40, 10, 10)})}, WktLength);
  ASSERT_EQ(want.size(), 1u);
  EXPECT_TRUE(Near(got[0].Size, want[0])) << got[0].Size << " " << want[0];
  const auto touched = Geos.IntersectionMeasure(geos, {PolygonWkt({Box(0, 0, 10, 10)}), PolygonWkt({Box(0, 20, 10, 10)})},
                                                WktLength);
  EXPECT_EQ(touched, (std::vector<double>{0, 0})) << "GEOS finds no length in the touched areas either";
}

// A star-shaped area about a centre in whole millimetres, with a square hole about the centre when
// asked (the star holds the disc of 0.69 of its least radius).
TLines Star(std::mt19937& Rng, int Corners, double Cy, double Cx, double RMin, double RMax, bool Hole) {
  std::uniform_real_distribution<double> jit(0, 0.8), unit(0, 1);
  auto mm = [](double V) { return std::nearbyint(V * 1000) / 1000; };
  TDynCoordFArray ring;
  for (int i = 0; i < Corners; ++i) {
    const double v = (i + jit(Rng)) * TwoPi / Corners, d = RMin + (RMax - RMin) * unit(Rng);
    ring.push_back(At(mm(Cy + d * std::sin(v)), mm(Cx + d * std::cos(v))));
  }
  TLines rings{ring};
  if (Hole) {
    const double h = mm(0.3 * RMin);
    rings.push_back(Box(mm(Cy) - h, mm(Cx) - h, 2 * h, 2 * h));
  }
  return rings;
}

// On slanted edges the crossings fall between the millimetres of the area queries' grid: each end
// of a piece may then lie up to a millimetre from GEOS's (the grid's bound), and nothing more.
TEST_F(LayerCommAreas, LineIntersectionOnSlantedAreasStaysWithinTheGrid) {
  Ref<IGrfFile> f = OpenFile("Slant");
  std::mt19937 rng(9001);
  std::uniform_real_distribution<double> pos(0, 300), unit(0, 1);
  auto mm = [](double V) { return std::nearbyint(V * 1000) / 1000; };
  const std::uint16_t level = 6;
  std::vector<std::string> areaWkts;
  std::vector<std::int32_t> numbers;
  for (int n = 1; n <= 30; ++n) {
    const double rmin = 8 + 10 * unit(rng);
    const TLines rings = Star(rng, 5 + n % 8, pos(rng), pos(rng), rmin, rmin + 50 * unit(rng), n % 4 == 0);
    Insert(f, AreaObj(rings), level, n);
    numbers.push_back(n);
    areaWkts.push_back(PolygonWkt(rings));
  }
  std::vector<TDynCoordFArray> lines;
  std::vector<std::string> lineWkts;
  for (int i = 0; i < 60; ++i) {
    TDynCoordFArray l;
    for (int k = 0; k < 2 + i % 3; ++k) l.push_back(At(mm(pos(rng)), mm(pos(rng))));
    lines.push_back(l);
    lineWkts.push_back(LinesWkt({l}));
  }
  const auto inter = Geos.Intersections(lineWkts, areaWkts);
  ASSERT_EQ(inter.size(), lines.size() * areaWkts.size());

  int compared = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    TIntersections got;
    TLayerComm::LineIntersectionInternall(f, level, got, {lines[i]});
    // In reading order, each area once, none empty.
    const std::vector<std::int32_t> order = ReadOrder(f, level, LinesRect({lines[i]}, 0));
    std::size_t at = 0;
    std::map<std::int32_t, const TIntersection*> ours;
    for (const auto& e : got) {
      while (at < order.size() && order[at] != e.Number) ++at;
      ASSERT_LT(at, order.size()) << "area " << e.Number << " out of the reading order";
      ++at;
      EXPECT_GT(e.Size, 0);
      ours[e.Number] = &e;
    }
    for (std::size_t a = 0; a < areaWkts.size(); ++a) {
      const TWktMeasure m(inter[i * areaWkts.size() + a]);
      ASSERT_FALSE(m.Failed) << inter[i * areaWkts.size() + a];
      const auto it = ours.find(numbers[a]);
      const double size = it == ours.end() ? 0 : it->second->Size;
      const int pieces = std::max({1, m.Lines, it == ours.end() ? 0 : static_cast<int>(it->second->Lines.size())});
      EXPECT_NEAR(size, m.Length, 2 * pieces * 0.001 + 1e-6 * m.Length) << "area " << numbers[a];
      compared += m.Length > 0;
    }
  }
  EXPECT_GT(compared, 40);
}

// The last area element of the tiled store that contains a point, against GEOS's covers.
TEST_F(LayerCommAreas, LocateArea2AgreesWithGeos) {
  TJivError err;
  Ref<IPileFile> pile = TPileFile::Open(Session, "DATA", "Thema_Pile", "", true, err);
  ASSERT_TRUE(pile) << err.ToString();
  ASSERT_TRUE(pile->Clear({TPileReducedLevel{100, 0, 0.0}}));
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> pos(0, 400), unit(0, 1);
  const std::uint16_t level = 4;
  auto mm = [](double V) { return std::nearbyint(V * 1000) / 1000; };
  // Star-shaped areas (every third with a hole) at the level, decoys beside it.
  std::map<std::int32_t, TLines> areas;
  std::vector<TLines> all;
  for (int n = 1; n <= 60; ++n) {
    const double rmin = 10 + 10 * unit(rng);
    const TLines rings = Star(rng, 6 + n % 9, pos(rng), pos(rng), rmin, rmin + 60 * unit(rng), n % 3 == 0);
    const std::uint16_t l = n <= 40 ? level : static_cast<std::uint16_t>(n % 2 ? level + 1 : level - 1);
    Ref<IPileArea> a = QueryInterface<IPileArea>(CreatePileElement(pkArea));
    a->SetDescription(rings);
    a->SetIdt(TGrfIdt::Make(3, l, 0, n));
    a->SetLevel(l);
    ASSERT_TRUE(pile->Write(a));
    if (l == level) areas[n] = rings;
    all.push_back(rings);
  }
  ASSERT_TRUE(pile->Flush());

  // Points a centimetre or more from every outline and tile border, where the rounding of the
  // tiles' pieces to the millimetre grid cannot decide.
  auto clear = [&](const TMapCoordF& P) {
    const double ty = std::fmod(P.Y, 100), tx = std::fmod(P.X, 100);
    if (std::min({ty, 100 - ty, tx, 100 - tx}) < 0.01) return false;
    for (const auto& rings : all)
      for (const auto& r : rings)
        for (std::size_t i = 0; i < r.size(); ++i)
          if (DistanceToPolyline(P, {r[i], r[(i + 1) % r.size()]}) < 0.01) return false;
    return true;
  };
  std::vector<TMapCoordF> points;
  while (points.size() < 150) {
    const TMapCoordF p = At(mm(pos(rng) - 20 + 40 * unit(rng)), mm(pos(rng)));
    if (clear(p)) points.push_back(p);
  }
  std::vector<std::string> areaWkts, pointWkts;
  std::vector<std::int32_t> numbers;
  for (const auto& [n, rings] : areas) {
    numbers.push_back(n);
    areaWkts.push_back(PolygonWkt(rings));
  }
  for (const auto& p : points) pointWkts.push_back(PointWkt(p));
  const auto covers = Geos.Covers(areaWkts, pointWkts);
  ASSERT_EQ(covers.size(), areaWkts.size() * points.size());

  int found = 0, none = 0, several = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    std::set<std::int32_t> holding;
    for (std::size_t a = 0; a < areaWkts.size(); ++a)
      if (covers[a * points.size() + i]) holding.insert(numbers[a]);
    // The elements the store hands out at the point, in its order: each area once at most.
    std::vector<std::int32_t> order;
    ASSERT_EQ(pile->ReadRect(pmNone, "", {level}, TPileKindArray{pkArea}, 0, TMapRectF{points[i], points[i], 0}, nullptr,
                             [&](const Ref<IPileElement>& e) { order.push_back(e->Number()); }, nullptr, true),
              lrOK);
    ASSERT_EQ(std::set<std::int32_t>(order.begin(), order.end()).size(), order.size());
    std::int32_t want = 0;
    for (std::int32_t n : order)
      if (holding.count(n)) want = n;
    for (std::int32_t n : holding) EXPECT_TRUE(std::find(order.begin(), order.end(), n) != order.end()) << n;
    EXPECT_EQ(TLayerComm::LocateArea2(pile, level, points[i]), static_cast<std::uint32_t>(want));
    found += want != 0;
    none += holding.empty();
    several += holding.size() > 1;
  }
  EXPECT_GT(found, 30);
  EXPECT_GT(none, 10);
  EXPECT_GT(several, 5);
  EXPECT_EQ(TLayerComm::LocateArea2(pile, level, At(5000, 5000)), 0u) << "far from every area";
  EXPECT_EQ(TLayerComm::LocateArea2(nullptr, level, points[0]), 0u);
}

}  // namespace layer_comm_test
}  // namespace korvi
