#include <gtest/gtest.h>

#include <string>

#include "base/T_Users.h"
#include "base/T_Wizard.h"

using namespace korvi;

TEST(UserName, FullNameJoinsThePartsThatAreThere) {
  struct Case {
    TUserName name;
    const char* full;
  } cases[] = {
      {{"Ing.", "Jan", "Novák", "Ph.D."}, "Ing. Jan Novák, Ph.D."},
      {{"", "", "", "CSc."}, "CSc."},
      {{"", "", "Novák", ""}, "Novák"},
      {{"", "Jan", "", ""}, "Jan"},
      {{"Mgr.", "", "Nová", ""}, "Mgr. Nová"},
      {{"", "", "", ""}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name.FullName(), c.full);
}

TEST(UserName, DecomposeClassesTheWords) {
  struct Case {
    const char* text;
    TUserName parts;
  } cases[] = {
      {"Ing. Jan Novák", {"Ing.", "Jan", "Novák", ""}},
      {"Jan Novák, Ph.D.", {"", "Jan", "Novák", "Ph.D."}},
      {"Novák, Jan", {"", "", "Novák", "Jan"}},
      {"Jan Novák CSc.", {"", "Jan", "Novák", "CSc."}},
      {"Jan Novák (Honza)", {"", "Jan", "Novák", ""}},
      {"Jan Pavel Novák", {"", "Jan Pavel", "Novák", ""}},
      {"Novák", {"", "", "Novák", ""}},
      {"", {"", "", "", ""}},
      {"  \t ", {"", "", "", ""}},
      {"Prof. Ing. Jan  Novák, DrSc., dr. h. c.", {"Prof. Ing.", "Jan", "Novák", "DrSc., dr. h. c."}},
      {"Jan Novák Ph.D.,", {"", "Jan", "Novák", "Ph.D.,"}},
      {"(Honza", {"", "", "(Honza", ""}},
      {"a) b (c", {"", "a) b", "(c", ""}},
  };
  for (const auto& c : cases) {
    TUserName n{"x", "x", "x", "x"};
    n.Decompose(c.text);
    EXPECT_EQ(n.Prefix, c.parts.Prefix) << c.text;
    EXPECT_EQ(n.First, c.parts.First) << c.text;
    EXPECT_EQ(n.Last, c.parts.Last) << c.text;
    EXPECT_EQ(n.Suffix, c.parts.Suffix) << c.text;
  }
  TUserName n{"a", "b", "c", "d"};
  n.Clear();
  EXPECT_EQ(n.FullName(), "");
}

TEST(UserName, FullNameDecomposesBackToTheSameParts) {
  const TUserName parts[] = {{"Ing.", "Jan", "Novák", "Ph.D."}, {"", "Jan Pavel", "Novák", ""},
                             {"MUDr.", "Eva", "Malá", ""}};
  for (const auto& p : parts) {
    TUserName back;
    back.Decompose(p.FullName());
    EXPECT_EQ(back.FullName(), p.FullName());
    EXPECT_EQ(back.Last, p.Last);
  }
}

TEST(WizardField, MakeSetsEveryFieldAndArraysCopy) {
  TWizardField f;
  f.Make("NAZEV", wtCodeBook, "Druhy", wvHide, "IX_NAZEV", true, "K", 120, waRightJustify, agSum,
         3, true, wfStartText, true, "T");
  EXPECT_EQ(f.Name, "NAZEV");
  EXPECT_EQ(f.DataType, wtCodeBook);
  EXPECT_EQ(f.Params, "Druhy");
  EXPECT_EQ(f.Visible, wvHide);
  EXPECT_EQ(f.LinkIndex, "IX_NAZEV");
  EXPECT_TRUE(f.DefaultIndex);
  EXPECT_EQ(f.SearchConst, "K");
  EXPECT_EQ(f.Width, 120);
  EXPECT_EQ(f.Alignment, waRightJustify);
  EXPECT_EQ(f.Agregation, agSum);
  EXPECT_EQ(f.Position, 3);
  EXPECT_TRUE(f.ReadOnly);
  EXPECT_EQ(f.Find, wfStartText);
  EXPECT_TRUE(f.Clip);
  EXPECT_EQ(f.TablePrefix, "T");
  const TWizardFields fields = MakeWizardFields({f, TWizardField{}});
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].Name, "NAZEV");
  EXPECT_TRUE(MakeWizardFields({}).empty());
  EXPECT_TRUE(MakeWizardFields(nullptr, 0).empty());
}

TEST(WizardField, CaptionsByOrdinal) {
  EXPECT_EQ(static_cast<int>(wtDocumentsName), 60);
  EXPECT_STREQ(WizardDataTypeNames[wtUnchanged], "nezměněno");
  EXPECT_STREQ(WizardDataTypeNames[wtStreetName], "název ulice");
  EXPECT_STREQ(WizardDataTypeNames[wtIskn], "číselník ISKN");
  EXPECT_STREQ(WizardDataTypeNames[wtRectX2], "meze");
  EXPECT_STREQ(WizardDataTypeNames[wtZUDUKindLocation], "číselník");
  EXPECT_STREQ(WizardDataTypeNames[wtDocumentsName], "názvy dokumentů");
  EXPECT_STREQ(AgregationTypeNames[agInterval], "interval");
  EXPECT_STREQ(AgregationTypeNames[agCase], "četnost");
  EXPECT_STREQ(WizardAlignmentNames[waCenter], "doprostřed");
  EXPECT_STREQ(UserInfoKindNames[uikOwner], "Firma");
  EXPECT_STREQ(UserInfoKindGenitiveNames[uikOperator], "operátora");
  EXPECT_STREQ(UserLockKindNames[1], "Stálá blokace");
}
