#include "exchange/shapefile/T_ShpFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "base/R_Log.h"
#include "dbaccess/R_JIV.h"
#include "ui/R_Cursor.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace fs = std::filesystem;

std::string ShpChangeExt(const std::string& FileName, const std::string& Ext) {
  fs::path p(FileName);
  p.replace_extension(Ext);
  return p.string();
}

namespace {

// The record's extent in the file's coordinates: a point's own position, else its record box.
TShpRect ExtentOf(const Ref<IShpElement>& Element) {
  const auto at = [](const TShpCoord& C) { return TShpRect{C, C}; };
  if (const Ref<IShpPoint> p = QueryInterface<IShpPoint>(Element)) return at(p->Cnt().Coord);
  if (const Ref<IShpPointM> p = QueryInterface<IShpPointM>(Element)) return at(p->Cnt().Coord);
  if (const Ref<IShpPointZ> p = QueryInterface<IShpPointZ>(Element)) return at(p->Cnt().Coord);
  return Element->BasicRect();
}


// The file beside Main with the extension Ext, in the case of Main's own extension when it
// exists so, else in the other case when only that exists (other programs write ".SHX").
std::string SideFile(const std::string& Main, const std::string& Ext) {
  const std::string ext = fs::path(Main).extension().string();
  const bool upper = !ext.empty() && std::all_of(ext.begin() + 1, ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string up = Ext;
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string preferred = ShpChangeExt(Main, upper ? up : Ext);
  const std::string other = ShpChangeExt(Main, upper ? Ext : up);
  std::error_code ec;
  if (!fs::exists(preferred, ec) && fs::exists(other, ec)) return other;
  return preferred;
}

}  // namespace

// --- header ---

TShpFileHdrRec ShpTemplateHeader() {
  TShpFileHdrRec h;
  std::memset(&h, 0, sizeof h);
  ShpWriteBE32(h.Code, 9994);
  ShpWriteBE32(h.FileLength, 50);
  ShpWriteLE32(h.Version, 1000);
  return h;
}
TShpKind ShpHdrKind(const TShpFileHdrRec& Hdr) { return ShpReadLE32(Hdr.ShpKind); }
std::int32_t ShpHdrVersion(const TShpFileHdrRec& Hdr) { return ShpReadLE32(Hdr.Version); }
std::int32_t ShpHdrFileLength(const TShpFileHdrRec& Hdr) { return ShpReadBE32(Hdr.FileLength); }
TShpRect ShpHdrRect(const TShpFileHdrRec& Hdr) {
  return TShpRect{{ShpReadLEDouble(Hdr.Rect), ShpReadLEDouble(Hdr.Rect + 8)},
                  {ShpReadLEDouble(Hdr.Rect + 16), ShpReadLEDouble(Hdr.Rect + 24)}};
}
static void SetHdrRect(TShpFileHdrRec& Hdr, const TShpRect& R) {
  ShpWriteLEDouble(Hdr.Rect, R.Pmin.X);
  ShpWriteLEDouble(Hdr.Rect + 8, R.Pmin.Y);
  ShpWriteLEDouble(Hdr.Rect + 16, R.Pmax.X);
  ShpWriteLEDouble(Hdr.Rect + 24, R.Pmax.Y);
}

// --- the main file and the index ---

Ref<IShpFile> TShpFile::Open(const std::string& aFileName, TjivTableOpenOptions OpenOptions,
                             TCoordType aCoordType, TUnitOfMeasureType aUoM, TJivError& Error) {
  Error = EmptyJivError;
  try {
    return Ref<IShpFile>(new TShpFile(aFileName, OpenOptions, aCoordType, aUoM));
  } catch (const EjivException& e) {
    Error = e.Error();
    WriteLogFmt(mtWrn, "Metod: %s.Open, Msg: %s - FileName: %s", "TShpFile", e.Message(), aFileName);
  } catch (const std::exception& e) {
    Error = TJivError::Make(jivError, 0, e.what());
    WriteLogFmt(mtWrn, "Metod: %s.Open, Msg: %s - FileName: %s", "TShpFile", std::string(e.what()), aFileName);
  }
  return nullptr;
}

TShpFile::TShpFile(const std::string& aFileName, TjivTableOpenOptions OpenOptions, TCoordType aCoordType,
                   TUnitOfMeasureType aUoM)
    : FFileName(aFileName), FCoordType(aCoordType), FUoM(aUoM) {
  FIdxName = SideFile(aFileName, ".shx");
  FReadOnly = OpenOptions.Contains(ooReadOnly);
  std::error_code ec;
  if (OpenOptions.Contains(ooCanCreate) && !FReadOnly && !fs::exists(aFileName, ec)) {
    std::ofstream(aFileName, std::ios::binary | std::ios::trunc);
    std::ofstream(FIdxName, std::ios::binary | std::ios::trunc);
  }
  const auto mode = FReadOnly ? std::ios::in | std::ios::binary : std::ios::in | std::ios::out | std::ios::binary;
  FShp.open(aFileName, mode);
  if (!FShp.is_open()) throw EjivException(jivTblCannotOpen, 0, aFileName);
  FIdx.open(FIdxName, mode);
  if (!FIdx.is_open()) throw EjivException(jivTblCannotOpen, 0, FIdxName);
  FShpSize = static_cast<std::int64_t>(fs::file_size(aFileName, ec));
  FIdxSize = static_cast<std::int64_t>(fs::file_size(FIdxName, ec));
  if (FShpSize == 0) {
    if (FReadOnly) throw EjivException(jivTblHeaderDamaged, 0, aFileName);
    FFileHdr = ShpTemplateHeader();
    WriteAt(FShp, 0, &FFileHdr, sizeof FFileHdr, FShpSize);
    FIdx.close();
    FIdx.open(FIdxName, mode | std::ios::trunc);
    FIdxAt = {};
    FIdxSize = 0;
    WriteAt(FIdx, 0, &FFileHdr, sizeof FFileHdr, FIdxSize);
  } else {
    if (FShpSize < 100 || FIdxSize < 100) throw EjivException(jivTblHeaderDamaged, 0, aFileName);
    ReadAt(FShp, 0, &FFileHdr, sizeof FFileHdr);
  }
  if (OpenOptions.Contains(ooTestVersion) && ShpHdrVersion(FFileHdr) != 1000)
    throw EjivException(jivTblTestVersionProgramFailed, 0, aFileName);
  First();
}

TShpFile::~TShpFile() {
  try {
    Close();
  } catch (...) {
  }
}

void TShpFile::Seek(std::fstream& F, std::int64_t Pos, bool Writing) {
  TStreamAt& at = AtOf(F);
  if (at.Pos == Pos && at.Writing == Writing) return;
  at.Pos = -1;
  F.clear();
  // One position for reading and writing: the file stream has a single buffer.
  F.seekg(Pos);
  // A read that cannot seek fails its length check (a damaged file); a write is refused here.
  if (!F) {
    if (Writing) throw EjivException(jivTblCannotWriteRecord, 0, FFileName);
    return;
  }
  at.Pos = Pos;
  at.Writing = Writing;
}

void TShpFile::ReadAt(std::fstream& F, std::int64_t Pos, void* Buf, std::size_t Len) {
  Seek(F, Pos, false);
  TStreamAt& at = AtOf(F);
  at.Pos = -1;
  F.read(static_cast<char*>(Buf), static_cast<std::streamsize>(Len));
  if (static_cast<std::size_t>(F.gcount()) != Len) Damaged("nelze číst");
  at.Pos = Pos + static_cast<std::int64_t>(Len);
}

// The bytes stay in the stream's buffer until it fills, the reading position moves or the file
// closes; Close flushes and reports a failure of what is still buffered.
void TShpFile::WriteAt(std::fstream& F, std::int64_t Pos, const void* Buf, std::size_t Len, std::int64_t& Size) {
  Seek(F, Pos, true);
  TStreamAt& at = AtOf(F);
  at.Pos = -1;
  F.write(static_cast<const char*>(Buf), static_cast<std::streamsize>(Len));
  if (!F) throw EjivException(jivTblCannotWriteRecord, 0, FFileName);
  at.Pos = Pos + static_cast<std::int64_t>(Len);
  Size = std::max<std::int64_t>(Size, Pos + static_cast<std::int64_t>(Len));
}

void TShpFile::Damaged(const std::string& What) {
  throw EShpError("Poškozený soubor " + FFileName + " (" + What + ")");
}

int TShpFile::ElementCount() { return static_cast<int>(std::max<std::int64_t>(FIdxSize - 100, 0) / 8); }

// The end: the main file read to its size, or the index without a further whole entry (the
// index counts the records). A main file that ends inside a record the index names is damaged,
// which the read reports; nothing is read past either file.
void TShpFile::UpdateEof() { FEof = FShpPos >= FShpSize || FIdxPos + 8 > FIdxSize; }

void TShpFile::First() {
  FShpPos = 100;
  FIdxPos = 100;
  FBoF = true;
  UpdateEof();
}

void TShpFile::Prior() {
  if (FIdxPos <= 100) return;
  std::uint8_t e[8];
  ReadAt(FIdx, FIdxPos - 8, e, 8);
  const std::int64_t at = std::int64_t(ShpReadBE32(e)) * 2;
  if (at < 100 || at > FShpSize) Damaged("index ukazuje mimo soubor");
  FIdxPos -= 8;
  FShpPos = at;
  UpdateEof();
}

void TShpFile::Last() {
  FShpPos = FShpSize;
  FIdxPos = FIdxSize - (FIdxSize - 100) % 8;
  Prior();
  FBoF = false;
  FEof = true;
}

void TShpFile::Next() {
  if (FEof) return;
  std::uint8_t e[8];
  ReadAt(FIdx, FIdxPos, e, 8);
  const std::int64_t len = ShpReadBE32(e + 4);
  if (len < 0 || FShpPos + 8 + len * 2 > FShpSize) Damaged("záznam přesahuje konec souboru");
  FShpPos += 8 + len * 2;
  FIdxPos += 8;
  UpdateEof();
}

bool TShpFile::ElementRead(Ref<IShpElement>& Element) {
  Element = nullptr;
  if (FEof) return false;
  std::uint8_t e[8];
  ReadAt(FIdx, FIdxPos, e, 8);
  const std::int64_t words = ShpReadBE32(e + 4);
  // The index's content length decides; it must hold at least the shape type and stay inside
  // the main file.
  if (words < 2 || FShpPos + 8 + words * 2 > FShpSize) Damaged("záznam přesahuje konec souboru");
  TShpElmHdrRec hdr;
  ReadAt(FShp, FShpPos, &hdr, sizeof hdr);
  std::memcpy(hdr.CntLength, e + 4, 4);
  const TShpKind kind = ShpReadLE32(hdr.ShpKind);
  if (Ref<IShpElement> shape = CreateShpElement(kind, FCoordType, FUoM)) {
    shape->SetHdr(hdr);
    TShpElmCnt data(static_cast<std::size_t>(words * 2 - 4));
    if (!data.empty()) ReadAt(FShp, FShpPos + 12, data.data(), data.size());
    if (!shape->LoadFromData(data))
      Damaged("záznam " + std::to_string(ShpReadBE32(hdr.Number)) + " neodpovídá své délce");
    Element = shape;
  }
  FShpPos += 8 + words * 2;
  FIdxPos += 8;
  FBoF = false;
  UpdateEof();
  return true;
}

bool TShpFile::ElementAdd(const Ref<IShpElement>& Element) {
  if (!Element || FReadOnly) return false;
  const TShpKind fileKind = ShpHdrKind(FFileHdr);
  if (fileKind != shpNull && fileKind != Element->ShpKind()) return false;
  if (fileKind == shpNull) ShpWriteLE32(FFileHdr.ShpKind, Element->ShpKind());

  std::int32_t number = 1;
  if (ElementCount() > 0 && FLastNumber > 0) {
    number = FLastNumber + 1;
  } else if (ElementCount() > 0) {
    std::uint8_t e[8];
    const std::int64_t lastEntry = 100 + std::int64_t(ElementCount() - 1) * 8;
    ReadAt(FIdx, lastEntry, e, 8);
    const std::int64_t offset = std::int64_t(ShpReadBE32(e)) * 2;
    if (offset >= 100 && offset + 8 <= FShpSize) {
      std::uint8_t rh[4];
      ReadAt(FShp, offset, rh, 4);
      number = ShpReadBE32(rh) + 1;
    } else {
      number = ElementCount() + 1;
    }
  }
  Element->SetNumber(number);
  const TShpElmCnt data = Element->SaveToData();
  const TShpElmHdrRec hdr = Element->Hdr();
  // Offsets and lengths are 32-bit counts of 16-bit words: the file may not grow beyond them.
  if ((FShpSize + 12 + std::int64_t(data.size())) / 2 > std::numeric_limits<std::int32_t>::max()) return false;

  std::uint8_t entry[8];
  ShpWriteBE32(entry, static_cast<std::int32_t>(FShpSize / 2));
  std::memcpy(entry + 4, hdr.CntLength, 4);
  const std::int64_t at = FShpSize;
  WriteAt(FShp, at, &hdr, sizeof hdr, FShpSize);
  if (!data.empty()) WriteAt(FShp, at + 12, data.data(), data.size(), FShpSize);
  WriteAt(FIdx, FIdxSize, entry, 8, FIdxSize);
  FLastNumber = number;

  // The file's box is the union of the records' boxes, taken in the file's own coordinates. A
  // point's record box keeps a metre's margin for the searches that use it, but the header states
  // the shapes' extent, which readers take as the layer's (a file of one point has a box of no size).
  const TShpRect r = ExtentOf(Element);
  TShpRect box = ShpHdrRect(FFileHdr);
  if (box == TShpRect{}) {
    box = r;
  } else {
    box.Pmin.X = std::min(box.Pmin.X, r.Pmin.X);
    box.Pmin.Y = std::min(box.Pmin.Y, r.Pmin.Y);
    box.Pmax.X = std::max(box.Pmax.X, r.Pmax.X);
    box.Pmax.Y = std::max(box.Pmax.Y, r.Pmax.Y);
  }
  SetHdrRect(FFileHdr, box);
  FChanged = true;
  FShpPos = FShpSize;
  FIdxPos = FIdxSize;
  UpdateEof();
  return true;
}

bool TShpFile::Clear() {
  if (FReadOnly || !FShp.is_open()) return false;
  FShp.close();
  FIdx.close();
  fs::resize_file(FFileName, 100);
  fs::resize_file(FIdxName, 100);
  const auto mode = std::ios::in | std::ios::out | std::ios::binary;
  FShp.open(FFileName, mode);
  FIdx.open(FIdxName, mode);
  FShpAt = FIdxAt = {};
  FLastNumber = 0;
  if (!FShp.is_open() || !FIdx.is_open()) throw EjivException(jivTblCannotOpen, 0, FFileName);
  FShpSize = FIdxSize = 100;
  SetHdrRect(FFileHdr, TShpRect{});
  FChanged = true;
  First();
  return true;
}

void TShpFile::Close() {
  if (FShp.is_open() && FIdx.is_open() && FChanged && !FReadOnly) {
    TShpFileHdrRec h = FFileHdr;
    ShpWriteBE32(h.FileLength, static_cast<std::int32_t>(FShpSize / 2));
    WriteAt(FShp, 0, &h, sizeof h, FShpSize);
    ShpWriteBE32(h.FileLength, static_cast<std::int32_t>(FIdxSize / 2));
    WriteAt(FIdx, 0, &h, sizeof h, FIdxSize);
    FChanged = false;
  }
  // What is still buffered reaches the files here: a failure is the write's, not a silent loss.
  bool failed = false;
  for (std::fstream* f : {&FShp, &FIdx})
    if (f->is_open()) {
      f->clear();  // a refused read before leaves its flags; a failed write threw already
      if (!FReadOnly && !f->flush()) failed = true;
      f->close();
      if (!FReadOnly && f->fail()) failed = true;
    }
  FShpAt = FIdxAt = {};
  if (failed) throw EjivException(jivTblCannotWriteRecord, 0, FFileName);
}

TReadResult TShpFile::ReadElements(const TShpCallBack& ShpCallBack, void* Cookie, TProgressMode Progress,
                                   const std::string& ProgressCaption) {
  if (!ShpCallBack) return lrOK;
  TReadResult result = lrOK;
  ProgressStart(Progress, ElementCount(), ProgressCaption, "Chcete skutečně přerušit průběh?");
  try {
    First();
    while (!FEof) {
      Ref<IShpElement> e;
      ElementRead(e);
      bool abort = false;
      std::string log;
      ShpCallBack(e, Cookie, abort, log);
      if (!log.empty()) ProgressWarning(log);
      if (abort) {
        result = lrAbort;
        break;
      }
      ProgressIncrement(1);
      if (ProgressInterrupted()) {
        result = lrAbort;
        break;
      }
    }
  } catch (const std::exception& e) {
    result = lrError;
    const std::string line = "Metod: TShpFile.ReadElements, Msg: " + std::string(e.what()) + " - FileName: " + FFileName;
    ProgressError(line);
    WriteLog(mtErr, line);
  }
  ProgressDone();
  return result;
}

TReadResult TShpFile::ReadElements(const TShpCallBack& ShpCallBack, void* Cookie, std::string& LogText) {
  LogText.clear();
  if (!ShpCallBack) return lrOK;
  try {
    First();
    while (!FEof) {
      Ref<IShpElement> e;
      ElementRead(e);
      bool abort = false;
      LogText.clear();
      ShpCallBack(e, Cookie, abort, LogText);
      ProcessMessagesThrottled(100);
      if (abort) return lrAbort;
    }
  } catch (const std::exception& e) {
    LogText = e.what();
    return lrError;
  }
  return lrOK;
}

// --- the coordinate system ---

std::string ShpPrjText(TCoordType CoordType) {
  static const char* const Wgs =
      "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
      "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
  static const char* const Jtsk =
      "PROJCS[\"S-JTSK_Krovak_East_North\",GEOGCS[\"GCS_S_JTSK\",DATUM[\"D_S_JTSK\","
      "SPHEROID[\"Bessel_1841\",6377397.155,299.1528128]],PRIMEM[\"Greenwich\",0.0],"
      "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Krovak\"],PARAMETER[\"False_Easting\",0.0],"
      "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Pseudo_Standard_Parallel_1\",78.5],"
      "PARAMETER[\"Scale_Factor\",0.9999],PARAMETER[\"Azimuth\",30.28813975277778],"
      "PARAMETER[\"Longitude_Of_Center\",24.83333333333333],PARAMETER[\"Latitude_Of_Center\",49.5],"
      "PARAMETER[\"X_Scale\",-1.0],PARAMETER[\"Y_Scale\",1.0],PARAMETER[\"XY_Plane_Rotation\",90.0],"
      "UNIT[\"Meter\",1.0]]";
  return CoordType == ctWGS ? Wgs : Jtsk;
}

bool WriteShpPrj(const std::string& ShpFileName, TCoordType CoordType) {
  std::ofstream f(SideFile(ShpFileName, ".prj"), std::ios::binary | std::ios::trunc);
  f << ShpPrjText(CoordType);
  f.flush();
  return static_cast<bool>(f);
}

}  // namespace korvi
