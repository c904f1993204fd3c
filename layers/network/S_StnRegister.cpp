#include "layers/network/S_StnRegister.h"

#include <cstdlib>

#include "base/I_SysAdmin.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/network/Br_Crossing.h"
#include "layers/network/Br_Street.h"
#include "layers/network/Br_StreetLap.h"
#include "layers/network/R_StnSelectSql.h"
#include "dbaccess/tables/F_BrwMulti.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "documents/S_DocumentLink.h"
#include "documents/browsers/Br_DocumentLink.h"
#include "documents/browsers/Br_DocumentSite.h"
#include "objects/I_ObjServices.h"
#include "ui/R_Msg.h"

namespace korvi {

Ref<ILayerStnRegister> StnRegister() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? QueryInterface<ILayerStnRegister>(layers->GetLayer(ltStn)) : nullptr;
}

bool StnAnyDoc(const TGrfIdt& Idt) {
  const Ref<ILayerStnRegister> stn = StnRegister();
  // The network's links lie in its own database, in the default session.
  const Ref<IjivManager> jiv = TablesJIV();
  if (!stn || !jiv) return false;
  TJivError error;
  const Ref<TDocumentLinkFile> docs =
      TDocumentLinkFile::Open(jiv->DefaultSession(), stn->NetworkDatabase(), StreetNetDocTableName, "", false, error);
  return docs && docs->AnyDoc(Idt);
}

Ref<ILayerAreaSelect> StnAreaSelect(bool Dst) {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? QueryInterface<ILayerAreaSelect>(layers->GetLayer(Dst ? ltDst : ltCad)) : nullptr;
}

std::function<void(const Ref<IGrfObject>&)>& StnLocalizeHook() {
  static std::function<void(const Ref<IGrfObject>&)> hook;
  return hook;
}

namespace {
// The network's drawing of the found record, shown; the warning when there is none.
void Localize(const Ref<IGrfObject>& Obj, const char* Missing) {
  if (!Obj || !StnLocalizeHook()) return MessageWarning(Missing);
  StnLocalizeHook()(Obj);
}
Ref<ILayerStn> NetworkLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? QueryInterface<ILayerStn>(layers->GetLayer(ltStn)) : nullptr;
}
}  // namespace

std::string TStnRegister::DatabaseName() {
  if (!FDatabase.empty()) return FDatabase;
  if (const Ref<IAsc> asc = TablesASC()) return asc->GetDbProxy(altGrf);
  return {};
}

std::string TStnRegister::SelectionPrefix(const char* Kind, std::uint32_t User) {
  return "<" + std::string(Kind) + std::to_string(User) + "_";
}

std::uint32_t TStnRegister::User() {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  return sys ? sys->ActiveUser() : 0;
}

template <class I, class T>
Ref<I> TStnRegister::Open(Ref<I>& Held, const std::string& Table, bool Messages) {
  if (Held) return Held;
  TJivError error;
  Held = T::Open("", DatabaseName(), Table, 0, "", TjivTableOpenOptions{ooCanCreate}, error);
  if (!Held && Messages) MessageError("Tabulku " + Table + " nelze otevřít: " + JivErrorText(error));
  return Held;
}

Ref<IStreetLapFile> TStnRegister::StreetLapFile(bool Messages) {
  return Open<IStreetLapFile, TStreetLapFile>(FLaps, StreetLapTableName, Messages);
}
Ref<IStreetFile> TStnRegister::StreetFile(bool Messages) {
  return Open<IStreetFile, TStreetFile>(FStreets, StreetTableName, Messages);
}
Ref<ICrossingFile> TStnRegister::CrossingFile(bool Messages) {
  return Open<ICrossingFile, TCrossingFile>(FCrossings, CrossingTableName, Messages);
}

// The selections are the user's and this client's: in-memory working tables of the network's
// database, each under a name the database makes unique, so that two clients of one user never
// share or delete each other's ticks. They live until Close (the layer's deactivation, or another
// user logged in, who gets his own).
template <class I, class T>
Ref<I> TStnRegister::OpenSelection(Ref<I>& Held, const char* Kind, bool Messages) {
  if (FSelUser != User()) Close();
  FSelUser = User();
  if (Held) return Held;
  const Ref<IjivManager> jiv = TablesJIV();
  std::string name;
  TJivError error(jivDbUnknown);
  try {
    const Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
    const Ref<IjivDatabase> db = session ? session->DatabaseOpen(DatabaseName()) : nullptr;
    if (db) {
      name = db->GetUniqueTableName(SelectionPrefix(Kind, FSelUser), ">");
      if (name.empty()) error = db->LastError();
    }
  } catch (...) {
    name.clear();
  }
  if (!name.empty()) {
    const Ref<IAsc> asc = TablesASC();
    const TjivTableOpenOptions options{ooInMemory, ooCanCreate,      ooTemporary,  ooTestType,   ooTestVersion,
                                       ooTestApp,  ooTestRecordSize, ooTestFields, ooTestIndices};
    Held = T::Open("", DatabaseName(), name, asc ? asc->AppOwner() : 0, asc ? asc->AppName() : "", options, error);
  }
  if (!Held && Messages)
    MessageError("Tabulku " + SelectionPrefix(Kind, FSelUser) + "...> nelze otevřít: " + JivErrorText(error));
  return Held;
}

Ref<IStreetLapFile> TStnRegister::SelectStreetLapFile(bool Messages) {
  return OpenSelection<IStreetLapFile, TStreetLapFile>(FLapSel, "StreetLap", Messages);
}
Ref<IStreetFile> TStnRegister::SelectStreetFile(bool Messages) {
  return OpenSelection<IStreetFile, TStreetFile>(FStreetSel, "Street", Messages);
}
Ref<ICrossingFile> TStnRegister::SelectCrossingFile(bool Messages) {
  return OpenSelection<ICrossingFile, TCrossingFile>(FCrossingSel, "Crossing", Messages);
}

void TStnRegister::Close() {
  for (Ref<IjivFile> f : {Ref<IjivFile>(FLaps), Ref<IjivFile>(FLapSel), Ref<IjivFile>(FStreets),
                          Ref<IjivFile>(FStreetSel), Ref<IjivFile>(FCrossings), Ref<IjivFile>(FCrossingSel)})
    if (f) f->Close();
  FLaps = FLapSel = nullptr;
  FStreets = FStreetSel = nullptr;
  FCrossings = FCrossingSel = nullptr;
}

bool TStnRegister::MultiSelectStreet(std::vector<std::int32_t>& StreetNumbers) {
  const Ref<IjivManager> jiv = TablesJIV();
  const std::string session = jiv ? jiv->DefaultSession() : std::string();
  if (!jiv || !jiv->TableExists(session, DatabaseName(), StreetTableName)) {
    MessageWarning("Datový soubor ulic nenalezen!");
    return false;
  }
  TJivError error;
  const Ref<IStreetFile> streets = TStreetFile::Open(session, DatabaseName(), StreetTableName, 0, "", {}, error);
  if (!streets) {
    MessageError(std::string("Tabulku ") + StreetTableName + " nelze otevřít: " + JivErrorText(error));
    return false;
  }
  Ref<IStreetFile> temp;
  std::string name;
  try {
    const Ref<IjivSession> s = jiv->SessionOpen(session);
    const Ref<IjivDatabase> db = s ? s->DatabaseOpen(DatabaseName()) : nullptr;
    if (db) name = db->GetUniqueTableName(std::string("<") + StreetTableName, ">");
  } catch (...) {
    name.clear();
  }
  if (!name.empty()) {
    const Ref<IAsc> asc = TablesASC();
    TjivTableOpenOptions options = StnTableOptions();
    options.Exclude(ooCanRestructure);
    for (TjivTableOpenOption o : {ooInMemory, ooCanCreate, ooTemporary, ooTestApp}) options.Include(o);
    temp = TStreetFile::Open(session, DatabaseName(), name, asc ? asc->AppOwner() : 0, asc ? asc->AppName() : "",
                             options, error);
  }
  if (!temp) {
    MessageWarning("Selektivní soubor ulic nevytvořen!");
    streets->Close();
    return false;
  }
  const Ref<IjivDataSource> sel = temp->FetchDataSource();
  bool ok = true;
  const std::string fill = StnSelectStreetsSql(name, StreetTableName, StreetNumbers);
  if (!fill.empty() && !jiv->ExecQuery(session, DatabaseName(), "", fill, 60000)) {
    MessageError("Chyba při vykonávání SQL dotazu!");
    ok = false;
  }
  if (ok) {
    TStnBrowserCount open;
    ok = TbrwMulti::MultiSelect(streets->FetchDataSource(), sel, StreetColumns, "STN", "", "Uliční síť");
  }
  if (ok) {
    // Every ticked street, in the working table's reading order.
    std::vector<std::int32_t> chosen;
    const TReadResult read = TJivFile::ReadRecords(pmNone, "", sel, "", false, rdForward, [&](void* Rec) {
      chosen.push_back(std::int32_t(std::strtol(sel->GetValueAsString(Rec, "StreetNumber").c_str(), nullptr, 10)));
    });
    ok = read == lrOK;
    if (ok) StreetNumbers = chosen;
  }
  temp->Close();
  streets->Close();
  return ok;
}

void TStnRegister::BrwStreet() { TStreetDlg::Execute(); }
void TStnRegister::BrwStreetLap() { TStreetLapDlg::Execute(); }
void TStnRegister::BrwCrossing() { TCrossingDlg::Execute(); }

bool TStnRegister::SelectStreet(std::int32_t& StreetNumber) {
  TStreetRec rec;
  if (!TStreetDlg::Select(rec)) return false;
  StreetNumber = rec.StreetNumber;
  return true;
}

bool TStnRegister::SelectStreetLap(TStreetLap& Lap) {
  TStreetLapRec rec;
  if (!TStreetLapDlg::Select(rec)) return false;
  Lap = rec.StreetLap;
  return true;
}

bool TStnRegister::SelectCrossing(std::int32_t& CrossingNumber) { return TCrossingDlg::Select(CrossingNumber); }

void TStnRegister::FindStreets() {
  std::int32_t street = 0;
  if (!SelectStreet(street)) return;
  const Ref<ILayerStn> net = NetworkLayer();
  const Ref<IStreetLapFile> laps = StreetLapFile(true);
  const TStreetLapsInfo found = laps ? laps->Streetlaps(street) : TStreetLapsInfo{};
  Localize(net && !found.empty() ? net->StreetLapObj(found.front().StreetLap) : nullptr,
           "Grafický objekt úseku nebyl nalezen!");
}

void TStnRegister::FindStreetLaps() {
  TStreetLap lap{};
  if (!SelectStreetLap(lap)) return;
  const Ref<ILayerStn> net = NetworkLayer();
  Localize(net ? net->StreetLapObj(lap) : nullptr, "Grafický objekt úseku nebyl nalezen!");
}

void TStnRegister::FindCrossings() {
  std::int32_t crossing = 0;
  if (!SelectCrossing(crossing)) return;
  const Ref<ILayerStn> net = NetworkLayer();
  Localize(net ? net->CrossingObj(crossing) : nullptr, "Grafický objekt křižovatky nebyl nalezen!");
}

void TStnRegister::EditCrossing(std::int32_t CrossingNumber, bool Edit) {
  const Ref<ICrossingFile> file = CrossingFile(true);
  TCrossingRec rec;
  if (!file || !file->ReadCrossing(CrossingNumber, rec)) return;
  // The right and the module are asked again here: a command shown earlier may outlive them.
  const bool edit = Edit && StnCanEdit("Tools\\Stn\\EditCrossing");
  if (!TEditCrossingDlg::Execute(rec, edit) || !edit) return;
  if (!file->WriteCrossing(rec, false)) MessageError("Záznam křižovatky nelze uložit: " + file->FetchLastErrorStr());
}

std::string ILayerStnRegister::NetworkDatabase() {
  const Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

std::string TStnRegister::NetworkDatabase() { return DatabaseName(); }

Ref<IXmlDocument> TStnRegister::FindStreetNames(const std::string& Pattern, TMatchMode FindMode, bool IgnoreNN) {
  const Ref<IXmlDocument> doc = MakeRef<TXmlDocument>("street-list");
  if (const Ref<IStreetFile> streets = StreetFile(false))
    streets->FindNames(Pattern, FindMode, doc->DocumentElement(), "street", IgnoreNN);
  return doc;
}

bool ILayerStnRegister::StreetLapIsSelected(const TStreetLap& Lap) {
  const Ref<IStreetLapFile> sel = SelectStreetLapFile(false);
  return sel && sel->StreetLapExist(Lap);
}

bool ILayerStnRegister::StreetLapSelect(const TStreetLap& Lap) {
  const Ref<IStreetLapFile> laps = StreetLapFile(true);
  const Ref<IStreetLapFile> sel = SelectStreetLapFile(true);
  TStreetLapRec rec;
  if (!laps || !sel || !laps->ReadStreetlap(Lap, rec)) return false;
  // The selection holds the record as the register has it, history included.
  return sel->StreetLapExist(Lap) || sel->AddStreetlap(rec, false);
}

bool ILayerStnRegister::StreetLapDeselect(const TStreetLap& Lap) {
  const Ref<IStreetLapFile> sel = SelectStreetLapFile(true);
  return sel && (!sel->StreetLapExist(Lap) || sel->DeleteStreetlap(Lap));
}

bool ILayerStnRegister::StreetIsSelected(std::int32_t StreetNumber) {
  const Ref<IStreetFile> sel = SelectStreetFile(false);
  TStreetRec rec;
  return sel && sel->ReadStreet(StreetNumber, rec);
}

bool ILayerStnRegister::StreetSelect(std::int32_t StreetNumber) {
  const Ref<IStreetFile> streets = StreetFile(true);
  const Ref<IStreetFile> sel = SelectStreetFile(true);
  TStreetRec rec, had;
  if (!streets || !sel || !streets->ReadStreet(StreetNumber, rec)) return false;
  return sel->ReadStreet(StreetNumber, had) || sel->AddStreet(rec, false);
}

bool ILayerStnRegister::StreetDeselect(std::int32_t StreetNumber) {
  const Ref<IStreetFile> sel = SelectStreetFile(true);
  TStreetRec had;
  return sel && (!sel->ReadStreet(StreetNumber, had) || sel->DeleteStreet(StreetNumber));
}

bool ILayerStnRegister::CrossingIsSelected(std::int32_t CrossingNumber) {
  const Ref<ICrossingFile> sel = SelectCrossingFile(false);
  return sel && sel->CrossingExist(CrossingNumber);
}

bool ILayerStnRegister::CrossingSelect(std::int32_t CrossingNumber) {
  const Ref<ICrossingFile> crossings = CrossingFile(true);
  const Ref<ICrossingFile> sel = SelectCrossingFile(true);
  TCrossingRec rec;
  if (!crossings || !sel || !crossings->ReadCrossing(CrossingNumber, rec)) return false;
  return sel->CrossingExist(CrossingNumber) || sel->AddCrossing(rec, false);
}

bool ILayerStnRegister::CrossingDeselect(std::int32_t CrossingNumber) {
  const Ref<ICrossingFile> sel = SelectCrossingFile(true);
  return sel && (!sel->CrossingExist(CrossingNumber) || sel->DeleteCrossing(CrossingNumber));
}

void ILayerStnRegister::DocumentsEdit(const TGrfIdt& aIdt, bool aEdit) {
  // Editing asks the module and the right again: the page's button may outlive them.
  const bool edit = aEdit && StnCanEdit("Tools\\Stn\\DocumentsEdit", StnModuleDocuments);
  TBrwDocumentLink::Execute(aIdt, NetworkDatabase(), StreetNetDocTableName, "", edit, ltStn, 4095,
                            AllDocumentSiteTypes);
}

void ILayerStnRegister::DocumentsBrw() {
  if (!StnModule(StnModuleDocuments)) return;
  // The store is opened where the documents of one object are (the document browsers' session).
  TBrwDocumentSite::Execute(DocLinkBrowserEnv().Session, NetworkDatabase(), StreetNetDocTableName, "",
                            StnModule(StnModuleStnEdit), [this](const TGrfIdt& Idt) { return DocumentObject(Idt); },
                            nullptr);
}

}  // namespace korvi
