#pragma once
// TfrmImport: the import wizard over an import controller. Page 1 chooses the source file, the
// last page the destination database and table (through the table dialog, where a new table may
// be named); the derived wizards insert their own pages between the two and hand the wizard their
// controller. A wizard opened on a fixed destination (a layer's own file) leaves the destination
// page out and finishes on the page before it. Settings of the two cases lie apart, in the
// sections "...\KnownDestFileName" and "...\UnknownDestFileName".

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "exchange/Ed_Processing.h"
#include "exchange/ImportPages.h"

class QCheckBox;
class QObject;
class QStyledItemDelegate;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace korvi {

// The source page every import begins with: its heading "Volba zdrojového souboru", the file name
// and the "..." button beside it.
struct TImportSourceRow {
  QLabel* Heading = nullptr;
  QLineEdit* FileName = nullptr;
  QToolButton* Button = nullptr;
};
TImportSourceRow BuildImportSourcePage(QWidget* Page);

// The level trees whose rows each go to a level of the active file: the destination column's
// text is the level's number, a blank and its name.
// The level a destination text names: the number before the first blank (0 when that is no
// number), the name after it.
void ParseImportDestLevel(const std::string& Text, std::uint16_t& Number, std::string& Name);
// The editor of the destination column Column: a combo box of the levels Levels gives.
QStyledItemDelegate* NewImportDestLevelDelegate(QObject* Parent, int Column, std::function<tGrfLevelRecs()> Levels);
// "Přidat novou vrstvu?": a number (1 to 65535, its field named NumberLabel) and a name, starting
// from the values given; false when cancelled.
bool AskNewImportLevel(QWidget* Parent, const char* NumberLabel, std::int32_t& Number, std::string& Name);
// "Pro vybrabé vrstvy": one of Levels for the selected rows, Index in and out; false when cancelled.
bool AskImportDestLevel(QWidget* Parent, const tGrfLevelRecs& Levels, int& Index);

class TfrmImport : public TfrmProcessing {
  Q_OBJECT
public:
  TfrmImport(QWidget* Owner, Ref<IImportController> Controller, TExchangeLayer Layer = VectorLayerExchange());
  ~TfrmImport() override;

  // Creates a wizard of class TForm (constructed with the owner and the layer kind), fixes the
  // destination when both names are given, shows it and frees it; true when it closed with mrYes.
  template <class TForm>
  static bool Execute(TLayerType LayerType, const std::string& DatabaseName, const std::string& TableName) {
    return ExecuteWizard(
        [&]() -> TfrmProcessing* {
          auto* f = new TForm(MainForm(), LayerType);
          f->SetDestination(DatabaseName, TableName);
          return f;
        },
        ClassNameOf(TForm::staticMetaObject.className()));
  }
  // Step 2 of Execute: a fixed destination when both names are given, and the settings' section.
  void SetDestination(const std::string& DatabaseName, const std::string& TableName);

  const Ref<IImportController>& Controller() const { return FController; }
  TImportPages& Pages() { return FPages; }
  int LastPageIndex() override;

  // Controls, by their design names.
  QWidget* crPage2;
  QLabel* sttSourceFile;
  QLineEdit* cbeSourceFileName;
  QToolButton* cbeSourceFileNameButton;
  QLabel* sttDestFile;
  QLineEdit* cbeDestFileName;
  QToolButton* cbeDestFileNameButton;
  QCheckBox* chbClearDestFile;

  void cbeSourceFileNameButtonClick();
  void cbeDestFileNameButtonClick();

protected:
  void InitControls() override;
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  void PerformProcessing() override;
  void RestorePlacement(const std::string& Section) override;
  void SavePlacement(const std::string& Section) override;
  // The open dialog of the source (filter "All files (*.*)"): the chosen name or empty.
  virtual std::string AskSourceFileName(const std::string& Typed);
  // The table dialog of the destination; false when the user cancels.
  virtual bool AskDestTable(std::string& Database, std::string& Table, std::string& Password);

private:
  void ShowDest();

  Ref<IImportController> FController;
  TImportPages FPages;
};

// TfrmActiveFileImport: the base of the wizards of the imports into the vector layer's active file.
// Page 1 chooses the source file (one that exists); the derived wizards add their pages, among
// them the numbering of new objects, and hand the wizard their controller. The controller's
// options are its settings, kept in the wizard's section.
class TfrmActiveFileImport : public TfrmProcessing {
  Q_OBJECT
public:
  TfrmActiveFileImport(QWidget* Owner, Ref<TActiveFileImportController> Controller, TExchangeLayer Layer);
  ~TfrmActiveFileImport() override;

  // Controls, by their design names.
  QLineEdit* cbeSourceFileName;
  QToolButton* cbeSourceFileNameButton;

protected:
  void InitControls() override;
  void PerformProcessing() override;
  void RestorePlacement(const std::string& Section) override;
  void SavePlacement(const std::string& Section) override;

  // What the wizard asks and tells (tests answer and catch them).
  virtual void ShowWarning(const std::string& Text);
  virtual void ShowError(const std::string& Text);
  virtual bool HasRight(const std::string& Path);
  virtual std::string AskSourceFileName(const std::string& Typed);
  // The open dialog's filter of the source ("... (*.x);;All files (*)").
  virtual std::string SourceFileFilter() const = 0;

  // A new page (named Name) with its heading; its layout for the page's controls.
  QVBoxLayout* InsertHeadedPage(QWidget*& Page, const char* Name, const char* Heading);
  // The source page: the controller's file shown; taken back, and going on only to a file that exists.
  void LoadSourcePage();
  bool SaveSourcePage(bool GoForward);
  // The group "Nový identifikátor" of the numbering of new objects, its three choices (unique,
  // random, next free) named by Names; Lead, when given, is a line above them.
  QGroupBox* NewIdtMethodBox(QWidget* Parent, const std::array<const char*, 3>& Names, const char* Lead);
  const std::array<QRadioButton*, 3>& NewIdtMethodButtons() const { return FNewIdtButtons; }
  // The numbering shown (the next free one only with its right) and taken back.
  void LoadNewIdtMethod();
  void SaveNewIdtMethod();
  // The active file's levels on which the application permits Action, in the file's order; a
  // file that does not open gives none.
  tGrfLevelRecs PermittedDestLevels(TDBAction Action, const tGrfLevelRecs& FileLevels) const;

  TExchangeLayer FLayer;

private:
  Ref<TActiveFileImportController> FActiveController;
  std::array<QRadioButton*, 3> FNewIdtButtons{};
};

}  // namespace korvi
