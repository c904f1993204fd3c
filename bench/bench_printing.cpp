// A list of 10 000 records printed to PDF by the report engine (the factory list template read,
// the records read from a dBase table, the texts laid out on pages and drawn into QPdfWriter),
// against Qt alone drawing the same texts and frame lines at the same places into QPdfWriter.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <filesystem>
#include <memory>

#include "bench/QtBenchMain.h"
#include "dbaccess/JIV.h"
#include "dbaccess/JIV_DBF.h"
#include "printing/F_ReportHost.h"
#include "printing/R_ReportOutput.h"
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
    pages = static_cast<int>(report.Pages.size());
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
  for (const TReportPage& p : report.Pages) {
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

}  // namespace
}  // namespace korvi

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv, [] { korvi::Slot().reset(); });
}
