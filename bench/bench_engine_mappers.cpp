// The per-block and per-record work of the engine's encryption, record compression and field
// mappers: coding and decoding a table block, compressing and rebuilding a record, and one
// conversion routine.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxsdFieldMapper.h"
#include "engine/mappers/nxllCipher.h"
#include "engine/mappers/nxsrEncryptionEngine.h"
#include "engine/mappers/nxsrRecordCompressionEngine.h"

using namespace korvi;

static void BM_CodeAndDecodeBlock(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint8_t> header(48), block(size), disk(size);
  std::unique_ptr<TnxBaseEncryptionEngine> engine;
  TnxBaseEncryptionEngine::CreateEngine("Qeld", {"heslo"}, header.data(), true, false, engine);
  std::mt19937 rng(1);
  for (auto& b : block) b = static_cast<std::uint8_t>(rng());
  for (auto _ : state) {
    engine->CodeBlock(block.data(), disk.data(), size, 1);
    engine->DecodeBlock(disk.data(), size, 1);
    benchmark::DoNotOptimize(disk.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size * 2);
}
BENCHMARK(BM_CodeAndDecodeBlock)->Arg(4096)->Arg(65536);

// One direction at a time, as a table scan reads (decode) or a commit writes (code): MB/s of
// block bytes. A decode starts from a copy of the coded block (the copy is in the time, a
// memcpy of the block is a small part of it).
static std::unique_ptr<TnxBaseEncryptionEngine> BenchQeldEngine(std::vector<std::uint8_t>& aHeader) {
  aHeader.assign(48, 0);
  std::unique_ptr<TnxBaseEncryptionEngine> engine;
  TnxBaseEncryptionEngine::CreateEngine("Qeld", {}, aHeader.data(), true, false, engine);
  return engine;
}

static void BM_DecodeBlock(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint8_t> header, block(size), coded(size), work(size);
  auto engine = BenchQeldEngine(header);
  std::mt19937 rng(2);
  for (auto& b : block) b = static_cast<std::uint8_t>(rng());
  engine->CodeBlock(block.data(), coded.data(), size, 1);
  for (auto _ : state) {
    std::memcpy(work.data(), coded.data(), size);
    engine->DecodeBlock(work.data(), size, 1);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_DecodeBlock)->Arg(4096)->Arg(8192)->Arg(16384)->Arg(65536);

// A block's decode taken apart, in turns in one process: the vector's set-up alone (32 calls of
// the block function and the key stream's schedule over the keyed permutation, once per block)
// against the whole decode of the block by the cipher (set-up, the block's bytes, the
// authentication value). "setup_share" is the set-up's part of the whole, "cipher_MBps" the
// whole decode's rate of block bytes (processor time of the thread); BM_DecodeBlock of the same size adds the engine's part
// (the cipher's lease and the comparison of the value).
// The thread's processor time: the machine is shared, and the wall clock of a loaded core
// mostly measures the wait for it.
static double ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

static void BM_DecodeBlockParts(benchmark::State& state) {
  constexpr int kTurns = 16;
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const std::uint32_t n = size - nxBlowfishRC4BlockSpace;
  std::vector<std::uint8_t> header, block(size), coded(size), work(size);
  auto engine = BenchQeldEngine(header);
  auto* family = dynamic_cast<TnxBlowfishRC4EncryptionEngine*>(engine.get());
  if (!family) {
    state.SkipWithError("not a Blowfish/RC4 engine");
    return;
  }
  std::mt19937 rng(5);
  for (auto& b : block) b = static_cast<std::uint8_t>(rng());
  engine->CodeBlock(block.data(), coded.data(), size, 1);
  TnxBlowFishRC4 cipher(family->BlowfishKey());
  // The cipher keyed as the engine's must give the block back with its authentication value.
  std::uint8_t mac[8];
  std::memcpy(work.data(), coded.data(), size);
  cipher.ResetIVBlock(work.data() + n);
  cipher.Decode(work.data(), n);
  cipher.Final(mac);
  if (std::memcmp(work.data(), block.data(), n) != 0 || std::memcmp(mac, coded.data() + n + 8, 8) != 0) {
    state.SkipWithError("the cipher does not decode the engine's block");
    return;
  }
  double setupNs = 0, wholeNs = 0;
  for (auto _ : state) {
    const double a = ThreadCpuNs();
    for (int k = 0; k < kTurns; ++k) {
      cipher.ResetIVBlock(coded.data() + n);
      benchmark::ClobberMemory();
    }
    const double b = ThreadCpuNs();
    for (int k = 0; k < kTurns; ++k) {
      cipher.ResetIVBlock(coded.data() + n);
      cipher.Decode(work.data(), n);
      cipher.Final(mac);
      benchmark::DoNotOptimize(mac);
    }
    const double c = ThreadCpuNs();
    setupNs += b - a;
    wholeNs += c - b;
  }
  const double blocks = static_cast<double>(state.iterations()) * kTurns;
  state.counters["setup_us"] = setupNs / blocks / 1e3;
  state.counters["whole_us"] = wholeNs / blocks / 1e3;
  state.counters["setup_share"] = setupNs / wholeNs;
  state.counters["cipher_MBps"] = blocks * size / wholeNs * 1e3;
}
BENCHMARK(BM_DecodeBlockParts)->Arg(4096)->Arg(8192);

// ---- Our decode loop against plain loops of the same work ------------------------------------
// A textbook decoder of the cipher, written without any tuning: the block function one block at
// a time with the tables in a struct, the generator byte by byte over a local permutation. It
// must give the engine's block back (checked before timing); then, in turns in one process on
// the same coded block (processor time of the thread), the cipher's Decode, the plain decoder,
// the plain decoder's two halves alone (its generator xored over the bytes, and its block
// function chained over them) and the engine's generator alone ("ours_stream"). "*_nsB" are
// nanoseconds a byte; "ours_over_plain" is the cipher's loop over the plain one,
// "ours_over_halves" over the sum of the halves (the plain loop's work without any overlap of
// its two chains).
namespace {

struct TPlainDecoder {
  std::uint32_t P[18];
  std::uint32_t S[4][256];
  std::uint8_t Org[256];  // the generator's permutation keyed by the pass phrase
  std::uint8_t K[256];
  std::uint8_t I = 0, J = 0;
  std::uint32_t IVl = 0, IVr = 0;

  std::uint32_t F(std::uint32_t x) const {
    return ((S[0][x & 0xFF] + S[1][(x >> 8) & 0xFF]) ^ S[2][(x >> 16) & 0xFF]) + S[3][x >> 24];
  }
  void Encrypt(std::uint32_t& aL, std::uint32_t& aR) const {
    std::uint32_t L = aL, R = aR;
    for (int r = 0; r < 16; ++r) {
      L ^= P[r];
      R ^= F(L);
      std::swap(L, R);
    }
    std::swap(L, R);
    R ^= P[16];
    L ^= P[17];
    aL = L;
    aR = R;
  }
  void Decrypt(std::uint32_t& aL, std::uint32_t& aR) const {
    std::uint32_t L = aL, R = aR;
    for (int r = 17; r > 1; --r) {
      L ^= P[r];
      R ^= F(L);
      std::swap(L, R);
    }
    std::swap(L, R);
    R ^= P[1];
    L ^= P[0];
    aL = L;
    aR = R;
  }
  std::uint8_t Next() {
    I = static_cast<std::uint8_t>(I + 1);
    J = static_cast<std::uint8_t>(J + K[I]);
    std::swap(K[I], K[J]);
    return K[static_cast<std::uint8_t>(K[I] + K[J])];
  }
  std::uint32_t Word() {
    std::uint32_t w = 0;
    for (int b = 0; b < 4; ++b) w |= std::uint32_t(Next()) << (8 * b);
    return w;
  }
  static void Schedule(std::uint8_t* aK, const std::uint8_t* aInit) {
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
      j = static_cast<std::uint8_t>(j + aK[i] + aInit[i]);
      std::swap(aK[i], aK[j]);
    }
  }

  explicit TPlainDecoder(const std::string& aKey) {
    const std::string key = aKey.empty() ? std::string(" ") : aKey;
    std::memcpy(P, nxBlowfishInitP.data(), sizeof P);
    for (int s = 0; s < 4; ++s) std::memcpy(S[s], nxBlowfishInitS[s].data(), sizeof S[s]);
    std::size_t k = 0;
    for (auto& p : P) {
      std::uint32_t w = 0;
      for (int b = 0; b < 4; ++b, k = (k + 1) % key.size()) w |= std::uint32_t(std::uint8_t(key[k])) << (8 * b);
      p ^= w;
    }
    std::uint32_t L = 0, R = 0;
    for (int i = 0; i < 18; i += 2) {
      Encrypt(L, R);
      P[i] = L;
      P[i + 1] = R;
    }
    for (auto& box : S)
      for (int i = 0; i < 256; i += 2) {
        Encrypt(L, R);
        box[i] = L;
        box[i + 1] = R;
      }
    for (int i = 0; i < 256; ++i) Org[i] = static_cast<std::uint8_t>(i);
    if (!aKey.empty()) {
      std::uint8_t init[256];
      for (int i = 0; i < 256; ++i) init[i] = static_cast<std::uint8_t>(aKey[i % aKey.size()]);
      Schedule(Org, init);
    }
  }
  // A block's vector: 32 encryptions key the generator's schedule; its first 8 bytes seal the
  // authentication value (not needed for the loop).
  void Reset(const std::uint8_t* aIV) {
    IVl = nxGetLE32(aIV);
    IVr = nxGetLE32(aIV + 4);
    std::uint8_t init[256];
    for (std::uint32_t i = 0; i < 32; ++i) {
      std::uint32_t L = IVl, R = i;
      Encrypt(L, R);
      nxPutLE32(init + 8 * i, L);
      nxPutLE32(init + 8 * i + 4, R ^ IVr);
    }
    std::memcpy(K, Org, sizeof K);
    Schedule(K, init);
    I = J = 0;
    Word();
    Word();
  }
  void Decode(std::uint8_t* d, std::uint32_t aLen) {
    for (std::uint32_t i = 0; i < aLen; i += 8, d += 8) {
      const std::uint32_t c0 = nxGetLE32(d), c1 = nxGetLE32(d + 4);
      std::uint32_t x0 = c0 ^ Word();
      std::uint32_t x1 = c1 ^ Word();
      Decrypt(x0, x1);
      nxPutLE32(d, x0 ^ IVl);
      nxPutLE32(d + 4, x1 ^ IVr);
      IVl = c0;
      IVr = c1;
    }
  }
  void StreamOnly(std::uint8_t* d, std::uint32_t aLen) {
    for (std::uint32_t i = 0; i < aLen; ++i) d[i] ^= Next();
  }
  void BlocksOnly(std::uint8_t* d, std::uint32_t aLen) {
    for (std::uint32_t i = 0; i < aLen; i += 8, d += 8) {
      const std::uint32_t c0 = nxGetLE32(d), c1 = nxGetLE32(d + 4);
      std::uint32_t x0 = c0, x1 = c1;
      Decrypt(x0, x1);
      nxPutLE32(d, x0 ^ IVl);
      nxPutLE32(d + 4, x1 ^ IVr);
      IVl = c0;
      IVr = c1;
    }
  }
};

}  // namespace

static void BM_DecodeLoopAgainstPlain(benchmark::State& state) {
  constexpr int kTurns = 8;
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const std::uint32_t n = size - nxBlowfishRC4BlockSpace;
  std::vector<std::uint8_t> header, block(size), coded(size), work(size);
  auto engine = BenchQeldEngine(header);
  auto* family = dynamic_cast<TnxBlowfishRC4EncryptionEngine*>(engine.get());
  if (!family) {
    state.SkipWithError("not a Blowfish/RC4 engine");
    return;
  }
  std::mt19937 rng(6);
  for (auto& b : block) b = static_cast<std::uint8_t>(rng());
  engine->CodeBlock(block.data(), coded.data(), size, 1);
  const std::string key(family->BlowfishKey().begin(), family->BlowfishKey().end());
  TnxBlowFishRC4 cipher(family->BlowfishKey());
  TPlainDecoder plain(key);
  std::memcpy(work.data(), coded.data(), size);
  plain.Reset(coded.data() + n);
  plain.Decode(work.data(), n);
  if (std::memcmp(work.data(), block.data(), n) != 0) {
    state.SkipWithError("the plain decoder does not decode the engine's block");
    return;
  }
  // The engine's generator alone, keyed as the plain one: its byte step against the plain step.
  TnxRC4 generator(family->BlowfishKey());
  double oursNs = 0, plainNs = 0, streamNs = 0, blocksNs = 0, oursStreamNs = 0;
  std::uint8_t mac[8];
  for (auto _ : state) {
    for (int k = 0; k < kTurns; ++k) {
      std::memcpy(work.data(), coded.data(), size);
      cipher.ResetIVBlock(coded.data() + n);
      double a = ThreadCpuNs();
      cipher.Decode(work.data(), n);
      double b = ThreadCpuNs();
      oursNs += b - a;
      cipher.Final(mac);
      benchmark::DoNotOptimize(mac);

      std::memcpy(work.data(), coded.data(), size);
      plain.Reset(coded.data() + n);
      a = ThreadCpuNs();
      plain.Decode(work.data(), n);
      b = ThreadCpuNs();
      plainNs += b - a;
      benchmark::DoNotOptimize(work.data());

      a = ThreadCpuNs();
      plain.StreamOnly(work.data(), n);
      b = ThreadCpuNs();
      streamNs += b - a;
      benchmark::DoNotOptimize(work.data());

      a = ThreadCpuNs();
      generator.Crypt(work.data(), n);
      b = ThreadCpuNs();
      oursStreamNs += b - a;
      benchmark::DoNotOptimize(work.data());

      a = ThreadCpuNs();
      plain.BlocksOnly(work.data(), n);
      b = ThreadCpuNs();
      blocksNs += b - a;
      benchmark::DoNotOptimize(work.data());
    }
  }
  const double bytes = static_cast<double>(state.iterations()) * kTurns * n;
  state.counters["ours_nsB"] = oursNs / bytes;
  state.counters["plain_nsB"] = plainNs / bytes;
  state.counters["stream_nsB"] = streamNs / bytes;
  state.counters["blocks_nsB"] = blocksNs / bytes;
  state.counters["ours_stream_nsB"] = oursStreamNs / bytes;
  state.counters["ours_over_plain"] = oursNs / plainNs;
  state.counters["ours_over_halves"] = oursNs / (streamNs + blocksNs);
}
BENCHMARK(BM_DecodeLoopAgainstPlain)->Arg(8192);

static void BM_CodeBlock(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint8_t> header, block(size), coded(size);
  auto engine = BenchQeldEngine(header);
  std::mt19937 rng(3);
  for (auto& b : block) b = static_cast<std::uint8_t>(rng());
  for (auto _ : state) {
    engine->CodeBlock(block.data(), coded.data(), size, 1);
    benchmark::DoNotOptimize(coded.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_CodeBlock)->Arg(4096)->Arg(16384)->Arg(65536);

// Count random blocks of Size bytes, numbered from 1, with their coded copies, cookies and the
// argument arrays of the engine's run call.
struct TBenchBlocks {
  std::vector<std::vector<std::uint8_t>> Blocks, Coded, Cookies;
  std::vector<const void*> In;
  std::vector<void*> Out;
  std::vector<std::uint32_t> Numbers;
  std::vector<std::vector<std::uint8_t>*> CookieRefs;
  TBenchBlocks(std::uint32_t Count, std::uint32_t Size, unsigned Seed)
      : Blocks(Count, std::vector<std::uint8_t>(Size)), Coded(Count, std::vector<std::uint8_t>(Size)), Cookies(Count) {
    std::mt19937 rng(Seed);
    for (std::uint32_t k = 0; k < Count; ++k) {
      for (auto& b : Blocks[k]) b = static_cast<std::uint8_t>(rng());
      In.push_back(Blocks[k].data());
      Out.push_back(Coded[k].data());
      Numbers.push_back(k + 1);
      CookieRefs.push_back(&Cookies[k]);
    }
  }
};

// A flush's run of 32 blocks coded in one call (four side by side) against the same run coded
// one block at a time, alternating in each iteration so both see the same load: "ratio" is the
// run call's summed processor time over the block by block loop's.
static void BM_CodeBlocksOverOneByOne(benchmark::State& state) {
  constexpr std::uint32_t kRun = 32;
  const auto size = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint8_t> header;
  auto engine = BenchQeldEngine(header);
  TBenchBlocks bb(kRun, size, 4);
  std::vector<std::uint8_t> checksum;
  double runNs = 0, oneNs = 0;
  for (auto _ : state) {
    auto a = std::chrono::steady_clock::now();
    engine->CodeBlocksEx(kRun, bb.In.data(), bb.Out.data(), size, bb.Numbers.data(), bb.CookieRefs.data(), checksum);
    auto b = std::chrono::steady_clock::now();
    for (std::uint32_t k = 0; k < kRun; ++k)
      engine->CodeBlockEx(bb.In[k], bb.Out[k], size, bb.Numbers[k], bb.Cookies[k], checksum);
    auto c = std::chrono::steady_clock::now();
    runNs += std::chrono::duration<double, std::nano>(b - a).count();
    oneNs += std::chrono::duration<double, std::nano>(c - b).count();
    benchmark::DoNotOptimize(bb.Coded[0].data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size * kRun * 2);
  state.counters["run_MBps"] = static_cast<double>(state.iterations()) * size * kRun / runNs * 1e3;
  state.counters["one_MBps"] = static_cast<double>(state.iterations()) * size * kRun / oneNs * 1e3;
  state.counters["ratio"] = runNs / oneNs;
}
BENCHMARK(BM_CodeBlocksOverOneByOne)->Arg(4096)->Arg(16384);

// A commit's flush as the engine sees it: a handful of changed blocks of 4 KiB coded in one call
// (a move of one object changes four to six). Processor time per flush; the bytes are the
// blocks' plain text.
static void BM_CodeFlushOfBlocks(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  constexpr std::uint32_t kSize = 4096;
  std::vector<std::uint8_t> header;
  auto engine = BenchQeldEngine(header);
  TBenchBlocks bb(count, kSize, 5);
  std::vector<std::uint8_t> checksum;
  for (auto _ : state) {
    engine->CodeBlocksEx(count, bb.In.data(), bb.Out.data(), kSize, bb.Numbers.data(), bb.CookieRefs.data(), checksum);
    benchmark::DoNotOptimize(bb.Coded[0].data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize * count);
}
BENCHMARK(BM_CodeFlushOfBlocks)->Arg(1)->Arg(4)->Arg(5)->Arg(8);

// A commit's blocks of several files (one block of 8 KiB in each of Files files, each file with
// its own block key, as a record's update changes its level database's record block, the graphic
// file's object block and its shape's BLOB block) coded in one call across the files against each
// file coding its own block, in turns in one process: "ratio" is the call's summed processor time
// over the file-by-file loop's.
static void BM_CodeBlocksOfFilesOverEachFile(benchmark::State& state) {
  const auto files = static_cast<std::uint32_t>(state.range(0));
  constexpr std::uint32_t kSize = 8192;
  std::vector<std::vector<std::uint8_t>> headers(files);
  std::vector<std::unique_ptr<TnxBaseEncryptionEngine>> engines;
  std::vector<TnxBaseEncryptionEngine*> coders;
  for (std::uint32_t f = 0; f < files; ++f) {
    engines.push_back(BenchQeldEngine(headers[f]));
    coders.push_back(engines.back().get());
  }
  TBenchBlocks bb(files, kSize, 7);
  std::vector<std::uint32_t> lens(files, kSize);
  std::vector<std::vector<std::uint8_t>> checksums(files);
  std::vector<std::vector<std::uint8_t>*> checksumRefs;
  for (auto& c : checksums) checksumRefs.push_back(&c);
  double acrossNs = 0, eachNs = 0;
  for (auto _ : state) {
    const double a = ThreadCpuNs();
    TnxBaseEncryptionEngine::CodeBlocksOfFiles(files, coders.data(), bb.In.data(), bb.Out.data(), lens.data(),
                                               bb.Numbers.data(), bb.CookieRefs.data(), checksumRefs.data());
    const double b = ThreadCpuNs();
    for (std::uint32_t f = 0; f < files; ++f)
      coders[f]->CodeBlocksEx(1, &bb.In[f], &bb.Out[f], kSize, &bb.Numbers[f], &bb.CookieRefs[f], checksums[f]);
    const double c = ThreadCpuNs();
    acrossNs += b - a;
    eachNs += c - b;
    benchmark::DoNotOptimize(bb.Coded[0].data());
  }
  const double blocks = static_cast<double>(state.iterations()) * files;
  state.counters["across_us_block"] = acrossNs / blocks / 1e3;
  state.counters["each_us_block"] = eachNs / blocks / 1e3;
  state.counters["ratio"] = acrossNs / eachNs;
}
BENCHMARK(BM_CodeBlocksOfFilesOverEachFile)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Arg(7)->Arg(8);

// Blocks read together (a run of a sequential read) decoded side by side by the cipher against
// the same blocks decoded one at a time, in turns in one process: each block with its own vector,
// set-up and authentication value as the engine decodes it. "ratio" is the side by side
// decode's summed processor time over the one at a time loop's; both must give the blocks back.
static void BM_DecodeSideBySideOverOne(benchmark::State& state) {
  constexpr std::uint32_t kRun = 8;
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const std::uint32_t n = size - nxBlowfishRC4BlockSpace;
  std::vector<std::uint8_t> header;
  auto engine = BenchQeldEngine(header);
  auto* family = dynamic_cast<TnxBlowfishRC4EncryptionEngine*>(engine.get());
  if (!family) {
    state.SkipWithError("not a Blowfish/RC4 engine");
    return;
  }
  std::mt19937 rng(6);
  std::vector<std::vector<std::uint8_t>> plain(kRun, std::vector<std::uint8_t>(size)),
      coded(kRun, std::vector<std::uint8_t>(size)), work(kRun, std::vector<std::uint8_t>(size));
  std::vector<std::unique_ptr<TnxBlowFishRC4>> owned;
  std::vector<TnxBlowFishRC4*> ciphers;
  std::vector<std::uint8_t*> data;
  for (std::uint32_t k = 0; k < kRun; ++k) {
    for (auto& b : plain[k]) b = static_cast<std::uint8_t>(rng());
    engine->CodeBlock(plain[k].data(), coded[k].data(), size, k + 1);
    owned.push_back(std::make_unique<TnxBlowFishRC4>(family->BlowfishKey()));
    ciphers.push_back(owned.back().get());
    data.push_back(work[k].data());
  }
  std::uint8_t mac[kRun][8];
  auto sideBySide = [&] {
    for (std::uint32_t k = 0; k < kRun; ++k) {
      std::memcpy(work[k].data(), coded[k].data(), size);
      ciphers[k]->ResetIVBlock(coded[k].data() + n);
    }
    TnxBlowFishRC4::DecodeSideBySide(ciphers.data(), data.data(), kRun, n);
    for (std::uint32_t k = 0; k < kRun; ++k) ciphers[k]->Final(mac[k]);
  };
  auto oneByOne = [&] {
    for (std::uint32_t k = 0; k < kRun; ++k) {
      std::memcpy(work[k].data(), coded[k].data(), size);
      ciphers[k]->ResetIVBlock(coded[k].data() + n);
      ciphers[k]->Decode(work[k].data(), n);
      ciphers[k]->Final(mac[k]);
    }
  };
  auto check = [&] {
    for (std::uint32_t k = 0; k < kRun; ++k)
      if (std::memcmp(work[k].data(), plain[k].data(), n) != 0 || std::memcmp(mac[k], coded[k].data() + n + 8, 8) != 0)
        return false;
    return true;
  };
  sideBySide();
  if (!check()) {
    state.SkipWithError("the side by side decode does not give the blocks back");
    return;
  }
  double sideNs = 0, oneNs = 0;
  for (auto _ : state) {
    const double a = ThreadCpuNs();
    sideBySide();
    const double b = ThreadCpuNs();
    oneByOne();
    const double c = ThreadCpuNs();
    sideNs += b - a;
    oneNs += c - b;
    benchmark::DoNotOptimize(mac);
  }
  const double bytes = static_cast<double>(state.iterations()) * kRun * n;
  state.counters["side_nsB"] = sideNs / bytes;
  state.counters["one_nsB"] = oneNs / bytes;
  state.counters["ratio"] = sideNs / oneNs;
}
BENCHMARK(BM_DecodeSideBySideOverOne)->Arg(4096)->Arg(8192);

static void BM_SmartCompression(benchmark::State& state) {
  nxRegisterDictionaryClasses();
  TnxDataDictionary dict;
  TnxFieldsDescriptor& f = *dict.FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, false);
  f.AddField("Nazev", "", nxtNullString, 100, 0, false);
  f.AddField("Popis", "", nxtWideString, 200, 0, false);
  f.AddField("Cena", "", nxtCurrency, 0, 0, false);
  f.AddField("Datum", "", nxtDate, 0, 0, false);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(f.RecordLength())), packed(rec.size()), back(rec.size());
  f.InitRecord(rec.data());
  for (int i = 0; i < f.FieldCount(); ++i) f.SetRecordFieldNull(i, rec.data(), false);
  std::memcpy(rec.data() + f.FieldDescriptor(1)->Offset(), "Lipa srdcita", 13);
  TnxSmartRecordCompressionEngine engine(f);
  for (auto _ : state) {
    std::uint16_t n = engine.CompressRecord(rec.data(), packed.data());
    engine.DecompressRecord(packed.data(), n, back.data());
    benchmark::DoNotOptimize(back.data());
  }
}
BENCHMARK(BM_SmartCompression);

static void BM_MappingRoutine(benchmark::State& state) {
  nxRegisterDictionaryClasses();
  TnxDataDictionary dict;
  TnxFieldsDescriptor& f = *dict.FieldsDescriptor();
  TnxFieldDescriptor* s = f.AddField("S", "", nxtInt32, 0, 0, false);
  TnxFieldDescriptor* t = f.AddField("T", "", nxtNullString, 20, 0, false);
  TnxFieldMapperDescriptor desc("S", "T", dlaFail);
  TnxMappingMethod m;
  auto inst = TnxBaseFieldMapper::CreateMapper(s, nullptr, t, nullptr, &desc, m);
  std::int32_t v = 123456789;
  std::uint8_t out[21];
  for (auto _ : state) {
    benchmark::DoNotOptimize(m(reinterpret_cast<const std::uint8_t*>(&v), out));
  }
}
BENCHMARK(BM_MappingRoutine);

BENCHMARK_MAIN();
