#include "layers/network/S_DecreeFile.h"

#include <limits>
#include <map>
#include <tuple>

#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/network/R_StnTableOpen.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TDecreeBuf {
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Specif;
  std::int32_t Number;
  std::uint8_t DecreeType;
  std::int32_t Order;
  std::uint32_t Id;
};
struct TApprovalBuf {
  std::uint8_t Kind;
  std::uint16_t Level;
  std::int32_t Specif;
  std::int32_t Number;
  std::int32_t Order;
  std::uint32_t Id;
};
#pragma pack(pop)
static_assert(sizeof(TDecreeBuf) == 20);
static_assert(sizeof(TApprovalBuf) == 19);

template <class B>
void PutIdt(B& Buf, const TGrfIdt& Idt) {
  Buf.Kind = Idt.Kind;
  Buf.Level = Idt.Level;
  Buf.Specif = Idt.Specif;
  Buf.Number = Idt.Number;
}

// The records of one object's list (a range on the index "Id", cleared when the scope ends).
template <class B>
class TObjectRange {
public:
  TObjectRange(IjivTable& T, B From, B To) : FTable(T) {
    FTable.SetActiveIndex("Id");
    FSet = FTable.RangeApply(&From, &To, KeyCount, KeyCount);
  }
  ~TObjectRange() { FTable.RangeClear(); }
  TObjectRange(const TObjectRange&) = delete;
  TObjectRange& operator=(const TObjectRange&) = delete;
  bool Set() const { return FSet; }
  std::vector<B> Records() {
    std::vector<B> recs(std::size_t(std::max(FTable.GetRecordCount(), 0)));
    if (recs.empty()) return recs;
    FTable.First();
    int read = 0;
    FTable.RecordsRead(recs.data(), int(recs.size()), read, false, rdForward);
    recs.resize(std::size_t(std::max(read, 0)));
    return recs;
  }
  static constexpr int KeyCount = sizeof(B) == sizeof(TDecreeBuf) ? 6 : 5;

private:
  IjivTable& FTable;
  bool FSet = false;
};

template <class B>
bool DeleteRange(IjivTable& T, const Ref<IjivDataSource>& Source, const B& From, const B& To) {
  TObjectRange<B> range(T, From, To);
  if (!range.Set()) return false;
  const std::vector<B> old = range.Records();
  if (!T.Clear()) return false;
  if (!old.empty())
    if (const Ref<IArchiveMgr> archive = TablesArchive())
      archive->MemoryDbArray(Source, TGrfIdt{}, old.data(), int(old.size()), nullptr, 0);
  return true;
}

template <class B>
bool AddAll(IjivTable& T, const Ref<IjivDataSource>& Source, const std::vector<B>& Recs) {
  if (Recs.empty()) return true;
  if (!T.RecordsAdd(Recs.data(), int(Recs.size()))) return false;
  if (const Ref<IArchiveMgr> archive = TablesArchive())
    archive->MemoryDbArray(Source, TGrfIdt{}, nullptr, 0, Recs.data(), int(Recs.size()));
  return true;
}

// Deletes every entry naming the certificate, each recorded in the archive as deleted.
template <class B>
bool DeleteCertificateEntries(IjivTable& T, const Ref<IjivDataSource>& Source, std::uint32_t Id) {
  static const char* const Filter = "DeleteCertificate";
  if (!T.FilterApply(Filter, "Id = " + std::to_string(Id))) return false;
  std::vector<B> old(std::size_t(std::max(T.GetRecordCount(), 0)));
  bool done = true;
  if (!old.empty()) {
    T.First();
    int read = 0;
    T.RecordsRead(old.data(), int(old.size()), read, false, rdForward);
    old.resize(std::size_t(std::max(read, 0)));
    done = T.Clear();
  }
  T.FilterRemove(Filter);
  if (!done) return false;
  if (const Ref<IArchiveMgr> archive = TablesArchive())
    for (const B& b : old) archive->MemoryDb(Source, TGrfIdt{}, &b, nullptr);
  return true;
}

constexpr std::int32_t OrderLow = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t OrderHigh = std::numeric_limits<std::int32_t>::max();

TDecreeBuf DecreeKey(const TGrfIdt& Idt, TDecreeType Type, std::int32_t Order) {
  TDecreeBuf b{};
  PutIdt(b, Idt);
  b.DecreeType = Type;
  b.Order = Order;
  return b;
}

TApprovalBuf ApprovalKey(const TGrfIdt& Idt, std::int32_t Order) {
  TApprovalBuf b{};
  PutIdt(b, Idt);
  b.Order = Order;
  return b;
}

}  // namespace

const TjivFields DecreeFields = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo objektu"),
    TjivField::Make("DecreeType", "", jivByte, 0, fmData, "Typ rozhodnutí"),
    TjivField::Make("Order", "", jivInt32, 0, fmData, "Pořadí"),
    TjivField::Make("Id", "", jivWord32, 0, fmData, "Identifikátor"),
});
const TjivIndices DecreeIndices = MakeJivIndices({
    TjivIndex::Make("Id", "Kind;Level;Specif;Number;DecreeType;Order", "Identifikátor", true, true, false, false),
});
const TjivFields ApprovalFields = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo objektu"),
    TjivField::Make("Order", "", jivInt32, 0, fmData, "Pořadí"),
    TjivField::Make("Id", "", jivWord32, 0, fmData, "Identifikátor"),
});
const TjivIndices ApprovalIndices = MakeJivIndices({
    TjivIndex::Make("Id", "Kind;Level;Specif;Number;Order", "Číslo objektu", true, true, false, false),
});

// --- decrees ---

TjivTableInfo TDecreeFile::TableInfo() { return StnTableInfo(ftStnDecree, 1, 1, sizeof(TDecreeBuf)); }

Ref<IDecreeFile> TDecreeFile::Open(const std::string& aDatabaseName, const std::string& aTableName,
                                   TJivError& aError) {
  const TjivTableOpenOptions options{ooCanCreate, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields,
                                     ooTestIndices};
  return StnMakeTable<TDecreeFile>("TDecreeFile.Open", "", omOpen, aDatabaseName, aTableName, TableInfo(), options,
                                   DecreeFields, DecreeIndices, aError);
}

Ref<IDecreeFile> TDecreeFile::Open(const std::string& aSession, const std::string& aDatabaseName,
                                   const std::string& aTableName, std::uint32_t Owner, const std::string& AppName,
                                   TjivTableOpenOptions Options, TJivError& aError) {
  TjivTableInfo info = TableInfo();
  info.Owner = Owner;
  info.AppName = AppName;
  Options.Include(ooCanRestructure);
  return StnMakeTable<TDecreeFile>("TDecreeFile.Open", aSession, omOpen, aDatabaseName, aTableName, info, Options,
                                   DecreeFields, DecreeIndices, aError);
}

bool TDecreeFile::RecordExists(const TGrfIdt& aIdt, TDecreeType aDecreeType) {
  TWork w(*this);
  if (!Table()) return false;
  TObjectRange<TDecreeBuf> range(*Table(), DecreeKey(aIdt, aDecreeType, OrderLow),
                                 DecreeKey(aIdt, aDecreeType, OrderHigh));
  return range.Set() && Table()->GetRecordCount() > 0;
}

bool TDecreeFile::RecordAdd(const TDecreeRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TDecreeBuf b = DecreeKey(Rec.Idt, TDecreeType(Rec.DecreeType), Rec.Order);
  b.Id = Rec.Id;
  return Table()->RecordAdd(&b);
}

bool TDecreeFile::RecordsRead(const TGrfIdt& aIdt, TDecreeType aDecreeType, std::vector<std::uint32_t>& aIds) {
  aIds.clear();
  TWork w(*this);
  if (!Table()) return false;
  TObjectRange<TDecreeBuf> range(*Table(), DecreeKey(aIdt, aDecreeType, OrderLow),
                                 DecreeKey(aIdt, aDecreeType, OrderHigh));
  if (!range.Set()) return false;
  for (const TDecreeBuf& b : range.Records()) aIds.push_back(b.Id);
  return true;
}

bool TDecreeFile::RecordsDelete(const TGrfIdt& aIdt, TDecreeType aDecreeType) {
  TWork w(*this);
  if (!Table()) return false;
  return DeleteRange(*Table(), Table(), DecreeKey(aIdt, aDecreeType, OrderLow),
                     DecreeKey(aIdt, aDecreeType, OrderHigh));
}

bool TDecreeFile::RecordsDeleteCertificate(std::uint32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  return DeleteCertificateEntries<TDecreeBuf>(*Table(), Table(), aId);
}

bool TDecreeFile::RecordsWrite(const TGrfIdt& aIdt, TDecreeType aDecreeType,
                               const std::vector<std::uint32_t>& aIds) {
  TWork w(*this);
  if (!Table()) return false;
  if (!RecordsDelete(aIdt, aDecreeType)) return false;
  std::vector<TDecreeBuf> recs;
  for (std::size_t i = 0; i < aIds.size(); ++i) {
    TDecreeBuf b = DecreeKey(aIdt, aDecreeType, std::int32_t(i));
    b.Id = aIds[i];
    recs.push_back(b);
  }
  Table()->SetActiveIndex("Id");
  return AddAll(*Table(), Table(), recs);
}

bool TDecreeFile::Clear(TDecreeTypes aDecreeTypes) {
  if (aDecreeTypes.Contains(dtCategory) && aDecreeTypes.Contains(dtClass)) return TJivFile::Clear();
  if (!aDecreeTypes.Contains(dtCategory) && !aDecreeTypes.Contains(dtClass)) return true;
  TWork w(*this);
  if (!Table()) return false;
  const int type = aDecreeTypes.Contains(dtCategory) ? dtCategory : dtClass;
  if (!Table()->FilterApply("TDecreeFile.Clear", "DecreeType = " + std::to_string(type))) return false;
  const bool done = Table()->Clear();
  Table()->FilterRemove("TDecreeFile.Clear");
  return done;
}

namespace {

// The decrees of a table of any version, in its stored order; false when it cannot be opened.
bool ReadOlderDecrees(IjivManager& Jiv, const std::string& SessionName, const std::string& DatabaseName,
                      const std::string& TableName, const std::string& Password, std::vector<TDecreeRec>& Decrees) {
  const Ref<IjivTable> old = Jiv.TableOpen(SessionName, DatabaseName, TableName, Password);
  if (!old) return false;
  std::vector<std::uint8_t> rec(std::size_t(std::max(old->GetRecordSize(), 0)), 0);
  const auto number = [&](const char* Field) {
    const TjivValue v = old->GetValue(rec.data(), std::string(Field));
    return v.IsNull() ? std::int64_t(0) : v.AsInt64();
  };
  old->First();
  while (old->RecordRead(rec.data(), false)) {
    TDecreeRec d;
    d.Idt = TGrfIdt::Make(TGrfKind(number("Kind")), std::uint16_t(number("Level")), std::int32_t(number("Specif")),
                          std::int32_t(number("Number")));
    d.DecreeType = std::uint8_t(number("DecreeType"));
    d.Id = std::uint32_t(number("Id"));
    Decrees.push_back(d);
    old->RecordNull(rec.data());
    if (!old->Next()) break;
  }
  old->RecordNull(rec.data());
  old->Close();
  return true;
}

}  // namespace

bool TDecreeFile::BeforeRestructure(const std::string& SessionName, const std::string& DatabaseName,
                                    const std::string& TableName, const std::string& Password, TVersion Version) {
  FConverted.clear();
  FCopyName.clear();
  if (!(Version < TVersion(0x0101))) return true;
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || !ReadOlderDecrees(*jiv, SessionName, DatabaseName, TableName, Password, FConverted)) return false;
  const std::string copy = ConversionCopyName(TableName);
  const bool copied = jiv->TableExists(SessionName, DatabaseName, copy);
  if (FConverted.empty() && copied) {
    // A conversion stopped after the table was emptied: its decrees are still in the copy.
    if (!ReadOlderDecrees(*jiv, SessionName, DatabaseName, copy, Password, FConverted)) return false;
    FCopySession = SessionName;
    FCopyDatabase = DatabaseName;
    FCopyName = copy;
    return true;
  }
  if (FConverted.empty()) return true;
  // The decrees stay in a copy until the converted table holds them again; a copy left by another
  // conversion is not overwritten.
  if (copied || !jiv->TableDuplicate(SessionName, DatabaseName, TableName, copy, Password, Password)) return false;
  FCopySession = SessionName;
  FCopyDatabase = DatabaseName;
  FCopyName = copy;
  const Ref<IjivTable> old = jiv->TableOpen(SessionName, DatabaseName, TableName, Password);
  if (!old) return false;
  const bool emptied = old->Clear();
  old->Close();
  return emptied;
}

void TDecreeFile::AfterRestructure(Ref<IjivTable>& Table) {
  if (FConverted.empty()) return;
  std::vector<TDecreeRec> decrees = std::move(FConverted);
  FConverted.clear();
  std::vector<TDecreeBuf> recs;
  recs.reserve(decrees.size());
  // Numbered within each object and type in the order read.
  std::map<std::tuple<int, int, std::int32_t, std::int32_t, int>, std::int32_t> next;
  for (const TDecreeRec& d : decrees) {
    TDecreeBuf b = DecreeKey(d.Idt, TDecreeType(d.DecreeType), 0);
    b.Id = d.Id;
    b.Order = next[{b.Kind, b.Level, b.Specif, b.Number, b.DecreeType}]++;
    recs.push_back(b);
  }
  if (!Table->RecordsAdd(recs.data(), int(recs.size()))) {
    WriteLog(mtErr, "TDecreeFile: převod na verzi 1.1 nevrátil rozhodnutí do tabulky " + Table->GetName() +
                        "; jsou v kopii " + FCopyName);
    return;
  }
  if (const Ref<IjivManager> jiv = TablesJIV(); jiv && !FCopyName.empty())
    jiv->TableDelete(FCopySession, FCopyDatabase, FCopyName);
  FCopyName.clear();
}

// --- approvals ---

TjivTableInfo TApprovalFile::TableInfo() { return StnTableInfo(ftStnApproval, 1, 0, sizeof(TApprovalBuf)); }

Ref<IApprovalFile> TApprovalFile::Open(const std::string& aDatabaseName, const std::string& aTableName,
                                       TJivError& aError) {
  const TjivTableOpenOptions options{ooCanCreate, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields,
                                     ooTestIndices};
  return StnMakeTable<TApprovalFile>("TApprovalFile.Open", "", omOpen, aDatabaseName, aTableName, TableInfo(),
                                     options, ApprovalFields, ApprovalIndices, aError);
}

Ref<IApprovalFile> TApprovalFile::Open(const std::string& aSession, const std::string& aDatabaseName,
                                       const std::string& aTableName, std::uint32_t Owner, const std::string& AppName,
                                       TjivTableOpenOptions Options, TJivError& aError) {
  TjivTableInfo info = TableInfo();
  info.Owner = Owner;
  info.AppName = AppName;
  Options.Include(ooCanRestructure);
  return StnMakeTable<TApprovalFile>("TApprovalFile.Open", aSession, omOpen, aDatabaseName, aTableName, info,
                                     Options, ApprovalFields, ApprovalIndices, aError);
}

bool TApprovalFile::RecordAdd(const TApprovalRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TApprovalBuf b = ApprovalKey(Rec.Idt, Rec.Order);
  b.Id = Rec.Id;
  return Table()->RecordAdd(&b);
}

bool TApprovalFile::RecordsDeleteCertificate(std::uint32_t aId) {
  TWork w(*this);
  if (!Table()) return false;
  return DeleteCertificateEntries<TApprovalBuf>(*Table(), Table(), aId);
}

bool TApprovalFile::RecordsRead(const TGrfIdt& aIdt, std::vector<std::uint32_t>& aIds) {
  aIds.clear();
  TWork w(*this);
  if (!Table()) return false;
  TObjectRange<TApprovalBuf> range(*Table(), ApprovalKey(aIdt, OrderLow), ApprovalKey(aIdt, OrderHigh));
  if (!range.Set()) return false;
  for (const TApprovalBuf& b : range.Records()) aIds.push_back(b.Id);
  return true;
}

bool TApprovalFile::RecordsDelete(const TGrfIdt& aIdt) {
  TWork w(*this);
  if (!Table()) return false;
  return DeleteRange(*Table(), Table(), ApprovalKey(aIdt, OrderLow), ApprovalKey(aIdt, OrderHigh));
}

bool TApprovalFile::RecordsWrite(const TGrfIdt& aIdt, const std::vector<std::uint32_t>& aIds) {
  TWork w(*this);
  if (!Table()) return false;
  if (!RecordsDelete(aIdt)) return false;
  std::vector<TApprovalBuf> recs;
  for (std::size_t i = 0; i < aIds.size(); ++i) {
    TApprovalBuf b = ApprovalKey(aIdt, std::int32_t(i));
    b.Id = aIds[i];
    recs.push_back(b);
  }
  Table()->SetActiveIndex("Id");
  return AddAll(*Table(), Table(), recs);
}

}  // namespace korvi
