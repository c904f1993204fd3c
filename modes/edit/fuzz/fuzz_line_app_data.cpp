// libFuzzer target: the application data and undo parameters the line mode reads. The input's
// first line is stored as a line object's "Split" value, the next two as the texts of "Mode" and
// "ElementIndex" of an undo state, and the rest gives the vertex counts of the line's elements.
// Any text reads without fault; what is written reads back the same; the undo parameters name a
// sub-mode and a non-negative element; and when the mode drops the elements of fewer than two
// vertices, the split list follows the elements that stay, as a model of the renumbering says.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modes/edit/O_EditLine.h"
#include "objects/T_ObjLine.h"
#include "ui/I_MapCfg.h"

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
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  const std::string splitText = LineOf(input, at);
  const std::string modeText = LineOf(input, at);
  const std::string indexText = LineOf(input, at);
  const std::string counts = at < input.size() ? input.substr(at) : std::string();

  // The split list reads any text and writes what reads back the same.
  const TIntegerDynArray list = SplitListFromText(splitText);
  if (SplitListFromText(ArrayToText(list, ";")) != list) __builtin_trap();

  // The undo parameters.
  TMemCfgStorage store;
  store.WriteString("params", "Mode", modeText);
  store.WriteString("params", "ElementIndex", indexText);
  const TEditLineParams read = ReadEditLineParams(store, "params");
  if (read.Mode > elmSplit || read.ElementIndex < 0) __builtin_trap();
  int number = 0;
  if (CfgTextToInt(modeText, number) && number >= elmBasic && number <= elmSplit && read.Mode != number) __builtin_trap();
  WriteEditLineParams(store, "again", read);
  const TEditLineParams back = ReadEditLineParams(store, "again");
  if (back.Mode != read.Mode || back.ElementIndex != read.ElementIndex) __builtin_trap();

  // A line of up to 24 elements of 0 to 3 vertices, with the split value as it came.
  Ref<TObjLine> line(new TObjLine());
  std::vector<int> vertices;
  for (std::size_t i = 0; i < counts.size() && i < 24; ++i) {
    const int n = static_cast<unsigned char>(counts[i]) % 4;
    TDynCoordFArray e;
    for (int v = 0; v < n; ++v) e.push_back(TMapCoordF{737500.0 + 10 * i + v, 1042500.0 + v});
    line->ElementAdd(e);
    vertices.push_back(n);
  }
  line->SetAppData("Split", splitText);
  Ref<TOMEditLine> mode =
      QueryInterface<TOMEditLine>(ModeClass<TOMEditLine>("TOMEditLine").Create(omEditLine, ModeNoAction));
  if (!mode) __builtin_trap();
  mode->SetGrfObject(Ref<IGrfObject>(line));
  mode->SetAllowMoreElements(true);
  // The hover test reads the list in the split sub-mode, on a line as damaged as it comes.
  mode->SetMode(elmSplit);
  int e = 0, v = 0;
  std::string hint;
  mode->HitTest(nullptr, TMapCoordF{737500, 1042500}, false, e, v, hint);
  (void)mode->CanAccept();

  TIntegerDynArray expected;
  for (std::int32_t entry : list) {
    bool removed = false;
    std::int32_t below = 0;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      if (vertices[k] >= 2) continue;
      if (static_cast<std::int32_t>(k) == entry) removed = true;
      if (static_cast<std::int32_t>(k) < entry) ++below;
    }
    if (!removed) expected.push_back(entry - below);
  }
  mode->Accept();
  Ref<IGrfLine> edited = QueryInterface<IGrfLine>(mode->FetchGrfObject());
  if (!edited) __builtin_trap();
  int kept = 0;
  for (int n : vertices) kept += n >= 2;
  if (edited->ElementCount() != kept) __builtin_trap();
  if (ReadSplitList(*edited) != expected) __builtin_trap();
  return 0;
}
