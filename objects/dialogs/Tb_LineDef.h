#pragma once
// The two toolbars of the definition editor titled "Parametry objektu čáry": TtbLineDef for a user
// line chooses the zone being drawn (end, regular segment, start) and sets, for the one selected
// element, whether it is drawn unbroken, its period and its shift; TtbHatchDef for a user hatch
// sets whether the one selected element is stretched to infinity along Y or X. Every change is a
// step of the editor's undo memory and refreshes its preview.

#include <QLineEdit>

#include <string>

#include "mapview/MapGUIToolBar.h"
#include "mapview/I_ObjDefs.h"

class QAction;

namespace korvi {

class TtbLineDef : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TtbLineDef";
  explicit TtbLineDef(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  // The zone's buttons, the unbroken switch and the two edits by the editor's state.
  void UpdateControls() override;
  // The values of the selected element.
  void Update();
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // The zone shown; a zone without length falls back to the regular segment.
  TLineObjPlacement LinePlacement() const { return FLinePlacement; }
  void SetLinePlacement(TLineObjPlacement Value);
  QAction* Action(const std::string& Name) const;
  QLineEdit* EdPeriode() const { return FEdPeriode; }
  QLineEdit* EdShift() const { return FEdShift; }
  // The texts typed into the edits: false (and the edit back at its value) for a refused text.
  bool PeriodeEntered(const std::string& Text);
  bool ShiftEntered(const std::string& Text);

protected:
  void DoOnCreate() override;

private:
  QAction* NewAction(const char* Name, const char* Hint, std::function<void()> Run);
  void ZoneChosen(TLineObjPlacement Value);
  void InstantClicked();
  TLineObjPlacement FLinePlacement = lopNormal;
  QLineEdit* FEdPeriode = nullptr;
  QLineEdit* FEdShift = nullptr;
  QAction* FPeriodeItem = nullptr;
  QAction* FShiftItem = nullptr;
};

class TtbHatchDef : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TtbHatchDef";
  explicit TtbHatchDef(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void UpdateControls() override;
  void Update();
  QAction* Action(const std::string& Name) const;
  // Inverts the selected element's flag along Y (true) or X (false).
  void Infinity(bool AlongY);

protected:
  void DoOnCreate() override;
};

}  // namespace korvi
