// libFuzzer target: the names of the identification window's nodes (the keys of its stored focus
// and expansion) and the mark-up of an object node's tool tip. Any stored name compares without
// fault; a name shares all its components with itself and the comparison is symmetric; an object's
// name shares its layer's sign with the layer's name; names and tables from data come out of the
// mark-up as text, never as tags.

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "modes/Tw_Ident.h"

using namespace korvi;

namespace {

// The entities of mark-up read back as their characters ("&amp;" last).
std::string IdentFuzzUnescape(std::string Text) {
  for (const auto& [entity, plain] : {std::pair<const char*, const char*>{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"},
                                      {"&amp;", "&"}})
    for (std::size_t at = 0; (at = Text.find(entity, at)) != std::string::npos; at += std::strlen(plain))
      Text.replace(at, std::strlen(entity), plain);
  return Text;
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
  if (depth < 0 || depth > std::min(IdentFuzzComponents(stored), IdentFuzzComponents(other))) __builtin_trap();
  if (CommonPathDepth(stored, stored) != IdentFuzzComponents(stored)) __builtin_trap();
  if (CommonPathDepth(stored, name) > 4) __builtin_trap();

  const std::string hint = IdentObjectNodeHint(layer, stored, other);
  if (!IdentFuzzOnlyOwnTags(hint)) __builtin_trap();
  // The escaped text holds no mark-up and reads back as the text itself (as UTF-8 makes it).
  const std::string escaped = IdentMarkupEscape(stored);
  if (escaped.find_first_of("<>\"") != std::string::npos) __builtin_trap();
  if (IdentFuzzUnescape(escaped) != QString::fromStdString(stored).toStdString()) __builtin_trap();
  return 0;
}
