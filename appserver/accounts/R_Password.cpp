#include "appserver/accounts/R_Password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <vector>

#include "base/R_Hash.h"
#include "rtl/CodePage.h"
#include "rtl/Exceptions.h"
#include "rtl/Hex.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

std::function<void(std::uint64_t)>& ScryptHook() {
  static std::function<void(std::uint64_t)> hook;
  return hook;
}

bool ScryptKey(const std::string& aPassword, const std::vector<unsigned char>& aSalt, const TScryptParams& aP,
               unsigned char* aOut, std::size_t aLen) {
  if (const auto& hook = ScryptHook()) hook(aP.N);
  // Memory bound: 128 * N * r * p bytes and a margin.
  std::uint64_t maxmem = 128ull * aP.N * aP.r * aP.p + (16u << 20);
  return EVP_PBE_scrypt(aPassword.data(), aPassword.size(), aSalt.data(), aSalt.size(), aP.N, aP.r, aP.p, maxmem,
                        aOut, aLen) == 1;
}

}  // namespace

void SetScryptHook(std::function<void(std::uint64_t aN)> aHook) { ScryptHook() = std::move(aHook); }

std::string ScryptHashWithSalt(const std::string& aPassword, const std::string& aSaltHex, const TScryptParams& aP) {
  std::vector<unsigned char> salt;
  if (!HexToBytes(aSaltHex, salt) || salt.empty()) throw Exception("Neplatná sůl hesla.");
  unsigned char key[32];
  if (!ScryptKey(aPassword, salt, aP, key, sizeof key)) throw Exception("Heslo nelze zpracovat (scrypt).");
  std::string r = "scrypt$" + std::to_string(aP.N) + "$" + std::to_string(aP.r) + "$" + std::to_string(aP.p) + "$" +
                  aSaltHex + "$" + BytesToHex(key, sizeof key);
  OPENSSL_cleanse(key, sizeof key);
  return r;
}

std::string ScryptHash(const std::string& aPassword, const TScryptParams& aParams) {
  unsigned char salt[16];
  if (RAND_bytes(salt, sizeof salt) != 1) throw Exception("Náhodná sůl hesla není k dispozici.");
  return ScryptHashWithSalt(aPassword, BytesToHex(salt, sizeof salt), aParams);
}

bool ScryptVerify(const std::string& aStored, const std::string& aPassword) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    std::size_t at = aStored.find('$', from);
    parts.push_back(aStored.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  if (parts.size() != 6 || parts[0] != "scrypt") return false;
  auto num = [](const std::string& s, std::uint64_t lo, std::uint64_t hi, std::uint64_t& out) {
    if (s.empty() || s.size() > 12) return false;
    char* end = nullptr;
    out = std::strtoull(s.c_str(), &end, 10);
    return end && !*end && out >= lo && out <= hi;
  };
  std::uint64_t n, r, p;
  // Parameters a stored text may carry: N a power of two up to 2^20, r up to 32, p up to 16.
  if (!num(parts[1], 2, 1u << 20, n) || (n & (n - 1)) || !num(parts[2], 1, 32, r) || !num(parts[3], 1, 16, p))
    return false;
  std::vector<unsigned char> salt, want;
  if (!HexToBytes(parts[4], salt) || salt.empty() || !HexToBytes(parts[5], want) || want.size() != 32)
    return false;
  TScryptParams params{n, static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(p)};
  unsigned char got[32];
  if (!ScryptKey(aPassword, salt, params, got, sizeof got)) return false;
  bool same = CRYPTO_memcmp(got, want.data(), 32) == 0;
  OPENSSL_cleanse(got, sizeof got);
  return same;
}

std::uint32_t MakeAccountID(std::uint32_t aAppOwner, const std::string& aAppName, const std::string& aName) {
  return StrElfHash(std::to_string(aAppOwner) + AnsiUpperCase(aAppName) + AnsiUpperCase(aName));
}

std::string PasswordDigest(std::uint32_t aUserID, const std::string& aPassword) {
  std::string bytes = Utf8ToCp1250(std::to_string(aUserID) + "\\" + aPassword);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_md5(), nullptr);
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return BytesToHex(md, n);
}

bool IsPasswordDigest(const std::string& aText) {
  if (aText.size() != 32) return false;
  for (char c : aText)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

const std::string& MovedPasswordMarker() {
  // 32 characters like a digest, but never one (a digest has only hexadecimal digits).
  static const std::string m = "*heslo-je-v-ulozisti-serveru****";
  return m;
}

}  // namespace korvi
