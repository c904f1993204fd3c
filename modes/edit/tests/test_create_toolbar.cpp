// The creation and editing toolbar over the real dispatcher and modes: the layout and the values
// it shows per object kind, typing into its number groups and text fields with real key events
// (one undo step per value, never written back by the refresh), the state under a view mode
// pushed on top, and the precision switch.
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <functional>
#include <numbers>

#include "base/R_Conv.h"
#include "modes/edit/O_EditArc.h"
#include "modes/edit/O_EditArea.h"
#include "modes/edit/O_EditLine.h"
#include "modes/edit/O_EditDimension.h"
#include "modes/edit/O_EditPicture.h"
#include "modes/edit/O_EditPoint.h"
#include "modes/edit/O_EditText.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/Tb_GrfCreate.h"
#include "modes/edit/tests/EditTestKit.h"
#include "ui/I_MapCfg.h"
#include "objects/T_ObjEllipse.h"
#include "objects/T_ObjPicture.h"
#include "objects/T_ObjPoint.h"

namespace korvi::edittest::createbar {
namespace {

constexpr double Pi = std::numbers::pi;

class TPanDouble : public TOperatingMode {
public:
  using TOperatingMode::TOperatingMode;
};

class CreateToolbarTest : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    SetSilentMode(true);
    RegisterEditModes(*Dispatcher);
    Dispatcher->RegisterMode(omMoveView, ModeClass<TPanDouble>("TPanDouble"));
    Bar = new TtbGrfEdit(Main.get());
    Bar->Init();
    Bar->SetProperties();
    Gui->ToolBars.push_back(Bar);
    Main->show();
    Bar->ToolBar()->show();
  }
  void TearDown() override {
    Gui->ToolBars.clear();
    delete Bar;
    TEditFixture::TearDown();
  }
  // An edit of an object of Kind started as the edit command does.
  Ref<IOMEdit> Start(TOperatingModeType Kind, const Ref<IGrfObject>& Obj) {
    EXPECT_TRUE(Dispatcher->ModeActivate(Kind, static_cast<TDBAction>(2)));
    Ref<IOMEdit> mode = Running(Kind);
    Obj->SetLayerType(ltGrf);
    Obj->SetTable(TJivFullName::Make("GRFDB", "applic\\trees", ""));
    mode->SetGrfObject(Obj);
    mode->PutCallBack(CallBack());
    mode->StartMemory();
    Bar->UpdateControls();
    return mode;
  }
  static Ref<IGrfObject> ArcObject(bool Ellipse, bool Lock) {
    TArcDescription d;
    d.Origin = TMapCoordF{737500, 1042500};
    d.LockAxes = Lock;
    d.AxisB = 12.5;
    d.AxisA = Lock ? 12.5 : 7.25;
    d.Rotation = Lock ? 0 : Pi / 6;
    d.StartAngle = Pi / 2;
    d.EndAngle = Pi;
    d.Density = 72;
    if (Ellipse) {
      Ref<tObjEllipse> e(new tObjEllipse());
      e->SetDescription(d);
      return e;
    }
    Ref<tObjArc> a(new tObjArc());
    a->SetDescription(d);
    return a;
  }
  static Ref<IGrfObject> TextObject(const std::string& S) {
    Ref<TObjText> t(new TObjText());
    t->SetOrigin(TMapCoordF{737500, 1042500});
    t->SetText(S);
    t->SetRotation(static_cast<float>(Pi / 4));
    return t;
  }
  static Ref<IGrfObject> DimensionObject() {
    Ref<TObjDimension> d(new TObjDimension());
    d->SetPointA(TMapCoordF{737490, 1042500});
    d->SetPointB(TMapCoordF{737510, 1042500});
    d->SetLeaderDistance(3.5f);
    d->SetText("# $");
    return d;
  }
  // Types Text into group I's field and confirms it with Enter.
  void TypeInto(int I, const QString& Text) {
    QDoubleSpinBox* box = Bar->Edit(I);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, Text);
    QTest::keyClick(box, Qt::Key_Return);
  }
  bool Shown(int I) { return Bar->GroupShown(I); }

  TtbGrfEdit* Bar = nullptr;
};

TEST_F(CreateToolbarTest, TheGroupsFollowTheModeOfEachKindAndTheRefreshWritesNothingBack) {
  struct TCase {
    const char* Name;
    TOperatingModeType Mode;
    std::function<Ref<IGrfObject>()> Make;
    std::vector<int> Groups;                // shown groups
    std::vector<double> Values;             // their values, in the same order
    std::vector<int> Disabled;              // shown but disabled
    bool TextCmb, TextEdi;
    const char* Text;
  };
  const TCase cases[] = {
      {"arc", omEditArc, [] { return ArcObject(false, false); }, {1, 2, 3, 4, 5, 6}, {12.5, 7.25, 30, 90, 180, 72}, {},
       false, false, ""},
      {"arc of a circle: only the second radius is off", omEditArc, [] { return ArcObject(false, true); },
       {1, 2, 3, 4, 5, 6}, {12.5, 12.5, 0, 90, 180, 72}, {2}, false, false, ""},
      {"ellipse", omEditEllipse, [] { return ArcObject(true, false); }, {1, 2, 3, 4, 5, 6},
       {12.5, 7.25, 30, 90, 180, 72}, {}, false, false, ""},
      {"circle: the second radius and the rotation are off", omEditEllipse, [] { return ArcObject(true, true); },
       {1, 2, 3, 4, 5, 6}, {12.5, 12.5, 0, 90, 180, 72}, {2, 3}, false, false, ""},
      {"text on one line", omEditText, [] { return TextObject("Lípa\nmalolistá"); }, {1}, {45}, {}, true, false,
       "Lípamalolistá"},
      {"dimension", omEditDimension, [] { return DimensionObject(); }, {1}, {3.5}, {}, false, true, "# $"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Ref<IOMEdit> mode = Start(c.Mode, c.Make());
    Bar->UpdateControls();
    EXPECT_EQ(Bar->RunningMode(), mode);
    for (int i = 1; i <= 6; ++i) {
      const auto at = std::find(c.Groups.begin(), c.Groups.end(), i);
      EXPECT_EQ(Shown(i), at != c.Groups.end()) << "group " << i;
      if (at == c.Groups.end()) continue;
      EXPECT_NEAR(Bar->Edit(i)->value(), c.Values[static_cast<std::size_t>(at - c.Groups.begin())], 1e-6) << i;
      const bool off = std::find(c.Disabled.begin(), c.Disabled.end(), i) != c.Disabled.end();
      EXPECT_EQ(Bar->Edit(i)->isEnabled(), !off) << "group " << i;
    }
    EXPECT_EQ(Bar->TextCmbShown(), c.TextCmb);
    EXPECT_EQ(Bar->TextEdiShown(), c.TextEdi);
    if (c.TextCmb) {
      EXPECT_EQ(Bar->TextCmb()->text().toStdString(), c.Text);
    }
    if (c.TextEdi) {
      EXPECT_EQ(Bar->TextEdi()->text().toStdString(), c.Text);
    }
    // Showing the values wrote nothing into the mode.
    EXPECT_FALSE(mode->CanUndo());
    Bar->UpdateControls();
    EXPECT_FALSE(mode->CanUndo());
    mode->SetAllowAcceptObject(false);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(c.Mode));
  }
}

TEST_F(CreateToolbarTest, ATypedValueGoesIntoTheModeAsOneStep) {
  struct TCase {
    const char* Name;
    TOperatingModeType Mode;
    std::function<Ref<IGrfObject>()> Make;
    int Group;
    const char* Typed;
    std::function<double(const Ref<IOMEdit>&)> Read;
    double Expected;
    std::string CaptionStart;
  };
  auto arc = [](const Ref<IOMEdit>& m) { return QueryInterface<IOMEditArc>(m); };
  const TCase cases[] = {
      {"arc: first radius", omEditArc, [] { return ArcObject(false, false); }, 1, "20.5",
       [&](const Ref<IOMEdit>& m) { return arc(m)->GetAxisB(); }, 20.5, "velikost hlavní poloosy"},
      {"arc: second radius", omEditArc, [] { return ArcObject(false, false); }, 2, "3.125",
       [&](const Ref<IOMEdit>& m) { return arc(m)->GetAxisA(); }, 3.125, "velikost vedlejší poloosy"},
      {"ellipse: rotation in degrees", omEditEllipse, [] { return ArcObject(true, false); }, 3, "60",
       [&](const Ref<IOMEdit>& m) { return arc(m)->GetRotation(); }, Pi / 3, "natočení na "},
      {"ellipse: start angle", omEditEllipse, [] { return ArcObject(true, false); }, 4, "45",
       [&](const Ref<IOMEdit>& m) { return arc(m)->GetStartAngle(); }, Pi / 4, "počáteční úhel na "},
      {"arc: end angle", omEditArc, [] { return ArcObject(false, true); }, 5, "270",
       [&](const Ref<IOMEdit>& m) { return arc(m)->GetEndAngle(); }, 3 * Pi / 2, "koncový úhel na "},
      {"arc: density", omEditArc, [] { return ArcObject(false, true); }, 6, "360",
       [&](const Ref<IOMEdit>& m) { return arc(m)->GetDensity(); }, 360, "hustota na 360"},
      {"text: rotation", omEditText, [] { return TextObject("Dub"); }, 1, "90",
       [](const Ref<IOMEdit>& m) { return QueryInterface<IOMEditText>(m)->GetRotation(); }, Pi / 2, "natočit na "},
      {"dimension: leader", omEditDimension, [] { return DimensionObject(); }, 1, "-2.25",
       [](const Ref<IOMEdit>& m) { return QueryInterface<IOMEditDimension>(m)->GetLeaderDistance(); }, -2.25,
       "zadat odstup"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Ref<IOMEdit> mode = Start(c.Mode, c.Make());
    QString typed = QString::fromUtf8(c.Typed);
    // The field reads numbers in the program's locale.
    typed.replace('.', Bar->Edit(c.Group)->locale().decimalPoint());
    TypeInto(c.Group, typed);
    EXPECT_NEAR(c.Read(mode), c.Expected, 1e-5);
    ASSERT_TRUE(mode->CanUndo());
    EXPECT_EQ(mode->UndoCaption().rfind(c.CaptionStart, 0), 0u) << mode->UndoCaption();
    // The refresh after the value (the GUI manager's) shows it again without a second step.
    Dispatcher->Undo();
    EXPECT_FALSE(mode->CanUndo()) << "exactly one step";
    Dispatcher->Redo();
    Bar->UpdateControls();
    EXPECT_FALSE(mode->CanRedo());
    Dispatcher->Undo();
    EXPECT_FALSE(mode->CanUndo());
    mode->SetAllowAcceptObject(false);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(c.Mode));
  }
}

TEST_F(CreateToolbarTest, TheTextFieldWritesEveryChangeAndTheDimensionTextOnAcceptance) {
  Ref<IOMEdit> mode = Start(omEditText, TextObject(""));
  auto text = QueryInterface<IOMEditText>(mode);
  Bar->TextCmb()->setFocus();
  QTest::keyClicks(Bar->TextCmb(), "Buk");
  EXPECT_EQ(text->FetchText(), "Buk");
  int steps = 0;
  while (mode->CanUndo()) {
    EXPECT_EQ(mode->UndoCaption(), "zadat text");
    Dispatcher->Undo();
    ++steps;
  }
  EXPECT_EQ(steps, 3) << "one step per change of the field";
  mode->SetAllowAcceptObject(false);
  mode->Accept();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditText));
  Ref<IOMEdit> dim = Start(omEditDimension, DimensionObject());
  Bar->TextEdi()->setFocus();
  Bar->TextEdi()->selectAll();
  QTest::keyClicks(Bar->TextEdi(), "# m");
  EXPECT_EQ(QueryInterface<IOMEditDimension>(dim)->GetText(), "# $") << "nothing before acceptance";
  QTest::keyClick(Bar->TextEdi(), Qt::Key_Return);
  EXPECT_EQ(QueryInterface<IOMEditDimension>(dim)->GetText(), "# m");
  EXPECT_EQ(dim->UndoCaption(), "text kóty");
}

TEST_F(CreateToolbarTest, UnderAViewModeTheFieldsStayButAreOffAndThePrecisionSwitchHidesThem) {
  Ref<IOMEdit> mode = Start(omEditArc, ArcObject(false, false));
  ASSERT_TRUE(Dispatcher->ModeActivate(omMoveView, static_cast<TDBAction>(0)));
  Bar->UpdateControls();
  EXPECT_EQ(Bar->Kind(), 9);
  EXPECT_EQ(Bar->RunningMode(), mode) << "the editing mode is found beneath the view mode";
  for (int i = 1; i <= 6; ++i) {
    EXPECT_TRUE(Shown(i));
    EXPECT_FALSE(Bar->Edit(i)->isEnabled());
  }
  EXPECT_NEAR(Bar->Edit(1)->value(), 12.5, 1e-9);
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omMoveView));
  Bar->UpdateControls();
  EXPECT_TRUE(Bar->Edit(1)->isEnabled());
  Bar->PrecisionMnu()->trigger();
  for (int i = 1; i <= 6; ++i) EXPECT_FALSE(Shown(i)) << i;
  Bar->PrecisionMnu()->trigger();
  for (int i = 1; i <= 6; ++i) EXPECT_TRUE(Shown(i)) << i;
  // Without an editing mode the fields show 0 and are off, in the last layout.
  mode->SetAllowAcceptObject(false);
  mode->Accept();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditArc));
  Bar->UpdateControls();
  EXPECT_EQ(Bar->Kind(), 9);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(Bar->Edit(i)->value(), Bar->Edit(i)->minimum() > 0 ? Bar->Edit(i)->minimum() : 0.0);
    EXPECT_FALSE(Bar->Edit(i)->isEnabled());
  }
}

TEST_F(CreateToolbarTest, TheCreationBoxesOfLinesAndAreasSetTheModeAndKeepTheirLists) {
  struct TCase {
    const char* Name;
    TOperatingModeType Mode;
    const char* Box;
    const char* Typed;
    double Expected;          // the mode's value afterwards (radians for angles)
    QStringList List;         // the box's list afterwards
  };
  const QStringList angles{"0", "90", "60", "45", "30", "15"};
  const TCase cases[] = {
      {"line distance with a comma", omEditLine, "LineRadiusEdi", "7,5", 7.5, {"0", "7,5"}},
      {"line distance with a dot", omEditLine, "LineRadiusEdi", "7.5", 7.5, {"0", "7.5"}},
      {"line angle from the list moves up", omEditLine, "LineAngleEdi", "45", Pi / 4,
       {"0", "45", "90", "60", "30", "15"}},
      {"zero: no restriction, the list stays", omEditLine, "LineAngleEdi", "0", 0, angles},
      {"a negative value is refused", omEditLine, "LineRadiusEdi", "-3", 0, {"0"}},
      {"not a number counts as 0", omEditLine, "LineRadiusEdi", "abc", 0, {"0"}},
      {"area distance", omEditArea, "AreaRadiusEdi", "2.25", 2.25, {"0", "2.25"}},
      {"area angle", omEditArea, "AreaAngleEdi", "22,5", Pi / 8, {"0", "22,5", "90", "60", "45", "30", "15"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The box shows "-" while no mode runs.
    Bar->UpdateControls();
    EXPECT_FALSE(Bar->CreateBox(c.Box)->isEnabled());
    ASSERT_TRUE(Dispatcher->ModeActivate(c.Mode, static_cast<TDBAction>(1)));
    Ref<IOMEdit> mode = Running(c.Mode);
    Bar->UpdateControls();
    const bool line = c.Mode == omEditLine;
    EXPECT_TRUE(Bar->CreateBoxShown(c.Box));
    EXPECT_EQ(Bar->CreateBoxShown(line ? "AreaAngleEdi" : "LineAngleEdi"), false);
    QComboBox* box = Bar->CreateBox(c.Box);
    ASSERT_TRUE(box->isEnabled());
    EXPECT_EQ(box->currentText().toStdString(), FormatNumber(0, std::string(c.Box).find("Angle") != std::string::npos ? 2 : 3, false));
    box->lineEdit()->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QString::fromUtf8(c.Typed));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    const bool angle = std::string(c.Box).find("Angle") != std::string::npos;
    double got = 0;
    if (line) {
      auto l = QueryInterface<IOMEditLine>(mode);
      got = angle ? l->GetCreateAngle() : l->GetCreateRadius();
    } else {
      auto a = QueryInterface<IOMEditArea>(mode);
      got = angle ? a->FetchCreateAngle() : a->FetchCreateRadius();
    }
    EXPECT_NEAR(got, c.Expected, 1e-6);
    QStringList list;
    for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
    EXPECT_EQ(list, c.List);
    // The refresh shows the mode's value and writes nothing back.
    Bar->UpdateControls();
    double again = 0;
    if (line) {
      auto l = QueryInterface<IOMEditLine>(mode);
      again = angle ? l->GetCreateAngle() : l->GetCreateRadius();
    } else {
      auto a = QueryInterface<IOMEditArea>(mode);
      again = angle ? a->FetchCreateAngle() : a->FetchCreateRadius();
    }
    EXPECT_EQ(again, got);
    mode->SetAllowAcceptObject(false);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(c.Mode));
    Bar->UpdateControls();
    EXPECT_EQ(box->currentText(), QStringLiteral("-"));
    // A fresh toolbar for the next case, with its lists as they start.
    Gui->ToolBars.clear();
    delete Bar;
    Bar = new TtbGrfEdit(Main.get());
    Bar->Init();
    Bar->SetProperties();
    Gui->ToolBars.push_back(Bar);
    Bar->ToolBar()->show();
  }
}

TEST_F(CreateToolbarTest, TheSettingsReadBackAndThePrecisionSwitchIsKept) {
  auto store = MakeRef<TMemCfgStorage>();
  Bar->LoadConfiguration(store, "TtbGrfEdit");
  EXPECT_TRUE(Bar->PrecisionMnu()->isChecked());
  EXPECT_TRUE(Bar->ElementsConstruct());
  EXPECT_EQ(Bar->AreaMaxResize(), 0.1);
  EXPECT_EQ(Bar->LineMaxResize(), 0.01);
  Bar->PrecisionMnu()->trigger();
  Bar->SaveConfiguration(store, "TtbGrfEdit");
  EXPECT_EQ(store->ReadBool("TtbGrfEdit", "Precision", true), false);
  EXPECT_EQ(store->ReadString("TtbGrfEdit", "AreaMaxResize", ""), "0.1");
  store->WriteString("TtbGrfEdit", "LineMaxResize", "0,025");
  auto other = new TtbGrfEdit(Main.get());
  other->Init();
  other->SetProperties();
  other->LoadConfiguration(store, "TtbGrfEdit");
  EXPECT_FALSE(other->PrecisionMnu()->isChecked());
  EXPECT_EQ(other->LineMaxResize(), 0.025);
  // Without precision an arc shows no groups.
  ASSERT_TRUE(Dispatcher->ModeActivate(omEditArc, static_cast<TDBAction>(1)));
  other->UpdateControls();
  EXPECT_EQ(other->Kind(), 9);
  for (int i = 1; i <= 6; ++i) EXPECT_FALSE(other->GroupShown(i)) << i;
  delete other;
}


// What is wrong with the toolbar's texts as it is laid out now: a label narrower than its text,
// two texts that touch or overlap (a unit running into the next group's name, as "mPoloměr II"
// read), a field narrower than its value.
std::vector<std::string> TextFaults(QToolBar* Bar) {
  std::vector<std::string> faults;
  Bar->layout()->activate();
  QApplication::processEvents();
  std::vector<QWidget*> shown;
  for (QWidget* w : Bar->findChildren<QWidget*>())
    if (w->isVisible() && w->parentWidget() == Bar && w->geometry().right() < Bar->width() &&
        (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLineEdit*>(w) ||
         qobject_cast<QComboBox*>(w)))
      shown.push_back(w);
  std::sort(shown.begin(), shown.end(), [](QWidget* A, QWidget* B) { return A->x() < B->x(); });
  // Where a label's text begins and ends inside the toolbar.
  auto textSpan = [](QLabel* L) {
    const QMargins m = L->contentsMargins();
    const int width = L->fontMetrics().horizontalAdvance(L->text());
    return std::pair{L->x() + m.left(), L->x() + m.left() + width};
  };
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (auto* l = qobject_cast<QLabel*>(shown[i])) {
      if (l->text().trimmed().isEmpty()) continue;
      if (l->width() < l->minimumSizeHint().width())
        faults.push_back("label \"" + l->text().toStdString() + "\" is cut");
      if (i > 0)
        if (auto* before = qobject_cast<QLabel*>(shown[i - 1]); before && !before->text().trimmed().isEmpty())
          if (textSpan(l).first - textSpan(before).second < 4)
            faults.push_back("\"" + before->text().toStdString() + "\" runs into \"" + l->text().toStdString() + "\"");
    }
    if (auto* b = qobject_cast<QAbstractSpinBox*>(shown[i]))
      if (b->width() < b->fontMetrics().horizontalAdvance(b->text()) + 8)
        faults.push_back("field \"" + b->text().toStdString() + "\" is cut");
    if (i > 0 && shown[i - 1]->geometry().intersects(shown[i]->geometry()))
      faults.push_back(shown[i - 1]->objectName().toStdString() + " overlaps " + shown[i]->objectName().toStdString());
  }
  return faults;
}

TEST_F(CreateToolbarTest, EveryKindShowsItsNamesUnitsAndValuesWholeAndApart) {
  Main->resize(3000, 200);
  Ref<TObjPicture> picture(new TObjPicture());
  TPictureDescriptionRec d;
  d.SrcFileName = "/tmp/lipa.png";
  d.Origin = TMapCoordF{737500, 1042500};
  d.Width = 8;
  d.Height = 6;
  picture->SetDescription(d);
  Ref<TObjPoint> point(new TObjPoint());
  point->SetOrigin(TMapCoordF{737500, 1042500});
  const std::vector<std::tuple<const char*, TOperatingModeType, Ref<IGrfObject>>> cases = {
      {"arc", omEditArc, ArcObject(false, false)},   {"ellipse", omEditEllipse, ArcObject(true, false)},
      {"text", omEditText, TextObject("Lípa")},      {"dimension", omEditDimension, DimensionObject()},
      {"picture", omEditPicture, picture},           {"point", omEditPoint, point},
  };
  for (const auto& [name, kind, obj] : cases) {
    SCOPED_TRACE(name);
    Ref<IOMEdit> mode = Start(kind, obj);
    Bar->UpdateControls();
    EXPECT_EQ(TextFaults(Bar->ToolBar()), std::vector<std::string>{});
    mode->SetAllowAcceptObject(false);
    mode->Accept();
    ASSERT_TRUE(Dispatcher->ModeDeactivate(kind));
  }
}

}  // namespace
}  // namespace korvi::edittest::createbar

namespace korvi::edittest::createbar {
namespace {

// Points and pictures: their groups show the mode's measures (zooms and skews in percent, angles
// in degrees), and a typed value goes into the mode as one step that the refresh never repeats.
TEST_F(CreateToolbarTest, PointsAndPicturesShowTheirMeasuresAndTakeTypedValues) {
  Ref<TObjPoint> point(new TObjPoint());
  point->SetOrigin(TMapCoordF{737500, 1042500});
  point->SetYZoom(1.5f);
  point->SetXZoom(0.5f);
  point->SetSkew(0.25f);
  point->SetRotation(static_cast<float>(Pi / 2));
  Ref<IOMEdit> mode = Start(omEditPoint, point);
  QueryInterface<IOMEditPoint>(mode)->SetAllowSizing(true);
  Bar->UpdateControls();
  for (int i = 1; i <= 6; ++i) EXPECT_TRUE(Shown(i)) << i;
  EXPECT_NEAR(Bar->Edit(2)->value(), 150, 1e-4);
  EXPECT_NEAR(Bar->Edit(4)->value(), 50, 1e-4);
  EXPECT_NEAR(Bar->Edit(5)->value(), 90, 1e-4);
  EXPECT_NEAR(Bar->Edit(6)->value(), 25, 1e-4);
  EXPECT_TRUE(Bar->Edit(2)->isEnabled());
  EXPECT_FALSE(mode->CanUndo());
  TypeInto(2, "200");
  EXPECT_NEAR(QueryInterface<IOMEditPoint>(mode)->GetYZoom(), 2.0, 1e-6);
  TypeInto(5, "45");
  EXPECT_NEAR(QueryInterface<IOMEditPoint>(mode)->GetRotation(), Pi / 4, 1e-6);
  Bar->UpdateControls();
  Dispatcher->Undo();
  Dispatcher->Undo();
  EXPECT_FALSE(mode->CanUndo()) << "one step per value";
  // Without sizing only the rotation may be typed.
  QueryInterface<IOMEditPoint>(mode)->SetAllowSizing(false);
  Bar->UpdateControls();
  EXPECT_FALSE(Bar->Edit(2)->isEnabled());
  EXPECT_TRUE(Bar->Edit(5)->isEnabled());
  mode->SetAllowAcceptObject(false);
  mode->Accept();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditPoint));

  Ref<TObjPicture> picture(new TObjPicture());
  TPictureDescriptionRec d;
  d.SrcFileName = "/tmp/lipa.png";
  d.Origin = TMapCoordF{737500, 1042500};
  d.Width = 8;
  d.Height = 6;
  d.Rotation = static_cast<float>(Pi / 6);
  d.Skew = 0.1f;
  picture->SetDescription(d);
  mode = Start(omEditPicture, picture);
  Bar->UpdateControls();
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(Shown(i), i == 1 || i == 2 || i == 5 || i == 6) << i;
  EXPECT_TRUE(Bar->TextCmbShown());
  EXPECT_EQ(Bar->TextCmb()->text().toStdString(), "/tmp/lipa.png");
  EXPECT_NEAR(Bar->Edit(1)->value(), 8, 1e-4);
  EXPECT_NEAR(Bar->Edit(2)->value(), 6, 1e-4);
  EXPECT_NEAR(Bar->Edit(5)->value(), 30, 1e-4);
  EXPECT_NEAR(Bar->Edit(6)->value(), 10, 1e-4);
  EXPECT_FALSE(mode->CanUndo());
  TypeInto(1, "12");
  EXPECT_NEAR(QueryInterface<IOMEditPicture>(mode)->GetWidth(), 12, 1e-5);
  Bar->UpdateControls();
  Dispatcher->Undo();
  EXPECT_FALSE(mode->CanUndo());
  mode->SetAllowAcceptObject(false);
  mode->Accept();
  ASSERT_TRUE(Dispatcher->ModeDeactivate(omEditPicture));
}


}  // namespace
}  // namespace korvi::edittest::createbar
