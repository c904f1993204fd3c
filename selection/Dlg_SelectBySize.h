#pragma once
// TSelectBySizeDlg: selects the objects of the active graphic file whose area or whose length lies
// within a range. The candidates are the active file's objects of the measured kinds, or in the
// intersection mode the current selection's; each is measured on its own (areas of groups and
// texts are no column of the table), and the accepted ones form the found set.

#include <string>

#include "selection/R_FoundSet.h"
#include "ui/T_xForm.h"

class QPushButton;
class QRadioButton;

namespace korvi {

class TcrNumericEdit;
class IGrfObject;

// The measure and its bounds; a bound of 0 (or less) is no bound on that side, both inclusive.
struct TSizeBounds {
  bool Area = true;  // area in m², otherwise length in m
  double Min = 0;
  double Max = 0;
};

// The condition over the joined or SQL read of the graphic table ("source"): the kinds that have
// an area (areas, texts, ellipses, pictures, groups) or a length (lines, dimensions, groups, arcs).
std::string SizeSelectFilter(bool Area);
// The size test of one object.
bool SizeAccepted(const Ref<IGrfObject>& Obj, const TSizeBounds& Bounds);
// Fills Found (bound to the active file) with the accepted candidates, each with the clip value 1;
// in the intersection mode the candidates are the current selection's objects. The reading's result.
TReadResult CollectBySize(const TSelectSite& Site, const TSizeBounds& Bounds, bool FromCurrent,
                          const Ref<ISelectFile>& Found);

class TSelectBySizeDlg : public TxForm {
  Q_OBJECT
public:
  TSelectBySizeDlg(QWidget* Owner, TSelectSite Site);

  // Without an active file nothing is shown.
  static void Execute(const TSelectSite& Site);

  const TSetOperationRadios& Radios() const { return FRadios; }
  QRadioButton* SizeChk() const { return FSizeChk; }
  QRadioButton* LengthChk() const { return FLengthChk; }
  TcrNumericEdit* AreaSizeMinEdi() const { return FAreaSizeMinEdi; }
  TcrNumericEdit* AreaSizeMaxEdi() const { return FAreaSizeMaxEdi; }
  TcrNumericEdit* LineLengthMinEdi() const { return FLineLengthMinEdi; }
  TcrNumericEdit* LineLengthMaxEdi() const { return FLineLengthMaxEdi; }
  QPushButton* OkBtn() const { return FOkBtn; }

  TSizeBounds Bounds();
  void OkBtnClick();
  void UpdateOk();

private:
  TcrNumericEdit* NewEdit(const char* Name, const char* Hint);
  void LoadValues();
  void SaveValues();

  TSelectSite FSite;
  TSetOperationRadios FRadios;
  QRadioButton* FSizeChk = nullptr;
  QRadioButton* FLengthChk = nullptr;
  TcrNumericEdit* FAreaSizeMinEdi = nullptr;
  TcrNumericEdit* FAreaSizeMaxEdi = nullptr;
  TcrNumericEdit* FLineLengthMinEdi = nullptr;
  TcrNumericEdit* FLineLengthMaxEdi = nullptr;
  QPushButton* FOkBtn = nullptr;
  bool FLoading = false;
};

}  // namespace korvi
