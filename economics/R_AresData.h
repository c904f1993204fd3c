#pragma once
// The business-register lookup: one query by identification number or by a part of the business
// name, sent as an HTTP GET to the register's query service, and the subjects of its XML answer.
// The service's address is a setting (empty: no lookup); values are percent-encoded, the answer
// has a time-out and a size cap, and an https address has its certificate verified.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Common.h"

namespace korvi {

enum tAresFind : std::uint8_t { afICO, afNAME };

struct tSubData {
  TDateTime DatumVzniku = 0;
  std::uint16_t PravniForma = 0;
  std::string ICO, ObchodniNazev, Okres, Obec, CastObce, MestCast, Ulice, CisloDomovni, CisloOrient, PSC;
  bool Insolvence = false;

  void Null() { *this = tSubData{}; }
  std::string PopisPravniFormy() const;
  // "Dlouhá 12/3, Brno - Židenice 11000".
  std::string Adresa() const;
};
using TAresSubjects = std::vector<tSubData>;

// The text of a legal-form code; empty for a code not in the table.
std::string AresLegalFormText(int Code);

// Reads an answer of the service into Subjects; false with the error text. (The HTTP part of
// Execute ends here; it stands alone for the tests and the fuzz target.)
bool AresReadAnswer(const std::string& Xml, TAresSubjects& Subjects, std::string& Error);

class tAresData {
public:
  // Address of the service: scheme and host, in front of the path.
  explicit tAresData(std::string ServiceAddress = {}, std::string ProxyServer = {}, int ProxyPort = 0);

  bool Execute(const std::string& Value, tAresFind Kind);

  const std::string& ErrStr() const { return FErrStr; }
  int Count() const { return static_cast<int>(FSubjects.size()); }
  const TAresSubjects& Subjects() const { return FSubjects; }
  const std::string& XmlData() const { return FXmlData; }
  // The request templates: the address, "/cgi-bin/ares/darv_std.cgi?" and the query with "%s".
  std::string UrlICO, UrlName;
  // The answer's limits.
  int TimeoutMs = 20000;
  std::int64_t MaxBytes = 8 * 1024 * 1024;
  // The address of the last request sent (empty when none was sent).
  const std::string& LastUrl() const { return FLastUrl; }

  std::string GetICO(std::uint8_t Index) const { return At(Index).ICO; }
  std::string GetObchodniNazev(std::uint8_t Index) const { return At(Index).ObchodniNazev; }
  std::string GetUlice(std::uint8_t Index) const { return At(Index).Ulice; }
  std::string GetPSC(std::uint8_t Index) const { return At(Index).PSC; }
  std::string GetObec(std::uint8_t Index) const { return At(Index).Obec; }
  std::string GetCastObce(std::uint8_t Index) const { return At(Index).CastObce; }
  std::string GetMestCast(std::uint8_t Index) const { return At(Index).MestCast; }
  std::string GetCisloDomovni(std::uint8_t Index) const { return At(Index).CisloDomovni; }
  std::string GetOrient(std::uint8_t Index) const { return At(Index).CisloOrient; }
  std::string GetOkres(std::uint8_t Index) const { return At(Index).Okres; }
  TDateTime GetDatumVzniku(std::uint8_t Index) const { return At(Index).DatumVzniku; }
  std::uint16_t GetKodPravniFormy(std::uint8_t Index) const { return At(Index).PravniForma; }
  bool GetInsolvence(std::uint8_t Index) const { return At(Index).Insolvence; }
  tSubData GetSubject(std::uint8_t Index) const { return At(Index); }
  static std::string GetPopisPravniFormy(int Code) { return AresLegalFormText(Code); }

private:
  const tSubData& At(std::uint8_t Index) const;
  std::string FProxy;
  std::string FErrStr, FXmlData, FLastUrl;
  TAresSubjects FSubjects;
};

}  // namespace korvi
