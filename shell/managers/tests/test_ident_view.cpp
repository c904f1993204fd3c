// The identification walks the layers from the top of the window's draw order down and stops at
// an abort; the view control moves the active window to the running mode's objects and keeps its
// settings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTest>

#include "config/Fr_CfgUni.h"
#include "mapview/tests/ViewTestKit.h"
#include "objects/T_ObjPoint.h"
#include "shell/managers/M_Ident.h"
#include "shell/managers/M_ViewControl.h"

using namespace korvi;
using namespace korvi::viewkit;

namespace {

enum TIdentAnswer : std::uint8_t { iaFind, iaAbort, iaThrow, iaUserAbort };

// A layer that finds one object numbered after its kind.
class TIdentLayer : public TLayerDouble, public virtual ILayerIdent {
public:
  TIdentLayer(TLayerType Kind, std::vector<TLayerType>& Asked, TIdentAnswer Answer, TProcessDouble* Process)
      : FKind(Kind), FAsked(Asked), FAnswer(Answer), FProcess(Process) {}
  TReadResult Ident(int, const Ref<IMapCanvas>& Canvas, const TMapRectF&, const Ref<IMapObjects>& Objects) override {
    FAsked.push_back(FKind);
    EXPECT_EQ(Canvas->Quality(), rqStandard);
    EXPECT_EQ(Canvas->ErrorColor(), 0xFFFFFFFFu);
    if (FAnswer == iaThrow) throw Exception("vrstva selhala");
    auto obj = MakeRef<TObjPoint>();
    TGrfIdt idt;
    idt.Number = FKind;
    obj->SetIdt(idt);
    Objects->Add(obj);
    if (FAnswer == iaUserAbort && FProcess) FProcess->SetAbort(true);
    return FAnswer == iaAbort ? lrAbort : lrOK;
  }

private:
  TLayerType FKind;
  std::vector<TLayerType>& FAsked;
  TIdentAnswer FAnswer;
  TProcessDouble* FProcess;
};

class TIdentPaintDouble : public TPaintDouble, public virtual IViewDrawingReport {
public:
  void DrawingReportClear() override { ++Clears; }
  void DrawingReportAdd(const std::string&) override {}
  int Clears = 0;
};

class IdentTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetSilentMode(true);
    Reg = MakeRef<TMapViewMgrsSlots>();
    Reg->FLayers = Layers;
    Reg->FProcess = Process;
    Reg->FPaint = Paint;
    SetMapInterface(Reg);
    Pr->SetClientWidth(20);
    Pr->SetClientHeight(10);
    Pr->SetProjection(96, TMapCoordF{740000, 1045000}, 500, 0);
  }
  void TearDown() override {
    SetMapInterface(nullptr);
    SetSilentMode(false);
  }
  void Layer(TLayerType Kind, TIdentAnswer Answer = iaFind) {
    Layers->Layers[Kind] = MakeRef<TIdentLayer>(Kind, Asked, Answer, Process.get());
  }
  std::vector<int> Found(const Ref<IMapObjects>& L) {
    std::vector<int> r;
    for (int i = 0; i < L->Count(); ++i) r.push_back(L->GetObject(i)->Idt().Number);
    return r;
  }
  static std::uint32_t Set(std::initializer_list<TLayerType> Kinds) {
    std::uint32_t s = 0;
    for (TLayerType k : Kinds) s |= 1u << k;
    return s;
  }

  Ref<TMapViewMgrsSlots> Reg;
  Ref<TLayersDouble> Layers = MakeRef<TLayersDouble>();
  Ref<TProcessDouble> Process = MakeRef<TProcessDouble>();
  Ref<TIdentPaintDouble> Paint = MakeRef<TIdentPaintDouble>();
  Ref<IMapProjection> Pr = MakeRef<TMapProjection>(20, 10);
  Ref<TIdentMgr> Mgr = MakeRef<TIdentMgr>();
  std::vector<TLayerType> Asked;
  const TMapRectF Rect{TMapCoordF{739999, 1044999}, TMapCoordF{740001, 1045001}, 0};
};

TEST_F(IdentTest, LayersAreAskedFromTheTopDownAndOnlyTheChosenKinds) {
  Layers->Order = {ltCad, ltPar, ltGrf, ltGrn};
  for (TLayerType k : {ltCad, ltPar, ltGrf, ltGrn, ltDst}) Layer(k);
  struct Case {
    std::uint32_t Kinds;
    std::vector<int> Want;
  };
  const Case cases[] = {
      {Set({ltCad, ltPar, ltGrf, ltGrn}), {ltGrn, ltGrf, ltPar, ltCad}},
      {Set({ltCad, ltGrf, ltDst}), {ltGrf, ltCad}},  // DST is in no draw order
      {0, {}},
  };
  for (const Case& c : cases) {
    Asked.clear();
    *Process = TProcessDouble{};
    const int clears = Paint->Clears;
    Ref<IMapObjects> r = Mgr->Ident(1, Pr, Rect, c.Kinds);
    EXPECT_EQ(Found(r), c.Want);
    EXPECT_EQ(Asked.size(), c.Want.size());
    // Its own run, started and stopped even when nothing is asked.
    EXPECT_EQ(Process->Titles, std::vector<std::string>{"Identifikace - okno č. 2"});
    EXPECT_FALSE(Process->Running());
    EXPECT_EQ(Process->Steps.size(), c.Want.size());
    EXPECT_EQ(Paint->Clears, clears + 1);
  }
}

TEST_F(IdentTest, AbortsAndFailuresEndTheWalkWithWhatWasFound) {
  Layers->Order = {ltCad, ltPar, ltGrf};
  struct Case {
    TIdentAnswer Middle;
    std::vector<int> Want;
    std::vector<TLayerType> Asked;
  };
  const Case cases[] = {
      {iaAbort, {ltGrf, ltPar}, {ltGrf, ltPar}},
      {iaUserAbort, {ltGrf, ltPar}, {ltGrf, ltPar}},
      {iaThrow, {ltGrf}, {ltGrf, ltPar}},
  };
  const Qt::CursorShape before = Qt::CrossCursor;
  QApplication::setOverrideCursor(before);
  for (const Case& c : cases) {
    Asked.clear();
    *Process = TProcessDouble{};
    Layer(ltCad);
    Layer(ltPar, c.Middle);
    Layer(ltGrf);
    Ref<IMapObjects> r = Mgr->Ident(0, Pr, Rect, Set({ltCad, ltPar, ltGrf}));
    EXPECT_EQ(Found(r), c.Want) << int(c.Middle);
    EXPECT_EQ(Asked, c.Asked) << int(c.Middle);
    EXPECT_FALSE(Process->Running());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), before);
  }
  QApplication::restoreOverrideCursor();
}

TEST_F(IdentTest, InsideADrawingTheRunIsSharedAndLeftRunning) {
  Layers->Order = {ltCad, ltGrf};
  Layer(ltCad);
  Layer(ltGrf);
  Process->Start("Kreslení - okno č. 1");
  Ref<IMapObjects> r = Mgr->Ident(0, Pr, Rect, Set({ltCad, ltGrf}));
  EXPECT_EQ(Found(r).size(), 2u);
  EXPECT_EQ(Process->Titles, std::vector<std::string>{"Kreslení - okno č. 1"});
  EXPECT_TRUE(Process->Running());
  EXPECT_EQ(Process->Steps, (std::vector<std::string>{LayerTypeName(ltGrf, true), LayerTypeName(ltCad, true)}));
}

TEST_F(IdentTest, QuickInfoRangeStoredAndEditedOnItsPage) {
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  Mgr->LoadConfiguration(*cfg, "Modes\\Ident");
  EXPECT_EQ(Mgr->QuickInfoRange().Min, 0);
  EXPECT_EQ(Mgr->QuickInfoRange().Max, 2000);
  auto reg = MakeRef<TCfgReg>(NewMapCfgStorage());
  Mgr->RegisterConfiguration(reg, "Modes\\Ident", "Režimy\\Identifikace");
  ASSERT_EQ(reg->RegFrames().size(), 1u);
  EXPECT_EQ(reg->RegFrames()[0].Caption, "Identifikace");
  TCfgUniFrm page;
  page.SetSection("Modes\\Ident");
  page.SetOnActivate(reg->RegFrames()[0].OnActivate);
  page.Activate();
  page.show();
  QApplication::processEvents();
  page.Load(cfg);
  auto* max = qobject_cast<QDoubleSpinBox*>(page.ItemControl(0, 0, "b"));
  ASSERT_NE(max, nullptr);
  max->setFocus();
  QTest::keyClick(max, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(max, "5000");
  QTest::keyClick(max, Qt::Key_Tab);
  page.Save(cfg);
  Mgr->LoadConfiguration(*cfg, "Modes\\Ident");
  EXPECT_EQ(Mgr->QuickInfoRange().Max, 5000);
  Ref<IMapCfgStore> out = NewMapCfgStorage();
  Mgr->SaveConfiguration(*out, "X");
  auto back = MakeRef<TIdentMgr>();
  back->LoadConfiguration(*out, "X");
  EXPECT_EQ(back->QuickInfoRange().Max, 5000);
}

// --- view control ---------------------------------------------------------------------------------

class TViewOmdDouble : public TOmdDouble, public virtual IViewModeStatus {
public:
  std::string RunningModesStr() override { return {}; }
  TMapCoordF ActiveCoord() override { return {}; }
  TMapRectF ActiveRect(float) override { return Rect; }
  TMapRectF Rect{};
};

class ViewControlTest : public TViewFixture {
protected:
  void SetUp() override {
    TViewFixture::SetUp();
    Reg->FOMD = Omd = Modes;
    Reg->FViewControl = Mgr;
  }
  Ref<TViewOmdDouble> Modes = MakeRef<TViewOmdDouble>();
  Ref<TViewControlMgr> Mgr = MakeRef<TViewControlMgr>();
};

TEST_F(ViewControlTest, ViewActiveFitsTheRunningModesObjects) {
  TMapWindow* w = OpenWindow(400, 300);
  Ref<IMapProjection> pr = w->GetProjection();
  const TMapCoordF before = pr->Center();
  const int history = w->PrevCount();
  Modes->Rect = TMapRectF{TMapCoordF{738000, 1043000}, TMapCoordF{737000, 1042000}, 0};

  // No running mode: nothing moves.
  Modes->Active = omNone;
  Mgr->ViewActive();
  EXPECT_EQ(pr->Center().Y, before.Y);

  Modes->Active = omGrfSelect;
  Mgr->ViewActive();
  EXPECT_NEAR(pr->Center().Y, 737500, 1e-6);
  EXPECT_NEAR(pr->Center().X, 1042500, 1e-6);
  // The 1 km square with 5 % more fits into the window (whose shorter side is 300 pixels).
  EXPECT_GE(pr->ViewHeight() * 2, 1050 - 1e-6);
  EXPECT_GT(w->PrevCount(), history);

  // A null rectangle moves nothing.
  const double scale = pr->Scale();
  Modes->Rect = TMapRectF{};
  Mgr->ViewActive();
  EXPECT_EQ(pr->Scale(), scale);

  // A tiny object stops at the smallest scale the settings allow (1 : 200).
  Modes->Rect = TMapRectF{TMapCoordF{737500.1, 1042500.1}, TMapCoordF{737500, 1042500}, 0};
  Mgr->ViewActive();
  EXPECT_NEAR(pr->Scale(), 200, 1e-6);
}

TEST_F(ViewControlTest, SettingsLoadWithinThePagesLimitsAndThePageWritesThem) {
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  Mgr->LoadConfiguration(*cfg, "Modes\\ViewControl");
  EXPECT_EQ(Mgr->ZoomKoef(), 2);
  EXPECT_EQ(Mgr->ZoomScaleRange().Max, 500000);
  EXPECT_EQ(Mgr->ViewScaleRange().Min, 200);
  EXPECT_EQ(Mgr->MemorySteps(), 20);
  EXPECT_TRUE(Mgr->IntelligentUnzoom());
  cfg->WriteFloat("Modes\\ViewControl", "ZoomKoef", 0.5);  // would zoom the wrong way: refused
  cfg->WriteInteger("Modes\\ViewControl", "MemorySteps", -3);
  Mgr->LoadConfiguration(*cfg, "Modes\\ViewControl");
  EXPECT_EQ(Mgr->ZoomKoef(), 2);
  EXPECT_EQ(Mgr->MemorySteps(), 20);

  cfg = NewMapCfgStorage();
  auto reg = MakeRef<TCfgReg>(NewMapCfgStorage());
  Mgr->RegisterConfiguration(reg, "Modes\\ViewControl", "Režimy\\Ovládání pohledu");
  ASSERT_EQ(reg->RegFrames().size(), 1u);
  EXPECT_EQ(reg->RegFrames()[0].Caption, "Ovládání výřezu");
  TCfgUniFrm page;
  page.SetSection("Modes\\ViewControl");
  page.SetOnActivate(reg->RegFrames()[0].OnActivate);
  page.Activate();
  page.show();
  QApplication::processEvents();
  page.Load(cfg);
  auto* dest = qobject_cast<QCheckBox*>(page.ItemControl(3, 0));
  ASSERT_NE(dest, nullptr);
  QTest::mouseClick(dest, Qt::LeftButton, {}, QPoint(6, dest->height() / 2));
  auto* steps = page.ItemControl(5, 0);
  ASSERT_NE(steps, nullptr);
  steps->setFocus();
  QTest::keyClick(steps, Qt::Key_Up);  // 20 + 5
  page.Save(cfg);
  Mgr->LoadConfiguration(*cfg, "Modes\\ViewControl");
  EXPECT_TRUE(Mgr->ZoomDestination());
  EXPECT_EQ(Mgr->MemorySteps(), 25);

  // The run-time switches are kept until the next save.
  Mgr->SetZoomDestination(false);
  Mgr->SetIntelligentUnzoom(false);
  Ref<IMapCfgStore> out = NewMapCfgStorage();
  Mgr->SaveConfiguration(*out, "V");
  auto back = MakeRef<TViewControlMgr>();
  back->LoadConfiguration(*out, "V");
  EXPECT_FALSE(back->ZoomDestination());
  EXPECT_FALSE(back->IntelligentUnzoom());
  EXPECT_EQ(back->MemorySteps(), 25);
}

}  // namespace
