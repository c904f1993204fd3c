#include "dbaccess/R_JivCsv.h"

#include <algorithm>
#include <cmath>

#include "base/R_Conv.h"
#include "dbaccess/R_JivRecordScope.h"
#include "dbaccess/T_JivBrowser.h"
#include "rtl/CodePage.h"
#include "rtl/Stream.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

// One column of the file: a field taken once, or one code of an expanded code-book field.
struct TCsvColumn {
  int Field = 0;
  TWizardDataType Kind = wtUnchanged;  // wtCodeSet or wtCodeText for an expanded entry
  std::string CodeBook;
  std::int64_t Code = 0;
  std::string Caption;
};

// Writes the lines of an export in the ANSI code page, gathered into blocks: a system call per
// line made the writing of a long list cost more than reading it. What is gathered reaches the
// file when the export ends, however it ends; a failed write of the last block is raised from
// Finish (the destructor of an export already failing keeps that export's error).
class TCsvWriter {
public:
  explicit TCsvWriter(const std::string& FileName) : FFile(FileName, fmCreate) {}
  ~TCsvWriter() {
    try {
      Flush();
    } catch (...) {
    }
  }
  // The line being made: values appended with Value, ended with EndLine.
  // The separator goes before every value but a line's first: an empty first value (a record
  // without a name) still takes its column.
  void Value(std::string_view Text) {
    if (!FLineStart) FPending += ';';
    FLineStart = false;
    FPending += Text;
  }
  void EndLine() {
    FPending += "\r\n";
    FLineStart = true;
    if (FPending.size() >= kBlock) Flush();
  }
  void Line(const std::vector<std::string>& Values) {
    for (const std::string& v : Values) Value(v);
    EndLine();
  }
  void Finish() { Flush(); }

private:
  static constexpr std::size_t kBlock = 1 << 16;
  // Whole lines only: the code page's conversion never sees a character cut in two.
  void Flush() {
    if (FPending.empty()) return;
    const std::string bytes = Utf8ToCp1250(FPending);
    FPending.clear();
    FFile.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }
  TFileStream FFile;
  std::string FPending;
  bool FLineStart = true;
};

class TProgressScope {
public:
  TProgressScope(int Count) {
    ProgressStart(pmProgress, Count, "Export do Csv", "Chcete skutečně přerušit průběh?");
  }
  ~TProgressScope() { ProgressDone(); }
};

bool IsTextField(TjivFieldType t) {
  return t == jivUniString || t == jivAnsiString || t == jivUniText || t == jivAnsiText;
}

Ref<ICodeBookMgr> CodeBooks() {
  Ref<IMapInterface> map = MapInterface();
  Ref<IDbToolsMgr> tools = map ? map->DbTools() : nullptr;
  return tools ? tools->CodeBookMgr() : nullptr;
}

// Reads every record of a data source and writes a line of each (from the first record on), the
// records read in batches: one step and one read of the cursor per record cost as much as the
// rest of the export.
// Fields: the fields the lines need (empty: all of them). Expected: the records the source
// counts (below zero: not known); a batch takes no more room than they need and one more, which
// a search's few rows made cost more than their reading. A count that is behind only makes more
// batches: the reading goes on to the end of the data whatever it said.
template <class TLineOf>
int WriteRecords(TCsvWriter& Out, const Ref<IjivDataSource>& Source, bool WithBlobs, const std::vector<int>& Fields,
                 int Expected, TLineOf LineOf) {
  const int size = Source->GetRecordSize();
  if (size <= 0) return 0;
  const int batch = Expected >= 0 && Expected < 127 ? Expected + 1 : 128;
  std::vector<std::uint8_t> recs(static_cast<std::size_t>(size) * static_cast<std::size_t>(batch), 0);
  // The records of the buffer whose references and streams are given back at the end. A batch
  // writes every field of the records it reads, and a text written over a slot that alone holds
  // its entry reuses that entry: releasing the slots between batches, only to take new entries for
  // nearly every one of them again, cost a tenth of a list's export.
  int held = 0;
  struct TRelease {
    const Ref<IjivDataSource>& S;
    std::vector<std::uint8_t>& R;
    int& Held;
    ~TRelease() { S->RecordsNullDynFields(R.data(), Held); }
  } release{Source, recs, held};
  Source->First();
  int written = 0;
  for (bool more = true; more;) {
    int read = 0;
    try {
      more = Fields.empty() ? Source->RecordsRead(recs.data(), batch, read, WithBlobs, rdForward)
                            : Source->RecordsReadFields(recs.data(), batch, read, WithBlobs, rdForward, Fields);
    } catch (const EjivException&) {
      more = false;  // a record that cannot be read is the end of the data
      held = batch;  // what a broken batch wrote before it stopped is given back too
    }
    read = std::clamp(read, 0, batch);
    held = std::max(held, read);
    if (read == 0) break;
    for (int i = 0; i < read; ++i) {
      const std::uint8_t* rec = recs.data() + static_cast<std::size_t>(i) * size;
      // A line's values are of one moment: a handler may answer several of them from one look-up.
      const TjivRecordScope scope(rec);
      LineOf(rec);
      Out.EndLine();
      ++written;
      ProgressIncrement();
      if (ProgressInterrupted()) return written;
    }
  }
  return written;
}

// Whether a value goes into the file as it stands (CsvText gives it unchanged): no double quote,
// no ";", and for a text no line break. A loop of its own: find_first_of looks each character up
// in the set with a library call.
bool CsvPlainText(std::string_view Text, bool IsText = true) {
  for (const char c : Text)
    if (c == '"' || c == ';' || (IsText && (c == '\r' || c == '\n'))) return false;
  return true;
}

// A value as the file holds it: a double quote as two apostrophes, a text's line breaks as "¶"
// (they would end the record's line early), and the whole in double quotes when it holds ";".
std::string CsvText(std::string Text, bool IsText) {
  if (CsvPlainText(Text, IsText)) return Text;
  std::string out;
  out.reserve(Text.size() + 8);
  for (const char c : Text) {
    if (c == '"') out += "''";
    else if (IsText && c == '\r') continue;
    else if (IsText && c == '\n') out += "¶";
    else out += c;
  }
  if (out.find(';') != std::string::npos) out = "\"" + out + "\"";
  return out;
}

}  // namespace

std::string CsvFieldValue(const Ref<IjivDataSource>& Source, const void* Rec, int FieldIndex, const TjivField& Field) {
  // The value is asked once: the calculated-field handler behind GetValue may be costly.
  const TjivValue v = Source->GetValue(Rec, FieldIndex);
  const TVarType vt = v.VarType();
  std::string text;
  if (!v.IsStream() && (vt == varDouble || vt == varSingle || vt == varCurrency)) {
    const double d = v.AsDouble();
    // Whole numbers (zero above all: every field left unfilled) read the same in the general
    // float form as their digits, and the float formatting cost more than the rest of the value.
    text = std::fabs(d) < 1e12 && std::trunc(d) == d ? IntToStr(static_cast<std::int64_t>(d))
                                                     : FloatToStr(d, CzechFormatSettings());
  } else {
    text = JivValueAsString(v, Field.DataType);
  }
  return CsvText(std::move(text), IsTextField(Field.DataType));
}

void ExportDataSourceToCsv(const std::string& AFileName, const Ref<IjivDataSource>& Source) {
  if (!Source) return;
  TCsvWriter out(AFileName);
  const int expected = Source->GetRecordCount();
  TProgressScope progress(expected);
  const TjivFields fields = Source->GetFields();
  std::vector<std::string> header;
  for (const auto& f : fields) header.push_back(f.Name);
  out.Line(header);
  WriteRecords(out, Source, true, {}, expected, [&](const void* rec) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      out.Value(CsvFieldValue(Source, rec, static_cast<int>(i), fields[i]));
  });
  out.Finish();
}

int ExportBrowserToCsv(const std::string& AFileName, TjivBrowser* Browser, bool ExpandCodeSets) {
  if (!Browser || !Browser->DataSource()) return 0;
  const Ref<IjivDataSource> source = Browser->DataSource();
  const TWizardFields& wizards = Browser->Wizards();
  const TjivFields fields = source->GetFields();
  Ref<ICodeBookMgr> books = ExpandCodeSets ? CodeBooks() : nullptr;

  std::vector<TCsvColumn> columns;
  TcrTreeViewHeader& head = Browser->Header();
  // The column at each place of the header, found in one pass: asking the header for the column at
  // each place looks through every column's place, which for a list of forty columns cost as much
  // as exporting the rows of a search.
  const int count = head.ColumnCount();
  std::vector<int> atPosition(static_cast<std::size_t>(std::max(count, 0)), NoColumn);
  for (int k = 0; k < count; ++k) {
    const TcrTreeViewColumn* c = head.Column(k);
    const int pos = c ? c->Position() : -1;
    if (pos >= 0 && pos < count && atPosition[static_cast<std::size_t>(pos)] == NoColumn)
      atPosition[static_cast<std::size_t>(pos)] = c->Index();
  }
  for (int pos = 0; pos < count; ++pos) {
    const int i = atPosition[static_cast<std::size_t>(pos)];
    if (i < 0 || i >= static_cast<int>(fields.size())) continue;
    TcrTreeViewColumn* column = head.Column(i);
    if (!column || !column->Visible()) continue;
    const TWizardField* w = i < static_cast<int>(wizards.size()) ? &wizards[static_cast<std::size_t>(i)] : nullptr;
    if (books && w && w->DataType == wtCodeSet) {
      const int count = books->GetCount(w->Params, 0);
      for (int n = 0; n < count; ++n)
        columns.push_back({i, wtCodeSet, w->Params, books->GetCodeAtPos(w->Params, n, 0),
                           books->GetTextAtPos(w->Params, n, 0)});
    } else if (books && w && w->DataType == wtCodeText) {
      // One column per code without subordinate codes, in the order of the whole code book.
      const int total = books->GetTotalCount(w->Params);
      const int entries = total - books->GetCount(w->Params, 0);
      int at = 0;
      for (int n = 0; n < entries; ++n) {
        while (at < total && books->ChildrenCount(w->Params, books->GetCodeAtTotalPos(w->Params, at)) > 0) ++at;
        if (at >= total) break;
        columns.push_back({i, wtCodeText, w->Params, books->GetCodeAtTotalPos(w->Params, at),
                           books->GetTextAtTotalPos(w->Params, at)});
        ++at;
      }
    } else {
      columns.push_back({i, wtUnchanged, "", 0, column->Text()});
    }
  }

  TCsvWriter out(AFileName);
  const int expected = source->GetRecordCount();
  TProgressScope progress(expected);
  std::vector<std::string> header;
  for (const auto& c : columns) header.push_back(c.Caption);
  out.Line(header);
  // The streams of long texts and data are read only for a column that shows one, or for a
  // calculated column whose handler may look at them: reading every hidden note of every record
  // cost more than the columns written.
  bool withBlobs = false;
  for (const auto& c : columns) {
    const TjivField& f = fields[static_cast<std::size_t>(c.Field)];
    withBlobs = withBlobs || JivIsBlobType(f.DataType) || f.Mode != fmData;
  }
  // Only the columns' fields are read, unless the handler of calculated values may need others:
  // a list shows a few of a record's many fields, and reading the rest was a quarter of it.
  std::vector<int> read;
  if (!source->GetStoredProc() || source->StoredProcOwnFields())
    for (const auto& c : columns)
      if (std::find(read.begin(), read.end(), c.Field) == read.end()) read.push_back(c.Field);
  // The stored short texts of a record are taken as they stand in it, all at once into scratch
  // texts kept over the export: the value made of each, its copies, its conversion back to a text
  // and a hold of the reference table for each cost more than the texts' writing.
  std::vector<int> textFields;
  std::vector<int> textOf(columns.size(), -1);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const TjivFieldType t = fields[static_cast<std::size_t>(columns[i].Field)].DataType;
    if (columns[i].Kind != wtUnchanged || (t != jivUniString && t != jivAnsiString)) continue;
    textOf[i] = static_cast<int>(textFields.size());
    textFields.push_back(columns[i].Field);
  }
  std::vector<std::string> texts;
  std::vector<bool> given;
  const int written = WriteRecords(out, source, Browser->WithBlobs() && withBlobs, read, expected, [&](const void* rec) {
    if (!textFields.empty()) source->GetStoredTexts(rec, textFields, texts, given);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const TCsvColumn& c = columns[i];
      const TjivField& f = fields[static_cast<std::size_t>(c.Field)];
      if (const int k = textOf[i]; k >= 0 && given[static_cast<std::size_t>(k)]) {
        const std::string& text = texts[static_cast<std::size_t>(k)];
        if (CsvPlainText(text)) out.Value(text);
        else out.Value(CsvText(text, true));
        continue;
      }
      if (c.Kind == wtUnchanged) {
        out.Value(CsvFieldValue(source, rec, c.Field, f));
        continue;
      }
      TCodeArray codes;
      try {
        const TjivValue v = source->GetValue(rec, c.Field);
        if (c.Kind == wtCodeSet)
          codes = books->GetCodesOfSet(c.CodeBook, v.IsNull() ? 0 : v.AsInt64());
        else
          codes = books->GetCodesOfTextSet(c.CodeBook, v.IsNull() ? std::string() : v.AsString());
      } catch (...) {
        codes.clear();
      }
      out.Value(BoolToText(std::find(codes.begin(), codes.end(), c.Code) != codes.end()));
    }
  });
  out.Finish();
  return written;
}

}  // namespace korvi
