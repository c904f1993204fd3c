#pragma once
// TfrmImportZUDU: "Nová akce ZUDU", the wizard that creates a construction action from DGN design
// files. Its first page takes the action's evidence number, name and year, the folder of the files
// and the files ticked in it; the second is the DGN import's parameters page with the shift of the
// destination level. The destination is always the layer's own table, so the wizard finishes on
// the parameters page. After each run it offers to import a further action.

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/Ed_ImportFromDGN.h"
#include "layers/external/zudu/S_ImportZudu.h"

class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolButton;
class QTreeWidget;

namespace korvi {

class TLayerDsp;

inline constexpr const char* ZuduAutoEcSuffix = " (bude automaticky doplněno dle čísla akce)";

class TfrmImportZUDU : public TfrmImportFromDGN {
public:
  TfrmImportZUDU(QWidget* Owner, TLayerDsp* Layer);
  TfrmImportZUDU(QWidget* Owner, TLayerDsp* Layer, Ref<TImportZUDUController> Controller);
  ~TfrmImportZUDU() override;

  // Shows the wizard; true with the number of the action the last run took.
  static bool Execute(TLayerDsp* Layer, std::int32_t& ActionId);

  TImportZUDUController& ZuduController() { return *FZuduController; }
  int LastPageIndex() override;

  // Controls, by their design names.
  QLabel* lblAkce;
  QLineEdit* edtAkce;
  QLineEdit* edtNazev;
  QSpinBox* edtRok;
  QLineEdit* edSource;
  QToolButton* edSourceButton;
  QTreeWidget* trvFiles;
  QMenu* pmnFiles;
  QSpinBox* edtShiftLev;

  // The "*.dgn" files of the folder typed, unticked.
  void ListFiles();
  void CheckAllFiles(bool Checked);
  // The ticked files, in list order.
  std::vector<std::string> CheckedFiles() const;

  std::string DefaultLevelName(std::uint16_t Number) override;

protected:
  void InitControls() override;
  bool SaveOptions(int PageIndex, bool GoForward) override;
  bool RepeatProcessing() override;
  // "Import další akce ?" (the tests answer it).
  virtual bool AskNextAction();
  virtual std::string AskFolder(const std::string& Typed);

private:
  void Build();
  void ShowZuduLevelNames();
  void UpdateFileMenu();

  TLayerDsp* FLayer;
  Ref<TImportZUDUController> FZuduController;
  bool FListing = false;
};

}  // namespace korvi
