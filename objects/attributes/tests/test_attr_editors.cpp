// The in-place editors of the graphic attributes frame, opened by real clicks and driven by real
// keys: every attribute type gets its controls and Up and Down leave them; opacities in per cent,
// angles brought into one turn, number ranges that follow the unit and the drawing, the colour
// pair, styles and links unknown to the program, font style buttons under the opening click, the
// definition list of the linked file, and the dependent definition number of a changed link.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolBar>

#include "objects/attributes/tests/AttrFrameKit.h"
#include "base/R_Log.h"
#include "ui/I_MapToolBar.h"
#include "ui/crColorPalette.h"

using namespace korvi;
using namespace korvi::attrtest;

namespace {

// A frame over one loaded default object of each kind.
struct TLoadedHost : TFrameHost {
  explicit TLoadedHost(TDroKinds Kinds) : TFrameHost(Kinds) {
    Frame->LoadDefaultAttr();
  }
  void Load(const Ref<IGrfObject>& Obj) {
    Frame->BeginUpdate();
    Frame->LoadAttrFromObject(Obj);
    Frame->EndUpdate();
  }
};

const double Deg = std::numbers::pi / 180;

bool IsA(QWidget* W, const std::string& Class) {
  if (Class == "QDoubleSpinBox") return dynamic_cast<QDoubleSpinBox*>(W);
  if (Class == "QSpinBox") return dynamic_cast<QSpinBox*>(W);
  if (Class == "QComboBox") return dynamic_cast<QComboBox*>(W);
  if (Class == "QCheckBox") return dynamic_cast<QCheckBox*>(W);
  if (Class == "QToolBar") return dynamic_cast<QToolBar*>(W);
  if (Class == "QLineEdit") return dynamic_cast<QLineEdit*>(W);
  if (Class == "korvi::TColorPaletteButton") return dynamic_cast<TColorPaletteButton*>(W);
  return false;
}

}  // namespace

TEST(GrfAttrEditors, EveryTypeGetsItsControlsAndUpAndDownLeaveThem) {
  struct TCase {
    TGrfKind ObjKind;
    TGrfAttrKind Kind;
    const char* First;   // class of the first control
    const char* Second;  // of the second, or nullptr
  };
  const TCase cases[] = {
      {5, akArcAxisB, "QDoubleSpinBox", nullptr},       {2, akLabelShow, "QCheckBox", nullptr},
      {2, akLineWidth, "QDoubleSpinBox", "QComboBox"}, {1, akPointUnit, "QComboBox", nullptr},
      {2, akLineColor, "QSpinBox", "korvi::TColorPaletteButton"}, {2, akLineOpacity, "QSpinBox", nullptr},
      {2, akLabelRotation, "QDoubleSpinBox", nullptr},  {1, akPointYZoom, "QDoubleSpinBox", nullptr},
      {2, akLineCustomZoomWidth, "QDoubleSpinBox", nullptr},
      {2, akLineCustomOwnOutlineWidth, "QDoubleSpinBox", "QComboBox"},
      {2, akLineCustomOwnOutlineColor, "QSpinBox", "korvi::TColorPaletteButton"},
      {2, akLineCustomOwnOutlineOpacity, "QSpinBox", nullptr}, {2, akLineCustomTextAdaptation, "QComboBox", nullptr},
      {2, akStyle, "QComboBox", nullptr},               {2, akLineCustomDefLink, "QComboBox", nullptr},
      {2, akLineCustomDefNumber, "QComboBox", "QToolBar"}, {2, akLabelText, "QLineEdit", "QToolBar"},
      {6, akDimensionUnits, "QComboBox", nullptr},      {6, akDimensionDecimalPlaces, "QSpinBox", nullptr},
      {6, akDimensionArrowStyle, "QComboBox", nullptr}, {2, akLabelFontName, "QComboBox", nullptr},
      {2, akLabelFontStyles, "QToolBar", nullptr},      {2, akLabelHorzJustification, "QToolBar", nullptr},
      {2, akLabelVertJustification, "QToolBar", nullptr}, {2, akLineMode, "QComboBox", nullptr},
      {2, akLineDashStyle, "QComboBox", nullptr},       {2, akLineStartCapStyle, "QComboBox", nullptr},
      {2, akLineStartCapZoom, "QComboBox", "QComboBox"}, {2, akLineEndCapShift, "QComboBox", nullptr},
      {2, akLineDashCap, "QComboBox", nullptr},         {2, akLineCustomLayout, "QComboBox", nullptr},
      {3, akFillingHatchStyle, "QComboBox", nullptr},   {2, akCrossOutKind, "QComboBox", nullptr},
  };
  TLoadedHost host(static_cast<TDroKinds>(KindBit(1) | KindBit(2) | KindBit(3) | KindBit(5) | KindBit(6)));
  TGrfAttrTypes covered;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(GrfAttrDefs[c.Kind].Name) + "/" + std::to_string(c.ObjKind));
    PVirtualNode row = host.Row(c.ObjKind, c.Kind);
    covered.set(GrfAttrDefs[c.Kind].AttrType);
    TGrfAttrEditLink* link = host.Edit(row);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(link->GetEditControl(0), nullptr);
    EXPECT_TRUE(IsA(link->GetEditControl(0), c.First));
    if (c.Second) {
      ASSERT_NE(link->GetEditControl(1), nullptr);
      EXPECT_TRUE(IsA(link->GetEditControl(1), c.Second));
    } else {
      EXPECT_EQ(link->GetEditControl(1), nullptr);
    }
    EXPECT_TRUE(link->GetEditControl(0)->isVisible());
    // Down leaves the editor to the next row; Up comes back.
    PVirtualNode next = host.Tree()->GetNextVisible(row);
    QTest::keyClick(link->GetEditControl(0), Qt::Key_Down);
    EXPECT_EQ(host.Tree()->FocusedNode(), next);
    TGrfAttrEditLink* below = TGrfAttrEditLink::Current(host.Tree());
    if (host.Frame->trvAttributesEditing(next, 1)) {
      ASSERT_NE(below, nullptr);
      EXPECT_EQ(below->Node(), next);
      QTest::keyClick(below->GetEditControl(0), Qt::Key_Up);
    } else {
      QTest::keyClick(host.Tree(), Qt::Key_Up);
    }
    EXPECT_EQ(host.Tree()->FocusedNode(), row);
    ASSERT_NE(TGrfAttrEditLink::Current(host.Tree()), nullptr);
    EXPECT_EQ(TGrfAttrEditLink::Current(host.Tree())->Node(), row);
  }
  // Every type with an editor is covered by the table.
  for (int t = 0; t < GrfAttrTypeCount; ++t) {
    bool shown = false;
    for (int k = 0; k < GrfAttrKindCount; ++k)
      shown = shown || (GrfAttrKindShown(static_cast<TGrfAttrKind>(k)) && GrfAttrDefs[static_cast<std::size_t>(k)].AttrType == t);
    EXPECT_EQ(covered.test(static_cast<std::size_t>(t)), shown) << t;
  }
}

TEST(GrfAttrEditors, OpacityShowsPerCentAndStoresTheByte) {
  TLoadedHost host(KindBit(2));
  PVirtualNode row = host.Row(2, akLineOpacity);
  host.Data(row).Value = TVariant(128);
  EXPECT_EQ(host.Frame->ValueText(row), "50");
  EXPECT_EQ(host.Frame->StaticText(row), "%");
  host.Edit(row);
  auto* spin = host.Control<QSpinBox>(0);
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->value(), 50);
  EXPECT_EQ(spin->maximum(), 100);
  EXPECT_EQ(spin->singleStep(), 10);
  TFrameHost::Type(spin, "20");
  EXPECT_EQ(AttrToInt(host.Data(row).Value), 51);
  TFrameHost::Type(spin, "50");
  EXPECT_EQ(AttrToInt(host.Data(row).Value), 128);
  EXPECT_EQ(host.Data(row).State, asiEqChanged);
  // An own opacity keeps -1 for "unchanged".
  PVirtualNode own = host.Row(2, akLineCustomOwnOutlineOpacity);
  host.Edit(own);
  auto* ownSpin = host.Control<QSpinBox>(0);
  EXPECT_EQ(ownSpin->minimum(), -1);
  TFrameHost::Type(ownSpin, "-1");
  EXPECT_EQ(AttrToInt(host.Data(own).Value), -1);
  TFrameHost::Type(ownSpin, "100");
  EXPECT_EQ(AttrToInt(host.Data(own).Value), 255);
}

TEST(GrfAttrEditors, AnglesAreTypedInTheFormatAndStoredWithinOneTurn) {
  struct TCase {
    TSettingMapAngleFormat Format;
    const char* Typed;
    double Radians;
    int Decimals;
    double Max;
  };
  const TCase cases[] = {
      {safDeg, "370", 10 * Deg, 1, 720},    {safDeg, "-90", 270 * Deg, 1, 720},
      {safGrad, "-100", 270 * Deg, 1, 800}, {safRad, "7", 7 - 2 * std::numbers::pi, 3, 12.5663},
  };
  TLoadedHost host(KindBit(4));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    TGrfAttributesFrame::SetAngleFormatChoice(c.Format);
    PVirtualNode row = host.Row(4, akTextRotation);
    host.Tree()->EndEditNode();
    host.Edit(row);
    auto* spin = host.Control<QDoubleSpinBox>(0);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->decimals(), c.Decimals);
    EXPECT_NEAR(spin->maximum(), c.Max, 0.001);  // the edit keeps its range to its decimals
    TFrameHost::Type(spin, c.Typed);
    EXPECT_NEAR(AttrToFloat(host.Data(row).Value), c.Radians, 1e-9);
  }
  TGrfAttributesFrame::SetAngleFormatChoice(safCommon);
}

TEST(GrfAttrEditors, AChangedAngleFormatReopensTheEditorInTheNewUnit) {
  TLoadedHost host(KindBit(4));
  PVirtualNode row = host.Row(4, akTextRotation);
  host.Data(row).Value = TVariant(std::numbers::pi / 2);
  host.Edit(row);
  EXPECT_DOUBLE_EQ(host.Control<QDoubleSpinBox>(0)->value(), 90);
  host.Frame->AngleFormatClick(2);
  ASSERT_NE(TGrfAttrEditLink::Current(host.Tree()), nullptr);
  EXPECT_NEAR(host.Control<QDoubleSpinBox>(0)->value(), 1.571, 1e-9);
  EXPECT_EQ(host.Frame->StaticText(row), "rad");
  host.Frame->AngleFormatClick(0);
}

TEST(GrfAttrEditors, MapSizeRangesFollowTheUnitTheDrawingAndTheArrangement) {
  struct TCase {
    int Gui;
    TGrfKind ObjKind;
    TGrfAttrKind Kind;
    const char* Value;
    int Decimals;
    double Min;
  };
  const TCase cases[] = {
      {0, 2, akLineWidth, "0.35 m", 2, 0.01},   {1, 2, akLineWidth, "0.35 m", 3, 0.001},
      {0, 2, akLineWidth, "3 px", 0, 1},        {0, 2, akLineWidth, "2 pt", 1, 0.1},
      {0, 4, akLineWidth, "0.35 m", 2, 0},      {0, 6, akDimensionTextSpace, "1 m", 2, 0},
      {0, 6, akDimensionLeaderWidth, "1 m", 2, 0.01},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ObjKind) + " " + c.Value);
    TLoadedHost host(KindBit(c.ObjKind));
    host.Services->Gui = c.Gui;
    PVirtualNode row = host.Row(c.ObjKind, c.Kind);
    host.Data(row).Value = TVariant(std::string(c.Value));
    host.Edit(row);
    auto* spin = host.Control<QDoubleSpinBox>(0);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->decimals(), c.Decimals);
    EXPECT_DOUBLE_EQ(spin->minimum(), c.Min);
    EXPECT_DOUBLE_EQ(spin->maximum(), 1000);
  }
  // Arranged by attribute a text's pen width keeps the table's minimum.
  TLoadedHost host(KindBit(4));
  host.Frame->mniArrangeByClick(sbAttrKind);
  PVirtualNode row = host.Frame->FindAttrNode(0, akLineWidth);
  host.Data(row).Value = TVariant(std::string("0.35 m"));
  host.Edit(row);
  EXPECT_DOUBLE_EQ(host.Control<QDoubleSpinBox>(0)->minimum(), 0.01);
  // Switching the unit list to pixels turns the edit into whole numbers from 1.
  auto* units = host.Control<QComboBox>(1);
  ASSERT_NE(units, nullptr);
  units->setCurrentIndex(2);
  EXPECT_EQ(AttrToText(host.Data(row).Value).substr(AttrToText(host.Data(row).Value).find(' ')), " px");
  EXPECT_EQ(host.Control<QDoubleSpinBox>(0)->decimals(), 0);
  EXPECT_DOUBLE_EQ(host.Control<QDoubleSpinBox>(0)->minimum(), 1);
  EXPECT_EQ(host.Frame->StaticText(row), "pixely");
}

TEST(GrfAttrEditors, OwnPenSizeUnitsSetTheRange) {
  TLoadedHost host(KindBit(2));
  PVirtualNode row = host.Row(2, akLineCustomOwnOutlineWidth);
  host.Data(row).Value = TVariant(std::string("-1 -"));
  host.Edit(row);
  auto* spin = host.Control<QDoubleSpinBox>(0);
  auto* units = host.Control<QComboBox>(1);
  ASSERT_TRUE(spin && units);
  EXPECT_EQ(units->count(), 5);
  EXPECT_EQ(units->currentText().toStdString(), "neměnit");
  EXPECT_DOUBLE_EQ(spin->minimum(), -1);
  EXPECT_DOUBLE_EQ(spin->maximum(), -1);
  units->setCurrentIndex(1);
  EXPECT_DOUBLE_EQ(spin->minimum(), 0.01);
  EXPECT_DOUBLE_EQ(spin->maximum(), 1000);
  TFrameHost::Type(spin, "0.25");
  EXPECT_EQ(AttrToText(host.Data(row).Value), "0.25 m");
  EXPECT_EQ(host.Frame->StaticText(row), "metry");
}

TEST(GrfAttrEditors, TheColourPairFollowsTheTypedNumberOrTheButton) {
  TLoadedHost host(KindBit(2));
  PVirtualNode row = host.Row(2, akLineColor);
  host.Edit(row);
  auto* spin = host.Control<QSpinBox>(0);
  auto* button = host.Control<TColorPaletteButton>(1);
  ASSERT_TRUE(spin && button);
  EXPECT_EQ(spin->maximum(), 7);  // eight colours in the palette
  EXPECT_EQ(button->PaletteCount(), 8);
  TFrameHost::Type(spin, "5");
  EXPECT_EQ(button->ColorIndex(), 5);
  EXPECT_EQ(AttrToInt(host.Data(row).Value), 5);
  button->SetColorIndex(2);
  button->OnChange(button);
  EXPECT_EQ(spin->value(), 2);
  EXPECT_EQ(AttrToInt(host.Data(row).Value), 2);
  // The own colour's default entry is "unchanged".
  PVirtualNode own = host.Row(2, akLineCustomOwnOutlineColor);
  host.Data(own).Value = TVariant(3);
  host.Edit(own);
  auto* ownButton = host.Control<TColorPaletteButton>(1);
  EXPECT_EQ(ownButton->DefaultText(), "neměnit");
  ownButton->DoDefaultEvent();
  EXPECT_EQ(AttrToInt(host.Data(own).Value), -1);
  EXPECT_EQ(host.Control<QSpinBox>(0)->value(), -1);
}

TEST(GrfAttrEditors, AnUnknownStyleIsAnExtraRedItemAndNoStyleStoresEmpty) {
  TLoadedHost host(KindBit(2));
  Ref<IGrfObject> line = NewObject(2);
  line->SetAttributeByKind(akStyle, TVariant(std::string("Zmizelý")));
  host.Frame->SetEditKinds(KindBit(2));
  host.Load(line);
  PVirtualNode row = host.Row(2, akStyle);
  EXPECT_TRUE(host.Frame->ValueInRed(row));
  host.Edit(row);
  auto* list = host.Control<QComboBox>(0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 4);  // "Bez stylu", the layer's two line styles, the unknown one
  EXPECT_EQ(list->itemText(0).toStdString(), "Bez stylu");
  EXPECT_EQ(list->itemText(1).toStdString(), "Hrana chodníku");
  EXPECT_EQ(list->currentIndex(), 3);
  EXPECT_EQ(list->itemData(3, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  list->setCurrentIndex(1);
  EXPECT_EQ(AttrToText(host.Data(row).Value), "Hrana");
  EXPECT_FALSE(host.Frame->ValueInRed(row));
  list->setCurrentIndex(0);
  EXPECT_EQ(AttrToText(host.Data(row).Value), "");
  EXPECT_EQ(host.Frame->ValueText(row), "Bez stylu");
}

TEST(GrfAttrEditors, TheOpeningClickPutsItsFontStyleButtonDown) {
  TLoadedHost host(KindBit(4));
  PVirtualNode row = host.Row(4, akFontStyles);
  host.Data(row).Value = TVariant(std::string("B"));
  host.Click(row, 0, QPoint(60, 5));  // focus the row first
  host.Tree()->EndEditNode();
  host.Click(row, 1, QPoint(25 + 10, 8));  // the "kurzíva" button
  ASSERT_NE(TGrfAttrEditLink::Current(host.Tree()), nullptr);
  auto* bar = host.Control<QToolBar>(0);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 4);
  EXPECT_EQ(bar->actions()[1]->toolTip().toStdString(), "Styl písma - kurzíva");
  EXPECT_TRUE(bar->actions()[0]->isChecked());
  EXPECT_TRUE(bar->actions()[1]->isChecked());
  EXPECT_EQ(AttrToText(host.Data(row).Value), "B I");
  bar->actions()[0]->trigger();
  EXPECT_EQ(AttrToText(host.Data(row).Value), "I");
  // Justifications are one of three or four buttons.
  PVirtualNode horz = host.Row(4, akFontHorzJustification);
  host.Edit(horz);
  auto* row3 = host.Control<QToolBar>(0);
  ASSERT_EQ(row3->actions().size(), 3);
  row3->actions()[2]->trigger();
  EXPECT_EQ(AttrToInt(host.Data(horz).Value), 2);
  row3->actions()[0]->trigger();
  EXPECT_EQ(AttrToInt(host.Data(horz).Value), 0);
  EXPECT_FALSE(row3->actions()[2]->isChecked());
}

TEST(GrfAttrEditors, DefinitionsComeFromTheLinkedFileAndALinkPicksItsFirstDefinition) {
  TLoadedHost host(KindBit(1));
  PVirtualNode link = host.Row(1, akPointDefLink), number = host.Row(1, akPointDefNumber);
  host.Data(number).Value = TVariant(9);
  host.Edit(number);
  auto* defs = host.Control<QComboBox>(0);
  ASSERT_NE(defs, nullptr);
  ASSERT_EQ(defs->count(), 3);
  EXPECT_EQ(defs->itemText(0).toStdString(), "Strom (5)");
  EXPECT_EQ(defs->currentText().toStdString(), "Keř (9)");
  // Without a picker the search button stays hidden.
  EXPECT_FALSE(host.Control<QToolBar>(1)->actions()[0]->isVisible());
  host.Edit(link);
  auto* links = host.Control<QComboBox>(0);
  ASSERT_EQ(links->count(), 3);
  EXPECT_EQ(links->itemText(0).toStdString(), "Aktivní soubor");
  links->setCurrentIndex(1);
  EXPECT_EQ(AttrToText(host.Data(link).Value), "Symboly");
  EXPECT_EQ(AttrToInt(host.Data(number).Value), 31);
  EXPECT_EQ(host.Data(number).State, asiEqChanged);
  EXPECT_EQ(host.Frame->ValueText(number), "Lavička");
  // A linked file without definitions gives 0.
  links->setCurrentIndex(2);
  EXPECT_EQ(AttrToInt(host.Data(number).Value), 0);
}

TEST(GrfAttrEditors, TheSearchButtonSelectsThePickedDefinition) {
  TLoadedHost host(KindBit(2));
  TGrfKind askedKind = 0;
  host.Frame->OnSelectDefinition = [&](const TGrfAttrFile& File, TGrfKind DefKind, std::int32_t& Number) {
    askedKind = DefKind;
    EXPECT_EQ(File.TableName, "OwnTable");
    Number = 3;
    return true;
  };
  PVirtualNode number = host.Row(2, akLineCustomDefNumber);
  host.Edit(number);
  auto* bar = host.Control<QToolBar>(1);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->actions()[0]->isVisible());
  EXPECT_EQ(bar->actions()[0]->toolTip().toStdString(), "Vyhledání definice");
  bar->actions()[0]->trigger();
  EXPECT_EQ(askedKind, 135);
  EXPECT_EQ(AttrToInt(host.Data(number).Value), 3);
}

TEST(GrfAttrEditors, ListsCarryTheirIndicesAndCapZoomTwoBytes) {
  TLoadedHost host(static_cast<TDroKinds>(KindBit(2) | KindBit(3)));
  host.Edit(host.Row(2, akLineMode));
  auto* modes = host.Control<QComboBox>(0);
  ASSERT_EQ(modes->count(), 2);  // a line is always drawn
  modes->setCurrentIndex(1);
  EXPECT_EQ(AttrToInt(host.Data(host.Row(2, akLineMode)).Value), 2);
  host.Edit(host.Row(3, akLineMode));
  EXPECT_EQ(host.Control<QComboBox>(0)->count(), 3);
  PVirtualNode zoom = host.Row(2, akLineStartCapZoom);
  host.Edit(zoom);
  host.Control<QComboBox>(0)->setCurrentIndex(2);
  host.Control<QComboBox>(1)->setCurrentIndex(1);
  EXPECT_EQ(AttrToInt(host.Data(zoom).Value), 256 * 1 + 2);
  EXPECT_EQ(host.Frame->ValueText(zoom), "258");
  PVirtualNode dash = host.Row(2, akLineDashStyle);
  host.Edit(dash);
  EXPECT_EQ(host.Control<QComboBox>(0)->count(), 17);
  host.Control<QComboBox>(0)->setCurrentIndex(16);
  EXPECT_EQ(AttrToInt(host.Data(dash).Value), 16);
  PVirtualNode hatch = host.Row(3, akFillingHatchStyle);
  host.Edit(hatch);
  EXPECT_EQ(host.Control<QComboBox>(0)->count(), 24);
  // A value past the list leaves it without a selection.
  host.Data(hatch).Value = TVariant(30);
  host.Tree()->EndEditNode();
  host.Edit(hatch);
  EXPECT_EQ(host.Control<QComboBox>(0)->currentIndex(), -1);
}

TEST(GrfAttrEditors, HatchStyleSwitchesItsBackgroundRowsUnlessMultiEditing) {
  TLoadedHost host(KindBit(3));
  PVirtualNode hatch = host.Row(3, akFillingHatchStyle);
  host.Edit(hatch);
  // The row is tall enough for its sample.
  EXPECT_EQ(host.Tree()->GetDisplayRect(hatch, 1).height(), 46);
  EXPECT_EQ(host.Tree()->GetDisplayRect(host.Row(3, akFillingMode), 1).height(), 22);
  host.Control<QComboBox>(0)->setCurrentIndex(0);
  for (TGrfAttrKind k : {akFillingHatchAngle, akFillingBgColor, akFillingBgOpacity})
    EXPECT_TRUE(host.Frame->NodeDisabledByRule(host.Row(3, k)));
  host.Control<QComboBox>(0)->setCurrentIndex(3);
  for (TGrfAttrKind k : {akFillingHatchAngle, akFillingBgColor, akFillingBgOpacity})
    EXPECT_FALSE(host.Frame->NodeDisabledByRule(host.Row(3, k)));
  host.Frame->SetMultiEditing(true);
  host.Control<QComboBox>(0)->setCurrentIndex(0);
  EXPECT_FALSE(host.Frame->NodeDisabledByRule(host.Row(3, akFillingBgColor)));
}

namespace {
// The multi-line input: it appends a line to the text and confirms.
class TInputDouble : public IInputEditDlg {
public:
  void AddMemo(const std::string& Title, int Width, int Flags, std::string& Text, int Height) override {
    FText = &Text;
    Sizes = {Width, Height};
  }
  bool Execute(const std::string& Title) override {
    Titles.push_back(Title);
    *FText += "\nlistnatý";
    return true;
  }
  std::string* FText = nullptr;
  static inline std::vector<std::string> Titles;
  static inline std::pair<int, int> Sizes;
};
}  // namespace

TEST(GrfAttrEditors, TextsAndFontsAreTyped) {
  TLoadedHost host(KindBit(4));
  PVirtualNode text = host.Row(4, akTextDescription);
  host.Edit(text);
  auto* edit = host.Control<QLineEdit>(0);
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, "Buk");
  EXPECT_EQ(AttrToText(host.Data(text).Value), "Buk");
  // The button edits the text in the multi-line input.
  SetInputEditDlgFactory([](QWidget*) { return std::unique_ptr<IInputEditDlg>(new TInputDouble()); });
  auto* button = host.Control<QToolBar>(1);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->actions()[0]->toolTip().toStdString(), "Vložení textu");
  button->actions()[0]->trigger();
  SetInputEditDlgFactory(nullptr);
  EXPECT_EQ(TInputDouble::Titles, std::vector<std::string>{"Vložení textu"});
  EXPECT_EQ(TInputDouble::Sizes, std::make_pair(200, 100));
  EXPECT_EQ(AttrToText(host.Data(text).Value), "Buk\nlistnatý");
  PVirtualNode font = host.Row(4, akFontName);
  host.Data(font).Value = TVariant(std::string("Nepsané písmo"));
  host.Edit(font);
  auto* fonts = host.Control<QComboBox>(0);
  EXPECT_EQ(fonts->currentText().toStdString(), "Nepsané písmo");
  EXPECT_GE(fonts->count(), 1);
  // Rows that are no attribute get no editor.
  PVirtualNode object = host.Tree()->GetFirst();
  EXPECT_FALSE(host.Frame->trvAttributesEditing(object, 1));
  EXPECT_FALSE(host.Tree()->EditNode(object, 1));
}

TEST(GrfAttrEditors, ARowWithoutAnEditorIsLoggedNotEdited) {
  TLoadedHost host(KindBit(2));
  const std::string log = (std::filesystem::temp_directory_path() / ("attr_link_" + std::to_string(::getpid()) + ".log")).string();
  std::filesystem::remove(log);
  const std::string before = LogFileName();
  SetLogFileName(log);
  Ref<TGrfAttrEditLink> link(new TGrfAttrEditLink(host.Frame));
  PVirtualNode object = host.Tree()->GetFirst();
  PVirtualNode group = host.Row(2, akLineColor)->Parent;
  EXPECT_FALSE(link->PrepareEdit(host.Tree(), object, 1));
  EXPECT_FALSE(link->PrepareEdit(host.Tree(), group, 1));
  EXPECT_EQ(link->GetEditControl(0), nullptr);
  SetLogFileName(before);
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("ERR: Metod: TGrfAttrEditLink.Create, Msg: Not implemented - NodeType: 1, ObjKind: Linie"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Msg: Not implemented - NodeType: 2, ObjKind: Linie"), std::string::npos) << text;
  std::filesystem::remove(log);
}

TEST(GrfAttrEditors, APressInTheEditedRowKeepsTheEditAndAnotherRowMovesIt) {
  TLoadedHost host(KindBit(2));
  PVirtualNode width = host.Row(2, akLineWidth), colour = host.Row(2, akLineColor);
  TGrfAttrEditLink* link = host.Edit(width);
  ASSERT_NE(link, nullptr);
  const QPoint inRow = host.Tree()->GetDisplayRect(width, 0).center();
  QTest::mousePress(host.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, inRow);
  EXPECT_TRUE(link->Stopping());  // the editor can neither end nor move while the button is down
  EXPECT_FALSE(link->EndEdit());
  QTest::mouseRelease(host.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, inRow);
  EXPECT_FALSE(link->Stopping());
  EXPECT_EQ(TGrfAttrEditLink::Current(host.Tree()), link);
  // A press on another row ends this edit and opens that row's.
  host.Click(colour, 0, QPoint(60, 5));
  ASSERT_NE(TGrfAttrEditLink::Current(host.Tree()), nullptr);
  EXPECT_EQ(TGrfAttrEditLink::Current(host.Tree())->Node(), colour);
}

TEST(GrfAttrEditors, ReturnEndsTheEditKeepsTheValueAndLeavesTheDialogOpen) {
  struct TCase {
    TGrfKind ObjKind;
    TGrfAttrKind Kind;
    const char* Typed;  // typed into the first control, nullptr: the value is left as it is
  };
  const TCase cases[] = {
      {2, akLineWidth, "4"},  {2, akLineOpacity, "40"}, {2, akLineColor, "4"},
      {1, akPointUnit, nullptr}, {2, akLabelText, "Lipa"}, {2, akLabelShow, nullptr},
  };
  // The frame in a dialog whose default button closes it, as the style editor's "OK" does.
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  TLoadedHost host(static_cast<TDroKinds>(KindBit(1) | KindBit(2)));
  host.Frame->setParent(&dialog);
  layout->addWidget(host.Frame);
  auto* ok = new QPushButton("OK", &dialog);
  ok->setDefault(true);
  layout->addWidget(ok);
  int accepted = 0;
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    ++accepted;
    dialog.accept();
  });
  dialog.show();
  for (const TCase& c : cases) {
    SCOPED_TRACE(GrfAttrDefs[c.Kind].Name);
    PVirtualNode row = host.Row(c.ObjKind, c.Kind);
    TGrfAttrEditLink* link = host.Edit(row);
    ASSERT_NE(link, nullptr);
    QWidget* control = link->GetEditControl(0);
    ASSERT_NE(control, nullptr);
    if (c.Typed) TFrameHost::Type(control, QString::fromUtf8(c.Typed));
    const std::string typed = host.Frame->ValueText(row);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Return);
    EXPECT_EQ(accepted, 0) << "Return reached the dialog's default button";
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(host.Tree()->IsEditing()) << "Return ends the edit";
    EXPECT_EQ(host.Frame->ValueText(row), typed) << "the typed value is kept";
    if (c.Typed && c.Kind != akLineColor) {
      EXPECT_EQ(host.Frame->ValueText(row), c.Typed) << "the typed value is the row's";
    }
    // Return on the row (no editor open) opens its editor again, and the dialog stays.
    host.Tree()->setFocus();
    QTest::keyClick(host.Tree(), Qt::Key_Return);
    EXPECT_EQ(accepted, 0);
    ASSERT_NE(TGrfAttrEditLink::Current(host.Tree()), nullptr);
    EXPECT_EQ(TGrfAttrEditLink::Current(host.Tree())->Node(), row);
    host.Tree()->EndEditNode();
  }
  // Away from the tree, Return is the dialog's as ever.
  ok->setFocus();
  QTest::keyClick(ok, Qt::Key_Return);
  EXPECT_EQ(accepted, 1);
}

TEST(GrfAttrEditors, EditingAValueScrollsRowsIntoViewButKeepsTheNamesInSight) {
  // A frame so narrow that the value column does not fit beside the names, and so short that the
  // lower rows lie below the view.
  TLoadedHost host(KindBit(2));
  host.Frame->resize(230, 260);
  QApplication::processEvents();
  QScrollBar* sideways = host.Tree()->horizontalScrollBar();
  ASSERT_GT(sideways->maximum(), 0) << "the value column must overflow for this test";
  PVirtualNode last = host.Tree()->GetLastVisible();
  for (PVirtualNode row : {host.Row(2, akLineWidth), host.Row(2, akLineColor), last}) {
    SCOPED_TRACE(host.Frame->CaptionText(row));
    host.Tree()->SetFocusedColumn(1);
    host.Tree()->SetFocusedNode(row);
    host.Tree()->EditNode(row, 1);
    ASSERT_TRUE(host.Tree()->IsEditing());
    EXPECT_EQ(sideways->value(), 0) << "the names were scrolled out of sight";
    const QRect name = host.Tree()->GetDisplayRect(row, 0);
    EXPECT_TRUE(host.Tree()->viewport()->rect().intersects(name)) << "the edited row is in view";
    host.Tree()->EndEditNode();
  }
}
