// The engine component, its sessions and aliases: settings streams and configuration, properties,
// statistics, secured log-in, opening databases with their share rules, passwords and class lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

#include "engine/server/tests/ServerKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

namespace fs = std::filesystem;

// A configuration held in memory.
class TMemoryConfiguration : public TnxBaseServerConfiguration {
public:
  TMemoryConfiguration() : TnxBaseServerConfiguration("memory") {}
  void EnsureComponentConfiguration(const std::string&, TnxBaseSettings&) override {}
  TnxBaseComponentConfiguration* GetComponentConfiguration(const std::string&) override { return &Component; }
  void Save() override {}
  struct TComponent : TnxBaseComponentConfiguration {
    explicit TComponent(TnxBaseServerConfiguration* aConfig) : TnxBaseComponentConfiguration(aConfig) {}
    void SetValue(const std::string& aName, const TVariant& aValue) override { Values[aName] = aValue; }
    TVariant GetValue(const std::string& aName, const TVariant& aDefault) override {
      auto it = Values.find(aName);
      return it == Values.end() ? aDefault : it->second;
    }
    std::map<std::string, TVariant> Values;
  } Component{this};
};

// ---- Aliases ----------------------------------------------------------------------------------------

TEST(ServerAliases, NamesIgnoreCaseButRenamesCompareExactly) {
  TnxSimpleAliasHandler h;
  ASSERT_EQ(h.Add("Data", "/tmp", false), 0u);
  EXPECT_EQ(h.Add("DATA", "/x", false), DBIERR_NAMENOTUNIQUE);
  EXPECT_EQ(h.Modify("Data", "DATA", "", false), DBIERR_NAMENOTUNIQUE);
  EXPECT_EQ(h.Modify("Nope", "", "/x", false), DBIERR_UNKNOWNDB);
  ASSERT_EQ(h.Modify("data", "Zeleň", "", false), 0u);
  std::string p;
  ASSERT_EQ(h.GetPath("ZELEň", p), 0u);
  EXPECT_EQ(p, "/tmp");
  EXPECT_EQ(h.GetPath("Data", p), DBIERR_UNKNOWNDB);
  EXPECT_EQ(h.Delete("Data"), DBIERR_UNKNOWNDB);
  TTempFolder f;
  ASSERT_EQ(h.Add("Made", f.Path + "/a/b", true), 0u);
  EXPECT_TRUE(fs::is_directory(f.Path + "/a/b")) << "an enforced alias makes its folder";
}

TEST(ServerAliases, ConfigurationWarnsAboutMissingFoldersAndSkipsBadNames) {
  TnxSimpleAliasHandler h;
  TMemoryConfiguration cfg;
  cfg.Component.SetValue("Aliases", TVariant(std::string("A=/no/such/folder;B=#memory;bad name?=/tmp;")));
  h.LoadConfig(cfg.Component);
  std::vector<TnxAliasDescriptor> l;
  ASSERT_EQ(h.GetList(l), 0u);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].adAlias, "A");
  EXPECT_EQ(l[1].adPath, "#memory");
  ASSERT_EQ(cfg.Errors().size(), 2u);
  EXPECT_EQ(cfg.Errors()[0].rfind("WARNING: Database folder for \"A\" does not exist", 0), 0u);
  EXPECT_EQ(cfg.Errors()[1].rfind("ERROR: AliasName \"bad name?\" is not valid", 0), 0u);
  TMemoryConfiguration out;
  h.SaveConfig(out.Component);
  EXPECT_EQ(out.Component.Values["Aliases"].AsString(), "A=/no/such/folder;B=#memory;");
}

TEST(ServerAliases, SettingsStreamRoundTrip) {
  TnxSimpleAliasHandler h, back;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(h.Add("A" + std::to_string(i), "/p/" + std::to_string(i), false), 0u);
  TnxMemoryStream ms;
  {
    TnxWriter w(ms);
    h.SaveSettingsToStream(w);
  }
  ms.SetPosition(0);
  {
    TnxReader r(ms);
    back.LoadSettingsFromStream(r);
  }
  std::vector<TnxAliasDescriptor> a, b;
  h.GetList(a);
  back.GetList(b);
  ASSERT_EQ(b.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(a[i].adAlias, b[i].adAlias);
    EXPECT_EQ(a[i].adPath, b[i].adPath);
  }
}

TEST(ServerAliases, ThroughTheSession) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* s = e.Session();
  auto* ext = new TRecordingExtender(nullptr, s, {eaAliasAdd});
  ASSERT_EQ(s->AliasAdd("Zelen", folder.Path, false), 0u);
  EXPECT_EQ(ext->Count(eaAliasAdd, true), 1);
  EXPECT_EQ(ext->Count(eaAliasAdd, false), 1);
  ext->Refuse[eaAliasAdd] = 99;
  EXPECT_EQ(s->AliasAdd("Other", folder.Path, false), 99u);
  EXPECT_EQ(s->AliasAdd("bad?name", folder.Path, false), DBIERR_INVALIDALIASNAME);
  std::string p;
  EXPECT_EQ(s->AliasGetPath("", p), DBIERR_UNKNOWNDB);
  ASSERT_EQ(s->AliasGetPath("zelen", p), 0u);
  EXPECT_EQ(p, folder.Path);
  // A name the handler took without checking never reaches a client.
  e.Engine->AliasHandler()->Add("not valid?", "/tmp", false);
  std::vector<TnxAliasDescriptor> l;
  ASSERT_EQ(s->AliasGetList(l), 0u);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].adAlias, "Zelen");
  // Opening by alias.
  TnxAbstractDatabase* d = nullptr;
  ASSERT_EQ(s->DatabaseOpen(d, "Name", "ZELEN", nullptr, omReadWrite, smShared, 1000), 0u);
  EXPECT_EQ(static_cast<TnxServerDatabase*>(d)->Alias(), "ZELEN");
  EXPECT_EQ(s->DatabaseOpen(d, "Name", "", nullptr, omReadWrite, smShared, 1000), DBIERR_UNKNOWNDB);
  EXPECT_EQ(s->DatabaseOpen(d, "Name", "Nothing", nullptr, omReadWrite, smShared, 1000), DBIERR_UNKNOWNDB);
  EXPECT_EQ(s->DatabaseOpen(d, "Registry", "x", nullptr, omReadWrite, smShared, 1000), DBIERR_NOTSUPPORTED);
  EXPECT_EQ(LastMessage(), "AliasType 'Registry' not supported");
  EXPECT_EQ(e.Engine->FolderCount(), 1) << "refused opens make no folder";
  ASSERT_EQ(s->AliasModify("Zelen", "", folder.Path + "/", false), 0u);
  ASSERT_EQ(s->AliasDelete("Zelen"), 0u);
  EXPECT_EQ(s->AliasDelete("Zelen"), DBIERR_UNKNOWNDB);
  TnxAbstractServerObject::Close(s);
}

// A session makes only so many databases in memory, and they go with it: a client's memory does
// not outlive its session. A folder's alias, and one another session took over, stay.
TEST(ServerAliases, DatabasesInMemoryAreBoundedPerSessionAndGoWithIt) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* maker = e.Session();
  TnxServerSession* other = e.Session();
  const std::size_t most = TnxServerSession::ssMaxMemoryAliases;
  for (std::size_t i = 0; i < most; ++i)
    ASSERT_EQ(maker->AliasAdd("Pamet" + std::to_string(i), "#pamet" + std::to_string(i), false), 0u) << i;
  EXPECT_EQ(maker->AliasAdd("Navic", "#navic", false), DBIERR_NOTSUPPORTED);
  EXPECT_NE(LastMessage().find("v paměti"), std::string::npos) << LastMessage();
  EXPECT_EQ(other->AliasAdd("Jine", "#jine", false), 0u) << "the bound is the session's";
  // A deleted one makes room again.
  ASSERT_EQ(maker->AliasDelete("Pamet0"), 0u);
  EXPECT_EQ(maker->AliasAdd("Navic", "#navic", false), 0u);
  ASSERT_EQ(maker->AliasAdd("Slozka", folder.Path, false), 0u);
  // Another session deletes one and takes its name for a folder: that one is not the maker's any more.
  ASSERT_EQ(other->AliasDelete("Pamet1"), 0u);
  ASSERT_EQ(other->AliasAdd("Pamet1", folder.Path, false), 0u);
  TnxAbstractServerObject::Close(maker);
  std::string p;
  for (std::size_t i = 2; i < most; ++i) EXPECT_NE(other->AliasGetPath("Pamet" + std::to_string(i), p), 0u) << i;
  EXPECT_NE(other->AliasGetPath("Navic", p), 0u);
  EXPECT_EQ(other->AliasGetPath("Slozka", p), 0u);
  EXPECT_EQ(other->AliasGetPath("Pamet1", p), 0u);
  EXPECT_EQ(other->AliasGetPath("Jine", p), 0u);
  TnxAbstractServerObject::Close(other);
}

// ---- The engine component ------------------------------------------------------------------------------

TEST(ServerEngine, SettingsStreamRoundTripAndVersion) {
  TnxServerEngine a;
  a.SetServerName("Zeleň");
  a.SetMaxRAM(300);
  a.SetTempStoreSize(7);
  a.SetTempStorePath("/var/tmp");
  a.SetOptions(nxOption(seoCloseInactiveTables) | nxOption(seoKeepSessionStats));
  TnxMemoryStream ms;
  {
    TnxWriter w(ms);
    a.SaveSettingsToStream(w);
  }
  ms.SetPosition(0);
  TnxServerEngine b;
  {
    TnxReader r(ms);
    b.LoadSettingsFromStream(r);
  }
  EXPECT_EQ(b.ServerName(), "Zeleň");
  EXPECT_EQ(b.MaxRAM(), 300);
  EXPECT_EQ(b.TempStoreSize(), 7);
  EXPECT_EQ(b.TempStorePath(), "/var/tmp");
  EXPECT_EQ(b.Options(), a.Options());
  // A stream of another version is refused, and nothing changes.
  TnxMemoryStream bad;
  {
    TnxWriter w(bad);
    TnxStateComponent plain;
    plain.SaveSettingsToStream(w);
    w.WriteInteger(2);
  }
  bad.SetPosition(0);
  TnxReader r(bad);
  try {
    b.LoadSettingsFromStream(r);
    FAIL() << "version 2 was read";
  } catch (const EnxBaseException& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_NX_INCOMPATIBLESTREAM);
  }
  EXPECT_EQ(b.MaxRAM(), 300);
}

TEST(ServerEngine, ConfigurationKeys) {
  TnxServerEngine a;
  a.SetOptions(nxOption(seoReadOnly) | nxOption(seoVerifyTableNames));
  a.SetServerName("local");
  TMemoryConfiguration cfg;
  a.SaveConfig(cfg.Component);
  EXPECT_EQ(cfg.Component.Values["Options"].AsInteger(), (1 << 0) | (1 << 6));
  EXPECT_EQ(cfg.Component.Values["OptionsCount"].AsInteger(), 2);
  EXPECT_EQ(cfg.Component.Values["Options1"].AsString(), "seoReadOnly");
  EXPECT_EQ(cfg.Component.Values["Options2"].AsString(), "seoVerifyTableNames");
  EXPECT_EQ(cfg.Component.Values["NewOptionsLogic"].AsInteger(), 1);
  TnxServerEngine b;
  b.LoadConfig(cfg.Component);
  EXPECT_EQ(b.Options(), a.Options());
  EXPECT_EQ(b.ServerName(), "local");
  // The older form: option names numbered from 1.
  TMemoryConfiguration old;
  old.Component.SetValue("OptionsCount", TVariant(2));
  old.Component.SetValue("Options1", TVariant(std::string("seoInMemOnly")));
  old.Component.SetValue("Options2", TVariant(std::string("seoNoSuchOption")));
  b.LoadConfig(old.Component);
  EXPECT_EQ(b.Options(), nxOption(seoInMemOnly));
}

TEST(ServerEngine, PropertiesOnlyWhileInactive) {
  TnxServerEngine e;
  EXPECT_EQ(TnxServerEngine::nxAutomaticMaxRAM(4096ull << 20), 2048);
  EXPECT_EQ(TnxServerEngine::nxAutomaticMaxRAM(16384ull << 20), 13108);
  EXPECT_EQ(TnxServerEngine::nxAutomaticTempStoreSize(100, -1, 1ll << 40), 0) << "free space unknown";
  EXPECT_EQ(TnxServerEngine::nxAutomaticTempStoreSize(100, 30ll << 20, 1ll << 40), 10);
  try {
    e.SetTableExtension(" nx3");
    FAIL() << "a leading blank was taken";
  } catch (const EnxBaseException& ex) {
    EXPECT_EQ(ex.ErrorCode(), DBIERR_INVALIDFILEEXTN);
    EXPECT_NE(std::string(ex.what()).find("Leading/trailing spaces"), std::string::npos) << ex.what();
  }
  e.SetTableExtension("nx3");
  e.SetTempStoreSize(0);
  e.SetMaxRAM(32);
  e.SetActive(true);
  e.SetTableExtension("nx3");  // unchanged: accepted while running
  EXPECT_THROW(e.SetTableExtension("nx1"), EnxBaseException);
  EXPECT_THROW(e.SetOptions(0), EnxBaseException);
  e.SetActive(false);
}

TEST(ServerEngine, StatisticsCountLiveObjects) {
  TEngine e;
  TnxServerSession* a = e.Session();
  TnxServerSession* b = e.Session();
  TnxServerSession* c = e.Session();
  std::vector<std::string> v;
  e.Engine->TnxBaseServerEngine::GetStatsValues(v);
  ASSERT_GE(v.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(v.end() - 5, v.end()), (std::vector<std::string>{"3", "0", "0", "0", "0"}));
  std::vector<std::string> captions, values;
  e.Engine->GetStatsCaptions(captions);
  e.Engine->GetStatsValues(values);
  EXPECT_EQ(captions.size(), values.size());
  for (TnxServerSession* s : {a, b, c}) TnxAbstractServerObject::Close(s);
  EXPECT_EQ(e.Engine->SessionCount(), 0);
}

TEST(ServerEngine, SessionStatisticsWhenAsked) {
  TEngine e(nxOption(seoKeepSessionStats));
  TnxServerSession* s = e.Session(10000, "petr");
  TnxSessionStats* stats = s->Stats();
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(TnxSessionStats::Head(), stats);
  TnxAbstractTransContext* tc = nullptr;
  ASSERT_EQ(s->TransContextCreate(tc, 1000), 0u);
  ASSERT_EQ(tc->TransactionStart(false, false), 0u);
  ASSERT_EQ(tc->TransactionCommit(), 0u);
  TnxSessionStatsCounters c = stats->Update();
  EXPECT_GE(c[sscCalls], 3);
  EXPECT_EQ(c[sscTransCommit], 1);
  TnxAbstractServerObject::Close(s);
  c = stats->Update();
  EXPECT_NE(stats->Closed(), 0.0) << "the statistics stay after the session, closed";
  EXPECT_EQ(stats->UserName(), "petr");
  TEngine plain;
  TnxServerSession* p = plain.Session();
  EXPECT_EQ(p->Stats(), nullptr) << "an engine that keeps none gives its sessions none";
  TnxAbstractServerObject::Close(p);
}

TEST(ServerEngine, ASecureEngineRefusesUnknownUsersAndKeepsNothing) {
  TEngine e(nxOption(seoIsSecure));
  TnxAbstractSession* s = nullptr;
  EXPECT_EQ(e.Engine->SessionOpen(s, "jana", "heslo", "", 1000), DBIERR_INVALIDUSRPASS);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(e.Engine->SessionCount(), 0);
}

TEST(ServerEngine, SessionsOnlyWhileStarted) {
  TnxServerEngine e;
  TnxAbstractSession* s = nullptr;
  EXPECT_NE(e.SessionOpen(s, "", "", "", 1000), 0u);
  EXPECT_EQ(LastMessage().find("must be started") != std::string::npos, true) << LastMessage();
}

// ---- Databases, passwords, classes ---------------------------------------------------------------

TEST(ServerSession, DatabasesShareTheirFolderAndItsRules) {
  TTempFolder folder;
  TEngine e;
  TnxServerSession* s = e.Session();
  TnxAbstractDatabase *a = nullptr, *b = nullptr, *x = nullptr;
  ASSERT_EQ(s->DatabaseOpen(a, "Path", folder.Path, nullptr, omReadWrite, smShared, 1000), 0u);
  ASSERT_EQ(s->DatabaseOpen(b, "path", folder.Path + "/", nullptr, omReadWrite, smShared, 1000), 0u);
  EXPECT_EQ(static_cast<TnxServerDatabase*>(a)->Folder(), static_cast<TnxServerDatabase*>(b)->Folder())
      << "with and without the trailing separator: one folder";
  std::string path;
  ASSERT_EQ(a->GetPath(path), 0u);
  EXPECT_EQ(path, folder.Path + "/");
  EXPECT_EQ(s->DatabaseOpen(x, "Path", folder.Path, nullptr, omReadOnly, smExclusive, 1000), DBIERR_NEEDEXCLACCESS);
  EXPECT_EQ(s->DatabaseOpen(x, "Path", folder.Path, nullptr, omReadOnly, smShareRead, 1000), DBIERR_NEEDEXCLACCESS)
      << "share-read while a database of the folder writes";
  TnxAbstractServerObject::Close(a);
  TnxAbstractServerObject::Close(b);
  ASSERT_EQ(s->DatabaseOpen(a, "Path", folder.Path, nullptr, omReadOnly, smShareRead, 1000), 0u);
  EXPECT_EQ(s->DatabaseOpen(x, "Path", folder.Path, nullptr, omReadWrite, smShared, 1000), DBIERR_NEEDEXCLACCESS)
      << "a writer while a share-read database is open";
  ASSERT_EQ(s->DatabaseOpen(x, "Path", folder.Path, nullptr, omReadOnly, smShared, 1000), 0u);
  // The engine's own second databases ignore the rules.
  TnxServerDatabase* priv = nullptr;
  ASSERT_EQ(s->ssDatabaseOpen(priv, "", nullptr, static_cast<TnxServerDatabase*>(a)->Folder(), omReadWrite,
                              smExclusive, true, 1000),
            0u);
  TnxAbstractServerObject::Close(priv);
  EXPECT_EQ(s->DatabaseOpen(x, "Path", folder.Path + "/missing", nullptr, omReadWrite, smShared, 1000),
            DBIERR_INVALIDALIASPATH);
  TnxAbstractServerObject::Close(s);
}

TEST(ServerSession, TheLastDatabaseFreesItsFolderWhenAsked) {
  TTempFolder folder;
  TEngine e(nxOption(seoCloseInactiveFolders));
  TnxServerSession* s = e.Session();
  TnxServerDatabase* d = e.Database(s, folder.Path);
  EXPECT_EQ(e.Engine->FolderCount(), 1);
  TnxAbstractServerObject::Close(d);
  EXPECT_EQ(e.Engine->FolderCount(), 0);
  TnxAbstractServerObject::Close(s);
  TEngine keep;
  s = keep.Session();
  TnxAbstractServerObject::Close(keep.Database(s, folder.Path));
  EXPECT_EQ(keep.Engine->FolderCount(), 1);
  EXPECT_EQ(keep.Engine->InactiveFolderCount(), 1);
  EXPECT_EQ(s->CloseInactiveFolders(), 0u);
  EXPECT_EQ(keep.Engine->FolderCount(), 0);
  TnxAbstractServerObject::Close(s);
}

// The cleanup thread walks the inactive lists while sessions put folders on them and take them
// off; it frees a folder only when more than 16 wait or it has waited for 16 hours.
TEST(ServerSession, TheCleanupFreesFoldersThatWaitedTooLongOrTooMany) {
  std::vector<std::unique_ptr<TTempFolder>> folders;
  for (int i = 0; i < 17; ++i) folders.push_back(std::make_unique<TTempFolder>());
  TEngine e;
  TnxServerSession* s = e.Session();
  std::atomic<bool> stop{false};
  std::thread cleaner([&] {
    nxSetThreadTimeout(0, true);
    while (!stop.load()) e.Engine->seCleanupTick(Now());
  });
  for (int i = 0; i < 300; ++i) TnxAbstractServerObject::Close(e.Database(s, folders[i % 2]->Path));
  stop.store(true);
  cleaner.join();
  EXPECT_EQ(e.Engine->FolderCount(), 2);
  EXPECT_EQ(e.Engine->InactiveFolderCount(), 2) << "folders that have just gone idle stay";
  for (int i = 2; i < 17; ++i) TnxAbstractServerObject::Close(e.Database(s, folders[i]->Path));
  ASSERT_EQ(e.Engine->InactiveFolderCount(), 17);
  e.Engine->seCleanupTick(Now());
  EXPECT_EQ(e.Engine->FolderCount(), 16) << "one more than the 16 that may wait";
  EXPECT_EQ(e.Engine->InactiveFolderCount(), 16);
  e.Engine->seCleanupTick(Now() + 2.0 / 3.0 + 1.0 / 24.0);
  EXPECT_EQ(e.Engine->FolderCount(), 0) << "every folder has waited for more than 16 hours";
  EXPECT_EQ(e.Engine->InactiveFolderCount(), 0);
  TnxAbstractServerObject::Close(s);
}

TEST(ServerSession, PasswordsLocaleAndClassLists) {
  TEngine e;
  TnxServerSession* s = e.Session();
  EXPECT_EQ(s->PasswordAdd(""), DBIERR_INVALIDPARAM);
  ASSERT_EQ(s->PasswordAdd("tajne"), 0u);
  EXPECT_EQ(s->PasswordAdd("tajne"), DBIERR_NAMENOTUNIQUE);
  ASSERT_EQ(s->PasswordAdd("Tajne"), 0u) << "passwords compare exactly";
  EXPECT_EQ(s->PasswordRemove("jine"), DBIERR_OBJNOTFOUND);
  TnxUnicodeStrings list;
  s->ssBuildPasswords("", "t", list, "extra");
  EXPECT_EQ(list, (TnxUnicodeStrings{"tajne", "Tajne", "extra"}));
  ASSERT_EQ(s->PasswordRemoveAll(), 0u);
  s->ssBuildPasswords("", "t", list, "");
  EXPECT_TRUE(list.empty());
  // The client's default locale is built once from the option.
  ASSERT_EQ(s->OptionSet("SQL_DEFAULT_LOCALE", "1029"), 0u);
  ASSERT_NE(s->ClientDefaultLocale(), nullptr);
  EXPECT_TRUE(s->ClientDefaultLocale()->IsDefaultStringLiteralLocale());
  TnxServerSession* t = e.Session();
  ASSERT_EQ(t->OptionSet("SQL_DEFAULT_LOCALE", "cs"), 0u);
  EXPECT_EQ(t->ClientDefaultLocale(), nullptr);
  ASSERT_EQ(t->OptionSet("SQL_DEFAULT_LOCALE", "1029"), 0u);
  EXPECT_EQ(t->ClientDefaultLocale(), nullptr) << "looked at once";
  TStringList l;
  ASSERT_EQ(s->GetRegisteredClassList(setRecordDescriptors, l), 0u);
  EXPECT_GE(l.IndexOf("Static"), 0);
  ASSERT_EQ(s->GetRegisteredClassList(setAutoIncEngines, l), 0u);
  EXPECT_GE(l.IndexOf("nx1xDefault"), 0);
  EXPECT_EQ(s->GetRegisteredClassList(setIndicesEngines, l), DBIERR_OBJNOTFOUND);
  TnxAbstractServerObject::Close(s);
  TnxAbstractServerObject::Close(t);
}

}  // namespace
