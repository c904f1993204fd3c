// The video managers: the list of a database's managers with their link state, creation and
// deletion of a manager's pair of tables, and the manager dialog's checks of a new name.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "layers/network/tests/StnTestKit.h"
#include "layers/video/Ed_VidMgr.h"
#include "layers/video/R_VidMgrList.h"
#include "layers/video/S_VidFile.h"
#include "layers/video/S_VidObjFile.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLinkTable.h"

namespace korvi::stntest {
namespace {

class TTestVidMgrDlg : public TfrmVidMgr {
public:
  std::vector<std::string> Warnings;

protected:
  void Warning(const std::string& Text) override { Warnings.push_back(Text); }
};

class VidMgrs : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    RegisterNVObjectClasses();
  }
  // The link table of a manager's graphic file gets this one link.
  void Relink(const std::string& Name, const std::string& LinkName, const std::string& Database,
              const std::string& Table) {
    TJivError e;
    Ref<IGrfFile> f = TVidObjFile::Open("DATA", Name + "_OBJ", false, e, false);
    ASSERT_TRUE(f) << JivErrorText(e);
    auto links = MakeRef<tObjLinkTable>();
    links->SetLinkCount(1);
    links->SetLinks(0, TLinkRow{LinkName, TJivFullName::Make(Database, Table, "")});
    links->SetLayerType(ltVid);
    ASSERT_TRUE(f->ObjectWrite(links, true));
    f->Close();
  }
};

const tVidMgrRec* Find(const std::vector<tVidMgrRec>& List, const std::string& Name) {
  for (const tVidMgrRec& r : List)
    if (r.VidMgrName == Name) return &r;
  return nullptr;
}

TEST_F(VidMgrs, ListsManagersOnlyWithTheirRowsAndLinkState) {
  TJivError error;
  ASSERT_TRUE(CreateVidMgr("DATA", "Bez_def", "první", error)) << JivErrorText(error);
  // The definition file exists from now on: managers created later get the link.
  Ref<IGrfFile> def = TGrfFile::Open("DATA", "VIDEO_DEF", "", true, error);
  ASSERT_TRUE(def);
  def->Close();
  for (const char* name : {"Dobry", "Cizi_db", "Cizi_tab", "Bez_odkazu"})
    ASSERT_TRUE(CreateVidMgr("DATA", name, std::string("popis ") + name, error)) << name;
  Relink("Cizi_db", "VIDEO", "JINA", "VIDEO_DEF");
  Relink("Cizi_tab", "VIDEO", "data", "Jina_def");
  Relink("Bez_odkazu", "JINY", "DATA", "VIDEO_DEF");
  {
    Ref<IVidFile> vid = TVidFile::Open(Mgr->SessionOpen("eng"), "DATA", "Dobry", "", error, false);
    ASSERT_TRUE(vid);
    tVidFileRec r;
    r.StreetLap = {1, 2};
    ASSERT_TRUE(vid->RecordWrite(0, r, true));
    r.StreetLap = {2, 3};
    ASSERT_TRUE(vid->RecordWrite(0, r, true));
    vid->Close();
  }

  const std::vector<tVidMgrRec> list = ReadVidMgrList("DATA");
  // The graphic files, the definition file and any other table are not managers.
  EXPECT_EQ(list.size(), 5u);
  const struct {
    const char* Name;
    tVidStatus Status;
    std::int32_t Rows;
  } cases[] = {{"Bez_def", vsOK, 0},     {"Dobry", vsOK, 2},        {"Cizi_db", vsErrLink, 0},
               {"Cizi_tab", vsErrLink, 0}, {"Bez_odkazu", vsErrLink, 0}};
  for (const auto& c : cases) {
    const tVidMgrRec* r = Find(list, c.Name);
    ASSERT_TRUE(r) << c.Name;
    EXPECT_EQ(r->Status, c.Status) << c.Name;
    EXPECT_EQ(r->RecordCount, c.Rows) << c.Name;
  }
  EXPECT_EQ(Find(list, "Dobry")->Description, "popis Dobry");

  EXPECT_TRUE(DeleteVidMgr("DATA", "Dobry"));
  EXPECT_FALSE(Find(ReadVidMgrList("DATA"), "Dobry"));
  EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Dobry_OBJ"));
  EXPECT_FALSE(DeleteVidMgr("DATA", "Dobry"));
}

TEST_F(VidMgrs, DialogRefusesANewNameItCannotTake) {
  TJivError error;
  ASSERT_TRUE(CreateVidMgr("DATA", "Jaro", "", error));
  const struct {
    const char* Typed;
    const char* Warning;  // "" when the dialog closes with OK
  } cases[] = {
      {"   ", "Název správce není uveden !"},
      {"Jaro", "Správce zadaného jména již existuje !"},
      {"  Jaro  ", "Správce zadaného jména již existuje !"},
      {"a/b", "Neplatný název souboru !"},
      {"  Leto ", ""},
  };
  for (const auto& c : cases) {
    TTestVidMgrDlg dlg;
    dlg.Database = "DATA";
    dlg.Fill("", "", true);
    dlg.edtName->setText(QString::fromUtf8(c.Typed));
    dlg.edtDesc->setText(QString::fromUtf8("  letní jízdy "));
    dlg.OKBtnClick();
    if (*c.Warning) {
      ASSERT_EQ(dlg.Warnings.size(), 1u) << c.Typed;
      EXPECT_EQ(dlg.Warnings[0], c.Warning) << c.Typed;
      EXPECT_NE(dlg.ModalResult(), mrOk) << c.Typed;
    } else {
      EXPECT_TRUE(dlg.Warnings.empty()) << c.Typed;
      EXPECT_EQ(dlg.ModalResult(), mrOk) << c.Typed;
      EXPECT_EQ(dlg.Name(), "Leto");
      EXPECT_EQ(dlg.Desc(), "letní jízdy");
    }
  }
  // An existing manager's name is not checked: only its description is edited.
  TTestVidMgrDlg edit;
  edit.Database = "DATA";
  edit.Fill("Jaro", "starý", false);
  EXPECT_TRUE(edit.edtName->isReadOnly());
  edit.OKBtnClick();
  EXPECT_TRUE(edit.Warnings.empty());
  EXPECT_EQ(edit.ModalResult(), mrOk);
}

}  // namespace
}  // namespace korvi::stntest
