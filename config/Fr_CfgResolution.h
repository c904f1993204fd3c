#pragma once
// The screen resolution calibration page: the monitor's dots per inch in a spin edit and a ruler
// drawn at that resolution through the map canvas, with a centimetre scale above and a printer
// point scale below; the user holds a real ruler against the screen and changes the value (by
// typing, with the spin buttons or by dragging on the ruler, 5 pixels per dot per inch) until the
// scales match. Key "Value" (float, 96 by default, 10 to 500).

#include <QImage>

#include "config/Fr_CfgUni.h"

class QDoubleSpinBox;
class QWidget;

namespace korvi {

class TCfgResolution : public TCfgFrame {
public:
  explicit TCfgResolution(QWidget* Parent = nullptr);

  void Load(const Ref<IMapCfgStore>& Cfg) override;
  void Default(const Ref<IMapCfgStore>& Cfg) override;
  void Select() override;
  void Save(const Ref<IMapCfgStore>& Cfg) override;

  QDoubleSpinBox* ResolutionEdi() const { return FEdit; }
  TValueState* ResolutionChg() const { return FState; }
  QWidget* Paint() const { return FPaint; }
  // The ruler as last drawn.
  const QImage& Ruler() const { return FRuler; }
  // Draws the ruler at the edited resolution.
  void DrawRuler();

  // The pixel offsets of the ruler's ticks from its left edge (for a width of W pixels): the
  // centimetre ticks above, the point ticks below.
  static std::vector<double> CentimetreTicks(double Dpi, int Width);
  static std::vector<double> PointTicks(double Dpi, int Width);

private:
  void Changed();

  QDoubleSpinBox* FEdit = nullptr;
  TValueState* FState = nullptr;
  QWidget* FPaint = nullptr;
  QImage FRuler;
  int FDown = 0;
  bool FLoading = false;
};

}  // namespace korvi
