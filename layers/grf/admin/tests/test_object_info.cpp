// The information about the work objects and the history of an object's record over the vector
// layer on the embedded engine: the report of one object (read back by xmllint as HTML), the
// analysis of several or none, the application's refusals, and the history of the record from
// the change archive's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbaccess/tables/S_ArchiveFile.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/admin/R_GrfObjectInfo.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "layers/grf/layer/tests/WorkObjectsKit.h"
#include "rtl/CodePage.h"
#include "ui/T_HtmlReport.h"

namespace korvi {
namespace {

// What xmllint says of an HTML file: empty when it parses without a complaint.
std::string XmllintHtml(const std::string& File) {
  std::string said;
  if (FILE* p = ::popen(("xmllint --html --noout '" + File + "' 2>&1").c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) said += buf;
    ::pclose(p);
  }
  return said;
}

TEST(ObjectReportLines, BlanksAreKeptAndTextIsEncoded) {
  const std::vector<std::string> lines =
      GrfObjectReportLines("Strom <1>", "Park & sad",
                           {"Délka:   12,5 m", "", "<b>Styly</b>", "<b>a & b</b>", "<b>x</b> <i>y</i>", " a"});
  // The description's bold section headings are headings; any other markup is text.
  const std::vector<std::string> expect = {
      "<h1>Objekt Strom &lt;1&gt;</h1>",
      "<p>Soubor: Park &amp; sad</p>",
      "<p>Délka:&nbsp;&nbsp;&nbsp;12,5&nbsp;m</p>",
      "<p>&nbsp;</p>",
      "<p><b>Styly</b></p>",
      "<p><b>a&nbsp;&amp;&nbsp;b</b></p>",
      "<p>&lt;b&gt;x&lt;/b&gt;&nbsp;&lt;i&gt;y&lt;/i&gt;</p>",
      "<p>&nbsp;a</p>",
  };
  EXPECT_EQ(lines, expect);
}

TEST(ObjectReportLines, SelectionColumnsAreThoseOfTheSelectionTable) {
  const TWizardFields w = GrfSelectionWizards();
  ASSERT_EQ(w.size(), 27u);
  EXPECT_EQ(w[0].Name, "Id");
  EXPECT_EQ(w[6].Name, "RectY1");
  EXPECT_EQ(w[6].Agregation, agMin);  // taken from the graphic file's list
  EXPECT_EQ(w[26].Name, "AreaSize");
}

class ObjectInfo : public workobjectstest::TWorkObjectsFixture {
protected:
  void SetUp() override {
    TWorkObjectsFixture::SetUp();
    GrfInfoHooks().Message = [this](TAniDialogType Kind, const std::string& Text) {
      Boxes.push_back((Kind == dtERR ? "E: " : "W: ") + Text);
    };
    THtmlReport::ShowPage = [this](const std::string& Title, const std::string& File) {
      Titles.push_back(Title);
      std::ifstream in(File, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      Pages.push_back(Cp1250ToUtf8(ss.str()));
      Lint.push_back(XmllintHtml(File));
    };
  }
  void TearDown() override {
    GrfInfoHooks() = TGrfInfoHooks{};
    THtmlReport::ShowPage = nullptr;
    TWorkObjectsFixture::TearDown();
  }
  std::vector<std::string> Boxes, Titles, Pages, Lint;
};

TEST_F(ObjectInfo, OneObjectIsReportedWithItsInformation) {
  Select({2});
  GrfInfo(*Layer);
  ASSERT_EQ(Pages.size(), 1u);
  Ref<IGrfObject> obj = Stored(2);
  const std::string name = Layer->ObjectName(obj);
  EXPECT_EQ(Titles[0], "Objekt " + name);
  EXPECT_NE(Pages[0].find("<h1>Objekt " + HtmlEncode(name) + "</h1>"), std::string::npos);
  EXPECT_NE(Pages[0].find("<p>Soubor: Park</p>"), std::string::npos);
  // Every information line of the object is a paragraph of the page.
  for (const std::string& l : GrfObjectReportLines(name, "Park", GrfObjectInfo(obj)))
    EXPECT_NE(Pages[0].find(l), std::string::npos) << l;
  EXPECT_GT(GrfObjectInfo(obj).size(), 0u);
  EXPECT_EQ(Lint[0], "");
  EXPECT_EQ(App->Log.back(), "admin " + std::to_string(dbaInfo) + " 2");
}

TEST_F(ObjectInfo, TheMarksParametersReadAsTheApplicationShowsThem) {
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f) << JivErrorText(e);
    Ref<IGrfPoint> p = QueryInterface<IGrfPoint>(f->ObjectReadGrf(workobjectstest::Idt(2)));
    ASSERT_TRUE(p);
    p->SetParameter("Polomer", "2.5");
    p->SetParameter("Cizi", "a=b");
    p->SetParameter("Prazdny", "x");
    ASSERT_TRUE(f->ObjectReplace(p, true));
    f->Close();
  }
  // The application knows the first and the third: it words the third as it likes, the second is
  // no parameter of its own.
  App->ParameterInfo = [](const std::string& Name, const std::string& Value, std::string& Text) {
    if (Name == "Polomer") Text = "Poloměr koruny: " + Value + " m";
    else if (Name == "Prazdny") Text = "<b>prázdný</b>";
    else return false;
    return true;
  };
  Ref<IGrfObject> obj = Stored(2);
  const std::vector<std::string> raw = GrfObjectInfo(obj);
  const std::vector<std::string> read = GrfObjectInfo(obj, App);
  const auto after = [](const std::vector<std::string>& L) {
    const auto at = std::find(L.begin(), L.end(), std::string("Parametry:"));
    return at == L.end() ? std::vector<std::string>{} : std::vector<std::string>(at + 1, L.end());
  };
  // Without the application the lines stay as the object gives them; with it only the lines of
  // the parameters it knows change, and nothing before the list.
  const std::vector<std::string> rawTail = after(raw), readTail = after(read);
  ASSERT_GE(rawTail.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(rawTail.begin(), rawTail.begin() + 3),
            (std::vector<std::string>{"1: Polomer=2.5", "2: Cizi=a=b", "3: Prazdny=x"}));
  ASSERT_EQ(readTail.size(), rawTail.size());
  EXPECT_EQ(std::vector<std::string>(readTail.begin(), readTail.begin() + 3),
            (std::vector<std::string>{"1: Poloměr koruny: 2.5 m", "2: Cizi=a=b", "3: <b>prázdný</b>"}));
  EXPECT_EQ(std::vector<std::string>(read.begin(), read.end() - static_cast<std::ptrdiff_t>(readTail.size())),
            std::vector<std::string>(raw.begin(), raw.end() - static_cast<std::ptrdiff_t>(rawTail.size())));

  // The command shows them so, the application's text encoded like every other.
  Select({2});
  GrfInfo(*Layer);
  ASSERT_EQ(Pages.size(), 1u);
  EXPECT_NE(Pages[0].find("<p>1:&nbsp;Poloměr&nbsp;koruny:&nbsp;2.5&nbsp;m</p>"), std::string::npos) << Pages[0];
  EXPECT_NE(Pages[0].find("<p>3:&nbsp;&lt;b&gt;prázdný&lt;/b&gt;</p>"), std::string::npos) << Pages[0];
  EXPECT_EQ(Pages[0].find("Polomer="), std::string::npos);
  EXPECT_EQ(Lint[0], "");

  // An object that is no point has no mark to read, whatever its lines say.
  auto text = MakeRef<TObjText>();
  text->SetText("Parametry:");
  EXPECT_EQ(GrfObjectInfo(text, App), GrfObjectInfo(text));
}

TEST_F(ObjectInfo, TheStylesNameTheirThemesAndTheRegisteredDescriptions) {
  App->RegisterStyleTheme(0, "Výchozí");
  App->RegisterStyleTheme(2, "Údržba");
  App->RegisterStyle(0, "1\\4", "Stromy\\listnatý (Typ)", 1);
  App->RegisterStyle(2, "1\\4", "Stromy\\listnatý (Typ)", 3);  // an area's: not this point's
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f) << JivErrorText(e);
    Ref<IGrfObject> o = f->ObjectReadGrf(workobjectstest::Idt(3));
    ASSERT_TRUE(o);
    o->SetStyle(0, "1\\4");
    o->SetStyle(1, "vlastní");
    o->SetStyle(2, "1\\4");
    ASSERT_TRUE(f->ObjectReplace(o, true));
    f->Close();
  }
  Ref<IGrfObject> obj = Stored(3);
  const auto section = [](const std::vector<std::string>& L) {
    auto at = std::find(L.begin(), L.end(), std::string("<b>Styly</b>"));
    std::vector<std::string> out;
    if (at != L.end())
      for (++at; at != L.end() && !at->empty(); ++at) out.push_back(*at);
    return out;
  };
  // As the object gives them, and as the user reads them: a registered theme by its name, the
  // style of the point's kind with its description, an unregistered theme by its number.
  EXPECT_EQ(section(GrfObjectInfo(obj)), (std::vector<std::string>{"0: 1\\4", "1: vlastní", "2: 1\\4"}));
  EXPECT_EQ(section(GrfObjectInfo(obj, App)),
            (std::vector<std::string>{"Výchozí: 1\\4 (Stromy\\listnatý (Typ))", "1: vlastní", "Údržba: 1\\4"}));
}

TEST_F(ObjectInfo, NoneOrSeveralObjectsGiveTheAnalysisOfTheSelection) {
  for (auto sel : {std::vector<int>{1, 2, 3}, std::vector<int>{}}) {
    SCOPED_TRACE(sel.size());
    Ref<ISelectFile> s = Layer->SelectFile();
    s->Clear();
    for (int n : sel) s->Insert(workobjectstest::Idt(n), 1);
    Layer->WorkUpdate();
    Pages.clear();
    Titles.clear();
    Lint.clear();
    GrfInfo(*Layer);
    ASSERT_EQ(Pages.size(), 1u);
    EXPECT_EQ(Titles[0], "Vybrané objekty");
    EXPECT_NE(Pages[0].find("<h1>Vybrané objekty - Park</h1>"), std::string::npos);
    EXPECT_EQ(Lint[0], "");
  }
  // Three trees of one level and kind: one row of the analysis counts them, with the smallest
  // and largest bounds of their rectangles.
  Select({1, 2, 3});
  Pages.clear();
  GrfInfo(*Layer);
  ASSERT_EQ(Pages.size(), 1u);
  const std::string& p = Pages[0];
  const std::size_t row = p.find("<td align=\"left\" valign=\"top\"><b>Stromy</b></td>");
  ASSERT_NE(row, std::string::npos) << p;
  const std::string cells = p.substr(row, p.find("</tr>", row) - row);
  EXPECT_NE(cells.find("<b>Bod</b>"), std::string::npos) << cells;
  EXPECT_NE(cells.find(">3</th>"), std::string::npos) << cells;
  EXPECT_NE(cells.find(">700&nbsp;010</td>"), std::string::npos) << cells;
  EXPECT_NE(cells.find(">700&nbsp;030</td>"), std::string::npos) << cells;
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(ObjectInfo, RefusalsEndTheCommands) {
  struct Case {
    const char* Name;
    std::function<void(ObjectInfo&)> Arrange;
    std::string Box;
  } cases[] = {
      {"action refused", [](ObjectInfo& F) { F.App->RefuseAction = true; }, "W: akce 28 nyní nelze"},
      {"object refused", [](ObjectInfo& F) { F.App->NotAccepted = {2}; }, "W: objekt 2 nelze vybrat"},
      {"record refused", [](ObjectInfo& F) { F.App->Refused = {2}; }, "W: záznam 2 nelze změnit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    App->RefuseAction = false;
    App->NotAccepted.clear();
    App->Refused.clear();
    Boxes.clear();
    Pages.clear();
    Select({2});
    c.Arrange(*this);
    GrfInfo(*Layer);
    EXPECT_TRUE(Pages.empty());
    EXPECT_EQ(Boxes, std::vector<std::string>{c.Box});
  }
  // An object that cannot be read is an error box of the information and a warning of the
  // history.
  App->Refused.clear();
  Boxes.clear();
  Select({9});
  GrfInfo(*Layer);
  GrfDbHistory(*Layer);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].substr(0, 3), "E: ");
  EXPECT_EQ(Boxes[1].substr(0, 3), "W: ");
  EXPECT_TRUE(Pages.empty());
}

class RecordHistory : public ObjectInfo {
protected:
  static TjivFields DbFields() {
    return {TjivField::Make("Kind", "", jivByte, 1, fmData, ""), TjivField::Make("Level", "", jivWord16, 2, fmData, ""),
            TjivField::Make("Specif", "", jivInt32, 4, fmData, ""),
            TjivField::Make("Number", "", jivInt32, 4, fmData, ""),
            TjivField::Make("Strom", "", jivInt32, 4, fmData, "")};
  }
  static TjivIndex DbIndex() {
    TjivIndex idx;
    idx.Name = "Idt";
    idx.Definition = "Kind;Level;Specif;Number";
    idx.Primary = true;
    idx.Unique = true;
    return idx;
  }
  // One archived change of a record: its action and its record.
  void ArchiveChange(std::int32_t Group, const std::string& Table, const TGrfIdt& Idt, TArchiveState State,
                     const std::string& Old, const std::string& New, TDateTime When, std::uint32_t User) {
    Ref<IjivSession> session = Mgr->SessionOpen(Mgr->DefaultSession());
    Ref<IArchiveActFile> acts = TArchiveActFile::Open(session, "DATA", "Archive_Act", Asc->Name, Asc->Owner, false);
    Ref<IArchiveDbFile> recs = TArchiveDbFile::Open(session, "DATA", "Archive_Db", Asc->Name, Asc->Owner, false);
    ASSERT_TRUE(acts && recs);
    TArchiveActRec a;
    a.GroupId = Group;
    a.User = User;
    a.GrfTableName = "Park";
    a.GroupName = "editace databáze";
    a.UpdateTime = When;
    ASSERT_TRUE(acts->Write(a));
    TArchiveDbRec r{};
    r.GroupId = Group;
    r.Id = 1;
    r.TableName.SetText(Table);
    r.Kind = Idt.Kind;
    r.Level = Idt.Level;
    r.Specif = Idt.Specif;
    r.Number = Idt.Number;
    r.State = State;
    r.OldRec.SetText(Old);
    r.NewRec.SetText(New);
    ASSERT_TRUE(recs->RecordsAdd(&r, 1));
    r.TableName.Clear();
    r.OldRec.Clear();
    r.NewRec.Clear();
  }
};

TEST_F(RecordHistory, ChangesOfTheFirstObjectsRecordAreReportedOldestFirst) {
  App->RegisterDatabase(1, "_L1", TVersion(0x0100), 15, DbFields(), {DbIndex()}, TWizardFields(5), "");
  Ref<IDbFile> db = App->PrimaryDatabase("Park", "", 1, true, false);
  ASSERT_TRUE(db);
  const std::string table = db->FetchTableName();
  // Two changes of the record of tree 2, one of tree 3 and one of another table.
  ArchiveChange(5, table, workobjectstest::Idt(2), asEdit, "<r>1</r>", "<r>2</r>", 46002, 2);
  ArchiveChange(3, table, workobjectstest::Idt(2), asCreate, "", "<r>1 & <x></r>", 46001, 1);
  ArchiveChange(4, table, workobjectstest::Idt(3), asCreate, "", "<r>3</r>", 46001.5, 1);
  ArchiveChange(6, "Jiná", workobjectstest::Idt(2), asDelete, "<r>9</r>", "", 46003, 1);

  const std::vector<TArchiveDbHistoryRec> h = GrfRecordHistory("DATA", table, workobjectstest::Idt(2));
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].GroupId, 3);
  EXPECT_EQ(h[0].State, asCreate);
  EXPECT_EQ(h[0].NewRec, "<r>1 & <x></r>");
  EXPECT_EQ(h[1].GroupId, 5);
  EXPECT_EQ(h[1].User, 2u);
  EXPECT_EQ(h[1].OldRec, "<r>1</r>");

  // The first of the selected objects is the one whose history is shown.
  Select({2, 3});
  ASSERT_TRUE(App->PrimaryWorkDatabase(1, false, true));
  GrfDbHistory(*Layer);
  ASSERT_EQ(Pages.size(), 1u) << testing::PrintToString(Boxes);
  EXPECT_EQ(Titles[0], "Historie databáze");
  EXPECT_NE(Pages[0].find("&lt;r&gt;1 &amp; &lt;x&gt;&lt;/r&gt;"), std::string::npos);
  EXPECT_NE(Pages[0].find("Dvořák"), std::string::npos);
  EXPECT_EQ(Pages[0].find("&lt;r&gt;3&lt;/r&gt;"), std::string::npos);
  EXPECT_EQ(Pages[0].find("&lt;r&gt;9&lt;/r&gt;"), std::string::npos);
  EXPECT_EQ(Lint[0], "");

  // The program's own history dialog, where it carries one, takes the identity instead.
  std::vector<TGrfIdt> shown;
  GrfInfoHooks().DbHistoryDialog = [&](const TGrfIdt& Idt) { shown.push_back(Idt); };
  GrfDbHistory(*Layer);
  EXPECT_EQ(shown, std::vector<TGrfIdt>{workobjectstest::Idt(2)});
  EXPECT_EQ(Pages.size(), 1u);
}

}  // namespace
}  // namespace korvi
