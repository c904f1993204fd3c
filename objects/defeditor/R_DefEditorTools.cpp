#include "objects/defeditor/R_DefEditorTools.h"

#include <QPixmap>

#include <algorithm>

#include "modes/R_MapCursors.h"

namespace korvi {

TDefEditorTools& DefEditorTools() {
  static TDefEditorTools tools;
  return tools;
}

const std::vector<std::string>& DefEditorToolBarOrder() {
  static const std::vector<std::string> order = {
      "TTbMainMenu", "TTbMain",          "TTBView",      "TTbSnap",       "TtbMeasureDistance",
      "TTBGrfTran",  "TTBGrfAlign",      "TtbGrfEdit",   "TTbGrfAttributes", "TtbGeodetic",
      "TTbActiveKind", "TTbObjectTool", "TTbEquidistantLine"};
  return order;
}

const std::vector<std::string>& DropperCursorNames() {
  static const std::vector<std::string> names = {"CUR_DROPPER", "CUR_DROPPERSELECT", "CUR_DROPPERDROP",
                                                 "CUR_FILLER",  "CUR_FILLERSELECT",  "CUR_FILLERFILL"};
  return names;
}

// The main window's dropper and the editor's show one set of pictures: the map cursors'.
QImage DropperCursorImage(const std::string& Name) {
  const auto& names = DropperCursorNames();
  if (std::find(names.begin(), names.end(), Name) == names.end()) return {};
  return MapCursor(Name).pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QCursor DropperCursor(const std::string& Name) {
  const auto& names = DropperCursorNames();
  if (std::find(names.begin(), names.end(), Name) == names.end()) return QCursor(Qt::ArrowCursor);
  return MapCursor(Name);
}

}  // namespace korvi
