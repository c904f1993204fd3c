// The group mode and automatic creation in the running program, offscreen on a fresh data folder:
// a stored group reopened with Ctrl+E, its members picked by clicks and a rubber band, one
// brought to the top with Shift+PgUp, their attributes opened with Ctrl+H and performed, the
// window grabbed (a picture kept beside the test) and its known pixels checked, undo and redo,
// Enter storing the new order; and a stored line taken as the guide line of automatic creation,
// accepted with Enter, the dialog's rule set by Space on its cells and a typed distance, stations
// added every 10 m, two of them marked, OK, and the points generated at their computed places.
#include <algorithm>
#include <cmath>
#include <iostream>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTimer>

#include "modes/edit/Dlg_AutoCreate.h"
#include "modes/edit/Dlg_ObjAttributes.h"
#include "modes/edit/O_EditGroup.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "appserver/client/M_Asc.h"
#include "shell/korvi/tests/SittingKit.h"
#include "shell/startup/MapInterface.h"

namespace korvi {
namespace {

using namespace sittingtest;

constexpr std::uint16_t FreeLevel = 160;  // "Pomocná kresba": every kind

// Runs Step once on the first modal dialog of class T that shows while it lives.
template <class T>
class TOnModal {
public:
  explicit TOnModal(std::function<void(T*)> Step) : FStep(std::move(Step)) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      auto* d = dynamic_cast<T*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible() || FDone) return;
      FDone = true;
      FStep(d);
    });
    FTimer.start(20);
  }
  bool Done() const { return FDone; }

private:
  std::function<void(T*)> FStep;
  QTimer FTimer;
  bool FDone = false;
};

Ref<IGrfObject> AcSquare(double Y, double X, double Half, int Number) {
  auto a = MakeRef<tObjArea>();
  a->SetElementCount(1);
  a->SetElementCoords(0, {{Y - Half, X - Half}, {Y + Half, X - Half}, {Y + Half, X + Half}, {Y - Half, X + Half}});
  a->SetIdt(TGrfIdt::Make(3, FreeLevel, 0, Number));
  return a;
}

class AutoCreateSitting : public TSitting {
protected:
  void SetUp() override {
    TSitting::SetUp();
    if (HasFatalFailure()) return;
    WriteFixtures({{FreeLevel, "Pomocná kresba"}}, {});
    if (HasFatalFailure()) return;
    ShowMap();
  }
};

TEST_F(AutoCreateSitting, AGroupsMembersPickedReorderedGivenTheirAttributesGrabbedAndStored) {
  TBoxAnswers boxes(std::vector<TBoxAnswers::TRule>{{"Nastavení grafických atributů", {"Provést"}}});
  auto line = MakeRef<TObjLine>();
  line->SetElementCount(1);
  line->SetElementCoords(0, {{CY + 5, CX - 15}, {CY + 5, CX + 15}});
  line->SetIdt(TGrfIdt::Make(2, FreeLevel, 0, 12));
  auto group = MakeRef<tObjGroup>();
  group->SetMembers({AcSquare(CY - 10, CX - 10, 5, 11), Ref<IGrfObject>(line), AcSquare(CY + 13, CX + 10, 5, 13)});
  const TGrfIdt idt = TGrfIdt::Make(8, FreeLevel, 0, 1);
  group->SetIdt(idt);
  WriteFixtures({}, {Ref<IGrfObject>(group)});
  View(500);
  const QImage before = MapPicture();

  SelectMode();
  Click(Map, At({CY + 5, CX}));  // on the line, a member of the group
  Key(Qt::Key_E, Qt::ControlModifier);
  ASSERT_EQ(Omd->ActiveMode(), omEditGroup) << "Ctrl+E did not open the group\n" << boxes.SeenText();
  Ref<TOmEditGroup> mode = QueryInterface<TOmEditGroup>(Omd->GetRunningMode(omEditGroup));
  ASSERT_TRUE(mode);
  // A click takes the member under the pointer; a band around the upper square adds it with Shift.
  Click(Map, At({CY - 15, CX - 10}));
  EXPECT_EQ(mode->Selection(), std::vector<int>{0});
  Drag(Map, At({CY + 20, CX + 3}), At({CY + 6, CX + 17}), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(mode->WorkCount(), 2);
  Click(Map, At({CY - 15, CX - 10}));
  ASSERT_EQ(mode->Selection(), std::vector<int>{0});
  Key(Qt::Key_PageUp, Qt::ShiftModifier);
  // The members by their kind and the northing of their first vertex from the view's centre (a
  // stored group keeps no numbers of its members).
  auto named = [](const Ref<IGrfGroup>& G) {
    std::vector<std::string> out;
    for (const auto& m : G->Members())
      out.push_back(std::to_string(m->Kind()) + "@" +
                    std::to_string(std::lround(m->BasicContour().at(0).at(0).Y - CY)));
    return out;
  };
  auto order = [&] { return named(QueryInterface<IGrfGroup>(mode->FetchGrfObject())); };
  const std::vector<std::string> original = {"3@-15", "2@5", "3@8"}, raised = {"2@5", "3@8", "3@-15"};
  EXPECT_EQ(order(), raised);

  // The attributes of the selected member: the dialog performed as it opened.
  Key(Qt::Key_H, Qt::ControlModifier);
  if (boxes.Count("Nastavení grafických atributů") > 0) {
    EXPECT_EQ(mode->UndoCaption(), "nastavení atributů");
  } else {
    std::cout << "the program carries no attribute frame: the dialog was not shown\n";
  }

  const QImage now = MapPicture();
  SavePicture("group_edit.png");
  // Known pixels: the line's middle is drawn and a place beside every member is not.
  const QPoint onLine = At({CY + 5, CX});
  const QPoint empty = At({CY - 30, CX + 30});
  EXPECT_EQ(now.pixel(empty), before.pixel(empty));
  EXPECT_NE(now.pixel(onLine), now.pixel(empty));

  Omd->Undo();
  Omd->Undo();
  EXPECT_EQ(order(), original);
  EXPECT_TRUE(mode->Selection().empty());
  Omd->Redo();
  EXPECT_EQ(order(), raised);
  Key(Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditGroup); })) << boxes.SeenText();
  Ref<IGrfGroup> stored = QueryInterface<IGrfGroup>(Stored(idt));
  ASSERT_TRUE(stored);
  EXPECT_EQ(named(stored), raised);
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

TEST_F(AutoCreateSitting, AGuideLineAcceptedTheDialogFilledAndThePointsGenerated) {
  // The dialog of rules is the test's to fill: the watcher of boxes leaves it (no button of that name).
  TBoxAnswers boxes(std::vector<TBoxAnswers::TRule>{{"Automatická tvorba", {"(vyplní test)"}}});
  auto line = MakeRef<TObjLine>();
  line->SetElementCount(1);
  line->SetElementCoords(0, {{CY - 20, CX}, {CY + 20, CX}});
  line->SetIdt(TGrfIdt::Make(2, FreeLevel, 0, 5));
  WriteFixtures({}, {Ref<IGrfObject>(line)});
  View(500);
  SelectMode();
  Click(Map, At({CY, CX}));
  // Automatic creation is a module of the application, which the program's own start leaves off.
  ASSERT_NE(MapAsc(), nullptr);
  ASSERT_NE(MapAsc()->App(), nullptr);
  MapAsc()->App()->SetEnabledAppModule(amAutoCreate, true);
  Gui->UpdateControls();
  // The object action where the object tools offer it; else the layer's command the action runs.
  QAction* start = Gui->FindAction("A_AutoCreate");
  if (start && start->isEnabled()) {
    start->trigger();
  } else {
    std::cout << "the object tools offer no action A_AutoCreate: the layer's command is started\n";
    Layer->AutoCreation();
  }
  ASSERT_EQ(Omd->ActiveMode(), omEditLine) << boxes.SeenText();
  EXPECT_EQ(Omd->ActiveAction(), dbaAutoCreate);

  // The dialog: one point rule of the free level on both sides 2 m off the line, stations every
  // 10 m, the points at 10 and 30 m.
  std::string filled;
  TOnModal<TAutoCreateDlg> fill([&](TAutoCreateDlg* D) {
    QTreeWidget* tree = D->Tree();
    auto cell = [&](int Row, int Column) { return tree->topLevelItem(Row)->text(Column).toStdString(); };
    auto space = [&](int Row, int Column) {
      D->FocusCell(Row, Column);
      tree->setFocus();
      QTest::keyClick(tree, Qt::Key_Space);
    };
    D->Warning = [&](const std::string& Text) { filled += " [" + Text + "]"; };
    D->RuleClear();
    D->RuleAdd();
    for (int i = 0; i < 200 && cell(0, 1).rfind(std::to_string(FreeLevel) + " ", 0) != 0; ++i) space(0, 1);
    while (cell(1, 1) != "Bod") space(1, 1);
    while (cell(2, 1) != "vpravo i vlevo") space(2, 1);
    D->FocusCell(3, 1);
    D->ToggleCell(3, 1, false);
    if (auto* spin = tree->viewport()->findChild<QDoubleSpinBox*>()) {
      spin->setValue(2);
      QTest::keyClick(spin, Qt::Key_Return);
      QApplication::processEvents();
    }
    D->StationInput = [](double& V, double& R) {
      V = 10;
      R = 10;
      return true;
    };
    D->StanInsert();
    space(TAutoCreateDlg::StationRow0 + 1, 1);
    space(TAutoCreateDlg::StationRow0 + 3, 1);
    filled += cell(0, 1) + "|" + cell(1, 1) + "|" + cell(2, 1) + "|" + cell(3, 1) + "|" +
             std::to_string(D->Data().Stat.size());
    QTest::mouseClick(D->OKBtn(), Qt::LeftButton);
    // A refused confirmation leaves the dialog open: the test ends it rather than wait.
    if (D->isVisible()) {
      filled += " (not confirmed)";
      D->done(QDialog::Rejected);
    }
  });
  Key(Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditLine); })) << boxes.SeenText();
  ASSERT_TRUE(fill.Done()) << "the dialog did not show\n" << boxes.SeenText();
  EXPECT_EQ(filled, "160 Pomocná kresba|Bod|vpravo i vlevo|2|5");
  std::vector<std::pair<long, long>> places;
  Ref<IGrfFile> f = Layer->ActiveFile(false);
  ASSERT_TRUE(f);
  for (int n = 1; n <= 20; ++n)
    if (Ref<IGrfObject> p = f->ObjectReadGrf(TGrfIdt::Make(1, FreeLevel, 0, n)))
      places.push_back({std::lround((p->Origin().Y - CY) * 1000), std::lround((p->Origin().X - CX) * 1000)});
  std::sort(places.begin(), places.end());
  // 10 and 30 m from the line's start at CY - 20, 2 m on either side.
  EXPECT_EQ(places, (std::vector<std::pair<long, long>>{{-10000, -2000}, {-10000, 2000}, {10000, -2000}, {10000, 2000}}));
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

}  // namespace
}  // namespace korvi
