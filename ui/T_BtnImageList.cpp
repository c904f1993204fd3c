#include "ui/T_BtnImageList.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QResource>
#include <algorithm>

#include "base/R_Common.h"
#include "base/R_Log.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Res.h"
#include "ui/R_ThemeIcons.h"

namespace korvi {

const float CmNormal[5][5] = {
    {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}};
const float CmDisabled[5][5] = {
    {0.0759862f, 0.0759862f, 0.0759862f, 0, 0},
    {0.216747f, 0.216747f, 0.216747f, 0, 0},
    {0.0249135f, 0.0249135f, 0.0249135f, 0, 0},
    {0, 0, 0, 1, 0},
    {0.564706f, 0.564706f, 0.564706f, 0, 1}};
const float CmHighlighted[5][5] = {
    {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0.37f, 0.15f, 0.07f, 0, 1}};

QImage ApplyColorMatrix(const QImage& Source, const float M[5][5]) {
  QImage img = Source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const float in[4] = {qRed(line[x]) / 255.0f, qGreen(line[x]) / 255.0f, qBlue(line[x]) / 255.0f,
                           qAlpha(line[x]) / 255.0f};
      int out[4];
      for (int c = 0; c < 4; ++c) {
        float v = in[0] * M[0][c] + in[1] * M[1][c] + in[2] * M[2][c] + in[3] * M[3][c] + M[4][c];
        out[c] = std::clamp(static_cast<int>(v * 255.0f + 0.5f), 0, 255);
      }
      line[x] = qRgba(out[0], out[1], out[2], out[3]);
    }
  }
  return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

namespace {

// A failure of loading, in a plain box titled "Chyba" (to the log in silent mode).
void PlainErrorBox(const std::string& Text) {
  WriteLog(mtErr, Text);
  if (SilentMode() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QMessageBox::critical(nullptr, QStringLiteral("Chyba"), QString::fromStdString(Text));
}

}  // namespace

TBtnImageList::TBtnImageList(int Width, int Height) : FWidth(Width), FHeight(Height) {}

void TBtnImageList::SetDllName(const std::string& Value) {
  if (Value == FDllName) return;
  std::string v;
  if (!Value.empty()) {
    // The file name part, also of a stored Windows path.
    std::string name = Value.substr(Value.find_last_of("/\\") == std::string::npos ? 0 : Value.find_last_of("/\\") + 1);
    auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    v = name + ".dll";
  }
  FDllName = v;
  LoadImages();
}

void TBtnImageList::SetId(const std::string& Value) {
  if (Value == FId) return;
  FId = Value;
  LoadImages();
}

int TBtnImageList::ImageCount() const { return FEnImages.isNull() || FWidth <= 0 ? 0 : FEnImages.width() / FWidth; }

void TBtnImageList::Changed() {
  if (OnChange) OnChange();
}

void TBtnImageList::LoadImages() {
  FEnImages = QImage();
  FDsImages = QImage();
  FHvImages = QImage();
  FLoadedResName.clear();
  if (FDllName.empty() || FId.empty()) {
    Changed();
    return;
  }
  FWidth = std::clamp(FWidth, 8, 32);
  FHeight = std::clamp(FHeight, 8, 32);

  // The communication library's strips are found by the resource search (a file named like the
  // executable, the library's file, the program's own pictures). Any other library is a
  // resource file of that name beside the executable.
  const bool comm = SameText(FDllName, CommLibraryName);
  QString otherFile, otherRoot = QStringLiteral("/korvi-btnimagelist");
  if (!comm) {
    QFileInfo exe(QString::fromStdString(MainModuleName()));
    otherFile = exe.absolutePath() + "/" + QFileInfo(QString::fromStdString(FDllName)).completeBaseName() + ".rcc";
    if (!QFileInfo::exists(otherFile) || !QResource::registerResource(otherFile, otherRoot)) {
      PlainErrorBox(FDllName + " nelze nalézt !");
      return;
    }
  }
  const std::string resName = (FWidth > 16 || FHeight > 16) ? FId + "32" : FId;
  QByteArray data;
  if (comm) {
    std::string bytes;
    if (LoadResourceBytes(resName, RT_RCDATA, bytes)) data = QByteArray::fromStdString(bytes);
  } else {
    QFile f(":" + otherRoot + "/" + RT_RCDATA + "/" + QString::fromStdString(resName));
    if (f.open(QIODevice::ReadOnly)) data = f.readAll();
    QResource::unregisterResource(otherFile, otherRoot);
  }
  if (data.isEmpty()) {
    PlainErrorBox(FId + " \"" + resName + "\" nelze nalézt v dll !");
    return;
  }
  QImage strip = QImage::fromData(data);
  if (strip.isNull() || strip.height() <= 0) {
    PlainErrorBox(FId + " \"" + resName + "\" nelze nalézt v dll !");
    return;
  }
  const int cells = strip.width() / strip.height();
  QImage scaled = strip.scaled(FHeight * cells, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Cells the icon map names take the icon theme's picture, drawn at the cell size.
  {
    QPainter p(&scaled);
    for (int i = 0; i < cells; ++i) {
      const QIcon icon = CellThemeIcon(i);
      if (icon.isNull()) continue;
      const QRect r(i * FHeight, 0, FHeight, FHeight);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.fillRect(r, Qt::transparent);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      icon.paint(&p, r);
    }
  }
  FEnImages = ApplyColorMatrix(scaled, CmNormal);
  FDsImages = ApplyColorMatrix(scaled, CmDisabled);
  FHvImages = ApplyColorMatrix(scaled, CmHighlighted);
  FLoadedResName = resName;
  Changed();
}

void TBtnImageList::Resize(int Value) {
  if (FWidth == Value && FHeight == Value) return;
  FWidth = Value;
  FHeight = Value;
  LoadImages();
}

void TBtnImageList::Draw(QPainter& Canvas, int Index, int X, int Y, int Style, bool Enabled) const {
  if (FEnImages.isNull() || FDsImages.isNull() || FHvImages.isNull()) return;
  if (Index < 0 || Index >= ImageCount()) return;
  const QImage& strip = Style == dsSelected ? (Enabled ? FHvImages : FDsImages) : (Enabled ? FEnImages : FDsImages);
  Canvas.drawImage(QRect(X, Y, FWidth, FHeight), strip, QRect(Index * FWidth, 0, FWidth, FHeight));
}

QImage TBtnImageList::Cell(int Index, bool Enabled, bool Selected) const {
  QImage img(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  Draw(p, Index, 0, 0, Selected ? dsSelected : dsNormal, Enabled);
  return img;
}

QImage TBtnImageList::GetBitmap(int Index) const {
  QImage img(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  Draw(p, Index, 0, 0, dsNormal, true);
  return img;
}

Ref<IStream> TBtnImageList::GetImage(int Index) const {
  if (FEnImages.isNull() || FDsImages.isNull() || FHvImages.isNull()) return {};
  QImage img = Cell(Index).convertToFormat(QImage::Format_ARGB32);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  if (!img.save(&buf, "PNG")) throw Exception("Cannot find PNG encoder!");
  Ref<IStreamAdapter> stream = NewMemoryIStream();
  std::uint32_t written = 0;
  stream->Write(png.constData(), static_cast<std::uint32_t>(png.size()), &written);
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  return stream;
}

QIcon TBtnImageList::Icon(int Index) const {
  QIcon icon;
  if (Index < 0 || Index >= ImageCount()) return icon;
  // An empty cell gives no icon, so that a button shows its caption instead of an empty square.
  const QImage normal = Cell(Index, true, false);
  if (IconIsBlank(QIcon(QPixmap::fromImage(normal)), FWidth)) return icon;
  icon.addPixmap(QPixmap::fromImage(Cell(Index, true, false)), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(Cell(Index, false, false)), QIcon::Disabled);
  icon.addPixmap(QPixmap::fromImage(Cell(Index, true, true)), QIcon::Active);
  return icon;
}

}  // namespace korvi
