// SQLite's database file enciphered as the engine enciphers its tables, for the pairs whose
// engine side keeps its tables coded at rest.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/mappers/nxllCipher.h"

namespace korvi::sqlitecipher {

// Every table of the engine's back end is enciphered at rest: each block written is coded with
// the engine's cipher (a fresh vector and an authentication value in 16 bytes the block keeps
// for them) and each block read from the file is decoded and checked. SQLite stores plain pages,
// so on its own it would be timed without that work. It gets the same: its database file goes
// through this VFS, which codes every page with the same cipher in the same way (vector and
// value in 16 bytes reserved at the page's end, which SQLite then leaves unused), on pages of the
// engine's block size (8 KB). Only the database file is coded, not its journal nor its
// write-ahead log (whose pages are coded when a checkpoint writes them into the database file).
inline constexpr int kPageBytes = 8192;
inline constexpr int kCipherSpace = 16;  // 8 bytes of vector, 8 of authentication value

struct TCipherVfs {
  sqlite3_vfs Vfs{};
  sqlite3_vfs* Real = nullptr;
  sqlite3_io_methods Methods{};
  std::unique_ptr<TnxBlowFishRC4> Cipher = std::make_unique<TnxBlowFishRC4>(std::string(48, '\x5a'));
  static TCipherVfs& Get();
};

struct TCipherFile {
  sqlite3_file Base;
  sqlite3_file* Real;  // the file of the real VFS, placed right after this struct
  bool Coded;
  std::uint8_t Page[kPageBytes];
};

inline sqlite3_file* RealOf(sqlite3_file* f) { return reinterpret_cast<TCipherFile*>(f)->Real; }

// Decodes a page read whole; false when its authentication value does not match.
inline bool DecodePage(std::uint8_t* aPage) {
  TnxBlowFishRC4& c = *TCipherVfs::Get().Cipher;
  constexpr std::uint32_t n = kPageBytes - kCipherSpace;
  std::uint8_t mac[8];
  c.ResetIVBlock(aPage + n);
  c.Decode(aPage, n);
  c.Final(mac);
  return std::memcmp(mac, aPage + n + 8, 8) == 0;
}

inline void EncodePage(std::uint8_t* aPage) {
  TnxBlowFishRC4& c = *TCipherVfs::Get().Cipher;
  constexpr std::uint32_t n = kPageBytes - kCipherSpace;
  c.RandomIVBlock(aPage + n);
  c.Encode(aPage, n);
  c.Final(aPage + n + 8);
}

// The page holding aOffset, read and decoded into the file's buffer. A page beyond the end reads
// as SQLite's short read (zeros, not decoded).
inline int ReadPage(TCipherFile* f, sqlite3_int64 aPage) {
  const int rc = f->Real->pMethods->xRead(f->Real, f->Page, kPageBytes, aPage * kPageBytes);
  if (rc != SQLITE_OK) return rc;
  return DecodePage(f->Page) ? SQLITE_OK : SQLITE_IOERR_DATA;
}

inline int CipherRead(sqlite3_file* aFile, void* aBuf, int aAmt, sqlite3_int64 aOffset) {
  auto* f = reinterpret_cast<TCipherFile*>(aFile);
  if (!f->Coded) return f->Real->pMethods->xRead(f->Real, aBuf, aAmt, aOffset);
  if (aAmt == kPageBytes && aOffset % kPageBytes == 0) {
    const int rc = f->Real->pMethods->xRead(f->Real, aBuf, aAmt, aOffset);
    if (rc != SQLITE_OK) return rc;
    return DecodePage(static_cast<std::uint8_t*>(aBuf)) ? SQLITE_OK : SQLITE_IOERR_DATA;
  }
  // A part of a page (the database header): the whole page decoded, the part copied out.
  auto* out = static_cast<std::uint8_t*>(aBuf);
  while (aAmt > 0) {
    const sqlite3_int64 page = aOffset / kPageBytes;
    const int at = static_cast<int>(aOffset % kPageBytes), n = std::min(aAmt, kPageBytes - at);
    const int rc = ReadPage(f, page);
    if (rc != SQLITE_OK) {
      std::memset(out, 0, static_cast<std::size_t>(aAmt));
      return rc;
    }
    std::memcpy(out, f->Page + at, static_cast<std::size_t>(n));
    out += n;
    aOffset += n;
    aAmt -= n;
  }
  return SQLITE_OK;
}

inline int CipherWrite(sqlite3_file* aFile, const void* aBuf, int aAmt, sqlite3_int64 aOffset) {
  auto* f = reinterpret_cast<TCipherFile*>(aFile);
  if (!f->Coded) return f->Real->pMethods->xWrite(f->Real, aBuf, aAmt, aOffset);
  // SQLite writes the database file in whole pages; anything else is refused, not half coded.
  if (aAmt != kPageBytes || aOffset % kPageBytes != 0) return SQLITE_IOERR_WRITE;
  std::memcpy(f->Page, aBuf, kPageBytes);
  EncodePage(f->Page);
  return f->Real->pMethods->xWrite(f->Real, f->Page, kPageBytes, aOffset);
}

inline int CipherClose(sqlite3_file* f) {
  const int rc = RealOf(f)->pMethods ? RealOf(f)->pMethods->xClose(RealOf(f)) : SQLITE_OK;
  return rc;
}
inline int CipherTruncate(sqlite3_file* f, sqlite3_int64 n) { return RealOf(f)->pMethods->xTruncate(RealOf(f), n); }
inline int CipherSync(sqlite3_file* f, int flags) { return RealOf(f)->pMethods->xSync(RealOf(f), flags); }
inline int CipherFileSize(sqlite3_file* f, sqlite3_int64* n) { return RealOf(f)->pMethods->xFileSize(RealOf(f), n); }
inline int CipherLock(sqlite3_file* f, int l) { return RealOf(f)->pMethods->xLock(RealOf(f), l); }
inline int CipherUnlock(sqlite3_file* f, int l) { return RealOf(f)->pMethods->xUnlock(RealOf(f), l); }
inline int CipherCheckReserved(sqlite3_file* f, int* r) { return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), r); }
inline int CipherFileControl(sqlite3_file* f, int op, void* arg) {
  return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg);
}
inline int CipherSectorSize(sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); }
inline int CipherDeviceCharacteristics(sqlite3_file* f) {
  return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f));
}
// The write-ahead log's shared index goes to the real file as it stands: it holds no page.
inline int CipherShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return RealOf(f)->pMethods->xShmMap(RealOf(f), region, size, extend, out);
}
inline int CipherShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return RealOf(f)->pMethods->xShmLock(RealOf(f), offset, n, flags);
}
inline void CipherShmBarrier(sqlite3_file* f) { RealOf(f)->pMethods->xShmBarrier(RealOf(f)); }
inline int CipherShmUnmap(sqlite3_file* f, int deleteFlag) {
  return RealOf(f)->pMethods->xShmUnmap(RealOf(f), deleteFlag);
}

inline int CipherOpen(sqlite3_vfs* aVfs, sqlite3_filename aName, sqlite3_file* aFile, int aFlags, int* aOutFlags) {
  TCipherVfs& v = *static_cast<TCipherVfs*>(aVfs->pAppData);
  auto* f = reinterpret_cast<TCipherFile*>(aFile);
  f->Real = reinterpret_cast<sqlite3_file*>(f + 1);
  f->Coded = (aFlags & SQLITE_OPEN_MAIN_DB) != 0;
  f->Base.pMethods = nullptr;
  const int rc = v.Real->xOpen(v.Real, aName, f->Real, aFlags, aOutFlags);
  if (f->Real->pMethods) f->Base.pMethods = &v.Methods;
  return rc;
}

inline TCipherVfs& TCipherVfs::Get() {
  static TCipherVfs v = [] {
    TCipherVfs r;
    r.Real = sqlite3_vfs_find(nullptr);
    r.Vfs.iVersion = 1;
    r.Vfs.szOsFile = static_cast<int>(sizeof(TCipherFile)) + r.Real->szOsFile;
    r.Vfs.mxPathname = r.Real->mxPathname;
    r.Vfs.zName = "korvi-bench-cipher";
    r.Vfs.xOpen = CipherOpen;
    r.Vfs.xDelete = [](sqlite3_vfs* p, const char* n, int d) {
      sqlite3_vfs* real = static_cast<TCipherVfs*>(p->pAppData)->Real;
      return real->xDelete(real, n, d);
    };
    r.Vfs.xAccess = [](sqlite3_vfs* p, const char* n, int fl, int* out) {
      sqlite3_vfs* real = static_cast<TCipherVfs*>(p->pAppData)->Real;
      return real->xAccess(real, n, fl, out);
    };
    r.Vfs.xFullPathname = [](sqlite3_vfs* p, const char* n, int sz, char* out) {
      sqlite3_vfs* real = static_cast<TCipherVfs*>(p->pAppData)->Real;
      return real->xFullPathname(real, n, sz, out);
    };
    r.Vfs.xRandomness = [](sqlite3_vfs* p, int n, char* out) {
      sqlite3_vfs* real = static_cast<TCipherVfs*>(p->pAppData)->Real;
      return real->xRandomness(real, n, out);
    };
    r.Vfs.xSleep = [](sqlite3_vfs* p, int us) {
      sqlite3_vfs* real = static_cast<TCipherVfs*>(p->pAppData)->Real;
      return real->xSleep(real, us);
    };
    r.Vfs.xCurrentTime = [](sqlite3_vfs* p, double* t) {
      sqlite3_vfs* real = static_cast<TCipherVfs*>(p->pAppData)->Real;
      return real->xCurrentTime(real, t);
    };
    r.Vfs.xGetLastError = [](sqlite3_vfs* p, int n, char* out) {
      sqlite3_vfs* real = static_cast<TCipherVfs*>(p->pAppData)->Real;
      return real->xGetLastError ? real->xGetLastError(real, n, out) : 0;
    };
    // Version 2 (the shared-memory calls) lets a pair keep SQLite's write-ahead log; memory
    // mapping (version 3) stays off, so every page read goes through xRead and is decoded.
    r.Methods.iVersion = 2;
    r.Methods.xClose = CipherClose;
    r.Methods.xRead = CipherRead;
    r.Methods.xWrite = CipherWrite;
    r.Methods.xTruncate = CipherTruncate;
    r.Methods.xSync = CipherSync;
    r.Methods.xFileSize = CipherFileSize;
    r.Methods.xLock = CipherLock;
    r.Methods.xUnlock = CipherUnlock;
    r.Methods.xCheckReservedLock = CipherCheckReserved;
    r.Methods.xFileControl = CipherFileControl;
    r.Methods.xSectorSize = CipherSectorSize;
    r.Methods.xDeviceCharacteristics = CipherDeviceCharacteristics;
    r.Methods.xShmMap = CipherShmMap;
    r.Methods.xShmLock = CipherShmLock;
    r.Methods.xShmBarrier = CipherShmBarrier;
    r.Methods.xShmUnmap = CipherShmUnmap;
    return r;
  }();
  static const bool registered = [] {
    v.Vfs.pAppData = &v;
    return sqlite3_vfs_register(&v.Vfs, 0) == SQLITE_OK;
  }();
  if (!registered) std::abort();
  return v;
}

// Opens aPath through the VFS with pages of the engine's block size and the cipher's reserve; the
// process stops when either did not take, since the pair would then time plain pages.
inline sqlite3* OpenCoded(const std::string& aPath) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(aPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, TCipherVfs::Get().Vfs.zName) != SQLITE_OK)
    std::abort();
  if (sqlite3_exec(db, ("PRAGMA page_size=" + std::to_string(kPageBytes)).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    std::abort();
  int reserve = kCipherSpace;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve) != SQLITE_OK) std::abort();
  return db;
}

// Whether the page size and the reserve took (ask after the first table is made).
inline bool CodedAsEngine(sqlite3* aDb) {
  int kept = -1;
  sqlite3_file_control(aDb, "main", SQLITE_FCNTL_RESERVE_BYTES, &kept);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(aDb, "PRAGMA page_size", -1, &st, nullptr);
  const int size = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
  sqlite3_finalize(st);
  return kept == kCipherSpace && size == kPageBytes;
}

}  // namespace korvi::sqlitecipher
