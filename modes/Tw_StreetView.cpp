#include "modes/Tw_StreetView.h"

#include <QAction>
#include <QDesktopServices>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "base/R_Cipher.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Files.h"
#include "base/R_Jtsk.h"
#include "base/R_Log.h"
#include "base/R_MapImagery.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

TImageryBrowserFactory& BrowserFactory() {
  static TImageryBrowserFactory factory;
  return factory;
}

std::unique_ptr<TImageryBrowser> NewBrowser() {
  if (BrowserFactory()) return BrowserFactory()();
  return std::make_unique<TImageryBrowser>();
}

std::string CzechDegrees(double Value) {
  std::string text = FloatToStrDot(Value, 7);
  for (char& c : text)
    if (c == '.') c = ',';
  return text;
}

// Ends the street-level mode Mode when it runs: first the modes over it that cannot stay, then
// the mode itself when it is then the active one.
void EndStreetLevelMode(TOperatingModeType Mode, TOperatingModeType Twin) {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->GetIsRunning(Mode)) return;
  if (omd->ModesDeactivate(StreetLevelEndsModes | ModeBit(Twin)) && omd->ActiveMode() == Mode)
    omd->ModeDeactivate(Mode);
}

QLabel* PlaceLabel(QWidget* Owner) {
  auto* l = new QLabel(QString::fromUtf8("Klikněte na ulici v mapě."), Owner);
  l->setObjectName("lblPlace");
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

}  // namespace

bool TImageryBrowser::OpenAddress(const std::string& Url) {
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(Url), QUrl::StrictMode));
}

void SetImageryBrowserFactory(TImageryBrowserFactory Factory) { BrowserFactory() = std::move(Factory); }

std::string StreetViewPlaceText(double Latitude, double Longitude, int Heading) {
  return "Poloha: " + CzechDegrees(Latitude) + "° s. š., " + CzechDegrees(Longitude) +
         "° v. d.\nSměr pohledu: " + std::to_string(Heading) + "°";
}

// --- street view -----------------------------------------------------------------------------

TTwStreetView::TTwStreetView(QMainWindow* Owner) : TMapToolWindow(Owner) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  lblPlace = PlaceLabel(this);
  outer->addWidget(lblPlace);
  auto* row = new QHBoxLayout;
  btnOpen = new QPushButton(QString::fromUtf8("Otevřít v prohlížeči"), this);
  btnOpen->setObjectName("btnOpen");
  btnOpen->setEnabled(false);
  btnHide = new QPushButton(QString::fromUtf8("Skrýt"), this);
  btnHide->setObjectName("btnHide");
  row->addWidget(btnOpen);
  row->addWidget(btnHide);
  row->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(1);
  QObject::connect(btnOpen, &QPushButton::clicked, this, [this] { OpenLast(); });
  QObject::connect(btnHide, &QPushButton::clicked, this, [this] {
    if (ToolWin()) ToolWin()->hide();
  });
}

TTwStreetView::~TTwStreetView() = default;

void TTwStreetView::DoOnCreate() {
  FBrowser = NewBrowser();
  FBrowser->OnStreetViewMove = [this](double Lat, double Lon) { WebGMapsStreetViewMove(Lat, Lon); };
  FBrowser->OnStreetViewChange = [this](int Heading, int Pitch, int Zoom) { WebGMapsStreetViewChange(Heading, Pitch, Zoom); };
  FBrowser->OnDownloadFinish = [this] { WebGMapsDownloadFinish(); };
}

void TTwStreetView::SetProperties() {
  TMapToolWindow::SetProperties();
  if (ToolWin()) ToolWin()->setWindowTitle(QStringLiteral("Street View"));
  SetResizable(true);
  SetDependentModes(ModeBit(omStreetView));
  SetAutoShow(false);
  SetAutoHide(true);
  SetHidden(true);
  DefaultVisible = false;
  SetImageIndex(616);
}

void TTwStreetView::UpdateControls() {
  TMapToolWindow::UpdateControls();
  FApiKey = GetMapApiKey();
}

void TTwStreetView::TWXPopupMenuPopup() {
  TMapToolWindow::TWXPopupMenuPopup();
  for (QAction* a : {AutoShowMnu(), AutoHideMnu()})
    if (a) a->setVisible(false);
}

void TTwStreetView::ActivateDependentMode() {
  TMapToolWindow::ActivateDependentMode();
  // Without the log the streets still show; nothing is counted then.
  TJivError error;
  FStreetViewAccess = TStreetViewAccessFile::Open(error);
}

void TTwStreetView::DeactivateDependentMode() {
  if (FStreetViewAccess) FStreetViewAccess->Close();
  FStreetViewAccess = nullptr;
  TMapToolWindow::DeactivateDependentMode();
}

Ref<IOmStreetView> TTwStreetView::RunningMode() const {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? QueryInterface<IOmStreetView>(omd->GetRunningMode(omd->ActiveMode())) : nullptr;
}

void TTwStreetView::Refresh() {
  Ref<IOmStreetView> mode = RunningMode();
  if (!mode) return;
  double lat = 0, lon = 0;
  JTSKToWGS84(mode->InfoCoord(), lat, lon);
  const int heading = StreetViewHeading(mode->FetchInfoAngle());
  lblPlace->setText(QString::fromStdString(StreetViewPlaceText(lat, lon, heading)));
  const std::string pattern = GetStreetViewUrlTemplate();
  FApiKey = GetMapApiKey();
  if (pattern.empty() || FApiKey.empty()) {
    // The command stays disabled then; a mode started before the setting was cleared says why.
    lblPlace->setText(QString::fromUtf8("Není nastavena adresa služby Street View nebo klíč mapové služby."));
    FLastUrl.clear();
    btnOpen->setEnabled(false);
  } else {
    FLastUrl = StreetViewUrl(pattern, lat, lon, heading, FApiKey);
    btnOpen->setEnabled(true);
    OpenLast();
    if (FStreetViewAccess) FStreetViewAccess->RecordAdd();
  }
  if (ToolWin() && !ToolWin()->isVisible()) ToolWin()->show();
}

void TTwStreetView::OpenLast() {
  if (FLastUrl.empty() || !FBrowser) return;
  // The address carries the key: the log names the place only.
  if (!FBrowser->OpenAddress(FLastUrl))
    WriteLog(mtErr, "Street View: prohlížeč se nepodařilo spustit (" + lblPlace->text().toStdString() + ")");
}

void TTwStreetView::WebGMapsStreetViewMove(double Latitude, double Longitude) {
  Ref<IOmStreetView> mode = RunningMode();
  if (!mode) return;
  TMapCoordF p;
  WGS84ToJTSK(Latitude, Longitude, p);  // outside the accepted ranges: the null point
  mode->PutInfoCoord(p);
}

void TTwStreetView::WebGMapsStreetViewChange(int Heading, int, int) {
  if (Ref<IOmStreetView> mode = RunningMode())
    mode->PutInfoAngle(static_cast<float>(AngleToRad(afDeg, Heading)));
}

void TTwStreetView::WebGMapsDownloadFinish() {
  Ref<IOmStreetView> mode = RunningMode();
  double lat = 0, lon = 0;
  if (!mode || !FBrowser || !FBrowser->CurrentLocation(lat, lon) || lat == 0 || lon == 0) return;
  TMapCoordF p;
  WGS84ToJTSK(lat, lon, p);
  mode->PutInfoCoord(p);
}

void TTwStreetView::DoOnHide() {
  TMapToolWindow::DoOnHide();
  EndStreetLevelMode(omStreetView, omPanorama);
}

// --- panorama --------------------------------------------------------------------------------

TTwPanorama::TTwPanorama(QMainWindow* Owner) : TMapToolWindow(Owner) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  lblPlace = PlaceLabel(this);
  outer->addWidget(lblPlace);
  auto* row = new QHBoxLayout;
  btnOpen = new QPushButton(QString::fromUtf8("Otevřít v prohlížeči"), this);
  btnOpen->setObjectName("btnOpen");
  btnOpen->setEnabled(false);
  row->addWidget(btnOpen);
  row->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(1);
  tmrUpdate = new QTimer(this);
  tmrUpdate->setInterval(500);
  QObject::connect(tmrUpdate, &QTimer::timeout, this, [this] { tmrUpdateTimer(); });
  QObject::connect(btnOpen, &QPushButton::clicked, this, [this] {
    if (!FPageFile.empty() && FBrowser) FBrowser->OpenAddress(QUrl::fromLocalFile(QString::fromStdString(FPageFile)).toString().toStdString());
  });
}

TTwPanorama::~TTwPanorama() = default;

void TTwPanorama::DoOnCreate() {
  FBrowser = NewBrowser();
  FBrowser->OnDocumentComplete = [this] { WBPanoramaDocumentComplete(); };
}

void TTwPanorama::SetProperties() {
  TMapToolWindow::SetProperties();
  if (ToolWin()) ToolWin()->setWindowTitle(QStringLiteral("Panorama"));
  SetResizable(true);
  SetDependentModes(ModeBit(omPanorama));
  SetAutoShow(false);
  SetAutoHide(true);
  SetHidden(true);
  DefaultVisible = false;
  SetImageIndex(643);
}

void TTwPanorama::DeactivateDependentMode() {
  tmrUpdate->stop();
  TMapToolWindow::DeactivateDependentMode();
}

Ref<IOmPanorama> TTwPanorama::RunningMode() const {
  Ref<IMapOMD> omd = ViewOMD();
  return omd ? QueryInterface<IOmPanorama>(omd->GetRunningMode(omd->ActiveMode())) : nullptr;
}

void TTwPanorama::Refresh() {
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FRefreshProcess};
  FRefreshProcess = true;
  tmrUpdate->stop();
  Ref<IOmPanorama> mode = RunningMode();
  if (!mode) return;
  double lat = 0, lon = 0;
  JTSKToWGS84(mode->InfoCoord(), lat, lon);
  const double rotation = mode->FetchInfoAngle();
  try {
    const std::string script = GetPanoramaScriptUrl();
    if (script.empty()) throw Exception("Není nastavena adresa skriptu služby panoramat");
    const std::string file = GetAppTempDir() + "panorama.html";
    WriteFileAtomically(file, PanoramaPage(script, lat, lon, rotation));
    // Inside the private folder already; the page itself is the user's alone too.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    FPageFile = file;
    if (!FBrowser || !FBrowser->OpenAddress(QUrl::fromLocalFile(QString::fromStdString(file)).toString().toStdString()))
      throw Exception("Error initializing HTML document");
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("Panorama: ") + e.what());
    throw Exception("Error initializing panorama");
  }
  lblPlace->setText(QString::fromStdString(StreetViewPlaceText(lat, lon, StreetViewHeading(rotation))));
  btnOpen->setEnabled(true);
  if (ToolWin() && !ToolWin()->isVisible()) ToolWin()->show();
}

void TTwPanorama::WBPanoramaDocumentComplete() {
  if (!FRefreshProcess) tmrUpdate->start();
}

void TTwPanorama::tmrUpdateTimer() {
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || omd->ActiveMode() != omPanorama || !FBrowser) return;
  Ref<IOmPanorama> mode = RunningMode();
  if (!mode) return;
  const std::string coord = FBrowser->ElementValue("infoCoord");
  double lat = 0, lon = 0;
  if (!coord.empty() && ReadPanoramaCoord(coord, lat, lon)) {
    TMapCoordF p;
    WGS84ToJTSK(lat, lon, p);
    mode->PutInfoCoord(p);
  }
  const std::string angle = FBrowser->ElementValue("infoAngle");
  if (!angle.empty()) mode->PutInfoAngle(static_cast<float>(ReadPanoramaAngle(angle)));
}

void TTwPanorama::DoOnHide() {
  TMapToolWindow::DoOnHide();
  EndStreetLevelMode(omPanorama, omStreetView);
}

}  // namespace korvi
