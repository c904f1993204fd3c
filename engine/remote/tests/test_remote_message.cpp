// The remote message format and the client's message queue: headers, error blocks, compression,
// the receiver's size checks and the expansion of batches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "engine/remote/transport/nxtrMessage.h"
#include "engine/remote/transport/nxtrTransport.h"
#include "engine/mappers/nxllCipher.h"

using namespace korvi;

namespace {

TnxErrorCode Parse(const std::vector<std::uint8_t>& aMsg, TnxReceivedMessage& aOut, bool aLoggedIn = true,
                   TnxFrameLimits aLimits = {}) {
  TnxBaseHeader h = nxReadHeader(aMsg.data());
  if (TnxErrorCode r = nxCheckHeader(h, aLimits, aLoggedIn)) return r;
  if (h.bhLength != aMsg.size()) return DBIERR_NX_LOSTCONNECTION;
  return nxParseMessage(h, aMsg.data() + nxHeaderSize, aMsg.size() - nxHeaderSize, aLimits, aLoggedIn, aOut);
}

std::vector<std::uint8_t> Body(std::size_t aLen, bool aCompressible) {
  std::vector<std::uint8_t> b(aLen);
  std::mt19937 rng(42);
  for (std::size_t i = 0; i < aLen; ++i) b[i] = aCompressible ? static_cast<std::uint8_t>(i % 7) : static_cast<std::uint8_t>(rng());
  return b;
}

}  // namespace

TEST(RemoteMessage, HeaderFieldsSitAtTheirOffsets) {
  TnxBaseHeader h;
  h.bhTransportID = 0x11223344;
  h.bhSessionID = 0x55667788;
  h.bhVersion = 2;
  h.bhThreadPriority = -15;
  h.bhMsgID = 801;
  h.bhErrorCode = 8706;
  h.bhMsgType = nxmtReply;
  std::vector<std::uint8_t> m = nxBuildMessage(h, "abc", 3);
  ASSERT_EQ(m.size(), 35u);
  const std::uint8_t want[] = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 2,    0xF1, 0, 0,
                               0x21, 0x03, 0,    0,    35,   0,    0,    0,    0,    0,    0, 0,
                               0x02, 0x22, 2,    0,    0,    0,    0,    0};
  EXPECT_EQ(std::memcmp(m.data(), want, 32), 0);
  TnxReceivedMessage r;
  ASSERT_EQ(Parse(m, r), 0u);
  EXPECT_EQ(r.Header.bhThreadPriority, -15);
  EXPECT_EQ(std::string(r.Body.begin(), r.Body.end()), "abc");
}

TEST(RemoteMessage, CompressionOnlyAboveTheLimitAndWhenShorter) {
  struct Case {
    std::size_t Len;
    bool Compressible;
    bool Compressed;
  } cases[] = {{512, true, false}, {513, true, true}, {4096, false, false}, {100000, true, true}};
  for (const Case& c : cases) {
    TnxBaseHeader h;
    h.bhMsgType = nxmtRequest;
    std::vector<std::uint8_t> body = Body(c.Len, c.Compressible);
    std::vector<std::uint8_t> m = nxBuildMessage(h, body.data(), body.size(), nxCompressZlib, 512);
    TnxBaseHeader got = nxReadHeader(m.data());
    EXPECT_EQ(got.bhCompressType, nxCompressZlib) << c.Len;
    EXPECT_EQ(got.bhUncompressedSize != 0, c.Compressed) << c.Len;
    EXPECT_EQ(m.size() < body.size() + 32, c.Compressed) << c.Len;
    TnxReceivedMessage r;
    ASSERT_EQ(Parse(m, r), 0u) << c.Len;
    EXPECT_EQ(r.Body, body) << c.Len;
  }
}

TEST(RemoteMessage, ErrorTextFollowsThePeersVersion) {
  std::string text = "Záznam je zamčen jiným uživatelem.";
  for (std::uint8_t version : {0, 1, 2}) {
    TnxBaseHeader h;
    h.bhMsgType = nxmtReply;
    h.bhErrorCode = 10241;
    h.bhVersion = version;
    std::vector<std::uint8_t> m = nxBuildMessage(h, nullptr, 0, 0, 512, &text, version);
    TnxReceivedMessage r;
    ASSERT_EQ(Parse(m, r), 0u);
    EXPECT_EQ(r.HasErrorText, version != 0) << int(version);
    if (version) {
      EXPECT_EQ(r.ErrorText, text) << int(version);
    }
    EXPECT_EQ(nxReadHeader(m.data()).bhFlags, version == 2 ? 3 : version == 1 ? 1 : 0);
  }
  // No text travels with a success.
  TnxBaseHeader ok;
  EXPECT_EQ(nxReadHeader(nxBuildMessage(ok, nullptr, 0, 0, 512, &text).data()).bhFlags, 0);
}

TEST(RemoteMessage, ReceiverRefusesWhatItCannotTrust) {
  TnxBaseHeader h;
  h.bhMsgType = nxmtRequest;
  std::vector<std::uint8_t> big(70000, 1);
  std::vector<std::uint8_t> m = nxBuildMessage(h, big.data(), big.size());
  TnxReceivedMessage r;
  // Over 64 KiB only after a login on the transport.
  EXPECT_EQ(Parse(m, r, false), DBIERR_NX_LOSTCONNECTION);
  EXPECT_EQ(Parse(m, r, true), 0u);
  // Never over the maximum, also when only the decompressed size is over it.
  TnxFrameLimits small;
  small.MaxMessageSize = 65536;
  EXPECT_EQ(Parse(m, r, true, small), DBIERR_NX_LOSTCONNECTION);
  std::vector<std::uint8_t> zeros(200000, 0);
  std::vector<std::uint8_t> z = nxBuildMessage(h, zeros.data(), zeros.size(), nxCompressZlib, 512);
  ASSERT_LT(z.size(), 65536u);
  EXPECT_EQ(Parse(z, r, true, small), DBIERR_NX_LOSTCONNECTION);

  struct Case {
    const char* Name;
    std::function<void(std::vector<std::uint8_t>&)> Damage;
    TnxErrorCode Want;
  } cases[] = {
      {"version 3", [](auto& v) { v[8] = 3; }, DBIERR_NX_VERSION},
      {"length below the header", [](auto& v) { v[16] = 31; }, DBIERR_NX_LOSTCONNECTION},
      {"error block count past the end", [](auto& v) { v[10] = mhfErrorMessage; v[32] = 200; }, DBIERR_NX_LOSTCONNECTION},
      {"error block without a count", [](auto& v) { v[10] = mhfErrorMessage; v.resize(34); v[16] = 34; }, DBIERR_NX_LOSTCONNECTION},
      {"unknown compression", [](auto& v) { v[27] = 9; v[28] = 10; }, DBIERR_NX_LOSTCONNECTION},
      {"wrong decompressed size", [](auto& v) { v[27] = nxCompressZlib; v[28] = 10; }, DBIERR_NX_LOSTCONNECTION},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> v = nxBuildMessage(h, "0123456789", 10);
    c.Damage(v);
    EXPECT_EQ(Parse(v, r), c.Want) << c.Name;
  }
}

TEST(RemoteMessage, QueueExpandsBatchesAndRefusesBrokenOnes) {
  auto sub = [](std::uint32_t aMsg, std::uint32_t aLen, std::uint32_t aErr, const std::string& aBody) {
    TnxBlockWriter w;
    w.U32(aMsg).U32(aLen).U32(aErr).Raw(aBody.data(), aBody.size());
    return w.b;
  };
  std::vector<std::uint8_t> batch;
  for (auto& p : {sub(802, 15, 0, "abc"), sub(802, 12, 0, ""), sub(803, 13, 8706, "x")})
    batch.insert(batch.end(), p.begin(), p.end());
  TnxDataMessageQueue q;
  int src = 0;
  q.Push(&src, nxBatchMsgID, 7, 0, batch.data(), batch.size());
  q.Push(&src, 999, 7, 0, "z", 1);
  std::vector<std::pair<std::uint32_t, std::string>> got;
  while (auto m = q.Pop()) {
    got.emplace_back(m->dmMsg, std::string(m->dmData.begin(), m->dmData.end()) + "/" + std::to_string(m->dmErrorCode));
    EXPECT_EQ(m->dmSource, &src);
    EXPECT_EQ(m->dmSessionID, 7u);
  }
  std::vector<std::pair<std::uint32_t, std::string>> want = {
      {802, "abc/0"}, {802, "/0"}, {803, "x/8706"}, {999, "z/0"}};
  EXPECT_EQ(got, want);

  // A first sub-record with an error is the only one taken.
  std::vector<std::uint8_t> failed = sub(801, 12, 10241, "");
  std::vector<std::uint8_t> more = sub(802, 12, 0, "");
  failed.insert(failed.end(), more.begin(), more.end());
  q.Push(&src, nxBatchMsgID, 7, 0, failed.data(), failed.size());
  auto m = q.Pop();
  EXPECT_EQ(m->dmErrorCode, 10241u);
  EXPECT_EQ(q.Pop(), nullptr);

  // An empty batch expands to nothing.
  q.Push(&src, nxBatchMsgID, 7, 0, nullptr, 0);
  EXPECT_EQ(q.Pop(), nullptr);
  EXPECT_TRUE(q.Empty());

  // Lengths below 12 or past the end give one lost-connection message, never a read past the end.
  for (std::uint32_t bad : {0u, 11u, 40u}) {
    std::vector<std::uint8_t> b = sub(802, bad, 0, "ab");
    q.Push(&src, nxBatchMsgID, 7, 0, b.data(), b.size());
    auto e = q.Pop();
    EXPECT_EQ(e->dmErrorCode, DBIERR_NX_LOSTCONNECTION) << bad;
    EXPECT_EQ(q.Pop(), nullptr);
  }
}

TEST(RemoteMessage, LoginBlockRoundTripAndItsCheck) {
  TnxBlowFishRC4 client(nxDefaultLoginKey()), server(nxDefaultLoginKey());
  TnxLoginInfo in;
  in.UserName = "jana";
  in.Password = "Příliš žluťoučký kůň";
  in.Timeout = 10000;
  in.ClientVersion = 45015;
  std::uint8_t block[nxLoginBlockSize];
  ASSERT_TRUE(nxEncodeLoginBlock(client, in, block));
  // The password is not in the block as it is.
  EXPECT_EQ(std::search(block, block + 520, in.Password.begin(), in.Password.end()), block + 520);
  TnxLoginInfo out;
  ASSERT_EQ(nxDecodeLoginBlock(server, block, out), 0u);
  EXPECT_EQ(out.UserName, in.UserName);
  EXPECT_EQ(out.Password, in.Password);
  EXPECT_EQ(out.Timeout, 10000u);
  EXPECT_EQ(out.ClientVersion, 45015u);
  block[300] ^= 1;
  EXPECT_EQ(nxDecodeLoginBlock(server, block, out), DBIERR_NX_BADLOGIN);
  TnxBlowFishRC4 otherKey(std::string(64, 'x'));
  ASSERT_TRUE(nxEncodeLoginBlock(otherKey, in, block));
  EXPECT_EQ(nxDecodeLoginBlock(server, block, out), DBIERR_NX_BADLOGIN);
  in.UserName.assign(256, 'a');
  EXPECT_FALSE(nxEncodeLoginBlock(client, in, block));
}

TEST(RemoteMessage, HandleSlotsNeverAnswerForAStaleHandle) {
  TnxHandleSlots<int> slots;
  std::uint32_t a = slots.Add(std::make_shared<int>(1));
  std::uint32_t b = slots.Add(std::make_shared<int>(2));
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(*slots.Find(b), 2);
  ASSERT_NE(slots.Remove(a), nullptr);
  std::uint32_t c = slots.Add(std::make_shared<int>(3));  // the same slot, a new generation
  EXPECT_EQ(c & 0xFFFF, a & 0xFFFF);
  EXPECT_EQ(slots.Find(a), nullptr);
  EXPECT_EQ(*slots.Find(c), 3);
  for (std::uint32_t bad : {0u, 0xFFFFFFFFu, 0x00010063u, a ^ 0x10000u}) EXPECT_EQ(slots.Find(bad), nullptr) << bad;
}
