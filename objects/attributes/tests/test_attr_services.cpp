// The graphic attributes frame over the program's own parts: graphic files on the embedded engine
// with a palette, a link table and point and line definitions read through the real object cache,
// a linked file whose definitions the list and the dependent number come from, and the application
// interface's registered styles and levels under the active style theme.

#include <gtest/gtest.h>

#include <QComboBox>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/attributes/T_GrfAttrAppServices.h"
#include "objects/attributes/tests/AttrFrameKit.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "ui/R_Msg.h"

// The engine's tests here run in process: no server program.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

using namespace korvi::attrtest;

class GrfAttrServices : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    RegisterNVObjectClasses();
    Cache = MakeRef<TGrfCache>();
    Cache->Activate();
    App.App->RegisterStyleTheme(1, "Základní");
    App.App->RegisterStyle(1, "Hrana", "Hrana chodníku", 2);
    App.App->RegisterLevel(apptest::Level(12, "ZEL\\Stromy"));
    TGrfAppLevelRec open = apptest::Level(13, "ZEL\\Keře");
    open.AllowEditAttributes = true;
    App.App->RegisterLevel(open);
    TGrfAttrAppHooks hooks;
    hooks.ActiveStyleTheme = [this] { return Theme; };
    hooks.AngleFormat = [] { return afGrad; };
    hooks.GUIKind = [] { return 2; };
    Services = MakeRef<TGrfAttrAppServices>(Ref<IGrfAppInterfaceEx>(App.App.get()), Ref<IGrfObjectCache>(Cache.get()), hooks);
    MakeFiles();
  }
  void TearDown() override {
    Services = nullptr;
    Cache->Deactivate();
    Cache = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  // "Park" holds a palette, a link table and definitions; "Symboly" holds other point definitions.
  void MakeFiles() {
    TJivError e;
    Ref<IGrfFile> park = TGrfFile::Open("DATA", "Park", "", true, e);
    ASSERT_TRUE(park) << e.ToString();
    Ref<TObjPalette> palette = MakeRef<TObjPalette>();
    palette->SetColorCount(3);
    palette->SetColor(2, 0xFF00FF00);
    palette->SetColorName(2, "tráva");
    palette->SetIdt(TGrfIdt::Make(130, 0, 0, 0));
    ASSERT_TRUE(park->ObjectWrite(palette, false));
    Ref<tObjLinkTable> links = MakeRef<tObjLinkTable>();
    links->LinkAdd("Symboly", "DATA", "", "Symboly");
    links->SetIdt(TGrfIdt::Make(133, 0, 0, 0));
    ASSERT_TRUE(park->ObjectWrite(links, false));
    WritePointDef(park, 9, "Keř");
    WritePointDef(park, 5, "Strom");
    Ref<TObjLineDef> line = MakeRef<TObjLineDef>();
    line->PutName("Plot");
    line->SetIdt(TGrfIdt::Make(135, 0, 0, 3));
    ASSERT_TRUE(park->ObjectWrite(line, false));
    park->Close();
    Ref<IGrfFile> symbols = TGrfFile::Open("DATA", "Symboly", "", true, e);
    ASSERT_TRUE(symbols) << e.ToString();
    WritePointDef(symbols, 40, "Koš");
    WritePointDef(symbols, 31, "Lavička");
    symbols->Close();
  }
  static void WritePointDef(const Ref<IGrfFile>& F, std::int32_t Number, const std::string& Name) {
    Ref<tObjPointDef> def = MakeRef<tObjPointDef>();
    def->PutName(Name);
    def->SetIdt(TGrfIdt::Make(134, 0, 0, Number));
    ASSERT_TRUE(F->ObjectWrite(def, false));
  }
  static TGrfAttrFile File(const std::string& Table) { return TGrfAttrFile{ltGrf, "DATA", Table, ""}; }

  apptest::TAppFixture App;
  Ref<TGrfCache> Cache;
  Ref<TGrfAttrAppServices> Services;
  std::int32_t Theme = 1;
};

TEST_F(GrfAttrServices, FilesOnTheEngineGivePaletteLinksAndDefinitions) {
  Ref<INVPalette> palette = Services->Palette(File("Park"));
  ASSERT_TRUE(palette);
  EXPECT_EQ(palette->ColorCount(), 3);
  EXPECT_EQ(palette->GetColorName(2), "tráva");
  Ref<INVLinkTable> links = Services->LinkTable(File("Park"));
  ASSERT_TRUE(links);
  EXPECT_TRUE(links->LinkExists("Symboly"));
  EXPECT_FALSE(Services->Palette(File("Symboly")));
  EXPECT_FALSE(Services->Palette(TGrfAttrFile{}));

  const std::vector<TGrfAttrDefItem> points = {{5, "Strom"}, {9, "Keř"}};
  EXPECT_EQ(Services->Definitions(File("Park"), 134), points);
  EXPECT_EQ(Services->Definitions(File("Park"), 135), std::vector<TGrfAttrDefItem>({{3, "Plot"}}));
  EXPECT_TRUE(Services->Definitions(File("Park"), 136).empty());
  EXPECT_TRUE(Services->Definitions(File("Chybí"), 134).empty());
  std::string name;
  EXPECT_TRUE(Services->DefinitionName(File("Symboly"), 134, 31, name));
  EXPECT_EQ(name, "Lavička");
  EXPECT_FALSE(Services->DefinitionName(File("Symboly"), 134, 32, name));
  EXPECT_EQ(Services->AngleFormat(), afGrad);
  EXPECT_EQ(Services->GUIKind(), 2);
}

TEST_F(GrfAttrServices, StylesAndLevelsComeFromTheApplicationUnderTheActiveTheme) {
  TStringList list;
  Services->StyleList(2, list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], "Hrana=Hrana chodníku");
  TStyleRec style;
  EXPECT_TRUE(Services->StyleFind("Hrana", 2, style));
  EXPECT_FALSE(Services->StyleFind("Hrana", 3, style));
  EXPECT_FALSE(Services->StyleFind("Jiná", 2, style));
  EXPECT_TRUE(Services->LevelGated(12));
  EXPECT_FALSE(Services->LevelGated(13));
  // Without a registered active theme every level is open.
  Theme = 4;
  EXPECT_FALSE(Services->LevelGated(12));
  Services->StyleList(2, list);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(GrfAttrServices, TheFrameShowsAndEditsDefinitionsOfTheFilesOnTheEngine) {
  TGrfAttributesFrame frame(nullptr, Ref<IGrfAttrServices>(Services.get()));
  frame.SetDatabaseName("DATA");
  frame.SetTableName("Park");
  frame.resize(420, 900);
  frame.show();
  frame.SetEditKinds(KindBit(1));
  Ref<IGrfObject> point = NewObject(1);
  point->SetLevel(13);
  point->SetAttributeByKind(akPointDefNumber, TVariant(77));
  frame.BeginUpdate();
  frame.LoadAttrFromObject(point);
  frame.EndUpdate();
  PVirtualNode link = frame.FindAttrNode(1, akPointDefLink), number = frame.FindAttrNode(1, akPointDefNumber);
  ASSERT_TRUE(link && number);
  EXPECT_TRUE(frame.ValueInRed(number));
  EXPECT_EQ(frame.ValueText(number), "77");
  frame.NodeData(number)->Value = TVariant(5);
  EXPECT_FALSE(frame.ValueInRed(number));
  EXPECT_EQ(frame.ValueText(number), "Strom");
  // Choosing the linked file picks its first definition, read from that file.
  frame.Tree()->SetFocusedNode(link);
  TGrfAttrEditLink* edit = TGrfAttrEditLink::Current(frame.Tree());
  ASSERT_NE(edit, nullptr);
  auto* links = dynamic_cast<QComboBox*>(edit->GetEditControl(0));
  ASSERT_NE(links, nullptr);
  ASSERT_EQ(links->count(), 2);
  links->setCurrentIndex(1);
  EXPECT_EQ(AttrToInt(frame.NodeData(number)->Value), 31);
  EXPECT_EQ(frame.ValueText(number), "Lavička");
  frame.Tree()->SetFocusedNode(number);
  edit = TGrfAttrEditLink::Current(frame.Tree());
  ASSERT_NE(edit, nullptr);
  auto* defs = dynamic_cast<QComboBox*>(edit->GetEditControl(0));
  ASSERT_EQ(defs->count(), 2);
  EXPECT_EQ(defs->currentText().toStdString(), "Lavička (31)");
  bool changed = false;
  frame.SaveAttrToObject(point, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(AttrToText(point->GetAttributeByKind(akPointDefLink)), "Symboly");
  EXPECT_EQ(AttrToInt(point->GetAttributeByKind(akPointDefNumber)), 31);
  // A gated level loads only descriptions.
  TGrfAttributesFrame gated(nullptr, Ref<IGrfAttrServices>(Services.get()));
  gated.SetEditKinds(KindBit(1));
  Ref<IGrfObject> tree = NewObject(1);
  tree->SetLevel(12);
  gated.LoadAttrFromObject(tree);
  EXPECT_EQ(gated.NodeData(gated.FindAttrNode(1, akPointRotation))->State, asiEquivalent);
  EXPECT_EQ(gated.NodeData(gated.FindAttrNode(1, akPointDefNumber))->State, asiDisabled);
}

}  // namespace
}  // namespace korvi
