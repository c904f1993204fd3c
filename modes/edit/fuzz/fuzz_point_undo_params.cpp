// libFuzzer target: the point mode's parameters of its undo states. The first part of the input
// is stored as the texts of "Mode" and "LockAspect" and read back: any text reads without fault,
// as the method 1 only when it is the number 1 and as an unlocked aspect only when it is "False",
// and what is written reads back the same. The rest drives the mode's writers, undo and redo;
// after every step the mode's method, lock and zooms are those of a model of its undo states.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modes/edit/O_EditPoint.h"
#include "objects/T_ObjPoint.h"
#include "ui/I_MapCfg.h"

using namespace korvi;

namespace {

struct TState {
  TEditPointMode Mode;
  bool Lock;
  float YZoom, XZoom;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut1 = input.find('\n');
  const std::string modeText = input.substr(0, cut1);
  const std::size_t cut2 = cut1 == std::string::npos ? std::string::npos : input.find('\n', cut1 + 1);
  const std::string lockText =
      cut1 == std::string::npos ? std::string() : input.substr(cut1 + 1, cut2 == std::string::npos ? std::string::npos : cut2 - cut1 - 1);
  const std::string ops = cut2 == std::string::npos ? std::string() : input.substr(cut2 + 1);

  TMemCfgStorage store;
  store.WriteString("params", "Mode", modeText);
  store.WriteString("params", "LockAspect", lockText);
  const TEditPointParams read = ReadEditPointParams(store, "params");
  int number = 0;
  const bool alter = CfgTextToInt(modeText, number) && number == 1;
  if ((read.Mode == epmAlter) != alter) __builtin_trap();
  if (read.LockAspect != (lockText != "False")) __builtin_trap();
  WriteEditPointParams(store, "again", read);
  const TEditPointParams back = ReadEditPointParams(store, "again");
  if (back.Mode != read.Mode || back.LockAspect != read.LockAspect) __builtin_trap();

  Ref<TOMEditPoint> mode = QueryInterface<TOMEditPoint>(ModeClass<TOMEditPoint>("TOMEditPoint").Create(omEditPoint, ModeNoAction));
  if (!mode) __builtin_trap();
  Ref<IGrfObject> start(new TObjPoint());
  QueryInterface<IGrfPoint>(start)->SetOrigin(TMapCoordF{737500, 1042500});
  mode->SetGrfObject(start);
  std::vector<TState> states{{mode->GetMode(), mode->GetLockAspect(), 1, 1}};
  std::size_t at = 0;
  TEditPointMode current = mode->GetMode();
  bool lock = mode->GetLockAspect();
  auto step = [&](float Y, float X) {
    states.resize(at + 1);
    states.push_back({current, lock, Y, X});
    ++at;
  };
  for (std::size_t i = 0; i + 1 < ops.size() && i < 512; i += 2) {
    const std::uint8_t op = static_cast<std::uint8_t>(ops[i]) % 6, arg = static_cast<std::uint8_t>(ops[i + 1]);
    const float y = mode->GetYZoom(), x = mode->GetXZoom();
    // Zooms from a small set, so that writing the value already held happens often.
    const float value = 0.5f + static_cast<float>(arg % 4) / 2;
    switch (op) {
      case 0:
        current = (arg & 1) ? epmAlter : epmBasic;
        mode->SetMode(current);
        break;
      case 1: {
        lock = arg & 1;
        const bool differ = lock && (y - x > 0.0001f || x - y > 0.0001f);
        mode->SetLockAspect(lock);
        if (differ) step(y, y);
        break;
      }
      case 2:
      case 3: {
        const bool heightwise = op == 3;
        float ny = y, nx = x;
        (heightwise ? nx : ny) = value;
        if (lock) ny = nx = value;
        const bool changed = ny != y || nx != x;
        if (heightwise)
          mode->SetXZoom(value);
        else
          mode->SetYZoom(value);
        if (changed) step(ny, nx);
        break;
      }
      case 4:
        mode->Undo();
        if (at > 0) {
          --at;
          current = states[at].Mode;
          lock = states[at].Lock;
        }
        break;
      default:
        mode->Redo();
        if (at + 1 < states.size()) {
          ++at;
          current = states[at].Mode;
          lock = states[at].Lock;
        }
        break;
    }
    if (mode->MemoryIndex() != static_cast<int>(at) || mode->MemoryCount() != static_cast<int>(states.size()))
      __builtin_trap();
    if (mode->GetMode() != current || mode->GetLockAspect() != lock) __builtin_trap();
    if (mode->GetYZoom() != states[at].YZoom || mode->GetXZoom() != states[at].XZoom) __builtin_trap();
  }
  return 0;
}
