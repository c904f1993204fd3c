#include "exchange/S_DgnLinkDbFile.h"

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/SysUtils.h"

namespace korvi {

const TVersion DgnLinkDbVersion = TVersion(0x0100);

const TjivFields DgnLinkDbFixedFields = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, ""),
    TjivField::Make("Level", "", jivWord16, 0, fmData, ""),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, ""),
    TjivField::Make("Number", "", jivInt32, 0, fmData, ""),
});

const TjivIndices DgnLinkDbIndices = MakeJivIndices({
    TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo", true, true, false, false),
});

namespace {

TjivTableInfo DgnLinkDbTableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftExternalDatabase;
  info.Version = DgnLinkDbVersion;
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  return info;
}

bool SameFieldName(const std::string& A, const std::string& B) { return UpperCase(A) == UpperCase(B); }

}  // namespace

TjivFields TDgnLinkDbFile::LinkFields(const TjivFields& UserDefFields) {
  TjivFields fields = DgnLinkDbFixedFields;
  for (const TjivField& f : UserDefFields) {
    bool present = false;
    for (const TjivField& g : fields) present = present || SameFieldName(f.Name, g.Name);
    if (!present) fields.push_back(f);
  }
  return fields;
}

namespace {

// Whether the open table's data fields are, by name and type, those it should have.
bool SameFields(const Ref<IjivDataSource>& Table, const TjivFields& Fields) {
  int data = 0;
  for (int i = 0; i < Table->GetFieldCount(); ++i) {
    const TjivField f = Table->GetField(i);
    if (f.Mode != fmData) continue;
    if (data >= static_cast<int>(Fields.size()) || !SameFieldName(f.Name, Fields[static_cast<std::size_t>(data)].Name) ||
        f.DataType != Fields[static_cast<std::size_t>(data)].DataType ||
        f.DataSize != Fields[static_cast<std::size_t>(data)].DataSize)
      return false;
    ++data;
  }
  return data == static_cast<int>(Fields.size());
}

// "target=source" of every new field the old table has by name: their values go over.
std::string FieldMapping(const Ref<IjivDataSource>& Old, const TjivFields& Fields) {
  std::string mapping;
  for (const TjivField& f : Fields)
    for (int i = 0; i < Old->GetFieldCount(); ++i) {
      const TjivField o = Old->GetField(i);
      if (o.Mode == fmData && SameFieldName(o.Name, f.Name)) {
        mapping += (mapping.empty() ? "" : ",") + f.Name + "=" + o.Name;
        break;
      }
    }
  return mapping;
}

}  // namespace

Ref<IDgnLinkDbFile> TDgnLinkDbFile::Open(const std::string& SessionName, const std::string& DatabaseName,
                                         TJivError& Error, bool CanCreate, const TjivFields& UserDefFields,
                                         const std::string& TableName) {
  // Every caller creates the table when it is missing: the options do not depend on CanCreate.
  (void)CanCreate;
  Error = EmptyJivError;
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    if (!jiv) {
      Error = TJivError(jivNotImplemented);
      return nullptr;
    }
    const Ref<IjivSession> session = jiv->SessionOpen(SessionName);
    const TjivFields fields = LinkFields(UserDefFields);
    const TjivTableOpenOptions options{ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion};
    auto open = [&]() {
      return OpenAs<TDgnLinkDbFile>(Error, session, omOpen, options, DgnLinkDbTableInfo(), fields, DgnLinkDbIndices,
                                    TJivFullName::Make(DatabaseName, TableName, ""));
    };
    Ref<TDgnLinkDbFile> f = open();
    if (!f) return nullptr;
    // The external table's fields change without the link table's version: the database layer
    // restructures only an older version, so a table whose fields differ is restructured here,
    // keeping the values of the fields that stay.
    if (!SameFields(f->FetchDataSource(), fields)) {
      const std::string mapping = FieldMapping(f->FetchDataSource(), fields);
      f->Close();
      f = nullptr;
      const Ref<IjivDatabase> db = session ? session->DatabaseOpen(DatabaseName) : nullptr;
      if (!db || !db->TableRestructure(TableName, "", fields, DgnLinkDbIndices, DgnLinkDbVersion, mapping)) {
        Error = db ? db->LastError() : TJivError(jivError);
        return nullptr;
      }
      f = open();
      if (!f) return nullptr;
    }
    TWork w(*f);
    if (const Ref<IjivTable>& t = f->Table())
      for (int i = 0; i < t->GetIndexCount(); ++i)
        if (SameFieldName(t->GetIndex(i).Name, "Idt")) {
          t->SetActiveIndex(t->GetIndex(i).Name);
          break;
        }
    return f;
  } catch (const std::exception& e) {
    Error = ExceptionToJivError(e);
    return nullptr;
  }
}

bool TDgnLinkDbFile::RecordExist(const void* Rec) {
  TWork w(*this);
  if (!Table() || Table()->GetActiveIndex().empty()) return false;
  return Table()->Seek(Rec, true, KeyFieldCount(), rdForward);
}

bool TDgnLinkDbFile::RecordExist(const TGrfIdt& Idt) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Idt");
  return Table()->SeekF({TjivValue(static_cast<std::int64_t>(Idt.Kind)), TjivValue(static_cast<std::int64_t>(Idt.Level)),
                         TjivValue(static_cast<std::int64_t>(Idt.Specif)),
                         TjivValue(static_cast<std::int64_t>(Idt.Number))},
                        true);
}

bool TDgnLinkDbFile::RecordRead(void* Rec) {
  TWork w(*this);
  return Table() && Table()->RecordRead(Rec, true);
}

bool TDgnLinkDbFile::RecordWrite(const void* Rec) {
  TWork w(*this);
  if (!Table()) return false;
  return RecordExist(Rec) ? Table()->RecordModify(Rec, true) : Table()->RecordAdd(Rec);
}

bool TDgnLinkDbFile::Clear() {
  TWork w(*this);
  return Table() && Table()->Clear();
}

}  // namespace korvi
