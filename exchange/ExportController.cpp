#include "exchange/ExportController.h"

#include "dbaccess/R_JIV.h"
#include "objects/R_GrfAttr.h"
#include "rtl/Format.h"
#include "ui/R_Progress.h"

namespace korvi {

std::string ControllerSection(const std::string& Section) { return Section + "\\Controller"; }

TExportController::TExportController(const std::string& aDatabaseName, const std::string& aTableName,
                                     const std::string& aPassword)
    : FSourceDatabaseName(aDatabaseName), FSourceTableName(aTableName), FSourcePassword(aPassword) {
  TJivError e;
  // A source is read, never created.
  FSourceFile = TGrfFile::Open(aDatabaseName, aTableName, aPassword, false, e);
  if (!FSourceFile)
    throw EMsg(ExchangeOpenErrorFormat, {std::string("grafický soubor"), aDatabaseName, aTableName, JivErrorText(e)});
}

TExportController::~TExportController() = default;

void TExportController::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  FDestFileName = Cfg->ReadString(s, "DestFileName", FDestFileName);
  FClearDestFile = Cfg->ReadBool(s, "ClearDestFile", FClearDestFile);
}

void TExportController::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const std::string s = ControllerSection(Section);
  Cfg->WriteString(s, "DestFileName", FDestFileName);
  Cfg->WriteBool(s, "ClearDestFile", FClearDestFile);
}

void TExportController::FatalObjectError(const std::string& Text) {
  if (FFatalError.empty()) FFatalError = Text;
  ProgressError(Text);
  ProgressStop();
}

void TExportController::ShowResult(bool IsError, const std::string& Text) {
  FResultText = Text;
  FResultIsError = IsError;
  if (IsError)
    MessageError(Text);
  else
    MessageInfo(Text);
}

void TExportController::ExportObject(const Ref<IGrfObject>& Obj) {
  if (!FFatalError.empty() || FAborted) return;
  try {
    SaveObjectCallBack(Obj);
  } catch (const EAbort&) {
    // The readers take any exception of a callback for a damaged source: the silent abort stops
    // the reading here and is raised again once the run is wound up.
    FAborted = true;
    ProgressStop();
  } catch (const std::exception& e) {
    // One object that cannot be written does not spoil the others: its line says which and why.
    ProgressError(Format("%s: %s", Obj ? GrfIdtText(Obj->Idt()) : std::string("?"), std::string(e.what())));
  }
}

void TExportController::PerformProcessing() {
  struct TActionBracket {
    TExportController& C;
    explicit TActionBracket(TExportController& aC) : C(aC) {
      if (C.FLayer.BeginAction) C.FLayer.BeginAction(C.FAction);
    }
    ~TActionBracket() {
      try {
        if (C.FLayer.EndAction) C.FLayer.EndAction(C.FAction);
      } catch (...) {
      }
    }
  } bracket(*this);
  FFatalError.clear();
  FAborted = false;
  FResultText.clear();
  FResultIsError = false;
  const TGrfReadProc proc = [this](const Ref<IGrfObject>& Obj) { ExportObject(Obj); };
  TReadResult result = lrError;
  if (FSelectFileUse) {
    // A duplicate of the selection: the map's selection may change while the run reads it.
    Ref<ISelectFile> selection = FLayer.SelectFile ? FLayer.SelectFile() : nullptr;
    Ref<ISelectFile> copy = selection ? selection->Duplicate() : nullptr;
    if (copy) result = copy->ReadObjects(pmProgress, ExportProgressCaption, "", proc);
  } else if (FSourceFile) {
    result = FSourceFile->ReadObjects(pmProgress, ExportProgressCaption, proc);
  }
  const std::string finish = FinishProcessing();
  if (FAborted) throw EAbort();
  if (!finish.empty())
    ShowResult(true, finish);
  else if (!FFatalError.empty())
    ShowResult(true, FFatalError);
  else if (result == lrOK)
    ShowResult(false, ExportDoneText);
  else if (result == lrAbort)
    ShowResult(false, ExportInterruptedText);
  else
    ShowResult(true, ExportReadErrorText);
}

}  // namespace korvi
