#include "dbaccess/R_JivCsv.h"

#include <algorithm>

#include "base/R_Conv.h"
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

// Writes the lines of an export in the ANSI code page, and ends the progress and closes the
// file however the export ends.
class TCsvWriter {
public:
  explicit TCsvWriter(const std::string& FileName) : FFile(FileName, fmCreate) {}
  void Line(const std::vector<std::string>& Values) {
    std::string line;
    for (std::size_t i = 0; i < Values.size(); ++i) {
      if (i > 0) line += ';';
      line += Values[i];
    }
    line += "\r\n";
    const std::string bytes = Utf8ToCp1250(line);
    FFile.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }

private:
  TFileStream FFile;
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

// Reads every record of a data source and writes a line of each (from the first record on).
template <class TLineOf>
void WriteRecords(TCsvWriter& Out, const Ref<IjivDataSource>& Source, bool WithBlobs, TLineOf LineOf) {
  const int size = Source->GetRecordSize();
  if (size <= 0) return;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(size), 0);
  struct TRelease {
    const Ref<IjivDataSource>& S;
    std::vector<std::uint8_t>& R;
    ~TRelease() { S->RecordNull(R.data()); }
  } release{Source, rec};
  Source->First();
  for (;;) {
    bool read = false;
    try {
      read = Source->RecordRead(rec.data(), WithBlobs);
    } catch (const EjivException&) {
      read = false;  // a record that cannot be read is the end of the data
    }
    if (!read) break;
    Out.Line(LineOf(rec.data()));
    try {
      Source->Next();
    } catch (const EjivException&) {
    }
    ProgressIncrement();
    if (ProgressInterrupted()) break;
  }
}

}  // namespace

std::string CsvFieldValue(const Ref<IjivDataSource>& Source, const void* Rec, const TjivField& Field) {
  const int index = Source->FieldIndex(Field.Name);
  if (index < 0) return Source->GetValueAsString(Rec, Field.Name);  // refused as the source refuses it
  // The value is asked for once: a computed field (a name read by its key) is not computed again
  // for its text.
  const TjivValue v = Source->GetValue(Rec, index);
  std::string text;
  const TVarType vt = v.VarType();
  if (!v.IsStream() && (vt == varDouble || vt == varSingle || vt == varCurrency))
    text = FloatToStr(v.AsDouble(), CzechFormatSettings());
  else
    text = Source->ValueAsString(v, index);
  text = StringReplaceAll(text, "\"", "''");
  // Line breaks would end the record's line early.
  if (IsTextField(Field.DataType)) {
    text = StringReplaceAll(text, "\r", "");
    text = StringReplaceAll(text, "\n", "¶");
  }
  if (text.find(';') != std::string::npos) text = "\"" + text + "\"";
  return text;
}

void ExportDataSourceToCsv(const std::string& AFileName, const Ref<IjivDataSource>& Source) {
  if (!Source) return;
  TCsvWriter out(AFileName);
  TProgressScope progress(Source->GetRecordCount());
  const TjivFields fields = Source->GetFields();
  std::vector<std::string> header;
  for (const auto& f : fields) header.push_back(f.Name);
  out.Line(header);
  WriteRecords(out, Source, true, [&](const void* rec) {
    std::vector<std::string> values;
    for (const auto& f : fields) values.push_back(CsvFieldValue(Source, rec, f));
    return values;
  });
}

void ExportBrowserToCsv(const std::string& AFileName, TjivBrowser* Browser, bool ExpandCodeSets) {
  if (!Browser || !Browser->DataSource()) return;
  const Ref<IjivDataSource> source = Browser->DataSource();
  const TWizardFields& wizards = Browser->Wizards();
  const TjivFields fields = source->GetFields();
  Ref<ICodeBookMgr> books = ExpandCodeSets ? CodeBooks() : nullptr;

  std::vector<TCsvColumn> columns;
  TcrTreeViewHeader& head = Browser->Header();
  for (int pos = 0; pos < head.ColumnCount(); ++pos) {
    const int i = head.ColumnAtPosition(pos);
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
  TProgressScope progress(source->GetRecordCount());
  std::vector<std::string> header;
  for (const auto& c : columns) header.push_back(c.Caption);
  out.Line(header);
  WriteRecords(out, source, Browser->WithBlobs(), [&](const void* rec) {
    std::vector<std::string> values;
    for (const auto& c : columns) {
      const TjivField& f = fields[static_cast<std::size_t>(c.Field)];
      if (c.Kind == wtUnchanged) {
        values.push_back(CsvFieldValue(source, rec, f));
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
      values.push_back(BoolToText(std::find(codes.begin(), codes.end(), c.Code) != codes.end()));
    }
    return values;
  });
}

}  // namespace korvi
