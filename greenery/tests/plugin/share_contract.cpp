// A sharing library for the tests of the contracts call. The command decides what it does:
// "ok" and the contracts list ("BrwBelvikSml", "Seznam smluv") succeed, "echo" fails with code 7 and the two texts it received as its error text,
// "fail" fails with code 3, "long" fills the whole error buffer without a closing NUL, "silent"
// fails with code 5 and no text, "throw" throws. Built without KORVI_SHARE_ENTRY it exports no
// entry at all.
#include <cstdint>
#include <stdexcept>
#include <string>

#ifdef KORVI_SHARE_ENTRY
namespace {

std::u16string Text(const char16_t* T) { return T ? std::u16string(T) : std::u16string(); }

void Put(const std::u16string& T, char16_t* Out, std::int32_t Size) {
  if (!Out || Size <= 0) return;
  std::int32_t i = 0;
  for (; i < Size - 1 && i < static_cast<std::int32_t>(T.size()); ++i) Out[i] = T[static_cast<std::size_t>(i)];
  Out[i] = u'\0';
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t ShareContractExecute(const char16_t* Command,
                                                                                  const char16_t* Caption,
                                                                                  char16_t* ErrorText,
                                                                                  std::int32_t ErrorTextSize) {
  const std::u16string command = Text(Command);
  if (command == u"ok" || (command == u"BrwBelvikSml" && Text(Caption) == u"Seznam smluv")) return 0;
  if (command == u"echo") {
    Put(command + u"|" + Text(Caption), ErrorText, ErrorTextSize);
    return 7;
  }
  if (command == u"fail") {
    Put(u"Smlouva nenalezena", ErrorText, ErrorTextSize);
    return 3;
  }
  if (command == u"long") {
    for (std::int32_t i = 0; i < ErrorTextSize; ++i) ErrorText[i] = u'x';
    return 4;
  }
  if (command == u"silent") return 5;
  if (command == u"throw") throw std::runtime_error("chyba v knihovně");
  Put(u"Neznámý příkaz", ErrorText, ErrorTextSize);
  return 9;
}
#endif

extern "C" __attribute__((visibility("default"))) std::int32_t ShareTestVersion() { return 1; }
