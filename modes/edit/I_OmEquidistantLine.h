#pragma once
// The offset-line mode (omEquidistantLine) as its starter and its toolbar reach it. The vector
// layer's command "Ekvidistanta" sets the source object the user makes offset copies of, the
// callback that receives the copy when the mode ends (Ok true when it was accepted) and whether
// the mode asks the application before it accepts; the toolbar writes the side, the distance,
// the width and the number of copies, each write one undo step of the mode.
#include <cstdint>

#include "mapview/I_OperatingMode.h"
#include "modes/edit/I_OMEdit.h"
#include "objects/T_GrfObject.h"

namespace korvi {

// The side of the source the copies lie on; the captions are EquidistantPositionCaption.
enum TEquidistantPosition : std::uint8_t { epCenter, epLeft, epRight, epLeftAndRight };
inline constexpr int EquidistantPositionCount = 4;
// "středová", "vlevo", "vpravo", "vlevo a vpravo"; "" beyond them.
const char* EquidistantPositionCaption(int Position);

class IOmEquidistantLine : public virtual IOperatingMode {
public:
  virtual Ref<IGrfObject> GetSourceObject() = 0;
  virtual void SetSourceObject(const Ref<IGrfObject>& Value) = 0;
  virtual TEquidistantPosition GetPosition() = 0;
  virtual void SetPosition(TEquidistantPosition Value) = 0;
  virtual double GetDistance() = 0;
  virtual void SetDistance(double Value) = 0;
  virtual double GetWidth() = 0;
  virtual void SetWidth(double Value) = 0;
  virtual std::uint8_t GetNumberOfCopies() = 0;
  virtual void SetNumberOfCopies(std::uint8_t Value) = 0;
  virtual TModeCallBack GetCallBack() = 0;
  virtual void SetCallBack(TModeCallBack Value) = 0;
  virtual bool GetAllowAcceptObject() = 0;
  virtual void SetAllowAcceptObject(bool Value) = 0;
};

}  // namespace korvi
