#include "layers/grf/admin/S_CutOutFile.h"

#include <vector>

#include "dbaccess/tables/I_TableMgrs.h"

namespace korvi {

const TVersion CutOutVersion = TVersion(0x0101);

const TjivFields CutOutFields = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("MoveY", "", jivDouble, 0, fmData, "Posun Y"),
    TjivField::Make("MoveX", "", jivDouble, 0, fmData, "Posun X"),
    TjivField::Make("Scale", "", jivDouble, 0, fmData, "Měřítko"),
    TjivField::Make("Rotation", "", jivDouble, 0, fmData, "Natočení"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum změny"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Změnil"),
});

const TjivIndices CutOutIndices = MakeJivIndices({
    TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo objektu", true, true, false, false),
});

namespace {

TjivTableInfo CutOutTableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftCutOut;
  info.Version = CutOutVersion;
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  info.RecordSize = CutOutRecordSize;
  return info;
}

// A record buffer of the table that gives back what it holds when it goes.
class TBuf {
public:
  explicit TBuf(const Ref<IjivTable>& Table) : FTable(Table), FBuf(static_cast<std::size_t>(Table->GetRecordSize()), 0) {}
  ~TBuf() { FTable->RecordNull(FBuf.data()); }
  TBuf(const TBuf&) = delete;
  TBuf& operator=(const TBuf&) = delete;
  void* Rec() { return FBuf.data(); }

private:
  const Ref<IjivTable>& FTable;
  std::vector<std::uint8_t> FBuf;
};

double Num(const TjivValue& V) { return V.IsNull() || V.IsEmpty() ? 0 : V.AsDouble(); }
double Date(const TjivValue& V) { return V.IsNull() || V.IsEmpty() ? 0 : V.AsDateTime(); }

TjivValues IdtKey(const TGrfIdt& Idt) {
  return {TjivValue(static_cast<std::int64_t>(Idt.Kind)), TjivValue(static_cast<std::int64_t>(Idt.Level)),
          TjivValue(static_cast<std::int64_t>(Idt.Specif)), TjivValue(static_cast<std::int64_t>(Idt.Number))};
}

void Put(IjivTable& T, void* B, const TCutOutRec& R) {
  T.SetValue(B, "Kind", TjivValue(static_cast<std::int64_t>(R.Idt.Kind)));
  T.SetValue(B, "Level", TjivValue(static_cast<std::int64_t>(R.Idt.Level)));
  T.SetValue(B, "Specif", TjivValue(static_cast<std::int64_t>(R.Idt.Specif)));
  T.SetValue(B, "Number", TjivValue(static_cast<std::int64_t>(R.Idt.Number)));
  T.SetValue(B, "MoveY", TjivValue(R.Move.Y));
  T.SetValue(B, "MoveX", TjivValue(R.Move.X));
  T.SetValue(B, "Scale", TjivValue(R.Scale));
  T.SetValue(B, "Rotation", TjivValue(R.Rotation));
  T.SetValue(B, "CreationTime", TjivValue::FromDate(R.History.CreationTime));
  T.SetValue(B, "CreationUser", TjivValue(static_cast<std::int64_t>(R.History.CreationUser)));
  T.SetValue(B, "UpdateTime", TjivValue::FromDate(R.History.UpdateTime));
  T.SetValue(B, "UpdateUser", TjivValue(static_cast<std::int64_t>(R.History.UpdateUser)));
}

void Get(IjivTable& T, void* B, TCutOutRec& R) {
  R.Move.Y = Num(T.GetTrueValue(B, "MoveY"));
  R.Move.X = Num(T.GetTrueValue(B, "MoveX"));
  R.Scale = Num(T.GetTrueValue(B, "Scale"));
  R.Rotation = Num(T.GetTrueValue(B, "Rotation"));
  R.History.CreationTime = Date(T.GetTrueValue(B, "CreationTime"));
  R.History.CreationUser = static_cast<std::uint32_t>(Num(T.GetTrueValue(B, "CreationUser")));
  R.History.UpdateTime = Date(T.GetTrueValue(B, "UpdateTime"));
  R.History.UpdateUser = static_cast<std::uint32_t>(Num(T.GetTrueValue(B, "UpdateUser")));
}

}  // namespace

Ref<ICutOutFile> TCutOutFile::Attach(const std::string& DatabaseName, const std::string& TableName, bool CanCreate) {
  if (!CheckTableInterfaces("TCutOutFile.Open", cmiAsc | cmiJiv)) return nullptr;
  TjivTableOpenOptions opt{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
  if (!TableName.empty() && TableName.front() == '<') opt.Include(ooInMemory);
  if (CanCreate) opt = opt + TjivTableOpenOptions{ooCanCreate, ooCanRestructure};
  const Ref<IjivManager> jiv = TablesJIV();
  return AttachAs<TCutOutFile>(jiv->SessionOpen(jiv->DefaultSession()), omAttach, opt, CutOutTableInfo(), CutOutFields,
                               CutOutIndices, TJivFullName::Make(DatabaseName, TableName, ""));
}

Ref<ICutOutFile> TCutOutFile::Open(const std::string& DatabaseName, const std::string& TableName, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TCutOutFile.Open", cmiAsc | cmiJiv)) return nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  return OpenAs<TCutOutFile>(Error, jiv->SessionOpen(jiv->DefaultSession()), omOpen,
                             TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion,
                                                  ooTestRecordSize, ooTestFields, ooTestIndices},
                             CutOutTableInfo(), CutOutFields, CutOutIndices,
                             TJivFullName::Make(DatabaseName, TableName, ""));
}

bool TCutOutFile::Find(const TGrfIdt& Idt, void* Buf) {
  Table()->ActivatePrimaryIndex();
  return Table()->RecordFindF(IdtKey(Idt), Buf, false);
}

void TCutOutFile::Archive(const TGrfIdt& Idt, const void* OldRec, const void* NewRec) {
  // A table held in memory lives for one run: there is nothing to undo in it.
  if (Table()->GetStateOptions().Contains(soInMemory)) return;
  if (Ref<IArchiveMgr> archive = TablesArchive()) archive->MemoryDb(Table(), Idt, OldRec, NewRec);
}

bool TCutOutFile::Read(const TGrfIdt& Idt, TCutOutRec& Rec) {
  TWork w(*this);
  Rec = TCutOutRec{};
  Rec.Idt = Idt;
  if (!Table()) return false;
  TBuf b(Table());
  if (!Find(Idt, b.Rec())) return false;
  Get(*Table(), b.Rec(), Rec);
  return true;
}

bool TCutOutFile::Write(const TCutOutRec& Rec) {
  TWork w(*this);
  if (!Table()) return false;
  TBuf old(Table());
  const bool exists = Find(Rec.Idt, old.Rec());
  TBuf rec(Table());
  Put(*Table(), rec.Rec(), Rec);
  const bool ok = exists ? Table()->RecordModify(rec.Rec(), false) : Table()->RecordAdd(rec.Rec());
  if (ok) Archive(Rec.Idt, exists ? old.Rec() : nullptr, rec.Rec());
  return ok;
}

bool TCutOutFile::Delete(const TGrfIdt& Idt) {
  TWork w(*this);
  if (!Table()) return false;
  TBuf old(Table());
  if (!Find(Idt, old.Rec()) || !Table()->RecordDelete()) return false;
  Archive(Idt, old.Rec(), nullptr);
  return true;
}

}  // namespace korvi
