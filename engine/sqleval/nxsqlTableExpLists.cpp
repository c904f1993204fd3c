#include "engine/sqleval/nxsqlTableExpLists.h"

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "rtl/Format.h"

namespace korvi {

// ---- Selection -------------------------------------------------------------------------------------

TnxSqlSelection::~TnxSqlSelection() {
  delete FColumn;
  delete FSimpleExpression;
}

void TnxSqlSelection::SetSimpleExpression(TnxSqlSimpleExpression* v) {
  if (v == FSimpleExpression) return;
  delete FSimpleExpression;
  FSimpleExpression = v;
  if (v) v->SetParent(this);
}

void TnxSqlSelection::SetColumn(TnxSqlColumn* v) {
  if (v == FColumn) return;
  delete FColumn;
  FColumn = v;
  if (v) v->SetParent(this);
}

void TnxSqlSelection::SetColumnNameStr(const std::string& aName) {
  if (aName.empty()) {
    SetColumn(nullptr);
    return;
  }
  auto* c = new TnxSqlColumn(this);
  c->SetColumnName(aName);
  SetColumn(c);
}

bool TnxSqlSelection::IsWildcard(std::string& aTableName) {
  if (!FSimpleExpression) return false;
  auto* f = dynamic_cast<TnxSqlFacColumn*>(FSimpleExpression->SingleFactor());
  if (!f || !f->FieldRef() || !f->FieldRef()->FieldNameStr().empty()) return false;
  aTableName = f->FieldRef()->TableNameStr();
  return true;
}

std::string nxSqlUniqueColumnName(const TnxColumnList& aList, const std::string& aName) {
  if (!aList.Exists(aName)) return aName;
  for (int n = 2;; ++n) {
    std::string suffix = "_" + std::to_string(n);
    std::string candidate = aName.substr(0, 128 - suffix.size()) + suffix;
    if (!aList.Exists(candidate)) return candidate;
  }
}

void TnxSqlSelection::AddColumnDef(TnxSqlColumnListOwner* Target) {
  std::string name = FColumn ? FColumn->ColumnName() : nxMakeValidIdentifier(FSimpleExpression->GetTitle(false));
  Target->Columns().AddColumn(nxSqlUniqueColumnName(Target->Columns(), name), FSimpleExpression);
}

void TnxSqlSelection::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlSelection*>(Source);
  if (!s) RaiseNotCompatible(Source);
  SetSimpleExpression(nxSqlCloneOf(s->FSimpleExpression, this));
  SetColumn(nxSqlCloneOf(s->FColumn, this));
  NotQualifiable = s->NotQualifiable;
}

TnxSqlNode* TnxSqlSelection::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlSelection(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlSelection::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlSelection*>(ANode);
  return s && NodesIdentical(FSimpleExpression, s->FSimpleExpression) && NodesIdentical(FColumn, s->FColumn);
}

std::string TnxSqlSelection::ToString() {
  std::string s = FSimpleExpression ? FSimpleExpression->ToString() : std::string();
  if (FColumn) s += " AS" + FColumn->ToString();
  return s;
}

void TnxSqlSelection::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FSimpleExpression) FSimpleExpression->Traverse(Callback, UserData, IncludeNested);
  if (FColumn) FColumn->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlSelection::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FSimpleExpression);
  Stream.WriteNodeOpt(FColumn);
}

void TnxSqlSelection::LoadFromStream(TnxSqlPSMReader& Stream) {
  SetSimpleExpression(nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this));
  TnxSqlNode* c = Stream.ReadNodeOpt(this);
  if (c && !dynamic_cast<TnxSqlColumn*>(c)) {
    delete c;
    throw EnxInternalSQLException("Stored-routine stream: column name expected");
  }
  SetColumn(static_cast<TnxSqlColumn*>(c));
}

TnxSqlNode* TnxSqlSelectionList::Clone(TnxSqlNode* AParent) {
  auto* l = new TnxSqlSelectionList(AParent);
  for (std::int32_t i = 0; i < Count(); ++i) l->Add(GetItem(i)->Clone(l));
  return l;
}

void TnxSqlSelectionList::AddSelectAll() {
  auto* sel = new TnxSqlSelection(this);
  auto* ref = new TnxSqlFieldRef(nullptr);
  auto* fac = new TnxSqlFacColumn(nullptr);
  fac->SetOperand(ref);
  sel->SetSimpleExpression(nxSqlExprOfFactor(nullptr, fac));
  Add(sel);
}

// ---- ORDER BY --------------------------------------------------------------------------------------

std::string TnxSqlOrderColumn::QualifiedName() const {
  std::string f = FFieldName.find(' ') != std::string::npos ? "\"" + FFieldName + "\"" : FFieldName;
  return FTableName.empty() ? f : FTableName + "." + f;
}

void TnxSqlOrderColumn::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlOrderColumn*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FTableName = s->FTableName;
  FFieldName = s->FFieldName;
}

TnxSqlNode* TnxSqlOrderColumn::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlOrderColumn(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlOrderColumn::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlOrderColumn*>(ANode);
  return s && nxSqlSameText(FTableName, s->FTableName) && nxSqlSameText(FFieldName, s->FFieldName);
}

// ---- Collation of an item ------------------------------------------------------------------------

namespace {

// The descriptor's compare flags in the order the grammar reads their words.
constexpr struct {
  std::uint32_t Flag;
  const char* Text;
} kCollationFlagWords[] = {{0x10000, " IGNORE KANA TYPE"},
                           {0x2, " IGNORE NONSPACE"},
                           {0x4, " IGNORE SYMBOLS"},
                           {0x20000, " IGNORE WIDTH"},
                           {0x1000, " USE STRING SORT"}};
constexpr std::uint32_t kCollationFlagMask = 0x10000 | 0x2 | 0x4 | 0x20000 | 0x1000;

}  // namespace

std::string TnxSqlItemCollation::ToString() const {
  if (!Given) return "";
  std::string quoted = "'";
  for (char c : CollationName) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  quoted += "'";
  std::string s = !CollationName.empty() ? " COLLATE " + quoted : " LOCALE " + std::to_string(Locale);
  for (const auto& w : kCollationFlagWords)
    if (Flags & w.Flag) s += w.Text;
  return s;
}

void TnxSqlItemCollation::Save(TnxSqlPSMWriter& Stream) const {
  Stream.WriteBool(Given);
  if (!Given) return;
  Stream.WriteInt(Locale);
  Stream.WriteLString(CollationName);
  Stream.WriteInt(static_cast<std::int32_t>(Flags));
}

void TnxSqlItemCollation::Load(TnxSqlPSMReader& Stream) {
  *this = TnxSqlItemCollation();
  Given = Stream.ReadBool();
  if (!Given) return;
  Locale = Stream.ReadInt();
  CollationName = Stream.ReadLString();
  Flags = static_cast<std::uint32_t>(Stream.ReadInt());
  if (Locale < 0 || (Flags & ~kCollationFlagMask) != 0 || (Locale == 0) == CollationName.empty())
    throw EnxInternalSQLException("Stored-routine stream: invalid collation of an item");
}

std::unique_ptr<TnxLocaleDescriptor> TnxSqlItemCollation::Descriptor() const {
  if (!Given) return nullptr;
  std::int32_t id = Locale;
  if (!CollationName.empty()) {
    id = nxLocaleFromName(CollationName);
    if (id < 0) throw EnxInternalSQLException(Format("Invalid collation name:%s", CollationName));
  } else if (!nxIsKnownLocale(id)) {
    throw EnxInternalSQLException(Format("Invalid locale:%d", id));
  }
  auto d = std::make_unique<TnxLocaleDescriptor>(nullptr);
  d->SetLocale(static_cast<std::uint32_t>(id));
  d->SetFlags(Flags);
  return d;
}

void TnxSqlItemCollation::ApplyTo(std::uint32_t& aLocale, std::uint32_t& aFlags) const {
  if (!Given) return;
  std::unique_ptr<TnxLocaleDescriptor> d = Descriptor();
  aLocale = d->Locale();
  aFlags = d->Flags();
}

TnxSqlItemCollation TnxSqlItemCollation::Of(bool aGiven, std::int32_t aLocale, const std::string& aName,
                                            std::uint32_t aFlags) {
  TnxSqlItemCollation c;
  if (!aGiven) return c;
  c.Given = true;
  c.CollationName = aName;
  c.Locale = aName.empty() ? aLocale : 0;
  c.Flags = aFlags & kCollationFlagMask;
  return c;
}

TnxSqlOrderItem::~TnxSqlOrderItem() { delete FColumn; }

void TnxSqlOrderItem::SetColumn(TnxSqlOrderColumn* v) {
  if (v == FColumn) return;
  delete FColumn;
  FColumn = v;
  if (v) v->SetParent(this);
}

void TnxSqlOrderItem::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlOrderItem*>(Source);
  if (!s) RaiseNotCompatible(Source);
  SetColumn(nxSqlCloneOf(s->FColumn, this));
  FIndex = s->FIndex;
  FCollation = s->FCollation;
  FDescending = s->FDescending;
  FIgnoreCase = s->FIgnoreCase;
  FNullBehaviour = s->FNullBehaviour;
  FLocation = s->FLocation;
}

TnxSqlNode* TnxSqlOrderItem::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlOrderItem(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlOrderItem::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlOrderItem*>(ANode);
  return s && s->FDescending == FDescending && s->FIndex == FIndex && NodesIdentical(FColumn, s->FColumn) &&
         s->FIgnoreCase == FIgnoreCase && s->FNullBehaviour == FNullBehaviour && s->FCollation == FCollation;
}

std::string TnxSqlOrderItem::ToString() {
  std::string s;
  if (FColumn) {
    s = FColumn->ToString();
    s = s.substr(s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  } else {
    s = " " + std::to_string(FIndex);
  }
  s += FCollation.ToString();
  if (FIgnoreCase) s += " IGNORE CASE";
  if (FDescending) s += " DESC";
  switch (FNullBehaviour) {
    case nbBottom: s += " NULLS LAST"; break;
    case nbAsAscend: s += " NULLS AS ASCEND"; break;
    case nbFilterNull: s += " NO NULLS"; break;
    case nbFilterNonNull: s += " NULLS ONLY"; break;
    default: break;
  }
  return s;
}

void TnxSqlOrderItem::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FColumn) FColumn->Traverse(Callback, UserData, IncludeNested);
}

// A positional item has no column: its stored form carries a presence flag before the column, so
// that items of both kinds read back (the class version tells the forms apart).
void TnxSqlOrderItem::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNodeOpt(FColumn);
  Stream.WriteBool(FDescending);
  Stream.WriteInt(FIndex);
  Stream.WriteBool(FIgnoreCase);
  Stream.WriteInt(static_cast<std::int32_t>(FNullBehaviour));
  FCollation.Save(Stream);
}

void TnxSqlOrderItem::LoadFromStream(TnxSqlPSMReader& Stream) {
  // Nested nodes change the reader's version: this node's own is taken first.
  const std::int32_t version = Stream.Version();
  TnxSqlNode* c = Stream.ReadNodeOpt(this);
  if (c && !dynamic_cast<TnxSqlOrderColumn*>(c)) {
    delete c;
    throw EnxInternalSQLException("Stored-routine stream: order column expected");
  }
  SetColumn(static_cast<TnxSqlOrderColumn*>(c));
  FDescending = Stream.ReadBool();
  FIndex = Stream.ReadInt();
  FIgnoreCase = Stream.ReadBool();
  std::int32_t nb = Stream.ReadInt();
  if (nb < nbTop || nb > nbFilterNonNull) throw EnxInternalSQLException("Stored-routine stream: invalid null placement");
  FNullBehaviour = static_cast<TnxNullBehaviour>(nb);
  FCollation = TnxSqlItemCollation();
  if (version > 1) FCollation.Load(Stream);
  if (!FColumn && FIndex < 1) throw EnxInternalSQLException("Stored-routine stream: order item without column");
}

std::string TnxSqlOrderList::OrderByText() const {
  std::string s = " ORDER BY";
  for (std::int32_t i = 0; i < Count(); ++i) {
    std::string item = Item(i)->ToString();
    s += std::string(i ? "," : "") + (item.empty() || item[0] != ' ' ? " " : "") + item;
  }
  return s;
}

TnxSqlNode* TnxSqlOrderList::Clone(TnxSqlNode* AParent) {
  auto* l = new TnxSqlOrderList(AParent);
  for (std::int32_t i = 0; i < Count(); ++i) l->Add(GetItem(i)->Clone(l));
  return l;
}

// ---- GROUP BY and USING ----------------------------------------------------------------------------

TnxSqlNode* TnxSqlGroupColumnList::Clone(TnxSqlNode* AParent) {
  auto* l = new TnxSqlGroupColumnList(AParent);
  for (std::int32_t i = 0; i < Count(); ++i)
    l->AddColumn(static_cast<TnxSqlSimpleExpression*>(GetItem(i)->Clone(l)), Collation(i), IgnoreCase(i));
  return l;
}

void TnxSqlGroupColumnList::AddColumn(TnxSqlSimpleExpression* aColumn, const TnxSqlItemCollation& aCollation,
                                      bool aIgnoreCase) {
  Add(aColumn);
  FCollations.resize(static_cast<std::size_t>(Count()));
  FIgnoreCase.resize(static_cast<std::size_t>(Count()), false);
  FCollations.back() = aCollation;
  FIgnoreCase.back() = aIgnoreCase;
}

const TnxSqlItemCollation& TnxSqlGroupColumnList::Collation(std::int32_t i) const {
  static const TnxSqlItemCollation none;
  return static_cast<std::size_t>(i) < FCollations.size() ? FCollations[static_cast<std::size_t>(i)] : none;
}

bool TnxSqlGroupColumnList::IgnoreCase(std::int32_t i) const {
  return static_cast<std::size_t>(i) < FIgnoreCase.size() && FIgnoreCase[static_cast<std::size_t>(i)];
}

std::string TnxSqlGroupColumnList::ColumnText(std::int32_t i) {
  return Column(i)->ToString() + Collation(i).ToString() + (IgnoreCase(i) ? " IGNORE CASE" : "");
}

bool TnxSqlGroupColumnList::Equals(TnxSqlNode* ANode) {
  auto* o = dynamic_cast<TnxSqlGroupColumnList*>(ANode);
  if (!o || !TnxSqlNodeList::Equals(ANode)) return false;
  for (std::int32_t i = 0; i < Count(); ++i)
    if (!(Collation(i) == o->Collation(i)) || IgnoreCase(i) != o->IgnoreCase(i)) return false;
  return true;
}

void TnxSqlGroupColumnList::SaveToStream(TnxSqlPSMWriter& Stream) {
  TnxSqlNodeList::SaveToStream(Stream);
  for (std::int32_t i = 0; i < Count(); ++i) {
    Collation(i).Save(Stream);
    Stream.WriteBool(IgnoreCase(i));
  }
}

void TnxSqlGroupColumnList::LoadFromStream(TnxSqlPSMReader& Stream) {
  const std::int32_t version = Stream.Version();
  nxSqlReadTypedList<TnxSqlSimpleExpression>(Stream, this);
  FCollations.assign(static_cast<std::size_t>(Count()), TnxSqlItemCollation());
  FIgnoreCase.assign(static_cast<std::size_t>(Count()), false);
  if (version < 2) return;
  for (std::int32_t i = 0; i < Count(); ++i) {
    FCollations[static_cast<std::size_t>(i)].Load(Stream);
    FIgnoreCase[static_cast<std::size_t>(i)] = Stream.ReadBool();
  }
}

bool TnxSqlGroupColumnList::Contains(const std::string& aColumnName) {
  for (std::int32_t i = 0; i < Count(); ++i) {
    std::string t, c;
    if (Column(i)->IsColumn(t, c) && nxSqlSameText(nxSqlUnquote(c), aColumnName)) return true;
  }
  return false;
}

TnxSqlNode* TnxSqlUsingList::Clone(TnxSqlNode* AParent) {
  auto* l = new TnxSqlUsingList(AParent);
  for (std::int32_t i = 0; i < Count(); ++i) l->Add(GetItem(i)->Clone(l));
  return l;
}

void TnxSqlUsingList::AddName(const std::string& aName) {
  auto* c = new TnxSqlColumn(this);
  c->SetColumnName(aName);
  Add(c);
}

std::string TnxSqlUsingList::ToString() {
  std::string s;
  for (std::int32_t i = 0; i < Count(); ++i) s += (i ? ", " : "") + nxSqlQuotedName(Name(i));
  return s;
}

}  // namespace korvi
