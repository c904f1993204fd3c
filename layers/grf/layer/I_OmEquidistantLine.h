#pragma once
// The offset-line mode (omEquidistantLine) as the vector layer's command "Ekvidistanta" sets it
// up: the source object the user makes offset copies of, the callback that receives each copy
// (Ok true) or the end without one (Ok false), and whether the mode asks the application before
// it hands a copy over. The mode itself belongs to the map operating modes; until it is in the
// program the command finds no running mode of the kind and stops without writing anything.
#include "mapview/I_OperatingMode.h"
#include "modes/edit/I_OMEdit.h"
#include "objects/T_GrfObject.h"

namespace korvi {

class IOmEquidistantLine : public virtual IOperatingMode {
public:
  virtual Ref<IGrfObject> GetSourceObject() = 0;
  virtual void SetSourceObject(const Ref<IGrfObject>& Value) = 0;
  virtual TModeCallBack GetCallBack() = 0;
  virtual void SetCallBack(TModeCallBack Value) = 0;
  virtual bool GetAllowAcceptObject() = 0;
  virtual void SetAllowAcceptObject(bool Value) = 0;
};

}  // namespace korvi
