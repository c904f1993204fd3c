#include "greenery/Korvi_BioKindRun.h"

#include "dbaccess/T_JIV.h"
#include "greenery/Korvi_T_Db.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"

namespace korvi {

namespace {

// A code's text in a code book; empty when there is no manager, book or code.
std::string KindBookText(const char* Book, std::int32_t Code) {
  Ref<ICodeBookMgr> books = CurrentCodeBookMgr();
  return books ? books->GetText(Book, Code) : std::string();
}

// Sums are formed in extended precision, then shown in the process's number format.
std::string KindNum(long double X) { return FloatToStr(static_cast<double>(X)); }

}  // namespace

void TBioKindRun::RegisterRights() {
  TBioMaskRun::RegisterRights();
  for (const TKindRight& r : FSpec->Rights) RegisterField(r.Item, r.Caption);
}

void TBioKindRun::StyleFromDb(std::int32_t Theme, const void* Rec, std::string& Text) {
  if (Theme != 0 || !Rec) return;
  Text = std::to_string(FLevel);
  for (const char* f : FSpec->Style) Text += "\\" + std::to_string(KorviRecInt32(Rec, FLevel, f));
}

void TBioKindRun::LabelFromDb(std::int32_t Theme, const void* Rec, std::string& Text) {
  if ((Theme != 0 && Theme != 1) || !Rec) return;
  const auto dbl = [&](const char* F) -> long double { return KorviRecDouble(Rec, FLevel, F); };
  const auto code = [&](const char* Book, const char* F) { return KindBookText(Book, KorviRecInt32(Rec, FLevel, F)); };
  const auto inv = [&] {
    const int at = KorviRecordOffset(KorviDatabase(FLevel)->Rec, "InvCislo");
    return JivSlotText(static_cast<const std::uint8_t*>(Rec) + at);
  };
  // The kind's label text and its measure are joined by "-"; without a label text the measure
  // stands alone, where a leading "-" would read as a negative area ("-980,03").
  const auto typed = [](const std::string& Label, const std::string& Measure) {
    return Label.empty() ? Measure : Label + "-" + Measure;
  };
  switch (FLevel) {
    case 40:
      Text = Theme == 1 ? inv()
                        : typed(code("TYPSKPSTROMUPOP", "Typ"),
                                KindNum(dbl("Vymera") + dbl("VymeraK") + dbl("VymeraT")) + "/" + KindNum(dbl("VymeraK")));
      break;
    case 50: Text = inv(); break;
    case 60:
      Text = Theme == 1 ? inv() + "/" + KindNum(dbl("Vymera") + dbl("VymeraS"))
                        : typed(code("TYPSKPKERUPOP", "Typ"), KindNum(dbl("Vymera") + dbl("VymeraS")));
      break;
    case 61: Text = typed(code("TYPZIVEPLOTYPOP", "Typ"), KindNum(dbl("Vymera"))); break;
    case 70: Text = typed(code("TYPINTPLOCHYPOP", "Typ"), KindNum(dbl("Vymera"))); break;
    case 80:
      Text = typed(code("TYPTRAVNIKUPOP", "Typ") + code("LISTATRAVNIKUPOP", "Lista"), KindNum(dbl("Vymera")));
      break;
    case 140: Text = KindNum(dbl("DelkaMer")) + "/" + std::to_string(KorviRecWord(Rec, FLevel, "Pocet")); break;
    case 142:
      Text = KindNum(dbl("VymeraMer")) + "/" + std::to_string(KorviRecWord(Rec, FLevel, "PocetStromu"));
      break;
    default: Text = KindNum(dbl("Vymera")); break;  // young stands, production, other areas, undergrowth
  }
}

std::unique_ptr<TMaskRun> KorviBioKindRun(std::uint16_t Level) {
  switch (Level) {
    case 40: return std::make_unique<TSkpStromRun>();
    case 50: return std::make_unique<TKerRun>();
    case 60: return std::make_unique<TSkpKerRun>();
    case 61: return std::make_unique<TZivePlotyRun>();
    case 62: return std::make_unique<TMlazinaRun>();
    case 70: return std::make_unique<TIntPlochyRun>();
    case 73: return std::make_unique<TProdukcniPlochaRun>();
    case 80: return std::make_unique<TTravnikRun>();
    case 90: return std::make_unique<TOstatniPlochyRun>();
    case 140: return std::make_unique<TAlejRun>();
    case 141: return std::make_unique<TPodrostRun>();
    case 142: return std::make_unique<TStromoradiRun>();
    default: return nullptr;
  }
}

}  // namespace korvi
