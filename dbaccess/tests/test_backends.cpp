// The contract every back end keeps, run on each of them through the same calls: the dBase
// back end and the engine back end (embedded with MaxRAM=50, in an in-process server, and on
// korvi-server over TLS, its Unix socket and shared memory). Record buffers only, the common field
// types, navigation with its position rules, batches, bookmarks, writes, identity, table
// operations, locks, exclusive use and copies from one back end to the other.

#include <gtest/gtest.h>

#include <filesystem>

#include "cmake/ProgramPaths.h"
#include "dbaccess/JIV_DBF.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tests/DbfTestUtils.h"
#include "dbaccess/tests/VizerServerKit.h"
#include "rtl/DateTime.h"

using namespace korvi;
namespace fs = std::filesystem;

const char* const korvi::vizertest::kVizerServerProgram = KORVI_SERVER_PROGRAM;

namespace {

struct TBackEnd {
  const char* Name;
  TjivSessionType Type;
  TjivConnectionType Conn;
};

const TBackEnd kBackEnds[] = {
    {"dBase", stDBF, ctTCP},
    {"engine", stVizer4, ctLocalServer},
    {"engineInProcess", stVizer4, ctLocalCOM},
    {"engineTcp", stVizer4, ctTCP},
    {"engineUnixSocket", stVizer4, ctNamedPipe},
    {"engineSharedMemory", stVizer4, ctSharedMemory},
};

class BackEnds : public ::testing::TestWithParam<TBackEnd> {
protected:
  void SetUp() override {
    BaseRefs = JivRefLiveCount();
    RegisterJivDBF();
    RegisterJivVizer4();
    TjivSessionConfig cfg;
    cfg.Name = "s";
    if (GetParam().Type == stVizer4) {
      ASSERT_TRUE(Server.Start({GetParam().Name, GetParam().Conn}, std::string("be_") + GetParam().Name));
      Folder = Server.Folder;
      Server.Fill(cfg);
    } else {
      Folder = dbftest::MakeTempFolder(std::string("be_") + GetParam().Name);
      cfg.DBType = GetParam().Type;
      cfg.ConnType = GetParam().Conn;
    }
    ASSERT_FALSE(Folder.empty());
    SetVizerTempTablesFile(Folder + "/temp-tables.ini");
    Mgr = MakeRef<TjivManager>();
    ASSERT_TRUE(Mgr->SessionAdd(cfg));
    Session = Mgr->SessionOpen("s");
    ASSERT_TRUE(Session) << Mgr->LastErrorStr();
    if (GetParam().Type == stVizer4)
      ASSERT_TRUE(Server.MakeDatabase(Session, Folder)) << Session->LastErrorStr();
    else
      ASSERT_TRUE(Session->DatabaseCreate("DATA", {TVariant(Folder)})) << Session->LastErrorStr();
  }
  void TearDown() override {
    Session = nullptr;
    Mgr = nullptr;
    SetVizerTempTablesFile("");
    Server.Stop();
    std::error_code ec;
    fs::remove_all(Folder, ec);
    EXPECT_EQ(JivRefLiveCount(), BaseRefs);
  }
  Ref<IjivTable> Open(const std::string& Name, const TjivFields& Fields, TjivTableOpenOptions Options = {ooCanCreate},
                      const TjivTableInfo& Info = EmptyJivTableInfo) {
    return Mgr->TableOpen("s", "DATA", Name, "", Fields, {}, Info, Options, nullptr, nullptr);
  }
  std::vector<std::uint8_t> Buffer(const Ref<IjivTable>& T, int Count = 1) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(T->GetRecordSize()) * Count, 0);
  }
  // Adds records numbered From .. To - 1 of the small layout (Nazev, Pocet).
  void AddNumbered(const Ref<IjivTable>& T, int From, int To) {
    auto rec = Buffer(T);
    for (int i = From; i < To; ++i) {
      T->SetValue(rec.data(), "Nazev", TjivValue("Položka " + std::to_string(i)));
      T->SetValue(rec.data(), "Pocet", TjivValue(i));
      ASSERT_TRUE(T->RecordAdd(rec.data())) << T->LastErrorStr();
    }
    T->RecordNull(rec.data());
  }
  int Current(const Ref<IjivTable>& T) {
    auto rec = Buffer(T);
    if (!T->RecordRead(rec.data(), false)) return -1;
    const int v = T->GetTrueValue(rec.data(), "Pocet").AsInteger();
    T->RecordNull(rec.data());
    return v;
  }

  std::size_t BaseRefs = 0;
  vizertest::TVizerServer Server;
  std::string Folder;
  Ref<TjivManager> Mgr;
  Ref<IjivSession> Session;
};

TjivFields Small() {
  return MakeJivFields({TjivField::Make("Nazev", "", jivUniString, 30, fmData, "Název"),
                        TjivField::Make("Pocet", "", jivInt32, 0, fmData, "")});
}

TjivFields CommonTypes() {
  return MakeJivFields({
      TjivField::Make("Bool", "", jivBoolean, 0, fmData, ""),
      TjivField::Make("Byte", "", jivByte, 0, fmData, ""),
      TjivField::Make("Word16", "", jivWord16, 0, fmData, ""),
      TjivField::Make("Word32", "", jivWord32, 0, fmData, ""),
      TjivField::Make("Int8", "", jivInt8, 0, fmData, ""),
      TjivField::Make("Int16", "", jivInt16, 0, fmData, ""),
      TjivField::Make("Int32", "", jivInt32, 0, fmData, ""),
      TjivField::Make("Calc", "", jivUniString, 0, fmCalculated, ""),
      TjivField::Make("Int64", "", jivInt64, 0, fmData, ""),
      TjivField::Make("Double", "", jivDouble, 0, fmData, ""),
      TjivField::Make("Date", "", jivDate, 0, fmData, ""),
      TjivField::Make("Time", "", jivTime, 0, fmData, ""),
      TjivField::Make("DateTime", "", jivDateTime, 0, fmData, ""),
      TjivField::Make("UniStr", "", jivUniString, 20, fmData, "Název"),
      TjivField::Make("UniText", "", jivUniText, 0, fmData, ""),
  });
}

TEST_P(BackEnds, CreatingOpeningAndEveryCommonType) {
  Ref<IjivTable> t = Open("Typy", CommonTypes());
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  EXPECT_TRUE(t->GetStateOptions().Contains(soCreated));
  EXPECT_EQ(t->GetRecordSize(), JivFieldsDataSize(CommonTypes()));
  EXPECT_GE(t->FieldIndex("UniText"), 0);
  auto rec = Buffer(t);
  for (int i = 0; i < 3; ++i) {
    t->SetValue(rec.data(), "Bool", TjivValue(i == 1));
    t->SetValue(rec.data(), "Byte", TjivValue(250 + i));
    t->SetValue(rec.data(), "Word16", TjivValue(65000 + i));
    t->SetValue(rec.data(), "Word32", TjivValue(static_cast<std::int64_t>(4000000000LL + i)));
    t->SetValue(rec.data(), "Int8", TjivValue(-120 + i));
    t->SetValue(rec.data(), "Int16", TjivValue(-32000 + i));
    t->SetValue(rec.data(), "Int32", TjivValue(-2100000000 + i));
    t->SetValue(rec.data(), "Int64", TjivValue(static_cast<std::int64_t>(-4000000000000LL + i)));
    t->SetValue(rec.data(), "Double", TjivValue(-12.375 * (i + 1)));
    t->SetValue(rec.data(), "Date", TjivValue::FromDate(EncodeDate(2025, 2, 25 + i)));
    t->SetValue(rec.data(), "Time", TjivValue::FromDate(EncodeTime(23, 59, 57 + i, 0)));
    t->SetValue(rec.data(), "DateTime", TjivValue::FromDate(EncodeDateTime(2000, 1, 1, 0, 0, i, 0)));
    t->SetValue(rec.data(), "UniStr", TjivValue("Příliš žluťoučký " + std::to_string(i)));
    t->SetValue(rec.data(), "UniText", TjivValue(std::string(700 + i, 'x') + "ščř"));
    ASSERT_TRUE(t->RecordAdd(rec.data())) << t->LastErrorStr();
  }
  t->RecordNull(rec.data());
  t->Close();
  t = Open("Typy", CommonTypes(), {});
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  EXPECT_FALSE(t->GetStateOptions().Contains(soCreated));
  EXPECT_EQ(t->GetRecordCount(), 3);
  t->First();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(t->RecordRead(rec.data(), true)) << t->LastErrorStr();
    EXPECT_EQ(t->GetTrueValue(rec.data(), "Bool").AsBoolean(), i == 1);
    EXPECT_EQ(t->GetTrueValue(rec.data(), "Byte").AsInteger(), 250 + i);
    EXPECT_EQ(t->GetTrueValue(rec.data(), "Word16").AsInteger(), 65000 + i);
    EXPECT_EQ(t->GetTrueValue(rec.data(), "Word32").AsInt64(), 4000000000LL + i);
    EXPECT_EQ(t->GetTrueValue(rec.data(), "Int8").AsInteger(), -120 + i);
    EXPECT_EQ(t->GetTrueValue(rec.data(), "Int16").AsInteger(), -32000 + i);
    EXPECT_EQ(t->GetTrueValue(rec.data(), "Int32").AsInteger(), -2100000000 + i);
    EXPECT_EQ(t->GetTrueValue(rec.data(), "Int64").AsInt64(), -4000000000000LL + i);
    EXPECT_EQ(t->GetTrueValue(rec.data(), "Double").AsDouble(), -12.375 * (i + 1));
    EXPECT_EQ(t->GetTrueValue(rec.data(), "Date").AsDateTime(), EncodeDate(2025, 2, 25 + i));
    EXPECT_NEAR(t->GetTrueValue(rec.data(), "Time").AsDateTime(), EncodeTime(23, 59, 57 + i, 0), 1e-8);
    EXPECT_NEAR(t->GetTrueValue(rec.data(), "DateTime").AsDateTime(), EncodeDateTime(2000, 1, 1, 0, 0, i, 0), 1e-8);
    EXPECT_EQ(t->GetTrueValue(rec.data(), "UniStr").AsString(), "Příliš žluťoučký " + std::to_string(i));
    EXPECT_EQ(t->GetTrueValue(rec.data(), "UniText").AsString(), std::string(700 + i, 'x') + "ščř");
    t->Next();
  }
  t->RecordNull(rec.data());
  // A missing table without definitions is not made.
  EXPECT_FALSE(Mgr->TableOpen("s", "DATA", "Nic", ""));
  EXPECT_EQ(Mgr->LastError().Number, jivTblUnknown);
}

TEST_P(BackEnds, NavigationFollowsThePositionRules) {
  Ref<IjivTable> t = Open("N", Small());
  ASSERT_TRUE(t);
  AddNumbered(t, 1, 6);
  // After First the first record, a following Next the second.
  t->First();
  EXPECT_EQ(Current(t), 1);
  ASSERT_TRUE(t->Next());
  EXPECT_EQ(Current(t), 2);
  // After Last, Prior gives the last but one.
  t->Last();
  EXPECT_EQ(Current(t), 5);
  ASSERT_TRUE(t->Prior());
  EXPECT_EQ(Current(t), 4);
  ASSERT_TRUE(t->Next());
  EXPECT_FALSE(t->Next());
  EXPECT_EQ(t->LastError().Number, jivTblEof);
  t->First();
  EXPECT_FALSE(t->Prior());
  EXPECT_EQ(t->LastError().Number, jivTblBof);
  EXPECT_TRUE(t->Next());
  EXPECT_EQ(Current(t), 1);
  t->First();
  EXPECT_TRUE(t->Move(3));
  EXPECT_EQ(Current(t), 4);
  EXPECT_TRUE(t->Move(-2));
  EXPECT_EQ(Current(t), 2);
  EXPECT_FALSE(t->Move(10));
  // Bookmarks.
  t->First();
  t->Next();
  TBytes mark;
  ASSERT_TRUE(t->GetBookmark(mark));
  EXPECT_EQ(static_cast<int>(mark.size()), t->GetBookmarkSize());
  t->Last();
  ASSERT_TRUE(t->SetToBookmark(mark));
  EXPECT_EQ(Current(t), 2);
  ASSERT_TRUE(t->Next());
  EXPECT_EQ(Current(t), 3);
  // Writes: a changed record, a deleted one (the table stands on the one after it), Clear.
  ASSERT_TRUE(t->SetToBookmark(mark));
  auto rec = Buffer(t);
  ASSERT_TRUE(t->RecordRead(rec.data(), false));
  t->SetValue(rec.data(), "Pocet", TjivValue(20));
  ASSERT_TRUE(t->RecordModify(rec.data(), false)) << t->LastErrorStr();
  EXPECT_EQ(Current(t), 20);
  ASSERT_TRUE(t->RecordDelete());
  EXPECT_EQ(Current(t), 3);
  EXPECT_EQ(t->GetRecordCount(), 4);
  t->RecordNull(rec.data());
  ASSERT_TRUE(t->Clear());
  EXPECT_EQ(t->GetRecordCount(), 0);
  t->First();
  EXPECT_EQ(Current(t), -1);
}

TEST_P(BackEnds, BatchesReadWholeTablesBothWays) {
  Ref<IjivTable> t = Open("B", Small());
  ASSERT_TRUE(t);
  {
    auto recs = Buffer(t, 30);
    const int size = t->GetRecordSize();
    for (int i = 0; i < 30; ++i) {
      t->SetValue(recs.data() + i * size, "Nazev", TjivValue("Položka " + std::to_string(i)));
      t->SetValue(recs.data() + i * size, "Pocet", TjivValue(i));
    }
    ASSERT_TRUE(t->RecordsAdd(recs.data(), 30)) << t->LastErrorStr();
    for (int i = 0; i < 30; ++i) t->RecordNull(recs.data() + i * size);
  }
  EXPECT_TRUE(t->RecordsAdd(nullptr, 0));
  auto recs = Buffer(t, 100);
  const int size = t->GetRecordSize();
  auto release = [&](int n) {
    for (int i = 0; i < n; ++i) t->RecordNull(recs.data() + i * size);
  };
  int got = 0;
  t->First();
  ASSERT_TRUE(t->RecordsRead(recs.data(), 100, got, false, rdForward)) << t->LastErrorStr();
  ASSERT_EQ(got, 30);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(t->GetTrueValue(recs.data() + i * size, "Pocet").AsInteger(), i);
    EXPECT_EQ(t->GetTrueValue(recs.data() + i * size, "Nazev").AsString(), "Položka " + std::to_string(i));
  }
  release(got);
  EXPECT_FALSE(t->RecordsRead(recs.data(), 100, got, false, rdForward));
  EXPECT_EQ(got, 0);
  // The engine says the batch that reached the end was the last one; dBase reports the end.
  if (GetParam().Type == stVizer4) {
    EXPECT_EQ(t->LastError().Number, jivNone);
  }
  // In portions: each begins where the last ended.
  t->First();
  std::vector<int> seen;
  while (t->RecordsRead(recs.data(), 7, got, false, rdForward) && got > 0) {
    for (int i = 0; i < got; ++i) seen.push_back(t->GetTrueValue(recs.data() + i * size, "Pocet").AsInteger());
    release(got);
  }
  ASSERT_EQ(seen.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(seen[i], i);
  // Backwards from the end.
  t->Last();
  ASSERT_TRUE(t->RecordsRead(recs.data(), 3, got, false, rdBackward));
  ASSERT_EQ(got, 3);
  EXPECT_EQ(t->GetTrueValue(recs.data(), "Pocet").AsInteger(), 29);
  EXPECT_EQ(t->GetTrueValue(recs.data() + 2 * size, "Pocet").AsInteger(), 27);
  release(got);
  EXPECT_TRUE(t->RecordsReadAll(recs.data(), 5, false, rdBackward));
  EXPECT_EQ(t->GetTrueValue(recs.data(), "Pocet").AsInteger(), 26);
  release(5);
}

TEST_P(BackEnds, ABatchGivesBackItsTextsTogetherAndTheNextReadsIntoTheClearedBuffer) {
  Ref<IjivTable> t = Open("C", Small());
  ASSERT_TRUE(t);
  // Texts, empty texts and Czech texts in turn; batches of 7 shift the turn, so a slot that held
  // a text in one batch holds an empty one in the next.
  auto nameOf = [](int i) {
    return i % 3 == 1 ? std::string() : (i % 3 == 2 ? "Žluťoučký kůň " : "Položka ") + std::to_string(i);
  };
  constexpr int N = 25;
  {
    auto rec = Buffer(t);
    for (int i = 0; i < N; ++i) {
      t->SetValue(rec.data(), "Nazev", TjivValue(nameOf(i)));
      t->SetValue(rec.data(), "Pocet", TjivValue(i));
      ASSERT_TRUE(t->RecordAdd(rec.data())) << t->LastErrorStr();
    }
    t->RecordNull(rec.data());
  }
  const int size = t->GetRecordSize();
  auto recs = Buffer(t, 7);
  const std::size_t live = JivRefLiveCount();
  std::vector<std::string> names;
  int got = 0;
  t->First();
  while (t->RecordsRead(recs.data(), 7, got, false, rdForward) && got > 0) {
    for (int i = 0; i < got; ++i) names.push_back(t->GetTrueValue(recs.data() + i * size, "Nazev").AsString());
    const int first = static_cast<int>(names.size()) - got;
    t->RecordsNullDynFields(recs.data(), got);
    EXPECT_EQ(JivRefLiveCount(), live);
    for (int i = 0; i < got; ++i) {
      EXPECT_EQ(JivSlotRef(recs.data() + i * size), 0u);  // Nazev is the record's first field
      EXPECT_EQ(t->GetTrueValue(recs.data() + i * size, "Pocet").AsInteger(), first + i);  // fixed fields stay
    }
  }
  ASSERT_EQ(names.size(), static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) EXPECT_EQ(names[i], nameOf(i)) << i;
  // Nothing to clear is no error.
  t->RecordsNullDynFields(recs.data(), 0);
  t->RecordsNullDynFields(nullptr, 7);
}

TEST_P(BackEnds, TableOperations) {
  {
    Ref<IjivTable> t = Open("T", Small());
    ASSERT_TRUE(t) << Mgr->LastErrorStr();
    AddNumbered(t, 0, 10);
    // A table that is open cannot be deleted.
    EXPECT_FALSE(Mgr->TableDelete("s", "DATA", "T"));
  }
  EXPECT_TRUE(Mgr->TableExists("s", "DATA", "T"));
  TStringList list;
  Mgr->TableList("s", "DATA", list);
  EXPECT_EQ(list.Count(), 1);
  ASSERT_TRUE(Mgr->TableEmpty("s", "DATA", "T", "")) << Mgr->LastErrorStr();
  Ref<IjivTable> t = Open("T", Small(), {});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetRecordCount(), 0);
  t = nullptr;
  ASSERT_TRUE(Mgr->TableDelete("s", "DATA", "T"));
  EXPECT_FALSE(Mgr->TableExists("s", "DATA", "T"));
  EXPECT_FALSE(Mgr->TableDelete("s", "DATA", "T"));
}

TEST_P(BackEnds, LocksExclusiveUseAndTemporaryTables) {
  Ref<IjivTable> a = Open("L", Small());
  Ref<IjivTable> b = Open("L", Small(), {});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->TableIsLocked(), ltNotAtAll);
  ASSERT_TRUE(a->TableLockAcquire()) << a->LastErrorStr();
  EXPECT_EQ(a->TableIsLocked(), ltYesByUs);
  EXPECT_EQ(b->TableIsLocked(), ltYesByAnother);
  ASSERT_TRUE(a->TableLockRelease());
  EXPECT_EQ(b->TableIsLocked(), ltNotAtAll);
  EXPECT_FALSE(Open("L", Small(), {ooExclusive}));
  EXPECT_EQ(Mgr->LastError().Number, jivTblOpened);
  a = nullptr;
  b = nullptr;
  Ref<IjivTable> x = Open("L", Small(), {ooExclusive});
  ASSERT_TRUE(x) << Mgr->LastErrorStr();
  EXPECT_FALSE(Open("L", Small(), {}));
  x = nullptr;
  Ref<IjivTable> ro = Open("L", Small(), {ooReadOnly});
  ASSERT_TRUE(ro);
  auto rec = Buffer(ro);
  EXPECT_FALSE(ro->RecordAdd(rec.data()));
  ro = nullptr;
  Ref<IjivTable> tmp = Open("Tmp", Small(), {ooCanCreate, ooTemporary});
  ASSERT_TRUE(tmp);
  EXPECT_TRUE(Mgr->TableExists("s", "DATA", "Tmp"));
  tmp = nullptr;
  EXPECT_FALSE(Mgr->TableExists("s", "DATA", "Tmp"));
}

TEST_P(BackEnds, CopiesToAndFromTheOtherBackEnd) {
  const TBackEnd& other = GetParam().Type == stDBF ? kBackEnds[1] : kBackEnds[0];
  const std::string otherFolder = Folder + "/other";
  fs::create_directories(otherFolder);
  TjivSessionConfig cfg;
  cfg.Name = "o";
  cfg.DBType = other.Type;
  cfg.ConnType = other.Conn;
  if (other.Type == stVizer4) cfg.Params = "MaxRAM=50";
  ASSERT_TRUE(Mgr->SessionAdd(cfg));
  ASSERT_TRUE(Mgr->SessionOpen("o")->DatabaseCreate("OTHER", {TVariant(otherFolder)}));
  const TjivFields f = MakeJivFields({TjivField::Make("Nazev", "", jivUniString, 30, fmData, ""),
                                      TjivField::Make("Pocet", "", jivInt32, 0, fmData, ""),
                                      TjivField::Make("Pozn", "", jivUniText, 0, fmData, "")});
  Ref<IjivTable> src = Open("Src", f);
  ASSERT_TRUE(src);
  auto rec = Buffer(src);
  for (int i = 0; i < 300; ++i) {
    src->SetValue(rec.data(), "Nazev", TjivValue("Položka " + std::to_string(i)));
    src->SetValue(rec.data(), "Pocet", TjivValue(i));
    src->SetValue(rec.data(), "Pozn", TjivValue("poznámka\r\n" + std::to_string(i)));
    ASSERT_TRUE(src->RecordAdd(rec.data()));
  }
  src->RecordNull(rec.data());
  ASSERT_EQ(Mgr->TableCopy(Ref<IjivDataSource>(src), "o", "OTHER", "Kopie", "", 0, "", true, nullptr, nullptr), lrOK)
      << Mgr->LastErrorStr();
  Ref<IjivTable> copy = Mgr->TableOpen("o", "OTHER", "Kopie", "", f, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  ASSERT_TRUE(copy) << Mgr->LastErrorStr();
  EXPECT_EQ(copy->GetRecordCount(), 300);
  // And back again.
  ASSERT_EQ(Mgr->TableCopy(Ref<IjivDataSource>(copy), "s", "DATA", "Zpet", "", 0, "", true, nullptr, nullptr), lrOK)
      << Mgr->LastErrorStr();
  Ref<IjivTable> back = Mgr->TableOpen("s", "DATA", "Zpet", "", f, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetRecordCount(), 300);
  back->Last();
  auto r2 = Buffer(back);
  ASSERT_TRUE(back->RecordRead(r2.data(), true));
  EXPECT_EQ(back->GetTrueValue(r2.data(), "Nazev").AsString(), "Položka 299");
  EXPECT_EQ(back->GetTrueValue(r2.data(), "Pozn").AsString(), "poznámka\r\n299");
  back->RecordNull(r2.data());
}

INSTANTIATE_TEST_SUITE_P(Jiv, BackEnds, ::testing::ValuesIn(kBackEnds),
                         [](const ::testing::TestParamInfo<TBackEnd>& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// Logging in to korvi-server over TLS: the password in the clear or in its MD5 form (the item
// "HashPassword"), the server trusted by its pinned certificate only; no password reaches an
// error text.
TEST(VizerRemoteSessions, LoginFormsAndTrustOverTls) {
  RegisterJivVizer4();
  vizertest::TVizerServer server;
  ASSERT_TRUE(server.Start({"Tcp", ctTCP}, "login"));
  // The MD5 form is checked with the password itself, which the server has only for the users
  // given in [hash-login].
  std::ofstream(server.Process->Settings, std::ios::app) << "[hash-login]\n" << test::kUser << "=" << test::kPassword << "\n";
  server.Process->Kill(SIGTERM);
  ASSERT_TRUE(server.Process->Start());
  struct TCase {
    const char* Name;
    std::string Password;
    std::string Params;
    TjivErrorNumber Error;
  } cases[] = {
      {"clear", test::kPassword, "", jivNone},
      {"hashed", test::kPassword, "HashPassword", jivNone},
      {"hashedLowerCase", test::kPassword, "hashpassword", jivNone},  // not the item: sent in the clear
      {"wrong", "spatne-heslo", "", jivConnInvalidUserPass},
      {"wrongHashed", "spatne-heslo", "HashPassword", jivConnInvalidUserPass},
      {"otherCertificate", test::kPassword, "Fingerprint=" + std::string(64, 'a'), jivConnNotEstablished},
  };
  Ref<TjivManager> mgr = MakeRef<TjivManager>();
  for (const TCase& c : cases) {
    TjivSessionConfig cfg;
    cfg.Name = c.Name;
    server.Fill(cfg);
    cfg.Password = c.Password;
    if (c.Params.rfind("Fingerprint=", 0) == 0) cfg.Params = c.Params;
    else if (!c.Params.empty()) cfg.Params += ";" + c.Params;
    ASSERT_TRUE(mgr->SessionAdd(cfg));
    Ref<IjivSession> s = mgr->SessionOpen(cfg.Name);
    EXPECT_EQ(mgr->LastError().Number, c.Error) << c.Name << ": " << mgr->LastErrorStr();
    EXPECT_EQ(s != nullptr, c.Error == jivNone) << c.Name;
    EXPECT_EQ(mgr->LastErrorStr().find(c.Password), std::string::npos) << c.Name;
    if (s) {
      EXPECT_TRUE(s->DatabaseExists("DATA")) << c.Name;
    }
  }
}

}  // namespace
