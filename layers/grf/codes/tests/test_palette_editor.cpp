// The palette editor: its palette file written and read back, files of bad counts refused, the
// selection panel's hue, saturation and lightness against the usual conversion, the run on a
// graphic file on the embedded engine (the lock, the write on OK only, the recolouring of every
// object and definition to the nearest colour of the new palette, read back from the file) and on
// a pile table, and the form's commands (insertion without a selection, the selection kept inside
// the palette, removing, swapping, the columns, the file's palette keeping the column count).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <QAction>
#include <QKeyEvent>
#include <QToolButton>

#include "base/T_GrfObject.h"
#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_PileFile.h"
#include "layers/grf/codes/F_ObjPalette.h"
#include "layers/grf/codes/R_PaletteFile.h"
#include "layers/grf/codes/S_ObjPaletteEdit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_GrfObject.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLineDef.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

namespace fs = std::filesystem;

std::string TempPath(const std::string& Name) {
  const fs::path dir = fs::temp_directory_path() / ("korvi-palette-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return (dir / Name).string();
}

// --- the palette file --------------------------------------------------------------------------------

TEST(PaletteFile, WrittenThenReadEqualAlsoByThePaletteObject) {
  const TPaletteFileEntries entries = {{0xFF000000u, "Černá"},
                                       {0x80FF8000u, "Oranžová = průsvitná"},
                                       {0xFFFFFFFFu, ""},
                                       {0x00123456u, "Žluťoučký kůň; \"úpěl\""}};
  const std::string file = TempPath("barvy.pal");
  std::string error;
  ASSERT_TRUE(SavePaletteFile(file, entries, error)) << error;
  TPaletteFileEntries back;
  ASSERT_TRUE(LoadPaletteFile(file, back, error)) << error;
  EXPECT_EQ(back, entries);
  // The palette object reads the same file as its own settings form.
  auto storage = MakeRef<TCfgStorage>();
  ASSERT_TRUE(storage->LoadFromFile(file));
  auto pal = MakeRef<TObjPalette>();
  pal->LoadFromStorage("Palette", Ref<ICfgStorage>(storage));
  ASSERT_EQ(pal->ColorCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pal->GetColor(i), entries[static_cast<std::size_t>(i)].Color) << i;
    EXPECT_EQ(pal->GetColorName(i), entries[static_cast<std::size_t>(i)].Name) << i;
  }
  // An empty palette is a file of no colours; the standard palette goes through whole.
  ASSERT_TRUE(SavePaletteFile(file, {}, error)) << error;
  ASSERT_TRUE(LoadPaletteFile(file, back, error)) << error;
  EXPECT_TRUE(back.empty());
  TPalette std;
  DefaultPalette(std);
  TPaletteFileEntries big;
  for (const TPaletteRec& r : std) big.push_back({r.Color, r.Name});
  ASSERT_TRUE(SavePaletteFile(file, big, error)) << error;
  ASSERT_TRUE(LoadPaletteFile(file, back, error)) << error;
  EXPECT_EQ(back, big);
  fs::remove_all(fs::path(file).parent_path());
}

TEST(PaletteFile, BadCountsAreRefusedAndNothingIsRead) {
  struct TCase {
    const char* What;
    std::string Text;
  };
  const std::string two = "Colors.0.Color=4278190080\nColors.0.Name=a\nColors.1.Color=4294901760\nColors.1.Name=b\n";
  const TCase cases[] = {
      {"no count", "[Palette]\n" + two},
      {"a count that is no number", "[Palette]\nColorCount=dva\n" + two},
      {"a negative count", "[Palette]\nColorCount=-1\n" + two},
      {"a count beyond 16 bits", "[Palette]\nColorCount=65536\n" + two},
      {"a count that would wrap to 2", "[Palette]\nColorCount=65538\n" + two},
      {"more colours than the file holds", "[Palette]\nColorCount=3\n" + two},
      {"the largest count over two colours", "[Palette]\nColorCount=65535\n" + two},
      {"a gap among the colours", "[Palette]\nColorCount=2\nColors.0.Color=1\nColors.2.Color=2\nColors.3.Color=3\n"},
      {"a colour that is no number", "[Palette]\nColorCount=2\nColors.0.Color=1\nColors.1.Color=červená\n"},
      {"a colour beyond 32 bits", "[Palette]\nColorCount=1\nColors.0.Color=4294967296\n"},
      {"the count in another section", "[Paleta]\nColorCount=2\n" + two},
  };
  const std::string file = TempPath("spatna.pal");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.Text;
    TPaletteFileEntries entries = {{7, "kept"}};
    std::string error;
    EXPECT_FALSE(LoadPaletteFile(file, entries, error));
    EXPECT_FALSE(error.empty());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "kept");
  }
  // A count below the entries reads that many; "$" hexadecimal colours are numbers.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "[Palette]\nColorCount=1\nColors.0.Color=$FF00FF00\n" + two.substr(two.find("Colors.1"));
  TPaletteFileEntries entries;
  std::string error;
  ASSERT_TRUE(LoadPaletteFile(file, entries, error)) << error;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Color, 0xFF00FF00u);
  EXPECT_EQ(entries[0].Name, "");
  // Neither a missing file nor a folder is a palette.
  EXPECT_FALSE(LoadPaletteFile(TempPath("nic.pal"), entries, error));
  EXPECT_FALSE(LoadPaletteFile(fs::path(file).parent_path().string(), entries, error));
  // A palette beyond 16 bits is not written.
  EXPECT_FALSE(SavePaletteFile(file, TPaletteFileEntries(65536), error));
  fs::remove_all(fs::path(file).parent_path());
}

// --- hue, saturation and lightness -------------------------------------------------------------------

TEST(PaletteHsl, FollowsTheUsualConversionOnTheScaleOf240) {
  // The expected values come from Python's colorsys.rgb_to_hls, each times 240 and rounded.
  struct TCase {
    std::uint8_t R, G, B;
    THsl240 Want;
  };
  const TCase cases[] = {
      {0, 0, 0, {0, 0, 0}},          {255, 255, 255, {0, 0, 240}},    {255, 0, 0, {0, 240, 120}},
      {0, 255, 0, {80, 240, 120}},   {0, 0, 255, {160, 240, 120}},    {128, 128, 128, {0, 0, 120}},
      {255, 255, 0, {40, 240, 120}}, {0, 255, 255, {120, 240, 120}},  {255, 0, 255, {200, 240, 120}},
      {192, 64, 32, {8, 171, 105}},  {10, 200, 150, {109, 217, 99}},  {34, 139, 34, {80, 146, 81}},
      {250, 128, 114, {4, 224, 171}}, {75, 0, 130, {183, 240, 61}},   {255, 0, 1, {240, 240, 120}},
      {1, 2, 3, {140, 120, 2}},      {200, 200, 201, {160, 2, 189}},
  };
  for (const TCase& c : cases) {
    const THsl240 got = RgbToHsl240(c.R, c.G, c.B);
    EXPECT_EQ(got, c.Want) << int(c.R) << "," << int(c.G) << "," << int(c.B) << " gave " << got.H << " " << got.S
                           << " " << got.L;
  }
}

// --- the run on a graphic file -----------------------------------------------------------------------

// The colour attributes an object keeps when stored: a cross-out's colour is kept only with a
// cross-out, which these objects do not have.
bool StoredColour(const TGrfAttrKinds& Kinds, int K) {
  const auto kind = static_cast<TGrfAttrKind>(K);
  return Kinds.test(static_cast<std::size_t>(K)) && GrfAttrDefs[kind].AttrType == atColor &&
         kind != akCrossOutLineColor;
}

// The colours of an object as palette indices, by attribute kind.
std::map<int, std::int64_t> Colours(const Ref<IGrfObject>& O) {
  std::map<int, std::int64_t> out;
  const TGrfAttrKinds kinds = O->AttrKinds();
  for (int k = 0; k < GrfAttrKindCount; ++k) {
    const auto kind = static_cast<TGrfAttrKind>(k);
    if (StoredColour(kinds, k))
      out[k] = AttrToInt(O->GetAttributeByKind(kind), -1);
  }
  return out;
}

void SetColours(const Ref<IGrfObject>& O, int First) {
  const TGrfAttrKinds kinds = O->AttrKinds();
  int n = First;
  for (int k = 0; k < GrfAttrKindCount; ++k) {
    const auto kind = static_cast<TGrfAttrKind>(k);
    if (StoredColour(kinds, k))
      O->SetAttributeByKind(kind, TVariant(static_cast<std::uint16_t>(n++ % 5)));
  }
}

constexpr double Y0 = 700000, X0 = 1000000;

// Old palette: black, red, green, blue, white. The new one holds them reordered, green a shade
// darker, with a yellow that no old colour is near: each old index has one nearest new one.
const TPalette OldColours{{0xFF000000u, "černá"}, {0xFFFF0000u, "červená"}, {0xFF00FF00u, "zelená"},
                          {0xFF0000FFu, "modrá"}, {0xFFFFFFFFu, "bílá"}};
const std::map<std::int64_t, std::int64_t> OldToNew{{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}};
void MakeNewColours(const Ref<INVPalette>& P) {
  P->SetPalette(TPalette{{0xFFFFFFFFu, "bílá"}, {0xFF0000FFu, "modrá"}, {0xFF00F000u, "zelená"},
                         {0xFFFF0000u, "červená"}, {0xFF000000u, "černá"}, {0xFFFFFF00u, "žlutá"}});
}

class PaletteRun : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    Lock = MakeRef<TLockMgr>();
    Lock->Activate();
    TJivError e;
    File = TGrfFile::Open("DATA", "Park", "", true, e);
    ASSERT_TRUE(File) << JivErrorText(e);
  }
  void TearDown() override {
    File = nullptr;
    Lock->Deactivate();
    Lock = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  TPaletteRun Run(std::function<bool(const Ref<INVPalette>&)> Edit) {
    TPaletteRun r;
    r.Database = "DATA";
    r.Table = "Park";
    r.Locks = Lock;
    r.Edit = [this, Edit](const Ref<INVPalette>& W) {
      // Another user cannot take the palette while it is edited.
      SysAdmin->User = 2;
      auto other = MakeRef<TLockMgr>();
      other->Activate();
      Locked = !other->Acquire("DATA", "Park", PaletteIdt(), "editace", false);
      other->Deactivate();
      SysAdmin->User = 1;
      return Edit(W);
    };
    r.AskCreate = [this](const std::string& Q) {
      Questions.push_back(Q);
      return Create;
    };
    r.AskRecolour = [this](const std::string& Q) {
      Questions.push_back(Q);
      return Recolour;
    };
    r.UpdateDefinition = [this](const std::string&, const std::string&) { ++Updated; };
    r.EmptyCache = [this] { ++Emptied; };
    return r;
  }
  Ref<INVPalette> StoredPalette() {
    return QueryInterface<INVPalette>(File->ObjectRead(PaletteIdt()));
  }
  void WritePalette(const TPalette& P) {
    auto pal = MakeRef<TObjPalette>();
    pal->SetIdt(PaletteIdt());
    pal->SetPalette(P);
    ASSERT_TRUE(File->ObjectWrite(pal, true));
  }
  // A line, an area, a text and a line definition drawn with a line, each colour a different old
  // index; returns their identities.
  std::vector<TGrfIdt> WriteObjects() {
    std::vector<Ref<IGrfObject>> objs;
    auto l = MakeRef<TObjLine>();
    l->SetElementCount(1);
    l->SetElementCoords(0, {TMapCoordF{Y0, X0}, TMapCoordF{Y0 + 10, X0 + 10}});
    objs.push_back(l);
    auto a = MakeRef<tObjArea>();
    a->SetElementCount(1);
    a->SetElementCoords(0, {TMapCoordF{Y0, X0}, TMapCoordF{Y0 + 10, X0}, TMapCoordF{Y0 + 10, X0 + 10}});
    objs.push_back(a);
    auto t = MakeRef<TObjText>();
    t->SetOrigin(TMapCoordF{Y0 + 5, X0 + 5});
    t->SetText("Lípa");
    objs.push_back(t);
    std::vector<TGrfIdt> idts;
    int first = 1;
    for (const Ref<IGrfObject>& o : objs) {
      SetColours(o, first++);
      o->SetLevel(30);
      EXPECT_TRUE(File->ObjectAdd(o, true));
      idts.push_back(o->Idt());
    }
    auto def = MakeRef<TObjLineDef>();
    def->SetIdt(TGrfIdt::Make(135, 0, 0, 7));
    auto inner = MakeRef<TObjLine>();
    inner->SetElementCount(1);
    inner->SetElementCoords(0, {TMapCoordF{Y0, X0}, TMapCoordF{Y0 + 1, X0}});
    SetColours(inner, 4);
    def->ObjectAdd(inner);
    EXPECT_TRUE(File->ObjectWrite(def, true));
    idts.push_back(def->Idt());
    return idts;
  }
  // The colours of each object as stored: for the definition those of its drawing.
  std::vector<std::map<int, std::int64_t>> StoredColours(const std::vector<TGrfIdt>& Idts) {
    std::vector<std::map<int, std::int64_t>> out;
    for (const TGrfIdt& idt : Idts) {
      Ref<IMapObject> o = File->ObjectRead(idt);
      EXPECT_TRUE(o) << GrfIdtText(idt);
      if (!o) continue;
      if (Ref<IObjDef> d = QueryInterface<IObjDef>(o))
        out.push_back(Colours(d->GetObjects(0)));
      else
        out.push_back(Colours(QueryInterface<IGrfObject>(o)));
    }
    return out;
  }

  Ref<TLockMgr> Lock;
  Ref<IGrfFile> File;
  bool Create = true, Recolour = true, Locked = false;
  std::vector<std::string> Questions;
  int Updated = 0, Emptied = 0;
};

TEST_F(PaletteRun, RecolouringGivesEveryObjectAndDefinitionItsNearestColour) {
  WritePalette(OldColours);
  const std::vector<TGrfIdt> idts = WriteObjects();
  const auto before = StoredColours(idts);
  ASSERT_EQ(before.size(), 4u);
  for (const auto& m : before) ASSERT_FALSE(m.empty());

  EXPECT_TRUE(ExecutePalette(Run([](const Ref<INVPalette>& W) {
    MakeNewColours(W);
    return true;
  })));
  EXPECT_TRUE(Locked) << "the palette is edited under its lock";
  EXPECT_TRUE(Lock->Unlocked("DATA", "Park", PaletteIdt(), false)) << "the lock goes with the editor";
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0], RecolourQuestion(File->DroCount(), File->DefCount()));
  EXPECT_NE(Questions[0].find("objektů (3) a definic (1)"), std::string::npos) << Questions[0];
  EXPECT_EQ(Updated, 1);
  EXPECT_EQ(Emptied, 1);
  ASSERT_EQ(Archive->Steps.size(), 1u);
  EXPECT_EQ(Archive->Steps[0], "změna palety barev");

  Ref<INVPalette> stored = StoredPalette();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->ColorCount(), 6);
  EXPECT_EQ(stored->GetColorName(5), "žlutá");
  const auto after = StoredColours(idts);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i)
    for (const auto& [kind, oldIndex] : before[i]) {
      SCOPED_TRACE(GrfIdtText(idts[i]) + " colour attribute " + std::to_string(kind));
      ASSERT_TRUE(after[i].count(kind));
      EXPECT_EQ(after[i].at(kind), OldToNew.at(oldIndex));
    }
}

TEST_F(PaletteRun, WithoutTheRecolouringOnlyThePaletteChanges) {
  WritePalette(OldColours);
  const std::vector<TGrfIdt> idts = WriteObjects();
  const auto before = StoredColours(idts);
  Recolour = false;
  // A swap by dragging changes the palette alone.
  EXPECT_TRUE(ExecutePalette(Run([](const Ref<INVPalette>& W) {
    W->ColorChange(0, 4);
    return true;
  })));
  EXPECT_EQ(StoredColours(idts), before);
  EXPECT_EQ(StoredPalette()->GetColor(0), 0xFFFFFFFFu);
  EXPECT_EQ(Emptied, 0);
  // Cancelled: nothing written, no question, the lock freed.
  Questions.clear();
  EXPECT_FALSE(ExecutePalette(Run([](const Ref<INVPalette>& W) {
    W->ColorRemove(0);
    return false;
  })));
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(StoredPalette()->ColorCount(), 5);
  EXPECT_TRUE(Lock->Unlocked("DATA", "Park", PaletteIdt(), false));
}

TEST_F(PaletteRun, AFileWithoutAPaletteGetsTheStandardOneWithoutTheRecolouringQuestion) {
  WriteObjects();
  Create = false;
  int edits = 0;
  EXPECT_FALSE(ExecutePalette(Run([&](const Ref<INVPalette>&) { return ++edits > 0; })));
  EXPECT_EQ(edits, 0);
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_NE(Questions[0].find("Soubor neobsahuje paletu barev.<BR>Chcete paletu založit?"), std::string::npos);
  EXPECT_FALSE(StoredPalette());
  Create = true;
  Questions.clear();
  int count = 0;
  EXPECT_TRUE(ExecutePalette(Run([&](const Ref<INVPalette>& W) {
    count = W->ColorCount();
    return true;
  })));
  EXPECT_EQ(count, 120);
  ASSERT_EQ(Questions.size(), 1u) << "only the creation was asked";
  ASSERT_TRUE(StoredPalette());
  EXPECT_EQ(StoredPalette()->ColorCount(), 120);
}

TEST_F(PaletteRun, AnotherUsersLockRefusesTheEditor) {
  WritePalette(OldColours);
  SysAdmin->User = 2;
  auto other = MakeRef<TLockMgr>();
  other->Activate();
  ASSERT_TRUE(other->Acquire("DATA", "Park", PaletteIdt(), "editace", false));
  SysAdmin->User = 1;
  int edits = 0;
  EXPECT_FALSE(ExecutePalette(Run([&](const Ref<INVPalette>&) { return ++edits > 0; })));
  EXPECT_EQ(edits, 0);
  SysAdmin->User = 2;
  EXPECT_TRUE(other->Release("DATA", "Park", PaletteIdt())) << "the other user's lock stays theirs";
  other->Deactivate();
  SysAdmin->User = 1;
  EXPECT_EQ(StoredPalette()->ColorCount(), 5);
}

TEST_F(PaletteRun, APileTablesPaletteStreamIsWrittenOnOk) {
  ASSERT_TRUE(Mgr->SessionAddAlias("applic", "eng"));
  TJivError e;
  Ref<IPileFile> pile = TPileFile::Open(Mgr->SessionOpen("eng"), "DATA", "DigPalette", "", true, e);
  ASSERT_TRUE(pile) << JivErrorText(e);
  ASSERT_TRUE(pile->SetPalette(OldColours));
  pile = nullptr;
  TPaletteRun r = Run([](const Ref<INVPalette>& W) {
    EXPECT_EQ(W->ColorCount(), 5);
    MakeNewColours(W);
    return true;
  });
  r.LayerType = ltDig;
  r.Table = "DigPalette";
  EXPECT_TRUE(ExecutePalette(r));
  EXPECT_TRUE(Questions.empty()) << "a pile table's elements are not recoloured";
  pile = TPileFile::Open(Mgr->SessionOpen("eng"), "DATA", "DigPalette", "", false, e);
  ASSERT_TRUE(pile) << JivErrorText(e);
  const TPalette stored = pile->GetPalette();
  ASSERT_EQ(stored.size(), 6u);
  EXPECT_EQ(stored[2].Color, 0xFF00F000u);
  EXPECT_EQ(stored[5].Name, "žlutá");
  // A missing pile table is the open error, no editor.
  r.Table = "NicTakového";
  int edits = 0;
  r.Edit = [&](const Ref<INVPalette>&) { return ++edits > 0; };
  EXPECT_FALSE(ExecutePalette(r));
  EXPECT_EQ(edits, 0);
}

// --- the form ----------------------------------------------------------------------------------------

class PaletteForm : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    Work = MakeRef<TObjPalette>();
    Work->LoadDefault16();
    Dlg = std::make_unique<TfrmObjPalette>();
    Dlg->SetWork(Work, "Park");
  }
  void TearDown() override {
    Dlg.reset();
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  bool Enabled(const char* Name) {
    Dlg->UpdateActions();
    return Dlg->Action(Name)->isEnabled();
  }
  void Key(int K) {
    // To the matrix, which has the focus: the scroller under it would take the arrows.
    QKeyEvent e(QEvent::KeyPress, K, Qt::NoModifier);
    QApplication::sendEvent(Dlg->Matrix(), &e);
    EXPECT_TRUE(e.isAccepted());
  }
  Ref<INVPalette> Work;
  std::unique_ptr<TfrmObjPalette> Dlg;
};

TEST_F(PaletteForm, InsertionNeedsASelectionAndTheSelectionStaysInThePalette) {
  Dlg->AskColor = [](TARGB& C) {
    C = 0x00FF8000u;  // alpha 0 from the dialog: the palette takes it opaque
    return true;
  };
  EXPECT_EQ(Dlg->SelectIndex(), -1);
  EXPECT_FALSE(Enabled("actInsertColor"));
  EXPECT_FALSE(Enabled("actEditColor"));
  Dlg->InsertColor();
  EXPECT_EQ(Work->ColorCount(), 16) << "nothing goes in without a place";
  EXPECT_EQ(Dlg->IndexText(), "Index : ");
  EXPECT_EQ(Dlg->SelectionValues(), std::vector<std::string>(6));
  // The keys move the selection within the palette: from none to the first, and never past
  // either end.
  Key(Qt::Key_Left);
  EXPECT_EQ(Dlg->SelectIndex(), 0);
  Key(Qt::Key_Left);
  EXPECT_EQ(Dlg->SelectIndex(), 0);
  Key(Qt::Key_Down);
  EXPECT_EQ(Dlg->SelectIndex(), 8);
  Key(Qt::Key_Down);
  EXPECT_EQ(Dlg->SelectIndex(), 15);
  Key(Qt::Key_Right);
  EXPECT_EQ(Dlg->SelectIndex(), 15);
  Dlg->SetSelectIndex(99);
  EXPECT_EQ(Dlg->SelectIndex(), -1);
  // Inserted before the selected colour, opaque, named by the named colours' table.
  Dlg->SetSelectIndex(2);
  const TARGB was2 = Work->GetColor(2);
  ASSERT_TRUE(Enabled("actInsertColor"));
  Dlg->InsertColor();
  ASSERT_EQ(Work->ColorCount(), 17);
  EXPECT_EQ(Work->GetColor(2), 0xFFFF8000u);
  EXPECT_EQ(Work->GetColorName(2), ColorToName(0xFFFF8000u));
  EXPECT_EQ(Work->GetColor(3), was2);
  // Changed in place, opaque.
  Dlg->AskColor = [](TARGB& C) {
    EXPECT_EQ(C, 0xFFFF8000u) << "the dialog starts from the selected colour";
    C = 0x10203040u;
    return true;
  };
  Dlg->EditColor();
  EXPECT_EQ(Work->GetColor(2), 0xFF203040u);
  EXPECT_EQ(Dlg->SelectionValues()[0], "32");
  EXPECT_EQ(Dlg->IndexText(), "Index : 2");
  EXPECT_EQ(Dlg->CellHint(2), "2 - " + Work->GetColorName(2) + " $203040");
}

TEST_F(PaletteForm, RemovingMovesTheSelectionToTheNewLastColourOrDropsIt) {
  Dlg->SetSelectIndex(15);
  Dlg->RemoveColor();
  EXPECT_EQ(Work->ColorCount(), 15);
  EXPECT_EQ(Dlg->SelectIndex(), 14);
  Work->SetPalette(TPalette{{0xFF112233u, "jediná"}});
  Dlg->SetWork(Work, "Park");
  Dlg->SetSelectIndex(0);
  Dlg->RemoveColor();
  EXPECT_EQ(Work->ColorCount(), 0);
  EXPECT_EQ(Dlg->SelectIndex(), -1);
  EXPECT_FALSE(Enabled("actRemoveColor"));
  EXPECT_FALSE(Enabled("actSavePaletteToFile"));
  EXPECT_TRUE(Enabled("actLoadDefaultPalette"));
}

TEST_F(PaletteForm, AFullPaletteTakesNoMoreColours) {
  Work->SetPalette(TPalette(65535, TPaletteRec{0xFF000000u, ""}));
  Dlg->SetWork(Work, "Park");
  Dlg->SetSelectIndex(65534);
  EXPECT_FALSE(Enabled("actInsertColor"));
  EXPECT_TRUE(Enabled("actEditColor"));
  Work->ColorRemove(0);
  Dlg->SetSelectIndex(3);
  EXPECT_TRUE(Enabled("actInsertColor"));
}

TEST_F(PaletteForm, SwapsColumnsAndTheFilesPaletteKeepingTheColumnCount) {
  const TARGB a = Work->GetColor(1), b = Work->GetColor(5);
  Dlg->SetSelectIndex(1);
  Dlg->SwapColors(1, 5);
  EXPECT_EQ(Work->GetColor(1), b);
  EXPECT_EQ(Work->GetColor(5), a);
  EXPECT_EQ(Dlg->SelectIndex(), 5);
  // The matrix: 8 columns of 18 pixels and 2 rows, a margin of 2 about them.
  EXPECT_EQ(Dlg->Matrix()->MatrixSize(), QSize(8 * 18 + 4, 2 * 18 + 4));
  EXPECT_EQ(Dlg->Matrix()->IndexAt(QPoint(2 + 18 * 3 + 5, 2 + 18 + 5)), 11);
  EXPECT_EQ(Dlg->Matrix()->IndexAt(QPoint(1, 1)), -1);
  Dlg->ColumnsLess();
  EXPECT_EQ(Work->ColumnCount(), 7);
  EXPECT_EQ(Dlg->ColumnText(), " Počet sloupců : 7");
  EXPECT_EQ(Dlg->CountText(), " Počet barev palety : 16");
  for (int i = 0; i < 20; ++i) Dlg->ColumnsMore();
  EXPECT_EQ(Work->ColumnCount(), 16) << "no more columns than colours";
  EXPECT_FALSE(Dlg->ColumnsMoreBtn()->isEnabled());
  for (int i = 0; i < 20; ++i) Dlg->ColumnsLess();
  EXPECT_EQ(Work->ColumnCount(), 1);
  EXPECT_FALSE(Dlg->ColumnsLessBtn()->isEnabled());
  Dlg->ColumnsMore();
  Dlg->ColumnsMore();
  // Saved and loaded back: the same colours and names, the columns as they were.
  const std::string file = TempPath("form.pal");
  Dlg->AskSaveFile = [&](std::string& F) {
    F = file;
    return true;
  };
  Dlg->AskOpenFile = Dlg->AskSaveFile;
  Dlg->SavePaletteToFile();
  const TPalette saved = Work->Palette();
  Dlg->LoadDefaultPalette();
  EXPECT_EQ(Work->ColorCount(), 120);
  Dlg->LoadPaletteFromFile();
  ASSERT_EQ(Work->ColorCount(), 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(Work->GetColor(i), saved[static_cast<std::size_t>(i)].Color);
    EXPECT_EQ(Work->GetColorName(i), saved[static_cast<std::size_t>(i)].Name);
  }
  EXPECT_EQ(Work->ColumnCount(), 3);
  // A refused file leaves the palette as it is.
  std::ofstream(file, std::ios::trunc) << "[Palette]\nColorCount=40000\n";
  Dlg->LoadPaletteFromFile();
  EXPECT_EQ(Work->ColorCount(), 16);
  fs::remove_all(fs::path(file).parent_path());
}

TEST_F(PaletteForm, TheListOfColours) {
  Work->SetPalette(TPalette{{0xFF102030u, "a<b"}, {0xFFFFFFFFu, "Bílá"}});
  Dlg->SetWork(Work, "Park");
  std::vector<std::string> body;
  Dlg->ShowReport = [&](const std::string& Title, const std::vector<std::string>& B) {
    EXPECT_EQ(Title, "Seznam barev");
    body = B;
  };
  Dlg->ReportPalette();
  ASSERT_EQ(body.size(), 6u);
  EXPECT_EQ(body[0], "<h1>Seznam barev</h1>");
  EXPECT_NE(body[1].find("align=\"center\""), std::string::npos);
  EXPECT_EQ(body[2], "<tr><th>Index</th><th>Název</th><th>Kód</th><th>Barva</th></tr>");
  EXPECT_EQ(body[3], "<tr><td>0</td><td>a&lt;b</td><td>$102030</td><td style=\"background-color:#102030\">&nbsp;</td></tr>");
  EXPECT_EQ(body[5], "</table>");
}

}  // namespace
}  // namespace korvi
