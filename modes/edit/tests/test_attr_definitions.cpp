// The style and definition editors of the attribute toolbar and the definition picker, offscreen
// with real events: the application's styles with "Bez stylu" first and what a style disables, a
// stored style or link that no list holds, the definition file that brings its first definition
// (and one undo step), the definition in use that turns zoom factors into sizes (the ratio lock,
// a definition of no size), the point symbol's parameters, and the picker's filter, tiles, choice
// and remembered filter.

#include "AttrTestKit.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "modes/edit/Dlg_DefSelect.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/T_ObjHatchDef.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

using namespace attrkit;

class AttrDefinitions : public TAttrFixture {
protected:
  void SetUp() override {
    TAttrFixture::SetUp();
    App = MakeRef<TGrfAppInterface>(nullptr);
    App->RegisterStyleTheme(3, "Zeleň");
    App->RegisterStyle(3, "S-LIPA", "lípa", 1);
    App->RegisterStyle(3, "S-BUK", "Buk", 1);
    App->RegisterStyle(3, "S-DUB", "dub", 1);
    App->RegisterStyle(3, "S-PLOT", "Plot", 2);
    Layer()->AppIntf = App;
    Files["symbols"].Defs[134] = {{12, "Lípa malá"}, {5, "buk"}, {7, "Dub"}, {112, "Javor 12"}, {40, "Smrk"}};
    Files["trees"].Defs[134] = {{1, "Strom"}};
    Files["lines"].Defs[135] = {{9, "Plot"}};
  }
  QComboBox* Combo(TGrfAttrKind Kind, std::uint8_t Variant = ivOnly) { return Item(Kind, irEditor, Variant)->Combo; }
  static std::vector<std::string> Rows(QComboBox* C) {
    std::vector<std::string> rows;
    for (int i = 0; i < C->count(); ++i) rows.push_back(C->itemText(i).toStdString());
    return rows;
  }
  Ref<TGrfAppInterface> App;
};

TEST_F(AttrDefinitions, TheStyleListStartsWithoutAStyleAndAStyleDisablesTheOtherEditors) {
  Ref<IGrfObject> obj = NewObject(1);
  TRecEditMode* mode = Edit(omEditPoint, obj);
  EXPECT_EQ(Rows(Combo(akStyle)), (std::vector<std::string>{"Bez stylu", "Buk", "dub", "lípa"}))
      << "the point's styles by caption, letter case ignored";
  EXPECT_EQ(Combo(akStyle)->currentIndex(), 0);
  EXPECT_TRUE(Item(akPointDefLink)->Action->isEnabled());

  Choose(Combo(akStyle), 2);
  EXPECT_EQ(obj->GetStyle(3), "S-DUB");
  EXPECT_EQ(mode->Captions(), std::vector<std::string>{"změna atributu Název stylu"});
  EXPECT_FALSE(Item(akPointDefLink)->Action->isEnabled()) << "a styled object takes its look from the style";
  EXPECT_FALSE(Item(akCrossOutKind)->Action->isEnabled());
  EXPECT_EQ(Combo(akStyle)->toolTip().toStdString(), "Název stylu (dub)");

  Choose(Combo(akStyle), 0);
  EXPECT_EQ(obj->GetStyle(3), "");
  EXPECT_TRUE(Item(akPointDefLink)->Action->isEnabled());
  EXPECT_EQ(mode->Captions().size(), 2u);
}

TEST_F(AttrDefinitions, AStoredStyleOrLinkThatNoListHoldsIsShownAsTextAndKept) {
  Ref<IGrfObject> obj = NewObject(1);
  obj->SetStyle(3, "S-ZRUSENY");
  obj->SetAttributeByKind(akPointDefLink, TVariant("archiv"));
  TRecEditMode* mode = Edit(omEditPoint, obj);
  EXPECT_EQ(Combo(akStyle)->currentText().toStdString(), "S-ZRUSENY");
  EXPECT_EQ(Combo(akPointDefLink)->currentText().toStdString(), "archiv");
  Tb->SaveAttributes();
  EXPECT_EQ(obj->GetStyle(3), "S-ZRUSENY");
  EXPECT_EQ(AttrToText(obj->GetAttributeByKind(akPointDefLink)), "archiv");
  EXPECT_EQ(mode->Captions(), std::vector<std::string>{}) << "written back unchanged";
}

TEST_F(AttrDefinitions, AnotherDefinitionFileBringsItsFirstDefinitionByName) {
  Ref<IGrfObject> obj = NewObject(1);
  TRecEditMode* mode = Edit(omEditPoint, obj);
  EXPECT_EQ(Rows(Combo(akPointDefLink)), (std::vector<std::string>{"Aktivní soubor", "čáry", "symboly"}));
  EXPECT_EQ(Rows(Combo(akPointDefNumber, ivDefNumber)), std::vector<std::string>{"Strom"})
      << "the object's own file";
  Choose(Combo(akPointDefLink), 2);
  EXPECT_EQ(Rows(Combo(akPointDefNumber, ivDefNumber)),
            (std::vector<std::string>{"buk", "Dub", "Javor 12", "Lípa malá", "Smrk"}));
  EXPECT_EQ(AttrToText(obj->GetAttributeByKind(akPointDefLink)), "symboly");
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akPointDefNumber)), 5);
  EXPECT_EQ(mode->Captions(), std::vector<std::string>{"změna atributu Definiční soubor"}) << "one step";
  EXPECT_EQ(Tb->DefLinkTable(134).TableName, "symbols");
  EXPECT_EQ(Combo(akPointDefLink)->toolTip().toStdString(), "Definiční soubor (applic->symbols)");

  // A file without point symbols: the number 0.
  Choose(Combo(akPointDefLink), 1);
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akPointDefNumber)), 0);
  EXPECT_EQ(Combo(akPointDefNumber, ivDefNumber)->count(), 0);
  EXPECT_EQ(mode->Captions().size(), 2u);

  // Back to the object's own file, then a definition chosen by name.
  Choose(Combo(akPointDefLink), 0);
  EXPECT_EQ(AttrToText(obj->GetAttributeByKind(akPointDefLink)), "");
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akPointDefNumber)), 1);
  Choose(Combo(akPointDefLink), 2);
  Choose(Combo(akPointDefNumber, ivDefNumber), 3);
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akPointDefNumber)), 12);
  EXPECT_EQ(mode->Captions().back(), "změna atributu Název definice");
}

TEST_F(AttrDefinitions, APointSymbolsParametersComeFromItsDefinition) {
  Ref<tObjPointDef> def(new tObjPointDef());
  def->SetParameter("Druh", {{0, akLineColor}});
  def->SetParameter("Obvod", {{0, akLineWidth}});
  Cache->Defs[{134, 7}] = Ref<IInterface>(def);
  Ref<IGrfObject> obj = NewObject(1);
  obj->SetAttributeByKind(akPointDefLink, TVariant("symboly"));
  obj->SetAttributeByKind(akPointDefNumber, TVariant(7));
  QueryInterface<IGrfPoint>(obj)->SetParameter("Obvod", "120");
  TRecEditMode* mode = Edit(omEditPoint, obj);
  EXPECT_EQ(Cache->Asked.back(), "symbols/134/7");
  ASSERT_EQ(Tb->ParamsList().Count(), 2);
  EXPECT_EQ(Tb->ParamsList().Names(0), "Druh");
  EXPECT_EQ(Tb->ParamsList().ValueFromIndex(1), "120");
  EXPECT_TRUE(Item(akPointParams)->Action->isEnabled());

  // The run-time input dialog: the user writes a value for each parameter.
  class TInputDouble : public IInputEditDlg {
  public:
    explicit TInputDouble(std::vector<std::string>* Titles) : FTitles(Titles) {}
    void AddMemo(const std::string& Title, int, int, std::string& Text, int) override {
      FTitles->push_back(Title + "=" + Text);
      Text = Title == "Druh" ? "Tilia" : Text;
    }
    bool Execute(const std::string& Title) override {
      FTitles->push_back(Title);
      return true;
    }
    std::vector<std::string>* FTitles;
  };
  std::vector<std::string> asked;
  SetInputEditDlgFactory([&](QWidget*) { return std::make_unique<TInputDouble>(&asked); });
  QTest::mouseClick(Item(akPointParams)->Button, Qt::LeftButton);
  SetInputEditDlgFactory(nullptr);
  EXPECT_EQ(asked, (std::vector<std::string>{"Druh= ", "Obvod=120", "Nastavení parametrů"}));
  EXPECT_EQ(QueryInterface<IGrfPoint>(obj)->GetParameter("Druh"), "Tilia");
  EXPECT_EQ(QueryInterface<IGrfPoint>(obj)->GetParameter("Obvod"), "120");
  EXPECT_EQ(mode->Captions(), std::vector<std::string>{"změna atributu Parametry"});

  // A definition without parameters clears the point's.
  Cache->Defs.erase({134, 7});
  Modes->Chain.clear();
  Edit(omEditPoint, obj);
  EXPECT_EQ(Tb->ParamsList().Count(), 0);
  EXPECT_EQ(QueryInterface<IGrfPoint>(obj)->ParameterCount(), 0);
  EXPECT_FALSE(Item(akPointParams)->Action->isEnabled());
}

// A line in the user mode over the user line 9 of the object's own file.
class AttrZoomSizes : public AttrDefinitions {
protected:
  Ref<IGrfObject> UserLine(float DefWidth, float DefLength, double ZoomWidth, double ZoomLength) {
    Ref<TObjLineDef> def(new TObjLineDef());
    def->SetWidth(DefWidth);
    def->SetLength(DefLength);
    Cache->Defs[{135, 9}] = Ref<IInterface>(def);
    Ref<IGrfObject> obj = NewObject(2);
    obj->SetAttributeByKind(akLineMode, TVariant(int(dmCustom)));
    obj->SetAttributeByKind(akLineCustomDefNumber, TVariant(9));
    obj->SetAttributeByKind(akLineCustomZoomWidth, TVariant(ZoomWidth));
    obj->SetAttributeByKind(akLineCustomZoomLength, TVariant(ZoomLength));
    return obj;
  }
  QDoubleSpinBox* Spin(TGrfAttrKind Kind, std::uint8_t Variant) { return Item(Kind, irEditor, Variant)->Spin; }
  static double Zoom(const Ref<IGrfObject>& Obj, TGrfAttrKind Kind) { return AttrToFloat(Obj->GetAttributeByKind(Kind)); }
};

TEST_F(AttrZoomSizes, ALockedRatioCopiesASizeIntoTheLength) {
  Ref<IGrfObject> obj = UserLine(2, 4, 1, 1);
  TRecEditMode* mode = Edit(omEditLine, obj);
  EXPECT_TRUE(Shown(akLineCustomZoomWidth, irEditor, ivAsSize)) << "the user mode shows the user line's kinds";
  EXPECT_DOUBLE_EQ(Spin(akLineCustomZoomWidth, ivAsSize)->value(), 2) << "zoom 1 of a pattern 2 m wide";
  EXPECT_DOUBLE_EQ(Spin(akLineCustomZoomLength, ivAsSize)->value(), 4);
  EXPECT_DOUBLE_EQ(Spin(akLineCustomZoomWidth, ivAsPercent)->value(), 100);
  EXPECT_TRUE(Item(akLineCustomZoomLock)->Button->isChecked()) << "equal zooms start locked";

  TypeInto(Spin(akLineCustomZoomWidth, ivAsSize), "6");
  EXPECT_DOUBLE_EQ(Zoom(obj, akLineCustomZoomWidth), 3);
  EXPECT_DOUBLE_EQ(Spin(akLineCustomZoomLength, ivAsSize)->value(), 6) << "the same size in the same variant";
  EXPECT_DOUBLE_EQ(Zoom(obj, akLineCustomZoomLength), 1.5);
  EXPECT_DOUBLE_EQ(Spin(akLineCustomZoomWidth, ivAsPercent)->value(), 300);
  EXPECT_EQ(mode->Captions().size(), 2u);

  // A percentage copies as a percentage.
  TypeInto(Spin(akLineCustomZoomWidth, ivAsPercent), "50");
  EXPECT_DOUBLE_EQ(Zoom(obj, akLineCustomZoomWidth), 0.5);
  EXPECT_DOUBLE_EQ(Zoom(obj, akLineCustomZoomLength), 0.5);

  // Unlocked, only the width changes.
  QTest::mouseClick(Item(akLineCustomZoomLock)->Button, Qt::LeftButton);
  ASSERT_FALSE(Item(akLineCustomZoomLock)->Button->isChecked());
  TypeInto(Spin(akLineCustomZoomWidth, ivAsPercent), "200");
  EXPECT_DOUBLE_EQ(Zoom(obj, akLineCustomZoomWidth), 2);
  EXPECT_DOUBLE_EQ(Zoom(obj, akLineCustomZoomLength), 0.5);
}

TEST_F(AttrZoomSizes, UnequalZoomsStartUnlocked) {
  Edit(omEditLine, UserLine(2, 4, 1, 2));
  EXPECT_FALSE(Item(akLineCustomZoomLock)->Button->isChecked());
}

TEST_F(AttrZoomSizes, ADefinitionOfNoSizeLeavesTheZoomAsItIs) {
  // Also a definition missing from the cache: its sizes are 0.
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "zero width");
    Ref<IGrfObject> obj = UserLine(0, 4, 1.25, 1);
    if (missing) Cache->Defs.erase({135, 9});
    Modes->Chain.clear();
    TRecEditMode* mode = Edit(omEditLine, obj);
    QTest::mouseClick(Item(akLineCustomZoomLock)->Button, Qt::LeftButton);  // unlock
    mode->StartMemory();
    EXPECT_DOUBLE_EQ(Spin(akLineCustomZoomWidth, ivAsSize)->value(), 0);
    TypeInto(Spin(akLineCustomZoomWidth, ivAsSize), "5");
    EXPECT_DOUBLE_EQ(Zoom(obj, akLineCustomZoomWidth), 1.25) << "no division by zero";
    EXPECT_TRUE(std::isfinite(Zoom(obj, akLineCustomZoomWidth)));
    EXPECT_DOUBLE_EQ(Spin(akLineCustomZoomWidth, ivAsSize)->value(), 0) << "the editor shows the object again";
    EXPECT_TRUE(mode->Captions().empty());
    // The percentage still works.
    TypeInto(Spin(akLineCustomZoomWidth, ivAsPercent), "80");
    EXPECT_NEAR(Zoom(obj, akLineCustomZoomWidth), 0.8, 1e-6);
  }
}

// --- the picker ---------------------------------------------------------------------------------

class DefPicker : public AttrDefinitions {};

TEST_F(DefPicker, TheFilterKeepsTheNumberAndTheNamesContainingIt) {
  std::vector<std::string> seen;
  std::string count, label;
  bool okBefore = true;
  test::WhenDialog<TDefSelectDlg>([&](TDefSelectDlg* d) {
    QTest::keyClicks(d->SelectEdi(), "12");
    for (const auto& e : d->Passing()) seen.push_back(e.Name);
    count = d->CountLbl()->text().toStdString();
    okBefore = d->OKBtn()->isEnabled();
    // The user clicks the second tile.
    int r = 0, c = 0;
    d->CellOf(1, r, c);
    const QRect cell = d->Tree()->visualItemRect(d->Tree()->item(r, c));
    QTest::mouseClick(d->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    label = d->PopisLbl()->text().toStdString();
    QTest::mouseDClick(d->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  });
  std::string name;
  std::int32_t number = 0;
  ASSERT_TRUE(TDefSelectDlg::Select(TJivFullName::Make("applic", "symbols", ""), 134, name, number));
  EXPECT_EQ(seen, (std::vector<std::string>{"Javor 12", "Lípa malá"})) << "number 12 and the name with 12";
  EXPECT_EQ(count, "Počet definic: 2 / 5");
  EXPECT_FALSE(okBefore) << "nothing chosen yet";
  EXPECT_EQ(label, "vybráno: 12: Lípa malá");
  EXPECT_EQ(number, 12);
  EXPECT_EQ(name, "Lípa malá");
}

TEST_F(DefPicker, TilesFollowTheWidthAndTheLastFilterComesBack) {
  int wide = 0, narrow = 0;
  std::string caption;
  test::WhenDialog<TDefSelectDlg>([&](TDefSelectDlg* d) {
    caption = d->windowTitle().toStdString();
    d->resize(1018, 620);
    QApplication::processEvents();
    wide = d->ColCount();
    d->resize(520, 620);
    QApplication::processEvents();
    narrow = d->ColCount();
    QTest::keyClicks(d->SelectEdi(), "u");
    d->CancelBtn()->click();
  });
  std::string name;
  std::int32_t number = 0;
  EXPECT_FALSE(TDefSelectDlg::Select(TJivFullName::Make("applic", "symbols", ""), 134, name, number));
  EXPECT_EQ(caption, "Výběr z definic bodového objektu souboru symbols");
  EXPECT_GT(wide, narrow);
  EXPECT_GE(narrow, 1);
  EXPECT_LE(narrow * 100, 520);

  std::string filter;
  int passing = 0;
  test::WhenDialog<TDefSelectDlg>([&](TDefSelectDlg* d) {
    filter = d->SelectEdi()->text().toStdString();
    passing = static_cast<int>(d->Passing().size());
    d->CancelBtn()->click();
  });
  TDefSelectDlg::Select(TJivFullName::Make("applic", "symbols", ""), 134, name, number);
  EXPECT_EQ(filter, "u") << "no number preselected: the last filter of point symbols";
  EXPECT_EQ(passing, 2) << "buk, Dub";
}

TEST_F(DefPicker, EachTileDrawsASampleOfItsDefinitionAboveItsName) {
  Cache->Asked.clear();
  int nameInk = 0, emptyInk = -1;
  test::WhenDialog<TDefSelectDlg>([&](TDefSelectDlg* d) {
    QApplication::processEvents();
    const QImage shot = d->Tree()->viewport()->grab().toImage();
    auto ink = [&](const QRect& R) {
      int n = 0;
      for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x) n += qGray(shot.pixel(x, y)) < 100;
      return n;
    };
    const QRect first = d->Tree()->visualItemRect(d->Tree()->item(0, 0));
    nameInk = ink(QRect(first.left(), first.bottom() - 15, first.width(), 15));
    // A cell past the last definition stays empty.
    const int last = d->Tree()->columnCount() - 1;
    if (d->Passing().size() < std::size_t(d->Tree()->columnCount()))
      emptyInk = ink(d->Tree()->visualItemRect(d->Tree()->item(0, last)).adjusted(1, 1, -1, -1));
    d->CancelBtn()->click();
  });
  std::string name;
  std::int32_t number = 0;
  TDefSelectDlg::Select(TJivFullName::Make("applic", "symbols", ""), 134, name, number);
  EXPECT_GT(nameInk, 0) << "the name in black below the sample";
  EXPECT_EQ(emptyInk, 0);
  // Every tile's sample asks the cache for its definition in the picked file.
  for (const char* asked : {"symbols/134/5", "symbols/134/7", "symbols/134/12", "symbols/134/40", "symbols/134/112"})
    EXPECT_NE(std::find(Cache->Asked.begin(), Cache->Asked.end(), asked), Cache->Asked.end()) << asked << " of " << testing::PrintToString(Cache->Asked);
}

TEST_F(DefPicker, AFileThatCannotBeOpenedIsReportedAndChoosesNothing) {
  std::string name = "x";
  std::int32_t number = 3;
  EXPECT_FALSE(TDefSelectDlg::Select(TJivFullName::Make("applic", "missing", ""), 135, name, number));
  EXPECT_EQ(number, 3);
  EXPECT_EQ(name, "");
}

TEST_F(DefPicker, TheToolBarsSearchButtonWritesTheChosenDefinition) {
  Ref<IGrfObject> obj = NewObject(1);
  obj->SetAttributeByKind(akPointDefLink, TVariant("symboly"));
  obj->SetAttributeByKind(akPointDefNumber, TVariant(7));
  TRecEditMode* mode = Edit(omEditPoint, obj);
  int preselected = -1;
  test::WhenDialog<TDefSelectDlg>([&](TDefSelectDlg* d) {
    preselected = d->DefNumber();
    QTest::keyClicks(d->SelectEdi(), "smrk");
    const QRect cell = d->Tree()->visualItemRect(d->Tree()->item(0, 0));
    QTest::mouseClick(d->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    d->OKBtn()->click();
  });
  QTest::mouseClick(Item(akPointDefNumber, irEditor, ivDefSearch)->Button, Qt::LeftButton);
  EXPECT_EQ(preselected, 7);
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akPointDefNumber)), 40);
  EXPECT_EQ(mode->Captions(), std::vector<std::string>{"změna atributu Název definice"});
}

}  // namespace
}  // namespace korvi
