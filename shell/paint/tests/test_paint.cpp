// The paint manager: the map drawn layer by layer in the window's order at each layer's quality,
// failures and aborts, the overview map, the stored settings and the pages that edit them; the
// highlight settings and the layer configuration base.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTest>

#include "base/R_Log.h"
#include "base/T_SharedRecords.h"
#include "base/tests/BaseTestKit.h"
#include "config/Fr_CfgUni.h"
#include "config/T_CfgReg.h"
#include "rtl/CodePage.h"
#include "shell/paint/M_Paint.h"
#include "shell/paint/tests/PaintTestKit.h"
#include "ui/R_Msg.h"

using namespace korvi;
using namespace korvi::painttestkit;

namespace {

// What one drawing saw: the layer kinds in call order with the canvas quality at their call.
struct TPaintJournal {
  std::vector<std::pair<TLayerType, TRenderQuality>> Calls;
  std::vector<std::string> Started;
};

enum TLayerBehaviour : std::uint8_t { lbDraw, lbAbort, lbThrow, lbAbortProcess, lbSlow };

// How long a slow layer draws at least.
constexpr int SlowMs = 30;

class TTestLayer : public virtual IViewLayer, public virtual IViewLayerDraw, public virtual TInterfacedObject {
public:
  TTestLayer(TLayerType Kind, int Quality, TPaintJournal& Journal, TLayerBehaviour Behaviour = lbDraw)
      : FKind(Kind), FQuality(Quality), FJournal(Journal), FBehaviour(Behaviour) {}
  bool IsIdent(int, const TSnapInfo&) override { return false; }
  std::string ObjectName(const TSnapInfo&) override { return {}; }
  std::string ObjectName(const Ref<IViewObject>&) override { return {}; }
  Ref<IViewObject> GetObject(const TGrfIdt&) override { return nullptr; }
  int RenderQuality() override { return FQuality; }
  TReadResult Draw(TTarget Target, int, const Ref<IMapCanvas>& Canvas) override {
    EXPECT_EQ(Target, twPaint);
    return Act(Canvas);
  }
  TReadResult Preview(const Ref<IMapCanvas>& Canvas) override { return Act(Canvas); }
  std::function<void()> OnAbortProcess;

private:
  TReadResult Act(const Ref<IMapCanvas>& Canvas) {
    FJournal.Calls.emplace_back(FKind, Canvas->Quality());
    switch (FBehaviour) {
      case lbAbort: return lrAbort;
      case lbThrow: throw Exception("tabulka nelze otevřít");
      case lbAbortProcess:
        if (OnAbortProcess) OnAbortProcess();
        return lrOK;
      case lbSlow: std::this_thread::sleep_for(std::chrono::milliseconds(SlowMs)); return lrOK;
      default: return lrOK;
    }
  }
  TLayerType FKind;
  int FQuality;
  TPaintJournal& FJournal;
  TLayerBehaviour FBehaviour;
};

class TTestLayerMgr : public virtual IViewLayerMgr, public virtual TInterfacedObject {
public:
  Ref<IViewLayer> GetLayer(TLayerType Layer) override {
    auto it = Layers.find(Layer);
    return it == Layers.end() ? nullptr : it->second;
  }
  std::vector<TLayerType> GetDrawOrder(int) override { return Order; }
  std::uint32_t ValidActiveLayers() override { return Active; }
  Ref<IViewDisplaySettings> DisplaySettings() override { return nullptr; }
  bool GrfIsActiveFile() override { return false; }
  int GrfSelectionCount() override { return 0; }
  void GrfDrawSelect(int, const Ref<IMapCanvas>&) override {}
  Ref<IViewObject> GrfReadObject(const std::string&, std::string&) override { return nullptr; }
  std::map<TLayerType, Ref<IViewLayer>> Layers;
  std::vector<TLayerType> Order;
  std::uint32_t Active = 0;
};

class TTestProcessControl : public virtual IProcessControlMgr, public virtual TInterfacedObject {
public:
  explicit TTestProcessControl(TPaintJournal& J) : FJournal(J) {}
  void Start(const std::string&) override {}
  void StartLayer(const std::string& Name) override { FJournal.Started.push_back(Name); }
  void Stop() override {}
  bool Running() override { return true; }
  void Increment(int) override {}
  bool Abort() override { return FAbort; }
  void SetAbort(bool Value) override { FAbort = Value; }

private:
  TPaintJournal& FJournal;
  bool FAbort = false;
};

// The log of one test in a file of its own.
struct TPaintLogCapture {
  TPaintLogCapture() : FOld(LogFileName()) { SetLogFileName((Dir.path() / "test.log").string()); }
  ~TPaintLogCapture() { SetLogFileName(FOld); }
  std::string Text() const {
    std::ifstream f((Dir.path() / "test.log").string(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return Cp1250ToUtf8(ss.str());
  }
  int Count(const std::string& Needle) const {
    const std::string t = Text();
    int n = 0;
    for (std::size_t p = t.find(Needle); p != std::string::npos; p = t.find(Needle, p + 1)) ++n;
    return n;
  }
  testkit::TempDir Dir{"korvi-paint"};
  std::string FOld;
};

class PaintMgrTest : public ::testing::Test {
protected:
  void SetUp() override {
    Registry = MakeRef<TMapViewMgrsSlots>();
    Layers = MakeRef<TTestLayerMgr>();
    Process = MakeRef<TTestProcessControl>(Journal);
    Registry->FLayers = Layers;
    Registry->FProcess = Process;
    SetMapInterface(Registry);
    Paint = MakeRef<TPaintMgr>();
  }
  void TearDown() override { SetMapInterface(nullptr); }
  Ref<TTestLayer> AddLayer(TLayerType Kind, int Quality, TLayerBehaviour B = lbDraw) {
    auto l = MakeRef<TTestLayer>(Kind, Quality, Journal, B);
    Layers->Layers[Kind] = l;
    Layers->Active |= PaintLayerBit(Kind);
    return l;
  }
  TPaintJournal Journal;
  Ref<TMapViewMgrsSlots> Registry;
  Ref<TTestLayerMgr> Layers;
  Ref<TTestProcessControl> Process;
  Ref<TPaintMgr> Paint;
  TPaintCanvas Canvas{40, 30, 1.0};
};

TEST_F(PaintMgrTest, LayersDrawInTheWindowsOrderAtTheirOwnQuality) {
  AddLayer(ltGrn, lrqCommon);
  AddLayer(ltPar, lrqStandard);
  AddLayer(ltWtr, lrqBest);
  Layers->Order = {ltWtr, ltGrn, ltPar};

  // Each paint-manager quality: a layer on the common setting follows it, the others keep theirs.
  for (TRenderQuality common : {rqBest, rqStandard}) {
    Journal = {};
    Paint->SetRenderQuality(common);
    Paint->DrawMap(0, Canvas.Canvas);
    const std::vector<std::pair<TLayerType, TRenderQuality>> want = {
        {ltWtr, rqBest}, {ltGrn, common}, {ltPar, rqStandard}};
    EXPECT_EQ(Journal.Calls, want) << int(common);
    EXPECT_EQ(Journal.Started, (std::vector<std::string>{LayerTypeName(ltWtr, true), LayerTypeName(ltGrn, true),
                                                         LayerTypeName(ltPar, true)}));
  }

  // An empty order draws nothing and leaves the cleared canvas.
  Journal = {};
  Layers->Order.clear();
  Paint->DrawMap(0, Canvas.Canvas);
  EXPECT_TRUE(Journal.Calls.empty());
  EXPECT_EQ(Canvas.Count(0xFFFFFFFFu), 40 * 30);
}

TEST_F(PaintMgrTest, AFailingLayerIsLoggedAndReportedOnceAndTheRestDrawn) {
  TPaintLogCapture log;
  AddLayer(ltGrn, lrqCommon);
  AddLayer(ltCad, lrqCommon, lbThrow);
  AddLayer(ltDst, lrqCommon);
  Layers->Order = {ltGrn, ltCad, ltDst};
  Paint->DrawMap(1, Canvas.Canvas);
  ASSERT_EQ(Journal.Calls.size(), 3u);
  EXPECT_EQ(Journal.Calls[2].first, ltDst);
  const std::string text = "TPaintMgr.DrawMap.CAD: tabulka nelze otevřít";
  EXPECT_EQ(log.Count(text), 1) << log.Text();
  EXPECT_EQ(Paint->DrawingReport()->MessagesCount(), 1);
  const std::vector<std::string> lines = Paint->DrawingReport()->Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), text), lines.end());
}

TEST_F(PaintMgrTest, AnAbortStopsTheDrawingAfterThatLayer) {
  struct Case {
    TLayerBehaviour Second;
    const char* Why;
  };
  for (const Case& c : {Case{lbAbort, "the layer answers abort"}, Case{lbAbortProcess, "the user aborts"}}) {
    Journal = {};
    Process->SetAbort(false);
    Layers->Layers.clear();
    AddLayer(ltGrn, lrqCommon);
    AddLayer(ltCad, lrqCommon, c.Second)->OnAbortProcess = [this] { Process->SetAbort(true); };
    AddLayer(ltDst, lrqCommon);
    Layers->Order = {ltGrn, ltCad, ltDst};
    Paint->DrawMap(0, Canvas.Canvas);
    ASSERT_EQ(Journal.Calls.size(), 2u) << c.Why;
    EXPECT_EQ(Journal.Calls[1].first, ltCad) << c.Why;
  }
  // Without a process control the drawing still runs.
  Registry->FProcess = nullptr;
  Journal = {};
  Layers->Layers.clear();
  AddLayer(ltGrn, lrqCommon);
  Layers->Order = {ltGrn};
  Paint->DrawMap(0, Canvas.Canvas);
  EXPECT_EQ(Journal.Calls.size(), 1u);
}

// The drawing's time, from the report's time line: the whole, then each layer drawn with its own,
// as "<name> <ms> ms" in the order drawn (milliseconds with a decimal comma, thousands apart).
struct TTimeLine {
  int Window = 0;
  double Total = -1;
  bool Aborted = false;
  std::vector<std::pair<std::string, double>> Layers;
};
double ParseMs(std::string V) {
  V.erase(std::remove(V.begin(), V.end(), ' '), V.end());
  std::replace(V.begin(), V.end(), ',', '.');
  return std::stod(V);
}
TTimeLine ParseTimeLine(const std::string& Line) {
  static const std::regex head("^Kreslení okna ([1-4]): ([0-9 ]+,[0-9]) ms(, přerušeno)?(?: \\((.*)\\))?$");
  static const std::regex part("(?:^|, )([^,]+?) ([0-9 ]+,[0-9]) ms");
  TTimeLine t;
  std::smatch m;
  if (!std::regex_match(Line, m, head)) return t;
  t.Window = std::stoi(m[1]);
  t.Total = ParseMs(m[2]);
  t.Aborted = m[3].matched;
  const std::string parts = m[4];
  for (std::sregex_iterator i(parts.begin(), parts.end(), part), e; i != e; ++i)
    t.Layers.emplace_back((*i)[1], ParseMs((*i)[2]));
  return t;
}

TEST_F(PaintMgrTest, WithTheTimeOnADrawingReportsItsTimeAndEachLayersInTheReportAndTheLog) {
  TPaintLogCapture log;
  AddLayer(ltGrn, lrqCommon);
  AddLayer(ltCad, lrqCommon, lbSlow);
  // A kind in the order without a layer draws nothing and is not timed.
  Layers->Order = {ltGrn, ltWtr, ltCad};

  // Off (the default): no line in the report, nothing in the log.
  Paint->DrawMap(1, Canvas.Canvas);
  EXPECT_TRUE(Paint->DrawingReport()->Lines().empty());
  EXPECT_EQ(log.Count("Kreslení okna"), 0);

  TDrawingReportCfgRec cfg = Paint->DrawingReport()->Cfg();
  cfg.Time = true;
  Paint->DrawingReport()->SetCfg(cfg);
  Paint->DrawingReport()->Add("Zelen: chyba");
  Paint->DrawMap(1, Canvas.Canvas);
  std::vector<std::string> lines = Paint->DrawingReport()->Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Zelen: chyba");
  TTimeLine t = ParseTimeLine(lines[0]);
  EXPECT_EQ(t.Window, 2) << lines[0];
  EXPECT_FALSE(t.Aborted);
  ASSERT_EQ(t.Layers.size(), 2u) << lines[0];
  EXPECT_EQ(t.Layers[0].first, LayerTypeName(ltGrn, true));
  EXPECT_EQ(t.Layers[1].first, LayerTypeName(ltCad, true));
  // The slow layer slept its time inside its own share, and the whole holds every share.
  EXPECT_GE(t.Layers[1].second, SlowMs - 0.05);
  EXPECT_GE(t.Total + 0.1, t.Layers[0].second + t.Layers[1].second);
  EXPECT_EQ(log.Count(lines[0]), 1) << log.Text();
  // Messages the report keeps stay under the line; a new drawing replaces the line, not adds one.
  Paint->DrawMap(0, Canvas.Canvas);
  lines = Paint->DrawingReport()->Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(ParseTimeLine(lines[0]).Window, 1) << lines[0];
  EXPECT_EQ(log.Count("Kreslení okna"), 2);

  // An abort ends the line with the layers drawn up to it.
  Layers->Layers.clear();
  AddLayer(ltGrn, lrqCommon, lbAbort);
  AddLayer(ltCad, lrqCommon);
  Layers->Order = {ltGrn, ltCad};
  Paint->DrawMap(0, Canvas.Canvas);
  t = ParseTimeLine(Paint->DrawingReport()->Lines()[0]);
  EXPECT_TRUE(t.Aborted) << Paint->DrawingReport()->Lines()[0];
  ASSERT_EQ(t.Layers.size(), 1u);
  EXPECT_EQ(t.Layers[0].first, LayerTypeName(ltGrn, true));

  // Switched off again, the last line is no longer shown.
  cfg.Time = false;
  Paint->DrawingReport()->SetCfg(cfg);
  EXPECT_EQ(Paint->DrawingReport()->Lines(), (std::vector<std::string>{"Zelen: chyba"}));
}

TEST(DrawingTime, ThousandsAndDecimalsAsTheUserReadsThem) {
  EXPECT_EQ(DrawingTimeLine(0, 1234.56, {{ltGrf, 1200.04}}, false),
            "Kreslení okna 1: 1 234,6 ms (" + LayerTypeName(ltGrf, true) + " 1 200,0 ms)");
  EXPECT_EQ(DrawingTimeLine(3, 0.04, {}, true), "Kreslení okna 4: 0,0 ms, přerušeno");
}

TEST_F(PaintMgrTest, OverviewDrawsTheChosenKindsInTheDefaultOrderAtBestQuality) {
  AddLayer(ltCnt, lrqStandard);
  AddLayer(ltWtr, lrqStandard);
  AddLayer(ltDst, lrqStandard);
  AddLayer(ltGrf, lrqStandard);
  Paint->SetRenderQuality(rqStandard);
  Canvas.Canvas->SetQuality(rqStandard);
  Paint->DrawPreview(Canvas.Canvas, PaintLayerBit(ltCnt) | PaintLayerBit(ltWtr) | PaintLayerBit(ltDst) |
                                        PaintLayerBit(ltMsh));  // MSH has no layer
  const std::vector<std::pair<TLayerType, TRenderQuality>> want = {
      {ltWtr, rqBest}, {ltDst, rqBest}, {ltCnt, rqBest}};
  EXPECT_EQ(Journal.Calls, want);

  // An exception ends the walk with the error box (logged in silent mode); the layers drawn stay.
  TPaintLogCapture log;
  TSilentModeScope silent;
  Journal = {};
  Layers->Layers.clear();
  AddLayer(ltWtr, lrqCommon);
  AddLayer(ltDst, lrqCommon, lbThrow);
  AddLayer(ltCnt, lrqCommon);
  Paint->DrawPreview(Canvas.Canvas, PaintLayerBit(ltCnt) | PaintLayerBit(ltWtr) | PaintLayerBit(ltDst));
  EXPECT_EQ(Journal.Calls.size(), 2u);
  EXPECT_NE(log.Text().find("TPaintMgr"), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find("tabulka nelze otevřít"), std::string::npos);
}

TEST_F(PaintMgrTest, SettingsLoadWithDefaultsAndRoundTrip) {
  AddLayer(ltDst, lrqCommon);
  AddLayer(ltGrn, lrqCommon);
  AddLayer(ltMsh, lrqCommon);
  AddLayer(ltGrf, lrqCommon);  // active but not preview-capable
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  Paint->LoadConfiguration(*cfg, "Paint");
  EXPECT_EQ(Paint->BackgroundColor(), 0xFFE8E8E8u);
  EXPECT_EQ(Paint->ConflictColor(), 0xFFA9A9A9u);
  EXPECT_EQ(Paint->RenderQuality(), rqBest);
  EXPECT_DOUBLE_EQ(Paint->MonitorResolution(), 96.0);
  // Nothing stored: the default kinds as far as they are active.
  EXPECT_EQ(Paint->PreviewLayers(), PaintLayerBit(ltDst) | PaintLayerBit(ltGrn));

  // Values stored by hand, including ones that must be refused.
  cfg->WriteCardinal("Paint", "BackgroundColor", 0xFF102030u);
  cfg->WriteString("Paint", "ErrorColor", "červená");  // no number: the default
  cfg->WriteByte("Paint", "RenderQuality", 0);
  cfg->WriteBoolean("Paint", "ResolveConflict", false);
  cfg->WriteFloat("Paint", "PixelZoom", 2.5);
  cfg->WriteFloat("Paint", "PointZoom", 0);  // a zero zoom: the default
  cfg->WriteFloat("Paint\\MonitorResolution", "Value", 120);
  cfg->WriteBoolean("Paint\\PreviewLayers", "MSH", true);
  cfg->WriteBoolean("Paint\\PreviewLayers", "DST", false);
  cfg->WriteBoolean("Paint\\PreviewLayers", "CNT", true);  // stored but not active
  cfg->WriteInteger("Paint\\DisplayIdent", "OutlineDashStyle", dsDot);
  Paint->LoadConfiguration(*cfg, "Paint");
  EXPECT_EQ(Paint->BackgroundColor(), 0xFF102030u);
  EXPECT_EQ(Paint->ErrorColor(), 0xFFFF0000u);
  EXPECT_EQ(Paint->RenderQuality(), rqStandard);
  EXPECT_FALSE(Paint->ResolveConflict());
  EXPECT_DOUBLE_EQ(Paint->PixelZoom(), 2.5);
  EXPECT_DOUBLE_EQ(Paint->PointZoom(), 1.0);
  EXPECT_DOUBLE_EQ(Paint->MonitorResolution(), 120);
  EXPECT_EQ(Paint->PreviewLayers(), PaintLayerBit(ltGrn) | PaintLayerBit(ltMsh));
  EXPECT_EQ(Paint->DisplayIdent().OutlineDashStyle, dsDot);

  Ref<IMapCfgStore> out = NewMapCfgStorage();
  out->WriteBoolean("Paint\\PreviewLayers", "CNT", true);
  Paint->SaveConfiguration(*out, "Paint");
  // The inactive kind's stored value is left as it was; GRF is never written.
  EXPECT_TRUE(out->ReadBoolean("Paint\\PreviewLayers", "CNT", false));
  EXPECT_FALSE(out->KeyExists("Paint\\PreviewLayers", "GRF"));
  EXPECT_TRUE(out->KeyExists("Paint\\Grid", "Color") || out->KeyExists("Paint\\Rose", "Draw"));
  auto back = MakeRef<TPaintMgr>();
  back->LoadConfiguration(*out, "Paint");
  EXPECT_EQ(back->BackgroundColor(), 0xFF102030u);
  EXPECT_EQ(back->RenderQuality(), rqStandard);
  EXPECT_FALSE(back->ResolveConflict());
  EXPECT_DOUBLE_EQ(back->PixelZoom(), 2.5);
  EXPECT_DOUBLE_EQ(back->MonitorResolution(), 120);
  EXPECT_EQ(back->PreviewLayers(), Paint->PreviewLayers());
  EXPECT_EQ(back->DisplayIdent().OutlineDashStyle, dsDot);
}

TEST(HighLighted, EachClassHasItsOwnDefaultAndDisplayReplacesTheWhole) {
  auto paint = MakeRef<TPaintMgr>();
  struct Case {
    Ref<IHighLightedCfg> Cfg;
    double Width;
    TARGB Outline, Filling;
  };
  const Case cases[] = {{paint->DisplaySelectedCfg(), 2, 0xFFFF0000u, 0x40FF0000u},
                        {paint->DisplayIdentCfg(), 3, 0xFFFF00FFu, 0x40FF00FFu},
                        {paint->DisplayLocalizationCfg(), 3, 0xFF0000FFu, 0x400000FFu}};
  Ref<IMapCfgStore> empty = NewMapCfgStorage();
  for (const Case& c : cases) {
    c.Cfg->SetUse(false);
    c.Cfg->SetOutlineColor(1);
    c.Cfg->LoadConfiguration(*empty, "X");  // every key missing: the instance's own default
    EXPECT_TRUE(c.Cfg->Use());
    EXPECT_EQ(+c.Cfg->OutlineWidth().Size, c.Width);
    EXPECT_EQ(c.Cfg->OutlineWidth().Units, muPoint);
    EXPECT_EQ(c.Cfg->OutlineColor(), c.Outline);
    EXPECT_EQ(c.Cfg->FillingColor(), c.Filling);
  }

  auto s = MakeRef<THighLightedSetting>(DefaultDisplaySelected());
  THighLightedCfgRec r{false, dsDashDot, TMapSize{4, muPixel}, 0xFF00FF00u, 0x2000FF00u};
  s->SetDisplay(r);
  EXPECT_FALSE(s->Use());
  EXPECT_EQ(s->OutlineDashStyle(), dsDashDot);
  EXPECT_EQ(s->OutlineWidth().Units, muPixel);
  EXPECT_EQ(s->FillingColor(), 0x2000FF00u);
  EXPECT_TRUE(s->Default().Use);
  EXPECT_EQ(s->Default().OutlineColor, 0xFFFF0000u);
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  s->SaveConfiguration(*cfg, "Paint\\DisplaySelected");
  auto back = MakeRef<THighLightedSetting>(DefaultDisplaySelected());
  back->LoadConfiguration(*cfg, "Paint\\DisplaySelected");
  EXPECT_FALSE(back->Use());
  EXPECT_EQ(back->OutlineDashStyle(), dsDashDot);
  EXPECT_EQ(+back->OutlineWidth().Size, 4);
  EXPECT_EQ(back->OutlineColor(), 0xFF00FF00u);
  EXPECT_EQ(back->FillingColor(), 0x2000FF00u);
  // A style outside the table keeps the default.
  cfg->WriteInteger("Paint\\DisplaySelected", "OutlineDashStyle", 40);
  back->LoadConfiguration(*cfg, "Paint\\DisplaySelected");
  EXPECT_EQ(back->OutlineDashStyle(), dsSolid);
}

class TTestLayerConfig : public TLayerConfig {
public:
  using TLayerConfig::TLayerConfig;
  bool GetDraw(int) override { return true; }
  void SetDraw(int, bool) override {}
  bool GetIdent(int) override { return true; }
  void SetIdent(int, bool) override {}
  TLayerRenderQuality RenderQuality() override { return lrqCommon; }
  void LoadConfiguration(IMapCfgStore&, const std::string&) override {}
  void SaveConfiguration(IMapCfgStore&, const std::string&) override {}
  void RegisterConfiguration(const Ref<ICfgReg>&, const std::string&, const std::string&) override {}
  void WDADefine(const Ref<IldItem>&) override {}
};

TEST(LayerConfig, SectionOfTheKindAndTheEmptyDrawingConfiguration) {
  const std::pair<TLayerType, const char*> cases[] = {{ltGrf, "Layers\\GRF"}, {ltPar, "Layers\\PAR"},
                                                      {ltSap, "Layers\\SAP"}};
  for (const auto& [kind, section] : cases) EXPECT_EQ(MakeRef<TTestLayerConfig>(kind)->LayerSection(), section);
  auto c = MakeRef<TTestLayerConfig>(ltGrf);
  TJivFullName table;
  table.DatabaseName = "Zeleň";
  table.TableName = "Stromy";
  const TGrfDrawCfg d = c->GetDrawCfg("sdílení", table);
  EXPECT_EQ(d.Table.TableName, "Stromy");
  EXPECT_EQ(d.Table.DatabaseName, "Zeleň");
  EXPECT_FALSE(d.Palette);
  EXPECT_FALSE(d.Styles);
  EXPECT_FALSE(d.LinkTable);
  EXPECT_EQ(d.StyleTheme, 0);
  EXPECT_FALSE(c->SaveConfigToXMLDoc());
}

// The page the settings dialog shows for one registration, filled and loaded from Store.
std::unique_ptr<TCfgUniFrm> PaintShowPage(const TRegisterFrame& Frame, const Ref<IMapCfgStore>& Store) {
  auto page = std::make_unique<TCfgUniFrm>();
  page->SetSection(Frame.Section);
  page->SetCaption(Frame.Caption);
  page->SetOnActivate(Frame.OnActivate);
  page->Activate();
  page->show();
  QApplication::processEvents();
  page->Load(Store);
  return page;
}

TEST_F(PaintMgrTest, PagesAreRegisteredInOrderAndWriteWhatTheManagerReads) {
  AddLayer(ltGrn, lrqCommon);
  AddLayer(ltCad, lrqCommon);
  auto reg = MakeRef<TCfgReg>(NewMapCfgStorage());
  Paint->RegisterConfiguration(reg, "Paint", "Kreslení");
  const TRegisterFrames frames = reg->RegFrames();
  std::vector<std::string> sections;
  for (const TRegisterFrame& f : frames) sections.push_back(f.Section + "|" + f.Description + "|" + f.Caption);
  const std::vector<std::string> first = {
      "Paint|Kreslení|Kreslení",
      "Paint\\MonitorResolution|Kreslení\\Rozlišení monitoru|Kalibrace rozlišení monitoru",
      "Paint\\DisplaySelected|Kreslení\\Vybrané objekty|Atributy zobrazení vybraných objektů",
      "Paint\\DisplayIdent|Kreslení\\Identifikované objekty|Atributy zobrazení identifikovaných objektů",
      "Paint\\DisplayLocalization|Kreslení\\Vyhledané objekty|Atributy zobrazení vyhledaných objektů"};
  ASSERT_GE(sections.size(), first.size() + 1);
  EXPECT_EQ(std::vector<std::string>(sections.begin(), sections.begin() + 5), first);
  EXPECT_EQ(sections.back(), "Paint\\PreviewLayers|Kreslení\\Přehledová mapa|Mapové vrstvy v přehledové mapě");
  EXPECT_EQ(frames[1].FrameType, cftResolution);

  // The main page: the user switches the replacement colour off and picks the standard quality.
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  {
    auto page = PaintShowPage(frames[0], store);
    auto* resolve = qobject_cast<QCheckBox*>(page->ItemControl(2, 1));
    ASSERT_NE(resolve, nullptr);
    EXPECT_TRUE(resolve->isChecked());
    QTest::mouseClick(resolve, Qt::LeftButton, {}, QPoint(6, resolve->height() / 2));
    EXPECT_FALSE(resolve->isChecked());
    auto* quality = qobject_cast<QComboBox*>(page->ItemControl(3, 0));
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->currentIndex(), rqBest);
    quality->setFocus();
    QTest::keyClick(quality, Qt::Key_Up);
    EXPECT_EQ(quality->currentIndex(), rqStandard);
    page->Save(store);
  }
  // The overview page lists the active preview-capable kinds, each on by default; one is cleared.
  {
    auto page = PaintShowPage(frames.back(), store);
    auto* cad = qobject_cast<QCheckBox*>(page->ItemControl(0, 0));
    auto* grn = qobject_cast<QCheckBox*>(page->ItemControl(1, 0));
    ASSERT_TRUE(cad && grn);
    EXPECT_EQ(page->ItemControl(2, 0), nullptr);
    EXPECT_TRUE(cad->isChecked());
    EXPECT_TRUE(grn->isChecked());
    QTest::mouseClick(cad, Qt::LeftButton, {}, QPoint(6, cad->height() / 2));
    page->Select();
    page->Save(store);
  }
  // The identified objects' page: "default" restores that class's own values.
  {
    auto page = PaintShowPage(frames[3], store);
    page->Default(store);
    page->Save(store);
  }
  Paint->DisplayIdentCfg()->SetOutlineColor(0xFF000000u);
  Paint->LoadConfiguration(*store, "Paint");
  EXPECT_FALSE(Paint->ResolveConflict());
  EXPECT_EQ(Paint->RenderQuality(), rqStandard);
  EXPECT_EQ(Paint->BackgroundColor(), 0xFFE8E8E8u);
  EXPECT_EQ(Paint->PreviewLayers(), PaintLayerBit(ltGrn));
  EXPECT_EQ(Paint->DisplayIdent().OutlineColor, 0xFFFF00FFu);
  EXPECT_EQ(+Paint->DisplayIdent().OutlineWidth.Size, 3);
}

// The decorations' pages: what a user's click or key on each page writes is what its manager
// reads back.
TEST_F(PaintMgrTest, DecorationPagesWriteWhatTheirManagersRead) {
  auto reg = MakeRef<TCfgReg>(NewMapCfgStorage());
  Paint->RegisterConfiguration(reg, "Paint", "Kreslení");
  std::map<std::string, TRegisterFrame> bySection;
  for (const TRegisterFrame& f : reg->RegFrames()) bySection[f.Section] = f;
  // Without a position source there is no own-position page.
  EXPECT_EQ(bySection.count("Paint\\Location"), 0u);
  // Without a layer the overview can show there is no overview page, which would stay empty.
  EXPECT_EQ(bySection.count("Paint\\PreviewLayers"), 0u);
  const std::pair<const char*, const char*> where[] = {{"Paint\\Grid", "Kreslení\\Mřížka|Mřížka"},
                                                       {"Paint\\DrawingReport", "Kreslení\\Zprávy|Zprávy"},
                                                       {"Paint\\Rose", "Kreslení\\Mapová růžice|Mapová růžice"},
                                                       {"Paint\\Scale", "Kreslení\\Měřítko|Měřítko"}};
  for (const auto& [section, text] : where) {
    ASSERT_EQ(bySection.count(section), 1u) << section;
    EXPECT_EQ(bySection[section].Description + "|" + bySection[section].Caption, text);
  }

  struct Case {
    const char* Section;
    std::function<void(TCfgUniFrm&)> User;
  };
  const Case cases[] = {
      {"Paint\\Grid",
       [](TCfgUniFrm& P) {
         auto* lines = P.ItemControl(5, 0, "_1");
         ASSERT_NE(lines, nullptr);
         QTest::mouseClick(lines, Qt::LeftButton, {}, QPoint(6, lines->height() / 2));
         auto* width = qobject_cast<QDoubleSpinBox*>(P.ItemControl(1, 0));
         ASSERT_NE(width, nullptr);
         width->setFocus();
         QTest::keyClick(width, Qt::Key_Up);
       }},
      {"Paint\\DrawingReport",
       [](TCfgUniFrm& P) {
         auto* shade = qobject_cast<QCheckBox*>(P.ItemControl(3, 0));
         ASSERT_NE(shade, nullptr);
         QTest::mouseClick(shade, Qt::LeftButton, {}, QPoint(6, shade->height() / 2));
         auto* time = qobject_cast<QCheckBox*>(P.ItemControl(4, 0));
         ASSERT_NE(time, nullptr);
         EXPECT_FALSE(time->isChecked());
         QTest::mouseClick(time, Qt::LeftButton, {}, QPoint(6, time->height() / 2));
       }},
      {"Paint\\Rose",
       [](TCfgUniFrm& P) {
         auto* position = qobject_cast<QComboBox*>(P.ItemControl(1, 0));
         ASSERT_NE(position, nullptr);
         position->setFocus();
         QTest::keyClick(position, Qt::Key_Down);
       }},
      {"Paint\\Scale",
       [](TCfgUniFrm& P) {
         auto* position = qobject_cast<QComboBox*>(P.ItemControl(1, 0));
         ASSERT_NE(position, nullptr);
         position->setFocus();
         QTest::keyClick(position, Qt::Key_Home);
       }},
  };
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  for (const Case& c : cases) {
    auto page = PaintShowPage(bySection[c.Section], store);
    c.User(*page);
    page->Save(store);
  }
  Paint->LoadConfiguration(*store, "Paint");
  EXPECT_EQ(Paint->Grid()->Style(), gsLine);
  EXPECT_NEAR(Paint->Grid()->Width(), 2.1, 1e-9);
  EXPECT_FALSE(Paint->DrawingReport()->Cfg().Shade);
  EXPECT_TRUE(Paint->DrawingReport()->Cfg().Time);
  EXPECT_EQ(Paint->Navigation()->Cfg().RosePosition, npLeftBottom);
  EXPECT_EQ(Paint->Navigation()->Cfg().ScalePosition, npLeftTop);
  // What the pages did not touch keeps its default.
  EXPECT_EQ(Paint->Grid()->Color(), TGridCfgRec{}.Color);
  EXPECT_EQ(Paint->Navigation()->Cfg().RoseNorth, rnJTSK);
}

}  // namespace
