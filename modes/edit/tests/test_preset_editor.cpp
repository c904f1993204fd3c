// The preset editor offscreen with real key and mouse events: adding groups, modes and separators
// where the focus says, the add command repeating the last choice, the creation type of the level,
// the kind reset when a level does not offer it, deleting with the focus rule, the status count,
// the caption, loading and writing the tree, copy and paste through the clipboard, a newer version
// refused, and icons loaded at most 32 pixels and saved inside the chosen folder whatever the
// captions say.

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "modes/edit/Dlg_PresetEditor.h"
#include "modes/edit/tests/LevelTestKit.h"
#include "objects/R_ObjFactory.h"
#include "objects/R_GrfAttr.h"
#include "objects/dialogs/Dlg_DefAttr.h"
#include "ui/R_Progress.h"

namespace korvi {
namespace {

using namespace leveltest;
namespace fs = std::filesystem;

// The editor with the file and folder answers a test gives.
class TEditorUnderTest : public TfrmPresetCreate {
public:
  using TfrmPresetCreate::TfrmPresetCreate;
  std::string IconFile, IconFolder;

protected:
  bool AskIconFile(std::string& FileName) override {
    FileName = IconFile;
    return !IconFile.empty();
  }
  bool AskIconFolder(std::string& Folder) override {
    Folder = IconFolder;
    return !IconFolder.empty();
  }
};

std::string PngBytes(int W, int H) {
  QImage image(W, H, QImage::Format_ARGB32);
  image.fill(QColor(0, 90, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The work file has levels 1 (graphic creation only), 2 (only along streets), 3 (neither) and 4
// (both; areas only); level 5 does not permit presets.
class PresetEditor : public TLevelFixture {
protected:
  void SetUp() override {
    TLevelFixture::SetUp();
    SetLevels("PARK", {{1, "Stromy"}, {2, "Ulice"}, {3, "Archiv"}, {4, "Záhony"}, {5, "Zakázaná"}});
    Layer->Levels = MakeRef<TObjLevels>();
    for (auto [n, name] : std::vector<std::pair<int, std::string>>{
             {1, "Stromy"}, {2, "Ulice"}, {3, "Archiv"}, {4, "Záhony"}, {5, "Zakázaná"}})
      Layer->Levels->AddLevel(static_cast<std::uint16_t>(n), name);
    Env = MakeRef<apptest::TEnvDouble>();
    App = MakeRef<apptest::TTestApp>(Env);
    App->RegisterLevelSections({{"ZEL", "Zeleň", "PARK"}});
    auto level = [](std::uint16_t N, std::initializer_list<TDBAction> Permit, TDroKinds Kinds) {
      TGrfAppLevelRec r;
      r.Section = "ZEL";
      r.Number = N;
      r.Name = "L" + std::to_string(N);
      r.Kinds = Kinds;
      for (TDBAction a : Permit) r.PermitActions.set(a);
      return r;
    };
    const TDroKinds all = 0x2FE;
    App->RegisterLevels({level(1, {dbaPresetCreate, dbaCreate}, all), level(2, {dbaPresetCreate, dbaCreateByStn}, all),
                         level(3, {dbaPresetCreate}, all),
                         level(4, {dbaPresetCreate, dbaCreate, dbaCreateByStn}, TDroKinds(1u << 3)),
                         level(5, {dbaCreate}, all)});
    Layer->AppI = App;
    Host.LevelKinds = {{4, TDroKinds(1u << 3)}};
    LayerCfg()->SetActiveLevel(1);
    LayerCfg()->SetActiveKind(1);
    Dlg = std::make_unique<TEditorUnderTest>(Main.get());
    Dlg->show();
  }
  void TearDown() override {
    Dlg.reset();
    TLevelFixture::TearDown();
  }
  void Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QApplication::setActiveWindow(Dlg.get());
    Dlg->Tree()->setFocus();
    QTest::keyClick(Dlg->Tree(), static_cast<Qt::Key>(K), M);
  }
  // A button of the tools, or an item of the add command's submenu.
  void Button(QAction* A) {
    QWidget* b = Dlg->Tools()->widgetForAction(A);
    if (!b) {
      QMenu* menu = Dlg->AddAct()->menu();
      ASSERT_TRUE(menu->actions().contains(A)) << A->objectName().toStdString();
      menu->popup(QPoint(10, 10));
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(A).center());
      return;
    }
    ASSERT_TRUE(b->isEnabled()) << A->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  void ClickRow(QTreeWidgetItem* Item, Qt::KeyboardModifiers M = Qt::NoModifier) {
    const QRect r = Dlg->Tree()->visualItemRect(Item);
    QTest::mouseClick(Dlg->Tree()->viewport(), Qt::LeftButton, M, r.center());
  }
  // The tree as "type:caption[kind/level]create", children in braces; the focused row marked "*".
  std::string Shape(QTreeWidgetItem* Parent = nullptr) {
    if (!Parent) Parent = Dlg->Tree()->invisibleRootItem();
    std::string s;
    for (int i = 0; i < Parent->childCount(); ++i) {
      auto* it = static_cast<TPresetTreeItem*>(Parent->child(i));
      if (it == Dlg->Focused()) s += "*";
      s += std::to_string(it->Data.ItemType) + ":" + it->Data.Caption;
      if (it->Data.GrfObject)
        s += "[" + std::to_string(it->Data.GrfObject->Kind()) + "/" + std::to_string(it->Data.GrfObject->Level()) + "]" +
             std::to_string(it->Data.CreateType);
      if (it->Data.ItemType == pitGroup) s += "{" + Shape(it) + "}";
      s += ";";
    }
    return s;
  }
  std::string Status() { return Dlg->StatusText()->text().toStdString(); }

  Ref<apptest::TEnvDouble> Env;
  Ref<apptest::TTestApp> App;
  std::unique_ptr<TEditorUnderTest> Dlg;
};

TEST_F(PresetEditor, AddingFollowsTheFocusAndTheLastChoice) {
  EXPECT_EQ(Dlg->windowTitle().toStdString(), "Editace přednastavené tvorby");
  std::vector<std::string> levels;
  for (int i = 0; i < Dlg->LevelCombo()->count(); ++i) levels.push_back(Dlg->LevelCombo()->itemText(i).toStdString());
  EXPECT_EQ(levels, (std::vector<std::string>{"1 Stromy", "2 Ulice", "3 Archiv", "4 Záhony"}))
      << "only the levels that permit presets";
  // Ins adds a mode (the first choice) at the top level with the active kind and level.
  Key(Qt::Key_Insert);
  EXPECT_EQ(Shape(), "*1:[1/1]0;");
  Button(Dlg->AddFolderAct());  // a group after the mode
  EXPECT_EQ(Shape(), "1:[1/1]0;*0:Skupina{};");
  // Into a focused group: the last child, and the group opens. Ins now repeats "Skupina".
  Key(Qt::Key_Insert);
  EXPECT_EQ(Shape(), "1:[1/1]0;0:Skupina{*0:Skupina{};};");
  ASSERT_NE(Dlg->Tree()->topLevelItem(1), nullptr);
  EXPECT_TRUE(Dlg->Tree()->topLevelItem(1)->isExpanded());
  Key(Qt::Key_Insert, Qt::ShiftModifier);  // a separator, and Ins repeats it
  Key(Qt::Key_Insert);
  EXPECT_EQ(Shape(), "1:[1/1]0;0:Skupina{0:Skupina{2:Oddělovač;*2:Oddělovač;};};");
  EXPECT_EQ(Dlg->AddAct()->property("Tag").toInt(), 2);
  EXPECT_EQ(Status(), "Počet režimů tvorby: 1");
  Key(Qt::Key_Insert, Qt::ControlModifier);  // a mode after the focused separator
  EXPECT_EQ(Status(), "Počet režimů tvorby: 2") << "modes inside groups count";
}

TEST_F(PresetEditor, TheLevelDecidesTheCreationTypeAndTheKind) {
  struct Case {
    std::uint16_t Level;
    int Create;
    bool Choice;
  };
  const Case cases[] = {{1, 0, false}, {2, 1, false}, {3, 0, false}, {4, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Level);
    LayerCfg()->SetActiveLevel(c.Level);
    Dlg = std::make_unique<TEditorUnderTest>(Main.get());
    Dlg->show();
    Key(Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_NE(Dlg->Focused(), nullptr);
    EXPECT_EQ(Dlg->Focused()->Data.CreateType, c.Create);
    EXPECT_EQ(Dlg->GrfCreateRadio()->isEnabled(), c.Choice);
    EXPECT_EQ(Dlg->ByStnRadio()->isChecked(), c.Create == 1);
  }
  // A point mode moved to level 4, which offers areas only: the kind becomes the area, with an
  // area's default attributes, and the creation type follows the level.
  LayerCfg()->SetActiveLevel(1);
  Dlg = std::make_unique<TEditorUnderTest>(Main.get());
  Dlg->show();
  Key(Qt::Key_Insert, Qt::ControlModifier);
  Dlg->Focused()->Data.GrfObject->SetAttributeByKind(akPointRotation, TVariant(2.0));
  QComboBox* level = Dlg->LevelCombo();
  level->setCurrentIndex(level->findData(4));
  emit level->activated(level->currentIndex());
  EXPECT_EQ(Shape(), "*1:[3/4]0;");
  EXPECT_EQ(Dlg->KindCombo()->currentText().toStdString(), "Plocha");
  EXPECT_TRUE(Dlg->GrfCreateRadio()->isEnabled());
  QTest::mouseClick(Dlg->ByStnRadio(), Qt::LeftButton);
  EXPECT_EQ(Dlg->Focused()->Data.CreateType, 1);
  // The caption edit renames the row.
  QTest::keyClicks(Dlg->CaptionEdit(), "Zahon 2");
  EXPECT_EQ(Shape(), "*1:Zahon 2[3/4]1;");
}

TEST_F(PresetEditor, DeletingFocusesTheNearestUnselectedSibling) {
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Insert, Qt::ShiftModifier);
  for (int i = 0; i < 4; ++i) static_cast<TPresetTreeItem*>(Dlg->Tree()->topLevelItem(i))->Data.Caption = std::to_string(i);
  // The last two selected, the focus on the third: the second is focused afterwards.
  ClickRow(Dlg->Tree()->topLevelItem(2));
  ClickRow(Dlg->Tree()->topLevelItem(3), Qt::ControlModifier);
  ClickRow(Dlg->Tree()->topLevelItem(2), Qt::ControlModifier);
  ClickRow(Dlg->Tree()->topLevelItem(2), Qt::ControlModifier);
  ASSERT_EQ(Dlg->Tree()->selectedItems().size(), 2);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Shape(), "2:0;*2:1;");
  // All children of a group deleted: no focus.
  Dlg->SetTemplateData("");
  Button(Dlg->AddFolderAct());
  Key(Qt::Key_Insert, Qt::ControlModifier);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Shape(), "0:Skupina{};");
  EXPECT_EQ(Dlg->Focused(), nullptr);
  EXPECT_FALSE(Dlg->DeleteAct()->isEnabled());
  EXPECT_EQ(Status(), "Počet režimů tvorby: 0");
}

TEST_F(PresetEditor, TreeLoadsWritesCopiesAndPastes) {
  Key(Qt::Key_Insert, Qt::ControlModifier);
  Button(Dlg->AddFolderAct());
  Key(Qt::Key_Insert, Qt::ControlModifier);  // a mode inside the group
  const std::string text = Dlg->GetTemplateData();
  Dlg->SetTemplateData(text);
  EXPECT_EQ(Shape(), "*1:[1/1]0;0:Skupina{1:[1/1]0;};");
  EXPECT_EQ(Dlg->GetTemplateData(), text);
  EXPECT_EQ(Status(), "Počet režimů tvorby: 2");

  // Copy the group with its own child, paste after the focused mode: the child comes twice.
  ClickRow(Dlg->Tree()->topLevelItem(1));
  Dlg->Tree()->topLevelItem(1)->setExpanded(true);
  ClickRow(Dlg->Tree()->topLevelItem(1)->child(0), Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  ClickRow(Dlg->Tree()->topLevelItem(0));
  EXPECT_TRUE(Dlg->PasteAct()->isEnabled());
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Shape(), "*1:[1/1]0;0:Skupina{1:[1/1]0;};1:[1/1]0;0:Skupina{1:[1/1]0;};");
  EXPECT_EQ(Status(), "Počet režimů tvorby: 4");

  // A newer version: the message, an empty tree, and a paste of it inserts nothing.
  TSilentModeScope loud(false);
  {
    TBoxAnswers boxes;
    Dlg->SetTemplateData("<?xml version=\"1.0\"?>\r\n<preset-create version=\"2\"><mode/></preset-create>\r\n");
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{PresetNewerVersionText});
    EXPECT_EQ(Shape(), "");
  }
  {
    TBoxAnswers boxes;
    Dlg->SetTemplateData("<?xml version=\"1.0\"?>\r\n<jiny-koren version=\"1\"><mode/></jiny-koren>\r\n");
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Invalid XML structure!"});
  }
  {
    TBoxAnswers boxes;
    Ref<TXmlDocument> newer = NewPresetDocument();
    newer->DocumentElement()->SetAttributes("version", TVariant(2));
    newer->DocumentElement()->Write("mode", TVariant::Null())->WriteStr("caption", "x");
    PresetCopyToClipboard(newer);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{PresetNewerVersionText});
    EXPECT_EQ(Shape(), "");
  }
}

TEST_F(PresetEditor, MapObjectsPasteAsModesAndTypingRenames) {
  Button(Dlg->AddFolderAct());
  Key(Qt::Key_Insert, Qt::ShiftModifier);  // a separator after the group... inside it
  ClickRow(Dlg->Tree()->topLevelItem(0));
  // The clipboard's objects: levels (no drawable kind, skipped), a point on level 2 and an area
  // on level 1.
  auto objects = MakeRef<TMapObjects>();
  objects->Add(CreateMapObjectByKind(128));
  Ref<IGrfObject> point = QueryInterface<IGrfObject>(CreateMapObjectByKind(1));
  point->SetLevel(2);
  objects->Add(Ref<IMapObject>(point));
  Ref<IGrfObject> area = QueryInterface<IGrfObject>(CreateMapObjectByKind(3));
  area->SetLevel(1);
  objects->Add(Ref<IMapObject>(area));
  ASSERT_TRUE(objects->CopyToClipBoard());
  Dlg->RefreshControls();
  ASSERT_TRUE(Dlg->PasteAct()->isEnabled());
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Shape(), "*0:Skupina{2:Oddělovač;1:[1/2]1;1:[3/1]0;};") << "into the focused group, in order";
  auto* pasted = static_cast<TPresetTreeItem*>(Dlg->Tree()->topLevelItem(0)->child(1));
  EXPECT_NE(pasted->Data.GrfObject.get(), point.get()) << "a copy";
  EXPECT_EQ(Status(), "Počet režimů tvorby: 2");

  // An interrupted paste keeps the rows inserted so far.
  Dlg->SetTemplateData("");
  int inserted = 0;
  auto conn = QObject::connect(Dlg->Tree()->model(), &QAbstractItemModel::rowsInserted, [&] {
    if (++inserted == 1) ProgressInterrupt();
  });
  Key(Qt::Key_V, Qt::ControlModifier);
  QObject::disconnect(conn);
  EXPECT_EQ(Shape(), "1:[1/2]1;") << "the area after the interruption is not pasted";
  Dlg->SetTemplateData("");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Shape(), "1:[1/2]1;1:[3/1]0;") << "the next paste runs whole";
  pasted = nullptr;
  ClickRow(Dlg->Tree()->topLevelItem(0));
  pasted = static_cast<TPresetTreeItem*>(Dlg->Tree()->topLevelItem(0));

  // Typing on a row appends to its caption.
  ClickRow(pasted);
  Dlg->Tree()->setFocus();
  QTest::keyClicks(Dlg->Tree(), "Lip");
  EXPECT_EQ(pasted->Data.Caption, "Lip");
  EXPECT_EQ(pasted->text(0).toStdString(), "Lip");
  EXPECT_TRUE(Dlg->CaptionEdit()->hasFocus());
}

TEST_F(PresetEditor, DroppedRowsMoveAndOnlyGroupsTakeChildren) {
  // Top level: a, G{b, c}, d, e; the rows are named by their captions.
  const std::string start =
      "<?xml version=\"1.0\"?>\r\n<preset-create version=\"1\">"
      "<mode><item-type>2</item-type><caption>a</caption></mode>"
      "<mode><item-type>0</item-type><caption>G</caption><modes>"
      "<mode><item-type>2</item-type><caption>b</caption></mode><mode><item-type>2</item-type><caption>c</caption></mode>"
      "</modes></mode>"
      "<mode><item-type>2</item-type><caption>d</caption></mode><mode><item-type>2</item-type><caption>e</caption></mode>"
      "</preset-create>";
  struct Case {
    const char* Name;
    std::vector<std::string> Selected;
    const char* Target;  // none: empty space
    TPresetDropMode Mode;
    bool Moved;
    const char* Expected;
  };
  const Case cases[] = {
      {"onto a group: its last children", {"a", "e"}, "G", pdmOnto, true, "G{b;c;a;e;};d;"},
      {"above a group", {"d"}, "G", pdmAbove, true, "a;d;G{b;c;};e;"},
      {"below a group", {"a"}, "G", pdmBelow, true, "G{b;c;};a;d;e;"},
      {"onto a separator goes below it", {"a"}, "b", pdmOnto, true, "G{b;a;c;};d;e;"},
      {"above a row inside a group", {"e"}, "c", pdmAbove, true, "a;G{b;e;c;};d;"},
      {"a group with its own row moves whole", {"G", "b"}, "e", pdmBelow, true, "a;d;e;G{b;c;};"},
      {"empty space: the end of the top level", {"b"}, nullptr, pdmNowhere, true, "a;G{c;};d;e;b;"},
      {"onto a selected row: refused", {"a", "d"}, "d", pdmOnto, false, "a;G{b;c;};d;e;"},
      {"into its own group: refused", {"G"}, "b", pdmBelow, false, "a;G{b;c;};d;e;"},
  };
  auto find = [&](const std::string& Caption) -> QTreeWidgetItem* {
    for (QTreeWidgetItemIterator it(Dlg->Tree()); *it; ++it)
      if (static_cast<TPresetTreeItem*>(*it)->Data.Caption == Caption) return *it;
    return nullptr;
  };
  std::function<std::string(QTreeWidgetItem*)> names = [&](QTreeWidgetItem* P) {
    std::string r;
    for (int i = 0; i < P->childCount(); ++i) {
      auto* it = static_cast<TPresetTreeItem*>(P->child(i));
      r += it->Data.Caption + (it->Data.ItemType == pitGroup ? "{" + names(it) + "}" : "") + ";";
    }
    return r;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Dlg->SetTemplateData(start);
    Dlg->Tree()->clearSelection();
    for (const std::string& s : c.Selected) find(s)->setSelected(true);
    EXPECT_EQ(Dlg->Tree()->MoveSelection(c.Target ? find(c.Target) : nullptr, c.Mode), c.Moved);
    EXPECT_EQ(names(Dlg->Tree()->invisibleRootItem()), c.Expected);
  }
  // The data move with their rows: the text written follows the new order.
  Dlg->SetTemplateData(start);
  Dlg->Tree()->clearSelection();
  find("e")->setSelected(true);
  Dlg->Tree()->MoveSelection(find("a"), pdmAbove);
  TPresetNodes back = PresetTreeFromText(Dlg->GetTemplateData());
  ASSERT_EQ(back.size(), 4u);
  EXPECT_EQ(back[0]->Caption, "e");
}

TEST_F(PresetEditor, IconsAreSmallAndStayInsideTheFolder) {
  const fs::path dir = fs::temp_directory_path() / ("korvi_preset_icons_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "out");
  const std::string png = (dir / "wide.png").string();
  {
    std::ofstream(png, std::ios::binary) << PngBytes(64, 16);
  }
  // Three captionless modes and two with captions that try to leave the folder.
  const char* captions[] = {"", "", "../../unik", "", "a/b\\..\\c"};
  for (const char* c : captions) {
    Key(Qt::Key_Insert, Qt::ControlModifier);
    Dlg->Focused()->Data.Caption = c;
    Dlg->IconFile = png;
    Button(Dlg->LoadIconAct());
    ASSERT_TRUE(Dlg->Focused()->Data.Glyph);
  }
  EXPECT_EQ(Dlg->Focused()->Data.Glyph->Width(), 32);
  EXPECT_EQ(Dlg->Focused()->Data.Glyph->Height(), 8) << "a 64 x 16 icon is loaded as 32 x 8";
  EXPECT_TRUE(Dlg->DeleteIconAct()->isEnabled());
  Dlg->IconFolder = (dir / "out").string();
  Button(Dlg->SaveIconsAct());
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"out", "out/0.png", "out/1.png", "out/2.png", "out/abc.png", "out/unik.png",
                                             "wide.png"}));
  Button(Dlg->DeleteIconAct());
  EXPECT_FALSE(Dlg->Focused()->Data.Glyph);
  fs::remove_all(dir);

  struct Case {
    const char* Caption;
    int Number;
    const char* Expected;
  };
  const Case cases[] = {{"Lípa", 0, "Lípa.png"}, {"", 7, "7.png"}, {"..", 3, "3.png"}, {"/", 4, "4.png"},
                        {"....//x", 0, "x.png"}, {"a:b", 0, "ab.png"}};
  for (const Case& c : cases) EXPECT_EQ(PresetIconFileName(c.Caption, c.Number, PngBytes(2, 2)), c.Expected) << c.Caption;
  EXPECT_EQ(PresetIconFileName("x", 0, "GIF89a"), "x.gif");
  EXPECT_EQ(PresetIconFileName("x", 0, "nic"), "x.*");
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// The attributes frame as the preset editor sees it: the kinds it is given, the objects it loads
// and the objects it writes, and one attribute value the user "typed" (a point's rotation).
class TAttrFrameDouble : public IDefAttrFrame {
public:
  explicit TAttrFrameDouble(QWidget* Parent) : FWidget(new QWidget(Parent)) {}
  QWidget* Widget() override { return FWidget; }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void SetFile(const std::string&, const std::string&, const std::string&) override {}
  void SetEditKinds(TDroKinds Kinds) override { Kinds_.push_back(Kinds); }
  void SetMultiEditing(bool) override {}
  void LoadAttrFromObject(const Ref<IGrfObject>& Obj) override { Loaded.push_back(Obj.get()); }
  void SaveAttrToObject(const Ref<IGrfObject>& Obj) override {
    Saved.push_back(Obj.get());
    if (Obj->Kind() == 1) Obj->SetAttributeByKind(akPointRotation, TVariant(Typed));
  }
  static inline std::vector<TDroKinds> Kinds_;
  static inline std::vector<IGrfObject*> Loaded, Saved;
  static inline double Typed = 0;

private:
  QWidget* FWidget;
};

TEST_F(PresetEditor, TheFocusedModesAttributesAreEditedInTheFrameAndKeptInItsObject) {
  SetDefAttrFrameFactory([](QWidget* Parent) { return std::make_unique<TAttrFrameDouble>(Parent); });
  TAttrFrameDouble::Kinds_.clear();
  TAttrFrameDouble::Loaded.clear();
  TAttrFrameDouble::Saved.clear();
  Dlg = std::make_unique<TEditorUnderTest>(Main.get());
  Dlg->show();
  ASSERT_NE(Dlg->AttrFrame(), nullptr);
  EXPECT_FALSE(Dlg->AttrFrame()->Widget()->isEnabled()) << "no mode: nothing to edit";
  Key(Qt::Key_Insert, Qt::ControlModifier);
  TPresetTreeItem* first = Dlg->Focused();
  ASSERT_NE(first, nullptr);
  IGrfObject* firstObj = first->Data.GrfObject.get();
  ASSERT_FALSE(TAttrFrameDouble::Loaded.empty());
  EXPECT_EQ(TAttrFrameDouble::Loaded.back(), firstObj) << "the new mode's object is shown";
  EXPECT_EQ(TAttrFrameDouble::Kinds_.back(), KindBit(1));
  EXPECT_TRUE(Dlg->AttrFrame()->Widget()->isEnabled());
  // The user's value goes into the first mode's object when the focus moves to a second mode.
  TAttrFrameDouble::Typed = 1.25;
  Key(Qt::Key_Insert, Qt::ControlModifier);
  ASSERT_NE(Dlg->Focused(), first);
  ASSERT_FALSE(TAttrFrameDouble::Saved.empty());
  EXPECT_EQ(TAttrFrameDouble::Saved.back(), firstObj);
  EXPECT_DOUBLE_EQ(first->Data.GrfObject->GetAttributeByKind(akPointRotation).AsDouble(), 1.25);
  // A kind changed in the combo box shows the new object with its kind's defaults.
  QComboBox* kind = Dlg->KindCombo();
  kind->setCurrentIndex(kind->findData(2));
  emit kind->activated(kind->currentIndex());
  EXPECT_EQ(TAttrFrameDouble::Kinds_.back(), KindBit(2));
  EXPECT_EQ(TAttrFrameDouble::Loaded.back(), Dlg->Focused()->Data.GrfObject.get());
  // The setting's text is taken after the focused mode's attributes are written.
  const std::size_t saves = TAttrFrameDouble::Saved.size();
  Dlg->GetTemplateData();
  EXPECT_EQ(TAttrFrameDouble::Saved.size(), saves + 1);
  SetDefAttrFrameFactory(nullptr);
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// The open groups come back with the next opening of the editor on the same setting, by the
// paths of their rows; a path that no longer fits opens nothing.
TEST_F(PresetEditor, OpenGroupsAreKeptWithThePlacement) {
  Ref<IMapCfgStorage> before = RegistryCfgStorage();
  auto store = MakeRef<TMemCfgStorage>();
  SetRegistryCfgStorage(store);
  Dlg->AddClick(0);  // a group
  Dlg->AddClick(1);  // a mode in it
  Dlg->AddClick(0);  // a second group beside the mode, inside the first
  Dlg->AddClick(1);
  QTreeWidgetItem* top = Dlg->Tree()->topLevelItem(0);
  ASSERT_NE(top, nullptr);
  ASSERT_GT(top->childCount(), 0);
  top->setExpanded(true);
  const std::string data = Dlg->GetTemplateData();
  Dlg->hide();
  const std::string kept = store->ReadString(Dlg->FormStorage().Section(), "TreeState", "");
  EXPECT_EQ(kept.rfind("0", 0), 0u) << kept;

  // The editor run again on the setting, as its toolbar runs it: the first group opens when the
  // kept state says so, and stays closed with no state kept.
  for (const std::string& state : {kept, std::string()}) {
    store->WriteString(Dlg->FormStorage().Section(), "TreeState", state);
    Dlg = std::make_unique<TEditorUnderTest>(Main.get());
    bool expanded = false, checked = false;
    QTimer::singleShot(0, [&] {
      QTreeWidgetItem* first = Dlg->Tree()->topLevelItem(0);
      checked = first != nullptr;
      expanded = first && first->isExpanded();
      Dlg->SetModalResult(mrCancel);
    });
    TTemplateAccess access = tacPrivate;
    std::string name, text = data;
    Dlg->ExecuteTemplateStrings(tmPresetCreate, "", access, name, text);
    EXPECT_TRUE(checked);
    EXPECT_EQ(expanded, !state.empty()) << state;
  }
  // A kept text that no longer fits the tree opens nothing and breaks nothing.
  store->WriteString(Dlg->FormStorage().Section(), "TreeState", "7/9;x;0/");
  Dlg = std::make_unique<TEditorUnderTest>(Main.get());
  QTimer::singleShot(0, [&] { Dlg->SetModalResult(mrCancel); });
  TTemplateAccess access = tacPrivate;
  std::string name, text = data;
  Dlg->ExecuteTemplateStrings(tmPresetCreate, "", access, name, text);
  SetRegistryCfgStorage(before);
}

}  // namespace
}  // namespace korvi
