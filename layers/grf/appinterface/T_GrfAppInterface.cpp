#include "layers/grf/appinterface/T_GrfAppInterface.h"

#include <algorithm>

#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

bool FileRightKeyLess(const std::string& A, const std::string& B) { return CompareText(A, B) < 0; }

// The first four fields of the graphic-object table, which every primary database begins with.
struct TIdtField {
  const char* Name;
  TjivFieldType DataType;
};
constexpr std::array<TIdtField, 4> IdtFields = {
    {{"Kind", jivByte}, {"Level", jivWord16}, {"Specif", jivInt32}, {"Number", jivInt32}}};

}  // namespace

TGrfAppInterface::TGrfAppInterface(Ref<IGrfAppEnv> Env)
    : FEnv(std::move(Env)), FFileRightCache(&FileRightKeyLess) {
  FLevelIndex.fill(-1);
}

TGrfAppInterface::~TGrfAppInterface() = default;

void TGrfAppInterface::ErrorBox(const std::string& Text) { MessageError(Text); }

bool TGrfAppInterface::ModuleEnabled(TAppModule Module) {
  Ref<IAsc> Asc = FEnv ? FEnv->Asc() : nullptr;
  return Asc && Asc->GetEnabledModule(Module);
}

// --- level sections and levels --------------------------------------------------------------

void TGrfAppInterface::RegisterLevelSections(const TGrfAppLevelSectionRecs& Sections) {
  FSections.insert(FSections.end(), Sections.begin(), Sections.end());
}

std::string TGrfAppInterface::GetLevelSectionName(const std::string& Section) {
  for (const auto& S : FSections)
    if (SameText(S.Section, Section)) return S.Name;
  return "";
}

void TGrfAppInterface::RegisterLevel(const TGrfAppLevelRec& Level) {
  const std::string Head =
      "Chyba při registraci vrstvy č. " + std::to_string(Level.Number) + " - " + Level.Name + "<br>";
  if (Level.Section.empty()) {
    ErrorBox(Head + "Není zadán oddíl vrstev");
    return;
  }
  if (GetLevelSectionName(Level.Section).empty()) {
    ErrorBox(Head + "Neznámý oddíl vrstev " + Level.Section);
    return;
  }
  for (const auto& L : FLevels)
    if (L.Number == Level.Number) {
      ErrorBox(Head + "Duplicitní vrstva");
      return;
    }
  FLevels.push_back(Level);
  if (Level.Number < FLevelIndex.size()) FLevelIndex[Level.Number] = static_cast<std::int32_t>(FLevels.size() - 1);
}

void TGrfAppInterface::RegisterLevels(const TGrfAppLevelRecs& Levels) {
  for (const auto& L : Levels) RegisterLevel(L);
}

int TGrfAppInterface::GetLevelIndex(std::uint16_t Level) {
  if (Level < FLevelIndex.size()) return FLevelIndex[Level];
  for (std::size_t I = 0; I < FLevels.size(); ++I)
    if (FLevels[I].Number == Level) return static_cast<int>(I);
  return -1;
}

TGrfAppLevelRec TGrfAppInterface::GetLevelRec(int Index) {
  if (Index < 0 || Index >= LevelCount()) return TGrfAppLevelRec{};
  return FLevels[static_cast<std::size_t>(Index)];
}

TGrfAppLevelRec TGrfAppInterface::GetLevel(std::uint16_t Level) {
  const int I = GetLevelIndex(Level);
  return I >= 0 ? FLevels[static_cast<std::size_t>(I)] : DefaultLevelRec(Level);
}

std::string TGrfAppInterface::GetLevelShortName(std::uint16_t Level) {
  const int I = GetLevelIndex(Level);
  if (I < 0) return "";
  const std::string& Name = FLevels[static_cast<std::size_t>(I)].Name;
  const auto P = Name.rfind('\\');
  return P == std::string::npos ? Name : Name.substr(P + 1);
}

// --- databases ----------------------------------------------------------------------------------

TGrfAppDatabaseRec TGrfAppInterface::GetDatabaseRec(int Index) {
  // The callers pass registered indices; another one gives an empty record, not a crash.
  if (Index < 0 || Index >= DatabaseCount()) return TGrfAppDatabaseRec{};
  return FDatabases[static_cast<std::size_t>(Index)];
}

int TGrfAppInterface::PrimaryDatabaseCount() {
  return static_cast<int>(
      std::count_if(FDatabases.begin(), FDatabases.end(), [](const auto& D) { return D.LevelNumber != 0; }));
}

int TGrfAppInterface::GetPrimaryDatabaseIndex(std::uint16_t Level) {
  for (std::size_t I = 0; I < FDatabases.size(); ++I)
    if (FDatabases[I].LevelNumber == Level) return static_cast<int>(I);
  return -1;
}

std::vector<TWizardDataType> TGrfAppInterface::PrimaryDatabaseWizardTypes() {
  std::vector<TWizardDataType> R;
  for (const auto& D : FDatabases)
    for (const auto& W : D.WizardDef)
      if (std::find(R.begin(), R.end(), W.DataType) == R.end()) R.push_back(W.DataType);
  std::sort(R.begin(), R.end());
  return R;
}

void TGrfAppInterface::RegisterDatabase(std::uint16_t LevelNumber, const std::string& SuffixName, TVersion Version,
                                        std::int32_t RecordSize, const TjivFields& FieldDef,
                                        const TjivIndices& IndexDef, const TWizardFields& WizardDef,
                                        const std::string& ShortCut) {
  const std::string Level = std::to_string(LevelNumber);
  for (const auto& D : FDatabases)
    if (LevelNumber != 0 && D.LevelNumber == LevelNumber) {
      ErrorBox("RegisterDatabase: pokus o zaregistrování dvou primárníh databází k jedné vrstvě " + Level);
      return;
    }
  for (const auto& D : FDatabases)
    if (SameText(D.SuffixName, SuffixName)) {
      ErrorBox("RegisterDatabase: pokus o zaregistrování duplicitní přípony " + SuffixName);
      return;
    }
  TGrfAppDatabaseRec R;
  R.LevelNumber = LevelNumber;
  R.SuffixName = SuffixName;
  R.Version = Version;
  R.RecordSize = RecordSize;
  R.FieldDef = FieldDef;
  R.IndexDef = IndexDef;
  R.ShortCut = ShortCut;
  if (LevelNumber != 0) {
    // A missing field counts as one that differs, and a missing index as a wrong one: the record
    // stays registered either way, as with wrong fields.
    for (std::size_t I = 0; I < IdtFields.size(); ++I)
      if (I >= FieldDef.size() || !SameText(FieldDef[I].Name, IdtFields[I].Name) ||
          FieldDef[I].DataType != IdtFields[I].DataType)
        ErrorBox("Aplikační databáze " + Level + " nezačíná povinnými položkami Idt!");
    if (IndexDef.empty() || !SameText(IndexDef[0].Name, "Idt"))
      ErrorBox("Aplikační databáze " + Level + " neobzahuje povinný index Idt!");
  }
  R.WizardDef = WizardDef;
  FDatabases.push_back(std::move(R));
}

bool TGrfAppInterface::GetUpdateFieldPermited(std::uint16_t Level, int FieldIndex, const std::string&) {
  const int D = GetPrimaryDatabaseIndex(Level);
  if (Level == 0 || D < 0) return false;
  const auto& Db = FDatabases[static_cast<std::size_t>(D)];
  // An index outside the registered lists names no field that may be written.
  if (FieldIndex < 0 || static_cast<std::size_t>(FieldIndex) >= Db.FieldDef.size() ||
      static_cast<std::size_t>(FieldIndex) >= Db.WizardDef.size())
    return false;
  return Db.FieldDef[static_cast<std::size_t>(FieldIndex)].Mode == fmData &&
         !Db.WizardDef[static_cast<std::size_t>(FieldIndex)].ReadOnly;
}

// --- code books and companies --------------------------------------------------------------

void TGrfAppInterface::RegisterCodeBooks(const TGrfAppCodeBookRecs& CodeBooks) {
  if (!ModuleEnabled(amCodebook)) throw EMsg("Modul databázového číselníku není povolen!");
  FCodeBooks.insert(FCodeBooks.end(), CodeBooks.begin(), CodeBooks.end());
}

TGrfAppCodeBookRec TGrfAppInterface::GetCodeBook(int Index) {
  if (Index < 0 || Index >= CodeBookCount()) return TGrfAppCodeBookRec{};
  return FCodeBooks[static_cast<std::size_t>(Index)];
}

int TGrfAppInterface::GetCodeBookIndex(const std::string& Name) {
  for (std::size_t I = 0; I < FCodeBooks.size(); ++I)
    if (SameText(FCodeBooks[I].Name, Name)) return static_cast<int>(I);
  return -1;
}

void TGrfAppInterface::RegisterCompanies(const TAppCompanyRecs& Companies) {
  if (!ModuleEnabled(amCompany)) throw EMsg("Modul číselníků firem není povolen!");
  FCompanies.insert(FCompanies.end(), Companies.begin(), Companies.end());
}

TAppCompanyRec TGrfAppInterface::GetCompany(int Index) {
  if (Index < 0 || Index >= CompanyCount()) return TAppCompanyRec{};
  return FCompanies[static_cast<std::size_t>(Index)];
}

int TGrfAppInterface::GetCompanyIndex(const std::string& Name) {
  for (std::size_t I = 0; I < FCompanies.size(); ++I)
    if (SameText(FCompanies[I].Name, Name)) return static_cast<int>(I);
  return -1;
}

}  // namespace korvi

namespace korvi {

void TGrfAppInterface::RegisterCodeFixItems(const TGrfAppCodeFixedItemRecs& Items) {
  Ref<ICodeBookTableMgr> Cb = FEnv ? FEnv->CodeBookTable() : nullptr;
  if (!Cb) throw EMsg("Není otevřený databázový číselník");
  std::string LogText;
  if (!FEnv->SyncTableAccess(Cb->FetchDatabaseName(), Cb->FetchTableName(), true, LogText)) return;
  Ref<IArchiveMgr> Archive = FEnv->Archive();
  if (Archive) Archive->MemoryBegin("Fixní položky číselníku", Cb->FetchDatabaseName());
  try {
    // From the last item to the first, as the application's order of fixed items expects.
    for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
      const int Book = GetCodeBookIndex(It->CodeBookName);
      if (Book < 0) {
        ErrorBox("RegisterCodeFixItems: " + It->CodeBookName + " není zaregistrovaný číselník!");
        break;
      }
      TCodeBookRec Stored;
      if (Cb->Read(It->CodeBookName, It->Code, Stored) && Stored.ParentCode == It->ParentCode &&
          Stored.Text == It->Text && Stored.Active && Stored.Fixed && (!It->Data || *It->Data == Stored.Data))
        continue;
      TCodeBookRec R;
      R.CodeBookName = It->CodeBookName;
      R.CodeBookCaption = FCodeBooks[static_cast<std::size_t>(Book)].Caption;
      R.Order = Cb->FreeOrder(It->CodeBookName, It->ParentCode, true);
      R.ParentCode = It->ParentCode;
      R.Code = It->Code;
      R.Text = It->Text;
      R.Fixed = true;
      R.Active = true;
      if (It->Data) R.Data = *It->Data;
      R.History.CreationTime = R.History.UpdateTime = Now();
      R.History.CreationUser = R.History.UpdateUser = FEnv->ActiveUser();
      if (!Cb->Write(R))
        WarningBox("Fixní položka číselníku " + It->CodeBookName + " / " + std::to_string(It->Code) + " - " +
                   It->Text + " nelze zapsat!");
    }
  } catch (...) {
    if (Archive) Archive->MemoryEnd();
    throw;
  }
  if (Archive) Archive->MemoryEnd();
}

}  // namespace korvi
