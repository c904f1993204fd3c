#include "printing/R_ReportEngine.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <unordered_map>

#include <unistd.h>

#include "dbaccess/tables/S_JIVFile.h"
#include "printing/R_ReportExpr.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// Stands for the page count until the last page is laid out.
const std::string TotalPagesMark = "\x01TotalPages\x01";

std::string NowText(const char* Form) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, Form, &tm);
  return buf;
}

void ReplaceAll(std::string& Text, const std::string& What, const std::string& By) {
  for (std::size_t p = Text.find(What); p != std::string::npos; p = Text.find(What, p + By.size()))
    Text.replace(p, What.size(), By);
}

struct TObjectExpr {
  const TReportText* Object;
  TReportTextParts Parts;
  bool Plain;  // literal text only
};

struct TBandExpr {
  const TReportBand* Band = nullptr;
  std::vector<TObjectExpr> Objects;
};

}  // namespace

bool IsReportBuiltInVariable(const std::string& Name) {
  for (const char* n : {"Page", "TotalPages", "Line", "Date", "Time", "Title"})
    if (AnsiSameText(Name, n)) return true;
  return false;
}

class TReportPictureSpool {
public:
  TReportPictureSpool() : FFile(std::tmpfile()) {}
  ~TReportPictureSpool() {
    if (FFile) std::fclose(FFile);
  }
  TReportPictureSpool(const TReportPictureSpool&) = delete;
  TReportPictureSpool& operator=(const TReportPictureSpool&) = delete;
  bool Valid() const { return FFile != nullptr; }
  // Appends Bytes; false when the file takes them not whole.
  bool Append(const std::string& Bytes, std::uint64_t& Offset) {
    if (!FFile) return false;
    Offset = FEnd;
    std::size_t done = 0;
    while (done < Bytes.size()) {
      const ssize_t n = pwrite(fileno(FFile), Bytes.data() + done, Bytes.size() - done, static_cast<off_t>(FEnd + done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    FEnd += Bytes.size();
    return true;
  }
  std::string Read(std::uint64_t Offset, std::size_t Size) const {
    std::string out(Size, '\0');
    std::size_t done = 0;
    while (FFile && done < Size) {
      const ssize_t n = pread(fileno(FFile), out.data() + done, Size - done, static_cast<off_t>(Offset + done));
      if (n <= 0) return {};
      done += static_cast<std::size_t>(n);
    }
    return done == Size ? out : std::string();
  }

private:
  std::FILE* FFile;
  std::uint64_t FEnd = 0;
};

std::string TReportPictureBytes::Read() const { return FSpool ? FSpool->Read(FOffset, FSize) : FBytes; }

TReportEngine::TReportEngine(const TReportTemplate& Template, const TReportArgs& Args)
    : FTemplate(Template), FArgs(Args) {
  ExpandAutoColumns();
}

void TReportEngine::ExpandAutoColumns() {
  TReportBand* data = FTemplate.Band(rbMasterData);
  if (!data || !data->AutoColumns || !FArgs.DataSource) return;
  std::vector<TReportColumn> columns = FArgs.Columns;
  if (columns.empty()) {
    const Ref<IjivDataSource>& ds = FArgs.DataSource;
    for (int i = 0; i < ds->GetFieldCount(); ++i) {
      TReportColumn c;
      c.Field = ds->GetField(i).Name;
      c.Caption = ds->GetFieldCaption(i);
      if (c.Caption.empty()) c.Caption = c.Field;
      columns.push_back(c);
    }
  }
  if (columns.empty()) return;
  if (data->Columns > 1) {
    // Tiles: each record a box of lines "caption  value", one line per column, as many of the
    // list's columns as a tile of a page can show.
    constexpr double LineMm = 4.5;
    constexpr std::size_t MaxLines = 40;
    const double tile = FTemplate.ContentWidth() / data->Columns;
    const std::size_t n = std::min(columns.size(), MaxLines);
    data->Objects.clear();
    data->Height = LineMm * static_cast<double>(n) + 3;
    TReportText box;
    box.Name = "Dlaždice";
    box.Left = 0.5;
    box.Top = 0.5;
    box.Width = tile - 1;
    box.Height = data->Height - 1;
    box.Frame = rfAll;
    data->Objects.push_back(box);
    for (std::size_t i = 0; i < n; ++i) {
      TReportText cap;
      cap.Name = columns[i].Caption;
      cap.Left = 1;
      cap.Top = 1.5 + LineMm * static_cast<double>(i);
      cap.Width = tile * 0.4 - 1;
      cap.Height = LineMm;
      cap.Font.Size = 7;
      cap.Font.Bold = true;
      cap.Text = ReportTextToString(TReportTextParts{TReportTextPart{false, columns[i].Caption, {}}});
      data->Objects.push_back(cap);
      TReportText val = cap;
      val.Left = tile * 0.4;
      val.Width = tile * 0.6 - 1.5;
      val.Font.Size = 8;
      val.Font.Bold = false;
      TReportTextParts ref(1);
      ref[0].IsExpr = true;
      ref[0].Expr.Kind = TReportExpr::ekRef;
      ref[0].Expr.Source = ReportMainDataSource;
      ref[0].Expr.Value = columns[i].Field;
      val.Text = ReportTextToString(ref);
      data->Objects.push_back(val);
    }
    return;
  }
  // A column without a width gets the average of the others'.
  double given = 0;
  int counted = 0;
  for (const TReportColumn& c : columns)
    if (c.Width > 0) {
      given += c.Width;
      ++counted;
    }
  const double even = counted ? given / counted : 10;
  auto widthOf = [&](const TReportColumn& c) { return c.Width > 0 ? c.Width : even; };
  const double width = FTemplate.ContentWidth();
  // The list's widths are screen pixels: at 96 per inch a column keeps on paper about the room it
  // had on the screen, and never less than a readable minimum. Columns that do not fit the page
  // beside each other go on further lines of the same record (each line filling the width), so
  // that a list of forty columns prints every value readable instead of forty cut slivers.
  constexpr double MmPerPixel = 25.4 / 96, MinColumnMm = 12;
  // The caption in its bold 9 points, with the cell's inner margins, must stand whole too.
  // Measured at an em of 900 pixels, whatever the screen's resolution, then scaled to 9 points.
  QFont bold(QString::fromStdString(TReportFont{}.Name));
  bold.setPixelSize(900);
  bold.setBold(true);
  const QFontMetricsF metrics(bold);
  constexpr double MmPerUnit = 9 * 25.4 / 72 / 900;
  std::vector<double> natural(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const double caption = metrics.horizontalAdvance(QString::fromStdString(columns[i].Caption)) * MmPerUnit + 2;
    natural[i] = std::max({widthOf(columns[i]) * MmPerPixel, MinColumnMm, caption});
  }
  // One caption row over one row of cells, in the list's order and proportions. A list a little
  // wider than the page is scaled to it (its letters with it, down to 70 %); a wider one is cut
  // into groups of whole columns, each filling the page's width, printed on pages of their own
  // one group after the other, every group with its own captions.
  constexpr double ShrinkMin = 0.7;
  double total = 0;
  for (double n : natural) total += n;
  std::vector<std::vector<std::size_t>> groups(1);
  double fontScale = 1;
  if (total <= width / ShrinkMin) {
    for (std::size_t i = 0; i < columns.size(); ++i) groups[0].push_back(i);
    fontScale = std::min(1.0, width / total);
  } else {
    double used = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (!groups.back().empty() && used + natural[i] > width) {
        groups.emplace_back();
        used = 0;
      }
      groups.back().push_back(i);
      used += natural[i];
    }
  }
  const double rowHeight = std::max(data->Height, 4.0);
  // The captions stand at the bottom of the page header, which grows by their row.
  TReportBand* header = FTemplate.Band(rbPageHeader);
  if (!header) {
    TReportBand h;
    h.Kind = rbPageHeader;
    h.Height = 0;
    FTemplate.Bands.insert(FTemplate.Bands.begin(), h);
    header = FTemplate.Band(rbPageHeader);
    data = FTemplate.Band(rbMasterData);
  }
  const double headerTop = header->Height;
  header->Height += rowHeight;
  data->Objects.clear();
  data->Height = rowHeight;
  const double fontSize = std::max(1.0, std::round(9 * fontScale * 2) / 2);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    double sum = 0;
    for (std::size_t i : groups[g]) sum += natural[i];
    double left = 0;
    for (std::size_t k = 0; k < groups[g].size(); ++k) {
      const TReportColumn& c = columns[groups[g][k]];
      double w = width * natural[groups[g][k]] / sum;
      if (k + 1 == groups[g].size()) w = width - left;  // no rounding gap at the right edge
      TReportText cap;
      cap.Name = c.Caption;
      cap.Left = left;
      cap.Top = headerTop;
      cap.Width = w;
      cap.Height = rowHeight;
      cap.Font.Bold = true;
      cap.Font.Size = fontSize;
      cap.Frame = rfAll;
      cap.ColumnPage = groups.size() > 1 ? static_cast<int>(g) : -1;
      // The caption is literal text: a "[" in it is no expression.
      TReportTextParts lit{TReportTextPart{false, c.Caption, {}}};
      cap.Text = ReportTextToString(lit);
      header->Objects.push_back(cap);
      TReportText cell = cap;
      cell.Top = 0;
      cell.Font.Bold = false;
      cell.Align = c.Alignment == 1 ? raRight : c.Alignment == 2 ? raCenter : raLeft;
      TReportTextParts ref(1);
      ref[0].IsExpr = true;
      ref[0].Expr.Kind = TReportExpr::ekRef;
      ref[0].Expr.Source = ReportMainDataSource;
      ref[0].Expr.Value = c.Field;
      cell.Text = ReportTextToString(ref);
      data->Objects.push_back(cell);
      left += w;
    }
  }
}

bool TReportEngine::Prepare(TPreparedReport& Report, std::string& Error) {
  Report = TPreparedReport();
  Report.Title = FTemplate.Title;
  Report.PageWidth = FTemplate.PageWidth;
  Report.PageHeight = FTemplate.PageHeight;
  if (!CheckReportTemplate(FTemplate, Error)) return false;

  // Every text is read once.
  TBandExpr bands[ReportBandKindCount];
  for (int k = 0; k < ReportBandKindCount; ++k) {
    const TReportBand* b = FTemplate.Band(static_cast<TReportBandKind>(k));
    if (!b) continue;
    bands[k].Band = b;
    for (const TReportText& o : b->Objects) {
      TObjectExpr e{&o, {}, true};
      if (!ParseReportText(o.Text, e.Parts, Error)) return false;
      for (const TReportTextPart& p : e.Parts) e.Plain = e.Plain && !p.IsExpr;
      bands[k].Objects.push_back(std::move(e));
    }
  }
  if (const TBandExpr& d = bands[rbMasterData]; d.Band) {
    std::vector<const TReportText*> order;
    for (const TReportText& o : d.Band->Objects)
      if (!o.Picture) order.push_back(&o);
    std::stable_sort(order.begin(), order.end(), [](const TReportText* a, const TReportText* b) {
      return a->ColumnPage != b->ColumnPage ? a->ColumnPage < b->ColumnPage : a->Left < b->Left;
    });
    for (const TReportText* o : order) Report.Header.push_back(o->Name);
  }

  // The values a text may name.
  const Ref<IjivDataSource>& main = FArgs.DataSource;
  const void* current = nullptr;  // the main source's record being laid out
  int page = 0, line = 0;
  std::map<std::string, int> fieldIndex;  // "source\nfield" -> index
  std::map<std::string, std::vector<std::uint8_t>> others;  // the further sources' current records
  for (const TReportDataSource& s : FArgs.DataSources) {
    if (!s.DataSource) continue;
    std::vector<std::uint8_t>& rec = others[AnsiUpperCase(s.Name)];
    rec.assign(static_cast<std::size_t>(s.DataSource->GetRecordSize()), 0);
    s.DataSource->RecordNull(rec.data());
    if (!s.DataSource->RecordRead(rec.data(), false)) s.DataSource->RecordNull(rec.data());
  }
  const std::string date = NowText("%d.%m.%Y"), time = NowText("%H:%M:%S");
  // While a picture is evaluated, a picture or BLOB field gives its bytes instead of its text.
  bool pictureBytes = false;
  TReportEvalContext ctx;
  ctx.Field = [&](const std::string& Source, const std::string& Field, std::string& Value) {
    Ref<IjivDataSource> ds;
    const void* rec = nullptr;
    if (AnsiSameText(Source, ReportMainDataSource)) {
      ds = main;
      rec = current;
    } else {
      for (const TReportDataSource& s : FArgs.DataSources)
        if (AnsiSameText(s.Name, Source)) ds = s.DataSource;
      auto it = others.find(AnsiUpperCase(Source));
      if (it != others.end()) rec = it->second.data();
    }
    if (!ds || !rec) return false;
    const std::string key = Source + "\n" + Field;
    auto it = fieldIndex.find(key);
    if (it == fieldIndex.end()) it = fieldIndex.emplace(key, ds->FieldIndex(Field)).first;
    if (it->second < 0) return false;
    if (pictureBytes && JivIsStreamType(ds->GetField(it->second).DataType)) {
      const TjivValue v = ds->GetTrueValue(rec, it->second);
      Value.clear();
      if (v.IsStream()) {
        // From the stream's start, whatever its reader left its position at; at most 64 MB.
        const Ref<IStream>& st = v.Stream();
        st->Seek(0, 0, nullptr);
        char buf[65536];
        std::uint32_t got = 0;
        while (st->Read(buf, sizeof buf, &got) >= 0 && got > 0 && Value.size() < (64u << 20)) Value.append(buf, got);
      } else if (v.IsBytes()) {
        const TBytes b = v.AsBytes();
        Value.assign(b.begin(), b.end());
      } else if (v.IsString()) {
        Value = v.AsString();
      }
      return true;
    }
    Value = ds->GetValueAsString(rec, it->second);
    return true;
  };
  ctx.Variable = [&](const std::string& Name, std::string& Value) {
    if (AnsiSameText(Name, "Page")) Value = std::to_string(page);
    else if (AnsiSameText(Name, "TotalPages")) Value = TotalPagesMark;
    else if (AnsiSameText(Name, "Line")) Value = std::to_string(line);
    else if (AnsiSameText(Name, "Date")) Value = date;
    else if (AnsiSameText(Name, "Time")) Value = time;
    else if (AnsiSameText(Name, "Title")) Value = FTemplate.Title;
    else {
      for (const TReportVariable& v : FArgs.Variables)
        if (AnsiSameText(v.Name, Name)) {
          Value = v.Value;
          return true;
        }
      return false;
    }
    return true;
  };
  ctx.Function = [&](const std::string& Name, const std::vector<std::string>& Args, std::string& Value) {
    if (!FArgs.OnUserFunction) return false;
    Value = FArgs.OnUserFunction(Name, Args);
    return true;
  };

  // The groups of a list wider than the page (one without).
  int slices = 1;
  for (int k = 0; k < ReportBandKindCount; ++k)
    for (const TObjectExpr& e : bands[k].Objects) slices = std::max(slices, e.Object->ColumnPage + 1);
  int slice = 0;
  std::size_t rowIndex = 0;
  std::unordered_map<std::size_t, std::vector<std::shared_ptr<const TReportPictureBytes>>> pictures;
  std::size_t picturesInMemory = 0;
  std::shared_ptr<TReportPictureSpool> spool;
  // A picture's bytes held once: in memory within the budget, then in the spool file.
  auto holdPicture = [&](std::string&& Bytes) -> std::shared_ptr<const TReportPictureBytes> {
    if (picturesInMemory + Bytes.size() > FPictureMemory) {
      if (!spool) spool = std::make_shared<TReportPictureSpool>();
      std::uint64_t offset = 0;
      if (spool->Valid() && spool->Append(Bytes, offset))
        return std::make_shared<const TReportPictureBytes>(spool, offset, Bytes.size());
    }
    picturesInMemory += Bytes.size();
    return std::make_shared<const TReportPictureBytes>(std::move(Bytes));
  };
  TBandExpr cur[ReportBandKindCount];
  const double left = FTemplate.MarginLeft;
  const double footerHeight = bands[rbPageFooter].Band ? bands[rbPageFooter].Band->Height : 0;
  const double footerTop = FTemplate.PageHeight - FTemplate.MarginBottom - footerHeight;
  double y = 0;
  bool usesTotal = false;

  // Places a band's objects at the height y, moved right by Shift (a tile's place in its row).
  auto placeAt = [&](const TBandExpr& B, bool DataRow, double Shift) {
    TReportPage& p = Report.Pages.back();
    std::vector<std::pair<double, std::string>> row;
    for (const TObjectExpr& e : B.Objects) {
      TReportItem item;
      item.Left = left + Shift + e.Object->Left;
      item.Top = y + e.Object->Top;
      item.Width = e.Object->Width;
      item.Height = e.Object->Height;
      item.Object = e.Object;
      item.Band = B.Band->Kind;
      item.Picture = e.Object->Picture;
      pictureBytes = item.Picture;
      item.Text = e.Plain ? (e.Parts.empty() ? std::string() : e.Parts[0].Literal) : EvaluateReportText(e.Parts, ctx);
      pictureBytes = false;
      if (item.Picture) {
        // The bytes of a picture are held once however many items show them.
        if (!item.Text.empty()) {
          auto& same = pictures[std::hash<std::string>{}(item.Text)];
          for (const auto& b : same)
            if (!item.Bytes && b->Size() == item.Text.size() && b->Read() == item.Text) item.Bytes = b;
          if (!item.Bytes) {
            item.Bytes = holdPicture(std::move(item.Text));
            same.push_back(item.Bytes);
          }
        }
        // Its room goes too: a spooled picture's bytes must not stay behind in the item.
        std::string().swap(item.Text);
      }
      if (!e.Plain && !item.Picture && item.Text.find(TotalPagesMark) != std::string::npos) usesTotal = true;
      if (DataRow && !item.Picture) row.emplace_back(e.Object->Left, item.Text);
      p.Items.push_back(std::move(item));
    }
    if (DataRow) {
      std::stable_sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<std::string> texts;
      texts.reserve(row.size());
      for (auto& r : row) texts.push_back(std::move(r.second));
      // A further group of columns adds its values to the rows of the first.
      if (slice == 0) {
        Report.Rows.push_back(std::move(texts));
      } else if (rowIndex < Report.Rows.size()) {
        std::vector<std::string>& r = Report.Rows[rowIndex];
        r.insert(r.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
      }
      ++rowIndex;
    }
  };
  auto place = [&](const TBandExpr& B, bool DataRow) {
    placeAt(B, DataRow, 0);
    y += B.Band->Height;
  };
  auto startPage = [&] {
    Report.Pages.emplace_back();
    ++page;
    y = FTemplate.MarginTop;
    if (page == 1 && cur[rbTitle].Band) place(cur[rbTitle], false);
    if (cur[rbPageHeader].Band) place(cur[rbPageHeader], false);
  };
  auto endPage = [&] {
    if (!cur[rbPageFooter].Band) return;
    y = footerTop;
    place(cur[rbPageFooter], false);
  };
  auto fits = [&](double Height) { return y + Height <= footerTop + 1e-9; };

  for (slice = 0; slice < slices; ++slice) {
    // Each group of the list's columns: its captions and cells, the other objects on every page.
    for (int k = 0; k < ReportBandKindCount; ++k) {
      cur[k].Band = bands[k].Band;
      cur[k].Objects.clear();
      for (const TObjectExpr& e : bands[k].Objects)
        if (e.Object->ColumnPage < 0 || e.Object->ColumnPage == slice) cur[k].Objects.push_back(e);
    }
    // The title comes once, on the first page; the summary after the last group.
    if (slice > 0) cur[rbTitle].Band = nullptr;
    if (slice + 1 < slices) cur[rbSummary].Band = nullptr;
    line = 0;
    rowIndex = 0;
    startPage();
    if (const TBandExpr& d = cur[rbMasterData]; d.Band && main) {
      // Tiles fill a row left to right; the band's height is taken once per row.
      const int columns = std::max(1, d.Band->Columns);
      const double tileWidth = FTemplate.ContentWidth() / columns;
      int column = 0;
      auto row = [&](const void* Rec) {
        current = Rec;
        ++line;
        if (column == 0 && !fits(d.Band->Height)) {
          endPage();
          startPage();
        }
        placeAt(d, true, tileWidth * column);
        if (++column == columns) {
          column = 0;
          y += d.Band->Height;
        }
        current = nullptr;
      };
      // Pictures of the records need their streams.
      const bool blobs = std::any_of(d.Band->Objects.begin(), d.Band->Objects.end(),
                                     [](const TReportText& o) { return o.Picture; });
      if (FArgs.CurrentRecordOnly) {
        std::vector<std::uint8_t> rec(static_cast<std::size_t>(main->GetRecordSize()), 0);
        main->RecordNull(rec.data());
        if (main->RecordRead(rec.data(), blobs)) row(rec.data());
        main->RecordNullDynFields(rec.data());
      } else {
        // The list's own cursor comes back to the record it was on.
        TBytes bookmark;
        const bool marked = main->GetBookmark(bookmark);
        // A long list shows its progress, and the user may stop it.
        const TReadResult r = TJivFile::ReadRecords(pmProgress, "Příprava sestavy", main, "", blobs, rdForward, row);
        if (marked) main->SetToBookmark(bookmark);
        if (r == lrAbort) {
          Error = "Příprava sestavy byla přerušena.";
          return false;
        }
        if (r == lrError) {
          Error = Format("Chyba při čtení dat sestavy: %s", main->LastErrorStr());
          return false;
        }
      }
      if (column != 0) y += d.Band->Height;  // the last row's tiles
    }
    if (const TBandExpr& s = cur[rbSummary]; s.Band) {
      if (!fits(s.Band->Height)) {
        endPage();
        startPage();
      }
      place(s, false);
    }
    endPage();
  }
  for (const TReportDataSource& s : FArgs.DataSources)
    if (s.DataSource) s.DataSource->RecordNullDynFields(others[AnsiUpperCase(s.Name)].data());

  if (usesTotal) {
    const std::string total = std::to_string(Report.Pages.size());
    for (TReportPage& p : Report.Pages)
      for (TReportItem& i : p.Items) ReplaceAll(i.Text, TotalPagesMark, total);
  }
  return true;
}

}  // namespace korvi
