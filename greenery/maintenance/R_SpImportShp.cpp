#include "greenery/maintenance/R_SpImportShp.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <string_view>

#include "dbaccess/T_Dbf.h"
#include "dbaccess/T_DbfCodePage.h"
#include "dbaccess/T_JIV.h"
#include "exchange/shapefile/T_ShpFile.h"
#include "greenery/Korvi_BioKinds.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_TaxonyFrame.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjPoint.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

// The capitals of a text; a text of ASCII alone (the codes of most tables, several a shape) is
// raised here, as Unicode raises those letters, without its way through UTF-16 and back.
std::string SpRunUpper(const std::string& S) {
  if (std::any_of(S.begin(), S.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return QString::fromStdString(S).toUpper().toStdString();
  std::string r = S;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// The levels of the greenery application's objects, and those whose objects lie in areas.
constexpr std::uint16_t AppLevels[] = {10, 20, 30, 126, 40, 50, 60, 61, 62, 70, 73, 80, 90, 100, 111, 112, 113, 114,
                                       115, 116, 117, 118, 122, 123, 124, 125, 130, 140, 141, 142, 150, 161};
bool IsWordInArray(std::uint16_t Level, bool InAreas) {
  for (std::uint16_t l : AppLevels)
    if (l == Level) return !(InAreas && (l == 10 || l == 20));
  return false;
}

std::int32_t CodeOf(const std::string& Value, std::initializer_list<std::pair<const char*, std::int32_t>> Codes,
                    bool& Found) {
  const std::string v = SpRunUpper(Value);
  for (const auto& [text, code] : Codes)
    if (v == text) {
      Found = true;
      return code;
    }
  Found = false;
  return 0;
}

std::string Num(double V) { return FloatToStr(V); }

// The texts of a record are found through the level tables' map of fields, not by a walk of the
// table's fields at every one (several of them a shape).
std::string TextOf(const std::uint8_t* Rec, std::uint16_t Level, const char* Field) {
  int at = 0;
  return KorviRecordField(Level, Field, at) ? JivSlotText(Rec + at) : std::string();
}
void SetText(std::uint8_t* Rec, std::uint16_t Level, const char* Field, const std::string& Value) {
  int at = 0;
  if (KorviRecordField(Level, Field, at)) JivSlotSetText(Rec + at, Value);
}
std::int32_t I(const std::uint8_t* Rec, std::uint16_t Level, const char* Field) {
  return KorviRecInt32(Rec, Level, Field);
}
void SetI(std::uint8_t* Rec, std::uint16_t Level, const char* Field, std::int32_t V) {
  KorviSetRecInt32(Rec, Level, Field, V);
}
void SetD(std::uint8_t* Rec, std::uint16_t Level, const char* Field, double V) {
  KorviSetRecDouble(Rec, Level, Field, V);
}

std::vector<std::uint8_t> EmptyRec(std::uint16_t Level) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(KorviDatabase(Level)->Rec.RecordSize), 0);
}

// A record buffer's texts given back to the table that may hold them.
void Release(const Ref<IKorviGrfDbFile>& Db, std::vector<std::uint8_t>& Rec) {
  if (Db && !Rec.empty()) Db->RecordNull(Rec.data());
}

void CopyShares(const std::uint8_t* From, std::uint16_t FromLevel, std::uint8_t* To, std::uint16_t ToLevel) {
  KorviSetRecShares(To, ToLevel, KorviRecShares(From, FromLevel));
}

// The failure of reading one attribute: the rest of the shape's attributes are left.
struct EAttrRead {
  std::string Field, Reason;
};

}  // namespace

std::function<TSpImportSite()>& SpImportProgramSite() {
  static std::function<TSpImportSite()> site;
  return site;
}

std::uint16_t SpImportLevelOfFile(const std::string& FileName) {
  const std::string base = SpRunUpper(std::filesystem::path(FileName).stem().string());
  static const std::pair<const char*, std::uint16_t> names[] = {
      {"ZÁKLADNÍ PLOCHY", 10}, {"STROMY", 30}, {"KEŘE A POPÍNAVKY", 50}, {"SKUPINY STROMŮ A POROSTY", 40},
      {"SKUPINY KEŘŮ A ŽIVÉ PLOTY", 60}, {"TRÁVNÍKY", 80}, {"PAŘEZY", 126}};
  for (const auto& [name, level] : names)
    if (base == name) return level;
  return 0;
}

// What one shape brought: its attribute values, the derived objects it orders.
struct TSpImportRun::TShape {
  Ref<IGrfObject> Obj;
  int Index = 0;
  bool Attributes = false;  // the table's record was read
  std::int64_t Gid = 0;
  std::int32_t Sklon = 0;
  bool ShrubGroup = false, Hedge = false, FlowerBed = false;
  double Sirka = 0;
  std::string Comment;
};

TSpImportRun::TSpImportRun(TSpImportSite Site) : FSite(std::move(Site)), FTaxa(FSite.Taxa) {}

TSpImportRun::~TSpImportRun() = default;

void TSpImportRun::Msg(const std::string& Text) {
  Log.push_back(Text);
  ProgressMessage(Text);
}
void TSpImportRun::Err(const std::string& Text) {
  Log.push_back("E: " + Text);
  ProgressError(Text);
}
void TSpImportRun::Warn(const std::string& Text) {
  Log.push_back("W: " + Text);
  ProgressWarning(Text);
}

std::string TSpImportRun::Recode(const std::string& Value) { return Value; }

namespace {
// Shapes per transaction: a long import keeps its journal short, and a short one commits once.
constexpr int SpImportChunkShapes = 5000;
}  // namespace

void TSpImportRun::ChunkJoin(const Ref<IjivFile>& File) {
  const Ref<IjivDataSource> source = File ? File->FetchDataSource() : nullptr;
  const Ref<IjivDatabase> db = source ? source->GetDatabase() : nullptr;
  if (!db) return;
  for (const Ref<IjivDatabase>& d : FChunkDbs)
    if (d.get() == db.get()) return;
  // A transaction of the caller's is joined as it is: the caller commits it.
  if (db->TransactionInProgress() || !db->TransactionStart(false)) return;
  if (FChunkDbs.empty()) {
    FChunkObjekty = FPocetObjektu;
    FChunkSvaz = FPocetSvaz;
  }
  FChunkDbs.push_back(db);
}

void TSpImportRun::ChunkShape() {
  if (++FInChunk < SpImportChunkShapes) return;
  ChunkEnd();
  ChunkJoin(FDestGrf);
  for (const Ref<IKorviGrfDbFile>& f : {FDestDbFile, FdestSvzDbFile, FdestSkpKerDbFile, FdestZivePlotyDbFile,
                                        FDestIntPlochyDbFile, FDestOblDbFile})
    if (f) ChunkJoin(f);
}

void TSpImportRun::ChunkEnd() {
  FInChunk = 0;
  std::vector<Ref<IjivDatabase>> dbs;
  dbs.swap(FChunkDbs);
  bool lost = false;
  for (const Ref<IjivDatabase>& db : dbs) {
    if (!lost && db->TransactionCommit()) continue;
    if (!lost) Err("Zápis objektů se nepodařilo dokončit: " + db->LastErrorStr());
    lost = true;
    try {
      db->TransactionRollback();
    } catch (...) {
    }
  }
  // What was rolled back is not counted as written.
  if (lost) {
    FPocetObjektu = FChunkObjekty;
    FPocetSvaz = FChunkSvaz;
  }
}

void TSpImportRun::ImportFiles(const std::vector<std::string>& Files, int Total, TSpTextEncoding Encoding,
                               TCoordType Coord) {
  FEncoding = Encoding;
  FCoordType = Coord;
  ProgressStart(pmProgress, Total, "Import objektů", "Chcete skutečně přerušit průběh?");
  FPocetObjektu = 0;
  FPocetSvaz = 0;
  FDestGrf = FSite.WorkFile ? FSite.WorkFile() : nullptr;
  if (!FDestGrf) {
    Err(std::string("Cílový grafický soubor nebyl otevřen") + (FSite.LastError ? FSite.LastError() : ""));
  } else {
    if (FSite.ArchiveBegin) FSite.ArchiveBegin("Speciální import objektů z SHP", FDestGrf->FetchDatabaseName());
    try {
      for (const std::string& f : Files) {
        ImportFile(f);
        ProgressIncrement();
        if (ProgressInterrupted()) {
          ProgressStop();
          break;
        }
      }
    } catch (...) {
      // What was written stays, as it does when the run ends otherwise.
      try {
        ChunkEnd();
      } catch (...) {
      }
      if (FSite.ArchiveEnd) FSite.ArchiveEnd();
      FTaxa.Release();
      ProgressDone();
      throw;
    }
    if (FSite.ArchiveEnd) FSite.ArchiveEnd();
    FTaxa.Release();
  }
  if (ProgressInterrupted()) Msg("Přerušeno uživatelem");
  Msg("Zpracování ukončeno");
  Msg("Zapsáno objektů: " + std::to_string(FPocetObjektu));
  if (FPocetSvaz != 0) Msg("Zapsáno objektů svažitost: " + std::to_string(FPocetSvaz));
  FDestGrf = nullptr;
  ProgressDone();
}

Ref<IKorviGrfDbFile> TSpImportRun::LevelDb(std::uint16_t Level, Ref<IKorviGrfDbFile>& Slot) {
  if (!Slot) {
    Slot = FSite.LevelDb ? FSite.LevelDb(Level) : nullptr;
    if (Slot) ChunkJoin(Slot);
    if (!Slot)
      Err("Cílový databázový soubor vrstvy " + std::to_string(Level) + " nebyl otevřen" +
          (FSite.LastError ? FSite.LastError() : ""));
  }
  return Slot;
}

void TSpImportRun::ImportFile(const std::string& FileName) {
  Msg("Zpracování souboru: " + FileName);
  FPocet = 0;
  FFileName = FileName;
  TJivError error;
  Ref<IShpFile> shp = TShpFile::Open(FileName, TjivTableOpenOptions{ooReadOnly}, FCoordType, uomtMetre, error);
  if (!shp) {
    Err("Chyba otevření souboru shapefile: " + FileName + "   ( " + error.ToString() + " )");
    return;
  }
  const std::filesystem::path path(FileName);
  const std::string dir = path.parent_path().string() + "/";
  std::string table = path.stem().string() + ".dbf";
  if (!std::filesystem::exists(dir + table) && std::filesystem::exists(dir + path.stem().string() + ".DBF"))
    table = path.stem().string() + ".DBF";
  auto dbf = std::make_unique<TDbf>();
  try {
    dbf->Open(dir + table, true, false);
  } catch (const std::exception& e) {
    const std::string t = "Chyba otevření databázového souboru : " + dir + " .. " + table + "   ( " + e.what() + " )";
    Err(t);
    if (!(FSite.Ask && FSite.Ask(t + "\r" + "Požadujete zpracovat pouze soubor SHP?"))) {
      shp->Close();
      return;
    }
    dbf.reset();
  }
  FFieldNames.clear();
  if (dbf) {
    // Field names are the customer's Windows-1250 names, whatever code page the texts are in.
    for (const TDbfField& f : dbf->Fields()) FFieldNames.push_back(DbfDecode(DbfEncode(f.Name, dbf->CodePage()), dcp1250));
    dbf->First();
    if (FEncoding == steUtf8) dbf->SetUTF8Coding(true);
    if (FEncoding == steAnsi) dbf->SetAnsiCoding(true);
  }
  FShpDbTable = dbf.get();
  struct TEnd {
    TSpImportRun* R;
    Ref<IShpFile> Shp;
    ~TEnd() {
      // The file's writes are committed before its tables are closed.
      try {
        R->ChunkEnd();
      } catch (...) {
      }
      R->Msg("Zpracováno SHP objektů: " + std::to_string(R->FPocet));
      Shp->Close();
      R->FShpDbTable = nullptr;
      for (Ref<IKorviGrfDbFile>* f : {&R->FDestDbFile, &R->FdestSvzDbFile, &R->FdestSkpKerDbFile,
                                      &R->FdestZivePlotyDbFile, &R->FDestIntPlochyDbFile, &R->FDestOblDbFile}) {
        if (*f) (*f)->Close();
        *f = nullptr;
      }
    }
  } end{this, shp};
  FLev = SpImportLevelOfFile(FileName);
  if (!IsWordInArray(FLev, false)) {
    Err("Soubor neobsahuje data podporované vrstvy: " + FileName);
    return;
  }
  FDestDbFile = FSite.LevelDb ? FSite.LevelDb(FLev) : nullptr;
  if (!FDestDbFile) {
    Err("Cílový databázový soubor vrstvy " + std::to_string(FLev) + " nebyl otevřen" +
        (FSite.LastError ? FSite.LastError() : ""));
    return;
  }
  if (ProgressInterrupted()) return;
  Msg("Zpracování objektů");
  ChunkJoin(FDestGrf);
  ChunkJoin(FDestDbFile);
  int index = 0;
  const TReadResult r = shp->ReadElements(
      [this, &index](const Ref<IShpElement>& Element, void*, bool& Abort, std::string&) {
        ++index;
        if (!Element) {
          if (FShpDbTable) FShpDbTable->Next();
          return;
        }
        Ref<IGrfObject> obj = Element->SaveToGrf();
        Abort = ProgressInterrupted();
        if (Abort) return;
        ImportShape(obj, index);
        ChunkShape();
      },
      const_cast<char*>(FileName.c_str()), pmProgress, "Průběh operace");
  if (r == lrError) Err("Chyba čtení souboru: " + FileName);
}

std::string TSpImportRun::Field(std::string_view Name, bool& Found) {
  Found = false;
  if (!FShpDbTable) return {};
  for (std::size_t i = 0; i < FFieldNames.size(); ++i)
    if (FFieldNames[i] == Name) {
      Found = true;
      return FieldValue(i);
    }
  return {};
}

std::string TSpImportRun::FieldValue(std::size_t Index) {
  if (Index < FRowValues.size() && FRowValues[Index]) return *FRowValues[Index];
  const std::string stored = FShpDbTable->GetFieldRaw(static_cast<int>(Index));
  std::string_view raw(stored);
  // The padding (blanks, or zeros) is most of a text field's width: blanks go eight at a time
  // first, then the rest byte by byte.
  while (raw.size() >= 8 && std::memcmp(raw.data() + raw.size() - 8, "        ", 8) == 0) raw.remove_suffix(8);
  while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.remove_suffix(1);
  std::string value;
  if (FShpDbTable->Fields()[Index].Type != 'C') {
    // Numbers, dates and logicals as the file writes them, without their padding.
    while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
    value = raw;
  } else {
    switch (FEncoding) {
      case steWin1250: value = DbfDecode(raw, dcp1250); break;
      case steLatin2: value = DbfDecode(raw, dcpLatin2); break;
      default: value = DbfDecode(raw, FShpDbTable->CodePage()); break;
    }
  }
  if (Index < FRowValues.size()) FRowValues[Index] = value;
  return value;
}

void TSpImportRun::ReadAttributes(TShape& S, std::vector<std::uint8_t>& Rec) {
  std::uint8_t* r = Rec.data();
  const std::uint16_t L = FLev;
  std::string current;
  bool found = false;
  const auto text = [&](const char* Name) {
    current = Name;
    return Field(Name, found);
  };
  // A value read as a whole number of the table (a text that is none fails the read).
  const auto integer = [&](const char* Name) -> std::int64_t {
    current = Name;
    const std::string v = Field(Name, found);
    if (!found) return 0;
    try {
      return TVariant(v).AsInt64();
    } catch (const std::exception& e) {
      throw EAttrRead{Name, e.what()};
    }
  };
  // A number that is not one ('12,5', '20.5' for a whole number) reads as 0, and the user is told.
  const auto lost = [&](const char* Name, const std::string& V) {
    const std::string t = QString::fromStdString(V).trimmed().toStdString();
    if (!t.empty() && t.find_first_not_of("0.+-") != std::string::npos)
      Warn("Objekt " + std::to_string(S.Index) + " souboru " + FFileName + ": hodnota \"" + t + "\" pole " + Name +
           " není číslo, zapsána 0");
  };
  const auto whole = [&](const char* Name) -> std::int32_t {
    const std::string v = text(Name);
    if (!found) return 0;
    const std::int32_t n = WholeTextToInt(v);
    if (n == 0) lost(Name, v);
    return n;
  };
  const auto dec = [&](const char* Name) -> double {
    const std::string v = text(Name);
    if (!found) return 0;
    const double n = DotTextToFloat(v);
    if (n == 0) lost(Name, v);
    return n;
  };
  try {
    {
      const std::int64_t gid = integer("GID");
      if (found) S.Gid = gid;
    }
    const auto slope = [&] {
      const std::string v = text("SVAŽITOST");
      if (!found) return;
      const std::string u = SpRunUpper(v);
      if (u == "MÍRNÝ SVAH 1:5-1:2") S.Sklon = 1;
      else if (u == "SVAH 1:2-1:1") S.Sklon = 2;
    };
    bool known = false;
    switch (L) {
      case 10: {
        std::string v = text("KONCEPČNÍ");
        if (found) SetText(r, L, "Nazev", Recode(v));
        v = text("PARCELA");
        if (found) SetText(r, L, "Nazev", TextOf(r, L, "Nazev") + " (" + v + ")");
        std::int64_t n = integer("KÓD K.Ú.");
        if (found) SetI(r, L, "Cadaster", static_cast<std::int32_t>(n));
        v = text("PŘÍSTUPNOS");
        if (found) SetI(r, L, "Pristup", CodeOf(v, {{"P", 1}, {"O", 2}, {"V", 3}, {"V/P", 5}}, known));
        v = text("FUNKČNÍ TY");
        if (found)
          SetI(r, L, "DruhZelene",
               CodeOf(v, {{"P", 2},   {"U", 3},   {"N", 18},  {"R", 19},  {"O", 11},  {"T", 16},  {"H", 4},
                          {"ZV", 20}, {"ZB", 21}, {"OU", 22}, {"ZK", 23}, {"ZZ", 24}, {"ZS", 25}, {"ZP", 13},
                          {"ZO", 26}, {"ZC", 16}, {"DZ", 27}, {"DS", 10}, {"DP", 28}},
                      known));
        n = integer("INTENZITNÍ");
        if (found) SetI(r, L, "Trida", static_cast<std::int32_t>(n));
        break;
      }
      case 30: {
        std::string v = text("ZKRATKAVP");
        if (found) SetI(r, L, "Typ", CodeOf(v, {{"SL", 0}, {"SJ", 1}}, known));
        v = text("TAXON");
        if (found) SetI(r, L, "Taxon", FTaxa.TaxonNumber(v));
        {
        const std::int32_t d = whole("PRŮMĚR");
        if (found) SetD(r, L, "ObvodKmene", d * std::numbers::pi);
        }
        {
        const double x = dec("VÝŠKA");
        if (found) SetD(r, L, "Vyska", x);
        }
        {
        const double x = dec("ŠÍŘKA");
        if (found) SetD(r, L, "PrumerKoruny", x);
        }
        v = text("ČÍSLO V MA");
        if (found) SetText(r, L, "InvCislo", v);
        v = text("VĚK");
        if (found)
          SetI(r, L, "Fyzio",
               CodeOf(v, {{"1", 0}, {"2", 2}, {"3", 3}, {"3-4", 7}, {"2-3", 6}, {"4", 4}, {"5", 5}}, known));
        break;
      }
      case 50: {
        std::string v = text("ZKRATKA VP");
        if (found) SetI(r, L, "Typ", CodeOf(v, {{"KL", 0}, {"KJ", 1}}, known));
        v = text("TAXON");
        if (found) SetI(r, L, "Taxon", FTaxa.TaxonNumber(v));
        {
        const double x = dec("VÝŠKA");
        if (found) SetD(r, L, "Vyska", x);
        }
        {
        const double x = dec("ŠÍŘKA");
        if (found) SetD(r, L, "PrumerKoruny", x);
        }
        v = text("ČÍSLO V MA");
        if (found) SetText(r, L, "InvCislo", v);
        break;
      }
      case 40: {
        std::string v = text("ZKRATKA VP");
        if (found) {
          SetI(r, L, "Typ",
               CodeOf(v, {{"SSL", 0}, {"SSJ", 1}, {"SSS", 2}, {"POL", 0}, {"POJ", 1}, {"POS", 2}}, known));
          const std::string u = SpRunUpper(v);
          S.ShrubGroup = u == "POL" || u == "POJ" || u == "POS";
        }
        v = text("TAXON");
        if (found) {
          const TSpTaxonShares shares = FTaxa.ParseTaxonShares(v);
          std::vector<tZastoupeniTaxonuRec> list;
          for (int i = 0; i < shares.Count; ++i)
            list.push_back({shares.Items[static_cast<std::size_t>(i)].Cislo,
                            shares.Items[static_cast<std::size_t>(i)].Zastoupeni});
          KorviSetRecShares(r, L, list);
        }
        {
        const double x = dec("VÝŠKA");
        if (found) SetD(r, L, "Vyska", x);
        }
        v = text("ČÍSLO V MA");
        if (found) SetText(r, L, "InvCislo", v);
        v = text("POKRYVNOST");
        if (found) SetI(r, L, "Pocet", ParseCount(v, true));
        slope();
        break;
      }
      case 60: {
        std::string v = text("ZKRATKAVP");
        if (found) {
          const std::string u = SpRunUpper(v);
          SetI(r, L, "Typ",
               CodeOf(v, {{"SKL", 0}, {"SKJ", 1}, {"SKS", 2}, {"ŽPL", 0}, {"ŽPJ", 1}, {"ŽPS", 2}}, known));
          S.Hedge = u == "ŽPL" || u == "ŽPJ" || u == "ŽPS";
          S.FlowerBed = u == "ZAH";
        }
        v = text("TAXON");
        if (found) {
          const TSpTaxonShares shares = FTaxa.ParseTaxonShares(v);
          std::vector<tZastoupeniTaxonuRec> list;
          for (int i = 0; i < shares.Count; ++i)
            list.push_back({shares.Items[static_cast<std::size_t>(i)].Cislo,
                            shares.Items[static_cast<std::size_t>(i)].Zastoupeni});
          KorviSetRecShares(r, L, list);
        }
        {
        const double x = dec("VÝŠKA");
        if (found) SetD(r, L, "Vyska", x);
        }
        S.Sirka = dec("ŠÍŘKA");
        if (found) {
          SetD(r, L, "Vymera", S.Sirka);
        }
        v = text("ČÍSLO V MA");
        if (found) SetText(r, L, "InvCislo", v);
        v = text("POKRYVNOST");
        if (found && v.find('%') != std::string::npos) SetI(r, L, "Spec", 3);
        slope();
        break;
      }
      case 80: {
        std::string v = text("ZKRATKAVP");
        if (found) SetI(r, L, "Typ", CodeOf(v, {{"TP", 1}, {"TL", 7}}, known));
        slope();
        break;
      }
      case 126: {
        {
          const std::int32_t d = whole("PRŮMĚR");
          if (found) SetD(r, L, "ObvodKmene", d * std::numbers::pi);
        }
        std::string v = text("ČÍSLO V MA");
        if (found) SetText(r, L, "InvCislo", v);
        break;
      }
      default: break;
    }
  } catch (const EAttrRead& e) {
    Warn("Objekt " + std::to_string(S.Index) + " souboru " + FFileName + ": pole " + e.Field +
         " nelze načíst, další atributy objektu vynechány (" + e.Reason + ")");
  } catch (const std::exception& e) {
    Warn("Objekt " + std::to_string(S.Index) + " souboru " + FFileName + ": pole " + current +
         " nelze načíst, další atributy objektu vynechány (" + e.what() + ")");
  }
  if (L == 40 || L == 60) SetI(r, L, "Fyzio", 1);
}

void TSpImportRun::StyleAndLabel(const Ref<IGrfObject>& Obj, std::uint16_t L, const std::uint8_t* r) {
  const auto n = [&](const char* F) { return std::to_string(I(r, L, F)); };
  const auto d = [&](const char* F) { return KorviRecDouble(r, L, F); };
  const auto book = [&](const char* Book, const char* F) {
    return FSite.CodeText ? FSite.CodeText(Book, I(r, L, F)) : std::string();
  };
  const std::string lv = std::to_string(L);
  std::string style, label;
  switch (L) {
    case 10: style = lv + "\\" + n("Udrzovatel"); label = TextOf(r, L, "Nazev"); break;
    case 30:
      style = lv + "\\" + n("Udrzovatel") + "\\" + n("Tvarovani") + "\\" + n("Typ");
      label = TextOf(r, L, "InvCislo");
      break;
    case 50:
      style = lv + "\\" + n("Udrzovatel") + "\\" + n("Typ") + "\\" + n("Fyzio");
      label = TextOf(r, L, "InvCislo");
      break;
    case 40:
      style = lv + "\\" + n("Udrzovatel") + "\\" + n("Fyzio") + "\\" + n("Zapojeni");
      label = book("TYPSKPSTROMUPOP", "Typ") + "-" + Num(d("Vymera") + d("VymeraK") + d("VymeraT")) + "/" +
              Num(d("VymeraK"));
      break;
    case 60:
      style = lv + "\\" + n("Udrzovatel") + "\\" + n("Spec") + "\\" + n("Fyzio");
      label = book("TYPSKPKERUPOP", "Typ") + "-" + Num(d("Vymera") + d("VymeraS"));
      break;
    case 80:
      style = lv + "\\" + n("Spravce") + "\\" + n("Udrzovatel") + "\\" + n("Typ");
      label = book("TYPTRAVNIKUPOP", "Typ") + book("LISTATRAVNIKUPOP", "Lista") + "-" + Num(d("Vymera"));
      break;
    case 126: style = lv + "\\" + n("Udrzovatel"); label = TextOf(r, L, "InvCislo"); break;
    case 20: style = "20\\" + n("Sklon"); break;
    case 61:
      style = "61\\" + n("Udrzovatel") + "\\" + n("Typ");
      label = book("TYPZIVEPLOTYPOP", "Typ") + "-" + Num(d("Vymera"));
      break;
    case 70:
      style = "70\\" + n("Udrzovatel") + "\\" + n("Typ");
      label = book("TYPINTPLOCHYPOP", "Typ") + "-" + Num(d("Vymera"));
      break;
    default: break;
  }
  Obj->SetStyle(0, style);
  Obj->SetLabelText(0, label);
}

bool TSpImportRun::FindArea(const Ref<IGrfObject>& Obj, std::int32_t& Oblast, std::int32_t& Spravce,
                            std::int32_t& Udrzovatel, std::int32_t& Trida) {
  if (!IsWordInArray(Obj->Level(), true)) return true;
  if (!LevelDb(10, FDestOblDbFile)) return true;
  std::int32_t best = 0;
  double size = 0;
  FDestGrf->ReadObjectsRect(pmNone, "", TGrfKinds{3}, {10}, roLevel, Obj->Rect(0), "", TMapSpread{},
                            [&](const Ref<IGrfObject>& Area) {
                              if (!Area || Area->Kind() != 3) return;
                              const double m = Obj->InArea(Area->BasicContour());
                              if (m > size) {
                                size = m;
                                best = Area->Number();
                              }
                            });
  if (best == 0) {
    Oblast = 0;
    return false;
  }
  Oblast = best;
  std::vector<std::uint8_t> area = EmptyRec(10);
  if (FDestOblDbFile->Read(TGrfIdt::Make(3, 10, 0, best), area.data(), true)) {
    Spravce = I(area.data(), 10, "Spravce");
    Udrzovatel = I(area.data(), 10, "Udrzovatel");
    Trida = I(area.data(), 10, "Trida");
  }
  Release(FDestOblDbFile, area);
  return true;
}

// Adds the object, completes its record with its place and writes it; false when the object was
// not added. A numbered object has taken its number in the work file just before (nothing is
// written between) and is inserted under it; any other takes the next free number as it is added.
bool TSpImportRun::Place(TShape&, const Ref<IGrfObject>& Obj, std::uint16_t L, std::vector<std::uint8_t>& Rec,
                         const Ref<IKorviGrfDbFile>& Db, bool Street, bool Area, bool Numbered) {
  const Ref<IMapObject> obj(Obj);
  if (!(Numbered ? FDestGrf->ObjectInsert(obj, true) : FDestGrf->ObjectAdd(obj, true))) {
    Err("Chyba zápisu gr.objektu:" + GrfIdtText(Obj->Idt()));
    return false;
  }
  std::uint8_t* r = Rec.data();
  SetDbRecIdt(r, Obj->Idt());
  if (L == 10 && FSite.LocateDistrict) SetI(r, L, "District", FSite.LocateDistrict(Obj));
  if (IsWordInArray(L, true) || L == 20) {
    if (FSite.LocateCadaster) SetI(r, L, "Cadaster", FSite.LocateCadaster(Obj));
  }
  if (IsWordInArray(L, true)) {
    TSpStreetPlace place;
    if (Street && FSite.FindStreet && FSite.FindStreet(Obj, place)) {
      SetI(r, L, "Street", place.Street);
      SetI(r, L, "Crossing1", place.Crossing1);
      SetI(r, L, "Crossing2", place.Crossing2);
    }
    std::int32_t oblast = 0, spravce = 0, udrzovatel = 0, trida = 0;
    if (Area && FindArea(Obj, oblast, spravce, udrzovatel, trida)) {
      SetI(r, L, "Oblast", oblast);
      SetI(r, L, "Spravce", spravce);
      SetI(r, L, "Udrzovatel", udrzovatel);
      SetI(r, L, "Trida", trida);
    }
  }
  SetD(r, L, "CreationTime", FSite.ServerTime ? FSite.ServerTime() : Now());
  SetI(r, L, "CreationUser", FSite.ActiveUser ? FSite.ActiveUser() : 0);
  if (!Db->Write(r)) {
    Err("Chyba uložení datového záznamu - " + GrfIdtText(Obj->Idt()));
    return true;
  }
  if (L == 20) ++FPocetSvaz;
  else ++FPocetObjektu;
  return true;
}

void TSpImportRun::CreateDerived(TShape& S, std::uint16_t L, std::vector<std::uint8_t>& Source) {
  Ref<IKorviGrfDbFile>* slot = L == 20   ? &FdestSvzDbFile
                               : L == 60 ? &FdestSkpKerDbFile
                               : L == 61 ? &FdestZivePlotyDbFile
                                         : &FDestIntPlochyDbFile;
  std::vector<std::uint8_t> rec = EmptyRec(L);
  std::uint8_t* r = rec.data();
  const std::uint8_t* src = Source.data();
  switch (L) {
    case 20: SetI(r, L, "Sklon", S.Sklon); break;
    case 60:
      SetI(r, L, "Typ", I(src, 40, "Typ"));
      SetI(r, L, "Fyzio", 1);
      SetD(r, L, "Vyska", 0);
      SetText(r, L, "InvCislo", TextOf(src, 40, "InvCislo"));
      SetText(r, L, "Comment", S.Comment);
      CopyShares(src, 40, r, L);
      break;
    case 61:
      SetI(r, L, "Typ", I(src, 60, "Typ"));
      SetD(r, L, "Vyska", KorviRecDouble(src, 60, "Vyska"));
      SetD(r, L, "Sirka", S.Sirka);
      SetText(r, L, "Comment", S.Comment);
      CopyShares(src, 60, r, L);
      break;
    default:
      SetI(r, L, "Typ", 0);
      SetI(r, L, "Zahon", 1);
      SetText(r, L, "Comment", S.Comment);
      break;
  }
  Ref<IKorviGrfDbFile> db = LevelDb(L, *slot);
  if (!db) return;
  Ref<IGrfObject> obj = S.Obj->DuplicateGrf();
  obj->SetLevel(L);
  obj->SetSpecif(0);
  obj->SetLayerType(static_cast<TLayerType>(6));
  obj->SetTable(FDestGrf->FetchFullName());
  StyleAndLabel(obj, L, r);
  if (L == 20) obj->SetAppData("Sklon", std::to_string(S.Sklon));
  else SetD(r, L, "Vymera", obj->AreaSize());
  Place(S, obj, L, rec, db, L != 20, L != 20, false);
  Release(db, rec);
}

void TSpImportRun::ImportShape(const Ref<IGrfObject>& Obj, int Index) {
  const bool kindOk = Obj && (FLev == 10 ? Obj->Kind() == 3 : FLev == 30 ? Obj->Kind() == 1 : true);
  if (!kindOk) {
    if (FShpDbTable) FShpDbTable->Next();
    return;
  }
  TShape s;
  s.Obj = Obj;
  s.Index = Index;
  std::vector<std::uint8_t> rec = EmptyRec(FLev);
  if (FShpDbTable && FShpDbTable->HasRecord()) {
    s.Attributes = true;
    // Each value is read and decoded once a shape: the listing and the attributes take it from here.
    FRowValues.assign(FFieldNames.size(), std::nullopt);
    std::string c = "\rObsah importovaných položek\r";
    for (const std::string& name : FFieldNames) {
      bool found = false;
      std::string value;
      try {
        value = Recode(Field(name, found));
      } catch (const std::exception& e) {
        // A value the table cannot give (a damaged memo): the listing goes on without it.
        Warn("Objekt " + std::to_string(Index) + " souboru " + FFileName + ": pole " + name + " nelze načíst (" +
             e.what() + ")");
      }
      c += "\r" + name + ": " + value;
    }
    s.Comment = c;
    SetText(rec.data(), FLev, "Comment", c);
    ReadAttributes(s, rec);
    FShpDbTable->Next();
    FRowValues.clear();
  }
  // The derived objects of attribute values, before the main object is numbered.
  if (s.Sklon != 0 && (FLev == 40 || FLev == 60 || FLev == 80)) CreateDerived(s, 20, rec);
  if (FLev == 40 && s.ShrubGroup) CreateDerived(s, 60, rec);
  if (FLev == 60 && s.Hedge) {
    CreateDerived(s, 61, rec);
    Release(FDestDbFile, rec);
    return;
  }
  if (FLev == 60 && s.FlowerBed) {
    CreateDerived(s, 70, rec);
    Release(FDestDbFile, rec);
    return;
  }
  Obj->SetLayerType(static_cast<TLayerType>(6));
  Obj->SetLevel(FLev);
  Obj->SetSpecif(0);
  // The object takes its number in the work file now: a number given later would give it a new
  // Gid in place of the customer's.
  Obj->SetNumber(FDestGrf->FreeIdtNumber(Obj->Idt()));
  Obj->SetGid(s.Gid);
  StyleAndLabel(Obj, FLev, rec.data());
  if (FLev == 30 || FLev == 50)
    if (auto* point = dynamic_cast<TObjPoint*>(Obj.get()))
      point->SetParameter("Polomer", FloatToStr(KorviRecDouble(rec.data(), FLev, "PrumerKoruny") / 2));
  if (FLev == 40 || FLev == 60 || FLev == 80) SetD(rec.data(), FLev, "Vymera", Obj->AreaSize());
  Place(s, Obj, FLev, rec, FDestDbFile, true, true, true);
  ++FPocet;
  Release(FDestDbFile, rec);
}

}  // namespace korvi
