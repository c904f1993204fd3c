// The active-theme toolbars offscreen with real clicks, over the vector layer's real
// configuration: buttons by name or number with and without their names, the editor buttons by
// right and setting, a clicked theme becoming the active file's active theme and the map windows
// drawn again with that theme's styles and labels, the buttons' rest in the modes that hold the
// choice, the main menu's list in number order, and the registration only for the enabled modules.

#include <gtest/gtest.h>

#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "base/R_GlobalFlags.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "layers/grf/tests/GrfCfgTestKit.h"
#include "mapview/tests/ViewTestKit.h"
#include "objects/T_ObjLine.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"
#include "objects/dialogs/Fr_GrfPreview.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "objects/tests/ObjTestKit.h"
#include "objects/dialogs/Tb_ActiveTheme.h"
#include "objects/I_ObjServices.h"

namespace korvi {
namespace {

class TThemeRegistry : public TMapViewMgrsSlots, public TObjServicesSlots {
public:
  Ref<IMapGUI> GUI() override { return TMapViewMgrsSlots::GUI(); }
  Ref<ICfgMgr> Cfg() override { return TMapViewMgrsSlots::Cfg(); }
  Ref<IDbToolsMgr> DbTools() override { return TMapViewMgrsSlots::DbTools(); }
  Ref<IProcessControlMgr> ProcessControl() override { return TMapViewMgrsSlots::ProcessControl(); }
};

class TThemeLayer : public apptest::TLayerDouble {
public:
  Ref<TLayerGrfCfg> RealCfg;
  Ref<ILayerGrfCfg> Cfg() override { return RealCfg; }
  bool IsActiveFile() override {
    const int i = RealCfg->ActiveFileIndex();
    return i >= 0 && i < RealCfg->FileCount() && RealCfg->GetFileUse(i);
  }
  std::string ActiveTableName() override { return IsActiveFile() ? RealCfg->ActiveFileCfg()->TableName() : ""; }
};

class TLayerMgrDouble : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType) override { return Layer; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TThemeLayer> Layer;
};

class ThemeToolBar : public viewkit::TViewFixture, public ::testing::WithParamInterface<bool> {
protected:
  Ref<TMapViewMgrsSlots> NewRegistry() override {
    Both = MakeRef<TThemeRegistry>();
    LayerMgr = MakeRef<TLayerMgrDouble>();
    Layer = MakeRef<TThemeLayer>();
    Layer->RealCfg = Ref<TLayerGrfCfg>(new TLayerGrfCfg(Host));
    Host.Cfg = Layer->RealCfg.get();
    Layer->RealCfg->FileAdd(true, "PARK", "");
    Layer->RealCfg->FileAdd(true, "LES", "");
    Layer->RealCfg->SetActiveFileIndex(0);
    LayerMgr->Layer = Layer;
    Both->SetLayers(Ref<ILayerMgr>(LayerMgr));
    return Both;
  }
  void SetUp() override {
    viewkit::TViewFixture::SetUp();
    Labels = GetParam();
    Themes = Labels ? Ref<IObjStyleThemes>(MakeRef<TObjLabelThemes>()) : Ref<IObjStyleThemes>(MakeRef<TObjStyleThemes>());
    Themes->ThemeAdd(3, "Zima");
    Themes->ThemeAdd(1, "Podzim");
    Themes->ThemeAdd(12, "Jaro");
    ThemeToolBarHooks().Themes = [this](bool L) { return L == Labels ? Themes : nullptr; };
    Host.StyleThemes = Host.LabelThemes = {1, 3, 12};
    SetActive(3);
    for (const char* n : {"A_EditObjStyleThemes", "A_EditObjLabelThemes", "A_EditObjStyles"}) {
      auto* a = new QAction(n, Main.get());
      a->setObjectName(n);
      QObject::connect(a, &QAction::triggered, [this, n] { Opened.push_back(n); });
      MapActions()->RegisterAction(a);
    }
    ViewCfg->Rights.insert({"Tools\\Grf\\Styles\\EditObjStyleThemes", "Tools\\Grf\\Styles\\EditObjLabelThemes",
                            "Tools\\Grf\\Styles\\EditObjStyles\\Edit"});
    if (Labels)
      Bar = std::make_unique<TTbActiveLabelTheme>(Main.get());
    else
      Bar = std::make_unique<TTbActiveStyleTheme>(Main.get());
    Bar->Init();
    Bar->SetProperties();
    Gui->ToolBars.push_back(Bar.get());
    Bar->ToolBar()->show();
    Bar->UpdateControls();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    Bar.reset();
    ThemeToolBarHooks() = {};
    ClearGlobalFlag(gfProcessRunning);
    viewkit::TViewFixture::TearDown();
    Host.Cfg = nullptr;
  }
  void SetActive(std::int32_t Theme) {
    if (Labels)
      Layer->RealCfg->SetActiveLabelTheme(Theme);
    else
      Layer->RealCfg->SetActiveStyleTheme(Theme);
  }
  std::int32_t Active() {
    return Labels ? Layer->RealCfg->ActiveLabelTheme() : Layer->RealCfg->ActiveStyleTheme();
  }
  // "Theme<n>:<caption>", "|" a separator, the names of the other items.
  std::vector<std::string> Items() {
    std::vector<std::string> r;
    for (QAction* a : Bar->ToolBar()->actions()) {
      if (a->isSeparator())
        r.push_back("|");
      else if (a->objectName().startsWith("Theme"))
        r.push_back(a->objectName().toStdString() + ":" + a->text().toStdString());
      else
        r.push_back(a->objectName().toStdString() + ":" + a->text().toStdString());
    }
    return r;
  }
  void Click(QAction* A) {
    ASSERT_NE(A, nullptr);
    QWidget* button = Bar->ToolBar()->widgetForAction(A);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  bool Labels = false;
  testkit::TCfgHostDouble Host;
  Ref<TThemeRegistry> Both;
  Ref<TLayerMgrDouble> LayerMgr;
  Ref<TThemeLayer> Layer;
  Ref<IObjStyleThemes> Themes;
  std::unique_ptr<TTbActiveTheme> Bar;
  std::vector<std::string> Opened;
};

TEST_P(ThemeToolBar, ButtonsByNameOrNumberWithTheEditorButtonsOfTheRights) {
  EXPECT_EQ(Bar->ToolBar()->windowTitle().toStdString(), Labels ? "Aktivní téma popisek" : "Aktivní téma stylů");
  EXPECT_FALSE(Bar->DefaultVisible());
  EXPECT_EQ(Bar->CfgFrame(), "Layers\\Grf\\file-PARK\\Style");
  const std::vector<std::string> editors =
      Labels ? std::vector<std::string>{"|", "EditThemes:Nastavení"}
             : std::vector<std::string>{"|", "EditThemes:Nastavení", "|", "EditStyles:Styly"};
  auto with = [&](std::vector<std::string> Themes) {
    Themes.insert(Themes.end(), editors.begin(), editors.end());
    return Themes;
  };
  // Neither sort item ticked: by name (a new themes object holds theme 0 "bez tématu").
  EXPECT_EQ(Items(), with({"Theme0:0 bez tématu", "Theme12:12 Jaro", "Theme1:1 Podzim", "Theme3:3 Zima"}));
  EXPECT_EQ(Bar->ThemeButton(12)->toolTip().toStdString(), "12 Jaro");
  EXPECT_TRUE(Bar->ThemeButton(1)->font().underline());
  Bar->SortByNumbersMnu()->trigger();
  EXPECT_EQ(Items(), with({"Theme0:0 bez tématu", "Theme1:1 Podzim", "Theme3:3 Zima", "Theme12:12 Jaro"}));
  Bar->SortByNamesMnu()->trigger();
  EXPECT_EQ(Items(), with({"Theme0:0 bez tématu", "Theme12:12 Jaro", "Theme1:1 Podzim", "Theme3:3 Zima"}));
  // "Popis témat" off: numbers only, the editor buttons without captions.
  Bar->ShowThemesMnu()->trigger();
  std::vector<std::string> bare{"Theme0:0 ", "Theme12:12 ", "Theme1:1 ", "Theme3:3 ", "|", "EditThemes:"};
  if (!Labels) bare.insert(bare.end(), {"|", "EditStyles:"});
  EXPECT_EQ(Items(), bare);
  // The setup button's setting off, then its right taken: the item hides, the button goes.
  Bar->ShowThemesMnu()->trigger();
  Bar->ShowSetupMnu()->trigger();
  EXPECT_EQ(Bar->NamedButton("EditThemes"), nullptr);
  Bar->ShowSetupMnu()->trigger();
  ViewCfg->Rights.erase(Labels ? "Tools\\Grf\\Styles\\EditObjLabelThemes" : "Tools\\Grf\\Styles\\EditObjStyleThemes");
  Bar->Update();
  EXPECT_FALSE(Bar->ShowSetupMnu()->isVisible());
  EXPECT_TRUE(Bar->ShowSetupMnu()->isChecked());
  EXPECT_EQ(Bar->NamedButton("EditThemes"), nullptr);
  // The editor buttons run their commands.
  if (!Labels) {
    Click(Bar->NamedButton("EditStyles"));
    EXPECT_EQ(Opened, (std::vector<std::string>{"A_EditObjStyles"}));
  }
}

TEST_P(ThemeToolBar, AClickedThemeBecomesActiveAndTheMapIsDrawnAgain) {
  OpenWindow();
  const int draws = Paint->MapDraws;
  // The GUI's next update after the window's drawing ended.
  ASSERT_TRUE(ThemeChoiceAllowed());
  Bar->UpdateControls();
  ASSERT_TRUE(Bar->ThemeButton(12)->isEnabled());
  EXPECT_TRUE(Bar->ThemeButton(3)->isChecked());
  Click(Bar->ThemeButton(12));
  EXPECT_EQ(Active(), 12);
  EXPECT_EQ(Labels ? Layer->RealCfg->GetFileCfg(0)->ActiveLabelTheme() : Layer->RealCfg->GetFileCfg(0)->ActiveStyleTheme(), 12)
      << "kept by the active file's configuration";
  EXPECT_TRUE(Bar->ThemeButton(12)->isChecked());
  EXPECT_FALSE(Bar->ThemeButton(3)->isChecked());
  EXPECT_GT(Paint->MapDraws, draws) << "the map window drew its map again";
}

// The click's own update of the toolbar, with the event loop's pass that deletes the buttons a
// toolbar took out (as a redraw's display updates run it): the clicked theme's button is still
// there when its click ends, and the same themes build nothing anew.
TEST_P(ThemeToolBar, AClickedButtonOutlivesTheUpdateItsClickStarts) {
  ASSERT_TRUE(ThemeChoiceAllowed());
  Bar->UpdateControls();
  QAction* theme = Bar->ThemeButton(12);
  ASSERT_NE(theme, nullptr);
  QPointer<QWidget> button = Bar->ToolBar()->widgetForAction(theme);
  ASSERT_TRUE(button);
  bool updated = false, alive = false;
  Host.OnThemeToolbarUpdate = [&] {
    updated = true;
    Bar->Update();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    alive = !button.isNull();
  };
  Click(theme);
  Host.OnThemeToolbarUpdate = nullptr;
  ASSERT_TRUE(updated);
  EXPECT_TRUE(alive);
  EXPECT_EQ(Active(), 12);
  EXPECT_EQ(Bar->ThemeButton(12), theme) << "the same themes build nothing anew";
}

TEST_P(ThemeToolBar, TheChoiceRestsInTheBlockingModesAndWhileDrawing) {
  const TOperatingModeTypes blocking = ThemeChoiceBlockingModes();
  for (TOperatingModeType m : {omEditPoint, omEditPicture, omGrfTran, omGrfLabel, omCreateByStn, omConnect, omUdiLap,
                               omSelectArea, omDbUpdate})
    EXPECT_TRUE(blocking & ModeBit(m)) << m;
  for (TOperatingModeType m : {omNone, omZoom, omGrfSelect, omIdent, omMeasureDistance})
    EXPECT_FALSE(blocking & ModeBit(m)) << m;

  Omd->Active = omEditLine;
  Bar->UpdateControls();
  EXPECT_FALSE(Bar->ThemeButton(1)->isEnabled());
  EXPECT_FALSE(Bar->ThemeAction()->isEnabled());
  Bar->ThemeClick(1);  // from a menu opened before the mode started
  EXPECT_EQ(Active(), 3);
  Omd->Active = omNone;
  SetGlobalFlag(gfProcessRunning);
  Bar->UpdateControls();
  EXPECT_FALSE(Bar->ThemeButton(1)->isEnabled());
  ClearGlobalFlag(gfProcessRunning);
  Bar->UpdateControls();
  EXPECT_TRUE(Bar->ThemeButton(1)->isEnabled());
  EXPECT_TRUE(Bar->ThemeAction()->isEnabled());
}

TEST_P(ThemeToolBar, TheMenuListsByNumberAndAnotherActiveFileRebuilds) {
  QMenu menu;
  Bar->MenuPopup(&menu);
  std::vector<std::string> items;
  for (QAction* a : menu.actions()) items.push_back(a->text().toStdString() + (a->isChecked() ? "*" : ""));
  EXPECT_EQ(items, (std::vector<std::string>{"0 bez tématu", "1 Podzim", "3 Zima*", "12 Jaro"}));
  menu.actions()[1]->trigger();
  EXPECT_EQ(Active(), 1);

  // Another active file: the frame follows it and the buttons are built again.
  Themes->ThemeAdd(20, "Léto");
  Layer->RealCfg->SetActiveFileIndex(1);
  Bar->UpdateControls();
  EXPECT_EQ(Bar->ActiveTableName(), "LES");
  EXPECT_EQ(Bar->CfgFrame(), "Layers\\Grf\\file-LES\\Style");
  EXPECT_NE(Bar->ThemeButton(20), nullptr);
}

TEST_P(ThemeToolBar, SettingsAreKeptUnderTheToolbarsSection) {
  Bar->SortByNumbersMnu()->trigger();
  Bar->ShowThemesMnu()->trigger();
  auto cfg = MakeRef<TMemCfgStorage>();
  Bar->SaveConfiguration(cfg, "Tb");
  EXPECT_EQ(cfg->ReadString("Tb", "SortByNumbers", ""), "True");
  EXPECT_EQ(cfg->ReadString("Tb", "ShowThemes", ""), "False");
  EXPECT_EQ(cfg->KeyExists("Tb", "ShowStyles"), !Labels);
  cfg->WriteBool("Tb", "ShowThemes", true);
  cfg->WriteBool("Tb", "SortByNumbers", false);
  Bar->LoadConfiguration(cfg, "Tb");
  EXPECT_TRUE(Bar->ShowThemesMnu()->isChecked());
  EXPECT_EQ(Bar->ButtonThemes(), (std::vector<std::int32_t>{0, 12, 1, 3}));
}

// The whole way from the click to the pixels: the object carries a style name and a label text for
// each theme, each theme's style file knows its own style, and the layer's drawing configuration
// after the click draws the line in the colour of the chosen theme's style, and the label with the
// chosen theme's text.
TEST_P(ThemeToolBar, TheMapIsDrawnWithTheChosenThemesStylesAndLabels) {
  constexpr TARGB Blue = 0xFF0000FFu, Green = 0xFF00C000u;
  // The shared style file of each theme: theme 3 draws "silnice" blue, theme 12 "cesta" green.
  auto stylesOf = [](const char* Name, int Colour) {
    auto sample = MakeRef<TObjLine>();
    TLineDisplayRec d = sample->DisplayRec();
    d.LineWidth = TMapSize{4, muPixel};
    d.LineColor = static_cast<TPaletteColor>(Colour);
    sample->SetDisplayRec(d);
    auto styles = MakeRef<tObjStyles>();
    styles->StyleWrite(Name, "", Ref<IGrfObject>(sample));
    return styles;
  };
  auto palette = MakeRef<TObjPalette>();
  palette->SetColorCount(3);
  palette->SetColor(1, Blue);
  palette->SetColor(2, Green);
  const Ref<tObjStyles> winter = stylesOf("silnice", 1), spring = stylesOf("cesta", 2);
  Host.DefinitionOfSpecif = [&](const TJivFullName& Table, TGrfKind Kind, std::int32_t Specif) -> Ref<IMapObject> {
    if (Kind == 130) return Ref<IMapObject>(Ref<INVPalette>(palette));
    // The user's own style file, empty, as the layer's cache makes it when the user has none.
    if (Kind == 132 && Table.TableName == "PrivateStyles") return Ref<IMapObject>(Ref<INVStyles>(MakeRef<tObjStyles>()));
    if (Kind == 132 && Table.TableName == "Styles")
      return Specif == 3 ? Ref<IMapObject>(Ref<INVStyles>(winter))
                         : Specif == 12 ? Ref<IMapObject>(Ref<INVStyles>(spring)) : nullptr;
    return nullptr;
  };
  auto line = MakeRef<TObjLine>();
  line->SetElements(TLines{{TMapCoordF{9950, 20000}, TMapCoordF{10050, 20000}}});
  line->SetStyle(3, "silnice");
  line->SetStyle(12, "cesta");
  line->SetLabelText(3, "Zimní údržba");
  line->SetLabelText(12, "J");
  const TJivFullName table{Host.LayerDatabaseName(), "PARK", ""};

  struct TDrawn {
    QImage Body, Label;
  };
  auto draw = [&](const TGrfDrawCfg& Cfg) {
    TDrawn r;
    for (QImage* img : {&r.Body, &r.Label}) {
      *img = QImage(200, 100, QImage::Format_ARGB32_Premultiplied);
      img->fill(0xFFFFFFFFu);
      auto canvas = MakeRef<TMapCanvasGdi>(*img);
      canvas->Projection()->SetProjection(96, TMapCoordF{10000, 20000}, 96.0 / 0.0254, 0);
      if (img == &r.Body)
        line->DrawBody(canvas.get(), Cfg, dmNormal);
      else
        line->DrawLabel(canvas.get(), Cfg, dmNormal);
    }
    return r;
  };
  auto count = [](const QImage& Img, TARGB Colour) {
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
      for (int x = 0; x < Img.width(); ++x) n += Img.pixel(x, y) == Colour;
    return n;
  };
  auto inked = [](const QImage& Img) {
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
      for (int x = 0; x < Img.width(); ++x) n += Img.pixel(x, y) != 0xFFFFFFFFu;
    return n;
  };

  ASSERT_EQ(Active(), 3);
  const TDrawn before = draw(Layer->RealCfg->GetDrawCfg("", table));
  Bar->UpdateControls();
  Click(Bar->ThemeButton(12));
  ASSERT_EQ(Active(), 12);
  const TGrfDrawCfg after = Layer->RealCfg->GetDrawCfg("", table);
  const TDrawn now = draw(after);
  if (!Labels) {
    // The style theme chooses the style and with it the colour.
    EXPECT_GT(count(before.Body, Blue), 300);
    EXPECT_EQ(count(before.Body, Green), 0);
    EXPECT_GT(count(now.Body, Green), 300);
    EXPECT_EQ(count(now.Body, Blue), 0);
  } else {
    // The label theme chooses the text: the long winter text inks far more than the one letter,
    // and the drawing is that of an object whose winter text is the spring one.
    EXPECT_EQ(after.LabelTheme, 12);
    EXPECT_GT(inked(before.Label), 3 * inked(now.Label));
    EXPECT_GT(inked(now.Label), 0);
    line->SetLabelText(3, "J");
    TGrfDrawCfg winterCfg = after;
    winterCfg.LabelTheme = 3;
    EXPECT_EQ(objtestkit::DifferentPixels(draw(winterCfg).Label, now.Label), 0);
  }
}

// The preview's window scale takes the active map window's scale (the toolbars' world has a real
// map window; the theme kind plays no part).
TEST_P(ThemeToolBar, ThePreviewAtTheWindowsScale) {
  TMapWindow* w = OpenWindow();
  Gui->FList.SetActive(0);
  ASSERT_EQ(Gui->FList.Active(), static_cast<IMapWindow*>(w));
  w->GetProjection()->SetProjection(96, TMapCoordF{737500, 1042500}, 2500, 0);
  TGrfPreviewFrame frame;
  auto cfg = MakeRef<TMemCfgStorage>();
  cfg->WriteBool("P", "AutoScale", false);
  cfg->WriteBool("P", "ViewScale", true);
  cfg->WriteInteger("P", "Scale", 500);
  frame.LoadConfiguration(cfg, "P");
  frame.Preview(MakeRef<TObjLine>());
  frame.PreviewImage(300, 200);
  EXPECT_EQ(frame.Message(), "");
  EXPECT_DOUBLE_EQ(frame.LastScale(), 2500);
  // Without a map window the stored scale stays.
  Gui->FList.SetWindow(0, nullptr);
  frame.PreviewImage(300, 200);
  EXPECT_DOUBLE_EQ(frame.LastScale(), 500);
  Gui->FList.SetWindow(0, w);
}

INSTANTIATE_TEST_SUITE_P(StylesAndLabels, ThemeToolBar, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "Labels" : "Styles"; });

}  // namespace
}  // namespace korvi
