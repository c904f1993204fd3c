// libFuzzer target: the names of the identification window's nodes (the keys of its stored focus
// and expansion) and the mark-up of an object node's tool tip. Any stored name compares without
// fault; a name shares all its components with itself and the comparison is symmetric; an object's
// name shares its layer's sign with the layer's name; names and tables from data come out of the
// mark-up as text, never as tags.

#include <QGuiApplication>
#include <QString>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modes/Tw_Ident.h"

using namespace korvi;

// Font look-ups of the platform keep caches that fontconfig never frees; they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// Reading mark-up lays out text, which wants the application's fonts.
void IdentFuzzApp() {
  static int argc = 1;
  static char name[] = "fuzz_ident_node_names";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(argc, argv);
  }
}

// Text whose every character stands for itself in mark-up (no white space, which mark-up folds,
// and no control or unpaired characters).
bool IdentFuzzPrintable(const QString& Text) {
  return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.isPrint() && !c.isSpace(); });
}

int IdentFuzzComponents(const std::string& Name) { return 1 + static_cast<int>(std::count(Name.begin(), Name.end(), '\\')); }

// The hint without the tags the window writes itself: nothing else may open a tag.
bool IdentFuzzOnlyOwnTags(std::string Hint) {
  for (const char* tag : {"<b>", "</b>", "<br>"})
    for (std::size_t at; (at = Hint.find(tag)) != std::string::npos;) Hint.erase(at, std::strlen(tag));
  return Hint.find('<') == std::string::npos && Hint.find('>') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 11) return 0;
  IdentFuzzApp();
  const auto layer = static_cast<TLayerType>(data[0] % IdentLayerKinds);
  TGrfIdt idt;
  std::memcpy(&idt.Level, data + 1, sizeof idt.Level);
  std::memcpy(&idt.Specif, data + 3, sizeof idt.Specif);
  std::memcpy(&idt.Number, data + 7, sizeof idt.Number);
  const std::string rest(reinterpret_cast<const char*>(data) + 11, size - 11);
  const auto cut = rest.find('\n');
  const std::string stored = rest.substr(0, cut);
  const std::string other = cut == std::string::npos ? std::string() : rest.substr(cut + 1);

  const std::string name = IdentObjectNodeName(layer, idt);
  if (CommonPathDepth(name, name) != 4) __builtin_trap();
  if (CommonPathDepth(name, IdentLayerNodeName(layer)) != 1) __builtin_trap();
  const int depth = CommonPathDepth(stored, other);
  if (depth != CommonPathDepth(other, stored)) __builtin_trap();
  if (depth < 0 || depth > std::max(IdentFuzzComponents(stored), IdentFuzzComponents(other))) __builtin_trap();
  if (CommonPathDepth(stored, stored) != IdentFuzzComponents(stored)) __builtin_trap();
  if (CommonPathDepth(stored, name) > 4 + 1) __builtin_trap();

  const std::string hint = IdentObjectNodeHint(layer, stored, other);
  if (!IdentFuzzOnlyOwnTags(hint)) __builtin_trap();
  // The escaped text reads back as the text itself (as far as it is valid UTF-8).
  const QString plain = QString::fromStdString(stored);
  const QString back = QTextDocumentFragment::fromHtml(QString::fromStdString(IdentMarkupEscape(stored))).toPlainText();
  if (IdentFuzzPrintable(plain) && back != plain) __builtin_trap();
  return 0;
}
