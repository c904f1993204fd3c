// The paging of the processing wizards without any widget: which page becomes active, when the
// processing runs, "Zpět" and the next button's caption, over wizards whose pages refuse, pass
// over or keep themselves as a table of cases says.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "exchange/ProcessingPages.h"

namespace korvi {
namespace {

// A wizard of Count pages whose page operations answer as the test says and write what they were
// asked into a trace.
class TScriptedPages : public TProcessingPages {
public:
  explicit TScriptedPages(int Count) : FCount(Count) {}
  int PageCount() const override { return FCount; }
  int LastPageIndex() override { return Last >= 0 ? Last : TProcessingPages::LastPageIndex(); }

  std::set<int> Refused;  // LoadOptions false
  std::set<int> Skipped;  // LoadOptions true with the skip flag
  std::set<int> Kept;     // SaveOptions false
  int Last = -1;
  int Repeats = 0;        // RepeatProcessing answers true this many times
  int Runs = 0;
  int Inits = 0;
  std::vector<std::string> Trace;

protected:
  void InitControls() override { ++Inits; }
  bool LoadOptions(int PageIndex, bool& SkipPage) override {
    EXPECT_FALSE(SkipPage) << "the skip flag starts false on every call";
    Trace.push_back("load " + std::to_string(PageIndex));
    if (Refused.count(PageIndex)) return false;
    SkipPage = Skipped.count(PageIndex) > 0;
    return true;
  }
  bool SaveOptions(int PageIndex, bool GoForward) override {
    Trace.push_back(std::string(GoForward ? "save+ " : "save- ") + std::to_string(PageIndex));
    return !Kept.count(PageIndex);
  }
  void PerformProcessing() override {
    ++Runs;
    Trace.push_back("run");
  }
  bool RepeatProcessing() override { return Repeats-- > 0; }
  void ShowPage(int PageIndex) override { Shown.push_back(PageIndex); }

public:
  std::vector<int> Shown;

private:
  int FCount;
};

TEST(ProcessingPages, TheFirstPageShownIsTheFirstThatAcceptsAndBackIsDisabledThere) {
  struct TCase {
    const char* Name;
    int Count;
    std::set<int> Skipped;
    int First;
  };
  const std::vector<TCase> cases = {
      {"plain", 3, {}, 0},
      {"first skipped", 3, {0}, 1},
      {"two skipped", 4, {0, 1}, 2},
      {"one page", 1, {}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedPages w(c.Count);
    w.Skipped = c.Skipped;
    w.Start();
    EXPECT_FALSE(w.Decided());
    EXPECT_EQ(w.Inits, 1);
    EXPECT_EQ(w.ActivePageIndex(), c.First);
    EXPECT_EQ(w.FirstPageIndex(), c.First);
    EXPECT_FALSE(w.PrevEnabled()) << "earlier pages were passed over: there is nothing to go back to";
    EXPECT_EQ(w.NextCaption(), c.First == c.Count - 1 ? "Dokončit" : "Další");
    // Going back from the first page shown stays there even though the pages before exist.
    w.Prev();
    EXPECT_EQ(w.ActivePageIndex(), c.First);
  }
}

TEST(ProcessingPages, NextAndBackWalkThePagesPassingOverSkippedOnesInBothDirections) {
  TScriptedPages w(5);
  w.Skipped = {2};
  w.Start();
  EXPECT_EQ(w.ActivePageIndex(), 0);
  w.Next();
  EXPECT_EQ(w.ActivePageIndex(), 1);
  EXPECT_TRUE(w.PrevEnabled());
  w.Next();
  EXPECT_EQ(w.ActivePageIndex(), 3) << "page 2 asked to be passed over";
  w.Next();
  EXPECT_EQ(w.ActivePageIndex(), 4);
  EXPECT_EQ(w.NextCaption(), "Dokončit");
  w.Prev();
  EXPECT_EQ(w.ActivePageIndex(), 3);
  EXPECT_EQ(w.NextCaption(), "Další");
  w.Prev();
  EXPECT_EQ(w.ActivePageIndex(), 1) << "back passes over page 2 too";
  EXPECT_EQ(w.Runs, 0);
  // Leaving a page saves it with its direction; entering one loads it, passed-over ones too.
  EXPECT_EQ(w.Trace, (std::vector<std::string>{"load 0", "save+ 0", "load 1", "save+ 1", "load 2", "load 3",
                                               "save+ 3", "load 4", "save- 4", "load 3", "save- 3", "load 2",
                                               "load 1"}));
}

TEST(ProcessingPages, ARefusedPageCannotBeEnteredAndAKeptPageCannotBeLeft) {
  TScriptedPages w(3);
  w.Refused = {1};
  w.Start();
  w.Next();
  EXPECT_EQ(w.ActivePageIndex(), 0) << "page 1 refuses: the wizard stays";
  w.Refused.clear();
  w.Kept = {0};
  w.Next();
  EXPECT_EQ(w.ActivePageIndex(), 0) << "page 0 keeps itself: its values are not accepted";
  w.Kept.clear();
  w.Next();
  EXPECT_EQ(w.ActivePageIndex(), 1);
  w.Kept = {1};
  w.Prev();
  EXPECT_EQ(w.ActivePageIndex(), 1) << "going back also asks the page to give its values";
  EXPECT_EQ(w.Runs, 0);
}

TEST(ProcessingPages, FinishRunsTheProcessingOnlyWhenTheLastPageAcceptsItsValues) {
  TScriptedPages w(2);
  w.Start();
  w.Next();
  ASSERT_EQ(w.ActivePageIndex(), 1);
  EXPECT_EQ(w.NextCaption(), "Dokončit");
  w.Kept = {1};
  w.Next();
  EXPECT_EQ(w.Runs, 0);
  EXPECT_FALSE(w.Decided());
  w.Kept.clear();
  w.Next();
  EXPECT_EQ(w.Runs, 1);
  EXPECT_EQ(w.RunResult(), TProcessingPages::prYes);
  EXPECT_EQ(w.ActivePageIndex(), 1) << "a run that is not repeated changes no page";
  w.Next();
  EXPECT_EQ(w.Runs, 1) << "a decided wizard runs nothing more";
}

TEST(ProcessingPages, ALoweredLastPageFinishesBeforeTheTrailingPages) {
  TScriptedPages w(3);
  w.Last = 1;
  w.Start();
  w.Next();
  EXPECT_EQ(w.NextCaption(), "Dokončit");
  w.Next();
  EXPECT_EQ(w.Runs, 1);
  EXPECT_EQ(w.RunResult(), TProcessingPages::prYes);
  for (int p : w.Shown) EXPECT_LT(p, 2) << "the trailing page is never shown";
}

TEST(ProcessingPages, AWizardWhosePagesAreAllPassedOverRunsWhileStarting) {
  TScriptedPages w(3);
  w.Skipped = {0, 1, 2};
  w.Start();
  EXPECT_EQ(w.Runs, 1);
  EXPECT_EQ(w.RunResult(), TProcessingPages::prYes);
  EXPECT_TRUE(w.Shown.empty());
}

TEST(ProcessingPages, ARepeatedRunStartsAgainAtTheFirstPageAndNeverLoopsUnseen) {
  TScriptedPages w(2);
  w.Repeats = 1;
  w.Start();
  w.Next();
  w.Next();
  EXPECT_EQ(w.Runs, 1);
  EXPECT_FALSE(w.Decided());
  EXPECT_EQ(w.ActivePageIndex(), 0);
  EXPECT_FALSE(w.PrevEnabled());
  // Repeated runs whose pages are all passed over would run forever: the second run ends it.
  TScriptedPages all(2);
  all.Skipped = {0, 1};
  all.Repeats = 1000;
  all.Start();
  EXPECT_EQ(all.Runs, 2);
  EXPECT_EQ(all.RunResult(), TProcessingPages::prYes);
}

TEST(ProcessingPages, AWizardWithoutAPageToShowEndsAsCancelledWithoutRunning) {
  TScriptedPages w(2);
  w.Refused = {0};
  w.Start();
  EXPECT_EQ(w.RunResult(), TProcessingPages::prCancel);
  EXPECT_EQ(w.Runs, 0);
}

}  // namespace
}  // namespace korvi
