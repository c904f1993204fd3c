#pragma once
// Helpers of the metadata tests: a builder of TIFF directories and EXIF segments in either byte
// order, JPEG files assembled from segments, outside tools (ImageMagick, exiftool, exiv2,
// jpegtran, xmllint, cs2cs) run on files in a private folder, and a reader of exiftool's flat JSON.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace korvi::metatest {

inline bool ToolOnPath(const std::string& Tool) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + Tool).c_str(), X_OK) == 0) return true;
  return false;
}

// Runs a fixed command line (file names come only from TempDir) and gives its standard output.
inline std::string RunTool(const std::string& Cmd, int* Rc = nullptr) {
  std::string out;
  FILE* p = ::popen(Cmd.c_str(), "r");
  if (!p) {
    if (Rc) *Rc = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  if (Rc) *Rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

struct TempDir {
  std::filesystem::path Path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvi_docmetaXXXXXX").string();
    if (mkdtemp(tmpl.data())) Path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
  }
  std::string File(const std::string& Name) const { return (Path / Name).string(); }
};

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

inline std::string ReadFileBytes(const std::string& Name) {
  std::ifstream f(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void WriteFileBytes(const std::string& Name, const std::string& Data) {
  std::ofstream f(Name, std::ios::binary);
  f.write(Data.data(), static_cast<std::streamsize>(Data.size()));
}

// One flat JSON object of exiftool -j (the first of the array): key to value text (strings
// without their quotes, numbers as written).
inline std::map<std::string, std::string> ExifToolJson(const std::string& Json) {
  std::map<std::string, std::string> out;
  std::size_t i = Json.find('{');
  if (i == std::string::npos) return out;
  ++i;
  auto skipWs = [&] { while (i < Json.size() && std::isspace(static_cast<unsigned char>(Json[i]))) ++i; };
  auto readString = [&] {
    std::string s;
    ++i;  // opening quote
    while (i < Json.size() && Json[i] != '"') {
      if (Json[i] == '\\' && i + 1 < Json.size()) {
        const char e = Json[++i];
        s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      } else {
        s += Json[i];
      }
      ++i;
    }
    ++i;
    return s;
  };
  while (i < Json.size()) {
    skipWs();
    if (Json[i] == '}') break;
    if (Json[i] == ',') { ++i; continue; }
    const std::string key = readString();
    skipWs();
    ++i;  // colon
    skipWs();
    std::string value;
    if (Json[i] == '"') {
      value = readString();
    } else if (Json[i] == '[' || Json[i] == '{') {
      const char open = Json[i], close = open == '[' ? ']' : '}';
      int depth = 0;
      const std::size_t start = i;
      for (; i < Json.size(); ++i) {
        if (Json[i] == open) ++depth;
        if (Json[i] == close && --depth == 0) { ++i; break; }
      }
      value = Json.substr(start, i - start);
    } else {
      const std::size_t start = i;
      while (i < Json.size() && Json[i] != ',' && Json[i] != '}' && !std::isspace(static_cast<unsigned char>(Json[i]))) ++i;
      value = Json.substr(start, i - start);
    }
    out[key] = value;
  }
  return out;
}

// exiv2 -pa: key to the interpreted value ("Exif.Image.Make  Ascii  6  Canon").
inline std::map<std::string, std::string> Exiv2Values(const std::string& Text) {
  std::map<std::string, std::string> out;
  std::istringstream in(Text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string key, type, count;
    l >> key >> type >> count;
    std::string rest;
    std::getline(l, rest);
    const auto b = rest.find_first_not_of(' ');
    out[key] = b == std::string::npos ? std::string() : rest.substr(b);
  }
  return out;
}

// A TIFF directory of entries with their values, laid out in one byte order.
struct Ifd {
  struct Entry {
    std::uint16_t Tag, Format;
    std::uint32_t Count;
    std::string Bytes;            // the value, already in the byte order
    Ifd* Sub = nullptr;           // a LONG pointer to another directory
  };
  std::vector<Entry> Entries;
  Ifd* Next = nullptr;            // the link after the entries
  std::string NextData;           // bytes placed right after Next's directory (a thumbnail)
};

class TiffBuilder {
public:
  explicit TiffBuilder(bool Motorola) : FMM(Motorola) {}

  std::string U16(std::uint32_t v) const {
    std::string s(2, '\0');
    s[FMM ? 0 : 1] = static_cast<char>(v >> 8);
    s[FMM ? 1 : 0] = static_cast<char>(v & 0xFF);
    return s;
  }
  std::string U32(std::uint32_t v) const {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[FMM ? 3 - i : i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  }
  std::string Rational(std::uint32_t n, std::uint32_t d) const { return U32(n) + U32(d); }

  static Ifd::Entry Ascii(std::uint16_t Tag, const std::string& Text) {
    return {Tag, 2, static_cast<std::uint32_t>(Text.size() + 1), Text + std::string(1, '\0')};
  }
  Ifd::Entry Short(std::uint16_t Tag, std::uint32_t v) const { return {Tag, 3, 1, U16(v)}; }
  Ifd::Entry Long(std::uint16_t Tag, std::uint32_t v) const { return {Tag, 4, 1, U32(v)}; }
  Ifd::Entry Rationals(std::uint16_t Tag, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& v,
                       std::uint16_t Format = 5) const {
    std::string b;
    for (auto [n, d] : v) b += Rational(n, d);
    return {Tag, Format, static_cast<std::uint32_t>(v.size()), b};
  }
  static Ifd::Entry Undefined(std::uint16_t Tag, const std::string& Bytes) {
    return {Tag, 7, static_cast<std::uint32_t>(Bytes.size()), Bytes};
  }
  static Ifd::Entry Pointer(std::uint16_t Tag, Ifd* Sub) { return {Tag, 4, 1, std::string(4, '\0'), Sub}; }

  // The TIFF header and every directory reachable from Root, offsets from the header's start.
  // FirstAt places the first directory (0: right after the header).
  std::string Build(Ifd& Root, std::uint32_t FirstAt = 8) {
    FOut = (FMM ? std::string("MM") : std::string("II")) + U16(42) + U32(FirstAt);
    if (FOut.size() < FirstAt) FOut.resize(FirstAt, '\0');
    Place(Root);
    return FOut;
  }

private:
  bool FMM;
  std::string FOut;

  std::uint32_t Place(Ifd& Dir) {
    const auto start = static_cast<std::uint32_t>(FOut.size());
    const std::size_t n = Dir.Entries.size();
    FOut += U16(static_cast<std::uint32_t>(n));
    FOut += std::string(12 * n + 4, '\0');
    std::vector<std::pair<std::size_t, Ifd*>> subs;
    for (std::size_t i = 0; i < n; ++i) {
      auto& e = Dir.Entries[i];
      const std::size_t at = start + 2 + 12 * i;
      FOut.replace(at, 2, U16(e.Tag));
      FOut.replace(at + 2, 2, U16(e.Format));
      FOut.replace(at + 4, 4, U32(e.Count));
      if (e.Sub) {
        subs.push_back({at + 8, e.Sub});
      } else if (e.Bytes.size() <= 4) {
        FOut.replace(at + 8, e.Bytes.size(), e.Bytes);
      } else {
        FOut.replace(at + 8, 4, U32(static_cast<std::uint32_t>(FOut.size())));
        FOut += e.Bytes;
        if (FOut.size() % 2) FOut += '\0';
      }
    }
    for (auto [at, sub] : subs) FOut.replace(at, 4, U32(Place(*sub)));
    if (Dir.Next) {
      const std::uint32_t next = Place(*Dir.Next);
      FOut.replace(start + 2 + 12 * n, 4, U32(next));
      FOut += Dir.Next->NextData;
    }
    return start;
  }
};

// An APP1 EXIF segment (marker included) around a TIFF block.
inline std::string ExifApp1(const std::string& Tiff) {
  const std::size_t len = Tiff.size() + 8;
  return std::string("\xFF\xE1", 2) + static_cast<char>(len >> 8) + static_cast<char>(len & 0xFF) +
         std::string("Exif\0\0", 6) + Tiff;
}

inline std::string Segment(unsigned char Marker, const std::string& Body) {
  const std::size_t len = Body.size() + 2;
  return std::string(1, '\xFF') + static_cast<char>(Marker) + static_cast<char>(len >> 8) +
         static_cast<char>(len & 0xFF) + Body;
}

// A JPEG head of these segments followed by a minimal frame and scan (enough for the reader).
inline std::string JpegOf(const std::vector<std::string>& Segments) {
  std::string out("\xFF\xD8", 2);
  for (const auto& s : Segments) out += s;
  out += Segment(0xC0, std::string("\x08\x00\x10\x00\x10\x01\x01\x11\x00", 9));
  out += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
  out += std::string("\x00\xFF\xD9", 3);
  return out;
}

}  // namespace korvi::metatest
