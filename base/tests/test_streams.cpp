#include <gtest/gtest.h>

#include <QGuiApplication>

#include "base/R_Common.h"
#include "base/R_StreamBytes.h"

using namespace korvi;

namespace {

Ref<IStreamAdapter> StreamOf(const std::string& bytes) {
  Ref<IStreamAdapter> s = NewMemoryIStream();
  if (!bytes.empty()) s->GetStream()->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  return s;
}

}  // namespace

TEST(StreamAdapter, CloneCopiesAllBytes) {
  Ref<IStreamAdapter> s = StreamOf("0123456789");
  s->SetPosition(4);
  Ref<IStream> clone;
  ASSERT_EQ(s->Clone(clone), S_OK);
  Ref<IStreamAdapter> c;
  ASSERT_TRUE(Supports(clone, c));
  EXPECT_EQ(c->GetSize(), 10);
  EXPECT_EQ(s->GetPosition(), 10) << "the source is left at its end";
  EXPECT_EQ(CompareStreams(s->GetStream(), c->GetStream()), 0);
  // The clone is a copy, not a view.
  c->SetPosition(0);
  c->GetStream()->WriteBuffer("X", 1);
  EXPECT_NE(CompareStreams(s->GetStream(), c->GetStream()), 0);
}

TEST(StreamAdapter, StatIntegersAndSizes) {
  Ref<IStreamAdapter> s = StreamOf("abc");
  TStatStg st;
  st.grfMode = 77;
  ASSERT_EQ(s->Stat(&st, 0), S_OK);
  EXPECT_EQ(st.type, STGTY_STREAM);
  EXPECT_EQ(st.cbSize, 3u);
  EXPECT_EQ(st.grfMode, 0u);
  EXPECT_EQ(st.grfLocksSupported, std::uint32_t(STG_LOCK_WRITE));
  EXPECT_GT(st.mtime, 0);
  EXPECT_EQ(s->Stat(nullptr, 0), S_OK);

  Ref<IStream> is = s;
  s->SetPosition(1);
  EXPECT_EQ(GetStreamSize(is), 3);
  EXPECT_EQ(s->GetPosition(), 1) << "the size is measured without moving";
  EXPECT_EQ(GetStreamSize(nullptr), 0);

  s->SetPosition(3);
  IStreamWriteInteger(is, -2);
  s->SetPosition(3);
  EXPECT_EQ(IStreamReadInteger(is), -2);
  EXPECT_EQ(IStreamReadInteger(is), 0) << "at the end";
  s->SetPosition(0);
  EXPECT_EQ(IStreamReadByte(is), 'a');
  s->SetPosition(7);
  EXPECT_EQ(IStreamReadByte(is), 0);

  // The stream view of an IStream.
  TIStreamAdapter view(is);
  view.SetPosition(0);
  char buf[3];
  view.ReadBuffer(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(view.Size(), 7);
}

TEST(StreamAdapter, CompareStreamsAndBuffers) {
  TMemoryStream a, b;
  std::string big(12000, 'x');
  a.WriteBuffer(big.data(), std::int64_t(big.size()));
  b.WriteBuffer(big.data(), std::int64_t(big.size()) - 1);
  a.SetPosition(5);
  b.SetPosition(7);
  EXPECT_EQ(CompareStreams(&b, &a), -1);
  EXPECT_EQ(CompareStreams(&a, &b), 1);
  EXPECT_EQ(a.Position(), 5);
  EXPECT_EQ(b.Position(), 7);
  EXPECT_EQ(CompareStreams(&a, &a), 0);
  EXPECT_EQ(CompareStreams(nullptr, &a), -1);
  b.Seek(0, soEnd);
  b.WriteUInt8('x');
  EXPECT_EQ(CompareStreams(&a, &b), 0);
  // A difference in the second block of 5120 bytes is found.
  b.SetPosition(6000);
  b.WriteUInt8('y');
  EXPECT_EQ(CompareStreams(&a, &b), -1);

  EXPECT_EQ(CompareBuffers("ab", 2, "abc", 3), -1);
  EXPECT_EQ(CompareBuffers("b", 1, "abc", 3), 1);
  EXPECT_EQ(CompareBuffers("", 0, "", 0), 0);
}

TEST(StreamAdapter, ClipboardRoundTrip) {
  static int argc = 1;
  static char name[] = "base_tests";
  static char* argv[] = {name, nullptr};
  std::unique_ptr<QGuiApplication> app;
  if (!QGuiApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
  const std::string format = "Qeld graphic object 1.3";
  ClipboardWriteStream(format, Ref<IStream>(StreamOf("objekt")));
  Ref<IStreamAdapter> back = ClipboardReadStream(format);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetPosition(), 0);
  EXPECT_EQ(back->GetSize(), 6);
  EXPECT_FALSE(ClipboardReadStream("jiný formát"));
}

TEST(StreamBytes, WholeContentFromStartAndBack) {
  EXPECT_EQ(StreamToBytes(nullptr), "");
  // Zero bytes inside and more than one read's worth: nothing is cut at a NUL or a chunk edge.
  std::string bytes(20000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 % 251);
  Ref<IStream> s = BytesToStream(bytes);
  ASSERT_TRUE(s);
  EXPECT_EQ(GetStreamSize(s), 20000);
  std::uint64_t pos = 99;
  ASSERT_EQ(s->Seek(0, 1, &pos), S_OK);
  EXPECT_EQ(pos, 0u) << "a new stream starts at its beginning";
  // Read from wherever the stream was left: the content is always read from its start.
  s->Seek(12345, 0, nullptr);
  EXPECT_EQ(StreamToBytes(s), bytes);
  EXPECT_EQ(StreamToBytes(s), bytes);
  EXPECT_EQ(StreamToBytes(BytesToStream("")), "");
  EXPECT_EQ(GetStreamSize(BytesToStream("")), 0);
}
