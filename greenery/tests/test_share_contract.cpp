// The contracts call: the sharing library found only in the configured share folders under the
// name made from the registration name, its C entry called with the two texts, its error code and
// text turned into an error box and a log line, and the menu item shown only with the library.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "base/R_SharedObject.h"
#include "base/tests/BaseTestKit.h"
#include "cmake/ProgramPaths.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "greenery/Korvi_Actions.h"
#include "greenery/Korvi_ShareDll.h"
#include "mapview/I_MapServices.h"

namespace korvi {
namespace {

namespace fs = std::filesystem;

// The installation's list of the test, beside the share folders: one line per library file name,
// the one listed last counting.
void ListPlugin(const fs::path& File) {
  const fs::path list = File.parent_path().parent_path() / "share-dlls.lst";
  InstalledSharedObjectsList() = list.string();
  std::vector<std::string> lines;
  {
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(File.filename().string() + " ", 0) != 0) lines.push_back(line);
  }
  const int fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  lines.push_back(File.filename().string() + " " + FdSha256(fd));
  ::close(fd);
  std::ofstream out(list, std::ios::trunc);
  for (const std::string& l : lines) out << l << "\n";
  out.close();
  fs::permissions(list, fs::perms::owner_read | fs::perms::owner_write);
}

// A share folder holding the test plug-in (or the one without the entry) under the library name
// of a registration name, listed as installed unless asked otherwise.
void PutPlugin(const fs::path& Folder, const std::string& RegName, bool WithEntry = true, bool Listed = true) {
  fs::create_directories(Folder);
  const fs::path file = Folder / TKorviShareDlls::LibraryFileName(RegName);
  fs::copy_file(WithEntry ? KORVI_TEST_SHARE_PLUGIN : KORVI_TEST_SHARE_PLUGIN_NOENTRY, file,
                fs::copy_options::overwrite_existing);
  if (Listed) ListPlugin(file);
}

TEST(KorviShareDll, OnlyAPlainNameInTheConfiguredFoldersIsFound) {
  struct TName {
    const char* RegName;
    const char* File;  // empty: refused
  };
  const TName names[] = {{"BELVIK", "libbelvikshare.so"}, {"Belvik_2-x", "libbelvik_2-xshare.so"},
                         {"", ""}, {"../BELVIK", ""}, {"a/b", ""}, {"..", ""}, {"BEL VIK", ""},
                         {"BELVIK.so", ""}, {"/etc/passwd", ""}, {"BELVÍK", ""}};
  for (const TName& n : names) EXPECT_EQ(TKorviShareDlls::LibraryFileName(n.RegName), n.File) << n.RegName;
  EXPECT_EQ(TKorviShareDlls::LibraryFileName(std::string(64, 'a')), "lib" + std::string(64, 'a') + "share.so");
  EXPECT_EQ(TKorviShareDlls::LibraryFileName(std::string(65, 'a')), "");

  testkit::TempDir root("korvi-share");
  PutPlugin(root / "first", "BELVIK");
  PutPlugin(root / "second", "BELVIK");
  PutPlugin(root / "second", "OTHER");
  // A folder that merely holds something of the library's name is passed over.
  fs::create_directories(root / "dir" / "libbelvikshare.so");
  TKorviShareDlls dlls;
  dlls.BaseDir = root.path().string();
  struct TFolders {
    const char* Folders;
    const char* RegName;
    const char* Found;  // relative to the root; empty: not found
  };
  const TFolders cases[] = {
      {"first", "BELVIK", "first/libbelvikshare.so"},
      {" dir ; second/ ;first", "belvik", "second/libbelvikshare.so"},
      {"first;second", "OTHER", "second/libothershare.so"},
      {"", "BELVIK", ""},
      {"dir", "BELVIK", ""},
      {"missing;dir", "BELVIK", ""},
      {"first", "../first/BELVIK", ""},
  };
  for (const TFolders& c : cases) {
    SCOPED_TRACE(std::string(c.Folders) + " " + c.RegName);
    dlls.Folders = c.Folders;
    const std::string expected = *c.Found ? (root.path() / c.Found).string() : std::string();
    EXPECT_EQ(dlls.Locate(c.RegName), expected);
  }
  // An absolute folder needs no base; a relative one without a base is never the working directory.
  dlls.Folders = (root / "first").string();
  dlls.BaseDir.clear();
  EXPECT_EQ(dlls.Locate("BELVIK"), (root / "first" / "libbelvikshare.so").string());
  dlls.Folders = "first";
  EXPECT_EQ(dlls.Locate("BELVIK"), "");
}

TEST(KorviShareDll, TheEntryAnswersACodeAndAText) {
  testkit::TempDir root("korvi-share");
  PutPlugin(root / "share", "BELVIK");
  PutPlugin(root / "share", "NOENTRY", false);
  TKorviShareDlls dlls;
  dlls.Folders = (root / "share").string();
  std::unique_ptr<TKorviShareDll> lib;
  std::string error;
  ASSERT_TRUE(dlls.FindShareDll("BELVIK", lib, error)) << error;
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->FileName(), (root / "share" / "libbelvikshare.so").string());

  struct TCase {
    const char* Command;
    const char* Caption;
    bool Ok;
    std::int32_t Code;
    std::string Text;
  };
  const TCase cases[] = {
      {"ok", "", true, 0, ""},
      // Czech texts reach the entry whole and come back whole.
      {"echo", "Seznam smluv – žluťoučký", false, 7, "echo|Seznam smluv – žluťoučký"},
      {"fail", "x", false, 3, "Smlouva nenalezena"},
      // A text that fills the buffer without its end is cut at the buffer, not read beyond it.
      {"long", "", false, 4, std::string(1023, 'x')},
      {"silent", "", false, 5, "Aplikace nevrátila popis chyby"},
      // An exception thrown inside stops at the call.
      {"throw", "", false, -1, "chyba v knihovně"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command);
    std::int32_t code = 99;
    std::string text = "old";
    EXPECT_EQ(KorviShareContractExecute(*lib, c.Command, c.Caption, code, text), c.Ok);
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(text, c.Text);
  }

  ASSERT_TRUE(dlls.FindShareDll("NOENTRY", lib, error)) << error;
  EXPECT_FALSE(lib->Entry(ShareContractEntry));
  std::int32_t code = 0;
  std::string text;
  EXPECT_FALSE(KorviShareContractExecute(*lib, "ok", "", code, text));
  EXPECT_EQ(text, "Nenalezena funkce ShareContractExecute");

  EXPECT_FALSE(dlls.FindShareDll("MISSING", lib, error));
  EXPECT_FALSE(lib);
  EXPECT_EQ(error, "Knihovna sdílení libmissingshare.so nenalezena ve složce knihoven sdílení");
  EXPECT_FALSE(dlls.FindShareDll("../share/BELVIK", lib, error));
  EXPECT_EQ(error, "Neplatné jméno aplikace pro knihovnu sdílení: ../share/BELVIK");
  // A file of the library's name that is no library is refused with the loader's reason.
  const fs::path broken = root / "share" / "libbrokenshare.so";
  { std::ofstream(broken) << "no library"; }
  ListPlugin(broken);
  EXPECT_FALSE(dlls.FindShareDll("BROKEN", lib, error));
  EXPECT_EQ(error.rfind("Knihovnu sdílení " + broken.string() + " nelze zavést: ", 0), 0u) << error;

  // Only what the installation listed runs: a library it does not name, or one changed after it
  // was listed, is not loaded.
  PutPlugin(root / "share", "UNLISTED", true, false);
  EXPECT_FALSE(dlls.FindShareDll("UNLISTED", lib, error));
  EXPECT_FALSE(lib);
  EXPECT_EQ(error, "Knihovna sdílení " + (root / "share" / "libunlistedshare.so").string() +
                       " není zapsána v seznamu instalovaných knihoven sdílení (share-dlls.lst), nezavádí se");
  PutPlugin(root / "share", "SWAPPED");
  fs::copy_file(KORVI_TEST_SHARE_PLUGIN_NOENTRY, root / "share" / "libswappedshare.so", fs::copy_options::overwrite_existing);
  EXPECT_FALSE(dlls.FindShareDll("SWAPPED", lib, error));
  EXPECT_FALSE(lib);
  EXPECT_EQ(error, "Knihovna sdílení " + (root / "share" / "libswappedshare.so").string() +
                       " se neshoduje se záznamem instalace, nezavádí se");

  // A library that others than its owner may write, or that lies in such a folder, is not loaded.
  const fs::path belvik = root / "share" / "libbelvikshare.so";
  struct TPerms {
    const char* What;
    fs::perms Folder, File;
    bool Loads;
  };
  const fs::perms owner = fs::perms::owner_all, readable = fs::perms::group_read | fs::perms::others_read;
  const TPerms perms[] = {
      {"owner writes", owner | readable, fs::perms::owner_read | fs::perms::owner_write | readable, true},
      {"group writes the file", owner | readable, fs::perms::owner_read | fs::perms::group_write, false},
      {"anyone writes the file", owner | readable, fs::perms::owner_read | fs::perms::others_write, false},
      {"anyone writes the folder", owner | fs::perms::others_all, fs::perms::owner_read, false},
  };
  for (const TPerms& p : perms) {
    SCOPED_TRACE(p.What);
    fs::permissions(root / "share", p.Folder);
    fs::permissions(belvik, p.File);
    EXPECT_EQ(dlls.FindShareDll("BELVIK", lib, error), p.Loads) << error;
    EXPECT_EQ(lib != nullptr, p.Loads);
    if (!p.Loads) {
      EXPECT_EQ(error, "Knihovna sdílení " + belvik.string() +
                           " nebo její složka je zapisovatelná i jinými uživateli než vlastníkem, nezavádí se");
    }
  }
  fs::permissions(root / "share", owner);
}

class TContractActions : public TKorviActions {
public:
  std::vector<std::string> Errors;

protected:
  void ErrorBox(const std::string& Text) override { Errors.push_back(Text); }
  void WarnBox(const std::string& Text) override { Errors.push_back("W:" + Text); }
  void InfoBox(const std::string& Text) override { Errors.push_back("I:" + Text); }
};

class TContractRights : public virtual IRightsMgr, public virtual TInterfacedObject {
public:
  bool HasRight(const std::string& KeyPath) override { return Granted.count(KeyPath) != 0; }
  std::set<std::string> Granted{"Brw\\BELVIKSml"};
};

class KorviContractsCall : public ::testing::Test {
public:
  void SetUp() override {
    // The module's actions are Qt objects: made once the application object exists.
    qttest::EnsureApp();
    Module = std::make_unique<TContractActions>();
    Reset();
  }
  // Every case starts from the library in its folder, the application registered and the
  // shared-files layer on.
  void Reset() {
    TContractActions& A = *Module;
    Rights = MakeRef<TContractRights>();
    RegName = "BELVIK2";
    SharedLayer = true;
    A.Errors.clear();
    PutPlugin(Root / "ShareDll", "BELVIK2");
    PutPlugin(Root / "NoEntry", "BELVIK2", false, false);
    A.HasRight = [this](const std::string& R) { return Rights->HasRight(R); };
    A.ModuleEnabled = [](int) { return false; };
    A.AppVariable = [](const std::string&) { return std::string(); };
    A.ServerApplications = [] { return std::string("KORVI,Belvik2"); };
    A.AppRegistrationName = [this](const std::string& App) { return App == "BELVIK" ? RegName : std::string(); };
    A.LayerEnabled = [this](int Kind) { return Kind == ltSap && SharedLayer; };
    A.ShareDlls.BaseDir = Root.path().string();
    A.ShareDlls.Folders = "ShareDll";
  }
  void Refresh() {
    TContractActions& A = *Module;
    A.Activate();
    A.RefreshRights(Rights);
    A.UpdateActions();
  }

  testkit::TempDir Root{"korvi-contracts"};
  std::unique_ptr<TContractActions> Module;
  Ref<TContractRights> Rights;
  std::string RegName;
  bool SharedLayer = false;
};

TEST_F(KorviContractsCall, TheMenuItemIsShownOnlyWithTheLibrary) {
  TContractActions& A = *Module;
  Refresh();
  EXPECT_TRUE(A.actBrwBELVIKSml()->isVisible());
  EXPECT_TRUE(A.actBrwBELVIKSml()->isEnabled());
  A.actBrwBELVIKSml()->trigger();
  EXPECT_TRUE(A.Errors.empty()) << A.Errors.front();
  struct TCase {
    const char* Why;
    std::function<void(KorviContractsCall&)> Change;
    bool Visible;
  };
  const TCase cases[] = {
      {"no share folder", [](KorviContractsCall& T) { T.Module->ShareDlls.Folders.clear(); }, false},
      {"another folder", [](KorviContractsCall& T) { T.Module->ShareDlls.Folders = "elsewhere"; }, false},
      {"not registered", [](KorviContractsCall& T) { T.RegName.clear(); }, false},
      {"a path for a name", [](KorviContractsCall& T) { T.RegName = "../ShareDll/BELVIK2"; }, false},
      {"no right", [](KorviContractsCall& T) { T.Rights->Granted.clear(); }, false},
      // The library is there, but the server lists no contracts application: shown, disabled.
      {"not on the server's list",
       [](KorviContractsCall& T) { T.Module->ServerApplications = [] { return std::string("KORVI"); }; }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    Reset();
    c.Change(*this);
    Refresh();
    EXPECT_EQ(A.actBrwBELVIKSml()->isVisible(), c.Visible);
    EXPECT_FALSE(A.actBrwBELVIKSml()->isEnabled());
  }
}

TEST_F(KorviContractsCall, EveryFailureIsAnErrorBoxAndAFailedCallALogLine) {
  TContractActions& A = *Module;
  struct TCase {
    const char* Why;
    std::function<void(KorviContractsCall&)> Change;
    const char* Command;
    std::string Box;  // empty: none
    std::string Log;  // empty: none
  };
  const std::string missing = "Knihovna sdílení libbelvik2share.so nenalezena ve složce knihoven sdílení";
  const TCase cases[] = {
      {"success", nullptr, "ok", "", ""},
      {"shared files off", [](KorviContractsCall& T) { T.SharedLayer = false; }, "ok",
       "Mapová vrstva sdílení nepovolena", ""},
      {"not on the server", [](KorviContractsCall& T) { T.RegName.clear(); }, "ok",
       "Aplikace Belvik nenalezena na serveru", ""},
      {"missing file", [](KorviContractsCall& T) { T.Module->ShareDlls.Folders = "elsewhere"; }, "ok", missing,
       "Belvik_ContractExecute: " + missing},
      {"a path for a name", [](KorviContractsCall& T) { T.RegName = "../NoEntry/BELVIK2"; }, "ok",
       "Neplatné jméno aplikace pro knihovnu sdílení: ../NoEntry/BELVIK2",
       "Belvik_ContractExecute: Neplatné jméno aplikace pro knihovnu sdílení: ../NoEntry/BELVIK2"},
      {"missing entry",
       [](KorviContractsCall& T) {
         T.Module->ShareDlls.Folders = "NoEntry";
         ListPlugin(T.Root / "NoEntry" / "libbelvik2share.so");
       },
       "ok", "Nenalezena funkce ShareContractExecute", ""},
      {"an error code", nullptr, "fail", "Volání aplikace Belvik se nezdařilo (kód 3):\rSmlouva nenalezena",
       "Belvik_ContractExecute: Smlouva nenalezena (kód 3)"},
      {"an exception inside", nullptr, "throw", "Volání aplikace Belvik se nezdařilo (kód -1):\rchyba v knihovně",
       "Belvik_ContractExecute: chyba v knihovně (kód -1)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    Reset();
    if (c.Change) c.Change(*this);
    A.Errors.clear();
    testkit::LogCapture log;
    A.CallBelvikContract(c.Command, "Seznam smluv");
    if (c.Box.empty())
      EXPECT_TRUE(A.Errors.empty()) << A.Errors.front();
    else
      EXPECT_EQ(A.Errors, std::vector<std::string>{c.Box});
    if (c.Log.empty())
      EXPECT_EQ(log.Text().find("Belvik_ContractExecute"), std::string::npos) << log.Text();
    else
      EXPECT_TRUE(log.Has(c.Log)) << log.Text();
  }
}

}  // namespace
}  // namespace korvi
