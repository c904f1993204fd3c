#pragma once
// TfrmImportFromDGN: "Import ze souboru formátu DGN", the wizard of the DGN import into a layer's
// graphic file. Between the import wizard's source and destination pages it shows the parameters:
// the level links (DGN level to graphic level, checked to be imported), the element types, the
// code table of the texts and the options. Leaving the source page reads the file's levels. With a
// destination fixed by the caller the links go only to the levels on which the application permits
// the import. The links are saved to and loaded from level-settings files.

#include <string>
#include <vector>

#include "exchange/Ed_Import.h"
#include "exchange/ImportDGNController.h"

class QCheckBox;
class QComboBox;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

inline constexpr const char* DgnLayerNoPermittedText = "Neexistují žádné vrstvy pro import objektů.";

class TfrmImportFromDGN : public TfrmImport {
  Q_OBJECT
public:
  // The wizard over a new controller of the layer kind (the form TfrmImport::Execute makes).
  TfrmImportFromDGN(QWidget* Owner, TLayerType LayerType);
  TfrmImportFromDGN(QWidget* Owner, Ref<TImportDGNController> Controller, TExchangeLayer Layer);
  ~TfrmImportFromDGN() override;

  TImportDGNController& DgnController() { return *FController; }

  // Controls, by their design names.
  QWidget* crPage3;
  QTreeWidget* trvLevelLinks;
  QTreeWidget* trvElementKinds;
  QComboBox* cmbTextEncoding;
  QCheckBox* chbImportExternalDb;
  QCheckBox* chbMimoUzemi;
  QCheckBox* chbExternalDefFile;
  QCheckBox* chbStdPalette;
  QMenu* pmnLevelLinks;
  QMenu* pmnElementKinds;

  // The rows of the level tree as links, in order, and whether each is checked.
  TLevelLinks RowLinks() const;
  std::vector<bool> RowChecks() const;
  // The new text of a row's "Číslo vrstvy" (Column 2) or "Název vrstvy" (Column 3).
  void SetRowText(QTreeWidgetItem* Row, int Column, const std::string& Text);

  // The menus' commands.
  void CheckAllLevels(bool Checked);
  void CheckAllKinds(bool Checked);
  void StandardLevels();
  void SaveLevelsToFile();
  void LoadLevelsFromFile();
  void ReadLevelsFromDGN();

  // "Vrstva" followed by the number.
  virtual std::string DefaultLevelName(std::uint16_t Number);
  // The name of a permitted level, "???" for another number.
  std::string PermittedLevelName(std::uint16_t Number);

protected:
  void InitControls() override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  std::string AskSourceFileName(const std::string& Typed) override;

  // What the wizard asks and tells (tests answer and catch them).
  virtual void ShowWarning(const std::string& Text);
  virtual void ShowError(const std::string& Text);
  // The level-settings file to save into or load from; empty when cancelled.
  virtual std::string AskLevelsFile(bool Save);

  void FillLevelLinks();
  void FillElementKinds();
  void FixLinksToPermittedLevels(TLevelLinks& Links);

private:
  void Build();
  void AddLevelLinkNode(const TLevelLinkRec& Link, bool Checked);
  void ShowRow(QTreeWidgetItem* Row);
  void UpdateMenus();

  Ref<TImportDGNController> FController;
  bool FFilling = false;
};

}  // namespace korvi
