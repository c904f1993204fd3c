// The register's table definitions: their shape, their agreement with the blocks that GDAL's
// exchange-format driver reads from our fixture, and the loader that takes GDAL's SQLite output
// into tables of those definitions on the engine.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "cmake/ProgramPaths.h"
#include "layers/cadastre/register/tests/RegisterTestKit.h"

const char* const korvi::vizertest::kVizerServerProgram = "";

std::string korvi::registertest::TestDataFolder() { return KORVI_TEST_DATA; }

namespace korvi {
namespace {

using namespace registertest;

std::vector<std::string> Names(const TjivFields& Fields) {
  std::vector<std::string> out;
  for (const TjivField& f : Fields) out.push_back(f.Name);
  return out;
}

TEST(RegisterDefinitions, CountsAndLookUps) {
  struct TCase {
    const char* What;
    std::size_t Got, Expected;
  };
  const TCase cases[] = {
      {"PAR fields", GetIsknFields(btPAR).size(), 43},
      {"PAR indices", GetIsknIndices(btPAR).size(), 5},
      {"PAR columns", GetIsknWizardFld(btPAR).size(), 43},
      {"none fields", GetIsknFields(btNone).size(), 0},
      {"none indices", GetIsknIndices(btNone).size(), 0},
      {"none with select", GetIsknFieldsSel(btNone, true).size(), 0},
      {"out of range", GetIsknFields(static_cast<tBlockType>(60)).size(), 0},
      {"opsub by name", GetIsknFieldsByName("opsub", false).size(), 34},
      {"opsub by name with select", GetIsknFieldsByName("OpSub", true).size(), 35},
      {"unknown name", GetIsknFieldsByName("PARX", true).size(), 0},
      {"unknown name indices", GetIsknIndicesByName("PARX").size(), 0},
      {"opsub columns 31", GetOpSubWizardFld(31).size(), 32},
      {"opsub columns 0", GetOpSubWizardFld(0).size(), 34},
      {"opsub columns 32", GetOpSubWizardFld(32).size(), 34},
      {"opsub fields 31", GetOpSubFields(31).size(), 34},
      {"VLA indices", GetIsknIndices(btVLA).size(), 7},
      {"KATUZE columns", GetIsknWizardFld(btKATUZE).size(), 7},
      {"select wizard of 3", AddSelectWizard(GetIsknWizardFld(btKATUZE), 2).size(), 4},
      {"select wizard past the end", AddSelectWizard(GetIsknWizardFld(btKATUZE), 99).size(), 8},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Got, c.Expected) << c.What;

  const TjivFields typ = GetIsknFieldsByName("typ_parcely", true);
  EXPECT_EQ(Names(typ), (std::vector<std::string>{"KOD", "NAZEV", "Select"}));
  ASSERT_EQ(typ.size(), 3u);
  EXPECT_EQ(typ[0].DataType, jivByte);
  EXPECT_EQ(typ[1].DataSize, 60);
  EXPECT_EQ(typ[2].Mode, fmCalculated);
  EXPECT_EQ(typ[2].DataType, jivPicture);
  EXPECT_EQ(typ[2].Caption, "Výběr");
  EXPECT_EQ(Names(GetIsknFieldsByName("TYP_PARCELY", false)), (std::vector<std::string>{"KOD", "NAZEV"}));
  const TjivIndices typIdx = GetIsknIndicesByName("Typ_Parcely");
  ASSERT_EQ(typIdx.size(), 2u);
  EXPECT_TRUE(typIdx[0].Primary && typIdx[0].Unique);
  EXPECT_EQ(typIdx[1].Caption, "Název typu");

  const TWizardFields sel = AddSelectWizard(GetIsknWizardFld(btKATUZE), 2);
  EXPECT_EQ(sel.back().Name, "Select");
  EXPECT_EQ(sel.back().DataType, wtSelect);
  EXPECT_EQ(sel.back().Width, 20);
  EXPECT_EQ(sel.back().Agregation, agCase);
  EXPECT_EQ(sel.back().Position, 1);
  EXPECT_TRUE(sel.back().ReadOnly);

  const TjivIndices par = GetIsknIndices(btPAR);
  EXPECT_EQ(par[1].Name, "PAR_PK");
  EXPECT_EQ(par[1].Definition, "KATUZE_KOD;KMENOVE_CISLO_PAR;PODDELENI_CISLA_PAR;DIL_PARCELY;DRUH_CISLOVANI_PAR");
  // The title-deed indices of the ownership block are all keyed on the title deed.
  for (const TjivIndex& i : GetIsknIndices(btVLA))
    if (i.Name == "PAR_ID" || i.Name == "BUD_ID" || i.Name == "JED_ID" || i.Name == "PS_ID") {
      EXPECT_EQ(i.Definition, "TEL_ID") << i.Name;
    }
}

// Every index key and every browser column names a field of its own kind; every kind has a
// primary index (the code books are found through it) and no field twice.
TEST(RegisterDefinitions, IndicesAndColumnsNameOwnFields) {
  int withColumns = 0;
  for (int k = 1; k < BlockTypeCount; ++k) {
    const tBlockType kind = static_cast<tBlockType>(k);
    const TjivFields fields = GetIsknFields(kind);
    ASSERT_FALSE(fields.empty()) << BlockTypeName(kind);
    std::set<std::string> names;
    for (const TjivField& f : fields) EXPECT_TRUE(names.insert(f.Name).second) << BlockTypeName(kind) << " " << f.Name;
    int primary = 0;
    for (const TjivIndex& i : GetIsknIndices(kind)) {
      primary += i.Primary;
      std::stringstream key(i.Definition);
      for (std::string part; std::getline(key, part, ';');)
        EXPECT_TRUE(names.count(part)) << BlockTypeName(kind) << " index " << i.Name << " key " << part;
    }
    EXPECT_EQ(primary, 1) << BlockTypeName(kind);
    const TWizardFields columns = GetIsknWizardFld(kind);
    if (!columns.empty()) ++withColumns;
    for (const TWizardField& w : columns) {
      EXPECT_TRUE(names.count(w.Name)) << BlockTypeName(kind) << " column " << w.Name;
      if (w.LinkIndex.empty()) continue;
      {
        bool found = false;
        for (const TjivIndex& i : GetIsknIndices(kind)) found |= i.Name == w.LinkIndex;
        EXPECT_TRUE(found) << BlockTypeName(kind) << " column " << w.Name << " link " << w.LinkIndex;
      }
    }
  }
  EXPECT_EQ(withColumns, 16);
}

// What ogrinfo says of the fixture's layers: name -> [(field, type, width)].
struct TOgrField {
  std::string Name, Type;
  int Width = 0;
};
std::map<std::string, std::vector<TOgrField>> OgrLayers(const std::string& File) {
  bool ok = false;
  const std::string said = RunCommand("ogrinfo -ro -so -al '" + File + "' 2>/dev/null", ok);
  std::map<std::string, std::vector<TOgrField>> out;
  std::istringstream in(said);
  std::string line, layer;
  while (std::getline(in, line)) {
    if (line.rfind("Layer name: ", 0) == 0) {
      layer = line.substr(12);
      out[layer];
      continue;
    }
    const auto colon = line.find(": ");
    const auto paren = line.find(" (", colon == std::string::npos ? 0 : colon);
    if (layer.empty() || colon == std::string::npos || paren == std::string::npos || line[0] == ' ') continue;
    const std::string name = line.substr(0, colon);
    if (name.find(' ') != std::string::npos) continue;
    TOgrField f{name, line.substr(colon + 2, paren - colon - 2), std::atoi(line.c_str() + paren + 2)};
    out[layer].push_back(f);
  }
  return out;
}

// The columns that the program keeps beside the exchange data (the parcel's area name, filled
// from the code book, and its link to the drawing).
bool ProgramOwn(tBlockType Kind, const std::string& Field) {
  return Kind == btPAR && (Field == "KATUZE_NAME" || Field == "ID_BLOCK" || Field == "ID_ENT");
}

TEST(RegisterDefinitions, AgreeWithTheBlocksGdalReads) {
  if (!ToolThere("ogrinfo")) GTEST_SKIP() << "ogrinfo is missing";
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("korvi_vfk_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto layers = OgrLayers(CopyInto(DataFile("register.vfk"), folder.string()));
  std::filesystem::remove_all(folder);
  for (int k = 1; k < BlockTypeCount; ++k) {
    const tBlockType kind = static_cast<tBlockType>(k);
    const auto it = layers.find(BlockTypeName(kind));
    ASSERT_NE(it, layers.end()) << BlockTypeName(kind);
    std::vector<TjivField> stored;
    for (const TjivField& f : GetIsknFields(kind))
      if (f.Mode == fmData && !ProgramOwn(kind, f.Name)) stored.push_back(f);
    ASSERT_EQ(it->second.size(), stored.size()) << BlockTypeName(kind);
    for (std::size_t i = 0; i < stored.size(); ++i) {
      const TjivField& ours = stored[i];
      const TOgrField& theirs = it->second[i];
      SCOPED_TRACE(BlockTypeName(kind) + "." + ours.Name);
      EXPECT_EQ(theirs.Name, ours.Name);
      switch (ours.DataType) {
        case jivAnsiString:
          EXPECT_EQ(theirs.Type, "String");
          if (ours.DataSize > 0) {
            EXPECT_EQ(theirs.Width, ours.DataSize);
          }
          break;
        case jivAnsiChar:
          EXPECT_EQ(theirs.Type, "String");
          EXPECT_EQ(theirs.Width, 1);
          break;
        case jivAnsiText:
          EXPECT_EQ(theirs.Type, "String");
          break;
        case jivDate:
        case jivDateTime:
          EXPECT_EQ(theirs.Type, "String");  // the driver keeps dates as their text
          break;
        case jivDouble:
          EXPECT_EQ(theirs.Type, "Real");
          break;
        default:
          EXPECT_TRUE(theirs.Type == "Integer" || theirs.Type == "Integer64") << theirs.Type;
      }
    }
  }
}

class RegisterLoad : public RegisterFixture {};

// A number in one form on both sides (the engine's text of a number follows the Czech locale).
std::string Fixed4(double V) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", V);
  return buf;
}

// Every table of GDAL's output arrives with all its rows and the values of every column.
TEST_F(RegisterLoad, TakesGdalOutputIntoOurTables) {
  int loaded = 0;
  for (int k = 1; k < BlockTypeCount; ++k) {
    const tBlockType kind = static_cast<tBlockType>(k);
    const Ref<IjivTable> table = OpenIsknTable(kind, false, true);
    ASSERT_TRUE(table) << BlockTypeName(kind);
    EXPECT_EQ(table->GetTableInfo().FileType, ftISKN);
    const TSqlite::TRows rows = Yard->Query("SELECT * FROM " + LowerCase(BlockTypeName(kind)) + " ORDER BY ogc_fid");
    ASSERT_EQ(table->GetRecordCount(), static_cast<int>(rows.Values.size())) << BlockTypeName(kind);
    if (rows.Values.empty()) continue;
    ++loaded;
    // The rows in their file order through the primary index would reorder them: find each one.
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(table->GetRecordSize()), 0);
    table->First();
    std::vector<std::map<std::string, std::string>> ours;
    while (table->RecordRead(rec.data(), true)) {
      std::map<std::string, std::string> row;
      for (int f = 0; f < table->GetFieldCount(); ++f) {
        const TjivField field = table->GetField(f);
        if (field.Mode != fmData) continue;
        const TjivValue v = table->GetValue(rec.data(), f);
        if (v.IsNull()) {
          row[field.Name] = "<null>";
        } else if (field.DataType == jivDate || field.DataType == jivDateTime) {
          row[field.Name] = FormatDateTime("dd.mm.yyyy hh:nn:ss", v.AsDateTime());
        } else if (field.DataType == jivDouble) {
          row[field.Name] = Fixed4(v.AsDouble());
        } else {
          row[field.Name] = v.AsString();
        }
      }
      ours.push_back(row);
      if (!table->Next()) break;
    }
    table->RecordNull(rec.data());
    ASSERT_EQ(ours.size(), rows.Values.size()) << BlockTypeName(kind);
    for (const auto& theirs : rows.Values) {
      // The row of ours with the fewest differing columns; it must have none.
      std::string best;
      std::size_t bestCount = std::string::npos;
      for (const auto& row : ours) {
        std::string diff;
        std::size_t count = 0;
        for (std::size_t c = 0; c < rows.Columns.size(); ++c) {
          const auto it = row.find(UpperCase(rows.Columns[c]));
          if (it == row.end()) continue;  // ogc_fid, GEOMETRY
          const std::string& t = theirs[c];
          // The engine keeps no null for a number or a date: the exchange's empty value reads 0.
          const bool empty = it->second == "<null>" || it->second.empty() || it->second == "0" || it->second == "0.0000" ||
                             it->second == "30.12.1899 00:00:00";
          // A one-character column keeps the first character of a longer text.
          const TjivFieldType type = table->GetField(table->FieldIndex(it->first)).DataType;
          const std::string theirsText =
              type == jivAnsiChar ? t.substr(0, 1) : type == jivDouble && !t.empty() ? Fixed4(std::strtod(t.c_str(), nullptr)) : t;
          if (t.empty() ? empty : it->second == theirsText) continue;
          ++count;
          diff += " " + it->first + ": ours '" + it->second + "' theirs '" + t + "'";
        }
        if (count < bestCount) {
          bestCount = count;
          best = diff;
        }
      }
      EXPECT_EQ(bestCount, 0u) << BlockTypeName(kind) << " row " << theirs[rows.Columns[1] == "GEOMETRY" ? 2 : 1] << best;
    }
  }
  EXPECT_GE(loaded, 8);
}

}  // namespace
}  // namespace korvi
