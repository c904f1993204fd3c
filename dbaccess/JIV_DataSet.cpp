#include "dbaccess/JIV_DataSet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <climits>
#include <cmath>

#include "base/R_Log.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

TjivDataSet* NewJivDataSet(TjivDataSource* Source) { return new TjivDataSet(Source); }
void FreeJivDataSet(TjivDataSet* DataSet) { delete DataSet; }

namespace {

constexpr std::size_t kKeptRecords = 64;

QDate DayToQDate(double day) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(day))); }

QTime FractionToQTime(double value) {
  const double frac = value - std::floor(value);
  int ms = static_cast<int>(std::llround(frac * 86400000.0));
  if (ms >= 86400000) ms = 86399999;
  return QTime::fromMSecsSinceStartOfDay(ms);
}

// Keeps a data source's exception switch cleared while the data set works on it.
class TNoExceptions {
public:
  explicit TNoExceptions(TjivDataSource* s) : FSource(s), FSaved(s && s->GetExceptionOnError()) {
    if (FSource) FSource->SetExceptionOnError(false);
  }
  ~TNoExceptions() {
    if (FSource) FSource->SetExceptionOnError(FSaved);
  }

private:
  TjivDataSource* FSource;
  bool FSaved;
};

}  // namespace

bool JivDataSetFieldType(const TjivField& Field, TjivDataSetFieldType& Type, int& Size) {
  Size = 0;
  switch (Field.DataType) {
    case jivAutoInc: Type = dftAutoInc; return true;
    case jivBoolean: Type = dftBoolean; return true;
    case jivByte: case jivWord16: Type = dftWord; return true;
    case jivWord32: case jivInt32: Type = dftInteger; return true;
    case jivInt8: case jivInt16: Type = dftSmallInt; return true;
    case jivInt64: Type = dftLargeInt; return true;
    case jivSingle: case jivDouble: case jivExtended: Type = dftFloat; return true;
    case jivDate: Type = dftDate; return true;
    case jivTime: Type = dftTime; return true;
    case jivDateTime: Type = dftDateTime; return true;
    case jivByteArray: Type = dftBytes; Size = Field.DataSize; return true;
    case jivBlob: case jivPicture: Type = dftBlob; return true;
    case jivUniChar: Type = dftWideString; Size = 1; return true;
    case jivUniString: Type = dftWideString; Size = Field.DataSize; return true;
    case jivUniText: Type = dftWideString; return true;
    case jivAnsiChar: Type = dftString; Size = 1; return true;
    case jivAnsiString: Type = dftString; Size = Field.DataSize; return true;
    case jivAnsiText: Type = dftString; return true;
    default: return false;
  }
}

// --- the BLOB stream ---

TjivBlobStream::TjivBlobStream(TjivDataSet* DataSet, int Field, TBlobStreamMode Mode)
    : FField(Field), FMode(Mode), FDataSet(DataSet) {
  if (FMode != bmRead) {
    WriteLog(mtErr, "TjivBlobStream: Not yet supported");
    return;
  }
  const std::uint8_t* buffer = FDataSet ? FDataSet->ActiveBuffer() : nullptr;
  if (!buffer) {
    WriteLog(mtErr, "TjivBlobStream: aBuffer = nil");
    return;
  }
  TjivDataSource* source = FDataSet->DataSource();
  if (Field < 0 || Field >= static_cast<int>(FDataSet->Fields().size())) return;
  const int no = FDataSet->Fields()[Field].FieldNo;
  const TjivFieldType type = source->GetFieldsInfo()[no].Def.DataType;
  switch (type) {
    case jivBlob:
    case jivPicture: {
      const TjivValue v = source->GetValue(buffer, no);
      FStream = v.IsStream() ? v.Stream() : Ref<IStream>(NewMemoryIStream());
      break;
    }
    case jivUniText:
    case jivAnsiText: {
      Ref<IStreamAdapter> s = NewMemoryIStream();
      const std::string bytes = Utf8ToCp1250(source->GetValue(buffer, no).AsString());
      if (!bytes.empty()) s->GetStream()->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
      FStream = s;
      break;
    }
    default:
      WriteLogFmt(mtErr, "TjivBlobStream: field type not supported (%s)", JivFieldTypeNames[type]);
      return;
  }
  FStream->Seek(0, STREAM_SEEK_SET, nullptr);
}

std::int64_t TjivBlobStream::Read(void* buffer, std::int64_t count) {
  if (!FStream || count <= 0) return 0;
  std::uint32_t got = 0;
  FStream->Read(buffer, static_cast<std::uint32_t>(std::min<std::int64_t>(count, 0x7FFFFFFF)), &got);
  return got;
}

std::int64_t TjivBlobStream::Write(const void* buffer, std::int64_t count) {
  if (!FStream || count <= 0) return 0;
  std::uint32_t done = 0;
  FStream->Write(buffer, static_cast<std::uint32_t>(std::min<std::int64_t>(count, 0x7FFFFFFF)), &done);
  return done;
}

std::int64_t TjivBlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (!FStream) return 0;
  std::uint64_t pos = 0;
  const int o = origin == soBeginning ? STREAM_SEEK_SET : origin == soCurrent ? STREAM_SEEK_CUR : STREAM_SEEK_END;
  FStream->Seek(offset, o, &pos);
  return static_cast<std::int64_t>(pos);
}

std::int64_t TjivBlobStream::Size() {
  if (!FStream) return 0;
  const std::int64_t pos = Seek(0, soCurrent);
  const std::int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TjivBlobStream::SetSize(std::int64_t newSize) {
  if (FStream) FStream->SetSize(static_cast<std::uint64_t>(std::max<std::int64_t>(newSize, 0)));
}

// --- the data set ---

TjivDataSet::TjivDataSet(TjivDataSource* Source) {
  if (Source) SetDataSource(Source);
}

TjivDataSet::~TjivDataSet() { Close(); }

void TjivDataSet::SetDataSource(TjivDataSource* Value) {
  Close();
  FDataSource = Value;
  if (!FDataSource) return;
  TNoExceptions guard(FDataSource);
  FRecordLength = FDataSource->GetRecordSize();
  FBookmarkSize = FDataSource->GetBookmarkSize();
  FDataSource->Prior();
  Open();
}

void TjivDataSet::Open() {
  if (FCursorOpen || !FDataSource) return;
  beginResetModel();
  FFields.clear();
  const TjivFieldsInfo& fields = FDataSource->GetFieldsInfo();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    TjivDataSetField f;
    if (!JivDataSetFieldType(fields[i].Def, f.DataType, f.Size)) continue;
    f.Name = fields[i].Def.Name;
    f.DisplayLabel = fields[i].Def.Caption;
    f.FieldNo = static_cast<int>(i);
    FFields.push_back(std::move(f));
  }
  FRecordLength = FDataSource->GetRecordSize();
  FRows.clear();
  FAllFetched = false;
  FCursorOpen = true;
  FetchRows(FetchPortion);
  FCurrent = FRows.empty() ? -1 : 0;
  FBof = true;
  FEof = FRows.empty();
  endResetModel();
}

void TjivDataSet::Close() {
  if (!FCursorOpen) return;
  beginResetModel();
  DropBuffers();
  FFields.clear();
  FRows.clear();
  FCurrent = -1;
  FEof = FBof = true;
  FCursorOpen = false;
  endResetModel();
}

void TjivDataSet::DropBuffers() {
  for (auto& [row, buf] : FBuffers)
    if (FDataSource) FDataSource->RecordNull(buf.data());
  FBuffers.clear();
  FBufferOf.clear();
}

int TjivDataSet::FieldIndex(const std::string& Name) const {
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (SameText(FFields[i].Name, Name)) return static_cast<int>(i);
  return -1;
}

int TjivDataSet::RecordCount() const {
  if (!FCursorOpen || !FDataSource) return 0;
  TNoExceptions guard(FDataSource);
  return FDataSource->GetRecordCount();
}

bool TjivDataSet::FetchRows(int Count) {
  if (!FCursorOpen || FAllFetched || !FDataSource) return false;
  TNoExceptions guard(FDataSource);
  bool moved;
  if (FRows.empty()) {
    FDataSource->First();
    moved = true;
  } else {
    if (!FDataSource->SetToBookmark(FRows.back())) {
      FAllFetched = true;
      return false;
    }
    moved = FDataSource->Next();
  }
  int got = 0;
  while (got < Count && moved) {
    TBytes mark;
    if (!FDataSource->GetBookmark(mark)) {
      moved = false;
      break;
    }
    FRows.push_back(std::move(mark));
    ++got;
    moved = FDataSource->Next();
  }
  if (!moved) FAllFetched = true;
  return got > 0;
}

std::uint8_t* TjivDataSet::RowBuffer(int Row) {
  if (!FCursorOpen || Row < 0 || Row >= static_cast<int>(FRows.size())) return nullptr;
  auto it = FBufferOf.find(Row);
  if (it != FBufferOf.end()) {
    FBuffers.splice(FBuffers.begin(), FBuffers, it->second);
    return FBuffers.front().second.data();
  }
  TNoExceptions guard(FDataSource);
  if (!FDataSource->SetToBookmark(FRows[static_cast<std::size_t>(Row)])) return nullptr;
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::max(FRecordLength, 1)), 0);
  if (!FDataSource->RecordRead(buf.data(), true)) {
    FDataSource->RecordNull(buf.data());
    return nullptr;
  }
  FBuffers.emplace_front(Row, std::move(buf));
  FBufferOf[Row] = FBuffers.begin();
  while (FBuffers.size() > kKeptRecords) {
    FDataSource->RecordNull(FBuffers.back().second.data());
    FBufferOf.erase(FBuffers.back().first);
    FBuffers.pop_back();
  }
  return FBuffers.front().second.data();
}

void TjivDataSet::First() {
  FCurrent = FRows.empty() ? -1 : 0;
  FBof = true;
  FEof = FRows.empty();
}

void TjivDataSet::Last() {
  if (!FCursorOpen) return;
  while (!FAllFetched) {
    const int before = static_cast<int>(FRows.size());
    const bool more = FetchRows(FetchPortion);
    const int after = static_cast<int>(FRows.size());
    if (after > before) {
      beginInsertRows(QModelIndex(), before, after - 1);
      endInsertRows();
    }
    if (!more) break;
  }
  FCurrent = static_cast<int>(FRows.size()) - 1;
  FEof = true;
  FBof = FRows.empty();
}

bool TjivDataSet::Next() {
  if (!FCursorOpen || FRows.empty()) {
    FEof = true;
    return false;
  }
  if (FCurrent + 1 >= static_cast<int>(FRows.size()) && !FAllFetched) {
    const int before = static_cast<int>(FRows.size());
    FetchRows(FetchPortion);
    const int after = static_cast<int>(FRows.size());
    if (after > before) {
      beginInsertRows(QModelIndex(), before, after - 1);
      endInsertRows();
    }
  }
  if (FCurrent + 1 >= static_cast<int>(FRows.size())) {
    FEof = true;
    return false;
  }
  ++FCurrent;
  FBof = false;
  FEof = false;
  return true;
}

bool TjivDataSet::Prior() {
  if (!FCursorOpen || FCurrent <= 0) {
    FBof = true;
    return false;
  }
  --FCurrent;
  FBof = false;
  FEof = false;
  return true;
}

const std::uint8_t* TjivDataSet::ActiveBuffer() { return FCurrent < 0 ? nullptr : RowBuffer(FCurrent); }

TBytes TjivDataSet::Bookmark() const {
  return FCurrent < 0 ? TBytes() : FRows[static_cast<std::size_t>(FCurrent)];
}

bool TjivDataSet::GotoBookmark(const TBytes& Bookmark) {
  for (std::size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i] == Bookmark) {
      FCurrent = static_cast<int>(i);
      FBof = FEof = false;
      return true;
    }
  return false;
}

bool TjivDataSet::BookmarkValid(const TBytes& Bookmark) {
  if (Bookmark.empty() || !FDataSource) return false;
  TNoExceptions guard(FDataSource);
  return FDataSource->SetToBookmark(Bookmark);
}

QVariant TjivDataSet::ValueOf(int Row, int Field, bool Display) {
  if (Field < 0 || Field >= static_cast<int>(FFields.size())) return {};
  const std::uint8_t* buf = RowBuffer(Row);
  if (!buf) return {};
  const TjivDataSetField& f = FFields[static_cast<std::size_t>(Field)];
  if (Display) return QString::fromStdString(FDataSource->GetValueAsString(buf, f.FieldNo));
  const TjivFieldInfo& info = FDataSource->GetFieldsInfo()[static_cast<std::size_t>(f.FieldNo)];
  const TjivValue v = info.Def.Mode == fmData ? FDataSource->GetTrueValue(buf, f.FieldNo)
                                              : FDataSource->GetValue(buf, f.FieldNo);
  if (v.IsNull() || v.IsEmpty()) return {};
  try {
    switch (f.DataType) {
      case dftString:
      case dftWideString: return QString::fromStdString(v.AsString());
      case dftSmallInt:
      case dftWord:
      case dftInteger: {
        const long long i = v.AsInt64();  // an unsigned 32-bit value may exceed int
        if (i >= INT_MIN && i <= INT_MAX) return QVariant(static_cast<int>(i));
        return QVariant(static_cast<qlonglong>(i));
      }
      case dftAutoInc: return QVariant(static_cast<uint>(v.AsInt64()));
      case dftBoolean: return QVariant(v.AsBoolean());
      case dftFloat: return QVariant(v.AsDouble());
      case dftLargeInt: return QVariant(static_cast<qlonglong>(v.AsInt64()));
      case dftDate: return QVariant(DayToQDate(v.AsDateTime()));
      case dftTime: return QVariant(FractionToQTime(v.AsDateTime()));
      case dftDateTime: return QVariant(QDateTime(DayToQDate(v.AsDateTime()), FractionToQTime(v.AsDateTime())));
      default: return {};  // byte arrays give no value; BLOBs are read as streams
    }
  } catch (...) {
    return {};
  }
}

bool TjivDataSet::GetFieldData(int Field, QVariant& Value) {
  Value = QVariant();
  if (FCurrent < 0) return false;
  Value = ValueOf(FCurrent, Field, false);
  return Value.isValid();
}

std::string TjivDataSet::DisplayText(int Field) {
  if (FCurrent < 0) return {};
  return ValueOf(FCurrent, Field, true).toString().toStdString();
}

std::unique_ptr<TjivBlobStream> TjivDataSet::CreateBlobStream(int Field, TBlobStreamMode Mode) {
  return std::make_unique<TjivBlobStream>(this, Field, Mode);
}

int TjivDataSet::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TjivDataSet::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FFields.size());
}

QVariant TjivDataSet::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  auto* self = const_cast<TjivDataSet*>(this);
  if (role == Qt::DisplayRole) return self->ValueOf(index.row(), index.column(), true);
  if (role == Qt::EditRole || role == ValueRole) return self->ValueOf(index.row(), index.column(), false);
  return {};
}

QVariant TjivDataSet::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= static_cast<int>(FFields.size())) return {};
  const TjivDataSetField& f = FFields[static_cast<std::size_t>(section)];
  return QString::fromStdString(f.DisplayLabel.empty() ? f.Name : f.DisplayLabel);
}

Qt::ItemFlags TjivDataSet::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

bool TjivDataSet::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && FCursorOpen && !FAllFetched;
}

void TjivDataSet::fetchMore(const QModelIndex& parent) {
  if (parent.isValid()) return;
  const int before = static_cast<int>(FRows.size());
  FetchRows(FetchPortion);
  const int after = static_cast<int>(FRows.size());
  if (after > before) {
    beginInsertRows(QModelIndex(), before, after - 1);
    endInsertRows();
  }
}

}  // namespace korvi
