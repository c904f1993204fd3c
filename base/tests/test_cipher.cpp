#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/I_AscKeyValues.h"
#include "base/R_Cipher.h"
#include "base/R_Conv.h"
#include "base/tests/BaseTestKit.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "rtl/Stream.h"

using namespace korvi;

namespace {

std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

TBlowfishBlock BlockFromHex(const std::string& hex) {
  const std::string bytes = FromHex(hex);
  TBlowfishBlock block{};
  std::memcpy(block.data(), bytes.data(), 8);
  return block;
}

// Random bytes of every value, zero included.
std::string RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(count, '\0');
  for (char& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

// An ANSI text: Windows-1250 bytes read into UTF-8, so that every byte has its character.
std::string RandomAnsiText(std::size_t count, unsigned seed) {
  return Cp1250ToUtf8(RandomBytes(count, seed));
}

// Lengths 0..300, the block boundaries and a stepped run up to 100 000.
std::vector<std::size_t> TestLengths() {
  std::set<std::size_t> lengths;
  for (std::size_t n = 0; n <= 300; ++n) lengths.insert(n);
  for (std::size_t b : {CipherStreamBlockSize, 2 * CipherStreamBlockSize, 3 * CipherStreamBlockSize})
    for (std::size_t d = 0; d <= 2; ++d) {
      lengths.insert(b - d);
      lengths.insert(b + d);
    }
  for (std::size_t n = 301; n <= 100000; n += 977) lengths.insert(n);
  lengths.insert(100000);
  return {lengths.begin(), lengths.end()};
}

}  // namespace

// Eric Young's published Blowfish test vectors, through our block function.
TEST(Blowfish, PublishedVectorsEcb) {
  struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Vector vectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
  };
  for (const Vector& v : vectors) {
    TBlowfishCfb8 bf(FromHex(v.key));
    EXPECT_EQ(bf.EncryptBlock(BlockFromHex(v.plain)), BlockFromHex(v.cipher)) << v.key;
    EXPECT_EQ(bf.DecryptBlock(BlockFromHex(v.cipher)), BlockFromHex(v.plain)) << v.key;
  }
}

// The variable-key-length vectors: the key F0E1D2C3... cut to 1..24 bytes, plain FEDCBA9876543210.
TEST(Blowfish, PublishedVectorsVariableKeyLength) {
  const std::string fullKey = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  const char* expected[] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
      "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
      "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
      "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
      "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
      "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080"};
  for (std::size_t len = 1; len <= 24; ++len) {
    TBlowfishCfb8 bf(fullKey.substr(0, len));
    EXPECT_EQ(bf.EncryptBlock(BlockFromHex("FEDCBA9876543210")), BlockFromHex(expected[len - 1]))
        << "key length " << len;
  }
}

// CFB-8 by hand from the block function: register = E(0); each byte XORs the first byte of
// E(register), and the cipher byte shifts in.
TEST(Blowfish, Cfb8RegisterRule) {
  const std::string key = "Klíč";
  const std::string keyBytes = CipherKeyBytes(key);
  ASSERT_EQ(keyBytes.size(), 4u);
  TBlowfishCfb8 reference(keyBytes);
  const std::string plain = "ABCDEFGHIJKL";
  TBlowfishBlock reg = reference.EncryptBlock(TBlowfishBlock{});
  std::string expected;
  for (char p : plain) {
    const std::uint8_t c = static_cast<std::uint8_t>(p) ^ reference.EncryptBlock(reg)[0];
    for (int i = 0; i < 7; ++i) reg[i] = reg[i + 1];
    reg[7] = c;
    expected += static_cast<char>(c);
  }
  TBlowfishCfb8 cipher(keyBytes);
  std::string data = plain;
  cipher.Encrypt(reinterpret_cast<std::uint8_t*>(data.data()), data.size());
  EXPECT_EQ(data, expected);
  EXPECT_EQ(DecodeTextToBytes(EncryptText(key, plain)),
            TBytes(expected.begin(), expected.end()));
}

TEST(CipherText, RoundTripEveryKeyLength) {
  // Czech letters are one byte each in Windows-1250, so the key length is counted in them.
  const std::string alphabet = "ščřžýáíéúůňťďěŠČŘŽÝÁÍÉÚŮŇŤĎĚabcdefghijklmnopqrstuvwxyz0123456789";
  std::u32string letters;
  for (std::size_t pos = 0; pos < alphabet.size();) letters += Utf8Next(alphabet, pos);
  const std::string text = "Heslo k databázi: Příliš žluťoučký kůň úpěl ďábelské ódy.";
  std::set<std::string> ciphers;
  for (std::size_t len = 1; len <= BlowfishMaxKeySize; ++len) {
    std::string key;
    for (std::size_t i = 0; i < len; ++i) Utf8Append(key, letters[(i * 7 + len) % letters.size()]);
    ASSERT_EQ(CipherKeyBytes(key).size(), len);
    const std::string enciphered = EncryptText(key, text);
    EXPECT_NE(enciphered, EncodeStrToText(text));
    EXPECT_EQ(DecryptText(key, enciphered), text) << "key length " << len;
    ciphers.insert(enciphered);
  }
  EXPECT_EQ(ciphers.size(), BlowfishMaxKeySize);  // every key gives its own cipher text
}

TEST(CipherText, RoundTripEveryLength) {
  const std::string key = "tajný klíč";
  bool sawZeroCipherByte = false;
  for (std::size_t len : TestLengths()) {
    const std::string text = RandomAnsiText(len, static_cast<unsigned>(len));
    const std::string enciphered = EncryptText(key, text);
    ASSERT_EQ(enciphered.empty(), text.empty());
    const TBytes bytes = DecodeTextToBytes(enciphered);
    ASSERT_EQ(bytes.size(), len);
    for (std::uint8_t b : bytes) sawZeroCipherByte |= b == 0;
    ASSERT_EQ(DecryptText(key, enciphered), text) << "length " << len;
  }
  EXPECT_TRUE(sawZeroCipherByte);
}

TEST(CipherText, EmptyTextAndKeyErrors) {
  const std::string key57(57, 'k');
  EXPECT_EQ(EncryptText(key57, ""), "");
  EXPECT_EQ(DecryptText(key57, ""), "");
  for (auto call : {&EncryptText, &DecryptText}) {
    try {
      call(key57, "YWJj");
      ADD_FAILURE() << "a 57-byte key must be refused";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "TDCP_blowfish: Klíč je příliš dlouhý");
    }
    EXPECT_THROW(call("", "YWJj"), Exception);
  }
  // 56 Czech letters are 56 bytes, one more is too long
  EXPECT_NO_THROW(EncryptText(std::string(28, 'a') + [] {
    std::string s;
    for (int i = 0; i < 28; ++i) s += "ž";
    return s;
  }(), "x"));
  EXPECT_THROW(DecryptText("klíč", "není*base64"), EConvertError);
}

TEST(CipherStream, BlocksEqualOneCallAndRoundTrip) {
  const std::string key = "klíč proudu";
  for (std::size_t len : TestLengths()) {
    const std::string original = RandomBytes(len, static_cast<unsigned>(len) + 17);
    // the whole message at once, with one cipher state
    std::string expected = original;
    TBlowfishCfb8 whole(CipherKeyBytes(key));
    whole.Encrypt(reinterpret_cast<std::uint8_t*>(expected.data()), expected.size());

    TMemoryStream stream;
    stream.WriteBuffer(original.data(), static_cast<std::int64_t>(original.size()));
    stream.SetPosition(0);
    EncryptStream(key, stream);
    ASSERT_EQ(stream.Size(), static_cast<std::int64_t>(len));
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), len), expected)
        << "length " << len;
    stream.SetPosition(0);
    DecryptStream(key, stream);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), len), original)
        << "length " << len;
  }
}

TEST(CipherStream, StartsAtThePosition) {
  const std::string original = RandomBytes(40000, 3);
  TMemoryStream stream;
  stream.WriteBuffer(original.data(), static_cast<std::int64_t>(original.size()));
  stream.SetPosition(1000);
  EncryptStream("k", stream);
  EXPECT_EQ(stream.Position(), 40000);
  const std::string after(reinterpret_cast<const char*>(stream.Memory()), original.size());
  EXPECT_EQ(after.substr(0, 1000), original.substr(0, 1000));
  std::string rest = original.substr(1000);
  TBlowfishCfb8 cipher("k");
  cipher.Encrypt(reinterpret_cast<std::uint8_t*>(rest.data()), rest.size());
  EXPECT_EQ(after.substr(1000), rest);
}

TEST(CipherStream, LongKeyRefusedBeforeAnythingChanges) {
  const std::string original = RandomBytes(100, 5);
  TMemoryStream stream;
  stream.WriteBuffer(original.data(), 100);
  stream.SetPosition(10);
  EXPECT_THROW(EncryptStream(std::string(57, 'x'), stream), Exception);
  EXPECT_THROW(DecryptStream(std::string(57, 'x'), stream), Exception);
  EXPECT_EQ(stream.Position(), 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 100), original);
}

// ---------------------------------------------------------------------------------------------
// The map-service key store

namespace {

class MapApiKeyTest : public ::testing::Test {
protected:
  void SetUp() override {
    server = MakeRef<TMemoryAscKeyValues>("Pracoviste1", "SRV-42");
    SetCurrentAscKeyValues(server);
  }
  void TearDown() override { SetCurrentAscKeyValues(nullptr); }
  Ref<TMemoryAscKeyValues> server;
  const std::string key = "AIzaSyD-3xampleKey_0123456789abcdefghij";  // 39 characters
};

}  // namespace

TEST_F(MapApiKeyTest, NoClientGivesNothing) {
  SetCurrentAscKeyValues(nullptr);
  EXPECT_EQ(GetMapApiKeyMode(), 0);
  EXPECT_EQ(GetMapApiKey(), "");
  EXPECT_EQ(ReadMapApiKey(false), "");
  testkit::LogCapture log;
  EXPECT_FALSE(SetMapApiKeyMode(1));
  EXPECT_FALSE(WriteMapApiKey(true, key));
  EXPECT_FALSE(WriteMapApiDefaultKey(key));
  EXPECT_TRUE(server->Values().empty());
  EXPECT_TRUE(log.Has("SetMapApiKeyMode: nastavení klíče mapové služby nebylo uloženo: aplikační server není připojen"))
      << log.Text();
  EXPECT_TRUE(log.Has("WriteMapApiKey: nastavení klíče mapové služby nebylo uloženo")) << log.Text();
  EXPECT_TRUE(log.Has("WriteMapApiDefaultKey: nastavení klíče mapové služby nebylo uloženo")) << log.Text();
  EXPECT_FALSE(log.Has(key.substr(4))) << log.Text();
}

TEST_F(MapApiKeyTest, ModeIsADecimalKeyValue) {
  EXPECT_EQ(GetMapApiKeyMode(), 0);
  SetMapApiKeyMode(2);
  EXPECT_EQ(server->GetKeyValue("Pracoviste1\\ApiKeyMode"), "2");
  EXPECT_EQ(GetMapApiKeyMode(), 2);
  for (const char* bad : {"x", "2a", "", " 2", "$10"}) {
    server->SetKeyValue("Pracoviste1\\ApiKeyMode", bad);
    EXPECT_EQ(GetMapApiKeyMode(), 0) << bad;
  }
}

TEST_F(MapApiKeyTest, KeysAreStoredEncipheredAndReadBack) {
  EXPECT_TRUE(WriteMapApiKey(false, key));
  EXPECT_TRUE(WriteMapApiKey(true, "own-" + key.substr(4)));
  const std::string common = server->GetKeyValue("SRV-42\\ApiKey");
  const std::string own = server->GetKeyValue("Pracoviste1\\ApiKey");
  ASSERT_FALSE(common.empty());
  ASSERT_FALSE(own.empty());
  for (const std::string& stored : {common, own}) {
    EXPECT_EQ(stored.find(key.substr(4)), std::string::npos);
    EXPECT_EQ(stored.find(EncodeStrToText("SRV-42|")), std::string::npos);
  }
  EXPECT_EQ(ReadMapApiKey(false), key);
  EXPECT_EQ(ReadMapApiKey(true), "own-" + key.substr(4));

  EXPECT_TRUE(SetMapApiKeyMode(akmCommon));
  EXPECT_EQ(GetMapApiKey(), key);
  SetMapApiKeyMode(akmOwn);
  EXPECT_EQ(GetMapApiKey(), "own-" + key.substr(4));
  SetMapApiKeyMode(akmNone);
  EXPECT_EQ(GetMapApiKey(), "");
  SetMapApiKeyMode(7);
  EXPECT_EQ(GetMapApiKey(), "");
}

TEST_F(MapApiKeyTest, OlderPlainBase64FormStillReads) {
  server->SetKeyValue("SRV-42\\ApiKey", EncodeStrToText("SRV-42|" + key));
  server->SetKeyValue("Pracoviste1\\ApiKey", EncodeStrToText("SRV-42|PRACOVISTE1|mykey"));
  EXPECT_EQ(ReadMapApiKey(false), key);
  EXPECT_EQ(ReadMapApiKey(true), "mykey");  // installation name compared without letter case
}

TEST_F(MapApiKeyTest, ValuesOfAnotherInstallationOrFormReadEmpty) {
  // the first part differs from the server installation
  server->SetKeyValue("SRV-42\\ApiKey", EncodeStrToText("SRV-43|" + key));
  EXPECT_EQ(ReadMapApiKey(false), "");
  SetMapApiKeyMode(akmCommon);
  EXPECT_EQ(GetMapApiKey(), "");
  // wrong number of parts, wrong installation name, not Base64, case of the server id
  server->SetKeyValue("SRV-42\\ApiKey", EncodeStrToText("SRV-42|a|b"));
  EXPECT_EQ(ReadMapApiKey(false), "");
  server->SetKeyValue("SRV-42\\ApiKey", EncodeStrToText("srv-42|" + key));
  EXPECT_EQ(ReadMapApiKey(false), "");
  server->SetKeyValue("SRV-42\\ApiKey", "***");
  EXPECT_EQ(ReadMapApiKey(false), "");
  server->SetKeyValue("Pracoviste1\\ApiKey", EncodeStrToText("SRV-42|Jine|" + key));
  EXPECT_EQ(ReadMapApiKey(true), "");
  server->SetKeyValue("Pracoviste1\\ApiKey", EncodeStrToText("SRV-42|" + key));
  EXPECT_EQ(ReadMapApiKey(true), "");

  // an enciphered value copied to another server installation does not read there
  WriteMapApiKey(false, key);
  const std::string stored = server->GetKeyValue("SRV-42\\ApiKey");
  auto other = MakeRef<TMemoryAscKeyValues>("Pracoviste1", "SRV-99");
  other->SetKeyValue("SRV-99\\ApiKey", stored);
  SetCurrentAscKeyValues(other);
  EXPECT_EQ(ReadMapApiKey(false), "");
}

TEST_F(MapApiKeyTest, DefaultKeyIsAnInstallationSettingEmptyUntilSet) {
  SetMapApiKeyMode(akmDefault);
  EXPECT_EQ(GetMapApiKey(), "");
  EXPECT_TRUE(WriteMapApiDefaultKey(key));
  EXPECT_EQ(server->GetKeyValue("SRV-42\\ApiKeyDefault").find(key), std::string::npos);
  EXPECT_EQ(ReadMapApiDefaultKey(), key);
  EXPECT_EQ(GetMapApiKey(), key);
}

TEST_F(MapApiKeyTest, KeyWithBarIsRefused) {
  testkit::LogCapture log;
  EXPECT_FALSE(WriteMapApiKey(false, "abc|def"));
  EXPECT_FALSE(WriteMapApiDefaultKey("abc|def"));
  EXPECT_TRUE(server->Values().empty());
  EXPECT_TRUE(log.Has("WriteMapApiKey: klíč mapové služby obsahuje nepovolený znak \"|\" a nebyl uložen")) << log.Text();
  EXPECT_FALSE(log.Has("abc|def")) << log.Text();
}

namespace {

// A client whose server refuses to store, and says what it was given, as some do.
class TRefusingKeyValues : public TMemoryAscKeyValues {
public:
  TRefusingKeyValues() : TMemoryAscKeyValues("Pracoviste1", "SRV-42") {}
  void SetKeyValue(const std::string& Key, const std::string& Value) override {
    Offered.push_back(Value);
    throw Exception("SetKeyValue: server odmítl " + Key + "=" + Value + " (raw " +
                    Value.substr(Value.find(':') + 1) + ")");
  }
  std::vector<std::string> Offered;
};

}  // namespace

TEST_F(MapApiKeyTest, AFailedStoreIsReportedAndLoggedWithoutTheKey) {
  Ref<TRefusingKeyValues> refusing(new TRefusingKeyValues);
  SetCurrentAscKeyValues(refusing);
  testkit::LogCapture log;
  EXPECT_FALSE(SetMapApiKeyMode(akmOwn));
  EXPECT_FALSE(WriteMapApiKey(false, key));
  EXPECT_FALSE(WriteMapApiKey(true, key));
  EXPECT_FALSE(WriteMapApiDefaultKey(key));
  ASSERT_EQ(refusing->Offered.size(), 4u);
  const std::string text = log.Text();
  EXPECT_NE(text.find("SetMapApiKeyMode: nastavení klíče mapové služby nebylo uloženo: SetKeyValue: server odmítl "
                     "Pracoviste1\\ApiKeyMode=2"),
            std::string::npos)
      << text;
  for (const char* what : {"WriteMapApiKey: nastavení klíče mapové služby nebylo uloženo: SetKeyValue: server "
                           "odmítl SRV-42\\ApiKey=*** (raw ***)",
                           "WriteMapApiKey: nastavení klíče mapové služby nebylo uloženo: SetKeyValue: server "
                           "odmítl Pracoviste1\\ApiKey=*** (raw ***)",
                           "WriteMapApiDefaultKey: nastavení klíče mapové služby nebylo uloženo: SetKeyValue: "
                           "server odmítl SRV-42\\ApiKeyDefault=*** (raw ***)"})
    EXPECT_NE(text.find(what), std::string::npos) << what << "\n" << text;
  // Neither the key nor what it was stored as is in the log.
  EXPECT_EQ(text.find(key.substr(4)), std::string::npos) << text;
  for (std::size_t i = 1; i < refusing->Offered.size(); ++i) {
    const std::string& offered = refusing->Offered[i];
    EXPECT_EQ(text.find(offered.substr(offered.find(':') + 1, 16)), std::string::npos) << text;
  }
}

TEST(MapApiKeyMask, NeverShowsTheWholeKey) {
  EXPECT_EQ(MaskMapApiKey("AIzaSyD-3xampleKey"), "AIza**************");
  EXPECT_EQ(MaskMapApiKey("12345678"), "********");
  EXPECT_EQ(MaskMapApiKey("ščřžýáíéú"), "ščřž*****");
  EXPECT_EQ(MaskMapApiKey(""), "");
}
