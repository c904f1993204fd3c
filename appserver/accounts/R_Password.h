#pragma once
// Passwords of the application's accounts. The server keeps scrypt hashes (libcrypto) with a
// salt of their own and their parameters in the stored text; the older MD5 digest of the
// identifier and the password (32 lower-case hexadecimal digits) is still recognised, so that an
// account from older tables can log in once and have its digest replaced.

#include <cstdint>
#include <functional>
#include <string>

namespace korvi {

struct TScryptParams {
  std::uint64_t N = 16384;
  std::uint32_t r = 8;
  std::uint32_t p = 1;
};

// "scrypt$<N>$<r>$<p>$<salt hex>$<key hex>" with a fresh 16-byte salt and a 32-byte key.
std::string ScryptHash(const std::string& aPassword, const TScryptParams& aParams = TScryptParams());
// The same with a given salt (the tests compare it with the openssl command).
std::string ScryptHashWithSalt(const std::string& aPassword, const std::string& aSaltHex, const TScryptParams& aParams);
// False for another password and for a stored text that is not of that form or whose parameters
// lie outside what the server would ever use.
bool ScryptVerify(const std::string& aStored, const std::string& aPassword);

// Called with N before every scrypt hash, on the hashing thread (tests watch the work of a log-in
// and what is held meanwhile). Empty: none.
void SetScryptHook(std::function<void(std::uint64_t aN)> aHook);

// The 28-bit identifier of an account: the ELF hash of the Windows-1250 bytes of the owner's
// decimal number followed by the application name and the account name, both in upper case.
std::uint32_t MakeAccountID(std::uint32_t aAppOwner, const std::string& aAppName, const std::string& aName);
// The older stored digest: MD5 of "<identifier>\<password>" (Windows-1250), lower-case hex.
std::string PasswordDigest(std::uint32_t aUserID, const std::string& aPassword);
bool IsPasswordDigest(const std::string& aText);
// What the table's password column holds once the password lives in the server's own store.
const std::string& MovedPasswordMarker();

}  // namespace korvi
