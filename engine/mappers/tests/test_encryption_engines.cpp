// Encryption engines of table files: the registry, the header area with the wrapped block key,
// passwords and the fixed pass phrases, and the coding of blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/mappers/nxQeldEncryptionEngine.h"
#include "engine/mappers/nxsrEncryptionEngine.h"

using namespace korvi;

namespace {

using THeader = std::vector<std::uint8_t>;
using TEngine = std::unique_ptr<TnxBaseEncryptionEngine>;

TnxErrorCode Create(const std::string& aName, const TnxUnicodeStrings& aPasswords, THeader& aHeader, TEngine& aEngine,
                    bool aForServer = false) {
  aHeader.assign(48, 0);
  return TnxBaseEncryptionEngine::CreateEngine(aName, aPasswords, aHeader.data(), true, aForServer, aEngine);
}

TnxErrorCode Open(const std::string& aName, const TnxUnicodeStrings& aPasswords, THeader aHeader, TEngine& aEngine,
                  bool aForServer = false) {
  return TnxBaseEncryptionEngine::CreateEngine(aName, aPasswords, aHeader.data(), false, aForServer, aEngine);
}

std::string LastMessage(TnxErrorCode& aCode) {
  std::string msg;
  EnxBaseException::GetLastConvertedException(aCode, msg);
  return msg;
}

std::vector<std::uint8_t> SampleBlock(std::uint32_t aSize, unsigned aSeed) {
  std::mt19937 rng(aSeed);
  std::vector<std::uint8_t> b(aSize);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// Codes a block and decodes the copy, answering the decoded contents (the last 16 bytes of a
// block belong to the engine).
std::vector<std::uint8_t> RoundTrip(TnxBaseEncryptionEngine& aWriter, TnxBaseEncryptionEngine& aReader,
                                    const std::vector<std::uint8_t>& aBlock) {
  std::vector<std::uint8_t> disk(aBlock.size());
  std::vector<std::uint8_t> cookie, checksum;
  aWriter.CodeBlockEx(aBlock.data(), disk.data(), static_cast<std::uint32_t>(aBlock.size()), 7, cookie, checksum);
  aReader.DecodeBlockEx(disk.data(), static_cast<std::uint32_t>(disk.size()), 7, cookie);
  disk.resize(disk.size() - 16);
  return disk;
}

std::vector<std::uint8_t> Contents(std::vector<std::uint8_t> aBlock) {
  aBlock.resize(aBlock.size() - 16);
  return aBlock;
}

}  // namespace

TEST(EncryptionRegistry, NamesSizesAndUnknownEngines) {
  std::vector<std::string> names;
  TnxBaseEncryptionEngine::GetRegisteredEngines(names, false);
  EXPECT_EQ(names, (std::vector<std::string>{"", "nx1xDefault", "Qeld"}));
  TnxBaseEncryptionEngine::GetRegisteredEngines(names, true);
  EXPECT_EQ(names, (std::vector<std::string>{"", "nx1xDefault", "Qeld"}));
  EXPECT_TRUE(TnxBaseEncryptionEngine::HasEngine("qeld", false));
  EXPECT_FALSE(TnxBaseEncryptionEngine::HasEngine("Nothing", true));

  EXPECT_EQ(TnxBaseEncryptionEngine::ReservedSpacePerBlock("Qeld", false, nxbs4k), 16u);
  EXPECT_EQ(TnxBaseEncryptionEngine::ReservedSpacePerBlock("Qeld", false, nxbs64k), 16u);
  EXPECT_EQ(TnxBaseEncryptionEngine::ReservedHeaderSpace("Qeld", false), 48u);
  EXPECT_EQ(TnxBaseEncryptionEngine::ReservedHeaderSpace("", false), 0u);
  try {
    TnxBaseEncryptionEngine::ReservedHeaderSpace("Nothing", false);
    FAIL();
  } catch (const EnxBaseEncryptionEngineException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NX_SUBENGINENOTSUPPORTED);
    EXPECT_NE(std::string(e.what()).find("Unknown encryption engine: \"Nothing\""), std::string::npos);
  }
  EXPECT_THROW(TnxBaseEncryptionEngine::ReservedSpacePerBlock("Nothing", true, nxbs4k), EnxBaseEncryptionEngineException);

  THeader h;
  TEngine e;
  EXPECT_EQ(Create("Nothing", {}, h, e), DBIERR_NX_SUBENGINENOTSUPPORTED);
  EXPECT_EQ(e, nullptr);
  TnxErrorCode code = 0;
  EXPECT_NE(LastMessage(code).find("Unknown encryption engine: \"Nothing\""), std::string::npos);
  EXPECT_EQ(code, DBIERR_NX_SUBENGINENOTSUPPORTED);
}

TEST(EncryptionRegistry, HighestPriorityServesAndDuplicatesAreRefused) {
  TnxEncryptionEngineClass low = TnxQeldUserEncryptionEngine::Class();
  low.ReservedHeaderSpace = 7;
  TnxEncryptionEngineClass negative = low;
  negative.ReservedHeaderSpace = 9;
  TnxBaseEncryptionEngine::Register(low, "Test", false, 5);
  EXPECT_EQ(TnxBaseEncryptionEngine::ReservedHeaderSpace("test", false), 7u);
  TnxBaseEncryptionEngine::Register(negative, "Test", false, -1);  // ranks above every positive one
  EXPECT_EQ(TnxBaseEncryptionEngine::ReservedHeaderSpace("Test", false), 9u);
  EXPECT_THROW(TnxBaseEncryptionEngine::Register(low, "TEST", false, 5), EnxBaseEncryptionEngineException);
  EXPECT_FALSE(TnxBaseEncryptionEngine::HasEngine("Test", true));
  TnxBaseEncryptionEngine::Unregister(negative);
  EXPECT_EQ(TnxBaseEncryptionEngine::ReservedHeaderSpace("Test", false), 7u);
  TnxBaseEncryptionEngine::Unregister(low);
  EXPECT_FALSE(TnxBaseEncryptionEngine::HasEngine("Test", false));
}

TEST(EncryptionEngine, TableWithoutPasswordOpensWithAnyOrNone) {
  for (const char* name : {"Qeld", "nx1xDefault"}) {
    THeader h;
    TEngine writer, reader;
    ASSERT_EQ(Create(name, {}, h, writer), 0u) << name;
    for (const TnxUnicodeStrings& pw : {TnxUnicodeStrings{}, TnxUnicodeStrings{"spatne"}, TnxUnicodeStrings{"a", "b"}}) {
      ASSERT_EQ(Open(name, pw, h, reader), 0u) << name;
      EXPECT_EQ(reader->ExtractPassword(), "");
      EXPECT_EQ(reader->AuthenticatePassword({"cokoli"}), 0u);
      auto block = SampleBlock(4096, 1);
      EXPECT_EQ(RoundTrip(*writer, *reader, block), Contents(block));
    }
  }
}

TEST(EncryptionEngine, TableWithPasswordNeedsIt) {
  THeader h;
  TEngine writer, reader;
  ASSERT_EQ(Create("Qeld", {"Heslo-ř"}, h, writer), 0u);
  EXPECT_EQ(writer->ExtractPassword(), "Heslo-ř");

  EXPECT_EQ(Open("Qeld", {}, h, reader), 10015u);
  EXPECT_EQ(reader, nullptr);
  EXPECT_EQ(Open("Qeld", {"heslo-ř"}, h, reader), 10015u);  // case matters
  TnxErrorCode code = 0;
  EXPECT_EQ(LastMessage(code), "Invalid password given.");

  for (const TnxUnicodeStrings& pw : {TnxUnicodeStrings{"jine", "Heslo-ř"}, TnxUnicodeStrings{"Heslo-ř", "jine"}}) {
    ASSERT_EQ(Open("Qeld", pw, h, reader), 0u);
    EXPECT_EQ(reader->ExtractPassword(), "Heslo-ř");
    auto block = SampleBlock(8192, 2);
    EXPECT_EQ(RoundTrip(*writer, *reader, block), Contents(block));
  }
  EXPECT_EQ(reader->AuthenticatePassword({"jine"}), 10015u);
  EXPECT_EQ(reader->AuthenticatePassword({"jine", "Heslo-ř"}), 0u);

  // The other engine's pass phrase does not open it either.
  EXPECT_EQ(Open("nx1xDefault", {}, h, reader), 10015u);
}

TEST(EncryptionEngine, MoreThanOnePasswordWhenCreatingIsRefused) {
  THeader h;
  TEngine e;
  EXPECT_EQ(Create("Qeld", {"a", "b"}, h, e), DBIERR_INVALIDPARAM);
  EXPECT_EQ(e, nullptr);
  TnxErrorCode code = 0;
  EXPECT_EQ(LastMessage(code), "More than one key specified when creating new table");
}

TEST(EncryptionEngine, ChangePasswordKeepsTheBlockKey) {
  THeader h;
  TEngine writer, reader;
  ASSERT_EQ(Create("Qeld", {"stare"}, h, writer), 0u);
  auto block = SampleBlock(4096, 3);
  std::vector<std::uint8_t> disk(4096), cookie, checksum;
  writer->CodeBlockEx(block.data(), disk.data(), 4096, 1, cookie, checksum);
  const THeader before = h;

  writer->ChangePassword(h.data(), "nove");
  EXPECT_NE(h, before);
  EXPECT_EQ(writer->ExtractPassword(), "nove");
  EXPECT_EQ(Open("Qeld", {"stare"}, h, reader), 10015u);
  ASSERT_EQ(Open("Qeld", {"nove"}, h, reader), 0u);
  auto copy = disk;
  reader->DecodeBlockEx(copy.data(), 4096, 1, cookie);
  EXPECT_EQ(0, std::memcmp(copy.data(), block.data(), 4096 - 16));

  // An empty new password wraps the key under the pass phrase again.
  writer->ChangePassword(h.data(), "");
  ASSERT_EQ(Open("Qeld", {}, h, reader), 0u);
  EXPECT_EQ(reader->ExtractPassword(), "");
  copy = disk;
  reader->DecodeBlockEx(copy.data(), 4096, 1, cookie);
  EXPECT_EQ(0, std::memcmp(copy.data(), block.data(), 4096 - 16));
}

TEST(EncryptionEngine, BlocksGetNewVectorsAndDamageIsDetected) {
  THeader h;
  TEngine e;
  ASSERT_EQ(Create("Qeld", {}, h, e), 0u);
  auto block = SampleBlock(4096, 4);
  std::vector<std::uint8_t> a(4096), b(4096);
  e->CodeBlock(block.data(), a.data(), 4096, 0);
  e->CodeBlock(block.data(), b.data(), 4096, 0);
  EXPECT_NE(a, b);
  EXPECT_NE(0, std::memcmp(a.data(), block.data(), 4096 - 16));

  for (std::size_t pos : {std::size_t(0), std::size_t(100), std::size_t(4079), std::size_t(4080), std::size_t(4087),
                          std::size_t(4088), std::size_t(4095)}) {
    auto bad = a;
    bad[pos] ^= 0x40;
    try {
      e->DecodeBlock(bad.data(), 4096, 0);
      FAIL() << "damaged byte " << pos << " was accepted";
    } catch (const EnxBlowfishRC4EncryptionEngineException& ex) {
      EXPECT_EQ(ex.ErrorCode(), 8962u);
    }
  }
  auto good = a;
  e->DecodeBlock(good.data(), 4096, 0);
  EXPECT_EQ(0, std::memcmp(good.data(), block.data(), 4096 - 16));

  EXPECT_THROW(e->CodeBlock(block.data(), a.data(), 12, 0), EnxBlowfishRC4EncryptionEngineException);
}

TEST(EncryptionEngine, PassPhraseIsASettingWithAPortableDefault) {
  const std::string cls = "TnxQeldUserEncryptionEngine";
  EXPECT_EQ(nxEncryptionPassPhrase(cls).size(), 64u);
  EXPECT_EQ(nxEncryptionPassPhrase(cls), nxQeldUserPassPhrase);
  EXPECT_NE(nxEncryptionPassPhrase("TnxQeldServerEncryptionEngine"), nxEncryptionPassPhrase(cls));

  THeader h;
  TEngine e, reader;
  ASSERT_EQ(Create("Qeld", {}, h, e), 0u);
  nxSetEncryptionPassPhrase(cls, "jina fraze spravce");
  EXPECT_EQ(Open("Qeld", {}, h, reader), 10015u);  // made under the default phrase
  THeader h2;
  ASSERT_EQ(Create("Qeld", {}, h2, e), 0u);
  EXPECT_EQ(Open("Qeld", {}, h2, reader), 0u);
  nxSetEncryptionPassPhrase(cls, "");  // back to the default
  EXPECT_EQ(Open("Qeld", {}, h, reader), 0u);
  EXPECT_EQ(Open("Qeld", {}, h2, reader), 10015u);
  EXPECT_THROW(nxSetEncryptionPassPhrase("TNothing", "x"), EnxBaseEncryptionEngineException);
}

TEST(EncryptionEngine, ServerAndTableEnginesHaveTheirOwnPhrases) {
  THeader h;
  TEngine server, reader;
  ASSERT_EQ(Create("Qeld", {}, h, server, true), 0u);
  EXPECT_EQ(Open("Qeld", {}, h, reader, true), 0u);
  EXPECT_EQ(Open("Qeld", {}, h, reader, false), 10015u);
}

TEST(EncryptionEngine, WithoutHeaderThePassPhraseKeysTheBlocks) {
  TEngine a, b;
  ASSERT_EQ(TnxBaseEncryptionEngine::CreateEngine("Qeld", {}, nullptr, true, false, a), 0u);
  ASSERT_EQ(TnxBaseEncryptionEngine::CreateEngine("Qeld", {"ignored"}, nullptr, false, false, b), 0u);
  auto block = SampleBlock(4096, 5);
  EXPECT_EQ(RoundTrip(*a, *b, block), Contents(block));
  auto* bf = dynamic_cast<TnxBlowfishRC4EncryptionEngine*>(a.get());
  ASSERT_NE(bf, nullptr);
  EXPECT_EQ(bf->BlowfishKey(), nxQeldUserPassPhrase);
}

TEST(EncryptionEngine, BaseEngineCannotChangePasswords) {
  struct TPlain : TnxBaseEncryptionEngine {
    void CodeBlock(const void*, void*, std::uint32_t, std::uint32_t) override {}
    void DecodeBlock(void*, std::uint32_t, std::uint32_t) override {}
  } plain;
  try {
    plain.ChangePassword(nullptr, "x");
    FAIL();
  } catch (const EnxBaseEncryptionEngineException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NOTSUPPORTED);
    EXPECT_NE(std::string(e.what()).find("ChangePassword not supported by"), std::string::npos);
  }
}

TEST(EncryptionEngine, ThreadsShareOneEngineThroughTheCipherCache) {
  THeader h;
  TEngine e;
  ASSERT_EQ(Create("Qeld", {"p"}, h, e), 0u);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        auto block = SampleBlock(4096, static_cast<unsigned>(t * 100 + i));
        std::vector<std::uint8_t> disk(4096);
        e->CodeBlock(block.data(), disk.data(), 4096, 0);
        e->DecodeBlock(disk.data(), 4096, 0);
        if (std::memcmp(disk.data(), block.data(), 4096 - 16) != 0) ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  auto* bf = dynamic_cast<TnxBlowfishRC4EncryptionEngine*>(e.get());
  EXPECT_GE(bf->CachedCiphers(), 1);
  EXPECT_LE(bf->CachedCiphers(), 4);
}
