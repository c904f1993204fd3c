#include "layers/thematic/points/S_LgtFile.h"

#include <exception>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Log.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/thematic/points/S_AdrFile.h"
#include "objects/I_ObjServices.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

#pragma pack(push, 1)
struct TLgtBuf {
  std::int32_t ID;
  std::int32_t CadNumber;
  TjivRefSlot CadName;
  std::int32_t StreetNumber;
  TjivRefSlot StreetName;
  TjivRefSlot InventoryNumber;
  std::int32_t DeviceType;
  std::int32_t PoleType;
  std::int32_t AcquisitionType;
  std::uint32_t Y;
  std::uint32_t X;
  float Rotation;
};
#pragma pack(pop)
static_assert(sizeof(TLgtBuf) == 48);

// A record buffer that gives its texts back when it goes.
struct TLgtHold {
  TLgtBuf B{};
  TLgtHold() = default;
  explicit TLgtHold(const TLightingRec& R) {
    B.ID = R.ID;
    B.CadNumber = R.CadNumber;
    B.CadName.SetText(R.CadName);
    B.StreetNumber = R.StreetNumber;
    B.StreetName.SetText(R.StreetName);
    B.InventoryNumber.SetText(R.InventoryNumber);
    B.DeviceType = R.DeviceType;
    B.PoleType = R.PoleType;
    B.AcquisitionType = R.AcquisitionType;
    B.Y = R.Coord.Y;
    B.X = R.Coord.X;
    B.Rotation = R.Rotation;
  }
  ~TLgtHold() {
    B.CadName.Clear();
    B.StreetName.Clear();
    B.InventoryNumber.Clear();
  }
  TLgtHold(const TLgtHold&) = delete;
  TLgtHold& operator=(const TLgtHold&) = delete;
};

TjivTableOpenOptions LgtOptions(bool CanCreate) {
  TjivTableOpenOptions o{ooCanRestructure, ooTestType,   ooTestVersion,
                         ooTestRecordSize, ooTestFields, ooTestIndices};
  if (CanCreate) o.Include(ooCanCreate);
  return o;
}

}  // namespace

const TjivFields LgtFileFields = MakeJivFields({
    TjivField::Make("ID", "", jivInt32, 0, fmData, "Interní identifikátor"),
    TjivField::Make("CadNumber", "", jivInt32, 0, fmData, "Katastr"),
    TjivField::Make("CadName", "", jivAnsiString, 50, fmData, "Název katastru"),
    TjivField::Make("StreetNumber", "", jivInt32, 0, fmData, "Ulice"),
    TjivField::Make("StreetName", "", jivAnsiString, 64, fmData, "Název ulice"),
    TjivField::Make("InventoryNumber", "", jivAnsiString, 10, fmData, "Inventární číslo"),
    TjivField::Make("DeviceType", "", jivInt32, 0, fmData, "Typ zařízení"),
    TjivField::Make("PoleType", "", jivInt32, 0, fmData, "Typ stožáru"),
    TjivField::Make("AcquisitionType", "", jivInt32, 0, fmData, "Typ pořízení"),
    TjivField::Make("Y", "", jivWord32, 0, fmData, "Souřadnice Y - JTSK"),
    TjivField::Make("X", "", jivWord32, 0, fmData, "Souřadnice X - JTSK"),
    TjivField::Make("Rotation", "", jivSingle, 0, fmData, "Natočení"),
    TjivField::Make("Latitude", "", jivAnsiText, 0, fmCalculated, "Zeměpisná šířka - WGS 84"),
    TjivField::Make("Longitude", "", jivAnsiText, 0, fmCalculated, "Zeměpisná délka - WGS 84"),
});

const TjivIndices LgtFileIndices = MakeJivIndices({
    TjivIndex::Make("Id", "Id", "Identifikátor", true, true, false, false),
    TjivIndex::Make("InventoryNumber", "InventoryNumber", "Inventární číslo", false, true, false, false),
    TjivIndex::Make("CadNumber", "CadNumber;InventoryNumber", "Číslo katastru", false, true, false, false),
    TjivIndex::Make("CadName", "CadName;InventoryNumber", "Název katastru", false, true, false, false),
    TjivIndex::Make("StreetNumber", "StreetNumber;InventoryNumber", "Číslo ulice", false, true, false, false),
    TjivIndex::Make("StreetName", "StreetName;InventoryNumber", "Název ulice", false, true, false, false),
});

TLgtFile::TLgtFile(const Ref<IjivSession>& Session, TJivOpenMode Mode, TjivTableOpenOptions Options,
                   const TJivFullName& FullName)
    : TJivFile(Session, Mode, Options, Info(), LgtFileFields, LgtFileIndices, FullName) {}

TjivTableInfo TLgtFile::Info() {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftLgt;
  info.Version = TVersion(0x0403);
  info.RecordSize = static_cast<std::int32_t>(sizeof(TLgtBuf));
  if (Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
    info.Created = asc->ServerTime();
  }
  return info;
}

Ref<TLgtFile> TLgtFile::Attach(const std::string& DatabaseName, const std::string& TableName) {
  if (!CheckTableInterfaces("TLgtFile.Open", cmiJiv)) return nullptr;
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    return AttachAs<TLgtFile>(jiv->SessionOpen(jiv->DefaultSession()), omAttach, LgtOptions(false),
                              TJivFullName::Make(DatabaseName, TableName, ""));
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TLgtFile.Attach: ") + e.what());
    return nullptr;
  }
}

Ref<TLgtFile> TLgtFile::Open(const std::string& SessionName, const std::string& DatabaseName,
                             const std::string& TableName, bool CanCreate, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  if (!CheckTableInterfaces("TLgtFile.Open", cmiJiv)) return nullptr;
  Error = TJivError(jivNone);
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    return OpenAs<TLgtFile>(Error, jiv->SessionOpen(SessionName), omOpen, LgtOptions(CanCreate),
                            TJivFullName::Make(DatabaseName, TableName, ""));
  } catch (...) {
    Error = ErrorOfException(std::current_exception());
    return nullptr;
  }
}

TLightingRec TLgtFile::RecOf(const void* Data) {
  const auto* b = static_cast<const TLgtBuf*>(Data);
  TLightingRec r;
  r.ID = b->ID;
  r.CadNumber = b->CadNumber;
  r.CadName = b->CadName.Text();
  r.StreetNumber = b->StreetNumber;
  r.StreetName = b->StreetName.Text();
  r.InventoryNumber = b->InventoryNumber.Text();
  r.DeviceType = b->DeviceType;
  r.PoleType = b->PoleType;
  r.AcquisitionType = b->AcquisitionType;
  r.Coord = TMapCoordI{b->Y, b->X};
  r.Rotation = b->Rotation;
  return r;
}

bool TLgtFile::RecordRead(std::int32_t ID, TLightingRec& Rec) {
  Rec = TLightingRec{};
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("Id");
  TLightingRec key;
  key.ID = ID;
  TLgtHold hold(key);
  if (!Table()->RecordFind(&hold.B, true, 1)) return false;
  Rec = RecOf(&hold.B);
  return true;
}

bool TLgtFile::RecordRead(const std::string& InventoryNumber, TLightingRec& Rec) {
  Rec = TLightingRec{};
  // No device has an empty inventory number: an empty text is "no device".
  if (InventoryNumber.empty()) return false;
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("InventoryNumber");
  TLightingRec key;
  key.InventoryNumber = InventoryNumber;
  TLgtHold hold(key);
  const bool found = Table()->RecordFind(&hold.B, true, 1);
  Table()->SetActiveIndex("Id");
  if (!found) return false;
  Rec = RecOf(&hold.B);
  return true;
}

bool TLgtFile::RecordWrite(const TLightingRec& Rec) {
  TLgtHold hold(Rec);
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("InventoryNumber");
  const bool ok = Table()->RecordWrite(&hold.B);
  Table()->SetActiveIndex("Id");
  return ok;
}

bool TLgtFile::RecordDelete(const std::string& InventoryNumber) {
  TWork w(*this);
  if (!Table()) return false;
  Table()->SetActiveIndex("InventoryNumber");
  TLightingRec key;
  key.InventoryNumber = InventoryNumber;
  TLgtHold hold(key);
  const bool ok = Table()->Seek(&hold.B, true, 1, rdForward) && Table()->RecordDelete();
  Table()->SetActiveIndex("Id");
  return ok;
}

bool TLgtFile::ClearAll() {
  TWork w(*this);
  return Table() && Table()->Clear();
}

TReadResult TLgtFile::ReadRecords(TProgressMode Progress, const std::string& Caption, const TLgtRecProc& Proc,
                                  const std::string& Filter) {
  TWork w(*this);
  if (!Table()) return lrError;
  try {
    Table()->SetActiveIndex("InventoryNumber");
    const TReadResult r = TJivFile::ReadRecords(Progress, Caption, Table(), Filter, false, rdForward,
                                                [&](void* Data) {
                                                  if (Proc) Proc(RecOf(Data));
                                                });
    Table()->SetActiveIndex("Id");
    return r;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TLgtFile.ReadRecords: ") + e.what() + " (" + FetchTableName() + ")");
    return lrError;
  }
}

bool TLgtFile::Rename(const char* Index, const char* Field, std::int32_t Number, const std::string& Name) {
  TLightingRec found;
  {
    TWork w(*this);
    if (!Table()) return false;
    Table()->SetActiveIndex(Index);
    TLightingRec key;
    key.CadNumber = key.StreetNumber = Number;
    TLgtHold k(key);
    const bool exists = Table()->RecordFind(&k.B, true, 1);
    Table()->SetActiveIndex("Id");
    if (!exists) return false;
    found = RecOf(&k.B);
  }
  const bool cad = std::string(Field) == "CadName";
  if ((cad ? found.CadName : found.StreetName) == Name) return true;
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  // The name enters the statement only as a quoted literal.
  const std::string sql = std::string("UPDATE ") + QuotedIdent(FetchTableName()) + " SET " + Field + " = " +
                          QuotedStr(Name) + " WHERE " + Index + "=" + std::to_string(Number);
  Close();
  return jiv->ExecQuery(FetchSessionName(), FetchDatabaseName(), FetchPassword(), sql, 60000) != nullptr;
}

bool TLgtFile::UpdateCadasterName(std::int32_t CadNumber, const std::string& CadName) {
  return Rename("CadNumber", "CadName", CadNumber, CadName);
}

bool TLgtFile::UpdateStreetName(std::int32_t StreetNumber, const std::string& StreetName) {
  return Rename("StreetNumber", "StreetName", StreetNumber, StreetName);
}

TjivValue TLgtFile::DisplayValue(const void* Rec, const std::string& FieldName) {
  const auto* b = static_cast<const TLgtBuf*>(Rec);
  const std::string f = UpperCase(FieldName);
  if (f == "CADNUMBER") {
    if (b->CadNumber == 0) return TjivValue(std::string("Neurčeno"));
    const std::string unknown = "Neznámý (" + std::to_string(b->CadNumber) + ")";
    const Ref<ILayerMgr> layers = ObjLayerMgr();
    const Ref<ILayerArea> cad = layers ? QueryInterface<ILayerArea>(layers->GetLayer(ltCad)) : nullptr;
    return TjivValue(cad ? cad->GetName(b->CadNumber, unknown) : unknown);
  }
  if (f == "DEVICETYPE" || f == "POLETYPE" || f == "ACQUISITIONTYPE") {
    const std::int32_t v = f == "DEVICETYPE" ? b->DeviceType : f == "POLETYPE" ? b->PoleType : b->AcquisitionType;
    const char* list = f == "DEVICETYPE" ? "DeviceType" : f == "POLETYPE" ? "PoleType" : "AcquisitionType";
    if (FCodeName) return TjivValue(FCodeName(list, v));
    return TjivValue();
  }
  if (f == "X") return TjivValue(b->X / 1000.0);
  if (f == "Y") return TjivValue(b->Y / 1000.0);
  if (f == "ROTATION") return TjivValue(AngleToStr(ObjAngleFormat(), 0, true, b->Rotation));
  if (f == "LATITUDE" || f == "LONGITUDE")
    return TjivValue(TAdrFile::DegreesText(TMapCoordF{b->Y / 1000.0, b->X / 1000.0}, f == "LATITUDE"));
  return TjivValue();
}

void TLgtFile::StoredProcedure(const void* Rec, int, const std::string& FieldName, TjivValue& Value) {
  TjivValue v = DisplayValue(Rec, FieldName);
  if (!v.IsEmpty()) Value = v;
}

}  // namespace korvi
