#pragma once
// The markers other components put into the application's hint for the status bar, read apart
// from the bar itself: "%CODEBOOK:<name>:<code>" at the start (a code-book item), "%COORD:<Y>;<X>"
// anywhere (the map cursor, cut off the hint), "%VIEW:<n>" and "%VIEWTO:<step>" at the start (a
// saved view, a step in the view history), "%GRFSAMPLE:" and "%LOGTEXT:" at the start, and
// "%VEHICLE:" anywhere (cut off with what follows).

#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Coord.h"

namespace korvi {

enum TStatusHintKind : std::uint8_t {
  shkText,       // Text is the hint to show
  shkView,       // Index is the saved view's number; the bar writes what the view sets
  shkViewTo,     // Index is the signed step in the active window's view history
  shkLogText,    // Text is the message still in the log's mark-up
};

struct TStatusHint {
  TStatusHintKind Kind = shkText;
  std::string Text;
  int Index = 0;
  bool HasCoord = false;
  TMapCoordF Coord{};
};

// The text of a code-book item ("<caption>: <item>, kód: <code>"); false when the code book is
// not at hand, and the marker then stays in the hint as it came.
using TStatusCodeBookText = std::function<bool(const std::string& Name, std::int64_t Code, std::string& Text)>;

// The application's hint as the bar shows it: line breaks as blanks, and only its long part when
// it has a short and a long one ("short|long").
std::string StatusLongHint(const std::string& Hint);
// A coordinate as the map window writes it (the user's number format, blanks or no-break blanks
// between groups, or the invariant form); 0 when it cannot be read or is not finite.
double StatusCoordNumber(const std::string& Text);
// Reads the markers of a hint (already reduced by StatusLongHint) in the bar's order.
TStatusHint DecodeStatusHint(const std::string& Hint, const TStatusCodeBookText& CodeBookText = nullptr);
// Cuts "%VEHICLE:" and what follows it off a hint.
void CutStatusVehicleMarker(std::string& Hint);

}  // namespace korvi
