// The duplication of the selected objects by the vector layer with the real transformation mode in
// its duplicating form: confirmed, the copies are written under new numbers at the placed position
// with their records, as one archive step, and become the selection; the sources stay. A refused
// object is left out with one line; a cancelled placement writes nothing.
#include "layers/grf/layer/tests/LayerPlaceKit.h"

#include <cmath>

namespace korvi::placetest {
namespace {

class LayerDuplicate : public LayerPlace {};

TEST_F(LayerDuplicate, PlacedCopiesGetNewNumbersAndRecordsInOneArchiveStepAndBecomeTheSelection) {
  Select({1, 2});
  Layer->Duplicate();
  Ref<TOmGrfTran> m = TranMode();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetTranMode(), tmDuplicate);
  EXPECT_EQ(m->GetAction(), dbaDuplicate);
  // Nothing is locked for a duplication: the sources stay as they are.
  EXPECT_TRUE(Unlocked(1));
  m->SetOrigin(TMapCoordF{m->GetOrigin().Y + 100, m->GetOrigin().X + 50});
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(TranMode());
  const std::vector<Ref<IGrfObject>> all = Stored();
  ASSERT_EQ(all.size(), 5u);
  // The sources keep their numbers and places.
  for (int n : {1, 2, 3}) EXPECT_NEAR(StoredStart(n).Y, Y0 + 10 * n, 1e-6) << n;
  // The copies (numbers 4 and 5) lie 100 m and 50 m off their sources and carry nothing else.
  std::set<int> copies;
  for (int n : {4, 5}) {
    SCOPED_TRACE(n);
    Ref<IGrfLine> l = StoredLine(n);
    ASSERT_TRUE(l);
    const TMapCoordF s = l->GetElementCoords(0)[0];
    const int source = static_cast<int>(std::lround((s.Y - 100 - Y0) / 10));
    copies.insert(source);
    EXPECT_NEAR(s.Y, Y0 + 10 * source + 100, 0.002);
    EXPECT_NEAR(s.X, X0 + 50, 0.002);
    EXPECT_EQ(l->GetAppData("OldSpecif"), "");
    EXPECT_EQ(l->GetAppData("OldNumber"), "");
    EXPECT_TRUE(l->IdtHistory().empty());
    EXPECT_TRUE(Layer->SelectFile()->Exists(LineIdt(n)));
  }
  EXPECT_EQ(copies, (std::set<int>{1, 2}));
  EXPECT_FALSE(Layer->SelectFile()->Exists(LineIdt(1)));
  EXPECT_EQ(Layer->SelectFile()->Count(), 2);
  // The application saw the source's number while it recorded each copy under its new one.
  ASSERT_EQ(App->Log.size(), 4u);
  EXPECT_EQ(App->Log[0], "begin 8");
  EXPECT_EQ(App->Log[3], "end 8");
  const std::set<std::string> admins{App->Log[1], App->Log[2]};
  EXPECT_EQ(admins, (std::set<std::string>{"admin 8 4 OldSpecif=0 OldNumber=1", "admin 8 5 OldSpecif=0 OldNumber=2"}))
      << App->Log[1] << " / " << App->Log[2];
  EXPECT_TRUE(Lines.empty()) << Lines[0];
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_EQ(Archive_->UndoCaption(), "duplikovat");
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  EXPECT_EQ(Stored().size(), 3u);
  EXPECT_FALSE(Archive_->CanUndo());
}

TEST_F(LayerDuplicate, ARefusedObjectIsLeftOutWithOneLineAndACancelledPlacementWritesNothing) {
  Select({1, 2});
  App->NotAccepted = {2};
  Layer->Duplicate();
  ASSERT_TRUE(TranMode());
  EXPECT_EQ(Lines, std::vector<std::string>{"W: objekt 2 nelze použít"});
  // Accepted where it stands: the copy lands on its source's place.
  Reg->Dispatcher->Accept();
  ASSERT_EQ(Stored().size(), 4u);
  EXPECT_NEAR(StoredStart(4).Y, Y0 + 10, 0.002);

  // A copy the application refuses to record is not written; the others are.
  Lines.clear();
  App->NotAccepted.clear();
  App->Refused = {6};
  Select({1, 2});
  Layer->Duplicate();
  ASSERT_TRUE(TranMode());
  Reg->Dispatcher->Accept();
  EXPECT_EQ(Stored().size(), 5u);
  EXPECT_EQ(Lines, std::vector<std::string>{"W: objekt 6 nelze změnit"});

  // Left without placing: nothing is written and nothing is held.
  App->Log.clear();
  Select({1});
  Layer->Duplicate();
  ASSERT_TRUE(TranMode());
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omGrfTran));
  EXPECT_TRUE(App->Log.empty());
  EXPECT_EQ(Stored().size(), 5u);
  EXPECT_FALSE(Layer->TranObjs());
}

}  // namespace
}  // namespace korvi::placetest
