#pragma once
// The parcel layer's dialogs of searching and selecting: a parcel found by its cadastral area and
// number (brought into view, or added to the parcel selection), the current selection stored under
// a name, and the stored selections loaded as a new selection, added to it or intersected with it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/cadastre/parcels/S_LayerPar.h"
#include "ui/T_xForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace korvi {

class TfrmFindParNumber : public TxForm {
public:
  TfrmFindParNumber(QWidget* Owner, Ref<TLayerPar> Layer);
  // Only with the parcel list or the register's parcels.
  static void Execute(const Ref<TLayerPar>& Layer);

  // The parcel of the chosen area and the typed number ("kmen[/poddělení[/díl]]"); false with the
  // reason in the status line when the number cannot be read or names no parcel.
  bool Find(std::string& IsknId, std::int32_t& EntNumber, tPlotRec& Label, tPlotID& Plot);
  void FindBtnClick();
  void AddBtnClick();

  QComboBox* CadEdi() const { return FCadEdi; }
  QLineEdit* NumberEdi() const { return FNumberEdi; }
  QRadioButton* StavebniRad() const { return FStavebniRad; }
  QLabel* StatusLb() const { return FStatusLb; }

private:
  Ref<TLayerPar> FLayer;
  QComboBox* FCadEdi = nullptr;
  QLineEdit* FNumberEdi = nullptr;
  QRadioButton* FPozemkovaRad = nullptr;
  QRadioButton* FStavebniRad = nullptr;
  QLabel* FStatusLb = nullptr;
  QPushButton* FFindBtn = nullptr;
  QPushButton* FAddBtn = nullptr;
};

// A stored selection of the parcel database.
struct TStoredSelePlot {
  std::string Name;  // without the prefix "_SPLOT_"
  int Count = 0;
  TDateTime Created = 0;
  std::string OpenError;  // empty when the table opened with the selection's definition
};
std::vector<TStoredSelePlot> StoredSelePlots(const std::string& Database);

enum class TSeleStoreResult { Stored, BadName, NameUsed, Kept, Failed };
// Stores the selection as "_SPLOT_" + Name in the database; Overwrite is asked before a stored
// selection of that name is replaced. A name the database does not take as a table name, or one
// with a quote, is refused before anything is written.
TSeleStoreResult StoreSelePlot(tSelectPlotFile& Selection, const std::string& Database, const std::string& Name,
                               const std::function<bool()>& Overwrite, std::string& Error);

class TfrmSeleLoadPlot : public TxForm {
public:
  TfrmSeleLoadPlot(QWidget* Owner, Ref<TLayerPar> Layer);
  // Only with the register's parcels.
  static void Execute(const Ref<TLayerPar>& Layer);
  // Asks for a name and stores the current selection under it.
  static void Save(const Ref<TLayerPar>& Layer);

  void FillTree();
  void UpdateButtons();
  void OkBtnClick();
  void DeleteBtnClick();

  QTreeWidget* Tree() const { return FTree; }
  QRadioButton* NewRad() const { return FNewRad; }
  QRadioButton* DisjunctionRad() const { return FDisjunctionRad; }
  QRadioButton* ConjunctionRad() const { return FConjunctionRad; }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* DeleteBtn() const { return FDeleteBtn; }
  bool DrawAfter() const { return FDrawAfter; }

protected:
  void hideEvent(QHideEvent* Event) override;

private:
  Ref<TLayerPar> FLayer;
  QTreeWidget* FTree = nullptr;
  QRadioButton* FNewRad = nullptr;
  QRadioButton* FDisjunctionRad = nullptr;
  QRadioButton* FConjunctionRad = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FDeleteBtn = nullptr;
  bool FDrawAfter = false;
};

}  // namespace korvi
