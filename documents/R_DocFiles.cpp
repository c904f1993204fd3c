#include "documents/R_DocFiles.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "base/R_Hash.h"

namespace korvi {

namespace {

constexpr std::size_t MaxUrlLength = 2083;

std::string_view Trimmed(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t' || S.back() == '\r')) S.remove_suffix(1);
  return S;
}

bool SameAscii(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string DocBaseName(std::string_view Name) {
  const std::size_t slash = Name.find_last_of("/\\");
  if (slash != std::string_view::npos) Name.remove_prefix(slash + 1);
  std::string r;
  for (const char c : Name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) continue;
    r += c;
  }
  // ".." anywhere goes (a name of dots alone would name the folder or its parent).
  for (std::size_t p; (p = r.find("..")) != std::string::npos;) r.erase(p, 1);
  while (!r.empty() && (r.front() == '.' || r.front() == ' ')) r.erase(0, 1);
  while (!r.empty() && (r.back() == '.' || r.back() == ' ')) r.pop_back();
  return r;
}

namespace {

// The characters of a UTF-8 text (a stored name counts one byte of its code page per character).
std::size_t DocNameLength(std::string_view S) {
  std::size_t n = 0;
  for (const char c : S) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The first Count characters of a UTF-8 text.
std::string DocNamePrefix(std::string_view S, std::size_t Count) {
  std::size_t i = 0, n = 0;
  while (i < S.size()) {
    if ((static_cast<unsigned char>(S[i]) & 0xC0) != 0x80 && n++ == Count) break;
    ++i;
  }
  return std::string(S.substr(0, i));
}

}  // namespace

std::string DocSourceName(std::string_view FileName) {
  constexpr std::size_t Field = 64, Kept = 56;
  const std::string name = DocBaseName(FileName);
  if (DocNameLength(name) <= Field) return name;
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  const std::string base = name.substr(0, name.size() - ext.size());
  const std::size_t extLength = DocNameLength(ext);
  const std::string hash = std::to_string(StrElfHash(std::string(FileName)) % 1000000u);
  std::string out = DocNamePrefix(base, extLength < Kept ? Kept - extLength : 0) + "(" + hash + ")" + ext;
  // An extension of more than 56 characters leaves no room for the base: the hash and as much of
  // the extension as fits.
  if (DocNameLength(out) > Field) out = "(" + hash + ")" + DocNamePrefix(ext, Field - hash.size() - 2);
  return out;
}

std::string RandomFileName(std::string_view FileName) {
  constexpr std::size_t Kept = 56;
  const std::string name = DocBaseName(FileName);
  if (name.empty()) return {};
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  const std::string base = name.substr(0, name.size() - ext.size());
  const std::size_t extLength = DocNameLength(ext);
  static thread_local std::mt19937 rng{std::random_device{}()};
  std::uniform_int_distribution<std::uint32_t> draw(0, 999999);
  return DocNamePrefix(base, extLength < Kept ? Kept - extLength : 0) + "(" + std::to_string(draw(rng)) + ")" + ext;
}

std::string MakeInternetShortcut(std::string_view Url) {
  return "[InternetShortcut]\r\nURL=" + std::string(Url.substr(0, MaxUrlLength));
}

std::string ReadInternetShortcut(std::string_view Content) {
  bool inSection = false;
  while (!Content.empty()) {
    const std::size_t nl = Content.find('\n');
    const std::string_view line = Trimmed(Content.substr(0, nl));
    Content = nl == std::string_view::npos ? std::string_view() : Content.substr(nl + 1);
    if (!line.empty() && line.front() == '[') {
      inSection = SameAscii(line, "[InternetShortcut]");
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!inSection || eq == std::string_view::npos || !SameAscii(Trimmed(line.substr(0, eq)), "URL")) continue;
    const std::string_view url = Trimmed(line.substr(eq + 1));
    if (url.empty() || url.size() > MaxUrlLength) return {};
    return std::string(url);
  }
  return {};
}

}  // namespace korvi
