#include "layers/video/Fr_VidIdent.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "dbaccess/tables/I_TableMgrs.h"
#include "base/R_Files.h"
#include "layers/video/O_OmVideo.h"
#include "layers/video/R_VidCalibration.h"
#include "layers/video/R_VidCollection.h"
#include "layers/video/Tw_VideoViewer.h"
#include "layers/video/S_LayerVid.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/Tw_Ident.h"
#include "objects/T_ObjLine.h"
#include "rtl/DateTime.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QLineEdit* ReadOnly(QWidget* Parent, const char* Name, int Width = 0) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  e->setReadOnly(true);
  if (Width > 0) e->setFixedWidth(Width);
  return e;
}

bool HasVidRight(const char* Right) {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(Right);
}

std::string FileNamePart(const std::string& Path) {
  const std::size_t slash = Path.find_last_of("/\\");
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

int VidDirectImage(int Degrees, tVideoDirect Direct) {
  const bool f = Direct == vdForward;
  if ((Degrees >= 0 && Degrees <= 10) || (Degrees >= 350 && Degrees <= 359)) return f ? 3 : 1;
  if (Degrees >= 11 && Degrees <= 79) return f ? 4 : 6;
  if (Degrees >= 80 && Degrees <= 110) return f ? 0 : 2;
  if (Degrees >= 111 && Degrees <= 169) return f ? 5 : 7;
  if (Degrees >= 170 && Degrees <= 190) return f ? 1 : 3;
  if (Degrees >= 191 && Degrees <= 259) return f ? 6 : 4;
  if (Degrees >= 260 && Degrees <= 280) return f ? 2 : 0;
  if (Degrees >= 281 && Degrees <= 349) return f ? 7 : 5;
  return -1;
}

TfrmVidIdent::TfrmVidIdent(QWidget* Parent) : TIdentFrame(Parent) {
  auto* page = new QWidget(this);
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(4, 4, 4, 4);
  auto* pnlUseky = new QWidget(page);
  pnlUseky->setObjectName("pnlUseky");
  auto* form = new QFormLayout(pnlUseky);
  form->setContentsMargins(0, 0, 0, 0);
  auto* laps = new QWidget(pnlUseky);
  auto* lapsRow = new QHBoxLayout(laps);
  lapsRow->setContentsMargins(0, 0, 0, 0);
  Lap1Edi = ReadOnly(laps, "Lap1Edi", 60);
  Lap2Edi = ReadOnly(laps, "Lap2Edi", 60);
  lapsRow->addWidget(Lap1Edi);
  lapsRow->addWidget(new QLabel(QString::fromUtf8("•"), laps));
  lapsRow->addWidget(Lap2Edi);
  lapsRow->addStretch();
  form->addRow(QString::fromUtf8("Číslo úseku :"), laps);
  edtNazUs = ReadOnly(pnlUseky, "edtNazUs");
  form->addRow(QString::fromUtf8("Název úseku :"), edtNazUs);
  box->addWidget(pnlUseky);

  pgcLayer = new QStackedWidget(page);
  pgcLayer->setObjectName("pgcLayer");
  tshLst = new QWidget(pgcLayer);
  auto* lst = new QFormLayout(tshLst);
  lst->setContentsMargins(0, 0, 0, 0);
  edtCisUl = ReadOnly(tshLst, "edtCisUl");
  edtNazUl = ReadOnly(tshLst, "edtNazUl");
  lst->addRow(QString::fromUtf8("Číslo ulice :"), edtCisUl);
  lst->addRow(QString::fromUtf8("Název ulice :"), edtNazUl);
  tshRdn = new QWidget(pgcLayer);
  auto* rdn = new QFormLayout(tshRdn);
  rdn->setContentsMargins(0, 0, 0, 0);
  edtCisSil = ReadOnly(tshRdn, "edtCisSil");
  rdn->addRow(QString::fromUtf8("Číslo silnice :"), edtCisSil);
  pgcLayer->addWidget(tshLst);
  pgcLayer->addWidget(tshRdn);
  pgcLayer->setFixedHeight(pgcLayer->sizeHint().height());
  box->addWidget(pgcLayer);
  NoNetworkLbl = new QLabel(page);
  NoNetworkLbl->setObjectName("NoNetworkLbl");
  NoNetworkLbl->setWordWrap(true);
  NoNetworkLbl->hide();
  box->addWidget(NoNetworkLbl);

  tlbTools = new QToolBar(page);
  tlbTools->setObjectName("tlbTools");
  mniShow = tlbTools->addAction(QString::fromUtf8("Přehrát"));
  mniShow->setObjectName("mniShow");
  mniShow->setToolTip(QString::fromUtf8("Promítnou průběh videa na uličním úseku"));
  QObject::connect(mniShow, &QAction::triggered, page, [this] { VideoMode(false); });
  tlbTools->addSeparator();
  mniCalibration = tlbTools->addAction(QString::fromUtf8("Kalibrace"));
  mniCalibration->setObjectName("mniCalibration");
  mniCalibration->setToolTip(QString::fromUtf8("Kalibrace video souborů"));
  QObject::connect(mniCalibration, &QAction::triggered, page, [this] { VideoMode(true); });
  mniEraseCal = tlbTools->addAction(QString::fromUtf8("Zrušit kalibraci"));
  mniEraseCal->setObjectName("mniEraseCal");
  mniEraseCal->setToolTip(QString::fromUtf8("Zrušit kalibraci video souboru"));
  QObject::connect(mniEraseCal, &QAction::triggered, page, [this] { EraseCalibration(); });
  box->addWidget(tlbTools);

  trvVideo = new QTreeWidget(page);
  trvVideo->setObjectName("trvVideo");
  trvVideo->setRootIsDecorated(false);
  trvVideo->setHeaderLabels({QString::fromUtf8("Pořízeno"), QString::fromUtf8("Směr"), QString::fromUtf8("Pruh"),
                             QString::fromUtf8("Soubor")});
  const int widths[] = {76, 120, 34, 112};
  for (int c = 0; c < 4; ++c) trvVideo->setColumnWidth(c, widths[c]);
  trvVideo->headerItem()->setTextAlignment(0, Qt::AlignCenter);
  QObject::connect(trvVideo, &QTreeWidget::currentItemChanged, page, [this] { SelectionChanged(); });
  QObject::connect(trvVideo, &QTreeWidget::itemDoubleClicked, page, [this] {
    if (mniShow->isEnabled()) VideoMode(false);
  });
  box->addWidget(trvVideo, 1);
  AddPage(page);
}

bool TfrmVidIdent::Confirm(const std::string& Text) { return MessageQuestion(Text); }

void TfrmVidIdent::Update(const Ref<IMapObject>& MapObject) {
  if (HeadPnl) HeadPnl->setText(QString::fromUtf8("Úsek s videopasportem"));
  FRecs.clear();
  FLapAngle = -1;
  for (QLineEdit* e : {Lap1Edi, Lap2Edi, edtNazUs, edtCisUl, edtNazUl, edtCisSil}) e->clear();
  trvVideo->clear();
  NoNetworkLbl->hide();
  mniEraseCal->setVisible(HasVidRight(VidEraseCalibrationRight));
  mniEraseCal->setEnabled(false);
  const bool viewer = VideoViewerWindow() != nullptr;
  mniCalibration->setVisible(HasVidRight(VidEditCalibrationRight) && viewer);
  mniCalibration->setEnabled(false);
  mniShow->setEnabled(false);
  FShowRecs.clear();
  FCalRow = -1;
  FObj = nullptr;
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(MapObject);
  TLayerVid* layer = VidLayer();
  if (!obj || !layer) return;
  const std::int32_t s1 = obj->Store1(), s2 = obj->Store2();
  const TLayerType kind = VidLapKind(s1, s2);
  Lap1Edi->setText(QString::number(std::abs(s1)));
  Lap2Edi->setText(QString::number(std::abs(s2)));
  pgcLayer->setCurrentWidget(kind == ltStn ? tshLst : tshRdn);
  const bool network = kind == ltStn ? layer->StreetLayerThere() : layer->RoadLayerThere();
  if (!network) {
    NoNetworkLbl->setText(kind == ltStn ? QString::fromUtf8("Vrstva uliční sítě není zapnuta: úsek je popsán jen "
                                                            "podle videopasportu.")
                                        : QString::fromUtf8("Vrstva silniční sítě není zapnuta: úsek je popsán jen "
                                                            "podle videopasportu."));
    NoNetworkLbl->show();
  }
  FRecs = layer->VidLapRead(VidLapKey(s1, s2), kind, VidDirectsOfText(obj->GetAppData(VideoDirectData)),
                            layer->FilterVideoLap(), true);
  if (!FRecs.empty()) {
    const tVidFileRec& r = FRecs.front();
    if (kind == ltStn) {
      edtNazUs->setText(Q(r.StreetLapName));
      edtCisUl->setText(QString::number(r.StreetNumber));
      edtNazUl->setText(Q(r.StreetName));
    } else {
      edtNazUs->setText(Q(r.RoadLapName));
      edtCisSil->setText(Q(r.RoadNumber));
    }
  }
  std::reverse(FRecs.begin(), FRecs.end());
  if (Ref<IGrfLine> line = QueryInterface<IGrfLine>(obj); line && line->ElementCount() > 0) {
    const TDynCoordFArray c = line->GetElementCoords(0);
    if (c.size() >= 2) {
      // The direction angle from the X axis, as the map's coordinates measure it.
      const double a = std::atan2(c.back().Y - c.front().Y, c.back().X - c.front().X) * 180 / std::numbers::pi;
      FLapAngle = std::fmod(std::round(a) + 360, 360);
    }
  }
  Fill();
  if (FRecs.empty()) return;
  FObj = obj;
  mniCalibration->setEnabled(true);
  mniShow->setEnabled(viewer);
  if (layer->Cfg()->Record().VideoAttribute.DirectShow && viewer) VideoMode(false);
}

void TfrmVidIdent::Fill() {
  for (const tVidFileRec& r : FRecs) {
    auto* item = new QTreeWidgetItem(trvVideo);
    item->setText(0, r.ProvideDate > 0 ? Q(FormatDateTime("dd.mm.yyyy", r.ProvideDate)) : QString());
    item->setText(1, r.VideoDirect == vdBack ? QString::fromUtf8("proti směru úseku")
                                             : QString::fromUtf8("ve směru úseku"));
    item->setText(2, QString::number(r.LaneNumber));
    item->setText(3, Q(FileNamePart(r.ReferVideo)));
    for (int c = 0; c < 3; ++c) item->setTextAlignment(c, Qt::AlignCenter);
    if (FLapAngle >= 0) item->setData(1, Qt::UserRole, VidDirectImage(static_cast<int>(FLapAngle), r.VideoDirect));
  }
}

void TfrmVidIdent::SelectionChanged() {
  const int i = trvVideo->indexOfTopLevelItem(trvVideo->currentItem());
  const bool calibrated = i >= 0 && i < static_cast<int>(FRecs.size()) && FRecs[static_cast<std::size_t>(i)].Calibration &&
                          !ReadCalibrationBlob(FRecs[static_cast<std::size_t>(i)].Calibration).empty();
  mniEraseCal->setEnabled(calibrated);
}

void TfrmVidIdent::EraseCalibration() {
  const int i = trvVideo->indexOfTopLevelItem(trvVideo->currentItem());
  TLayerVid* layer = VidLayer();
  if (i < 0 || i >= static_cast<int>(FRecs.size()) || !layer) return;
  if (!Confirm("Zrušit kalibraci videa ?")) return;
  TJivError error;
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
  Ref<IVidFile> vid = session ? TVidFile::Open(session, layer->DatabaseName(), layer->Cfg()->ActVidMgrName(), "",
                                               error, false)
                              : nullptr;
  if (!vid) {
    MessageJivOpenError("Uliční úseky s videopasportem", layer->DatabaseName(), layer->Cfg()->ActVidMgrName(), JivErrorText(error));
    return;
  }
  tVidFileRec& rec = FRecs[static_cast<std::size_t>(i)];
  const bool ok = vid->CalibrationWrite(rec, {});
  vid->Close();
  if (!ok) {
    MessageError("Chyba při ukládání kalibrace !");
    return;
  }
  rec.Calibration = nullptr;
  mniEraseCal->setEnabled(false);
}

void TfrmVidIdent::VideoMode(bool Calibration) {
  TLayerVid* layer = VidLayer();
  Ref<IGrfLine> line = QueryInterface<IGrfLine>(FObj);
  if (!layer || !line || line->ElementCount() == 0) {
    MessageError("Chyba načtení grafického objektu úseku !");
    return;
  }
  const int focused = trvVideo->indexOfTopLevelItem(trvVideo->currentItem());
  if (FCal) FShowRecs.clear();
  bool gone = false;
  for (const TVideoRec& v : FShowRecs)
    if (v.Temporary && !std::filesystem::exists(v.URL)) gone = true;
  if (FShowRecs.empty() || gone || Calibration) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FCalRow = -1;
    if (Calibration) {
      const int row = FRecs.size() == 1 ? 0 : focused;
      if (row < 0 || row >= static_cast<int>(FRecs.size())) {
        QApplication::restoreOverrideCursor();
        MessageInfo("Video souboru nebyl vybrán.");
        return;
      }
      FCalRow = row;
      FShowRecs = BuildVideoCollection({FRecs[static_cast<std::size_t>(row)]}, VideoFolder(), GetAppTempDir());
    } else {
      FShowRecs = BuildVideoCollection(FRecs, VideoFolder(), GetAppTempDir());
    }
    FCal = Calibration;
    QApplication::restoreOverrideCursor();
    if (FShowRecs.empty()) {
      MessageError("Chyba při přípravě video souborů !");
      return;
    }
  }
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd) return;
  if (omd->ActiveMode() != omVideo) {
    if (omd->RunningModes() != 0 && !omd->ModesDeactivate(omd->RunningModes())) return;
    if (!omd->ModeActivate(omVideo)) return;
  }
  Ref<IOmVideo> mode = RunningOmVideo();
  if (!mode) return;
  mode->SetSubMode(Calibration ? vsmCalibration : vsmViewer);
  // The page may be gone (another identification) before the mode ends.
  QPointer<TfrmVidIdent> self(this);
  mode->SetCallBack([self](bool Ok, const TPlaylist& P, double D) {
    if (self) self->VideoModeCallBack(Ok, P, D);
  });
  if (!Calibration && focused >= 0 && focused < static_cast<int>(FRecs.size())) {
    const tVidFileRec& r = FRecs[static_cast<std::size_t>(focused)];
    for (TVideoRec& v : FShowRecs)
      v.Active = v.Direct == r.VideoDirect && v.LaneNumber == r.LaneNumber && v.ProvideDate == r.ProvideDate;
  }
  TPlaylist playlist;
  playlist.Line = line->GetElementCoords(0);
  playlist.VideoCollection = FShowRecs;
  mode->PlaylistAdd(playlist);
}

void TfrmVidIdent::VideoModeCallBack(bool Ok, const TPlaylist& Playlist, double ActiveVideoDuration) {
  if (!Ok || FCalRow < 0 || FCalRow >= static_cast<int>(FRecs.size()) || Playlist.VideoCollection.empty()) return;
  TLayerVid* layer = VidLayer();
  if (!layer) return;
  tVidFileRec& rec = FRecs[static_cast<std::size_t>(FCalRow)];
  TCalibrationRecs points = Playlist.VideoCollection.front().Calibration;
  // The lap's end meets the film's end: a last point at the lap's length and the film's length.
  const double length = rec.LapLength;
  if (!points.empty() && length > 0) {
    const double last = points.back().Time;
    if (std::fabs(last - ActiveVideoDuration) > 1e-7 * std::max(std::fabs(last), std::fabs(ActiveVideoDuration)))
      points.push_back({length, ActiveVideoDuration});
  }
  if (points == ReadCalibrationBlob(rec.Calibration)) return;
  TJivError error;
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
  Ref<IVidFile> vid = session ? TVidFile::Open(session, layer->DatabaseName(), layer->Cfg()->ActVidMgrName(), "",
                                               error, false)
                              : nullptr;
  if (!vid) {
    MessageJivOpenError("Uliční úseky s videopasportem", layer->DatabaseName(), layer->Cfg()->ActVidMgrName(),
                        JivErrorText(error));
    return;
  }
  const bool ok = vid->CalibrationWrite(rec, points);
  vid->Close();
  if (!ok) {
    MessageError("Chyba při ukládání kalibrace !");
    return;
  }
  rec.Calibration = CalibrationBlob(points);
  if (!FShowRecs.empty()) FShowRecs.front().Calibration = points;
  mniEraseCal->setEnabled(!points.empty());
}

TTWIdent* VidIdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

void RegisterVidIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltVid, Register ? &IdentFrameClass<TfrmVidIdent> : nullptr);
}

}  // namespace korvi
