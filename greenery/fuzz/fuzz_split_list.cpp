// libFuzzer target: the "Split" element list the cutting mode leaves on a line or an area, from
// arbitrary bytes, and the split of an object of some elements by it. Nothing may raise; a list
// read back from its own numbers reads the same; a split is made only when both parts keep an
// element, and then every element lands in exactly one part, in its order and unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "greenery/Korvi_SplitJoin.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

// The element of number I: a short segment (a triangle for an area) that no other element has.
TDynCoordFArray SplitFuzzElement(int I, bool Area) {
  const double x = 1000.0 + I, y = 2000.0;
  if (Area) return {TMapCoordF{y, x}, TMapCoordF{y, x + 0.5}, TMapCoordF{y + 0.5, x}};
  return {TMapCoordF{y, x}, TMapCoordF{y + 0.5, x + 0.5}};
}

int SplitFuzzFirstX(const Ref<IGrfObject>& O, int E) {
  TDynCoordFArray c;
  if (auto* l = dynamic_cast<IGrfLine*>(O.get())) c = l->GetElementCoords(E);
  else if (auto* a = dynamic_cast<IGrfArea*>(O.get())) c = a->GetElementCoords(E);
  return c.empty() ? -1 : static_cast<int>(c[0].X - 1000.0 + 0.25);
}

int SplitFuzzCount(const Ref<IGrfObject>& O) {
  if (auto* l = dynamic_cast<IGrfLine*>(O.get())) return l->ElementCount();
  if (auto* a = dynamic_cast<IGrfArea*>(O.get())) return a->ElementCount();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TSilentModeScope silent(true);
  if (size < 1) return 0;
  const int count = data[0] % 40;
  const bool area = data[0] & 0x80;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::optional<std::vector<int>> list = KorviParseSplitList(text);
  if (list) {
    std::string again;
    for (int i : *list) {
      if (i < 0) __builtin_trap();
      again += (again.empty() ? "" : ";") + std::to_string(i);
    }
    if (KorviParseSplitList(again) != list) __builtin_trap();
  }

  std::vector<bool> listed;
  const TSplitPlan plan = KorviSplitPlan(text, count, listed);
  if (listed.size() != static_cast<std::size_t>(count)) __builtin_trap();
  if ((plan == TSplitPlan::BadList) != (count != 1 && !list)) __builtin_trap();
  if (plan != TSplitPlan::Ok) return 0;
  int second = 0;
  for (bool b : listed) second += b;
  if (second == 0 || second == count) __builtin_trap();

  Ref<IGrfObject> obj;
  if (area) {
    auto a = MakeRef<tObjArea>();
    for (int i = 0; i < count; ++i) a->ElementAdd(SplitFuzzElement(i, true));
    obj = a;
  } else {
    auto l = MakeRef<TObjLine>();
    for (int i = 0; i < count; ++i) l->ElementAdd(SplitFuzzElement(i, false));
    obj = l;
  }
  Ref<IGrfObject> part = obj->DuplicateGrf();
  KorviSplitElements(obj, part, listed);
  if (SplitFuzzCount(obj) + SplitFuzzCount(part) != count) __builtin_trap();
  int kept = 0, moved = 0;
  for (int i = 0; i < count; ++i) {
    const Ref<IGrfObject>& in = listed[static_cast<std::size_t>(i)] ? part : obj;
    int& at = listed[static_cast<std::size_t>(i)] ? moved : kept;
    if (SplitFuzzFirstX(in, at++) != i) __builtin_trap();
  }
  return 0;
}
