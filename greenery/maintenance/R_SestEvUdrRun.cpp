#include "greenery/maintenance/R_SestEvUdrRun.h"

#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <typeinfo>

#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/S_SestEvUdr.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "base/T_SweepLine.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_ObjPoint.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

using TIdtKey = std::tuple<std::uint8_t, std::uint16_t, std::int32_t, std::int32_t>;

TIdtKey KeyOf(const TGrfIdt& I) { return {I.Kind, I.Level, I.Specif, I.Number}; }

const std::string HyphenLine(77, '-');

}  // namespace

double SEUObjectMeasure(const Ref<IGrfObject>& Obj) {
  switch (Obj->Kind()) {
    case 1: return 1;
    case 2: return Obj->LineLength();
    case 3: case 8: return Obj->AreaSize();
    default: return 1;
  }
}

bool SEUComposeRow(const TUdrzbaOpRec& Op, const TTerminyArr& Terms, std::uint16_t Cetnost, const TSEUVolby& Volby,
                   const TSEUOperationSums& Sums, bool SlopeLevel, TSEURec& Row) {
  if (Sums.Pocet == 0) return false;
  Row = TSEURec{};
  Row.IdUdrzba = Op.Id;
  Row.Firm = Op.IdPrice.Firm;
  Row.Level = Op.IdPrice.Level;
  Row.Operation = Op.IdPrice.Operation;
  Row.Cetnost = Cetnost;
  Row.SpecifPrice = Op.SpecifPrice;
  Row.CountUnitsMeasure =
      SEUCountUnits(Row.Level, Op.SpecifPrice.PriceBySlope || SlopeLevel, Sums.Pocet, Sums.Mira, Sums.Svazitost);
  Row.TotalPrice = SEUTotalPrice(Op.SpecifPrice, SlopeLevel, Row.CountUnitsMeasure, Cetnost);
  Row.DekadyEvUdrzby = SEUDekady(Terms, Volby);
  return true;
}

TSEUCompileEnd UdrzbaTraverse(const TSEUCompileParams& P, const TSEUSources& S, TUdrzbaWalk& W,
                              std::vector<std::string>& Log) {
  const bool selected = (P.Volby.Stavy & SEUJenVybrane) != 0;
  // With every area taken, the surfaces of all of them come in one read of their level, kept by
  // area; otherwise (or when that read fails) each area's surfaces are read in turn.
  constexpr std::int32_t Most = std::numeric_limits<std::int32_t>::max();
  std::map<std::int32_t, std::vector<Ref<IGrfObject>>> surfaces;
  bool allRead = false;
  if (P.VsechnyOblasti) {
    allRead = S.Surfaces->ReadObjects(pmNone, "",
                                      TGrfIdt::Make(3, UdrzbaSurfaceLevel, std::numeric_limits<std::int32_t>::min(), 0),
                                      TGrfIdt::Make(3, UdrzbaSurfaceLevel, Most, Most), "",
                                      TGrfReadProc([&](const Ref<IGrfObject>& o) {
                                        if (o && o->Kind() == 3 && o->Level() == UdrzbaSurfaceLevel && o->Number() >= 0)
                                          surfaces[o->Specif()].push_back(o);
                                      })) == lrOK;
    if (!allRead) surfaces.clear();
  }
  for (const TUdrzbaRec& area : S.Areas->Areas(false)) {
    const bool takes = P.VsechnyOblasti || P.Oblasti.count(area.Id) != 0;
    bool failed = false;
    if (takes) {
      Log.push_back(HyphenLine);
      Log.push_back("Oblast údržby: " + area.Nazev);
      Log.push_back(HyphenLine);
      // The area's surfaces: its objects of kind 3 on level 210 numbered by the area.
      std::vector<Ref<IGrfObject>> mo;
      TReadResult read = lrOK;
      if (allRead) {
        if (auto it = surfaces.find(area.Id); it != surfaces.end()) mo = std::move(it->second);
      } else {
        read = S.Surfaces->ReadObjects(pmNone, "", TGrfIdt::Make(3, UdrzbaSurfaceLevel, area.Id, 0),
                                       TGrfIdt::Make(3, UdrzbaSurfaceLevel, area.Id, Most), "",
                                       TGrfReadProc([&](const Ref<IGrfObject>& o) {
                                         if (o && o->Specif() == area.Id) mo.push_back(o);
                                       }));
      }
      if (read != lrOK) {
        failed = true;
      } else {
        Log.push_back("Počet ploch: " + std::to_string(mo.size()));
        // The objects of a kind and level meeting a surface, in the order the file gives them: an
        // area's operations of one level share them, so each surface is read and each object
        // tested against it once per area, not once per operation.
        struct THit {
          Ref<IGrfObject> Obj;
          TIdtKey Key;
        };
        std::vector<TLines> contours;
        contours.reserve(mo.size());
        for (const Ref<IGrfObject>& surface : mo) contours.push_back(surface->BasicContour());
        // A point's test against a surface is the surface's sweep asked for the point: made once per
        // surface for all its points instead of once per point.
        std::vector<Ref<TSweepLine>> sweeps(mo.size());
        const auto pointInside = [&](std::size_t Surface, const TMapCoordF& Point) {
          Ref<TSweepLine>& s = sweeps[Surface];
          if (!s) {
            s = MakeRef<TSweepLine>();
            s->AddContour(contours[Surface], true);
            s->MakeSweep();
          }
          return s->PointInArea(Point);
        };
        std::map<std::tuple<std::size_t, std::uint8_t, std::uint16_t>, std::vector<THit>> met;
        const auto hits = [&](std::size_t Surface, std::uint8_t Kind, std::uint16_t Level,
                              TReadResult& Result) -> const std::vector<THit>& {
          const auto key = std::make_tuple(Surface, Kind, Level);
          if (auto it = met.find(key); it != met.end()) {
            Result = lrOK;
            return it->second;
          }
          std::vector<THit> found;
          const TLines& contour = contours[Surface];
          const TGrfReadProc test = [&](const Ref<IGrfObject>& obj) {
            if (!obj || obj->Kind() != Kind || obj->Level() != Level) return;
            // The plain point's own test (TObjPoint::InArea) on the prepared sweep; any other
            // object tests itself.
            const IGrfObject& o = *obj;
            const double share = typeid(o) == typeid(TObjPoint)
                                     ? (pointInside(Surface, obj->Origin()) ? 1.0 : 0.0)
                                     : obj->InArea(contour);
            if (!(share > 0) && !std::isnan(share)) return;
            found.push_back({obj, KeyOf(obj->Idt())});
          };
          const TMapRectF rect = mo[Surface]->Rect(0);
          Result = selected ? (P.ReadSelected ? P.ReadSelected(Kind, Level, rect, test) : lrOK)
                            : S.Work->ReadObjectsRect(pmNone, "", TGrfKinds{Kind}, {Level}, roLevel, rect, "",
                                                      TMapSpread{}, test);
          // A failed read is not kept: the area ends there.
          if (Result != lrOK) {
            static const std::vector<THit> none;
            return none;
          }
          return met.emplace(key, std::move(found)).first->second;
        };
        if (!mo.empty()) {
          for (const TUdrzbaOpRec& op : S.Ops->Operations(area.Id, true)) {
            const std::uint16_t level = op.IdPrice.Level;
            if (!LevelInSet(P.MaintenanceLevels, level)) continue;
            const TTerminyArr terms = NactiTerminy(UdrzbaStreamBytes(op.Terminy));
            std::uint16_t cetnost = op.Cetnost;
            if (!W.Operation(op, terms, cetnost)) continue;
            Log.push_back("Operace údržby: " + std::to_string(area.Id) + "/" + std::to_string(op.Order));
            if (!P.HasDatabase || !P.HasDatabase(level)) continue;
            const std::uint8_t kind = SEULayerKind(level);
            const bool slopeLevel = LevelInSet(P.SlopeQuantityLevels, level);
            const bool linked = op.IdPrice.Linkage && !op.IdPrice.NameCodebook.empty();
            const bool wantData = linked || op.SpecifPrice.PriceBySlope || slopeLevel;
            TSEUOperationSums sums;
            std::set<TIdtKey> counted;
            if (kind != 0) {
              for (std::size_t surface = 0; surface < mo.size(); ++surface) {
                TReadResult r = lrOK;
                const std::vector<THit>& inside = hits(surface, kind, level, r);
                for (const THit& hit : inside) {
                  if (ProgressInterrupted()) break;
                  // The same object under two surfaces of one area is one object of the area.
                  if (counted.count(hit.Key)) continue;
                  const Ref<IGrfObject>& obj = hit.Obj;
                  tWCE_ValuesCodebook values{};
                  TWCE_CountUnitsMeasure slopes{};
                  bool read = false;
                  if (wantData && LevelInSet(P.WCEDataLevels, level) && P.ObjectData)
                    read = P.ObjectData(obj, values, slopes);
                  if (!read) slopes = {};
                  if (linked && read) {
                    const auto& matches = UdrzbaEnv().CodeValueMatches;
                    if (!matches || !matches(level, op.IdPrice.NameCodebook, op.IdPrice.Value, values)) continue;
                  }
                  counted.insert(hit.Key);
                  const double measure = SEUObjectMeasure(obj);
                  ++sums.Pocet;
                  sums.Mira += measure;
                  for (int i = 0; i < 3; ++i) sums.Svazitost[i] += slopes[i];
                  W.Object(op, obj, measure, slopes);
                }
                // Stopped by the user while reading: reported as such, not as a failed read.
                if (ProgressInterrupted()) {
                  Log.push_back("Přerušeno uživatelem");
                  return seInterrupted;
                }
                if (r != lrOK) {
                  failed = true;
                  break;
                }
              }
            }
            if (failed) break;
            Log.push_back("Vyhovujících pasportních objektů: " + std::to_string(sums.Pocet));
            W.OperationEnd(op, terms, cetnost, sums, slopeLevel);
          }
        }
      }
    }
    ProgressIncrement();
    if (ProgressInterrupted()) {
      Log.push_back("Přerušeno uživatelem");
      return seInterrupted;
    }
    if (failed) {
      Log.push_back("Přerušeno .... ");
      return seFailed;
    }
  }
  return seDone;
}

TSEUCompileEnd SEUCompile(const TSEUCompileParams& P, const TSEUSources& S, ISEUFile& Target,
                          std::vector<std::string>& Log) {
  struct TCompileWalk : TUdrzbaWalk {
    const TSEUCompileParams& P;
    ISEUFile& Target;
    TCompileWalk(const TSEUCompileParams& Params, ISEUFile& T) : P(Params), Target(T) {}
    bool Operation(const TUdrzbaOpRec&, const TTerminyArr& Terms, std::uint16_t& Cetnost) override {
      return SEUTermTest(Terms, P.Volby, Cetnost);
    }
    void OperationEnd(const TUdrzbaOpRec& Op, const TTerminyArr& Terms, std::uint16_t Cetnost,
                      const TSEUOperationSums& Sums, bool SlopeLevel) override {
      TSEURec row;
      if (!SEUComposeRow(Op, Terms, Cetnost, P.Volby, Sums, SlopeLevel, row)) return;
      row.Id = 0;
      Target.AddRec(row);
    }
  } walk(P, Target);
  // The rows go into the table in one transaction of the compile's own (unless the caller holds
  // one open), not each committed on its own; whatever ends the walk, the rows written so far are
  // committed, so that an interrupted compile still shows what it reached.
  const Ref<IjivDataSource> source = Target.FetchDataSource();
  const Ref<IjivDatabase> db = source ? source->GetDatabase() : nullptr;
  struct TRows {
    Ref<IjivDatabase> Db;
    bool Commit() {
      if (!Db) return true;
      const Ref<IjivDatabase> db = std::move(Db);
      if (db->TransactionCommit()) return true;
      try {
        db->TransactionRollback();
      } catch (...) {
      }
      return false;
    }
    ~TRows() {
      try {
        Commit();
      } catch (...) {
      }
    }
  } rows{db && !db->TransactionInProgress() && db->TransactionStart(false) ? db : nullptr};
  const TSEUCompileEnd end = UdrzbaTraverse(P, S, walk, Log);
  if (!rows.Commit()) {
    Log.push_back("Přerušeno .... ");
    return seFailed;
  }
  return end;
}

}  // namespace korvi
