// The street network's identification page over the register's layer on the engine: the sheets of
// a lap, a street and a crossing with the register's texts, the selection toggled and back, the
// commands by rights and modules, the table's comment line, and the certificate dialog's modes,
// checks and record.
#include <gtest/gtest.h>

#include <QComboBox>

#include <set>
#include <tuple>

#include "layers/network/Ed_Certificate.h"
#include "layers/network/Fr_StnIdent.h"
#include "layers/network/S_LayerStnRegister.h"
#include "layers/network/tests/StnTestKit.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "rtl/DateTime.h"

namespace korvi::stntest {
namespace {

class StnPanel : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    Layer = MakeRef<TLayerStnRegister>();
    Layer->SetDatabaseName("DATA");
    Reg->LayerMgr->Layers[ltStn] = Layer;
    TStreetLapRec lap;
    lap.Idt = TGrfIdt::Make(2, 1, 0, 1011);
    lap.StreetNumber = 1;
    lap.StreetLap = {10, 11};
    lap.FunctionalClass = 2;
    ASSERT_TRUE(Layer->StreetLapFile(false)->AddStreetlap(lap, false));
    TStreetLapRec orphan = lap;  // a lap of no street
    orphan.StreetNumber = 0;
    orphan.StreetLap = {11, 12};
    orphan.Idt = TGrfIdt::Make(2, 1, 0, 1112);
    ASSERT_TRUE(Layer->StreetLapFile(false)->AddStreetlap(orphan, false));
    for (const auto& [n, name, main, second, type] :
         std::initializer_list<std::tuple<int, const char*, int, int, int>>{{10, "U kašny", 1, 2, 0}, {11, "", 1, 2, 1}}) {
      TCrossingRec c;
      c.CrossingNumber = n;
      c.Idt = TGrfIdt::Make(1, 3, 0, n);
      c.Name = name;
      c.MainStreetNumber = main;
      c.SecondStreetNumber = second;
      c.CrossingType = std::uint8_t(type);
      ASSERT_TRUE(Layer->CrossingFile(false)->AddCrossing(c, false));
    }
    for (const auto& [n, name] : std::initializer_list<std::pair<int, const char*>>{{1, "Hlavní"}, {2, "Polní"}}) {
      TStreetRec s;
      s.StreetNumber = n;
      s.Name = name;
      ASSERT_TRUE(Layer->StreetFile(false)->AddStreet(s, false));
    }
    SysAdmin->RightsMgr->AllowAll = true;
    Frame = std::make_unique<TStnIdentFrame>();
  }
  void TearDown() override {
    Frame.reset();
    Layer->Close();
    Layer = nullptr;
    StnFixture::TearDown();
  }
  static Ref<TObjLine> LapObject(const char* C1, const char* C2, const char* Class) {
    auto line = MakeRef<TObjLine>();
    line->SetIdt(TGrfIdt::Make(2, 1, 0, 1011));
    line->SetElements(TLines{{TMapCoordF{0, 0}, TMapCoordF{0, 30.4}, TMapCoordF{40, 30.4}}});
    line->SetGid(777);
    line->AppDataAdd(std::string("Crossing1=") + C1);
    line->AppDataAdd(std::string("Crossing2=") + C2);
    line->AppDataAdd(std::string("CommunicationClass=") + Class);
    line->AppDataAdd("CommunicationNumber=II/101");
    return line;
  }
  static Ref<TObjPoint> CrossingObject(std::int32_t Number) {
    auto p = MakeRef<TObjPoint>();
    p->SetIdt(TGrfIdt::Make(1, 3, 0, Number));
    p->AppDataAdd("CrossingNumber=" + std::to_string(Number));
    return p;
  }
  std::string Text(QLineEdit* E) { return E->text().toStdString(); }
  std::string Head() { return Frame->HeadPnl->text().toStdString(); }

  Ref<TLayerStnRegister> Layer;
  std::unique_ptr<TStnIdentFrame> Frame;
};

TEST_F(StnPanel, ALapShowsItsRecordAndTheRegistersTexts) {
  Frame->Update(LapObject("10", "11", "4"));
  EXPECT_EQ(Head(), "Úsek uliční sítě");
  EXPECT_EQ(Frame->PageControl->currentWidget(), Frame->StreetLapSht);
  EXPECT_EQ(Text(Frame->StreetLapNameEdi), "Hlavní (U kašny - Polní)") << "the second crossing is named by its other street";
  EXPECT_EQ(Text(Frame->Crossing1Edi), "10");
  EXPECT_EQ(Text(Frame->Crossing2Edi), "11");
  EXPECT_EQ(Text(Frame->GidEdi), "777");
  EXPECT_EQ(Text(Frame->CategoryEdi), "Silnice");
  EXPECT_EQ(Text(Frame->CommunicationClassEdi), CommunicationClassNames[4]);
  EXPECT_EQ(Text(Frame->CommunicationNumberEdi), "II/101");
  EXPECT_EQ(Text(Frame->FunctionalClassEdi), FunctionalClassNames[2]);
  EXPECT_EQ(Text(Frame->LengthEdi), "70") << "30.4 + 40 m rounded";
  EXPECT_EQ(Frame->Lap().Crossing1, 10);
  // The register alone has no lap editor: its commands are not offered.
  EXPECT_FALSE(Frame->ShowBtn->isVisible() || Frame->EditBtn->isVisible());
}

TEST_F(StnPanel, TheCategoryOfEveryClassAndAnUnknownOne) {
  const std::pair<int, const char*> cases[] = {{0, "Nezařazeno"}, {1, "Dálnice"}, {2, "Dálnice"}, {3, "Silnice"},
                                               {5, "Silnice"}, {6, "Místní komunikace"}, {9, "Místní komunikace"},
                                               {10, "Účelová komunikace"}, {12, "Účelová komunikace"},
                                               {13, "Místní komunikace"}, {14, "14"}, {-1, "-1"}};
  for (const auto& [cls, text] : cases) EXPECT_EQ(StnShowCategory(cls), text) << cls;
}

TEST_F(StnPanel, ApplicationDataThatIsNoNumberIsAnError) {
  EXPECT_THROW(Frame->Update(LapObject("10", "x", "4")), EConvertError);
  auto p = MakeRef<TObjPoint>();
  p->SetIdt(TGrfIdt::Make(1, 3, 0, 10));
  EXPECT_THROW(Frame->Update(p), EConvertError) << "a crossing without its number";
}

TEST_F(StnPanel, SelectingTwiceReturnsTheSelectionAndTheButton) {
  const struct {
    Ref<IMapObject> Obj;
    std::function<bool()> Selected;
  } cases[] = {
      {LapObject("10", "11", "4"), [&] { return Layer->StreetLapIsSelected({10, 11}); }},
      {CrossingObject(11), [&] { return Layer->CrossingIsSelected(11); }},
  };
  for (const auto& c : cases) {
    Frame->Update(c.Obj);
    ASSERT_TRUE(Frame->SelectBtn->isVisible());
    EXPECT_FALSE(Frame->SelectBtn->isChecked());
    Frame->SelectBtn->trigger();
    EXPECT_TRUE(c.Selected());
    EXPECT_TRUE(Frame->SelectBtn->isChecked());
    Frame->Update(c.Obj);
    EXPECT_TRUE(Frame->SelectBtn->isChecked()) << "the page reads the selection back";
    Frame->SelectBtn->trigger();
    EXPECT_FALSE(c.Selected());
    EXPECT_FALSE(Frame->SelectBtn->isChecked());
  }
  // The selection's table holds the lap's record as stored.
  Frame->Update(LapObject("10", "11", "4"));
  Frame->SelectBtn->trigger();
  TStreetLapRec rec;
  ASSERT_TRUE(Layer->SelectStreetLapFile(false)->ReadStreetlap({10, 11}, rec));
  EXPECT_EQ(rec.StreetNumber, 1);
  EXPECT_EQ(rec.FunctionalClass, 2);
}

TEST_F(StnPanel, ACrossingShowsItsTypeAndNames) {
  Frame->Update(CrossingObject(11));
  EXPECT_EQ(Head(), "Křižovatka uliční sítě");
  EXPECT_EQ(Frame->PageControl->currentWidget(), Frame->CrossingSht);
  EXPECT_EQ(Text(Frame->TypEdi), CrossingTypeNames[1]);
  EXPECT_EQ(Text(Frame->CrossingNameEdi), "Hlavní - Polní");
  EXPECT_EQ(Text(Frame->CrossingNumberEdi), "11");
  EXPECT_EQ(Frame->Lap().Crossing1, 0);
  EXPECT_EQ(Frame->Lap().Crossing2, 11);
  EXPECT_FALSE(Frame->DocStreetBtn->isVisible());
}

TEST_F(StnPanel, TheCommandsFollowRightsAndModules) {
  // Table: the rights granted, the modules off; which commands are visible on a crossing.
  const struct {
    std::set<std::string> Rights;
    std::set<int> Off;
    bool Show, Edit, DocsShow, DocsEdit;
  } cases[] = {
      {{"Tools\\Stn\\ShowCrossing", "Tools\\Stn\\EditCrossing", "Tools\\Stn\\DocumentsShow", "Tools\\Stn\\DocumentsEdit"},
       {}, true, true, true, true},
      {{"Tools\\Stn\\ShowCrossing", "Tools\\Stn\\EditCrossing", "Tools\\Stn\\DocumentsShow", "Tools\\Stn\\DocumentsEdit"},
       {28}, true, false, true, false},
      {{"Tools\\Stn\\ShowCrossing", "Tools\\Stn\\EditCrossing", "Tools\\Stn\\DocumentsShow", "Tools\\Stn\\DocumentsEdit"},
       {3}, true, true, false, false},
      {{"Tools\\Stn\\ShowCrossing"}, {}, true, false, false, false},
      {{}, {}, false, false, false, false},
  };
  SysAdmin->RightsMgr->AllowAll = false;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SysAdmin->RightsMgr->Granted.clear();
    for (const std::string& r : cases[i].Rights) SysAdmin->RightsMgr->Granted[r] = true;
    Asc->DisabledModules.clear();
    for (int m : cases[i].Off) Asc->DisabledModules[m] = true;
    Frame->Update(CrossingObject(10));
    EXPECT_EQ(Frame->ShowBtn->isVisible(), cases[i].Show) << i;
    EXPECT_EQ(Frame->EditBtn->isVisible(), cases[i].Edit) << i;
    EXPECT_EQ(Frame->DocumentsShowBtn->isVisible(), cases[i].DocsShow) << i;
    EXPECT_EQ(Frame->DocumentsEditBtn->isVisible(), cases[i].DocsEdit) << i;
    // Without identification as the first mode nothing may be edited from the page.
    EXPECT_FALSE(Frame->EditBtn->isEnabled()) << i;
    EXPECT_FALSE(Frame->DocumentsEditBtn->isEnabled()) << i;
    // No link table yet: the documents cannot be shown.
    EXPECT_FALSE(Frame->DocumentsShowBtn->isEnabled()) << i;
  }
  // A lap of no street offers its street's documents disabled.
  SysAdmin->RightsMgr->AllowAll = true;
  Asc->DisabledModules.clear();
  Frame->Update(LapObject("11", "12", "0"));
  EXPECT_TRUE(Frame->DocStreetBtn->isVisible());
  EXPECT_FALSE(Frame->DocStreetBtn->isEnabled());
}

TEST_F(StnPanel, TheLapTablesCommentShowsItsLine) {
  Frame->Update(LapObject("10", "11", "4"));
  const std::string comment = Layer->StreetLapFile(false)->FetchTableInfo().Comment;
  EXPECT_EQ(Frame->edtInfo->isVisibleTo(Frame.get()), !comment.empty());
  EXPECT_EQ(Frame->lblInfo->isVisibleTo(Frame.get()), !comment.empty());
  EXPECT_EQ(Text(Frame->edtInfo), comment);
}

TEST_F(StnPanel, AStreetShowsItsLengthsFromTheLayer) {
  auto line = MakeRef<TObjLine>();
  line->SetIdt(TGrfIdt::Make(2, 2, 0, 1));
  line->SetLabelText(0, "Hlavní");
  Frame->Update(line);
  EXPECT_EQ(Head(), "Ulice");
  EXPECT_EQ(Frame->PageControl->currentWidget(), Frame->StreetSht);
  EXPECT_EQ(Text(Frame->StreetNameEdi), "Hlavní");
  EXPECT_EQ(Text(Frame->StreetNumberEdi), "1");
  Frame->SelectBtn->trigger();
  EXPECT_TRUE(Layer->StreetIsSelected(1));
  Frame->SelectBtn->trigger();
  EXPECT_FALSE(Layer->StreetIsSelected(1));
}

// --- the certificate dialog ---

class TCertificateProbe : public TfrmCertificate {
public:
  using TfrmCertificate::TfrmCertificate;
  std::vector<std::string> Warnings, Errors;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
};

class CertificateDialog : public StnPanel {
protected:
  void SetUp() override {
    StnPanel::SetUp();
    Stn->AuthorityLines = {"5=Magistrát", "7=Krajský úřad"};
    Stn->DivisionLines = {"1=Odbor dopravy"};
    // The certificates' lists are the layer's: the double's here, over the application's database.
    Reg->LayerMgr->Layers[ltStn] = Stn;
    TJivError error;
    Table = TCertificateFile::Open("DATA", "StreetNet_Cer", error);
    ASSERT_TRUE(Table) << JivErrorText(error);
    TCertificateRec r;
    r.CertificateType = ctDecree;
    r.Id = 1;
    r.ReferenceNumber = "12/2026";
    r.Authority = 7;
    r.Date = EncodeDate(2026, 3, 1);
    ASSERT_TRUE(Table->RecordWrite(r));
  }
  void TearDown() override {
    if (Table) Table->Close();
    Table = nullptr;
    StnPanel::TearDown();
  }
  Ref<ICertificateFile> Table;
};

TEST_F(CertificateDialog, CaptionsAndFieldsByMode) {
  TCertificateRec decree;
  decree.CertificateType = ctDecree;
  TCertificateRec approval;
  approval.CertificateType = ctApproval;
  const struct {
    TMaskActionType Mode;
    const TCertificateRec* Rec;
    const char* Caption;
    bool ReadOnly;
  } cases[] = {{matCreate, &decree, "Založení nového rozhodnutí", false},
               {matCreate, &approval, "Založení nové kolaudace", false},
               {matEdit, &approval, "Oprava údajů kolaudace", false},
               {matShow, &decree, "Zobrazení údajů rozhodnutí", true}};
  for (const auto& c : cases) {
    TCertificateProbe dlg(nullptr, c.Mode, *c.Rec);
    dlg.BeforeShowModal();
    EXPECT_EQ(dlg.windowTitle().toStdString(), c.Caption);
    EXPECT_EQ(dlg.edtReferenceNumber->isReadOnly(), c.ReadOnly) << c.Caption;
    EXPECT_EQ(dlg.sbtClose->isVisibleTo(&dlg), c.ReadOnly) << c.Caption;
    EXPECT_EQ(dlg.sbtOK->isVisibleTo(&dlg), !c.ReadOnly) << c.Caption;
    if (c.Mode == matCreate) {
      EXPECT_EQ(dlg.dedDate->text().toStdString(), DateToStr(Now())) << "a new certificate is dated today";
    }
  }
}

TEST_F(CertificateDialog, TheUpdateFieldsOnlyForARecordChangedLater) {
  TCertificateRec rec;
  rec.History.CreationTime = EncodeDate(2026, 1, 1);
  rec.History.UpdateTime = rec.History.CreationTime;
  TCertificateProbe same(nullptr, matEdit, rec);
  same.BeforeShowModal();
  EXPECT_TRUE(same.edtUpdateUserName->isHidden());
  rec.History.UpdateTime = EncodeDate(2026, 2, 1);
  TCertificateProbe later(nullptr, matShow, rec);
  later.BeforeShowModal();
  EXPECT_FALSE(later.edtUpdateUserName->isHidden());
  EXPECT_FALSE(later.dedUpdateTime->isHidden());
}

TEST_F(CertificateDialog, TheChecksBeforeClosing) {
  TCertificateRec stored;
  ASSERT_TRUE(Table->RecordRead(ctDecree, 1, stored));
  const struct {
    TMaskActionType Mode;
    std::uint8_t Type;
    const char* Reference;
    const char* Date;
    const char* Warning;  // empty: accepted
  } cases[] = {
      {matEdit, ctDecree, "", "1.3.2026", "Číslo jednací musí být vyplněno."},
      {matCreate, ctDecree, "12/2026", "1.3.2026",
       "Rozhodnutí se zadaným číslem jednacím již existuje.<BR>Zadejte prosím jiné číslo jednací."},
      {matCreate, ctApproval, "12/2026", "1.3.2026", ""},  // the same number under the other type
      {matEdit, ctDecree, "12/2026", "1.3.2026", ""},      // unchanged: not looked up
      {matEdit, ctDecree, "13/2026", "", "Datum vydání musí být vyplněn."},
      {matEdit, ctDecree, "13/2026", "31.2.2026", "Datum vydání je neplatný.<BR>Zadejte prosím datum znovu."},
  };
  for (const auto& c : cases) {
    TCertificateRec rec = stored;
    rec.CertificateType = c.Type;
    TCertificateProbe dlg(nullptr, c.Mode, rec);
    dlg.BeforeShowModal();
    dlg.edtReferenceNumber->setText(QString::fromUtf8(c.Reference));
    dlg.dedDate->setText(QString::fromUtf8(c.Date));
    const bool closes = dlg.FormCloseQuery();
    EXPECT_EQ(closes, std::string(c.Warning).empty()) << c.Reference << " " << c.Date;
    if (*c.Warning) {
      ASSERT_EQ(dlg.Warnings.size(), 1u);
      EXPECT_EQ(dlg.Warnings[0], c.Warning);
    } else {
      EXPECT_TRUE(dlg.Warnings.empty()) << dlg.Warnings.front();
    }
  }
}

TEST_F(CertificateDialog, OkTakesTheValuesAndStampsTheHistory) {
  TCertificateRec rec;
  ASSERT_TRUE(Table->RecordRead(ctDecree, 1, rec));
  rec.Division = 99;  // a code the layer does not know
  TCertificateProbe dlg(nullptr, matEdit, rec);
  dlg.BeforeShowModal();
  EXPECT_EQ(dlg.edAuthority->currentText().toStdString(), "Krajský úřad");
  EXPECT_EQ(dlg.edDivision->currentIndex(), -1) << "an unknown code chooses nothing";
  dlg.edAuthority->setCurrentIndex(0);
  dlg.edtPlace->setText(QString::fromUtf8("Brno"));
  dlg.dedDate->setText("2.4.2026");
  dlg.memComment->setPlainText("pozn.");
  Asc->Time = EncodeDate(2026, 5, 5);
  SysAdmin->User = 4;
  ASSERT_TRUE(dlg.ModalResultOk(mrOk));
  const TCertificateRec& out = dlg.Record();
  EXPECT_EQ(out.Authority, 5);
  EXPECT_EQ(out.Division, 99) << "nothing chosen leaves the code";
  EXPECT_EQ(out.Place, "Brno");
  EXPECT_EQ(out.Date, EncodeDate(2026, 4, 2));
  EXPECT_EQ(out.Comment, "pozn.");
  EXPECT_EQ(out.History.UpdateTime, EncodeDate(2026, 5, 5));
  EXPECT_EQ(out.History.UpdateUser, 4u);
  EXPECT_EQ(out.History.CreationTime, rec.History.CreationTime) << "editing keeps the creation";
  EXPECT_FALSE(dlg.ModalResultOk(mrCancel));
}

TEST_F(CertificateDialog, RightsAndStreetEditingStopTheDialogBeforeItShows) {
  SysAdmin->RightsMgr->AllowAll = false;
  TCertificateRec rec;
  rec.ReferenceNumber = "12/2026";
  TCertificateProbe show(nullptr, matShow, rec);
  EXPECT_FALSE(show.ShowModalEx());
  ASSERT_EQ(show.Warnings.size(), 1u);
  EXPECT_EQ(show.Warnings[0], "Nemáte právo prohlížet záznam číselníku rozhodnutí!<BR>Jednací číslo: 12/2026");
  // The right alone is not enough to write without street editing.
  SysAdmin->RightsMgr->Granted = {{"Tools\\Stn\\EditStreetlap", true}};
  Asc->DisabledModules[28] = true;
  rec.CertificateType = ctApproval;
  TCertificateProbe edit(nullptr, matEdit, rec);
  EXPECT_FALSE(edit.ShowModalEx());
  ASSERT_EQ(edit.Warnings.size(), 1u);
  EXPECT_EQ(edit.Warnings[0], "Nemáte právo upravovat záznam číselníku kolaudací!<BR>Jednací číslo: 12/2026");
}

}  // namespace
}  // namespace korvi::stntest
