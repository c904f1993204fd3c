// libFuzzer target: records of the register read by level from arbitrary bytes, as a damaged or
// foreign table can hand them over: the level's mask runner derives its style key and label, the
// stored fields are read at their places, the taxa shares are read, shown as text and written
// back. Nothing may raise or read outside the record; a text slot holding no text of ours reads
// as empty; at most fifteen shares are read, and shares written back read back the same.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "greenery/Korvi_BioKinds.h"
#include "greenery/Korvi_MaskRuns.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_TaxonyFrame.h"
#include "ui/R_Msg.h"

using namespace korvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TSilentModeScope silent(true);
  const auto& tables = KorviDatabases();
  if (size < 2 || tables.empty()) return 0;
  const TKorviDatabaseDef& def = tables[data[0] % tables.size()];
  const std::int32_t theme = static_cast<std::int8_t>(data[1]);
  data += 2;
  size -= 2;
  const std::uint16_t level = def.Rec.LevelNumber;
  // The record exactly as large as the table's, so that a read past its end is caught.
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(def.Rec.RecordSize), 0);
  std::memcpy(rec.data(), data, std::min(size, rec.size()));

  if (auto run = MaskRunForLevel(level)) {
    std::string style = "?", label = "?";
    run->StyleFromDb(theme, rec.data(), style);
    run->LabelFromDb(theme, rec.data(), label);
  }
  for (const TjivField& f : def.Rec.FieldDef) {
    if (f.Mode != fmData) continue;
    (void)KorviRecInt32(rec.data(), level, f.Name);
    const double d = KorviRecDouble(rec.data(), level, f.Name);
    // Writes stay inside the record whatever the value (a damaged real included).
    KorviSetRecDouble(rec.data(), level, f.Name, d * 1e300);
    KorviSetRecInt32(rec.data(), level, f.Name, KorviRecInt32(rec.data(), level, f.Name) - 1);
  }
  const std::vector<tZastoupeniTaxonuRec> shares = KorviRecShares(rec.data(), level);
  if (shares.size() > static_cast<std::size_t>(TaxonShareCount)) __builtin_trap();
  TKorviGrfDbFile::TaxonLookup = [](std::int32_t N, TTaxonNames& Names) {
    if (N % 3 == 0) return false;  // a taxon the catalogue lacks
    Names.NzvCesky = "lípa";
    Names.NzvLatinsky = "Tilia";
    return true;
  };
  const int at = KorviRecordOffset(def.Rec, "Taxony");
  if (at >= 0 && at + TaxonShareCount * TaxonShareSize <= static_cast<int>(rec.size())) {
    (void)TKorviGrfDbFile::TaxaRepresentationText(KorviRecWord(rec.data(), level, "PocTaxonu"), rec.data() + at);
    KorviSetRecShares(rec.data(), level, shares);
    const std::vector<tZastoupeniTaxonuRec> again = KorviRecShares(rec.data(), level);
    if (again.size() != shares.size()) __builtin_trap();
    for (std::size_t i = 0; i < shares.size(); ++i)
      if (again[i].Cislo != shares[i].Cislo || again[i].Zastoupeni != shares[i].Zastoupeni) __builtin_trap();
  }
  TKorviGrfDbFile::TaxonLookup = nullptr;
  return 0;
}
