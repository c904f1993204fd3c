#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/R_Hash.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

// The digest that the system's md5sum gives for these bytes.
std::string Md5sumOf(const std::string& bytes) {
  const fs::path file =
      fs::temp_directory_path() / ("korvi-md5-" + std::to_string(::getpid()) + ".bin");
  {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string command = "md5sum '" + file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  if (pipe) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
  }
  fs::remove(file);
  return output.substr(0, output.find(' '));
}

}  // namespace

TEST(ElfHash, KnownValues) {
  struct Case {
    std::string bytes;
    std::uint32_t hash;
  };
  // Values from an independent implementation; the long ones pass through the folding of the
  // top four bits.
  const Case cases[] = {
      {"", 0},
      {"A", 65},
      {"abc", 0x6783},
      {"abcdefghijklmnopqrstuvwxyz", 147972106},
      {"Korvi - evidence zelene", 81618997},
  };
  for (const Case& c : cases) EXPECT_EQ(ElfHash(c.bytes.data(), c.bytes.size()), c.hash) << c.bytes;
}

TEST(ElfHash, TopFourBitsAlwaysClear) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) {
    bytes += static_cast<char>((i * 131 + 7) & 0xFF);
    ASSERT_EQ(ElfHash(bytes.data(), bytes.size()) & 0xF0000000u, 0u) << i;
  }
}

TEST(ElfHash, TextIsHashedInWindows1250) {
  EXPECT_EQ(StrElfHash("abc"), 0x6783u);
  EXPECT_EQ(StrElfHash("č"), 0xE8u);  // one byte 0xE8 in Windows-1250, not two UTF-8 bytes
  EXPECT_EQ(StrElfHash("Žluťoučký kůň"), 210779682u);
}

TEST(StrToMD5, AsciiTextsMatchMd5sum) {
  const std::string texts[] = {
      "abc", "a", "heslo123", "The quick brown fox jumps over the lazy dog",
      std::string(55, 'x'), std::string(56, 'y'), std::string(64, 'z'), std::string(1000, 'q'),
      "tab\tand\r\nline breaks", "~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./"};
  for (const std::string& t : texts) EXPECT_EQ(StrToMD5(t), Md5sumOf(t)) << t;
  EXPECT_EQ(StrToMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(StrToMD5, EmptyTextGivesEmptyText) {
  EXPECT_EQ(StrToMD5(""), "");
  // the digest of no bytes exists, but is not what an empty text gives
  EXPECT_EQ(BytesToMD5("", 0), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(StrToMD5, CharactersAbove127HashAsQuestionMarks) {
  EXPECT_EQ(StrToMD5("Žluťoučký kůň"), Md5sumOf("?lu?ou?k? k??"));
  EXPECT_EQ(StrToMD5("heslo€"), Md5sumOf("heslo?"));
  // a character outside the Basic Multilingual Plane is two UTF-16 units
  EXPECT_EQ(StrToMD5("a\xF0\x9F\x8C\xB3z"), Md5sumOf("a??z"));
  EXPECT_EQ(StrToMD5("č"), StrToMD5("?"));
}
