// The node base, lock containers, root nodes, node lists, column definers, column lists and the
// free routines of the statement tree.

#include "engine/sqlrun/nxsqlNodes.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/sqlparse/nxsqlTokenizer.h"
#include "engine/sqlrun/nxsqlContext.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

namespace {
std::uint64_t CurrentThreadKey() {
  // A value never 0 for a live thread (0 means "no user").
  return static_cast<std::uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id())) | 1u;
}
}  // namespace

// ---- Lock container -----------------------------------------------------------------------------------

TnxSqlLockContainer::~TnxSqlLockContainer() { delete slcPadlock.load(); }

TnxPadlock* TnxSqlLockContainer::Padlock() {
  TnxPadlock* p = slcPadlock.load();
  if (p) return p;
  auto* fresh = new TnxPadlock();
  if (slcPadlock.compare_exchange_strong(p, fresh)) return fresh;
  delete fresh;  // another thread published its padlock first
  return p;
}

void TnxSqlLockContainer::BeginUse() {
  TnxPadlockGuard g(*Padlock());
  std::uint64_t me = CurrentThreadKey();
  if (++slcInUse == 1) slcInUseBy = me;
  if (slcInUseBy != me) --slcInUse;
}

void TnxSqlLockContainer::EndUse() {
  TnxPadlockGuard g(*Padlock());
  if (slcInUseBy != CurrentThreadKey()) return;
  if (--slcInUse == 0) slcInUseBy = 0;
}

void TnxSqlLockContainer::Lock() { Padlock()->Lock(); }
void TnxSqlLockContainer::UnLock() { Padlock()->Unlock(); }

bool TnxSqlLockContainer::CanOwnerBeFreed() {
  TnxPadlock* p = slcPadlock.load();
  if (!p || slcInUse.load() == 0) return true;
  TnxPadlockGuard g(*p);
  return slcInUse.load() == 0 || slcInUseBy == CurrentThreadKey();
}

namespace {
std::mutex& LockFactoryLock() {
  static std::mutex m;
  return m;
}
TnxSqlLockContainerFactory& LockFactory() {
  static TnxSqlLockContainerFactory f;
  return f;
}
}  // namespace

void nxSqlSetLockContainerFactory(TnxSqlLockContainerFactory aFactory) {
  std::lock_guard<std::mutex> g(LockFactoryLock());
  LockFactory() = std::move(aFactory);
}

Ref<InxSqlLockContainer> nxSqlNewLockContainer() {
  TnxSqlLockContainerFactory f;
  {
    std::lock_guard<std::mutex> g(LockFactoryLock());
    f = LockFactory();
  }
  return f ? f() : Ref<InxSqlLockContainer>(new TnxSqlLockContainer());
}

// ---- Node base ------------------------------------------------------------------------------------

TnxSqlNode::TnxSqlNode(TnxSqlNode* AParent) : FParent(AParent) {
  if (!AParent) return;
  FOwner = AParent->FIsRoot ? static_cast<TnxSqlRootNode*>(AParent) : AParent->Owner();
}

void TnxSqlNode::MoveOwnership(TnxSqlRootNode* aFrom, TnxSqlRootNode* aTo) {
  Traverse(
      [aFrom, aTo](TnxSqlNode* aNode, void*) {
        if (aNode->FOwner != aFrom || aNode == aTo) return;
        aNode->FOwner = aTo;
        aNode->FOwnerSelectKnown = false;
        if (auto* root = dynamic_cast<TnxSqlRootNode*>(aNode)) {
          if (aFrom) std::erase(aFrom->FRoots, root);
          if (aTo) aTo->FRoots.push_back(root);
        }
      },
      nullptr, true);
}

void nxSqlRaiseStatementError(const std::string& aText) {
  throw EnxInternalSQLException(Format("Error in statement: %s", aText));
}

void TnxSqlNode::RaiseAbstract(const char* aOperation) {
  throw EnxInternalSQLException(Format("Abstract error: %s.%s", ClassName(), std::string(aOperation)));
}
void TnxSqlNode::Assign(TnxSqlNode*) { RaiseAbstract("Assign"); }
TnxSqlNode* TnxSqlNode::Clone(TnxSqlNode*) { RaiseAbstract("Clone"); }
bool TnxSqlNode::Equals(TnxSqlNode*) { RaiseAbstract("Equals"); }
void TnxSqlNode::LoadFromStream(TnxSqlPSMReader&) { RaiseAbstract("LoadFromStream"); }
void TnxSqlNode::SaveToStream(TnxSqlPSMWriter&) { RaiseAbstract("SaveToStream"); }
std::string TnxSqlNode::ToString() { RaiseAbstract("ToString"); }
void TnxSqlNode::Traverse(const TnxSqlCallback&, void*, bool) { RaiseAbstract("Traverse"); }

void TnxSqlNode::LogNormal(const std::string& S) {
  if (FParent) FParent->LogNormal(S);
}
void TnxSqlNode::LogVerbose(const std::string& S) {
  if (FParent) FParent->LogVerbose(S);
}
bool TnxSqlNode::GetLogging() { return FParent && FParent->GetLogging(); }
bool TnxSqlNode::GetVerboseLogging() { return FParent && FParent->GetVerboseLogging(); }
void TnxSqlNode::Indent() {
  if (FParent) FParent->Indent();
}
void TnxSqlNode::Outdent() {
  if (FParent) FParent->Outdent();
}

TnxSqlFieldProxy* TnxSqlNode::BindColumn(TnxSqlContext* Context, bool aInAggregate, const std::string& DatabaseName,
                                         const std::string& TableName, const std::string& ColumnName,
                                         const std::string& SourceLoc, TnxSqlNode* BindingNode,
                                         TnxSqlBindingStyle BindingStyle, bool& aIsOuterReference,
                                         bool MustSucceed) {
  if (TnxSqlNode* p = ContextParent())
    return p->BindColumn(Context, aInAggregate, DatabaseName, TableName, ColumnName, SourceLoc, BindingNode,
                         BindingStyle, aIsOuterReference, MustSucceed);
  if (MustSucceed) {
    if (!TableName.empty())
      throw EnxInternalSQLException(
          Format("No node could resolve the column %s.%s %s", TableName, ColumnName, SourceLoc));
    throw EnxInternalSQLException("Unknown column " + ColumnName + SourceLoc);
  }
  return nullptr;
}

bool TnxSqlNode::NodesIdentical(TnxSqlNode* N1, TnxSqlNode* N2) {
  if (!N1 && !N2) return true;
  if (!N1 || !N2) return false;
  return N1->Equals(N2);
}

bool TnxSqlNode::IsParentTo(TnxSqlNode* aChildNode) {
  for (TnxSqlNode* p = aChildNode ? aChildNode->Parent() : nullptr; p; p = p->Parent())
    if (p == this) return true;
  return false;
}

TnxSqlNode* TnxSqlNode::OwnerSelect() {
  if (!FOwnerSelectKnown) {
    FOwnerSelect = nullptr;
    for (TnxSqlNode* n = this; n; n = n->Parent())
      if (n->IsSelectNode()) {
        FOwnerSelect = n;
        break;
      }
    FOwnerSelectKnown = true;
  }
  return FOwnerSelect;
}

void TnxSqlNode::RaiseUnknownColumn(const std::string& aName) { nxSqlRaiseStatementError("Unknown column: " + aName); }
void TnxSqlNode::RaiseUnknownQualifiedColumn(const std::string& aTable, const std::string& aColumn) {
  nxSqlRaiseStatementError("Unknown column: " + aTable + "." + aColumn);
}
void TnxSqlNode::RaiseUnresolvedIdentifier(const std::string& aTable, const std::string& aColumn,
                                           const std::string& aLocation) {
  std::string s = "Unable to resolve the identifier ";
  if (!aTable.empty()) s += "\"" + nxSqlUnquote(aTable) + "\".";
  s += "\"" + nxSqlUnquote(aColumn) + "\"" + aLocation;
  nxSqlRaiseStatementError(s);
}
void TnxSqlNode::RaiseUnableToOpenTable(const std::string& aName, const std::string& aReason) {
  nxSqlRaiseStatementError("Unable to open table: \"" + aName + "\" " + aReason);
}
void TnxSqlNode::RaiseInvalidColumnReference(const std::string& aDetail) {
  nxSqlRaiseStatementError("Invalid column reference" + (aDetail.empty() ? std::string() : ":" + aDetail));
}
void TnxSqlNode::RaiseTypeMismatch(const std::string& aDetail) {
  nxSqlRaiseStatementError("Type mismatch" + aDetail + " [" + ToString() + "]");
}
void TnxSqlNode::RaiseNotImplemented(const std::string& aName) {
  nxSqlRaiseStatementError("Method not implemented:" + aName);
}
void TnxSqlNode::RaiseNotCompatible(TnxSqlNode* Source) {
  throw EnxInternalSQLException(
      Format("%s not compatible with %s", Source ? Source->ClassName() : std::string("nil"), ClassName()));
}

// ---- Lock node and root node --------------------------------------------------------------------------

TnxSqlLockNode::TnxSqlLockNode(TnxSqlNode* AParent) : TnxSqlNode(AParent) {
  // The nodes of one SELECT share one container: whoever uses one of them uses the SELECT.
  TnxSqlNode* sel = FParent ? FParent->OwnerSelect() : nullptr;
  if (sel) snLockContainer = sel->NodeLockContainer();
  if (!snLockContainer && FOwner) {
    TnxSqlNode* ownerSel = FOwner->OwnerSelect();
    if (ownerSel) snLockContainer = ownerSel->NodeLockContainer();
    else if (FOwner->IsTableExpNode()) snLockContainer = FOwner->NodeLockContainer();
  }
  if (!snLockContainer) snLockContainer = nxSqlNewLockContainer();
}

void TnxSqlLockNode::Assign(TnxSqlNode* Source) {
  if (auto* l = dynamic_cast<TnxSqlLockNode*>(Source)) l->snLockContainer = snLockContainer;
}

TnxSqlRootNode::TnxSqlRootNode(TnxSqlNode* AParent) : TnxSqlLockNode(AParent) {
  FIsRoot = true;
  if (FOwner) FOwner->FRoots.push_back(this);
}

TnxSqlRootNode::~TnxSqlRootNode() {
  if (FOwner) std::erase(FOwner->FRoots, this);
  for (TnxSqlRootNode* r : FRoots) r->FOwner = nullptr;
}

std::int32_t TnxSqlRootNode::FetchParameters() {
  TnxSqlBlock* b = ParentBlock();
  return b ? b->ParmCount : 0;
}

void TnxSqlRootNode::Bind(bool, TnxSqlContext*) { RaiseAbstract("Bind"); }
TnxErrorCode TnxSqlRootNode::Execute(TnxSqlContext*, bool&, TnxAbstractCursor*&, std::int32_t&, std::int32_t&) {
  RaiseAbstract("Execute");
}
bool TnxSqlRootNode::RefersTo(const std::string&) { RaiseAbstract("RefersTo"); }
bool TnxSqlRootNode::RefersTo2(const std::string&, const std::string&) { RaiseAbstract("RefersTo2"); }
bool TnxSqlRootNode::Simplify(TnxSqlContext*) { RaiseAbstract("Simplify"); }
void TnxSqlRootNode::Unbind() { RaiseAbstract("Unbind"); }

void TnxSqlRootNode::SetDatabase(TnxSqlDatabaseProxy* aValue) {
  FDatabase = aValue;
  for (TnxSqlRootNode* r : FRoots) r->SetDatabase(aValue);
}

void TnxSqlRootNode::SetUseIndexes(bool v) {
  FUseIndexes = v;
  for (TnxSqlRootNode* r : FRoots) r->SetUseIndexes(v);
}

void TnxSqlRootNode::SetCopyBlobs(bool v) {
  FCopyBlobs = v;
  for (TnxSqlRootNode* r : FRoots) r->SetCopyBlobs(v);
}

TnxSqlBlock* TnxSqlRootNode::ParentBlock() {
  if (!FParentBlockKnown) {
    FParentBlock = nullptr;
    for (TnxSqlNode* p = FParent; p; p = p->Parent())
      if (auto* b = dynamic_cast<TnxSqlBlock*>(p)) {
        FParentBlock = b;
        break;
      }
    FParentBlockKnown = true;
  }
  return FParentBlock;
}

TVariant* TnxSqlRootNode::GetParmPtr(std::int32_t Index) {
  TnxSqlBlock* b = ParentBlock();
  TVariantListEntry* e = b ? b->ParameterEntry(Index) : nullptr;
  return e ? &e->V : nullptr;
}

TnxLocaleDescriptor* TnxSqlRootNode::GetParameterLocale(std::int32_t Index) {
  TnxSqlBlock* b = ParentBlock();
  TVariantListEntry* e = b ? b->ParameterEntry(Index) : nullptr;
  return e ? e->LocaleDesc : nullptr;
}

TnxFieldType TnxSqlRootNode::GetParameterFieldType(std::int32_t Index) {
  TnxSqlBlock* b = ParentBlock();
  TVariantListEntry* e = b ? b->ParameterEntry(Index) : nullptr;
  return e ? e->ValueType : nxtBoolean;
}

void TnxSqlRootNode::IncParmCount() {
  if (TnxSqlBlock* b = ParentBlock()) ++b->ParmCount;
}

void TnxSqlRootNode::QualifyColumns(const std::string& aTableName) {
  if (aTableName.empty()) return;
  // Field references belong to the evaluation; they answer through the qualification hook.
  Traverse(
      [&](TnxSqlNode* n, void*) {
        if (auto* q = dynamic_cast<TnxSqlColumnQualifiable*>(n)) q->QualifyIfUnqualified(aTableName);
      },
      nullptr, true);
}

TnxSqlDatabaseProxy* TnxSqlRootNode::BindingDatabase() {
  for (TnxSqlNode* n = this; n; n = n->Parent())
    if (auto* b = dynamic_cast<TnxSqlBlock*>(n))
      if (b->Database()) return b->Database();
  return nullptr;
}

// ---- Node list ----------------------------------------------------------------------------------------

TnxSqlNodeList::TnxSqlNodeList(TnxSqlNode* AOwner) : TnxSqlNode(AOwner), FListOwner(AOwner) {}

TnxSqlNodeList::~TnxSqlNodeList() { Clear(); }

TnxSqlNode* TnxSqlNodeList::Add(TnxSqlNode* Item) {
  FList.push_back(Item);
  return Item;
}

void TnxSqlNodeList::Insert(std::int32_t Index, TnxSqlNode* Item) {
  FList.insert(FList.begin() + std::clamp<std::ptrdiff_t>(Index, 0, static_cast<std::ptrdiff_t>(FList.size())), Item);
}

std::int32_t TnxSqlNodeList::IndexOf(TnxSqlNode* Item) const {
  auto it = std::find(FList.begin(), FList.end(), Item);
  return it == FList.end() ? -1 : static_cast<std::int32_t>(it - FList.begin());
}

void TnxSqlNodeList::Clear() {
  if (FOwnsItems)
    for (TnxSqlNode* n : FList) delete n;
  FList.clear();
}

void TnxSqlNodeList::Assign(TnxSqlNode* Source) {
  auto* src = dynamic_cast<TnxSqlNodeList*>(Source);
  if (!src) RaiseNotCompatible(Source);
  Clear();
  for (TnxSqlNode* n : src->FList) Add(n->Clone(FListOwner));
}

TnxSqlNode* TnxSqlNodeList::Clone(TnxSqlNode* AParent) {
  auto* l = new TnxSqlNodeList(AParent);
  l->Assign(this);
  return l;
}

bool TnxSqlNodeList::Equals(TnxSqlNode* ANode) {
  auto* o = dynamic_cast<TnxSqlNodeList*>(ANode);
  if (!o || o->Count() != Count()) return false;
  for (std::int32_t i = 0; i < Count(); ++i)
    if (!GetItem(i)->Equals(o->GetItem(i))) return false;
  return true;
}

bool TnxSqlNodeList::Identical(TnxSqlNodeList* List1, TnxSqlNodeList* List2) {
  if (!List1 && !List2) return true;
  if (!List1 || !List2) return false;
  return List1->Equals(List2);
}

std::string TnxSqlNodeList::ToString() {
  std::string s;
  for (std::size_t i = 0; i < FList.size(); ++i) s += (i ? ", " : "") + FList[i]->ToString();
  return s;
}

void TnxSqlNodeList::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  for (TnxSqlNode* n : FList) n->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlNodeList::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(Count());
  for (TnxSqlNode* n : FList) Stream.WriteNode(n);
}

void TnxSqlNodeList::LoadFromStream(TnxSqlPSMReader& Stream) {
  std::int32_t n = Stream.ReadInt();
  if (n < 0) throw EnxInternalSQLException("Stored-routine stream: invalid node count");
  for (std::int32_t i = 0; i < n; ++i)
    if (TnxSqlNode* node = Stream.ReadNode(this)) Add(node);
}

// ---- Columns ------------------------------------------------------------------------------------------

void TnxColumnList::AddColumn(const std::string& aName, TnxSqlNode* aInfo) {
  FColumns.push_back(std::make_unique<TnxColumn>(aName, aInfo));
}

void TnxColumnList::AddColumn(const std::string& aName, TnxSqlNode* aInfo, bool Hidden) {
  AddColumn(aName, aInfo);
  FColumns.back()->FHidden = Hidden;
}

void TnxColumnList::Clear() {
  for (auto& c : FColumns)
    if (c->FHidden) delete c->FInfo;
  FColumns.clear();
}

std::int32_t TnxColumnList::IndexOf(const std::string& Search) const {
  for (std::size_t i = 0; i < FColumns.size(); ++i)
    if (nxSqlSameText(FColumns[i]->Name(), Search)) return static_cast<std::int32_t>(i);
  return -1;
}

void TnxSqlInsertItem::AddColumnDef(TnxSqlColumnListOwner* Target) { Target->Columns().AddColumn(FColumnNameStr, nullptr); }

void TnxSqlInsertItem::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlInsertItem*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FColumnNameStr = s->FColumnNameStr;
}

TnxSqlNode* TnxSqlInsertItem::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlInsertItem(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlInsertItem::Equals(TnxSqlNode* ANode) {
  auto* o = dynamic_cast<TnxSqlInsertItem*>(ANode);
  return o && nxSqlSameText(o->FColumnNameStr, FColumnNameStr);
}

void TnxSqlColumn::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlColumn*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FColumnName = s->FColumnName;
}

TnxSqlNode* TnxSqlColumn::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlColumn(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlColumn::Equals(TnxSqlNode* ANode) {
  auto* o = dynamic_cast<TnxSqlColumn*>(ANode);
  return o && nxSqlSameText(o->FColumnName, FColumnName);
}

std::string TnxSqlColumn::ToString() {
  return " " + nxSqlQuotedName(FColumnName);
}

void TnxSqlBaseColumn::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlBaseColumn*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FTableName = s->FTableName;
  FFieldName = s->FFieldName;
}

TnxSqlNode* TnxSqlBaseColumn::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlBaseColumn(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlBaseColumn::Equals(TnxSqlNode* ANode) {
  auto* o = dynamic_cast<TnxSqlBaseColumn*>(ANode);
  return o && nxSqlSameText(o->FTableName, FTableName) && nxSqlSameText(o->FFieldName, FFieldName);
}

// ---- Free routines ------------------------------------------------------------------------------------

TnxSqlTriStateBool nxSqlBoolStateOf(const TVariant& V) {
  if (V.IsNull()) return tsbUnknown;
  try {
    return V.VarType() == varBoolean && V.AsBoolean() ? tsbTrue : tsbFalse;
  } catch (const std::exception&) {
    return tsbFalse;
  }
}

void nxSqlBoolStateToVariant(TnxSqlTriStateBool S, TVariant& V) {
  V = S == tsbTrue ? TVariant(true) : S == tsbFalse ? TVariant(false) : TVariant::Null();
}

std::string nxSqlMakeIdentifier(const std::string& S) {
  static const std::string extra = " !#$%&()+-.@[]^_{}~";
  std::string r;
  std::size_t pos = 0;
  while (pos < S.size()) {
    unsigned char c = static_cast<unsigned char>(S[pos]);
    if (c < 0x80) {
      bool ok = std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string::npos;
      r += ok ? static_cast<char>(c) : '_';
      ++pos;
      continue;
    }
    // Only the ASCII identifier characters are kept; every other character becomes one "_".
    Utf8Next(S, pos);
    r += '_';
  }
  return r;
}

std::string nxSqlFieldTypeText(TnxFieldType aType, std::int32_t aDecimals, std::int32_t aSize) {
  static const char* const names[nxFieldTypeCount] = {
      " BOOL",     " CHAR",     " NCHAR",    " TINYINT", " WORD",      " DWORD",       " SHORTINT", " SMALLINT",
      " INT",      " LARGEINT", " AUTOINC",  " FLOAT",   " REAL",      " EXTENDED",    " MONEY",    " DATE",
      " TIME",     " DATETIME", " INTERVAL", " BLOB",    " TEXT",      " IMAGE",       " BYTEARRAY", " SHORTSTRING",
      " NULLSTRING", " NVARCHAR", " RECREV", " GUID",    " DECIMAL",   " NTEXT",       " FMTBCD"};
  std::string s = names[aType];
  if (aType >= nxtSingle && aType <= nxtCurrency) {
    if (aDecimals != 0) s += "(" + std::to_string(aDecimals) + ")";
  } else if (aType == nxtShortString || aType == nxtNullString || aType == nxtWideString) {
    s += "(" + std::to_string(aSize) + ")";
  } else if (aType == nxtBCD || aType == nxtFmtBCD) {
    s += "(" + std::to_string(aSize) + ", " + std::to_string(aDecimals) + ")";
  }
  return s;
}

std::int32_t nxCharPos(char C, const std::string& S) {
  std::size_t p = S.find(C);
  return p == std::string::npos ? 0 : static_cast<std::int32_t>(p) + 1;
}

void nxSplitAtChar(char C, const std::string& S, std::string& Left, std::string& Right) {
  std::size_t p = S.find(C);
  if (p == std::string::npos) {
    Left = S;
    Right.clear();
  } else {
    Left = S.substr(0, p);
    Right = S.substr(p + 1);
  }
}

std::string nxSqlUnquote(const std::string& S) {
  if (S.size() >= 2 && (S.front() == '"' || S.front() == '\'') && S.back() == S.front()) return S.substr(1, S.size() - 2);
  return S;
}

bool nxSqlNeedsQuoting(const std::string& S) {
  if (S.empty()) return false;
  // Quotes are needed exactly when the scanner would not read the text as one name (an
  // identifier or a keyword that is no reserved word): "Dřevina" stands as it is, "a b", "1a" and
  // "@x" do not. A quoted name holds only ASCII, so a name the scanner reads bare is never quoted.
  const std::u16string text = Utf8ToUtf16(S);
  TnxSQLTokenizer scanner;
  TTokenList* list = nullptr;
  // Comments and white space count: "a--b" is a name and a comment.
  const bool ok = scanner.Tokenize(text.data(), text.size(), true, true, list);
  std::unique_ptr<TTokenList> tokens(list);
  if (!ok || !tokens || tokens->TokenCount() < 1) return true;
  const int n = tokens->TokenCount() - (tokens->TokenType(tokens->TokenCount() - 1) == tkEof ? 1 : 0);
  if (n != 1) return true;
  const int t = tokens->TokenType(0);
  return t != tkIdentifier && !(t >= tkHash_B && t <= tkX);
}

std::string nxSqlQuotedName(const std::string& S) {
  // The empty name "" is a name too (a quoted one).
  return S.empty() || nxSqlNeedsQuoting(S) || nxSqlIsReservedWord(S) ? "\"" + S + "\"" : S;
}

void nxSqlCheckGlobalTempTableName(const std::string& aName) {
  if (aName.rfind("###", 0) != 0)
    throw EnxInternalSQLException("The name of a global temporary table must start with a ### prefix");
}

void nxSqlCheckLocalTempTableName(const std::string& aName) {
  if (aName.empty() || aName[0] != '#')
    throw EnxInternalSQLException("The name of a local temporary table must start with either a # or a ## prefix");
}

}  // namespace korvi
