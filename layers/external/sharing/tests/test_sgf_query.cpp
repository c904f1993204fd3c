// The query of an attribute-table entry runs only as one SELECT with the graphic file's table
// put in its place.

#include <gtest/gtest.h>

#include "layers/external/sharing/R_SgfQuery.h"

namespace korvi {
namespace {

TEST(SgfQuery, OnlyOneSelectWithTheTablePutInPlace) {
  struct Case {
    std::string Text;
    std::string Table;
    bool Ok;
    std::string Statement;
  };
  const std::vector<Case> cases = {
      {"SELECT * FROM %*% WHERE Kind = 2", "Stromy", true, "SELECT * FROM \"Stromy\" WHERE Kind = 2"},
      {"  select a.Number from %*% a join %*% b on a.Number = b.Number;  ", "Kere", true,
       "select a.Number from \"Kere\" a join \"Kere\" b on a.Number = b.Number"},
      // The front end's quoted names hold printable ASCII only: a table it cannot name is refused.
      {"SELECT * FROM %*%", "Keře", false, ""},
      {"SELECT * FROM %*%; DELETE FROM %*%", "Stromy", false, ""},
      {"DELETE FROM %*% WHERE 1 = 1", "Stromy", false, ""},
      {"UPDATE %*% SET Kind = 0", "Stromy", false, ""},
      {"DROP TABLE %*%", "Stromy", false, ""},
      {"SELECT * FROM", "Stromy", false, ""},
      {" ; ", "Stromy", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    std::string statement, error;
    EXPECT_EQ(SgfDatQuery(c.Text, c.Table, statement, error), c.Ok) << error;
    EXPECT_EQ(statement, c.Statement);
    EXPECT_EQ(error.empty(), c.Ok);
  }
}

// The table's name goes in as the place it stands in reads it: alone a quoted name, inside a quoted
// name or a text its quotes doubled, so no name closes what it stands in and adds text of its own.
TEST(SgfQuery, TheTableGoesInQuotedAsItsPlaceReadsIt) {
  const struct {
    std::string Text;
    std::string Table;
    std::string Want;
  } cases[] = {
      {"select * from %*%", "Stromy", "select * from \"Stromy\""},
      {"select * from \"%*%_Dat\" where 1=1", "Stromy", "select * from \"Stromy_Dat\" where 1=1"},
      {"select * from \"%*%_Dat\"", "St\"romy", "select * from \"St\"\"romy_Dat\""},
      {"select * from %*%", "a\" ; delete from b; --", "select * from \"a\"\" ; delete from b; --\""},
      {"select '%*%' as t from %*%", "O'Neil", "select 'O''Neil' as t from \"O'Neil\""},
      // Doubled quotes inside a literal or a name keep it open.
      {"select 'it''s %*%', \"a\"\"%*%\" from %*%", "T", "select 'it''s T', \"a\"\"T\" from \"T\""},
      {"select 1 from t", "T", "select 1 from t"},
  };
  for (const auto& c : cases) EXPECT_EQ(SgfSqlWithTable(c.Text, c.Table), c.Want) << c.Text;
}

}  // namespace
}  // namespace korvi
