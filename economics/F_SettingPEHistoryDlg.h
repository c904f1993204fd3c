#pragma once
// "Dávkové nastavení majetkové evidence": events of one type prepared for every selected object
// whose level allows the asset register (a new asset, a disposal, a price change, a technical
// appreciation), with per-object amounts, changes of useful life and descriptions, their sums, and
// one run that writes them in one archive step under the shared progress.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "economics/S_PEHistoryFile.h"
#include "economics/T_PE.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QGroupBox;
class QLabel;

namespace korvi {

struct TPESettingRec {
  TGrfIdt Idt;
  std::string Inv_cislo;
  double Cena_poriz = 0;
  double ZmenaCeny = 0;
  std::int32_t ZmenaDobyUziti = 0;
  std::string Tech_nazev;
  double TransferEU = 0;
  double TransferOther = 0;
  double Cena_zustat = 0;
};
using TPESettings = std::vector<TPESettingRec>;

// What the batch asks of the map: the selected objects whose level permits the asset register,
// an object's inventory number, the object list (true when it ran), and an object's history.
struct TPEBatchHooks {
  std::function<std::vector<TGrfIdt>()> PermittedObjects;
  std::function<std::string(const TGrfIdt& Idt)> InvCislo;
  std::function<bool()> ObjectList;
  std::function<void(const TGrfIdt& Idt)> ShowHistory;
};
TPEBatchHooks& PEBatchHooks();

// How the run ended.
enum TPEBatchEnd : std::uint8_t { pbeCompleted, pbeInterrupted, pbeFailed };

// The run's writing: for each row one history row of the type with the header's values and the
// row's amounts; an object that already has an event the type allows once is skipped. Stops
// between objects when Interrupted says so.
struct TPEBatchHeader {
  TDateTime FinishDate = 0;
  std::uint8_t PEType = tpe_Prijem;
  std::string IC, Nks, Ucs, TitleDeed;
  std::uint16_t Rok = 0;
};
TPEBatchEnd PEBatchWrite(IPEHistoryFile& Db, const TPEBatchHeader& Header, const TPESettings& Rows,
                         const std::function<bool()>& Interrupted, int& Count, int& Written);

class TSettingPEHistoryDlg : public QDialog {
  Q_OBJECT
public:
  TSettingPEHistoryDlg(QWidget* Owner, std::uint8_t aPEType);

  static void Execute(std::uint8_t aPEType);

  QTableWidget* Grid() const { return FGrid; }
  const TPESettings& Rows() const { return PESettings; }
  QPushButton* RunButton() const { return FRun; }
  void LoadRows();
  void UpdateSums();
  void RunClick();
  void Widen();
  void Narrow();
  void StandardWidths();
  // The grid's widths in the running configuration, kept from one opening to the next.
  void LoadColumnWidths();
  void SaveColumnWidths();
  void done(int Result) override;
  int Count() const { return FCount; }
  int Written() const { return FZapsano; }

private:
  void Build();
  void CellChanged(int Row, int Column);
  void ObjectListClick();
  void ImportClick();

  TPESettings PESettings;
  std::uint8_t FPEType;
  int FCount = 0;
  int FZapsano = 0;
  double VstPorizCena = 0, VstTransferEU = 0, VstTransferOther = 0;
  bool FLoading = false;
  QTableWidget* FGrid = nullptr;
  QLineEdit* FDate = nullptr;
  QLineEdit* FType = nullptr;
  QLineEdit* FIc = nullptr;
  QLineEdit* FNks = nullptr;
  QLineEdit* FUcs = nullptr;
  QLineEdit* FRok = nullptr;
  QLineEdit* FTitleDeed = nullptr;
  QGroupBox* FObjects = nullptr;
  QLabel* FCountPanel = nullptr;
  QPushButton* FRun = nullptr;
  QPushButton* FBack = nullptr;
  QToolButton* FObjectList = nullptr;
  QToolButton* FImport = nullptr;
};

}  // namespace korvi
