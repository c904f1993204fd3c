#include "objects/R_PileStreams.h"

#include <algorithm>

#include "base/R_Geom.h"
#include "base/R_Log.h"
#include "base/T_Common.h"

namespace korvi {

std::string WordsToRangeText(std::vector<std::uint16_t> Values) {
  std::sort(Values.begin(), Values.end());
  return NumbersToRangeText(Values);
}

std::string PileKindsToText(const TPileKindArray& Kinds) {
  std::string s;
  for (std::uint8_t k : Kinds) s += k < PileKindLetters.size() ? PileKindLetters[k] : '?';
  return s;
}

TPileKindArray TextToPileKinds(std::string_view Text) {
  TPileKindArray r;
  for (std::size_t k = 0; k < PileKindLetters.size(); ++k)
    if (Text.find(PileKindLetters[k]) != std::string_view::npos) r.push_back(static_cast<std::uint8_t>(k));
  return r;
}

TPileKindArray MakePileKinds(std::initializer_list<std::uint8_t> Kinds) { return TPileKindArray(Kinds); }

std::vector<std::uint8_t> PileAttrToBytes(const TPileAttr& A) {
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  w.U8(2);
  w.U8(A.LineStyle);
  w.MapSize(A.LineWidth);
  w.U16(A.LineColor);
  w.U8(A.LineOpacity);
  w.U8(A.FillingUse ? 1 : 0);
  w.U8(A.FillingStyle);
  w.MapSize(A.FillingSize);
  w.F32(A.FillingAngle);
  w.U16(A.FillingFgColor);
  w.U8(A.FillingFgOpacity);
  w.U8(0);  // the record's alignment gaps: zeros, never what memory held
  w.U16(A.FillingBgColor);
  w.U8(A.FillingBgOpacity);
  w.U8(0);
  w.F32(A.TextZoom);
  w.U16(A.TextColor);
  w.U8(A.TextOpacity);
  w.U8(0);
  return out;
}

void PileAttrFromBytes(TGrfReader& R, TPileAttr& A, const TPileAttr& Default) {
  const std::uint8_t ver = R.U8();
  if (ver == 0) {
    A = Default;
    return;
  }
  if (ver > 2) {
    WriteLogFmt(mtErr, "ReadPileAttrFromCfg: Unkonwn version LevelStyle (%d)", static_cast<int>(ver));
    return;
  }
  TPileAttr a;
  a.LineStyle = static_cast<TMCDashStyle>(R.U8());
  a.LineWidth = R.MapSize();
  a.LineColor = R.U16();
  a.LineOpacity = R.U8();
  a.FillingUse = R.U8() != 0;
  a.FillingStyle = static_cast<TMCHatchStyle>(R.U8());
  a.FillingSize = R.MapSize();
  a.FillingAngle = ver == 2 ? R.F32() : 0.0f;
  a.FillingFgColor = R.U16();
  a.FillingFgOpacity = R.U8();
  if (ver == 2) R.U8();
  a.FillingBgColor = R.U16();
  a.FillingBgOpacity = R.U8();
  if (ver == 2) R.U8();
  a.TextZoom = R.F32();
  a.TextColor = R.U16();
  a.TextOpacity = R.U8();
  A = a;
}

void ReadPileAttrFromCfg(const Ref<ICfgStorage>& Cfg, const std::string& Section, const std::string& Key,
                         TPileAttr& Attr, const TPileAttr& Default) {
  if (!Cfg) {
    Attr = Default;
    return;
  }
  const int n = Cfg->GetDataSize(Section, Key);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n > 0 ? n : 0));
  if (n > 0) Cfg->ReadData(Section, Key, bytes.data(), n);
  TGrfReader r(bytes.data(), bytes.size());
  PileAttrFromBytes(r, Attr, Default);
}

void WritePileAttrToCfg(const Ref<ICfgStorage>& Cfg, const std::string& Section, const std::string& Key,
                        const TPileAttr& Attr) {
  if (!Cfg) return;
  const std::vector<std::uint8_t> bytes = PileAttrToBytes(Attr);
  Cfg->WriteData(Section, Key, bytes.data(), static_cast<int>(bytes.size()));
}

void WritePileFileInfo(TGrfWriter& W, const TPileFileGlobalInfo& Info) {
  W.U8(0);
  const TMapRectF& r = Info.Rect;
  if (AngleIsNull(r.Angle)) {
    W.U32(MetresToStored(r.P1.Y));
    W.U32(MetresToStored(r.P1.X));
    W.U32(MetresToStored(r.P2.Y));
    W.U32(MetresToStored(r.P2.X));
  } else {
    for (int i = 0; i < 4; ++i) W.U32(0);
  }
  TPileKindArray kinds = Info.Kinds;
  std::sort(kinds.begin(), kinds.end());
  std::vector<std::uint16_t> levels = Info.Levels;
  std::sort(levels.begin(), levels.end());
  if (kinds.size() > 0xFF || levels.size() > 0xFFFF || Info.ReducedLevels.size() > 0xFF)
    throw EGrfDataError("WritePileFileInfo: příliš mnoho druhů, hladin nebo redukovaných úrovní");
  W.U8(static_cast<std::uint8_t>(kinds.size()));
  for (std::uint8_t k : kinds) W.U8(k);
  W.U16(static_cast<std::uint16_t>(levels.size()));
  for (std::uint16_t l : levels) W.U16(l);
  W.I64(Info.Count);
  W.U8(static_cast<std::uint8_t>(Info.ReducedLevels.size()));
  for (const auto& rl : Info.ReducedLevels) {
    W.U32(rl.TileSize);
    W.U32(rl.Wc);
    W.F64(rl.PixelSize);
  }
  W.U16(2);
}

void ReadPileFileInfo(TGrfReader& R, TPileFileGlobalInfo& Info) {
  const std::uint8_t ver = R.U8();
  Info = TPileFileGlobalInfo{};
  if (ver != 0) {
    WriteLogFmt(mtErr, "TPileFile.LoadInfo: chybná verze info streamu %d", static_cast<int>(ver));
    return;
  }
  TPileFileGlobalInfo i;
  i.Rect.P1.Y = R.U32() / 1000.0;
  i.Rect.P1.X = R.U32() / 1000.0;
  i.Rect.P2.Y = R.U32() / 1000.0;
  i.Rect.P2.X = R.U32() / 1000.0;
  i.Rect.Angle = 0;
  i.Kinds.resize(R.Count(R.U8(), 1, "druhy"));
  for (auto& k : i.Kinds) k = R.U8();
  i.Levels.resize(R.Count(R.U16(), 2, "hladiny"));
  for (auto& l : i.Levels) l = R.U16();
  i.Count = R.I64();
  i.ReducedLevels.resize(R.Count(R.U8(), 16, "redukované úrovně"));
  for (auto& rl : i.ReducedLevels) {
    rl.TileSize = R.U32();
    rl.Wc = R.U32();
    rl.PixelSize = R.F64();
  }
  i.ElementVersion = R.U16();
  Info = std::move(i);
}

void WritePalette(TGrfWriter& W, const TPalette& Palette) {
  if (Palette.size() > 0xFFFF) throw EGrfDataError("WritePalette: paleta má více než 65 535 barev");
  W.U8(0);
  W.U16(static_cast<std::uint16_t>(Palette.size()));
  for (const auto& e : Palette) {
    W.U32(e.Color);
    const TBytes name = StrToAnsiBytes(e.Name);
    W.I32(static_cast<std::int32_t>(name.size()));
    if (!name.empty()) W.Bytes(name.data(), name.size());
  }
}

void ReadPalette(TGrfReader& R, TPalette& Palette) {
  Palette.clear();
  const std::uint8_t ver = R.U8();
  if (ver != 0) {
    WriteLog(mtErr, "ReadPalette: Neznámá verze palety");
    return;
  }
  TPalette p(R.Count(R.U16(), 8, "barvy palety"));
  for (auto& e : p) {
    e.Color = R.U32();
    e.Name = R.Ansi(R.I32());
  }
  Palette = std::move(p);
}

namespace {
template <class F>
void ReadFromStream(const Ref<IStream>& Stream, F Read) {
  std::vector<std::uint8_t> buffer;
  std::int64_t start = 0;
  TGrfReader r = IStreamBytes(Stream, buffer, false, start);
  Read(r);
  if (Stream) Stream->Seek(start + static_cast<std::int64_t>(r.Pos()), 0, nullptr);
}
}  // namespace

void WritePileFileInfo(const Ref<IStream>& Stream, const TPileFileGlobalInfo& Info) {
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  WritePileFileInfo(w, Info);
  IStreamWriteBytes(Stream, out);
}

void ReadPileFileInfo(const Ref<IStream>& Stream, TPileFileGlobalInfo& Info) {
  ReadFromStream(Stream, [&](TGrfReader& R) { ReadPileFileInfo(R, Info); });
}

void WritePalette(const Ref<IStream>& Stream, const TPalette& Palette) {
  std::vector<std::uint8_t> out;
  TGrfWriter w(out);
  WritePalette(w, Palette);
  IStreamWriteBytes(Stream, out);
}

void ReadPalette(const Ref<IStream>& Stream, TPalette& Palette) {
  ReadFromStream(Stream, [&](TGrfReader& R) { ReadPalette(R, Palette); });
}

}  // namespace korvi
