// The table and query bases: comment values, side streams, adding or replacing by key,
// duplicating a table, and the query XML.

#include <atomic>

#include "base/R_Conv.h"
#include "dbaccess/JIV.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

// --- tables ---

TjivTable::TjivTable(const Ref<IjivDatabase>& Database, const std::string& Name,
                     const std::string& Password, const TjivStoredProcedure& StoredProc)
    : TjivDataSource(Database, Name, Password, StoredProc) {}

std::string TjivTable::GetComment() { return GetTableInfo().Comment; }

void TjivTable::SetComment(const std::string& Text) {
  TjivTableInfo info = GetTableInfo();
  info.Comment = Text;
  SetTableInfo(info);
}

std::string TjivTable::GetCommentValue(const std::string& Name) {
  TStringList lines;
  lines.SetText(GetTableInfo().Comment);
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && AnsiSameText(line.substr(0, eq), Name)) return line.substr(eq + 1);
  }
  return {};
}

void TjivTable::SetCommentValue(const std::string& Name, const std::string& Value) {
  TjivTableInfo info = GetTableInfo();
  TStringList lines;
  lines.SetText(info.Comment);
  int found = -1;
  for (int i = 0; i < lines.Count() && found < 0; ++i) {
    const std::string& line = lines[i];
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos && AnsiSameText(line.substr(0, eq), Name)) found = i;
  }
  if (Value.empty()) {
    if (found >= 0) lines.Delete(found);
  } else if (found >= 0) {
    lines.SetStrings(found, Name + "=" + Value);
  } else {
    lines.Add(Name + "=" + Value);
  }
  info.Comment = lines.Text();  // each line followed by CR LF
  SetTableInfo(info);
}

Ref<IStream> TjivTable::TableStreamsToStream() {
  Ref<IStreamAdapter> out = NewMemoryIStream();
  TStringList names;
  TableStreamList(names);
  TJivStreams streams;
  for (int i = 0; i < names.Count(); ++i) {
    Ref<IStreamAdapter> data = NewMemoryIStream();
    if (!TableStreamRead(names[i], Ref<IStream>(data))) data = nullptr;
    streams.push_back(TJivStream{names[i], data ? Ref<IStream>(data) : nullptr});
  }
  WriteJivStreams(Ref<IStream>(out), streams);
  return out;
}

void TjivTable::TableStreamsFromStream(const Ref<IStream>& Data) {
  TJivStreams streams;
  if (!ReadJivStreams(Data, streams)) return;
  for (const auto& s : streams) {
    Ref<IStream> content = s.Data;
    if (!content) content = NewMemoryIStream();
    TableStreamWrite(s.Name, content);
  }
}

bool TjivTable::RecordWrite(const void* Rec) {
  if (Seek(Rec, true, 0, rdForward)) return RecordModify(Rec, true);
  return RecordAdd(Rec);
}

void TjivTable::TableStreamClear() {
  TStringList names;
  TableStreamList(names);
  for (int i = 0; i < names.Count(); ++i) TableStreamDelete(names[i]);
}

Ref<IjivDataSource> TjivTable::Duplicate() {
  FLastError = EmptyJivError;
  TjivTableOpenOptions options;
  if (FStateOptions.Contains(soReadOnly)) options.Include(ooReadOnly);
  if (FStateOptions.Contains(soInMemory)) options.Include(ooInMemory);
  if (FStateOptions.Contains(soTemporary)) options.Include(ooTemporary);
  Ref<IjivTable> copy = FDatabase ? FDatabase->TableOpen(FName, FPassword, GetFields(), GetIndices(),
                                                         EmptyJivTableInfo, options, FStoredProc, nullptr)
                                  : nullptr;
  if (!copy) {
    FLastError = FDatabase ? FDatabase->LastError() : TJivError(jivError);
    OperationResult();
    return nullptr;
  }
  copy->SetStoredProcOwnFields(FStoredProcOwnFields);
  copy->SetStoredProcAsked(FStoredProcAsked);
  if (!FActiveIndex.empty()) copy->SetActiveIndex(FActiveIndex);
  for (const auto& f : FFilters) copy->FilterApply(f.Name, f.Definition);
  return copy;
}

// --- queries ---

namespace {
std::atomic<std::uint64_t> gQueryNumber{0};
}

TjivQuery::TjivQuery(const Ref<IjivDatabase>& Database, const std::string& Passwords,
                     const std::string& Query)
    : TjivDataSource(Database, Format("TjivQuery(%u)", static_cast<unsigned long long>(++gQueryNumber)),
                     Passwords, nullptr),
      FQuery(Query) {}

Ref<IjivDataSource> TjivQuery::Duplicate() {
  Fail(jivNotSupported);
  return nullptr;
}

Ref<IXmlDocument> TjivQuery::XML(const std::string& RootNodeName, bool FldDesc, bool BinRec) {
  Ref<IXmlDocument> doc = MakeRef<TXmlDocument>(RootNodeName);
  Ref<IXmlNode> root = doc->DocumentElement();
  if (FldDesc) {
    root->Write("query-text", TVariant(FQuery));
    Ref<IXmlNode> fields = root->Write("fields", TVariant::Null());
    for (const auto& f : FFields) {
      Ref<IXmlNode> field = fields->Write("field", TVariant::Null());
      field->Write("name", TVariant(f.XmlName));
      Ref<IXmlNode> type = field->Write("data-type", TVariant(std::string(JivFieldTypeNames[f.Def.DataType])));
      if (f.Def.DataSize != 0) type->SetAttributes("size", TVariant(static_cast<int>(f.Def.DataSize)));
    }
  }
  Ref<IXmlNode> records = root->Write("records", TVariant::Null());
  const int size = GetRecordSize();
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(std::max(size, 1)), 0);
  std::string binary;
  int readed = 0;
  const bool saved = FExceptionOnError;
  FExceptionOnError = false;
  First();
  while (RecordRead(rec.data(), true)) {
    ++readed;
    if (BinRec) {
      // Texts and streams do not travel in the binary form: their references mean nothing
      // outside this process, so their slots go as zeros.
      std::vector<std::uint8_t> copy(rec.begin(), rec.begin() + size);
      for (const auto& f : FFields)
        if (f.Def.Mode == fmData && JivIsRefType(f.Def.DataType))
          std::fill(copy.begin() + f.LogOffset, copy.begin() + f.LogOffset + f.LogSize, 0);
      binary.append(copy.begin(), copy.end());
    } else {
      Ref<IXmlDocument> one = RecordToXML(rec.data(), true, false);
      records->Add(one->DocumentElement());
    }
    RecordNull(rec.data());
    if (!Next()) break;
  }
  RecordNull(rec.data());
  FExceptionOnError = saved;
  records->SetAttributes("readed", TVariant(readed));
  records->SetAttributes("affected", TVariant(FRowsAffected));
  if (BinRec && readed > 0)
    records->SetValue(TVariant(EncodeBinToText(binary.data(), static_cast<int>(binary.size()))));
  return doc;
}

}  // namespace korvi
