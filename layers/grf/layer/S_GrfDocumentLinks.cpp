#include "layers/grf/layer/S_GrfDocumentLinks.h"

#include <map>
#include <vector>

#include "base/R_Log.h"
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
    const std::size_t count = FLinks->ReadLinks(Idt).size();
    return FLinks->DeleteObjLinks(Idt) == static_cast<int>(count);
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

private:
  enum TReady { rsOpen, rsMissing, rsFailed };

  TReady Ready() {
    if (FLinks) return rsOpen;
    if (FTried) return FMissing ? rsMissing : rsFailed;
    FTried = true;
    TJivError error;
    FLinks = TDocumentLinkFile::Open(FSession, FDatabase, FTable, FPassword, false, error);
    if (FLinks) return rsOpen;
    Ref<IjivManager> jiv = TablesJIV();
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

Ref<IDocumentLinkFile> OpenGrfDocumentLinks(const std::string& SessionName, const std::string& DatabaseName,
                                            const std::string& Password, const std::string& TableName) {
  if (TableName.empty()) return nullptr;
  return MakeRef<TGrfDocumentLinks>(SessionName, DatabaseName, Password, TableName);
}

void InstallGrfDocumentLinks() { SetDocumentLinkAttach(&OpenGrfDocumentLinks); }

}  // namespace korvi
