#pragma once
// The precise coordinate input window "Přesné zadání": the next point of whatever mode is active
// typed instead of clicked, as national-grid coordinates, as WGS84 latitude and longitude, as
// increments from the mode's current point, or as an angle and a distance from it. The point goes
// to the active mode as a snap of the type stPrecissionInput (so measuring, constructions and the
// editing modes take it like a click); a second command only shows it in the map. Inside the
// definition editor points are relative to the editor's local origin.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <string>

#include "mapview/MapGUIToolWindow.h"
#include "objects/T_GrfObject.h"

namespace korvi {

// The four kinds of input, in the order of the combo box.
enum TPrecisionInputKind : std::uint8_t { pikJtsk, pikWgs84, pikRelative, pikCylindrical };

// The origin of the definition editor's local coordinates.
inline constexpr TMapCoordF PrecisionLocalOrigin{1000000, 1000000};

// The new point read from the two typed texts of a kind (S-JTSK Y and X, latitude and longitude,
// dY and dX, or an angle in Angle's format and a distance) against the active point AC. False with
// a Czech message in Error when a text is no number or angle, a value lies beyond the field's
// limits, or a WGS84 position lies outside the national grid's reach.
bool PrecisionInputPoint(TPrecisionInputKind Kind, const std::string& First, const std::string& Second,
                         const TMapCoordF& AC, TMapAngleFormat Angle, TMapCoordF& Point, std::string& Error);
// A number typed in a field: "," or "." as the decimal separator, blanks between thousands.
bool PrecisionInputNumber(const std::string& Text, double& Value);
// Whether a point lies in the area where the main application takes typed points (Y 140 000 to
// 940 000 m, X 900 000 to 1 400 000 m, edges within 0.1 mm).
bool PrecisionInputInArea(const TMapCoordF& P);

class TTwPrecissionInput : public TMapToolWindow {
public:
  static constexpr const char* StaticClassName = "TTwPrecissionInput";
  explicit TTwPrecissionInput(QMainWindow* Owner);
  const char* ClassName() const override { return StaticClassName; }

  // Shows a typed position in the map (the localisation manager's "přesné zadání"); while it is
  // not given, "Vyhledat souřadnici" stays hidden.
  std::function<void(const std::string& Caption, const Ref<IGrfObject>& Obj)> Localize;

  TPrecisionInputKind Kind() const { return static_cast<TPrecisionInputKind>(ModeEdi->currentIndex()); }
  void SetKind(TPrecisionInputKind Value);
  // The active point as the window last read it (relative to the local origin in the editor).
  TMapCoordF AC() const { return FAC; }
  // The point the fields give now (in the window's coordinates); false with the reason.
  bool NewPoint(TMapCoordF& Point, std::string& Error) const;
  // Refills the rows for the current kind as if the active point were P.
  void SetNewCoord(const TMapCoordF& P);
  // The reason A_PIMake is disabled ("" while it is enabled).
  const std::string& Refusal() const { return FRefusal; }

  void SetProperties() override;
  void UpdateControls() override;
  void RefreshCfg() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  void ModeEdiChange();
  void A_PIMakeExecute();
  void A_PiShowExecute();

  QLineEdit* CursorEdi = nullptr;
  QComboBox* ModeEdi = nullptr;
  QLabel* AName = nullptr;
  QLabel* BName = nullptr;
  QLabel* AUnits = nullptr;
  QLabel* BUnits = nullptr;
  QLineEdit* edtA = nullptr;
  QLineEdit* edtB = nullptr;
  QLineEdit* edtLatitude = nullptr;
  QLineEdit* edtLongitude = nullptr;
  // Why the point cannot be handed over (empty while it can).
  QLabel* lblRefusal = nullptr;
  QAction* A_PiShow = nullptr;
  QAction* A_PIMake = nullptr;

protected:
  void DoOnHide() override;
  void ApplyAngleFormat(TMapAngleFormat Old, TMapAngleFormat New) override;

private:
  // Inside the definition editor, whose map works in local coordinates.
  static bool InEditor();
  void FillRows(const TMapCoordF& P);
  int AngleDecimals() const;

  TMapCoordF FAC;
  std::string FRefusal;
  int FAppliedSize = 0;
};

}  // namespace korvi
