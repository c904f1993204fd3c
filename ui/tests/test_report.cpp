#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "base/R_Files.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/T_HtmlReport.h"
#include "ui/tests/UiTestUtils.h"

using namespace korvi;
using namespace korvi::test;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

Ref<IStream> TextStream(const std::string& text) {
  Ref<IStreamAdapter> s = NewMemoryIStream();
  std::uint32_t n = 0;
  s->Write(text.data(), static_cast<std::uint32_t>(text.size()), &n);
  return s;
}

class ReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetApplicationTitle("Korvi");
    OldShow = THtmlReport::ShowPage;
  }
  void TearDown() override { THtmlReport::ShowPage = OldShow; }
  TTestLog Log{"report"};
  std::function<void(const std::string&, const std::string&)> OldShow;
};

TEST_F(ReportTest, EmptyReportWritesNothing) {
  TSilentModeScope silent;
  bool shown = false;
  THtmlReport::ShowPage = [&](const std::string&, const std::string&) { shown = true; };
  auto r = MakeRef<THtmlReport>("Prázdná");
  r->Show();
  EXPECT_FALSE(shown);
  EXPECT_NE(Log.Text().find("INF: Sestava je prázdná"), std::string::npos);
  EXPECT_FALSE(fs::exists(GetAppTempDir() + r->BaseName() + ".htm"));
}

TEST_F(ReportTest, PageIsWindows1250WithItsFilesAndIsRemovedAfterwards) {
  auto r = MakeRef<THtmlReport>("Stromy <a&b>");
  r->Add("<p>Lípa srdčitá – 3 ks ∑</p>");
  r->AddStream("Obr.PNG", TextStream("first"));
  r->AddStream("obr.png", TextStream("second"));
  ASSERT_EQ(r->Files().size(), 1u) << "names differing only in case are one file";
  std::string page, css, picture;
  fs::path folder;
  fs::perms perms = fs::perms::unknown;
  THtmlReport::ShowPage = [&](const std::string& title, const std::string& file) {
    EXPECT_EQ(title, "Stromy <a&b>");
    folder = fs::path(file).parent_path();
    page = ReadFile(file);
    css = ReadFile(folder / (r->BaseName() + ".css"));
    picture = ReadFile(folder / "Obr.PNG");
    perms = fs::status(folder).permissions();
  };
  r->Show();
  EXPECT_EQ(picture, "second");
  EXPECT_NE(css.find("BODY"), std::string::npos);
  EXPECT_EQ(page.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">", 0), 0u);
  EXPECT_NE(page.find("charset=windows-1250"), std::string::npos);
  EXPECT_NE(page.find("<link rel=\"stylesheet\" type=\"text/css\" href=\"" + r->BaseName() + ".css\">"), std::string::npos);
  EXPECT_NE(page.find("<title>Stromy &lt;a&amp;b&gt;</title>"), std::string::npos) << "outside text is encoded";
  // Czech letters in Windows-1250, a character the code page lacks as a numeric reference.
  EXPECT_NE(page.find(Utf8ToCp1250("Lípa srdčitá – 3 ks ") + "&#8721;"), std::string::npos);
  // The private folder is closed to others, and the files are gone after the window.
  EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  EXPECT_FALSE(fs::exists(folder / (r->BaseName() + ".htm")));
  EXPECT_FALSE(fs::exists(folder / (r->BaseName() + ".css")));
  EXPECT_FALSE(fs::exists(folder / "Obr.PNG"));
  EXPECT_FALSE(fs::exists(folder)) << "the showing's own folder goes too";
}

// Two showings of one title (two windows, or two programs of one user) write the same file
// names; each has its own folder, so the one that closes first leaves the other's page whole.
TEST_F(ReportTest, TwoShowingsOfOneTitleKeepTheirOwnFiles) {
  auto outer = MakeRef<THtmlReport>("Časový průběh");
  outer->Add("<p>první</p>");
  auto inner = MakeRef<THtmlReport>("Časový průběh");
  inner->Add("<p>druhá</p>");
  std::string outerFile, innerFile, outerAfterInner;
  THtmlReport::ShowPage = [&](const std::string&, const std::string& file) {
    if (outerFile.empty()) {
      outerFile = file;
      inner->Show();
      outerAfterInner = Cp1250ToUtf8(ReadFile(file));
    } else {
      innerFile = file;
    }
  };
  outer->Show();
  EXPECT_NE(outerFile, innerFile);
  EXPECT_EQ(fs::path(outerFile).filename(), fs::path(innerFile).filename());
  EXPECT_NE(outerAfterInner.find("první"), std::string::npos);
  EXPECT_FALSE(fs::exists(outerFile));
}

TEST_F(ReportTest, SameTitleSameFileNames) {
  auto a = MakeRef<THtmlReport>("Sestava");
  auto b = MakeRef<THtmlReport>("Sestava");
  auto c = MakeRef<THtmlReport>("Jiná");
  EXPECT_EQ(a->BaseName(), b->BaseName());
  EXPECT_NE(a->BaseName(), c->BaseName());
  EXPECT_EQ(a->BaseName().rfind("Report", 0), 0u);
}

TEST_F(ReportTest, MarkupBecomesSafeHtml) {
  struct TCase {
    const char* In;
    const char* Out;
  } cases[] = {
      {"a<b>b</b>c", "a<b>b</b>c"},
      {"x<BR>y", "x<br>y"},
      {"<font color=clRed size=12 face=\"Courier New\">r</font>",
       "<font face=\"Courier New\" style=\"font-size: 12pt\" color=\"#FF0000\">r</font>"},
      {"<font color=#00FF00>g", "<font color=\"#00FF00\">g</font>"},
      {"<script>alert('x')</script>", "alert('x')"},
      {"<img src=x onerror=alert(1)>", ""},
      {"a < b", "a &lt; b"},
      {"x & y > z", "x &amp; y &gt; z"},
      {"a < b & c > d", "a  d"},  // as the message box shows it: one ignored tag
      {"<plaintext><b>\"q\"</b></plaintext>", "&lt;b&gt;&quot;q&quot;&lt;/b&gt;"},
      {"<icon=491> pozor", "<img src=\"Icon491.png\"> pozor"},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkupToHtml(c.In), c.Out) << c.In;
  std::vector<int> icons;
  MarkupToHtml("<icon=40>a<icon=x>", &icons);
  EXPECT_EQ(icons, (std::vector<int>{40, 0}));
}

TEST_F(ReportTest, IconsAndPictures) {
  auto r = MakeRef<THtmlReport>("Ikony");
  r->AddIcon("i.png", 40);  // no resource module: nothing
  EXPECT_TRUE(r->Files().empty());
  CreateAplikRes();
  r->AddIcon("i.png", 40);
  QImage red(4, 3, QImage::Format_ARGB32);
  red.fill(Qt::red);
  r->AddPicture("obr.jpg", red);
  FreeAplikRes();
  ASSERT_EQ(r->Files().size(), 2u);
  auto bytes = [](const Ref<IStream>& s) {
    std::string out(8, '\0');
    std::uint32_t n = 0;
    s->Seek(0, STREAM_SEEK_SET, nullptr);
    s->Read(out.data(), 8, &n);
    return out.substr(0, n);
  };
  EXPECT_EQ(bytes(r->Files()[0].second).substr(1, 3), "PNG");
  EXPECT_EQ(static_cast<unsigned char>(bytes(r->Files()[1].second)[0]), 0xFF) << "a JPEG by the extension";
}

TEST_F(ReportTest, TreeTable) {
  QStandardItemModel model(0, 3);
  model.setHorizontalHeaderLabels({"Druh", "Počet", "Skrytý"});
  model.setHeaderData(1, Qt::Horizontal, int(Qt::AlignRight), Qt::TextAlignmentRole);
  auto* lipa = new QStandardItem("Lípa <srdčitá>");
  lipa->setForeground(QColor(0, 0, 255));
  auto* count = new QStandardItem("12");
  count->setTextAlignment(Qt::AlignRight);
  model.appendRow({lipa, count, new QStandardItem("x")});
  auto* child = new QStandardItem("kmen");
  lipa->appendRow({child, new QStandardItem("1"), new QStandardItem("y")});
  model.appendRow({new QStandardItem("Dub"), new QStandardItem("3"), new QStandardItem("z")});
  QTreeView tree;
  tree.setModel(&model);
  tree.setColumnHidden(2, true);
  tree.header()->moveSection(1, 0);  // "Počet" shown first
  auto r = MakeRef<THtmlReport>("Strom");
  r->AddTreeTable(&tree, [](IHtmlReport&, int row, std::string& value, int column) {
    if (column == 1) value += " ks";
  });
  const auto& body = r->Body();
  ASSERT_EQ(body.size(), 5u) << "table, header, two visible rows (the child is collapsed), end";
  EXPECT_EQ(body[0], "<table align=\"center\">");
  EXPECT_EQ(body[1], "<tr><th align=\"right\">Počet</th><th align=\"left\">Druh</th></tr>");
  EXPECT_EQ(body[2],
            "<tr><td align=\"right\"><font color=\"#000000\">12 ks</font></td>"
            "<td align=\"left\"><font color=\"#0000FF\">Lípa &lt;srdčitá&gt;</font></td></tr>");
  EXPECT_EQ(body[4], "</table>");
  tree.expandAll();
  auto expanded = MakeRef<THtmlReport>("Strom");
  expanded->AddTreeTable(&tree, {});
  EXPECT_EQ(expanded->Body().size(), 6u);
  EXPECT_NE(expanded->Body()[3].find("kmen"), std::string::npos) << "rows in display order";
}

TEST_F(ReportTest, WindowShowsPrintsAndSaves) {
  const fs::path out = fs::temp_directory_path() / ("korvi-report-" + std::to_string(::getpid()));
  fs::create_directories(out);
  auto r = MakeRef<THtmlReport>("Uložení");
  r->Add("<h1>Nadpis</h1><p>Žluťoučký kůň <img src=\"Icon40.png\"></p>");
  CreateAplikRes();
  r->AddIcon("Icon40.png", 40);
  FreeAplikRes();
  bool checked = false;
  THtmlReport::ShowPage = [&](const std::string& title, const std::string& file) {
    THtmlReportDlg dlg;
    EXPECT_THROW(dlg.LoadPage(file + ".chybi"), Exception) << "a page that cannot be read is not shown empty";
    dlg.LoadPage(file);
    EXPECT_NE(dlg.WebBrw->toPlainText().toStdString().find("Žluťoučký kůň"), std::string::npos);
    ASSERT_TRUE(dlg.SaveAs((out / "kopie.htm").string()));
    ASSERT_TRUE(dlg.SaveAs((out / "kopie.pdf").string()));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((out / "tisk.pdf").string()));
    dlg.PrintTo(printer);
    checked = true;
  };
  r->Show();
  EXPECT_TRUE(checked);
  EXPECT_EQ(Cp1250ToUtf8(ReadFile(out / "kopie.htm")).find("Žluťoučký kůň") != std::string::npos, true);
  EXPECT_TRUE(fs::exists(out / (r->BaseName() + ".css")));
  EXPECT_TRUE(fs::exists(out / "Icon40.png")) << "the pictures of the page go along";
  EXPECT_EQ(ReadFile(out / "kopie.pdf").substr(0, 4), "%PDF");
  EXPECT_EQ(ReadFile(out / "tisk.pdf").substr(0, 4), "%PDF");
  fs::remove_all(out);
}

namespace {
// The text of a PDF as pdftotext reads it, fixed blanks as blanks; empty when it cannot be read.
std::string PdfText(const fs::path& Pdf) {
  std::string out;
  if (FILE* p = ::popen(("pdftotext -enc UTF-8 '" + Pdf.string() + "' - 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  for (std::size_t at = out.find("\xC2\xA0"); at != std::string::npos; at = out.find("\xC2\xA0", at)) out.replace(at, 2, " ");
  // A line may end at a blank of a cell's text: the blanks and ends of lines read as one blank.
  std::string flat;
  for (char c : out) {
    const bool blank = c == ' ' || c == '\n' || c == '\f';
    if (!blank || flat.empty() || flat.back() != ' ') flat += blank ? ' ' : c;
  }
  return flat;
}
}  // namespace

// A table wider than the paper (the analysis of a selection has fourteen columns of levels,
// kinds, coordinates, dates, users and measures) prints its words and numbers whole, both saved
// as PDF and printed: the page is laid out as wide as the table needs and scaled to the paper,
// instead of its columns being squeezed until their texts break inside ("Solité rní str om",
// "598 0 96,26 8"), and no column falls off the paper's edge.
TEST_F(ReportTest, AWideTablePrintsItsWordsAndNumbersWhole) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
  const fs::path out = fs::temp_directory_path() / ("korvi-wide-" + std::to_string(::getpid()));
  fs::create_directories(out);
  auto r = MakeRef<THtmlReport>("Vybrané objekty");
  r->Add("<h1>Vybrané objekty - KORVI</h1>");
  r->Add("<table><tr><th>Č.</th><th>Vrstva</th><th>Druh</th><th>Počet</th><th>Y1</th><th>X1</th><th>Y2</th>"
         "<th>X2</th><th>Vytvořeno</th><th>Vytvořil</th><th>Změněno</th><th>Změnil</th><th>Délka</th>"
         "<th>Výměra</th></tr>");
  for (int row = 1; row <= 3; ++row)
    r->Add("<tr><th valign=\"top\">" + std::to_string(row) +
           "</th><td align=\"left\" valign=\"top\"><b>Solitérní strom</b></td><td align=\"left\" valign=\"top\">"
           "<b>Bod</b></td><th valign=\"top\" align=\"right\">12</th><td align=\"right\">-598&nbsp;096,268</td>"
           "<td align=\"right\">-1&nbsp;160&nbsp;532,114</td><td align=\"right\">-598&nbsp;012,907</td>"
           "<td align=\"right\">-1&nbsp;160&nbsp;498,371</td><td align=\"right\">31.12.2026 04:05:06</td>"
           "<td align=\"right\">Novák</td><td align=\"right\">31.12.2026 05:06:07</td><td align=\"right\">Dvořák"
           "</td><td align=\"right\">1&nbsp;234,567</td><td align=\"right\">98&nbsp;765,432</td></tr>");
  r->Add("</table>");
  bool checked = false;
  THtmlReport::ShowPage = [&](const std::string&, const std::string& file) {
    THtmlReportDlg dlg;
    dlg.resize(700, 500);  // narrower than the table: the window scrolls, the paper must not cut
    dlg.LoadPage(file);
    ASSERT_TRUE(dlg.SaveAs((out / "ulozeno.pdf").string()));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((out / "tisk.pdf").string()));
    dlg.PrintTo(printer);
    checked = true;
  };
  r->Show();
  ASSERT_TRUE(checked);
  for (const char* name : {"ulozeno.pdf", "tisk.pdf"}) {
    SCOPED_TRACE(name);
    const std::string text = PdfText(out / name);
    ASSERT_FALSE(text.empty());
    for (const char* whole : {"Solitérní strom", "-598 096,268", "-1 160 532,114", "31.12.2026 05:06:07", "Dvořák",
                              "98 765,432", "Výměra"})
      EXPECT_NE(text.find(whole), std::string::npos) << whole << " is not whole in:\n" << text;
  }
  fs::remove_all(out);
}

TEST_F(ReportTest, ExecuteRunsTheWindowModally) {
  auto r = MakeRef<THtmlReport>("Okno");
  r->Add("<p>text</p>");
  std::string caption;
  WhenDialog<THtmlReportDlg>([&](THtmlReportDlg* d) {
    caption = d->windowTitle().toStdString();
    QTest::mouseClick(d->CloseBtn, Qt::LeftButton);
  });
  r->Show();
  EXPECT_EQ(caption, "Okno");
}

}  // namespace
