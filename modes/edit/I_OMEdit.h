#pragma once
// A running editing mode as its creator (the vector layer's commands) and the editing toolbars
// reach it. Every mode that creates or edits one graphic object (point, line, arc, ellipse, area,
// text, picture, dimension, group) is an IOMEdit: it edits a private duplicate of the object it
// was handed, keeps its own undo memory of object states, asks the application before it
// confirms, asks the save question when it is left unsaved, and hands the result back through the
// creator's callback. Storing the object (with the change archive) is the callback's work.
//
// The base class with the shared behaviour is modes/edit/T_OMEdit.h.

#include <functional>
#include <string>

#include "mapview/I_OperatingMode.h"
#include "objects/T_GrfObject.h"
#include "objects/T_GrfTypes.h"
#include "ui/I_MapCfg.h"

namespace korvi {

// The creator's callback, called exactly once per finished edit: the action the mode ran under,
// whether the edit was confirmed, and the edited object (the mode's own instance).
using TModeCallBack = std::function<void(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj)>;

// One undo state of an editing mode: a duplicate of the object at that state, the mode's
// parameters of that state in an in-memory store under the section "params", and the Czech
// caption of the change that led to it (empty for the starting state).
struct TOMEditMemoryItem {
  Ref<IGrfObject> Obj;
  std::string Params;  // never filled; kept for the shape of the state
  Ref<IMapCfgStorage> Cfg;
  std::string Caption;
};

class IOMEdit : public virtual IOperatingMode {
public:
  // The edited object (the mode's duplicate); none before one is made or handed in.
  virtual Ref<IGrfObject> FetchGrfObject() = 0;
  // Takes over a duplicate of Value, hides its label while editing and starts a new undo memory.
  virtual void SetGrfObject(const Ref<IGrfObject>& Value) = 0;
  virtual TModeCallBack FetchCallBack() = 0;
  virtual void PutCallBack(TModeCallBack CallBack) = 0;

  // The creator's switches; all start false.
  virtual bool GetAllowEditAttributes() = 0;
  virtual bool GetAllowMoreElements() = 0;
  virtual void SetAllowEditAttributes(bool Value) = 0;
  virtual void SetAllowMoreElements(bool Value) = 0;
  virtual bool GetAllowEditParams() = 0;
  virtual void SetAllowEditParams(bool Value) = 0;
  virtual bool GetAllowEmpty() = 0;
  virtual void SetAllowEmpty(bool Value) = 0;
  virtual bool GetAllowAcceptObject() = 0;
  virtual void SetAllowAcceptObject(bool Value) = 0;
  virtual bool GetAllowSplit() = 0;
  virtual void SetAllowSplit(bool Value) = 0;

  // Whether and how large the sizes are labelled while editing; a change repaints the modes.
  virtual TShowSize GetShowSize() = 0;
  virtual void SetShowSize(TShowSize Value) = 0;
  // A copy of the drawing configuration of the object's table.
  virtual TGrfDrawCfg FetchDrawCfg() = 0;

  // The undo memory starts again with the present object as its only state.
  virtual void StartMemory() = 0;
  // Records the present object and parameters as a new undo state (drops the redo tail).
  virtual void Memory(const std::string& Caption) = 0;
};

// The label placement mode (kind omGrfLabel): the object whose label is edited, and its own undo
// steps, which the attribute toolbar records when it changes the label's attributes.
class IOMGrfLabel : public virtual IOperatingMode {
public:
  virtual Ref<IGrfObject> FetchGrfObject() = 0;
  virtual void Memory(const std::string& Caption) = 0;
};

}  // namespace korvi
