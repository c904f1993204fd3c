#include "documents/R_DocFiles.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <set>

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

namespace {

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

bool StartsNoCase(std::string_view S, std::string_view Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (std::size_t i = 0; i < Prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(S[i])) != std::tolower(static_cast<unsigned char>(Prefix[i])))
      return false;
  return true;
}

// The path of one "file:" address of this machine; empty when it names none.
std::string LocalFileOfUri(std::string_view Uri) {
  if (!StartsNoCase(Uri, "file:")) return {};
  std::string_view rest = Uri.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !(host.size() == 9 && StartsNoCase(host, "localhost"))) return {};
    rest.remove_prefix(slash);
  }
  // A query or a fragment is no part of a file's name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty() || rest.front() != '/') return {};
  std::string path;
  path.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '%') {
      if (i + 2 >= rest.size()) return {};
      const int hi = HexDigit(rest[i + 1]), lo = HexDigit(rest[i + 2]);
      if (hi < 0 || lo < 0) return {};
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0' || c == '\r' || c == '\n') return {};
    path.push_back(c);
    if (path.size() > MaxDroppedFileName) return {};
  }
  if (DocBaseName(path).empty()) return {};
  return path;
}

}  // namespace

std::vector<std::string> DroppedFileNames(std::string_view List) {
  std::vector<std::string> files;
  std::set<std::string> seen;
  std::size_t start = 0;
  bool first = true;
  while (start < List.size() && files.size() < MaxDroppedFiles) {
    std::size_t end = List.find('\n', start);
    if (end == std::string_view::npos) end = List.size();
    std::string_view line = List.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    const bool wasFirst = first;
    first = false;
    if (line.empty() || line.front() == '#') continue;
    if (wasFirst && (line == "copy" || line == "cut")) continue;
    std::string path = LocalFileOfUri(line);
    if (path.empty() || !seen.insert(path).second) continue;
    files.push_back(std::move(path));
  }
  return files;
}

}  // namespace korvi
