#include "layers/cadastre/register/S_JpvBrwFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "layers/cadastre/register/S_IsknParFile.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "base/R_Common.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

tJpvObject& Current() {
  static tJpvObject kind = joPAR;
  return kind;
}

const char* const CreateParams = "record-engine=variable,block-size=4,init-size=4,grow-size=4";

TjivTableInfo JpvTableInfo() {
  TjivTableInfo info;
  info.FileType = ftISKN;
  info.Version.Make(1, 1);
  return info;
}

// A field of a register record as the rows take it: a text (empty for a null one), a number or a
// date (0 for a null one or one that is none).
TjivValue RecordField(const Ref<IjivDataSource>& S, TIsknFieldSlots* Slots, const void* Rec, const char* Name) {
  const int f = Slots ? Slots->Field(Name) : S->FieldIndex(Name);
  return f < 0 ? TjivValue::Null() : S->GetValue(Rec, f);
}
std::string ValueText(const TjivValue& V) { return V.IsNull() || V.IsEmpty() ? std::string() : V.AsString(); }
std::int64_t ValueInt(const TjivValue& V) {
  if (V.IsNull() || V.IsEmpty()) return 0;
  try {
    return V.AsInt64();
  } catch (...) {
    return 0;
  }
}
TDateTime ValueDate(const TjivValue& V) {
  if (V.IsNull() || V.IsEmpty()) return 0;
  try {
    return V.AsDateTime();
  } catch (...) {
    return 0;
  }
}

// A register record read into a buffer of its table; with the table's slots, its fields are
// found by name once, and a buffer that names the fields it is read for has those read alone
// (the rest stays empty).
class TBuf {
public:
  explicit TBuf(const Ref<IjivDataSource>& S, TIsknFieldSlots* Slots = nullptr,
                std::initializer_list<const char*> Reads = {})
      : FS(S), FSlots(Slots), FData(static_cast<std::size_t>(S->GetRecordSize()), 0) {
    if (Slots && Reads.size() > 0) FReads = Slots->ReadFields(Reads);
  }
  ~TBuf() { FS->RecordNull(FData.data()); }
  TBuf(const TBuf&) = delete;
  TBuf& operator=(const TBuf&) = delete;
  void* Data() { return FData.data(); }
  TIsknFieldSlots* Slots() const { return FSlots; }
  // The fields a read takes (RecordFindFFields), empty for whole records.
  const std::vector<int>& Reads() const { return FReads; }
  TjivValue Get(const char* Name) const { return RecordField(FS, FSlots, FData.data(), Name); }
  std::string Str(const char* Name) const { return ValueText(Get(Name)); }
  std::int64_t Int(const char* Name) const { return ValueInt(Get(Name)); }
  TDateTime Date(const char* Name) const { return ValueDate(Get(Name)); }

private:
  Ref<IjivDataSource> FS;
  TIsknFieldSlots* FSlots;
  std::vector<std::uint8_t> FData;
  std::vector<int> FReads;
};

// Finds the first record whose key on Index (its first field) is Key; with an empty Index, on the
// primary index. The buffer is not emptied first: a search writes every field of what it finds
// (the fields asked, the others emptied), and the record not found is read by nobody.
bool Find(const Ref<IjivTable>& T, const std::string& Index, const TjivValue& Key, TBuf& Rec) {
  if (!T) return false;
  try {
    if (Index.empty()) {
      T->ActivatePrimaryIndex();
    } else {
      if ((Rec.Slots() ? Rec.Slots()->Index(Index) : T->IndexIndex(Index)) < 0) return false;
      T->SetActiveIndex(Index);
    }
    if (!Rec.Reads().empty()) return T->RecordFindFFields({Key}, Rec.Data(), true, Rec.Reads());
    return T->RecordFindF({Key}, Rec.Data(), true);
  } catch (...) {
    return false;
  }
}

TjivValue Text(const std::string& S) { return TjivValue(S); }
TjivValue Number(std::int64_t V) { return TjivValue(V); }

// What the rows take of a procedure record.
struct TRizeni {
  bool Found = false;
  std::string TypRiz;
  std::int64_t Poradi = 0;
  TDateTime Rok = 0, Datum = 0;
  std::string Zapis;  // ZapisRizeni of the record and its id, made once with the record read
};

// "type-number/yyyy-xyz" of a procedure record.
std::string ZapisRizeni(const TRizeni& Riz, const std::string& Id) {
  const std::string tail = Id.size() > 3 ? Id.substr(Id.size() - 3) : Id;
  return Trim(Riz.TypRiz) + "-" + std::to_string(Riz.Poradi) + "/" +
         (Riz.Rok == 0 ? std::string() : FormatDateTime("yyyy", Riz.Rok)) + "-" + tail;
}

// The document's text of a row: its kind, register and dates; empty without a kind's or a
// register's name.
std::string ListinaText(const std::string& TypListNazev, const std::string& DulNazev, TDateTime Datum,
                        TDateTime RizeniDatum) {
  if (DulNazev.empty() || TypListNazev.empty()) return {};
  std::string listina = TypListNazev + " " + DulNazev + " ze dne " + FormatDateTime("d.m.yyyy", Datum) + ".";
  if (RizeniDatum > 0)
    listina += " Právní účinky vkladu práva ke dni " + FormatDateTime("d.m.yyyy", RizeniDatum) + ".";
  return listina;
}

// What the rows take of a document: its register of documents' kind, its own record and the
// procedure in which it was entered.
struct TDocument {
  bool LduFound = false;
  std::string DulKod, DulNazev;
  bool ListinFound = false;
  std::int64_t TypList = 0;
  TDateTime Datum = 0;
  std::string RizeniId, TypListNazev;
  TRizeni Rizeni;
  // The rows' text of the document (ListinaText), made once a document: every relation the
  // document made has the same.
  std::string Listina;
};

// What the rows take of a document's own record.
struct TListinPart {
  std::int64_t TypList = 0;
  TDateTime Datum = 0;
  std::string RizeniId;
};

// What the rows take of a relation's beneficiary, made once a subject: the many relations of a
// subject have the same texts.
struct TSubjectPart {
  bool Found = false;
  std::string Adresa, Nazev, Rc;
  std::int64_t CharOs = 0, Ico = 0;
};

// The register tables a rebuild reads.
struct TSources {
  Ref<IIsknParFile> ParFile;
  Ref<IjivTable> Par, Jpv, OpSub, Bud, Jed, Rl, Ldu, Dul, Listin, TypLis, Rizeni, TypRav, Tel, Katuze;
  bool Anonymised = false;

  bool Open(tJpvObject Kind, const std::string& Database, std::string& LogText) {
    ParFile = TIsknParFile::Open(Database);
    Par = OpenIsknTable(btPAR, false, true);
    if (!ParFile || !Par) {
      LogText = "Chyba otevření tabulky parcel !";
      return false;
    }
    Anonymised = IsAnonymisedTable(Par);
    Jpv = OpenIsknTable(btJPV, false, true);
    if (!Jpv) {
      LogText = "Chyba otevření tabulky: JPV";
      return false;
    }
    OpSub = OpenIsknTable(btOPSUB, false, true);
    if (!OpSub) {
      LogText = "Chyba otevření tabulky: OPSUB";
      return false;
    }
    if (Kind != joPAR) {
      if (Par->IndexIndex("BUD_ID") < 0) {
        LogText = Format("Tabulka %s neobsahuje index %s !", std::string("PAR"), std::string("BUD_ID"));
        return false;
      }
      const tBlockType objectKind = Kind == joBUD ? btBUD : btJED;
      Ref<IjivTable>& object = Kind == joBUD ? Bud : Jed;
      object = OpenIsknTable(objectKind, false, true);
      if (!object) {
        LogText = "Chyba otevření tabulky: " + BlockTypeName(objectKind);
        return false;
      }
      const char* index = Kind == joBUD ? "BUD_ID" : "JED_ID";
      if (Jpv->IndexIndex(index) < 0) {
        LogText = Format("Tabulka %s neobsahuje index %s !", std::string("JPV"), std::string(index));
        return false;
      }
    }
    // A missing one of these only leaves its columns empty.
    Rl = OpenIsknTable(btRL, false, true);
    Ldu = OpenIsknTable(btLDU, false, true);
    Dul = OpenIsknTable(btDUL, false, true);
    Listin = OpenIsknTable(btLISTIN, false, true);
    TypLis = OpenIsknTable(btTYPLIS, false, true);
    Rizeni = OpenIsknTable(btRIZENI, false, true);
    TypRav = OpenIsknTable(btTYPRAV, false, true);
    Tel = OpenIsknTable(btTEL, false, true);
    Katuze = OpenIsknTable(btKATUZE, false, true);
    return true;
  }

  // The reads of one run: each table's record buffer, taken again for every record, and the code
  // books' and procedures' rows that many relations share, read once (the run writes none of
  // these tables).
  TIsknRunReader Reader;
  std::unique_ptr<TBuf> RlRec, LduRec, DulRec, ListinRec, TypLisRec, RizeniRec;
  std::unordered_map<std::string, std::string> DulNames;
  std::unordered_map<std::int64_t, std::string> TypLisNames;
  std::unordered_map<std::string, TRizeni> Procedures;
  std::unordered_map<std::string, TDocument> Documents;
  std::unordered_map<std::string, TSubjectPart> Subjects;

  // A whole rebuild's links of the relations (RL by JPV_ID: the first link's LISTIN_ID), the
  // documents' registers (LDU by LISTIN_ID: the first one's DUL_KOD) and the documents (LISTIN
  // by ID), each taken in one pass of the index its keyed search goes by (TakeWhole): the run
  // meets nearly all of them. Where a map does not answer (TIsknKeyedRecords), the search is made.
  TIsknKeyedRecords<std::string> FirstLinks, LduCodes;
  TIsknKeyedRecords<TListinPart> ListinParts;

  // The records TakeWhole reads at most.
  int WholeCount() const {
    int n = 0;
    for (const Ref<IjivTable>* t : {&Jpv, &Rl, &Ldu, &Listin})
      if (*t) n += std::max((*t)->GetRecordCount(), 0);
    return n;
  }

  // Takes the kind's relations of every property (TIsknRunReader::TakeJpvOf) and the maps above,
  // Tick called for each record read: false when it stopped the passes. A pass that fails leaves
  // its map answering nothing.
  bool TakeWhole(tJpvObject Kind, const std::function<bool()>& Tick) {
    bool stopped = false;
    const auto tick = [&] {
      if (!stopped && !Tick()) stopped = true;
      return !stopped;
    };
    try {
      if (!Reader.TakeJpvOf(Jpv, static_cast<int>(Kind), tick)) return false;
    } catch (...) {
      Reader.TakeJpvOf(nullptr, static_cast<int>(Kind), tick);
    }
    TakeFirsts(Rl, "JPV_ID", {"LISTIN_ID"}, FirstLinks, tick,
               [&](TIsknFieldSlots& C, const void* R, std::string& V) { V = ValueText(Field(C, R, "LISTIN_ID")); });
    if (stopped) return false;
    TakeFirsts(Ldu, "LISTIN_ID", {"DUL_KOD"}, LduCodes, tick,
               [&](TIsknFieldSlots& C, const void* R, std::string& V) { V = ValueText(Field(C, R, "DUL_KOD")); });
    if (stopped) return false;
    TakeFirsts(Listin, "", {"TYPLIST_KOD", "DATUM_VYHOTOVENI", "RIZENI_ID"}, ListinParts, tick,
               [&](TIsknFieldSlots& C, const void* R, TListinPart& V) {
                 V.TypList = ValueInt(Field(C, R, "TYPLIST_KOD"));
                 V.Datum = ValueDate(Field(C, R, "DATUM_VYHOTOVENI"));
                 V.RizeniId = ValueText(Field(C, R, "RIZENI_ID"));
               });
    if (stopped) return false;
    LetGoOfWhole(Rl, RlRec, FirstLinks, RlLetGo);
    LetGoOfWhole(Ldu, LduRec, LduCodes, LduLetGo);
    LetGoOfWhole(Listin, ListinRec, ListinParts, ListinLetGo);
    return true;
  }

  // A table whose map answers for the whole run is let go of once taken: its blocks, some
  // megabytes the cache would keep to the run's end, serve the working table's new blocks
  // instead of memory the system must clear (the cache frees a table's blocks when the table
  // closes). A key its map does not answer opens it again (Again).
  template <class V>
  void LetGoOfWhole(Ref<IjivTable>& T, std::unique_ptr<TBuf>& Rec, const TIsknKeyedRecords<V>& Map, bool& LetGo) {
    if (!T || !Map.Whole()) return;
    // A buffer of the table holds it and the reader's slots of it: a search after the table is
    // opened again makes its own.
    Rec.reset();
    Reader.Forget(T);
    T = nullptr;
    LetGo = true;
  }
  bool RlLetGo = false, LduLetGo = false, ListinLetGo = false;
  // T, opened again when the run let go of it; null when it does not open.
  static const Ref<IjivTable>& Again(Ref<IjivTable>& T, bool& LetGo, tBlockType Kind) {
    if (!T && LetGo) {
      LetGo = false;
      T = OpenIsknTable(Kind, false, true);
    }
    return T;
  }

  // The field Name of a record of the source of the slots C.
  static TjivValue Field(TIsknFieldSlots& C, const void* R, const char* Name) {
    return RecordField(C.Source(), &C, R, Name);
  }

  // Map gets the first record of each key of T's index Index in one pass of the index (Make
  // fills its value); a table without the index, a pass that fails or that Tick stops, and a key
  // that is not plain leave the map answering nothing.
  template <class V, class F>
  void TakeFirsts(const Ref<IjivTable>& T, const std::string& Index, std::initializer_list<const char*> Reads,
                  TIsknKeyedRecords<V>& Map, const std::function<bool()>& Tick, F&& Make) {
    Map = {};
    if (!T) return;
    TIsknFieldSlots& cols = Reader.Slots(T);
    const std::vector<const char*> reads(Reads);
    try {
      const bool whole = Reader.WalkIndex(T, Index, reads, [&](const void* R, const std::string& Key) {
        if (!Tick()) return false;
        bool first = false;
        if (V* v = Map.Take(Key, first); v && first) Make(cols, R, *v);
        return !Map.Irregular();
      });
      if (whole) Map.SetWhole();
    } catch (...) {
      Map = {};
    }
  }

  // Reads: the fields the run takes of the table's records.
  TBuf& Buffer(std::unique_ptr<TBuf>& Rec, const Ref<IjivTable>& T, std::initializer_list<const char*> Reads) {
    if (!Rec) Rec = std::make_unique<TBuf>(T, &Reader.Slots(T), Reads);
    return *Rec;
  }

  // The value kept for Key, read the first time; a bounded number of them is kept. The value is
  // given as kept, without a copy: it stays valid until the next call of Memo for the same map
  // (which may clear it).
  template <class M, class K, class F>
  const typename M::mapped_type& Memo(M& Kept, const K& Key, F&& Read) {
    auto at = Kept.find(Key);
    if (at != Kept.end()) return at->second;
    if (Kept.size() >= 50000) Kept.clear();
    return Kept.emplace(Key, Read()).first->second;
  }

  // The beneficiary's part of the rows, made the first time a run meets the subject.
  const TSubjectPart& Subject(const std::string& Id) {
    auto at = Subjects.find(Id);
    if (at != Subjects.end()) return at->second;
    if (Subjects.size() >= 50000) Subjects.clear();
    TSubjectPart part;
    if (const tOpSub* found = Reader.FindOpSub(OpSub, Id)) {
      const tOpSub& sub = *found;
      part.Found = true;
      part.Adresa = Trim(tVlaParData::SestavitAdresuOpSub(sub));
      part.Nazev = Trim(tVlaParData::SestavitJmenoOpSub(sub, false, false, true, false, false, false, Anonymised));
      part.CharOs = sub.CharOS_Kod;
      part.Rc = sub.Rodne_Cislo;
      part.Ico = sub.ICO;
    }
    return Subjects.emplace(Id, std::move(part)).first->second;
  }

  // The names, procedures and documents below are given as kept (see Memo).
  static const std::string& NoText() {
    static const std::string none;
    return none;
  }

  const std::string& DulName(const std::string& Code) {
    if (!Dul) return NoText();
    return Memo(DulNames, Code, [&] {
      TBuf& d = Buffer(DulRec, Dul, {"NAZEV"});
      return Find(Dul, "", TjivValue(Code), d) ? d.Str("NAZEV") : std::string();
    });
  }

  const std::string& TypLisName(std::int64_t Code) {
    if (!TypLis) return NoText();
    return Memo(TypLisNames, Code, [&] {
      TBuf& t = Buffer(TypLisRec, TypLis, {"NAZEV"});
      return Find(TypLis, "", TjivValue(Code), t) ? t.Str("NAZEV") : std::string();
    });
  }

  const TRizeni& Procedure(const std::string& Id) {
    static const TRizeni none;
    if (!Rizeni) return none;
    return Memo(Procedures, Id, [&] {
      TRizeni r;
      TBuf& z = Buffer(RizeniRec, Rizeni, {"TYPRIZ_KOD", "PORADOVE_CISLO", "ROK", "DATUM"});
      if (Find(Rizeni, "", TjivValue(Id), z)) {
        r.Found = true;
        r.TypRiz = z.Str("TYPRIZ_KOD");
        r.Poradi = z.Int("PORADOVE_CISLO");
        r.Rok = z.Date("ROK");
        r.Datum = z.Date("DATUM");
        r.Zapis = ZapisRizeni(r, Id);
      }
      return r;
    });
  }

  // A document is read once a run: a deed is the document of all the relations it made.
  const TDocument& Document(const std::string& Id) {
    return Memo(Documents, Id, [&] {
      TDocument d;
      if (Ldu || LduLetGo) {
        if (LduCodes.Answers(Id)) {
          if (const std::string* kod = LduCodes.Find(Id)) {
            d.LduFound = true;
            d.DulKod = *kod;
          }
        } else {
          if (Again(Ldu, LduLetGo, btLDU) && Find(Ldu, "LISTIN_ID", Text(Id), Buffer(LduRec, Ldu, {"DUL_KOD"}))) {
            TBuf& ldu = *LduRec;
            d.LduFound = true;
            d.DulKod = ldu.Str("DUL_KOD");
          }
        }
        if (d.LduFound) d.DulNazev = DulName(d.DulKod);
      }
      if (Listin || ListinLetGo) {
        if (ListinParts.Answers(Id)) {
          if (const TListinPart* part = ListinParts.Find(Id)) {
            d.ListinFound = true;
            d.TypList = part->TypList;
            d.Datum = part->Datum;
            d.RizeniId = part->RizeniId;
          }
        } else {
          if (Again(Listin, ListinLetGo, btLISTIN) &&
              Find(Listin, "", Text(Id), Buffer(ListinRec, Listin, {"TYPLIST_KOD", "DATUM_VYHOTOVENI", "RIZENI_ID"}))) {
            TBuf& l = *ListinRec;
            d.ListinFound = true;
            d.TypList = l.Int("TYPLIST_KOD");
            d.Datum = l.Date("DATUM_VYHOTOVENI");
            d.RizeniId = l.Str("RIZENI_ID");
          }
        }
        if (d.ListinFound) {
          d.TypListNazev = TypLisName(d.TypList);
          if (!d.RizeniId.empty()) d.Rizeni = Procedure(d.RizeniId);
          // As the row takes them: the procedure's date only where it was found.
          const TDateTime rizeniDatum = !d.RizeniId.empty() && d.Rizeni.Found ? d.Rizeni.Datum : 0;
          d.Listina = ListinaText(d.TypListNazev, d.DulNazev, d.Datum, rizeniDatum);
        }
      }
      return d;
    });
  }
};

// A row's columns by name; the names are this file's literals.
using TRow = std::vector<std::pair<const char*, TjivValue>>;

// A property's row as it is built, kept over the rows: a column's value, or a text held by the
// run (the relation's, the parcel's, the memos' entries) set into the row without a copy. The
// texts stay as they are until the row is filled, which is before the next row is built.
struct TCell {
  const char* Name;
  TjivValue Value;
  std::string_view Text;
  bool IsText;
};
class TCells {
public:
  // The cells of the rows before stay, their values taken over in place by the next row's: a
  // row's forty-odd cells made and destroyed for each row were a tenth of building it.
  void Clear() { FCount = 0; }
  void Text(const char* Name, const std::string& S) {
    TCell& c = Next(Name);
    c.Text = S;
    c.IsText = true;
  }
  void Text(const char* Name, std::string&& S) = delete;  // the text must outlive the row
  void Value(const char* Name, TjivValue V) {
    TCell& c = Next(Name);
    c.Value = std::move(V);
    c.Text = {};
    c.IsText = false;
  }
  std::span<const TCell> Cells() const { return {FCells.data(), FCount}; }
  // The column's text (a value's as AsString gives it), empty when the row has no such column.
  std::string TextOf(const char* Name) const {
    for (const TCell& c : Cells())
      if (std::strcmp(c.Name, Name) == 0) return c.IsText ? std::string(c.Text) : c.Value.AsString();
    return {};
  }
  // The row as values of its own.
  TRow Owned() const {
    TRow r;
    r.reserve(FCount);
    for (const TCell& c : Cells()) r.emplace_back(c.Name, c.IsText ? TjivValue(std::string(c.Text)) : c.Value);
    return r;
  }

private:
  TCell& Next(const char* Name) {
    if (FCount == FCells.size()) FCells.push_back({Name, TjivValue(), {}, false});
    TCell& c = FCells[FCount++];
    c.Name = Name;
    return c;
  }
  std::vector<TCell> FCells;
  std::size_t FCount = 0;
};

// The output table's field of each column a row names, found by the name's address: a literal's
// address stands for its one name for the whole run, so a row's forty-odd names need no hashing
// of their texts.
class TOutColumns {
public:
  explicit TOutColumns(TIsknFieldSlots& Slots) : FSlots(Slots) {}
  int operator()(const char* Name) {
    // A row names some fifty columns, each row the same: the last field of each place of a small
    // table by the address's bits answers before the map's hash and look-up.
    TNear& near = FNear[(reinterpret_cast<std::uintptr_t>(Name) >> 3) % FNear.size()];
    if (near.Name == Name) return near.Field;
    const auto at = FByAddress.find(Name);
    const int f = at != FByAddress.end() ? at->second : FByAddress.emplace(Name, FSlots.Field(Name)).first->second;
    near = {Name, f};
    return f;
  }

  // Fill's scratch of a row's fields and values, kept over the rows.
  std::vector<IjivDataSource::TFieldValue>& Values() { return FValues; }

private:
  TIsknFieldSlots& FSlots;
  std::unordered_map<const char*, int> FByAddress;
  struct TNear {
    const char* Name = nullptr;
    int Field = -1;
  };
  std::array<TNear, 128> FNear{};
  std::vector<IjivDataSource::TFieldValue> FValues;
};

// The rows of one property, one per legal relation, one relation per type, each given to Take as
// it is built (the cells hold texts of the run's, valid in the call alone); Take false stops
// the rows.
template <class F>
void PropertyRows(TSources& S, tJpvObject Kind, const std::string& Id, const tPar& Par, const std::string& TelId,
                  TCells& r, F&& Take) {
  std::vector<tJPV> jpv = S.Reader.JpvRecs(S.Jpv, Id, static_cast<int>(Kind));
  if (jpv.empty()) return;
  UniqueJpvTypes(jpv);
  S.Reader.AddJpvOfOpSub(S.Jpv, jpv);
  UniqueJpvTypes(jpv);
  std::int32_t lv = 0;
  if (!TelId.empty() && !S.Reader.TelNumber(S.Tel, TelId, lv)) lv = 0;
  // The register's parcels carry the area's name only once the program derived it: the code
  // book gives it otherwise, so that the list sorts and filters by it. Every row of the
  // property has the same.
  std::string katuzeName;
  const bool ownKatuzeName = !Trim(Par.Katuze_Nazev).empty() || !S.Katuze;
  if (!ownKatuzeName) katuzeName = S.Reader.CodebookText(btKATUZE, S.Katuze, "", std::to_string(Par.Katuze_Kod));
  for (const tJPV& j : jpv) {
    r.Clear();
    r.Text("JPV_ID", j.Id);
    r.Text("OPSUB_ID_K", j.OpSub_ID_K);
    r.Value("DATUM_VZNIKU", j.Datum_Vzniku == 0 ? TjivValue::Null() : TjivValue::FromDate(j.Datum_Vzniku));
    r.Text("TYPRAV_KOD", j.TypRav_Kod);
    r.Text("POPIS_PRAVNIHO_VZTAHU", j.Popis_Pravniho_Vztahu);
    r.Text("RIZENI_ID_VZNIKU", j.Rizeni_ID_Vzniku);
    r.Text("PAR_ID_K", Par.ID);
    r.Text("TEL_ID", Par.Tel_Id);
    r.Value("KATUZE_KOD", Number(Par.Katuze_Kod));
    r.Text("KATUZE_NAME", ownKatuzeName ? Par.Katuze_Nazev : katuzeName);
    r.Value("DRUH_CISLOVANI_PAR", Number(Par.Druh_Cislovani_Par));
    r.Value("KMENOVE_CISLO_PAR", Number(Par.Kmenove_Cislo_Par));
    r.Value("PODDELENI_CISLA_PAR", Number(Par.Poddeleni_Cisla_Par));
    r.Value("DIL_PARCELY", Number(Par.Dil_Parcely));
    r.Value("VYMERA_PARCELY", Number(Par.Vymera_Parcely));
    r.Value("DRUPOZ_KOD", Number(Par.DruPozKod));
    r.Value("ID_BLOCK", Number(Par.Id_Block));
    r.Value("ID_ENT", Number(Par.Id_Ent));
    r.Value("LV", Number(lv));
    std::string typName;
    std::int32_t tpr = 0;
    if (S.TypRav && S.Reader.TypJpv(S.TypRav, j.TypRav_Kod, typName, tpr)) {
      r.Value("TPR_KOD", Number(tpr));
      r.Value("VLAPRAVO", TjivValue(tpr >= 3 && tpr <= 18));
    }
    // The beneficiary: the relation's "for" subject.
    if (!j.OpSub_ID_Pro.empty()) {
      const TSubjectPart& sub = S.Subject(j.OpSub_ID_Pro);
      if (sub.Found) {
        r.Text("SUBJEKT_ADRESA", sub.Adresa);
        r.Text("SUBJEKT_NAZEV", sub.Nazev);
        r.Value("SUBJEKT_CHAROS_KOD", Number(sub.CharOs));
        r.Text("SUBJEKT_RC", sub.Rc);
        r.Value("SUBJEKT_IC", Number(sub.Ico));
      }
    }
    // The document: the relation's first link.
    std::string listinId;
    if (S.Rl || S.RlLetGo) {
      if (S.FirstLinks.Answers(j.Id)) {
        if (const std::string* link = S.FirstLinks.Find(j.Id)) listinId = *link;
      } else {
        if (TSources::Again(S.Rl, S.RlLetGo, btRL) && Find(S.Rl, "JPV_ID", Text(j.Id), S.Buffer(S.RlRec, S.Rl, {"LISTIN_ID"})))
          listinId = S.RlRec->Str("LISTIN_ID");
      }
    }
    // The document's texts as the run keeps them (Document): no other document is asked for
    // before the row is made.
    const std::string* dulNazev = &TSources::NoText();
    const std::string* typListNazev = &TSources::NoText();
    const std::string* listina = &TSources::NoText();
    TDateTime listinDate = 0, rizeniLstDate = 0;
    if (!listinId.empty()) {
      r.Text("LISTIN_ID", listinId);
      const TDocument& d = S.Document(listinId);
      listina = &d.Listina;
      if (d.LduFound) {
        r.Text("DUL_KOD", d.DulKod);
        dulNazev = &d.DulNazev;
      }
      if (!dulNazev->empty()) r.Text("DUL_NAZEV", *dulNazev);
      if (d.ListinFound) {
        listinDate = d.Datum;
        r.Value("TYPLIST_KOD", Number(d.TypList));
        r.Text("LISTIN_RIZENI_ID", d.RizeniId);
        if (listinDate != 0) r.Value("LISTIN_DATUM_VYHOTOVENI", TjivValue::FromDate(listinDate));
        typListNazev = &d.TypListNazev;
        if (!typListNazev->empty()) r.Text("TYPLIST_NAZEV", *typListNazev);
        if (!d.RizeniId.empty()) {
          const TRizeni& z = d.Rizeni;
          if (z.Found) {
            rizeniLstDate = z.Datum;
            if (rizeniLstDate != 0) r.Value("RIZENILST_DATUM", TjivValue::FromDate(rizeniLstDate));
            r.Text("RIZENILST_TYPRIZ_KOD", z.TypRiz);
            r.Value("RIZENILST_PORADOVE_CISLO", Number(z.Poradi));
            if (z.Rok != 0) r.Value("RIZENILST_ROK", TjivValue::FromDate(z.Rok));
            r.Text("ZAPIS_RIZENILST", z.Zapis);
          }
        }
      }
    }
    if (!j.Rizeni_ID_Vzniku.empty()) {
      const TRizeni& z = S.Procedure(j.Rizeni_ID_Vzniku);
      if (z.Found) {
        r.Text("RIZENIJPV_TYPRIZ_KOD", z.TypRiz);
        r.Value("RIZENIJPV_PORADOVE_CISLO", Number(z.Poradi));
        if (z.Rok != 0) r.Value("RIZENIJPV_ROK", TjivValue::FromDate(z.Rok));
        r.Text("ZAPIS_RIZENIJPV", z.Zapis);
      }
    }
    if (!dulNazev->empty() && !typListNazev->empty()) r.Text("LISTINA", *listina);
    if (!Take(r)) return;
  }
}

// The building's or unit's part of a row.
TRow ObjectPart(tJpvObject Kind, const TBuf& Obj) {
  TRow r;
  if (Kind == joBUD) {
    r.emplace_back("BUD_ID", Text(Obj.Str("ID")));
    r.emplace_back("TYPBUD_KOD", Number(Obj.Int("TYPBUD_KOD")));
    r.emplace_back("CASOBCE_KOD", Number(Obj.Int("CASOBCE_KOD")));
    r.emplace_back("CISLO_DOMOVNI", Number(Obj.Int("CISLO_DOMOVNI")));
    r.emplace_back("ZPVYBU_KOD", Number(Obj.Int("ZPVYBU_KOD")));
    r.emplace_back("TEL_ID_BUD", Text(Obj.Str("TEL_ID")));
  } else if (Kind == joJED) {
    r.emplace_back("JED_ID", Text(Obj.Str("ID")));
    r.emplace_back("BUD_ID_JED", Text(Obj.Str("BUD_ID")));
    r.emplace_back("TYPJED_KOD", Number(Obj.Int("TYPJED_KOD")));
    const TjivValue n = Obj.Get("CISLO_JEDNOTKY");
    r.emplace_back("CISLO_JEDNOTKY", n.IsNull() || n.IsEmpty() ? TjivValue(0.0) : TjivValue(n.AsDouble()));
    r.emplace_back("ZPVYJE_KOD", Number(Obj.Int("ZPVYJE_KOD")));
    r.emplace_back("TEL_ID_JED", Text(Obj.Str("TEL_ID")));
    r.emplace_back("PODIL_CITATEL", Text(Obj.Str("PODIL_CITATEL")));
    r.emplace_back("PODIL_JMENOVATEL", Text(Obj.Str("PODIL_JMENOVATEL")));
  }
  return r;
}

// Rec, any record of the table's (a batch's row filled before), becomes the row: its columns
// set, every other field null. A row's texts go into the slots of the one filled there before.
void Fill(const Ref<IjivTable>& T, TOutColumns& Columns, void* Rec, const TRow& Object, const TCells& Row) {
  std::vector<IjivDataSource::TFieldValue>& values = Columns.Values();
  values.clear();
  for (const auto& [name, value] : Object) {
    const int f = Columns(name);
    if (f >= 0) values.push_back({f, &value, {}});
  }
  for (const TCell& c : Row.Cells()) {
    const int f = Columns(c.Name);
    if (f >= 0) values.push_back({f, c.IsText ? nullptr : &c.Value, c.Text});
  }
  T->RecordSetFields(Rec, values);
}

std::string PlotText(const tPar& P) {
  TPlotNumber n;
  n.Make(static_cast<std::uint32_t>(P.Kmenove_Cislo_Par), P.Poddeleni_Cisla_Par, P.Dil_Parcely);
  return n.ToString();
}

const char* SaveError(tJpvObject Kind) {
  switch (Kind) {
    case joBUD: return "Chyba uložení záznamu budovy: ";
    case joJED: return "Chyba uložení záznamu jednotky: ";
    default: return "Chyba uložení záznamu parcely: ";
  }
}

bool StreamTime(const Ref<IjivTable>& T, const char* Stream, TDateTime& Time) {
  Time = 0;
  const Ref<IStreamAdapter> s = NewMemoryIStream();
  if (!T->TableStreamRead(Stream, s) || s->GetSize() < 8) return false;
  s->SetPosition(0);
  double v = 0;
  std::uint32_t read = 0;
  if (s->Read(&v, 8, &read) != 0 || read != 8) return false;
  Time = v;
  return true;
}

bool WriteStreamTime(const Ref<IjivTable>& T, const char* Stream, TDateTime Time) {
  const Ref<IStreamAdapter> s = NewMemoryIStream();
  const double v = Time;
  std::uint32_t written = 0;
  if (s->Write(&v, 8, &written) != 0 || written != 8) return false;
  s->SetPosition(0);
  return T->TableStreamWrite(Stream, s);
}

Ref<IjivDatabase> DatabaseOf(const std::string& Database) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return nullptr;
  try {
    const Ref<IjivSession> session = jiv->SessionOpen(jiv->DefaultSession());
    return session ? session->DatabaseOpen(Database) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

std::string JpvBrwTableName(tJpvObject Kind) { return "_JPV_BRW" + BlockTypeSuffix(Kind); }

TJpvTableTime& JpvTableTimeHook() {
  static TJpvTableTime hook;
  return hook;
}

tJpvObject TJpvBrwFile::CurrentKind() { return Current(); }

TJpvBrwFile::TJpvBrwFile(tJpvObject Kind, const std::string& Database, const Ref<IjivTable>& Table)
    : FKind(Kind), FDatabase(Database), FTable(Table) {
  // The table calls back for its calculated fields; the handler it reaches goes with this object.
  FTable->SetStoredProc([this](const void* Rec, int FieldIndex, TjivValue& Value, const std::string& FieldName) {
    StoredProcedure(Rec, FieldIndex, Value, FieldName);
  });
}

TJpvBrwFile::~TJpvBrwFile() {
  try {
    FTable->SetStoredProc(nullptr);
  } catch (...) {
    // A table that cannot take it back any more calls nothing either.
  }
}

Ref<IJpvBrwFile> TJpvBrwFile::Open(tJpvObject Kind, const std::string& Database, bool CanCreate, TJivError& Error,
                                   const TJpvStoreProc& StoreProc) {
  Error = TJivError::Make(jivError, 0, "TJpvBrwFile.Open");
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !IsCadastreObjectKind(Kind)) return nullptr;
  const std::string name = JpvBrwTableName(Kind);
  try {
    const std::string session = jiv->DefaultSession();
    if (!jiv->TableExists(session, Database, name)) {
      if (!CanCreate) return nullptr;
      if (!jiv->TableCreate(session, Database, name, "", ObjectKindOwnerFields(Kind), ObjectKindOwnerIndices(Kind),
                            JpvTableInfo(), false, CreateParams)) {
        Error = TJivError::Make(jivTblCreate, 0, name);
        return nullptr;
      }
    }
    const Ref<IjivTable> table =
        jiv->TableOpen(session, Database, name, "", ObjectKindOwnerFields(Kind), ObjectKindOwnerIndices(Kind),
                       JpvTableInfo(), TjivTableOpenOptions{ooCanRestructure, ooTestType, ooTestVersion, ooTestFields, ooTestIndices},
                       nullptr, nullptr);
    if (!table) return nullptr;
    const Ref<TJpvBrwFile> file = MakeRef<TJpvBrwFile>(Kind, Database, table);
    file->SetStoreProc(StoreProc);
    Current() = Kind;
    Error = TJivError(jivNone);
    return file;
  } catch (const std::exception& e) {
    Error = TJivError::Make(jivError, 0, e.what());
    return nullptr;
  }
}

bool TJpvBrwFile::ActualTest(tJpvObject Kind, const std::string& Database) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !IsCadastreObjectKind(Kind)) return false;
  const std::string name = JpvBrwTableName(Kind);
  try {
    if (!jiv->TableExists(jiv->DefaultSession(), Database, name)) return false;
    const Ref<IjivTable> table = jiv->TableOpen(jiv->DefaultSession(), Database, name, "");
    if (!table || table->GetRecordCount() <= 0) return false;
    // A rebuild that was stopped or failed left no time of completion.
    TDateTime done = 0;
    if (!StreamTime(table, JpvDoneStream, done) || done == 0) return false;
    if (const TJpvTableTime& time = JpvTableTimeHook()) {
      const TDateTime own = time(Database, name);
      const char* property = Kind == joPAR ? "PAR" : Kind == joBUD ? "BUD" : "JED";
      if (own < time(Database, "JPV") || own < time(Database, property)) return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

void TJpvBrwFile::StoredProcedure(const void* Rec, int FieldIndex, TjivValue& Value, const std::string& FieldName) {
  if (FStorProc) FStorProc(Rec, FieldIndex, Value, "JPV" + BlockTypeSuffix(FKind) + "_" + FieldName);
}

TReadResult TJpvBrwFile::ActualTable(std::string& LogText) {
  const tJpvObject kind = FKind;
  TSources src;
  if (!src.Open(kind, FDatabase, LogText)) return lrError;
  // The time of completion goes first, so that nothing but a run to the end counts as current.
  if (!WriteStreamTime(FTable, JpvDoneStream, 0)) {
    LogText = "Chyba vyprázdnění tabulky listin a právních vztahů !";
    return lrError;
  }
  bool emptied = false;
  try {
    emptied = FTable->Clear();
  } catch (...) {
    emptied = false;
  }
  if (!emptied) {
    LogText = "Chyba vyprázdnění tabulky listin a právních vztahů !";
    return lrError;
  }
  const Ref<IjivTable> walked = kind == joPAR ? src.Par : kind == joBUD ? src.Bud : src.Jed;
  const char* caption = kind == joPAR ? "Čtení parcel" : kind == joBUD ? "Čtení budov" : "Čtení jednotek";
  // A whole rebuild meets nearly every relation, link and document: the tables of those are read
  // first, each in one pass of its index, instead of a keyed search or range for each (the
  // one-object refresh keeps the searches). The passes count in the progress as the records walked do.
  const int wholeCount = src.WholeCount();
  ProgressStart(pmProgress, walked->GetRecordCount() + wholeCount, caption, "Chcete skutečně přerušit průběh?");
  {
    int ticks = 0;
    const bool taken = src.TakeWhole(kind, [&] {
      if (++ticks % 256 != 0) return true;
      ProgressIncrement(256);
      return !ProgressInterrupted();
    });
    // A pass that stopped at a key it cannot take, or read fewer records than counted, moves the
    // bar to the walk's start all the same.
    if (const int left = wholeCount - ticks / 256 * 256; left > 0) ProgressIncrement(left);
    if (!taken) {
      ProgressDone();
      return lrAbort;
    }
  }
  const Ref<IjivDatabase> db = DatabaseOf(FDatabase);
  const bool transactions = db && !db->TransactionInProgress();
  if (transactions) db->TransactionStart(false);
  TReadResult result = lrOK;
  bool failed = false;
  TOutColumns outColumns(src.Reader.Slots(FTable));
  // The rows of each hundred records walked go in as one batch, before their transaction commits:
  // added one by one, each row made a transaction of its own for its text column and a call of
  // the cursor. A record buffer holds handles, so the batch's buffer may move as it grows. The
  // buffer keeps the rows of the batches before, texts and all, and Fill makes each row over
  // the one there (its texts into their entries); the texts are given back once, at the end.
  const std::size_t recSize = static_cast<std::size_t>(FTable->GetRecordSize());
  struct TBatchRows {
    const Ref<IjivTable>& Table;
    std::size_t Size;
    std::vector<std::uint8_t> Recs;  // every row filled so far, Count of them the batch's
    std::size_t Count = 0;
    ~TBatchRows() { Table->RecordsNullDynFields(Recs.data(), static_cast<int>(Recs.size() / Size)); }
    void* Next() {
      if ((Count + 1) * Size > Recs.size()) Recs.resize((Count + 1) * Size, 0);
      return Recs.data() + Count++ * Size;
    }
  } batch{FTable, recSize, {}, 0};
  // What each row of the batch reports when it cannot be added: the parcel's number and the
  // relation's (or the object's) id, the text made only for a row that is refused.
  struct TRowNote {
    std::int32_t Stem = 0;
    std::uint16_t Subdivision = 0;
    std::uint8_t Part = 0;
    std::string Id;
    std::string Text(tJpvObject Kind) const {
      tPar p;
      p.Kmenove_Cislo_Par = Stem;
      p.Poddeleni_Cisla_Par = Subdivision;
      p.Dil_Parcely = Part;
      return SaveError(Kind) + PlotText(p) + "-" + Id;
    }
  };
  std::vector<TRowNote> batchErrors;
  const auto addBatch = [&] {
    const int n = static_cast<int>(batchErrors.size());
    // A batch that does not go in whole (it goes in a transaction of its own) goes again row by
    // row: each row that cannot be added is reported as it is, and the others are written.
    if (n > 0 && !FTable->RecordsAdd(batch.Recs.data(), n))
      for (int i = 0; i < n; ++i)
        if (!FTable->RecordAdd(batch.Recs.data() + static_cast<std::size_t>(i) * recSize)) ProgressError(batchErrors[i].Text(kind));
    // A row whose filling failed is the last one, not added; the next batch fills over it too.
    batch.Count = 0;
    batchErrors.clear();
  };
  TBuf rec(walked, &src.Reader.Slots(walked));
  TCells cells;
  // The parcels walked are those of the parcel file when it is the register's own table: each is
  // taken as read instead of being looked up again by its id.
  const bool parcelsWalked = kind == joPAR && SameText(FDatabase, IsknDatabase());
  try {
    walked->ActivatePrimaryIndex();
    walked->First();
    int count = 0;
    while (walked->RecordRead(rec.Data(), true)) {
      const std::string id = rec.Str("ID");
      tPar par;
      std::string telId;
      bool found = false;
      if (kind == joPAR && parcelsWalked) {
        // The rows take these parts of the parcel alone (PropertyRows, PlotText).
        par = ParRowPartOfRecord(walked, rec.Data(), rec.Slots());
        found = true;
        telId = par.Tel_Id;
      } else if (kind == joPAR) {
        found = src.ParFile->GetParRec(id, par, ikPAR);
        telId = par.Tel_Id;
      } else {
        found = src.ParFile->GetParRec(kind == joBUD ? id : rec.Str("BUD_ID"), par, ikBUD);
        telId = rec.Str("TEL_ID");
        if (!found) {
          addBatch();  // the log keeps the order of the walk
          ProgressError("Nebyla nalezena parcela dle ID BUD/ID_JED: " + id);
        }
      }
      if (found) {
        const TRow object = ObjectPart(kind, rec);
        // A property whose rows cannot all be built gives none of them, as when they were built
        // before any was filled; a row whose filling fails ends the walk with the rows before it.
        const std::size_t first = batchErrors.size();
        bool filling = false;
        try {
          PropertyRows(src, kind, id, par, telId, cells, [&](const TCells& row) {
            filling = true;
            Fill(FTable, outColumns, batch.Next(), object, row);
            filling = false;
            TRowNote& note = batchErrors.emplace_back();
            note.Stem = par.Kmenove_Cislo_Par;
            note.Subdivision = par.Poddeleni_Cisla_Par;
            note.Part = par.Dil_Parcely;
            note.Id = kind != joPAR ? id : row.TextOf("JPV_ID");
            return true;
          });
        } catch (...) {
          if (!filling) {
            batchErrors.resize(first);
            batch.Count = first;
          }
          throw;
        }
      }
      ProgressIncrement(1);
      if (ProgressInterrupted()) {
        result = lrAbort;
        break;
      }
      if (++count % 100 == 0) {
        addBatch();
        if (transactions) {
          db->TransactionCommit();
          db->TransactionStart(false);
        }
      }
      if (!walked->Next()) break;
    }
  } catch (const std::exception& e) {
    LogText = e.what();
    result = lrError;
    failed = true;
  }
  // The rows built before the end, an interruption or a failure are written, as they were one by one.
  try {
    addBatch();
  } catch (const std::exception& e) {
    if (!failed) LogText = e.what();
    result = lrError;
    failed = true;
  }
  if (transactions && db->TransactionInProgress()) db->TransactionCommit();
  ProgressDone();
  // Only a walk to the end is current; a time that cannot be stored is a failed rebuild.
  if (result == lrOK && !failed && !WriteStreamTime(FTable, JpvDoneStream, Now())) {
    LogText = "Chyba uložení času aktualizace tabulky listin a právních vztahů !";
    result = lrError;
  }
  return result;
}

bool TJpvBrwFile::RefreshJPVObj(tJpvObject Kind, const std::string& JpvId, const std::string& Id,
                                std::string& LogText) {
  (void)JpvId;
  TSources src;
  if (!src.Open(Kind, FDatabase, LogText)) return false;
  std::string parId = Id, telId, budId;
  tPar par;
  bool found = false;
  Ref<IjivTable> objectTable = Kind == joBUD ? src.Bud : src.Jed;
  std::unique_ptr<TBuf> obj;
  if (Kind == joPAR) {
    if (parId.empty()) {
      LogText = "ID parcely nebylo nalezeno !";
      return false;
    }
    found = src.ParFile->GetParRec(parId, par, ikPAR);
    telId = par.Tel_Id;
  } else {
    obj = std::make_unique<TBuf>(objectTable);
    if (!Find(objectTable, "", Text(Id), *obj)) {
      LogText = "ID parcely nebylo nalezeno !";
      return false;
    }
    telId = obj->Str("TEL_ID");
    budId = Kind == joBUD ? Id : obj->Str("BUD_ID");
    if (budId.empty()) {
      LogText = "ID parcely nebylo nalezeno !";
      return false;
    }
    found = src.ParFile->GetParRec(budId, par, ikBUD);
  }
  if (!found) {
    LogText = "Záznam parcely nebyl nalezen !";
    return false;
  }
  const TRow object = obj ? ObjectPart(Kind, *obj) : TRow();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(FTable->GetRecordSize()), 0);
  TOutColumns outColumns(src.Reader.Slots(FTable));
  // The rows are all built before the first is written, each with values of its own.
  std::vector<TRow> rows;
  TCells cells;
  PropertyRows(src, Kind, Id, par, telId, cells, [&](const TCells& row) {
    rows.push_back(row.Owned());
    return true;
  });
  TCells owned;
  for (const TRow& row : rows) {
    owned.Clear();
    for (const auto& [name, value] : row) owned.Value(name, value);
    Fill(FTable, outColumns, out.data(), object, owned);
    bool written = false;
    try {
      FTable->ActivatePrimaryIndex();
      // The primary key is the relation with its property: a row of that key is replaced.
      TjivValues key{FTable->GetValue(out.data(), "JPV_ID"),
                     FTable->GetValue(out.data(), Kind == joPAR ? "PAR_ID_K" : Kind == joBUD ? "BUD_ID" : "JED_ID")};
      std::vector<std::uint8_t> probe(out.size(), 0);
      const bool exists = FTable->RecordFindF(key, probe.data(), false);
      FTable->RecordNull(probe.data());
      written = exists ? FTable->RecordModify(out.data(), true) : FTable->RecordAdd(out.data());
    } catch (...) {
      written = false;
    }
    FTable->RecordNull(out.data());  // the next row is filled into a null record
    if (!written) {
      std::string jpvId;
      for (const auto& [name, value] : row)
        if (std::string(name) == "JPV_ID") jpvId = value.AsString();
      ProgressError(SaveError(Kind) + PlotText(par) + "-" + (Kind == joBUD ? Id : jpvId));
      break;
    }
  }
  return true;
}

}  // namespace korvi
