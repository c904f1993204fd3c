#include "exchange/dgn/DgnElements.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace korvi {

// --- encodings ---------------------------------------------------------------------------------

std::uint32_t SwapWords(std::uint32_t V) { return (V << 16) | (V >> 16); }

std::uint32_t EncodeDgnLong(std::int32_t V, bool Offset) {
  auto u = static_cast<std::uint32_t>(V);
  if (Offset) u -= 0x80000000u;
  return SwapWords(u);
}

tDgnPoint2d EncodeDgnPoint(const tDgnPoint2d& P) {
  return {static_cast<std::int32_t>(EncodeDgnLong(P.X, false)), static_cast<std::int32_t>(EncodeDgnLong(P.Y, false))};
}

tDgnPoints EncodeDgnPoints(const tDgnPoints& P) {
  tDgnPoints r;
  r.reserve(P.size());
  for (const auto& p : P) r.push_back(EncodeDgnPoint(p));
  return r;
}

namespace {

std::uint16_t Le16(const std::uint8_t* B) { return static_cast<std::uint16_t>(B[0] | (B[1] << 8)); }
void PutLe16(std::uint8_t* B, std::uint16_t V) {
  B[0] = static_cast<std::uint8_t>(V);
  B[1] = static_cast<std::uint8_t>(V >> 8);
}
// A 32-bit value stored high word first.
std::uint32_t Swapped32(const std::uint8_t* B) { return (std::uint32_t{Le16(B)} << 16) | Le16(B + 2); }

}  // namespace

double VaxToIeeeDouble(const std::uint8_t* Bytes) {
  std::uint64_t v = 0;
  for (int w = 0; w < 4; ++w) v = (v << 16) | Le16(Bytes + 2 * w);
  const std::uint64_t sign = v >> 63;
  const std::uint64_t exp = (v >> 55) & 0xFF;
  if (exp == 0) return 0.0;
  const std::uint64_t frac = v & ((std::uint64_t{1} << 55) - 1);
  const std::uint64_t ieee = (sign << 63) | ((exp + 894) << 52) | (frac >> 3);
  return std::bit_cast<double>(ieee);
}

void IeeeToVaxDouble(double Value, std::uint8_t* Bytes) {
  std::uint64_t v = 0;
  if (!std::isfinite(Value)) throw EDgnError("Číslo nelze zapsat ve formátu DGN");
  if (Value != 0.0) {
    const auto ieee = std::bit_cast<std::uint64_t>(Value);
    const std::int64_t exp = static_cast<std::int64_t>((ieee >> 52) & 0x7FF) - 894;
    if (exp > 255) throw EDgnError("Číslo nelze zapsat ve formátu DGN");
    // Below the smallest VAX value (and every subnormal) the stored value is 0.
    if (exp >= 1) {
      const std::uint64_t frac = ieee & ((std::uint64_t{1} << 52) - 1);
      v = ((ieee >> 63) << 63) | (static_cast<std::uint64_t>(exp) << 55) | (frac << 3);
    }
  }
  for (int w = 0; w < 4; ++w) PutLe16(Bytes + 2 * w, static_cast<std::uint16_t>(v >> (48 - 16 * w)));
}

tElementHdr DecodeElementHdr(const std::uint8_t* Bytes) {
  tElementHdr h;
  h.Level = Bytes[0] & 0x3F;
  h.Complex = (Bytes[0] & 0x80) != 0;
  h.Kind = Bytes[1] & 0x7F;
  h.Deleted = (Bytes[1] & 0x80) != 0;
  h.Words = Le16(Bytes + 2);
  std::int32_t* values[6] = {&h.Range.xLow, &h.Range.yLow, &h.Range.zLow,
                             &h.Range.xHigh, &h.Range.yHigh, &h.Range.zHigh};
  for (int i = 0; i < 6; ++i) *values[i] = static_cast<std::int32_t>(Swapped32(Bytes + 4 + 4 * i) + 0x80000000u);
  return h;
}

void EncodeElementHdr(const tElementHdr& Hdr, std::uint8_t* Bytes) {
  Bytes[0] = static_cast<std::uint8_t>((Hdr.Level & 0x3F) | (Hdr.Complex ? 0x80 : 0));
  Bytes[1] = static_cast<std::uint8_t>((Hdr.Kind & 0x7F) | (Hdr.Deleted ? 0x80 : 0));
  PutLe16(Bytes + 2, Hdr.Words);
  const std::int32_t values[6] = {Hdr.Range.xLow, Hdr.Range.yLow, Hdr.Range.zLow,
                                  Hdr.Range.xHigh, Hdr.Range.yHigh, Hdr.Range.zHigh};
  for (int i = 0; i < 6; ++i) {
    // EncodeDgnLong gives the value whose little-endian bytes are the stored ones.
    const std::uint32_t e = EncodeDgnLong(values[i], true);
    for (int b = 0; b < 4; ++b) Bytes[4 + 4 * i + b] = static_cast<std::uint8_t>(e >> (8 * b));
  }
}

tDisplayHdr DecodeDisplayHdr(const std::uint8_t* Bytes) {
  tDisplayHdr d;
  d.GroupNumber = Le16(Bytes);
  d.AttributeIndex = static_cast<std::int16_t>(Le16(Bytes + 2));
  const std::uint16_t p = Le16(Bytes + 4);
  d.Properties.ElementClass = p & 0x0F;
  d.Properties.Locked = (p & 0x0100) != 0;
  d.Properties.New = (p & 0x0200) != 0;
  d.Properties.Modified = (p & 0x0400) != 0;
  d.Properties.AttributesExists = (p & 0x0800) != 0;
  d.Properties.ViewIndependent = (p & 0x1000) != 0;
  d.Properties.Planar = (p & 0x2000) != 0;
  d.Properties.NotSnapable = (p & 0x4000) != 0;
  d.Properties.Info = (p & 0x8000) != 0;
  d.Symbology.LineStyle = Bytes[6] & 0x07;
  d.Symbology.LineWidth = Bytes[6] >> 3;
  d.Symbology.Color = Bytes[7];
  return d;
}

void EncodeDisplayHdr(const tDisplayHdr& Hdr, std::uint8_t* Bytes) {
  PutLe16(Bytes, Hdr.GroupNumber);
  PutLe16(Bytes + 2, static_cast<std::uint16_t>(Hdr.AttributeIndex));
  const auto& p = Hdr.Properties;
  std::uint16_t w = p.ElementClass & 0x0F;
  if (p.Locked) w |= 0x0100;
  if (p.New) w |= 0x0200;
  if (p.Modified) w |= 0x0400;
  if (p.AttributesExists || Hdr.Symbology.LineStyle != 0) w |= 0x0800;
  if (p.ViewIndependent) w |= 0x1000;
  if (p.Planar) w |= 0x2000;
  if (p.NotSnapable) w |= 0x4000;
  if (p.Info) w |= 0x8000;
  PutLe16(Bytes + 4, w);
  Bytes[6] = static_cast<std::uint8_t>(((Hdr.Symbology.LineWidth & 0x1F) << 3) | (Hdr.Symbology.LineStyle & 0x07));
  Bytes[7] = Hdr.Symbology.Color;
}

namespace {

bool Fits(const tDgnData& Data, int Pos, int Count) {
  return Pos >= 0 && Count >= 0 && static_cast<std::size_t>(Pos) + static_cast<std::size_t>(Count) <= Data.size();
}

}  // namespace

std::uint8_t ReadDgnByte(const tDgnData& Data, int& Pos) {
  if (!Fits(Data, Pos, 1)) return 0;
  return Data[Pos++];
}

std::uint16_t ReadDgnWord(const tDgnData& Data, int& Pos) {
  if (!Fits(Data, Pos, 2)) return 0;
  const std::uint16_t v = Le16(Data.data() + Pos);
  Pos += 2;
  return v;
}

std::int32_t ReadDgnLong(const tDgnData& Data, int& Pos) {
  if (!Fits(Data, Pos, 4)) return 0;
  const auto v = static_cast<std::int32_t>(Swapped32(Data.data() + Pos));
  Pos += 4;
  return v;
}

std::int32_t ReadDgnLongLE(const tDgnData& Data, int& Pos) {
  if (!Fits(Data, Pos, 4)) return 0;
  const std::uint8_t* b = Data.data() + Pos;
  const auto v = static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24));
  Pos += 4;
  return v;
}

tDgnPoint2d ReadDgnPoint(const tDgnData& Data, int& Pos) {
  if (!Fits(Data, Pos, 8)) return {};
  tDgnPoint2d p;
  p.X = ReadDgnLong(Data, Pos);
  p.Y = ReadDgnLong(Data, Pos);
  return p;
}

double ReadDgnDouble(const tDgnData& Data, int& Pos) {
  if (!Fits(Data, Pos, 8)) return 0;
  const double v = VaxToIeeeDouble(Data.data() + Pos);
  Pos += 8;
  return v;
}

tDgnDoublePoint2d ReadDgnDoublePoint(const tDgnData& Data, int& Pos) {
  if (!Fits(Data, Pos, 16)) return {};
  tDgnDoublePoint2d p;
  p.X = ReadDgnDouble(Data, Pos);
  p.Y = ReadDgnDouble(Data, Pos);
  return p;
}

tDgnData ReadDgnBytes(const tDgnData& Data, int& Pos, int Count) {
  if (Pos < 0 || Count <= 0 || static_cast<std::size_t>(Pos) >= Data.size()) return {};
  const int n = std::min<int>(Count, static_cast<int>(Data.size()) - Pos);
  tDgnData r(Data.begin() + Pos, Data.begin() + Pos + n);
  Pos += n;
  return r;
}

std::string ReadDgnChars(const tDgnData& Data, int& Pos, int Count) {
  std::string r;
  for (int i = 0; i < Count; ++i) {
    if (!Fits(Data, Pos, 1)) break;
    const char c = static_cast<char>(Data[Pos++]);
    if (c == ' ' || c == '%' || c == '(' || c == ')' || c == ',' || c == '.' || (c >= '0' && c <= '9') ||
        c == ';' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '[' || c == ']' || c == '_' ||
        c == '{')
      r += c;
  }
  return r;
}

tDgnData BytesToDgnData(const std::uint8_t* Bytes, int Count) {
  if (Count <= 0) return {};
  return tDgnData(Bytes, Bytes + Count);
}

void InitRangeFull(tDgnRange& R, bool TwoDimensional) {
  R.xLow = R.yLow = INT32_MIN;
  R.xHigh = R.yHigh = INT32_MAX;
  R.zLow = TwoDimensional ? 0 : INT32_MIN;
  R.zHigh = TwoDimensional ? 0 : INT32_MAX;
}

void InitRangeEmpty(tDgnRange& R, bool TwoDimensional) {
  R.xLow = R.yLow = INT32_MAX;
  R.xHigh = R.yHigh = INT32_MIN;
  R.zLow = TwoDimensional ? 0 : INT32_MAX;
  R.zHigh = TwoDimensional ? 0 : INT32_MIN;
}

tDgnRange RangeOfPoints(const tDgnPoints& Points) {
  tDgnRange r;
  InitRangeEmpty(r, true);
  for (const auto& p : Points) {
    r.xLow = std::min(r.xLow, p.X);
    r.yLow = std::min(r.yLow, p.Y);
    r.xHigh = std::max(r.xHigh, p.X);
    r.yHigh = std::max(r.yHigh, p.Y);
  }
  return r;
}

void BitSetValue(std::uint8_t* Buffer, int LastByte, int Bit, bool Value) {
  if (Bit < 0 || Bit > LastByte * 8 + 7) return;
  const auto mask = static_cast<std::uint8_t>(1u << (Bit % 8));
  if (Value) Buffer[Bit / 8] |= mask;
  else Buffer[Bit / 8] &= static_cast<std::uint8_t>(~mask);
}

bool BitIsSet(const std::uint8_t* Buffer, int LastByte, int Bit) {
  if (Bit < 0 || Bit > LastByte * 8 + 7) return false;
  return (Buffer[Bit / 8] & (1u << (Bit % 8))) != 0;
}

tDgnBytes& tDgnBytes::Byte(std::uint8_t V) {
  Data.push_back(V);
  return *this;
}
tDgnBytes& tDgnBytes::Word(std::uint16_t V) {
  Data.push_back(static_cast<std::uint8_t>(V));
  Data.push_back(static_cast<std::uint8_t>(V >> 8));
  return *this;
}
tDgnBytes& tDgnBytes::Long(std::int32_t V) {
  const auto u = static_cast<std::uint32_t>(V);
  return Word(static_cast<std::uint16_t>(u >> 16)).Word(static_cast<std::uint16_t>(u));
}
tDgnBytes& tDgnBytes::LongLE(std::int32_t V) {
  const auto u = static_cast<std::uint32_t>(V);
  return Word(static_cast<std::uint16_t>(u)).Word(static_cast<std::uint16_t>(u >> 16));
}
tDgnBytes& tDgnBytes::Point(const tDgnPoint2d& P) { return Long(P.X).Long(P.Y); }
tDgnBytes& tDgnBytes::Double(double V) {
  std::uint8_t b[8];
  IeeeToVaxDouble(V, b);
  return Raw(b, 8);
}
tDgnBytes& tDgnBytes::Zeros(int Count) {
  Data.insert(Data.end(), static_cast<std::size_t>(std::max(Count, 0)), 0);
  return *this;
}
tDgnBytes& tDgnBytes::Raw(const std::uint8_t* Bytes, int Count) {
  if (Count > 0) Data.insert(Data.end(), Bytes, Bytes + Count);
  return *this;
}

// --- tDgnElement -------------------------------------------------------------------------------

void tDgnElement::Create(const tElementHdr& Hdr, tDgnSettings* Settings, const tDgnData& Data) {
  fElementHdr = Hdr;
  fSettings = Settings;
}

bool tDgnElement::MakeSaveData(const tDgnData& aDgnData, const tSaveDgnData& aSaveData) {
  if (!aSaveData) return false;
  const bool ok = aSaveData(aDgnData, -1);
  if (ok) FSavedBytes += static_cast<std::uint32_t>(aDgnData.size());
  return ok;
}

std::string DgnElementTypeName(std::uint8_t Kind) {
  switch (Kind) {
    case 0: return "Uknown";
    case 1: return "LibCellHead";
    case 2: return "Skupina";
    case 3: return "Čára";
    case 4: return "Linie";
    case 5: return "Paleta";
    case 6: return "Plocha";
    case 7: return "Text vrcholu";
    case 8: return "TableSetData";
    case 9: return "GraphSettings";
    case 10: return "GraphElm";
    case 11: return "Křivka";
    case 12: return "Složená linie";
    case 14: return "Složená plocha";
    case 15: return "Elipsa";
    case 16: return "Oblouk";
    case 17: return "Text";
    case 21: return "B-spline";
    case 22: return "Bodová linie";
    case 34: return "DefineCell";
    case 35: return "Sdílená buňka";
    case 36: return "Multilinie";
    case 37: return "Data štítku";
    case 66: return "FileHeader / Popis vrstev";
    default: return {};
  }
}

std::string tDgnElement::Name() const { return DgnElementTypeName(fElementHdr.Kind); }

// --- tDgnDisplayElement ------------------------------------------------------------------------

tDgnDisplayElement::tDgnDisplayElement() : fAttributes(std::make_unique<tAttributeLinkage>()) {}
tDgnDisplayElement::~tDgnDisplayElement() = default;

void tDgnDisplayElement::Create(const tElementHdr& Hdr, tDgnSettings* Settings, const tDgnData& Data) {
  tDgnElement::Create(Hdr, Settings, Data);
  int pos = 0;
  FLinkFill = DgnFillLinkageTemplate;
  ReadDisplayHdr(Data, pos);
  ReadBody(Data, pos);
  ReadLinkages(Data, pos);
}

void tDgnDisplayElement::ReadDisplayHdr(const tDgnData& Data, int& Pos) {
  if (Fits(Data, Pos, DgnDisplayHdrSize)) fDisplayHdr = DecodeDisplayHdr(Data.data() + Pos);
  Pos += DgnDisplayHdrSize;
}

void tDgnDisplayElement::ReadLinkages(const tDgnData& Data, int& Pos) {
  if (Pos < 0 || static_cast<std::size_t>(Pos) >= Data.size()) return;
  fAttributes->ClearAttrLinkage();
  const int base = Pos;
  const int count = static_cast<int>((Data.size() - base) / 2);
  // A word beyond the data's end leaves its field as it is.
  auto word = [&](int i, std::uint16_t& out) {
    if (i >= count) return false;
    out = Le16(Data.data() + base + 2 * i);
    return true;
  };
  const std::uint8_t kind = fElementHdr.Kind;
  const bool text = kind == 7 || kind == 17;
  TFillDBase& fill = *fAttributes->FillDBase();
  TDataBase& db = *fAttributes->DBase();
  int i = 0;
  while (i < count) {
    std::uint16_t w0 = 0;
    word(i, w0);
    std::uint16_t id = 0;
    const bool hasId = word(i + 1, id);
    std::uint16_t w = 0;
    switch (w0 & 0xFF) {
      case 0: {
        fill.Status |= 2;
        db.IDLinkType = 1;
        std::uint16_t entity = 0;
        std::uint16_t low = 0;
        std::uint16_t high = 0;
        word(i + 1, entity);
        word(i + 2, low);
        word(i + 3, high);
        fAttributes->AddDataBaseEntry(entity, low | (std::uint32_t{static_cast<std::uint8_t>(high)} << 16));
        Pos += 8;
        i += 4;
        break;
      }
      case 3:
        if (hasId) {
          if (id == 0x4725) {
            fill.Status |= 2;
            if (word(i + 3, w)) db.IDUserBase = w;
          } else if (id == 0x79F9) {
            if (!text && word(i + 2, w)) fAttributes->SetStyleLine(w);
          } else if (id == 0x7D2F) {
            fill.Status |= 2;
            std::uint16_t low = 0;
            std::uint16_t high = 0;
            if (word(i + 2, low)) db.IDElement = (db.IDElement & 0xFFFF0000u) | low;
            if (word(i + 3, high)) db.IDElement = (db.IDElement & 0xFFFFu) | (std::uint32_t{high} << 16);
          } else if (id == 0x80D4) {
            if (text && word(i + 2, w)) {
              if ((w & 0xFF) == 16) fAttributes->SetTypeText(2);
              else if ((w & 0xFF) == 20) fAttributes->SetTypeText(3);
            }
          }
        }
        Pos += 8;
        i += 4;
        break;
      case 7:
        if (hasId) {
          if (id == 0x0041) {
            fill.Status |= 1;
            if (word(i + 4, w)) fill.Color = static_cast<std::uint8_t>(w);
          } else if (id == 0x1971 || id == 0x5E62) {
            fill.Status |= 2;
            db.IDLinkType = id == 0x1971 ? 2 : 3;
            std::uint16_t entity = 0;
            std::uint16_t low = 0;
            std::uint16_t high = 0;
            word(i + 3, entity);
            word(i + 4, low);
            word(i + 5, high);
            fAttributes->AddDataBaseEntry(entity, low + std::uint32_t{high} * 65536u);
          } else if (id == 0x80D4) {
            if (text) fAttributes->SetTypeText(1);
          }
        }
        Pos += 16;
        i += 8;
        break;
      default:
        i += 4;
        break;
    }
  }
}

TMapRectF tDgnDisplayElement::ElmRect() const {
  const double m = fSettings ? fSettings->UnitsMultipilier() : 0;
  const tDgnDoublePoint3d o = fSettings ? fSettings->GlobalOrigin() : tDgnDoublePoint3d{};
  const bool shift = o.X != 0 && o.Y != 0;
  auto value = [&](std::int32_t v, double origin) {
    double d = v;
    if (shift) d -= origin;
    return std::fabs(d * m);
  };
  const tDgnRange& r = fElementHdr.Range;
  TMapRectF rect;
  rect.P1 = {value(r.xLow, o.X), value(r.yLow, o.Y)};
  rect.P2 = {value(r.xHigh, o.X), value(r.yHigh, o.Y)};
  if (rect.P1.Y > rect.P2.Y) std::swap(rect.P1.Y, rect.P2.Y);
  if (rect.P1.X > rect.P2.X) std::swap(rect.P1.X, rect.P2.X);
  rect.Angle = 0;
  return rect;
}

void tDgnDisplayElement::MakeTransformace(const tDgnTrans& aTrans) {
  if (fElementHdr.Deleted) return;
  aTrans.New_Range(fElementHdr.Range);
}

int tDgnDisplayElement::LinkageWords() const {
  int n = 0;
  if (FLinkAttrs & (1u << laFill)) n += 8;
  if (FLinkAttrs & (1u << laDB)) n += 8;
  if (FLinkAttrs & (1u << laFeature)) n += 4;
  return n;
}

namespace {

tDgnData WordsData(const std::uint16_t* Words, int Count) {
  tDgnBytes b;
  for (int i = 0; i < Count; ++i) b.Word(Words[i]);
  return std::move(b.Data);
}

}  // namespace

bool tDgnDisplayElement::SaveLinkages(const tSaveDgnData& aSaveData) {
  if (FLinkAttrs == 0) return true;
  if (FLinkAttrs & (1u << laFeature)) {
    auto f = DgnFeatureLinkageTemplate;
    f[2] = FDbLinkParam.MsTypEntit;
    f[3] = FDbLinkParam.MsFeature;
    if (!MakeSaveData(WordsData(f.data(), 4), aSaveData)) return false;
  }
  if (FLinkAttrs & (1u << laDB)) {
    auto d = DgnDbLinkageTemplate;
    d[3] = FDbLinkParam.EntNum;
    d[4] = static_cast<std::uint16_t>(FDbLinkParam.MsLink);
    d[5] = static_cast<std::uint16_t>(FDbLinkParam.MsLink >> 16);
    if (!MakeSaveData(WordsData(d.data(), 8), aSaveData)) return false;
  }
  if (FLinkAttrs & (1u << laFill)) {
    if (!MakeSaveData(WordsData(FLinkFill.data(), 8), aSaveData)) return false;
  }
  return true;
}

void tDgnDisplayElement::PutDbLinkParam(const tDbLinkParam& Value) {
  FDbLinkParam = Value;
  FLinkAttrs |= (1u << laDB) | (1u << laFeature);
  fDisplayHdr.Properties.AttributesExists = true;
}

void tDgnDisplayElement::AddFill(std::uint8_t Color) {
  FLinkFill = DgnFillLinkage(Color);
  FLinkAttrs |= 1u << laFill;
  // The element is filled whether it was read so or built so.
  fAttributes->FillDBase()->Status |= 1;
  fAttributes->FillDBase()->Color = Color;
  fDisplayHdr.Properties.AttributesExists = true;
}

void tDgnDisplayElement::SetRangeFromRect(const TMapRectF& Rect) {
  const tDgnPoint2d a = fSettings->ConvertFromMapCoord(Rect.P1);
  const tDgnPoint2d b = fSettings->ConvertFromMapCoord(Rect.P2);
  tDgnRange& r = fElementHdr.Range;
  r.xLow = std::min(a.X, b.X);
  r.xHigh = std::max(a.X, b.X);
  r.yLow = std::min(a.Y, b.Y);
  r.yHigh = std::max(a.Y, b.Y);
  r.zLow = r.zHigh = 0;
}

void tDgnDisplayElement::SetRangeFromPoints(const tDgnPoints& Points) { fElementHdr.Range = RangeOfPoints(Points); }

void tDgnDisplayElement::SetRangeFromChains(const tElmLines& Chains) {
  tDgnPoints all;
  for (const auto& c : Chains) all.insert(all.end(), c.begin(), c.end());
  fElementHdr.Range = RangeOfPoints(all);
}

void tDgnDisplayElement::ResetDisplayHdr() {
  fDisplayHdr = {};
  fDisplayHdr.Properties.New = true;
}

bool tDgnDisplayElement::BeginSave(std::string& Error, const tSaveDgnData& aSaveData, int FixedWords,
                                   int AttributeIndex, std::string_view NoCallbackText) {
  Error = "Chyba při zápisu";
  if (!aSaveData) {
    Error = std::string(NoCallbackText);
    return false;
  }
  int words = FixedWords;
  if (fDisplayHdr.Properties.AttributesExists) words += LinkageWords();
  // A length is never cut: an element that 16 bits cannot measure is not written at all.
  if (words > 0xFFFF || AttributeIndex > 0xFFFF) {
    Error = "Element je pro formát DGN příliš dlouhý";
    return false;
  }
  fElementHdr.Words = static_cast<std::uint16_t>(words);
  // The word as stored: indices above 32 767 keep their 16-bit pattern.
  fDisplayHdr.AttributeIndex = static_cast<std::int16_t>(static_cast<std::uint16_t>(AttributeIndex));
  return MakeSaveData(EncodedHeaders(), aSaveData);
}

tDgnData tDgnDisplayElement::EncodedHeaders() const {
  tDgnData d(DgnElementHdrSize + DgnDisplayHdrSize);
  EncodeElementHdr(fElementHdr, d.data());
  EncodeDisplayHdr(fDisplayHdr, d.data() + DgnElementHdrSize);
  return d;
}

// --- tDgnComplexElement ------------------------------------------------------------------------

void tDgnComplexElement::AddComponent(std::unique_ptr<tDgnDisplayElement> Element) {
  if (!Element) return;
  fComponents.push_back(std::move(Element));
}

std::unique_ptr<tDgnDisplayElement> tDgnComplexElement::ExtractComponent(int Index) {
  if (Index < 0 || Index >= ComponentCount()) return nullptr;
  auto e = std::move(fComponents[Index]);
  fComponents.erase(fComponents.begin() + Index);
  return e;
}

tDgnDisplayElement* tDgnComplexElement::GetComponent(int Index) const {
  if (Index < 0 || Index >= ComponentCount()) return nullptr;
  return fComponents[Index].get();
}

}  // namespace korvi
