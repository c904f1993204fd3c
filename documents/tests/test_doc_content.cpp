// The stored form of content: types, parts, the running checksum and the part wrappers, checked
// against zlib itself and against Python's zlib module.

#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "documents/R_DocContent.h"

using namespace korvi;

namespace {

std::string RandomBytes(std::size_t n, unsigned seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() % alphabet);
  return s;
}

std::uint32_t ZlibAdlerFromZero(const std::string& s) {
  return static_cast<std::uint32_t>(adler32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

}  // namespace

TEST(DocContent, ChecksumStartsAtZeroAndRunsAcrossParts) {
  EXPECT_EQ(DocumentChecksum(0, ""), 0u);
  EXPECT_EQ(DocumentChecksum(0, "abc"), 0x024A0126u);
  // Lengths around the unrolled and the 16-byte steps and the reduction block; all-0xFF is the
  // overflow worst case.
  for (const std::size_t n : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 33u, 5551u, 5552u, 5553u, 5567u, 5568u, 11104u, 100003u,
                              1048576u}) {
    for (const std::string& s : {RandomBytes(n, static_cast<unsigned>(n)), std::string(n, '\xFF')}) {
      SCOPED_TRACE(n);
      const std::uint32_t whole = DocumentChecksum(0, s);
      EXPECT_EQ(whole, ZlibAdlerFromZero(s));
      // Continuing from the running value over any split gives the same value as the whole.
      const std::size_t cut = n / 3;
      EXPECT_EQ(DocumentChecksum(DocumentChecksum(0, s.substr(0, cut)), s.substr(cut)), whole);
    }
  }
  // Any start in memory and any running value carried in: the same as zlib continuing from it.
  const std::string data = RandomBytes(20000, 7u);
  for (std::size_t start = 0; start < 17; ++start) {
    for (const std::uint32_t running : {1u, 0xFFF0FFF0u, 0x12345678u}) {
      SCOPED_TRACE(start);
      const std::size_t n = data.size() - start - 3;
      EXPECT_EQ(DocumentChecksum(running, data.data() + start, n),
                static_cast<std::uint32_t>(adler32(running, reinterpret_cast<const Bytef*>(data.data() + start),
                                                   static_cast<uInt>(n))));
    }
  }
}

TEST(DocContent, PartCountsAndTypes) {
  EXPECT_EQ(DocumentPartCount(0), 0);
  EXPECT_EQ(DocumentPartCount(-5), 0);
  EXPECT_EQ(DocumentPartCount(1), 1);
  EXPECT_EQ(DocumentPartCount(524287), 1);
  EXPECT_EQ(DocumentPartCount(524288), 1);
  EXPECT_EQ(DocumentPartCount(524289), 2);
  EXPECT_EQ(DocumentPartCount(100LL * 1024 * 1024), 200);

  const struct { const char* Name; TDocumentType Type; } files[] = {
      {"foto.jpg", dtPicture},  {"FOTO.JPG", dtPicture},       {"a.b.pdf", dtPdf},
      {"x.jpgx", dtUnknown},    {"x.jp", dtUnknown},           {"readme", dtUnknown},
      {"trail.", dtUnknown},    {"dir.pdf/file", dtUnknown},   {"C:\\d.x\\zpráva.docx", dtDoc},
      {"t.csv", dtTxt},         {"s.mhtml", dtHtml},           {"odkaz.url", dtUrl},
      {"v.flv", dtVideo},       {"z.wav", dtAudio},            {"k.cal", dtCalibration},
      {"t.xlsb", dtXls},        {"r.rtf", dtRtf},              {"i.ico", dtPicture},
  };
  for (const auto& f : files) EXPECT_EQ(DocumentTypeOfFile(f.Name), f.Type) << f.Name;

  const bool compressed[DocumentTypeCount] = {true, false, true, true, true, false,
                                              true, true,  true, true, false, false};
  for (int t = 0; t < DocumentTypeCount; ++t)
    EXPECT_EQ(DocumentTypeCompressed(static_cast<TDocumentType>(t)), compressed[t]) << t;
  EXPECT_STREQ(DocumentTypeInfo(dtAudio).DefaultExt, ".mp3");
  EXPECT_STREQ(DocumentTypeInfo(dtUrl).PluralName, "Odkaz na www");
  EXPECT_STREQ(DocumentTypeInfo(static_cast<TDocumentType>(200)).Name, "Nepodporovaný dokument");
  EXPECT_EQ(AllDocumentTypes, 4095);
}

TEST(DocContent, PartRoundTripsAndInflationIsBounded) {
  const std::string text = RandomBytes(DocumentPartSize, 3, 16);
  std::string packed, back;
  ASSERT_TRUE(CompressDocumentPart(text, packed));
  EXPECT_LT(packed.size(), text.size());
  ASSERT_TRUE(InflateDocumentPart(packed, DocumentPartSize, back));
  EXPECT_EQ(back, text);

  std::string one;
  ASSERT_TRUE(CompressDocumentPart("x", one));
  std::string empty;
  ASSERT_TRUE(CompressDocumentPart("", empty));

  // 100 MB of zeros packs into some 100 KB: it must be refused at the part's size, not unpacked.
  std::string bomb;
  ASSERT_TRUE(CompressDocumentPart(std::string(100u << 20, '\0'), bomb));

  const struct { const char* What; std::string Packed; std::size_t Max; bool Ok; std::size_t Size; } cases[] = {
      {"exact size", packed, text.size(), true, text.size()},
      {"one byte over the bound", packed, text.size() - 1, false, 0},
      {"one byte", one, 1, true, 1},
      {"empty content", empty, 0, true, 0},
      {"cut short", packed.substr(0, packed.size() / 2), text.size(), false, 0},
      {"no checksum trailer", packed.substr(0, packed.size() - 4), text.size(), false, 0},
      {"bytes after the end", packed + "zz", text.size(), false, 0},
      {"not zlib", "hello, world", 100, false, 0},
      {"nothing", "", 100, false, 0},
      {"expands past the part", bomb, DocumentPartSize, false, 0},
  };
  for (const auto& c : cases) {
    std::string out = "old";
    EXPECT_EQ(InflateDocumentPart(c.Packed, c.Max, out), c.Ok) << c.What;
    EXPECT_EQ(out.size(), c.Size) << c.What;
  }
  // A flipped bit inside the stream is caught by zlib's own trailer at the latest.
  std::string flipped = packed;
  flipped[flipped.size() / 2] ^= 0x10;
  EXPECT_FALSE(InflateDocumentPart(flipped, text.size(), back));
}

// What we store is what another zlib reads: Python inflates the part and computes the checksum
// with the start value 0.
TEST(DocContent, PythonZlibReadsOurParts) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 missing";
  const std::string data = RandomBytes(300000, 9, 7) + "abc";
  std::string packed;
  ASSERT_TRUE(CompressDocumentPart(data, packed));
  const std::string file =
      (std::filesystem::temp_directory_path() / ("korvi_docpart_" + std::to_string(::getpid()) + ".z")).string();
  {
    std::ofstream out(file, std::ios::binary);
    out << packed;
  }
  const std::string cmd = "python3 -c \"import zlib,sys; d=zlib.decompress(open(sys.argv[1],'rb').read()); "
                          "print(len(d), zlib.adler32(d, 0), zlib.adler32(b'abc', 0))\" " + file;
  std::string said;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) said += buf;
    ::pclose(p);
  }
  std::filesystem::remove(file);
  EXPECT_EQ(said, std::to_string(data.size()) + " " + std::to_string(DocumentChecksum(0, data)) + " " +
                      std::to_string(0x024A0126u) + "\n");
}
