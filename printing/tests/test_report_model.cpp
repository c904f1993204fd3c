// Report texts and templates: the expression reader and its canonical form, evaluation with
// values that look like expressions, and the template's XML read back equal or refused.

#include <gtest/gtest.h>

#include "printing/R_ReportExpr.h"
#include "printing/R_ReportOutput.h"
#include "printing/R_ReportTemplate.h"

namespace korvi {
namespace {

TEST(ReportExpr, ReadsEveryFormAndWritesItBackTheSame) {
  struct TCase {
    const char* Text;
    const char* Canonical;  // what ReportTextToString writes
  };
  const TCase cases[] = {
      {"Strom [Data.Name]", "Strom [Data.Name]"},
      {"[ Data . Name ]", "[Data.Name]"},
      {"[Název seznamu]", "[Název seznamu]"},
      {"[UPPER(Data.Name)]", "[UPPER(Data.Name)]"},
      {"[LEFT( Data.Name ,3)]", "[LEFT(Data.Name, 3)]"},
      {"['it''s']", "['it''s']"},
      {"[-12.5]", "[-12.5]"},
      {"[NOW()]", "[NOW()]"},
      {"[[literal] ]", "[[literal] ]"},
      {"[\"a.b\"]", "[\"a.b\"]"},
      {"[\"Data\".\"x(y)\"]", "[Data.\"x(y)\"]"},
      {"Strana [Page] z [TotalPages]", "Strana [Page] z [TotalPages]"},
      {"", ""},
  };
  for (const TCase& c : cases) {
    TReportTextParts parts;
    std::string error;
    ASSERT_TRUE(ParseReportText(c.Text, parts, error)) << c.Text << ": " << error;
    EXPECT_EQ(ReportTextToString(parts), c.Canonical) << c.Text;
    TReportTextParts again;
    ASSERT_TRUE(ParseReportText(ReportTextToString(parts), again, error));
    EXPECT_EQ(again, parts) << c.Text;
  }
}

TEST(ReportExpr, RefusesBrokenExpressionsWithThePosition) {
  struct TCase {
    const char* Text;
    const char* Position;
  };
  const TCase cases[] = {
      {"[Data.Name", "pozici 11"}, {"[]", "pozici 2"},          {"x [UPPER(Data.Name]", "pozici 19"},
      {"['open]", "pozici 8"},     {"[Data.]", "pozici 7"},      {"[F(a,)]", "pozici 6"},
      {"[a b(c)d]", "pozici 8"},   {"[\"\"]", "pozici 4"},
  };
  for (const TCase& c : cases) {
    TReportTextParts parts;
    std::string error;
    EXPECT_FALSE(ParseReportText(c.Text, parts, error)) << c.Text;
    EXPECT_NE(error.find(c.Position), std::string::npos) << c.Text << ": " << error;
    EXPECT_TRUE(parts.empty());
  }
  // Nesting is bounded.
  std::string deep;
  for (int i = 0; i <= ReportExprMaxDepth + 1; ++i) deep += "F(";
  deep += "1";
  for (int i = 0; i <= ReportExprMaxDepth + 1; ++i) deep += ")";
  TReportTextParts parts;
  std::string error;
  EXPECT_FALSE(ParseReportText("[" + deep + "]", parts, error));
}

TEST(ReportExpr, FieldValuesStayTextEvenWhenTheyLookLikeExpressions) {
  const std::map<std::string, std::string> fields = {{"Name", "[Heslo] UPPER(x)"}, {"Kod", "  42 "}};
  TReportEvalContext ctx;
  int variableAsks = 0;
  ctx.Field = [&](const std::string& Source, const std::string& Field, std::string& Value) {
    if (Source != "Data" || !fields.count(Field)) return false;
    Value = fields.at(Field);
    return true;
  };
  ctx.Variable = [&](const std::string& Name, std::string& Value) {
    ++variableAsks;
    if (Name != "Heslo") return false;
    Value = "TAJNÉ";
    return true;
  };
  ctx.Function = [](const std::string& Name, const std::vector<std::string>& Args, std::string& Value) {
    if (Name != "Obal") return false;
    Value = "<" + (Args.empty() ? std::string() : Args[0]) + ">";
    return true;
  };
  struct TCase {
    const char* Text;
    const char* Value;
  };
  const TCase cases[] = {
      {"[Data.Name]", "[Heslo] UPPER(x)"},
      {"[UPPER(Data.Name)]", "[HESLO] UPPER(X)"},
      {"[Obal(TRIM(Data.Kod))]", "<42>"},
      {"[LEFT('Žluťoučký', 3)]|[RIGHT('kůň', 2)]|[LENGTH('kůň')]", "Žlu|ůň|3"},
      {"[IF_EMPTY(Data.Chybí, 'nic')]", "nic"},
      {"[Neznámá]/[Data.Chybí]/[Neznámá(1)]", "//"},
      {"[lower('ÁBC')]", "ábc"},
  };
  for (const TCase& c : cases) {
    TReportTextParts parts;
    std::string error;
    ASSERT_TRUE(ParseReportText(c.Text, parts, error)) << error;
    EXPECT_EQ(EvaluateReportText(parts, ctx), c.Value) << c.Text;
  }
  // The field's value was never looked at for a variable.
  EXPECT_EQ(variableAsks, 1);  // only "[Neznámá]" asked
}

TReportTemplate SampleTemplate() {
  TReportTemplate t;
  t.Title = "Stromy \"A&B\" <1>";
  t.PageWidth = 297;
  t.PageHeight = 210;
  t.MarginLeft = 12.5;
  TReportBand title;
  title.Kind = rbTitle;
  title.Height = 15;
  TReportText x;
  x.Name = "Nadpis";
  x.Text = "Seznam: [Název seznamu]";
  x.Width = 150;
  x.Height = 8;
  x.Font.Size = 14.5;
  x.Font.Bold = true;
  x.Align = raCenter;
  x.Frame = rfBottom | rfTop;
  title.Objects.push_back(x);
  TReportBand data;
  data.Kind = rbMasterData;
  data.Height = 5.25;
  data.DataSource = "Data";
  TReportText y;
  y.Name = "Jméno";
  y.Text = "[Data.Name]\nřádek 2";
  y.Left = 0.1;
  y.Top = 0.2;
  y.Width = 40.3;
  y.Height = 5;
  y.WordWrap = true;
  y.Font.Italic = true;
  y.Font.Underline = true;
  y.Font.Name = "DejaVu Serif";
  data.Objects.push_back(y);
  TReportBand footer;
  footer.Kind = rbPageFooter;
  footer.Height = 6;
  TReportBand auto_;
  auto_.Kind = rbSummary;
  auto_.Height = 0;
  t.Bands = {title, data, footer, auto_};
  return t;
}

TEST(ReportTemplate, XmlReadsBackEqual) {
  const TReportTemplate t = SampleTemplate();
  const std::string xml = ReportTemplateToXml(t);
  TReportTemplate back;
  std::string error;
  ASSERT_TRUE(ReportTemplateFromXml(xml, back, error)) << error << "\n" << xml;
  EXPECT_EQ(back, t);
  EXPECT_EQ(ReportTemplateToXml(back), xml);
}

TEST(ReportTemplate, RefusesWhatCannotBeLaidOut) {
  struct TCase {
    const char* What;
    std::function<void(TReportTemplate&)> Spoil;
  };
  const TCase cases[] = {
      {"mimo", [](TReportTemplate& t) { t.Bands[1].Objects[0].Top = 3; }},
      {"mimo", [](TReportTemplate& t) { t.Bands[0].Objects[0].Left = 270; }},
      {"vyšší", [](TReportTemplate& t) { t.Bands[0].Height = 500; }},
      {"Okraje", [](TReportTemplate& t) { t.MarginLeft = 290; }},
      {"Rozměr", [](TReportTemplate& t) { t.PageWidth = 5000; }},
      {"pozici", [](TReportTemplate& t) { t.Bands[1].Objects[0].Text = "[Data.Name"; }},
      {"písma", [](TReportTemplate& t) { t.Bands[1].Objects[0].Font.Size = 0; }},
      {"nevejdou", [](TReportTemplate& t) {
         t.Bands[2].Height = 100;
         t.Bands[1].Height = 100;
       }},
  };
  for (const TCase& c : cases) {
    TReportTemplate t = SampleTemplate();
    c.Spoil(t);
    TReportTemplate back = SampleTemplate();
    std::string error;
    EXPECT_FALSE(ReportTemplateFromXml(ReportTemplateToXml(t), back, error)) << c.What;
    EXPECT_NE(error.find(c.What), std::string::npos) << error;
    EXPECT_EQ(back, TReportTemplate());
  }
  const char* texts[] = {
      "",
      "<?xml version=\"1.0\"?><report><page width=\"abc\"/></report>",
      "<?xml version=\"1.0\"?><report><band kind=\"nic\" height=\"5\"/></report>",
      "<?xml version=\"1.0\"?><report><band kind=\"title\" height=\"5\"><obraz/></band></report>",
      "<?xml version=\"1.0\"?><report><band kind=\"title\" height=\"5\"><text align=\"doleva\"/></band></report>",
      "<?xml version=\"1.0\"?><report><band kind=\"title\" height=\"5\"><text frame=\"16\"/></band></report>",
      "<?xml version=\"1.0\"?><report><page height=\"nan\"/></report>",
      "<?xml version=\"1.0\"?><jiny/>",
  };
  for (const char* x : texts) {
    TReportTemplate back;
    std::string error;
    EXPECT_FALSE(ReportTemplateFromXml(x, back, error)) << x;
    EXPECT_FALSE(error.empty());
  }
}

// The name an export offers comes from the report's title and never leaves the chosen folder: no
// separators, no leading dot (a hidden file or ".."), no control characters.
TEST(ReportExport, TheSuggestedNameIsTheTitleAsAFileNameOfTheFolder) {
  const struct {
    const char* Title;
    TReportExportType Type;
    const char* Name;
  } cases[] = {
      {"Solitérní strom", retPDF, "Solitérní strom.pdf"},
      {"Stromy / keře", retCSV, "Stromy   keře.csv"},
      {"../../etc/passwd", retTXT, "etc passwd.txt"},
      {"..", retHTML, "sestava.html"},
      {"", retPDF, "sestava.pdf"},
      {"a\tb\\c", retPDF, "a b c.pdf"},
      {"  .skrytý", retPDF, "skrytý.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReportExportSuggestedName(c.Title, c.Type), c.Name) << c.Title;
}

}  // namespace
}  // namespace korvi
