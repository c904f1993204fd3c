// The print mode: the sheets of an area on the map, the frame that a drag moves and the toolbar
// sets, the area kept as the mode's setting, and the print itself: a PDF of a known map at 1:500
// turned into pictures by pdftoppm shows every object where the same sheet drawn into a picture
// has it, its scale bar's 20 m measure 40 mm, and its texts stay texts.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <cstdlib>
#include <tuple>

#include "ViewModeKit.h"
#include "base/T_SharedRecords.h"
#include "mapview/MapCanvasVcl.h"
#include "modes/O_Print.h"

namespace korvi {
namespace {

using namespace modekit;

constexpr TMapCoordF PrintCentre{737500, 1042500};

double Distance(const TMapCoordF& A, const TMapCoordF& B) { return std::hypot(A.Y - B.Y, A.X - B.X); }

// A layer of known objects drawn for print: a red square, a blue line, a text.
class TKnownLayer : public virtual IViewLayer, public virtual IViewLayerDraw, public virtual TInterfacedObject {
public:
  bool IsIdent(int, const TSnapInfo&) override { return false; }
  std::string ObjectName(const TSnapInfo&) override { return {}; }
  std::string ObjectName(const Ref<IViewObject>&) override { return {}; }
  Ref<IViewObject> GetObject(const TGrfIdt&) override { return nullptr; }
  int RenderQuality() override { return 1; }
  TReadResult Draw(TTarget Target, int, const Ref<IMapCanvas>& C) override {
    Targets.push_back(Target);
    C->GetBrush()->AssignSolid(0xFFFF0000u);
    // 10 m × 10 m, 30 m left of and 20 m above the centre (Y grows to the left, X downwards).
    C->FillPolygon(TDynCoordFArray{{PrintCentre.Y + 35, PrintCentre.X - 25}, {PrintCentre.Y + 25, PrintCentre.X - 25}, {PrintCentre.Y + 25, PrintCentre.X - 15},
                    {PrintCentre.Y + 35, PrintCentre.X - 15}, {PrintCentre.Y + 35, PrintCentre.X - 25}});
    IMCPen* pen = C->GetPen();
    pen->SetDashStyle(dsSolid);
    pen->SetColor(0xFF0000FFu);
    pen->SetWidth(TMapSize{0.5, muMeter});
    C->DrawLine(TDynCoordFArray{{PrintCentre.Y - 10, PrintCentre.X + 5}, {PrintCentre.Y - 50, PrintCentre.X + 25}});
    C->GetFont()->Assign("DejaVu Sans", TMapSize{2, muMeter}, 0, MakeJustification(jhLeft, jvTop), 0xFF008000u);
    C->DrawString(TMapCoordF{PrintCentre.Y + 10, PrintCentre.X + 20}, 0, 1, 0, "Strom 42");
    for (const TMark& m : Marks) {
      if (m.Batch)
        C->DrawPoints(TDynCoordFArray{m.At}, 0xFF000000u, m.Type, m.Size, 0, 0);
      else
        C->DrawPoint(m.At, 0xFF000000u, m.Type, m.Size, 0, 0);
    }
    return lrOK;
  }
  TReadResult Preview(const Ref<IMapCanvas>&) override { return lrOK; }
  std::vector<TTarget> Targets;
  // Point marks in black, one by one or through the call for many points.
  struct TMark {
    TMapCoordF At;
    TPointType Type;
    TPointSize Size;
    bool Batch;
  };
  std::vector<TMark> Marks;
};

class TKnownLayers : public viewkit::TLayersDouble {
public:
  Ref<IViewLayer> GetLayer(TLayerType Layer) override { return Layer == ltGrf ? Ref<IViewLayer>(Known) : nullptr; }
  std::vector<TLayerType> GetDrawOrder(int) override { return {ltGrf}; }
  Ref<TKnownLayer> Known = MakeRef<TKnownLayer>();
};

// The decorations as the paint manager's navigation draws its scale bar (at the bottom right).
class TScaleBarPaint : public viewkit::TPaintDouble {
public:
  void DrawOverlays(int, const Ref<IMapCanvas>& C) override {
    ++OverlayDraws;
    auto pr = C->Projection();
    const TMapSize w{120, muPoint}, h{30, muPoint};
    const double hm = pr->MapSize(h), wm = pr->MapSize(w);
    TTransformation t;
    const TMapCoordF c = pr->Center();
    t.Null();
    t.Move(c);
    t.Rotation(c, -pr->Rotation());
    t.Zoom(c, 0.5, 0.5);
    const TMapCoordF anchor = t.T(0.5 * hm - pr->ViewWidth(), pr->ViewHeight() - 2 * hm);
    (void)wm;
    DrawScale(C.get(), muMeter, anchor, w, h, TMapSize{1, muPoint}, TMapSize{8, muPoint}, 0);
  }
};

class PrintMode : public TModeFixture {
protected:
  void SetUp() override {
    TModeFixture::SetUp();
    Reg->FLayers = Layers = MakeRef<TKnownLayers>();
    Reg->FPaint = Paint = ScaleBar = MakeRef<TScaleBarPaint>();
    RegisterPrintMode(*Modes);
    SetMapPrintSettingsSource([this] { return Settings; });
    SetMapPrintFileNameSource([] { return std::string("KORVI"); });
  }
  void TearDown() override {
    SetMapPrintSettingsSource(nullptr);
    SetMapPrintFileNameSource(nullptr);
    TModeFixture::TearDown();
  }
  TOmPrint* Mode() { return dynamic_cast<TOmPrint*>(Modes->GetRunningMode(omPrint).get()); }
  static TPrintArea A4Landscape500() {
    TPrintArea a;
    a.Origin = PrintCentre;
    a.Scale = 500;
    a.Paper = PrintPaperA4;
    a.Landscape = true;
    return a;
  }
  TMapPrintSettings Settings;
  Ref<TKnownLayers> Layers;
  Ref<TScaleBarPaint> ScaleBar;
};

// The sheets: the map's rectangle of A4 landscape at 1:500, the tiles with their overlap along the
// page's sides (turned with the map), one sheet without tiles whatever the area asks.
TEST_F(PrintMode, TheSheetsOfAnAreaLieAlongThePageWithTheirOverlap) {
  struct TCase {
    bool Tiles;
    int Columns, Rows;
    float Rotation;
    int Sheets;
  };
  for (const TCase& c : {TCase{false, 3, 2, 0, 1}, TCase{true, 2, 1, 0, 2}, TCase{true, 3, 2, 0.5f, 6}}) {
    SCOPED_TRACE(c.Columns * 10 + c.Rows);
    Settings.Tiles = c.Tiles;
    Settings.TileOverlap = 10;
    TPrintArea a = A4Landscape500();
    a.Columns = c.Columns;
    a.Rows = c.Rows;
    a.Rotation = c.Rotation;
    const TMapPrintJob job(a, Settings, 0, "");
    // A4 landscape less the margins and the title: 277 × 182 mm, at 1:500 138.5 × 91 m.
    EXPECT_NEAR(job.SheetMapWidth(), 138.5, 1e-9);
    EXPECT_NEAR(job.SheetMapHeight(), 91, 1e-9);
    const std::vector<TPrintSheet> sheets = job.Sheets();
    ASSERT_EQ(static_cast<int>(sheets.size()), c.Sheets);
    const int cols = c.Tiles ? c.Columns : 1, rows = c.Tiles ? c.Rows : 1;
    EXPECT_NEAR(job.AreaMapWidth(), (cols * 277 - (cols - 1) * 10) * 0.5, 1e-6);
    EXPECT_NEAR(job.AreaMapHeight(), (rows * 182 - (rows - 1) * 10) * 0.5, 1e-6);
    const TDynCoordFArray area = job.AreaContour();
    ASSERT_EQ(area.size(), 5u);
    EXPECT_NEAR(Distance(area[0], area[1]), job.AreaMapWidth(), 1e-3);
    EXPECT_NEAR(Distance(area[1], area[2]), job.AreaMapHeight(), 1e-3);
    // The area's centre is the centre of its corners.
    EXPECT_NEAR((area[0].Y + area[2].Y) / 2, PrintCentre.Y, 1e-3);
    EXPECT_NEAR((area[0].X + area[2].X) / 2, PrintCentre.X, 1e-3);
    if (sheets.size() > 1) {
      // Neighbours along a row are a sheet less the overlap apart: (277 − 10) mm at 1:500.
      EXPECT_NEAR(Distance(sheets[0].Centre, sheets[1].Centre), 133.5, 1e-3);
      // The row runs along the area's top side.
      const double ty = area[1].Y - area[0].Y, tx = area[1].X - area[0].X;
      const double sy = sheets[1].Centre.Y - sheets[0].Centre.Y, sx = sheets[1].Centre.X - sheets[0].Centre.X;
      EXPECT_NEAR(ty * sx - tx * sy, 0, 1e-3);
      const TDynCoordFArray first = job.SheetContour(sheets[0]);
      EXPECT_NEAR(Distance(first[0], area[0]), 0, 1e-3);
    }
    if (c.Rotation == 0) {
      // Unturned, the page's width runs along −Y (Y grows to the left).
      EXPECT_NEAR(area[1].X - area[0].X, 0, 1e-6);
      EXPECT_LT(area[1].Y, area[0].Y);
    }
  }
}

// The mode shows the area on the active window's view, a drag moves it, the toolbar sets the
// scale (from the list and typed), the paper and its orientation, and the area and scale come back
// as the mode's setting of the user when the mode starts again.
TEST_F(PrintMode, TheFrameFollowsTheDragAndTheToolbarAndIsKeptAsTheModesSetting) {
  Settings.Tiles = true;
  auto* tb = new TtbPrint(Main.get());
  tb->Init();
  Gui->ToolBars.push_back(tb);
  tb->SetProperties();
  tb->ToolBar()->show();
  Main->show();
  TMapWindow* w = OpenWindow(400, 300);
  tb->UpdateControls();
  ASSERT_TRUE(tb->Action("A_Print")->isEnabled());
  tb->Action("A_Print")->trigger();
  ASSERT_EQ(Modes->ActiveMode(), omPrint);
  TOmPrint* m = Mode();
  ASSERT_TRUE(m);
  // A new area starts on the view's centre.
  EXPECT_NEAR(Distance(m->Area().Origin, w->GetProjection()->Center()), 0, 1e-6);

  // The scale from the list, then a typed one.
  QComboBox* scale = tb->ScaleBox();
  const int i500 = scale->findText("1:500");
  ASSERT_GE(i500, 0);
  scale->setCurrentIndex(i500);
  emit scale->activated(i500);
  EXPECT_DOUBLE_EQ(m->Area().Scale, 500);
  scale->lineEdit()->setText("1 : 750");
  emit scale->lineEdit()->returnPressed();
  EXPECT_DOUBLE_EQ(m->Area().Scale, 750);
  // Enter in the box belongs to the box, not to the program's Enter (which prints); so do the
  // editing keys, while Escape still ends the mode.
  for (const auto& [key, mods, kept] : {std::tuple{Qt::Key_Return, Qt::NoModifier, true},
                                        std::tuple{Qt::Key_A, Qt::ControlModifier, true},
                                        std::tuple{Qt::Key_Backspace, Qt::NoModifier, true},
                                        std::tuple{Qt::Key_Escape, Qt::NoModifier, false}}) {
    QKeyEvent over(QEvent::ShortcutOverride, key, mods);
    over.ignore();
    QApplication::sendEvent(scale, &over);
    EXPECT_EQ(over.isAccepted(), kept) << key;
  }
  scale->lineEdit()->setText("nic");
  emit scale->lineEdit()->returnPressed();
  EXPECT_DOUBLE_EQ(m->Area().Scale, 750);
  // The paper, its orientation and the sheets.
  tb->PaperBox()->setCurrentIndex(2);
  emit tb->PaperBox()->activated(2);
  EXPECT_EQ(m->Area().Paper, 2);
  tb->Action("A_PrintLandscape")->trigger();
  EXPECT_FALSE(m->Area().Landscape);
  tb->ColumnsBox()->setValue(2);
  EXPECT_EQ(m->Area().Columns, 2);

  // A drag inside the frame moves it by the drag.
  const TMapCoordF before = m->Area().Origin;
  const QPoint from = w->GetProjection()->TransformR2W(before) + QPoint(5, 5);
  Drag(w, from, from + QPoint(40, -20));
  const TMapCoordF moved = m->Area().Origin;
  const double pixel = w->GetProjection()->OnePixelSize();
  EXPECT_NEAR(Distance(before, moved), std::hypot(40.0, 20.0) * pixel, 2 * pixel);
  const QPoint now = w->GetProjection()->TransformR2W(moved);
  const QPoint was = w->GetProjection()->TransformR2W(before);
  EXPECT_NEAR(now.x() - was.x(), 40, 1);
  EXPECT_NEAR(now.y() - was.y(), -20, 1);

  // The area is the mode's setting: a new start keeps it.
  ASSERT_TRUE(Modes->ModeDeactivate(omPrint));
  EXPECT_EQ(Modes->Cfg->ReadString("OperatingModes\\TOmPrint", "Scale", ""), "750");
  ASSERT_TRUE(Modes->ModeActivate(omPrint));
  m = Mode();
  ASSERT_TRUE(m);
  EXPECT_DOUBLE_EQ(m->Area().Scale, 750);
  EXPECT_EQ(m->Area().Paper, 2);
  EXPECT_FALSE(m->Area().Landscape);
  EXPECT_EQ(m->Area().Columns, 2);
  EXPECT_NEAR(Distance(m->Area().Origin, moved), 0, 1e-6);
  // The frame is painted on the window's operating-mode layer.
  const int paints = Modes->Paints;
  w->RedrawModes();
  EXPECT_GT(Modes->Paints, paints);
}

// Where a colour's pixels lie in a picture: their bounding box.
QRect ColourBox(const QImage& Img, const std::function<bool(QRgb)>& Is) {
  int l = Img.width(), t = Img.height(), r = -1, b = -1;
  for (int y = 0; y < Img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(Img.constScanLine(y));
    for (int x = 0; x < Img.width(); ++x)
      if (Is(line[x])) {
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
      }
  }
  return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

// The longest run of dark pixels along one row.
int LongestDarkRun(const QImage& Img, QRect Within) {
  int best = 0;
  for (int y = Within.top(); y <= Within.bottom(); ++y) {
    int run = 0;
    for (int x = Within.left(); x <= Within.right(); ++x) {
      const QRgb p = Img.pixel(x, y);
      run = qGray(p) < 100 ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

TEST_F(PrintMode, APdfAt500ShowsTheMapWhereTheCanvasDrawsItWithItsScaleBarAndTexts) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Settings.Border = true;
  Settings.Title = true;
  const TMapPrintJob job(A4Landscape500(), Settings, 0, MapPrintTitle());
  EXPECT_NE(job.Title().find("KORVI"), std::string::npos);
  const QString pdf = dir.filePath("mapa.pdf");
  {
    QPdfWriter writer(pdf);
    writer.setResolution(1200);
    job.SetUpDevice(writer);
    ASSERT_TRUE(job.Print(writer));
  }
  // The layers drew for print, the decorations came after them.
  ASSERT_FALSE(Layers->Known->Targets.empty());
  EXPECT_EQ(Layers->Known->Targets.back(), twPrint);
  EXPECT_GT(ScaleBar->OverlayDraws, 0);

  QProcess ppm;
  ppm.start("pdftoppm", {"-r", "150", "-png", "-singlefile", pdf, dir.filePath("page")});
  ASSERT_TRUE(ppm.waitForFinished(60000));
  ASSERT_EQ(ppm.exitCode(), 0) << ppm.readAllStandardError().toStdString();
  QImage printed(dir.filePath("page.png"));
  ASSERT_FALSE(printed.isNull());
  printed = printed.convertToFormat(QImage::Format_RGB32);

  // The same sheet drawn by the canvas into a picture of the page at 150 dpi.
  QImage drawn(printed.size(), QImage::Format_RGB32);
  drawn.fill(Qt::white);
  {
    QPainter p(&drawn);
    job.PaintSheet(p, job.Sheets().front(), 150);
  }
  // A4 landscape at 150 dpi.
  EXPECT_NEAR(printed.width(), 297 / 25.4 * 150, 1.5);
  EXPECT_NEAR(printed.height(), 210 / 25.4 * 150, 1.5);
  if (const char* keep = std::getenv("KORVI_PRINT_TEST_KEEP")) {
    printed.save(QString(keep) + "/printed.png");
    drawn.save(QString(keep) + "/drawn.png");
  }

  const auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90; };
  const auto blue = [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 90 && qGreen(p) < 90; };
  const auto green = [](QRgb p) { return qGreen(p) > 90 && qRed(p) < 60 && qBlue(p) < 60; };
  for (const auto& [name, is] : {std::pair<const char*, std::function<bool(QRgb)>>{"red", red},
                                 {"blue", blue}, {"green", green}}) {
    SCOPED_TRACE(name);
    const QRect a = ColourBox(printed, is), b = ColourBox(drawn, is);
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_NEAR(a.left(), b.left(), 1);
    EXPECT_NEAR(a.right(), b.right(), 1);
    EXPECT_NEAR(a.top(), b.top(), 1);
    EXPECT_NEAR(a.bottom(), b.bottom(), 1);
  }
  // The square of 10 m at 1:500 is 20 mm: 118 pixels at 150 dpi, centred where the map puts
  // 30 m left of and 20 m above the sheet's centre (the map's rectangle: 10 mm from the left,
  // 18 mm from the top, 277 × 182 mm).
  const QRect square = ColourBox(printed, red);
  const double px = 150 / 25.4;
  EXPECT_NEAR(square.width(), 20 * px, 2);
  EXPECT_NEAR(square.center().x(), (10 + 277 / 2.0 - 60) * px, 1.5);
  EXPECT_NEAR(square.center().y(), (18 + 182 / 2.0 - 40) * px, 1.5);

  // The scale bar at the bottom right: its 20 m are 40 mm.
  const QRect corner(static_cast<int>(150 * px), static_cast<int>(185 * px), static_cast<int>(135 * px),
                     static_cast<int>(13.5 * px));
  EXPECT_NEAR(LongestDarkRun(printed, corner), 40 * px, 3);

  // The map's text and the title are texts of the PDF.
  QProcess text;
  text.start("pdftotext", {pdf, "-"});
  ASSERT_TRUE(text.waitForFinished(60000));
  const std::string words = text.readAllStandardOutput().toStdString();
  EXPECT_NE(words.find("Strom 42"), std::string::npos) << words;
  EXPECT_NE(words.find("KORVI"), std::string::npos) << words;
  EXPECT_NE(words.find("1 : 500"), std::string::npos) << words;
}

// The dark pixels' box within Window (null without any).
QRect DarkBox(const QImage& Img, const QRect& Window) {
  QRect box;
  for (int y = std::max(0, Window.top()); y <= std::min(Img.height() - 1, Window.bottom()); ++y)
    for (int x = std::max(0, Window.left()); x <= std::min(Img.width() - 1, Window.right()); ++x)
      if (qGray(Img.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
  return box;
}

// Point marks are given in the screen's pixels: on a 1200 dpi page each measures the millimetres
// it measures on the screen (at 96 pixels an inch), drawn one by one or many in one call, in the
// PDF as in the canvas's picture of the page.
TEST_F(PrintMode, PointMarksPrintAtTheirSizeOnTheScreen) {
  struct TCase {
    double DY, DX;  // metres from the centre
    TPointType Type;
    TPointSize Size;
    int Half;  // the mark's half size in screen pixels
    bool Batch;
  };
  const TCase cases[] = {{-20, -20, ptFullRect, ps9, 4, false}, {-30, -20, ptCross, ps5, 2, false},
                         {-40, -20, ptCircle, ps7, 3, true},    {-50, -20, ptDiamond, ps19, 9, true},
                         {-60, -20, ptFullRect, ps1, 0, true}};
  for (const TCase& c : cases)
    Layers->Known->Marks.push_back({TMapCoordF{PrintCentre.Y + c.DY, PrintCentre.X + c.DX}, c.Type, c.Size, c.Batch});
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TMapPrintJob job(A4Landscape500(), Settings, 0, MapPrintTitle());
  const QString pdf = dir.filePath("body.pdf");
  {
    QPdfWriter writer(pdf);
    writer.setResolution(1200);
    job.SetUpDevice(writer);
    ASSERT_TRUE(job.Print(writer));
  }
  QProcess ppm;
  ppm.start("pdftoppm", {"-r", "150", "-png", "-singlefile", pdf, dir.filePath("page")});
  ASSERT_TRUE(ppm.waitForFinished(60000));
  ASSERT_EQ(ppm.exitCode(), 0) << ppm.readAllStandardError().toStdString();
  QImage printed(dir.filePath("page.png"));
  ASSERT_FALSE(printed.isNull());
  printed = printed.convertToFormat(QImage::Format_RGB32);
  QImage drawn(printed.size(), QImage::Format_RGB32);
  drawn.fill(Qt::white);
  {
    QPainter p(&drawn);
    job.PaintSheet(p, job.Sheets().front(), 150);
  }
  const double px = 150 / 25.4;
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Type) * 100 + static_cast<int>(c.Size));
    // A metre at 1:500 is 2 mm; the map's rectangle is 277 × 182 mm from (10, 18) mm.
    const QPoint at(static_cast<int>(std::lround((10 + 277 / 2.0 - 2 * c.DY) * px)),
                    static_cast<int>(std::lround((18 + 182 / 2.0 + 2 * c.DX) * px)));
    const QRect window(at - QPoint(25, 25), QSize(51, 51));
    const QRect a = DarkBox(printed, window), b = DarkBox(drawn, window);
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    const double side = (2 * c.Half + 1) * 150 / 96.0;
    EXPECT_NEAR(a.width(), side, 1.5);
    EXPECT_NEAR(a.height(), side, 1.5);
    EXPECT_NEAR((a.left() + a.right()) / 2.0, at.x(), 1.5);
    EXPECT_NEAR((a.top() + a.bottom()) / 2.0, at.y(), 1.5);
    EXPECT_NEAR(a.left(), b.left(), 1);
    EXPECT_NEAR(a.right(), b.right(), 1);
    EXPECT_NEAR(a.top(), b.top(), 1);
    EXPECT_NEAR(a.bottom(), b.bottom(), 1);
  }
}

// With tiles a PDF has a page per sheet; the print dialog's hook gets the job's paper.
TEST_F(PrintMode, TilesPrintAPagePerSheetThroughThePrintDialog) {
  Settings.Tiles = true;
  Settings.TileOverlap = 10;
  OpenWindow(400, 300);
  ASSERT_TRUE(Modes->ModeActivate(omPrint));
  TOmPrint* m = Mode();
  ASSERT_TRUE(m);
  TPrintArea a = A4Landscape500();
  a.Columns = 2;
  a.Rows = 2;
  m->SetArea(a);
  QTemporaryDir dir;
  const QString pdf = dir.filePath("listy.pdf");
  QSizeF paper;
  m->RunPrintDialog = [&](QPagedPaintDevice& D) {
    paper = D.pageLayout().fullRect(QPageLayout::Millimeter).size();
    if (auto* printer = dynamic_cast<QPrinter*>(&D)) {
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(pdf);
    }
    return true;
  };
  m->Accept();
  EXPECT_NEAR(paper.width(), 297, 0.5);
  EXPECT_NEAR(paper.height(), 210, 0.5);
  QProcess info;
  info.start("pdfinfo", {pdf});
  ASSERT_TRUE(info.waitForFinished(60000));
  const std::string out = info.readAllStandardOutput().toStdString();
  const auto pages = out.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << out;
  EXPECT_EQ(std::stoi(out.substr(pages + 6)), 4) << out;

  // The preview shows the same four sheets.
  int previewed = -1;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    if (auto* w = dlg->findChild<QPrintPreviewWidget*>()) {
      w->updatePreview();
      previewed = w->pageCount();
    }
    dlg->reject();
  });
  m->Preview();
  EXPECT_EQ(previewed, 4);
}

}  // namespace
}  // namespace korvi
