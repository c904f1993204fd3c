#include "layers/network/connect/R_RdnConnect.h"

#include <algorithm>

#include "layers/network/connect/O_RdnConnect.h"
#include "layers/network/connect/Tb_RdnConnect.h"
#include "objects/I_ObjServices.h"
#include "layers/network/road/S_LayerRdn.h"
#include "shell/gui/MapGUI.h"
#include "shell/startup/MapInterface.h"

namespace korvi {

void RegisterRdnConnect(IMapOMD* Omd, TMapGUI* Gui) {
  Ref<ILayerMgr> layers = ObjLayerMgr();
  if (!layers || !layers->Grf()) return;
  if (Omd) RegisterRdnConnectMode(*Omd);
  if (!Gui || Gui->Active()) return;
  const auto& names = Gui->RegisteredToolBars();
  if (std::find(names.begin(), names.end(), TTbRdnConnect::StaticClassName) == names.end())
    RegisterRdnConnectToolBar(*Gui);
}

void RegisterRdnConnect() {
  AddRdnLayerRegistration("omRdnConnect", [](TLayerRdn&) {
    Ref<TMapInterface> reg = MapRegistry();
    Ref<IMapOMD> omd = reg ? reg->OMD() : nullptr;
    Ref<TMapGUI> gui = reg ? reg->As<TMapGUI>(msGUI) : nullptr;
    RegisterRdnConnect(omd.get(), gui.get());
  });
}

}  // namespace korvi
