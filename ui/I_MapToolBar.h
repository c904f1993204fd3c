#pragma once
// What the user-interface library uses of the map window and the configuration subsystems: the
// base of the map window's toolbars (the docked toolbar, its image, default visibility, dependent
// modes and the set-up operation), the main dock that toolbars dock to, and the run-time built
// input dialog. The map window and configuration subsystems provide the real ones; until they
// come, these stand in (the input dialog through a replaceable factory).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>

class QAction;
class QMainWindow;
class QToolBar;
class QWidget;

namespace korvi {

// The main window's dock for toolbars (the GUI registry's main dock); none until the shell sets it.
QMainWindow* MapMainDock();
void SetMapMainDock(QMainWindow* Dock);

class TMapToolBar : public QObject {
public:
  explicit TMapToolBar(QWidget* Owner = nullptr);
  ~TMapToolBar() override;

  QToolBar* ToolBar() const { return FToolBar; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value) { FImageIndex = Value; }
  bool DefaultVisible() const { return FDefaultVisible; }
  void SetDefaultVisible(bool Value) { FDefaultVisible = Value; }
  // The mode kinds as bits of 64 (ModeBit of mapview/): the label and area-selection kinds lie above 31.
  std::uint64_t DependentModes() const { return FDependentModes; }
  void SetDependentModes(std::uint64_t Value) { FDependentModes = Value; }
  // Where the toolbar docks: its position within the row and the row.
  int DockPos() const { return FDockPos; }
  int DockRow() const { return FDockRow; }
  void SetDockPlace(int Pos, int Row) {
    FDockPos = Pos;
    FDockRow = Row;
  }
  // Whether the chevron may move items (the base's set-up stops it).
  bool ChevronMoves() const { return FChevronMoves; }
  void SetChevronMoves(bool Value) { FChevronMoves = Value; }
  // The close button and the close query.
  bool CloseButton() const { return FCloseButton; }
  void SetCloseButton(bool Value);
  virtual bool CloseQuery() { return true; }
  // Closes the toolbar when its close query allows; answers whether it closed.
  bool Close();
  // Shows or hides the menu item "Víceřádkový panel".
  void SetShrinkable(bool Value);
  bool Shrinkable() const;
  QAction* ShrinkAction() const { return FShrinkAction; }

  // The toolbar's set-up; the base only stops the chevron from moving items.
  virtual void SetProperties();

protected:
  QToolBar* FToolBar;

private:
  int FImageIndex = -1;
  bool FDefaultVisible = true;
  std::uint64_t FDependentModes = 0;
  int FDockPos = 0;
  int FDockRow = 0;
  bool FChevronMoves = true;
  bool FCloseButton = true;
  QAction* FShrinkAction;
};

// The run-time built input dialog of the configuration subsystem, as far as it is used here.
class IInputEditDlg {
public:
  virtual ~IInputEditDlg() = default;
  // A multi-line text field (flag 1 read-only, 4 bold title, 8 required).
  virtual void AddMemo(const std::string& Title, int Width, int Flags, std::string& Text,
                       int Height) = 0;
  // Shows the dialog titled Title; true when the user confirmed.
  virtual bool Execute(const std::string& Title) = 0;
};
using TInputEditDlgFactory = std::function<std::unique_ptr<IInputEditDlg>(QWidget* Owner)>;
// Creates an input dialog through the factory in effect (a plain dialog until one is set).
std::unique_ptr<IInputEditDlg> CreateInputEditDlg(QWidget* Owner);
void SetInputEditDlgFactory(TInputEditDlgFactory Factory);

}  // namespace korvi
