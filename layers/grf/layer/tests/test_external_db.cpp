// The external database links of the vector layer's objects: the count the object tools enable
// their submenu by, and the submenu the layer fills as it opens, one item per link of the object at
// work in the order of its links, or one red item with the reason when the object cannot be read.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

#include "layers/grf/layer/tests/WorkObjectsKit.h"

namespace korvi::workobjectstest {
namespace {

class ExternalDb : public TWorkObjectsFixture {
protected:
  void SetUp() override {
    TWorkObjectsFixture::SetUp();
    if (HasFatalFailure()) return;
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f) << JivErrorText(e);
    Ref<IGrfObject> o = f->ObjectReadGrf(Idt(2));
    ASSERT_TRUE(o);
    o->TableExtDbAdd("pasport_stromu");
    o->TableExtDbAdd("ošetření");
    ASSERT_TRUE(f->ObjectReplace(o, true));
    f->Close();
  }
  struct TItem {
    std::string Text;
    int Tag;
    bool Error;
    bool operator==(const TItem&) const = default;
  };
  std::vector<TItem> Fill(QMenu& Menu) {
    Layer->ExternalDbPopup(&Menu);
    std::vector<TItem> out;
    for (QAction* a : Menu.actions()) out.push_back({a->text().toStdString(), a->data().isValid() ? a->data().toInt() : -1,
                                                   a->property("Error").toBool()});
    return out;
  }
};

TEST_F(ExternalDb, TheSubmenuOffersTheLinksOfTheObjectAtWorkAnewEachTimeItOpens) {
  EXPECT_EQ(Layer->ExternalDbCount("Park", Idt(2)), 2);
  EXPECT_EQ(Layer->ExternalDbCount("Park", Idt(1)), 0);
  EXPECT_EQ(Layer->ExternalDbCount("Park", Idt(99)), 0) << "an object that is not there links nothing";
  QMenu menu;
  struct TCase {
    const char* Name;
    int Object;
    std::vector<TItem> Items;
  } cases[] = {
      {"two links", 2, {{"pasport_stromu", 0, false}, {"ošetření", 1, false}}},
      {"no links: the previous items go", 1, {}},
      {"two links again", 2, {{"pasport_stromu", 0, false}, {"ošetření", 1, false}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Select({c.Object});
    EXPECT_EQ(Fill(menu), c.Items);
  }
}

TEST_F(ExternalDb, AnObjectThatCannotBeReadGivesOneRedItemWithTheReason) {
  Select({2});
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->ObjectDelete(Idt(2)));
  }
  QMenu menu;
  menu.addAction("zbylá položka");
  const std::vector<TItem> items = Fill(menu);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].Error);
  EXPECT_FALSE(items[0].Text.empty());
  auto* w = qobject_cast<QWidgetAction*>(menu.actions()[0]);
  ASSERT_TRUE(w);
  auto* label = qobject_cast<QLabel*>(w->defaultWidget());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text().toStdString(), items[0].Text);
  EXPECT_NE(label->styleSheet().indexOf("red"), -1);
}

TEST_F(ExternalDb, AnItemShowsItsLinkAfterTheApplicationsConsent) {
  Select({2});
  QMenu menu;
  ASSERT_EQ(Fill(menu).size(), 2u);
  App->NotAccepted = {2};
  menu.actions()[1]->trigger();
  EXPECT_EQ(Lines, std::vector<std::string>{"box: objekt 2 nelze vybrat"});
  Lines.clear();
  App->NotAccepted.clear();
  App->RefuseAction = true;
  menu.actions()[0]->trigger();
  EXPECT_EQ(Lines, std::vector<std::string>{"box: akce 33 nyní nelze"});
}

}  // namespace
}  // namespace korvi::workobjectstest
