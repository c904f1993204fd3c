#pragma once
// The base of the engine's plug-ins: state components that serve a session.

#include <cstdint>

#include "engine/base/nxllStateComponent.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxPluginException, EnxStateComponentException)
KORVI_NX_EXCEPTION(EnxPluginEngineException, EnxPluginException)

// What a session offers to the plug-ins that need one.
class InxSessionRequests {
public:
  virtual ~InxSessionRequests() = default;
};

class TnxBasePlugin : public TnxStateComponent {
  KORVI_NX_CLASS(TnxBasePlugin, TnxStateComponent)
  KORVI_NX_COMPONENT_EXCEPTION(EnxPluginException)
public:
  using TnxStateComponent::TnxStateComponent;
};

class TnxBasePluginEngine : public TnxBasePlugin {
  KORVI_NX_CLASS(TnxBasePluginEngine, TnxBasePlugin)
  KORVI_NX_COMPONENT_EXCEPTION(EnxPluginEngineException)
public:
  explicit TnxBasePluginEngine(TnxComponent* aOwner = nullptr);
  ~TnxBasePluginEngine() override;
  // Whether the engine needs a session (false in the base).
  virtual bool RequiresSession() const { return false; }
  TnxStateComponent* Session() const { return bpeSession; }
  // The component must be inactive; it stops depending on the old session and depends on the new.
  virtual void SetSession(TnxStateComponent* aValue);
  std::uint32_t Timeout() const { return bpeTimeout; }
  void SetTimeout(std::uint32_t aValue) { bpeTimeout = aValue; }

  void scInitialize() override;
  bool scDependsOn(TnxComponent* aComponent) override;
  void nxcNotify(TnxComponent* aSender, TnxNotifyOp aOp, void* aData) override;

private:
  TnxStateComponent* bpeSession = nullptr;
  std::uint32_t bpeTimeout = 0;
};

}  // namespace korvi
