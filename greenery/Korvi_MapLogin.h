#pragma once
// The greenery application's part of the program: its log-in makes the application the vector
// layer's and activates it, its log-out deactivates it and takes it away again. The program
// calls InstallKorviModule once before it starts, in place of the vector layer's own installation.

#include "layers/grf/layer/R_GrfModule.h"

namespace korvi {

class TKorviMapLogin : public TGrfMapLogin {
public:
  void Init_AppSpecifics() override;
  void Done_AppSpecifics() override;
  // The application's own commands join the GUI manager's action modules.
  void Init_MapGUI() override;
  const char* ClassName() const override { return "TKorviMapLogin"; }
};

// The vector layer's module with the greenery application's log-in.
void InstallKorviModule();

}  // namespace korvi
