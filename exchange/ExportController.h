#pragma once
// The export controller: the source application file and the options of one export, run object
// by object. The concrete exports (DGN, application file, shapefile) derive from it and write each
// object in SaveObjectCallBack. A run is one action of the application interface; it reads the
// source (or the vector layer's selection) under the shared progress, which asks "Chcete skutečně
// přerušit průběh?" before it stops, reports an object that fails as a line of the progress log
// and goes on, and ends with one message. Its settings lie in the wizard's section followed by
// "\Controller"; the source's password is never stored.

#include <string>

#include "exchange/R_ExchangeLayer.h"
#include "layers/grf/S_GRFFile.h"
#include "rtl/Interfaces.h"
#include "ui/I_MapCfg.h"
#include "ui/R_Msg.h"

namespace korvi {

class IExportController : public virtual IInterface {
public:
  virtual std::string SourceDatabaseName() = 0;
  virtual std::string SourceTableName() = 0;
  virtual std::string SourcePassword() = 0;
  virtual bool SelectFileUse() = 0;
  virtual void SetSelectFileUse(bool Value) = 0;
  virtual std::string DestFileName() = 0;
  virtual void SetDestFileName(const std::string& Value) = 0;
  virtual bool ClearDestFile() = 0;
  virtual void SetClearDestFile(bool Value) = 0;
  virtual Ref<IGrfFile> SourceFile() = 0;
  virtual void PerformProcessing() = 0;
  virtual void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) = 0;
};

// The final messages of an export run.
inline constexpr const char* ExportDoneText = "Export úspěšně dokončen.";
inline constexpr const char* ExportInterruptedText = "Export přerušen uživatelem.";
inline constexpr const char* ExportReadErrorText = "Chyba při čtení zdrojového souboru!";
// The caption of the run's progress.
inline constexpr const char* ExportProgressCaption = "Export";
// The box of a file that does not open: what, database, table and the database layer's reason.
inline constexpr const char* ExchangeOpenErrorFormat =
    "<B>Nepodařilo se otevřít %s ...</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I><BR>Popis chyby: <I>%s</I>";

class TExportController : public virtual IExportController, public virtual TInterfacedObject {
public:
  // Opens the source file; a file that does not open raises EMsg "Nepodařilo se otevřít
  // grafický soubor ..." with the database layer's reason.
  TExportController(const std::string& aDatabaseName, const std::string& aTableName, const std::string& aPassword);
  ~TExportController() override;

  std::string SourceDatabaseName() override { return FSourceDatabaseName; }
  std::string SourceTableName() override { return FSourceTableName; }
  std::string SourcePassword() override { return FSourcePassword; }
  bool SelectFileUse() override { return FSelectFileUse; }
  void SetSelectFileUse(bool Value) override { FSelectFileUse = Value; }
  std::string DestFileName() override { return FDestFileName; }
  void SetDestFileName(const std::string& Value) override { FDestFileName = Value; }
  bool ClearDestFile() override { return FClearDestFile; }
  void SetClearDestFile(bool Value) override { FClearDestFile = Value; }
  Ref<IGrfFile> SourceFile() override { return FSourceFile; }
  void PerformProcessing() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  TDBAction Action() const { return FAction; }
  // The vector layer the run asks (the registry's by default).
  void SetLayer(TExchangeLayer Value) { FLayer = std::move(Value); }
  const TExchangeLayer& Layer() const { return FLayer; }

  // The last run's final message and whether it was shown as an error.
  const std::string& ResultText() const { return FResultText; }
  bool ResultIsError() const { return FResultIsError; }

protected:
  // Called once after the last object; a non-empty result is an error text that replaces the
  // final message.
  virtual std::string FinishProcessing() { return {}; }
  // Exports one object. An exception it raises is reported as an error line of that object and
  // the run goes on; a problem that makes going on pointless is FatalObjectError; the silent
  // abort stops the run, which then raises it without a message.
  virtual void SaveObjectCallBack(const Ref<IGrfObject>& Obj) = 0;
  // Stops the run after this object and ends it with Text as an error box: an error of an object
  // is never reported as the user's interruption.
  void FatalObjectError(const std::string& Text);
  // Shows the final message (an information or an error box).
  virtual void ShowResult(bool IsError, const std::string& Text);

  Ref<IGrfFile> FSourceFile;
  TDBAction FAction = dbaNone;
  std::string FSourceDatabaseName, FSourceTableName, FSourcePassword;
  bool FSelectFileUse = false;
  std::string FDestFileName;
  bool FClearDestFile = true;

private:
  void ExportObject(const Ref<IGrfObject>& Obj);

  TExchangeLayer FLayer = VectorLayerExchange();
  std::string FFatalError;
  bool FAborted = false;
  std::string FResultText;
  bool FResultIsError = false;
};

// The subsection of a controller's settings in a wizard's section.
std::string ControllerSection(const std::string& Section);

}  // namespace korvi
