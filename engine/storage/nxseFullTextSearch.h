#pragma once
// Searching by a full-text index without its stored entries: the words the index makes of one
// record (its extractors and filters, as the cursor engine reads them before it stores them) and
// the comparison under which its token index matches a searched word against them. The SQL
// CONTAINS predicate asks this of the row it looks at; nothing here writes or reads the index's
// trees or bit arrays.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllWideStrings.h"
#include "engine/base/nxsdTableDescriptors.h"

namespace korvi {

class TnxBaseFulltextTableEngine;
class TnxBaseFulltextCursorEngine;
class TnxFulltextIndexCursorEngine;
class TnxDataDictionary;

class TnxFulltextRecordWords {
public:
  // The reader of the table's full-text index of that name (letter case ignored); nullptr when the
  // table has no such index.
  static std::unique_ptr<TnxFulltextRecordWords> Open(TnxDataDictionary* aTable, const std::string& aIndexName);
  ~TnxFulltextRecordWords();

  // A BLOB field among the extracted ones: its text needs the table's cursor, which this reader
  // does not hold.
  bool ReadsBlobFields() const { return frwReadsBlobs; }
  // Filters of the token index's own, which the words of Words do not pass through.
  bool HasTokenIndexFilters() const { return frwOwnFilters; }
  // The unique words of a record of the table, sorted by the index's comparison.
  std::vector<TnxWideString> Words(const std::uint8_t* aRecord);
  // Whether aWords (as Words gives them) hold aWord, or with aPrefix a word beginning with it.
  bool Holds(const std::vector<TnxWideString>& aWords, const TnxWideString& aWord, bool aPrefix) const;

private:
  TnxFulltextRecordWords() = default;

  // A copy of the table's dictionary without the token indices' storage, so that building the
  // engines touches no file.
  std::unique_ptr<TnxDataDictionary> frwDict;
  std::unique_ptr<TnxBaseFulltextTableEngine> frwTable;
  std::unique_ptr<TnxBaseFulltextCursorEngine> frwCursor;
  TnxFulltextIndexCursorEngine* frwIndex = nullptr;
  Ref<InxWideStringComparer> frwComparer;
  Ref<InxWideStringTransformer> frwTransformer;
  bool frwReadsBlobs = false;
  bool frwOwnFilters = false;
};

}  // namespace korvi
