#pragma once
// A shapefile's main file (".shp") and index (".shx") as a sequence of shapes, and its dBase
// attribute table (".dbf") as an application table of the database layer.
//
// Reading trusts nothing of a record beyond its bytes: a record header or index entry that is
// not whole, a content length that reaches past the main file, or counts that reach past the
// record are refused with EShpError (ReadElements turns it into lrError with the message). The
// header's Code and FileLength are not used; the sizes of the two files govern.

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "base/T_Common.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "exchange/shapefile/T_ShpElement.h"

namespace korvi {

#pragma pack(push, 1)
struct TShpFileHdrRec {
  std::uint8_t Code[4];       // big-endian 9994
  std::uint8_t Unused1[20];
  std::uint8_t FileLength[4];  // big-endian, 16-bit words, header included
  std::uint8_t Version[4];     // little-endian 1000
  std::uint8_t ShpKind[4];     // little-endian
  std::uint8_t Rect[32];       // Xmin, Ymin, Xmax, Ymax, little-endian doubles
  std::uint8_t Unused2[32];
};
#pragma pack(pop)
static_assert(sizeof(TShpFileHdrRec) == 100);

// The header of a new file: code 9994, length 50, version 1000, shape type 0, the rest zero.
TShpFileHdrRec ShpTemplateHeader();
TShpKind ShpHdrKind(const TShpFileHdrRec& Hdr);
std::int32_t ShpHdrVersion(const TShpFileHdrRec& Hdr);
std::int32_t ShpHdrFileLength(const TShpFileHdrRec& Hdr);
TShpRect ShpHdrRect(const TShpFileHdrRec& Hdr);

// Element may be empty (a record of a type without a class). Abort starts false, LogText empty.
using TShpCallBack = std::function<void(const Ref<IShpElement>& Element, void* Cookie, bool& Abort,
                                        std::string& LogText)>;

class IShpFile : public virtual IInterface {
public:
  virtual std::string FileName() = 0;
  virtual TShpFileHdrRec Hdr() = 0;
  virtual int ElementCount() = 0;
  virtual bool Bof() = 0;
  virtual bool Eof() = 0;
  virtual void First() = 0;
  virtual void Last() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  // The shape at the reading position (empty for a record of a type without a class); false at
  // the end. A record that does not fit its bytes raises EShpError.
  virtual bool ElementRead(Ref<IShpElement>& Element) = 0;
  // Appends a shape of the file's type (any type while the file is empty); false otherwise.
  virtual bool ElementAdd(const Ref<IShpElement>& Element) = 0;
  virtual TReadResult ReadElements(const TShpCallBack& ShpCallBack, void* Cookie, TProgressMode Progress,
                                   const std::string& ProgressCaption) = 0;
  virtual TReadResult ReadElements(const TShpCallBack& ShpCallBack, void* Cookie, std::string& LogText) = 0;
  virtual bool Clear() = 0;
  virtual void Close() = 0;
};

class TShpFile : public virtual IShpFile, public virtual TInterfacedObject {
public:
  // Opens the main file and the index beside it (the extension replaced by ".shx", or ".SHX"
  // for a main file named in capitals when only that exists). ooReadOnly opens for reading,
  // ooCanCreate creates both files when the main file is missing, ooTestVersion refuses a header
  // of another version than 1000. None and Error on failure, with a warning in the log.
  static Ref<IShpFile> Open(const std::string& aFileName, TjivTableOpenOptions OpenOptions,
                            TCoordType aCoordType, TUnitOfMeasureType aUoM, TJivError& Error);

  TShpFile(const std::string& aFileName, TjivTableOpenOptions OpenOptions, TCoordType aCoordType,
           TUnitOfMeasureType aUoM);
  ~TShpFile() override;

  std::string FileName() override { return FFileName; }
  TShpFileHdrRec Hdr() override { return FFileHdr; }
  int ElementCount() override;
  bool Bof() override { return FBoF; }
  bool Eof() override { return FEof; }
  void First() override;
  void Last() override;
  void Next() override;
  void Prior() override;
  bool ElementRead(Ref<IShpElement>& Element) override;
  bool ElementAdd(const Ref<IShpElement>& Element) override;
  TReadResult ReadElements(const TShpCallBack& ShpCallBack, void* Cookie, TProgressMode Progress,
                           const std::string& ProgressCaption) override;
  TReadResult ReadElements(const TShpCallBack& ShpCallBack, void* Cookie, std::string& LogText) override;
  bool Clear() override;
  void Close() override;

private:
  // Where a stream stands after our last read or write of it, so that a sequential run of reads
  // or of appends goes through the stream's buffer instead of a seek (a system call, and the
  // buffer thrown away) before every piece. Unknown (-1) after an open or a failure; a change
  // between reading and writing always seeks, as the stream requires.
  struct TStreamAt {
    std::int64_t Pos = -1;
    bool Writing = false;
  };
  TStreamAt& AtOf(std::fstream& F) { return &F == &FShp ? FShpAt : FIdxAt; }
  void Seek(std::fstream& F, std::int64_t Pos, bool Writing);
  void ReadAt(std::fstream& F, std::int64_t Pos, void* Buf, std::size_t Len);
  void WriteAt(std::fstream& F, std::int64_t Pos, const void* Buf, std::size_t Len, std::int64_t& Size);
  void UpdateEof();
  [[noreturn]] void Damaged(const std::string& What);

  std::string FFileName;
  std::string FIdxName;
  std::fstream FShp;
  std::fstream FIdx;
  std::int64_t FShpSize = 0, FIdxSize = 0;
  std::int64_t FShpPos = 100, FIdxPos = 100;
  TStreamAt FShpAt, FIdxAt;
  // The number of the last record appended in this session (0: not known yet, read from the
  // file at the next append).
  std::int32_t FLastNumber = 0;
  TShpFileHdrRec FFileHdr;
  bool FBoF = true;
  bool FEof = false;
  bool FChanged = false;
  bool FReadOnly = false;
  TCoordType FCoordType;
  TUnitOfMeasureType FUoM;
};

// The code page of an attribute table's texts.
enum tCodePageShp : std::uint8_t { cpLatin2, cpAscii };

class IShpDbFile : public virtual IjivFile {
public:
  // A record with the key of the buffer under the current index; false without an index.
  virtual bool RecordExist(const void* Rec) = 0;
  // A record of the object's Kind, Level, Specif and Number.
  virtual bool RecordExist(const TGrfIdt& Idt) = 0;
  // The record at the table's cursor.
  virtual bool RecordRead(void* Rec) override = 0;
  // Modifies the record of the buffer's key when there is one, else adds the buffer.
  virtual bool RecordWrite(const void* Rec) override = 0;
  virtual bool Clear() override = 0;
};

class TShpDbFile : public TJivFile, public virtual IShpDbFile {
public:
  using TJivFile::TJivFile;

  // The five standard fields (Kind, Level, Specif, Number, Gid) and the two standard indices.
  static TjivFields StandardFields();
  static TjivIndices StandardIndices();

  // Opens the table in the database (for dBase: a folder) of the session, or creates it with the
  // standard fields followed by the user fields under plain ASCII names (a name that is already
  // there, in any case, is left out). An existing table keeps its own fields and indices.
  // aExclusive holds the table for this object alone while nobody else has it open (its appends
  // then need no lock and no fresh look at the file per row); a table open elsewhere opens shared.
  static Ref<IShpDbFile> Open(const std::string& aSessionName, const std::string& aDatabaseName,
                              const std::string& aTableName, const TjivFields& aUserDefFields,
                              const TjivIndices& aUserDefIndexes, bool aCanCreate, bool aCanCreateIndex,
                              TJivError& aError, tCodePageShp aCodePage, bool aExclusive = false);
  static Ref<IShpDbFile> Open(const std::string& aSessionName, const std::string& aDatabaseName,
                              const std::string& aTableName, const TjivFields& aUserDefFields,
                              bool aCanCreate, bool aCanCreateIndex, TJivError& aError,
                              tCodePageShp aCodePage);

  bool RecordExist(const void* Rec) override;
  bool RecordExist(const TGrfIdt& Idt) override;
  bool RecordRead(void* Rec) override;
  bool RecordWrite(const void* Rec) override;
  bool Clear() override;

protected:
  void AfterOpen() override;
};

// The name of a session of the database layer's dBase back end, registered when there is none;
// empty when the layer has no manager or the session cannot be had.
std::string ShpDbSessionName();

// Writes the coordinate system beside a main file (its extension replaced by ".prj"): S-JTSK in
// its east-north form or WGS84 longitude and latitude. False when the file cannot be written.
bool WriteShpPrj(const std::string& ShpFileName, TCoordType CoordType);
// The text WriteShpPrj writes.
std::string ShpPrjText(TCoordType CoordType);

// The file name with its extension replaced (Ext with its dot).
std::string ShpChangeExt(const std::string& FileName, const std::string& Ext);

}  // namespace korvi
