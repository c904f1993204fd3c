#pragma once
// What the toolbars of the connection modes (street, road, address and lighting connections of
// the vector layer's objects) share: the toolbar's own items that stand for the shell's mode
// commands until activation binds them, the placement shown only while its mode runs, the hiding
// when the vector layer's application does not offer the connection, and the state of the
// unbound items following the running mode. Each toolbar keeps its own controls and texts.

#include <QAction>

class QLineEdit;

#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "mapview/I_OperatingMode.h"
#include "mapview/MapGUIToolBar.h"

namespace korvi {

class TConnectToolBar : public TMapGUIToolBar {
public:
  TConnectToolBar(QWidget* Owner, TOperatingModeType Mode, TDBAction Action);

  // The shell's clear, accept and cancel commands once bound; the toolbar's own items before.
  QAction* ClearBtn = nullptr;
  QAction* AcceptBtn = nullptr;
  QAction* CancelBtn = nullptr;

protected:
  // An item of the toolbar's own, disabled: until the shell's command is bound it does nothing.
  QAction* OwnItem(const char* Name, const char* Caption, const char* Hint, int Image);
  // A label added to the toolbar (bold when asked); the toolbar's item of it.
  QAction* AddToolLabel(const char* Name, const char* Text, bool Bold);
  // A read-only edit of that width, not yet added.
  QLineEdit* ReadOnlyEdit(const char* Name, int Width);
  // A command of the toolbar's in the category (shown in the shell's list of commands).
  QAction* ToolAction(const char* Name, const char* Caption, const char* Hint, const char* Category);
  // The "Vyhledat" item (image 150) opening the menu of the list commands, added to the toolbar.
  QAction* AddFindMenu(std::initializer_list<QAction*> Items);
  // Puts the shell's action of that name in the place of the own item; the item that holds the
  // place afterwards (the own one when the shell has none).
  QAction* Bind(QAction* Own, const char* Name);
  // Binds ClearBtn, AcceptBtn and CancelBtn (those set) to "A_ClearMode", "A_AcceptMode" and
  // "A_CancelMode" and gives them the toolbar's hints (null: the shell's own hint stays): the
  // shell's commands speak of modes in general.
  void BindModeCommands(const char* ClearHint, const char* AcceptHint, const char* CancelHint);
  // The caption, docked at the bottom (top or bottom allowed, place 3 in row 0), the image,
  // hidden by default and shown while the mode runs.
  void SetConnectProperties(const char* Caption, int Image);
  // Hides the toolbar unless the vector layer's application offers the connection.
  void HideWithoutAction();
  // The dispatcher's active mode is the toolbar's.
  bool ModeActive() const;
  // Active, and no long operation running.
  bool Live() const;
  // The running mode of the toolbar's kind, or none.
  Ref<IOperatingMode> RunningMode() const;
  // The own (unbound) accept, clear and cancel items follow the running mode; the bound shell
  // commands are the shell's to enable.
  void UpdateModeCommands(IOperatingMode* Mode);

private:
  TOperatingModeType FMode;
  TDBAction FAction;
};

}  // namespace korvi
