#include <gtest/gtest.h>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdTableDescriptors.h"
#include "engine/storage/nxsrServerDataDict.h"
#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TnxErrorCode CodeOfSubEngines(const std::function<void()>& f, std::string* aMessage = nullptr) {
  try {
    f();
  } catch (const EnxBaseException& e) {
    if (aMessage) *aMessage = e.what();
    return e.ErrorCode();
  }
  return 0;
}

std::string BytesSubEngines(std::size_t n, char c) { return std::string(n, c); }

}  // namespace

TEST(SubEngines, RegistriesFindEnginesByNameWithoutCase) {
  const TnxClass* cls = nullptr;
  TnxStreamEngineFactory f{};
  EXPECT_TRUE(TnxBaseStreamEngine::FindSubEngineClass("NX1XDEFAULT", cls, f));
  EXPECT_EQ(cls, &TnxSimpleStreamEngine::StaticClass());
  TnxAutoIncEngineFactory af{};
  EXPECT_TRUE(TnxBaseAutoIncEngine::FindSubEngineClass("nx1xdefault", cls, af));
  EXPECT_EQ(cls, &TnxSimpleAutoIncEngine::StaticClass());
  // One class under two names goes with both.
  TnxBaseStreamEngine::RegisterEngine(TnxSimpleStreamEngine::StaticClass(), TnxSimpleStreamEngine::Factory(), "Second");
  EXPECT_TRUE(TnxBaseStreamEngine::FindSubEngineClass("second", cls, f));
  EXPECT_THROW(TnxBaseStreamEngine::RegisterEngine(TnxSimpleStreamEngine::StaticClass(),
                                                   TnxSimpleStreamEngine::Factory(), "SECOND"),
               std::exception);
  TnxBaseStreamEngine::UnregisterEngine(TnxSimpleStreamEngine::StaticClass());
  EXPECT_FALSE(TnxBaseStreamEngine::FindSubEngineClass("second", cls, f));
  EXPECT_FALSE(TnxBaseStreamEngine::FindSubEngineClass("nx1xDefault", cls, f));
  TnxBaseStreamEngine::RegisterEngine(TnxSimpleStreamEngine::StaticClass(), TnxSimpleStreamEngine::Factory(),
                                      "nx1xDefault");
  std::vector<const TnxSubEngineKind*> kinds = nxSubEngineKinds();
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_STREQ(kinds[0]->Word, "stream");
  EXPECT_STREQ(kinds[1]->Word, "autoinc");
}

TEST(SubEngines, UnknownEnginesAreNamedInTheRefusal) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "u.nx1");
  t.Create();
  t.File->SetStreamEngineName("Exotic");
  std::string msg;
  EXPECT_EQ(CodeOfSubEngines([&] { TnxBaseStreamEngine::CreateEngine(static_cast<TnxDataDictionary*>(nullptr), t.Main.get(), nullptr); },
                   &msg),
            DBIERR_NX_SUBENGINENOTSUPPORTED);
  EXPECT_NE(msg.find("Unknown stream engine: \"Exotic\""), std::string::npos) << msg;
  TnxBlockAccessList files{t.Main.get()};
  EXPECT_EQ(TnxBaseAutoIncEngine::CreateEngine(static_cast<TnxBaseAutoIncDescriptor*>(nullptr), files, nullptr),
            nullptr);
  // A whole dictionary, nested tables included, is checked against the registries.
  TnxServerDataDict d;
  d.FieldsDescriptor()->AddField("ID", "", nxtInt32, 0, 0, false);
  d.AddRecordDescriptor(nullptr);
  std::string first;
  EXPECT_EQ(CodeOfSubEngines([&] { d.CheckValid(false); }, &first), 0u) << first;
  TnxNestedTableDescriptor* nested = d.TablesDescriptor()->AddTable("Child");
  nested->FieldsDescriptor()->AddField("X", "", nxtInt32, 0, 0, false);
  nested->AddRecordDescriptor(nullptr);
  nested->AddAutoIncDescriptor(nullptr)->SetAutoIncEngine("Mystery");
  EXPECT_EQ(CodeOfSubEngines([&] { d.CheckValid(false); }, &msg), DBIERR_NX_SUBENGINENOTSUPPORTED);
  EXPECT_NE(msg.find("Unknown autoinc engine: \"Mystery\""), std::string::npos) << msg;
  nested->AddAutoIncDescriptor(nullptr);
  d.AddStreamDescriptor(nullptr)->SetStreamEngine("Riddle");
  EXPECT_EQ(CodeOfSubEngines([&] { d.CheckValid(false); }, &msg), DBIERR_NX_SUBENGINENOTSUPPORTED);
  EXPECT_NE(msg.find("Unknown stream engine: \"Riddle\""), std::string::npos) << msg;
}

TEST(SubEngines, TheServerDictionaryLivesInTheFile) {
  TTempFolder dir;
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "d.nx1");
    t.Create();
    TnxServerDataDict d;
    d.FieldsDescriptor()->AddField("Name", "", nxtShortString, 40, 0, false);
    d.FieldsDescriptor()->AddField("Count", "", nxtInt32, 0, 0, true);
    auto tr = db.Begin();
    d.WriteToFile(t.Streams.get(), tr.get(), nxEngineVersion);
    tr->Commit();
    EXPECT_TRUE(d.ReadOnly());
    EXPECT_EQ(CodeOfSubEngines([&] { d.FieldsDescriptor()->AddField("More", "", nxtInt32, 0, 0, false); }),
              DBIERR_NX_DICTIONARYREADONLY);
    d.ForceOffReadOnly();
    EXPECT_FALSE(d.ReadOnly());
    d.FieldsDescriptor()->AddField("More", "", nxtInt32, 0, 0, false);
    // The dictionary stream is listed but not counted among the named streams.
    TStringList names;
    t.Streams->GetNamedStreamList(nullptr, names);
    EXPECT_EQ(names.IndexOf("DICT"), 0);
    std::uint32_t count = 9;
    t.Streams->GetNamedStreamCount(nullptr, count);
    EXPECT_EQ(count, 0u);
  }
  TStructureReport rep = CheckTableStructure(dir.File("d.nx1"));
  EXPECT_TRUE(rep.Ok()) << rep.Text();
  EXPECT_TRUE(rep.Streams.count("DICT"));
  TTestDatabase db(dir.Path);
  TTestTable t(db, "d.nx1");
  ASSERT_EQ(t.Open(), 0u);
  TnxServerDataDict r;
  r.ReadFromFile(t.Streams.get(), nullptr);
  EXPECT_TRUE(r.ReadOnly());
  EXPECT_EQ(r.FieldsDescriptor()->FieldCount(), 2);
  EXPECT_EQ(r.FieldsDescriptor()->GetFieldFromName("count"), 1);
  EXPECT_EQ(r.HeaderSignature(), "NX!2");
  EXPECT_EQ(r.BaseName(), "d.nx1");
  // Without its stream the dictionary is missing.
  auto tr = db.Begin();
  EXPECT_EQ(t.Streams->DeleteNamedStream(tr.get(), "dict"), 0u);
  tr->Commit();
  TnxServerDataDict m;
  std::string msg;
  EXPECT_EQ(CodeOfSubEngines([&] { m.ReadFromFile(t.Streams.get(), nullptr); }, &msg), DBIERR_NOTABLEFILE);
  EXPECT_NE(msg.find("The data dictionary is missing (" + t.File->Name() + ")"), std::string::npos) << msg;
}

TEST(SubEngines, UsableBlockSizeAndClassComparison) {
  TnxServerDataDict d;
  EXPECT_EQ(d.UsableBlockSize(nxbs4k), 4092u);
  d.SetEncryptionEngine("Qeld");
  EXPECT_EQ(d.UsableBlockSize(nxbs4k), 4076u);
  EXPECT_EQ(d.UsableBlockSize(nxbs64k), 65516u);
  d.SetHeaderSignature("NX!1");
  EXPECT_EQ(d.UsableBlockSize(nxbs4k), 4080u);
  d.SetEncryptionEngine("");
  d.FieldsDescriptor()->AddField("ID", "", nxtInt32, 0, 0, false);
  d.AddRecordDescriptor(nullptr);
  std::string msg;
  EXPECT_EQ(CodeOfSubEngines([&] { TnxBaseFileHeaderAccessFactory::CheckValid(&d, true); }, &msg), DBIERR_NOTSUPPORTED);
  EXPECT_NE(msg.find("Can't create new files with v1 header"), std::string::npos);
  EXPECT_EQ(CodeOfSubEngines([&] { TnxBaseFileHeaderAccessFactory::CheckValid(&d, false); }), 0u);
  // A dictionary checked for building is moved to the current format first.
  EXPECT_EQ(CodeOfSubEngines([&] { d.CheckValid(true); }), 0u);
  EXPECT_EQ(d.HeaderSignature(), "NX!2");
  d.SetHeaderSignature("NX!7");
  EXPECT_EQ(CodeOfSubEngines([&] { d.CheckValid(false); }), DBIERR_NX_HEADERACCESSNOTSUPPORTED);
  TnxDataDictionary plain;
  EXPECT_TRUE(d.SameClassAs(plain));
  EXPECT_FALSE(plain.SameClassAs(d));
}

TEST(StreamEngine, StreamsFillBlocksExactly) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "s.nx1");
  t.Create();
  auto* se = static_cast<TnxSimpleStreamEngine*>(t.Streams.get());
  std::uint32_t room = t.File->UsableBlockBytes() - 32;
  auto tr = db.Begin();
  TnxMemoryStream a, b;
  std::string one = BytesSubEngines(room, 'a'), two = BytesSubEngines(room + 1, 'b');
  a.WriteBuffer(one.data(), static_cast<std::int64_t>(one.size()));
  b.WriteBuffer(two.data(), static_cast<std::int64_t>(two.size()));
  std::uint32_t na = 0, nb = 0;
  se->WriteStream(tr.get(), na, a, true, "USER");
  se->WriteStream(tr.get(), nb, b, true, "USER");
  EXPECT_EQ(se->StreamBlocks(tr.get(), na).size(), 1u);
  std::vector<TnxBlockNumber> bb = se->StreamBlocks(tr.get(), nb);
  ASSERT_EQ(bb.size(), 2u);
  {
    TnxBlockHold h;
    h.Block = t.Main->GetBlock(tr.get(), bb[1], 0, false, h.Method);
    EXPECT_EQ(nxGetCardinal(h.Block + nxshLength), 0u);
    EXPECT_EQ(nxGetCardinal(h.Block + nxshFirst), nb);
  }
  TnxMemoryStream back;
  se->ReadStream(tr.get(), nb, back);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.Memory()), static_cast<std::size_t>(back.Size())), two);
  // Rewriting keeps the number and gives back the rest of the old chain.
  std::uint32_t used = t.File->TransUsedBlocks();
  TnxMemoryStream c;
  c.WriteBuffer("short", 5);
  std::uint32_t keep = nb;
  se->WriteStream(tr.get(), keep, c, false, "USER");
  EXPECT_EQ(keep, nb);
  EXPECT_EQ(se->StreamBlocks(tr.get(), nb).size(), 1u);
  {
    auto ha = t.Main->HeaderAccess(tr.get(), false);
    EXPECT_EQ(ha->AvailableBlocks(), 1u);  // the freed second block waits in the free cache
  }
  se->WriteStream(tr.get(), keep, b, false, "USER");
  EXPECT_EQ(t.File->TransUsedBlocks(), used);  // the freed block was taken again
  se->DeleteStream(tr.get(), na);
  tr->Commit();
}

TEST(StreamEngine, NamedStreamsAndTheStreamMap) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "n.nx1");
  t.Create();
  auto* se = static_cast<TnxSimpleStreamEngine*>(t.Streams.get());
  auto tr = db.Begin();
  EXPECT_EQ(se->MapStreamNr(tr.get()), 0u);
  t.WriteText(tr.get(), "Zeta", "z");
  EXPECT_NE(se->MapStreamNr(tr.get()), 0u);
  t.WriteText(tr.get(), "alpha", "a");
  t.WriteText(tr.get(), "Příliš", "ž");
  t.WriteText(tr.get(), "ALPHA", "A");  // the same name: rewritten in place
  t.WriteText(tr.get(), "Dict", "d");
  EXPECT_EQ(t.ReadText(tr.get(), "DICT"), "d");
  EXPECT_EQ(t.ReadText(tr.get(), "dict"), "d");
  EXPECT_NE(se->DictStreamNr(tr.get()), 0u);
  std::uint32_t count = 0;
  se->GetNamedStreamCount(tr.get(), count);
  EXPECT_EQ(count, 3u);
  TStringList names;
  se->GetNamedStreamList(tr.get(), names);
  ASSERT_EQ(names.Count(), 4);
  EXPECT_EQ(names[0], "alpha");
  EXPECT_EQ(names[1], "Příliš");
  EXPECT_EQ(names[2], "Zeta");
  EXPECT_EQ(names[3], "DICT");
  EXPECT_EQ(t.ReadText(tr.get(), "alpha"), "A");
  TnxMemoryStream ms;
  EXPECT_EQ(se->ReadNamedStream(tr.get(), "nobody", ms), DBIERR_NOSUCHFILE);
  EXPECT_EQ(se->DeleteNamedStream(tr.get(), "nobody"), DBIERR_NOSUCHFILE);
  // Names the map cannot hold are refused.
  EXPECT_EQ(CodeOfSubEngines([&] { t.WriteText(tr.get(), std::string(256, 'n'), "x"); }), DBIERR_INVALIDPARAM);
  EXPECT_EQ(CodeOfSubEngines([&] { t.WriteText(tr.get(), "日本", "x"); }), DBIERR_INVALIDPARAM);
  EXPECT_EQ(CodeOfSubEngines([&] { t.WriteText(tr.get(), std::string(255, 'n'), "x"); }), 0u);
  for (const std::string& n : std::vector<std::string>{"alpha", "Příliš", "Zeta", std::string(255, 'n')})
    EXPECT_EQ(se->DeleteNamedStream(tr.get(), n), 0u) << n;
  EXPECT_EQ(se->MapStreamNr(tr.get()), 0u);  // the last name took the map with it
  EXPECT_EQ(se->DeleteNamedStream(tr.get(), "DICT"), 0u);
  EXPECT_EQ(se->DeleteNamedStream(tr.get(), "DICT"), DBIERR_NOSUCHFILE);
  tr->Commit();
  t.Close();
  TStructureReport rep = CheckTableStructure(dir.File("n.nx1"));
  EXPECT_TRUE(rep.Ok()) << rep.Text();
  EXPECT_TRUE(rep.Streams.empty());
  EXPECT_EQ(rep.FreeBlocks + 1, rep.UsedBlocks);
}

TEST(AutoIncEngine, ValuesFollowInitialValueAndStep) {
  struct Case {
    std::uint32_t Initial, Step;
    std::vector<std::uint32_t> Expected;
  } cases[] = {{0, 1, {0, 1, 2}}, {5, 10, {5, 15, 25}}, {1, 1, {1, 2, 3}}, {4294967290u, 3, {4294967290u, 4294967293u}}};
  for (const Case& c : cases) {
    TTempFolder dir;
    TTestDatabase db(dir.Path);
    TTestTable t(db, "a.nx1");
    t.Create();
    TnxDataDictionary d;
    auto* desc = static_cast<TnxAdvAutoIncDescriptor*>(d.AddAutoIncDescriptor(&TnxAdvAutoIncDescriptor::ItemClass()));
    desc->SetInitialValue(c.Initial);
    desc->SetStep(c.Step);
    TnxBlockAccessList files{t.Main.get()};
    auto tr = db.Begin();
    std::unique_ptr<TnxBaseAutoIncEngine> e = TnxBaseAutoIncEngine::CreateEngine(desc, files, tr.get());
    ASSERT_NE(e, nullptr);
    for (std::uint32_t v : c.Expected) EXPECT_EQ(e->NextAutoIncValue(tr.get()), v) << c.Initial;
    if (c.Initial == 4294967290u) {
      EXPECT_EQ(CodeOfSubEngines([&] { e->NextAutoIncValue(tr.get()); }), DBIERR_MAXVALERR);
    }
    tr->Commit();
    // The value is in the file header and follows commit and rollback.
    e.reset();
    auto tr2 = db.Begin();
    e = TnxBaseAutoIncEngine::CreateEngine(desc, files, nullptr);
    EXPECT_EQ(e->ReadAutoIncValue(tr2.get()), c.Expected.back());
    e->SetAutoIncValue(tr2.get(), 7);
    tr2->Rollback();
    EXPECT_EQ(e->ReadAutoIncValue(nullptr), c.Expected.back());
  }
}

TEST(AutoIncEngine, SetValueAndTheTopOfTheRange) {
  TTempFolder dir;
  TTestDatabase db(dir.Path);
  TTestTable t(db, "a.nx1");
  t.Create();
  auto tr = db.Begin();
  t.AutoInc->SetAutoIncValue(tr.get(), 100);
  EXPECT_EQ(t.AutoInc->NextAutoIncValue(tr.get()), 101u);
  t.AutoInc->SetAutoIncValue(tr.get(), 4294967295u);
  std::string msg;
  EXPECT_EQ(CodeOfSubEngines([&] { t.AutoInc->NextAutoIncValue(tr.get()); }, &msg), DBIERR_MAXVALERR);
  EXPECT_NE(msg.find("Maximum AutoInc value has been reached"), std::string::npos);
  tr->Commit();
}
