#include "exchange/dgn/DgnWrite.h"

#include <filesystem>
#include <limits>

#include "rtl/Format.h"
#include "ui/R_Msg.h"

namespace korvi {

tDgnWriter::tDgnWriter(const std::string& FileName)
    : tDGNFile(FileName), FProjection(new TMapProjection(100, 100)), FDgnSettings(std::make_unique<tDgnSettings>()) {
  SetScale(1000);
  if (!CreateFile()) {
    const std::filesystem::path p(FileName);
    throw EMsg("<B>Nepodařilo se otevřít %s ...</B><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I><BR>Popis chyby: <I>%s</I>",
               TVarRecs{std::string("DGN"), p.parent_path().string(), p.filename().string(), std::string("--")});
  }
}

tDgnWriter::~tDgnWriter() = default;

bool tDgnWriter::WriteFileHdr(std::string& Error) {
  Error.clear();
  if (!WriteBinHdr(deuM)) {
    Error = "Chyba při zápisu";
    return false;
  }
  FIdEntity = 0;
  tDgnHeader h;
  h.PutSubDirDb(SubDirDb.substr(0, 255));
  if (!h.SaveToFile(Error, [this](const tDgnData& D, std::int32_t P) { return SaveData(D, P); })) return false;
  FDgnSettings->SetCoordKind(CoordKind);
  FDgnSettings->SetHeightKoefTxt(HeightKoefTxt);
  FDgnSettings->SetWidthKoefTxt(WidthKoefTxt);
  FDgnSettings->SetMoveYKoefTxt(MoveYKoefTxt);
  FDgnSettings->SetMoveXKoefTxt(MoveXKoefTxt);
  // The seed's units: a unit of resolution is a millimetre.
  FDgnSettings->SetUnitsMultipilier(0.001);
  Error.clear();
  return true;
}

bool tDgnWriter::WritePalette(const TPalette& Palette, std::uint32_t BackgroundColor, std::string& Error) {
  Error.clear();
  FDgnPalette = Palette;
  if (FDgnPalette.size() >= 256) FDgnPalette.resize(255);
  tDgnColorPalette p;
  p.PutBackgroundColor(BackgroundColor);
  if (!p.LoadGrfObject(FDgnPalette)) return false;
  return p.SaveToFile(Error, [this](const tDgnData& D, std::int32_t P) { return SaveData(D, P); });
}

bool tDgnWriter::WriteLevels(std::string& Error) {
  Error.clear();
  tDgnLevelName l;
  for (const auto& link : LevelLinks) l.AddLevel(link.DGNLevelNumber, link.GrfLevel.Name);
  return l.SaveToFile(Error, [this](const tDgnData& D, std::int32_t P) { return SaveData(D, P); });
}

bool tDgnWriter::WriteElement(tDgnElement& Element, std::string& Error) {
  Error.clear();
  if (!Element.Settings()) Element.SetSettings(FDgnSettings.get());
  if (auto* d = dynamic_cast<tDgnDisplayElement*>(&Element)) {
    d->SetGetDgnPosition([this] { return GetDgnPos(); });
    d->SetSetDgnPosition([this](std::int32_t P) { SetDgnPos(P); });
  }
  // The element's text stays "Chyba při zápisu" also when it succeeds: only a failure keeps it.
  const bool ok = Element.SaveToFile(Error, [this](const tDgnData& D, std::int32_t P) { return SaveData(D, P); });
  if (ok) Error.clear();
  return ok;
}

bool tDgnWriter::SaveData(const tDgnData& Data, std::int32_t Position) {
  if (Position == -1) return WriteData(Data.data(), Data.size());
  return WriteData(Data.data(), Data.size(), Position);
}

std::int32_t tDgnWriter::GetDgnPos() const {
  const std::int64_t p = GetFilePosition();
  // Element positions are 32-bit: a file past 2 GiB cannot be addressed by them.
  if (p > std::numeric_limits<std::int32_t>::max()) throw EDgnError("Soubor DGN je příliš velký");
  return static_cast<std::int32_t>(p);
}

void tDgnWriter::SetDgnPos(std::int32_t Position) { SetPosition(Position); }

std::uint8_t tDgnWriter::DgnLevel(std::uint16_t GrfLevel) const {
  for (const auto& l : LevelLinks)
    if (l.GrfLevel.Number == GrfLevel) return l.DGNLevelNumber != 0 ? static_cast<std::uint8_t>(l.DGNLevelNumber) : 1;
  return 1;
}

std::uint8_t tDgnWriter::DgnColor(int PaletteIndex, const TPalette& DrawPalette) const {
  std::uint32_t c = 0xFF000000u;
  if (PaletteIndex >= 0 && PaletteIndex < static_cast<int>(DrawPalette.size())) c = DrawPalette[PaletteIndex].Color;
  return static_cast<std::uint8_t>(NearestPaletteIndex(FDgnPalette, c));
}

int NearestPaletteIndex(const TPalette& Palette, std::uint32_t Color) {
  int best = 0;
  long long bestD = std::numeric_limits<long long>::max();
  for (std::size_t i = 0; i < Palette.size(); ++i) {
    const std::uint32_t p = Palette[i].Color;
    const long long dr = static_cast<long long>((p >> 16) & 0xFF) - ((Color >> 16) & 0xFF);
    const long long dg = static_cast<long long>((p >> 8) & 0xFF) - ((Color >> 8) & 0xFF);
    const long long db = static_cast<long long>(p & 0xFF) - (Color & 0xFF);
    const long long d = dr * dr + dg * dg + db * db;
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

}  // namespace korvi
