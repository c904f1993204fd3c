#include "rtl/Stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace korvi {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Content(TMemoryStream& s) {
  return std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.Size());
}

// A stream that reports fewer bytes than it claims to hold, as a broken source would.
class TShortStream : public TMemoryStream {
public:
  std::int64_t Size() override { return TMemoryStream::Size() + 10; }
};

TEST(MemoryStream, LittleEndianNumbersRoundTrip) {
  TMemoryStream s;
  s.WriteUInt8(0xAB);
  s.WriteInt8(-2);
  s.WriteUInt16(0x0102);
  s.WriteInt16(-300);
  s.WriteUInt32(0x01020304u);
  s.WriteInt32(std::numeric_limits<std::int32_t>::min());
  s.WriteUInt64(0x0102030405060708ull);
  s.WriteInt64(std::numeric_limits<std::int64_t>::min() + 1);
  s.WriteSingle(-1.5f);
  s.WriteDouble(0.1);
  ASSERT_EQ(s.Size(), 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8);

  // Bytes are little-endian whatever the machine.
  const auto bytes = Content(s);
  const std::vector<std::uint8_t> head = {0xAB, 0xFE, 0x02, 0x01, 0xD4, 0xFE, 0x04, 0x03,
                                          0x02, 0x01, 0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);
  EXPECT_EQ(bytes[14], 0x08);
  EXPECT_EQ(bytes[21], 0x01);
  // -1.5f is 0xBFC00000.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 30, bytes.begin() + 34),
            (std::vector<std::uint8_t>{0x00, 0x00, 0xC0, 0xBF}));

  s.SetPosition(0);
  EXPECT_EQ(s.ReadUInt8(), 0xAB);
  EXPECT_EQ(s.ReadInt8(), -2);
  EXPECT_EQ(s.ReadUInt16(), 0x0102);
  EXPECT_EQ(s.ReadInt16(), -300);
  EXPECT_EQ(s.ReadUInt32(), 0x01020304u);
  EXPECT_EQ(s.ReadInt32(), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(s.ReadUInt64(), 0x0102030405060708ull);
  EXPECT_EQ(s.ReadInt64(), std::numeric_limits<std::int64_t>::min() + 1);
  EXPECT_EQ(s.ReadSingle(), -1.5f);
  EXPECT_EQ(s.ReadDouble(), 0.1);
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_THROW(s.ReadUInt8(), EReadError);
}

TEST(MemoryStream, ShortReadRaisesAndKeepsWhatArrived) {
  TMemoryStream s;
  s.WriteBuffer("abc", 3);
  s.SetPosition(1);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "bc");
  EXPECT_EQ(s.Read(buf, 8), 0);
  s.SetPosition(1);
  try {
    s.ReadBuffer(buf, 3);
    FAIL() << "short read accepted";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Chyba čtení z proudu");
  }
  s.SetPosition(0);
  EXPECT_THROW(s.ReadUInt32(), EReadError);
}

TEST(MemoryStream, SeekPastEndThenWriteFillsWithZeros) {
  TMemoryStream s;
  s.WriteBuffer("xy", 2);
  EXPECT_EQ(s.Seek(3, soEnd), 5);
  EXPECT_EQ(s.Size(), 2);  // seeking alone does not grow
  char buf[4];
  EXPECT_EQ(s.Read(buf, 4), 0);
  s.WriteBuffer("z", 1);
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(Content(s), (std::vector<std::uint8_t>{'x', 'y', 0, 0, 0, 'z'}));

  EXPECT_EQ(s.Seek(-2, soCurrent), 4);
  EXPECT_EQ(s.Seek(-1, soEnd), 5);
  EXPECT_EQ(s.Seek(1, soBeginning), 1);
  s.WriteBuffer("Q", 1);  // overwrites in place
  EXPECT_EQ(Content(s), (std::vector<std::uint8_t>{'x', 'Q', 0, 0, 0, 'z'}));
}

// A write that runs past the end: from the end, from inside (overwriting then growing), beyond
// the end (zeros between), and from the stream's own bytes (which growing may move). Both memory
// stream kinds must give the same content.
TEST(MemoryStream, WritesPastTheEndGiveTheSameContentFromAnySource) {
  struct TCase {
    const char* Name;
    std::int64_t Position;   // where the write starts; -1: the source is the stream's own bytes 1..4
    std::string Data;
    std::string Expected;
  };
  const std::string start = "abcdef";
  const TCase cases[] = {
      {"append", 6, "XYZ", "abcdefXYZ"},
      {"overwrite and grow", 4, "XYZ", "abcdXYZ"},
      {"from the start", 0, "0123456789", "0123456789"},
      {"beyond the end", 8, "XY", std::string("abcdef\0\0XY", 10)},
      {"own bytes", -1, "", "abcdefbcde"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream m;
    TStringStream t;
    for (TStream* s : {static_cast<TStream*>(&m), static_cast<TStream*>(&t)}) {
      s->WriteBuffer(start.data(), static_cast<std::int64_t>(start.size()));
      if (c.Position >= 0) {
        s->SetPosition(c.Position);
        s->WriteBuffer(c.Data.data(), static_cast<std::int64_t>(c.Data.size()));
        EXPECT_EQ(s->Position(), c.Position + static_cast<std::int64_t>(c.Data.size()));
      }
    }
    if (c.Position < 0) {
      // Many appends from the stream's own bytes, so that the buffer moves under the source.
      m.WriteBuffer(m.Memory() + 1, 4);
      t.WriteBuffer(t.DataString().data() + 1, 4);
    }
    const auto bytes = Content(m);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.Expected);
    EXPECT_EQ(t.DataString(), c.Expected);
  }
  // A stream filled part by part holds every part in order.
  TMemoryStream parts;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    const std::string part(static_cast<std::size_t>(i % 37 + 1), static_cast<char>('a' + i % 26));
    parts.WriteBuffer(part.data(), static_cast<std::int64_t>(part.size()));
    expected += part;
  }
  const auto all = Content(parts);
  EXPECT_EQ(std::string(all.begin(), all.end()), expected);
}

TEST(MemoryStream, RefusesImpossiblePositionsAndCounts) {
  TMemoryStream s;
  s.WriteBuffer("abcd", 4);
  s.SetPosition(2);
  EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
  EXPECT_THROW(s.Seek(-3, soCurrent), EStreamError);
  EXPECT_THROW(s.Seek(-5, soEnd), EStreamError);
  EXPECT_THROW(s.Seek(std::numeric_limits<std::int64_t>::max(), soEnd), EStreamError);
  EXPECT_EQ(s.Position(), 2) << "a refused seek must not move";

  char buf[4];
  EXPECT_EQ(s.Read(buf, -1), 0);
  EXPECT_EQ(s.Write(buf, -1), 0);
  EXPECT_THROW(s.ReadBuffer(buf, -1), EReadError);
  EXPECT_THROW(s.WriteBuffer(buf, -1), EWriteError);
  EXPECT_THROW(s.SetSize(-1), EStreamError);

  // The end of a write would pass 2^63: nothing is written, WriteBuffer reports it.
  s.Seek(std::numeric_limits<std::int64_t>::max() - 1, soBeginning);
  EXPECT_EQ(s.Write("abc", 3), 0);
  EXPECT_THROW(s.WriteBuffer("abc", 3), EWriteError);
  EXPECT_EQ(s.Size(), 4);
  // A size no memory can hold is refused without touching the content.
  EXPECT_THROW(s.SetSize(std::numeric_limits<std::int64_t>::max()), EStreamError);
  EXPECT_EQ(s.Size(), 4);
}

TEST(MemoryStream, SetSizeClampsPositionAndClearEmpties) {
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  s.SetSize(3);
  EXPECT_EQ(s.Position(), 3);
  s.SetPosition(1);
  s.SetSize(5);
  EXPECT_EQ(s.Position(), 1);
  EXPECT_EQ(Content(s), (std::vector<std::uint8_t>{'a', 'b', 'c', 0, 0}));
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

TEST(MemoryStream, ReserveKeepsContentAndFillsWithoutMoving) {
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  s.SetPosition(2);
  s.Reserve(1 << 20);
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(s.Position(), 2);
  EXPECT_EQ(Content(s), (std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
  // Filled up to the reserved capacity, the buffer stays where it is: one growth, no copies.
  const std::uint8_t* at = s.Memory();
  s.SetPosition(6);
  const std::vector<std::uint8_t> piece(4096, 'x');
  for (int i = 0; i < 255; ++i) s.WriteBuffer(piece.data(), static_cast<std::int64_t>(piece.size()));
  EXPECT_EQ(s.Memory(), at);
  EXPECT_EQ(s.Size(), 6 + 255 * 4096);
  EXPECT_EQ(s.Memory()[5], 'f');
  EXPECT_EQ(s.Memory()[6], 'x');
  // Below the size nothing changes; a capacity no memory can hold is refused, the content kept.
  s.Reserve(3);
  EXPECT_EQ(s.Size(), 6 + 255 * 4096);
  EXPECT_THROW(s.Reserve(std::numeric_limits<std::int64_t>::max()), EStreamError);
  EXPECT_EQ(s.Size(), 6 + 255 * 4096);
  EXPECT_EQ(s.Memory()[0], 'a');
  TMemoryStream empty;
  empty.Reserve(0);
  EXPECT_EQ(empty.Size(), 0);
}

TEST(MemoryStream, WritingItsOwnMemoryWhileGrowing) {
  TMemoryStream s;
  s.WriteBuffer("0123456789", 10);
  // The source lies in the buffer that has to grow; it must be copied from its new place.
  for (int i = 0; i < 6; ++i) s.WriteBuffer(s.Memory(), s.Size());
  ASSERT_EQ(s.Size(), 640);
  for (int i = 0; i < 640; ++i) ASSERT_EQ(s.Memory()[i], '0' + i % 10) << i;
}

TEST(Stream, CopyFromCountZeroCopiesTheWholeSource) {
  TStringStream src("hello world");
  src.SetPosition(6);
  TMemoryStream dst;
  dst.WriteBuffer(">", 1);
  EXPECT_EQ(dst.CopyFrom(src, 0), 11);
  EXPECT_EQ(std::string(dst.Memory(), dst.Memory() + dst.Size()), ">hello world");
  EXPECT_EQ(src.Position(), 11);

  // A count copies from where the source stands.
  src.SetPosition(6);
  TStringStream part;
  EXPECT_EQ(part.CopyFrom(src, 3), 3);
  EXPECT_EQ(part.DataString(), "wor");
  EXPECT_THROW(part.CopyFrom(src, 5), EReadError);  // only "ld" left
  EXPECT_THROW(part.CopyFrom(src, -1), EStreamError);
}

TEST(Stream, CopyFromLargerThanTheBuffer) {
  TMemoryStream src;
  std::vector<std::uint8_t> data(200000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  src.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  TMemoryStream dst;
  EXPECT_EQ(dst.CopyFrom(src, 0), 200000);
  EXPECT_EQ(Content(dst), data);
}

TEST(StringStream, OverwritesGrowsAndReadsText) {
  TStringStream s("abcdef");
  EXPECT_EQ(s.Size(), 6);
  s.SetPosition(4);
  s.WriteString("XYZ");
  EXPECT_EQ(s.DataString(), "abcdXYZ");
  s.SetPosition(2);
  EXPECT_EQ(s.ReadString(3), "cdX");
  EXPECT_EQ(s.ReadString(100), "YZ");
  EXPECT_EQ(s.ReadString(1), "");
  s.Seek(2, soEnd);
  s.WriteString("!");
  EXPECT_EQ(s.DataString(), std::string("abcdXYZ\0\0!", 10));
  s.SetSize(2);
  EXPECT_EQ(s.DataString(), "ab");
  EXPECT_EQ(s.Position(), 2);
}

TEST(BytesStream, ExposesItsBytes) {
  TBytesStream s({1, 2, 3});
  EXPECT_EQ(s.Size(), 3);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.ReadUInt16(), 0x0201);
  s.WriteUInt16(0x0504);
  EXPECT_EQ(s.Bytes(), (std::vector<std::uint8_t>{1, 2, 4, 5}));
}

TEST(MemoryStream, LoadFromStreamKeepsOldContentOnFailure) {
  TMemoryStream s;
  s.WriteBuffer("keep", 4);
  TShortStream broken;
  broken.WriteBuffer("xy", 2);
  EXPECT_THROW(s.LoadFromStream(broken), EReadError);
  EXPECT_EQ(std::string(s.Memory(), s.Memory() + s.Size()), "keep");

  TStringStream good("new content");
  good.SetPosition(4);  // loading reads from the start anyway
  s.LoadFromStream(good);
  EXPECT_EQ(std::string(s.Memory(), s.Memory() + s.Size()), "new content");
  EXPECT_EQ(s.Position(), 4);  // kept: within the new size

  TStringStream out;
  s.SetPosition(7);
  s.SaveToStream(out);  // the whole content, whatever the position
  EXPECT_EQ(out.DataString(), "new content");
}

// ---------------------------------------------------------------------------------------------

class FileStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name) {
      if (ch == '/') ch = '_';  // parameterised tests are named "Test/3"
    }
    FDir = fs::temp_directory_path() / ("korvi_stream_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::string PathOf(const std::string& name) const { return (FDir / name).string(); }

  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteAll(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
  }

  fs::path FDir;
};

TEST_F(FileStreamTest, CreateWriteReopenRead) {
  const std::string path = PathOf("a.bin");
  {
    TFileStream f(path, fmCreate);
    f.WriteUInt32(0xDEADBEEF);
    f.WriteBuffer("tail", 4);
    EXPECT_EQ(f.Size(), 8);
    EXPECT_EQ(f.Position(), 8);
    f.FlushToDisk();
    EXPECT_EQ(f.FileName(), path);
  }
  {
    TFileStream f(path, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.Size(), 8);
    EXPECT_EQ(f.ReadUInt32(), 0xDEADBEEF);
    char buf[10];
    EXPECT_EQ(f.Read(buf, 10), 4);
    EXPECT_EQ(std::string(buf, 4), "tail");
    EXPECT_EQ(f.Read(buf, 10), 0);
    // Opened for reading only: writing fails with the system's reason.
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
  }
  // fmCreate empties an existing file.
  { TFileStream f(path, fmCreate); }
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(FileStreamTest, OpenWriteKeepsContentAndSeekBeyondEndFillsZeros) {
  const std::string path = PathOf("b.bin");
  WriteAll(path, "abcdef");
  {
    TFileStream f(path, fmOpenWrite | fmShareExclusive);
    EXPECT_EQ(f.Size(), 6);
    f.Seek(2, soBeginning);
    f.WriteBuffer("XY", 2);
    f.Seek(2, soEnd);
    f.WriteBuffer("!", 1);
  }
  EXPECT_EQ(ReadAll(path), std::string("abXYef\0\0!", 9));
  {
    TFileStream f(path, fmOpenReadWrite | fmShareExclusive);
    f.SetPosition(9);
    f.SetSize(4);
    EXPECT_EQ(f.Position(), 4);
    EXPECT_EQ(f.Size(), 4);
    EXPECT_THROW(f.Seek(-1, soBeginning), EStreamError);
    EXPECT_THROW(f.SetSize(-1), EStreamError);
  }
  EXPECT_EQ(ReadAll(path), "abXY");
}

TEST_F(FileStreamTest, OpenErrorsNameTheFile) {
  const std::string missing = PathOf("missing.txt");
  try {
    TFileStream f(missing, fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    const std::string msg = e.what();
    EXPECT_EQ(msg.rfind("Soubor " + missing + " nelze otevřít: ", 0), 0u) << msg;
    EXPECT_GT(msg.size(), ("Soubor " + missing + " nelze otevřít: ").size());
  }
  try {
    TFileStream f(PathOf("no/such/dir/x.txt"), fmCreate);
    FAIL() << "created a file in a missing directory";
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("nelze vytvořit"), std::string::npos);
  }
  EXPECT_THROW(TFileStream(FDir.string(), fmOpenRead | fmShareDenyNone), EFOpenError);
  EXPECT_THROW(TFileStream(FDir.string(), fmCreate), EFCreateError);
  WriteAll(PathOf("c.txt"), "x");
  EXPECT_THROW(TFileStream(PathOf("c.txt"), 0x0003), EFOpenError);  // no such access mode
}

TEST_F(FileStreamTest, HandleIsCloseOnExec) {
  const std::string path = PathOf("d.bin");
  TFileStream f(path, fmCreate);
  const int flags = ::fcntl(f.Handle(), F_GETFD);
  ASSERT_GE(flags, 0);
  EXPECT_TRUE(flags & FD_CLOEXEC);
}

struct TShareCase {
  std::uint16_t first;
  std::uint16_t second;
  bool conflict;
};

void PrintTo(const TShareCase& c, std::ostream* os) {
  *os << std::hex << c.first << " then " << c.second << (c.conflict ? " refused" : " allowed") << std::dec;
}

class FileShareTest : public FileStreamTest, public ::testing::WithParamInterface<TShareCase> {};

TEST_P(FileShareTest, SecondOpenMeetsTheFirstOnesShareMode) {
  const std::string path = PathOf("shared.bin");
  WriteAll(path, "content");
  const TShareCase c = GetParam();
  {
    TFileStream first(path, c.first);
    if (c.conflict) {
      const bool creating = (c.second & fmCreate) == fmCreate;
      try {
        TFileStream second(path, c.second);
        FAIL() << "second open allowed";
      } catch (const EFOpenError& e) {
        EXPECT_FALSE(creating);
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
      } catch (const EFCreateError& e) {
        EXPECT_TRUE(creating);
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
      }
    } else {
      EXPECT_NO_THROW(TFileStream second(path, c.second));
    }
  }
  // A refused fmCreate must not have emptied the file someone else holds.
  if ((c.first & fmCreate) != fmCreate) {
    EXPECT_EQ(ReadAll(path), "content");
  }
  // Once the first is closed the second opens.
  EXPECT_NO_THROW(TFileStream again(path, c.second));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FileShareTest,
    ::testing::Values(
        TShareCase{fmOpenRead | fmShareExclusive, fmOpenRead | fmShareExclusive, true},
        TShareCase{fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyWrite, true},
        TShareCase{fmOpenRead | fmShareExclusive, fmOpenWrite | fmShareDenyNone, true},
        TShareCase{fmOpenRead, fmOpenRead | fmShareDenyWrite, true},  // no share flag: exclusive
        TShareCase{fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, false},
        TShareCase{fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, false},
        TShareCase{fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, true},
        TShareCase{fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyWrite, true},
        TShareCase{fmOpenRead | fmShareDenyWrite, fmCreate | fmShareDenyNone, true},
        TShareCase{fmOpenRead | fmShareDenyWrite, fmCreate, true},
        TShareCase{fmOpenReadWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
        TShareCase{fmOpenReadWrite | fmShareDenyWrite, fmOpenRead | fmShareDenyNone, false},
        TShareCase{fmOpenReadWrite | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, false},
        TShareCase{fmOpenRead | fmShareDenyNone, fmOpenReadWrite | fmShareExclusive, false},
        TShareCase{fmCreate, fmOpenRead | fmShareDenyWrite, true},
        TShareCase{fmOpenReadWrite | fmShareDenyRead, fmOpenRead | fmShareDenyWrite, true}));

TEST_F(FileStreamTest, MemoryStreamFileRoundTrip) {
  const std::string path = PathOf("m.bin");
  TMemoryStream s;
  for (int i = 0; i < 1000; ++i) s.WriteInt32(i * i);
  s.SaveToFile(path);
  EXPECT_EQ(fs::file_size(path), 4000u);
  TMemoryStream t;
  t.LoadFromFile(path);
  EXPECT_EQ(Content(t), Content(s));
  EXPECT_THROW(t.LoadFromFile(PathOf("none")), EFOpenError);
  EXPECT_EQ(t.Size(), 4000) << "a failed load keeps the content";
}

TEST_F(FileStreamTest, CopyBetweenFileAndMemory) {
  const std::string path = PathOf("copy.bin");
  WriteAll(path, "0123456789");
  TFileStream f(path, fmOpenRead | fmShareDenyWrite);
  f.SetPosition(5);
  TMemoryStream m;
  EXPECT_EQ(m.CopyFrom(f, 0), 10);
  EXPECT_EQ(std::string(m.Memory(), m.Memory() + m.Size()), "0123456789");
  TFileStream g(PathOf("copy2.bin"), fmCreate);
  m.SetPosition(3);
  EXPECT_EQ(g.CopyFrom(m, 4), 4);
  EXPECT_EQ(ReadAll(PathOf("copy2.bin")), "3456");
}

}  // namespace
}  // namespace korvi
