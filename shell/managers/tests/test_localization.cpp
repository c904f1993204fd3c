// Localisation: the found-objects list by the memory setting, the view moved to a point or an
// extent within the scale range with its history entry, the S-JTSK and WGS 84 entries with their
// refusals and the cross, the layer kinds the text search may ask and the walk of the search over
// the layers, and the found object as the map window highlights and flashes it.

#include <gtest/gtest.h>

#include <deque>

#include "base/R_CoordText.h"
#include "base/R_Jtsk.h"
#include "base/R_Log.h"
#include "ui/R_Cursor.h"
#include "mapview/tests/ViewTestKit.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "shell/managers/M_Localization.h"

namespace korvi {
namespace {

class TLocHost : public virtual ILocalizationHost, public virtual TInterfacedObject {
public:
  IMapWindow* ActiveOrNewMapWindow() override { return Window; }
  double MonitorResolution() override { return 96; }
  bool LayerEnabled(int Kind) override { return Kind != ltLgt; }
  TMapRectF WorkingRect() override { return Work; }
  IMapCfgStore* Dyn() override { return Store.get(); }
  bool AskJtsk(double& Y, double& X) override {
    Shown.push_back({Y, X});
    if (JtskAnswers.empty()) return false;
    Y = JtskAnswers.front().Y;
    X = JtskAnswers.front().X;
    JtskAnswers.pop_front();
    return true;
  }
  bool AskWgs84(std::string& Lat, std::string& Lon) override {
    if (WgsAnswers.empty()) return false;
    Lat = WgsAnswers.front().first;
    Lon = WgsAnswers.front().second;
    WgsAnswers.pop_front();
    return true;
  }
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowFound(IMapWindow*, const Ref<IGrfObject>&, bool Draw) override { Found.push_back(Draw); }

  IMapWindow* Window = nullptr;
  TMapRectF Work{TMapCoordF{735000, 1040000}, TMapCoordF{740000, 1045000}, 0};
  Ref<IMapCfgStore> Store = NewMapCfgStorage();
  std::deque<TMapCoordF> JtskAnswers;
  std::vector<TMapCoordF> Shown;
  std::deque<std::pair<std::string, std::string>> WgsAnswers;
  std::vector<std::string> Warnings;
  std::vector<bool> Found;
};

Ref<IGrfObject> LocLine(TLayerType Layer, const TMapCoordF& From, const TMapCoordF& To) {
  Ref<TObjLine> l(new TObjLine());
  l->SetLayerType(Layer);
  l->SetElements(TLines{TDynCoordFArray{From, To}});
  return l;
}

enum TFindAnswer : std::uint8_t { faFind, faAbort, faThrow, faError };

// A layer that finds one point numbered after its kind, for every text it is asked.
class TFindLayer : public viewkit::TLayerDouble, public virtual ILayerFindText {
public:
  TFindLayer(TLayerType Kind, std::vector<std::string>& Asked, TFindAnswer Answer)
      : FKind(Kind), FAsked(Asked), FAnswer(Answer) {}
  TReadResult FindText(const std::string& Text, const Ref<IMapObjects>& Objects) override {
    FAsked.push_back(LayerTypeCode(FKind) + ":" + Text);
    EXPECT_EQ(ScreenCursor(), crSQLWait) << "the search runs under the database wait cursor";
    if (FAnswer == faThrow) throw Exception("vrstva selhala");
    if (FAnswer == faError) {
      // As a layer whose table is missing: it says so in the drawing report and finds nothing.
      if (auto report = QueryInterface<IViewDrawingReport>(ViewPaintMgr()))
        report->DrawingReportAdd(LayerTypeCode(FKind) + ": soubor nenalezen");
      return lrError;
    }
    auto p = MakeRef<TObjPoint>();
    p->SetLayerType(FKind);
    p->SetIdt(TGrfIdt::Make(1, 10, 0, FKind));
    Objects->Add(p);
    return FAnswer == faAbort ? lrAbort : lrOK;
  }

private:
  TLayerType FKind;
  std::vector<std::string>& FAsked;
  TFindAnswer FAnswer;
};

// The paint manager with its drawing report, which a search clears first.
class TReportPaint : public viewkit::TPaintDouble, public virtual IViewDrawingReport {
public:
  void DrawingReportClear() override {
    ++Clears;
    Report.clear();
  }
  void DrawingReportAdd(const std::string& Message) override { Report.push_back(Message); }
  int Clears = 0;
  std::vector<std::string> Report;
};

class Localization : public viewkit::TViewFixture {
protected:
  void SetUp() override {
    TViewFixture::SetUp();
    W = OpenWindow(400, 300);
    Host = MakeRef<TLocHost>();
    Host->Window = W;
    Loc = MakeRef<TLocalizationMgr>(Host);
  }
  TMapWindow* W = nullptr;
  Ref<TLocHost> Host;
  Ref<TLocalizationMgr> Loc;
};

TEST_F(Localization, FoundObjectsKeptByTheMemorySetting) {
  const TMapCoordF c{737500, 1042500};
  Ref<IGrfObject> dst1 = LocLine(ltDst, c, TMapCoordF{c.Y + 10, c.X});
  Ref<IGrfObject> dst2 = LocLine(ltDst, c, TMapCoordF{c.Y, c.X + 10});
  Ref<IGrfObject> cad1 = LocLine(ltCad, c, TMapCoordF{c.Y + 5, c.X + 5});
  Ref<IGrfObject> cad2 = LocLine(ltCad, c, TMapCoordF{c.Y - 5, c.X + 5});
  Loc->Localize(dst1);
  Loc->Localize(dst2);
  EXPECT_EQ(Loc->Obj()->Count(), 0) << "none kept";
  EXPECT_EQ(Loc->LastObj(), dst2);
  EXPECT_EQ(Host->Found, (std::vector<bool>{true, true})) << "not kept: drawn at once";
  Loc->SetMemory(lmLastLayer);
  Loc->Localize(dst1);
  Loc->Localize(dst2);
  Loc->Localize(cad1);
  ASSERT_EQ(Loc->Obj()->Count(), 1);
  Loc->Localize(cad2);
  EXPECT_EQ(Loc->Obj()->Count(), 2);
  Loc->SetMemory(lmLast);
  Loc->Localize(dst1);
  EXPECT_EQ(Loc->Obj()->Count(), 1);
  Loc->SetMemory(lmAll);
  Loc->Localize(dst1);
  EXPECT_EQ(Loc->Obj()->Count(), 2) << "the same object twice";
  EXPECT_EQ(W->ViewCaption(-1), "vyhledat Městská část " + dst1->ObjectName());
  Loc->Localize(Ref<IGrfObject>());
  EXPECT_FALSE(Loc->LastObj());
  EXPECT_EQ(Loc->Obj()->Count(), 2);
}

TEST_F(Localization, PointsAndExtentsWithinTheScaleRange) {
  Ref<IMapProjection> p = W->GetProjection();
  const TMapCoordF c{737400, 1042600};
  struct TCase {
    TMapScaleRange Range;
    double WindowScale, Want;
  };
  // A point (a line of length 0): at Min; with no Min the window's scale brought into the range.
  for (const TCase& k : {TCase{{200, 0}, 1000, 200}, TCase{{0, 1000}, 5000, 1000}, TCase{{0, 1000}, 500, 500}}) {
    p->SetProjection(96, TMapCoordF{737500, 1042500}, k.WindowScale, 0);
    Loc->SetScaleRange(k.Range);
    Loc->Localize(LocLine(ltGrf, c, c));
    EXPECT_NEAR(p->Scale(), k.Want, 1e-6) << k.WindowScale;
    EXPECT_NEAR(p->Center().Y, c.Y, 1e-6);
  }
  // A point object (a tree) is centred at the localisation's closest scale, else at the window's
  // scale: its symbol, which keeps its size on the screen, is no extent to fit (it would bring the
  // map to 1 : 6).
  for (const TCase& k : {TCase{{200, 0}, 1000, 200}, TCase{{0, 0}, 500, 500}, TCase{{0, 0}, 2000, 2000}}) {
    p->SetProjection(96, TMapCoordF{737500, 1042500}, k.WindowScale, 0);
    Loc->SetScaleRange(k.Range);
    auto tree = MakeRef<TObjPoint>();
    tree->SetLayerType(ltGrf);
    tree->SetIdt(TGrfIdt::Make(1, 30, 0, 1));
    tree->SetOrigin(c);
    Loc->Localize(Ref<IGrfObject>(tree));
    EXPECT_NEAR(p->Scale(), k.Want, 1e-6) << "a point at window scale " << k.WindowScale;
    EXPECT_NEAR(p->Center().Y, c.Y, 1e-6);
    EXPECT_NEAR(p->Center().X, c.X, 1e-6);
  }
  // An extent of 100 m fitted with 5 % margin; a small one never closer than Min.
  Loc->SetScaleRange({200, 0});
  Loc->Localize(LocLine(ltGrf, TMapCoordF{c.Y - 50, c.X}, TMapCoordF{c.Y + 50, c.X}));
  EXPECT_NEAR(p->ViewWidth(), 105, 0.5);
  Loc->Localize(LocLine(ltGrf, TMapCoordF{c.Y - 1, c.X}, TMapCoordF{c.Y + 1, c.X}));
  EXPECT_NEAR(p->Scale(), 200, 1e-6);
  // All found objects at once.
  Loc->SetMemory(lmAll);
  Loc->Localize(LocLine(ltGrf, TMapCoordF{c.Y - 100, c.X}, TMapCoordF{c.Y - 90, c.X}));
  Loc->Localize(LocLine(ltGrf, TMapCoordF{c.Y + 100, c.X}, TMapCoordF{c.Y + 110, c.X}));
  Loc->ShowLocalized();
  EXPECT_NEAR(p->ViewWidth(), 210 * 1.05, 0.5);
  EXPECT_EQ(W->ViewCaption(-1), "vyhledané objekty");
}

TEST_F(Localization, JtskEntryOpensOnTheWorkingRectangleAndRefusesPointsOutside) {
  Host->Store->WriteFloat("Forms\\LocCoord", "Y", 100);
  Host->Store->WriteFloat("Forms\\LocCoord", "X", 100);
  Loc->LocateJtsk();  // cancelled
  ASSERT_EQ(Host->Shown.size(), 1u);
  EXPECT_EQ(Host->Shown[0].Y, 737500) << "the centre of the working rectangle";
  EXPECT_FALSE(Loc->LastObj());
  EXPECT_EQ(Host->Store->ReadFloat("Forms\\LocCoord", "Y", 0), 100) << "cancel stores nothing";
  Host->JtskAnswers = {TMapCoordF{600000, 1100000}};
  Loc->LocateJtsk();
  EXPECT_EQ(Host->Warnings, (std::vector<std::string>{"Souřadnice jsou mimo pracovní výřez"}));
  EXPECT_FALSE(Loc->LastObj());
  Host->JtskAnswers = {TMapCoordF{737000.25, 1041000.5}};
  Loc->LocateJtsk();
  ASSERT_TRUE(Loc->LastObj());
  EXPECT_EQ(Loc->LastObj()->GetLabelText(0), "Y: 737000,25 m\rX: 1041000,5 m");
  EXPECT_EQ(Host->Store->ReadFloat("Forms\\LocCoord", "X", 0), 1041000.5);
  EXPECT_NEAR(W->GetProjection()->Center().Y, 737000.25, 1e-6);
  EXPECT_EQ(W->ViewCaption(-1).rfind("vyhledat souřadnici [", 0), 0u);
}

TEST_F(Localization, Wgs84EntryAsksAgainUntilTheAnglesReadAndLieInTheWorkingRectangle) {
  double lat, lon;
  ASSERT_TRUE(JTSKToWGS84(TMapCoordF{737500, 1042500}, lat, lon));
  const std::string latText = std::to_string(lat), lonText = std::to_string(lon);
  Host->WgsAnswers = {{"0", lonText}, {latText, "abc"}, {"49° 23' 56,12'' N", lonText}, {"50", "12"},
                      {latText, lonText}};
  Loc->LocateWgs84();
  EXPECT_EQ(Host->Warnings, (std::vector<std::string>{"Chyba v zadání severní výšky", "Chyba v zadání východní délky",
                                                      "Chyba v zadání severní výšky",
                                                      "Souřadnice jsou mimo pracovní výřez"}));
  ASSERT_TRUE(Loc->LastObj());
  EXPECT_EQ(Loc->LastObj()->GetLabelText(0), latText + " s.š.\r" + lonText + " v.d.");
  TMapCoordF want;
  ASSERT_TRUE(WGS84ToJTSK(StrToDegrees(latText), StrToDegrees(lonText), want));
  EXPECT_NEAR(W->GetProjection()->Center().Y, want.Y, 1e-6);
  EXPECT_EQ(Host->Store->ReadString("Forms\\LocCoord", "Latitude", ""), latText) << "stored as typed";
  // Cancelling at once changes nothing.
  Host->WgsAnswers.clear();
  Ref<IGrfObject> before = Loc->LastObj();
  Loc->LocateWgs84();
  EXPECT_EQ(Loc->LastObj(), before);
}

std::vector<int> FoundNumbers(const Ref<IMapObjects>& L) {
  std::vector<int> r;
  for (int i = 0; i < L->Count(); ++i) r.push_back(L->GetObject(i)->Idt().Number);
  return r;
}

TEST_F(Localization, TheTextSearchAsksTheSearchedEnabledLayersFromTheTopDown) {
  auto paint = MakeRef<TReportPaint>();
  Reg->FPaint = paint;
  std::vector<std::string> asked;
  // The cadastre at the bottom; lights are not enabled by the server, raster images have no text
  // search, and the mere view layer of districts offers none; map sheets are found by name.
  Layers->Order = {ltCad, ltPar, ltGrf, ltMsh, ltRas, ltLgt, ltAdr, ltDst};
  for (TLayerType k : {ltCad, ltPar, ltGrf, ltMsh, ltRas, ltLgt, ltAdr})
    Layers->Layers[k] = MakeRef<TFindLayer>(k, asked, faFind);
  Layers->Layers[ltDst] = MakeRef<viewkit::TLayerDouble>();
  struct TCase {
    bool ParcelsOff;
    std::vector<std::string> Asked;
    std::vector<int> Found;
  };
  const TCase cases[] = {
      {false, {"ADR:lípa", "MSH:lípa", "GRF:lípa", "PAR:lípa", "CAD:lípa"}, {ltAdr, ltMsh, ltGrf, ltPar, ltCad}},
      {true, {"ADR:lípa", "MSH:lípa", "GRF:lípa", "CAD:lípa"}, {ltAdr, ltMsh, ltGrf, ltCad}},
  };
  for (const TCase& c : cases) {
    Ref<IMapCfgStore> cfg = NewMapCfgStorage();
    cfg->WriteBoolean("Modes\\Localization", "FindLayerPAR", !c.ParcelsOff);
    Loc->LoadConfiguration(*cfg, "Modes\\Localization");
    asked.clear();
    *Process = viewkit::TProcessDouble{};
    const int clears = paint->Clears;
    Ref<IMapObjects> found = Loc->FindText(0, "lípa");
    EXPECT_EQ(asked, c.Asked);
    EXPECT_EQ(FoundNumbers(found), c.Found);
    EXPECT_EQ(Process->Titles, std::vector<std::string>{"Vyhledat text"});
    EXPECT_EQ(Process->Steps.size(), c.Asked.size() + 1) << "districts are a searched kind without a search";
    EXPECT_FALSE(Process->Running());
    EXPECT_EQ(paint->Clears, clears + 1);
    EXPECT_EQ(ScreenCursor(), crDefault);
  }
  // Inside a drawing the search reports into its run and leaves it running.
  *Process = viewkit::TProcessDouble{};
  Process->Start("Kreslení - okno č. 1");
  Loc->FindText(0, "lípa");
  EXPECT_EQ(Process->Titles, std::vector<std::string>{"Kreslení - okno č. 1"});
  EXPECT_TRUE(Process->Running());
  Process->Stop();
}

TEST_F(Localization, ALayersAbortOrFailureEndsTheSearchWithWhatWasFound) {
  Layers->Order = {ltCad, ltGrf, ltAdr};
  struct TCase {
    TFindAnswer Middle;
    std::vector<int> Found;
    int Errors;
  };
  const TCase cases[] = {{faAbort, {ltAdr, ltGrf}, 0}, {faThrow, {ltAdr}, 1}};
  for (const TCase& c : cases) {
    std::vector<std::string> asked;
    Layers->Layers[ltCad] = MakeRef<TFindLayer>(ltCad, asked, faFind);
    Layers->Layers[ltGrf] = MakeRef<TFindLayer>(ltGrf, asked, c.Middle);
    Layers->Layers[ltAdr] = MakeRef<TFindLayer>(ltAdr, asked, faFind);
    *Process = viewkit::TProcessDouble{};
    const int errors = LogCounter(mtErr);
    Ref<IMapObjects> found = Loc->FindText(0, "12");
    EXPECT_EQ(FoundNumbers(found), c.Found) << int(c.Middle);
    EXPECT_EQ(asked, (std::vector<std::string>{"ADR:12", "GRF:12"})) << "the cadastre is never asked";
    EXPECT_EQ(LogCounter(mtErr) - errors, c.Errors) << "a failure is the error box \"FindText: ...\"";
    EXPECT_FALSE(Process->Running());
    EXPECT_EQ(ScreenCursor(), crDefault);
  }
}

// A layer that cannot search (its table is missing) leaves its line in the drawing report, which
// the searched window shows over its map at once; the walk goes on to the layers below it, and a
// search where every layer answered leaves the window's picture alone.
TEST_F(Localization, ALayerThatCannotSearchIsReportedOnceAndShownAtOnce) {
  auto paint = MakeRef<TReportPaint>();
  Reg->FPaint = paint;
  Layers->Order = {ltCad, ltMsh, ltAdr};
  struct TCase {
    TFindAnswer Middle;
    std::vector<int> Found;
    std::vector<std::string> Report;
    bool Shown;
  };
  const TCase cases[] = {
      {faError, {ltAdr, ltCad}, {"MSH: soubor nenalezen"}, true},
      {faFind, {ltAdr, ltMsh, ltCad}, {}, false},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> asked;
    Layers->Layers[ltCad] = MakeRef<TFindLayer>(ltCad, asked, faFind);
    Layers->Layers[ltMsh] = MakeRef<TFindLayer>(ltMsh, asked, c.Middle);
    Layers->Layers[ltAdr] = MakeRef<TFindLayer>(ltAdr, asked, faFind);
    for (int search = 0; search < 2; ++search) {
      const int overlays = paint->OverlayDraws;
      const int errors = LogCounter(mtErr);
      Ref<IMapObjects> found = Loc->FindText(0, "S1");
      EXPECT_EQ(FoundNumbers(found), c.Found) << int(c.Middle);
      EXPECT_EQ(paint->Report, c.Report) << "one line per search";
      EXPECT_EQ(paint->OverlayDraws > overlays, c.Shown) << int(c.Middle);
      EXPECT_EQ(LogCounter(mtErr), errors) << "no error box beside the report";
    }
  }
}

// A line that keeps the modes it is drawn in.
class TModeLine : public TObjLine {
public:
  using TObjLine::Draw;
  void Draw(IMapCanvas* MC, TDrawMode Mode) override {
    Modes.push_back(Mode);
    TObjLine::Draw(MC, Mode);
  }
  std::vector<TDrawMode> Modes;
};

TEST_F(Localization, AFoundObjectIsHighlightedInTheLocatedLookAndFlashesItsContour) {
  const TMapCoordF c{737500, 1042500};
  Ref<TModeLine> line(new TModeLine());
  line->SetLayerType(ltGrf);
  line->SetElements(TLines{TDynCoordFArray{TMapCoordF{c.Y - 40, c.X}, TMapCoordF{c.Y + 40, c.X}}});
  Ref<IViewObject> view = LocatedView(Ref<IGrfObject>(line));
  ASSERT_TRUE(view);
  EXPECT_FALSE(LocatedView(nullptr));
  EXPECT_EQ(view->Idt(), line->Idt());
  const TMapRectF r = view->Rect(0);
  EXPECT_NEAR(r.P1.Y, c.Y - 40, 1e-6);
  EXPECT_NEAR(r.P2.Y, c.Y + 40, 1e-6);
  // The flashing outline is the object's contour.
  const TLines contour = view->Contour(W->GetProjection());
  ASSERT_EQ(contour.size(), 1u);
  EXPECT_NEAR(contour[0].front().Y, c.Y - 40, 1e-6);
  // The window's highlight of a found object is the located look; the other modes stay.
  QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
  auto canvas = MakeRef<TMapCanvasGdi>(img);
  for (TViewDrawMode m : {vdmIdent, vdmNormal, vdmErase}) view->Draw(canvas, m);
  EXPECT_EQ(line->Modes, (std::vector<TDrawMode>{dmLocated, dmNormal, dmErase}));
}

TEST(LocalizationCfg, OnlyEnabledTextSearchKindsAreAskedWhateverIsStored) {
  Ref<TLocHost> host = MakeRef<TLocHost>();
  Ref<TLocalizationMgr> loc = MakeRef<TLocalizationMgr>(host);
  EXPECT_TRUE(loc->FindLayers() & (1u << ltCad));
  EXPECT_FALSE(loc->FindLayers() & (1u << ltLgt)) << "not enabled by the server";
  EXPECT_FALSE(loc->FindLayers() & (1u << ltRas)) << "no text search";
  EXPECT_TRUE(loc->FindLayers() & (1u << ltMsh)) << "map sheets are found by name";
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  cfg->WriteBoolean("Modes\\Localization", "FindLayerLGT", true);
  cfg->WriteBoolean("Modes\\Localization", "FindLayerPAR", false);
  cfg->WriteByte("Modes\\Localization", "Memory", 2);
  loc->LoadConfiguration(*cfg, "Modes\\Localization");
  EXPECT_FALSE(loc->FindLayers() & (1u << ltLgt));
  EXPECT_FALSE(loc->FindLayers() & (1u << ltPar));
  EXPECT_EQ(loc->Memory(), lmLastLayer);
  EXPECT_EQ(loc->FindTextMax(), 20);
  loc->SaveConfiguration(*cfg, "Modes\\Localization");
  EXPECT_EQ(cfg->ReadString("Modes\\Localization", "FindLayers", ""), "ADR,STN,RDN,GRF,DST,CAD,MSH,WTR,GRN,SEC,REG,TWS,VLG");
  EXPECT_FALSE(cfg->ReadBoolean("Modes\\Localization", "FindLayerPAR", true));
}

}  // namespace
}  // namespace korvi
