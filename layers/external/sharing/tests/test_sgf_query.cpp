// The graphic file's table put in the place of "%*%" in an attribute-table entry's query.

#include <gtest/gtest.h>

#include "layers/external/sharing/R_SgfQuery.h"

namespace korvi {
namespace {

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
