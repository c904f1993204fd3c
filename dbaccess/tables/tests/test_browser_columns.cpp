// The list browser's column setup on the engine: columns by their definitions, a stored setup
// applied, the header commands written back into the setup and the setup kept per browser.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>

#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/S_Template.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

// A setup text as the program writes it: one element per field with its values.
std::string SetupXml(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& Fields) {
  Ref<IXmlDocument> xml = MakeRef<TXmlDocument>("BrowserSetup");
  for (const auto& f : Fields) {
    const Ref<IXmlNode> n = xml->DocumentElement()->Write(f.first, TVariant());
    for (const auto& v : f.second) n->WriteStr(v.first, v.second);
  }
  std::string text;
  xml->SaveToXml(text);
  return text;
}

class BrowserColumns : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Cfg = MakeRef<TMemCfgStorage>();
    Registry->SetCfg(MakeRef<TCfgMgr>(Cfg));
    Table = Open("Plochy",
                 MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                                TjivField::Make("Name", "", jivAnsiString, 40, fmData, "Název"),
                                TjivField::Make("Area", "", jivDouble, 0, fmData, "Výměra"),
                                TjivField::Make("Note", "", jivAnsiString, 10, fmData, "")}),
                 {TjivIndex::Make("Id", "Id", "Podle čísla", true, true, false, false)});
    ASSERT_TRUE(Table);
    W.resize(4);
    W[0].Name = "Id";
    W[0].LinkIndex = "Id";
    W[1].Name = "Name";
    W[1].Position = 1;
    W[2].Name = "Area";
    W[2].Position = 2;
    W[2].Clip = true;
    W[3].Name = "Note";
    W[3].Visible = wvNever;
  }
  void TearDown() override {
    Table = nullptr;
    TablesFixture::TearDown();
  }
  void Run(std::function<void(TBrowserDlg&)> Body) {
    QTimer::singleShot(0, [Body] {
      auto* dlg = dynamic_cast<TBrowserDlg*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      Body(*dlg);
      if (dlg->isVisible()) dlg->SetModalResult(mrCancel);
    });
    TBrowserDlg::Execute(Table, W, "Plochy", "", "Plochy");
  }
  // Captions of the shown columns from left to right.
  static std::vector<std::string> Shown(TBrowserDlg& D) {
    std::vector<std::string> r;
    QHeaderView* h = D.Grid()->header();
    for (int v = 0; v < h->count(); ++v) {
      const int logical = h->logicalIndex(v);
      TcrTreeViewColumn* c = D.Grid()->Header().Column(logical);
      if (c->Visible()) r.push_back(c->Text());
    }
    return r;
  }

  Ref<TMemCfgStorage> Cfg;
  Ref<IjivTable> Table;
  TWizardFields W;
  TSilentModeScope Silent{true};
};

TEST_F(BrowserColumns, SetupsApplyInPositionOrderWithTheirDefaults) {
  struct TCase {
    const char* Name;
    std::string Data;
    std::vector<std::string> Shown;
    std::vector<int> Widths;  // by field
    bool ClipArea;
    std::vector<bool> Stored;  // by field: the setup holds the column (its width is the user's)
  };
  const TCase cases[] = {
      // Positioned columns first, the unpositioned one after them; the never-shown one hidden.
      {"empty", "", {"Název", "Výměra", "Číslo"}, {60, 200, 60}, true, {false, false, false}},
      // Equal positions keep field order; stored captions and widths; the clip flag off.
      {"stored",
       SetupXml({{"Id", {{"Position", "1"}, {"Width", "90"}}},
                 {"Area", {{"Position", "1"}, {"Caption", "m2"}, {"Clip", "false"}}},
                 {"Name", {{"Position", "5"}}},
                 {"Note", {{"Visible", "true"}}}}),
       {"Číslo", "m2", "Název"},
       {90, 200, 60},
       false,
       {true, true, true}},
      // A hidden column and a stored value asked of a kind that has no code list.
      {"hidden",
       SetupXml({{"Name", {{"Visible", "false"}, {"TrueValue", "true"}}}}),
       {"Výměra", "Číslo"},
       {60, 200, 60},
       true,
       {false, true, false}},
  };
  for (const TCase& c : cases) {
    Run([&](TBrowserDlg& d) {
      TTemplateCfg setup;
      setup.Make(tacPrivate, "moje", c.Data);
      d.ApplySetup(setup);
      EXPECT_EQ(Shown(d), c.Shown) << c.Name;
      // A definition's width widens to its title; the user's stays as he set it.
      for (int i = 0; i < 3; ++i) {
        TcrTreeViewColumn* col = d.Grid()->Header().Column(i);
        const int expected = c.Stored[i] ? c.Widths[i] : std::max(c.Widths[i], d.TitleWidth(col->Text()));
        EXPECT_EQ(col->Width(), expected) << c.Name << i;
        if (!c.Stored[i]) {
          EXPECT_GE(col->Width(), d.TitleWidth(col->Text())) << c.Name << i;
        }
      }
      EXPECT_FALSE(d.Uncoded()[1]) << c.Name;
      EXPECT_EQ(d.ClipFlags()[2], c.ClipArea) << c.Name;
      EXPECT_FALSE(d.ClipFlags()[1]) << c.Name;
      EXPECT_EQ(d.ActiveSetup().Name, "moje");
    });
  }
}

TEST_F(BrowserColumns, HeaderCommandsAreStoredAndKeptForTheNextRun) {
  Run([](TBrowserDlg& d) {
    d.ApplySetup(TTemplateCfg{});
    d.Grid()->Header().Column(0)->SetWidth(100);
    d.SetupWideField(0);
    EXPECT_EQ(d.Grid()->Header().Column(0)->Width(), 120);
    d.Grid()->Header().Column(0)->SetWidth(100);
    d.SetupThinField(0);
    EXPECT_EQ(d.Grid()->Header().Column(0)->Width(), 83);
    d.SetupBringFront(0);
    d.SetupHideField(2);
    d.SetupAlign(1, 2);
    EXPECT_EQ(Shown(d), (std::vector<std::string>{"Číslo", "Název"}));
    // A change by hand makes the setup unnamed.
    EXPECT_EQ(d.ActiveSetup().Name, "");
    EXPECT_NE(d.ActiveSetup().Data.find("<Id>"), std::string::npos);
    EXPECT_EQ(d.ActiveSetup().Data.find("<Note>"), std::string::npos);
  });
  // Saved with the browser's settings and applied when it shows again.
  Run([](TBrowserDlg& d) {
    EXPECT_EQ(Shown(d), (std::vector<std::string>{"Číslo", "Název"}));
    EXPECT_EQ(d.Grid()->Header().Column(0)->Width(), 83);
    EXPECT_EQ(d.Grid()->Header().Column(1)->Alignment(), taCenter);
    d.SetupShowAllField();
    EXPECT_EQ(Shown(d), (std::vector<std::string>{"Číslo", "Název", "Výměra"}));
  });
}

// A press, moves and a release of the left button on the header, as a user's drag.
void DragOnHeader(QHeaderView* H, QPoint From, QPoint To) {
  QWidget* vp = H->viewport();
  auto send = [vp](QEvent::Type T, QPoint P, Qt::MouseButton B, Qt::MouseButtons Bs) {
    QMouseEvent e(T, QPointF(P), QPointF(vp->mapToGlobal(P)), B, Bs, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  };
  send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
  for (int step = 1; step <= 4; ++step)
    send(QEvent::MouseMove, From + (To - From) * step / 4, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
}

TEST_F(BrowserColumns, OnlyTheUsersOwnResizesAndMovesBecomeTheSetup) {
  Run([](TBrowserDlg& d) {
    TTemplateCfg setup;
    setup.Make(tacPrivate, "moje", "");
    d.ApplySetup(setup);
    QHeaderView* h = d.Grid()->header();
    // Widths and places set by code, and the view's own layout, keep the named setup.
    d.Grid()->Header().Column(0)->SetWidth(70);
    d.Grid()->Header().Column(2)->SetPosition(0);
    d.resize(d.width() + 40, d.height());
    QApplication::processEvents();
    EXPECT_EQ(d.ActiveSetup().Name, "moje");

    // The user drags the right edge of "Název" 40 pixels to the right.
    const int name = 1;
    const int edge = h->sectionViewportPosition(name) + h->sectionSize(name) - 1;
    const int before = h->sectionSize(name);
    const int y = h->height() / 2;
    DragOnHeader(h, QPoint(edge, y), QPoint(edge + 40, y));
    EXPECT_GT(h->sectionSize(name), before);
    EXPECT_EQ(d.ActiveSetup().Name, "");
    const std::string widthText = "<Width>" + std::to_string(h->sectionSize(name)) + "</Width>";
    EXPECT_NE(d.ActiveSetup().Data.find(widthText), std::string::npos) << d.ActiveSetup().Data;

    // The user drags "Výměra" to the front: the stored order follows.
    d.ApplySetup(setup);
    EXPECT_EQ(Shown(d), (std::vector<std::string>{"Název", "Výměra", "Číslo"}));
    const int area = 2;
    const int centre = h->sectionViewportPosition(area) + h->sectionSize(area) / 2;
    DragOnHeader(h, QPoint(centre, y), QPoint(2, y));
    EXPECT_EQ(Shown(d), (std::vector<std::string>{"Výměra", "Název", "Číslo"}));
    EXPECT_EQ(d.ActiveSetup().Name, "");
    const std::string& data = d.ActiveSetup().Data;
    EXPECT_LT(data.find("<Area>"), data.find("<Name>")) << data;
  });
}

// A browser whose rename and setup wizard answer what the test says.
class TColumnsBrowser : public TBrowserDlg {
public:
  using TBrowserDlg::TBrowserDlg;
  static inline std::string Rename;
  static inline std::string WizardData;
  static inline bool WizardConfirms = true;

protected:
  bool AskText(const std::string&, const std::string&, std::string& Value) override {
    Value = Rename;
    return true;
  }
  bool RunSetupWizard(TTemplateCfg& Setup) override {
    if (!WizardConfirms) return false;
    Setup.Name.clear();  // the wizard takes a named setup as a new one unless it is saved
    Setup.Data = WizardData;
    return true;
  }
};

std::vector<std::string> MenuTexts(QMenu* M) {
  std::vector<std::string> r;
  for (QAction* a : M->actions())
    if (!a->isSeparator()) r.push_back(a->text().toStdString());
  return r;
}
QAction* MenuAction(QMenu* M, const std::string& Text) {
  for (QAction* a : M->actions())
    if (a->text().toStdString() == Text) return a;
  return nullptr;
}

TEST_F(BrowserColumns, TheHeaderMenuShowsHidesMovesAndRenamesColumns) {
  QTimer::singleShot(0, [] {
    auto* d = dynamic_cast<TColumnsBrowser*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    d->ApplySetup(TTemplateCfg{});
    d->SetupHideField(0);
    d->SetupHideField(2);
    // Past every column: the hidden ones to add, never the column that is never shown.
    d->BuildHeaderMenu(TBrowserDlg::HeaderOutside);
    QMenu* add = d->HeaderMenu()->findChild<QMenu*>("AddFieldMnu");
    ASSERT_TRUE(add);
    EXPECT_EQ(MenuTexts(add), (std::vector<std::string>{"Číslo", "Výměra"}));
    EXPECT_TRUE(add->actions()[0]->font().bold());  // it sorts the list
    MenuAction(add, "Výměra")->trigger();
    EXPECT_EQ(Shown(*d), (std::vector<std::string>{"Název", "Výměra"}));

    // Over a column: insert at its place, hide it, rename it; the coded commands only for codes.
    d->BuildHeaderMenu(1);
    QMenu* insert = d->HeaderMenu()->findChild<QMenu*>("InsertFieldMnu");
    ASSERT_TRUE(insert);
    EXPECT_EQ(MenuTexts(insert), (std::vector<std::string>{"Číslo", "Zobrazit všechny položky"}));
    EXPECT_FALSE(d->HeaderMenu()->findChild<QAction*>("CodedFieldMnu"));
    EXPECT_TRUE(d->HeaderMenu()->findChild<QAction*>("AlignLeftMnu")->isChecked());
    MenuAction(insert, "Číslo")->trigger();
    EXPECT_EQ(Shown(*d), (std::vector<std::string>{"Číslo", "Název", "Výměra"}));
    d->BuildHeaderMenu(2);
    EXPECT_EQ(d->HeaderMenu()->findChild<QAction*>("HideFieldMnu")->text().toStdString(), "Skrýt položku - Výměra");
    TColumnsBrowser::Rename = "Plocha m²";
    d->HeaderMenu()->findChild<QAction*>("RenameFieldMnu")->trigger();
    EXPECT_EQ(Shown(*d), (std::vector<std::string>{"Číslo", "Název", "Plocha m²"}));
    EXPECT_NE(d->ActiveSetup().Data.find("Plocha m"), std::string::npos) << d->ActiveSetup().Data;
    // An empty name changes nothing.
    TColumnsBrowser::Rename = "  ";
    d->SetupRenameField(2);
    EXPECT_EQ(Shown(*d).back(), "Plocha m²");
    d->SetModalResult(mrCancel);
  });
  TBrowserDlg::Execute<TColumnsBrowser>(Table, W, "Plochy", "", "Plochy");
}

TEST_F(BrowserColumns, TheSetupMenuTogglesColumnsSortsAppliesAndEditsSetups) {
  Ref<TTemplate> store = MakeRef<TTemplate>();
  store->Activate();
  Registry->SetTemplate(store);
  ASSERT_TRUE(store->Write(tmBrowserSetup, "Plochy", tacCommon, "úzké",
                           SetupXml({{"Name", {{"Visible", "false"}}}, {"Area", {{"Width", "33"}}}}), false));
  TColumnsBrowser::WizardData = SetupXml({{"Area", {{"Position", "1"}}}, {"Id", {{"Position", "2"}}}});
  TColumnsBrowser::WizardConfirms = true;
  QTimer::singleShot(0, [] {
    auto* d = dynamic_cast<TColumnsBrowser*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    d->ApplySetup(TTemplateCfg{});
    emit d->SetupMenu()->aboutToShow();
    QMenu* show = d->SetupMenu()->findChild<QMenu*>("VisibilityMnu");
    ASSERT_TRUE(show);
    EXPECT_EQ(MenuTexts(show), (std::vector<std::string>{"Číslo", "Název", "Výměra"}));
    EXPECT_EQ(MenuAction(show, "Název")->toolTip().toStdString(), "Skrýt položku Název");
    MenuAction(show, "Název")->trigger();
    EXPECT_EQ(Shown(*d), (std::vector<std::string>{"Výměra", "Číslo"}));
    QMenu* sort = d->SetupMenu()->findChild<QMenu*>("IndexMnu");
    ASSERT_TRUE(sort);
    ASSERT_EQ(MenuTexts(sort), (std::vector<std::string>{"Podle čísla"}));
    EXPECT_TRUE(sort->actions()[0]->isChecked()) << d->Grid()->DataSource()->GetActiveIndex();
    EXPECT_EQ(sort->actions()[0]->toolTip().toStdString(), "Číslo");
    // Changed by hand, the unnamed setup has data: the default is offered, and editing runs the
    // wizard.
    emit d->SetupMenu()->aboutToShow();
    EXPECT_TRUE(d->SetupMenu()->findChild<QAction*>("SetupDefaultMnu"));
    EXPECT_EQ(d->SetupMenu()->findChild<QAction*>("SetupEditMnu")->text().toStdString(), "Upravit nastavení ...");

    MenuAction(d->SetupMenu(), "úzké")->trigger();
    EXPECT_EQ(d->ActiveSetup().Name, "úzké");
    EXPECT_EQ(Shown(*d), (std::vector<std::string>{"Výměra", "Číslo"}));
    EXPECT_EQ(d->Grid()->Header().Column(2)->Width(), 33);
    emit d->SetupMenu()->aboutToShow();
    EXPECT_EQ(d->SetupMenu()->findChild<QAction*>("SetupEditMnu")->text().toStdString(), "Nové nastavení podle úzké ...");

    d->SetupMenu()->findChild<QAction*>("SetupEditMnu")->trigger();
    // The wizard's setup: Výměra and Číslo by their stored places, Název by its definition.
    EXPECT_EQ(Shown(*d), (std::vector<std::string>{"Název", "Výměra", "Číslo"}));
    EXPECT_EQ(d->ActiveSetup().Name, "");
    EXPECT_EQ(d->Grid()->Header().Column(2)->Width(), 60);
    emit d->SetupMenu()->aboutToShow();
    d->Grid()->Header().Column(1)->SetOptions(d->Grid()->Header().Column(1)->Options() & ~coVisible);
    d->SetupMenu()->findChild<QAction*>("SetupDefaultMnu")->trigger();
    EXPECT_EQ(Shown(*d), (std::vector<std::string>{"Název", "Výměra", "Číslo"}));
    EXPECT_TRUE(d->ActiveSetup().Data.empty());
    d->SetModalResult(mrCancel);
  });
  TBrowserDlg::Execute<TColumnsBrowser>(Table, W, "Plochy", "", "Plochy");
  Registry->SetTemplate(nullptr);
  store->Deactivate();
}

}  // namespace
}  // namespace korvi
