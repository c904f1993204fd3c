#pragma once
// The record dialogs of the road network: TJunctionDlg ("Uzel silniční sítě", one junction with
// its character and the road laps meeting there), TRoadLapDlg ("Úseky silniční sítě", one road lap
// with its road, stationing and the street laps making it up) and TRoadDlg ("Silnice", one road
// with its lengths and laps). Each works on a copy of the record; the road layer writes the
// record when the dialog returns true. Only the junction's character and the comments are
// editable; a dialog opened without editing shows everything read-only and no OK.

#include <QDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <string>

#include "layers/network/R_NetLocalization.h"
#include "layers/network/road/T_LayerRdn.h"

namespace korvi {

class TLayerRdn;

// What the three share: the sheets "Umístění", "Poznámky" and "Historie" after the dialog's own
// ones, the buttons "OK" and "Návrat", and the history stamped on an accepted OK.
class TRdnRecordDlg : public QDialog {
public:
  // The sheet "Umístění": the element's place among the map's area layers, computed on its
  // first display (a road or road lap without its drawing asks again the next time).
  void LocalizationShtShow();

  QTabWidget* PageControl = nullptr;
  QPlainTextEdit* IntersectionsEdi = nullptr;
  QPlainTextEdit* CommentEdi = nullptr;
  QLineEdit *CreationUserEdi = nullptr, *CreationTimeEdi = nullptr, *UpdateUserEdi = nullptr,
            *UpdateTimeEdi = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

protected:
  TRdnRecordDlg(const char* Name, const char* Caption, bool Edit, TLayerRdn* Layer, QWidget* Parent);
  // The comment and history sheets and the buttons, after the dialog's own sheets.
  void Finish(const std::string& Comment, const THistoryRec& History);
  // A read-only field.
  static QLineEdit* Field(const char* Name, const std::string& Text);
  // The comment taken and the history stamped (the creation too when it has none).
  void Accept(std::string& Comment, THistoryRec& History);
  // The refusals (the tests catch them).
  virtual void ShowWarning(const std::string& Text);
  virtual void OKBtnClick() = 0;
  // The element's drawing from the road layer and the map's area layers (the tests hand theirs).
  virtual Ref<IGrfObject> LocalizationObject() = 0;
  virtual TNetAreaLayers AreaLayers();
  // The junction is a point, located whole; its error line when it has no drawing.
  virtual bool LocalizationPoint() const { return false; }
  virtual const char* LocalizationError() const = 0;

  bool FEdit;
  TLayerRdn* FLayer;
  bool FIntersections = false;
};

class TJunctionDlg : public TRdnRecordDlg {
public:
  TJunctionDlg(const TJunctionRec& Rec, bool Edit, TLayerRdn* Layer, QWidget* Parent = nullptr);
  static bool Execute(TJunctionRec& Rec, bool Edit, TLayerRdn* Layer);
  void OKBtnClick() override;
  // The sheet "Ramena", filled once when first shown.
  void ShoulderShtShow();
  const TJunctionRec& Rec() const { return FRec; }

  QLineEdit *NumberEdi = nullptr, *NameEdi = nullptr;
  QComboBox* CharacterCmb = nullptr;
  QPlainTextEdit* ShoulderEdi = nullptr;

protected:
  Ref<IGrfObject> LocalizationObject() override;
  bool LocalizationPoint() const override { return true; }
  const char* LocalizationError() const override { return "Chyba: Neexistuje objekt křižovatky uliční sítě!"; }

private:
  TJunctionRec FRec;
  bool FLaps = false;
};

class TRoadLapDlg : public TRdnRecordDlg {
public:
  TRoadLapDlg(const TRoadLapRec& Rec, bool Edit, TLayerRdn* Layer, QWidget* Parent = nullptr);
  static bool Execute(TRoadLapRec& Rec, bool Edit, TLayerRdn* Layer);
  void OKBtnClick() override;
  // The sheet "Úseky": the street laps of the road lap, filled once when first shown.
  void LapShtShow();
  const TRoadLapRec& Rec() const { return FRec; }

  QLineEdit *NumberEdi = nullptr, *NameEdi = nullptr, *RoadEdi = nullptr, *ClassEdi = nullptr,
            *InterEdi = nullptr, *MapLengthEdi = nullptr, *LengthEdi = nullptr, *StatIncludeEdi = nullptr,
            *RoadOrderEdi = nullptr, *Stat1Edi = nullptr, *Stat2Edi = nullptr, *StatSwapEdi = nullptr;
  QPlainTextEdit* LapsEdi = nullptr;

protected:
  Ref<IGrfObject> LocalizationObject() override;
  const char* LocalizationError() const override { return "Chyba: Neexistuje objekt úseku silniční sítě!"; }

private:
  TRoadLapRec FRec;
  bool FLaps = false;
};

class TRoadDlg : public TRdnRecordDlg {
public:
  TRoadDlg(const TRoadRec& Rec, bool Edit, TLayerRdn* Layer, QWidget* Parent = nullptr);
  static bool Execute(TRoadRec& Rec, bool Edit, TLayerRdn* Layer);
  void OKBtnClick() override;
  // The sheet "Úseky": the road's laps, filled once when first shown.
  void LapShtShow();
  const TRoadRec& Rec() const { return FRec; }

  QLineEdit *RoadEdi = nullptr, *ClassEdi = nullptr, *StatLengthEdi = nullptr, *TotalLengthEdi = nullptr,
            *MapLengthEdi = nullptr;
  QPlainTextEdit* LapsEdi = nullptr;

protected:
  Ref<IGrfObject> LocalizationObject() override;
  const char* LocalizationError() const override { return "Grafický polis nenalezen!"; }

private:
  TRoadRec FRec;
  bool FLaps = false;
};

// The lines of the sheets, also for the tests: the shoulders of a junction, the street laps of a
// road lap (without the street network: its one line of regret), the laps of a road.
std::string RdnShoulderLines(TLayerRdn* Layer, std::int32_t JunctionNumber);
std::string RdnStreetLapLines(const TRoadLap& RoadLap);
std::string RdnRoadLapLines(TLayerRdn* Layer, const std::string& RoadNumber);

}  // namespace korvi
