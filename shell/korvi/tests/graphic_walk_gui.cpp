// The graphic editing modes in one walk through the running program, offscreen on a fresh data
// folder over a graphic file of fixture objects, with real mouse and key events; each step checks
// what the file holds afterwards:
// - the look of one area picked up and poured into the other with the dropper;
// - the two areas moved, turned by a drag trimmed to a right angle, stretched at a corner grip,
//   skewed with Shift, turned and unskewed by values typed into the transformation toolbar and
//   mirrored by its button, with undo and redo, and stored with Enter;
// - a line duplicated, then fitted by three pairs of points (Ctrl+Space toggles the fit);
// - the automatic creation, which the program offers by itself, filled and generated on the line;
// - the areas and the line aligned to their left edges and distributed by their tops;
// - an arc by three points (Ctrl+Space) with its radius and angles typed, reopened and moved; an
//   ellipse by its centre and a corner, turned by a typed value; a text placed, typed, turned and
//   stretched by its alternative grip;
//   a picture loaded at 200 pixels, its side typed under the aspect lock, fitted by three pairs;
//   a line whose leg takes a distance typed into the creation toolbar;
// - a group made of the areas and the line, its members picked by click and band, one raised,
//   the window grabbed (a picture kept beside the test) and its pixels checked, the members
//   clipped by a drawn area and the clip undone, the order stored, the group dissolved.
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <numbers>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "appserver/client/M_Asc.h"
#include "layers/grf/I_SelectFile.h"
#include "modes/edit/Dlg_AutoCreate.h"
#include "modes/edit/O_EditArc.h"
#include "modes/edit/O_EditGroup.h"
#include "modes/edit/O_EditLine.h"
#include "modes/edit/O_EditPicture.h"
#include "modes/edit/O_EditText.h"
#include "modes/edit/Tb_GrfCreate.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjPicture.h"
#include "objects/T_ObjText.h"
#include "modes/edit/O_GrfAlign.h"
#include "modes/edit/O_GrfTran.h"
#include "modes/edit/Tb_GrfTran.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "shell/korvi/tests/SittingKit.h"
#include "shell/startup/MapInterface.h"

namespace korvi {
namespace {

using namespace sittingtest;

constexpr std::uint16_t FreeLevel = 160;  // "Pomocná kresba": every kind
constexpr double Pi = std::numbers::pi;
constexpr double Mm = 0.0011;  // the stored grid is one millimetre

const TGrfIdt AreaA = TGrfIdt::Make(3, FreeLevel, 0, 1), AreaB = TGrfIdt::Make(3, FreeLevel, 0, 2),
              LineC = TGrfIdt::Make(2, FreeLevel, 0, 3);

// Letters typed one by one as key events with their text (QTest's key clicks know only ASCII).
void TypeLetters(QWidget* W, const QString& Text) {
  for (const QChar ch : Text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(W, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(W, &release);
  }
}

double Dist(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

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

class GraphicWalk : public TSitting {
protected:
  void SetUp() override {
    TSitting::SetUp();
    if (HasFatalFailure()) return;
    auto a = MakeRef<tObjArea>();
    a->SetElementCount(1);
    a->SetElementCoords(0, SquareAround(CY - 20, CX - 20, 4));
    a->SetIdt(AreaA);
    // The area the dropper picks up from: a filling and an outline colour of its own.
    TAreaDisplayRec look = a->AreaDisplay();
    look.OutlineColor = 5;
    look.FillingMode = dmStandard;
    look.FillingFgColor = 7;
    a->SetAreaDisplay(look);
    auto b = MakeRef<tObjArea>();
    b->SetElementCount(1);
    b->SetElementCoords(0, SquareAround(CY + 15, CX - 5, 3));
    b->SetIdt(AreaB);
    auto c = MakeRef<TObjLine>();
    c->SetElementCount(1);
    c->SetElementCoords(0, {{CY - 5, CX + 35}, {CY + 5, CX + 45}});
    c->SetIdt(LineC);
    WriteFixtures({{FreeLevel, "Pomocná kresba"}}, {Ref<IGrfObject>(a), Ref<IGrfObject>(b), Ref<IGrfObject>(c)});
    if (HasFatalFailure()) return;
    ShowMap();
    if (HasFatalFailure()) return;
    // Wide enough for the transformation toolbar's row with all its boxes.
    Main->resize(2600, 1000);
    QApplication::processEvents();
    View(500);
  }
  // The stored objects of one kind on the free level.
  int CountOf(std::uint8_t Kind) {
    int n = 0;
    for (int k = 1; k <= 60; ++k) n += Stored(TGrfIdt::Make(Kind, FreeLevel, 0, k)) != nullptr;
    return n;
  }
  // Every vertex of After is the transformation of the same vertex of Before (1 mm).
  void ExpectCarried(const TDynCoordFArray& Before, const TDynCoordFArray& After, const TTransformation& T) {
    ASSERT_EQ(Before.size(), After.size());
    for (std::size_t i = 0; i < Before.size(); ++i)
      EXPECT_LT(Dist(T.T(Before[i]), After[i]), Mm) << "vertex " << i;
  }
  // A number typed into a box of a toolbar and confirmed with Enter.
  void Type(QDoubleSpinBox* Box, const char* Text) {
    ASSERT_NE(Box, nullptr);
    ASSERT_TRUE(Box->isVisible());
    Box->setFocus();
    Box->selectAll();
    QTest::keyClicks(Box, Text);
    QTest::keyClick(Box, Qt::Key_Return);
    QApplication::processEvents();
    Map->setFocus();
  }
  // A place in the free part of the view: Along metres across the screen from the centre, Down
  // metres along the screen's other axis.
  TMapCoordF Free(double Along, double Down) {
    const QPoint east = At({CY, CX + 10}) - At({CY, CX});
    const QPoint north = At({CY + 10, CX}) - At({CY, CX});
    return std::abs(east.x()) > std::abs(north.x()) ? TMapCoordF{CY + Down, CX + Along} : TMapCoordF{CY + Along, CX + Down};
  }
  // A place on the screen where no object of the walk ever lies.
  TMapCoordF Nothing() { return Free(120, 25); }
  // The one stored object of a kind on the free level.
  Ref<IGrfObject> OnlyOf(std::uint8_t Kind) {
    Ref<IGrfObject> found;
    for (int k = 1; k <= 60; ++k)
      if (Ref<IGrfObject> o = Stored(TGrfIdt::Make(Kind, FreeLevel, 0, k))) {
        if (found) return nullptr;
        found = o;
      }
    return found;
  }
  // The description of an arc or an ellipse.
  static TArcDescription ArcOf(const Ref<IGrfObject>& O) {
    if (Ref<IGrfArc> a = QueryInterface<IGrfArc>(O)) return a->Description();
    if (Ref<IGrfEllipse> e = QueryInterface<IGrfEllipse>(O)) return e->Description();
    return {};
  }
  // A number typed into a group of the creation toolbar.
  void TypeGroup(TtbGrfEdit* Tools, int Group, const char* Text) {
    ASSERT_TRUE(Tools->GroupShown(Group)) << "group " << Group;
    Type(Tools->Edit(Group), Text);
  }
  // Ends a mode with Enter and waits for the layer's store.
  void AcceptWithEnter(TOperatingModeType Mode, TBoxAnswers& Boxes) {
    Key(Qt::Key_Return);
    ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(Mode); })) << Boxes.SeenText();
  }
};

TEST_F(GraphicWalk, EveryGraphicModeDrivenByMouseAndKeysLeavesItsResultStored) {
  // The dialog of automatic creation is the test's to fill: no button of that name.
  TBoxAnswers boxes(std::vector<TBoxAnswers::TRule>{{"Automatická tvorba", {"(vyplní test)"}},
                                                    {"Seskupit objekty", {"Ano"}},
                                                    {"Zkonvertovat", {"Ne"}},
                                                    {"Rozložit", {"Ano"}}});
  const TDynCoordFArray a0 = Contour(AreaA), b0 = Contour(AreaB), c0 = Contour(LineC);
  ASSERT_GE(a0.size(), 4u);
  ASSERT_EQ(c0.size(), 2u);
  SelectMode();

  // --- the attribute dropper: picked up from one area, poured into the other -----------------
  {
    SCOPED_TRACE("dropper");
    const TAreaDisplayRec source = QueryInterface<IObjAreaDisplay>(Stored(AreaA))->AreaDisplay();
    ASSERT_FALSE(SameAreaDisplay(source, QueryInterface<IObjAreaDisplay>(Stored(AreaB))->AreaDisplay()));
    QAction* dropper = Gui->FindAction("A_GrfDropper");
    ASSERT_NE(dropper, nullptr);
    Gui->UpdateControls();
    ASSERT_TRUE(dropper->isEnabled());
    dropper->trigger();
    ASSERT_EQ(Omd->ActiveMode(), omDropper) << boxes.SeenText();
    // On the outlines, which the window's identification draws for filled and empty areas alike.
    Click(Map, At({CY - 24, CX - 20}));
    Click(Map, At({CY + 12, CX - 5}), Qt::LeftButton, Qt::ShiftModifier);
    const TAreaDisplayRec poured = QueryInterface<IObjAreaDisplay>(Stored(AreaB))->AreaDisplay();
    EXPECT_EQ(poured.FillingMode, dmStandard);
    EXPECT_EQ(poured.FillingFgColor, source.FillingFgColor);
    EXPECT_EQ(poured.OutlineColor, source.OutlineColor);
    // The shape stays as it was.
    EXPECT_EQ(Contour(AreaB), b0);
    Key(Qt::Key_Escape);
    SelectMode();
  }

  // --- the transformation of two areas -------------------------------------------------------
  {
    SCOPED_TRACE("transformation");
    // A band around both areas, clear of the line.
    Drag(Map, At({CY - 27, CX - 27}), At({CY + 21, CX + 1}));
    Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omGrfTran) << boxes.SeenText();
    Ref<TOmGrfTran> mode = QueryInterface<TOmGrfTran>(Omd->GetRunningMode(omGrfTran));
    ASSERT_TRUE(mode);
    EXPECT_TRUE(mode->Tran().IsNull());

    // A drag inside the frame moves by the pointer's way.
    const TMapCoordF from{CY - 20, CX - 20}, to{CY - 12, CX - 20};
    Drag(Map, At(from), At(to));
    EXPECT_EQ(mode->UndoCaption(), "posunout");
    const TMapCoordF p{CY, CX - 10};
    const double px = Pr->OnePixelSize();
    EXPECT_LT(Dist(mode->Tran().T(p), TMapCoordF{p.Y + 8, p.X}), 2 * px);

    // Outside the frame a drag turns about the origin; 89.5 degrees are trimmed to a right angle.
    const TMapCoordF o = mode->GetOrigin();
    const double r = 40, a = 89.5 * Pi / 180;
    const TMapCoordF press{o.Y, o.X + r}, turned{o.Y + r * std::sin(a), o.X + r * std::cos(a)};
    Mouse(Map, QEvent::MouseMove, At(press), Qt::NoButton, Qt::NoButton);
    Mouse(Map, QEvent::MouseButtonPress, At(press), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 6; ++i) {
      const double ai = a * i / 6;
      Mouse(Map, QEvent::MouseMove, At({o.Y + r * std::sin(ai), o.X + r * std::cos(ai)}), Qt::NoButton, Qt::LeftButton);
    }
    Mouse(Map, QEvent::MouseButtonRelease, At(turned), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(mode->UndoCaption(), "otočit");
    EXPECT_NEAR(std::fabs(mode->GetRotation()), Pi / 2, 1e-9);

    // A corner grip stretches about the opposite corner with the aspect kept.
    TGripFrame f = mode->Frame();
    const TMapCoordF corner = f[2];
    const TMapCoordF toward{corner.Y + (f[2].Y - f[0].Y) * 0.5, corner.X + (f[2].X - f[0].X) * 0.5};
    const TMapCoordF fixed = f[0];
    Drag(Map, At(corner), At(toward));
    EXPECT_EQ(mode->UndoCaption(), "natáhnout");
    EXPECT_NEAR(mode->GetZoomY(), 1.5, 0.03);
    EXPECT_NEAR(mode->GetZoomX(), mode->GetZoomY(), 1e-9);
    EXPECT_LT(Dist(mode->Frame()[0], fixed), 2 * px);

    // Undo and redo of the stretch through the program's commands.
    const TTransformation stretched = mode->Tran();
    Omd->Undo();
    EXPECT_EQ(mode->UndoCaption(), "otočit");
    EXPECT_NEAR(mode->GetZoomY(), 1, 1e-9);
    Omd->Redo();
    EXPECT_LT(Dist(mode->Tran().T(p), stretched.T(p)), 1e-9);

    // Shift on the middle of a side skews it.
    f = mode->Frame();
    const TMapCoordF side{(f[0].Y + f[1].Y) / 2, (f[0].X + f[1].X) / 2};
    const TMapCoordF along{side.Y + (f[1].Y - f[0].Y) * 0.2, side.X + (f[1].X - f[0].X) * 0.2};
    Drag(Map, At(side), At(along), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(mode->UndoCaption(), "zkosit");
    EXPECT_GT(std::fabs(mode->GetSkew()), 0.05);

    // Typed values in the transformation toolbar: the skew back to 0 and a turn of 30 degrees.
    auto* tools = dynamic_cast<TTBGrfTran*>(Gui->FindToolBar(TTBGrfTran::StaticClassName));
    ASSERT_NE(tools, nullptr);
    Bar(TTBGrfTran::StaticClassName);
    Gui->UpdateControls();
    Type(tools->Box("SkewEdi"), "0");
    EXPECT_NEAR(mode->GetSkew(), 0, 1e-9);
    Type(tools->Box("RotationEdi"), "30");
    EXPECT_NEAR(mode->GetRotation(), 30 * Pi / 180, 1e-9);
    // The toolbar reads the mode back: the box shows what was typed, the zoom what the grip gave.
    EXPECT_NEAR(tools->Box("RotationEdi")->value(), 30, 1e-9);
    EXPECT_NEAR(tools->Box("ZoomYEdi")->value(), mode->GetZoomY() * 100, 0.1);

    // The mirror by its button, undone and redone.
    const TTransformation before = mode->Tran();
    ClickToolButton(tools->ToolBar(), tools->Item("A_GrfTranMirrorHorz"));
    EXPECT_EQ(mode->UndoCaption(), "převrátit podle vodorovné osy");
    const TTransformation mirrored = mode->Tran();
    EXPECT_GT(Dist(mirrored.T(p), before.T(p)), 0.5);
    Omd->Undo();
    EXPECT_LT(Dist(mode->Tran().T(p), before.T(p)), 1e-9);
    Omd->Redo();
    EXPECT_LT(Dist(mode->Tran().T(p), mirrored.T(p)), 1e-9);

    // Enter stores both areas carried by the final transformation; the line stays.
    const TTransformation final = mode->Tran();
    mode = nullptr;
    AcceptWithEnter(omGrfTran, boxes);
    ExpectCarried(a0, Contour(AreaA), final);
    ExpectCarried(b0, Contour(AreaB), final);
    EXPECT_EQ(Contour(LineC), c0);
  }
  const TDynCoordFArray a1 = Contour(AreaA);

  // --- a duplicate of the line ---------------------------------------------------------------
  {
    SCOPED_TRACE("duplicate");
    SelectMode();
    Click(Map, At({CY, CX + 40}));
    Key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omGrfTran) << boxes.SeenText();
    Ref<TOmGrfTran> mode = QueryInterface<TOmGrfTran>(Omd->GetRunningMode(omGrfTran));
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->GetTranMode(), tmDuplicate);
    Drag(Map, At({CY, CX + 40}), At({CY - 10, CX + 40}));
    const TTransformation t = mode->Tran();
    mode = nullptr;
    AcceptWithEnter(omGrfTran, boxes);
    EXPECT_EQ(CountOf(2), 2) << "the duplicate was not stored beside the line";
    EXPECT_EQ(Contour(LineC), c0);
    bool found = false;
    for (int k = 1; k <= 60 && !found; ++k) {
      const TGrfIdt idt = TGrfIdt::Make(2, FreeLevel, 0, k);
      if (idt == LineC) continue;
      const TDynCoordFArray d = Contour(idt);
      if (d.size() != 2) continue;
      found = true;
      ExpectCarried(c0, d, t);
    }
    EXPECT_TRUE(found);
  }

  // --- the line fitted by three pairs of points ---------------------------------------------
  TDynCoordFArray c1;
  {
    SCOPED_TRACE("three-point fit");
    SelectMode();
    Click(Map, At({CY, CX + 40}));
    Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omGrfTran) << boxes.SeenText();
    Ref<TOmGrfTran> mode = QueryInterface<TOmGrfTran>(Omd->GetRunningMode(omGrfTran));
    ASSERT_TRUE(mode);
    auto* tools = dynamic_cast<TTBGrfTran*>(Gui->FindToolBar(TTBGrfTran::StaticClassName));
    ASSERT_NE(tools, nullptr);
    // Ctrl+Space toggles between the grips and the fit; the button takes the fit too.
    Bar(TTBGrfTran::StaticClassName);
    Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(mode->GetMode(), gtMatch);
    Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(mode->GetMode(), gtMove);
    ClickToolButton(Bar(TTBGrfTran::StaticClassName), tools->Item("A_GrfTranMatch"));
    ASSERT_EQ(mode->GetMode(), gtMatch);
    // The fit has no active point for the precise input.
    EXPECT_TRUE(mode->ActiveCoord().IsNull());
    // Sources on the line's ends and beside it; targets a quarter turn away, 30 m north, so that no
    // click lands on a point placed before.
    const TMapCoordF src[3] = {{CY - 5, CX + 35}, {CY + 5, CX + 45}, {CY + 5, CX + 35}};
    auto target = [](const TMapCoordF& P) { return TMapCoordF{CY + 30 + (P.X - (CX + 40)), CX + 40 - (P.Y - CY)}; };
    for (const TMapCoordF& s : src) {
      Click(Map, At(s));
      Click(Map, At(target(s)));
    }
    const TTransformation fit = mode->MatchTran();
    const TMDMatchPoints mp = mode->MatchPoints();
    for (int k = 0; k < 6; k += 2)
      EXPECT_LT(Dist(fit.T(mp[static_cast<std::size_t>(k)]), mp[static_cast<std::size_t>(k + 1)]), 1e-6);
    // A click inside the fitted frame takes the fit.
    const TGripFrame f = mode->Frame();
    Click(Map, At(fit.T(TMapCoordF{(f[0].Y + f[2].Y) / 2, (f[0].X + f[2].X) / 2})));
    EXPECT_EQ(mode->GetMode(), gtMove);
    EXPECT_EQ(mode->UndoCaption(), "sesouhlasit");
    const TTransformation t = mode->Tran();
    mode = nullptr;
    AcceptWithEnter(omGrfTran, boxes);
    c1 = Contour(LineC);
    ExpectCarried(c0, c1, t);
    // Within the pointer's pixel the line lies where its targets were clicked.
    const double px = Pr->OnePixelSize();
    EXPECT_LT(Dist(c1[0], target(c0[0])), 2 * px);
    EXPECT_LT(Dist(c1[1], target(c0[1])), 2 * px);
  }

  // --- automatic creation, offered by the program itself -----------------------------------
  {
    SCOPED_TRACE("automatic creation");
    ASSERT_NE(MapAsc(), nullptr);
    ASSERT_NE(MapAsc()->App(), nullptr);
    EXPECT_TRUE(MapAsc()->GetEnabledModule(14)) << "the program does not enable the automatic creation";
    SelectMode();
    const TDynCoordFArray guide = Contour(LineC);
    ASSERT_EQ(guide.size(), 2u);
    const TMapCoordF mid{(guide[0].Y + guide[1].Y) / 2, (guide[0].X + guide[1].X) / 2};
    Click(Map, At(mid));
    Gui->UpdateControls();
    QAction* start = Gui->FindAction("A_AutoCreate");
    ASSERT_NE(start, nullptr) << "the program offers no automatic creation";
    ASSERT_TRUE(start->isEnabled());
    start->trigger();
    ASSERT_EQ(Omd->ActiveMode(), omEditLine) << boxes.SeenText();
    EXPECT_EQ(Omd->ActiveAction(), dbaAutoCreate);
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
      for (int i = 0; i < 10 && cell(1, 1) != "Bod"; ++i) space(1, 1);
      for (int i = 0; i < 10 && cell(2, 1) != "vpravo i vlevo"; ++i) space(2, 1);
      D->FocusCell(3, 1);
      D->ToggleCell(3, 1, false);
      if (auto* spin = tree->viewport()->findChild<QDoubleSpinBox*>()) {
        spin->setValue(3);
        QTest::keyClick(spin, Qt::Key_Return);
        QApplication::processEvents();
      }
      // Stations every 5 m; the points at the second and the fourth.
      D->StationInput = [](double& V, double& R) {
        V = 5;
        R = 5;
        return true;
      };
      D->StanInsert();
      space(TAutoCreateDlg::StationRow0 + 1, 1);
      space(TAutoCreateDlg::StationRow0 + 2, 1);
      filled += cell(0, 1) + "|" + cell(1, 1) + "|" + cell(2, 1) + "|" + cell(3, 1) + "|" +
                std::to_string(D->Data().Stat.size());
      QTest::mouseClick(D->OKBtn(), Qt::LeftButton);
      if (D->isVisible()) {
        filled += " (not confirmed)";
        D->done(QDialog::Rejected);
      }
    });
    Key(Qt::Key_Return);
    ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omEditLine); })) << boxes.SeenText();
    ASSERT_TRUE(fill.Done()) << "the dialog did not show\n" << boxes.SeenText();
    // The line is about 14.1 m long: stations 0, 5, 10 and its end.
    EXPECT_EQ(filled.substr(0, filled.find('|')), "160 Pomocná kresba") << filled;
    EXPECT_EQ(filled.substr(filled.rfind('|') + 1), "4") << filled;
    // Two points 3 m on each side at 5 m and at 10 m along the line.
    std::vector<TMapCoordF> points;
    for (int n = 1; n <= 40; ++n)
      if (Ref<IGrfObject> q = Stored(TGrfIdt::Make(1, FreeLevel, 0, n))) points.push_back(q->Origin());
    ASSERT_EQ(points.size(), 4u) << filled;
    const double len = Dist(guide[0], guide[1]);
    const TMapCoordF dir{(guide[1].Y - guide[0].Y) / len, (guide[1].X - guide[0].X) / len};
    std::vector<std::pair<long, long>> places;  // (along, across) in millimetres
    for (const TMapCoordF& q : points) {
      const double dy = q.Y - guide[0].Y, dx = q.X - guide[0].X;
      places.push_back({std::lround((dy * dir.Y + dx * dir.X) * 1000), std::lround(std::fabs(dy * dir.X - dx * dir.Y) * 1000)});
    }
    std::sort(places.begin(), places.end());
    const std::vector<std::pair<long, long>> expected = {{5000, 3000}, {5000, 3000}, {10000, 3000}, {10000, 3000}};
    ASSERT_EQ(places.size(), expected.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
      EXPECT_LE(std::abs(places[i].first - expected[i].first), 1) << i;
      EXPECT_LE(std::abs(places[i].second - expected[i].second), 1) << i;
    }
  }
  // --- align the left edges, then distribute ------------------------------------------------
  {
    SCOPED_TRACE("align");
    // Which map axis the screen shows across and which way it grows.
    const QPoint east = At({CY, CX + 10}) - At({CY, CX});
    const QPoint north = At({CY + 10, CX}) - At({CY, CX});
    const bool xAcross = std::abs(east.x()) > std::abs(north.x());
    const double sign = xAcross ? (east.x() > 0 ? 1 : -1) : (north.x() > 0 ? 1 : -1);
    auto left = [&](const TDynCoordFArray& C) {
      double lo = 1e18;
      for (const TMapCoordF& v : C) lo = std::min(lo, sign * (xAcross ? v.X : v.Y));
      return lo;
    };
    // The two areas and the line picked with Shift, each at a place only it covers.
    auto onEdge = [](const TDynCoordFArray& C) { return TMapCoordF{(C[0].Y + C[1].Y) / 2, (C[0].X + C[1].X) / 2}; };
    SelectMode();
    Click(Map, At(Nothing()));
    ASSERT_EQ(Layer->SelectFile()->Count(), 0);
    Click(Map, At(onEdge(Contour(AreaA))), Qt::LeftButton, Qt::ShiftModifier);
    Click(Map, At(onEdge(Contour(AreaB))), Qt::LeftButton, Qt::ShiftModifier);
    Click(Map, At(onEdge(Contour(LineC))), Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(Layer->SelectFile()->Count(), 3);
    Key(Qt::Key_J, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omGrfAlign) << boxes.SeenText();
    auto* tools = dynamic_cast<TTBGrfAlign*>(Gui->FindToolBar(TTBGrfAlign::StaticClassName));
    ASSERT_NE(tools, nullptr);
    ClickToolButton(Bar(TTBGrfAlign::StaticClassName), tools->Item("A_GrfAlignLeftEdges"));
    Ref<TOmGrfAlign> mode = QueryInterface<TOmGrfAlign>(Omd->GetRunningMode(omGrfAlign));
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->GetHorzAlign(), haAlignLeft);
    mode = nullptr;
    AcceptWithEnter(omGrfAlign, boxes);
    const double edge = left(Contour(AreaA));
    EXPECT_NEAR(left(Contour(AreaB)), edge, Mm);
    EXPECT_NEAR(left(Contour(LineC)), edge, Mm);
    // Aligning moves across only: the other coordinate of every vertex stays.
    const TDynCoordFArray a2 = Contour(AreaA);
    for (std::size_t i = 0; i < a2.size(); ++i) EXPECT_NEAR(xAcross ? a2[i].Y : a2[i].X, xAcross ? a1[i].Y : a1[i].X, Mm);

    // Distributed by their top edges: the middle top halfway between the others.
    // The top is the least screen y: the other map axis, by the way the screen shows it.
    const double down = xAcross ? (north.y() > 0 ? 1 : -1) : (east.y() > 0 ? 1 : -1);
    auto top = [&](const TDynCoordFArray& C) {
      double hi = -1e18;
      for (const TMapCoordF& v : C) hi = std::max(hi, -down * (xAcross ? v.Y : v.X));
      return hi;
    };
    Key(Qt::Key_J, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omGrfAlign) << boxes.SeenText();
    ClickToolButton(Bar(TTBGrfAlign::StaticClassName), tools->Item("A_GrfArrangeTopEdges"));
    AcceptWithEnter(omGrfAlign, boxes);
    std::vector<double> tops = {top(Contour(AreaA)), top(Contour(AreaB)), top(Contour(LineC))};
    std::sort(tops.begin(), tops.end());
    const double step = (tops.back() - tops.front()) / static_cast<double>(tops.size() - 1);
    for (std::size_t i = 1; i < tops.size(); ++i) EXPECT_NEAR(tops[i] - tops[i - 1], step, 2 * Mm) << i;
  }


  // --- an arc by three points, then by its centre and axes -----------------------------------
  const double px = Pr->OnePixelSize();
  auto* create = dynamic_cast<TtbGrfEdit*>(Gui->FindToolBar(TtbGrfEdit::StaticClassName));
  ASSERT_NE(create, nullptr);
  const TMapCoordF arcAt = Free(100, 0);
  {
    SCOPED_TRACE("arc");
    SelectMode();
    ChooseLevelAndKind(FreeLevel, 9);
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omEditArc) << boxes.SeenText();
    Ref<TOMEditArc> mode = QueryInterface<TOMEditArc>(Omd->GetRunningMode(omEditArc));
    ASSERT_TRUE(mode);
    Bar(TtbGrfEdit::StaticClassName);
    EXPECT_EQ(mode->GetMode(), TEditArcMode::ecmBasic);
    // Ctrl+Space steps to the sub-mode of three points.
    Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(mode->GetMode(), TEditArcMode::ecm3Points);
    for (const TMapCoordF& p : {TMapCoordF{arcAt.Y, arcAt.X + 10}, TMapCoordF{arcAt.Y + 10, arcAt.X},
                                TMapCoordF{arcAt.Y, arcAt.X - 10}})
      Click(Map, At(p));
    ASSERT_TRUE(mode->Complete());
    TArcDescription d = ArcOf(mode->FetchGrfObject());
    EXPECT_LT(Dist(d.Origin, arcAt), 2 * px);
    EXPECT_NEAR(d.AxisB, 10, 2 * px);
    // Back to the centre and axes with Ctrl+Space; the radius and the angles typed.
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(mode->GetMode(), TEditArcMode::ecmBasic);
    Gui->UpdateControls();
    TypeGroup(create, 1, "12");
    EXPECT_NEAR(mode->GetAxisB(), 12, 1e-9);
    EXPECT_EQ(mode->UndoCaption(), "velikost hlavní poloosy");
    TypeGroup(create, 4, "0");
    TypeGroup(create, 5, "90");
    EXPECT_NEAR(mode->GetEndAngle(), Pi / 2, 1e-9);
    const double start = mode->GetStartAngle();
    Omd->Undo();
    EXPECT_GT(std::fabs(mode->GetEndAngle() - Pi / 2), 1e-6) << "undo left the end angle";
    Omd->Redo();
    EXPECT_NEAR(mode->GetEndAngle(), Pi / 2, 1e-9);
    // The toolbar reads the mode back without writing it again.
    EXPECT_NEAR(create->Edit(5)->value(), 90, 1e-6);
    const int steps = mode->MemoryIndex();
    Gui->UpdateControls();
    EXPECT_EQ(mode->MemoryIndex(), steps);
    d = ArcOf(mode->FetchGrfObject());
    mode = nullptr;
    AcceptWithEnter(omEditArc, boxes);
    Ref<IGrfObject> arc = OnlyOf(9);
    ASSERT_TRUE(arc);
    const TArcDescription s = ArcOf(arc);
    EXPECT_LT(Dist(s.Origin, d.Origin), Mm);
    EXPECT_NEAR(s.AxisB, 12, Mm);
    EXPECT_NEAR(s.StartAngle, start, 1e-6);
    EXPECT_NEAR(s.EndAngle, Pi / 2, 1e-6);

    // Reopened with Ctrl+E from a click on its curve; its centre dragged 5 m away.
    SelectMode();
    const TDynCoordFArray curve = arc->BasicContour().at(0);
    Click(Map, At(curve[curve.size() / 2]));
    Key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omEditArc) << boxes.SeenText();
    mode = QueryInterface<TOMEditArc>(Omd->GetRunningMode(omEditArc));
    ASSERT_TRUE(mode);
    const TMapCoordF moved{s.Origin.Y + 5, s.Origin.X};
    Drag(Map, At(s.Origin), At(moved));
    EXPECT_LT(Dist(ArcOf(mode->FetchGrfObject()).Origin, moved), 2 * px);
    EXPECT_NEAR(mode->GetAxisB(), 12, 1e-9) << "a move keeps the radius";
    mode = nullptr;
    AcceptWithEnter(omEditArc, boxes);
    const TArcDescription m = ArcOf(OnlyOf(9));
    EXPECT_LT(Dist(m.Origin, moved), 2 * px);
    EXPECT_NEAR(m.AxisB, 12, Mm);
  }

  // --- an ellipse by its centre and a corner of its axes -------------------------------------
  const TMapCoordF ellipseAt = Free(140, 0);
  {
    SCOPED_TRACE("ellipse");
    SelectMode();
    ChooseLevelAndKind(FreeLevel, 5);
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omEditEllipse) << boxes.SeenText();
    Ref<TOMEditArc> mode = QueryInterface<TOMEditArc>(Omd->GetRunningMode(omEditEllipse));
    ASSERT_TRUE(mode);
    Gui->UpdateControls();
    ClickToolButton(Bar(TtbGrfEdit::StaticClassName), create->Command("A_GrfEditEllipseUnlockAxes"));
    EXPECT_FALSE(mode->GetLockAxes());
    Click(Map, At(ellipseAt));
    Click(Map, At({ellipseAt.Y + 6, ellipseAt.X + 9}));
    ASSERT_TRUE(mode->Complete());
    EXPECT_NEAR(mode->GetAxisB(), 6, 2 * px);
    EXPECT_NEAR(mode->GetAxisA(), 9, 2 * px);
    Gui->UpdateControls();
    TypeGroup(create, 3, "30");
    EXPECT_NEAR(mode->GetRotation(), Pi / 6, 1e-9);
    const TArcDescription d = ArcOf(mode->FetchGrfObject());
    mode = nullptr;
    AcceptWithEnter(omEditEllipse, boxes);
    Ref<IGrfObject> ellipse = OnlyOf(5);
    ASSERT_TRUE(ellipse);
    const TArcDescription s = ArcOf(ellipse);
    EXPECT_LT(Dist(s.Origin, d.Origin), Mm);
    EXPECT_NEAR(s.AxisB, d.AxisB, Mm);
    EXPECT_NEAR(s.AxisA, d.AxisA, Mm);
    EXPECT_NEAR(s.Rotation, Pi / 6, 1e-6);
  }

  // --- a text: its origin clicked, its string and its turn typed -----------------------------
  {
    SCOPED_TRACE("text");
    SelectMode();
    ChooseLevelAndKind(FreeLevel, 4);
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omEditText) << boxes.SeenText();
    Ref<IOMEditText> mode = QueryInterface<IOMEditText>(Omd->GetRunningMode(omEditText));
    ASSERT_TRUE(mode);
    const TMapCoordF at = Free(-100, 0);
    Click(Map, At(at));
    Bar(TtbGrfEdit::StaticClassName);
    Gui->UpdateControls();
    ASSERT_TRUE(create->TextCmbShown());
    create->TextCmb()->setFocus();
    TypeLetters(create->TextCmb(), QString::fromUtf8("Lípa"));
    Map->setFocus();
    EXPECT_EQ(mode->FetchText(), "Lípa");
    TypeGroup(create, 1, "45");
    EXPECT_NEAR(mode->GetRotation(), Pi / 4, 1e-6);
    // The alternative grips (Ctrl+Space): the end dragged with Shift half as long again along
    // the text stretches its proportion and keeps its height and its turn.
    Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(mode->GetMode(), etmAlter);
    Ref<TOMEditText> text0 = QueryInterface<TOMEditText>(mode);
    ASSERT_TRUE(text0);
    MapPicture();  // the frame is where the last paint put it
    const TDynCoordFArray f = text0->Frame();
    ASSERT_EQ(f.size(), 5u);
    const float proportion = mode->FetchProportion();
    const TMapCoordF end{f[2].Y + 1.5 * (f[3].Y - f[2].Y), f[2].X + 1.5 * (f[3].X - f[2].X)};
    Drag(Map, At(f[3]), At(end), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(mode->UndoCaption(), "posun konce textu");
    EXPECT_NEAR(mode->FetchProportion(), 1.5 * proportion, 0.05 * proportion);
    EXPECT_NEAR(mode->GetRotation(), Pi / 4, 0.02);
    const float stretched = mode->FetchProportion();
    Omd->Undo();
    EXPECT_NEAR(mode->FetchProportion(), proportion, 1e-6);
    Omd->Redo();
    EXPECT_NEAR(mode->FetchProportion(), stretched, 1e-6);
    text0 = nullptr;
    mode = nullptr;
    AcceptWithEnter(omEditText, boxes);
    Ref<IGrfText> text = QueryInterface<IGrfText>(OnlyOf(4));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "Lípa");
    EXPECT_NEAR(text->Rotation(), Pi / 4, 0.02);
    EXPECT_NEAR(text->TextDisplay().Proportion, stretched, 1e-4);
    EXPECT_LT(Dist(text->Origin(), at), 2 * px);
  }

  // --- a picture: loaded at 200 pixels, its side typed under the lock, fitted by three pairs --
  {
    SCOPED_TRACE("picture");
    const std::string file = (fs::path(KORVI_ARTIFACTS) / "walk_picture.png").string();
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(QString::fromStdString(file)));
    create->PictureFileChooser = [&] { return QString::fromStdString(file); };
    SelectMode();
    ChooseLevelAndKind(FreeLevel, 7);
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omEditPicture) << boxes.SeenText();
    Ref<TOmEditPicture> mode = QueryInterface<TOmEditPicture>(Omd->GetRunningMode(omEditPicture));
    ASSERT_TRUE(mode);
    const TMapCoordF at = Free(-140, -10);
    Click(Map, At(at));
    Gui->UpdateControls();
    ClickToolButton(Bar(TtbGrfEdit::StaticClassName), create->Command("A_GrfEditPictureLoad"));
    create->PictureFileChooser = nullptr;
    // The longer side is 200 pixels of the screen; the other keeps the picture's proportions.
    EXPECT_NEAR(mode->GetWidth(), 200 * px, 1e-3);
    EXPECT_NEAR(mode->GetHeight(), 150 * px, 1e-3);
    EXPECT_TRUE(mode->GetLockAspect());
    Gui->UpdateControls();
    TypeGroup(create, 1, "40");
    EXPECT_NEAR(mode->GetWidth(), 40, 1e-4);
    EXPECT_NEAR(mode->GetHeight(), 30, 1e-4) << "the lock keeps the proportions";
    // Three pairs: a picture point, then where it goes on the map.
    ClickToolButton(Bar(TtbGrfEdit::StaticClassName), create->Command("A_GrfEditPictureMatchMode"));
    ASSERT_EQ(mode->GetMode(), epimMatch);
    const TDynCoordFArray before = QueryInterface<IGrfPicture>(mode->FetchGrfObject())->Border();
    TMapCoordF c{0, 0};
    for (std::size_t i = 0; i < 4; ++i) c = TMapCoordF{c.Y + before[i].Y / 4, c.X + before[i].X / 4};
    const TMapCoordF pics[3] = {{c.Y - 5, c.X - 5}, {c.Y + 5, c.X - 5}, {c.Y - 5, c.X + 5}};
    // On the map a quarter turn, half as large again, 40 m along X.
    auto onMap = [&](const TMapCoordF& P) { return TMapCoordF{c.Y - 1.5 * (P.X - c.X), c.X + 40 + 1.5 * (P.Y - c.Y)}; };
    const TMapCoordF maps[3] = {onMap(pics[0]), onMap(pics[1]), onMap(pics[2])};
    for (int k = 0; k < 3; ++k) {
      Click(Map, At(pics[k]));
      Click(Map, At(maps[k]));
    }
    std::array<TMapCoordF, 6> placed;
    for (int i = 0; i < 6; ++i) placed[static_cast<std::size_t>(i)] = mode->MatchPoint(i + 1);
    TTransformation fit;
    fit.Match(placed[0], placed[2], placed[4], placed[1], placed[3], placed[5]);
    Click(Map, At(fit.T(c)));
    EXPECT_EQ(mode->GetMode(), epimBasic);
    const TDynCoordFArray after = QueryInterface<IGrfPicture>(mode->FetchGrfObject())->Border();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_LT(Dist(after[i], fit.T(before[i])), Mm) << i;
    mode = nullptr;
    AcceptWithEnter(omEditPicture, boxes);
    Ref<IGrfPicture> picture = QueryInterface<IGrfPicture>(OnlyOf(7));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Description().SrcFileName, "walk_picture.png");
    // The clicks lie on whole pixels (13 cm) of 10 m spans: the fitted sides within 3 %, the turn
    // a quarter.
    EXPECT_NEAR(picture->Description().Width, 60, 1.8);
    EXPECT_NEAR(picture->Description().Height, 45, 1.4);
    EXPECT_NEAR(std::fabs(std::sin(picture->Description().Rotation)), 1, 0.01);
    const TDynCoordFArray stored = picture->Border();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_LT(Dist(stored[i], after[i]), Mm) << i;
  }


  // --- a line whose leg takes the distance typed into the creation toolbar -------------------
  {
    SCOPED_TRACE("typed distance");
    SelectMode();
    ChooseLevelAndKind(FreeLevel, 2);
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omEditLine) << boxes.SeenText();
    Ref<TOMEditLine> mode = QueryInterface<TOMEditLine>(Omd->GetRunningMode(omEditLine));
    ASSERT_TRUE(mode);
    const TMapCoordF from = Free(-60, 20);
    Click(Map, At(from));
    Bar(TtbGrfEdit::StaticClassName);
    Gui->UpdateControls();
    ASSERT_TRUE(create->CreateBoxShown("LineRadiusEdi"));
    QComboBox* distance = create->CreateBox("LineRadiusEdi");
    ASSERT_NE(distance, nullptr);
    distance->lineEdit()->setFocus();
    distance->lineEdit()->selectAll();
    QTest::keyClicks(distance->lineEdit(), "10");
    QTest::keyClick(distance->lineEdit(), Qt::Key_Return);
    Map->setFocus();
    ASSERT_TRUE(Omd->GetIsRunning(omEditLine)) << "Enter in the box ended the creation";
    EXPECT_NEAR(mode->GetCreateRadius(), 10, 1e-6);
    // The pointer 25 m away: the vertex lies 10 m from the start in the pointer's direction.
    const TMapCoordF toward = Free(-60, 45);
    Click(Map, At(toward));
    const TLines drawn = QueryInterface<IGrfLine>(mode->FetchGrfObject())->Elements();
    ASSERT_EQ(drawn.at(0).size(), 2u);
    EXPECT_NEAR(Dist(drawn[0][0], drawn[0][1]), 10, 1e-6);
    EXPECT_LT(Dist(drawn[0][1], TMapCoordF{from.Y + (toward.Y - from.Y) * 0.4, from.X + (toward.X - from.X) * 0.4}), 2 * px);
    mode = nullptr;
    AcceptWithEnter(omEditLine, boxes);
    int tens = 0;
    for (int k = 1; k <= 60; ++k) {
      const TDynCoordFArray l = Contour(TGrfIdt::Make(2, FreeLevel, 0, k));
      tens += l.size() == 2 && std::fabs(Dist(l[0], l[1]) - 10) < Mm;
    }
    EXPECT_EQ(tens, 1) << "the line of the typed distance was not stored";
  }

  // --- a group: made of the areas and the line, its members picked, reordered, clipped, then
  // dissolved ---------------------------------------------------------------------------------
  {
    SCOPED_TRACE("group");
    auto onEdge = [](const TDynCoordFArray& C) { return TMapCoordF{(C[0].Y + C[1].Y) / 2, (C[0].X + C[1].X) / 2}; };
    const TDynCoordFArray a = Contour(AreaA), b = Contour(AreaB), c = Contour(LineC);
    SelectMode();
    ChooseLevelAndKind(FreeLevel, 8);
    Click(Map, At(Nothing()));
    Click(Map, At(onEdge(a)), Qt::LeftButton, Qt::ShiftModifier);
    Click(Map, At(onEdge(b)), Qt::LeftButton, Qt::ShiftModifier);
    Click(Map, At(onEdge(c)), Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(Layer->SelectFile()->Count(), 3);
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(programtest::RunUntil([&] { return OnlyOf(8) != nullptr; })) << boxes.SeenText();
    const TGrfIdt groupIdt = OnlyOf(8)->Idt();
    EXPECT_FALSE(Stored(AreaA)) << "a member stays stored on its own";
    EXPECT_FALSE(Stored(LineC));
    ASSERT_EQ(QueryInterface<IGrfGroup>(Stored(groupIdt))->Members().size(), 3u);

    // Opened with Ctrl+E: every member chosen.
    // The new group is found by the picture of the map, painted after the grouping.
    W->RedrawMap();
    QApplication::processEvents();
    Click(Map, At(Nothing()));
    Click(Map, At(onEdge(b)));
    Key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(Omd->ActiveMode(), omEditGroup) << boxes.SeenText();
    Ref<TOmEditGroup> mode = QueryInterface<TOmEditGroup>(Omd->GetRunningMode(omEditGroup));
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->WorkCount(), 3);
    auto kinds = [&] {
      std::string out;
      for (const auto& m : QueryInterface<IGrfGroup>(mode->FetchGrfObject())->Members()) out += std::to_string(m->Kind());
      return out;
    };
    const std::string order = kinds();
    // A click takes the one member under the pointer; a band with Shift adds the line.
    Click(Map, At(onEdge(b)));
    ASSERT_EQ(mode->WorkCount(), 1);
    const int bIndex = mode->Selection().at(0);
    double lo[2] = {1e18, 1e18}, hi[2] = {-1e18, -1e18};
    for (const TMapCoordF& v : c) {
      lo[0] = std::min(lo[0], v.Y), lo[1] = std::min(lo[1], v.X);
      hi[0] = std::max(hi[0], v.Y), hi[1] = std::max(hi[1], v.X);
    }
    Drag(Map, At({lo[0] - 1, lo[1] - 1}), At({hi[0] + 1, hi[1] + 1}), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(mode->WorkCount(), 2);
    // The area alone brought to the top of the drawing order.
    Click(Map, At(onEdge(b)));
    ASSERT_EQ(mode->Selection(), std::vector<int>{bIndex});
    Key(Qt::Key_PageUp, Qt::ShiftModifier);
    const std::string raised = kinds();
    EXPECT_EQ(raised.back(), '3');
    EXPECT_EQ(QueryInterface<IGrfGroup>(mode->FetchGrfObject())->Members().back()->BasicContour().at(0), b);

    // The main window grabbed during the edit: the area's outline is drawn, an empty place is not.
    const QImage now = MapPicture();
    SavePicture("graphic_walk_group.png");
    const QPoint onB = At(onEdge(b)), empty = At(Nothing());
    EXPECT_NE(now.pixel(onB), now.pixel(empty));
    EXPECT_EQ(now.pixel(empty), now.pixel(empty + QPoint(3, 3)));

    // Every member clipped by an area drawn around the first area alone: the others fall away;
    // undone.
    Key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(mode->WorkCount(), 3);
    Gui->UpdateControls();
    ClickToolButton(Bar(TtbGrfEdit::StaticClassName), create->Command("A_GrfEditGroupClip"));
    ASSERT_TRUE(programtest::RunUntil([&] { return Omd->ActiveMode() == omEditArea; })) << boxes.SeenText();
    double alo[2] = {1e18, 1e18}, ahi[2] = {-1e18, -1e18};
    for (const TMapCoordF& v : a) {
      alo[0] = std::min(alo[0], v.Y), alo[1] = std::min(alo[1], v.X);
      ahi[0] = std::max(ahi[0], v.Y), ahi[1] = std::max(ahi[1], v.X);
    }
    for (const TMapCoordF& v : {TMapCoordF{alo[0] - 1, alo[1] - 1}, TMapCoordF{ahi[0] + 1, alo[1] - 1},
                                TMapCoordF{ahi[0] + 1, ahi[1] + 1}, TMapCoordF{alo[0] - 1, ahi[1] + 1}})
      Click(Map, At(v));
    Key(Qt::Key_Return);
    ASSERT_TRUE(programtest::RunUntil([&] { return Omd->ActiveMode() == omEditGroup; })) << boxes.SeenText();
    EXPECT_EQ(mode->UndoCaption(), "oříznout");
    EXPECT_EQ(mode->ObjectCount(), 1) << "only the area inside the clip stays";
    Omd->Undo();
    EXPECT_EQ(mode->ObjectCount(), 3);
    EXPECT_EQ(kinds(), raised);
    mode = nullptr;
    AcceptWithEnter(omEditGroup, boxes);
    Ref<IGrfGroup> stored = QueryInterface<IGrfGroup>(Stored(groupIdt));
    ASSERT_TRUE(stored);
    std::string storedKinds;
    for (const auto& m : stored->Members()) storedKinds += std::to_string(m->Kind());
    EXPECT_EQ(storedKinds, raised);
    EXPECT_NE(storedKinds, order) << "the new order was not stored";

    // Dissolved with Shift+Ctrl+R: the members are objects of their own again, where they were.
    SelectMode();
    Click(Map, At(Nothing()));
    Click(Map, At(onEdge(b)));
    Key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(programtest::RunUntil([&] { return !Stored(groupIdt); })) << boxes.SeenText();
    EXPECT_EQ(CountOf(3), 2);
    EXPECT_EQ(CountOf(2), 3);  // the line, its duplicate and the line of the typed distance
    bool bBack = false;
    for (int k = 1; k <= 60; ++k)
      bBack = bBack || Contour(TGrfIdt::Make(3, FreeLevel, 0, k)) == b;
    EXPECT_TRUE(bBack);
  }
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

}  // namespace
}  // namespace korvi
