#pragma once
// "Grafická tvorba/editace" (TtbGrfEdit), the numeric face of the creation and editing modes: it
// finds the editing mode under the top of the mode stack, shows the edited object's measures in
// six labelled number groups and a text field laid out per object kind, and writes a typed value
// straight into the mode's property (the mode records the undo step). While it writes its own
// controls (Updated) every handler returns at once, so a refresh never writes a value back.
// Lines and areas have the creation angle and distance boxes instead of groups. The groups of
// texts, ellipses, dimensions and arcs are served; points and pictures show none yet.

#include <QAction>

#include <array>
#include <map>
#include <string>

#include "mapview/MapGUIToolBar.h"
#include "modes/edit/I_OMEdit.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QComboBox;

namespace korvi {

class TMapGUI;

class TtbGrfEdit : public TMapGUIToolBar {
public:
  static constexpr const char* StaticClassName = "TtbGrfEdit";
  explicit TtbGrfEdit(QWidget* Owner);
  const char* ClassName() const override { return StaticClassName; }

  void SetProperties() override;
  void UpdateControls() override;
  // "Precision", "ElementsConstruct", "AreaMaxResize" and "LineMaxResize" of the section.
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  bool ElementsConstruct() const { return FElementsConstruct; }
  double AreaMaxResize() const { return FAreaMaxResize; }
  double LineMaxResize() const { return FLineMaxResize; }

  // Group I (1 to 6): its label, spin field and unit label.
  QLabel* Label(int I) const { return FGroups[I - 1].Label; }
  QDoubleSpinBox* Edit(int I) const { return FGroups[I - 1].Edit; }
  QLabel* Unit(int I) const { return FGroups[I - 1].Unit; }
  // The text of texts ("TextCmb") and of dimensions ("TextEdi").
  QLineEdit* TextCmb() const { return FTextCmb; }
  QLineEdit* TextEdi() const { return FTextEdi; }
  QAction* PrecisionMnu() const { return FPrecision; }
  // Whether the layout shows group I (its label, field and unit) and the text fields (the items'
  // own visibility: a narrow toolbar may still fold them into its extension).
  bool GroupShown(int I) const {
    const TGroup& g = FGroups[I - 1];
    return g.LabelItem->isVisible() && g.EditItem->isVisible() && g.UnitItem->isVisible();
  }
  bool TextCmbShown() const { return FTextCmbItem->isVisible(); }
  bool TextEdiShown() const { return FTextEdiItem->isVisible(); }
  int Kind() const { return FKind; }
  bool Updated() const { return FUpdated; }
  Ref<IOMEdit> RunningMode() const { return FRunningMode; }

  // The creation boxes of lines and areas: "LineAngleEdi", "LineRadiusEdi", "AreaAngleEdi",
  // "AreaRadiusEdi".
  QComboBox* CreateBox(const std::string& Name) const;
  bool CreateBoxShown(const std::string& Name) const;
  // A text accepted in a creation box (typed and confirmed, or picked from its list).
  void CreateBoxAccept(const std::string& Name, const QString& Text);

  void KEdiValueChange(int I, double Value);
  void TextCmbChange(const QString& Text);
  void TextEdiAcceptText();
  void PrecisionMnuClick();

protected:
  void DoOnCreate() override;

private:
  struct TGroup {
    QLabel* Label = nullptr;
    QDoubleSpinBox* Edit = nullptr;
    QLabel* Unit = nullptr;
    QAction* LabelItem = nullptr;
    QAction* EditItem = nullptr;
    QAction* UnitItem = nullptr;
  };
  // Rebuilds the layout for a kind; nothing when it is the present one.
  void SetKind(int Kind);
  void ShowGroup(int I, bool Visible);
  void SetGroup(int I, const char* Label, bool Integer, double Min, double Max, int Decimals, double Step,
                const char* Hint, const char* Unit);
  // After a typed value: the GUI manager refreshes every control.
  void Changed();

  struct TCreateBox {
    QComboBox* Box = nullptr;
    std::array<QAction*, 3> Items{};  // caption, box, unit
    QString Shown;                    // the text the refresh put there
  };
  TCreateBox* FindCreateBox(const std::string& Name);
  void NewCreateBox(const char* Name, const char* Caption, const char* Unit, bool Angle);

  std::array<TGroup, 6> FGroups;
  std::map<std::string, TCreateBox> FCreateBoxes;
  QLineEdit* FTextCmb = nullptr;
  QLineEdit* FTextEdi = nullptr;
  QLabel* FTextLbl = nullptr;
  QAction* FTextLblItem = nullptr;
  QAction* FTextCmbItem = nullptr;
  QAction* FTextEdiItem = nullptr;
  QAction* FPrecision = nullptr;
  int FKind = 0;
  bool FElementsConstruct = true;
  double FAreaMaxResize = 0.1;
  double FLineMaxResize = 0.01;
  Ref<IOMEdit> FRunningMode;
  TOperatingModeType FRunningKind = omNone;
  bool FUpdated = false;
};

void RegisterGrfEditToolBar(TMapGUI& Gui);

}  // namespace korvi
