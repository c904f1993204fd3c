#pragma once
// A document store: files of any kind kept inside a database in three tables of one base name T:
// the heads (T, one row per document), the content in compressed, checksummed parts of 512 KiB
// (T + "P") and the tree of topics (T + "T"). Heads and parts are written and deleted so that a
// half-written document is never taken for a whole one: a new head has Size and Crc 0 until its
// last part is in, and a replaced content is written under a temporary number and moved under the
// real one with the new head in one transaction.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/R_DocCondition.h"
#include "base/R_Log.h"
#include "base/T_Common.h"
#include "base/T_SharedRecords.h"
#include "dbaccess/JIV.h"
#include "documents/R_DocContent.h"
#include "rtl/Stream.h"

namespace korvi {

// TDocumentSiteRec (a document's head) is the shared record of base/T_SharedRecords.h.

struct TDocumentPartRec {
  std::int32_t DocId = 0;
  std::int32_t Part = 0;
  bool Compress = false;
  std::uint32_t Crc = 0;
  std::string Data;  // the stored bytes: a zlib stream when Compress
};

struct TDocumentTopicRec {
  std::int32_t Code = 0;
  std::string Name;
};

// Called after each part with (part number, part count); setting Abort stops the operation.
using TDocumentProgressProc = std::function<void(int Step, int Count, bool& Abort)>;
// Called with each record of a batch reading.
using TDocumentSiteProc = std::function<void(const TDocumentSiteRec& Rec)>;
using TDocumentPartProc = std::function<void(const TDocumentPartRec& Rec)>;
using TDocumentTopicProc = std::function<void(const TDocumentTopicRec& Rec)>;

extern const TjivFields DocumentSiteFields;
extern const TjivIndices DocumentSiteIndices;
extern const TjivFields DocumentPartFields;
extern const TjivIndices DocumentPartIndices;
extern const TjivFields DocumentTopicFields;
extern const TjivIndices DocumentTopicIndices;
extern const TVersion DocumentSiteVersion;

// How LoadDoc answers its questions and what it refuses.
struct TDocumentLoadOptions {
  int Overwrite = 0;       // a document of the name is in the topic: csOverwrite, csSkip, csInsert, csAbort
  int AllowDuplicity = 0;  // the content is stored already: csOverwrite (take the stored), csSkip, csInsert, csAbort
  std::int64_t MaxDocumentSize = 0;                 // KiB; 0: no limit
  std::string ForbiddenTypes = "*.exe;*.com;*.bat";  // masks, compared by whole extension
};

class TDocumentLinkFile;

class TDocumentSiteFile : public virtual TInterfacedObject {
public:
  ~TDocumentSiteFile() override;
  // Opens (with CanCreate: creates) the three tables through the database manager of the
  // tables' registry; nothing and Error set when one cannot be opened; an empty name opens nothing
  // (Error jivNone).
  static Ref<TDocumentSiteFile> Open(const std::string& SessionName, const std::string& DatabaseName,
                                     const std::string& TableName, const std::string& Password, bool CanCreate,
                                     TJivError& Error);
  static Ref<TDocumentSiteFile> Open(const std::string& SessionName, const TJivFullName& Table, bool CanCreate,
                                     TJivError& Error) {
    return Open(SessionName, Table.DatabaseName, Table.TableName, Table.Password, CanCreate, Error);
  }
  static bool TableDelete(const std::string& SessionName, const std::string& DatabaseName,
                          const std::string& TableName);
  // Renames the heads, parts and topics of the store to NewName with the same suffixes. A rename
  // that fails renames back the tables renamed before it, so the store is never split between two
  // names; false then, and false when a table of the new name exists.
  static bool TableRename(const std::string& SessionName, const std::string& DatabaseName,
                          const std::string& TableName, const std::string& NewName);
  // Changes the password of the three tables; one that fails changes the others back.
  static bool ChangePassword(const std::string& SessionName, const std::string& DatabaseName,
                             const std::string& TableName, const std::string& OldPassword,
                             const std::string& NewPassword);
  // Opens the same store again, without creating it; nothing, with the opening's error in
  // LastErrorStr, when it cannot be opened.
  Ref<TDocumentSiteFile> Duplicate();

  const std::string& SessionName() const { return FSessionName; }
  const std::string& DatabaseName() const { return FDatabaseName; }
  const std::string& TableName() const { return FTableName; }
  const std::string& Password() const { return FPassword; }
  // The table whose password the store's tables share: the heads table, named as the store.
  const std::string& PasswordTableName() const { return FTableName; }
  // The store's link table (T + "X"), attached when the store opens and kept for its life; it is
  // opened at its first use, never created by the store (empty only without a database manager).
  const Ref<TDocumentLinkFile>& DocLinkFile() const { return FDocLinkFile; }
  // Database, base table name and password of the store.
  TJivFullName FullName() const { return TJivFullName::Make(FDatabaseName, FTableName, FPassword); }
  const std::string& LastErrorStr() const { return FLastErrorStr; }
  // The application that owns the store, as its heads table's information names it.
  std::string AppName() const;
  const Ref<IjivTable>& HeadTable() const { return FTable; }
  const Ref<IjivTable>& PartTable() const { return FPartTable; }
  const Ref<IjivTable>& TopicTable() const { return FTopicTable; }

  bool ReadHead(std::int32_t DocId, TDocumentSiteRec& Rec);
  bool Exists(std::int32_t DocId);
  std::int32_t Count();
  // Appends the whole content to Data, checking each part's running checksum.
  TReadResult ReadDocData(std::int32_t DocId, TStream& Data, const TDocumentProgressProc& Progress = {});
  // Stores a new document of the whole of Data under Rec.DocId.
  TReadResult WriteDoc(TDocumentSiteRec Rec, TStream& Data, const TDocumentProgressProc& Progress = {});
  // Replaces the content (and the head values) of an existing document.
  TReadResult ModifyDoc(const TDocumentSiteRec& Head, TStream& Data, const TDocumentProgressProc& Progress = {});
  // Writes the content into FileName: into a new file beside it, renamed over it when the whole
  // content is in, so that no reader ever sees a truncated file and a failed save keeps the old
  // one. Existing answers the question about an existing file: csOverwrite (but a file of the
  // document's size dated within 2 hours of its AcquisitionDate is taken as already saved),
  // csSkip, csInsert (a new random name in the folder; FileName is then set to it) or csAbort.
  // The file is dated AcquisitionDate.
  TReadResult SaveDoc(std::int32_t DocId, std::string& FileName, int Existing,
                      const TDocumentProgressProc& Progress = {});
  // Loads a file into Topic. DocId is the number of the document that now holds it (0 when
  // none: a missing file, a skipped name or duplicate). Problems with the file go to Messages.
  TReadResult LoadDoc(std::int32_t Topic, const std::string& Caption, const std::string& Comment,
                      TDateTime AcquisitionDate, const std::string& FileName, std::int32_t& DocId,
                      const TDocumentLoadOptions& Options, std::vector<std::string>* Messages = nullptr);

  // Loads the files one after the other into Topic (LoadDoc with Options); DocIds gets the number
  // of each document that now holds a file. A file whose type is not among DocTypes is passed over
  // ("Nepodporovaný typ dokumentu " + name in Messages); a file that fails goes to Messages and the
  // next one is loaded; lrAbort (an answer or Progress) ends the whole run.
  TReadResult LoadDocs(std::int32_t Topic, const std::string& Caption, const std::string& Comment,
                       TDateTime AcquisitionDate, const std::vector<std::string>& Files,
                       std::vector<std::int32_t>& DocIds, TDocumentTypes DocTypes, const TDocumentLoadOptions& Options,
                       std::vector<std::string>* Messages = nullptr, const TDocumentProgressProc& Progress = {});

  // Batch readings with the shared progress (one step a record; an interruption gives lrAbort).
  // Filter, when not empty, is a filter expression over the table's fields; one that cannot be
  // applied fails with "chyba při použítí filtru %s". Heads come in number order, parts in key
  // order, topics in path order.
  TReadResult ReadDocs(TProgressMode Mode, const std::string& Caption, const std::string& Filter,
                       const TDocumentSiteProc& Proc);
  TReadResult ReadParts(TProgressMode Mode, const std::string& Caption, const std::string& Filter,
                        const TDocumentPartProc& Proc);
  TReadResult ReadTopics(TProgressMode Mode, const std::string& Caption, const std::string& Filter,
                         const TDocumentTopicProc& Proc);
  // The heads (matching Filter, a condition of typed parts over the heads' fields) of the
  // documents of this store linked to the objects of the selection table SelectFileName (Kind,
  // Level, Specif, Number), through the store's link table.
  TReadResult ReadDocsSel(TProgressMode Mode, const std::string& Caption, const std::string& SelectFileName,
                          const TDocHeadCondition& Filter, const TDocumentSiteProc& Proc);

  // The clipboard form "QELD documents" (little-endian): a 32-bit count, then per document the
  // head in the heads table's record stream form, a 64-bit content length and the content.
  TReadResult WriteClips(const std::vector<std::int32_t>& Docs, TStream& Out);
  // Inserts the documents of such a stream into Topic (Caption, Comment and AcquisitionDate
  // replace the heads' values when given). The count stops at the bytes left; a length beyond them
  // is refused. Names become base names. A number that exists: Existing answers csOverwrite
  // (replace its content), csSkip (keep it; its number is still returned) or csAbort. A new
  // document whose content is stored already (checksum, size and bytes) is dropped for the stored
  // one. Types outside DocTypes are passed over and named in Skipped.
  TReadResult PasteDocs(std::int32_t Topic, const std::string& Caption, const std::string& Comment,
                        TDateTime AcquisitionDate, TStream& Data, std::vector<std::int32_t>& DocIds,
                        TDocumentTypes DocTypes, int Existing, std::vector<std::string>* Skipped = nullptr);
  TReadResult DeleteDocs(const std::vector<std::int32_t>& Docs, const TDocumentProgressProc& Progress = {});
  TReadResult DeleteDoc(std::int32_t Doc, const TDocumentProgressProc& Progress = {}) {
    return DeleteDocs({Doc}, Progress);
  }
  // Copies documents under their numbers into Dest with their stored parts as they are (packing
  // and checksums kept), into the topic path DestTopic there ("*": the document's own topic path
  // here). A number Dest holds already: Existing answers csSkip (it stays), csAbort (lrAbort) or
  // any other (it is overwritten: an equal head is left, the same content stored alike takes the
  // head alone, other content is written beside it and takes its place at once when whole, so that
  // an interruption or a failure leaves it as it was). Numbers missing here are passed over.
  TReadResult CopyDocsTo(TDocumentSiteFile& Dest, const std::string& DestTopic, const std::vector<std::int32_t>& Docs,
                         int Existing, const TDocumentProgressProc& Progress = {});
  TReadResult CopyDocTo(TDocumentSiteFile& Dest, const std::string& DestTopic, std::int32_t Doc, int Existing,
                        const TDocumentProgressProc& Progress = {}) {
    return CopyDocsTo(Dest, DestTopic, {Doc}, Existing, Progress);
  }
  // The head and all parts of a number go, without archive records.
  void ClearDoc(std::int32_t DocId);

  bool AddHead(const TDocumentSiteRec& Rec);
  bool ModifyHead(const TDocumentSiteRec& Rec);
  bool AddPart(const TDocumentPartRec& Part);
  bool DeletePart(std::int32_t DocId, std::int32_t Part);
  // One part by its key. A part missing here is asked of the application server when
  // SyncDownloadDocPart is set (a synchronised copy of a store); false when it stays missing.
  bool ReadPart(std::int32_t DocId, std::int32_t PartNo, TDocumentPartRec& Part);

  // The application server's download of one part into the local part table (request 4208):
  // true when the part is there now; else Status 1 or 2 (an error, Msg the server's text), 4 (the
  // server is busy: wait SyncBusyWaitMs and ask again) or another value (ask again at once).
  // Asked at most SyncMaxAttempts times for a part.
  std::function<bool(const std::string& Database, const std::string& PartTable, std::int32_t DocId,
                     std::int32_t PartNo, std::uint8_t& Status, std::string& Msg)>
      SyncDownloadDocPart;
  // Called every 100 ms while waiting for a busy server; setting Abort stops the reading.
  std::function<void(bool& Abort)> SyncWaitProc;
  int SyncBusyWaitMs = 2000;
  int SyncMaxAttempts = 20;

  std::int32_t UniqueDocId();
  std::string UniqueDocName(std::int32_t Topic, const std::string& SourceName);
  bool FindDoc(std::int32_t Topic, const std::string& SourceName, TDocumentSiteRec& Rec);
  // Another document with the same content: the same checksum and size and, compared part by
  // part, the same bytes (a checksum alone is too weak to call two files one).
  bool FindDuplicate(std::int32_t DocId, std::uint32_t Crc, std::int64_t Size, TStream& Data,
                     TDocumentSiteRec& Rec);

  // The document DocId has the same content here and in Other: heads of equal size and checksum
  // and parts stored byte for byte alike. False when either lacks it.
  bool SameContentAs(TDocumentSiteFile& Other, std::int32_t DocId);

  // Another document with the same content as the stored document Head (read part by part).
  bool FindStoredDuplicate(const TDocumentSiteRec& Head, TDocumentSiteRec& Rec);
  // Every head, in number order; the keys (DocId, Part, Compress, Crc) of every part, without data.
  std::vector<TDocumentSiteRec> ReadHeads();
  // The heads of the numbers given that exist, in the order given.
  std::vector<TDocumentSiteRec> ReadHeads(const std::vector<std::int32_t>& Docs);
  // The number of parts of all the heads together (counted in 64 bits: heads of forged sizes
  // cannot make it wrap).
  static std::int64_t PartCountTotal(const std::vector<TDocumentSiteRec>& Heads);
  std::vector<TDocumentPartRec> ReadPartKeys();

  std::int32_t WriteTopic(const std::string& Name);
  bool ExistsTopic(std::int32_t Topic);
  // A topic row of this whole path exists (the root, "", has none).
  bool ExistsTopic(const std::string& Name);
  std::string ReadTopic(std::int32_t Topic, const std::string& DefaultName);
  std::int32_t FindTopic(const std::string& Name);
  bool ModifyTopic(std::int32_t Topic, const std::string& NewName);
  bool DeleteTopic(std::int32_t Topic);
  std::vector<TDocumentTopicRec> ReadTopics();

  void Close();
  // Whether the changes of this store go into the change archive (they do unless turned off): a
  // store written outside any step, such as a store file on this computer, is turned off, so that
  // its writes are not reported as changes outside a step.
  void SetArchived(bool Archived) { FArchived = Archived; }
  bool Archived() const { return FArchived; }
  // Empties the three tables (not recorded in the change archive).
  void Clear();

  // Tests only: called inside ModifyDoc after the new parts are written under the temporary
  // number and before the old document is replaced.
  std::function<void()> OnPartsWritten;

private:
  bool ReadHeadStrict(std::int32_t DocId, TDocumentSiteRec& Rec, std::string& Why);
  bool ReadPartLocal(std::int32_t DocId, std::int32_t PartNo, TDocumentPartRec& Part);
  // A part read for its content: the head fields in Head (its Data left empty) and the stored
  // bytes in Bytes, where the record's BLOB holds them (Blob keeps them) or, from a BLOB of
  // another kind, in Own.
  struct TStoredPart {
    TDocumentPartRec Head;
    Ref<IStream> Blob;
    std::string Own;
    std::string_view Bytes;
  };
  // ReadPart without the copy of the stored bytes.
  bool ReadStoredPart(std::int32_t DocId, std::int32_t PartNo, TStoredPart& Part);
  bool ReadStoredPartLocal(std::int32_t DocId, std::int32_t PartNo, TStoredPart& Part);
  // Asks the application server to put a missing part into the local table (SyncDownloadDocPart);
  // whether it is there now. FPartError says why not.
  bool FetchPart(std::int32_t DocId, std::int32_t PartNo);
  // Makes room in Data, when it is a memory stream, for the Size bytes of a document's Parts
  // parts about to be written at its position.
  void ReserveForContent(TStream& Data, std::int32_t DocId, std::int32_t Parts, std::int64_t Size);
  bool ReadTopicRow(const std::string& Name, TDocumentTopicRec& Rec);
  void Archive(const Ref<IjivTable>& Table, std::int32_t DocId, const void* OldRec, const void* NewRec);
  void ArchiveHead(const TDocumentSiteRec* OldRec, const TDocumentSiteRec* NewRec);
  void ArchivePart(const TDocumentPartRec* OldRec, const TDocumentPartRec* NewRec);
  void ArchiveMark();
  void ArchiveBack();
  // Writes the parts of Data under DocId; false with Why on failure, Aborted when interrupted.
  bool WriteParts(std::int32_t DocId, std::int32_t ArchiveAs, TDocumentType Type, TStream& Data,
                  std::int64_t Size, std::uint32_t& Crc, const TDocumentProgressProc& Progress, int StepBase,
                  int Steps, bool& Aborted, std::string& Why, const std::string& InsertError);
  TReadResult Fail(const char* Operation, const std::string& Why, TMsgType Level);
  // The stored parts of DocId here and in Other are byte for byte the same.
  bool SameStoredParts(TDocumentSiteFile& Other, std::int32_t DocId, std::int32_t Parts);
  // The heads of the documents that can be read (the others passed over) and their parts' count.
  std::vector<TDocumentSiteRec> ReadHeadsOf(const std::vector<std::int32_t>& Docs, int& Parts);
  // Deletes the head and every part of a number inside the caller's transaction; false at the
  // first row that cannot be deleted.
  bool DeleteDocRows(std::int32_t DocId);
  // Puts the Parts parts written under the number Temp and the head Head in the place of the
  // document DocId (whose head and parts go), all in one journalled transaction; false with Why
  // (the temporary parts are removed and DocId is as it was).
  bool SwapInParts(std::int32_t DocId, std::int32_t Temp, std::int32_t Parts, const TDocumentSiteRec& Head,
                   std::string& Why);
  // The table's reason for a refused write, else the database's (a commit that failed).
  std::string WriteError(const Ref<IjivTable>& Table) const;

  std::string FSessionName, FDatabaseName, FTableName, FPassword;
  Ref<IjivDatabase> FDb;
  Ref<IjivTable> FTable, FPartTable, FTopicTable;
  Ref<TDocumentLinkFile> FDocLinkFile;
  std::string FLastErrorStr;
  bool FArchived = true;
  std::string FPartError;  // why the last ReadPart found no part
};

// --- stores of version 2.7 ---

// The old heads table kept documents per map object (Kind, Level, Specif, Number, DocId), each
// with where its content was: in the parts table, a file of a storage folder or a web address.
enum TDocumentSiteV27 : std::uint8_t { dsBlob, dsStorage, dsUrl };

extern const TjivFields DocumentSiteFieldsV27;
extern const TjivIndices DocumentSiteIndicesV27;
extern const TjivFields DocumentPartFieldsV27;
extern const TjivIndices DocumentPartIndicesV27;
extern const TVersion DocumentSiteVersionV27;

struct TDocumentConvertOptions {
  // Asks once for the folder of the documents kept in a storage folder; false: such documents
  // are skipped with a warning.
  std::function<bool(std::string& Folder)> AskStorageFolder;
  // Called after each old head with (head number, head count); setting Abort stops the
  // conversion before any table is renamed.
  TDocumentProgressProc Progress;
  // The warnings about single documents (the conversion goes on past them).
  std::vector<std::string>* Warnings = nullptr;
  // Tests only: called before each rename of the last step with its number (0 to 6); false
  // makes that rename fail.
  std::function<bool(int Step)> OnRename;
};

// Turns a store of version 2.7 (heads T, parts T + "P" keyed by object identity) into the
// layout of version 3.0 with its link table, keeping the old tables as "_V27_" + T and
// "_V27_" + T + "P". True when the store was converted or was not of version 2.7; false with
// Message (empty after an interruption). A rename that fails at the end renames back what was
// renamed before it, so the store stays whole at version 2.7.
bool ConvertDocumentStoreV27(const std::string& SessionName, const std::string& DatabaseName,
                             const std::string& TableName, const std::string& Password, std::string& Message,
                             const TDocumentConvertOptions& Options = {});
// What a conversion started by a store's opening uses (the program sets the folder question).
void SetDocumentConvertOptions(const TDocumentConvertOptions& Options);
TDocumentConvertOptions DocumentConvertOptions();

// Finishes the renames of a conversion that was killed while renaming (the "_V27_" heads exist
// beside tables still named "_V30_"), so that the store is found whole at version 3.0; true when
// there was nothing to finish or all is finished.
bool FinishDocumentStoreV27Renames(const std::string& SessionName, const std::string& DatabaseName,
                                   const std::string& TableName);

}  // namespace korvi
