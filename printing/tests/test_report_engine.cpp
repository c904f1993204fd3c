// Reports over a list of the engine: the factory templates in the preview, the page layout, the
// exports checked by other programs (pdfinfo, pdftotext, xmllint) and read back, the refused
// formats, the current record only, variables, further data sources and application functions.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include <QFile>
#include <QKeyEvent>
#include <QPrinter>
#include <QTest>

#include <fstream>
#include <sstream>

#include "cmake/ProgramPaths.h"
#include "dbaccess/tables/S_Template.h"
#include "printing/R_ReportOutput.h"
#include "printing/F_ReportDesigner.h"
#include "printing/tests/PrintingTestKit.h"
#include "ui/R_Progress.h"
#include "ui/T_MultiProgressDlg.h"
#include "ui/R_Res.h"

const char* const korvi::vizertest::kVizerServerProgram = KORVI_SERVER_PROGRAM;

namespace korvi {
namespace {

using printingtest::PrintingFixture;
using printingtest::TreeName;

std::string FactoryData(const char* ResName) {
  std::string bytes;
  EXPECT_TRUE(LoadResourceBytes(ResName, RT_RCDATA, bytes)) << ResName;
  return bytes;
}

std::string ReadFile(const std::string& Name) {
  std::ifstream f(Name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Whether an image has anything but white.
bool Inked(const QImage& Image) {
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (Image.pixel(x, y) != qRgb(255, 255, 255)) return true;
  return false;
}

// A number after a label of pdfinfo's output ("Pages:", "Page size:"); -1 when missing.
double PdfInfoNumber(const std::string& Info, const std::string& Label, int Which = 0) {
  const std::size_t at = Info.find(Label);
  if (at == std::string::npos) return -1;
  std::istringstream s(Info.substr(at + Label.size()));
  double v = -1;
  std::string x;
  s >> v;
  if (Which == 1) s >> x >> v;
  return v;
}

class Reports : public PrintingFixture {
protected:
  bool Prepare(const std::string& Data, TReportArgs& A, std::unique_ptr<TReportEngine>& Engine, TPreparedReport& R) {
    std::string error;
    const bool ok = TReportHost::PrepareReport(A, Data, Engine, R, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
};

TEST_F(Reports, EveryFactoryTemplateOfAListPreviewsItsRecordsPageByPage) {
  TTemplate store;
  auto host = MakeRef<TReportHost>();
  host->RegisterFactoryTemplates(store, "Stromy");
  host->RegisterFactoryTemplates(store, "Stromy");  // once per group
  TStringList names;
  store.ListNames(tmFastReport, "Stromy", tacFactory, names);
  ASSERT_EQ(names.Count(), 2);
  for (int n = 0; n < names.Count(); ++n) {
    TTemplateCfg cfg;
    cfg.Access = tacFactory;
    cfg.Name = names[n];
    ASSERT_TRUE(store.Read(tmFastReport, "Stromy", tacFactory, cfg.Name, cfg.Data)) << cfg.Name;
    TReportArgs a = Args();
    bool shown = false;
    OnModal<TReportPreview>([&](TReportPreview& p) {
      shown = true;
      ASSERT_GT(p.PageCount(), 2) << cfg.Name;
      EXPECT_EQ(p.PageText(), "Strana 1 z " + std::to_string(p.PageCount()));
      EXPECT_TRUE(Inked(p.RenderPage(0, 2.0)));
      // Page navigation by keys and by the toolbar.
      QTest::keyClick(&p, Qt::Key_PageDown);
      EXPECT_EQ(p.CurrentPage(), 1);
      QTest::keyClick(&p, Qt::Key_End, Qt::ControlModifier);
      EXPECT_EQ(p.CurrentPage(), p.PageCount() - 1);
      QTest::keyClick(&p, Qt::Key_PageDown);
      EXPECT_EQ(p.CurrentPage(), p.PageCount() - 1);
      QTest::keyClick(&p, Qt::Key_Home, Qt::ControlModifier);
      EXPECT_EQ(p.CurrentPage(), 0);
      // The zoom sizes the page view.
      p.SetZoom(2.0);
      const int wide = p.PageView()->width();
      p.SetZoom(1.0);
      EXPECT_NEAR(wide - 24, 2 * (p.PageView()->width() - 24), 2);
    });
    EXPECT_TRUE(host->Preview(a, cfg)) << host->LastError();
    EXPECT_TRUE(shown);
  }
}

TEST_F(Reports, TheStoresOwnFactoryListTemplatesLayOutOverAnyList) {
  // The store's factory rows of report mode.
  const char* const groups[] = {"DocumentLink", "DocumentSite", "Street", "StreetLap", "Crossing",
                                "Sec",          "Grf",          "CodeBook", "ArchiveAct", "ArchiveDb"};
  TTemplate store;
  store.Activate();
  std::vector<std::string> laidOut, missing;
  for (const char* g : groups) {
    TStringList names;
    store.ListNames(tmFastReport, g, tacFactory, names);
    ASSERT_GT(names.Count(), 0) << g;
    for (int n = 0; n < names.Count(); ++n) {
      std::string data;
      if (!store.Read(tmFastReport, g, tacFactory, names[n], data)) {
        missing.push_back(std::string(g) + "/" + names[n]);
        continue;
      }
      TReportArgs a = Args();
      a.GroupName = g;
      std::unique_ptr<TReportEngine> engine;
      TPreparedReport r;
      ASSERT_TRUE(Prepare(data, a, engine, r)) << g << "/" << names[n];
      EXPECT_EQ(r.Rows().size(), static_cast<std::size_t>(RowCount));
      EXPECT_GT(r.PageCount(), 1);
      laidOut.push_back(std::string(g) + "/" + names[n]);
    }
  }
  store.Deactivate();
  // Every factory row has its template, those with pictures and tiles too.
  EXPECT_EQ(laidOut.size(), 17u);
  EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_F(Reports, PagesRepeatHeaderAndFooterAndCountThemselves) {
  TReportArgs a = Args();
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(FactoryData("REPORT_LIST"), a, engine, r));
  const int pages = static_cast<int>(r.PageCount());
  ASSERT_GT(pages, 2);
  int rows = 0;
  for (int p = 0; p < pages; ++p) {
    int title = 0, header = 0, footer = 0, summary = 0;
    double lastDataBottom = 0, footerTop = 1e9;
    const std::shared_ptr<const TReportPage> laid = r.Page(p);
    for (const TReportItem& i : laid->Items) {
      switch (i.Band) {
        case rbTitle: ++title; break;
        case rbPageHeader: ++header; break;
        case rbMasterData: lastDataBottom = std::max(lastDataBottom, i.Top + i.Height); break;
        case rbPageFooter:
          ++footer;
          footerTop = std::min(footerTop, i.Top);
          if (i.Object->Name == "Strana") {
            EXPECT_EQ(i.Text, "Strana " + std::to_string(p + 1) + " z " + std::to_string(pages));
          }
          break;
        case rbSummary:
          ++summary;
          EXPECT_EQ(i.Text, "Počet záznamů: " + std::to_string(RowCount));
          break;
      }
      EXPECT_LE(i.Top + i.Height, r.PageHeight - 10 + 1e-9);
    }
    EXPECT_EQ(title > 0, p == 0);
    EXPECT_EQ(header, 3);  // the three columns' captions
    EXPECT_EQ(footer, 2);
    EXPECT_EQ(summary > 0, p == pages - 1);
    EXPECT_LE(lastDataBottom, footerTop + 1e-9);
  }
  for (const auto& row : r.Rows()) {
    ++rows;
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], std::to_string(rows));
    EXPECT_EQ(row[1], TreeName(rows));
  }
  EXPECT_EQ(rows, RowCount);
  EXPECT_EQ(r.Header, (std::vector<std::string>{"Číslo", "Název", "Výška"}));
  // The list's own cursor is where it was.
  Table->First();
  Table->Move(4);
  vizertest::TRec before(Table);
  ASSERT_TRUE(Table->RecordRead(before.data(), false));
  ASSERT_TRUE(Prepare(FactoryData("REPORT_LIST"), a, engine, r));
  vizertest::TRec after(Table);
  ASSERT_TRUE(Table->RecordRead(after.data(), false));
  EXPECT_EQ(after.Get("Id").AsInteger(), before.Get("Id").AsInteger());
}

TEST_F(Reports, TheListsColumnsAreLaidOutInTheirOrderAndProportions) {
  TReportArgs a = Args();
  // The list shows the name first, then the number; the height is hidden; the number has no width.
  a.Columns = {{"Name", "Strom", 150, 0}, {"Id", "Č.", 0, 1}};
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(FactoryData("REPORT_LIST"), a, engine, r));
  EXPECT_EQ(r.Header, (std::vector<std::string>{"Strom", "Č."}));
  ASSERT_FALSE(r.Rows().empty());
  EXPECT_EQ(r.Rows()[0], (std::vector<std::string>{TreeName(1), "1"}));
  const TReportBand* data = engine->Template().Band(rbMasterData);
  ASSERT_TRUE(data);
  ASSERT_EQ(data->Objects.size(), 2u);
  const double width = engine->Template().ContentWidth();
  // A column without a width gets the others' average: here the same as the name's.
  EXPECT_NEAR(data->Objects[0].Width, width / 2, 1e-9);
  EXPECT_NEAR(data->Objects[1].Left + data->Objects[1].Width, width, 1e-9);
  EXPECT_EQ(data->Objects[1].Align, raRight);
}

// A list of more columns than a page holds side by side at a readable width prints them in groups
// of whole columns, each group on pages of its own after the group before: one row of captions
// over one row of cells on every page, each caption over its cells, every column at least the
// room it had on the screen, its caption's and 12 mm, each group filling the width, and every
// caption and value printed whole. A list a little wider than the page is scaled to it instead.
TEST_F(Reports, ColumnsThatDoNotFitThePageContinueOnFurtherPagesUnderTheirCaptions) {
  TReportArgs a = Args();
  for (int i = 0; i < 40; ++i)
    a.Columns.push_back({i % 2 ? "Id" : "Name", "Sloupec " + std::to_string(i), i % 2 ? 40 : 120, i % 2});
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(FactoryData("REPORT_LIST"), a, engine, r));
  const TReportBand* data = engine->Template().Band(rbMasterData);
  const TReportBand* header = engine->Template().Band(rbPageHeader);
  ASSERT_TRUE(data && header);
  ASSERT_EQ(data->Objects.size(), 40u);
  const double width = engine->Template().ContentWidth();
  std::map<int, double> groupEnds;  // group -> its right edge
  std::map<std::string, const TReportText*> captions;
  for (const TReportText& o : header->Objects) captions[o.Name] = &o;
  int last = -1;
  for (const TReportText& o : data->Objects) {
    EXPECT_GE(o.Width, 12 - 1e-9) << o.Name;
    EXPECT_DOUBLE_EQ(o.Top, 0) << o.Name;
    EXPECT_DOUBLE_EQ(o.Height, data->Height) << o.Name;
    // The groups follow the list's order.
    EXPECT_GE(o.ColumnPage, last) << o.Name;
    last = o.ColumnPage;
    groupEnds[o.ColumnPage] = std::max(groupEnds[o.ColumnPage], o.Left + o.Width);
    // Its caption stands right over it, in the same group.
    ASSERT_TRUE(captions.count(o.Name)) << o.Name;
    EXPECT_DOUBLE_EQ(captions[o.Name]->Left, o.Left) << o.Name;
    EXPECT_DOUBLE_EQ(captions[o.Name]->Width, o.Width) << o.Name;
    EXPECT_EQ(captions[o.Name]->ColumnPage, o.ColumnPage) << o.Name;
  }
  ASSERT_GT(groupEnds.size(), 2u) << "forty columns do not stand on one A4 page";
  for (const auto& [group, end] : groupEnds) EXPECT_NEAR(end, width, 1e-9) << group;
  // Every page shows the captions of one group only, in one row.
  const std::size_t groups = groupEnds.size();
  EXPECT_EQ(static_cast<std::size_t>(r.PageCount()) % groups, 0u);
  for (int pi = 0; pi < r.PageCount(); ++pi) {
    const std::shared_ptr<const TReportPage> laid = r.Page(pi);
    const TReportPage& p = *laid;
    std::set<int> shown;
    std::set<double> rows;
    for (const TReportItem& i : p.Items)
      if (i.Band == rbPageHeader && i.Object->ColumnPage >= 0) {
        shown.insert(i.Object->ColumnPage);
        rows.insert(i.Top);
      }
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(rows.size(), 1u);
  }
  // The rows of the table exports still hold every column of a record.
  ASSERT_FALSE(r.Rows().empty());
  EXPECT_EQ(r.Rows().front().size(), 40u);
  EXPECT_EQ(r.Header.size(), 40u);
  EXPECT_EQ(r.Header.front(), "Sloupec 0");
  EXPECT_EQ(r.Header.back(), "Sloupec 39");
  // Nothing is cut: every caption stands whole in the PDF's text.
  if (!Have("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
  const std::string file = Temp(".pdf");
  std::string error, out;
  ASSERT_TRUE(ExportReportFile(r, retPDF, file, error)) << error;
  ASSERT_EQ(Run("pdftotext -layout '" + file + "' -", out), 0) << out;
  std::remove(file.c_str());
  for (int i = 0; i < 40; ++i) {
    const std::string caption = "Sloupec " + std::to_string(i);
    // The caption whole: not followed by another digit (the 3 of "Sloupec 3" and "Sloupec 30").
    bool whole = false;
    for (std::size_t at = out.find(caption); at != std::string::npos && !whole; at = out.find(caption, at + 1))
      whole = at + caption.size() >= out.size() || !std::isdigit(static_cast<unsigned char>(out[at + caption.size()]));
    EXPECT_TRUE(whole) << caption;
  }
  // Values as wide as the list showed them stand whole as well.
  for (int i : {1, 2, 4, 5})
    EXPECT_NE(out.find(TreeName(i) + " "), std::string::npos) << TreeName(i);

  // Columns a little wider than the page together: one group, scaled to the page with its letters.
  TReportArgs b = Args();
  for (int i = 0; i < 8; ++i) b.Columns.push_back({i % 2 ? "Id" : "Name", "S" + std::to_string(i), 100, 0});
  ASSERT_TRUE(Prepare(FactoryData("REPORT_LIST"), b, engine, r));
  data = engine->Template().Band(rbMasterData);
  double end = 0, size = 9;
  for (const TReportText& o : data->Objects) {
    EXPECT_EQ(o.ColumnPage, -1) << o.Name;
    end = std::max(end, o.Left + o.Width);
    size = o.Font.Size;
  }
  EXPECT_NEAR(end, engine->Template().ContentWidth(), 1e-9);
  EXPECT_LT(size, 9);
  EXPECT_GE(size, 9 * 0.7 - 0.5);
}

TEST_F(Reports, PdfShowsItsPagesAndTexts) {
  if (!Have("pdfinfo") || !Have("pdftotext")) GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are missing";
  TReportArgs a = Args();
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(FactoryData("REPORT_LIST_LANDSCAPE"), a, engine, r));
  const std::string file = Temp(".pdf");
  std::string error, out;
  ASSERT_TRUE(ExportReportFile(r, retPDF, file, error)) << error;
  ASSERT_EQ(Run("pdfinfo '" + file + "'", out), 0) << out;
  EXPECT_EQ(PdfInfoNumber(out, "Pages:"), static_cast<double>(r.PageCount())) << out;
  // A4 lying: 297 x 210 mm in points.
  EXPECT_NEAR(PdfInfoNumber(out, "Page size:"), 297 / 25.4 * 72, 1) << out;
  EXPECT_NEAR(PdfInfoNumber(out, "Page size:", 1), 210 / 25.4 * 72, 1) << out;
  ASSERT_EQ(Run("pdftotext -layout '" + file + "' -", out), 0) << out;
  std::remove(file.c_str());
  for (const std::string& text :
       {std::string("Solitérní stromy"), std::string("Název"), std::string("Strana 1 z ") + std::to_string(r.PageCount()),
        std::string("Strana ") + std::to_string(r.PageCount()) + " z ", TreeName(1), TreeName(RowCount),
        std::string("<b>javor</b> & spol."), std::string("[Heslo] UPPER(x)"),
        std::string("Počet záznamů: ") + std::to_string(RowCount)})
    EXPECT_NE(out.find(text), std::string::npos) << text;
  // Pages follow one another: the first page ends before the last row.
  const std::size_t firstPageEnd = out.find('\f');
  ASSERT_NE(firstPageEnd, std::string::npos);
  EXPECT_GT(out.find(TreeName(RowCount)), firstPageEnd);
}

TEST_F(Reports, CsvReadsBackEqualAndHtmlAndTextAreWellFormed) {
  TReportArgs a = Args();
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(FactoryData("REPORT_LIST"), a, engine, r));
  std::string csv, error;
  ASSERT_TRUE(ExportReport(r, retCSV, csv, error));
  const auto lines = ReadReportCsv(csv);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(RowCount + 1));
  EXPECT_EQ(lines[0], (std::vector<std::string>{"Číslo", "Název", "Výška"}));
  int i = 0;
  Table->First();
  vizertest::TRec rec(Table);
  while (Table->RecordRead(rec.data(), false)) {
    ++i;
    const std::vector<std::string> expected = {Table->GetValueAsString(rec.data(), "Id"),
                                                Table->GetValueAsString(rec.data(), "Name"),
                                                Table->GetValueAsString(rec.data(), "Height")};
    EXPECT_EQ(lines[i], expected);
    if (!Table->Next()) break;
  }
  EXPECT_EQ(i, RowCount);

  std::string html;
  ASSERT_TRUE(ExportReport(r, retHTML, html, error));
  EXPECT_NE(html.find("&lt;b&gt;javor&lt;/b&gt; &amp; spol."), std::string::npos);
  EXPECT_EQ(html.find("<b>javor"), std::string::npos);
  if (Have("xmllint")) {
    const std::string file = Temp(".html");
    std::ofstream(file, std::ios::binary) << html;
    std::string out;
    EXPECT_EQ(Run("xmllint --html --noout '" + file + "'", out), 0) << out;
    EXPECT_EQ(out, "");
    std::remove(file.c_str());
  } else {
    std::cout << "xmllint is missing: the HTML is not checked by it\n";
  }

  std::string txt;
  ASSERT_TRUE(ExportReport(r, retTXT, txt, error));
  EXPECT_EQ(std::count(txt.begin(), txt.end(), '\f'), static_cast<long>(r.PageCount()) - 1);
  EXPECT_NE(txt.find("strom č. " + std::to_string(RowCount)), std::string::npos);
  EXPECT_NE(txt.find("Strana 2 z "), std::string::npos);
}

TEST_F(Reports, ALineLongerThanItsBoxEndsWithAnEllipsisInsideIt) {
  TReportTemplate t;
  TReportBand data{rbMasterData, 6, ReportMainDataSource, false, {}};
  TReportText narrow;
  narrow.Name = "a";
  narrow.Width = 30;
  narrow.Height = 6;
  narrow.Text = "[Data.Name] a ještě mnohem delší text, který se do buňky nevejde";
  TReportText next = narrow;
  next.Name = "b";
  next.Left = 60;
  next.Text = "[Data.Id]";
  data.Objects = {narrow, next};
  t.Bands = {data};
  TReportArgs a = Args();
  a.CurrentRecordOnly = true;
  Table->First();
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(ReportTemplateToXml(t), a, engine, r));
  TReportPreview preview(r, a, "x");
  const double pxPerMm = 4;
  const QImage page = preview.RenderPage(0, pxPerMm);
  // Nothing is painted between the end of the first box and the start of the second.
  const int from = static_cast<int>((10 + 30) * pxPerMm) + 1, to = static_cast<int>((10 + 60) * pxPerMm) - 1;
  bool painted = false, inside = false;
  for (int y = static_cast<int>(10 * pxPerMm); y < static_cast<int>(16 * pxPerMm); ++y) {
    for (int x = from; x < to; ++x) painted = painted || page.pixel(x, y) != qRgb(255, 255, 255);
    for (int x = static_cast<int>(11 * pxPerMm); x < from; ++x) inside = inside || page.pixel(x, y) != qRgb(255, 255, 255);
  }
  EXPECT_TRUE(inside);
  EXPECT_FALSE(painted);
  if (!Have("pdftotext")) return;
  const std::string file = Temp(".pdf");
  std::string error, out;
  ASSERT_TRUE(ExportReportFile(r, retPDF, file, error)) << error;
  ASSERT_EQ(Run("pdftotext '" + file + "' -", out), 0) << out;
  std::remove(file.c_str());
  EXPECT_NE(out.find("…"), std::string::npos) << out;
  EXPECT_EQ(out.find("nevejde"), std::string::npos) << out;
}

TEST_F(Reports, RefusedFormatsSayWhyAndWriteNothing) {
  TReportArgs a = Args();
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(FactoryData("REPORT_LIST"), a, engine, r));
  int afterExport = 0;
  std::string exportedName, exportedBytes;
  a.OnExportAfter = [&](const std::string& Name, const Ref<IStream>& Data) {
    ++afterExport;
    exportedName = Name;
    exportedBytes.clear();
    char buf[4096];
    std::uint32_t n = 0;
    while (Data->Read(buf, sizeof buf, &n) == 0 && n > 0) exportedBytes.append(buf, n);
  };
  TReportPreview preview(r, a, "standardní výpis A4");
  for (TReportExportType t : {retRTF, retDOCX, retXLSX}) {
    std::string bytes, error;
    EXPECT_FALSE(ExportReport(r, t, bytes, error));
    EXPECT_EQ(error, std::string("Export sestavy do formátu ") + ReportExportName(t) + " není podporován.");
    const std::string file = Temp(ReportExportExtension(t));
    const int errors = LogCounter(mtErr);
    EXPECT_FALSE(preview.ExportTo(t, file));
    EXPECT_EQ(LogCounter(mtErr), errors + 1);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  EXPECT_EQ(afterExport, 0);
  // A written export goes to the after-export handler with the template's name and its bytes.
  const std::string file = Temp(".csv");
  preview.OnAskExportFile = [&](TReportExportType& Type, std::string& Name) {
    EXPECT_EQ(Type, retPDF);  // the caller's export type is offered first
    Type = retCSV;
    Name = file;
    return true;
  };
  preview.ExportClick();
  EXPECT_EQ(afterExport, 1);
  EXPECT_EQ(exportedName, "standardní výpis A4");
  EXPECT_EQ(exportedBytes, ReadFile(file));
  EXPECT_EQ(exportedBytes, ReportCsv(r));
  std::remove(file.c_str());
}

TEST_F(Reports, PrintingGoesThroughThePrinterPageByPage) {
  if (!Have("pdfinfo")) GTEST_SKIP() << "pdfinfo (poppler-utils) is missing";
  TReportArgs a = Args();
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(FactoryData("REPORT_LIST"), a, engine, r));
  TReportPreview preview(r, a, "x");
  const std::string file = Temp(".pdf");
  preview.OnPrintDialog = [&](QPrinter& Printer) {
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(file));
    Printer.setFromTo(2, 3);
    return true;
  };
  preview.PrintClick();
  std::string out;
  ASSERT_EQ(Run("pdfinfo '" + file + "'", out), 0) << out;
  EXPECT_EQ(PdfInfoNumber(out, "Pages:"), 2) << out;
  std::remove(file.c_str());
}

TEST_F(Reports, CurrentRecordOnlyVariablesFurtherSourcesAndFunctions) {
  auto kinds = Open("Kinds", MakeJivFields({TjivField::Make("Name", "", jivAnsiString, 30, fmData, "Druh")}));
  ASSERT_TRUE(kinds);
  vizertest::TRec k(kinds);
  k.Set("Name", "[Title] listnatý");
  ASSERT_TRUE(kinds->RecordAdd(k.data()));
  kinds->First();

  TReportTemplate t;
  t.Title = "Karta stromu";
  TReportBand data{rbMasterData, 20, ReportMainDataSource, false, {}};
  auto text = [](const char* Name, double Top, const char* Text) {
    TReportText x;
    x.Name = Name;
    x.Top = Top;
    x.Width = 150;
    x.Height = 4;
    x.Text = Text;
    return x;
  };
  data.Objects = {text("a", 0, "[Data.Id]: [Data.Name] ([Název seznamu])"), text("b", 4, "[Druhy.Name]"),
                  text("c", 8, "[Obal(Data.Name, Data.Height)]"), text("d", 12, "[Title] [Line]/[Neznámá]")};
  t.Bands = {data};
  TReportArgs a = Args();
  a.CurrentRecordOnly = true;
  a.DataSources = {{"Druhy", kinds}};
  std::vector<std::vector<std::string>> calls;
  a.OnUserFunction = [&](const std::string& Name, const std::vector<std::string>& Args) {
    calls.push_back(Args);
    return Name + "<" + (Args.empty() ? "" : Args[0]) + ">";
  };
  // The list stands on the 24th tree ("[Heslo] UPPER(x)").
  Table->First();
  Table->Move(23);
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(ReportTemplateToXml(t), a, engine, r));
  ASSERT_EQ(r.PageCount(), 1);
  const std::vector<std::vector<std::string>> rows = r.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"24: [Heslo] UPPER(x) (Solitérní stromy)", "[Title] listnatý",
                                               "Obal<[Heslo] UPPER(x)>", "Karta stromu 1/"}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"[Heslo] UPPER(x)", "7"}));
}

TEST_F(Reports, AnEmptyListStillHasItsPageAndABrokenTemplateIsRefused) {
  ASSERT_TRUE(Table->Clear());
  TReportArgs a = Args();
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(FactoryData("REPORT_LIST"), a, engine, r));
  EXPECT_EQ(r.PageCount(), 1);
  EXPECT_TRUE(r.Rows().empty());

  auto host = MakeRef<TReportHost>();
  TTemplateCfg cfg;
  cfg.Name = "rozbitá";
  cfg.Data = "<?xml version=\"1.0\"?><report><band kind=\"title\" height=\"5\"><text text=\"[x\"/></band></report>";
  const int errors = LogCounter(mtErr);
  EXPECT_FALSE(host->Preview(a, cfg));
  EXPECT_EQ(LogCounter(mtErr), errors + 1);
  EXPECT_NE(host->LastError().find("Šablonu sestavy nelze přečíst"), std::string::npos) << host->LastError();
}

// The pages laid out as they are asked for equal those laid out all at once, whatever the shape:
// asked for from the last back to the first (each read from the list's first record on) and walked
// in order (each read on from the one before), the list's cursor back on its record after either.
TEST_F(Reports, PagesLaidOutAsAskedEqualThoseLaidOutAllAtOnce) {
  auto text = [](const char* Name, double Top, const char* Text, double Height = 5) {
    TReportText x;
    x.Name = Name;
    x.Top = Top;
    x.Width = 90;
    x.Height = Height;
    x.Text = Text;
    return x;
  };
  auto fromResource = [](const char* Res) {
    TReportTemplate t;
    std::string error;
    EXPECT_TRUE(ReportTemplateFromXml(FactoryData(Res), t, error)) << Res << ": " << error;
    return t;
  };
  // Header and footer name the record and its line; a band nearly as tall as the page takes one
  // record a page, and the summary after the last one a page of its own.
  auto tall = [&](double DataHeight) {
    TReportTemplate t;
    t.Title = "Vysoké pásy";
    TReportBand title{rbTitle, 8, "", false, {text("nadpis", 0, "[Title] ([TotalPages])")}};
    TReportBand header{rbPageHeader, 6, "", false, {text("hlavička", 0, "od [Data.Name] ř. [Line] s. [Page]")}};
    TReportBand data{rbMasterData, DataHeight, ReportMainDataSource, false,
                     {text("název", 0, "[Line]: [Data.Name]"), text("výška", 5, "[Data.Height] m")}};
    TReportBand footer{rbPageFooter, 6, "", false, {text("pata", 0, "[Page]/[TotalPages] ř. [Line] [Data.Name]")}};
    TReportBand summary{rbSummary, 30, "", false, {text("souhrn", 0, "celkem [Line] na [TotalPages] str.")}};
    t.Bands = {title, header, data, footer, summary};
    return t;
  };
  // A picture a row, the same two pictures over and over.
  auto pictures = [&] {
    TReportTemplate t;
    TReportText picture = text("obrázek", 0, "[OBRAZ(Data.Id)]", 18);
    picture.Picture = true;
    picture.Left = 100;
    TReportBand data{rbMasterData, 20, ReportMainDataSource, false, {text("název", 0, "[Data.Name]"), picture}};
    TReportBand footer{rbPageFooter, 6, "", false, {text("pata", 0, "Strana [Page] z [TotalPages]")}};
    t.Bands = {data, footer};
    return t;
  };
  std::vector<TReportColumn> forty;
  for (int i = 0; i < 40; ++i)
    forty.push_back({i % 2 ? "Id" : "Name", "Sloupec " + std::to_string(i), i % 2 ? 40 : 120, i % 2});
  struct TShape {
    const char* Name;
    int Rows;
    TReportTemplate Template;
    std::vector<TReportColumn> Columns;
    int Pages;  // at least; 0: refused
  };
  const TShape shapes[] = {
      {"one page", 10, fromResource("REPORT_LIST"), {}, 1},
      {"many pages", RowCount, fromResource("REPORT_LIST"), {}, 3},
      {"groups of columns", RowCount, fromResource("REPORT_LIST"), forty, 9},
      {"tiles", RowCount + 1, fromResource("STREETLAP_TILE"), {}, 2},
      {"a band nearly as tall as the page", 7, tall(245), {}, 8},
      {"a band taller than the page", 7, tall(300), {}, 0},
      {"pictures", 40, pictures(), {}, 3},
      {"no records", 0, fromResource("REPORT_LIST"), {}, 1},
  };
  const std::string pictureA = "\x89PNG obrázek A", pictureB = "\x89PNG obrázek B";
  for (const TShape& shape : shapes) {
    SCOPED_TRACE(shape.Name);
    ASSERT_TRUE(Table->Clear());
    Fill(shape.Rows);
    TReportArgs a = Args();
    a.Columns = shape.Columns;
    a.OnUserFunction = [&](const std::string&, const std::vector<std::string>& Args) {
      return !Args.empty() && std::atoi(Args[0].c_str()) % 3 == 0 ? pictureA : pictureB;
    };
    Table->First();
    Table->Move(shape.Rows / 2);
    TBytes before;
    Table->GetBookmark(before);
    TReportEngine wholeEngine(shape.Template, a), lazyEngine(shape.Template, a);
    TPreparedReport whole, lazy;
    std::string wholeError, lazyError;
    const bool wholeOk = wholeEngine.PrepareAll(whole, wholeError);
    const bool lazyOk = lazyEngine.Prepare(lazy, lazyError);
    ASSERT_EQ(lazyOk, wholeOk) << lazyError << " / " << wholeError;
    EXPECT_EQ(lazyError, wholeError);
    if (shape.Pages == 0) {
      EXPECT_FALSE(lazyOk);
      EXPECT_FALSE(lazyError.empty());
      continue;
    }
    ASSERT_TRUE(lazyOk) << lazyError;
    ASSERT_GE(whole.PageCount(), shape.Pages);
    ASSERT_EQ(lazy.PageCount(), whole.PageCount());
    auto same = [&](int P) {
      SCOPED_TRACE("page " + std::to_string(P + 1));
      const auto l = lazy.Page(P), w = whole.Page(P);
      ASSERT_EQ(l->Items.size(), w->Items.size());
      ASSERT_FALSE(w->Items.empty());
      for (std::size_t i = 0; i < w->Items.size(); ++i) {
        const TReportItem &x = l->Items[i], &y = w->Items[i];
        ASSERT_TRUE(x.Object && y.Object);
        EXPECT_EQ(x.Object->Name, y.Object->Name) << i;
        EXPECT_EQ(x.Band, y.Band) << i;
        EXPECT_EQ(x.Text, y.Text) << i << " " << y.Object->Name;
        EXPECT_DOUBLE_EQ(x.Left, y.Left) << i;
        EXPECT_DOUBLE_EQ(x.Top, y.Top) << i;
        EXPECT_DOUBLE_EQ(x.Width, y.Width) << i;
        EXPECT_DOUBLE_EQ(x.Height, y.Height) << i;
        EXPECT_EQ(x.Picture, y.Picture) << i;
        EXPECT_EQ(x.PictureBytes(), y.PictureBytes()) << i;
      }
    };
    for (int p = lazy.PageCount() - 1; p >= 0; --p) same(p);
    {
      TPreparedReport::TWalk walk(lazy);
      for (int p = 0; p < lazy.PageCount(); ++p) same(p);
    }
    EXPECT_TRUE(lazy.LastError().empty()) << lazy.LastError();
    EXPECT_EQ(lazy.Rows(), whole.Rows());
    EXPECT_EQ(lazy.Header, whole.Header);
    TBytes after;
    Table->GetBookmark(after);
    EXPECT_EQ(after, before);
  }
}

// The pages of a long list are laid out as they are printed or exported, under the process
// control: its level counts the pages, one step each as the next page is laid out.
TEST_F(Reports, PrintingAndExportingShowTheirProgressPageByPage) {
  TReportArgs a = Args();
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(FactoryData("REPORT_LIST"), a, engine, r));
  const int pages = r.PageCount();
  ASSERT_GT(pages, 2);
  // The rows' texts as each is laid out: the progress's innermost level then.
  struct TSeen {
    std::string Caption;
    int Count;
    double Position;
  };
  std::vector<TSeen> seen;
  a.OnUserFunction = [&](const std::string&, const std::vector<std::string>&) {
    if (TMultiProgressDlg* d = ProgressDialog(); d && !d->Stack().empty())
      seen.push_back({d->Stack().back().Caption, d->Stack().back().Count, d->Stack().back().Position});
    return std::string();
  };
  TReportTemplate t;
  std::string error;
  ASSERT_TRUE(ReportTemplateFromXml(FactoryData("REPORT_LIST"), t, error)) << error;
  TReportBand* footer = t.Band(rbPageFooter);
  ASSERT_TRUE(footer && !footer->Objects.empty());
  footer->Objects[0].Text = "[Hlídka()]";
  TReportEngine e(t, a);
  struct TCase {
    const char* Caption;
    std::function<bool()> Run;
  };
  const std::string file = Temp(".pdf");
  const TCase cases[] = {
      {"Export sestavy", [&] { return ExportReportFile(r, retPDF, file, error); }},
      {"Tisk sestavy",
       [&] {
         QPrinter printer(QPrinter::HighResolution);
         printer.setOutputFormat(QPrinter::PdfFormat);
         printer.setOutputFileName(QString::fromStdString(file));
         return PrintReport(r, printer, &error);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    // Laid out anew: no page is kept from before.
    ASSERT_TRUE(e.Prepare(r, error)) << error;
    ASSERT_EQ(r.PageCount(), pages);
    seen.clear();
    {
      TSilentModeScope loud(false);
      ASSERT_TRUE(c.Run()) << error;
    }
    EXPECT_EQ(ProgressDepth(), 0);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(pages));
    for (std::size_t p = 0; p < seen.size(); ++p) {
      EXPECT_EQ(seen[p].Caption, c.Caption);
      EXPECT_EQ(seen[p].Count, pages);
      EXPECT_DOUBLE_EQ(seen[p].Position, static_cast<double>(p)) << "the pages before it";
    }
  }
  std::remove(file.c_str());
}

// A long list is laid out under the process control as it is printed or exported: the user's stop
// (the progress window's) ends it with its reason, leaves no file behind (and a file of that name
// as it was), and the list's cursor is back on its record. The next print runs whole.
TEST_F(Reports, AStoppedReportSaysSoLeavesNoFileAndKeepsTheListsRecord) {
  TReportArgs a = Args();
  int rows = 0, stopAt = 0;
  a.OnUserFunction = [&](const std::string&, const std::vector<std::string>&) {
    if (++rows == stopAt) ProgressInterrupt();
    return std::string();
  };
  TReportTemplate t = TReportDesigner::NewTemplate();
  TReportText stop;
  stop.Name = "stop";
  stop.Width = 20;
  stop.Height = 4;
  stop.Text = "[Zastav(Data.Name)]";
  t.Band(rbMasterData)->Objects = {stop};
  Table->First();
  Table->Move(10);
  TBytes before;
  ASSERT_TRUE(Table->GetBookmark(before));
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  std::string error;
  ASSERT_TRUE(TReportHost::PrepareReport(a, ReportTemplateToXml(t), engine, r, error)) << error;
  EXPECT_EQ(rows, 0) << "nothing is laid out before it is asked for";
  ASSERT_GT(r.PageCount(), 2);
  const std::string kept = Temp(".pdf"), fresh = Temp(".pdf");
  {
    std::ofstream f(kept, std::ios::binary);
    f << "the file that was there";
  }
  struct TCase {
    const char* Name;
    std::string File;
    std::string Reason;
    std::function<bool()> Run;
  };
  const TCase cases[] = {
      {"export over a file", kept, "Export sestavy byl přerušen.", [&] { return ExportReportFile(r, retPDF, kept, error); }},
      {"export", fresh, "Export sestavy byl přerušen.", [&] { return ExportReportFile(r, retPDF, fresh, error); }},
      {"text export", fresh, "Export sestavy byl přerušen.", [&] { return ExportReportFile(r, retTXT, fresh, error); }},
      {"table export", fresh, "Export sestavy byl přerušen.", [&] { return ExportReportFile(r, retCSV, fresh, error); }},
      {"print into a file", fresh, "Tisk sestavy byl přerušen.",
       [&] {
         QPrinter printer(QPrinter::HighResolution);
         printer.setOutputFormat(QPrinter::PdfFormat);
         printer.setOutputFileName(QString::fromStdString(fresh));
         return PrintReport(r, printer, &error);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Laid out anew: no page is kept from before.
    ASSERT_TRUE(TReportHost::PrepareReport(a, ReportTemplateToXml(t), engine, r, error)) << error;
    rows = 0;
    stopAt = 5;
    error.clear();
    EXPECT_FALSE(c.Run());
    EXPECT_EQ(error, c.Reason);
    // The stop ends it after the record (a table export) or the page (the others) it came in.
    EXPECT_GE(rows, stopAt);
    EXPECT_LT(rows, RowCount);
    if (c.File == kept) EXPECT_TRUE(ReadFile(kept) == "the file that was there") << "the file that was there is gone";
    else EXPECT_FALSE(QFile::exists(QString::fromStdString(c.File)));
    TBytes after;
    ASSERT_TRUE(Table->GetBookmark(after));
    EXPECT_EQ(before, after);
  }
  // The next print runs whole.
  ASSERT_TRUE(TReportHost::PrepareReport(a, ReportTemplateToXml(t), engine, r, error)) << error;
  rows = 0;
  stopAt = -1;
  EXPECT_TRUE(ExportReportFile(r, retPDF, fresh, error)) << error;
  EXPECT_EQ(rows, RowCount);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(fresh)));
  EXPECT_EQ(r.Rows().size(), static_cast<std::size_t>(RowCount));
  std::remove(kept.c_str());
  std::remove(fresh.c_str());
}

}  // namespace
}  // namespace korvi
