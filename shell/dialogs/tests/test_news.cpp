// The release notes: which notes are new to the user, their grouping by date (newest first,
// notes of one date in their given order), the report's rows and the date kept between calls.

#include <gtest/gtest.h>

#include "rtl/DateTime.h"
#include "shell/dialogs/Ed_News.h"
#include "ui/T_HtmlReport.h"

namespace korvi {
namespace {

std::vector<std::string> Texts(const TNewsGroup& G) {
  std::vector<std::string> r;
  for (const auto& i : G.Items) r.push_back(i.Text);
  return r;
}

TEST(News, LinesAreReadAsDayMonthYearAndText) {
  struct {
    const char* Line;
    bool Ok;
    int Y, M, D;
    const char* Text;
  } cases[] = {
      {"20.1.2010=Zavedení novinek", true, 2010, 1, 20, "Zavedení novinek"},
      {"7.5.2010=   Report v novinkách", true, 2010, 5, 7, "Report v novinkách"},
      {"31.2.2010=únor nemá 31 dní", false, 0, 0, 0, ""},
      {"7.5=bez roku", false, 0, 0, 0, ""},
      {"7.5.2010 bez rovnítka", false, 0, 0, 0, ""},
      {"a.5.2010=písmeno", false, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    TDateTime d = 0;
    std::string t;
    ASSERT_EQ(ParseNewsLine(c.Line, d, t), c.Ok) << c.Line;
    if (!c.Ok) continue;
    EXPECT_EQ(d, EncodeDate(c.Y, c.M, c.D)) << c.Line;
    EXPECT_EQ(t, c.Text) << c.Line;
  }
}

TEST(News, FirstCallShowsAllNewestDateFirstAndTheSecondNothing) {
  const std::vector<std::string> lines = {"1.2.2015=starší", "5.3.2015=A", "2.3.2015=mezi", "5.3.2015=B",
                                          "5.3.2015=C", "nečitelné datum=X"};
  TDateTime last = 0;
  std::vector<TNewsGroup> groups;
  ASSERT_TRUE(BuildNews(lines, false, last, groups));
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].Date, EncodeDate(2015, 3, 5));
  // A and B of one date in the order they were registered: A is the group's own row.
  EXPECT_EQ(Texts(groups[0]), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Texts(groups[1]), (std::vector<std::string>{"mezi"}));
  EXPECT_EQ(Texts(groups[2]), (std::vector<std::string>{"starší"}));
  for (const auto& g : groups)
    for (const auto& i : g.Items) EXPECT_TRUE(i.New) << i.Text;
  EXPECT_EQ(last, EncodeDate(2015, 3, 5));

  // Nothing is new any more.
  EXPECT_FALSE(BuildNews(lines, false, last, groups));
  EXPECT_EQ(last, EncodeDate(2015, 3, 5));

  // A later note alone is new; all of them on demand, only that one in bold.
  std::vector<std::string> more = lines;
  more.push_back("9.3.2015=novější");
  ASSERT_TRUE(BuildNews(more, false, last, groups));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(Texts(groups[0]), (std::vector<std::string>{"novější"}));
  TDateTime before = EncodeDate(2015, 3, 5);
  ASSERT_TRUE(BuildNews(more, true, before, groups));
  EXPECT_EQ(before, EncodeDate(2015, 3, 9));
  int bold = 0;
  for (const auto& g : groups)
    for (const auto& i : g.Items) bold += i.New;
  EXPECT_EQ(bold, 1);
}

TEST(News, ReportRowsSpanTheGroupAndMarkNewNotes) {
  TDateTime last = EncodeDate(2015, 3, 1);
  std::vector<TNewsGroup> groups;
  ASSERT_TRUE(BuildNews({"5.3.2015=A", "5.3.2015=B <i>", "5.3.2015=C", "1.3.2015=stará"}, true, last, groups));
  const std::vector<std::string> rows = NewsReportLines(groups);
  const std::string date = HtmlEncode(DateToStr(EncodeDate(2015, 3, 5)));
  const std::string old = HtmlEncode(DateToStr(EncodeDate(2015, 3, 1)));
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "<h1>Novinky</h1>", "<table>",
                      "<tr><td valign=\"top\" rowspan=\"3\"><b>" + date + "</b></td><td><b>A</b></td></tr>",
                      "<tr><td><b>B &lt;i&gt;</b></td></tr>", "<tr><td><b>C</b></td></tr>",
                      "<tr><td valign=\"top\" rowspan=\"1\"><b>" + old + "</b></td><td>stará</td></tr>", "</table>"}));
}

TEST(News, ExecuteKeepsTheNewestDateInTheUsersStore) {
  std::vector<std::string> shown;
  auto keep = THtmlReport::ShowPage;
  THtmlReport::ShowPage = [&](const std::string& Title, const std::string&) { shown.push_back(Title); };
  Ref<TMemCfgStorage> cfg = MakeRef<TMemCfgStorage>();
  EXPECT_EQ(ReadNewsLastShow(*cfg), 0);
  ASSERT_TRUE(TNewsDlg::Execute(false, cfg.get()));
  const TDateTime newest = ReadNewsLastShow(*cfg);
  TDateTime d = 0;
  std::string t;
  ASSERT_TRUE(ParseNewsLine(BuiltInNews().back(), d, t));
  EXPECT_EQ(newest, d);
  // Seen: no report the next time, but all of them on demand.
  EXPECT_FALSE(TNewsDlg::Execute(false, cfg.get()));
  EXPECT_TRUE(TNewsDlg::Execute(true, cfg.get()));
  EXPECT_EQ(shown, (std::vector<std::string>{"Novinky", "Novinky"}));
  // An unreadable stored date counts as never.
  cfg->WriteString("TNewsDlg", "LastShow", "zítra");
  EXPECT_EQ(ReadNewsLastShow(*cfg), 0);
  THtmlReport::ShowPage = keep;
}

}  // namespace
}  // namespace korvi
