#pragma once
// TfrmSeparationCBR ("Rozdělení úseku podle ..."): when the creation along the street network
// splits a lap's line at the borders of city districts, cadastral areas or areas of influence
// into more stretches than one, the user decides here which areas get an object (the ticked ones,
// at most as many as the application allows) and which line elements belong to which area. An
// element can be moved to the focused area and back to the area it came from (its home area);
// an area left without elements cannot be stored. The elements under the cursor are previewed
// through the running creation mode's template line.

#include <QTreeWidget>

#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "modes/edit/I_OmCreateByStn.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_StreetLap.h"
#include "ui/T_xForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QToolButton;

namespace korvi {

class TfrmSeparationCBR : public TxForm {
  Q_OBJECT
public:
  // True with the user's list in Intersections (the ticked areas in the tree's order, each with
  // its elements and their length), false with the list unchanged.
  static bool Execute(TSeparationType SeparationType, const TStreetLapInfo& LapInfo, TIntersections& Intersections);

  TfrmSeparationCBR(QWidget* Owner, TSeparationType SeparationType, const TStreetLapInfo& LapInfo,
                    const TIntersections& Intersections, int ObjectCount);

  struct TElement {
    TDynCoordFArray Points;
    std::int32_t Home = 0;
  };
  struct TArea {
    std::int32_t Number = 0;
    double InitialLength = 0;
    double CurrentLength = 0;
    std::vector<TElement> Elements;
  };

  // The result as OK would give it.
  TIntersections Result() const;
  const std::vector<TArea>& Areas() const { return FAreas; }
  std::string AreaName(std::int32_t Number) const;

  QTreeWidget* trvSeparationCBR = nullptr;
  QTreeWidget* trvSelectedElements = nullptr;
  QTreeWidget* trvOtherElements = nullptr;
  QToolButton* sbtAddElement = nullptr;
  QToolButton* sbtRemoveElement = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QLineEdit* edtStreetLapName = nullptr;
  QLineEdit* edtStreetLap1 = nullptr;
  QLineEdit* edtStreetLap2 = nullptr;
  QLineEdit* edtStreetLapLength = nullptr;
  QLineEdit* edtStreetName = nullptr;
  QLineEdit* edtStreet = nullptr;
  QLabel* lblSelected = nullptr;
  QLabel* lblOthers = nullptr;

  void trvSeparationCBRChange();
  void sbtAddElementClick();
  void sbtRemoveElementClick();
  // The checks of OK; false (after a warning) keeps the dialog open.
  bool FormCloseQuery();

protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

private:
  int FocusedArea() const;
  QTreeWidgetItem* AreaItem(int Area) const;
  void UpdateAreaItem(int Area);
  void Recompute(int Area);
  void SetCheckBox(int Area, bool Has, bool Ticked);
  void UpdateButtons();
  void Preview(const TLines& Lines);
  void PreviewSelected();
  void PreviewOthers();
  void MoveElement(int From, int Element, int To);
  std::vector<std::pair<int, int>> SelectedRows(QTreeWidget* Tree) const;

  TSeparationType FSeparationType;
  TStreetLapInfo FLapInfo;
  int FObjectCount = 1;
  std::vector<TArea> FAreas;
  QWidget* FElements = nullptr;
  QSplitter* FSplitter = nullptr;
  int FSortColumn = 1;
  Qt::SortOrder FSortOrder = Qt::DescendingOrder;
  bool FSortGuard = false;
};

}  // namespace korvi
