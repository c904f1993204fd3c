#pragma once
// The value types of the database access layer: everything through which a table is described,
// opened and identified, the error record, the record-buffer layout with its text and stream
// references, and the tagged value that the record operations read and write.
//
// The field and index definitions themselves live in the base library's unit of the same name
// (base/T_JIV.h), because the table catalogues of the base library describe their tables with them.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/R_Common.h"
#include "base/T_Common.h"
#include "base/T_JIV.h"
#include "rtl/DateTime.h"
#include "rtl/Interfaces.h"
#include "rtl/Variant.h"

namespace korvi {

class IjivDataSource;

// --- sets of enumerations ---

// A set of an enumeration with ordinals 0 .. N-1, kept as bits.
template <class E, std::size_t N>
class TjivSet {
public:
  constexpr TjivSet() = default;
  TjivSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  bool Contains(E e) const { return FBits.test(static_cast<std::size_t>(e)); }
  void Include(E e) { FBits.set(static_cast<std::size_t>(e)); }
  void Exclude(E e) { FBits.reset(static_cast<std::size_t>(e)); }
  bool Empty() const { return FBits.none(); }
  std::size_t Count() const { return FBits.count(); }
  unsigned long long AsBits() const { return FBits.to_ullong(); }
  friend bool operator==(const TjivSet& a, const TjivSet& b) { return a.FBits == b.FBits; }
  friend TjivSet operator+(TjivSet a, const TjivSet& b) { a.FBits |= b.FBits; return a; }
  friend TjivSet operator-(TjivSet a, const TjivSet& b) { a.FBits &= ~b.FBits; return a; }
  friend TjivSet operator*(TjivSet a, const TjivSet& b) { a.FBits &= b.FBits; return a; }

private:
  std::bitset<N> FBits;
};

// --- field types ---

constexpr int JivFieldTypeCount = 28;
using TjivFieldTypes = TjivSet<TjivFieldType, JivFieldTypeCount>;

// English names ("???", "autoincrement integer", ...) and Czech captions, indexed by type.
extern const std::array<const char*, JivFieldTypeCount> JivFieldTypeNames;
extern const std::array<const char*, JivFieldTypeCount> JivFieldTypeCaptions;
// The enumeration name of a type ("jivInt32").
const char* JivFieldTypeEnumName(TjivFieldType DataType);
// The enumeration name of a field's type.
std::string JivFieldTypeName(const TjivField& Field);

// Text and stream kinds: the fields that hold a reference in a record buffer.
// Inline: asked of every field of every record a batch sets, reads or writes.
inline bool JivIsTextType(TjivFieldType t) {  // jivUniString, jivUniText, jivAnsiString, jivAnsiText
  return t == jivUniString || t == jivUniText || t == jivAnsiString || t == jivAnsiText;
}
inline bool JivIsStreamType(TjivFieldType t) { return t == jivBlob || t == jivPicture; }  // jivBlob, jivPicture
inline bool JivIsBlobType(TjivFieldType t) {  // jivBlob, jivPicture, jivUniText, jivAnsiText
  return t == jivBlob || t == jivPicture || t == jivUniText || t == jivAnsiText;
}
inline bool JivIsRefType(TjivFieldType t) { return JivIsTextType(t) || JivIsStreamType(t); }

// --- record-buffer layout ---
//
// A record buffer is a plain block laid out by the field list (see docs/record-buffers.md):
// data fields in order without gaps, calculated fields taking no room, fixed-size values in
// place little-endian, texts and streams as one 4-byte reference each.

constexpr int JivRefSize = 4;

// The room of one value of a type (a jivByteArray takes its DataSize, see JivFieldDataSize).
int JivTypeDataSize(TjivFieldType DataType);
// The room of a field: 0 for a calculated field, DataSize for a byte array, else the type's size.
int JivFieldDataSize(const TjivField& Field);
// The record size of a field list.
int JivFieldsDataSize(const TjivFields& Fields);

// References to texts and streams. A reference is a 32-bit handle into the process-wide table
// of counted texts and streams; 0 is the empty text or no stream. A buffer slot that holds a
// non-zero handle owns one count of it.
using TjivRef = std::uint32_t;

TjivRef JivRefNewText(std::string_view Text);           // 0 for an empty text
TjivRef JivRefNewStream(const Ref<IStream>& Stream);    // 0 for no stream
void JivRefAddRef(TjivRef Handle);
// Gives back one count; a handle that is not live is logged and left alone.
void JivRefRelease(TjivRef Handle);
bool JivRefIsLive(TjivRef Handle);
std::string JivRefText(TjivRef Handle);        // empty for 0, a stream or a dead handle
Ref<IStream> JivRefStream(TjivRef Handle);     // none for 0, a text or a dead handle
// Number of live texts and streams (for leak checks).
std::size_t JivRefLiveCount();

// Slots: the 4 bytes of a reference inside a buffer, read and written little-endian.
TjivRef JivSlotRef(const void* Slot);
void JivSlotSetRef(void* Slot, TjivRef Handle);  // raw: no counting
std::string JivSlotText(const void* Slot);
Ref<IStream> JivSlotStream(const void* Slot);
// The writers release what the slot held before.
void JivSlotSetText(void* Slot, std::string_view Text);
void JivSlotSetStream(void* Slot, const Ref<IStream>& Stream);
void JivSlotClear(void* Slot);
// Dest takes its own count of what Src refers to.
void JivSlotAssign(void* Dest, const void* Src);

// The reference table held for a run of slot reads and writes: a batch fills or reads thousands
// of slots, and taking the table's lock once for each was a visible part of a batch read. While
// a hold lives on a thread, that thread calls no other reference function (the lock is not
// recursive); streams released by its writes die after the lock is given back, as in
// JivRefRelease.
class TjivRefHold {
public:
  TjivRefHold();
  ~TjivRefHold();
  TjivRefHold(const TjivRefHold&) = delete;
  TjivRefHold& operator=(const TjivRefHold&) = delete;

  // As JivSlotSetText and JivSlotSetStream.
  void SetText(void* Slot, std::string_view Text);
  void SetStream(void* Slot, const Ref<IStream>& Stream);
  // As SetStream with a stream holding a copy of the bytes, positioned at its start (a batch
  // read's BLOB). A stream the slot alone holds, that nothing took since it was set, takes the
  // bytes in place under a new handle: a drawing's batches read into the same buffers, and a
  // stream made, set and given back for each row was most of a row's cost in the access layer.
  void SetBytes(void* Slot, const void* Data, std::size_t Size);
  // As JivSlotClear.
  void Clear(void* Slot);
  // As JivSlotAssign: Dest takes its own count of what Src refers to.
  void Assign(void* Dest, const void* Src);
  // The slot's text without a copy: valid until the next write through the hold or its end.
  std::string_view Text(const void* Slot);
  Ref<IStream> Stream(const void* Slot);

private:
  std::vector<Ref<IStream>> FDropped;
};

// A reference member of an application record type declared to match a buffer's layout.
// It is a plain 4-byte value (trivially copyable); ownership follows the buffer rules.
// Packed records place it at any offset, so it asks for no alignment of its own.
#pragma pack(push, 1)
struct TjivRefSlot {
  std::uint32_t Handle = 0;
  std::string Text() const { return JivRefText(Handle); }
  Ref<IStream> Stream() const { return JivRefStream(Handle); }
  void SetText(std::string_view Value) { JivSlotSetText(this, Value); }
  void SetStream(const Ref<IStream>& Value) { JivSlotSetStream(this, Value); }
  void Clear() { JivSlotClear(this); }
};
#pragma pack(pop)
static_assert(sizeof(TjivRefSlot) == JivRefSize && alignof(TjivRefSlot) == 1);

// --- values ---

// A value of a record field: a variant (Null, Unassigned, numbers, dates, texts, byte arrays)
// or a stream.
class TjivValue {
public:
  TjivValue() = default;  // Unassigned
  TjivValue(const TVariant& v) : FVariant(v) {}
  TjivValue(TVariant&& v) : FVariant(std::move(v)) {}
  template <class T>
    requires(std::is_constructible_v<TVariant, T> &&
             !std::is_same_v<std::decay_t<T>, TVariant> &&
             !std::is_same_v<std::decay_t<T>, TjivValue>)
  TjivValue(T&& v) : FVariant(std::forward<T>(v)) {}
  // A stream; no stream gives Null.
  TjivValue(const Ref<IStream>& s);
  template <class S>
    requires(std::is_base_of_v<IStream, S> && !std::is_same_v<S, IStream>)
  TjivValue(const Ref<S>& s) : TjivValue(Ref<IStream>(s)) {}

  static TjivValue Null() { return TjivValue(TVariant::Null()); }
  static TjivValue FromDate(TDateTime v) { return TjivValue(TVariant::FromDate(v)); }

  bool IsNull() const { return !FStream && FVariant.IsNull(); }
  bool IsEmpty() const { return !FStream && FVariant.IsEmpty(); }
  bool IsStream() const { return static_cast<bool>(FStream); }
  const Ref<IStream>& Stream() const { return FStream; }
  // The variant; Unassigned for a stream.
  const TVariant& Variant() const { return FVariant; }
  operator const TVariant&() const { return FVariant; }
  TVarType VarType() const { return FVariant.VarType(); }
  bool IsNumeric() const { return !FStream && FVariant.IsNumeric(); }
  bool IsFloat() const { return !FStream && FVariant.IsFloat(); }
  bool IsString() const { return !FStream && FVariant.IsString(); }
  bool IsBytes() const { return !FStream && FVariant.VarType() == varBytes; }

  // Conversions as TVariant's; a stream raises EVariantError.
  bool AsBoolean() const { return Checked().AsBoolean(); }
  std::int32_t AsInteger() const { return Checked().AsInteger(); }
  std::int64_t AsInt64() const { return Checked().AsInt64(); }
  std::uint64_t AsUInt64() const { return Checked().AsUInt64(); }
  double AsDouble() const { return Checked().AsDouble(); }
  TDateTime AsDateTime() const { return Checked().AsDateTime(); }
  std::string AsString() const { return Checked().AsString(); }
  // The text a string value holds, without a copy (AsString's text); null for any other kind.
  const std::string* StringIf() const { return FStream ? nullptr : FVariant.StringIf(); }
  TBytes AsBytes() const { return Checked().AsBytes(); }

private:
  const TVariant& Checked() const;
  TVariant FVariant;
  Ref<IStream> FStream;
};
using TjivValues = std::vector<TjivValue>;

// --- filters ---

struct TjivFilter {
  std::string Name;
  std::string Definition;  // a condition in the back end's filter language
  friend bool operator==(const TjivFilter&, const TjivFilter&) = default;
};
using TjivFilters = std::vector<TjivFilter>;

// One whole-number field held within Min..Max, both included; a bound at the type's end tests
// nothing on that side.
struct TjivFieldBounds {
  std::string Field;
  std::int64_t Min = std::numeric_limits<std::int64_t>::min();
  std::int64_t Max = std::numeric_limits<std::int64_t>::max();
  friend bool operator==(const TjivFieldBounds&, const TjivFieldBounds&) = default;
};
using TjivFieldBoundsList = std::vector<TjivFieldBounds>;
// The condition of the filter language that says the same: "(F>=Min) and (F<=Max)" for each
// field in turn, the sides that test nothing left out ("" when none is left).
std::string JivBoundsCondition(const TjivFieldBoundsList& Bounds);

// --- table kinds and identity ---

enum TjivFileType : std::uint8_t {
  ftUndetermined, ftGrf, ftAdr, ftDig, ftPar, ftRas, ftMsh, ftUsers, ftUsersInfo, ftGroups,
  ftConfig, ftSelect, ftAppDatabase, ftCodeBook, ftMembership, ftRights, ftLgt, ftLgtCode,
  ftStnApproval, ftStnDecree, ftWard, ftStnStreet, ftCad, ftDst, ftSec, ftReportTemplate,
  ftFilter, ftAdrBrw, ftDocumentSite, ftTemp, ftDigInfo, ftDigCodeFile, ftSgfInfo, ftGrfInfo,
  ftStnStreetLap, ftStnProvider, ftStnCodeBook, ftStnCommunicationType, ftStnCrossing,
  ftParCode, ftSynInfo, ftISKN, ftTemplate, ftArchive, ftArchiveDb, ftLock, ftArchiveAct,
  ftZudu, ftZuduDb, ftExternalDatabase, ftVidMgr, ftCompany, ftRdnRoad, ftRdnRoadLap,
  ftRdnJunction, ftRegion, ftTownship, ftVillage, ftProject, ftSynchronization, ftBuilding,
  ftStnCertificate, ftDocumentPart, ftUsersLog, ftUpdate, ftUpdatePart, ftPile, ftDspCodeFile,
  ftSyncProjectTables, ftStnContourLine, ftPondexLog, ftPondexTelemetry, ftCountries, ftWtr,
  ftGrn, ftStnStreetLapHistory, ftDocumentLink, ftDocumentTopic, ftDocumentLinkTable,
  ftPelmoInfoFile, ftCodeChanges, ftDevices, ftCutOut
};
constexpr int JivFileTypeCount = 83;
using TjivFileTypes = TjivSet<TjivFileType, JivFileTypeCount>;
// Czech captions of the table kinds (the caption of a record's XML root).
extern const std::array<const char*, JivFileTypeCount> JivFileTypeCaptions;

struct TjivTableInfo {
  TjivFileType FileType = ftUndetermined;
  TVersion Version;
  std::uint32_t Owner = 0;
  std::string AppName;
  TDateTime Created = 0;
  std::string Comment;
  std::int32_t RecordSize = 0;
  friend bool operator==(const TjivTableInfo&, const TjivTableInfo&) = default;
};
// The empty identity: all numbers 0, all texts empty, version 0.0.
extern const TjivTableInfo EmptyJivTableInfo;

// --- full table names ---

struct TJivFullName {
  std::string DatabaseName;
  std::string TableName;
  std::string Password;

  static TJivFullName Make(const std::string& aDatabaseName, const std::string& aTableName,
                           const std::string& aPassword);
  // "database->table"
  std::string AsString() const;
  // The table name cut before its first "_" (a bracketed name keeps its closing bracket).
  TJivFullName ExcludeSuffix() const;
  TJivFullName ChangeSuffix(const std::string& Suffix) const;
  friend bool operator==(const TJivFullName&, const TJivFullName&) = default;
};
// The suffix at the end of the table name, or before the closing bracket of a bracketed name.
TJivFullName operator+(const TJivFullName& Name, const std::string& Suffix);
// The prefix at the start of the table name, or after the opening bracket.
TJivFullName operator+(const std::string& Prefix, const TJivFullName& Name);
void SetJivFullName(const std::string& Database, const std::string& Table,
                    const std::string& Password, TJivFullName& Name);
std::string JivTableText(const std::string& Database, const std::string& Table);
std::string JivFullNameText(const TJivFullName& Name);
// Splits at the first "->"; without one the whole text is the table name.
TJivFullName ParseJivFullName(const std::string& Text);
std::string StripAngleBrackets(const std::string& Text);

// --- sessions ---

enum TjivSessionType : std::uint8_t {
  stVizer1, stVizer2, stVizer3, stVizer4, stMySql, stBDE, stFF1, stADO, stDBF, stSqLite,
  stPortable, stReserved
};
constexpr int JivSessionTypeCount = 12;
extern const std::array<const char*, JivSessionTypeCount> JivSessionTypeNames;  // "Talvoka1" ...
extern const std::array<const char*, JivSessionTypeCount> JivSessionDriverDlls;  // "" for none
extern const std::array<const char*, JivSessionTypeCount> JivSessionTypeTexts;   // all empty

enum TjivConnectionType : std::uint8_t {
  ctTCP, ctNamedPipe, ctLocalCOM, ctLocalServer, ctSharedMemory
};
constexpr int JivConnectionTypeCount = 5;
extern const std::array<const char*, JivConnectionTypeCount> JivConnectionTypeNames;
// Default memory limit of an embedded engine in MB by connection kind; -1 for none.
extern const std::array<int, JivConnectionTypeCount> JivConnectionMaxRAM;

struct TjivSessionConfig {
  std::string Name;
  TjivSessionType DBType = stVizer1;
  TjivConnectionType ConnType = ctTCP;
  std::string Host;
  std::uint16_t Port = 0;
  std::string User;
  std::string Password;
  bool Secured = false;
  bool AutoStart = false;
  std::string TablePassword;
  std::string Params;
  std::string DriverDll;
};

// --- open and state options ---

enum TjivTableOpenOption : std::uint8_t {
  ooReadOnly, ooExclusive, ooInMemory, ooCanCreate, ooCanRestructure, ooTemporary, ooTestType,
  ooTestVersion, ooTestApp, ooTestRecordSize, ooTestFields, ooTestIndices, ooNoSetPrimaryIndex,
  ooSetUniqIndex, ooNoCacheUpdates
};
using TjivTableOpenOptions = TjivSet<TjivTableOpenOption, 16>;

enum TjivTableStateOption : std::uint8_t {
  soReadOnly, soExclusive, soInMemory, soCreated, soRestructured, soTemporary
};
using TjivTableStateOptions = TjivSet<TjivTableStateOption, 8>;

enum TjivLockType : std::uint8_t { ltNotAtAll, ltYesByUs, ltYesByAnother };
enum TjivTableReadingDirection : std::uint8_t { rdForward, rdBackward };

// --- resolved definitions of an open data source ---

struct TjivFieldInfo {
  TjivField Def;
  int Index = 0;      // position in the data source's field list
  int PhyIndex = 0;   // number in the back end's stored record
  int LogIndex = 0;   // number in the record buffer
  int PhyOffset = 0;
  int PhySize = 0;
  int LogOffset = 0;  // place in the record buffer
  int LogSize = 0;
  bool Ignore = false;
  std::string XmlName;
};
using TjivFieldsInfo = std::vector<TjivFieldInfo>;

struct TjivIndexInfo {
  TjivIndex Def;
  TjivFieldsInfo Fields;  // the key's fields in key order
};
using TjivIndicesInfo = std::vector<TjivIndexInfo>;

struct TjivFilterInfo {
  std::string Name;
  std::uint32_t FilterID = 0;
  std::string Definition;
};
using TjivFiltersInfo = std::vector<TjivFilterInfo>;

struct TJivStream {
  std::string Name;
  Ref<IStream> Data;
};
using TJivStreams = std::vector<TJivStream>;

// Resolves a field list by the layout rule: offsets, sizes, logical numbers and XML names.
TjivFieldsInfo JivResolveFields(const TjivFields& Fields);

// --- errors ---

enum TjivErrorNumber : std::uint8_t {
  jivNone, jivError, jivTimeout, jivNotSupported, jivNotImplemented, jivModuleNotCompatible,
  jivForeignThread, jivConnTypeNotSupported, jivConnInvalidParams, jivConnInvalidUserPass,
  jivConnNotEstablished, jivConnInvalidServerVersion, jivConnLost, jivSessAlreadyExists,
  jivSessNotFound, jivSessNotImplemented, jivDbUnknown, jivDbInvalidName, jivTransCorrupted,
  jivTblOldVersion, jivTblUnknownVersion, jivTblUnknown, jivTblOpened, jivTblCreate,
  jivTblExists, jivTblNotExclusive, jivTblInvalidName, jivTblInvalidFieldDef,
  jivTblInvalidIndexDef, jivTblNoIndex, jivTblNoRecord, jivTblEmpty, jivTblBof, jivTblEof,
  jivTblTestTypeFailed, jivTblTestVersionDataFailed, jivTblTestVersionProgramFailed,
  jivTblTestOwnerFailed, jivTblTestAppFailed, jivTblTestRecSizeFailed,
  jivTblTestStructureField, jivTblTestStructureIndex, jivTblInvalidPassword,
  jivTblRestructureFailed, jivTblCannotReadBlob, jivTblCannotWriteBlob,
  jivTblCannotWriteRecord, jivTblMapping, jivSqlCannotAlloc, jivSqlCannotPrepare,
  jivSqlCannotExec,
  // Refusals of a dBase table's files when it opens; numbered after the others, which keep theirs.
  jivTblCannotOpen, jivTblNotDbase, jivTblHeaderDamaged, jivTblMemoMissing, jivTblMemoUnknown
};
constexpr int JivErrorNumberCount = 56;
extern const std::array<const char*, JivErrorNumberCount> JivErrorTexts;

struct TJivError {
  TjivErrorNumber Number = jivNone;
  std::int32_t DbResult = 0;
  std::string Info;

  TJivError() = default;
  TJivError(TjivErrorNumber aNumber) : Number(aNumber) {}
  static TJivError Make(TjivErrorNumber aNumber, std::int32_t aDbResult, const std::string& aInfo);
  // The text of the number.
  std::string ToString() const;
  // Errors compare by their numbers alone.
  friend bool operator==(const TJivError& a, const TJivError& b) { return a.Number == b.Number; }
  friend bool operator==(const TJivError& a, TjivErrorNumber b) { return a.Number == b; }
};
extern const TJivError EmptyJivError;

// --- callbacks ---

// Computes or replaces the value of a field when it is read.
using TjivStoredProcedure = std::function<void(const void* Rec, int FieldIndex, TjivValue& Value,
                                               const std::string& FieldName)>;
// Asked before a table found in an older version is restructured; false refuses.
using TjivBeforeRestructureProcedure =
    std::function<bool(const std::string& SessionName, const std::string& DatabaseName,
                       const std::string& TableName, const std::string& Password, TVersion Version)>;
// Asked for every record of a table copy.
using TjivCopyTableProcedure =
    std::function<void(const Ref<IjivDataSource>& Table, const void* Rec, std::string& Text,
                       bool& Accept, bool& Abort, void* Cookie)>;
// Progress of a long operation of a session: a caption, the total and the number done.
using TJivOnProgress =
    std::function<void(const std::string& Caption, std::int64_t Total, std::int64_t Done)>;

}  // namespace korvi
