// The label of a tree placed in the running program, offscreen on a fresh data folder: the tree
// selected by a click, the label mode started from the label toolbar, the label dragged by its
// body and turned about its anchor, its offset, rotation and text typed into the toolbar, a step
// undone and redone, the window grabbed while the mode shows the label, and the label stored with
// Enter and read back from the file.
#include <cmath>

#include <QDoubleSpinBox>
#include <QLineEdit>

#include "base/R_Geom.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/I_SelectFile.h"
#include "modes/edit/O_GrfLabel.h"
#include "modes/edit/Tb_Label.h"
#include "objects/T_ObjPoint.h"
#include "shell/korvi/tests/SittingKit.h"

namespace korvi {
namespace {

using namespace sittingtest;

// A level of the file that the application's table of levels does not hold: it takes the
// default record, which lets the label text be typed (none of the application's levels does).
constexpr std::uint16_t FreeLevel = 200;
constexpr double Pi = 3.14159265358979323846;

// The application registers label themes 0 and 1, whose texts are its own: the user's own theme.
constexpr std::int32_t Theme = 2;
const TGrfIdt TreeIdt = TGrfIdt::Make(1, FreeLevel, 0, 1);
const TMapCoordF TreeAt{CY, CX};

// How many pixels along the closed outline are dark (the thin dashed outline is blended with the
// light map background, so its exact colour shows only at some of them).
int DarkAlong(const QImage& Picture, const std::vector<QPoint>& Outline) {
  auto close = [&](QRgb p) { return qGray(p) < 170; };
  int n = 0;
  for (std::size_t i = 0; i < Outline.size(); ++i) {
    const QPoint a = Outline[i], b = Outline[(i + 1) % Outline.size()];
    for (int k = 0; k <= 40; ++k) {
      const QPoint q = a + (b - a) * k / 40;
      if (Picture.rect().contains(q)) n += close(Picture.pixel(q));
    }
  }
  return n;
}

class LabelSitting : public TSitting {
protected:
  void SetUp() override {
    TSitting::SetUp();
    if (HasFatalFailure()) return;
    auto tree = MakeRef<TObjPoint>();
    tree->SetOrigin(TreeAt);
    tree->SetIdt(TreeIdt);
    tree->SetLabelText(Theme, "Lípa");
    WriteFixtures({{FreeLevel, "Popisky"}}, {Ref<IGrfObject>(tree)});
    if (HasFatalFailure()) return;
    Ref<IGrfFileCfg> fc = Layer->GrfCfg()->GetFileCfg(0);
    TGrfObjectCfg oc = fc->ObjectCfg();
    oc.ShowUnknownPointDef = true;  // the tree has no symbol: its mark is drawn
    fc->SetObjectCfg(oc);
    Layer->GrfCfg()->SetActiveLabelTheme(Theme);
    ASSERT_EQ(Layer->GrfCfg()->ActiveLabelTheme(), Theme);
    ShowMap();
  }
  TOMGrfLabel* Mode() { return dynamic_cast<TOMGrfLabel*>(Omd->GetRunningMode(omGrfLabel).get()); }
  // The label's outline as the mode painted it last, in pixels of the map window.
  std::vector<QPoint> OutlinePixels() {
    std::vector<QPoint> out;
    if (TOMGrfLabel* m = Mode())
      for (const TMapCoordF& c : m->PaintedOutline()) out.push_back(At(c));
    return out;
  }
  QPoint OutlineCentre() {
    const std::vector<QPoint> o = OutlinePixels();
    QPoint s;
    for (const QPoint& p : o) s += p;
    return o.empty() ? QPoint() : s / static_cast<int>(o.size());
  }
};

TEST_F(LabelSitting, ALabelMovedTurnedTypedUndoneAndStored) {
  TBoxAnswers boxes({});
  SelectMode();
  Click(Map, At(TreeAt));
  ASSERT_TRUE(Layer->SelectFile()->Exists(TreeIdt)) << "the click selects the tree";

  auto* tools = dynamic_cast<TTBGrfLabel*>(Gui->FindToolBar(TTBGrfLabel::StaticClassName));
  ASSERT_NE(tools, nullptr);
  QToolBar* bar = Bar(TTBGrfLabel::StaticClassName);
  ClickToolButton(bar, tools->Item("PlaceLabelBtn"));
  ASSERT_TRUE(Omd->GetIsRunning(omGrfLabel)) << boxes.SeenText() << Status();
  TOMGrfLabel* mode = Mode();
  ASSERT_NE(mode, nullptr);
  EXPECT_TRUE(Layer->IsJustEditedObject(TreeIdt)) << "the mode alone shows the tree";
  EXPECT_TRUE(mode->GetAllowEditText()) << "one tree on a level that lets its label text be typed, under the user's theme";
  MapPicture();
  const double px = Pr->OnePixelSize();

  // Dragged by its body: the offset grows by the drag's length.
  ASSERT_GE(OutlinePixels().size(), 4u);
  const TMapCoordF move0{mode->GetMoveY(), mode->GetMoveX()};
  const QPoint body = OutlineCentre();
  Drag(Map, body, body + QPoint(40, 0));
  const TMapCoordF move1{mode->GetMoveY(), mode->GetMoveX()};
  EXPECT_NEAR(CoordDistance(move0, move1), 40 * px, 2 * px);
  EXPECT_NEAR(mode->GetRotation(), 0.0f, 1e-6f) << "a drag of the body does not turn it";

  // Turned about its anchor by a drag from below it to its side: a quarter turn.
  MapPicture();
  const QPoint anchor = At(mode->ActiveCoord());
  Drag(Map, anchor + QPoint(0, 80), anchor + QPoint(80, 0));
  // A quarter turn, whichever way the view's axes run.
  const double turned = std::fmod(std::fabs(mode->GetRotation()), Pi);
  EXPECT_NEAR(turned, Pi / 2, 0.05) << mode->GetRotation();
  EXPECT_EQ(TMapCoordF({mode->GetMoveY(), mode->GetMoveX()}), move1) << "turning keeps the offset";

  // The toolbar's values typed: the offset along X, the rotation and the text.
  tools->UpdateControls();
  QLineEdit* dx = tools->DXEdi();
  dx->setFocus();
  dx->selectAll();
  QTest::keyClicks(dx, "3");
  QTest::keyClick(dx, Qt::Key_Return);
  EXPECT_EQ(mode->GetMoveX(), 3.0);
  QDoubleSpinBox* rot = tools->RotEdi();
  rot->setFocus();
  rot->selectAll();
  QTest::keyClicks(rot, "30");
  QTest::keyClick(rot, Qt::Key_Return);
  EXPECT_NEAR(mode->GetRotation(), 30 * Pi / 180, 1e-4);
  QLineEdit* text = tools->TextCmb();
  ASSERT_TRUE(text->isEnabled());
  text->setFocus();
  text->selectAll();
  QTest::keyClicks(text, "Javor");
  EXPECT_EQ(mode->GetText(), "Javor");

  // One step back takes the last letter away, one step forward brings it again.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(mode->GetText(), "Javo");
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(mode->GetText(), "Javor");

  // The picture shows the label's dashed outline where the mode says it is.
  const QImage picture = MapPicture();
  SavePicture("label_mode.png");
  const std::vector<QPoint> outline = OutlinePixels();
  ASSERT_GE(outline.size(), 4u);
  EXPECT_GT(DarkAlong(picture, outline), 10) << "the outline is not drawn";
  // Away from the tree and its label the map stays its light background.
  EXPECT_GT(qGray(picture.pixel(At(TreeAt) + QPoint(200, 200))), 200);
  const TMapCoordF move{mode->GetMoveY(), mode->GetMoveX()};
  const float turn = mode->GetRotation();

  Key(Qt::Key_Return);
  ASSERT_TRUE(programtest::RunUntil([&] { return !Omd->GetIsRunning(omGrfLabel); }))
      << boxes.SeenText() << OpenDialogs();
  EXPECT_FALSE(Layer->IsJustEditedObject(TreeIdt));
  Ref<IGrfFile> f = Layer->ActiveFile(false);
  ASSERT_TRUE(f);
  Ref<IGrfObject> stored = f->ObjectReadGrf(TreeIdt);
  f = nullptr;
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->GetLabelText(Theme), "Javor");
  // The file keeps a label's offset in millimetres.
  EXPECT_NEAR(stored->GetLabelMove(Theme).Y, move.Y, 0.0005);
  EXPECT_NEAR(stored->GetLabelMove(Theme).X, move.X, 0.0005);
  EXPECT_FLOAT_EQ(stored->GetLabelRotation(Theme), turn);
  if (Ref<ILockMgr> locks = GrfLockMgr()) {
    TLockRec rec{};
    EXPECT_EQ(locks->Info(Layer->WorkDatabaseName(), Layer->WorkTableName(), TreeIdt, rec), ltUnlocked);
    rec.TableName.Clear();
    rec.Description.Clear();
  }
  EXPECT_EQ(boxes.Unexpected(), 0) << boxes.SeenText();
}

}  // namespace
}  // namespace korvi
