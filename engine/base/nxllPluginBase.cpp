#include "engine/base/nxllPluginBase.h"

namespace korvi {

TnxBasePluginEngine::TnxBasePluginEngine(TnxComponent* aOwner) : TnxBasePlugin(aOwner) {
  SetDisplayCategory("Plugins");
}

TnxBasePluginEngine::~TnxBasePluginEngine() {
  try {
    Close();
  } catch (...) {
  }
  if (bpeSession) bpeSession->nxcRemoveDependent(this);
}

void TnxBasePluginEngine::SetSession(TnxStateComponent* aValue) {
  if (aValue == bpeSession) return;
  scCheckInactive();
  if (bpeSession) {
    bpeSession->nxcRemoveDependent(this);
    nxcRemoveDependent(bpeSession);
  }
  bpeSession = aValue;
  if (bpeSession) {
    bpeSession->nxcAddDependent(this);
    nxcAddDependent(bpeSession);
  }
}

void TnxBasePluginEngine::scInitialize() {
  TnxBasePlugin::scInitialize();
  if (!RequiresSession()) return;
  if (!bpeSession) nxcRaise(std::string("No Session assigend"));
  if (!dynamic_cast<InxSessionRequests*>(bpeSession)) nxcRaise(std::string("The Session must support InxSessionRequests"));
}

bool TnxBasePluginEngine::scDependsOn(TnxComponent* aComponent) {
  return TnxBasePlugin::scDependsOn(aComponent) || (RequiresSession() && aComponent && aComponent == bpeSession);
}

void TnxBasePluginEngine::nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData) {
  if (aOp == nxnDestroying && aSender && aSender == bpeSession) {
    try {
      SetActive(false);
    } catch (...) {
    }
    bpeSession = nullptr;
  }
  TnxBasePlugin::nxcNotify(aSender, aOp, aData);
}

}  // namespace korvi
