#include "greenery/maintenance/T_SestEvUdr.h"

namespace korvi {

namespace {

int MonthOf(int Code) { return Code / 10; }
int DecadeOf(int Code) { return Code % 10; }

// A code whose month and decade are both set (the calendar needs nothing more of a term).
bool HasParts(int Code) { return MonthOf(Code) != 0 && DecadeOf(Code) != 0; }

// The cell of a decade code, -1 outside the year.
int CellOf(int Code) {
  const int m = MonthOf(Code), d = DecadeOf(Code);
  if (m < 1 || m > 12 || d < 1 || d > 3) return -1;
  return (m - 1) * 3 + (d - 1);
}

}  // namespace

std::string SEUVolbyBytes(const TSEUVolby& V) {
  std::string b(5, '\0');
  b[0] = static_cast<char>(V.Stavy);
  b[1] = static_cast<char>(V.TerminOd & 0xFF);
  b[2] = static_cast<char>(V.TerminOd >> 8);
  b[3] = static_cast<char>(V.TerminDo & 0xFF);
  b[4] = static_cast<char>(V.TerminDo >> 8);
  return b;
}

bool SEUVolbyFromBytes(std::string_view B, TSEUVolby& V) {
  V = TSEUVolby{};
  if (B.size() != 5) return false;
  const auto u = [&](std::size_t i) { return static_cast<std::uint8_t>(B[i]); };
  V.Stavy = u(0);
  V.TerminOd = static_cast<std::uint16_t>(u(1) | (u(2) << 8));
  V.TerminDo = static_cast<std::uint16_t>(u(3) | (u(4) << 8));
  return true;
}

std::string SEUPodminky(const TSEUVolby& V) {
  std::string t;
  if (V.Stavy & SEUJenProvedene) t = "Jen provedené";
  if (V.Stavy & SEUFiltrTerminu) {
    if (!t.empty()) t += " / ";
    t += "Termíny: " + std::to_string(V.TerminOd / 10) + "/" + std::to_string(V.TerminOd % 10) + " - " +
         std::to_string(V.TerminDo / 10) + "/" + std::to_string(V.TerminDo % 10);
  }
  if (V.Stavy & SEUJenVybrane) {
    if (!t.empty()) t += " / ";
    t += "Jen vybrané objekty";
  }
  return t;
}

std::string SEUDekadaFieldName(int Cell) {
  return "DEK_" + std::to_string(Cell / 3 + 1) + std::to_string(Cell % 3 + 1);
}

bool SEUTermUsed(const TTerminRec& T, const TSEUVolby& V) {
  if ((V.Stavy & SEUJenProvedene) && T.Stav == 0) return false;
  if ((V.Stavy & SEUFiltrTerminu) && (T.DekadaKonec < V.TerminOd || T.DekadaKonec > V.TerminDo)) return false;
  return true;
}

bool SEUTermTest(const TTerminyArr& Terms, const TSEUVolby& V, std::uint16_t& Cetnost) {
  if (!(V.Stavy & (SEUJenProvedene | SEUFiltrTerminu))) return true;
  std::uint16_t n = 0;
  for (const TTerminRec& t : Terms)
    if (SEUTermUsed(t, V) && n < 0xFFFF) ++n;
  Cetnost = n;
  return n > 0;
}

TSEUDekady SEUDekady(const TTerminyArr& Terms, const TSEUVolby& V) {
  TSEUDekady cells{};
  for (const TTerminRec& t : Terms) {
    if (!SEUTermUsed(t, V)) continue;
    const int a = t.DekadaPocatek, b = t.DekadaKonec;
    if (!HasParts(a) || !HasParts(b)) continue;
    const std::uint8_t mark = t.Stav != 0 ? 2 : 1;
    for (int code : {a, b})
      if (const int c = CellOf(code); c >= 0) cells[c] = mark;
    for (int i = MonthOf(a); i <= MonthOf(b) && i <= 12; ++i)
      for (int j = 1; j <= 3; ++j) {
        const int code = 10 * i + j;
        if (code >= a && code <= b)
          if (const int c = CellOf(code); c >= 0) cells[c] = mark;
      }
  }
  return cells;
}

std::uint8_t SEULayerKind(std::uint16_t L) {
  switch (L) {
    case 10: case 20: case 40: case 60: case 61: case 62: case 70: case 73: case 80: case 90: case 111: case 112:
    case 113: case 114: case 117: case 118: case 125: case 130: case 141: case 142: case 161:
      return 3;
    case 115: case 116: case 140: case 150:
      return 2;
    case 30: case 50: case 100: case 122: case 123: case 124: case 126:
      return 1;
    default:
      return 0;
  }
}

bool SEUMeasuredLayer(std::uint16_t L) {
  switch (L) {
    case 10: case 20: case 40: case 60: case 61: case 62: case 70: case 73: case 80: case 90: case 111: case 112:
    case 113: case 114: case 115: case 116: case 117: case 118: case 125: case 130: case 140: case 141: case 142:
    case 150: case 161:
      return true;
    default:
      return false;
  }
}

TWCE_CountUnitsMeasure SEUCountUnits(std::uint16_t Level, bool SlopeUsed, std::int32_t Count, double Measure,
                                     const TWCE_CountUnitsMeasure& S) {
  if (!SEUMeasuredLayer(Level)) return {static_cast<double>(Count), 0, 0};
  // No object with slope-class quantities leaves the sums at zero: the measure stands then, or a
  // maintained lawn would be reported as nothing to maintain and priced at nothing.
  const double sum = S[0] + S[1] + S[2];
  if (SlopeUsed && sum > 0 && sum <= 1.1 * Measure) return S;
  return {Measure, 0, 0};
}

double SEUTotalPrice(const TWCE_SpecifPriceRec& P, bool SlopeLevel, const TWCE_CountUnitsMeasure& C,
                     std::uint16_t Cetnost) {
  const auto& p = P.Price;
  if (P.PriceBySlope) return (p[0] * C[0] + p[1] * C[1] + p[2] * C[2]) * Cetnost;
  if (SlopeLevel) return (C[0] + C[1] + C[2]) * p[0] * Cetnost;
  return p[0] * C[0] * Cetnost;
}

}  // namespace korvi
