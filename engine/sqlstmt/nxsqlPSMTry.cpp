// ASSERT TABLE, TRY ... CATCH and SIGNAL.

#include "engine/sqlstmt/nxsqlPSMTry.h"

#include <algorithm>
#include <memory>

#include "rtl/Format.h"

namespace korvi {

// ---- ASSERT TABLE ----------------------------------------------------------------------------------

void TnxSqlAssertion::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlAssertion*>(Source);
  if (!s || !nxSqlSameClass(this, Source)) RaiseNotCompatible(Source);
  FTableName1.Load(s->TableName1Str());
  FTableName2.Load(s->TableName2Str());
  FIgnoreOrder = s->FIgnoreOrder;
}

TnxSqlNode* TnxSqlAssertion::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlAssertion(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlAssertion::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlAssertion*>(ANode);
  return nxSqlSameText(TableName1Str(), s->TableName1Str()) && nxSqlSameText(TableName2Str(), s->TableName2Str()) &&
         FIgnoreOrder == s->FIgnoreOrder;
}

std::string TnxSqlAssertion::ToString() {
  return "ASSERT TABLE " + TableName1Str() + " = TABLE " + TableName2Str() + (FIgnoreOrder ? " IGNORE ORDER" : "");
}

void TnxSqlAssertion::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(TableName1Str());
  Stream.WriteLString(TableName2Str());
  Stream.WriteBool(FIgnoreOrder);
}

void TnxSqlAssertion::LoadFromStream(TnxSqlPSMReader& Stream) {
  FTableName1.Load(Stream.ReadLString());
  FTableName2.Load(Stream.ReadLString());
  FIgnoreOrder = Stream.ReadBool();
}

bool TnxSqlAssertion::RefersTo(const std::string& aTableName) {
  return nxSqlSameText(TableName1Str(), aTableName) || nxSqlSameText(TableName2Str(), aTableName);
}

namespace {

std::string AssertValueText(const TVariant& v) {
  if (v.IsNull() || v.IsEmpty()) return "<null>";
  try {
    return v.AsString();
  } catch (const Exception&) {
    return "<cannot convert to string>";
  }
}

using TAssertRow = std::vector<TVariant>;

std::vector<TAssertRow> AssertRowsOf(TnxSqlTableProxy* aTable) {
  std::vector<TAssertRow> rows;
  for (bool ok = aTable->First(); ok; ok = aTable->Next()) {
    TAssertRow r;
    for (std::int32_t i = 0; i < aTable->FieldCount(); ++i) r.push_back(aTable->FieldNC(i)->GetValue());
    rows.push_back(std::move(r));
  }
  return rows;
}

// Rows in the order of all their columns, nulls first: what IGNORE ORDER compares.
void AssertSortRows(std::vector<TAssertRow>& aRows, TnxSqlTableProxy* aTable) {
  std::stable_sort(aRows.begin(), aRows.end(), [aTable](const TAssertRow& a, const TAssertRow& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      bool an = a[i].IsNull() || a[i].IsEmpty(), bn = b[i].IsNull() || b[i].IsEmpty();
      if (an || bn) {
        if (an != bn) return an;
        continue;
      }
      TnxLocaleDescriptor* l = aTable->FieldNC(static_cast<std::int32_t>(i))->GetLocaleDesc();
      if (nxSqlCompareVariants(roL, a[i], b[i], l, l, false, false, true)) return true;
      if (nxSqlCompareVariants(roG, a[i], b[i], l, l, false, false, true)) return false;
    }
    return false;
  });
}

}  // namespace

TnxErrorCode TnxSqlAssertion::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                      std::int32_t&) {
  TnxSqlDatabaseProxy* db = FDatabase ? FDatabase : (Context ? Context->DatabaseProxy() : nullptr);
  if (!db) throw EnxInternalSQLException("ASSERT TABLE needs a database");
  std::unique_ptr<TnxSqlTableProxy> t1(db->TableByName(this, "", TableName1Str(), "", somReadOnly, false, ""));
  if (!t1) RaiseUnableToOpenTable(TableName1Str(), "");
  std::unique_ptr<TnxSqlTableProxy> t2(db->TableByName(this, "", TableName2Str(), "", somReadOnly, false, ""));
  if (!t2) RaiseUnableToOpenTable(TableName2Str(), "");
  if (t1->FieldCount() != t2->FieldCount()) throw EnxSqlTestException("Column counts differ");
  for (std::int32_t i = 0; i < t1->FieldCount(); ++i) {
    TnxSqlFieldProxy* f1 = t1->FieldNC(i);
    TnxSqlFieldProxy* f2 = t2->FieldNC(i);
    if (f1->Name() != f2->Name())
      throw EnxSqlTestException(Format("The names of column #%d differs (%s <> %s)", i, f1->Name(), f2->Name()));
    if (f1->GetType() != f2->GetType())
      throw EnxSqlTestException(Format("The type of column #%d (%s) differs", i, f1->Name()));
    if (f1->GetSize() != f2->GetSize())
      throw EnxSqlTestException(Format("The size of column #%d (%s) differs", i, f1->Name()));
  }
  std::vector<TAssertRow> rows1 = AssertRowsOf(t1.get());
  std::vector<TAssertRow> rows2 = AssertRowsOf(t2.get());
  if (FIgnoreOrder) {
    AssertSortRows(rows1, t1.get());
    AssertSortRows(rows2, t2.get());
  }
  for (std::size_t r = 0; r < std::min(rows1.size(), rows2.size()); ++r) {
    for (std::int32_t i = 0; i < t1->FieldCount(); ++i) {
      const TVariant& v1 = rows1[r][static_cast<std::size_t>(i)];
      const TVariant& v2 = rows2[r][static_cast<std::size_t>(i)];
      bool n1 = v1.IsNull() || v1.IsEmpty(), n2 = v2.IsNull() || v2.IsEmpty();
      if (n1 && n2) continue;
      if (!n1 && !n2 &&
          nxSqlCompareVariants(roEQ, v1, v2, t1->FieldNC(i)->GetLocaleDesc(), t2->FieldNC(i)->GetLocaleDesc(), false,
                               false, true))
        continue;
      throw EnxSqlTestException(Format("Value of field %d (%s) differs in row %d (%s vs %s)", i,
                                       t1->FieldNC(i)->Name(), static_cast<std::int64_t>(r + 1),
                                       AssertValueText(v1), AssertValueText(v2)));
    }
  }
  if (rows1.size() != rows2.size())
    throw EnxSqlTestException(Format("Number of rows differ. Table %s has %d rows whereas table %s has %d rows",
                                     TableName1Str(), static_cast<std::int64_t>(rows1.size()), TableName2Str(),
                                     static_cast<std::int64_t>(rows2.size())));
  return 0;
}

// ---- CATCH block -------------------------------------------------------------------------------------

TnxSqlCatchBlock::~TnxSqlCatchBlock() {
  delete FHandler;
  delete FCatchPhrase;
}

void TnxSqlCatchBlock::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCatchBlock*>(Source);
  if (!s) RaiseNotCompatible(Source);
  SetHandler(nxSqlCloneOf(s->FHandler, this));
  SetCatchPhrase(nxSqlCloneOf(s->FCatchPhrase, this));
}

TnxSqlNode* TnxSqlCatchBlock::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCatchBlock(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlCatchBlock::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlCatchBlock*>(ANode);
  return NodesIdentical(FCatchPhrase, s->FCatchPhrase) && NodesIdentical(FHandler, s->FHandler);
}

std::string TnxSqlCatchBlock::ToString() {
  return " CATCH " + (FCatchPhrase ? FCatchPhrase->ToString() : std::string()) + " " +
         (FHandler ? FHandler->ToString() : std::string());
}

void TnxSqlCatchBlock::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FCatchPhrase);
  nxSqlWriteOptNode(Stream, FHandler);
}

void TnxSqlCatchBlock::LoadFromStream(TnxSqlPSMReader& Stream) {
  SetCatchPhrase(nxSqlReadNodeOf<TnxSqlCondExp>(Stream, this));
  SetHandler(nxSqlReadOptNodeOf<TnxSqlStatementBlock>(Stream, this));
}

void TnxSqlCatchBlock::Unbind() {
  if (FHandler) FHandler->Unbind();
  if (FCatchPhrase) FCatchPhrase->Unbind();
}

// ---- TRY ---------------------------------------------------------------------------------------------------

TnxSqlTRY::~TnxSqlTRY() { Clear(); }

void TnxSqlTRY::Clear() {
  nxSqlFreeNodes(CatchBlocks);
  nxSqlReplace(FProtectedBlock, static_cast<TnxSqlStatementBlock*>(nullptr));
}

void TnxSqlTRY::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlTRY*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FProtectedBlock = nxSqlCloneOf(s->FProtectedBlock, this);
  nxSqlCloneNodes(s->CatchBlocks, this, CatchBlocks);
}

TnxSqlNode* TnxSqlTRY::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlTRY(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlTRY::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlTRY*>(ANode);
  return NodesIdentical(FProtectedBlock, s->FProtectedBlock) && nxSqlNodesEqual(CatchBlocks, s->CatchBlocks);
}

std::string TnxSqlTRY::ToString() {
  std::string s = "TRY " + (FProtectedBlock ? FProtectedBlock->ToString() : std::string());
  for (TnxSqlCatchBlock* c : CatchBlocks) s += c->ToString();
  return s + "END";
}

void TnxSqlTRY::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FProtectedBlock) FProtectedBlock->Traverse(Callback, UserData, IncludeNested);
  for (TnxSqlCatchBlock* c : CatchBlocks) c->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlTRY::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FProtectedBlock);
  nxSqlWriteNodes(Stream, CatchBlocks);
}

void TnxSqlTRY::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  FProtectedBlock = nxSqlReadNodeOf<TnxSqlStatementBlock>(Stream, this);
  nxSqlReadNodes(Stream, this, CatchBlocks);
}

void TnxSqlTRY::Bind(bool Prebinding, TnxSqlContext* Context) {
  for (TnxSqlCatchBlock* c : CatchBlocks)
    if (!c->FCatchPhrase || c->FCatchPhrase->GetType(Context) != nxtBoolean)
      throw EnxSqlTestException("CATCH phrases must be Boolean expressions");
}

void TnxSqlTRY::Unbind() {
  if (FProtectedBlock) FProtectedBlock->Unbind();
  for (TnxSqlCatchBlock* c : CatchBlocks) c->Unbind();
}

bool TnxSqlTRY::Simplify(TnxSqlContext* Context) {
  bool changed = FProtectedBlock && FProtectedBlock->Simplify(Context);
  for (TnxSqlCatchBlock* c : CatchBlocks) {
    if (c->FHandler && c->FHandler->Simplify(Context)) changed = true;
    if (c->FCatchPhrase && c->FCatchPhrase->Simplify(Context)) changed = true;
  }
  return changed;
}

bool TnxSqlTRY::RefersTo(const std::string& aTableName) {
  if (FProtectedBlock && FProtectedBlock->RefersTo(aTableName)) return true;
  for (TnxSqlCatchBlock* c : CatchBlocks) {
    if (c->FCatchPhrase && c->FCatchPhrase->RefersTo(aTableName)) return true;
    if (c->FHandler && c->FHandler->RefersTo(aTableName)) return true;
  }
  return false;
}

bool TnxSqlTRY::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  if (FProtectedBlock && FProtectedBlock->RefersTo2(aTableName, aColumnName)) return true;
  for (TnxSqlCatchBlock* c : CatchBlocks) {
    if (c->FCatchPhrase && c->FCatchPhrase->RefersTo2(aTableName, aColumnName)) return true;
    if (c->FHandler && c->FHandler->RefersTo2(aTableName, aColumnName)) return true;
  }
  return false;
}

namespace {
// Pushes a scope for the life of the guard, popping it on every path.
struct TTryScopeGuard {
  TTryScopeGuard(TnxSqlContext* aContext, TnxSqlExecScope& aScope) : Context(aContext) {
    Context->PushExecScope(aScope);
  }
  ~TTryScopeGuard() { Context->PopExecScope(false); }
  TnxSqlContext* Context;
};
}  // namespace

TnxErrorCode TnxSqlTRY::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  std::unique_ptr<TnxSqlContext> own;
  if (!Context) {
    own = std::make_unique<TnxSqlContext>(FDatabase, 0.0, nullptr);
    Context = own.get();
  }
  TnxErrorCode result = 0;
  std::exception_ptr caught;
  try {
    TnxSqlExecScope scope(estBlock);
    TTryScopeGuard guard(Context, scope);
    if (FProtectedBlock) {
      FProtectedBlock->SetDatabase(FDatabase);
      TnxErrorCode r = FProtectedBlock->Execute(Context, aLiveResult, aCursor, RecordsRead, RowsAffected);
      if (r != 0) throw EnxSqlTestException(r);
    }
    return 0;
  } catch (const EnxBaseException& e) {
    caught = std::current_exception();
    if (e.ErrorCode() == nxSqlSignalErrorCode) {
      Context->SetExceptionMessage(e.ProcessedErrorString());
    } else {
      Context->SetExceptionMessage(e.Message());
    }
    Context->SetExceptionErrorCode(e.ErrorCode());
  } catch (const Exception& e) {
    caught = std::current_exception();
    Context->SetExceptionMessage(e.Message());
    Context->SetExceptionErrorCode(0);
  }
  for (TnxSqlCatchBlock* c : CatchBlocks) {
    if (!c->FCatchPhrase || c->FCatchPhrase->AsBoolean(Context) != tsbTrue) continue;
    if (c->FHandler) {
      TnxSqlExecScope scope(estBlock);
      TTryScopeGuard guard(Context, scope);
      c->FHandler->SetDatabase(FDatabase);
      result = c->FHandler->Execute(Context, aLiveResult, aCursor, RecordsRead, RowsAffected);
    }
    return result;
  }
  std::rethrow_exception(caught);
}

// ---- SIGNAL -------------------------------------------------------------------------------------------------

void TnxSqlTHROW::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlTHROW*>(Source);
  if (!s) RaiseNotCompatible(Source);
  SetExceptionTextExp(nxSqlCloneOf(s->FExceptionTextExp, this));
}

TnxSqlNode* TnxSqlTHROW::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlTHROW(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlTHROW::Equals(TnxSqlNode* ANode) {
  return nxSqlSameClass(this, ANode) &&
         NodesIdentical(FExceptionTextExp, static_cast<TnxSqlTHROW*>(ANode)->FExceptionTextExp);
}

std::string TnxSqlTHROW::ToString() {
  return "SIGNAL " + (FExceptionTextExp ? FExceptionTextExp->ToString() : std::string());
}

void TnxSqlTHROW::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FExceptionTextExp) FExceptionTextExp->Traverse(Callback, UserData, IncludeNested);
}

TnxErrorCode TnxSqlTHROW::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                  std::int32_t&) {
  TVariant v = FExceptionTextExp ? FExceptionTextExp->GetValue(Context) : TVariant::Null();
  throw EnxSqlSignalException(nxSqlSignalErrorCode, v.IsNull() ? std::string() : v.AsString());
}

}  // namespace korvi
