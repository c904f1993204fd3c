#include "printing/F_ReportHost.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

#include "dbaccess/tables/S_Template.h"
#include "printing/F_ReportDesigner.h"
#include "printing/R_ReportOutput.h"
#include "rtl/Format.h"
#include "rtl/Stream.h"
#include "ui/R_Msg.h"

namespace korvi {

const TListFactoryTemplate ListFactoryTemplates[2] = {{"standardní výpis A4", "REPORT_LIST"},
                                                      {"standardní výpis A4 na šířku", "REPORT_LIST_LANDSCAPE"}};

namespace {


const double ZoomSteps[] = {0.5, 0.75, 1.0, 1.5, 2.0};

}  // namespace

// The current page on a grey desk, at the preview's zoom.
class TReportPageView : public QWidget {
public:
  explicit TReportPageView(TReportPreview& Owner) : QWidget(nullptr), FOwner(Owner) {}
  double PxPerMm() const { return FPxPerMm; }
  void SetPxPerMm(double V, double WidthMm, double HeightMm) {
    FPxPerMm = V;
    setFixedSize(static_cast<int>(std::ceil(WidthMm * V)) + 2 * Desk, static_cast<int>(std::ceil(HeightMm * V)) + 2 * Desk);
    update();
  }
  static constexpr int Desk = 12;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const QImage page = FOwner.RenderPage(FOwner.CurrentPage(), FPxPerMm);
    p.drawImage(Desk, Desk, page);
  }

private:
  TReportPreview& FOwner;
  double FPxPerMm = 96 / 25.4;
};

TReportPreview::TReportPreview(const TPreparedReport& Report, const TReportArgs& Args,
                               const std::string& TemplateName, QWidget* Parent)
    : QDialog(Parent), FReport(Report), FArgs(Args), FTemplateName(TemplateName) {
  setWindowTitle(QText("Náhled sestavy" + (Report.Title.empty() ? std::string() : " - " + Report.Title)));
  auto* layout = new QVBoxLayout(this);
  FToolbar = new QToolBar(this);
  FFirst = FToolbar->addAction(QStringLiteral("|<"), [this] { SetPage(0); });
  FFirst->setToolTip(QStringLiteral("První strana"));
  FPrior = FToolbar->addAction(QStringLiteral("<"), [this] { SetPage(FPage - 1); });
  FPrior->setToolTip(QStringLiteral("Předchozí strana"));
  FPageLabel = new QLabel(this);
  FToolbar->addWidget(FPageLabel);
  FNext = FToolbar->addAction(QStringLiteral(">"), [this] { SetPage(FPage + 1); });
  FNext->setToolTip(QStringLiteral("Další strana"));
  FLast = FToolbar->addAction(QStringLiteral(">|"), [this] { SetPage(PageCount() - 1); });
  FLast->setToolTip(QStringLiteral("Poslední strana"));
  FToolbar->addSeparator();
  FZoomBox = new QComboBox(this);
  for (double z : ZoomSteps) FZoomBox->addItem(QStringLiteral("%1 %").arg(static_cast<int>(z * 100)), z);
  FZoomBox->addItem(QStringLiteral("Celá stránka"), 0.0);
  FZoomBox->setCurrentIndex(2);
  FZoomBox->setToolTip(QStringLiteral("Zvětšení"));
  connect(FZoomBox, &QComboBox::activated, this, [this](int i) { SetZoom(FZoomBox->itemData(i).toDouble()); });
  FToolbar->addWidget(FZoomBox);
  FToolbar->addSeparator();
  FToolbar->addAction(QStringLiteral("Tisk ..."), [this] { PrintClick(); });
  FToolbar->addAction(QStringLiteral("Export ..."), [this] { ExportClick(); });
  layout->addWidget(FToolbar);
  FScroll = new QScrollArea(this);
  FScroll->setAlignment(Qt::AlignCenter);
  FView = new TReportPageView(*this);
  FScroll->setWidget(FView);
  layout->addWidget(FScroll, 1);
  auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(900, 760);
  SetZoom(1.0);
}

TReportPreview::~TReportPreview() = default;

QWidget* TReportPreview::PageView() const { return FView; }

void TReportPreview::SetPage(int Page) {
  FPage = std::clamp(Page, 0, std::max(0, PageCount() - 1));
  UpdateState();
  FView->update();
}

void TReportPreview::SetZoom(double Zoom) {
  FZoom = Zoom;
  double pxPerMm = logicalDpiX() / 25.4 * (Zoom > 0 ? Zoom : 1.0);
  if (Zoom <= 0) {
    // The whole page in the window.
    const QSize room = FScroll->viewport()->size() - QSize(2 * TReportPageView::Desk, 2 * TReportPageView::Desk);
    pxPerMm = std::max(0.5, std::min(room.width() / FReport.PageWidth, room.height() / FReport.PageHeight));
  }
  FView->SetPxPerMm(pxPerMm, FReport.PageWidth, FReport.PageHeight);
  for (int i = 0; i < FZoomBox->count(); ++i)
    if (std::abs(FZoomBox->itemData(i).toDouble() - Zoom) < 1e-9) FZoomBox->setCurrentIndex(i);
  UpdateState();
}

std::string TReportPreview::PageText() const { return Format("Strana %d z %d", FPage + 1, PageCount()); }

void TReportPreview::UpdateState() {
  FPageLabel->setText(QStringLiteral(" ") + QText(PageText()) + QStringLiteral(" "));
  FFirst->setEnabled(FPage > 0);
  FPrior->setEnabled(FPage > 0);
  FNext->setEnabled(FPage + 1 < PageCount());
  FLast->setEnabled(FPage + 1 < PageCount());
}

void TReportPreview::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_PageDown: SetPage(FPage + 1); return;
    case Qt::Key_PageUp: SetPage(FPage - 1); return;
    case Qt::Key_Home:
      if (Event->modifiers() & Qt::ControlModifier) {
        SetPage(0);
        return;
      }
      break;
    case Qt::Key_End:
      if (Event->modifiers() & Qt::ControlModifier) {
        SetPage(PageCount() - 1);
        return;
      }
      break;
    case Qt::Key_Plus: SetZoom(std::min(4.0, (FZoom > 0 ? FZoom : 1.0) * 1.5)); return;
    case Qt::Key_Minus: SetZoom(std::max(0.25, (FZoom > 0 ? FZoom : 1.0) / 1.5)); return;
    default: break;
  }
  QDialog::keyPressEvent(Event);
}

QImage TReportPreview::RenderPage(int Page, double PxPerMm) const {
  QImage image(static_cast<int>(std::ceil(FReport.PageWidth * PxPerMm)),
               static_cast<int>(std::ceil(FReport.PageHeight * PxPerMm)), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing);
  DrawReportPage(p, FReport, Page, PxPerMm);
  return image;
}

bool TReportPreview::ExportTo(TReportExportType Type, const std::string& FileName) {
  std::string error;
  if (!ExportReportFile(FReport, Type, FileName, error)) {
    MessageError(error);
    return false;
  }
  if (FArgs.OnExportAfter) {
    // The handler reads what was written from the file: a long list's PDF is not copied into memory.
    Ref<IStream> stream;
    try {
      stream = MakeRef<TStreamAdapter2>(new TFileStream(FileName, fmOpenRead | fmShareDenyNone), TStreamOwnership::soOwned);
    } catch (const std::exception&) {
      stream = MakeRef<TStreamAdapter2>(new TMemoryStream, TStreamOwnership::soOwned);
    }
    FArgs.OnExportAfter(FTemplateName, stream);
  }
  return true;
}

void TReportPreview::ExportClick() {
  TReportExportType type = FArgs.ExportType;
  std::string file;
  bool chosen = false;
  if (OnAskExportFile) {
    chosen = OnAskExportFile(type, file);
  } else {
    QStringList filters;
    const TReportExportType order[] = {retPDF, retCSV, retHTML, retTXT, retRTF, retDOCX, retXLSX};
    for (TReportExportType t : order) filters << QText(ReportExportFilter(t));
    QString selected = QText(ReportExportFilter(type));
    // The user's documents (the folder of the last export while the program runs), the report's
    // title as the name.
    static QString lastFolder;
    QString folder = lastFolder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(QText(ReportExportSuggestedName(FReport.Title, type)));
    const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Export sestavy"), suggested,
                                                      filters.join(QStringLiteral(";;")), &selected);
    if (!name.isEmpty()) {
      lastFolder = QFileInfo(name).absolutePath();
      for (TReportExportType t : order)
        if (selected == QText(ReportExportFilter(t))) type = t;
      file = name.toStdString();
      if (file.find('.', file.find_last_of('/') + 1) == std::string::npos) file += ReportExportExtension(type);
      chosen = true;
    }
  }
  if (chosen) ExportTo(type, file);
}

void TReportPreview::PrintClick() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QText(FReport.Title));
  printer.setFromTo(1, PageCount());
  bool ok;
  if (OnPrintDialog) {
    ok = OnPrintDialog(printer);
  } else {
    QPrintDialog dlg(&printer, this);
    dlg.setMinMax(1, PageCount());
    ok = dlg.exec() == QDialog::Accepted;
  }
  std::string error;
  if (ok && !PrintReport(FReport, printer, &error)) MessageError(error);
}

bool TReportHost::PrepareReport(const TReportArgs& Args, const std::string& TemplateData,
                                std::unique_ptr<TReportEngine>& Engine, TPreparedReport& Report, std::string& Error) {
  TReportTemplate t;
  if (!ReportTemplateFromXml(TemplateData, t, Error)) {
    Error = "Šablonu sestavy nelze přečíst: " + Error;
    return false;
  }
  Engine = std::make_unique<TReportEngine>(t, Args);
  return Engine->Prepare(Report, Error);
}

bool TReportHost::Preview(const TReportArgs& Args, TTemplateCfg& Template) {
  FLastError.clear();
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport report;
  if (!PrepareReport(Args, Template.Data, engine, report, FLastError)) {
    MessageError(FLastError);
    return false;
  }
  TReportPreview dlg(report, Args, Template.Name, QApplication::activeWindow());
  dlg.exec();
  return true;
}

bool TReportHost::Design(const TReportArgs& Args, TTemplateCfg& Template) {
  FLastError.clear();
  TReportTemplate t;
  if (!Template.Data.empty() && !ReportTemplateFromXml(Template.Data, t, FLastError)) {
    FLastError = "Šablonu sestavy nelze přečíst: " + FLastError;
    MessageError(FLastError);
    return false;
  }
  if (Template.Data.empty()) t = TReportDesigner::NewTemplate();
  TReportDesigner dlg(t, Args, Template, QApplication::activeWindow());
  // The preview opens over the designer: closing it comes back to the unsaved work.
  dlg.OnShowReport = [this, &Args](TTemplateCfg& Designed) { Preview(Args, Designed); };
  dlg.exec();
  // The report was shown from the designer: the caller has nothing more to show.
  return false;
}

void TReportHost::RegisterFactoryTemplates(ITemplateMgr& Store, const std::string& GroupName) {
  for (const TListFactoryTemplate& f : ListFactoryTemplates)
    if (!Store.Exists(tmFastReport, GroupName, tacFactory, f.Name))
      Store.RegisterTemplate(tmFastReport, GroupName, f.Name, f.ResName, false);
}

}  // namespace korvi
