#pragma once
// "Dávkové nastavení historie PKU": one new operating or capital event for every selected object
// of the chosen event levels, each level with its preset; optionally the price is first only
// determined per level and then a requested total is spread over the unlocked levels. The run is
// one step of the change archive when "Archivovat operaci naplnění historie PKU" is checked.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "economics/R_WCEBatch.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace korvi {

// What the batch asks of the map; the program's start-up sets it while module 7 is on.
struct TWCEBatchHooks {
  // The number of the vector layer's selected objects.
  std::function<int()> SelectCount;
  // The active graphic file's database, table and password (false: none).
  std::function<bool(std::string& Database, std::string& Table, std::string& Password)> ActiveFile;
  // The selected objects with their kinds, measures and what their records give; false when the
  // reading failed or was interrupted (Interrupted says which).
  std::function<bool(std::vector<TWCEBatchObject>& Objects, bool& Interrupted)> ReadObjects;
  // The object browser of the active file, where the user may change the selection.
  std::function<void()> ObjectList;
};
TWCEBatchHooks& WCEBatchHooks();

class TSettingWCEHistoryDlg : public TxForm {
public:
  explicit TSettingWCEHistoryDlg(QWidget* Owner = nullptr);
  ~TSettingWCEHistoryDlg() override;

  static void Execute(const TModifySettingWCEHistoryFunc& aModifySettingWCEHistory);

  void AfterShow() override;
  // "Spustit".
  void RunClick();
  // The preset of the list's current row edited: OK checks the row, cancel unchecks it while
  // the preset has no firm.
  void EditPreset();
  void LockClick();
  void ObjectListClick();
  void SetRequested(double Value);
  double Calculated() const;

  TWCEBatchLayers& Layers() { return HistoriePKU; }
  QListWidget* LayerList() const { return FList; }
  QCheckBox* SpreadBox() const { return FSpread; }
  QRadioButton* OnlyDetermineBtn() const { return FOnlyDetermine; }
  QRadioButton* SpreadBtn() const { return FDoSpread; }
  QCheckBox* ArchiveBox() const { return FArchive; }
  QPushButton* RunBtn() const { return FRun; }
  QLineEdit* RequestedEdit() const { return FRequested; }
  QLineEdit* CalculatedEdit() const { return FCalculated; }
  int Count() const { return FCount; }
  int Naplneno() const { return FNaplneno; }
  double Koeficient() const { return FKoeficient; }

protected:
  virtual void Info(const std::string& Text);
  virtual bool EditPresetRec(TPresetWCEHistoryRec& Rec);
  void hideEvent(QHideEvent* Event) override;

private:
  void Build();
  void LoadLayers();
  void ShowSelection();
  void SpreadChanged();
  void ResetCalculated();
  void RowChanged(QListWidgetItem* Item);
  void PaintLock(int Row);
  void EnableAll(bool Enabled);
  std::string Section();

  TWCEBatchLayers HistoriePKU;
  TModifySettingWCEHistoryFunc FModifySettingWCEHistory;
  double FKoeficient = 1;
  int FCount = 0;
  int FNaplneno = 0;
  bool FLoading = false;
  bool FShown = false;

  QGroupBox* FLayerBox = nullptr;
  QListWidget* FList = nullptr;
  QToolButton* FPresetBtn = nullptr;
  QToolButton* FLockBtn = nullptr;
  QGroupBox* FPriceBox = nullptr;
  QLabel* FRequestedLabel = nullptr;
  QLabel* FCalculatedLabel = nullptr;
  QLineEdit* FRequested = nullptr;
  QLineEdit* FCalculated = nullptr;
  QCheckBox* FSpread = nullptr;
  QRadioButton* FOnlyDetermine = nullptr;
  QRadioButton* FDoSpread = nullptr;
  QCheckBox* FArchive = nullptr;
  QToolButton* FObjectList = nullptr;
  QLabel* FCountPanel = nullptr;
  QPushButton* FRun = nullptr;
  QPushButton* FBack = nullptr;
};

}  // namespace korvi
