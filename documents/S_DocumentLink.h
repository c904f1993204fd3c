#pragma once
// The document links of a store of base name T: the table T + "X" says which documents belong to
// which map object. A link names the object by its identity and the document by the store's site
// name (empty for the own store) and the document's number; a document is linked to an object at
// most once.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_SharedRecords.h"
#include "dbaccess/JIV.h"

namespace korvi {

// TDocumentLink (a store and a document number) is the shared record of base/T_SharedRecords.h.

struct TDocumentLinkRec {
  TGrfIdt Idt;
  TDocumentLink Doc;
  TDateTime CreationTime = 0;
  std::uint32_t CreationUser = 0;
  TDateTime UpdateTime = 0;
  std::uint32_t UpdateUser = 0;
};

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
  // Opens (with CanCreate: creates) the link table of the store of base name TableName.
  static Ref<TDocumentLinkFile> Open(const std::string& SessionName, const std::string& DatabaseName,
                                     const std::string& TableName, const std::string& Password, bool CanCreate,
                                     TJivError& Error);

  const Ref<IjivTable>& Table() const { return FTable; }
  const std::string& LastErrorStr() const { return FLastErrorStr; }

  // Links the document to the object (stamped with the server time and the active user); false
  // when the link exists or cannot be written.
  bool AddLink(const TGrfIdt& Idt, const TDocumentLink& Doc);
  bool DeleteLink(const TGrfIdt& Idt, const TDocumentLink& Doc);
  bool Exists(const TGrfIdt& Idt, const TDocumentLink& Doc);
  // The links of one object, in the order of site and number.
  std::vector<TDocumentLinkRec> ReadLinks(const TGrfIdt& Idt);
  // The objects one document is linked to, in identity order.
  std::vector<TGrfIdt> ReadObjects(const TDocumentLink& Doc);
  // Removes every link of a document, or of an object; the count removed.
  int DeleteDocLinks(const TDocumentLink& Doc);
  int DeleteObjLinks(const TGrfIdt& Idt);
  // Gives every link of the object From to the object To (an object that changed its identity),
  // keeping their stamps of creation; false at the first link that cannot be moved (To already
  // links the same document), with the reason in LastErrorStr. The caller's transaction undoes
  // the links moved before it.
  bool MoveObjLinks(const TGrfIdt& From, const TGrfIdt& To);
  std::int32_t Count();
  void Close();

  // The link sites: written (inserted or replaced) by name, read, deleted, listed by name.
  bool WriteSite(const TDocumentLinkTableRec& Rec);
  bool ReadSite(const std::string& Name, TDocumentLinkTableRec& Rec);
  bool DeleteSite(const std::string& Name);
  std::vector<TDocumentLinkTableRec> ReadSites();
  const Ref<IjivTable>& SiteTable() const { return FSiteTable; }

private:
  std::vector<TDocumentLinkRec> ReadRange(const char* Index, const TjivValues& Prefix);
  void Archive(const TGrfIdt& Idt, const void* OldRec, const void* NewRec);

  Ref<IjivTable> FTable, FSiteTable;
  std::string FLastErrorStr;
};

}  // namespace korvi
