#pragma once
// The change archive: every change of map objects and records made between the outermost
// MemoryBegin and MemoryEnd is one step. Each step is one action per database in "Archive_Act"
// (written at the start with its lock set, completed at the end) and its changed records in
// "Archive_Db" (written as they come), the records before and after in their record XML. Undo
// writes the records before back in one transaction and archives that reversal as an action of
// its own; redo undoes the reversal.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/I_CfgServices.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_ArchiveFile.h"

namespace korvi {

// The application module of the change archive.
constexpr int AppModuleArchive = 1;

// The settings of the archive ("Environment\Archive").
struct TArchiveCfg {
  // How many steps can be undone.
  std::int32_t UndoDepth = 20;
};
constexpr std::int32_t ArchiveUndoDepthMax = 1000;

// The caption of an action a killed process left unfinished.
inline constexpr const char* ArchiveUnfinishedAction = "nedokončená akce";
// What the caption of an archived reversal puts before the step's caption: of an undo, of a redo.
inline constexpr std::string_view ArchiveUndoPrefix = "Zpět: ";
inline constexpr std::string_view ArchiveRedoPrefix = "Znovu: ";

// Closes the archive's tables it holds when it goes, on every way out: a table file let go
// open writes a warning into the log, and every step opened two tables of each database.
class TArchiveFilesClose {
public:
  TArchiveFilesClose() = default;
  TArchiveFilesClose(const TArchiveFilesClose&) = delete;
  TArchiveFilesClose& operator=(const TArchiveFilesClose&) = delete;
  ~TArchiveFilesClose() { CloseAll(); }
  void Add(const Ref<IjivFile>& File) {
    if (File) FFiles.push_back(File);
  }
  void CloseAll() {
    for (const Ref<IjivFile>& f : FFiles) try {
        f->Close();
      } catch (...) {
      }
    FFiles.clear();
  }

private:
  std::vector<Ref<IjivFile>> FFiles;
};

// Gives the action to the application before it is undone or redone; false stops the step.
using TAcceptArchiveAction = std::function<bool(const TArchiveActRec& Act)>;
// The password of a table, from where the program keeps the passwords of its tables (the
// configuration of the attached files); empty when it keeps none.
using TArchiveTablePassword = std::function<std::string(const std::string& Database, const std::string& Table)>;

// What a table's own library does to a record the archive writes back into a table of its file
// type: it sets the fields the table derives from others (the band of a graphic file's extent),
// which a text archived before the table had them lacks, so that no reader that relies on them
// misses the row; and it learns of every row written back or removed, for what it keeps beside
// the rows (a graphic file's summary with its counts of objects). For a row of a graphic object it
// tells the extent the row holds, which widens the area of the step's action.
struct TArchiveRecordRule {
  std::function<void(IjivTable& Table, void* Rec)> Prepare;
  // Added: the row is new (an undone deletion), else it replaced the one of its key.
  std::function<void(IjivTable& Table, const void* Rec, bool Added)> Written;
  // The object's extent in thousandths of a metre; false for a row without one.
  std::function<bool(IjivTable& Table, const void* Rec, TMapRectI& Rect)> Extent;
  // The row as it stood before it was removed (an undone creation, a redone deletion).
  std::function<void(IjivTable& Table, const void* Rec)> Removed;
};
// Sets the rule of a file type; an empty rule removes it. The library of the table sets it.
void SetArchiveRecordRule(TjivFileType FileType, TArchiveRecordRule Rule);

// A row an undo or a redo wrote back or removed.
struct TArchiveReplayedRow {
  std::string Database;
  std::string TableName;
  TGrfIdt Idt;
};
// Told after an undo or a redo is committed, with every row it changed.
// What a library keeps derived from a table's rows outside the archive (an area layer's code list
// and drawing beside its objects) is put in line with the rows there. A listener records no step
// of its own: a step made by it would empty the list of steps to redo.
using TArchiveReplayListener = std::function<void(const std::vector<TArchiveReplayedRow>& Rows)>;
// Adds a listener; its key removes it.
int AddArchiveReplayListener(TArchiveReplayListener Listener);
void RemoveArchiveReplayListener(int Key);

class TArchiveMgr : public virtual IArchiveMgr, public virtual ICfgParticipant, public virtual TInterfacedObject {
public:
  TArchiveMgr();
  ~TArchiveMgr() override;

  void Activate() override;
  void Deactivate() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;

  void LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string& Section) override;
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string& Section,
                             const std::string& Description) override;
  static void ConfigurationActivated(ICfgUniFrame* UniFrame);

  using IArchiveMgr::MemoryBegin;
  void MemoryBegin(const std::string& Caption, const std::vector<std::string>& DatabaseNames, std::uint32_t User,
                   TDateTime StartTime) override;
  void MemoryEnd() override;
  void MemoryObj(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, const std::string& ObjectName,
                 const void* OldRec, const void* NewRec) override;
  void MemoryDb(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, const void* OldRec,
                const void* NewRec) override;
  void MemoryDbArray(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, const void* OldRecs, int OldCount,
                     const void* NewRecs, int NewCount) override;
  void MemoryObjInfo(const std::string& DatabaseName, const std::string& ObjectName, const TMapRectF& Rect) override;
  void MemoryStreet(const std::string& DatabaseName, std::int32_t Street) override;
  void MemoryMark() override;
  void MemoryBackToMark() override;

  bool CanUndo() override;
  bool CanRedo() override;
  std::string UndoCaption() override;
  std::string RedoCaption() override;
  bool Undo() override;
  bool Redo() override;

  const TArchiveCfg& Cfg() const { return FCfg; }
  void SetUndoDepth(std::int32_t Value);
  // The reason the last undo or redo was refused (shown to the user as well).
  const std::string& LastError() const { return FLastError; }
  // The depth of open steps.
  int Depth() const { return FDepth; }

  TAcceptArchiveAction OnAcceptArchiveAction;
  // Asked for the password of a table that undo or redo must open and that does not open with
  // the password this run recorded with its change (or without one): after a new start the
  // archive knows none, since it never stores a password. The program sets it.
  TArchiveTablePassword OnTablePassword;

  // The archive tables' names in a database.
  static constexpr const char* ActTableName = "Archive_Act";
  static constexpr const char* DbTableName = "Archive_Db";

private:
  // The action of the open step in one database.
  struct TAction {
    std::string Database;
    Ref<IArchiveActFile> Acts;
    Ref<IArchiveDbFile> Recs;
    TArchiveActRec Rec;
    std::int32_t NextId = 1;
    bool Touched = false;  // an object was named without a change of its records
    bool HasRect = false;  // Rec.Rect holds the area of an object
    // MemoryMark's place.
    std::int32_t MarkId = 1;
    std::int32_t MarkGrf = 0, MarkDb = 0;
    // Records of a replay not yet written: a reversal is written in batches.
    std::vector<TArchiveDbRec> Pending;
    // A write of the action or of its records failed (a replay then refuses the whole step).
    bool Failed = false;
  };
  // A step that can be undone or redone: its caption and its actions (database, GroupId).
  struct TStep {
    std::string Caption;
    std::vector<std::pair<std::string, std::int32_t>> Actions;
    // The reversal's actions in databases where the step is replayed already: a later database
    // refused its commit and the committed ones could not be put back. The replay of the rest
    // completes the reversal with them.
    std::vector<std::pair<std::string, std::int32_t>> Reversed;
  };
  // One archived record as read back. Its two texts are held by reference with a count of its
  // own, so that the reversal archives the very same texts without copying or encoding them.
  struct TArchivedRec {
    std::string TableName;
    TGrfIdt Idt;
    bool GrfObject = false;
    TArchiveState State = asNone;
    TjivRefSlot OldRec, NewRec;
    TArchivedRec() = default;
    TArchivedRec(TArchivedRec&& Other) noexcept;
    TArchivedRec& operator=(TArchivedRec&&) = delete;
    ~TArchivedRec();
  };
  enum TStepKind : std::uint8_t { skNormal, skUndo, skRedo };

  bool Recording() const { return FDepth > 0 && FRecording; }
  TAction* ActionOf(const std::string& Database, bool Open);
  void Record(const Ref<IjivDataSource>& Table, const TGrfIdt& Idt, bool GrfObject, const std::string& ObjectName,
              const void* OldRec, const void* NewRec);
  // Widens the area of the action by an object's extent (thousandths of a metre).
  static void Widen(TAction& A, const TMapRectI& Rect);
  void RecordText(TAction& A, const std::string& TableName, const TGrfIdt& Idt, bool GrfObject,
                  TArchiveState State, const std::string& OldRec, const std::string& NewRec, bool Defer = false);
  // Archives the reversal of R (its texts swapped, its state reversed) in the open replay.
  void RecordReversal(TAction& A, const TArchivedRec& R);
  void AddArchived(TAction& A, TArchiveDbRec& R, const std::string& TableName, bool GrfObject, bool Defer);
  void FlushPending(TAction& A);
  // Closes the open step's tables and forgets its actions.
  void DropActions();
  // Completes the open step's actions; false when a write of one of them failed.
  bool CloseStep();
  bool Replay(std::deque<TStep>& From, std::deque<TStep>& To, TStepKind Kind);
  bool Refuse(const std::string& Text);
  void LoadHistory();
  // One of the user's archived actions as the history is rebuilt from them.
  struct TLoadedAction {
    std::int32_t GroupId;
    std::string Caption;  // the step's own caption (a reversal's without its prefix)
    TStepKind Kind;       // the action is the step, its undo or its redo
  };
  // Replays the user's actions (oldest first) on empty lists as the user's undo and redo made
  // them; false when the result may depend on older actions.
  bool RebuildHistory(const std::vector<TLoadedAction>& Actions, const std::string& Database);
  Ref<IjivSession> Session();
  std::string AppName();
  std::uint32_t AppOwner();

  TArchiveCfg FCfg;
  bool FActive = false;
  int FDepth = 0;
  bool FRecording = false;
  TStepKind FStepKind = skNormal;
  std::string FCaption;
  std::string FStepCaption;  // the caption kept for the undo list (the original step's)
  std::uint32_t FUser = 0;
  TDateTime FStartTime = 0;
  std::vector<std::string> FDatabases;
  std::vector<TAction> FActions;
  std::deque<TStep> FUndo, FRedo;
  // The passwords of the tables recorded in this run, by "database\table" in upper case: undo
  // opens them again (the archive never stores a password; OnTablePassword gives the rest).
  std::map<std::string, std::string> FPasswords;
  std::string FLastError;
};

}  // namespace korvi
