// The manager with its session registry, sessions and databases, and the table operations by
// name (TableNew, TableDuplicate, TableCopy), over a back end held in memory.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "base/R_Log.h"
#include "dbaccess/JIV.h"
#include "dbaccess/tests/MemBackEnd.h"

using namespace korvi;
using namespace korvi::memtest;

namespace {

class ManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterMemBackEnd(stVizer4);
    Mgr = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "applic";
    cfg.DBType = stVizer4;
    ASSERT_TRUE(Mgr->SessionAdd(cfg));
  }
  void TearDown() override {
    Mgr = nullptr;
    TjivSession::Unregister(stVizer4);
  }

  TjivFields StreetFields() {
    return MakeJivFields({TjivField::Make("Id", "", jivAutoInc, 0, fmData, "Číslo"),
                          TjivField::Make("Nazev", "", jivUniString, 40, fmData, "Název"),
                          TjivField::Make("Cislo", "", jivInt32, 0, fmData, "Číslo domu"),
                          TjivField::Make("Foto", "", jivPicture, 0, fmData, "Fotografie")});
  }
  TjivIndices StreetIndices() {
    return MakeJivIndices({TjivIndex::Make("PK", "Id", "Primární", true, true, false, false),
                           TjivIndex::Make("Adresa", "Nazev;Cislo", "Adresa", false, false, false, false)});
  }

  // A table "Ulice" with n records: street names "Ulice <i>", numbers i, a picture of i bytes.
  Ref<IjivTable> MakeStreets(const std::string& name, int n) {
    EXPECT_TRUE(Mgr->TableCreate("applic", "data", name, "", StreetFields(), StreetIndices(),
                                 EmptyJivTableInfo, true, "P=1"));
    Ref<IjivTable> t = Mgr->TableOpen("applic", "data", name, "");
    EXPECT_TRUE(t);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    for (int i = 0; i < n; ++i) {
      t->SetValue(rec.data(), "Nazev", TjivValue("Ulice " + std::to_string(i)));
      t->SetValue(rec.data(), "Cislo", TjivValue(i));
      Ref<IStreamAdapter> s = NewMemoryIStream();
      std::string bytes(static_cast<std::size_t>(i % 50), 'x');
      if (!bytes.empty()) s->GetStream()->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
      t->SetValue(rec.data(), "Foto", TjivValue(Ref<IStream>(s)));
      EXPECT_TRUE(t->RecordAdd(rec.data()));
    }
    t->RecordNull(rec.data());
    return t;
  }

  Ref<TjivManager> Mgr;
};

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST_F(ManagerTest, RegistryAddsOpensAndCloses) {
  TjivSessionConfig bad;
  bad.Name = "remote";
  bad.DBType = stVizer4;
  bad.Host = "unreachable";
  bad.AutoStart = true;
  EXPECT_FALSE(Mgr->SessionAdd(bad));
  EXPECT_EQ(Mgr->LastError().Number, jivConnNotEstablished);
  EXPECT_FALSE(Mgr->SessionExists("remote"));
  bad.AutoStart = false;
  EXPECT_TRUE(Mgr->SessionAdd(bad));
  EXPECT_TRUE(Mgr->SessionExists("REMOTE"));
  // A failed opening leaves the entry registered without a session.
  EXPECT_FALSE(Mgr->SessionOpen("remote"));
  EXPECT_EQ(Mgr->LastError().Number, jivConnNotEstablished);
  EXPECT_TRUE(Mgr->SessionExists("remote"));

  TjivSessionConfig dup;
  dup.Name = "APPLIC";
  dup.DBType = stVizer4;
  EXPECT_FALSE(Mgr->SessionAdd(dup));
  EXPECT_EQ(Mgr->LastError().Number, jivSessAlreadyExists);

  EXPECT_FALSE(Mgr->SessionOpen("nothing"));
  EXPECT_EQ(Mgr->LastError().Number, jivSessNotFound);

  // Never opened: closing only removes the entry.
  Mgr->SessionClose("remote");
  EXPECT_FALSE(Mgr->SessionExists("remote"));
  EXPECT_EQ(Mgr->SessionCount(), 1);

  Ref<IjivSession> s1 = Mgr->SessionOpen("applic");
  ASSERT_TRUE(s1);
  EXPECT_EQ(Mgr->SessionOpen("Applic"), s1);
  EXPECT_EQ(s1->GetSessionType(), stVizer4);
  EXPECT_EQ(s1->GetThreadId(), std::this_thread::get_id());

  TStringList names;
  Mgr->SessionList(names);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names[0], "applic");
}

// A second name of a session opens the same session (one connection, one engine under both),
// and closing the name leaves the session to its own name.
TEST_F(ManagerTest, AnAliasOpensTheSessionItNamesAndClosesOnlyItself) {
  EXPECT_FALSE(Mgr->SessionAddAlias("nastaveni", "nikde"));
  EXPECT_EQ(Mgr->LastError().Number, jivSessNotFound);
  EXPECT_FALSE(Mgr->SessionAddAlias("APPLIC", "applic"));
  EXPECT_EQ(Mgr->LastError().Number, jivSessAlreadyExists);
  ASSERT_TRUE(Mgr->SessionAddAlias("data", "applic"));
  ASSERT_TRUE(Mgr->SessionAddAlias("data2", "DATA"));
  EXPECT_TRUE(Mgr->SessionExists("Data"));
  Ref<IjivSession> own = Mgr->SessionOpen("applic");
  ASSERT_TRUE(own);
  EXPECT_EQ(Mgr->SessionOpen("data"), own);
  EXPECT_EQ(Mgr->SessionOpen("data2"), own);
  EXPECT_EQ(Mgr->GetSessionConfigByName("data").DBType, stVizer4);
  ASSERT_TRUE(own->DatabaseCreate("DB", {TVariant(std::string("/tmp"))}));
  EXPECT_TRUE(Mgr->SessionOpen("data")->DatabaseExists("DB"));
  Mgr->SessionClose("data");
  EXPECT_FALSE(Mgr->SessionExists("data"));
  EXPECT_EQ(Mgr->SessionOpen("applic"), own);
  EXPECT_TRUE(own->DatabaseExists("DB"));
  // A name whose session is gone opens nothing.
  Mgr->SessionClose("applic");
  EXPECT_FALSE(Mgr->SessionOpen("data2"));
  EXPECT_EQ(Mgr->LastError().Number, jivSessNotFound);
}

TEST_F(ManagerTest, KindsWithoutABackEndAreNotImplemented) {
  for (TjivSessionType kind : {stVizer1, stMySql, stBDE, stADO, stSqLite, stPortable}) {
    TjivSessionConfig cfg;
    cfg.Name = std::string("k") + JivSessionTypeNames[kind];
    cfg.DBType = kind;
    cfg.DriverDll = "/tmp/evil.so";  // never loaded
    ASSERT_TRUE(Mgr->SessionAdd(cfg));
    EXPECT_FALSE(Mgr->SessionOpen(cfg.Name));
    EXPECT_EQ(Mgr->LastError().Number, jivSessNotImplemented) << cfg.Name;
    EXPECT_TRUE(Mgr->SessionExists(cfg.Name));
  }
  TjivSessionConfig auto_;
  auto_.Name = "auto";
  auto_.DBType = stMySql;
  auto_.AutoStart = true;
  EXPECT_FALSE(Mgr->SessionAdd(auto_));
  EXPECT_EQ(Mgr->LastError().Number, jivSessNotImplemented);
  EXPECT_FALSE(Mgr->SessionExists("auto"));
}

TEST_F(ManagerTest, ConfigurationAccessAndInfo) {
  TjivSessionConfig cfg;
  cfg.Name = "server";
  cfg.DBType = stVizer4;
  cfg.ConnType = ctTCP;
  cfg.Host = "10.0.0.1";
  cfg.Port = 8403;
  cfg.User = "karel";
  cfg.Password = "tajne";
  cfg.TablePassword = "x";
  cfg.Secured = true;
  cfg.Params = "MaxRAM=50";
  ASSERT_TRUE(Mgr->SessionAdd(cfg));
  EXPECT_EQ(Mgr->GetSessionConfigByName("SERVER").Host, "10.0.0.1");
  EXPECT_EQ(Mgr->GetSessionConfig(1).Port, 8403);
  try {
    Mgr->GetSessionConfig(5);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TjivManager.GetSessionConfig: Index out of bounds (5)");
  }
  try {
    Mgr->GetSessionConfigByName("none");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TjivManager.GetSessionConfig: Index out of bounds (-1)");
  }
  try {
    Mgr->SetDefaultSession("none");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TjivManager.SetDefaultSession: session [none] not found");
  }
  Mgr->SetDefaultSession("server");
  EXPECT_EQ(Mgr->DefaultSession(), "server");

  TStringList info;
  Mgr->SessionInfo("server", info);
  EXPECT_EQ(info.Text(),
            "NAME=server\r\nTYPE=Talvoka4\r\nHOST=10.0.0.1\r\nPORT=8403\r\nSECURED=1\r\n"
            "AUTOSTART=0\r\nPARAMS=MaxRAM=50\r\n");
  EXPECT_EQ(info.Text().find("karel"), std::string::npos);
  EXPECT_EQ(info.Text().find("tajne"), std::string::npos);
}

TEST_F(ManagerTest, SessionsBelongToTheirThread) {
  TjivSessionConfig second;
  second.Name = "second";
  second.DBType = stVizer4;
  ASSERT_TRUE(Mgr->SessionAdd(second));
  ASSERT_TRUE(Mgr->SessionOpen("applic"));
  EXPECT_EQ(Mgr->SessionFindByType(stVizer4), "applic");
  std::string other;
  std::thread worker([&] { other = Mgr->SessionFindByType(stVizer4); });
  worker.join();
  EXPECT_EQ(other, "second");  // not yet opened, usable by any thread
  EXPECT_EQ(Mgr->SessionFindByType(stDBF), "");
}

TEST_F(ManagerTest, DatabasesAreReusedAndReleasedWithTheirTables) {
  Ref<IjivSession> s = Mgr->SessionOpen("applic");
  auto* session = dynamic_cast<TjivSession*>(s.get());
  ASSERT_NE(session, nullptr);
  Ref<IjivDatabase> a = s->DatabaseOpen("Data");
  Ref<IjivDatabase> b = s->DatabaseOpen("DATA");
  EXPECT_EQ(a, b);
  EXPECT_TRUE(s->DatabaseClose("data"));
  EXPECT_FALSE(s->DatabaseClose("data"));
  EXPECT_EQ(session->OpenDatabaseCount(), 0);
  a = b = nullptr;

  EXPECT_FALSE(s->DatabaseOpen("missing"));
  EXPECT_EQ(s->LastError().Number, jivDbUnknown);

  MakeStreets("Ulice", 3)->Close();
  EXPECT_EQ(session->OpenDatabaseCount(), 0);  // the last table gave the database back
  Ref<IjivTable> t1 = Mgr->TableOpen("applic", "data", "Ulice", "");
  Ref<IjivTable> t2 = Mgr->TableOpen("applic", "data", "Ulice", "");
  ASSERT_TRUE(t1 && t2);
  auto* db = dynamic_cast<TjivDatabase*>(t1->GetDatabase().get());
  EXPECT_EQ(db->ReferenceCount(), 2);
  t1->Close();
  t1->Close();  // gives back its count once
  EXPECT_EQ(db->ReferenceCount(), 1);
  t1 = nullptr;
  EXPECT_EQ(db->ReferenceCount(), 1);
  EXPECT_EQ(session->OpenDatabaseCount(), 1);
  t2 = nullptr;  // released without Close: the destructor closes
  EXPECT_EQ(session->OpenDatabaseCount(), 0);
}

TEST_F(ManagerTest, FailedOpenIsLoggedAsWarning) {
  const std::string log = ::testing::TempDir() + "jiv_manager.log";
  std::remove(log.c_str());
  SetLogFileName(log);
  EXPECT_FALSE(Mgr->TableOpen("applic", "data", "nope", ""));
  EXPECT_EQ(Mgr->LastError().Number, jivTblUnknown);
  SetLogFileName("");
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("WRN: TableOpen: tabulka neexistuje (nope) (name: nope)"), std::string::npos) << text;
}

TEST_F(ManagerTest, UniqueTableNamesAreFree) {
  Ref<IjivDatabase> db = Mgr->SessionOpen("applic")->DatabaseOpen("data");
  for (int i = 0; i < 30; ++i) {
    const std::string name = db->GetUniqueTableName("tmp", "_x");
    EXPECT_TRUE(std::regex_match(name, std::regex("tmp[0-9]{4}_x"))) << name;
    EXPECT_FALSE(db->TableExists(name));
    ASSERT_TRUE(db->TableCreate(name, "", StreetFields(), {}, EmptyJivTableInfo, false, ""));
  }
}

TEST_F(ManagerTest, TableDuplicateCopiesByOneQuotedStatement) {
  MakeStreets("Ulice", 4)->Close();
  MakeStreets("Cil", 9)->Close();
  // The target exists: it is replaced.
  ASSERT_TRUE(Mgr->TableDuplicate("applic", "data", "Ulice", "Cil", "a", "b")) << Mgr->LastErrorStr();
  Ref<IjivTable> t = Mgr->TableOpen("applic", "data", "Cil", "");
  EXPECT_EQ(t->GetRecordCount(), 4);
  auto* db = dynamic_cast<TMemDatabase*>(t->GetDatabase().get());
  ASSERT_FALSE(db->Db()->Statements.empty());
  EXPECT_EQ(db->Db()->Statements.back(), "INSERT INTO \"Cil\" SELECT * FROM \"Ulice\";");
  t->Close();

  // A name holding a double quote cannot break out of its identifier.
  ASSERT_TRUE(Mgr->TableDuplicate("applic", "data", "Ulice", "x\"; DELETE FROM \"Ulice", "", ""));
  Ref<IjivTable> odd = Mgr->TableOpen("applic", "data", "x\"; DELETE FROM \"Ulice", "");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->GetRecordCount(), 4);
  EXPECT_EQ(dynamic_cast<TMemDatabase*>(odd->GetDatabase().get())->Db()->Statements.back(),
            "INSERT INTO \"x\"\"; DELETE FROM \"\"Ulice\" SELECT * FROM \"Ulice\";");
  EXPECT_EQ(Mgr->TableOpen("applic", "data", "Ulice", "")->GetRecordCount(), 4);
}

TEST_F(ManagerTest, TableNewEmptiesAnExistingTable) {
  Ref<IjivTable> t = MakeStreets("Ulice", 5);
  Ref<IStreamAdapter> s = NewMemoryIStream();
  s->GetStream()->WriteBuffer("abc", 3);
  ASSERT_TRUE(t->TableStreamWrite("LAYOUT", Ref<IStream>(s)));
  t->Close();
  t = nullptr;
  Ref<IjivTable> fresh = Mgr->TableNew("applic", "data", "Ulice", "", StreetFields(), StreetIndices(),
                                       EmptyJivTableInfo, "", {ooCanCreate}, nullptr);
  ASSERT_TRUE(fresh) << Mgr->LastErrorStr();
  EXPECT_EQ(fresh->GetRecordCount(), 0);
  TStringList streams;
  fresh->TableStreamList(streams);
  EXPECT_EQ(streams.Count(), 0);
}

TEST_F(ManagerTest, TableCopyFiltersAbortsAndBatches) {
  const std::size_t baseRefs = JivRefLiveCount();
  Ref<IjivTable> src = MakeStreets("Ulice", 1000);
  Ref<IStreamAdapter> side = NewMemoryIStream();
  side->GetStream()->WriteBuffer("layout", 6);
  src->TableStreamWrite("LAYOUT", Ref<IStream>(side));
  src->TableStreamWrite("DICT", Ref<IStream>(side));

  int seen = 0;
  auto everySecond = [&](const Ref<IjivDataSource>& Table, const void* Rec, std::string& Text,
                         bool& Accept, bool& Abort, void* Cookie) {
    EXPECT_EQ(Cookie, &seen);
    Accept = seen++ % 2 == 0;
  };
  EXPECT_EQ(Mgr->TableCopy(src, "applic", "data", "Kopie", "", 7, "KORVI", true, everySecond, &seen), lrOK);
  EXPECT_EQ(seen, 1000);
  Ref<IjivTable> copy = Mgr->TableOpen("applic", "data", "Kopie", "");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetRecordCount(), 500);
  EXPECT_EQ(copy->GetTableInfo().Owner, 7u);
  EXPECT_EQ(copy->GetTableInfo().AppName, "KORVI");
  EXPECT_EQ(copy->GetTableParams(), "P=1");
  TStringList streams;
  copy->TableStreamList(streams);
  EXPECT_EQ(streams.Text(), "LAYOUT\r\n");  // DICT is the table's own
  // The unique single-field autoincrement index is not unique in the copy.
  EXPECT_FALSE(copy->GetIndex(0).Unique);
  copy->Close();

  // The source keeps its texts and streams: nothing was shared without being counted.
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(src->GetRecordSize()), 0);
  src->First();
  ASSERT_TRUE(src->RecordRead(rec.data(), true));
  EXPECT_EQ(src->GetValueAsString(rec.data(), "Nazev"), "Ulice 0");
  src->Next();
  ASSERT_TRUE(src->RecordRead(rec.data(), true));
  EXPECT_EQ(GetStreamSize(src->GetValue(rec.data(), "Foto").Stream()), 1);
  src->RecordNull(rec.data());

  // An abort in the second batch keeps the first one.
  int n = 0;
  auto abortAt10 = [&](const Ref<IjivDataSource>&, const void*, std::string&, bool&, bool& Abort, void*) {
    if (++n == 10) Abort = true;
  };
  const TjivFields wide = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                         TjivField::Make("Blok", "", jivByteArray, 8000, fmData, "")});
  ASSERT_TRUE(Mgr->TableCreate("applic", "data", "Siroka", "", wide, {}, EmptyJivTableInfo, true, ""));
  Ref<IjivTable> w = Mgr->TableOpen("applic", "data", "Siroka", "");
  std::vector<std::uint8_t> wr(static_cast<std::size_t>(w->GetRecordSize()), 0);
  for (int i = 0; i < 30; ++i) {
    w->SetValue(wr.data(), 0, TjivValue(i));
    ASSERT_TRUE(w->RecordAdd(wr.data()));
  }
  ASSERT_EQ(TjivManager::CopyBatchSize(w->GetRecordSize(), w->GetRecordSize()), 8);
  EXPECT_EQ(Mgr->TableCopy(Ref<IjivDataSource>(w), "applic", "data", "Siroka2", "", 0, "", true, abortAt10, nullptr),
            lrAbort);
  EXPECT_EQ(Mgr->TableOpen("applic", "data", "Siroka2", "")->GetRecordCount(), 8);

  // Records of 300 bytes go in batches of 218, and all arrive.
  EXPECT_EQ(TjivManager::CopyBatchSize(300, 300), 218);
  const TjivFields f300 = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                         TjivField::Make("Pad", "", jivByteArray, 296, fmData, "")});
  ASSERT_TRUE(Mgr->TableCreate("applic", "data", "T300", "", f300, {}, EmptyJivTableInfo, true, ""));
  Ref<IjivTable> t300 = Mgr->TableOpen("applic", "data", "T300", "");
  ASSERT_EQ(t300->GetRecordSize(), 300);
  std::vector<std::uint8_t> r300(300, 0);
  for (int i = 0; i < 1000; ++i) {
    t300->SetValue(r300.data(), 0, TjivValue(i));
    t300->RecordAdd(r300.data());
  }
  EXPECT_EQ(Mgr->TableCopy(Ref<IjivDataSource>(t300), "applic", "data", "T300b", "", 0, "", true, nullptr, nullptr), lrOK);
  Ref<IjivTable> b300 = Mgr->TableOpen("applic", "data", "T300b", "");
  EXPECT_EQ(b300->GetRecordCount(), 1000);
  b300->Last();
  ASSERT_TRUE(b300->RecordRead(r300.data(), false));
  EXPECT_EQ(b300->GetValue(r300.data(), 0).AsInteger(), 999);

  src = copy = w = t300 = b300 = nullptr;
  Mgr = nullptr;  // closes the session; the store of the tables goes with it
  EXPECT_EQ(JivRefLiveCount(), baseRefs);
}

TEST_F(ManagerTest, TableCopyReportsAFailedWrite) {
  Ref<IjivTable> src = MakeStreets("Ulice", 20);
  auto breakWrites = [](const Ref<IjivDataSource>& Table, const void*, std::string&, bool&, bool&, void*) {
    if (auto* t = dynamic_cast<TMemTable*>(Table.get())) t->Data()->FailWrites = true;
  };
  EXPECT_EQ(Mgr->TableCopy(Ref<IjivDataSource>(src), "applic", "data", "Kopie", "", 0, "", true, breakWrites, nullptr),
            lrError);
  // Creation failures are errors too: an existing table without CanOverwrite.
  EXPECT_EQ(Mgr->TableCopy(Ref<IjivDataSource>(src), "applic", "data", "Kopie", "", 0, "", false, nullptr, nullptr),
            lrError);
  EXPECT_EQ(Mgr->TableCopy(Ref<IjivDataSource>(src), "nosession", "data", "K2", "", 0, "", true, nullptr, nullptr),
            lrError);
}

TEST_F(ManagerTest, OpenSessionsAndCloseAndNil) {
  Ref<IjivSession> own(new TMemSession("vlastni", stVizer4));
  ASSERT_TRUE(Mgr->SessionAdd(own));
  EXPECT_EQ(Mgr->SessionOpen("VLASTNI"), own);
  EXPECT_EQ(Mgr->GetSessionConfigByName("vlastni").DBType, stVizer4);
  EXPECT_EQ(Mgr->GetSessionConfigByName("vlastni").ConnType, ctLocalServer);
  EXPECT_FALSE(Mgr->SessionAdd(Ref<IjivSession>(new TMemSession("Vlastni", stVizer4))));
  EXPECT_EQ(Mgr->LastError().Number, jivSessAlreadyExists);

  // CloseAndNil closes a data object and clears the variable; another object is only released.
  Ref<IjivTable> t = MakeStreets("Ulice", 1);
  auto* db = dynamic_cast<TjivDatabase*>(t->GetDatabase().get());
  Ref<IjivDatabase> keep(db);
  EXPECT_EQ(db->ReferenceCount(), 1);
  CloseAndNil(t);
  EXPECT_FALSE(t);
  EXPECT_EQ(db->ReferenceCount(), 0);
  Ref<IStream> other = NewMemoryIStream();
  CloseAndNil(other);
  EXPECT_FALSE(other);
  Ref<IjivQuery> none;
  CloseAndNil(none);
  EXPECT_FALSE(none);
  Mgr->SessionClose("vlastni");
  EXPECT_FALSE(Mgr->SessionExists("vlastni"));
}
