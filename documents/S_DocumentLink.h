#pragma once
// The document links of a store of base name T: the table T + "X" says which documents belong to
// which map object. A link names the object by its identity and the document by the store's site
// name (empty for the own store) and the document's number; a document is linked to an object at
// most once.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_SharedRecords.h"
#include "dbaccess/JIV.h"
#include "documents/R_DocContent.h"
#include "documents/R_DocRoutines.h"
#include "documents/S_DocumentSite.h"

namespace korvi {

namespace docrow {
class TDocStoreJournalledWrite;
}

// The idle timer (base/R_Timers.h), kept out of this header as the base table does.
class TTimerEx;

// TDocumentLink (a store and a document number) is the shared record of base/T_SharedRecords.h.

struct TDocumentLinkRec {
  TGrfIdt Idt;
  TDocumentLink Doc;
  TDateTime CreationTime = 0;
  std::uint32_t CreationUser = 0;
  TDateTime UpdateTime = 0;
  std::uint32_t UpdateUser = 0;
};

// A document on the clipboard: the store that holds it and its number. (The clipboard's own
// forms, shell/gui/R_Documents.h, have a TDocumentClip of the same fields; this library sits below
// them and cannot take it, and one program may hold no two classes of one name.)
struct TDocumentStoreClip {
  TJivFullName Table;
  std::int32_t Id = 0;
};

// Called with each link row.
using TDocumentLinkProc = std::function<void(const TDocumentLinkRec& Rec)>;
// Called with each readable document of an object.
using TDocumentObjectProc = std::function<void(const TDocumentObjectRec& Rec)>;

// A row of the link-site table T + "L": another store that links may name.
struct TDocumentLinkTableRec {
  std::string Name;
  std::string DatabaseName;
  std::string TableName;
  std::string Password;  // clear here; stored enciphered
};

// The stored form of a link site's password: enciphered by the base library's cipher under a key
// of the site table, with a mark in front; a stored value without the mark is a clear password of
// an older table and is read as it stands.
std::string EncodeLinkSitePassword(const std::string& SiteTable, const std::string& Password);
std::string DecodeLinkSitePassword(const std::string& SiteTable, const std::string& Stored);

extern const TjivFields DocumentLinkFields;
extern const TjivIndices DocumentLinkIndices;

class TDocumentLinkFile : public virtual TInterfacedObject {
public:
  TDocumentLinkFile();
  ~TDocumentLinkFile() override;
  TDocumentLinkFile(const TDocumentLinkFile&) = delete;
  TDocumentLinkFile& operator=(const TDocumentLinkFile&) = delete;

  // Opens (with CanCreate: creates) the link table of the store of base name TableName.
  static Ref<TDocumentLinkFile> Open(const std::string& SessionName, const std::string& DatabaseName,
                                     const std::string& TableName, const std::string& Password, bool CanCreate,
                                     TJivError& Error);

  static Ref<TDocumentLinkFile> Open(const std::string& SessionName, const TJivFullName& Table, bool CanCreate,
                                     TJivError& Error) {
    return Open(SessionName, Table.DatabaseName, Table.TableName, Table.Password, CanCreate, Error);
  }

  // Attaches to the link table of the store of base name TableName, as the store itself and the
  // tables that keep documents of their records do: nothing is opened, created, restructured or
  // converted here. The table is opened at its first use (again after Close), with its type,
  // version, record size, fields and indices tested; a table that is missing or fails a test is
  // refused then, once for the object's life: every operation gives false, 0, nothing or lrError,
  // with the reason in LastErrorStr. The link sites T + "L" are opened the same way; without them
  // the table has no link sites. The own store is opened at its first use, without creation.
  // Nothing when there is no database manager or TableName is empty.
  static Ref<TDocumentLinkFile> Attach(const std::string& SessionName, const std::string& DatabaseName,
                                       const std::string& TableName, const std::string& Password);
  static Ref<TDocumentLinkFile> Attach(const std::string& SessionName, const TJivFullName& Table) {
    return Attach(SessionName, Table.DatabaseName, Table.TableName, Table.Password);
  }
  // Whether the object was attached (rather than opened); the result of the attached table's
  // opening (jivNone before the first use and after a good one).
  bool Attached() const { return FAttached; }
  TJivError OpenResult() const { return FOpenResult; }
  // An attached table closes its tables when it has not been used for the base table's idle
  // interval (a timer of the event loop, started when an operation ends) and opens them again at
  // the next use; never while an operation runs (a progress or a question may run the event loop
  // inside one). The timer's handler, public so that tests fire it instead of waiting.
  void OnIdle();

  // The open link table; empty for an attached table before its first use, after Close and after
  // an idle close.
  const Ref<IjivTable>& Table() const { return FTable; }
  const std::string& LastErrorStr() const { return FLastErrorStr; }

  // Links the document to the object (stamped with the server time and the active user); false
  // when the link exists or cannot be written.
  bool AddLink(const TGrfIdt& Idt, const TDocumentLink& Doc);
  // The same with the stamps of History (those whose user is 0 are stamped afresh).
  bool AddLink(const TGrfIdt& Idt, const TDocumentLink& Doc, const THistoryRec& History);
  bool DeleteLink(const TGrfIdt& Idt, const TDocumentLink& Doc);
  bool Exists(const TGrfIdt& Idt, const TDocumentLink& Doc);
  // The links of one object, in the order of site and number.
  std::vector<TDocumentLinkRec> ReadLinks(const TGrfIdt& Idt);
  // The documents of one object (the links' site and number), in the same order.
  std::vector<TDocumentLink> ReadDocLinks(const TGrfIdt& Idt);
  // The objects one document is linked to, in identity order.
  std::vector<TGrfIdt> ReadObjects(const TDocumentLink& Doc);
  // Removes every link of a document, or of an object; the count removed.
  int DeleteDocLinks(const TDocumentLink& Doc);
  int DeleteObjLinks(const TGrfIdt& Idt);
  // All links of an object (DeleteDocLinks) or of a document (DeleteObjectLinks) go in one
  // journalled transaction, or none: false when a row cannot be read or deleted. The object's
  // rows are archived together under its identity, a document's rows each under its object's.
  // Nothing to delete is no failure.
  bool DeleteDocLinks(const TGrfIdt& Idt);
  bool DeleteObjectLinks(const TDocumentLink& Doc);
  // The object NewIdt gets the links of OldIdt with their stamps, in one journalled transaction;
  // a link NewIdt has already stays one. False (and nothing written) when a link cannot be
  // written. An object without links gives true.
  bool CopyDocLinks(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt);
  // MoveObjLinks in one journalled transaction of its own: every link moves or none.
  bool MoveDocLinks(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt);
  // Gives every link of the object From to the object To (an object that changed its identity),
  // keeping their stamps of creation; false at the first link that cannot be moved (To already
  // links the same document), with the reason in LastErrorStr. The caller's transaction undoes
  // the links moved before it.
  bool MoveObjLinks(const TGrfIdt& From, const TGrfIdt& To);
  std::int32_t Count();
  void Close();

  // The own store (the same base name), opened at the first call with the table's CanCreate; a
  // failed opening is remembered and not tried again (nothing then).
  Ref<TDocumentSiteFile> DocSite();
  // The store of a site: the own store for an empty site, the store a link-site row names (opened
  // at its first use in the link table's session, without creation; a failure is remembered),
  // nothing for an unknown site. The rows are read at the first call.
  Ref<TDocumentSiteFile> GetLinkSite(const std::string& Site);
  TJivFullName GetLinkSiteTableName(const std::string& Site);
  TJivError GetLinkSiteResult(const std::string& Site);
  // The head of a linked document through its site.
  bool ReadDocHead(const TDocumentLink& Doc, TDocumentSiteRec& Rec);
  // The topic path of a code in a site's store (ReadTopic there); DefaultName when the site's
  // store cannot be opened or has no such topic; empty for code 0.
  std::string ReadTopic(const std::string& Site, std::int32_t Topic, const std::string& DefaultName);

  // The readable documents of an object whose type is among DocTypes and, unless Topic is "*",
  // whose topic path in its own store is Topic ("" the root); each with its site and topic path.
  TDocumentObjectRecs ReadDocs(const TGrfIdt& Idt, TDocumentTypes DocTypes, const std::string& Topic);
  // The number of the object's links when DocTypes is all and Topic "*" (links of missing
  // documents included), else the number of ReadDocs.
  int CountDocs(const TGrfIdt& Idt, TDocumentTypes DocTypes, const std::string& Topic);
  // The DocIndex-th of ReadDocs newest first (SortDocs by date); false when there is none.
  bool LastDoc(const TGrfIdt& Idt, TDocumentTypes DocTypes, const std::string& Topic, int DocIndex,
               TDocumentObjectRec& Rec);
  // Calls Proc for every readable document of the object, with the shared progress over its
  // links (an interruption gives lrAbort). A link whose site is not open ("Úložište %s neotevřeno
  // pro dokument %s") or whose head is missing ("Dokument %s nenalezen") goes to Messages.
  TReadResult ForDocs(TProgressMode Mode, const std::string& Caption, const TGrfIdt& Idt,
                      const TDocumentObjectProc& Proc, std::vector<std::string>* Messages = nullptr);

  // Gives NewIdt in Dest the links of OldIdt here, every one to Dest's own store under the same
  // number and with its stamps, and copies each document Dest's store lacks from its site's store
  // (topic path kept). A number Dest's store holds with other content is not linked (the link
  // would show a stranger's document): it goes to Messages, as does a site that cannot be opened.
  // lrError when an own store cannot be opened or a copy fails; lrAbort when Progress says so.
  TReadResult ExportTo(TDocumentLinkFile& Dest, const TGrfIdt& OldIdt, const TGrfIdt& NewIdt,
                       std::vector<std::string>* Messages = nullptr, const TDocumentProgressProc& Progress = {});
  TReadResult ExportDocTo(TDocumentLinkFile& Dest, const TDocumentLinkRec& OldLink, const TGrfIdt& NewIdt,
                          std::vector<std::string>* Messages = nullptr);

  // Links clipped documents to the object. PasteLink answers "Připojit dokument" (csAbort,
  // csSkip, else link); a document of a store that is no link site is linked as the own store's,
  // copied there first when the own store lacks it, as PasteCopy answers "Zkopírovat dokument"
  // (csAbort, csSkip, else copy). The own store holding that number with other content is refused
  // for the clip (the link would show a stranger's document). Problems of single clips go to
  // Messages; a failed copy makes the result lrError after the other clips.
  TReadResult PasteClips(const TGrfIdt& Idt, const std::vector<TDocumentStoreClip>& Clips, int PasteLink, int PasteCopy,
                         std::vector<std::string>* Messages = nullptr, const TDocumentProgressProc& Progress = {});

  // Deletes the link table T + "X" and the link sites T + "L" (the store's tables are the store's).
  static bool TableDelete(const std::string& SessionName, const std::string& DatabaseName,
                          const std::string& TableName);

  // Every link row, with the shared progress (an interruption gives lrAbort).
  TReadResult ForLinks(TProgressMode Mode, const std::string& Caption, const TDocumentLinkProc& Proc);
  // The link rows of the objects of a selection table (Kind, Level, Specif, Number); selected
  // objects without links give no row.
  TReadResult ForLinksSel(TProgressMode Mode, const std::string& Caption, const std::string& SelectFileName,
                          const TDocumentLinkProc& Proc);
  // The own store's link rows of the documents listed in a table of numbers (a DocId column).
  TReadResult ForLinksDoc(TProgressMode Mode, const std::string& Caption, const std::string& SelectDocName,
                          const TDocumentLinkProc& Proc);
  // The object's documents as clips (their stores' full names and numbers); a link to an unknown
  // site gives an empty store name.
  std::vector<TDocumentStoreClip> ReadClips(const TGrfIdt& Idt);
  // Links several documents to one object, or one document to several objects, with fresh stamps;
  // links that exist are passed over. WriteDocLinks: true when one was written.
  bool WriteDocLinks(const TGrfIdt& Idt, const std::vector<TDocumentLink>& Docs);
  bool WriteDocLinks(const TGrfIdt& Idt, const std::string& DocSite, const std::vector<std::int32_t>& Docs);
  bool WriteObjectLinks(const TDocumentLink& Doc, const std::vector<TGrfIdt>& Idts);
  // Makes the object's documents of the own store's topic Topic exactly Docs of DocSite: the links
  // of the others in that topic go, the missing ones are written.
  bool UpdateDocLinks(const TGrfIdt& Idt, const std::string& Topic, const std::string& DocSite,
                      const std::vector<std::int32_t>& Docs);
  // Points the link (Idt, OldDoc) to NewDoc, stamping the update; false when there is no such link
  // or the object links NewDoc already.
  bool EditLink(const TGrfIdt& Idt, const TDocumentLink& OldDoc, const TDocumentLink& NewDoc);
  // Deletes the links of every object from MinIdt to MaxIdt (whole identities), without archive
  // records.
  bool Clear(const TGrfIdt& MinIdt, const TGrfIdt& MaxIdt);

  // Whether the object has a document, the document an object; the number of a document's objects.
  bool AnyDoc(const TGrfIdt& Idt);
  bool AnyObject(const TDocumentLink& Doc);
  int CountObjects(const TDocumentLink& Doc);

  // The content of a linked document through its site; ErrorMsg gets the store's reason
  // ("Úložište nenalezeno" without a store).
  TReadResult ReadDocData(const TDocumentLink& Doc, TStream& Data, std::string& ErrorMsg,
                          const TDocumentProgressProc& Progress = {});
  // Saves a linked document into a file (SaveDoc of its site's store; FileName may change).
  TReadResult Save(const TDocumentLink& Doc, std::string& FileName, int Existing);
  // Loads a file into the own store's topic TopicPath (created when missing) and links it to the
  // object; a file that leaves no document (missing, skipped) links nothing. DocId: the number.
  TReadResult Load(const TGrfIdt& Idt, const std::string& TopicPath, const std::string& Caption,
                   const std::string& FileName, const TDocumentLoadOptions& Options, std::int32_t& DocId,
                   std::vector<std::string>* Messages = nullptr);
  // Stores Data as a new document of the own store and links it; a link that cannot be written
  // takes the document away again (lrError), so no document is left unlinked.
  TReadResult Write(const TGrfIdt& Idt, const std::string& TopicPath, const std::string& Caption,
                    const std::string& SourceName, const std::string& Comment, TDocumentType DocType,
                    TDateTime AcquisitionDate, TStream& Data, std::int32_t& DocId);
  // Unlinks a document from the object and deletes it from the own store when no object links it
  // any more; a document of another site is never deleted.
  TReadResult DeleteDoc(const TGrfIdt& Idt, const TDocumentLink& Doc);
  // Unlinks every document of the object, deleting the own store's documents left without objects.
  TReadResult Delete(const TGrfIdt& Idt);
  // Gives NewIdt in Dest the link OldLink (its site and stamps kept); a document of the own store
  // that Dest's store lacks is copied there (topic path kept). A number Dest's store holds with
  // other content is refused (lrError, LastErrorStr) rather than linked.
  TReadResult CopyDocTo(TDocumentLinkFile& Dest, const TDocumentLinkRec& OldLink, const TGrfIdt& NewIdt);
  // CopyDocTo of every link of OldIdt; the first failure ends it.
  TReadResult CopyTo(TDocumentLinkFile& Dest, const TGrfIdt& OldIdt, const TGrfIdt& NewIdt);

  // The link table again (without creation); nothing when it cannot be opened.
  Ref<TDocumentLinkFile> Duplicate();
  const std::string& SessionName() const { return FSessionName; }
  const std::string& DatabaseName() const { return FDatabaseName; }
  const std::string& TableName() const { return FTableName; }

  // The link sites: written (inserted or replaced) by name, read, deleted, listed by name.
  bool WriteSite(const TDocumentLinkTableRec& Rec);
  bool ReadSite(const std::string& Name, TDocumentLinkTableRec& Rec);
  bool DeleteSite(const std::string& Name);
  std::vector<TDocumentLinkTableRec> ReadSites();
  // The link sites as the link-table editor shows them (ReadSites, in name order).
  std::vector<TDocumentLinkTableRec> ReadLinkTable() { return ReadSites(); }
  // Replaces the link sites by Sites in one journalled transaction, each removed, changed and
  // added row archived. A name given twice (letter case aside) or empty, or a row that cannot be
  // written, changes nothing and archives nothing: false with LastErrorStr.
  bool WriteLinkTable(const std::vector<TDocumentLinkTableRec>& Sites);
  const Ref<IjivTable>& SiteTable() const { return FSiteTable; }

private:
  bool EndArchivedWrite(docrow::TDocStoreJournalledWrite& Write, bool Ok);
  // Brackets every operation: the idle close waits while one runs, and starts its interval
  // when the outermost one ends.
  class TWork {
  public:
    explicit TWork(TDocumentLinkFile& F);
    ~TWork();
    TWork(const TWork&) = delete;
    TWork& operator=(const TWork&) = delete;

  private:
    TDocumentLinkFile& FFile;
  };
  void SetIdleTimer(bool Enabled);

  // The link table is open: always for an opened object, for an attached one once its table is
  // opened (at the first use, again after Close; a failed opening is remembered).
  bool Ready();
  // The link-site table is open (attached: opened like the link table, without creation).
  bool SitesReady();
  // Deletes Rows (read from the table) in one journalled transaction; false and none deleted when
  // one cannot be found or deleted. On success Deleted gets the deleted rows' record buffers, one
  // after another, each Size bytes.
  bool DeleteRows(const std::vector<TDocumentLinkRec>& Rows,
                  const std::function<void(const std::uint8_t* Old, std::size_t Size)>& Deleted);
  std::vector<TDocumentLinkRec> ReadRange(const char* Index, const TjivValues& Prefix);
  TReadResult ForQuery(const char* Operation, TProgressMode Mode, const std::string& Caption, const std::string& Sql,
                       const TDocumentLinkProc& Proc);
  void Archive(const TGrfIdt& Idt, const void* OldRec, const void* NewRec);

  struct TSiteEntry {
    Ref<TDocumentSiteFile> Store;
    TJivError Result;
    bool Tried = false;
  };
  void ReadSitesOnce();
  // The own store or a registered site holding a store of this database and table ("" for the
  // own store); false when none does.
  bool SiteOfStore(const TJivFullName& Store, std::string& Site);
  bool AddLinkRec(const TGrfIdt& Idt, const TDocumentLink& Doc, const THistoryRec* History);

  Ref<IjivTable> FTable, FSiteTable;
  Ref<IjivDatabase> FDb;  // the tables' database, whose transactions journal the writes
  std::string FLastErrorStr;
  std::string FSessionName, FDatabaseName, FTableName, FPassword;
  bool FCanCreate = false;
  bool FAttached = false;
  TJivError FOpenResult;
  bool FSitesFailed = false;
  int FInWork = 0;
  std::unique_ptr<TTimerEx> FIdleTimer;  // attached tables only
  Ref<TDocumentSiteFile> FDocFile;
  bool FDocTried = false;
  TJivError FDocResult;
  bool FSitesRead = false;
  std::map<std::string, TDocumentLinkTableRec> FSiteRows;
  std::map<std::string, TSiteEntry> FSiteCache;
};

}  // namespace korvi
