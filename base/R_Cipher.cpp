// Blowfish comes from libcrypto's block function; its low-level interface is marked deprecated in
// OpenSSL 3 but, unlike the EVP cipher, needs no "legacy" provider at run time.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include "base/R_Cipher.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/I_AscKeyValues.h"
#include "base/R_Conv.h"
#include "base/R_Hash.h"
#include "base/R_Log.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "rtl/Stream.h"
#include "rtl/SysUtils.h"

namespace korvi {

// ---------------------------------------------------------------------------------------------
// The cipher

struct TBlowfishCfb8::TKeySchedule {
  BF_KEY Key;
};

std::string CipherKeyBytes(const std::string& Key) {
  std::string bytes = Utf8ToCp1250(Key);
  if (bytes.size() > BlowfishMaxKeySize) throw Exception("TDCP_blowfish: Klíč je příliš dlouhý");
  if (bytes.empty()) throw Exception("TDCP_blowfish: Klíč je prázdný");
  return bytes;
}

TBlowfishCfb8::TBlowfishCfb8(const std::string& KeyBytes) : FKey(std::make_unique<TKeySchedule>()) {
  if (KeyBytes.size() > BlowfishMaxKeySize) throw Exception("TDCP_blowfish: Klíč je příliš dlouhý");
  if (KeyBytes.empty()) throw Exception("TDCP_blowfish: Klíč je prázdný");
  BF_set_key(&FKey->Key, static_cast<int>(KeyBytes.size()),
             reinterpret_cast<const unsigned char*>(KeyBytes.data()));
  FInitVector = EncryptBlock(TBlowfishBlock{});
  FRegister = FInitVector;
}

TBlowfishCfb8::~TBlowfishCfb8() {
  // the key schedule and the register are key material
  OPENSSL_cleanse(FKey.get(), sizeof(TKeySchedule));
  OPENSSL_cleanse(FRegister.data(), FRegister.size());
  OPENSSL_cleanse(FInitVector.data(), FInitVector.size());
}

void TBlowfishCfb8::Reset() { FRegister = FInitVector; }

TBlowfishBlock TBlowfishCfb8::EncryptBlock(const TBlowfishBlock& Plain) const {
  TBlowfishBlock out{};
  BF_ecb_encrypt(Plain.data(), out.data(), &FKey->Key, BF_ENCRYPT);
  return out;
}

TBlowfishBlock TBlowfishCfb8::DecryptBlock(const TBlowfishBlock& Cipher) const {
  TBlowfishBlock out{};
  BF_ecb_encrypt(Cipher.data(), out.data(), &FKey->Key, BF_DECRYPT);
  return out;
}

void TBlowfishCfb8::Encrypt(std::uint8_t* Data, std::size_t Count) {
  for (std::size_t i = 0; i < Count; ++i) {
    const TBlowfishBlock pad = EncryptBlock(FRegister);
    const std::uint8_t c = Data[i] ^ pad[0];
    std::memmove(FRegister.data(), FRegister.data() + 1, 7);
    FRegister[7] = c;
    Data[i] = c;
  }
}

void TBlowfishCfb8::Decrypt(std::uint8_t* Data, std::size_t Count) {
  for (std::size_t i = 0; i < Count; ++i) {
    const TBlowfishBlock pad = EncryptBlock(FRegister);
    const std::uint8_t c = Data[i];
    std::memmove(FRegister.data(), FRegister.data() + 1, 7);
    FRegister[7] = c;
    Data[i] = c ^ pad[0];
  }
}

std::string EncryptText(const std::string& Key, const std::string& Text) {
  if (Text.empty()) return {};
  TBlowfishCfb8 cipher(CipherKeyBytes(Key));
  std::string bytes = Utf8ToCp1250(Text);
  cipher.Encrypt(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  return EncodeBinToText(bytes.data(), static_cast<int>(bytes.size()));
}

std::string DecryptText(const std::string& Key, const std::string& Text) {
  if (Text.empty()) return {};
  TBlowfishCfb8 cipher(CipherKeyBytes(Key));
  TBytes bytes = DecodeTextToBytes(Text);
  cipher.Decrypt(bytes.data(), bytes.size());
  return Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

void ProcessStream(const std::string& Key, TStream& Stream, bool encrypt) {
  TBlowfishCfb8 cipher(CipherKeyBytes(Key));
  std::vector<std::uint8_t> block(CipherStreamBlockSize);
  for (;;) {
    const std::int64_t start = Stream.Position();
    const std::int64_t count = Stream.Read(block.data(), static_cast<std::int64_t>(block.size()));
    if (count > 0) {
      if (encrypt)
        cipher.Encrypt(block.data(), static_cast<std::size_t>(count));
      else
        cipher.Decrypt(block.data(), static_cast<std::size_t>(count));
      Stream.SetPosition(start);
      Stream.WriteBuffer(block.data(), count);
    }
    if (count < static_cast<std::int64_t>(block.size())) break;
  }
  OPENSSL_cleanse(block.data(), block.size());
}

}  // namespace

void EncryptStream(const std::string& Key, TStream& Stream) { ProcessStream(Key, Stream, true); }
void DecryptStream(const std::string& Key, TStream& Stream) { ProcessStream(Key, Stream, false); }

// ---------------------------------------------------------------------------------------------
// The map-service key store

namespace {

// Values written by this program carry this mark before the enciphered Base64 text; ":" is not
// in the Base64 alphabet, so a value without it is one of the older plain Base64 form.
const char* const StoredCipherMark = "enc1:";

std::vector<std::string> SplitBar(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    if (bar == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
}

bool DecimalToInt(const std::string& text, int& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > 0x80000000LL) return false;
  }
  if (negative) v = -v;
  if (v > 0x7FFFFFFFLL) return false;
  value = static_cast<int>(v);
  return true;
}

// The cipher key of stored values, bound to the server installation so that a value copied
// to another installation does not read.
std::string StoreCipherKey(const std::string& serverId) {
  return StrToMD5("Korvi.MapApiKey|" + serverId);
}

std::string EncodeStored(const std::string& serverId, const std::string& payload) {
  return StoredCipherMark + EncryptText(StoreCipherKey(serverId), payload);
}

// The payload of a stored value, or false when it cannot be read.
bool DecodeStored(const std::string& serverId, const std::string& stored, std::string& payload) {
  try {
    const std::string mark = StoredCipherMark;
    if (stored.compare(0, mark.size(), mark) == 0)
      payload = DecryptText(StoreCipherKey(serverId), stored.substr(mark.size()));
    else
      payload = DecodeTextToStr(stored);
    return true;
  } catch (...) {
    return false;
  }
}

std::string ModeKey(IAscKeyValues& asc) { return asc.InstallationName() + "\\ApiKeyMode"; }

std::string ScopeKey(IAscKeyValues& asc, bool own) {
  return own ? asc.InstallationName() + "\\ApiKey" : asc.ServerInstallationId() + "\\ApiKey";
}

std::string DefaultKeyKey(IAscKeyValues& asc) { return asc.ServerInstallationId() + "\\ApiKeyDefault"; }

bool IsStorableKey(const std::string& key, const char* what) {
  if (key.find('|') == std::string::npos) return true;
  WriteLogFmt(mtErr, "%s: klíč mapové služby obsahuje nepovolený znak \"|\" a nebyl uložen", what);
  return false;
}

// The message of the exception being handled, with every secret in it replaced: a client may
// put the value it failed to store into its message, and the log must never hold the key.
std::string MessageWithout(const std::vector<std::string>& secrets) {
  std::string msg;
  try {
    throw;
  } catch (const std::exception& e) {
    msg = e.what();
  } catch (...) {
    msg = "neznámá chyba";
  }
  const std::string mark = StoredCipherMark;
  for (const auto& secret : secrets) {
    if (secret.empty()) continue;
    msg = StringReplaceAll(msg, secret, "***");
    // A stored value may also be quoted without its mark.
    if (secret.size() > mark.size() && secret.compare(0, mark.size(), mark) == 0)
      msg = StringReplaceAll(msg, secret.substr(mark.size()), "***");
  }
  return msg;
}

void LogNotStored(const char* what, const std::string& why) {
  WriteLogFmt(mtErr, "%s: nastavení klíče mapové služby nebylo uloženo: %s", what, why);
}

// The key of a common-form value ("<server id>|<key>"), or empty text.
std::string ReadCommonForm(IAscKeyValues& asc, const std::string& valueKey) {
  const std::string stored = asc.GetKeyValue(valueKey);
  if (stored.empty()) return {};
  const std::string serverId = asc.ServerInstallationId();
  std::string payload;
  if (!DecodeStored(serverId, stored, payload)) {
    WriteLogFmt(mtErr, "Klíč mapové služby: hodnota %s nemá platný tvar", valueKey);
    return {};
  }
  const std::vector<std::string> parts = SplitBar(payload);
  if (parts.size() != 2 || parts[0] != serverId) return {};
  return parts[1];
}

}  // namespace

int GetMapApiKeyMode() {
  try {
    Ref<IAscKeyValues> asc = CurrentAscKeyValues();
    if (!asc) return akmNone;
    int mode = 0;
    return DecimalToInt(asc->GetKeyValue(ModeKey(*asc)), mode) ? mode : akmNone;
  } catch (...) {
    return akmNone;
  }
}

bool SetMapApiKeyMode(int Mode) {
  try {
    Ref<IAscKeyValues> asc = CurrentAscKeyValues();
    if (!asc) {
      LogNotStored("SetMapApiKeyMode", "aplikační server není připojen");
      return false;
    }
    asc->SetKeyValue(ModeKey(*asc), IntToStr(Mode));
    return true;
  } catch (...) {
    LogNotStored("SetMapApiKeyMode", MessageWithout({}));
    return false;
  }
}

std::string ReadMapApiKey(bool Own) {
  try {
    Ref<IAscKeyValues> asc = CurrentAscKeyValues();
    if (!asc) return {};
    const std::string valueKey = ScopeKey(*asc, Own);
    if (!Own) return ReadCommonForm(*asc, valueKey);
    const std::string stored = asc->GetKeyValue(valueKey);
    if (stored.empty()) return {};
    const std::string serverId = asc->ServerInstallationId();
    std::string payload;
    if (!DecodeStored(serverId, stored, payload)) {
      WriteLogFmt(mtErr, "Klíč mapové služby: hodnota %s nemá platný tvar", valueKey);
      return {};
    }
    const std::vector<std::string> parts = SplitBar(payload);
    if (parts.size() != 3 || parts[0] != serverId || !SameText(parts[1], asc->InstallationName()))
      return {};
    return parts[2];
  } catch (...) {
    return {};
  }
}

bool WriteMapApiKey(bool Own, const std::string& Key) {
  std::string stored;
  try {
    Ref<IAscKeyValues> asc = CurrentAscKeyValues();
    if (!asc) {
      LogNotStored("WriteMapApiKey", "aplikační server není připojen");
      return false;
    }
    if (!IsStorableKey(Key, "WriteMapApiKey")) return false;
    const std::string serverId = asc->ServerInstallationId();
    const std::string payload =
        Own ? serverId + "|" + asc->InstallationName() + "|" + Key : serverId + "|" + Key;
    stored = EncodeStored(serverId, payload);
    asc->SetKeyValue(ScopeKey(*asc, Own), stored);
    return true;
  } catch (...) {
    LogNotStored("WriteMapApiKey", MessageWithout({Key, stored}));
    return false;
  }
}

std::string ReadMapApiDefaultKey() {
  try {
    Ref<IAscKeyValues> asc = CurrentAscKeyValues();
    return asc ? ReadCommonForm(*asc, DefaultKeyKey(*asc)) : std::string();
  } catch (...) {
    return {};
  }
}

bool WriteMapApiDefaultKey(const std::string& Key) {
  std::string stored;
  try {
    Ref<IAscKeyValues> asc = CurrentAscKeyValues();
    if (!asc) {
      LogNotStored("WriteMapApiDefaultKey", "aplikační server není připojen");
      return false;
    }
    if (!IsStorableKey(Key, "WriteMapApiDefaultKey")) return false;
    const std::string serverId = asc->ServerInstallationId();
    stored = EncodeStored(serverId, serverId + "|" + Key);
    asc->SetKeyValue(DefaultKeyKey(*asc), stored);
    return true;
  } catch (...) {
    LogNotStored("WriteMapApiDefaultKey", MessageWithout({Key, stored}));
    return false;
  }
}

std::string GetMapApiKey() {
  if (!CurrentAscKeyValues()) return {};
  switch (GetMapApiKeyMode()) {
    case akmCommon: return ReadMapApiKey(false);
    case akmOwn: return ReadMapApiKey(true);
    case akmDefault: return ReadMapApiDefaultKey();
    default: return {};
  }
}

std::string MaskMapApiKey(const std::string& Key) {
  const std::size_t length = Utf8Length(Key);
  std::string result;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const char32_t cp = Utf8Next(Key, pos);
    if (length > 8 && i < 4)
      Utf8Append(result, cp);
    else
      result += '*';
  }
  return result;
}

}  // namespace korvi
