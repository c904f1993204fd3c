// Assembly, EXECUTE IMMEDIATE and cursor statements.

#include "engine/sqlstmt/nxsqlPSMCursors.h"
#include "engine/sqlstmt/nxsqlDDLTables.h"

#include "engine/sqlrun/nxsqlCompilerHook.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"

namespace korvi {

// ---- Assemblies ---------------------------------------------------------------------------------------

void TnxsqlCREATEASSEMBLY::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxsqlCREATEASSEMBLY*>(Source);
  if (!s) RaiseNotCompatible(Source);
  fAssemblyType = s->fAssemblyType;
  fAssemblyName.Load(s->AssemblyNameStr());
  fAssemblyPath.Load(s->AssemblyPathStr());
}

TnxSqlNode* TnxsqlCREATEASSEMBLY::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxsqlCREATEASSEMBLY(AParent);
  n->Assign(this);
  return n;
}

bool TnxsqlCREATEASSEMBLY::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxsqlCREATEASSEMBLY*>(ANode);
  return fAssemblyType == s->fAssemblyType && AssemblyNameStr() == s->AssemblyNameStr() &&
         AssemblyPathStr() == s->AssemblyPathStr();
}

std::string TnxsqlCREATEASSEMBLY::ToString() {
  return "CREATE " + (fAssemblyType.empty() ? std::string() : fAssemblyType + " ") + "ASSEMBLY " +
         nxSqlQuotedName(AssemblyNameStr()) + " FROM " + nxSqlQuotedString(AssemblyPathStr());
}

void TnxsqlCREATEASSEMBLY::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteWString(fAssemblyType);
  Stream.WriteWString(AssemblyNameStr());
  Stream.WriteWString(AssemblyPathStr());
}

void TnxsqlCREATEASSEMBLY::LoadFromStream(TnxSqlPSMReader& Stream) {
  fAssemblyType = Stream.ReadWString();
  fAssemblyName.Load(Stream.ReadWString());
  fAssemblyPath.Load(Stream.ReadWString());
}

TnxErrorCode TnxsqlCREATEASSEMBLY::Execute(TnxSqlContext*, bool&, TnxAbstractCursor*&, std::int32_t&, std::int32_t&) {
  nxSqlCheckNoProcessing("CREATE ASSEMBLY");
  throw EnxSqlException(nxSqlExternalNotSupported,
                        Format("The ASSEMBLY %s cannot be loaded: external modules are not supported",
                               AssemblyNameStr()));
}

void TnxsqlDROPASSEMBLY::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxsqlDROPASSEMBLY*>(Source);
  if (!s) RaiseNotCompatible(Source);
  fAssemblyName.Load(s->AssemblyNameStr());
  fCheckExists = s->fCheckExists;
}

TnxSqlNode* TnxsqlDROPASSEMBLY::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxsqlDROPASSEMBLY(AParent);
  n->Assign(this);
  return n;
}

bool TnxsqlDROPASSEMBLY::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* other = static_cast<TnxsqlDROPASSEMBLY*>(ANode);
  return AssemblyNameStr() == other->AssemblyNameStr() && fCheckExists == other->fCheckExists;
}

void TnxsqlDROPASSEMBLY::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteWString(AssemblyNameStr());
  Stream.WriteBool(fCheckExists);
}

void TnxsqlDROPASSEMBLY::LoadFromStream(TnxSqlPSMReader& Stream) {
  fAssemblyName.Load(Stream.ReadWString());
  fCheckExists = Stream.Version() > 1 && Stream.ReadBool();
}

std::string TnxsqlDROPASSEMBLY::ToString() {
  return std::string("DROP ASSEMBLY ") + (fCheckExists ? "IF EXISTS " : "") + nxSqlQuotedName(AssemblyNameStr());
}

TnxErrorCode TnxsqlDROPASSEMBLY::Execute(TnxSqlContext*, bool&, TnxAbstractCursor*&, std::int32_t&, std::int32_t&) {
  nxSqlCheckNoProcessing("DROP ASSEMBLY");
  if (!fCheckExists)
    throw EnxSqlException(Format("An ASSEMBLY with this name [%s] is not loaded.", AssemblyNameStr()));
  return 0;
}

// ---- EXECUTE IMMEDIATE -----------------------------------------------------------------------------------

TnxErrorCode TnxSqlExecuteStatement::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                             std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  if (!Context) throw EnxSqlPSMException("EXECUTE IMMEDIATE needs a context");
  const TnxFieldType type = FSimplex ? FSimplex->GetType(Context) : nxtNullString;
  const bool character = type == nxtChar || type == nxtWideChar || type == nxtBlobMemo || type == nxtShortString ||
                         type == nxtNullString || type == nxtWideString || type == nxtBlobWideMemo;
  if (!character) throw EnxSqlPSMException("Expression passed to EXECUTE IMMEDIATE must be of one of the character types");
  const TVariant v = FSimplex ? FSimplex->GetValue(Context) : TVariant::Null();
  const std::string text = v.IsNull() ? std::string() : v.AsString();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos)
    throw EnxSqlPSMException("EXECUTE IMMEDIATE: Query argument is empty");
  std::unique_ptr<TnxSqlBlock> block = nxSqlCompileScript(Utf8ToUtf16(text));
  TnxSqlDatabaseProxy* db = Database() ? Database() : Context->DatabaseProxy();
  TnxSqlContext own(db, Now(), Context->DefaultStringLiteralLocale());
  nxSqlDefineScriptLocals(block.get(), &own);
  block->BindDatabase(db, Context->DefaultStringLiteralLocale());
  return block->Execute(&own, aLiveResult, aCursor, RecordsRead, RowsAffected);
}

void TnxSqlExecuteStatement::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlExecuteStatement*>(Source);
  if (!s) RaiseNotCompatible(Source);
  SetSimplex(nxSqlCloneOf(s->FSimplex, this));
}

TnxSqlNode* TnxSqlExecuteStatement::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlExecuteStatement(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlExecuteStatement::Equals(TnxSqlNode* ANode) {
  return nxSqlSameClass(this, ANode) && NodesIdentical(FSimplex, static_cast<TnxSqlExecuteStatement*>(ANode)->FSimplex);
}

void TnxSqlExecuteStatement::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FSimplex) FSimplex->Traverse(Callback, UserData, IncludeNested);
}

// ---- OPEN, CLOSE and FETCH ---------------------------------------------------------------------------------

void TnxSqlOpenStatement::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlOpenStatement*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FCursorName.Load(s->CursorNameStr());
  SetSourceLine(s->SourceLine());
}

TnxSqlNode* TnxSqlOpenStatement::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlOpenStatement(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlOpenStatement::Equals(TnxSqlNode* ANode) {
  return nxSqlSameClass(this, ANode) &&
         nxSqlSameText(CursorNameStr(), static_cast<TnxSqlOpenStatement*>(ANode)->CursorNameStr());
}

void TnxSqlOpenStatement::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(CursorNameStr());
  Stream.WriteInt(SourceLine());
}

void TnxSqlOpenStatement::LoadFromStream(TnxSqlPSMReader& Stream) {
  FCursorName.Load(Stream.ReadLString());
  SetSourceLine(Stream.ReadInt());
}

void TnxSqlCloseStatement::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCloseStatement*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FCursorName.Load(s->CursorNameStr());
}

TnxSqlNode* TnxSqlCloseStatement::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCloseStatement(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlCloseStatement::Equals(TnxSqlNode* ANode) {
  return nxSqlSameClass(this, ANode) &&
         nxSqlSameText(CursorNameStr(), static_cast<TnxSqlCloseStatement*>(ANode)->CursorNameStr());
}

void TnxSqlFetchStatement::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlFetchStatement*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FCursorName.Load(s->CursorNameStr());
  FPosition = s->FPosition;
  SetPosExpr(nxSqlCloneOf(s->FPosExpr, this));
  FTargets = s->FTargets;
}

TnxSqlNode* TnxSqlFetchStatement::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlFetchStatement(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlFetchStatement::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlFetchStatement*>(ANode);
  return nxSqlSameText(CursorNameStr(), s->CursorNameStr()) && FPosition == s->FPosition &&
         NodesIdentical(FPosExpr, s->FPosExpr) && FTargets == s->FTargets;
}

std::string TnxSqlFetchStatement::ToString() {
  static const char* const positions[] = {"CURRENT ", "NEXT ",     "PRIOR ",   "FIRST ",
                                          "LAST ",    "ABSOLUTE ", "RELATIVE "};
  std::string s = std::string("FETCH ") + positions[FPosition];
  if ((FPosition == fpAbsolute || FPosition == fpRelative) && FPosExpr) s += FPosExpr->ToString() + " ";
  s += "FROM " + CursorNameStr() + " INTO ";
  for (std::size_t i = 0; i < FTargets.size(); ++i) s += (i ? ", " : "") + FTargets[i];
  return s;
}

void TnxSqlFetchStatement::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FPosExpr) FPosExpr->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlFetchStatement::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(CursorNameStr());
  Stream.WriteByte(FPosition);
  nxSqlWriteOptNode(Stream, FPosExpr);
  Stream.WriteInt(static_cast<std::int32_t>(FTargets.size()));
  for (const std::string& t : FTargets) Stream.WriteLString(t);
}

void TnxSqlFetchStatement::LoadFromStream(TnxSqlPSMReader& Stream) {
  FCursorName.Load(Stream.ReadLString());
  std::uint8_t position = Stream.ReadByte();
  if (position > fpRelative) throw EnxInternalSQLException("Stored-routine stream: invalid fetch position");
  FPosition = static_cast<TnxSqlFetchPosition>(position);
  SetPosExpr(nxSqlReadOptNodeOf<TnxSqlSimpleExpression>(Stream, this));
  std::int32_t n = nxSqlReadCount(Stream);
  FTargets.clear();
  for (std::int32_t i = 0; i < n; ++i) FTargets.push_back(Stream.ReadLString());
}

}  // namespace korvi
