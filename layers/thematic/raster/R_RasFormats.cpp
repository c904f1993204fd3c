#include "layers/thematic/raster/R_RasFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/R_XmlCoord.h"
#include "base/T_Xml.h"

namespace korvi {

namespace {

constexpr const char* RootName = "RasInfo";
constexpr std::uint16_t PolygonFormat = 32768;

// The pixel size with "." or "," as its decimal separator; 0 for anything else.
double ParsePixelSize(std::string Text) {
  for (char& c : Text)
    if (c == ',') c = '.';
  if (Text.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(Text.c_str(), &end);
  if (end == Text.c_str() || !std::isfinite(v)) return 0;
  return v;
}

std::string FormatPixelSize(double Value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", std::isfinite(Value) ? Value : 0.0);
  return buf;
}

std::uint32_t ClampUnsigned(std::int64_t V) {
  if (V < 0) return 0;
  if (V > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(V);
}

class TReader {
public:
  explicit TReader(const std::string& Data) : FData(Data) {}
  bool Word(std::uint16_t& V) { return Bytes(&V, 2); }
  bool Long(std::uint32_t& V) { return Bytes(&V, 4); }
  bool Skip(std::uint64_t N) {
    if (N > FData.size() - FPos) return false;
    FPos += static_cast<std::size_t>(N);
    return true;
  }
  // A coordinate: thousandths of a metre, unsigned.
  bool Coord(double& V) {
    std::uint32_t u = 0;
    if (!Long(u)) return false;
    V = u / 1000.0;
    return true;
  }

private:
  bool Bytes(void* Out, std::size_t N) {
    if (N > FData.size() - FPos) return false;
    // Little-endian in the stream, and the program runs little-endian only (T_JIV.cpp pins it).
    std::memcpy(Out, FData.data() + FPos, N);
    FPos += N;
    return true;
  }
  const std::string& FData;
  std::size_t FPos = 0;
};

void PutWord(std::string& S, std::uint16_t V) { S.append(reinterpret_cast<const char*>(&V), 2); }
void PutLong(std::string& S, std::uint32_t V) { S.append(reinterpret_cast<const char*>(&V), 4); }
std::uint32_t ClipThousandths(double Metres) {
  if (!(Metres > 0)) return 0;
  const double t = std::round(Metres * 1000.0);
  return t >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(t);
}

}  // namespace

std::string RasInfoToXml(const TRasLevels& Levels, const TMapRectF& Rect) {
  TXmlDocument doc(RootName);
  Ref<IXmlNode> root = doc.DocumentElement();
  for (const TRasLevel& l : Levels) {
    Ref<IXmlNode> n = root->Write("Level", TVariant());
    n->WriteInteger("LevelId", l.LevelId);
    n->WriteStr("PixleSize", FormatPixelSize(l.PixelSize));
    n->WriteInteger("TileSize", l.TileSize);
  }
  XmlWriteRect(root, "Rect", Rect);
  std::string text;
  doc.SaveToXml(text);
  return text;
}

bool RasInfoFromXml(const std::string& Text, TRasInfo& Info) {
  Info = TRasInfo{};
  if (Text.empty()) return false;
  Ref<TXmlDocument> doc(new TXmlDocument(""));
  if (!doc->LoadFromXml(Text)) return false;
  Ref<IXmlNode> root = doc->DocumentElement();
  if (!root) return false;
  const int count = root->NameCount("Level");
  for (int i = 0; i < count; ++i) {
    Ref<IXmlNode> n = root->Find("Level", i);
    if (!n) continue;
    TRasLevel l;
    const std::int64_t id = n->ReadInteger("LevelId", 0, 0);
    l.LevelId = static_cast<std::uint8_t>(id < 0 || id > 255 ? 0 : id);
    l.PixelSize = ParsePixelSize(n->ReadStr("PixleSize", 0, "0"));
    l.TileSize = ClampUnsigned(n->ReadInteger("TileSize", 0, 0));
    if (l.TileSize == 0) l.TileSize = ClampUnsigned(n->ReadInteger("TileWidth", 0, 0));
    Info.Levels.push_back(l);
  }
  Info.Rect = XmlReadRect(root, "Rect", 0, TMapRectF{});
  return true;
}

TRasClipesResult BufReadRasClipes(const std::string& Data, TLines& Lines) {
  Lines.clear();
  TReader r(Data);
  std::uint16_t first = 0;
  if (!r.Word(first)) return rcTruncated;
  TLines out;
  if (first < PolygonFormat) {
    for (std::uint16_t e = 0; e < first; ++e) {
      std::uint16_t unused = 0;
      std::uint32_t len = 0;
      double y1, x1, y2, x2;
      if (!r.Word(unused) || !r.Long(len) || !r.Skip(len) || !r.Coord(y1) || !r.Coord(x1) || !r.Coord(y2) ||
          !r.Coord(x2))
        return rcTruncated;
      out.push_back(TDynCoordFArray{{y1, x1}, {y2, x1}, {y2, x2}, {y1, x2}});
    }
  } else if (first == PolygonFormat) {
    std::uint16_t polygons = 0;
    if (!r.Word(polygons)) return rcTruncated;
    for (std::uint16_t p = 0; p < polygons; ++p) {
      std::uint16_t n = 0;
      if (!r.Word(n)) return rcTruncated;
      TDynCoordFArray poly;
      poly.reserve(n);
      for (std::uint16_t i = 0; i < n; ++i) {
        TMapCoordF c;
        if (!r.Coord(c.Y) || !r.Coord(c.X)) return rcTruncated;
        poly.push_back(c);
      }
      out.push_back(std::move(poly));
    }
  } else {
    return rcUnknownFormat;
  }
  Lines = std::move(out);
  return rcOK;
}

std::string WriteRasClipes(const TLines& Lines) {
  std::string s;
  PutWord(s, PolygonFormat);
  PutWord(s, static_cast<std::uint16_t>(std::min<std::size_t>(Lines.size(), 65535)));
  for (std::size_t p = 0; p < Lines.size() && p < 65535; ++p) {
    const TDynCoordFArray& poly = Lines[p];
    const std::size_t n = std::min<std::size_t>(poly.size(), 65535);
    PutWord(s, static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      PutLong(s, ClipThousandths(poly[i].Y));
      PutLong(s, ClipThousandths(poly[i].X));
    }
  }
  return s;
}

const char* RasClipesErrorText(TRasClipesResult Result) {
  switch (Result) {
    case rcOK:
      return "";
    case rcUnknownFormat:
      return "BufReadRasClipes: neznámý formát ořezu";
    case rcTruncated:
      return "BufReadRasClipes: neúplná data ořezu";
  }
  return "";
}

}  // namespace korvi
