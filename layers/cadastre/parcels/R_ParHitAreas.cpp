#include "layers/cadastre/parcels/R_ParHitAreas.h"

#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "base/R_AreaQuery.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/register/Br_Iskn.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "layers/grf/I_NetworkLayers.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjArea.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"

namespace korvi {

std::string ParHitThresholdText(int PercentPlot) {
  static const char* const texts[] = {"každá zasažená",
                                      "když zasaženo alespoň 1% plochy",
                                      "když zasaženo alespoň 10% plochy",
                                      "když zasaženo alespoň 50% plochy",
                                      "když zasaženo alespoň 90% plochy",
                                      "když zasaženo alespoň 99% plochy",
                                      "když zasažena celá plocha"};
  if (PercentPlot < 0 || PercentPlot >= static_cast<int>(std::size(texts))) return {};
  return texts[PercentPlot];
}

std::int32_t CoveredPartStreet(const TLines& Part) {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  const Ref<ILayerStn> streets = layers ? QueryInterface<ILayerStn>(layers->GetLayer(ltStn)) : nullptr;
  if (!streets || Part.empty()) return 0;
  // The part as a drawing's area of level 1, as the network's location areas are asked.
  auto area = MakeRef<tObjArea>();
  area->SetElements(Part);
  area->SetIdt(TGrfIdt::Make(3, 1, 0, 0));
  TStnLocation at;
  if (streets->FindLocation(area, false, at)) return at.StreetNumber;
  at = TStnLocation{};
  return streets->NearStreetLap(area->Origin(), 15.0, at) ? at.StreetNumber : 0;
}

double LotHitArea(const Ref<IGrfObject>& Obj, const Ref<IGrfObject>& Parcel, std::int32_t& Street) {
  Street = 0;
  if (!Obj || !Parcel) return 0;
  const TLines object = Obj->BasicContour();
  const double share = Parcel->InArea(object);
  if (share <= 0) return share;
  const TLines crossing = AreasCrossing(object, Parcel->BasicContour(), iaoIntersection);
  // Outlines that only touch share no measurable area: no row and no entry come of them.
  if (crossing.empty()) return 0;
  Street = CoveredPartStreet(crossing);
  return LinesAreaSize(crossing);
}

bool CollectObjectLots(const Ref<IGrfFile>& ParObjFile, const Ref<IGrfObject>& Obj, int PercentPlot,
                       std::vector<TObjectLot>& Lots) {
  Lots.clear();
  if (!ParObjFile || !Obj || !ParObjFile->GetTableExists()) return false;
  const TMapRectF rect = Obj->Rect(0);
  std::vector<Ref<IGrfObject>> candidates;
  const TReadResult r = ParObjFile->ReadObjectsRect(pmNone, "", TGrfKinds{3}, {3}, roLevel, rect, "", TMapSpread{},
                                                    [&](const Ref<IGrfObject>& P) { if (P) candidates.push_back(P); });
  if (r == lrError) return false;
  for (const Ref<IGrfObject>& p : candidates) {
    if (!RectIntersect(p->Rect(0), rect)) continue;
    double share = 0;
    if (!LotShare(Obj, p, share) || !LotSharePasses(share, static_cast<tPercentPlot>(PercentPlot))) continue;
    auto num = [&](const char* Name) { return std::strtol(p->GetAppData(Name).c_str(), nullptr, 10); };
    tSelPlotID lot;
    lot.Number = p->Idt().Number;
    lot.PlotID.CadNumber = static_cast<std::int32_t>(num("CadNumber"));
    lot.PlotID.PlotNumber.Make(static_cast<std::uint32_t>(num("Tribe")), static_cast<std::uint16_t>(num("Sap")),
                               static_cast<std::uint8_t>(num("Part")));
    lot.ISKNID = p->GetAppData("ISKN_ID");
    const bool known = std::any_of(Lots.begin(), Lots.end(), [&](const TObjectLot& L) { return L.Lot.PlotID == lot.PlotID; });
    if (!known) Lots.push_back({lot, p});
  }
  return true;
}

// --- the result table of hit parcels ---------------------------------------------------------------

const TjivFields& tAreaParFile::Fields() {
  static const TjivFields fields = MakeJivFields({
      TjivField::Make("ID", "", jivAnsiString, 30, fmData, "ID parcely"),
      TjivField::Make("Kind", "", jivByte, 0, fmData, "Id obj. - druh"),
      TjivField::Make("Level", "", jivWord16, 0, fmData, "Id obj. - vrstva"),
      TjivField::Make("Specif", "", jivInt32, 0, fmData, "Id obj. - specifikace"),
      TjivField::Make("Number", "", jivInt32, 0, fmData, "Id obj. - číslo"),
      TjivField::Make("Vymera", "", jivDouble, 0, fmData, "Výměra části parcely"),
      TjivField::Make("Street", "", jivInt32, 0, fmData, "Číslo ulice"),
      TjivField::Make("Street_Name", "", jivAnsiString, 0, fmCalculated, "Název ulice"),
      TjivField::Make("KATUZE_KOD", "", jivWord32, 0, fmData, "Kód katastru"),
      TjivField::Make("KATUZE_NAME_A", "", jivAnsiString, 0, fmCalculated, "Název katastru"),
      TjivField::Make("CisloParcely", "", jivAnsiString, 0, fmCalculated, "Číslo parcely"),
      TjivField::Make("DRUH_CISLOVANI_PAR", "", jivByte, 0, fmData, "Druh číslování"),
      TjivField::Make("KMENOVE_CISLO_PAR", "", jivInt32, 0, fmData, "Kmen par.čísla"),
      TjivField::Make("PODDELENI_CISLA_PAR", "", jivWord16, 0, fmData, "Poddělení par.čísla"),
      TjivField::Make("DIL_PARCELY", "", jivByte, 0, fmData, "Díl par.čísla"),
      TjivField::Make("TEL_ID", "", jivAnsiString, 30, fmData, "Odkaz na těleso"),
      TjivField::Make("LV_AREA", "", jivInt32, 0, fmData, "Číslo LV"),
      TjivField::Make("Vlastnik_A", "", jivAnsiString, 3000, fmCalculated, "Vlastník"),
  });
  return fields;
}

const TjivIndices& tAreaParFile::Indices() {
  static const TjivIndices indices = MakeJivIndices({
      TjivIndex::Make("IDT", "Kind;Level;Specif;Number;ID", "Dle objektu", true, true, false, false),
      TjivIndex::Make("ID", "ID", "Dle ID parcely", false, false, false, false),
  });
  return indices;
}

namespace {

// The last handler an open was given: the table's calculated columns ask it.
TjivStoredProcedure& AreaParHandler() {
  static TjivStoredProcedure handler;
  return handler;
}

}  // namespace

std::unique_ptr<tAreaParFile> tAreaParFile::Open(const std::string& Database, const std::string& Table,
                                                 const TjivStoredProcedure& StoredProc, std::string& Error) {
  Error.clear();
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) {
    Error = "Databázový manažer není k dispozici";
    return nullptr;
  }
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftISKN;
  if (const Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  Ref<IjivTable> table;
  try {
    table = jiv->TableOpen(jiv->DefaultSession(), Database, Table, "", Fields(), Indices(), info,
                           TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary, ooTestType},
                           [](const void* Rec, int Field, TjivValue& Value, const std::string& Name) {
                             if (AreaParHandler()) AreaParHandler()(Rec, Field, Value, Name);
                           },
                           nullptr);
  } catch (const std::exception& e) {
    Error = e.what();
    return nullptr;
  }
  if (!table) {
    Error = "Tabulku nelze otevřít";
    return nullptr;
  }
  if (StoredProc) AreaParHandler() = StoredProc;
  auto file = std::make_unique<tAreaParFile>();
  file->FTable = table;
  return file;
}

bool tAreaParFile::RecordAdd(const tAreaParRec& R) {
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FTable->GetRecordSize()), 0);
  FTable->RecordNull(rec.data());
  auto set = [&](const char* Name, TjivValue V) { FTable->SetValue(rec.data(), Name, V); };
  set("ID", TjivValue(R.ID));
  set("Kind", TjivValue(static_cast<std::int64_t>(R.Idt.Kind)));
  set("Level", TjivValue(static_cast<std::int64_t>(R.Idt.Level)));
  set("Specif", TjivValue(static_cast<std::int64_t>(R.Idt.Specif)));
  set("Number", TjivValue(static_cast<std::int64_t>(R.Idt.Number)));
  set("Vymera", TjivValue(R.AreaStr.Vymera));
  set("Street", TjivValue(static_cast<std::int64_t>(R.AreaStr.Street)));
  set("KATUZE_KOD", TjivValue(static_cast<std::int64_t>(R.Katuze_Kod)));
  set("DRUH_CISLOVANI_PAR", TjivValue(static_cast<std::int64_t>(R.Druh_Cislovani_Par)));
  set("KMENOVE_CISLO_PAR", TjivValue(static_cast<std::int64_t>(R.Kmenove_Cislo_Par)));
  set("PODDELENI_CISLA_PAR", TjivValue(static_cast<std::int64_t>(R.Poddeleni_Cisla_Par)));
  set("DIL_PARCELY", TjivValue(static_cast<std::int64_t>(R.Dil_Parcely)));
  set("TEL_ID", TjivValue(R.Tel_Id));
  set("LV_AREA", TjivValue(static_cast<std::int64_t>(R.LV)));
  bool added = false;
  try {
    added = FTable->RecordAdd(rec.data());
  } catch (...) {
    added = false;
  }
  FTable->RecordNull(rec.data());
  return added;
}

namespace {

// Walks the rows of one parcel on the table's own cursor; the range is cleared on every exit.
template <class F>
void ForParcelRows(const Ref<IjivTable>& T, const std::string& ID, F&& Row) {
  if (!T) return;
  T->SetActiveIndex("ID");
  if (!T->RangeApplyF({TjivValue(ID)}, {TjivValue(ID)})) return;
  struct TClear {
    const Ref<IjivTable>& T;
    ~TClear() { T->RangeClear(); }
  } clear{T};
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(T->GetRecordSize()), 0);
  T->First();
  do {
    if (!T->RecordRead(rec.data(), false)) break;
    Row(rec.data());
    T->RecordNull(rec.data());
  } while (T->Next());
}

}  // namespace

double tAreaParFile::GetSurface(const std::string& ID) {
  double sum = 0;
  ForParcelRows(FTable, ID, [&](const void* R) { sum += FTable->GetValue(R, "Vymera").AsDouble(); });
  return sum;
}

std::int32_t tAreaParFile::GetStreet(const std::string& ID) {
  std::map<std::int32_t, int> counts;
  ForParcelRows(FTable, ID, [&](const void* R) {
    const auto street = static_cast<std::int32_t>(FTable->GetValue(R, "Street").AsInt64());
    if (street != 0) ++counts[street];
  });
  std::int32_t best = 0;
  int most = 0;
  for (const auto& [street, count] : counts)
    if (count > most) {
      best = street;
      most = count;
    }
  return best;
}

int tAreaParFile::Count() { return FTable ? FTable->GetRecordCount() : 0; }

// --- the walk over the selected objects --------------------------------------------------------------

bool WriteObjectLots(const Ref<IGrfFile>& ParObjFile, int PercentPlot, const TParLotsRegister& Register,
                     const Ref<IGrfObject>& Obj, TParLotsResult& Result) {
  std::vector<TObjectLot> lots;
  if (!CollectObjectLots(ParObjFile, Obj, PercentPlot, lots)) return false;
  for (const TObjectLot& l : lots) {
    tPar par;
    if (!Register.ReadParcel || !Register.ReadParcel(l.Lot, par)) {
      // A parcel the register lacks still gives a row, by its area code and number.
      par = tPar();
      par.ID = std::to_string(l.Lot.PlotID.CadNumber) + "/" + l.Lot.PlotID.PlotNumber.ToString();
      par.Katuze_Kod = l.Lot.PlotID.CadNumber;
      par.Kmenove_Cislo_Par = static_cast<std::int32_t>(l.Lot.PlotID.PlotNumber.Tribe);
      par.Poddeleni_Cisla_Par = l.Lot.PlotID.PlotNumber.Sap;
      par.Dil_Parcely = l.Lot.PlotID.PlotNumber.Part;
    }
    par.Id_Ent = static_cast<std::uint32_t>(l.Lot.Number);
    par.Definicni_Bod_Par = std::to_string(l.Lot.Number);
    const std::int32_t lv = Register.TelNumber && !par.Tel_Id.empty() ? Register.TelNumber(par.Tel_Id) : 0;
    const bool known = std::any_of(Result.Parcels.begin(), Result.Parcels.end(),
                                   [&](const tPar& P) { return P.ID == par.ID; });
    if (!Result.ListForm && !known) Result.Parcels.push_back(par);
    tAreaStr area;
    if (Obj->Idt().Kind == 3) area.Vymera = LotHitArea(Obj, l.Parcel, area.Street);
    if (area.Vymera <= 0) continue;
    if (Result.ListForm) {
      if (!Result.AreaParFile) continue;
      tAreaParRec row;
      row.ID = par.ID;
      row.Idt = Obj->Idt();
      row.AreaStr = area;
      row.Katuze_Kod = static_cast<std::uint32_t>(par.Katuze_Kod);
      row.Druh_Cislovani_Par = static_cast<std::uint8_t>(par.Druh_Cislovani_Par);
      row.Kmenove_Cislo_Par = par.Kmenove_Cislo_Par;
      row.Poddeleni_Cisla_Par = par.Poddeleni_Cisla_Par;
      row.Dil_Parcely = par.Dil_Parcely;
      row.Tel_Id = par.Tel_Id;
      row.LV = lv;
      Result.AreaParFile->RecordAdd(row);
    } else {
      // The first object walked that covers some of the parcel gives its hit area.
      Result.AreaDict.emplace(par.ID, area);
    }
  }
  return true;
}

namespace {

TLayerGRF* ProgramGrfLayer() {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? dynamic_cast<TLayerGRF*>(layers->GetLayer(ltGrf).get()) : nullptr;
}

// The register through the open parcel and title-deed tables of one search.
struct TRegisterTables {
  Ref<IIsknParFile> Par;
  Ref<IjivTable> Tel;
  TParLotsRegister Reader() {
    TParLotsRegister r;
    if (Par)
      r.ReadParcel = [this](const tSelPlotID& Lot, tPar& Out) {
        if (!Lot.ISKNID.empty() && Par->GetParRec(Lot.ISKNID, Out, ikPAR)) return true;
        if (Lot.PlotID.CadNumber <= 0) return false;
        return Par->GetParRec(Lot.PlotID, Out, dcPozemkova, false) || Par->GetParRec(Lot.PlotID, Out, dcStavebni, false);
      };
    if (Tel)
      r.TelNumber = [this](const std::string& TelId) {
        std::int32_t n = 0;
        return GetTelNumber(Tel, TelId, n) ? n : 0;
      };
    return r;
  }
  void Close() {
    if (Par) Par->Close();
    if (Tel) Tel->Close();
  }
};

// Walks the selected objects that the action accepts; false when reading the drawing failed.
bool WalkSelected(TLayerGRF& Grf, TLayerPar& Layer, TDBAction Action, TRegisterTables& Tables, TParLotsResult& Result) {
  const int percent = Layer.Cfg() ? Layer.Cfg()->PercentPlot() : 0;
  const TParLotsRegister reader = Tables.Reader();
  const Ref<IGrfAppInterfaceEx> app = Grf.AppEx();
  bool failed = false;
  const TReadResult r = Grf.Work().WorkObjects(pmProgress, "Vyhledávání zasažených parcel", [&](const Ref<IGrfObject>& Obj) {
    if (failed || !Obj) return;
    std::string refusal;
    if (app && !app->AcceptObject(Action, Obj, refusal)) return;
    if (!WriteObjectLots(Layer.GetParObjFile(), percent, reader, Obj, Result)) failed = true;
  }, false);
  return !failed && r != lrError;
}

}  // namespace

void FindLotsForSelectedObjects(TLayerPar& Layer) {
  TLayerGRF* grf = ProgramGrfLayer();
  if (!grf || grf->WorkCount() == 0) return;
  const std::string threshold = ParHitThresholdText(Layer.Cfg() ? Layer.Cfg()->PercentPlot() : 0);
  TRegisterTables tables;
  tables.Par = TIsknParFile::Open(Layer.DatabaseName());
  tables.Tel = OpenIsknTable(btTEL, false, true);
  TParLotsResult result;
  const bool ok = WalkSelected(*grf, Layer, dbaLots, tables, result);
  tables.Close();
  if (!ok) return;
  if (result.Parcels.empty())
    return MessageInfo("Nebyly nalezeny žádné zasažené parcely!\rPro nastavení: " + threshold);
  std::vector<std::string> ids;
  for (const tPar& p : result.Parcels) ids.push_back(p.ID);
  const Ref<IIsknParFile> list = MakeTempParTable(ids);
  if (!list) return MessageError("Chyba založení dočasného souboru parcel !");
  const std::map<std::string, tAreaStr> dict = std::move(result.AreaDict);
  BrowserIsknPlotSpecial(list, "Parcely zasažené vybranými objekty (" + threshold + ")",
                         [&dict](const std::string& Id, double& Area, std::int32_t& Street) {
                           const auto it = dict.find(Id);
                           if (it == dict.end()) return false;
                           Area = it->second.Vymera;
                           Street = it->second.Street;
                           return true;
                         });
  list->Close();
}

void FindListLotsForSelectedObjects(TLayerPar& Layer) {
  TLayerGRF* grf = ProgramGrfLayer();
  if (!grf || grf->WorkCount() == 0) return;
  const std::string database = Layer.DatabaseName();
  const Ref<IjivManager> jiv = TablesJIV();
  std::string name;
  try {
    const Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
    const Ref<IjivDatabase> db = session ? session->DatabaseOpen(database) : nullptr;
    if (db) name = db->GetUniqueTableName("<PAR", "_AREA>");
  } catch (...) {
    name.clear();
  }
  std::string error;
  // The names of the rows' areas and their parcel numbers; the areas' names read once each. The
  // handler outlives the search in the table class's slot: what it reaches is let go at the end.
  auto names = std::make_shared<std::map<std::int32_t, std::string>>();
  auto reach = std::make_shared<std::pair<Ref<IjivTable>, TLayerPar*>>(nullptr, &Layer);
  // The rows' streets come from the result table itself, their owners from the register's books,
  // opened at the first owner asked for.
  struct TBooks {
    tAreaParFile* File = nullptr;
    Ref<IjivTable> Vla, OpSub;
    bool Opened = false;
  };
  auto books = std::make_shared<TBooks>();
  const TjivStoredProcedure handler = [names, reach, books](const void* Rec, int, TjivValue& Value,
                                                            const std::string& Field) {
    const Ref<IjivTable> t = reach->first;
    if (!t || !reach->second) return;
    if (SameText(Field, "Street_Name")) {
      const std::int32_t street = books->File ? books->File->GetStreet(t->GetTrueValue(Rec, "ID").AsString()) : 0;
      const Ref<ILayerMgr> layers = ObjLayerMgr();
      const Ref<ILayerStn> streets = layers ? QueryInterface<ILayerStn>(layers->GetLayer(ltStn)) : nullptr;
      Value = TjivValue(street != 0 && streets ? streets->StreetName(street) : std::string());
    } else if (SameText(Field, "Vlastnik_A")) {
      if (!books->Opened) {
        books->Opened = true;
        books->Vla = OpenIsknTable(btVLA, false, true);
        books->OpSub = OpenIsknTable(btOPSUB, false, true);
      }
      const Ref<TLayerParCfg> cfg = reach->second->Cfg();
      Value = TjivValue(books->Vla && books->OpSub
                            ? tVlaParData::GetVlaParStr(books->Vla, books->OpSub, t->GetTrueValue(Rec, "TEL_ID").AsString(),
                                                        IsknBirthNumberRight(), cfg ? cfg->OwnerLen() : 500)
                            : std::string());
    } else if (SameText(Field, "KATUZE_NAME_A")) {
      const auto code = static_cast<std::int32_t>(t->GetValue(Rec, "KATUZE_KOD").AsInt64());
      auto it = names->find(code);
      if (it == names->end()) it = names->emplace(code, reach->second->CadastralAreaName(code)).first;
      Value = TjivValue(it->second);
    } else if (SameText(Field, "CisloParcely")) {
      TPlotNumber n;
      n.Make(static_cast<std::uint32_t>(t->GetValue(Rec, "KMENOVE_CISLO_PAR").AsInt64()),
             static_cast<std::uint16_t>(t->GetValue(Rec, "PODDELENI_CISLA_PAR").AsInt64()),
             static_cast<std::uint8_t>(t->GetValue(Rec, "DIL_PARCELY").AsInt64()));
      Value = TjivValue(n.ToString());
    }
  };
  struct TLetGo {
    std::shared_ptr<std::pair<Ref<IjivTable>, TLayerPar*>> Reach;
    std::shared_ptr<TBooks> Books;
    ~TLetGo() {
      *Reach = {nullptr, nullptr};
      *Books = TBooks{};
    }
  } letGo{reach, books};
  std::unique_ptr<tAreaParFile> file;
  if (!name.empty()) file = tAreaParFile::Open(database, name, handler, error);
  if (file) reach->first = file->Table();
  books->File = file.get();
  if (!file) return MessageError("Chyba tabulky " + database + "." + name + ": " + error);
  TRegisterTables tables;
  tables.Par = TIsknParFile::Open(database);
  if (!tables.Par) return MessageJivOpenError("soubor parcel", database, "PAR", "Tabulku nelze otevřít");
  tables.Tel = OpenIsknTable(btTEL, false, true);
  TParLotsResult result;
  result.ListForm = true;
  result.AreaParFile = file.get();
  const bool ok = WalkSelected(*grf, Layer, dbaListLots, tables, result);
  tables.Close();
  if (!ok) return;
  const std::string threshold = ParHitThresholdText(Layer.Cfg() ? Layer.Cfg()->PercentPlot() : 0);
  if (file->Count() == 0)
    return MessageInfo("Nebyly nalezeny žádné zasažené parcely!\rPro nastavení: " + threshold);
  ShowAreaParBrowser(*file, threshold);
}

void ShowAreaParBrowser(tAreaParFile& File, const std::string& Threshold) {
  const Ref<IjivTable> t = File.Table();
  if (!t) return;
  auto W = [](const char* Name, TWizardDataType Type, TWizardVisible Visible, std::int32_t Width,
              TWizardAlignment Align, const char* Link, TAgregationType Agg, bool ReadOnly) {
    TWizardField w;
    w.Name = Name;
    w.DataType = Type;
    w.Visible = Visible;
    w.Width = Width;
    w.Alignment = Align;
    w.LinkIndex = Link;
    w.Agregation = Agg;
    w.ReadOnly = ReadOnly;
    return w;
  };
  const TWizardFields columns = {
      W("ID", wtUnchanged, wvHide, 0, waDefault, "ID", agList, false),
      W("Kind", wtGrfKind, wvHide, 0, waDefault, "", agCase, true),
      W("Level", wtGrfLevel, wvHide, 0, waDefault, "", agCase, true),
      W("Specif", wtGrfSpecif, wvHide, 0, waDefault, "", agList, true),
      W("Number", wtGrfNumber, wvHide, 0, waDefault, "IDT", agList, true),
      W("Vymera", wtUnchanged, wvShow, 0, waDefault, "", agSum, false),
      W("Street", wtUnchanged, wvHide, 0, waDefault, "", agList, false),
      W("Street_Name", wtUnchanged, wvHide, 150, waLeftJustify, "", agCase, false),
      W("KATUZE_KOD", wtIskn, wvShow, 0, waCenter, "", agList, false),
      W("KATUZE_NAME_A", wtUnchanged, wvShow, 150, waLeftJustify, "", agList, false),
      W("CisloParcely", wtUnchanged, wvShow, 100, waLeftJustify, "", agList, false),
      W("DRUH_CISLOVANI_PAR", wtUnchanged, wvHide, 0, waCenter, "", agList, false),
      W("KMENOVE_CISLO_PAR", wtUnchanged, wvShow, 0, waCenter, "", agList, false),
      W("PODDELENI_CISLA_PAR", wtUnchanged, wvShow, 0, waCenter, "", agList, false),
      W("DIL_PARCELY", wtUnchanged, wvShow, 0, waCenter, "", agList, false),
      W("TEL_ID", wtUnchanged, wvNever, 0, waDefault, "", agList, false),
      W("LV_AREA", wtUnchanged, wvShow, 0, waCenter, "", agList, false),
      W("Vlastnik_A", wtUnchanged, wvHide, 150, waLeftJustify, "", agList, false),
  };
  // The browser reads through a cursor of its own: the sums per parcel move the table's.
  const Ref<IjivDataSource> view = t->Duplicate();
  TAreaParBrw dlg(MainForm());
  dlg.Run(view ? view : Ref<IjivDataSource>(t), columns, "Vybrané objekty včetně zasažených parcel (" + Threshold + ")");
}

TAreaParBrw::TAreaParBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("AreaParBrw");
  auto tool = [this](const char* Name, const char* Hint, int Image) {
    QAction* a = Toolbar()->addAction(QString::fromUtf8(Hint));
    a->setObjectName(Name);
    a->setToolTip(QString::fromUtf8(Hint));
    if (TAplikRes* res = AplikRes()) a->setIcon(res->Images.Icon(Image));
    return a;
  };
  Toolbar()->addSeparator();
  ShowBtn = tool("ShowBtn", "Prohlížení informačního záznamu objektu", 131);
  Toolbar()->addSeparator();
  ShowParBtn = tool("ShowParBtn", "Informace o parcele", 5);
  connect(ShowBtn, &QAction::triggered, this, [this] { ShowBtnClick(); });
  connect(ShowParBtn, &QAction::triggered, this, [this] { ShowParBtnClick(); });
  Grid()->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode Node) {
    if (Node) ShowBtnClick();
  };
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
}

void TAreaParBrw::Run(const Ref<IjivDataSource>& DataSource, const TWizardFields& Columns, const std::string& Caption) {
  InternalExecute(DataSource, Columns, "AreaParFileBrw", "", Caption);
}

void TAreaParBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  const bool focused = Grid()->IsSelected();
  ShowBtn->setVisible(!FSelectMode);
  // The register's information on a parcel is the program's to show; without it the button is not offered.
  ShowParBtn->setVisible(!FSelectMode && static_cast<bool>(IsknBrowserHooks().ShowParInfo));
  ShowBtn->setEnabled(focused);
  ShowParBtn->setEnabled(focused);
}

bool TAreaParBrw::Focused(std::string& Id, TGrfIdt& Idt) {
  if (!FDataSource || !Grid()->IsSelected()) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FDataSource->GetRecordSize()), 0);
  if (!Grid()->GetSelected(rec.data())) return false;
  auto n = [&](const char* Name) { return FDataSource->GetValue(rec.data(), Name).AsInt64(); };
  Id = FDataSource->GetValueAsString(rec.data(), "ID");
  Idt = TGrfIdt::Make(static_cast<TGrfKind>(n("Kind")), static_cast<std::uint16_t>(n("Level")),
                      static_cast<std::int32_t>(n("Specif")), static_cast<std::int32_t>(n("Number")));
  FDataSource->RecordNull(rec.data());
  return true;
}

void TAreaParBrw::ShowParBtnClick() {
  std::string id;
  TGrfIdt idt;
  if (!Focused(id, idt) || !IsknBrowserHooks().ShowParInfo) return;
  IsknBrowserHooks().ShowParInfo(id);
}

void TAreaParBrw::ShowBtnClick() {
  std::string id;
  TGrfIdt idt;
  TLayerGRF* grf = ProgramGrfLayer();
  if (!Focused(id, idt) || !grf) return;
  // The row's object alone as the work selection while its record is shown; the selection
  // comes back however the viewer ends.
  grf->Work().WorkActivate("ShowDbForListLots", grf->WorkTableName(), grf->WorkPassword(), idt);
  struct TBack {
    TLayerGRF* Grf;
    ~TBack() { Grf->Work().WorkDeactivate("ShowDbForListLots"); }
  } back{grf};
  grf->DbShow();
}

}  // namespace korvi
