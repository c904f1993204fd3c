#include "layers/network/connect/R_RdnConnect.h"

#include <algorithm>

#include "layers/network/connect/O_RdnConnect.h"
#include "layers/network/connect/Tb_RdnConnect.h"
#include "objects/I_ObjServices.h"
#include "shell/gui/MapGUI.h"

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

}  // namespace korvi
