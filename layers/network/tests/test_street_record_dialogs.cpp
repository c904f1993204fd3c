// The record dialogs of laps and streets over the engine: the category buttons against the
// communication class, the code-list combos and the net-type bit set, view mode, the decision
// lists (loaded, removed, copied, written only once OK passes its check, a deleted certificate
// reported), and the street's name checks and laps sheet.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "documents/S_DocumentLink.h"
#include "layers/network/Ed_StreetLap.h"
#include "layers/network/S_LayerStnRegister.h"
#include "layers/network/tests/StnTestKit.h"

namespace korvi::stntest {
namespace {

using TIds = std::vector<std::uint32_t>;

// The dialogs with their boxes caught.
class TLapDlg : public TEditStreetLapDlg {
public:
  TLapDlg(const TStreetLapRec& Rec, bool Edit) : TEditStreetLapDlg(Rec, Edit) { FormShow(); }
  std::vector<std::string> Warnings, Errors;
  std::vector<std::pair<int, std::uint32_t>> DocumentsShown;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  void ShowCertificateDocuments(TCertificateType Type, std::uint32_t Id) override {
    DocumentsShown.emplace_back(int(Type), Id);
  }
};

class TStreetDlg : public TEditStreetDlg {
public:
  using TEditStreetDlg::TEditStreetDlg;
  std::vector<std::string> Warnings;

protected:
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
};

TEST(StreetLapCategories, ClassesAndButtonsMapBothWays) {
  const struct {
    int Class;
    TStnCategory Category;
  } cases[] = {{0, scNone},   {1, scMotorway}, {2, scMotorway}, {3, scRoad},    {5, scRoad},
               {6, scLocal},  {9, scLocal},    {10, scPurpose}, {12, scPurpose}, {13, scLocal}};
  for (const auto& c : cases) EXPECT_EQ(StnCategoryOfClass(c.Class), c.Category) << c.Class;
  // A click chooses the category's first class, which maps back onto the same button.
  const std::pair<TStnCategory, int> firsts[] = {{scNone, 0}, {scPurpose, 10}, {scMotorway, 1}, {scLocal, 6}, {scRoad, 3}};
  for (const auto& [cat, cls] : firsts) {
    EXPECT_EQ(StnClassOfCategory(cat), cls);
    EXPECT_EQ(StnCategoryOfClass(cls), cat);
  }
}

TEST(StreetLapCategories, NetTypesAndCodeRows) {
  EXPECT_EQ(StnNetTypeBits({0, 3, 5}, {false, true, true}), 40u);
  EXPECT_EQ(StnNetTypeBits({0, 31}, {true, true}), 0x80000001u);
  EXPECT_EQ(StnNetTypeBits({-1, 32, 2}, {true, true, true}), 4u) << "codes outside the set add nothing";
  EXPECT_EQ(StnCodeRow({4, 7, 9}, 7), 1);
  EXPECT_EQ(StnCodeRow({4, 7, 9}, 5), -1);
}

class StreetLapDialog : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    Stn->NetTypes = {"0=Hlavní", "3=Obslužná", "5=Pěší zóna"};
    Stn->CommTypeLines = {"2=Asfalt", "7=Dlažba"};
    Stn->LapStreets[{10, 11}] = 1;
    Stn->Streets[1] = "Hlavní";
    TJivError error;
    Certificates = TCertificateFile::Open("DATA", "StreetNet_Cer", error);
    ASSERT_TRUE(Certificates) << JivErrorText(error);
    Decrees = TDecreeFile::Open("DATA", "StreetNet_Dcr", error);
    ASSERT_TRUE(Decrees) << JivErrorText(error);
    Approvals = TApprovalFile::Open("DATA", "StreetNet_Apr", error);
    ASSERT_TRUE(Approvals) << JivErrorText(error);
    for (std::uint32_t id : {1u, 2u, 3u}) {
      TCertificateRec c;
      c.CertificateType = ctDecree;
      c.Id = id;
      c.ReferenceNumber = "R/" + std::to_string(id);
      ASSERT_TRUE(Certificates->RecordWrite(c));
    }
    TCertificateRec a;
    a.CertificateType = ctApproval;
    a.Id = 1;
    a.ReferenceNumber = "K/1";
    ASSERT_TRUE(Certificates->RecordWrite(a));
    Rec.Idt = TGrfIdt::Make(2, 10, 0, 1011);
    Rec.StreetNumber = 1;
    Rec.StreetLap = {10, 11};
    Rec.CommunicationClass = 13;
    Rec.CommunicationType = 4;  // not in the list
    Rec.StreetNetType = 1u << 3 | 1u << 9;
    Rec.Length = 120.5f;
  }
  void TearDown() override {
    for (Ref<IjivFile> f : {Ref<IjivFile>(Decrees), Ref<IjivFile>(Approvals), Ref<IjivFile>(Certificates)})
      if (f) f->Close();
    StnFixture::TearDown();
  }
  TIds Stored(TDecreeType Type) {
    TIds ids;
    EXPECT_TRUE(Decrees->RecordsRead(Rec.Idt, Type, ids));
    return ids;
  }
  Ref<ICertificateFile> Certificates;
  Ref<IDecreeFile> Decrees;
  Ref<IApprovalFile> Approvals;
  TStreetLapRec Rec;
};

TEST_F(StreetLapDialog, ClassButtonsCodeListsAndNetTypesReachTheRecord) {
  TLapDlg dlg(Rec, true);
  EXPECT_EQ(dlg.NumberEdi->text(), QString::fromUtf8("10 • 11"));
  EXPECT_EQ(dlg.NameEdi->text(), QString::fromUtf8("Hlavní ( - )"));
  EXPECT_TRUE(dlg.CategoryRad[scLocal]->isChecked()) << "class 13 is a local road";
  dlg.CategoryRad[scLocal]->click();
  EXPECT_EQ(dlg.ClassCmb->currentIndex(), 6);
  dlg.ClassCmb->setCurrentIndex(11);
  EXPECT_TRUE(dlg.CategoryRad[scPurpose]->isChecked());
  // A stored code the list does not hold shows no row.
  EXPECT_EQ(dlg.CommunicationTypeCmb->currentIndex(), -1);
  ASSERT_EQ(dlg.NetTypeLst->count(), 3);
  EXPECT_EQ(dlg.NetTypeLst->item(1)->checkState(), Qt::Checked);
  dlg.NetTypeLst->item(2)->setCheckState(Qt::Checked);
  dlg.LengthEdi->setText("99,25");
  dlg.MaxSlopeEdi->setText("250");
  dlg.CommentEdi->setPlainText("opraveno");
  EXPECT_FALSE(dlg.PageControl->indexOf(dlg.RoadSht) >= 0) << "no road lap, no road sheet";
  dlg.OKBtnClick();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Rec().CommunicationClass, 11);
  EXPECT_EQ(dlg.Rec().CommunicationType, 4) << "no row chosen keeps the stored code";
  // Types 3 and 5 of the list; bit 9, of no listed type, stays as stored.
  EXPECT_EQ(dlg.Rec().StreetNetType, 40u | 1u << 9);
  EXPECT_FLOAT_EQ(dlg.Rec().Length, 99.25f);
  EXPECT_FLOAT_EQ(dlg.Rec().MaxSlope, 100.0f) << "the slope is kept within its range";
  EXPECT_EQ(dlg.Rec().Comment, "opraveno");
  EXPECT_EQ(dlg.Rec().History.UpdateTime, Asc->Time);
  EXPECT_EQ(dlg.Rec().History.CreationUser, SysAdmin->User);

  TLapDlg chosen(Rec, true);
  chosen.CommunicationTypeCmb->setCurrentIndex(1);
  chosen.OKBtnClick();
  EXPECT_EQ(chosen.Rec().CommunicationType, 7);
}

TEST_F(StreetLapDialog, ViewModeChangesNothing) {
  Rec.RoadLap = {4, 5};
  TLapDlg dlg(Rec, false);
  EXPECT_FALSE(dlg.OKBtn->isVisibleTo(&dlg));
  EXPECT_GE(dlg.PageControl->indexOf(dlg.RoadSht), 0) << "a lap on a road lap shows its sheet";
  EXPECT_TRUE(dlg.LengthEdi->isReadOnly());
  EXPECT_TRUE(dlg.CommentEdi->isReadOnly());
  EXPECT_FALSE(dlg.ClassCmb->isEnabled());
  EXPECT_FALSE(dlg.NetTypeLst->item(0)->flags() & Qt::ItemIsUserCheckable);
  const int cls = dlg.ClassCmb->currentIndex();
  dlg.CategoryClick(scRoad);
  EXPECT_EQ(dlg.ClassCmb->currentIndex(), cls) << "a read-only class ignores the buttons";
  dlg.OKBtnClick();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Rec().History.UpdateTime, Rec.History.UpdateTime);
}

TEST_F(StreetLapDialog, DecisionListsAreWrittenOnlyOnceOKPasses) {
  ASSERT_TRUE(Decrees->RecordsWrite(Rec.Idt, dtClass, {2}));
  ASSERT_TRUE(Approvals->RecordsWrite(Rec.Idt, {1}));
  {
    TLapDlg dlg(Rec, true);
    ASSERT_TRUE(dlg.HasDecisions());
    EXPECT_TRUE(dlg.Errors.empty());
    ASSERT_EQ(dlg.Decisions(TEditStreetLapDlg::dlClass).size(), 1u);
    EXPECT_EQ(dlg.ListGrd[TEditStreetLapDlg::dlClass]->item(0, 1)->text(), "R/2");
    EXPECT_EQ(dlg.ListGrd[TEditStreetLapDlg::dlApproval]->item(0, 1)->text(), "K/1");
    // A class decision without a category decision: refused, nothing written.
    dlg.ListGrd[TEditStreetLapDlg::dlApproval]->selectRow(0);
    dlg.RemoveClick(TEditStreetLapDlg::dlApproval);
    EXPECT_TRUE(dlg.Decisions(TEditStreetLapDlg::dlApproval).empty());
    dlg.OKBtnClick();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Warnings, std::vector<std::string>{"Rozhodnutí o zařazení do kategorie musí být vyplněno."});
    EXPECT_EQ(dlg.PageControl->currentWidget(), dlg.DecisionSht);
    TIds approvals;
    ASSERT_TRUE(Approvals->RecordsRead(Rec.Idt, approvals));
    EXPECT_EQ(approvals, TIds{1}) << "a refused OK leaves the stored lists";
    // The shorter category list takes the class list; then OK passes and writes all three.
    EXPECT_TRUE(dlg.CopyBtn->isEnabled());
    dlg.CopyDecreesClick();
    EXPECT_EQ(dlg.DecreePages->currentIndex(), 0);
    EXPECT_FALSE(dlg.CopyBtn->isEnabled()) << "equal lists have nothing to copy";
    dlg.OKBtnClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_EQ(Stored(dtCategory), TIds{2});
  EXPECT_EQ(Stored(dtClass), TIds{2});
  TIds approvals{99};
  ASSERT_TRUE(Approvals->RecordsRead(Rec.Idt, approvals));
  EXPECT_TRUE(approvals.empty()) << "an emptied list deletes the lap's entries";
}

// The lists' "Připojené dokumenty" counts each certificate's documents in the certificates' own
// link table, and the documents are offered for the focused certificate that has some.
TEST_F(StreetLapDialog, DecisionListsCountTheCertificatesDocuments) {
  ASSERT_TRUE(Decrees->RecordsWrite(Rec.Idt, dtCategory, {1, 2}));
  ASSERT_TRUE(Approvals->RecordsWrite(Rec.Idt, {1}));
  TJivError error;
  const Ref<TDocumentLinkFile> links =
      TDocumentLinkFile::Open(Mgr->DefaultSession(), "DATA", "StreetNet_Cer_Doc", "", true, error);
  ASSERT_TRUE(links) << JivErrorText(error);
  TDocumentLink doc;
  doc.Id = 5;
  ASSERT_TRUE(links->AddLink(CertificateDocIdt(ctDecree, 2), doc));
  doc.Id = 6;
  ASSERT_TRUE(links->AddLink(CertificateDocIdt(ctDecree, 2), doc));
  // The approval numbered 1 shares no documents with the decision numbered 1.
  ASSERT_TRUE(links->AddLink(CertificateDocIdt(ctApproval, 3), doc));
  links->Close();
  TLapDlg dlg(Rec, false);
  ASSERT_TRUE(dlg.Errors.empty());
  QTableWidget* category = dlg.ListGrd[TEditStreetLapDlg::dlCategory];
  ASSERT_EQ(category->rowCount(), 2);
  EXPECT_EQ(category->item(0, 0)->text(), "0");
  EXPECT_EQ(category->item(1, 0)->text(), "2");
  EXPECT_TRUE(category->item(0, 0)->icon().isNull());
  EXPECT_EQ(dlg.ListGrd[TEditStreetLapDlg::dlApproval]->item(0, 0)->text(), "0");
  category->selectRow(0);
  EXPECT_FALSE(dlg.DocBtn[TEditStreetLapDlg::dlCategory]->isEnabled()) << "a certificate without documents";
  dlg.DocClick(TEditStreetLapDlg::dlCategory);
  category->selectRow(1);
  EXPECT_TRUE(dlg.DocBtn[TEditStreetLapDlg::dlCategory]->isEnabled()) << "offered also where the lap is only shown";
  dlg.DocBtn[TEditStreetLapDlg::dlCategory]->click();
  EXPECT_EQ(dlg.DocumentsShown, (std::vector<std::pair<int, std::uint32_t>>{{int(ctDecree), 2u}}));
}

TEST_F(StreetLapDialog, CopyOfEqualLengthListsAndCancelLeaveTheTables) {
  ASSERT_TRUE(Decrees->RecordsWrite(Rec.Idt, dtCategory, {1}));
  ASSERT_TRUE(Decrees->RecordsWrite(Rec.Idt, dtClass, {3}));
  {
    TLapDlg dlg(Rec, true);
    ASSERT_TRUE(dlg.CopyBtn->isEnabled()) << "equal length, other certificates";
    dlg.CopyDecreesClick();
    EXPECT_EQ(dlg.DecreePages->currentIndex(), 1);
    ASSERT_EQ(dlg.Decisions(TEditStreetLapDlg::dlClass).size(), 1u);
    EXPECT_EQ(dlg.Decisions(TEditStreetLapDlg::dlClass)[0].Id, 1u) << "the category list copies over the class";
    dlg.reject();
  }
  EXPECT_EQ(Stored(dtClass), TIds{3}) << "\"Návrat\" writes nothing";
  // A view-mode dialog offers no copy.
  TLapDlg view(Rec, false);
  EXPECT_FALSE(view.CopyBtn->isEnabled());
  EXPECT_FALSE(view.RemoveBtn[0]->isEnabled());
}

TEST_F(StreetLapDialog, ADeletedCertificateIsReportedAndItsListLeftEmpty) {
  ASSERT_TRUE(Decrees->RecordsWrite(Rec.Idt, dtCategory, {1, 3}));
  ASSERT_TRUE(Certificates->RecordDelete(ctDecree, 3));
  TLapDlg dlg(Rec, true);
  ASSERT_EQ(dlg.Errors.size(), 1u);
  EXPECT_NE(dlg.Errors[0].find("Rozhodnutí - kategorie"), std::string::npos) << dlg.Errors[0];
  EXPECT_NE(dlg.Errors[0].find("StreetNet_Cer"), std::string::npos) << dlg.Errors[0];
  EXPECT_TRUE(dlg.Decisions(TEditStreetLapDlg::dlCategory).empty());
}

TEST_F(StreetLapDialog, WithoutTheCertificateTableThereIsNoDecisionSheet) {
  Certificates->Close();
  Certificates = nullptr;
  Asc->GrfDb = "ELSEWHERE";
  TLapDlg dlg(Rec, true);
  EXPECT_FALSE(dlg.HasDecisions());
  EXPECT_LT(dlg.PageControl->indexOf(dlg.DecisionSht), 0);
  dlg.OKBtnClick();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

class StreetDialog : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    Layer = MakeRef<TLayerStnRegister>();
    Layer->SetDatabaseName("DATA");
    Reg->LayerMgr->Layers[ltStn] = Layer;
    for (const auto& [n, name] : std::initializer_list<std::pair<int, const char*>>{{1, "Hlavní"}, {2, "Polní"}}) {
      TStreetRec r;
      r.StreetNumber = n;
      r.Name = name;
      ASSERT_TRUE(Layer->StreetFile(false)->AddStreet(r, false));
    }
    const struct {
      std::int32_t C1, C2;
      float Length;
      bool Inventory;
    } laps[] = {{10, 11, 100.4f, true}, {11, 12, 50.2f, false}};
    for (const auto& l : laps) {
      TStreetLapRec r;
      r.Idt = TGrfIdt::Make(2, 10, 0, l.C1 * 100 + l.C2);
      r.StreetNumber = 1;
      r.StreetLap = {l.C1, l.C2};
      r.Length = l.Length;
      r.MapLength = l.Length;
      r.StreetInventory = l.Inventory;
      ASSERT_TRUE(Layer->StreetLapFile(false)->AddStreetlap(r, false));
    }
  }
  void TearDown() override {
    Layer->Close();
    Layer = nullptr;
    StnFixture::TearDown();
  }
  TStreetRec Street(std::int32_t N) {
    TStreetRec r;
    EXPECT_TRUE(Layer->StreetFile(false)->ReadStreet(N, r));
    return r;
  }
  Ref<TLayerStnRegister> Layer;
};

TEST_F(StreetDialog, NameChecks) {
  const struct {
    const char* Name;
    const char* Warning;  // none: accepted
  } cases[] = {{"  ", "Jméno ulice musí být zadáno!"}, {"Polní", "Jméno ulice je již použito!"}, {"Hlavní", nullptr},
               {"Nová", nullptr}};
  for (const auto& c : cases) {
    TStreetDlg dlg(Street(1), true);
    dlg.PageControl->setCurrentIndex(2);
    dlg.NameEdi->setText(QString::fromUtf8(c.Name));
    dlg.OKBtnClick();
    if (c.Warning) {
      EXPECT_EQ(dlg.Warnings, std::vector<std::string>{c.Warning}) << c.Name;
      EXPECT_NE(dlg.result(), QDialog::Accepted) << c.Name;
      EXPECT_EQ(dlg.PageControl->currentIndex(), 0) << c.Name;
    } else {
      EXPECT_TRUE(dlg.Warnings.empty()) << c.Name;
      EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.Name;
      EXPECT_EQ(dlg.Rec().Name, c.Name);
      EXPECT_EQ(dlg.Rec().History.UpdateTime, Asc->Time);
    }
  }
}

TEST_F(StreetDialog, LapsSheetListsLapsAndRoundedLengths) {
  TStreetDlg dlg(Street(1), false);
  EXPECT_TRUE(dlg.NameEdi->isReadOnly());
  EXPECT_FALSE(dlg.OKBtn->isVisibleTo(&dlg));
  dlg.PageControl->setCurrentWidget(dlg.LapsEdi);
  const QString text = dlg.LapsEdi->toPlainText();
  EXPECT_TRUE(text.startsWith(QString::fromUtf8("Úseky: "))) << text.toStdString();
  for (const char* line : {"10 - 11 (100,4 m) inv ", "11 - 12 (50,2 m) ", "Inventární délka: 100 m",
                           "Celková délka: 151 m", "Mapová délka: 151 m"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << " in " << text.toStdString();
  dlg.OKBtnClick();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
}

// The register with the documents it is asked to show recorded.
class TDocsLayer : public TLayerStnRegister {
public:
  void DocumentsEdit(const TGrfIdt& aIdt, bool aEdit) override { Shown.push_back({aIdt, aEdit}); }
  std::vector<std::pair<TGrfIdt, bool>> Shown;
};

// The lap dialog's document buttons: each offered only where the link table holds documents of
// its identity (the street's also needs a street), and each shows them for viewing.
TEST_F(StreetDialog, TheLapsDocumentButtonsFollowTheLinksOfTheLapAndItsStreet) {
  Ref<TDocsLayer> docsLayer = MakeRef<TDocsLayer>();
  docsLayer->SetDatabaseName("DATA");
  Reg->LayerMgr->Layers[ltStn] = docsLayer;
  TStreetLapRec lap;
  lap.Idt = TGrfIdt::Make(2, 10, 0, 1011);
  lap.StreetNumber = 1;
  lap.StreetLap = {10, 11};
  {
    // No link table yet.
    TLapDlg dlg(lap, true);
    EXPECT_FALSE(dlg.DocLapBtn->isEnabled());
    EXPECT_FALSE(dlg.DocStreetBtn->isEnabled());
  }
  TJivError error;
  const Ref<TDocumentLinkFile> links =
      TDocumentLinkFile::Open(Mgr->DefaultSession(), "DATA", StreetNetDocTableName, "", true, error);
  ASSERT_TRUE(links) << JivErrorText(error);
  TDocumentLink doc;
  doc.Id = 3;
  ASSERT_TRUE(links->AddLink(lap.Idt, doc));
  {
    TLapDlg dlg(lap, false);
    EXPECT_TRUE(dlg.DocLapBtn->isEnabled());
    EXPECT_FALSE(dlg.DocStreetBtn->isEnabled()) << "the street has no documents";
    dlg.DocLapBtn->click();
  }
  ASSERT_TRUE(links->AddLink(StreetDocIdt(1), doc));
  {
    TLapDlg dlg(lap, true);
    EXPECT_TRUE(dlg.DocStreetBtn->isEnabled());
    dlg.DocStreetBtn->click();
  }
  lap.StreetNumber = 0;
  {
    TLapDlg dlg(lap, true);
    EXPECT_FALSE(dlg.DocStreetBtn->isEnabled()) << "a lap of no street";
  }
  links->Close();
  ASSERT_EQ(docsLayer->Shown.size(), 2u);
  EXPECT_EQ(docsLayer->Shown[0].first, lap.Idt);
  EXPECT_EQ(docsLayer->Shown[1].first, StreetDocIdt(1));
  EXPECT_FALSE(docsLayer->Shown[0].second || docsLayer->Shown[1].second) << "for viewing only";
  Reg->LayerMgr->Layers[ltStn] = Layer;
}

}  // namespace
}  // namespace korvi::stntest
