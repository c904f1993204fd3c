#pragma once
// TDefSelectDlg: the picker of one definition (a point symbol, a user line or a user hatch) of a
// definition file. The definitions, sorted by name, stand as tiles of 100 × 100 pixels with their
// names beneath, as many to a row as the width allows; the filter above keeps those whose number
// is the filter or whose name contains it. The last filter and choice of each definition kind are
// kept for the next time the picker opens without a preselected number.

#include <cstdint>
#include <string>
#include <vector>

#include "modes/edit/Tb_GrfAttributes.h"
#include "ui/T_xForm.h"

class QLabel;
class QPainter;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace korvi {

class TDefSelectDlg : public TxForm {
  Q_OBJECT
public:
  explicit TDefSelectDlg(QWidget* Owner = nullptr);

  // Opens the file Table and lets the user choose a definition of DefKind (134, 135, 136);
  // DefNumber is the preselected number (0 none). On OK DefNumber and DefName are the choice.
  // A file that cannot be opened shows the table error and gives false.
  static bool Select(const TJivFullName& Table, TGrfKind DefKind, std::string& DefName, std::int32_t& DefNumber);

  // "Výběr z definic bodového objektu souboru <table>": the caption for a kind and table.
  static std::string CaptionFor(TGrfKind DefKind, const std::string& TableName);

  // Filled before the dialog is shown.
  void Setup(TGrfKind DefKind, std::int32_t DefNumber, const TJivFullName& Table, TGrfDefinitionList Defs);
  // Paints the tile of a definition: a sample object of the kind that uses it, drawn over the
  // tile above its name strip, and the name below in black.
  void PaintTile(QPainter& Painter, const QRect& Cell, std::int32_t Number, const std::string& Name);

  // --- what the user sees (for the tests as well) -------------------------------------------
  QLineEdit* SelectEdi() const { return FSelectEdi; }
  QTableWidget* Tree() const { return FTree; }
  QLabel* CountLbl() const { return FCountLbl; }
  QLabel* PopisLbl() const { return FPopisLbl; }
  QPushButton* OKBtn() const { return FOKBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  int ColCount() const { return FColCount; }
  int SelectIndex() const { return FSelectIndex; }
  std::int32_t DefNumber() const { return FDefNumber; }
  // The definitions passing the filter, in name order.
  std::vector<TGrfDefinitionEntry> Passing() const;
  // The table cell of a passing definition.
  void CellOf(int Index, int& Row, int& Col) const;

  void FormShow();
  void FormResize();
  void SelectEdiChange();
  void TreeDblClick();
  void TreeFocusChanged(int Row, int Col);
  void FormStorageRestorePlacement();
  void FormStorageSavePlacement();

protected:
  void AfterShow() override;
  void resizeEvent(QResizeEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  void Filter();
  void Layout();
  void UpdateLabels();
  std::string KindLetter() const;

  QLineEdit* FSelectEdi = nullptr;
  QTableWidget* FTree = nullptr;
  QLabel* FCountLbl = nullptr;
  QLabel* FPopisLbl = nullptr;
  QPushButton* FOKBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;

  int FColCount = 1;
  int FTileWidth = 100;
  int FTileHeight = 100;
  int FLabelHeight = 16;
  bool FUpdate = false;
  TGrfKind FDefKind = 134;
  TJivFullName FTable;
  std::int32_t FDefNumber = 0;
  bool FPreselected = false;
  bool FShown = false;
  TGrfDefinitionList FDefs;
  std::vector<int> FRecs;
  int FSelectIndex = -1;
};

}  // namespace korvi
