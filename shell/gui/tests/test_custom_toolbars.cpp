// The user's own toolbars: their template read by the builder and by the editor, the toolbars
// built in the main window with their settings, the rebuild after an edit; and the settings
// commands that open the editors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "base/R_GlobalFlags.h"
#include "config/T_MapCfgStorage.h"
#include "shell/gui/A_Gui.h"
#include "shell/gui/MapGUI.h"
#include "shell/gui/MapMain.h"
#include "shell/gui/R_CustomToolBars.h"
#include "shell/gui/Tb_Custom.h"

using namespace korvi;

namespace {

bool CustomXmllintAccepts(const std::string& Xml) {
  char tmpl[] = "/tmp/korvi-custom-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) return false;
  ::close(fd);
  std::ofstream(tmpl, std::ios::binary) << Xml;
  int rc = std::system(("xmllint --noout " + std::string(tmpl) + " 2>/dev/null").c_str());
  std::filesystem::remove(tmpl);
  return rc == 0;
}

const char* const SampleTemplate = R"(<?xml version="1.0"?>
<CustomToolbars>
  <toolbar Name="TB1" Caption="Moje" ImageIndex="10">
    <action Name="A_Zoom" Caption="Lupa" ImageIndex="-1"/>
    <action Name="A_Missing" Caption="Nic" Hint="x"/>
    <separator/>
    <submenu Caption="Skupina" Hint="Více">
      <action Name="A_Zoom" Caption="Lupa 2" Hint="Zvětšit víc"/>
      <text Caption="pozn."/>
    </submenu>
    <text Caption="Štítek"/>
    <unknown><action Name="A_Zoom" Caption="Skrytá"/></unknown>
  </toolbar>
  <Toolbar Caption="Velkým"/>
</CustomToolbars>
)";

TEST(CustomToolBarTemplate, BuilderAndEditorReadTheirWayAndTheEditorsTextReadsBack) {
  TCustomToolNodes built = ReadCustomToolBars(SampleTemplate);
  ASSERT_EQ(built.size(), 2u);
  const TCustomToolNode& tb = built[0];
  EXPECT_EQ(tb.Name, "TB1");
  EXPECT_EQ(tb.ImageIndex, 10);
  // The unknown element is skipped with its content; the action without a hint takes its action's.
  ASSERT_EQ(tb.Children.size(), 5u);
  EXPECT_FALSE(tb.Children[0].HintGiven);
  EXPECT_EQ(tb.Children[3].Kind, cnkSubmenu);
  EXPECT_EQ(tb.Children[3].Children.size(), 2u);
  EXPECT_EQ(tb.Children[3].ImageIndex, -1);
  // "Toolbar" in capitals builds, with the builder's defaults.
  EXPECT_EQ(built[1].Name, "TTbCustom");
  EXPECT_EQ(built[1].Caption, "Velkým");
  EXPECT_EQ(built[1].ImageIndex, CustomToolbarImage);

  TCustomToolNodes edited = ReadCustomToolBarsForEditor(SampleTemplate);
  // The editor shows only "toolbar" exactly; the unknown element's action joins its level.
  ASSERT_EQ(edited.size(), 1u);
  ASSERT_EQ(edited[0].Children.size(), 6u);
  EXPECT_EQ(edited[0].Children[5].Caption, "Skrytá");
  EXPECT_EQ(edited[0].Children[0].Hint, "???");
  EXPECT_EQ(edited[0].Children[2].ImageIndex, CustomSeparatorImage);
  EXPECT_EQ(edited[0].Children[3].ImageIndex, CustomSubmenuImage);
  EXPECT_EQ(edited[0].Children[4].ImageIndex, CustomTextImage);

  std::string written = WriteCustomToolBars(edited);
  EXPECT_TRUE(CustomXmllintAccepts(written)) << written;
  EXPECT_EQ(ReadCustomToolBarsForEditor(written), edited);
  EXPECT_EQ(WriteCustomToolBars(ReadCustomToolBarsForEditor(written)), written);
}

TEST(CustomToolBarTemplate, EmptyOrDamagedTemplatesBuildNothing) {
  struct TCase {
    const char* Xml;
    bool Error;
  };
  const TCase cases[] = {{"", false},
                         {"<CustomToolbars/>", false},
                         {"<CustomToolbars><toolbar Name='A'>", true},
                         {"není xml", true},
                         {"<CustomToolbars><toolbar Name='A'/></CustomToolbars><x/>", true}};
  for (const TCase& c : cases) {
    std::string error;
    EXPECT_TRUE(ReadCustomToolBars(c.Xml, &error).empty()) << c.Xml;
    EXPECT_EQ(!error.empty(), c.Error) << c.Xml;
  }
}

// A module with the commands the bars name.
class TTestZoomActions : public TMapActionModule {
public:
  explicit TTestZoomActions(QObject* Owner) : TMapActionModule(Owner) {
    A_Zoom = AddAction("A_Zoom", "Zvětšení");
    A_Zoom->setToolTip(QStringLiteral("Zvětšit mapu"));
    QObject::connect(A_Zoom, &QAction::triggered, [this] { ++Runs; });
  }
  QAction* A_Zoom;
  int Runs = 0;
};

struct TCustomFixture {
  TMapMainForm Main;
  Ref<TMapGUI> GUI;
  TTestZoomActions* Zoom = nullptr;
  TGuiActions* Settings = nullptr;
  TCustomFixture() {
    Main.resize(900, 600);
    GUI = MakeRef<TMapGUI>(&Main);
    GUI->RegisterToolBar(TTbMainMenu::StaticClassName, [](QWidget* o) { return new TTbMainMenu(o); });
    GUI->RegisterActionModule("TTestZoomActions", [this](QObject* o) { return Zoom = new TTestZoomActions(o); });
    GUI->RegisterActionModule(TGuiActions::StaticClassName,
                              [this](QObject* o) { return Settings = new TGuiActions(o, GUI.get()); });
  }
  ~TCustomFixture() { GUI->Deactivate(); }
  TTbCustom* Bar(std::size_t I) {
    auto list = GUI->CustomToolBarList();
    return I < list.size() ? dynamic_cast<TTbCustom*>(list[I]) : nullptr;
  }
};

QAction* ItemByText(TTbCustom* Bar, const QString& Text) {
  for (QAction* a : Bar->Items())
    if (a->text() == Text) return a;
  return nullptr;
}

TEST(CustomToolBars, ButtonsRunTheirCommandsUnderTheUsersCaptions) {
  TCustomFixture f;
  f.GUI->SetCustomToolBars({0, "", SampleTemplate});
  f.GUI->Activate();
  f.Main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Main));
  ASSERT_EQ(f.GUI->CustomToolBarList().size(), 2u);
  TTbCustom* bar = f.Bar(0);
  EXPECT_EQ(bar->ComponentName(), "TB1");
  EXPECT_EQ(bar->ToolBar()->windowTitle(), "Moje");
  EXPECT_EQ(f.GUI->FindToolBar(TTbCustom::StaticClassName), f.Bar(1));

  QAction* zoom = ItemByText(bar, "Lupa");
  ASSERT_TRUE(zoom);
  EXPECT_EQ(zoom->toolTip(), "Zvětšit mapu");  // no hint of its own: the command's
  // No picture of its own: the command's icon (from the icon theme), never an empty square.
  EXPECT_FALSE(zoom->icon().isNull());
  EXPECT_EQ(zoom->icon().cacheKey(), f.Zoom->A_Zoom->icon().cacheKey());
  QWidget* button = bar->ToolBar()->widgetForAction(zoom);
  ASSERT_TRUE(button);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(f.Zoom->Runs, 1);
  // A disabled command disables its button, which then runs nothing.
  f.Zoom->A_Zoom->setEnabled(false);
  f.GUI->UpdateControls();
  EXPECT_FALSE(zoom->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(f.Zoom->Runs, 1);

  QAction* missing = ItemByText(bar, "Akce nenalezena");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->isEnabled());
  EXPECT_TRUE(ItemByText(bar, "Skupina") && ItemByText(bar, "Skupina")->menu());
  bool label = false;
  for (QAction* a : bar->Items())
    if (auto* l = qobject_cast<QLabel*>(bar->ToolBar()->widgetForAction(a))) label = label || l->text() == "Štítek";
  EXPECT_TRUE(label);

  // Images only until "Popisky" is checked; the settings button shows when asked for.
  EXPECT_EQ(bar->ToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_FALSE(bar->SettingsBtn()->isVisible());
  bar->VisibleLabelsBtnClick();
  bar->VisibleSettingsButtonClick();
  EXPECT_EQ(bar->ToolBar()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  EXPECT_TRUE(bar->SettingsBtn()->isVisible());
  // While a controlled process runs the groups are disabled, the bar itself is not.
  SetGlobalFlag(gfProcessRunning);
  f.GUI->UpdateControls();
  EXPECT_FALSE(ItemByText(bar, "Skupina")->isEnabled());
  EXPECT_TRUE(bar->ToolBar()->isEnabled());
  EXPECT_FALSE(f.Settings->A_CustomToolBarsEdit->isEnabled());
  ClearGlobalFlag(gfProcessRunning);
  f.GUI->UpdateControls();
  EXPECT_TRUE(ItemByText(bar, "Skupina")->isEnabled());
}

TEST(CustomToolBars, ANameAnotherBarHasIsSkipped) {
  TCustomFixture f;
  f.GUI->SetCustomToolBars({0, "",
                            "<CustomToolbars><toolbar Name='TB1' Caption='a'/><toolbar Name='TB1' Caption='b'/>"
                            "<toolbar Name='TTbMainMenu'/><toolbar Name='TB2' Caption='c'/></CustomToolbars>"});
  f.GUI->Activate();
  ASSERT_EQ(f.GUI->CustomToolBarList().size(), 2u);
  EXPECT_EQ(f.Bar(0)->ToolBar()->windowTitle(), "a");
  EXPECT_EQ(f.Bar(1)->ComponentName(), "TB2");
}

TEST(CustomToolBars, TemplatesAndBarOptionsAreStoredAndReadBack) {
  auto cfg = MakeRef<TMapCfgStorage>();
  const std::string shortcuts = "<ShortCuts><A_Zoom>16474</A_Zoom></ShortCuts>";  // Ctrl+Z
  {
    TCustomFixture f;
    f.GUI->SetCustomToolBars({1, "Společné", SampleTemplate});
    f.GUI->Activate();
    f.GUI->SetShortCutsTemplate(shortcuts);
    f.Bar(0)->VisibleLabelsBtnClick();
    f.GUI->SaveConfiguration(cfg);
  }
  TCustomFixture f;
  f.GUI->LoadConfiguration(cfg);  // before Activate, as the log-in does
  f.GUI->Activate();
  EXPECT_EQ(f.GUI->CustomToolBars().Access, 1);
  EXPECT_EQ(f.GUI->CustomToolBars().Name, "Společné");
  EXPECT_EQ(f.GUI->CustomToolBars().Data, SampleTemplate);
  ASSERT_EQ(f.GUI->CustomToolBarList().size(), 2u);
  EXPECT_TRUE(f.Bar(0)->VisibleLabelsBtn()->isChecked());
  EXPECT_FALSE(f.Bar(1)->VisibleLabelsBtn()->isChecked());
  EXPECT_EQ(f.Zoom->A_Zoom->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
}

TEST(CustomToolBars, AfterAnEditABarThatKeptItsNameKeepsItsOptionsAndCancelChangesNothing) {
  TCustomFixture f;
  f.GUI->SetCustomToolBars({0, "", "<CustomToolbars><toolbar Name='TB1' Caption='a'/></CustomToolbars>"});
  f.GUI->Activate();
  f.Bar(0)->VisibleLabelsBtnClick();
  TTbCustom* before = f.Bar(0);
  f.GUI->OnEditCustomToolBars = [](TGuiTemplateCfg&) { return false; };
  EXPECT_FALSE(f.GUI->CustomToolBarsEdit());
  EXPECT_EQ(f.Bar(0), before);

  f.GUI->OnEditCustomToolBars = [](TGuiTemplateCfg& t) {
    t.Data = "<CustomToolbars><toolbar Name='TB1' Caption='a2'/><toolbar Name='TB9' Caption='nový'/></CustomToolbars>";
    return true;
  };
  // The settings command runs the edit.
  f.Settings->A_CustomToolBarsEdit->trigger();
  ASSERT_EQ(f.GUI->CustomToolBarList().size(), 2u);
  EXPECT_EQ(f.Bar(0)->ToolBar()->windowTitle(), "a2");
  EXPECT_TRUE(f.Bar(0)->VisibleLabelsBtn()->isChecked());
  EXPECT_FALSE(f.Bar(1)->VisibleLabelsBtn()->isChecked());
}

// The bar's own settings button starts the edit that builds the bars anew, this one among them:
// the button is still in its mouse handler when the edit returns, so the old bar goes once the
// handler is done.
TEST(CustomToolBars, TheBarsOwnSettingsButtonRebuildsItWhileItsClickRuns) {
  TCustomFixture f;
  f.GUI->SetCustomToolBars({0, "", "<CustomToolbars><toolbar Name='TB1' Caption='a'/></CustomToolbars>"});
  f.GUI->Activate();
  f.Main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Main));
  f.Bar(0)->VisibleSettingsButtonClick();
  QPointer<QToolBar> old = f.Bar(0)->ToolBar();
  QPointer<QWidget> button = old->widgetForAction(f.Bar(0)->SettingsBtn());
  ASSERT_TRUE(button);
  QApplication::processEvents();
  ASSERT_TRUE(button->isVisible());
  int edits = 0;
  f.GUI->OnEditCustomToolBars = [&](TGuiTemplateCfg& t) {
    ++edits;
    t.Data = "<CustomToolbars><toolbar Name='TB1' Caption='b'/></CustomToolbars>";
    return true;
  };
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(edits, 1);
  ASSERT_EQ(f.GUI->CustomToolBarList().size(), 1u);
  EXPECT_EQ(f.Bar(0)->ToolBar()->windowTitle(), "b");
  EXPECT_TRUE(old) << "the bar was freed inside its own button's click";
  EXPECT_FALSE(old && old->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(old);
  EXPECT_FALSE(button);
}

// Toolbars wrap into rows so that none hides its buttons behind the extension arrow, also after
// the window narrows; a bar the user adds shows at once, whole.
TEST(CustomToolBars, BarsWrapIntoRowsAndANewBarIsVisibleAtOnce) {
  TCustomFixture f;
  f.Main.resize(420, 500);
  auto bar = [](const char* Name) {
    return std::string("<toolbar Name='") + Name + "' Caption='" + Name +
           "'><text Caption='Dlouhý štítek panelu nástrojů'/><action Name='A_Zoom' Caption='Lupa'/></toolbar>";
  };
  f.GUI->SetCustomToolBars({0, "", "<CustomToolbars>" + bar("TB1") + bar("TB2") + bar("TB3") + "</CustomToolbars>"});
  f.GUI->Activate();
  f.Main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Main));
  auto expectWhole = [&](const char* When) {
    QApplication::processEvents();
    for (auto* t : f.GUI->CustomToolBarList()) {
      QToolBar* b = t->ToolBar();
      EXPECT_TRUE(b->isVisible()) << When << " " << TMapGUI::ToolBarName(t);
      EXPECT_GE(b->width(), b->sizeHint().width()) << When << " " << b->windowTitle().toStdString();
      EXPECT_LE(b->geometry().right(), f.Main.width()) << When << " " << b->windowTitle().toStdString();
    }
  };
  ASSERT_GT(f.Bar(0)->ToolBar()->sizeHint().width() * 2, 420) << "two bars must not fit one row";
  expectWhole("first shown");
  f.GUI->OnEditCustomToolBars = [&](TGuiTemplateCfg& t) {
    t.Data = "<CustomToolbars>" + bar("TB1") + bar("TB2") + bar("TB3") + bar("TB4") + "</CustomToolbars>";
    return true;
  };
  ASSERT_TRUE(f.GUI->CustomToolBarsEdit());
  ASSERT_EQ(f.GUI->CustomToolBarList().size(), 4u);
  expectWhole("after the edit");
  f.Main.resize(700, 500);
  f.Main.resize(330, 500);
  expectWhole("narrowed");
}

class TTestRights : public virtual IRightsMgr, public virtual TInterfacedObject {
public:
  bool HasRight(const std::string& KeyPath) override { return KeyPath != "Settings\\ShortCuts\\Edit"; }
};

TEST(GuiActions, SettingsMenuEndsWithTheEditorsShownByRight) {
  TCustomFixture f;
  f.GUI->RefreshRights(MakeRef<TTestRights>());
  f.GUI->Activate();
  QMenu* settings = f.GUI->MainMenu("SettingsMnu");
  ASSERT_TRUE(settings);
  f.GUI->UpdateControls();
  QStringList shown;
  for (QAction* a : settings->actions())
    if (a->isVisible() && !a->isSeparator()) shown << a->text();
  EXPECT_TRUE(shown.contains("Vlastní nástrojové panely")) << shown.join("|").toStdString();
  EXPECT_FALSE(shown.contains("Horké klávesy"));
  EXPECT_FALSE(shown.contains("Nastavení klíče Google API ..."));
  EXPECT_TRUE(f.Settings->A_CustomToolBarsEdit->isEnabled());
  EXPECT_FALSE(f.Settings->A_ShortCuts->isEnabled());
}

}  // namespace
