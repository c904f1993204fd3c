#pragma once
// Letting go of what a server object handed out before it goes. A name path that ends at a server
// object (its "<Self>", a database's own class) answers an instance that names the object; a
// client of another process may hold such an instance through a remote object. The instances
// are kept per object, one per interface, so that when the object is destroyed each of them is
// told to the process's object-disconnect routine (the remoting lets go of the remote objects
// made of it, so their clients' next calls answer "disconnected") and then stops naming the
// object: nothing keeps a pointer to a destroyed object.

#include "engine/server/nxsrServerObjects.h"

namespace korvi {

// The process's object-disconnect routine; the remoting installs its own when it is linked in.
using TnxObjectDisconnectHook = TnxHResult (*)(IInterface* aObject);
void nxSetObjectDisconnectHook(TnxObjectDisconnectHook aHook);
TnxObjectDisconnectHook nxObjectDisconnectHook();
// Calls the routine; E_NOTIMPL while none is installed.
TnxHResult nxDisconnectObject(IInterface* aObject);

// The instance naming aObject for aInterfaceID: the same one for every request until the object
// goes, so that every remote object made of it is found again.
Ref<IInterface> nxServerObjectInstance(TnxAbstractServerObject* aObject, const TGUID& aInterfaceID);
// Disconnects and detaches every instance of aObject (its Object becomes null). The server object
// calls it before it is destroyed and from its destructor; without instances it costs an atomic
// load.
void nxDisconnectServerObject(TnxAbstractServerObject* aObject);
// Instances alive in the process (tests).
std::size_t nxServerObjectInstanceCount();

}  // namespace korvi
