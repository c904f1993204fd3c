// libFuzzer target: the values a copied object of a line or hatch definition carries on the
// clipboard. The input's first byte picks the definition kind and the object kind offered to the
// paste; the rest is split at new lines into the texts of "Periode", "Shift", "Instant",
// "YInfinity" and "XInfinity", stored as the object's application data as a foreign clipboard
// may hold them. Any text reads without fault; a period is never below one; the kinds a paste
// accepts never go beyond the definition's; and what the editor writes reads back the same.

#include <cstddef>
#include <cstdint>
#include <string>

#include "objects/T_ObjLine.h"
#include "objects/defeditor/R_DefClip.h"

using namespace korvi;

namespace {

std::string LineOf(const std::string& Input, std::size_t& At) {
  if (At > Input.size()) return {};
  std::size_t end = Input.find('\n', At);
  if (end == std::string::npos) end = Input.size();
  std::string out = Input.substr(At, end - At);
  At = end + 1;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t head = data[0];
  const std::uint8_t defKind = head & 1 ? 135 : 136;
  const int objKind = head >> 3;
  const int guiKind = (head >> 1) & 3;
  if (PasteKindAccepted(guiKind, objKind)) {
    if (objKind > 9 || (guiKind > 0 && (objKind == 1 || objKind == 6 || objKind == 8))) __builtin_trap();
    if (guiKind > 1 && objKind == 7) __builtin_trap();
  }
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t at = 0;
  Ref<IGrfObject> obj = MakeRef<TObjLine>();
  if (!obj) return 0;
  for (const char* key : {"Periode", "Shift", "Instant", "YInfinity", "XInfinity"}) {
    const std::string text = LineOf(input, at);
    // Application data lines are "name=value": a value may hold anything but a line break.
    obj->SetAppData(key, text);
  }
  const TDefClipValues read = ReadClipValues(obj);
  if (read.Periode < 1) __builtin_trap();
  // What the editor writes for a definition reads back the same.
  Ref<IGrfObject> copy = MakeRef<TObjLine>();
  WriteClipValues(copy, defKind, read);
  const TDefClipValues back = ReadClipValues(copy);
  if (defKind == 135 && (back.Periode != read.Periode || back.Shift != read.Shift || back.Instant != read.Instant))
    __builtin_trap();
  if (defKind == 136 && (back.YInfinity != read.YInfinity || back.XInfinity != read.XInfinity)) __builtin_trap();
  return 0;
}
