#pragma once
// The open definition editor as its tool windows and toolbars reach it: the definition being
// edited, the selection of its elements, the undo memory, the redraw of its map window and the
// sample drawing of the preview. The editor stands above this library; it registers itself here
// while it is open (one editor at a time), and every reader finds none when it is closed.

#include <cstdint>
#include <string>

#include "mapview/I_ObjDefs.h"
#include "mapview/T_MapCanvas.h"
#include "objects/nonvisual/T_ObjDef.h"

namespace korvi {

class IDefEditor {
public:
  virtual ~IDefEditor() = default;
  // The definition as it is now (undo and redo replace the object: ask again after them).
  virtual Ref<IObjDef> EditedObj() = 0;
  // 134, 135 or 136.
  virtual std::uint8_t EditedKind() = 0;
  // The index of the selected element when exactly one is selected, else -1.
  virtual int OneSelectIndex() = 0;
  virtual bool GetSelected(int Index) = 0;
  virtual void SetSelected(int Index, bool Value) = 0;
  // A new undo step with its caption.
  virtual void Memory(const std::string& Caption) = 0;
  // Redraws the editor's map window (with the selection).
  virtual void RedrawMap() = 0;
  // The refresh of the preview and the element list after a change.
  virtual void UpdateToolWindows() = 0;
  // The sample that uses the edited definition (a point, a line or a hatched area).
  virtual void Preview(const Ref<IMapCanvas>& Canvas, bool ShowVertices, float AreaAngle, std::uint8_t LineLayout,
                       double XZoom, double YZoom) = 0;
  // Whether the active operating mode is the editor's selection mode.
  virtual bool SelectModeActive() = 0;
};

// The open editor, or none.
IDefEditor* OpenDefEditor();
void SetOpenDefEditor(IDefEditor* Editor);

}  // namespace korvi
