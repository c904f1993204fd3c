#include "modes/edit/R_EditModes.h"

#include "mapview/I_MapViewMgrs.h"
#include "modes/edit/O_EditArc.h"
#include "modes/edit/O_EditArea.h"
#include "modes/edit/O_EditDimension.h"
#include "modes/edit/O_EditText.h"
#include "modes/edit/O_EquidistantLine.h"
#include "modes/edit/O_FollowContour.h"
#include "modes/edit/O_EditLine.h"
#include "modes/edit/O_EditGroup.h"
#include "modes/edit/O_EditPicture.h"
#include "modes/edit/O_EditPoint.h"
#include "modes/edit/O_GrfLabel.h"
#include "modes/edit/O_GrfSelect.h"
#include "modes/edit/O_GrfTran.h"

namespace korvi {

void RegisterEditModes(IMapOMD& Omd) {
  RegisterSelectMode(Omd);
  Omd.RegisterMode(omEditPoint, ModeClass<TOMEditPoint>("TOMEditPoint"));
  Omd.RegisterMode(omEditLine, ModeClass<TOMEditLine>("TOMEditLine"));
  RegisterAreaMode(Omd);
  Omd.RegisterMode(omEditDimension, ModeClass<TOMEditDimension>("TOMEditDimension"));
  // The selections' area mode belongs to the log-in's modes, but the log-in stands below the
  // editing library: the vector layer registers it with its own.
  RegisterSelectAreaMode(Omd);
  Omd.RegisterMode(omGrfLabel, ModeClass<TOMGrfLabel>("TOMGrfLabel"));
  RegisterTransformModes(Omd);
  RegisterArcModes(Omd);
  RegisterTextMode(Omd);
  RegisterPictureMode(Omd);
  RegisterGroupMode(Omd);
  // The offset line and the contour following are log-in modes that stand above the log-in (they
  // work on the editing modes' objects and lines): they come with these.
  RegisterEquidistantMode(Omd);
  RegisterFollowContourMode(Omd);
}

}  // namespace korvi
