#pragma once
// The engine's cipher: a Blowfish variant in a chained block mode with an RC4 key stream laid
// over the chained output and a 64-bit running checksum turned into an authentication value.
// It encrypts table blocks and, on request, the messages of the pooled network transport.
//
// The cipher is not standard Blowfish: its round function reads the S-boxes by the low byte
// first and key bytes are packed little-endian. The tables and the Feistel steps are the
// published ones; TnxStandardBlowfish keeps the published form for checking exactly those.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/nxllException.h"
#include "engine/base/nxllTypes.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseCipherException, EnxBaseException)

using TnxBlowfishP = std::array<std::uint32_t, 18>;
using TnxBlowfishS = std::array<std::array<std::uint32_t, 256>, 4>;
using TnxRC4K = std::array<std::uint8_t, 256>;
// The generator's permutation in memory: the byte values held one to a 32-bit word, which the
// generator's steps read and write without the byte loads' merging (a fifth faster per byte).
using TnxRC4Perm = std::array<std::uint32_t, 256>;

// One 64-bit block: the left word, then the right one.
struct TnxBlowfishBlock {
  std::uint32_t Xl = 0;
  std::uint32_t Xr = 0;
};

// The published initial P-array and S-boxes (the hexadecimal digits of pi).
extern const TnxBlowfishP nxBlowfishInitP;
extern const TnxBlowfishS nxBlowfishInitS;

// Fills the buffer with random bytes from the operating system.
void nxGetRandomBytes(void* aBuffer, std::size_t aCount);

// Little-endian words in byte buffers. On a little-endian machine one unaligned move each: put
// byte by byte, the compiler merged the two words of a coded block into one 64-bit store built
// from its eight bytes by shifts, some 35 instructions a block in the cipher's lanes.
inline std::uint32_t nxGetLE32(const void* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
  }
}
inline void nxPutLE32(void* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    auto* b = static_cast<std::uint8_t*>(p);
    b[0] = std::uint8_t(v);
    b[1] = std::uint8_t(v >> 8);
    b[2] = std::uint8_t(v >> 16);
    b[3] = std::uint8_t(v >> 24);
  }
}

class TnxBaseCipher;

// What a cipher class offers without an instance (its class operations).
struct TnxCipherClass {
  const char* Name = "TnxBaseCipher";
  std::uint32_t BlockLength = 0;
  std::uint32_t AltPriority = 0;
  const char* KeyWrapName = "";
  std::uint32_t KeyWrapPriority = 0;
  void (*AltEncode)(void* aData, std::uint32_t aLen) = nullptr;
  void (*AltDecode)(void* aData, std::uint32_t aLen) = nullptr;
  void (*GetRandomBlock)(void* aData) = nullptr;
  bool (*SelfTest)() = nullptr;
  // The virtual constructor; nullptr for an abstract class.
  std::unique_ptr<TnxBaseCipher> (*Create)(const RawByteString& aKey) = nullptr;
  std::unique_ptr<TnxBaseCipher> (*DeriveKey)(const void* aPwd, std::uint32_t aPwdLen, const void* aSalt,
                                              std::uint32_t aSaltLen, const RawByteString& aLabel) = nullptr;
};

// ---- TnxBaseCipher ------------------------------------------------------------------------------

class TnxBaseCipher : public TnxObject {
  KORVI_NX_CLASS(TnxBaseCipher, TnxObject)
public:
  TnxBaseCipher() = default;
  TnxBaseCipher(const TnxBaseCipher&) = delete;
  TnxBaseCipher& operator=(const TnxBaseCipher&) = delete;

  // The class operations of the base (block length 0, nothing registered).
  static const TnxCipherClass& BaseCipherClass();
  virtual const TnxCipherClass& CipherClass() const { return BaseCipherClass(); }
  std::uint32_t BlockLength() const { return CipherClass().BlockLength; }

  virtual void SetKeys(const RawByteString& aKey) = 0;
  // Makes a new initialisation vector, installs it and returns it (BlockLength bytes).
  virtual void RandomIVBlock(void* aIV) = 0;
  virtual void ResetIVBlock(const void* aIV) = 0;
  // In place; aLen must be a multiple of BlockLength.
  virtual void Encode(void* aData, std::uint32_t aLen) = 0;
  virtual void Decode(void* aData, std::uint32_t aLen) = 0;
  // The authentication value of everything coded since the last initialisation vector.
  virtual void Final(void* aMac) = 0;

  // Copies aDataIn to aDataOut, then EncodeTransport on aDataOut. aRandomizer and aCookie are for
  // ciphers that use them; this family does not.
  virtual void EncodeStorage(void* aIV, std::uint32_t aRandomizer, std::vector<std::uint8_t>& aCookie,
                             const void* aDataIn, void* aDataOut, std::uint32_t aLen, void* aMac);
  // RandomIVBlock, Encode, Final.
  virtual void EncodeTransport(void* aIV, void* aData, std::uint32_t aLen, void* aMac);
  // Clears aCookie, then DecodeTransport.
  virtual bool DecodeStorage(const void* aIV, std::uint32_t aRandomizer, std::vector<std::uint8_t>& aCookie,
                             void* aData, std::uint32_t aLen, const void* aMac);
  // ResetIVBlock, Decode, Final; whether the value equals aMac.
  virtual bool DecodeTransport(const void* aIV, void* aData, std::uint32_t aLen, const void* aMac);
  virtual void EncodeKey(void* aIV, void* aData, std::uint32_t aLen, void* aMac) {
    EncodeTransport(aIV, aData, aLen, aMac);
  }
  virtual bool DecodeKey(const void* aIV, void* aData, std::uint32_t aLen, const void* aMac) {
    return DecodeTransport(aIV, aData, aLen, aMac);
  }

  TnxBaseCipher* TheCipher() { return this; }

  // Fills a buffer block by block with the class's random blocks; aLength must be a multiple of
  // the class's block length.
  static void GenerateRandom(const TnxCipherClass& aClass, void* aData, std::uint32_t aLength);

  // ---- The alternative mode: the class of highest priority serves, while it is locked it stays.
  static void AltRegister(const TnxCipherClass& aClass);
  static void AltUnregister(const TnxCipherClass& aClass);
  static void AltLock();
  static void AltUnLock();
  static void EncodeAlt(void* aData, std::uint32_t aLen);
  static void DecodeAlt(void* aData, std::uint32_t aLen);
  // The class now serving, or nullptr.
  static const TnxCipherClass* AltCurrentClass();

  // ---- The key-wrap registry: classes by algorithm name (case-insensitive) and priority.
  static const TnxCipherClass* FindKeyWrapClass(const std::string& aName);
  static const TnxCipherClass& MustFindKeyWrapClass(const std::string& aName);
  // Each name with its best class's priority, names in sorted order.
  static void GetRegisteredKeyWrapClasses(std::vector<std::pair<std::string, std::uint32_t>>& aList);
  static const TnxCipherClass* PreferredKeyWrapClass();

protected:
  // Refuses a length that is not a whole number of blocks.
  void CheckWholeBlocks(std::uint32_t aLen) const;
};

void nxRegisterKeyWrapClass(const TnxCipherClass& aClass);
void nxUnregisterKeyWrapClass(const TnxCipherClass& aClass);

// ---- TnxRC4 -------------------------------------------------------------------------------------

class TnxRC4 : public TnxObject {
  KORVI_NX_CLASS(TnxRC4, TnxObject)
public:
  TnxRC4();
  explicit TnxRC4(const RawByteString& aKey);
  TnxRC4(const void* aKey, std::uint32_t aKeyLen);
  ~TnxRC4() override;
  TnxRC4(const TnxRC4&) = delete;
  TnxRC4& operator=(const TnxRC4&) = delete;

  void SetKeys(const RawByteString& aKey);
  // The published key schedule from the identity; no key leaves the identity permutation.
  void SetKeys(const void* aKey, std::uint32_t aKeyLen);
  // Runs the key schedule with aInitCode over the keyed permutation.
  void Reset(const TnxRC4K& aInitCode);
  // The next four output bytes, the first in bits 0 to 7.
  std::uint32_t KeyStream();
  // Stirs data into the permutation (aLen a power of two up to 256); the indices stay.
  void Mix(const void* aData, std::uint32_t aLen);
  // Xors the buffer with the key stream, byte by byte.
  void Crypt(void* aData, std::size_t aLen);
  // The next aCount words of KeyStream at once.
  void KeyStreamWords(std::uint32_t* aOut, std::size_t aCount);

  const TnxRC4Perm& State() const { return rcK; }

private:
  // The block cipher draws its stream word by word inside its own loops, with the indices held
  // in registers (TRC4Run in the source).
  friend class TnxBlowFishRC4;

  TnxRC4Perm rcK{};
  TnxRC4Perm rcOrgK{};
  std::uint32_t rcI = 0;  // 0 to 255
  std::uint32_t rcJ = 0;
};

// ---- The published Blowfish, kept to check the tables and the Feistel steps ------------------------

class TnxStandardBlowfish {
public:
  // Key bytes packed big-endian, any length from 1 byte.
  explicit TnxStandardBlowfish(const void* aKey, std::size_t aKeyLen);
  ~TnxStandardBlowfish();
  void EncryptBlock(std::uint32_t& L, std::uint32_t& R) const;
  void DecryptBlock(std::uint32_t& L, std::uint32_t& R) const;
  // An 8-byte block in the published byte order (big-endian words).
  void EncryptECB(std::uint8_t* aBlock) const;
  void DecryptECB(std::uint8_t* aBlock) const;

private:
  TnxBlowfishP P;
  TnxBlowfishS S;
};

// ---- TnxBlowFishRC4 -----------------------------------------------------------------------------

class TnxBlowFishRC4 : public TnxBaseCipher {
  KORVI_NX_CLASS(TnxBlowFishRC4, TnxBaseCipher)
public:
  explicit TnxBlowFishRC4(const RawByteString& aKey);
  ~TnxBlowFishRC4() override;

  static const TnxCipherClass& Class();
  const TnxCipherClass& CipherClass() const override { return Class(); }

  void SetKeys(const RawByteString& aKey) override;
  void RandomIVBlock(void* aIV) override;
  void ResetIVBlock(const void* aIV) override;
  void Encode(void* aData, std::uint32_t aLen) override;
  void Decode(void* aData, std::uint32_t aLen) override;
  void Final(void* aMac) override;

  // Encode of aCount buffers of aLen bytes each, buffer k by cipher k, four side by side: the
  // output and every cipher's state after it are those of aCiphers[k]->Encode(aData[k], aLen).
  // A buffer's blocks are chained, so only separate buffers can share the block function's
  // rounds. The ciphers must be distinct; their keys may differ (each lane then reads its own
  // cipher's tables), as the blocks of several files of one commit do.
  static void EncodeSideBySide(TnxBlowFishRC4* const* aCiphers, std::uint8_t* const* aData, std::uint32_t aCount,
                               std::uint32_t aLen);
  // Decode of aCount buffers of aLen bytes each, buffer k by cipher k, side by side: the output
  // and every cipher's state after it are those of aCiphers[k]->Decode(aData[k], aLen). Each
  // buffer's key stream is its own chain of byte steps; several chains drawn in turn overlap
  // where one alone waits, and their blocks share the block function's rounds. The ciphers must
  // be distinct; ciphers of different keys are decoded one at a time. The engine's block reads
  // decode one block after the other instead: one block's decode already keeps eight of its
  // pieces side by side, and two blocks together took more time than one after the other.
  static void DecodeSideBySide(TnxBlowFishRC4* const* aCiphers, std::uint8_t* const* aData, std::uint32_t aCount,
                               std::uint32_t aLen);

  void RandomIV(std::uint32_t& IVl, std::uint32_t& IVr);
  void ResetIV(std::uint32_t IVl, std::uint32_t IVr);

  // The variant's block function (low-byte S-box indexing).
  void BlockEncrypt(std::uint32_t& L, std::uint32_t& R) const;
  void BlockDecrypt(std::uint32_t& L, std::uint32_t& R) const;

  // 8 random bytes.
  static void GetRandom64(void* aData);
  // A new cipher keyed with a 48-byte key absorbed from salt, label and password.
  static std::unique_ptr<TnxBaseCipher> DeriveKey(const void* aPwd, std::uint32_t aPwdLen, const void* aSalt,
                                                  std::uint32_t aSaltLen, const RawByteString& aLabel);
  // The alternative mode over the process-wide random cipher's tables; aLen a multiple of 256.
  static void AltEncode(void* aData, std::uint32_t aLen);
  static void AltDecode(void* aData, std::uint32_t aLen);
  // The process-wide random cipher, keyed once from operating-system random bytes.
  static TnxBlowFishRC4& RandomCipher();
  // Frees the random cipher (a later use makes a new one).
  static void FreeRandomCipher();

  const RawByteString& Key() const { return bfKey; }
  const TnxBlowfishP& PArray() const { return bfP; }
  const TnxRC4& RC4() const { return *bfRC4; }
  bool MustReset() const { return bfMustReset; }

private:
  void InitTables();
  void ExpandKey();
  void InitStream(std::uint32_t IVl, std::uint32_t IVr);
  // How many of the aCount ciphers from aCiphers[0] on, at most aMax, are keyed as the first: a
  // group that can go side by side through the first one's tables.
  static std::uint32_t KeyedAlike(TnxBlowFishRC4* const* aCiphers, std::uint32_t aCount, std::uint32_t aMax);
  // The running state of N ciphers (generator, chaining values, checksum) into a side-by-side
  // loop's locals, and back into the ciphers after it.
  template <int N, class TRun>
  static void LoadLanes(TnxBlowFishRC4* const* aCiphers, TRun* aKs, std::uint32_t* aIVl, std::uint32_t* aIVr,
                        std::uint32_t* aChkL, std::uint32_t* aChkR);
  template <int N, class TRun>
  static void StoreLanes(TnxBlowFishRC4* const* aCiphers, const TRun* aKs, const std::uint32_t* aIVl,
                         const std::uint32_t* aIVr, const std::uint32_t* aChkL, const std::uint32_t* aChkR);
  template <int N, bool Alike>
  static void EncodeLanes(TnxBlowFishRC4* const* aCiphers, std::uint8_t* const* aData, std::uint32_t aLen);
  // EncodeLanes of N ciphers, through the shared tables when all are keyed alike.
  template <int N>
  static void EncodeGroup(TnxBlowFishRC4* const* aCiphers, std::uint8_t* const* aData, std::uint32_t aLen);
  template <int N>
  static void DecodeLanes(TnxBlowFishRC4* const* aCiphers, std::uint8_t* const* aData, std::uint32_t aLen);
  void Encrypt256(std::uint8_t* aBlock) const;
  void Decrypt256(std::uint8_t* aBlock) const;

  RawByteString bfKey;
  TnxBlowfishP bfP{};
  TnxBlowfishS bfS{};
  std::unique_ptr<TnxRC4> bfRC4;
  TnxBlowfishBlock bfChk;
  TnxBlowfishBlock bfKSF;
  bool bfMustReset = false;
  std::uint32_t bfIVl = 0;
  std::uint32_t bfIVr = 0;
};

// Registers the Blowfish/RC4 cipher for the alternative mode and the key wrap (once).
void nxRegisterBlowFishRC4Cipher();
// Takes it out of both registries again and frees the random cipher.
void nxUnregisterBlowFishRC4Cipher();

}  // namespace korvi
