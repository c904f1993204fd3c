#pragma once
// The sharing libraries of other applications on the same server, as far as the greenery
// commands call them: a plug-in shared object loaded only from the configured share folder
// ("share-dll-path" of the connection file), under a file name made from the application's
// registration name, never from a path found in data, and only when the installation's list
// "share-dlls.lst" names it with its digest (base/R_SharedObject.h).
//
// The plug-in's entry is a C function; nothing may be thrown across it. It answers an error code
// (0 for success) and, for a failure, a text that the caller shows and logs:
//
//   extern "C" int32_t ShareContractExecute(const char16_t* Command, const char16_t* Caption,
//                                           char16_t* ErrorText, int32_t ErrorTextSize);
//
// The two texts are NUL-terminated UTF-16; ErrorText is a buffer of ErrorTextSize UTF-16 units
// that the plug-in may fill with a NUL-terminated message (a message that fills the buffer is
// cut, never read beyond it).

#include <cstdint>
#include <memory>
#include <string>

namespace korvi {

extern "C" {
using TShareContractExecute = std::int32_t (*)(const char16_t* Command, const char16_t* Caption,
                                               char16_t* ErrorText, std::int32_t ErrorTextSize);
}

// The entry of the contracts application's sharing library.
constexpr const char* ShareContractEntry = "ShareContractExecute";

// A loaded sharing library; unloaded with the object, so it stays loaded while a call into it runs.
class TKorviShareDll {
public:
  TKorviShareDll(void* Handle, std::string FileName) : FHandle(Handle), FFileName(std::move(FileName)) {}
  ~TKorviShareDll();
  TKorviShareDll(const TKorviShareDll&) = delete;
  TKorviShareDll& operator=(const TKorviShareDll&) = delete;
  // The exported symbol, or none.
  void* Entry(const char* Name) const;
  const std::string& FileName() const { return FFileName; }

private:
  void* FHandle;
  std::string FFileName;
};

// The least of the shared-application-files layer: where the sharing libraries lie and how one is
// found and loaded.
class TKorviShareDlls {
public:
  // The configured folders, ";" between several; a relative one counts from BaseDir (the
  // program's folder). Empty: no sharing library is ever found.
  std::string Folders;
  std::string BaseDir;

  // The file name of an application's sharing library ("lib<name>share.so", the name in lower
  // case); empty for a registration name that could name anything else: only ASCII letters,
  // digits, "_" and "-", at most 64 of them.
  static std::string LibraryFileName(const std::string& RegName);
  // The full name of the application's library in the first configured folder that holds it as
  // a regular file; empty when none does (or the name is refused).
  std::string Locate(const std::string& RegName) const;
  // Finds and loads the library; false with a Czech error text. Only a library the installation's
  // list names with its digest is loaded (base/R_SharedObject.h); one whose file or folder others
  // than its owner may write is refused.
  bool FindShareDll(const std::string& RegName, std::unique_ptr<TKorviShareDll>& Library, std::string& Error) const;
};

// Calls the contracts entry of a loaded library with the two texts. Code is the entry's answer;
// Text its error text for a failure (the program's own text when the entry did not give one).
// False when the call failed, for whatever reason; no exception leaves it.
bool KorviShareContractExecute(const TKorviShareDll& Library, const std::string& Command, const std::string& Caption,
                               std::int32_t& Code, std::string& Text) noexcept;

}  // namespace korvi
