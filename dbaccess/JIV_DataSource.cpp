// The data source base: definitions, cursor helpers, and the record and value operations that
// work on record buffers from the resolved field list alone.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/R_Collation.h"
#include "base/R_Conv.h"
#include "dbaccess/JIV.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr double kMinDate = -657434.0;     // 1 January 100
constexpr double kMaxDate = 2958465.99999;  // the end of 31 December 9999

template <class T>
T ReadLE(const std::uint8_t* p) {
  std::make_unsigned_t<T> v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(p[i]) << (8 * i));
  return static_cast<T>(v);
}

template <class T>
void WriteLE(std::uint8_t* p, T value) {
  auto v = static_cast<std::make_unsigned_t<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

double ReadDouble(const std::uint8_t* p) {
  const std::uint64_t bits = ReadLE<std::uint64_t>(p);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void WriteDouble(std::uint8_t* p, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  WriteLE(p, bits);
}

float ReadSingle(const std::uint8_t* p) {
  const std::uint32_t bits = ReadLE<std::uint32_t>(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void WriteSingle(std::uint8_t* p, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  WriteLE(p, bits);
}

std::string UnitToText(std::uint16_t unit) {
  if (unit == 0) return {};
  return Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(unit)));
}

std::uint16_t TextToUnit(const std::string& text) {
  if (text.empty()) return 0;
  const std::u16string w = Utf8ToUtf16(text);
  return w.empty() ? 0 : static_cast<std::uint16_t>(w[0]);
}

// The first Count characters (code points) of a UTF-8 text.
std::string_view CutChars(std::string_view text, std::size_t count) {
  // A character takes at least one byte: a text of no more bytes than the characters allowed
  // is whole, and is not walked (every text field of every record set through SetValue).
  if (text.size() <= count) return text;
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) Utf8Next(text, pos);
  return text.substr(0, pos);
}

int Sign3(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

template <class T>
int CmpLE(const std::uint8_t* a, const std::uint8_t* b) {
  const T x = ReadLE<T>(a), y = ReadLE<T>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

double ReadFloatField(const std::uint8_t* p, TjivFieldType t) {
  switch (t) {
    case jivSingle: return ReadSingle(p);
    case jivExtended: {
      TExtended10 e;
      std::memcpy(e.data(), p, e.size());
      return ExtendedToDouble(e);
    }
    default: return ReadDouble(p);
  }
}

int CompareTexts(const std::string& a, const std::string& b, bool caseSensitive) {
  return caseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

}  // namespace

// --- construction and definitions ---

TjivDataSource::TjivDataSource(const Ref<IjivDatabase>& Database, const std::string& Name,
                               const std::string& Password, const TjivStoredProcedure& StoredProc)
    : FName(Name), FPassword(Password), FDatabase(Database), FStoredProc(StoredProc) {
  EnsureCzechCollation();
}

TjivDataSource::~TjivDataSource() {
  // The back end has closed its cursor in its own destructor; give back the database's count.
  TjivDataSource::Close();
  if (FDataSet) FreeJivDataSet(FDataSet);
  FDataSet = nullptr;
}

void TjivDataSource::Close() {
  if (FClosed) return;
  FClosed = true;
  if (FCounted && FDatabase) {
    FCounted = false;
    FDatabase->ReferenceClose();
  }
}

TJivFullName TjivDataSource::GetFullName() {
  return TJivFullName::Make(FDatabase ? FDatabase->GetName() : std::string(), FName, FPassword);
}

TjivField TjivDataSource::GetField(int Index) {
  if (Index < 0 || Index >= GetFieldCount())
    throw Exception(Format("TjivTable.GetFields: Index out of bounds (%d)", Index));
  return FFields[Index].Def;
}

TjivIndex TjivDataSource::GetIndex(int Index) {
  if (Index < 0 || Index >= GetIndexCount())
    throw Exception(Format("TjivTable.GetIndices: Index out of bounds (%d)", Index));
  return FIndices[Index].Def;
}

TjivFields TjivDataSource::GetFields() {
  TjivFields r;
  r.reserve(FFields.size());
  for (const auto& f : FFields) r.push_back(f.Def);
  return r;
}

TjivIndices TjivDataSource::GetIndices() {
  TjivIndices r;
  r.reserve(FIndices.size());
  for (const auto& i : FIndices) r.push_back(i.Def);
  return r;
}

TjivFilter TjivDataSource::GetFilter(int Index) {
  if (Index < 0 || Index >= GetFilterCount())
    throw Exception(Format("TjivTable.GetFilters: Index out of bounds (%d)", Index));
  return TjivFilter{FFilters[Index].Name, FFilters[Index].Definition};
}

TjivFilters TjivDataSource::GetFilters() {
  TjivFilters r;
  for (const auto& f : FFilters) r.push_back(TjivFilter{f.Name, f.Definition});
  return r;
}

int TjivDataSource::GetRecordSize() {
  int size = 0;
  for (const auto& f : FFields) size += f.LogSize;
  return size;
}

std::string TjivDataSource::GetPrimaryIndex() {
  for (const auto& i : FIndices)
    if (i.Def.Primary) return i.Def.Name;
  return {};
}

std::string TjivDataSource::GetIndexField(int Index, int Column) {
  if (Index == -1) return {};
  if (Index < 0 || Index >= GetIndexCount() || Column < 0 ||
      Column >= static_cast<int>(FIndices[Index].Fields.size()))
    throw Exception(Format("TjivTable.GetIndexFields: Index out of bounds (%d/%d)", Index, Column));
  return FIndices[Index].Fields[Column].Def.Name;
}

int TjivDataSource::GetIndexFieldCount(int Index) {
  if (Index == -1) return 0;
  if (Index < 0 || Index >= GetIndexCount())
    throw Exception(Format("TjivTable.GetIndexFieldCount: Index out of bounds (%d)", Index));
  return static_cast<int>(FIndices[Index].Fields.size());
}

TjivDataSet* TjivDataSource::GetDataSet() {
  FLastError = EmptyJivError;
  if (!FDataSet) FDataSet = NewJivDataSet(this);
  return FDataSet;
}

std::string TjivDataSource::GetFieldCaption(int Index) {
  if (Index < 0 || Index >= GetFieldCount())
    throw Exception(Format("TjivTable.GetFieldCaption: Index out of bounds (%d)", Index));
  return FFields[Index].Def.Caption;
}

void TjivDataSource::SetFieldCaption(int Index, const std::string& Value) {
  if (Index < 0 || Index >= GetFieldCount())
    throw Exception(Format("TjivTable.SetFieldCaption: Index out of bounds (%d)", Index));
  FFields[Index].Def.Caption = Value;
}

bool TjivDataSource::RecordsReadAll(void* Recs, int RecCount, bool WithBlobs,
                                    TjivTableReadingDirection Direction) {
  if (RecCount <= 0) return true;
  const int size = GetRecordSize();
  auto* p = static_cast<std::uint8_t*>(Recs);
  int done = 0;
  while (done < RecCount) {
    int read = 0;
    if (!RecordsRead(p + static_cast<std::size_t>(done) * size, RecCount - done, read, WithBlobs,
                     Direction) ||
        read <= 0)
      break;
    done += read;
  }
  return done >= RecCount;
}

int TjivDataSource::FieldIndex(const std::string& FieldName) {
  // Names of other lengths never match without regard to case of plain letters; a list that
  // asks every value by its field's name pays a comparison of sizes for most fields.
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i].Def.Name.size() == FieldName.size() && SameText(FFields[i].Def.Name, FieldName))
      return static_cast<int>(i);
  for (std::size_t i = 0; i < FFields.size(); ++i)
    if (AnsiSameText(FFields[i].Def.Name, FieldName)) return static_cast<int>(i);
  return -1;
}

int TjivDataSource::IndexIndex(const std::string& IndexName) {
  for (std::size_t i = 0; i < FIndices.size(); ++i)
    if (AnsiSameText(FIndices[i].Def.Name, IndexName)) return static_cast<int>(i);
  return -1;
}

void TjivDataSource::ActivatePrimaryIndex() { SetActiveIndex(GetPrimaryIndex()); }

bool TjivDataSource::OperationResult() {
  if (FExceptionOnError && FLastError.Number != jivNone) CheckJivError(FLastError);
  return FLastError.Number == jivNone;
}

bool TjivDataSource::Fail(const TJivError& Error) {
  FLastError = Error;
  return OperationResult();
}

const TjivFieldInfo* TjivDataSource::FindFieldInfo(const std::string& Name) const {
  for (const auto& f : FFields)
    if (AnsiSameText(f.Def.Name, Name)) return &f;
  return nullptr;
}

const TjivIndexInfo* TjivDataSource::FindIndexInfo(const std::string& Name) const {
  // Index names are unique as AnsiSameText compares them (the engine's dictionary refuses a second
  // one), so a name spelled as stored is that index. The active index is looked up so at every
  // keyed read and range, and the locale's compare of each name before it cost more than the
  // conversion of the key.
  for (const auto& i : FIndices)
    if (i.Def.Name == Name) return &i;
  for (const auto& i : FIndices)
    if (AnsiSameText(i.Def.Name, Name)) return &i;
  return nullptr;
}

const TjivFilterInfo* TjivDataSource::FindFilterInfo(const std::string& Name) const {
  for (const auto& f : FFilters)
    if (AnsiSameText(f.Name, Name)) return &f;
  return nullptr;
}

void TjivDataSource::FilterInfoAdd(const TjivFilterInfo& Info) {
  if (FindFilterInfo(Info.Name))
    throw Exception("TjivDataSource.FilterInfoAdd: duplicate filter name");
  FFilters.push_back(Info);
}

void TjivDataSource::FilterInfoRemove(const std::string& Name) {
  if (Name == "*") {
    FFilters.clear();
    return;
  }
  for (std::size_t i = 0; i < FFilters.size();) {
    if (AnsiSameText(FFilters[i].Name, Name)) {
      FFilters[i] = FFilters.back();
      FFilters.pop_back();
    } else {
      ++i;
    }
  }
}

bool TjivDataSource::HasBlobFields() const {
  for (const auto& f : FFields)
    if (f.Def.Mode == fmData && JivIsBlobType(f.Def.DataType)) return true;
  return false;
}

bool TjivDataSource::HasCalculatedFields() const {
  for (const auto& f : FFields)
    if (f.Def.Mode == fmCalculated) return true;
  return false;
}

void TjivDataSource::ResolveDefinitions(const TjivFields& Fields, const TjivIndices& Indices) {
  FFields = JivResolveFields(Fields);
  FIndices.clear();
  for (const auto& ix : Indices) {
    TjivIndexInfo info;
    info.Def = ix;
    for (const auto& name : SplitString(ix.Definition, ";")) {
      const std::string n = Trim(name);
      if (n.empty()) continue;
      const TjivFieldInfo* f = FindFieldInfo(n);
      if (!f) throw EjivException(jivTblInvalidIndexDef, 0, ix.Name + ": " + n);
      info.Fields.push_back(*f);
    }
    FIndices.push_back(std::move(info));
  }
}

// --- record buffers ---

void JivBufferNullField(void* Rec, const TjivFieldInfo& F) {
  if (F.Def.Mode != fmData || F.LogSize == 0) return;
  auto* p = static_cast<std::uint8_t*>(Rec) + F.LogOffset;
  if (JivIsRefType(F.Def.DataType))
    JivSlotClear(p);
  else
    std::memset(p, 0, static_cast<std::size_t>(F.LogSize));
}

void TjivDataSource::RecordNull(void* Rec) {
  if (!Rec) return;
  for (const auto& f : FFields)
    if (!f.Ignore) JivBufferNullField(Rec, f);
}

bool TjivDataSource::RecordIsNull(const void* Rec) {
  const int size = GetRecordSize();
  const auto* p = static_cast<const std::uint8_t*>(Rec);
  return std::all_of(p, p + size, [](std::uint8_t b) { return b == 0; });
}

void TjivDataSource::RecordNullField(void* Rec, int Field) {
  if (!Rec || Field < 0 || Field >= GetFieldCount() || FFields[Field].Ignore) return;
  JivBufferNullField(Rec, FFields[Field]);
}

void TjivDataSource::RecordNullField(void* Rec, const std::string& FieldName) {
  RecordNullField(Rec, FieldIndex(FieldName));
}

void TjivDataSource::RecordNullDynFields(void* Rec) {
  if (!Rec) return;
  auto* p = static_cast<std::uint8_t*>(Rec);
  for (const auto& f : FFields)
    if (!f.Ignore && f.Def.Mode == fmData && JivIsRefType(f.Def.DataType)) JivSlotClear(p + f.LogOffset);
}

void TjivDataSource::RecordsNullDynFields(void* Recs, int Count) {
  if (!Recs || Count <= 0) return;
  // The slots are found once for the batch: a record has few of them among many fields.
  std::vector<int> refSlots;
  for (const auto& f : FFields)
    if (!f.Ignore && f.Def.Mode == fmData && JivIsRefType(f.Def.DataType)) refSlots.push_back(f.LogOffset);
  if (refSlots.empty()) return;
  const auto size = static_cast<std::size_t>(GetRecordSize());
  auto* p = static_cast<std::uint8_t*>(Recs);
  TjivRefHold hold;
  for (int i = 0; i < Count; ++i, p += size)
    for (const int offset : refSlots) hold.Clear(p + offset);
}

void TjivDataSource::RecordCopy(const void* Src, void* Dest, bool WithBlobs) {
  if (!Src || !Dest || Src == Dest) return;
  const auto* s = static_cast<const std::uint8_t*>(Src);
  auto* d = static_cast<std::uint8_t*>(Dest);
  for (const auto& f : FFields) {
    if (f.Ignore || f.Def.Mode != fmData || f.LogSize == 0) continue;
    const TjivFieldType t = f.Def.DataType;
    if (JivIsStreamType(t) || t == jivUniText || t == jivAnsiText) {
      if (WithBlobs)
        JivSlotAssign(d + f.LogOffset, s + f.LogOffset);
      else
        JivSlotClear(d + f.LogOffset);
    } else if (JivIsTextType(t)) {
      JivSlotAssign(d + f.LogOffset, s + f.LogOffset);
    } else {
      std::memcpy(d + f.LogOffset, s + f.LogOffset, static_cast<std::size_t>(f.LogSize));
    }
  }
}

void TjivDataSource::RecordMove(void* Src, void* Dest) {
  if (!Src || !Dest || Src == Dest) return;
  RecordNullDynFields(Dest);
  const auto size = static_cast<std::size_t>(GetRecordSize());
  std::memmove(Dest, Src, size);
  std::memset(Src, 0, size);
}

// --- values ---

TjivValue JivBufferGetValue(const void* Rec, const TjivFieldInfo& F) {
  if (!Rec || F.Def.Mode != fmData) return TjivValue::Null();
  const auto* p = static_cast<const std::uint8_t*>(Rec) + F.LogOffset;
  switch (F.Def.DataType) {
    case jivAutoInc: return TjivValue(ReadLE<std::uint32_t>(p));
    case jivBoolean: return TjivValue(p[0] != 0);
    case jivByte: return TjivValue(p[0]);
    case jivWord16: return TjivValue(ReadLE<std::uint16_t>(p));
    case jivWord32: return TjivValue(ReadLE<std::uint32_t>(p));
    case jivInt8: return TjivValue(static_cast<signed char>(p[0]));
    case jivInt16: return TjivValue(ReadLE<std::int16_t>(p));
    case jivInt32: return TjivValue(ReadLE<std::int32_t>(p));
    case jivInt64: return TjivValue(static_cast<long long>(ReadLE<std::int64_t>(p)));
    case jivSingle:
    case jivDouble:
    case jivExtended: return TjivValue(ReadFloatField(p, F.Def.DataType));
    case jivDate: {
      const double d = ReadDouble(p);
      return TjivValue::FromDate(std::isnan(d) ? 0 : std::clamp(d, kMinDate, kMaxDate));
    }
    case jivTime:
    case jivDateTime: return TjivValue::FromDate(ReadDouble(p));
    case jivByteArray: return TjivValue(TBytes(p, p + F.LogSize));
    case jivBlob:
    case jivPicture: return TjivValue(JivSlotStream(p));
    case jivUniChar:
    case jivAnsiChar: return TjivValue(UnitToText(ReadLE<std::uint16_t>(p)));
    case jivUniString:
    case jivUniText:
    case jivAnsiString:
    case jivAnsiText: return TjivValue(JivSlotText(p));
    default: return TjivValue::Null();
  }
}

std::int64_t JivBufferGetInt64(const void* Rec, const TjivFieldInfo& F) {
  if (Rec && F.Def.Mode == fmData) {
    const auto* p = static_cast<const std::uint8_t*>(Rec) + F.LogOffset;
    switch (F.Def.DataType) {
      case jivAutoInc:
      case jivWord32: return ReadLE<std::uint32_t>(p);
      case jivByte: return p[0];
      case jivWord16: return ReadLE<std::uint16_t>(p);
      case jivInt8: return static_cast<signed char>(p[0]);
      case jivInt16: return ReadLE<std::int16_t>(p);
      case jivInt32: return ReadLE<std::int32_t>(p);
      case jivInt64: return ReadLE<std::int64_t>(p);
      default: break;
    }
  }
  return JivBufferGetValue(Rec, F).AsInt64();
}

double JivBufferGetDouble(const void* Rec, const TjivFieldInfo& F) {
  if (Rec && F.Def.Mode == fmData) {
    const auto* p = static_cast<const std::uint8_t*>(Rec) + F.LogOffset;
    switch (F.Def.DataType) {
      case jivSingle:
      case jivDouble:
      case jivExtended: return ReadFloatField(p, F.Def.DataType);
      case jivAutoInc: case jivWord32: case jivByte: case jivWord16: case jivInt8:
      case jivInt16: case jivInt32:
        return static_cast<double>(JivBufferGetInt64(Rec, F));
      default: break;
    }
  }
  return JivBufferGetValue(Rec, F).AsDouble();
}

TjivValue TjivDataSource::GetTrueValue(const void* Rec, int Field) {
  if (Field < 0 || Field >= GetFieldCount())
    throw Exception(Format("TjivTable.GetValue: Index out of bounds (%d)", Field));
  const TjivFieldInfo& f = FFields[Field];
  if (f.Ignore) return TjivValue::Null();
  try {
    return JivBufferGetValue(Rec, f);
  } catch (...) {
    return TjivValue::Null();
  }
}

TjivValue TjivDataSource::GetTrueValue(const void* Rec, const std::string& FieldName) {
  return GetTrueValue(Rec, FieldIndex(FieldName));
}

TjivValue TjivDataSource::GetValue(const void* Rec, int Field) {
  // One named value on every path, so that it is made in the caller's place: a read of coded
  // columns takes every value through here, and a second return moved it once more.
  const bool known = Field >= 0 && Field < GetFieldCount();
  TjivValue v = known ? GetTrueValue(Rec, Field) : TjivValue::Null();
  if (known && FStoredProc &&
      (static_cast<std::size_t>(Field) >= FStoredProcAsked.size() || FStoredProcAsked[static_cast<std::size_t>(Field)]))
    FStoredProc(Rec, Field, v, FFields[Field].Def.Name);
  return v;
}

void TjivDataSource::GetStoredTexts(const void* Rec, const std::vector<int>& Fields, std::vector<std::string>& Texts,
                                    std::vector<bool>& Given) {
  Texts.resize(Fields.size());
  Given.assign(Fields.size(), false);
  if (!Rec) return;
  const auto* p = static_cast<const std::uint8_t*>(Rec);
  // The slots belong to the caller's buffer: their texts stay while the hold copies them.
  TjivRefHold hold;
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    const int field = Fields[i];
    if (field < 0 || field >= GetFieldCount()) continue;
    const TjivFieldInfo& f = FFields[static_cast<std::size_t>(field)];
    const TjivFieldType t = f.Def.DataType;
    if (f.Ignore || f.Def.Mode != fmData || (t != jivUniString && t != jivAnsiString)) continue;
    if (FStoredProc && (static_cast<std::size_t>(field) >= FStoredProcAsked.size() ||
                        FStoredProcAsked[static_cast<std::size_t>(field)]))
      continue;
    const std::string_view v = hold.Text(p + f.LogOffset);
    Texts[i].assign(v.data(), v.size());
    Given[i] = true;
  }
}

TjivValue TjivDataSource::GetValue(const void* Rec, const std::string& FieldName) {
  return GetValue(Rec, FieldIndex(FieldName));
}

std::string TjivDataSource::GetValueAsString(const void* Rec, int Field) {
  if (Field < 0 || Field >= GetFieldCount())
    throw Exception(Format("TjivTable.GetValueAsString: Index out of bounds (%d)", Field));
  return JivValueAsString(GetValue(Rec, Field), FFields[Field].Def.DataType);
}

std::string TjivDataSource::ValueAsString(const TjivValue& v, int Field) {
  if (Field < 0 || Field >= GetFieldCount())
    throw Exception(Format("TjivTable.ValueAsString: Index out of bounds (%d)", Field));
  return JivValueAsString(v, FFields[Field].Def.DataType);
}

std::string JivValueAsString(const TjivValue& v, TjivFieldType t) {
  if (v.IsNull() || v.IsEmpty()) return {};
  try {
    switch (t) {
      case jivBoolean: return v.AsBoolean() ? "ano" : "ne";
      case jivByte: case jivWord16: case jivWord32: case jivInt8: case jivInt16: case jivInt32:
      case jivInt64: case jivSingle: case jivDouble: case jivExtended:
        if (v.IsNumeric()) {
          // Whole numbers beyond a double's exact range keep all their digits.
          if (t == jivInt64 || t == jivWord32) {
            const std::int64_t i = v.AsInt64();
            if (std::llabs(i) >= (1LL << 53)) return IntToStr(i);
          }
          const double d = v.AsDouble();
          // Zero (every field left unfilled) is "0" in any form; the float formatting it would
          // take otherwise cost more than the rest of the value.
          if (d == 0) return "0";
          return FormatNumber(d, 3, false);
        }
        return VarToStr(v);
      case jivDate: case jivTime: case jivDateTime: {
        if (v.AsDateTime() == 0) return {};
        const TDateTime d = v.AsDateTime();
        if (t == jivDate) return DateToStr(d);
        if (t == jivTime) return TimeToStr(d);
        return DateTimeToStr(d);
      }
      case jivByteArray: return "<pole>";
      case jivBlob:
      case jivPicture: {
        if (!v.IsStream()) return {};
        const std::string size = FormatNumber(static_cast<double>(GetStreamSize(v.Stream())), 3, false);
        return Format(t == jivBlob ? "<data %s B>" : "<obr %s B>", size);
      }
      case jivUniText:
      case jivAnsiText: return StringReplaceAll(v.AsString(), "\r\n", "¶");
      default: return VarToStr(v);
    }
  } catch (const std::exception&) {
    return VarToStr(v);
  }
}

std::string TjivDataSource::GetValueAsString(const void* Rec, const std::string& FieldName) {
  return GetValueAsString(Rec, FieldIndex(FieldName));
}

TjivValue TjivDataSource::GetXMLValue(const void* Rec, int Field) {
  try {
    if (Field < 0 || Field >= GetFieldCount()) return TjivValue::Null();
    const TjivValue v = GetTrueValue(Rec, Field);
    if (v.IsNull()) return v;
    switch (FFields[Field].Def.DataType) {
      case jivSingle: case jivDouble: case jivExtended: return TjivValue(FloatToStrDot(v.AsDouble(), 10));
      case jivDate: case jivTime: case jivDateTime: return TjivValue(DateTimeToIso(v.AsDateTime()));
      case jivByteArray: return TjivValue(EncodeBytesToText(v.AsBytes()));
      case jivBlob:
      case jivPicture:
        if (!v.IsStream()) return TjivValue::Null();
        return TjivValue(EncodeIStreamToText(v.Stream()));
      default: return v;
    }
  } catch (...) {
    return TjivValue::Null();
  }
}

TjivValue TjivDataSource::GetXMLValue(const void* Rec, const std::string& FieldName) {
  return GetXMLValue(Rec, FieldIndex(FieldName));
}

void JivBufferSetValue(void* Rec, const TjivFieldInfo& F, const TjivValue& Value) {
  if (!Rec || F.Def.Mode != fmData) return;
  auto* p = static_cast<std::uint8_t*>(Rec) + F.LogOffset;
  if (Value.IsNull()) {
    JivBufferNullField(Rec, F);
    return;
  }
  switch (F.Def.DataType) {
    case jivAutoInc: WriteLE<std::uint32_t>(p, 0); break;  // the back end numbers new records
    case jivBoolean: p[0] = Value.AsBoolean() ? 1 : 0; break;
    case jivByte:
    case jivInt8: p[0] = static_cast<std::uint8_t>(Value.AsInteger()); break;
    case jivWord16:
    case jivInt16: WriteLE<std::uint16_t>(p, static_cast<std::uint16_t>(Value.AsInteger())); break;
    case jivWord32: WriteLE<std::uint32_t>(p, static_cast<std::uint32_t>(Value.AsInt64())); break;
    case jivInt32: WriteLE<std::int32_t>(p, Value.AsInteger()); break;
    case jivInt64: WriteLE<std::int64_t>(p, Value.AsInt64()); break;
    case jivSingle: WriteSingle(p, static_cast<float>(Value.AsDouble())); break;
    case jivDouble: WriteDouble(p, Value.AsDouble()); break;
    case jivExtended: {
      const TExtended10 e = DoubleToExtended(Value.AsDouble());
      std::memcpy(p, e.data(), e.size());
      break;
    }
    case jivDate:
    case jivTime:
    case jivDateTime: WriteDouble(p, Value.AsDateTime()); break;
    case jivByteArray: {
      const TBytes b = Value.AsBytes();
      std::memset(p, 0, static_cast<std::size_t>(F.LogSize));
      // An empty array has no data to copy from (memcpy takes no null source, even for nothing).
      if (!b.empty()) std::memcpy(p, b.data(), std::min<std::size_t>(b.size(), static_cast<std::size_t>(F.LogSize)));
      break;
    }
    case jivBlob:
    case jivPicture:
      if (Value.IsStream())
        JivSlotSetStream(p, Value.Stream());
      else
        WriteLog(mtErr, "TjivTable.SetValue: value is not IStream for jivBlob");
      break;
    case jivUniChar:
    case jivAnsiChar: WriteLE<std::uint16_t>(p, TextToUnit(Value.AsString())); break;
    case jivUniString:
    case jivAnsiString:
    case jivUniText:
    case jivAnsiText: {
      // A text value goes into the slot as it stands; another kind through its text.
      std::string converted;
      const std::string* text = Value.StringIf();
      if (!text) text = &(converted = Value.AsString());
      const bool limited = F.Def.DataType == jivUniString || F.Def.DataType == jivAnsiString;
      JivSlotSetText(p, limited ? CutChars(*text, F.Def.DataSize) : std::string_view(*text));
      break;
    }
    default: break;
  }
}

void TjivDataSource::SetValue(void* Rec, int Field, const TjivValue& Value) {
  if (Field < 0 || Field >= GetFieldCount())
    throw Exception(Format("TjivTable.SetValue: Index out of bounds (%d)", Field));
  const TjivFieldInfo& f = FFields[Field];
  if (f.Ignore) throw Exception(Format("TjivTable.SetValue: Cannot set non-data field (%s)", f.Def.Name));
  JivBufferSetValue(Rec, f, Value);
}

void TjivDataSource::RecordSetValues(void* Rec, const std::vector<std::pair<int, const TjivValue*>>& Values) {
  thread_local std::vector<TFieldValue> fields;
  fields.clear();
  for (const auto& [field, value] : Values) fields.push_back({field, value, {}});
  RecordSetFields(Rec, fields);
}

namespace {

// A number value of one of the usual kinds set into a field of a plain number type directly, as
// JivBufferSetValue sets it (the variant asked for its double alone, which holds each of these
// exactly); false leaves the value to JivBufferSetValue: another kind of value or of field, a
// whole number that the field's conversion would refuse or that a double does not hold exactly.
// The field's bytes are zero already.
bool SetPlainNumber(std::uint8_t* P, TjivFieldType Type, const TjivValue& Value) {
  if (Value.IsStream()) return false;
  bool whole = false;
  switch (Value.VarType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      whole = true;
      break;
    case varSingle: case varDouble: case varDate:
      break;
    default:
      return false;
  }
  const double d = Value.AsDouble();
  if (!whole) {
    // A fraction goes into a whole-number field by the variant's own rounding.
    switch (Type) {
      case jivSingle: WriteSingle(P, static_cast<float>(d)); return true;
      case jivDouble: case jivDate: case jivTime: case jivDateTime: WriteDouble(P, d); return true;
      default: return false;
    }
  }
  // Whole numbers: AsInteger refuses what lies outside 32 bits, AsInt64 what lies outside 64;
  // a double holds every whole number within 53 bits exactly.
  constexpr double kExact = 9007199254740992.0;  // 2^53
  const bool in32 = d >= -2147483648.0 && d <= 2147483647.0;
  const bool in53 = d > -kExact && d < kExact;
  switch (Type) {
    case jivByte: case jivInt8:
      if (!in32) return false;
      P[0] = static_cast<std::uint8_t>(static_cast<std::int32_t>(d));
      return true;
    case jivWord16: case jivInt16:
      if (!in32) return false;
      WriteLE<std::uint16_t>(P, static_cast<std::uint16_t>(static_cast<std::int32_t>(d)));
      return true;
    case jivInt32:
      if (!in32) return false;
      WriteLE<std::int32_t>(P, static_cast<std::int32_t>(d));
      return true;
    case jivWord32:
      if (!in53) return false;
      WriteLE<std::uint32_t>(P, static_cast<std::uint32_t>(static_cast<std::int64_t>(d)));
      return true;
    case jivInt64:
      if (!in53) return false;
      WriteLE<std::int64_t>(P, static_cast<std::int64_t>(d));
      return true;
    case jivSingle: WriteSingle(P, static_cast<float>(d)); return true;
    case jivDouble: case jivDate: case jivTime: case jivDateTime: WriteDouble(P, d); return true;
    default: return false;
  }
}

}  // namespace

void TjivDataSource::RecordSetFields(void* Rec, const std::vector<TFieldValue>& Values) {
  if (!Rec) return;
  const int n = GetFieldCount();
  // What each field takes (the last one given), found before anything changes.
  thread_local std::vector<const TFieldValue*> taken;
  taken.assign(static_cast<std::size_t>(n), nullptr);
  for (const TFieldValue& v : Values) {
    const int field = v.Field;
    if (field < 0 || field >= n) throw Exception(Format("TjivTable.SetValue: Index out of bounds (%d)", field));
    const TjivFieldInfo& f = FFields[field];
    if (f.Ignore) throw Exception(Format("TjivTable.SetValue: Cannot set non-data field (%s)", f.Def.Name));
    taken[static_cast<std::size_t>(field)] = &v;
  }
  auto* rec = static_cast<std::uint8_t*>(Rec);
  bool notStream = false;
  {
    // JivBufferSetValue takes the reference table's lock for each slot: the slots are set here
    // under the hold, the other fields as it sets them (which touches no slot).
    TjivRefHold hold;
    for (int i = 0; i < n; ++i) {
      const TjivFieldInfo& f = FFields[static_cast<std::size_t>(i)];
      if (f.Ignore || f.Def.Mode != fmData || f.LogSize == 0) continue;
      std::uint8_t* p = rec + f.LogOffset;
      const TFieldValue* given = taken[static_cast<std::size_t>(i)];
      const TjivValue* v = given ? given->Value : nullptr;
      // A text given without a value is a text value, never null.
      const bool text = given && !v;
      if (!JivIsRefType(f.Def.DataType)) {
        std::memset(p, 0, static_cast<std::size_t>(f.LogSize));
        if (text)
          JivBufferSetValue(Rec, f, TjivValue(std::string(given->Text)));
        else if (v && !v->IsNull() && !SetPlainNumber(p, f.Def.DataType, *v))
          JivBufferSetValue(Rec, f, *v);
        continue;
      }
      if (!text && (!v || v->IsNull())) {
        hold.Clear(p);
      } else if (JivIsStreamType(f.Def.DataType)) {
        if (v && v->IsStream()) {
          hold.SetStream(p, v->Stream());
        } else {
          hold.Clear(p);
          notStream = true;
        }
      } else {
        std::string converted;
        std::string_view value;
        if (text) {
          value = given->Text;
        } else if (const std::string* s = v->StringIf()) {
          value = *s;
        } else {
          value = converted = v->AsString();
        }
        const bool limited = f.Def.DataType == jivUniString || f.Def.DataType == jivAnsiString;
        hold.SetText(p, limited ? CutChars(value, f.Def.DataSize) : value);
      }
    }
  }
  if (notStream) WriteLog(mtErr, "TjivTable.SetValue: value is not IStream for jivBlob");
}

void TjivDataSource::SetValue(void* Rec, const std::string& FieldName, const TjivValue& Value) {
  SetValue(Rec, FieldIndex(FieldName), Value);
}

void TjivDataSource::SetXMLValue(void* Rec, int Field, const TjivValue& Value) {
  TjivValue v = Value;
  if (Field >= 0 && Field < GetFieldCount() && !Value.IsNull() && !Value.IsStream()) {
    try {
      switch (FFields[Field].Def.DataType) {
        case jivSingle: case jivDouble: case jivExtended:
          v = TjivValue(StrToFloatDot(Value.AsString(), 0));
          break;
        case jivDate: case jivTime: case jivDateTime:
          v = TjivValue::FromDate(IsoToDateTime(Value.AsString()));
          break;
        case jivByteArray: v = TjivValue(DecodeTextToBytes(Value.AsString())); break;
        case jivBlob:
        case jivPicture: {
          Ref<IStreamAdapter> s = NewMemoryIStream();
          DecodeTextToIStream(Value.AsString(), Ref<IStream>(s));
          s->SetPosition(0);
          v = TjivValue(Ref<IStream>(s));
          break;
        }
        default: break;
      }
    } catch (...) {
      v = TjivValue::Null();
    }
  }
  SetValue(Rec, Field, v);
}

void TjivDataSource::SetXMLValue(void* Rec, const std::string& FieldName, const TjivValue& Value) {
  SetXMLValue(Rec, FieldIndex(FieldName), Value);
}

void TjivDataSource::RecordInfo(const void* Rec, TStringList& Strings) {
  Strings.Clear();
  for (int i = 0; i < GetFieldCount(); ++i) {
    const std::string text = GetValueAsString(Rec, i);
    if (!text.empty()) Strings.Add(FFields[i].Def.Name + "=" + text);
  }
}

// --- comparison ---

int TjivDataSource::FieldCompare(const void* Rec1, const void* Rec2, int FieldIndex,
                                 bool CaseSensitive) {
  if (FieldIndex < 0 || FieldIndex >= GetFieldCount())
    throw Exception(Format("TjivTable.FieldCompare: Index out of bounds (%d)", FieldIndex));
  const TjivFieldInfo& f = FFields[FieldIndex];
  if (f.Def.Mode == fmCalculated) return 0;
  const auto* a = static_cast<const std::uint8_t*>(Rec1) + f.LogOffset;
  const auto* b = static_cast<const std::uint8_t*>(Rec2) + f.LogOffset;
  constexpr double kSecond = 1.0 / 86400.0;
  switch (f.Def.DataType) {
    case jivAutoInc:
    case jivInt32: return CmpLE<std::int32_t>(a, b);
    case jivBoolean:
    case jivByte: return CmpLE<std::uint8_t>(a, b);
    case jivWord16: return CmpLE<std::uint16_t>(a, b);
    case jivWord32: return CmpLE<std::uint32_t>(a, b);
    case jivInt8: return CmpLE<std::int8_t>(a, b);
    case jivInt16: return CmpLE<std::int16_t>(a, b);
    case jivInt64: return CmpLE<std::int64_t>(a, b);
    case jivSingle:
    case jivDouble:
    case jivExtended: {
      const double x = ReadFloatField(a, f.Def.DataType), y = ReadFloatField(b, f.Def.DataType);
      if (std::fabs(x - y) <= 0.000001) return 0;
      return Sign3(x, y);
    }
    case jivDate:
      return CompareDouble(std::trunc(ReadDouble(a)), std::trunc(ReadDouble(b)), kSecond);
    case jivTime: {
      const double x = ReadDouble(a), y = ReadDouble(b);
      return CompareDouble(x - std::trunc(x), y - std::trunc(y), kSecond);
    }
    case jivDateTime: return CompareDouble(ReadDouble(a), ReadDouble(b), kSecond);
    case jivByteArray:
      return CompareBuffers(a, static_cast<std::size_t>(f.LogSize), b, static_cast<std::size_t>(f.LogSize));
    case jivBlob:
    case jivPicture: {
      Ref<IStream> s1 = JivSlotStream(a), s2 = JivSlotStream(b);
      if (s1 == s2) return 0;  // one stream held by both records
      TIStreamAdapter x(s1), y(s2);
      return CompareStreams(s1 ? &x : nullptr, s2 ? &y : nullptr);
    }
    case jivUniChar:
    case jivAnsiChar: {
      std::string x = UnitToText(ReadLE<std::uint16_t>(a)), y = UnitToText(ReadLE<std::uint16_t>(b));
      if (!CaseSensitive) {
        x = AnsiLowerCase(x);
        y = AnsiLowerCase(y);
      }
      return CompareStr(x, y);
    }
    case jivUniString:
    case jivUniText:
    case jivAnsiString:
    case jivAnsiText: return CompareTexts(JivSlotText(a), JivSlotText(b), CaseSensitive);
    default: return 0;
  }
}

int TjivDataSource::RecordCompare(const void* Rec1, const void* Rec2, bool CaseSensitive) {
  for (int i = 0; i < GetFieldCount(); ++i) {
    if (FFields[i].Def.Mode != fmData) continue;
    const int r = FieldCompare(Rec1, Rec2, i, CaseSensitive);
    if (r != 0) return r;
  }
  return 0;
}

int TjivDataSource::RecordCompareIndexFields(const void* Rec1, const void* Rec2,
                                             const std::string& IndexName) {
  const TjivIndexInfo* ix = FindIndexInfo(IndexName.empty() ? FActiveIndex : IndexName);
  if (!ix)
    throw Exception(Format("TjivTable.RecordCompareIndexFields: index not found (%s)", IndexName));
  for (const auto& kf : ix->Fields) {
    const int r = FieldCompare(Rec1, Rec2, kf.Index, ix->Def.CaseSensitive);
    if (r != 0) return r;
  }
  return 0;
}

void TjivDataSource::RecordSetIndexFields(void* Rec, const TjivValues& Values,
                                          const std::string& IndexName) {
  // The buffer's own texts and streams are given back before it is zero-filled.
  RecordNullDynFields(Rec);
  std::memset(Rec, 0, static_cast<std::size_t>(GetRecordSize()));
  const TjivIndexInfo* ix = FindIndexInfo(IndexName.empty() ? FActiveIndex : IndexName);
  if (!ix) return;
  const std::size_t n = std::min(Values.size(), ix->Fields.size());
  for (std::size_t i = 0; i < n; ++i) SetValue(Rec, ix->Fields[i].Index, Values[i]);
}

}  // namespace korvi
