#include "dbaccess/T_JIV.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <mutex>

#include "base/R_Common.h"
#include "base/R_Log.h"
#include "dbaccess/R_JIV.h"
#include "rtl/CastByClass.h"

namespace korvi {

static_assert(std::endian::native == std::endian::little,
              "application record types are declared for little-endian machines");

const std::array<const char*, JivFieldTypeCount> JivFieldTypeNames = {
    "???",        "autoincrement integer", "boolean",   "byte",      "word16",
    "word32",     "int8",                  "int16",     "int32",     "int64",
    "single",     "double",                "extended",  "date",      "time",
    "datetime",   "char",                  "byte array", "string",   "blob",
    "text",       "graphics",              "unichar",   "unistring", "unitext",
    "ansichar",   "ansistring",            "ansitext"};

const std::array<const char*, JivFieldTypeCount> JivFieldTypeCaptions = {
    "???",          "automatické číslo", "logická hodnota", "celé číslo",   "celé číslo",
    "celé číslo",   "celé číslo",        "celé číslo",      "celé číslo",   "celé číslo",
    "reálné číslo", "reálné číslo",      "reálné číslo",    "datum",        "čas",
    "datum a čas",  "znak",              "pole",            "text",         "blob",
    "text",         "obrázky",           "znak",            "text",         "text",
    "znak",         "text",              "text"};

namespace {
const std::array<const char*, JivFieldTypeCount> kFieldTypeEnumNames = {
    "jivUnknown", "jivAutoInc",   "jivBoolean", "jivByte",      "jivWord16",   "jivWord32",
    "jivInt8",    "jivInt16",     "jivInt32",   "jivInt64",     "jivSingle",   "jivDouble",
    "jivExtended", "jivDate",     "jivTime",    "jivDateTime",  "jivUnused1",  "jivByteArray",
    "jivUnused2", "jivBlob",      "jivUnused3", "jivPicture",   "jivUniChar",  "jivUniString",
    "jivUniText", "jivAnsiChar",  "jivAnsiString", "jivAnsiText"};

// Room in a record buffer by type; references take JivRefSize, a byte array its DataSize (-1).
constexpr std::array<int, JivFieldTypeCount> kTypeSizes = {
    0, 4, 1, 1, 2, 4, 1, 2, 4, 8,                 // unknown .. int64
    4, 8, 10, 8, 8, 8,                            // single .. datetime
    1, -1, 0, JivRefSize, 4, JivRefSize,          // unused1, bytearray, unused2, blob, unused3, picture
    2, JivRefSize, JivRefSize, 2, JivRefSize, JivRefSize};
}  // namespace

const char* JivFieldTypeEnumName(TjivFieldType DataType) {
  const unsigned i = DataType;
  return i < kFieldTypeEnumNames.size() ? kFieldTypeEnumNames[i] : "jivUnknown";
}

std::string JivFieldTypeName(const TjivField& Field) { return JivFieldTypeEnumName(Field.DataType); }

std::string JivBoundsCondition(const TjivFieldBoundsList& Bounds) {
  std::string r;
  r.reserve(Bounds.size() * 48);
  const auto side = [&](const std::string& Field, const char* Op, std::int64_t Value) {
    if (!r.empty()) r += " and ";
    r += '(';
    r += Field;
    r += Op;
    char digits[24];
    r.append(digits, std::to_chars(digits, digits + sizeof digits, Value).ptr);
    r += ')';
  };
  for (const TjivFieldBounds& b : Bounds) {
    if (b.Min != std::numeric_limits<std::int64_t>::min()) side(b.Field, ">=", b.Min);
    if (b.Max != std::numeric_limits<std::int64_t>::max()) side(b.Field, "<=", b.Max);
  }
  return r;
}


int JivTypeDataSize(TjivFieldType DataType) {
  const unsigned i = DataType;
  if (i >= kTypeSizes.size()) return 0;
  return kTypeSizes[i] < 0 ? 0 : kTypeSizes[i];
}

int JivFieldDataSize(const TjivField& Field) {
  if (Field.Mode == fmCalculated) return 0;
  if (Field.DataType == jivByteArray) return Field.DataSize;
  return JivTypeDataSize(Field.DataType);
}

int JivFieldsDataSize(const TjivFields& Fields) {
  int size = 0;
  for (const auto& f : Fields) size += JivFieldDataSize(f);
  return size;
}

TjivFieldsInfo JivResolveFields(const TjivFields& Fields) {
  TjivFieldsInfo result;
  result.reserve(Fields.size());
  int offset = 0;
  int logIndex = 0;
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    TjivFieldInfo fi;
    fi.Def = Fields[i];
    fi.Index = static_cast<int>(i);
    fi.PhyIndex = static_cast<int>(i);
    fi.LogIndex = Fields[i].Mode == fmData ? logIndex++ : -1;
    fi.LogOffset = offset;
    fi.LogSize = JivFieldDataSize(Fields[i]);
    fi.PhyOffset = offset;
    fi.PhySize = fi.LogSize;
    fi.XmlName = JivXmlName(Fields[i].Name);
    offset += fi.LogSize;
    result.push_back(std::move(fi));
  }
  return result;
}

// --- references ---

namespace {

constexpr std::uint32_t kIndexBits = 24;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;

struct TRefEntry {
  std::uint32_t Count = 0;
  std::uint8_t Generation = 1;
  bool IsStream = false;
  std::string Text;
  Ref<IStream> Stream;
};

// A batch read's BLOB: the adapter and its byte stream in one object.
class TJivBytesStream final : public TStreamAdapter2 {
public:
  TJivBytesStream() : TStreamAdapter2(&FBytes, TStreamOwnership::soReference) {}
  std::size_t Room() const { return FBytes.Bytes().capacity(); }
  // Emptied for its next bytes; its memory is kept.
  void Empty() {
    FBytes.SetSize(0);
    FBytes.SetPosition(0);
  }
  // Holds a copy of the bytes instead of what it held, positioned at its start.
  void Take(const void* Data, std::size_t Size) {
    Empty();
    if (Size > 0) FBytes.WriteBuffer(Data, static_cast<std::int64_t>(Size));
    SetPosition(0);
  }

private:
  TBytesStream FBytes;
};

// The streams of batch reads that their slots let go of and nothing else held, kept for the next
// batch: each of a drawing's rows brings a BLOB, and a stream made and freed for each was two
// allocations and two releases a row. Small ones only, and a bounded number of them.
constexpr std::size_t kKeptStreams = 4096;
constexpr std::size_t kKeptStreamRoom = 16384;

struct TRefTable {
  std::mutex Lock;
  std::vector<TRefEntry> Entries = std::vector<TRefEntry>(1);  // index 0 is never used
  std::vector<std::uint32_t> Free;
  std::size_t Live = 0;
  std::vector<Ref<TJivBytesStream>> KeptStreams;
};

// Under the lock: a dropped stream of a batch read that nothing else holds goes back to the kept
// ones instead of dying (it is emptied, which frees nothing and calls nothing outside).
void KeepDroppedStream(TRefTable& t, Ref<IStream>& Dropped) {
  if (!Dropped || Dropped->RefCount() != 1 || t.KeptStreams.size() >= kKeptStreams) return;
  auto* s = CastByClass<TJivBytesStream>(Dropped.get());
  if (!s || s->Room() > kKeptStreamRoom) return;
  s->Empty();
  t.KeptStreams.emplace_back(s);
  Dropped = nullptr;
}

// Never destroyed: buffers may be released by static destructors of other units.
TRefTable& Refs() {
  static TRefTable* table = new TRefTable;
  return *table;
}

// The entry of a live handle, or nullptr. Called under the lock.
TRefEntry* Lookup(TRefTable& t, TjivRef h) {
  const std::uint32_t index = h & kIndexMask;
  if (index == 0 || index >= t.Entries.size()) return nullptr;
  TRefEntry& e = t.Entries[index];
  if (e.Count == 0 || e.Generation != static_cast<std::uint8_t>(h >> kIndexBits)) return nullptr;
  return &e;
}

// An entry that ends or changes what it holds takes the next generation (0 stays unused), so
// its old handle is dead.
void NextGeneration(TRefEntry& e) { e.Generation = static_cast<std::uint8_t>(e.Generation == 255 ? 1 : e.Generation + 1); }

// Called under the lock.
TjivRef NewEntryLocked(TRefTable& t, std::string_view text, Ref<IStream> stream, bool isStream) {
  std::uint32_t index;
  if (!t.Free.empty()) {
    index = t.Free.back();
    t.Free.pop_back();
  } else {
    if (t.Entries.size() > kIndexMask) throw EOutOfMemory("Příliš mnoho textů v záznamech");
    index = static_cast<std::uint32_t>(t.Entries.size());
    t.Entries.emplace_back();
  }
  TRefEntry& e = t.Entries[index];
  e.Count = 1;
  e.IsStream = isStream;
  e.Text.assign(text.data(), text.size());
  e.Stream = std::move(stream);
  ++t.Live;
  return (static_cast<std::uint32_t>(e.Generation) << kIndexBits) | index;
}

TjivRef NewEntry(std::string_view text, Ref<IStream> stream, bool isStream) {
  TRefTable& t = Refs();
  std::lock_guard<std::mutex> guard(t.Lock);
  return NewEntryLocked(t, text, std::move(stream), isStream);
}

// Gives back one count under the lock; a stream whose last count went is moved to Dropped, to
// die outside the lock.
void ReleaseLocked(TRefTable& t, TjivRef Handle, Ref<IStream>& Dropped) {
  TRefEntry* e = Lookup(t, Handle);
  if (!e) {
    WriteLogFmt(mtErr, "JivRefRelease: neplatný odkaz %u", Handle);
    return;
  }
  if (--e->Count == 0) {
    Dropped = std::move(e->Stream);
    e->Stream = nullptr;
    KeepDroppedStream(t, Dropped);
    std::string().swap(e->Text);
    NextGeneration(*e);
    t.Free.push_back(Handle & kIndexMask);
    --t.Live;
  }
}

// A slot's new text under the lock. When the slot alone holds a text entry, the entry takes the
// new text and keeps its string's memory (a batch read sets a text into every buffer over the
// one of the previous batch). It gets a new generation, so the handle changes as with a release
// and a new entry (buffers compared byte by byte still differ, and the old handle is dead); an
// entry held elsewhere too is left alone.
void SetTextLocked(TRefTable& t, void* Slot, std::string_view Text, Ref<IStream>& Dropped) {
  const TjivRef old = JivSlotRef(Slot);
  if (old != 0 && !Text.empty()) {
    TRefEntry* e = Lookup(t, old);
    if (e && e->Count == 1) {
      if (e->Stream) {
        Dropped = std::move(e->Stream);
        e->Stream = nullptr;
        KeepDroppedStream(t, Dropped);
      }
      e->IsStream = false;
      e->Text.assign(Text.data(), Text.size());
      NextGeneration(*e);
      JivSlotSetRef(Slot, (static_cast<std::uint32_t>(e->Generation) << kIndexBits) | (old & kIndexMask));
      return;
    }
  }
  JivSlotSetRef(Slot, Text.empty() ? 0 : NewEntryLocked(t, Text, nullptr, false));
  if (old != 0) ReleaseLocked(t, old, Dropped);
}

// A slot's new stream under the lock; what the slot held before gives back its count.
void SetStreamLocked(TRefTable& t, void* Slot, const Ref<IStream>& Stream, Ref<IStream>& Dropped) {
  const TjivRef old = JivSlotRef(Slot);
  JivSlotSetRef(Slot, Stream ? NewEntryLocked(t, {}, Stream, true) : 0);
  if (old != 0) ReleaseLocked(t, old, Dropped);
}

}  // namespace

TjivRef JivRefNewText(std::string_view Text) {
  if (Text.empty()) return 0;
  return NewEntry(Text, nullptr, false);
}

TjivRef JivRefNewStream(const Ref<IStream>& Stream) {
  if (!Stream) return 0;
  return NewEntry({}, Stream, true);
}

void JivRefAddRef(TjivRef Handle) {
  if (Handle == 0) return;
  TRefTable& t = Refs();
  std::lock_guard<std::mutex> guard(t.Lock);
  if (TRefEntry* e = Lookup(t, Handle))
    ++e->Count;
  else
    WriteLogFmt(mtErr, "JivRefAddRef: neplatný odkaz %u", Handle);
}

void JivRefRelease(TjivRef Handle) {
  if (Handle == 0) return;
  Ref<IStream> dropped;  // released outside the lock: a stream may do anything when it dies
  TRefTable& t = Refs();
  std::lock_guard<std::mutex> guard(t.Lock);
  ReleaseLocked(t, Handle, dropped);
}

bool JivRefIsLive(TjivRef Handle) {
  if (Handle == 0) return false;
  TRefTable& t = Refs();
  std::lock_guard<std::mutex> guard(t.Lock);
  return Lookup(t, Handle) != nullptr;
}

std::string JivRefText(TjivRef Handle) {
  if (Handle == 0) return {};
  TRefTable& t = Refs();
  std::lock_guard<std::mutex> guard(t.Lock);
  TRefEntry* e = Lookup(t, Handle);
  return e && !e->IsStream ? e->Text : std::string();
}

Ref<IStream> JivRefStream(TjivRef Handle) {
  if (Handle == 0) return nullptr;
  TRefTable& t = Refs();
  std::lock_guard<std::mutex> guard(t.Lock);
  TRefEntry* e = Lookup(t, Handle);
  return e && e->IsStream ? e->Stream : nullptr;
}

std::size_t JivRefLiveCount() {
  TRefTable& t = Refs();
  std::lock_guard<std::mutex> guard(t.Lock);
  return t.Live;
}

TjivRef JivSlotRef(const void* Slot) {
  const auto* p = static_cast<const std::uint8_t*>(Slot);
  return static_cast<TjivRef>(p[0]) | (static_cast<TjivRef>(p[1]) << 8) |
         (static_cast<TjivRef>(p[2]) << 16) | (static_cast<TjivRef>(p[3]) << 24);
}

void JivSlotSetRef(void* Slot, TjivRef Handle) {
  auto* p = static_cast<std::uint8_t*>(Slot);
  p[0] = static_cast<std::uint8_t>(Handle);
  p[1] = static_cast<std::uint8_t>(Handle >> 8);
  p[2] = static_cast<std::uint8_t>(Handle >> 16);
  p[3] = static_cast<std::uint8_t>(Handle >> 24);
}

std::string JivSlotText(const void* Slot) { return JivRefText(JivSlotRef(Slot)); }
Ref<IStream> JivSlotStream(const void* Slot) { return JivRefStream(JivSlotRef(Slot)); }

void JivSlotSetText(void* Slot, std::string_view Text) {
  Ref<IStream> dropped;  // released outside the lock, as in JivRefRelease
  TRefTable& t = Refs();
  std::lock_guard<std::mutex> guard(t.Lock);
  SetTextLocked(t, Slot, Text, dropped);
}

void JivSlotSetStream(void* Slot, const Ref<IStream>& Stream) {
  Ref<IStream> dropped;  // released outside the lock, as in JivRefRelease
  TRefTable& t = Refs();
  std::lock_guard<std::mutex> guard(t.Lock);
  SetStreamLocked(t, Slot, Stream, dropped);
}

void JivSlotClear(void* Slot) {
  const TjivRef old = JivSlotRef(Slot);
  JivSlotSetRef(Slot, 0);
  JivRefRelease(old);
}

void JivSlotAssign(void* Dest, const void* Src) {
  const TjivRef h = JivSlotRef(Src);
  const TjivRef old = JivSlotRef(Dest);
  if (h == old) return;
  JivRefAddRef(h);
  JivSlotSetRef(Dest, JivRefIsLive(h) ? h : 0);
  JivRefRelease(old);
}

TjivRefHold::TjivRefHold() { Refs().Lock.lock(); }

TjivRefHold::~TjivRefHold() {
  Refs().Lock.unlock();
  FDropped.clear();
}

void TjivRefHold::SetText(void* Slot, std::string_view Text) {
  Ref<IStream> dropped;
  SetTextLocked(Refs(), Slot, Text, dropped);
  if (dropped) FDropped.push_back(std::move(dropped));
}

void TjivRefHold::SetStream(void* Slot, const Ref<IStream>& Stream) {
  Ref<IStream> dropped;
  SetStreamLocked(Refs(), Slot, Stream, dropped);
  if (dropped) FDropped.push_back(std::move(dropped));
}

void TjivRefHold::SetBytes(void* Slot, const void* Data, std::size_t Size) {
  TRefTable& t = Refs();
  const TjivRef old = JivSlotRef(Slot);
  if (old != 0) {
    // The slot's own stream of the last batch, that nobody took: it takes the new bytes.
    TRefEntry* e = Lookup(t, old);
    if (e && e->Count == 1 && e->IsStream && e->Stream && e->Stream->RefCount() == 1) {
      auto* own = CastByClass<TJivBytesStream>(e->Stream.get());
      if (own && own->Room() <= kKeptStreamRoom) {
        own->Take(Data, Size);
        NextGeneration(*e);
        JivSlotSetRef(Slot, (static_cast<std::uint32_t>(e->Generation) << kIndexBits) | (old & kIndexMask));
        return;
      }
    }
  }
  Ref<TJivBytesStream> s;
  if (!t.KeptStreams.empty()) {
    s = std::move(t.KeptStreams.back());
    t.KeptStreams.pop_back();
  } else {
    s = Ref<TJivBytesStream>(new TJivBytesStream);
  }
  s->Take(Data, Size);
  Ref<IStream> dropped;
  SetStreamLocked(t, Slot, Ref<IStream>(s), dropped);
  if (dropped) FDropped.push_back(std::move(dropped));
}

void TjivRefHold::Clear(void* Slot) {
  const TjivRef old = JivSlotRef(Slot);
  if (old == 0) return;
  JivSlotSetRef(Slot, 0);
  Ref<IStream> dropped;
  ReleaseLocked(Refs(), old, dropped);
  if (dropped) FDropped.push_back(std::move(dropped));
}

void TjivRefHold::Assign(void* Dest, const void* Src) {
  const TjivRef h = JivSlotRef(Src);
  const TjivRef old = JivSlotRef(Dest);
  if (h == old) return;
  TRefTable& t = Refs();
  TRefEntry* e = h != 0 ? Lookup(t, h) : nullptr;
  if (e) ++e->Count;
  else if (h != 0) WriteLogFmt(mtErr, "JivRefAddRef: neplatný odkaz %u", h);
  JivSlotSetRef(Dest, e ? h : 0);
  if (old == 0) return;
  Ref<IStream> dropped;
  ReleaseLocked(t, old, dropped);
  if (dropped) FDropped.push_back(std::move(dropped));
}

std::string_view TjivRefHold::Text(const void* Slot) {
  const TjivRef h = JivSlotRef(Slot);
  if (h == 0) return {};
  TRefEntry* e = Lookup(Refs(), h);
  return e && !e->IsStream ? std::string_view(e->Text) : std::string_view();
}

Ref<IStream> TjivRefHold::Stream(const void* Slot) {
  const TjivRef h = JivSlotRef(Slot);
  if (h == 0) return nullptr;
  TRefEntry* e = Lookup(Refs(), h);
  return e && e->IsStream ? e->Stream : nullptr;
}

// --- values ---

TjivValue::TjivValue(const Ref<IStream>& s) : FVariant(TVariant::Null()), FStream(s) {
  if (FStream) FVariant = TVariant();
}

const TVariant& TjivValue::Checked() const {
  if (FStream) throw EVariantError("Variant typu (Stream) nelze převést");
  return FVariant;
}

// --- table kinds ---

const std::array<const char*, JivFileTypeCount> JivFileTypeCaptions = {
    "Neurčený typ souboru",                 // ftUndetermined
    "Grafický soubor",                      // ftGrf
    "Adresní body",                         // ftAdr
    "Digitalizovaná mapa",                  // ftDig
    "Parcely",                              // ftPar
    "Rastrové obrazy",                      // ftRas
    "Mapové listy",                         // ftMsh
    "Uživatelé",                            // ftUsers
    "Informace o uživatelích",              // ftUsersInfo
    "Skupiny uživatelů",                    // ftGroups
    "Konfigurační soubor mapy",             // ftConfig
    "Výběr objektů",                        // ftSelect
    "Aplikační databáze",                   // ftAppDatabase
    "Číselník",                             // ftCodeBook
    "Členství ve skupinách",                // ftMembership
    "Přístupová práva",                     // ftRights
    "Veřejné osvětlení",                    // ftLgt
    "Číselník veřejného osvětlení",         // ftLgtCode
    "Souhlasy",                             // ftStnApproval
    "Rozhodnutí",                           // ftStnDecree
    "Městské části",                        // ftWard
    "Ulice",                                // ftStnStreet
    "Katastrální území",                    // ftCad
    "Městské obvody",                       // ftDst
    "Sektory",                              // ftSec
    "Tiskové šablony",                      // ftReportTemplate
    "Filtry",                               // ftFilter
    "Prohlížeč adres",                      // ftAdrBrw
    "Úložiště dokumentů",                   // ftDocumentSite
    "Dočasné soubory",                      // ftTemp
    "Informace o digitalizované mapě",      // ftDigInfo
    "Číselník digitalizované mapy",         // ftDigCodeFile
    "Informace o sdíleném grafickém souboru",  // ftSgfInfo
    "Informace o grafickém souboru",        // ftGrfInfo
    "Úseky ulic",                           // ftStnStreetLap
    "Správci",                              // ftStnProvider
    "Číselník uliční sítě",                 // ftStnCodeBook
    "Typy komunikací",                      // ftStnCommunicationType
    "Křižovatky",                           // ftStnCrossing
    "Číselník parcel",                      // ftParCode
    "Informace o synchronizaci",            // ftSynInfo
    "Katastr nemovitostí",                  // ftISKN
    "Šablony",                              // ftTemplate
    "Archiv změn",                          // ftArchive
    "Databáze archivu",                     // ftArchiveDb
    "Zámky grafického souboru",             // ftLock
    "Akce archivu",                         // ftArchiveAct
    "Zóny dopravy",                         // ftZudu
    "Databáze zón dopravy",                 // ftZuduDb
    "Externí databáze",                     // ftExternalDatabase
    "Videopasporty",                        // ftVidMgr
    "Firmy",                                // ftCompany
    "Silnice",                              // ftRdnRoad
    "Úseky silnic",                         // ftRdnRoadLap
    "Uzly silniční sítě",                   // ftRdnJunction
    "Kraje",                                // ftRegion
    "Obce",                                 // ftTownship
    "Části obcí",                           // ftVillage
    "Projekty",                             // ftProject
    "Synchronizace",                        // ftSynchronization
    "Budovy",                               // ftBuilding
    "Osvědčení",                            // ftStnCertificate
    "Části dokumentů",                      // ftDocumentPart
    "Protokol uživatelů",                   // ftUsersLog
    "Aktualizace",                          // ftUpdate
    "Části aktualizací",                    // ftUpdatePart
    "Hromada",                              // ftPile
    "Číselník zobrazení",                   // ftDspCodeFile
    "Tabulky synchronizace projektu",       // ftSyncProjectTables
    "Vrstevnice",                           // ftStnContourLine
    "Protokol serveru",                     // ftPondexLog
    "Telemetrie serveru",                   // ftPondexTelemetry
    "Státy",                                // ftCountries
    "Vodstvo",                              // ftWtr
    "Zeleň",                                // ftGrn
    "Historie úseků ulic",                  // ftStnStreetLapHistory
    "Vazby dokumentů",                      // ftDocumentLink
    "Témata dokumentů",                     // ftDocumentTopic
    "Tabulky vazeb dokumentů",              // ftDocumentLinkTable
    "Informační soubor",                    // ftPelmoInfoFile
    "Změny číselníků",                      // ftCodeChanges
    "Zařízení",                             // ftDevices
    "Mapový výřez"};                        // ftCutOut

const TjivTableInfo EmptyJivTableInfo{};

// --- full names ---

namespace {
bool IsBracketed(const std::string& s) {
  return s.size() > 1 && s.front() == '<' && s.back() == '>';
}
}  // namespace

TJivFullName TJivFullName::Make(const std::string& aDatabaseName, const std::string& aTableName,
                                 const std::string& aPassword) {
  return TJivFullName{aDatabaseName, aTableName, aPassword};
}

std::string TJivFullName::AsString() const { return JivTableText(DatabaseName, TableName); }

TJivFullName TJivFullName::ExcludeSuffix() const {
  TJivFullName r = *this;
  const std::size_t p = TableName.find('_');
  if (p == std::string::npos) return r;
  r.TableName = TableName.substr(0, p);
  if (IsBracketed(TableName)) r.TableName += '>';
  return r;
}

TJivFullName TJivFullName::ChangeSuffix(const std::string& Suffix) const {
  return ExcludeSuffix() + Suffix;
}

TJivFullName operator+(const TJivFullName& Name, const std::string& Suffix) {
  TJivFullName r = Name;
  if (IsBracketed(Name.TableName))
    r.TableName = Name.TableName.substr(0, Name.TableName.size() - 1) + Suffix + '>';
  else
    r.TableName = Name.TableName + Suffix;
  return r;
}

TJivFullName operator+(const std::string& Prefix, const TJivFullName& Name) {
  TJivFullName r = Name;
  if (IsBracketed(Name.TableName))
    r.TableName = '<' + Prefix + Name.TableName.substr(1);
  else
    r.TableName = Prefix + Name.TableName;
  return r;
}

void SetJivFullName(const std::string& Database, const std::string& Table,
                    const std::string& Password, TJivFullName& Name) {
  Name = TJivFullName::Make(Database, Table, Password);
}

std::string JivTableText(const std::string& Database, const std::string& Table) {
  return Format("%s->%s", Database, Table);
}

std::string JivFullNameText(const TJivFullName& Name) { return Name.AsString(); }

TJivFullName ParseJivFullName(const std::string& Text) {
  const std::size_t p = Text.find("->");
  if (p == std::string::npos) return TJivFullName{"", Text, ""};
  return TJivFullName{Text.substr(0, p), Text.substr(p + 2), ""};
}

std::string StripAngleBrackets(const std::string& Text) {
  if (!Text.empty() && Text.front() == '<' && Text.back() == '>' && Text.size() >= 2)
    return Text.substr(1, Text.size() - 2);
  return Text;
}

// --- sessions ---

const std::array<const char*, JivSessionTypeCount> JivSessionTypeNames = {
    "Talvoka1", "Talvoka2",    "Talvoka3", "Talvoka4", "MySql",    "BDE",
    "FlashFiler1", "ADO",      "DBF",      "SQLite",   "Portable", "Reserved"};

const std::array<const char*, JivSessionTypeCount> JivSessionDriverDlls = {
    "jiv_vizerDb1.dll", "jiv_vizerDb2.dll", "jiv_vizerDb3.dll", "jiv_vizerDb4.dll",
    "jiv_mysql.dll",    "jiv_bde3.dll",     "jiv_ff3.dll",      "jiv_ado.dll",
    "jiv_dbf.dll",      "jiv_lite",         "",                 ""};

const std::array<const char*, JivSessionTypeCount> JivSessionTypeTexts = {"", "", "", "", "", "",
                                                                          "", "", "", "", "", ""};

const std::array<const char*, JivConnectionTypeCount> JivConnectionTypeNames = {
    "TCP/IP", "Named Pipe", "Local COM", "Local Server", "SharedMemory"};

const std::array<int, JivConnectionTypeCount> JivConnectionMaxRAM = {-1, -1, 300, 50, 50};

// --- errors ---

const std::array<const char*, JivErrorNumberCount> JivErrorTexts = {
    "bez chyby",
    "neupřesněná chyba",
    "vypršel časový limit",
    "funkce není podporována",
    "globální rozhraní není implementováno",
    "chybná verze JIV DLL",
    "volání v cizím vlákně",
    "typ spojení není podporován",
    "chybné parametry připojení",
    "neplatné přihlašovací jméno/heslo",
    "spojení se serverem se nepodařilo navázat",
    "nekompatibilní verze serveru",
    "spojení se serverem ztraceno",
    "připojení stejného jména již existuje",
    "konfigurace připojení nebyla nalezena",
    "implementace připojení není registrována",
    "databáze neexistuje",
    "nesprávné jméno databáze",
    "porušená transakce",
    "zastaralá verze vnitřního formátu tabulky",
    "neznámá verze vnitřního formátu tabulky",
    "tabulka neexistuje",
    "tabulka je používaná",
    "nelze založit tabulku",
    "tabulka již existuje",
    "tabulku používá jiný uživatel",
    "nesprávné jméno tabulky",
    "chybná definice polí",
    "chybná definice indexu",
    "index neexistuje",
    "záznam neexistuje",
    "tabulka neobsahuje žádný záznam",
    "kursor je na začátku tabulky",
    "kursor je na konci tabulky",
    "nesouhlasí typ tabulky",
    "zastaralá verze tabulky",
    "verze tabulky je novější než verze programu",
    "nesouhlasí vlastník tabulky",
    "nesouhlasí název aplikace",
    "nesouhlasí délka záznamu",
    "nesouhlasí struktura tabulky",
    "nesouhlasí struktura indexu",
    "chybné heslo",
    "chyba při restrukturalizaci tabulky",
    "chyba při čtení blobu",
    "chyba při zápisu blobu",
    "chyba při zápisu záznamu",
    "chyba mapování záznamu",
    "chyba při přípravě dotazu",
    "chyba při analýze dotazu",
    "chyba při vykonávání dotazu",
    "soubor tabulky nelze otevřít",
    "soubor není tabulka dBase",
    "tabulka má poškozenou hlavičku",
    "chybí soubor poznámek tabulky",
    "soubor poznámek tabulky nelze otevřít nebo má neznámý tvar"};

TJivError TJivError::Make(TjivErrorNumber aNumber, std::int32_t aDbResult, const std::string& aInfo) {
  TJivError e;
  e.Number = aNumber;
  e.DbResult = aDbResult;
  e.Info = aInfo;
  return e;
}

std::string TJivError::ToString() const {
  const unsigned i = Number;
  return i < JivErrorTexts.size() ? JivErrorTexts[i] : JivErrorTexts[jivError];
}

const TJivError EmptyJivError{};

}  // namespace korvi
