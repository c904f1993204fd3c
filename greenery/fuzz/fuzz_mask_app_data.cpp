// libFuzzer target: the application data of a graphic object that the register's masks and the
// split read, as arbitrary lines (a damaged file or a foreign application may leave any): the
// street location carried into a record, the slope class, the cutting mode's "Split" list, and the
// area or length of the drawing a technical kind takes from the object's elements (any points
// of the grid). Nothing may raise; a value is the text after the first "=" of the first line of
// its name (letter case ignored); removing "Split" takes its first line away; a tree pit drawn
// as an arc has no area.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_SplitJoin.h"
#include "greenery/Korvi_VymeryRun.h"
#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

struct TMaskAppDataBytes {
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
  // A map coordinate in metres on the millimetre grid, within some two thousand kilometres of the
  // origin (the stored form of a point; coordinates that are no number are the object model's).
  double Coord() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = bits << 8 | Byte();
    return static_cast<std::int32_t>(bits) / 1000.0;
  }
};

// The value the lines give a name, by their own rule.
std::string MaskAppDataValue(const std::vector<std::string>& Lines, const std::string& Name) {
  for (const std::string& l : Lines) {
    const std::size_t eq = l.find('=');
    if (eq != std::string::npos && AnsiSameText(l.substr(0, eq), Name)) return l.substr(eq + 1);
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TSilentModeScope silent(true);
  TMaskAppDataBytes in{data, size};
  const bool area = in.Byte() & 1;
  Ref<IGrfObject> obj;
  const int elements = in.Byte() % 5;
  if (area) {
    auto a = MakeRef<tObjArea>();
    for (int e = 0; e < elements; ++e) {
      TDynCoordFArray c(in.Byte() % 6);
      for (TMapCoordF& p : c) p = TMapCoordF{in.Coord(), in.Coord()};
      a->ElementAdd(c);
    }
    obj = a;
  } else {
    auto l = MakeRef<TObjLine>();
    for (int e = 0; e < elements; ++e) {
      TDynCoordFArray c(in.Byte() % 6);
      for (TMapCoordF& p : c) p = TMapCoordF{in.Coord(), in.Coord()};
      l->ElementAdd(c);
    }
    obj = l;
  }
  // Names the register reads, and others, with or without "=".
  static const char* const names[] = {"Split", "split", "Sklon", "StreetNumber", "Crossing1", "Crossing2", "X", ""};
  std::vector<std::string> lines;
  for (int i = in.Byte() % 8; i > 0; --i) {
    std::string line = names[in.Byte() % 8];
    if (in.Byte() & 1) line += "=";
    line += in.Text(16);
    lines.push_back(line);
    obj->AppDataAdd(line);
  }

  TCarryRec carry;
  TKorviGrfAppInterface::CarryStreet(obj, carry);
  (void)SklonOfText(obj->GetAppData("Sklon"));
  const std::string split = obj->GetAppData("Split");
  if (split != MaskAppDataValue(lines, "Split")) __builtin_trap();
  std::vector<bool> listed;
  int count = 0;
  if (auto* a = dynamic_cast<IGrfArea*>(obj.get())) count = a->ElementCount();
  if (auto* l = dynamic_cast<IGrfLine*>(obj.get())) count = l->ElementCount();
  if (KorviSplitPlan(split, count, listed) == TSplitPlan::Ok) {
    Ref<IGrfObject> part = obj->DuplicateGrf();
    KorviSplitElements(obj, part, listed);
  }
  // Removing the value takes its first line away; a second line of the name gives its value then.
  obj->SetAppData("Split", "");
  std::vector<std::string> rest = lines;
  for (auto it = rest.begin(); it != rest.end(); ++it)
    if (it->find('=') != std::string::npos && AnsiSameText(it->substr(0, it->find('=')), "Split")) {
      rest.erase(it);
      break;
    }
  if (obj->GetAppData("Split") != MaskAppDataValue(rest, "Split")) __builtin_trap();

  // The drawing's measures the technical masks take.
  (void)obj->AreaSize();
  (void)obj->LineLength();
  auto arc = MakeRef<tObjArc>();
  if (arc->AreaSize() != 0) __builtin_trap();
  return 0;
}
