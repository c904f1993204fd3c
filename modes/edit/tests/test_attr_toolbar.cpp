// The graphic-attribute toolbar offscreen over a recording editing mode: the items built for each
// object kind and for the label mode, shown by the advanced-properties switch, kept on a refill and
// rebuilt for another kind, and edits given with real key and mouse events that write the object
// and record exactly one undo step of the mode.

#include "AttrTestKit.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QPainter>

#include <algorithm>
#include <set>

#include "mapview/MapCanvasVcl.h"
#include "modes/O_View.h"
#include "shell/gui/MapGUI.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjDimension.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"

namespace korvi {
namespace {

using namespace attrkit;

class AttrToolBar : public TAttrFixture {};

// The editor kinds built for a mode and object kind.
std::set<int> EditorKinds(const TTbGrfAttributes& Tb) {
  std::set<int> kinds;
  for (const auto& it : Tb.Items())
    if (it.Tag != 0 && it.Role() == irEditor) kinds.insert(it.Kind());
  return kinds;
}

TEST_F(AttrToolBar, EveryObjectKindGetsEditorsOfItsDisplayKindsOnly) {
  struct TCase {
    TOperatingModeType Mode;
    TGrfKind Kind;
    std::vector<TGrfAttrKind> Has;
    std::vector<TGrfAttrKind> HasNot;
  } cases[] = {
      {omEditPoint, 1, {akStyle, akPointDefLink, akPointDefNumber, akPointParams, akPointOwnOutlineColor, akCrossOutKind},
       {akPointRotation, akPointYZoom, akLineMode, akLabelFontName}},
      {omEditLine, 2, {akLineMode, akLineWidth, akLineStartCapZoom, akLineCustomZoomWidth, akCrossOutLineColor},
       {akFillingMode, akLabelColor}},
      {omEditArea, 3, {akLineMode, akFillingMode, akFillingHatchAngle, akFillingCustomMoveY}, {akLineStartCapStyle}},
      {omEditText, 4, {akFontName, akFontStyles, akFontHorzJustification, akLineWidth, akFillingFgColor},
       {akTextDescription, akTextRotation}},
      {omEditDimension, 6, {akDimensionUnits, akDimensionDecimalPlaces, akDimensionArrowStyle, akFontColor},
       {akDimensionLeaderDistance}},
      {omEditPicture, 7, {akPictureMonochromeUse, akPictureGamma, akLineColor}, {akPictureSrcFileName, akPictureWidth}},
      {omEditGroup, 8, {akGroupOwnOutlineWidth, akGroupTextAdaptation}, {akLineMode}},
      {omEditArc, 9, {akLineMode, akLineDashCap, akLineCustomLayout}, {akArcAxisA, akFillingMode, akLineStartCapShift}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(GrfKindInitials[c.Kind]);
    Modes->Chain.clear();
    Edit(c.Mode, NewObject(c.Kind));
    EXPECT_EQ(Tb->LastOMT(), c.Mode);
    EXPECT_EQ(Tb->LastObjKind(), c.Kind);
    const std::set<int> built = EditorKinds(*Tb);
    for (TGrfAttrKind k : c.Has) EXPECT_TRUE(built.count(k)) << GrfAttrDefs[k].Name;
    for (TGrfAttrKind k : c.HasNot) EXPECT_FALSE(built.count(k)) << GrfAttrDefs[k].Name;
    // Editors stand in the order of the kinds, and only for the families the toolbar edits.
    int last = -1;
    for (int k : built) {
      EXPECT_GT(k, last);
      last = k;
      const TGrfAttrFamily f = GrfAttrDefs[static_cast<std::size_t>(k)].AttrFamily;
      EXPECT_TRUE(f == afStyle || f == afDisplay || f == afCrossOut) << GrfAttrDefs[static_cast<std::size_t>(k)].Name;
    }
  }
}

TEST_F(AttrToolBar, TheLabelModeShowsOnlyTheLabelsLook) {
  ASSERT_TRUE(Modes->ModeActivate(omGrfLabel));
  auto* label = dynamic_cast<TRecLabelMode*>(Modes->GetRunningMode(omGrfLabel).get());
  label->FObj = NewObject(1);
  Tb->UpdateControls();
  const std::set<int> expected{akLabelFontName, akLabelFontHeight, akLabelFontStyles, akLabelHorzJustification,
                               akLabelVertJustification, akLabelMoveY, akLabelMoveX, akLabelColor, akLabelOpacity};
  EXPECT_EQ(EditorKinds(*Tb), expected) << "no rotation of the label's symbol, no geometry";
  EXPECT_TRUE(Shown(akLabelColor, irEditor, ivColorSpin));
  // The object's own look applies: the label is edited only when the table draws labels by object.
  EXPECT_FALSE(Item(akLabelFontName)->Action->isEnabled());
  Layer()->LayerCfg->Draw.Obj.LabelDisplayMode = ldmObject;
  Tb->UpdateControls();
  EXPECT_TRUE(Item(akLabelFontName)->Action->isEnabled());
}

TEST_F(AttrToolBar, WithoutAdvancedPropertiesAPointShowsItsStyleAndDefinition) {
  Edit(omEditPoint, NewObject(1));
  EXPECT_TRUE(Shown(akPointOwnOutlineWidth));
  Tb->AdvancedPropertiesMnu()->trigger();
  ASSERT_FALSE(Tb->AdvancedPropertiesMnu()->isChecked());
  std::set<int> shown;
  for (const auto& it : Tb->Items())
    if (it.Tag != 0 && it.Role() == irEditor && it.Action->isVisible()) shown.insert(it.Kind());
  EXPECT_EQ(shown, (std::set<int>{akStyle, akPointDefLink, akPointDefNumber}));
  EXPECT_FALSE(Shown(akCrossOutKind, irGroupLabel)) << "no shown kind remains in the cross-out group";
  Tb->AdvancedPropertiesMnu()->trigger();
  EXPECT_TRUE(Shown(akCrossOutKind, irGroupLabel));
  // Captions of attributes come with their menu item; group captions with theirs.
  EXPECT_FALSE(Shown(akCrossOutKind, irCaption));
  Tb->VisibleCaptionsMnu()->trigger();
  EXPECT_TRUE(Shown(akCrossOutKind, irCaption));
  Tb->VisibleGroupCaptionsMnu()->trigger();
  EXPECT_FALSE(Shown(akCrossOutKind, irGroupLabel));
}

TEST_F(AttrToolBar, TheSameModeAndKindRefillWhileAnotherKindRebuilds) {
  Edit(omEditLine, NewObject(2));
  const int builds = Tb->Builds();
  QAction* width = Item(akLineWidth)->Action;
  Tb->UpdateControls();
  Tb->UpdateControls();
  EXPECT_EQ(Tb->Builds(), builds);
  EXPECT_EQ(Item(akLineWidth)->Action, width) << "the items are kept";
  // Another object of the same kind in the same mode: refilled and read anew.
  Ref<IGrfObject> other = NewObject(2);
  other->SetAttributeByKind(akLineWidth, TVariant("4 px"));
  auto* mode = dynamic_cast<TRecEditMode*>(Modes->GetRunningMode(omEditLine).get());
  mode->SetGrfObject(other);
  Tb->UpdateControls();
  EXPECT_EQ(Tb->Builds(), builds);
  EXPECT_DOUBLE_EQ(Item(akLineWidth)->Spin->value(), 4);
  EXPECT_EQ(Item(akLineWidth, irUnit)->Combo->currentIndex(), muPixel);

  Modes->Chain.clear();
  Edit(omEditArea, NewObject(3));
  EXPECT_EQ(Tb->Builds(), builds + 1);
  EXPECT_TRUE(Tb->FindItem(akFillingMode, irEditor));
}

TEST_F(AttrToolBar, WithoutAnEditingModeEverythingIsDisabledAndNothingIsWritten) {
  RegisterViewModes(*Modes);
  Ref<IGrfObject> obj = NewObject(2);
  TRecEditMode* mode = Edit(omEditLine, obj);
  ASSERT_TRUE(Item(akLineWidth)->Action->isEnabled());
  ASSERT_TRUE(Modes->ModeActivate(omZoom));  // a view mode above the editing one
  Tb->UpdateControls();
  EXPECT_FALSE(Item(akLineWidth)->Action->isEnabled());
  EXPECT_FALSE(Item(akLineWidth, irUnit)->Action->isEnabled());
  Modes->ModeDeactivate(omZoom);
  mode->AllowAttributes = false;
  Tb->UpdateControls();
  EXPECT_FALSE(Item(akLineWidth)->Action->isEnabled()) << "the creator does not allow attributes";
  EXPECT_TRUE(mode->Captions().empty());
}

// --- edits through real events: one write, one undo step --------------------------------------

TEST_F(AttrToolBar, ANumberTypedWritesTheObjectAndRecordsOneStep) {
  Ref<IGrfObject> obj = NewObject(2);
  obj->SetAttributeByKind(akLineWidth, TVariant("0.5 pt"));
  TRecEditMode* mode = Edit(omEditLine, obj);
  QDoubleSpinBox* spin = Item(akLineWidth)->Spin;
  EXPECT_DOUBLE_EQ(spin->value(), 0.5);
  TypeInto(spin, "1,5");
  EXPECT_EQ(AttrToText(obj->GetAttributeByKind(akLineWidth)), "1.5 pt") << "the number changes, the unit stays";
  EXPECT_EQ(mode->Captions(), std::vector<std::string>{"změna atributu Šířka pera"});
  EXPECT_GE(Gui->Refreshes, 1);

  // A new unit keeps the number.
  Choose(Item(akLineWidth, irUnit)->Combo, muPixel);
  EXPECT_EQ(AttrToText(obj->GetAttributeByKind(akLineWidth)), "1.5 px");
  EXPECT_EQ(spin->decimals(), 0) << "pixels are whole";
  EXPECT_EQ(mode->Captions().size(), 2u);

  // Undo in the mode, then the toolbar shows the object again: the mode finds it as the editing
  // base does, by its class name through the GUI manager.
  mode->Undo();
  auto* update = dynamic_cast<IGrfAttrToolBarUpdate*>(Gui->FindToolBar(GrfAttrToolBarClassName));
  ASSERT_TRUE(update);
  update->UpdateAttributes();
  EXPECT_EQ(Item(akLineWidth, irUnit)->Combo->currentIndex(), muPoint);
  EXPECT_DOUBLE_EQ(spin->value(), 1.5);
  EXPECT_EQ(mode->Captions().size(), 1u) << "reading writes nothing";
}

TEST_F(AttrToolBar, APaletteColourPickedWritesItsIndexAndFollowsInTheSpin) {
  Ref<IGrfObject> obj = NewObject(3);
  TRecEditMode* mode = Edit(omEditArea, obj);
  auto* palette = Item(akLineColor, irEditor, ivColorPalette)->Palette;
  ASSERT_TRUE(palette);
  EXPECT_EQ(palette->ColorCount(), Cache->Palette->ColorCount());
  palette->Button()->click();
  ASSERT_TRUE(palette->DropDown()->isVisible());
  QTest::mouseClick(palette->Palette(), Qt::LeftButton, Qt::NoModifier, palette->Palette()->CellRect(4, 1).center());
  const int index = 4 + palette->ColCount();
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akLineColor)), index);
  EXPECT_DOUBLE_EQ(Item(akLineColor, irEditor, ivColorSpin)->Spin->value(), index);
  EXPECT_EQ(mode->Captions(), std::vector<std::string>{"změna atributu Barva pera"});
  EXPECT_EQ(Item(akLineColor, irEditor, ivColorSpin)->Spin->toolTip().toStdString(), palette->CellHint(index));

  TypeInto(Item(akLineColor, irEditor, ivColorSpin)->Spin, "2");
  EXPECT_EQ(palette->ColorIndex(), 2);
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akLineColor)), 2);
  EXPECT_EQ(mode->Captions().size(), 2u);
}

TEST_F(AttrToolBar, AnOpacityOf100Writes255AndReadsBack) {
  Ref<IGrfObject> obj = NewObject(2);
  obj->SetAttributeByKind(akLineOpacity, TVariant(128));
  Edit(omEditLine, obj);
  QDoubleSpinBox* spin = Item(akLineOpacity)->Spin;
  EXPECT_DOUBLE_EQ(spin->value(), 50);
  TypeInto(spin, "100");
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akLineOpacity)), 255);
}

TEST_F(AttrToolBar, AUserDisplayModeShowsTheUserLineKinds) {
  Ref<IGrfObject> obj = NewObject(2);
  TRecEditMode* mode = Edit(omEditLine, obj);
  EXPECT_TRUE(Shown(akLineDashStyle));
  EXPECT_FALSE(Shown(akLineCustomZoomWidth, irEditor, ivAsSize));
  auto* mode2 = Item(akLineMode)->DropDown;
  ASSERT_TRUE(mode2);
  mode2->Button()->click();
  EXPECT_FALSE(mode2->Entry(0)->isVisible()) << "a line is always drawn";
  QTest::mouseClick(mode2->Entry(2), Qt::LeftButton);
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akLineMode)), dmCustom);
  EXPECT_EQ(mode->Captions(), std::vector<std::string>{"změna atributu Mód obrysu"});
  EXPECT_TRUE(Shown(akLineCustomZoomWidth, irEditor, ivAsSize));
  EXPECT_TRUE(Shown(akLineCustomDefLink));
  EXPECT_FALSE(Shown(akLineDashStyle));
  mode2->Button()->click();
  QTest::mouseClick(mode2->Entry(1), Qt::LeftButton);
  EXPECT_TRUE(Shown(akLineDashStyle));
  EXPECT_FALSE(Shown(akLineCustomDefLink));
}

TEST_F(AttrToolBar, AFontStyleButtonSetsItsLetterOnly) {
  Ref<IGrfObject> obj = NewObject(4);
  obj->SetAttributeByKind(akFontStyles, TVariant("B"));
  TRecEditMode* mode = Edit(omEditText, obj);
  EXPECT_TRUE(Item(akFontStyles, irEditor, ivBold)->Button->isChecked());
  EXPECT_FALSE(Item(akFontStyles, irEditor, ivItalic)->Button->isChecked());
  QTest::mouseClick(Item(akFontStyles, irEditor, ivItalic)->Button, Qt::LeftButton);
  EXPECT_EQ(AttrToText(obj->GetAttributeByKind(akFontStyles)), "B I");
  QTest::mouseClick(Item(akFontStyles, irEditor, ivBold)->Button, Qt::LeftButton);
  EXPECT_EQ(AttrToText(obj->GetAttributeByKind(akFontStyles)), "I");
  EXPECT_EQ(mode->Captions().size(), 2u);
  QTest::mouseClick(Item(akFontHorzJustification, irEditor, ivRight)->Button, Qt::LeftButton);
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akFontHorzJustification)), 2);
  EXPECT_FALSE(Item(akFontHorzJustification, irEditor, ivLeft)->Button->isChecked());
  EXPECT_EQ(mode->Captions().size(), 3u) << "one step for the alignment";
}

TEST_F(AttrToolBar, ANewAlignmentOfATextKeepsItWhereItWasDrawn) {
  TMapWindow* w = OpenWindow();
  Gui->FList.SetActive(w->FetchWinID());
  Ref<IGrfObject> obj = NewObject(4);
  auto text = QueryInterface<IGrfText>(obj);
  text->SetText("Lípa srdčitá");
  text->SetOrigin(TMapCoordF{737500, 1042500});
  obj->SetAttributeByKind(akFontHeight, TVariant("5 m"));
  Edit(omEditText, obj);
  const TGrfDrawCfg cfg = Layer()->LayerCfg->Draw;
  const TDynCoordFArray before = text->BoundPolygon(w->GetProjection(), cfg);
  QTest::mouseClick(Item(akFontHorzJustification, irEditor, ivRight)->Button, Qt::LeftButton);
  QTest::mouseClick(Item(akFontVertJustification, irEditor, ivBottom)->Button, Qt::LeftButton);
  ASSERT_EQ(AttrToInt(obj->GetAttributeByKind(akFontHorzJustification)), 2);
  ASSERT_EQ(AttrToInt(obj->GetAttributeByKind(akFontVertJustification)), 3);
  EXPECT_NE(obj->Origin().Y, 737500.0) << "the anchor moved to the right end";
  const TDynCoordFArray after = text->BoundPolygon(w->GetProjection(), cfg);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(after[i].Y, before[i].Y, 1e-6) << i;
    EXPECT_NEAR(after[i].X, before[i].X, 1e-6) << i;
  }
}

TEST_F(AttrToolBar, AnotherAngleFormatShowsTheAnglesInItsUnit) {
  Ref<IGrfObject> obj = NewObject(3);
  obj->SetAttributeByKind(akFillingHatchAngle, TVariant(M_PI / 2));
  // A standard hatch: its angle is edited (a solid filling has none).
  obj->SetAttributeByKind(akFillingMode, TVariant(int(dmStandard)));
  obj->SetAttributeByKind(akFillingHatchStyle, TVariant(3));
  TRecEditMode* mode = Edit(omEditArea, obj);
  EXPECT_TRUE(Item(akFillingHatchAngle)->Action->isEnabled());
  QDoubleSpinBox* spin = Item(akFillingHatchAngle)->Spin;
  EXPECT_NEAR(spin->value(), 90, 1e-9);
  EXPECT_EQ(Item(akFillingHatchAngle, irUnit)->Label->text().toStdString(), " °");
  struct TCase {
    TSettingMapAngleFormat Format;
    double Shown;
    const char* Unit;
  } cases[] = {{safRad, 1.5708, " rad"}, {safGrad, 100, " g"}, {safDeg, 90, " °"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Unit);
    Tb->SetAngleFormat(c.Format);
    EXPECT_NEAR(spin->value(), c.Shown, 1e-9);
    EXPECT_EQ(Item(akFillingHatchAngle, irUnit)->Label->text().toStdString(), c.Unit);
  }
  EXPECT_TRUE(mode->Captions().empty()) << "showing in another unit writes nothing";
  EXPECT_NEAR(AttrToFloat(obj->GetAttributeByKind(akFillingHatchAngle)), M_PI / 2, 1e-6);
  // An angle typed in grads is stored in radians.
  Tb->SetAngleFormat(safGrad);
  TypeInto(spin, "50");
  EXPECT_NEAR(AttrToFloat(obj->GetAttributeByKind(akFillingHatchAngle)), M_PI / 4, 1e-6);
}

TEST_F(AttrToolBar, ASolidFillingHasNoHatchAngleNorBackground) {
  Ref<IGrfObject> obj = NewObject(3);
  obj->SetAttributeByKind(akFillingMode, TVariant(int(dmStandard)));
  obj->SetAttributeByKind(akFillingHatchStyle, TVariant(0));
  Edit(omEditArea, obj);
  const TGrfAttrKind dependent[] = {akFillingHatchAngle, akFillingBgOpacity};
  for (TGrfAttrKind k : dependent) EXPECT_FALSE(Item(k)->Action->isEnabled()) << GrfAttrDefs[k].Name;
  EXPECT_FALSE(Item(akFillingBgColor, irEditor, ivColorPalette)->Action->isEnabled());
  EXPECT_TRUE(Item(akFillingFgOpacity)->Action->isEnabled());
  Choose(Item(akFillingHatchStyle)->Combo, 5);
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akFillingHatchStyle)), 5);
  for (TGrfAttrKind k : dependent) EXPECT_TRUE(Item(k)->Action->isEnabled()) << GrfAttrDefs[k].Name;
  EXPECT_TRUE(Item(akFillingBgColor, irEditor, ivColorPalette)->Action->isEnabled());
  // No filling at all: the whole filling group is off.
  Item(akFillingMode)->DropDown->Button()->click();
  QTest::mouseClick(Item(akFillingMode)->DropDown->Entry(0), Qt::LeftButton);
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akFillingMode)), dmNone);
  EXPECT_FALSE(Item(akFillingHatchStyle)->Action->isEnabled());
  EXPECT_FALSE(Item(akFillingFgOpacity)->Action->isEnabled());
}

TEST_F(AttrToolBar, StyleListsShowSamplesAndStartCapsAtTheStart) {
  Edit(omEditLine, NewObject(2));
  auto picture = [](QComboBox* C, int Row) { return C->itemIcon(Row).pixmap(C->iconSize()).toImage(); };
  QComboBox* dash = Item(akLineDashStyle)->Combo;
  ASSERT_EQ(dash->count(), 17);
  EXPECT_NE(picture(dash, 0), picture(dash, 1)) << "a solid and a dashed sample";
  QComboBox* start = Item(akLineStartCapStyle)->Combo;
  QComboBox* end = Item(akLineEndCapStyle)->Combo;
  ASSERT_EQ(start->count(), 19);
  const QImage a = picture(start, 3), b = picture(end, 3);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NE(a, b);
  // The start cap's list shows the caps at the start of the sample line, the end cap's at its end.
  auto sample = [&](bool AtStart) {
    QImage img(a.size(), QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setBrush(Qt::white);
    p.setPen(start->palette().color(QPalette::WindowText));
    DrawLineCapSample(p, QRect(QPoint(0, 0), a.size()), static_cast<TMCLineCapStyle>(3), AtStart);
    return img;
  };
  auto rgb = [](const QImage& I) { return I.convertToFormat(QImage::Format_RGB32); };
  const QImage atStart = rgb(sample(true)), atEnd = rgb(sample(false));
  ASSERT_GT(objtestkit::DifferentPixels(atStart, atEnd), 0);
  EXPECT_LT(objtestkit::DifferentPixels(rgb(a), atStart), objtestkit::DifferentPixels(rgb(a), atEnd));
  EXPECT_LT(objtestkit::DifferentPixels(rgb(b), atEnd), objtestkit::DifferentPixels(rgb(b), atStart));
  Modes->Chain.clear();
  Edit(omEditArea, NewObject(3));
  QComboBox* hatch = Item(akFillingHatchStyle)->Combo;
  ASSERT_EQ(hatch->count(), 24);
  EXPECT_EQ(hatch->iconSize().height(), 40);
  EXPECT_NE(picture(hatch, 1), picture(hatch, 2));
}

TEST_F(AttrToolBar, EveryChoiceOfAListShowsWholeInItsBox) {
  // The lists of texts (the samples' lists draw pictures) of every kind's toolbar.
  for (auto [mode, kind] : {std::pair{omEditDimension, TGrfKind{6}}, std::pair{omEditGroup, TGrfKind{8}},
                            std::pair{omEditLine, TGrfKind{2}}, std::pair{omEditText, TGrfKind{4}},
                            std::pair{omEditPoint, TGrfKind{1}}}) {
    SCOPED_TRACE(GrfKindInitials[kind]);
    Modes->Chain.clear();
    Edit(mode, NewObject(kind));
    for (QComboBox* c : Tb->ToolBar()->findChildren<QComboBox*>()) {
      if (c->isEditable() || !c->itemIcon(0).isNull()) continue;
      for (int i = 0; i < c->count(); ++i) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        const QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        EXPECT_GE(room.width(), c->fontMetrics().horizontalAdvance(c->itemText(i))) << c->itemText(i).toStdString();
      }
    }
  }
}

TEST_F(AttrToolBar, ADimensionUnitLowersItsDecimalsInTheSameStep) {
  Ref<IGrfObject> obj = NewObject(6);
  obj->SetAttributeByKind(akDimensionUnits, TVariant(3));  // metres: three decimals
  obj->SetAttributeByKind(akDimensionDecimalPlaces, TVariant(3));
  TRecEditMode* mode = Edit(omEditDimension, obj);
  EXPECT_DOUBLE_EQ(Item(akDimensionDecimalPlaces)->Spin->maximum(), 3);
  Choose(Item(akDimensionUnits)->Combo, 1);  // centimetres: one decimal
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akDimensionUnits)), 1);
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akDimensionDecimalPlaces)), 1);
  EXPECT_DOUBLE_EQ(Item(akDimensionDecimalPlaces)->Spin->value(), 1);
  EXPECT_EQ(mode->Captions(), std::vector<std::string>{"změna atributu Jednotky"});
  Choose(Item(akDimensionUnits)->Combo, 0);  // millimetres: none
  EXPECT_FALSE(Item(akDimensionDecimalPlaces)->Action->isEnabled());
  EXPECT_EQ(AttrToInt(obj->GetAttributeByKind(akDimensionDecimalPlaces)), 0);
  EXPECT_EQ(mode->Captions().size(), 2u);
}

TEST_F(AttrToolBar, AnOwnPenSizeLeftToTheDefinitionHasNoNumber) {
  Ref<IGrfObject> obj = NewObject(1);
  Edit(omEditPoint, obj);
  QDoubleSpinBox* spin = Item(akPointOwnOutlineWidth)->Spin;
  EXPECT_EQ(Item(akPointOwnOutlineWidth, irUnit)->Combo->currentIndex(), 0);
  EXPECT_FALSE(Item(akPointOwnOutlineWidth)->Action->isEnabled());
  EXPECT_EQ(spin->toolTip().toStdString(), "Šířka pera nezměněna");
  Choose(Item(akPointOwnOutlineWidth, irUnit)->Combo, 2);  // points
  EXPECT_TRUE(Item(akPointOwnOutlineWidth)->Action->isEnabled());
  TypeInto(spin, "2");
  EXPECT_EQ(AttrToText(obj->GetAttributeByKind(akPointOwnOutlineWidth)), "2 pt");
  EXPECT_EQ(spin->toolTip().toStdString(), "Šířka pera");
  // The own colour of the definition.
  EXPECT_EQ(Item(akPointOwnOutlineColor, irEditor, ivColorPalette)->Palette->ColorIndex(), -1);
  EXPECT_EQ(Item(akPointOwnOutlineColor, irEditor, ivColorSpin)->Spin->toolTip().toStdString(), "Barva nezměněna");
}

TEST_F(AttrToolBar, EditingADefinitionHidesTheStyleAndTheDynamicUnit) {
  Gui->DefinitionKind = 2;
  Edit(omEditLine, NewObject(2));
  EXPECT_FALSE(Shown(akStyle));
  EXPECT_FALSE(Shown(akLineMode)) << "a line definition's lines have no mode of their own";
  EXPECT_EQ(Item(akLineWidth, irUnit)->Combo->count(), 3) << "no dynamic unit";
  Modes->Chain.clear();
  Edit(omEditText, NewObject(4));
  auto* mode = dynamic_cast<TRecEditMode*>(Modes->GetRunningMode(omEditText).get());
  mode->AllowAttributes = false;
  Tb->UpdateControls();
  EXPECT_TRUE(Item(akFontName)->Action->isEnabled()) << "the font group stays enabled";
  EXPECT_FALSE(Item(akLineWidth)->Action->isEnabled());
}

TEST(AttrToolBarRegistration, TheGuiManagerKnowsTheToolBarByItsClassName) {
  auto gui = MakeRef<TMapGUI>(nullptr);
  RegisterAttrToolBars(*gui);
  const auto& names = gui->RegisteredToolBars();
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(GrfAttrToolBarClassName)), 1);
}

TEST_F(AttrToolBar, TheToolBarIsSetUpAndKeepsItsMenuSwitches) {
  EXPECT_EQ(Tb->ToolBar()->windowTitle().toStdString(), "Grafické atributy");
  EXPECT_EQ(Tb->DependentModes() & ModeBit(omGrfLabel), ModeBit(omGrfLabel));
  EXPECT_EQ(Tb->DependentModes() & ModeBit(omSelectArea), ModeBit(omSelectArea));
  EXPECT_EQ(Tb->DependentModes() & ModeBit(omEditGroup), ModeBit(omEditGroup));
  EXPECT_EQ(Tb->DependentModes() & ModeBit(omEditEllipse), ModeBit(omEditEllipse));
  EXPECT_FALSE(Tb->DefaultVisible());
  EXPECT_EQ(Tb->DockableTo(), 0x3u);
  EXPECT_EQ(Tb->ImageIndex(), 191);
  EXPECT_TRUE(Tb->PopupMenu()->actions().contains(Tb->AdvancedPropertiesMnu()));
  Tb->VisibleCaptionsMnu()->setChecked(true);
  Tb->AdvancedPropertiesMnu()->setChecked(false);
  Tb->SaveConfiguration(Cfg, "ToolBars\\Map\\TTbGrfAttributes");
  EXPECT_TRUE(Cfg->ReadBool("ToolBars\\Map\\TTbGrfAttributes", "VisibleCaptions", false));
  EXPECT_FALSE(Cfg->ReadBool("ToolBars\\Map\\TTbGrfAttributes", "AdvancedProperties", true));
  Tb->VisibleCaptionsMnu()->setChecked(false);
  Tb->AdvancedPropertiesMnu()->setChecked(true);
  Tb->LoadConfiguration(Cfg, "ToolBars\\Map\\TTbGrfAttributes");
  EXPECT_TRUE(Tb->VisibleCaptionsMnu()->isChecked());
  EXPECT_FALSE(Tb->AdvancedPropertiesMnu()->isChecked());
}

}  // namespace
}  // namespace korvi
