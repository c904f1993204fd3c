#include "engine/sqlbuilder/nxsqlBuilderBase.h"

#include <algorithm>
#include <limits>

#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

std::string TnxSqlBuilderBase::PrevText() const {
  const std::u16string_view v = TokenRecordView(CurTokenPtr());
  // Names and literals are mostly plain ASCII, which is its own UTF-8.
  std::string r(v.size(), '\0');
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] >= 0x80) return Utf16ToUtf8(v);
    r[i] = static_cast<char>(v[i]);
  }
  return r;
}

std::string TnxSqlBuilderBase::PrevQuotedInner() const {
  std::u16string_view v = TokenRecordView(CurTokenPtr());
  v = v.size() >= 2 ? v.substr(1, v.size() - 2) : std::u16string_view();
  std::string r(v.size(), '\0');
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] >= 0x80) return Utf16ToUtf8(v);
    r[i] = static_cast<char>(v[i]);
  }
  return r;
}

bool TnxSqlBuilderBase::TakeLoneLiteral(TnxSqlValueItem* aItem) {
  // The decisions of ValueExpression for a lone literal: Factor's choice of a literal (0), the
  // literal's kind (0 a text, 1 an unsigned integer, 2 a decimal), a text's further pieces (none,
  // 0), then no further factor of the term (0) and no further term (0).
  const int t = TypeAt(TokenPtr);
  const int kind = t == tkCharacterStringLiteral ? 0 : t == tkUnsignedIntegerLiteral ? 1 : t == tkFloatLiteral ? 2 : -1;
  if (kind < 0) return false;
  const std::size_t n = kind == 0 ? 5 : 4;
  if (static_cast<std::size_t>(FCodeEnd - CodePtr) < n) return false;
  const TCode* c = FCodes.data() + CodePtr;
  if (c[0] != 0 || c[1] != kind) return false;
  for (std::size_t i = 2; i < n; ++i)
    if (c[i] != 0) return false;
  CodePtr += static_cast<std::int32_t>(n);
  ++TokenPtr;
  // As the grammar's actions for these literals make them.
  std::unique_ptr<TnxSqlLiteral> lit;
  if (kind == 0) {
    auto* s = new TnxSQLStringLiteral(aItem);
    lit.reset(s);
    s->SetRawStr(PrevQuotedInner());
  } else if (kind == 1 && TokenRecordView(CurTokenPtr()).size() <= 18) {
    auto* v = new TnxSqlIntegerLiteral(aItem);
    lit.reset(v);
    v->FValue = CurTokenAsInt64();
  } else {
    // Beyond 64 bits an integer's text is kept as a decimal number.
    auto* d = new TnxSqlFloatLiteral(aItem);
    lit.reset(d);
    d->SetValueStr(PrevText());
  }
  lit->FPlace = PrevPlace();
  aItem->SetLiteral(lit.release());
  return true;
}

TnxSqlPlace TnxSqlBuilderBase::PrevPlace() {
  const TTokenRecord* r = FTokens->TokenPtr(TokenPtr > 0 ? TokenPtr - 1 : 0);
  TnxSqlPlace place;
  // A token's line and column follow from the text before it alone (see the scanner), so they are
  // counted on from the place asked for last: the builders ask in the order of the text.
  const std::size_t at = r->BufferStart;
  if (at < FPlaceAt) {
    TokenRecordStartPlace(r, place.Line, place.Pos);
    return place;
  }
  const char16_t* text = FTokens->Buffer();
  const char16_t* lineStart = text + FPlaceLineStart;
  FPlaceLine += nxSqlCountLineFeeds(text + FPlaceAt, text + at, lineStart);
  FPlaceAt = at;
  FPlaceLineStart = static_cast<std::size_t>(lineStart - text);
  place.Line = FPlaceLine;
  place.Pos = static_cast<int>(at - FPlaceLineStart) + 1;
  return place;
}

std::string TnxSqlBuilderBase::PrevName() {
  const int t = PrevType();
  FNameQuoted = t == tkQuotedName || t == tkQuotedTempName;
  std::string s = PrevText();
  if (FNameQuoted && s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

std::string TnxSqlBuilderBase::PrevStringValue() const {
  const std::string s = PrevText();
  if (s.size() < 2) return s;
  const char q = s.front();
  std::string r;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    r += s[i];
    if (s[i] == q && i + 2 < s.size() && s[i + 1] == q) ++i;
  }
  return r;
}

std::int64_t TnxSqlBuilderBase::PrevUnsigned(std::int64_t aMax) {
  const std::u16string_view v = TokenRecordView(CurTokenPtr());
  std::int64_t r = 0;
  for (char16_t c : v) {
    if (r > (aMax - (c - u'0')) / 10) throw EnxInternalSQLException(Format("Number out of range%s", PrevPos()));
    r = r * 10 + (c - u'0');
  }
  return r;
}

namespace {

// The insert a script statement aInsert joins when its rows turn out fixed: the one before it in
// the script's outer block, into the same table written the same way, with the same columns.
TnxSqlINSERT* BuilderJoinedInsert(TnxSqlBlock* aBlock, TnxSqlINSERT* aInsert) {
  auto* last = dynamic_cast<TnxSqlINSERT*>(aBlock->LastStatement());
  if (!last || last->DefaultValues() || !last->ValueListList() || aInsert->DefaultValues()) return nullptr;
  // A parameter anywhere before numbers the rows' values: the rows must keep their statements.
  if (aBlock->Parameters() != 0) return nullptr;
  if (aInsert->TableNameStr() != last->TableNameStr() || aInsert->DatabaseNameStr() != last->DatabaseNameStr())
    return nullptr;
  TnxSqlNodeList* a = aInsert->InsertColumnList();
  TnxSqlNodeList* b = last->InsertColumnList();
  if ((a == nullptr) != (b == nullptr) || (a && !a->Equals(b))) return nullptr;
  return last;
}

}  // namespace

TnxSqlRootNode* TnxSqlBuilderBase::RowsOwnerFor(TnxSqlINSERT* aInsert) {
  // Statements inside compound statements are never merged: their order against the others counts.
  if (aInsert->Parent() != FBlock || FStatementSwitched || FLastSwitched) return aInsert;
  TnxSqlINSERT* last = BuilderJoinedInsert(FBlock, aInsert);
  return last ? last : aInsert;
}

TnxSqlINSERT* TnxSqlBuilderBase::InsertJoinTarget(TnxSqlNode* aParent, const std::string& aDatabase,
                                                   const std::string& aTable) {
  // Statements inside compound statements are never merged: their order against the others counts.
  if (aParent != FBlock || FStatementSwitched || FLastSwitched) return nullptr;
  if (TokenPtr >= FTokenCount || TypeAt(TokenPtr) != tkVALUES) return nullptr;
  // The statement joined last, when it is still the block's last, is known by its names: a long
  // script joins one insert 100 000 times.
  TnxSqlRootNode* lastRoot = FBlock->LastStatement();
  const bool known = lastRoot && lastRoot == FJoinedLast && aTable == FJoinedTable && aDatabase == FJoinedDatabase;
  auto* last = known ? static_cast<TnxSqlINSERT*>(lastRoot) : dynamic_cast<TnxSqlINSERT*>(lastRoot);
  if (!last || last->DefaultValues() || !last->ValueListList() || last->InsertColumnList() ||
      !last->ValueListList()->IsDeterministic())
    return nullptr;
  // A parameter anywhere before numbers the rows' values: the rows must keep their statements.
  if (FBlock->Parameters() != 0) return nullptr;
  // What the statement's node would answer: the names as written (a node being built has no
  // database yet, so an empty database name stays empty).
  if (!known) {
    if (last->TableNameStr() != aTable || last->DatabaseNameStr() != aDatabase) return nullptr;
    FJoinedLast = last;
    FJoinedTable = aTable;
    FJoinedDatabase = aDatabase;
  }
  return last;
}

TnxSqlValueListList* TnxSqlBuilderBase::StartJoinedRows(TnxSqlINSERT* aInto) {
  TnxSqlValueListList* rows = aInto->ValueListList();
  FJoinStart = rows->Count();
  rows->FStatementStarts.push_back(FJoinStart);
  return rows;
}

void TnxSqlBuilderBase::EndJoinedRows(TnxSqlNode* aParent, TRootPtr& aResult, TnxSqlINSERT* aInto,
                                      const std::string& aDatabase, const std::string& aTable) {
  TnxSqlValueListList* into = aInto->ValueListList();
  if (into->IsDeterministic() && FBlock->Parameters() == 0) return;
  // The statement stays one of its own: made now, it takes its rows back from aInto, whose rows were
  // all fixed before them (InsertJoinTarget).
  into->FStatementStarts.pop_back();
  auto* ins = new TnxSqlINSERT(aParent);
  aResult.reset(ins);
  if (!aDatabase.empty()) ins->SetDatabaseNameStr(aDatabase);
  ins->SetTableNameStr(aTable);
  auto* rows = new TnxSqlValueListList(ins);
  ins->SetValueListList(rows);
  for (std::size_t i = static_cast<std::size_t>(FJoinStart); i < into->FRows.size(); ++i) rows->Add(into->FRows[i]);
  into->FRows.resize(static_cast<std::size_t>(FJoinStart));
  into->FIsDeterministic = true;
  rows->MoveOwnership(aInto, ins);
}

void TnxSqlBuilderBase::MergeInsert(TnxSqlNode* aParent, TRootPtr& aInsert) {
  auto* ins = dynamic_cast<TnxSqlINSERT*>(aInsert.get());
  if (!ins) return;
  TnxSqlValueListList* rows = ins->ValueListList();
  TnxSqlRootNode* rowsOwner = rows ? rows->Owner() : nullptr;
  TnxSqlINSERT* last = nullptr;
  // Statements inside compound statements are never merged: their order against the others counts.
  if (aParent == FBlock && !FStatementSwitched && !FLastSwitched && rows && rows->IsDeterministic())
    last = BuilderJoinedInsert(FBlock, ins);
  if (!last || !last->ValueListList()->IsDeterministic()) {
    // The rows were made under the insert before, which this one does not join after all.
    if (rowsOwner && rowsOwner != ins) rows->MoveOwnership(rowsOwner, ins);
    return;
  }
  // The rows' nodes belong to the insert that keeps them (a literal looks up its session options
  // through its owner); made under another, they move.
  if (rowsOwner != last) rows->MoveOwnership(rowsOwner, last);
  last->ValueListList()->Merge(rows);
  aInsert.reset();
}

void TnxSqlBuilderBase::ReturnRowsOf(TnxSqlRETURN* aReturn, TQueryPtr& aQuery) {
  auto* sel = new TnxSqlSELECT(aReturn);
  aReturn->SetSelect(sel);
  auto* refs = new TnxSqlTableRefList(sel);
  sel->SetTableRefList(refs);
  auto* list = new TnxSqlSelectionList(sel);
  sel->SetSelectionList(list);
  list->AddSelectAll();
  auto* ref = new TnxSqlTableRef(refs);
  refs->Add(ref);
  ref->SetTableExp(aQuery.release());
}

void TnxSqlBuilderBase::FunctionRows(TnxSqlNode* aParent, TRefPtr& aCall, TNodePtr& aResult) {
  std::unique_ptr<TnxSqlSELECT> sel(new TnxSqlSELECT(aParent));
  auto* list = new TnxSqlSelectionList(sel.get());
  sel->SetSelectionList(list);
  list->AddSelectAll();
  auto* refs = new TnxSqlTableRefList(sel.get());
  sel->SetTableRefList(refs);
  aCall->FAliasStr = aCall->FFuncNameStr;
  refs->Add(aCall.release());
  aResult = std::move(sel);
}

namespace {

// The query of a condition that is nothing but a parenthesised query.
TnxSqlSELECT* BuilderLoneQuery(TnxSqlCondExp* aCond) {
  if (!aCond || aCond->CondTermCount() != 1 || aCond->CondTerm(0)->CondFactorCount() != 1) return nullptr;
  TnxSqlCondFactor* f = aCond->CondTerm(0)->CondFactor(0);
  auto* simple = dynamic_cast<TnxSqlCPSimple*>(f->CondPrimary());
  if (f->FUnaryNot || !simple || !simple->IsBareValue() || !simple->SimpleExp1()) return nullptr;
  auto* sub = dynamic_cast<TnxSqlFacSubQuery*>(simple->SimpleExp1()->SingleFactor());
  return sub && !sub->FUnaryMinus ? sub->Query() : nullptr;
}

}  // namespace

void TnxSqlBuilderBase::TableFunctionReturns(TnxSqlCREATEFUNC* aFunction) {
  if (!aFunction->FIsTableFunction) return;
  if (TnxSqlSELECT* q = BuilderLoneQuery(aFunction->FValueExp)) {
    aFunction->SetSelect(static_cast<TnxSqlSELECT*>(q->Clone(aFunction)));
    aFunction->SetValueExp(nullptr);
  }
  if (!aFunction->FBlock) return;
  std::vector<TnxSqlRETURN*> returns;
  aFunction->FBlock->Traverse(
      [&returns](TnxSqlNode* n, void*) {
        if (auto* r = dynamic_cast<TnxSqlRETURN*>(n); r && BuilderLoneQuery(r->FCondExp)) returns.push_back(r);
      },
      nullptr, true);
  for (TnxSqlRETURN* r : returns) {
    TQueryPtr q(new TnxSqlTableExp(nullptr));
    q->SetOperand(BuilderLoneQuery(r->FCondExp)->Clone(q.get()));
    r->SetCondExp(nullptr);
    ReturnRowsOf(r, q);
  }
}

void TnxSqlBuilderBase::NotSupported(const std::string& aWhat, int aTokenIndex) const {
  const int at = aTokenIndex >= 0 ? aTokenIndex : std::min(TokenPtr, FTokens->TokenCount() - 1);
  throw EnxInternalSQLException(DBIERR_NOTSUPPORTED,
                                Format("%s is not supported yet%s", aWhat, TokenRecordPosText(FTokens->TokenPtr(at))));
}

void TnxSqlBuilderBase::SyntaxError(const std::string& aWhat, int aTokenIndex) const {
  const TTokenRecord* t = FTokens->TokenPtr(aTokenIndex);
  throw EnxInternalSQLException(
      Format("Syntax error at line %d pos %d: %s", TokenRecordStartLine(t), TokenRecordStartPos(t), aWhat));
}

void TnxSqlBuilderBase::StatementNotSupported(const std::string& aWhat) const {
  throw EnxInternalSQLException(DBIERR_NOTSUPPORTED, Format("The statement %s is not supported yet%s", aWhat, PrevPos()));
}

TnxSqlSimpleExpression* TnxSqlBuilderBase::ConditionAsValue(TnxSqlNode* aParent, std::unique_ptr<TnxSqlCondExp>& aCond) {
  TnxSqlCondExp* c = aCond.get();
  if (c->CondTermCount() == 1 && c->CondTerm(0)->CondFactorCount() == 1) {
    TnxSqlCondFactor* f = c->CondTerm(0)->CondFactor(0);
    auto* simple = dynamic_cast<TnxSqlCPSimple*>(f->CondPrimary());
    if (!f->FUnaryNot && simple && simple->IsBareValue() && simple->SimpleExp1()) {
      TnxSqlSimpleExpression* e = simple->ReleaseSimpleExp1();
      aCond.reset();
      e->SetParent(aParent);
      return e;
    }
  }
  auto* fac = new TnxSqlFacCond(aParent);
  fac->SetOperand(aCond.release());
  return nxSqlExprOfFactor(aParent, fac);
}

bool TnxSqlBuilderBase::LimitNumber(const TExprPtr& aExpr, std::int64_t& aValue) {
  TnxSqlFac* f = aExpr->SingleFactor();
  auto* lit = f && !f->FUnaryMinus ? dynamic_cast<TnxSqlFacLit*>(f) : nullptr;
  auto* n = lit ? dynamic_cast<TnxSqlIntegerLiteral*>(lit->Literal()) : nullptr;
  if (!n || n->FValue > std::numeric_limits<std::int32_t>::max()) return false;
  aValue = n->FValue;
  return true;
}

void TnxSqlBuilderBase::MoveTrailingOrder(TnxSqlTableExp* aQuery) {
  if (aQuery->TermCount() == 0 || aQuery->OrderList()) return;
  TnxSqlNode* last = aQuery->Term(aQuery->TermCount() - 1).Operand;
  if (auto* s = dynamic_cast<TnxSqlSELECT*>(last); s && s->OrderList()) aQuery->SetOrderList(s->ReleaseOrderList());
  // The INTERSECT operands of a UNION or EXCEPT took it first.
  if (auto* q = dynamic_cast<TnxSqlTableExp*>(last); q && q->IsIntersection() && q->OrderList())
    aQuery->SetOrderList(q->ReleaseOrderList());
}

void TnxSqlBuilderBase::AdoptParenthesized(TnxSqlTableRef* aRef, std::unique_ptr<TnxSqlTableExp>& aQuery,
                                           bool aHasAlias, const std::string& aAlias) {
  if (aQuery->IsSingleOperand() && dynamic_cast<TnxSqlJoinTableExp*>(aQuery->Operand())) {
    TnxSqlNode* join = aQuery->ReleaseOperand();
    // The join's nodes were made under the parenthesised query, which goes now.
    join->MoveOwnership(aQuery.get(), aRef->Owner());
    aRef->SetJoinTableExp(static_cast<TnxSqlJoinTableExp*>(join));
    aQuery.reset();
    if (aHasAlias) aRef->FAliasStr = aAlias;
    return;
  }
  aRef->SetTableExp(aQuery.release());
  if (aHasAlias) aRef->FAliasStr = aAlias;
}

TnxSqlItemCollation TnxSqlBuilderBase::ItemCollation(const TnxSqlTypeSpec& aSpec, bool aPresent) {
  std::uint32_t flags = 0;
  if (aSpec.IgnoreKanaType) flags |= 0x10000;
  if (aSpec.IgnoreNonSpace) flags |= 0x2;
  if (aSpec.IgnoreSymbols) flags |= 0x4;
  if (aSpec.IgnoreWidth) flags |= 0x20000;
  if (aSpec.UseStringSort) flags |= 0x1000;
  return TnxSqlItemCollation::Of(aPresent, aSpec.Locale, aSpec.Collation, flags);
}

void TnxSqlBuilderBase::SetColumnListOf(TnxSqlNode* aOwner, TnxSqlNodeList* aList) {
  if (auto* r = dynamic_cast<TnxSqlTableRef*>(aOwner)) r->SetColumnList(aList);
  else if (auto* v = dynamic_cast<TnxSqlCREATEVIEW*>(aOwner)) v->SetColumnList(aList);
  else {
    delete aList;
    throw EnxInternalSQLException("A column list belongs to a FROM item or a view");
  }
}

void TnxSqlBuilderBase::ApplyTypeKeyword(TnxSqlTypeSpec& aSpec, int aToken, bool aHasLength, std::int32_t aLength,
                                         std::int32_t aScale) {
  aSpec.Size = 0;
  aSpec.Decimals = 0;
  switch (aToken) {
    case tkTINYINT: case tkBYTE: aSpec.Type = nxtByte; break;
    case tkWORD: aSpec.Type = nxtWord16; break;
    case tkDWORD: aSpec.Type = nxtWord32; break;
    case tkSHORTINT: aSpec.Type = nxtInt8; break;
    case tkSMALLINT: aSpec.Type = nxtInt16; break;
    case tkINT: case tkINTEGER: aSpec.Type = nxtInt32; break;
    case tkLARGEINT: case tkBIGINT: aSpec.Type = nxtInt64; break;
    case tkAUTOINC: aSpec.Type = nxtAutoInc; break;
    // The printed names: FLOAT is the single, REAL and DOUBLE PRECISION the double.
    case tkFLOAT: aSpec.Type = nxtSingle; aSpec.Decimals = aHasLength ? aLength : 0; break;
    case tkREAL: case tkDOUBLE: aSpec.Type = nxtDouble; break;
    case tkEXTENDED: aSpec.Type = nxtExtended; break;
    case tkMONEY: aSpec.Type = nxtCurrency; break;
    case tkNUMERIC: case tkDECIMAL: case tkDEC: case tkBCD:
      aSpec.Type = nxtBCD;
      aSpec.Size = aHasLength ? aLength : 0;
      aSpec.Decimals = aScale;
      break;
    case tkFMTBCD:
      aSpec.Type = nxtFmtBCD;
      aSpec.Size = aHasLength ? aLength : 0;
      aSpec.Decimals = aScale;
      break;
    case tkDATE: aSpec.Type = nxtDate; break;
    case tkTIME: aSpec.Type = nxtTime; break;
    case tkDATETIME: case tkTIMESTAMP: aSpec.Type = nxtDateTime; break;
    case tkBOOL: case tkBOOLEAN: aSpec.Type = nxtBoolean; break;
    case tkBLOB: case tkBINARY: aSpec.Type = nxtBlob; break;
    case tkIMAGE: aSpec.Type = nxtBlobGraphic; break;
    case tkBYTEARRAY: aSpec.Type = nxtByteArray; aSpec.Size = aLength; break;
    case tkRECREV: aSpec.Type = nxtRecRev; break;
    case tkGUID: aSpec.Type = nxtGuid; break;
    case tkTEXT: case tkCLOB: aSpec.Type = nxtBlobMemo; break;
    case tkNTEXT: case tkNCLOB: aSpec.Type = nxtBlobWideMemo; break;
    case tkSHORTSTRING: aSpec.Type = nxtShortString; aSpec.Size = aHasLength ? aLength : 255; break;
    case tkNULLSTRING: case tkVARCHAR: aSpec.Type = nxtNullString; aSpec.Size = aHasLength ? aLength : 0; break;
    // CHAR alone is one character; with a length it is a text of that many.
    case tkCHAR: case tkCHARACTER:
      aSpec.Type = aHasLength ? nxtNullString : nxtChar;
      aSpec.Size = aHasLength ? aLength : 0;
      break;
    case tkSINGLECHAR: aSpec.Type = nxtChar; break;
    case tkNCHAR: case tkNATIONAL:
      aSpec.Type = aHasLength ? nxtWideString : nxtWideChar;
      aSpec.Size = aHasLength ? aLength : 0;
      break;
    case tkNVARCHAR: aSpec.Type = nxtWideString; aSpec.Size = aHasLength ? aLength : 0; break;
    case tkNSINGLECHAR: aSpec.Type = nxtWideChar; break;
    default: break;
  }
}

}  // namespace korvi
