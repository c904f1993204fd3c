#pragma once
// TTBGrfLabel: the toolbar "Editace textové popisky" of the label mode. It starts and ends the
// mode, shows the label's text, its offsets from the object (rounded to centimetres) and its
// rotation in degrees, writes what the user types straight into the running mode, shows or hides
// the label and puts it back to the object's centre. Its start, clear, accept and cancel buttons
// are bound to the registered actions of those names when it activates, so they share their
// state, hint and execution; until bound they run the toolbar's own handlers.

#include <QAction>

#include <map>
#include <string>

#include "mapview/MapGUIToolBar.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace korvi {

class IOMGrfLabelEdit;
class TMapGUI;

class TTBGrfLabel : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TTBGrfLabel";
  explicit TTBGrfLabel(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void Activate() override;
  void UpdateControls() override;
  void RefreshCfg() override;

  // The button of that item ("PlaceLabelBtn", "ClearBtn", "AcceptBtn", "CancelBtn",
  // "A_GrfLabelShow"): the bound action once bound, else the toolbar's own.
  QAction* Item(const std::string& Name) const;
  QLineEdit* TextCmb() const { return FTextCmb; }
  QAction* TextCmbButton() const { return FTextButton; }
  QLineEdit* DYEdi() const { return FDYEdi; }
  QLineEdit* DXEdi() const { return FDXEdi; }
  QDoubleSpinBox* RotEdi() const { return FRotEdi; }

  void A_GrfLabelExecute();
  void A_GrfLabelShowExecute();
  void A_GrfLabelClearExecute();
  void TextCmbButtonClick();
  void TextCmbButtonChange();
  // The offset boxes accept a number in the user's format; other text is refused and the box
  // keeps its old text.
  bool DYEdiAcceptText(const std::string& Text);
  bool DXEdiAcceptText(const std::string& Text);
  void RotEdiValueChange(double Degrees);

protected:
  void DoOnCreate() override;

private:
  Ref<IOMGrfLabelEdit> LabelMode() const;
  QAction* NewButton(const char* Name, const char* Caption, std::function<void()> OnClick);
  void Bind(const std::string& Item, const std::string& ActionName);
  bool AcceptOffset(QLineEdit* Box, const std::string& Text, bool Y);

  QAction* FTextLbl = nullptr;
  QLineEdit* FTextCmb = nullptr;
  QAction* FTextButton = nullptr;
  QLineEdit* FDYEdi = nullptr;
  QLineEdit* FDXEdi = nullptr;
  QDoubleSpinBox* FRotEdi = nullptr;
  // Own buttons by item name, and the registered actions they are bound to.
  std::map<std::string, QAction*> FOwn;
  std::map<std::string, QAction*> FBound;
  // The texts the offset boxes held after the last refresh or accepted input.
  std::string FDYText, FDXText;
  bool FUpdated = false;
};

// Registers the label toolbar with the GUI manager.
void RegisterLabelToolBar(TMapGUI& Gui);

}  // namespace korvi
