#pragma once
// What an editing mode asks of the graphic-attribute toolbar after it has put back an earlier
// state of its object (undo, redo, paste, clear): to read the attributes again from the edited
// object. The toolbar implements it beside its toolbar class; the modes find it through the GUI
// manager by the class name below, so they hold no reference to it.

namespace korvi {

inline constexpr const char* GrfAttrToolBarClassName = "TTbGrfAttributes";

class IGrfAttrToolBarUpdate {
public:
  virtual ~IGrfAttrToolBarUpdate() = default;
  virtual void UpdateAttributes() = 0;
};

}  // namespace korvi
