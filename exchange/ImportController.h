#pragma once
// The base of the imports into the graphic file of a layer: the source file, the destination
// database, table and password, the choice to empty the destination first and the destination's
// layer kind. The destination is opened (and created when the table does not exist yet) on
// demand, asking for its password until it opens or the user gives up, and released after every
// run. The import itself is DoImport of the derived controllers. The settings lie in the wizard's
// section followed by "\Controller": the source file, the destination table and the emptying;
// the destination database and the password are never stored.

#include <cstdint>
#include <functional>
#include <string>

#include "base/R_Conv.h"
#include "exchange/R_ExchangeLayer.h"
#include "layers/grf/S_GRFFile.h"
#include "rtl/DateTime.h"
#include "rtl/Interfaces.h"
#include "ui/I_MapCfg.h"

namespace korvi {

class IImportController : public virtual IInterface {
public:
  virtual std::string SourceFileName() = 0;
  virtual void SetSourceFileName(const std::string& Value) = 0;
  virtual std::string DestDatabaseName() = 0;
  virtual void SetDestDatabaseName(const std::string& Value) = 0;
  virtual std::string DestTableName() = 0;
  virtual void SetDestTableName(const std::string& Value) = 0;
  virtual std::string DestPassword() = 0;
  virtual void SetDestPassword(const std::string& Value) = 0;
  virtual bool ClearDestFile() = 0;
  virtual void SetClearDestFile(bool Value) = 0;
  virtual TLayerType LayerType() = 0;
  // The destination, opened when needed; EMsg when it cannot be opened. None while the database
  // or the table is not chosen.
  virtual Ref<IGrfFile> DestFile() = 0;
  virtual void PerformProcessing(TProgressMode Progress) = 0;
  virtual void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) = 0;
};

// Asks the user for a password: Again is true from the second attempt on (after a wrong one).
// False when the user cancels; Password is then left as it was.
using TAskPassword = std::function<bool(bool Again, std::string& Password)>;

// The password question of the program: the warning "Chybné přístupové heslo!" before a repeated
// question, then the one-line input "Zadejte přístupové heslo" with its masked field "Heslo".
bool AskDestPassword(bool Again, std::string& Password);

// The text a run of an import ends with, by its result and the number of objects it wrote; an
// error's text for any result but lrOK and lrAbort.
std::string ImportResultText(TReadResult Result, int Count);

class TImportController : public virtual IImportController, public virtual TInterfacedObject {
public:
  // The destination database is the one the application server names for the layer kind.
  explicit TImportController(TLayerType aLayerType);
  ~TImportController() override;

  std::string SourceFileName() override { return FSourceFileName; }
  void SetSourceFileName(const std::string& Value) override { PutSourceFileName(Value); }
  std::string DestDatabaseName() override { return FDestDatabaseName; }
  void SetDestDatabaseName(const std::string& Value) override { PutDestDatabaseName(Value); }
  std::string DestTableName() override { return FDestTableName; }
  void SetDestTableName(const std::string& Value) override { PutDestTableName(Value); }
  std::string DestPassword() override { return FDestPassword; }
  void SetDestPassword(const std::string& Value) override { FDestPassword = Value; }
  bool ClearDestFile() override { return FClearDestFile; }
  void SetClearDestFile(bool Value) override { FClearDestFile = Value; }
  TLayerType LayerType() override { return FLayerType; }
  Ref<IGrfFile> DestFile() override;
  // Runs DoImport with the progress kind and releases the destination afterwards, also when
  // DoImport raises.
  void PerformProcessing(TProgressMode Progress) override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  TProgressMode ProgressType() const { return FProgressType; }
  // The password question (the program's by default).
  void SetAskPassword(TAskPassword Value) { FAskPassword = std::move(Value); }

protected:
  virtual void PutSourceFileName(const std::string& Value) { FSourceFileName = Value; }
  virtual void PutDestDatabaseName(const std::string& Value) { FDestDatabaseName = Value; }
  virtual void PutDestTableName(const std::string& Value) { FDestTableName = Value; }
  // The import run of a derived controller.
  virtual void DoImport() = 0;

  Ref<IGrfFile> FDestFile;
  TLayerType FLayerType;
  TProgressMode FProgressType = pmNone;
  std::string FSourceFileName;
  std::string FDestDatabaseName;
  std::string FDestTableName;
  std::string FDestPassword;
  bool FClearDestFile = true;

private:
  TAskPassword FAskPassword = AskDestPassword;
};

// A byte set (levels, element types) as the imports keep one in the store ("3;7;12;"), and read
// back; Default when the key is missing or its text is not such a set.
std::string ImportByteSetText(const TByteSet& S);
TByteSet ImportReadByteSet(const Ref<IMapCfgStorage>& Cfg, const std::string& Section, const std::string& Key,
                           const TByteSet& Default);

// How an imported object that needs a new number gets it.
enum TNewIdtMethod : std::uint8_t { nimUnique, nimRandom, nimFree };

// The base of the imports into the vector layer's active file: the destination is the active file
// (never emptied), new objects are numbered by the chosen method, and a run is one step of the
// change archive, which undo removes whole, inside one action of the application interface.
class TActiveFileImportController : public TImportController {
public:
  // The active file of the vector layer: its database, table and password.
  TActiveFileImportController(const std::string& aDatabaseName, const std::string& aTableName,
                              const std::string& aPassword);
  ~TActiveFileImportController() override;

  TNewIdtMethod NewIdtMethod() const { return FNewIdtMethod; }
  void SetNewIdtMethod(TNewIdtMethod V) { FNewIdtMethod = V; }
  // The last run's summary line ("Import úspěšně dokončen.<br>Naimportováno ...").
  const std::string& ResultText() const { return FResultText; }

  // The vector layer the run asks (the registry's by default).
  void SetLayer(TExchangeLayer Value) { FLayer = std::move(Value); }
  const TExchangeLayer& Layer() const { return FLayer; }

protected:
  // The run bracket: the archive step named Caption and the application's Action around Body,
  // both closed whatever ends the run; Body runs only when the destination opens, with the run's
  // time and user fetched.
  void RunImportStep(const char* Caption, TDBAction Action, const std::function<void()>& Body);
  // A converted object made the destination's: its layer kind and file, the level, no number and
  // no external links yet, the run's time and user.
  void StampNewObject(const Ref<IGrfObject>& Obj, std::uint16_t Level);
  // The application's word on an object, told the numbering method; false with the refusal's text
  // in Why. Obj may be replaced (or cleared) by the application.
  bool AcceptNewObject(TDBAction Action, Ref<IGrfObject>& Obj, std::string& Why);
  // A number free in the destination by the method unless the object's own is free; false with an
  // error line when none can be given.
  bool NumberNewObject(const Ref<IGrfObject>& Obj);
  // "<B>Objekt se nepodařilo zapsat!</B>..." of an object of the destination.
  std::string WriteErrorText(const std::string& ObjectText) const;
  // The method read from the store (an unknown value is the unique numbering).
  static TNewIdtMethod NewIdtMethodOf(int Value);

  TExchangeLayer FLayer = VectorLayerExchange();
  TNewIdtMethod FNewIdtMethod = nimUnique;
  TDateTime FTime = 0;
  std::uint32_t FUser = 0;
  std::string FResultText;
};

}  // namespace korvi
