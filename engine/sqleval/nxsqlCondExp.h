#pragma once
// The value and condition expressions of the SQL evaluation in one include: value routines,
// expression nodes, literals, conditions and predicates, scalar functions and aggregates.

#include "engine/sqleval/nxsqlCondExpAggregates.h"
#include "engine/sqleval/nxsqlCondExpCond.h"
#include "engine/sqleval/nxsqlCondExpContains.h"
#include "engine/sqleval/nxsqlCondExpExpr.h"
#include "engine/sqleval/nxsqlCondExpFunctions.h"
#include "engine/sqleval/nxsqlCondExpLiterals.h"
#include "engine/sqleval/nxsqlCondExpNode.h"
#include "engine/sqleval/nxsqlCondExpPredicates.h"
#include "engine/sqleval/nxsqlCondExpValues.h"

namespace korvi {

// Registers every node class of the expressions with the stored-routine stream (done once; safe to
// call again), together with the runtime's own node classes.
void nxSqlRegisterCondExpNodes();

}  // namespace korvi
