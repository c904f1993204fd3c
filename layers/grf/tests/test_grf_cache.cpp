// The graphic-object cache over files on the embedded engine: hits and misses and the order they
// keep, definitions missing in a file, the pool of open files and its passwords, the
// housekeeping fired by the test with a moved clock, and the message that makes other clients'
// caches drop a changed definition.

#include <gtest/gtest.h>

#include <map>

#include <QSpinBox>

#include "config/Fr_CfgUni.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFCache.h"
#include "objects/R_GrfStream.h"
#include "objects/R_ObjFactory.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

// A definition of the test: a non-visual object whose stored form is one byte of value.
class TTestDef : public TMapObject {
public:
  TTestDef() { Clear(); }
  std::uint8_t Value = 0;
  std::string ClassName() override { return "TTestDef"; }
  void Clear() override {
    TMapObject::Clear();
    Value = 0;
  }
  void LoadFromDataDyn(TGrfReader& Data) override { Value = Data.U8(); }
  void SaveToDataDyn(TGrfWriter& Data) override { Data.U8(Value); }
  void LoadFromXMLDyn(const Ref<IXmlNode>&) override {}
  void SaveToXMLDyn(const Ref<IXmlNode>&) override {}
  bool LoadFromData(const TGrfFileRec& Rec, std::string& LogText) override {
    PutIdt(Rec.Idt);
    FHistory = Rec.History;
    FVersion = Rec.Version;
    if (!Rec.Data || Rec.Data->GetSize() < 1) {
      LogText = "bez dat";
      return false;
    }
    std::vector<std::uint8_t> buffer;
    TGrfReader r = RowStreamBytes(Rec.Data, buffer);
    LoadFromDataDyn(r);
    return true;
  }
  bool SaveToData(TGrfFileRec& Rec) override {
    Rec.Idt = FIdt;
    Rec.History = FHistory;
    Rec.Version = TVersion(0x0104);
    std::vector<std::uint8_t> b;
    TGrfWriter w(b);
    SaveToDataDyn(w);
    Rec.Data = BytesToIStream(std::move(b));
    return true;
  }
  bool LoadFromXML(const Ref<IXmlNode>&) override { return false; }
  Ref<IXmlNode> SaveToXML() override { return nullptr; }
  bool LoadFromStream(const Ref<IStream>&, std::string&) override { return false; }
  bool SaveToStream(const Ref<IStream>&) override { return false; }
  bool LoadFromStreamData(TGrfReader&, std::string&) override { return false; }
  bool SaveToStreamData(TGrfWriter&) override { return false; }
  void Info(TStringList&, bool) override {}

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TTestDef()); }
};

Ref<IMapObject> NewTestDef() { return Ref<IMapObject>(new TTestDef()); }

// The application server between clients: a post reaches every other client's receiver.
class TBus {
public:
  class TClient : public virtual IGrfCacheMessenger, public virtual TInterfacedObject {
  public:
    explicit TClient(TBus& B) : FBus(B) {}
    void PostToAll(std::uint8_t MsgType, const std::string& MsgData) override {
      ++Posted;
      for (TClient* c : FBus.Clients)
        if (c != this) {
          const auto it = c->Receivers.find(MsgType);
          if (it != c->Receivers.end() && it->second) it->second(MsgData);
        }
    }
    void SetReceiver(std::uint8_t MsgType, std::function<void(const std::string&)> Handler) override {
      Receivers[MsgType] = std::move(Handler);
    }
    std::map<std::uint8_t, std::function<void(const std::string&)>> Receivers;
    int Posted = 0;

  private:
    TBus& FBus;
  };
  Ref<TClient> Join() {
    Ref<TClient> c = MakeRef<TClient>(*this);
    Clients.push_back(c.get());
    return c;
  }
  std::vector<TClient*> Clients;
};

class GrfCache : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    RegisterMapObjectClass(128, &NewTestDef);
    RegisterMapObjectClass(130, &NewTestDef);
  }
  void TearDown() override {
    RegisterMapObjectClass(128, nullptr);
    RegisterMapObjectClass(130, nullptr);
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  // A file with the levels object (value 1) and, when asked, a palette object (value 2).
  void MakeFile(const std::string& Name, const std::string& Password = "", bool Palette = true) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Name, Password, true, e);
    ASSERT_TRUE(f) << e.ToString();
    WriteDef(f, 128, 1);
    if (Palette) WriteDef(f, 130, 2);
    f->Close();
  }
  static void WriteDef(const Ref<IGrfFile>& F, std::uint8_t Kind, std::uint8_t Value) {
    Ref<TTestDef> d = MakeRef<TTestDef>();
    d->SetIdt(TGrfIdt::Make(Kind, 0, 0, 0));
    d->Value = Value;
    ASSERT_TRUE(F->ObjectWrite(d, false));
  }
  static int ValueOf(const Ref<IMapObject>& O) {
    auto d = dynamic_cast<TTestDef*>(O.get());
    return d ? d->Value : -1;
  }
  Ref<TGrfCache> NewCache(Ref<IGrfCacheMessenger> M = nullptr) {
    Ref<TGrfCache> c = MakeRef<TGrfCache>(M);
    c->Activate();
    c->Clock = [this] { return Time; };
    return c;
  }
  TJivFullName Name(const std::string& Table, const std::string& Password = "") {
    return TJivFullName::Make("DATA", Table, Password);
  }
  TDateTime Time = 46000.5;
};

TEST_F(GrfCache, HitsMoveTowardsTheFrontAndMissesAreKeptToo) {
  MakeFile("Zelen", "", false);
  Ref<TGrfCache> c = NewCache();
  EXPECT_EQ(ValueOf(c->CreateDefinition(ltGrf, Name("Zelen"), 128, 0, 0, false)), 1);
  // A file without a palette: nothing, and the miss is remembered.
  EXPECT_FALSE(c->CreateDefinition(ltGrf, Name("Zelen"), 130, 0, 0, false));
  EXPECT_EQ(c->IndexOf("DATA", "Zelen", 130, 0, 0), 0);
  EXPECT_EQ(c->IndexOf("data", "ZELEN", 128, 0, 0), 1) << "names compare without regard to case";
  EXPECT_EQ(c->CacheMiss(), 2);
  EXPECT_EQ(c->FileMiss(), 1);
  EXPECT_EQ(c->FileHits(), 1);

  EXPECT_EQ(ValueOf(c->CreateDefinition(ltGrf, Name("ZELEN"), 128, 0, 0, false)), 1);
  EXPECT_EQ(c->IndexOf("DATA", "Zelen", 128, 0, 0), 0);
  EXPECT_FALSE(c->CreateDefinition(ltGrf, Name("Zelen"), 130, 0, 0, false));
  EXPECT_EQ(c->IndexOf("DATA", "Zelen", 130, 0, 0), 0);
  EXPECT_FALSE(c->CreateDefinition(ltGrf, Name("Zelen"), 130, 0, 0, false));
  EXPECT_EQ(c->IndexOf("DATA", "Zelen", 130, 0, 0), 0) << "a hit on the first entry leaves the order";
  EXPECT_EQ(c->CacheHits(), 3);
  EXPECT_EQ(c->FileHits(), 1) << "hits read no file";

  // CanCreate: a new empty object of the number and layer kind, not kept.
  Ref<IMapObject> made = c->CreateDefinition(ltSgf, Name("Zelen"), 130, 0, 7, true);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Number(), 7);
  EXPECT_EQ(made->LayerType(), ltSgf);
  EXPECT_EQ(c->Count(), 3);  // the miss of number 7 is kept, the object made is not
  // No table name: nothing is read.
  const int misses = c->CacheMiss();
  EXPECT_FALSE(c->CreateDefinition(ltGrf, Name(""), 128, 0, 0, false));
  EXPECT_TRUE(c->CreateDefinition(ltGrf, Name(""), 128, 0, 0, true));
  EXPECT_EQ(c->CacheMiss(), misses);

  // Without capacity every lookup reads, and nothing is kept.
  c->SetMaxObjects(0);
  EXPECT_EQ(ValueOf(c->CreateDefinition(ltGrf, Name("Zelen"), 128, 0, 0, false)), 1);
  EXPECT_EQ(ValueOf(c->CreateDefinition(ltGrf, Name("Zelen"), 128, 0, 0, false)), 1);
  EXPECT_EQ(c->Count(), 0);
  EXPECT_EQ(c->CacheMiss(), misses + 2);

  // A preview definition answers its kind and number for every file.
  Ref<TTestDef> preview = MakeRef<TTestDef>();
  preview->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
  preview->Value = 9;
  c->SetPreviewDef(preview);
  EXPECT_EQ(ValueOf(c->CreateDefinition(ltGrf, Name("Jinde"), 128, 0, 0, false)), 9);
}

// Point, line and hatch definitions are found by their number, as drawing asks for a symbol; a
// number the table lacks gives none and makes nothing.
TEST_F(GrfCache, NumberedDefinitionsAreFoundByNumberAndNeverMade) {
  RegisterMapObjectClass(134, &NewTestDef);
  MakeFile("Symboly", "", false);
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Symboly", "", false, e);
    ASSERT_TRUE(f);
    Ref<TTestDef> d = MakeRef<TTestDef>();
    d->SetIdt(TGrfIdt::Make(134, 0, 0, 17));
    d->Value = 5;
    ASSERT_TRUE(f->ObjectWrite(d, false));
    f->Close();
  }
  Ref<TGrfCache> c = NewCache();
  Ref<IGRFCache> model = c;  // as the object model asks
  EXPECT_EQ(ValueOf(QueryInterface<IMapObject>(model->CreateNumberedDefinition(ltGrf, Name("Symboly"), 17, 134))), 5);
  EXPECT_FALSE(model->CreateNumberedDefinition(ltGrf, Name("Symboly"), 18, 134));
  EXPECT_FALSE(model->CreateNumberedDefinition(ltGrf, Name("Symboly"), 0, 128)) << "the levels are no numbered definition";
  RegisterMapObjectClass(134, nullptr);
}

TEST_F(GrfCache, TheTimerDropsOldDefinitionsAndClosesIdleFiles) {
  MakeFile("Zelen");
  Ref<TGrfCache> c = NewCache();
  EXPECT_TRUE(c->TimerEnabled());
  EXPECT_EQ(ValueOf(c->CreateDefinition(ltGrf, Name("Zelen"), 128, 0, 0, false)), 1);
  Time += 3.0 / 86400;
  EXPECT_EQ(ValueOf(c->CreateDefinition(ltGrf, Name("Zelen"), 130, 0, 0, false)), 2);
  EXPECT_EQ(c->UsedFiles(), 1);

  // 4 s after the last use: the file stays, both definitions stay.
  Time += 4.0 / 86400;
  c->OnTimer();
  EXPECT_EQ(c->UsedFiles(), 1);
  EXPECT_EQ(c->Count(), 2);
  // 6 s after: the file is closed.
  Time += 2.0 / 86400;
  c->OnTimer();
  EXPECT_EQ(c->UsedFiles(), 0);
  // 300 s after the first read only the first definition has aged out.
  Time += (300.0 - 9.0) / 86400;
  c->OnTimer();
  EXPECT_EQ(c->Count(), 1);
  EXPECT_EQ(c->IndexOf("DATA", "Zelen", 130, 0, 0), 0);
  Time += 3.0 / 86400;
  c->OnTimer();
  EXPECT_EQ(c->Count(), 0);
  c->Deactivate();
  EXPECT_FALSE(c->TimerEnabled());
}

TEST_F(GrfCache, APooledFileServesOnlyTheSamePassword) {
  MakeFile("Tajny", "heslo");
  Ref<TGrfCache> c = NewCache();
  EXPECT_EQ(ValueOf(c->CreateDefinition(ltGrf, Name("Tajny", "heslo"), 128, 0, 0, false)), 1);
  // Another password opens the table itself and gets that open's answer: nothing, neither from
  // the pooled file nor from the definition read through it.
  EXPECT_FALSE(c->CreateDefinition(ltGrf, Name("Tajny", "spatne"), 130, 0, 0, false));
  EXPECT_FALSE(c->CreateDefinition(ltGrf, Name("Tajny", "spatne"), 128, 0, 0, false));
  EXPECT_FALSE(c->CreateDefinition(ltGrf, Name("Tajny"), 128, 0, 0, false));
  EXPECT_EQ(c->UsedFiles(), 3);
  EXPECT_EQ(ValueOf(c->CreateDefinition(ltGrf, Name("Tajny", "heslo"), 130, 0, 0, false)), 2);
}

TEST_F(GrfCache, AFullPoolClosesTheFileUsedLeastRecently) {
  for (int i = 0; i < 21; ++i) MakeFile("S" + std::to_string(i), "", false);
  Ref<TGrfCache> c = NewCache();
  for (int i = 0; i < 21; ++i) {
    Time += 1.0 / 86400;
    EXPECT_EQ(ValueOf(c->CreateDefinition(ltGrf, Name("S" + std::to_string(i)), 128, 0, 0, false)), 1);
    // Touch the first file again so that the second is the oldest.
    if (i == 5) c->CreateDefinition(ltGrf, Name("S0"), 130, 0, 0, false);
  }
  EXPECT_EQ(c->UsedFiles(), 20);
  const int opened = c->FileMiss();
  c->CreateDefinition(ltGrf, Name("S0"), 130, 0, 1, false);
  EXPECT_EQ(c->FileMiss(), opened) << "the first file stayed";
  c->CreateDefinition(ltGrf, Name("S1"), 130, 0, 1, false);
  EXPECT_EQ(c->FileMiss(), opened + 1) << "the second was closed";
}

TEST_F(GrfCache, AChangedDefinitionIsDroppedByEveryOtherClient) {
  MakeFile("Zelen");
  TBus bus;
  Ref<TBus::TClient> ma = bus.Join(), mb = bus.Join();
  Ref<TGrfCache> a = NewCache(ma), b = NewCache(mb);
  EXPECT_EQ(ValueOf(a->CreateDefinition(ltGrf, Name("Zelen"), 128, 0, 0, false)), 1);
  EXPECT_EQ(ValueOf(b->CreateDefinition(ltGrf, Name("Zelen"), 128, 0, 0, false)), 1);
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Zelen", "", false, e);
    ASSERT_TRUE(f);
    WriteDef(f, 128, 5);
  }
  a->UpdateDefinition("DATA", "Zelen", 128, 0, 0);
  EXPECT_EQ(ma->Posted, 1);
  EXPECT_EQ(b->IndexOf("DATA", "Zelen", 128, 0, 0), -1);
  EXPECT_EQ(ValueOf(b->CreateDefinition(ltGrf, Name("Zelen"), 128, 0, 0, false)), 5);
  EXPECT_EQ(ValueOf(a->CreateDefinition(ltGrf, Name("Zelen"), 128, 0, 0, false)), 5);
  // A deactivated cache receives nothing.
  b->Deactivate();
  a->UpdateDefinition("DATA", "Zelen", 128, 0, 0);
  EXPECT_EQ(b->IndexOf("DATA", "Zelen", 128, 0, 0), 0);
}

TEST(GrfCacheSettings, TheLimitsAreStoredAndAPoolOfNoFileIsRefused) {
  Ref<TCfgStorage> cfg = MakeRef<TCfgStorage>();
  TGrfCache c;
  c.LoadConfiguration(cfg, "Cache");
  EXPECT_EQ((std::vector<int>{c.MaxObjects(), c.MaxOpenFiles(), c.ActualTime(), c.ReleaseFileTime()}),
            (std::vector<int>{500, 20, 300, 5}));
  cfg->WriteInteger("Cache", "MaxObjects", -4);
  cfg->WriteInteger("Cache", "MaxOpenFiles", 0);
  cfg->WriteInteger("Cache", "ActualTime", 60);
  c.LoadConfiguration(cfg, "Cache");
  EXPECT_EQ((std::vector<int>{c.MaxObjects(), c.MaxOpenFiles(), c.ActualTime(), c.ReleaseFileTime()}),
            (std::vector<int>{0, 1, 60, 5}));
  Ref<TCfgStorage> out = MakeRef<TCfgStorage>();
  c.SaveConfiguration(out, "Cache");
  EXPECT_EQ(out->ReadInteger("Cache", "MaxOpenFiles", -1), 1);
  EXPECT_EQ(out->ReadInteger("Cache", "ActualTime", -1), 60);
}

TEST(GrfCacheSettings, ThePageOffersTheFourLimitsWithinTheirBoundsUnderTheCachesKeys) {
  qttest::EnsureApp();
  auto reg = MakeRef<TCfgReg>(NewMapCfgStorage());
  TGrfCache c;
  c.RegisterConfiguration(reg, "Environment\\GrfCache", "Prostředí\\Vyrovnávací paměť");
  ASSERT_EQ(reg->RegFrames().size(), 1u);
  const TRegisterFrame frame = reg->RegFrames()[0];
  EXPECT_EQ(frame.Caption, "Vyrovnávací paměť");
  EXPECT_EQ(frame.FrameType, cftUni);
  TCfgUniFrm page;
  page.SetSection(frame.Section);
  page.SetOnActivate(frame.OnActivate);
  page.Activate();
  page.Load(NewMapCfgStorage());
  const struct {
    int Min, Max, Step, Default, Typed;
  } rows[] = {{0, 10000, 100, 500, 1200}, {1, 100, 1, 20, 7}, {0, 10000, 1, 300, 45}, {0, 1000, 1, 5, 9}};
  for (int row = 0; row < 4; ++row) {
    auto* box = qobject_cast<QSpinBox*>(page.ItemControl(row, 0));
    ASSERT_TRUE(box) << row;
    const auto& r = rows[row];
    EXPECT_EQ((std::vector<int>{box->minimum(), box->maximum(), box->singleStep(), box->value()}),
              (std::vector<int>{r.Min, r.Max, r.Step, r.Default}))
        << row;
    box->setValue(r.Typed);
  }
  // What the page saves is what the cache reads.
  Ref<IMapCfgStore> out = NewMapCfgStorage();
  page.Save(out);
  c.LoadConfiguration(out, frame.Section);
  EXPECT_EQ((std::vector<int>{c.MaxObjects(), c.MaxOpenFiles(), c.ActualTime(), c.ReleaseFileTime()}),
            (std::vector<int>{1200, 7, 45, 9}));
}

TEST(GrfCacheMessage, TheTextNamesTheDefinitionAndReadsBack) {
  const std::string t = GrfCacheMessageText("DATA", "Zeleň města", 134, -3, 70);
  EXPECT_EQ(t, "DatabaseName=DATA,\"TableName=Zeleň města\",Kind=134,Specif=-3,Number=70");
  TGrfCacheMessage m;
  ASSERT_TRUE(ReadGrfCacheMessage(t, m));
  EXPECT_EQ(m.TableName, "Zeleň města");
  EXPECT_EQ(m.Kind, 134);
  EXPECT_EQ(m.Specif, -3);
  EXPECT_EQ(m.Number, 70);
  const struct {
    const char* Text;
    bool Ok;
    int Kind;
  } cases[] = {
      {"DatabaseName=D,TableName=T,Kind=x,Specif=1,Number=2", true, 0},  // not a number: 0
      {"DatabaseName=D,TableName=T,Kind=300", true, 0},                   // beyond a byte
      {"TableName=T,Kind=1", false, 1},                                   // no database
      {"", false, 0},
  };
  for (const auto& c : cases) {
    TGrfCacheMessage x;
    EXPECT_EQ(ReadGrfCacheMessage(c.Text, x), c.Ok) << c.Text;
    EXPECT_EQ(x.Kind, c.Kind) << c.Text;
  }
}

}  // namespace
}  // namespace korvi

#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>

#include "appserver/accounts/T_Accounts.h"
#include "appserver/client/M_Asc.h"
#include "appserver/server/S_AppServer.h"

namespace korvi {
namespace {

// Two clients of the in-process application server, each with its own cache.
class GrfCacheServer : public GrfCache {
protected:
  void SetUp() override {
    GrfCache::SetUp();
    char tmpl[] = "/tmp/korvi-grfcache-XXXXXX";
    AppFolder = mkdtemp(tmpl);
    TAppServerSettings s;
    s.AppName = "KORVI";
    s.AppTitle = "Zeleň";
    InstallAppServerLibrary(AppFolder, s, [] { return std::make_unique<TMemoryAccountStore>(); });
  }
  void TearDown() override {
    A.reset();
    B.reset();
    std::error_code ec;
    std::filesystem::remove_all(AppFolder, ec);
    GrfCache::TearDown();
  }
  std::unique_ptr<TAsc> Client() {
    auto c = std::make_unique<TAsc>();
    std::string error;
    EXPECT_TRUE(c->Connect(apMap, "applic", "local", "<dll>", 0, "KORVI", "", error)) << error;
    std::uint32_t id = 0;
    std::uint8_t type = 0;
    std::string msg;
    bool change = false;
    c->Login(OsUserOfUid(::geteuid()), "", "", id, type, msg, change);
    EXPECT_NE(id, 0u) << msg;
    return c;
  }
  std::string AppFolder;
  std::unique_ptr<TAsc> A, B;
};

TEST_F(GrfCacheServer, ASecondClientDropsItsCopyAfterTheServersMessage) {
  MakeFile("Zelen");
  A = Client();
  B = Client();
  A->PollMessages();
  B->PollMessages();
  Ref<TGrfCache> ca = NewCache(AscCacheMessenger(*A)), cb = NewCache(AscCacheMessenger(*B));
  EXPECT_EQ(ValueOf(ca->CreateDefinition(ltGrf, Name("Zelen"), 128, 0, 0, false)), 1);
  EXPECT_EQ(ValueOf(cb->CreateDefinition(ltGrf, Name("Zelen"), 128, 0, 0, false)), 1);
  ca->UpdateDefinition("DATA", "Zelen", 128, 0, 0);
  EXPECT_EQ(cb->IndexOf("DATA", "Zelen", 128, 0, 0), 0) << "nothing arrives before the poll";
  B->PollMessages();
  EXPECT_EQ(cb->IndexOf("DATA", "Zelen", 128, 0, 0), -1);
  ca->Deactivate();
  cb->Deactivate();
}

}  // namespace
}  // namespace korvi
