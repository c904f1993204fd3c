#include "layers/network/connect/R_StnConnect.h"

#include <algorithm>

#include "layers/network/connect/O_StnConnect.h"
#include "layers/network/connect/Tb_StnConnect.h"
#include "layers/network/street/S_LayerStn.h"
#include "shell/gui/MapGUI.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

void RegisterStnConnect() {
  AddStnLayerRegistration("omStnConnect", [](TLayerStn&) {
    Ref<TMapInterface> reg = MapRegistry();
    if (Ref<IMapOMD> omd = reg ? reg->OMD() : nullptr) RegisterStnConnectMode(*omd);
    Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
    if (!gui || gui->Active()) return;
    const auto& names = gui->RegisteredToolBars();
    if (std::find(names.begin(), names.end(), TTbStnConnect::StaticClassName) == names.end())
      RegisterStnConnectToolBar(*gui);
  });
}

}  // namespace korvi
