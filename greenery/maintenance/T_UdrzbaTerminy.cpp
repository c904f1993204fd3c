#include "greenery/maintenance/T_UdrzbaTerminy.h"

#include <cctype>

namespace korvi {

namespace {

constexpr std::size_t HeadSize = 6;
constexpr std::size_t TermSize = 5;

std::uint16_t Word(std::string_view D, std::size_t At) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(D[At]) | static_cast<std::uint8_t>(D[At + 1]) << 8);
}

std::uint32_t Cardinal(std::string_view D, std::size_t At) {
  return static_cast<std::uint32_t>(Word(D, At)) | static_cast<std::uint32_t>(Word(D, At + 2)) << 16;
}

void PutWord(std::string& S, std::uint16_t V) {
  S.push_back(static_cast<char>(V & 0xFF));
  S.push_back(static_cast<char>(V >> 8));
}

}  // namespace

bool IsDekada(int Value) {
  const int month = Value / 10;
  const int decade = Value % 10;
  return Value > 0 && month >= 1 && month <= 12 && decade >= 1 && decade <= 3;
}

TTerminyForm NactiTerminy(std::string_view Data, TTerminyArr& Terminy) {
  Terminy.clear();
  if (Data.empty()) return tfNone;
  if (Data.size() < 2 || Word(Data, 0) != 1) return tfUnknown;
  if (Data.size() < HeadSize) return tfUnknown;
  const std::uint32_t count = Cardinal(Data, 2);
  if (count == 0) return tfNone;
  // The count is bounded by what the bytes left can hold.
  if (count > (Data.size() - HeadSize) / TermSize) return tfUnknown;
  Terminy.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = HeadSize + i * TermSize;
    Terminy.push_back(TTerminRec{Word(Data, at), Word(Data, at + 2), static_cast<std::uint8_t>(Data[at + 4])});
  }
  return tfTerms;
}

TTerminyArr NactiTerminy(std::string_view Data) {
  TTerminyArr terms;
  NactiTerminy(Data, terms);
  return terms;
}

std::string ZapisTerminy(const TTerminyArr& Terminy) {
  std::string s;
  if (Terminy.empty()) return s;
  s.reserve(HeadSize + TermSize * Terminy.size());
  PutWord(s, 1);
  const auto count = static_cast<std::uint32_t>(Terminy.size());
  PutWord(s, static_cast<std::uint16_t>(count & 0xFFFF));
  PutWord(s, static_cast<std::uint16_t>(count >> 16));
  for (const TTerminRec& t : Terminy) {
    PutWord(s, t.DekadaPocatek);
    PutWord(s, t.DekadaKonec);
    s.push_back(static_cast<char>(t.Stav));
  }
  return s;
}

TDekadyEvUdrzby ZpracovaniTerminu(const TTerminyArr& Terminy) {
  TDekadyEvUdrzby d{};
  for (const TTerminRec& t : Terminy) {
    if (!IsDekada(t.DekadaPocatek) || !IsDekada(t.DekadaKonec)) continue;
    const std::uint8_t v = t.Stav != 0 ? 2 : 1;
    d[t.DekadaPocatek / 10][t.DekadaPocatek % 10] = v;
    d[t.DekadaKonec / 10][t.DekadaKonec % 10] = v;
    for (int i = t.DekadaPocatek / 10; i <= t.DekadaKonec / 10; ++i)
      for (int j = 1; j <= 3; ++j) {
        const int dek = 10 * i + j;
        if (dek >= t.DekadaPocatek && dek <= t.DekadaKonec) d[i][j] = v;
      }
  }
  return d;
}

int DekadaOfFieldName(std::string_view FieldName) {
  if (FieldName.size() < 5 || FieldName.size() > 7) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(FieldName[i])) != "DEK"[i]) return 0;
  if (FieldName[3] != '_') return 0;
  int h = 0;
  for (char c : FieldName.substr(4)) {
    if (c < '0' || c > '9') return 0;
    h = h * 10 + (c - '0');
  }
  return h > 10 && IsDekada(h) ? h : 0;
}

std::string UdrzbaOpKeyText(std::int32_t Id, std::int32_t Order) {
  return std::to_string(Id) + "/" + std::to_string(Order);
}

}  // namespace korvi
