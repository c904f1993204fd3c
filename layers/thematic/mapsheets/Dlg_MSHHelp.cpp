#include "layers/thematic/mapsheets/Dlg_MSHHelp.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "layers/thematic/mapsheets/R_MapSheetDivision.h"
#include "rtl/SysUtils.h"

namespace korvi {

TMSHHelpDlg::TMSHHelpDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("MSHHelpDlg");
  setWindowTitle(QString::fromUtf8("Klad mapových listů"));
  auto* layout = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  auto* picture = new QLabel(scroll);
  picture->setObjectName("Picture");
  picture->setPixmap(QPixmap::fromImage(LayoutPicture()));
  scroll->setWidget(picture);
  layout->addWidget(scroll, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QString::fromUtf8("Zavřít"));
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { SetModalResult(mrCancel); });
  layout->addWidget(buttons);
  resize(1000, 720);
}

void TMSHHelpDlg::Execute() {
  TMSHHelpDlg dlg(MainForm());
  dlg.ShowModalEx();
}

QImage TMSHHelpDlg::LayoutPicture() {
  // North is up: Y grows to the west (left) and X to the south (down). The 1:5000 sheets' names
  // come from the division itself, so the picture numbers them as the grid does.
  constexpr int Cell = 60, Left = 40, Top = 60;
  QImage img(Left + 10 * Cell + 300, Top + 10 * Cell + 60, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = p.font();
  f.setPointSize(10);
  p.setFont(f);
  p.drawText(Left, 24, QString::fromUtf8("Setice 1:50000 (např. \"Praha 7\") a její listy 1:5000"));
  p.setPen(QPen(Qt::darkGray, 1));
  for (int i = 0; i <= 10; ++i) {
    p.drawLine(Left + i * Cell, Top, Left + i * Cell, Top + 10 * Cell);
    p.drawLine(Left, Top + i * Cell, Left + 10 * Cell, Top + i * Cell);
  }
  p.setPen(QPen(Qt::black, 3));
  p.drawRect(Left, Top, 10 * Cell, 10 * Cell);
  f.setPointSize(8);
  p.setFont(f);
  p.setPen(Qt::black);
  const TMapSheetScaleInfo& s5 = MapSheetScaleInfo(ss5000);
  for (std::int32_t n = 0; n < s5.N * s5.N; ++n) {
    const TMapRectF r = MapSheetRect(TMapCoordF{0, 0}, ss5000, n);
    const int column = s5.N - 1 - static_cast<int>(r.P1.Y / s5.SizeY);
    const int row = static_cast<int>(r.P1.X / s5.SizeX);
    p.drawText(QRect(Left + column * Cell, Top + row * Cell, Cell, Cell), Qt::AlignCenter,
               QString::fromStdString(Trim(MapSheetName("", ss5000, n))));
  }
  // One 1:5000 sheet divided: quadrants 1 north-west, 2 north-east, 3 south-west, 4 south-east.
  const int ox = Left + 10 * Cell + 40, oy = Top, side = 240;
  f.setPointSize(10);
  p.setFont(f);
  p.drawText(ox, oy - 10, QString::fromUtf8("List 7-3 dělený dále:"));
  p.setPen(QPen(Qt::black, 2));
  p.drawRect(ox, oy, side, side);
  p.drawLine(ox + side / 2, oy, ox + side / 2, oy + side);
  p.drawLine(ox, oy + side / 2, ox + side, oy + side / 2);
  const char* quadrant[4] = {"7-3/1", "7-3/2", "7-3/3", "7-3/4"};
  for (int q = 0; q < 4; ++q)
    p.drawText(QRect(ox + (q % 2) * side / 2, oy + (q / 2) * side / 2, side / 2, side / 2), Qt::AlignCenter,
               QString::fromLatin1(quadrant[q]));
  f.setPointSize(8);
  p.setFont(f);
  p.setPen(Qt::black);
  const char* rows[] = {"1:2000  7-3/1 ... 7-3/4", "1:1000  7-3/11 ... 7-3/44", "1:500   7-3/111 ... 7-3/444",
                        "1:250   7-3/1111 ... 7-3/4444"};
  for (int i = 0; i < 4; ++i) p.drawText(ox, oy + side + 30 + i * 20, QString::fromLatin1(rows[i]));
  return img;
}

}  // namespace korvi
