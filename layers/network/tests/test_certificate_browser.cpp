// The certificate code book: its list of one type, the commands by the editable flag and the
// choosing mode, writing and deleting (the laps' decision lists cleaned in the same archive step)
// and the street-lap dialog's "Přidání rozhodnutí" through the choice.

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QToolButton>

#include "layers/network/Br_Certificate.h"
#include "layers/network/Ed_StreetLap.h"
#include "layers/network/S_DecreeFile.h"
#include "layers/network/tests/StnTestKit.h"

namespace korvi::stntest {
namespace {

using TIds = std::vector<std::uint32_t>;

class TCerBrowserProbe : public TBrwCertificateFile {
public:
  TCerBrowserProbe(TCertificateType Type, bool Editable, bool SelectMode = false)
      : TBrwCertificateFile(nullptr, Type, Editable) {
    FSelectMode = SelectMode;
  }
  std::vector<std::string> Warnings, Errors, Questions;
  std::vector<TMaskActionType> Dialogs;
  bool Answer = true;
  bool Confirm = true;
  TCertificateRec Entered;  // what the confirmed dialog gives back in edit and create
  std::vector<bool> DocumentRuns;
  std::vector<PVirtualNode> Nodes() {
    std::vector<PVirtualNode> r;
    for (PVirtualNode n = Grid()->GetFirst(); n; n = Grid()->GetNext(n)) r.push_back(n);
    return r;
  }
  std::vector<std::string> References() {
    std::vector<std::string> r;
    for (PVirtualNode n : Nodes()) {
      std::vector<std::uint8_t> buf(std::size_t(FDataSource->GetRecordSize()), 0);
      EXPECT_TRUE(Grid()->GetRecord(n, buf.data()));
      r.push_back(FDataSource->GetValueAsString(buf.data(), "ReferenceNumber"));
      FDataSource->RecordNull(buf.data());
    }
    return r;
  }
  void Unfocus() {
    Grid()->SetFocusedNode(nullptr);
    UpdateActions();
  }
  using TBrwCertificateFile::UpdateActions;
  void Focus(std::size_t Row) {
    const auto n = Nodes();
    ASSERT_LT(Row, n.size());
    Grid()->SetFocusedNode(n[Row]);
    UpdateActions();
  }

protected:
  bool RunCertificate(TMaskActionType ActionType, TCertificateRec& Rec) override {
    Dialogs.push_back(ActionType);
    if (!Confirm || ActionType == matShow) return false;
    const std::uint32_t id = Rec.Id;
    const std::uint8_t type = Rec.CertificateType;
    Rec = Entered;
    Rec.Id = id;
    Rec.CertificateType = type;
    return true;
  }
  bool AskQuestion(const std::string& Text) override {
    Questions.push_back(Text);
    return Answer;
  }
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  void RunDocuments(bool Editable) override { DocumentRuns.push_back(Editable); }
};

class CertificateBrowser : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    TJivError error;
    Certificates = TCertificateFile::Open("DATA", "StreetNet_Cer", error);
    ASSERT_TRUE(Certificates) << JivErrorText(error);
    Decrees = TDecreeFile::Open("DATA", "StreetNet_Dcr", error);
    ASSERT_TRUE(Decrees) << JivErrorText(error);
    Approvals = TApprovalFile::Open("DATA", "StreetNet_Apr", error);
    ASSERT_TRUE(Approvals) << JivErrorText(error);
    auto put = [&](TCertificateType Type, std::uint32_t Id, const std::string& Ref) {
      TCertificateRec c;
      c.CertificateType = Type;
      c.Id = Id;
      c.ReferenceNumber = Ref;
      ASSERT_TRUE(Certificates->RecordWrite(c));
    };
    put(ctDecree, 1, "R/1");
    put(ctDecree, 2, "R/2");
    put(ctApproval, 1, "K/1");
    put(ctApproval, 2, "K/2");
    put(ctApproval, 3, "K/3");
  }
  void TearDown() override {
    for (Ref<IjivFile> f : {Ref<IjivFile>(Decrees), Ref<IjivFile>(Approvals), Ref<IjivFile>(Certificates)})
      if (f) f->Close();
    StnFixture::TearDown();
  }
  TIds StoredDecrees(const TGrfIdt& Idt, TDecreeType Type) {
    TIds ids;
    EXPECT_TRUE(Decrees->RecordsRead(Idt, Type, ids));
    return ids;
  }
  TIds StoredApprovals(const TGrfIdt& Idt) {
    TIds ids;
    EXPECT_TRUE(Approvals->RecordsRead(Idt, ids));
    return ids;
  }
  Ref<ICertificateFile> Certificates;
  Ref<IDecreeFile> Decrees;
  Ref<IApprovalFile> Approvals;
};

TEST_F(CertificateBrowser, ListsOnlyItsTypeAndDropsTheFilterWhenItCloses) {
  const struct {
    TCertificateType Type;
    std::vector<std::string> Rows;
    const char* Caption;
  } cases[] = {
      {ctDecree, {"R/1", "R/2"}, "Číselník rozhodnutí"},
      {ctApproval, {"K/1", "K/2", "K/3"}, "Číselník kolaudací"},
  };
  for (const auto& c : cases) {
    {
      TCerBrowserProbe b(c.Type, true);
      ASSERT_TRUE(b.Prepare());
      b.ShowList();
      EXPECT_EQ(b.References(), c.Rows);
      EXPECT_EQ(b.Caption(), c.Caption);
      EXPECT_EQ(b.windowTitle().toStdString(), c.Caption);
      b.Hide();
    }
  }
  // The table's own data source carries no type filter after the browsers are gone.
  EXPECT_EQ(Certificates->FetchDataSource()->GetRecordCount(), 5);
}

TEST_F(CertificateBrowser, TheViewRightIsNeededToOpen) {
  SysAdmin->RightsMgr->AllowAll = false;
  TCerBrowserProbe b(ctApproval, true);
  EXPECT_FALSE(b.Prepare());
  EXPECT_EQ(b.Warnings, std::vector<std::string>{"Nemáte právo prohlížet číselník kolaudací!"});
  SysAdmin->RightsMgr->Granted["Tools\\Stn\\ShowStreetLap"] = true;
  TCerBrowserProbe granted(ctApproval, true);
  EXPECT_TRUE(granted.Prepare());
}

TEST_F(CertificateBrowser, CommandsFollowTheEditableFlagTheFocusAndTheChoosingMode) {
  const struct {
    bool Editable, SelectMode, Focused;
    bool Show, Edit, Add, Delete, DocsEdit;
    bool ChangingVisible;
  } cases[] = {
      {true, false, true, true, true, true, true, true, true},
      {true, false, false, false, false, true, false, false, true},
      {false, false, true, true, false, false, false, false, true},
      {false, true, true, true, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    TCerBrowserProbe b(ctDecree, c.Editable, c.SelectMode);
    ASSERT_TRUE(b.Prepare());
    b.ShowList();
    if (c.Focused)
      b.Focus(0);
    else
      b.Unfocus();
    SCOPED_TRACE(testing::Message() << "editable " << c.Editable << " select " << c.SelectMode << " focused "
                                    << c.Focused);
    EXPECT_EQ(b.ShowAct()->isEnabled(), c.Show);
    EXPECT_EQ(b.EditAct()->isEnabled(), c.Edit);
    EXPECT_EQ(b.AddAct()->isEnabled(), c.Add);
    EXPECT_EQ(b.DeleteAct()->isEnabled(), c.Delete);
    EXPECT_EQ(b.DocumentsEditAct()->isEnabled(), c.DocsEdit);
    for (QAction* a : {b.EditAct(), b.AddAct(), b.DeleteAct(), b.DocumentsEditAct()})
      EXPECT_EQ(a->isVisible(), c.ChangingVisible) << a->objectName().toStdString();
    EXPECT_TRUE(b.ShowAct()->isVisible());
    // No certificate has documents: their viewing stays off.
    EXPECT_FALSE(b.DocumentsShowAct()->isEnabled());
    b.Hide();
  }
}

TEST_F(CertificateBrowser, EditAndAddWriteTheRecordWithTheNextIdentifierOfTheType) {
  TCerBrowserProbe b(ctDecree, true);
  ASSERT_TRUE(b.Prepare());
  b.ShowList();
  b.Focus(1);
  b.Entered.ReferenceNumber = "R/2a";
  b.Entered.Place = "Radnice";
  b.EditClick();
  TCertificateRec r;
  ASSERT_TRUE(Certificates->RecordRead(ctDecree, 2, r));
  EXPECT_EQ(r.ReferenceNumber, "R/2a");
  EXPECT_EQ(r.Place, "Radnice");
  EXPECT_EQ(b.References(), (std::vector<std::string>{"R/1", "R/2a"}));

  b.Entered.ReferenceNumber = "R/3";
  b.AddClick();
  EXPECT_EQ((std::vector<TMaskActionType>{matEdit, matCreate}), b.Dialogs);
  ASSERT_TRUE(Certificates->RecordRead(ctDecree, 3, r)) << "decrees 1 and 2 exist: the new one is 3";
  EXPECT_EQ(r.ReferenceNumber, "R/3");
  EXPECT_FALSE(Certificates->RecordExists(ctApproval, 4)) << "the approvals' numbering is their own";
  EXPECT_EQ(b.References(), (std::vector<std::string>{"R/1", "R/2a", "R/3"}));

  // A cancelled dialog writes nothing.
  b.Confirm = false;
  b.AddClick();
  EXPECT_FALSE(Certificates->RecordExists(ctDecree, 4));
  EXPECT_TRUE(b.Errors.empty());
  b.Hide();
}

TEST_F(CertificateBrowser, DeletingTakesTheCertificateOutOfTheLapsListsInTheSameArchiveStep) {
  const TGrfIdt lapA = TGrfIdt::Make(2, 10, 0, 1011), lapB = TGrfIdt::Make(2, 10, 0, 1213);
  ASSERT_TRUE(Approvals->RecordsWrite(lapA, {1, 2, 3}));
  ASSERT_TRUE(Approvals->RecordsWrite(lapB, {2}));
  // Decree 2 shares the number of approval 2: only the approvals lose it.
  ASSERT_TRUE(Decrees->RecordsWrite(lapA, dtCategory, {2}));
  TCerBrowserProbe b(ctApproval, true);
  ASSERT_TRUE(b.Prepare());
  b.ShowList();
  b.Focus(1);

  b.Answer = false;
  b.DeleteClick();
  EXPECT_EQ(b.Questions, std::vector<std::string>{"Chcete odstranit kolaudace s číslem jednacím \"K/2\"?"});
  EXPECT_TRUE(Certificates->RecordExists(ctApproval, 2)) << "a declined question deletes nothing";
  EXPECT_TRUE(Archive->Steps.empty());

  b.Answer = true;
  b.DeleteClick();
  EXPECT_FALSE(Certificates->RecordExists(ctApproval, 2));
  EXPECT_EQ(StoredApprovals(lapA), (TIds{1, 3})) << "the rest keep their order";
  EXPECT_TRUE(StoredApprovals(lapB).empty());
  EXPECT_EQ(StoredDecrees(lapA, dtCategory), TIds{2});
  EXPECT_EQ(b.References(), (std::vector<std::string>{"K/1", "K/3"}));
  // One step holds the certificate and both list entries, all as deletions.
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"vymazání kolaudací"});
  EXPECT_EQ(Archive->Depth, 0);
  EXPECT_TRUE(Archive->Outside.empty());
  std::map<std::string, int> deleted;
  for (const auto& e : Archive->Entries) {
    EXPECT_TRUE(e.HasOld && !e.HasNew);
    ++deleted[e.Table];
  }
  EXPECT_EQ(deleted["StreetNet_Cer"], 1);
  EXPECT_EQ(deleted["StreetNet_Apr"], 2);
  EXPECT_TRUE(b.Errors.empty());
  b.Hide();
}

TEST_F(CertificateBrowser, ADecreeDeletionCleansBothDecreeTypes) {
  const TGrfIdt lap = TGrfIdt::Make(2, 10, 0, 1011);
  ASSERT_TRUE(Decrees->RecordsWrite(lap, dtCategory, {1, 2}));
  ASSERT_TRUE(Decrees->RecordsWrite(lap, dtClass, {1}));
  ASSERT_TRUE(Approvals->RecordsWrite(lap, {1}));
  TCerBrowserProbe b(ctDecree, true);
  ASSERT_TRUE(b.Prepare());
  b.ShowList();
  b.Focus(0);
  b.DeleteClick();
  EXPECT_EQ(StoredDecrees(lap, dtCategory), TIds{2});
  EXPECT_TRUE(StoredDecrees(lap, dtClass).empty());
  EXPECT_EQ(StoredApprovals(lap), TIds{1}) << "approval 1 is another certificate";
  b.Hide();
}

TEST_F(CertificateBrowser, DocumentCommandsRunInsideTheirArchiveStep) {
  TCerBrowserProbe b(ctDecree, true);
  ASSERT_TRUE(b.Prepare());
  b.ShowList();
  b.Focus(0);
  b.DocumentsEditClick();
  b.DocumentsShowClick();  // no documents: nothing opens
  EXPECT_EQ(b.DocumentRuns, std::vector<bool>{true});
  EXPECT_EQ(Archive->Steps, std::vector<std::string>{"editace dokumentace"});
  EXPECT_EQ(Archive->Ended, 1);
  b.Hide();
}

class TChoosingLapDlg : public TEditStreetLapDlg {
public:
  TChoosingLapDlg(const TStreetLapRec& Rec, bool Edit) : TEditStreetLapDlg(Rec, Edit) { FormShow(); }
  std::vector<TCertificateType> Asked;
  std::uint32_t Chosen = 0;  // 0: the choice is cancelled
  Ref<ICertificateFile> Table;

protected:
  void ShowWarning(const std::string&) override {}
  void ShowError(const std::string&) override {}
  bool ChooseCertificate(TCertificateType Type, TCertificateRec& Rec) override {
    Asked.push_back(Type);
    return Chosen != 0 && Table->RecordRead(Type, Chosen, Rec);
  }
};

TEST_F(CertificateBrowser, TheLapDialogAppendsTheChosenCertificateOfTheListsType) {
  TStreetLapRec rec;
  rec.Idt = TGrfIdt::Make(2, 10, 0, 1011);
  rec.StreetLap = {10, 11};
  ASSERT_TRUE(Approvals->RecordsWrite(rec.Idt, {1}));
  {
    TChoosingLapDlg dlg(rec, true);
    dlg.Table = Certificates;
    ASSERT_TRUE(dlg.HasDecisions());
    EXPECT_TRUE(dlg.AddBtn[TEditStreetLapDlg::dlApproval]->isEnabled());
    dlg.AddClick(TEditStreetLapDlg::dlApproval);  // cancelled
    dlg.Chosen = 3;
    dlg.AddClick(TEditStreetLapDlg::dlApproval);
    dlg.Chosen = 2;
    dlg.AddClick(TEditStreetLapDlg::dlCategory);
    dlg.AddClick(TEditStreetLapDlg::dlClass);
    EXPECT_EQ(dlg.Asked, (std::vector<TCertificateType>{ctApproval, ctApproval, ctDecree, ctDecree}));
    ASSERT_EQ(dlg.ListGrd[TEditStreetLapDlg::dlApproval]->rowCount(), 2);
    EXPECT_EQ(dlg.ListGrd[TEditStreetLapDlg::dlApproval]->item(1, 1)->text(), "K/3");
    EXPECT_EQ(dlg.ListGrd[TEditStreetLapDlg::dlCategory]->item(0, 1)->text(), "R/2");
    dlg.OKBtnClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_EQ(StoredApprovals(rec.Idt), (TIds{1, 3}));
  EXPECT_EQ(StoredDecrees(rec.Idt, dtCategory), TIds{2});
  EXPECT_EQ(StoredDecrees(rec.Idt, dtClass), TIds{2});

  TChoosingLapDlg view(rec, false);
  view.Table = Certificates;
  EXPECT_FALSE(view.AddBtn[TEditStreetLapDlg::dlCategory]->isEnabled());
  view.Chosen = 1;
  view.AddClick(TEditStreetLapDlg::dlCategory);
  EXPECT_TRUE(view.Asked.empty()) << "a read-only dialog does not offer the choice";
}


}  // namespace
}  // namespace korvi::stntest
