// The import of an application file into a reference file on the embedded engine: a source
// graphic table with levels, a palette and objects of several kinds on several levels, imported
// into a reference file and read back object by object; the wizard's pages over such a source.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "layers/external/reference/Ed_ImportGrfToRef.h"
#include "layers/external/reference/T_ImportGrfToRefController.h"
#include "layers/external/reference/tests/RefTestKit.h"
#include "config/T_MapCfgStorage.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"

namespace korvi::refgrftest {

namespace {

// The controller with the collision dialog answered by the test.
class TTestGrfToRef : public TImportGrfToRefController {
public:
  TCollisionSolution AskCollision(const std::string&, const std::string& Text) override {
    Asked.push_back(Text);
    return Answer;
  }
  TCollisionSolution Answer = csNone;
  std::vector<std::string> Asked;
};

// What a test compares of an object: its identifier and its first element's vertices.
struct TShapeText {
  TGrfIdt Idt;
  std::vector<TMapCoordF> Coords;
};

bool SameCoords(const std::vector<TMapCoordF>& A, const std::vector<TMapCoordF>& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (std::abs(A[i].X - B[i].X) > 0.001 || std::abs(A[i].Y - B[i].Y) > 0.001) return false;
  return true;
}

std::vector<TMapCoordF> FirstElement(const Ref<IGrfObject>& O) {
  if (const Ref<IGrfLine> l = QueryInterface<IGrfLine>(O)) return l->ElementCount() ? l->GetElementCoords(0) : std::vector<TMapCoordF>{};
  if (const Ref<IGrfArea> a = QueryInterface<IGrfArea>(O)) return a->ElementCount() ? a->GetElementCoords(0) : std::vector<TMapCoordF>{};
  return {O->Origin()};
}

}  // namespace

class ImportGrfToRef : public reftest::RefFixture {
protected:
  // The source "Zdroj": levels 1 "Stromy", 2 "Keře", 3 "Prázdná"; lines 1 and 2 and an area 1
  // on level 1, a line 3 on level 2; its palette's first colour changed.
  void MakeSource() {
    Ref<IGrfFile> f = NewRefFile("Zdroj", {{1, "Stromy"}, {2, "Keře"}, {3, "Prázdná"}});
    ASSERT_TRUE(f);
    Ref<TObjPalette> palette = MakeRef<TObjPalette>();
    palette->LoadDefault();
    palette->SetColor(0, 0xFF123456);
    palette->SetIdt(TGrfIdt::Make(130, 0, 0, 0));
    ASSERT_TRUE(f->ObjectWrite(palette, true));
    for (const Ref<IGrfObject>& o : {Shape(2, {700000, 1000000}, 30, 1, 1), Shape(2, {700100, 1000000}, 40, 1, 2),
                                     Shape(3, {700200, 1000000}, 20, 1, 1), Shape(2, {700300, 1000000}, 50, 2, 3)}) {
      ASSERT_TRUE(f->ObjectInsert(o, true));
      Source[GrfIdtText(o->Idt())] = FirstElement(o);
    }
    f->Close();
  }

  Ref<TTestGrfToRef> NewController(const std::string& Dest) {
    auto c = MakeRef<TTestGrfToRef>();
    c->SetSourceConnectionType(ctTCP);
    c->SetSourceFileName("DATA->Zdroj");
    c->SetDestTableName(Dest);
    c->SetApplyStyle(false);
    return c;
  }

  std::vector<TShapeText> Objects(const std::string& Table) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Table, "", false, e);
    std::vector<TShapeText> r;
    if (!f) return r;
    f->ReadObjects(pmNone, "", TGrfReadProc([&](const Ref<IGrfObject>& O) {
                     if (O && O->Kind() >= 1 && O->Kind() <= 9) r.push_back({O->Idt(), FirstElement(O)});
                   }));
    return r;
  }

  std::map<std::string, std::vector<TMapCoordF>> Source;
};

TEST_F(ImportGrfToRef, TheChosenKindsAndLevelsComeOverObjectByObjectWithLevelsAndPalette) {
  MakeSource();
  // The destination has a level of the source under another name and one of its own.
  NewRefFile("Cil", {{1, "Stará"}, {5, "Vlastní"}});
  Ref<TTestGrfToRef> c = NewController("Cil");
  TByteSet lines;
  lines.set(2);
  lines.set(200);  // beyond the drawable kinds: ignored
  c->SetSelectedKinds(lines);
  c->SetSelectedLevels({1, 2});
  EXPECT_EQ(c->ObjectFilter(), "(Kind<128)and(Kind in (2))and(Level in (1,2))");
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->DestCount(), 3);

  const std::vector<TShapeText> got = Objects("Cil");
  ASSERT_EQ(got.size(), 3u);
  for (const TShapeText& o : got) {
    ASSERT_EQ(o.Idt.Kind, 2) << GrfIdtText(o.Idt);
    ASSERT_TRUE(Source.count(GrfIdtText(o.Idt))) << GrfIdtText(o.Idt);
    EXPECT_TRUE(SameCoords(o.Coords, Source[GrfIdtText(o.Idt)])) << GrfIdtText(o.Idt);
  }
  TJivError e;
  Ref<IGrfFile> dest = TGrfFile::Open("DATA", "Cil", "", false, e);
  ASSERT_TRUE(dest);
  Ref<INVLevels> levels = QueryInterface<INVLevels>(dest->ObjectRead(TGrfIdt::Make(128, 0, 0, 0)));
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->GetLevelName(1), "Stromy");
  EXPECT_EQ(levels->GetLevelName(2), "Keře");
  EXPECT_EQ(levels->GetLevelName(5), "Vlastní");
  Ref<INVPalette> palette = QueryInterface<INVPalette>(dest->ObjectRead(TGrfIdt::Make(130, 0, 0, 0)));
  ASSERT_TRUE(palette);
  ASSERT_FALSE(palette->Palette().empty());
  EXPECT_EQ(palette->Palette()[0].Color, 0xFF123456u);
}

TEST_F(ImportGrfToRef, ACollisionIsSettledByTheStandingAnswerOrTheDialog) {
  MakeSource();
  struct Case {
    const char* Name;
    TTriStateCollision Global;
    TCollisionSolution Dialog;
    int Count;
    // The identifiers of level 1's lines in the destination afterwards, with whether line 1 has
    // the source's shape.
    std::vector<std::int32_t> Numbers;
    bool LineOneFromSource;
    std::size_t Asked;
  };
  for (const Case& k : {Case{"overwrite", gcsOverwriteAll, csNone, 2, {1, 2}, true, 0},
                        Case{"skip", gcsSkipAll, csNone, 1, {1, 2}, false, 0},
                        Case{"renumber", gcsInsertAll, csNone, 2, {1, 2, 3}, false, 0},
                        Case{"dialog closed", gcsRequest, csNone, 1, {1, 2}, false, 1},
                        Case{"dialog overwrite", gcsRequest, csOverwrite, 2, {1, 2}, true, 1}}) {
    SCOPED_TRACE(k.Name);
    const std::string dest = std::string("Kolize") + std::to_string(static_cast<int>(k.Global)) + std::to_string(k.Dialog);
    Ref<IGrfFile> d = NewRefFile(dest, {{1, "Stromy"}});
    ASSERT_TRUE(d);
    const Ref<IGrfObject> own = Shape(2, {710000, 1010000}, 10, 1, 1);
    ASSERT_TRUE(d->ObjectInsert(own, true));
    d->Close();
    Ref<TTestGrfToRef> c = NewController(dest);
    TByteSet lines;
    lines.set(2);
    c->SetSelectedKinds(lines);
    c->SetSelectedLevels({1});
    c->SetGlobalCollision(k.Global);
    c->Answer = k.Dialog;
    c->PerformProcessing(pmNone);
    EXPECT_EQ(c->DestCount(), k.Count);
    EXPECT_EQ(c->Asked.size(), k.Asked);
    if (!c->Asked.empty()) {
      EXPECT_NE(c->Asked.front().find("již v cílovém souboru existuje."), std::string::npos);
    }
    std::vector<std::int32_t> numbers;
    bool lineOneFromSource = false;
    for (const TShapeText& o : Objects(dest)) {
      numbers.push_back(o.Idt.Number);
      if (o.Idt.Number == 1) lineOneFromSource = SameCoords(o.Coords, Source[GrfIdtText(TGrfIdt::Make(2, 1, 0, 1))]);
    }
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, k.Numbers);
    EXPECT_EQ(lineOneFromSource, k.LineOneFromSource);
  }
}

TEST_F(ImportGrfToRef, AChoiceWithoutAKindOrALevelIsRefusedBeforeAnythingIsWritten) {
  MakeSource();
  struct Case {
    const char* Name;
    bool Kinds;
    bool Levels;
  };
  for (const Case& k : {Case{"no kind", false, true}, Case{"no level", true, false}}) {
    SCOPED_TRACE(k.Name);
    Ref<TTestGrfToRef> c = NewController("Nikdy");
    TByteSet kinds;
    if (k.Kinds) kinds.set(2);
    // A kind beyond the drawable ones counts as none.
    kinds.set(130);
    c->SetSelectedKinds(kinds);
    c->SetSelectedLevels(k.Levels ? std::vector<std::uint16_t>{1} : std::vector<std::uint16_t>{});
    c->PerformProcessing(pmNone);
    EXPECT_EQ(c->DestCount(), 0);
    EXPECT_FALSE(Mgr->TableExists("eng", "DATA", "Nikdy"));
  }
}

TEST_F(ImportGrfToRef, SettingsRoundTripWithoutPasswords) {
  Ref<IMapCfgStorage> store = MakeRef<TMemCfgStorage>();
  auto c = MakeRef<TImportGrfToRefController>();
  c->SetSourceConnectionType(ctLocalServer);
  c->SetSourceFileName("/data/zdroj.nx3");
  c->SetSourcePassword("tajne");
  TByteSet kinds;
  kinds.set(1);
  kinds.set(4);
  c->SetSelectedKinds(kinds);
  c->SetSelectedLevels({7, 3});
  c->SetApplyStyle(true);
  c->SetTheme(2);
  c->SetDestTableName("Cil");
  c->SetDestPassword("heslo");
  c->SetClearDestFile(true);
  c->SetGlobalCollision(gcsSkipAll);
  c->SaveConfiguration(store, "frmImportGrfToRef");
  auto d = MakeRef<TImportGrfToRefController>();
  d->LoadConfiguration(store, "frmImportGrfToRef");
  EXPECT_EQ(d->SourceConnectionType(), ctLocalServer);
  EXPECT_EQ(d->SourceFileName(), "/data/zdroj.nx3");
  EXPECT_EQ(d->SourcePassword(), "");
  EXPECT_EQ(d->SelectedKinds(), kinds);
  EXPECT_EQ(d->SelectedLevels(), (std::vector<std::uint16_t>{7, 3}));
  EXPECT_TRUE(d->ApplyStyle());
  EXPECT_EQ(d->Theme(), 2);
  EXPECT_EQ(d->DestTableName(), "Cil");
  EXPECT_EQ(d->DestPassword(), "");
  EXPECT_TRUE(d->ClearDestFile());
  EXPECT_EQ(d->GlobalCollision(), gcsSkipAll);
}

}  // namespace korvi::refgrftest

namespace korvi::refgrftest {

namespace {

// The wizard with its page operations open to the test.
class TTestGrfToRefDlg : public TfrmImportGrfToRef {
public:
  using TfrmImportGrfToRef::TfrmImportGrfToRef;
  using TfrmImportGrfToRef::LoadOptions;
  using TfrmImportGrfToRef::SaveOptions;
};

std::vector<std::string> TreeTexts(QTreeWidget* Tree) {
  std::vector<std::string> r;
  std::function<void(QTreeWidgetItem*, const std::string&)> walk = [&](QTreeWidgetItem* I, const std::string& Indent) {
    r.push_back(Indent + I->text(0).toStdString() + (I->text(1).isEmpty() ? "" : " | " + I->text(1).toStdString()));
    for (int i = 0; i < I->childCount(); ++i) walk(I->child(i), Indent + "  ");
  };
  for (int i = 0; i < Tree->topLevelItemCount(); ++i) walk(Tree->topLevelItem(i), "");
  return r;
}

}  // namespace

TEST_F(ImportGrfToRef, TheWizardListsTheSourcesKindsAndLevelsWithObjectsAndTakesTheTickedOnes) {
  // Levels whose sections differ only in case share one group; a level without objects is left out.
  Ref<IGrfFile> f = NewRefFile("Skupiny", {{1, "Zeleň\\Stromy"}, {2, "zeleň\\Keře"}, {3, "Prázdná"}, {4, "Cesty"}});
  ASSERT_TRUE(f);
  for (const Ref<IGrfObject>& o : {Shape(2, {700000, 1000000}, 30, 1, 1), Shape(2, {700100, 1000000}, 30, 1, 2),
                                   Shape(3, {700200, 1000000}, 20, 2, 1), Shape(2, {700300, 1000000}, 20, 4, 1)})
    ASSERT_TRUE(f->ObjectInsert(o, true));
  f->Close();
  auto c = MakeRef<TImportGrfToRefController>();
  c->SetSourceConnectionType(ctTCP);
  c->SetSourceFileName("DATA->Skupiny");
  c->SetSelectedLevels({4});
  TTestGrfToRefDlg dlg(nullptr, c, TShpRefLayerSite{});
  bool skip = false;
  ASSERT_TRUE(dlg.LoadOptions(1, skip));
  EXPECT_EQ(TreeTexts(dlg.trvSelectedKinds), (std::vector<std::string>{"Linie", "Plocha"}));
  EXPECT_EQ(TreeTexts(dlg.trvSelectedLevels),
            (std::vector<std::string>{"Zeleň", "  1 Stromy | 2", "  2 Keře | 1", "4 Cesty | 1"}));
  // Only the stored level is ticked; without any ticked level the page is kept.
  QTreeWidgetItem* cesty = dlg.trvSelectedLevels->topLevelItem(1);
  EXPECT_EQ(cesty->checkState(0), Qt::Checked);
  cesty->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(dlg.SaveOptions(1, true));
  // A group's box ticks its levels; the group itself is no level.
  dlg.trvSelectedLevels->topLevelItem(0)->setCheckState(0, Qt::Checked);
  dlg.trvSelectedKinds->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  ASSERT_TRUE(dlg.SaveOptions(1, true));
  EXPECT_EQ(c->SelectedLevels(), (std::vector<std::uint16_t>{1, 2}));
  EXPECT_TRUE(c->SelectedKinds().test(2));
  EXPECT_FALSE(c->SelectedKinds().test(3));

  // A destination that does not exist yet has nothing to empty and nothing to collide with.
  c->SetDestTableName("Nova");
  ASSERT_TRUE(dlg.LoadOptions(2, skip));
  EXPECT_FALSE(dlg.chbClearDestFile->isEnabled());
  EXPECT_FALSE(dlg.rbtSkipAll->isEnabled());
  EXPECT_TRUE(dlg.rbtRequest->isChecked());
  // Leaving the page makes it.
  ASSERT_TRUE(dlg.SaveOptions(2, true));
  EXPECT_TRUE(Mgr->TableExists("eng", "DATA", "Nova"));
}

}  // namespace korvi::refgrftest
