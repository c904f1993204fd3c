// The browse of a reference file from the localisation menu on the embedded engine: the list of
// its drawable objects, the check column against the file's selection kept by the layer, only the
// selected rows in their temporary table, what the confirmed browse shows on the map, and the
// menu's items with the selections of detached files let go.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <set>
#include <tuple>

#include "layers/external/reference/Br_Ref.h"
#include "layers/external/reference/tests/RefTestKit.h"
#include "objects/T_ObjGroup.h"

namespace korvi {
namespace refbrw {

constexpr double BY0 = 700000, BX0 = 1000000;
using TIdKey = std::tuple<int, int, int, int>;
TIdKey IdKey(const TGrfIdt& I) { return {I.Kind, I.Level, I.Specif, I.Number}; }
TGrfIdt KeyIdt(const TIdKey& K) {
  return TGrfIdt::Make(static_cast<TGrfKind>(std::get<0>(K)), static_cast<std::uint16_t>(std::get<1>(K)),
                       std::get<2>(K), std::get<3>(K));
}

class RefBrowser : public reftest::RefFixture {
protected:
  void SetUp() override {
    RefFixture::SetUp();
    Layer = TLayerRef::CreateWithCfg();
    {
      // Protected by a password, as the drawings usually are.
      Ref<IGrfFile> f = NewRefFile("Plan", {{1, "Vrstva 1"}, {2, "Vrstva 2"}}, {}, "tajne");
      ASSERT_TRUE(f);
      for (int i = 0; i < 6; ++i) {
        Ref<IGrfObject> o = Shape(i % 2 ? 3 : 2, TMapCoordF{BY0 + 10 * i, BX0}, 5, 1 + i % 2, 10 + i);
        ASSERT_TRUE(f->ObjectWrite(o, true));
        Written.insert(IdKey(o->Idt()));
      }
    }
    Cache->Clear();
    Layer->Cfg()->FileAdd(true, "Plan", "tajne");
    RefLocalizeHook() = [this](const Ref<IGrfObject>& O) { Localized.push_back(O); };
  }
  void TearDown() override {
    RefLocalizeHook() = nullptr;
    Localized.clear();
    Layer = nullptr;
    RefFixture::TearDown();
  }

  // Runs the localisation menu's command of file 0 with Body acting in the list once it shows.
  void Browse(const std::function<void(TRefBrw&)>& Body) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dlg = dynamic_cast<TRefBrw*>(QApplication::activeModalWidget());
      if (!dlg || seen) return;
      seen = true;
      poll.stop();
      Body(*dlg);
    });
    poll.start();
    Layer->BrowseFile(0);
    EXPECT_TRUE(seen) << "the list showed";
    EXPECT_FALSE(Layer->BrwGrfFile()) << "the browsed file is let go";
  }
  static std::vector<PVirtualNode> Nodes(TRefBrw& B) {
    std::vector<PVirtualNode> r;
    for (PVirtualNode n = B.Grid()->GetFirst(); n; n = B.Grid()->GetNext(n)) r.push_back(n);
    return r;
  }
  static TIdKey NodeKey(TRefBrw& B, PVirtualNode N) {
    const void* data = nullptr;
    EXPECT_TRUE(B.Grid()->GetRecordPointer(N, data));
    return data ? IdKey(static_cast<const TGrfFileRecBuf*>(data)->Idt()) : TIdKey{};
  }
  static std::set<TIdKey> Keys(const Ref<IGrfObject>& Obj) {
    std::set<TIdKey> r;
    if (Ref<IGrfGroup> g = QueryInterface<IGrfGroup>(Obj))
      for (const Ref<IGrfObject>& m : g->Members())
        if (m) r.insert(IdKey(m->Idt()));
    return r;
  }

  Ref<TLayerRef> Layer;
  std::set<TIdKey> Written;
  std::vector<Ref<IGrfObject>> Localized;
};

TEST_F(RefBrowser, TheListHoldsTheDrawableObjectsAndTheConfirmedRowIsShownOnTheMap) {
  TIdKey chosen{};
  Browse([&](TRefBrw& B) {
    std::set<TIdKey> listed;
    for (PVirtualNode n : Nodes(B)) {
      listed.insert(NodeKey(B, n));
      EXPECT_EQ(n->CheckType, ctCheckBox) << "every row carries the selection's box";
      EXPECT_FALSE(IsChecked(n->CheckState));
    }
    // The levels and palette objects of the file are no rows.
    EXPECT_EQ(listed, Written);
    EXPECT_GE(B.SelectFieldColumn(), 0);
    EXPECT_FALSE(B.SeleRecBtn()->isEnabled()) << "nothing selected yet";
    const std::vector<PVirtualNode> nodes = Nodes(B);
    ASSERT_GE(nodes.size(), 3u);
    B.Grid()->SetFocusedNode(nodes[2]);
    B.UpdateActions();
    EXPECT_TRUE(B.InfoBtn()->isEnabled());
    std::string title;
    const std::vector<std::string> info = B.InfoLines(title);
    chosen = NodeKey(B, nodes[2]);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(title.rfind("Objekt ", 0), 0u);
    EXPECT_EQ(info.front(), "<h1>" + title + "</h1>");
    B.OkBtnClick();
  });
  ASSERT_EQ(Localized.size(), 1u);
  ASSERT_TRUE(Localized[0]);
  EXPECT_EQ(IdKey(Localized[0]->Idt()), chosen) << "without a selection the confirmed row's object";
}

TEST_F(RefBrowser, TickedRowsAreTheFilesSelectionListedAloneAndShownAsOneGroup) {
  std::set<TIdKey> kept;
  Browse([&](TRefBrw& B) {
    std::vector<PVirtualNode> nodes = Nodes(B);
    ASSERT_EQ(nodes.size(), 6u);
    for (int i : {0, 1, 3, 4}) B.Grid()->SetCheckState(nodes[static_cast<std::size_t>(i)], csCheckedNormal);
    ASSERT_TRUE(B.SelectFile());
    EXPECT_EQ(B.SelectFile()->Count(), 4);
    for (int i : {0, 1, 3, 4})
      EXPECT_TRUE(B.SelectFile()->Exists(KeyIdt(NodeKey(B, nodes[static_cast<std::size_t>(i)])))) << i;
    EXPECT_TRUE(B.SeleRecBtn()->isEnabled());

    // Only the selected: exactly the four ticked rows, all ticked.
    B.SeleRecBtn()->trigger();
    ASSERT_TRUE(B.OnlySelected());
    EXPECT_FALSE(B.SelectAllMnu()->isEnabled());
    std::vector<PVirtualNode> sel = Nodes(B);
    ASSERT_EQ(sel.size(), 4u);
    for (PVirtualNode n : sel) EXPECT_TRUE(IsChecked(n->CheckState));
    // Clearing a row drops it from the selection and from the list.
    const TIdKey dropped = NodeKey(B, sel[0]);
    B.Grid()->SetCheckState(sel[0], csUncheckedNormal);
    EXPECT_EQ(B.SelectFile()->Count(), 3);
    sel = Nodes(B);
    ASSERT_EQ(sel.size(), 3u);
    for (PVirtualNode n : sel) {
      EXPECT_NE(NodeKey(B, n), dropped);
      kept.insert(NodeKey(B, n));
    }
    // Back to the whole list; the three stay ticked there.
    B.SeleRecBtn()->trigger();
    EXPECT_FALSE(B.OnlySelected());
    nodes = Nodes(B);
    ASSERT_EQ(nodes.size(), 6u);
    int ticked = 0;
    for (PVirtualNode n : nodes)
      if (IsChecked(n->CheckState)) {
        ++ticked;
        EXPECT_TRUE(kept.count(NodeKey(B, n)));
      }
    EXPECT_EQ(ticked, 3);
    B.Grid()->SetFocusedNode(nodes[5]);
    B.OkBtnClick();
  });
  ASSERT_EQ(Localized.size(), 1u);
  EXPECT_EQ(Keys(Localized[0]), kept) << "the selection is shown as one group, not the focused row";
  // The selection belongs to the layer and outlives the list.
  ASSERT_TRUE(Layer->GetSeleRefFile("Plan", "", false));
  EXPECT_EQ(Layer->GetSeleRefFile("Plan", "", false)->Count(), 3);
}

TEST_F(RefBrowser, ClearingTheLastListedSelectedRowReturnsToTheWholeListAndBulkCommandsKeepKindsBelow128) {
  Browse([&](TRefBrw& B) {
    EXPECT_EQ(B.BulkCondition(), "Kind<128");
    B.SelectAllClick();
    EXPECT_EQ(B.SelectFile()->Count(), 6) << "the levels and palette objects are not selected";
    B.InvertAllClick();
    EXPECT_EQ(B.SelectFile()->Count(), 0);
    std::vector<PVirtualNode> nodes = Nodes(B);
    ASSERT_EQ(nodes.size(), 6u);
    B.Grid()->SetCheckState(nodes[1], csCheckedNormal);
    B.SeleRecBtn()->trigger();
    ASSERT_TRUE(B.OnlySelected());
    ASSERT_EQ(Nodes(B).size(), 1u);
    B.Grid()->SetCheckState(Nodes(B)[0], csUncheckedNormal);
    EXPECT_FALSE(B.OnlySelected());
    EXPECT_FALSE(B.SeleRecBtn()->isChecked());
    EXPECT_EQ(Nodes(B).size(), 6u);
    EXPECT_EQ(B.SelectFile()->Count(), 0);
    B.SelectAllClick();
    B.DeselectAllClick();
    EXPECT_EQ(B.SelectFile()->Count(), 0);
    B.CancelButton()->click();
  });
  EXPECT_TRUE(Localized.empty()) << "a cancelled list shows nothing";
}

TEST_F(RefBrowser, TheMenuListsTheFilesInUseAndDetachedFilesLoseTheirSelections) {
  NewRefFile("Druhy");
  NewRefFile("Treti");
  Layer->Cfg()->FileAdd(false, "Druhy", "");
  Layer->Cfg()->FileAdd(true, "Treti", "");
  using TItems = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(Layer->LocalizationItems(), (TItems{{"Plan", 0}, {"Treti", 2}}));
  for (const char* n : {"Plan", "Druhy", "Treti"}) ASSERT_TRUE(Layer->GetSeleRefFile(n, "", true)) << n;
  Layer->Cfg()->FileDelete(Layer->Cfg()->GetFileIndex("Druhy"));
  Layer->DropStaleSelections();
  EXPECT_TRUE(Layer->GetSeleRefFile("Plan", "", false));
  EXPECT_FALSE(Layer->GetSeleRefFile("Druhy", "", false));
  EXPECT_TRUE(Layer->GetSeleRefFile("Treti", "", false));
  EXPECT_EQ(Layer->LocalizationItems(), (TItems{{"Plan", 0}, {"Treti", 1}}));
  // Nothing is browsed without a file.
  Ref<IGrfObject> obj = Shape(2, TMapCoordF{BY0, BX0}, 1, 1, 1);
  EXPECT_FALSE(Layer->Browser(obj));
  EXPECT_FALSE(obj);
}

}  // namespace refbrw
}  // namespace korvi
