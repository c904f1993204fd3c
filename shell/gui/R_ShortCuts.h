#pragma once
// Keyboard shortcuts as the program stores them: 16 bits, the virtual-key code in the low byte,
// plus 8192 for Shift, 16384 for Ctrl and 32768 for Alt (0: no key), mapped to Qt's keys by our
// table; their text ("Ctrl+O", "Shift+Ctrl+P", "F12", "Del"); and the shortcut template, which
// holds only the keys that differ from the program's defaults.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QKeySequence>

namespace korvi {

using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 8192, scCtrl = 16384, scAlt = 32768;

// Qt's key combination of a shortcut; an empty sequence for 0 or a code our table lacks.
QKeySequence ShortCutToKeySequence(TShortCut ShortCut);
// The shortcut of Qt's first key combination; 0 when its key has no virtual-key code.
TShortCut KeySequenceToShortCut(const QKeySequence& Keys);
// "Shift+Ctrl+Alt+<key>" in that order of the modifiers; empty for 0 or an unknown code.
std::string ShortCutToText(TShortCut ShortCut);
// The shortcut a text names (modifiers in any order and letter case); 0 when it names none.
TShortCut TextToShortCut(const std::string& Text);

struct TShortCutItem {
  std::string ActionName;
  TShortCut ShortCut = 0;
  friend bool operator==(const TShortCutItem&, const TShortCutItem&) = default;
};
using TShortCutArray = std::vector<TShortCutItem>;

// The default keys, sorted by action name (letters a to z without regard to case), searched
// by halves.
class TDefaultShortCuts {
public:
  void Assign(TShortCutArray Items);
  TShortCut Find(const std::string& ActionName) const;
  const TShortCutArray& Items() const { return FItems; }

private:
  TShortCutArray FItems;
};

// The template's text for the actions' current keys (registry order): an element "ShortCuts"
// with one child per action whose key differs from its default, named after the action, the
// key as its value. Actions whose name is no XML name are left out.
std::string SaveShortCutsTemplate(const TShortCutArray& Current, const TDefaultShortCuts& Defaults);
// The keys the template gives the actions (registry order of Names): the value of the first
// child named after the action (without regard to case), else the default key; a child that
// holds no number, and a text that is no template, give the defaults.
TShortCutArray ApplyShortCutsTemplate(const std::string& Template, const std::vector<std::string>& Names,
                                      const TDefaultShortCuts& Defaults);
// Whether a text can be an element name of the template.
bool IsShortCutElementName(const std::string& Name);

}  // namespace korvi
