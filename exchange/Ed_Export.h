#pragma once
// TfrmExport: the export wizard over an export controller. Its first page chooses the source
// objects (the selected ones of the active file or all), its last page the destination file; the
// concrete export wizards insert their own pages between the two and hand the wizard their
// controller, made for the source by their constructor (a source that does not open raises the
// controller's EMsg, which Execute shows, and no page is shown).

#include <string>

#include "exchange/Ed_Processing.h"
#include "exchange/ExportPages.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace korvi {

class TfrmExport : public TfrmProcessing {
  Q_OBJECT
public:
  TfrmExport(QWidget* Owner, Ref<IExportController> Controller, TExchangeLayer Layer = VectorLayerExchange());
  ~TfrmExport() override;

  const Ref<IExportController>& Controller() const { return FController; }
  TExportPages& Pages() { return FPages; }
  // The filter of the save dialog, in Qt's form ("Soubory DGN (*.dgn)"); the concrete wizards set it.
  void SetDestFilter(const std::string& Value) { FDestFilter = Value; }

  // Controls, by their design names.
  QWidget* crPage2;
  QLabel* sttSourceTable;
  QRadioButton* rbtSelectedObjects;
  QRadioButton* rbtAllObjects;
  QLabel* sttDestFile;
  QCheckBox* chbClearDestFile;
  QLineEdit* cbeDestFileName;
  QToolButton* cbeDestFileNameButton;

  void cbeDestFileNameButtonClick();
  void cbeDestFileNameChange();

protected:
  void InitControls() override;
  void UpdateButtons() override;
  bool LoadOptions(int PageIndex, bool& SkipPage) override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  void PerformProcessing() override;
  void RestorePlacement(const std::string& Section) override;
  void SavePlacement(const std::string& Section) override;
  // The page's index in the page control (-1 when it is not there).
  int IndexOfPage(QWidget* Page) const;
  // Asks for the name of the destination file: the chosen name, or empty when the user cancels.
  virtual std::string AskDestFileName(const std::string& Typed);

private:
  void ShowSource();
  void ShowDest();

  Ref<IExportController> FController;
  TExportPages FPages;
  std::string FDestFilter;
  bool FShowing = false;
};

}  // namespace korvi
