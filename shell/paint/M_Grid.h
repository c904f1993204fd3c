#pragma once
// The grid of the map windows: a regular, possibly rotated lattice drawn over the map of each
// window where it is switched on, and the snapping of points to its nodes.

#include <cstdint>
#include <string>

#include "base/T_Coord.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "mapview/T_MapCanvas.h"
#include "shell/paint/I_PaintHost.h"

namespace korvi {

enum TGridStyle : std::uint8_t { gsDot, gsLine };
inline constexpr const char* GridStyleText[] = {"body", "čáry"};

struct TGridCfgRec {
  TWindowCheck Draw{};
  TWindowCheck Snap{};
  double Width = 2.0;   // cell along Y, metres
  double Height = 2.0;  // cell along X, metres
  TMapCoordF Origin{};
  float Rotation = 0;
  TARGB Color = 0xFF808080u;
  TGridStyle Style = gsDot;
};

class IGridMgr : public virtual IInterface {
public:
  virtual bool GetWindowDraw(int WinID) = 0;
  virtual bool GetWindowSnap(int WinID) = 0;
  virtual TMapCoordF Origin() = 0;
  virtual TARGB Color() = 0;
  virtual float Rotation() = 0;
  virtual double Width() = 0;
  virtual double Height() = 0;
  virtual void SetWindowDraw(int WinID, bool Value) = 0;
  virtual void SetWindowSnap(int WinID, bool Value) = 0;
  virtual void SetOrigin(const TMapCoordF& Value) = 0;
  virtual void SetColor(TARGB Value) = 0;
  virtual void SetRotation(float Value) = 0;
  virtual void SetWidth(double Value) = 0;
  virtual void SetHeight(double Value) = 0;
  virtual void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) = 0;
  virtual void Draw(int WinID, IMapCanvas* MC) = 0;
  // The grid node nearest to Point (halves to the even node); the caller checks the window's
  // snap switch.
  virtual TMapCoordF Snap(const TMapCoordF& Point) = 0;
};

// The lattice range of a view: the grid coordinates (cells along Y, cells along X) that cover the
// four corners of the projection's pixel area, rounded down so the low edge is covered too.
struct TGridRange {
  std::int64_t AMin = 0, AMax = 0, BMin = 0, BMax = 0;
};

class TGridMgr : public virtual IGridMgr, public virtual TInterfacedObject {
public:
  explicit TGridMgr(Ref<IPaintHost> Host = nullptr) : FHost(std::move(Host)) {}

  bool GetWindowDraw(int WinID) override { return Window(FCfg.Draw, WinID); }
  bool GetWindowSnap(int WinID) override { return Window(FCfg.Snap, WinID); }
  TMapCoordF Origin() override { return FCfg.Origin; }
  TARGB Color() override { return FCfg.Color; }
  float Rotation() override { return FCfg.Rotation; }
  double Width() override { return FCfg.Width; }
  double Height() override { return FCfg.Height; }
  void SetWindowDraw(int WinID, bool Value) override { SetWindow(FCfg.Draw, WinID, Value); }
  void SetWindowSnap(int WinID, bool Value) override { SetWindow(FCfg.Snap, WinID, Value); }
  void SetOrigin(const TMapCoordF& Value) override { FCfg.Origin = Value; }
  void SetColor(TARGB Value) override { FCfg.Color = Value; }
  void SetRotation(float Value) override { FCfg.Rotation = Value; }
  void SetWidth(double Value) override { FCfg.Width = Value; }
  void SetHeight(double Value) override { FCfg.Height = Value; }
  TGridStyle Style() const { return FCfg.Style; }
  void SetStyle(TGridStyle Value) { FCfg.Style = Value; }
  const TGridCfgRec& Cfg() const { return FCfg; }

  void LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void Draw(int WinID, IMapCanvas* MC) override;
  // The settings page (Section at the tree path Description).
  void RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section, const std::string& Description);
  TMapCoordF Snap(const TMapCoordF& Point) override;

  // The display tree's switches: the drawing switch repaints every window's overlay, the snap
  // switch (the identification column of the grid's row) does not.
  void SetWindowDrawFromTree(int WinID, bool Value);

  // The transformation from grid coordinates to map points.
  TTransformation GridTransformation() const;
  TGridRange Range(IMapProjection* Projection) const;

private:
  static bool Window(const TWindowCheck& C, int WinID) { return WinID >= 0 && WinID < 4 && C[WinID]; }
  static void SetWindow(TWindowCheck& C, int WinID, bool Value) {
    if (WinID >= 0 && WinID < 4) C[WinID] = Value;
  }
  Ref<IPaintHost> FHost;
  TGridCfgRec FCfg;
  // The nodes of the last dot grid by rank, kept so that a redraw reuses their memory.
  TDynCoordFArray FNodes[3];
};

}  // namespace korvi
