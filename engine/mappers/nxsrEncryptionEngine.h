#pragma once
// Encryption engines of table files. The dictionary names an engine; the storage layer asks the
// registry for it when a file is created or opened, handing it the session's passwords and the
// engine's 48-byte area of the file header. Every block but the header block then passes through
// the engine: the block is encrypted whole and its last 16 bytes hold the initialisation vector
// and the authentication value. The header area keeps the table's random block key, wrapped
// under the password (or, for a table without one, under the engine's fixed pass phrase).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllException.h"
#include "engine/base/nxllSync.h"
#include "engine/base/nxllTypes.h"
#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/mappers/nxllCipher.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseEncryptionEngineException, EnxBaseException)
KORVI_NX_EXCEPTION(EnxBlowfishRC4EncryptionEngineException, EnxBaseEncryptionEngineException)

// The passwords a session holds (UTF-8).
using TnxUnicodeStrings = std::vector<std::string>;
using PnxByteArray = std::uint8_t*;

// Bytes of the engine's area in the file header and at the end of every encrypted block.
constexpr std::uint32_t nxBlowfishRC4HeaderSpace = 48;
constexpr std::uint32_t nxBlowfishRC4BlockSpace = 16;

class TnxBaseEncryptionEngine;

using TnxEncryptionEngineCreate = TnxErrorCode (*)(const std::string& aName, const TnxUnicodeStrings& aPasswords,
                                                   PnxByteArray aHeader, bool aCreating, bool aForServer,
                                                   std::unique_ptr<TnxBaseEncryptionEngine>& aEngine);

// What an engine class offers without an instance.
struct TnxEncryptionEngineClass {
  const char* Name = "TnxBaseEncryptionEngine";
  std::uint32_t (*ReservedSpacePerBlock)(TnxBlockSize aBlockSize) = nullptr;  // nullptr: 0
  std::uint32_t ReservedHeaderSpace = 0;
  std::uint32_t ChecksumSize = 0;
  // Creates the engine; 0 or an error code with the detail left as the thread's last message.
  TnxEncryptionEngineCreate CreateInstance = nullptr;
};

class TnxBaseEncryptionEngine : public TnxObject {
  KORVI_NX_CLASS(TnxBaseEncryptionEngine, TnxObject)
public:
  TnxBaseEncryptionEngine() = default;
  TnxBaseEncryptionEngine(const TnxBaseEncryptionEngine&) = delete;
  TnxBaseEncryptionEngine& operator=(const TnxBaseEncryptionEngine&) = delete;

  static const TnxEncryptionEngineClass& BaseEngineClass();
  virtual const TnxEncryptionEngineClass& EngineClass() const { return BaseEngineClass(); }

  // aBlockOut receives the coded copy of aBlockIn.
  virtual void CodeBlock(const void* aBlockIn, void* aBlockOut, std::uint32_t aBlockLen, std::uint32_t aRandomizer) = 0;
  // In place; a block that does not authenticate raises 8962.
  virtual void DecodeBlock(void* aBlock, std::uint32_t aBlockLen, std::uint32_t aRandomizer) = 0;

  // CodeBlock with the block number times the block length as randomizer; cookie and checksum
  // are for engines that keep them (this family keeps none).
  virtual void CodeBlockEx(const void* aBlockIn, void* aBlockOut, std::uint32_t aBlockLen, std::uint32_t aRandomizer,
                           std::vector<std::uint8_t>& aCookie, std::vector<std::uint8_t>& aChecksum);
  // CodeBlockEx of aCount blocks (block k from aBlocksIn[k] into aBlocksOut[k], numbered
  // aBlockNumbers[k], with the cookie *aCookies[k]) in one call, as a flush writes a run of
  // blocks: each coded block is what CodeBlockEx would make of it. The base codes them one by
  // one; an engine whose blocks are independent may code several side by side.
  virtual void CodeBlocksEx(std::uint32_t aCount, const void* const* aBlocksIn, void* const* aBlocksOut,
                            std::uint32_t aBlockLen, const std::uint32_t* aBlockNumbers,
                            std::vector<std::uint8_t>* const* aCookies, std::vector<std::uint8_t>& aChecksum);
  // The blocks of several files coded in one call, as a commit that changed several files writes
  // them: block k from aBlocksIn[k] into aBlocksOut[k] by aEngines[k], aBlockLens[k] bytes,
  // numbered aBlockNumbers[k], with the cookie *aCookies[k] and its file's checksum
  // *aChecksums[k]. Each coded block is what its engine's CodeBlockEx makes of it. Blocks of the
  // Blowfish/RC4 family of one length go through the cipher side by side whatever their files'
  // keys (one block alone waits on every table read of its rounds); others through their engine.
  static void CodeBlocksOfFiles(std::uint32_t aCount, TnxBaseEncryptionEngine* const* aEngines,
                                const void* const* aBlocksIn, void* const* aBlocksOut, const std::uint32_t* aBlockLens,
                                const std::uint32_t* aBlockNumbers, std::vector<std::uint8_t>* const* aCookies,
                                std::vector<std::uint8_t>* const* aChecksums);
  // Clears the cookie, then DecodeBlock.
  virtual void DecodeBlockEx(void* aBlock, std::uint32_t aBlockLen, std::uint32_t aRandomizer,
                             std::vector<std::uint8_t>& aCookie);
  // DecodeBlockEx of aCount blocks read together (block k in aBlocks[k], numbered
  // aBlockNumbers[k], with the cookie *aCookies[k]), each decoded as DecodeBlockEx decodes it
  // alone. A block that does not authenticate (or cannot be decoded) raises nothing here:
  // aAuthentic[k] says which ones did, and the caller decides what a failed one means. The base
  // decodes them one by one; an engine whose blocks are independent may decode several side by
  // side.
  virtual void DecodeBlocksEx(std::uint32_t aCount, void* const* aBlocks, std::uint32_t aBlockLen,
                              const std::uint32_t* aBlockNumbers, std::vector<std::uint8_t>* const* aCookies,
                              bool* aAuthentic);
  virtual void UpdateHeaderChecksum(void* aBlock, std::uint32_t aBlockLen) {}
  virtual void VerifyHeaderChecksum(void* aBlock, std::uint32_t aBlockLen) {}
  // 0 when a session holding these passwords may use the open file; 10015 otherwise.
  virtual TnxErrorCode AuthenticatePassword(const TnxUnicodeStrings& aPasswords) { return 0; }
  // The password that opened the file; empty when none was needed.
  virtual std::string ExtractPassword() { return std::string(); }
  // The base cannot: 12289 "%s not supported by %s".
  virtual void ChangePassword(PnxByteArray aHeader, const std::string& aNewPassword);

  // ---- Registry: one for table engines, one for the server's own files (aForServer) ------------
  // Names compare without regard to case; under one name the class of highest priority serves,
  // priorities ordered as unsigned 32-bit numbers (a negative one ranks highest).
  static void Register(const TnxEncryptionEngineClass& aClass, const std::string& aName, bool aForServer,
                       std::int32_t aPriority);
  static void Unregister(const TnxEncryptionEngineClass& aClass);
  static bool HasEngine(const std::string& aName, bool aForServer);
  // An empty entry (no encryption) first, then the registered names in sorted order.
  static void GetRegisteredEngines(std::vector<std::string>& aList, bool aForServer);
  static TnxErrorCode CreateEngine(const std::string& aName, const TnxUnicodeStrings& aPasswords, PnxByteArray aHeader,
                                   bool aCreating, bool aForServer, std::unique_ptr<TnxBaseEncryptionEngine>& aEngine);
  // 0 for an empty name; an unknown name raises 15503.
  static std::uint32_t ReservedHeaderSpace(const std::string& aEngine, bool aForServer);
  static std::uint32_t ReservedSpacePerBlock(const std::string& aEngine, bool aForServer, TnxBlockSize aBlockSize);
};

// ---- Blowfish/RC4 engines -----------------------------------------------------------------------

class TnxBlowfishRC4EncryptionEngine;

// A block cipher of an engine's cache, keyed with the engine's block key.
class TnxOwnedBlowFishRC4 : public TnxBlowFishRC4 {
  KORVI_NX_CLASS(TnxOwnedBlowFishRC4, TnxBlowFishRC4)
public:
  explicit TnxOwnedBlowFishRC4(TnxBlowfishRC4EncryptionEngine& aOwner);
  // Back onto the owner's cache.
  void Recycle();

private:
  TnxBlowfishRC4EncryptionEngine* obfOwner;
};

class TnxBlowfishRC4EncryptionEngine : public TnxBaseEncryptionEngine {
  KORVI_NX_CLASS(TnxBlowfishRC4EncryptionEngine, TnxBaseEncryptionEngine)
public:
  ~TnxBlowfishRC4EncryptionEngine() override;

  void CodeBlock(const void* aBlockIn, void* aBlockOut, std::uint32_t aBlockLen, std::uint32_t aRandomizer) override;
  void DecodeBlock(void* aBlock, std::uint32_t aBlockLen, std::uint32_t aRandomizer) override;
  // Pairs of blocks through the cipher's side-by-side decoding, each with its own vector.
  void DecodeBlocksEx(std::uint32_t aCount, void* const* aBlocks, std::uint32_t aBlockLen,
                      const std::uint32_t* aBlockNumbers, std::vector<std::uint8_t>* const* aCookies,
                      bool* aAuthentic) override;
  // Four blocks at a time through the cipher's side-by-side coding, each with its own vector.
  void CodeBlocksEx(std::uint32_t aCount, const void* const* aBlocksIn, void* const* aBlocksOut, std::uint32_t aBlockLen,
                    const std::uint32_t* aBlockNumbers, std::vector<std::uint8_t>* const* aCookies,
                    std::vector<std::uint8_t>& aChecksum) override;
  // CodeBlocksEx of blocks of several engines of the family (block k by aEngines[k], each with its
  // own block key), all of aBlockLen bytes, side by side as blocks of one engine go.
  static void CodeBlocksOfEngines(std::uint32_t aCount, TnxBlowfishRC4EncryptionEngine* const* aEngines,
                                  const void* const* aBlocksIn, void* const* aBlocksOut, std::uint32_t aBlockLen);
  TnxErrorCode AuthenticatePassword(const TnxUnicodeStrings& aPasswords) override;
  std::string ExtractPassword() override;
  void ChangePassword(PnxByteArray aHeader, const std::string& aNewPassword) override;

  // The engine's fixed pass phrase (a setting, see nxSetEncryptionPassPhrase).
  virtual AnsiString beeDefaultPassPhrase() const = 0;

  // The creation steps shared by the family: keys from the passwords or the pass phrase.
  static TnxErrorCode CreateFamilyInstance(std::unique_ptr<TnxBlowfishRC4EncryptionEngine> aNew,
                                           const TnxUnicodeStrings& aPasswords, PnxByteArray aHeader, bool aCreating,
                                           std::unique_ptr<TnxBaseEncryptionEngine>& aEngine);
  static std::uint32_t FamilyReservedSpacePerBlock(TnxBlockSize aBlockSize) { return nxBlowfishRC4BlockSpace; }

  const AnsiString& DerivedKey() const { return beeDerivedKey; }
  const AnsiString& UsedKey() const { return beeUsedKey; }
  const AnsiString& BlowfishKey() const { return beeBlowfishKey; }
  // Ciphers waiting in the cache.
  std::int32_t CachedCiphers() const { return beeBlowfishCache.Count(); }

protected:
  TnxBlowfishRC4EncryptionEngine() = default;

private:
  friend class TnxOwnedBlowFishRC4;
  void beeInitHeader(PnxByteArray aHeader, const AnsiString& aKeyText);
  bool beeCheckHeader(PnxByteArray aHeader, const AnsiString& aKeyText);
  TnxOwnedBlowFishRC4* beeGetCipher();
  // Codes aCount blocks of aBlockLen bytes, block k with a cipher of aEngineOf(k).
  template <class TEngineOf>
  static void CodeRun(std::uint32_t aCount, TEngineOf aEngineOf, const void* const* aBlocksIn, void* const* aBlocksOut,
                      std::uint32_t aBlockLen);
  void beeClearCipherCache();

  AnsiString beeDerivedKey;
  AnsiString beeUsedKey;
  TnxThreadSafeStack beeBlowfishCache;
  AnsiString beeBlowfishKey;
};

// "nx1xDefault" for tables and for the server.
class TnxUserBlowfishRC4EncryptionEngine : public TnxBlowfishRC4EncryptionEngine {
  KORVI_NX_CLASS(TnxUserBlowfishRC4EncryptionEngine, TnxBlowfishRC4EncryptionEngine)
public:
  static const TnxEncryptionEngineClass& Class();
  const TnxEncryptionEngineClass& EngineClass() const override { return Class(); }
  AnsiString beeDefaultPassPhrase() const override;
};

class TnxServerBlowfishRC4EncryptionEngine : public TnxBlowfishRC4EncryptionEngine {
  KORVI_NX_CLASS(TnxServerBlowfishRC4EncryptionEngine, TnxBlowfishRC4EncryptionEngine)
public:
  static const TnxEncryptionEngineClass& Class();
  const TnxEncryptionEngineClass& EngineClass() const override { return Class(); }
  AnsiString beeDefaultPassPhrase() const override;
};

// The class record of a member of the Blowfish/RC4 family (16 bytes per block, 48 in the header).
TnxEncryptionEngineClass nxBlowfishRC4EngineClass(const char* aName, TnxEncryptionEngineCreate aCreate);

// Creates a member of the family; any failure becomes an error code.
template <class E>
TnxErrorCode nxCreateBlowfishRC4Engine(const std::string&, const TnxUnicodeStrings& aPasswords, PnxByteArray aHeader,
                                       bool aCreating, bool, std::unique_ptr<TnxBaseEncryptionEngine>& aEngine) {
  aEngine.reset();
  try {
    return TnxBlowfishRC4EncryptionEngine::CreateFamilyInstance(std::make_unique<E>(), aPasswords, aHeader, aCreating,
                                                                aEngine);
  } catch (...) {
    return nxConvertCurrentException();
  }
}

// ---- The fixed pass phrases: settings of the engine ----------------------------------------------
// Each engine class has its own 64-byte default; tables encrypted without a password open in
// another installation only when both use the same phrase, so an administrator changes one only
// for all installations that share files.

// The phrase in force for an engine class ("TnxQeldUserEncryptionEngine", ...).
AnsiString nxEncryptionPassPhrase(const std::string& aEngineClassName);
// The built-in default of an engine class; empty for an unknown class.
AnsiString nxDefaultEncryptionPassPhrase(const std::string& aEngineClassName);
// Sets the phrase of an engine class; an empty phrase restores the default. An unknown class
// name is refused with 9986.
void nxSetEncryptionPassPhrase(const std::string& aEngineClassName, const AnsiString& aPhrase);

// Registers the four engines of the system ("nx1xDefault" and "Qeld", for tables and the server);
// the registry does it itself on first use. The second takes them out again.
void nxRegisterStandardEncryptionEngines();
void nxUnregisterStandardEncryptionEngines();

}  // namespace korvi
