#pragma once
// The source and destination pages of the import wizard as plain values: the source file name,
// the destination database and table shown as "database->table.nx3", the emptying check box, and
// what they hand to the import controller. A destination the caller fixed is never emptied and
// its page is never shown; its levels on which the application permits the graphic import are
// listed. The wizard form copies the values to its controls and back.

#include <string>

#include "exchange/ImportController.h"
#include "exchange/R_ExchangeLayer.h"
#include "objects/nonvisual/T_ObjLevels.h"

namespace korvi {

inline constexpr const char* ImportSourceWarning = "Zadejte prosím umístění a název zdrojového souboru.";
inline constexpr const char* ImportTableNameWarning =
    "Název cílové tabulky obsahuje nepovolené znaky. <BR>Zadejte prosím název znovu.";
inline constexpr const char* ImportDestWarning = "Zadejte prosím databázi a název cílové tabulky.";
inline constexpr const char* ImportNoDatabaseError = "Neexistuje cílová databáze!";

struct TImportDestPage {
  std::string DestText;  // JivTableText of the database and the table with ".nx3"
  bool ClearEnabled = false;
  bool ClearChecked = false;
};

class TImportPages {
public:
  TImportPages(Ref<IImportController> Controller, TExchangeLayer Layer);

  // The caller fixed the destination: the wizard imports into it and does not show its page.
  void SetKnownDest(const std::string& Database, const std::string& Table);
  bool KnownDestFileName() const { return FKnownDestFileName; }

  void InitControls();
  // The destination page before it becomes active (passed over for a fixed destination).
  void LoadDest(bool& SkipPage);
  // False with Warning when no file of the typed name exists.
  bool SaveSource(std::string& Warning);
  // False with Warning when the database or the table is missing or the name is not allowed, or
  // with Error when the destination does not open (the controller asks for its password).
  bool SaveDest(std::string& Warning, std::string& Error);
  // The user chose a table in the table dialog: the name is no longer proposed from the source.
  void DestChosen(const std::string& Database, const std::string& Table, const std::string& Password);

  // The source file's name without its folder and extension.
  std::string DefaultDestTableName();
  bool DestTableExists();

  std::string SourceFileName;  // the typed source file
  TImportDestPage Dest;
  std::string DatabaseName() const { return FDatabaseName; }
  std::string TableName() const { return FTableName; }
  std::string Password() const { return FPassword; }
  bool ChangeDestFileName() const { return FChangeDestFileName; }
  const tGrfLevelRecs& PermitLevels() const { return FPermitLevels; }
  const Ref<IImportController>& Controller() const { return FController; }

private:
  void ShowDestText();

  Ref<IImportController> FController;
  TExchangeLayer FLayer;
  std::string FDatabaseName;
  std::string FTableName;
  std::string FPassword;
  bool FKnownDestFileName = false;
  bool FChangeDestFileName = false;
  tGrfLevelRecs FPermitLevels;
};

// The records of a graphic file's levels object, in its order; none without a file or an object.
tGrfLevelRecs GrfFileLevels(const Ref<IGrfFile>& File);
// The levels of FileLevels on which the layer permits Action in the table, in their order.
tGrfLevelRecs PermittedImportLevels(const TExchangeLayer& Layer, TDBAction Action, const std::string& TableName,
                                    const tGrfLevelRecs& FileLevels);
// The name an import shows for a level: the application's short name, else the file's (empty when
// neither has one).
std::string ImportLevelName(const TExchangeLayer& Layer, const tGrfLevelRec& Level);
// The numbering an import page shows: the free numbering only with its right.
TNewIdtMethod ShownNewIdtMethod(TNewIdtMethod Method, bool FreeAllowed);
// The right to number imported objects by the next free number, unchecked.
inline constexpr const char* ImportFreeIdtRight = "Tools\\Grf\\ActiveFile\\Import\\AddNewIdt";

// A name a file may have: not empty, none of < > " [ ] |, and no backslash in its name part.
bool UsableFileName(const std::string& Name);

}  // namespace korvi
