#include "config/Fr_CfgResolution.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"
#include "ui/crValueState.h"

namespace korvi {

namespace {

constexpr double ResolutionDefault = 96.0;

// The ruler's paint box: draws the last ruler, turns drags into changes of the value.
class TResolutionPaintBox : public QWidget {
public:
  TResolutionPaintBox(QWidget* Parent, TCfgResolution* Page, int* Down, QDoubleSpinBox* Edit)
      : QWidget(Parent), FPage(Page), FDown(Down), FEdit(Edit) {
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, FPage->Ruler());
  }
  void mousePressEvent(QMouseEvent* e) override { *FDown = e->position().toPoint().x(); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (*FDown <= 0) return;
    const int x = e->position().toPoint().x();
    FEdit->setValue(FEdit->value() + (x - *FDown) / 5.0);
    *FDown = x;
  }
  void mouseReleaseEvent(QMouseEvent*) override { *FDown = 0; }

private:
  TCfgResolution* FPage;
  int* FDown;
  QDoubleSpinBox* FEdit;
};

}  // namespace

TCfgResolution::TCfgResolution(QWidget* Parent) : TCfgFrame(Parent) {
  FState = new TValueState(this);
  FState->setObjectName("ResolutionChg");
  FState->move(8, 30);
  auto* label = new QLabel("Rozlišení obrazovky", this);
  label->setObjectName("Label1");
  label->move(28, 30);
  FEdit = new QDoubleSpinBox(this);
  FEdit->setObjectName("ResolutionEdi");
  FEdit->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
  FEdit->setDecimals(1);
  FEdit->setSingleStep(0.2);
  // The edit takes any typed value; the page reacts to values outside 10 to 500.
  FEdit->setRange(0, 100000);
  FEdit->setValue(ResolutionDefault);
  FEdit->setGeometry(160, 26, 80, 21);
  auto* dpi = new QLabel("dpi", this);
  dpi->move(246, 30);
  auto* box = new QGroupBox(QString::fromUtf8(" Měřítko "), this);
  box->setGeometry(8, 56, 480, 80);
  FPaint = new TResolutionPaintBox(box, this, &FDown, FEdit);
  FPaint->setObjectName("Paint");
  FPaint->setGeometry(10, 18, 416, 55);
  (new QLabel("cm", box))->move(432, 18);
  (new QLabel("bodů", box))->move(432, 58);
  auto* help = new QLabel(QString::fromUtf8(
                              "Rozlišení je třeba kalibrovat pro Váš monitor, aby mohl systém správně zobrazovat "
                              "jednotky zadané v metrech a tiskařských bodech. Přiložte pravítko na monitor a "
                              "nastavte rozlišení tak, aby se zobrazené pravítko krylo se skutečným.\n"
                              "Pozor! Pokud vyberete takové rozlišení monitoru, které neodpovídá jeho rozměrům, "
                              "nebudou přepočty správně fungovat pro svislou osu. \n"
                              "(1 bod = 1/72 palce = 0,353 mm)"),
                          this);
  help->setObjectName("Label2");
  help->setWordWrap(true);
  help->setGeometry(8, 142, 480, 110);
  connect(FEdit, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
  DrawRuler();
}

std::vector<double> TCfgResolution::CentimetreTicks(double Dpi, int Width) {
  std::vector<double> ticks;
  const double usable = Width / 2 * 2 - 10;  // from W/2 - 5 left of the centre to as far right
  for (int i = 0; i <= 100; ++i) {
    const double x = i * 0.005 / 0.0254 * Dpi;
    if (x >= usable) break;
    ticks.push_back(x);
  }
  return ticks;
}

std::vector<double> TCfgResolution::PointTicks(double Dpi, int Width) {
  std::vector<double> ticks;
  const double usable = Width / 2 * 2 - 10;
  for (int i = 0; i <= 100; ++i) {
    const double x = i * 36.0 / 72.0 * Dpi;
    if (x >= usable) break;
    ticks.push_back(x);
  }
  return ticks;
}

void TCfgResolution::DrawRuler() {
  const int w = FPaint->width(), h = FPaint->height();
  FRuler = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  const double dpi = FEdit->value();
  {
    TMapCanvasGdi canvas(FRuler);
    Ref<IMapProjection> pr = canvas.Projection();
    pr->SetClientWidth(w);
    pr->SetClientHeight(h);
    pr->SetProjection(dpi, TMapCoordF{0, 0}, 1, 0);
    const QColor face = palette().color(QPalette::Button);
    canvas.Clear(0xFF000000u | (face.rgb() & 0xFFFFFFu));
    // Map Y grows to the left and X downwards: the edges as map coordinates.
    const int hw = w / 2, hh = h / 2;
    const double left = pr->TransformWF2R(QPointF(hw - (hw - 5), hh)).Y;
    const double right = pr->TransformWF2R(QPointF(hw + (hw - 5), hh)).Y;
    const double top = pr->TransformWF2R(QPointF(hw, hh - (hh - 12))).X;
    const double bottom = pr->TransformWF2R(QPointF(hw, hh + (hh - 12))).X;
    canvas.GetBrush()->AssignSolid(0xFFFFFFFFu);
    canvas.FillPolygon(TDynCoordFArray{{left, top}, {right, top}, {right, bottom}, {left, bottom}});
    IMCPen* pen = canvas.GetPen();
    pen->SetDashStyle(dsSolid);
    pen->SetColor(0xFF000000u);
    pen->SetWidth(TMapSize{0.6, muPoint});
    canvas.DrawPolygon(TDynCoordFArray{{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}});
    const double px = pr->OnePixelSize();
    pen->SetWidth(TMapSize{1, muPixel});
    const std::vector<double> cm = CentimetreTicks(dpi, w), pt = PointTicks(dpi, w);
    for (std::size_t i = 0; i < cm.size(); ++i) {
      const double y = left - cm[i] * px;
      canvas.DrawLine(TMapCoordF{y, top}, TMapCoordF{y, top + (i % 2 ? 3 : 6) * px});
    }
    for (std::size_t i = 0; i < pt.size(); ++i) {
      const double y = left - pt[i] * px;
      canvas.DrawLine(TMapCoordF{y, bottom}, TMapCoordF{y, bottom - (i % 2 ? 3 : 6) * px});
    }
  }
  // The labels, centred on their ticks in the margins outside the rectangle.
  QPainter p(&FRuler);
  QFont f("Arial");
  f.setPixelSize(12);
  p.setFont(f);
  p.setPen(Qt::black);
  const int x0 = w / 2 - (w / 2 - 5);
  const std::vector<double> cm = CentimetreTicks(dpi, w), pt = PointTicks(dpi, w);
  for (std::size_t i = 0; i < cm.size(); i += 2) {
    const QString t = QString::number(i / 2);
    const int x = static_cast<int>(std::lround(x0 + cm[i]));
    p.drawText(QRect(x - 20, 0, 40, 12), Qt::AlignHCenter | Qt::AlignBottom, t);
  }
  for (std::size_t i = 0; i < pt.size(); i += 2) {
    const QString t = QString::number(static_cast<int>(i) * 36);
    const int x = static_cast<int>(std::lround(x0 + pt[i]));
    p.drawText(QRect(x - 20, h - 12, 40, 12), Qt::AlignHCenter | Qt::AlignTop, t);
  }
  p.end();
  FPaint->update();
}

void TCfgResolution::Changed() {
  if (FLoading) return;
  FState->SetChanged(true);
  const double v = FEdit->value();
  FState->SetEnabled(v >= 10 && v <= 500);
  if (FState->Enabled()) DrawRuler();
}

void TCfgResolution::Load(const Ref<IMapCfgStore>& Cfg) {
  if (!Cfg) return;
  FLoading = true;
  FEdit->setValue(Cfg->ReadFloat(Section(), "Value", ResolutionDefault));
  FLoading = false;
  FState->SetEnabled(true);
  FState->SetChanged(false);
  FState->SetEquivalent(Cfg->KeyExists(Section(), "Value"));
  DrawRuler();
}

void TCfgResolution::Default(const Ref<IMapCfgStore>& Cfg) {
  if (!Cfg) return;
  FLoading = true;
  FEdit->setValue(Cfg->ReadFloat(Section(), "Value", ResolutionDefault));
  FLoading = false;
  FState->SetChanged(true);
  DrawRuler();
}

void TCfgResolution::Select() { FState->SetChanged(true); }

void TCfgResolution::Save(const Ref<IMapCfgStore>& Cfg) {
  if (FState->Changed()) Cfg->WriteFloat(Section(), "Value", FEdit->value());
}

}  // namespace korvi
