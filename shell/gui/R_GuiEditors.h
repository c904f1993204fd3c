#pragma once
// What the editors of the user's toolbars and shortcuts get of the registered commands, and how
// they are run: plain records, so that the GUI manager need not know the template dialogs.

#include <string>
#include <vector>

#include "shell/gui/R_CustomToolBars.h"
#include "shell/gui/R_ShortCuts.h"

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

// Runs the shortcut editor on the template (false when cancelled).
bool RunShortCutsEditor(const TEditorActions& Actions, const TDefaultShortCuts& Defaults, TGuiTemplateCfg& Template);

}  // namespace korvi
