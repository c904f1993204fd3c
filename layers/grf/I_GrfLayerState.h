#pragma once
// What the tables of graphic files ask of their neighbours beyond the object model's contracts
// (objects/I_ObjServices.h): the vector layer's active file, its selection with the clip shares,
// the layer's name of an object given by its identity and the application's way of showing a
// specif; the lock manager of the database tools; and the application server's numbering of
// synchronised files. Their owners offer them beside their own interfaces (the vector layer beside
// ILayerGRF, the database tools manager beside IDbToolsMgr, the application-server client beside
// IAsc); where one is not offered, the display values that need it stay as stored and every
// file counts as not synchronised.

#include <cstdint>
#include <functional>
#include <string>

#include "appserver/client/M_Asc.h"
#include "base/T_Common.h"
#include "layers/grf/I_SelectFile.h"
#include "rtl/Interfaces.h"

namespace korvi {

class ILockMgr;

// How the application shows the specif of an object in the lists.
enum TGrfSpecifMode : std::uint8_t { gsmHide, gsmNumber, gsmText };

// What the vector layer offers beside ILayerGRF.
class ILayerGrfState : public virtual IInterface {
public:
  virtual std::string ActiveTableName() = 0;
  // The current selection of the map, bound to the active file when it is handed out.
  virtual Ref<ISelectFile> SelectFile() = 0;
  // The user-facing name of an object of a file of the layer, given by its identity.
  virtual std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) = 0;
  virtual TGrfSpecifMode GrfSpecifMode() = 0;
  virtual std::string GrfSpecifAsText(std::int32_t Specif) = 0;
};

// What the database tools manager offers beside IDbToolsMgr.
class IDbToolsLocks : public virtual IInterface {
public:
  virtual Ref<ILockMgr> LockMgr() = 0;
};

// What the application-server client offers beside IAsc for files that the server synchronises
// between databases: whether a table takes part, whether it may be written now, and numbers that
// the server issues per key (so that two databases never give one number twice).
class IAscSyncNumbers : public virtual IInterface {
public:
  // False when the request failed (ErrorText says why); Exists tells whether the table is synchronised.
  virtual bool SyncTableExists(const std::string& DatabaseName, const std::string& TableName, bool& Exists,
                               std::string& ErrorText) = 0;
  virtual bool SyncTableAccess(const std::string& DatabaseName, const std::string& TableName, bool Control,
                               std::string& ErrorText) = 0;
  // Count numbers from at least Min under Key; false with the server's message in ErrorText.
  virtual bool SyncUniqueNumber(const std::string& DatabaseName, const std::string& Key, std::int32_t Min,
                                int Count, std::int32_t& Number, std::string& ErrorText) = 0;
  // smOffline: a client without a connection to the numbering server, which draws random
  // negative numbers instead.
  virtual TSyncKeyMode SyncKeyMode() = 0;
};

// The vector layer's state, the database tools' lock manager and the server's numbering, each
// from the registry of the thread's slot; none when it is not offered.
Ref<ILayerGrfState> GrfLayerState();
Ref<ILockMgr> GrfLockMgr();
Ref<IAscSyncNumbers> GrfSyncNumbers();

// The lock column of an object: "dočasný" for a temporary lock; for a permanent one its owner
// ("vlastní" for the active user, else the user's name) and its description joined by ": ".
// False when there is no lock or no lock manager: the value then stays as it is.
bool GrfLockText(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                 std::string& Text);

}  // namespace korvi
