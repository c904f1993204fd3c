#pragma once
// The greenery application's part of the program: its log-in makes the application the vector
// layer's and activates it, its log-out deactivates it and takes it away again. The program
// calls InstallKorviModule once before it starts, in place of the vector layer's own installation.

#include <functional>

#include "layers/grf/layer/R_GrfModule.h"

namespace korvi {

class IGrfAppEnv;
class TKorviGrfAppInterface;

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

// Makes the application interface the log-in gives the vector layer: the greenery application's
// own when unset. The program never sets it; a test that walks the program through commands that
// no level of the greenery permits sets a descendant that permits them.
std::function<Ref<TKorviGrfAppInterface>(const Ref<IGrfAppEnv>& Env)>& KorviAppInterfaceClass();

}  // namespace korvi
