#include "engine/mappers/nxsrEncryptionEngine.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/base/nxllConvertException.h"
#include "engine/base/nxllUtils.h"
#include "engine/mappers/nxQeldEncryptionEngine.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr TnxErrorCode DBIERR_INVALIDPASSWORD = 10015;
constexpr TnxErrorCode DBIERR_FILECORRUPT = 8962;

// Passwords are kept and compared in the stored 8-bit code page.
AnsiString ToAnsi(const std::string& aText) { return Utf8ToCp1250(aText); }

template <class T>
void Wipe(T& aText) {
  std::fill(aText.begin(), aText.end(), '\0');
}

}  // namespace

// ---- TnxBaseEncryptionEngine --------------------------------------------------------------------

const TnxEncryptionEngineClass& TnxBaseEncryptionEngine::BaseEngineClass() {
  static const TnxEncryptionEngineClass c{};
  return c;
}

void TnxBaseEncryptionEngine::CodeBlockEx(const void* aBlockIn, void* aBlockOut, std::uint32_t aBlockLen,
                                          std::uint32_t aRandomizer, std::vector<std::uint8_t>&,
                                          std::vector<std::uint8_t>&) {
  CodeBlock(aBlockIn, aBlockOut, aBlockLen, aRandomizer * aBlockLen);
}

void TnxBaseEncryptionEngine::CodeBlocksEx(std::uint32_t aCount, const void* const* aBlocksIn,
                                           void* const* aBlocksOut, std::uint32_t aBlockLen,
                                           const std::uint32_t* aBlockNumbers,
                                           std::vector<std::uint8_t>* const* aCookies,
                                           std::vector<std::uint8_t>& aChecksum) {
  for (std::uint32_t k = 0; k < aCount; ++k)
    CodeBlockEx(aBlocksIn[k], aBlocksOut[k], aBlockLen, aBlockNumbers[k], *aCookies[k], aChecksum);
}

void TnxBaseEncryptionEngine::CodeBlocksOfFiles(std::uint32_t aCount, TnxBaseEncryptionEngine* const* aEngines,
                                                const void* const* aBlocksIn, void* const* aBlocksOut,
                                                const std::uint32_t* aBlockLens, const std::uint32_t* aBlockNumbers,
                                                std::vector<std::uint8_t>* const* aCookies,
                                                std::vector<std::uint8_t>* const* aChecksums) {
  // The family's blocks by length (a stable order, so that equal lengths keep their order), the
  // others through their own engine.
  std::vector<std::uint32_t> family;
  family.reserve(aCount);
  for (std::uint32_t k = 0; k < aCount; ++k) {
    if (dynamic_cast<TnxBlowfishRC4EncryptionEngine*>(aEngines[k]))
      family.push_back(k);
    else
      aEngines[k]->CodeBlockEx(aBlocksIn[k], aBlocksOut[k], aBlockLens[k], aBlockNumbers[k], *aCookies[k],
                               *aChecksums[k]);
  }
  std::stable_sort(family.begin(), family.end(),
                   [aBlockLens](std::uint32_t a, std::uint32_t b) { return aBlockLens[a] < aBlockLens[b]; });
  std::vector<TnxBlowfishRC4EncryptionEngine*> engines;
  std::vector<const void*> in;
  std::vector<void*> out;
  for (std::size_t i = 0; i < family.size();) {
    std::size_t j = i;
    engines.clear();
    in.clear();
    out.clear();
    for (; j < family.size() && aBlockLens[family[j]] == aBlockLens[family[i]]; ++j) {
      const std::uint32_t k = family[j];
      engines.push_back(static_cast<TnxBlowfishRC4EncryptionEngine*>(aEngines[k]));
      in.push_back(aBlocksIn[k]);
      out.push_back(aBlocksOut[k]);
    }
    TnxBlowfishRC4EncryptionEngine::CodeBlocksOfEngines(static_cast<std::uint32_t>(engines.size()), engines.data(),
                                                        in.data(), out.data(), aBlockLens[family[i]]);
    i = j;
  }
}

void TnxBaseEncryptionEngine::DecodeBlockEx(void* aBlock, std::uint32_t aBlockLen, std::uint32_t aRandomizer,
                                            std::vector<std::uint8_t>& aCookie) {
  std::fill(aCookie.begin(), aCookie.end(), 0);
  DecodeBlock(aBlock, aBlockLen, aRandomizer * aBlockLen);
}

void TnxBaseEncryptionEngine::DecodeBlocksEx(std::uint32_t aCount, void* const* aBlocks, std::uint32_t aBlockLen,
                                             const std::uint32_t* aBlockNumbers,
                                             std::vector<std::uint8_t>* const* aCookies, bool* aAuthentic) {
  for (std::uint32_t k = 0; k < aCount; ++k) {
    try {
      DecodeBlockEx(aBlocks[k], aBlockLen, aBlockNumbers[k], *aCookies[k]);
      aAuthentic[k] = true;
    } catch (const EnxBaseException&) {
      aAuthentic[k] = false;
    }
  }
}

void TnxBaseEncryptionEngine::ChangePassword(PnxByteArray, const std::string&) {
  throw EnxBaseEncryptionEngineException(DBIERR_NOTSUPPORTED, std::string("%s not supported by %s"),
                                         TVarRecs{"ChangePassword", ClassName()});
}

// ---- Registry -----------------------------------------------------------------------------------

namespace {

struct TRegEntry {
  std::uint32_t Priority;  // the signed priority read as unsigned
  const TnxEncryptionEngineClass* Class;
};

struct TRegName {
  std::string Name;
  std::vector<TRegEntry> Classes;  // ascending priority; the last serves
};

struct TEngineRegistries {
  std::vector<TRegName> Tables;
  std::vector<TRegName> Server;
  std::vector<TRegName>& Of(bool aForServer) { return aForServer ? Server : Tables; }
};

TEngineRegistries& RegistryStorage() {
  static TEngineRegistries r;
  return r;
}

bool& StandardRegistered() {
  static bool b = false;
  return b;
}

// The registries are filled on first use with the system's engines.
TEngineRegistries& Registries() {
  static std::once_flag once;
  std::call_once(once, [] { nxRegisterStandardEncryptionEngines(); });
  return RegistryStorage();
}

std::vector<TRegName>::iterator FindName(std::vector<TRegName>& aList, const std::string& aName) {
  auto it = std::lower_bound(aList.begin(), aList.end(), aName,
                             [](const TRegName& e, const std::string& n) { return CompareText(e.Name, n) < 0; });
  return it != aList.end() && CompareText(it->Name, aName) == 0 ? it : aList.end();
}

const TnxEncryptionEngineClass* FindClass(const std::string& aName, bool aForServer) {
  auto& list = Registries().Of(aForServer);
  auto it = FindName(list, aName);
  if (it == list.end() || it->Classes.empty()) return nullptr;
  return it->Classes.back().Class;
}

std::string UnknownEngineMessage(const std::string& aName) { return "Unknown encryption engine: \"" + aName + "\""; }

const TnxEncryptionEngineClass& MustFindClassEncryptionEngine(const std::string& aName, bool aForServer) {
  const TnxEncryptionEngineClass* c = FindClass(aName, aForServer);
  if (!c) throw EnxBaseEncryptionEngineException(DBIERR_NX_SUBENGINENOTSUPPORTED, UnknownEngineMessage(aName));
  return *c;
}

}  // namespace

void TnxBaseEncryptionEngine::Register(const TnxEncryptionEngineClass& aClass, const std::string& aName,
                                       bool aForServer, std::int32_t aPriority) {
  auto& list = RegistryStorage().Of(aForServer);
  auto it = FindName(list, aName);
  if (it == list.end()) {
    auto pos = std::lower_bound(list.begin(), list.end(), aName,
                                [](const TRegName& e, const std::string& n) { return CompareText(e.Name, n) < 0; });
    it = list.insert(pos, TRegName{aName, {}});
  }
  const auto prio = static_cast<std::uint32_t>(aPriority);
  for (const TRegEntry& e : it->Classes)
    if (e.Priority == prio)
      throw EnxBaseEncryptionEngineException(
          std::string("An encryption engine is already registered as %s with priority %d"),
          TVarRecs{aName, static_cast<std::int64_t>(aPriority)});
  auto pos = std::lower_bound(it->Classes.begin(), it->Classes.end(), prio,
                              [](const TRegEntry& e, std::uint32_t p) { return e.Priority < p; });
  it->Classes.insert(pos, TRegEntry{prio, &aClass});
}

void TnxBaseEncryptionEngine::Unregister(const TnxEncryptionEngineClass& aClass) {
  for (bool server : {false, true}) {
    auto& list = RegistryStorage().Of(server);
    for (auto it = list.begin(); it != list.end();) {
      auto& c = it->Classes;
      c.erase(std::remove_if(c.begin(), c.end(), [&](const TRegEntry& e) { return e.Class == &aClass; }), c.end());
      it = c.empty() ? list.erase(it) : it + 1;
    }
  }
}

bool TnxBaseEncryptionEngine::HasEngine(const std::string& aName, bool aForServer) {
  return FindClass(aName, aForServer) != nullptr;
}

void TnxBaseEncryptionEngine::GetRegisteredEngines(std::vector<std::string>& aList, bool aForServer) {
  aList.clear();
  aList.emplace_back();
  for (const TRegName& e : Registries().Of(aForServer))
    if (!e.Classes.empty()) aList.push_back(e.Name);
}

TnxErrorCode TnxBaseEncryptionEngine::CreateEngine(const std::string& aName, const TnxUnicodeStrings& aPasswords,
                                                   PnxByteArray aHeader, bool aCreating, bool aForServer,
                                                   std::unique_ptr<TnxBaseEncryptionEngine>& aEngine) {
  aEngine.reset();
  const TnxEncryptionEngineClass* c = FindClass(aName, aForServer);
  if (!c || !c->CreateInstance)
    return EnxBaseException::nxSetMessage(DBIERR_NX_SUBENGINENOTSUPPORTED, UnknownEngineMessage(aName));
  return c->CreateInstance(aName, aPasswords, aHeader, aCreating, aForServer, aEngine);
}

std::uint32_t TnxBaseEncryptionEngine::ReservedHeaderSpace(const std::string& aEngine, bool aForServer) {
  if (aEngine.empty()) return 0;
  const TnxEncryptionEngineClass& c = MustFindClassEncryptionEngine(aEngine, aForServer);
  return c.ReservedHeaderSpace + c.ChecksumSize;
}

std::uint32_t TnxBaseEncryptionEngine::ReservedSpacePerBlock(const std::string& aEngine, bool aForServer,
                                                             TnxBlockSize aBlockSize) {
  const TnxEncryptionEngineClass& c = MustFindClassEncryptionEngine(aEngine, aForServer);
  return c.ReservedSpacePerBlock ? c.ReservedSpacePerBlock(aBlockSize) : 0;
}

// ---- TnxOwnedBlowFishRC4 ------------------------------------------------------------------------

TnxOwnedBlowFishRC4::TnxOwnedBlowFishRC4(TnxBlowfishRC4EncryptionEngine& aOwner)
    : TnxBlowFishRC4(aOwner.beeBlowfishKey), obfOwner(&aOwner) {}

void TnxOwnedBlowFishRC4::Recycle() { obfOwner->beeBlowfishCache.Push(this); }

// ---- TnxBlowfishRC4EncryptionEngine -------------------------------------------------------------

namespace {

// Takes a cipher from the cache for one block operation and gives it back, also on failure.
class TCipherLease {
public:
  explicit TCipherLease(TnxOwnedBlowFishRC4* aCipher) : FCipher(aCipher) {}
  ~TCipherLease() { FCipher->Recycle(); }
  TCipherLease(const TCipherLease&) = delete;
  TCipherLease& operator=(const TCipherLease&) = delete;
  TnxOwnedBlowFishRC4* operator->() const { return FCipher; }

private:
  TnxOwnedBlowFishRC4* FCipher;
};

// Up to eight ciphers taken from the cache for one group of blocks, all given back at its end.
class TCipherLeases {
public:
  ~TCipherLeases() {
    for (std::uint32_t k = 0; k < FCount; ++k) FCiphers[k]->Recycle();
  }
  static constexpr std::uint32_t kMax = 8;
  void Add(TnxOwnedBlowFishRC4* aCipher) {
    assert(FCount < kMax);
    FCiphers[FCount++] = aCipher;
  }
  TnxBlowFishRC4* const* Ciphers() {
    for (std::uint32_t k = 0; k < FCount; ++k) FPlain[k] = FCiphers[k];
    return FPlain;
  }

private:
  TnxOwnedBlowFishRC4* FCiphers[kMax] = {};
  TnxBlowFishRC4* FPlain[kMax] = {};
  std::uint32_t FCount = 0;
};

// A second thread for the coding of a commit's runs of blocks. Every block is coded with a
// vector and a cipher of its own, so the groups of a run are independent: the caller and the
// helper take them in turn from the run until none is left. A commit's flush codes its changed
// blocks under the cache's lock, eight at a time, and the coding is most of its processor time:
// two cores end it in a little over half the time. One helper serves the process: a caller that
// finds it busy (another commit's flush) codes its run alone, as on a machine the process has one
// core of; and a run the helper has not taken up when the caller is through with the groups
// (its thread not yet awake, or its core given to another process) is taken back, so that the
// caller waits for the helper only while the helper codes a group it has taken.
class TCodingHelper {
public:
  static TCodingHelper& Get() {
    // Never destroyed: the thread may still wait for work while the process ends.
    static auto* h = new TCodingHelper;
    return *h;
  }

  // Offers aWork(aData) to the helper; false, with nothing offered, when it is busy or the
  // process may run on one core only. After true the caller must call End.
  bool Begin(void (*aWork)(void*), void* aData) {
    if (!FClaim.try_lock()) return false;
    if (!Ready()) {
      FClaim.unlock();
      return false;
    }
    FWork = aWork;
    FData = aData;
    FFailure = nullptr;
    FState.store(sPosted, std::memory_order_release);
    FState.notify_all();
    return true;
  }

  // Takes the offer back where the helper has not taken it up, else waits until the helper is
  // done with it, and gives the helper back; the helper's failure, if any, is rethrown
  // (aRethrow) or dropped (while the caller's own failure unwinds).
  void End(bool aRethrow) {
    std::uint32_t posted = sPosted;
    if (!FState.compare_exchange_strong(posted, sIdle, std::memory_order_acq_rel)) {
      // The helper runs: its share is a group or two, and a sleep would add a wake-up (tens of
      // µs on a virtual machine's idle core) to every run.
      Await(sDone, std::chrono::microseconds(2000));
      FState.store(sIdle, std::memory_order_relaxed);
    }
    std::exception_ptr failure = std::move(FFailure);
    FFailure = nullptr;
    FClaim.unlock();
    if (failure && aRethrow) std::rethrow_exception(failure);
  }

private:
  enum : std::uint32_t { sIdle, sPosted, sRunning, sDone };

  // Under FClaim: the thread runs in this process (a child after fork has none of its
  // parent's threads), and the process may use more than one core.
  bool Ready() {
    const pid_t pid = ::getpid();
    if (FPid == pid) return FCanRun;
    FPid = pid;
    FState.store(sIdle, std::memory_order_relaxed);
    cpu_set_t set;
    CPU_ZERO(&set);
    FCanRun = ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
    if (FCanRun) {
      try {
        std::thread(&TCodingHelper::Loop, this).detach();
      } catch (const std::system_error&) {
        FCanRun = false;  // no thread to be had: every run is coded by its caller
      }
    }
    return FCanRun;
  }

  // Until FState is aState: watched for up to aSpin, then slept on.
  void Await(std::uint32_t aState, std::chrono::microseconds aSpin) {
    const auto until = std::chrono::steady_clock::now() + aSpin;
    for (std::uint32_t k = 1;; ++k) {
      if (FState.load(std::memory_order_acquire) == aState) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      if ((k & 63) == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    std::uint32_t s;
    while ((s = FState.load(std::memory_order_acquire)) != aState) FState.wait(s, std::memory_order_acquire);
  }

  void Loop() {
    for (;;) {
      // A flush hands over its runs one after another, each some 100 µs apart (the caller's half
      // and the write of a batch): the helper watches for the next one a while before it sleeps.
      Await(sPosted, std::chrono::microseconds(300));
      std::uint32_t posted = sPosted;
      if (!FState.compare_exchange_strong(posted, sRunning, std::memory_order_acq_rel)) continue;  // taken back
      try {
        FWork(FData);
      } catch (...) {
        FFailure = std::current_exception();
      }
      FState.store(sDone, std::memory_order_release);
      FState.notify_all();
    }
  }

  std::mutex FClaim;
  std::atomic<std::uint32_t> FState{sIdle};
  void (*FWork)(void*) = nullptr;
  void* FData = nullptr;
  std::exception_ptr FFailure;
  pid_t FPid = 0;
  bool FCanRun = false;
};

// Runs of at least this many blocks are shared with the helper, in parts of kSharePart blocks
// or a few more (each part goes through the cipher side by side): the helper's thread often
// wakes only when the caller is through with a part or two (an idle core of a virtual machine
// takes its time), so parts of four leave it some of the run where halves left it none. The
// hand-over (a wake-up of the helper's thread) is small against a part (some 90 µs for four 8 KiB
// blocks).
constexpr std::uint32_t kShareRun = 8;
constexpr std::uint32_t kSharePart = 4;

// The first block of part aPart of aParts of a run of aCount blocks: parts differ by one block at
// most (sized by the ceiling, the last part of a bulk insert's run of 17 in fours was one block
// alone, which the cipher codes at a fraction of the speed of a group).
constexpr std::uint32_t PartStart(std::uint32_t aCount, std::uint32_t aParts, std::uint32_t aPart) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(aCount) * aPart / aParts);
}

void CheckBlockLength(std::uint32_t aBlockLen) {
  if (aBlockLen < nxBlowfishRC4BlockSpace || (aBlockLen - nxBlowfishRC4BlockSpace) % 8 != 0)
    throw EnxBlowfishRC4EncryptionEngineException(DBIERR_INVALIDPARAM,
                                                  std::string("Invalid block length for encryption: %d"),
                                                  TVarRecs{static_cast<std::int64_t>(aBlockLen)});
}

}  // namespace

TnxBlowfishRC4EncryptionEngine::~TnxBlowfishRC4EncryptionEngine() {
  beeClearCipherCache();
  Wipe(beeDerivedKey);
  Wipe(beeUsedKey);
  Wipe(beeBlowfishKey);
}

TnxOwnedBlowFishRC4* TnxBlowfishRC4EncryptionEngine::beeGetCipher() {
  if (void* p = beeBlowfishCache.Pop()) return static_cast<TnxOwnedBlowFishRC4*>(p);
  return new TnxOwnedBlowFishRC4(*this);
}

void TnxBlowfishRC4EncryptionEngine::beeClearCipherCache() {
  while (void* p = beeBlowfishCache.Pop()) delete static_cast<TnxOwnedBlowFishRC4*>(p);
}

void TnxBlowfishRC4EncryptionEngine::CodeBlock(const void* aBlockIn, void* aBlockOut, std::uint32_t aBlockLen,
                                               std::uint32_t) {
  CheckBlockLength(aBlockLen);
  const std::uint32_t n = aBlockLen - nxBlowfishRC4BlockSpace;
  auto* out = static_cast<std::uint8_t*>(aBlockOut);
  if (out != aBlockIn) std::memmove(out, aBlockIn, n);
  TCipherLease c(beeGetCipher());
  c->RandomIVBlock(out + n);
  c->Encode(out, n);
  c->Final(out + n + 8);
}

template <class TEngineOf>
void TnxBlowfishRC4EncryptionEngine::CodeRun(std::uint32_t aCount, TEngineOf aEngineOf, const void* const* aBlocksIn,
                                             void* const* aBlocksOut, std::uint32_t aBlockLen) {
  CheckBlockLength(aBlockLen);
  const std::uint32_t n = aBlockLen - nxBlowfishRC4BlockSpace;
  // Blocks [aFirst, aEnd): as many as the cipher codes side by side, split evenly between the groups.
  const auto code = [&](std::uint32_t aFirst, std::uint32_t aEnd) {
    constexpr std::uint32_t kGroup = TCipherLeases::kMax;
    const std::uint32_t groups = (aEnd - aFirst + kGroup - 1) / kGroup;
    for (std::uint32_t g = 0; g < groups; ++g) {
      const std::uint32_t i = aFirst + PartStart(aEnd - aFirst, groups, g);
      const std::uint32_t m = aFirst + PartStart(aEnd - aFirst, groups, g + 1) - i;
      TCipherLeases leases;
      std::uint8_t* out[kGroup];  // m <= kGroup
      for (std::uint32_t k = 0; k < m; ++k) {
        out[k] = static_cast<std::uint8_t*>(aBlocksOut[i + k]);
        if (out[k] != aBlocksIn[i + k]) std::memmove(out[k], aBlocksIn[i + k], n);
        leases.Add(aEngineOf(i + k)->beeGetCipher());
      }
      TnxBlowFishRC4* const* c = leases.Ciphers();
      for (std::uint32_t k = 0; k < m; ++k) c[k]->RandomIVBlock(out[k] + n);
      TnxBlowFishRC4::EncodeSideBySide(c, out, m, n);
      for (std::uint32_t k = 0; k < m; ++k) c[k]->Final(out[k] + n + 8);
    }
  };
  if (aCount >= kShareRun) {
    struct TShared {
      const decltype(code)* Code;
      std::uint32_t Count, Parts;
      std::atomic<std::uint32_t> Next{0};
      // Takes parts until none is left.
      void Take() {
        for (std::uint32_t g; (g = Next.fetch_add(1, std::memory_order_relaxed)) < Parts;)
          (*Code)(PartStart(Count, Parts, g), PartStart(Count, Parts, g + 1));
      }
      static void Run(void* aSelf) { static_cast<TShared*>(aSelf)->Take(); }
    } shared{&code, aCount, aCount / kSharePart};
    TCodingHelper& helper = TCodingHelper::Get();
    if (helper.Begin(&TShared::Run, &shared)) {
      // The helper reads the caller's arrays: it is taken back or waited for also when the
      // caller's groups fail.
      struct TEnd {
        TCodingHelper& H;
        bool Ended = false;
        ~TEnd() {
          if (!Ended) H.End(false);
        }
      } end{helper};
      shared.Take();
      end.Ended = true;
      helper.End(true);
      return;
    }
  }
  code(0, aCount);
}

void TnxBlowfishRC4EncryptionEngine::CodeBlocksEx(std::uint32_t aCount, const void* const* aBlocksIn,
                                                  void* const* aBlocksOut, std::uint32_t aBlockLen,
                                                  const std::uint32_t*, std::vector<std::uint8_t>* const*,
                                                  std::vector<std::uint8_t>&) {
  CodeRun(aCount, [this](std::uint32_t) { return this; }, aBlocksIn, aBlocksOut, aBlockLen);
}

void TnxBlowfishRC4EncryptionEngine::CodeBlocksOfEngines(std::uint32_t aCount,
                                                         TnxBlowfishRC4EncryptionEngine* const* aEngines,
                                                         const void* const* aBlocksIn, void* const* aBlocksOut,
                                                         std::uint32_t aBlockLen) {
  CodeRun(aCount, [aEngines](std::uint32_t k) { return aEngines[k]; }, aBlocksIn, aBlocksOut, aBlockLen);
}

void TnxBlowfishRC4EncryptionEngine::DecodeBlock(void* aBlock, std::uint32_t aBlockLen, std::uint32_t) {
  CheckBlockLength(aBlockLen);
  const std::uint32_t n = aBlockLen - nxBlowfishRC4BlockSpace;
  auto* b = static_cast<std::uint8_t*>(aBlock);
  std::uint8_t mac[8];
  {
    TCipherLease c(beeGetCipher());
    c->ResetIVBlock(b + n);
    c->Decode(b, n);
    c->Final(mac);
  }
  if (std::memcmp(mac, b + n + 8, 8) != 0) throw EnxBlowfishRC4EncryptionEngineException(DBIERR_FILECORRUPT);
}

void TnxBlowfishRC4EncryptionEngine::DecodeBlocksEx(std::uint32_t aCount, void* const* aBlocks,
                                                    std::uint32_t aBlockLen, const std::uint32_t*,
                                                    std::vector<std::uint8_t>* const* aCookies, bool* aAuthentic) {
  CheckBlockLength(aBlockLen);
  const std::uint32_t n = aBlockLen - nxBlowfishRC4BlockSpace;
  // One block at a time: a block's decode already runs eight of its pieces through the rounds
  // side by side (each needs only the coded piece before it), and two blocks' generators and
  // rounds together no longer fit the registers: BM_DecodeSideBySideOverOne measures the pair at
  // 1.12 to 1.20 of the time of one after the other.
  TCipherLease c(beeGetCipher());
  for (std::uint32_t i = 0; i < aCount; ++i) {
    auto* b = static_cast<std::uint8_t*>(aBlocks[i]);
    std::fill(aCookies[i]->begin(), aCookies[i]->end(), 0);
    std::uint8_t mac[8];
    c->ResetIVBlock(b + n);
    c->Decode(b, n);
    c->Final(mac);
    aAuthentic[i] = std::memcmp(mac, b + n + 8, 8) == 0;
  }
}

void TnxBlowfishRC4EncryptionEngine::beeInitHeader(PnxByteArray H, const AnsiString& aKeyText) {
  TnxBlowFishRC4::GetRandom64(H);
  TnxBlowFishRC4::GetRandom64(H + 8);
  beeDerivedKey.assign(16, '\0');
  TnxBlowFishRC4::GetRandom64(beeDerivedKey.data());
  TnxBlowFishRC4::GetRandom64(beeDerivedKey.data() + 8);
  std::memcpy(H + 24, beeDerivedKey.data(), 16);
  AnsiString key(reinterpret_cast<const char*>(H), 16);
  key += aKeyText;
  TnxBlowFishRC4 c(key);
  Wipe(key);
  c.RandomIVBlock(H + 16);
  c.Encode(H + 24, 16);
  c.Final(H + 40);
}

bool TnxBlowfishRC4EncryptionEngine::beeCheckHeader(PnxByteArray H, const AnsiString& aKeyText) {
  beeDerivedKey.assign(reinterpret_cast<const char*>(H + 24), 16);
  AnsiString key(reinterpret_cast<const char*>(H), 16);
  key += aKeyText;
  TnxBlowFishRC4 c(key);
  Wipe(key);
  c.ResetIVBlock(H + 16);
  c.Decode(beeDerivedKey.data(), 16);
  std::uint8_t mac[8];
  c.Final(mac);
  return std::memcmp(mac, H + 40, 8) == 0;
}

void TnxBlowfishRC4EncryptionEngine::ChangePassword(PnxByteArray H, const std::string& aNewPassword) {
  if (!H)
    throw EnxBlowfishRC4EncryptionEngineException(DBIERR_INVALIDPARAM,
                                                  std::string("No header area to change the password in"));
  AnsiString newKey = ToAnsi(aNewPassword);
  TnxBlowFishRC4::GetRandom64(H);
  TnxBlowFishRC4::GetRandom64(H + 8);
  // The block key stays: no block needs to be coded again.
  std::memcpy(H + 24, beeDerivedKey.data(), 16);
  beeUsedKey = newKey;
  AnsiString key(reinterpret_cast<const char*>(H), 16);
  key += newKey.empty() ? beeDefaultPassPhrase() : newKey;
  TnxBlowFishRC4 c(key);
  Wipe(key);
  Wipe(newKey);
  c.RandomIVBlock(H + 16);
  c.Encode(H + 24, 16);
  c.Final(H + 40);
}

TnxErrorCode TnxBlowfishRC4EncryptionEngine::AuthenticatePassword(const TnxUnicodeStrings& aPasswords) {
  if (beeUsedKey.empty()) return 0;
  for (const std::string& p : aPasswords)
    if (ToAnsi(p) == beeUsedKey) return 0;
  return EnxBaseException::nxSetMessage(DBIERR_INVALIDPASSWORD, nxErrorCodeToText(DBIERR_INVALIDPASSWORD));
}

std::string TnxBlowfishRC4EncryptionEngine::ExtractPassword() { return Cp1250ToUtf8(beeUsedKey); }

TnxErrorCode TnxBlowfishRC4EncryptionEngine::CreateFamilyInstance(std::unique_ptr<TnxBlowfishRC4EncryptionEngine> aNew,
                                                                  const TnxUnicodeStrings& aPasswords,
                                                                  PnxByteArray aHeader, bool aCreating,
                                                                  std::unique_ptr<TnxBaseEncryptionEngine>& aEngine) {
  aEngine.reset();
  try {
    TnxBlowfishRC4EncryptionEngine& e = *aNew;
    if (aHeader) {
      if (aCreating) {
        if (aPasswords.size() > 1)
          return EnxBaseException::nxSetMessage(DBIERR_INVALIDPARAM,
                                                std::string("More than one key specified when creating new table"));
        AnsiString key;
        if (aPasswords.size() == 1) {
          key = ToAnsi(aPasswords[0]);
          e.beeUsedKey = key;
        } else {
          key = e.beeDefaultPassPhrase();
        }
        e.beeInitHeader(aHeader, key);
        Wipe(key);
      } else {
        bool opened = false;
        for (const std::string& p : aPasswords) {
          AnsiString key = ToAnsi(p);
          if (e.beeCheckHeader(aHeader, key)) {
            e.beeUsedKey = key;
            opened = true;
          }
          Wipe(key);
          if (opened) break;
        }
        // A table without a password is wrapped under the pass phrase; one with a password
        // never opens through it.
        if (!opened && !e.beeCheckHeader(aHeader, e.beeDefaultPassPhrase()))
          return EnxBaseException::nxSetMessage(DBIERR_INVALIDPASSWORD, nxErrorCodeToText(DBIERR_INVALIDPASSWORD));
      }
      e.beeBlowfishKey = e.beeDerivedKey;
    } else {
      e.beeBlowfishKey = e.beeDefaultPassPhrase();
    }
    aEngine = std::move(aNew);
    return 0;
  } catch (...) {
    return nxConvertCurrentException();
  }
}

// ---- Pass phrases -------------------------------------------------------------------------------

namespace {

// The built-in phrases of the "nx1xDefault" engines.
const char* const nxUserPassPhrase = "N^O6)|Drb]PBCBWjwH(|owvjIZoS2og-DqDK{yb2bBDT:N(kp]4(Qh*2rf#ZZD5p";
const char* const nxServerPassPhrase = "?Pf!1*c=8!D#4{](r+:u&|dvT3Sfr~QekeHnv{lR,@vMj&X7):K##ni;%oqu/uM_";

struct TPassPhrases {
  std::mutex Lock;
  std::map<std::string, AnsiString> Set;  // by upper-case class name
};

TPassPhrases& PassPhrases() {
  static TPassPhrases p;
  return p;
}

}  // namespace

AnsiString nxDefaultEncryptionPassPhrase(const std::string& aEngineClassName) {
  std::string n = UpperCase(aEngineClassName);
  if (n == "TNXUSERBLOWFISHRC4ENCRYPTIONENGINE") return nxUserPassPhrase;
  if (n == "TNXSERVERBLOWFISHRC4ENCRYPTIONENGINE") return nxServerPassPhrase;
  if (n == "TNXQELDUSERENCRYPTIONENGINE") return nxQeldUserPassPhrase;
  if (n == "TNXQELDSERVERENCRYPTIONENGINE") return nxQeldServerPassPhrase;
  return AnsiString();
}

AnsiString nxEncryptionPassPhrase(const std::string& aEngineClassName) {
  TPassPhrases& p = PassPhrases();
  {
    std::lock_guard<std::mutex> g(p.Lock);
    auto it = p.Set.find(UpperCase(aEngineClassName));
    if (it != p.Set.end()) return it->second;
  }
  return nxDefaultEncryptionPassPhrase(aEngineClassName);
}

void nxSetEncryptionPassPhrase(const std::string& aEngineClassName, const AnsiString& aPhrase) {
  if (nxDefaultEncryptionPassPhrase(aEngineClassName).empty())
    throw EnxBaseEncryptionEngineException(DBIERR_INVALIDPARAM, std::string("Unknown encryption engine class: %s"),
                                           TVarRecs{aEngineClassName});
  TPassPhrases& p = PassPhrases();
  std::lock_guard<std::mutex> g(p.Lock);
  if (aPhrase.empty())
    p.Set.erase(UpperCase(aEngineClassName));
  else
    p.Set[UpperCase(aEngineClassName)] = aPhrase;
}

// ---- The "nx1xDefault" engines ------------------------------------------------------------------

TnxEncryptionEngineClass nxBlowfishRC4EngineClass(const char* aName, TnxEncryptionEngineCreate aCreate) {
  TnxEncryptionEngineClass c;
  c.Name = aName;
  c.ReservedSpacePerBlock = &TnxBlowfishRC4EncryptionEngine::FamilyReservedSpacePerBlock;
  c.ReservedHeaderSpace = nxBlowfishRC4HeaderSpace;
  c.ChecksumSize = 0;
  c.CreateInstance = aCreate;
  return c;
}

const TnxEncryptionEngineClass& TnxUserBlowfishRC4EncryptionEngine::Class() {
  static const TnxEncryptionEngineClass c =
      nxBlowfishRC4EngineClass("TnxUserBlowfishRC4EncryptionEngine",
                               &nxCreateBlowfishRC4Engine<TnxUserBlowfishRC4EncryptionEngine>);
  return c;
}

AnsiString TnxUserBlowfishRC4EncryptionEngine::beeDefaultPassPhrase() const {
  return nxEncryptionPassPhrase("TnxUserBlowfishRC4EncryptionEngine");
}

const TnxEncryptionEngineClass& TnxServerBlowfishRC4EncryptionEngine::Class() {
  static const TnxEncryptionEngineClass c =
      nxBlowfishRC4EngineClass("TnxServerBlowfishRC4EncryptionEngine",
                               &nxCreateBlowfishRC4Engine<TnxServerBlowfishRC4EncryptionEngine>);
  return c;
}

AnsiString TnxServerBlowfishRC4EncryptionEngine::beeDefaultPassPhrase() const {
  return nxEncryptionPassPhrase("TnxServerBlowfishRC4EncryptionEngine");
}

// ---- Registration -------------------------------------------------------------------------------

void nxRegisterStandardEncryptionEngines() {
  if (StandardRegistered()) return;
  TnxBaseEncryptionEngine::Register(TnxUserBlowfishRC4EncryptionEngine::Class(), "nx1xDefault", false, 0);
  TnxBaseEncryptionEngine::Register(TnxServerBlowfishRC4EncryptionEngine::Class(), "nx1xDefault", true, 0);
  TnxBaseEncryptionEngine::Register(TnxQeldUserEncryptionEngine::Class(), "Qeld", false, 0);
  TnxBaseEncryptionEngine::Register(TnxQeldServerEncryptionEngine::Class(), "Qeld", true, 0);
  StandardRegistered() = true;
}

void nxUnregisterStandardEncryptionEngines() {
  Registries();  // the first use would register them again
  if (!StandardRegistered()) return;
  TnxBaseEncryptionEngine::Unregister(TnxUserBlowfishRC4EncryptionEngine::Class());
  TnxBaseEncryptionEngine::Unregister(TnxServerBlowfishRC4EncryptionEngine::Class());
  TnxBaseEncryptionEngine::Unregister(TnxQeldUserEncryptionEngine::Class());
  TnxBaseEncryptionEngine::Unregister(TnxQeldServerEncryptionEngine::Class());
  StandardRegistered() = false;
}

}  // namespace korvi
