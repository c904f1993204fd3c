#pragma once
// The cross test of a document store and its link table: links to missing documents or missing
// map objects, documents of a topic that is gone, documents of the same content, documents linked
// to nothing, documents whose content does not read back, parts without a head. Each run lists,
// selects or repairs what the switched-on tests of one kind find; the dialog shows the lines.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/R_Log.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"

namespace korvi {

// The enumerators live in a namespace of their own: the cross test of graphics and databases
// has action and result enumerators of the same names. Users of this header say
// "using namespace doccross;".
namespace doccross {
enum TDocTestType : std::uint8_t { ttDocLink, ttDocSite, ttDocPart };
enum TDocTestActionType : std::uint8_t { taList, taRepair, taDelete };
enum TDocTestResultType : std::uint8_t { trOk, trList, trRepair, trDelete };
// What a run does with its findings: only lists them, selects the documents, or repairs.
enum TDocTestMode : std::uint8_t { dmList, dmSelect, dmRepair };
}  // namespace doccross
using doccross::TDocTestActionType;
using doccross::TDocTestMode;
using doccross::TDocTestResultType;
using doccross::TDocTestType;
constexpr int DocTestResultCount = 4;

// Tells whether the map object of a link exists.
using TOnExistObjectProc = std::function<bool(const TGrfIdt& Idt)>;

struct TDocCrossTest {
  TDocTestType TestType = doccross::ttDocSite;
  std::string Name;         // the key in the settings
  std::string Description;  // the caption of its check box, also in messages
  std::string Hint;         // what a repair does
  bool Use = false;
  TDocTestActionType ActionType = doccross::taList;
  bool HasRoutine = true;
};

// The text of an action as its row shows it: "-", "opravit", "smazat".
const char* DocTestActionText(TDocTestActionType Action);
// The summary's name of a result: "V pořádku", "Vyhledáno", "Opraveno", "Smazáno".
const char* DocTestResultText(TDocTestResultType Result);

class TDocCrossTester {
public:
  // Links may be absent; then the link tests are not registered and the document tests that use
  // links do what they can without them. OnExistObject may be absent (no object test).
  TDocCrossTester(Ref<TDocumentSiteFile> Site, Ref<TDocumentLinkFile> Links, TOnExistObjectProc OnExistObject);

  std::vector<TDocCrossTest>& Tests() { return FTests; }
  // The switched-on tests of a kind.
  int UsedCount(TDocTestType Type) const;
  int TestCount(TDocTestType Type) const;

  // A log line: mtWrn (a record and its findings), mtErr (a failed repair), mtInf (summary).
  std::function<void(TMsgType Kind, const std::string& Text)> OnLog;
  // Asked between records; true stops the run (lrAbort).
  std::function<bool()> Interrupted;

  // Runs the switched-on tests of one kind over all records, or, for links and documents, over
  // those of the documents Selected (when given). Counts and the new selection are the run's.
  TReadResult Run(TDocTestType Type, TDocTestMode Mode, const std::vector<std::int32_t>* Selected = nullptr);
  // The lines that close a run ("Testováno ...", the failures per test, the repairs).
  void Summary(TDocTestType Type, TDocTestMode Mode);

  int Count() const { return FCount; }
  const std::vector<int>& ErrorTestCount() const { return FErrorTestCount; }
  const std::vector<int>& ErrorResultsCount() const { return FErrorResultsCount; }
  // The documents a run in mode dmSelect found, in the order found, each once.
  const std::vector<std::int32_t>& NewSelection() const { return FNewSelection; }

private:
  TDocTestResultType TestLink(const std::string& Name, TDocumentLinkRec& Rec, std::string& ErrorText,
                              std::string& RepairText);
  TDocTestResultType TestDoc(const std::string& Name, TDocumentSiteRec& Rec, std::string& ErrorText,
                             std::string& RepairText, std::int32_t& Other);
  TDocTestResultType TestPart(const std::string& Name, const TDocumentPartRec& Rec, std::string& ErrorText,
                              std::string& RepairText);
  void Log(TMsgType Kind, const std::string& Text) {
    if (OnLog) OnLog(Kind, Text);
  }
  void Select(std::int32_t DocId);
  bool MoveDuplicateLinks(std::int32_t From, std::int32_t To);

  Ref<TDocumentSiteFile> FSite;
  Ref<TDocumentLinkFile> FLinks;
  TOnExistObjectProc FOnExistObject;
  std::vector<TDocCrossTest> FTests;
  int FCount = 0;
  std::vector<int> FErrorTestCount;
  std::vector<int> FErrorResultsCount;
  std::vector<std::int32_t> FNewSelection;
  bool FRepair = false;
};

}  // namespace korvi
