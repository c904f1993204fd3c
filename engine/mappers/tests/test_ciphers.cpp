// The Blowfish tables and Feistel steps, RC4 and the combined Blowfish/RC4 cipher of the engine.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/mappers/nxllCipher.h"
#include "engine/mappers/nxllRandomIV.h"

using namespace korvi;

namespace {

std::vector<std::uint8_t> FromHex(const std::string& h) {
  std::vector<std::uint8_t> r;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) r.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return r;
}

std::string ToHex(const std::uint8_t* p, std::size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string r;
  for (std::size_t i = 0; i < n; ++i) {
    r += d[p[i] >> 4];
    r += d[p[i] & 15];
  }
  return r;
}

std::vector<std::uint8_t> RandomBytes(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> r(n);
  for (auto& b : r) b = static_cast<std::uint8_t>(rng());
  return r;
}

// Runs the openssl command line tool with fixed arguments over temporary files; false when the
// tool or its legacy provider is not there.
bool OpenSslEnc(const std::string& aCipher, const std::vector<std::uint8_t>& aKey,
                const std::vector<std::uint8_t>& aInput, std::vector<std::uint8_t>& aOutput) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("korvi-openssl-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path in = dir / "in.bin", out = dir / "out.bin";
  {
    std::ofstream f(in, std::ios::binary);
    f.write(reinterpret_cast<const char*>(aInput.data()), static_cast<std::streamsize>(aInput.size()));
  }
  std::string cmd = "openssl enc -" + aCipher + " -provider legacy -provider default -nopad -K " +
                    ToHex(aKey.data(), aKey.size()) + " -in '" + in.string() + "' -out '" + out.string() +
                    "' 2>/dev/null";
  int rc = std::system(cmd.c_str());
  bool ok = rc == 0 && fs::exists(out);
  if (ok) {
    std::ifstream f(out, std::ios::binary);
    aOutput.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  fs::remove_all(dir);
  return ok;
}

}  // namespace

// ---- The published Blowfish ---------------------------------------------------------------------

TEST(Blowfish, TablesAreTheDigitsOfPi) {
  EXPECT_EQ(nxBlowfishInitP[0], 0x243F6A88u);
  EXPECT_EQ(nxBlowfishInitP[17], 0x8979FB1Bu);
  EXPECT_EQ(nxBlowfishInitS[0][0], 0xD1310BA6u);
  EXPECT_EQ(nxBlowfishInitS[3][255], 0x3AC372E6u);
}

TEST(Blowfish, PublishedEcbVectors) {
  struct V {
    const char* key;
    const char* plain;
    const char* cipher;
  } vectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
  };
  for (const V& v : vectors) {
    auto key = FromHex(v.key);
    TnxStandardBlowfish bf(key.data(), key.size());
    auto block = FromHex(v.plain);
    bf.EncryptECB(block.data());
    EXPECT_EQ(ToHex(block.data(), 8), v.cipher) << v.key;
    bf.DecryptECB(block.data());
    EXPECT_EQ(ToHex(block.data(), 8), v.plain) << v.key;
  }
}

TEST(Blowfish, PublishedVariableKeyLengthVectors) {
  // Key prefixes of 1 to 24 bytes over the same plaintext.
  const auto fullKey = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  const char* expected[] = {"F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
                            "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
                            "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
                            "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
                            "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
                            "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080"};
  for (std::size_t len = 1; len <= 24; ++len) {
    TnxStandardBlowfish bf(fullKey.data(), len);
    auto block = FromHex("FEDCBA9876543210");
    bf.EncryptECB(block.data());
    EXPECT_EQ(ToHex(block.data(), 8), expected[len - 1]) << "key length " << len;
  }
}

TEST(Blowfish, AgreesWithOpenSsl) {
  std::mt19937 rng(20240301);
  for (int round = 0; round < 4; ++round) {
    auto key = RandomBytes(rng, 16);
    auto data = RandomBytes(rng, 64);
    std::vector<std::uint8_t> theirs;
    if (!OpenSslEnc("bf-ecb", key, data, theirs)) GTEST_SKIP() << "openssl with the legacy provider is missing";
    ASSERT_EQ(theirs.size(), data.size());
    TnxStandardBlowfish bf(key.data(), key.size());
    auto ours = data;
    for (std::size_t i = 0; i < ours.size(); i += 8) bf.EncryptECB(&ours[i]);
    EXPECT_EQ(ToHex(ours.data(), ours.size()), ToHex(theirs.data(), theirs.size()));
  }
}

// ---- RC4 ----------------------------------------------------------------------------------------

TEST(RC4, PublishedVectors) {
  struct V {
    std::string key;
    std::string plain;
    const char* cipher;
  } vectors[] = {
      {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
      {"Wiki", "pedia", "1021BF0420"},
      {"Secret", "Attack at dawn", "45A01F645FC35B383552544B9BF5"},
  };
  for (const V& v : vectors) {
    TnxRC4 rc4(v.key);
    std::string data = v.plain;
    rc4.Crypt(data.data(), data.size());
    EXPECT_EQ(ToHex(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), v.cipher) << v.key;
  }
  // The first key-stream bytes of the 40-bit and 128-bit keys of the RC4 test vectors.
  struct K {
    const char* key;
    const char* stream;
  } streams[] = {
      {"0102030405", "B2396305F03DC027CCC3524A0A1118A8"},
      {"0102030405060708090A0B0C0D0E0F10", "9AC7CC9A609D1EF7B2932899CDE41B97"},
  };
  for (const K& k : streams) {
    auto key = FromHex(k.key);
    TnxRC4 rc4(key.data(), static_cast<std::uint32_t>(key.size()));
    std::uint8_t buf[16] = {};
    rc4.Crypt(buf, 16);
    EXPECT_EQ(ToHex(buf, 16), k.stream) << k.key;
  }
}

TEST(RC4, KeyStreamWordsAreTheByteStreamLittleEndian) {
  TnxRC4 a(std::string("Secret")), b(std::string("Secret"));
  std::uint8_t bytes[8] = {};
  a.Crypt(bytes, 8);
  EXPECT_EQ(b.KeyStream(), nxGetLE32(bytes));
  EXPECT_EQ(b.KeyStream(), nxGetLE32(bytes + 4));
}

TEST(RC4, AgreesWithOpenSsl) {
  std::mt19937 rng(77);
  auto key = RandomBytes(rng, 16);
  auto data = RandomBytes(rng, 1000);
  std::vector<std::uint8_t> theirs;
  if (!OpenSslEnc("rc4", key, data, theirs)) GTEST_SKIP() << "openssl with the legacy provider is missing";
  TnxRC4 rc4(key.data(), 16);
  auto ours = data;
  rc4.Crypt(ours.data(), ours.size());
  EXPECT_EQ(ours, theirs);
}

TEST(RC4, NoKeyIsTheIdentityAndResetRunsTheScheduleOverTheKeyedState) {
  TnxRC4 plain;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(plain.State()[i], static_cast<std::uint32_t>(i));

  // Keying from the identity with the repeated key is a reset with that init code.
  TnxRC4 keyed(std::string("abc"));
  TnxRC4 viaReset;
  TnxRC4K init;
  for (int i = 0; i < 256; ++i) init[i] = static_cast<std::uint8_t>("abc"[i % 3]);
  viaReset.Reset(init);
  EXPECT_EQ(keyed.State(), viaReset.State());
}

TEST(RC4, MixRefusesLengthsThatAreNoPowerOfTwo) {
  TnxRC4 g;
  std::uint8_t d[256] = {1, 2, 3};
  EXPECT_NO_THROW(g.Mix(d, 128));
  EXPECT_THROW(g.Mix(d, 100), EnxBaseCipherException);
  EXPECT_THROW(g.Mix(d, 0), EnxBaseCipherException);
}

// ---- The engine's Blowfish/RC4 ------------------------------------------------------------------

TEST(BlowFishRC4, VariantDiffersFromThePublishedBlockFunction) {
  auto key = FromHex("0123456789ABCDEF");
  TnxStandardBlowfish standard(key.data(), key.size());
  TnxBlowFishRC4 variant(RawByteString(reinterpret_cast<const char*>(key.data()), key.size()));
  std::uint32_t sl = 0x11111111, sr = 0x11111111, vl = sl, vr = sr;
  standard.EncryptBlock(sl, sr);
  variant.BlockEncrypt(vl, vr);
  EXPECT_EQ(sl, 0x61F9C380u);  // the published answer
  EXPECT_FALSE(vl == sl && vr == sr);
  variant.BlockDecrypt(vl, vr);
  EXPECT_EQ(vl, 0x11111111u);
  EXPECT_EQ(vr, 0x11111111u);
}

TEST(BlowFishRC4, EmptyKeyIsOneBlankForBlowfishAndIdentityForRC4) {
  TnxBlowFishRC4 c{RawByteString()};
  EXPECT_EQ(c.Key(), " ");
  for (int i = 0; i < 256; ++i) EXPECT_EQ(c.RC4().State()[i], static_cast<std::uint32_t>(i));
  TnxBlowFishRC4 blank{RawByteString(" ")};
  EXPECT_EQ(c.PArray(), blank.PArray());
}

TEST(BlowFishRC4, EncodeDecodeRoundTripAndAuthentication) {
  std::mt19937 rng(5);
  auto plain = RandomBytes(rng, 4096 - 16);
  TnxBlowFishRC4 enc(std::string("tajne heslo"));
  TnxBlowFishRC4 dec(std::string("tajne heslo"));
  auto data = plain;
  enc.ResetIV(0x12345678, 0x9ABCDEF0);
  enc.Encode(data.data(), static_cast<std::uint32_t>(data.size()));
  EXPECT_NE(data, plain);
  std::uint8_t macE[8], macD[8];
  enc.Final(macE);
  EXPECT_TRUE(enc.MustReset());

  auto copy = data;
  dec.ResetIV(0x12345678, 0x9ABCDEF0);
  dec.Decode(copy.data(), static_cast<std::uint32_t>(copy.size()));
  dec.Final(macD);
  EXPECT_EQ(copy, plain);
  EXPECT_EQ(0, std::memcmp(macE, macD, 8));

  // Any changed bit of the coded data changes the decoder's value.
  for (std::size_t pos : {std::size_t(0), std::size_t(7), std::size_t(2000), data.size() - 1}) {
    auto bad = data;
    bad[pos] ^= 0x10;
    dec.ResetIV(0x12345678, 0x9ABCDEF0);
    dec.Decode(bad.data(), static_cast<std::uint32_t>(bad.size()));
    dec.Final(macD);
    EXPECT_NE(0, std::memcmp(macE, macD, 8)) << pos;
  }
  // A wrong key decodes to something else and does not authenticate.
  TnxBlowFishRC4 wrong(std::string("tajne hesla"));
  auto other = data;
  wrong.ResetIV(0x12345678, 0x9ABCDEF0);
  wrong.Decode(other.data(), static_cast<std::uint32_t>(other.size()));
  wrong.Final(macD);
  EXPECT_NE(other, plain);
  EXPECT_NE(0, std::memcmp(macE, macD, 8));
}

TEST(BlowFishRC4, SplitCallsGiveTheSameOutput) {
  std::mt19937 rng(9);
  auto plain = RandomBytes(rng, 16);
  TnxBlowFishRC4 a(std::string("k")), b(std::string("k"));
  auto one = plain, two = plain;
  a.ResetIV(1, 2);
  b.ResetIV(1, 2);
  a.Encode(one.data(), 16);
  b.Encode(two.data(), 8);
  b.Encode(two.data() + 8, 8);
  EXPECT_EQ(one, two);
  std::uint8_t ma[8], mb[8];
  a.Final(ma);
  b.Final(mb);
  EXPECT_EQ(0, std::memcmp(ma, mb, 8));
}

TEST(BlowFishRC4, StreamStartsAfterTwoWordsAndFinalUsesTheLeftOne) {
  // The same steps made by hand from the block function and an RC4 generator keyed alike.
  const std::string key = "klic";
  const std::uint32_t IVl = 0xCAFEBABE, IVr = 0x0BADF00D;
  TnxBlowFishRC4 c(key);
  TnxRC4K init;
  for (std::uint32_t i = 0; i < 32; ++i) {
    std::uint32_t L = IVl, R = i;
    c.BlockEncrypt(L, R);
    nxPutLE32(&init[8 * i], L);
    nxPutLE32(&init[8 * i + 4], R ^ IVr);
  }
  TnxRC4 gen(key);
  gen.Reset(init);
  std::uint32_t ksf0 = gen.KeyStream();
  gen.KeyStream();
  const std::uint32_t w3 = gen.KeyStream(), w4 = gen.KeyStream();
  const std::uint32_t f0 = gen.KeyStream(), f1 = gen.KeyStream();

  std::uint8_t block[8];
  nxPutLE32(block, 0x01020304);
  nxPutLE32(block + 4, 0x05060708);
  std::uint32_t x0 = 0x01020304 ^ IVl, x1 = 0x05060708 ^ IVr;
  c.BlockEncrypt(x0, x1);
  c.ResetIV(IVl, IVr);
  c.Encode(block, 8);
  EXPECT_EQ(nxGetLE32(block), x0 ^ w3);
  EXPECT_EQ(nxGetLE32(block + 4), x1 ^ w4);

  std::uint32_t m0 = 0x01020304 ^ f0, m1 = 0x05060708 ^ f1;
  c.BlockEncrypt(m0, m1);
  std::uint8_t mac[8];
  c.Final(mac);
  EXPECT_EQ(nxGetLE32(mac), m0 ^ ksf0);
  EXPECT_EQ(nxGetLE32(mac + 4), m1 ^ ksf0);
}

TEST(BlowFishRC4, TransportAndStorageFormsRoundTrip) {
  std::mt19937 rng(11);
  auto plain = RandomBytes(rng, 64);
  TnxBlowFishRC4 enc(std::string("x")), dec(std::string("x"));
  std::uint8_t iv[8], mac[8];
  std::vector<std::uint8_t> out(64), cookie(4, 0xAA);
  enc.EncodeStorage(iv, 0, cookie, plain.data(), out.data(), 64, mac);
  EXPECT_NE(out, plain);
  EXPECT_TRUE(dec.DecodeStorage(iv, 0, cookie, out.data(), 64, mac));
  EXPECT_EQ(out, plain);
  EXPECT_EQ(cookie, std::vector<std::uint8_t>(4, 0));

  auto data = plain;
  enc.EncodeTransport(iv, data.data(), 64, mac);
  data[3] ^= 1;
  EXPECT_FALSE(dec.DecodeTransport(iv, data.data(), 64, mac));
}

TEST(BlowFishRC4, RandomVectorsDifferAndPartialBlocksAreRefused) {
  TnxBlowFishRC4 c(std::string("x"));
  std::uint8_t a[8], b[8];
  c.RandomIVBlock(a);
  c.RandomIVBlock(b);
  EXPECT_NE(0, std::memcmp(a, b, 8));
  std::uint8_t data[12] = {};
  try {
    c.Encode(data, 12);
    FAIL() << "a partial block was coded";
  } catch (const EnxBaseCipherException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_INVALIDPARAM);
  }
  EXPECT_THROW(c.Decode(data, 4), EnxBaseCipherException);
}

// Vectors come from a per-thread reserve refilled in large draws: none may come out twice, across
// refills, between threads, or between a process and the child it forks (which starts with a copy
// of the parent's reserve).
TEST(BlowFishRC4, InitialisationVectorsAreNeverHandedOutTwice) {
  using TVec = std::array<std::uint8_t, 8>;
  auto draw = [](std::size_t n) {
    std::vector<TVec> v(n);
    for (TVec& x : v) nxGetRandomIV(x.data(), x.size());
    return v;
  };
  std::set<TVec> seen;
  auto addAll = [&](const std::vector<TVec>& v) {
    for (const TVec& x : v) EXPECT_TRUE(seen.insert(x).second) << "a vector came out twice";
  };
  addAll(draw(1500));  // three refills of the reserve
  // Odd lengths straddle a refill: the bytes still come out once each, none zero-filled.
  std::vector<std::uint8_t> odd(5000);
  nxGetRandomIV(odd.data(), odd.size());
  EXPECT_LT(std::count(odd.begin(), odd.end(), 0), 100);
  std::vector<TVec> other;
  std::thread([&] { other = draw(600); }).join();
  addAll(other);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::vector<TVec> v = draw(64);
    const bool ok = write(fds[1], v.data(), v.size() * sizeof(TVec)) == static_cast<ssize_t>(v.size() * sizeof(TVec));
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  std::vector<TVec> fromChild(64);
  std::size_t got = 0;
  auto* dst = reinterpret_cast<std::uint8_t*>(fromChild.data());
  for (ssize_t n; got < 64 * sizeof(TVec) && (n = read(fds[0], dst + got, 64 * sizeof(TVec) - got)) > 0;)
    got += static_cast<std::size_t>(n);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(got, 64 * sizeof(TVec));
  addAll(draw(64));
  addAll(fromChild);
}

TEST(BlowFishRC4, DeriveKeyAbsorbsSaltLabelAndPasswordIn28BytePieces) {
  const std::string salt(40, 's'), label = "label", pwd(28, 'p');
  auto derived = TnxBlowFishRC4::DeriveKey(pwd.data(), 28, salt.data(), 40, label);
  auto* c = dynamic_cast<TnxBlowFishRC4*>(derived.get());
  ASSERT_NE(c, nullptr);

  auto absorb = [](const std::string& in) {
    std::uint8_t v[16] = {};
    std::size_t pos = 0;
    for (; in.size() - pos >= 28; pos += 28) TnxBlowFishRC4(in.substr(pos, 28)).Encode(v, 16);
    TnxBlowFishRC4(in.substr(pos) + '\x80').Encode(v, 16);
    return std::string(reinterpret_cast<char*>(v), 16);
  };
  TnxBlowFishRC4 expected(absorb(salt) + absorb(label) + absorb(pwd));
  EXPECT_EQ(c->Key().size(), 48u);
  EXPECT_EQ(c->Key(), expected.Key());

  auto other = TnxBlowFishRC4::DeriveKey(pwd.data(), 28, salt.data(), 40, "other");
  EXPECT_NE(dynamic_cast<TnxBlowFishRC4*>(other.get())->Key(), c->Key());
}

TEST(BlowFishRC4, AlternativeModeRoundTripsAndChainsTheHead) {
  std::mt19937 rng(3);
  auto plain = RandomBytes(rng, 512);
  auto data = plain;
  TnxBaseCipher::EncodeAlt(data.data(), 512);
  EXPECT_NE(data, plain);
  auto copy = data;
  TnxBaseCipher::DecodeAlt(copy.data(), 512);
  EXPECT_EQ(copy, plain);

  // A byte of the second piece's mixed half decides the first 256 bytes.
  auto bad = data;
  bad[300] ^= 0x01;
  TnxBlowFishRC4::AltDecode(bad.data(), 512);
  int differing = 0;
  for (int i = 0; i < 256; ++i) differing += bad[i] != plain[i];
  EXPECT_GT(differing, 200);

  std::uint8_t small[128] = {};
  EXPECT_THROW(TnxBlowFishRC4::AltEncode(small, 128), EnxBaseCipherException);
}

TEST(CipherRegistries, KeyWrapNamesIgnoreCase) {
  EXPECT_EQ(&TnxBaseCipher::MustFindKeyWrapClass("blowfishrc4"), &TnxBlowFishRC4::Class());
  EXPECT_EQ(TnxBaseCipher::FindKeyWrapClass("nothing"), nullptr);
  try {
    TnxBaseCipher::MustFindKeyWrapClass("nothing");
    FAIL();
  } catch (const EnxBaseCipherException& e) {
    EXPECT_NE(std::string(e.what()).find("Unable to find key wrap class with algorithm name \"nothing\""),
              std::string::npos);
  }
  EXPECT_EQ(TnxBaseCipher::PreferredKeyWrapClass(), &TnxBlowFishRC4::Class());

  TnxCipherClass better;
  better.Name = "TBetter";
  better.KeyWrapName = "Another";
  better.KeyWrapPriority = 5;
  TnxCipherClass same = better;
  same.Name = "TSame";
  nxRegisterKeyWrapClass(better);
  EXPECT_THROW(nxRegisterKeyWrapClass(same), EnxBaseCipherException);  // same name and priority
  std::vector<std::pair<std::string, std::uint32_t>> list;
  TnxBaseCipher::GetRegisteredKeyWrapClasses(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].first, "Another");
  EXPECT_EQ(list[0].second, 5u);
  EXPECT_EQ(list[1].first, "BlowfishRC4");
  EXPECT_EQ(TnxBaseCipher::PreferredKeyWrapClass(), &better);
  nxUnregisterKeyWrapClass(better);
  TnxBaseCipher::GetRegisteredKeyWrapClasses(list);
  EXPECT_EQ(list.size(), 1u);
}

namespace {
int gAltCalls = 0;
void CountingAlt(void*, std::uint32_t) { ++gAltCalls; }
}  // namespace

TEST(CipherRegistries, AlternativeModeHighestPriorityServesAndLockedClassStays) {
  ASSERT_EQ(TnxBaseCipher::AltCurrentClass(), &TnxBlowFishRC4::Class());
  TnxCipherClass high;
  high.Name = "THigh";
  high.AltPriority = 10;
  high.AltEncode = &CountingAlt;
  high.AltDecode = &CountingAlt;
  TnxCipherClass higher = high;
  higher.Name = "THigher";
  higher.AltPriority = 20;

  TnxBaseCipher::AltRegister(high);
  EXPECT_EQ(TnxBaseCipher::AltCurrentClass(), &high);
  gAltCalls = 0;
  std::uint8_t buf[256] = {};
  TnxBaseCipher::EncodeAlt(buf, 256);
  EXPECT_EQ(gAltCalls, 1);

  TnxBaseCipher::AltLock();
  TnxBaseCipher::AltRegister(higher);  // locked: the current class stays
  EXPECT_EQ(TnxBaseCipher::AltCurrentClass(), &high);
  try {
    TnxBaseCipher::AltUnregister(high);
    FAIL() << "a locked class was unregistered";
  } catch (const EnxBaseCipherException& e) {
    EXPECT_EQ(e.ErrorCode(), 10241u);
  }
  TnxBaseCipher::AltUnLock();
  TnxBaseCipher::AltUnregister(high);
  EXPECT_EQ(TnxBaseCipher::AltCurrentClass(), &higher);
  TnxBaseCipher::AltUnregister(higher);
  EXPECT_EQ(TnxBaseCipher::AltCurrentClass(), &TnxBlowFishRC4::Class());
}

TEST(CipherRegistries, GenerateRandomFillsWholeBlocks) {
  std::vector<std::uint8_t> a(64, 0), b(64, 0);
  TnxBaseCipher::GenerateRandom(TnxBlowFishRC4::Class(), a.data(), 64);
  TnxBaseCipher::GenerateRandom(TnxBlowFishRC4::Class(), b.data(), 64);
  EXPECT_NE(a, b);
  EXPECT_NE(a, std::vector<std::uint8_t>(64, 0));
  EXPECT_THROW(TnxBaseCipher::GenerateRandom(TnxBlowFishRC4::Class(), a.data(), 12), EnxBaseCipherException);
}

// ---- Stored output pinned -----------------------------------------------------------------------

namespace {

// FNV-1a over a whole coded buffer: one number pins every byte of a large block.
std::uint64_t CipherDigest(const std::vector<std::uint8_t>& aData) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::uint8_t b : aData) h = (h ^ b) * 1099511628211ull;
  return h;
}

std::vector<std::uint8_t> PatternBlock(std::size_t aLen, unsigned aSeed) {
  std::mt19937 rng(aSeed);
  return RandomBytes(rng, aLen);
}

// RC4 as the textbook gives it, a byte permutation and a byte at a time: what the engine's
// generator (words, fixed offsets, its own index arithmetic) must give for every key and length.
struct TPlainRC4 {
  std::uint8_t Keyed[256], S[256];
  std::uint8_t I = 0, J = 0;

  explicit TPlainRC4(const std::string& aKey) {
    for (int i = 0; i < 256; ++i) S[i] = static_cast<std::uint8_t>(i);
    if (!aKey.empty()) Schedule(reinterpret_cast<const std::uint8_t*>(aKey.data()), aKey.size());
    std::memcpy(Keyed, S, 256);
  }
  void Schedule(const std::uint8_t* aKey, std::size_t aLen) {
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
      j = static_cast<std::uint8_t>(j + S[i] + aKey[i % aLen]);
      std::swap(S[i], S[j]);
    }
    I = J = 0;
  }
  // The schedule again with aInit over the keyed permutation.
  void Reset(const std::uint8_t* aInit) {
    std::memcpy(S, Keyed, 256);
    Schedule(aInit, 256);
  }
  std::uint8_t Byte() {
    I = static_cast<std::uint8_t>(I + 1);
    J = static_cast<std::uint8_t>(J + S[I]);
    std::swap(S[I], S[J]);
    return S[static_cast<std::uint8_t>(S[I] + S[J])];
  }
  std::uint32_t KeyStream() {
    std::uint32_t w = 0;
    for (int b = 0; b < 4; ++b) w |= std::uint32_t(Byte()) << (8 * b);
    return w;
  }
};

// The cipher spelled out one word at a time from its public steps: the block function, the
// textbook generator keyed alike and the chaining. Whatever the cipher does to go faster, its
// output must stay this.
struct TStepCipher {
  TnxBlowFishRC4 Blocks;
  TPlainRC4 Stream;
  std::uint32_t IVl, IVr, ChkL = 0, ChkR = 0, KsfL = 0;

  TStepCipher(const std::string& aKey, std::uint32_t aIVl, std::uint32_t aIVr)
      : Blocks(aKey), Stream(aKey), IVl(aIVl), IVr(aIVr) {
    TnxRC4K init;
    for (std::uint32_t i = 0; i < 32; ++i) {
      std::uint32_t L = aIVl, R = i;
      Blocks.BlockEncrypt(L, R);
      nxPutLE32(&init[8 * i], L);
      nxPutLE32(&init[8 * i + 4], R ^ aIVr);
    }
    Stream.Reset(init.data());
    KsfL = Stream.KeyStream();
    Stream.KeyStream();
  }
  void Encode(std::uint8_t* d, std::size_t aLen) {
    for (std::size_t i = 0; i < aLen; i += 8, d += 8) {
      std::uint32_t p0 = nxGetLE32(d), p1 = nxGetLE32(d + 4);
      ChkL ^= p0;
      ChkR ^= p1;
      std::uint32_t x0 = p0 ^ IVl, x1 = p1 ^ IVr;
      Blocks.BlockEncrypt(x0, x1);
      IVl = x0 ^ Stream.KeyStream();
      IVr = x1 ^ Stream.KeyStream();
      nxPutLE32(d, IVl);
      nxPutLE32(d + 4, IVr);
    }
  }
  void Final(std::uint8_t* aMac) {
    std::uint32_t m0 = ChkL ^ Stream.KeyStream(), m1 = ChkR ^ Stream.KeyStream();
    Blocks.BlockEncrypt(m0, m1);
    nxPutLE32(aMac, m0 ^ KsfL);
    nxPutLE32(aMac + 4, m1 ^ KsfL);
  }
};

}  // namespace

// Ciphertexts and authentication values made before the cipher was last reworked: tables on
// disk and messages in flight must read the same in both directions, so not one byte may move.
TEST(BlowFishRC4, KnownAnswersOfFixedBlocksStayTheSame) {
  const std::string longKey = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL";
  struct TCase {
    std::string Key;
    std::uint32_t IVl, IVr, Len;
    std::uint64_t Digest;
    const char* Mac;
  } cases[] = {
      {"klic", 0x00000000, 0x00000000, 8, 0xAE94E9D52FD4BD58ull, "1AFE43094FE6C570"},
      {"klic", 0xCAFEBABE, 0x0BADF00D, 24, 0x6530F76808106E29ull, "512EFC23861EA7CE"},
      {"", 0x01234567, 0x89ABCDEF, 64, 0xC154B82A6D38F844ull, "DC9EA32B252CA47F"},
      {longKey, 0xFFFFFFFF, 0x00000001, 4080, 0x84ADECFDB6F21110ull, "561EB6A7947B6171"},
      {longKey, 0x13579BDF, 0x2468ACE0, 8176, 0x693E3FAD51E96E82ull, "87772AE77AE98F42"},
      {"Qeld", 0xDEADBEEF, 0x76543210, 16368, 0x6F26BAC5EAEE2612ull, "94D8080E39E2C607"},
      {longKey, 0x0F0F0F0F, 0xF0F0F0F0, 32752, 0x218323AC6684F64Cull, "BA93D3BE6FC2820D"},
      {"Qeld", 0x80000000, 0x7FFFFFFF, 65520, 0xCC4ED3D43A29B72Aull, "2F263F267F3F909A"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Len) + " bytes");
    const auto plain = PatternBlock(c.Len, c.Len);
    auto data = plain;
    TnxBlowFishRC4 enc(c.Key);
    enc.ResetIV(c.IVl, c.IVr);
    enc.Encode(data.data(), c.Len);
    std::uint8_t mac[8];
    enc.Final(mac);
    EXPECT_EQ(CipherDigest(data), c.Digest) << std::hex << CipherDigest(data);
    EXPECT_EQ(ToHex(mac, 8), c.Mac);

    TnxBlowFishRC4 dec(c.Key);
    dec.ResetIV(c.IVl, c.IVr);
    dec.Decode(data.data(), c.Len);
    std::uint8_t back[8];
    dec.Final(back);
    EXPECT_EQ(data, plain);
    EXPECT_EQ(ToHex(back, 8), c.Mac);
  }
  // The 24-byte one in full, to show what moved when it fails.
  auto small = PatternBlock(24, 24);
  TnxBlowFishRC4 c("klic");
  c.ResetIV(0xCAFEBABE, 0x0BADF00D);
  c.Encode(small.data(), 24);
  EXPECT_EQ(ToHex(small.data(), 24), "E316F72587B0ECAC9CDA4451DE4F3B98714B230911821907");
}

// Random keys, vectors, lengths and cuts of one buffer into several calls, against the cipher
// done word by word: a fast path that slips on a length, a cut or a chaining value shows here.
TEST(BlowFishRC4, RandomBlocksMatchTheStepByStepCipher) {
  std::mt19937 rng(28);
  for (int round = 0; round < 60; ++round) {
    const auto keyBytes = RandomBytes(rng, 1 + rng() % 56);
    const std::string key(keyBytes.begin(), keyBytes.end());
    const std::uint32_t IVl = rng(), IVr = rng();
    const std::size_t len = 8 * (round < 20 ? 1 + rng() % 40 : 1 + rng() % 8200);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(len) + " bytes");
    const auto plain = RandomBytes(rng, len);

    auto expected = plain;
    TStepCipher ref(key, IVl, IVr);
    ref.Encode(expected.data(), len);
    std::uint8_t refMac[8];
    ref.Final(refMac);

    // Coded in pieces of random whole blocks.
    auto coded = plain;
    TnxBlowFishRC4 enc(key);
    enc.ResetIV(IVl, IVr);
    for (std::size_t pos = 0; pos < len;) {
      std::size_t n = std::min(len - pos, 8 * (1 + rng() % 700));
      enc.Encode(coded.data() + pos, static_cast<std::uint32_t>(n));
      pos += n;
    }
    std::uint8_t mac[8];
    enc.Final(mac);
    ASSERT_EQ(coded, expected);
    ASSERT_EQ(0, std::memcmp(mac, refMac, 8));

    auto decoded = coded;
    TnxBlowFishRC4 dec(key);
    dec.ResetIV(IVl, IVr);
    for (std::size_t pos = 0; pos < len;) {
      std::size_t n = std::min(len - pos, 8 * (1 + rng() % 700));
      dec.Decode(decoded.data() + pos, static_cast<std::uint32_t>(n));
      pos += n;
    }
    dec.Final(mac);
    ASSERT_EQ(decoded, plain);
    ASSERT_EQ(0, std::memcmp(mac, refMac, 8));
  }
}

// The engine's generator against the textbook one, in runs of words, single words and bytes of
// random lengths, so that the first index passes its wrap at every place within a word and the
// second takes every value: the output and the permutation after it stay the textbook's.
TEST(RC4, EveryWayOfDrawingTheStreamIsTheTextbookGenerator) {
  std::mt19937 rng(125);
  for (int round = 0; round < 40; ++round) {
    const auto keyBytes = RandomBytes(rng, round == 0 ? 0 : 1 + rng() % 256);
    const std::string key(keyBytes.begin(), keyBytes.end());
    SCOPED_TRACE("round " + std::to_string(round) + ", key of " + std::to_string(key.size()));
    TnxRC4 ours(key);
    TPlainRC4 ref(key);
    std::set<std::uint32_t> seenJ;
    for (int step = 0; step < 200; ++step) {
      std::vector<std::uint8_t> got, want;
      switch (rng() % 3) {
        case 0: {
          std::vector<std::uint32_t> words(1 + rng() % 300);
          ours.KeyStreamWords(words.data(), words.size());
          for (std::uint32_t w : words)
            for (int b = 0; b < 4; ++b) got.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
          break;
        }
        case 1: {
          const std::uint32_t w = ours.KeyStream();
          for (int b = 0; b < 4; ++b) got.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
          break;
        }
        default:
          got.assign(1 + rng() % 7, 0);
          ours.Crypt(got.data(), got.size());
          break;
      }
      for (std::size_t n = 0; n < got.size(); ++n) want.push_back(ref.Byte());
      ASSERT_EQ(got, want) << "step " << step;
      seenJ.insert(ref.J);
    }
    for (int i = 0; i < 256; ++i) ASSERT_EQ(ours.State()[i], ref.S[i]) << i;
    EXPECT_GT(seenJ.size(), 100u);
  }
}

// Separate buffers coded side by side must come out as each cipher coding its own buffer alone,
// chaining values, checksums and generators included: groups of one to eight, keys that change
// within a call (a group ends there), and a second call that continues from the state the first
// left before the authentication values are taken.
TEST(BlowFishRC4, SideBySideCodingEqualsOneBufferAtATime) {
  std::mt19937 rng(4);
  const std::string keys[] = {"Qeld", "klic", "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL"};
  for (int round = 0; round < 40; ++round) {
    const std::uint32_t count = 1 + rng() % 19;
    const std::uint32_t len = 8 * (round < 10 ? 1 + rng() % 6 : 1 + rng() % 1100);
    const std::uint32_t cut = 8 * (rng() % (len / 8 + 1));
    SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(count) + " buffers of " +
                 std::to_string(len) + " bytes, cut at " + std::to_string(cut));
    std::vector<std::unique_ptr<TnxBlowFishRC4>> lanes;
    std::vector<std::unique_ptr<TStepCipher>> refs;
    std::vector<std::vector<std::uint8_t>> data, expected;
    for (std::uint32_t k = 0; k < count; ++k) {
      // Mostly one key, now and then another, so groups of every size occur.
      const std::string& key = keys[rng() % 12 == 0 ? 1 + rng() % 2 : 0];
      const std::uint32_t IVl = rng(), IVr = rng();
      lanes.push_back(std::make_unique<TnxBlowFishRC4>(key));
      lanes.back()->ResetIV(IVl, IVr);
      refs.push_back(std::make_unique<TStepCipher>(key, IVl, IVr));
      data.push_back(RandomBytes(rng, len));
      expected.push_back(data.back());
      refs.back()->Encode(expected.back().data(), len);
    }
    std::vector<TnxBlowFishRC4*> ciphers;
    std::vector<std::uint8_t*> first, second;
    for (std::uint32_t k = 0; k < count; ++k) {
      ciphers.push_back(lanes[k].get());
      first.push_back(data[k].data());
      second.push_back(data[k].data() + cut);
    }
    TnxBlowFishRC4::EncodeSideBySide(ciphers.data(), first.data(), count, cut);
    TnxBlowFishRC4::EncodeSideBySide(ciphers.data(), second.data(), count, len - cut);
    for (std::uint32_t k = 0; k < count; ++k) {
      ASSERT_EQ(data[k], expected[k]) << "buffer " << k;
      std::uint8_t mac[8], refMac[8];
      lanes[k]->Final(mac);
      refs[k]->Final(refMac);
      ASSERT_EQ(ToHex(mac, 8), ToHex(refMac, 8)) << "buffer " << k;
    }
  }
  // A length that is not a whole number of blocks is refused as Encode refuses it.
  TnxBlowFishRC4 a("Qeld"), b("Qeld");
  std::uint8_t buf[2][12] = {};
  TnxBlowFishRC4* c[2] = {&a, &b};
  std::uint8_t* d[2] = {buf[0], buf[1]};
  EXPECT_THROW(TnxBlowFishRC4::EncodeSideBySide(c, d, 2, 12), EnxBaseCipherException);
}

// Buffers decoded side by side give back what the step-by-step cipher coded, each with the
// authentication value of its own plain text: pairs and the odd one left, keys that change
// within a call, lengths with a rest below the four blocks of a step, and a second call that goes
// on from where the first left the chaining values and the generators.
TEST(BlowFishRC4, SideBySideDecodingEqualsOneBufferAtATime) {
  std::mt19937 rng(6);
  const std::string keys[] = {"Qeld", "klic", "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL"};
  for (int round = 0; round < 40; ++round) {
    const std::uint32_t count = 1 + rng() % 7;
    const std::uint32_t len = 8 * (round < 10 ? 1 + rng() % 6 : 1 + rng() % 1100);
    const std::uint32_t cut = 8 * (rng() % (len / 8 + 1));
    SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(count) + " buffers of " +
                 std::to_string(len) + " bytes, cut at " + std::to_string(cut));
    std::vector<std::unique_ptr<TnxBlowFishRC4>> lanes;
    std::vector<std::vector<std::uint8_t>> plain, data, refMacs;
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::string& key = keys[rng() % 4 == 0 ? 1 + rng() % 2 : 0];
      const std::uint32_t IVl = rng(), IVr = rng();
      plain.push_back(RandomBytes(rng, len));
      data.push_back(plain.back());
      TStepCipher ref(key, IVl, IVr);
      ref.Encode(data.back().data(), len);
      refMacs.emplace_back(8);
      ref.Final(refMacs.back().data());
      lanes.push_back(std::make_unique<TnxBlowFishRC4>(key));
      lanes.back()->ResetIV(IVl, IVr);
    }
    std::vector<TnxBlowFishRC4*> ciphers;
    std::vector<std::uint8_t*> first, second;
    for (std::uint32_t k = 0; k < count; ++k) {
      ciphers.push_back(lanes[k].get());
      first.push_back(data[k].data());
      second.push_back(data[k].data() + cut);
    }
    TnxBlowFishRC4::DecodeSideBySide(ciphers.data(), first.data(), count, cut);
    TnxBlowFishRC4::DecodeSideBySide(ciphers.data(), second.data(), count, len - cut);
    for (std::uint32_t k = 0; k < count; ++k) {
      ASSERT_EQ(data[k], plain[k]) << "buffer " << k;
      std::uint8_t mac[8];
      lanes[k]->Final(mac);
      ASSERT_EQ(ToHex(mac, 8), ToHex(refMacs[k].data(), 8)) << "buffer " << k;
    }
  }
  TnxBlowFishRC4 a("Qeld"), b("Qeld");
  std::uint8_t buf[2][12] = {};
  TnxBlowFishRC4* c[2] = {&a, &b};
  std::uint8_t* d[2] = {buf[0], buf[1]};
  EXPECT_THROW(TnxBlowFishRC4::DecodeSideBySide(c, d, 2, 12), EnxBaseCipherException);
}

// Buffers of different keys coded side by side (a commit's blocks of several files, each file
// with its own block key) come out as the step-by-step cipher codes each alone, and decode back:
// every lane its own key, two keys in turn, one odd key among lanes of one, and the same lanes
// when all keys are one (the shared tables), for groups of one to nine and a second call that
// goes on from the state the first left.
TEST(BlowFishRC4, SideBySideCodingOfDifferentKeysEqualsEachAlone) {
  std::mt19937 rng(125);
  enum TKeys { kEachOwn, kTwoInTurn, kOneOdd, kAllOne };
  for (TKeys pattern : {kEachOwn, kTwoInTurn, kOneOdd, kAllOne})
    for (std::uint32_t count = 1; count <= 9; ++count) {
      const std::uint32_t len = 8 * (1 + rng() % 1100);
      const std::uint32_t cut = 8 * (rng() % (len / 8 + 1));
      SCOPED_TRACE("pattern " + std::to_string(pattern) + ": " + std::to_string(count) + " buffers of " +
                   std::to_string(len) + " bytes, cut at " + std::to_string(cut));
      std::vector<std::string> keys;
      for (int k = 0; k < 3; ++k) {
        const auto bytes = RandomBytes(rng, 1 + rng() % 56);
        keys.emplace_back(bytes.begin(), bytes.end());
      }
      const std::uint32_t odd = rng() % count;
      std::vector<std::unique_ptr<TnxBlowFishRC4>> lanes;
      std::vector<std::unique_ptr<TStepCipher>> refs;
      std::vector<std::vector<std::uint8_t>> plain, data, expected;
      std::vector<std::pair<std::uint32_t, std::uint32_t>> vectors;
      for (std::uint32_t k = 0; k < count; ++k) {
        std::string key;
        switch (pattern) {
          case kEachOwn: {
            const auto bytes = RandomBytes(rng, 1 + rng() % 56);
            key.assign(bytes.begin(), bytes.end());
            break;
          }
          case kTwoInTurn: key = keys[k % 2]; break;
          case kOneOdd: key = keys[k == odd ? 1 : 0]; break;
          case kAllOne: key = keys[2]; break;
        }
        const std::uint32_t IVl = rng(), IVr = rng();
        vectors.emplace_back(IVl, IVr);
        lanes.push_back(std::make_unique<TnxBlowFishRC4>(key));
        lanes.back()->ResetIV(IVl, IVr);
        refs.push_back(std::make_unique<TStepCipher>(key, IVl, IVr));
        plain.push_back(RandomBytes(rng, len));
        data.push_back(plain.back());
        expected.push_back(plain.back());
        refs.back()->Encode(expected.back().data(), len);
      }
      std::vector<TnxBlowFishRC4*> ciphers;
      std::vector<std::uint8_t*> first, second;
      for (std::uint32_t k = 0; k < count; ++k) {
        ciphers.push_back(lanes[k].get());
        first.push_back(data[k].data());
        second.push_back(data[k].data() + cut);
      }
      TnxBlowFishRC4::EncodeSideBySide(ciphers.data(), first.data(), count, cut);
      TnxBlowFishRC4::EncodeSideBySide(ciphers.data(), second.data(), count, len - cut);
      for (std::uint32_t k = 0; k < count; ++k) {
        ASSERT_EQ(data[k], expected[k]) << "buffer " << k;
        std::uint8_t mac[8], refMac[8];
        lanes[k]->Final(mac);
        refs[k]->Final(refMac);
        ASSERT_EQ(ToHex(mac, 8), ToHex(refMac, 8)) << "buffer " << k;
        // Its own key decodes it: no lane was coded through another lane's tables.
        TnxBlowFishRC4 dec(lanes[k]->Key());
        dec.ResetIV(vectors[k].first, vectors[k].second);
        auto back = data[k];
        dec.Decode(back.data(), len);
        dec.Final(mac);
        ASSERT_EQ(back, plain[k]) << "buffer " << k;
        ASSERT_EQ(ToHex(mac, 8), ToHex(refMac, 8)) << "buffer " << k;
      }
    }
}
