#include "exchange/ImportDgnToGrfController.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/R_Geom.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "exchange/ExportController.h"
#include "exchange/dgn/DgnConvert.h"
#include "exchange/dgn/DgnElements2d.h"
#include "exchange/dgn/DgnRead.h"
#include "exchange/dgn/DgnSetters.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPointDef.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

struct TImpKindName {
  std::uint8_t Kind;
  const char* Name;
};
constexpr TImpKindName ImpKinds[] = {
    {2, "Skupina"},       {3, "Čára"},           {4, "Linie"},        {6, "Plocha"},   {7, "Text vrcholu"},
    {11, "Křivka"},       {12, "Složená linie"}, {14, "Složená plocha"}, {15, "Elipsa"}, {16, "Oblouk"},
    {17, "Text"},         {21, "B-spline"},      {22, "Bodová linie"}, {35, "Sdílená buňka"}, {36, "Multilinie"},
};

constexpr TGrfKind ImpPointDefKind = 134;
const char* const ImpStopQuestion = "Chcete skutečně přerušit průběh?";

TByteSet ImpAllDgnLevels() {
  TByteSet s;
  for (int i = 0; i <= 63; ++i) s.set(static_cast<std::size_t>(i));
  return s;
}

// Fractions are text in the C locale, whatever the user's locale.
double ImpReadFloat(const Ref<IMapCfgStorage>& Cfg, const std::string& S, const std::string& Key, double Default) {
  const std::string t = Cfg->ReadString(S, Key, "");
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() ? Default : v;
}

void ImpWriteFloat(const Ref<IMapCfgStorage>& Cfg, const std::string& S, const std::string& Key, double Value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, Value);
  Cfg->WriteString(S, Key, std::string(buf, r.ptr));
}

int ImpLeadingInt(const std::string& T) {
  int v = 0;
  const auto r = std::from_chars(T.data(), T.data() + T.size(), v);
  return r.ec == std::errc() && r.ptr == T.data() + T.size() ? v : 0;
}

void ImpExtendRect(TMapRectF& R, bool& Empty, const TMapCoordF& A, const TMapCoordF& B) {
  const double y1 = std::min(A.Y, B.Y), y2 = std::max(A.Y, B.Y);
  const double x1 = std::min(A.X, B.X), x2 = std::max(A.X, B.X);
  if (Empty) {
    R.P1 = {y1, x1};
    R.P2 = {y2, x2};
    Empty = false;
    return;
  }
  R.P1 = {std::min(R.P1.Y, y1), std::min(R.P1.X, x1)};
  R.P2 = {std::max(R.P2.Y, y2), std::max(R.P2.X, x2)};
}

}  // namespace

bool DgnWalkStep(const tDgnElement* Element, float Progress, bool& Abort) {
  if (!Element) return false;
  if (ProgressInterrupted()) {
    Abort = true;
    return false;
  }
  ProgressSetTo(static_cast<int>(std::lround(Progress)));
  return true;
}

void DgnExtendByRange(TMapRectF& R, bool& Empty, tDgnElement& Element) {
  const tDgnSettings* s = Element.Settings();
  if (!s) return;
  const tDgnRange& r = Element.Range();
  ImpExtendRect(R, Empty, s->ConvertToMapCoord(tDgnPoint2d{std::min(r.xLow, r.xHigh), std::min(r.yLow, r.yHigh)}),
                s->ConvertToMapCoord(tDgnPoint2d{std::max(r.xLow, r.xHigh), std::max(r.yLow, r.yHigh)}));
}

tSetOfDgnKind DgnImportableKinds() {
  tSetOfDgnKind s;
  for (const TImpKindName& k : ImpKinds) s.set(k.Kind);
  return s;
}

std::string DgnImportKindName(std::uint8_t Kind) {
  for (const TImpKindName& k : ImpKinds)
    if (k.Kind == Kind) return k.Name;
  return {};
}

TImportDgnToGrfController::TImportDgnToGrfController(const std::string& aDatabaseName, const std::string& aTableName,
                                                     const std::string& aPassword)
    : TActiveFileImportController(aDatabaseName, aTableName, aPassword) {
  FSelectedLevels = ImpAllDgnLevels();
  FSelectedKinds = DgnImportableKinds();
}

TImportDgnToGrfController::~TImportDgnToGrfController() = default;

TCollisionSolution TImportDgnToGrfController::AskCollision(const std::string& TableName, const std::string& Text) {
  return TCollisionDlg::Execute(DgnImportCollisionCaption, TableName, AllCollisionSolutions, Text);
}

void TImportDgnToGrfController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  // The destination is the active file: only the source is taken from the base's keys.
  const std::string s = ControllerSection(Section);
  FSourceFileName = Cfg->ReadString(s, "SourceFileName", FSourceFileName);
  FLevelLinks.clear();
  for (const std::string& item : SplitString(Cfg->ReadString(s, "LevelLinks", ""), ",")) {
    if (item.empty()) continue;
    const std::size_t first = item.find('='), last = item.rfind('=');
    TDgnLevelLinkRec l;
    l.DGNLevel = static_cast<std::uint8_t>(ImpLeadingInt(first == std::string::npos ? item : item.substr(0, first)));
    l.GrfLevel = static_cast<std::uint16_t>(ImpLeadingInt(last == std::string::npos ? item : item.substr(last + 1)));
    FLevelLinks.push_back(l);
  }
  FSelectedKinds = ImportReadByteSet(Cfg, s, "SelectedKinds", DgnImportableKinds());
  FSelectedLevels = ImportReadByteSet(Cfg, s, "SelectedLevels", ImpAllDgnLevels());
  FTestWorkingRect = Cfg->ReadBool(s, "TestWorkingRect", true);
  FTextEncoding = Cfg->ReadInteger(s, "TextEncoding", 2);
  FImportDefs = Cfg->ReadBool(s, "ImportDefs", true);
  FMove = {ImpReadFloat(Cfg, s, "Move\\Y", 0), ImpReadFloat(Cfg, s, "Move\\X", 0)};
  FZoom = ImpReadFloat(Cfg, s, "Zoom", 1.0);
  FHeightKoefTxt = ImpReadFloat(Cfg, s, "HeightKoefTxt", 0.75);
  FWidthKoefTxt = ImpReadFloat(Cfg, s, "WidthKoefTxt", 0.5);
  FMoveYKoefTxt = ImpReadFloat(Cfg, s, "MoveYKoefTxt", 0.1);
  FMoveXKoefTxt = ImpReadFloat(Cfg, s, "MoveXKoefTxt", 0.1);
  const int c = Cfg->ReadInteger(s, "GlobalCollisionDef", 0);
  FGlobalCollisionDef = c >= gcsRequest && c <= gcsInsertAll ? static_cast<TTriStateCollision>(c) : gcsRequest;
  FNewIdtMethod = NewIdtMethodOf(Cfg->ReadInteger(s, "NewIdtMethod", 0));
}

void TImportDgnToGrfController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  Cfg->WriteString(s, "SourceFileName", FSourceFileName);
  std::string links;
  for (const TDgnLevelLinkRec& l : FLevelLinks)
    links += (links.empty() ? "" : ",") + std::to_string(l.DGNLevel) + "=" + std::to_string(l.GrfLevel);
  Cfg->WriteString(s, "LevelLinks", links);
  Cfg->WriteString(s, "SelectedKinds", ImportByteSetText(FSelectedKinds));
  Cfg->WriteString(s, "SelectedLevels", ImportByteSetText(FSelectedLevels));
  Cfg->WriteBool(s, "TestWorkingRect", FTestWorkingRect);
  Cfg->WriteInteger(s, "TextEncoding", FTextEncoding);
  Cfg->WriteBool(s, "ImportDefs", FImportDefs);
  ImpWriteFloat(Cfg, s, "Move\\Y", FMove.Y);
  ImpWriteFloat(Cfg, s, "Move\\X", FMove.X);
  ImpWriteFloat(Cfg, s, "Zoom", FZoom);
  ImpWriteFloat(Cfg, s, "HeightKoefTxt", FHeightKoefTxt);
  ImpWriteFloat(Cfg, s, "WidthKoefTxt", FWidthKoefTxt);
  ImpWriteFloat(Cfg, s, "MoveYKoefTxt", FMoveYKoefTxt);
  ImpWriteFloat(Cfg, s, "MoveXKoefTxt", FMoveXKoefTxt);
  Cfg->WriteInteger(s, "GlobalCollisionDef", FGlobalCollisionDef);
  Cfg->WriteInteger(s, "NewIdtMethod", FNewIdtMethod);
}

// ---- pre-read ----------------------------------------------------------------------------------

bool TImportDgnToGrfController::Preread() {
  std::fill(std::begin(FLevelCounts), std::end(FLevelCounts), 0);
  FKinds.reset();
  FWritten = 0;
  FLevelNames.clear();
  FFilePalette.clear();
  SetStandardDgnPalette(FFilePalette);
  FRect = TMapRectF{};
  FRectEmpty = true;
  FDefCount = 0;
  FLevels.clear();
  ProgressStart(pmProgress, 100, "Čtení vrstev, druhů, palety:  " + FSourceFileName, ImpStopQuestion);
  struct TDone {
    ~TDone() { ProgressDone(); }
  } done;
  std::string error;
  TReadResult r = lrError;
  try {
    r = tDgnReader::Execute(FSourceFileName, rmReadOnly, true, error,
                            [this](tDgnElement* E, float P, bool& A, const tDgnSettings&) { PrereadElement(E, P, A); });
  } catch (const std::exception& e) {
    // A file that does not open.
    error = e.what();
  }
  if (r == lrError) {
    ProgressError(error);
    return false;
  }
  if (r == lrAbort || ProgressInterrupted()) {
    FKinds.reset();
    FLevels.clear();
    return false;
  }
  FCoordKind = FRect.P1.Y <= 0 && FRect.P1.X <= 0 && FRect.P2.Y <= 0 && FRect.P2.X <= 0 ? ckNegative : ckPositive;
  for (int i = 0; i <= 63; ++i) {
    if (FLevelCounts[i] <= 0) continue;
    const auto it = FLevelNames.find(static_cast<std::uint8_t>(i));
    FLevels.push_back({static_cast<std::uint8_t>(i), it == FLevelNames.end() || it->second.empty() ? "???" : it->second,
                       FLevelCounts[i]});
  }
  return true;
}

void TImportDgnToGrfController::PrereadElement(tDgnElement* Element, float Progress, bool& Abort) {
  if (!DgnWalkStep(Element, Progress, Abort)) return;
  const std::uint8_t type = Element->GetElementType();
  if (DgnImportableKinds().test(type)) {
    FKinds.set(type);
    auto* d = dynamic_cast<tDgnDisplayElement*>(Element);
    const std::uint8_t level = d ? d->Level() : 0;
    // Level 0 counts as well: other programs (GDAL's DGN driver among them) write their elements
    // there, and the wizard must be able to link it.
    if (level <= 63) ++FLevelCounts[level];
    DgnExtendByRange(FRect, FRectEmpty, *Element);
  }
  if (type == 34) ++FDefCount;
  if (auto* names = dynamic_cast<tDgnLevelName*>(Element))
    for (const tGrfLevelRec& l : names->ConvertNonVisual())
      if (l.Number >= 1 && l.Number <= 63) FLevelNames[static_cast<std::uint8_t>(l.Number)] = l.Name;
  if (auto* palette = dynamic_cast<tDgnColorPalette*>(Element)) FFilePalette = palette->ConvertNonVisual();
}

// ---- import ------------------------------------------------------------------------------------

std::uint16_t TImportDgnToGrfController::GrfLevelOf(std::uint8_t DgnLevel) const {
  for (const TDgnLevelLinkRec& l : FLevelLinks)
    if (l.DGNLevel == DgnLevel) return l.GrfLevel;
  return 0;
}

void TImportDgnToGrfController::PrepareLevels() {
  std::string log;
  Ref<INVLevels> levels = QueryInterface<INVLevels>(FDestFile->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log));
  if (!levels) {
    auto l = MakeRef<TObjLevels>();
    l->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels = l;
  }
  bool added = false;
  for (const TDgnLevelLinkRec& l : FLevelLinks) {
    if (!FSelectedLevels.test(l.DGNLevel) || l.GrfLevel == 0 || levels->GetLevelExists(l.GrfLevel)) continue;
    const std::string name = l.GrfName.empty() ? "vrstva " + std::to_string(l.GrfLevel) : l.GrfName;
    if (levels->AddLevel(l.GrfLevel, name))
      added = true;
    else
      ProgressWarning("Chyba při přidávání vrstvy " + std::to_string(l.GrfLevel) + " " + name);
  }
  // The levels object is written only when it changed: an unchanged one is no change to undo.
  if (added && !FDestFile->ObjectWrite(QueryInterface<IMapObject>(levels), false))
    ProgressError(WriteErrorText("Grafické vrstvy"));
}

void TImportDgnToGrfController::Import() {
  FWritten = 0;
  FAbort = false;
  RunImportStep(DgnImportCaption, dbaDgnImport, [this] {
    FIdtCache.clear();
    switch (FGlobalCollisionDef) {
      case gcsOverwriteAll: FCollision = csOverwriteAll; break;
      case gcsSkipAll: FCollision = csSkipAll; break;
      case gcsInsertAll: FCollision = csInsertAll; break;
      default: FCollision = csNone;
    }
    FDestPalette = FDestFile->GetPalette();
    if (FFilePalette.empty()) SetStandardDgnPalette(FFilePalette);
    PrepareLevels();
    ProgressStart(pmProgress, 100, FSourceFileName, ImpStopQuestion);
    struct TDone {
      ~TDone() { ProgressDone(); }
    } done;
    try {
      std::string error;
      const TReadResult r = tDgnReader::Execute(
          FSourceFileName, rmReadOnly, true, error,
          [this](tDgnElement* E, float P, bool& A, const tDgnSettings&) { ImportElement(E, P, A); });
      if (r == lrError) {
        ProgressError(error);
      } else {
        // A stop in the collision question is the user's interruption as well.
        const bool stopped = FAbort || ProgressInterrupted();
        FResultText = std::string("Import ") + (stopped ? "přerušen uživatelem" : "úspěšně dokončen") +
                      ".<br>Naimportováno " + FormatNumber(FWritten, 0, false) + " objektů";
        ProgressInfo(FResultText);
      }
    } catch (const Exception& e) {
      ProgressError(e.Message());
    }
  });
}

void TImportDgnToGrfController::ResolveIdt(TGrfKind Kind, std::int32_t& Number, bool& Abort) {
  FSave = false;
  if (Number == 0) return;
  const TGrfIdt key = TGrfIdt::Make(Kind, 0, 0, Number);
  const int found = GrfIdtCacheIndex(FIdtCache, key);
  if (found >= 0) {
    Number = FIdtCache[static_cast<std::size_t>(found)].NewNumber;
    FSave = FIdtCache[static_cast<std::size_t>(found)].Save;
    return;
  }
  const auto at = static_cast<std::size_t>(GrfIdtCacheAdd(FIdtCache, key));
  if (!FDestFile->ObjectExists(key)) {
    FIdtCache[at].Save = true;
    FSave = true;
    return;
  }
  if (FCollision == csNone || FCollision == csOverwrite || FCollision == csSkip || FCollision == csInsert)
    FCollision = AskCollision(FDestFile->FetchTableName(), Format("%s již v existuje.", GrfIdtText(key)));
  switch (FCollision) {
    case csAbort:
      Abort = true;
      FAbort = true;
      break;
    case csOverwrite:
    case csOverwriteAll:
      FIdtCache[at].Save = true;
      FSave = true;
      break;
    case csSkip:
    case csSkipAll:
      break;
    case csInsert:
    case csInsertAll:
      Number = FDestFile->RandomIdtNumber(key, true);
      FIdtCache[at].NewNumber = Number;
      FIdtCache[at].Save = true;
      FSave = true;
      break;
    default:
      FSave = true;
  }
}

void TImportDgnToGrfController::ImportElement(tDgnElement* Element, float Progress, bool& Abort) {
  if (!DgnWalkStep(Element, Progress, Abort)) return;
  if (tDgnSettings* s = Element->Settings()) {
    s->SetImportMove(FMove);
    s->SetImportZoom(FZoom);
    s->SetCoordKind(FCoordKind);
    s->SetHeightKoefTxt(FHeightKoefTxt);
    s->SetWidthKoefTxt(FWidthKoefTxt);
    s->SetMoveYKoefTxt(FMoveYKoefTxt);
    s->SetMoveXKoefTxt(FMoveXKoefTxt);
    // The file's texts arrive as UTF-8 decoded by this table (Windows-1250 or ISO 8859-2).
    s->SetTextEncoding(FTextEncoding);
  }
  auto* display = dynamic_cast<tDgnDisplayElement*>(Element);
  if (!display) return;
  const std::uint8_t type = Element->GetElementType();
  try {
    if (FImportDefs && type == 34) {
      auto* cell = dynamic_cast<tDgnCellHdr2d*>(Element);
      const Ref<IObjPointDef> def = cell ? ConvertToObjPointDef(*cell) : nullptr;
      const Ref<IMapObject> m = QueryInterface<IMapObject>(def);
      if (!m) return;
      std::int32_t n = m->Number();
      ResolveIdt(ImpPointDefKind, n, Abort);
      m->SetIdt(TGrfIdt::Make(ImpPointDefKind, 0, 0, n));
      if (!FDestPalette.empty())
        for (int i = 0; i < def->ObjectCount(); ++i)
          if (const Ref<IGrfObject> o = def->GetObjects(i)) o->ChangePalette(FFilePalette, FDestPalette);
      if (FSave) {
        m->SetCreationTime(FTime);
        m->SetUpdateTime(FTime);
        m->SetCreationUser(FUser);
        m->SetUpdateUser(FUser);
        if (!FDestFile->ObjectWrite(m, false)) ProgressError(GrfIdtText(m->Idt()) + " chyba při zápisu");
      }
      return;
    }
    if (!DgnImportableKinds().test(type) || !FSelectedKinds.test(type) || !FSelectedLevels.test(display->Level()))
      return;
    const std::uint8_t dgnLevel = display->Level();
    Ref<IGrfObject> obj = ConvertVesk(*display);
    if (!obj) return;
    if (FTestWorkingRect) {
      const Ref<IAsc> asc = TablesASC();
      const TMapRectF work = asc ? asc->WorkingRect() : TMapRectF{};
      // An application without a working extent limits nothing.
      if (MapRectNotNull(work) && !RectInRect(obj->Rect(0), MapRectBounds(work))) return;
    }
    StampNewObject(obj, GrfLevelOf(dgnLevel));
    if (!FDestPalette.empty()) obj->ChangePalette(FFilePalette, FDestPalette);
    std::string refusal;
    if (!AcceptNewObject(dbaDgnImport, obj, refusal)) {
      ProgressWarning(refusal);
      return;
    }
    if (!NumberNewObject(obj)) return;
    if (FImportDefs)
      if (const Ref<IObjDefsUser> user = QueryInterface<IObjDefsUser>(obj)) {
        bool stop = false;
        user->ChangeDefs(nullptr, stop,
                         [this](TGrfKind Kind, std::string&, std::int32_t& Number, void*, bool& A) {
                           ResolveIdt(Kind, Number, A);
                         });
        if (stop) {
          Abort = true;
          return;
        }
      }
    if (FDestFile->ObjectWrite(obj, false))
      ++FWritten;
    else
      ProgressError(WriteErrorText(GrfIdtText(obj->Idt())));
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // One element that does not convert or write spoils nothing else.
    ProgressError(std::string(DgnElementTypeName(type)) + ": " + e.what());
  }
}

}  // namespace korvi
