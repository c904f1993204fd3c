#pragma once
// TTbEquidistantLine: the toolbar "Tvorba ekvidistanty" of the offset-line mode. Its first button
// is the vector layer's command "Ekvidistanta" (Ctrl+Q) once bound; its boxes show the running
// mode's side, distance, width and number of copies and write what the user chooses straight into
// the mode (each write one undo step there); clear, accept and cancel are the dispatcher's
// commands. While it shows the mode's values it writes nothing back.

#include <QAction>

#include <map>
#include <string>

#include "mapview/MapGUIToolBar.h"

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace korvi {

class IOmEquidistantLine;
class TMapGUI;

class TTbEquidistantLine : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTbEquidistantLine";
  explicit TTbEquidistantLine(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override;
  void ActivateDependentMode() override;
  void UpdateControls() override;

  // The item of that name ("mniEquidistantLine", "ClearBtn", "AcceptBtn", "CancelBtn"): the bound
  // action once bound, else the toolbar's own.
  QAction* Item(const std::string& Name) const;
  QComboBox* PositionBox() const { return FPosition; }
  QDoubleSpinBox* DistanceBox() const { return FDistance; }
  QDoubleSpinBox* WidthBox() const { return FWidth; }
  QSpinBox* CopiesBox() const { return FCopies; }

  void cbiPositionChange();
  void seiDistanceValueChange();
  void seiWidthValueChange();
  void mniNumberOfCopiesValueChange();
  void actEndEquidistantLineExecute();

protected:
  void DoOnCreate() override;

private:
  Ref<IOmEquidistantLine> Mode() const;
  QAction* NewButton(const char* Name, const char* Caption, std::function<void()> OnClick);
  QDoubleSpinBox* NewBox(const char* Name);
  void Bind(const std::string& Item, const std::string& ActionName);

  QComboBox* FPosition = nullptr;
  QDoubleSpinBox* FDistance = nullptr;
  QDoubleSpinBox* FWidth = nullptr;
  QSpinBox* FCopies = nullptr;
  std::map<std::string, QAction*> FOwn;
  std::map<std::string, QAction*> FBound;
  bool FUpdating = false;
};

// Registers the offset-line toolbar with the GUI manager.
void RegisterEquidistantToolBar(TMapGUI& Gui);

}  // namespace korvi
