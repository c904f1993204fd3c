// The preset toolbar offscreen with real clicks: its buttons built from a preset document (groups
// as drop-down menus, modes with the hints that say why a mode cannot be used, separators, the
// template submenu), the icons made 32 pixels at most, a click that ends the running editing and
// starts the creation through the vector layer with the preset's kind, level and attributes, the
// creation along streets, the second click that ends it, the setting whose right is asked again
// when it runs, and the configuration that keeps the chosen template.

#include <QBuffer>

#include <map>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "base/R_Conv.h"
#include "base/R_GlobalFlags.h"
#include "layers/grf/appinterface/R_PresetCaption.h"
#include "modes/edit/T_PresetCreate.h"
#include "modes/edit/Tb_PresetCreate.h"
#include "modes/edit/tests/LevelTestKit.h"
#include "objects/R_ObjFactory.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_Template.h"
#include "shell/gui/MapGUI.h"

namespace korvi {
namespace {

using namespace leveltest;

std::string PngText(int W, int H) {
  QImage image(W, H, QImage::Format_ARGB32);
  image.fill(QColor(200, 30, 30));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return EncodeBinToText(bytes.constData(), static_cast<int>(bytes.size()));
}

std::unique_ptr<TPresetCreateNode> PresetMode(const std::string& Caption, int Kind, std::uint16_t Level,
                                              std::uint8_t Create = pctGraphic) {
  auto n = std::make_unique<TPresetCreateNode>();
  n->ItemType = pitMode;
  n->Caption = Caption;
  n->CreateType = Create;
  n->GrfObject = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(Kind)));
  n->GrfObject->SetLevel(Level);
  return n;
}

// Level 1 takes points and areas, level 2 lines only; level 12 is missing in the active file.
class PresetToolBar : public TLevelFixture {
protected:
  void SetUp() override {
    TLevelFixture::SetUp();
    SetLevels("PARK", {{1, "Stromy"}, {2, "Cesty"}});
    Env = MakeRef<apptest::TEnvDouble>();
    App = MakeRef<apptest::TTestApp>(Env);
    App->RegisterLevelSections({{"ZEL", "Zeleň", "PARK"}});
    TGrfAppLevelRec l1;
    l1.Section = "ZEL";
    l1.Number = 1;
    l1.Name = "Stromy";
    l1.Kinds = TDroKinds((1u << 1) | (1u << 3));
    TGrfAppLevelRec l2;
    l2.Section = "ZEL";
    l2.Number = 2;
    l2.Name = "Cesty";
    l2.Kinds = TDroKinds(1u << 2);
    App->RegisterLevels({l1, l2});
    Layer->AppI = App;
    ViewCfg->Rights.insert(TTbPresetCreate::SettingRight);

    TPresetNodes tree;
    auto group = std::make_unique<TPresetCreateNode>();
    group->ItemType = pitGroup;
    group->Caption = "Stromy";
    auto lipa = PresetMode("Lípa", 1, 1);
    lipa->GrfObject->SetAttributeByKind(akPointRotation, TVariant(1.25));
    group->AddChild(std::move(lipa));
    group->AddChild(PresetMode("Záhon", 3, 1));
    tree.push_back(std::move(group));
    auto sep = std::make_unique<TPresetCreateNode>();
    sep->ItemType = pitSeparator;
    tree.push_back(std::move(sep));
    tree.push_back(PresetMode("Chodník", 2, 2, pctByStn));
    tree.push_back(PresetMode("Ztracená", 1, 12));
    tree.push_back(PresetMode("Bod na cestě", 1, 2));
    Doc = PresetDocumentText(PresetTreeDocument(tree));
    // The icon of "Chodník" is larger than a button.
    Ref<TXmlDocument> doc = PresetDocumentFromText(Doc);
    doc->DocumentElement()->GetChildNodes(2)->WriteStr("glyph", PngText(48, 48));
    Doc = PresetDocumentText(doc);

    Bar = std::make_unique<TTbPresetCreate>(Main.get());
    Bar->Init();
    Bar->SetProperties();
    Gui->ToolBars.push_back(Bar.get());
    TTemplateCfg cfg;
    cfg.Make(tacCommon, "Park", Doc);
    Bar->SetCfg(cfg);
    Bar->RebuildItems();
    Bar->RefreshRights();
    Bar->ToolBar()->show();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    Bar.reset();
    TTbPresetCreate::EditSetting = nullptr;
    TLevelFixture::TearDown();
  }
  QAction* Mode(const std::string& Caption) {
    for (QAction* a : Bar->ModeItems())
      if (a->text().toStdString() == Caption) return a;
    ADD_FAILURE() << Caption;
    return nullptr;
  }
  // A real click: the toolbar's button, or the item of the group's drop-down menu.
  void Click(QAction* A) {
    ASSERT_NE(A, nullptr);
    if (QWidget* button = Bar->ToolBar()->widgetForAction(A)) {
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
    auto* menu = qobject_cast<QMenu*>(A->parent());
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(10, 10));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(A).center());
  }
  std::vector<std::string> TopItems() {
    std::vector<std::string> r;
    for (QAction* a : Bar->ToolBar()->actions()) {
      if (a->isSeparator()) {
        r.push_back("|");
        continue;
      }
      std::string s = a->text().toStdString();
      if (a->menu()) {
        s += "{";
        for (QAction* m : a->menu()->actions()) s += m->text().toStdString() + ";";
        s += "}";
      }
      if (!a->isEnabled()) s += "(off)";
      r.push_back(s);
    }
    return r;
  }
  std::string Section(const std::string& Name) { return "GrfCreationAttribs\\Map" + Name; }
  // A new session store (the real one: the creation attributes are written through its
  // configuration side).
  void NewDyn() {
    Dyn = NewMapCfgStorage();
    Reg->SetCfg(MakeRef<TCfgMgr>(Ref<IMapCfgStorage>(Dyn)));
  }

  Ref<apptest::TEnvDouble> Env;
  Ref<apptest::TTestApp> App;
  std::string Doc;
  Ref<IMapCfgStore> Dyn;
  std::unique_ptr<TTbPresetCreate> Bar;
};

TEST_F(PresetToolBar, ButtonsFollowTheDocument) {
  EXPECT_EQ(Bar->ToolBar()->windowTitle().toStdString(), "Přednastavená tvorba");
  EXPECT_EQ(TopItems(), (std::vector<std::string>{"Stromy{Lípa;Záhon;}", "|", "Chodník", "Ztracená(off)",
                                                  "Bod na cestě(off)", "|", "Park{}"}));
  struct Case {
    const char* Caption;
    int Tag;
    bool Enabled;
    const char* Hint;
    int Image;
  };
  const Case cases[] = {
      {"Lípa", 0, true, "Název: Lípa\rDruh: Bod\rVrstva: 1", 165},
      {"Záhon", 1, true, "Název: Záhon\rDruh: Plocha\rVrstva: 1", 167},
      {"Chodník", 2, true, "Název: Chodník\rDruh: Linie\rVrstva: 2", 0},
      {"Ztracená", 3, false,
       "%LOGTEXT:Vrstva č. 12 neexistuje ve vybraném aktivním souboru!\\Název: Ztracená<BR>Druh: Bod<BR>Vrstva: 12", 165},
      {"Bod na cestě", 4, false,
       "%LOGTEXT:Vrstva č. 2 nedovoluje tvorbu objektu druhu Bod!\\Název: Bod na cestě<BR>Druh: Bod<BR>Vrstva: 2", 165},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    QAction* a = Mode(c.Caption);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->property("Tag").toInt(), c.Tag);
    EXPECT_EQ(a->isEnabled(), c.Enabled);
    EXPECT_EQ(a->toolTip().toStdString(), c.Hint);
    EXPECT_EQ(a->property("ImageIndex").toInt(), c.Image);
    // The item leads back to its element.
    Ref<IXmlNode> m = Bar->FindModeNode(Bar->XmlCfg()->DocumentElement(), a);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ReadStr("caption", 0, ""), c.Caption);
  }
  // The 48 x 48 icon is drawn at 32 x 32 and stays resized in the shown document only.
  EXPECT_EQ(Mode("Chodník")->property("IconSize").toSize(), QSize(32, 32));
  Ref<IGdiPicture> kept = PresetGlyphFromText(
      Bar->FindModeNode(Bar->XmlCfg()->DocumentElement(), Mode("Chodník"))->ReadStr("glyph", 0, ""));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Width(), 32);
  EXPECT_EQ(Bar->Cfg().Data, Doc);
  EXPECT_EQ(Bar->ToolBar()->actions()[0]->property("ImageIndex").toInt(), PresetGroupImage);

  // An empty setting shows only the separator and the submenu "Bez názvu"; without "Výběr
  // šablon" the submenu is hidden and the separator stays.
  Bar->SetCfg(TTemplateCfg{});
  Bar->RebuildItems();
  EXPECT_EQ(TopItems(), (std::vector<std::string>{"|", "Bez názvu{}"}));
  Bar->VisibleSettingItemMnu()->trigger();
  EXPECT_FALSE(Bar->TemplateItem()->isVisible());
  EXPECT_TRUE(Bar->ToolBar()->actions()[0]->isVisible());
}

TEST_F(PresetToolBar, AClickStartsTheCreationWithThePresetsAttributes) {
  struct Case {
    const char* Caption;
    std::vector<std::string> Actions;
    int Kind, Level;
    bool AttributesStored;
  };
  const Case cases[] = {
      {"Lípa", {"GrfCreation"}, 1, 1, true},
      {"Záhon", {"GrfCreation"}, 3, 1, true},
      {"Chodník", {"CreationByStn"}, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    NewDyn();
    Layer->Actions.clear();
    LayerCfg()->SetActiveLevel(2);
    LayerCfg()->SetActiveKind(2);
    // An area being edited is ended first.
    Omd->Active = omEditArea;
    Click(Mode(c.Caption));
    EXPECT_EQ(Omd->Active, omNone);
    EXPECT_EQ(Layer->Actions, c.Actions);
    EXPECT_EQ(LayerCfg()->ActiveKind(), c.Kind);
    EXPECT_EQ(LayerCfg()->ActiveLevel(), c.Level);
    EXPECT_EQ(PresetCaptionFromText(Dyn->ReadString(Section(""), "LastPresetCaption", "")), c.Caption);
    EXPECT_TRUE(Mode(c.Caption)->isChecked());
    EXPECT_EQ(Dyn->ExistsSection(Section("\\" + DroKindName(c.Kind))), c.AttributesStored);
    EXPECT_EQ(Dyn->KeyExists(Section(""), "LastKind"), c.AttributesStored);
    if (c.AttributesStored) {
      EXPECT_EQ(Dyn->ReadInteger(Section(""), "LastKind", 0), c.Kind);
    }
  }
  // The attributes stored are the preset's: the turned point.
  NewDyn();
  Click(Mode("Lípa"));  // the checked preset: ends the creation, starts none
  Click(Mode("Lípa"));
  Ref<IGrfObject> read = QueryInterface<IGrfObject>(CreateMapObjectByKind(1));
  TGrfAttrFamilies all;
  all.set();
  read->LoadAttributes(Ref<ICfgStorage>(Dyn), Section("\\Bod"), all);
  EXPECT_EQ(Layer->Actions.back(), "GrfCreation");
  EXPECT_DOUBLE_EQ(read->GetAttributeByKind(akPointRotation).AsDouble(), 1.25);
}

TEST_F(PresetToolBar, SecondClickEndsAndARefusingModeChangesNothing) {
  Click(Mode("Záhon"));
  ASSERT_EQ(Layer->Actions, (std::vector<std::string>{"GrfCreation"}));
  Omd->Active = omEditArea;  // the creation runs
  Click(Mode("Záhon"));
  EXPECT_FALSE(Mode("Záhon")->isChecked());
  EXPECT_EQ(Omd->Active, omNone);
  EXPECT_EQ(Layer->Actions, (std::vector<std::string>{"GrfCreation"})) << "no second creation";

  // A mode that cannot be ended: the click leaves the buttons and the layer alone.
  Omd->Active = omIdent;
  Omd->RefuseDeactivate = true;
  Click(Mode("Lípa"));
  EXPECT_FALSE(Mode("Lípa")->isChecked());
  EXPECT_EQ(Layer->Actions.size(), 1u);
  Omd->RefuseDeactivate = false;

  // Clicking another preset moves the check; a finished creation releases it.
  Click(Mode("Lípa"));
  Omd->Active = omEditPoint;
  Click(Mode("Záhon"));
  EXPECT_FALSE(Mode("Lípa")->isChecked());
  EXPECT_TRUE(Mode("Záhon")->isChecked());
  Omd->Active = omEditArea;
  Bar->UpdateControls();
  EXPECT_TRUE(Mode("Záhon")->isChecked());
  Omd->Active = omNone;
  Bar->UpdateControls();
  EXPECT_FALSE(Mode("Záhon")->isChecked());
}

TEST_F(PresetToolBar, TheSettingAsksItsRightWhenItRuns) {
  int edits = 0;
  TTbPresetCreate::EditSetting = [&](TTemplateCfg& Cfg) {
    ++edits;
    Cfg.Make(tacPrivate, "Moje", PresetDocumentText(PresetTreeDocument([] {
               TPresetNodes t;
               t.push_back(PresetMode("Jediná", 2, 2));
               return t;
             }())));
    return true;
  };
  EXPECT_TRUE(Bar->SettingAction()->isVisible());
  EXPECT_TRUE(Bar->SettingAction()->isEnabled());
  // The right is taken while the command is shown.
  ViewCfg->Rights.erase(TTbPresetCreate::SettingRight);
  {
    TSilentModeScope loud(false);
    TBoxAnswers boxes;
    Bar->SettingAction()->trigger();
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Nemáte oprávnění k nastavení přednastavené tvorby"}));
  }
  EXPECT_EQ(edits, 0);
  EXPECT_FALSE(Bar->SettingAction()->isVisible());
  ViewCfg->Rights.insert(TTbPresetCreate::SettingRight);
  Bar->RefreshRights();
  // While a long process runs the setting rests.
  SetGlobalFlag(gfProcessRunning);
  Bar->UpdateControls();
  EXPECT_FALSE(Bar->SettingAction()->isEnabled());
  ClearGlobalFlag(gfProcessRunning);
  Bar->UpdateControls();
  Bar->SettingAction()->trigger();
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(Bar->Cfg().Name, "Moje");
  EXPECT_EQ(TopItems(), (std::vector<std::string>{"Jediná", "|", "Moje{}"}));
  // A refused editor leaves everything as it was.
  TTbPresetCreate::EditSetting = [&](TTemplateCfg& Cfg) {
    Cfg.Name = "jiná";
    return false;
  };
  Bar->SettingAction()->trigger();
  EXPECT_EQ(Bar->Cfg().Name, "Moje");
}

TEST_F(PresetToolBar, ConfigurationKeepsTheTemplateAndTheDisplay) {
  Bar->VisibleModeCaptionMnu()->setChecked(true);
  Bar->VisibleSettingItemMnu()->setChecked(false);
  Bar->SaveConfiguration(Cfg, "ToolBars\\TTbPresetCreate");
  EXPECT_TRUE(Cfg->ReadBool("ToolBars\\TTbPresetCreate", "VisibleModeCaption", false));
  auto other = std::make_unique<TTbPresetCreate>(Main.get());
  other->Init();
  other->LoadConfiguration(Cfg, "ToolBars\\TTbPresetCreate");
  EXPECT_TRUE(other->VisibleModeCaptionMnu()->isChecked());
  EXPECT_FALSE(other->VisibleSettingItemMnu()->isChecked());
  EXPECT_EQ(other->Cfg().Name, "Park");
  EXPECT_EQ(other->Cfg().Access, tacCommon);
  EXPECT_EQ(other->Cfg().Data, Doc);
  other->RebuildItems();
  EXPECT_EQ(other->ModeItems().size(), 5u);
  EXPECT_FALSE(other->TemplateItem()->isVisible());
  auto* b = qobject_cast<QToolButton*>(other->ToolBar()->widgetForAction(other->ModeItems()[2]));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  // Rights: the setting's right registered for users.
  std::vector<std::string> rights;
  Bar->RegisterRights([&](const std::string& K, const std::string& C, TSystemGroup G) {
    rights.push_back(K + "|" + C + "|" + std::to_string(G));
  });
  EXPECT_EQ(rights, (std::vector<std::string>{"Settings\\PresetCreate|Nastavení\\Přednastavená tvorba|1"}));
}

// The template store: templates by access and name.
class TPresetStore : public virtual ITemplateMgr, public virtual TInterfacedObject {
public:
  std::map<std::pair<int, std::string>, std::string> Templates;
  void Activate() override {}
  void Deactivate() override {}
  void RegisterRights(const Ref<IRightsReg>&) override {}
  bool HasRight(TTemplateMode, TTemplateAccess) override { return true; }
  bool HasRight(TTemplateMode) override { return true; }
  bool Exists(TTemplateMode, const std::string&, TTemplateAccess A, const std::string& N) override {
    return Templates.count({A, N}) > 0;
  }
  bool Read(TTemplateMode M, const std::string&, TTemplateAccess A, const std::string& N, std::string& D) override {
    auto it = Templates.find({A, N});
    if (M != tmPresetCreate || it == Templates.end()) return false;
    D = it->second;
    return true;
  }
  bool Read(TTemplateMode M, const std::string& G, TTemplateCfg& T) override { return Read(M, G, T.Access, T.Name, T.Data); }
  bool Write(TTemplateMode, const std::string&, TTemplateAccess, const std::string&, const std::string&, bool) override {
    return false;
  }
  bool Delete(TTemplateMode, const std::string&, TTemplateAccess, const std::string&) override { return false; }
  void ListNames(TTemplateMode M, const std::string&, TTemplateAccess A, TStringList& Names) override {
    if (M != tmPresetCreate) return;
    for (const auto& [key, data] : Templates)
      if (key.first == A) Names.Add(key.second);
  }
  int Count(TTemplateMode, const std::string&, TTemplateAccess) override { return static_cast<int>(Templates.size()); }
  std::string Default(TTemplateMode, const std::string&) override { return {}; }
  std::string DefaultFactory(TTemplateMode, const std::string&) override { return {}; }
  void RegisterTemplate(TTemplateMode, const std::string&, const std::string&, const std::string&, bool) override {}
};

// The level toolbars' registry that also offers the tables' managers (the template store).
class TPresetRegistry : public TLevelRegistry, public virtual ITableMgrs {
public:
  Ref<IjivManager> JIV() override { return nullptr; }
  Ref<IAsc> ASC() override { return nullptr; }
  Ref<ISysAdminMgr> SysAdmin() override { return TObjServicesSlots::SysAdmin(); }
  Ref<IArchiveMgr> Archive() override { return nullptr; }
  Ref<IGrfAppCodeBooks> GrfApp() override { return nullptr; }
  bool ActiveMapRect(TMapRectF&) override { return false; }
  Ref<ITemplateMgr> Template() override { return Store; }
  Ref<TPresetStore> Store = MakeRef<TPresetStore>();
};

class PresetTemplates : public PresetToolBar {
protected:
  Ref<TMapViewMgrsSlots> NewRegistry() override {
    Reg2 = MakeRef<TPresetRegistry>();
    Both = Reg2;
    Cache = MakeRef<TLevelCacheDouble>();
    Both->SetGRFCache(Ref<IGRFCache>(Cache));
    LayerMgr = MakeRef<TLayerMgrDouble>();
    Layer = MakeRef<TLevelLayer>();
    Layer->RealCfg = Ref<TLayerGrfCfg>(new TLayerGrfCfg(Host));
    Host.Cfg = Layer->RealCfg.get();
    Layer->RealCfg->FileAdd(true, "PARK", "");
    Layer->RealCfg->SetActiveFileIndex(0);
    LayerMgr->Layer = Layer;
    Both->SetLayers(Ref<ILayerMgr>(LayerMgr));
    return Both;
  }
  Ref<TPresetRegistry> Reg2;
};

TEST_F(PresetTemplates, TheTemplateSubmenuChoosesAnotherTemplate) {
  TPresetNodes one;
  one.push_back(PresetMode("Společná", 3, 1));
  Reg2->Store->Templates[{tacCommon, "Obec"}] = PresetDocumentText(PresetTreeDocument(one));
  Reg2->Store->Templates[{tacPrivate, "Moje"}] = "";
  QMenu* menu = Bar->TemplateItem()->menu();
  ASSERT_NE(menu, nullptr);
  menu->popup(QPoint(10, 10));
  std::vector<std::string> items;
  for (QAction* a : menu->actions())
    items.push_back(a->isSeparator() ? "|" : a->text().toStdString() + "/" + std::to_string(a->property("ImageIndex").toInt()));
  EXPECT_EQ(items, (std::vector<std::string>{"Obec/127", "|", "Moje/126", "|", "Upravit šablonu Park .../0"}));
  // A click on the common template shows it.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[0]).center());
  EXPECT_EQ(Bar->Cfg().Name, "Obec");
  EXPECT_EQ(Bar->Cfg().Access, tacCommon);
  EXPECT_EQ(TopItems(), (std::vector<std::string>{"Společná", "|", "Obec{}"}));
  // A template that cannot be read leaves the buttons as they were.
  Bar->TemplateItemClick(tacPrivate, "Není");
  EXPECT_EQ(Bar->Cfg().Name, "Obec");
  EXPECT_EQ(TopItems(), (std::vector<std::string>{"Společná", "|", "Obec{}"}));
}

}  // namespace
}  // namespace korvi
