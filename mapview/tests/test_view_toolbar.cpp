// The toolbar and tool-window bases (placement, docking, context menu, control size, angle
// format, Escape) and the view toolbar acting on the active map window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

#include <cmath>

#include "ViewTestKit.h"
#include "base/I_AscKeyValues.h"
#include "base/R_Cipher.h"
#include "base/R_Log.h"
#include "base/R_MapImagery.h"
#include "mapview/Tb_View.h"

namespace korvi {
namespace {

using namespace viewkit;

class TPlainToolBar : public TMapGUIToolBar {
public:
  using TMapGUIToolBar::TMapGUIToolBar;
  const char* ClassName() const override { return "TPlainToolBar"; }
  void UpdateControls() override {
    TMapGUIToolBar::UpdateControls();
    ++Updates;
  }
  int Updates = 0;
  int Applied = 0;

protected:
  void ApplyAngleFormat(TMapAngleFormat, TMapAngleFormat) override { ++Applied; }
};

class TPlainToolWindow : public TMapToolWindow {
public:
  using TMapToolWindow::TMapToolWindow;
  const char* ClassName() const override { return "TPlainToolWindow"; }
  int Applied = 0, Shows = 0, Hides = 0;

protected:
  void ApplyAngleFormat(TMapAngleFormat, TMapAngleFormat) override { ++Applied; }
  void DoOnShow() override { ++Shows; }
  void DoOnHide() override { ++Hides; }
};

class ToolBars : public TViewFixture {};

TEST_F(ToolBars, DockingFromTheStoredPlacement) {
  struct Case {
    bool HasKey;
    int Stored;
    int Expected;
  } cases[] = {{false, 0, 0}, {true, -1, -1}, {true, 0, 0}, {true, 1, 1}, {true, 2, 2}, {true, 3, 3}};
  for (const auto& c : cases) {
    auto tb = std::make_unique<TPlainToolBar>(Main.get());
    tb->Init();
    auto cfg = MakeRef<TMemCfgStorage>();
    if (c.HasKey) cfg->WriteInteger("ToolBars\\Map\\TPlainToolBar", "CurrentDock", c.Stored);
    tb->LoadConfiguration(cfg, "ToolBars\\Map\\TPlainToolBar");
    EXPECT_EQ(tb->CurrentDock(), c.Expected) << c.Stored;
    auto out = MakeRef<TMemCfgStorage>();
    tb->SaveConfiguration(out, "S");
    EXPECT_EQ(out->ReadInteger("S", "CurrentDock", -9), c.Expected);
  }
}

TEST_F(ToolBars, UncheckingTheDockedEdgeFloats) {
  TPlainToolBar tb(Main.get());
  tb.Init();
  ASSERT_EQ(tb.CurrentDock(), 0);
  tb.DockableClick(2, true);  // left: not where it is docked
  EXPECT_EQ(tb.CurrentDock(), 0);
  EXPECT_EQ(tb.DockableTo() & (1u << 2), 0u);
  tb.DockableClick(0, true);
  EXPECT_EQ(tb.CurrentDock(), -1);
  tb.DockableClick(9, true);  // no edge of that number
  tb.DockableClick(2, false);
  EXPECT_NE(tb.DockableTo() & (1u << 2), 0u);
}

TEST_F(ToolBars, ControlSizeScalesEditsAndCombos) {
  TPlainToolBar tb(Main.get());
  tb.Init();
  auto* edit = new QLineEdit(tb.ToolBar());
  edit->setFixedWidth(60);
  tb.ToolBar()->addWidget(edit);
  auto* combo = new QComboBox(tb.ToolBar());
  combo->setMinimumWidth(150);
  tb.ToolBar()->addWidget(combo);
  EXPECT_EQ(tb.ControlSize(), 100);
  ViewCfg->Size = 120;
  tb.RefreshCfg();
  EXPECT_EQ(edit->width(), 72);
  EXPECT_EQ(combo->minimumWidth(), 180);
  tb.RefreshCfg();
  EXPECT_EQ(edit->width(), 72) << "the size already applied changes nothing";
  EXPECT_EQ(combo->minimumWidth(), 180);
}

TEST_F(ToolBars, ShrinkModeEscapeActionsAndMenu) {
  TPlainToolBar tb(Main.get());
  tb.Init();
  tb.SetShrinkable(true);
  tb.LoadConfiguration(MakeRef<TMemCfgStorage>(), "S");
  EXPECT_EQ(tb.ShrinkMode(), tbsmWrap) << "a shrinkable toolbar wraps by default";
  TPlainToolBar fixed(Main.get());
  fixed.Init();
  fixed.LoadConfiguration(MakeRef<TMemCfgStorage>(), "S");
  EXPECT_EQ(fixed.ShrinkMode(), tbsmChevron);

  EXPECT_FALSE(tb.ToolBarShortCut(Qt::Key_Escape)) << "no process runs";
  Process->FRunning = true;
  EXPECT_FALSE(tb.ToolBarShortCut(Qt::Key_Enter));
  EXPECT_TRUE(tb.ToolBarShortCut(Qt::Key_Escape));
  EXPECT_TRUE(Process->Abort());

  EXPECT_EQ(tb.AddActionItem("A_Nothing"), nullptr);
  auto* known = new QAction("Známá", &tb);
  known->setObjectName("A_Known");
  MapActions()->RegisterAction(known);
  EXPECT_EQ(tb.AddActionItem("A_Known"), known);
  EXPECT_TRUE(tb.ToolBar()->actions().contains(known));

  tb.TBXPopupMenuPopup();
  EXPECT_FALSE(tb.AutoShowMnu()->isVisible()) << "no dependent modes";
  EXPECT_FALSE(tb.AutoHideMnu()->isVisible());
  tb.SetDependentModes(ModeBit(omZoom));
  tb.TBXPopupMenuPopup();
  EXPECT_TRUE(tb.AutoShowMnu()->isVisible());
  EXPECT_EQ(tb.AutoShowMnu()->text().toStdString(), "Automaticky zobrazovat panel");
  tb.PutCfgFrame("Modes\\X");
  EXPECT_FALSE(tb.CfgMnu()->isVisible()) << "the right was not read yet";
  tb.RefreshRights();
  tb.PutCfgFrame("Modes\\X");
  EXPECT_TRUE(tb.CfgMnu()->isVisible());
  tb.CfgMnu()->trigger();
  ASSERT_EQ(ViewCfg->Edits.size(), 1u);
  EXPECT_EQ(ViewCfg->Edits[0].first, 7u);
  EXPECT_EQ(ViewCfg->Edits[0].second, "Modes\\X");
}

TEST_F(ToolBars, AngleFormatAndUpdateByClass) {
  TPlainToolBar tb(Main.get());
  tb.Init();
  EXPECT_EQ(tb.AngleFormat(), afDeg);
  tb.SetAngleFormat(safGrad);
  EXPECT_EQ(tb.Applied, 1);
  tb.SetAngleFormat(safGrad);
  EXPECT_EQ(tb.Applied, 1) << "the same explicit format does nothing";
  tb.SetAngleFormat(safCommon);
  EXPECT_EQ(tb.Applied, 2);
  ViewCfg->Angle = afRad;
  tb.UpdateControls();
  EXPECT_EQ(tb.AngleFormat(), afRad) << "the common setting is read again";
  EXPECT_EQ(tb.Applied, 3);
  Gui->ToolBars.push_back(&tb);
  const int before = tb.Updates;
  TMapGUIToolBar::UpdateControlls("TPlainToolBar");
  EXPECT_EQ(tb.Updates, before + 1);
  TMapGUIToolBar::UpdateControlls("TTBView");
  EXPECT_EQ(tb.Updates, before + 1);
  Gui->ToolBars.clear();
}

TEST_F(ToolBars, ToolWindowPlacementAndMenu) {
  struct Case {
    bool HasKey;
    int Stored;
    int Expected;
  } cases[] = {{false, 0, -1}, {true, -1, -1}, {true, 3, 3}, {true, 2, 2}};
  for (const auto& c : cases) {
    auto tw = std::make_unique<TPlainToolWindow>(Main.get());
    tw->Init();
    tw->SetDockableTo(0xF);
    auto cfg = MakeRef<TMemCfgStorage>();
    if (c.HasKey) cfg->WriteInteger("ToolWins\\Map\\TPlainToolWindow", "CurrentDock", c.Stored);
    tw->LoadConfiguration(cfg, "ToolWins\\Map\\TPlainToolWindow");
    EXPECT_EQ(tw->CurrentDock(), c.Expected) << c.Stored;
  }
  TPlainToolWindow tw(Main.get());
  tw.Init();
  tw.SetDockableTo(0xF);
  tw.SetCurrentDock(3);
  tw.DockableClick(2, true);
  EXPECT_EQ(tw.CurrentDock(), 3);
  tw.DockableClick(3, true);
  EXPECT_EQ(tw.CurrentDock(), -1);
  auto out = MakeRef<TMemCfgStorage>();
  tw.SaveConfiguration(out, "S");
  EXPECT_FALSE(out->KeyExists("S", "ClientWidth")) << "only resizable windows store their size";
  tw.SetResizable(true);
  tw.SaveConfiguration(out, "S");
  EXPECT_FALSE(out->KeyExists("S", "ClientWidth")) << "a window never shown has no size of the user's";
  tw.ToolWin()->show();
  tw.SaveConfiguration(out, "S");
  EXPECT_TRUE(out->KeyExists("S", "ClientWidth"));
  tw.ToolWin()->hide();
  tw.TWXPopupMenuPopup();
  EXPECT_FALSE(tw.AutoShowMnu()->isVisible());
  EXPECT_EQ(tw.AutoHideMnu()->text().toStdString(), "Automaticky skrývat okno");
  tw.UpdateControls();
  EXPECT_FALSE(tw.CfgMnu()->isVisible());
  tw.SetCfgFrame("Paint\\X");
  tw.UpdateControls();
  EXPECT_TRUE(tw.CfgMnu()->isVisible());
  // Visibility changes of the host reach the hooks.
  tw.ToolWin()->show();
  QApplication::processEvents();
  tw.ToolWin()->hide();
  QApplication::processEvents();
  EXPECT_GE(tw.Shows, 1);
  EXPECT_GE(tw.Hides, 1);
}

TEST_F(ToolBars, ToolWindowControlSizeAndAngleFormat) {
  TPlainToolWindow tw(Main.get());
  tw.Init();
  auto* edit = new QLineEdit(&tw);
  edit->setFixedWidth(50);
  EXPECT_EQ(tw.ControlSize(), 0);
  ViewCfg->Size = 150;
  tw.RefreshCfg();
  EXPECT_EQ(edit->width(), 75) << "the first size is applied from 100 %";
  tw.RefreshCfg();
  EXPECT_EQ(edit->width(), 75);
  SetMapInterface(nullptr);
  TPlainToolWindow bare(Main.get());
  bare.Init();
  EXPECT_EQ(bare.AngleFormat(), afDeg) << "degrees without a configuration manager";
  SetMapInterface(Reg);
}

class ViewToolBar : public TViewFixture {
protected:
  void SetUp() override {
    TViewFixture::SetUp();
    Tb = new TTBView(Main.get());
    Tb->Init();
    Gui->ToolBars.push_back(Tb);
    Tb->SetProperties();
    W = OpenWindow();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    TViewFixture::TearDown();
  }
  // Idle processing updates the enabled state of the commands before the user picks one.
  void Run(const char* Name) {
    Tb->UpdateControls();
    Tb->Action(Name)->trigger();
  }
  TTBView* Tb = nullptr;
  TMapWindow* W = nullptr;
};

TEST_F(ViewToolBar, ZoomInAndOutWithinTheRange) {
  Run("A_ZoomIn");
  EXPECT_DOUBLE_EQ(W->GetProjection()->Scale(), 500);
  EXPECT_EQ(W->MemoryItems().back().Caption, "zvětšit 2 x");
  EXPECT_EQ(W->MemoryItems().back().IconIndex, 5);
  EXPECT_FALSE(TestGlobalFlag(gfViewChanging));
  Run("A_ZoomOut");
  Run("A_ZoomOut");
  EXPECT_DOUBLE_EQ(W->GetProjection()->Scale(), 2000);
  EXPECT_EQ(W->MemoryItems().back().Caption, "zmenšit 2 x");
  Vc->Range = TMapScaleRange{2000, 0};
  Tb->UpdateControls();
  EXPECT_FALSE(Tb->Action("A_ZoomIn")->isEnabled()) << "at the minimum";
  EXPECT_TRUE(Tb->Action("A_ZoomOut")->isEnabled()) << "no maximum";
  Omd->RefuseDeactivate = true;
  Vc->Range = TMapScaleRange{};
  const std::size_t entries = W->MemoryItems().size();
  Run("A_ZoomOut");
  EXPECT_EQ(W->MemoryItems().size(), entries) << "the skew mode refused to end";
}

TEST_F(ViewToolBar, MovesHalfAViewAlongTheWindowAxes) {
  for (float rotation : {0.f, 0.7f}) {
    auto pr = W->GetProjection();
    pr->SetProjection(96, TMapCoordF{737500, 1042500}, 1000, rotation);
    const TMapCoordF leftMiddle = pr->TransformWF2R(QPointF(0, 150));
    const TMapCoordF bottomLeft = pr->TransformWF2R(QPointF(0, 300));
    // Half a view is half the client in map units: the point at the left edge (within the half
    // pixel between the pixel grid and the client's centre).
    const double px = pr->OnePixelSize();
    Run("A_MoveL");
    EXPECT_NEAR(pr->Center().Y, leftMiddle.Y, px);
    EXPECT_NEAR(pr->Center().X, leftMiddle.X, px);
    EXPECT_EQ(W->MemoryItems().back().Caption, "posunout doleva");
    EXPECT_EQ(W->MemoryItems().back().IconIndex, 35);
    pr->SetProjection(96, TMapCoordF{737500, 1042500}, 1000, rotation);
    Run("A_MoveLD");
    EXPECT_NEAR(pr->Center().Y, bottomLeft.Y, px);
    EXPECT_NEAR(pr->Center().X, bottomLeft.X, px);
    EXPECT_EQ(W->MemoryItems().back().Caption, "posunout doleva dolu");
  }
}

TEST_F(ViewToolBar, KeysZoomPanAndStepThroughTheHistory) {
  Main->show();
  QApplication::setActiveWindow(Main.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
  W->setFocus();
  Tb->UpdateControls();
  auto pr = W->GetProjection();
  const double scale = pr->Scale();
  const TMapCoordF centre = pr->Center();
  QTest::keyClick(W, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_DOUBLE_EQ(pr->Scale(), scale / 2);
  EXPECT_EQ(W->MemoryItems().back().Caption, "zvětšit 2 x");
  const TMapCoordF leftMiddle = pr->TransformWF2R(QPointF(0, W->height() / 2.0));
  QTest::keyClick(W, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_NEAR(pr->Center().Y, leftMiddle.Y, pr->OnePixelSize());
  EXPECT_EQ(W->MemoryItems().back().Caption, "posunout doleva");
  // Back to the zoomed view before the move, then forward again to the moved one.
  Tb->UpdateControls();
  QTest::keyClick(W, Qt::Key_Backspace, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(pr->Scale(), scale / 2);
  EXPECT_NEAR(pr->Center().Y, centre.Y, 1e-6);
  Tb->UpdateControls();
  QTest::keyClick(W, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_NEAR(pr->Center().Y, leftMiddle.Y, pr->OnePixelSize());
  // The diagonal moves have no button on the toolbar, also after it lays itself out again, and
  // their keys work.
  Main->resize(Main->width() + 40, Main->height());
  QApplication::processEvents();
  for (const char* n : {"A_MoveLD", "A_MoveRD", "A_MoveLU", "A_MoveRU"}) {
    QWidget* button = Tb->ToolBar()->widgetForAction(Tb->Action(n));
    EXPECT_TRUE(!button || !button->isVisible()) << n;
  }
  Tb->UpdateControls();
  QTest::keyClick(W, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(W->MemoryItems().back().Caption, "posunout doleva dolu");
  // Holding Ctrl over the map offers dragging the view.
  QTest::keyPress(W, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(W->HintText(), "Tažením posunout mapový výřez");
  QTest::keyRelease(W, Qt::Key_Control);
}

TEST_F(ViewToolBar, TypedScalesAndAngles) {
  // The lists end in the box for a value of the user's own, which says what it takes even when empty.
  for (QLineEdit* own : {Tb->OwnScale(), Tb->OwnRotation()}) {
    own->clear();
    EXPECT_FALSE(own->placeholderText().isEmpty());
    EXPECT_GE(own->width(), own->fontMetrics().horizontalAdvance(own->placeholderText()));
  }
  Vc->Range = TMapScaleRange{50, 100000};
  Tb->ScaleAccept("250000");
  EXPECT_EQ(Tb->OwnScale()->text().toStdString(), "100000");
  EXPECT_DOUBLE_EQ(W->GetProjection()->Scale(), 100000);
  EXPECT_EQ(W->MemoryItems().back().Caption, "měřítko  1 : 100 000");
  Tb->ScaleAccept("abc");
  ASSERT_EQ(Sound->Beeps.size(), 1u);
  EXPECT_EQ(Sound->Beeps[0], btError);
  EXPECT_DOUBLE_EQ(W->GetProjection()->Scale(), 100000);

  Tb->RotationAccept("450");
  EXPECT_NEAR(W->GetProjection()->Rotation(), M_PI / 2, 1e-6);
  EXPECT_EQ(W->MemoryItems().back().Caption, "natočit na 90 °");
  ViewCfg->Angle = afGrad;
  Tb->SetAngleFormat(safCommon);
  Tb->RotationAccept("90");
  EXPECT_NEAR(W->GetProjection()->Rotation(), 81 * M_PI / 180, 1e-6);
  Tb->RotationAccept("x");
  ASSERT_EQ(Sound->Tones.size(), 1u);
  EXPECT_EQ(Sound->Tones[0], std::make_pair(500, 75));
  // The rotation items follow the angle unit.
  EXPECT_EQ(Tb->RotationMenu()->actions()[2]->text().toStdString(), "100 g");
}

TEST_F(ViewToolBar, HistoryDropDownsListTheMostRecentFirst) {
  Run("A_ZoomIn");
  Run("A_MoveL");
  Tb->ViewPrevMnuPopup();
  auto items = Tb->ViewPrevMenu()->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text().toStdString(), "1. Zpět posunout doleva");
  EXPECT_EQ(items[0]->toolTip().toStdString(), "%VIEWTO:-1");
  EXPECT_EQ(items[1]->text().toStdString(), "2. Zpět zvětšit 2 x");
  items[1]->trigger();  // two steps back: the first view of the window
  EXPECT_DOUBLE_EQ(W->GetProjection()->Scale(), W->MemoryItems()[0].Scale);
  Tb->ViewNextMnuPopup();
  items = Tb->ViewNextMenu()->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text().toStdString(), "1. Znovu zvětšit 2 x");
  Tb->UpdateControls();
  EXPECT_FALSE(Tb->Action("A_ViewPrev")->isEnabled()) << "at the oldest view";
  EXPECT_TRUE(Tb->Action("A_ViewNext")->isEnabled());
  Run("A_ViewNext");
  EXPECT_DOUBLE_EQ(W->GetProjection()->Scale(), 500);
}

TEST_F(ViewToolBar, ModesScaleItemsAndStoredSettings) {
  Run("A_Zoom");
  EXPECT_EQ(Omd->Active, omZoom);
  Run("A_Move");
  EXPECT_EQ(Omd->Active, omMoveView) << "the other view modes end first";
  Run("A_Move");
  EXPECT_EQ(Omd->Active, omNone);
  Tb->ScaleClick(5000);
  EXPECT_DOUBLE_EQ(W->GetProjection()->Scale(), 5000);
  EXPECT_EQ(Tb->Action("A_Scale")->text().toStdString(), "1 : 5 000");
  Tb->RotationClick(2);
  EXPECT_NEAR(W->GetProjection()->Rotation(), M_PI / 2, 1e-6);
  auto cfg = MakeRef<TMemCfgStorage>();
  Tb->SaveConfiguration(cfg, "ToolBars\\Map\\TTBView");
  TTBView other(Main.get());
  other.Init();
  other.LoadConfiguration(cfg, "ToolBars\\Map\\TTBView");
  EXPECT_DOUBLE_EQ(other.Scale(), 5000);
  EXPECT_NEAR(other.Rotation(), M_PI / 2, 1e-6);
  Tb->UpdateControls();
  EXPECT_NE(Tb->Action("A_ScaleMode")->toolTip().toStdString().find("aktivní mapový výřez: 1 : 5 000"),
            std::string::npos);
}

TEST_F(ViewToolBar, StreetViewNeedsAMapServiceKey) {
  Asc->Modules.insert(27);
  Tb->UpdateControls();
  EXPECT_TRUE(Tb->Action("actStreetView")->isVisible());
  EXPECT_FALSE(Tb->Action("actStreetView")->isEnabled()) << "no key without a server client";
  EXPECT_EQ(Tb->Action("actStreetView")->toolTip().toStdString(),
            "%LOGTEXT: Není definován klíč Google API, službu nelze spustit!\\Street View");
  Tb->UpdateControls();
  EXPECT_EQ(Tb->Action("actStreetView")->toolTip().toStdString(),
            "%LOGTEXT: Není definován klíč Google API, službu nelze spustit!\\Street View")
      << "the caption after the last backslash stays";
  Gui->DefinitionKind = 2;
  Tb->UpdateControls();
  EXPECT_FALSE(Tb->Action("actStreetView")->isVisible()) << "hidden while a definition is edited";
  EXPECT_FALSE(Tb->Action("A_SkewMode")->isVisible());
}

TEST_F(ViewToolBar, StreetViewAndPanoramaNeedTheirServiceAddresses) {
  Asc->Modules.insert(27);
  Asc->Modules.insert(36);
  auto keys = MakeRef<TMemoryAscKeyValues>("Pracoviste1", "SRV-42");
  SetCurrentAscKeyValues(keys);
  struct Case {
    const char* Key;
    const char* Template;
    const char* Script;
    bool Street, Panorama;
    const char* StreetTip;
    const char* PanoramaTip;
  } cases[] = {
      {"", "https://sv.example/?%latitude%", "", false, false,
       "%LOGTEXT: Není definován klíč Google API, službu nelze spustit!\\Street View",
       "%LOGTEXT: Není nastavena adresa skriptu služby panoramat, službu nelze spustit!\\Panorama"},
      {"key-1", "", "https://p.example/l.js", false, true,
       "%LOGTEXT: Není nastavena adresa služby Street View, službu nelze spustit!\\Street View", "Panorama"},
      {"key-1", "https://sv.example/?%latitude%", "https://p.example/l.js", true, true, "Street View", "Panorama"},
  };
  for (const Case& c : cases) {
    WriteMapApiKey(true, c.Key);
    SetMapApiKeyMode(akmOwn);
    SetStreetViewUrlTemplate(c.Template);
    SetPanoramaScriptUrl(c.Script);
    Tb->UpdateControls();
    EXPECT_EQ(Tb->Action("actStreetView")->isEnabled(), c.Street) << c.Key << " " << c.Template;
    EXPECT_EQ(Tb->Action("actPanorama")->isEnabled(), c.Panorama) << c.Script;
    EXPECT_EQ(Tb->Action("actStreetView")->toolTip().toStdString(), c.StreetTip);
    EXPECT_EQ(Tb->Action("actPanorama")->toolTip().toStdString(), c.PanoramaTip);
  }
  SetCurrentAscKeyValues(nullptr);
}

TEST_F(ViewToolBar, OwnPosition) {
  Location->Active = false;
  const int errors = LogCounter(mtErr);
  Run("A_ViewLocation");
  EXPECT_EQ(LogCounter(mtErr), errors + 1) << "Senzor není aktivní";
  EXPECT_TRUE(Location->Draw.empty()) << "the drawing state is restored";
  Location->Active = true;
  Location->Pos = TMapCoordF{736123.5, 1041987.25};
  W->GetProjection()->SetProjection(96, W->GetProjection()->Center(), 5000, 0);
  Run("A_ViewLocation");
  EXPECT_NEAR(W->GetProjection()->Center().Y, 736123.5, 1e-6);
  EXPECT_DOUBLE_EQ(W->GetProjection()->Scale(), 2000) << "limited to 100 … 2000";
  EXPECT_EQ(W->MemoryItems().back().Caption.rfind("moje poloha [", 0), 0u);
  EXPECT_EQ(W->MemoryItems().back().IconIndex, 547);
}

}  // namespace
}  // namespace korvi
