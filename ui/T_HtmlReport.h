#pragma once
// A small report writer for printable lists and logs: a caller collects HTML fragments, pictures
// and whole tables into an IHtmlReport; Show writes a temporary HTML page (Windows-1250) with a
// style sheet and the pictures into the private temporary folder, shows it in the report window
// (print, save as HTML or PDF) and deletes the temporary files afterwards.
//
// Body lines are HTML made by the caller. Outside text goes in through HtmlEncode, and text in the
// system's mark-up through MarkupToHtml, so that a message cannot inject HTML.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "base/R_Common.h"
#include "rtl/Interfaces.h"
#include "ui/T_xForm.h"

class QTextBrowser;
class QTreeView;
class QPrinter;
class QToolButton;

namespace korvi {

class TBtnImageList;
class IHtmlReport;

// May change the text of a cell (Row: the node's index, or the row number) before it is written.
using THRGetCellValueEvent = std::function<void(IHtmlReport& Report, int Row, std::string& Value, int Column)>;

class IHtmlReport : public virtual IInterface {
public:
  virtual void Clear() = 0;
  virtual void Add(const std::string& Str) = 0;
  // The PNG of button image IconIndex of the shared image list, under Name.
  virtual void AddIcon(const std::string& Name, int IconIndex) = 0;
  virtual void AddIcon(const std::string& Name, const TBtnImageList& Images, int IconIndex) = 0;
  // The picture in the format of Name's extension (quality 85), under Name.
  virtual void AddPicture(const std::string& Name, const QImage& Picture) = 0;
  virtual void AddStream(const std::string& Name, const Ref<IStream>& Stream) = 0;
  // The visible columns and expanded rows of a tree or grid, with the header when it is shown.
  virtual void AddTreeTable(QTreeView* Tree, const THRGetCellValueEvent& OnGetCellValue) = 0;
  virtual void Show() = 0;
};

// Text encoded for HTML ("&", "<", ">", the double quote).
std::string HtmlEncode(const std::string& Text);
// The system's mark-up as safe HTML: the renderer's tags (<b>, <i>, <u>, <s>, <br>, <font ...>,
// <tab=N> as a blank) are rebuilt from what they mean, <icon=N> becomes an image "Icon<N>.png"
// (its index added to Icons), <plaintext> sections and every other character are encoded.
std::string MarkupToHtml(const std::string& Text, std::vector<int>* Icons = nullptr);

class THtmlReport : public virtual IHtmlReport, public virtual TInterfacedObject {
public:
  explicit THtmlReport(std::string Title);
  ~THtmlReport() override;

  void Clear() override { FBody.clear(); }
  void Add(const std::string& Str) override { FBody.push_back(Str); }
  void AddIcon(const std::string& Name, int IconIndex) override;
  void AddIcon(const std::string& Name, const TBtnImageList& Images, int IconIndex) override;
  void AddPicture(const std::string& Name, const QImage& Picture) override;
  void AddStream(const std::string& Name, const Ref<IStream>& Stream) override;
  void AddTreeTable(QTreeView* Tree, const THRGetCellValueEvent& OnGetCellValue) override;
  void Show() override;

  const std::string& Title() const { return FTitle; }
  const std::vector<std::string>& Body() const { return FBody; }
  const std::vector<std::pair<std::string, Ref<IStream>>>& Files() const { return FFiles; }
  // "Report" and the ELF hash of the title.
  std::string BaseName() const;
  // The page as written (UTF-8 here; the file is Windows-1250).
  std::string PageText(const std::string& CssFileName) const;
  // Writes the page, the style sheet and the files into Folder; the page's file name.
  std::string WriteFiles(const std::string& Folder) const;

  // Shows the written page; replaced by tests to look at the files while they exist.
  static std::function<void(const std::string& Title, const std::string& FileName)> ShowPage;

private:
  std::string FTitle;
  std::vector<std::string> FBody;
  std::vector<std::pair<std::string, Ref<IStream>>> FFiles;
};

class THtmlReportDlg : public TxForm {
  Q_OBJECT
public:
  explicit THtmlReportDlg(QWidget* Owner = nullptr);

  // Shows the page FileName modally with the caption Title.
  static void Execute(const std::string& Title, const std::string& FileName);
  // The on-screen and the black-and-white style sheets.
  static const std::string& Css();
  static const std::string& CssBw();

  void LoadPage(const std::string& FileName);
  // Prints the page on Printer (black and white style).
  void PrintTo(QPrinter& Printer);
  // Saves the page: as PDF when FileName ends with ".pdf", else the HTML page with its style sheet
  // and its pictures. False (after the error box) when it fails.
  bool SaveAs(const std::string& FileName);

  QTextBrowser* WebBrw;
  QPushButton* CloseBtn;
  QToolButton* ReportBtn;
  QToolButton* sbtSaveAsFile;

private:
  void PrintClick();
  void SaveClick();
  std::string FFileName;
};

}  // namespace korvi
