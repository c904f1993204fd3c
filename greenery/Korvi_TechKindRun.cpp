#include "greenery/Korvi_TechKindRun.h"

#include "dbaccess/T_JIV.h"
#include "greenery/Korvi_T_Db.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"

namespace korvi {

namespace {

// A code's label text in a code book; empty when there is no manager, book or code.
std::string TechBookText(const char* Book, std::int32_t Code) {
  Ref<ICodeBookMgr> books = CurrentCodeBookMgr();
  return books ? books->GetText(Book, Code) : std::string();
}

}  // namespace

void TTechKindRun::RegisterRights() {
  TObjMaskRun::RegisterRights();
  for (const TKindRight& r : FSpec->Rights) RegisterField(r.Item, r.Caption);
}

void TTechKindRun::StyleFromDb(std::int32_t Theme, const void* Rec, std::string& Text) {
  if (Theme != 0 || !Rec) return;
  if (FSpec->StyleEmpty) {
    Text.clear();
    return;
  }
  Text = std::to_string(FLevel);
  for (const char* f : FSpec->Style) Text += "\\" + std::to_string(KorviRecInt32(Rec, FLevel, f));
}

void TTechKindRun::LabelFromDb(std::int32_t Theme, const void* Rec, std::string& Text) {
  if ((Theme != 0 && Theme != 1) || !Rec) return;
  const auto num = [&](const char* F) { return FloatToStr(KorviRecDouble(Rec, FLevel, F)); };
  const auto code = [&](const char* Book, const char* F) { return TechBookText(Book, KorviRecInt32(Rec, FLevel, F)); };
  // Without a label text the measure stands alone: a leading "-" would read as a negative area.
  const auto typed = [](const std::string& Label, const std::string& Measure) {
    return Label.empty() ? Measure : Label + "-" + Measure;
  };
  switch (FLevel) {
    case 111:
      Text = typed(code("KATEGORIECESTAPOP", "Kategorie") + code("POVRCHCESTAPOP", "Povrch"), num("Vymera"));
      break;
    case 115:
    case 116:
    case 150: Text = num("DelkaMer"); break;
    case 122:
    case 123:
    case 124: Text.clear(); break;
    case 126: {
      const int at = KorviRecordOffset(KorviDatabase(FLevel)->Rec, "InvCislo");
      Text = JivSlotText(static_cast<const std::uint8_t*>(Rec) + at);
      break;
    }
    case 161: Text = typed(code("ZPUSOBSBERUPOP", "ZpSberu"), num("Vymera")); break;
    default: Text = num("Vymera"); break;  // mobile greenery, stairs, playgrounds, water, structures, ...
  }
}

std::unique_ptr<TMaskRun> KorviTechKindRun(std::uint16_t Level) {
  switch (Level) {
    case 100: return std::make_unique<TMobilniZelenRun>();
    case 111: return std::make_unique<TCestaRun>();
    case 112: return std::make_unique<TSchodisteRun>();
    case 113: return std::make_unique<THristeRun>();
    case 114: return std::make_unique<TVodniPlochyRun>();
    case 115: return std::make_unique<TOperneZidkyRun>();
    case 116: return std::make_unique<TOploceniRun>();
    case 117: return std::make_unique<TDrobneStavbyRun>();
    case 118: return std::make_unique<TZavlahaRun>();
    case 122: return std::make_unique<TLavickaRun>();
    case 123: return std::make_unique<TJineDoplnkyRun>();
    case 124: return std::make_unique<TZahradniHydrantRun>();
    case 125: return std::make_unique<TRabatkoRun>();
    case 126: return std::make_unique<TKacenyStromRun>();
    case 130: return std::make_unique<TPiskovisteRun>();
    case 150: return std::make_unique<TPosypRun>();
    case 161: return std::make_unique<TListiRun>();
    default: return nullptr;
  }
}

}  // namespace korvi
