// The business-register lookup against a loopback HTTP server of the test: the answers (one
// company, a list, none, a refused search, more records counted than given), HTTP failures,
// media types, answers without a length and not XML, the encoding of the query, and the
// subjects' texts.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "base/I_AscKeyValues.h"
#include "base/tests/BaseTestKit.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "economics/F_Company.h"
#include "ui/R_Msg.h"
#include "economics/R_AresData.h"
#include "rtl/DateTime.h"

namespace korvi {
namespace {

// One connection at a time; each answer is the whole raw HTTP response the test gives.
class TLoopbackServer {
public:
  explicit TLoopbackServer(std::function<std::string(const std::string& Target)> Answer) : FAnswer(std::move(Answer)) {
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    ::listen(FSocket, 8);
    FThread = std::thread([this] { Run(); });
  }
  ~TLoopbackServer() {
    FStop = true;
    FThread.join();
    ::close(FSocket);
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(FPort); }
  std::vector<std::string> Targets() {
    std::lock_guard<std::mutex> g(FMutex);
    return FTargets;
  }

private:
  void Run() {
    while (!FStop) {
      pollfd p{FSocket, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept(FSocket, nullptr, nullptr);
      if (c < 0) continue;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      const std::size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
      const std::string target =
          sp1 == std::string::npos || sp2 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
      {
        std::lock_guard<std::mutex> g(FMutex);
        FTargets.push_back(target);
      }
      const std::string all = FAnswer(target);
      std::size_t sent = 0;
      while (sent < all.size()) {
        const ssize_t n = ::write(c, all.data() + sent, all.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }
  std::function<std::string(const std::string&)> FAnswer;
  int FSocket = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
  std::mutex FMutex;
  std::vector<std::string> FTargets;
};

std::string Response(int Status, const std::string& Type, const std::string& Body, bool Length = true) {
  std::string head = "HTTP/1.1 " + std::to_string(Status) + (Status == 200 ? " OK" : " Not Found") + "\r\n";
  if (!Type.empty()) head += "Content-Type: " + Type + "\r\n";
  if (Length) head += "Content-Length: " + std::to_string(Body.size()) + "\r\n";
  return head + "Connection: close\r\n\r\n" + Body;
}

std::string Chunked(const std::string& Type, const std::string& Body) {
  std::string s = "HTTP/1.1 200 OK\r\nContent-Type: " + Type + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  for (std::size_t at = 0; at < Body.size(); at += 100) {
    const std::string part = Body.substr(at, 100);
    char size[16];
    std::snprintf(size, sizeof size, "%zx", part.size());
    s += std::string(size) + "\r\n" + part + "\r\n";
  }
  return s + "0\r\n\r\n";
}

std::string Record(const std::string& Ico, const std::string& Name, const std::string& Address,
                   const std::string& Extra = "") {
  return "<are:Zaznam><are:Datum_vzniku>1995-04-12</are:Datum_vzniku><are:ICO>" + Ico +
         "</are:ICO><are:Obchodni_firma>" + Name +
         "</are:Obchodni_firma><are:Pravni_forma><dtt:Kod_PF>112</dtt:Kod_PF></are:Pravni_forma>"
         "<are:Identifikace><are:Adresa_ARES>" +
         Address + "</are:Adresa_ARES></are:Identifikace>" + Extra + "</are:Zaznam>";
}

std::string Answer(int Count, const std::string& Records) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<are:Ares_odpovedi xmlns:are=\"http://example.invalid/are\" xmlns:dtt=\"http://example.invalid/dtt\">"
         "<are:Odpoved><are:Pomocne_ID>0</are:Pomocne_ID><are:Pocet_zaznamu>" +
         std::to_string(Count) + "</are:Pocet_zaznamu>" + Records + "</are:Odpoved></are:Ares_odpovedi>";
}

const std::string LipaAddress =
    "<dtt:Nazev_okresu>Brno-město</dtt:Nazev_okresu><dtt:Nazev_obce>Brno</dtt:Nazev_obce>"
    "<dtt:Nazev_casti_obce>Židenice</dtt:Nazev_casti_obce><dtt:Nazev_ulice>Dlouhá</dtt:Nazev_ulice>"
    "<dtt:Cislo_domovni>12</dtt:Cislo_domovni><dtt:Cislo_orientacni>3</dtt:Cislo_orientacni>"
    "<dtt:PSC>11000</dtt:PSC>";

TEST(AresAnswers, AreWellFormedAndReadIntoSubjects) {
  const std::string one = Answer(1, Record("12345678", "Lípa s.r.o.", LipaAddress,
                                           "<are:Priznaky_subjektu>NAAANANNNNNNNNNNNNNNNEN</are:Priznaky_subjektu>"));
  const std::string list = Answer(3, Record("1", "A", "") + Record("2", "B", "<dtt:Nazev_obce>Kyjov</dtt:Nazev_obce>") +
                                         "<are:Zaznam><are:ICO>3</are:ICO><are:Datum_vzniku>1995-13-40</are:Datum_vzniku>"
                                         "</are:Zaznam>");
  for (const std::string& xml : {one, list, Answer(0, ""), Answer(-1, ""), Answer(4, Record("1", "A", ""))})
    EXPECT_EQ(tablestest::XmllintComplaints(xml), "") << xml;

  TAresSubjects s;
  std::string error;
  ASSERT_TRUE(AresReadAnswer(one, s, error)) << error;
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].ICO, "12345678");
  EXPECT_EQ(s[0].ObchodniNazev, "Lípa s.r.o.");
  EXPECT_EQ(s[0].PravniForma, 112);
  EXPECT_EQ(s[0].PopisPravniFormy(), "Společnost s ručením omezeným");
  EXPECT_EQ(s[0].Okres, "Brno-město");
  EXPECT_TRUE(s[0].Insolvence);
  TDateTime d = 0;
  ASSERT_TRUE(TryEncodeDate(1995, 4, 12, d));
  EXPECT_EQ(s[0].DatumVzniku, d);
  EXPECT_EQ(s[0].Adresa(), "Dlouhá 12/3, Brno - Židenice 11000");

  ASSERT_TRUE(AresReadAnswer(list, s, error)) << error;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].Adresa(), "");  // no address parts
  EXPECT_EQ(s[1].Adresa(), "Kyjov");
  EXPECT_EQ(s[2].ICO, "3");
  EXPECT_EQ(s[2].DatumVzniku, 0);  // not a date
  EXPECT_FALSE(s[2].Insolvence);

  ASSERT_TRUE(AresReadAnswer(Answer(0, ""), s, error));
  EXPECT_TRUE(s.empty());
  EXPECT_FALSE(AresReadAnswer(Answer(-1, ""), s, error));
  EXPECT_EQ(error, "Chyba při hledání, doporučujeme upřesnit zadání !");
  // More counted than given: the missing ones stay empty.
  ASSERT_TRUE(AresReadAnswer(Answer(4, Record("1", "A", "")), s, error));
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].ICO, "1");
  EXPECT_EQ(s[3].ICO, "");
  EXPECT_FALSE(AresReadAnswer(Answer(2, ""), s, error));
  EXPECT_EQ(error, "Chybný formát dat !");
  EXPECT_FALSE(AresReadAnswer("<a><b/></a>", s, error));
  EXPECT_EQ(error, "Chybný formát dat !");
  EXPECT_FALSE(AresReadAnswer("<a/>", s, error));
  EXPECT_EQ(error, "Chybný formát XML");
}

TEST(AresAnswers, AddressTexts) {
  struct {
    const char *Street, *House, *Orient, *Village, *Part, *Code, *Text;
  } cases[] = {
      {"Dlouhá", "12", "3", "Brno", "Židenice", "11000", "Dlouhá 12/3, Brno - Židenice 11000"},
      {"", "12", "3", "Brno", "Židenice", "11000", "12/3, Brno - Židenice 11000"},
      {"", "", "", "", "Židenice", "11000", "Židenice 11000"},
      {"Dlouhá", "", "3", "", "", "", "Dlouhá 3"},
  };
  for (const auto& c : cases) {
    tSubData s;
    s.Ulice = c.Street;
    s.CisloDomovni = c.House;
    s.CisloOrient = c.Orient;
    s.Obec = c.Village;
    s.CastObce = c.Part;
    s.PSC = c.Code;
    EXPECT_EQ(s.Adresa(), c.Text);
  }
  EXPECT_EQ(AresLegalFormText(801), "Obec nebo městská část hlavního města Prahy");
  EXPECT_EQ(AresLegalFormText(999), "");
}

TEST(AresLookup, TalksToTheServiceAndReportsEachFailure) {
  const std::string one = Answer(1, Record("12345678", "Lípa s.r.o.", LipaAddress));
  std::string next;
  TLoopbackServer server([&](const std::string&) { return next; });
  struct {
    const char* Case;
    std::string Raw;
    bool Ok;
    int Count;
    std::string Error;
  } cases[] = {
      {"one company", Response(200, "text/xml", one), true, 1, ""},
      {"media type with its parameters", Response(200, "text/xml; charset=utf-8", one), true, 1, ""},
      {"media type in capitals", Response(200, "TEXT/XML", one), true, 1, ""},
      {"chunked without length", Chunked("text/xml", one), true, 1, ""},
      {"no length, closed", Response(200, "text/xml", one, false), true, 1, ""},
      {"none found", Response(200, "text/xml", Answer(0, "")), true, 0, ""},
      {"refused search", Response(200, "text/xml", Answer(-1, "")), false, 0,
       "Chyba při hledání, doporučujeme upřesnit zadání !"},
      {"HTTP error", Response(404, "text/html", "<html/>"), false, 0, "Not Found"},
      {"wrong media type", Response(200, "text/html", one), false, 0, "Chybný formát odpovědi"},
      {"not XML", Response(200, "text/xml", "this is not xml"), false, 0, "Chybný formát XML"},
      {"empty", Response(200, "text/xml", ""), false, 0, "Prázdná odpověď"},
  };
  for (const auto& c : cases) {
    next = c.Raw;
    tAresData ares(server.Address());
    EXPECT_EQ(ares.Execute("12345678", afICO), c.Ok) << c.Case << ": " << ares.ErrStr();
    EXPECT_EQ(ares.Count(), c.Count) << c.Case;
    EXPECT_EQ(ares.ErrStr(), c.Error) << c.Case;
  }
  // Over the size cap.
  next = Response(200, "text/xml", Answer(1, Record("1", std::string(5000, 'x'), "")));
  tAresData small(server.Address());
  small.MaxBytes = 1000;
  EXPECT_FALSE(small.Execute("1", afICO));
  EXPECT_EQ(small.ErrStr(), "Odpověď serveru je příliš velká");
  EXPECT_EQ(small.Count(), 0);
}

TEST(AresLookup, QueriesAreEncodedAndShortNamesNeverSent) {
  TLoopbackServer server([](const std::string&) { return Response(200, "text/xml", Answer(0, "")); });
  tAresData ares(server.Address());
  EXPECT_FALSE(ares.Execute("Ža", afNAME));
  EXPECT_EQ(ares.ErrStr(), "Je nutné zadat nejméně 3 znaků názvu !");
  EXPECT_TRUE(server.Targets().empty());
  ASSERT_TRUE(ares.Execute("Žal", afNAME)) << ares.ErrStr();
  ASSERT_TRUE(ares.Execute("A & B s.r.o.", afNAME)) << ares.ErrStr();
  ASSERT_TRUE(ares.Execute("", afICO)) << ares.ErrStr();
  const std::vector<std::string> t = server.Targets();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], "/cgi-bin/ares/darv_std.cgi?obchodni_firma=%C5%BDal&max_pocet=50&aktivni=true&czk=utf");
  EXPECT_EQ(t[1], "/cgi-bin/ares/darv_std.cgi?obchodni_firma=A%20%26%20B%20s.r.o.&max_pocet=50&aktivni=true&czk=utf");
  EXPECT_EQ(t[2], "/cgi-bin/ares/darv_std.cgi?ico=&aktivni=true");
  // Without an address nothing is asked.
  tAresData none;
  EXPECT_FALSE(none.Execute("12345678", afICO));
  EXPECT_EQ(none.ErrStr(), "Adresa služby ARES není nastavena");
  EXPECT_EQ(none.GetICO(0), "");
  EXPECT_EQ(none.GetSubject(5).ICO, "");
}

TEST(AresDialog, ListsSortsByNameOrIcOnlyAndConfirmsAFocusedRow) {
  qttest::EnsureApp();
  {
    TfrmAres empty(nullptr, {});
    EXPECT_EQ(empty.List()->topLevelItemCount(), 0);
    EXPECT_FALSE(empty.OkButton()->isEnabled());
    tSubData s;
    EXPECT_FALSE(empty.Chosen(s));
  }
  TAresSubjects subjects(3);
  subjects[0].ObchodniNazev = "beta";
  subjects[0].ICO = "3";
  subjects[1].ObchodniNazev = "Alfa";
  subjects[1].ICO = "2";
  subjects[1].Okres = "Zlín";
  subjects[2].ObchodniNazev = "Gama";
  subjects[2].ICO = "1";
  subjects[2].Insolvence = true;
  TfrmAres dlg(nullptr, subjects);
  auto names = [&] {
    std::vector<std::string> n;
    for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i)
      n.push_back(dlg.List()->topLevelItem(i)->text(0).toStdString());
    return n;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"Alfa", "beta", "Gama"}));  // without regard to case
  EXPECT_EQ(dlg.List()->topLevelItem(2)->text(5).toStdString(), "Ano");
  EXPECT_EQ(dlg.List()->topLevelItem(0)->text(2).toStdString(), "");  // no address parts
  dlg.HeaderClicked(3);  // "Okres" does not order
  EXPECT_EQ(dlg.List()->sortColumn(), 0);
  dlg.HeaderClicked(1);
  EXPECT_EQ(dlg.List()->sortColumn(), 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"Gama", "Alfa", "beta"}));
  dlg.List()->setCurrentItem(dlg.List()->topLevelItem(1));
  EXPECT_TRUE(dlg.OkButton()->isEnabled());
  tSubData chosen;
  ASSERT_TRUE(dlg.Chosen(chosen));
  EXPECT_EQ(chosen.Okres, "Zlín");
}

// An editor whose choice among the subjects is the test's.
class TAresEditor : public TfrmCompany {
public:
  using TfrmCompany::TfrmCompany;
  int Offered = -1;

protected:
  bool ChooseSubject(const TAresSubjects& Subjects, tSubData& Chosen) override {
    Offered = static_cast<int>(Subjects.size());
    if (Subjects.empty()) return false;
    Chosen = Subjects.front();
    return true;
  }
};

TEST(AresEditor, FillsTheFoundCompanyAndShowsTheLookupsError) {
  qttest::EnsureApp();
  TSilentModeScope silent(true);
  const std::string one = Answer(1, Record("12345678", "Lípa s.r.o.", LipaAddress));
  TLoopbackServer server([&](const std::string&) { return Response(200, "text/xml", one); });
  const Ref<TMemoryAscKeyValues> keys = MakeRef<TMemoryAscKeyValues>("Zelen", "srv");
  SetCurrentAscKeyValues(keys);
  ASSERT_TRUE(SetAresServiceAddress(server.Address()));
  TAppCompanyRec book;
  book.Name = "DOD";
  TAresEditor dlg(nullptr, matCreate, book, nullptr);
  TCompanyRec r;
  r.CodeBookName = "DOD";
  dlg.SetRecord(r);
  EXPECT_FALSE(dlg.findChild<QPushButton*>("mniFindInAres")->isEnabled());  // nothing to look up
  dlg.Field("edtIC")->setText("12345678");
  EXPECT_TRUE(dlg.findChild<QPushButton*>("mniFindInAres")->isEnabled());
  dlg.Field("edtPhone_1")->setText("123");
  dlg.FindInAres();
  EXPECT_EQ(dlg.Offered, 1);
  EXPECT_EQ(dlg.Field("edtName")->text().toStdString(), "Lípa s.r.o.");
  EXPECT_EQ(dlg.Field("edtStreet")->text().toStdString(), "Dlouhá");
  EXPECT_EQ(dlg.Field("cbeDistrict")->text().toStdString(), "Židenice");
  EXPECT_EQ(dlg.Field("edtPSC")->text().toStdString(), "110 00");
  EXPECT_EQ(dlg.Field("edtPhone_1")->text().toStdString(), "123");  // other fields stay
  // The name was empty: the IČ was asked for.
  EXPECT_EQ(server.Targets().back(), "/cgi-bin/ares/darv_std.cgi?ico=12345678&aktivni=true");
  // With both, the name is asked for (neither field has the focus offscreen).
  dlg.FindInAres();
  EXPECT_EQ(server.Targets().back(),
            "/cgi-bin/ares/darv_std.cgi?obchodni_firma=L%C3%ADpa%20s.r.o.&max_pocet=50&aktivni=true&czk=utf");

  // A name of two letters: the error box with the minimum-length text, nothing sent.
  TAresEditor shortName(nullptr, matCreate, book, nullptr);
  shortName.SetRecord(r);
  shortName.Field("edtName")->setText("Li");
  const std::size_t sent = server.Targets().size();
  testkit::LogCapture log;
  shortName.FindInAres();
  EXPECT_TRUE(log.Has("Je nutné zadat nejméně 3 znaků názvu !")) << log.Text();
  EXPECT_EQ(server.Targets().size(), sent);
  EXPECT_EQ(shortName.Offered, -1);

  // The setting cleared: the editor's lookup says the address is missing and sends nothing.
  ASSERT_TRUE(SetAresServiceAddress(""));
  TAresEditor unset(nullptr, matCreate, book, nullptr);
  unset.SetRecord(r);
  unset.Field("edtIC")->setText("12345678");
  testkit::LogCapture unsetLog;
  unset.FindInAres();
  EXPECT_TRUE(unsetLog.Has("Adresa služby ARES není nastavena")) << unsetLog.Text();
  EXPECT_EQ(server.Targets().size(), sent);
  SetCurrentAscKeyValues(nullptr);
}

TEST(AresAddress, IsAnInstallationSettingOfWebAddressesOnly) {
  qttest::EnsureApp();
  TSilentModeScope silent(true);
  // Without the application server nothing is kept.
  SetCurrentAscKeyValues(nullptr);
  EXPECT_FALSE(SetAresServiceAddress("http://ares.example"));
  EXPECT_EQ(AresServiceAddress(), "");
  const Ref<TMemoryAscKeyValues> keys = MakeRef<TMemoryAscKeyValues>("Zelen", "srv");
  SetCurrentAscKeyValues(keys);
  EXPECT_EQ(AresServiceAddress(), "");  // empty by default
  const struct {
    const char* Typed;
    bool Stored;
    const char* Address;  // the setting afterwards
  } cases[] = {
      {"http://ares.example", true, "http://ares.example"},
      {" https://wwwinfo.example:8443 ", true, "https://wwwinfo.example:8443"},
      {"ftp://ares.example", false, "https://wwwinfo.example:8443"},
      {"ares.example", false, "https://wwwinfo.example:8443"},
      {"http://", false, "https://wwwinfo.example:8443"},
      {"http://a b", false, "https://wwwinfo.example:8443"},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetAresServiceAddress(c.Typed), c.Stored) << c.Typed;
    EXPECT_EQ(AresServiceAddress(), c.Address) << c.Typed;
  }
  EXPECT_EQ(keys->Values().count("Zelen\\AresUrl"), 1u);
  // A value put there some other way that is no web address is not asked.
  keys->SetKeyValue("Zelen\\AresUrl", "file:///etc/passwd");
  EXPECT_EQ(AresServiceAddress(), "");

  // The dialog shows the setting, refuses another address with its warning and stores a good one.
  ASSERT_TRUE(SetAresServiceAddress("http://ares.example"));
  TfrmAresAddress dlg;
  EXPECT_EQ(dlg.Edit()->text().toStdString(), "http://ares.example");
  dlg.Edit()->setText("ares.jinde");
  testkit::LogCapture log;
  EXPECT_FALSE(dlg.Store());
  EXPECT_TRUE(log.Has("Adresa služby musí začínat http:// nebo https://.")) << log.Text();
  EXPECT_EQ(AresServiceAddress(), "http://ares.example");
  dlg.Edit()->setText("https://ares.jinde");
  EXPECT_TRUE(dlg.Store());
  EXPECT_EQ(AresServiceAddress(), "https://ares.jinde");
  SetCurrentAscKeyValues(nullptr);
}

}  // namespace
}  // namespace korvi
