#pragma once
// The drawing report: the short messages of the last drawing and of the identifications since
// (a layer that failed, a table that could not be read), printed in the top-left corner of the
// map windows over the map.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "mapview/T_MapCanvas.h"
#include "shell/paint/I_PaintHost.h"

namespace korvi {

struct TDrawingReportCfgRec {
  TWindowCheck Draw{true, true, true, true};
  TARGB Color = 0xFFFF0000u;
  TMapSize Height{10, muPoint};
  bool Shade = true;
  // The last drawing's time, each layer's beside it, as the report's first line and a line of
  // the log: how long a redraw takes where the user sees it.
  bool Time = false;
};

// Line broken into lines no wider than MaxWidth as Width measures them: at the last blank that
// fits (the blank dropped), a word wider than the room at the last whole character that fits, and
// at least one character a line, so that nothing is lost however narrow the room.
std::vector<std::string> WrapToWidth(const std::string& Line, double MaxWidth,
                                     const std::function<double(const std::string&)>& Width);

// What the paint manager, the layers, the identification and the text search call.
class IDrawingReportMgr : public virtual IInterface {
public:
  virtual void Add(const std::string& aMessage) = 0;
  virtual void Clear() = 0;
  virtual void Draw(int WinID, IMapCanvas* MC) = 0;
};

class TDrawingReportMgr : public virtual IDrawingReportMgr, public virtual TInterfacedObject {
public:
  static constexpr int RingSize = 20;

  explicit TDrawingReportMgr(Ref<IPaintHost> Host = nullptr);

  // Keeps the message in the ring; once 20 are held, each new one replaces the oldest.
  void Add(const std::string& aMessage) override;
  // Forgets the messages (the map window does so before every full redraw).
  void Clear() override { FMessagesCount = 0; }
  // The time line of the last drawing (the paint manager's), shown first while the setting is on.
  void SetDrawingTime(const std::string& Line) { FTimeLine = Line; }
  // The setting, or KORVI_DRAWING_TIME=1 in the program's environment (a measured run switches it
  // on without a stored setting).
  bool TimeOn() const { return FCfg.Time || FTimeFromEnvironment; }
  std::int32_t MessagesCount() const { return FMessagesCount; }

  // The lines the report shows: the last drawing's time while that is on, the number of lost
  // messages, then the kept ones oldest first, each split at its "<BR>" marks.
  std::vector<std::string> Lines() const;

  void Draw(int WinID, IMapCanvas* MC) override;
  // The width at the window's right edge that the report's lines leave free (the north rose's,
  // drawn in the top right corner), in pixels; the paint manager sets it before each Draw.
  void SetRightReserve(double Pixels) { FRightReserve = Pixels > 0 ? Pixels : 0; }
  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section);
  // The settings page (Section at the tree path Description).
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description);
  const TDrawingReportCfgRec& Cfg() const { return FCfg; }
  void SetCfg(const TDrawingReportCfgRec& Value) { FCfg = Value; }
  bool GetWindowDraw(int WinID) const { return WinID >= 0 && WinID < 4 && FCfg.Draw[WinID]; }
  // The display tree's switch: set and repaint every overlay.
  void SetWindowDrawFromTree(int WinID, bool Value);

private:
  Ref<IPaintHost> FHost;
  std::array<std::string, RingSize> FMessages;
  std::int32_t FMessagesCount = 0;
  TDrawingReportCfgRec FCfg;
  std::string FTimeLine;
  bool FTimeFromEnvironment = false;
  double FRightReserve = 0;
};

}  // namespace korvi
