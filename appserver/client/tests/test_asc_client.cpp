// The client against a scripted server: the handshake and its refusal, the poll, the log-in on an
// unprotected channel, failed requests, the one-second cache of synchronisation information and
// the table-access rules, plug-in result codes and the application list.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <deque>
#include <functional>
#include <map>
#include <regex>

#include "appserver/client/M_Asc.h"

using namespace korvi;

namespace {

void ClientQtCore() {
  static int argc = 1;
  static char name[] = "appserver_client_tests";
  static char* argv[] = {name, nullptr};
  // Made once and never freed: Qt's own globals are gone by the time statics are destroyed.
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A server by script: a handler per request number; a number without one fails.
class TScriptedChannel : public IAscChannel {
public:
  explicit TScriptedChannel(TAscChannelKind aKind = ckTls) : FKind(aKind) {}
  TAscChannelKind Kind() const override { return FKind; }
  bool Request(std::uint32_t aMsg, std::uint32_t, const std::vector<std::uint8_t>& aArgs,
               std::vector<std::uint8_t>& aReply, std::string& aError) override {
    ++Counts[aMsg];
    auto it = Handlers.find(aMsg);
    if (it == Handlers.end()) {
      aError = "Spojení přerušeno";
      return false;
    }
    TAscWriter w;
    TAscReader r(aArgs);
    if (!it->second(r, w)) {
      aError = "Spojení přerušeno";
      return false;
    }
    aReply = w.Data;
    return true;
  }
  std::map<std::uint32_t, std::function<bool(TAscReader&, TAscWriter&)>> Handlers;
  std::map<std::uint32_t, int> Counts;

private:
  TAscChannelKind FKind;
};

class AscClient : public ::testing::Test {
protected:
  void SetUp() override {
    ClientQtCore();
    auto ch = std::make_unique<TScriptedChannel>();
    Channel = ch.get();
    Script(*Channel);
    Asc.OnMessageError = [this](const std::string& t) { Errors.push_back(t); };
    Asc.OnConnectionLost = [this](const std::string& r) { Lost.push_back(r); };
    std::string error;
    ASSERT_TRUE(Asc.ConnectOver(std::move(ch), apMap, "KORVI", "10.0.0.1", error)) << error;
    std::uint32_t id = 0;
    std::uint8_t type = 0;
    bool change = false;
    ASSERT_TRUE(Asc.Login("jana", "heslo", "", id, type, error, change)) << error;
  }
  void Script(TScriptedChannel& c) {
    c.Handlers[ascreq::Handshake] = [](TAscReader&, TAscWriter& w) {
      w.U32(5);
      w.Version(TVersion(AppClientVersion));
      w.Utf16("server 4.9");
      w.I32(77);
      w.Utf16("Zkušební server");
      w.Utf16("inst-1");
      return true;
    };
    c.Handlers[ascreq::AppRecord] = [](TAscReader&, TAscWriter& w) {
      std::string doc = "<?xml version=\"1.0\"?>\r\n<application>\r\n  <app-name>KORVI</app-name>\r\n"
                        "  <enabled-app-modules>Synchronization</enabled-app-modules>\r\n"
                        "  <db-proxy-mapping>\r\n    <GRF>Data</GRF>\r\n  </db-proxy-mapping>\r\n</application>\r\n";
      w.Bytes(doc.data(), doc.size());
      return true;
    };
    c.Handlers[ascreq::UpdateClients] = [](TAscReader&, TAscWriter& w) {
      w.U32(0);
      return true;
    };
    c.Handlers[ascreq::Disconnect] = [](TAscReader&, TAscWriter&) { return true; };
    c.Handlers[ascreq::Login] = [](TAscReader&, TAscWriter& w) {
      w.U32(7);
      w.U8(3);
      w.Utf16("Přihlášen.");
      w.Bool(false);
      w.Ansi(std::string(32, 'c'));
      return true;
    };
  }
  // A synchronisation project with one table and the given state.
  void Project(TSyncProjectState aState, bool aAccess, bool aControll, TDateTime aLastSync) {
    Channel->Handlers[ascreq::SyncInfo] = [=](TAscReader&, TAscWriter& w) {
      w.U8(1);
      w.Ansi("stav projektu");
      w.U8(aState);
      w.U32(1);
      w.Utf16("Stromy");
      w.Utf16("tajne");
      w.Bool(aAccess);
      w.Bool(aControll);
      w.Bool(false);
      w.Bool(false);
      w.U32(2);
      w.U32(0);
      w.U32(31);
      w.U32(4);
      w.U32(32);
      for (int i = 0; i < 7; ++i) w.I32(i);
      w.U64(100);
      w.U64(200);
      w.DateTime(0);
      w.DateTime(0);
      w.DateTime(aLastSync);
      return true;
    };
  }
  TAsc Asc;
  TScriptedChannel* Channel = nullptr;
  std::vector<std::string> Errors, Lost;
  TDateTime Time = 46000.5;
};

}  // namespace

TEST_F(AscClient, TheHandshakeFillsTheServersIdentityAndARefusalSendsNothingMore) {
  EXPECT_EQ(Asc.OwnCID(), 5u);
  EXPECT_EQ(Asc.ServerId(), 77);
  EXPECT_EQ(Asc.ServerName(), "Zkušební server");
  EXPECT_EQ(Asc.ServerInstallationId(), "inst-1");
  EXPECT_TRUE(Asc.GetEnabledModule(amSynchronization));
  EXPECT_EQ(Asc.MsgTimer().interval(), 5000);

  TAsc refused;
  auto ch = std::make_unique<TScriptedChannel>();
  TScriptedChannel* raw = ch.get();
  ch->Handlers[ascreq::Handshake] = [](TAscReader&, TAscWriter& w) {
    w.U32(0);
    w.Ansi("Server je v údržbě");
    return true;
  };
  std::string error;
  EXPECT_FALSE(refused.ConnectOver(std::move(ch), apMap, "KORVI", "", error));
  EXPECT_EQ(error, "Server je v údržbě");
  EXPECT_EQ(raw->Counts[ascreq::AppRecord], 0);
  EXPECT_EQ(refused.App(), nullptr);
  EXPECT_FALSE(refused.GetEnabledModule(amSynchronization));
}

// The server tells nothing before a log-in: the client asks for the record, the clients' table and
// its messages only once a user has logged in, and the session key comes with the log-in.
TEST_F(AscClient, BeforeALogInTheClientAsksOnlyForTheHandshake) {
  TAsc early;
  auto ch = std::make_unique<TScriptedChannel>();
  TScriptedChannel* raw = ch.get();
  Script(*raw);
  std::string error;
  ASSERT_TRUE(early.ConnectOver(std::move(ch), apMap, "KORVI", "", error)) << error;
  EXPECT_EQ(early.App(), nullptr);
  EXPECT_FALSE(early.MsgTimer().isActive());
  early.PollMessages();
  EXPECT_EQ(raw->Counts[ascreq::AppRecord] + raw->Counts[ascreq::UpdateClients] + raw->Counts[ascreq::Poll], 0);
  std::uint32_t id = 0;
  std::uint8_t type = 0;
  bool change = false;
  ASSERT_TRUE(early.Login("jana", "heslo", "", id, type, error, change));
  EXPECT_EQ(raw->Counts[ascreq::AppRecord], 1);
  EXPECT_EQ(raw->Counts[ascreq::UpdateClients], 1);
  ASSERT_NE(early.App(), nullptr);
  EXPECT_TRUE(early.MsgTimer().isActive());
  early.RemoteSettings.EnginePassword = "motor";
  EXPECT_EQ(early.EngineLoginPassword(), "motor\nappkey=" + std::string(32, 'c'));
  std::string password, key;
  EXPECT_TRUE(AscSplitEngineLoginPassword(early.EngineLoginPassword(), password, key));
  EXPECT_EQ(password, "motor");
  EXPECT_EQ(key, std::string(32, 'c'));
  EXPECT_FALSE(AscSplitEngineLoginPassword("motor", password, key));
  EXPECT_EQ(password, "motor");
  EXPECT_TRUE(key.empty());
  // A log-out stops the messages until the next log-in.
  raw->Handlers[ascreq::Logout] = [](TAscReader&, TAscWriter&) { return true; };
  early.Logout();
  EXPECT_FALSE(early.MsgTimer().isActive());
  early.PollMessages();
  EXPECT_EQ(raw->Counts[ascreq::Poll], 0);
  EXPECT_EQ(early.EngineLoginPassword(), "motor");
}

TEST_F(AscClient, OnePollFetchesEveryMessageAndAFailedPollStopsTheTimer) {
  std::deque<std::tuple<std::uint8_t, std::string, std::uint32_t>> queue = {
      {mtDialog, "první", 9}, {20, "neznámý druh", 9}, {mtUpdateCfg, "", 0}, {mtNone, "", 0}};
  Channel->Handlers[ascreq::Poll] = [&](TAscReader&, TAscWriter& w) {
    auto [k, t, s] = queue.front();
    queue.pop_front();
    w.U8(k);
    w.Ansi(t);
    w.U32(s);
    return true;
  };
  std::vector<std::string> got;
  Asc.SetReceiveMessage(mtDialog, [&](std::uint32_t s, const std::string& t) { got.push_back(std::to_string(s) + ":" + t); });
  Asc.SetReceiveMessage(mtUpdateCfg, [&](std::uint32_t, const std::string&) { got.push_back("cfg"); });
  Asc.PollMessages();
  EXPECT_EQ(got, (std::vector<std::string>{"9:první", "cfg"}));
  EXPECT_EQ(Channel->Counts[ascreq::Poll], 4);
  EXPECT_TRUE(Lost.empty());
  EXPECT_TRUE(Asc.MsgTimer().isActive());

  Channel->Handlers.erase(ascreq::Poll);
  Asc.PollMessages();
  ASSERT_EQ(Lost.size(), 1u);
  EXPECT_EQ(Lost[0], "Spojení přerušeno");
  EXPECT_FALSE(Asc.MsgTimer().isActive());
  EXPECT_EQ(Asc.OwnCID(), 5u);  // nothing else changes
}

TEST_F(AscClient, LogInsFailTheirWayAndNeverTravelUnprotected) {
  Channel->Handlers.erase(ascreq::Login);
  std::uint32_t id = 1;
  std::uint8_t type = 0;
  std::string msg;
  bool change = false;
  EXPECT_FALSE(Asc.Login("jana", "heslo", "", id, type, msg, change));
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(msg.rfind("Chyba: ", 0), 0u);

  TAsc plain;
  auto ch = std::make_unique<TScriptedChannel>(ckUnprotected);
  TScriptedChannel* raw = ch.get();
  Script(*raw);
  std::string error;
  ASSERT_TRUE(plain.ConnectOver(std::move(ch), apMap, "KORVI", "", error));
  EXPECT_FALSE(plain.Login("jana", "heslo", "", id, type, msg, change));
  EXPECT_EQ(raw->Counts[ascreq::Login], 0);
  EXPECT_EQ(type, 1);
}

TEST_F(AscClient, SynchronisationAnswersAreCachedForASecondFailuresToo) {
  Asc.Clock = [this] { return Time; };
  const double second = 1.0 / 86400;
  TSyncInfoAnswer a = Asc.SyncInfo("Data");  // no handler: the request fails
  EXPECT_EQ(a.Result, sisError);
  EXPECT_EQ(a.StateMsg, "Chyba dotazu SyncInfoUpdate");
  Project(psRun, true, true, Time);
  Time += 0.5 * second;
  EXPECT_EQ(Asc.SyncInfo("DATA").Result, sisError);  // still the cached failure
  EXPECT_EQ(Channel->Counts[ascreq::SyncInfo], 1);
  Time += 0.6 * second;
  TSyncInfoAnswer b = Asc.SyncInfo("Data");
  EXPECT_EQ(Channel->Counts[ascreq::SyncInfo], 2);
  EXPECT_EQ(b.Result, sisProjectOk);
  ASSERT_EQ(b.Tables.size(), 1u);
  EXPECT_EQ(b.Tables[0].Name, "Stromy");
  ASSERT_EQ(b.OnlineInfo.size(), 2u);
  EXPECT_EQ(b.Statistics.Outcome, 200);
  EXPECT_EQ(b.Statistics.MsgCount, 6);
  Asc.SyncInfo("Jina");
  EXPECT_EQ(Channel->Counts[ascreq::SyncInfo], 3);
}

TEST_F(AscClient, TableAccessFollowsTheProjectTheStateAndTheLastSynchronisation) {
  Asc.Clock = [this] { return Time; };
  const double later = 2.0 / 86400;  // past the cache
  std::string error;
  Project(psRun, true, false, Time - 4);
  EXPECT_TRUE(Asc.SyncTableAccess("Data", "Lavicky", error, true));  // not a project table
  EXPECT_TRUE(Asc.SyncTableAccess("Data", "stromy", error, false));  // exactly four days
  EXPECT_FALSE(Asc.SyncTableAccess("Data", "Stromy", error, true));
  EXPECT_EQ(error, "Synchronizace: nemáte povoleno kontrolovat soubor<b>Stromy</b>");
  Time += later;
  Project(psRun, true, false, Time - 4 - later);
  EXPECT_FALSE(Asc.SyncTableAccess("Data", "Stromy", error, false));
  EXPECT_EQ(error, "Probíhá synchronizace dat");
  Time += later;
  Project(psWarning, true, true, Time);
  EXPECT_FALSE(Asc.SyncTableAccess("Data", "Stromy", error, false));
  EXPECT_EQ(error, "Synchronizace neběží: stav projektu");
  Asc.SyncKeyMode = smOffline;
  EXPECT_TRUE(Asc.SyncTableAccess("Data", "Stromy", error, false));
  Time += later;
  Project(psRun, false, true, Time);
  EXPECT_FALSE(Asc.SyncTableAccess("Data", "Stromy", error, false));
  EXPECT_EQ(error, "Synchronizace: nemáte aktivní přístup k souboru <b>Stromy</b>");
  bool exists = false;
  EXPECT_TRUE(Asc.SyncTableExists("Data", "STROMY", exists, error));
  EXPECT_TRUE(exists);
  EXPECT_TRUE(Asc.SyncServerExists("Data", 31, exists, error));
  EXPECT_TRUE(exists);
  EXPECT_TRUE(Asc.SyncServerExists("Data", 32, exists, error));
  EXPECT_FALSE(exists);  // its parent is not 0
  Time += later;
  Project(psStop, true, true, Time);
  EXPECT_FALSE(Asc.SyncServerExists("Data", 31, exists, error));
  EXPECT_EQ(error, "Synchronizace: stav projektu");
}

TEST_F(AscClient, PluginCodesAndTheApplicationList) {
  Channel->Handlers[ascreq::PluginMessageStream] = [](TAscReader& r, TAscWriter& w) {
    r.Ansi();
    r.I32();
    std::uint64_t n = r.U64();
    r.Bytes(static_cast<std::size_t>(n));
    w.U8(4);
    w.U64(2);
    w.U8(0xAA);
    w.U8(0xBB);
    return true;
  };
  std::vector<std::uint8_t> reply;
  std::string msg;
  EXPECT_FALSE(Asc.PluginMessage("{1}", 3, {1, 2}, reply, msg));
  EXPECT_EQ(msg, "Plugin není aktivní");
  EXPECT_EQ(reply, (std::vector<std::uint8_t>{0xAA, 0xBB}));
  Channel->Handlers[ascreq::AppList] = [](TAscReader&, TAscWriter& w) {
    w.Ansi("  KORVI , , Zelen ");
    return true;
  };
  EXPECT_EQ(Asc.AppList(), "KORVI,Zelen");
  EXPECT_EQ(Asc.GetTableSize("Data", "Stromy"), 0);  // no handler: a failure, shown
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "GetTableSize: Spojení přerušeno");
}

// The record history of the server's archive: a record created and changed twice comes back with
// its three states in the server's order, from a request that names the identities and the table;
// the server's refusal and a reply whose count runs past its bytes give no lines.
TEST_F(AscClient, TheRecordHistoryBringsEveryStateTheServerKeeps) {
  const std::vector<TGrfIdt> idts{TGrfIdt::Make(1, 30, 0, 7), TGrfIdt::Make(1, 30, 0, 3)};
  std::vector<TAscDbHistoryLine> kept;
  auto line = [](const char* Step, TDateTime Time, std::int32_t Group, std::uint8_t State, const char* Old,
                 const char* New) {
    TAscDbHistoryLine l;
    l.GroupName = Step;
    l.User = 7;
    l.UpdateTime = Time;
    l.GroupId = Group;
    l.OriginalServerId = 77;
    l.OriginalId = static_cast<std::uint32_t>(Group) + 100;
    l.Id = 1;
    l.State = State;
    l.OldRec = Old;
    l.NewRec = New;
    return l;
  };
  kept.push_back(line("tvorba objektu", 46000.25, 1, 1, "", "<R><Vyska>12</Vyska><Druh>lípa</Druh></R>"));
  kept.push_back(line("editace", 46000.5, 2, 3, "<R><Vyska>12</Vyska></R>", "<R><Vyska>25</Vyska></R>"));
  kept.push_back(line("editace", 46001.0, 5, 3, "<R><Vyska>25</Vyska></R>", "<R><Vyska>4</Vyska></R>"));
  std::vector<TGrfIdt> asked;
  std::string table;
  Channel->Handlers[ascreq::SyncDbHistory] = [&](TAscReader& r, TAscWriter& w) {
    asked.clear();
    for (std::uint32_t n = r.U32(), i = 0; i < n; ++i) asked.push_back(r.GrfIdt());
    table = r.Ansi();
    TAscDbHistoryReply a;
    a.Result = true;
    a.Lines = kept;
    w.DbHistoryReply(a);
    return r.AtEnd() && !r.Short();
  };
  std::vector<TAscDbHistoryLine> lines;
  std::uint8_t type = 9;
  std::string msg = "x";
  ASSERT_TRUE(Asc.SyncDbHistory(idts, "KORVI_STR", lines, type, msg)) << msg;
  EXPECT_EQ(asked, idts);
  EXPECT_EQ(table, "KORVI_STR");
  EXPECT_EQ(lines, kept);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(msg, "");

  struct Case {
    const char* What;
    std::function<void(TAscWriter&)> Reply;
    std::uint8_t Type;
    const char* Msg;
  } cases[] = {
      {"the server's refusal",
       [](TAscWriter& w) {
         TAscDbHistoryReply a;
         a.MsgType = 1;
         a.Msg = "Projekt synchronizace nenalezen";
         w.DbHistoryReply(a);
       },
       1, "Projekt synchronizace nenalezen"},
      {"a count past the bytes",
       [&](TAscWriter& w) {
         w.U8(1);
         w.U32(3);
         w.DbHistoryLine(kept[0]);
         w.U8(0);
         w.Ansi("");
       },
       1, "Historie záznamů: odpověď serveru je poškozená"},
      {"bytes past the message",
       [&](TAscWriter& w) {
         TAscDbHistoryReply a;
         a.Result = true;
         a.Lines = {kept[1]};
         w.DbHistoryReply(a);
         w.U8(0);
       },
       1, "Historie záznamů: odpověď serveru je poškozená"},
  };
  for (const Case& c : cases) {
    Channel->Handlers[ascreq::SyncDbHistory] = [&](TAscReader&, TAscWriter& w) {
      c.Reply(w);
      return true;
    };
    lines = kept;
    EXPECT_FALSE(Asc.SyncDbHistory(idts, "KORVI_STR", lines, type, msg)) << c.What;
    EXPECT_TRUE(lines.empty()) << c.What;
    EXPECT_EQ(type, c.Type) << c.What;
    EXPECT_EQ(msg, c.Msg) << c.What;
  }
  EXPECT_TRUE(Errors.empty());
}

TEST(AscVersionInfo, NamesTheBuildTimeAsPeopleHereWriteIt) {
  TAsc asc;
  const std::string v = asc.VersionInfo();
  // The server's sessions dialog shows this text to an administrator as it stands.
  EXPECT_TRUE(std::regex_match(v, std::regex(R"(KORVI: \d\d\.\d\d\.20\d\d \d\d:\d\d:\d\d / AppClient: \d+\.\d+ / .*)"))) << v;
  const int month = std::stoi(v.substr(10, 2));
  EXPECT_GE(month, 1);
  EXPECT_LE(month, 12);
}
