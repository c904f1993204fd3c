#include "exchange/ImportGrfToGrfController.h"

#include <algorithm>
#include <charconv>

#include "base/R_Conv.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportController.h"
#include "objects/R_GrfAttr.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

const TGrfIdt GrfLevelsIdt = TGrfIdt::Make(128, 0, 0, 0);
const TGrfIdt GrfLinkTableIdt = TGrfIdt::Make(133, 0, 0, 0);

// What the application sees of an object's origin while it checks it.
const char* const GrfOriginKeys[] = {"OldKind", "OldLevel", "OldSpecif", "OldNumber",
                                     "SourceSessionName", "SourceDatabaseName", "SourceTableName"};

int GrfWholeNumber(const std::string& T) {
  int v = 0;
  const auto r = std::from_chars(T.data(), T.data() + T.size(), v);
  return r.ec == std::errc() && r.ptr == T.data() + T.size() ? v : 0;
}

}  // namespace

TImportGrfToGrfController::TImportGrfToGrfController(const std::string& aDatabaseName, const std::string& aTableName,
                                                     const std::string& aPassword)
    : TAppFileImportController(aDatabaseName, aTableName, aPassword) {}

TImportGrfToGrfController::~TImportGrfToGrfController() = default;

TjivTableOpenOptions TImportGrfToGrfController::SourceOptions() const {
  return TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices};
}

std::uint16_t TImportGrfToGrfController::DestLevelOf(std::uint16_t SrcLevel) const {
  for (const TGrfLevelLinkRec& l : FLevelLinks)
    if (l.SrcLevel == SrcLevel) return l.DestLevel;
  return 0;
}

bool TImportGrfToGrfController::SourceHasStyles() {
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv && jiv->TableExists(SourceSessionName(), SourceDatabaseName(), "Styles");
}

Ref<IObjStyleThemes> TImportGrfToGrfController::SourceThemes() {
  const TGrfIdt themes = TGrfIdt::Make(140, 0, 0, 0);
  TJivError e;
  if (SourceHasStyles())
    if (const Ref<IGrfFile> styles = TGrfFile::FreeOpen(ltGrf, SourceSessionName(), SourceDatabaseName(), "Styles", "", 0,
                                                        "", SourceOptions(), e))
      if (Ref<IObjStyleThemes> t = QueryInterface<IObjStyleThemes>(styles->ObjectRead(themes))) return t;
  const Ref<IGrfFile> source = SourceFile(e);
  return source ? QueryInterface<IObjStyleThemes>(source->ObjectRead(themes)) : nullptr;
}

void TImportGrfToGrfController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  LoadSourceConfiguration(Cfg, s);
  FLevelLinks.clear();
  for (const std::string& item : SplitString(Cfg->ReadString(s, "LevelLinks", ""), ",")) {
    if (item.empty()) continue;
    const std::size_t first = item.find('='), last = item.rfind('=');
    TGrfLevelLinkRec l;
    l.SrcLevel = static_cast<std::uint16_t>(GrfWholeNumber(first == std::string::npos ? item : item.substr(0, first)));
    l.DestLevel = static_cast<std::uint16_t>(GrfWholeNumber(last == std::string::npos ? item : item.substr(last + 1)));
    FLevelLinks.push_back(l);
  }
  FApplyStyle = Cfg->ReadBool(s, "ApplyStyle", true);
  FTheme = Cfg->ReadInteger(s, "Theme", 0);
  FAcceptIdt = Cfg->ReadBool(s, "AcceptIdt", false);
}

void TImportGrfToGrfController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  SaveSourceConfiguration(Cfg, s);
  std::string links;
  for (const TGrfLevelLinkRec& l : FLevelLinks)
    links += (links.empty() ? "" : ",") + std::to_string(l.SrcLevel) + "=" + std::to_string(l.DestLevel);
  Cfg->WriteString(s, "LevelLinks", links);
  Cfg->WriteBool(s, "ApplyStyle", FApplyStyle);
  Cfg->WriteInteger(s, "Theme", FTheme);
  Cfg->WriteBool(s, "AcceptIdt", FAcceptIdt);
}

void TImportGrfToGrfController::ReleaseRun() {
  ReleaseDefinitions();
  FSourceObjStyles = nullptr;
  FStyleFile = nullptr;
  FSourceFile = nullptr;
}

bool TImportGrfToGrfController::OpenStyles() {
  TJivError e;
  FStyleFile = TGrfFile::FreeOpen(ltGrf, SourceSessionName(), SourceDatabaseName(), "Styles", "", 0, "", SourceOptions(), e);
  if (!FStyleFile) {
    FMessages.push_back(JivErrorText(e));
    MessageJivTableError(SourceDatabaseName(), "Styles", JivErrorText(e));
    return false;
  }
  FStyleObjLinkTable = QueryInterface<INVLinkTable>(FStyleFile->ObjectRead(GrfLinkTableIdt));
  FSourceObjStyles = QueryInterface<INVStyles>(FStyleFile->ObjectRead(TGrfIdt::Make(132, 0, FTheme, 0)));
  return true;
}

void TImportGrfToGrfController::AddDestLevels() {
  Ref<INVLevels> levels = QueryInterface<INVLevels>(FDestFile->ObjectRead(GrfLevelsIdt));
  if (!levels) {
    auto fresh = MakeRef<TObjLevels>();
    fresh->SetIdt(GrfLevelsIdt);
    levels = fresh;
  }
  bool added = false;
  for (const TGrfLevelLinkRec& l : FLevelLinks) {
    if (std::find(FSelectedLevels.begin(), FSelectedLevels.end(), l.SrcLevel) == FSelectedLevels.end()) continue;
    if (levels->GetLevelExists(l.DestLevel)) continue;
    const std::string name = l.DestName.empty() ? "vrstva " + std::to_string(l.DestLevel) : l.DestName;
    if (levels->AddLevel(l.DestLevel, name))
      added = true;
    else
      Warn("Chyba při přidávání vrstvy " + std::to_string(l.DestLevel) + " " + l.DestName);
  }
  // The file's levels are written only when the run added some: a run that adds none leaves
  // nothing of them to undo.
  if (!added) return;
  levels->SetLayerType(ltGrf);
  if (!FDestFile->ObjectWrite(Ref<IMapObject>(levels), true))
    Error(Format(ExchangeObjectWriteFormat, "Grafické vrstvy", FDestDatabaseName, FDestTableName));
}

void TImportGrfToGrfController::Import() {
  FMessages.clear();
  FDestCount = 0;
  struct TRelease {
    TImportGrfToGrfController& C;
    ~TRelease() { C.ReleaseRun(); }
  } release{*this};
  RunImportStep(ImportGrfCaption, dbaGrfImport, [this] {
    TJivError e;
    FSourceFile = SourceFile(e);
    if (!FSourceFile) {
      FMessages.push_back(JivErrorText(e));
      MessageJivTableError(SourceDatabaseName(), SourceTableName(), JivErrorText(e));
      return;
    }
    if (FApplyStyle && !OpenStyles()) return;
    FSourcePalette = FSourceFile->GetPalette();
    FDestPalette = FDestFile->GetPalette();
    StartDefinitions();
    // A source level is refused when the level of the active file it goes to may not be imported on.
    const std::vector<int> levels = PermittedLevels(dbaGrfImport, [this](std::uint16_t L) { return DestLevelOf(L); });
    const std::vector<std::uint16_t> chosen = FSelectedLevels;
    FSelectedLevels.assign(levels.begin(), levels.end());
    AddDestLevels();
    FSelectedLevels = chosen;
    FCollision = csNone;
    TReadResult r = lrOK;
    if (!levels.empty() && !SelectedKindNumbers().empty()) {
      const TGrfReadProc proc = [this](const Ref<IGrfObject>& O) { ImportObject(O); };
      r = FSourceFile->ReadObjects(pmProgress, "Importuji", TGrfIdt{}, TGrfIdt{}, ObjectFilter(levels), proc);
    }
    FinishRun(r);
  });
}

void TImportGrfToGrfController::ImportObject(const Ref<IGrfObject>& Obj) {
  const TGrfIdt oldIdt = Obj->Idt();
  Ref<IGrfObject> copy = Obj->DuplicateGrf();
  // The look of the chosen theme becomes the object's own; its style names mean nothing here.
  std::string oldStyle;
  if (FApplyStyle) {
    if (FSourceObjStyles) {
      oldStyle = Obj->GetStyle(FTheme);
      if (!oldStyle.empty()) FSourceObjStyles->StyleApply(oldStyle, copy);
    }
    copy->StylesClear();
  }
  StampNewObject(copy, DestLevelOf(oldIdt.Level));
  if (!FSourcePalette.empty() && !FDestPalette.empty()) copy->ChangePalette(FSourcePalette, FDestPalette);
  const std::string origin[] = {std::to_string(oldIdt.Kind),   std::to_string(oldIdt.Level),
                                std::to_string(oldIdt.Specif), std::to_string(oldIdt.Number),
                                SourceSessionName(),           SourceDatabaseName(),
                                SourceTableName()};
  for (std::size_t i = 0; i < std::size(GrfOriginKeys); ++i) copy->SetAppData(GrfOriginKeys[i], origin[i]);
  std::string why;
  const bool accepted = AcceptNewObject(dbaGrfImport, copy, why);
  if (!accepted) {
    Warn(why.empty() ? GrfIdtText(oldIdt) : why);
    return;
  }
  for (const char* key : GrfOriginKeys) copy->SetAppData(key, "");
  // Made now by this user, whatever the application handed back.
  copy->SetCreationTime(FTime);
  copy->SetUpdateTime(FTime);
  copy->SetCreationUser(FUser);
  copy->SetUpdateUser(FUser);
  if (FAcceptIdt && copy->Number() != 0) {
    // The application's number stays; an object of that identifier is replaced only when the
    // user says so.
    if (FDestFile->ObjectExists(copy->Idt()) && !SettleObjectCollision(copy, FCollision)) return;
  } else if (copy->Number() == 0 || FDestFile->ObjectExists(copy->Idt())) {
    const std::int32_t n = NewNumber(FDestFile, copy->Idt());
    if (n == 0) return;
    copy->SetNumber(n);
  }
  if (FImportDefs && !ImportObjectDefs(copy, !oldStyle.empty())) {
    ProgressInterrupt();
    return;
  }
  if (!FDestFile->ObjectWrite(Ref<IMapObject>(copy), false)) {
    Error(Format(ExchangeObjectWriteFormat, GrfIdtText(copy->Idt()), FDestDatabaseName, FDestTableName));
    return;
  }
  ++FDestCount;
}

}  // namespace korvi
