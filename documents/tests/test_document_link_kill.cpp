// The document-link table's writes under power cuts and kills. Change k is one of the table's
// own writes, each one commit: a link added, a link pointed at another document, an object's
// links copied to another object (one transaction of several rows), all links of an object
// deleted (one transaction), a link deleted. A model plays the same changes, so that a folder read
// back must hold the links after exactly change k: the last one reported, or the one under way,
// whole, and the table takes further links.
// - Power loss, simulated with the storage's disk model (engine/storage/tests/PowerLossKit.h).
// - Kills: this test program started again as a child changes links in a loop and is killed with
//   SIGKILL at random moments.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#include "dbaccess/JIV.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "documents/S_DocumentLink.h"
#include "engine/storage/tests/PowerLossKit.h"
#include "engine/storage/tests/KillChildKit.h"

using namespace korvi;
using namespace korvi::test::powerloss;

namespace {

// A link as the model keeps it: the object's number, the document's site and number.
using TLinkKey = std::tuple<std::int32_t, std::string, std::int32_t>;
using TLinks = std::set<TLinkKey>;

TGrfIdt LinkObject(std::int32_t Number) { return TGrfIdt::Make(10, 1, 0, Number); }
std::int32_t ObjectOf(std::int64_t k, int Shift) { return static_cast<std::int32_t>(1 + (k + Shift) % 4); }

// Change k, played on the model (Links) or on the table (File; "" when it was done).
std::string Change(std::int64_t k, TLinks& Links, TDocumentLinkFile* File) {
  const std::int32_t id = static_cast<std::int32_t>(k);
  const int kind = static_cast<int>((k - 1) % 5);
  switch (kind) {
    case 0:
    case 4: {
      const TDocumentLink d{kind == 0 ? "" : "Jinde", id};
      const std::int32_t o = ObjectOf(k, kind == 0 ? 0 : 3);
      Links.insert({o, d.Site, d.Id});
      if (File && !File->AddLink(LinkObject(o), d)) return "adding link " + std::to_string(k) + ": " + File->LastErrorStr();
      return std::string();
    }
    case 1: {
      // The link change k - 1 added now names another document.
      const std::int32_t o = ObjectOf(k - 1, 0);
      Links.erase({o, "", id - 1});
      Links.insert({o, "Archiv", id});
      if (File && !File->EditLink(LinkObject(o), {"", id - 1}, {"Archiv", id}))
        return "pointing link " + std::to_string(k - 1) + " elsewhere: " + File->LastErrorStr();
      return std::string();
    }
    case 2: {
      const std::int32_t from = ObjectOf(k, 0), to = ObjectOf(k, 1);
      TLinks copied;
      for (const auto& [o, site, doc] : Links)
        if (o == from) copied.insert({to, site, doc});
      Links.insert(copied.begin(), copied.end());
      if (File && !File->CopyDocLinks(LinkObject(from), LinkObject(to)))
        return "copying links " + std::to_string(k) + ": " + File->LastErrorStr();
      return std::string();
    }
    default: {
      const std::int32_t o = ObjectOf(k, 2);
      for (auto it = Links.begin(); it != Links.end();) it = std::get<0>(*it) == o ? Links.erase(it) : std::next(it);
      if (File && !File->DeleteDocLinks(LinkObject(o)))
        return "deleting the links of object " + std::to_string(o) + ": " + File->LastErrorStr();
      return std::string();
    }
  }
}

TLinks Expected(std::int64_t k) {
  TLinks l;
  for (std::int64_t i = 1; i <= k; ++i) Change(i, l, nullptr);
  return l;
}

// The engine on a folder with the link table of the store "Doc".
struct TLinkOpen {
  Ref<TjivManager> Mgr;
  Ref<IjivSession> Session;
  Ref<TTableMgrsSlots> Registry;
  Ref<TDocumentLinkFile> Links;
  std::string Error;
  bool Open(const std::string& Folder, bool Create) {
    qttest::EnsureApp();
    RegisterJivVizer4();
    Mgr = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalServer;
    cfg.Params = "MaxRAM=50";
    if (!Mgr->SessionAdd(cfg)) return Fail("no session");
    Mgr->SetDefaultSession("eng");
    Session = Mgr->SessionOpen("eng");
    if (!Session || !Session->DatabaseCreate("DATA", {TVariant(Folder)})) return Fail("the database does not open");
    Registry = MakeRef<TTableMgrsSlots>();
    Registry->SetJIV(Mgr);
    SetMapInterface(Registry);
    TJivError err;
    Links = TDocumentLinkFile::Open("eng", "DATA", "Doc", "", Create, err);
    if (!Links) return Fail("the link table does not open: " + Mgr->LastErrorStr());
    return true;
  }
  void Close() {
    if (Links) Links->Close();
    Links = nullptr;
    if (Registry) SetMapInterface(nullptr);
    Registry = nullptr;
    Session = nullptr;
    Mgr = nullptr;
  }
  ~TLinkOpen() { Close(); }

 private:
  bool Fail(const std::string& Why) {
    Error = Why;
    Close();
    return false;
  }
};

std::string LinksSetup(const std::string& Folder) {
  TLinkOpen o;
  return o.Open(Folder, true) ? std::string() : o.Error;
}

std::string Describe(const TLinks& L) {
  std::string s;
  for (const auto& [o, site, doc] : L) s += std::to_string(o) + ":" + site + ":" + std::to_string(doc) + " ";
  return s;
}

// Which of the states after changes aFrom and aFrom + 1 the folder holds (aWhich 0 or 1); empty
// when one of them, else what is wrong.
std::string JudgeLinks(const std::string& Folder, std::int64_t aFrom, int& aWhich) {
  aWhich = -1;
  TLinkOpen o;
  if (!o.Open(Folder, false)) return o.Error;
  TLinks have;
  bool twice = false;
  if (o.Links->ForLinks(pmNone, "", [&](const TDocumentLinkRec& R) {
        twice = !have.insert({R.Idt.Number, R.Doc.Site, R.Doc.Id}).second || twice;
      }) != lrOK)
    return "the links do not read: " + o.Links->LastErrorStr();
  if (twice) return "a link stands twice";
  if (have == Expected(aFrom)) aWhich = 0;
  else if (have == Expected(aFrom + 1)) aWhich = 1;
  else
    return "the table holds neither the links after change " + std::to_string(aFrom) + " nor after the next: " +
           Describe(have);
  // The table takes further links.
  const TDocumentLink probe{"zkouška", -1};
  if (!o.Links->AddLink(LinkObject(99), probe)) return "the table takes no new link: " + o.Links->LastErrorStr();
  if (!o.Links->DeleteLink(LinkObject(99), probe)) return "the probe link does not go: " + o.Links->LastErrorStr();
  return std::string();
}

class TLinkWorkload : public TWorkload {
 public:
  explicit TLinkWorkload(std::uint64_t aChanges) : FChanges(aChanges) {}
  std::uint64_t Commits() const override { return FChanges; }
  void Setup(const std::string& aFolder) override {
    const std::string problem = LinksSetup(aFolder);
    if (!problem.empty()) throw std::runtime_error(problem);
  }
  void Run(const std::string& aFolder, TPowerLossDisk& aDisk) override {
    TLinkOpen o;
    if (!o.Open(aFolder, false)) throw std::runtime_error(o.Error);
    TLinks model;
    for (std::uint64_t k = 1; k <= FChanges; ++k) {
      const std::string problem = Change(static_cast<std::int64_t>(k), model, o.Links.get());
      if (!problem.empty()) throw std::runtime_error(problem);
      aDisk.Committed(k);
    }
  }
  std::string Judge(const std::string& aFolder, std::uint64_t aCommitted, int& aWhich) override {
    const std::string problem = JudgeLinks(aFolder, static_cast<std::int64_t>(aCommitted), aWhich);
    if (problem.empty() && aWhich == 1 && aCommitted >= FChanges) return "a change that was never made shows";
    return problem;
  }

 private:
  std::uint64_t FChanges;
};

TEST(DocumentLinkPowerLoss, EveryKindOfLinkWriteSurvivesEveryCut) {
  TLinkWorkload w(30);
  RunPowerLossSeries("document links", w, 200, 7411);
}

TEST(DocumentLinkPowerLoss, EveryKindOfLinkWriteSurvivesACutRightAfterItReturns) {
  TLinkWorkload w(15);
  RunReturnedCommitCuts("document links", w);
}

// ---- Kills ------------------------------------------------------------------------------------------

constexpr const char* LinkKillFolderVar = "KORVI_LINK_KILL_FOLDER";
constexpr const char* LinkKillFromVar = "KORVI_LINK_KILL_FROM";

// Runs only as the child: changes from the one after KORVI_LINK_KILL_FROM on, reporting each on
// descriptor 3, until it is killed.
TEST(DocumentLinkKillChild, ChangesUntilKilled) {
  const char* folder = std::getenv(LinkKillFolderVar);
  const char* from = std::getenv(LinkKillFromVar);
  if (!folder || !from) GTEST_SKIP() << "started by DocumentLinkKill only";
  TLinkOpen o;
  if (!o.Open(folder, false)) {
    std::fprintf(stderr, "child: %s\n", o.Error.c_str());
    ::_exit(3);
  }
  const std::int64_t first = std::atoll(from) + 1;
  TLinks model = Expected(first - 1);
  for (std::int64_t k = first;; ++k) {
    const std::string problem = Change(k, model, o.Links.get());
    if (!problem.empty()) {
      std::fprintf(stderr, "child: %s\n", problem.c_str());
      ::_exit(3);
    }
    if (::write(3, &k, sizeof(k)) != sizeof(k)) ::_exit(4);
  }
}

using TLinkKillCycle = test::TKilledChild;

TLinkKillCycle RunLinkChild(const std::string& aFolder, std::int64_t aFrom, int aDelayMs, bool aAfterFirst) {
  return test::RunKilledChild("documents_tests", "DocumentLinkKillChild.*", {{LinkKillFolderVar, aFolder}, {LinkKillFromVar, std::to_string(aFrom)}}, aDelayMs,
                              aAfterFirst, 0);
}

TEST(DocumentLinkKill, ReportedLinkWritesSurviveKillsAtRandomMoments) {
  if (std::getenv(LinkKillFolderVar)) GTEST_SKIP();
  test::TTempFolder folder;
  ASSERT_EQ(LinksSetup(folder.Path), "");
  std::mt19937 rng(20261229);
  std::int64_t known = 0;
  int kills = 0, ahead = 0;
  std::vector<std::string> failures;
  for (int cycle = 0; cycle < 32 && failures.empty(); ++cycle) {
    const bool early = cycle % 4 == 0;
    const TLinkKillCycle c = RunLinkChild(folder.Path, known, static_cast<int>(rng() % (early ? 40 : 120)), !early);
    const std::string where = "cycle " + std::to_string(cycle) + ": ";
    if (c.Signalled) ++kills;
    else failures.push_back(where + c.ChildError);
    known = std::max(known, c.Reported);
    int which = -1;
    const std::string problem = JudgeLinks(folder.Path, known, which);
    if (!problem.empty()) {
      failures.push_back(where + problem + " (" + std::to_string(known) + " changes reported)");
      break;
    }
    ahead += which;
    known += which;
  }
  std::string all;
  for (const std::string& f : failures) all += f + "\n";
  EXPECT_TRUE(failures.empty()) << all;
  EXPECT_GE(kills, 28);
  EXPECT_GT(known, 50) << "the children changed too little to tell anything";
  std::printf("[kill document links] %d kills, %lld changes reported, %d done but not reported, %zu failures\n",
              kills, static_cast<long long>(known) - ahead, ahead, failures.size());
}

}  // namespace
