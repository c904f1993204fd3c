#pragma once
// Icons of the commands and of the button image list, taken from a packaged icon theme (oxygen)
// by the names that ui/res/command-icons.txt gives each command and each image-list cell. A
// command without an icon there keeps its caption on toolbars: buttons never show an empty square.

#include <string>

#include <QIcon>

class QAction;

namespace korvi {

// The theme the program's icons come from, and whether it is installed.
constexpr const char* CommandIconTheme = "oxygen";
bool CommandIconThemeInstalled();

// The icon names the map gives a command (by its action's object name) or a cell ("#<n>");
// empty when none.
std::string CommandIconNames(const std::string& Key);

// The theme's icon for a command; a null icon when the map has none or the theme lacks them all.
QIcon CommandIcon(const std::string& Command);
// The theme's icon for a cell of the button image list; null as above.
QIcon CellThemeIcon(int Cell);

// True when the icon draws nothing at Size (null, or every pixel transparent).
bool IconIsBlank(const QIcon& Icon, int Size = 16);

// Gives the action its command's theme icon; an action left with a blank icon gets none, so that a
// toolbar button shows its caption.
void ApplyCommandIcon(QAction* Action);

}  // namespace korvi
