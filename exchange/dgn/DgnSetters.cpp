#include "exchange/dgn/DgnSetters.h"

#include <algorithm>
#include <cstring>

#include "rtl/CodePage.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

void FullRange(tDgnRange& R, std::int32_t zLow, std::int32_t zHigh) {
  InitRangeFull(R, true);
  R.zLow = zLow;
  R.zHigh = zHigh;
}

// The first Count characters of a UTF-8 text.
std::string Utf8Left(std::string_view S, std::size_t Count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < Count && pos < S.size(); ++n) Utf8Next(S, pos);
  return std::string(S.substr(0, pos));
}

std::string ZeroEnded(const std::uint8_t* Bytes, std::size_t Size) {
  std::size_t n = 0;
  while (n < Size && Bytes[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(Bytes), n);
}

}  // namespace

// --- control block -----------------------------------------------------------------------------

void tTcb::Create(const tElementHdr& Hdr, tDgnSettings* Settings, const tDgnData& Data) {
  tDgnElement::Create(Hdr, Settings, Data);
  // Offsets in the element; the data start behind its 28-byte header.
  int pos = 1108 - DgnElementHdrSize;
  tDgnUnits u;
  u.MasterPerDesign = static_cast<std::uint32_t>(ReadDgnLong(Data, pos));
  u.SubPerMaster = static_cast<std::uint32_t>(ReadDgnLong(Data, pos));
  u.UorPerSub = static_cast<std::uint32_t>(ReadDgnLong(Data, pos));
  pos = 1120 - DgnElementHdrSize;
  u.NameOfMaster = ReadDgnChars(Data, pos, 2);
  u.NameOfSub = ReadDgnChars(Data, pos, 2);
  pos = 1240 - DgnElementHdrSize;
  tDgnDoublePoint3d o;
  o.X = ReadDgnDouble(Data, pos);
  o.Y = ReadDgnDouble(Data, pos);
  o.Z = ReadDgnDouble(Data, pos);
  if (u.UorPerSub != 0 && Settings) {
    Settings->PutUnits(u);
    Settings->SetGlobalOrigin(o);
  }
}

bool tTcb::SaveToFile(std::string& Error, const tSaveDgnData&) {
  Error = "Chyba při zápisu";
  return false;
}

// --- application header ------------------------------------------------------------------------

tDgnHeader::tDgnHeader() {
  fElementHdr.Kind = 66;
  fElementHdr.Level = 10;
}

std::string tDgnHeader::FetchSubDirDb() const {
  const std::string s = ZeroEnded(StartAppCmd.data(), StartAppCmd.size());
  return Cp1250ToUtf8(s.substr(0, 12));
}

void tDgnHeader::PutSubDirDb(const std::string& Value) {
  if (Value.empty()) {
    StartAppCmd.fill(0);
    return;
  }
  const std::string s = Utf8ToCp1250(Value).substr(0, 12);
  std::memcpy(StartAppCmd.data(), s.data(), s.size());
}

bool tDgnHeader::SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) {
  Error = "Chyba při zápisu";
  if (!aSaveData) {
    Error = "Nenalezena metoda SaveData";
    return false;
  }
  fElementHdr.Level = 10;
  fElementHdr.Kind = 66;
  fElementHdr.Words = 254;
  FullRange(fElementHdr.Range, 0, 0);
  tDgnBytes b;
  b.Zeros(DgnElementHdrSize);
  EncodeElementHdr(fElementHdr, b.Data.data());
  b.Word(0).Word(240).Word(0).Word(0);
  b.Raw(StartAppCmd.data(), 256).Raw(Reserved.data(), 220);
  return MakeSaveData(b.Data, aSaveData);
}

// --- colour table ------------------------------------------------------------------------------

tDgnColorPalette::tDgnColorPalette() {
  fElementHdr.Kind = 5;
  fElementHdr.Level = 1;
}

void tDgnColorPalette::Create(const tElementHdr& Hdr, tDgnSettings* Settings, const tDgnData& Data) {
  tDgnElement::Create(Hdr, Settings, Data);
  int pos = DgnDisplayHdrSize;
  ReadDgnWord(Data, pos);
  const tDgnData rgb = ReadDgnBytes(Data, pos, 768);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) FDGNPalette[i / 3] = {rgb[i], rgb[i + 1], rgb[i + 2]};
}

TPalette tDgnColorPalette::ConvertNonVisual() const {
  auto argb = [](const tDGNColor& c) {
    return 0xFF000000u | (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue;
  };
  TPalette p(256);
  for (int i = 1; i <= 255; ++i) p[i - 1].Color = argb(FDGNPalette[i]);
  p[255].Color = argb(FDGNPalette[0]);
  return p;
}

bool tDgnColorPalette::LoadGrfObject(const TPalette& Palette) {
  auto rgb = [](std::uint32_t c) {
    return tDGNColor{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
  };
  FDGNPalette.fill({});
  FDGNPalette[0] = rgb(FBackgroundColor);
  const std::size_t n = std::min<std::size_t>(Palette.size(), 255);
  for (std::size_t i = 0; i < n; ++i) FDGNPalette[i + 1] = rgb(Palette[i].Color);
  return true;
}

bool tDgnColorPalette::SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) {
  Error = "Chyba při zápisu";
  if (!aSaveData) {
    Error = "Nenalezena metoda SaveData";
    return false;
  }
  fElementHdr.Level = 1;
  fElementHdr.Kind = 5;
  fElementHdr.Words = 434;
  FullRange(fElementHdr.Range, 0, -1);
  tDgnBytes b;
  b.Zeros(DgnElementHdrSize);
  EncodeElementHdr(fElementHdr, b.Data.data());
  b.Word(0).Word(420).Word(0x0400).Word(0x0100);
  b.Word(0);
  for (const auto& c : FDGNPalette) b.Byte(c.Red).Byte(c.Green).Byte(c.Blue);
  b.Zeros(66);
  return MakeSaveData(b.Data, aSaveData);
}

// --- level names -------------------------------------------------------------------------------

tDgnLevelName::tDgnLevelName() {
  fElementHdr.Kind = 66;
  fElementHdr.Level = 6;
}

void tDgnLevelName::Create(const tElementHdr& Hdr, tDgnSettings* Settings, const tDgnData& Data) {
  tDgnElement::Create(Hdr, Settings, Data);
  int pos = DgnDisplayHdrSize;
  tDgnData raw = ReadDgnBytes(Data, pos, LevelNameBodySize);
  raw.resize(LevelNameBodySize, 0);
  int p = 0;
  fBody.unknown = ReadDgnWord(raw, p);
  fBody.typ = ReadDgnWord(raw, p);
  fBody.lvcount = ReadDgnWord(raw, p);
  for (auto& l : fBody.levels) {
    l.Number = ReadDgnWord(raw, p);
    std::memcpy(l.Name.data(), raw.data() + p, l.Name.size());
    p += static_cast<int>(l.Name.size());
    std::memcpy(l.Comment.data(), raw.data() + p, l.Comment.size());
    p += static_cast<int>(l.Comment.size());
    l.GroupNumber = ReadDgnWord(raw, p);
  }
}

tGrfLevelRecs tDgnLevelName::ConvertNonVisual() const {
  tGrfLevelRecs r;
  if (fBody.typ == 1 || fBody.lvcount == 0) return r;
  const int n = std::min<int>(fBody.lvcount, 8);
  for (int i = 0; i < n; ++i) {
    const auto& l = fBody.levels[i];
    const std::string name = Cp1250ToUtf8(ZeroEnded(l.Name.data(), l.Name.size()));
    if (l.Number >= 1 && l.Number <= 63 &&
        std::none_of(r.begin(), r.end(), [&](const tGrfLevelRec& x) { return x.Number == l.Number; }))
      r.push_back({l.Number, name});
  }
  return r;
}

bool tDgnLevelName::LoadGrfObject(const tGrfLevelRecs& Levels) {
  GrfLevels = Levels;
  return !GrfLevels.empty();
}

bool tDgnLevelName::AddLevel(std::uint16_t Number, const std::string& Name) {
  if (Number < 1 || Number > 63) return false;
  for (const auto& l : GrfLevels)
    if (l.Number == Number) return false;
  GrfLevels.push_back({Number, Name});
  return true;
}

bool tDgnLevelName::SaveToFile(std::string& Error, const tSaveDgnData& aSaveData) {
  if (GrfLevels.empty()) return true;
  Error = "Chyba při zápisu";
  bool result = true;
  for (std::size_t first = 0; first < GrfLevels.size(); first += 8) {
    fBody = {};
    const std::size_t n = std::min<std::size_t>(8, GrfLevels.size() - first);
    fBody.lvcount = static_cast<std::uint16_t>(n);
    fBody.typ = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const auto& rec = GrfLevels[first + k];
      auto& l = fBody.levels[k];
      l.Number = rec.Number;
      const std::string name = Utf8ToCp1250(Utf8Left(rec.Name, 32));
      const std::string comment = Utf8ToCp1250(Utf8Left(rec.Name, 64));
      std::memcpy(l.Name.data(), name.data(), std::min(name.size(), std::size_t{32}));
      std::memcpy(l.Comment.data(), comment.data(), std::min(comment.size(), std::size_t{64}));
    }
    std::string e;
    result = SaveToFileInternal(e, aSaveData);
    if (!result) Error = e;
  }
  return result;
}

bool tDgnLevelName::SaveToFileInternal(std::string& Error, const tSaveDgnData& aSaveData) {
  Error = "Chyba při zápisu";
  if (!aSaveData) {
    Error = "Nenalezena metoda SaveData";
    return false;
  }
  fElementHdr.Level = 6;
  fElementHdr.Kind = 66;
  fElementHdr.Words = 435;
  FullRange(fElementHdr.Range, 0, -1);
  tDgnBytes b;
  b.Zeros(DgnElementHdrSize);
  EncodeElementHdr(fElementHdr, b.Data.data());
  b.Word(0).Word(421).Word(0).Word(0);
  b.Word(fBody.unknown).Word(fBody.typ).Word(fBody.lvcount);
  for (const auto& l : fBody.levels)
    b.Word(l.Number).Raw(l.Name.data(), static_cast<int>(l.Name.size())).Raw(l.Comment.data(), static_cast<int>(l.Comment.size())).Word(l.GroupNumber);
  return MakeSaveData(b.Data, aSaveData);
}

// --- palette and lists -------------------------------------------------------------------------

void SetStandardDgnPalette(TPalette& Palette) {
  auto c = [](int r, int g, int b) {
    return 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
  };
  Palette.assign(255, TPaletteRec{});
  const std::uint32_t first[15] = {c(255, 255, 255), c(0, 0, 255),    c(0, 255, 0),     c(255, 0, 0),
                                   c(255, 255, 0),   c(255, 0, 255),  c(255, 127, 0),   c(0, 255, 255),
                                   c(64, 64, 64),    c(192, 192, 192), c(254, 0, 96),   c(160, 224, 0),
                                   c(0, 254, 160),   c(128, 0, 160),  c(176, 176, 176)};
  for (int i = 0; i < 15; ++i) Palette[i].Color = first[i];
  for (int i = 0; i <= 14; ++i) {
    const int b = 240 - 15 * i;
    const int k = 122 - 5 * i;
    const std::uint32_t group[8] = {c(0, b, b), c(b, b, b), c(0, 0, b), c(0, b, 0),
                                    c(b, 0, 0), c(b, b, 0), c(b, 0, b), c(b, k, 0)};
    for (int j = 0; j < 8; ++j) {
      Palette[15 + 16 * i + j].Color = group[j];
      if (23 + 16 * i + j < 255) Palette[23 + 16 * i + j].Color = group[j];
    }
  }
}

int LevelLinkIndexOfDgnLevel(const TLevelLinks& Links, std::uint16_t DgnLevel) {
  for (std::size_t i = 0; i < Links.size(); ++i)
    if (Links[i].DGNLevelNumber == DgnLevel) return static_cast<int>(i);
  return -1;
}

void GrfLevelAddUnique(const tGrfLevelRec& Rec, tGrfLevelRecs& Recs) {
  for (const auto& r : Recs)
    if (r.Number == Rec.Number) return;
  Recs.push_back(Rec);
}

void LinkTableAddUnique(const TLinkRow& Row, tLinkTable& Table) {
  for (const auto& r : Table)
    if (r.Name == Row.Name) return;
  Table.push_back(Row);
}

std::string MakeDbfTableName(const std::string& Name, int Number) {
  std::string r = Name;
  if (Utf8Length(Name) > 10) r = Utf8Left(Name, 8) + Format("%.2d", Number);
  return AnsiUpperCase(r);
}

}  // namespace korvi
