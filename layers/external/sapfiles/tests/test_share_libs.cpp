// The cache of sharing libraries: finding, checking, initialising, locking and releasing them.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "base/R_SharedObject.h"
#include "layers/external/sapfiles/R_ShareLibs.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_ObjLine.h"
#include "rtl/CodePage.h"

namespace korvi {
namespace {

// A library of ours standing in for another application's: it counts its calls.
struct TCounts {
  int Made = 0, Init = 0, Done = 0;
};

class ShareLibs : public ::testing::Test {
protected:
  void SetUp() override {
    KeptPath = ShareDllSearchPath();
    ShareDllSearchPath() = "";
    TShareServer s;
    s.AppNameOf = [this](const std::string& Ident) {
      auto it = Apps.find(Ident);
      return it == Apps.end() ? std::string() : it->second;
    };
    s.ServerAddress = [] { return std::string("srv"); };
    s.ServerPort = []() -> std::uint16_t { return 2121; };
    s.AppName = [] { return std::string("Korvi"); };
    s.ActiveUser = []() -> std::uint32_t { return 7; };
    Cache.SetServer(s);
    Cache.SetClock([this] { return Clock; });
    Cache.SetErrorSink([this](const std::string& T) { Errors.push_back(T); });
    Cache.SetStatusSink([this](const std::string& T) { Status.push_back(T); });
  }
  void TearDown() override {
    for (const std::string& n : Registered) RegisterShareLibrary(n, nullptr);
    ShareDllSearchPath() = KeptPath;
  }
  // Registers "<App>Share.dll" answering Version and Init; Change adjusts the entry points.
  void Library(const std::string& App, std::uint16_t Version, bool Init = true,
               std::function<void(TShareLibrary&)> Change = nullptr) {
    Apps[App + "-id"] = App;
    const std::string file = App + "Share.dll";
    Registered.push_back(file);
    RegisterShareLibrary(file, [this, App, Version, Init, Change] {
      auto lib = std::make_shared<TShareLibrary>();
      TCounts& c = Counts[App];
      ++c.Made;
      lib->ShareVersion = [Version] { return Version; };
      lib->ShareInit = [this, &c, Init](const std::string& Ident, const std::string& Address, std::uint16_t Port,
                                       const std::string& Caller, std::uint32_t User) {
        ++c.Init;
        LastInit = Ident + "|" + Address + "|" + std::to_string(Port) + "|" + Caller + "|" + std::to_string(User);
        return Init;
      };
      lib->ShareDone = [&c] { ++c.Done; };
      if (Change) Change(*lib);
      return lib;
    });
  }
  bool Find(const std::string& Ident, std::string& Why) {
    std::shared_ptr<TShareLibrary> h;
    const bool ok = Cache.FindShareDll(Ident, h, Why);
    EXPECT_EQ(ok, h != nullptr) << Ident;
    return ok;
  }

  TSharingCache Cache;
  TDateTime Clock = 46000.5;
  std::map<std::string, std::string> Apps;
  std::map<std::string, TCounts> Counts;
  std::vector<std::string> Registered, Errors, Status;
  std::string LastInit;
  std::string KeptPath;
};

TEST_F(ShareLibs, VersionsAreCheckedAgainstOurInterface) {
  struct Case {
    std::uint16_t Version;
    bool Ok;
    std::string Why;
  };
  const std::vector<Case> cases = {
      {0x0100, true, ""},
      {0x0105, true, ""},
      {0x0200, false, "Dynamická knihovna sdílení V3Share.dll je novější verze (2.0) než spouštěná aplikace (1.0)!"},
      {0x0009, false, "Dynamická knihovna sdílení V4Share.dll starší verze (0.9) než spouštěná aplikace (1.0)!"},
  };
  int n = 1;
  for (const Case& c : cases) {
    const std::string app = "V" + std::to_string(n++);
    Library(app, c.Version);
    std::string why;
    EXPECT_EQ(Find(app + "-id", why), c.Ok) << app;
    EXPECT_EQ(why, c.Why) << app;
    // A rejected version never reaches the initialisation.
    EXPECT_EQ(Counts[app].Init, c.Ok ? 1 : 0) << app;
  }
  EXPECT_EQ(LastInit, "V2-id|srv|2121|Korvi|7");
}

TEST_F(ShareLibs, FailuresAreRememberedUntilTheCacheIsCleared) {
  std::string why;
  EXPECT_FALSE(Find("nobody", why));
  EXPECT_EQ(why, "Aplikace nobody není na aplikačním serveru nastavena");
  Apps["lost-id"] = "Lost";  // set up on the server, but no library of that name
  EXPECT_FALSE(Find("lost-id", why));
  EXPECT_EQ(why, "Dynamická knihovna sdílení LostShare.dll nenalezena");
  // Now the library appears: the remembered failure still answers, with the same text.
  Library("Lost", 0x0100);
  EXPECT_FALSE(Find("LOST-ID", why));
  EXPECT_EQ(why, "Dynamická knihovna sdílení LostShare.dll nenalezena");
  EXPECT_EQ(Counts["Lost"].Made, 0);
  ASSERT_EQ(Cache.Entries().size(), 2u);
  // Entries without a library are not released by the idle step.
  Clock += 1;
  Cache.ReleaseIdleShareDlls();
  EXPECT_EQ(Cache.Entries().size(), 2u);
  Cache.ClearCache();
  EXPECT_TRUE(Cache.Entries().empty());
  EXPECT_TRUE(Find("lost-id", why)) << why;
  EXPECT_TRUE(Errors.empty());
  // The status line named the loading and was cleared after each.
  ASSERT_FALSE(Status.empty());
  EXPECT_EQ(Status.front(), "nobody: zavádím dynamickou knihovnu sdílení");
  EXPECT_EQ(Status.back(), "");
}

TEST_F(ShareLibs, MissingEntriesAndThrowingInitFail) {
  Library("NoVer", 0x0100, true, [](TShareLibrary& L) { L.ShareVersion = nullptr; });
  Library("NoInit", 0x0100, true, [](TShareLibrary& L) { L.ShareInit = nullptr; });
  Library("Boom", 0x0100, true, [](TShareLibrary& L) {
    L.ShareInit = [](const std::string&, const std::string&, std::uint16_t, const std::string&, std::uint32_t) -> bool {
      throw std::runtime_error("spadlo");
    };
  });
  Library("Refuse", 0x0100, false);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"NoVer-id", "V dynamické knihovně sdílení NoVerShare.dll nenalezena procedura ShareVersion"},
      {"NoInit-id", "V dynamické knihovně sdílení NoInitShare.dll nenalezena procedura ShareInit"},
      {"Boom-id", "V dynamické knihovně sdílení Boom-id nastala chyba inicializace: spadlo"},
      {"Refuse-id", "Odmítnuto sdílení Refuse-id"},
  };
  for (const auto& [ident, text] : cases) {
    std::string why;
    EXPECT_FALSE(Find(ident, why));
    EXPECT_EQ(why, text);
  }
  // A library that loaded but failed stays loaded until the idle step.
  for (const TSharingCacheRec& r : Cache.Entries()) EXPECT_TRUE(r.Handle != nullptr) << r.AppIdent;
}

TEST_F(ShareLibs, RefusedLibraryIsReleasedAfterAMinuteAndTriedAgain) {
  Library("Refuse", 0x0100, false);
  std::string why;
  EXPECT_FALSE(Find("Refuse-id", why));
  Clock += 0.5 / 1440;
  Cache.ReleaseIdleShareDlls();
  EXPECT_EQ(Counts["Refuse"].Done, 0);
  Clock += 0.6 / 1440;
  Cache.ReleaseIdleShareDlls();
  EXPECT_EQ(Counts["Refuse"].Done, 1);
  EXPECT_TRUE(Cache.Entries().empty());
  EXPECT_FALSE(Find("Refuse-id", why));
  EXPECT_EQ(Counts["Refuse"].Init, 2);
  EXPECT_EQ(Counts["Refuse"].Made, 2);
}

TEST_F(ShareLibs, LockedLibraryStaysAndUnlockRestartsItsMinute) {
  Library("A", 0x0100);
  std::string why;
  ASSERT_TRUE(Find("A-id", why));
  Cache.LockShareDll("a-ID");
  Clock += 10;
  Cache.ReleaseIdleShareDlls();
  ASSERT_EQ(Cache.Entries().size(), 1u);
  Cache.UnlockShareDll("A-id");
  Clock += 0.9 / 1440;
  Cache.ReleaseIdleShareDlls();
  EXPECT_EQ(Cache.Entries().size(), 1u);
  Clock += 0.2 / 1440;
  Cache.ReleaseIdleShareDlls();
  EXPECT_TRUE(Cache.Entries().empty());
  EXPECT_EQ(Counts["A"].Done, 1);
}

TEST_F(ShareLibs, ReleaseFromTheMiddleMovesTheLastEntryIntoItsPlace) {
  Library("A", 0x0100);
  Library("B", 0x0100);
  Library("C", 0x0100);
  std::string why;
  for (const char* id : {"A-id", "B-id", "C-id"}) ASSERT_TRUE(Find(id, why));
  Cache.LockShareDll("A-id");
  Cache.LockShareDll("C-id");
  Clock += 1;
  Cache.ReleaseIdleShareDlls();
  ASSERT_EQ(Cache.Entries().size(), 2u);
  EXPECT_EQ(Cache.Entries()[0].AppIdent, "A-id");
  EXPECT_EQ(Cache.Entries()[1].AppIdent, "C-id");
  // A missing "ShareDone" is reported, the library is unloaded all the same.
  Library("D", 0x0100, true, [](TShareLibrary& L) { L.ShareDone = nullptr; });
  ASSERT_TRUE(Find("D-id", why));
  Cache.ClearCache();
  EXPECT_TRUE(Cache.Entries().empty());
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "D-id: v dynamické knihovně sdílení nenalezena proceura ShareDone");
  EXPECT_EQ(Counts["A"].Done + Counts["C"].Done, 2);
}

TEST_F(ShareLibs, WrappersReportTheirFailuresAndLockAroundCalls) {
  bool lockedDuringCall = false;
  Library("W", 0x0100, true, [this, &lockedDuringCall](TShareLibrary& L) {
    L.ShareAllowLevel = [](const std::string& T, const std::string& P, std::uint16_t Level) {
      return T == "GRF" && P == "pw" && Level == 3;
    };
    L.ShareGrfSelect = [this, &lockedDuringCall](const std::string&, const std::string&, TGrfIdt& Idt) {
      lockedDuringCall = Cache.Entries().at(0).Lock;
      Idt = TGrfIdt::Make(2, 5, 0, 99);
      return true;
    };
    L.ShareAllowLocalize = [](std::string& List, const std::string&, const std::string&) { List = "Ulice;Parcela"; };
    L.ShareAppVersion = [](std::string&) { throw std::runtime_error("bez verze"); };
    L.ShareObjectName = [](std::string& Name, const Ref<IMapObject>&) { Name = "Strom " + Name; };
  });
  bool allow = true;
  std::string why;
  EXPECT_TRUE(Cache.AllowLevel("W-id", "GRF", "pw", 3, allow, why));
  EXPECT_TRUE(allow);
  EXPECT_TRUE(Cache.AllowLevel("W-id", "GRF", "pw", 4, allow, why));
  EXPECT_FALSE(allow);
  TGrfIdt idt;
  EXPECT_TRUE(Cache.GrfSelect("W-id", "GRF", "pw", idt));
  EXPECT_TRUE(lockedDuringCall);
  EXPECT_FALSE(Cache.Entries().at(0).Lock);
  EXPECT_EQ(idt.Number, 99);
  EXPECT_EQ(Cache.AllowLocalize("W-id", "GRF", "pw"), "Ulice;Parcela");
  EXPECT_EQ(Cache.AppVersion("W-id"), "");
  EXPECT_FALSE(Cache.DbSelect("W-id", "GRF", "pw", 1, idt));
  EXPECT_EQ(Cache.Localize("W-id", "GRF", "pw", 0), nullptr);
  const std::vector<std::string> expected = {
      "W-id: chyba metody AppVersion: bez verze",
      "V dynamické knihovně sdílení nenalezena proceura ShareDbSelect",
      "W-id: v dynamické knihovně sdílení nenalezena proceura ShareLocalize",
  };
  EXPECT_EQ(Errors, expected);
  std::string name = "2/5/0/99";
  Cache.ObjectName("W-id", name, nullptr);
  EXPECT_EQ(name, "Strom 2/5/0/99");
  // An unknown application leaves the name as it was, silently.
  name = "x";
  Cache.ObjectName("nobody", name, nullptr);
  EXPECT_EQ(name, "x");
  EXPECT_EQ(Errors.size(), expected.size());
  EXPECT_FALSE(Cache.AllowLevel("nobody", "GRF", "pw", 3, allow, why));
  EXPECT_EQ(why, "Aplikace nobody není na aplikačním serveru nastavena");
}

TEST_F(ShareLibs, FilesOnDiskLoadOnlyWhenTheProgramKnowsThem) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvi-sharedll-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "StrangerShare.dll") << "not ours";
  ShareDllSearchPath() = "relative/nowhere;" + dir.string();
  const std::vector<std::string> folders = Cache.SearchFolders();
  ASSERT_GE(folders.size(), 3u);
  EXPECT_EQ(folders[1], dir.string() + "/");
  EXPECT_EQ(folders.back(), "");
  EXPECT_NE(folders[0].find("relative/nowhere/"), std::string::npos);
  EXPECT_EQ(folders[0].front(), '/');
  Apps["stranger-id"] = "Stranger";
  std::string why;
  EXPECT_TRUE(Cache.ExistsShareDll("stranger-id", why)) << why;
  // The file is there, but nothing of the program answers to its name: it is not run.
  EXPECT_FALSE(Find("stranger-id", why));
  EXPECT_EQ(why, "Dynamická knihovna sdílení StrangerShare.dll nenalezena");
  Apps["none-id"] = "None";
  EXPECT_FALSE(Cache.ExistsShareDll("none-id", why));
  EXPECT_EQ(why, "Dynamická knihovna NoneShare.dll nenalezena");
  std::filesystem::remove_all(dir);
}

TEST_F(ShareLibs, NamesLeavingTheFolderAndFilesOthersMayWriteAreRefused) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvi-sharedll-safe-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ShareDllSearchPath() = dir.string();
  Library("Zelen", ShareInterfaceVersion);
  std::ofstream(dir / "ZelenShare.dll") << "ours";
  namespace fs = std::filesystem;
  struct Case {
    const char* What;
    fs::perms Folder, File;
    bool Loads;
  };
  const fs::perms owner = fs::perms::owner_all;
  const fs::perms readOnly = fs::perms::group_read | fs::perms::others_read;
  for (const Case& c : {Case{"owner only", owner | readOnly, fs::perms::owner_read | readOnly, true},
                        Case{"file written by the group", owner | readOnly, fs::perms::owner_read | fs::perms::group_write, false},
                        Case{"file written by anyone", owner | readOnly, fs::perms::owner_read | fs::perms::others_write, false},
                        Case{"folder written by anyone", owner | fs::perms::others_all, fs::perms::owner_read, false}}) {
    fs::permissions(dir, c.Folder);
    fs::permissions(dir / "ZelenShare.dll", c.File);
    Cache.ClearCache();
    std::string why;
    EXPECT_EQ(Find("Zelen-id", why), c.Loads) << c.What << ": " << why;
    if (!c.Loads) {
      EXPECT_NE(why.find("zapisovatelná i jinými uživateli"), std::string::npos) << c.What << ": " << why;
      EXPECT_EQ(Counts["Zelen"].Init, 1) << c.What << ": the refused file is not stood in for by the registry";
    }
  }
  fs::permissions(dir, owner);
  // Names that would lead out of the folder, whether or not a file answers.
  for (const char* name : {"../Zelen", "sub/Zelen", "sub\\Zelen", ".."}) {
    Apps["odd-id"] = name;
    Cache.ClearCache();
    std::string why;
    EXPECT_FALSE(Find("odd-id", why)) << name;
    EXPECT_EQ(why, std::string("Neplatné jméno aplikace pro knihovnu sdílení: ") + name);
    EXPECT_FALSE(Cache.ExistsShareDll("odd-id", why)) << name;
    EXPECT_EQ(why, std::string("Neplatné jméno aplikace pro knihovnu sdílení: ") + name);
  }
  fs::remove_all(dir);
}

// The library built as a file of its own, installed in a folder of ours with the list that names it.
class InstalledShareLib : public ShareLibs {
protected:
  void SetUp() override {
    ShareLibs::SetUp();
    // A folder of its own per test: a file once loaded may stay mapped under its path (the C++
    // run time marks such libraries as never unloaded), so a new test's copy gets a new path.
    static int serial = 0;
    Dir = std::filesystem::temp_directory_path() /
          ("korvi-sharefile-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir / "libs");
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all);
    std::filesystem::permissions(Dir / "libs", std::filesystem::perms::owner_all);
    std::filesystem::copy_file(KORVI_SHARE_STUB, Dir / "libs" / "ZelenShare.dll");
    KeptList = InstalledSharedObjectsList();
    InstalledSharedObjectsList() = (Dir / "share-dlls.lst").string();
    ShareDllSearchPath() = (Dir / "libs").string();
    Apps["ZELEN"] = "Zelen";
    Apps["NEZELEN"] = "Zelen";
  }
  void TearDown() override {
    Cache.ClearCache();
    InstalledSharedObjectsList() = KeptList;
    std::filesystem::remove_all(Dir);
    ShareLibs::TearDown();
  }
  static std::string Sha256Of(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
    std::string hex;
    char two[3];
    for (unsigned char c : d) {
      std::snprintf(two, sizeof two, "%02X", c);
      hex += two;
    }
    return hex;
  }
  void List(const std::string& Text) {
    std::ofstream(Dir / "share-dlls.lst") << Text;
    std::filesystem::permissions(Dir / "share-dlls.lst", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  // The row a test object is stored as, and the file the stub answers its searches from.
  static std::vector<std::uint8_t> RowOf(const Ref<IMapObject>& Obj) {
    TGrfFileRec rec;
    EXPECT_TRUE(Obj->SaveToData(rec));
    std::vector<std::uint8_t> bytes;
    GrfFileRecToBytes(rec, bytes);
    return bytes;
  }
  void WriteStubRow(const std::vector<std::uint8_t>& Row) {
    const std::filesystem::path file = Dir / "row.bin";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(Row.data()),
                                                                   static_cast<std::streamsize>(Row.size()));
    ::setenv("KORVI_SHARE_STUB_ROW", file.c_str(), 1);
  }
  std::string ListLine() { return "# installed by the tests\nzelenshare.dll " + Sha256Of(Dir / "libs" / "ZelenShare.dll") + "\n"; }
  // What the loaded file was asked (the same file opened again is the same library).
  std::string StubCalls() {
    void* h = ::dlopen((Dir / "libs" / "ZelenShare.dll").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return "(not loaded)";
    auto f = reinterpret_cast<void (*)(char16_t*, std::int32_t)>(::dlsym(h, "ShareStubCalls"));
    std::u16string out(4096, u'\0');
    if (f) f(out.data(), static_cast<std::int32_t>(out.size()));
    ::dlclose(h);
    return Utf16ToUtf8(std::u16string_view(out.c_str()));
  }
  std::filesystem::path Dir;
  std::string KeptList;
};

TEST_F(InstalledShareLib, AFileTheListNamesIsLoadedAndAnswersThroughEveryEntry) {
  List(ListLine());
  std::string why;
  ASSERT_TRUE(Find("ZELEN", why)) << why;
  EXPECT_EQ(Cache.AppVersion("ZELEN"), "Zeleň města 3.2 (zkušební knihovna sdílení)");
  bool allow = false;
  ASSERT_TRUE(Cache.AllowLevel("ZELEN", "Stromy", "heslo", 3, allow, why)) << why;
  EXPECT_TRUE(allow);
  ASSERT_TRUE(Cache.AllowLevel("ZELEN", "Stromy", "heslo", 4, allow, why)) << why;
  EXPECT_FALSE(allow);
  TGrfIdt idt = TGrfIdt::Make(2, 7, 1, 1);
  ASSERT_TRUE(Cache.DbSelect("ZELEN", "Stromy", "heslo", 7, idt));
  EXPECT_EQ(idt, TGrfIdt::Make(2, 7, 0, 625));
  idt.Null();
  ASSERT_TRUE(Cache.GrfSelect("ZELEN", "Stromy", "heslo", idt));
  EXPECT_EQ(idt, TGrfIdt::Make(2, 1, 0, 625));
  Cache.DbShow("ZELEN", "Stromy", "heslo", TGrfIdt::Make(2, 1, 5, 1234567));
  EXPECT_EQ(Cache.AllowLocalize("ZELEN", "Stromy", "heslo"), "Strom podle čísla;Keř podle čísla");
  Ref<IMapObject> obj = CreateMapObjectByKind(2);
  ASSERT_TRUE(obj);
  obj->SetIdt(TGrfIdt::Make(2, 1, 5, 42));
  std::string name = "Linie";
  Cache.ObjectName("ZELEN", name, obj);
  EXPECT_EQ(name, "Zeleň 42");
  // A search answers the found object's stored row: read into an object of ours, equal to what
  // was written, a row longer than the first buffer asked for again at its length; nothing found
  // is no object and no error.
  EXPECT_EQ(Cache.Localize("ZELEN", "Stromy", "heslo", 1), nullptr);
  EXPECT_TRUE(Errors.empty());
  for (int vertices : {2, 9000}) {
    SCOPED_TRACE(vertices);
    auto line = MakeRef<TObjLine>();
    line->SetElementCount(1);
    std::vector<TMapCoordF> coords;
    for (int i = 0; i < vertices; ++i) coords.push_back(TMapCoordF{668000.0 + i, 1081500.0 + (i % 7)});
    line->SetElementCoords(0, coords);
    line->SetIdt(TGrfIdt::Make(2, 1, 0, 625));
    const std::vector<std::uint8_t> written = RowOf(line);
    WriteStubRow(written);
    Ref<IMapObject> found = Cache.Localize("ZELEN", "Stromy", "heslo", 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Idt(), TGrfIdt::Make(2, 1, 0, 625));
    EXPECT_EQ(RowOf(found), written);
    EXPECT_EQ(vertices > 2, written.size() > 64 * 1024);
  }
  // What is no drawable object's row is refused with the reason, and nothing is shown.
  struct TBad {
    const char* What;
    std::vector<std::uint8_t> Row;
    const char* Why;
  };
  std::vector<std::uint8_t> palette(GrfFileRecHeaderSize + 4, 0);
  palette[0] = 130;
  auto short_line = MakeRef<TObjLine>();
  short_line->SetElementCount(1);
  short_line->SetElementCoords(0, {TMapCoordF{668000, 1081500}, TMapCoordF{668010, 1081500}});
  std::vector<std::uint8_t> torn = RowOf(short_line);
  ASSERT_GT(torn.size(), GrfFileRecHeaderSize + 3);
  torn.resize(GrfFileRecHeaderSize + 3);
  for (const TBad& b : {TBad{"shorter than its header", std::vector<std::uint8_t>(10, 2), "kratší než jeho hlavička"},
                        TBad{"a kind not drawn", palette, "nezobrazitelného druhu 130"},
                        TBad{"a torn line", torn, "nelze přečíst"}}) {
    SCOPED_TRACE(b.What);
    Errors.clear();
    WriteStubRow(b.Row);
    EXPECT_EQ(Cache.Localize("ZELEN", "Stromy", "heslo", 0), nullptr);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("ZELEN: chyba metody Localize: "), std::string::npos) << Errors[0];
    EXPECT_NE(Errors[0].find(b.Why), std::string::npos) << Errors[0];
  }
  ::unsetenv("KORVI_SHARE_STUB_ROW");
  const std::string calls = StubCalls();
  EXPECT_NE(calls.find("Localize Stromy 1 65536;Localize Stromy 1 65536;Localize Stromy 1 65536;Localize Stromy 1 "),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find("Init ZELEN srv 2121 Korvi 7"), std::string::npos) << calls;
  EXPECT_NE(calls.find("AllowLevel Stromy 3;AllowLevel Stromy 4;DbSelect 7;GrfSelect;DbShow Stromy heslo 1234567"),
            std::string::npos)
      << calls;
  // Released a minute after its last use, with ShareDone called before the file is closed.
  Clock += 2.0 / 1440;
  Cache.ReleaseIdleShareDlls();
  EXPECT_TRUE(Cache.Entries().empty());
}

TEST_F(InstalledShareLib, AFileTheListDoesNotNameOrNamesOtherwiseIsNeverRun) {
  struct Case {
    const char* What;
    std::string ListText;
    bool ListShared;  // the list others may write
    const char* Why;
  };
  const std::string good = ListLine();
  const std::string wrong = "ZelenShare.dll " + std::string(64, 'a') + "\n";
  for (const Case& c : {Case{"no list", "", false, "nenalezena"},
                        Case{"another file named", "JinaShare.dll " + std::string(64, 'b') + "\n", false, "nenalezena"},
                        Case{"another digest", wrong, false, "neshoduje se záznamem instalace"},
                        Case{"a list others may write", good, true, "nenalezena"}}) {
    std::filesystem::remove(Dir / "share-dlls.lst");
    if (!c.ListText.empty()) List(c.ListText);
    if (c.ListShared)
      std::filesystem::permissions(Dir / "share-dlls.lst", std::filesystem::perms::others_write,
                                   std::filesystem::perm_options::add);
    Cache.ClearCache();
    std::string why;
    EXPECT_FALSE(Find("ZELEN", why)) << c.What;
    EXPECT_NE(why.find(c.Why), std::string::npos) << c.What << ": " << why;
    EXPECT_EQ(StubCalls(), "(not loaded)") << c.What;
  }
  // Named rightly and lying in the working folder, but in no folder of the search: the bare name
  // is never handed to the loader.
  List(good);
  {
    const std::filesystem::path kept = std::filesystem::current_path();
    std::filesystem::current_path(Dir / "libs");
    ShareDllSearchPath() = "";
    Cache.ClearCache();
    std::string why;
    EXPECT_FALSE(Find("ZELEN", why));
    EXPECT_EQ(StubCalls(), "(not loaded)");
    std::filesystem::current_path(kept);
    ShareDllSearchPath() = (Dir / "libs").string();
  }
  // Named rightly, but the file changed since: refused as well.
  std::ofstream(Dir / "libs" / "ZelenShare.dll", std::ios::app) << "x";
  Cache.ClearCache();
  std::string why;
  EXPECT_FALSE(Find("ZELEN", why));
  EXPECT_NE(why.find("neshoduje"), std::string::npos) << why;
}

TEST_F(InstalledShareLib, ARefusedInitialisationIsTheLibrarysAnswer) {
  List(ListLine());
  std::string why;
  std::shared_ptr<TShareLibrary> h;
  EXPECT_FALSE(Cache.FindShareDll("NEZELEN", h, why));
  EXPECT_EQ(why, "Odmítnuto sdílení NEZELEN");
  // The refusal is remembered: asked again, the library is not asked again.
  EXPECT_FALSE(Cache.FindShareDll("NEZELEN", h, why));
  EXPECT_EQ(why, "Odmítnuto sdílení NEZELEN");
  const std::string calls = StubCalls();
  EXPECT_EQ(calls.find("Init NEZELEN"), calls.rfind("Init NEZELEN")) << calls;
}

}  // namespace
}  // namespace korvi
