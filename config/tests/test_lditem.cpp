// Layer display items: identifiers, the child list, look-ups and orders, switches with their
// coupling, enabled and mixed states, copying and saving, and the XML form "ld-item".

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <tuple>

#include "base/tests/BaseTestKit.h"
#include "config/T_ldItem.h"

using namespace korvi;

namespace {

// The switches and orders of a layer configuration, per item and window.
struct TSwitchStore {
  std::map<std::tuple<std::uint32_t, int, int>, bool> Values;  // (IID, action, window)
  std::map<std::pair<std::uint32_t, int>, TWdaOrder> Orders;
  int Saves = 0;
  bool DefaultValue = true;

  void Attach(IldItem* Item, bool Draw, bool Ident, bool Order = false) {
    Item->SetDrawVisible(Draw);
    Item->SetIdentVisible(Ident);
    Item->SetOnLoadValue([this](TWdaActionType t, IldItem* it, TWinID w) {
      auto f = Values.find({it->IID(), t, w});
      return f == Values.end() ? DefaultValue : f->second;
    });
    Item->SetOnSaveValue([this](TWdaActionType t, IldItem* it, TWinID w, bool v) {
      ++Saves;
      Values[{it->IID(), t, w}] = v;
    });
    if (Order) {
      Item->SetOnLoadOrder([this](IldItem* it, TWinID w, TWdaOrder& o) {
        auto f = Orders.find({it->IID(), w});
        o = f == Orders.end() ? TWdaOrder{} : f->second;
      });
      Item->SetOnSaveOrder([this](IldItem* it, TWinID w, const TWdaOrder& o) { Orders[{it->IID(), w}] = o; });
    }
  }
  bool Get(IldItem* It, TWdaActionType T, int W) {
    auto f = Values.find({It->IID(), T, W});
    return f == Values.end() ? DefaultValue : f->second;
  }
};

std::string TagString(IldItem* It) { return LdTagText(It->Tag()); }

TEST(LdItem, IdentifiersFollowThePath) {
  Ref<IldItem> root = TldItem::CreateRoot();
  EXPECT_EQ(root->IID(), 0u);
  Ref<IldItem> grf = root->AddItem("Layer", "GRF");
  Ref<IldItem> dig = root->AddItem("Layer", "DIG");
  EXPECT_EQ(grf->IID(), 162174854u);
  EXPECT_EQ(dig->IID(), 162173751u);
  Ref<IldItem> file = grf->AddItem("File", 12);
  EXPECT_EQ(file->IID(), TldItem::PathIID("/Root-/Layer-GRF/File-12"));
  EXPECT_EQ(root->Find(file->IID()).get(), file.get());
  EXPECT_EQ(file->GetRoot(), root.get());
  EXPECT_EQ(TldItem::CreateRoot()->AddItem("Layer", "GRF")->IID(), grf->IID());  // from run to run
}

TEST(LdItem, ChildListAndLookups) {
  Ref<IldItem> root = TldItem::CreateRoot();
  auto* r = dynamic_cast<TldItem*>(root.get());
  root->AddItem("Layer", "GRF");
  EXPECT_EQ(r->Capacity(), 8);
  for (int i = 1; i < 9; ++i) root->AddItem("Layer", i);
  EXPECT_EQ(r->Capacity(), 16);
  EXPECT_EQ(root->Items(8)->ParentIndex(), 8);
  EXPECT_TRUE(root->Find("layer", "GRF"));
  EXPECT_FALSE(root->Find("Layer", "grf"));
  EXPECT_TRUE(root->Find("LAYER", 3));
  EXPECT_TRUE(root->Find("Layer", "3"));  // a text that reads as the number
  EXPECT_FALSE(root->Find("Layer", TVariant::Null()));
  root->Clear();
  EXPECT_EQ(root->ItemCount(), 0);
  EXPECT_EQ(r->Capacity(), 0);
}

TEST(LdItem, OrderTextAndSorting) {
  struct Case {
    const char* Text;
    std::vector<std::string> Parts;  // "i:" integer, "s:" string
  };
  const Case cases[] = {
      {"DIG, PAR, 12", {"s:DIG", "s:PAR", "i:12"}},
      {" a ,, 3", {"s:a", "s:", "i:3"}},
      {"-1", {"s:-1"}},
      {"", {}},
      {"5,  ", {"i:5"}},
  };
  for (const Case& c : cases) {
    const TWdaOrder o = TextToWdaOrder(c.Text);
    ASSERT_EQ(o.size(), c.Parts.size()) << c.Text;
    for (std::size_t i = 0; i < o.size(); ++i) {
      const std::string want = c.Parts[i];
      EXPECT_EQ(o[i].IsString() ? "s:" + o[i].AsString() : "i:" + LdTagText(o[i]), want) << c.Text;
    }
  }
  EXPECT_EQ(WdaOrderToText({TVariant("DIG"), TVariant(5)}), "DIG, 5");

  Ref<IldItem> root = TldItem::CreateRoot();
  for (const char* t : {"A", "C", "B"}) root->AddItem("Layer", t);
  root->SortByOrder({TVariant("B"), TVariant("A")});
  ASSERT_EQ(root->ItemCount(), 3);
  EXPECT_EQ(TagString(root->Items(0).get()), "C");
  EXPECT_EQ(TagString(root->Items(1).get()), "B");
  EXPECT_EQ(TagString(root->Items(2).get()), "A");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(root->Items(i)->ParentIndex(), i);
}

class LdTreeTest : public ::testing::Test {
protected:
  void SetUp() override {
    Root = TldItem::CreateRoot();
    Store.Attach(Root.get(), false, false, true);
    Grf = Root->AddItem("Layer", "GRF");
    Store.Attach(Grf.get(), true, true, true);
    Grf->SetChangeOrderEnabled(true);
    Dig = Root->AddItem("Layer", "DIG");
    Store.Attach(Dig.get(), true, true);
    Files = Grf->AddItem("Files", TVariant::Null());  // a heading without switches
    Store.Attach(Files.get(), false, false);
    F1 = Files->AddItem("File", 1);
    Store.Attach(F1.get(), true, true);
    F2 = Files->AddItem("File", 2);
    Store.Attach(F2.get(), true, true);
  }
  void Refresh(int W = 0) {
    Root->UpdateData(W, true, true, true);
    Root->UpdateGrayed();
  }
  TSwitchStore Store;
  Ref<IldItem> Root, Grf, Dig, Files, F1, F2;
};

TEST_F(LdTreeTest, EnabledFollowsAncestorsAndGrayedFollowsDescendants) {
  Refresh();
  EXPECT_TRUE(Files->DrawChecked());  // no switch: counts as on
  EXPECT_TRUE(F1->DrawEnabled());
  EXPECT_FALSE(Grf->DrawGrayed());
  Store.Values[{F2->IID(), atDraw, 0}] = false;
  Store.Values[{Grf->IID(), atIdent, 1}] = false;
  Refresh();
  EXPECT_TRUE(Grf->DrawGrayed());
  EXPECT_TRUE(Files->DrawGrayed());
  EXPECT_FALSE(F1->DrawGrayed());
  EXPECT_FALSE(Dig->DrawGrayed());
  Refresh(1);
  EXPECT_FALSE(F1->IdentEnabled());  // its layer is not identified in window 1
  EXPECT_TRUE(F1->DrawEnabled());
  EXPECT_TRUE(Grf->IdentGrayed());
}

TEST_F(LdTreeTest, TogglingCouplesTheSwitchesAndReachesTheWindowsAsked) {
  Refresh(2);
  F1->DoState1Click(false, false);  // draw off in window 2 only: identify goes off too
  EXPECT_FALSE(Store.Get(F1.get(), atDraw, 2));
  EXPECT_FALSE(Store.Get(F1.get(), atIdent, 2));
  EXPECT_TRUE(Store.Get(F1.get(), atDraw, 0));
  EXPECT_FALSE(F1->DrawChecked());
  EXPECT_TRUE(Grf->DrawGrayed());  // the top-level ancestor was recomputed

  F1->DoState2Click(false, true);  // identify on in all windows: draw comes on
  for (int w = 0; w < 4; ++w) {
    EXPECT_TRUE(Store.Get(F1.get(), atIdent, w)) << w;
    EXPECT_TRUE(Store.Get(F1.get(), atDraw, w)) << w;
  }

  Grf->DoState1Click(true, false);  // the whole subtree, window 2
  EXPECT_FALSE(Store.Get(Grf.get(), atDraw, 2));
  EXPECT_FALSE(Store.Get(F2.get(), atDraw, 2));
  EXPECT_FALSE(Store.Get(F2.get(), atIdent, 2));
  EXPECT_FALSE(F2->DrawEnabled());

  const int saves = Store.Saves;
  F2->DoState1Click(false, false);  // not enabled: nothing
  EXPECT_EQ(Store.Saves, saves);
}

TEST_F(LdTreeTest, ActiveMemberOfAGroupReloadsTheGroup) {
  Ref<IldItem> group = Grf->AddItem("Groupe", "themes");
  Ref<IldItem> a = group->AddItem("Theme", 1), b = group->AddItem("Theme", 2);
  for (IldItem* it : {a.get(), b.get()}) {
    it->SetActiveVisible(true);
    it->SetOnLoadValue([&, it](TWdaActionType t, IldItem*, TWinID) {
      return t != atActive || Store.Get(it, atActive, 0);
    });
    it->SetOnSaveValue([&](TWdaActionType t, IldItem* x, TWinID w, bool v) {
      // The layer keeps one active member: the others are cleared.
      for (IldItem* m : {a.get(), b.get()}) Store.Values[{m->IID(), t, w}] = m == x && v;
    });
  }
  Store.DefaultValue = false;
  Store.Values[{Grf->IID(), atDraw, 0}] = true;
  Store.Values[{Grf->IID(), atIdent, 0}] = true;
  Store.Values[{a->IID(), atActive, 0}] = true;
  Refresh();
  EXPECT_TRUE(a->ActiveChecked());
  b->DoActiveClick();
  EXPECT_TRUE(b->ActiveChecked());
  EXPECT_FALSE(a->ActiveChecked());
}

TEST_F(LdTreeTest, CopySaveAndRestore) {
  Store.Values[{F1->IID(), atDraw, 1}] = false;
  Store.Orders[{Grf->IID(), 1}] = {TVariant("Files")};
  Refresh(1);
  F1->CopyData(1, 3);
  EXPECT_FALSE(Store.Get(F1.get(), atDraw, 3));
  Grf->CopyData(1, 0);
  EXPECT_EQ(WdaOrderToText(Store.Orders[{Grf->IID(), 0}]), "Files");

  TldItemStateArray saved;
  Root->SaveState(saved);
  ASSERT_EQ(saved.size(), 6u);
  EXPECT_FALSE(saved[3].Draw);  // F1 in pre-order (root, GRF, Files, F1), window 1
  EXPECT_EQ(saved[3].IID, F1->IID());
  Store.Values[{F1->IID(), atDraw, 1}] = true;
  Store.Values[{Dig->IID(), atIdent, 1}] = false;
  Root->RestoreState(saved);
  EXPECT_FALSE(Store.Get(F1.get(), atDraw, 1));
  EXPECT_TRUE(Store.Get(Dig.get(), atIdent, 1));
}

TEST_F(LdTreeTest, MissingOrderEntriesAreLoggedAndSortFirst) {
  testkit::LogCapture log;
  Store.Orders[{Root->IID(), 0}] = {TVariant("DIG")};
  Refresh();
  EXPECT_EQ(TagString(Root->Items(0).get()), "GRF");
  EXPECT_EQ(TagString(Root->Items(1).get()), "DIG");
  EXPECT_TRUE(log.Has("TldItem: UpdateData - Order GRF not found error (Root)"));
  Root->DoChangeOrder({TVariant("GRF"), TVariant("DIG")}, true);
  for (int w = 0; w < 4; ++w) EXPECT_EQ(WdaOrderToText(Store.Orders[{Root->IID(), w}]), "GRF, DIG");
  Ref<IldItem> bare = Root->AddItem("Grid", "Grid");
  bare->DoChangeOrder({}, false);
  EXPECT_TRUE(log.Has("TldItem: UpdateData - OnSaveOrder is null (Grid)"));
}

TEST_F(LdTreeTest, XmlFormReadsBackAndPassesXmllint) {
  Store.Values[{F2->IID(), atIdent, 0}] = false;
  Store.Orders[{Root->IID(), 0}] = {TVariant("DIG"), TVariant("GRF")};
  F1->SetStaticText("(12 objektů)");
  F1->SetText("Soubor <č. 1> & \"A\"");
  Refresh();
  auto doc = MakeRef<TXmlDocument>("Visibility");
  Root->SaveToXml(0, doc->DocumentElement());
  std::string text;
  doc->SaveToXml(text);
  EXPECT_EQ(doc->DocumentElement()->Find("id"), nullptr);  // the root has none
  EXPECT_NE(text.find("<caption2"), std::string::npos);

  testkit::TempDir dir("korvi-lditem");
  ASSERT_TRUE(doc->SaveToFile((dir / "v.xml").string()));
  if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
    const std::string cmd = "xmllint --noout " + (dir / "v.xml").string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << text;
  }

  // Into another session's tree: by name and by identifier.
  for (int byId = 0; byId < 2; ++byId) {
    TSwitchStore other;
    other.DefaultValue = true;
    Ref<IldItem> root = TldItem::CreateRoot();
    other.Attach(root.get(), false, false, true);
    Ref<IldItem> grf = root->AddItem("Layer", "GRF");
    other.Attach(grf.get(), true, true, true);
    Ref<IldItem> dig = root->AddItem("Layer", "DIG");
    other.Attach(dig.get(), true, true);
    Ref<IldItem> files = grf->AddItem("Files", TVariant::Null());
    Ref<IldItem> f2 = files->AddItem("File", 2);
    other.Attach(f2.get(), true, true);
    auto back = TXmlDocument::CreateFromXml(text);
    if (byId)
      root->LoadFromXmlById(back->DocumentElement(), 3);
    else
      root->LoadFromXmlByName(back->DocumentElement(), 3);
    EXPECT_FALSE(other.Get(f2.get(), atIdent, 3)) << byId;
    EXPECT_TRUE(other.Get(f2.get(), atDraw, 3)) << byId;
    EXPECT_EQ(WdaOrderToText(other.Orders[{root->IID(), 3}]), "DIG, GRF") << byId;
  }

  // An element without "draw" switches drawing off.
  auto bare = TXmlDocument::CreateFromXml("<?xml version=\"1.0\"?>\r\n<Visibility>\r\n</Visibility>\r\n");
  F1->LoadFromXmlByName(bare->DocumentElement(), 0);
  EXPECT_FALSE(Store.Get(F1.get(), atDraw, 0));
}

TEST_F(LdTreeTest, FilteredXmlLeavesOutLayersNotAsked) {
  Root->AddItem("Grid", "Grid");
  Root->AddItem("Layer", "dig");
  Refresh();
  TLayerTypeSet layers;
  layers.set(ltGrf);
  auto doc = MakeRef<TXmlDocument>("Visibility");
  Root->SaveToXml(0, doc->DocumentElement(), layers);
  std::string text;
  doc->SaveToXml(text);
  EXPECT_NE(text.find(">GRF<"), std::string::npos);
  EXPECT_NE(text.find(">Grid<"), std::string::npos);
  EXPECT_EQ(text.find(">DIG<"), std::string::npos);
  EXPECT_EQ(text.find(">dig<"), std::string::npos);
  EXPECT_NE(text.find(">File<"), std::string::npos);  // null tags are kept, and deeper levels
}

}  // namespace
