#include "shell/paint/M_Location.h"

#include <QGeoPositionInfoSource>
#include <QIODevice>
#include <QNmeaPositionInfoSource>

#include <cmath>

#include "base/R_Geom.h"
#include "base/R_Jtsk.h"
#include "rtl/Exceptions.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapProjection.h"
#include "mapview/T_MapWindow.h"

namespace korvi {

TQtLocationSource::TQtLocationSource(QGeoPositionInfoSource* Source) : FSource(Source) {}

TQtLocationSource::~TQtLocationSource() {
  Stop();
  delete FSource;
}

std::unique_ptr<TQtLocationSource> TQtLocationSource::SystemSource() {
  QGeoPositionInfoSource* s = QGeoPositionInfoSource::createDefaultSource(nullptr);
  if (!s) return nullptr;
  return std::make_unique<TQtLocationSource>(s);
}

std::unique_ptr<TQtLocationSource> TQtLocationSource::NmeaSource(QIODevice* Device, bool Simulation) {
  auto* s = new QNmeaPositionInfoSource(
      Simulation ? QNmeaPositionInfoSource::SimulationMode : QNmeaPositionInfoSource::RealTimeMode);
  s->setDevice(Device);
  return std::make_unique<TQtLocationSource>(s);
}

bool TQtLocationSource::Start(THandler Handler) {
  if (!FSource) return false;
  FHandler = std::move(Handler);
  if (!FConnected) {
    QObject::connect(FSource, &QGeoPositionInfoSource::positionUpdated, [this](const QGeoPositionInfo& Info) {
      const QGeoCoordinate c = Info.coordinate();
      if (FHandler && c.isValid()) FHandler(c.latitude(), c.longitude());
    });
    FConnected = true;
  }
  FSource->startUpdates();
  return FSource->error() == QGeoPositionInfoSource::NoError;
}

void TQtLocationSource::Stop() {
  FHandler = nullptr;
  if (FSource) FSource->stopUpdates();
}

TLocationMgr::TLocationMgr(Ref<IPaintHost> Host, std::unique_ptr<ILocationSource> Source)
    : FHost(std::move(Host)), FSource(std::move(Source)) {}

TLocationMgr::~TLocationMgr() {
  if (FSensorActive && FSource) FSource->Stop();
}

TMapCoordF TLocationMgr::GetBorderPosition(int WinID) const {
  return WinID >= 0 && WinID < 4 ? FBorderPosition[static_cast<std::size_t>(WinID)] : TMapCoordF{};
}

void TLocationMgr::SetWindowDraw(int WinID, bool Value) {
  if (WinID < 0 || WinID > 3) return;
  FCfg.Draw[WinID] = Value;
  UpdateSensor();
}

void TLocationMgr::UpdateSensor() {
  if (!FSource) return;
  bool wanted = false;
  for (int w = 0; w < 4; ++w) wanted = wanted || (FCfg.Draw[w] && FHost && FHost->MapWindowExists(w));
  if (wanted == FSensorActive) return;
  if (wanted) {
    FSensorActive = FSource->Start([this](double Lat, double Lon) { LocationChanged(Lat, Lon); });
  } else {
    FSource->Stop();
    FSensorActive = false;
  }
}

void TLocationMgr::LocationChanged(double Latitude, double Longitude) {
  TMapCoordF p{};
  const bool inRange = Latitude >= 40 && Latitude <= 60 && Longitude >= 5 && Longitude <= 25;
  if (!inRange || !WGS84ToJTSK(Latitude, Longitude, p)) p = TMapCoordF{};
  FPosition = p;
  if (FHost) FHost->RepaintOverlays();
  if (!FCfg.AutoFollow || !FHost || (std::fabs(p.Y) < 0.0001 && std::fabs(p.X) < 0.0001)) return;
  IMapWindow* w = FHost->ActiveMapWindow();
  if (!w) return;
  Ref<IMapProjection> proj = w->GetProjection();
  if (!proj) return;
  if (PointInRect(p, MapRectScale(proj->Rect(), 0.95))) return;
  proj->SetProjection(proj->ClientDpi(), p, proj->Scale(), proj->Rotation());
  w->RedrawMap();
  w->Memory("automatická lokace", 547, wzIgnore);
}

void TLocationMgr::Draw(int WinID, IMapCanvas* MC) {
  if (WinID < 0 || WinID > 3 || !MC) return;
  FBorderPosition[static_cast<std::size_t>(WinID)] = TMapCoordF{};
  if (!FCfg.Draw[WinID] || (std::fabs(FPosition.Y) < 0.0001 && std::fabs(FPosition.X) < 0.0001)) return;
  Ref<IMapProjection> proj = MC->Projection();
  const double s = proj->MapSize(FCfg.Size);
  const TMapRectF inner = MapRectInflate(proj->Rect(), -s, -s);
  if (PointInRect(FPosition, inner)) {
    DrawLocationMark(MC, FPosition, FCfg.Size, 0, 0, FCfg.Color, FCfg.ShowDistance);
    return;
  }
  const TMapCoordF border = LocationMarkCoords(inner, FPosition);
  FBorderPosition[static_cast<std::size_t>(WinID)] = border;
  const float direction = DirectionAngle(border, FPosition, false);
  double distance = std::hypot(FPosition.Y - border.Y, FPosition.X - border.X);
  if (distance < 0.0001) distance = 0;
  DrawLocationMark(MC, border, FCfg.Size, direction, distance, FCfg.Color, FCfg.ShowDistance);
}

void TLocationMgr::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TLocationCfgRec d;
  FCfg.Draw = Cfg.ReadMapWindowCheck(Section, "Draw", false);
  FCfg.AutoFollow = Cfg.ReadBoolean(Section, "AutoFollow", d.AutoFollow);
  FCfg.Size = Cfg.ReadMapSize(Section, "Size", d.Size);
  try {
    FCfg.Color = Cfg.ReadLongWord(Section, "Color", d.Color);
  } catch (const Exception&) {
    FCfg.Color = d.Color;
  }
  FCfg.ShowDistance = Cfg.ReadBoolean(Section, "ShowDistance", d.ShowDistance);
  FCfg.ViewScaleRange = Cfg.ReadMapScaleRange(Section, "ViewScaleRange", d.ViewScaleRange);
  UpdateSensor();
}

void TLocationMgr::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteMapWindowCheck(Section, "Draw", FCfg.Draw);
  Cfg.WriteBoolean(Section, "AutoFollow", FCfg.AutoFollow);
  Cfg.WriteMapSize(Section, "Size", FCfg.Size);
  Cfg.WriteLongWord(Section, "Color", FCfg.Color);
  Cfg.WriteBoolean(Section, "ShowDistance", FCfg.ShowDistance);
  Cfg.WriteMapScaleRange(Section, "ViewScaleRange", FCfg.ViewScaleRange);
}

void TLocationMgr::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                         const std::string& Description) {
  if (!SensorExists()) return;
  Cfg->RegisterFrame(Section, Description, "Moje poloha", TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       const TLocationCfgRec d;
                       F->WindowCheck(0, 0, "Draw", "Zobrazit", "", false);
                       F->Check(1, 0, "AutoFollow", "Centrovat",
                                "Automaticky vycentrovat mapové okno podle polohy, když se nalézá mimo výřez",
                                d.AutoFollow);
                       F->MapSize(2, 0, "Size", "Velikost značky", "", msrPositive, d.Size);
                       F->McColor(3, 0, "Color", "Barva", "", d.Color, true);
                       F->Check(4, 0, "ShowDistance", "Zobrazit text", "", d.ShowDistance);
                       F->ScaleRange(5, 0, "ViewScaleRange", "Rozsah měřítek", "Rozsah měřítek při vyhledání mojí polohy",
                                     d.ViewScaleRange);
                     }));
}

}  // namespace korvi
