// A list of 10 000 records printed to PDF by the report engine (the factory list template read,
// the records read from a dBase table, the texts laid out on pages and drawn into QPdfWriter),
// against Qt alone drawing the same texts and frame lines at the same places into QPdfWriter.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>

#include "bench/QtBenchMain.h"
#include "dbaccess/JIV.h"
#include "dbaccess/JIV_DBF.h"
#include "dbaccess/JIV_Vizer4.h"
#include "printing/F_ReportHost.h"
#include "printing/R_ReportEngine.h"
#include "printing/R_ReportOutput.h"
#include "printing/R_ReportTemplate.h"
#include "ui/R_Res.h"

namespace korvi {
namespace {

constexpr int kRows = 10000;

struct TFixture {
  std::string Folder;
  Ref<TjivManager> Mgr;
  Ref<IjivTable> Table;
  std::string Template;
  ~TFixture() {
    Table = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
};

std::unique_ptr<TFixture>& Slot() {
  static std::unique_ptr<TFixture> f;
  return f;
}

TFixture* Fixture() {
  if (Slot()) return Slot().get();
  auto f = std::make_unique<TFixture>();
  f->Folder = (std::filesystem::temp_directory_path() / ("korvi_bench_printing_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(f->Folder);
  RegisterJivDBF();
  f->Mgr = MakeRef<TjivManager>();
  TjivSessionConfig cfg;
  cfg.Name = "dbf";
  cfg.DBType = stDBF;
  f->Mgr->SessionAdd(cfg);
  Ref<IjivSession> s = f->Mgr->SessionOpen("dbf");
  if (!s || !s->DatabaseCreate("DATA", {TVariant(f->Folder)})) return nullptr;
  const TjivFields fields = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                                           TjivField::Make("Name", "", jivAnsiString, 40, fmData, "Název"),
                                           TjivField::Make("Height", "", jivWord16, 0, fmData, "Výška"),
                                           TjivField::Make("Place", "", jivAnsiString, 40, fmData, "Stanoviště")});
  f->Table = f->Mgr->TableOpen("dbf", "DATA", "Stromy", "", fields, {}, EmptyJivTableInfo, {ooCanCreate}, nullptr, nullptr);
  if (!f->Table) return nullptr;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(f->Table->GetRecordSize()), 0);
  for (int i = 1; i <= kRows; ++i) {
    f->Table->RecordNull(rec.data());
    f->Table->SetValue(rec.data(), "Id", TjivValue(i));
    f->Table->SetValue(rec.data(), "Name", TjivValue(std::string("lípa malolistá ") + std::to_string(i)));
    f->Table->SetValue(rec.data(), "Height", TjivValue(3 + i % 20));
    f->Table->SetValue(rec.data(), "Place", TjivValue(std::string("park u školy, řada ") + std::to_string(i % 40)));
    if (!f->Table->RecordAdd(rec.data())) return nullptr;
    f->Table->RecordNullDynFields(rec.data());
  }
  if (!LoadResourceBytes("REPORT_LIST", RT_RCDATA, f->Template)) return nullptr;
  Slot() = std::move(f);
  return Slot().get();
}

TReportArgs Args(TFixture& F) {
  TReportArgs a;
  a.GroupName = "Stromy";
  a.DataSource = F.Table;
  a.Variables = {{"Seznam", "Název seznamu", "Solitérní stromy"}, {"Seznam", "Filtr seznamu", ""},
                 {"Seznam", "Třídění seznamu", ""}};
  return a;
}

// Both sides write the whole document into memory and end it; the pages are A4 at 300 dpi.
void BM_List10000Pdf(benchmark::State& state) {
  TFixture* f = Fixture();
  if (!f) {
    state.SkipWithError("the fixture table was not made");
    return;
  }
  const TReportArgs args = Args(*f);
  std::size_t bytes = 0;
  int pages = 0;
  for (auto _ : state) {
    std::unique_ptr<TReportEngine> engine;
    TPreparedReport report;
    std::string error, pdf;
    if (!TReportHost::PrepareReport(args, f->Template, engine, report, error) ||
        !ExportReport(report, retPDF, pdf, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    bytes = pdf.size();
    pages = static_cast<int>(report.PageCount());
  }
  state.counters["pages"] = pages;
  state.counters["bytes"] = static_cast<double>(bytes);
}

struct TDrawn {
  QRectF Rect;
  QString Text;
  QFont Font;
  int Flags = 0;
  int Frame = 0;
};

void BM_List10000Pdf_Qt(benchmark::State& state) {
  TFixture* f = Fixture();
  if (!f) {
    state.SkipWithError("the fixture table was not made");
    return;
  }
  // The same texts at the same places, taken once from a laid out report (not timed).
  const TReportArgs args = Args(*f);
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport report;
  std::string error;
  if (!TReportHost::PrepareReport(args, f->Template, engine, report, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const double pxPerMm = 300 / 25.4;
  std::vector<std::vector<TDrawn>> pages;
  for (int pi = 0; pi < report.PageCount(); ++pi) {
    const std::shared_ptr<const TReportPage> laid = report.Page(pi);
    const TReportPage& p = *laid;
    pages.emplace_back();
    for (const TReportItem& i : p.Items) {
      TDrawn d;
      d.Rect = QRectF(i.Left * pxPerMm, i.Top * pxPerMm, i.Width * pxPerMm, i.Height * pxPerMm);
      d.Text = QText(i.Text);
      d.Font = QFont(QText(i.Object->Font.Name));
      d.Font.setPointSizeF(i.Object->Font.Size);
      d.Font.setBold(i.Object->Font.Bold);
      d.Font.setItalic(i.Object->Font.Italic);
      d.Flags = (i.Object->Align == raRight ? Qt::AlignRight : i.Object->Align == raCenter ? Qt::AlignHCenter : Qt::AlignLeft) |
                Qt::AlignVCenter;
      d.Frame = i.Object->Frame;
      pages.back().push_back(d);
    }
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(report.PageWidth, report.PageHeight), QPageSize::Millimeter),
                                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter(&pdf);
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * pxPerMm);
    painter.setPen(pen);
    const QFont* font = nullptr;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      if (p) pdf.newPage();
      for (const TDrawn& d : pages[p]) {
        if (d.Frame) painter.drawRect(d.Rect);
        // A font is set when it changes, as the report engine does.
        if (!font || !(*font == d.Font)) {
          painter.setFont(d.Font);
          font = &d.Font;
        }
        painter.drawText(d.Rect.adjusted(0.5 * pxPerMm, 0, -0.5 * pxPerMm, 0), d.Flags, d.Text);
      }
    }
    painter.end();
    bytes = static_cast<std::size_t>(data.size());
  }
  state.counters["pages"] = static_cast<double>(pages.size());
  state.counters["bytes"] = static_cast<double>(bytes);
}

// aim: 1.5
BENCHMARK(BM_List10000Pdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_List10000Pdf_Qt)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- memory: a list of 10 000 records with a picture each ---------------------------------------
// The code book's list with pictures (its factory template, a picture 50 × 30 mm per row) over
// 10 000 records of a dBase table, each with a picture of its own (a PNG of 128 × 128 pixels of
// noise, about 49 kB: 490 MB of pictures), prepared (its records counted) and printed into a PDF
// file, each page laid out as it is printed. Run alone in its process
// (--benchmark_filter=BM_ListPictures10000): the counter peak_rss_mb is the process's peak resident
// memory (VmHWM) after the print, prepared_peak_mb the peak once the records are counted. The
// argument 1 keeps every picture in memory as the reports did before their pictures had a spool
// file, to compare.

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

constexpr int kPictureRows = 10000;

struct TPictureFixture {
  std::string Folder;
  Ref<TjivManager> Mgr;
  Ref<IjivTable> Table;
  std::string Template;
  double PictureBytes = 0;
  ~TPictureFixture() {
    Table = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
};

std::unique_ptr<TPictureFixture> MakePictureFixture() {
  auto f = std::make_unique<TPictureFixture>();
  f->Folder = (std::filesystem::temp_directory_path() / ("korvi_bench_pictures_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(f->Folder);
  // The embedded engine (dBase files hold no pictures), its cache held to 64 MB.
  RegisterJivVizer4();
  f->Mgr = MakeRef<TjivManager>();
  TjivSessionConfig cfg;
  cfg.Name = "eng";
  cfg.DBType = stVizer4;
  cfg.ConnType = ctLocalServer;
  cfg.Params = "MaxRAM=64";
  f->Mgr->SessionAdd(cfg);
  Ref<IjivSession> s = f->Mgr->SessionOpen("eng");
  if (!s || !s->DatabaseCreate("DATA", {TVariant(f->Folder)})) return nullptr;
  const TjivFields fields = MakeJivFields({TjivField::Make("Code", "", jivInt32, 0, fmData, "Kód"),
                                           TjivField::Make("Text", "", jivAnsiString, 40, fmData, "Text"),
                                           TjivField::Make("Picture", "", jivPicture, 0, fmData, "Obrázek")});
  f->Table = f->Mgr->TableOpen("eng", "DATA", "Obrazky", "", fields,
                               {TjivIndex::Make("Code", "Code", "Podle kódu", true, true, false, false)}, EmptyJivTableInfo,
                               {ooCanCreate}, nullptr, nullptr);
  if (!f->Table) return nullptr;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(f->Table->GetRecordSize()), 0);
  std::mt19937 random(7);
  QImage img(128, 128, QImage::Format_RGB32);
  for (int i = 1; i <= kPictureRows; ++i) {
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    f->PictureBytes += static_cast<double>(png.size());
    f->Table->RecordNull(rec.data());
    f->Table->SetValue(rec.data(), "Code", TjivValue(i));
    f->Table->SetValue(rec.data(), "Text", TjivValue(std::string("obrázek ") + std::to_string(i)));
    Ref<IStreamAdapter> st = NewMemoryIStream();
    st->GetStream()->WriteBuffer(png.constData(), static_cast<std::int64_t>(png.size()));
    st->SetPosition(0);
    f->Table->SetValue(rec.data(), "Picture", TjivValue(Ref<IStream>(st)));
    if (!f->Table->RecordAdd(rec.data())) return nullptr;
    f->Table->RecordNullDynFields(rec.data());
  }
  if (!LoadResourceBytes("CODEBOOK_PICT", RT_RCDATA, f->Template)) return nullptr;
  return f;
}

void BM_ListPictures10000(benchmark::State& state) {
  std::unique_ptr<TPictureFixture> f = MakePictureFixture();
  if (!f) {
    state.SkipWithError("the fixture table was not made");
    return;
  }
  TReportArgs args;
  args.GroupName = "CodeBook";
  args.DataSource = f->Table;
  const long before = PeakResidentKb();
  long prepared = 0;
  int pages = 0;
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    TReportTemplate t;
    std::string error;
    if (!ReportTemplateFromXml(f->Template, t, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    TReportEngine engine(t, args);
    if (state.range(0) == 1) engine.SetPictureMemory(std::numeric_limits<std::size_t>::max());
    TPreparedReport report;
    const std::string pdf = f->Folder + "/obrazky.pdf";
    if (!engine.Prepare(report, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    prepared = PeakResidentKb();
    if (!ExportReportFile(report, retPDF, pdf, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    pages = static_cast<int>(report.PageCount());
    bytes = std::filesystem::file_size(pdf);
  }
  state.counters["pages"] = pages;
  state.counters["pdf_mb"] = static_cast<double>(bytes) / (1 << 20);
  state.counters["pictures_mb"] = f->PictureBytes / (1 << 20);
  state.counters["fixture_peak_mb"] = static_cast<double>(before) / 1024;
  state.counters["prepared_peak_mb"] = static_cast<double>(prepared) / 1024;
  state.counters["peak_rss_mb"] = static_cast<double>(PeakResidentKb()) / 1024;
}

BENCHMARK(BM_ListPictures10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace korvi

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv, [] { korvi::Slot().reset(); });
}
