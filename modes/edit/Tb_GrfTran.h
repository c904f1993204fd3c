#pragma once
// The toolbars of the transformation and alignment modes. "Grafická transformace" (TTBGrfTran)
// starts the transformation and the duplication, switches between the grips and the three-point
// fit, mirrors, and shows the transformation's origin, width and height with their zooms, its
// rotation in degrees and its skew in percent; a value typed into a box goes straight into the
// running mode. "Zarovnání / rozmístění" (TTBGrfAlign) chooses the horizontal and the vertical
// order of the alignment mode. Both follow their mode on every refresh of the GUI manager; while
// the transformation toolbar writes its own boxes (Updated) their handlers do nothing, so a
// refresh never writes the shown values back.

#include <QAction>

#include <map>
#include <string>

#include "mapview/MapGUIToolBar.h"
#include "modes/edit/O_GrfAlign.h"

class QDoubleSpinBox;

namespace korvi {

class IOMGrfTran;
class TMapGUI;

class TTBGrfTran : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTBGrfTran";
  explicit TTBGrfTran(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override;
  void UpdateControls() override;

  // An item by its name: the buttons ("DuplicateBtn", "TranBtn", "A_GrfTranMove",
  // "A_GrfTranMatch", "A_GrfTranMirrorHorz", "A_GrfTranMirrorVert", "A_GrfTranLockAspect",
  // "A_GrfTranDrawObject", "ClearBtn", "AcceptBtn", "CancelBtn"), the bound action once bound.
  QAction* Item(const std::string& Name) const;
  // A box by its name ("MoveYEdi", "MoveXEdi", "WidthEdi", "ZoomYEdi", "HeightEdi", "ZoomXEdi",
  // "RotationEdi", "SkewEdi").
  QDoubleSpinBox* Box(const std::string& Name) const;
  bool Updated() const { return FUpdated; }

  void A_GrfTranExecute();
  void A_GrfDuplicateExecute();
  void A_GrfTranMoveExecute();
  void A_GrfTranMatchExecute();
  void A_GrfTranLockAspectExecute();
  void A_GrfTranMirrorHorzExecute();
  void A_GrfTranMirrorVertExecute();
  void A_GrfTranDrawObjectExecute();
  void MoveYEdiValueChange(double Value);
  void MoveXEdiValueChange(double Value);
  void WidthEdiValueChange(double Value);
  void HeightEdiValueChange(double Value);
  void ZoomYEdiValueChange(double Value);
  void ZoomXEdiValueChange(double Value);
  void RotationEdiValueChange(double Value);
  void SkewEdiValueChange(double Value);

protected:
  void DoOnCreate() override;

private:
  Ref<IOMGrfTran> Mode() const;
  QAction* NewButton(const char* Name, const char* Caption, const char* Hint, std::function<void()> OnClick);
  QDoubleSpinBox* NewBox(const char* Name, const char* Hint, int Decimals, double Step, double Min, double Max,
                         void (TTBGrfTran::*Handler)(double));
  void Bind(const std::string& Item, const std::string& ActionName, const char* Hint);
  // The transformation or duplication switch of the unbound buttons.
  void Switch(bool Duplicate);
  // After a typed value: the GUI manager refreshes every control.
  void Changed();

  std::map<std::string, QAction*> FOwn;
  std::map<std::string, QAction*> FBound;
  std::map<std::string, QDoubleSpinBox*> FBoxes;
  bool FUpdated = false;
};

class TTBGrfAlign : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTBGrfAlign";
  explicit TTBGrfAlign(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override;
  void UpdateControls() override;

  // "AlignBtn", the twelve order actions by their names ("A_GrfAlignLeftEdges", ...),
  // "A_GrfAlignDrawObject", "ClearBtn", "AcceptBtn", "CancelBtn".
  QAction* Item(const std::string& Name) const;

protected:
  void DoOnCreate() override;

private:
  Ref<IOMGrfAlign> Mode() const;
  QAction* NewButton(const char* Name, const char* Caption, const char* Hint, std::function<void()> OnClick);
  void Bind(const std::string& Item, const std::string& ActionName, const char* Hint);

  std::map<std::string, QAction*> FOwn;
  std::map<std::string, QAction*> FBound;
  // The order each of the twelve actions sets: horizontal (true) or vertical, and its value.
  std::map<std::string, std::pair<bool, int>> FOrders;
};

// Registers both toolbars with the GUI manager, the transformation toolbar first.
void RegisterTransformToolBars(TMapGUI& Gui);

}  // namespace korvi
