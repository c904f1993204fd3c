// The graphic attributes frame over objects of every kind: the tree each arrangement and display
// mode builds, the states loading gives, groups that bring their members' kinds, marks by the space
// key and the state image, saving only changed or marked values, the dropped style, the zoom locks,
// the dimension units' limit, the level gate, the internal copy across rebuilds and the preview.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include "objects/attributes/tests/AttrFrameKit.h"
#include "objects/dialogs/Fr_GrfPreview.h"
#include "objects/R_GrfAttr.h"
#include "rtl/DateTime.h"

using namespace korvi;
using namespace korvi::attrtest;

namespace {

Ref<IGrfObject> Line(int Colour, const std::string& Width = "0.350 m", const std::string& Style = {}) {
  Ref<IGrfObject> o = NewObject(2);
  o->SetAttributeByKind(akLineColor, TVariant(Colour));
  o->SetAttributeByKind(akLineWidth, TVariant(Width));
  if (!Style.empty()) o->SetAttributeByKind(akStyle, TVariant(Style));
  return o;
}

std::vector<std::string> Expected(std::initializer_list<const char*> Lines) {
  return std::vector<std::string>(Lines.begin(), Lines.end());
}

}  // namespace

TEST(GrfAttrFrame, BasicDisplayOfALineListsItsGroupsInOrder) {
  TFrameHost host(KindBit(2), false);
  EXPECT_EQ(host.Captions(), Expected({"Linie", "  Název stylu", "  Mód obrysu", "  Standardní obrys", "    Styl pera",
                                       "    Šířka pera", "    Barva pera", "  Uživatelský obrys", "    Definiční soubor",
                                       "    Název definice", "  Přeškrtnutí", "  Popiska"}));
}

TEST(GrfAttrFrame, FullDisplayOfALineKeepsGroupsAtTheirFirstAttribute) {
  TFrameHost host(KindBit(2));
  std::vector<std::string> top;
  for (const std::string& c : host.Captions())
    if (c.rfind("  ", 0) == 0 && c.rfind("    ", 0) != 0) top.push_back(c.substr(2));
  EXPECT_EQ(top, Expected({"Název stylu", "Mód obrysu", "Standardní obrys", "Uživatelský obrys", "Přeškrtnutí", "Popiska"}));
  const auto all = host.Captions();
  // "Standardní obrys" runs from "Styl pera" to "Tvar pera".
  auto at = [&](const char* c) { return std::find(all.begin(), all.end(), c) - all.begin(); };
  EXPECT_EQ(at("    Styl pera"), at("  Standardní obrys") + 1);
  EXPECT_EQ(at("    Tvar pera"), at("  Uživatelský obrys") - 1);
}

TEST(GrfAttrFrame, StyleDefinitionLeavesOutStyleAndDescriptions) {
  TFrameHost host;
  host.Frame->SetStyleDefinition(true);
  host.Frame->SetEditKinds(static_cast<TDroKinds>(KindBit(1) | KindBit(7) | KindBit(5)));
  for (TGrfAttrKind k : {akStyle, akPointRotation, akPointYZoom, akPictureWidth, akArcAxisA, akLabelText, akLabeldX})
    for (TGrfKind kind : {1, 5, 7}) EXPECT_EQ(host.Frame->FindAttrNode(kind, k), nullptr) << int(k) << "/" << int(kind);
  EXPECT_NE(host.Frame->FindAttrNode(1, akPointZoomWidth), nullptr);
  EXPECT_NE(host.Frame->FindAttrNode(1, akPointZoomHeight), nullptr);
  EXPECT_EQ(TGrfAttributesFrame::OwnFileCaption(), "Soubor stylů");
  host.Frame->SetStyleDefinition(false);
  host.Frame->SetEditKinds(KindBit(1));
  EXPECT_EQ(host.Frame->FindAttrNode(1, akPointZoomWidth), nullptr);
  EXPECT_NE(host.Frame->FindAttrNode(1, akStyle), nullptr);
  EXPECT_EQ(TGrfAttributesFrame::OwnFileCaption(), "Aktivní soubor");
}

TEST(GrfAttrFrame, DifferentValuesKeepTheFirstAndSaveOnlyWhenMarked) {
  TFrameHost host(KindBit(2));
  Ref<IGrfObject> a = Line(3), b = Line(5);
  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(a);
  host.Frame->LoadAttrFromObject(b);
  host.Frame->EndUpdate();
  PVirtualNode colour = host.Row(2, akLineColor);
  EXPECT_EQ(host.Data(colour).State, asiDifferent);
  EXPECT_EQ(AttrToInt(host.Data(colour).Value), 3);
  EXPECT_EQ(host.Data(host.Row(2, akLineWidth)).State, asiEquivalent);
  EXPECT_EQ(host.Data(host.Row(2, akLabelText)).State, asiEquivalent);
  EXPECT_EQ(host.Frame->ChangedKinds(), 0);

  bool changed = true;
  host.Frame->SaveAttrToObject(b, changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(AttrToInt(b->GetAttributeByKind(akLineColor)), 5);

  // The space key on the focused row marks it; a second space takes the mark back; a third sets it.
  host.Click(colour, 0, QPoint(60, 5));
  ASSERT_EQ(host.Tree()->FocusedNode(), colour);
  host.Tree()->setFocus();
  for (TGrfAttrStateInternal expected : {asiDiffChanged, asiDifferent, asiDiffChanged}) {
    QTest::keyClick(host.Tree(), Qt::Key_Space);
    EXPECT_EQ(host.Data(colour).State, expected);
  }
  host.Frame->SaveAttrToObject(b, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(AttrToInt(b->GetAttributeByKind(akLineColor)), 3);
  EXPECT_EQ(b->GetAttributeByKind(akLineWidth), a->GetAttributeByKind(akLineWidth));

  TObjChangeGrfAttrs out;
  host.Frame->SaveAttrToAttrArray(out);
  EXPECT_EQ(host.Frame->ChangedKinds(), KindBit(2));
  ASSERT_EQ(out[2].size(), AttrKindsOfKind(2).count());
  for (const TChangeGrfAttr& c : out[2]) {
    if (c.Kind == akLineColor) {
      EXPECT_EQ(c.State, asChanged);
    } else if (c.Kind != akLineCustomZoomLock) {
      EXPECT_EQ(c.State, asEquivalent) << int(c.Kind);
    }
  }
  for (int k : {1, 3, 4, 5, 6, 7, 9}) EXPECT_TRUE(out[static_cast<std::size_t>(k)].empty());
}

TEST(GrfAttrFrame, AClickOnTheStateImageMarksAnEquivalentValue) {
  TFrameHost host(KindBit(4));
  Ref<IGrfObject> t1 = NewObject(4), t2 = NewObject(4);
  t1->SetAttributeByKind(akFontName, TVariant(std::string("Arial")));
  t2->SetAttributeByKind(akFontName, TVariant(std::string("Arial")));
  t2->SetAttributeByKind(akTextRotation, TVariant(1.0));
  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(t1);
  host.Frame->EndUpdate();
  PVirtualNode font = host.Row(4, akFontName);
  const QRect image = host.Tree()->StateImageRect(font);
  QTest::mouseClick(host.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, image.center());
  EXPECT_EQ(host.Data(font).State, asiEqChanged);
  t2->SetAttributeByKind(akFontName, TVariant(std::string("Courier")));
  bool changed = false;
  host.Frame->SaveAttrToObject(t2, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(AttrToText(t2->GetAttributeByKind(akFontName)), "Arial");
  EXPECT_DOUBLE_EQ(AttrToFloat(t2->GetAttributeByKind(akTextRotation)), 1.0);  // not marked, not written
}

TEST(GrfAttrFrame, AGroupBringsItsMembersKindsAndKeepsLoadedValues) {
  TFrameHost host(KindBit(2));
  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(Line(4));
  Ref<IGrfGroup> group = QueryInterface<IGrfGroup>(CreateMapObjectByKind(8));
  Ref<IGrfObject> point = NewObject(1), text = NewObject(4);
  point->SetAttributeByKind(akPointRotation, TVariant(0.5));
  text->SetAttributeByKind(akTextDescription, TVariant(std::string("Lípa")));
  group->SetMembers({point, text});
  group->SetLevel(7);
  host.Frame->LoadAttrFromObject(Ref<IGrfObject>(group.get()));
  host.Frame->EndUpdate();
  EXPECT_EQ(host.Frame->EditKinds(), KindBit(1) | KindBit(2) | KindBit(4));
  EXPECT_EQ(host.Frame->TabKinds()->count(), 3);
  EXPECT_EQ(point->Level(), 7);
  EXPECT_EQ(AttrToInt(host.Data(host.Row(2, akLineColor)).Value), 4);
  EXPECT_EQ(host.Data(host.Row(2, akLineColor)).State, asiEquivalent);
  EXPECT_DOUBLE_EQ(AttrToFloat(host.Data(host.Row(1, akPointRotation)).Value), 0.5);
  EXPECT_EQ(AttrToText(host.Data(host.Row(4, akTextDescription)).Value), "Lípa");
  EXPECT_EQ(host.Data(host.Row(4, akTextDescription)).State, asiEquivalent);

  // Saving a group writes its members.
  host.Data(host.Row(4, akTextDescription)).Value = TVariant(std::string("Dub"));
  host.Frame->MarkNodeChanged(host.Row(4, akTextDescription));
  Ref<IGrfGroup> other = QueryInterface<IGrfGroup>(CreateMapObjectByKind(8));
  Ref<IGrfObject> otherText = NewObject(4);
  other->SetMembers({otherText});
  bool changed = false;
  host.Frame->SaveAttrToObject(Ref<IGrfObject>(other.get()), changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(AttrToText(otherText->GetAttributeByKind(akTextDescription)), "Dub");
}

TEST(GrfAttrFrame, AChangedPenWidthEmptiesTheStyle) {
  TFrameHost host(KindBit(2));
  Ref<IGrfObject> line = Line(1, "0.350 m", "Hrana");
  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(line);
  host.Frame->EndUpdate();
  PVirtualNode style = host.Row(2, akStyle);
  EXPECT_EQ(AttrToText(host.Data(style).Value), "Hrana");
  host.Edit(host.Row(2, akLineWidth));
  auto* spin = host.Control<QDoubleSpinBox>(0);
  ASSERT_NE(spin, nullptr);
  TFrameHost::Type(spin, "0.5");
  EXPECT_EQ(AttrToText(host.Data(host.Row(2, akLineWidth)).Value), "0.5 m");
  EXPECT_EQ(AttrToText(host.Data(style).Value), "");
  EXPECT_EQ(host.Data(style).State, asiEqChanged);
  bool changed = false;
  host.Frame->SaveAttrToObject(line, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(AttrToText(line->GetAttributeByKind(akStyle)), "");
  EXPECT_EQ(AttrToText(line->GetAttributeByKind(akLineWidth)), "0.5 m");
}

TEST(GrfAttrFrame, AChangedDisplayEmptiesTheHiddenStyleInBasicDisplay) {
  // An area in basic display shows no style row: the internal copy's style is emptied instead.
  TFrameHost host(KindBit(3), false);
  Ref<IGrfObject> area = NewObject(3);
  area->SetAttributeByKind(akStyle, TVariant(std::string("Trávník")));
  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(area);
  host.Frame->EndUpdate();
  EXPECT_EQ(host.Frame->FindAttrNode(3, akStyle), nullptr);
  host.Edit(host.Row(3, akLineColor));
  TFrameHost::Type(host.Control<QSpinBox>(0), "6");
  bool changed = false;
  host.Frame->SaveAttrToObject(area, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(AttrToText(area->GetAttributeByKind(akStyle)), "");
  EXPECT_EQ(AttrToInt(area->GetAttributeByKind(akLineColor)), 6);
}

TEST(GrfAttrFrame, KeptZoomProportionCouplesTheTwoZooms) {
  TFrameHost host(KindBit(2));
  Ref<IGrfObject> line = NewObject(2);
  line->SetAttributeByKind(akLineCustomZoomWidth, TVariant(2.0));
  line->SetAttributeByKind(akLineCustomZoomLength, TVariant(0.5));
  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(line);
  host.Frame->EndUpdate();
  PVirtualNode lock = host.Row(2, akLineCustomZoomLock), width = host.Row(2, akLineCustomZoomWidth),
               length = host.Row(2, akLineCustomZoomLength);
  EXPECT_FALSE(AttrToBool(host.Data(lock).Value));
  EXPECT_EQ(host.Frame->StateImageIndex(lock), 0);
  // The click on the check box's row opens it checked.
  host.Edit(lock);
  auto* box = host.Control<QCheckBox>(0);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked());
  EXPECT_DOUBLE_EQ(AttrToFloat(host.Data(length).Value), 2.0);
  EXPECT_EQ(host.Data(length).State, asiEqChanged);
  // Reopening the editor without a click (a changed angle format) leaves the check as it is.
  host.Frame->AngleFormatClick(1);
  ASSERT_NE(host.Control<QCheckBox>(0), nullptr);
  EXPECT_TRUE(host.Control<QCheckBox>(0)->isChecked());
  EXPECT_TRUE(AttrToBool(host.Data(lock).Value));
  host.Frame->AngleFormatClick(0);
  // Either zoom now moves the other.
  host.Edit(length);
  TFrameHost::Type(host.Control<QDoubleSpinBox>(0), "150");
  EXPECT_DOUBLE_EQ(AttrToFloat(host.Data(width).Value), 1.5);
  host.Edit(width);
  TFrameHost::Type(host.Control<QDoubleSpinBox>(0), "80");
  EXPECT_DOUBLE_EQ(AttrToFloat(host.Data(length).Value), 0.8);
  bool changed = false;
  host.Frame->SaveAttrToObject(line, changed);
  // The line keeps its zooms in single precision.
  EXPECT_NEAR(AttrToFloat(line->GetAttributeByKind(akLineCustomZoomWidth)), 0.8, 1e-6);
  EXPECT_NEAR(AttrToFloat(line->GetAttributeByKind(akLineCustomZoomLength)), 0.8, 1e-6);
}

TEST(GrfAttrFrame, DimensionUnitsLimitAndSwitchOffDecimalPlaces) {
  TFrameHost host(KindBit(6));
  Ref<IGrfObject> dim = NewObject(6);
  dim->SetAttributeByKind(akDimensionUnits, TVariant(3));
  dim->SetAttributeByKind(akDimensionDecimalPlaces, TVariant(3));
  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(dim);
  host.Frame->EndUpdate();
  PVirtualNode places = host.Row(6, akDimensionDecimalPlaces);
  EXPECT_FALSE(host.Frame->NodeDisabledByRule(places));
  // A second dimension in millimetres makes the units different; the rows follow the first one's.
  Ref<IGrfObject> mm = NewObject(6);
  mm->SetAttributeByKind(akDimensionUnits, TVariant(0));
  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(mm);
  host.Frame->EndUpdate();
  EXPECT_EQ(host.Data(host.Row(6, akDimensionUnits)).State, asiDifferent);
  EXPECT_FALSE(host.Frame->NodeDisabledByRule(places));
  // Loaded first, millimetres switch the decimal places off.
  {
    TFrameHost first(KindBit(6));
    first.Frame->LoadAttrFromObject(mm);
    first.Frame->LoadAttrFromObject(dim);
    EXPECT_TRUE(first.Frame->NodeDisabledByRule(first.Row(6, akDimensionDecimalPlaces)));
  }
  struct TCase {
    int Unit;
    int Limit;
    bool Off;
  };
  for (TCase c : {TCase{0, 0, true}, TCase{5, 6, false}, TCase{1, 1, false}}) {
    SCOPED_TRACE(c.Unit);
    host.Edit(host.Row(6, akDimensionUnits));
    auto* list = host.Control<QComboBox>(0);
    ASSERT_NE(list, nullptr);
    list->setCurrentIndex(c.Unit);
    EXPECT_EQ(host.Frame->NodeDisabledByRule(places), c.Off);
    EXPECT_LE(AttrToInt(host.Data(places).Value), c.Limit);
    EXPECT_EQ(host.Frame->trvAttributesEditing(places, 1), !c.Off);
    if (!c.Off) {
      host.Edit(places);
      EXPECT_EQ(host.Control<QSpinBox>(0)->maximum(), c.Limit);
    }
  }
}

TEST(GrfAttrFrame, SavingMakesTheObjectChangedEvenAtTheCurrentTime) {
  TFrameHost host(KindBit(5));
  Ref<IGrfObject> e = NewObject(5);
  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(e);
  host.Frame->EndUpdate();
  host.Frame->MarkNodeChanged(host.Row(5, akArcAxisA));
  e->SetUpdateTime(Now());
  bool changed = false;
  host.Frame->SaveAttrToObject(e, changed);
  EXPECT_TRUE(changed);
  EXPECT_GT(e->UpdateTime(), Now());
  // Objects of kinds the frame does not edit, and no object, are left alone.
  Ref<IGrfObject> line = NewObject(2);
  const TDateTime t = line->UpdateTime();
  host.Frame->SaveAttrToObject(line, changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(line->UpdateTime(), t);
  host.Frame->SaveAttrToObject(nullptr, changed);
  EXPECT_FALSE(changed);
  host.Frame->LoadAttrFromObject(nullptr);
}

TEST(GrfAttrFrame, AGatedLevelLoadsAndSavesOnlyDescriptions) {
  TFrameHost host(KindBit(4));
  host.Services->GatedLevels = {12};
  Ref<IGrfObject> t = NewObject(4);
  t->SetLevel(12);
  t->SetAttributeByKind(akTextDescription, TVariant(std::string("Javor")));
  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(t);
  host.Frame->EndUpdate();
  EXPECT_EQ(host.Data(host.Row(4, akTextDescription)).State, asiEquivalent);
  EXPECT_EQ(host.Data(host.Row(4, akFontName)).State, asiDisabled);
  EXPECT_FALSE(host.Frame->trvAttributesEditing(host.Row(4, akFontName), 1));
}

TEST(GrfAttrFrame, RearrangingKeepsValuesAndStates) {
  TFrameHost host(static_cast<TDroKinds>(KindBit(2) | KindBit(3)));
  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(Line(2));
  Ref<IGrfObject> area = NewObject(3);
  area->SetAttributeByKind(akLineColor, TVariant(2));
  host.Frame->LoadAttrFromObject(area);
  host.Frame->EndUpdate();
  host.Frame->MarkNodeChanged(host.Row(3, akFillingFgColor));
  host.Frame->mniArrangeByClick(sbAttrKind);
  EXPECT_EQ(host.Frame->SortBy(), sbAttrKind);
  // Merged by attribute: one root list, no style row for two kinds, the last kind's values win.
  EXPECT_EQ(host.Frame->FindAttrNode(0, akStyle), nullptr);
  PVirtualNode colour = host.Frame->FindAttrNode(0, akLineColor);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(host.Data(colour).ObjKind, 0);
  EXPECT_EQ(host.Frame->TabKinds()->count(), 2);
  EXPECT_TRUE(host.Frame->TabKinds()->isVisible());
  std::vector<TGrfKind> previewed;
  host.Frame->OnPreview = [&](const Ref<IGrfObject>& Obj) { previewed.push_back(Obj ? Obj->Kind() : 0); };
  host.Frame->TabKinds()->setCurrentIndex(1);
  ASSERT_FALSE(previewed.empty());
  EXPECT_EQ(previewed.back(), 3);
  host.Frame->OnPreview = nullptr;
  host.Frame->mniArrangeByClick(sbObjKind);
  EXPECT_FALSE(host.Frame->TabKinds()->isVisible());
  EXPECT_EQ(host.Data(host.Row(3, akFillingFgColor)).State, asiEqChanged);
  EXPECT_EQ(AttrToInt(host.Data(host.Row(2, akLineColor)).Value), 2);
  host.Frame->mniAdvancedDisplayModeClick(false);
  host.Frame->mniAdvancedDisplayModeClick(true);
  EXPECT_EQ(host.Data(host.Row(3, akFillingFgColor)).State, asiEqChanged);
  EXPECT_EQ(host.Data(host.Row(2, akLineWidth)).State, asiEquivalent);
}

TEST(GrfAttrFrame, DefaultsLoadEveryKindAndThePreviewGetsTheValues) {
  TFrameHost host(static_cast<TDroKinds>(KindBit(1) | KindBit(9)));
  std::vector<Ref<IGrfObject>> previews;
  host.Frame->OnPreview = [&](const Ref<IGrfObject>& Obj) { previews.push_back(Obj); };
  host.Frame->LoadDefaultAttr();
  for (TGrfKind k : {1, 9})
    for (PVirtualNode n = host.Tree()->GetFirst(); n; n = host.Tree()->GetNext(n)) {
      TGrfAttrNodeData* d = host.Frame->NodeData(n);
      if (d->NodeType == antAttribute && d->ObjKind == k) {
        EXPECT_EQ(d->State, asiEquivalent) << int(d->AttrKind);
      }
    }
  // Focusing an arc row shows an arc with the frame's values.
  host.Data(host.Row(9, akArcAxisA)).Value = TVariant(7.5);
  previews.clear();
  host.Click(host.Row(9, akArcAxisA), 0, QPoint(60, 5));
  ASSERT_FALSE(previews.empty());
  ASSERT_TRUE(previews.back());
  EXPECT_EQ(previews.back()->Kind(), 9);
  EXPECT_DOUBLE_EQ(AttrToFloat(previews.back()->GetAttributeByKind(akArcAxisA)), 7.5);
}

TEST(GrfAttrFrame, ConfigurationKeepsArrangementModeAndAngleFormat) {
  Ref<TMemCfgStorage> cfg(new TMemCfgStorage());
  {
    TFrameHost host(KindBit(2));
    host.Frame->mniArrangeByClick(sbAttrKind);
    host.Frame->mniAdvancedDisplayModeClick(false);
    host.Frame->AngleFormatClick(2);
    host.Frame->VisibleObjectPreviewAction()->setChecked(false);
    host.Frame->SaveConfiguration(Ref<IMapCfgStorage>(cfg.get()), "Forms\\TTest");
  }
  TGrfAttributesFrame::SetAngleFormatChoice(safCommon);
  TFrameHost host;
  host.Frame->LoadConfiguration(Ref<IMapCfgStorage>(cfg.get()), "Forms\\TTest");
  EXPECT_EQ(host.Frame->SortBy(), sbAttrKind);
  EXPECT_FALSE(host.Frame->AdvancedDisplayMode());
  EXPECT_EQ(TGrfAttributesFrame::AngleFormatChoice(), safRad);
  EXPECT_FALSE(host.Frame->PreviewPanel()->isVisible());
  TGrfAttributesFrame::SetAngleFormatChoice(safCommon);
}

TEST(GrfAttrFrame, AnEmptyTreeShowsThePlaceholder) {
  TFrameHost host;
  ASSERT_EQ(host.Tree()->RootNodeCount(), 1u);
  EXPECT_EQ(host.Frame->CaptionText(host.Tree()->GetFirst()), "neexistují žádné atributy pro nastavení");
  EXPECT_EQ(host.Frame->NodeName(host.Tree()->GetFirst()), "Info Text");
  EXPECT_FALSE(host.Frame->trvAttributesEditing(host.Tree()->GetFirst(), 1));
}

TEST(GrfAttrFrame, ThePreviewFrameShowsTheFocusedKindWithTheFrameValues) {
  TFrameHost host(static_cast<TDroKinds>(KindBit(2) | KindBit(4)));
  auto* preview = new TGrfPreviewFrame();
  host.Frame->SetPreviewFrame(preview, preview->PreviewMnu,
                              {[preview](const Ref<IMapCfgStorage>& Cfg, const std::string& S) { preview->LoadConfiguration(Cfg, S); },
                               [preview](const Ref<IMapCfgStorage>& Cfg, const std::string& S) { preview->SaveConfiguration(Cfg, S); }});
  host.Frame->OnPreview = [preview](const Ref<IGrfObject>& Obj) { preview->Preview(Obj); };
  ASSERT_FALSE(preview->PreviewMnu->actions().isEmpty());
  EXPECT_EQ(preview->PreviewMnu->actions().first(), host.Frame->VisibleObjectPreviewAction());
  EXPECT_TRUE(preview->PreviewMnu->actions()[1]->isSeparator());
  EXPECT_EQ(preview->parentWidget(), host.Frame->PreviewPanel());

  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(Line(4, "2 px"));
  host.Frame->EndUpdate();
  // Two object nodes and none focused: nothing to show.
  EXPECT_FALSE(preview->Obj());
  host.Click(host.Row(2, akLineColor), 0, QPoint(60, 5));
  ASSERT_TRUE(preview->Obj());
  EXPECT_EQ(preview->Obj()->Kind(), 2);
  EXPECT_EQ(AttrToInt(preview->Obj()->GetAttributeByKind(akLineColor)), 4);
  EXPECT_EQ(AttrToText(preview->Obj()->GetAttributeByKind(akLineWidth)), "2 px");
  // An edit shows at once.
  TFrameHost::Type(host.Control<QSpinBox>(0), "6");
  EXPECT_EQ(AttrToInt(preview->Obj()->GetAttributeByKind(akLineColor)), 6);
  const QImage image = preview->PreviewImage(145, 97);
  EXPECT_EQ(preview->Message(), "");
  EXPECT_FALSE(image.isNull());
  host.Frame->VisibleObjectPreviewAction()->setChecked(false);
  EXPECT_FALSE(host.Frame->PreviewPanel()->isVisible());
  // The preview's settings go with the frame's, in its section.
  Ref<TMemCfgStorage> cfg(new TMemCfgStorage());
  host.Frame->SaveConfiguration(Ref<IMapCfgStorage>(cfg.get()), "Forms\\TDlg");
  EXPECT_TRUE(cfg->KeyExists("Forms\\TDlg\\TGrfAttributesFrame", "ShowScale"));
  EXPECT_TRUE(cfg->KeyExists("Forms\\TDlg\\TGrfAttributesFrame", "VisibleObjectPreview"));
  cfg->WriteBool("Forms\\TDlg\\TGrfAttributesFrame", "ShowScale", false);
  host.Frame->LoadConfiguration(Ref<IMapCfgStorage>(cfg.get()), "Forms\\TDlg");
  EXPECT_FALSE(preview->ShowScaleMnu->isChecked());
}

TEST(GrfAttrFrame, CollapsingAGroupEndsItsEditAndExpandingStartsItAgain) {
  TFrameHost host(KindBit(2));
  host.Frame->LoadDefaultAttr();
  PVirtualNode width = host.Row(2, akLineWidth);
  host.Edit(width);
  ASSERT_TRUE(host.Tree()->IsEditing());
  host.Tree()->SetExpanded(width->Parent, false);
  EXPECT_FALSE(host.Tree()->IsEditing());
  host.Tree()->SetExpanded(width->Parent, true);
  ASSERT_TRUE(host.Tree()->IsEditing());
  EXPECT_EQ(host.Tree()->EditedNode(), width);
}

namespace korvi {
namespace {

// Every property's name shows whole: the property column is as wide as its deepest, longest row
// needs (the area's rows in advanced display reach three levels with names such as "Zachovat
// poměr stran").
TEST(GrfAttrFrameColumns, ThePropertyColumnShowsEveryNameWhole) {
  TFrameHost host(KindBit(3), true);
  host.Frame->BeginUpdate();
  host.Frame->LoadAttrFromObject(NewObject(3));
  host.Frame->EndUpdate();
  TGrfAttrTree* tree = host.Tree();
  const QFontMetrics fm(tree->font());
  int rows = 0;
  for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n)) {
    const int need = tree->indentation() * (tree->GetNodeLevel(n) + 1) +
                     fm.horizontalAdvance(QString::fromStdString(tree->Text(n, 0)));
    EXPECT_LE(need, tree->Header().Column(0)->Width()) << tree->Text(n, 0);
    ++rows;
  }
  EXPECT_GT(rows, 20);
}

}  // namespace
}  // namespace korvi
