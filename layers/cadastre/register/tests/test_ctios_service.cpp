// The person-data service client against a loopback HTTPS server that replays the office's
// answers (owners found, an unknown id, an error code, a login fault, no XML, a long list), our
// request checked by xmllint, refusals of an untrusted or wrongly named certificate and of a
// server that stays silent, the stored account, and the completion of the register's anonymised
// owners in one transaction.

#include <gtest/gtest.h>

#include <regex>

#include "base/I_AscKeyValues.h"
#include "base/R_Conv.h"
#include "layers/cadastre/register/R_CtiOsService.h"
#include "layers/cadastre/register/tests/CtiOsTestServer.h"
#include "layers/cadastre/register/tests/RegisterTestKit.h"
#include "rtl/DateTime.h"

namespace korvi {
namespace {

using namespace ctiostest;
using registertest::RunCommand;
using registertest::ToolThere;

const char* const Envelope =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<SOAP-ENV:Header/><SOAP-ENV:Body>"
    "<ns0:CtiOsResponse xmlns:ns0=\"http://localhost/ctios/types/v2.8\" "
    "xmlns:ns1=\"http://localhost/commonTypes/v2.8\" xmlns:ns2=\"http://localhost/baseTypes/v2.8\">"
    "%MESSAGE%%LIST%</ns0:CtiOsResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";

std::string Message(const std::string& Code, const std::string& Level, const std::string& Text) {
  return "<ns0:vysledek><ns1:zprava kod=\"" + Code + "\" ns2:uroven=\"" + Level + "\">" + Text +
         "</ns1:zprava></ns0:vysledek>";
}

std::string Answer(const std::string& MessagePart, const std::string& ListPart) {
  std::string s = Envelope;
  s.replace(s.find("%MESSAGE%"), 9, MessagePart);
  s.replace(s.find("%LIST%"), 6, ListPart);
  return s;
}

// A person as the office describes one; ids starting with "X" are unknown to it.
std::string Person(const std::string& Ident, std::size_t Index) {
  if (Ident.rfind("X", 0) == 0)
    return "<ns0:os><ns0:pOSIdent>" + Ident +
           "</ns0:pOSIdent><ns0:chybaPOSIdent>OPRAVNENY_SUBJEKT_NEEXISTUJE</ns0:chybaPOSIdent></ns0:os>";
  const std::string id = std::to_string(7000 + Index);
  return "<ns0:os><ns0:pOSIdent>" + Ident + "</ns0:pOSIdent><ns0:osId>" + id +
         "</ns0:osId><ns0:osDetail><ns0:stavDat>0</ns0:stavDat>"
         "<ns0:datumVzniku>2010-05-01T08:30:00</ns0:datumVzniku><ns0:priznakKontextu>1</ns0:priznakKontextu>"
         "<ns0:rizeniIdVzniku>555</ns0:rizeniIdVzniku><ns0:opsubType>OFO</ns0:opsubType>"
         "<ns0:charOsType>2</ns0:charOsType><ns0:rodneCislo>7001011234</ns0:rodneCislo>"
         "<ns0:jmeno>Jaroslav</ns0:jmeno><ns0:prijmeni>Dvořák &amp; syn</ns0:prijmeni>"
         "<ns0:prijmeniU>DVORAK</ns0:prijmeniU><ns0:ico>ne-číslo</ns0:ico>"
         "<ns0:cisloDomovni>12</ns0:cisloDomovni><ns0:cisloOrientacni>3a</ns0:cisloOrientacni>"
         "<ns0:nazevUlice>Lipová</ns0:nazevUlice><ns0:castObce>Dolní Ves</ns0:castObce>"
         "<ns0:obec>Zelená Hora</ns0:obec><ns0:psc>12345</ns0:psc><ns0:cpCe>1</ns0:cpCe>"
         "<ns0:neznamyPrvek>x</ns0:neznamyPrvek></ns0:osDetail></ns0:os>";
}

std::vector<std::string> IdentsOf(const std::string& Body) {
  std::vector<std::string> out;
  const std::regex re("<typ:pOSIdent>([^<]*)</typ:pOSIdent>");
  for (auto it = std::sregex_iterator(Body.begin(), Body.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// The office as the tests want it to answer.
enum TMode { moFound, moErrorCode, moLoginFault, moNotXml, moNoList, moEmpty };

TAnswer Office(TMode Mode, const std::string& Body) {
  switch (Mode) {
    case moErrorCode:
      return {200, Answer(Message("102", "CHYBA", "Překročen počet dotazů"), "")};
    case moLoginFault:
      return {500,
              "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
              "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>wsse:FailedAuthentication</faultcode>"
              "<faultstring>Authentication of UsernameToken failed</faultstring></SOAP-ENV:Fault>"
              "</SOAP-ENV:Body></SOAP-ENV:Envelope>"};
    case moNotXml:
      return {502, "<html><body>Služba není dostupná"};
    case moNoList:
      return {200, Answer(Message("0", "INFORMACE", "OK"), "")};
    case moEmpty:
      return {200, ""};
    case moFound:
      break;
  }
  std::string list = "<ns0:osList>";
  const std::vector<std::string> ids = IdentsOf(Body);
  for (std::size_t i = 0; i < ids.size(); ++i) list += Person(ids[i], i);
  list += "</ns0:osList>";
  return {200, Answer(Message("0", "INFORMACE", "Požadavek zpracován"), list)};
}

class CtiOsService : public ::testing::Test {
protected:
  void SetUp() override {
    Certs = TestCerts();
    if (!Certs) GTEST_SKIP() << "openssl cannot make the test's certificates";
  }
  // A server with the test authority's certificate answering in Mode.
  std::unique_ptr<TTlsServer> Serve(TMode Mode, const std::string& Cert = "") {
    auto s = std::make_unique<TTlsServer>(Cert.empty() ? Certs->ServerCert : Cert, Certs->ServerKey,
                                          [Mode](const std::string& Body) { return Office(Mode, Body); });
    EXPECT_NE(s->Port(), 0);
    return s;
  }
  tCtiOsSettings Settings(const TTlsServer& S, int Timeout = 10) const {
    return {S.Address(), Timeout, Certs->CaFile};
  }
  TCertificates* Certs = nullptr;
};

TEST_F(CtiOsService, OwnersFoundAndUnknownIds) {
  auto server = Serve(moFound);
  tWSCtiOS ws("uzivatel", "tajné<heslo>&", Settings(*server));
  std::vector<tOpSub> recs;
  std::string log;
  ASSERT_TRUE(ws.GetOSDetail(tLongIDs{"AB12CD34EF56GH78IJ", "XNEZNAMY0000000001"}, recs, log)) << log;
  ASSERT_EQ(recs.size(), 2u);
  const tOpSub& p = recs[0];
  EXPECT_EQ(p.Id_Zdroj, "AB12CD34EF56GH78IJ");
  EXPECT_EQ(p.Id, "7000");
  EXPECT_EQ(p.Jmeno, "Jaroslav");
  EXPECT_EQ(p.Prijmeni, "Dvořák & syn");
  EXPECT_EQ(p.Prijmeni_U, "DVORAK");
  EXPECT_EQ(p.Rodne_Cislo, "7001011234");
  EXPECT_EQ(p.Datum_Vzniku, EncodeDateTime(2010, 5, 1, 8, 30, 0, 0));
  EXPECT_EQ(p.Priznak_Kontextu, 1);
  EXPECT_EQ(p.Rizeni_ID_Vzniku, "555");
  EXPECT_EQ(p.OpSub_Type, "OFO");
  EXPECT_EQ(p.CharOS_Kod, 2);
  EXPECT_EQ(p.ICO, 0u);  // not a number
  EXPECT_EQ(p.Cislo_domovni, 12);
  EXPECT_EQ(p.Cislo_orientacni, "3a");
  EXPECT_EQ(p.Nazev_ulice, "Lipová");
  EXPECT_EQ(p.Cast_Obce, "Dolní Ves");
  EXPECT_EQ(p.Obec, "Zelená Hora");
  EXPECT_EQ(p.PSC, 12345u);
  EXPECT_EQ(p.CP_CE, 1);
  EXPECT_EQ(recs[1].Id_Zdroj, "XNEZNAMY0000000001");
  EXPECT_EQ(recs[1].Id, "");
  EXPECT_EQ(recs[1].Nazev, "OPRAVNENY_SUBJEKT_NEEXISTUJE");

  // What went out: the endpoint, the action, the account escaped; the diagnostic copy hides the
  // password.
  const std::vector<std::string> bodies = server->Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NE(server->FirstHead().find("POST /ws/ctios/2.8/ctios "), std::string::npos) << server->FirstHead();
  EXPECT_NE(server->FirstHead().find("SOAPAction: \"http://localhost/ctios/ctios\""), std::string::npos);
  EXPECT_NE(bodies[0].find("tajné&lt;heslo&gt;&amp;"), std::string::npos);
  EXPECT_EQ(ws.Request().find("tajné"), std::string::npos);
  EXPECT_NE(ws.Request().find(">***</wsse:Password>"), std::string::npos);
  EXPECT_NE(ws.Response().find("Jaroslav"), std::string::npos);

  tOpSub one;
  ASSERT_TRUE(ws.GetOSDetail("AB12CD34EF56GH78IJ", one, log)) << log;
  EXPECT_EQ(one.Id, "7000");
}

// The request is well-formed XML and carries the profile's clear-text password type, the types
// namespace of the office's host and one pOSIdent per id.
TEST_F(CtiOsService, RequestPassesXmllint) {
  if (!ToolThere("xmllint")) GTEST_SKIP() << "xmllint is missing";
  auto server = Serve(moFound);
  tWSCtiOS ws("jméno\"uživatele", "h&slo", Settings(*server));
  std::vector<tOpSub> recs;
  std::string log;
  ASSERT_TRUE(ws.GetOSDetail(tLongIDs{"A<1>", "B&2", "C\"3"}, recs, log)) << log;
  const std::string file = Certs->Folder + "/request.xml";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    const std::string body = server->Bodies().at(0);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
  }
  bool ok = false;
  RunCommand("xmllint --noout '" + file + "' 2>&1", ok);
  EXPECT_TRUE(ok);
  const auto xpath = [&](const std::string& Expr) {
    bool done = false;
    std::string out = RunCommand("xmllint --xpath '" + Expr + "' '" + file + "' 2>&1", done);
    return done ? Trim(out) : "(" + out + ")";
  };
  EXPECT_EQ(xpath("string(//*[local-name()=\"UsernameToken\"]/*[local-name()=\"Password\"]/@Type)"),
            "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText");
  EXPECT_EQ(xpath("string(//*[local-name()=\"Password\"])"), "h&slo");
  EXPECT_EQ(xpath("string(//*[local-name()=\"Username\"])"), "jméno\"uživatele");
  EXPECT_EQ(xpath("namespace-uri(//*[local-name()=\"Security\"])"),
            "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
  EXPECT_EQ(xpath("namespace-uri(//*[local-name()=\"CtiOsRequest\"])"), "http://localhost/ctios/types/v2.8");
  EXPECT_EQ(xpath("count(//*[local-name()=\"CtiOsRequest\"]/*[local-name()=\"pOSIdent\"])"), "3");
  EXPECT_EQ(xpath("string(//*[local-name()=\"pOSIdent\"][3])"), "C\"3");
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[1].Id_Zdroj, "B&2");
}

// 150 ids go in two requests of 100 and 50, and every one is answered.
TEST_F(CtiOsService, LongListsGoInRequestsOfHundred) {
  auto server = Serve(moFound);
  tWSCtiOS ws("u", "p", Settings(*server));
  tLongIDs ids;
  for (int i = 0; i < 150; ++i) ids.push_back("ANON" + std::to_string(100000000000 + i));
  std::vector<tOpSub> recs;
  std::string log;
  ASSERT_TRUE(ws.GetOSDetail(ids, recs, log)) << log;
  ASSERT_EQ(recs.size(), 150u);
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(recs[i].Id_Zdroj, ids[i]) << i;
  const std::vector<std::string> bodies = server->Bodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(IdentsOf(bodies[0]).size(), 100u);
  EXPECT_EQ(IdentsOf(bodies[1]).size(), 50u);
  EXPECT_EQ(IdentsOf(bodies[1]).front(), ids[100]);
}

// The failures of the office's answers, each with its message, and the account test's reading.
TEST_F(CtiOsService, FailingAnswers) {
  struct TCase {
    TMode Mode;
    const char* Expected;
  };
  const TCase cases[] = {
      {moErrorCode, "Překročen počet dotazů"},
      {moLoginFault, "Authentication of UsernameToken failed"},
      {moNotXml, "Odpověď WS není platné XML"},
      {moNoList, "Chybný formát odpovědi WS"},
      {moEmpty, "Služba nevrátila odpověď"},
  };
  for (const TCase& c : cases) {
    auto server = Serve(c.Mode);
    tWSCtiOS ws("u", "p", Settings(*server));
    std::vector<tOpSub> recs;
    std::string log;
    EXPECT_FALSE(ws.GetOSDetail(tLongIDs{"AB12CD34EF56GH78IJ"}, recs, log)) << c.Expected;
    EXPECT_NE(log.find(c.Expected), std::string::npos) << log;
  }
  // The diagnostic call does not ask for a list: an answer without one is a good login.
  auto ok = Serve(moNoList);
  tWSCtiOS ws("u", "p", Settings(*ok));
  std::string request, response, log;
  EXPECT_TRUE(ws.GetWSComm(tLongIDs{""}, request, response, log)) << log;
  EXPECT_NE(request.find("<typ:pOSIdent></typ:pOSIdent>"), std::string::npos);
  EXPECT_NE(response.find("kod=\"0\""), std::string::npos);
  auto fault = Serve(moLoginFault);
  tWSCtiOS bad("u", "p", Settings(*fault));
  EXPECT_FALSE(bad.GetWSComm(tLongIDs{""}, request, response, log));
  EXPECT_NE(UpperCase(log).find("USERNAMETOKEN"), std::string::npos);

  std::vector<tOpSub> recs;
  EXPECT_FALSE(ws.GetOSDetail(tLongIDs{}, recs, log));
  EXPECT_EQ(log, CtiOsNoIds);
}

// A certificate that the test authority did not sign, one for another host, a silent server and
// a plain HTTP address are all refused with a Czech message, and nothing is read.
TEST_F(CtiOsService, RefusesUntrustedAndSilentServers) {
  std::vector<tOpSub> recs;
  std::string log;
  for (const std::string& cert : {Certs->RogueCert, Certs->WrongHostCert}) {
    auto server = Serve(moFound, cert);
    tWSCtiOS ws("u", "p", Settings(*server));
    EXPECT_FALSE(ws.GetOSDetail(tLongIDs{"AB12CD34EF56GH78IJ"}, recs, log));
    EXPECT_NE(log.find("Certifikát služby ČÚZK není důvěryhodný"), std::string::npos) << log;
    EXPECT_TRUE(server->Bodies().empty());
  }
  TTlsServer silent("", "", nullptr);
  ASSERT_NE(silent.Port(), 0);
  tWSCtiOS ws("u", "p", {silent.Address(), 1, Certs->CaFile});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ws.GetOSDetail(tLongIDs{"AB12CD34EF56GH78IJ"}, recs, log));
  EXPECT_EQ(log, "Služba ČÚZK neodpověděla do 1 s.");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  tWSCtiOS plain("u", "p", {"http://localhost:1", 5, ""});
  EXPECT_FALSE(plain.GetOSDetail(tLongIDs{"AB12CD34EF56GH78IJ"}, recs, log));
  EXPECT_EQ(log, "Adresa služby ČÚZK musí začínat https://.");
}

// The register's anonymised owners completed from the office: subjects, ownership and relations
// re-pointed to the real ids; a write that fails takes back every write before it.
class CtiOsCompletion : public registertest::RegisterFixture {
protected:
  void SetUp() override {
    Certs = TestCerts();
    if (!Certs) GTEST_SKIP() << "openssl cannot make the test's certificates";
    RegisterFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Keys = new TMemoryAscKeyValues("STANICE", "SRV-1");
    SetCurrentAscKeyValues(Ref<IAscKeyValues>(Keys));
    Opsub = OpenIsknTable(btOPSUB, false, true);
    Vla = OpenIsknTable(btVLA, false, true);
    ASSERT_TRUE(Opsub && Vla);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(Opsub->GetRecordSize()), 0);
    Opsub->RecordNull(rec.data());
    Opsub->SetValue(rec.data(), "ID", TjivValue(std::string("7fe2d0c4aa")));
    Opsub->SetValue(rec.data(), "OPSUB_TYPE", TjivValue(std::string("OFO")));
    ASSERT_TRUE(Opsub->RecordAdd(rec.data()));
    Opsub->RecordNull(rec.data());
    std::vector<std::uint8_t> v(static_cast<std::size_t>(Vla->GetRecordSize()), 0);
    for (const auto& [id, owner] : {std::pair<const char*, const char*>{"2901", "9ab3f0e1"}, {"2902", "7fe2d0c4aa"}}) {
      Vla->RecordNull(v.data());
      Vla->SetValue(v.data(), "ID", TjivValue(std::string(id)));
      Vla->SetValue(v.data(), "OPSUB_ID", TjivValue(std::string(owner)));
      Vla->SetValue(v.data(), "TEL_ID", TjivValue(std::string("5001")));
      ASSERT_TRUE(Vla->RecordAdd(v.data()));
    }
    Vla->RecordNull(v.data());
  }
  void TearDown() override {
    SetCurrentAscKeyValues(nullptr);
    RegisterFixture::TearDown();
  }
  int Owned(const std::string& Id) {
    Vla->SetActiveIndex("OPSUB_ID");
    const TjivValues key{TjivValue(Id)};
    const int n = Vla->RangeApplyF(key, key) ? Vla->GetRecordCount() : 0;
    Vla->RangeClear();
    return n;
  }
  void Account(const TTlsServer& S) {
    ASSERT_TRUE(SetWSAccess({"u", "p"}));
    ASSERT_TRUE(CtiOsWriteSettings({S.Address(), 10, Certs->CaFile}));
  }
  TCertificates* Certs = nullptr;
  TMemoryAscKeyValues* Keys = nullptr;
  Ref<IjivTable> Opsub, Vla;
};

TEST_F(CtiOsCompletion, WritesAnswersBackInOneTransaction) {
  TTlsServer server(Certs->ServerCert, Certs->ServerKey, [](const std::string& B) { return Office(moFound, B); });
  std::string message;
  // Without a stored account nothing is asked.
  EXPECT_TRUE(CompleteAnonymisedOwners(tLongIDs{"9ab3f0e1"}, message));
  EXPECT_TRUE(server.Bodies().empty());
  Account(server);
  // Plain ids are not asked for; the anonymised ones once each.
  ASSERT_TRUE(CompleteAnonymisedOwners(tLongIDs{"1001", "9ab3f0e1", "7fe2d0c4aa", "9ab3f0e1"}, message)) << message;
  ASSERT_EQ(server.Bodies().size(), 1u);
  EXPECT_EQ(IdentsOf(server.Bodies()[0]), (std::vector<std::string>{"9ab3f0e1", "7fe2d0c4aa"}));
  tOpSub s;
  ASSERT_TRUE(tVlaParData::GetOpSub(Opsub, "7000", s));
  EXPECT_EQ(s.Prijmeni, "Dvořák & syn");
  EXPECT_EQ(s.Id_Zdroj, "9ab3f0e1");
  EXPECT_TRUE(tVlaParData::ExistOpSub(Opsub, "7001"));
  EXPECT_FALSE(tVlaParData::ExistOpSub(Opsub, "9ab3f0e1"));
  EXPECT_FALSE(tVlaParData::ExistOpSub(Opsub, "7fe2d0c4aa"));
  EXPECT_EQ(Owned("7000"), 1);
  EXPECT_EQ(Owned("7001"), 1);
  EXPECT_EQ(Owned("9ab3f0e1"), 0);
}

TEST_F(CtiOsCompletion, FailedWriteTakesEverythingBack) {
  // The second person comes back with the id of a subject the register already has.
  TTlsServer server(Certs->ServerCert, Certs->ServerKey, [](const std::string& B) {
    TAnswer a = Office(moFound, B);
    a.Body.replace(a.Body.find("<ns0:osId>7001</ns0:osId>"), 25, "<ns0:osId>1004</ns0:osId>");
    return a;
  });
  Account(server);
  std::string message;
  EXPECT_FALSE(CompleteAnonymisedOwners(tLongIDs{"9ab3f0e1", "7fe2d0c4aa"}, message));
  EXPECT_NE(message.find("7fe2d0c4aa"), std::string::npos) << message;
  EXPECT_TRUE(tVlaParData::ExistOpSub(Opsub, "9ab3f0e1"));
  EXPECT_FALSE(tVlaParData::ExistOpSub(Opsub, "7000"));
  EXPECT_EQ(Owned("9ab3f0e1"), 1);
  EXPECT_EQ(Owned("7000"), 0);

  // A failing service writes nothing either.
  TTlsServer down(Certs->ServerCert, Certs->ServerKey, [](const std::string& B) { return Office(moErrorCode, B); });
  ASSERT_TRUE(CtiOsWriteSettings({down.Address(), 10, Certs->CaFile}));
  EXPECT_FALSE(CompleteAnonymisedOwners(tLongIDs{"9ab3f0e1"}, message));
  EXPECT_EQ(message, "Překročen počet dotazů");
  EXPECT_TRUE(tVlaParData::ExistOpSub(Opsub, "9ab3f0e1"));
}

TEST(CtiOsAccount, StoredFormsAndSettings) {
  const Ref<TMemoryAscKeyValues> keys(new TMemoryAscKeyValues("STANICE", "SRV-1"));
  SetCurrentAscKeyValues(keys);
  tCtiOsAccount a;
  EXPECT_FALSE(GetWSAccess(a));
  ASSERT_TRUE(SetWSAccess({"novák", "ta|jne"}) == false);
  ASSERT_TRUE(SetWSAccess({"novák", "tajné heslo"}));
  const std::string stored = keys->GetKeyValue("SRV-1\\AccessWS");
  EXPECT_EQ(stored.find("tajn"), std::string::npos);
  EXPECT_EQ(stored.rfind("enc1:", 0), 0u);
  EXPECT_NE(DecodeTextToStr(stored.substr(5)).find("SRV-1|"), 0u);  // not Base64 of the clear text
  ASSERT_TRUE(GetWSAccess(a));
  EXPECT_EQ(a.UserName, "novák");
  EXPECT_EQ(a.Password, "tajné heslo");

  // The old Base64 form is read once and rewritten enciphered; forms of another installation or
  // with a wrong number of parts do not count.
  struct TCase {
    std::string Stored;
    bool Reads;
  };
  const TCase cases[] = {
      {EncodeStrToText("SRV-1|stary|heslo"), true},
      {EncodeStrToText("SRV-2|stary|heslo"), false},
      {EncodeStrToText("SRV-1|stary"), false},
      {EncodeStrToText("SRV-1|stary|he|slo"), false},
      {CtiOsEncodeAccount("SRV-2", {"jiny", "heslo"}), false},
      {"enc1:není-base64", false},
      {"", false},
  };
  for (const TCase& c : cases) {
    keys->SetKeyValue("SRV-1\\AccessWS", c.Stored);
    EXPECT_EQ(GetWSAccess(a), c.Reads) << c.Stored;
    if (c.Reads) {
      EXPECT_EQ(a.UserName, "stary");
      EXPECT_EQ(a.Password, "heslo");
      const std::string again = keys->GetKeyValue("SRV-1\\AccessWS");
      EXPECT_EQ(again.rfind("enc1:", 0), 0u);
      EXPECT_TRUE(GetWSAccess(a));
      EXPECT_EQ(a.Password, "heslo");
    } else {
      EXPECT_EQ(a.UserName, "");
    }
  }

  EXPECT_EQ(CtiOsReadSettings().TimeoutSec, 30);
  EXPECT_EQ(CtiOsReadSettings().Address, "");
  EXPECT_FALSE(CtiOsWriteSettings({"http://katastr.example", 30, ""}));
  EXPECT_FALSE(CtiOsWriteSettings({"https://katastr.example", 0, ""}));
  ASSERT_TRUE(CtiOsWriteSettings({"https://katastr.example:8443", 12, "/etc/ca.pem"}));
  const tCtiOsSettings s = CtiOsReadSettings();
  EXPECT_EQ(s.Address, "https://katastr.example:8443");
  EXPECT_EQ(s.TimeoutSec, 12);
  EXPECT_EQ(s.CaFile, "/etc/ca.pem");
  SetCurrentAscKeyValues(nullptr);
}

}  // namespace
}  // namespace korvi
