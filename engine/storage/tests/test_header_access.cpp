#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/storage/nxseHeaderAccess.h"
#include "engine/storage/nxsrRecycled.h"
#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

std::string ReadRaw(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Patch(const std::string& aPath, std::int64_t aOffset, const void* aBytes, std::size_t aCount) {
  std::fstream f(aPath, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(aOffset);
  f.write(static_cast<const char*>(aBytes), static_cast<std::streamsize>(aCount));
}

void PatchCardinal(const std::string& aPath, std::int64_t aOffset, std::uint32_t aValue) {
  std::uint8_t b[4];
  nxPutCardinal(b, aValue);
  Patch(aPath, aOffset, b, 4);
}

const std::uint8_t* U8(const std::string& s, std::size_t aOffset = 0) {
  return reinterpret_cast<const std::uint8_t*>(s.data()) + aOffset;
}

TnxErrorCode CodeOfHeaderAccess(const std::function<void()>& f, std::string* aMessage = nullptr) {
  try {
    f();
  } catch (const EnxBaseException& e) {
    if (aMessage) *aMessage = e.what();
    return e.ErrorCode();
  }
  return 0;
}

std::string Name(const std::string& s, std::size_t aOffset) { return s.substr(aOffset + 1, std::uint8_t(s[aOffset])); }

}  // namespace

// Every check of a block's kind rests on its signature: all four letters count, in the order the
// file stores them, whether the signature is a literal or a stored name of four letters.
TEST(FileHeader, SignaturesMatchOnAllFourLettersInStoredOrder) {
  std::uint8_t block[16] = {'N', 'X', 'H', 'D', 1, 2, 3, 4};
  EXPECT_TRUE(nxHasSignature(block, "NXHD"));
  const std::string stored = "NXHD";
  EXPECT_TRUE(nxHasSignature(block, stored.c_str()));
  for (const char* other : {"DHXN", "NXHM", "NXBD", "NDHD", "MXHD", "NXH\xC4"})
    EXPECT_FALSE(nxHasSignature(block, other)) << other;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t changed[4] = {'N', 'X', 'H', 'D'};
    changed[i] ^= 0x80;
    EXPECT_FALSE(nxHasSignature(changed, "NXHD")) << i;
  }
  std::uint8_t high[4];
  nxSetSignature(high, "\xFF!\x80z");
  EXPECT_EQ(high[0], 0xFF);
  EXPECT_EQ(high[3], 'z');
  EXPECT_TRUE(nxHasSignature(high, "\xFF!\x80z"));
  EXPECT_FALSE(nxHasSignature(high, "\x7F!\x80z"));
}

TEST(FileHeader, Block0OfANewFileIsLaidOutByteForByte) {
  struct Case {
    TnxBlockSize Size;
    const char* Engine;
    std::uint32_t BlockBytes, U, Area;
  } cases[] = {{nxbs4k, "", 4096, 4092, 0}, {nxbs8k, "Qeld", 8192, 8172, 48}, {nxbs64k, "nx1xDefault", 65536, 65516, 48}};
  for (const Case& c : cases) {
    TTempFolder dir;
    TnxLSN lsn;
    {
      TTestDatabase db(dir.Path);
      TTestTable t(db, "h.nx1");
      TTableOptions o;
      o.BlockSize = c.Size;
      o.EncryptionEngine = c.Engine;
      t.Create(o);
      auto tr = db.Begin();
      t.WriteText(tr.get(), "X", "x");
      lsn = tr->LSN();
      tr->Commit();
    }
    std::string raw = ReadRaw(dir.File("h.nx1"));
    ASSERT_GE(raw.size(), c.BlockBytes);
    const std::uint8_t* h = U8(raw);
    EXPECT_EQ(raw.substr(0, 4), "NX!2");
    EXPECT_EQ(nxGetCardinal(h + 4), 0u);
    EXPECT_EQ(nxGetInt64(h + 8), lsn);  // the last committing transaction
    EXPECT_EQ(h[16], static_cast<std::uint8_t>(c.Size));
    EXPECT_EQ(nxGetWord(h + 17), c.Area);
    EXPECT_EQ(h[19], 0);
    EXPECT_EQ(nxGetCardinal(h + 20), c.U);
    EXPECT_EQ(nxGetCardinal(h + 24), 0xFFFFFFFFu);
    EXPECT_EQ(nxGetCardinal(h + 28), 0u);
    EXPECT_EQ(nxGetCardinal(h + 32), 3u);  // header, the stream "X" and the stream map
    EXPECT_EQ(nxGetCardinal(h + 36), 30000u);
    EXPECT_EQ(Name(raw, 40), c.Engine);
    EXPECT_EQ(Name(raw, 72), "nx1xDefault");
    for (int i = 104; i < 256; ++i) ASSERT_EQ(h[i], 0) << i;
    std::uint16_t limit = static_cast<std::uint16_t>(c.U - c.Area - 1);
    EXPECT_EQ(nxGetWord(h + 256), limit);
    // The directory: "Stream" (8 bytes) and "AutoInc" (4 bytes), carved down from the limit.
    EXPECT_EQ(Name(raw, 258), "Stream");
    EXPECT_EQ(nxGetWord(h + 265), limit - 8);
    EXPECT_EQ(Name(raw, 267), "AutoInc");
    EXPECT_EQ(nxGetWord(h + 275), limit - 12);
    EXPECT_EQ(h[277], 0);
    EXPECT_EQ(nxGetCardinal(h + limit - 8), 0u);  // no dictionary stream
    EXPECT_EQ(nxGetCardinal(h + limit - 4), 2u);  // the stream map
    EXPECT_EQ(nxGetCardinal(h + c.U), 0u);        // block 0 belongs to the main engine
    if (c.Area) {
      // The engine's area holds the wrapped block key: not all zero.
      bool any = false;
      for (std::uint32_t i = 0; i < c.Area; ++i) any |= h[c.U - c.Area - 1 + i] != 0;
      EXPECT_TRUE(any);
    }
    TStructureReport rep = CheckTableStructure(dir.File("h.nx1"));
    EXPECT_TRUE(rep.Ok()) << rep.Text();
  }
}

TEST(FileHeader, StreamBlocksAreLaidOutByteForByte) {
  TTempFolder dir;
  std::string data(5000, 'q');
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "s.nx1");
    t.Create();
    auto tr = db.Begin();
    t.WriteText(tr.get(), "Q", data);
    tr->Commit();
  }
  std::string raw = ReadRaw(dir.File("s.nx1"));
  const std::uint8_t* b1 = U8(raw, 4096);
  const std::uint8_t* b2 = U8(raw, 8192);
  EXPECT_EQ(raw.substr(4096, 4), "NXSH");
  EXPECT_EQ(nxGetCardinal(b1 + 4), 1u);
  EXPECT_EQ(nxGetInt64(b1 + 8), 0);
  EXPECT_EQ(nxGetCardinal(b1 + 16), 2u);
  EXPECT_EQ(raw.substr(4096 + 20, 4), "USER");
  EXPECT_EQ(nxGetCardinal(b1 + 24), 5000u);
  EXPECT_EQ(nxGetCardinal(b1 + 28), 1u);
  EXPECT_EQ(raw.substr(4096 + 32, 4060), data.substr(0, 4060));
  EXPECT_EQ(nxGetCardinal(b2 + 16), 0xFFFFFFFFu);
  EXPECT_EQ(nxGetCardinal(b2 + 24), 0u);
  EXPECT_EQ(nxGetCardinal(b2 + 28), 1u);
  EXPECT_EQ(raw.substr(8192 + 32, 940), data.substr(4060));
  EXPECT_EQ(raw.substr(12288 + 20, 4), "SMAP");
}

TEST(FileHeader, TwentyOneDeletesSpillIntoAFreeBlockMap) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "f.nx1");
  t.Create();
  {
    auto tr = db.Begin();
    auto ha = t.Main->HeaderAccess(tr.get(), true);
    for (int i = 0; i < 25; ++i) {
      TnxBlockHold h;
      h.Block = ha->GetNewBlock(tr.get(), 0, h.Method);
      EXPECT_EQ(nxGetCardinal(h.Block + 4), static_cast<std::uint32_t>(i + 1));
    }
    ha.reset();
    tr->Commit();
  }
  auto tr = db.Begin();
  auto ha = t.Main->HeaderAccess(tr.get(), true);
  for (TnxBlockNumber n = 1; n <= 21; ++n) {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(tr.get(), n, 0, true, h.Method);
    ha->DeleteBlock(tr.get(), h.Block);
  }
  PnxBlock hdr = ha->Header();
  EXPECT_EQ(nxGetCardinal(hdr + 28), 5u);
  EXPECT_EQ(nxGetCardinal(hdr + 24), 21u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(nxGetCardinal(hdr + 104 + 4 * i), static_cast<std::uint32_t>(i + 1));
  {
    TnxBlockHold m;
    m.Block = t.Main->GetBlock(tr.get(), 21, nxFreeBlockMapOwner, false, m.Method);
    EXPECT_TRUE(nxHasSignature(m.Block, "FBMH"));
    EXPECT_EQ(nxGetCardinal(m.Block + 16), 0xFFFFFFFFu);
    EXPECT_EQ(nxGetCardinal(m.Block + 20), (4092u - 28) / 4);
    EXPECT_EQ(nxGetCardinal(m.Block + 24), 15u);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(nxGetCardinal(m.Block + 28 + 4 * i), static_cast<std::uint32_t>(6 + i));
    EXPECT_EQ(nxGetCardinal(m.Block + 4092), 2147483647u);
  }
  std::vector<TnxBlockNumber> got;
  for (int i = 0; i < 7; ++i) {
    TnxBlockHold h;
    h.Block = ha->GetNewBlock(tr.get(), 0, h.Method);
    got.push_back(nxGetCardinal(h.Block + 4));
    // A block handed out again is zero but for its header.
    for (std::uint32_t k = 16; k < 4096; ++k) ASSERT_EQ(h.Block[k], 0) << k;
  }
  EXPECT_EQ(got, (std::vector<TnxBlockNumber>{5, 4, 3, 2, 1, 21, 20}));
  EXPECT_EQ(nxGetCardinal(ha->Header() + 24), 0xFFFFFFFFu);
  EXPECT_EQ(nxGetCardinal(ha->Header() + 28), 14u);
  ha.reset();
  tr->Rollback();
}

TEST(FileHeader, SectionsAreRegisteredOnceAndCheckedOnLookUp) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "x.nx1");
  t.Create();
  auto tr = db.Begin();
  auto ha = t.Main->HeaderAccess(tr.get(), true);
  std::uint16_t a = ha->RegisterHeaderSection("Mine", 16, true, false);
  EXPECT_EQ(ha->RegisterHeaderSection("MINE", 16, true, true), a);
  EXPECT_EQ(ha->RegisterHeaderSection("mine", 16, false, false), a);
  EXPECT_EQ(CodeOfHeaderAccess([&] { ha->RegisterHeaderSection("Mine", 16, true, false); }), DBIERR_NAMENOTUNIQUE);
  EXPECT_EQ(CodeOfHeaderAccess([&] { ha->RegisterHeaderSection("Mine", 17, true, true); }), DBIERR_HEADERCORRUPT);
  EXPECT_EQ(CodeOfHeaderAccess([&] { ha->RegisterHeaderSection("Yours", 4, false, false); }), DBIERR_NOSUCHFILE);
  // A clean header cannot take a new section.
  auto clean = t.Main->HeaderAccess(tr.get(), false);
  EXPECT_EQ(CodeOfHeaderAccess([&] { clean->RegisterHeaderSection("Other", 4, true, false); }), DBIERR_WRITEERR);
  clean.reset();
  // Fill the header: every refusal leaves a directory that still ends.
  std::string msg;
  int n = 0;
  while (CodeOfHeaderAccess([&] { ha->RegisterHeaderSection("Fill" + std::to_string(n), 200, true, false); }, &msg) == 0) ++n;
  EXPECT_GT(n, 10);
  EXPECT_NE(msg.find("File header is full"), std::string::npos);
  EXPECT_EQ(CodeOfHeaderAccess([&] { ha->RegisterHeaderSection("Fill0", 200, false, false); }), 0u);
  ha.reset();
  tr->Commit();
  t.Close();
  TStructureReport rep = CheckTableStructure(dir.File("x.nx1"));
  EXPECT_TRUE(rep.Ok()) << rep.Text();
}

TEST(FileHeader, SubEnginesGetHeadersOfTheirOwnAndOverflowBlocks) {
  TTempFolder dir;
  const int engines = 40;
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "sub.nx1");
    t.Create();
    auto tr = db.Begin();
    // Descending identifiers: every insertion lands before the pairs already there.
    for (int id = engines; id >= 1; --id) {
      TnxBlockAccess ba(t.File.get(), t.Main.get(), "sub", id);
      auto ha = ba.HeaderAccess(tr.get(), true);
      std::uint16_t off = ha->RegisterHeaderSection("Engine", 4, true, false);
      nxPutCardinal(ha->Header() + off, 1000u + id);
      EXPECT_NE(ba.HeaderBlock(), 0u);
    }
    tr->Commit();
  }
  TStructureReport rep = CheckTableStructure(dir.File("sub.nx1"));
  EXPECT_TRUE(rep.Ok()) << rep.Text();
  EXPECT_EQ(rep.HeaderBlocks, static_cast<std::uint32_t>(engines + 1));  // 40 sub-headers and one overflow
  TTestDatabase db(dir.Path);
  TTestTable t(db, "sub.nx1");
  ASSERT_EQ(t.Open(), 0u);
  for (int id = 1; id <= engines; ++id) {
    TnxBlockAccess ba(t.File.get(), t.Main.get(), "sub", id);
    auto ha = ba.HeaderAccess(nullptr, false);
    std::uint16_t off = ha->RegisterHeaderSection("Engine", 4, false, false);
    EXPECT_EQ(nxGetCardinal(ha->Header() + off), 1000u + id) << id;
  }
  // An engine that has no header is refused when nothing may change.
  TnxBlockAccess stranger(t.File.get(), t.Main.get(), "sub", 99);
  EXPECT_EQ(CodeOfHeaderAccess([&] { stranger.HeaderAccess(nullptr, false); }), DBIERR_HEADERCORRUPT);
}

TEST(FileHeader, BlocksAreCheckedForNumberAndOwner) {
  TTempFolder dir;
  TnxBlockNumber own3;
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "o.nx1");
    t.Create();
    auto tr = db.Begin();
    {
      auto ha = t.Main->HeaderAccess(tr.get(), true);
      TnxBlockHold h;
      h.Block = ha->GetNewBlock(tr.get(), 3, h.Method);
      own3 = nxGetCardinal(h.Block + 4);
    }
    tr->Commit();
    std::string msg;
    TnxBlockHold h;
    EXPECT_EQ(CodeOfHeaderAccess([&] { h.Block = t.Main->GetBlock(nullptr, own3, 5, false, h.Method); }, &msg), DBIERR_FILECORRUPT);
    EXPECT_NE(msg.find(Format("Expected BlockOwnerID 5 but found 3 in file \"%s\" for block %d", t.File->FileName(), own3)),
              std::string::npos)
        << msg;
    EXPECT_EQ(CodeOfHeaderAccess([&] { h.Block = t.Main->GetBlock(nullptr, own3, 3, false, h.Method); }), 0u);
    h.Release();
    // What the format checks before a block is written.
    TnxBaseFileHeaderAccessFactory* f = t.File->HeaderAccessFactory();
    std::vector<std::uint8_t> b(4096, 0);
    nxPutCardinal(b.data() + 4, 7);
    struct Case {
      std::uint32_t Owner;
      const char* Signature;
      const char* Expected;
    } cases[] = {
        {2147483646u, "XXXX", "has the BlockOwnerID of a child header overflow block but has a signature of \"XXXX\""},
        {2147483647u, "DEAD", "has the BlockOwnerID of the free block map but has a signature of \"DEAD\""},
        {0x80000000u, "NXSH", "Expected BlockOwnerID smaller or equal to 2147483647 but found -2147483648"},
    };
    for (const Case& c : cases) {
      nxSetSignature(b.data(), c.Signature);
      nxPutCardinal(b.data() + 4092, c.Owner);
      EXPECT_EQ(CodeOfHeaderAccess([&] { f->ValidateBlock(b.data(), 7); }, &msg), DBIERR_FILECORRUPT);
      EXPECT_NE(msg.find(c.Expected), std::string::npos) << msg;
    }
    EXPECT_EQ(CodeOfHeaderAccess([&] { f->ValidateBlock(b.data(), 8); }, &msg), DBIERR_FILECORRUPT);
    EXPECT_NE(msg.find("Block 8 is identified as block 7 in the block header in file"), std::string::npos) << msg;
    std::vector<std::uint8_t> z(4096, 0);
    EXPECT_EQ(CodeOfHeaderAccess([&] { f->ValidateBlock(z.data(), 0); }, &msg), DBIERR_FILECORRUPT);
    EXPECT_NE(msg.find("Block 0 has not the correct signature"), std::string::npos);
  }
}

TEST(FileHeader, ForeignFilesAreRefused) {
  TTempFolder dir;
  std::string path = dir.File("alien.nx1");
  std::string junk(8192, 'j');
  std::ofstream(path, std::ios::binary) << junk;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "alien.nx1");
  std::string msg;
  EXPECT_EQ(CodeOfHeaderAccess([&] { t.Open(); }, &msg), DBIERR_NOTABLEFILE);
  EXPECT_NE(msg.find("\"" + std::filesystem::canonical(path).string() +
                     "\" is not a Talvoka formatted file, or its file header is corrupt"),
            std::string::npos)
      << msg;
  std::ofstream(dir.File("tiny.nx1"), std::ios::binary) << "NX!2";
  TTestTable tiny(db, "tiny.nx1");
  EXPECT_EQ(CodeOfHeaderAccess([&] { tiny.Open(); }), DBIERR_NOTABLEFILE);
  // A file of a newer engine version is refused with its own code and message.
  {
    TTestDatabase d2(dir.Path);
    TTestTable n(d2, "new.nx1");
    n.Create();
  }
  PatchCardinal(dir.File("new.nx1"), 36, 45016);
  TTestTable n(db, "new.nx1");
  EXPECT_EQ(n.Open(), DBIERR_NX_NEWERVERSION);
  TnxErrorCode code;
  std::string last;
  EnxBaseException::GetLastConvertedException(code, last);
  EXPECT_NE(last.find("was created with version 4.5016 of Talvoka, which is newer than this server's version (4.5015)."),
            std::string::npos)
      << last;
}

TEST(FileHeader, Format1FilesOpenAndChangeButAreNeverMade) {
  TTempFolder dir;
  std::string path = dir.File("v1.nx1");
  {
    std::vector<std::uint8_t> h(4096, 0);
    nxSetSignature(h.data(), "NX!1");
    h[16] = nxbs4k;
    nxPutCardinal(h.data() + 20, 4096);
    nxPutCardinal(h.data() + 24, 0xFFFFFFFFu);
    nxPutCardinal(h.data() + 32, 1);
    nxPutCardinal(h.data() + 36, 20000);
    const char* se = "nx1xDefault";
    h[72] = 11;
    std::memcpy(h.data() + 73, se, 11);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(h.data()), 4096);
  }
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "v1.nx1");
    ASSERT_EQ(t.Open(), 0u);
    EXPECT_EQ(t.File->HeaderSignature(), "NX!1");
    EXPECT_EQ(t.File->UsableBlockBytes(), 4096u);
    auto tr = db.Begin();
    t.WriteText(tr.get(), "Old", std::string(6000, 'o'));
    t.WriteText(tr.get(), "Older", "o");
    auto ha = t.Main->HeaderAccess(tr.get(), true);
    EXPECT_EQ(ha->RegisterHeaderSection("Record", 4, true, false), 1024u);
    std::string msg;
    EXPECT_EQ(CodeOfHeaderAccess([&] { ha->RegisterHeaderSection("Custom", 4, true, false); }, &msg), DBIERR_NOTSUPPORTED);
    EXPECT_NE(msg.find("Custom HeaderSections are not supported in a v1 header"), std::string::npos);
    ha.reset();
    tr->Commit();
    auto tr2 = db.Begin();
    EXPECT_EQ(t.Streams->DeleteNamedStream(tr2.get(), "Old"), 0u);
    tr2->Commit();
  }
  std::string raw = ReadRaw(path);
  // The deleted blocks form the format 1 chain: "DEAD" with the next free block at 16.
  std::uint32_t head = nxGetCardinal(U8(raw, 24));
  ASSERT_NE(head, 0xFFFFFFFFu);
  EXPECT_EQ(nxGetCardinal(U8(raw, 28)), 2u);
  EXPECT_EQ(raw.substr(head * 4096, 4), "DEAD");
  TTestDatabase db(dir.Path);
  TTestTable t(db, "v1.nx1");
  ASSERT_EQ(t.Open(), 0u);
  EXPECT_EQ(t.ReadText(nullptr, "Older"), "o");
  bool found = true;
  t.ReadText(nullptr, "Old", &found);
  EXPECT_FALSE(found);
  {
    // A freed block is handed out again, cleared.
    auto tr = db.Begin();
    auto ha = t.Main->HeaderAccess(tr.get(), true);
    TnxBlockHold h;
    h.Block = ha->GetNewBlock(tr.get(), 0, h.Method);
    EXPECT_EQ(nxGetCardinal(h.Block + 4), head);
    EXPECT_EQ(h.Block[40], 0);
    h.Release();
    ha.reset();
    tr->Rollback();
  }
  // No new file is made in format 1.
  TTestTable n(db, "n1.nx1");
  auto f = TnxBaseFile::Alloc(true, dir.File("n1.nx1"), &db.BufMgr);
  f->OpenFile(omReadWrite, smExclusive, true, true);
  auto tr = db.Begin(false);
  std::string msg;
  EXPECT_EQ(CodeOfHeaderAccess([&] { f->AddHeader(tr.get(), {}, "NX!1"); }, &msg), DBIERR_NOTSUPPORTED);
  EXPECT_NE(msg.find("Can't create new files with v1 header"), std::string::npos);
  tr->Rollback();
  db.BufMgr.RemoveFile(f.get());
}

// Damaged files: each damage is refused with the engine's error when the file is opened or read,
// and no walk runs longer than the file has blocks.
TEST(FileHeader, DamagedFilesAreRefusedWithTheEnginesError) {
  struct Damage {
    const char* What;
    std::function<void(const std::string& aPath, const TStructureReport& aBefore)> Apply;
    TnxErrorCode Code;
  };
  auto streamBlock = [](const TStructureReport&) { return 1u; };
  std::vector<Damage> damages = {
      {"block count beyond the file", [](const std::string& p, const TStructureReport&) { PatchCardinal(p, 32, 5000); },
       DBIERR_HEADERCORRUPT},
      {"usable bytes", [](const std::string& p, const TStructureReport&) { PatchCardinal(p, 20, 4000); },
       DBIERR_HEADERCORRUPT},
      {"block size code", [](const std::string& p, const TStructureReport&) { std::uint8_t c = 9; Patch(p, 16, &c, 1); },
       DBIERR_HEADERCORRUPT},
      {"free cache count", [](const std::string& p, const TStructureReport&) { PatchCardinal(p, 28, 21); },
       DBIERR_HEADERCORRUPT},
      {"free map chain", [](const std::string& p, const TStructureReport&) { PatchCardinal(p, 24, 77777); },
       DBIERR_HEADERCORRUPT},
      {"section limit", [](const std::string& p, const TStructureReport&) { std::uint8_t w[2] = {0x10, 0}; Patch(p, 256, w, 2); },
       DBIERR_HEADERCORRUPT},
      {"section offset into the directory",
       [](const std::string& p, const TStructureReport&) { std::uint8_t w[2] = {0x05, 0x01}; Patch(p, 265, w, 2); },
       DBIERR_HEADERCORRUPT},
      {"stream chain loops back",
       [&](const std::string& p, const TStructureReport& r) { PatchCardinal(p, 4096 * 2 + 16, 1); (void)r; },
       DBIERR_FILECORRUPT},
      {"stream chain beyond the file",
       [&](const std::string& p, const TStructureReport& r) { PatchCardinal(p, 4096 + 16, 4000); (void)r; },
       DBIERR_NX_BADBLOCKNUMBER},
      {"stream block signature",
       [&](const std::string& p, const TStructureReport& r) { Patch(p, 4096 * streamBlock(r), "XXXX", 4); },
       DBIERR_NX_NOTSTREAMBLOCK},
      {"stream block number",
       [&](const std::string& p, const TStructureReport& r) { PatchCardinal(p, 4096 * 2 + 4, 3); (void)r; },
       DBIERR_FILECORRUPT},
      {"stream length beyond the file",
       [&](const std::string& p, const TStructureReport& r) { PatchCardinal(p, 4096 + 24, 0x7FFFFFFF); (void)r; },
       DBIERR_FILECORRUPT},
      {"stream map count", [&](const std::string& p, const TStructureReport& r) { PatchCardinal(p, 4096 * 3 + 32, 1000000); (void)r; },
       DBIERR_FILECORRUPT},
  };
  for (const Damage& d : damages) {
    TTempFolder dir;
    std::string path = dir.File("d.nx1");
    {
      TTestDatabase db(dir.Path);
      TTestTable t(db, "d.nx1");
      t.Create();
      auto tr = db.Begin();
      t.WriteText(tr.get(), "A", std::string(6000, 'a'));  // blocks 1 and 2, the map block 3
      t.WriteText(tr.get(), "B", "b");                        // block 4
      tr->Commit();
    }
    TStructureReport before = CheckTableStructure(path);
    ASSERT_TRUE(before.Ok()) << before.Text();
    d.Apply(path, before);
    TTestDatabase db(dir.Path);
    TTestTable t(db, "d.nx1");
    TnxErrorCode code = CodeOfHeaderAccess([&] {
      if (TnxErrorCode c = t.Open()) throw EnxServerException(c);
      TStringList names;
      t.Streams->GetNamedStreamList(nullptr, names);
      for (int i = 0; i < names.Count(); ++i) t.ReadText(nullptr, names[i]);
      auto tr = db.Begin();
      t.WriteText(tr.get(), "A", "rewritten");
      tr->Commit();
    });
    EXPECT_EQ(code, d.Code) << d.What;
    EXPECT_FALSE(CheckTableStructure(path).Ok()) << d.What;
  }
}

// A file's header access is made and freed for every record operation: a thread hands the memory
// of the accesses it freed to the next ones it makes, up to a few kept blocks, and an access made
// of kept memory reads the header anew as a first one does. An access freed on another thread
// than its maker's is kept by that thread (or freed when it ends), and a block of another size
// (a class derived with more members) goes to the allocator.
TEST(FileHeader, AccessesOfOneThreadUseTheMemoryOfTheOnesItFreed) {
  using TKept = TnxRecycled<sizeof(Tnx2xFileHeaderAccess)>;
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "x.nx1");
  t.Create();
  auto tr = db.Begin();
  std::uint16_t mine = 0;
  {
    auto ha = t.Main->HeaderAccess(tr.get(), true);
    ASSERT_NE(dynamic_cast<Tnx2xFileHeaderAccess*>(ha.get()), nullptr);
    mine = ha->RegisterHeaderSection("Mine", 16, true, false);
  }
  const std::size_t kept = TKept::KeptCount();
  ASSERT_GE(kept, 1u);
  for (int i = 0; i < 3; ++i) {
    auto ha = t.Main->HeaderAccess(tr.get(), i == 1);
    EXPECT_EQ(TKept::KeptCount(), kept - 1) << i;
    EXPECT_EQ(ha->RegisterHeaderSection("Mine", 16, false, false), mine) << i;
    EXPECT_EQ(CodeOfHeaderAccess([&] { ha->RegisterHeaderSection("Yours", 4, false, false); }), DBIERR_NOSUCHFILE);
  }
  EXPECT_EQ(TKept::KeptCount(), kept);
  // Many at once: the thread keeps no more than its few; the rest go back to the allocator.
  {
    std::vector<std::unique_ptr<TnxBaseFileHeaderAccess>> many;
    for (int i = 0; i < 40; ++i) many.push_back(t.Main->HeaderAccess(tr.get(), false));
    EXPECT_EQ(TKept::KeptCount(), 0u);
  }
  const std::size_t most = TKept::KeptCount();
  EXPECT_GE(most, kept);
  EXPECT_LT(most, 40u);
  // Made here, freed on another thread: that thread keeps it; this one makes its next anew.
  auto moved = t.Main->HeaderAccess(tr.get(), false);
  std::size_t keptThere = 0;
  std::thread([&] {
    moved.reset();
    keptThere = TKept::KeptCount();
  }).join();
  EXPECT_EQ(keptThere, 1u);
  EXPECT_EQ(TKept::KeptCount(), most - 1);
  {
    auto ha = t.Main->HeaderAccess(tr.get(), false);
    EXPECT_EQ(ha->RegisterHeaderSection("Mine", 16, false, false), mine);
  }
  EXPECT_EQ(TKept::KeptCount(), most - 1);
  // Sizes other than the kept one pass by the thread's blocks.
  void* odd = TKept::Take(sizeof(Tnx2xFileHeaderAccess) + 8);
  EXPECT_EQ(TKept::KeptCount(), most - 1);
  TKept::Give(odd, sizeof(Tnx2xFileHeaderAccess) + 8);
  EXPECT_EQ(TKept::KeptCount(), most - 1);
  tr->Rollback();
}
