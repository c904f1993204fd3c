#include "greenery/maintenance/R_UdrzbaExchange.h"

#include <filesystem>
#include <limits>

#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "economics/S_WCEFirmFile.h"
#include "economics/S_WCEPriceFile.h"
#include "economics/T_WCE.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "greenery/maintenance/T_UdrzbaTerminy.h"
#include "layers/grf/R_GrfDefinitions.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_GrfObject.h"
#include "rtl/SysUtils.h"

namespace korvi {

std::string TUdrzbaSide::PriceTable() const { return Work ? "CENY_PKU" : GrfTable + "_CPKU"; }
std::string TUdrzbaSide::FirmTable() const { return Work ? "FIRMY_PKU" : GrfTable + "_FPKU"; }
std::string TUdrzbaSide::DocumentSession() const { return DocSession.empty() ? Session : DocSession; }

namespace {

const TjivTableOpenOptions ExchangeSourceOptions{ooCanRestructure, ooTestVersion, ooTestRecordSize};
const TjivTableOpenOptions ExchangeCreateOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

bool SideTableThere(const TUdrzbaSide& S, const std::string& Table) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  try {
    return jiv->TableExists(S.Session, S.Database, Table);
  } catch (...) {
    return false;
  }
}

class TExchange {
public:
  TExchange(const TUdrzbaSide& S, const TUdrzbaSide& D, const TUdrzbaExchangeOptions& O, TUdrzbaExchangeIo& Io)
      : Src(S), Dst(D), Opt(O), FIo(Io), Caption(O.Import ? "Import oblastí údržby" : "Export oblastí údržby") {}
  ~TExchange() {
    for (const Ref<TDocumentLinkFile>& d : {SrcAreaDocs, DstAreaDocs, SrcObjDocs, DstObjDocs})
      if (d) d->Close();
    for (Ref<IjivFile> f : {Ref<IjivFile>(SrcGrf), Ref<IjivFile>(DstGrf), Ref<IjivFile>(SrcDb), Ref<IjivFile>(DstDb), Ref<IjivFile>(SrcOp), Ref<IjivFile>(DstOp),
                            Ref<IjivFile>(SrcPrice), Ref<IjivFile>(DstPrice), Ref<IjivFile>(SrcFirm),
                            Ref<IjivFile>(DstFirm)})
      if (f) f->Close();
  }
  void Log(const std::string& Text) {
    if (FIo.Log) FIo.Log(Text);
  }

  int Run() {
    Open();
    Log("Zpracování ukončeno");
    return Written;
  }

private:
  void Open() {
    TJivError e;
    SrcDb = TUdrzbaFile::Open(Opt.Import ? ExchangeSourceOptions : TjivTableOpenOptions{ooTestVersion, ooTestRecordSize},
                              TUdrzbaFile::TableInfo(), Src.Session, Src.Database, Src.GrfTable + UdrzbaSuffix,
                              Src.Password, e);
    const int count = Opt.All ? (SrcDb ? static_cast<int>(SrcDb->RecordCount()) : 0) : static_cast<int>(Opt.Sele.size());
    if (FIo.Start) FIo.Start(count, Caption);
    Log(Caption);
    std::uint32_t owner = 0;
    std::string app;
    if (const Ref<IAsc> asc = TablesASC()) {
      owner = asc->AppOwner();
      app = asc->AppName();
    }
    SrcGrf = TGrfFile::FreeOpen(ltGrf, Src.Session, Src.Database, Src.GrfTable, Src.Password, owner, app,
                                TjivTableOpenOptions{ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields,
                                                     ooTestIndices},
                                e);
    if (!SrcGrf) return Log("Nepodařilo se otevřít zdrojový grafický soubor");
    // The work file is the vector layer's own and is opened as it stands: a run never makes a new,
    // empty one in its place (the way in then stops at its first step, writing nothing). Another
    // file is made when it is not there yet.
    TjivTableOpenOptions dstOptions{ooCanRestructure, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields,
                                    ooTestIndices};
    if (!Dst.Work) dstOptions.Include(ooCanCreate);
    DstGrf = TGrfFile::FreeOpen(ltGrf, Dst.Session, Dst.Database, Dst.GrfTable, Dst.Password, owner, app, dstOptions,
                                e);
    if (!DstGrf) return Log("Nepodařilo se otevřít cílový grafický soubor");
    if (Opt.ClearDest && !DstGrf->DeleteDroObjects()) return Log("Nepodařilo se vyprázdnit cílový grafický soubor");
    if (!SrcDb) return Log("Nepodařilo se otevřít zdrojový soubor oblastí údržby");
    DstDb = TUdrzbaFile::Open(ExchangeCreateOptions, TUdrzbaFile::TableInfo(), Dst.Session, Dst.Database,
                              Dst.GrfTable + UdrzbaSuffix, Dst.Password, e);
    if (!DstDb) return Log("Nepodařilo se otevřít cílový soubor oblastí údržby");
    if (Opt.ClearDest && !DstDb->ClearDb()) Log("Nepodařilo se vyprázdnit cílový soubor oblastí údržby");
    const auto take = [&](const std::string& SrcName, const std::string& DstName, auto OpenSrc, auto OpenDst,
                          auto& SrcRef, auto& DstRef, const char* ClearMsg) {
      if (SideTableThere(Src, SrcName)) {
        SrcRef = OpenSrc();
        if (SrcRef) DstRef = OpenDst();
      }
      if (Opt.ClearDest && !DstRef && SideTableThere(Dst, DstName)) DstRef = OpenDst();
      if (Opt.ClearDest && DstRef && !DstRef->ClearDb()) Log(ClearMsg);
    };
    // The document links of the area records and of the surfaces; a table the source lacks takes
    // no part, and one the destination has is emptied all the same when asked to.
    const auto docs = [&](const std::string& Suffix, const std::string& SrcPassword, const std::string& DstPassword,
                          Ref<TDocumentLinkFile>& SrcRef, Ref<TDocumentLinkFile>& DstRef) {
      TJivError de;
      SrcRef = TDocumentLinkFile::Open(Src.DocumentSession(), Src.Database, Src.GrfTable + Suffix, SrcPassword, false,
                                       de);
      if (SrcRef)
        DstRef = TDocumentLinkFile::Open(Dst.DocumentSession(), Dst.Database, Dst.GrfTable + Suffix, DstPassword, true,
                                         de);
      if (Opt.ClearDest && !DstRef)
        DstRef = TDocumentLinkFile::Open(Dst.DocumentSession(), Dst.Database, Dst.GrfTable + Suffix, DstPassword,
                                         false, de);
      if (Opt.ClearDest && DstRef)
        DstRef->Clear(TGrfIdt::Make(0, 0, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()),
                      TGrfIdt::Make(255, 65535, std::numeric_limits<std::int32_t>::max(),
                                    std::numeric_limits<std::int32_t>::max()));
    };
    docs(UdrzbaSuffix + std::string("_DC"), "", "", SrcAreaDocs, DstAreaDocs);
    take(
        Src.GrfTable + UdrzbaOpSuffix, Dst.GrfTable + UdrzbaOpSuffix,
        [&] {
          return TUdrzbaOpFile::Open(ExchangeSourceOptions, TUdrzbaOpFile::TableInfo(), Src.Session, Src.Database,
                                     Src.GrfTable + UdrzbaOpSuffix, Src.Password, e);
        },
        [&] {
          return TUdrzbaOpFile::Open(ExchangeCreateOptions, TUdrzbaOpFile::TableInfo(), Dst.Session, Dst.Database,
                                     Dst.GrfTable + UdrzbaOpSuffix, Dst.Password, e);
        },
        SrcOp, DstOp, "Nepodařilo se vyprázdnit cílový soubor operací oblastí údržby");
    docs("_Doc", Src.Password, Dst.Password, SrcObjDocs, DstObjDocs);
    if (Opt.Codebooks) {
      take(
          Src.PriceTable(), Dst.PriceTable(),
          [&] {
            return TWCEPriceFile::Open(ExchangeSourceOptions, TWCEPriceFile::TableInfo(), Src.Session, Src.Database,
                                       Src.PriceTable(), "", e);
          },
          [&] {
            return TWCEPriceFile::Open(ExchangeCreateOptions, TWCEPriceFile::TableInfo(), Dst.Session, Dst.Database,
                                       Dst.PriceTable(), "", e);
          },
          SrcPrice, DstPrice, "Nepodařilo se vyprázdnit cílový soubor číselníku cen PKU");
      take(
          Src.FirmTable(), Dst.FirmTable(),
          [&] {
            return TWCEFirmFile::Open(ExchangeSourceOptions, TWCEFirmFile::TableInfo(), Src.Session, Src.Database,
                                      Src.FirmTable(), "", e);
          },
          [&] {
            return TWCEFirmFile::Open(ExchangeCreateOptions, TWCEFirmFile::TableInfo(), Dst.Session, Dst.Database,
                                      Dst.FirmTable(), "", e);
          },
          SrcFirm, DstFirm, "Nepodařilo se vyprázdnit cílový soubor firem PKU");
    }
    // The way in is one undo step of the work file: the merged levels and links with the areas.
    const Ref<IArchiveMgr> archive = Opt.Import ? TablesArchive() : nullptr;
    if (archive) archive->MemoryBegin(Caption, Dst.Database);
    struct TEnd {
      Ref<IArchiveMgr> A;
      ~TEnd() {
        if (A) A->MemoryEnd();
      }
    } end{archive};
    CopyDefinitions();
    TransferAreas();
    Log("");
  }

  // Once per run: the levels and the named links to database tables merged into the destination's,
  // and on the way out the palette. A link travels without its password: a destination that has
  // the link keeps its own, a new one gets none.
  void CopyDefinitions() {
    if (!GrfMergeLevels(*SrcGrf, *DstGrf, false)) Log("Nepodařilo se zapsat popis vrstev do cílového souboru");
    if (!Opt.Import && !GrfCopyPalette(*SrcGrf, *DstGrf)) Log("Nepodařilo se zapsat paletu barev do cílového souboru");
    if (!GrfMergeLinkTable(*SrcGrf, *DstGrf, TGrfLinkPasswords::DestinationsOwn))
      Log("Nepodařilo se zapsat tabulku definičních souborů do cílového souboru");
    if (Opt.UsersInfo) UsersInfo();
  }

  // The users' information file goes only with a user who may open the system administration;
  // the work file's is replaced only after a question naming the file read.
  void UsersInfo() {
    const bool allowed = FIo.UsersInfoAllowed && FIo.UsersInfoAllowed();
    if (!Opt.Import) {
      if (!allowed || !FIo.UsersInfoExport || !FIo.UsersInfoExport(Opt.UsersInfoFile))
        Log("Chyba při exportu souboru uživatelů!");
      return;
    }
    std::error_code ec;
    if (Opt.UsersInfoFile.empty() || !std::filesystem::is_regular_file(Opt.UsersInfoFile, ec)) return;
    if (!allowed) return Log("Chyba při importu souboru uživatelů!");
    if (!FIo.Question || !FIo.Question("Importovat informační soubor uživatelů " + Opt.UsersInfoFile + " ?")) return;
    if (!FIo.UsersInfoImport || !FIo.UsersInfoImport(Opt.UsersInfoFile)) Log("Chyba při importu souboru uživatelů!");
  }

  void TransferAreas() {
    Collision = Opt.Collision;
    for (TUdrzbaRec area : SrcDb->Areas(true)) {
      if (Opt.All || Opt.Sele.count(area.Id)) {
        if (!TransferArea(area)) {
          Log("Přerušeno uživatelem při kolizi");
          break;
        }
      }
      if (FIo.Step) FIo.Step();
      if (FIo.Interrupted && FIo.Interrupted()) {
        Log("Přerušeno uživatelem");
        break;
      }
    }
  }

  // False stops the run.
  bool TransferArea(TUdrzbaRec& Area) {
    FoldId = Area.Id;
    if (DstDb->ExistId(Area.Id)) {
      if (Collision == csNone || Collision == csOverwrite || Collision == csSkip || Collision == csInsert)
        Collision = FIo.Collision ? FIo.Collision(Caption, DstDb->FetchTableName(),
                                                  "Oblast údržby " + std::to_string(Area.Id) +
                                                      " již v cílovém souboru existuje.")
                                  : csNone;
      switch (Collision) {
        case csAbort:
          return false;
        case csNone:  // closed without an answer: left out, and the next collision asks again
        case csSkip:
        case csSkipAll:
          return true;
        case csInsert:
        case csInsertAll:
          if (!NewAreaId(Area.Id)) return true;
          break;
        case csOverwrite:
        case csOverwriteAll:
          break;
      }
    }
    if (!DstDb->WriteRec(Area, Opt.Import, !Opt.Import)) {
      Log("Nepodařilo se zapsat oblast údržby : " + std::to_string(Area.Id));
      return true;
    }
    ++Written;
    CopyOperations(Area.Id);
    CopyAreaDocuments(Area.Id);
    CopyAreaObjects(Area.Id);
    return true;
  }

  // The links of one identity under another; where both are the same, the destination's own links
  // of it go first, so that the destination ends with the source's.
  static bool CopyDocs(TDocumentLinkFile& From, TDocumentLinkFile& To, const TGrfIdt& Old, const TGrfIdt& New) {
    if (Old == New) To.Delete(New);
    return From.CopyTo(To, Old, New) != lrError;
  }

  void CopyAreaDocuments(std::int32_t Id) {
    if (!SrcAreaDocs || !DstAreaDocs) return;
    if (!CopyDocs(*SrcAreaDocs, *DstAreaDocs, TGrfIdt::Make(0, 0, 0, FoldId), TGrfIdt::Make(0, 0, 0, Id)))
      Log("Nepodařilo se zapsat dokumentaci oblasti údržby: " + std::to_string(Id));
  }

  // The area's surfaces (objects of level 210 whose Specif is its number) under its new number.
  // Only numbers 0 and up are read.
  void CopyAreaObjects(std::int32_t Id) {
    for (std::uint8_t kind = 1; kind <= 9; ++kind) {
      std::vector<Ref<IGrfObject>> objs;
      SrcGrf->ReadObjects(pmNone, "", TGrfIdt::Make(kind, UdrzbaSurfaceLevel, FoldId, 0),
                          TGrfIdt::Make(kind, UdrzbaSurfaceLevel, FoldId, 2147483647), "",
                          TGrfReadProc([&](const Ref<IGrfObject>& O) { objs.push_back(O); }));
      for (const Ref<IGrfObject>& obj : objs) {
        const TGrfIdt old = obj->Idt();
        if (old.Specif != Id) obj->SetIdt(TGrfIdt::Make(old.Kind, old.Level, Id, old.Number));
        const TGrfIdt now = obj->Idt();
        const Ref<IMapObject> m(obj);
        if (DstGrf->ObjectExists(now)) {
          if (!DstGrf->ObjectReplace(m, true)) {
            Log("Nepodařilo se přepsat grafický objekt: " + GrfIdtText(now));
            continue;
          }
        } else if (!DstGrf->ObjectInsert(m, true)) {
          Log("Nepodařilo se uložit grafický objekt: " + GrfIdtText(now));
          continue;
        }
        if (SrcObjDocs && DstObjDocs && !CopyDocs(*SrcObjDocs, *DstObjDocs, old, now))
          Log("Nepodařilo se zapsat dokumentaci objektu: " + GrfIdtText(now));
      }
    }
  }

  // The number a renumbered area gets: the local file's next one, or the work file's unique one
  // (from the server where its table is synchronised).
  bool NewAreaId(std::int32_t& Id) {
    if (Opt.Import) {
      std::string text;
      std::int32_t id = 0;
      if (!DstDb->UniqueId(id, text) || id <= 0) {
        Log(text.empty() ? "Nepodařilo se zapsat oblast údržby : " + std::to_string(FoldId) : text);
        return false;
      }
      Id = id;
      return true;
    }
    const std::int32_t id = DstDb->LastNewId();
    if (id <= 0) {
      Log("Nepodařilo se zapsat oblast údržby : " + std::to_string(FoldId));
      return false;
    }
    Id = id;
    return true;
  }

  void CopyOperations(std::int32_t Id) {
    if (!SrcOp || !DstOp) return;
    const std::vector<TUdrzbaOpRec> ops = SrcOp->Operations(FoldId, true);
    if (Opt.Import && FoldId == Id) DstOp->DeleteAllRec(Id);
    const bool renumber = Collision == csOverwrite || Collision == csInsert;
    for (TUdrzbaOpRec op : ops) {
      const std::string key = UdrzbaOpKeyText(FoldId, op.Order);
      op.Id = Id;
      if (renumber && DstOp->ExistId(op.Id, op.Order)) {
        if (Opt.Import) {
          std::string text;
          std::int32_t order = 0;
          if (!DstOp->UniqueOrder(op.Id, order, text) || order == 0) {
            // Never written over another operation of that order.
            Log(text.empty() ? "Nepodařilo se určit pořadí pro operaci oblasti údržby : " + key : text);
            continue;
          }
          op.Order = order;
        } else {
          op.Order = DstOp->NewOrder(op.Id);
        }
      }
      if (op.Order == 0) {
        Log("Nepodařilo se určit pořadí pro operaci oblasti údržby : " + key);
        continue;
      }
      if (!DstOp->WriteRec(op, Opt.Import, !Opt.Import)) {
        Log("Nepodařilo se zapsat operaci oblasti údržby : " + key);
        continue;
      }
      CopyPriceAndFirm(op.IdPrice);
    }
  }

  void CopyPriceAndFirm(const TWCE_IdPriceRec& IdPrice) {
    if (!Opt.Codebooks || !SrcPrice || !DstPrice || !SrcFirm || !DstFirm) return;
    bool priceThere = DstPrice->ExistIdPrice(WCETypeOperating, IdPrice);
    if (!priceThere) {
      TWCEPriceRec price;
      if (SrcPrice->ReadRec(WCETypeOperating, IdPrice, price, true)) {
        priceThere = DstPrice->WriteRec(price, Opt.Import, !Opt.Import);
        if (!priceThere) Log("Nepodařilo se zapsat cenu PKU: " + WCEPriceKeyText(WCETypeOperating, IdPrice));
      } else if (!Opt.Import) {
        return;
      }
      // The way out brings a firm only with its price; the way in any firm the work file lacks.
      if (!priceThere && !Opt.Import) return;
    } else if (!Opt.Import) {
      return;  // a price the destination has, and so its firm, is not touched
    }
    if (DstFirm->ExistId(IdPrice.Firm)) return;
    TWCEFirmRec firm;
    if (!SrcFirm->ReadRec(IdPrice.Firm, firm, true)) return;
    if (!DstFirm->WriteRec(firm, Opt.Import, !Opt.Import))
      Log("Nepodařilo se zapsat firmu PKU: " + std::to_string(firm.Id) + " .. " + firm.Nazev);
  }

  const TUdrzbaSide& Src;
  const TUdrzbaSide& Dst;
  const TUdrzbaExchangeOptions& Opt;
  TUdrzbaExchangeIo& FIo;
  const std::string Caption;
  Ref<IGrfFile> SrcGrf, DstGrf;
  Ref<TDocumentLinkFile> SrcAreaDocs, DstAreaDocs, SrcObjDocs, DstObjDocs;
  Ref<IUdrzbaFile> SrcDb, DstDb;
  Ref<IUdrzbaOpFile> SrcOp, DstOp;
  Ref<IWCEPriceFile> SrcPrice, DstPrice;
  Ref<IWCEFirmFile> SrcFirm, DstFirm;
  TCollisionSolution Collision = csNone;
  std::int32_t FoldId = 0;
  int Written = 0;
};

}  // namespace

int TUdrzbaExchange::Run(const TUdrzbaSide& Source, const TUdrzbaSide& Dest, const TUdrzbaExchangeOptions& Options,
                         TUdrzbaExchangeIo& Io) {
  return TExchange(Source, Dest, Options, Io).Run();
}

}  // namespace korvi
