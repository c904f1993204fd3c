#include "config/R_PrintBitmap.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

#include "rtl/Exceptions.h"

namespace korvi {

namespace {

// The hourglass for the print job, restored however the job ends.
class TPrintBitmapCursor {
public:
  TPrintBitmapCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      FSet = true;
    }
  }
  ~TPrintBitmapCursor() {
    if (FSet) QApplication::restoreOverrideCursor();
  }

private:
  bool FSet = false;
};

}  // namespace

QRect PrintBitmapRect(QSize Bitmap, QSize Page) {
  if (Bitmap.width() <= 0 || Bitmap.height() <= 0 || Page.width() <= 0 || Page.height() <= 0) return {};
  const double bw = Bitmap.width(), bh = Bitmap.height(), pw = Page.width(), ph = Page.height();
  long w, h;
  if (bh * pw < bw * ph) {
    w = std::lround(pw * 9 / 10);
    h = std::lround(static_cast<double>(w) * bh / bw);
  } else {
    h = std::lround(ph * 9 / 10);
    w = std::lround(static_cast<double>(h) * bw / bh);
  }
  const long left = (Page.width() - w) / 2, top = (Page.height() - h) / 2;
  return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(w), static_cast<int>(h));
}

void DrawBitmapStretched(QPainter& Canvas, const QRect& Rect, const QImage& Bitmap) {
  // Indexed bitmaps carry their palette into the RGB copy.
  const QImage rgb = Bitmap.convertToFormat(QImage::Format_RGB32);
  Canvas.setCompositionMode(QPainter::CompositionMode_Source);
  Canvas.drawImage(Rect, rgb);
}

void PrintBitmap(const std::string& Title, const QImage& Bitmap, QPrinter& Printer) {
  TPrintBitmapCursor cursor;
  Printer.setDocName(QString::fromStdString(Title));
  const QRect page(0, 0, Printer.width(), Printer.height());
  const QRect rect = PrintBitmapRect(Bitmap.size(), page.size());
  if (rect.isEmpty()) return;
  QPainter painter;
  if (!painter.begin(&Printer)) throw Exception("Tisk nelze zahájit: tiskárna není připravena");
  try {
    DrawBitmapStretched(painter, rect, Bitmap);
  } catch (...) {
    painter.end();
    throw;
  }
  painter.end();
}

std::string MapWindowPrintTitle(int WinID) { return "Mapové okno č. " + std::to_string(WinID + 1); }

bool PrintMapWindowBitmap(int WinID, const QImage& Picture, QWidget* Parent) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, Parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  PrintBitmap(MapWindowPrintTitle(WinID), Picture.copy(), printer);
  return true;
}

}  // namespace korvi
