// libFuzzer target: the texts the greenery application reads from graphic objects and records,
// from arbitrary bytes: the street location in an object's application data ("StreetNumber",
// "Crossing1", "Crossing2") carried into a new record, the slope class ("Sklon"), the items of the
// taxa shares list and the shares array of a record shown as text. Nothing may raise; a number
// reads back as the number written, and a text that is not one reads as 0.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_TaxonyFrame.h"
#include "greenery/Korvi_VymeryRun.h"
#include "objects/T_ObjPoint.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

struct TGreeneryTextBytes {
  const std::uint8_t* P;
  std::size_t N;
  std::uint8_t Byte() {
    if (!N) return 0;
    --N;
    return *P++;
  }
  std::string Text(std::size_t Max) {
    std::string s;
    for (std::size_t i = Byte() % (Max + 1); i > 0 && N; --i) s += static_cast<char>(Byte());
    return s;
  }
};

// What the application reads of a text that is meant to hold a whole number.
std::int32_t GreeneryNumberOf(const std::string& Text) {
  int v = 0;
  return TryStrToInt(Text, v) ? v : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TSilentModeScope silent(true);
  TGreeneryTextBytes in{data, size};

  // The street location of an object, carried into its new record.
  auto point = MakeRef<TObjPoint>();
  const std::string street = in.Text(12), c1 = in.Text(12), c2 = in.Text(12);
  point->SetAppData("StreetNumber", street);
  point->SetAppData("Crossing1", c1);
  point->SetAppData("Crossing2", c2);
  TCarryRec carry;
  TKorviGrfAppInterface::CarryStreet(Ref<IGrfObject>(point), carry);
  if (carry.LapInfo.StreetNumber != GreeneryNumberOf(street)) __builtin_trap();
  if (carry.LapInfo.StreetLap.Crossing1 != GreeneryNumberOf(c1)) __builtin_trap();
  if (carry.LapInfo.StreetLap.Crossing2 != GreeneryNumberOf(c2)) __builtin_trap();

  // The slope class of a text: its own number reads back.
  const std::int32_t sklon = SklonOfText(in.Text(10));
  if (sklon != 0 && SklonOfText(std::to_string(sklon)) != sklon) __builtin_trap();

  // A shares list item: whatever its bytes, its number and share read without raising, the
  // share is drawn in five characters, and an item made from them reads back the same.
  const std::string item = in.Text(40);
  const tZastoupeniTaxonuRec share = TaxonShareOfItem(item);
  if (TaxonShareText(item).size() != 5) __builtin_trap();
  if (share.Cislo >= 0) {
    const tZastoupeniTaxonuRec again = TaxonShareOfItem(TaxonShareItem(share.Cislo, share.Zastoupeni, item));
    if (!(again == share)) __builtin_trap();
  }

  // A record's shares array (fifteen entries of five bytes) shown as text for any count.
  std::uint8_t taxony[75] = {};
  for (std::uint8_t& b : taxony) b = in.Byte();
  const std::uint16_t count = static_cast<std::uint16_t>(in.Byte() | in.Byte() << 8);
  TKorviGrfDbFile::TaxonLookup = [](std::int32_t Taxon, TTaxonNames& Names) {
    if (Taxon % 3 != 0) return false;
    Names = {"lípa", "Tilia"};
    return true;
  };
  (void)TKorviGrfDbFile::TaxaRepresentationText(count, taxony);
  TKorviGrfDbFile::TaxonLookup = nullptr;
  return 0;
}
