#pragma once
// The text and stream cipher with which passwords and similar values are kept in configuration
// text, and the store of the map imagery service's API key.
//
// The cipher is Blowfish in 8-bit cipher feedback (CFB-8). The key is the key text's bytes in the
// system ANSI code page (Windows-1250), 1 to 56 of them, used whole; the starting register is the
// Blowfish encipherment of eight zero bytes under that key. For each byte the register is
// enciphered, the byte is XORed with the first byte of the result, and the register is shifted
// left by one byte taking in the cipher byte. Enciphered texts are kept as one-line Base64.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvi {

class TStream;

// Longest key in bytes (448 bits).
constexpr std::size_t BlowfishMaxKeySize = 56;
// Streams are processed in blocks of this many bytes.
constexpr std::size_t CipherStreamBlockSize = 32768;

using TBlowfishBlock = std::array<std::uint8_t, 8>;

// One Blowfish CFB-8 cipher state: the key schedule and the feedback register. The register runs
// on from call to call, so a message may be processed in pieces of any size.
class TBlowfishCfb8 {
public:
  // Key: the raw key bytes; raises on an empty key or one longer than 56 bytes.
  explicit TBlowfishCfb8(const std::string& KeyBytes);
  ~TBlowfishCfb8();
  TBlowfishCfb8(const TBlowfishCfb8&) = delete;
  TBlowfishCfb8& operator=(const TBlowfishCfb8&) = delete;

  void Encrypt(std::uint8_t* Data, std::size_t Count);
  void Decrypt(std::uint8_t* Data, std::size_t Count);
  // Back to the starting register.
  void Reset();

  // The Blowfish block function (electronic code book, one block) under this key.
  TBlowfishBlock EncryptBlock(const TBlowfishBlock& Plain) const;
  TBlowfishBlock DecryptBlock(const TBlowfishBlock& Cipher) const;

private:
  struct TKeySchedule;
  std::unique_ptr<TKeySchedule> FKey;
  TBlowfishBlock FInitVector{};
  TBlowfishBlock FRegister{};
};

// The key bytes of a key text (Windows-1250), checked: raises "TDCP_blowfish: Klíč je příliš
// dlouhý" above 56 bytes and "TDCP_blowfish: Klíč je prázdný" for no bytes.
std::string CipherKeyBytes(const std::string& Key);

// Empty Text gives empty text; otherwise Text's ANSI bytes enciphered, as Base64 text.
std::string EncryptText(const std::string& Key, const std::string& Text);
// Empty Text gives empty text; otherwise the Base64 text deciphered and read as ANSI text.
// A text that is not Base64 raises EConvertError.
std::string DecryptText(const std::string& Key, const std::string& Text);
// En- or decipher a stream in place from its position to its end, in blocks of 32 768 bytes with
// one cipher state, so the result is that of processing the whole rest at once. The stream ends
// positioned at its end.
void EncryptStream(const std::string& Key, TStream& Stream);
void DecryptStream(const std::string& Key, TStream& Stream);

// The map imagery service's API key, kept as key values of the application server (through the
// registered client, CurrentAscKeyValues). The key is a secret: it is stored enciphered, shown
// only masked (MaskMapApiKey), and never written to the log.
enum TMapApiKeyMode : int {
  akmNone = 0,     // no key
  akmCommon = 1,   // the key common to the application server's installation
  akmOwn = 2,      // this installation's own key
  akmDefault = 3,  // the installation's default key, set by an administrator (empty until set)
};

// The stored mode ("<installation>\ApiKeyMode"); 0 without a client or for a value that is not a
// number.
int GetMapApiKeyMode();
// Stores the mode. False, and logged, when it is not stored (no client, or the client failed).
bool SetMapApiKeyMode(int Mode);
// The stored key of the scope (own or common), checked against the server installation (and, for
// the own key, the installation name); empty when missing, of a wrong form or without a client.
std::string ReadMapApiKey(bool Own);
// Stores the key of the scope, enciphered. False, and logged without the key, when it is not
// stored (no client, a key with "|", or the client failed).
bool WriteMapApiKey(bool Own, const std::string& Key);
// The installation's default key ("<server installation>\ApiKeyDefault"), stored like the common
// key; empty until an administrator sets it.
std::string ReadMapApiDefaultKey();
// Stores it like WriteMapApiKey, with the same answer.
bool WriteMapApiDefaultKey(const std::string& Key);
// The key to use, by the mode: 0 empty, 1 the common key, 2 the own key, 3 the default key; any
// other mode, or no client, empty. Never raises.
std::string GetMapApiKey();
// The key as it may be shown: its first four characters and one "*" for each further character;
// a key of eight characters or fewer is all "*".
std::string MaskMapApiKey(const std::string& Key);

}  // namespace korvi
