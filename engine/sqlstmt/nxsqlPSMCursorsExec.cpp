// OPEN, FETCH and CLOSE of the cursor variables that DECLARE ... CURSOR FOR defines.

#include "engine/sqlstmt/nxsqlPSMCursors.h"
#include "engine/sqlstmt/nxsqlPSMRoutines.h"
#include "rtl/Format.h"

namespace korvi {

namespace {
bool CursorIsIntegerType(TnxFieldType t) {
  return t == nxtByte || t == nxtWord16 || t == nxtWord32 || t == nxtInt8 || t == nxtInt16 || t == nxtInt32 ||
         t == nxtInt64 || t == nxtAutoInc;
}
}  // namespace

TnxSqlParmDef* TnxSqlCursorStatement::CursorVariable(TnxSqlContext* Context) {
  if (!Context) throw EnxSqlPSMException("Cursor statements need a context");
  const std::string name = CursorNameStr();
  TnxSqlLocalDefinition* def = nullptr;
  if (!Context->LookUpLocal(name, def) || !def) throw EnxSqlException(Format("Cursor %s is not defined", name));
  auto* p = dynamic_cast<TnxSqlParmDef*>(def);
  if (!p || !p->FCursorSelect) throw EnxSqlException(Format("Cursor variable expected in line %d: %s", SourceLine(), name));
  return p;
}

TnxErrorCode TnxSqlOpenStatement::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                          std::int32_t&) {
  TnxSqlParmDef* v = CursorVariable(Context);
  if (v->CursorTable) throw EnxSqlException("Cursor is already open");
  TnxSqlSELECT* sel = v->FCursorSelect;
  sel->Unbind();
  // Every OPEN reads the rows afresh, also within one statement.
  ++Context->ContextID;
  v->CursorTable = sel->GetResultTable(Context, true);
  v->CursorFetched = false;
  Context->FetchStatus = 0;
  return 0;
}

TnxErrorCode TnxSqlCloseStatement::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                           std::int32_t&) {
  TnxSqlParmDef* v = CursorVariable(Context);
  if (!v->CursorTable) throw EnxSqlException("Cursor is already closed");
  v->CursorTable = nullptr;
  v->CursorFetched = false;
  Context->FetchStatus = -1;
  return 0;
}

TnxErrorCode TnxSqlFetchStatement::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                           std::int32_t&) {
  TnxSqlParmDef* v = CursorVariable(Context);
  TnxSqlTableProxy* t = v->CursorTable;
  if (!t) throw EnxSqlException("Cursor is not open");
  auto offset = [&](const char* aWhat) -> std::int64_t {
    if (!FPosExpr || !CursorIsIntegerType(FPosExpr->GetType(Context)))
      throw EnxSqlPSMException(Format("Integer expression as argument to FETCH %s", std::string(aWhat)));
    const TVariant n = FPosExpr->GetValue(Context);
    return n.IsNull() || n.IsEmpty() ? 0 : n.AsInt64();
  };
  bool found = false;
  switch (FPosition) {
    case fpCurrent: found = v->CursorFetched; break;
    case fpNext:
      found = v->CursorFetched ? t->Next() : t->First();
      v->CursorFetched = true;
      break;
    case fpPrior: found = v->CursorFetched && t->Prior(); break;
    case fpFirst:
      found = t->First();
      v->CursorFetched = true;
      break;
    case fpLast:
      found = t->Last();
      v->CursorFetched = true;
      break;
    case fpAbsolute: {
      const std::int64_t n = offset("ABSOLUTE");
      if (n > 0) {
        found = t->First();
        for (std::int64_t i = 1; i < n && found; ++i) found = t->Next();
      } else if (n < 0) {
        found = t->Last();
        for (std::int64_t i = 1; i < -n && found; ++i) found = t->Prior();
      }
      if (found) v->CursorFetched = true;
      break;
    }
    case fpRelative: {
      const std::int64_t n = offset("RELATIVE");
      if (n > 0) {
        std::int64_t steps = n;
        found = true;
        if (!v->CursorFetched) {
          found = t->First();
          --steps;
        }
        for (; steps > 0 && found; --steps) found = t->Next();
      } else if (v->CursorFetched) {
        found = true;
        for (std::int64_t i = 0; i < -n && found; ++i) found = t->Prior();
      }
      if (found) v->CursorFetched = true;
      break;
    }
  }
  if (found) {
    if (static_cast<std::size_t>(t->VisibleFieldCount()) < FTargets.size())
      throw EnxSqlException("Too many fields specified in FETCH (more than source cursor has)");
    for (std::size_t i = 0; i < FTargets.size(); ++i)
      Context->SetValue(nxSqlUnquote(FTargets[i]), t->FieldC(static_cast<std::int32_t>(i))->GetValue(), nullptr);
  }
  Context->FetchStatus = found ? 0 : 1;
  return 0;
}

}  // namespace korvi
