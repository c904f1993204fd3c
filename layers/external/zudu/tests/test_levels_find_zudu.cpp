// The layer's level table, the actions' documents, the list's select mode and the find of an
// action in the map: the level command edits the layer's own code lists and has the layer reload
// without telling other clients; the documents open from the list and the identification page,
// viewing only where some are linked; the select mode offers no change and returns the confirmed
// row; the find shows the picked action's drawing or says it has none.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/R_GlobalFlags.h"
#include "config/R_WindowCheck.h"
#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "dbaccess/tables/F_BrwCodeFile.h"
#include "layers/external/zudu/A_LayerDsp.h"
#include "layers/external/zudu/Br_Zudu.h"
#include "layers/external/zudu/Fr_DspIdent.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "layers/grf/I_DocumentLinks.h"
#include "layers/thematic/mapbase/Dlg_DigLevels.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_PileElement.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/T_BtnImageList.h"

namespace korvi {
namespace {

class TLevelsPostingAsc : public tablestest::TTestAsc {
public:
  void PostMessage(int MsgKind) override { Posted.push_back(MsgKind); }
  std::vector<int> Posted;
};

// Document links kept in memory, counted per action.
class TActionDocs : public virtual IDocumentLinkFile, public virtual TInterfacedObject {
public:
  bool AnyDoc(const TGrfIdt& Idt) override { return CountDocs(Idt) > 0; }
  int CountDocs(const TGrfIdt& Idt) override {
    const auto it = Docs.find(Idt.Number);
    return it == Docs.end() || Idt.Kind != 0 || Idt.Level != 0 || Idt.Specif != 0 ? 0 : it->second;
  }
  std::vector<std::string> DocCaptions(const TGrfIdt&) override { return {}; }
  bool DeleteDocLinks(const TGrfIdt& Idt) override { return Docs.erase(Idt.Number), true; }
  bool MoveDocLinks(const TGrfIdt&, const TGrfIdt&) override { return false; }
  std::map<std::int32_t, int> Docs;
};

// Action 1 and 2 have a line each on level 10; action 3 has a record and no drawing; action 1
// has two documents.
class ZuduLevelsFind : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Docs = MakeRef<TActionDocs>();
    Docs->Docs[1] = 2;
    SetDocumentLinkAttach([this](const std::string&, const std::string&, const std::string&, const std::string& T) {
      return T == ZuduDocTable ? Ref<IDocumentLinkFile>(Docs) : nullptr;
    });
    Asc = MakeRef<TLevelsPostingAsc>();
    Registry->SetASC(Asc);
    TJivError e;
    Ref<ICodeFile> codes = TCodeFile::Open(ftDspCodeFile, "DATA", ZuduCodeTable, true, e);
    ASSERT_TRUE(codes) << e.ToString();
    ASSERT_TRUE(codes->Add(ZuduLevelsCode, "Vrstvy ZUDU", 10, "Chodníky\\Obrubníky"));
    ASSERT_TRUE(codes->Add(ZuduGroupsCode, "Skupiny vrstev ZUDU", 1, "Chodníky"));
    codes->Close();
    Layer = TLayerDsp::CreateWithCfg();
    Layer->SetDatabaseName("DATA");
    Layer->Activate();
    Layer->DspCfg()->Update();
    for (std::int32_t n : {1, 2, 3}) {
      if (n < 3) {
        Ref<IPileLine> l = QueryInterface<IPileLine>(CreatePileElement(pkLine));
        l->SetDescription({{700000.0 + n, 1000000}, {700010.0 + n, 1000020}});
        l->SetIdt(TGrfIdt::Make(pkLine, 10, 0, n));
        l->SetLevel(10);
        ASSERT_TRUE(Layer->File()->Write(l));
      }
      TZuduDatRec r;
      r.Id = n;
      r.Ec = "E" + std::to_string(n);
      r.Nazev = "Chodník č. " + std::to_string(n);
      r.Count = n < 3 ? 1 : 0;
      r.Rect = {{static_cast<std::uint32_t>((700000 + n) * 1000), 1000000000u},
                {static_cast<std::uint32_t>((700010 + n) * 1000), 1000020000u}};
      ASSERT_TRUE(Layer->ActionDatWrite(r));
    }
    ASSERT_TRUE(Layer->File()->Flush());
    Layer->ReloadInfo();
  }
  void TearDown() override {
    ClearGlobalFlag(gfProcessRunning);
    Layer->Deactivate();
    Layer = nullptr;
    SetDocumentLinkAttach(nullptr);
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  std::vector<std::string> StoredCodes(const char* List) {
    TJivError e;
    Ref<ICodeFile> codes = TCodeFile::Open(ftDspCodeFile, "DATA", ZuduCodeTable, false, e);
    EXPECT_TRUE(codes) << e.ToString();
    std::vector<std::string> out;
    if (!codes) return out;
    TCodeFileRecs recs;
    codes->ReadAll(List, recs);
    for (const TCodeFileRec& r : recs) out.push_back(std::to_string(r.Number) + "=" + r.Name);
    codes->Close();
    return out;
  }
  Ref<TLevelsPostingAsc> Asc;
  Ref<TActionDocs> Docs;
  Ref<TLayerDsp> Layer;
};

// The list with the documents' browser recorded; editing links a document to the action.
class TDocsBrowser : public TfrmBrZudu {
public:
  TDocsBrowser(TLayerDsp* Layer, TActionDocs* Docs, bool Select) : TfrmBrZudu(Layer, nullptr, Select), FDocs(Docs) {}
  std::vector<std::pair<std::int32_t, bool>> Opened;

protected:
  void ExecuteDocuments(std::int32_t Action, bool Editable) override {
    Opened.push_back({Action, Editable});
    if (Editable) FDocs->Docs[Action] += 1;
  }

private:
  TActionDocs* FDocs;
};

TEST_F(ZuduLevelsFind, ListOpensTheDocumentsViewingOnlyWhereSomeAreLinked) {
  TDocsBrowser b(Layer.get(), Docs.get(), false);
  struct TCase {
    int Row;
    bool View;
  };
  for (const TCase c : {TCase{0, true}, TCase{1, false}, TCase{2, false}}) {
    SCOPED_TRACE(c.Row);
    b.FocusRow(c.Row);
    EXPECT_EQ(b.ShowDocButton()->isEnabled(), c.View);
    EXPECT_TRUE(b.EditDocButton()->isEnabled());
  }
  b.FocusRow(0);
  b.ShowDocButton()->click();
  // Editing the documents of action 2 links one: it may be viewed now.
  b.FocusRow(1);
  b.ShowDocFocused();  // disabled: nothing opens
  b.EditDocButton()->click();
  EXPECT_TRUE(b.ShowDocButton()->isEnabled());
  EXPECT_EQ(b.Opened, (std::vector<std::pair<std::int32_t, bool>>{{1, false}, {2, true}}));
  // Picking: the documents are viewed, never edited.
  TDocsBrowser pick(Layer.get(), Docs.get(), true);
  pick.FocusRow(0);
  EXPECT_TRUE(pick.ShowDocButton()->isEnabled());
  EXPECT_TRUE(pick.EditDocButton()->isHidden());
  pick.EditDocFocused();
  EXPECT_TRUE(pick.Opened.empty());
  // Without the right to view documents the command stays off.
  SysAdmin->RightsMgr->AllowAll = false;
  TDocsBrowser denied(Layer.get(), Docs.get(), false);
  denied.FocusRow(0);
  EXPECT_FALSE(denied.ShowDocButton()->isEnabled());
  EXPECT_FALSE(denied.EditDocButton()->isEnabled());
}

class TDocsIdentFrame : public TDspIdentFrame {
public:
  std::vector<std::pair<std::int32_t, bool>> Opened;

protected:
  void ExecuteDocuments(std::int32_t Action, bool Editable) override { Opened.push_back({Action, Editable}); }
};

TEST_F(ZuduLevelsFind, IdentificationPageOpensTheActionsDocuments) {
  struct TCase {
    const char* ActionId;
    bool View;
    bool EditRight;
  };
  const TCase cases[] = {{"1", true, true}, {"2", false, true}, {nullptr, false, true}, {"1", true, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ActionId ? c.ActionId : "none");
    SCOPED_TRACE(c.EditRight);
    SysAdmin->RightsMgr->AllowAll = c.EditRight;
    SysAdmin->RightsMgr->Granted.clear();
    if (!c.EditRight) SysAdmin->RightsMgr->Granted[ZuduRightShowDoc] = true;
    TDocsIdentFrame f;
    f.SetLayer(Layer.get());
    Ref<TObjLine> line = MakeRef<TObjLine>();
    line->SetLevel(10);
    if (c.ActionId) line->SetAppData(ZuduActionIdKey, c.ActionId);
    f.Update(line);
    EXPECT_EQ(f.mniShowDoc->isEnabled(), c.View);
    EXPECT_TRUE(f.mniShowDoc->isVisible());
    EXPECT_EQ(f.mniEditDoc->isVisible(), c.EditRight);
    f.ShowDoc();
    f.EditDoc();
    std::vector<std::pair<std::int32_t, bool>> expected;
    const std::int32_t action = c.ActionId ? std::stoi(c.ActionId) : 0;
    if (c.View) expected.push_back({action, false});
    if (c.EditRight && action != 0) expected.push_back({action, true});
    EXPECT_EQ(f.Opened, expected);
  }
}

TEST_F(ZuduLevelsFind, LevelCommandEditsTheLayersListsAndReloadsItHereAndAtTheOtherClients) {
  TLayerDspActions module(nullptr, nullptr, Layer.get());
  EXPECT_EQ(module.A_DspLevels->text().toStdString(), "Vrstvy ...");
  EXPECT_EQ(module.A_DspLevels->toolTip().toStdString(), "Vrstvy ZUDU");
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    std::string title;
    // The timer plays the user: a new level in the group of level 10, then OK or "Návrat".
    QTimer::singleShot(0, [ok, &title] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<TDigLevelsDlg*>(w)) {
          title = d->windowTitle().toStdString();
          d->SetInput([](const std::string&, bool, std::int32_t& Number, std::string& Name) {
            Number = 11;
            Name = "Zeleň";
            return true;
          });
          d->Select(d->LevelTree().Root().Children.front().get());
          d->InsertExecute(dnLevel);
          if (!ok || d->CanClose()) d->SetModalResult(ok ? mrOk : mrCancel);
        }
    });
    module.A_DspLevels->trigger();
    EXPECT_EQ(title, "Vrstvy ZUDU");
    const std::vector<std::string> levels = StoredCodes(ZuduLevelsCode);
    if (!ok) {
      EXPECT_EQ(levels, (std::vector<std::string>{"10=Chodníky\\Obrubníky"}));
      EXPECT_EQ(Layer->Cfg()->LevelName(11, "???", false, true, "\\"), "???");
      EXPECT_TRUE(Asc->Posted.empty());
      continue;
    }
    EXPECT_EQ(levels, (std::vector<std::string>{"10=Chodníky\\Obrubníky", "11=Chodníky\\Zeleň"}));
    EXPECT_EQ(StoredCodes(ZuduGroupsCode), (std::vector<std::string>{"1=Chodníky"}));
    // The map base's lists are not the layer's.
    EXPECT_TRUE(StoredCodes("DigLevels").empty());
    // The layer took the new level at once.
    EXPECT_EQ(Layer->Cfg()->LevelName(11, "???", false, true, "\\"), "Chodníky\\Zeleň");
  }
  EXPECT_EQ(Asc->Posted, (std::vector<int>{mtUpdateZudu}));
}

TEST_F(ZuduLevelsFind, SelectModeOffersNoChangeAndReturnsTheConfirmedRow) {
  TfrmBrZudu b(Layer.get(), nullptr, true);
  EXPECT_TRUE(b.SelectMode());
  EXPECT_EQ(b.windowTitle().toStdString(), "Vyhledat akci ZUDU");
  for (QPushButton* hidden : {b.NewButton(), b.EditButton(), b.DeleteButton(), b.FindButton(), b.OrphansButton(),
                              b.RecalcButton()}) {
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_FALSE(hidden->isEnabled()) << hidden->objectName().toStdString();
  }
  EXPECT_FALSE(b.ViewButton()->isHidden());
  ASSERT_TRUE(b.OkButton());
  // Nothing confirmed yet: no record.
  TZuduDatRec rec;
  EXPECT_FALSE(b.Selected(rec));
  EXPECT_EQ(rec.Id, 0);
  // The commands that change actions do nothing here, whatever calls them.
  b.FocusRow(1);
  b.DeleteFocused();
  EXPECT_TRUE(Layer->ActionExists(2));
  // A double click confirms the row.
  emit b.List()->cellDoubleClicked(1, 0);
  EXPECT_EQ(b.result(), QDialog::Accepted);
  ASSERT_TRUE(b.Selected(rec));
  EXPECT_EQ(rec.Id, 2);
  EXPECT_EQ(rec.Ec, "E2");
  // The ordinary list has no confirmation and keeps its commands.
  TfrmBrZudu plain(Layer.get());
  EXPECT_FALSE(plain.OkButton());
  EXPECT_FALSE(plain.DeleteButton()->isHidden());
}

TEST_F(ZuduLevelsFind, SelectReturnsNothingWhenTheListIsLeft) {
  bool seen = false;
  QTimer::singleShot(0, [&seen] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<TfrmBrZudu*>(w)) {
        seen = d->SelectMode();
        d->FocusRow(0);
        d->reject();
      }
  });
  TZuduDatRec rec;
  rec.Id = 9;
  EXPECT_FALSE(TfrmBrZudu::Select(Layer.get(), rec));
  EXPECT_TRUE(seen);
  EXPECT_EQ(rec.Id, 0);
  // "OK" on a row returns it.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<TfrmBrZudu*>(w)) {
        d->FocusRow(0);
        d->OkButton()->click();
      }
  });
  EXPECT_TRUE(TfrmBrZudu::Select(Layer.get(), rec));
  EXPECT_EQ(rec.Id, 1);
}

// The find with the pick answered and the map's show and the message recorded.
class TFindActions : public TLayerDspActions {
public:
  using TLayerDspActions::TLayerDspActions;
  std::int32_t Pick = 0;
  std::vector<std::string> Shown;
  std::vector<int> ShownCounts;
  std::vector<std::string> Infos;

protected:
  bool SelectAction(std::int32_t& Action) override {
    Action = Pick;
    return Pick != 0;
  }
  void LocalizeAction(const std::string& Caption, const Ref<IGrfObject>& Group) override {
    Shown.push_back(Caption);
    const Ref<IGrfGroup> g = QueryInterface<IGrfGroup>(Group);
    ShownCounts.push_back(g ? g->ObjectCount() : -1);
  }
  void ShowInfo(const std::string& Text) override { Infos.push_back(Text); }
};

TEST_F(ZuduLevelsFind, FindShowsThePickedActionsDrawingOrSaysItHasNone) {
  struct TCase {
    std::int32_t Pick;
    std::vector<std::string> Shown;
    std::vector<int> Counts;
    std::vector<std::string> Infos;
  };
  const TCase cases[] = {
      {2, {"objekty akce ZUDU (2)"}, {1}, {}},
      {3, {}, {}, {"K akci 3 nenalezen grafický popis !"}},
      {0, {}, {}, {}},  // nothing picked
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pick);
    TFindActions module(nullptr, nullptr, Layer.get());
    EXPECT_EQ(module.A_DspFind->text().toStdString(), "Akce ZUDU ...");
    module.Pick = c.Pick;
    module.A_DspFind->trigger();
    EXPECT_EQ(module.Shown, c.Shown);
    EXPECT_EQ(module.ShownCounts, c.Counts);
    EXPECT_EQ(module.Infos, c.Infos);
  }
  // The wait cursor does not outlive the find.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ZuduLevelsFind, ToolCommandsWaitForTheDrawingAndFollowTheirRights) {
  TLayerDspActions module(nullptr, nullptr, Layer.get());
  Ref<tablestest::TTestRights> rights = MakeRef<tablestest::TTestRights>();
  rights->AllowAll = false;
  QAction* const all[] = {module.A_DspBrowser,  module.A_DspLevels,   module.A_DspFind,
                          module.A_DspPalette, module.A_DspCodeFile, module.A_DspDocumentation};
  struct TCase {
    const char* Granted;
    QAction* Shown;  // the one command shown
  };
  const TCase cases[] = {
      {nullptr, nullptr},
      {ZuduRightBrowser, module.A_DspBrowser},
      {ZuduRightLevels, module.A_DspLevels},
      {ZuduRightFind, module.A_DspFind},
      {ZuduRightPalette, module.A_DspPalette},
      {ZuduRightCodeFile, module.A_DspCodeFile},
      {ZuduRightDocuments, module.A_DspDocumentation},
      // The documents' own rights are not the store's.
      {ZuduRightEditDoc, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Granted ? c.Granted : "none");
    rights->Granted.clear();
    if (c.Granted) rights->Granted[c.Granted] = true;
    module.RefreshRights(rights);
    for (QAction* a : all) EXPECT_EQ(a->isVisible(), a == c.Shown) << a->objectName().toStdString();
  }
  rights->AllowAll = true;
  module.RefreshRights(rights);
  module.UpdateActions();
  for (QAction* a : all) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  SetGlobalFlag(gfProcessRunning);
  module.UpdateActions();
  for (QAction* a : all)
    EXPECT_EQ(a->isEnabled(), a == module.A_DspFind) << a->objectName().toStdString();
  ClearGlobalFlag(gfProcessRunning);
  // A hidden command stays disabled when the drawing ends.
  rights->AllowAll = false;
  rights->Granted.clear();
  module.RefreshRights(rights);
  module.UpdateActions();
  EXPECT_FALSE(module.A_DspPalette->isEnabled());
}

TEST_F(ZuduLevelsFind, CodeListCommandEditsTheKindsOfSurveyOfTheLayersTable) {
  Registry->SetCfg(MakeRef<TCfgMgr>(MakeRef<TMemCfgStorage>()));
  {
    TJivError e;
    Ref<ICodeFile> codes = TCodeFile::Open(ftDspCodeFile, "DATA", ZuduCodeTable, false, e);
    ASSERT_TRUE(codes) << e.ToString();
    ASSERT_TRUE(codes->Add(ZuduKindLocationCode, "Druh zaměření", 1, "Geodetické zaměření"));
    ASSERT_TRUE(codes->Add(ZuduKindLocationCode, "Druh zaměření", 4, "Ortofotomapa"));
    codes->Close();
  }
  TLayerDspActions module(nullptr, nullptr, Layer.get());
  EXPECT_EQ(module.A_DspCodeFile->text().toStdString(), "Správa číselníku ...");
  EXPECT_EQ(module.A_DspCodeFile->toolTip().toStdString(), "Správa číselníku pro akce ZUDU");
  bool seen = false;
  QTimer::singleShot(0, [&seen] {
    auto* d = dynamic_cast<TBrwCodeFile*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    seen = true;
    EXPECT_EQ(d->windowTitle().toStdString(), "Druh zaměření");
    // Only the list's codes, not the levels and groups kept in the same table.
    std::vector<int> numbers;
    for (int r = 0; r < d->Grid()->model()->rowCount(); ++r)
      numbers.push_back(d->Grid()->model()->index(r, 2).data().toString().toInt());
    EXPECT_EQ(numbers, (std::vector<int>{1, 4}));
    EXPECT_TRUE(d->RecordAddAction()->isEnabled());
    d->SetModalResult(mrCancel);
  });
  module.A_DspCodeFile->trigger();
  EXPECT_TRUE(seen);
  // The levels' lists are untouched.
  EXPECT_EQ(StoredCodes(ZuduLevelsCode), (std::vector<std::string>{"10=Chodníky\\Obrubníky"}));
}

// The store's browser recorded, with the questions it would ask about the objects of documents.
class TDocStoreActions : public TLayerDspActions {
public:
  using TLayerDspActions::TLayerDspActions;
  struct TRun {
    std::string Session, Database, Table;
    bool Editable = false;
    std::function<Ref<IGrfObject>(const TGrfIdt&)> Get;
    std::function<bool(const TGrfIdt&)> Exists;
  };
  std::vector<TRun> Runs;

protected:
  void ExecuteDocumentStore(const std::string& Session, const std::string& Database, const std::string& Table,
                            bool Editable, const std::function<Ref<IGrfObject>(const TGrfIdt&)>& OnGetObject,
                            const std::function<bool(const TGrfIdt&)>& OnExistObject) override {
    Runs.push_back({Session, Database, Table, Editable, OnGetObject, OnExistObject});
  }
};

TEST_F(ZuduLevelsFind, DocumentationCommandOpensTheActionsStoreAndAnswersForItsActions) {
  TDocStoreActions module(nullptr, nullptr, Layer.get());
  EXPECT_EQ(module.A_DspDocumentation->text().toStdString(), "Dokumentace ...");
  EXPECT_EQ(module.A_DspDocumentation->toolTip().toStdString(), "Dokumentace akcí ZUDU");
  // Editable only with the right to edit the actions' documents.
  for (bool edit : {true, false}) {
    SysAdmin->RightsMgr->AllowAll = false;
    SysAdmin->RightsMgr->Granted.clear();
    SysAdmin->RightsMgr->Granted[ZuduRightDocuments] = true;
    if (edit) SysAdmin->RightsMgr->Granted[ZuduRightEditDoc] = true;
    module.A_DspDocumentation->trigger();
  }
  ASSERT_EQ(module.Runs.size(), 2u);
  for (const TDocStoreActions::TRun& r : module.Runs) {
    EXPECT_EQ(r.Session, "applic");
    EXPECT_EQ(r.Database, "DATA");
    EXPECT_EQ(r.Table, ZuduDocTable);
  }
  EXPECT_TRUE(module.Runs[0].Editable);
  EXPECT_FALSE(module.Runs[1].Editable);
  const TDocStoreActions::TRun& run = module.Runs[0];
  ASSERT_TRUE(run.Exists && run.Get);
  struct TCase {
    std::int32_t Action;
    bool Exists;
    int Objects;  // of the group found, -1 for none
  };
  const TCase cases[] = {{2, true, 1}, {3, true, 0}, {9, false, -1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Action);
    const TGrfIdt idt = TGrfIdt::Make(0, 0, 0, c.Action);
    EXPECT_EQ(run.Exists(idt), c.Exists);
    const Ref<IGrfGroup> group = QueryInterface<IGrfGroup>(run.Get(idt));
    EXPECT_EQ(group ? group->ObjectCount() : -1, c.Objects);
  }
}

// The list's documents column: the picture of the documents and their number where an action has
// some, read again after the documents were edited.
TEST_F(ZuduLevelsFind, DocumentsColumnMarksTheActionsWithDocuments) {
  CreateAplikRes();
  TDocsBrowser b(Layer.get(), Docs.get(), false);
  // The picture of the shared list (none where the list has no drawing of it) and the number.
  const bool picture = !AplikRes()->Images.Icon(137).isNull();
  auto shown = [&](int Row) {
    const QTableWidgetItem* item = b.List()->item(Row, TfrmBrZudu::DocumentsColumn);
    if (!item) return std::string("no item");
    if (!item->icon().isNull() != (picture && !item->text().isEmpty())) return std::string("picture out of step");
    return item->text().toStdString();
  };
  EXPECT_TRUE(b.List()->horizontalHeaderItem(TfrmBrZudu::DocumentsColumn)->text().isEmpty());
  EXPECT_EQ(b.List()->horizontalHeaderItem(TfrmBrZudu::DocumentsColumn)->toolTip().toStdString(),
            "Připojené dokumenty");
  // The check box of the drawing stays the first column's.
  EXPECT_TRUE(b.List()->item(0, 0)->flags() & Qt::ItemIsUserCheckable);
  EXPECT_EQ(b.List()->item(0, 2)->text().toStdString(), "Chodník č. 1");
  struct TCase {
    int Row;
    int Count;
  };
  for (const TCase c : {TCase{0, 2}, TCase{1, 0}, TCase{2, 0}}) {
    SCOPED_TRACE(c.Row);
    EXPECT_EQ(b.DocumentCount(c.Row), c.Count);
    EXPECT_EQ(shown(c.Row), c.Count > 0 ? std::to_string(c.Count) : std::string());
  }
  // Editing the documents of action 2 links one: its row shows the picture at once.
  b.FocusRow(1);
  b.EditDocButton()->click();
  EXPECT_EQ(b.DocumentCount(1), 1);
  EXPECT_EQ(shown(1), "1");
  // The documents unlinked elsewhere: read again, no row is marked.
  Docs->Docs.clear();
  b.Reload();
  for (int r = 0; r < 3; ++r) EXPECT_EQ(shown(r), "") << r;
  FreeAplikRes();
}

// A page that only keeps what the registration gives it.
class TItemsPage : public virtual ICfgDrawIdentTreeFrame, public virtual ICfgAttrListFrame {
public:
  std::string Section() override { return {}; }
  void SetSection(const std::string&) override {}
  std::string Description() override { return {}; }
  void SetDescription(const std::string&) override {}
  std::string Caption() override { return {}; }
  void SetCaption(const std::string&) override {}
  void Activate() override {}
  void Deactivate() override {}
  void Load(const Ref<IMapCfgStore>&) override {}
  void Default(const Ref<IMapCfgStore>&) override {}
  void Select() override {}
  void Save(const Ref<IMapCfgStore>&) override {}
  bool Validate(QWidget*&, std::string&) override { return true; }
  std::vector<std::string>& Items() override { return FItems; }
  void SetDefaultDraw(bool) override {}
  void SetDefaultIdent(bool) override {}
  void SetActiveEnabled(bool) override {}
  void SetDrawEnabled(bool) override {}
  void SetIdentEnabled(bool) override {}
  void SetOrderEnabled(bool) override {}
  std::vector<std::string> FItems;
};

TEST_F(ZuduLevelsFind, SettingsPagesListTheLevelsGroupsAndTypesInTheTextTheLayerReads) {
  Ref<ICfgReg> reg = MakeRef<TCfgReg>(NewMapCfgStorage());
  Layer->DspCfg()->RegisterConfiguration(reg, "Layers\\DSP", "Mapové vrstvy\\ZUDU");
  const TRegisterFrames frames = reg->RegFrames();
  std::vector<std::string> got;
  std::map<std::string, std::vector<std::string>> items;
  for (const TRegisterFrame& f : frames) {
    got.push_back(f.Section + " | " + f.Description + " | " + f.Caption);
    if (f.FrameType == cftDrawIdentTree || f.FrameType == cftAttrList) {
      TItemsPage page;
      f.OnActivate(static_cast<ICfgDrawIdentTreeFrame*>(&page));
      items[f.Section] = page.FItems;
    }
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "Layers\\DSP | Mapové vrstvy\\ZUDU | ZUDU",
                     "Layers\\DSP\\Vertices | Mapové vrstvy\\ZUDU\\Vrcholy | Zvýraznění vrcholů",
                     "Layers\\DSP\\Monostyle | Mapové vrstvy\\ZUDU\\Jednotný styl | Atributy jednotného stylu",
                     "Layers\\DSP\\Levels | Mapové vrstvy\\ZUDU\\Vrstvy | Nastavení vrstev",
                     "Layers\\DSP\\Types | Mapové vrstvy\\ZUDU\\Prvky | Nastavení prvků",
                     "Layers\\DSP\\LevelStyle | Mapové vrstvy\\ZUDU\\Atributy vrstev | Styl kresby vrstev"}));
  const std::vector<std::string> entries{"10=Chodníky\\Obrubníky", "100001=Chodníky"};
  EXPECT_EQ(items["Layers\\DSP\\Levels"], entries);
  EXPECT_EQ(items["Layers\\DSP\\Types"], (std::vector<std::string>{"0=Výplň", "1=Obrys", "2=Popis"}));
  EXPECT_EQ(items["Layers\\DSP\\LevelStyle"], entries);
  // What the pages write (the framework's text of window switches) is what the layer loads:
  // the group off in window 0 takes its level with it; the outline type off in window 1.
  Ref<IMapCfgStore> store = NewMapCfgStorage();
  store->WriteString("L\\Levels", "Draw",
                     WindowCheckToStr({{10, {true, true, true, true}}, {100001, {false, true, true, true}}}));
  store->WriteString("L\\Types", "Draw", WindowCheckToStr({{1, {true, false, true, true}}}));
  Layer->DspCfg()->LoadConfiguration(*store, "L");
  EXPECT_FALSE(Layer->Cfg()->GetLevelDraw(10, 0));
  EXPECT_TRUE(Layer->Cfg()->GetLevelDraw(10, 1));
  EXPECT_FALSE(Layer->Cfg()->GetTypeDraw(zetDraw, 1));
  EXPECT_TRUE(Layer->Cfg()->GetTypeDraw(zetDraw, 0));
  EXPECT_TRUE(Layer->Cfg()->GetTypeDraw(zetFill, 1));
  // The vertex highlighting as the vertex page writes it, kept across a save.
  store->WriteByte("L\\Vertices", "Symbol", 3);
  store->WriteString("L\\Vertices", "Color", "$0000000C");
  Layer->DspCfg()->LoadConfiguration(*store, "L");
  {
    const TPileVerticesCfg v = Layer->DspCfg()->Vertices();
    EXPECT_EQ(v.Symbol, 3);
    EXPECT_EQ(v.Color, 12);
    EXPECT_EQ(v.Opacity, 255);
    EXPECT_EQ(v.ScaleRange.Max, 500);
  }
  // Saved and loaded again, the switches stay.
  Layer->DspCfg()->SaveConfiguration(*store, "M");
  TWindowCheckArray saved;
  StrToWindowChecks(store->ReadString("M\\Levels", "Draw", ""), true, saved);
  EXPECT_FALSE(WindowCheckValue(saved, 100001, true)[0]);
  EXPECT_TRUE(WindowCheckValue(saved, 10, false)[0]);
  Layer->DspCfg()->LoadConfiguration(*store, "M");
  EXPECT_EQ(Layer->DspCfg()->Vertices().Symbol, 3);
  EXPECT_EQ(Layer->DspCfg()->Vertices().Color, 12);
}

}  // namespace
}  // namespace korvi
