#pragma once
// The contract of a BLOB engine: the binary and text large objects of a table in a table file,
// each addressed by a 64-bit BLOB number that the record keeps in its BLOB field. Besides plain
// BLOBs an engine keeps two kinds of references: a file BLOB, whose contents are an external file
// named by the BLOB, and a BLOB link, which points at a BLOB of another table (read through
// callbacks of the caller).
//
// The BLOB engines join the sub-engine kinds here and register "nx1xDefault" (segment trees in a
// heap) and "nx1xSimple" (a chain of whole blocks per BLOB) on first use.
//
// External files of file BLOBs are read only inside the table's own folder: a name with a ".."
// part, an absolute name elsewhere, or a name that leads out of the folder through a symbolic
// link is refused (code 15440), so that a table file can never be used to read other files of
// the machine. Inside the folder the engine's own files (table files by their extension or by
// their header's signature, journals, the folder's number and the restructure's markers) and the
// files the process keeps for itself (nxKeepFromFileBlobs) are refused too: a file BLOB is a
// document of the table, never a way past the tables' passwords or to a server's secrets.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/storage/nxsrSubEngines.h"
#include "rtl/Stream.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBaseBlobEngineException, EnxBaseSubEngineException)

// Codes of the BLOB engines.
constexpr TnxErrorCode DBIERR_BLOBINVALIDOFFSET = 9998;   // offset beyond the end
constexpr TnxErrorCode DBIERR_INVALIDBLOBLEN = 10029;     // truncation beyond the end
constexpr TnxErrorCode DBIERR_INVALIDBLOBHANDLE = 10030;  // not a BLOB number of the engine
constexpr TnxErrorCode DBIERR_READONLYFLD = 10502;        // "Trying to modify read-only field."
constexpr TnxErrorCode DBIERR_BLOBERROR = 11896;          // "General BLOB error."
constexpr TnxErrorCode DBIERR_NX_FILEBLOBOPEN = 15440;    // opening the external file
constexpr TnxErrorCode DBIERR_NX_FILEBLOBREAD = 15441;    // reading it
constexpr TnxErrorCode DBIERR_NX_FILEBLOBCLOSE = 15442;   // closing it
constexpr TnxErrorCode DBIERR_NX_BLOBTOOBIG = 15490;      // "BLOB size exceeds maximum size."

// The link callbacks: the caller resolves a BLOB link in the source table. Their results are
// passed back unchanged.
using TnxBlobLinkGetLength =
    std::function<TnxErrorCode(const std::string& aTableName, std::int64_t aBlobNr, std::uint32_t& aLength)>;
using TnxBlobLinkRead = std::function<TnxErrorCode(const std::string& aTableName, std::int64_t aBlobNr,
                                                   std::uint32_t aOffset, std::uint32_t aLen, TStream& aStream)>;

class TnxBaseBlobEngine;

struct TnxBlobEngineFactory {
  std::unique_ptr<TnxBaseBlobEngine> (*Create)(TnxBaseBlobDescriptor* aDescriptor, TnxBlockAccess* aBlobFile,
                                               std::uint32_t aTableVersion, TnxBaseTransaction* aTrans);
  void (*CheckValidDescriptor)(TnxBaseBlobDescriptor* aDescriptor);
};

class TnxBaseBlobEngine : public TnxBaseSubEngine {
  KORVI_NX_CLASS(TnxBaseBlobEngine, TnxBaseSubEngine)
 public:
  TnxBaseBlobEngine(TnxBaseBlobDescriptor* aDescriptor, TnxBlockAccess* aBlobFile, std::uint32_t aTableVersion);

  static const TnxSubEngineKind& Kind();
  static TnxEngineRegistry<TnxBlobEngineFactory>& Registry();
  static void RegisterEngine(const TnxClass& aClass, const TnxBlobEngineFactory& aFactory, const std::string& aName);
  static void UnregisterEngine(const TnxClass& aClass);
  static bool FindSubEngineClass(const std::string& aName, const TnxClass*& aClass, TnxBlobEngineFactory& aFactory);

  // nullptr when the table has no BLOB descriptor. With aTrans (a table being built) the engine
  // registers and initialises its header section; without, it finds it.
  static std::unique_ptr<TnxBaseBlobEngine> CreateEngine(TnxBaseTableDescriptor* aTable,
                                                         const TnxBlockAccessList& aFiles, TnxBaseTransaction* aTrans);
  static std::unique_ptr<TnxBaseBlobEngine> CreateEngine(TnxBaseBlobDescriptor* aDescriptor,
                                                         const TnxBlockAccessList& aFiles, TnxBaseTransaction* aTrans);
  static void CheckValidFromDescriptor(TnxBaseBlobDescriptor* aDescriptor);
  static void CheckValidDictionary(TnxBaseTableDescriptor* aTable);

  virtual void AddBlob(TnxBaseTransaction* aTrans, std::int64_t& aBlobNr) = 0;
  // A new BLOB holding aLen bytes: the same as AddBlob and a Write at offset 0, which an engine
  // that can lay the BLOB out at once does in one step.
  virtual void AddBlobWith(TnxBaseTransaction* aTrans, std::int64_t& aBlobNr, std::uint32_t aLen, const void* aBlob) {
    AddBlob(aTrans, aBlobNr);
    Write(aTrans, aBlobNr, 0, aLen, aBlob);
  }
  virtual void AddBlobLink(TnxBaseTransaction* aTrans, const std::string& aTableName, std::int64_t aTableBlobNr,
                           std::int64_t& aBlobNr) = 0;
  virtual void AddFileBlob(TnxBaseTransaction* aTrans, const std::string& aFileName, std::int64_t& aBlobNr) = 0;
  virtual void DeleteBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) = 0;
  // Whether the BLOB was freed (only an empty one is).
  virtual bool FreeBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr) = 0;
  virtual TnxErrorCode GetBlobLength(TnxBaseTransaction* aTrans, std::int64_t aBlobNr,
                                     const TnxBlobLinkGetLength& aLengthMethod, std::uint32_t& aLength) = 0;
  virtual bool IsFileBlob(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::string& aFileName) = 0;
  virtual bool IsBlobLink(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::string& aSrcTableName,
                          std::int64_t& aSrcTableBlobNr) = 0;
  // Appends up to aLen bytes from aOffset to aStream.
  virtual TnxErrorCode Read(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                            const TnxBlobLinkRead& aReadMethod, TStream& aStream) = 0;
  // The BLOB's length into aLength and all its bytes appended to aStream. By default
  // GetBlobLength, then Read; an engine that finds both in the BLOB's first segment (a short
  // BLOB's bytes lie beside its length) reads it once.
  virtual TnxErrorCode ReadWithLength(TnxBaseTransaction* aTrans, std::int64_t aBlobNr,
                                      const TnxBlobLinkGetLength& aLengthMethod, const TnxBlobLinkRead& aReadMethod,
                                      TStream& aStream, std::uint32_t& aLength);
  virtual void Truncate(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aLen) = 0;
  virtual void Write(TnxBaseTransaction* aTrans, std::int64_t aBlobNr, std::uint32_t aOffset, std::uint32_t aLen,
                     const void* aBlob) = 0;
  virtual void Rollback(TnxBaseTransaction* aTrans) { (void)aTrans; }

  TnxBlockAccess* BlobFile() const { return bbeBlobFile; }

  // The external file a file BLOB name stands for: the name expanded against the table's folder.
  // False, with the reason, when the name leads outside that folder. With aMustExist the file is
  // resolved through its symbolic links (it must exist); without, a missing file only has its
  // name checked.
  bool ResolveFileBlobName(const std::string& aFileName, bool aMustExist, std::string& aPath,
                           std::string& aReason) const;

 protected:
  // The file BLOB services: 0, or 15440 (opening), 15441 (reading), 15442 (closing) with the
  // message left as the thread's last error. A read beyond the file's end gives what is there.
  TnxErrorCode ReadFileBlob(const std::string& aFileName, std::uint32_t aOffset, std::uint32_t aLen, TStream& aStream);
  TnxErrorCode FileBlobLength(const std::string& aFileName, std::uint32_t& aLength);
  // Refuses a name for a new file BLOB that leads outside the table's folder or names a file that
  // is no document of the table (15440), raised with aRaise (the engine's own exception class).
  void CheckNewFileBlobName(const std::string& aFileName,
                            const std::function<void(TnxErrorCode, const std::string&)>& aRaise) const;
  // The file BLOB's file opened for reading, checked on the open descriptor (a regular file, not
  // kept by the process, not the engine's); -1 with the code and the reason otherwise.
  int OpenFileBlob(const std::string& aFileName, TnxErrorCode& aCode, std::string& aReason) const;

  TnxBlockAccess* bbeBlobFile;
};

class TnxCustomMemoryStream;

// Copies aLen bytes of a cached block to a stream's memory (the two never overlap). A BLOB's bytes
// start at odd offsets in their blocks and land at any offset of the caller's memory. The string
// copy memcpy uses for a block's 4 KiB took about a fifth longer here when source and destination
// lie at different offsets of their 64-byte lines than at equal ones, which a BLOB read almost
// never meets. On Intel processors with the vector byte permutes the bytes are read as whole
// aligned lines and stored as whole aligned lines, each put together from two read ones; nothing
// outside the source's aLen bytes is read. Elsewhere (on an AMD processor memcpy was the faster),
// and for short pieces, it is memcpy.
void nxCopyBlockBytes(std::uint8_t* aTo, const std::uint8_t* aFrom, std::size_t aLen);
// The line copy itself wherever the processor has the byte permutes, whichever copy
// nxCopyBlockBytes takes (for the tests); false, copying nothing, where it has not.
bool nxCopyBlockBytesByLines(std::uint8_t* aTo, const std::uint8_t* aFrom, std::size_t aLen);
// Whether nxCopyBlockBytes takes the line copy here (for pieces of its size); else it is memcpy.
bool nxBlockCopyByLines();

// The stream a BLOB read may write to while it holds the cache's lock: one of the engine's
// memory streams, first given room for aLen more bytes at its position, so that no write inside
// the lock reaches the system. nullptr for any other stream (its writes may wait or call back)
// and for a size a memory stream cannot reach.
TStream* nxLockedCopyTarget(TStream& aStream, std::uint32_t aLen);

// Copies into such a stream (nxLockedCopyTarget's) straight into the room made at its position:
// a stream's write per block checked and moved its size and position each time. The stream's
// size and position take what was copied when the object goes or Close is called, also when an
// error ends the copy. Bytes beyond the room (a stream over a smaller buffer) go the stream's
// own way, with its result.
class TnxStreamCopy {
public:
  explicit TnxStreamCopy(TStream& aTarget);
  ~TnxStreamCopy() { Close(); }
  TnxStreamCopy(const TnxStreamCopy&) = delete;
  TnxStreamCopy& operator=(const TnxStreamCopy&) = delete;
  void Put(const std::uint8_t* aBytes, std::uint32_t aLen) {
    if (aLen <= FRoom) {
      // The copy's kind is chosen once per object: a call of nxCopyBlockBytes per block, with
      // its check of the choice, cost a tenth of what a BLOB read does beside the copy itself.
      if (FByLines)
        nxCopyBlockBytes(FAt, aBytes, aLen);
      else if (aLen != 0)
        std::memcpy(FAt, aBytes, aLen);
      FAt += aLen;
      FRoom -= aLen;
    } else {
      Spill(aBytes, aLen);
    }
  }
  void Close();

private:
  void Spill(const std::uint8_t* aBytes, std::uint32_t aLen);
  TStream& FTarget;
  TnxCustomMemoryStream* FMemory = nullptr;  // nil: every write goes the stream's way
  bool FGrows = false;                       // a TnxMemoryStream (its size follows the copy)
  std::int64_t FStart = 0;
  std::uint8_t* FBase = nullptr;
  std::uint8_t* FAt = nullptr;
  std::uint32_t FRoom = 0;
  bool FByLines = nxBlockCopyByLines();  // nxCopyBlockBytes copies by lines on this processor
};

// A file that the process keeps for itself (a server's settings, certificate and key): no file
// BLOB reads it, under this name or another one of the same file (a hard link). A missing file is
// not noted.
void nxKeepFromFileBlobs(const std::string& aPath);

// Adds the BLOB kind to the kind list and registers "nx1xDefault" and "nx1xSimple" (done on
// first use of the registry).
void nxRegisterStandardBlobEngines();

}  // namespace korvi
