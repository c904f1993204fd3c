#include "layers/video/Fr_VidIdent.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/video/R_VidCalibration.h"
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

TTWIdent* VidIdentWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  return gui ? dynamic_cast<TTWIdent*>(gui->FindToolWindow(TTWIdent::StaticClassName)) : nullptr;
}

void RegisterVidIdentFrame(TTWIdent& Window, bool Register) {
  Window.SetLayerFrame(ltVid, Register ? &IdentFrameClass<TfrmVidIdent> : nullptr);
}

}  // namespace korvi
