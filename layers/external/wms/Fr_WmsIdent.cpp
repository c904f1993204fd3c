#include "layers/external/wms/Fr_WmsIdent.h"

#include <QFile>
#include <QUrl>
#include <QVBoxLayout>

#include "base/R_Conv.h"
#include "base/R_Files.h"
#include "modes/Tw_Ident.h"
#include "objects/T_GrfObject.h"

namespace korvi {

std::string WmsFeatureInfoExtension(const std::string& Mime) {
  if (Mime == "text/html") return ".html";
  if (Mime == "text/xml") return ".xml";
  return ".txt";
}

TWmsIdentFrame::TWmsIdentFrame(QWidget* Parent) : TIdentFrame(Parent) {
  setObjectName("TWmsIdentFrame");
  WebBrowser = new QTextBrowser(this);
  WebBrowser->setObjectName("WebBrowser");
  WebBrowser->setOpenLinks(false);
  WebBrowser->setOpenExternalLinks(false);
  WebBrowser->setMinimumSize(200, 150);
  if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
    // The answer fills the page below the heading (in place of the base's stretch).
    if (QLayoutItem* item = layout->count() > 1 ? layout->itemAt(1) : nullptr; item && item->spacerItem())
      delete layout->takeAt(1);
    layout->addWidget(WebBrowser, 1);
  }
}

void TWmsIdentFrame::Update(const Ref<IMapObject>& MapObject) {
  if (HeadPnl) HeadPnl->setText("WMS");
  WebBrowser->clear();
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(MapObject);
  if (!obj) return;
  const TBytes bytes = DecodeTextToBytes(obj->GetAppData("Response"));
  const std::string mime = obj->GetAppData("Service_InfoFormat");
  FileName = GetAppTempDir() + "WmsFeatureInfo" + WmsFeatureInfoExtension(mime);
  QFile file(QString::fromStdString(FileName));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("Soubor " + FileName + " nelze zapsat: " + file.errorString().toStdString());
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  file.close();
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  WebBrowser->document()->setBaseUrl(QUrl::fromLocalFile(QString::fromStdString(FileName)));
  if (mime == "text/html")
    WebBrowser->setHtml(text);
  else
    WebBrowser->setPlainText(text);
}

void RegisterWmsIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltWms, Register ? &IdentFrameClass<TWmsIdentFrame> : nullptr);
}

}  // namespace korvi
