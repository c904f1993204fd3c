#pragma once
// The graphic elements of two-dimensional design files: lines, line strings, shapes, curves,
// B-splines, multi-lines, complex chains and shapes; texts, ellipses and arcs; cell headers,
// shared cell definitions and shared cell instances with their RAD50 names. Each reads its body
// from a file, follows a cell placement and, where the writer needs it, writes itself.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "exchange/dgn/DgnElements.h"

namespace korvi {

// --- linear and area elements ------------------------------------------------------------------

class tDgnLine2d : public tDgnDisplayElement {
public:
  tDgnLine2d() { fElementHdr.Kind = 3; }
  void ReadBody(const tDgnData& Data, int& Pos) override;
  void MakeTransformace(const tDgnTrans& aTrans) override;
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;
  tDgnPoint2d StartPoint() const { return fP1; }
  tDgnPoint2d EndPoint() const { return fP2; }
  void SetPoints(const tDgnPoint2d& P1, const tDgnPoint2d& P2) {
    fP1 = P1;
    fP2 = P2;
  }

private:
  tDgnPoint2d fP1;
  tDgnPoint2d fP2;
};

class tDgnMultiLine2d : public tDgnDisplayElement {
public:
  tDgnMultiLine2d() { fElementHdr.Kind = 36; }
  void ReadBody(const tDgnData& Data, int& Pos) override;
  void MakeTransformace(const tDgnTrans& aTrans) override;
  // Read only.
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;
  const tDgnPoints& Points() const { return fPoints; }

private:
  tDgnPoints fPoints;
};

class tDgnStringElement2d : public tDgnDisplayElement {
public:
  void ReadBody(const tDgnData& Data, int& Pos) override;
  void MakeTransformace(const tDgnTrans& aTrans) override;
  virtual int PointCount() const { return static_cast<int>(fPoints.size()); }
  tDgnPoints Points() const { return fPoints; }
  void PutPoints(const tDgnPoints& Value) { fPoints = Value; }
  // Raises ERangeError for an index outside the vertices.
  tDgnPoint2d GetPoint(int Index) const;
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;

protected:
  tDgnPoints fPoints;
};

class tDgnLineString2d : public tDgnStringElement2d {
public:
  tDgnLineString2d() { fElementHdr.Kind = 4; }
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;

protected:
  // Writes the vertices (Closed: the first one again at the end).
  bool SavePoints(std::string& Error, const tSaveDgnData& aSaveData, bool Closed);
};

class tDgnShape2d : public tDgnLineString2d {
public:
  tDgnShape2d() { fElementHdr.Kind = 6; }
  // The shape of n distinct vertices is written closed, with n + 1.
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;
};

// Curves and B-splines keep the type read from the file; they are read only.
class tDgnCurve2d : public tDgnStringElement2d {
public:
  tDgnCurve2d() { fElementHdr.Kind = 11; }
};
class tDgnBSpLine2d : public tDgnStringElement2d {
public:
  tDgnBSpLine2d() { fElementHdr.Kind = 21; }
};

class tDgnComplexChains2d : public tDgnStringElement2d {
public:
  tDgnComplexChains2d() { fElementHdr.Kind = 12; }
  void ReadBody(const tDgnData& Data, int& Pos) override;
  void MakeTransformace(const tDgnTrans& aTrans) override;
  int PointCount() const override;
  const tElmLines& ElmLines() const { return FElmLines; }
  void SetElmLines(const tElmLines& Value) { FElmLines = Value; }
  // One component read from the file, joined as a chain; a component that fails is skipped.
  void AddElmLine(const tElementHdr& Hdr, const tDgnData& Data);
  void ReverseLastChain();
  void AppendChain(const tDgnPoints& Chain);
  // Needs GetDgnPosition: the header's total length is written once the components are out.
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;
  // The components announced by the header read from a file.
  std::uint16_t AnnouncedComponents() const { return fComponentsRead; }

  // The chains of n vertices as the writer splits them: 101 vertices each, consecutive chains
  // sharing their end vertex.
  static tElmLines SplitIntoChains(const tDgnPoints& Points);

protected:
  tElmLines FElmLines;
  std::uint16_t fTotalLength = 0;
  std::uint16_t fComponentsRead = 0;
};

class tDgnComplexShapes2d : public tDgnComplexChains2d {
public:
  tDgnComplexShapes2d() { fElementHdr.Kind = 14; }
};

// --- text, ellipse and arc ---------------------------------------------------------------------

class tDgnText2d : public tDgnDisplayElement {
public:
  tDgnText2d() { fElementHdr.Kind = 17; }
  void ReadBody(const tDgnData& Data, int& Pos) override;
  void MakeTransformace(const tDgnTrans& aTrans) override;
  // At most 255 characters are written; they must have a Windows-1250 form.
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;

  std::string Text() const { return fChars; }  // UTF-8
  void SetText(const std::string& Value) { fChars = Value; }
  tDgnPoint2d Origin() const { return fOrigin; }
  void SetOrigin(const tDgnPoint2d& Value) { fOrigin = Value; }
  void SetFontTxt(tDgnFont Value) { fFontTxt = Value; fFont = static_cast<std::uint8_t>(Value); }
  std::uint8_t Font() const { return fFont; }
  std::uint8_t Justification() const { return fJustification; }
  void SetJustification(std::uint8_t Value) { fJustification = Value; }
  std::int32_t LengthMultiplier() const { return fLengthMultiplier; }
  std::int32_t HeightMultiplier() const { return fHeightMultiplier; }
  void SetMultipliers(std::int32_t Length, std::int32_t Height) {
    fLengthMultiplier = Length;
    fHeightMultiplier = Height;
  }
  std::int32_t Rotation() const { return fRotation; }
  void SetRotation(std::int32_t Value) { fRotation = Value; }

private:
  std::uint8_t fFont = 0;
  std::uint8_t fFontType = 0;
  std::uint8_t fJustification = 0;
  std::int32_t fLengthMultiplier = 0;
  std::int32_t fHeightMultiplier = 0;
  std::int32_t fRotation = 0;
  tDgnPoint2d fOrigin;
  std::uint8_t fCharCount = 0;
  std::uint8_t fEnterDataFields = 0;
  std::string fChars;
  tDgnFont fFontTxt = dfSTANDARD;
};

class tDgnEllipse2d : public tDgnDisplayElement {
public:
  tDgnEllipse2d() { fElementHdr.Kind = 15; }
  void ReadBody(const tDgnData& Data, int& Pos) override;
  void MakeTransformace(const tDgnTrans& aTrans) override;
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;

  double Primary() const { return fPrimary; }
  double Secondary() const { return fSecondary; }
  std::int32_t Rotation() const { return fRotation; }
  tDgnDoublePoint2d Origin() const { return fOrigin; }
  void SetGeometry(double Primary, double Secondary, std::int32_t Rotation, const tDgnDoublePoint2d& Origin) {
    fPrimary = Primary;
    fSecondary = Secondary;
    fRotation = Rotation;
    fOrigin = Origin;
  }

private:
  double fPrimary = 0;
  double fSecondary = 0;
  std::int32_t fRotation = 0;
  tDgnDoublePoint2d fOrigin;
};

class tDgnArc2d : public tDgnDisplayElement {
public:
  tDgnArc2d() { fElementHdr.Kind = 16; }
  void ReadBody(const tDgnData& Data, int& Pos) override;
  void MakeTransformace(const tDgnTrans& aTrans) override;
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;

  std::int32_t StartAngle() const { return fStartAngle; }
  std::int32_t SweepAngle() const { return fSweepAngle; }
  double Primary() const { return fPrimary; }
  double Secondary() const { return fSecondary; }
  std::int32_t Rotation() const { return fRotation; }
  tDgnDoublePoint2d Origin() const { return fOrigin; }
  void SetAngles(std::int32_t Start, std::int32_t Sweep) {
    fStartAngle = Start;
    fSweepAngle = Sweep;
  }
  void SetGeometry(double Primary, double Secondary, std::int32_t Rotation, const tDgnDoublePoint2d& Origin) {
    fPrimary = Primary;
    fSecondary = Secondary;
    fRotation = Rotation;
    fOrigin = Origin;
  }
  // The map angles of the arc: (start, end) in radians as a graphic arc holds them.
  void MapAngles(double& Start, double& End) const;
  // The stored start and sweep of a map arc from Start to End (equal angles: a full turn).
  static void AnglesFromMap(double Start, double End, std::int32_t& StoredStart, std::int32_t& StoredSweep);

private:
  std::int32_t fStartAngle = 0;
  std::int32_t fSweepAngle = 0;
  double fPrimary = 0;
  double fSecondary = 0;
  std::int32_t fRotation = 0;
  tDgnDoublePoint2d fOrigin;
};

// --- cells -------------------------------------------------------------------------------------

// RAD50 name codes: up to six characters in 32 bits.
std::int32_t Rad50Encode(const std::string& Name);
std::string Rad50Decode(std::int32_t Code);
int Rad50Code(char C);
char Rad50Char(int Code);
// Upper case, six characters at most, letters with diacritics as plain letters.
std::string PrepareCellName(const std::string& Name);
// Eight bytes: the bit of level - 1 set (none for level 0).
std::array<std::uint8_t, 8> DgnLevelMask(std::uint8_t Level);
// R x S x Z: the rotation, skew and zooms of a placed symbol as a cell matrix.
tMatrix2x2 CellMatrixOf(double Rotation, double Skew, double YZoom, double XZoom);

struct tCellNameRec {
  std::string DatabaseName;
  std::string TableName;
  std::int32_t DefNumber = 0;
  std::string CellName;
};
using tCellNames = std::vector<tCellNameRec>;

bool CellNameLookup(const tCellNames& Names, const std::string& Database, const std::string& Table,
                    std::int32_t Number, std::string& CellName);
void CellNamesAdd(tCellNames& Names, const std::string& Database, const std::string& Table, std::string& CellName,
                  const std::string& SourceName, std::int32_t Number);

// A cell header (type 2, an orphan cell grouping the elements after it) or a shared cell
// definition (type 34).
class tDgnCellHdr2d : public tDgnComplexElement {
public:
  tDgnCellHdr2d();
  void ReadBody(const tDgnData& Data, int& Pos) override;
  void MakeTransformace(const tDgnTrans& aTrans) override;
  int Size() const override;
  std::uint16_t SizeDef() const { return fWords; }

  std::string CellName() const { return Rad50Decode(FNameCode); }
  void PutCellName(const std::string& Value) { FNameCode = Rad50Encode(PrepareCellName(Value)); }
  std::int32_t NameCode() const { return FNameCode; }
  void SetNameCode(std::int32_t Value) { FNameCode = Value; }
  const tMatrix2x2& Transformation() const { return fTransformation; }
  tDgnPoint2d Origin() const { return fOrigin; }

  // A cell of level 0 takes the most frequent level of its components (the lowest of equals).
  void ComputeLevel();
  bool AllComponentsShapes() const;
  // The range from the six range values of the components' headers; colour 1.
  bool LoadGrfObject();
  // Moves the components by an instance's origin.
  void Shift(const tDgnPoint2d& Origin);
  void SetStartCell(std::int32_t Code);
  void SetEndCell() {}
  // A cell over 65 535 words of components is written as several cells (type 2) or refused
  // (type 34); a length is never cut.
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;

private:
  bool SaveOne(std::string& Error, const tSaveDgnData& aSaveData, const std::vector<tDgnData>& Blobs);

  std::uint16_t fWords = 0;
  std::uint16_t fCellClass = 0;
  std::array<std::uint8_t, 8> fLevelIndicators{};
  tDgnPoint2d fRangeLow;
  tDgnPoint2d fRangeHigh;
  tMatrix2x2 fTransformation{};
  tDgnPoint2d fOrigin;
  std::int32_t FNameCode = INT32_MIN;
};

// A shared cell instance (type 35): a definition placed by name with a matrix and an origin.
class tDgnCell2d : public tDgnDisplayElement {
public:
  tDgnCell2d() { fElementHdr.Kind = 35; }
  void ReadBody(const tDgnData& Data, int& Pos) override;
  void MakeTransformace(const tDgnTrans& aTrans) override;
  bool SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) override;

  std::string NameCell() const { return Rad50Decode(FNameCode); }
  void PutNameCell(const std::string& Value) { FNameCode = Rad50Encode(PrepareCellName(Value)); }
  std::int32_t NameCode() const { return FNameCode; }
  tDgnPoint2d Org() const { return FOrigin; }
  void SetOrg(const tDgnPoint2d& Value) { FOrigin = Value; }
  bool ValidInstance() const { return !FOrigin.IsNull(); }
  const tMatrix2x2& TransMat() const { return fTransformation; }
  void SetPlacement(double Rotation, double XZoomValue, double YZoomValue, double SkewValue) {
    fRotation = Rotation;
    XZoom = XZoomValue;
    YZoom = YZoomValue;
    Skew = SkewValue;
  }
  void SetRangeDiag(const tDgnRange& Value) { FRangeDiag = Value; }

  double XZoom = 1;
  double YZoom = 1;
  double Skew = 0;

private:
  std::int32_t FNameCode = 0;
  tDgnPoint2d FOrigin;
  tDgnRange FRangeDiag;
  double fRotation = 0;
  tMatrix2x2 fTransformation{};
};

}  // namespace korvi
