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
