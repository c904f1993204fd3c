#pragma once
// The least of the framework's managers that the application tables, the code books and the
// record browsers call: the database manager, the application-server client (owner, name,
// server time, the databases of layers and modules, server messages), the system administration
// (active user, user names, rights) and the change archive.
//
// The central registry is the one thread-local slot of ui/I_MapInterface.h: a registry that also
// implements ITableMgrs offers these managers. Until the shell registers them every getter gives
// nothing and the callers fall back as they say (a table whose class checks the registry refuses
// to open, a display value stays the stored one, no archive step is written).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/I_SysAdmin.h"
#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "dbaccess/I_JIV.h"
#include "ui/I_MapInterface.h"

namespace korvi {

struct TArchiveDbHistoryRec;

// The layer kinds whose database the application-server client names.
enum TAscLayerType : std::uint8_t { altGrf, altDig };

// Application modules the tables and browsers ask about.
constexpr int AppModuleDocuments = 3;
constexpr int AppModuleLocks = 4;
constexpr int AppModuleReports = 12;
constexpr int AppModuleFastReports = 13;
constexpr int AppModuleCodeBook = 30;
constexpr int AppModuleTemplate = 34;

// Server message kind: the code books changed.
constexpr int AscMsgCodeBooksChanged = 14;

class IAsc : public virtual IInterface {
public:
  virtual std::uint32_t AppOwner() = 0;
  virtual std::string AppName() = 0;
  // The configuration database of the application.
  virtual std::string CfgDbName() = 0;
  virtual TDateTime ServerTime() = 0;
  // The database that holds the tables of a layer kind.
  virtual std::string GetDbProxy(TAscLayerType LayerType) = 0;
  // The database assigned to an application module, else that of the vector layer.
  virtual std::string GetAppModuleProxy(int Module) = 0;
  virtual bool GetEnabledModule(int Module) = 0;
  // The application's working rectangle.
  virtual TMapRectF WorkingRect() = 0;
  // Registers the handler of a server message kind; an empty handler removes it.
  virtual void SetReceiveMessage(int MsgKind, std::function<void()> Handler) = 0;
  // Posts a server message of the kind with no data to every client. A client without a server
  // posts nothing.
  virtual void PostMessage(int /*MsgKind*/) {}
  // Whether a table of a module's database may be read or written now (the server's
  // synchronisation of shared tables). A client without synchronisation sets no limit.
  virtual bool SyncTableAccess(int /*Module*/, const std::string& /*TableName*/, bool /*Write*/) { return true; }
  // The application file the application record names as its default (empty for none).
  virtual std::string DefaultAppTableName() { return {}; }
  // A variable of the application record (empty when it is not set).
  virtual std::string AppVariable(const std::string& /*Name*/) { return {}; }
  // The main synchronisation server's history of the objects' records in a table; false with the
  // text to show. A client without a synchronisation server has none.
  virtual bool SyncDbHistory(const std::vector<TGrfIdt>& /*Idts*/, const std::string& /*TableName*/,
                             std::vector<TArchiveDbHistoryRec>& /*Lines*/, std::string& Error) {
    Error = "Archiv hlavního synchronizačního serveru není k dispozici.";
    return false;
  }
};


class IRightsReg;

// The change archive: every change of map objects and records made between MemoryBegin and the
// outermost MemoryEnd is one step that can be undone and redone as a whole.
class IArchiveMgr : public virtual IInterface {
public:
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  // The archive has no right of its own: what may be changed is decided by the changed tables.
  virtual void RegisterRights(const Ref<IRightsReg>& Rights) = 0;

  // Opens (or nests) a step of the change archive with its Czech caption over the named
  // databases; User 0 is the active user, StartTime 0 the server's time. Nothing is recorded
  // while the application module of the archive is disabled.
  virtual void MemoryBegin(const std::string& Caption, const std::vector<std::string>& DatabaseNames,
                           std::uint32_t User, TDateTime StartTime) = 0;
  void MemoryBegin(const std::string& Caption, const std::string& DatabaseName) {
    MemoryBegin(Caption, std::vector<std::string>{DatabaseName}, 0, 0);
  }
  // Closes the innermost step; the outermost completes the step's actions.
  virtual void MemoryEnd() = 0;
  // One change of a graphic object's record.
  virtual void MemoryObj(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, const std::string& ObjectName,
                         const void* OldRec, const void* NewRec) = 0;
  // One record change of a table within the current step: no old record for an insert, no new
  // record for a delete; the null identity for tables that hold no map objects.
  virtual void MemoryDb(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, const void* OldRec,
                        const void* NewRec) = 0;
  // The rows OldRecs (OldCount record buffers one after another) replaced by NewRecs.
  virtual void MemoryDbArray(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, const void* OldRecs,
                             int OldCount, const void* NewRecs, int NewCount) = 0;
  // An object the step touched without changing its graphic form.
  virtual void MemoryObjInfo(const std::string& DatabaseName, const std::string& ObjectName,
                             const TMapRectF& Rect) = 0;
  // The step changed data of a street.
  virtual void MemoryStreet(const std::string& DatabaseName, std::int32_t Street) = 0;
  // MemoryBackToMark withdraws the changes recorded since the last MemoryMark (the caller
  // restores its tables itself).
  virtual void MemoryMark() = 0;
  virtual void MemoryBackToMark() = 0;

  virtual bool CanUndo() = 0;
  virtual bool CanRedo() = 0;
  virtual std::string UndoCaption() = 0;
  virtual std::string RedoCaption() = 0;
  // False when the step was refused (the reason has been shown) or there is none.
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;
};

class ITemplateMgr;  // the template store (dbaccess/tables/S_Template.h)

// What the vector layer's application registered of a code book.
struct TGrfAppCodeBookRec {
  std::string Name;
  std::string OldName;
  std::string Caption;
  std::int64_t MinValue = 0;
  std::int64_t MaxValue = 0;
  std::int32_t MaxLevel = 0;
  bool ReadOnly = false;
};

// The code books the vector layer's application interface registers, and the text it makes of
// an item's additional data.
class IGrfAppCodeBooks : public virtual IInterface {
public:
  virtual int CodeBookCount() = 0;
  virtual TGrfAppCodeBookRec GetCodeBook(int Index) = 0;
  // The index of the registered code book of that name (case ignored); -1 when none.
  virtual int GetCodeBookIndex(const std::string& Name) = 0;
  virtual std::string CodeBookDataText(const std::string& CodeBookName, const Ref<IStream>& Data) = 0;
};


class IRightsReg : public virtual IInterface {
public:
  // One right: key path and caption path have the same number of "\"-separated parts.
  virtual void RegisterRight(const std::string& KeyPath, const std::string& CaptionPath, TSystemGroup Group) = 0;
};

class ITableMgrs : public virtual IInterface {
public:
  virtual Ref<IjivManager> JIV() = 0;
  virtual Ref<IAsc> ASC() = 0;
  virtual Ref<ISysAdminMgr> SysAdmin() = 0;
  virtual Ref<IArchiveMgr> Archive() = 0;
  // Empty while the vector layer is not enabled.
  virtual Ref<IGrfAppCodeBooks> GrfApp() = 0;
  // The bounding rectangle of the active map window; false when no map window is active.
  virtual bool ActiveMapRect(TMapRectF& Rect) = 0;
  // The template store; empty without application module 34.
  virtual Ref<ITemplateMgr> Template() = 0;
};

// The managers of the registry in the thread's slot; empty when there is no registry or it
// offers none.
Ref<ITableMgrs> TableMgrs();
Ref<IjivManager> TablesJIV();
Ref<IAsc> TablesASC();
Ref<ISysAdminMgr> TablesSysAdmin();
Ref<IArchiveMgr> TablesArchive();
Ref<IGrfAppCodeBooks> TablesGrfApp();

// Flags of CheckTableInterfaces.
constexpr int cmiAsc = 1;
constexpr int cmiJiv = 2;

// True when the registry exists and offers the managers the flags name; otherwise logs at ERR
// the caller's name with what is missing and answers false.
bool CheckTableInterfaces(const std::string& Caller, int Flags);

// A registry that holds what it is given: the stand-in until the shell registers its own, and the
// registry of the tests.
class TTableMgrsSlots : public TMapInterfaceSlots, public virtual ITableMgrs {
public:
  // Out of line: the template store is only declared here.
  TTableMgrsSlots();
  ~TTableMgrsSlots() override;
  Ref<IjivManager> JIV() override { return FJIV; }
  Ref<IAsc> ASC() override { return FASC; }
  Ref<ISysAdminMgr> SysAdmin() override { return FSysAdmin; }
  Ref<IArchiveMgr> Archive() override { return FArchive; }
  Ref<IGrfAppCodeBooks> GrfApp() override { return FGrfApp; }
  bool ActiveMapRect(TMapRectF& Rect) override {
    if (!FHasActiveRect) return false;
    Rect = FActiveRect;
    return true;
  }
  Ref<ITemplateMgr> Template() override;
  void SetTemplate(Ref<ITemplateMgr> v);
  void SetActiveMapRect(bool Has, const TMapRectF& Rect = {}) {
    FHasActiveRect = Has;
    FActiveRect = Rect;
  }
  void SetGrfApp(Ref<IGrfAppCodeBooks> v) { FGrfApp = std::move(v); }
  void SetJIV(Ref<IjivManager> v) { FJIV = std::move(v); }
  void SetASC(Ref<IAsc> v) { FASC = std::move(v); }
  void SetSysAdmin(Ref<ISysAdminMgr> v) { FSysAdmin = std::move(v); }
  void SetArchive(Ref<IArchiveMgr> v) { FArchive = std::move(v); }

private:
  Ref<IjivManager> FJIV;
  Ref<IAsc> FASC;
  Ref<ISysAdminMgr> FSysAdmin;
  Ref<IArchiveMgr> FArchive;
  Ref<IGrfAppCodeBooks> FGrfApp;
  Ref<ITemplateMgr> FTemplate;
  bool FHasActiveRect = false;
  TMapRectF FActiveRect;
};

}  // namespace korvi
