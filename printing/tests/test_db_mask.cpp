// Database masks: the document read back equal and valid against its schema (xmllint --schema),
// refused when it cannot be laid out, and the mask control showing and editing a record of the
// engine with every control kind.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <fstream>

#include "cmake/ProgramPaths.h"
#include "printing/C_MaskWizard.h"
#include "printing/R_MaskCodeList.h"
#include "printing/tests/PrintingTestKit.h"

namespace korvi {
namespace {

TDbMask TreeMask() {
  TDbMask m;
  m.Title = "Solitérní strom";
  m.Width = 420;
  m.Height = 300;
  auto c = [](TMaskControlKind K, const char* Field, int Top) {
    TMaskControl x;
    x.Kind = K;
    x.Field = Field;
    x.Left = 120;
    x.Top = Top;
    x.Width = 200;
    x.Height = K == mckMemo ? 60 : 22;
    return x;
  };
  TMaskControl label = c(mckLabel, "", 4);
  label.Caption = "Název stromu";
  label.Left = 4;
  label.Width = 110;
  TMaskControl height = c(mckNumber, "Height", 56);
  height.Min = 0;
  height.Max = 60;
  height.Decimals = 1;
  TMaskControl state = c(mckCombo, "State", 108);
  state.Items = {{"1", "zdravý"}, {"2", "poškozený; suchý"}, {"3", "a=b \\ c"}};
  TMaskControl prot = c(mckCheck, "Protected", 134);
  prot.Caption = "Památný strom";
  TMaskControl id = c(mckEdit, "Id", 200);
  id.ReadOnly = true;
  TMaskControl firm = c(mckCompany, "Firm", 226);
  firm.CodeBook = "Udržovatelé";
  m.Controls = {label, c(mckEdit, "Name", 4), c(mckNumber, "Count", 30), height, c(mckDate, "Planted", 82), state,
                prot, c(mckMemo, "Note", 160), id, firm};
  return m;
}

TEST(DbMask, ReadsBackEqualAndPassesItsSchema) {
  const TDbMask m = TreeMask();
  const std::string xml = DbMaskToXml(m);
  TDbMask back;
  std::string error;
  ASSERT_TRUE(DbMaskFromXml(xml, back, error)) << error << "\n" << xml;
  EXPECT_EQ(back.Title, m.Title);
  ASSERT_EQ(back.Controls.size(), m.Controls.size());
  for (std::size_t i = 0; i < m.Controls.size(); ++i) {
    EXPECT_EQ(back.Controls[i].Caption, m.Controls[i].Caption) << i;
    EXPECT_EQ(back.Controls[i].Items, m.Controls[i].Items) << i;
    EXPECT_EQ(back.Controls[i], m.Controls[i]) << i;
  }
  EXPECT_EQ(back, m);
  std::string out;
  if (!printingtest::PrintingFixture::Have("xmllint")) GTEST_SKIP() << "xmllint is missing: the schema is not checked";
  const std::string file = printingtest::PrintingFixture::Temp(".xml");
  std::ofstream(file, std::ios::binary) << xml;
  const int rc = printingtest::PrintingFixture::Run(
      std::string("xmllint --noout --schema '") + KORVI_DOCS_SOURCE + "/db-mask.xsd' '" + file + "'", out);
  std::remove(file.c_str());
  EXPECT_EQ(rc, 0) << out;
}

TEST(DbMask, RefusesWhatCannotBeLaidOut) {
  struct TCase {
    const char* What;
    std::function<void(TDbMask&)> Spoil;
  };
  const TCase cases[] = {
      {"mimo", [](TDbMask& m) { m.Controls[1].Left = 400; }},
      {"mimo", [](TDbMask& m) { m.Controls[1].Height = -1; }},
      {"nemá pole", [](TDbMask& m) { m.Controls[1].Field.clear(); }},
      {"nemá položky", [](TDbMask& m) { m.Controls[5].Items.clear(); }},
      {"rozsah", [](TDbMask& m) { m.Controls[3].Min = 100; }},
      {"nemá číselník firem", [](TDbMask& m) { m.Controls[9].CodeBook.clear(); }},
      {"Rozměr", [](TDbMask& m) { m.Width = 5; }},
  };
  for (const TCase& c : cases) {
    TDbMask m = TreeMask();
    c.Spoil(m);
    TDbMask back = TreeMask();
    std::string error;
    EXPECT_FALSE(DbMaskFromXml(DbMaskToXml(m), back, error)) << c.What;
    EXPECT_NE(error.find(c.What), std::string::npos) << error;
    EXPECT_EQ(back, TDbMask());
  }
  for (const char* x : {"<?xml version=\"1.0\"?><jiny/>",
                        "<?xml version=\"1.0\"?><db-mask-file version=\"2\" width=\"50\" height=\"50\"/>",
                        "<?xml version=\"1.0\"?><db-mask-file width=\"50\" height=\"50\"><control kind=\"obraz\"/></db-mask-file>",
                        "<?xml version=\"1.0\"?><db-mask-file width=\"5x\" height=\"50\"/>",
                        "<?xml version=\"1.0\"?><db-mask-file width=\"50\" height=\"50\"><control kind=\"combo\" field=\"a\" "
                        "left=\"0\" top=\"0\" width=\"5\" height=\"5\" items=\"1=a=b\"/></db-mask-file>"}) {
    TDbMask back;
    std::string error;
    EXPECT_FALSE(DbMaskFromXml(x, back, error)) << x;
    EXPECT_FALSE(error.empty());
  }
}

class MaskControl : public printingtest::PrintingFixture {
protected:
  void SetUp() override {
    PrintingFixture::SetUp();
    Trees = Open("MaskTrees", MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                                             TjivField::Make("Name", "", jivAnsiString, 40, fmData, "Název"),
                                             TjivField::Make("Count", "", jivInt32, 0, fmData, "Počet kmenů"),
                                             TjivField::Make("Height", "", jivDouble, 0, fmData, "Výška"),
                                             TjivField::Make("Planted", "", jivDate, 0, fmData, "Vysazen"),
                                             TjivField::Make("State", "", jivInt32, 0, fmData, "Stav"),
                                             TjivField::Make("Protected", "", jivBoolean, 0, fmData, "Památný"),
                                             TjivField::Make("Note", "", jivAnsiText, 0, fmData, "Poznámka"),
                                             TjivField::Make("Firm", "", jivInt32, 0, fmData, "Udržovatel")}),
                  {TjivIndex::Make("Id", "Id", "Podle čísla", true, true, false, false)});
    ASSERT_TRUE(Trees);
  }
  void TearDown() override {
    Trees = nullptr;
    PrintingFixture::TearDown();
  }
  Ref<IjivTable> Trees;
};

TEST_F(MaskControl, ShowsAndEditsARecordWithEveryControlKind) {
  vizertest::TRec r(Trees);
  r.Set("Id", 7);
  r.Set("Name", "lípa");
  r.Set("Count", 2);
  r.Set("Height", 12.5);
  r.Set("Planted", TjivValue::FromDate(36526));  // 1.1.2000
  r.Set("State", 2);
  r.Set("Protected", true);
  r.Set("Note", "první řádek\ndruhý řádek");
  ASSERT_TRUE(Trees->RecordAdd(r.data()));

  TcrMaskWizard w;
  std::string error;
  ASSERT_TRUE(w.LoadMask(TreeMask(), Trees, error)) << error;
  w.show();
  ASSERT_EQ(w.ControlCount(), 10);
  w.ShowRecord(r.data());
  EXPECT_FALSE(w.Modified());
  auto* name = dynamic_cast<QLineEdit*>(w.Control(1));
  auto* count = dynamic_cast<QDoubleSpinBox*>(w.Control(2));
  auto* height = dynamic_cast<QDoubleSpinBox*>(w.Control(3));
  auto* planted = dynamic_cast<QDateEdit*>(w.Control(4));
  auto* state = dynamic_cast<QComboBox*>(w.Control(5));
  auto* prot = dynamic_cast<QCheckBox*>(w.Control(6));
  auto* note = dynamic_cast<QPlainTextEdit*>(w.Control(7));
  auto* id = dynamic_cast<QLineEdit*>(w.Control(8));
  ASSERT_TRUE(name && count && height && planted && state && prot && note && id);
  EXPECT_EQ(dynamic_cast<QLabel*>(w.Control(0))->text().toStdString(), "Název stromu");
  EXPECT_EQ(name->text().toStdString(), "lípa");
  EXPECT_EQ(name->maxLength(), 40);
  EXPECT_DOUBLE_EQ(count->value(), 2);
  EXPECT_DOUBLE_EQ(height->value(), 12.5);
  EXPECT_DOUBLE_EQ(height->maximum(), 60);
  EXPECT_EQ(planted->date(), QDate(2000, 1, 1));
  EXPECT_EQ(state->currentText().toStdString(), "poškozený; suchý");
  EXPECT_TRUE(prot->isChecked());
  EXPECT_EQ(note->toPlainText().toStdString(), "první řádek\ndruhý řádek");
  EXPECT_EQ(id->text().toStdString(), "7");
  EXPECT_TRUE(id->isReadOnly());

  // Edited by the user.
  name->selectAll();
  QTest::keyClicks(name, "javor");
  EXPECT_TRUE(w.Modified());
  count->setValue(3);
  height->setValue(70);  // held to the range
  planted->setDate(QDate(2024, 2, 29));
  state->setCurrentIndex(2);
  prot->click();
  note->setPlainText(QStringLiteral("ořez 2024"));
  vizertest::TRec edited(Trees);
  Trees->RecordCopy(r.data(), edited.data(), true);
  w.StoreRecord(edited.data());
  Trees->First();
  ASSERT_TRUE(Trees->RecordModify(edited.data(), true));

  vizertest::TRec back(Trees);
  Trees->First();
  ASSERT_TRUE(Trees->RecordRead(back.data(), true));
  EXPECT_EQ(back.Get("Name").AsString(), "javor");
  EXPECT_EQ(back.Get("Count").AsInteger(), 3);
  EXPECT_DOUBLE_EQ(back.Get("Height").AsDouble(), 60);
  EXPECT_DOUBLE_EQ(back.Get("Planted").AsDouble(), QDate(1899, 12, 30).daysTo(QDate(2024, 2, 29)));
  EXPECT_EQ(back.Get("State").AsInteger(), 3);
  EXPECT_FALSE(back.Get("Protected").AsBoolean());
  EXPECT_EQ(back.Get("Note").AsString(), "ořez 2024");
  EXPECT_EQ(back.Get("Id").AsInteger(), 7);
  // Shown again: what was stored.
  w.ShowRecord(back.data());
  EXPECT_EQ(state->currentText().toStdString(), "a=b \\ c");
  EXPECT_FALSE(prot->isChecked());
  Trees->RecordNullDynFields(back.data());
  Trees->RecordNullDynFields(edited.data());
  Trees->RecordNullDynFields(r.data());
}

TEST_F(MaskControl, ACompanyShowsItsNameFromTheOwnerAndStoresTheChosenNumber) {
  std::vector<std::string> asked;
  const auto names = [&asked](QWidget*, const std::string& Field, const std::string& Book, std::uint32_t Number) {
    asked.push_back(Field + " " + Book + " " + std::to_string(Number));
    if (Book == "Udržovatelé" && Number == 7) return TjivValue(std::string("Zahradnictví Šťovík"));
    if (Book == "Udržovatelé" && Number == 9) return TjivValue(std::string("Lípa s.r.o."));
    // Not known: unassigned, or null from an owner that says so.
    return Number == 8 ? TjivValue() : TjivValue(TVariant::Null());
  };
  struct TCase {
    const char* What;
    TjivValue Stored;
    const char* Shown;
  };
  const TCase cases[] = {
      {"a company the register holds", TjivValue(std::int32_t(7)), "Zahradnictví Šťovík"},
      {"a number it does not hold", TjivValue(std::int32_t(8)), "??? (8)"},
      {"an owner that answers null", TjivValue(std::int32_t(11)), "??? (11)"},
      {"a negative number names no company", TjivValue(std::int32_t(-2)), "??? (-2)"},
      {"no company", TjivValue(std::int32_t(0)), ""},
      {"no value", TjivValue(), ""},
  };
  for (const TCase& c : cases) {
    vizertest::TRec r(Trees);
    r.Set("Id", 1);
    if (!c.Stored.IsNull()) r.Set("Firm", c.Stored);
    TcrMaskWizard w;
    w.SetOnGetCompanyFileValue(names);
    std::string error;
    ASSERT_TRUE(w.LoadMask(TreeMask(), Trees, error)) << error;
    asked.clear();
    w.ShowRecord(r.data());
    auto* name = w.Control(9)->findChild<QLineEdit*>("CompanyName");
    ASSERT_TRUE(name) << c.What;
    EXPECT_EQ(name->text().toStdString(), c.Shown) << c.What;
    EXPECT_TRUE(name->isReadOnly());
    // Asked only for a number the register can hold, by the control's code book, for the name.
    const bool asks = !c.Stored.IsNull() && c.Stored.AsInt64() > 0;
    EXPECT_EQ(asked, asks ? std::vector<std::string>{"Name Udržovatelé " + std::to_string(c.Stored.AsInt64())}
                          : std::vector<std::string>{})
        << c.What;
    // Without the choice's event there is nothing to choose with.
    EXPECT_FALSE(w.Control(9)->findChild<QToolButton*>("CompanyChoose")) << c.What;
  }

  // Chosen through the owner: the new name shows and the number is what the record gets.
  vizertest::TRec r(Trees);
  r.Set("Id", 1);
  r.Set("Firm", 7);
  TcrMaskWizard w;
  w.SetOnGetCompanyFileValue(names);
  std::uint32_t offered = 0;
  bool choose = true;
  w.SetOnSelectCompanyFileId([&](QWidget*, const std::string& Book, std::uint32_t& Number) {
    offered = Number;
    if (!choose || Book != "Udržovatelé") return false;
    Number = 9;
    return true;
  });
  std::string error;
  ASSERT_TRUE(w.LoadMask(TreeMask(), Trees, error)) << error;
  w.show();
  w.ShowRecord(r.data());
  auto* button = w.Control(9)->findChild<QToolButton*>("CompanyChoose");
  auto* name = w.Control(9)->findChild<QLineEdit*>("CompanyName");
  ASSERT_TRUE(button && name);
  choose = false;
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(offered, 7u);
  EXPECT_FALSE(w.Modified());
  EXPECT_EQ(name->text().toStdString(), "Zahradnictví Šťovík");
  choose = true;
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(w.Modified());
  EXPECT_EQ(name->text().toStdString(), "Lípa s.r.o.");
  vizertest::TRec edited(Trees);
  Trees->RecordCopy(r.data(), edited.data(), true);
  w.StoreRecord(edited.data());
  EXPECT_EQ(edited.Get("Firm").AsInteger(), 9);

  // A read-only company control offers no choice and leaves the record's number.
  TDbMask ro = TreeMask();
  ro.Controls[9].ReadOnly = true;
  TcrMaskWizard v;
  v.SetOnSelectCompanyFileId([](QWidget*, const std::string&, std::uint32_t&) { return true; });
  ASSERT_TRUE(v.LoadMask(ro, Trees, error)) << error;
  v.ShowRecord(r.data());
  EXPECT_FALSE(v.Control(9)->findChild<QToolButton*>("CompanyChoose"));
  EXPECT_EQ(v.Control(9)->findChild<QLineEdit*>("CompanyName")->text().toStdString(), "??? (7)");
  vizertest::TRec kept(Trees);
  Trees->RecordCopy(r.data(), kept.data(), true);
  v.StoreRecord(kept.data());
  EXPECT_EQ(kept.Get("Firm").AsInteger(), 7);

  // A company control needs a whole number to hold the company's number.
  TDbMask onText = TreeMask();
  onText.Controls[9].Field = "Name";
  TcrMaskWizard t;
  EXPECT_FALSE(t.LoadMask(onText, Trees, error));
  EXPECT_NE(error.find("Name"), std::string::npos) << error;
  Trees->RecordNullDynFields(edited.data());
  Trees->RecordNullDynFields(kept.data());
  Trees->RecordNullDynFields(r.data());
}

TEST(MaskCodeList, OnlyOneSelectBlockIsAccepted) {
  struct TCase {
    const char* Sql;
    bool Ok;
  };
  const TCase cases[] = {
      {"SELECT Code, Caption FROM MaskStates ORDER BY Caption", true},
      {"select distinct Code from MaskStates where Code > 1;", true},
      {"  SELECT Code FROM MaskStates  ", true},
      {"DELETE FROM MaskStates", false},
      {"SELECT Code FROM MaskStates; DELETE FROM MaskStates", false},
      {"SELECT Code FROM MaskStates;;", false},
      {"SELECT Code FROM MaskStates UNION SELECT Code FROM MaskStates", false},
      {"UPDATE MaskStates SET Caption = 'SELECT'", false},
      {"SELECT Code INTO Kopie FROM MaskStates", false},  // makes a table
      {"SELECT Code FROM MaskStates WHERE Caption = 'into'", true},
      {"SELECTION", false},
      {"", false},
  };
  for (const TCase& c : cases) {
    std::string error;
    EXPECT_EQ(IsMaskCodeListSql(c.Sql, error), c.Ok) << c.Sql << ": " << error;
    EXPECT_EQ(error.empty(), c.Ok) << c.Sql;
  }
}

TEST_F(MaskControl, AComboReadsItsCodeListByItsStatement) {
  Ref<IjivTable> states = Open("MaskStates", MakeJivFields({TjivField::Make("Code", "", jivInt32, 0, fmData, "Kód"),
                                                            TjivField::Make("Caption", "", jivAnsiString, 30, fmData, "Stav")}));
  ASSERT_TRUE(states);
  const char* captions[] = {"zdravý", "poškozený", "suchý"};
  for (int i = 0; i < 3; ++i) {
    vizertest::TRec s(states);
    s.Set("Code", i + 1);
    s.Set("Caption", captions[i]);
    ASSERT_TRUE(states->RecordAdd(s.data()));
  }
  states = nullptr;
  std::vector<std::pair<std::string, std::string>> items;
  std::string error;
  ASSERT_TRUE(ExpandMaskCodeListSql(Trees->GetDatabase(), "SELECT Code, Caption FROM MaskStates ORDER BY Code DESC",
                                    items, error))
      << error;
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"3", "suchý"}, {"2", "poškozený"}, {"1", "zdravý"}}));
  // A second statement never reaches the database: the table is still whole.
  EXPECT_FALSE(ExpandMaskCodeListSql(Trees->GetDatabase(), "SELECT Code FROM MaskStates; DELETE FROM MaskStates", items,
                                     error));
  EXPECT_TRUE(items.empty());
  ASSERT_TRUE(ExpandMaskCodeListSql(Trees->GetDatabase(), "SELECT Code FROM MaskStates", items, error)) << error;
  EXPECT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].first, items[0].second);

  TDbMask m;
  TMaskControl combo;
  combo.Kind = mckCombo;
  combo.Field = "State";
  combo.Sql = "SELECT Code, Caption FROM MaskStates ORDER BY Code";
  m.Controls = {combo};
  TDbMask back;
  ASSERT_TRUE(DbMaskFromXml(DbMaskToXml(m), back, error)) << error;
  EXPECT_EQ(back, m);
  TcrMaskWizard w;
  ASSERT_TRUE(w.LoadMask(back, Trees, error)) << error;
  vizertest::TRec r(Trees);
  r.Set("State", 3);
  w.ShowRecord(r.data());
  auto* box = dynamic_cast<QComboBox*>(w.Control(0));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->count(), 3);
  EXPECT_EQ(box->currentText().toStdString(), "suchý");
  // A refused statement refuses the mask with the reason.
  m.Controls[0].Sql = "DELETE FROM MaskStates";
  EXPECT_FALSE(w.LoadMask(m, Trees, error));
  EXPECT_NE(error.find("jeden příkaz SELECT"), std::string::npos) << error;
}

TEST_F(MaskControl, RefusesFieldsItCannotShow) {
  struct TCase {
    TMaskControlKind Kind;
    const char* Field;
    const char* Error;
  };
  const TCase cases[] = {{mckCheck, "Name", "nelze zobrazit prvkem check"},
                         {mckNumber, "Name", "nelze zobrazit prvkem number"},
                         {mckDate, "Count", "nelze zobrazit prvkem date"},
                         {mckEdit, "Chybí", "v tabulce není"}};
  for (const TCase& c : cases) {
    TDbMask m;
    TMaskControl x;
    x.Kind = c.Kind;
    x.Field = c.Field;
    m.Controls = {x};
    TcrMaskWizard w;
    std::string error;
    EXPECT_FALSE(w.LoadMask(m, Trees, error)) << c.Field;
    EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    EXPECT_EQ(w.ControlCount(), 0);
  }
}

}  // namespace
}  // namespace korvi
