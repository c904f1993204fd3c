// Encryption engines of table files: the registry, the header area with the wrapped block key,
// passwords and the fixed pass phrases, and the coding of blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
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

// A run of blocks coded in one call: every block carries a vector of its own, and with that
// vector it is byte for byte what the one-block cipher makes of the same contents, its
// authentication value included; the engine's own decoding takes it back. Counts around the
// four lanes and the parts a run is shared in, in place and into separate buffers.
TEST(EncryptionEngine, RunsOfBlocksCodeAsEachBlockAlone) {
  THeader h;
  TEngine e;
  ASSERT_EQ(Create("Qeld", {"heslo"}, h, e), 0u);
  auto* bf = dynamic_cast<TnxBlowfishRC4EncryptionEngine*>(e.get());
  ASSERT_NE(bf, nullptr);
  std::mt19937 rng(28);
  for (std::uint32_t size : {4096u, 16384u})
    for (std::uint32_t count : {1u, 3u, 4u, 5u, 8u, 9u, 16u, 17u, 33u})
      for (bool inPlace : {false, true}) {
        SCOPED_TRACE(std::to_string(count) + " blocks of " + std::to_string(size) + (inPlace ? ", in place" : ""));
        std::vector<std::vector<std::uint8_t>> plain, out;
        std::vector<const void*> in;
        std::vector<void*> dst;
        std::vector<std::uint32_t> numbers;
        std::vector<std::vector<std::uint8_t>> cookies(count);
        std::vector<std::vector<std::uint8_t>*> cookieRefs;
        for (std::uint32_t k = 0; k < count; ++k) plain.push_back(SampleBlock(size, rng()));
        out = inPlace ? plain : std::vector<std::vector<std::uint8_t>>(count, std::vector<std::uint8_t>(size));
        for (std::uint32_t k = 0; k < count; ++k) {
          in.push_back(inPlace ? out[k].data() : plain[k].data());
          dst.push_back(out[k].data());
          numbers.push_back(k + 1);
          cookieRefs.push_back(&cookies[k]);
        }
        std::vector<std::uint8_t> checksum;
        e->CodeBlocksEx(count, in.data(), dst.data(), size, numbers.data(), cookieRefs.data(), checksum);
        const std::uint32_t n = size - 16;
        for (std::uint32_t k = 0; k < count; ++k) {
          std::vector<std::uint8_t> alone(plain[k].begin(), plain[k].begin() + n);
          TnxBlowFishRC4 c(bf->BlowfishKey());
          c.ResetIVBlock(out[k].data() + n);
          c.Encode(alone.data(), n);
          alone.resize(size);
          std::memcpy(alone.data() + n, out[k].data() + n, 8);
          c.Final(alone.data() + n + 8);
          ASSERT_EQ(out[k], alone) << "block " << k;
          for (std::uint32_t j = 0; j < k; ++j)
            EXPECT_NE(0, std::memcmp(out[j].data() + n, out[k].data() + n, 8)) << "blocks " << j << " and " << k;
          auto back = out[k];
          e->DecodeBlock(back.data(), size, 0);
          EXPECT_EQ(0, std::memcmp(back.data(), plain[k].data(), n));
        }
      }
  std::vector<std::uint8_t> small(12), coded(12), none;
  const void* in[1] = {small.data()};
  void* dst[1] = {coded.data()};
  std::uint32_t number = 1;
  std::vector<std::uint8_t>* cookie[1] = {&none};
  EXPECT_THROW(e->CodeBlocksEx(1, in, dst, 12, &number, cookie, none), EnxBlowfishRC4EncryptionEngineException);
}

namespace {

// An engine of another kind beside the family in one call: it codes a block by turning its bytes
// round, which shows that its blocks went through it and through nothing else.
class TReversingEngine : public TnxBaseEncryptionEngine {
public:
  void CodeBlock(const void* aBlockIn, void* aBlockOut, std::uint32_t aBlockLen, std::uint32_t) override {
    const auto* in = static_cast<const std::uint8_t*>(aBlockIn);
    std::vector<std::uint8_t> turned(in, in + aBlockLen);
    std::reverse(turned.begin(), turned.end());
    std::memcpy(aBlockOut, turned.data(), aBlockLen);
  }
  void DecodeBlock(void* aBlock, std::uint32_t aBlockLen, std::uint32_t) override {
    auto* b = static_cast<std::uint8_t*>(aBlock);
    std::reverse(b, b + aBlockLen);
  }
};

}  // namespace

// The blocks a commit writes to several files, coded in one call: each comes out as its own
// file's engine codes it (its block key, its own vector), whatever files and block lengths lie
// beside it, in place or into another buffer, and decodes back through that engine alone.
TEST(EncryptionEngine, BlocksOfSeveralFilesCodeAsEachFileCodesThemAlone) {
  struct TFile {
    const char* Engine;
    TnxUnicodeStrings Passwords;
  } const files[] = {{"Qeld", {}}, {"Qeld", {"heslo"}}, {"nx1xDefault", {}}, {"Qeld", {}}};
  std::vector<THeader> headers(std::size(files));
  std::vector<TEngine> engines(std::size(files));
  for (std::size_t f = 0; f < std::size(files); ++f)
    ASSERT_EQ(Create(files[f].Engine, files[f].Passwords, headers[f], engines[f]), 0u);
  TReversingEngine other;
  const std::size_t kOther = std::size(files);
  std::mt19937 rng(125);
  for (int round = 0; round < 30; ++round) {
    const std::uint32_t count = 1 + rng() % 14;
    const bool inPlace = round % 2 == 1;
    SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(count) + " blocks");
    std::vector<std::size_t> fileOf;
    std::vector<std::vector<std::uint8_t>> plain, out;
    std::vector<std::uint32_t> lens, numbers;
    for (std::uint32_t k = 0; k < count; ++k) {
      fileOf.push_back(rng() % (std::size(files) + 1));
      lens.push_back(rng() % 3 == 0 ? 16384u : 4096u);
      numbers.push_back(1 + rng() % 1000);
      plain.push_back(SampleBlock(lens.back(), rng()));
      out.push_back(inPlace ? plain.back() : std::vector<std::uint8_t>(lens.back()));
    }
    std::vector<TnxBaseEncryptionEngine*> coders;
    std::vector<const void*> in;
    std::vector<void*> dst;
    std::vector<std::vector<std::uint8_t>> cookies(count), checksums(count);
    std::vector<std::vector<std::uint8_t>*> cookieRefs, checksumRefs;
    for (std::uint32_t k = 0; k < count; ++k) {
      coders.push_back(fileOf[k] == kOther ? &other : engines[fileOf[k]].get());
      in.push_back(inPlace ? out[k].data() : plain[k].data());
      dst.push_back(out[k].data());
      cookieRefs.push_back(&cookies[k]);
      checksumRefs.push_back(&checksums[k]);
    }
    TnxBaseEncryptionEngine::CodeBlocksOfFiles(count, coders.data(), in.data(), dst.data(), lens.data(),
                                               numbers.data(), cookieRefs.data(), checksumRefs.data());
    for (std::uint32_t k = 0; k < count; ++k) {
      SCOPED_TRACE("block " + std::to_string(k) + " of file " + std::to_string(fileOf[k]));
      const std::uint32_t size = lens[k], n = size - 16;
      if (fileOf[k] == kOther) {
        std::vector<std::uint8_t> turned(plain[k].rbegin(), plain[k].rend());
        ASSERT_EQ(out[k], turned);
        continue;
      }
      auto* bf = dynamic_cast<TnxBlowfishRC4EncryptionEngine*>(engines[fileOf[k]].get());
      ASSERT_NE(bf, nullptr);
      std::vector<std::uint8_t> alone(plain[k].begin(), plain[k].begin() + n);
      TnxBlowFishRC4 c(bf->BlowfishKey());
      c.ResetIVBlock(out[k].data() + n);
      c.Encode(alone.data(), n);
      alone.resize(size);
      std::memcpy(alone.data() + n, out[k].data() + n, 8);
      c.Final(alone.data() + n + 8);
      ASSERT_EQ(out[k], alone);
      auto back = out[k];
      engines[fileOf[k]]->DecodeBlock(back.data(), size, 0);
      ASSERT_EQ(Contents(back), Contents(plain[k]));
      // Another file's engine does not take it.
      auto wrong = out[k];
      EXPECT_THROW(engines[(fileOf[k] + 1) % std::size(files)]->DecodeBlock(wrong.data(), size, 0),
                   EnxBlowfishRC4EncryptionEngineException);
    }
  }
}

// Blocks read together and decoded in one call come out as each decoded alone; a damaged block
// among them is reported, not raised, and leaves its neighbours decoded. The base engine's loop
// (used by engines that decode one block at a time) gives the same answers.
TEST(EncryptionEngine, RunsOfBlocksDecodeAsEachBlockAlone) {
  THeader h;
  TEngine e;
  ASSERT_EQ(Create("Qeld", {"heslo"}, h, e), 0u);
  std::mt19937 rng(29);
  for (std::uint32_t size : {4096u, 8192u})
    for (std::uint32_t count : {1u, 2u, 3u, 5u, 8u})
      for (std::uint32_t damaged : {count, 0u, count / 2}) {
        SCOPED_TRACE(std::to_string(count) + " blocks of " + std::to_string(size) + ", damaged " +
                     std::to_string(damaged));
        const std::uint32_t n = size - 16;
        std::vector<std::vector<std::uint8_t>> plain, coded;
        for (std::uint32_t k = 0; k < count; ++k) {
          plain.push_back(SampleBlock(size, rng()));
          coded.emplace_back(size);
          e->CodeBlock(plain[k].data(), coded[k].data(), size, 0);
        }
        if (damaged < count) coded[damaged][n / 2] ^= 0x40;
        for (bool base : {false, true}) {
          std::vector<std::vector<std::uint8_t>> work = coded;
          std::vector<void*> blocks;
          std::vector<std::uint32_t> numbers;
          std::vector<std::vector<std::uint8_t>> cookies(count, std::vector<std::uint8_t>(4, 7));
          std::vector<std::vector<std::uint8_t>*> cookieRefs;
          for (std::uint32_t k = 0; k < count; ++k) {
            blocks.push_back(work[k].data());
            numbers.push_back(k + 1);
            cookieRefs.push_back(&cookies[k]);
          }
          std::unique_ptr<bool[]> ok(new bool[count]);
          if (base)
            e->TnxBaseEncryptionEngine::DecodeBlocksEx(count, blocks.data(), size, numbers.data(), cookieRefs.data(),
                                                       ok.get());
          else
            e->DecodeBlocksEx(count, blocks.data(), size, numbers.data(), cookieRefs.data(), ok.get());
          for (std::uint32_t k = 0; k < count; ++k) {
            EXPECT_EQ(ok[k], k != damaged) << "block " << k << (base ? ", base" : "");
            EXPECT_EQ(cookies[k], std::vector<std::uint8_t>(4, 0)) << "block " << k;
            auto alone = coded[k];
            if (k == damaged) {
              EXPECT_THROW(e->DecodeBlock(alone.data(), size, 0), EnxBlowfishRC4EncryptionEngineException);
              continue;
            }
            e->DecodeBlock(alone.data(), size, 0);
            EXPECT_EQ(0, std::memcmp(work[k].data(), alone.data(), n)) << "block " << k;
            EXPECT_EQ(0, std::memcmp(work[k].data(), plain[k].data(), n)) << "block " << k;
          }
        }
      }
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

// Long runs are coded half by the caller and half by a helper thread that serves the process:
// threads coding runs at once (one of them gets the helper, the others code alone) all get every
// block right, each under its own vector.
TEST(EncryptionEngine, ThreadsCodingLongRunsAtOnceGetEveryBlockRight) {
  THeader h;
  TEngine e;
  ASSERT_EQ(Create("Qeld", {"p"}, h, e), 0u);
  constexpr std::uint32_t kSize = 8192, kCount = 12;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        std::vector<std::vector<std::uint8_t>> plain, out(kCount, std::vector<std::uint8_t>(kSize));
        std::vector<const void*> in;
        std::vector<void*> dst;
        std::vector<std::uint32_t> numbers;
        std::vector<std::vector<std::uint8_t>> cookies(kCount);
        std::vector<std::vector<std::uint8_t>*> cookieRefs;
        for (std::uint32_t k = 0; k < kCount; ++k) {
          plain.push_back(SampleBlock(kSize, static_cast<unsigned>(t * 1000 + i * 20 + k)));
          in.push_back(plain[k].data());
          dst.push_back(out[k].data());
          numbers.push_back(k + 1);
          cookieRefs.push_back(&cookies[k]);
        }
        std::vector<std::uint8_t> checksum;
        e->CodeBlocksEx(kCount, in.data(), dst.data(), kSize, numbers.data(), cookieRefs.data(), checksum);
        for (std::uint32_t k = 0; k < kCount; ++k) {
          if (k > 0 && std::memcmp(out[k - 1].data() + kSize - 16, out[k].data() + kSize - 16, 8) == 0) ++failures;
          e->DecodeBlock(out[k].data(), kSize, 0);
          if (std::memcmp(out[k].data(), plain[k].data(), kSize - 16) != 0) ++failures;
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

namespace {

std::vector<std::uint8_t> HexBytes(const std::string& h) {
  std::vector<std::uint8_t> r;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    r.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return r;
}

std::string BytesHex(const void* p, std::size_t n) {
  static const char* d = "0123456789ABCDEF";
  const auto* b = static_cast<const std::uint8_t*>(p);
  std::string r;
  for (std::size_t i = 0; i < n; ++i) {
    r += d[b[i] >> 4];
    r += d[b[i] & 15];
  }
  return r;
}

std::uint64_t BlockDigest(const std::vector<std::uint8_t>& aData) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::uint8_t b : aData) h = (h ^ b) * 1099511628211ull;
  return h;
}

}  // namespace

// Header areas written by an earlier build, one under a password and one under the pass phrase,
// and blocks coded under their keys with fixed vectors: files already on disk must open and read
// whatever the engine does to go faster, and what it writes must read back with the plain cipher.
TEST(EncryptionEngine, HeadersAndBlocksOfEarlierFilesStayReadable) {
  struct TStored {
    const char* Name;
    TnxUnicodeStrings Passwords;
    const char* Header;
    const char* BlockKey;
    std::uint64_t Digests[3];
  } stored[] = {
      {"Qeld", {"heslo"}, "2A3A3FA94426906531DA56E25CEB840CCE5F53678551630FF676EF30AC844F10B12A02BD337D1F7D6DCC55270220192E", "254A9F93A6CACDE0F7273D63255A1565",
       {0x052EDBCD9AC41A19ull, 0xC39B26FB60D26632ull, 0xDD7C79BDDC3C8DFFull}},
      {"Qeld", {}, "01C400ECABBFE9DD0242E52AEC85446BCA59AB20CF2EF6D2E0D9D2EAF790C1AD478B014F64F03710FC8C957C35028A39", "45948A15ACBE0DD0BDF99C9794883A63",
       {0x8A4CBE27D08BE9D6ull, 0xBBCF01CC6060A3BDull, 0xD6BF7E0FAFC4580Bull}},
  };
  const std::uint32_t sizes[3] = {4096, 16384, 65536};
  for (const TStored& s : stored) {
    SCOPED_TRACE(s.Passwords.empty() ? "pass phrase" : "password");
    TEngine e;
    ASSERT_EQ(Open(s.Name, s.Passwords, HexBytes(s.Header), e), 0u);
    auto& family = dynamic_cast<TnxBlowfishRC4EncryptionEngine&>(*e);
    EXPECT_EQ(BytesHex(family.BlowfishKey().data(), family.BlowfishKey().size()), s.BlockKey);
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t size = sizes[k], n = size - 16;
      SCOPED_TRACE(size);
      const auto plain = SampleBlock(size, size);
      auto block = plain;
      nxPutLE32(block.data() + n, 0x9E3779B9u * size);
      nxPutLE32(block.data() + n + 4, 0x7F4A7C15u ^ size);
      TnxBlowFishRC4 c(family.BlowfishKey());
      c.ResetIVBlock(block.data() + n);
      c.Encode(block.data(), n);
      c.Final(block.data() + n + 8);
      EXPECT_EQ(BlockDigest(block), s.Digests[k]) << std::hex << BlockDigest(block);

      for (std::uint32_t randomizer : {0u, 3u, 0xFFFFFFFFu}) {
        auto copy = block;
        e->DecodeBlock(copy.data(), size, randomizer);
        EXPECT_EQ(Contents(copy), Contents(plain));

        std::vector<std::uint8_t> out(size);
        e->CodeBlock(plain.data(), out.data(), size, randomizer);
        c.ResetIVBlock(out.data() + n);
        c.Decode(out.data(), n);
        std::uint8_t mac[8];
        c.Final(mac);
        EXPECT_EQ(Contents(out), Contents(plain));
        EXPECT_EQ(0, std::memcmp(mac, out.data() + n + 8, 8));
      }
    }
  }
}
