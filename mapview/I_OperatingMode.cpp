#include "mapview/I_OperatingMode.h"

#include <array>

namespace korvi {

namespace {

constexpr std::array<const char*, OperatingModeCount> ModeNames{
    "žádný", "Výběr", "Lupa", "Posun výřezu", "Natočení výřezu", "Zvětšení / zmenšení výřezu",
    "Naklopení výřezu do prostoru", "Měření", "Identifikace", "Editace bodu", "Editace čáry",
    "Editace plochy", "Editace textu", "Editace oblouku", "Editace elipsy", "Editace kóty",
    "Editace obrázku", "Editace skupiny", "Tvorba ekvidistanty", "Následování kresby",
    "Konstrukce průniku", "Interpolace", "Přenos atributů", "Geodetické funkce", "Tisk",
    "Mapový výřez", "Grafická transformace", "Zarovnat, rozmístit", "Připojení k uliční síti",
    "Připojení k adrese", "Připojení k silniční síti", "Připojení k světelným zařízením",
    "Umístění textové popisky", "Video", "Testování průniků", "Tvorba podle uliční sítě",
    "Street View", "Panorama", "Spojení s prvkem", "Rozdělení objektu", "Obsah chráničky",
    "Monitorování aktuální situace", "Připojení úseku ÚDI k uliční síti",
    "Vyhodnocování kolizí akce", "Vlečný oblouk", "Vlečná křivka", "Rozhledový na křižovatce",
    "Rozhled na sjezdu", "Rozhledový v oblouku", "Výběr plochy", "Grafické aplikování databáze",
    "Tvorba korektní parcely", "Volba souřadnice"};

constexpr std::array<const char*, 8> SnapCaptions{"neznámý",       "kliknutím",  "na mřížku",
                                                  "přesné zadání", "GPS pozice", "GPS zadání",
                                                  "Geodetická funkce", "Senzor pozice"};

}  // namespace

const char* OperatingModeName(TOperatingModeType Mode) {
  return Mode < ModeNames.size() ? ModeNames[Mode] : "";
}

const char* SnapTypeCaption(TSnapType Type) {
  return Type < SnapCaptions.size() ? SnapCaptions[Type] : "";
}

}  // namespace korvi
