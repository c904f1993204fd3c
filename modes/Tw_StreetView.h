#pragma once
// The tool windows of the street-level imagery. Both show the imagery in the desktop's browser:
// the street view opens the installation's address template with the viewing position, heading
// and key, and adds one record to the access log for every position it shows; the panorama writes
// its page into the program's private temporary folder and opens that. Each window shows the
// position and direction it handed over and can open them again.
//
// A desktop browser reports nothing back, so walking and turning inside the imagery reach the map
// only from a browser that can tell: the windows take every browser through TImageryBrowser,
// whose reports (a moved position, a changed heading, a loaded page, the panorama's hidden
// fields) they pass on to the running mode; the tests give a browser that reports.

#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "mapview/MapGUIToolWindow.h"
#include "modes/O_StreetView.h"
#include "modes/S_StreetViewAccess.h"

class QLabel;
class QPushButton;

namespace korvi {

class TImageryBrowser {
public:
  virtual ~TImageryBrowser() = default;
  // Opens the address in the desktop's browser; false when the desktop could not.
  virtual bool OpenAddress(const std::string& Url);
  // The place the imagery shows once loaded; false when the browser cannot tell.
  virtual bool CurrentLocation(double& Latitude, double& Longitude) { return false; }
  // The "value" attribute of the panorama page's input element of the id; empty when there is
  // none or the browser cannot tell.
  virtual std::string ElementValue(const std::string& Id) { return {}; }

  // The browser's reports, set by the window that owns it.
  std::function<void(double Latitude, double Longitude)> OnStreetViewMove;
  std::function<void(int Heading, int Pitch, int Zoom)> OnStreetViewChange;
  std::function<void()> OnDownloadFinish;
  std::function<void()> OnDocumentComplete;
};
using TImageryBrowserFactory = std::function<std::unique_ptr<TImageryBrowser>()>;
// The browser the windows made from now on take; none gives the desktop's.
void SetImageryBrowserFactory(TImageryBrowserFactory Factory);

// The text of a viewing position and direction for people: degrees with seven decimals and the
// Czech decimal comma, the heading in whole degrees.
std::string StreetViewPlaceText(double Latitude, double Longitude, int Heading);

class TTwStreetView : public TMapToolWindow {
public:
  static constexpr const char* StaticClassName = "TTwStreetView";
  explicit TTwStreetView(QMainWindow* Owner);
  ~TTwStreetView() override;
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void UpdateControls() override;
  void ActivateDependentMode() override;
  void DeactivateDependentMode() override;
  // The window comes and goes with its mode: its menu offers no automatic showing or hiding.
  void TWXPopupMenuPopup() override;

  // Shows the running mode's position: the imagery at it, one record of the access log, and the
  // window when hidden.
  void Refresh();
  // The browser's reports.
  void WebGMapsStreetViewMove(double Latitude, double Longitude);
  void WebGMapsStreetViewChange(int Heading, int Pitch, int Zoom);
  void WebGMapsDownloadFinish();

  TImageryBrowser* Browser() const { return FBrowser.get(); }
  bool AccessLogOpen() const { return static_cast<bool>(FStreetViewAccess); }
  // The key the window hands to the imagery (read when the controls refresh).
  const std::string& ApiKey() const { return FApiKey; }

  QLabel* lblPlace = nullptr;
  QPushButton* btnOpen = nullptr;
  QPushButton* btnHide = nullptr;

protected:
  void DoOnCreate() override;
  void DoOnHide() override;

private:
  Ref<IOmStreetView> RunningMode() const;
  void OpenLast();

  std::unique_ptr<TImageryBrowser> FBrowser;
  Ref<IStreetViewAccessFile> FStreetViewAccess;
  std::string FApiKey;
  std::string FLastUrl;
};

class TTwPanorama : public TMapToolWindow {
public:
  static constexpr const char* StaticClassName = "TTwPanorama";
  explicit TTwPanorama(QMainWindow* Owner);
  ~TTwPanorama() override;
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void DeactivateDependentMode() override;

  // Writes the page of the running mode's position and opens it; raises "Error initializing
  // panorama" when the page cannot be written or opened.
  void Refresh();
  // The page loaded: the polling starts (not while Refresh builds the page).
  void WBPanoramaDocumentComplete();
  // One poll of the page's hidden fields, written into the running panorama mode.
  void tmrUpdateTimer();

  TImageryBrowser* Browser() const { return FBrowser.get(); }
  QTimer* UpdateTimer() const { return tmrUpdate; }
  // The page file of the last Refresh.
  const std::string& PageFile() const { return FPageFile; }

  QLabel* lblPlace = nullptr;
  QPushButton* btnOpen = nullptr;

protected:
  void DoOnCreate() override;
  void DoOnHide() override;

private:
  Ref<IOmPanorama> RunningMode() const;

  std::unique_ptr<TImageryBrowser> FBrowser;
  QTimer* tmrUpdate = nullptr;
  bool FRefreshProcess = false;
  std::string FPageFile;
};

}  // namespace korvi
