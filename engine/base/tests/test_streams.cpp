#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllStreams.h"

using namespace korvi;

namespace {

// Writes with a fresh writer and answers the bytes.
template <class F>
TnxBytes Written(F&& write) {
  TnxMemoryStream s(-1);
  {
    TnxWriter w(s);
    write(w);
  }
  return TnxBytes(s.Memory(), s.Memory() + s.Size());
}

TnxBytes B(std::initializer_list<int> bytes) {
  TnxBytes r;
  for (int b : bytes) r.push_back(static_cast<std::uint8_t>(b));
  return r;
}

// A reader over given bytes.
struct ReaderOver {
  explicit ReaderOver(const TnxBytes& bytes) : Stream(-1) {
    Stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    Stream.SetPosition(0);
    Reader = std::make_unique<TnxReader>(Stream);
  }
  TnxMemoryStream Stream;
  std::unique_ptr<TnxReader> Reader;
};

}  // namespace

TEST(TypedValueStream, IntegerForms) {
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteInteger(127); }), B({0x02, 0x7F}));
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteInteger(128); }), B({0x03, 0x80, 0x00}));
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteInteger(-32769); }), B({0x04, 0xFF, 0x7F, 0xFF, 0xFF}));
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteInteger(std::int64_t{2147483648}); }),
            B({0x13, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteInteger(std::int64_t{-5}); }), B({0x02, 0xFB}));
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteBoolean(true); }), B({0x09}));
}

TEST(TypedValueStream, StringForms) {
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteString("abc"); }), B({0x06, 0x03, 0x61, 0x62, 0x63}));
  TnxBytes longForm = Written([](TnxWriter& w) { w.WriteString(std::string(300, 'x')); });
  ASSERT_EQ(longForm.size(), 305u);
  EXPECT_EQ(TnxBytes(longForm.begin(), longForm.begin() + 5), B({0x0C, 0x2C, 0x01, 0x00, 0x00}));
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteString("\xC3\xA9"); }), B({0x12, 0x01, 0, 0, 0, 0xE9, 0x00}));
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteString("\xC3\xA9" "a"); }), B({0x14, 0x03, 0, 0, 0, 0xC3, 0xA9, 0x61}));
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteString(""); }), B({0x12, 0, 0, 0, 0}));
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteAnsiString(""); }), B({0x06, 0x00}));
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteWideString(std::string("a")); }), B({0x12, 0x01, 0, 0, 0, 0x61, 0x00}));
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteAnsiChar('z'); }), B({0x06, 0x01, 0x7A}));
  EXPECT_EQ(Written([](TnxWriter& w) { w.WriteIdent("TRUE"); w.WriteIdent("Null"); w.WriteIdent("nil"); w.WriteIdent("Ab"); }),
            B({0x09, 0x00, 0x0D, 0x07, 0x02, 0x41, 0x62}));
}

TEST(TypedValueStream, EveryValueRoundTrips) {
  TGUID g{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  TnxBytes bytes = Written([&](TnxWriter& w) {
    w.WriteInteger(-100000);
    w.WriteInteger(std::int64_t{-9000000000});
    w.WriteFloat(1.25);
    w.WriteSingle(2.5f);
    w.WriteDouble(3.75);
    w.WriteCurrency(15000);
    w.WriteDate(45000.5);
    w.WriteString("Žluťoučký kůň");
    w.WriteString(std::string(5000, 'q'));
    w.WriteGuid(g);
    w.WriteBytes(B({1, 2, 3}));
    w.WriteStrings(std::vector<std::string>{"x", "", "čaj"});
    w.WriteAnsiStrings({"čaj"});
    w.WriteWideStrings({"a"});
    w.WriteVariant(TVariant::Null());
    w.WriteVariant(TVariant());
    w.WriteVariant(TVariant(42));
    w.WriteVariant(TVariant::FromCurrency(12345));
    w.WriteVariant(TVariant("text"));
    w.WriteVariant(TVariant(true));
    w.WriteVariant(TVariant(0.5));
  });
  // The double goes as the 10-byte extended form: 02 tag checked at its place.
  ReaderOver r(bytes);
  TnxReader& rd = *r.Reader;
  EXPECT_EQ(rd.ReadInteger(), -100000);
  EXPECT_EQ(rd.ReadInt64(), -9000000000);
  EXPECT_EQ(rd.ReadFloat(), 1.25);
  EXPECT_EQ(rd.ReadSingle(), 2.5f);
  EXPECT_EQ(rd.ReadFloat(), 3.75);  // a double read with the float operation
  EXPECT_EQ(rd.ReadCurrency(), 15000);
  EXPECT_EQ(rd.ReadDate(), 45000.5);
  EXPECT_EQ(rd.ReadString(), "Žluťoučký kůň");
  EXPECT_EQ(rd.ReadString(), std::string(5000, 'q'));
  EXPECT_EQ(rd.ReadGuid(), g);
  EXPECT_EQ(rd.ReadBytes(), B({1, 2, 3}));
  EXPECT_EQ(rd.ReadStrings(), (std::vector<std::string>{"x", "", "čaj"}));
  EXPECT_EQ(rd.ReadStrings(), (std::vector<std::string>{"čaj"}));  // Windows-1250 on the way
  EXPECT_EQ(rd.ReadStrings(), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(rd.ReadVariant().IsNull());
  EXPECT_TRUE(rd.ReadVariant().IsEmpty());
  EXPECT_EQ(rd.ReadVariant().AsInteger(), 42);
  TVariant cur = rd.ReadVariant();
  EXPECT_EQ(cur.VarType(), varCurrency);
  EXPECT_EQ(cur.AsCurrency(), 12345);
  EXPECT_EQ(rd.ReadVariant().AsString(), "text");
  EXPECT_TRUE(rd.ReadVariant().AsBoolean());
  EXPECT_EQ(rd.ReadVariant().AsDouble(), 0.5);
  EXPECT_THROW(rd.ReadValue(), EReadError);  // the end of the input
}

TEST(TypedValueStream, WrongTagsAndLimits) {
  {
    // A 64-bit integer is not a 32-bit one; the reader then stands behind the whole value.
    ReaderOver r(B({0x13, 1, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x05}));
    EXPECT_THROW(r.Reader->ReadInteger(), EReadError);
    EXPECT_EQ(r.Reader->ReadInteger(), 5);
  }
  {
    ReaderOver r(B({0x02, 0x07}));
    EXPECT_EQ(r.Reader->ReadInt64(), 7);
  }
  {
    ReaderOver r(B({0x0A, 0x0F, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_THROW(r.Reader->ReadGuid(), EReadError);
  }
  {
    ReaderOver r(B({0x01, 0x00}));
    EXPECT_TRUE(r.Reader->ReadStrings().empty());
  }
  {
    ReaderOver r(B({0x01, 0x06, 0x01, 0x78, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(r.Reader->ReadStrings(), (std::vector<std::string>{"x", ""}));
  }
  {
    // Lengths beyond the input are refused before anything is allocated.
    ReaderOver r(B({0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 0x61}));
    EXPECT_THROW(r.Reader->ReadString(), EReadError);
    ReaderOver n(B({0x12, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_THROW(n.Reader->ReadString(), EReadError);
    ReaderOver b(B({0x0A, 0x00, 0x00, 0x00, 0x40}));
    EXPECT_THROW(b.Reader->ReadBytes(), EReadError);
  }
  {
    ReaderOver r(B({0x06, 0x02, 0x61, 0x62}));
    EXPECT_THROW(r.Reader->ReadChar(), EReadError);
  }
  {
    // Skipping a deeply nested list needs no recursion.
    TnxBytes deep(100000, 0x01);
    deep.insert(deep.end(), 100000, 0x00);
    deep.push_back(0x09);
    ReaderOver r(deep);
    EXPECT_THROW(r.Reader->ReadInteger(), EReadError);
    EXPECT_TRUE(r.Reader->ReadBoolean());
  }
  EXPECT_THROW(Written([](TnxWriter& w) { w.WriteVariant(TVariant(TBytes{1, 2})); }), EWriteError);
}

TEST(TypedValueStream, ReaderLeavesStreamBehindLastValue) {
  TnxMemoryStream s(-1);
  {
    TnxWriter w(s);
    w.WriteInteger(1);
    w.WriteString("abc");
    w.WriteInteger(2);
  }
  s.SetPosition(0);
  {
    TnxReader r(s);
    EXPECT_EQ(r.ReadInteger(), 1);
    EXPECT_EQ(r.Position(), 2);
  }
  EXPECT_EQ(s.Position(), 2);
}

TEST(TypedValueStream, RequestAndReply) {
  std::uint32_t seenMsg = 0;
  TnxRequestWriter w([&](std::uint32_t msg, TStream& request, std::unique_ptr<TStream>* reply) -> TnxErrorCode {
    seenMsg = msg;
    TnxReader in(request);
    std::int32_t v = in.ReadInteger();
    if (reply) {
      TnxWriter out(**reply);
      out.WriteInteger(v * 2);
    }
    return 7;
  });
  w.WriteInteger(21);
  TnxErrorCode rc = 0;
  TnxReplyReader& reply = w.Request(99, rc);
  EXPECT_EQ(rc, 7u);
  EXPECT_EQ(seenMsg, 99u);
  EXPECT_EQ(reply.ReadInteger(), 42);
  EXPECT_EQ(w.RequestNoReply(5), 7u);
}

TEST(MemoryStream, ReservesAheadAndCommitsPages) {
  TnxMemoryStream s(-1);
  std::uint8_t b = 1;
  s.Write(&b, 1);
  EXPECT_EQ(s.Capacity(), 4096);
  EXPECT_EQ(s.Reserved(), 65536);
  std::vector<std::uint8_t> fill(65535, 2);
  s.Write(fill.data(), static_cast<std::int64_t>(fill.size()));
  EXPECT_EQ(s.Reserved(), 65536);
  s.Write(&b, 1);  // byte 65537
  EXPECT_EQ(s.Reserved(), 131072);
  EXPECT_EQ(s.Size(), 65537);
  EXPECT_EQ(s.Memory()[65535], 2);
  EXPECT_EQ(s.Memory()[0], 1);
  EXPECT_EQ(s.ReservationCount(), 1u);  // one mapping, grown or moved without copying
  TnxMemoryStream zero(0), big(100000);
  zero.Write(&b, 1);
  big.Write(&b, 1);
  EXPECT_EQ(zero.Reserved(), 524288);
  EXPECT_EQ(big.Reserved(), 131072);
}

// A finished stream's mapping goes to the thread's next stream of that reservation, which must
// still see nothing but zeros: written bytes, capacity taken without writing, and a cleared stream.
TEST(MemoryStream, ReusedMemoryStartsZeroed) {
  std::uint8_t* first = nullptr;
  {
    TnxMemoryStream s(-1);
    std::vector<std::uint8_t> fill(10000, 0xAB);
    s.Write(fill.data(), static_cast<std::int64_t>(fill.size()));
    s.SetCapacity(20000);
    std::memset(s.Memory(), 0xCD, 20000);  // written through the memory, beyond the size
    first = s.Memory();
  }
  TnxMemoryStream t(-1);
  t.SetCapacity(20000);
  EXPECT_EQ(t.Memory(), first);
  EXPECT_EQ(t.Reserved(), 65536);
  for (int i = 0; i < 20480; ++i) ASSERT_EQ(t.Memory()[i], 0) << i;
  std::uint8_t b = 9;
  t.Write(&b, 1);
  t.Clear();  // gives the mapping back and takes it again on the next write
  t.Seek(100, soBeginning);
  t.Write(&b, 1);
  EXPECT_EQ(t.Size(), 101);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(t.Memory()[i], 0) << i;
  EXPECT_EQ(t.Memory()[100], 9);
}

TEST(MemoryStream, SeekBeyondSizeAndCapacityRules) {
  TnxMemoryStream s(-1);
  s.Seek(10, soBeginning);
  std::uint8_t b = 7;
  EXPECT_EQ(s.Write(&b, 1), 1);
  EXPECT_EQ(s.Size(), 11);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.Memory()[i], 0);
  // A gap over reused memory reads as zeros too.
  std::memset(s.Memory(), 0xAA, 11);
  s.SetSize(0);
  EXPECT_EQ(s.Capacity(), 4096);
  s.Seek(5, soBeginning);
  s.Write(&b, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.Memory()[i], 0);
  s.Clear();
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Read(&b, 1), 0);
  EXPECT_EQ(s.Write(&b, -1), 0);
  s.Seek(-3, soBeginning);
  EXPECT_EQ(s.Write(&b, 1), 0);
  EXPECT_EQ(s.Read(&b, 1), 0);
}

TEST(MemoryStream, LoadAndSaveFiles) {
  auto path = std::filesystem::temp_directory_path() / ("nx_ms_" + std::to_string(::getpid()));
  TnxMemoryStream s(-1);
  s.Write("hello", 5);
  s.SaveToFile(path.string());
  TnxMemoryStream t(-1);
  t.LoadFromFile(path.string());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.Memory()), 5), "hello");
  std::filesystem::remove(path);
}

TEST(MemoryStream, StaticStreamCutsWrites) {
  std::uint8_t buf[4] = {0, 0, 0, 0};
  TnxStaticMemoryStream s(buf, 4);
  s.Seek(2, soBeginning);
  std::uint8_t data[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(s.Write(data, 5), 2);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(buf[2], 1);
  EXPECT_EQ(buf[3], 2);
  EXPECT_EQ(s.Write(data, 1), 0);
  EXPECT_EQ(s.Size(), 4);
}

TEST(MemoryStream, AnsiStringStream) {
  TnxAnsiStringStream s("abc");
  EXPECT_EQ(s.Seek(1, soEnd), 2);
  char buf[5] = {};
  EXPECT_EQ(s.Read(buf, 5), 1);
  EXPECT_EQ(buf[0], 'c');
  EXPECT_EQ(s.Seek(-10, soCurrent), 0);
  EXPECT_EQ(s.Seek(10, soBeginning), 3);
  s.WriteString("de");
  EXPECT_EQ(s.DataString(), "abcde");
  s.Seek(1, soBeginning);
  EXPECT_EQ(s.ReadString(2), "bc");
  s.SetSize(1);
  EXPECT_EQ(s.Position(), 1);
  EXPECT_EQ(s.ReadString(3), "");
}
