#pragma once
// "Grafická tvorba/editace" (TtbGrfEdit), the numeric face of the creation and editing modes: it
// finds the editing mode under the top of the mode stack, shows the edited object's measures in
// six labelled number groups and a text field laid out per object kind, and writes a typed value
// straight into the mode's property (the mode records the undo step). While it writes its own
// controls (Updated) every handler returns at once, so a refresh never writes a value back.
// Lines and areas have the creation angle and distance boxes instead of groups. Beside the
// numbers it carries each kind's commands (sub-modes with Ctrl+Space stepping through them,
// element and vertex commands, dimension placement, the group's commands, the information submenu).

#include <QAction>

#include <QKeySequence>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mapview/MapGUIToolBar.h"
#include "modes/edit/I_OMEdit.h"
#include "objects/I_ObjKinds.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QComboBox;
class QMenu;

namespace korvi {

class TMapGUI;
class IOMEditGroup;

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

  // A command of a kind's mode by its action's name ("A_GrfEditLineCutMode", ...); none for another.
  QAction* Command(const std::string& Name) const;
  // The lines of the information submenu for the mode's object.
  static std::vector<std::string> InfoTexts(IOMEdit* Mode);
  QMenu* InfoMenu() const { return FInfoMenu; }
  // The reduction's question (Kind 2 lines, 3 areas) and the picture file's choice; the toolbar's
  // own dialogs unless a test replaces them.
  std::function<bool(int Kind, bool& ElementsConstruct, double& MaxSize)> ReduceAsker;
  std::function<QString()> PictureFileChooser;

  void KEdiValueChange(int I, double Value);
  void TextCmbChange(const QString& Text);
  void TextEdiAcceptText();
  void PrecisionMnuClick();

protected:
  void DoOnCreate() override;
  // Enter in a typed field confirms the field: it is claimed before the window's keys see it,
  // where it would end the editing mode (store the object) instead.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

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

  struct TCommand {
    std::string Name;
    int Kind = 0;   // the kind whose mode it serves; 0 for the commands of several kinds
    int Cycle = -1; // the place in the kind's Ctrl+Space cycle; -2 the Backspace command
    QKeySequence Key;
    std::function<bool(IOMEdit*)> Marked, Enabled;
    std::function<void(IOMEdit*)> Execute;
    QAction* Action = nullptr;
  };
  void AddCommand(const char* Name, int Kind, const char* Caption, const char* Hint, int Cycle,
                  std::function<bool(IOMEdit*)> Marked, std::function<bool(IOMEdit*)> Enabled,
                  std::function<void(IOMEdit*)> Execute);
  void BuildCommands();
  void ShowCommands(int Kind);
  void UpdateCommands(bool CanEdit, bool OnTop);
  void CommandExecute(const std::string& Name);
  void ReduceExecute(IOMEdit* Mode, int Kind);
  void FillInfo(IOMEdit* Mode);
  // The group's transformation and duplication end a running transformation instead of starting one.
  static void GroupTransformationSwitch(const Ref<IOMEditGroup>& Group, bool Duplicate);

  // The fields that claim Enter: the texts, the groups' spin boxes and the creation boxes.
  void ClaimEnter(QWidget* Field);
  std::vector<QObject*> FTypedFields;
  std::vector<TCommand> FCommands;
  QMenu* FInfoMenu = nullptr;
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
  // The definition of the edited point, whose size the width and height groups show; none while
  // no point is edited.
  Ref<IObjPointDef> FPointDef;
  bool FUpdated = false;
};

void RegisterGrfEditToolBar(TMapGUI& Gui);

}  // namespace korvi
