#include <algorithm>
#include <mutex>
#include <optional>

#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqleval/nxsqlTableExpSubquery.h"
#include "engine/sqleval/nxsqlTableExpUtil.h"
#include "rtl/Format.h"

namespace korvi {

TnxSqlTableExp::TnxSqlTableExp(TnxSqlNode* AParent) : TnxSqlColumnListOwner(AParent) {}

TnxSqlTableExp::~TnxSqlTableExp() {
  Unbind();
  Clear();
}

void TnxSqlTableExp::Clear() {
  delete FOperand;
  FOperand = nullptr;
  for (TTerm& t : FTerms) delete t.Operand;
  FTerms.clear();
  delete FOrderList;
  FOrderList = nullptr;
}

namespace {
bool IsOperandClass(TnxSqlNode* aNode) {
  return dynamic_cast<TnxSqlSELECT*>(aNode) || dynamic_cast<TnxSqlTableExp*>(aNode) ||
         dynamic_cast<TnxSqlJoinTableExp*>(aNode);
}
}  // namespace

void TnxSqlTableExp::SetOperand(TnxSqlNode* v) {
  if (v == FOperand) return;
  if (v && !IsOperandClass(v)) nxSqlRaiseInvalidCast(v);
  delete FOperand;
  FOperand = v;
  if (v) v->SetParent(this);
}

TnxSqlNode* TnxSqlTableExp::ReleaseOperand() {
  TnxSqlNode* n = FOperand;
  FOperand = nullptr;
  return n;
}

void TnxSqlTableExp::AddTerm(TnxSqlSetOperator aOp, bool aAll, TnxSqlNode* aOperand) {
  if (!aOperand || !IsOperandClass(aOperand)) nxSqlRaiseInvalidCast(aOperand);
  aOperand->SetParent(this);
  FTerms.push_back({aOp, aAll, aOperand});
}

TnxSqlOrderList* TnxSqlTableExp::ReleaseOrderList() {
  TnxSqlOrderList* l = FOrderList;
  FOrderList = nullptr;
  return l;
}

bool TnxSqlTableExp::IsIntersection() const {
  if (FTerms.empty()) return false;
  for (const TTerm& t : FTerms)
    if (t.Op != soIntersect) return false;
  return true;
}

void TnxSqlTableExp::SetOrderList(TnxSqlOrderList* v) {
  if (v == FOrderList) return;
  delete FOrderList;
  FOrderList = v;
  if (v) v->SetParent(this);
}

TnxSqlRowSource* TnxSqlTableExp::SourceOf(TnxSqlNode* aOperand) const {
  if (auto* s = dynamic_cast<TnxSqlSELECT*>(aOperand)) return s;
  if (auto* t = dynamic_cast<TnxSqlTableExp*>(aOperand)) return t;
  return static_cast<TnxSqlJoinTableExp*>(aOperand);
}

namespace {
void BindOperand(TnxSqlNode* aOperand, TnxSqlContext* Context) {
  if (auto* s = dynamic_cast<TnxSqlSELECT*>(aOperand)) s->Bind(false, Context);
  else if (auto* t = dynamic_cast<TnxSqlTableExp*>(aOperand)) t->Bind(false, Context);
  else if (auto* j = dynamic_cast<TnxSqlJoinTableExp*>(aOperand)) j->Bind(Context);
}
}  // namespace

void TnxSqlTableExp::Unbind() {
  FResultTable.reset();
  FColumnList.Clear();
  if (auto* s = dynamic_cast<TnxSqlSELECT*>(FOperand)) s->Unbind();
  else if (auto* t = dynamic_cast<TnxSqlTableExp*>(FOperand)) t->Unbind();
  else if (auto* j = dynamic_cast<TnxSqlJoinTableExp*>(FOperand)) j->Unbind();
  for (TTerm& term : FTerms) {
    if (auto* s = dynamic_cast<TnxSqlSELECT*>(term.Operand)) s->Unbind();
    else if (auto* t = dynamic_cast<TnxSqlTableExp*>(term.Operand)) t->Unbind();
    else if (auto* j = dynamic_cast<TnxSqlJoinTableExp*>(term.Operand)) j->Unbind();
  }
  FBound = false;
  FLastContextID = -1;
  FLastGeneration = -1;
  FLastRecordsRead = -1;
}

void TnxSqlTableExp::Bind(bool, TnxSqlContext* Context) {
  if (FBound) return;
  // A table function's columns are known only by running it: a statement that reads one is bound
  // when it runs, not when it is prepared (the function may not exist yet, or change data).
  if (Context && Context->Preparing) {
    auto* root = nxSqlNodeAs<TnxSqlStatementBlock>(Parent());
    // A text built without any table function has none to search for.
    auto* block = dynamic_cast<TnxSqlBlock*>(root);
    if (root && !(block && block->NoTableFunctionItems) && nxSqlReadsTableFunction(this)) return;
    // A script may make a temporary table that a later statement of it reads: that statement is
    // bound when it runs, after the table is made (a table still missing then fails there).
    if (block && block->StatementList().size() > 1 && nxSqlReadsTemporaryTableNotMade(this)) return;
  }
  if (!FOperand) throw EnxInternalSQLException("A query expression needs an operand");
  if (!FDatabase) FDatabase = nxSqlDatabaseOf(this);
  BindOperand(FOperand, Context);
  for (TTerm& t : FTerms) BindOperand(t.Operand, Context);
  // A lone SELECT or nested expression answers with its own table; a combination, an ORDER BY of
  // its own or a join makes a table here with the first operand's column names.
  if (!FTerms.empty() || FOrderList || nxSqlNodeAs<TnxSqlJoinTableExp>(FOperand)) {
    TnxSqlTableProxy* first = SourceOf(FOperand)->GetResultTable(Context, false);
    std::unique_ptr<TnxSqlFieldDefList> defs = first->ExtractFieldDef();
    for (TTerm& t : FTerms) {
      TnxSqlTableProxy* other = SourceOf(t.Operand)->GetResultTable(Context, false);
      std::unique_ptr<TnxSqlFieldDefList> o = other->ExtractFieldDef();
      if (o->Count() != defs->Count())
        throw EnxInternalSQLException(
            Format("Column number mismatch in UNION/EXCEPT/INTERCEPT statement:\"%s\"", ToString()));
      defs->CoerceTypes(*o);
    }
    // EXCEPT compares whole rows: a large object has no order or equality to compare by.
    for (const TTerm& t : FTerms) {
      if (t.Op != soExcept) continue;
      for (std::int32_t i = 0; i < defs->Count(); ++i) {
        const TnxFieldType ft = defs->GetField(i)->fdType;
        if (ft == nxtBlob || ft == nxtBlobMemo || ft == nxtBlobGraphic || ft == nxtBlobWideMemo)
          throw EnxSqlException(
              Format("All columns participating in an EXCEPT statement must be sortable (%s)", defs->GetField(i)->fdName));
      }
      break;
    }
    // Read in the order the rows were written: nothing seeks in it by key. Made only when its
    // cursor is first needed: a result held in memory (HoldCombined) and read forwards makes none.
    FResultTable.reset(FDatabase->CreateResultTableOnDemand(nullptr, *defs));
  }
  FColumnList.Clear();
  TnxSqlTableProxy* shape = FResultTable ? FResultTable.get() : SourceOf(FOperand)->GetResultTable(Context, false);
  for (std::int32_t i = 0; i < shape->FieldCount(); ++i) FColumnList.AddColumn(shape->FieldNC(i)->Name(), nullptr);
  FBound = true;
}

TnxSqlTableProxy* TnxSqlTableExp::GetResultTable(TnxSqlContext* Context, bool aNeedData) {
  Bind(!aNeedData, Context);
  if (!FResultTable) return SourceOf(FOperand)->GetResultTable(Context, aNeedData);
  if (!aNeedData) return FResultTable.get();
  if (Context && FLastContextID == Context->ContextID && FLastGeneration == Context->Generation &&
      FLastRecordsRead == Context->RecordsRead)
    return FResultTable.get();
  std::int32_t columns = FResultTable->FieldCount();
  std::vector<TnxSqlColumnCompare> cmp;
  for (std::int32_t i = 0; i < columns; ++i) cmp.push_back(nxSqlColumnCompareOf(FResultTable->FieldNC(i)->GetLocaleDesc()));
  if (CombineRecords(Context, cmp)) {
    FLastContextID = Context->ContextID;
    FLastGeneration = Context->Generation;
    FLastRecordsRead = Context->RecordsRead;
    return FResultTable.get();
  }
  // The operands' results are read, never changed: a result cached by an operand stays as it was.
  // A SELECT gives its rows without making a table of them.
  auto rowsOf = [&](TnxSqlNode* aOperand) {
    if (auto* s = dynamic_cast<TnxSqlSELECT*>(aOperand)) return s->GetRows(Context);
    return nxSqlReadRows(SourceOf(aOperand)->GetResultTable(Context, true), columns);
  };
  TnxSqlRows rows = rowsOf(FOperand);
  for (TTerm& t : FTerms) {
    TnxSqlRows right = rowsOf(t.Operand);
    rows = nxSqlCombineRows(t.Op, t.All, std::move(rows), right, cmp);
  }
  if (FOrderList) {
    std::vector<TnxSqlSortKey> keys;
    for (std::int32_t i = 0; i < FOrderList->Count(); ++i) {
      TnxSqlOrderItem* item = FOrderList->Item(i);
      TnxSqlSortKey k;
      k.Descending = item->FDescending;
      k.IgnoreCase = item->FIgnoreCase;
      k.Nulls = item->FNullBehaviour;
      if (item->Column()) {
        TnxSqlFieldProxy* f = FResultTable->FieldByName(nxSqlUnquote(item->Column()->FFieldName));
        if (!f) RaiseUnknownColumn(item->Column()->QualifiedName());
        k.Column = f->Index();
      } else {
        if (item->FIndex < 1 || item->FIndex > columns)
          throw EnxInternalSQLException(Format("Column index in ORDER BY out of range: %d", item->FIndex));
        k.Column = item->FIndex - 1;
      }
      k.Compare = cmp[static_cast<std::size_t>(k.Column)];
      item->FCollation.ApplyTo(k.Compare.Locale, k.Compare.Flags);
      keys.push_back(k);
    }
    nxSqlSortRows(rows, keys);
  }
  nxSqlWriteRows(FResultTable.get(), rows, FOrderList != nullptr);
  FLastContextID = Context ? Context->ContextID : -1;
  FLastGeneration = Context ? Context->Generation : -1;
  FLastRecordsRead = Context ? Context->RecordsRead : -1;
  return FResultTable.get();
}

namespace {
// A combined result of at most this many bytes of records is held in memory instead of written
// into its table, as a query's own result is: the table lives in the engine's cache, which may hand
// it to the temporary store, while rows held here stay in the process.
constexpr std::size_t kHeldCombinedBytes = std::size_t(4) << 20;

// The records a combination made, handed to its result table as they lie.
class TCombinedHeldRecords final : public TnxSqlTableProxy::THeldRecords {
public:
  explicit TCombinedHeldRecords(std::unique_ptr<TnxSqlRecordBlocks> aRecords) : FRecords(std::move(aRecords)) {}
  std::size_t Count() const override { return FRecords->Count(); }
  const std::uint8_t* At(std::size_t i) const override { return FRecords->At(i); }
  void WriteInto(TnxSqlTableProxy* aTable) override { nxSqlWriteRecords(aTable, *FRecords, true); }

private:
  std::unique_ptr<TnxSqlRecordBlocks> FRecords;
};

// Gives the result table its records: held when it was never written (rows it only held were
// never written) and they are few enough, else written into it.
void HoldCombined(TnxSqlTableProxy* aTable, std::unique_ptr<TnxSqlRecordBlocks> aRecords) {
  aTable->Empty();
  const bool fresh = !aTable->TableMade();
  const std::size_t len = aRecords->RecordLen();
  if (fresh && aRecords->Count() <= kHeldCombinedBytes / len && aTable->CanHoldRecords() &&
      len == static_cast<std::size_t>(aTable->RecordLen())) {
    aTable->HoldRecords(std::make_unique<TCombinedHeldRecords>(std::move(aRecords)));
    return;
  }
  nxSqlWriteRecords(aTable, *aRecords, true);
}

// About how many rows an operand gives: the records of its only table (a filter keeps fewer);
// nothing known for a join.
std::size_t ExpectedRows(TnxSqlSELECT* aOperand) {
  TnxSqlTableRefList* refs = aOperand->TableRefList();
  if (!refs || refs->Count() != 1 || !refs->Item(0)->ResultTable()) return 0;
  return refs->Item(0)->ResultTable()->GetRecordCount();
}
}  // namespace

bool TnxSqlTableExp::CombineRecords(TnxSqlContext* Context, const std::vector<TnxSqlColumnCompare>& aCompare) {
  if (FOrderList || FTerms.empty() || !Context) return false;
  std::vector<TnxSqlSELECT*> operands{dynamic_cast<TnxSqlSELECT*>(FOperand)};
  for (TTerm& t : FTerms) operands.push_back(dynamic_cast<TnxSqlSELECT*>(t.Operand));
  std::vector<TnxSqlByteKeyKind> kinds;
  for (TnxSqlSELECT* s : operands)
    if (!s || !s->CanProduceKeyed(Context, FResultTable.get(), aCompare, kinds)) return false;
  const std::size_t len = static_cast<std::size_t>(FResultTable->RecordLen());
  TnxSqlTableProxy* target = FResultTable.get();
  bool unions = true;
  for (const TTerm& t : FTerms) unions = unions && t.Op == soUnion && !t.All;
  if (unions) {
    // Only UNIONs without ALL: the first row of every key, in the operands' order, made while read.
    // Sized for the largest operand and half of the others: a table sized for their sum would be
    // probed over twice the memory when they overlap much, and one sized for the largest alone
    // grows (every key placed again, in a new table) when they overlap little.
    std::size_t largest = 0, sum = 0;
    for (TnxSqlSELECT* s : operands) {
      largest = std::max(largest, ExpectedRows(s));
      sum += ExpectedRows(s);
    }
    const std::size_t expected = largest + (sum - largest) / 2;
    TnxSqlKeySet seen(expected);
    auto out = std::make_unique<TnxSqlRecordBlocks>(len);
    TnxSqlKeyedBatch batch(len);
    const TnxSqlKeySet* sets[] = {&seen};
    auto flush = [&] {
      batch.Prefetch(sets);
      for (std::size_t i = 0; i < batch.Count(); ++i)
        if (seen.Add(batch.Key(i), batch.Hash(i))) out->Add(batch.Record(i));
      batch.Clear();
    };
    for (TnxSqlSELECT* s : operands)
      s->ProduceKeyed(
          Context, target, aCompare, kinds,
          [&](const std::string& aKey) {
            batch.AddKey(aKey);
            return true;
          },
          [&](const std::uint8_t* aRec) {
            batch.AddRecord(aRec);
            if (batch.Full()) flush();
          });
    flush();
    HoldCombined(target, std::move(out));
    return true;
  }
  bool filters = true;
  for (const TTerm& t : FTerms) filters = filters && t.Op != soUnion && !t.All;
  if (filters) {
    // Only EXCEPTs and INTERSECTs without ALL: the result is every row (with an INTERSECT the
    // first row of every key) of the first operand that the keys of each later one let pass
    // (absent for EXCEPT, present for INTERSECT). Those keys are gathered first, so the first
    // operand's rows are kept or dropped as they are made, and no other row is held.
    bool intersects = false;
    for (const TTerm& t : FTerms) intersects = intersects || t.Op == soIntersect;
    std::vector<std::unique_ptr<TnxSqlKeySet>> later;
    TnxSqlKeyedBatch batch(len);
    for (std::size_t i = 1; i < operands.size(); ++i) {
      later.push_back(std::make_unique<TnxSqlKeySet>(ExpectedRows(operands[i])));
      TnxSqlKeySet& set = *later.back();
      const TnxSqlKeySet* sets[] = {&set};
      auto flush = [&] {
        batch.Prefetch(sets);
        for (std::size_t k = 0; k < batch.Count(); ++k) set.Add(batch.Key(k), batch.Hash(k));
        batch.Clear();
      };
      operands[i]->ProduceKeyed(
          Context, target, aCompare, kinds,
          [&](const std::string& aKey) {
            batch.AddKey(aKey);
            if (batch.Full()) flush();
            return false;
          },
          [](const std::uint8_t*) {});
      flush();
    }
    // The keys already given, against a first operand's duplicates: only an INTERSECT drops them
    // (EXCEPT keeps them, see the dialect), and no more keys pass than an INTERSECT's operand has.
    // A set made for nothing, or sized for the whole first operand, is megabytes of memory wiped.
    std::optional<TnxSqlKeySet> seen;
    if (intersects) {
      std::size_t passing = ExpectedRows(operands.front());
      for (std::size_t i = 0; i < later.size(); ++i)
        if (FTerms[i].Op == soIntersect && (passing == 0 || later[i]->Count() < passing)) passing = later[i]->Count();
      seen.emplace(passing);
    }
    auto out = std::make_unique<TnxSqlRecordBlocks>(len);
    // Every row of the first operand is made and kept or dropped by the batch.
    std::vector<const TnxSqlKeySet*> sets;
    for (const auto& set : later) sets.push_back(set.get());
    if (seen) sets.push_back(&*seen);
    auto flush = [&] {
      batch.Prefetch(sets);
      for (std::size_t k = 0; k < batch.Count(); ++k) {
        bool keep = true;
        for (std::size_t i = 0; i < later.size() && keep; ++i)
          keep = later[i]->Contains(batch.Key(k), batch.Hash(k)) == (FTerms[i].Op == soIntersect);
        if (keep && (!seen || seen->Add(batch.Key(k), batch.Hash(k)))) out->Add(batch.Record(k));
      }
      batch.Clear();
    };
    operands.front()->ProduceKeyed(
        Context, target, aCompare, kinds,
        [&](const std::string& aKey) {
          batch.AddKey(aKey);
          return true;
        },
        [&](const std::uint8_t* aRec) {
          batch.AddRecord(aRec);
          if (batch.Full()) flush();
        });
    flush();
    HoldCombined(target, std::move(out));
    return true;
  }
  // Every operand's records stay where they were made until the result is written. EXCEPT and
  // INTERSECT keep left rows only: their right operands give keys alone.
  std::vector<std::unique_ptr<TnxSqlRecordBlocks>> records;
  TnxSqlKeyArena keys;
  auto rowsOf = [&](TnxSqlSELECT* s, bool aRecords) {
    TnxSqlKeyedRows rows;
    std::string_view kept;
    if (!aRecords) {
      s->ProduceKeyed(
          Context, target, aCompare, kinds,
          [&](const std::string& aKey) {
            kept = keys.Add(aKey);
            rows.push_back({nullptr, kept, nxSqlByteKeyHash(kept)});
            return false;
          },
          [](const std::uint8_t*) {});
      return rows;
    }
    records.push_back(std::make_unique<TnxSqlRecordBlocks>(len));
    TnxSqlRecordBlocks& blocks = *records.back();
    s->ProduceKeyed(
        Context, target, aCompare, kinds,
        [&](const std::string& aKey) {
          kept = keys.Add(aKey);
          return true;
        },
        [&](const std::uint8_t* aRec) {
          blocks.Add(aRec);
          rows.push_back({blocks.At(blocks.Count() - 1), kept, nxSqlByteKeyHash(kept)});
        });
    return rows;
  };
  TnxSqlKeyedRows rows = rowsOf(operands.front(), true);
  for (std::size_t i = 0; i < FTerms.size(); ++i) {
    TnxSqlKeyedRows right = rowsOf(operands[i + 1], FTerms[i].Op == soUnion);
    rows = nxSqlCombineKeyed(FTerms[i].Op, FTerms[i].All, std::move(rows), right);
  }
  nxSqlWriteKeyedRecords(target, rows);
  return true;
}

TnxErrorCode TnxSqlTableExp::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                     std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  Bind(false, Context);
  if (!FResultTable) {
    if (auto* s = dynamic_cast<TnxSqlSELECT*>(FOperand))
      return s->Execute(Context, aLiveResult, aCursor, RecordsRead, RowsAffected);
    return static_cast<TnxSqlTableExp*>(FOperand)->Execute(Context, aLiveResult, aCursor, RecordsRead, RowsAffected);
  }
  std::int64_t before = Context ? Context->RecordsRead : 0;
  TnxSqlTableProxy* t = GetResultTable(Context, true);
  aLiveResult = false;
  if (aCursor) TnxAbstractServerObject::Close(aCursor);
  aCursor = t->Cursor();
  t->SetLeaveCursorOpen(true);
  FResultTable.reset();
  FBound = false;
  std::int64_t read = static_cast<std::int64_t>(RecordsRead) + (Context ? Context->RecordsRead - before : 0);
  RecordsRead = static_cast<std::int32_t>(std::min<std::int64_t>(read, 2147483647));
  return 0;
}

void TnxSqlTableExp::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlTableExp*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Unbind();
  Clear();
  if (s->FOperand) SetOperand(s->FOperand->Clone(this));
  for (const TTerm& t : s->FTerms) AddTerm(t.Op, t.All, t.Operand->Clone(this));
  SetOrderList(nxSqlCloneOf(s->FOrderList, this));
}

TnxSqlNode* TnxSqlTableExp::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlTableExp(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlTableExp::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlTableExp*>(ANode);
  if (!s || s->FTerms.size() != FTerms.size() || !NodesIdentical(FOperand, s->FOperand)) return false;
  for (std::size_t i = 0; i < FTerms.size(); ++i)
    if (FTerms[i].Op != s->FTerms[i].Op || FTerms[i].All != s->FTerms[i].All ||
        !NodesIdentical(FTerms[i].Operand, s->FTerms[i].Operand))
      return false;
  return NodesIdentical(FOrderList, s->FOrderList);
}

std::string TnxSqlTableExp::ToString() {
  // An operand query is parenthesised, except INTERSECT operands of a UNION or EXCEPT: INTERSECT
  // binds first, so that the text reads back as the same tree (and an ORDER BY after the last
  // operand can follow it).
  const bool unionOrExcept = !FTerms.empty() && FTerms.front().Op != soIntersect;
  auto text = [unionOrExcept](TnxSqlNode* n) {
    std::string s = n ? n->ToString() : std::string();
    auto* q = dynamic_cast<TnxSqlTableExp*>(n);
    if (!q) return s;
    if (unionOrExcept && q->IsIntersection() && !q->OrderList() && !dynamic_cast<TnxSqlTableExp*>(q->Operand()))
      return s;
    return "(" + s + ")";
  };
  std::string s = text(FOperand);
  for (const TTerm& t : FTerms) {
    s += t.Op == soUnion ? " UNION" : t.Op == soExcept ? " EXCEPT" : " INTERSECT";
    if (t.All) s += " ALL";
    s += " " + text(t.Operand);
  }
  if (FOrderList) s += FOrderList->OrderByText();
  return s;
}

void TnxSqlTableExp::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FOperand) FOperand->Traverse(Callback, UserData, IncludeNested);
  for (TTerm& t : FTerms) t.Operand->Traverse(Callback, UserData, IncludeNested);
  if (FOrderList) FOrderList->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlTableExp::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FOperand);
  Stream.WriteInt(static_cast<std::int32_t>(FTerms.size()));
  for (const TTerm& t : FTerms) {
    Stream.WriteByte(t.Op);
    Stream.WriteBool(t.All);
    Stream.WriteNode(t.Operand);
  }
  nxSqlWriteOptNode(Stream, FOrderList);
}

void TnxSqlTableExp::LoadFromStream(TnxSqlPSMReader& Stream) {
  Unbind();
  Clear();
  TnxSqlNode* op = Stream.ReadNode(this);
  if (!op || !IsOperandClass(op)) {
    TnxSqlNode* bad = op;
    if (!bad) throw EnxInternalSQLException("Stored-routine stream: node expected");
    nxSqlRaiseInvalidCast(bad);
  }
  SetOperand(op);
  std::int32_t n = nxSqlReadCount(Stream);
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint8_t o = Stream.ReadByte();
    if (o > soIntersect) throw EnxInternalSQLException("Stored-routine stream: invalid set operator");
    bool all = Stream.ReadBool();
    TnxSqlNode* operand = Stream.ReadNode(this);
    if (!operand) throw EnxInternalSQLException("Stored-routine stream: node expected");
    if (!IsOperandClass(operand)) nxSqlRaiseInvalidCast(operand);
    AddTerm(static_cast<TnxSqlSetOperator>(o), all, operand);
  }
  SetOrderList(nxSqlReadOptNodeOf<TnxSqlOrderList>(Stream, this));
}

void nxSqlRegisterTableExpNodes() {
  static std::once_flag once;
  std::call_once(once, [] {
    nxSqlRegisterCondExpNodes();
    nxSqlRegisterNode<TnxSqlSelection>();
    nxSqlRegisterNode<TnxSqlSelectionList>();
    nxSqlRegisterNode<TnxSqlOrderColumn>();
    nxSqlRegisterNode<TnxSqlOrderItem>();
    nxSqlRegisterNode<TnxSqlOrderList>();
    nxSqlRegisterNode<TnxSqlGroupColumnList>();
    nxSqlRegisterNode<TnxSqlUsingList>();
    nxSqlRegisterNode<TnxSqlTableRef>();
    nxSqlRegisterNode<TnxSqlTableRefList>();
    nxSqlRegisterNode<TnxSqlJoinTableExp>();
    nxSqlRegisterNode<TnxSqlSELECT>();
    nxSqlRegisterNode<TnxSqlTableExp>();
    nxSqlRegisterNode<TnxSqlCPExists>();
    nxSqlRegisterNode<TnxSqlCPUnique>();
    nxSqlRegisterNode<TnxSqlCPInQuery>();
    nxSqlRegisterNode<TnxSqlCPQuantified>();
    nxSqlRegisterNode<TnxSqlCPMatch>();
    nxSqlRegisterNode<TnxSqlFacSubQuery>();
  });
}

}  // namespace korvi
