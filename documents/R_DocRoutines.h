#pragma once
// Routines over the documents of an object and a store's topics: the orders in which the lists of
// an object's documents are shown, the tree of a store's topic paths, and the names of a store's
// companion tables.

#include <cstdint>
#include <memory>
#include <string>
#include <initializer_list>
#include <vector>

#include "base/T_SharedRecords.h"
#include "dbaccess/I_JIV.h"

namespace korvi {

class TDocumentSiteFile;

using TDocumentObjectRecs = std::vector<TDocumentObjectRec>;

// The key by which SortDocs orders documents.
enum TDocumentSortBy : std::uint8_t { dsbDocId, dsbTopic, dsbSourceName, dsbCaption, dsbType, dsbDate };

// Sorts by the key (texts ascending by the locale's collation, the type by its number, the date
// newest first with dates less than a second apart equal), then by store name (the own store,
// with the empty name, first), then by number.
void SortDocs(TDocumentObjectRecs& Docs, TDocumentSortBy SortBy);
// Documents of the preferred topic path and of its ancestors first: the key of a document is the
// position (from 1) of "\" + its topic + "\" inside "\" + Topic + "\", 1000 when it is not there;
// equal keys are ordered newest first, then by store name and number.
void SortDocsByPrefferedTopic(TDocumentObjectRecs& Docs, const std::string& Topic);

// The name of a companion table of a store (Suffix "P", "T", "X", "L"): a temporary table's name
// in angle brackets takes the suffix inside them ("<Docs>" gives "<DocsP>"), any other name at its end.
std::string SuffixedTableName(const std::string& Name, const std::string& Suffix);
// Deletes the tables of Name with each of Suffixes (SuffixedTableName) that exist, trying each for
// up to 3 ms while another holder may still be closing it; false when one stays.
bool DeleteSuffixedTables(IjivManager& Jiv, const std::string& SessionName, const std::string& DatabaseName,
                          const std::string& Name, std::initializer_list<const char*> Suffixes);

// A node of the topic tree: the root is the store ("Základní téma", code 0); every other node is
// one part of a topic path, with the code of the topic whose path ends there, or 0 where the store
// has no topic of that path.
struct TDocTopicNode {
  std::int32_t Code = 0;
  std::string Name;
  std::vector<std::unique_ptr<TDocTopicNode>> Children;

  TDocTopicNode* Add(std::int32_t ChildCode, const std::string& ChildName);
};

// Fills Root with the topics of Site (its earlier children go). Without a store the root stays
// empty (code 0, no name). Each path is walked from the root: a part other than the last joins a
// child of the same name (letters A to Z compared without regard to case, others exactly) or
// makes one of code 0; the last part is always a new child with the topic's code.
void LoadTopicTree(TDocTopicNode& Root, TDocumentSiteFile* Site);

}  // namespace korvi
