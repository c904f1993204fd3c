// The managers' list: filled from the video database, managers created, described, deleted and
// made active through the toolbar, the active manager marked, a manager with a wrong link drawn
// grey, the commands by the focused row, the rights, the choice and the hooks.
#include <gtest/gtest.h>

#include <QTimer>

#include "base/R_GlobalFlags.h"
#include "layers/network/tests/StnTestKit.h"
#include "layers/video/A_LayerVid.h"
#include "layers/video/Br_VidMgr.h"
#include "layers/video/S_LayerVid.h"
#include "layers/video/S_VidObjFile.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "ui/R_Graphics.h"
#include "ui/R_Msg.h"

namespace korvi::stntest {
namespace {

class TRightsList : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  void RegisterRight(const std::string& Key, const std::string& Caption, TSystemGroup Group) override {
    Rows.push_back(Key + "|" + Caption + "|" + std::to_string(int(Group)));
  }
  std::vector<std::string> Rows;
};

class TTestVidActions : public TLayerVidActions {
public:
  using TLayerVidActions::TLayerVidActions;
  int Shown = 0;

protected:
  void ShowVideoMgr() override { ++Shown; }
};

class TTestBrVidMgr : public TfrmBrVidMgr {
public:
  using TfrmBrVidMgr::TfrmBrVidMgr;
  void Choosing() { FSelectMode = true; }
  // The next dialog's answer: confirmed with these texts, or cancelled.
  bool DlgOk = true;
  std::string DlgName, DlgDesc;
  bool AskAnswer = true;
  std::vector<std::string> Asked, Errors, Infos, Warnings;

protected:
  bool ExecuteMgrDlg(std::string& aName, std::string& aDesc, bool FillName) override {
    if (!DlgOk) return false;
    if (FillName) aName = DlgName;
    aDesc = DlgDesc;
    return true;
  }
  bool Ask(const std::string& Text) override {
    Asked.push_back(Text);
    return AskAnswer;
  }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  void ShowInfo(const std::string& Text) override { Infos.push_back(Text); }
  void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
};

class VidMgrBrowser : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    TJivError error;
    Ref<IGrfFile> def = TGrfFile::Open("DATA", VidDefTable, "", true, error);
    ASSERT_TRUE(def);
    def->Close();
    for (const char* name : {"Jaro", "Leto"}) ASSERT_TRUE(CreateVidMgr("DATA", name, std::string("jízdy ") + name, error));
    // "Cizi" links the definition file of another database: its row is grey.
    ASSERT_TRUE(CreateVidMgr("DATA", "Cizi", "", error));
    {
      Ref<IGrfFile> f = TVidObjFile::Open("DATA", "Cizi_OBJ", false, error, false);
      ASSERT_TRUE(f);
      auto links = MakeRef<tObjLinkTable>();
      links->SetLinkCount(1);
      links->SetLinks(0, TLinkRow{"VIDEO", TJivFullName::Make("JINA", VidDefTable, "")});
      links->SetLayerType(ltVid);
      ASSERT_TRUE(f->ObjectWrite(links, true));
      f->Close();
    }
    Layer = MakeRef<TLayerVid>();
    Layer->SetDatabaseName("DATA");
    Layer->Cfg()->SetActVidMgrName("leto");
  }
  void TearDown() override {
    List.reset();
    Layer = nullptr;
    VidMgrHooks() = TVidMgrHooks{};
    SetSilentMode(false);
    StnFixture::TearDown();
  }
  void Open(bool Choosing = false) {
    List = std::make_unique<TTestBrVidMgr>(Layer.get());
    if (Choosing) List->Choosing();
    ASSERT_TRUE(List->FillList());
    List->Show(List->VidMgrTbl(), VidMgrListColumns(), "VidMgr", "", "Správa videopasportu");
    List->Grid()->ChangeIndex("VidMgrName");
  }
  PVirtualNode Node(const std::string& Name) {
    for (PVirtualNode n = List->Grid()->GetFirst(); n; n = List->Grid()->GetNext(n)) {
      const void* data = nullptr;
      if (List->Grid()->GetRecordPointer(n, data) && List->VidMgrTbl()->GetValue(data, "VidMgrName").AsString() == Name)
        return n;
    }
    return nullptr;
  }
  void Focus(const std::string& Name) {
    PVirtualNode n = Node(Name);
    ASSERT_TRUE(n) << "no row of " << Name;
    List->Grid()->SetFocusedNode(n);
    List->Grid()->SetSelected(n, true);
    List->UpdateActions();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const tVidMgrRec& r : List->Rows()) names.push_back(r.VidMgrName);
    return names;
  }
  // Enabled (E), shown but disabled (v) or hidden (-), in toolbar order.
  std::string Commands() {
    std::string s;
    for (QAction* a : {List->sbtAdd, List->sbtEdit, List->sbtDel, List->sbtShow, List->sbtFill, List->sbtImport,
                       List->sbtAct})
      s += a->isVisible() ? (a->isEnabled() ? 'E' : 'v') : '-';
    return s;
  }
  Ref<TLayerVid> Layer;
  std::unique_ptr<TTestBrVidMgr> List;
};

TEST_F(VidMgrBrowser, ListsManagersMarksTheActiveOneAndGreysAWrongLink) {
  // A table of another kind in the database is not a manager.
  ASSERT_TRUE(Mgr->TableExists("eng", "DATA", "Jaro_OBJ"));
  Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cizi", "Jaro", "Leto"}));
  EXPECT_EQ(List->VidMgrTbl()->GetName(), List->MgrFile());
  EXPECT_EQ(List->MgrFile().front(), '<');
  ASSERT_EQ(List->Grid()->RootNodeCount(), 3u);
  // The calculated column and the marker picture follow the layer's active manager, whatever
  // the case of its stored name.
  const auto image = [&](const std::string& Name) {
    bool ghosted = false;
    int index = -1;
    List->Grid()->OnGetImageIndex(List->Grid(), Node(Name), ikNormal, 0, ghosted, index);
    return index;
  };
  EXPECT_EQ(image("Leto"), 70);
  EXPECT_EQ(image("Jaro"), -1);
  const auto colour = [&](const std::string& Name) {
    TVTPaintTextInfo info;
    info.Color = clRed;
    PVirtualNode n = Node(Name);
    List->Grid()->SetSelected(n, false);
    List->Grid()->OnPaintText(List->Grid(), n, 1, ttNormal, info);
    return info.Color;
  };
  EXPECT_EQ(colour("Cizi"), clGray);
  EXPECT_EQ(colour("Jaro"), clWindowText);
  const void* data = nullptr;
  ASSERT_TRUE(List->Grid()->GetRecordPointer(Node("Leto"), data));
  EXPECT_TRUE(List->VidMgrTbl()->GetValue(data, "ActMgr").AsBoolean());
  ASSERT_TRUE(List->Grid()->GetRecordPointer(Node("Jaro"), data));
  EXPECT_FALSE(List->VidMgrTbl()->GetValue(data, "ActMgr").AsBoolean());
  EXPECT_EQ(List->VidMgrTbl()->GetValue(data, "Description").AsString(), "jízdy Jaro");
}

TEST_F(VidMgrBrowser, CreatesDescribesAndDeletesManagers) {
  Open();
  List->DlgName = "Podzim";
  List->DlgDesc = "podzimní jízdy";
  List->AddClick();
  EXPECT_TRUE(List->Errors.empty());
  EXPECT_TRUE(Mgr->TableExists("eng", "DATA", "Podzim"));
  EXPECT_TRUE(Mgr->TableExists("eng", "DATA", "Podzim_OBJ"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cizi", "Jaro", "Leto", "Podzim"}));
  tVidMgrRec focused;
  ASSERT_TRUE(List->FocusedRec(focused));
  EXPECT_EQ(focused.VidMgrName, "Podzim");
  EXPECT_EQ(focused.RecordCount, 0);
  EXPECT_GT(focused.CreationDate, 0);
  // A cancelled dialog creates nothing.
  List->DlgOk = false;
  List->DlgName = "Zima";
  List->AddClick();
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Zima"));
  List->DlgOk = true;

  // The description goes into the video table's comment and the row.
  Focus("Jaro");
  List->DlgDesc = "jarní jízdy 2026";
  List->EditClick();
  EXPECT_TRUE(List->Errors.empty());
  TjivTableInfo info;
  ASSERT_TRUE(Mgr->SessionOpen("eng")->DatabaseOpen("DATA")->TableInfo("Jaro", "", info));
  EXPECT_EQ(info.Comment, "jarní jízdy 2026");
  for (const tVidMgrRec& r : List->Rows())
    if (r.VidMgrName == "Jaro") {
      EXPECT_EQ(r.Description, "jarní jízdy 2026");
    }

  // Deleting asks; a refusal keeps the manager; deleting another manager keeps the active one.
  Focus("Jaro");
  List->AskAnswer = false;
  List->DelClick();
  ASSERT_EQ(List->Asked.size(), 1u);
  EXPECT_EQ(List->Asked[0], "Zrušit správce: Jaro ?");
  EXPECT_TRUE(Mgr->TableExists("eng", "DATA", "Jaro"));
  List->AskAnswer = true;
  List->DelClick();
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Jaro"));
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Jaro_OBJ"));
  EXPECT_EQ(Layer->Cfg()->ActVidMgrName(), "leto");
  // Deleting the active manager lets the layer's file go and empties the choice.
  ASSERT_TRUE(Layer->VidObjFile());
  Focus("Leto");
  List->DelClick();
  EXPECT_TRUE(List->Errors.empty());
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Leto_OBJ"));
  EXPECT_EQ(Layer->Cfg()->ActVidMgrName(), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cizi", "Podzim"}));
}

TEST_F(VidMgrBrowser, MakesAManagerActiveWarningOfAWrongLink) {
  Open();
  Focus("Jaro");
  List->ActClick();
  EXPECT_EQ(Layer->Cfg()->ActVidMgrName(), "Jaro");
  EXPECT_TRUE(List->Warnings.empty());
  // The layer draws the new manager's laps from its graphic file.
  const Ref<IVidObjFile> file = Layer->VidObjFile();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->FetchTableName(), "Jaro_OBJ");
  Focus("Cizi");
  List->ActClick();
  ASSERT_EQ(List->Warnings.size(), 1u);
  EXPECT_NE(List->Warnings[0].find("nemá korektní tabulku def.souborů"), std::string::npos);
  EXPECT_EQ(Layer->Cfg()->ActVidMgrName(), "Cizi");
  // Choosing the active one again changes nothing and warns no more.
  List->ActClick();
  EXPECT_EQ(List->Warnings.size(), 1u);
  EXPECT_EQ(Layer->Cfg()->ActVidMgrName(), "Cizi");
}

TEST_F(VidMgrBrowser, CommandsFollowTheRowRightsHooksAndTheChoice) {
  Open();
  Focus("Jaro");
  // Without the hooks of the lap list, the batch fill and the import their commands stay hidden.
  EXPECT_EQ(Commands(), "EEE---E");
  std::vector<std::string> shown;
  VidMgrHooks().ShowLaps = [&](const std::string& M) { shown.push_back(M); };
  VidMgrHooks().Fill = [](tVidMgrRec& R) {
    R.RecordCount = 5;
    return true;
  };
  VidMgrHooks().Import = [](const std::string&) { return false; };
  List->UpdateActions();
  EXPECT_EQ(Commands(), "EEEEEvE");
  // An empty manager's laps are not shown: it says so.
  List->ShowClick();
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(List->Infos.size(), 1u);
  EXPECT_EQ(List->Infos[0], "Správce videopasportu je prázdný.");
  // The fill's new number of rows is written to the row.
  List->FillClick();
  tVidMgrRec rec;
  ASSERT_TRUE(List->FocusedRec(rec));
  EXPECT_EQ(rec.RecordCount, 5);
  List->ShowClick();
  EXPECT_EQ(shown, std::vector<std::string>{"Jaro"});
  // The video table has no rows: the row's count is read back from it.
  ASSERT_TRUE(List->FocusedRec(rec));
  EXPECT_EQ(rec.RecordCount, 0);

  // The rights of the commands.
  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted = {{VidRightMgrEdit, true}};
  List->UpdateActions();
  EXPECT_EQ(Commands(), "vEvEvvE");
  // Without a street or road network, neither the fill nor the laps.
  SysAdmin->RightsMgr->AllowAll = true;
  Reg->LayerMgr->Layers.erase(ltStn);
  List->UpdateActions();
  EXPECT_EQ(Commands(), "EEEvvvE");

  // Choosing: the active manager is not offered, nothing changes managers.
  Reg->LayerMgr->Layers[ltStn] = Stn;
  List.reset();
  Open(true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cizi", "Jaro"}));
  Focus("Jaro");
  EXPECT_EQ(Commands(), "vvvEvvv");
}

TEST_F(VidMgrBrowser, TheMenuCommandItsRightAndStates) {
  TTestVidActions actions(nullptr, nullptr, Layer.get());
  const Ref<TRightsList> rights = MakeRef<TRightsList>();
  actions.RegisterRights(rights);
  ASSERT_EQ(rights->Rows.size(), 11u);
  EXPECT_EQ(rights->Rows[0], "Tools\\Vid\\Brw\\View|Nástroje\\Videopasport\\Seznam úseků s videopasportem\\"
                             "Prohlížení seznamu|1");
  EXPECT_EQ(rights->Rows[7], "Tools\\Vid\\Mgr\\Create|Nástroje\\Videopasport\\Správa videopasportu\\"
                             "Založení správce|1");
  EXPECT_EQ(rights->Rows[10], "Localization\\LapVidFind|Vyhledat\\Úseky s videopasportem|0");

  // The managers' command shows with its right, also to a user without the lap list's.
  SysAdmin->RightsMgr->AllowAll = false;
  SysAdmin->RightsMgr->Granted = {{VidRightMgrView, true}};
  actions.RefreshRights(SysAdmin->RightsMgr);
  EXPECT_TRUE(actions.A_LapVidMgr->isVisible());
  SysAdmin->RightsMgr->Granted = {{VidRightBrwView, true}};
  actions.RefreshRights(SysAdmin->RightsMgr);
  EXPECT_FALSE(actions.A_LapVidMgr->isVisible());
  SysAdmin->RightsMgr->AllowAll = true;
  actions.RefreshRights(SysAdmin->RightsMgr);
  // Without an active manager the list is still offered; during a long run it waits.
  Layer->Cfg()->SetActVidMgrName("");
  actions.UpdateActions();
  EXPECT_TRUE(actions.A_LapVidMgr->isEnabled());
  SetGlobalFlag(gfProcessRunning);
  actions.UpdateActions();
  EXPECT_FALSE(actions.A_LapVidMgr->isEnabled());
  ClearGlobalFlag(gfProcessRunning);
  actions.UpdateActions();
  actions.A_LapVidMgr->trigger();
  EXPECT_EQ(actions.Shown, 1);
}

// The list as the menu opens it: modal, with the user's settings store (its columns set up from
// it before the first reading), and its settings kept when it closes.
TEST_F(VidMgrBrowser, RunsModallyWithTheSettingsStore) {
  const Ref<TMemCfgStorage> store = MakeRef<TMemCfgStorage>();
  Reg->SetCfg(MakeRef<TCfgMgr>(Ref<IMapCfgStorage>(store)));
  TTestBrVidMgr dlg(Layer.get());
  std::size_t rows = 0;
  QTimer::singleShot(300, &dlg, [&] {
    rows = dlg.Grid()->RootNodeCount();
    dlg.SetModalResult(mrCancel);
  });
  dlg.RunExecute();
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(store->ReadString("Browser\\VidMgr", "ActiveIndex", ""), "VidMgrName");
}

}  // namespace
}  // namespace korvi::stntest
