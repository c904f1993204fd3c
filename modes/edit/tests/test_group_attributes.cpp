// The graphic attributes of the selected members of a group: the group mode hands the members
// themselves and the layer's work table to the dialog, a written change is one undo step
// "nastavení atributů" that undo and redo take back and forth, a cancelled dialog records
// nothing; the dialog loads every object into the attribute frame (kinds, multi-edit) and
// "Provést" writes the frame into each of them, "Návrat" into none.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "modes/edit/Dlg_ObjAttributes.h"
#include "modes/edit/O_EditGroup.h"
#include "modes/edit/R_EditModes.h"
#include "modes/edit/tests/EditTestKit.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/dialogs/Dlg_DefAttr.h"

namespace korvi::edittest {
namespace {

Ref<IGrfObject> GaLine(double Y, int Number) {
  Ref<TObjLine> l(new TObjLine());
  l->SetElements(TLines{TDynCoordFArray{{737500 + Y, 1042500}, {737500 + Y, 1042520}}});
  l->SetIdt(TGrfIdt::Make(2, 160, 0, Number));
  return Ref<IGrfObject>(l);
}

TPaletteColor GaColor(const Ref<IGrfObject>& Obj) { return QueryInterface<IObjLineDisplay>(Obj)->DisplayRec().LineColor; }

class GroupAttributes : public TEditFixture {
protected:
  void SetUp() override {
    TEditFixture::SetUp();
    RegisterEditModes(*Dispatcher);
  }
  Ref<TOmEditGroup> Edit() {
    EXPECT_TRUE(Dispatcher->ModeActivate(omEditGroup, static_cast<TDBAction>(2)));
    auto mode = Running<TOmEditGroup>(omEditGroup);
    Ref<tObjGroup> g(new tObjGroup());
    for (int n = 1; n <= 3; ++n) g->ObjectAdd(GaLine(10.0 * n, n));
    mode->SetGrfObject(Ref<IGrfObject>(g));
    mode->PutCallBack(CallBack());
    return mode;
  }
  Ref<IGrfGroup> G(const Ref<TOmEditGroup>& Mode) { return QueryInterface<IGrfGroup>(Mode->FetchGrfObject()); }
};

TEST_F(GroupAttributes, TheSelectedMembersThemselvesChangeAsOneUndoStep) {
  auto mode = Edit();
  mode->SelectAll();
  mode->InvertSelect();
  Click(TMapCoordF{737520, 1042510});
  Click(TMapCoordF{737530, 1042510}, Qt::ShiftModifier);
  ASSERT_EQ(mode->WorkCount(), 2);
  std::vector<int> handed;
  bool write = true;
  mode->AttributesDialog = [&](const TJivFullName&, const std::vector<Ref<IGrfObject>>& Objs) {
    handed.clear();
    for (const auto& o : Objs) {
      handed.push_back(o->Number());
      if (!write) continue;
      auto d = QueryInterface<IObjLineDisplay>(o);
      TLineDisplayRec r = d->DisplayRec();
      r.LineColor = 5;
      d->SetDisplayRec(r);
    }
    return write;
  };
  mode->Attributes();
  EXPECT_EQ(handed, (std::vector<int>{2, 3}));
  EXPECT_EQ(GaColor(G(mode)->Member(0)), 0);
  EXPECT_EQ(GaColor(G(mode)->Member(1)), 5);
  EXPECT_EQ(GaColor(G(mode)->Member(2)), 5);
  EXPECT_EQ(Dispatcher->UndoCaption(), "nastavení atributů");
  Dispatcher->Undo();
  EXPECT_EQ(GaColor(G(mode)->Member(1)), 0);
  EXPECT_EQ(GaColor(G(mode)->Member(2)), 0);
  Dispatcher->Redo();
  EXPECT_EQ(GaColor(G(mode)->Member(1)), 5);

  // Cancelled: nothing recorded. Without a selection the dialog is not opened.
  Dispatcher->Undo();
  const std::string caption = Dispatcher->UndoCaption();
  write = false;
  Click(TMapCoordF{737510, 1042510});
  mode->Attributes();
  EXPECT_EQ(handed, (std::vector<int>{1}));
  EXPECT_EQ(Dispatcher->UndoCaption(), caption);
  mode->UnselectAll();
  handed.clear();
  mode->Attributes();
  EXPECT_TRUE(handed.empty());
}

// The frame: records what the dialog asks of it and writes colour 7 into the objects it saves to.
class TFrameDouble : public IDefAttrFrame {
public:
  explicit TFrameDouble(QWidget* Parent, std::vector<std::string>& Log) : FWidget(new QWidget(Parent)), FLog(Log) {}
  QWidget* Widget() override { return FWidget; }
  void BeginUpdate() override { FLog.push_back("begin"); }
  void EndUpdate() override { FLog.push_back("end"); }
  void SetFile(const std::string& Db, const std::string& Table, const std::string&) override {
    FLog.push_back("file " + Db + "/" + Table);
  }
  void SetEditKinds(TDroKinds Kinds) override { FLog.push_back("kinds " + std::to_string(Kinds)); }
  void SetMultiEditing(bool Value) override { FLog.push_back(Value ? "multi" : "single"); }
  void LoadAttrFromObject(const Ref<IGrfObject>& Obj) override { FLog.push_back("load " + std::to_string(Obj->Number())); }
  void SaveAttrToObject(const Ref<IGrfObject>& Obj) override {
    FLog.push_back("save " + std::to_string(Obj->Number()));
    if (auto d = QueryInterface<IObjLineDisplay>(Obj)) {
      TLineDisplayRec r = d->DisplayRec();
      r.LineColor = 7;
      d->SetDisplayRec(r);
    }
  }

private:
  QWidget* FWidget;
  std::vector<std::string>& FLog;
};

TEST_F(GroupAttributes, TheDialogLoadsEveryObjectAndPerformWritesEachOfThem) {
  std::vector<std::string> log;
  SetDefAttrFrameFactory([&log](QWidget* Parent) { return std::make_unique<TFrameDouble>(Parent, log); });
  Ref<TObjPoint> point(new TObjPoint());
  point->SetIdt(TGrfIdt::Make(1, 160, 0, 9));
  const std::vector<Ref<IGrfObject>> objs = {GaLine(0, 4), Ref<IGrfObject>(point)};
  for (bool perform : {true, false}) {
    SCOPED_TRACE(perform);
    log.clear();
    TObjAttributesDlg dlg(nullptr);
    dlg.Setup(TJivFullName::Make("db", "trees", ""), objs);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Nastavení grafických atributů");
    EXPECT_EQ(log, (std::vector<std::string>{"file db/trees", "begin", "kinds 6", "multi", "load 4", "load 9", "end"}));
    QTest::mouseClick(perform ? dlg.PerformBtn() : dlg.CancelBtn(), Qt::LeftButton);
    EXPECT_EQ(dlg.ModalResult(), perform ? mrOk : mrCancel);
    EXPECT_EQ(log.back(), perform ? "save 9" : "end");
    EXPECT_EQ(GaColor(objs[0]), 7);  // written by the first round, left by the second
  }
  SetDefAttrFrameFactory(nullptr);
}

}  // namespace
}  // namespace korvi::edittest
