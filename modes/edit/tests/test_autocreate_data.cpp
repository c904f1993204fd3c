// Automatic creation along a chainage without its window: the marks the grid's presses make, the
// stations and their corrections, the rules, the check before confirming, the template data and
// the result document (xmllint and read back equal), the refusal of data the rules do not allow,
// and the objects generated at the stations of an L-shaped guide line whose places were computed
// by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "base/R_Polyline.h"
#include "modes/edit/T_AutoCreate.h"

namespace korvi {
namespace {

// "ok", xmllint's complaint, or "skip" when xmllint is missing.
std::string ActXmllint(const std::string& Xml) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) return "skip";
  const std::string file = "/tmp/autocreate_" + std::to_string(::getpid()) + ".xml";
  {
    std::ofstream out(file, std::ios::binary);
    out << Xml;
  }
  const std::string cmd = "xmllint --noout " + file + " 2>&1";
  std::string result;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) result += buf;
    if (::pclose(p) == 0) result = "ok";
  }
  std::remove(file.c_str());
  return result;
}

TAutoCreateLevels ActLevels() {
  TAutoCreateLevels l;
  l.Offered = {{5, "Stromy", 0b0010}, {7, "Živé ploty", 0b1100}, {9, "Trávníky", 0b1000}};
  return l;
}

// Stations 0, 10, 20, 30 and one rule of the kind.
TAutoCreateData ActStations(std::uint8_t Kind) {
  TAutoCreateData d;
  d.Line = {{1000, 2000}, {1030, 2000}};
  d.ResetStations();
  d.AddStation(10);
  d.AddStation(20);
  d.Rule = {{5, Kind, plCenter, 0, 0}};
  return d;
}

// The marks of rule 0 as "s:S" / "s:E" in station order, start before stop.
std::string ActMarks(const TAutoCreateData& D, int Rule = 0) {
  std::string out;
  for (int s = 0; s < static_cast<int>(D.Stat.size()); ++s) {
    if (D.HasSign(Rule, s, stStart)) out += std::to_string(s) + ":S ";
    if (D.HasSign(Rule, s, stStop)) out += std::to_string(s) + ":E ";
  }
  return out;
}

TEST(AutoCreateData, StationsOfTheLineAreItsEndsTakenToAMillimetre) {
  TAutoCreateData d;
  d.Line = {{1000, 2000}, {1123.45678, 2000}};
  d.ResetStations();
  EXPECT_EQ(d.Stat, (std::vector<double>{0, 123.457}));
  EXPECT_TRUE(d.AddStation(50));
  EXPECT_FALSE(d.AddStation(50));
  EXPECT_FALSE(d.AddStation(50.0004));  // the same station to a millimetre
  EXPECT_FALSE(d.AddStation(0));
  EXPECT_FALSE(d.AddStation(123.457));
  EXPECT_FALSE(d.AddStation(-1));
  EXPECT_FALSE(d.AddStation(std::nan("")));
  EXPECT_EQ(d.Stat, (std::vector<double>{0, 50, 123.457}));
}

TEST(AutoCreateData, AddingAStationMovesTheMarksAfterIt) {
  TAutoCreateData d = ActStations(2);
  d.ToggleSign(0, 1, false);  // segment 10 to 30
  ASSERT_EQ(ActMarks(d), "1:S 3:E ");
  EXPECT_TRUE(d.AddStation(5));
  EXPECT_EQ(ActMarks(d), "2:S 4:E ");
  EXPECT_EQ(d.AddStationSeries(12, 6), 3);  // 12, 18, 24 (30 is the end)
  EXPECT_EQ(d.Stat, (std::vector<double>{0, 5, 10, 12, 18, 20, 24, 30}));
  EXPECT_EQ(ActMarks(d), "2:S 7:E ");
}

TEST(AutoCreateData, SegmentsAreMadeSplitShortenedAndRemovedByPresses) {
  TAutoCreateData d = ActStations(2);
  d.ToggleSign(0, 1, false);
  EXPECT_EQ(ActMarks(d), "1:S 3:E ");
  d.ToggleSign(0, 2, false);  // splits the segment at 20
  EXPECT_EQ(ActMarks(d), "1:S 2:S 2:E 3:E ");
  d.ToggleSign(0, 3, true);  // the segment 20 to 30 goes
  EXPECT_EQ(ActMarks(d), "1:S 2:E ");
  d.ToggleSign(0, 1, false);  // the segment 10 to 20 goes
  EXPECT_EQ(ActMarks(d), "");

  TAutoCreateData e = ActStations(3);
  e.ToggleSign(0, 0, false);  // segment 0 to 30
  ASSERT_EQ(ActMarks(e), "0:S 3:E ");
  e.ToggleSign(0, 2, true);  // its end moves to 20
  EXPECT_EQ(ActMarks(e), "0:S 2:E ");
  e.ToggleSign(0, 3, false);  // no start on the last station
  e.ToggleSign(0, 0, true);   // no stop on the first
  EXPECT_EQ(ActMarks(e), "0:S 2:E ");
  e.ToggleSign(0, 3, true);  // the stop after the start at 0 moves to 30
  EXPECT_EQ(ActMarks(e), "0:S 3:E ");

  TAutoCreateData p = ActStations(1);
  p.ToggleSign(0, 3, false);
  p.ToggleSign(0, 1, true);
  EXPECT_EQ(ActMarks(p), "1:S 3:S ");
  p.ToggleSign(0, 3, false);
  EXPECT_EQ(ActMarks(p), "1:S ");
}

TEST(AutoCreateData, DeletingStationsKeepsTheSegments) {
  TAutoCreateData d = ActStations(2);
  d.ToggleSign(0, 1, false);  // 10 to 30
  d.DeleteStation(1);         // its start moves to 0
  EXPECT_EQ(d.Stat, (std::vector<double>{0, 20, 30}));
  EXPECT_EQ(ActMarks(d), "0:S 2:E ");

  TAutoCreateData e = ActStations(2);
  e.ToggleSign(0, 0, false);
  e.ToggleSign(0, 2, true);  // 0 to 20
  e.DeleteStation(2);        // its stop moves to 30
  EXPECT_EQ(ActMarks(e), "0:S 2:E ");

  TAutoCreateData f = ActStations(2);
  f.ToggleSign(0, 0, false);
  f.ToggleSign(0, 1, false);  // 0 to 10 and 10 to 30
  f.DeleteStation(1);         // they merge
  EXPECT_EQ(ActMarks(f), "0:S 2:E ");
  f.DeleteStation(0);  // the first and the last stay
  f.DeleteStation(2);
  EXPECT_EQ(f.Stat.size(), 3u);
}

TEST(AutoCreateData, EmptyStationsGoOnlyWhenNoRuleMarksThem) {
  TAutoCreateData d = ActStations(2);
  d.RuleAdd();
  d.SelectRule(0);
  EXPECT_EQ(ActMarks(d), "0:S 1:S 1:E 2:S 2:E 3:E ");
  EXPECT_EQ(d.DeleteEmptyStations(), 0);
  EXPECT_EQ(d.Stat.size(), 4u);
  d.DeselectRule(0);
  EXPECT_EQ(d.DeleteEmptyStations(), 2);
  EXPECT_EQ(d.Stat, (std::vector<double>{0, 30}));

  TAutoCreateData p = ActStations(1);
  p.SelectRule(0);
  EXPECT_EQ(ActMarks(p), "0:S 1:S 2:S 3:S ");
}

TEST(AutoCreateData, ClearingTheStationsDropsTheirMarks) {
  // A segment 10 to 30: its start goes with station 10 instead of landing on the last station.
  TAutoCreateData d = ActStations(2);
  d.ToggleSign(0, 1, false);
  d.ClearStations();
  EXPECT_EQ(d.Stat, (std::vector<double>{0, 30}));
  EXPECT_EQ(ActMarks(d), "");

  // A segment from the first station spans the whole range afterwards.
  TAutoCreateData e = ActStations(3);
  e.ToggleSign(0, 0, false);
  e.ToggleSign(0, 1, false);
  e.ClearStations();
  EXPECT_EQ(ActMarks(e), "0:S 1:E ");

  // A point at the last station stays there.
  TAutoCreateData p = ActStations(1);
  p.ToggleSign(0, 2, false);
  p.ToggleSign(0, 3, false);
  p.ClearStations();
  EXPECT_EQ(ActMarks(p), "1:S ");
}

TEST(AutoCreateData, ChainageCorrection) {
  struct Case {
    const char* Name;
    std::vector<double> Stations;
    double A2, B2;
    TStatDimDecision Decision;
  };
  const Case cases[] = {
      {"longer end, inner stations", {0, 50, 100}, 0, 200, sdAsk},
      {"only the ends", {0, 100}, 0, 200, sdKeep},
      {"end before an inner station", {0, 50, 100}, 0, 40, sdRecalculate},
      {"end after the inner stations", {0, 50, 100}, 0, 80, sdAsk},
      {"start beyond an inner station", {0, 50, 100}, 60, 100, sdRecalculate},
      {"start before the inner stations", {0, 50, 100}, 20, 100, sdAsk},
      {"earlier start", {0, 50, 100}, -10, 100, sdAsk},
      {"earlier start, only the ends", {10, 100}, 0, 100, sdKeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TAutoCreateData d;
    d.Stat = c.Stations;
    d.StatStart = c.Stations.front();
    d.StatStop = c.Stations.back();
    EXPECT_EQ(d.StatDimDecision(c.A2, c.B2), c.Decision);
  }

  TAutoCreateData yes;
  yes.Stat = {0, 50, 100};
  yes.StatStop = 100;
  TAutoCreateData no = yes;
  yes.StatDim(0, 200, true);
  no.StatDim(0, 200, false);
  EXPECT_EQ(yes.Stat, (std::vector<double>{0, 100, 200}));
  EXPECT_EQ(no.Stat, (std::vector<double>{0, 50, 200}));
  EXPECT_EQ(yes.StatStop, 200);
}

TEST(AutoCreateData, RulesMoveTheirMarks) {
  TAutoCreateData d = ActStations(1);
  d.RuleAdd();
  d.Rule[1].Kind = 2;
  d.ToggleSign(0, 1, false);
  d.ToggleSign(1, 0, false);
  d.RuleInsert(0);
  ASSERT_EQ(d.Rule.size(), 3u);
  EXPECT_EQ(d.Rule[0], (TAutoCreateRule{0, 1, plCenter, 0, 0}));
  EXPECT_EQ(ActMarks(d, 0), "");
  EXPECT_EQ(ActMarks(d, 1), "1:S ");
  EXPECT_EQ(ActMarks(d, 2), "0:S 3:E ");
  d.RuleDelete(1);
  EXPECT_EQ(ActMarks(d, 1), "0:S 3:E ");
  EXPECT_EQ(d.Sign.size(), 2u);
  d.RuleClear();
  EXPECT_TRUE(d.Rule.empty());
  EXPECT_TRUE(d.Sign.empty());
}

TEST(AutoCreateData, DefaultRulesAndRuleCells) {
  const TAutoCreateLevels levels = ActLevels();
  TAutoCreateData d;
  d.DefaultRules(levels);
  // Level 7 allows lines and areas: a line rule.
  ASSERT_EQ(d.Rule.size(), 3u);
  EXPECT_EQ(d.Rule[0], (TAutoCreateRule{5, 1, plCenter, 0, 0}));
  EXPECT_EQ(d.Rule[1], (TAutoCreateRule{7, 2, plCenter, 0, 0}));
  EXPECT_EQ(d.Rule[2], (TAutoCreateRule{9, 3, plCenter, 0, 0}));

  int current = -1;
  EXPECT_EQ(d.CellItems(1, 0, levels, current), (std::vector<std::string>{"5 Stromy", "7 Živé ploty", "9 Trávníky"}));
  EXPECT_EQ(current, 1);
  EXPECT_EQ(d.CellItems(1, 1, levels, current), (std::vector<std::string>{"Linie", "Plocha"}));
  EXPECT_EQ(current, 0);
  d.CycleCell(1, 1, levels);
  EXPECT_EQ(d.Rule[1].Kind, 3);
  d.CycleCell(1, 1, levels);
  EXPECT_EQ(d.Rule[1].Kind, 2);
  // A level that does not allow the rule's kind gives it the last kind it allows.
  d.StoreCell(0, 0, "9 Trávníky", levels);
  EXPECT_EQ(d.Rule[0].Level, 9);
  EXPECT_EQ(d.Rule[0].Kind, 3);
  d.StoreCell(0, 0, "xyz", levels);
  EXPECT_EQ(d.Rule[0].Level, 0);
  d.StoreCell(0, 2, "VPRAVO I VLEVO", levels);
  EXPECT_EQ(d.Rule[0].Placement, plBoth);
  d.CycleCell(0, 2, levels);
  EXPECT_EQ(d.Rule[0].Placement, plCenter);
  d.Rule[0].Distance = 2.5;
  EXPECT_EQ(d.CellText(0, 3, levels), "2,5");
  EXPECT_EQ(d.CellText(0, 1, levels), "Plocha");
  EXPECT_EQ(d.CellText(2, 0, levels), "9 Trávníky");
}

TEST(AutoCreateData, CheckBeforeConfirming) {
  struct Case {
    const char* Name;
    std::vector<TAutoCreateRule> Rules;
    bool Marked;
    const char* Text;
    int Column, Row;
  };
  const Case cases[] = {
      {"no rule", {}, true, "Nejsou zadané žádné předpisy", 0, 0},
      {"no level", {{5, 1}, {0, 1}}, true, "U předpisu č. 2 není zadaná vrstva", 2, 0},
      {"area without width", {{5, 1}, {9, 3, plLeft, 1, 0}}, true, "U předpisu č. 2 není zadaná šířka", 2, 4},
      {"first fault stops", {{9, 3}, {0, 1}}, true, "U předpisu č. 1 není zadaná šířka", 1, 4},
      {"no mark", {{5, 1}}, false, "Nejsou vybrány žádné staničení", 1, 5},
      {"good", {{5, 1}, {9, 3, plLeft, 1, 4}}, true, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TAutoCreateData d = ActStations(1);
    d.Rule = c.Rules;
    if (c.Marked) d.Sign = {{0, 1, stStart}};
    TAutoCreateCheck check;
    EXPECT_EQ(d.CheckForOk(check), std::string(c.Text).empty());
    EXPECT_EQ(check.Text, c.Text);
    EXPECT_EQ(check.Column, c.Column);
    EXPECT_EQ(check.Row, c.Row);
  }
}

TEST(AutoCreateData, TemplateDataAndResultDocumentReadBackEqual) {
  const TAutoCreateLevels levels = ActLevels();
  TAutoCreateData d = ActStations(2);
  d.Rule = {{5, 1, plBoth, 2.125, 0}, {7, 2, plRight, 0.5, 0}, {9, 3, plLeft, 1, 4.75}};
  d.AddStation(12.345);
  d.ToggleSign(0, 1, false);
  d.ToggleSign(1, 0, false);
  d.ToggleSign(2, 2, false);

  const std::string data = d.GetTemplateData(levels);
  EXPECT_EQ(ActXmllint(data) == "skip" ? "ok" : ActXmllint(data), "ok");
  EXPECT_EQ(data.find("StatStart"), std::string::npos);
  {
    Ref<IXmlNode> root = AutoCreateDocumentFromText(data)->DocumentElement();
    Ref<IXmlNode> third = root->Find("Rule", 2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Caption(), "Předpis č. 3");
    EXPECT_EQ(root->Find("Rule", 1)->Find("Level")->Description(), "Živé ploty");
    EXPECT_EQ(root->Find("Rule", 0)->Find("Placement")->Description(), "vpravo i vlevo");
    EXPECT_EQ(root->Find("Rule", 0)->Find("Distance")->Caption(), "Odskok");
    EXPECT_EQ(third->Find("Kind")->Description(), "Plocha");
  }
  TAutoCreateData t;
  t.Line = d.Line;
  t.SetTemplateData(data, levels);
  EXPECT_EQ(t.Rule, d.Rule);
  // Loading a template starts the stations again without marks.
  EXPECT_EQ(t.Stat, (std::vector<double>{0, 30}));
  EXPECT_TRUE(t.Sign.empty());
  EXPECT_EQ(t.GetTemplateData(levels), data);

  Ref<IXmlDocument> result = d.ResultDocument(levels);
  const std::string text = result->Text();
  EXPECT_EQ(ActXmllint(text) == "skip" ? "ok" : ActXmllint(text), "ok");
  {
    Ref<IXmlNode> root = AutoCreateDocumentFromText(text)->DocumentElement();
    EXPECT_EQ(root->Find("Sign", 0)->Caption(), "Značka č. 1");
    EXPECT_EQ(root->Find("Stat", 2)->Caption(), "Staničení č. 3");
    EXPECT_EQ(root->Find("StatStop")->Caption(), "Korekce koncového staničení");
  }
  TAutoCreateData r;
  ReadAutoCreateDocument(AutoCreateDocumentFromText(text)->DocumentElement(), d.Line, r);
  EXPECT_EQ(r.Rule, d.Rule);
  EXPECT_EQ(r.Stat, d.Stat);
  EXPECT_EQ(r.Sign, d.Sign);
  EXPECT_EQ(r.StatStart, d.StatStart);
  EXPECT_EQ(r.StatStop, d.StatStop);
  EXPECT_EQ(r.ResultDocument(levels)->Text(), text);
}

TEST(AutoCreateData, MissingValuesTakeTheirDefaults) {
  TAutoCreateData d;
  d.Line = {{1000, 2000}, {1040, 2000}};
  ReadAutoCreateDocument(
      AutoCreateDocumentFromText("<?xml version=\"1.0\"?><AutoCreate><Rule><Level>5</Level></Rule><Rule/>"
                                 "<Stat>0</Stat><Stat>12.5</Stat><Sign><StatIndex>1</StatIndex></Sign></AutoCreate>")
          ->DocumentElement(),
      d.Line, d);
  ASSERT_EQ(d.Rule.size(), 2u);
  EXPECT_EQ(d.Rule[0], (TAutoCreateRule{5, 1, plCenter, 0, 0}));
  EXPECT_EQ(d.Rule[1], (TAutoCreateRule{0, 1, plCenter, 0, 0}));
  EXPECT_EQ(d.StatStart, 0);
  EXPECT_EQ(d.StatStop, 40);  // the line's length
  EXPECT_EQ(d.Sign, (std::vector<TAutoCreateSign>{{0, 1, stStart}}));

  // Template data without rules: the default rules.
  TAutoCreateData t;
  t.SetTemplateData("<?xml version=\"1.0\"?><AutoCreate/>", ActLevels());
  EXPECT_EQ(t.Rule.size(), 3u);
}

TEST(AutoCreateData, DataTheRulesDoNotAllowIsRefusedAndNothingChanges) {
  const std::string head = "<?xml version=\"1.0\"?><AutoCreate>";
  const std::string rule = "<Rule><Level>5</Level><Kind>2</Kind></Rule>";
  struct Case {
    const char* Name;
    std::string Text;
    const char* Reason;
  };
  const Case cases[] = {
      {"kind 0", head + "<Rule><Kind>0</Kind></Rule></AutoCreate>", "druh 0"},
      {"kind 4", head + "<Rule><Kind>4</Kind></Rule></AutoCreate>", "druh 4"},
      {"placement 4", head + "<Rule><Placement>4</Placement></Rule></AutoCreate>", "umístění 4"},
      {"negative placement", head + "<Rule><Placement>-1</Placement></Rule></AutoCreate>", "umístění -1"},
      {"level beyond a word", head + "<Rule><Level>65536</Level></Rule></AutoCreate>", "vrstva 65536"},
      {"kind no number", head + "<Rule><Kind>linie</Kind></Rule></AutoCreate>", "není celé číslo"},
      {"distance no number", head + "<Rule><Distance>nan</Distance></Rule></AutoCreate>", "není číslo"},
      {"width infinite", head + "<Rule><Width>1e999</Width></Rule></AutoCreate>", "není číslo"},
      {"mark of a missing rule", head + rule + "<Stat>0</Stat><Sign><RuleIndex>1</RuleIndex></Sign></AutoCreate>",
       "mimo počet předpisů 1"},
      {"mark of a missing station",
       head + rule + "<Stat>0</Stat><Stat>9</Stat><Sign><StatIndex>2</StatIndex></Sign></AutoCreate>",
       "mimo počet staničení 2"},
      {"mark without stations", head + rule + "<Sign/></AutoCreate>", "mimo počet staničení 0"},
      {"mark type 2", head + rule + "<Stat>0</Stat><Sign><SignType>2</SignType></Sign></AutoCreate>", "typ 2"},
      {"station no number", head + rule + "<Stat>x</Stat></AutoCreate>", "staničení č. 1"},
      {"another root", "<?xml version=\"1.0\"?><Filter/>", "nejde o předpisy"},
      {"no XML", "Rule=1", "není dokumentem XML"},
  };
  const TAutoCreateLevels levels = ActLevels();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TAutoCreateData d = ActStations(2);
    d.ToggleSign(0, 1, false);
    const TAutoCreateData before = d;
    try {
      d.SetTemplateData(c.Text, levels);
      ADD_FAILURE() << "accepted";
    } catch (const EAutoCreateData& e) {
      EXPECT_NE(std::string(e.what()).find("Chybná data šablony nastavení automatické tvorby"), std::string::npos);
      EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(d.Rule, before.Rule);
    EXPECT_EQ(d.Stat, before.Stat);
    EXPECT_EQ(d.Sign, before.Sign);
  }
}

// --- generation ------------------------------------------------------------------------------------

// The guide line: 30 m along +Y, then 40 m along +X; 70 m in all. The chainage 100 to 200 puts a
// station x at (x - 100) * 0.7 m from the start.
TAutoCreateData ActAxis() {
  TAutoCreateData d;
  d.Line = {{1000, 2000}, {1030, 2000}, {1030, 2040}};
  d.StatStart = 100;
  d.StatStop = 200;
  d.Stat = {100, 120, 150, 200};
  return d;
}

constexpr double ActEps = 1e-6;

TEST(AutoCreateGeneration, StationsLieOnTheMappedChainage) {
  const TAutoCreateData d = ActAxis();
  EXPECT_NEAR(StationDistance(d, 70, 150), 35, ActEps);
  // StatStart 100 and StatStop 200 on an axis of 50 m: station 150 at 25 m.
  EXPECT_NEAR(StationDistance(d, 50, 150), 25, ActEps);
}

TEST(AutoCreateGeneration, PointsOnBothSidesTurnTowardsTheLine) {
  TAutoCreateData d = ActAxis();
  d.Rule = {{5, 1, plBoth, 2, 0}};
  d.Sign = {{0, 0, stStart}, {0, 1, stStart}, {0, 2, stStart}};
  struct Expect {
    int Stat;
    int Side;
    double Y, X;
    double Rotation;
  };
  // Station 120 lies 14 m along the first leg, station 150 5 m up the second (35 m).
  const Expect expected[] = {
      {0, -1, 1000, 1998, 0},      {0, 1, 1000, 2002, M_PI},        {1, -1, 1014, 1998, 0},
      {1, 1, 1014, 2002, M_PI},    {2, -1, 1032, 2005, 1.5 * M_PI}, {2, 1, 1028, 2005, 0.5 * M_PI},
  };
  std::vector<TAutoCreateItem> all;
  for (int s = 0; s < 4; ++s)
    for (auto& item : AutoCreateItemsAt(d, d.Line, 0, s)) all.push_back(item);
  ASSERT_EQ(all.size(), 6u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].StatIndex, expected[i].Stat);
    EXPECT_EQ(all[i].Side, expected[i].Side);
    EXPECT_NEAR(all[i].Origin.Y, expected[i].Y, ActEps);
    EXPECT_NEAR(all[i].Origin.X, expected[i].X, ActEps);
    EXPECT_NEAR(std::fmod(all[i].Rotation + 2 * M_PI, 2 * M_PI), expected[i].Rotation, 1e-5);
    EXPECT_EQ(all[i].Stat1, d.Stat[static_cast<std::size_t>(expected[i].Stat)]);
    EXPECT_EQ(all[i].Distance, 2);
  }
  // On the line itself: one point per station, on the line.
  d.Rule[0].Placement = plCenter;
  const auto centre = AutoCreateItemsAt(d, d.Line, 0, 2);
  ASSERT_EQ(centre.size(), 1u);
  EXPECT_NEAR(centre[0].Origin.Y, 1030, ActEps);
  EXPECT_NEAR(centre[0].Origin.X, 2005, ActEps);
  EXPECT_TRUE(AutoCreateItemsAt(d, d.Line, 0, 3).empty());  // no mark there
}

TEST(AutoCreateGeneration, LinesFollowTheLineAtTheirDistance) {
  TAutoCreateData d = ActAxis();
  d.Rule = {{7, 2, plRight, 2, 0}, {7, 2, plLeft, 1, 0}};
  d.Sign = {{0, 0, stStart}, {0, 3, stStop}, {1, 1, stStart}};
  const auto items = AutoCreateItemsAt(d, d.Line, 0, 0);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Side, -1);
  EXPECT_EQ(items[0].Stat2, 200);
  const TDynCoordFArray& c = items[0].Coords;
  // The offset legs meet in the outer corner of the right angle.
  const TDynCoordFArray expected = {{1000, 1998}, {1032, 1998}, {1032, 2040}};
  ASSERT_EQ(c.size(), expected.size());
  for (std::size_t i = 0; i < c.size(); ++i) {
    EXPECT_NEAR(c[i].Y, expected[i].Y, ActEps);
    EXPECT_NEAR(c[i].X, expected[i].X, ActEps);
  }
  // A start without a later stop gives an empty part of the line.
  const auto open = AutoCreateItemsAt(d, d.Line, 1, 1);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_TRUE(open[0].Coords.empty());
}

TEST(AutoCreateGeneration, AreasAreBandsBesideTheLine) {
  TAutoCreateData d = ActAxis();
  // Width 4, distance 1 on side +1: the strip from 1 m to 5 m beside the first 21 m (100 to 130).
  d.Stat = {100, 130, 200};
  d.Rule = {{9, 3, plLeft, 1, 4}, {9, 3, plBoth, 0, 2}};
  d.Sign = {{0, 0, stStart}, {0, 1, stStop}, {1, 0, stStart}, {1, 1, stStop}};
  const auto items = AutoCreateItemsAt(d, d.Line, 0, 0);
  ASSERT_EQ(items.size(), 1u);
  const TDynCoordFArray& c = items[0].Coords;
  ASSERT_GE(c.size(), 4u);
  double area2 = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const TMapCoordF& a = c[(i + c.size() - 1) % c.size()];
    area2 += a.Y * c[i].X - c[i].Y * a.X;
    EXPECT_TRUE(std::abs(c[i].X - 2001) < ActEps || std::abs(c[i].X - 2005) < ActEps) << c[i].X;
    EXPECT_GE(c[i].Y, 1000 - ActEps);
    EXPECT_LE(c[i].Y, 1021 + ActEps);
  }
  EXPECT_NEAR(std::abs(area2) / 2, 84, 1e-6);
  // Both sides at distance 0: two strips of 2 m that touch at the line.
  const auto both = AutoCreateItemsAt(d, d.Line, 1, 0);
  ASSERT_EQ(both.size(), 2u);
  for (const auto& item : both) {
    double lo = 1e9, hi = -1e9;
    for (const auto& p : item.Coords) {
      lo = std::min(lo, p.X);
      hi = std::max(hi, p.X);
    }
    EXPECT_NEAR(hi - lo, 2, ActEps);
    EXPECT_NEAR(item.Side < 0 ? hi : lo, 2000, ActEps);
  }
}

}  // namespace
}  // namespace korvi
