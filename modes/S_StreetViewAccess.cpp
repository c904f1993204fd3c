#include "modes/S_StreetViewAccess.h"

#include <cmath>

#include "base/I_SysAdmin.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "rtl/DateTime.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TStreetViewAccessBuf {
  TjivRefSlot AppName;
  std::uint32_t User;
  TDateTime Date;
  TDateTime Time;
};
#pragma pack(pop)
static_assert(sizeof(TStreetViewAccessBuf) == 24);

// A buffer that gives its text back when it goes.
struct TStreetViewAccessHold {
  TStreetViewAccessBuf B{};
  ~TStreetViewAccessHold() { B.AppName.Clear(); }
};

TjivTableOpenOptions StreetViewAccessOptions() {
  return TjivTableOpenOptions{ooCanCreate,      ooCanRestructure, ooTestType,   ooTestVersion,
                              ooTestRecordSize, ooTestFields,     ooTestIndices};
}

}  // namespace

const TjivFields StreetViewAccessFields = MakeJivFields({
    TjivField::Make("AppName", "", jivAnsiString, 100, fmData, "Název aplikace"),
    TjivField::Make("User", "", jivWord32, 0, fmData, "Uživatel"),
    TjivField::Make("Date", "", jivDate, 0, fmData, "Datum"),
    TjivField::Make("Time", "", jivTime, 0, fmData, "Čas"),
});

const TjivIndices StreetViewAccessIndices = MakeJivIndices({
    TjivIndex::Make("AppName", "AppName;User;Date;Time", "Název aplikace", true, true, false, false),
    TjivIndex::Make("User", "User;AppName;Date;Time", "Uživatel", false, true, false, false),
});

const TWizardFields StreetViewAccessWizardFields = [] {
  auto w = [](const char* Name, TWizardDataType Type, const char* LinkIndex, std::int32_t Width,
              TWizardAlignment Alignment, TAgregationType Agregation) {
    TWizardField f;
    f.Name = Name;
    f.DataType = Type;
    f.Visible = wvShow;
    f.LinkIndex = LinkIndex;
    f.Width = Width;
    f.Alignment = Alignment;
    f.Agregation = Agregation;
    return f;
  };
  return TWizardFields{
      w("AppName", wtUnchanged, "AppName", 0, waDefault, agList),
      w("User", wtUser, "User", 100, waLeftJustify, agCase),
      w("Date", wtUnchanged, "", 0, waLeftJustify, agInterval),
      w("Time", wtUnchanged, "", 0, waLeftJustify, agInterval),
  };
}();

TjivTableInfo TStreetViewAccessFile::TableInfo() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.Version = TVersion(0x0100);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TStreetViewAccessBuf));
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  return info;
}

Ref<IStreetViewAccessFile> TStreetViewAccessFile::Open(TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TStreetViewAccessFile.Open", cmiJiv)) return nullptr;
  const Ref<IAsc> asc = TablesASC();
  const std::string database = asc ? asc->GetAppModuleProxy(StreetViewModule) : std::string();
  Ref<IjivSession> session;
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    session = jiv->SessionOpen(jiv->DefaultSession());
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
  return OpenAs<TStreetViewAccessFile>(Error, session, omOpen, StreetViewAccessOptions(), TableInfo(),
                                       StreetViewAccessFields, StreetViewAccessIndices,
                                       TJivFullName::Make(database, StreetViewAccessTableName, ""));
}

bool TStreetViewAccessFile::RecordAdd() {
  TWork w(*this);
  if (!Table()) return false;
  const Ref<IAsc> asc = TablesASC();
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  // The server's clock, not the workstation's: the records of every desktop count alike.
  const TDateTime now = asc ? asc->ServerTime() : Now();
  TStreetViewAccessHold hold;
  hold.B.AppName.SetText(asc ? asc->AppName() : std::string());
  hold.B.User = sys ? sys->ActiveUser() : 0;
  hold.B.Date = std::floor(now);
  hold.B.Time = now - std::floor(now);
  return Table()->RecordAdd(&hold.B);
}

std::vector<TStreetViewAccessRec> TStreetViewAccessFile::Records() {
  std::vector<TStreetViewAccessRec> out;
  ReadRecords(pmNone, "", "", false, rdForward, [&out](void* Buffer) {
    const auto* b = static_cast<const TStreetViewAccessBuf*>(Buffer);
    out.push_back({b->AppName.Text(), b->User, b->Date, b->Time});
  });
  return out;
}

void TStreetViewAccessFile::StoredProcedure(const void*, int FieldIndex, const std::string&, TjivValue& Value) {
  if (FieldIndex >= 0 && FieldIndex < static_cast<int>(StreetViewAccessWizardFields.size()))
    StoredProcedureValue(StreetViewAccessWizardFields[FieldIndex], Value);
}

}  // namespace korvi
