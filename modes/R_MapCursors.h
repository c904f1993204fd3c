#pragma once
// The mouse cursors of the map modes by their resource names ("CUR_ZOOM", "CUR_CROSS", ...): each
// is drawn here once, black with a white edge so that it shows on any map, with its hot spot
// where the mode's point lies (the centre of the cross, the centre of the lens, the tip of the
// attribute dropper's pipette and of its filler's stream).

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <string>
#include <vector>

namespace korvi {

// Every name the modes use.
const std::vector<std::string>& MapCursorNames();
// The cursor of a name; the arrow for a name that is not one of them.
QCursor MapCursor(const std::string& Name);
// The picture (32 × 32, transparent around the figure) and the hot spot of a name; a null
// picture for an unknown name.
QImage MapCursorImage(const std::string& Name);
QPoint MapCursorHotSpot(const std::string& Name);

}  // namespace korvi
