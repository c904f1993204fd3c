// A text from outside runs where only a read is meant only when the front end reads it as one
// SELECT: every way of writing more than that is refused with a reason.
#include <gtest/gtest.h>

#include <string>

#include "engine/sqlparse/nxsqlOneSelect.h"

namespace korvi {
namespace {

TEST(OneSelect, OnlyOneSelectBlockReads) {
  const struct {
    const char* Sql;
    bool Ok;
  } cases[] = {
      {"SELECT * FROM \"Stromy\" WHERE Kind = 2", true},
      {"  select a.Number from \"Kere\" a join \"Kere\" b on a.Number = b.Number;  ", true},
      {"select distinct Code from MaskStates where Code > 1;", true},
      {"SELECT Code FROM MaskStates WHERE Caption = 'into'", true},  // a text, not the word
      {"SELECT \"Into\" FROM t", true},                              // a quoted name
      {"SELECT 'Dubová' AS Ulice FROM t", true},                     // UTF-8 in a literal
      // The front end's quoted names hold printable ASCII only.
      {"SELECT * FROM \"Keře\"", false},
      {"SELECT * FROM t; DELETE FROM t", false},
      {"SELECT Code FROM MaskStates;;", false},
      {"SELECT Code FROM t UNION SELECT Code FROM t", false},
      {"DELETE FROM t WHERE 1 = 1", false},
      {"UPDATE t SET Caption = 'SELECT'", false},
      {"DROP TABLE t", false},
      {"SELECT Code INTO Kopie FROM t", false},  // makes a table
      {"select code into Kopie from t", false},
      {"SELECT * FROM", false},
      {"SELECTION", false},
      {" ; ", false},
      {"", false},
      {" \t\n", false},
  };
  for (const auto& c : cases) {
    std::string reason = "left over";
    EXPECT_EQ(nxSqlIsOneSelect(c.Sql, reason), c.Ok) << c.Sql << ": " << reason;
    EXPECT_EQ(reason.empty(), c.Ok) << c.Sql;
  }
  std::string reason;
  EXPECT_FALSE(nxSqlIsOneSelect("SELECT a INTO b FROM t", reason));
  EXPECT_EQ(reason, "SELECT ... INTO");
  EXPECT_FALSE(nxSqlIsOneSelect("   ", reason));
  EXPECT_EQ(reason, "prázdný dotaz");
}

}  // namespace
}  // namespace korvi
