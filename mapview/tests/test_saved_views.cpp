// Saved views: the document's round trip (checked by xmllint), the toolbar's buttons and the
// application of a view to the active window, the dialog's commands, the display trees' switches
// and the file-backed template store.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolBar>

#include <cmath>
#include <fstream>

#include "ViewTestKit.h"
#include "mapview/Tb_ViewManager.h"

namespace korvi {
namespace {

using namespace viewkit;

TViewNodeData View(const std::string& Caption, TViewUse Use, double Scale) {
  TViewNodeData v;
  v.Caption = Caption;
  v.Use = Use;
  v.Center = TMapCoordF{736500.125, 1041500.5};
  v.Scale = Scale;
  v.Rotation = 0.25f;
  v.Picture = MakeRef<TGdiPicture>();
  QImage img(8, 6, QImage::Format_ARGB32_Premultiplied);
  img.fill(0xFF336699);
  v.Picture->LoadFromBitmap(img);
  v.Visibility = MakeRef<TXmlDocument>("Visibility");
  auto item = v.Visibility->DocumentElement()->Write("ld-item", TVariant::Null());
  item->WriteStr("name", "Layer");
  item->WriteStr("caption", "Grafické soubory");
  item->WriteBoolean("draw", true);
  v.Tools = MakeRef<TXmlDocument>("tools");
  v.Tools->DocumentElement()->Write("ld-item", TVariant::Null())->WriteStr("name", "ToolBars");
  return v;
}

TEST(SavedViews, DocumentRoundTripPassesXmllint) {
  std::vector<TViewNodeData> views{View("Park", ViewUseBit(vuClip) | ViewUseBit(vuTools), 12345.6784),
                                   View("Náměstí <&>", 0, 500)};
  const std::string text = WriteSavedViews(views);
  EXPECT_NE(text.find("12345.678<"), std::string::npos) << "three decimals with a dot";
  EXPECT_EQ(text.find("12345.6784"), std::string::npos);
  QTemporaryDir dir;
  const std::string file = dir.filePath("views.xml").toStdString();
  std::ofstream(file, std::ios::binary) << text;
  QProcess lint;
  lint.start("xmllint", {"--noout", QString::fromStdString(file)});
  ASSERT_TRUE(lint.waitForFinished(10000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

  const auto back = ReadSavedViews(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Caption, "Park");
  EXPECT_EQ(back[0].Use, ViewUseBit(vuClip) | ViewUseBit(vuTools));
  EXPECT_EQ(back[1].Caption, "Náměstí <&>");
  EXPECT_EQ(back[1].Use, 0);
  EXPECT_NEAR(back[0].Center.Y, 736500.125, 1e-3);
  EXPECT_NEAR(back[0].Center.X, 1041500.5, 1e-3);
  EXPECT_DOUBLE_EQ(back[0].Scale, 12345.678);
  EXPECT_NEAR(back[0].Rotation, 0.25, 1e-6);
  ASSERT_TRUE(back[0].Picture);
  EXPECT_EQ(back[0].Picture->Width(), 8);
  ASSERT_TRUE(back[0].Visibility);
  EXPECT_EQ(back[0].Visibility->DocumentElement()->ReadStr("ld-item\\caption", -1, ""), "");
  EXPECT_EQ(back[0].Visibility->DocumentElement()->Find("ld-item", 0)->ReadStr("caption", 0, ""), "Grafické soubory");
  ASSERT_TRUE(back[0].Tools);
  EXPECT_EQ(WriteSavedViews(back), text) << "a second round gives the same text";
}

TEST(SavedViews, DefaultsOfMissingElements) {
  const auto views = ReadSavedViews(
      "<?xml version=\"1.0\" encoding=\"windows-1250\"?><ViewManager><view/><view><use-clip>false</use-clip><use-visibility>false</use-visibility>"
      "<use-tools>false</use-tools><scale>abc</scale></view><view><use-tools>true</use-tools></view></ViewManager>");
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].Caption, "");
  EXPECT_EQ(views[0].Use, DefaultViewUse);
  EXPECT_EQ(views[0].Scale, 0);
  EXPECT_TRUE(views[0].Center.IsNull());
  EXPECT_EQ(views[1].Use, 0);
  EXPECT_EQ(views[1].Scale, 0);
  EXPECT_EQ(views[2].Use, DefaultViewUse | ViewUseBit(vuTools));
  EXPECT_TRUE(ReadSavedViews("not xml").empty());
  // A rotation beyond a float reads as none, and so its written text reads back the same.
  for (const char* rotation : {"1E250", "-1E39", "0.5"}) {
    const auto turned = ReadSavedViews(std::string("<?xml version=\"1.0\"?><ViewManager><view><rotation>") + rotation + "</rotation></view></ViewManager>");
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_EQ(turned[0].Rotation, rotation[0] == '0' ? 0.5f : 0.0f) << rotation;
    EXPECT_EQ(WriteSavedViews(ReadSavedViews(WriteSavedViews(turned))), WriteSavedViews(turned)) << rotation;
  }
  EXPECT_EQ(ViewUseImage(ViewUseBit(vuVisibility) | ViewUseBit(vuTools)), 257);
  EXPECT_EQ(ViewUseImage(0), -1);
}

TEST(SavedViews, NewCaptionsTakeTheSmallestFreeNumber) {
  std::vector<TViewNodeData> views(2);
  views[0].Caption = "Pohled č.1";
  views[1].Caption = "pohled č.3";
  EXPECT_EQ(NewViewCaption(views), "Pohled č.2");
  views.push_back({});
  views.back().Caption = "Pohled č.2";
  EXPECT_EQ(NewViewCaption(views), "Pohled č.4");
}

TEST(SavedViews, DisplayTreeSwitches) {
  auto doc = MakeRef<TXmlDocument>("Visibility");
  auto layer = doc->DocumentElement()->Write("ld-item", TVariant::Null());
  layer->WriteStr("name", "Layer");
  layer->WriteBoolean("draw", true);
  layer->WriteBoolean("ident", true);
  auto level = layer->Write("ld-item", TVariant::Null());
  level->WriteStr("name", "Level");
  level->WriteBoolean("draw", false);
  level->WriteBoolean("ident", false);
  auto tree = BuildLdTree(doc->DocumentElement());
  TLdNode* top = tree->Children[0].get();
  TLdNode* child = top->Children[0].get();
  EXPECT_EQ(LdDrawImage(*top), 195) << "something below is hidden";
  EXPECT_EQ(LdIdentImage(*top), 196);
  EXPECT_EQ(LdDrawImage(*child), 21);
  LdSwitch(child, 1);  // identify on: drawing follows
  EXPECT_TRUE(child->Ident);
  EXPECT_TRUE(child->Draw);
  EXPECT_EQ(LdDrawImage(*top), 17);
  EXPECT_EQ(LdIdentImage(*top), 9);
  EXPECT_TRUE(level->ReadBoolean("draw", 0, false)) << "written into the document in place";
  LdSwitch(child, 0);  // drawing off: identification off
  EXPECT_FALSE(child->Ident);
  EXPECT_FALSE(level->ReadBoolean("ident", 0, true));
  EXPECT_EQ(LdDrawImage(*top), 195);
}

TEST(SavedViews, FileTemplatesRoundTrip) {
  QTemporaryDir dir;
  TFileViewTemplates store(dir.filePath("templates.xml").toStdString());
  TTemplateCfg cfg{tacCommon, "Centrum", "<ViewManager/>"};
  store.Save("ViewManager", cfg);
  cfg.Data = "<ViewManager><view/></ViewManager>";
  store.Save("ViewManager", cfg);
  store.Save("ViewManager", TTemplateCfg{tacPrivate, "Moje", "x"});
  EXPECT_EQ(store.Names("ViewManager", tacCommon), std::vector<std::string>{"Centrum"});
  TTemplateCfg read{tacCommon, "Centrum", ""};
  ASSERT_TRUE(store.Load("ViewManager", read));
  EXPECT_EQ(read.Data, "<ViewManager><view/></ViewManager>");
  TTemplateCfg missing{tacPrivate, "Centrum", ""};
  EXPECT_FALSE(store.Load("ViewManager", missing));
  // The file names the levels by word.
  auto doc = MakeRef<TXmlDocument>("templates");
  ASSERT_TRUE(doc->LoadFromFile(dir.filePath("templates.xml").toStdString()));
  auto root = doc->DocumentElement();
  ASSERT_EQ(root->ChildCount(), 2);
  EXPECT_EQ(VarToStr(root->ChildNodes(0)->ReadAttribute("access", TVariant(""))), "common");
  EXPECT_EQ(VarToStr(root->ChildNodes(1)->ReadAttribute("access", TVariant(""))), "private");
}

class SavedViewsToolBar : public TViewFixture {
protected:
  void SetUp() override {
    TViewFixture::SetUp();
    Tb = new TTBViewManager(Main.get());
    Tb->Init();
    Tb->SetProperties();
    Gui->ToolBars.push_back(Tb);
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    TViewFixture::TearDown();
  }
  void Load(const std::vector<TViewNodeData>& Views) {
    Cfg->WriteString("ToolBars\\Map\\TTBViewManager", "Data", WriteSavedViews(Views));
    Tb->LoadConfiguration(Cfg, "ToolBars\\Map\\TTBViewManager");
  }
  std::vector<std::string> Buttons() {
    std::vector<std::string> b;
    for (QAction* a : Tb->ToolBar()->actions()) b.push_back(a->isSeparator() ? "|" : a->text().toStdString());
    return b;
  }
  TTBViewManager* Tb = nullptr;
};

TEST_F(SavedViewsToolBar, ButtonsForUsableViews) {
  Load({View("Park", DefaultViewUse, 2000), View("Nic", 0, 1000), View("Nástroje", ViewUseBit(vuTools), 0)});
  EXPECT_EQ(Buttons(), (std::vector<std::string>{"Park", "Nástroje", "|", "Nastavení"}));
  EXPECT_EQ(Tb->ToolBar()->actions()[1]->toolTip().toStdString(), "%VIEW:2");
  EXPECT_EQ(Tb->ToolBar()->actions()[0]->property("imageIndex").toInt(), 256);
  EXPECT_EQ(Tb->GetViewCaption(1), "Nic");
  EXPECT_EQ(Tb->GetViewCaption(7), "???");
  EXPECT_EQ(Tb->GetViewUse(7), 0);
  EXPECT_FALSE(Tb->GetViewPicture(7));
  Tb->ShowSetupMnu()->setChecked(false);
  Tb->ShowPreviewMnu()->setChecked(false);
  Tb->UpdateButtons();
  EXPECT_EQ(Buttons(), (std::vector<std::string>{"Park", "Nástroje"}));
  EXPECT_FALSE(Tb->ToolBar()->actions()[0]->toolTip().startsWith("%VIEW:")) << "no picture hint";
  auto out = MakeRef<TMemCfgStorage>();
  Tb->SaveConfiguration(out, "S");
  EXPECT_FALSE(out->ReadBool("S", "ShowSetup", true));
  EXPECT_FALSE(out->ReadBool("S", "ShowPreview", true));
  EXPECT_TRUE(out->ReadBool("S", "ShowCaption", false));
  EXPECT_EQ(ReadSavedViews(out->ReadString("S", "Data", "")).size(), 3u);
}

// The toolbar's section keeps the chosen template's access level under the numbers it has always
// written (0 factory, 1 common, 2 private): a section reads and writes back as it was.
TEST_F(SavedViewsToolBar, TheSectionKeepsItsAccessNumbers) {
  const std::string section = "ToolBars\\Map\\TTBViewManager";
  for (auto [code, access] : {std::pair{0, tacFactory}, std::pair{1, tacCommon}, std::pair{2, tacPrivate}}) {
    Cfg->WriteInteger(section, "Access", code);
    Tb->LoadConfiguration(Cfg, section);
    EXPECT_EQ(Tb->Cfg().Access, access) << code;
    auto out = MakeRef<TMemCfgStorage>();
    Tb->SaveConfiguration(out, "S");
    EXPECT_EQ(out->ReadInteger("S", "Access", -1), code);
  }
}

TEST_F(SavedViewsToolBar, ApplyingAViewToTheActiveWindow) {
  Load({View("Park", DefaultViewUse, 2000), View("Jen viditelnost", ViewUseBit(vuVisibility), 7000),
        View("Nástroje", ViewUseBit(vuTools), 0), View("Bez měřítka", ViewUseBit(vuClip), 0)});
  Tb->ViewClick(0);  // no active window: nothing
  EXPECT_EQ(Paint->MapDraws, 0);
  TMapWindow* w = OpenWindow();
  const std::size_t entries = w->MemoryItems().size();
  Tb->ViewClick(0);
  EXPECT_NEAR(w->GetProjection()->Center().Y, 736500.125, 1e-3);
  EXPECT_DOUBLE_EQ(w->GetProjection()->Scale(), 2000);
  EXPECT_NEAR(w->GetProjection()->Rotation(), 0.25, 1e-6);
  EXPECT_EQ(w->MemoryItems().back().Caption, "Park");
  EXPECT_EQ(w->MemoryItems().back().IconIndex, 256);
  EXPECT_EQ(Layers->Display->Loads, 1);
  EXPECT_EQ(Layers->Display->LastWin, 0);
  EXPECT_EQ(Layers->Display->LastRootName, "Visibility");
  // Visibility alone: a redraw without a new view or a history entry.
  const int draws = Paint->MapDraws;
  Tb->ViewClick(1);
  EXPECT_EQ(Paint->MapDraws, draws + 1);
  EXPECT_DOUBLE_EQ(w->GetProjection()->Scale(), 2000);
  EXPECT_EQ(w->MemoryItems().size(), entries + 1);
  EXPECT_EQ(Layers->Display->Loads, 2);
  Tb->ViewClick(2);
  EXPECT_EQ(Gui->ToolSets, 1);
  ASSERT_TRUE(Gui->LastTools);
  EXPECT_EQ(Gui->LastTools->DocumentElement()->Name(), "tools");
  // A clip without a valid scale keeps the scale and adds no history entry.
  Tb->ViewClick(3);
  EXPECT_DOUBLE_EQ(w->GetProjection()->Scale(), 2000);
  EXPECT_EQ(w->MemoryItems().size(), entries + 1);
}

TEST_F(SavedViewsToolBar, DialogCommandsAndTheSettingsButton) {
  TMapWindow* w = OpenWindow();
  TViewManagerDlg dlg;
  std::vector<TViewNodeData> existing{View("Pohled č.1", DefaultViewUse, 1000), View("pohled č.3", 0, 1000)};
  dlg.SetData(WriteSavedViews(existing));
  EXPECT_FALSE(dlg.IsModified());
  EXPECT_EQ(dlg.Focused(), 0);
  EXPECT_TRUE(dlg.WindowItemEnabled(0));
  EXPECT_FALSE(dlg.WindowItemEnabled(1)) << "window 2 is not open";
  w->GetProjection()->SetProjection(96, TMapCoordF{737111, 1042222}, 3000, 0);
  w->RedrawMap();
  dlg.CreateBtnClick(0);
  EXPECT_TRUE(dlg.IsModified());
  ASSERT_EQ(dlg.Views().size(), 3u);
  const TViewNodeData& v = dlg.Views()[2];
  EXPECT_EQ(v.Caption, "Pohled č.2");
  EXPECT_EQ(v.Use, DefaultViewUse);
  EXPECT_DOUBLE_EQ(v.Scale, 3000);
  ASSERT_TRUE(v.Picture);
  EXPECT_EQ(v.Picture->Width(), 233) << "the preview as wide as the image";
  ASSERT_TRUE(v.Visibility);
  EXPECT_EQ(v.Visibility->DocumentElement()->Find("ld-item", 0)->ReadStr("tag", 0, ""), "GRF");
  EXPECT_EQ(dlg.ScaleText(), "3000");
  EXPECT_EQ(dlg.CenterText().front(), '[');
  dlg.CreateBtnClick(1);
  EXPECT_EQ(dlg.Views().size(), 3u) << "no window 2";
  // Reordering: "on" a target above goes before it, below goes after it.
  dlg.SetFocused(2);
  dlg.DropView(0, TViewManagerDlg::dmOn);
  EXPECT_EQ(dlg.Views()[0].Caption, "Pohled č.2");
  dlg.SetFocused(0);
  dlg.DropView(2, TViewManagerDlg::dmOn);
  EXPECT_EQ(dlg.Views()[2].Caption, "Pohled č.2");
  dlg.DropView(0, TViewManagerDlg::dmAbove);
  EXPECT_EQ(dlg.Views()[0].Caption, "Pohled č.2");
  dlg.CaptionEdiChange("Centrum");
  dlg.ClipClick(vuTools, true);
  dlg.ClipClick(vuClip, false);
  EXPECT_EQ(dlg.Views()[0].Caption, "Centrum");
  EXPECT_EQ(dlg.Views()[0].Use, ViewUseBit(vuVisibility) | ViewUseBit(vuTools));
  dlg.SetFocused(1);
  dlg.DeleteBtnClick();
  EXPECT_EQ(dlg.Views().size(), 2u);
  EXPECT_EQ(dlg.Focused(), 1) << "the next view takes the focus";
  const auto back = ReadSavedViews(dlg.GetData());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Caption, "Centrum");
  EXPECT_EQ(dlg.UpdateCaption(TTemplateCfg{tacCommon, "Město", ""}), "Editace uložených pohledů - společné nastavení Město");
  EXPECT_EQ(dlg.UpdateCaption(TTemplateCfg{tacPrivate, "", ""}), "Nastavení uložených pohledů");

  // The settings action runs the dialog; a confirmed one rebuilds the buttons.
  Tb->ExecuteDialog = [&](TTemplateCfg& Cfg) {
    Cfg.Data = dlg.GetData();
    return true;
  };
  Tb->UpdateControls();  // idle processing after the drawing
  Tb->ViewManagerAction()->trigger();
  // The other view left ("pohled č.3") uses nothing and gets no button.
  EXPECT_EQ(Buttons(), (std::vector<std::string>{"Centrum", "|", "Nastavení"}));
}

TEST_F(SavedViewsToolBar, AViewWithoutANameIsRefusedAtItsField) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Captions;
    bool Accepted;
    int Focused;  // the view focused after OK
  };
  const std::vector<TCase> cases = {
      {"every view named", {"Centrum", "Park"}, true, 0},
      {"an empty name", {"Centrum", ""}, false, 1},
      {"a name of blanks", {"   ", "Park"}, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TViewManagerDlg dlg;
    std::vector<TViewNodeData> views;
    for (const std::string& n : c.Captions) views.push_back(View(n, DefaultViewUse, 1000));
    dlg.SetData(WriteSavedViews(views));
    dlg.SetFocused(0);
    dlg.show();
    dlg.accept();
    EXPECT_EQ(dlg.result() == QDialog::Accepted && !dlg.isVisible(), c.Accepted);
    EXPECT_EQ(dlg.Focused(), c.Focused);
    EXPECT_EQ(dlg.CaptionErrorText(), c.Accepted ? "" : "Název pohledu musí být zadán.");
    if (!c.Accepted) {
      // A name typed into the field takes the message away and OK closes.
      dlg.CaptionEdiChange("Nový");
      EXPECT_EQ(dlg.CaptionErrorText(), "");
      dlg.accept();
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
  }
}

TEST_F(SavedViewsToolBar, RightsAndMenu) {
  Tb->RefreshRights();
  EXPECT_TRUE(Tb->ViewManagerAction()->isVisible());
  ViewCfg->Rights.clear();
  Tb->RefreshRights();
  EXPECT_FALSE(Tb->ViewManagerAction()->isVisible());
  Tb->Activate();
  EXPECT_TRUE(Gui->MainMenu("SettingsMnu")->actions().contains(Tb->ViewManagerAction()));
  EXPECT_EQ(Tb->ToolBar()->windowTitle().toStdString(), "Uložené pohledy");
}

}  // namespace
}  // namespace korvi
