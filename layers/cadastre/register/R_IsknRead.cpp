#include "layers/cadastre/register/R_IsknRead.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/R_Common.h"
#include "base/T_Xml.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "layers/cadastre/register/S_IsknParFile.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// A zero-filled record buffer of a source, given back when it goes.
class TRec {
public:
  explicit TRec(const Ref<IjivDataSource>& Source)
      : FSource(Source), FBuf(static_cast<std::size_t>(std::max(Source->GetRecordSize(), 1)), 0) {}
  ~TRec() { FSource->RecordNull(FBuf.data()); }
  TRec(const TRec&) = delete;
  TRec& operator=(const TRec&) = delete;
  void* Data() { return FBuf.data(); }

private:
  Ref<IjivDataSource> FSource;
  std::vector<std::uint8_t> FBuf;
};

// The caller's table, or the kind's own table opened for this call.
Ref<IjivTable> Use(tBlockType Kind, const Ref<IjivTable>& Table) {
  return Table ? Table : OpenIsknTable(Kind, false, true);
}

// Slots, when given, are the source's own.
TjivValue Value(const Ref<IjivDataSource>& S, const void* Rec, const char* Name, TIsknFieldSlots* Slots = nullptr) {
  const int f = Slots ? Slots->Field(Name) : S->FieldIndex(Name);
  return f < 0 ? TjivValue::Null() : S->GetValue(Rec, f);
}
std::string Str(const Ref<IjivDataSource>& S, const void* Rec, const char* Name, TIsknFieldSlots* Slots = nullptr) {
  const TjivValue v = Value(S, Rec, Name, Slots);
  return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
}
std::int64_t Int(const Ref<IjivDataSource>& S, const void* Rec, const char* Name, TIsknFieldSlots* Slots = nullptr) {
  const TjivValue v = Value(S, Rec, Name, Slots);
  if (v.IsNull() || v.IsEmpty()) return 0;
  try {
    return v.AsInt64();
  } catch (...) {
    return 0;
  }
}
TDateTime Date(const Ref<IjivDataSource>& S, const void* Rec, const char* Name, TIsknFieldSlots* Slots = nullptr) {
  const TjivValue v = Value(S, Rec, Name, Slots);
  if (v.IsNull() || v.IsEmpty()) return 0;
  try {
    return v.AsDateTime();
  } catch (...) {
    return 0;
  }
}

// The value of Text for a key field of the source: numbers as numbers, the rest as text.
TjivValue KeyValue(const Ref<IjivDataSource>& S, const std::string& Field, const std::string& Text,
                   TIsknFieldSlots* Slots = nullptr) {
  const int f = Slots ? Slots->Field(Field) : S->FieldIndex(Field);
  if (f < 0) return TjivValue(Text);
  switch (S->GetField(f).DataType) {
    case jivByte: case jivWord16: case jivWord32: case jivInt8: case jivInt16: case jivInt32: case jivInt64:
      return TjivValue(StrToInt64Def(Trim(Text), 0));
    case jivDouble:
      return TjivValue(static_cast<double>(StrToInt64Def(Trim(Text), 0)));
    default:
      return TjivValue(Text);
  }
}

// Finds the first record whose key of Index (one field) is Key; with Reads (ReadFields), only
// those fields of it are read.
bool FindBy(const Ref<IjivDataSource>& S, const std::string& Index, const std::string& Key, void* Rec,
            TIsknFieldSlots* Slots = nullptr, const std::vector<int>& Reads = {}) {
  const int i = Slots ? Slots->Index(Index) : S->IndexIndex(Index);
  if (i < 0) return false;
  S->SetActiveIndex(S->GetIndex(i).Name);
  const TjivValues key{KeyValue(S, S->GetIndexField(i, 0), Key, Slots)};
  return Reads.empty() ? S->RecordFindF(key, Rec, true) : S->RecordFindFFields(key, Rec, true, Reads);
}

// Every record of the range Key of Index, in index order; false when there is no such index.
template <class F>
bool WalkRange(const Ref<IjivDataSource>& S, const std::string& Index, const std::string& Key, F&& Each,
               TIsknFieldSlots* Slots = nullptr) {
  const int i = Slots ? Slots->Index(Index) : S->IndexIndex(Index);
  if (i < 0) return false;
  S->SetActiveIndex(S->GetIndex(i).Name);
  const TjivValues key{KeyValue(S, S->GetIndexField(i, 0), Key, Slots)};
  const bool ok = S->RangeApplyF(key, key);
  if (ok) {
    TRec rec(S);
    S->First();
    while (S->RecordRead(rec.Data(), true)) {
      Each(rec.Data());
      if (!S->Next()) break;
    }
  }
  S->RangeClear();
  return ok;
}

// The records from the cursor's place on, read in batches into the run's buffer of the source, of
// the fields Fields alone (whole records for none); Each says false to stop. False when stopped.
template <class F>
bool ReadBatches(const Ref<IjivDataSource>& S, const std::vector<int>& Fields, TIsknWalkBuffer& Buf, F&& Each) {
  for (bool more = true; more;) {
    if (!Buf.Overwrites) Buf.Release();
    int read = 0;
    more = Fields.empty()
               ? S->RecordsRead(Buf.Recs.data(), TIsknWalkBuffer::Count, read, true, rdForward)
               : S->RecordsReadFields(Buf.Recs.data(), TIsknWalkBuffer::Count, read, true, rdForward, Fields);
    read = std::clamp(read, 0, TIsknWalkBuffer::Count);
    Buf.Held = std::max(Buf.Held, read);
    if (read == 0) break;
    for (int r = 0; r < read; ++r)
      if (!Each(static_cast<const void*>(Buf.Recs.data() + static_cast<std::size_t>(r) * Buf.Size))) return false;
  }
  return true;
}

// As WalkRange, the range read in batches into the run's buffer of the source, of the fields Names
// alone (the others come empty): a run's reader walks thousands of short ranges of long records,
// and a record read by itself took a cursor step and a fetch of its own, and every field of it
// converted. A source whose calculated-field handler may need any field gives whole records.
template <class F>
bool WalkRangeFields(const Ref<IjivDataSource>& S, const std::string& Index, const std::string& Key,
                     const std::vector<const char*>& Names, TIsknFieldSlots& Slots, TIsknWalkBuffer& Buf,
                     F&& Each) {
  const int i = Slots.Index(Index);
  if (i < 0) return false;
  S->SetActiveIndex(S->GetIndex(i).Name);
  const TjivValues key{KeyValue(S, S->GetIndexField(i, 0), Key, &Slots)};
  const bool ok = S->RangeApplyF(key, key);
  if (ok) {
    S->First();
    ReadBatches(S, Slots.ReadFields(Names), Buf, [&](const void* R) {
      Each(R);
      return true;
    });
  }
  S->RangeClear();
  return ok;
}

// Characters of a UTF-8 text (the texts are Czech; widths count letters, not bytes).
std::size_t Chars(const std::string& Text) {
  std::size_t n = 0;
  for (unsigned char c : Text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Repeat(const std::string& Piece, int Times) {
  std::string out;
  for (int i = 0; i < Times; ++i) out += Piece;
  return out;
}

std::string ZeroPadded(std::int64_t Value, int Digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", Digits, static_cast<long long>(Value));
  return buf;
}

std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To) {
  for (std::size_t p = Text.find(From); p != std::string::npos; p = Text.find(From, p + To.size()))
    Text.replace(p, From.size(), To);
  return Text;
}

std::string BirthNumber(const std::string& Rc, bool Masked) {
  if (Masked) return "RČ: ------/----";
  return "RČ: " + Rc.substr(0, 6) + "/" + (Rc.size() > 6 ? Rc.substr(6, 4) : std::string());
}

tOpSub OpSubOfRecord(const Ref<IjivDataSource>& S, const void* R, TIsknFieldSlots* Slots = nullptr) {
  tOpSub o;
  // Its texts at once where the run's slots are given: no value made and copied for each.
  const std::initializer_list<std::pair<const char*, std::string*>> texts = {
      {"ID", &o.Id},
      {"RIZENI_ID_VZNIKU", &o.Rizeni_ID_Vzniku},
      {"RIZENI_ID_ZANIKU", &o.Rizeni_ID_Zaniku},
      {"ID_JE_1_PARTNER_BSM", &o.Id_je_1_partner_BSM},
      {"ID_JE_2_PARTNER_BSM", &o.Id_je_2_partner_BSM},
      {"ID_ZDROJ", &o.Id_Zdroj},
      {"OPSUB_TYPE", &o.OpSub_Type},
      {"NAZEV", &o.Nazev},
      {"NAZEV_U", &o.Nazev_U},
      {"RODNE_CISLO", &o.Rodne_Cislo},
      {"TITUL_PRED_JMENEM", &o.Titul_pred_jmenem},
      {"JMENO", &o.Jmeno},
      {"JMENO_U", &o.Jmeno_U},
      {"PRIJMENI", &o.Prijmeni},
      {"PRIJMENI_U", &o.Prijmeni_U},
      {"TITUL_ZA_JMENEM", &o.Titul_za_jmenem},
      {"CISLO_ORIENTACNI", &o.Cislo_orientacni},
      {"NAZEV_ULICE", &o.Nazev_ulice},
      {"CAST_OBCE", &o.Cast_Obce},
      {"OBEC", &o.Obec},
      {"OKRES", &o.Okres},
      {"STAT", &o.Stat},
      {"MESTSKA_CAST", &o.Mestska_Cast}};
  if (Slots)
    Slots->Texts(R, texts);
  else
    for (const auto& [name, text] : texts) *text = Str(S, R, name);
  o.Stav_Dat = static_cast<std::uint8_t>(Int(S, R, "STAV_DAT", Slots));
  o.Datum_Vzniku = Date(S, R, "DATUM_VZNIKU", Slots);
  o.Datum_Zaniku = Date(S, R, "DATUM_ZANIKU", Slots);
  o.Priznak_Kontextu = static_cast<std::uint8_t>(Int(S, R, "PRIZNAK_KONTEXTU", Slots));
  o.CharOS_Kod = static_cast<std::uint8_t>(Int(S, R, "CHAROS_KOD", Slots));
  o.ICO = static_cast<std::uint32_t>(Int(S, R, "ICO", Slots));
  o.Doplnek_ICO = static_cast<std::uint16_t>(Int(S, R, "DOPLNEK_ICO", Slots));
  o.Cislo_domovni = static_cast<std::uint16_t>(Int(S, R, "CISLO_DOMOVNI", Slots));
  o.PSC = static_cast<std::uint32_t>(Int(S, R, "PSC", Slots));
  o.CP_CE = static_cast<std::uint8_t>(Int(S, R, "CP_CE", Slots));
  return o;
}

// Writes the subject into a record buffer, each field the source has.
void OpSubToRecord(const Ref<IjivDataSource>& S, void* R, const tOpSub& o) {
  const auto text = [&](const char* Name, const std::string& V) {
    if (S->FieldIndex(Name) >= 0) S->SetValue(R, Name, TjivValue(V));
  };
  const auto number = [&](const char* Name, std::int64_t V) {
    if (S->FieldIndex(Name) >= 0) S->SetValue(R, Name, TjivValue(V));
  };
  const auto date = [&](const char* Name, TDateTime V) {
    if (S->FieldIndex(Name) >= 0) S->SetValue(R, Name, V == 0 ? TjivValue::Null() : TjivValue::FromDate(V));
  };
  text("ID", o.Id);
  number("STAV_DAT", o.Stav_Dat);
  date("DATUM_VZNIKU", o.Datum_Vzniku);
  date("DATUM_ZANIKU", o.Datum_Zaniku);
  number("PRIZNAK_KONTEXTU", o.Priznak_Kontextu);
  text("RIZENI_ID_VZNIKU", o.Rizeni_ID_Vzniku);
  text("RIZENI_ID_ZANIKU", o.Rizeni_ID_Zaniku);
  text("ID_JE_1_PARTNER_BSM", o.Id_je_1_partner_BSM);
  text("ID_JE_2_PARTNER_BSM", o.Id_je_2_partner_BSM);
  text("ID_ZDROJ", o.Id_Zdroj);
  text("OPSUB_TYPE", o.OpSub_Type);
  number("CHAROS_KOD", o.CharOS_Kod);
  number("ICO", o.ICO);
  number("DOPLNEK_ICO", o.Doplnek_ICO);
  text("NAZEV", o.Nazev);
  text("NAZEV_U", o.Nazev_U);
  text("RODNE_CISLO", o.Rodne_Cislo);
  text("TITUL_PRED_JMENEM", o.Titul_pred_jmenem);
  text("JMENO", o.Jmeno);
  text("JMENO_U", o.Jmeno_U);
  text("PRIJMENI", o.Prijmeni);
  text("PRIJMENI_U", o.Prijmeni_U);
  text("TITUL_ZA_JMENEM", o.Titul_za_jmenem);
  number("CISLO_DOMOVNI", o.Cislo_domovni);
  text("CISLO_ORIENTACNI", o.Cislo_orientacni);
  text("NAZEV_ULICE", o.Nazev_ulice);
  text("CAST_OBCE", o.Cast_Obce);
  text("OBEC", o.Obec);
  text("OKRES", o.Okres);
  text("STAT", o.Stat);
  number("PSC", o.PSC);
  text("MESTSKA_CAST", o.Mestska_Cast);
  number("CP_CE", o.CP_CE);
}

// The fields of a relation JpvOfRecord reads, and the run's reader with them.
const std::vector<const char*>& JpvFields() {
  static const std::vector<const char*> fields = {
      "ID", "STAV_DAT", "DATUM_VZNIKU", "DATUM_ZANIKU", "PRIZNAK_KONTEXTU", "RIZENI_ID_VZNIKU",
      "RIZENI_ID_ZANIKU", "PAR_ID_PRO", "BUD_ID_PRO", "JED_ID_PRO", "PAR_ID_K", "BUD_ID_K", "JED_ID_K",
      "TYPRAV_KOD", "POPIS_PRAVNIHO_VZTAHU", "TEL_ID", "OPSUB_ID_PRO", "OPSUB_ID_K"};
  return fields;
}

tJPV JpvOfRecord(const Ref<IjivDataSource>& S, const void* R, TIsknFieldSlots* Slots = nullptr) {
  tJPV j;
  // Its texts at once where the run's slots are given: no value made and copied for each.
  const std::initializer_list<std::pair<const char*, std::string*>> texts = {
      {"ID", &j.Id},
      {"RIZENI_ID_VZNIKU", &j.Rizeni_ID_Vzniku},
      {"RIZENI_ID_ZANIKU", &j.Rizeni_ID_Zaniku},
      {"PAR_ID_PRO", &j.Par_ID_Pro},
      {"BUD_ID_PRO", &j.Bud_ID_Pro},
      {"JED_ID_PRO", &j.Jed_ID_Pro},
      {"PAR_ID_K", &j.Par_ID_K},
      {"BUD_ID_K", &j.Bud_ID_K},
      {"JED_ID_K", &j.Jed_ID_K},
      {"TYPRAV_KOD", &j.TypRav_Kod},
      {"POPIS_PRAVNIHO_VZTAHU", &j.Popis_Pravniho_Vztahu},
      {"TEL_ID", &j.Tel_ID},
      {"OPSUB_ID_PRO", &j.OpSub_ID_Pro},
      {"OPSUB_ID_K", &j.OpSub_ID_K}};
  if (Slots)
    Slots->Texts(R, texts);
  else
    for (const auto& [name, text] : texts) *text = Str(S, R, name);
  j.Stav_Dat = static_cast<std::uint8_t>(Int(S, R, "STAV_DAT", Slots));
  j.Datum_Vzniku = Date(S, R, "DATUM_VZNIKU", Slots);
  j.Datum_Zaniku = Date(S, R, "DATUM_ZANIKU", Slots);
  j.Priznak_Kontextu = static_cast<std::uint8_t>(Int(S, R, "PRIZNAK_KONTEXTU", Slots));
  return j;
}

// Replaces, one record at a time, the key Field of the index Index from OldId to NewId.
bool ReplaceKey(const Ref<IjivTable>& T, const std::string& Index, const std::string& Field,
                const std::string& OldId, const std::string& NewId) {
  if (!T || T->IndexIndex(Index) < 0) return false;
  // Equal ids: the first record found would be found again after every write.
  if (OldId == NewId) return true;
  TRec rec(T);
  // Each step changes one record; more steps than records means a write that did not hold.
  for (int guard = T->GetRecordCount(); guard >= 0; --guard) {
    if (!FindBy(T, Index, OldId, rec.Data())) return true;
    T->SetValue(rec.Data(), Field, TjivValue(NewId));
    if (!T->RecordModify(rec.Data(), true)) return false;
  }
  return false;
}

}  // namespace

// --- register identity ---

bool IsAnonymisedInfo(const TjivTableInfo& Info) {
  const std::vector<std::string> parts = SplitString(Info.Comment, "|");
  char zero[32];
  std::snprintf(zero, sizeof zero, "OSOBDATA=%d", 0);
  return parts.size() >= 2 && SameText(parts[1], zero);
}

bool IsAnonymisedTable(const Ref<IjivTable>& Table) { return Table && IsAnonymisedInfo(Table->GetTableInfo()); }

std::string IsknDataDate(const TjivTableInfo& Info) {
  const std::vector<std::string> parts = SplitString(Info.Comment, "|");
  if (!parts.empty() && !Info.Comment.empty()) return parts[0];
  return FormatDateTime("dd.mm.yyyy", Info.Created);
}

bool IsAnonymisedId(const std::string& Id) {
  if (Id.empty()) return false;
  if (Id.size() > 14) return true;
  return std::any_of(Id.begin(), Id.end(), [](char c) { return c < '0' || c > '9'; });
}

bool IsknBirthNumberRight() {
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  const Ref<IRightsMgr> rights = admin ? admin->Rights() : nullptr;
  return rights && rights->HasRight(IsknBirthNumberRightKey);
}

namespace {

// The readers below open PAR for one look-up: the file is closed whichever way they leave, since a
// file let go open is released by the engine with a warning in the log and holds the table until then.
struct TParOnce {
  Ref<IIsknParFile> File = TIsknParFile::Open(IsknDatabase());
  TParOnce() = default;
  TParOnce(const TParOnce&) = delete;
  TParOnce& operator=(const TParOnce&) = delete;
  ~TParOnce() {
    if (!File) return;
    try {
      File->Close();
    } catch (...) {
    }
  }
};

}  // namespace

TjivTableInfo GetIsknTableInfo() {
  const TParOnce par;
  return par.File ? par.File->FetchTableInfo() : EmptyJivTableInfo;
}

bool IsAnonymisedRegister() { return IsAnonymisedInfo(GetIsknTableInfo()); }

bool IsknParReadById(const std::string& Id, tPar& Rec) {
  TjivTableInfo info;
  return IsknParReadByIdInfo(Id, Rec, info);
}

bool IsknParReadByIdInfo(const std::string& Id, tPar& Rec, TjivTableInfo& Info) {
  Rec = tPar();
  const TParOnce par;
  if (!par.File || !par.File->GetParRec(Id, Rec, ikPAR)) return false;
  Info = par.File->FetchTableInfo();
  return true;
}

bool IsknParRead(const tPlotID& PlotId, tDruhCislovaniPar Kind, bool SimplifiedEvidence, tPar& Rec) {
  Rec = tPar();
  const TParOnce par;
  return par.File && par.File->GetParRec(PlotId, Rec, static_cast<std::uint8_t>(Kind), SimplifiedEvidence);
}

// --- parcels and other objects ---

tLongIDs GetParIdsOfTel(const Ref<IjivTable>& Table, const std::string& TelId) {
  tLongIDs ids;
  if (TelId.empty()) return ids;
  const Ref<IjivTable> par = Use(btPAR, Table);
  if (!par) return ids;
  WalkRange(par, "TEL_ID", TelId, [&](const void* R) { ids.push_back(Str(par, R, "ID")); });
  return ids;
}

tLongIDs GetParIdsOfOpSub(const std::string& OpSubId) {
  try {
    const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, true);
    const Ref<IjivTable> vla = OpenIsknTable(btVLA, false, true);
    const Ref<IjivTable> par = OpenIsknTable(btPAR, false, true);
    if (!opsub || !vla || !par) return {};
    tLongIDs subjects{OpSubId};
    for (const char* index : {"BSM1", "BSM2"})
      if (!WalkRange(opsub, index, OpSubId, [&](const void* R) { subjects.push_back(Str(opsub, R, "ID")); }))
        return {};
    tLongIDs tels;
    for (const std::string& s : subjects)
      if (!WalkRange(vla, "OPSUB_ID", s, [&](const void* R) { tels.push_back(Str(vla, R, "TEL_ID")); })) return {};
    tLongIDs ids;
    for (const std::string& t : tels)
      if (!WalkRange(par, "TEL_ID", t, [&](const void* R) { ids.push_back(Str(par, R, "ID")); })) return {};
    return ids;
  } catch (...) {
    return {};
  }
}

bool GetTelNumber(const Ref<IjivTable>& Table, const std::string& TelId, std::int32_t& Number) {
  Number = 0;
  const Ref<IjivTable> tel = Use(btTEL, Table);
  if (!tel) return false;
  TRec rec(tel);
  if (!FindBy(tel, "ID", TelId, rec.Data()) || tel->FieldIndex("CISLO_TEL") < 0) return false;
  Number = static_cast<std::int32_t>(Int(tel, rec.Data(), "CISLO_TEL"));
  return true;
}

std::string GetRizeniText(const Ref<IjivTable>& Table, const std::string& RizeniId) {
  const Ref<IjivTable> riz = Use(btRIZENI, Table);
  if (!riz) return {};
  TRec rec(riz);
  if (!FindBy(riz, "ID", RizeniId, rec.Data())) return {};
  const TjivValue type = Value(riz, rec.Data(), "TYPRIZ_KOD");
  const TjivValue serial = Value(riz, rec.Data(), "PORADOVE_CISLO");
  const TDateTime year = Date(riz, rec.Data(), "ROK");
  const std::string typeText = type.IsNull() || type.IsEmpty() ? "??" : type.AsString();
  const std::string serialText = serial.IsNull() || serial.IsEmpty() ? "??" : serial.AsString();
  const std::string yearText = year == 0 ? "??" : FormatDateTime("yyyy", year);
  const std::string tail = RizeniId.size() > 3 ? RizeniId.substr(RizeniId.size() - 3) : RizeniId;
  return typeText + "-" + serialText + "/" + yearText + "-" + tail;
}

std::vector<tJPV> GetJpvRecs(const Ref<IjivTable>& Table, const std::string& Id, int ObjectKind) {
  static const char* const indices[] = {"PAR_ID", "BUD_ID", "JED_ID"};
  std::vector<tJPV> out;
  if (ObjectKind < 0 || ObjectKind > 2) return out;
  const Ref<IjivTable> jpv = Use(btJPV, Table);
  if (!jpv) return out;
  WalkRange(jpv, indices[ObjectKind], Id, [&](const void* R) {
    try {
      out.push_back(JpvOfRecord(jpv, R));
    } catch (...) {
      // A record that cannot be converted is dropped; the others are kept.
    }
  });
  return out;
}

bool GetBudRec(const Ref<IjivTable>& Table, const std::string& BudId, tBud& Rec) {
  Rec = tBud();
  const Ref<IjivTable> bud = Use(btBUD, Table);
  if (!bud) return false;
  TRec rec(bud);
  bud->ActivatePrimaryIndex();
  if (!bud->RecordFindF({TjivValue(BudId)}, rec.Data(), true)) return false;
  const void* R = rec.Data();
  const auto oneChar = [&](const char* Name) {
    const std::string t = Str(bud, R, Name);
    return t.empty() ? '\0' : t[0];
  };
  Rec.Id = Str(bud, R, "ID");
  Rec.Stav_Dat = static_cast<std::uint8_t>(Int(bud, R, "STAV_DAT"));
  Rec.Datum_Vzniku = Date(bud, R, "DATUM_VZNIKU");
  Rec.Datum_Zaniku = Date(bud, R, "DATUM_ZANIKU");
  Rec.Priznak_Kontextu = static_cast<std::uint8_t>(Int(bud, R, "PRIZNAK_KONTEXTU"));
  Rec.Rizeni_ID_Vzniku = Str(bud, R, "RIZENI_ID_VZNIKU");
  Rec.Rizeni_ID_Zaniku = Str(bud, R, "RIZENI_ID_ZANIKU");
  Rec.TypBud_Kod = static_cast<std::uint8_t>(Int(bud, R, "TYPBUD_KOD"));
  Rec.CasObce_Kod = static_cast<std::int32_t>(Int(bud, R, "CASOBCE_KOD"));
  Rec.Cislo_Domovni = static_cast<std::uint16_t>(Int(bud, R, "CISLO_DOMOVNI"));
  const TjivValue price = Value(bud, R, "CENA_NEMOVITOSTI");
  Rec.Cena_Nemovitosti = price.IsNull() || price.IsEmpty() ? 0 : std::llround(price.AsDouble() * 10000.0);
  Rec.ZpVybu_Kod = static_cast<std::uint16_t>(Int(bud, R, "ZPVYBU_KOD"));
  Rec.Tel_Id = Str(bud, R, "TEL_ID");
  Rec.Docasna_Stavba = oneChar("DOCASNA_STAVBA");
  Rec.Je_Soucasti = oneChar("JE_SOUCASTI");
  Rec.PS_ID = Str(bud, R, "PS_ID");
  return true;
}

std::string GetMapSheetName(const Ref<IjivTable>& Table, const std::string& Id) {
  const Ref<IjivTable> maplis = Use(btMAPLIS, Table);
  if (!maplis) return {};
  TRec rec(maplis);
  maplis->ActivatePrimaryIndex();
  if (!maplis->RecordFindF({TjivValue(Id)}, rec.Data(), true)) return {};
  return Str(maplis, rec.Data(), "OZNACENI_MAPOVEHO_LISTU");
}

std::string GetZpochrText(const Ref<IjivTable>& Table, const std::string& Id, bool IsBuilding) {
  const Ref<IjivTable> rzo = Use(btRZO, Table);
  if (!rzo || Id.empty()) return {};
  std::int64_t code = 0;
  {
    TRec rec(rzo);
    if (!FindBy(rzo, IsBuilding ? "BUD_ID" : "PAR_ID", Id, rec.Data())) return {};
    code = Int(rzo, rec.Data(), "ZPOCHR_KOD");
  }
  const Ref<IjivTable> zpochn = OpenIsknTable(btZPOCHN, false, true);
  if (!zpochn) return {};
  TRec rec(zpochn);
  if (!FindBy(zpochn, "KOD", std::to_string(code), rec.Data())) return {};
  std::string text = Str(zpochn, rec.Data(), "NAZEV");
  const TDateTime until = Date(zpochn, rec.Data(), "PLATNOST_DO");
  if (until != 0 && until < korvi::Date()) text += "#";
  return text;
}

void AddJpvOfOpSub(const Ref<IjivTable>& Table, std::vector<tJPV>& Jpv) {
  const Ref<IjivTable> jpv = Use(btJPV, Table);
  if (!jpv) return;
  const std::size_t present = Jpv.size();
  for (std::size_t i = 0; i < present; ++i) {
    const std::string subject = Jpv[i].OpSub_ID_K;
    if (subject.empty()) continue;
    WalkRange(jpv, "OPSUB_ID", subject, [&](const void* R) {
      try {
        if (Str(jpv, R, "PAR_ID_K").empty()) Jpv.push_back(JpvOfRecord(jpv, R));
      } catch (...) {
        // A record that cannot be converted is dropped; the others are kept.
      }
    });
  }
}

void UniqueJpvTypes(std::vector<tJPV>& Jpv) {
  // In place: the relations kept stay where they are until the first one dropped, and only those
  // after it move up, so a list of distinct types (nearly every property's) moves nothing.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < Jpv.size(); ++i) {
    const std::string& type = Jpv[i].TypRav_Kod;
    if (std::any_of(Jpv.begin(), Jpv.begin() + static_cast<std::ptrdiff_t>(kept),
                    [&](const tJPV& k) { return k.TypRav_Kod == type; }))
      continue;
    if (kept != i) Jpv[kept] = std::move(Jpv[i]);
    ++kept;
  }
  Jpv.erase(Jpv.begin() + static_cast<std::ptrdiff_t>(kept), Jpv.end());
}

void SortJpvByDate(std::vector<tJPV>& Jpv) {
  const auto key = [](const tJPV& j) {
    return j.Datum_Vzniku == 0 ? std::string() : FormatDateTime("yyyy.mm.dd hh:nn", j.Datum_Vzniku);
  };
  std::stable_sort(Jpv.begin(), Jpv.end(), [&](const tJPV& a, const tJPV& b) { return key(a) < key(b); });
}

bool ReadGrfInfo(const Ref<IjivTable>& Table, TDateTime& Time) {
  Time = 0;
  if (!Table) return false;
  const Ref<IStreamAdapter> s = NewMemoryIStream();
  if (!Table->TableStreamRead("GRF-INFO", s) || s->GetSize() < 8) return false;
  s->SetPosition(0);
  std::uint8_t bytes[8] = {};
  std::uint32_t read = 0;
  if (s->Read(bytes, 8, &read) != 0 || read != 8) return false;
  // The stored date-time is little-endian whatever the machine.
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
  double value = 0;
  std::memcpy(&value, &bits, 8);
  Time = value;
  return true;
}

bool WriteGrfInfo(const Ref<IjivTable>& Table, TDateTime Time) {
  if (!Table) return false;
  const Ref<IStreamAdapter> s = NewMemoryIStream();
  const double value = Time;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  std::uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  std::uint32_t written = 0;
  if (s->Write(bytes, 8, &written) != 0 || written != 8) return false;
  s->SetPosition(0);
  return Table->TableStreamWrite("GRF-INFO", s);
}

bool GrfLinksValid(TDateTime Stored, TDateTime Drawing, bool SameDay) {
  if (Stored < 0) return false;
  if (Stored == 0 || Drawing == 0) return true;
  if (SameDay) return std::floor(Stored) == std::floor(Drawing);
  return Stored == Drawing;
}

std::string GetOpSubIdent(const tOpSub& OpSub, bool ShowBirthNumber) {
  if ((OpSub.CharOS_Kod == 1 || OpSub.CharOS_Kod == 2) && !OpSub.Rodne_Cislo.empty())
    return BirthNumber(OpSub.Rodne_Cislo, !ShowBirthNumber);
  if (OpSub.ICO != 0) return "IČ: " + ZeroPadded(OpSub.ICO, 8);
  return {};
}

// --- ownership ---

std::vector<tVla> tVlaParData::ReadTelVlas(const Ref<IjivTable>& Vla, const std::string& TelId) {
  std::vector<tVla> out;
  if (!Vla) return out;
  WalkRange(Vla, "TEL_ID", TelId, [&](const void* R) {
    tVla v;
    v.Id = Str(Vla, R, "ID");
    v.Stav_Dat = static_cast<std::uint8_t>(Int(Vla, R, "STAV_DAT"));
    v.Datum_Vzniku = Date(Vla, R, "DATUM_VZNIKU");
    v.Datum_Zaniku = Date(Vla, R, "DATUM_ZANIKU");
    v.Priznak_Kontextu = static_cast<std::uint8_t>(Int(Vla, R, "PRIZNAK_KONTEXTU"));
    v.Rizeni_ID_Vzniku = Str(Vla, R, "RIZENI_ID_VZNIKU");
    v.Rizeni_ID_Zaniku = Str(Vla, R, "RIZENI_ID_ZANIKU");
    v.OpSub_ID = Str(Vla, R, "OPSUB_ID");
    v.TyPrav_Kod = Str(Vla, R, "TYPRAV_KOD");
    v.Tel_ID = Str(Vla, R, "TEL_ID");
    v.Podil_Citatel = Str(Vla, R, "PODIL_CITATEL");
    v.Podil_Jmenovatel = Str(Vla, R, "PODIL_JMENOVATEL");
    v.Datum_Vzniku2 = Date(Vla, R, "DATUM_VZNIKU2");
    v.Rizeni_ID_Vzniku2 = Str(Vla, R, "RIZENI_ID_VZNIKU2");
    v.Par_ID = Str(Vla, R, "PAR_ID");
    v.Bud_ID = Str(Vla, R, "BUD_ID");
    v.Jed_ID = Str(Vla, R, "JED_ID");
    v.PS_ID = Str(Vla, R, "PS_ID");
    out.push_back(std::move(v));
  });
  return out;
}

std::vector<tVlaId> tVlaParData::GetVlaIds(const Ref<IjivTable>& Vla, const std::string& TelId) {
  std::vector<tVlaId> out;
  for (const tVla& v : ReadTelVlas(Vla, TelId))
    out.push_back({v.OpSub_ID, v.TyPrav_Kod, StrToInt64Def(v.Podil_Citatel, 0), StrToInt64Def(v.Podil_Jmenovatel, 0)});
  return out;
}

std::vector<tVlaId> tVlaParData::GetVlaIds(const std::string& TelId) {
  return GetVlaIds(OpenIsknTable(btVLA, false, true), TelId);
}

std::vector<tOpSub> tVlaParData::GetVlaRecs(const Ref<IjivTable>& Vla, const Ref<IjivTable>& OpSub,
                                            const std::string& TelId) {
  std::vector<tOpSub> out;
  const Ref<IjivTable> vla = Use(btVLA, Vla);
  const Ref<IjivTable> opsub = Use(btOPSUB, OpSub);
  if (!vla || !opsub) return out;
  for (const tVla& v : ReadTelVlas(vla, TelId)) {
    tOpSub s;
    if (GetOpSub(opsub, v.OpSub_ID, s)) out.push_back(std::move(s));
  }
  return out;
}

bool tVlaParData::GetOpSub(const Ref<IjivTable>& OpSub, const std::string& Id, tOpSub& Rec) {
  Rec = tOpSub();
  const Ref<IjivTable> opsub = Use(btOPSUB, OpSub);
  if (!opsub) return false;
  TRec rec(opsub);
  if (!FindBy(opsub, "ID", Id, rec.Data())) return false;
  Rec = OpSubOfRecord(opsub, rec.Data());
  return true;
}

bool tVlaParData::ExistOpSub(const Ref<IjivTable>& OpSub, const std::string& Id) {
  if (!OpSub) return false;
  TRec rec(OpSub);
  return FindBy(OpSub, "ID", Id, rec.Data());
}

void tVlaParData::SortVlaID(std::vector<tVlaId>& Ids, const std::string& First) {
  std::stable_sort(Ids.begin(), Ids.end(), [](const tVlaId& a, const tVlaId& b) {
    return CompareText(Trim(a.TyPrav), Trim(b.TyPrav)) < 0;
  });
  std::stable_partition(Ids.begin(), Ids.end(), [&](const tVlaId& v) { return v.TyPrav == First; });
}

std::string tVlaParData::SestavitJmenoOpSub(const tOpSub& OpSub, bool BSM, bool OutRC, bool PouzeJmeno,
                                            bool PrazdneRC, bool Html, bool OddelitId, bool AnonymData) {
  const bool anonym = AnonymData && Trim(OpSub.Nazev).empty() && Trim(OpSub.Prijmeni).empty();
  const bool sjm = OpSub.CharOS_Kod == 1;
  std::string text = Html ? (sjm ? "&nbsp;SJM " : "&nbsp;") : (sjm ? " SJM " : " ");
  if (anonym) {
    text += IsknAnonymMarker;
  } else {
    text += OpSub.Titul_pred_jmenem + OpSub.Prijmeni + " " + OpSub.Jmeno;
    if (!OpSub.Titul_za_jmenem.empty()) text += "," + OpSub.Titul_za_jmenem;
  }
  // A firm or a joint property has no person names: its name is the subject's name.
  const std::string plain = Trim(Html ? XmlDecodeText(text) : text);
  if (plain.empty())
    text = " " + OpSub.Nazev;
  else if (plain == "SJM")
    text = (Html ? "&nbsp;SJM " : " SJM ") + OpSub.Nazev;
  if (PouzeJmeno) return text;
  int width = (BSM ? 56 : 58) - static_cast<int>(Chars(text));
  if (width < 2) width = 2;
  if (!OddelitId) width = 1;
  text += Html ? Repeat("&nbsp;", width + 5) : std::string(static_cast<std::size_t>(width), ' ');
  if (OutRC && !OpSub.Rodne_Cislo.empty())
    text += BirthNumber(OpSub.Rodne_Cislo, PrazdneRC || anonym);
  else
    text += Html ? Repeat("&nbsp;", 18) : std::string(14, ' ');
  return text;
}

std::string tVlaParData::SestavitAdresuOpSub(const tOpSub& OpSub) {
  std::string text = OpSub.Cast_Obce.empty() ? std::string() : OpSub.Cast_Obce + ",";
  if (!OpSub.Nazev_ulice.empty()) text += OpSub.Nazev_ulice + " ";
  if (OpSub.Cislo_domovni != 0) text += std::to_string(OpSub.Cislo_domovni);
  if (!OpSub.Cislo_orientacni.empty()) text += "(" + OpSub.Cislo_orientacni + ")";
  const std::string psc = OpSub.PSC != 0 ? std::to_string(OpSub.PSC) : std::string();
  for (const std::string* part : {&OpSub.Obec, &psc, &OpSub.Okres}) {
    if (part->empty()) continue;
    if (!Trim(text).empty()) text += ",";
    text += *part;
  }
  return text;
}

std::string tVlaParData::OpSubNameAddress(const Ref<IjivTable>& OpSub, const std::string& Id, bool Anonymised,
                                          bool OutRC, bool WithAddress) {
  tOpSub s;
  if (!GetOpSub(OpSub, Id, s)) return {};
  std::string text = Trim(SestavitJmenoOpSub(s, true, true, false, !OutRC, false, false, Anonymised));
  if (WithAddress) {
    if (!text.empty()) text += "\n\r";
    text += SestavitAdresuOpSub(s);
  }
  return text;
}

std::string tVlaParData::GetVlaParStr(const Ref<IjivTable>& Vla, const Ref<IjivTable>& OpSub,
                                      const std::string& TelId, bool OutRC, int MaxChars) {
  const Ref<IjivTable> vla = Use(btVLA, Vla);
  const Ref<IjivTable> opsub = Use(btOPSUB, OpSub);
  if (!vla || !opsub) return {};
  std::vector<tVlaId> ids = GetVlaIds(vla, TelId);
  SortVlaID(ids, "30");
  const bool anonym = IsAnonymisedTable(opsub);
  const bool full = MaxChars <= 0;
  // The short form stops before the first piece that would pass MaxChars.
  const auto fits = [&](const std::string& Result, const std::string& Piece) {
    return full || Chars(Result) + Chars(Piece) <= static_cast<std::size_t>(MaxChars);
  };
  std::string result;
  for (const tVlaId& id : ids) {
    tOpSub s;
    if (!GetOpSub(opsub, id.OpSub, s)) continue;
    if (!full && !result.empty()) result += "; ";
    std::string name;
    if (s.CharOS_Kod == 1 || s.CharOS_Kod == 2) {
      name = Trim(SestavitJmenoOpSub(s, false, true, false, !OutRC, false, false, anonym));
    } else {
      name = s.Nazev;
      if (full) {
        const int pad = std::max(58 - static_cast<int>(Chars(name)), 2);
        name += std::string(static_cast<std::size_t>(pad), ' ') + "IČ: " + ZeroPadded(s.ICO, 8);
      }
    }
    if (s.Doplnek_ICO != 0) name += "-" + ZeroPadded(s.Doplnek_ICO, 3);
    if (s.CharOS_Kod == 1) {
      // Joint property: the partners stand for the joint subject, the second with the address.
      const std::string first = OpSubNameAddress(opsub, s.Id_je_1_partner_BSM, anonym, OutRC, false);
      if (!first.empty()) {
        if (!fits(result, first)) return result;
        if (full && !result.empty()) result += "\n\r";
        result += first;
      }
      const std::string second = OpSubNameAddress(opsub, s.Id_je_2_partner_BSM, anonym, OutRC, true);
      if (!second.empty()) {
        const std::string piece = full ? "\n\r" + second : " a " + ReplaceAll(second, "\n\r", " ");
        if (!fits(result, piece)) return result;
        result += piece;
      }
      continue;
    }
    if (full && !result.empty()) result += "\n\r";
    result += name;
    const std::string address = SestavitAdresuOpSub(s);
    if (!address.empty()) {
      const std::string piece = full ? "\n\r\n\r" + address : ", " + address;
      if (!fits(result, piece)) return result;
      result += piece;
    }
  }
  return result;
}

std::string tVlaParData::GetVlaParStr(const Ref<IjivTable>& Vla, const Ref<IjivTable>& OpSub,
                                      const std::string& TelId, bool OutRC) {
  return GetVlaParStr(Vla, OpSub, TelId, OutRC, 0);
}

std::string tVlaParData::GetVlaParStr(const std::string& TelId, bool OutRC) {
  return GetVlaParStr(nullptr, nullptr, TelId, OutRC, 0);
}

std::string tVlaParData::GetVlaParNames(const Ref<IjivTable>& Vla, const Ref<IjivTable>& OpSub,
                                        const std::string& TelId, int MaxChars) {
  const Ref<IjivTable> vla = Use(btVLA, Vla);
  const Ref<IjivTable> opsub = Use(btOPSUB, OpSub);
  if (!vla || !opsub) return {};
  std::vector<tVlaId> ids = GetVlaIds(vla, TelId);
  SortVlaID(ids, "30");
  const bool anonym = IsAnonymisedTable(opsub);
  std::string result;
  for (const tVlaId& id : ids) {
    tOpSub s;
    if (!GetOpSub(opsub, id.OpSub, s)) continue;
    const std::string name = (s.CharOS_Kod == 1 || s.CharOS_Kod == 2)
                                 ? Trim(SestavitJmenoOpSub(s, false, false, true, true, false, false, anonym))
                                 : s.Nazev;
    if (name.empty()) continue;
    const std::string piece = result.empty() ? name : ", " + name;
    if (MaxChars > 0 && Chars(result) + Chars(piece) > static_cast<std::size_t>(MaxChars)) break;
    result += piece;
  }
  return result;
}

bool tVlaParData::ModifyVla(const Ref<IjivTable>& Vla, const std::string& OldId, const std::string& NewId) {
  return ReplaceKey(Vla, "OPSUB_ID", "OPSUB_ID", OldId, NewId);
}

int tVlaParData::ModifyVla(const Ref<IjivTable>& Vla, const tLongIDs& OldIds, const tLongIDs& NewIds) {
  int failed = 0;
  for (std::size_t i = 0; i < OldIds.size() && i < NewIds.size(); ++i) failed += !ModifyVla(Vla, OldIds[i], NewIds[i]);
  return failed;
}

bool tVlaParData::ModifyOpSub(const Ref<IjivTable>& OpSub, const tOpSub& Rec) {
  if (!OpSub) return false;
  TRec rec(OpSub);
  if (!FindBy(OpSub, "ID", Rec.Id_Zdroj, rec.Data())) return false;
  OpSubToRecord(OpSub, rec.Data(), Rec);
  return OpSub->RecordModify(rec.Data(), true);
}

int tVlaParData::ModifyOpSub(const Ref<IjivTable>& OpSub, const std::vector<tOpSub>& Recs) {
  int failed = 0;
  for (const tOpSub& r : Recs) failed += !ModifyOpSub(OpSub, r);
  return failed;
}

bool tVlaParData::SetUniqICO(const Ref<IjivTable>& OpSub, const tOpSub& Rec) {
  if (Rec.ICO == 0) return true;
  if (!OpSub) return false;
  tLongIDs anonymised;
  bool plain = false;
  if (!WalkRange(OpSub, "ICO", std::to_string(Rec.ICO), [&](const void* R) {
        const std::string id = Str(OpSub, R, "ID");
        if (IsAnonymisedId(id))
          anonymised.push_back(id);
        else
          plain = true;
      }))
    return false;
  if (!plain) return true;
  bool ok = true;
  TRec rec(OpSub);
  for (const std::string& id : anonymised) {
    if (!FindBy(OpSub, "ID", id, rec.Data()) || !OpSub->RecordDelete()) ok = false;
  }
  return ok;
}

bool tVlaParData::ModifyJpv(const Ref<IjivTable>& Jpv, const std::string& OldId, const std::string& NewId) {
  return ReplaceKey(Jpv, "OPSUB_ID_PRO", "OPSUB_ID_PRO", OldId, NewId);
}

// --- code books ---

Ref<IjivTable> CodebookTable(tBlockType Kind, const Ref<IjivTable>& Table) {
  if (Table && SameText(Table->GetName(), BlockTypeName(Kind))) return Table;
  return OpenIsknTable(Kind, false, true);
}

tKatuze tIsknCodebook::GetKatuzeLogicRec(const Ref<IjivDataSource>& S, const void* R) {
  tKatuze k;
  if (!S || !R) return k;
  k.Kod = static_cast<std::uint32_t>(Int(S, R, "KOD"));
  k.Obce_Kod = static_cast<std::uint32_t>(Int(S, R, "OBCE_KOD"));
  k.Nazev = Str(S, R, "NAZEV");
  k.Platnost_Od = Date(S, R, "PLATNOST_OD");
  k.Platnost_Do = Date(S, R, "PLATNOST_DO");
  k.Cislo = static_cast<std::uint16_t>(Int(S, R, "CISLO"));
  k.Ciselna_Rada = static_cast<std::uint8_t>(Int(S, R, "CISELNA_RADA"));
  return k;
}

std::vector<tKatuze> tIsknCodebook::GetKatuzeRecs(const Ref<IjivTable>& Table, bool SortByName) {
  std::vector<tKatuze> out;
  const Ref<IjivTable> t = CodebookTable(btKATUZE, Table);
  if (!t || t->IndexIndex(SortByName ? "NAZEV" : "KOD") < 0) return out;
  t->SetActiveIndex(SortByName ? "NAZEV" : "KOD");
  TRec rec(t);
  t->First();
  while (t->RecordRead(rec.Data(), true)) {
    out.push_back(GetKatuzeLogicRec(t, rec.Data()));
    if (!t->Next()) break;
  }
  return out;
}

bool tIsknCodebook::GetRecord(tBlockType Kind, const Ref<IjivTable>& Table, std::vector<std::uint8_t>& Rec,
                              const std::string& Code) {
  if (!Table || Table->GetFieldCount() == 0) return false;
  Table->ActivatePrimaryIndex();
  if (Rec.size() < static_cast<std::size_t>(Table->GetRecordSize()))
    Rec.resize(static_cast<std::size_t>(Table->GetRecordSize()), 0);
  Table->RecordNull(Rec.data());
  Table->SetValue(Rec.data(), 0, KeyValue(Table, Table->GetField(0).Name, Code));
  return Table->RecordFind(Rec.data(), true, 1);
}

std::string tIsknCodebook::GetText(tBlockType Kind, const Ref<IjivTable>& Table, const std::string& Default,
                                   const std::string& Code) {
  std::int64_t number = 0;
  if (Code.empty() || (TryStrToInt64(Trim(Code), number) && number == 0)) return Default;
  const Ref<IjivTable> t = CodebookTable(Kind, Table);
  if (!t) return Default;
  std::vector<std::uint8_t> rec;
  if (!GetRecord(Kind, t, rec, Code)) {
    t->RecordNull(rec.data());
    return Default;
  }
  std::string text = Default;
  switch (Kind) {
    case btKATUZE: case btZPVYPO: case btOBCE: case btOKRESY: case btTYPPRE: case btCHAROS: case btTYPJED:
    case btZPVYJE: case btDUL:
      text = Str(t, rec.data(), "NAZEV");
      break;
    case btDRUPOZ: case btZPURVY: case btCASOBC: case btTYPBUD: case btZPVYBU: case btTYPRAV: {
      text = Str(t, rec.data(), "NAZEV");
      const TDateTime until = Date(t, rec.data(), "PLATNOST_DO");
      if (until != 0 && until < korvi::Date()) text += "#";  // the code has expired
      break;
    }
    case btMAPLIS:
      text = Str(t, rec.data(), "OZNACENI_MAPOVEHO_LISTU");
      break;
    default:
      break;
  }
  t->RecordNull(rec.data());
  return text;
}

bool tIsknCodebook::GetTypJpv(const Ref<IjivTable>& Table, const std::string& Code, std::string& Name,
                              std::int32_t& TprKod) {
  if (Code.empty()) return false;
  const Ref<IjivTable> t = CodebookTable(btTYPRAV, Table);
  if (!t) return false;
  std::vector<std::uint8_t> rec;
  const bool found = GetRecord(btTYPRAV, t, rec, Code);
  if (found) {
    Name = Str(t, rec.data(), "NAZEV");
    TprKod = static_cast<std::int32_t>(Int(t, rec.data(), "TPR_KOD"));
  }
  t->RecordNull(rec.data());
  return found;
}

void tIsknCodebook::GetTypParcely(std::uint8_t Code, std::string& Text) {
  switch (Code) {
    case 1: Text = "Celá parcela"; break;
    case 3: Text = "Díl parcely"; break;
    case 4: Text = "Skupina parcel"; break;
    default: break;
  }
}

void tIsknCodebook::GetTypParcelyLst(std::map<std::uint8_t, std::string>& List) {
  List.clear();
  for (std::uint8_t code : {1, 3, 4}) GetTypParcely(code, List[code]);
}

int TIsknFieldSlots::Field(std::string_view Name) {
  const auto at = FFields.find(Name);
  if (at != FFields.end()) return at->second;
  const int f = FSource->FieldIndex(std::string(Name));
  FFields.emplace(std::string(Name), f);
  return f;
}

int TIsknFieldSlots::Field(const char* Name) {
  // Literals lie a few bytes apart: the address's bits are spread (Fibonacci hashing) so that
  // neighbours take places of their own.
  static_assert(sizeof(FNear) / sizeof(FNear[0]) == 64, "the place is the top six bits");
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Name));
  TNear& near = FNear[static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 58)];
  if (near.Address == Name && std::strcmp(near.Name, Name) == 0) return near.Field;
  const auto at = FByAddress.find(Name);
  if (at != FByAddress.end() && std::strcmp(at->second.first, Name) == 0) {
    near = {Name, at->second.first, at->second.second};
    return at->second.second;
  }
  const std::string_view name(Name);
  const int f = Field(name);
  // The memo's keys stay where they are as it grows: its nodes do not move.
  const char* kept = FFields.find(name)->first.c_str();
  FByAddress.insert_or_assign(Name, std::pair<const char*, int>(kept, f));
  near = {Name, kept, f};
  return f;
}

void TIsknFieldSlots::Texts(const void* Rec, std::initializer_list<std::pair<const char*, std::string*>> Out) {
  const auto byValue = [&](const char* Name, std::string& Text) {
    const int f = Field(Name);
    const TjivValue v = f < 0 ? TjivValue::Null() : FSource->GetValue(Rec, f);
    Text = v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
  };
  if (FInTexts) {
    for (const auto& [name, text] : Out) byValue(name, *text);
    return;
  }
  FInTexts = true;
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{FInTexts};
  bool same = FTextNames.size() == Out.size();
  if (same) {
    std::size_t k = 0;
    for (const auto& [name, text] : Out) same = same && std::strcmp(FTextNames[k++].c_str(), name) == 0;
  }
  if (!same) {
    FTextFields.clear();
    FTextNames.clear();
    for (const auto& [name, text] : Out) {
      FTextFields.push_back(Field(name));
      FTextNames.emplace_back(name);
    }
  }
  FSource->GetStoredTexts(Rec, FTextFields, FTexts, FGiven);
  std::size_t i = 0;
  for (const auto& [name, text] : Out) {
    // The scratch text goes to the caller as it is, and takes the caller's old one to fill over.
    if (i < FGiven.size() && FGiven[i])
      text->swap(FTexts[i]);
    else
      byValue(name, *text);
    ++i;
  }
}

int TIsknFieldSlots::Index(std::string_view Name) {
  const auto at = FIndices.find(Name);
  if (at != FIndices.end()) return at->second;
  const int i = FSource->IndexIndex(std::string(Name));
  FIndices.emplace(std::string(Name), i);
  return i;
}

namespace {

// A register of a large town has many subjects: what a run keeps of them stays bounded, the
// rows past the bound are read again.
template <class M>
void Bound(M& Memo) {
  if (Memo.size() >= 50000) Memo.clear();
}

}  // namespace

TIsknFieldSlots& TIsknRunReader::Slots(const Ref<IjivDataSource>& Source) {
  std::unique_ptr<TIsknFieldSlots>& cols = FSlots[Source.get()];
  if (!cols) cols = std::make_unique<TIsknFieldSlots>(Source);
  return *cols;
}

void TIsknRunReader::Forget(const Ref<IjivDataSource>& Source) {
  // The walk buffer gives its slots back through the source: it goes first.
  FWalks.erase(Source.get());
  FSlots.erase(Source.get());
}

TIsknWalkBuffer::TIsknWalkBuffer(const Ref<IjivDataSource>& S)
    : Source(S),
      Size(static_cast<std::size_t>(std::max(S->GetRecordSize(), 1))),
      Recs(Size * Count, 0),
      Overwrites(S->RecordsReadWriteEverySlot()) {}

TIsknWalkBuffer::~TIsknWalkBuffer() {
  try {
    Release();
  } catch (...) {
    // A source that cannot take its slots back leaves them to the reference table.
  }
}

void TIsknWalkBuffer::Release() {
  if (Held > 0) Source->RecordsNullDynFields(Recs.data(), Held);
  Held = 0;
}

TIsknWalkBuffer& TIsknRunReader::WalkBuffer(const Ref<IjivDataSource>& Source) {
  std::unique_ptr<TIsknWalkBuffer>& buf = FWalks[Source.get()];
  if (!buf) buf = std::make_unique<TIsknWalkBuffer>(Source);
  return *buf;
}

bool IsknPlainDigitKey(std::string_view Key) {
  if (Key.empty() || (Key[0] == '0' && Key.size() > 1)) return false;
  return std::all_of(Key.begin(), Key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool TIsknRunReader::WalkIndex(const Ref<IjivTable>& T, const std::string& Index, const std::vector<const char*>& Names,
                               const std::function<bool(const void* Rec, const std::string& Key)>& Each) {
  if (!T) return false;
  TIsknFieldSlots& cols = Slots(T);
  const Ref<IjivDataSource>& s = cols.Source();
  const int i = cols.Index(Index.empty() ? s->GetPrimaryIndex() : Index);
  if (i < 0) return false;
  const int keyField = cols.Field(std::string_view(s->GetIndexField(i, 0)));
  if (keyField < 0) return false;
  std::vector<int> fields = cols.ReadFields(Names);
  if (!fields.empty() && std::find(fields.begin(), fields.end(), keyField) == fields.end()) fields.push_back(keyField);
  s->SetActiveIndex(s->GetIndex(i).Name);
  s->RangeClear();
  s->First();
  std::string key;
  // The key as the source keeps it, without a value made for each record, where it is a stored
  // text (GetStoredTexts gives it as GetValue would); a value otherwise.
  const std::vector<int> keyFields{keyField};
  std::vector<std::string> keyTexts;
  std::vector<bool> keyGiven;
  return ReadBatches(s, fields, WalkBuffer(s), [&](const void* R) {
    s->GetStoredTexts(R, keyFields, keyTexts, keyGiven);
    if (!keyGiven.empty() && keyGiven[0]) {
      key.swap(keyTexts[0]);
    } else {
      const TjivValue v = s->GetValue(R, keyField);
      key = v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
    }
    return Each(R, key);
  });
}

namespace {

// The texts of a relation, in the order TIsknRunReader keeps them.
constexpr std::string tJPV::* KeptJpvTexts[] = {
    &tJPV::Id,       &tJPV::Rizeni_ID_Vzniku, &tJPV::Rizeni_ID_Zaniku, &tJPV::Par_ID_Pro,
    &tJPV::Bud_ID_Pro, &tJPV::Jed_ID_Pro,     &tJPV::Par_ID_K,         &tJPV::Bud_ID_K,
    &tJPV::Jed_ID_K, &tJPV::TypRav_Kod,       &tJPV::Popis_Pravniho_Vztahu, &tJPV::Tel_ID,
    &tJPV::OpSub_ID_Pro, &tJPV::OpSub_ID_K};
static_assert(std::size(KeptJpvTexts) == 14, "TKeptJpv::Lengths has a length for each");

}  // namespace

bool TIsknRunReader::TakeJpvOf(const Ref<IjivTable>& Jpv, int ObjectKind, const std::function<bool()>& Tick) {
  static const char* const indices[] = {"PAR_ID", "BUD_ID", "JED_ID"};
  FJpvOf = {};
  FJpvKept.clear();
  FJpvTexts.clear();
  FJpvOfSource = nullptr;
  FJpvOfKind = -1;
  if (!Jpv || ObjectKind < 0 || ObjectKind > 2) return true;
  TIsknFieldSlots& cols = Slots(Jpv);
  const Ref<IjivDataSource>& jpv = cols.Source();
  bool stopped = false;
  // Kept 1; a record that cannot be converted is dropped (0), as the range drops it; -1 for one
  // whose texts do not fit the kept form.
  const auto keep = [&](const void* R) {
    tJPV j;
    try {
      j = JpvOfRecord(jpv, R, &cols);
    } catch (...) {
      return 0;
    }
    TKeptJpv k;
    k.At = static_cast<std::uint32_t>(FJpvTexts.size());
    for (std::size_t t = 0; t < std::size(KeptJpvTexts); ++t) {
      const std::string& text = j.*KeptJpvTexts[t];
      if (text.size() > 0xFFFF || FJpvTexts.size() + text.size() > 0xFFFFFFFFu) return -1;
      k.Lengths[t] = static_cast<std::uint16_t>(text.size());
      FJpvTexts += text;
    }
    k.Datum_Vzniku = j.Datum_Vzniku;
    k.Datum_Zaniku = j.Datum_Zaniku;
    k.Stav_Dat = j.Stav_Dat;
    k.Priznak_Kontextu = j.Priznak_Kontextu;
    FJpvKept.push_back(k);
    return 1;
  };
  const bool whole = WalkIndex(Jpv, indices[ObjectKind], JpvFields(), [&](const void* R, const std::string& Key) {
    if (!Tick()) {
      stopped = true;
      return false;
    }
    bool first = false;
    if (std::pair<std::size_t, std::size_t>* of = FJpvOf.Take(Key, first)) {
      // A property's relations lie together in the index's order; one that does not follow the
      // ones before of its key (none can, a key of them being plain) leaves it to the ranges.
      if (first) *of = {FJpvKept.size(), 0};
      const int kept = of->first + of->second == FJpvKept.size() ? keep(R) : -1;
      if (kept < 0)
        FJpvOf.Refuse();
      else
        of->second += static_cast<std::size_t>(kept);
    }
    // A key that is not plain: the ranges answer every property.
    return !FJpvOf.Irregular();
  });
  if (stopped) return false;
  if (whole) FJpvOf.SetWhole();
  if (FJpvOf.Irregular()) {
    FJpvKept = {};
    FJpvTexts = {};
  }
  FJpvOfSource = jpv.get();
  FJpvOfKind = ObjectKind;
  return true;
}

std::vector<tJPV> TIsknRunReader::JpvRecs(const Ref<IjivTable>& Jpv, const std::string& Id, int ObjectKind) {
  static const char* const indices[] = {"PAR_ID", "BUD_ID", "JED_ID"};
  if (!Jpv) return GetJpvRecs(Jpv, Id, ObjectKind);
  std::vector<tJPV> out;
  if (ObjectKind < 0 || ObjectKind > 2) return out;
  if (ObjectKind == FJpvOfKind && Slots(Jpv).Source().get() == FJpvOfSource && FJpvOf.Answers(Id)) {
    if (const std::pair<std::size_t, std::size_t>* of = FJpvOf.Find(Id)) {
      out.reserve(of->second);
      for (std::size_t i = of->first; i < of->first + of->second; ++i) {
        const TKeptJpv& k = FJpvKept[i];
        tJPV& j = out.emplace_back();
        std::size_t at = k.At;
        for (std::size_t t = 0; t < std::size(KeptJpvTexts); ++t) {
          (j.*KeptJpvTexts[t]).assign(FJpvTexts, at, k.Lengths[t]);
          at += k.Lengths[t];
        }
        j.Datum_Vzniku = k.Datum_Vzniku;
        j.Datum_Zaniku = k.Datum_Zaniku;
        j.Stav_Dat = k.Stav_Dat;
        j.Priznak_Kontextu = k.Priznak_Kontextu;
      }
    }
    return out;
  }
  TIsknFieldSlots& cols = Slots(Jpv);
  const Ref<IjivDataSource>& jpv = cols.Source();
  WalkRangeFields(jpv, indices[ObjectKind], Id, JpvFields(), cols, WalkBuffer(jpv), [&](const void* R) {
    try {
      out.push_back(JpvOfRecord(jpv, R, &cols));
    } catch (...) {
      // A record that cannot be converted is dropped; the others are kept.
    }
  });
  return out;
}

void TIsknRunReader::AddJpvOfOpSub(const Ref<IjivTable>& Jpv, std::vector<tJPV>& Out) {
  if (!Jpv) {
    korvi::AddJpvOfOpSub(Jpv, Out);
    return;
  }
  TIsknFieldSlots& cols = Slots(Jpv);
  const Ref<IjivDataSource>& jpv = cols.Source();
  const std::size_t present = Out.size();
  for (std::size_t i = 0; i < present; ++i) {
    const std::string subject = Out[i].OpSub_ID_K;
    if (subject.empty()) continue;
    auto at = FFreeJpv.find(subject);
    if (at == FFreeJpv.end()) {
      std::vector<tJPV> free;
      WalkRangeFields(jpv, "OPSUB_ID", subject, JpvFields(), cols, WalkBuffer(jpv), [&](const void* R) {
        try {
          if (Str(jpv, R, "PAR_ID_K", &cols).empty()) free.push_back(JpvOfRecord(jpv, R, &cols));
        } catch (...) {
          // A record that cannot be converted is dropped; the others are kept.
        }
      });
      Bound(FFreeJpv);
      at = FFreeJpv.emplace(subject, std::move(free)).first;
    }
    Out.insert(Out.end(), at->second.begin(), at->second.end());
  }
}

bool TIsknRunReader::OpSub(const Ref<IjivTable>& OpSub, const std::string& Id, tOpSub& Rec) {
  const tOpSub* found = FindOpSub(OpSub, Id);
  Rec = found ? *found : tOpSub();
  return found;
}

const tOpSub* TIsknRunReader::FindOpSub(const Ref<IjivTable>& OpSub, const std::string& Id) {
  if (!OpSub) {
    FOpSubRead = tOpSub();
    return tVlaParData::GetOpSub(OpSub, Id, FOpSubRead) ? &FOpSubRead : nullptr;
  }
  auto at = FOpSub.find(Id);
  if (at == FOpSub.end()) {
    TIsknFieldSlots& cols = Slots(OpSub);
    const Ref<IjivDataSource>& opsub = cols.Source();
    std::pair<bool, tOpSub> read{false, tOpSub()};
    TRec rec(opsub);
    if (FindBy(opsub, "ID", Id, rec.Data(), &cols)) read = {true, OpSubOfRecord(opsub, rec.Data(), &cols)};
    Bound(FOpSub);
    at = FOpSub.emplace(Id, std::move(read)).first;
  }
  return at->second.first ? &at->second.second : nullptr;
}

bool TIsknRunReader::TelNumber(const Ref<IjivTable>& Tel, const std::string& TelId, std::int32_t& Number) {
  if (!Tel) return GetTelNumber(Tel, TelId, Number);
  auto at = FTel.find(TelId);
  if (at == FTel.end()) {
    TIsknFieldSlots& cols = Slots(Tel);
    const Ref<IjivDataSource>& tel = cols.Source();
    std::pair<bool, std::int32_t> read{false, 0};
    TRec rec(tel);
    static const char* const number[] = {"CISLO_TEL"};
    if (FindBy(tel, "ID", TelId, rec.Data(), &cols, cols.ReadFields(number)) && cols.Field("CISLO_TEL") >= 0)
      read = {true, static_cast<std::int32_t>(Int(tel, rec.Data(), "CISLO_TEL", &cols))};
    Bound(FTel);
    at = FTel.emplace(TelId, read).first;
  }
  Number = at->second.second;
  return at->second.first;
}

bool TIsknRunReader::TypJpv(const Ref<IjivTable>& TypRav, const std::string& Code, std::string& Name,
                            std::int32_t& TprKod) {
  auto at = FTypJpv.find(Code);
  if (at == FTypJpv.end()) {
    TTypJpv read;
    read.Found = tIsknCodebook::GetTypJpv(TypRav, Code, read.Name, read.Tpr);
    Bound(FTypJpv);
    at = FTypJpv.emplace(Code, std::move(read)).first;
  }
  if (!at->second.Found) return false;
  Name = at->second.Name;
  TprKod = at->second.Tpr;
  return true;
}

std::string TIsknRunReader::CodebookText(tBlockType Kind, const Ref<IjivTable>& Table, const std::string& Default,
                                         const std::string& Code) {
  std::string key = std::to_string(static_cast<int>(Kind));
  key += '\0';
  key += Code;
  key += '\0';
  key += Default;
  auto at = FTexts.find(key);
  if (at == FTexts.end()) {
    std::string text = tIsknCodebook::GetText(Kind, Table, Default, Code);
    Bound(FTexts);
    at = FTexts.emplace(std::move(key), std::move(text)).first;
  }
  return at->second;
}

}  // namespace korvi
