#include "printing/R_ReportEngine.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <array>
#include <deque>
#include <cstdio>
#include <functional>
#include <ctime>
#include <map>
#include <unordered_map>

#include <unistd.h>

#include "dbaccess/tables/S_JIVFile.h"
#include "printing/R_ReportExpr.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"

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

// Reads the main data source's records from a place in the list on: on from where the last read
// ended while a reading session lasts, else from the first record. A session keeps the list's
// cursor's place and puts the cursor back there at its end.
class TReportRecordReader {
public:
  TReportRecordReader(Ref<IjivDataSource> Source, bool CurrentOnly)
      : FSource(std::move(Source)), FCurrentOnly(CurrentOnly) {
    if (FSource) FSize = static_cast<std::size_t>(std::max(0, FSource->GetRecordSize()));
  }
  void Begin() {
    if (FDepth++ > 0 || !FSource) return;
    FMarked = FSource->GetBookmark(FMark);
    FNext = npos;
  }
  void End() {
    if (--FDepth > 0 || !FSource) return;
    if (FMarked) FSource->SetToBookmark(FMark);
    FNext = npos;
  }
  // Hands Count records from Index on (fewer at the end of the data) to Proc with their indices.
  // False with the data source's reason when it fails.
  bool Read(std::size_t Index, std::size_t Count, bool Blobs, const std::function<void(const void*, std::size_t)>& Proc,
            std::string& Error) {
    if (!FSource || Count == 0) return true;
    try {
      if (FCurrentOnly) {
        // The one record the list stands on.
        if (Index > 0) return true;
        std::vector<std::uint8_t> rec(FSize, 0);
        FSource->RecordNull(rec.data());
        if (FSource->RecordRead(rec.data(), Blobs)) {
          try {
            Proc(rec.data(), 0);
          } catch (...) {
            FSource->RecordNullDynFields(rec.data());
            throw;
          }
        }
        FSource->RecordNullDynFields(rec.data());
        return true;
      }
      if (FNext == npos || Index < FNext) {
        FSource->First();
        FNext = 0;
        FEnded = false;
      }
      // Records before the place are passed over without their streams.
      while (FNext < Index && !FEnded) Batch(std::min(Index - FNext, Skip), false, nullptr);
      while (Count > 0 && !FEnded) Count -= Batch(std::min(Count, Batched), Blobs, &Proc);
      return true;
    } catch (const std::exception& e) {
      FNext = npos;
      Error = Format("Chyba při čtení dat sestavy: %s", e.what());
      return false;
    }
  }

private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  static constexpr std::size_t Batched = 64, Skip = 1000;
  std::size_t Batch(std::size_t Want, bool Blobs, const std::function<void(const void*, std::size_t)>* Proc) {
    FBuffer.resize(std::max(FBuffer.size(), FSize * Want));
    int got = 0;
    if (!FSource->RecordsRead(FBuffer.data(), static_cast<int>(Want), got, Blobs, rdForward)) got = 0;
    const std::size_t n = static_cast<std::size_t>(std::max(0, got));
    try {
      if (Proc)
        for (std::size_t i = 0; i < n; ++i) (*Proc)(FBuffer.data() + i * FSize, FNext + i);
    } catch (...) {
      FSource->RecordsNullDynFields(FBuffer.data(), got);
      FNext = npos;
      throw;
    }
    if (n) FSource->RecordsNullDynFields(FBuffer.data(), got);
    FNext += n;
    if (n < Want) FEnded = true;
    return n;
  }

  Ref<IjivDataSource> FSource;
  bool FCurrentOnly;
  std::size_t FSize = 0;
  std::vector<std::uint8_t> FBuffer;
  std::size_t FNext = npos;  // the record the cursor reads next; npos: from the first again
  bool FEnded = false;
  int FDepth = 0;
  TBytes FMark;
  bool FMarked = false;
};

// What lays the pages of a report out: the template's texts read once, the values they name, the
// pictures held once, and which records each page shows.
class TReportLayout {
public:
  TReportLayout(const TReportTemplate& Template, const TReportArgs& Args, std::size_t PictureMemory)
      : FTemplate(Template), FArgs(Args), FPictureMemory(PictureMemory),
        FReader(Args.DataSource, Args.CurrentRecordOnly) {}
  ~TReportLayout() {
    for (const TReportDataSource& s : FArgs.DataSources) {
      auto it = FOthers.find(AnsiUpperCase(s.Name));
      if (s.DataSource && it != FOthers.end() && !it->second.empty()) s.DataSource->RecordNullDynFields(it->second.data());
    }
  }
  TReportLayout(const TReportLayout&) = delete;
  TReportLayout& operator=(const TReportLayout&) = delete;

  bool Init(std::vector<std::string>& Header, std::string& Error);
  // Counts the records and gives each page its records.
  bool Paginate(std::string& Error);
  // Every page at once, with the rows of the table exports, as before pages were laid out as asked.
  bool LayOutAll(std::vector<std::shared_ptr<const TReportPage>>& Pages, std::vector<std::vector<std::string>>& Rows,
                 std::string& Error);
  int PageCount() const { return static_cast<int>(FPlan.size()); }
  std::shared_ptr<const TReportPage> Page(int Index);
  bool ReadRows(const std::function<void(std::vector<std::string>&&)>& Row, std::string& Error);
  const std::string& LastError() const { return FLastError; }
  void BeginReading() { FReader.Begin(); }
  void EndReading() { FReader.End(); }

private:
  // Which records a page shows: Count records (tiles) from First on, of the group of columns Slice.
  struct TPagePlan {
    int Slice = 0;
    bool Title = false, Summary = false;
    std::size_t First = 0, Count = 0;
  };
  using TBands = std::array<TBandExpr, ReportBandKindCount>;
  using TRow = std::vector<std::pair<double, std::string>>;

  void PlaceAt(const TBandExpr& B, TReportPage& Page, double Y, double Shift, TRow* Row);
  std::shared_ptr<const TReportPictureBytes> HoldPicture(std::string&& Bytes);
  bool DataBlobs() const;
  std::string MainError(TReadResult R) const;

  const TReportTemplate& FTemplate;
  const TReportArgs& FArgs;
  std::size_t FPictureMemory;
  TReportRecordReader FReader;
  TBands FBands;
  std::vector<TBands> FSliceBands;  // each group of columns' own, the title and summary where they go
  std::vector<TPagePlan> FPlan;
  std::size_t FRecords = 0;
  std::string FLastError;
  // The last pages laid out, the latest in front.
  static constexpr std::size_t KeptPages = 4;
  std::deque<std::pair<int, std::shared_ptr<const TReportPage>>> FKept;

  // The values a text may name.
  TReportEvalContext FContext;
  const void* FCurrent = nullptr;  // the main source's record being laid out
  int FPageNumber = 0;
  std::size_t FLine = 0;
  std::string FTotal = TotalPagesMark;
  bool FPictureBytes = false;  // a picture or BLOB field gives its bytes instead of its text
  std::map<std::string, int> FFieldIndex;  // "source\nfield" -> index
  std::map<std::string, std::vector<std::uint8_t>> FOthers;  // the further sources' current records
  std::string FDate, FTime;

  std::unordered_map<std::size_t, std::vector<std::shared_ptr<const TReportPictureBytes>>> FPictures;
  std::size_t FPicturesInMemory = 0;
  std::shared_ptr<TReportPictureSpool> FSpool;
};

bool TReportLayout::Init(std::vector<std::string>& Header, std::string& Error) {
  if (!CheckReportTemplate(FTemplate, Error)) return false;
  // Every text is read once.
  for (int k = 0; k < ReportBandKindCount; ++k) {
    const TReportBand* b = FTemplate.Band(static_cast<TReportBandKind>(k));
    if (!b) continue;
    FBands[k].Band = b;
    for (const TReportText& o : b->Objects) {
      TObjectExpr e{&o, {}, true};
      if (!ParseReportText(o.Text, e.Parts, Error)) return false;
      for (const TReportTextPart& p : e.Parts) e.Plain = e.Plain && !p.IsExpr;
      FBands[k].Objects.push_back(std::move(e));
    }
  }
  if (const TBandExpr& d = FBands[rbMasterData]; d.Band) {
    std::vector<const TReportText*> order;
    for (const TReportText& o : d.Band->Objects)
      if (!o.Picture) order.push_back(&o);
    std::stable_sort(order.begin(), order.end(), [](const TReportText* a, const TReportText* b) {
      return a->ColumnPage != b->ColumnPage ? a->ColumnPage < b->ColumnPage : a->Left < b->Left;
    });
    for (const TReportText* o : order) Header.push_back(o->Name);
  }
  // The groups of a list wider than the page (one without): each with its captions and cells and
  // the other objects on every page; the title comes once, on the first page, the summary after
  // the last group.
  int slices = 1;
  for (int k = 0; k < ReportBandKindCount; ++k)
    for (const TObjectExpr& e : FBands[k].Objects) slices = std::max(slices, e.Object->ColumnPage + 1);
  FSliceBands.resize(static_cast<std::size_t>(slices));
  for (int slice = 0; slice < slices; ++slice) {
    TBands& cur = FSliceBands[static_cast<std::size_t>(slice)];
    for (int k = 0; k < ReportBandKindCount; ++k) {
      cur[k].Band = FBands[k].Band;
      for (const TObjectExpr& e : FBands[k].Objects)
        if (e.Object->ColumnPage < 0 || e.Object->ColumnPage == slice) cur[k].Objects.push_back(e);
    }
    if (slice > 0) cur[rbTitle].Band = nullptr;
    if (slice + 1 < slices) cur[rbSummary].Band = nullptr;
  }

  for (const TReportDataSource& s : FArgs.DataSources) {
    if (!s.DataSource) continue;
    std::vector<std::uint8_t>& rec = FOthers[AnsiUpperCase(s.Name)];
    rec.assign(static_cast<std::size_t>(s.DataSource->GetRecordSize()), 0);
    s.DataSource->RecordNull(rec.data());
    if (!s.DataSource->RecordRead(rec.data(), false)) s.DataSource->RecordNull(rec.data());
  }
  FDate = NowText("%d.%m.%Y");
  FTime = NowText("%H:%M:%S");
  FContext.Field = [this](const std::string& Source, const std::string& Field, std::string& Value) {
    Ref<IjivDataSource> ds;
    const void* rec = nullptr;
    if (AnsiSameText(Source, ReportMainDataSource)) {
      ds = FArgs.DataSource;
      rec = FCurrent;
    } else {
      for (const TReportDataSource& s : FArgs.DataSources)
        if (AnsiSameText(s.Name, Source)) ds = s.DataSource;
      auto it = FOthers.find(AnsiUpperCase(Source));
      if (it != FOthers.end()) rec = it->second.data();
    }
    if (!ds || !rec) return false;
    const std::string key = Source + "\n" + Field;
    auto it = FFieldIndex.find(key);
    if (it == FFieldIndex.end()) it = FFieldIndex.emplace(key, ds->FieldIndex(Field)).first;
    if (it->second < 0) return false;
    if (FPictureBytes && JivIsStreamType(ds->GetField(it->second).DataType)) {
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
  FContext.Variable = [this](const std::string& Name, std::string& Value) {
    if (AnsiSameText(Name, "Page")) Value = std::to_string(FPageNumber);
    else if (AnsiSameText(Name, "TotalPages")) Value = FTotal;
    else if (AnsiSameText(Name, "Line")) Value = std::to_string(FLine);
    else if (AnsiSameText(Name, "Date")) Value = FDate;
    else if (AnsiSameText(Name, "Time")) Value = FTime;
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
  FContext.Function = [this](const std::string& Name, const std::vector<std::string>& Args, std::string& Value) {
    if (!FArgs.OnUserFunction) return false;
    Value = FArgs.OnUserFunction(Name, Args);
    return true;
  };
  return true;
}

bool TReportLayout::DataBlobs() const {
  const TReportBand* d = FBands[rbMasterData].Band;
  return d && std::any_of(d->Objects.begin(), d->Objects.end(), [](const TReportText& o) { return o.Picture; });
}

std::string TReportLayout::MainError(TReadResult R) const {
  if (R == lrAbort) return "Příprava sestavy byla přerušena.";
  return Format("Chyba při čtení dat sestavy: %s", FArgs.DataSource->LastErrorStr());
}

// A picture's bytes held once: in memory within the budget, then in the spool file.
std::shared_ptr<const TReportPictureBytes> TReportLayout::HoldPicture(std::string&& Bytes) {
  auto& same = FPictures[std::hash<std::string>{}(Bytes)];
  for (const auto& b : same)
    if (b->Size() == Bytes.size() && b->Read() == Bytes) return b;
  std::shared_ptr<const TReportPictureBytes> held;
  if (FPicturesInMemory + Bytes.size() > FPictureMemory) {
    if (!FSpool) FSpool = std::make_shared<TReportPictureSpool>();
    std::uint64_t offset = 0;
    if (FSpool->Valid() && FSpool->Append(Bytes, offset))
      held = std::make_shared<const TReportPictureBytes>(FSpool, offset, Bytes.size());
  }
  if (!held) {
    FPicturesInMemory += Bytes.size();
    held = std::make_shared<const TReportPictureBytes>(std::move(Bytes));
  }
  same.push_back(held);
  return held;
}

// Places a band's objects at the height Y, moved right by Shift (a tile's place in its row); a data
// row's texts go into Row too.
void TReportLayout::PlaceAt(const TBandExpr& B, TReportPage& Page, double Y, double Shift, TRow* Row) {
  for (const TObjectExpr& e : B.Objects) {
    TReportItem item;
    item.Left = FTemplate.MarginLeft + Shift + e.Object->Left;
    item.Top = Y + e.Object->Top;
    item.Width = e.Object->Width;
    item.Height = e.Object->Height;
    item.Object = e.Object;
    item.Band = B.Band->Kind;
    item.Picture = e.Object->Picture;
    FPictureBytes = item.Picture;
    item.Text = e.Plain ? (e.Parts.empty() ? std::string() : e.Parts[0].Literal) : EvaluateReportText(e.Parts, FContext);
    FPictureBytes = false;
    if (item.Picture) {
      // The bytes of a picture are held once however many items show them.
      if (!item.Text.empty()) item.Bytes = HoldPicture(std::move(item.Text));
      // Its room goes too: a spooled picture's bytes must not stay behind in the item.
      std::string().swap(item.Text);
    }
    if (Row && !item.Picture) Row->emplace_back(e.Object->Left, item.Text);
    Page.Items.push_back(std::move(item));
  }
}

bool TReportLayout::Paginate(std::string& Error) {
  const Ref<IjivDataSource>& main = FArgs.DataSource;
  FRecords = 0;
  if (FBands[rbMasterData].Band && main) {
    if (FArgs.CurrentRecordOnly) {
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(main->GetRecordSize()), 0);
      main->RecordNull(rec.data());
      if (main->RecordRead(rec.data(), false)) FRecords = 1;
      main->RecordNullDynFields(rec.data());
    } else {
      // The list's own cursor comes back to the record it was on.
      TBytes bookmark;
      const bool marked = main->GetBookmark(bookmark);
      // A long list shows its progress, and the user may stop it.
      const TReadResult r = TJivFile::ReadRecords(pmProgress, "Příprava sestavy", main, "", false, rdForward,
                                                  [this](void*) { ++FRecords; });
      if (marked) main->SetToBookmark(bookmark);
      if (r != lrOK) {
        Error = MainError(r);
        return false;
      }
    }
  }
  // The pages as the bands' heights give them: a page break before a row (of tiles) that no longer
  // fits above the footer, and before a summary that does not.
  const double footerHeight = FBands[rbPageFooter].Band ? FBands[rbPageFooter].Band->Height : 0;
  const double footerTop = FTemplate.PageHeight - FTemplate.MarginBottom - footerHeight;
  double y = 0;
  auto fits = [&](double Height) { return y + Height <= footerTop + 1e-9; };
  FPlan.clear();
  for (std::size_t slice = 0; slice < FSliceBands.size(); ++slice) {
    const TBands& cur = FSliceBands[slice];
    auto startPage = [&](std::size_t First) {
      TPagePlan p;
      p.Slice = static_cast<int>(slice);
      p.Title = FPlan.empty() && cur[rbTitle].Band;
      p.First = First;
      FPlan.push_back(p);
      y = FTemplate.MarginTop;
      if (p.Title) y += cur[rbTitle].Band->Height;
      if (cur[rbPageHeader].Band) y += cur[rbPageHeader].Band->Height;
    };
    startPage(0);
    if (const TBandExpr& d = cur[rbMasterData]; d.Band && main) {
      const int columns = std::max(1, d.Band->Columns);
      int column = 0;
      for (std::size_t r = 0; r < FRecords; ++r) {
        if (column == 0 && !fits(d.Band->Height)) startPage(r);
        ++FPlan.back().Count;
        if (++column == columns) {
          column = 0;
          y += d.Band->Height;
        }
      }
      if (column != 0) y += d.Band->Height;
    }
    if (const TBandExpr& s = cur[rbSummary]; s.Band) {
      if (!fits(s.Band->Height)) startPage(FRecords);
      FPlan.back().Summary = true;
      y += s.Band->Height;
    }
  }
  FTotal = std::to_string(FPlan.size());
  return true;
}

std::shared_ptr<const TReportPage> TReportLayout::Page(int Index) {
  if (Index < 0 || Index >= PageCount()) return std::make_shared<const TReportPage>();
  for (auto it = FKept.begin(); it != FKept.end(); ++it)
    if (it->first == Index) {
      auto page = it->second;
      FKept.erase(it);
      FKept.emplace_front(Index, page);
      return page;
    }
  FLastError.clear();
  const TPagePlan& plan = FPlan[static_cast<std::size_t>(Index)];
  const TBands& cur = FSliceBands[static_cast<std::size_t>(plan.Slice)];
  const bool firstOfSlice = Index == 0 || FPlan[static_cast<std::size_t>(Index) - 1].Slice != plan.Slice;
  const bool lastOfSlice =
      static_cast<std::size_t>(Index) + 1 == FPlan.size() || FPlan[static_cast<std::size_t>(Index) + 1].Slice != plan.Slice;
  auto page = std::make_shared<TReportPage>();
  FPageNumber = Index + 1;
  double y = FTemplate.MarginTop;
  auto place = [&](const TBandExpr& B) {
    PlaceAt(B, *page, y, 0, nullptr);
    y += B.Band->Height;
  };
  // The title and the page header: a page that continues the list sees in its header the record
  // it starts with, as that record's line.
  bool headed = false;
  auto head = [&] {
    headed = true;
    if (plan.Title) place(cur[rbTitle]);
    if (cur[rbPageHeader].Band) place(cur[rbPageHeader]);
  };
  if (firstOfSlice || plan.Count == 0) {
    FCurrent = nullptr;
    FLine = firstOfSlice ? 0 : FRecords;
    head();
  }
  if (const TBandExpr& d = cur[rbMasterData]; d.Band && plan.Count > 0) {
    const int columns = std::max(1, d.Band->Columns);
    const double tileWidth = FTemplate.ContentWidth() / columns;
    int column = 0;
    FReader.Begin();
    std::string error;
    const bool read = FReader.Read(plan.First, plan.Count, DataBlobs(),
                                   [&](const void* Rec, std::size_t At) {
                                     FCurrent = Rec;
                                     FLine = At + 1;
                                     if (!headed) head();
                                     PlaceAt(d, *page, y, tileWidth * column, nullptr);
                                     if (++column == columns) {
                                       column = 0;
                                       y += d.Band->Height;
                                     }
                                     FCurrent = nullptr;
                                   },
                                   error);
    FReader.End();
    FCurrent = nullptr;
    if (!read) FLastError = error;
    if (!headed) head();  // the records are gone since they were counted
    if (column != 0) y += d.Band->Height;
  }
  FLine = FRecords;
  if (plan.Summary) place(cur[rbSummary]);
  // The footer at the foot of the page names no record; its line is the next page's first, or
  // the count on the group's last page.
  if (cur[rbPageFooter].Band) {
    const TPagePlan* next = lastOfSlice ? nullptr : &FPlan[static_cast<std::size_t>(Index) + 1];
    FLine = next && next->Count > 0 ? next->First + 1 : FRecords;
    y = FTemplate.PageHeight - FTemplate.MarginBottom - cur[rbPageFooter].Band->Height;
    place(cur[rbPageFooter]);
  }
  FKept.emplace_front(Index, page);
  if (FKept.size() > KeptPages) FKept.pop_back();
  return page;
}

bool TReportLayout::ReadRows(const std::function<void(std::vector<std::string>&&)>& Row, std::string& Error) {
  const TBandExpr& d = FBands[rbMasterData];
  if (!d.Band || !FArgs.DataSource || FRecords == 0) return true;
  // The values in the order of the header: by group of columns, then left to right.
  std::vector<const TObjectExpr*> order;
  for (const TObjectExpr& e : d.Objects)
    if (!e.Object->Picture) order.push_back(&e);
  std::stable_sort(order.begin(), order.end(), [](const TObjectExpr* a, const TObjectExpr* b) {
    return a->Object->ColumnPage != b->Object->ColumnPage ? a->Object->ColumnPage < b->Object->ColumnPage
                                                          : a->Object->Left < b->Object->Left;
  });
  std::size_t plan = 0;  // the page of the first group that shows the record
  ProgressStart(pmProgress, static_cast<int>(std::min<std::size_t>(FRecords, INT32_MAX)), "Export sestavy",
                "Chcete skutečně přerušit průběh?");
  FReader.Begin();
  bool stopped = false;
  const bool read = FReader.Read(0, FRecords, false,
                                 [&](const void* Rec, std::size_t At) {
                                   if (stopped) return;
                                   while (plan + 1 < FPlan.size() && FPlan[plan + 1].Slice == 0 &&
                                          FPlan[plan + 1].First <= At)
                                     ++plan;
                                   FCurrent = Rec;
                                   FLine = At + 1;
                                   FPageNumber = static_cast<int>(plan) + 1;
                                   std::vector<std::string> values;
                                   values.reserve(order.size());
                                   for (const TObjectExpr* e : order)
                                     values.push_back(e->Plain ? (e->Parts.empty() ? std::string() : e->Parts[0].Literal)
                                                               : EvaluateReportText(e->Parts, FContext));
                                   FCurrent = nullptr;
                                   Row(std::move(values));
                                   ProgressIncrement(1);
                                   stopped = ProgressInterrupted();
                                 },
                                 Error);
  FReader.End();
  ProgressDone();
  if (!read) return false;
  if (stopped) {
    Error = "Export sestavy byl přerušen.";
    return false;
  }
  return true;
}

bool TReportLayout::LayOutAll(std::vector<std::shared_ptr<const TReportPage>>& Pages,
                              std::vector<std::vector<std::string>>& Rows, std::string& Error) {
  const Ref<IjivDataSource>& main = FArgs.DataSource;
  std::vector<std::shared_ptr<TReportPage>> pages;
  std::size_t rowIndex = 0;
  int slice = 0;
  const double footerHeight = FBands[rbPageFooter].Band ? FBands[rbPageFooter].Band->Height : 0;
  const double footerTop = FTemplate.PageHeight - FTemplate.MarginBottom - footerHeight;
  double y = 0;
  const TBands* cur = nullptr;
  FTotal = TotalPagesMark;
  auto placeAt = [&](const TBandExpr& B, bool DataRow, double Shift) {
    TRow row;
    PlaceAt(B, *pages.back(), y, Shift, DataRow ? &row : nullptr);
    if (!DataRow) return;
    std::stable_sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> texts;
    texts.reserve(row.size());
    for (auto& r : row) texts.push_back(std::move(r.second));
    // A further group of columns adds its values to the rows of the first.
    if (slice == 0) {
      Rows.push_back(std::move(texts));
    } else if (rowIndex < Rows.size()) {
      std::vector<std::string>& r = Rows[rowIndex];
      r.insert(r.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    }
    ++rowIndex;
  };
  auto place = [&](const TBandExpr& B, bool DataRow) {
    placeAt(B, DataRow, 0);
    y += B.Band->Height;
  };
  auto startPage = [&] {
    pages.push_back(std::make_shared<TReportPage>());
    FPageNumber = static_cast<int>(pages.size());
    y = FTemplate.MarginTop;
    if (FPageNumber == 1 && (*cur)[rbTitle].Band) place((*cur)[rbTitle], false);
    if ((*cur)[rbPageHeader].Band) place((*cur)[rbPageHeader], false);
  };
  // The footer names no record (the one being laid out belongs to the next page).
  auto endPage = [&] {
    if (!(*cur)[rbPageFooter].Band) return;
    const void* was = FCurrent;
    FCurrent = nullptr;
    y = footerTop;
    place((*cur)[rbPageFooter], false);
    FCurrent = was;
  };
  auto fits = [&](double Height) { return y + Height <= footerTop + 1e-9; };

  for (slice = 0; slice < static_cast<int>(FSliceBands.size()); ++slice) {
    cur = &FSliceBands[static_cast<std::size_t>(slice)];
    FLine = 0;
    rowIndex = 0;
    startPage();
    if (const TBandExpr& d = (*cur)[rbMasterData]; d.Band && main) {
      // Tiles fill a row left to right; the band's height is taken once per row.
      const int columns = std::max(1, d.Band->Columns);
      const double tileWidth = FTemplate.ContentWidth() / columns;
      int column = 0;
      auto row = [&](const void* Rec) {
        FCurrent = Rec;
        ++FLine;
        if (column == 0 && !fits(d.Band->Height)) {
          endPage();
          startPage();
        }
        placeAt(d, true, tileWidth * column);
        if (++column == columns) {
          column = 0;
          y += d.Band->Height;
        }
        FCurrent = nullptr;
      };
      const bool blobs = DataBlobs();
      if (FArgs.CurrentRecordOnly) {
        std::vector<std::uint8_t> rec(static_cast<std::size_t>(main->GetRecordSize()), 0);
        main->RecordNull(rec.data());
        if (main->RecordRead(rec.data(), blobs)) row(rec.data());
        main->RecordNullDynFields(rec.data());
      } else {
        TBytes bookmark;
        const bool marked = main->GetBookmark(bookmark);
        const TReadResult r = TJivFile::ReadRecords(pmProgress, "Příprava sestavy", main, "", blobs, rdForward,
                                                    [&](void* Rec) { row(Rec); });
        if (marked) main->SetToBookmark(bookmark);
        if (r != lrOK) {
          Error = MainError(r);
          return false;
        }
      }
      if (column != 0) y += d.Band->Height;  // the last row's tiles
    }
    if (const TBandExpr& s = (*cur)[rbSummary]; s.Band) {
      if (!fits(s.Band->Height)) {
        endPage();
        startPage();
      }
      place(s, false);
    }
    endPage();
  }
  const std::string total = std::to_string(pages.size());
  for (auto& p : pages) {
    for (TReportItem& i : p->Items)
      if (!i.Picture) ReplaceAll(i.Text, TotalPagesMark, total);
    Pages.push_back(std::move(p));
  }
  return true;
}

int TPreparedReport::PageCount() const {
  return FLayout ? FLayout->PageCount() : static_cast<int>(FPages.size());
}

std::shared_ptr<const TReportPage> TPreparedReport::Page(int Index) const {
  if (FLayout) return FLayout->Page(Index);
  if (Index < 0 || Index >= static_cast<int>(FPages.size())) return std::make_shared<const TReportPage>();
  return FPages[static_cast<std::size_t>(Index)];
}

bool TPreparedReport::ReadRows(const std::function<void(std::vector<std::string>&&)>& Row, std::string& Error) const {
  if (FLayout) return FLayout->ReadRows(Row, Error);
  for (std::vector<std::string> r : FRows) Row(std::move(r));
  return true;
}

std::vector<std::vector<std::string>> TPreparedReport::Rows() const {
  std::vector<std::vector<std::string>> rows;
  std::string error;
  ReadRows([&](std::vector<std::string>&& R) { rows.push_back(std::move(R)); }, error);
  return rows;
}

std::string TPreparedReport::LastError() const { return FLayout ? FLayout->LastError() : std::string(); }

TPreparedReport::TWalk::TWalk(const TPreparedReport& Report) : FLayout(Report.FLayout) {
  if (FLayout) FLayout->BeginReading();
}

TPreparedReport::TWalk::~TWalk() {
  if (FLayout) FLayout->EndReading();
}

TReportEngine::~TReportEngine() = default;

bool TReportEngine::Prepare(TPreparedReport& Report, std::string& Error) {
  Report = TPreparedReport();
  Report.Title = FTemplate.Title;
  Report.PageWidth = FTemplate.PageWidth;
  Report.PageHeight = FTemplate.PageHeight;
  auto layout = std::make_shared<TReportLayout>(FTemplate, FArgs, FPictureMemory);
  if (!layout->Init(Report.Header, Error) || !layout->Paginate(Error)) return false;
  Report.FLayout = std::move(layout);
  return true;
}

bool TReportEngine::PrepareAll(TPreparedReport& Report, std::string& Error) {
  Report = TPreparedReport();
  Report.Title = FTemplate.Title;
  Report.PageWidth = FTemplate.PageWidth;
  Report.PageHeight = FTemplate.PageHeight;
  TReportLayout layout(FTemplate, FArgs, FPictureMemory);
  if (!layout.Init(Report.Header, Error)) return false;
  if (!layout.LayOutAll(Report.FPages, Report.FRows, Error)) {
    Report.FPages.clear();
    Report.FRows.clear();
    return false;
  }
  return true;
}

}  // namespace korvi
