#pragma once
// The report host: the preview window of a prepared report (pages, zoom, page navigation, print
// through the print dialog, export) and the entry the browsers call (IReportHost), which reads a
// template, lays it out over the list's data and shows it, or opens the designer on it.

#include <QDialog>

#include <memory>
#include <string>

#include "dbaccess/tables/I_ReportHost.h"
#include "printing/R_ReportEngine.h"

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QToolBar;
class QAction;

namespace korvi {

class TReportPageView;

class TReportPreview : public QDialog {
public:
  TReportPreview(const TPreparedReport& Report, const TReportArgs& Args, const std::string& TemplateName,
                 QWidget* Parent = nullptr);
  ~TReportPreview() override;

  int PageCount() const { return FReport.PageCount(); }
  int CurrentPage() const { return FPage; }  // 0-based
  void SetPage(int Page);
  // 1.0 is the page at its size on the screen; 0 fits the whole page into the window.
  double Zoom() const { return FZoom; }
  void SetZoom(double Zoom);
  std::string PageText() const;

  // Exports into the file, with the after-export handler; false (shown) when refused or failed.
  bool ExportTo(TReportExportType Type, const std::string& FileName);
  void ExportClick();
  void PrintClick();
  // The page as the preview paints it.
  QImage RenderPage(int Page, double PxPerMm) const;

  QToolBar* Toolbar() const { return FToolbar; }
  QWidget* PageView() const;
  QComboBox* ZoomBox() const { return FZoomBox; }

  // What the user chose in the export dialog and the print dialog; tests answer instead.
  std::function<bool(TReportExportType& Type, std::string& FileName)> OnAskExportFile;
  std::function<bool(QPrinter& Printer)> OnPrintDialog;

protected:
  void keyPressEvent(QKeyEvent* Event) override;

private:
  void UpdateState();

  TPreparedReport FReport;
  const TReportArgs& FArgs;
  std::string FTemplateName;
  int FPage = 0;
  double FZoom = 1.0;
  QToolBar* FToolbar = nullptr;
  QLabel* FPageLabel = nullptr;
  QComboBox* FZoomBox = nullptr;
  QScrollArea* FScroll = nullptr;
  TReportPageView* FView = nullptr;
  QAction *FFirst = nullptr, *FPrior = nullptr, *FNext = nullptr, *FLast = nullptr;
};

class TReportHost : public virtual IReportHost, public virtual TInterfacedObject {
public:
  bool Preview(const TReportArgs& Args, TTemplateCfg& Template) override;
  bool Design(const TReportArgs& Args, TTemplateCfg& Template) override;
  void RegisterFactoryTemplates(ITemplateMgr& Store, const std::string& GroupName) override;

  // Reads and lays out a template; false with the reason (nothing is shown).
  static bool PrepareReport(const TReportArgs& Args, const std::string& TemplateData, std::unique_ptr<TReportEngine>& Engine,
                            TPreparedReport& Report, std::string& Error);
  // The last reason a preview or design was refused (also shown as an error).
  const std::string& LastError() const { return FLastError; }

private:
  std::string FLastError;
};

// The factory report templates every list offers, in the order of the menu: name and resource.
struct TListFactoryTemplate {
  const char* Name;
  const char* ResName;
};
extern const TListFactoryTemplate ListFactoryTemplates[2];

}  // namespace korvi
