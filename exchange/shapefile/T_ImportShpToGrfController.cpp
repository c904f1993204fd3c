#include "exchange/shapefile/T_ImportShpToGrfController.h"

#include <filesystem>

#include "base/R_Conv.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportController.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

const char* const ShpOpenErrorFormat =
    "<B>Nepodařilo se otevřít %s ...</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I><BR>Popis chyby: <I>%s</I>";
const char* const ShpBadShapeFormat = "<B>Nekorektní entita!</B><BR>Číslo entity: <I>%d</I><BR>Soubor: <I>%s</I>";

Ref<IGrfObject> ShpNewTemplate(TGrfKind Kind) { return QueryInterface<IGrfObject>(CreateMapObjectByKind(Kind)); }

}  // namespace

std::string ShpImportOpenErrorText(const std::string& FileName, const std::string& Error) {
  const std::filesystem::path p(FileName);
  return Format(ShpOpenErrorFormat, std::string(ShpImportFileKind), p.parent_path().string(), p.filename().string(),
                Error);
}

std::string ShpImportKindName(TGrfKind Kind) {
  switch (Kind) {
    case 1: return "Bod";
    case 2: return "Linie";
    case 3: return "Plocha";
    default: return {};
  }
}

TImportShpToGrfController::TImportShpToGrfController(const std::string& aDatabaseName, const std::string& aTableName,
                                                     const std::string& aPassword)
    : TActiveFileImportController(aDatabaseName, aTableName, aPassword) {
  for (std::uint8_t i = 0; i < 3; ++i) FGrfAttrObjects[i] = ShpNewTemplate(static_cast<TGrfKind>(i + 1));
}

TImportShpToGrfController::~TImportShpToGrfController() = default;

Ref<IGrfObject> TImportShpToGrfController::GetGrfAttrObjects(std::uint8_t Index) const {
  return Index < FGrfAttrObjects.size() ? FGrfAttrObjects[Index] : nullptr;
}

void TImportShpToGrfController::SetGrfAttrObjects(std::uint8_t Index, const Ref<IGrfObject>& Value) {
  if (Index < FGrfAttrObjects.size()) FGrfAttrObjects[Index] = Value;
}

Ref<IShpFile> TImportShpToGrfController::OpenSource(std::string& Error) const {
  Error.clear();
  TJivError e;
  TjivTableOpenOptions o;
  o.Include(ooReadOnly);
  Ref<IShpFile> f;
  try {
    f = TShpFile::Open(FSourceFileName, o, FCoordType, FUoM, e);
  } catch (const std::exception& x) {
    Error = ShpImportOpenErrorText(FSourceFileName, x.what());
    return nullptr;
  }
  if (!f) Error = ShpImportOpenErrorText(FSourceFileName, e.ToString());
  return f;
}

void TImportShpToGrfController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  // The destination is the active file: only the source is taken from the base's keys.
  const std::string s = ControllerSection(Section);
  FSourceFileName = Cfg->ReadString(s, "SourceFileName", "");
  const int level = Cfg->ReadInteger(s, "GrfLevel", FGrfLevel);
  FGrfLevel = level >= 0 && level <= 0xFFFF ? static_cast<std::uint16_t>(level) : FGrfLevel;
  FCoordType = Cfg->ReadInteger(s, "CoordType", 0) == ctWGS ? ctWGS : ctJTSK;
  const int uom = Cfg->ReadInteger(s, "UnitOfMeasureType", 0);
  FUoM = uom >= uomtMetre && uom <= uomtMillimetre ? static_cast<TUnitOfMeasureType>(uom) : uomtMetre;
  for (std::size_t i = 0; i < FGrfAttrObjects.size(); ++i) {
    const Ref<IGrfObject>& t = FGrfAttrObjects[i];
    if (!t) continue;
    for (const TGrfAttr& a : t->GetAttributes()) {
      const std::string key = std::to_string(i) + "\\" + std::string(GrfAttrDefs[a.Kind].Name);
      if (Cfg->KeyExists(s, key)) t->SetAttributeByKind(a.Kind, TVariant(Cfg->ReadString(s, key, "")));
    }
  }
  FNewIdtMethod = NewIdtMethodOf(Cfg->ReadInteger(s, "NewIdtMethod", 0));
}

void TImportShpToGrfController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  Cfg->WriteString(s, "SourceFileName", FSourceFileName);
  Cfg->WriteInteger(s, "GrfLevel", FGrfLevel);
  Cfg->WriteInteger(s, "CoordType", FCoordType);
  Cfg->WriteInteger(s, "UnitOfMeasureType", FUoM);
  for (std::size_t i = 0; i < FGrfAttrObjects.size(); ++i)
    if (const Ref<IGrfObject>& t = FGrfAttrObjects[i])
      for (const TGrfAttr& a : t->GetAttributes())
        Cfg->WriteString(s, std::to_string(i) + "\\" + std::string(GrfAttrDefs[a.Kind].Name), AttrValueText(a.Value));
  Cfg->WriteInteger(s, "NewIdtMethod", FNewIdtMethod);
}

void TImportShpToGrfController::Import() {
  FDestCount = 0;
  FRecord = 0;
  RunImportStep(ShpImportCaption, dbaShpImport, [this] {
    // The source is closed before the action ends, whatever ends the run.
    struct TClose {
      Ref<IShpFile>& F;
      ~TClose() { F = nullptr; }
    } close{FSourceFile};
    ProgressStart(pmProgress, 1, FSourceFileName, "Chcete skutečně přerušit průběh?");
    struct TDone {
      ~TDone() { ProgressDone(); }
    } done;
    std::string error;
    FSourceFile = OpenSource(error);
    if (!FSourceFile) {
      ProgressError(error);
      return;
    }
    const TReadResult r = FSourceFile->ReadElements(
        [this](const Ref<IShpElement>& E, void*, bool& Abort, std::string& Log) { ImportShape(E, Abort, Log); },
        nullptr, pmProgress, "Průběh operace");
    FResultText = ImportResultText(r, FDestCount);
    if (r == lrOK || r == lrAbort)
      ProgressInfo(FResultText);
    else
      ProgressError(FResultText);
  });
}

void TImportShpToGrfController::ImportShape(const Ref<IShpElement>& Element, bool& Abort, std::string& LogText) {
  (void)Abort;
  // Records are numbered from 1 in file order; a null shape has no element to ask.
  ++FRecord;
  Ref<IGrfObject> obj;
  try {
    obj = Element ? Element->SaveToGrf() : nullptr;
  } catch (const std::exception&) {
    obj = nullptr;
  }
  if (!obj) {
    ProgressWarning(Format(ShpBadShapeFormat, Element ? Element->Number() : FRecord, FSourceFileName));
    return;
  }
  StampNewObject(obj, FGrfLevel);
  const TGrfKind kind = obj->Kind();
  const int index = kind == okPoint ? 0 : kind == okLine ? 1 : 2;
  if (const Ref<IGrfObject>& t = FGrfAttrObjects[static_cast<std::size_t>(index)]) obj->SetAttributes(t->GetAttributes());
  obj->SetStore2(FNewIdtMethod);
  std::string refusal;
  if (!AcceptNewObject(dbaShpImport, obj, refusal)) {
    LogText = refusal;
    return;
  }
  if (!NumberNewObject(obj)) return;
  if (FDestFile->ObjectWrite(obj, true))
    ++FDestCount;
  else
    ProgressError(WriteErrorText(GrfIdtText(obj->Idt())));
}

}  // namespace korvi
