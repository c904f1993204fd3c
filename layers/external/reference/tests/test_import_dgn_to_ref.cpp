// The DGN import into a reference file on the engine: the pre-read of levels, kinds and quadrant,
// a design file of our own DGN writer imported and read back object by object with its levels,
// palette and linked dBase rows, the choices of levels and kinds, the stored settings, and the
// wizard's checks of the level list and its level-settings files.

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <filesystem>
#include <map>
#include <set>

#include "dbaccess/R_JIV.h"
#include "exchange/Ed_ImportDgnToGrf.h"
#include "exchange/R_DbfSession.h"
#include "exchange/dgn/DgnWrite.h"
#include "layers/external/reference/Ed_ImportDgnToRef.h"
#include "layers/external/reference/T_ImportDgnToRefController.h"
#include "layers/external/reference/tests/RefTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "mapview/T_MapCanvas.h"
#include "rtl/SysUtils.h"
#include "base/T_CfgStorage.h"
#include "ui/I_MapCfg.h"

namespace korvi {
namespace {

namespace fs = std::filesystem;

struct TDgnRefLine {
  std::uint8_t DgnLevel;
  std::string Name;
  TMapCoordF A, B;
};

class ImportDgnToRef : public reftest::RefFixture {
protected:
  void SetUp() override {
    RefFixture::SetUp();
    Dir = fs::temp_directory_path() / ("korvi_refdgn_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Dir, ec);
    RefFixture::TearDown();
  }

  // A design file of our DGN writer: one line per entry on its DGN level (named as given); with
  // Link each line's element carries a database linkage (entity 1, link 1, 2, ...).
  std::string WriteDgn(const std::string& Name, const std::vector<TDgnRefLine>& Lines, bool Link,
                       const TPalette* Palette = nullptr) {
    const std::string path = (Dir / (Name + ".dgn")).string();
    tDgnWriter w(path);
    std::map<std::uint8_t, std::uint16_t> grf;
    for (const TDgnRefLine& l : Lines)
      if (!grf.count(l.DgnLevel)) {
        const auto g = static_cast<std::uint16_t>(grf.size() + 1);
        grf[l.DgnLevel] = g;
        w.LevelLinks.push_back({{g, l.Name}, 0, l.DgnLevel, l.Name});
      }
    int next = 0;
    if (Link)
      w.GetDbLink = [&](const Ref<IGrfObject>&, tDbLinkParam& L) {
        L.EntNum = 1;
        L.MsLink = static_cast<std::uint32_t>(++next);
        return true;
      };
    std::string e;
    EXPECT_TRUE(w.WriteFileHdr(e)) << e;
    if (Palette) {
      EXPECT_TRUE(w.WritePalette(*Palette, 0xFF000000, e)) << e;
    }
    EXPECT_TRUE(w.WriteLevels(e)) << e;
    for (const TDgnRefLine& l : Lines) {
      auto o = MakeRef<TObjLine>();
      o->SetLevel(grf[l.DgnLevel]);
      o->ElementAdd({l.A, l.B});
      EXPECT_TRUE(w.WriteObject(Ref<IGrfObject>(o.get()), TGrfDrawCfg{}, e)) << e;
    }
    EXPECT_TRUE(w.Close());
    return path;
  }

  // The catalogue and the table "STROMY" beside the design file, through the dBase back end.
  void WriteDbf(const std::vector<std::pair<std::uint32_t, std::string>>& Rows) {
    const std::string session = DbfSessionName();
    ASSERT_FALSE(session.empty());
    const Ref<IjivManager> jiv = TablesJIV();
    const Ref<IjivSession> s = jiv->SessionOpen(session);
    ASSERT_TRUE(s);
    const std::string alias = "REFDGNDBF";
    if (s->DatabaseExists(alias)) s->DatabaseDelete(alias);
    ASSERT_TRUE(s->DatabaseCreate(alias, {TVariant(Dir.string())}));
    const Ref<IjivDatabase> db = s->DatabaseOpen(alias);
    ASSERT_TRUE(db);
    TjivTableInfo info;
    ASSERT_TRUE(db->TableCreate("MSCATLOG", "",
                                MakeJivFields({TjivField::Make("TABLENAME", "", jivAnsiString, 32, fmData, ""),
                                               TjivField::Make("ENTITYNUM", "", jivWord32, 0, fmData, "")}),
                                {}, info, true, ""));
    ASSERT_TRUE(db->TableCreate("STROMY", "",
                                MakeJivFields({TjivField::Make("MSLINK", "", jivWord32, 0, fmData, ""),
                                               TjivField::Make("DRUH", "", jivAnsiString, 20, fmData, "")}),
                                {}, info, true, ""));
    auto add = [&](const std::string& Table, const std::function<void(const Ref<IjivTable>&, void*)>& Fill) {
      const Ref<IjivTable> t = jiv->TableOpen(session, alias, Table, "");
      ASSERT_TRUE(t);
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(t->GetRecordSize()) + 8, 0);
      t->RecordNull(buf.data());
      Fill(t, buf.data());
      ASSERT_TRUE(t->RecordAdd(buf.data()));
      t->RecordNull(buf.data());
      t->Close();
    };
    add("MSCATLOG", [&](const Ref<IjivTable>& T, void* B) {
      T->SetValue(B, "TABLENAME", TjivValue(std::string("stromy")));
      T->SetValue(B, "ENTITYNUM", TjivValue(static_cast<std::int64_t>(1)));
    });
    for (const auto& [link, druh] : Rows)
      add("STROMY", [&](const Ref<IjivTable>& T, void* B) {
        T->SetValue(B, "MSLINK", TjivValue(static_cast<std::int64_t>(link)));
        T->SetValue(B, "DRUH", TjivValue(druh));
      });
    s->DatabaseDelete(alias);
  }

  Ref<TImportDgnToRefController> NewController(const std::string& Source, const std::string& Dest) {
    auto c = MakeRef<TImportDgnToRefController>();
    c->SetSourceFileName(Source);
    c->SetDestDatabaseName("DATA");
    c->SetDestTableName(Dest);
    return c;
  }

  static std::vector<Ref<IGrfObject>> Objects(const std::string& Table) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Table, "", false, e);
    EXPECT_TRUE(f) << Table << ": " << e.ToString();
    std::vector<Ref<IGrfObject>> r;
    const TGrfReadProc proc = [&](const Ref<IGrfObject>& O) { r.push_back(O); };
    if (f) f->ReadObjects(pmNone, "", proc);
    return r;
  }

  // The rows of an external table by the identity text of their objects: the field DRUH.
  static std::map<std::string, std::string> ExtRows(const std::string& Table) {
    std::map<std::string, std::string> rows;
    const Ref<IjivTable> t = TablesJIV()->TableOpen("eng", "DATA", Table, "");
    EXPECT_TRUE(t) << Table;
    if (!t) return rows;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(t->GetRecordSize()) + 8, 0);
    t->First();
    while (t->RecordRead(buf.data(), true)) {
      auto v = [&](const char* F) { return t->GetTrueValue(buf.data(), F); };
      const TGrfIdt idt = TGrfIdt::Make(static_cast<std::uint8_t>(v("Kind").AsInteger()),
                                        static_cast<std::uint16_t>(v("Level").AsInteger()), v("Specif").AsInteger(),
                                        v("Number").AsInteger());
      rows[GrfIdtText(idt)] = Trim(v("DRUH").AsString());
      t->RecordNull(buf.data());
      if (!t->Next()) break;
    }
    t->Close();
    return rows;
  }

  fs::path Dir;
};

TEST_F(ImportDgnToRef, ThePreReadFindsLevelsKindsAndTheQuadrant) {
  struct Case {
    const char* What;
    std::vector<TDgnRefLine> Lines;
    TCoordKind Kind;
  };
  const Case cases[] = {
      {"positive", {{3, "Stromy", {744001, 1043000}, {744001, 1043010}}, {8, "", {744002, 1043000}, {744003, 1043001}}},
       ckPositive},
      {"negative", {{5, "Keře", {-744001, -1043000}, {-744010, -1043010}}}, ckNegative},
      // One corner on an axis and the other negative is still the third quadrant.
      {"corner at zero", {{5, "Keře", {0, 0}, {-10, -20}}}, ckNegative},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    const std::string path = WriteDgn("pre", k.Lines, false);
    auto c = NewController(path, "Cil");
    c->SetCoordKind(k.Kind == ckPositive ? ckNegative : ckPositive);
    ASSERT_TRUE(c->Preread());
    EXPECT_EQ(c->CoordKind(), k.Kind);
    EXPECT_TRUE(c->Kinds().any());
    EXPECT_EQ((c->Kinds() & ~DgnImportableKinds()).count(), 0u);
    std::map<std::uint8_t, int> expected;
    for (const TDgnRefLine& l : k.Lines) ++expected[l.DgnLevel];
    ASSERT_EQ(c->Levels().size(), expected.size());
    for (const TDgnLevelRec& l : c->Levels()) {
      EXPECT_EQ(l.Count, expected[l.Number]) << int(l.Number);
      for (const TDgnRefLine& s : k.Lines) {
        if (s.DgnLevel != l.Number) continue;
        EXPECT_EQ(l.Name, s.Name.empty() ? "???" : s.Name);
      }
    }
  }
  auto missing = NewController((Dir / "nic.dgn").string(), "Cil");
  EXPECT_FALSE(missing->Preread());
  EXPECT_TRUE(missing->Levels().empty());
}

// Every object of the file is read back: its geometry after the zoom and shift, its level by the
// links (an unlinked level lands on 0), its number free in the destination, its history and its
// external row; the levels, the link table and the palette of the file are written beside them.
TEST_F(ImportDgnToRef, AnImportedFileReadsBackObjectByObjectWithLevelsPaletteAndRows) {
  TPalette colours;
  SetStandardDgnPalette(colours);
  colours[1].Color = 0xFF123456;
  const std::vector<TDgnRefLine> lines = {{3, "Stromy", {100, 200}, {110, 230}},
                                          {3, "Stromy", {120, 210}, {150, 260}},
                                          {8, "Keře", {300, 400}, {340, 420}}};
  const std::string path = WriteDgn("stromy", lines, true, &colours);
  WriteDbf({{1, "Lípa"}, {2, "Buk"}, {3, "Líska"}});
  const double zoom = 2.5;
  const TMapCoordF move{1000, 2000};
  std::vector<std::string> calls;
  auto c = NewController(path, "Podklad");
  ASSERT_TRUE(c->Preread());
  c->SetLevelLinks({{3, 40, "Stromy ref"}});
  TByteSet levels;
  levels.set(3);
  levels.set(8);
  c->SetSelectedLevels(levels);
  c->SetZoom(zoom);
  c->SetMove(move);
  c->SetTestWorkingRect(false);
  TShpRefLayerSite site;
  site.FileExists = [&](const std::string& T) {
    calls.push_back("exists " + T);
    return true;
  };
  site.FileUpdate = [&](const std::string& T) { calls.push_back("update " + T); };
  c->SetLayerSite(site);
  c->PerformProcessing(pmNone);
  EXPECT_EQ(c->DestCount(), 3) << c->ResultText();
  EXPECT_NE(c->ResultText().find("úspěšně dokončen"), std::string::npos) << c->ResultText();
  EXPECT_EQ(calls, (std::vector<std::string>{"exists Podklad", "update Podklad"}));

  const auto objects = Objects("Podklad");
  ASSERT_EQ(objects.size(), lines.size());
  const auto rows = ExtRows("Podklad_stromy");
  std::multiset<std::string> druhy;
  std::set<std::string> idts;
  for (const Ref<IGrfObject>& o : objects) {
    const TGrfIdt idt = o->Idt();
    EXPECT_TRUE(idts.insert(GrfIdtText(idt)).second) << "numbers are free in the destination";
    EXPECT_EQ(idt.Specif, 0);
    EXPECT_GE(idt.Number, 1);
    // The source line it came from, by its converted first vertex.
    auto line = QueryInterface<IGrfLine>(o);
    ASSERT_TRUE(line);
    const std::vector<TMapCoordF> pts = line->GetElementCoords(0);
    ASSERT_EQ(pts.size(), 2u);
    const TDgnRefLine* src = nullptr;
    for (const TDgnRefLine& l : lines)
      if (std::abs(l.A.Y * zoom + move.Y - pts[0].Y) < 1e-3 && std::abs(l.A.X * zoom + move.X - pts[0].X) < 1e-3) src = &l;
    ASSERT_TRUE(src) << pts[0].Y << " " << pts[0].X;
    EXPECT_NEAR(pts[1].Y, src->B.Y * zoom + move.Y, 1e-3);
    EXPECT_NEAR(pts[1].X, src->B.X * zoom + move.X, 1e-3);
    EXPECT_EQ(idt.Level, src->DgnLevel == 3 ? 40 : 0);
    EXPECT_EQ(o->CreationUser(), o->UpdateUser());
    EXPECT_EQ(o->CreationTime(), o->UpdateTime());
    ASSERT_EQ(o->TableExtDbCount(), 1);
    EXPECT_EQ(o->GetTableExtDbLink(0), "Podklad_stromy");
    ASSERT_TRUE(rows.count(GrfIdtText(idt))) << GrfIdtText(idt);
    druhy.insert(rows.at(GrfIdtText(idt)));
  }
  EXPECT_EQ(druhy, (std::multiset<std::string>{"Lípa", "Buk", "Líska"}));
  EXPECT_EQ(rows.size(), 3u);

  TJivError e;
  Ref<IGrfFile> f = TGrfFile::Open("DATA", "Podklad", "", false, e);
  ASSERT_TRUE(f);
  std::string log;
  const Ref<INVLevels> lv = QueryInterface<INVLevels>(f->ObjectRead(TGrfIdt::Make(128, 0, 0, 0), log));
  ASSERT_TRUE(lv);
  EXPECT_TRUE(lv->GetLevelExists(40));
  EXPECT_EQ(lv->GetLevelShortName(40, "", false), "Stromy ref");
  const Ref<INVLinkTable> links = QueryInterface<INVLinkTable>(f->ObjectRead(TGrfIdt::Make(137, 0, 0, 0), log));
  ASSERT_TRUE(links);
  EXPECT_TRUE(links->LinkExists("Podklad_stromy"));
  const Ref<INVPalette> palette = QueryInterface<INVPalette>(f->ObjectRead(TGrfIdt::Make(130, 0, 0, 0), log));
  ASSERT_TRUE(palette);
  ASSERT_GT(palette->Palette().size(), 1u);
  EXPECT_EQ(palette->Palette()[1].Color, colours[1].Color);
}

// What is chosen comes in, nothing else; a second run with the emptying keeps only its own
// objects and rows (the external table emptied once, before its first row).
TEST_F(ImportDgnToRef, LevelsAndKindsChooseAndTheEmptyingClearsObjectsAndRowsOnce) {
  const std::vector<TDgnRefLine> lines = {{3, "A", {100, 200}, {110, 230}},
                                          {8, "B", {300, 400}, {340, 420}},
                                          {9, "C", {500, 600}, {540, 620}}};
  const std::string path = WriteDgn("stromy", lines, true);
  WriteDbf({{1, "Lípa"}, {2, "Buk"}, {3, "Líska"}});
  struct Case {
    const char* What;
    std::vector<std::uint8_t> Levels;
    bool Lines;  // the line kind chosen
    bool Clear;
    std::size_t Objects, Rows;
  };
  const Case cases[] = {
      {"two levels", {3, 8}, true, false, 2, 2},
      {"adds to what is there", {9}, true, false, 3, 3},
      {"no kind chosen brings nothing", {3, 8, 9}, false, false, 3, 3},
      {"emptied first", {8}, true, true, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.What);
    auto c = NewController(path, "Vyber");
    ASSERT_TRUE(c->Preread());
    TByteSet s;
    for (std::uint8_t l : k.Levels) s.set(l);
    c->SetSelectedLevels(s);
    tSetOfDgnKind kinds = DgnImportableKinds();
    if (!k.Lines) kinds &= ~c->Kinds();
    c->SetSelectedKinds(kinds);
    c->SetClearDestFile(k.Clear);
    c->SetTestWorkingRect(false);
    c->PerformProcessing(pmNone);
    EXPECT_EQ(Objects("Vyber").size(), k.Objects);
    EXPECT_EQ(ExtRows("Vyber_stromy").size(), k.Rows);
  }
}

TEST_F(ImportDgnToRef, SettingsComeBackAndALinkNameKeepsTheTextAfterItsLastBackslash) {
  Ref<IMapCfgStorage> store = MakeRef<TMemCfgStorage>();
  {
    auto c = MakeRef<TImportDgnToRefController>();
    c->SetSourceFileName("/data/v.dgn");
    c->SetImportExternalDb(false);
    c->SetImportPalette(false);
    c->SetImportDefs(false);
    c->SetTextEncoding(4);
    c->SetLevelLinks({{3, 40, "Stromy"}, {7, 12, "Zeleň\\Keře"}});
    TByteSet s;
    s.set(3);
    c->SetSelectedLevels(s);
    c->SetZoom(0.25);
    c->SetMove({-12.5, 7.125});
    c->SetHeightKoefTxt(0.6);
    c->SetDestTableName("Podklad");
    c->SetDestPassword("tajne");
    c->SaveConfiguration(store, "Forms\\X");
  }
  auto c = MakeRef<TImportDgnToRefController>();
  c->LoadConfiguration(store, "Forms\\X");
  EXPECT_EQ(c->SourceFileName(), "/data/v.dgn");
  EXPECT_FALSE(c->ImportExternalDb());
  EXPECT_FALSE(c->ImportPalette());
  EXPECT_FALSE(c->ImportDefs());
  EXPECT_EQ(c->TextEncoding(), 4);
  ASSERT_EQ(c->LevelLinks().size(), 2u);
  EXPECT_EQ(c->LevelLinks()[0].DGNLevel, 3);
  EXPECT_EQ(c->LevelLinks()[0].GrfLevel, 40);
  EXPECT_EQ(c->LevelLinks()[0].GrfName, "Stromy");
  EXPECT_EQ(c->LevelLinks()[1].GrfName, "Zeleň\\Keře") << "the group path of the name is kept";
  EXPECT_TRUE(c->SelectedLevels().test(3));
  EXPECT_EQ(c->SelectedLevels().count(), 1u);
  EXPECT_DOUBLE_EQ(c->Zoom(), 0.25);
  EXPECT_DOUBLE_EQ(c->Move().Y, -12.5);
  EXPECT_DOUBLE_EQ(c->Move().X, 7.125);
  EXPECT_DOUBLE_EQ(c->HeightKoefTxt(), 0.6);
  EXPECT_EQ(c->DestTableName(), "Podklad");
  EXPECT_EQ(c->DestPassword(), "") << "the password is never stored";

  struct Item {
    const char* Text;
    int Dgn, Number;
    const char* Name;
  };
  for (const Item& i : {Item{"3=40\\Stromy", 3, 40, "Stromy"}, Item{"x=5\\A", 0, 5, "A"},
                        Item{"7=1=9\\B\\C", 7, 0, "B\\C"}, Item{"", 0, 0, ""}, Item{"300=70000\\Z", 0, 0, "Z"},
                        Item{"12", 12, 0, ""}, Item{"4=\\Bez čísla", 4, 0, "Bez čísla"}}) {
    const TDgnLevelLinkRec l = ParseDgnRefLevelLink(i.Text);
    EXPECT_EQ(l.DGNLevel, i.Dgn) << i.Text;
    EXPECT_EQ(l.GrfLevel, i.Number) << i.Text;
    EXPECT_EQ(l.GrfName, i.Name) << i.Text;
  }
  // A destination level's name keeps the backslashes of its group path and any "=" through the
  // store: the wizard offers the links it read back.
  for (const TDgnLevelLinkRec& link : {TDgnLevelLinkRec{5, 12, "Zeleň\\Keře\\Živé ploty"},
                                       TDgnLevelLinkRec{255, 65535, "A=B\\C=D"}, TDgnLevelLinkRec{0, 0, ""}}) {
    const TDgnLevelLinkRec back = ParseDgnRefLevelLink(DgnRefLevelLinkText(link));
    EXPECT_EQ(back.DGNLevel, link.DGNLevel) << link.GrfName;
    EXPECT_EQ(back.GrfLevel, link.GrfLevel) << link.GrfName;
    EXPECT_EQ(back.GrfName, link.GrfName);
  }
}

TEST(DgnRefLevelRows, CheckedRowsNeedOneNameForOneNumber) {
  auto row = [](std::uint8_t L, std::uint16_t N, const char* Name, bool On) {
    TDgnRefLevelRow r;
    r.DgnLevel = L;
    r.DestNumber = N;
    r.DestName = Name;
    r.Checked = On;
    return r;
  };
  struct Case {
    const char* What;
    std::vector<TDgnRefLevelRow> Rows;
    std::string Warning;
  };
  const Case cases[] = {
      {"one number, one name", {row(1, 5, "A", true), row(2, 5, "A", true)}, ""},
      {"one number, two names", {row(1, 5, "A", true), row(2, 5, "B", true)},
       "Duplicitní číslo s jiným názvem v cílových vrstvách!"},
      {"one name, two numbers", {row(1, 5, "A", true), row(2, 6, "A", true)},
       "Duplicitní název s jiným číslem v cílových vrstvách!"},
      {"an unchecked row does not count", {row(1, 5, "A", true), row(2, 5, "B", false)}, ""},
      {"nothing checked", {row(1, 5, "A", false)}, DgnImportNoLevelText},
  };
  for (const Case& k : cases) EXPECT_EQ(DgnRefCheckLevelRows(k.Rows), k.Warning) << k.What;

  TDgnRefLevelRow r;
  r.DgnLevel = 7;
  for (const char* name : {"", "???"}) {
    r.DgnName = name;
    DgnRefRowDest(r, {{7, 0, "nepoužitý"}});
    EXPECT_EQ(r.DestNumber, 7);
    EXPECT_EQ(r.DestName, "vrstva7");
  }
  DgnRefRowDest(r, {{7, 30, "Keře"}});
  EXPECT_EQ(r.DestNumber, 30);
  EXPECT_EQ(r.DestName, "Keře");
}

// The wizard with its level-settings file answered.
class TTestDgnRefWizard : public TfrmImportDgnToRef {
public:
  using TfrmImportDgnToRef::TfrmImportDgnToRef;
  std::string File;

protected:
  std::string AskLevelsFile(bool) override { return File; }
};

TEST_F(ImportDgnToRef, ALevelSettingsFileReplacesTheListOnlyWhenItFits) {
  TTestDgnRefWizard w(nullptr);
  TDgnRefLevelRow a;
  a.DgnLevel = 4;
  a.DgnName = "Původní";
  a.DestNumber = 4;
  a.DestName = "Původní";
  a.Checked = true;
  w.FillLevelRows({a});
  w.File = (Dir / "vrstvy.ini").string();
  w.SaveLevelsToFile();
  ASSERT_TRUE(fs::exists(w.File));
  // A file of another version and one that is not there leave the list as it was.
  const std::string other = (Dir / "jina.ini").string();
  {
    auto ini = MakeRef<TCfgStorage>();
    ini->WriteInteger(w.SettingsSection(), "Version", 2);
    ini->WriteInteger(w.SettingsSection(), "LevelLinks\\5\\DestNumber", 9);
    ASSERT_TRUE(ini->SaveToFile(other));
  }
  for (const std::string& f : {other, (Dir / "neni.ini").string()}) {
    w.FillLevelRows({a});
    w.File = f;
    w.LoadLevelsFromFile();
    ASSERT_EQ(w.LevelRows().size(), 1u) << f;
    EXPECT_EQ(w.LevelRows()[0].DgnName, "Původní") << f;
  }
  // A fitting file lists only the levels 1 to 63 with a destination number, counts 0.
  const std::string good = (Dir / "dobra.ini").string();
  {
    auto ini = MakeRef<TCfgStorage>();
    const std::string s = w.SettingsSection();
    ini->WriteInteger(s, "Version", 1);
    ini->WriteInteger(s, "LevelLinks\\2\\DestNumber", 20);
    ini->WriteString(s, "LevelLinks\\2\\DestName", "Trávníky");
    ini->WriteString(s, "LevelLinks\\3\\SrcName", "bez čísla");
    ini->WriteInteger(s, "LevelLinks\\0\\DestNumber", 1);
    ini->WriteInteger(s, "LevelLinks\\63\\DestNumber", 63);
    TByteSet sel;
    sel.set(2);
    ini->WriteByteSet(s, "SelectedLevels", sel);
    ASSERT_TRUE(ini->SaveToFile(good));
  }
  w.File = good;
  w.LoadLevelsFromFile();
  const std::vector<TDgnRefLevelRow> rows = w.LevelRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].DgnLevel, 2);
  EXPECT_EQ(rows[0].DestNumber, 20);
  EXPECT_EQ(rows[0].DestName, "Trávníky");
  EXPECT_EQ(rows[0].DgnName, "???");
  EXPECT_TRUE(rows[0].Checked);
  EXPECT_EQ(rows[1].DgnLevel, 63);
  EXPECT_EQ(rows[1].DestName, "vrstva63");
  EXPECT_FALSE(rows[1].Checked);
  for (const TDgnRefLevelRow& r : rows) EXPECT_EQ(r.Count, 0);
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// A canvas of a 1600 x 1000 window at a town's scale that keeps the first vertex of each line the
// layer hands it.
class TLineCanvas : public TMapCanvas {
public:
  TLineCanvas(const TMapCoordF& Centre, double Scale) : TMapCanvas(1600, 1000) { FPr->SetProjection(96, Centre, Scale, 0); }
  using TMapCanvas::DrawLine;
  void DrawLine(const TDynCoordFArray& Line) override {
    if (!Line.empty()) Starts.push_back(Line[0]);
  }
  void DrawPolygon(const TDynCoordFArray&) override {}
  using TMapCanvas::FillPolygons;
  void FillPolygons(const TLines&) override {}
  void DrawString(const TMapCoordF&, float, float, float, const std::string&) override {}
  using TMapCanvas::DrawImage;
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&, const TMapCoordF&, const TMapCoordF&, TARGB, float, float,
                 float, std::uint8_t) override {}
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&) override {}
  void DrawPoint(const TMapCoordF&, TARGB, TPointType, TPointSize, int, int) override {}
  std::vector<TMapCoordF> Starts;
};

// Long lines of a town's coordinates (hundreds of kilometres), as a drawing of another program
// brings them, with the program's palette and a level other than 1, imported without a shift
// into a new file. The program repaints the map while the run's boxes stand over it, so the layer
// reads the file, attached at the question, before the run has let go of it: once the run ends,
// the town's view must show the one line through it, at its place.
TEST_F(ImportDgnToRef, AFileOfATownsCoordinatesIsDrawnInTheTownsViewAtOnceAfterTheRun) {
  TObjPalette colours;
  colours.LoadDefault();
  const TPalette palette = colours.Palette();
  std::vector<TDgnRefLine> lines;
  for (int i = 0; i < 512; ++i)
    lines.push_back({5, "Souběžky", {512000, 1024025.0 + 500 * i}, {768000, 1024025.0 + 500 * i}});
  const std::string path = WriteDgn("soubezky", lines, false, &palette);
  // A view of about 200 x 130 m around crossings of 500 m lines: the file's line runs 25 m beside.
  const std::vector<double> views = {1081500.0, 1024000.0, 1279500.0};
  auto drawn = [&](TLayerRef& Layer, double X) {
    auto canvas = MakeRef<TLineCanvas>(TMapCoordF{668000, X}, 488);
    EXPECT_EQ(Layer.Draw(twPaint, 0, canvas), lrOK) << ::testing::PrintToString(Paint->Report);
    return canvas->Starts;
  };
  Ref<TLayerRef> layer = TLayerRef::CreateWithCfg();
  layer->Activate();
  auto c = NewController(path, "Soubezky");
  ASSERT_TRUE(c->Preread());
  EXPECT_EQ(c->CoordKind(), ckPositive);
  TByteSet levels;
  levels.set(5);
  c->SetSelectedLevels(levels);
  c->SetLevelLinks({{5, 5, "Souběžky"}});
  c->SetTestWorkingRect(false);
  // The wizard's destination page opens (and so makes) the destination before the run.
  ASSERT_TRUE(c->DestFile());
  TShpRefLayerSite site;
  site.FileExists = [&](const std::string& T) {
    EXPECT_TRUE(layer->FileAdd(true, T, ""));
    for (const double x : views) drawn(*layer, x);
    return true;
  };
  site.FileUpdate = [](const std::string&) {};
  c->SetLayerSite(site);
  c->PerformProcessing(pmNone);
  ASSERT_EQ(c->DestCount(), 512) << c->ResultText();
  for (const double x : views) {
    SCOPED_TRACE(x);
    const std::vector<TMapCoordF> starts = drawn(*layer, x);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NEAR(starts[0].Y, 512000, 1e-3);
    EXPECT_NEAR(starts[0].X, x + 25, 1e-3);
  }
  layer->Deactivate();
}

}  // namespace
}  // namespace korvi
