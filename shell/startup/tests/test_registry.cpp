// The central registry, its checks and the start-up's files: connection file, private folders,
// the single-instance lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

#include "base/R_Log.h"
#include "dbaccess/tables/S_Template.h"
#include "rtl/CodePage.h"
#include "shell/startup/MapInterface.h"
#include "shell/startup/R_Instance.h"
#include "shell/startup/R_ShellTables.h"
#include "shell/startup/R_ShellPaths.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

struct TTempFolder {
  TTempFolder() {
    char tmpl[] = "/tmp/korvi-shell-XXXXXX";
    Path = mkdtemp(tmpl);
  }
  ~TTempFolder() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  std::string Path;
};

// The log of one test in a file of its own.
struct TLogCapture {
  TLogCapture() : FOld(LogFileName()) { SetLogFileName(Dir.Path + "/test.log"); }
  ~TLogCapture() { SetLogFileName(FOld); }
  std::string Text() const {
    std::ifstream f(Dir.Path + "/test.log", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return Cp1250ToUtf8(ss.str());
  }
  TTempFolder Dir;
  std::string FOld;
};

class TNamedMgr : public virtual IInterface {};

// The registry in the slot for one test.
struct TRegistryScope {
  TRegistryScope() : Reg(MakeRef<TMapInterface>()) { SetMapInterface(Reg); }
  ~TRegistryScope() { SetMapInterface(nullptr); }
  Ref<TMapInterface> Reg;
};

TEST(MapRegistry, CheckNamesTheFirstMissingManagerInItsOrder) {
  struct TCase {
    bool Registry;
    int Flags;
    bool WithJiv, WithAsc;
    bool Result;
    const char* Logged;  // nullptr: nothing logged
  };
  const TCase cases[] = {
      {false, 0, false, false, false, "X: není naalokováno globální rozhraní Map!"},
      {true, 0, false, false, true, nullptr},
      {true, 3, false, false, false, "X: není naalokováno rozhraní Map.Jiv!"},  // bit 2 before bit 1
      {true, 3, true, false, false, "X: není naalokováno rozhraní Map.Asc!"},
      {true, 3, true, true, true, nullptr},
      {true, 1 | 4, false, true, false, "X: není naalokováno rozhraní Map.Paint!"},
      {true, 8, false, false, false, "X: není naalokováno rozhraní Map.GRFCache!"},
      {true, 16 | 32, false, false, true, nullptr},  // other bits are ignored
  };
  for (const TCase& c : cases) {
    TLogCapture log;
    std::unique_ptr<TRegistryScope> scope;
    if (c.Registry) {
      scope = std::make_unique<TRegistryScope>();
      if (c.WithJiv) scope->Reg->Set(msJIV, MakeRef<TNamedMgr>());
      if (c.WithAsc) scope->Reg->Set(msASC, MakeRef<TAscRef>());
    }
    EXPECT_EQ(CheckMapRegistry("X", c.Flags), c.Result) << c.Flags;
    std::string text = log.Text();
    if (c.Logged) {
      EXPECT_NE(text.find(c.Logged), std::string::npos) << text;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    } else {
      EXPECT_TRUE(text.empty()) << text;
    }
  }
}

TEST(MapRegistry, AnotherThreadSeesNoRegistry) {
  TRegistryScope scope;
  scope.Reg->Set(msJIV, MakeRef<TNamedMgr>());
  TLogCapture log;
  bool result = true;
  std::thread([&] { result = CheckMapRegistry("X", 0); }).join();
  EXPECT_FALSE(result);
  EXPECT_NE(log.Text().find("X: není naalokováno globální rozhraní Map!"), std::string::npos);
  EXPECT_TRUE(CheckMapRegistry("X", cmiJiv));
}

TEST(MapRegistry, FreeInterfacesReleasesEveryManagerButTheViewControl) {
  TRegistryScope scope;
  std::vector<Ref<TNamedMgr>> mgrs;
  for (int s = 0; s < MapSlotCount; ++s) {
    mgrs.push_back(MakeRef<TNamedMgr>());
    scope.Reg->Set(static_cast<TMapSlot>(s), mgrs.back());
  }
  scope.Reg->FreeInterfaces();
  for (int s = 0; s < MapSlotCount; ++s) {
    bool kept = s == msViewControl;
    EXPECT_EQ(static_cast<bool>(scope.Reg->Get(static_cast<TMapSlot>(s))), kept) << MapSlotName(static_cast<TMapSlot>(s));
    // Only the registry's own reference went: the test's stays.
    EXPECT_EQ(mgrs[s]->RefCount(), kept ? 2 : 1);
  }
  // Freeing again skips the empty slots.
  scope.Reg->FreeInterfaces();
  EXPECT_TRUE(scope.Reg->Get(msViewControl));
}

TEST(MapRegistry, OneManagerAnswersEveryContractItImplementsAndLayersNeedTheirManager) {
  TRegistryScope scope;
  auto asc = MakeRef<TAscRef>();
  scope.Reg->Set(msASC, asc);
  EXPECT_EQ(scope.Reg->ViewAsc().get(), static_cast<IViewAsc*>(asc.get()));
  EXPECT_EQ(scope.Reg->AscClient(), &asc->Asc());
  EXPECT_EQ(MapAsc(), &asc->Asc());
  // A manager without the contract is no such manager.
  scope.Reg->Set(msPaint, MakeRef<TNamedMgr>());
  EXPECT_FALSE(scope.Reg->ViewPaint());
  EXPECT_FALSE(scope.Reg->Paint());
  EXPECT_FALSE(LayerExists(ltNone));
  EXPECT_FALSE(LayerExists(ltGrf));
  scope.Reg->RefreshCfg();  // neither GUI nor dispatcher: nothing happens
}

// A template store of the memory: what is written, by mode, group, level and name.
class TMemTemplates : public virtual ITemplateMgr, public virtual TInterfacedObject {
public:
  using TKey = std::tuple<int, std::string, int, std::string>;
  std::map<TKey, std::string> Rows;
  bool WriteRight = true;
  void Activate() override {}
  void Deactivate() override {}
  void RegisterRights(const Ref<IRightsReg>&) override {}
  bool HasRight(TTemplateMode, TTemplateAccess) override { return WriteRight; }
  bool HasRight(TTemplateMode) override { return WriteRight; }
  bool Exists(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N) override {
    return Rows.count({M, G, A, N}) != 0;
  }
  bool Read(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N, std::string& D) override {
    auto it = Rows.find({M, G, A, N});
    if (it == Rows.end()) return false;
    D = it->second;
    return true;
  }
  bool Read(TTemplateMode M, const std::string& G, TTemplateCfg& T) override { return Read(M, G, T.Access, T.Name, T.Data); }
  bool Write(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N, const std::string& D,
             bool) override {
    if (A == tacFactory || !WriteRight) return false;
    Rows[{M, G, A, N}] = D;
    return true;
  }
  bool Delete(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N) override {
    return Rows.erase({M, G, A, N}) != 0;
  }
  void ListNames(TTemplateMode M, const std::string& G, TTemplateAccess A, TStringList& Names) override {
    Names.Clear();
    for (const auto& [k, d] : Rows)
      if (std::get<0>(k) == M && std::get<1>(k) == G && std::get<2>(k) == A) Names.Add(std::get<3>(k));
  }
  int Count(TTemplateMode M, const std::string& G, TTemplateAccess A) override {
    TStringList l;
    ListNames(M, G, A, l);
    return l.Count();
  }
  std::string Default(TTemplateMode, const std::string&) override { return {}; }
  std::string DefaultFactory(TTemplateMode, const std::string&) override { return {}; }
  void RegisterTemplate(TTemplateMode, const std::string&, const std::string&, const std::string&, bool) override {}
};

// The saved views' templates are the template store's templates of the mode "ViewManager": what
// the views' dialog saves, the store keeps (under the same level), and the store's refusals stand.
// This unit speaks both the store's and the map view's template names: they are one declaration.
TEST(MapRegistry, SavedViewTemplatesAreTheTemplateStores) {
  TRegistryScope scope;
  EXPECT_FALSE(scope.Reg->Templates()) << "no store, no saved-view templates";
  auto store = MakeRef<TMemTemplates>();
  Ref<IViewTemplates> views = StoreViewTemplates(store);
  ASSERT_TRUE(views);
  views->Save("ViewManager", TTemplateCfg{tacCommon, "Centrum", "<ViewManager/>"});
  views->Save("ViewManager", TTemplateCfg{tacPrivate, "Moje", "<ViewManager><view/></ViewManager>"});
  std::string stored;
  ASSERT_TRUE(store->Read(tmViewManager, "", tacCommon, "Centrum", stored));
  EXPECT_EQ(stored, "<ViewManager/>");
  EXPECT_EQ(views->Names("ViewManager", tacPrivate), std::vector<std::string>{"Moje"});
  EXPECT_EQ(views->Names("ViewManager", tacCommon), std::vector<std::string>{"Centrum"});
  TTemplateCfg cfg{tacPrivate, "Moje", ""};
  ASSERT_TRUE(views->Load("ViewManager", cfg));
  EXPECT_EQ(cfg.Data, "<ViewManager><view/></ViewManager>");
  TTemplateCfg other{tacCommon, "Moje", ""};
  EXPECT_FALSE(views->Load("ViewManager", other)) << "another level holds another template";
  // A kind that is no template mode, a factory template and a user without the right write nothing.
  views->Save("Pohledy", TTemplateCfg{tacPrivate, "X", "y"});
  views->Save("ViewManager", TTemplateCfg{tacFactory, "Tovární", "y"});
  store->WriteRight = false;
  views->Save("ViewManager", TTemplateCfg{tacPrivate, "Bez práva", "y"});
  EXPECT_EQ(store->Rows.size(), 2u);
  EXPECT_TRUE(views->Names("Pohledy", tacPrivate).empty());
}

// The code books an application registers, as the vector layer's module hands them over.
class TRegisteredBooks : public IGrfAppCodeBooks {
public:
  int CodeBookCount() override { return 1; }
  TGrfAppCodeBookRec GetCodeBook(int) override { return {"CB_Taxon", "", "Taxony", 0, 0, 3, false}; }
  int GetCodeBookIndex(const std::string& Name) override { return Name == "CB_Taxon" ? 0 : -1; }
  std::string CodeBookDataText(const std::string&, const Ref<IStream>&) override { return {}; }
};

// The pickers ask the registry which code books exist; without the source every code book
// was "not defined" in the running program.
TEST(MapRegistry, TheVectorLayersCodeBooksReachTheTablesThroughTheSourceItsModuleSets) {
  TRegistryScope scope;
  EXPECT_FALSE(TablesGrfApp()) << "no source, no code books";
  auto books = MakeRef<TRegisteredBooks>();
  bool layerThere = true;
  SetGrfAppCodeBooksSource([&]() -> Ref<IGrfAppCodeBooks> { return layerThere ? books : nullptr; });
  Ref<IGrfAppCodeBooks> app = TablesGrfApp();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->GetCodeBookIndex("CB_Taxon"), 0);
  EXPECT_EQ(app->GetCodeBook(0).Caption, "Taxony");
  layerThere = false;
  EXPECT_FALSE(TablesGrfApp()) << "a layer without its application registers none";
  SetGrfAppCodeBooksSource(nullptr);
  layerThere = true;
  EXPECT_FALSE(TablesGrfApp()) << "the log-out clears the source";
}

TEST(ConnectionFile, DialogIsAskedForExactlyWhenTheAddressIsMissingOrTheServicePortIsRemote) {
  struct TCase {
    const char* Address;
    int Port;
    bool Dialog;
  };
  const TCase cases[] = {{"", 8403, true},          {"<DLL>", 8404, false}, {"<dll>", 8403, false},
                         {"server.mesto", 8404, true}, {"server.mesto", 8403, false}, {"", 8404, true}};
  for (const TCase& c : cases) {
    TConnectionCfg cfg;
    cfg.Address = c.Address;
    cfg.Port = c.Port;
    EXPECT_EQ(ConnectionNeedsDialog(cfg), c.Dialog) << c.Address << ":" << c.Port;
  }
}

TEST(ConnectionFile, WrittenKeysReadBackAndMissingKeysKeepTheirDefaults) {
  TTempFolder dir;
  TConnectionCfg cfg;
  cfg.Address = "<dll>";
  cfg.Port = 8500;
  cfg.LogFileName = dir.Path + "/jiný log.log";
  cfg.ShareDllPath = "../Sdílené/;/opt/x/";
  std::string file = dir.Path + "/korvi.asc";
  WriteConnectionFile(file, cfg);
  TConnectionCfg back;
  ASSERT_TRUE(ReadConnectionFile(file, back));
  EXPECT_EQ(back.Address, cfg.Address);
  EXPECT_EQ(back.Port, 8500);
  EXPECT_EQ(back.LogFileName, cfg.LogFileName);
  EXPECT_EQ(back.ShareDllPath, cfg.ShareDllPath);
  // Exactly the four keys in the one section.
  std::string text = ConnectionFileText(cfg);
  EXPECT_EQ(text.find("[Connection]"), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '='), 4) << text;

  TConnectionCfg partial;
  ASSERT_TRUE(ParseConnectionText("[Connection]\r\naddress=srv\r\n", partial));
  EXPECT_EQ(partial.Address, "srv");
  EXPECT_EQ(partial.Port, 8403);
  EXPECT_EQ(partial.ShareDllPath, "../ShareDll/");
  TConnectionCfg none;
  EXPECT_FALSE(ReadConnectionFile(dir.Path + "/chybí.asc", none));
  EXPECT_TRUE(none.Address.empty());
}

TEST(PrivateFolder, MadeWithMode0700AndRefusedWhenALinkOrAFile) {
  TTempFolder dir;
  bool created = false;
  std::string folder = dir.Path + "/a/korvi";
  EnsurePrivateFolder(folder, created);
  EXPECT_TRUE(created);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(folder.c_str(), 0755);
  EnsurePrivateFolder(folder, created);
  EXPECT_FALSE(created);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  fs::create_directory_symlink(folder, dir.Path + "/odkaz");
  EXPECT_THROW(EnsurePrivateFolder(dir.Path + "/odkaz", created), Exception);
  std::ofstream(dir.Path + "/soubor") << "x";
  EXPECT_THROW(EnsurePrivateFolder(dir.Path + "/soubor", created), Exception);
}

TEST(PrivateFolder, RemovingATreeNeverFollowsLinks) {
  TTempFolder dir;
  std::string outside = dir.Path + "/venku";
  fs::create_directories(outside);
  std::ofstream(outside + "/cenné.txt") << "x";
  std::string tmp = dir.Path + "/tmp";
  fs::create_directories(tmp + "/sub");
  std::ofstream(tmp + "/sub/f") << "y";
  fs::create_directory_symlink(outside, tmp + "/odkaz");
  fs::create_directory_symlink(outside, tmp + "/sub/odkaz2");
  RemoveTreeNoFollow(tmp);
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_TRUE(fs::exists(outside + "/cenné.txt"));
}

TEST(Instance, ProcessNumbersOfKillAreDecimalAndAnythingElseIsZero) {
  struct TCase {
    const char* Text;
    pid_t Pid;
  };
  const TCase cases[] = {{"1234", 1234}, {" 42\n", 42}, {"abc", 0}, {"", 0},        {"12a", 0},
                         {"-5", 0},      {"99999999999", 0}, {"2147483647", 2147483647}, {"0x10", 0}};
  for (const TCase& c : cases) EXPECT_EQ(ParsePid(c.Text), c.Pid) << c.Text;
}

TEST(Instance, TheLockIsHeldOnceNamesItsHolderAndIsFreeAgainAfterRelease) {
  TTempFolder dir;
  std::string file = dir.Path + "/korvi.lock";
  TInstanceLock a(file), b(file);
  EXPECT_EQ(a.Holder(), 0);
  ASSERT_TRUE(a.Acquire());
  EXPECT_FALSE(b.Acquire());
  EXPECT_EQ(b.Holder(), ::getpid());
  a.Release();
  EXPECT_EQ(b.Holder(), 0);  // the file stays, but nobody holds it
  EXPECT_TRUE(b.Acquire());
}

TEST(Instance, OnlyOtherProcessesOfTheSameProgramAndUserAreInstances) {
  EXPECT_FALSE(IsOtherInstance(::getpid()));
  EXPECT_FALSE(KillInstance(::getpid(), 0));
  EXPECT_FALSE(IsOtherInstance(0));
  // The system's first process runs another program.
  EXPECT_FALSE(IsOtherInstance(1));
}

TEST(Instance, LockFilesOfTwoCopiesOfTheProgramDiffer) {
  std::string a = TInstanceLock::FileNameFor("/opt/a/korvi");
  std::string b = TInstanceLock::FileNameFor("/opt/b/korvi");
  EXPECT_NE(a, b);
  EXPECT_EQ(a, TInstanceLock::FileNameFor("/opt/a/korvi"));
  EXPECT_NE(a.find("korvi-korvi-"), std::string::npos);
}

// The computer's name is resolved whole: a name longer than 15 characters that resolves only
// whole (the numeric form with leading zeros, 0177 being 127 in octal) gives its own address,
// not the one of its first 15 characters ("000000000000000", 0.0.0.0).
TEST(ComputerAddress, TheWholeHostNameIsResolved) {
  EXPECT_EQ(ComputerIpv4("000000000000000000177.0.0.1"), "127.0.0.1");
  EXPECT_EQ(ComputerIpv4("0177.0.0.1"), "127.0.0.1");
  EXPECT_EQ(ComputerIpv4(""), "");
  EXPECT_EQ(ComputerIpv4("nikde.invalid"), "");
  // The system's own name comes whole.
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(ThisComputerName(), std::string(host));
}

}  // namespace
