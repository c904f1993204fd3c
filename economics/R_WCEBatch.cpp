#include "economics/R_WCEBatch.h"

#include <cmath>
#include <map>

#include "dbaccess/R_JIV.h"
#include "economics/R_WCECodeBookKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_GrfObject.h"

namespace korvi {

namespace {

constexpr std::uint8_t KindPoint = 1, KindLine = 2, KindArea = 3, KindGroup = 8;

double Round2(double V) { return std::round(V * 100) / 100; }

// A running sum rounded to the hundredth: each part is what brings the rounded sum of the parts
// to the rounded sum of the exact amounts.
struct TRoundedSum {
  double Exact = 0;
  double Given = 0;
  double Next(double Amount) {
    Exact += Amount;
    const double part = Round2(Round2(Exact) - Given);
    Given += part;
    return part;
  }
};

}  // namespace

double WCESpreadFactor(const TWCEBatchLayers& Layers, double Requested) {
  double locked = 0, all = 0;
  for (const TWCEBatchLayer& l : Layers) {
    all += l.Preset.Price;
    if (l.Preset.Lock) locked += l.Preset.Price;
  }
  const double rest = Requested - locked;
  if (rest < 0) return 0;
  const double unlocked = all - locked;
  return unlocked == 0 ? 1 : rest / unlocked;
}

TWCEBatchLayer* WCEBatchLayerOf(TWCEBatchLayers& Layers, std::uint16_t Level) {
  for (TWCEBatchLayer& l : Layers)
    if (l.Checked && l.Level == Level) return &l;
  return nullptr;
}

TWCEBatchObject WCEBatchObjectOf(IGrfObject& O) {
  TWCEBatchObject r;
  r.Idt = O.Idt();
  r.Kind = static_cast<std::uint8_t>(O.Kind());
  if (r.Kind == KindLine)
    r.Measure = O.LineLength();
  else if (r.Kind == KindArea || r.Kind == KindGroup)
    r.Measure = O.AreaSize();
  return r;
}

bool WCEBatchEvent(const TWCEBatchLayer& Layer, const TWCEBatchObject& O, const TWCEBatchLevels& Levels,
                   TWCEHistoryRec& E, bool& Admissible) {
  Admissible = false;
  if (!Layer.Checked || Layer.Level != O.Idt.Level) return false;
  if (!Levels.EventLevel || !Levels.EventLevel(O.Idt.Level)) return false;
  const TPresetWCEHistoryRec& p = Layer.Preset.WCE;
  E = TWCEHistoryRec{};
  E.WCEType = p.WCEType;
  E.FinishDate = p.FinishDate;
  E.IdPrice = p.IdPrice;
  E.SpecifPrice = p.SpecifPrice;
  E.Performer = p.Performer;
  E.Pohyb = p.Pohyb;
  E.SourceFinance = p.SourceFinance;
  E.LegislativeDoc = p.LegislativeDoc;
  E.Comment = p.Comment;
  E.Idt = O.Idt;
  switch (O.Kind) {
    case KindPoint:
      E.CountUnitsMeasure[0] = 1;
      E.UnitMeasure = twceUM_Item;
      break;
    case KindLine:
      E.CountUnitsMeasure[0] = O.Measure;
      E.UnitMeasure = twceUM_Meter;
      break;
    case KindArea:
    case KindGroup:
      E.CountUnitsMeasure[0] = O.Measure;
      E.UnitMeasure = twceUM_SquareMeter;
      break;
    default:
      E.CountUnitsMeasure[0] = 1;
      E.UnitMeasure = twceUM_All;
      break;
  }
  const bool slopeLevel = Levels.SlopeLevel && Levels.SlopeLevel(O.Idt.Level);
  const bool named = E.IdPrice.Linkage && !E.IdPrice.NameCodebook.empty();
  if (O.HasData && O.Unit != E.UnitMeasure) {
    E.UnitMeasure = O.Unit;
    E.CountUnitsMeasure[0] = O.Counts[0];
  }
  if (O.HasData && (named || E.SpecifPrice.PriceBySlope || slopeLevel))
    for (int i = 0; i < 3; ++i)
      if (O.Counts[static_cast<std::size_t>(i)] != 0)
        E.CountUnitsMeasure[static_cast<std::size_t>(i)] = O.Counts[static_cast<std::size_t>(i)];
  const TWCE_PriceUnitsMeasure& pr = E.SpecifPrice.Price;
  const TWCE_CountUnitsMeasure& c = E.CountUnitsMeasure;
  if (E.SpecifPrice.PriceBySlope)
    E.TotalPrice = pr[0] * c[0] + pr[1] * c[1] + pr[2] * c[2];
  else if (slopeLevel)
    E.TotalPrice = (c[0] + c[1] + c[2]) * pr[0];
  else
    E.TotalPrice = pr[0] * c[0];
  Admissible = !(named && O.HasData &&
                 !WCECodeValueMatches(E.IdPrice.Level, E.IdPrice.NameCodebook, E.IdPrice.Value, O.Values));
  return true;
}

TWCEBatchEnd WCEBatchRun(IWCEHistoryFile* Db, TWCEBatchLayers& Layers, const TWCEBatchOptions& O,
                         const std::vector<TWCEBatchObject>& Objects, const std::function<bool()>& Interrupted,
                         const std::function<void(int, const std::string&)>& Log, int& Count, int& Written) {
  Count = 0;
  Written = 0;
  const auto log = [&](int Kind, const std::string& Text) {
    if (Log) Log(Kind, Text);
  };
  if (O.Mode == wbmDetermine)
    for (TWCEBatchLayer& l : Layers) l.Preset.Price = 0;
  // The rows go in transactions of a thousand (none of its own while a caller holds one): a
  // commit per event waited for the disk event by event. What was written stays when one fails.
  const Ref<IjivDataSource> source = Db ? Db->FetchDataSource() : nullptr;
  const Ref<IjivDatabase> db = source ? source->GetDatabase() : nullptr;
  constexpr int RowsPerTransaction = 1000;
  bool own = false;
  int inTransaction = 0;
  const auto commit = [&] {
    if (own) db->TransactionCommit();
    own = false;
    inTransaction = 0;
  };
  TRoundedSum unlocked;
  std::map<const TWCEBatchLayer*, TRoundedSum> locked;
  TWCEBatchEnd end = wbeCompleted;
  try {
    for (const TWCEBatchObject& obj : Objects) {
      if (Interrupted && Interrupted()) {
        end = wbeInterrupted;
        break;
      }
      TWCEBatchLayer* layer = WCEBatchLayerOf(Layers, obj.Idt.Level);
      TWCEHistoryRec e;
      bool admissible = false;
      if (!layer || !WCEBatchEvent(*layer, obj, O.Levels, e, admissible)) continue;
      bool write = admissible;
      if (admissible && O.Mode == wbmDetermine) {
        layer->Preset.Price += e.TotalPrice;
        write = false;
      }
      if (!write) {
        ++Count;
        continue;
      }
      if (O.Mode == wbmWrite && O.Hook && !O.Hook(obj, e)) continue;
      e.History.UpdateUser = O.User;
      e.History.UpdateTime = O.Now;
      if (e.History.CreationTime == 0) {
        e.History.CreationUser = e.History.UpdateUser;
        e.History.CreationTime = e.History.UpdateTime;
      }
      if (O.Mode == wbmSpread)
        e.TotalPrice = layer->Preset.Lock ? locked[layer].Next(e.TotalPrice) : unlocked.Next(e.TotalPrice * O.Factor);
      else
        e.TotalPrice = Round2(e.TotalPrice);
      bool added = false;
      if (Db) {
        if (!own && db && !db->TransactionInProgress()) own = db->TransactionStart(false);
        std::string error;
        added = Db->AddRecUnique(e, error);
        if (!error.empty()) log(1, error);
      }
      if (added) {
        ++Written;
        if (++inTransaction >= RowsPerTransaction) commit();
      } else {
        log(0, "Nedoplněno: " + GrfIdtText(obj.Idt));
      }
      ++Count;
    }
  } catch (const std::exception& ex) {
    commit();
    log(2, ex.what());
    return wbeFailed;
  }
  commit();
  return end;
}

}  // namespace korvi
