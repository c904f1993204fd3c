#pragma once
// The identification page of the video passport: the identified lap's numbers and name, its
// street or road, and the list of its films (date, direction, lane, file). A film's calibration
// may be deleted by a holder of the right.

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>

#include "layers/video/R_VidPlaylist.h"
#include "layers/video/T_LayerVid.h"
#include "modes/Fr_Ident.h"

namespace korvi {

class TTWIdent;

inline constexpr const char* VidEraseCalibrationRight = "Tools\\Vid\\EraseCalibration";
inline constexpr const char* VidEditCalibrationRight = "Tools\\Vid\\EditCalibration";

// The image of a film's direction in the list by the lap's direction angle in degrees (0 to 359)
// and the film's direction; -1 for an angle outside that range.
int VidDirectImage(int Degrees, tVideoDirect Direct);

class TfrmVidIdent : public TIdentFrame {
public:
  explicit TfrmVidIdent(QWidget* Parent = nullptr);
  void Update(const Ref<IMapObject>& MapObject) override;
  const tVidFileRecs& Recs() const { return FRecs; }

  QLineEdit *Lap1Edi = nullptr, *Lap2Edi = nullptr, *edtNazUs = nullptr;
  QLineEdit *edtCisUl = nullptr, *edtNazUl = nullptr, *edtCisSil = nullptr;
  QStackedWidget* pgcLayer = nullptr;
  QWidget *tshLst = nullptr, *tshRdn = nullptr;
  // Shown when the network layer of the lap is not there: its register cannot be asked.
  QLabel* NoNetworkLbl = nullptr;
  QToolBar* tlbTools = nullptr;
  QAction* mniEraseCal = nullptr;
  QAction* mniShow = nullptr;
  QAction* mniCalibration = nullptr;
  QTreeWidget* trvVideo = nullptr;

protected:
  // Asks whether to delete; a test answers.
  virtual bool Confirm(const std::string& Text);
  void EraseCalibration();
  // Plays the lap's films in the video mode, or calibrates the chosen one.
  void VideoMode(bool Calibration);
  // The end of the video mode: an accepted calibration is written for the film calibrated.
  void VideoModeCallBack(bool Ok, const TPlaylist& Playlist, double ActiveVideoDuration);

private:
  void Fill();
  void SelectionChanged();

  tVidFileRecs FRecs;
  Ref<IGrfObject> FObj;
  TVideoCollection FShowRecs;
  bool FCal = false;
  // The row calibrated (its index in FRecs), -1 when playing.
  int FCalRow = -1;
  double FLapAngle = -1;  // degrees, -1 without the lap's line
};

TTWIdent* VidIdentWindow();
void RegisterVidIdentFrame(TTWIdent& Window, bool Register);

}  // namespace korvi
