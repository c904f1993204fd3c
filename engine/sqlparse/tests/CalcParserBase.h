#pragma once
// The state of a small arithmetic parser that checks the grammar generator's builders: the
// generated class derives from this base, and its actions use what it offers.

#include <cstdint>
#include <string>

#include "engine/sqlparse/nxsqlParserBase.h"
#include "engine/sqlparse/nxsqlTokenizer.h"

namespace korvi {

class TCalcParserBase : public TBaseParser {
public:
  using TBaseParser::TBaseParser;
  std::string TokenName(int aIndex) const override { return nxSqlTokenName(aIndex); }

protected:
  int FCalls = 0;  // function calls built, to see that actions run once per matched call
};

}  // namespace korvi
