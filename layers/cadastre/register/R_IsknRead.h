#pragma once
// Reading the cadastre register: owners of title deeds with their shares and joint ownership,
// subjects with names, birth numbers, company numbers and addresses, parcels of a title deed or
// of a subject, procedures, and the code books' texts. Everything here is stateless but
// TIsknRunReader; a reader that takes a table uses the caller's table and otherwise opens (and
// releases) its own.
//
// Every reader reads all the rows it is asked for, record by record: there is no cut at a batch
// size, and a range shorter than its count gives what was read.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/T_ISKN.h"
#include "dbaccess/I_JIV.h"
#include "dbaccess/T_JIV.h"

namespace korvi {

// Shown instead of a subject's name when the register carries no personal data.
inline constexpr const char* IsknAnonymMarker = "* anonymizace dat subjeků *";
// The right under which birth numbers are shown and exported.
inline constexpr const char* IsknBirthNumberRightKey = "Tools\\Par\\Info\\RC";

using tLongIDs = std::vector<std::string>;

// A cadastral area (a KATUZE row).
struct tKatuze {
  std::uint32_t Kod = 0;
  std::uint32_t Obce_Kod = 0;
  std::string Nazev;
  TDateTime Platnost_Od = 0;
  TDateTime Platnost_Do = 0;
  std::uint16_t Cislo = 0;
  std::uint8_t Ciselna_Rada = 0;
};

// A subject (an OPSUB row).
struct tOpSub {
  std::string Id;
  std::uint8_t Stav_Dat = 0;
  TDateTime Datum_Vzniku = 0, Datum_Zaniku = 0;
  std::uint8_t Priznak_Kontextu = 0;
  std::string Rizeni_ID_Vzniku, Rizeni_ID_Zaniku;
  std::string Id_je_1_partner_BSM, Id_je_2_partner_BSM, Id_Zdroj, OpSub_Type;
  std::uint8_t CharOS_Kod = 0;  // 1 joint property of spouses, 2 a person
  std::uint32_t ICO = 0;
  std::uint16_t Doplnek_ICO = 0;
  std::string Nazev, Nazev_U, Rodne_Cislo, Titul_pred_jmenem, Jmeno, Jmeno_U, Prijmeni, Prijmeni_U,
      Titul_za_jmenem;
  std::uint16_t Cislo_domovni = 0;
  std::string Cislo_orientacni, Nazev_ulice, Cast_Obce, Obec, Okres, Stat;
  std::uint32_t PSC = 0;
  std::string Mestska_Cast;
  std::uint8_t CP_CE = 0;
};

// An ownership record (a VLA row).
struct tVla {
  std::string Id;
  std::uint8_t Stav_Dat = 0;
  TDateTime Datum_Vzniku = 0, Datum_Zaniku = 0;
  std::uint8_t Priznak_Kontextu = 0;
  std::string Rizeni_ID_Vzniku, Rizeni_ID_Zaniku, OpSub_ID, TyPrav_Kod, Tel_ID, Podil_Citatel,
      Podil_Jmenovatel;
  TDateTime Datum_Vzniku2 = 0;
  std::string Rizeni_ID_Vzniku2, Par_ID, Bud_ID, Jed_ID, PS_ID;
};

// One owner of a title deed with the share as numerator and denominator.
struct tVlaId {
  std::string OpSub;
  std::string TyPrav;
  std::int64_t PodilCit = 0;
  std::int64_t PodilJme = 0;
};

// A record of another legal relation (a JPV row), the columns the readers fill.
struct tJPV {
  std::string Id;
  std::uint8_t Stav_Dat = 0;
  TDateTime Datum_Vzniku = 0, Datum_Zaniku = 0;
  std::uint8_t Priznak_Kontextu = 0;
  std::string Rizeni_ID_Vzniku, Rizeni_ID_Zaniku, Par_ID_Pro, Bud_ID_Pro, Jed_ID_Pro, Par_ID_K, Bud_ID_K,
      Jed_ID_K, TypRav_Kod, Popis_Pravniho_Vztahu, Tel_ID, OpSub_ID_Pro, OpSub_ID_K;
};

// A building (a BUD row).
struct tBud {
  std::string Id;
  std::uint8_t Stav_Dat = 0;
  TDateTime Datum_Vzniku = 0, Datum_Zaniku = 0;
  std::uint8_t Priznak_Kontextu = 0;
  std::string Rizeni_ID_Vzniku, Rizeni_ID_Zaniku;
  std::uint8_t TypBud_Kod = 0;
  std::int32_t CasObce_Kod = 0;
  std::uint16_t Cislo_Domovni = 0;
  std::int64_t Cena_Nemovitosti = 0;  // currency: ten-thousandths
  std::uint16_t ZpVybu_Kod = 0;
  std::string Tel_Id;
  char Docasna_Stavba = 0;
  char Je_Soucasti = 0;
  std::string PS_ID;
};

// --- register identity ---
// Whether a table info's comment says that the register carries no personal data.
bool IsAnonymisedInfo(const TjivTableInfo& Info);
bool IsAnonymisedTable(const Ref<IjivTable>& Table);
// The date of the data: the comment's first "|" part, or the creation date "dd.mm.yyyy".
std::string IsknDataDate(const TjivTableInfo& Info);
// An identifier the cadastre office gives in place of a person: longer than 14 characters or
// not all digits; false for an empty id.
bool IsAnonymisedId(const std::string& Id);
// Whether the running user holds the right to see birth numbers.
bool IsknBirthNumberRight();

// The info of the register's parcel table, empty when it cannot be opened; whether that says
// the register is anonymised.
TjivTableInfo GetIsknTableInfo();
bool IsAnonymisedRegister();

// --- parcels and other objects ---
// A parcel of the register by its id, or by its number, kind of numbering and evidence (the
// simplified evidence's parcel with SimplifiedEvidence); with the parcel table's info, or as the
// table's record buffer (sized by the table; the caller gives it back with the table's
// RecordNull, which the returned source offers).
bool IsknParReadById(const std::string& Id, tPar& Rec);
bool IsknParReadByIdInfo(const std::string& Id, tPar& Rec, TjivTableInfo& Info);
bool IsknParRead(const tPlotID& PlotId, tDruhCislovaniPar Kind, bool SimplifiedEvidence, tPar& Rec);
tLongIDs GetParIdsOfTel(const Ref<IjivTable>& Table, const std::string& TelId);
// The parcels of a subject, through the joint properties of which it is a partner and their title
// deeds; duplicates kept; empty on any failure.
tLongIDs GetParIdsOfOpSub(const std::string& OpSubId);
bool GetTelNumber(const Ref<IjivTable>& Table, const std::string& TelId, std::int32_t& Number);
// "type-number/year-xyz" of a procedure; "??" for a missing part; empty when not found.
std::string GetRizeniText(const Ref<IjivTable>& Table, const std::string& RizeniId);
// The relations of a parcel (0), building (1) or unit (2) in the index order.
std::vector<tJPV> GetJpvRecs(const Ref<IjivTable>& Table, const std::string& Id, int ObjectKind);
bool GetBudRec(const Ref<IjivTable>& Table, const std::string& BudId, tBud& Rec);
// The map sheet's designation; empty when not found.
std::string GetMapSheetName(const Ref<IjivTable>& Table, const std::string& Id);
// The protection of a parcel or building by its code book name ("#" when expired); empty when none.
std::string GetZpochrText(const Ref<IjivTable>& Table, const std::string& Id, bool IsBuilding);
// Appends, for each relation present at the start with a subject "K", that subject's relations not
// tied to a parcel.
void AddJpvOfOpSub(const Ref<IjivTable>& Table, std::vector<tJPV>& Jpv);
// Keeps the first relation of each right type, in order.
void UniqueJpvTypes(std::vector<tJPV>& Jpv);
// By the day and minute of origin; relations without a date first.
void SortJpvByDate(std::vector<tJPV>& Jpv);
// The change time kept in a table's stream "GRF-INFO": 8 bytes of a date-time.
bool ReadGrfInfo(const Ref<IjivTable>& Table, TDateTime& Time);
bool WriteGrfInfo(const Ref<IjivTable>& Table, TDateTime Time);
// What "GRF-INFO" holds while the drawing's links are being rebuilt, and keeps after a run that
// was interrupted or failed: no change time of the drawing is negative, so such links are never
// taken as current.
inline constexpr TDateTime GrfInfoNotCurrent = -1.0;
// Whether the links of the register to the drawing can be trusted: the stored time (0: none
// stored) against the drawing table's present change time (0: no drawing). SameDay compares the
// days only, as the register parcels' list does.
bool GrfLinksValid(TDateTime Stored, TDateTime Drawing, bool SameDay);
// "RČ: 123456/7890" (or masked) for a person or a joint property with a birth number,
// "IČ: 00001234" for any other subject with a company number, otherwise empty.
std::string GetOpSubIdent(const tOpSub& OpSub, bool ShowBirthNumber);

// --- ownership ---
class tVlaParData {
public:
  static std::vector<tVla> ReadTelVlas(const Ref<IjivTable>& Vla, const std::string& TelId);
  static std::vector<tVlaId> GetVlaIds(const Ref<IjivTable>& Vla, const std::string& TelId);
  static std::vector<tVlaId> GetVlaIds(const std::string& TelId);
  static std::vector<tOpSub> GetVlaRecs(const Ref<IjivTable>& Vla, const Ref<IjivTable>& OpSub,
                                        const std::string& TelId);
  // Without a table the register's own is opened for the call.
  static bool GetOpSub(const Ref<IjivTable>& OpSub, const std::string& Id, tOpSub& Rec);
  static bool ExistOpSub(const Ref<IjivTable>& OpSub, const std::string& Id);
  // Sorted by the trimmed right type without regard to case; the owners whose type is First come
  // first.
  static void SortVlaID(std::vector<tVlaId>& Ids, const std::string& First);
  static std::string SestavitJmenoOpSub(const tOpSub& OpSub, bool BSM, bool OutRC, bool PouzeJmeno,
                                        bool PrazdneRC, bool Html, bool OddelitId, bool AnonymData);
  static std::string SestavitAdresuOpSub(const tOpSub& OpSub);
  static std::string OpSubNameAddress(const Ref<IjivTable>& OpSub, const std::string& Id, bool Anonymised,
                                      bool OutRC, bool WithAddress);
  // The owners of a title deed: MaxChars 0 the full multi-line text, otherwise a short text
  // that stops before the first piece passing MaxChars characters.
  static std::string GetVlaParStr(const Ref<IjivTable>& Vla, const Ref<IjivTable>& OpSub,
                                  const std::string& TelId, bool OutRC, int MaxChars);
  static std::string GetVlaParStr(const Ref<IjivTable>& Vla, const Ref<IjivTable>& OpSub,
                                  const std::string& TelId, bool OutRC);
  static std::string GetVlaParStr(const std::string& TelId, bool OutRC);
  // The short list of the owners' names joined by ", ".
  static std::string GetVlaParNames(const Ref<IjivTable>& Vla, const Ref<IjivTable>& OpSub,
                                    const std::string& TelId, int MaxChars);
  // Replace a subject's id in the ownership and relation records; true when nothing is left
  // with the old id (equal ids change nothing).
  static bool ModifyVla(const Ref<IjivTable>& Vla, const std::string& OldId, const std::string& NewId);
  static int ModifyVla(const Ref<IjivTable>& Vla, const tLongIDs& OldIds, const tLongIDs& NewIds);
  // Overwrites the record whose ID is the record's Id_Zdroj (the id it had before) with Rec; the
  // array form gives the number of failures.
  static bool ModifyOpSub(const Ref<IjivTable>& OpSub, const tOpSub& Rec);
  static int ModifyOpSub(const Ref<IjivTable>& OpSub, const std::vector<tOpSub>& Recs);
  // Removes the anonymised duplicates of a company number once a record with a plain id has it.
  static bool SetUniqICO(const Ref<IjivTable>& OpSub, const tOpSub& Rec);
  static bool ModifyJpv(const Ref<IjivTable>& Jpv, const std::string& OldId, const std::string& NewId);
};

// --- code books ---
class tIsknCodebook {
public:
  static tKatuze GetKatuzeLogicRec(const Ref<IjivDataSource>& Katuze, const void* Rec);
  static std::vector<tKatuze> GetKatuzeRecs(const Ref<IjivTable>& Katuze, bool SortByName);
  static bool GetRecord(tBlockType Kind, const Ref<IjivTable>& Table, std::vector<std::uint8_t>& Rec,
                        const std::string& Code);
  // The code's text from its code book; "#" follows the name of an expired code of the kinds
  // that have a validity; an empty or zero code, or one not found, gives Default.
  static std::string GetText(tBlockType Kind, const Ref<IjivTable>& Table, const std::string& Default,
                             const std::string& Code);
  static bool GetTypJpv(const Ref<IjivTable>& Table, const std::string& Code, std::string& Name,
                        std::int32_t& TprKod);
  static void GetTypParcely(std::uint8_t Code, std::string& Text);
  static void GetTypParcelyLst(std::map<std::uint8_t, std::string>& List);
};

// The given table when it is the kind's table, otherwise the kind's table newly opened.
Ref<IjivTable> CodebookTable(tBlockType Kind, const Ref<IjivTable>& Table);

// The numbers of a source's fields and indices, each looked up by its name once: a table's
// lookup by name compares every field's name, and a run over the register names the same few
// fields for each of its records. Valid while the source's fields and indices stay as they are.
class TIsknFieldSlots {
public:
  explicit TIsknFieldSlots(const Ref<IjivDataSource>& Source) : FSource(Source) {}
  const Ref<IjivDataSource>& Source() const { return FSource; }
  int Field(std::string_view Name);
  // Field of a name a caller gives as a literal, as the readers do for every record: found by
  // the name's address after the first time, with the name kept for that address compared, so
  // that an address reused for another name is looked up by its text.
  int Field(const char* Name);
  int Index(std::string_view Name);
  // The places of the fields Names (literals) that the source has, for a read of those alone
  // (RecordsReadFields, RecordFindFFields); empty, a read of whole records, where the source's
  // calculated-field handler may need any field of the record.
  template <class TNames>
  std::vector<int> ReadFields(const TNames& Names) {
    std::vector<int> fields;
    if (FSource->GetStoredProc() && !FSource->StoredProcOwnFields()) return fields;
    for (const char* name : Names)
      if (const int f = Field(name); f >= 0) fields.push_back(f);
    return fields;
  }
  // The texts of the fields Names of Rec as GetValue gives them (empty for a null one or a field
  // the source has not), each into its string: the stored short texts at once under one hold of
  // the reference table (GetStoredTexts), without a value made and copied for each; the others
  // through GetValue.
  void Texts(const void* Rec, std::initializer_list<std::pair<const char*, std::string*>> Out);

private:
  struct THash {
    using is_transparent = void;
    std::size_t operator()(std::string_view S) const { return std::hash<std::string_view>()(S); }
  };
  using TMemo = std::unordered_map<std::string, int, THash, std::equal_to<>>;
  Ref<IjivDataSource> FSource;
  TMemo FFields, FIndices;
  std::unordered_map<const char*, std::pair<const char*, int>> FByAddress;  // -> the name kept in FFields, the field
  // The last addresses asked, a place each by the address's bits in front of FByAddress: a
  // record's reader asks for a few dozen names of every record (a map's look-up was most of it).
  struct TNear {
    const char* Address = nullptr;
    const char* Name = nullptr;  // kept in FFields
    int Field = -1;
  };
  std::array<TNear, 64> FNear{};
  // Texts' scratch, kept over the records; a handler that reads texts while they are read (through
  // GetValue) gets its own.
  std::vector<int> FTextFields;
  // The names FTextFields was found for: a caller asks the same names of every record, and their
  // fields are found once (a name compared is cheaper than one found).
  std::vector<std::string> FTextNames;
  std::vector<std::string> FTexts;
  std::vector<bool> FGiven;
  bool FInTexts = false;
};

// A source's batch of records that a run's walks over its short ranges read into, kept for the
// run: each walk's own buffer was made of zeros and given back for a range of one or two records.
// Its slots are given back when it goes (and between batches where the source may leave a slot
// as the batch before wrote it).
struct TIsknWalkBuffer {
  explicit TIsknWalkBuffer(const Ref<IjivDataSource>& Source);
  ~TIsknWalkBuffer();
  TIsknWalkBuffer(const TIsknWalkBuffer&) = delete;
  TIsknWalkBuffer& operator=(const TIsknWalkBuffer&) = delete;
  // Gives back the slots the batches wrote.
  void Release();

  static constexpr int Count = 16;
  Ref<IjivDataSource> Source;
  std::size_t Size;                // of a record
  std::vector<std::uint8_t> Recs;  // Count records
  int Held = 0;                    // the records whose slots hold something
  bool Overwrites;                 // RecordsReadWriteEverySlot
};

// Whether Key is a register id that a run's map of a whole index may answer for a keyed search:
// ASCII digits alone, the first not a zero ("0" alone is one). Two such texts are one key of a
// register's index (which compares without regard to case, by the locale's collation, perhaps
// taking digits as numbers) exactly when their bytes are the same.
bool IsknPlainDigitKey(std::string_view Key);

// The records of one index of a source taken in one pass of its order, by their key's text, for
// the keyed searches and ranges of a whole run: V is what the run takes of a key's records.
// It answers only where a keyed search would find exactly what it holds: the pass read the whole
// index and every key it met was empty or plain (IsknPlainDigitKey), and the key asked is plain
// and no longer than the longest key met (a longer one the field's width might cut).
template <class V>
class TIsknKeyedRecords {
public:
  // The value of a record's Key, made at its first record (First); nullptr for an empty key. A
  // key that is not plain leaves the map answering nothing. The value stays where it is until
  // the next Take.
  V* Take(const std::string& Key, bool& First) {
    First = false;
    if (Key.empty() || FIrregular) return nullptr;
    if (!IsknPlainDigitKey(Key)) {
      Refuse();
      return nullptr;
    }
    FLongest = std::max(FLongest, Key.size());
    std::uint32_t& at = Key.size() <= kNumberDigits ? NumberSlot(Number(Key)) : FLong[Key];
    if (at == 0) {
      FValues.emplace_back();
      at = static_cast<std::uint32_t>(FValues.size());
      First = true;
    }
    return &FValues[at - 1];
  }
  // The pass read the whole index.
  void SetWhole() { FWhole = !FIrregular; }
  // Whether the map answers for plain keys (see Answers).
  bool Whole() const { return FWhole; }
  // What the map holds cannot answer: it answers nothing.
  void Refuse() {
    FIrregular = true;
    FWhole = false;
    FValues = {};
    FSlots = {};
    FNumbers = 0;
    FShift = 64;
    FLong = {};
  }
  // Whether the pass met a key that is not plain, or the map was refused: it answers nothing.
  bool Irregular() const { return FIrregular; }
  // Whether Find answers for Key (otherwise the keyed search must).
  bool Answers(std::string_view Key) const {
    return FWhole && Key.size() <= FLongest && IsknPlainDigitKey(Key);
  }
  // The value of Key's records, nullptr where the index holds none (asked only where Answers).
  const V* Find(const std::string& Key) const {
    if (!IsknPlainDigitKey(Key)) return nullptr;
    std::uint32_t at = 0;
    if (Key.size() > kNumberDigits) {
      const auto it = FLong.find(Key);
      if (it != FLong.end()) at = it->second;
    } else if (!FSlots.empty()) {
      const std::uint64_t n = Number(Key);
      for (std::size_t i = Home(n);; i = (i + 1) & (FSlots.size() - 1)) {
        const TSlot& s = FSlots[i];
        if (s.At == 0) break;
        if (s.Key == n) {
          at = s.At;
          break;
        }
      }
    }
    return at == 0 ? nullptr : &FValues[at - 1];
  }
  std::size_t Size() const { return FValues.size(); }

private:
  // A plain key of up to 19 digits is its number: no two such keys have one number (none but
  // "0" starts with a zero), and the number fits 64 bits. Longer keys are kept by their text.
  // A whole rebuild asks these maps for every relation and document of the register: a table
  // of numbers in one array is asked without hashing a text, and without the scattered nodes
  // of a map of texts, each a miss of the processor's cache, to build and to give back.
  static constexpr std::size_t kNumberDigits = 19;
  struct TSlot {
    std::uint64_t Key = 0;
    std::uint32_t At = 0;  // 1 + the value's place in FValues; 0: the slot is free
  };
  static std::uint64_t Number(std::string_view Key) {
    std::uint64_t n = 0;
    for (const char c : Key) n = n * 10 + static_cast<std::uint64_t>(c - '0');
    return n;
  }
  std::size_t Home(std::uint64_t N) const {
    // Fibonacci hashing: ids that follow one another spread over the table.
    return static_cast<std::size_t>((N * 0x9E3779B97F4A7C15ull) >> FShift);
  }
  // The place of N's value (0: none yet, for the caller to fill), the table grown to keep it at
  // most half full.
  std::uint32_t& NumberSlot(std::uint64_t N) {
    if ((FNumbers + 1) * 2 > FSlots.size()) Grow();
    for (std::size_t i = Home(N);; i = (i + 1) & (FSlots.size() - 1)) {
      TSlot& s = FSlots[i];
      if (s.At == 0) {
        s.Key = N;
        ++FNumbers;
        return s.At;
      }
      if (s.Key == N) return s.At;
    }
  }
  void Grow() {
    std::vector<TSlot> old = std::move(FSlots);
    const std::size_t size = old.empty() ? 64 : old.size() * 2;
    FSlots.assign(size, TSlot{});
    FShift = 64;
    for (std::size_t s = size; s > 1; s >>= 1) --FShift;
    for (const TSlot& s : old) {
      if (s.At == 0) continue;
      std::size_t i = Home(s.Key);
      while (FSlots[i].At != 0) i = (i + 1) & (size - 1);
      FSlots[i] = s;
    }
  }
  std::vector<V> FValues;
  std::vector<TSlot> FSlots;
  std::size_t FNumbers = 0;
  unsigned FShift = 64;
  std::unordered_map<std::string, std::uint32_t> FLong;
  std::size_t FLongest = 0;
  bool FWhole = false, FIrregular = false;
};

// The readers above for one long run over the register (the rebuild of the working table of
// legal relations): every table's fields found once, and the rows that many records point to
// (subjects, title deeds, procedures, code books, a subject's relations without a parcel) read
// once each. Its answers are those of the stateless readers as long as the register's tables
// do not change, which the run does not do; it lives for one run.
class TIsknRunReader {
public:
  TIsknFieldSlots& Slots(const Ref<IjivDataSource>& Source);
  // Lets go of what the reader keeps of Source (its slots and walk buffer, which hold it open),
  // for a run that is done with it; a later call for it starts afresh.
  void Forget(const Ref<IjivDataSource>& Source);
  // Every record of T in the order of its index Index (the primary for an empty name), read in
  // batches of the fields Names alone (whole records where T's calculated-field handler may need
  // any field), each given with the text of the index's first field; Each says false to stop.
  // False when T has no such index or the walk was stopped.
  bool WalkIndex(const Ref<IjivTable>& T, const std::string& Index, const std::vector<const char*>& Names,
                 const std::function<bool(const void* Rec, const std::string& Key)>& Each);
  // Takes every relation of Jpv by its property in one pass of the kind's index (PAR_ID, BUD_ID,
  // JED_ID), for a run that asks for nearly every property's: JpvRecs answers from them where
  // they answer (TIsknKeyedRecords) and reads its range otherwise. Tick is called for each
  // record read and stops the pass when it says false; false when stopped.
  bool TakeJpvOf(const Ref<IjivTable>& Jpv, int ObjectKind, const std::function<bool()>& Tick);
  std::vector<tJPV> JpvRecs(const Ref<IjivTable>& Jpv, const std::string& Id, int ObjectKind);
  void AddJpvOfOpSub(const Ref<IjivTable>& Jpv, std::vector<tJPV>& Out);
  bool OpSub(const Ref<IjivTable>& OpSub, const std::string& Id, tOpSub& Rec);
  // The subject OpSub gives, without a copy: valid until the reader's next call; null when none.
  const tOpSub* FindOpSub(const Ref<IjivTable>& OpSub, const std::string& Id);
  bool TelNumber(const Ref<IjivTable>& Tel, const std::string& TelId, std::int32_t& Number);
  bool TypJpv(const Ref<IjivTable>& TypRav, const std::string& Code, std::string& Name, std::int32_t& TprKod);
  std::string CodebookText(tBlockType Kind, const Ref<IjivTable>& Table, const std::string& Default,
                           const std::string& Code);

private:
  template <class V>
  using TById = std::unordered_map<std::string, V>;
  struct TTypJpv {
    bool Found = false;
    std::string Name;
    std::int32_t Tpr = 0;
  };
  TIsknWalkBuffer& WalkBuffer(const Ref<IjivDataSource>& Source);
  std::unordered_map<const IjivDataSource*, std::unique_ptr<TIsknFieldSlots>> FSlots;
  std::unordered_map<const IjivDataSource*, std::unique_ptr<TIsknWalkBuffer>> FWalks;
  TById<std::vector<tJPV>> FFreeJpv;  // a subject's relations without a parcel
  // A relation TakeJpvOf keeps: its texts (tJPV's, in their order) one after another in
  // FJpvTexts, its numbers as they are: 56 bytes beside its texts, where a tJPV takes 480.
  struct TKeptJpv {
    std::uint32_t At = 0;
    std::array<std::uint16_t, 14> Lengths{};
    TDateTime Datum_Vzniku = 0, Datum_Zaniku = 0;
    std::uint8_t Stav_Dat = 0, Priznak_Kontextu = 0;
  };
  // TakeJpvOf's relations in the index's order, each property's (the first and the count) one
  // after another, of the source and kind they were taken of.
  std::vector<TKeptJpv> FJpvKept;
  std::string FJpvTexts;
  TIsknKeyedRecords<std::pair<std::size_t, std::size_t>> FJpvOf;
  const IjivDataSource* FJpvOfSource = nullptr;
  int FJpvOfKind = -1;
  TById<std::pair<bool, tOpSub>> FOpSub;
  tOpSub FOpSubRead;  // FindOpSub's answer without a table of the caller's
  TById<std::pair<bool, std::int32_t>> FTel;
  TById<TTypJpv> FTypJpv;
  TById<std::string> FTexts;  // by kind, code and default
};

}  // namespace korvi
