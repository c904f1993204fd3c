#pragma once
// Reads archived record texts into the record buffers of one table. An undo reads thousands of
// them: the form the archive itself writes (the declaration, "record" and one element per field,
// nothing between them) is read straight into the record without building an XML document;
// every other form takes the document's way and is checked as ReadArchivedRecord checks it. Both
// ways give the same record.

#include <string>
#include <string_view>
#include <vector>

#include "dbaccess/I_JIV.h"

namespace korvi {

class TArchivedRecordReader {
public:
  explicit TArchivedRecordReader(Ref<IjivDataSource> Table);

  // Fills the data fields of Rec that the table does not leave alone from Text, as
  // RecordFromXML does; false with the reason in Error when the text is no record (Rec is then
  // as it was).
  bool Read(std::string_view Text, void* Rec, std::string& Error);
  // How many reads took the document's way.
  int DocumentReads() const { return FDocumentReads; }

private:
  struct TField {
    const TjivFieldInfo* Info;
    std::string Name, OldName;  // the element names, OldName empty when none
  };
  struct TElement {
    std::string_view Name;
    std::string Value;  // reused from text to text, so that a value needs no allocation
    bool Null = true;
    bool Coded = false;
  };
  // Splits the archive's own form into elements; false for any other form.
  bool Split(std::string_view Text);
  const TElement* Element(const std::string& Name) const;

  Ref<IjivDataSource> FTable;
  std::vector<TField> FFields;
  bool FDocumentOnly = false;  // a field whose element name this reader does not compare
  std::vector<TElement> FElements;
  std::size_t FCount = 0;
  int FDocumentReads = 0;
};

}  // namespace korvi
