#pragma once
// Tools of the framework that the definition editor carries only where the program has them: the
// main tools toolbar ("TTbMain"), the geodetic constructions ("TtbGeodetic", mode omGeodetic) and
// the offset line ("TTbEquidistantLine", mode omEquidistantLine). Their units stand outside the
// editor's library and above it; the unit that brings one adds its factory here when the program
// starts, and the editor registers, in its own order, what it finds. A tool nobody added is left
// out, so no menu item or button of the editor does nothing.
//
// The mouse cursors of the editor's dropper are drawn here as well: taking attributes (the
// dropper), giving them (the filler), each idle, over an object and pressed on it.

#include <QCursor>
#include <QImage>

#include <map>
#include <string>
#include <vector>

#include "modes/T_OperatingMode.h"
#include "shell/gui/MapGUI.h"

namespace korvi {

struct TDefEditorTools {
  std::map<std::string, TToolBarFactory> ToolBars;
  std::map<TOperatingModeType, TOperatingModeClass> Modes;
};

// The process's table; the program's start-up fills it, the tests set and clear it.
TDefEditorTools& DefEditorTools();

// The toolbars of the editor in its order, whether the program has them or not.
const std::vector<std::string>& DefEditorToolBarOrder();

// "CUR_DROPPER", "CUR_DROPPERSELECT", "CUR_DROPPERDROP", "CUR_FILLER", "CUR_FILLERSELECT",
// "CUR_FILLERFILL".
const std::vector<std::string>& DropperCursorNames();
// The cursor of a name (the arrow for another name); the picture is 32 × 32, its hot spot the
// pipette's tip or the drop under the can, where the attributes are taken or given.
QCursor DropperCursor(const std::string& Name);
QImage DropperCursorImage(const std::string& Name);

}  // namespace korvi
