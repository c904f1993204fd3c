#include "documents/R_DocCrossTest.h"

#include <algorithm>

#include "base/R_Conv.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "documents/R_DocRow.h"

namespace korvi {

using namespace docrow;
using namespace doccross;

namespace {

std::string CrossNum(std::int64_t V) { return FormatNumber(static_cast<double>(V), 0, false); }

// Swallows what it is given: reading a content only to see that it reads.
class TCrossNullStream : public TStream {
public:
  std::int64_t Read(void*, std::int64_t) override { return 0; }
  std::int64_t Write(const void*, std::int64_t Count) override {
    FSize += Count;
    return Count;
  }
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin) override { return Offset; }
  std::int64_t Size() override { return FSize; }

private:
  std::int64_t FSize = 0;
};

}  // namespace

const char* DocTestActionText(TDocTestActionType Action) {
  switch (Action) {
    case taRepair: return "opravit";
    case taDelete: return "smazat";
    default: return "-";
  }
}

const char* DocTestResultText(TDocTestResultType Result) {
  switch (Result) {
    case trList: return "Vyhledáno";
    case trRepair: return "Opraveno";
    case trDelete: return "Smazáno";
    default: return "V pořádku";
  }
}

TDocCrossTester::TDocCrossTester(Ref<TDocumentSiteFile> Site, Ref<TDocumentLinkFile> Links,
                                 TOnExistObjectProc OnExistObject)
    : FSite(std::move(Site)), FLinks(std::move(Links)), FOnExistObject(std::move(OnExistObject)) {
  auto add = [&](TDocTestType Type, const char* Name, const char* Description, const char* Hint,
                 TDocTestActionType Action) {
    TDocCrossTest t;
    t.TestType = Type;
    t.Name = Name;
    t.Description = Description;
    t.Hint = Hint;
    t.ActionType = Action;
    FTests.push_back(t);
  };
  if (FLinks) {
    add(ttDocLink, "DocXLinkExists", "Vazba s dokumenty", "Odebere vazbu na nenalezený dokument", taDelete);
    if (FOnExistObject)
      add(ttDocLink, "DocXObject", "Vazba s objekty", "Odebere vazbu na nenalezený objekt", taDelete);
  }
  add(ttDocSite, "DocTopics", "Témata dokumentů", "Přesune dokument do základního tématu", taRepair);
  add(ttDocSite, "DocDuplicity", "Duplicita dokumentů",
      "Odstraní duplicitní dokumenty (stejné CRC) tak, že sloučí odkazy a odstraní duplicitní dokument", taDelete);
  add(ttDocSite, "DocUnlinked", "Nepřipojený dokument", "Odstraní dokument, který není připojen k žádnému objektu",
      taDelete);
  add(ttDocSite, "DocCorrect", "Poškozený dokument", "Test správnosti obsahu dokumentu", taDelete);
  add(ttDocPart, "DocPIntegrity", "Integrita dokumentace", "Vymaže všechny díly dokumentace ke kterým chybí hlavička",
      taDelete);
}

int TDocCrossTester::UsedCount(TDocTestType Type) const {
  return static_cast<int>(
      std::count_if(FTests.begin(), FTests.end(), [&](const TDocCrossTest& t) { return t.TestType == Type && t.Use; }));
}

int TDocCrossTester::TestCount(TDocTestType Type) const {
  return static_cast<int>(
      std::count_if(FTests.begin(), FTests.end(), [&](const TDocCrossTest& t) { return t.TestType == Type; }));
}

void TDocCrossTester::Select(std::int32_t DocId) {
  if (std::find(FNewSelection.begin(), FNewSelection.end(), DocId) == FNewSelection.end())
    FNewSelection.push_back(DocId);
}

// --- the routines ---

TDocTestResultType TDocCrossTester::TestLink(const std::string& Name, TDocumentLinkRec& Rec, std::string& ErrorText,
                                             std::string& RepairText) {
  if (Name == "DocXLinkExists") {
    // Links into other stores are not examined.
    if (Rec.Doc.Site.empty() && !FSite->Exists(Rec.Doc.Id)) {
      ErrorText = "Dokument nenalezen";
      RepairText = "smazáno";
      return trDelete;
    }
  } else if (Name == "DocXObject") {
    if (FOnExistObject && !FOnExistObject(Rec.Idt)) {
      ErrorText = "neexistuje objekt " + Rec.Idt.ToString();
      RepairText = "smazáno";
      return trDelete;
    }
  }
  return trOk;
}

TDocTestResultType TDocCrossTester::TestDoc(const std::string& Name, TDocumentSiteRec& Rec, std::string& ErrorText,
                                            std::string& RepairText, std::int32_t& Other) {
  if (Name == "DocTopics") {
    if (Rec.Topic > 0 && !FSite->ExistsTopic(Rec.Topic)) {
      ErrorText = "téma " + std::to_string(Rec.Topic) + " nalezeno";
      RepairText = "změněno na Základní téma";
      Rec.Topic = 0;
      return trRepair;
    }
  } else if (Name == "DocDuplicity") {
    TDocumentSiteRec other;
    if (FSite->FindStoredDuplicate(Rec, other)) {
      ErrorText = "nalezen duplicitní dokument " + CrossNum(other.DocId);
      Other = other.DocId;
      // Without the link table the links cannot be moved: the document is only listed, so that
      // no object loses its document.
      if (!FLinks) return trList;
      RepairText = "odkazy přesměrovány, smazáno";
      return trDelete;
    }
  } else if (Name == "DocUnlinked") {
    // Without a link table nothing can be said about the objects.
    if (FLinks && FLinks->ReadObjects(TDocumentLink{"", Rec.DocId}).empty()) {
      ErrorText = "nenalezen žádný připojený objekt";
      RepairText = "smazáno";
      return trDelete;
    }
  } else if (Name == "DocCorrect") {
    TCrossNullStream sink;
    bool interrupted = false;
    const TReadResult r = FSite->ReadDocData(Rec.DocId, sink, [&](int, int, bool& Abort) {
      if (Interrupted && Interrupted()) Abort = interrupted = true;
    });
    if (r == lrError) {
      ErrorText = FSite->LastErrorStr();
      RepairText = "smazáno";
      return trDelete;
    }
    if (r == lrAbort) ErrorText = "Přerušeno";
  }
  return trOk;
}

TDocTestResultType TDocCrossTester::TestPart(const std::string& Name, const TDocumentPartRec& Rec,
                                             std::string& ErrorText, std::string& RepairText) {
  if (Name == "DocPIntegrity" && !FSite->Exists(Rec.DocId)) {
    ErrorText = "díl dokumentu bez hlavičky";
    RepairText = "smazáno";
    return trDelete;
  }
  return trOk;
}

bool TDocCrossTester::MoveDuplicateLinks(std::int32_t From, std::int32_t To) {
  bool ok = true;
  const TDocumentLink from{"", From}, to{"", To};
  for (const TGrfIdt& obj : FLinks->ReadObjects(from)) {
    if (FLinks->Exists(obj, to)) {
      if (!FLinks->DeleteLink(obj, from)) {
        Log(mtErr, "Chyba při odstranění duplicitní vazby v dokumentu " + obj.ToString());
        ok = false;
      }
    } else if (!FLinks->DeleteLink(obj, from) || !FLinks->AddLink(obj, to)) {
      Log(mtErr, "Chyba při přesměrování duplicitní vazby v dokumentu " + obj.ToString());
      ok = false;
    }
  }
  return ok;
}

// --- the run ---

TReadResult TDocCrossTester::Run(TDocTestType Type, TDocTestMode Mode, const std::vector<std::int32_t>* Selected) {
  FCount = 0;
  FErrorTestCount.assign(FTests.size(), 0);
  FErrorResultsCount.assign(DocTestResultCount, 0);
  FNewSelection.clear();
  FRepair = Mode == dmRepair;
  const bool select = Mode == dmSelect;

  // One record: the switched-on tests of its kind in order; the highest result counts.
  auto examine = [&](const std::string& Title, auto&& RunTest, auto&& OnFinding) {
    ++FCount;
    bool named = false;
    TDocTestResultType result = trOk;
    for (std::size_t i = 0; i < FTests.size(); ++i) {
      const TDocCrossTest& t = FTests[i];
      if (t.TestType != Type || !t.Use || !t.HasRoutine) continue;
      std::string error, repair;
      std::int32_t other = 0;
      const TDocTestResultType r = RunTest(t.Name, error, repair, other);
      if (r == trOk) continue;
      if (!named) {
        Log(mtWrn, Title);
        named = true;
      }
      ++FErrorTestCount[i];
      Log(mtWrn, FRepair && !repair.empty() ? error + " - " + repair : error);
      result = std::max(result, r);
      OnFinding(t.Name, r, other);
      if (r == trDelete) break;
    }
    return result;
  };
  auto interrupted = [&]() { return Interrupted && Interrupted(); };

  if (Type == ttDocLink) {
    if (!FLinks) return lrOK;
    std::vector<TDocumentLinkRec> links;
    const Ref<IjivTable>& t = FLinks->Table();
    t->ActivatePrimaryIndex();
    TJivFile::ReadRecords(pmNone, "", t, "", false, rdForward, [&](void* Buf) {
      TDocumentLinkRec l;
      l.Idt = TGrfIdt::Make(static_cast<TGrfKind>(AsInt(t->GetTrueValue(Buf, "Kind"))),
                            static_cast<std::uint16_t>(AsInt(t->GetTrueValue(Buf, "Level"))),
                            static_cast<std::int32_t>(AsInt(t->GetTrueValue(Buf, "Specif"))),
                            static_cast<std::int32_t>(AsInt(t->GetTrueValue(Buf, "Number"))));
      l.Doc.Site = AsText(t->GetTrueValue(Buf, "DocSite"));
      l.Doc.Id = static_cast<std::int32_t>(AsInt(t->GetTrueValue(Buf, "DocId")));
      if (!Selected || (l.Doc.Site.empty() && std::find(Selected->begin(), Selected->end(), l.Doc.Id) != Selected->end()))
        links.push_back(l);
    });
    for (TDocumentLinkRec& l : links) {
      if (interrupted()) return lrAbort;
      const std::string title = "Vazba " + l.Idt.ToString() + " x " + l.Doc.Site + ":" + std::to_string(l.Doc.Id);
      const TDocTestResultType r = examine(
          title, [&](const std::string& N, std::string& E, std::string& R, std::int32_t&) { return TestLink(N, l, E, R); },
          [](const std::string&, TDocTestResultType, std::int32_t) {});
      if (r == trOk) continue;
      if (select && l.Doc.Site.empty() && FSite->Exists(l.Doc.Id)) Select(l.Doc.Id);
      if (!FRepair) continue;
      if (r == trList) {
        ++FErrorResultsCount[trList];
      } else if (r == trDelete) {
        if (FLinks->DeleteLink(l.Idt, l.Doc)) ++FErrorResultsCount[trDelete];
        else Log(mtErr, "chyba při mazání záznamu vazby!");
      }
    }
  } else if (Type == ttDocSite) {
    std::vector<TDocumentSiteRec> heads = FSite->ReadHeads();
    if (Selected)
      heads.erase(std::remove_if(heads.begin(), heads.end(),
                                 [&](const TDocumentSiteRec& h) {
                                   return std::find(Selected->begin(), Selected->end(), h.DocId) == Selected->end();
                                 }),
                  heads.end());
    for (TDocumentSiteRec& h : heads) {
      if (interrupted()) return lrAbort;
      std::int32_t duplicateOf = 0;
      const TDocTestResultType r = examine(
          "Dokument " + CrossNum(h.DocId),
          [&](const std::string& N, std::string& E, std::string& R, std::int32_t& O) { return TestDoc(N, h, E, R, O); },
          [&](const std::string& N, TDocTestResultType, std::int32_t O) {
            if (N == "DocDuplicity") duplicateOf = O;
          });
      if (r == trOk) continue;
      if (select) Select(h.DocId);
      if (!FRepair) continue;
      if (r == trList) {
        ++FErrorResultsCount[trList];
      } else if (r == trRepair) {
        if (FSite->ModifyHead(h)) ++FErrorResultsCount[trRepair];
        else Log(mtErr, "chyba při přepisu záznamu dokumentu!");
      } else if (r == trDelete) {
        // A duplicate's objects go over to the other document before it is deleted.
        if (duplicateOf && FLinks && !MoveDuplicateLinks(h.DocId, duplicateOf)) continue;
        const TReadResult d = FSite->DeleteDocs({h.DocId}, [&](int, int, bool& Abort) { Abort = interrupted(); });
        if (d == lrOK) {
          if (FLinks && !duplicateOf) FLinks->DeleteDocLinks(TDocumentLink{"", h.DocId});
          ++FErrorResultsCount[trDelete];
        } else {
          Log(mtErr, d == lrAbort ? "mazání dokumentu přerušeno!" : "dokument nejede smazat!");
        }
      }
    }
  } else {
    const std::vector<TDocumentPartRec> parts = FSite->ReadPartKeys();
    for (const TDocumentPartRec& p : parts) {
      if (interrupted()) return lrAbort;
      const TDocTestResultType r = examine(
          "Díl dokumentu " + CrossNum(p.DocId) + "/" + std::to_string(p.Part),
          [&](const std::string& N, std::string& E, std::string& R, std::int32_t&) { return TestPart(N, p, E, R); },
          [](const std::string&, TDocTestResultType, std::int32_t) {});
      if (r == trOk || !FRepair) continue;
      if (r == trList) {
        ++FErrorResultsCount[trList];
      } else if (r == trRepair) {
        Log(mtErr, "TCrossTestDlg.DocPartRec: writting not implemented");
      } else if (r == trDelete) {
        if (FSite->DeletePart(p.DocId, p.Part)) ++FErrorResultsCount[trDelete];
        else Log(mtErr, "díl dokumentu nejede smazat!");
      }
    }
  }
  return lrOK;
}

void TDocCrossTester::Summary(TDocTestType Type, TDocTestMode Mode) {
  Log(mtInf, " ");
  const char* what = Type == ttDocLink ? " vazeb" : Type == ttDocSite ? " dokumentů" : " dílů dokumentů";
  Log(mtInf, "Testováno " + CrossNum(FCount) + what);
  bool any = false;
  for (const int c : FErrorTestCount) any = any || c > 0;
  if (!any) {
    Log(mtInf, "Nenalezena žádná chyba");
  } else {
    Log(mtInf, "Celkem chybných testů:");
    for (std::size_t i = 0; i < FTests.size() && i < FErrorTestCount.size(); ++i)
      if (FErrorTestCount[i] > 0) Log(mtWrn, FTests[i].Description + " - " + CrossNum(FErrorTestCount[i]));
  }
  if (Mode == dmSelect) {
    Log(mtInf, " ");
    Log(mtInf, "Vybráno - " + CrossNum(static_cast<std::int64_t>(FNewSelection.size())));
  }
  bool results = false;
  for (const int c : FErrorResultsCount) results = results || c > 0;
  if (results) {
    Log(mtInf, "Opravy:");
    for (int r = 0; r < DocTestResultCount; ++r)
      if (FErrorResultsCount[static_cast<std::size_t>(r)] > 0)
        Log(mtInf, std::string(DocTestResultText(static_cast<TDocTestResultType>(r))) + " - " +
                       CrossNum(FErrorResultsCount[static_cast<std::size_t>(r)]));
  }
}

}  // namespace korvi
