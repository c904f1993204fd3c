// Field references: resolution, binding, values, function calls, copying and the stream form.

#include "engine/sqlrun/nxsqlFieldRef.h"

#include "engine/sqlparse/nxsqlTokenizer.h"
#include "rtl/Format.h"

namespace korvi {

TnxSqlFieldRef::~TnxSqlFieldRef() {
  for (TnxSqlExpressionNode* a : FArgs) delete a;
  ReleaseFunction();
}

void TnxSqlFieldRef::AddArg(TnxSqlExpressionNode* Arg) { FArgs.push_back(Arg); }

void TnxSqlFieldRef::SetFieldNameStr(const std::string& v) {
  FFieldNameStr = v;
  std::size_t p = v.find_first_not_of(' ');
  fQuoted = p != std::string::npos && v[p] == '"';
}

std::string TnxSqlFieldRef::DatabaseNameStr() const {
  if (!FDatabaseNameStr.empty()) return FDatabaseNameStr;
  TnxSqlDatabaseProxy* db = FOwner ? FOwner->Database() : nullptr;
  return db ? db->DefaultDatabaseStr() : std::string();
}

void TnxSqlFieldRef::ReleaseFunction() {
  FFunction = nullptr;
  FStoredFunction.reset();
  fFuncArgs = nullptr;
}

bool TnxSqlFieldRef::ResolveStoredFunction(TnxSqlContext* Context) {
  if (!FTableNameStr.empty() || fQuoted || FAddedByWildcard || FWasWildcard) return false;
  TnxSqlDatabaseProxy* db = Context ? Context->DatabaseProxy() : nullptr;
  if (!db && FOwner) db = FOwner->Database();
  std::unique_ptr<TnxSqlAbstractFunc> f = nxSqlLoadStoredFunction(db, nxSqlUnquote(FFieldNameStr), this);
  if (!f) return false;
  if (f->ReturnsTable())
    throw EnxInternalSQLException(Format("The function %s returns a table: it is read in FROM as TABLE(%s(...)) AS name%s",
                                         f->Name(), f->Name(), FLocation));
  if (f->ArgCount() != ArgCount())
    throw EnxInternalSQLException(Format("Argument count mismatch between declaration (stored function: %d) and use "
                                         "(function call:%d) %s",
                                         f->ArgCount(), ArgCount(), FLocation));
  FType = f->ReturnType();
  FSize = f->ReturnSize();
  FDecimals = f->ReturnDecimals();
  FStoredFunction = std::move(f);
  FFunction = FStoredFunction.get();
  FTypeKnown = true;
  return true;
}

void TnxSqlFieldRef::TakeFieldType(TnxSqlFieldProxy* aField) {
  ReleaseFunction();
  FType = aField->GetType();
  FSize = aField->GetSize();
  FDecimals = aField->GetDecimals();
}

void TnxSqlFieldRef::Resolve(TnxSqlContext* Context, bool aRaise) {
  if (FTypeKnown) return;
  FIsOuterReference = false;
  FExternalIndex = -1;
  IsLocalVar = false;
  std::string name = nxSqlUnquote(FFieldNameStr);
  // 1. An unqualified, unquoted name that is a function.
  if (FTableNameStr.empty() && !fQuoted && !FAddedByWildcard && !FWasWildcard) {
    if (TnxSqlBuiltinFunc* f = nxSqlFindBuiltinFunction(name)) {
      if (f->ArgCount() != ArgCount())
        throw EnxInternalSQLException("Incorrect number of arguments between declaration and use:" + name + FLocation);
      switch (f->ReturnTypeType()) {
        case rttExplicit:
          FType = f->ReturnType();
          FSize = f->ReturnSize();
          FDecimals = f->ReturnDecimals();
          break;
        case rttAsArg1x: case rttAsArg2x: {
          TnxSqlExpressionNode* a = GetArg(f->ReturnTypeType() == rttAsArg1x ? 0 : 1);
          FType = a->GetType(Context);
          FSize = a->GetSize(Context);
          FDecimals = a->GetDecimals(Context);
          break;
        }
      }
      FFunction = f;
      FTypeKnown = true;
      return;  // built-in functions are shared: resolution ends here
    }
    // A name with arguments is no column nor variable: a stored function of the database.
    if (ArgCount() > 0 && ResolveStoredFunction(Context)) return;
  }
  // 2. A local variable of the context.
  TnxSqlLocalDefinition* localDef = nullptr;
  if (Context && FTableNameStr.empty() && Context->LookUpLocal(name, localDef) && localDef) {
    FType = localDef->DataType();
    FSize = localDef->Size();
    FDecimals = localDef->Decimals();
    IsLocalVar = true;
  }
  // 3. A column: columns shadow locals of the same name.
  bool wasLocal = IsLocalVar;
  IsLocalVar = false;
  try {
    TnxSqlFieldProxy* f = GetField(Context, false);
    if (f) {
      TakeFieldType(f);
      FTypeKnown = true;
      return;
    }
    if (Context && Context->ExternalColumnResolver) {
      TnxLocaleDescriptor* loc = nullptr;
      std::int32_t idx = Context->ExternalColumnResolver(name, FType, FSize, FDecimals, loc);
      if (idx != -1) {
        FExternalIndex = idx;
        FLocaleDesc = loc;
        FTypeKnown = true;
        return;
      }
    }
    if (wasLocal) {
      IsLocalVar = true;
      FTypeKnown = true;
      return;
    }
    // A bare name that is neither column nor variable may call a stored function without
    // arguments; columns and variables of that name come first.
    if (ArgCount() == 0 && ResolveStoredFunction(Context)) return;
    if (aRaise) RaiseUnresolvedIdentifier(FTableNameStr, FFieldNameStr, FLocation);
  } catch (...) {
    if (wasLocal) {
      IsLocalVar = true;
      FTypeKnown = true;
      return;
    }
    if (aRaise) throw;
  }
}

TnxFieldType TnxSqlFieldRef::GetType(TnxSqlContext* Context) {
  Resolve(Context, true);
  return FType;
}

std::int32_t TnxSqlFieldRef::GetSize(TnxSqlContext* Context) {
  Resolve(Context, true);
  if (FFunction) {
    if (!fFuncArgs && ArgCount() > 0) {
      fFuncArgs = nxCreateTypedVariantList(ArgCount());
      bool allow = Context ? Context->AllowNull : false;
      if (Context) Context->AllowNull = true;
      for (std::int32_t i = 0; i < ArgCount(); ++i)
        fFuncArgs->SetValue(i, TVariant::Null(), GetArg(i)->GetLocaleDesc(Context), GetArg(i)->GetType(Context),
                            GetArg(i)->GetSize(Context));
      if (Context) Context->AllowNull = allow;
    }
    FFunction->CalcReturnSize(fFuncArgs.get(), Context);
    if (FFunction->ReturnTypeType() == rttExplicit) FSize = FFunction->ReturnSize();
  }
  return FSize;
}

std::int32_t TnxSqlFieldRef::GetDecimals(TnxSqlContext* Context) {
  Resolve(Context, true);
  return FDecimals;
}

TnxLocaleDescriptor* TnxSqlFieldRef::GetLocaleDesc(TnxSqlContext* Context) {
  Resolve(Context, true);
  switch (FType) {
    case nxtBlobMemo: case nxtShortString: case nxtNullString: case nxtWideString: case nxtBlobWideMemo:
      break;
    default:
      return nullptr;
  }
  if (IsLocalVar) return Context ? Context->LookUpLocalLocaleDesc(nxSqlUnquote(FFieldNameStr)) : nullptr;
  if (FExternalIndex != -1 || FFunction) return FLocaleDesc;
  return FField ? FField->GetLocaleDesc() : nullptr;
}

TnxSqlFieldProxy* TnxSqlFieldRef::GetField(TnxSqlContext* Context, bool RaiseExceptions) {
  if (IsLocalVar || FFunction) return nullptr;
  if (FField && FFieldLifetimeMonitor && !FFieldLifetimeMonitor->IsAlive()) {
    FField = nullptr;
    FFieldLifetimeMonitor = nullptr;
  }
  if (FField) return FField;
  TnxSqlNode* p = ContextParent();
  if (!p) return nullptr;
  bool outer = false;
  TnxSqlFieldProxy* f = p->BindColumn(Context, false, DatabaseNameStr(), nxSqlUnquote(FTableNameStr),
                                      nxSqlUnquote(FFieldNameStr), FLocation, this, bsNormal, outer, false);
  if (f && ArgCount() > 0) {
    if (RaiseExceptions) throw EnxSqlException(Format("Arguments not allowed for field reference: %s", ToString()));
    return nullptr;
  }
  if (f) {
    FField = f;
    FIsOuterReference = outer;
    // The table's monitor: the field goes with its table.
    FFieldLifetimeMonitor = f->OwnerTable() ? f->OwnerTable()->GetLifetimeMontior() : f->GetLifetimeMontior();
  }
  return FField;
}

TVariant TnxSqlFieldRef::CallFunction(TnxSqlContext* Context) {
  if (ArgCount() == 0) {
    fFuncArgs = nullptr;
  } else {
    if (!fFuncArgs) {
      fFuncArgs = nxCreateTypedVariantList(ArgCount());
      bool allow = Context ? Context->AllowNull : false;
      if (Context) Context->AllowNull = true;
      for (std::int32_t i = 0; i < ArgCount(); ++i)
        fFuncArgs->SetValue(i, TVariant::Null(), GetArg(i)->GetLocaleDesc(Context), GetArg(i)->GetType(Context),
                            GetArg(i)->GetSize(Context));
      if (Context) Context->AllowNull = allow;
    }
    for (std::int32_t i = 0; i < ArgCount(); ++i) fFuncArgs->SetValueOnly(i, GetArg(i)->GetValue(Context));
  }
  return FFunction->GetValue(fFuncArgs.get(), Context);
}

TVariant TnxSqlFieldRef::GetValue(TnxSqlContext* Context) {
  Resolve(Context, true);
  if (IsLocalVar) {
    TnxSqlLocalDefinition* def = nullptr;
    TVariant* v = Context ? Context->LookUpLocal(nxSqlUnquote(FFieldNameStr), def) : nullptr;
    if (!v) return TVariant::Null();
    TVariant r = *v;
    // A fixed-length text parameter keeps its length.
    if (def && def->DataType() == nxtNullString && def->Decimals() > 0 && !r.IsNull() && !r.IsEmpty()) {
      std::string s = r.AsString();
      std::size_t chars = Utf8Length(s);
      if (chars < static_cast<std::size_t>(def->Size())) s.append(static_cast<std::size_t>(def->Size()) - chars, ' ');
      r = TVariant(s);
    }
    return r;
  }
  if (FExternalIndex != -1) return Context->ExternalColumnGetter(FExternalIndex);
  if (FFunction) return CallFunction(Context);
  TnxSqlFieldProxy* f = GetField(Context, true);
  if (!f) throw Exception("Invalid field");
  return f->GetValue(Context, false, nxtBoolean, true);
}

bool TnxSqlFieldRef::IsNull(TnxSqlContext* Context) {
  Resolve(Context, true);
  if (IsLocalVar || FExternalIndex != -1 || FFunction) {
    TVariant v = GetValue(Context);
    return v.IsNull() || v.IsEmpty();
  }
  TnxSqlFieldProxy* f = GetField(Context, true);
  if (!f) throw Exception("Invalid field");
  return f->IsNull();
}

bool TnxSqlFieldRef::IsDeterministic(TnxSqlContext* Context, bool aWithinRow) {
  if (!FTypeKnown && !Context) return false;
  Resolve(Context, false);
  if (!FTypeKnown) return false;
  if (IsLocalVar) return true;
  if (FExternalIndex != -1) return false;
  if (FFunction) {
    if (!FFunction->IsDeterministic()) return false;
    for (TnxSqlExpressionNode* a : FArgs)
      if (!a->IsDeterministic(Context, aWithinRow)) return false;
    return true;
  }
  return aWithinRow;
}

bool TnxSqlFieldRef::IsAggregate(bool Strict) {
  if (!FFunction || FArgs.empty()) return false;
  for (TnxSqlExpressionNode* a : FArgs)
    if (!a->IsAggregate(Strict)) return false;
  return true;
}

bool TnxSqlFieldRef::IsColumnRef() {
  if (!FTypeKnown || IsLocalVar || FExternalIndex != -1) return false;
  if (!FFunction) return true;
  for (TnxSqlExpressionNode* a : FArgs)
    if (a->IsColumnRefExpr()) return true;
  return false;
}

bool TnxSqlFieldRef::IsOuterReference(TnxSqlContext* Context) {
  Resolve(Context, true);
  return FIsOuterReference;
}

bool TnxSqlFieldRef::RefersToContextVar(TnxSqlContext* Context) {
  Resolve(Context, true);
  return IsLocalVar || FExternalIndex != -1;
}

bool TnxSqlFieldRef::IsLocalVariable(TnxSqlContext* Context, std::string& LocalNameStr) {
  Resolve(Context, true);
  if (IsLocalVar) LocalNameStr = nxSqlUnquote(FFieldNameStr);
  return IsLocalVar;
}

bool TnxSqlFieldRef::IsUnqualifiedFunction() {
  return !fQuoted && !FWasWildcard && FTableNameStr.empty() &&
         nxSqlFindBuiltinFunction(nxSqlUnquote(FFieldNameStr)) != nullptr;
}

bool TnxSqlFieldRef::IsUpperExpr(TnxSqlExpressionNode*& Argument) {
  if (nxSqlUpper(FFieldNameStr) != "UPPER") return false;
  if (FArgs.empty()) throw EnxInternalSQLException("UPPER expression is empty: " + FLocation);
  if (FArgs.size() != 1) return false;
  Argument = FArgs[0];
  return true;
}

bool TnxSqlFieldRef::RefersTo(const std::string& aTableName) {
  if (nxSqlSameText(nxSqlUnquote(FTableNameStr), aTableName)) return true;
  for (TnxSqlExpressionNode* a : FArgs)
    if (auto* r = dynamic_cast<TnxSqlFieldRef*>(a))
      if (r->RefersTo(aTableName)) return true;
  return !FArgs.empty() && FTableNameStr.empty() && nxSqlSameText(nxSqlUnquote(FFieldNameStr), aTableName);
}

bool TnxSqlFieldRef::RefersTo(const std::string& aTableName, const std::string& aColumnName) {
  if (nxSqlSameText(nxSqlUnquote(FTableNameStr), aTableName) &&
      nxSqlSameText(nxSqlUnquote(FFieldNameStr), aColumnName))
    return true;
  for (TnxSqlExpressionNode* a : FArgs)
    if (auto* r = dynamic_cast<TnxSqlFieldRef*>(a))
      if (r->RefersTo(aTableName, aColumnName)) return true;
  return false;
}

bool TnxSqlFieldRef::AllColumnReferencesQualified(const std::string& AliasName, std::vector<std::string>& QualRefList) {
  if (FTableNameStr.empty()) return false;
  if (nxSqlSameText(nxSqlUnquote(FTableNameStr), AliasName)) QualRefList.push_back(nxSqlUnquote(FFieldNameStr));
  return true;
}

void TnxSqlFieldRef::MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {
  TnxFieldType t = GetType(Context);
  if (t == ExpectedType) return;
  auto numeric = [](TnxFieldType x) { return (x >= nxtByte && x <= nxtCurrency) || x == nxtBCD || x == nxtFmtBCD; };
  bool ok = false;
  if (t == nxtBoolean) {
    TnxSqlDatabaseProxy* db = Context ? Context->DatabaseProxy() : nullptr;
    ok = db && db->EffectiveOption("NONSTRICTASSIGNMENT") == "1";
  } else if (nxIsTextFieldType(t)) {
    ok = nxIsTextFieldType(ExpectedType);
  } else if (numeric(t)) {
    ok = numeric(ExpectedType);
  } else if (nxIsDateTimeFieldType(t)) {
    ok = nxIsDateTimeFieldType(ExpectedType);
  } else if (t == nxtBlob || t == nxtBlobGraphic) {
    ok = ExpectedType == nxtChar || ExpectedType == nxtWideChar || ExpectedType == nxtBlob ||
         ExpectedType == nxtBlobGraphic || ExpectedType == nxtShortString || ExpectedType == nxtNullString ||
         ExpectedType == nxtWideString;
  }
  if (!ok) RaiseTypeMismatch(FLocation);
}

std::string TnxSqlFieldRef::GetTitle(bool Qualified, bool Quoted) {
  auto q = [&](const std::string& n) {
    std::string u = nxSqlUnquote(n);
    if (Quoted && (nxSqlNeedsQuoting(u) || nxSqlIsReservedWord(u))) return "\"" + u + "\"";
    return u;
  };
  if (Qualified && !FTableNameStr.empty())
    return q(FTableNameStr) + (FFieldNameStr.empty() ? std::string(".*") : "." + q(FFieldNameStr));
  return q(FFieldNameStr);
}

void TnxSqlFieldRef::SetField(const TVariant& Value) {
  TnxSqlFieldProxy* f = GetField(nullptr, true);
  if (!f) throw Exception("Invalid field");
  f->SetValue(Value, false, false);
}

void TnxSqlFieldRef::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlFieldRef*>(Source);
  if (!s) RaiseNotCompatible(Source);
  for (TnxSqlExpressionNode* a : FArgs) delete a;
  FArgs.clear();
  ReleaseFunction();
  FDatabaseNameStr = s->FDatabaseNameStr;
  FTableNameStr = s->FTableNameStr;
  FFieldNameStr = s->FFieldNameStr;
  FLocation = s->FLocation;
  fQuoted = s->fQuoted;
  FWasWildcard = s->FWasWildcard;
  for (TnxSqlExpressionNode* a : s->FArgs) {
    auto* c = dynamic_cast<TnxSqlExpressionNode*>(a->Clone(this));
    if (c) FArgs.push_back(c);
  }
  FTypeKnown = false;
  FField = nullptr;
}

TnxSqlNode* TnxSqlFieldRef::Clone(TnxSqlNode* AParent) {
  auto* r = new TnxSqlFieldRef(AParent);
  r->Assign(this);
  return r;
}

bool TnxSqlFieldRef::Equals(TnxSqlNode* ANode) {
  auto* o = dynamic_cast<TnxSqlFieldRef*>(ANode);
  if (!o) return false;
  if (!nxSqlSameText(FTableNameStr, o->FTableNameStr) || !nxSqlSameText(FDatabaseNameStr, o->FDatabaseNameStr))
    return false;
  bool names = nxSqlSameText(FFieldNameStr, o->FFieldNameStr) || (FWasWildcard && o->FFieldNameStr.empty()) ||
               (o->FWasWildcard && FFieldNameStr.empty());
  if (!names || FArgs.size() != o->FArgs.size()) return false;
  for (std::size_t i = 0; i < FArgs.size(); ++i)
    if (!FArgs[i]->Equals(o->FArgs[i])) return false;
  return true;
}

std::string TnxSqlFieldRef::ToString() {
  std::string s;
  if (FFunction || !FArgs.empty()) {
    // A qualified call keeps its qualifiers, so that the text calls the same routine.
    s = " " + (FDatabaseNameStr.empty() ? "" : nxSqlQuotedName(FDatabaseNameStr) + ".") +
        (FTableNameStr.empty() ? "" : nxSqlQuotedName(FTableNameStr) + ".") + nxSqlQuotedName(FFieldNameStr);
    if (!FArgs.empty()) {
      s += "(";
      for (std::size_t i = 0; i < FArgs.size(); ++i) {
        std::string a = FArgs[i]->ToString();
        std::size_t b = a.find_first_not_of(' '), e = a.find_last_not_of(' ');
        a = b == std::string::npos ? std::string() : a.substr(b, e - b + 1);
        s += (i ? ", " : "") + a;
      }
      s += ")";
    }
    return s;
  }
  s = FWasWildcard ? nxSqlQuotedName(FTableNameStr) + ".*" : GetTitle(true, true);
  if (!FDatabaseNameStr.empty()) s = nxSqlQuotedName(FDatabaseNameStr) + "." + s;
  return " " + s;
}

void TnxSqlFieldRef::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (TnxSqlExpressionNode* a : FArgs) a->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlFieldRef::Unbind() {
  for (TnxSqlExpressionNode* a : FArgs) a->Unbind();
  FField = nullptr;
  FFieldLifetimeMonitor = nullptr;
  ReleaseFunction();
  FTypeKnown = false;
}

void TnxSqlFieldRef::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(FFieldNameStr);
  Stream.WriteLString(FTableNameStr);
  Stream.WriteInt(ArgCount());
  for (TnxSqlExpressionNode* a : FArgs) Stream.WriteNode(a);
}

void TnxSqlFieldRef::LoadFromStream(TnxSqlPSMReader& Stream) {
  SetFieldNameStr(Stream.ReadLString());
  FTableNameStr = Stream.ReadLString();
  std::int32_t n = Stream.ReadInt();
  if (n < 0) throw EnxInternalSQLException("Stored-routine stream: invalid argument count");
  for (std::int32_t i = 0; i < n; ++i) {
    TnxSqlNode* node = Stream.ReadNode(this);
    auto* e = dynamic_cast<TnxSqlExpressionNode*>(node);
    if (!e) {
      delete node;
      throw EnxInternalSQLException("Invalid class typecast: a function argument must be an expression");
    }
    FArgs.push_back(e);
  }
}

}  // namespace korvi
