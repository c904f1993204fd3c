#include "layers/grf/layer/S_GrfDocumentLinks.h"

#include <map>
#include <vector>

#include "base/R_Log.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"

namespace korvi {

namespace {

class TGrfDocumentLinks : public virtual IDocumentLinkFile, public virtual TInterfacedObject {
public:
  TGrfDocumentLinks(std::string Session, std::string Database, std::string Password, std::string Table)
      : FSession(std::move(Session)),
        FDatabase(std::move(Database)),
        FPassword(std::move(Password)),
        FTable(std::move(Table)) {}
  ~TGrfDocumentLinks() override {
    if (FLinks) FLinks->Close();
    for (auto& s : FStores)
      if (s.second) s.second->Close();
  }

  bool AnyDoc(const TGrfIdt& Idt) override { return CountDocs(Idt) > 0; }
  int CountDocs(const TGrfIdt& Idt) override {
    return Ready() == rsOpen ? static_cast<int>(FLinks->ReadLinks(Idt).size()) : 0;
  }
  std::vector<std::string> DocCaptions(const TGrfIdt& Idt) override {
    std::vector<std::string> out;
    if (Ready() != rsOpen) return out;
    for (const TDocumentLinkRec& l : FLinks->ReadLinks(Idt)) out.push_back(Caption(l.Doc));
    return out;
  }
  bool DeleteDocLinks(const TGrfIdt& Idt) override {
    switch (Ready()) {
      case rsMissing: return true;
      case rsFailed: return false;
      case rsOpen: break;
    }
    // All of the object's links go, or none: a deleted object never keeps half of its documents.
    if (FLinks->DeleteDocLinks(Idt)) return true;
    WriteLogFmt(mtErr, "%s: %s: %s", FTable + "X", Idt.ToString(), FLinks->LastErrorStr());
    return false;
  }
  bool MoveDocLinks(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt) override {
    switch (Ready()) {
      case rsMissing: return true;
      case rsFailed: return false;
      case rsOpen: break;
    }
    if (FLinks->MoveObjLinks(OldIdt, NewIdt)) return true;
    WriteLogFmt(mtErr, "%s: %s -> %s: %s", FTable + "X", OldIdt.ToString(), NewIdt.ToString(), FLinks->LastErrorStr());
    return false;
  }

  std::string ReadClips(const TGrfIdt& Idt) override {
    std::vector<TGrfDocumentClip> clips;
    if (Ready() != rsOpen) return {};
    for (const TDocumentLinkRec& l : FLinks->ReadLinks(Idt)) {
      TGrfDocumentClip c{FDatabase, FTable, l.Doc.Id};
      if (!l.Doc.Site.empty()) {
        TDocumentLinkTableRec site;
        // A link to a site that is gone names no store a paste could reach.
        if (!FLinks->ReadSite(l.Doc.Site, site)) continue;
        c.DatabaseName = site.DatabaseName;
        c.TableName = site.TableName;
      }
      clips.push_back(std::move(c));
    }
    return GrfDocumentClipsToStr(clips);
  }
  bool CopyDocLinks(const TGrfIdt& OldIdt, const TGrfIdt& NewIdt) override {
    switch (Ready()) {
      case rsMissing: return true;
      case rsFailed: return false;
      case rsOpen: break;
    }
    for (const TDocumentLinkRec& l : FLinks->ReadLinks(OldIdt)) {
      if (FLinks->Exists(NewIdt, l.Doc)) continue;
      if (!FLinks->AddLink(NewIdt, l.Doc)) {
        WriteLogFmt(mtErr, "%s: %s -> %s: %s", FTable + "X", OldIdt.ToString(), NewIdt.ToString(),
                    FLinks->LastErrorStr());
        return false;
      }
    }
    return true;
  }
  bool PasteClips(const TGrfIdt& Idt, const std::string& Clips, std::vector<std::string>& Skipped) override {
    const std::vector<TGrfDocumentClip> clips = StrToGrfDocumentClips(Clips);
    if (clips.empty()) return true;
    // A file without links gets its table now: its own store's documents may be linked.
    if (Ready() == rsMissing) {
      TJivError error;
      FLinks = TDocumentLinkFile::Open(FSession, FDatabase, FTable, FPassword, true, error);
      if (!FLinks) {
        WriteLogFmt(mtErr, "%s: %s", FTable + "X", JivErrorText(error));
        return false;
      }
    }
    if (Ready() != rsOpen) return false;
    const std::vector<TDocumentLinkTableRec> sites = FLinks->ReadSites();
    for (const TGrfDocumentClip& c : clips) {
      std::string site;
      bool known = AnsiSameText(c.DatabaseName, FDatabase) && AnsiSameText(c.TableName, FTable);
      for (std::size_t i = 0; !known && i < sites.size(); ++i)
        if (AnsiSameText(c.DatabaseName, sites[i].DatabaseName) && AnsiSameText(c.TableName, sites[i].TableName)) {
          known = true;
          site = sites[i].Name;
        }
      if (!known || c.Id == 0) {
        Skipped.push_back(c.DatabaseName + ":" + c.TableName + ":" + std::to_string(c.Id));
        continue;
      }
      const TDocumentLink doc{site, c.Id};
      if (FLinks->Exists(Idt, doc)) continue;
      if (!FLinks->AddLink(Idt, doc)) {
        WriteLogFmt(mtErr, "%s: %s: %s", FTable + "X", Idt.ToString(), FLinks->LastErrorStr());
        return false;
      }
    }
    return true;
  }

private:
  enum TReady { rsOpen, rsMissing, rsFailed };

  TReady Ready() {
    if (FLinks) return rsOpen;
    if (FTried) return FMissing ? rsMissing : rsFailed;
    FTried = true;
    // A file without links has no link table, which is no fault: asked first, so that no opening
    // of a table known to be missing is tried (and logged) for it.
    Ref<IjivManager> jiv = TablesJIV();
    if (jiv && !jiv->TableExists(FSession, FDatabase, FTable + "X")) {
      FMissing = true;
      return rsMissing;
    }
    TJivError error;
    FLinks = TDocumentLinkFile::Open(FSession, FDatabase, FTable, FPassword, false, error);
    if (FLinks) return rsOpen;
    FMissing = jiv && !jiv->TableExists(FSession, FDatabase, FTable + "X");
    if (!FMissing) WriteLogFmt(mtErr, "%s: %s", FTable + "X", JivErrorText(error));
    return FMissing ? rsMissing : rsFailed;
  }

  // A document's caption from its store's head: the file's own store, or the link site's; the
  // store and number when the head cannot be read.
  std::string Caption(const TDocumentLink& Doc) {
    const std::string fallback = (Doc.Site.empty() ? std::string() : Doc.Site + ":") + std::to_string(Doc.Id);
    Ref<TDocumentSiteFile> store = Store(Doc.Site);
    TDocumentSiteRec head;
    return store && store->ReadHead(Doc.Id, head) ? head.Caption : fallback;
  }
  Ref<TDocumentSiteFile> Store(const std::string& Site) {
    auto it = FStores.find(Site);
    if (it != FStores.end()) return it->second;
    std::string database = FDatabase, table = FTable, password = FPassword;
    TDocumentLinkTableRec rec;
    if (!Site.empty()) {
      if (!FLinks->ReadSite(Site, rec)) return FStores[Site] = nullptr;
      database = rec.DatabaseName;
      table = rec.TableName;
      password = rec.Password;
    }
    TJivError error;
    return FStores[Site] = TDocumentSiteFile::Open(FSession, database, table, password, false, error);
  }

  std::string FSession, FDatabase, FPassword, FTable;
  Ref<TDocumentLinkFile> FLinks;
  bool FTried = false, FMissing = false;
  std::map<std::string, Ref<TDocumentSiteFile>> FStores;
};

}  // namespace

std::string GrfDocumentClipsToStr(const std::vector<TGrfDocumentClip>& Clips) {
  std::string out;
  for (std::size_t i = 0; i < Clips.size(); ++i) {
    if (i) out += "\\";
    out += Clips[i].DatabaseName + ";" + Clips[i].TableName + ";;" + std::to_string(Clips[i].Id);
  }
  return out;
}

std::vector<TGrfDocumentClip> StrToGrfDocumentClips(const std::string& Text) {
  std::vector<TGrfDocumentClip> out;
  if (Text.empty() || !IsValidUtf8(Text)) return out;
  auto split = [](const std::string& S, char Sep) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = S.find(Sep, from);
      parts.push_back(S.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) return parts;
      from = at + 1;
    }
  };
  for (const std::string& item : split(Text, '\\')) {
    const std::vector<std::string> f = split(item, ';');
    TGrfDocumentClip c;
    c.DatabaseName = f[0];
    if (f.size() > 1) c.TableName = f[1];
    c.Id = StrToIntDef(f.back(), 0);
    out.push_back(std::move(c));
  }
  return out;
}

Ref<IDocumentLinkFile> OpenGrfDocumentLinks(const std::string& SessionName, const std::string& DatabaseName,
                                            const std::string& Password, const std::string& TableName) {
  if (TableName.empty()) return nullptr;
  return MakeRef<TGrfDocumentLinks>(SessionName, DatabaseName, Password, TableName);
}

void InstallGrfDocumentLinks() { SetDocumentLinkAttach(&OpenGrfDocumentLinks); }

}  // namespace korvi
