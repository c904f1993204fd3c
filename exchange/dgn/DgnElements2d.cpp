#include "exchange/dgn/DgnElements2d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "base/R_Strings.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

constexpr double DgnPi = std::numbers::pi;

// The data offset of an element byte: the data start behind the 28-byte header.
constexpr int At(int ElementByte) { return ElementByte - DgnElementHdrSize; }

void TransformPoint(const tDgnTrans& T, tDgnPoint2d& P) { T.New_Point2D(P.X, P.Y); }

void TransformPoint(const tDgnTrans& T, tDgnDoublePoint2d& P) { T.New_Point2D(P.X, P.Y); }

std::int32_t RotationOf(const tDgnTrans& T) { return DgnRound(T.Rotace() * 180.0 / DgnPi * 360000.0); }

std::int32_t AddAngle(std::int32_t A, std::int32_t B) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(A) + B) % (360LL * 360000));
}

// Settings that convert to the map and back exactly: no import shift or zoom and no point
// definition centre, so that a component computed in map units returns to design units.
tDgnSettings RawSettings(const tDgnSettings* S) {
  tDgnSettings r = S ? *S : tDgnSettings();
  r.SetImportMove({});
  r.SetImportZoom(1);
  r.SetIsDefineCell(false);
  return r;
}

tDgnPoints FromMap(const tDgnSettings& S, const TDynCoordFArray& Coords) {
  tDgnPoints r;
  r.reserve(Coords.size());
  const tDgnDoublePoint3d& o = S.GlobalOrigin();
  for (const auto& c : Coords) {
    tDgnPoint2d p = S.ConvertFromMapCoord(c);
    p.X = DgnRound(p.X + std::nearbyint(o.X));
    p.Y = DgnRound(p.Y + std::nearbyint(o.Y));
    r.push_back(p);
  }
  return r;
}

bool Near(const tDgnPoint2d& A, const tDgnPoint2d& B) {
  return std::llabs(static_cast<long long>(A.X) - B.X) <= 10 && std::llabs(static_cast<long long>(A.Y) - B.Y) <= 10;
}

// The curve's vertices densified as the map draws a design-file curve.
TDynCoordFArray DensifyCurve(const TDynCoordFArray& Map, bool BSpline) {
  const std::size_t n = Map.size();
  const double d = n <= 4 ? 10.0 : (static_cast<double>(n) - 4) * 10.0;
  const double step = PolylineLength(Map) / d;
  return BSpline ? BSplineToCoords(Map, step) : CurveToCoords(Map, step);
}

}  // namespace

// --- line --------------------------------------------------------------------------------------

void tDgnLine2d::ReadBody(const tDgnData& Data, int& Pos) {
  fP1 = ReadDgnPoint(Data, Pos);
  fP2 = ReadDgnPoint(Data, Pos);
}

void tDgnLine2d::MakeTransformace(const tDgnTrans& aTrans) {
  if (Deleted()) return;
  tDgnDisplayElement::MakeTransformace(aTrans);
  TransformPoint(aTrans, fP1);
  TransformPoint(aTrans, fP2);
}

bool tDgnLine2d::SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) {
  tDgnRange& r = fElementHdr.Range;
  r.xLow = std::min(fP1.X, fP2.X);
  r.yLow = std::min(fP1.Y, fP2.Y);
  r.xHigh = std::max(fP1.X, fP2.X);
  r.yHigh = std::max(fP1.Y, fP2.Y);
  if (!BeginSave(Error, aSaveData, 24, 10)) return false;
  tDgnBytes b;
  b.Point(fP1).Point(fP2);
  if (!MakeSaveData(b.Data, aSaveData)) return false;
  return !fDisplayHdr.Properties.AttributesExists || SaveLinkages(aSaveData);
}

// --- multi-line --------------------------------------------------------------------------------

void tDgnMultiLine2d::ReadBody(const tDgnData& Data, int& Pos) {
  Pos = At(55);
  const int lines = ReadDgnByte(Data, Pos);
  const int points = ReadDgnWord(Data, Pos);
  Pos = At(104);
  ReadDgnLong(Data, Pos);
  Pos = At(108) + 8 * lines;
  fPoints.clear();
  for (int i = 0; i < points; ++i) {
    if (Pos + 16 > static_cast<int>(Data.size())) break;
    int p = Pos;
    tDgnPoint2d pt;
    pt.X = ReadDgnLongLE(Data, p);
    pt.Y = ReadDgnLongLE(Data, p);
    fPoints.push_back(pt);
    Pos += 16;
  }
  Pos += 26;
}

void tDgnMultiLine2d::MakeTransformace(const tDgnTrans& aTrans) {
  if (Deleted()) return;
  tDgnDisplayElement::MakeTransformace(aTrans);
  for (auto& p : fPoints) TransformPoint(aTrans, p);
}

bool tDgnMultiLine2d::SaveToFile(std::string& Error, const tSaveDgnData&) {
  Error = "Chyba při zápisu";
  return false;
}

// --- point strings -----------------------------------------------------------------------------

void tDgnStringElement2d::ReadBody(const tDgnData& Data, int& Pos) {
  ReadDgnWord(Data, Pos);
  // The vertex count follows from the attribute index: the count word is not trusted.
  const int a = static_cast<std::uint16_t>(fDisplayHdr.AttributeIndex);
  const int n = a >= 3 && (a - 3) % 4 == 0 ? (a - 3) / 4 : 0;
  fPoints.clear();
  for (int i = 0; i < n && Pos + 8 <= static_cast<int>(Data.size()); ++i) fPoints.push_back(ReadDgnPoint(Data, Pos));
}

void tDgnStringElement2d::MakeTransformace(const tDgnTrans& aTrans) {
  if (Deleted()) return;
  tDgnDisplayElement::MakeTransformace(aTrans);
  for (auto& p : fPoints) TransformPoint(aTrans, p);
}

tDgnPoint2d tDgnStringElement2d::GetPoint(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(fPoints.size())) throw ERangeError("Index out of bouds");
  return fPoints[Index];
}

bool tDgnStringElement2d::SaveToFile(std::string& Error, const tSaveDgnData&) {
  Error = "Chyba při zápisu";
  return false;
}

bool tDgnLineString2d::SavePoints(std::string& Error, const tSaveDgnData& aSaveData, bool Closed) {
  tDgnPoints pts = fPoints;
  if (Closed && !pts.empty()) pts.push_back(pts.front());
  const int n = static_cast<int>(pts.size());
  if (n > 0xFFFF) {
    Error = "Element je pro formát DGN příliš dlouhý";
    return false;
  }
  if (!BeginSave(Error, aSaveData, 4 * n + 17, 4 * n + 3)) return false;
  tDgnBytes b;
  b.Word(static_cast<std::uint16_t>(n));
  for (const auto& p : pts) b.Point(p);
  if (!MakeSaveData(b.Data, aSaveData)) return false;
  return !fDisplayHdr.Properties.AttributesExists || SaveLinkages(aSaveData);
}

bool tDgnLineString2d::SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) {
  return SavePoints(Error, aSaveData, false);
}

bool tDgnShape2d::SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) {
  return SavePoints(Error, aSaveData, true);
}

// --- complex chains and shapes -----------------------------------------------------------------

void tDgnComplexChains2d::ReadBody(const tDgnData& Data, int& Pos) {
  fTotalLength = ReadDgnWord(Data, Pos);
  fComponentsRead = ReadDgnWord(Data, Pos);
  ReadDgnBytes(Data, Pos, 8);
}

void tDgnComplexChains2d::MakeTransformace(const tDgnTrans& aTrans) {
  if (Deleted()) return;
  tDgnDisplayElement::MakeTransformace(aTrans);
  for (auto& c : FElmLines)
    for (auto& p : c) TransformPoint(aTrans, p);
}

int tDgnComplexChains2d::PointCount() const {
  std::size_t n = 0;
  for (const auto& c : FElmLines) n += c.size();
  return static_cast<int>(n);
}

void tDgnComplexChains2d::ReverseLastChain() {
  if (!FElmLines.empty()) std::reverse(FElmLines.back().begin(), FElmLines.back().end());
}

void tDgnComplexChains2d::AppendChain(const tDgnPoints& Chain) { FElmLines.push_back(Chain); }

void tDgnComplexChains2d::AddElmLine(const tElementHdr& Hdr, const tDgnData& Data) {
  try {
    switch (Hdr.Kind) {
      case 3: {
        tDgnLine2d l;
        l.Create(Hdr, fSettings, Data);
        AppendChain({l.StartPoint(), l.EndPoint()});
        break;
      }
      case 4: {
        tDgnLineString2d l;
        l.Create(Hdr, fSettings, Data);
        if (l.PointCount() > 0) AppendChain(l.Points());
        break;
      }
      case 11: {
        tDgnCurve2d c;
        c.Create(Hdr, fSettings, Data);
        const tDgnSettings raw = RawSettings(fSettings);
        TDynCoordFArray map;
        for (const auto& p : c.Points()) map.push_back(raw.ConvertToMapCoord(p));
        AppendChain(FromMap(raw, DensifyCurve(map, false)));
        break;
      }
      case 16: {
        tDgnArc2d a;
        a.Create(Hdr, fSettings, Data);
        const tDgnSettings raw = RawSettings(fSettings);
        double s = 0;
        double e = 0;
        a.MapAngles(s, e);
        const TDynCoordFArray map =
            ArcCoords(raw.ConvertToMapCoord(a.Origin()), raw.ConvertToMapDist(a.Primary()),
                      raw.ConvertToMapDist(a.Secondary()), raw.ConvertToMapAngle(a.Rotation()), s, e, 0.001, 0);
        const tDgnPoints pts = FromMap(raw, map);
        if (pts.empty()) break;
        if (FElmLines.empty()) {
          AppendChain(pts);
        } else {
          const tDgnPoints& last = FElmLines.back();
          if (!last.empty() && Near(pts.front(), last.back())) {
            AppendChain(pts);
          } else if (!last.empty() && Near(pts.back(), last.back())) {
            AppendChain(tDgnPoints(pts.rbegin(), pts.rend()));
          } else if (FElmLines.size() == 1 && !last.empty()) {
            if (Near(pts.front(), last.front())) {
              ReverseLastChain();
              AppendChain(pts);
            } else if (Near(pts.back(), last.front())) {
              ReverseLastChain();
              AppendChain(tDgnPoints(pts.rbegin(), pts.rend()));
            } else {
              AppendChain(pts);
            }
          } else {
            AppendChain(pts);
          }
        }
        break;
      }
      default:
        break;
    }
  } catch (const std::exception&) {
    // A component that cannot be read is left out; the rest of the chain stays.
  }
}

tElmLines tDgnComplexChains2d::SplitIntoChains(const tDgnPoints& Points) {
  tElmLines r;
  const int n = static_cast<int>(Points.size());
  if (n < 2) {
    if (n == 1) r.push_back(Points);
    return r;
  }
  const int rest = (n - 1) % 100;
  const int k = (n - 1) / 100 + (rest > 0 ? 1 : 0);
  const int full = rest == 0 ? k : k - 1;
  for (int j = 0; j < full; ++j) r.emplace_back(Points.begin() + 100 * j, Points.begin() + 100 * j + 101);
  if (rest > 0) r.emplace_back(Points.begin() + 100 * (k - 1), Points.end());
  return r;
}

bool tDgnComplexChains2d::SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) {
  const bool shape = GetElementType() == 14;
  if (!aSaveData) {
    Error = "Nenalezena metoda SaveData";
    return false;
  }
  if (!FGetDgnPos) {
    Error = "Nenalezena metoda GetDgnPos";
    return false;
  }
  if (FElmLines.empty()) {
    Error = "Složený element neobsahuje žádnou linii";
    return false;
  }
  // The total length counts the words from byte 38 on; it must fit 16 bits before anything is
  // written.
  long long total = 5 + (fDisplayHdr.Properties.AttributesExists ? LinkageWords() : 0);
  for (const auto& c : FElmLines) total += 4LL * static_cast<long long>(c.size()) + 19;
  if (shape) total += 26;
  const std::size_t count = FElmLines.size() + (shape ? 1 : 0);
  if (total > 0xFFFF || count > 0xFFFF) {
    Error = "Element je pro formát DGN příliš dlouhý";
    return false;
  }
  if (!BeginSave(Error, aSaveData, 22, 4)) return false;
  const std::int32_t p = FGetDgnPos();
  FSavedBytes = 0;
  tDgnBytes b;
  b.Word(0).Word(static_cast<std::uint16_t>(count)).Zeros(8);
  if (!MakeSaveData(b.Data, aSaveData)) return false;
  if (fDisplayHdr.Properties.AttributesExists && !SaveLinkages(aSaveData)) return false;

  auto prepare = [&](tDgnDisplayElement& c) {
    c.SetSettings(fSettings);
    c.PutComplex(true);
    c.PutLevel(Level());
    tDisplayHdr& d = c.DisplayHdrRef();
    d.Properties = fDisplayHdr.Properties;
    d.Properties.AttributesExists = false;
    d.Symbology = fDisplayHdr.Symbology;
  };
  for (const auto& chain : FElmLines) {
    tDgnLineString2d c;
    prepare(c);
    c.PutPoints(chain);
    c.SetRangeFromPoints(chain);
    std::string e;
    if (!c.SaveToFile(e, aSaveData)) {
      Error = e;
      return false;
    }
    FSavedBytes += c.SavedBytes();
  }
  if (shape) {
    tDgnLine2d c;
    prepare(c);
    c.SetPoints(FElmLines.back().back(), FElmLines.front().front());
    std::string e;
    if (!c.SaveToFile(e, aSaveData)) {
      Error = e;
      return false;
    }
    FSavedBytes += c.SavedBytes();
  }
  tDgnBytes len;
  len.Word(static_cast<std::uint16_t>(FSavedBytes / 2 - 1));
  return aSaveData(len.Data, p);
}

// --- text --------------------------------------------------------------------------------------

void tDgnText2d::ReadBody(const tDgnData& Data, int& Pos) {
  fFont = ReadDgnByte(Data, Pos);
  fJustification = ReadDgnByte(Data, Pos);
  fLengthMultiplier = ReadDgnLong(Data, Pos);
  fHeightMultiplier = ReadDgnLong(Data, Pos);
  fRotation = ReadDgnLong(Data, Pos);
  fOrigin = ReadDgnPoint(Data, Pos);
  fCharCount = ReadDgnByte(Data, Pos);
  fEnterDataFields = ReadDgnByte(Data, Pos);
  const tDgnData chars = ReadDgnBytes(Data, Pos, fCharCount);
  const std::string_view bytes(reinterpret_cast<const char*>(chars.data()), chars.size());
  fChars = fSettings ? fSettings->DecodeText(bytes) : Cp1250ToUtf8(bytes);
}

void tDgnText2d::MakeTransformace(const tDgnTrans& aTrans) {
  if (Deleted()) return;
  tDgnDisplayElement::MakeTransformace(aTrans);
  TransformPoint(aTrans, fOrigin);
  fRotation = AddAngle(fRotation, RotationOf(aTrans));
}

bool tDgnText2d::SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) {
  std::string bytes = Utf8ToCp1250(fChars);
  if (bytes.size() > 255) bytes.resize(255);
  const int n = static_cast<int>(bytes.size());
  fCharCount = static_cast<std::uint8_t>(n);
  const int words = (56 + n + (n % 2)) / 2;
  if (!BeginSave(Error, aSaveData, words, words - 14, "Nenalezena metoda aSaveData")) return false;
  tDgnBytes b;
  b.Byte(fFont).Byte(fJustification).Long(fLengthMultiplier).Long(fHeightMultiplier).Long(fRotation).Point(fOrigin);
  b.Byte(fCharCount).Byte(fFontType);
  b.Raw(reinterpret_cast<const std::uint8_t*>(bytes.data()), n);
  if (n % 2) b.Byte(0);
  if (!MakeSaveData(b.Data, aSaveData)) return false;
  return !fDisplayHdr.Properties.AttributesExists || SaveLinkages(aSaveData);
}

// --- ellipse and arc ---------------------------------------------------------------------------

void tDgnEllipse2d::ReadBody(const tDgnData& Data, int& Pos) {
  fPrimary = ReadDgnDouble(Data, Pos);
  fSecondary = ReadDgnDouble(Data, Pos);
  fRotation = ReadDgnLong(Data, Pos);
  fOrigin = ReadDgnDoublePoint(Data, Pos);
}

void tDgnEllipse2d::MakeTransformace(const tDgnTrans& aTrans) {
  if (Deleted()) return;
  tDgnDisplayElement::MakeTransformace(aTrans);
  TransformPoint(aTrans, fOrigin);
  fPrimary = aTrans.New_OsaX(fPrimary);
  fSecondary = aTrans.New_OsaY(fSecondary);
  fRotation = AddAngle(fRotation, RotationOf(aTrans));
}

bool tDgnEllipse2d::SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) {
  tDgnBytes b;
  try {
    b.Double(fPrimary).Double(fSecondary).Long(fRotation).Double(fOrigin.X).Double(fOrigin.Y);
  } catch (const EDgnError& e) {
    Error = e.Message();
    return false;
  }
  if (!BeginSave(Error, aSaveData, 34, 20, "Nenalezena metoda aSaveData")) return false;
  if (!MakeSaveData(b.Data, aSaveData)) return false;
  return !fDisplayHdr.Properties.AttributesExists || SaveLinkages(aSaveData);
}

void tDgnArc2d::ReadBody(const tDgnData& Data, int& Pos) {
  fStartAngle = ReadDgnLong(Data, Pos);
  fSweepAngle = ReadDgnLong(Data, Pos);
  fPrimary = ReadDgnDouble(Data, Pos);
  fSecondary = ReadDgnDouble(Data, Pos);
  fRotation = ReadDgnLong(Data, Pos);
  fOrigin = ReadDgnDoublePoint(Data, Pos);
}

void tDgnArc2d::MakeTransformace(const tDgnTrans& aTrans) {
  if (Deleted()) return;
  tDgnDisplayElement::MakeTransformace(aTrans);
  TransformPoint(aTrans, fOrigin);
  fPrimary = aTrans.New_OsaX(fPrimary);
  fSecondary = aTrans.New_OsaY(fSecondary);
  fRotation = AddAngle(fRotation, RotationOf(aTrans));
}

void tDgnArc2d::MapAngles(double& Start, double& End) const {
  const double s = tDgnSettings::ConvertSweepAngleToMap(fSweepAngle);
  const double a = tDgnSettings::ConvertToAngle(fStartAngle);
  if (s > 0) {
    Start = NormalizeAngle(3 * DgnPi / 2 - a - s);
    End = NormalizeAngle(Start + s);
  } else {
    End = NormalizeAngle(3 * DgnPi / 2 - a - s);
    Start = NormalizeAngle(End + s);
  }
}

void tDgnArc2d::AnglesFromMap(double Start, double End, std::int32_t& StoredStart, std::int32_t& StoredSweep) {
  const double sweep = Start < End ? End - Start : End + 2 * DgnPi - Start;
  StoredStart = DgnRound(NormalizeAngle(3 * DgnPi / 2 - End) * 180 / DgnPi * 360000);
  StoredSweep = DgnRound(sweep * 360000 * 180 / DgnPi);
}

bool tDgnArc2d::SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) {
  tDgnBytes b;
  try {
    b.Long(fStartAngle).Long(fSweepAngle).Double(fPrimary).Double(fSecondary).Long(fRotation);
    b.Double(fOrigin.X).Double(fOrigin.Y);
  } catch (const EDgnError& e) {
    Error = e.Message();
    return false;
  }
  if (!BeginSave(Error, aSaveData, 38, 24, "Nenalezena metoda aSaveData")) return false;
  if (!MakeSaveData(b.Data, aSaveData)) return false;
  return !fDisplayHdr.Properties.AttributesExists || SaveLinkages(aSaveData);
}

// --- RAD50 and cell names ----------------------------------------------------------------------

int Rad50Code(char C) {
  if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  if (C >= 'A' && C <= 'Z') return C - 'A' + 1;
  if (C == '$') return 27;
  if (C == '.') return 28;
  if (C == '_') return 29;
  if (C >= '0' && C <= '9') return C - '0' + 30;
  return 29;
}

char Rad50Char(int Code) {
  if (Code >= 1 && Code <= 26) return static_cast<char>('A' + Code - 1);
  if (Code == 27) return '$';
  if (Code == 28) return '.';
  if (Code == 29) return '_';
  if (Code >= 30 && Code <= 39) return static_cast<char>('0' + Code - 30);
  return ' ';
}

namespace {
constexpr double Rad50Weights[6] = {1600.0 * 65536, 40.0 * 65536, 65536, 1600, 40, 1};
}

std::int32_t Rad50Encode(const std::string& Name) {
  double sum = 0;
  for (std::size_t i = 0; i < 6 && i < Name.size(); ++i) sum += Rad50Code(Name[i]) * Rad50Weights[i];
  if (sum > 2147483647.0) sum -= 4294967296.0;
  return static_cast<std::int32_t>(sum);
}

std::string Rad50Decode(std::int32_t Code) {
  std::uint32_t v = static_cast<std::uint32_t>(Code);
  std::string r;
  for (double w : Rad50Weights) {
    const auto weight = static_cast<std::uint32_t>(w);
    const std::uint32_t c = v / weight;
    v %= weight;
    if (c == 0) break;
    r += Rad50Char(static_cast<int>(c));
  }
  return r;
}

std::string PrepareCellName(const std::string& Name) {
  const std::string plain = RecodeCzech(Utf8ToCp1250(Name), cctWin1250Dash, cctAscii);
  return UpperCase(plain).substr(0, 6);
}

std::array<std::uint8_t, 8> DgnLevelMask(std::uint8_t Level) {
  std::array<std::uint8_t, 8> m{};
  if (Level > 0) BitSetValue(m.data(), 7, Level - 1, true);
  return m;
}

tMatrix2x2 CellMatrixOf(double Rotation, double Skew, double YZoom, double XZoom) {
  const double c = std::cos(Rotation);
  const double s = std::sin(Rotation);
  // R = [[c, s], [-s, c]], S = [[1, k], [0, 1]], Z = diag(YZoom, XZoom)
  const double rs[4] = {c, c * Skew + s, -s, -s * Skew + c};
  return {rs[0] * YZoom, rs[1] * XZoom, rs[2] * YZoom, rs[3] * XZoom};
}

bool CellNameLookup(const tCellNames& Names, const std::string& Database, const std::string& Table,
                    std::int32_t Number, std::string& CellName) {
  for (const auto& n : Names)
    if (AnsiSameText(n.DatabaseName, Database) && AnsiSameText(n.TableName, Table) && n.DefNumber == Number) {
      CellName = n.CellName;
      return true;
    }
  return false;
}

void CellNamesAdd(tCellNames& Names, const std::string& Database, const std::string& Table, std::string& CellName,
                  const std::string& SourceName, std::int32_t Number) {
  const std::string base = PrepareCellName(SourceName);
  CellName = base;
  auto taken = [&](const std::string& Name) {
    return std::any_of(Names.begin(), Names.end(), [&](const tCellNameRec& r) { return SameText(r.CellName, Name); });
  };
  int i = 0;
  while (taken(CellName)) {
    ++i;
    const std::string digits = std::to_string(i);
    CellName = base.substr(0, 6 - std::min<std::size_t>(6, digits.size())) + digits;
  }
  Names.push_back({Database, Table, Number, CellName});
}

// --- cell header and shared cell definition ----------------------------------------------------

tDgnCellHdr2d::tDgnCellHdr2d() { fElementHdr.Kind = 34; }

void tDgnCellHdr2d::ReadBody(const tDgnData& Data, int& Pos) {
  fWords = ReadDgnWord(Data, Pos);
  if (GetElementType() == 2) {
    FNameCode = ReadDgnLong(Data, Pos);
    fCellClass = ReadDgnWord(Data, Pos);
    Pos = At(68);
    for (auto& v : fTransformation) v = ReadDgnLong(Data, Pos);
    fOrigin = ReadDgnPoint(Data, Pos);
    return;
  }
  Pos = At(76);
  for (auto& v : fTransformation) v = ReadDgnDouble(Data, Pos);
  Pos += 40;
  fOrigin.X = ReadDgnLongLE(Data, Pos);
  fOrigin.Y = ReadDgnLongLE(Data, Pos);
  Pos = At(164);
  const tDgnData name = ReadDgnBytes(Data, Pos, 16);
  std::string text;
  for (std::uint8_t c : name)
    if (c != 0) text += static_cast<char>(c);
  PutCellName(Cp1250ToUtf8(text));
}

int tDgnCellHdr2d::Size() const { return (static_cast<int>(fWords) - static_cast<int>(fElementHdr.Words) + 19) * 2; }

void tDgnCellHdr2d::MakeTransformace(const tDgnTrans& aTrans) {
  if (Deleted()) return;
  tDgnDisplayElement::MakeTransformace(aTrans);
  for (auto& c : fComponents) c->MakeTransformace(aTrans);
}

void tDgnCellHdr2d::ComputeLevel() {
  if (Level() != 0) return;
  int counts[64] = {};
  for (const auto& c : fComponents)
    if (c->Level() >= 1 && c->Level() <= 63) ++counts[c->Level()];
  int best = 0;
  for (int l = 1; l <= 63; ++l)
    if (counts[l] > counts[best]) best = l;
  if (best > 0 && counts[best] > 0) PutLevel(static_cast<std::uint8_t>(best));
}

bool tDgnCellHdr2d::AllComponentsShapes() const {
  return std::all_of(fComponents.begin(), fComponents.end(), [](const auto& c) {
    return c->GetElementType() == 6 || c->GetElementType() == 14;
  });
}

bool tDgnCellHdr2d::LoadGrfObject() {
  FLinkAttrs = 0;
  PutComplex(false);
  SetDeleted(false);
  ResetDisplayHdr();
  fDisplayHdr.Symbology.Color = 1;
  std::int32_t lo = INT32_MAX;
  std::int32_t hi = INT32_MIN;
  tDgnRange r;
  InitRangeEmpty(r, true);
  lo = INT32_MAX;
  hi = INT32_MIN;
  for (const auto& c : fComponents) {
    const tDgnRange& cr = c->Range();
    r.xLow = std::min(r.xLow, cr.xLow);
    r.yLow = std::min(r.yLow, cr.yLow);
    r.xHigh = std::max(r.xHigh, cr.xHigh);
    r.yHigh = std::max(r.yHigh, cr.yHigh);
    lo = std::min({lo, cr.zLow, cr.zHigh});
    hi = std::max({hi, cr.zLow, cr.zHigh});
  }
  if (!fComponents.empty()) {
    r.zLow = lo;
    r.zHigh = hi;
  }
  fElementHdr.Range = r;
  return true;
}

void tDgnCellHdr2d::Shift(const tDgnPoint2d& Origin) {
  tDgnTrans t;
  t.Shift_SharedCell(Origin);
  for (auto& c : fComponents) {
    const std::uint8_t k = c->GetElementType();
    if ((k >= 2 && k <= 4) || k == 6 || k == 11 || k == 12 || (k >= 14 && k <= 17) || k == 35) c->MakeTransformace(t);
  }
}

void tDgnCellHdr2d::SetStartCell(std::int32_t Code) {
  FNameCode = Code;
  fRangeLow = {INT32_MAX, INT32_MAX};
  fRangeHigh = {INT32_MIN, INT32_MIN};
}

namespace {

// Collects what an element writes, positions counted from the collection's start, so that a
// component's size is known before anything of its cell reaches the file.
struct tDgnMemorySink {
  tDgnData Bytes;
  tSaveDgnData Save() {
    return [this](const tDgnData& D, std::int32_t Position) {
      if (Position < 0) {
        Bytes.insert(Bytes.end(), D.begin(), D.end());
        return true;
      }
      if (static_cast<std::size_t>(Position) + D.size() > Bytes.size()) return false;
      std::copy(D.begin(), D.end(), Bytes.begin() + Position);
      return true;
    };
  }
};

}  // namespace

bool tDgnCellHdr2d::SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) {
  Error = "Chyba při zápisu";
  if (!aSaveData) {
    Error = "Nenalezena metoda SaveData";
    return false;
  }
  if (fComponents.empty()) {
    Error = "Skupina neobsahuje elementy";
    return false;
  }
  std::vector<tDgnData> blobs;
  for (auto& c : fComponents) {
    tDgnMemorySink sink;
    c->PutComplex(true);
    c->PutLevel(Level());
    if (!c->Settings()) c->SetSettings(fSettings);
    c->SetGetDgnPosition([&sink] { return static_cast<std::int32_t>(sink.Bytes.size()); });
    c->SetSetDgnPosition([](std::int32_t) {});
    std::string e;
    const bool ok = c->SaveToFile(e, sink.Save());
    c->SetGetDgnPosition({});
    c->SetSetDgnPosition({});
    if (!ok) {
      Error = e;
      return false;
    }
    blobs.push_back(std::move(sink.Bytes));
  }
  const bool shared = GetElementType() == 34;
  const long long head = shared ? (180 - 38) / 2 : (92 - 38) / 2 + (fDisplayHdr.Properties.AttributesExists ? LinkageWords() : 0);
  // Cells of components over 65 535 words go out as several cells; a definition is one symbol
  // and is refused instead.
  std::vector<std::vector<tDgnData>> parts(1);
  long long words = head;
  for (auto& b : blobs) {
    const long long w = static_cast<long long>(b.size() / 2);
    if (head + w > 0xFFFF || (shared && words + w > 0xFFFF)) {
      Error = "Element je pro formát DGN příliš dlouhý";
      return false;
    }
    if (words + w > 0xFFFF) {
      parts.emplace_back();
      words = head;
    }
    parts.back().push_back(std::move(b));
    words += w;
  }
  for (const auto& p : parts)
    if (!SaveOne(Error, aSaveData, p)) return false;
  return true;
}

bool tDgnCellHdr2d::SaveOne(std::string& Error, const tSaveDgnData& aSaveData, const std::vector<tDgnData>& Blobs) {
  const bool shared = GetElementType() == 34;
  std::size_t componentBytes = 0;
  for (const auto& b : Blobs) componentBytes += b.size();
  const int linkWords = !shared && fDisplayHdr.Properties.AttributesExists ? LinkageWords() : 0;
  const int headBytes = (shared ? 180 : 92) + 2 * linkWords;
  fWords = static_cast<std::uint16_t>((headBytes + componentBytes - 38) / 2);
  if (shared) {
    PutComplex(false);
    fDisplayHdr.Properties.AttributesExists = false;
  }
  if (!BeginSave(Error, aSaveData, shared ? 88 : 44, shared ? 74 : 30)) return false;
  const tDgnRange& r = fElementHdr.Range;
  const auto mask = DgnLevelMask(Level());
  tDgnBytes b;
  if (shared) {
    b.Word(fWords).Zeros(4).Word(1).Raw(mask.data(), 8);
    b.LongLE(r.xLow).LongLE(r.yLow).LongLE(r.zLow).LongLE(r.xHigh).LongLE(r.yHigh).LongLE(r.zHigh);
    b.Double(1).Double(0).Double(0).Double(1);
    b.Zeros(40).Zeros(12).Zeros(4);
    std::string name = CellName();
    if (name.empty()) name = std::to_string(FNameCode);
    name.resize(std::min<std::size_t>(name.size(), 6));
    name.resize(16, '\0');
    b.Raw(reinterpret_cast<const std::uint8_t*>(name.data()), 16);
  } else {
    const auto half = [](std::int32_t lo, std::int32_t hi) {
      return static_cast<std::int32_t>(lo + (static_cast<std::int64_t>(hi) - lo) / 2);
    };
    fOrigin = {half(r.xLow, r.xHigh), half(r.yLow, r.yHigh)};
    const auto rel = [](std::int32_t v, std::int32_t o) {
      return static_cast<std::int32_t>(static_cast<std::int64_t>(v) - o);
    };
    b.Word(fWords).Long(FNameCode).Word(1).Raw(mask.data(), 8);
    b.Long(rel(r.xLow, fOrigin.X)).Long(rel(r.yLow, fOrigin.Y)).Long(rel(r.xHigh, fOrigin.X)).Long(rel(r.yHigh, fOrigin.Y));
    b.Long(214748).Long(0).Long(0).Long(214748);
    b.Point(fOrigin);
  }
  if (!MakeSaveData(b.Data, aSaveData)) return false;
  if (linkWords > 0 && !SaveLinkages(aSaveData)) return false;
  for (const auto& c : Blobs)
    if (!MakeSaveData(c, aSaveData)) return false;
  return true;
}

// --- shared cell instance ----------------------------------------------------------------------

void tDgnCell2d::ReadBody(const tDgnData& Data, int& Pos) {
  Pos = At(76);
  for (auto& v : fTransformation) v = ReadDgnDouble(Data, Pos);
  Pos = At(148);
  FOrigin.X = ReadDgnLongLE(Data, Pos);
  FOrigin.Y = ReadDgnLongLE(Data, Pos);
  Pos = At(164);
  const tDgnData name = ReadDgnBytes(Data, Pos, 16);
  std::string text;
  for (std::uint8_t c : name)
    if (c != 0) text += static_cast<char>(c);
  PutNameCell(Cp1250ToUtf8(text));
}

void tDgnCell2d::MakeTransformace(const tDgnTrans& aTrans) {
  if (Deleted()) return;
  tDgnDisplayElement::MakeTransformace(aTrans);
  TransformPoint(aTrans, FOrigin);
}

bool tDgnCell2d::SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) {
  if (!BeginSave(Error, aSaveData, 88, 74, "Nenalezena metoda aSaveData")) return false;
  const auto mask = DgnLevelMask(Level());
  tDgnBytes b;
  b.Word(0).Zeros(4).Word(1).Raw(mask.data(), 8);
  b.LongLE(FRangeDiag.xLow).LongLE(FRangeDiag.yLow).LongLE(0);
  b.LongLE(FRangeDiag.xHigh).LongLE(FRangeDiag.yHigh).LongLE(0);
  const tMatrix2x2 m = CellMatrixOf(fRotation, Skew, YZoom, XZoom);
  for (double v : m) {
    try {
      b.Double(v);
    } catch (const EDgnError&) {
      b.Zeros(8);
    }
  }
  std::uint8_t block[40] = {};
  block[28] = 0x67;
  block[29] = 0x01;
  block[30] = 0x60;
  block[31] = 0x12;
  b.Raw(block, 40);
  b.LongLE(FOrigin.X).LongLE(FOrigin.Y).LongLE(0);
  b.LongLE(FNameCode);
  std::string name = NameCell();
  if (name.empty()) name = std::to_string(FNameCode);
  name.resize(std::min<std::size_t>(name.size(), 6));
  name.resize(16, '\0');
  b.Raw(reinterpret_cast<const std::uint8_t*>(name.data()), 16);
  if (!MakeSaveData(b.Data, aSaveData)) return false;
  return !fDisplayHdr.Properties.AttributesExists || SaveLinkages(aSaveData);
}

}  // namespace korvi
