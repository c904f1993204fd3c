#pragma once
// What the editors of the user's toolbars and shortcuts get of the registered commands, and how
// they are run: plain records, so that the GUI manager need not know the template dialogs.

#include <string>
#include <vector>

#include "shell/gui/R_CustomToolBars.h"
#include "shell/gui/R_ShortCuts.h"

class QTreeWidget;

namespace korvi {

struct TEditorAction {
  std::string Name;
  std::string Caption;
  std::string Hint;
  std::string Category;    // "\"-separated path; empty or beginning with "x": not offered
  std::string OwnerClass;  // the class of the module or toolbar that owns the command
  int ImageIndex = -1;
  TShortCut ShortCut = 0;  // its key now
};
using TEditorActions = std::vector<TEditorAction>;

// The editors' tree of the commands offered: folders of the category path (compared without
// regard to case), the commands under them, every level sorted folders first, then by caption.
// Items keep their data under these roles.
enum TEditorRole { erKind = 0x0100, erName, erKey, erCategory, erCaption, erHint, erImage, erOwner };
void LoadEditorActions(QTreeWidget* Tree, const TEditorActions& Actions);

// Runs the shortcut editor on the template (false when cancelled).
bool RunShortCutsEditor(const TEditorActions& Actions, const TDefaultShortCuts& Defaults, TGuiTemplateCfg& Template);
// Runs the editor of the user's toolbars on the template (false when cancelled).
bool RunCustomToolBarsEditor(const TEditorActions& Actions, TGuiTemplateCfg& Template);

}  // namespace korvi
