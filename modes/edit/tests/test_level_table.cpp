// The level-table editor offscreen with real clicks and keys, over graphic files on the embedded
// engine: the tree loaded from the table, levels and groups added, renamed, deleted and dragged,
// the refusal of equal names among siblings, the removed levels that still hold objects listed
// with their counts from the file's summary, the table stored as one archived step under a lock,
// and what happens without a summary, without a table and under another user's lock.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTimer>

#include <functional>
#include <random>

#include "config/Ed_InputEdit.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "modes/edit/Dlg_LevelTable.h"
#include "modes/edit/tests/LevelTestKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "shell/managers/M_DbTools.h"
#include "ui/T_HtmlReport.h"
#include "ui/tests/UiTestUtils.h"

// The engine runs in process (tests/test_engine_env.cpp).

namespace korvi {
namespace {

using leveltest::TBoxAnswers;

class TLocksDouble : public virtual ILockMgr, public virtual TInterfacedObject {
public:
  void Activate() override {}
  void Deactivate() override {}
  TLockType Info(const std::string&, const std::string&, const TGrfIdt&, TLockRec&) override { return {}; }
  bool Unlocked(const std::string&, const std::string&, const TGrfIdt&, bool) override { return true; }
  bool Acquire(const std::string& Db, const std::string& Table, const TGrfIdt& Idt, const std::string& Description,
               bool) override {
    Calls.push_back("acquire " + Db + "/" + Table + "/" + std::to_string(Idt.Kind) + " " + Description);
    FLast = Refuse ? "Tabulka vrstev je uzamčena uživatelem Dvořák" : "";
    return !Refuse;
  }
  bool Release(const std::string& Db, const std::string& Table, const TGrfIdt& Idt) override {
    Calls.push_back("release " + Db + "/" + Table + "/" + std::to_string(Idt.Kind));
    return true;
  }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime) override {
    return false;
  }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime,
                        std::uint32_t) override {
    return false;
  }
  bool ReleasePermanent(const std::string&, const std::string&, const TGrfIdt&, bool) override { return false; }
  std::string LastMsg() override { return FLast; }
  void Clear(const std::string&, const std::string&, const TGrfIdt&, const TGrfIdt&) override {}
  std::vector<std::string> Calls;
  bool Refuse = false;

private:
  std::string FLast;
};

class TToolsDouble : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLocksDouble> Locks = MakeRef<TLocksDouble>();
};

// The vector layer as far as the editor asks it: the application interface with its levels.
class TAppLayer : public apptest::TLayerDouble {
public:
  Ref<IGrfAppInterfaceEx> AppI;
  Ref<IGrfAppInterface> App() override { return AppI; }
};

class TAppLayerMgr : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType) override { return Layer; }
  Ref<ILayerGRF> Grf() override { return Layer; }
  Ref<TAppLayer> Layer = MakeRef<TAppLayer>();
};

// The tables' registry with the object model's services: the layer and the real object cache.
class TTableRegistry : public TTableMgrsSlots, public virtual IMapObjServices {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IPaintMgr> Paint() override { return nullptr; }
  Ref<IGRFCache> GRFCache() override { return Cache; }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }
  Ref<TAppLayerMgr> LayerMgr = MakeRef<TAppLayerMgr>();
  Ref<TGrfCache> Cache;
};

class LevelTable : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    Reg = MakeRef<TTableRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Reg->SetDbTools(Tools);
    Reg->Cache = MakeRef<TGrfCache>();
    Reg->Cache->Activate();
    Env = MakeRef<apptest::TEnvDouble>();
    App = MakeRef<apptest::TTestApp>(Env);
    App->RegisterLevelSections({{"ZEL", "Zeleň", "PARK"}, {"ULI", "Ulice", "PARK"}});
    Reg->LayerMgr->Layer->AppI = App;
    SetMapInterface(Reg);
  }
  void TearDown() override {
    Reg->Cache->Deactivate();
    SetMapInterface(nullptr);
    Reg = nullptr;
    TablesFixture::TearDown();
  }

  Ref<IGrfFile> OpenFile(const std::string& Name = "Zelen") {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Name, "", true, e);
    EXPECT_TRUE(f) << e.ToString();
    return f;
  }
  // The file "Zelen" with a levels object of these levels.
  Ref<IGrfFile> FileWithLevels(const std::vector<std::pair<std::uint16_t, std::string>>& Levels) {
    Ref<IGrfFile> f = OpenFile();
    Ref<INVLevels> l = testkit::MakeLevels(Levels);
    l->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    EXPECT_TRUE(f->ObjectInsert(l, true));
    return f;
  }
  // Count objects of a kind into a level.
  void AddObjects(const Ref<IGrfFile>& File, std::uint8_t Kind, std::uint16_t Level, int Count) {
    for (int i = 0; i < Count; ++i) {
      const TMapCoordF o{700000.0 + 10 * i, 1000000.0 + Level};
      Ref<IGrfObject> obj;
      if (Kind == 1) {
        auto p = MakeRef<TObjPoint>();
        p->SetOrigin(o);
        obj = p;
      } else if (Kind == 2) {
        auto l = MakeRef<TObjLine>();
        l->SetElementCount(1);
        l->SetElementCoords(0, {o, TMapCoordF{o.Y + 5, o.X + 3}});
        obj = l;
      } else {
        auto a = MakeRef<tObjArea>();
        a->SetElementCount(1);
        a->SetElementCoords(0, {o, TMapCoordF{o.Y + 4, o.X}, TMapCoordF{o.Y + 4, o.X + 4}, TMapCoordF{o.Y, o.X + 4}});
        obj = a;
      }
      obj->SetIdt(TGrfIdt::Make(Kind, Level, 0, 0));
      ASSERT_TRUE(File->ObjectAdd(obj, true));
    }
  }
  Ref<INVLevels> StoredLevels() {
    Ref<IGrfFile> f = OpenFile();
    return QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  }

  // A dialog over a levels object, shown (not modally) as the user sees it.
  std::unique_ptr<TObjLevelsDlg> Dialog(const Ref<INVLevels>& Levels, const Ref<IGrfFile>& File = nullptr) {
    auto d = std::make_unique<TObjLevelsDlg>();
    d->SetObjects("DATA", "Zelen", File, Levels);
    d->show();
    QApplication::setActiveWindow(d.get());
    d->Tree()->setFocus();
    QApplication::processEvents();
    return d;
  }
  // The tree as text: "n:name" for a level, "n:name{...}" for a group, "!" for a disabled node.
  std::string TreeText(TObjLevelsDlg& D, PVirtualNode Parent = nullptr) {
    TLevelTree* t = D.Tree();
    if (!Parent) Parent = t->RootNode();
    std::string r;
    for (auto& c : Parent->Children) {
      const TLevelNodeData* d = D.Data(c.get());
      if (!r.empty()) r += ", ";
      r += std::to_string(d->Number) + ":" + d->Name + (t->IsDisabled(c.get()) ? "!" : "");
      if (d->TreeLevel == TTreeLevel::Group) r += "{" + TreeText(D, c.get()) + "}";
    }
    return r;
  }
  PVirtualNode Node(TObjLevelsDlg& D, const std::string& Name) {
    for (PVirtualNode n = D.Tree()->GetFirst(); n; n = D.Tree()->GetNext(n))
      if (D.Data(n)->Name == Name) return n;
    ADD_FAILURE() << "no node " << Name;
    return nullptr;
  }
  // A click on a node's row (column 1), with modifiers.
  void ClickNode(TObjLevelsDlg& D, PVirtualNode N, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    D.Tree()->ScrollIntoView(N);
    const QPoint p = D.Tree()->GetDisplayRect(N, 1).center();
    viewkit::Mouse(D.Tree()->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Mods);
    viewkit::Mouse(D.Tree()->viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Mods);
  }
  // A key typed into the tree of the active dialog (a closed input dialog leaves no window active).
  static void Key(TObjLevelsDlg& D, Qt::Key K) {
    QApplication::setActiveWindow(&D);
    D.Tree()->setFocus();
    QTest::keyClick(D.Tree(), K);
  }
  // Answers the next input dialog: the number (when given) and the name typed in, then OK.
  static QTimer* AnswerInput(std::function<void(TInputEditDlg*)> Fill) {
    return test::WhenModal([Fill](QWidget* W) {
      auto* dlg = dynamic_cast<TInputEditDlg*>(W);
      ASSERT_NE(dlg, nullptr);
      Fill(dlg);
      QTest::mouseClick(dlg->OkBtn(), Qt::LeftButton);
    }, 10000, [](QWidget* W) { return dynamic_cast<TInputEditDlg*>(W) != nullptr; });
  }
  static void TypeNumber(TInputEditDlg* Dlg, int Number) {
    auto* spin = dynamic_cast<QDoubleSpinBox*>(Dlg->RowControl(0));
    ASSERT_NE(spin, nullptr);
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(Number));
  }
  // Typed key by key; the letters beyond ASCII go as the text of their key events.
  static void TypeName(TInputEditDlg* Dlg, int Row, const std::string& Name) {
    auto* edit = dynamic_cast<QLineEdit*>(Dlg->RowControl(Row));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    for (QChar c : QString::fromStdString(Name)) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
      QApplication::sendEvent(edit, &release);
    }
  }

  Ref<TTableRegistry> Reg;
  Ref<TToolsDouble> Tools = MakeRef<TToolsDouble>();
  Ref<apptest::TEnvDouble> Env;
  Ref<apptest::TTestApp> App;
};

TEST_F(LevelTable, TheTreeJoinsGroupsIgnoringCaseAndCountsItsLevels) {
  Ref<INVLevels> l = testkit::MakeLevels({{1, "A\\B\\x"}, {2, "a\\b\\y"}, {3, "Trávníky"}});
  // Level 3 is the application's own, kept in step by it: shown greyed.
  apptest::TTestApp& app = *App;
  TGrfAppLevelRec sync = apptest::Level(3, "Trávníky");
  sync.LevelSync = true;
  app.RegisterLevels({sync});
  auto d = Dialog(l);
  // One group holding one group holding both levels, named as the last level met writes them;
  // groups before levels.
  EXPECT_EQ(TreeText(*d), "1:a{2:b{1:x, 2:y}}, 3:Trávníky!");
  EXPECT_EQ(d->StatusText(), " Počet vrstev: 3");
  EXPECT_EQ(d->FullPath(Node(*d, "y")), "a\\b\\y");
  EXPECT_EQ(d->LastNumber(TTreeLevel::Level), 4);
  EXPECT_EQ(d->LastNumber(TTreeLevel::Group), 3);
  EXPECT_EQ(d->Tree()->Text(Node(*d, "b"), 1), "b");

  auto empty = Dialog(testkit::MakeLevels({}));
  EXPECT_EQ(empty->LastNumber(TTreeLevel::Level), 1);
  EXPECT_EQ(empty->LastNumber(TTreeLevel::Group), 1);
  EXPECT_EQ(empty->StatusText(), " Počet vrstev: 0");
  EXPECT_FALSE(empty->EditBtn()->isEnabled());
  EXPECT_FALSE(empty->DeleteBtn()->isEnabled());
  EXPECT_TRUE(empty->InsertGroupeBtn()->isEnabled());

  // Numbers show grouped by three.
  auto big = Dialog(testkit::MakeLevels({{12345, "Velká"}}));
  EXPECT_EQ(big->Tree()->Text(big->Tree()->GetFirst(), 0), "12 345");
  EXPECT_EQ(big->LastNumber(TTreeLevel::Level), 12346);
}

TEST_F(LevelTable, AddingALevelGoesIntoTheSelectedGroupOrIsRefusedWithItsReason) {
  TGrfAppLevelRec registered = apptest::Level(30, "Aplikace\\Stromy");
  App->RegisterLevels({registered});
  struct TCase {
    const char* Select;  // the node selected first, none for no selection
    int Number;
    std::string Name;
    std::string Warning;  // empty: added
    std::string Tree;
  } cases[] = {
      {"x", 8, "Nová", "", "1:Parky{3:x, 8:Nová}, 5:Trávníky"},
      {"Parky", 9, "Ve skupině", "", "1:Parky{3:x, 9:Ve skupině}, 5:Trávníky"},
      {nullptr, 6, "Nahoře", "", "1:Parky{3:x}, 5:Trávníky, 6:Nahoře"},
      {"x", 5, "Druhá pětka", "Vrstva s číslem 5 již existuje!", "1:Parky{3:x}, 5:Trávníky"},
      {"x", 30, "Cizí", "Vrstva s číslem 30 je zaregistována pro aplikaci!", "1:Parky{3:x}, 5:Trávníky"},
      {"x", 7, "Parky\\Nové", "V názvu vrstvy nesmí být znak \"\\\"", "1:Parky{3:x}, 5:Trávníky"},
  };
  for (const TCase& c : cases) {
    auto d = Dialog(testkit::MakeLevels({{3, "Parky\\x"}, {5, "Trávníky"}}));
    d->Tree()->FullExpand();
    if (c.Select) ClickNode(*d, Node(*d, c.Select));
    TBoxAnswers boxes;
    AnswerInput([&](TInputEditDlg* Dlg) {
      auto* spin = dynamic_cast<QDoubleSpinBox*>(Dlg->RowControl(0));
      EXPECT_EQ(spin->value(), 6) << "the next free number";
      TypeNumber(Dlg, c.Number);
      TypeName(Dlg, 1, c.Name);
    });
    QTest::mouseClick(d->InsertLevelBtn(), Qt::LeftButton);
    EXPECT_EQ(TreeText(*d), c.Tree) << c.Name;
    EXPECT_EQ(boxes.Texts, c.Warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Warning})
        << c.Name;
    if (c.Warning.empty()) {
      ASSERT_EQ(d->Tree()->SelectedCount(), 1u);
      EXPECT_EQ(d->Data(d->Tree()->Selection()[0])->Name, c.Name) << "the new level alone is selected";
      EXPECT_EQ(d->StatusText(), " Počet vrstev: 3");
    }
  }
}

TEST_F(LevelTable, GroupsAreAddedRenamedAndDeletedWithEverythingInside) {
  auto d = Dialog(testkit::MakeLevels({{3, "Parky\\x"}, {5, "Trávníky"}}));
  d->Tree()->FullExpand();
  TBoxAnswers boxes({"OK", "Ano"});
  // A group in the group of the selected level.
  ClickNode(*d, Node(*d, "x"));
  AnswerInput([&](TInputEditDlg* Dlg) { TypeName(Dlg, 1, "Staré"); });
  QTest::mouseClick(d->InsertGroupeBtn(), Qt::LeftButton);
  EXPECT_EQ(TreeText(*d), "1:Parky{2:Staré{}, 3:x}, 5:Trávníky");
  // Renamed with F2 to a number another group has: refused.
  ClickNode(*d, Node(*d, "Staré"));
  AnswerInput([&](TInputEditDlg* Dlg) {
    TypeNumber(Dlg, 1);
    TypeName(Dlg, 1, "Jiné");
  });
  Key(*d, Qt::Key_F2);
  EXPECT_EQ(TreeText(*d), "1:Parky{2:Staré{}, 3:x}, 5:Trávníky");
  EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Skupina vrstev se číslem 1 již existuje!"}));
  // A level keeps its number when renamed.
  ClickNode(*d, Node(*d, "Trávníky"));
  AnswerInput([&](TInputEditDlg* Dlg) { TypeName(Dlg, 0, "Louky"); });
  QTest::mouseClick(d->EditBtn(), Qt::LeftButton);
  EXPECT_EQ(TreeText(*d), "1:Parky{2:Staré{}, 3:x}, 5:Louky");
  // The group with everything inside, after the question.
  ClickNode(*d, Node(*d, "Parky"));
  Key(*d, Qt::Key_Delete);
  EXPECT_EQ(boxes.Texts.back(), "Odebrat skupinu č. 1 - Parky?");
  EXPECT_EQ(TreeText(*d), "5:Louky");
  EXPECT_EQ(d->StatusText(), " Počet vrstev: 1");
}

TEST_F(LevelTable, EqualNamesAmongSiblingsKeepTheDialogOpenWithTheLaterNodeSelected) {
  struct TCase {
    std::vector<std::pair<std::uint16_t, std::string>> Levels;
    const char* Rename;     // a node renamed in the dialog first, none for none
    int NameRow;            // the row of the name in its rename dialog
    std::string NewName;
    std::string Warning;    // empty: accepted
    const char* Selected;   // the node selected after the warning
  } cases[] = {
      // A group and a level of one name: groups come first, the later node is the level.
      {{{1, "Stromy\\Lípy"}, {2, "stromy"}}, nullptr, 0, "", "Vrstva s názvem stromy se opakuje!", "stromy"},
      // Two levels of one group, one renamed like the other but for the case of its letters.
      {{{1, "Parky\\Lípy"}, {2, "Parky\\Duby"}}, "Duby", 0, "LÍPY", "Vrstva s názvem LÍPY se opakuje!", "LÍPY"},
      // A group renamed like a level beside it: the later node is the level.
      {{{1, "Parky\\Lípy"}, {2, "Aleje"}, {3, "Sady\\Jabloně"}}, "Sady", 1, "aleje", "Vrstva s názvem Aleje se opakuje!",
       "Aleje"},
      // Equal names in different groups are allowed.
      {{{1, "Parky\\Lípy"}, {2, "Aleje\\Lípy"}}, nullptr, 0, "", "", nullptr},
  };
  int file = 0;
  for (const TCase& c : cases) {
    Ref<IGrfFile> f = OpenFile("Soubor" + std::to_string(++file));
    auto d = Dialog(testkit::MakeLevels(c.Levels), f);
    d->Tree()->FullExpand();
    if (c.Rename) {
      ClickNode(*d, Node(*d, c.Rename));
      AnswerInput([&](TInputEditDlg* Dlg) { TypeName(Dlg, c.NameRow, c.NewName); });
      QTest::mouseClick(d->EditBtn(), Qt::LeftButton);
    }
    TBoxAnswers boxes;
    QTest::mouseClick(d->OkBtn(), Qt::LeftButton);
    if (c.Warning.empty()) {
      EXPECT_TRUE(boxes.Texts.empty());
      EXPECT_EQ(d->ModalResult(), mrOk);
      continue;
    }
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{c.Warning}));
    EXPECT_EQ(d->ModalResult(), mrNone) << "the dialog stays open";
    ASSERT_EQ(d->Tree()->SelectedCount(), 1u);
    EXPECT_EQ(d->Data(d->Tree()->Selection()[0])->Name, c.Selected);
    EXPECT_EQ(d->Tree()->FocusedNode(), d->Tree()->Selection()[0]);
  }
}

// The file's summary counts the objects of each kind and level: the levels removed in the dialog
// that still hold objects are listed in the summary's order with their total.
TEST_F(LevelTable, RemovedLevelsThatHoldObjectsAreListedWithTheirCountsBeforeTheTableIsStored) {
  Ref<IGrfFile> f = FileWithLevels({{4, "Stromy"}, {5, "Keře"}, {9, "Trávníky"}, {11, "Prázdná"}});
  AddObjects(f, 1, 4, 5);
  AddObjects(f, 2, 4, 2);
  AddObjects(f, 3, 9, 1);
  AddObjects(f, 1, 5, 3);
  f = nullptr;
  // The cache holds the table as it was.
  Ref<INVLevels> cached = QueryInterface<INVLevels>(
      Reg->Cache->CreateDefinition(ltGrf, TJivFullName::Make("DATA", "Zelen", ""), 128));
  ASSERT_TRUE(cached);
  EXPECT_TRUE(cached->GetLevelExists(4));

  std::vector<std::string> script;
  TBoxAnswers boxes({"Ano", "Ano", "Ne", "Ano"});
  test::WhenModal([&](QWidget* W) {
    auto* d = dynamic_cast<TObjLevelsDlg*>(W);
    ASSERT_NE(d, nullptr);
    script.push_back(d->windowTitle().toStdString());
    // Level 4 and then, with Ctrl, levels 9 and 11 (empty) are removed.
    ClickNode(*d, Node(*d, "Stromy"));
    Key(*d, Qt::Key_Delete);
    ClickNode(*d, Node(*d, "Trávníky"));
    ClickNode(*d, Node(*d, "Prázdná"), Qt::ControlModifier);
    QTest::mouseClick(d->DeleteBtn(), Qt::LeftButton);
    script.push_back(TreeText(*d));
    QTest::mouseClick(d->OkBtn(), Qt::LeftButton);  // "Ne": stays open
    script.push_back(d->isVisible() ? "open" : "closed");
    QTest::mouseClick(d->OkBtn(), Qt::LeftButton);  // "Ano"
  }, 20000, [](QWidget* W) { return dynamic_cast<TObjLevelsDlg*>(W) != nullptr; });
  EXPECT_TRUE(TObjLevelsDlg::Execute("DATA", "Zelen", ""));
  EXPECT_EQ(script, (std::vector<std::string>{"Správce grafických vrstev – Zelen", "5:Keře", "open"}));
  const std::string question = "Ve vymazaných vrstvách (4, 9) je nalezeno 8 objektů!<br>Pokračovat?";
  EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Odebrat vrstvu č. 4 - Stromy?",
                                                   "Odebrat vybrané vrstvy / skupiny (2)?", question, question}));
  Ref<INVLevels> stored = StoredLevels();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->AllLevels(), (TWordArray{5}));
  EXPECT_EQ(Archive->Steps, (std::vector<std::string>{"změna grafických vrstev"}));
  EXPECT_EQ(Archive->Ended, 1);
  EXPECT_EQ(Tools->Locks->Calls, (std::vector<std::string>{"acquire DATA/Zelen/128 editace", "release DATA/Zelen/128"}));
  Ref<INVLevels> again = QueryInterface<INVLevels>(
      Reg->Cache->CreateDefinition(ltGrf, TJivFullName::Make("DATA", "Zelen", ""), 128));
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->GetLevelExists(4)) << "the cached copy was dropped";
}

// A write of the table the file refuses is reported, and the answer says that nothing was stored.
TEST_F(LevelTable, ARefusedWriteOfTheTableIsReported) {
  Ref<IGrfFile> f = FileWithLevels({{4, "Stromy"}, {5, "Keře"}});
  f = nullptr;
  TBoxAnswers boxes;
  test::WhenModal([&](QWidget* W) {
    auto* d = dynamic_cast<TObjLevelsDlg*>(W);
    ASSERT_NE(d, nullptr);
    // The table goes from the file while the dialog is open: the write has nothing to replace.
    TJivError e;
    Ref<IGrfFile> other = TGrfFile::Open("DATA", "Zelen", "", false, e);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->ObjectDelete(TGrfIdt::Make(128, 0, 0, 0)));
    other = nullptr;
    QTest::mouseClick(d->OkBtn(), Qt::LeftButton);
  }, 20000, [](QWidget* W) { return dynamic_cast<TObjLevelsDlg*>(W) != nullptr; });
  EXPECT_FALSE(TObjLevelsDlg::Execute("DATA", "Zelen", ""));
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0].rfind("Tabulku vrstev souboru Zelen se nepodařilo zapsat!", 0), 0u) << boxes.Texts[0];
  EXPECT_EQ(Tools->Locks->Calls, (std::vector<std::string>{"acquire DATA/Zelen/128 editace", "release DATA/Zelen/128"}));
}

// Without a summary the objects of removed levels cannot be counted: such a table stays in the
// dialog; a table without removed levels is stored after the error.
TEST_F(LevelTable, WithoutASummaryATableWithRemovedLevelsIsNotStored) {
  struct TCase {
    bool RemoveOne;
    std::vector<QString> Answers;
    int Result;
  } cases[] = {{true, {"Ano", "OK"}, mrNone}, {false, {"OK"}, mrOk}};
  for (const TCase& c : cases) {
    Ref<INVLevels> l = testkit::MakeLevels({{4, "Stromy"}, {5, "Keře"}});
    auto d = Dialog(l);
    d->SystemInfo = [] { return Ref<IGrfSystemInfo>(); };
    TBoxAnswers boxes(c.Answers);
    if (c.RemoveOne) {
      ClickNode(*d, Node(*d, "Stromy"));
      QTest::mouseClick(d->DeleteBtn(), Qt::LeftButton);
    }
    QTest::mouseClick(d->OkBtn(), Qt::LeftButton);
    EXPECT_EQ(boxes.Texts.back(), "Nenalezeny systémové informace o souboru!");
    EXPECT_EQ(d->ModalResult(), c.Result) << c.RemoveOne;
  }
}

TEST_F(LevelTable, CancellingKeepsTheStoredTableAndAMissingTableIsCreatedOnRequest) {
  // No table: "Ne" opens nothing.
  OpenFile();
  {
    TBoxAnswers boxes({"Ne"});
    EXPECT_FALSE(TObjLevelsDlg::Execute("DATA", "Zelen", ""));
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Soubor neobsahuje tabulku vrstev.<br>Založit novou?"}));
    EXPECT_FALSE(StoredLevels());
  }
  // "Ano" stores an empty table at once; a level added and cancelled is not stored.
  {
    TBoxAnswers boxes({"Ano"});
    test::WhenModal([&](QWidget* W) {
      auto* d = dynamic_cast<TObjLevelsDlg*>(W);
      AnswerInput([&](TInputEditDlg* Dlg) { TypeName(Dlg, 1, "Nová"); });
      QTest::mouseClick(d->InsertLevelBtn(), Qt::LeftButton);
      EXPECT_EQ(TreeText(*d), "1:Nová");
      QTest::mouseClick(d->CancelBtn(), Qt::LeftButton);
    }, 20000, [](QWidget* W) { return dynamic_cast<TObjLevelsDlg*>(W) != nullptr; });
    EXPECT_FALSE(TObjLevelsDlg::Execute("DATA", "Zelen", ""));
    Ref<INVLevels> stored = StoredLevels();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->LevelCount(), 0);
    EXPECT_TRUE(Archive->Steps.empty());
  }
  // Another user's lock: the lock manager's message and nothing shown.
  Tools->Locks->Refuse = true;
  {
    TBoxAnswers boxes;
    EXPECT_FALSE(TObjLevelsDlg::Execute("DATA", "Zelen", ""));
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Tabulka vrstev je uzamčena uživatelem Dvořák"}));
  }
  // A file that does not exist.
  {
    TBoxAnswers boxes;
    EXPECT_FALSE(TObjLevelsDlg::Execute("DATA", "Neni", ""));
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_NE(boxes.Texts[0].find("aplikační soubor"), std::string::npos) << boxes.Texts[0];
  }
}

// Mouse drags over the tree's rows: a press on a selected node, a move beyond the drag distance
// and the release over the target.
void Drag(TObjLevelsDlg& D, PVirtualNode From, PVirtualNode To, int YInRow) {
  QWidget* vp = D.Tree()->viewport();
  const QPoint a = D.Tree()->GetDisplayRect(From, 1).center();
  const QRect r = D.Tree()->GetDisplayRect(To, 1);
  const QPoint b(r.center().x(), r.top() + YInRow);
  viewkit::Mouse(vp, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
  viewkit::Mouse(vp, QEvent::MouseMove, a + QPoint(0, 8), Qt::NoButton, Qt::LeftButton);
  viewkit::Mouse(vp, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
  viewkit::Mouse(vp, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
}

TEST_F(LevelTable, DraggedLevelsMoveIntoAGroupButASelectionWithAGroupStays) {
  auto d = Dialog(testkit::MakeLevels({{1, "Lípy"}, {2, "Duby"}, {3, "Parky\\Keře"}, {4, "Aleje\\Javory"}}));
  d->Tree()->FullExpand();
  // Two levels onto a group: both its last children, in tree order.
  ClickNode(*d, Node(*d, "Lípy"));
  ClickNode(*d, Node(*d, "Duby"), Qt::ControlModifier);
  const int middle = d->Tree()->GetDisplayRect(Node(*d, "Parky"), 1).height() / 2;
  Drag(*d, Node(*d, "Duby"), Node(*d, "Parky"), middle);
  EXPECT_EQ(TreeText(*d), "1:Parky{1:Lípy, 2:Duby, 3:Keře}, 2:Aleje{4:Javory}");
  EXPECT_EQ(d->FullPath(Node(*d, "Duby")), "Parky\\Duby");
  // Onto a level: beside it.
  ClickNode(*d, Node(*d, "Keře"));
  Drag(*d, Node(*d, "Keře"), Node(*d, "Javory"), middle);
  EXPECT_EQ(TreeText(*d), "1:Parky{1:Lípy, 2:Duby}, 2:Aleje{3:Keře, 4:Javory}");
  // A group with a level: no drag.
  ClickNode(*d, Node(*d, "Aleje"));
  ClickNode(*d, Node(*d, "Lípy"), Qt::ControlModifier);
  EXPECT_FALSE(d->TreeDragAllowed());
  Drag(*d, Node(*d, "Lípy"), Node(*d, "Javory"), middle);
  EXPECT_EQ(TreeText(*d), "1:Parky{1:Lípy, 2:Duby}, 2:Aleje{3:Keře, 4:Javory}");
  // A group onto itself changes nothing.
  ClickNode(*d, Node(*d, "Parky"));
  d->TreeDragDrop(Node(*d, "Parky"), dmOnNode);
  EXPECT_EQ(TreeText(*d), "1:Parky{1:Lípy, 2:Duby}, 2:Aleje{3:Keře, 4:Javory}");
  // Above a group: beside the group, not into it.
  ClickNode(*d, Node(*d, "Lípy"));
  Drag(*d, Node(*d, "Lípy"), Node(*d, "Aleje"), 1);
  EXPECT_EQ(TreeText(*d), "1:Parky{2:Duby}, 2:Aleje{3:Keře, 4:Javory}, 1:Lípy");
  EXPECT_EQ(d->FullPath(Node(*d, "Lípy")), "Lípy");
}

TEST_F(LevelTable, TheHeaderSortsByNameAndTheListGoesToAReport) {
  auto d = Dialog(testkit::MakeLevels({{1, "Lípy"}, {2, "Duby"}, {3, "Parky\\Keře"}}));
  EXPECT_EQ(TreeText(*d), "1:Parky{3:Keře}, 1:Lípy, 2:Duby");
  d->TreeHeaderClick(1);
  EXPECT_EQ(TreeText(*d), "1:Parky{3:Keře}, 2:Duby, 1:Lípy");
  std::string page;
  auto old = THtmlReport::ShowPage;
  THtmlReport::ShowPage = [&](const std::string& Title, const std::string& File) {
    page = Title + "|" + File;
  };
  QTest::mouseClick(d->ReportBtn(), Qt::LeftButton);
  THtmlReport::ShowPage = old;
  EXPECT_EQ(page.substr(0, page.find('|')), "Aplikační vrstvy");
}

TEST_F(LevelTable, TheApplicationsSectionsBringTheirLevelsGreyedAndTakeThemAway) {
  TGrfAppLevelRec a = apptest::Level(30, "Zeleň\\Stromy");
  TGrfAppLevelRec b = apptest::Level(31, "Zeleň\\Keře");
  TGrfAppLevelRec c = apptest::Level(40, "Ulice");
  c.Section = "ULI";
  App->RegisterLevels({a, b, c});
  Ref<INVLevels> l = testkit::MakeLevels({{1, "Moje"}, {40, "Moje ulice"}});
  auto d = Dialog(l);
  // Ticking "Zeleň" and "Ulice": the registered levels come under their registered paths,
  // replacing the user's level 40.
  auto tick = [&](std::vector<bool> Ticks) {
    AnswerInput([Ticks](TInputEditDlg* Dlg) {
      auto* tree = dynamic_cast<QTreeWidget*>(Dlg->RowControl(0));
      ASSERT_NE(tree, nullptr);
      for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setCheckState(0, Ticks[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    });
    QTest::mouseClick(d->RequiredBtn(), Qt::LeftButton);
  };
  tick({true, true});
  EXPECT_TRUE(l->SectionExists("ZEL"));
  EXPECT_EQ(TreeText(*d), "1:Zeleň!{30:Stromy!, 31:Keře!}, 1:Moje, 40:Ulice!");
  tick({true, false});
  EXPECT_FALSE(l->SectionExists("ULI"));
  EXPECT_EQ(TreeText(*d), "1:Zeleň!{30:Stromy!, 31:Keře!}, 1:Moje");
  tick({false, false});
  EXPECT_EQ(TreeText(*d), "1:Moje") << "the emptied group goes too";
  // Without registered levels the command only says so.
  Reg->LayerMgr->Layer->AppI = MakeRef<apptest::TTestApp>(Env);
  TBoxAnswers boxes;
  QTest::mouseClick(d->RequiredBtn(), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Nejsou registrovány žádné aplikační vrstvy"}));
}

}  // namespace
}  // namespace korvi
