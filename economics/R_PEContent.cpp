#include "economics/R_PEContent.h"

#include "rtl/SysUtils.h"

namespace korvi {

std::string PEContentColumn(const std::string& Content, std::size_t Index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < Index; ++i) {
    const std::size_t semi = Content.find(';', start);
    if (semi == std::string::npos) return {};
    start = semi + 1;
  }
  const std::size_t end = Content.find(';', start);
  return Content.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string PEContentAfterFirst(const std::string& Content) {
  const std::size_t semi = Content.find(';');
  return semi == std::string::npos ? std::string() : Content.substr(semi + 1);
}

std::string PECodeComboText(const std::string& List, const std::string& C) {
  const auto col = [&C](std::size_t I) { return PEContentColumn(C, I); };
  const auto code = [&C] { return Trim(PEContentColumn(C, 0)); };
  if (List == "KodPohybu") return code() + " - " + col(3);
  if (List == "TypDokl") return code() + " - " + col(1);
  if (List == "DruhMaj") return code() + " - " + col(2);
  if (List == "SkupMaj") return code() + " - " + PEContentAfterFirst(C);
  if (List == "CzCC") return col(0) + " - " + col(2);
  if (List == "EvidStred") return col(1) + " - " + col(2);
  if (List == "TypOdpisu") return col(0) + " - " + col(2);
  return {};
}

}  // namespace korvi
