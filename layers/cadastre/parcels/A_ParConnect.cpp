#include "layers/cadastre/parcels/A_ParConnect.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/parcels/R_ParFixture.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/S_JpvBrwFile.h"
#include "base/R_AreaQuery.h"
#include "objects/R_GrfAttr.h"
#include "ui/R_Progress.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Cursor.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

std::int64_t ConnFieldInt(IjivDataSource& Ds, const void* Rec, const char* Name) {
  const TjivValue v = Ds.GetValue(Rec, Name);
  return v.IsNull() || v.IsEmpty() ? 0 : v.AsInteger();
}

// An application-data number: 0 for an empty or non-numeric text.
std::int64_t ConnAppNumber(const Ref<IGrfObject>& Obj, const char* Name) {
  return StrToInt64Def(Obj->GetAppData(Name), 0);
}

TjivValue ConnInt(std::int64_t V) { return TjivValue(V); }

}  // namespace

std::string ParConnectKey(const tPlotID& Plot, std::uint8_t Kind) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%08u%05u%03u", static_cast<unsigned>(Plot.PlotNumber.Tribe),
                static_cast<unsigned>(Plot.PlotNumber.Sap), static_cast<unsigned>(Plot.PlotNumber.Part));
  return std::to_string(Plot.CadNumber) + digits + std::to_string(Kind);
}

bool TParConnect::Modify(std::uint32_t Number) {
  FDs->SetValue(FRec.data(), "ID_ENT", ConnInt(Number));
  if (FTable && FTable->RecordModify(FRec.data(), false)) {
    ++FResult.Rep;
    return true;
  }
  ++FResult.Failed;
  return false;
}

void TParConnect::ConnectPlotObject(const Ref<IGrfObject>& Obj) {
  if (!Obj) return;
  IjivDataSource& ds = *FDs;
  const std::uint32_t number = static_cast<std::uint32_t>(Obj->Idt().Number);
  tPlotID plot;
  std::uint8_t kind = 0;
  bool read = false, byId = false;
  // The objects of this program carry the register id as "ISKN_ID", older drawings as "ID_ISKN".
  std::string id = Obj->GetAppData("ID_ISKN");
  if (id.empty()) id = Obj->GetAppData("ISKN_ID");
  ds.RecordNull(FRec.data());
  if (!id.empty()) {
    ds.SetActiveIndex("ID");
    if (ds.SeekF({TjivValue(id)}, true)) read = ds.RecordRead(FRec.data(), false);
    if (read) {
      plot.CadNumber = static_cast<std::int32_t>(ConnFieldInt(ds, FRec.data(), "KATUZE_KOD"));
      plot.PlotNumber.Make(static_cast<std::uint32_t>(ConnFieldInt(ds, FRec.data(), "KMENOVE_CISLO_PAR")),
                           static_cast<std::uint16_t>(ConnFieldInt(ds, FRec.data(), "PODDELENI_CISLA_PAR")),
                           static_cast<std::uint8_t>(ConnFieldInt(ds, FRec.data(), "DIL_PARCELY")));
      byId = plot.CadNumber > 0 && plot.PlotNumber.Tribe != 0;
    }
  }
  if (!byId) {
    ds.RecordNull(FRec.data());
    ds.SetActiveIndex("PAR_PK");
    plot.CadNumber = static_cast<std::int32_t>(ConnAppNumber(Obj, "CadNumber"));
    plot.PlotNumber.Make(static_cast<std::uint32_t>(ConnAppNumber(Obj, "Tribe")),
                         static_cast<std::uint16_t>(ConnAppNumber(Obj, "Sap")),
                         static_cast<std::uint8_t>(ConnAppNumber(Obj, "Part")));
    kind = static_cast<std::uint8_t>(ConnAppNumber(Obj, "KindNumber") & 0xFF);
    if (kind == 0) kind = 2;
  }
  ++FResult.Red;
  const TPlotNumber& n = plot.PlotNumber;
  if (n.Tribe == 0 && n.Sap == 0 && n.Part == 0) {
    ds.RecordNull(FRec.data());
    return;
  }
  bool tried1 = false, tried2 = false;
  for (;;) {
    tried1 = tried1 || kind == 1;
    tried2 = tried2 || kind == 2;
    bool settled = false;
    if (byId) {
      // The record read by its id is the only candidate; one linked already stays as it is.
      FMadePars.insert(ParConnectKey(plot, 0));
      if (ConnFieldInt(ds, FRec.data(), "ID_ENT") == 0) Modify(number);
      settled = true;
    } else if (!FMadePars.count(ParConnectKey(plot, kind))) {
      const std::int64_t area = plot.CadNumber, stem = n.Tribe;
      bool ranged;
      if (n.Part != 0)
        ranged = ds.RangeApplyF({ConnInt(area), ConnInt(stem), ConnInt(n.Sap), ConnInt(n.Part), ConnInt(kind)},
                                {ConnInt(area), ConnInt(stem), ConnInt(n.Sap), ConnInt(n.Part), ConnInt(kind)});
      else if (n.Sap != 0)
        ranged = ds.RangeApplyF({ConnInt(area), ConnInt(stem), ConnInt(n.Sap), ConnInt(0)}, {ConnInt(area), ConnInt(stem), ConnInt(n.Sap), ConnInt(255)});
      else
        ranged = ds.RangeApplyF({ConnInt(area), ConnInt(stem), ConnInt(0), ConnInt(0)}, {ConnInt(area), ConnInt(stem), ConnInt(65535), ConnInt(0)});
      if (ranged) {
        // Only parcels of the land register are linked by number, never the simplified evidence.
        const bool filtered = ds.FilterApply("PKN", "PAR_TYPE='PKN'");
        if (filtered) {
          ds.First();
          while (ds.RecordRead(FRec.data(), false)) {
            if (ConnFieldInt(ds, FRec.data(), "ID_ENT") != 0) {
              FMadePars.insert(ParConnectKey(plot, kind));
            } else {
              const std::int64_t druh = ConnFieldInt(ds, FRec.data(), "DRUH_CISLOVANI_PAR");
              if (ConnFieldInt(ds, FRec.data(), "PODDELENI_CISLA_PAR") == n.Sap &&
                  ConnFieldInt(ds, FRec.data(), "DIL_PARCELY") == n.Part && druh >= 0 && druh <= 2 && druh == kind) {
                FMadePars.insert(ParConnectKey(plot, kind));
                // A record that takes no write is not tried again for this object.
                Modify(number);
                settled = true;
                break;
              }
            }
            ds.RecordNull(FRec.data());
            if (!ds.Next()) break;
          }
          ds.FilterRemove("PKN");
        }
      }
      ds.RangeClear();
    }
    ds.RecordNull(FRec.data());
    if (byId || settled) return;
    if (!tried2)
      kind = 2;
    else if (!tried1)
      kind = 1;
    else
      return;
  }
}

TParConnectResult TParConnect::Run(TLayerPar& Layer, TProgressMode Mode, const std::function<TDateTime()>& DrawingTime) {
  FResult = TParConnectResult();
  FMadePars.clear();
  const std::string db = Layer.DatabaseName();
  const Ref<IjivManager> jiv = TablesJIV();
  TJivError error;
  const Ref<IIsknParFile> par = jiv ? TIsknParFile::Open(db, error, TIsknStoredProc{}, "PAR",
                                                         TjivTableOpenOptions{ooCanRestructure, ooTestType})
                                    : nullptr;
  FDs = par ? par->FetchDataSource() : nullptr;
  FTable = QueryInterface<IjivTable>(FDs);
  if (!par || !FTable) {
    FResult.Error = error.Number != jivNone ? JivErrorText(error) : std::string("Tabulka PAR neexistuje.");
    FDs = nullptr;
    FTable = nullptr;
    return FResult;
  }
  struct TRelease {
    TParConnect& R;
    Ref<IIsknParFile> Par;
    ~TRelease() {
      if (R.FDs && !R.FRec.empty()) R.FDs->RecordNull(R.FRec.data());
      R.FMadePars.clear();
      R.FDs = nullptr;
      R.FTable = nullptr;
      if (Par) Par->Close();
    }
  } release{*this, par};
  // Before any link changes the links stop being current: a run that does not end well leaves
  // them so.
  FResult.Stage = TParConnectResult::csMark;
  if (!WriteGrfInfo(FTable, GrfInfoNotCurrent)) {
    FResult.Error = FTable->LastErrorStr();
    return FResult;
  }
  FResult.Stage = TParConnectResult::csClear;
  // The old links go in one statement, not record by record.
  SetScreenCursor(crSQLWait);
  try {
    const Ref<IjivQuery> q = jiv->ExecQuery(jiv->DefaultSession(), db, "", "UPDATE PAR SET id_ent=0", 60000);
    if (q) q->Close();
    if (jiv->LastError().Number != jivNone) FResult.Error = jiv->LastErrorStr();
  } catch (const std::exception& e) {
    FResult.Error = e.what();
  }
  SetScreenCursor(-1);
  if (!FResult.Error.empty()) return FResult;
  FResult.Stage = TParConnectResult::csRead;
  FRec.assign(static_cast<std::size_t>(FDs->GetRecordSize()), 0);
  FDs->SetActiveIndex("PAR_PK");
  const Ref<IGrfFile> objects = Layer.GetParObjFile();
  if (!objects || !objects->GetTableExists()) {
    FResult.Read = lrError;
    FResult.Error = std::string(ParObjTable) + ": " + (objects ? objects->FetchLastErrorStr() : std::string());
    return FResult;
  }
  FResult.Read = objects->ReadObjects(Mode, "Hledání grafického popisu parcel", TGrfIdt::Make(3, 3, 0, 0),
                                      TGrfIdt::Make(3, 3, 2147483647, 0), "", TGrfReadProc([&](const Ref<IGrfObject>& Obj) {
                                        ConnectPlotObject(Obj);
                                        if (AfterObject) AfterObject(FResult.Red);
                                      }));
  if (FResult.Read != lrOK || FResult.Failed != 0) return FResult;
  const TDateTime time = Layer.FetchExistsPileFile() && DrawingTime ? DrawingTime() : 0;
  if (time > 0) {
    FResult.Stamped = WriteGrfInfo(FTable, time);
  } else {
    // Without a drawing table there is no time to compare: the links of a complete run count.
    FResult.Stamped = FTable->TableStreamDelete("GRF-INFO");
  }
  if (!FResult.Stamped) FResult.Error = FTable->LastErrorStr();
  return FResult;
}

void ConnectInfoGr(TLayerPar& Layer) {
  if (!MessageQuestion("Proběhne dohledání a propojení grafického popisu parcely s její informací.<br>Operace může "
                       "být časově náročná a doporučujeme ji nepřerušovat.<br>Přejete si operaci zahájit ?"))
    return;
  const std::string db = Layer.DatabaseName();
  TParConnect run;
  const TJpvTableTime& time = JpvTableTimeHook();
  const TParConnectResult r = run.Run(Layer, pmProgress, [&] { return time ? time(db, ParPileTable) : TDateTime(0); });
  const TVarRecs counts{static_cast<int>(r.Red), static_cast<int>(r.Rep)};
  switch (r.Stage) {
    case TParConnectResult::csOpen:
      return MessageJivOpenError("soubor parcel", db, "PAR", r.Error);
    case TParConnectResult::csMark:
      return MessageError("Do tabulky PAR nelze zapsat, propojení nebylo zahájeno (%s)", {r.Error});
    case TParConnectResult::csClear:
      return MessageError("Chyba při nulování položky tabulky (%s)", {r.Error});
    case TParConnectResult::csRead:
      break;
  }
  if (r.Read == lrError)
    return MessageError("Chyba čtení grafického popisu parcel.<br>Zapsán odkaz na grafický popis parcel: %d<br>"
                        "Odkazy nejsou aktuální, propojení je třeba spustit znovu.",
                        {static_cast<int>(r.Rep)});
  if (r.Read == lrAbort)
    return MessageWarning("Propojení bylo přerušeno.<br>Nalezen grafický popis parcel: %d<br>Zapsán odkaz na grafický "
                          "popis parcel: %d<br>Odkazy nejsou aktuální, propojení je třeba spustit znovu.",
                          counts);
  if (r.Failed != 0)
    return MessageError("Nalezen grafický popis parcel: %d<br>Zapsán odkaz na grafický popis parcel: %d<br>Odkaz se "
                        "nepodařilo zapsat: %d<br>Odkazy nejsou aktuální.",
                        {static_cast<int>(r.Red), static_cast<int>(r.Rep), static_cast<int>(r.Failed)});
  if (!r.Stamped)
    return MessageError("Nalezen grafický popis parcel: %d<br>Zapsán odkaz na grafický popis parcel: %d<br>Čas "
                        "propojení se nepodařilo zapsat (%s), odkazy nejsou aktuální.",
                        {static_cast<int>(r.Red), static_cast<int>(r.Rep), r.Error});
  MessageInfo("Nalezen grafický popis parcel: %d<br>Zapsán odkaz na grafický popis parcel: %d", counts);
}

TParDefPointsResult FindDefPoints(TLayerPar& Layer, TProgressMode Mode) {
  TParDefPointsResult r;
  const std::string db = Layer.DatabaseName();
  TJivError error;
  const Ref<IIsknParFile> par =
      TIsknParFile::Open(db, error, TIsknStoredProc{}, "PAR", TjivTableOpenOptions{ooCanRestructure, ooTestType});
  if (!par) {
    r.Error = error.Number != jivNone ? JivErrorText(error) : std::string("Tabulka PAR neexistuje.");
    return r;
  }
  // The layer's own list is attached: it lets go of the table while this run holds it alone.
  if (const Ref<IPARFile> own = Layer.GetParLstFile()) own->Close();
  r.Stage = TParDefPointsResult::dsOpenLst;
  const Ref<IPARFile> lst = TParFile::Open(
      db, ParLstTable,
      TjivTableOpenOptions{ooExclusive, ooTestType, ooTestVersion, ooTestRecordSize, ooTestFields, ooTestIndices}, error);
  if (!lst) {
    par->Close();
    r.Error = JivErrorText(error);
    return r;
  }
  r.Stage = TParDefPointsResult::dsClear;
  SetScreenCursor(crHourGlass);
  const bool cleared = lst->Clear();
  SetScreenCursor(-1);
  if (!cleared) {
    r.Error = lst->FetchLastErrorStr();
    lst->Close();
    par->Close();
    return r;
  }
  r.Stage = TParDefPointsResult::dsRead;
  // The browse table copies the list: the next browser builds it from the new one.
  if (const Ref<IjivManager> jiv = TablesJIV()) {
    try {
      if (jiv->TableExists(jiv->DefaultSession(), db, ParBrwTable)) jiv->TableDelete(jiv->DefaultSession(), db, ParBrwTable);
    } catch (...) {
    }
  }
  const Ref<IGrfFile> objects = Layer.GetParObjFile();
  if (objects && objects->GetTableExists()) {
    r.Read = objects->ReadObjects(
        Mode, "Umístění definičního bodu parcel", TGrfIdt::Make(3, 3, 0, 0), TGrfIdt::Make(3, 3, 2147483647, 0), "",
        TGrfReadProc([&](const Ref<IGrfObject>& Obj) {
          const tPlotID plot = Layer.GetPlotId(Obj);
          const TPlotNumber& n = plot.PlotNumber;
          if (plot.CadNumber == 0 && n.Tribe == 0 && n.Sap == 0 && n.Part == 0) {
            ++r.Skipped;
            return ProgressWarning("V objektu parcely nenalezeno číslo: " + GrfIdtText(Obj->Idt()));
          }
          std::string id = par->GetISKNPlotID(plot, dcPozemkova);
          if (id.empty()) id = par->GetISKNPlotID(plot, dcStavebni);
          if (id.empty()) {
            ++r.Skipped;
            return ProgressWarning(FormatV("K parcele nenalezeno ID ISKN: (%d) %s", {plot.CadNumber, n.ToString()}));
          }
          TMapCoordF at{};
          AreaLabelPoint(Obj->BasicContour(), 50, at);
          if (std::fabs(at.Y) < 0.0001 && std::fabs(at.X) < 0.0001) {
            ++r.Skipped;
            return ProgressWarning(FormatV("K parcele nanalezeno umístění: (%d) %s", {plot.CadNumber, n.ToString()}));
          }
          tPlotRec label;
          label.PlotID = plot;
          label.ISKN_ID = id;
          label.FontType = 0;
          // Thousandths of a metre, halves to the even one (the default rounding of nearbyint).
          label.Point = TMapCoordI{static_cast<std::uint32_t>(std::nearbyint(at.Y * 1000)),
                                   static_cast<std::uint32_t>(std::nearbyint(at.X * 1000))};
          if (lst->RecordWrite(label)) {
            ++r.Written;
          } else {
            ++r.Failed;
            ProgressError(FormatV("Chyba uložení umístění: (%d) %s", {plot.CadNumber, n.ToString()}));
          }
        }));
  } else {
    r.Error = std::string(ParObjTable) + ": " + (objects ? objects->FetchLastErrorStr() : std::string());
  }
  lst->Close();
  par->Close();
  return r;
}

void FindingDefPoint(TLayerPar& Layer) {
  if (!MessageQuestion("Výpočet umístění definičního bodu parcely.<br>Operace může být časově náročná a doporučujeme "
                       "ji nepřerušovat.<br>Přejete si operaci zahájit ?"))
    return;
  const std::string db = Layer.DatabaseName();
  const TParDefPointsResult r = FindDefPoints(Layer, pmProgress);
  switch (r.Stage) {
    case TParDefPointsResult::dsOpenPar:
      return MessageJivOpenError("soubor parcel", db, "PAR", r.Error);
    case TParDefPointsResult::dsOpenLst:
      return MessageJivOpenError("soubor definičních bodů", db, ParLstTable, r.Error);
    case TParDefPointsResult::dsClear:
      return MessageError("Chyba vyprazdňování tabulky definičních bodů.");
    case TParDefPointsResult::dsRead:
      break;
  }
  const TVarRecs counts{static_cast<int>(r.Written), static_cast<int>(r.Skipped), static_cast<int>(r.Failed)};
  if (r.Read != lrOK || r.Failed != 0)
    return MessageError("Umístění definičních bodů nebylo dokončeno.<br>Zapsáno definičních bodů: %d<br>Parcel bez "
                        "umístění: %d<br>Nepodařilo se zapsat: %d",
                        counts);
  MessageInfo("Zapsáno definičních bodů: %d<br>Parcel bez umístění: %d", {static_cast<int>(r.Written),
                                                                         static_cast<int>(r.Skipped)});
}

}  // namespace korvi
