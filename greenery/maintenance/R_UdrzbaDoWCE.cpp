#include "greenery/maintenance/R_UdrzbaDoWCE.h"

#include <cmath>
#include <set>
#include <tuple>

#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/R_WCENumbers.h"
#include "economics/S_WCEHistoryFile.h"
#include "economics/S_WCEPriceFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "objects/R_GrfAttr.h"
#include "rtl/DateTime.h"
#include "ui/R_Progress.h"

namespace korvi {

std::vector<TDateTime> UdrzbaDatumyProvedeni(const TTerminyArr& Terms, TDateTime Reference) {
  std::vector<TDateTime> dates;
  int year = 0, month = 0, day = 0;
  DecodeDate(Reference, year, month, day);
  for (const TTerminRec& t : Terms) {
    const int a = t.DekadaPocatek, b = t.DekadaKonec;
    if (a / 10 == 0 || a % 10 == 0 || b / 10 == 0 || b % 10 == 0 || t.Stav != 1) continue;
    if (!IsDekada(a) || !IsDekada(b)) continue;
    if (month < a / 10 || month < b / 10) continue;
    const int m = b / 10, d = b % 10;
    const int dd = d == 1 ? 10 : d == 2 ? 20 : (m == 2 ? 28 : 30);
    dates.push_back(EncodeDate(year, m, dd));
  }
  return dates;
}

std::uint8_t UdrzbaUnitMeasure(std::uint8_t Kind) {
  switch (Kind) {
    case 2: return twceUM_Meter;
    case 3: case 8: return twceUM_SquareMeter;
    default: return twceUM_Item;
  }
}

TWCE_CountUnitsMeasure UdrzbaEventUnits(double Measure, const TWCE_SpecifPriceRec& Price,
                                        const TWCE_CountUnitsMeasure& Slopes) {
  TWCE_CountUnitsMeasure c{Measure, 0, 0};
  if (Price.PriceBySlope)
    for (int i = 0; i < 3; ++i)
      if (Slopes[i] != 0) c[i] = Slopes[i];
  return c;
}

double UdrzbaEventPrice(const TWCE_SpecifPriceRec& Price, const TWCE_CountUnitsMeasure& C) {
  const auto& p = Price.Price;
  const double total = Price.PriceBySlope ? p[0] * C[0] + p[1] * C[1] + p[2] * C[2] : (C[0] + C[1] + C[2]) * p[0];
  return std::round(total * 100) / 100;
}

TSEUCompileEnd UdrzbaDoWCE(const TSEUCompileParams& Params, const TSEUSources& Sources, TDateTime Reference,
                           IWCEHistoryFile& History, std::int32_t& Naplneno, std::vector<std::string>& Log) {
  TSEUCompileParams params = Params;
  params.Volby.Stavy |= SEUJenProvedene;
  struct TTransferWalk : TUdrzbaWalk {
    const TSEUCompileParams& P;
    TDateTime Reference;
    IWCEHistoryFile& History;
    std::int32_t& Naplneno;
    std::vector<std::string>& Log;
    std::vector<TDateTime> Dates;
    TTransferWalk(const TSEUCompileParams& Params, TDateTime R, IWCEHistoryFile& H, std::int32_t& N,
                  std::vector<std::string>& L)
        : P(Params), Reference(R), History(H), Naplneno(N), Log(L) {}
    bool Operation(const TUdrzbaOpRec&, const TTerminyArr& Terms, std::uint16_t&) override {
      std::uint16_t cetnost = 0;
      if (!SEUTermTest(Terms, P.Volby, cetnost)) return false;
      Dates = UdrzbaDatumyProvedeni(Terms, Reference);
      return !Dates.empty();
    }
    void Object(const TUdrzbaOpRec& Op, const Ref<IGrfObject>& Obj, double Measure,
                const TWCE_CountUnitsMeasure& Slopes) override {
      TWCEHistoryRec rec;
      rec.WCEType = WCETypeOperating;
      rec.Idt = Obj->Idt();
      rec.IdPrice = Op.IdPrice;
      rec.SpecifPrice = Op.SpecifPrice;
      rec.CountUnitsMeasure = UdrzbaEventUnits(Measure, Op.SpecifPrice, Slopes);
      rec.UnitMeasure = UdrzbaUnitMeasure(Obj->Kind());
      rec.TotalPrice = UdrzbaEventPrice(Op.SpecifPrice, rec.CountUnitsMeasure);
      rec.SourceFinance = 1;
      WCEStampUpdate(rec.History);
      const std::string idt = GrfIdtText(rec.Idt);
      int added = 0;
      for (TDateTime date : Dates) {
        rec.FinishDate = date;
        rec.Order = History.NewOrder(WCETypeOperating, rec.Idt);
        if (rec.Order == 0) {
          Log.push_back("Nedoplněno: " + idt);
          continue;
        }
        if (History.ExistIdPrice(WCETypeOperating, rec.Idt, date, rec.IdPrice)) continue;
        if (History.AddRec(rec)) {
          ++Naplneno;
          ++added;
        } else {
          Log.push_back("Nedoplněno: " + idt);
        }
      }
      Log.push_back(idt + " - doplněno " + std::to_string(added) + " PKU");
    }
  } walk(params, Reference, History, Naplneno, Log);
  return UdrzbaTraverse(params, Sources, walk, Log);
}

TSEUCompileEnd UdrzbaZasazeneObjekty(const TSEUCompileParams& Params, const TSEUSources& Sources,
                                     std::vector<TGrfIdt>& Found, std::vector<std::string>& Log) {
  struct THitWalk : TUdrzbaWalk {
    const TSEUCompileParams& P;
    std::vector<TGrfIdt>& Found;
    std::set<std::tuple<std::uint8_t, std::uint16_t, std::int32_t, std::int32_t>> Seen;
    THitWalk(const TSEUCompileParams& Params, std::vector<TGrfIdt>& F) : P(Params), Found(F) {}
    bool Operation(const TUdrzbaOpRec&, const TTerminyArr& Terms, std::uint16_t& Cetnost) override {
      return SEUTermTest(Terms, P.Volby, Cetnost);
    }
    void Object(const TUdrzbaOpRec&, const Ref<IGrfObject>& Obj, double, const TWCE_CountUnitsMeasure&) override {
      const TGrfIdt i = Obj->Idt();
      if (Seen.insert({i.Kind, i.Level, i.Specif, i.Number}).second) Found.push_back(i);
    }
  } walk(Params, Found);
  return UdrzbaTraverse(Params, Sources, walk, Log);
}

std::int32_t UdrzbaAktualizaceCen(IWCEPriceFile& Prices, IUdrzbaOpFile& Ops, bool All,
                                  const std::set<std::string>& Chosen, std::vector<std::string>& Log) {
  std::int32_t pocet = 0;
  const Ref<IjivDataSource> list = Prices.FetchDataSource() ? Prices.FetchDataSource()->Duplicate() : nullptr;
  if (list && list->GetRecordCount() > 0) {
    std::vector<std::uint8_t> buf(list->GetRecordSize());
    list->First();
    while (list->RecordRead(buf.data(), false)) {
      const auto value = [&](const char* Name) { return list->GetTrueValue(buf.data(), Name); };
      const auto type = static_cast<std::uint8_t>(value("Type").AsInteger());
      TWCE_IdPriceRec id{value("Firm").AsInteger(), static_cast<std::uint16_t>(value("Level").AsInteger()),
                         value("Operation").AsInteger(), value("Linkage").AsBoolean(),
                         value("NameCodebook").AsString(), value("Value").AsInteger()};
      const TWCE_SpecifPriceRec price{value("PriceBySlope").AsBoolean(),
                                      {value("PriceUM1").AsDouble(), value("PriceUM2").AsDouble(),
                                       value("PriceUM3").AsDouble()}};
      list->RecordNullDynFields(buf.data());
      if (type == WCETypeOperating && (All || Chosen.count(WCEPriceKeyText(type, id))))
        for (TUdrzbaOpRec op : Ops.PriceOperations(id)) {
          if (op.SpecifPrice == price) continue;
          op.SpecifPrice = price;
          if (Ops.WriteRec(op, false, true))
            ++pocet;
          else
            Log.push_back("Nepodařilo se upravit cenu operace údržby : " + UdrzbaOpKeyText(op.Id, op.Order));
        }
      ProgressIncrement();
      if (ProgressInterrupted()) {
        Log.push_back("Přerušeno uživatelem");
        break;
      }
      if (!list->Next()) break;
    }
  }
  Log.push_back("Upraveno cenových záznamů: " + std::to_string(pocet));
  return pocet;
}

}  // namespace korvi
