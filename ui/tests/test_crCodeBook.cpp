// The code-book combo box, the code-set tree and the shared code-book routines.

#include <gtest/gtest.h>

#include <QAbstractItemView>

#include "ui/crCodeBook.h"
#include "ui/crCodeSet.h"
#include "ui/tests/crTestCodeBook.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

Ref<TTestCodeBookMgr> HealthBook() {
  auto mgr = MakeRef<TTestCodeBookMgr>();
  mgr->Books["ZDRAVI"].Caption = "Stromy\\Zdravotní stav";
  mgr->Item("ZDRAVI", 1, "výborný").Item("ZDRAVI", 2, "dobrý").Item("ZDRAVI", 3, "zhoršený", 0, false);
  mgr->Item("ZDRAVI", 4, "dobrý").Item("ZDRAVI", 5, "s obrázkem", 0, true, true);
  mgr->Item("ZDRAVI", 10, "podřízený", 2);
  return mgr;
}

TEST(crCodeBookRoutines, TextSetsAndRecordLevels) {
  EXPECT_EQ(CodesToTextSet({}), "");
  EXPECT_EQ(CodesToTextSet({1, 5, 12}), ";1;5;12;");
  EXPECT_EQ(CodesToTextSet({-3, 9000000000LL}), ";-3;9000000000;");
  TCodeBookRecs recs(5);
  recs[0].Code = 1;                      // top
  recs[1].Code = 2, recs[1].ParentCode = 1;
  recs[2].Code = 3, recs[2].ParentCode = 2;
  recs[3].Code = 4, recs[3].ParentCode = 99;  // missing parent
  recs[4].Code = 5, recs[4].ParentCode = 5;   // names itself: stops at the limit
  EXPECT_EQ(CodeBookRecordLevel(recs, 0, 16), 0);
  EXPECT_EQ(CodeBookRecordLevel(recs, 1, 16), 1);
  EXPECT_EQ(CodeBookRecordLevel(recs, 2, 16), 2);
  EXPECT_EQ(CodeBookRecordLevel(recs, 3, 16), 16);
  EXPECT_EQ(CodeBookRecordLevel(recs, 2, 0), 0);
  EXPECT_EQ(CodeBookRecordLevel(recs, 4, 16), 16);
}

class crCodeBookTest : public ::testing::Test {
protected:
  THost host;
  TcrCodeBook* combo = new TcrCodeBook(host);
  TcrEdit* other = new TcrEdit(host);
  void SetUp() override {
    combo->move(10, 10);
    combo->show();
    other->move(10, 60);
    other->show();
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> r;
    for (int i = 0; i < combo->ItemCount(); ++i) r.push_back(combo->Item(i));
    return r;
  }
  bool FirstItemRed() const {
    return combo->itemData(0, Qt::ForegroundRole).value<QColor>() == QColor(Qt::red);
  }
};

TEST_F(crCodeBookTest, WithoutAManagerTheComboSaysSoInRed) {
  combo->SetCodeBookName("ZDRAVI");
  EXPECT_EQ(Items(), std::vector<std::string>{"chybí propojení na databázi"});
  EXPECT_FALSE(combo->Valid());
  EXPECT_TRUE(FirstItemRed());
  THost::Focus(other);
  QImage img = combo->grab().toImage();
  bool red = false;
  for (int x = 3; x < combo->width() - 20 && !red; ++x)
    for (int y = 3; y < combo->height() - 3 && !red; ++y) {
      QColor c = img.pixelColor(x, y);
      red = c.red() > 150 && c.green() < 80 && c.blue() < 80;
    }
  EXPECT_TRUE(red);
}

TEST_F(crCodeBookTest, ShownTextFollowsTheCode) {
  TCurrentCodeBookScope scope(HealthBook());
  struct {
    const char* Book;
    std::int64_t Code;
    const char* Item;
    const char* Hint;
    bool Valid;
  } cases[] = {
      {"", 1, "číselník nezadán!", "", false},
      {"PRAZDNY", 1, "číselník nenaplněn!", "číselník PRAZDNY neobsahuje ani jedinou položku!", false},
      {"ZDRAVI", 77, "77 - ???", "Stromy\\Zdravotní stav, kód: 77 - není v číselníku", false},
      {"ZDRAVI", 3, "zhoršený", "Stromy\\Zdravotní stav: kód: 3 - není aktivní", false},
      {"ZDRAVI", 2, "dobrý", "Stromy\\Zdravotní stav: dobrý, kód: 2", true},
      {"ZDRAVI", 5, "s obrázkem", "%CODEBOOK:ZDRAVI:5", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item);
    combo->SetCodeBookName(c.Book);
    combo->SetCode(c.Code);
    EXPECT_EQ(Items(), std::vector<std::string>{c.Item});
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Hint(), c.Hint);
    EXPECT_EQ(combo->Valid(), c.Valid);
    EXPECT_EQ(FirstItemRed(), !c.Valid);
  }
  combo->SetPictureHint(false);
  combo->SetCode(1);
  combo->SetCode(5);
  EXPECT_EQ(combo->Hint(), "Stromy\\Zdravotní stav: s obrázkem, kód: 5");
}

TEST_F(crCodeBookTest, ListOffersActiveItemsAndAnInactiveCurrentFirst) {
  TCurrentCodeBookScope scope(HealthBook());
  combo->SetCodeBookName("ZDRAVI");
  combo->SetCode(3);
  int changes = 0;
  combo->OnChange = [&](QObject*) { ++changes; };
  THost::Focus(combo);  // entering fills the list without opening it
  EXPECT_EQ(Items(), (std::vector<std::string>{"zhoršený", "výborný", "dobrý", "dobrý", "s obrázkem"}));
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_FALSE(combo->view()->isVisible());
  // Choosing the second "dobrý" gives the first one's code.
  combo->showPopup();
  QModelIndex i = combo->view()->model()->index(3, 0);
  QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, {}, combo->view()->visualRect(i).center());
  EXPECT_EQ(combo->Code(), 2);
  EXPECT_TRUE(combo->Valid());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo->Hint(), "Stromy\\Zdravotní stav: dobrý, kód: 2");
  // Setting the code by program fires nothing.
  combo->SetCode(1);
  EXPECT_EQ(changes, 1);
  // A child level.
  combo->SetParentCode(2);
  combo->SetCode(10);
  combo->FillList();
  EXPECT_EQ(Items(), std::vector<std::string>{"podřízený"});
  combo->OnChange = nullptr;
}

TEST_F(crCodeBookTest, HelpContextKeepsTheSingleItem) {
  TCurrentCodeBookScope scope(HealthBook());
  combo->SetCodeBookName("ZDRAVI");
  combo->SetCode(1);
  combo->SetHelpContext(12);
  combo->showPopup();
  EXPECT_EQ(Items(), std::vector<std::string>{"výborný"});
  combo->hidePopup();
}

TEST_F(crCodeBookTest, ReadOnlyCodeBookDoesNotOpen) {
  TCurrentCodeBookScope scope(HealthBook());
  combo->SetCodeBookName("ZDRAVI");
  combo->SetCode(1);
  combo->SetReadOnly(true);
  QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(20, combo->height() / 2));
  EXPECT_FALSE(combo->view()->isVisible());
  Key(combo, Qt::Key_Down);
  EXPECT_EQ(combo->Code(), 1);
}

// --- code-set tree ---

Ref<TTestCodeBookMgr> DefectBooks() {
  auto mgr = MakeRef<TTestCodeBookMgr>();
  mgr->Books["VADY"].Caption = "Stromy\\Vady";
  mgr->Books["VADY"].RegisterCaption = "Vady stromů";
  mgr->Item("VADY", 1, "koruna").Item("VADY", 2, "suché větve", 1).Item("VADY", 3, "zlomy", 1);
  mgr->Item("VADY", 4, "kmen").Item("VADY", 7, "dutina", 4).Item("VADY", 70, "rána", 4);
  mgr->Item("VADY", 8, "stará vada", 0, false);
  mgr->Books["PRAZDNY"].RegisterCaption = "Prázdný číselník";
  mgr->Books["PRAZDNY"].Caption = "Prázdný";
  return mgr;
}

class crCodeSetTest : public ::testing::Test {
protected:
  THost host{500, 400};
  TcrCodeSet* tree = new TcrCodeSet(host);
  void SetUp() override {
    tree->resize(400, 300);
    tree->show();
  }
  PVirtualNode Find(const std::string& text) const {
    for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n))
      if (tree->GetNodeData<TCodeSetNodeData>(n)->Text == text) return n;
    return nullptr;
  }
};

TEST_F(crCodeSetTest, WithoutManagerOneRedNode) {
  tree->SetCodeBookName("VADY");
  ASSERT_EQ(tree->TotalCount(), 1u);
  PVirtualNode n = tree->GetFirst();
  EXPECT_EQ(tree->Text(n, NoColumn), "chybí propojení na databázi");
  EXPECT_EQ(tree->DoGetHint(n, NoColumn),
            "Chyba: není zadáno propojení s databází číselníku - obraťte se na programátora!");
  EXPECT_EQ(tree->model()->data(tree->IndexOf(n), Qt::ForegroundRole).value<QBrush>().color(),
            QColor(Qt::red));
}

TEST_F(crCodeSetTest, TickingLeavesBuildsTheSet) {
  TCurrentCodeBookScope scope(DefectBooks());
  tree->SetCodeBookName("VADY");
  PVirtualNode koruna = Find("koruna");
  PVirtualNode suche = Find("suché větve");
  PVirtualNode zlomy = Find("zlomy");
  ASSERT_TRUE(koruna && suche && zlomy);
  EXPECT_EQ(tree->GetNodeLevel(suche), 1);
  EXPECT_EQ(tree->CheckType(suche), ctTriStateCheckBox);
  // A click on a leaf's check box.
  tree->model()->setData(tree->IndexOf(suche), Qt::Checked, Qt::CheckStateRole);
  tree->SetCheckState(zlomy, csCheckedNormal);
  EXPECT_EQ(tree->CodeTextSet(), ";2;3;");
  EXPECT_EQ(tree->CheckState(koruna), csCheckedNormal);
  EXPECT_EQ(tree->Text(koruna, NoColumn), "koruna (suché větve, zlomy)");
  tree->SetExpanded(koruna, true);
  EXPECT_EQ(tree->Text(koruna, NoColumn), "koruna");
  // Unticking the parent unticks its leaves.
  tree->SetCheckState(koruna, csUncheckedNormal);
  EXPECT_EQ(tree->CodeTextSet(), "");
  EXPECT_EQ(tree->CodeSet(), 0);
}

TEST_F(crCodeSetTest, BitSetKeepsItsStoredForm) {
  TCurrentCodeBookScope scope(DefectBooks());
  tree->SetCodeBookName("VADY");
  tree->SetCheckState(Find("zlomy"), csCheckedNormal);   // 3
  tree->SetCheckState(Find("rána"), csCheckedNormal);    // 70
  EXPECT_EQ(tree->CodeSet(), (std::int64_t(1) << 3) | (std::int64_t(1) << 62));
  // Writing a set ticks the items whose bits are set (codes above 62 cannot be named).
  tree->SetCodeSet((std::int64_t(1) << 2) | (std::int64_t(1) << 7));
  EXPECT_EQ(tree->CodeTextSet(), ";2;7;");
  EXPECT_TRUE(IsChecked(tree->CheckState(Find("suché větve"))));
  EXPECT_TRUE(IsChecked(tree->CheckState(Find("dutina"))));
  EXPECT_FALSE(IsChecked(tree->CheckState(Find("zlomy"))));
  EXPECT_EQ(tree->CheckState(Find("koruna")), csMixedNormal);
}

TEST_F(crCodeSetTest, TextSetTakesExistingCodesOnly) {
  TCurrentCodeBookScope scope(DefectBooks());
  tree->SetCodeBookName("VADY");
  tree->SetCodeTextSet(";2;999;");
  EXPECT_EQ(tree->CodeTextSet(), ";2;");
  EXPECT_EQ(tree->Text(Find("koruna"), NoColumn), "koruna (suché větve)");
  tree->SetCodeTextSet(";8;");
  PVirtualNode old = Find("stará vada");
  EXPECT_TRUE(tree->IsDisabled(old));
  EXPECT_TRUE(IsChecked(tree->CheckState(old)));
}

TEST_F(crCodeSetTest, EmptyCodeBooksShowARedNodeWithoutCheckBoxes) {
  auto mgr = DefectBooks();
  TCurrentCodeBookScope scope(mgr);
  tree->SetCodeBookName("PRAZDNY");
  ASSERT_EQ(tree->TotalCount(), 1u);
  PVirtualNode n = tree->GetFirst();
  EXPECT_EQ(tree->Text(n, NoColumn), "číselník nenaplněn!");
  EXPECT_EQ(tree->DoGetHint(n, NoColumn), "Číselník \"Prázdný číselník\" neobsahuje ani jedinou položku!");
  EXPECT_FALSE(tree->TreeOptions().MiscOptions & toCheckSupport);
  EXPECT_FALSE(tree->model()->data(tree->IndexOf(n), Qt::CheckStateRole).isValid());
  tree->SetCodeBookName("NEZNAMY");
  EXPECT_EQ(tree->Text(tree->GetFirst(), NoColumn), "číselník nedefinován!");
  EXPECT_EQ(tree->DoGetHint(tree->GetFirst(), NoColumn),
            "Chyba: číselník \"NEZNAMY\" není nadefinován - obraťte se na programátora!");
}

TEST_F(crCodeSetTest, SeveralCodeBooksWithCaptionsAndParentCodes) {
  auto mgr = DefectBooks();
  mgr->Books["TVAR"].Caption = "Stromy\\Tvar";
  mgr->Item("TVAR", 1, "kulovitý").Item("TVAR", 2, "sloupovitý");
  TCurrentCodeBookScope scope(mgr);
  TStringList names;
  names.Add("VADY");
  names.Add("TVAR");
  tree->SetCodeBookNames(names);
  tree->SetShowCodeBookCaption(true);
  ASSERT_EQ(tree->RootNodeCount(), 2u);
  EXPECT_EQ(tree->Text(tree->GetFirst(), NoColumn), "Vady");
  EXPECT_TRUE(tree->rootIsDecorated());
  tree->SetCodeSets("TVAR", 1 << 2);
  EXPECT_EQ(tree->GetCodeTextSets("TVAR"), ";2;");
  tree->SetCodeSets("JINY", 1 << 1);  // not in the list: nothing
  EXPECT_EQ(tree->GetCodeTextSets("TVAR"), ";2;");
  EXPECT_EQ(tree->GetCodeSets("JINY"), 0);
  // A parent code limits the tree to the items below it.
  tree->SetShowCodeBookCaption(false);
  tree->SetParentCodes("VADY", 4);
  EXPECT_NE(Find("dutina"), nullptr);
  EXPECT_EQ(Find("koruna"), nullptr);
  EXPECT_EQ(tree->GetParentCodes("VADY"), 4);
  // An empty name clears everything.
  tree->SetCodeBookName("");
  EXPECT_EQ(tree->CodeBookNames().Count(), 0);
  EXPECT_EQ(tree->TotalCount(), 0u);
}

}  // namespace
