// The area dialog's checks before it gives its record back: number, name and firm required, a
// new area's number and a changed name free in the table, an unchanged name never checked; and
// the numbers it proposes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "greenery/maintenance/F_UdrzbaDlg.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"

namespace korvi::udrzbatest {
namespace {

class TTestAreaDlg : public TUdrzbaDlg {
public:
  std::vector<std::string> Warnings;
  std::int32_t Picked = 0;

protected:
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
  bool PickFirm(std::int32_t& Firm) override {
    if (Picked == 0) return false;
    Firm = Picked;
    return true;
  }
  bool FirmName(std::int32_t Firm, std::string& Name) override {
    if (Firm != 3) return false;
    Name = "Zahradnictví Lípa";
    return true;
  }
};

class AreaDialog : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    TJivError error;
    Areas = TUdrzbaFile::Open(TjivTableOpenOptions{ooCanCreate, ooTestVersion, ooTestRecordSize}, "Udrzba", "", error);
    ASSERT_TRUE(Areas) << JivErrorText(error);
    for (const auto& [id, name] : {std::pair{1, "Park"}, std::pair{2, "Sad"}, std::pair{4, "Alej"}}) {
      TUdrzbaRec r;
      r.Id = id;
      r.Nazev = name;
      r.Firm = 3;
      ASSERT_TRUE(Areas->AddRec(r));
    }
  }
  void TearDown() override {
    Areas->Close();
    Areas = nullptr;
    MaintenanceFixture::TearDown();
  }
  Ref<IUdrzbaFile> Areas;
};

TEST_F(AreaDialog, TheRecordIsCheckedBeforeItIsGivenBack) {
  const struct {
    const char* What;
    int Action;
    std::int32_t StoredId;  // the record the dialog opens (0: a new one)
    std::string Id, Name;
    std::int32_t Firm;
    std::string Refusal;  // empty: accepted
  } cases[] = {
      {"no number", TUdrzbaDlg::uaNew, 0, "0", "Louka", 3, "Identifikátor musí být zadán!"},
      {"no name", TUdrzbaDlg::uaNew, 0, "5", "  ", 3, "Název musí být zadán !"},
      {"no firm", TUdrzbaDlg::uaNew, 0, "5", "Louka", 0, "Není vybrána firma!"},
      {"a number taken", TUdrzbaDlg::uaNew, 0, "2", "Louka", 3,
       "Oblast údržby se zadaným identifikátorem již existuje !\rZměňte identifikátor !"},
      {"a name taken, in another case", TUdrzbaDlg::uaNew, 0, "5", "SAD", 3,
       "Oblast údržby se zadaným názvem již existuje !"},
      {"a new area", TUdrzbaDlg::uaNew, 0, "5", "Louka", 3, ""},
      {"an edit keeping its name", TUdrzbaDlg::uaEdit, 2, "2", "Sad", 3, ""},
      {"an edit taking another's name", TUdrzbaDlg::uaEdit, 2, "2", "Park", 3,
       "Oblast údržby se zadaným názvem již existuje !"},
      {"an edit to a free name", TUdrzbaDlg::uaEdit, 2, "2", "Sad u řeky", 3, ""},
  };
  for (const auto& c : cases) {
    TUdrzbaRec rec;
    if (c.StoredId != 0) {
      ASSERT_TRUE(Areas->ReadRec(c.StoredId, rec, false));
    }
    TTestAreaDlg dlg;
    dlg.Setup(rec, "Udrzba", "", c.Action);
    if (c.Action == TUdrzbaDlg::uaNew) dlg.CisloEdi()->setText(QString::fromStdString(c.Id));
    dlg.NazevEdi()->setText(QString::fromStdString(c.Name));
    dlg.Picked = c.Firm;
    dlg.cbIdentFirmyButtonClick();
    dlg.memComment()->setPlainText("Sečení dvakrát ročně");
    EXPECT_EQ(dlg.OKBtnClick(), c.Refusal.empty()) << c.What;
    EXPECT_EQ(dlg.Warnings, c.Refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Refusal})
        << c.What;
    if (c.Refusal.empty()) {
      EXPECT_EQ(dlg.Record().Id, std::stoi(c.Id)) << c.What;
      EXPECT_EQ(dlg.Record().Nazev, c.Name) << c.What;
      EXPECT_EQ(dlg.Record().Firm, 3) << c.What;
      EXPECT_EQ(dlg.Record().Comment, "Sečení dvakrát ročně") << c.What;
    }
  }
}

TEST_F(AreaDialog, ModesShowWhatMayBeChanged) {
  TUdrzbaRec rec;
  ASSERT_TRUE(Areas->ReadRec(1, rec, false));
  const struct {
    int Action;
    const char* Title;
    bool NumberEditable, NameEditable, NumberButtons, Ok;
  } modes[] = {{TUdrzbaDlg::uaNew, "Záznam oblasti údržby - zakládání", true, true, true, true},
               {TUdrzbaDlg::uaEdit, "Záznam oblasti údržby - editace", false, true, false, true},
               {TUdrzbaDlg::uaView, "Záznam oblasti údržby - prohlížení", false, false, false, false}};
  for (const auto& m : modes) {
    TTestAreaDlg dlg;
    dlg.Setup(rec, "Udrzba", "", m.Action);
    EXPECT_EQ(dlg.windowTitle().toStdString(), m.Title);
    EXPECT_EQ(!dlg.CisloEdi()->isReadOnly(), m.NumberEditable) << m.Title;
    EXPECT_EQ(!dlg.NazevEdi()->isReadOnly(), m.NameEditable) << m.Title;
    EXPECT_EQ(!dlg.LastNumBtn()->isHidden(), m.NumberButtons) << m.Title;
    EXPECT_EQ(!dlg.OKBtn()->isHidden(), m.Ok) << m.Title;
    EXPECT_EQ(dlg.cbIdentFirmy()->text().toStdString(), "3");
    EXPECT_EQ(dlg.edNazevFirmy()->text().toStdString(), "Zahradnictví Lípa");
  }
  // A firm the register does not hold shows its number and question marks.
  rec.Firm = 8;
  TTestAreaDlg dlg;
  dlg.Setup(rec, "Udrzba", "", TUdrzbaDlg::uaView);
  EXPECT_EQ(dlg.cbIdentFirmy()->text().toStdString(), "8");
  EXPECT_EQ(dlg.edNazevFirmy()->text().toStdString(), "????");
  EXPECT_EQ(dlg.CancelBtn()->text().toStdString(), "Zavřít");
}

TEST_F(AreaDialog, NumbersAreProposedFromTheTable) {
  TTestAreaDlg dlg;
  dlg.Setup(TUdrzbaRec{}, "Udrzba", "", TUdrzbaDlg::uaNew);
  dlg.LastNumBtnClick();
  EXPECT_EQ(dlg.CisloEdi()->text().toStdString(), "5");
  dlg.CisloEdi()->setText("2");
  dlg.FirstFreeNumBtnClick();
  EXPECT_EQ(dlg.CisloEdi()->text().toStdString(), "3");
  dlg.UniqNumBtnClick();
  const long random = std::stol(dlg.CisloEdi()->text().toStdString());
  EXPECT_GE(random, 1);
  EXPECT_LE(random, 2147483647L);
}

}  // namespace
}  // namespace korvi::udrzbatest
