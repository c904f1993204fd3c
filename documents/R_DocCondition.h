#pragma once
// A condition over the heads of a document store, put together from typed parts only: the field
// is one of the heads' own, a number is a number, a time a timestamp and a text a literal (its
// apostrophes doubled, its LIKE wildcards escaped). The readings that join a store with other
// tables take nothing else, so no outside text ever becomes SQL.

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/DateTime.h"

namespace korvi {

class TDocHeadCondition {
public:
  // Every head ("(True)").
  TDocHeadCondition() = default;

  // Field in (Numbers...); an empty list matches no head.
  TDocHeadCondition& In(const std::string& Field, const std::vector<std::int32_t>& Numbers);
  // Field Op Value, Op one of "=", "<", "<=", ">", ">=", "<>".
  TDocHeadCondition& Compare(const std::string& Field, const std::string& Op, std::int64_t Value);
  TDocHeadCondition& CompareTime(const std::string& Field, const std::string& Op, TDateTime Value);
  // Field like Before + Text + After ignoring letter case; Before and After are the pattern's own
  // ("%" or nothing), Text is matched as it stands.
  TDocHeadCondition& Like(const std::string& Field, const std::string& Before, const std::string& Text,
                          const std::string& After);

  // "(True)" and one "and(...)" part per part added, the fields named with Alias ("" none).
  std::string Sql(const std::string& Alias) const;
  bool Empty() const { return FParts.empty(); }

private:
  struct TPart {
    std::string Field;
    std::string Rest;  // the part behind the field, already made of literals
  };
  void Add(const std::string& Field, std::string Rest);
  std::vector<TPart> FParts;
};

// A LIKE operand: Text between Before and After, apostrophes doubled and the wildcards "%" and
// "_" of the text itself escaped, with the ESCAPE clause when one was.
std::string DocLikePattern(const std::string& Before, const std::string& Text, const std::string& After);

}  // namespace korvi
