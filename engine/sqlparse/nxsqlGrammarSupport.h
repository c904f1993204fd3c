#pragma once
// What the generated parsers share beside the parser base: the description of the grammar's
// decisions (for reports of what a corpus reaches) and the visitor of the walk, which replays the
// decision codes of a successful recognition the way the building pass does, without building.

#include <cstdint>

#include "engine/sqlparse/nxsqlParserBase.h"

namespace korvi {

// One decision point of a grammar: a choice between alternatives, an optional part or a
// repetition. Outcomes: a choice's alternatives in written order; an option's "absent" (0) and
// "present" (1); a repetition's "no more" (0) and "once more" (1).
struct TGrammarDecision {
  int Rule;             // the rule it belongs to
  char Kind;            // '|' choice, '[' option, '{' repetition
  int Outcomes;
  const char* const* Texts;  // per outcome: the grammar text it stands for
  int Line;             // line of the grammar description
};

class TnxGrammarVisitor {
public:
  virtual ~TnxGrammarVisitor() = default;
  virtual void EnterRule(int aRule, int aTokenIndex) {}
  virtual void LeaveRule(int aRule, int aTokenIndex) {}
  virtual void Token(int aTokenIndex) {}
  virtual void Decision(int aDecision, int aOutcome) {}
};

}  // namespace korvi
