#pragma once
// TSelectByPlotDlg: selects the objects of the active graphic file that lie in the cadastral
// parcels selected in the parcel layer. For every parcel the objects in its bounding rectangle are
// read, the share of each inside the parcel is computed, and an object whose share reaches the
// chosen threshold is taken with that share as its clip value.
//
// The parcel layer is reached through ILayerPar, the little the selection needs of it; the
// program carries no parcel layer yet, and the command stays hidden without one.

#include <cstdint>
#include <functional>
#include <string>

#include "layers/grf/S_GRFFile.h"
#include "objects/T_ObjGroup.h"
#include "selection/R_FoundSet.h"
#include "ui/T_xForm.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace korvi {

// The parcels selected in the parcel layer.
class ISelectPlotFile : public virtual IInterface {
public:
  virtual int Count() = 0;
};

// What the selection by parcels uses of the parcel layer.
class ILayerPar : public virtual IInterface {
public:
  virtual Ref<ISelectPlotFile> GetSelectPlotFile() = 0;
  // Fills the group with the graphic objects (contours) of the selected parcels; the group is
  // emptied when reading fails.
  virtual void GetPlotSeleGroup(const Ref<tObjGroup>& Group, TProgressMode Mode, const std::string& Caption) = 0;
  // The list of the cadastre register's parcels (a table name and caption, both empty here).
  virtual void BrowserIsknPlot(const std::string& TableName, const std::string& Caption) = 0;
};

// The thresholds of "Zařadit objekt", by index: whether an object of share S (0 to 1) is taken.
// An index outside 0 to 6 takes nothing.
bool PlotShareTaken(int Index, double Share);

// The drawable kinds in the order they are read: group, picture, area, ellipse, line, arc,
// dimension, text, point.
const TGrfKinds& PlotReadKinds();

// What the dialog needs beyond the other selection dialogs.
struct TPlotSelectSite {
  TSelectSite Select;
  // The parcel layer; none while the program has none.
  std::function<Ref<ILayerPar>()> Parcels;
  // The active graphic file, whose objects in a rectangle are read.
  std::function<Ref<IGrfFile>()> ActiveFile;
  std::function<bool(int Module)> ModuleEnabled;
  std::function<bool(const std::string& Right)> HasRight;
};

enum class TPlotSelectResult { Done, NoGeometry, NoActiveFile, Aborted };

// The run of Ok without its questions: the parcels' geometry, the objects read (from the current
// selection for an intersection, else from the active file) and taken by the threshold, the union
// with the current selection for DisjunctionRad. Found gets the new selection (clip values set).
TPlotSelectResult SelectByPlots(const TPlotSelectSite& Site, TSetOperation Operation, int PercentIndex,
                                Ref<ISelectFile>& Found);

class TSelectByPlotDlg : public TxForm {
  Q_OBJECT
public:
  TSelectByPlotDlg(QWidget* Owner, TPlotSelectSite Site);

  // Only with the cadastre register's module and a parcel layer.
  static void Execute(const TPlotSelectSite& Site);

  void UpdateCount();
  void BrwPlotBtnClick();
  void OkBtnClick();

  QComboBox* PercentEdi() const { return FPercentEdi; }
  QLabel* PocetParcelLb() const { return FPocetParcelLb; }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* BrwPlotBtn() const { return FBrwPlotBtn; }
  const TSetOperationRadios& Radios() const { return FRadios; }

protected:
  void hideEvent(QHideEvent* Event) override;

private:
  TPlotSelectSite FSite;
  TSetOperationRadios FRadios;
  QLabel* FPocetParcelLb = nullptr;
  QPushButton* FBrwPlotBtn = nullptr;
  QComboBox* FPercentEdi = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
};

}  // namespace korvi
