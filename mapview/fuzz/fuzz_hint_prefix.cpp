// libFuzzer target: the hint window on arbitrary hint texts (every prefix with any argument),
// without a registry: nothing may crash, and a text without a prefix is shown as it stands.

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mapview/Ed_PictureHint.h"

using namespace korvi;

// Font look-ups of the platform keep caches that fontconfig never frees; they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {
QApplication* App() {
  static int argc = 1;
  static char name[] = "fuzz_hint_prefix";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
  }
  return qobject_cast<QApplication*>(QApplication::instance());
}

const char* const Prefixes[] = {"%CODEBOOK:", "%VIEWTO:",   "%VIEW:",    "%GRFSAMPLE:",
                                "%TOOLHINT:", "%WINDOWHINT:", "%LOGTEXT:", ""};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  App();
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string text = Prefixes[data[0] % 8] + rest;
  static TPictureHint* hint = new TPictureHint;
  hint->ActivateHintData(QRect(10, 10, 40, 16), text);
  if (data[0] % 8 == 7 && text.rfind('%', 0) != 0 && hint->Text() != text) __builtin_trap();
  return 0;
}
