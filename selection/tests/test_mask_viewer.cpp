// The database mask viewer: which sources are queries, the object's identity in the query and in
// the mask's code lists, queries other than one SELECT refused, the default mask of a source's
// fields, the record of the object shown, and the edit mode's write (a failed one keeps the form
// open).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "dbaccess/tables/S_Template.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "objects/T_GrfObject.h"
#include "printing/C_MaskWizard.h"
#include "rtl/Format.h"
#include "selection/Dlg_MaskViewer.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace maskviewertest {

const TjivFields ExtFields = {
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh objektu"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("Pasport", "", jivAnsiString, 30, fmData, "Pasport"),
    TjivField::Make("Prace", "", jivInt32, 0, fmData, "Práce"),
};

TEST(MaskViewerSource, QueriesAreTextsWithSelectAndFromAndOnlyOneSelectIsRun) {
  struct TCase {
    const char* Text;
    bool Query;
  };
  for (const TCase& c : std::vector<TCase>{{"select * from \"Pasport\"", true},
                                           {"Pasport", false},
                                           {"FROM_Tabulka", false},
                                           {"UPDATE x SET a = (SELECT 1 FROM y)", true}}) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(IsMaskViewerQuery(c.Text), c.Query);
  }
  const TGrfIdt idt = TGrfIdt::Make(1, 12, 3, 4567);
  EXPECT_EQ(ExpandMaskViewerQuery(
                "SELECT * FROM \"Pasport\" WHERE Kind = %KIND% AND Level = %LEVEL% AND Specif = %specif% AND Number = %NUMBER%",
                idt),
            "SELECT * FROM \"Pasport\" WHERE Kind = 1 AND Level = 12 AND Specif = 3 AND Number = 4567");
  for (const char* refused : {"UPDATE x SET a = (SELECT 1 FROM y)", "SELECT * FROM x; DELETE FROM x",
                              "SELECT * INTO y FROM x"}) {
    SCOPED_TRACE(refused);
    try {
      ExpandMaskViewerQuery(refused, idt);
      ADD_FAILURE() << "run";
    } catch (const EMsg& e) {
      const std::string first = std::string(refused).substr(0, std::string(refused).find(' '));
      EXPECT_EQ(e.Msg(), "<B>Nepovolený příkaz v SQL dotazu!</B><BR>Příkaz: <I>" + first + "</I>");
    }
  }
  TDbMask mask;
  TMaskControl combo;
  combo.Kind = mckCombo;
  combo.Field = "Prace";
  combo.Sql = "SELECT Id, Cinnost FROM \"Udrzba\" WHERE Strom = %NUMBER% AND Vrstva = %LEVEL%";
  mask.Controls.push_back(combo);
  EXPECT_EQ(MaskForObject(mask, idt).Controls[0].Sql,
            "SELECT Id, Cinnost FROM \"Udrzba\" WHERE Strom = 4567 AND Vrstva = 12");
}

TEST(MaskViewerSource, TheDefaultMaskHasALabelAndAControlPerDataField) {
  TjivFields fields = ExtFields;
  fields.push_back(TjivField::Make("Foto", "", jivBlob, 0, fmData, ""));
  fields.push_back(TjivField::Make("Vypocet", "", jivInt32, 0, fmCalculated, ""));
  fields.push_back(TjivField::Make("Datum", "", jivDate, 0, fmData, ""));
  const TDbMask m = DefaultDbMask(fields);
  std::string error;
  EXPECT_TRUE(CheckDbMask(m, error)) << error;
  std::vector<std::string> shown;
  for (const TMaskControl& c : m.Controls)
    if (c.Kind != mckLabel) shown.push_back(c.Field + ":" + MaskControlKey(c.Kind));
  EXPECT_EQ(shown, (std::vector<std::string>{"Kind:number", "Level:number", "Specif:number", "Number:number",
                                             "Pasport:edit", "Prace:number", "Datum:date"}));
}

class MaskViewer : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Store = MakeRef<TTemplate>();
    Store->Activate();
    Registry->SetTemplate(Store);
    ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "Pasport", "", ExtFields,
                                 {TjivIndex{"Idt", "Kind;Level;Specif;Number", "Objekt", true, true}}, TjivTableInfo{},
                                 true, ""))
        << Mgr->LastErrorStr();
    ASSERT_TRUE(Mgr->TableCreate("eng", "DATA", "Udrzba", "",
                                 {TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                  TjivField::Make("Strom", "", jivInt32, 0, fmData, ""),
                                  TjivField::Make("Cinnost", "", jivAnsiString, 20, fmData, "")},
                                 {TjivIndex{"Id", "Id", "", true, true}}, TjivTableInfo{}, true, ""))
        << Mgr->LastErrorStr();
    for (int n = 1; n <= 5; ++n) Run(Format("INSERT INTO \"Pasport\" VALUES(1, 2, 0, %d, 'P-%d', %d)", n, n, 10 + n));
    for (int id = 1; id <= 9; ++id)
      Run(Format("INSERT INTO \"Udrzba\" VALUES(%d, %d, 'práce %d')", 10 + id, 1 + id % 3, id));
  }
  void TearDown() override {
    Registry->SetTemplate(nullptr);
    Store = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  void Run(const std::string& Sql) {
    Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", Sql, 60000);
    ASSERT_TRUE(Mgr->LastError() == jivNone) << Sql << ": " << Mgr->LastErrorStr();
    if (q) q->Close();
  }
  QLineEdit* EditOf(TfrmMaskViewer& V, const std::string& Field) {
    for (int i = 0; i < V.MaskWizard()->ControlCount(); ++i)
      if (V.MaskWizard()->Mask().Controls[static_cast<std::size_t>(i)].Field == Field)
        return qobject_cast<QLineEdit*>(V.MaskWizard()->Control(i));
    return nullptr;
  }
  Ref<TTemplate> Store;
};

TEST_F(MaskViewer, ShowsTheObjectsRecordThroughItsDesignedMaskWithTheCodeListOfTheObject) {
  TDbMask mask;
  mask.Width = 300;
  mask.Height = 100;
  TMaskControl edit;
  edit.Kind = mckEdit;
  edit.Field = "Pasport";
  edit.Left = 8;
  edit.Top = 8;
  TMaskControl combo;
  combo.Kind = mckCombo;
  combo.Field = "Prace";
  combo.Left = 8;
  combo.Top = 40;
  combo.Sql = "SELECT Id, Cinnost FROM \"Udrzba\" WHERE Strom = %NUMBER%";
  mask.Controls = {edit, combo};
  ASSERT_TRUE(Store->Write(tmDbMask, "SGF", tacCommon, "pasport", DbMaskToXml(mask), false));
  for (TViewerMode mode : {vmView, vmEdit}) {
    TfrmMaskViewer v(nullptr, "eng", "DATA", "Pasport", "", TGrfIdt::Make(1, 2, 0, 3));
    v.Prepare("pasport", mode);
    EXPECT_TRUE(v.RecordFound());
    EXPECT_EQ(v.windowTitle().toStdString(),
              TGrfIdt::Make(1, 2, 0, 3).ToString() +
                  (mode == vmView ? " .. Prohlížení databáze objektu " : " .. Editace databáze objektu "));
    EXPECT_EQ(v.CloseButton()->isVisibleTo(&v), mode == vmView);
    EXPECT_EQ(v.OkButton()->isVisibleTo(&v), mode == vmEdit);
    ASSERT_EQ(v.MaskWizard()->ControlCount(), 2);
    ASSERT_TRUE(EditOf(v, "Pasport"));
    EXPECT_EQ(EditOf(v, "Pasport")->text().toStdString(), "P-3");
    auto* c = qobject_cast<QComboBox*>(v.MaskWizard()->Control(1));
    ASSERT_TRUE(c);
    // The works of tree 3 (Strom = 3: ids 12, 15, 18).
    std::vector<std::string> items;
    for (int i = 0; i < c->count(); ++i) items.push_back(c->itemText(i).toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"práce 2", "práce 5", "práce 8"}));
  }
  // A mask the store does not have: the source's own fields.
  TfrmMaskViewer other(nullptr, "eng", "DATA", "Pasport", "", TGrfIdt::Make(1, 2, 0, 4));
  other.Prepare("neni", vmView);
  ASSERT_TRUE(EditOf(other, "Pasport"));
  EXPECT_EQ(EditOf(other, "Pasport")->text().toStdString(), "P-4");
  EXPECT_EQ(other.MaskWizard()->ControlCount(), 12);
}

TEST_F(MaskViewer, TheEditModeWritesTheRecordAndAFailedWriteKeepsTheFormOpen) {
  {
    TfrmMaskViewer v(nullptr, "eng", "DATA", "Pasport", "", TGrfIdt::Make(1, 2, 0, 2));
    v.Prepare("", vmEdit);
    QLineEdit* e = EditOf(v, "Pasport");
    ASSERT_TRUE(e);
    e->setText("P-2 opraveno");
    EXPECT_TRUE(v.SaveRecord());
  }
  Ref<IjivQuery> q = Mgr->ExecQuery("eng", "DATA", "", "SELECT Pasport FROM \"Pasport\" WHERE Number = 2", 60000);
  ASSERT_TRUE(q);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(q->GetRecordSize()), 0);
  q->First();
  ASSERT_TRUE(q->RecordRead(rec.data(), false));
  EXPECT_EQ(q->GetValueAsString(rec.data(), 0), "P-2 opraveno");
  q->RecordNull(rec.data());
  q->Close();

  // The object has no record: nothing is written and OK leaves the form open.
  TfrmMaskViewer v(nullptr, "eng", "DATA", "Pasport", "", TGrfIdt::Make(1, 2, 0, 99));
  v.Prepare("", vmEdit);
  EXPECT_FALSE(v.RecordFound());
  EXPECT_FALSE(v.SaveRecord());
  v.OkClick();
  EXPECT_NE(v.ModalResult(), mrOk);

  // A query has nothing to write back into.
  TfrmMaskViewer query(nullptr, "eng", "DATA", "SELECT * FROM \"Pasport\" WHERE Number = %NUMBER%", "",
                       TGrfIdt::Make(1, 2, 0, 5));
  query.Prepare("", vmEdit);
  EXPECT_TRUE(query.RecordFound());
  EXPECT_EQ(query.TableName(), "");
  EXPECT_FALSE(query.SaveRecord());
}

TEST_F(MaskViewer, SourcesThatDoNotOpenAreUserMessages) {
  struct TCase {
    const char* Session;
    const char* Database;
    const char* Table;
    const char* Begins;
  };
  for (const TCase& c : std::vector<TCase>{{"nic", "DATA", "Pasport", "Session <I>nic</I> neexistuje."},
                                           {"eng", "NIC", "Pasport", "Databáze <I>NIC</I> neexistuje."},
                                           {"eng", "DATA", "Chybi", "<B>Nepodařilo se otevřít databázový soubor ...</B>"},
                                           {"eng", "DATA", "SELECT * FROM \"Chybi\"", "<B>Chyba při vykonávání SQL dotazu</B>"}}) {
    SCOPED_TRACE(c.Table);
    try {
      TfrmMaskViewer v(nullptr, c.Session, c.Database, c.Table, "", TGrfIdt::Make(1, 2, 0, 1));
      ADD_FAILURE() << "opened";
    } catch (const EMsg& e) {
      EXPECT_EQ(e.Msg().rfind(c.Begins, 0), 0u) << e.Msg();
    }
  }
  EXPECT_FALSE(TfrmMaskViewer::Execute("", "eng", "NIC", "Pasport", "", TGrfIdt::Make(1, 2, 0, 1), nullptr, vmView,
                                       nullptr));
}

}  // namespace maskviewertest
}  // namespace korvi
