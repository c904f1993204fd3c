#pragma once
// What a graphic file uses of its document-link table (the table name followed by "_Doc"): the
// file attaches it when it is made and lets it go when it closes; the display values ask it for
// the documents of an object. The document store itself lives elsewhere and registers the
// factory that attaches the real table; without one a file has no document links.

#include <functional>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "rtl/Interfaces.h"

namespace korvi {

class IDocumentLinkFile : public virtual IInterface {
public:
  virtual bool AnyDoc(const TGrfIdt& Idt) = 0;
  virtual int CountDocs(const TGrfIdt& Idt) = 0;
  // The captions of the object's documents.
  virtual std::vector<std::string> DocCaptions(const TGrfIdt& Idt) = 0;
  virtual bool DeleteDocLinks(const TGrfIdt& Idt) = 0;
  // The object's links go to its new identity (the old one is gone); false when one cannot.
  virtual bool MoveDocLinks(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt) = 0;

  // The documents of an object as they travel with it when it is cut or copied (its application
  // data "Documents"): per document the store's database, table and number, never the store's
  // password. Empty when it links none. A table that keeps no links gives none.
  virtual std::string ReadClips(const TGrfIdt& Idt) {
    (void)Idt;
    return {};
  }
  // The copy NewIdt of an object links the documents OldIdt links (a link it has already stays
  // one). False when a link cannot be written; the caller's transaction undoes the others.
  virtual bool CopyDocLinks(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt) {
    (void)OldIdt;
    (void)NewIdt;
    return false;
  }
  // Links the documents of a clips text (as ReadClips gives it) to the object: those of the
  // file's own store and of the stores its link sites name. A document of another store cannot be
  // reached from the file and is named in Skipped ("database:table:number"). False when a link
  // cannot be written.
  virtual bool PasteClips(const TGrfIdt& Idt, const std::string& Clips, std::vector<std::string>& Skipped) {
    (void)Idt;
    (void)Clips;
    (void)Skipped;
    return false;
  }
};

// Attaches the document-link table of a file: session, database, password and the link table's
// name.
using TDocumentLinkAttach = std::function<Ref<IDocumentLinkFile>(
    const std::string& SessionName, const std::string& DatabaseName, const std::string& Password,
    const std::string& TableName)>;

// The factory the document store registers (an empty one removes it).
void SetDocumentLinkAttach(TDocumentLinkAttach Attach);
Ref<IDocumentLinkFile> AttachDocumentLinkFile(const std::string& SessionName, const std::string& DatabaseName,
                                              const std::string& Password, const std::string& TableName);

}  // namespace korvi
