#pragma once
// TfrmImport: the import wizard over an import controller. Page 1 chooses the source file, the
// last page the destination database and table (through the table dialog, where a new table may
// be named); the derived wizards insert their own pages between the two and hand the wizard their
// controller. A wizard opened on a fixed destination (a layer's own file) leaves the destination
// page out and finishes on the page before it. Settings of the two cases lie apart, in the
// sections "...\KnownDestFileName" and "...\UnknownDestFileName".

#include <string>

#include "exchange/Ed_Processing.h"
#include "exchange/ImportPages.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace korvi {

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

}  // namespace korvi
