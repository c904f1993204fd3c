// A sharing library of another application ("Zeleň města") as a file of its own, built by the
// tests and installed by them beside a program: it speaks the C interface of the sharing
// libraries and notes every call, which ShareStubCalls hands back (the tests read it) and, when
// KORVI_SHARE_STUB_LOG names a file, appends to that file as a line in UTF-8 (a session reads it).
//
// Its answers: interface 1.0; ShareInit refuses an application identifier starting with "NE";
// odd levels and the file as a whole (level 0) are offered; a choice is the line 625 of
// subkind (Specif) 0 on the level asked (a line of the sessions' drawing); two searches, which
// answer the row KORVI_SHARE_STUB_ROW names; names "Zeleň <number>".

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::u16string gCalls;
int gInits = 0;

std::string Utf8(const std::u16string& Text) {
  std::string out;
  for (char16_t c : Text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void Note(const std::u16string& Text) {
  if (!gCalls.empty()) gCalls += u';';
  gCalls += Text;
  if (const char* log = std::getenv("KORVI_SHARE_STUB_LOG"); log && *log) {
    if (std::FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s\n", Utf8(Text).c_str());
      std::fclose(f);
    }
  }
}

std::u16string Of(const char16_t* Text) { return Text ? std::u16string(Text) : std::u16string(); }

std::u16string Number(std::int64_t Value) {
  const std::string n = std::to_string(Value);
  return std::u16string(n.begin(), n.end());
}

void Put(const std::u16string& Text, char16_t* Out, std::int32_t Size) {
  if (!Out || Size <= 0) return;
  std::int32_t n = 0;
  for (; n < Size - 1 && n < static_cast<std::int32_t>(Text.size()); ++n) Out[n] = Text[static_cast<std::size_t>(n)];
  Out[n] = 0;
}

void PutIdt(std::uint8_t* Idt, std::uint8_t Kind, std::uint16_t Level, std::int32_t Specif, std::int32_t Number) {
  Idt[0] = Kind;
  Idt[1] = static_cast<std::uint8_t>(Level);
  Idt[2] = static_cast<std::uint8_t>(Level >> 8);
  for (int i = 0; i < 4; ++i) {
    Idt[3 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(Specif) >> (8 * i));
    Idt[7 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(Number) >> (8 * i));
  }
}

std::int32_t IdtNumber(const std::uint8_t* Idt) {
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(Idt[7 + i]) << (8 * i);
  return static_cast<std::int32_t>(n);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint16_t ShareVersion() { return 0x0100; }

__attribute__((visibility("default"))) std::int32_t ShareInit(const char16_t* AppIdent, const char16_t* Address,
                                                              std::uint16_t Port, const char16_t* Caller,
                                                              std::uint32_t User) {
  const std::u16string app = Of(AppIdent);
  Note(u"Init " + app + u" " + Of(Address) + u" " + Number(Port) + u" " + Of(Caller) + u" " + Number(User));
  ++gInits;
  return app.rfind(u"NE", 0) == 0 ? 0 : 1;
}

__attribute__((visibility("default"))) void ShareDone() { Note(u"Done"); }

__attribute__((visibility("default"))) void ShareAppVersion(char16_t* Version, std::int32_t Size) {
  Note(u"AppVersion");
  Put(u"Zeleň města 3.2 (zkušební knihovna sdílení)", Version, Size);
}

__attribute__((visibility("default"))) std::int32_t ShareAllowLevel(const char16_t* Table, const char16_t*,
                                                                    std::uint16_t Level) {
  Note(u"AllowLevel " + Of(Table) + u" " + Number(Level));
  return Level == 0 || Level % 2 == 1;
}

__attribute__((visibility("default"))) void ShareDbShow(const char16_t* Table, const char16_t* Password,
                                                        const std::uint8_t* Idt) {
  Note(u"DbShow " + Of(Table) + u" " + Of(Password) + u" " + Number(IdtNumber(Idt)));
}

__attribute__((visibility("default"))) std::int32_t ShareDbSelect(const char16_t*, const char16_t*,
                                                                  std::uint16_t Level, std::uint8_t* Idt) {
  Note(u"DbSelect " + Number(Level));
  PutIdt(Idt, 2, Level, 0, 625);
  return 1;
}

__attribute__((visibility("default"))) std::int32_t ShareGrfSelect(const char16_t*, const char16_t*,
                                                                   std::uint8_t* Idt) {
  Note(u"GrfSelect");
  PutIdt(Idt, 2, 1, 0, 625);
  return 1;
}

__attribute__((visibility("default"))) void ShareAllowLocalize(char16_t* List, std::int32_t Size, const char16_t*,
                                                               const char16_t*) {
  Put(u"Strom podle čísla;Keř podle čísla", List, Size);
}

__attribute__((visibility("default"))) void ShareObjectName(char16_t* Name, std::int32_t Size,
                                                            const std::uint8_t* Idt) {
  Put(u"Zeleň " + Number(IdtNumber(Idt)), Name, Size);
}

// A search answers the row that the file KORVI_SHARE_STUB_ROW names holds (the tests and sessions
// write it with the program's own row writer), nothing without one; a buffer too small for it gets
// the row's size alone, as the interface asks.
__attribute__((visibility("default"))) std::int32_t ShareLocalize(std::uint8_t* Row, std::int32_t Size,
                                                                  const char16_t* Table, const char16_t*,
                                                                  std::int32_t Index) {
  Note(u"Localize " + Of(Table) + u" " + Number(Index) + u" " + Number(Size));
  const char* file = std::getenv("KORVI_SHARE_STUB_ROW");
  if (!file || !*file) return 0;
  std::FILE* f = std::fopen(file, "rb");
  if (!f) return 0;
  std::string bytes;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  std::fclose(f);
  const auto length = static_cast<std::int32_t>(bytes.size());
  if (Row && length <= Size) std::memcpy(Row, bytes.data(), bytes.size());
  return length;
}

// Not of the interface: what the library was asked, ";" between the calls.
__attribute__((visibility("default"))) void ShareStubCalls(char16_t* Out, std::int32_t Size) { Put(gCalls, Out, Size); }

}  // extern "C"
