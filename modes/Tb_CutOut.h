#pragma once
// TtbCutOut: the toolbar "Mapový výřez" of the cut-out mode. Its scale button offers the usual
// print scales and a scale of the user's own, its rotation button the eight multiples of 45° and
// an angle of the user's own (in the toolbar's angle format); the frame set by the view, the
// print (accepting the frame) and the cancel are the dispatcher's commands. It shows while the
// mode runs and goes with it when it was shown so.

#include <QAction>

#include <map>
#include <string>

#include "mapview/MapGUIToolBar.h"
#include "mapview/T_MapTypes.h"

class QLineEdit;
class QMenu;

namespace korvi {

class IOMCutOut;

class TtbCutOut : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TtbCutOut";
  explicit TtbCutOut(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override;
  void UpdateControls() override;

  // The action or item of that name ("A_CutOutScale", "TBItem7", "R2", "AcceptBtn", ...).
  QAction* Action(const std::string& Name) const;
  QMenu* ScaleMenu() const { return FScaleMnu; }
  QMenu* RotationMenu() const { return FRotationMnu; }
  QLineEdit* ScaleEdit() const { return FScaleEdit; }
  QLineEdit* RotationEdit() const { return FRotationEdit; }

  void ScaleClick(double Scale);
  // The custom boxes' texts: a refused text beeps and the box keeps the text it had.
  void ScaleAccept(const std::string& Text);
  void RotationClick(int Degrees);
  void RotationAcceptText(const std::string& Text);

protected:
  void DoOnCreate() override;
  void ApplyAngleFormat(TMapAngleFormat OldFormat, TMapAngleFormat NewFormat) override;

private:
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint, int Image);
  QLineEdit* NewEditItem(QMenu* Menu, const char* Name, const char* Hint);
  void Bind(const std::string& ItemName, const std::string& ActionName, const char* Hint);
  // The running cut-out mode, or none.
  Ref<IOMCutOut> Mode() const;
  void Beep() const;

  std::map<std::string, QAction*> FOwn;
  std::map<std::string, QAction*> FBound;
  QMenu* FScaleMnu = nullptr;
  QMenu* FRotationMnu = nullptr;
  QLineEdit* FScaleEdit = nullptr;
  QLineEdit* FRotationEdit = nullptr;
  QString FScaleText = "0";
  QString FRotationText = "0";
};

}  // namespace korvi
