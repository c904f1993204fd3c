// Pictures and tiles in reports: the factory templates of lists with pictures (code books,
// documents) and of tiles laid out over fixture tables, the pictures drawn fitted into their boxes
// and exported into HTML and PDF, damaged image bytes left as an empty box, and the reader's
// refusals of pictures and tiles that do not fit.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "printing/R_ReportOutput.h"
#include "printing/tests/PrintingTestKit.h"
#include "ui/R_Res.h"

namespace korvi {
namespace {

using printingtest::PrintingFixture;

std::string FactoryTemplate(const char* ResName) {
  std::string bytes;
  EXPECT_TRUE(LoadResourceBytes(ResName, RT_RCDATA, bytes)) << ResName;
  return bytes;
}

// A PNG of one colour.
std::string Png(int W, int H, QColor Color) {
  QImage img(W, H, QImage::Format_RGB32);
  img.fill(Color);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes.toStdString();
}

class ReportPictures : public PrintingFixture {
protected:
  bool Prepare(const std::string& Data, TReportArgs& A, std::unique_ptr<TReportEngine>& Engine, TPreparedReport& R) {
    std::string error;
    const bool ok = TReportHost::PrepareReport(A, Data, Engine, R, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  // A code book with a picture per item: wide red, tall blue, none, bytes that are no image.
  Ref<IjivTable> CodeBook() { return CodeBook(Pictures, "Books"); }
  Ref<IjivTable> CodeBook(const std::vector<std::string>& Pictures, const char* Name) {
    Ref<IjivTable> t = Open(Name, MakeJivFields({TjivField::Make("Code", "", jivInt64, 0, fmData, "Kód"),
                                                    TjivField::Make("Text", "", jivAnsiString, 64, fmData, "Text"),
                                                    TjivField::Make("Picture", "", jivPicture, 0, fmData, "Obrázek")}),
                            {TjivIndex::Make("Code", "Code", "Podle kódu", true, true, false, false)});
    EXPECT_TRUE(t);
    for (std::size_t i = 0; i < Pictures.size(); ++i) {
      vizertest::TRec r(t);
      r.Set("Code", static_cast<std::int64_t>(i + 1));
      r.Set("Text", "položka " + std::to_string(i + 1));
      if (!Pictures[i].empty()) {
        Ref<IStreamAdapter> st = NewMemoryIStream();
        st->GetStream()->WriteBuffer(Pictures[i].data(), static_cast<std::int64_t>(Pictures[i].size()));
        st->SetPosition(0);
        r.Set("Picture", TjivValue(Ref<IStream>(st)));
      }
      EXPECT_TRUE(t->RecordAdd(r.data()));
      t->RecordNullDynFields(r.data());
    }
    return t;
  }
  const std::vector<std::string> Pictures = {Png(80, 20, Qt::red), Png(20, 80, Qt::blue), "", "není obrázek"};
};

TEST_F(ReportPictures, TheCodeBookListDrawsEachItemsPictureFittedIntoItsBox) {
  Ref<IjivTable> book = CodeBook();
  TReportArgs a = Args();
  a.GroupName = "CodeBook";
  a.DataSource = book;
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(FactoryTemplate("CODEBOOK_PICT"), a, engine, r));
  ASSERT_EQ(r.PageCount(), 1);
  std::vector<const TReportItem*> pics;
  const std::shared_ptr<const TReportPage> laid = r.Page(0);
  for (const TReportItem& i : laid->Items)
    if (i.Picture) pics.push_back(&i);
  ASSERT_EQ(pics.size(), Pictures.size());
  for (std::size_t i = 0; i < pics.size(); ++i) EXPECT_EQ(pics[i]->PictureBytes(), Pictures[i]) << i;
  // The table exports hold the texts only.
  EXPECT_EQ(r.Header, (std::vector<std::string>{"Kód", "Text"}));
  ASSERT_EQ(r.Rows().size(), Pictures.size());
  EXPECT_EQ(r.Rows()[1], (std::vector<std::string>{"2", "položka 2"}));

  // Drawn at 4 pixels a millimetre: the wide picture fills its box's width and keeps its
  // proportions (white above and below), the tall one its height; the missing and the damaged
  // one leave the box empty.
  constexpr double px = 4;
  QImage page(static_cast<int>(r.PageWidth * px), static_cast<int>(r.PageHeight * px), QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    DrawReportPage(p, r, 0, px);
  }
  auto at = [&](const TReportItem& I, double Fx, double Fy) {
    return QColor(page.pixel(static_cast<int>((I.Left + I.Width * Fx) * px), static_cast<int>((I.Top + I.Height * Fy) * px)));
  };
  EXPECT_EQ(at(*pics[0], 0.5, 0.5), QColor(Qt::red));
  EXPECT_EQ(at(*pics[0], 0.05, 0.5), QColor(Qt::red));
  EXPECT_EQ(at(*pics[0], 0.5, 0.1), QColor(Qt::white)) << "a wide picture keeps its proportions";
  EXPECT_EQ(at(*pics[1], 0.5, 0.5), QColor(Qt::blue));
  EXPECT_EQ(at(*pics[1], 0.5, 0.05), QColor(Qt::blue));
  EXPECT_EQ(at(*pics[1], 0.1, 0.5), QColor(Qt::white)) << "a tall picture keeps its proportions";
  for (int k : {2, 3}) EXPECT_EQ(at(*pics[k], 0.5, 0.5), QColor(Qt::white)) << k;

  // HTML carries the two pictures as PNG in the page and stays valid; plain text leaves them out.
  std::string html, error;
  ASSERT_TRUE(ExportReport(r, retHTML, html, error)) << error;
  std::size_t n = 0;
  for (std::size_t at = html.find("data:image/png;base64,"); at != std::string::npos;
       at = html.find("data:image/png;base64,", at + 1))
    ++n;
  EXPECT_EQ(n, 2u);
  if (Have("xmllint")) {
    const std::string file = Temp(".html");
    {
      std::ofstream f(file, std::ios::binary);
      f << html;
    }
    std::string out;
    EXPECT_EQ(Run("xmllint --html --noout '" + file + "'", out), 0) << out;
    EXPECT_EQ(out, "");
    std::remove(file.c_str());
  }
  std::string txt;
  ASSERT_TRUE(ExportReport(r, retTXT, txt, error)) << error;
  EXPECT_EQ(txt.find("PNG"), std::string::npos);
  EXPECT_NE(txt.find("položka 2"), std::string::npos);
  // The PDF holds the two images.
  if (Have("pdfimages")) {
    const std::string pdf = Temp(".pdf");
    ASSERT_TRUE(ExportReportFile(r, retPDF, pdf, error)) << error;
    std::string out;
    ASSERT_EQ(Run("pdfimages -list " + pdf, out), 0) << out;
    int images = 0;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) images += l.find(" image ") != std::string::npos;
    EXPECT_EQ(images, 2) << out;
    std::remove(pdf.c_str());
  }
}

TEST_F(ReportPictures, TheDocumentPageShowsTheApplicationsPictureOfEachDocument) {
  Ref<IjivTable> docs = Open("Docs", MakeJivFields({TjivField::Make("DocId", "", jivInt32, 0, fmData, "Dokument"),
                                                    TjivField::Make("Caption", "", jivAnsiString, 64, fmData, "Popis"),
                                                    TjivField::Make("SourceName", "", jivAnsiString, 64, fmData, "Soubor")}),
                             {TjivIndex::Make("DocId", "DocId", "Podle čísla", true, true, false, false)});
  ASSERT_TRUE(docs);
  for (int i = 1; i <= 3; ++i) {
    vizertest::TRec r(docs);
    r.Set("DocId", i);
    r.Set("Caption", "dokument " + std::to_string(i));
    r.Set("SourceName", "foto" + std::to_string(i) + ".png");
    ASSERT_TRUE(docs->RecordAdd(r.data()));
    docs->RecordNullDynFields(r.data());
  }
  std::vector<std::string> asked;
  for (const char* res : {"DOC_PORTRAIT", "DOC_LANDSCAPE"}) {
    TReportArgs a = Args();
    a.GroupName = "DocumentSite";
    a.DataSource = docs;
    a.OnUserFunction = [&](const std::string& Name, const std::vector<std::string>& Args) {
      asked.push_back(Name + "(" + (Args.empty() ? "" : Args[0]) + ")");
      return Args.size() == 1 && Args[0] == "2" ? Png(30, 30, Qt::green) : std::string();
    };
    std::unique_ptr<TReportEngine> engine;
    TPreparedReport r;
    ASSERT_TRUE(Prepare(FactoryTemplate(res), a, engine, r)) << res;
    ASSERT_EQ(r.PageCount(), 3) << "one document a page";
    EXPECT_EQ(r.PageWidth > r.PageHeight, std::string(res) == "DOC_LANDSCAPE");
    for (int p = 0; p < 3; ++p) {
      const TReportItem* pic = nullptr;
      std::string caption;
      const std::shared_ptr<const TReportPage> laid = r.Page(p);
      for (const TReportItem& i : laid->Items) {
        if (i.Picture) pic = &i;
        if (i.Object->Name == "Popis") caption = i.Text;
      }
      ASSERT_TRUE(pic) << p;
      EXPECT_EQ(caption, "dokument " + std::to_string(p + 1));
      EXPECT_EQ(pic->PictureBytes().empty(), p != 1) << p;
      // The picture takes most of the page.
      EXPECT_GT(pic->Width * pic->Height, 0.5 * r.PageWidth * r.PageHeight) << res;
    }
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"DOCUMENT_PICTURE(1)", "DOCUMENT_PICTURE(2)", "DOCUMENT_PICTURE(3)",
                                             "DOCUMENT_PICTURE(1)", "DOCUMENT_PICTURE(2)", "DOCUMENT_PICTURE(3)"}));
}

TEST_F(ReportPictures, TilesFillEachRowLeftToRightAndThePagesDownward) {
  TReportArgs a = Args();
  a.GroupName = "StreetLap";
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(FactoryTemplate("STREETLAP_TILE"), a, engine, r));
  const TReportBand* data = engine->Template().Band(rbMasterData);
  ASSERT_TRUE(data);
  ASSERT_EQ(data->Columns, 3);
  const double tile = engine->Template().ContentWidth() / 3;
  // The value of "Číslo" of each record, where it stands.
  struct TAt {
    int Page;
    double Left, Top;
  };
  std::map<int, TAt> where;
  for (std::size_t p = 0; p < static_cast<std::size_t>(r.PageCount()); ++p)
    for (const TReportItem& i : r.Page(p)->Items) {
      EXPECT_LE(i.Left + i.Width, r.PageWidth - 10 + 1e-6);
      EXPECT_LE(i.Top + i.Height, r.PageHeight - 10 + 1e-6);
      // The value, not its bold caption.
      if (i.Band == rbMasterData && i.Object->Name == "Číslo" && !i.Object->Font.Bold)
        where[std::stoi(i.Text)] = {static_cast<int>(p), i.Left, i.Top};
    }
  ASSERT_EQ(where.size(), static_cast<std::size_t>(RowCount));
  for (int k = 1; k < RowCount; ++k) {
    const TAt& x = where[k];
    const TAt& y = where[k + 1];
    if (k % 3 != 0) {
      EXPECT_EQ(y.Page, x.Page) << k;
      EXPECT_DOUBLE_EQ(y.Top, x.Top) << k;
      EXPECT_NEAR(y.Left - x.Left, tile, 1e-6) << k;
    } else {
      EXPECT_NEAR(x.Left - where[k - 2].Left, 2 * tile, 1e-6) << k;
      EXPECT_TRUE(y.Page == x.Page + 1 || (y.Page == x.Page && y.Top > x.Top)) << k;
    }
  }
  const int rowsPerPage = static_cast<int>(std::count_if(where.begin(), where.end(), [&](const auto& w) {
    return w.second.Page == 1 && (w.first - 1) % 3 == 0;
  }));
  EXPECT_GT(rowsPerPage, 3);
  EXPECT_EQ(r.Rows().size(), static_cast<std::size_t>(RowCount));
}

TEST_F(ReportPictures, TheReaderKeepsPicturesAndTilesAndRefusesThoseThatDoNotFit) {
  const std::string head = R"(<?xml version="1.0"?><report title="t"><page width="210" height="297" left="10" top="10" right="10" bottom="10"/>)";
  struct TCase {
    const char* What;
    std::string Band;
    bool Ok;
  };
  const std::vector<TCase> cases = {
      {"a picture", R"(<band kind="masterdata" height="30"><picture name="P" left="0" top="0" width="40" height="30" frame="15" text="[Data.Picture]"/></band>)", true},
      {"tiles", R"(<band kind="masterdata" height="30" columns="4"><text name="T" left="0" top="0" width="47" height="5" text="[Data.Name]"/></band>)", true},
      {"a tile's object wider than the tile", R"(<band kind="masterdata" height="30" columns="4"><text name="T" left="0" top="0" width="48" height="5" text="x"/></band>)", false},
      {"no columns", R"(<band kind="masterdata" height="30" columns="0"/>)", false},
      {"too many columns", R"(<band kind="masterdata" height="30" columns="17"/>)", false},
      {"columns that are no number", R"(<band kind="masterdata" height="30" columns="3x"/>)", false},
      {"columns of a page header", R"(<band kind="pageheader" height="30" columns="2"/>)", false},
      {"a picture outside its band", R"(<band kind="masterdata" height="30"><picture name="P" left="0" top="10" width="40" height="30" text="[Data.Picture]"/></band>)", false},
      {"a picture whose expression does not read", R"(<band kind="masterdata" height="30"><picture name="P" left="0" top="0" width="40" height="30" text="[Data."/></band>)", false},
  };
  for (const TCase& c : cases) {
    TReportTemplate t;
    std::string error;
    const bool ok = ReportTemplateFromXml(head + c.Band + "</report>", t, error);
    EXPECT_EQ(ok, c.Ok) << c.What << ": " << error;
    if (!ok) {
      EXPECT_FALSE(error.empty()) << c.What;
      continue;
    }
    // Written and read again, it is the same.
    TReportTemplate back;
    ASSERT_TRUE(ReportTemplateFromXml(ReportTemplateToXml(t), back, error)) << c.What << ": " << error;
    EXPECT_EQ(back, t) << c.What;
  }
}

// A picture that many rows show is held once in the prepared report and decoded once while its
// pages are drawn, however often they are drawn; distinct pictures each keep their bytes.
TEST_F(ReportPictures, ARepeatedPictureIsHeldAndDecodedOnce) {
  const std::string tree = Png(60, 40, Qt::darkGreen), bush = Png(40, 60, Qt::darkYellow);
  std::vector<std::string> pictures;
  for (int i = 0; i < 60; ++i) pictures.push_back(i % 10 == 9 ? bush : tree);
  Ref<IjivTable> book = CodeBook(pictures, "Repeated");
  TReportArgs a = Args();
  a.GroupName = "CodeBook";
  a.DataSource = book;
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(Prepare(FactoryTemplate("CODEBOOK_PICT"), a, engine, r));
  ASSERT_GT(r.PageCount(), 1);
  std::set<const TReportPictureBytes*> held;
  int items = 0;
  for (int pi = 0; pi < r.PageCount(); ++pi)
    for (const TReportItem& i : r.Page(pi)->Items)
      if (i.Picture) {
        ++items;
        ASSERT_TRUE(i.Bytes);
        EXPECT_TRUE(i.Text.empty());
        held.insert(i.Bytes.get());
        EXPECT_TRUE(i.PictureBytes() == tree || i.PictureBytes() == bush);
      }
  EXPECT_EQ(items, 60);
  EXPECT_EQ(held.size(), 2u);
  const int before = ReportImageDecodes();
  QImage page(static_cast<int>(r.PageWidth * 2), static_cast<int>(r.PageHeight * 2), QImage::Format_RGB32);
  for (int round = 0; round < 2; ++round)
    for (int p = 0; p < static_cast<int>(r.PageCount()); ++p) {
      page.fill(Qt::white);
      QPainter painter(&page);
      DrawReportPage(painter, r, p, 2);
    }
  EXPECT_EQ(ReportImageDecodes() - before, 2);
}

// Past the report's memory for pictures their bytes go into its spool file: each comes back whole
// when drawn, a repeated one is still held once, and the pages are drawn as from memory. A budget
// of nothing spools every picture; the default keeps these few in memory.
TEST_F(ReportPictures, PicturesPastTheReportsMemoryComeBackWholeFromItsSpool) {
  std::vector<std::string> pictures;
  for (int i = 0; i < 24; ++i)
    pictures.push_back(i % 6 == 5 ? pictures[0] : Png(30 + i, 50 - i, QColor::fromHsv(i * 15, 200, 200)));
  Ref<IjivTable> book = CodeBook(pictures, "Spooled");
  TReportArgs a = Args();
  a.GroupName = "CodeBook";
  a.DataSource = book;
  TReportTemplate t;
  std::string error;
  ASSERT_TRUE(ReportTemplateFromXml(FactoryTemplate("CODEBOOK_PICT"), t, error)) << error;
  struct TCase {
    std::size_t Memory;
    int InMemory;  // of the 20 distinct pictures; -1: some, not all
  };
  const std::size_t three = pictures[0].size() + pictures[1].size() + pictures[2].size();
  std::vector<QImage> drawn[3];
  const TCase cases[] = {{TReportEngine::DefaultPictureMemory, 20}, {0, 0}, {three, -1}};
  for (std::size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(cases[c].Memory);
    TReportEngine engine(t, a);
    engine.SetPictureMemory(cases[c].Memory);
    TPreparedReport r;
    ASSERT_TRUE(engine.Prepare(r, error)) << error;
    std::set<const TReportPictureBytes*> held;
    int items = 0, inMemory = 0;
    for (int pi = 0; pi < r.PageCount(); ++pi)
      for (const TReportItem& i : r.Page(pi)->Items)
        if (i.Picture) {
          ASSERT_TRUE(i.Bytes);
          EXPECT_EQ(i.PictureBytes(), pictures[static_cast<std::size_t>(items)]) << items;
          if (held.insert(i.Bytes.get()).second) inMemory += i.Bytes->InMemory();
          ++items;
        }
    EXPECT_EQ(items, 24);
    EXPECT_EQ(held.size(), 20u);
    if (cases[c].InMemory >= 0) {
      EXPECT_EQ(inMemory, cases[c].InMemory);
    } else {
      EXPECT_GT(inMemory, 0);
      EXPECT_LT(inMemory, 20);
    }
    for (int p = 0; p < static_cast<int>(r.PageCount()); ++p) {
      QImage page(static_cast<int>(r.PageWidth * 2), static_cast<int>(r.PageHeight * 2), QImage::Format_RGB32);
      page.fill(Qt::white);
      QPainter painter(&page);
      DrawReportPage(painter, r, p, 2);
      painter.end();
      drawn[c].push_back(page);
    }
  }
  ASSERT_FALSE(drawn[0].empty());
  for (std::size_t c = 1; c < 3; ++c) {
    ASSERT_EQ(drawn[c].size(), drawn[0].size());
    for (std::size_t p = 0; p < drawn[0].size(); ++p) EXPECT_EQ(drawn[c][p], drawn[0][p]) << c << " " << p;
  }
}

}  // namespace
}  // namespace korvi
