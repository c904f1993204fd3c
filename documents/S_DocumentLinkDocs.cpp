// The link table's work with the documents its links name: the stores of its sites, the
// documents of an object, and the moving of links with their documents into another table.

#include <algorithm>

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "base/R_Strings.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Progress.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

namespace {

std::string DocNum(std::int64_t V) { return FormatNumber(static_cast<double>(V), 0, false); }

// "site:number", the number alone for the own store.
std::string SiteAndNumber(const std::string& Site, std::int32_t Id) { return JoinWithSeparator(Site, DocNum(Id), ":"); }

void Say(std::vector<std::string>* Messages, const std::string& Text) {
  if (Messages) Messages->push_back(Text);
}

THistoryRec HistoryOf(const TDocumentLinkRec& L) {
  return THistoryRec{L.CreationTime, L.CreationUser, L.UpdateTime, L.UpdateUser};
}

}  // namespace

Ref<TDocumentSiteFile> TDocumentLinkFile::DocSite() {
  TWork work(*this);
  if (!FDocTried) {
    FDocTried = true;
    FDocFile = TDocumentSiteFile::Open(FSessionName, FDatabaseName, FTableName, FPassword, FCanCreate, FDocResult);
    if (!FDocFile) {
      if (FDocResult.Number == jivNone) FDocResult = TJivError(jivError);
      FLastErrorStr = "Chyba při otevření úložistě dokumentů " + FDatabaseName + "/" + FTableName;
      WriteLog(mtErr, "TDocumentLinkFile.DocSite: " + FLastErrorStr);
    }
  }
  return FDocFile;
}

void TDocumentLinkFile::ReadSitesOnce() {
  TWork work(*this);
  if (FSitesRead) return;
  FSitesRead = true;
  if (!SitesReady()) return;
  for (TDocumentLinkTableRec& r : ReadSites()) FSiteRows[r.Name] = std::move(r);
}

Ref<TDocumentSiteFile> TDocumentLinkFile::GetLinkSite(const std::string& Site) {
  TWork work(*this);
  if (Site.empty()) return DocSite();
  ReadSitesOnce();
  const auto row = FSiteRows.find(Site);
  if (row == FSiteRows.end()) return nullptr;
  TSiteEntry& e = FSiteCache[Site];
  if (!e.Tried) {
    e.Tried = true;
    e.Store = TDocumentSiteFile::Open(FSessionName, row->second.DatabaseName, row->second.TableName,
                                      row->second.Password, false, e.Result);
    if (!e.Store && e.Result.Number == jivNone) e.Result = TJivError(jivError);
  }
  return e.Store;
}

TJivFullName TDocumentLinkFile::GetLinkSiteTableName(const std::string& Site) {
  TWork work(*this);
  if (Site.empty()) return TJivFullName::Make(FDatabaseName, FTableName, FPassword);
  ReadSitesOnce();
  const auto row = FSiteRows.find(Site);
  if (row == FSiteRows.end()) return {};
  return TJivFullName::Make(row->second.DatabaseName, row->second.TableName, row->second.Password);
}

TJivError TDocumentLinkFile::GetLinkSiteResult(const std::string& Site) {
  TWork work(*this);
  if (Site.empty()) {
    DocSite();
    return FDocResult;
  }
  ReadSitesOnce();
  if (FSiteRows.find(Site) == FSiteRows.end()) return TJivError(jivError);
  GetLinkSite(Site);
  return FSiteCache[Site].Result;
}

bool TDocumentLinkFile::SiteOfStore(const TJivFullName& Store, std::string& Site) {
  TWork work(*this);
  auto same = [](const std::string& A, const std::string& B) { return SameText(A, B); };
  if (same(Store.DatabaseName, FDatabaseName) && same(Store.TableName, FTableName)) {
    Site.clear();
    return true;
  }
  ReadSitesOnce();
  for (const auto& [name, row] : FSiteRows)
    if (same(Store.DatabaseName, row.DatabaseName) && same(Store.TableName, row.TableName)) {
      Site = name;
      return true;
    }
  return false;
}

bool TDocumentLinkFile::ReadDocHead(const TDocumentLink& Doc, TDocumentSiteRec& Rec) {
  TWork work(*this);
  Ref<TDocumentSiteFile> store = GetLinkSite(Doc.Site);
  return store && store->Exists(Doc.Id) && store->ReadHead(Doc.Id, Rec);
}

std::string TDocumentLinkFile::ReadTopic(const std::string& Site, std::int32_t Topic, const std::string& DefaultName) {
  TWork work(*this);
  if (Topic == 0) return {};
  Ref<TDocumentSiteFile> store = GetLinkSite(Site);
  return store ? store->ReadTopic(Topic, DefaultName) : DefaultName;
}

TDocumentObjectRecs TDocumentLinkFile::ReadDocs(const TGrfIdt& Idt, TDocumentTypes DocTypes, const std::string& Topic) {
  TWork work(*this);
  TDocumentObjectRecs out;
  if (!Ready()) return out;
  for (const TDocumentLinkRec& l : ReadLinks(Idt)) {
    TDocumentObjectRec r;
    if (!ReadDocHead(l.Doc, r.Head)) continue;
    if ((DocumentTypeBit(r.Head.DocType) & DocTypes) == 0) continue;
    Ref<TDocumentSiteFile> store = GetLinkSite(l.Doc.Site);
    // Topic codes are numbered per store: a document of another site is in the topic when its
    // path there is the path asked for (a code of no topic matches none).
    if (Topic != "*" && store->ReadTopic(r.Head.Topic, std::string(1, '\\')) != Topic) continue;
    r.Site = l.Doc.Site;
    r.TopicName = store->ReadTopic(r.Head.Topic, "");
    out.push_back(std::move(r));
  }
  return out;
}

int TDocumentLinkFile::CountDocs(const TGrfIdt& Idt, TDocumentTypes DocTypes, const std::string& Topic) {
  TWork work(*this);
  if ((DocTypes & AllDocumentTypes) == AllDocumentTypes && Topic == "*")
    return static_cast<int>(ReadLinks(Idt).size());
  return static_cast<int>(ReadDocs(Idt, DocTypes, Topic).size());
}

bool TDocumentLinkFile::LastDoc(const TGrfIdt& Idt, TDocumentTypes DocTypes, const std::string& Topic, int DocIndex,
                                TDocumentObjectRec& Rec) {
  TWork work(*this);
  TDocumentObjectRecs docs = ReadDocs(Idt, DocTypes, Topic);
  if (DocIndex < 0 || DocIndex >= static_cast<int>(docs.size())) return false;
  SortDocs(docs, dsbDate);
  Rec = docs[static_cast<std::size_t>(DocIndex)];
  return true;
}

TReadResult TDocumentLinkFile::ForDocs(TProgressMode Mode, const std::string& Caption, const TGrfIdt& Idt,
                                       const TDocumentObjectProc& Proc, std::vector<std::string>* Messages) {
  TWork work(*this);
  if (!Ready()) return lrError;
  const std::vector<TDocumentLinkRec> links = ReadLinks(Idt);
  ProgressStart(Mode, static_cast<int>(links.size()), Caption);
  TReadResult result = lrOK;
  for (const TDocumentLinkRec& l : links) {
    Ref<TDocumentSiteFile> store = GetLinkSite(l.Doc.Site);
    TDocumentObjectRec r;
    if (!store) {
      Say(Messages, "Úložište " + l.Doc.Site + " neotevřeno pro dokument " + DocNum(l.Doc.Id));
    } else if (!store->Exists(l.Doc.Id) || !store->ReadHead(l.Doc.Id, r.Head)) {
      Say(Messages, "Dokument " + DocNum(l.Doc.Id) + " nenalezen");
    } else {
      r.Site = l.Doc.Site;
      r.TopicName = store->ReadTopic(r.Head.Topic, "");
      if (Proc) Proc(r);
    }
    ProgressIncrement(1);
    if (ProgressInterrupted()) {
      result = lrAbort;
      break;
    }
  }
  ProgressDone();
  return result;
}

TReadResult TDocumentLinkFile::ExportDocTo(TDocumentLinkFile& Dest, const TDocumentLinkRec& OldLink,
                                           const TGrfIdt& NewIdt, std::vector<std::string>* Messages) {
  TWork work(*this);
  Ref<TDocumentSiteFile> destStore = Dest.DocSite();
  if (!DocSite() || !destStore) {
    FLastErrorStr = "Chyba při otevření úložistě dokumentů";
    return lrError;
  }
  const std::int32_t id = OldLink.Doc.Id;
  Ref<TDocumentSiteFile> source = GetLinkSite(OldLink.Doc.Site);
  if (!source) {
    Say(Messages, "Nenalezeno úložiště " + OldLink.Doc.Site);
    return lrOK;
  }
  if (!destStore->Exists(id)) {
    const TReadResult r = source->CopyDocsTo(*destStore, "*", {id}, csOverwrite);
    if (r == lrAbort) return lrAbort;
    if (r == lrError) {
      FLastErrorStr = source->LastErrorStr();
      Say(Messages, "Chyba při kopírování dokumentu " + SiteAndNumber(OldLink.Doc.Site, id));
      return lrError;
    }
  } else if (source.get() != destStore.get() && !source->SameContentAs(*destStore, id)) {
    // Numbers are given per store: the destination's document of this number is another one.
    Say(Messages, "Dokument " + SiteAndNumber(OldLink.Doc.Site, id) +
                      " nelze připojit: cílové úložiště má pod jeho číslem jiný dokument");
    return lrOK;
  }
  if (!Dest.Exists(NewIdt, TDocumentLink{"", id}) && !Dest.AddLink(NewIdt, TDocumentLink{"", id}, HistoryOf(OldLink))) {
    FLastErrorStr = Dest.LastErrorStr();
    Say(Messages, "Chyba při přidávání odkazu na dokument " + DocNum(id));
    return lrError;
  }
  return lrOK;
}

TReadResult TDocumentLinkFile::ExportTo(TDocumentLinkFile& Dest, const TGrfIdt& OldIdt, const TGrfIdt& NewIdt,
                                        std::vector<std::string>* Messages, const TDocumentProgressProc& Progress) {
  TWork work(*this);
  FLastErrorStr.clear();
  if (!Ready() || !Dest.Ready()) return lrError;
  const std::vector<TDocumentLinkRec> links = ReadLinks(OldIdt);
  const int count = static_cast<int>(links.size());
  TReadResult result = lrOK;
  for (int i = 0; i < count; ++i) {
    const TReadResult r = ExportDocTo(Dest, links[static_cast<std::size_t>(i)], NewIdt, Messages);
    if (r == lrAbort) return lrAbort;
    if (r == lrError) {
      // Without an own store on either side nothing can be exported.
      if (!FDocFile || !Dest.FDocFile) return lrError;
      result = lrError;
    }
    bool abort = false;
    if (Progress) Progress(i + 1, count, abort);
    if (abort) return lrAbort;
  }
  return result;
}

TReadResult TDocumentLinkFile::PasteClips(const TGrfIdt& Idt, const std::vector<TDocumentStoreClip>& Clips, int PasteLink,
                                          int PasteCopy, std::vector<std::string>* Messages,
                                          const TDocumentProgressProc& Progress) {
  TWork work(*this);
  FLastErrorStr.clear();
  Ref<TDocumentSiteFile> own = DocSite();
  if (!Ready() || !own) return lrError;
  ReadSitesOnce();
  TReadResult result = lrOK;
  const int count = static_cast<int>(Clips.size());
  for (int i = 0; i < count; ++i) {
    const TDocumentStoreClip& clip = Clips[static_cast<std::size_t>(i)];
    const std::string storeText = JivFullNameText(clip.Table);
    auto next = [&]() {
      bool abort = false;
      if (Progress) Progress(i + 1, count, abort);
      return !abort;
    };
    // The clip's store: the own one or a site's when it is one of them, else opened for the clip.
    std::string site;
    const bool known = SiteOfStore(clip.Table, site);
    Ref<TDocumentSiteFile> store = known ? GetLinkSite(site) : nullptr;
    TJivError error;
    if (!store)
      store = TDocumentSiteFile::Open(FSessionName, clip.Table.DatabaseName, clip.Table.TableName,
                                      clip.Table.Password, false, error);
    if (!store) {
      Say(Messages, "Chyba při otevření úložiště " + storeText + " - " + JivErrorText(error));
      if (!next()) return lrAbort;
      continue;
    }
    TDocumentSiteRec head;
    if (!store->Exists(clip.Id) || !store->ReadHead(clip.Id, head)) {
      Say(Messages, "Dokument " + DocNum(clip.Id) + " nenalezen v úložišti " + storeText);
      if (!next()) return lrAbort;
      continue;
    }
    if (PasteLink == csAbort) return lrAbort;
    if (PasteLink == csSkip) {
      if (!next()) return lrAbort;
      continue;
    }
    if (!known) {
      // A store that is no site of this table: its document is linked as the own store's.
      site.clear();
      if (!own->Exists(clip.Id)) {
        if (PasteCopy == csAbort) return lrAbort;
        if (PasteCopy == csSkip) {
          if (!next()) return lrAbort;
          continue;
        }
        const TReadResult r = store->CopyDocsTo(*own, store->ReadTopic(head.Topic, "???"), {clip.Id}, csOverwrite);
        if (r == lrAbort) return lrAbort;
        if (r == lrError) {
          FLastErrorStr = store->LastErrorStr();
          Say(Messages, "Chyba při kopírování dokumentu " + storeText + " - " + SiteAndNumber(site, clip.Id));
          result = lrError;
          if (!next()) return lrAbort;
          continue;
        }
      } else if (!store->SameContentAs(*own, clip.Id)) {
        // Numbers are given per store: the own document of this number is another one.
        Say(Messages, "Dokument " + DocNum(clip.Id) + " z úložiště " + storeText +
                          " nelze připojit: úložiště má pod jeho číslem jiný dokument");
        result = lrError;
        if (!next()) return lrAbort;
        continue;
      }
    }
    if (!Exists(Idt, TDocumentLink{site, clip.Id}) && !AddLink(Idt, TDocumentLink{site, clip.Id}))
      Say(Messages, "Chyba při přidávání odkazu na dokument " + SiteAndNumber(site, clip.Id));
    if (!next()) return lrAbort;
  }
  return result;
}

bool TDocumentLinkFile::AnyDoc(const TGrfIdt& Idt) {
  TWork work(*this);
  return Ready() && !ReadLinks(Idt).empty();
}

bool TDocumentLinkFile::AnyObject(const TDocumentLink& Doc) {
  TWork work(*this);
  return Ready() && !ReadObjects(Doc).empty();
}

int TDocumentLinkFile::CountObjects(const TDocumentLink& Doc) {
  TWork work(*this);
  return Ready() ? static_cast<int>(ReadObjects(Doc).size()) : 0;
}

TReadResult TDocumentLinkFile::ReadDocData(const TDocumentLink& Doc, TStream& Data, std::string& ErrorMsg,
                                           const TDocumentProgressProc& Progress) {
  TWork work(*this);
  Ref<TDocumentSiteFile> store = GetLinkSite(Doc.Site);
  if (!store) {
    ErrorMsg = "Úložište nenalezeno";
    return lrError;
  }
  const TReadResult r = store->ReadDocData(Doc.Id, Data, Progress);
  ErrorMsg = store->LastErrorStr();
  return r;
}

TReadResult TDocumentLinkFile::Save(const TDocumentLink& Doc, std::string& FileName, int Existing) {
  TWork work(*this);
  Ref<TDocumentSiteFile> store = GetLinkSite(Doc.Site);
  if (!store) {
    FLastErrorStr = "Úložište nenalezeno";
    return lrError;
  }
  const TReadResult r = store->SaveDoc(Doc.Id, FileName, Existing);
  if (r == lrError) FLastErrorStr = store->LastErrorStr();
  return r;
}

TReadResult TDocumentLinkFile::Load(const TGrfIdt& Idt, const std::string& TopicPath, const std::string& Caption,
                                    const std::string& FileName, const TDocumentLoadOptions& Options,
                                    std::int32_t& DocId, std::vector<std::string>* Messages) {
  TWork work(*this);
  DocId = 0;
  Ref<TDocumentSiteFile> own = DocSite();
  if (!Ready() || !own) return lrError;
  const std::int32_t topic = own->WriteTopic(TopicPath);
  if (topic < 0) {
    FLastErrorStr = own->LastErrorStr();
    return lrError;
  }
  const TReadResult r = own->LoadDoc(topic, Caption, "", 0, FileName, DocId, Options, Messages);
  if (r == lrOK && DocId != 0 && !Exists(Idt, {"", DocId}) && !AddLink(Idt, {"", DocId})) {
    Say(Messages, "Chyba při přidávání odkazu na dokument " + DocNum(DocId));
    return lrError;
  }
  return r;
}

TReadResult TDocumentLinkFile::Write(const TGrfIdt& Idt, const std::string& TopicPath, const std::string& Caption,
                                     const std::string& SourceName, const std::string& Comment, TDocumentType DocType,
                                     TDateTime AcquisitionDate, TStream& Data, std::int32_t& DocId) {
  TWork work(*this);
  DocId = 0;
  FLastErrorStr.clear();
  Ref<TDocumentSiteFile> own = DocSite();
  if (!Ready() || !own) return lrError;
  TDocumentSiteRec head;
  head.DocId = own->UniqueDocId();
  head.Topic = own->WriteTopic(TopicPath);
  if (head.Topic < 0) {
    FLastErrorStr = own->LastErrorStr();
    return lrError;
  }
  head.SourceName = SourceName;
  head.DocType = DocType;
  head.Caption = Caption;
  head.Comment = Comment;
  head.AcquisitionDate = AcquisitionDate;
  const std::uint32_t user = TablesSysAdmin() ? TablesSysAdmin()->ActiveUser() : 0;
  const TDateTime now = TablesASC() ? TablesASC()->ServerTime() : Now();
  head.History = THistoryRec{now, user, now, user};
  const TReadResult r = own->WriteDoc(head, Data);
  if (r != lrOK) {
    FLastErrorStr = own->LastErrorStr();
    return r;
  }
  if (!AddLink(Idt, {"", head.DocId})) {
    const std::string why = FLastErrorStr;
    own->DeleteDocs({head.DocId});
    FLastErrorStr = "Chyba při přidávání odkazu na dokument " + DocNum(head.DocId) + (why.empty() ? "" : ": " + why);
    return lrError;
  }
  DocId = head.DocId;
  return lrOK;
}

TReadResult TDocumentLinkFile::DeleteDoc(const TGrfIdt& Idt, const TDocumentLink& Doc) {
  TWork work(*this);
  Ref<TDocumentSiteFile> own = DocSite();
  if (!Ready() || !own) return lrError;
  if (!DeleteLink(Idt, Doc)) return lrOK;
  if (!Doc.Site.empty() || AnyObject(Doc)) return lrOK;
  const TReadResult r = own->DeleteDocs({Doc.Id});
  if (r == lrError) FLastErrorStr = own->LastErrorStr();
  return r;
}

TReadResult TDocumentLinkFile::Delete(const TGrfIdt& Idt) {
  TWork work(*this);
  Ref<TDocumentSiteFile> own = DocSite();
  if (!Ready() || !own) return lrError;
  const std::vector<TDocumentLinkRec> links = ReadLinks(Idt);
  DeleteObjLinks(Idt);
  std::vector<std::int32_t> orphans;
  for (const TDocumentLinkRec& l : links)
    if (l.Doc.Site.empty() && !AnyObject(l.Doc)) orphans.push_back(l.Doc.Id);
  if (orphans.empty()) return lrOK;
  const TReadResult r = own->DeleteDocs(orphans);
  if (r == lrError) FLastErrorStr = own->LastErrorStr();
  return r;
}

TReadResult TDocumentLinkFile::CopyDocTo(TDocumentLinkFile& Dest, const TDocumentLinkRec& OldLink,
                                         const TGrfIdt& NewIdt) {
  TWork work(*this);
  FLastErrorStr.clear();
  Ref<TDocumentSiteFile> own = DocSite();
  Ref<TDocumentSiteFile> destStore = Dest.DocSite();
  if (!Ready() || !own || !destStore) return lrError;
  const std::int32_t id = OldLink.Doc.Id;
  if (OldLink.Doc.Site.empty() && own.get() != destStore.get()) {
    if (!destStore->Exists(id)) {
      const TReadResult r = own->CopyDocsTo(*destStore, "*", {id}, csOverwrite);
      if (r != lrOK) {
        FLastErrorStr = own->LastErrorStr();
        return r;
      }
    } else if (!own->SameContentAs(*destStore, id)) {
      // Numbers are drawn per store: the destination's document of this number is another one.
      FLastErrorStr = "Dokument " + DocNum(id) + " nelze připojit: cílové úložiště má pod jeho číslem jiný dokument";
      return lrError;
    }
  }
  if (!Dest.Exists(NewIdt, OldLink.Doc) && !Dest.AddLink(NewIdt, OldLink.Doc, HistoryOf(OldLink))) {
    FLastErrorStr = Dest.LastErrorStr();
    return lrError;
  }
  return lrOK;
}

TReadResult TDocumentLinkFile::CopyTo(TDocumentLinkFile& Dest, const TGrfIdt& OldIdt, const TGrfIdt& NewIdt) {
  TWork work(*this);
  if (!Ready()) return lrError;
  for (const TDocumentLinkRec& l : ReadLinks(OldIdt))
    if (const TReadResult r = CopyDocTo(Dest, l, NewIdt); r != lrOK) return r;
  return lrOK;
}

std::vector<TDocumentStoreClip> TDocumentLinkFile::ReadClips(const TGrfIdt& Idt) {
  TWork work(*this);
  std::vector<TDocumentStoreClip> out;
  for (const TDocumentLinkRec& l : ReadLinks(Idt)) out.push_back({GetLinkSiteTableName(l.Doc.Site), l.Doc.Id});
  return out;
}

bool TDocumentLinkFile::UpdateDocLinks(const TGrfIdt& Idt, const std::string& Topic, const std::string& DocSite,
                                       const std::vector<std::int32_t>& Docs) {
  TWork work(*this);
  for (const TDocumentObjectRec& d : ReadDocs(Idt, AllDocumentTypes, Topic))
    if (std::find(Docs.begin(), Docs.end(), d.Head.DocId) == Docs.end()) DeleteLink(Idt, d.Link());
  WriteDocLinks(Idt, DocSite, Docs);
  return true;
}

Ref<TDocumentLinkFile> TDocumentLinkFile::Duplicate() {
  TWork work(*this);
  // An attached table duplicates as attached: the copy must not create or convert what the
  // original would not.
  if (FAttached) return Attach(FSessionName, FDatabaseName, FTableName, FPassword);
  TJivError error;
  Ref<TDocumentLinkFile> f = Open(FSessionName, FDatabaseName, FTableName, FPassword, false, error);
  if (!f) FLastErrorStr = JivErrorText(error);
  return f;
}

}  // namespace korvi
