// The hooks the vector layer calls at fixed moments, with the base behaviour that holds wherever
// the application leaves them alone: activation (the file-access cache follows the server's
// messages), theme and level synchronisation, database records, connections, labels and names,
// specifs, special filters, the DGN export's callbacks and sharing.
#include <cmath>
#include <cstdio>

#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_StreetLap.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// The DGN export's constant tables by object kind (index 0 for any other kind).
char DgnTableLetter(int Kind) {
  static const char Letters[] = {'X', 'B', 'L', 'P', 'T', 'X', 'K', 'X', 'U', 'E'};
  return Kind >= 1 && Kind <= 9 ? Letters[Kind] : 'X';
}
int DgnEntityCode(int Kind) {
  static const int Codes[] = {0, 0, 1, 2, 4, 0, 7, 0, 9, 6};
  return Kind >= 1 && Kind <= 9 ? Codes[Kind] : 0;
}
std::string DgnCellLetter(int Kind) {
  static const char* const Letters[] = {"", "B", "L", "P", "T", "E", "K", "O", "S", "A"};
  return Kind >= 1 && Kind <= 9 ? Letters[Kind] : "";
}

}  // namespace

// --- activation -----------------------------------------------------------------------------------

void TGrfAppInterface::Activate() {
  Ref<IAsc> Asc = FEnv ? FEnv->Asc() : nullptr;
  if (!Asc) return;
  // The client holds the handler, and through it this object, until Deactivate.
  Ref<TGrfAppInterface> Self(this);
  Asc->SetReceiveMessage(mtUpdateFileAccess, [Self]() { Self->FileAccessClear(); });
  FActive = true;
}

void TGrfAppInterface::Deactivate() {
  Ref<IAsc> Asc = FEnv ? FEnv->Asc() : nullptr;
  if (!Asc) return;
  Asc->SetReceiveMessage(mtUpdateFileAccess, nullptr);
  FActive = false;
}

void TGrfAppInterface::AfterActivateApp() {
  UpdateStyleThemes();
  if (Ref<ILayerGrfApp> L = FEnv ? FEnv->LayerGrf() : nullptr; L && L->AppCfg()) L->AppCfg()->UpdateActiveStyleTheme();
  UpdateLabelThemes();
  if (Ref<ILayerGrfApp> L = FEnv ? FEnv->LayerGrf() : nullptr; L && L->AppCfg()) L->AppCfg()->UpdateActiveLabelTheme();
}

void TGrfAppInterface::AfterActiveFileChange() {
  UpdateActiveFileLevels();
  // The layer is asked anew for every step: a step may replace it.
  for (int Step = 0; Step < 3; ++Step) {
    Ref<ILayerGrfApp> L = FEnv ? FEnv->LayerGrf() : nullptr;
    Ref<ILayerGrfCfgApp> Cfg = L ? L->AppCfg() : nullptr;
    if (!Cfg) continue;
    if (Step == 0) Cfg->UpdateActiveLevel();
    if (Step == 1) Cfg->UpdateActiveStyleTheme();
    if (Step == 2) Cfg->UpdateActiveLabelTheme();
  }
}

// --- database records and connections -------------------------------------------------------

void TGrfAppInterface::BeforeDatabaseCreation(TDBAction Action, const Ref<IGrfObject>& Obj) {
  if (Ref<ILayerGrfApp> L = FEnv ? FEnv->LayerGrf() : nullptr) L->DatabaseCreation(Action, true, Obj);
}

void TGrfAppInterface::BeforeDatabaseUpdate(TDBAction Action, const Ref<IGrfObject>& Obj) {
  if (Ref<ILayerGrfApp> L = FEnv ? FEnv->LayerGrf() : nullptr) L->DatabaseUpdate(Action, true, Obj);
}

bool TGrfAppInterface::BeforeStnConnect(const Ref<IGrfObject>&, TStreetLap& Lap) {
  Lap = MakeStreetLap(0, 0);
  return true;
}

// --- labels, names and specifs ---------------------------------------------------------------

void TGrfAppInterface::BeforeLabelPaint(const Ref<IGrfObject>& Obj, const TGrfDrawCfg& Cfg, std::string& Text) {
  Text = LabelText(Obj, Cfg);
}

std::string TGrfAppInterface::LabelText(const Ref<IGrfObject>& Obj, const TGrfDrawCfg& Cfg) {
  if (!Obj) return "";
  switch (Cfg.Obj.LabelMode) {
    case lmObject: return Obj->GetLabelText(Cfg.LabelTheme);
    case lmObjectName: return Obj->ObjectName();
    case lmGrfIdt: return GrfIdtText(Obj->Idt());
    case lmGrfIdtObject: {
      const TGrfIdt I = Obj->Idt();
      return std::to_string(I.Kind) + "/" + std::to_string(I.Level) + "/" + std::to_string(I.Specif) + "/" +
             std::to_string(I.Number) + " .. " + Obj->GetLabelText(Cfg.LabelTheme);
    }
  }
  return "";
}

std::string TGrfAppInterface::ObjectName(const Ref<IMapObject>& Obj) { return Obj ? GrfIdtText(Obj->Idt()) : ""; }

std::string TGrfAppInterface::ObjectNameFictive(const TGrfIdt& Idt) { return GrfIdtText(Idt); }

std::string TGrfAppInterface::GrfSpecifAsText(std::int32_t) {
  ErrorBox("Aplikace neimplementovala funkci GrfSpecifAsText!");
  return "";
}

bool TGrfAppInterface::SelectGrfSpecif(std::int32_t&) {
  ErrorBox("Aplikace neimplementovala funkci SelectGrfSpecif!");
  return false;
}

// --- special filters ------------------------------------------------------------------------------

TSpecialFilters TGrfAppInterface::RegisterSpecialFiltres(const std::string&) {
  return TSpecialFilters{TSpecialFilter{"Equal", "= %VDS%", "", "%FDS%=%VDS%"}};
}

std::string TGrfAppInterface::SpecialDescription(const std::string&, const std::string&, const std::string&,
                                                 const std::string&) {
  ErrorBox("Aplikace neimplementovala funkci SpecialDescription!");
  return "";
}

bool TGrfAppInterface::SelectSpecial(const std::string&, const std::string&, std::string&, const std::string&) {
  ErrorBox("Aplikace neimplementovala funkci SelectSpecial!");
  return false;
}

bool TGrfAppInterface::FilterStoredProc(const std::string&, const std::string&, std::string& Text) {
  Text.clear();
  ErrorBox("Aplikace neimplementovala funkci FilterStoredProc!");
  return false;
}

// --- DGN export -----------------------------------------------------------------------------------

std::string TGrfAppInterface::DgnTableName(TGrfKind Kind, std::uint16_t Level, const TMSCatlog& Catalog) {
  if (!MakeDbLink()) return "";
  for (const auto& L : Catalog)
    if (L.LevelNumber == Level && !L.DbFileName.empty()) return L.DbFileName + ".DBF";
  std::string N = std::to_string(Level);
  if (N.size() < 5) N.insert(0, 5 - N.size(), '0');
  return N + DgnTableLetter(Kind) + ".DBF";
}

std::uint16_t TGrfAppInterface::DgnEntityNumber(const Ref<IGrfObject>& Obj, const TMSCatlog& Catalog) {
  if (!MakeDbLink() || !Obj) return 0;
  for (const auto& L : Catalog)
    if (L.LevelNumber == Obj->Level()) {
      const auto Low = static_cast<std::uint16_t>(static_cast<std::uint32_t>(L.DbLink) & 0xFFFF);
      if (Low != 0) return Low;
      break;
    }
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(Obj->Level()) * 10u +
                                    static_cast<std::uint32_t>(DgnEntityCode(Obj->Kind())));
}

std::string TGrfAppInterface::DgnCellName(const Ref<IGrfObject>& Obj) {
  if (!Obj) return "";
  const std::string L = DgnCellLetter(Obj->Kind());
  return L.empty() ? L : L + std::to_string(Obj->Number());
}

std::string DbfFieldName(const std::string& Name, int Index) {
  std::string R = Name;
  if (R.size() > 10) {
    char Digits[16];
    std::snprintf(Digits, sizeof(Digits), "%02d", Index);
    R = R.substr(0, 8) + Digits;
  }
  return UpperCase(R);
}

void TGrfAppInterface::DgnAddStructTable(TjivFields& Fields, TGrfKind Kind, std::uint16_t Level, const std::string&) {
  if (!MakeDbLink() || !GetPrimaryDatabaseExists(Level)) return;
  Ref<IDbFile> Db = PrimaryActiveDatabase(Level, false, true);
  Ref<IjivDataSource> Source = Db ? Db->FetchDataSource() : nullptr;
  if (!Source) return;
  for (int I = 0; I < Source->GetFieldCount(); ++I) {
    TjivField F = Source->GetField(I);
    switch (F.DataType) {
      case jivByteArray:
      case jivBlob:
      case jivPicture:
      case jivUniText:
      case jivAnsiText: continue;
      default: break;
    }
    if (!ExportFieldAccept(Db, Kind, F, Level)) continue;
    F.Name = DbfFieldName(F.Name, I);
    Fields.push_back(std::move(F));
  }
}

TGetTblName TGrfAppInterface::TblDgnName() {
  return [this](TGrfKind Kind, std::uint16_t Level, const TMSCatlog& Catalog) {
    return DgnTableName(Kind, Level, Catalog);
  };
}

TAddStructTbl TGrfAppInterface::AddStructTbl() {
  return [this](TjivFields& Fields, TGrfKind Kind, std::uint16_t Level, const std::string& TblName) {
    DgnAddStructTable(Fields, Kind, Level, TblName);
  };
}

TGetEntityNum TGrfAppInterface::EntityNum() {
  return [this](const Ref<IGrfObject>& Obj, const TMSCatlog& Catalog) { return DgnEntityNumber(Obj, Catalog); };
}

TGetNameCell TGrfAppInterface::NameCell() {
  return [this](const Ref<IGrfObject>& Obj) { return DgnCellName(Obj); };
}

// --- sharing ------------------------------------------------------------------------------------

bool TGrfAppInterface::ShareAppMethod(const std::string& MethodName, std::string&) {
  Ref<IAsc> Asc = FEnv ? FEnv->Asc() : nullptr;
  ErrorBox("Chyba sdílení: metoda " + MethodName + " není implementována v aplikaci " +
           (Asc ? Asc->AppName() : std::string()));
  return false;
}

bool TGrfAppInterface::ShareAllowLevel(const std::string&, const std::string&, std::uint16_t Level) {
  return Level == 0 || GetPrimaryDatabaseExists(Level);
}

}  // namespace korvi
