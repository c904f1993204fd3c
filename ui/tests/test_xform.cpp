#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <set>

#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/T_xForm.h"
#include "ui/tests/UiTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace korvi {

// A dialog that fails while preparing itself.
class TBrokenDlg : public TxForm {
  Q_OBJECT
public:
  using TxForm::TxForm;
  void BeforeShowModal() override { RaiseMsg("Chybí tabulka %s", {std::string("T1")}); }
};

// A dialog that records the hooks and confirms itself.
class TRecordingDlg : public TxForm {
  Q_OBJECT
public:
  using TxForm::TxForm;
  static inline std::vector<std::string> Calls;
  static inline int Answer = mrOk;
  void BeforeShowModal() override { Calls.push_back("BeforeShowModal"); }
  void AfterShow() override {
    Calls.push_back("AfterShow");
    SetModalResult(Answer);
  }
  bool ModalResultOk(int ModalResult) override {
    Calls.push_back("ModalResultOk");
    return TxForm::ModalResultOk(ModalResult);
  }
};

// Two dialogs without a meta-object of their own: Qt names both after their base.
class TPlainDlgA : public TRecordingDlg {
public:
  using TRecordingDlg::TRecordingDlg;
};
class TPlainDlgB : public TRecordingDlg {
public:
  using TRecordingDlg::TRecordingDlg;
};

class TSampleFrame : public TxFrame {
  Q_OBJECT
public:
  explicit TSampleFrame(QWidget* Parent) : TxFrame(Parent) { resize(200, 120); }
  static inline std::vector<std::string> Calls;
  static inline bool AllowClose = true;
  void DoOnCreate() override { Calls.push_back("create"); }
  void DoOnDestroy() override { Calls.push_back("destroy"); }
  void DoOnShow() override { Calls.push_back("show"); }
  void DoOnHide() override { Calls.push_back("hide"); }
  void CloseQuery(QObject* Sender, bool& CanClose) override {
    Calls.push_back("closequery");
    CanClose = AllowClose;
  }
};

class TSampleModule : public TMapActionModule {
  Q_OBJECT
public:
  explicit TSampleModule(QObject* Owner) : TMapActionModule(Owner) {
    AddAction("actOpen", "Otevřít", 1);
    AddAction("actClose", "Zavřít", 2);
  }
};

}  // namespace korvi

namespace {

class XFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetApplicationTitle("Korvi");
    Registry = MakeRef<TMemCfgStorage>();
    Session = MakeRef<TMemCfgStorage>();
    SetRegistryCfgStorage(Registry);
    auto reg = MakeRef<TMapInterfaceSlots>();
    reg->SetCfg(MakeRef<TCfgMgr>(Ref<IMapCfgStorage>(Session)));
    Actions = MakeRef<TMapActions>();
    reg->SetGUI(MakeRef<TMapGUISlots>(Ref<IMapActions>(Actions)));
    SetMapInterface(reg);
  }
  void TearDown() override {
    SetMapInterface(nullptr);
    SetRegistryCfgStorage(nullptr);
    SetUseCfgFormPlacement(false);
  }
  TTestLog Log{"xform"};
  Ref<TMemCfgStorage> Registry, Session;
  Ref<TMapActions> Actions;
};

TEST_F(XFormTest, ExecuteShowsAnEscapingMessageAsUnexpectedError) {
  std::string caption, text;
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TAniDialog*>(w);
    if (d) caption = d->windowTitle().toStdString();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_FALSE(TxForm::Execute<TBrokenDlg>());
  EXPECT_EQ(caption, "  Korvi - Chyba");
  EXPECT_NE(Log.Text().find("ERR: <B>Neočekávaná chyba v modulu TBrokenDlg!</B><BR>Zpráva : Chybí tabulka T1"),
            std::string::npos)
      << Log.Text();
}

TEST_F(XFormTest, ExecuteRunsTheHooksInOrder) {
  for (int answer : {mrOk, mrCancel}) {
    TRecordingDlg::Calls.clear();
    TRecordingDlg::Answer = answer;
    EXPECT_EQ(TxForm::Execute<TRecordingDlg>(), answer == mrOk);
    EXPECT_EQ(TRecordingDlg::Calls, (std::vector<std::string>{"BeforeShowModal", "AfterShow", "ModalResultOk"}));
  }
}

TEST_F(XFormTest, AbortEndsExecuteSilently) {
  struct TAborting : TxForm {
    using TxForm::TxForm;
    void BeforeShowModal() override { Abort(); }
  };
  EXPECT_FALSE(TxForm::ExecuteInstance([] { return new TAborting(nullptr); }, "TAborting"));
  EXPECT_EQ(Log.Text().find("Neočekávaná"), std::string::npos);
}

TEST_F(XFormTest, EscAndCloseGiveCancel) {
  for (bool useEsc : {true, false}) {
    TxForm form;
    QTimer::singleShot(50, &form, [&] {
      if (useEsc)
        QTest::keyClick(&form, Qt::Key_Escape);
      else
        form.close();
    });
    EXPECT_FALSE(form.ShowModalEx());
    EXPECT_EQ(form.ModalResult(), mrCancel);
  }
}

TEST_F(XFormTest, PlacementGoesToTheChosenStore) {
  for (bool useCfg : {false, true}) {
    SetUseCfgFormPlacement(useCfg);
    {
      TRecordingDlg form;
      form.setMinimumSize(100, 100);
      form.setGeometry(140, 120, 330, 210);
      form.show();
      QTest::qWait(20);
      form.hide();
    }
    Ref<TMemCfgStorage> used = useCfg ? Session : Registry;
    Ref<TMemCfgStorage> other = useCfg ? Registry : Session;
    EXPECT_EQ(used->ReadInteger("TRecordingDlg", "Width", 0), 330) << useCfg;
    EXPECT_EQ(used->ReadInteger("TRecordingDlg", "Left", -1), 140) << useCfg;
    EXPECT_FALSE(other->KeyExists("TRecordingDlg", "Width")) << useCfg;

    // The next dialog of the class comes back where the user left it.
    used->WriteInteger("TRecordingDlg", "Width", 360);
    TRecordingDlg again;
    again.setMinimumSize(100, 100);
    again.show();
    QTest::qWait(20);
    EXPECT_EQ(again.width(), 360);
    EXPECT_EQ(again.geometry().x(), 140);
    again.hide();
    Registry = MakeRef<TMemCfgStorage>();
    SetRegistryCfgStorage(Registry);
    Session->DeleteKey("TRecordingDlg", "Width");
    Session->DeleteKey("TRecordingDlg", "Left");
    Session->DeleteKey("TRecordingDlg", "Top");
  }
}

TEST_F(XFormTest, DialogsWithoutTheirOwnMetaObjectKeepTheirOwnPlacement) {
  SetUseCfgFormPlacement(true);
  const auto place = [](TxForm& Form, const QRect& Where) {
    Form.setMinimumSize(100, 100);
    Form.setGeometry(Where);
    Form.show();
    QTest::qWait(20);
    Form.hide();
  };
  {
    TPlainDlgA a;
    place(a, QRect(110, 100, 300, 200));
    TPlainDlgB b;
    place(b, QRect(150, 130, 420, 260));
    TRecordingDlg own;
    place(own, QRect(170, 140, 350, 220));
  }
  const struct {
    const char* Section;
    int Left, Width;
  } stored[] = {{"TPlainDlgA", 110, 300}, {"TPlainDlgB", 150, 420}, {"TRecordingDlg", 170, 350}};
  for (const auto& s : stored) {
    EXPECT_EQ(Session->ReadInteger(s.Section, "Left", -1), s.Left) << s.Section;
    EXPECT_EQ(Session->ReadInteger(s.Section, "Width", -1), s.Width) << s.Section;
  }
  // The next dialog of the first class comes back where that class was left, not where the
  // last dialog of another class was.
  TPlainDlgA again;
  again.setMinimumSize(100, 100);
  again.show();
  QTest::qWait(20);
  EXPECT_EQ(again.geometry().x(), 110);
  EXPECT_EQ(again.width(), 300);
  again.hide();
}

TEST_F(XFormTest, MinimizingADialogMinimizesTheApplication) {
  QMainWindow main;
  main.resize(400, 300);
  main.show();
  SetMainForm(&main);
  bool mainMinimized = false;
  TxForm dlg(&main);
  QTimer::singleShot(50, &dlg, [&] {
    dlg.setWindowState(Qt::WindowMinimized);
    QTest::qWait(20);
    mainMinimized = main.isMinimized();
    dlg.done(mrCancel);
  });
  dlg.ShowModalEx();
  SetMainForm(nullptr);
  EXPECT_TRUE(mainMinimized);
}

TEST_F(XFormTest, EmbeddedFramesGetTheirOwnNames) {
  QWidget owner;
  owner.resize(400, 300);
  owner.show();
  TSampleFrame::Calls.clear();
  auto* a = TxFrame::Embed<TSampleFrame>(&owner, 10, 20);
  auto* b = TxFrame::Embed<TSampleFrame>(&owner, &owner, 30, 40);
  EXPECT_NE(a->objectName(), b->objectName());
  EXPECT_TRUE(a->objectName().startsWith("TSampleFrame"));
  EXPECT_EQ(a->pos(), QPoint(10, 20));
  EXPECT_EQ(b->parentWidget(), &owner);
  a->hide();
  a->Free();
  EXPECT_EQ(TSampleFrame::Calls,
            (std::vector<std::string>{"create", "show", "create", "show", "hide", "destroy"}));
  b->Free();
}

TEST_F(XFormTest, FrameExecuteAsksBeforeClosing) {
  TSampleFrame::Calls.clear();
  TSampleFrame::AllowClose = false;
  QWidget* window = nullptr;
  std::string caption;
  QSize size;
  WhenModal([&](QWidget* w) {
    window = w;
    caption = w->windowTitle().toStdString();
    size = w->size();
    w->close();  // refused by the frame
    QTimer::singleShot(30, w, [w] {
      TSampleFrame::AllowClose = true;
      static_cast<QDialog*>(w)->done(mrOk);
    });
  });
  EXPECT_TRUE(TxFrame::Execute<TSampleFrame>("Rámec"));
  EXPECT_EQ(caption, "Rámec");
  EXPECT_EQ(size, QSize(200, 120));
  ASSERT_FALSE(TSampleFrame::Calls.empty());
  EXPECT_EQ(TSampleFrame::Calls.front(), "create");
  EXPECT_EQ(TSampleFrame::Calls.back(), "destroy");
  EXPECT_NE(std::find(TSampleFrame::Calls.begin(), TSampleFrame::Calls.end(), "closequery"),
            TSampleFrame::Calls.end());
}

TEST_F(XFormTest, ActionModuleRegistersItsActions) {
  QObject owner;
  auto* module = TMapActionModule::Create<TSampleModule>(&owner);
  ASSERT_EQ(module->Actions().size(), 2u);
  EXPECT_EQ(Actions->Count(), 2);
  EXPECT_EQ(Actions->Find("actOpen"), module->Actions()[0]);
  EXPECT_EQ(Actions->Find("actClose")->text().toStdString(), "Zavřít");
  EXPECT_EQ(Actions->Find("actMissing"), nullptr);
  delete module;
  EXPECT_EQ(Actions->Find("actOpen"), nullptr) << "a freed action is forgotten";

  // Without a central registry the module is made all the same.
  SetMapInterface(nullptr);
  auto* lone = TMapActionModule::Create<TSampleModule>(&owner);
  EXPECT_EQ(lone->Actions().size(), 2u);
}

}  // namespace

#include "test_xform.moc"
