// Filter expressions of dBase tables on their own: nesting is bounded with a clear error, long
// chains are no nesting (read, tested and freed without going deep), and an expression tests a
// record the same way every time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbaccess/T_DbfFilter.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

using namespace korvi;

namespace {

// Records of the fields NAZEV (text), POCET (number) and DEN (date); a record is its row number.
class TRows : public IDbfFilterFields {
public:
  int FilterFieldIndex(std::string_view Name) const override {
    if (SameText(Name, "NAZEV")) return 0;
    if (SameText(Name, "POCET")) return 1;
    if (SameText(Name, "DEN")) return 2;
    return -1;
  }
  TVariant FilterFieldValue(int Field, const std::uint8_t* Record) override {
    const int row = Record[0];
    if (Field == 0) return TVariant(std::string(row % 2 ? "Lípa " : "Dub ") + std::to_string(row));
    if (Field == 1) return TVariant(row);
    return TVariant::FromDate(EncodeDate(2024, 1, row + 1));
  }
};

std::vector<int> Passing(const std::string& text, int rows = 10) {
  TRows fields;
  TDbfExpression e(text, fields, true);
  std::vector<int> out;
  for (int r = 0; r < rows; ++r) {
    const std::uint8_t rec = static_cast<std::uint8_t>(r);
    if (e.Matches(&rec)) out.push_back(r);
  }
  return out;
}

std::string Refusal(const std::string& text) {
  TRows fields;
  try {
    TDbfExpression e(text, fields, true);
  } catch (const EDbfError& e) {
    return e.what();
  }
  return "(read)";
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(DbfFilter, NestingIsBoundedWithAClearError) {
  const int inner = DbfFilterMaxDepth - 1;  // the whole text is the first level
  struct TCase {
    const char* Tag;
    std::string Within, Beyond;
  } cases[] = {
      {"parentheses", Repeat("(", inner) + "POCET > 4" + Repeat(")", inner),
       Repeat("(", inner + 1) + "POCET > 4" + Repeat(")", inner + 1)},
      {"NOT", Repeat("NOT ", inner) + "POCET > 4", Repeat("NOT ", inner + 1) + "POCET > 4"},
      {".NOT.", Repeat(".NOT. ", inner) + "POCET > 4", Repeat(".NOT. ", inner + 1) + "POCET > 4"},
      {"signs", "POCET > " + Repeat("-", inner) + "4", "POCET > " + Repeat("-", inner + 1) + "4"},
      {"functions", Repeat("UPPER(", inner) + "NAZEV" + Repeat(")", inner) + " = 'DUB 2'",
       Repeat("UPPER(", inner + 1) + "NAZEV" + Repeat(")", inner + 1) + " = 'DUB 2'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Refusal(c.Within), "(read)") << c.Tag;
    const std::string msg = Refusal(c.Beyond);
    EXPECT_EQ(msg.rfind("Chybný filtr \"", 0), 0u) << c.Tag << ": " << msg;
    EXPECT_NE(msg.find("výraz je vnořený hlouběji než 256 úrovní"), std::string::npos) << c.Tag << ": " << msg;
    EXPECT_LT(msg.size(), 400u) << c.Tag;  // a long text is shown cut
  }
  // Far beyond the bound the answer is the same error, not a crash.
  EXPECT_NE(Refusal(Repeat("(", 200000) + "1" + Repeat(")", 200000)).find("vnořený"), std::string::npos);
  EXPECT_NE(Refusal(Repeat("NOT ", 200000) + "POCET = 1").find("vnořený"), std::string::npos);
  // What is within the bound works: an even number of NOTs keeps the condition.
  EXPECT_EQ(Passing(Repeat("NOT ", 254) + "POCET > 6"), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(Passing(Repeat("(", inner) + "POCET > 6" + Repeat(")", inner)), (std::vector<int>{7, 8, 9}));
}

TEST(DbfFilter, LongChainsAreReadTestedAndFreedFlat) {
  // A selection of many values is one long OR chain, not a deep expression (as a tree of two
  // operands a node, chains this long overflowed the stack when tested or freed).
  std::string ors = "POCET = 3";
  for (int i = 0; i < 60000; ++i) ors += " OR POCET = " + std::to_string(1000 + i);
  ors += " OR POCET = 8";
  EXPECT_EQ(Passing(ors), (std::vector<int>{3, 8}));

  std::string ands = "POCET > 1";
  for (int i = 0; i < 60000; ++i) ands += " .AND. POCET < 9";
  EXPECT_EQ(Passing(ands), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));

  // Arithmetic chains are worked out from the left, as before.
  std::string sum = "POCET";
  for (int i = 0; i < 30000; ++i) sum += " + 1 - 1";
  EXPECT_EQ(Passing("(" + sum + ") * 2 - 10 / 5 = 8"), (std::vector<int>{5}));
  EXPECT_EQ(Passing("POCET - 2 - 3 = 0"), (std::vector<int>{5}));     // (x - 2) - 3
  EXPECT_EQ(Passing("100 / POCET / 5 = 4"), (std::vector<int>{5}));   // (100 / x) / 5
  EXPECT_EQ(Passing("'a' + 'b' + NAZEV = 'abDub 4'"), (std::vector<int>{4}));
}

TEST(DbfFilter, EveryRecordIsTestedTheSameWay) {
  // Mixed kinds turn the comparison round; that must not change it for the records after.
  const struct {
    const char* Text;
    std::vector<int> Rows;
  } cases[] = {
      {"'20240106' < DEN", {6, 7, 8, 9}},
      {"'20240106' >= DEN", {0, 1, 2, 3, 4, 5}},
      {"'5' < POCET", {6, 7, 8, 9}},
      {"'5' >= POCET .AND. '2' < POCET", {3, 4, 5}},
      {"DEN > '20240106'", {6, 7, 8, 9}},
      {"SUBSTR(NAZEV, 1, 3) = 'Dub'", {0, 2, 4, 6, 8}},
      {"SUBSTR(NAZEV, 2) = 'ípa 3'", {3}},
      {"SUBSTR(NAZEV, 9999999999999999999, 99999999999999999999) = ''", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"SUBSTR(NAZEV, -5, 2) = 'Dub'", {}},
      {"SUBSTR(NAZEV, -5, 2) = 'Du'", {0, 2, 4, 6, 8}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Passing(c.Text), c.Rows) << c.Text;
    EXPECT_EQ(Passing(c.Text), c.Rows) << c.Text << " (again)";
  }
}
