// Line zones and hatch tiles: only the objects of the zone the line toolbar shows are drawn,
// found and checked; the toolbars set the zone, the period, the shift, the unbroken flag and the
// infinity flags, each as an undo step; the element list and the preview follow the editor. And
// the values that travel with a copied object on the clipboard.

#include "objects/defeditor/tests/EditorTestKit.h"
#include "objects/dialogs/Tb_LineDef.h"
#include "objects/dialogs/Tw_DefList.h"

#include <QTreeWidget>

namespace korvi {
namespace {

using namespace defedtest;

class EditorZones : public EditorFixture {
protected:
  // The regular segment (2 m) holds objects 0 and 1, the end zone (0.5 m) object 2.
  void StoreLine(float EndLength = 0.5f) {
    Store(135, 1,
          {DefLine({{0.2, 0}, {1.2, 0}}), DefLine({{0.5, -0.2}, {0.5, 0.2}}), DefLine({{0.1, 0.1}, {0.4, 0.1}})},
          [EndLength](IObjDef& D) {
            auto& l = dynamic_cast<INVLineDef&>(D);
            l.SetWidth(0.6f), l.SetLength(2), l.SetEndLength(EndLength);
            l.SetObjectPlacement(2, lopEnd);
          });
  }
  static TtbLineDef* LineBar(TObjDefDlg& D) {
    return dynamic_cast<TtbLineDef*>(D.GUI()->FindToolBar(TtbLineDef::StaticClassName));
  }
};

TEST_F(EditorZones, OnlyTheShownZonesObjectsAreDrawnAndFound) {
  StoreLine();
  Edit(135, 1, [&](TObjDefDlg& D) {
    TtbLineDef* bar = LineBar(D);
    ASSERT_TRUE(bar);
    EXPECT_EQ(D.GUI()->FindToolBar(TtbHatchDef::StaticClassName), nullptr);
    EXPECT_EQ(bar->LinePlacement(), lopNormal);
    Ref<IMapProjection> pr = D.MapWindow()->GetProjection();
    EXPECT_EQ(D.FindObjectsAt(pr, At(0.3, 0.1), At(0.3, 0.1)), std::vector<int>{}) << "the end zone's object";
    EXPECT_EQ(D.FindObjectsAt(pr, At(0.5, 0), At(0.5, 0)), (std::vector<int>{1, 0}));
    EXPECT_FALSE(DrawnNear(D.MapWindow()->Picture(), Pixel(D, At(0.25, 0.1))));
    EXPECT_EQ(D.StatusText(1), " Běžný úsek [2.00 , 0.60] m");
    D.SetSelection({0, 1});
    // The end zone: its object alone, the selection of the other zone dropped.
    bar->Action("A_LDEnd")->trigger();
    EXPECT_EQ(bar->LinePlacement(), lopEnd);
    EXPECT_TRUE(D.Selection().empty());
    EXPECT_EQ(D.FindObjectsAt(pr, At(0.3, 0.1), At(0.3, 0.1)), (std::vector<int>{2}));
    EXPECT_EQ(D.FindObjectsAt(pr, At(0.5, 0), At(0.5, 0)), std::vector<int>{});
    EXPECT_TRUE(DrawnNear(D.MapWindow()->Picture(), Pixel(D, At(0.25, 0.1))));
    EXPECT_EQ(D.StatusText(1), " Zakončení čáry [0.50 , 0.60] m");
    // The element list shows the zone's elements.
    auto* list = dynamic_cast<TTwDefList*>(D.GUI()->FindToolWindow(TTwDefList::StaticClassName));
    ASSERT_TRUE(list);
    list->Fill();
    ASSERT_EQ(list->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(list->Tree()->topLevelItem(0)->text(0).toStdString(), "3. Linie");
  });
}

TEST_F(EditorZones, AZoneWithoutLengthFallsBackToTheRegularSegment) {
  StoreLine(0);
  A.Reg->Dyn->WriteInteger("ToolBars\\LineDef\\TtbLineDef", "LinePlacement", lopEnd);
  Edit(135, 1, [&](TObjDefDlg& D) {
    TtbLineDef* bar = LineBar(D);
    ASSERT_TRUE(bar);
    bar->UpdateControls();
    EXPECT_EQ(bar->LinePlacement(), lopNormal);
    EXPECT_FALSE(bar->Action("A_LDEnd")->isEnabled());
    EXPECT_TRUE(bar->Action("A_LDNormal")->isChecked());
  });
}

TEST_F(EditorZones, TheLineToolbarSetsPeriodShiftAndUnbrokenAsUndoSteps) {
  StoreLine();
  Edit(135, 1, [&](TObjDefDlg& D) {
    TtbLineDef* bar = LineBar(D);
    ASSERT_TRUE(bar);
    D.SetSelection({0, 1});
    bar->UpdateControls();
    EXPECT_FALSE(bar->Action("A_LDInstant")->isEnabled()) << "two selected";
    EXPECT_FALSE(bar->EdPeriode()->isEnabled());
    D.SetSelection({1});
    bar->UpdateControls();
    EXPECT_TRUE(bar->EdPeriode()->isEnabled());
    struct TCase {
      bool Periode;
      const char* Text;
      bool Accepted;
      int Value;
    };
    for (const TCase& c : std::vector<TCase>{{true, "0", false, 1}, {true, "-2", false, 1}, {true, "x", false, 1},
                                              {true, "3", true, 3}, {false, "-4", true, -4}, {false, "1.5", false, -4},
                                              {false, "2", true, 2}}) {
      SCOPED_TRACE(c.Text);
      const bool ok = c.Periode ? bar->PeriodeEntered(c.Text) : bar->ShiftEntered(c.Text);
      EXPECT_EQ(ok, c.Accepted);
      EXPECT_EQ(c.Periode ? D.LineObj()->GetObjectPeriode(1) : D.LineObj()->GetObjectShift(1), c.Value);
    }
    EXPECT_EQ(D.UndoCaption(), "nastavit posun periody");
    D.Undo();
    EXPECT_EQ(D.LineObj()->GetObjectShift(1), -4);
    D.Undo();
    EXPECT_EQ(D.UndoCaption(), "nastavit periodu");
    D.SetSelection({1});
    bar->UpdateControls();
    bar->Action("A_LDInstant")->trigger();
    EXPECT_TRUE(D.LineObj()->GetObjectInstant(1));
    EXPECT_EQ(D.UndoCaption(), "kreslit objekt nezalomený");
    bar->Action("A_LDInstant")->trigger();
    EXPECT_EQ(D.UndoCaption(), "povolit zalomení v objektu");
  });
}

TEST_F(EditorZones, TheHatchToolbarStretchesALineAlongOneAxisAtMost) {
  Store(136, 2, {DefLine({{0.1, 0.1}, {0.5, 0.1}}), DefArea({{0.1, 0.2}, {0.4, 0.2}, {0.4, 0.5}})}, [](IObjDef& D) {
    auto& h = dynamic_cast<INVHatchDef&>(D);
    h.SetWidth(1), h.SetHeight(1);
  });
  Edit(136, 2, [&](TObjDefDlg& D) {
    auto* bar = dynamic_cast<TtbHatchDef*>(D.GUI()->FindToolBar(TtbHatchDef::StaticClassName));
    ASSERT_TRUE(bar);
    D.SetSelection({0, 1});
    bar->UpdateControls();
    EXPECT_FALSE(bar->Action("A_HDYInfinity")->isEnabled());
    D.SetSelection({0});
    bar->UpdateControls();
    ASSERT_TRUE(bar->Action("A_HDYInfinity")->isEnabled());
    bar->Action("A_HDYInfinity")->trigger();
    EXPECT_EQ(D.UndoCaption(), "protáhnutí objekt v Y do nekonečna");
    bar->Action("A_HDXInfinity")->trigger();
    EXPECT_TRUE(D.HatchObj()->GetObjectXInfinity(0));
    EXPECT_FALSE(D.HatchObj()->GetObjectYInfinity(0)) << "a line is stretched along one axis at most";
    bar->Action("A_HDXInfinity")->trigger();
    EXPECT_EQ(D.UndoCaption(), "zrušit protáhnutí objekt v X do nekonečna");
    // An area may be stretched along both.
    D.SetSelection({1});
    bar->Infinity(true);
    bar->Infinity(false);
    EXPECT_TRUE(D.HatchObj()->GetObjectYInfinity(1));
    EXPECT_TRUE(D.HatchObj()->GetObjectXInfinity(1));
  });
}

TEST_F(EditorZones, ThePreviewDrawsTheEditedDefinitionAndAZeroZoomLeavesItBlank) {
  StoreLine();
  Edit(135, 1, [&](TObjDefDlg& D) {
    auto* preview = dynamic_cast<TTwDefPreview*>(D.GUI()->FindToolWindow(TTwDefPreview::StaticClassName));
    ASSERT_TRUE(preview);
    preview->resize(240, 200);
    preview->Render();
    EXPECT_TRUE(preview->Rendered());
    preview->SetZooms(0, 1);
    EXPECT_FALSE(preview->Rendered());
    preview->SetZooms(1, 1);
    EXPECT_TRUE(preview->Rendered());
  });
}

TEST_F(EditorZones, CopiedLineValuesTravelWithTheObjectAndPasteIntoTheShownZone) {
  StoreLine();
  Edit(135, 1, [&](TObjDefDlg& D) {
    D.LineObj()->SetObjectPeriode(0, 3);
    D.LineObj()->SetObjectShift(0, 2);
    D.LineObj()->SetObjectInstant(0, true);
    D.SetSelection({0});
    auto clip = MakeRef<TMapObjects>();
    QueryInterface<IOperatingMode>(D.OMD()->RunningActiveMode())->CopySelect(clip);
    ASSERT_EQ(clip->Count(), 1);
    // A plain object beside it carries nothing.
    clip->Add(DefLine({{0.1, 0.3}, {0.2, 0.3}}));
    D.SetLinePlacement(lopEnd);
    TTransformation t;
    PasteObjects(D, clip, t);
    const int n = D.Obj()->FetchObjectCount();
    ASSERT_EQ(n, 5);
    Ref<INVLineDef> l = D.LineObj();
    EXPECT_EQ(l->GetObjectPeriode(3), 3);
    EXPECT_EQ(l->GetObjectShift(3), 2);
    EXPECT_TRUE(l->GetObjectInstant(3));
    EXPECT_EQ(l->GetObjectPlacement(3), lopEnd);
    EXPECT_EQ(l->GetObjectPeriode(4), 1);
    EXPECT_EQ(l->GetObjectShift(4), 0);
    EXPECT_FALSE(l->GetObjectInstant(4));
    EXPECT_EQ(D.Obj()->GetObjects(3)->AppDataCount(), 0);
    EXPECT_EQ(D.Selection(), (std::vector<int>{3, 4}));
    EXPECT_EQ(D.UndoCaption(), "vložit");
  });
}

TEST_F(EditorZones, TheElementListMirrorsAndChangesTheSelection) {
  StoreLine();
  Edit(135, 1, [&](TObjDefDlg& D) {
    auto* list = dynamic_cast<TTwDefList*>(D.GUI()->FindToolWindow(TTwDefList::StaticClassName));
    ASSERT_TRUE(list);
    D.SetSelection({1});
    list->Fill();
    QTreeWidget* tree = list->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2) << "the regular segment's two elements";
    EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(tree->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1)) << "the single selected element is focused";
    // Ticking a row selects its element.
    tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(D.Selection(), (std::vector<int>{1, 0}));
    // Space on a mixed selection of rows: all follow the focused row, turned over.
    tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    tree->topLevelItem(0)->setSelected(true);
    tree->topLevelItem(1)->setSelected(true);
    tree->setCurrentItem(tree->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(tree, &space);
    EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(tree->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_TRUE(D.GetSelected(0));
    EXPECT_TRUE(D.GetSelected(1));
    QApplication::sendEvent(tree, &space);
    EXPECT_TRUE(D.Selection().empty());
  });
}

TEST(DefClipValues, TextsReadAsTheirNumbersOrTheDefault) {
  struct TCase {
    std::string Text;
    bool Bool;
    int Int;
  };
  for (const TCase& c : std::vector<TCase>{{"-1", true, -1}, {"0", false, 0}, {"7", true, 7}, {" 12 ", true, 12},
                                           {"", false, 5}, {"1e3", false, 5}, {"abc", false, 5}, {"99999", true, 5},
                                           {"-32768", true, -32768}, {"+3", true, 3}, {"3x", false, 5}}) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ClipBoolValue(c.Text, false), c.Bool);
    EXPECT_EQ(ClipIntValue(c.Text, 5), c.Int);
  }
  EXPECT_EQ(ClipBoolText(true), "-1");
  EXPECT_EQ(ClipBoolText(false), "0");
}

TEST(DefClipValues, PasteAcceptsTheKindsOfTheDefinition) {
  const std::string expected[4] = {"123456789", "234579", "23459", "23459"};
  for (int gui = 0; gui < 4; ++gui) {
    std::string got;
    for (int kind = 0; kind <= 16; ++kind)
      if (PasteKindAccepted(gui, kind)) got += std::to_string(kind);
    EXPECT_EQ(got, expected[gui]) << gui;
  }
}

}  // namespace
}  // namespace korvi
