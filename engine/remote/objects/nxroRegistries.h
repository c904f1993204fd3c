#pragma once
// The process-wide factory registries of the remoting framework: class factories (which create the
// objects a client may ask for by class ID), class stub and class proxy factories, interface stub
// and interface proxy factories. A registration lives exactly as long as the control it returned;
// stub and proxy registrations are shaped by their controls (for a class, an interface, a class and
// interface pair, or generically, at a level from -5 to 5), and a client and a server agree on a
// factory pair by exchanging its one ID: the client lists the IDs it can use in preference order,
// the server picks the first it has.
//
// Only what is registered in the process can be created or called: an unknown ID is refused with
// CO_E_OBJNOTREG and nothing is ever looked up elsewhere or loaded.

#include <cstdint>

#include "engine/remote/objects/nxroBase.h"

namespace korvi {

class InxClassStub;
class InxClassProxy;
class InxInterfaceStub;
class InxInterfaceProxy;
class InxChannelEntrance;

constexpr std::int8_t nxMinLevel = -5;
constexpr std::int8_t nxMaxLevel = 5;

class InxClassActivator : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{2AF05701-C1AB-4259-BE37-571285940A81}");
  virtual TnxHResult CreateInstance(const TGUID& aClassID, const Ref<IInterface>& aOuter, const TGUID& aInterfaceID,
                                    Ref<IInterface>& aInterface) = 0;
};

class InxClassFactory : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{4470B7A4-7E67-4013-ACDC-2C59E479141D}");
  virtual TnxHResult CreateInstance(const Ref<IInterface>& aOuter, const TGUID& aInterfaceID,
                                    Ref<IInterface>& aInterface) = 0;
};

// The optional companion of a class factory that NotifyClassFactories calls.
class InxClassFactoryNotify : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{9642CAEA-DC51-40F5-AE1F-FD3A7EE6E2AB}");
  virtual TnxHResult Notify() = 0;
};

class InxFactoryControl : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{5D181EA6-888A-4314-AB3A-0F496854CD69}");
  virtual TnxHResult Revoke() = 0;
};

class InxClassFactoryControl : public InxFactoryControl {
public:
  static constexpr TGUID IID = nxGuid("{CA98630F-A76E-41C9-B384-A675D2E0CBFA}");
  virtual TnxHResult NotifyClassFactory() = 0;
};

class InxClassFactoryRegistry : public InxClassActivator {
public:
  static constexpr TGUID IID = nxGuid("{54F6F091-45F0-4E16-8788-170EA7385BA4}");
  virtual TnxHResult RegisterClassFactory(const TGUID& aClassID, const Ref<InxClassFactory>& aClassFactory,
                                          Ref<InxClassFactoryControl>& aControl) = 0;
  virtual TnxHResult NotifyClassFactories() = 0;
};

class InxClassStubFactory : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{75522482-ED0E-4947-99CA-A644BBA6E4CB}");
  virtual TnxHResult AcceptsClass(const TGUID& aClassID) = 0;
  virtual TnxHResult GetClassStub(const TGUID& aClassID, const Ref<IInterface>& aObject,
                                  Ref<InxClassStub>& aClassStub) = 0;
  virtual TnxHResult ResolveInstance(const TGUID& aInstanceID, Ref<InxClassStub>& aClassStub) = 0;
  virtual TnxHResult FindClassStub(const Ref<IInterface>& aObject, Ref<InxClassStub>& aClassStub) = 0;
};

// Controls of class-level factories (class stubs and class proxies).
class InxClassLevelControl : public InxFactoryControl {
public:
  virtual TnxHResult RegisterForClass(std::int8_t aLevel, const TGUID& aClassID) = 0;
  virtual TnxHResult RegisterGeneric(std::int8_t aLevel) = 0;
};
using InxClassStubFactoryControl = InxClassLevelControl;
using InxClassProxyFactoryControl = InxClassLevelControl;

// Controls of interface-level factories (interface stubs and interface proxies).
class InxInterfaceLevelControl : public InxFactoryControl {
public:
  virtual TnxHResult RegisterForClassInterface(std::int8_t aLevel, const TGUID& aClassID,
                                               const TGUID& aInterfaceID) = 0;
  virtual TnxHResult RegisterForClass(std::int8_t aLevel, const TGUID& aClassID) = 0;
  virtual TnxHResult RegisterForInterface(std::int8_t aLevel, const TGUID& aInterfaceID) = 0;
  virtual TnxHResult RegisterGeneric(std::int8_t aLevel) = 0;
};
using InxInterfaceStubFactoryControl = InxInterfaceLevelControl;
using InxInterfaceProxyFactoryControl = InxInterfaceLevelControl;

class InxClassStubFactoryRegistry : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{2BA981C0-FA02-45B8-AA8C-6EBF7CA614E4}");
  virtual TnxHResult RegisterClassStubFactory(const TGUID& aID, const Ref<InxClassStubFactory>& aFactory,
                                              Ref<InxClassStubFactoryControl>& aControl) = 0;
  virtual TnxHResult GetClassStubIDs(const TGUID& aClassID, TGUID* aIDs, std::int32_t aCapacity,
                                     std::int32_t& aCount) = 0;
  virtual TnxHResult SelectClassStubID(const TGUID& aClassID, const TGUID* aCandidates, std::int32_t aCount,
                                       TGUID& aChosen) = 0;
  virtual TnxHResult CreateClassStub(const TGUID& aClassStubID, const TGUID& aClassID, const Ref<IInterface>& aObject,
                                     Ref<InxClassStub>& aClassStub) = 0;
  virtual TnxHResult ResolveClassStub(const TGUID& aClassStubID, const TGUID& aInstanceID,
                                      Ref<InxClassStub>& aClassStub) = 0;
  virtual TnxHResult FindClassStub(const Ref<IInterface>& aObject, Ref<InxClassStub>& aClassStub) = 0;
};

class InxClassProxyFactory : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{DC2AC823-39F6-4F59-9A34-B445514E49A3}");
  virtual TnxHResult AcceptsClass(const TGUID& aClassID) = 0;
  virtual TnxHResult GetClassProxy(const Ref<IInterface>& aOuter, const Ref<InxChannelEntrance>& aChannel,
                                   const TGUID& aClassID, const TnxRoutingPath& aPath, TnxReader& aReader,
                                   Ref<InxClassProxy>& aClassProxy) = 0;
};

class InxClassProxyFactoryRegistry : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{0DEF7E99-20F9-4179-B358-FDDB02B10777}");
  virtual TnxHResult RegisterClassProxyFactory(const TGUID& aID, const Ref<InxClassProxyFactory>& aFactory,
                                               Ref<InxClassProxyFactoryControl>& aControl) = 0;
  virtual TnxHResult GetClassProxyIDs(const TGUID& aClassID, TGUID* aIDs, std::int32_t aCapacity,
                                      std::int32_t& aCount) = 0;
  virtual TnxHResult CreateClassProxy(const Ref<IInterface>& aOuter, const TGUID& aClassProxyID,
                                      const Ref<InxChannelEntrance>& aChannel, const TGUID& aClassID,
                                      const TnxRoutingPath& aPath, TnxReader& aReader,
                                      Ref<InxClassProxy>& aClassProxy) = 0;
};

class InxInterfaceStubFactory : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{98307AA5-9CB6-472E-A0E9-BFC2BEBEC840}");
  virtual TnxHResult AcceptsInterface(const TGUID& aClassID, const TGUID& aInterfaceID) = 0;
  virtual TnxHResult CreateInterfaceStub(const TGUID& aClassID, const TGUID& aInterfaceID,
                                         const Ref<IInterface>& aObject, Ref<InxInterfaceStub>& aInterfaceStub) = 0;
};

class InxInterfaceStubFactoryRegistry : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{2E88AFBF-2F7B-4685-B16B-06E48FA54CEC}");
  virtual TnxHResult RegisterInterfaceStubFactory(const TGUID& aID, const Ref<InxInterfaceStubFactory>& aFactory,
                                                  Ref<InxInterfaceStubFactoryControl>& aControl) = 0;
  virtual TnxHResult GetInterfaceStubIDs(const TGUID& aClassID, const TGUID& aInterfaceID, TGUID* aIDs,
                                         std::int32_t aCapacity, std::int32_t& aCount) = 0;
  virtual TnxHResult SelectInterfaceStubID(const TGUID& aClassID, const TGUID& aInterfaceID,
                                           const TGUID* aCandidates, std::int32_t aCount, TGUID& aChosen) = 0;
  virtual TnxHResult CreateInterfaceStub(const TGUID& aInterfaceStubID, const TGUID& aClassID,
                                         const TGUID& aInterfaceID, const Ref<IInterface>& aObject,
                                         Ref<InxInterfaceStub>& aInterfaceStub) = 0;
};

class InxInterfaceProxyFactory : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{4C90607B-C41A-40E4-AE93-6A4AF3C57DA4}");
  virtual TnxHResult AcceptsInterface(const TGUID& aClassID, const TGUID& aInterfaceID) = 0;
  virtual TnxHResult CreateInterfaceProxy(const TGUID& aClassID, const TGUID& aInterfaceID,
                                          const TGUID& aInterfaceStubID, InxClassProxy* aClassProxy,
                                          TnxReader& aReader, Ref<InxInterfaceProxy>& aInterfaceProxy) = 0;
};

class InxInterfaceProxyFactoryRegistry : public virtual IInterface {
public:
  static constexpr TGUID IID = nxGuid("{2684775A-9297-48BE-8ADB-BC01192337A6}");
  virtual TnxHResult RegisterInterfaceProxyFactory(const TGUID& aID, const Ref<InxInterfaceProxyFactory>& aFactory,
                                                   Ref<InxInterfaceProxyFactoryControl>& aControl) = 0;
  virtual TnxHResult GetInterfaceProxyIDs(const TGUID& aClassID, const TGUID& aInterfaceID, TGUID* aIDs,
                                          std::int32_t aCapacity, std::int32_t& aCount) = 0;
  virtual TnxHResult CreateInterfaceProxy(const TGUID& aInterfaceStubID, const TGUID& aClassID,
                                          const TGUID& aInterfaceID, InxClassProxy* aClassProxy, TnxReader& aReader,
                                          Ref<InxInterfaceProxy>& aInterfaceProxy) = 0;
};

// The process-wide registries, made on first use.
Ref<InxClassFactoryRegistry> GetClassFactoryRegistry();
Ref<InxClassStubFactoryRegistry> GetClassStubFactoryRegistry();
Ref<InxClassProxyFactoryRegistry> GetClassProxyFactoryRegistry();
Ref<InxInterfaceStubFactoryRegistry> GetInterfaceStubFactoryRegistry();
Ref<InxInterfaceProxyFactoryRegistry> GetInterfaceProxyFactoryRegistry();

// New registries of their own (tests of the registration rules use them beside the process's).
Ref<InxClassFactoryRegistry> nxNewClassFactoryRegistry();
Ref<InxClassStubFactoryRegistry> nxNewClassStubFactoryRegistry();
Ref<InxClassProxyFactoryRegistry> nxNewClassProxyFactoryRegistry();
Ref<InxInterfaceStubFactoryRegistry> nxNewInterfaceStubFactoryRegistry();
Ref<InxInterfaceProxyFactoryRegistry> nxNewInterfaceProxyFactoryRegistry();

// Lets the server engines of the process create instances by the name "<Registry>" through the
// process's class factory registry (done when the program starts).
void nxInstallRegistryHooks();

// Cuts the remote clients off an object that is going away: its class stub is disconnected.
TnxHResult DisconnectRemoteObject(const Ref<IInterface>& aObject);

// Registers a class factory made from a function under a class ID of the process registry; the
// registration lives as long as the control.
TnxHResult nxRegisterClass(const TGUID& aClassID,
                           std::function<TnxHResult(const Ref<IInterface>& aOuter, const TGUID& aInterfaceID,
                                                    Ref<IInterface>& aInterface)>
                               aCreate,
                           Ref<InxClassFactoryControl>& aControl);

}  // namespace korvi
