#include "greenery/Korvi_ShareDll.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "base/R_Files.h"
#include "base/R_Log.h"
#include "base/R_SharedObject.h"
#include "rtl/CodePage.h"

namespace korvi {

namespace {

constexpr std::size_t MaxRegNameLength = 64;
// UTF-16 units of the entry's error text, the closing NUL included.
constexpr std::int32_t ErrorTextUnits = 1024;

bool RegNameChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '-';
}

std::string FolderWithSlash(std::string Folder) {
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}

bool IsRegularFile(const std::string& Name) {
  struct stat st {};
  return ::stat(Name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

TKorviShareDll::~TKorviShareDll() {
  if (FHandle) ::dlclose(FHandle);
}

void* TKorviShareDll::Entry(const char* Name) const { return FHandle ? ::dlsym(FHandle, Name) : nullptr; }

std::string TKorviShareDlls::LibraryFileName(const std::string& RegName) {
  if (RegName.empty() || RegName.size() > MaxRegNameLength) return {};
  std::string lower;
  for (char c : RegName) {
    if (!RegNameChar(c)) return {};
    lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return "lib" + lower + "share.so";
}

std::string TKorviShareDlls::Locate(const std::string& RegName) const {
  const std::string file = LibraryFileName(RegName);
  if (file.empty()) return {};
  std::size_t at = 0;
  while (at <= Folders.size()) {
    const std::size_t end = std::min(Folders.find(';', at), Folders.size());
    std::string folder = Folders.substr(at, end - at);
    at = end + 1;
    while (!folder.empty() && (folder.front() == ' ' || folder.front() == '\t')) folder.erase(0, 1);
    while (!folder.empty() && (folder.back() == ' ' || folder.back() == '\t')) folder.pop_back();
    if (folder.empty()) continue;
    // A relative folder counts from the program's folder, never from the working directory.
    if (folder.front() != '/') {
      if (BaseDir.empty()) continue;
      folder = FolderWithSlash(BaseDir) + folder;
    }
    // The name holds a "/", so the loader takes it as it stands and searches no library path.
    const std::string full = FolderWithSlash(folder) + file;
    if (IsRegularFile(full)) return full;
  }
  return {};
}

bool TKorviShareDlls::FindShareDll(const std::string& RegName, std::unique_ptr<TKorviShareDll>& Library,
                                   std::string& Error) const {
  Library.reset();
  Error.clear();
  if (LibraryFileName(RegName).empty()) {
    Error = "Neplatné jméno aplikace pro knihovnu sdílení: " + RegName;
    return false;
  }
  const std::string full = Locate(RegName);
  if (full.empty()) {
    Error = "Knihovna sdílení " + LibraryFileName(RegName) + " nenalezena ve složce knihoven sdílení";
    return false;
  }
  // The same rule as for every library of another application: only what the installation wrote
  // down with its digest runs, from a file and folder only their owner may write.
  std::string digest;
  if (!InstalledSharedObjectDigest(LibraryFileName(RegName), digest)) {
    Error = "Knihovna sdílení " + full + " není zapsána v seznamu instalovaných knihoven sdílení (share-dlls.lst), nezavádí se";
    WriteLog(mtErr, Error);
    return false;
  }
  void* handle = LoadVerifiedSharedObject(full, digest, Error);
  if (!handle) return false;
  Library = std::make_unique<TKorviShareDll>(handle, full);
  return true;
}

bool KorviShareContractExecute(const TKorviShareDll& Library, const std::string& Command, const std::string& Caption,
                               std::int32_t& Code, std::string& Text) noexcept {
  Code = -1;
  Text.clear();
  try {
    auto entry = reinterpret_cast<TShareContractExecute>(Library.Entry(ShareContractEntry));
    if (!entry) {
      Text = std::string("Nenalezena funkce ") + ShareContractEntry;
      return false;
    }
    const std::u16string command = Utf8ToUtf16(Command);
    const std::u16string caption = Utf8ToUtf16(Caption);
    std::vector<char16_t> error(static_cast<std::size_t>(ErrorTextUnits), u'\0');
    Code = entry(command.c_str(), caption.c_str(), error.data(), ErrorTextUnits);
    if (Code == 0) return true;
    // A text that fills the buffer without its NUL is cut at the buffer's end.
    error.back() = u'\0';
    Text = Utf16ToUtf8(std::u16string_view(error.data()));
    if (Text.empty()) Text = "Aplikace nevrátila popis chyby";
    return false;
  } catch (const std::exception& e) {
    Text = e.what();
  } catch (...) {
    Text = "neznámá výjimka";
  }
  return false;
}

}  // namespace korvi
