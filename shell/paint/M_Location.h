#pragma once
// The user's own position: the mark of where the computer's location source says it is, in the
// map windows that show it, and the active window's view following it.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapCanvas.h"
#include "shell/paint/I_PaintHost.h"

class QIODevice;
class QGeoPositionInfoSource;

namespace korvi {

// A source of positions in WGS 84 degrees, reporting on the user-interface thread.
class ILocationSource {
public:
  using THandler = std::function<void(double Latitude, double Longitude)>;
  virtual ~ILocationSource() = default;
  // Starts the reports to Handler; false when the source cannot start.
  virtual bool Start(THandler Handler) = 0;
  virtual void Stop() = 0;
};

// A source of Qt Positioning: the system's default source, or NMEA sentences read from a device
// (a receiver's serial line, or a recorded log replayed).
class TQtLocationSource : public ILocationSource {
public:
  explicit TQtLocationSource(QGeoPositionInfoSource* Source);
  ~TQtLocationSource() override;
  // The system's source, or none when the platform has no location source.
  static std::unique_ptr<TQtLocationSource> SystemSource();
  // NMEA sentences from Device as they arrive (RealTime), or a log replayed at its own pace
  // (Simulation). The device must outlive the source.
  static std::unique_ptr<TQtLocationSource> NmeaSource(QIODevice* Device, bool Simulation);
  bool Start(THandler Handler) override;
  void Stop() override;

private:
  QGeoPositionInfoSource* FSource;
  THandler FHandler;
  bool FConnected = false;
};

struct TLocationCfgRec {
  TWindowCheck Draw{};
  bool AutoFollow = false;
  TMapSize Size{16, muPoint};
  TARGB Color = 0xFF0080FFu;
  bool ShowDistance = true;
  TMapScaleRange ViewScaleRange{100, 2000};
};

class TLocationMgr : public virtual ILocationMgr, public virtual TInterfacedObject {
public:
  // Without a source the manager stays inert; its settings are still loaded and saved.
  TLocationMgr(Ref<IPaintHost> Host, std::unique_ptr<ILocationSource> Source);
  ~TLocationMgr() override;

  bool SensorExists() override { return FSource != nullptr; }
  bool SensorActive() override { return FSensorActive; }
  bool GetWindowDraw(int WinID) override { return WinID >= 0 && WinID < 4 && FCfg.Draw[WinID]; }
  void SetWindowDraw(int WinID, bool Value) override;
  bool AutoFollow() override { return FCfg.AutoFollow; }
  void SetAutoFollow(bool Value) override { FCfg.AutoFollow = Value; }
  TMapCoordF Position() override { return FPosition; }
  const TLocationCfgRec& Cfg() const { return FCfg; }
  // The point at the view border where window WinID last drew the pin of a position outside the
  // view; the null point when the mark stood on the position or none was drawn.
  TMapCoordF GetBorderPosition(int WinID) const;

  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  // The page exists only when a source does.
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description);
  void Draw(int WinID, IMapCanvas* MC);
  // A report of the source: the mark moves, and the active view follows by the 95 % rule.
  void LocationChanged(double Latitude, double Longitude);
  // Starts or stops the source: it runs while some open map window shows the mark.
  void UpdateSensor();

private:
  Ref<IPaintHost> FHost;
  std::unique_ptr<ILocationSource> FSource;
  bool FSensorActive = false;
  TLocationCfgRec FCfg;
  TMapCoordF FPosition{};
  std::array<TMapCoordF, 4> FBorderPosition{};
};

}  // namespace korvi
