// The layers' common base: the per-record worker of their reading passes against a recording
// canvas and the registry's doubles.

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
#include "mapview/T_MapCanvasWindow.h"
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

// The paint manager as the map view reaches it, with its drawing report.
class TViewPaintDouble : public virtual IViewPaintMgr, public virtual IViewDrawingReport,
                         public virtual TInterfacedObject {
public:
  TARGB BackgroundColor() override { return 0xFFFFFFFFu; }
  TARGB ErrorColor() override { return 0xFFFF0000u; }
  TARGB ConflictColor() override { return 0xFFFFFFFFu; }
  bool ResolveConflict() override { return false; }
  TRenderQuality RenderQuality() override { return {}; }
  double PixelZoom() override { return 1; }
  double PointZoom() override { return 1; }
  double MonitorResolution() override { return 96; }
  std::uint32_t PreviewLayers() override { return 0; }
  void DrawMap(int, const Ref<IMapCanvas>&) override {}
  void DrawPreview(const Ref<IMapCanvas>&, std::uint32_t) override {}
  void DrawOverlays(int, const Ref<IMapCanvas>&) override {}
  void DrawingReportClear() override { Report.clear(); }
  void DrawingReportAdd(const std::string& Message) override { Report.push_back(Message); }
  std::vector<std::string> Report;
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
class TLayerRegistry : public TTableMgrsSlots, public virtual IMapObjServices, public virtual IMapViewMgrs {
public:
  Ref<ILayerMgr> Layers() override { return nullptr; }
  Ref<IPaintMgr> Paint() override { return ObjPaint; }
  Ref<IGRFCache> GRFCache() override { return Cache; }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }
  Ref<IProcessControlMgr> ProcessControl() override { return Process; }
  Ref<IViewAsc> ViewAsc() override { return nullptr; }
  Ref<IViewPaintMgr> ViewPaint() override { return ViewPaintMgr; }
  Ref<IViewLayerMgr> ViewLayers() override { return nullptr; }
  Ref<IViewGUI> ViewGUI() override { return nullptr; }
  Ref<IViewCfgMgr> ViewCfg() override { return nullptr; }
  Ref<IViewControlMgr> ViewControl() override { return nullptr; }
  Ref<ILocalizationMgr> Localization() override { return nullptr; }
  Ref<ILocationMgr> Location() override { return nullptr; }
  Ref<ISoundMgr> Sound() override { return nullptr; }
  Ref<IMapOMD> OMD() override { return nullptr; }
  Ref<IIdentMgr> Ident() override { return nullptr; }
  Ref<ISnapMgr> Snap() override { return nullptr; }
  Ref<IViewTemplates> Templates() override { return nullptr; }
  Ref<IViewDocuments> Documents() override { return nullptr; }

  Ref<IPaintMgr> ObjPaint = MakeRef<TObjPaintDouble>();
  Ref<IGRFCache> Cache = MakeRef<TCacheDouble>();
  Ref<IProcessControlMgr> Process;
  Ref<IViewPaintMgr> ViewPaintMgr;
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
    Report = MakeRef<TViewPaintDouble>();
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
  static std::vector<std::int32_t> Numbers(const Ref<IMapObjects>& Objects) {
    std::vector<std::int32_t> r;
    for (int i = 0; i < Objects->Count(); ++i) r.push_back(Objects->GetObject(i)->Idt().Number);
    return r;
  }

  Ref<TLayerRegistry> Reg;
  Ref<TProcessDouble> Process;
  Ref<TViewPaintDouble> Report;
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

}  // namespace layer_comm_test
}  // namespace korvi
