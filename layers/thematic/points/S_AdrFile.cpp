#include "layers/thematic/points/S_AdrFile.h"

#include <cmath>
#include <exception>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Jtsk.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "objects/I_ObjServices.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TAdrBuf {
  std::int32_t ID;
  std::uint32_t Y;
  std::uint32_t X;
  float Rotation;
  std::int32_t CadNumber;
  TjivRefSlot CadName;
  std::int32_t StreetNumber;
  TjivRefSlot StreetName;
  std::uint16_t DescriptiveNumber;
  TjivRefSlot DNSpecs;
  std::uint8_t DNKind;
  std::uint16_t OrientationNumber;
  std::uint16_t ONSequence;  // one UTF-16 unit
};
#pragma pack(pop)
static_assert(sizeof(TAdrBuf) == 43);

// A record buffer that gives its texts back when it goes.
struct TAdrHold {
  TAdrBuf B{};
  TAdrHold() = default;
  explicit TAdrHold(const TAddressRec& R) {
    B.ID = R.ID;
    B.Y = R.Coord.Y;
    B.X = R.Coord.X;
    B.Rotation = R.Rotation;
    B.CadNumber = R.CadNumber;
    B.CadName.SetText(R.CadName);
    B.StreetNumber = R.StreetNumber;
    B.StreetName.SetText(R.StreetName);
    B.DescriptiveNumber = R.Number.DescriptiveNumber;
    B.DNSpecs.SetText(R.Number.DNSpecs);
    B.DNKind = R.Number.DNKind;
    B.OrientationNumber = R.Number.OrientationNumber;
    B.ONSequence = R.Number.ONSequence;
  }
  ~TAdrHold() {
    B.CadName.Clear();
    B.StreetName.Clear();
    B.DNSpecs.Clear();
  }
  TAdrHold(const TAdrHold&) = delete;
  TAdrHold& operator=(const TAdrHold&) = delete;
};

TAddressRec RecOf(const void* Data) {
  const auto* b = static_cast<const TAdrBuf*>(Data);
  TAddressRec r;
  r.ID = b->ID;
  r.Coord = TMapCoordI{b->Y, b->X};
  r.Rotation = b->Rotation;
  r.CadNumber = b->CadNumber;
  r.CadName = b->CadName.Text();
  r.StreetNumber = b->StreetNumber;
  r.StreetName = b->StreetName.Text();
  r.Number.DescriptiveNumber = b->DescriptiveNumber;
  r.Number.DNSpecs = b->DNSpecs.Text();
  r.Number.DNKind = static_cast<TDNKind>(b->DNKind);
  r.Number.OrientationNumber = b->OrientationNumber;
  r.Number.ONSequence = static_cast<char16_t>(b->ONSequence);
  return r;
}

TjivTableOpenOptions Options(bool CanCreate) {
  TjivTableOpenOptions o{ooCanRestructure, ooTestType,   ooTestVersion,
                         ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate) o.Include(ooCanCreate);
  return o;
}

bool StartsWithUpper(const std::string& Name, const std::string& UpperPrefix) {
  return AnsiUpperCase(Name).rfind(UpperPrefix, 0) == 0;
}

}  // namespace

const TjivFields AdrFileFields = [] {
  // An older table called the letter "SequenceON": it is restructured by renaming.
  TjivField on = TjivField::Make("ONSequence", "SequenceON", jivAnsiChar, 0, fmData, "Pořadí čísla orientačního");
  return MakeJivFields({
      TjivField::Make("ID", "", jivInt32, 0, fmData, "Číslo adresního bodu"),
      TjivField::Make("Y", "", jivWord32, 0, fmData, "Souřadnice Y"),
      TjivField::Make("X", "", jivWord32, 0, fmData, "Souřadnice X"),
      TjivField::Make("Latitude", "", jivAnsiText, 0, fmCalculated, "Zeměpisná šířka - WGS 84"),
      TjivField::Make("Longitude", "", jivAnsiText, 0, fmCalculated, "Zeměpisná délka - WGS 84 "),
      TjivField::Make("Rotation", "", jivSingle, 0, fmData, "Rotace popisky"),
      TjivField::Make("CadNumber", "", jivInt32, 0, fmData, "Číslo katastru"),
      TjivField::Make("CadName", "", jivAnsiString, 50, fmData, "Název katastru"),
      TjivField::Make("StreetNumber", "", jivInt32, 0, fmData, "Číslo ulice"),
      TjivField::Make("StreetName", "", jivAnsiString, 64, fmData, "Název ulice"),
      TjivField::Make("DescriptiveNumber", "", jivWord16, 0, fmData, "Číslo popisné"),
      TjivField::Make("DNSpecs", "", jivAnsiString, 3, fmData, "Specifikace čísla popisného"),
      TjivField::Make("DNKind", "", jivByte, 0, fmData, "Druh čísla popisného"),
      TjivField::Make("OrientationNumber", "", jivWord16, 0, fmData, "Číslo orientační"),
      on,
  });
}();

const TjivIndices AdrFileIndices = MakeJivIndices({
    TjivIndex::Make("ID", "ID", "Číslo adresního bodu", true, true, false, false),
    TjivIndex::Make("CadNumber", "CadNumber;DescriptiveNumber;DNSpecs;DNKind", "Číslo katastru, číslo popisné",
                    false, false, false, false),
    TjivIndex::Make("CadName", "CadName;DescriptiveNumber;DNSpecs;DNKind", "Název katastru, číslo popisné", false,
                    false, false, false),
    TjivIndex::Make("StreetNumber", "StreetNumber;OrientationNumber;ONSequence", "Číslo ulice, číslo orientační",
                    false, false, false, false),
    TjivIndex::Make("StreetName", "StreetName;OrientationNumber;ONSequence", "Název ulice, číslo orientační", false,
                    false, false, false),
});

TAdrFile::TAdrFile(const Ref<IjivSession>& Session, TJivOpenMode Mode, TjivTableOpenOptions Options,
                   const TJivFullName& FullName)
    : TJivFile(Session, Mode, Options, Info(), AdrFileFields, AdrFileIndices, FullName) {}

TjivTableInfo TAdrFile::Info() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftAdr;
  info.Version = TVersion(0x0303);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TAdrBuf));
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  return info;
}

Ref<TAdrFile> TAdrFile::Attach(const std::string& DatabaseName, const std::string& TableName) {
  if (!CheckTableInterfaces("TAdrFile.Open", cmiJiv)) return nullptr;
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    return AttachAs<TAdrFile>(jiv->SessionOpen(jiv->DefaultSession()), omAttach, Options(false),
                              TJivFullName::Make(DatabaseName, TableName, ""));
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TAdrFile.Attach: ") + e.what());
    return nullptr;
  }
}

Ref<TAdrFile> TAdrFile::Open(const std::string& SessionName, const std::string& DatabaseName,
                             const std::string& TableName, bool CanCreate, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TAdrFile.Open", cmiJiv)) return nullptr;
  Error = TJivError(jivNone);
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    return OpenAs<TAdrFile>(Error, jiv->SessionOpen(SessionName), omOpen, Options(CanCreate),
                            TJivFullName::Make(DatabaseName, TableName, ""));
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
}

bool TAdrFile::RecordRead(std::int32_t ID, TAddressRec& Rec) {
  Rec = TAddressRec{};
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ID");
  TAddressRec key;
  key.ID = ID;
  TAdrHold hold(key);
  if (!Table()->RecordFind(&hold.B, true, 1)) return false;
  Rec = RecOf(&hold.B);
  return true;
}

bool TAdrFile::RecordWrite(const TAddressRec& Rec) {
  TAdrHold hold(Rec);
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ID");
  return Table()->RecordWrite(&hold.B);
}

bool TAdrFile::RecordDelete(std::int32_t ID) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("ID");
  TAddressRec key;
  key.ID = ID;
  TAdrHold hold(key);
  if (!Table()->Seek(&hold.B, true, 1, rdForward)) return false;
  return Table()->RecordDelete();
}

bool TAdrFile::ClearAll() {
  TWork w(*this);
  return Table() && Table()->Clear();
}

bool TAdrFile::ReadRange(const char* Index, const void* Low, const void* High, int Fields, TAddressRecArray& Recs) {
  Recs.clear();
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex(Index);
  if (!Table()->RangeApply(Low, High, Fields, Fields)) {
    Table()->SetActiveIndex("ID");
    return false;
  }
  TAdrHold rec;
  Table()->First();
  while (Table()->RecordRead(&rec.B, true)) {
    Recs.push_back(RecOf(&rec.B));
    if (!Table()->Next()) break;
  }
  Table()->RangeClear();
  Table()->SetActiveIndex("ID");
  return !Recs.empty();
}

bool TAdrFile::FindByCad(std::int32_t CadNumber, std::uint16_t DescriptiveNumber, const std::string& DNSpecs,
                         TAddressRecArray& Recs) {
  // Without a suffix the range ends on the number itself, so every suffix and kind is taken
  // whatever characters it holds.
  TAddressRec low, high;
  low.CadNumber = high.CadNumber = CadNumber;
  low.Number.DescriptiveNumber = DescriptiveNumber;
  high.Number.DescriptiveNumber = DescriptiveNumber ? DescriptiveNumber : 65535;
  int fields = 2;
  if (!DNSpecs.empty()) {
    low.Number.DNSpecs = high.Number.DNSpecs = DNSpecs;
    low.Number.DNKind = static_cast<TDNKind>(0);
    high.Number.DNKind = static_cast<TDNKind>(255);
    fields = 4;
  }
  TAdrHold l(low), h(high);
  return ReadRange("CadNumber", &l.B, &h.B, fields, Recs);
}

bool TAdrFile::FindByStreet(std::int32_t StreetNumber, std::uint16_t OrientationNumber, char16_t ONSequence,
                            TAddressRecArray& Recs) {
  TAddressRec low, high;
  low.StreetNumber = high.StreetNumber = StreetNumber;
  low.Number.OrientationNumber = OrientationNumber;
  high.Number.OrientationNumber = OrientationNumber ? OrientationNumber : 65535;
  int fields = 2;
  if (ONSequence) {
    low.Number.ONSequence = high.Number.ONSequence = ONSequence;
    fields = 3;
  }
  TAdrHold l(low), h(high);
  return ReadRange("StreetNumber", &l.B, &h.B, fields, Recs);
}

bool TAdrFile::Find(const std::string& CadName, std::uint16_t DescriptiveNumber, const std::string& DNSpecs,
                    const std::string& StreetName, std::uint16_t OrientationNumber, char16_t ONSequence,
                    TAddressRecArray& Recs) {
  Recs.clear();
  const std::string condition =
      AdrFindCondition(CadName, DescriptiveNumber, DNSpecs, StreetName, OrientationNumber, ONSequence);
  const TReadResult r =
      ReadRecordsSql(condition, 0, 60000, [&](void* Data) { Recs.push_back(RecOf(Data)); });
  return r == lrOK;
}

TReadResult TAdrFile::FindText(const std::string& Text, int MaxCount, const TAdrRecProc& Proc) {
  TWork w(*this);
  if (!Table()) return lrError;
  const TAdrTextQuery q = ParseAdrText(Text);
  if (!q.Search || MaxCount <= 0) return lrOK;
  if (!Table()->FilterApply("FindText", q.Condition)) return lrError;
  Table()->SetActiveIndex("StreetName");
  const std::string prefix = AnsiUpperCase(q.Street);
  TAdrHold rec;
  bool more;
  if (q.Street.empty()) {
    Table()->First();
    more = true;
  } else {
    // From the first street at or after the text to the last one that begins with it.
    TAddressRec key;
    key.StreetName = q.Street;
    TAdrHold k(key);
    more = Table()->Seek(&k.B, false, 1, rdForward);
  }
  std::vector<TAddressRec> hits;
  while (more && static_cast<int>(hits.size()) < MaxCount && Table()->RecordRead(&rec.B, true)) {
    TAddressRec r = RecOf(&rec.B);
    if (!q.Street.empty() && !StartsWithUpper(r.StreetName, prefix)) break;
    hits.push_back(std::move(r));
    more = Table()->Next();
  }
  Table()->FilterRemove("FindText");
  Table()->SetActiveIndex("ID");
  for (const TAddressRec& r : hits)
    if (Proc) Proc(r);
  return lrOK;
}

bool TAdrFile::Rename(const char* Index, const char* Field, const char* NumberField, std::int32_t Number,
                      const std::string& Name) {
  TAddressRec found;
  {
    TWork w(*this);
    if (!Table()) return false;
    Table()->SetActiveIndex(Index);
    TAddressRec key;
    key.CadNumber = key.StreetNumber = Number;
    TAdrHold k(key);
    const bool exists = Table()->RecordFind(&k.B, true, 1);
    Table()->SetActiveIndex("ID");
    if (!exists) return false;
    found = RecOf(&k.B);
  }
  const std::string& current = std::string(Field) == "CadName" ? found.CadName : found.StreetName;
  if (current == Name) return true;
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  const std::string sql = std::string("UPDATE ") + QuotedIdent(FetchTableName()) + " SET " + Field + " = " +
                          QuotedStr(Name) + " WHERE " + NumberField + "=" + std::to_string(Number);
  Close();
  return jiv->ExecQuery(FetchSessionName(), FetchDatabaseName(), FetchPassword(), sql, 60000) != nullptr;
}

bool TAdrFile::UpdateCadasterName(std::int32_t CadNumber, const std::string& CadName) {
  return Rename("CadNumber", "CadName", "CadNumber", CadNumber, CadName);
}

bool TAdrFile::UpdateStreetName(std::int32_t StreetNumber, const std::string& StreetName) {
  return Rename("StreetNumber", "StreetName", "StreetNumber", StreetNumber, StreetName);
}

TjivValue TAdrFile::DisplayValue(const void* Rec, const std::string& FieldName) {
  const auto* b = static_cast<const TAdrBuf*>(Rec);
  const std::string f = UpperCase(FieldName);
  if (f == "DNKIND") return TjivValue(DNKindWord(b->DNKind));
  if (f == "X") return TjivValue(b->X / 1000.0);
  if (f == "Y") return TjivValue(b->Y / 1000.0);
  if (f == "ROTATION") return TjivValue(AngleToStr(ObjAngleFormat(), 0, true, b->Rotation));
  if (f == "LATITUDE" || f == "LONGITUDE")
    return TjivValue(DegreesText(TMapCoordF{b->Y / 1000.0, b->X / 1000.0}, f == "LATITUDE"));
  return TjivValue();
}

std::string TAdrFile::DegreesText(const TMapCoordF& Point, bool Latitude) {
  double lat = 0, lon = 0;
  // Where the closed inverse misses, the search over the forward conversion answers.
  if (!JTSKToWGS84(Point, lat, lon) && !JTSKToWGS84Search(Point, lat, lon)) return {};
  return DegreesToStr(2, Latitude ? lat : lon);
}

void TAdrFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  TjivValue v = DisplayValue(Rec, FieldName);
  if (!v.IsEmpty()) Value = v;
}

}  // namespace korvi
