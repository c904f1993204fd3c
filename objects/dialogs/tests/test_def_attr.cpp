// The graphic-attribute dialog of definitions over a stand-in of the attributes frame: which
// objects and kinds it loads, what "Provést" writes (into the held definition, or into the file
// one definition at a time with the cache told), and that a failure answers false.

#include <QLabel>
#include <QPushButton>

#include "objects/R_GrfAttr.h"
#include "objects/attributes/T_GrfAttributesFrame.h"
#include "objects/attributes/tests/AttrFrameKit.h"
#include "objects/T_ObjLine.h"
#include "objects/dialogs/Dlg_DefAttr.h"
#include "objects/dialogs/tests/DefsTestKit.h"
#include "ui/R_Progress.h"
#include "ui/T_MultiProgressDlg.h"

namespace korvi {
namespace {

using namespace defstest;

// The frame's stand-in: records what it is given and, on saving, sets the line colour. A line
// whose colour is BreakColour gets a point off the map's grid, which no file can store.
struct TFrameLog {
  std::string File;
  TDroKinds Kinds = 0;
  bool Multi = false;
  std::vector<int> Loaded;  // the colours of the objects loaded
  int Saved = 0;
  int Updates = 0;
};

class TFrameDouble : public IDefAttrFrame {
public:
  TFrameDouble(QWidget* Parent, TFrameLog& Log, int Colour, int BreakColour)
      : FWidget(new QLabel("rámec", Parent)), FLog(Log), FColour(Colour), FBreak(BreakColour) {}
  QWidget* Widget() override { return FWidget; }
  void BeginUpdate() override { ++FLog.Updates; }
  void EndUpdate() override {}
  void SetFile(const std::string& Db, const std::string& Table, const std::string&) override {
    FLog.File = Db + "/" + Table;
  }
  void SetEditKinds(TDroKinds Kinds) override { FLog.Kinds = Kinds; }
  void SetMultiEditing(bool Value) override { FLog.Multi = Value; }
  void LoadAttrFromObject(const Ref<IGrfObject>& Obj) override {
    FLog.Loaded.push_back(Obj->GetAttributeByKind(akLineColor).AsInteger());
  }
  void SaveAttrToObject(const Ref<IGrfObject>& Obj) override {
    ++FLog.Saved;
    if (FBreak && Obj->GetAttributeByKind(akLineColor).AsInteger() == FBreak)
      if (auto l = QueryInterface<IGrfLine>(Obj)) l->ElementAdd({TMapCoordF{-5.0e9, 1.0}, TMapCoordF{1.0, 1.0}});
    Obj->SetAttributeByKind(akLineColor, TVariant(FColour));
  }

private:
  QWidget* FWidget;
  TFrameLog& FLog;
  int FColour, FBreak;
};

class DefAttr : public DefsFixture {
protected:
  void SetUp() override {
    DefsFixture::SetUp();
    SetDefAttrFrameFactory([this](QWidget* Parent) { return std::make_unique<TFrameDouble>(Parent, Log, 9, Break); });
  }
  void TearDown() override {
    SetDefAttrFrameFactory(nullptr);
    DefsFixture::TearDown();
  }
  static std::vector<int> Colours(const Ref<IObjDef>& D) {
    std::vector<int> c;
    for (int i = 0; i < D->FetchObjectCount(); ++i) c.push_back(D->GetObjects(i)->GetAttributeByKind(akLineColor).AsInteger());
    return c;
  }
  std::vector<int> StoredColours(std::int32_t N) {
    return Colours(QueryInterface<IObjDef>(OpenFile()->ObjectRead(TGrfIdt::Make(135, 0, 0, N))));
  }
  void Press(QPushButton* (TfrmGrfAttrDef::*Button)() const) {
    test::WhenDialog<TfrmGrfAttrDef>([Button](TfrmGrfAttrDef* d) { QTest::mouseClick((d->*Button)(), Qt::LeftButton); });
  }
  TFrameLog Log;
  int Break = 0;
};

TEST_F(DefAttr, OneDefinitionEditsTheChosenObjectsOrAllOfThem) {
  struct Case {
    const char* What;
    std::vector<int> Chosen;
    std::vector<int> Loaded;
    bool Multi;
    std::vector<int> After;
  } cases[] = {
      {"none chosen: all", {}, {1, 2, 3}, true, {9, 9, 9}},
      {"exactly one: alone", {1}, {2}, false, {1, 9, 3}},
      {"two of them", {2, 0}, {3, 1}, true, {9, 2, 9}},
  };
  for (const Case& c : cases) {
    Log = TFrameLog{};
    Ref<IObjDef> def = MakeDef(134, 4, "Lípa", 3);
    Press(&TfrmGrfAttrDef::OkBtn);
    EXPECT_TRUE(TfrmGrfAttrDef::Execute("DATA", "Zelen", "", def, c.Chosen)) << c.What;
    EXPECT_EQ(Log.File, "DATA/Zelen") << c.What;
    EXPECT_EQ(Log.Kinds, KindBit(2)) << c.What;
    EXPECT_EQ(Log.Loaded, c.Loaded) << c.What;
    EXPECT_EQ(Log.Multi, c.Multi) << c.What;
    EXPECT_EQ(Colours(def), c.After) << c.What;
  }
  // "Návrat" changes nothing and answers false.
  Ref<IObjDef> def = MakeDef(134, 4, "Lípa", 2);
  Press(&TfrmGrfAttrDef::CancelBtn);
  EXPECT_FALSE(TfrmGrfAttrDef::Execute("DATA", "Zelen", "", def, {}));
  EXPECT_EQ(Colours(def), (std::vector<int>{1, 2}));
}

TEST_F(DefAttr, SeveralDefinitionsAreWrittenIntoTheFileOneByOne) {
  Ref<IGrfFile> f = OpenFile();
  ASSERT_TRUE(f->ObjectInsert(MakeDef(135, 1, "A", 2), false));
  ASSERT_TRUE(f->ObjectInsert(MakeDef(135, 2, "B", 1), false));
  ASSERT_TRUE(Cache->CreateDefinition(ltGrf, Name(), 135, 0, 1, false));
  Press(&TfrmGrfAttrDef::OkBtn);
  // Number 8 is in no file: an empty definition stands for it and is written.
  EXPECT_TRUE(TfrmGrfAttrDef::Execute("DATA", "Zelen", "", 135, {2, 1, 8}));
  EXPECT_EQ(Log.Loaded, (std::vector<int>{1, 1, 2})) << "the objects of all of them, in the order given";
  EXPECT_TRUE(Log.Multi);
  EXPECT_EQ(Log.Kinds, KindBit(2));
  EXPECT_EQ(StoredColours(1), (std::vector<int>{9, 9}));
  EXPECT_EQ(StoredColours(2), (std::vector<int>{9}));
  EXPECT_TRUE(OpenFile()->ObjectExists(135, 0, 0, 8));
  auto cached = QueryInterface<IObjDef>(Cache->CreateDefinition(ltGrf, Name(), 135, 0, 1, false));
  ASSERT_TRUE(cached);
  EXPECT_EQ(Colours(cached), (std::vector<int>{9, 9})) << "the cache kept the old copy";
}

TEST_F(DefAttr, AFailureIsNeverReportedAsSuccess) {
  Ref<IGrfFile> f = OpenFile();
  ASSERT_TRUE(f->ObjectInsert(MakeDef(135, 1, "A", 3), false));  // its third line breaks
  ASSERT_TRUE(f->ObjectInsert(MakeDef(135, 2, "B", 1), false));
  Break = 3;
  Press(&TfrmGrfAttrDef::OkBtn);
  std::vector<std::string> logged;
  bool result = true;
  {
    // The progress keeps its dialog open while it holds messages: read them, then close it.
    QTimer* t = test::WhenModal(
        [&](QWidget* w) { QTest::mouseClick(qobject_cast<TMultiProgressDlg*>(w)->sbtClose, Qt::LeftButton); }, 10000,
        [](QWidget* w) {
          auto* p = qobject_cast<TMultiProgressDlg*>(w);
          return p && p->ReportBtn->isVisible() && !p->InterruptBtn->isVisible();
        });
    result = TfrmGrfAttrDef::Execute("DATA", "Zelen", "", 135, {1, 2});
    delete t;
  }
  EXPECT_FALSE(result) << "a definition that could not be written was reported as written";
  EXPECT_EQ(StoredColours(1), (std::vector<int>{1, 2, 3})) << "the broken definition changed in the file";
  EXPECT_EQ(StoredColours(2), (std::vector<int>{9})) << "the next definition was not written";

  // A file that does not open: the error box, and false.
  {
    TBoxAnswers boxes;
    Press(&TfrmGrfAttrDef::OkBtn);
    EXPECT_FALSE(TfrmGrfAttrDef::Execute("DATA", "Chybi", "", 135, {1}));
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_NE(boxes.Texts[0].find("definiční soubor"), std::string::npos) << boxes.Texts[0];
  }

  // Without the frame the dialog cannot open: said, and false.
  SetDefAttrFrameFactory(nullptr);
  TBoxAnswers none;
  EXPECT_FALSE(TfrmGrfAttrDef::Execute("DATA", "Zelen", "", MakeDef(134, 1, "x"), {}));
  EXPECT_EQ(none.Texts.size(), 1u);
}

// The program's frame, over the frame's own services stand-in: the dialog hands it the kinds and
// objects, and "Provést" with nothing changed leaves the objects as they were.
TEST_F(DefAttr, TheGraphicAttributesFrameIsWhatTheProgramInstalls) {
  Ref<IGrfAttrServices> services(new attrtest::TTestAttrServices());
  InstallGrfAttributesFrame([services] { return services; });
  Ref<IObjDef> def = MakeDef(134, 4, "Lípa", 2);
  TDroKinds kinds = 0;
  bool multi = false;
  bool colourRow = false;
  test::WhenDialog<TfrmGrfAttrDef>([&](TfrmGrfAttrDef* d) {
    auto* frame = d->findChild<TGrfAttributesFrame*>();
    ASSERT_TRUE(frame);
    kinds = frame->EditKinds();
    multi = frame->MultiEditing();
    colourRow = frame->FindAttrNode(2, akLineColor) != nullptr;
    QTest::mouseClick(d->OkBtn(), Qt::LeftButton);
  });
  EXPECT_TRUE(TfrmGrfAttrDef::Execute("DATA", "Zelen", "", def, {}));
  EXPECT_EQ(kinds, KindBit(2));
  EXPECT_TRUE(multi);
  EXPECT_TRUE(colourRow);
  EXPECT_EQ(Colours(def), (std::vector<int>{1, 2})) << "an unchanged frame changed the objects";
}

}  // namespace
}  // namespace korvi
