#include "documents/R_DocRoutines.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "documents/S_DocumentSite.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// Dates less than a second apart are one moment.
int CompareDates(TDateTime A, TDateTime B) {
  if (std::fabs(A - B) < 1.0 / 86400) return 0;
  return A < B ? -1 : 1;
}

int Sign(int V) { return (V > 0) - (V < 0); }

// Store name, then number: what decides between documents equal by the key.
int CompareSiteAndNumber(const TDocumentObjectRec& A, const TDocumentObjectRec& B) {
  if (const int c = Sign(AnsiCompareStr(A.Site, B.Site))) return c;
  return A.Head.DocId == B.Head.DocId ? 0 : (A.Head.DocId < B.Head.DocId ? -1 : 1);
}

// A heap sort that only ever compares elements inside the array: the date's tolerance makes the
// order not transitive, and no comparison outcome may lead it out of bounds.
template <class Less>
void HeapSortDocs(TDocumentObjectRecs& V, Less less) {
  const std::size_t n = V.size();
  auto sift = [&](std::size_t Root, std::size_t End) {
    while (2 * Root + 1 < End) {
      std::size_t child = 2 * Root + 1;
      if (child + 1 < End && less(V[child], V[child + 1])) ++child;
      if (!less(V[Root], V[child])) return;
      std::swap(V[Root], V[child]);
      Root = child;
    }
  };
  for (std::size_t i = n / 2; i-- > 0;) sift(i, n);
  for (std::size_t end = n; end > 1; --end) {
    std::swap(V[0], V[end - 1]);
    sift(0, end - 1);
  }
}

int CompareByKey(const TDocumentObjectRec& A, const TDocumentObjectRec& B, TDocumentSortBy By) {
  switch (By) {
    case dsbTopic: return Sign(AnsiCompareStr(A.TopicName, B.TopicName));
    case dsbSourceName: return Sign(AnsiCompareStr(A.Head.SourceName, B.Head.SourceName));
    case dsbCaption: return Sign(AnsiCompareStr(A.Head.Caption, B.Head.Caption));
    case dsbType: return A.Head.DocType == B.Head.DocType ? 0 : (A.Head.DocType < B.Head.DocType ? -1 : 1);
    case dsbDate: return -CompareDates(A.Head.AcquisitionDate, B.Head.AcquisitionDate);
    case dsbDocId: break;
  }
  return 0;
}

int TopicKey(const std::string& Preferred, const std::string& Topic) {
  const std::size_t at = ("\\" + Preferred + "\\").find("\\" + Topic + "\\");
  return at == std::string::npos ? 1000 : static_cast<int>(at) + 1;
}

bool SameAsciiCase(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

void SortDocs(TDocumentObjectRecs& Docs, TDocumentSortBy SortBy) {
  HeapSortDocs(Docs, [SortBy](const TDocumentObjectRec& A, const TDocumentObjectRec& B) {
    const int c = CompareByKey(A, B, SortBy);
    return (c != 0 ? c : CompareSiteAndNumber(A, B)) < 0;
  });
}

void SortDocsByPrefferedTopic(TDocumentObjectRecs& Docs, const std::string& Topic) {
  HeapSortDocs(Docs, [&Topic](const TDocumentObjectRec& A, const TDocumentObjectRec& B) {
    const int ka = TopicKey(Topic, A.TopicName), kb = TopicKey(Topic, B.TopicName);
    if (ka != kb) return ka < kb;
    int c = -CompareDates(A.Head.AcquisitionDate, B.Head.AcquisitionDate);
    if (c == 0) c = CompareSiteAndNumber(A, B);
    return c < 0;
  });
}

std::string SuffixedTableName(const std::string& Name, const std::string& Suffix) {
  if (Name.size() >= 2 && Name.front() == '<' && Name.back() == '>')
    return Name.substr(0, Name.size() - 1) + Suffix + ">";
  return Name + Suffix;
}

TDocTopicNode* TDocTopicNode::Add(std::int32_t ChildCode, const std::string& ChildName) {
  auto node = std::make_unique<TDocTopicNode>();
  node->Code = ChildCode;
  node->Name = ChildName;
  Children.push_back(std::move(node));
  return Children.back().get();
}

void LoadTopicTree(TDocTopicNode& Root, TDocumentSiteFile* Site) {
  Root.Children.clear();
  Root.Code = 0;
  Root.Name.clear();
  if (!Site) return;
  Root.Name = "Základní téma";
  // The topics come in path order, so a parent's row comes before its children's.
  for (const TDocumentTopicRec& t : Site->ReadTopics()) {
    TDocTopicNode* at = &Root;
    std::size_t pos = 0;
    while (true) {
      const std::size_t sep = t.Name.find('\\', pos);
      if (sep == std::string::npos) {
        at->Add(t.Code, t.Name.substr(pos));
        break;
      }
      const std::string part = t.Name.substr(pos, sep - pos);
      TDocTopicNode* next = nullptr;
      for (const auto& c : at->Children)
        if (SameAsciiCase(c->Name, part)) {
          next = c.get();
          break;
        }
      at = next ? next : at->Add(0, part);
      pos = sep + 1;
    }
  }
}

bool DeleteSuffixedTables(IjivManager& Jiv, const std::string& SessionName, const std::string& DatabaseName,
                          const std::string& Name, std::initializer_list<const char*> Suffixes) {
  for (const char* suffix : Suffixes) {
    const std::string name = SuffixedTableName(Name, suffix);
    const auto start = std::chrono::steady_clock::now();
    while (Jiv.TableExists(SessionName, DatabaseName, name)) {
      if (Jiv.TableDelete(SessionName, DatabaseName, name)) break;
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(3)) return false;
    }
  }
  return true;
}

}  // namespace korvi
