// The work files: the stack of works and its refusals, the "select" entry that follows the
// selection of the active file only when it changed, the accessors, the iteration over the work
// objects and the bounds test of a single object, over a graphic file of the embedded engine.

#include <gtest/gtest.h>

#include "base/tests/BaseTestKit.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/I_DocumentLinks.h"
#include "layers/grf/S_GrfWork.h"
#include "layers/grf/tests/SelectFileDouble.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjLine.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

constexpr double WY = 700000, WX = 1000000;

class TSelectionDouble : public TSelectFileDouble {
public:
  std::string FetchGrfTableName() override { return Table; }
  int Count() override { return static_cast<int>(Idts.size()); }
  TGrfIdt ReadFirstIdt() override { return Idts.empty() ? TGrfIdt{} : Idts.front(); }
  std::vector<std::uint16_t> GetIncludedLevels() override {
    std::vector<std::uint16_t> r;
    for (const TGrfIdt& i : Idts) r.push_back(i.Level);
    return r;
  }
  TDroKinds GetIncludedKinds() override {
    TDroKinds k = 0;
    for (const TGrfIdt& i : Idts) k = static_cast<TDroKinds>(k | (1u << i.Kind));
    return k;
  }
  TDateTime FetchLastUpdated() override { return Stamp; }
  void Clear() override {
    Idts.clear();
    ++Cleared;
  }
  // The work stack reads through a second selection on the same table.
  Ref<ISelectFile> Duplicate() override {
    ++DuplicateReads;
    return Ref<ISelectFile>(this);
  }
  TReadResult ReadObjects(TProgressMode, const std::string&, const std::string&, const TGrfReadProc& Proc) override {
    for (const TGrfIdt& i : Idts) {
      auto p = MakeRef<TObjPoint>();
      p->SetIdt(i);
      Proc(p);
    }
    return lrOK;
  }
  int OutOfBounds(const TMapRectF&) override { return 1; }

  std::string Table;
  std::vector<TGrfIdt> Idts;
  TDateTime Stamp = 1;
  int Cleared = 0, DuplicateReads = 0;
};

class TWorkHostDouble : public IGrfWorkHost {
public:
  bool IsActiveFile() override { return !Active.empty(); }
  std::string ActiveTableName() override { return Active; }
  Ref<ISelectFile> Selection() override { return Sel; }
  Ref<ISelectFile> SelectFile() override {
    ++SelectFileCalls;
    Sel->Table = Active;
    return Sel;
  }
  std::string FilePassword(const std::string& TableName) override { return "pw-" + TableName; }
  Ref<IGrfFileCfg> FileCfg(const std::string&) override { return nullptr; }
  std::string LayerDatabaseName() override { return "DATA"; }
  Ref<IInterface> Definition(const TJivFullName& Table, TGrfKind Kind) override {
    Definitions.push_back(Table.TableName + "/" + Table.Password + "/" + std::to_string(Kind));
    return nullptr;
  }
  void RefreshControls() override { ++Refreshes; }
  bool ModuleEnabled(int Module) override { return Module != DisabledModule; }

  std::string Active;
  Ref<TSelectionDouble> Sel = MakeRef<TSelectionDouble>();
  int SelectFileCalls = 0, Refreshes = 0, DisabledModule = -1;
  std::vector<std::string> Definitions;
};

std::vector<std::string> Names(const TGrfWork& W) {
  std::vector<std::string> r;
  for (const TWorkRec& w : W.Works()) r.push_back(w.Name);
  return r;
}

TEST(GrfWork, StackPushesReusesAndRefusesToPopAnotherWork) {
  TSilentModeScope silent;
  testkit::LogCapture log;
  TWorkHostDouble host;
  TGrfWork work(host);
  work.WorkActivate("select", "", "", {});
  work.WorkActivate("ShareDbSelect", "Stromy", "a", TGrfIdt::Make(1, 2, 3, 4));
  work.WorkActivate("ShareDbSelect", "Keře", "b", {});
  EXPECT_EQ(Names(work), (std::vector<std::string>{"select", "ShareDbSelect"}));
  EXPECT_EQ(work.WorkTableName(), "Keře");
  EXPECT_EQ(work.WorkPassword(), "b");
  work.WorkDeactivate("GrfEditation");
  EXPECT_TRUE(log.Has("WorkDeactivate: Pokus o deaktivaci neexistující práce GrfEditation"));
  EXPECT_EQ(Names(work), (std::vector<std::string>{"select", "ShareDbSelect"}));
  work.WorkDeactivate("ShareDbSelect");
  EXPECT_EQ(Names(work), (std::vector<std::string>{"select"}));
  EXPECT_EQ(host.Refreshes, 4);
}

TEST(GrfWork, SingleObjectWorkCountsItsIdentity) {
  TWorkHostDouble host;
  TGrfWork work(host);
  work.WorkActivate("GrfEditation", "Stromy", "pw", {});
  EXPECT_EQ(work.WorkCount(), 0);
  EXPECT_EQ(work.WorkKinds(), 0);
  EXPECT_TRUE(work.WorkLevels().empty());
  work.WorkActivate("GrfEditation", "Stromy", "pw", TGrfIdt::Make(3, 40, 1, 9));
  EXPECT_EQ(work.WorkCount(), 1);
  EXPECT_EQ(work.WorkKinds(), 1 << 3);
  EXPECT_EQ(work.WorkLevels(), (std::vector<std::uint16_t>{40}));
  EXPECT_EQ(work.WorkFirstIdt(), TGrfIdt::Make(3, 40, 1, 9));
  EXPECT_EQ(host.Definitions.back(), "Stromy/pw/130");
  EXPECT_EQ(host.Definitions[host.Definitions.size() - 2], "Stromy/pw/128");
  EXPECT_TRUE(work.IsWorkFile());
  EXPECT_FALSE(work.WorkFileIsActive());
  const TJivFullName t = work.WorkTable();
  EXPECT_EQ(t.DatabaseName, "DATA");
  EXPECT_EQ(t.TableName, "Stromy");
}

TEST(GrfWork, SelectEntryFollowsTheSelectionOnlyWhenSomethingChanged) {
  TWorkHostDouble host;
  TGrfWork work(host);
  host.Active = "Stromy";
  host.Sel->Table = "Stromy";
  host.Sel->Idts = {TGrfIdt::Make(2, 5, 0, 1), TGrfIdt::Make(3, 7, 0, 2)};
  work.WorkActivate("select", "", "", {});
  EXPECT_EQ(work.WorkCount(), 2);
  EXPECT_EQ(work.WorkPassword(), "pw-Stromy");
  EXPECT_EQ(work.WorkKinds(), (1 << 2) | (1 << 3));
  const int reads = host.SelectFileCalls;
  for (int i = 0; i < 5; ++i) work.WorkCount();
  EXPECT_EQ(host.SelectFileCalls, reads) << "nothing changed: no recount";

  host.Sel->Idts.pop_back();
  host.Sel->Stamp = 2;
  EXPECT_EQ(work.WorkCount(), 1);
  work.WorkUpdate();
  work.WorkCount();
  EXPECT_EQ(host.SelectFileCalls, reads + 2);

  host.Active = "keře";
  work.WorkCount();
  EXPECT_EQ(work.WorkTableName(), "keře");
  EXPECT_TRUE(work.WorkFileIsActive());
  // The same file to the work (its letters differ only in ASCII case), yet not the active name.
  host.Active = "KEře";
  EXPECT_FALSE(work.WorkFileIsActive()) << "the active file compares exactly";

  // No usable active file: the entry reads as no file.
  host.Active.clear();
  work.WorkCount();
  EXPECT_FALSE(work.IsWorkFile());
  EXPECT_EQ(work.WorkPassword(), "");
  EXPECT_TRUE(work.WorkFirstIdt().IsNull());

  work.WorkClear();
  EXPECT_EQ(host.Sel->Cleared, 1);
}

// Right after the active file or the selection changes, every accessor that names the work's
// file answers about the new one without another accessor having run first.
TEST(GrfWork, FileAccessorsFollowTheSelectionWithoutAnotherAccessorFirst) {
  TWorkHostDouble host;
  TGrfWork work(host);
  host.Active = "Stromy";
  host.Sel->Idts = {TGrfIdt::Make(2, 5, 0, 1)};
  work.WorkActivate("select", "", "", {});
  ASSERT_EQ(work.WorkTableName(), "Stromy");

  host.Active = "Keře";
  EXPECT_EQ(work.WorkTableName(), "Keře");
  host.Active = "Trávníky";
  EXPECT_TRUE(work.WorkFileIsActive());
  host.Active = "Živé ploty";
  const TJivFullName t = work.WorkTable();
  EXPECT_EQ(t.TableName, "Živé ploty");
  EXPECT_EQ(t.Password, "pw-Živé ploty");

  // The active file closed: the work names no file at once.
  host.Active.clear();
  EXPECT_EQ(work.WorkTableName(), "");
  EXPECT_FALSE(work.IsWorkFile());
  host.Active = "Stromy";
  EXPECT_TRUE(work.IsWorkFile());
  EXPECT_EQ(work.WorkTableName(), "Stromy");

  // A work of one object names its own file whatever the selection does.
  work.WorkActivate("GrfEditation", "Keře", "pw", TGrfIdt::Make(3, 40, 1, 9));
  host.Active = "Trávníky";
  EXPECT_EQ(work.WorkTableName(), "Keře");
  EXPECT_FALSE(work.WorkFileIsActive());
}

TEST(GrfWork, AnyDocumentAsksTheLinkTableOnlyForOneObject) {
  TWorkHostDouble host;
  TGrfWork work(host);
  int attached = 0;
  std::string attachedName, attachedPassword;
  class TDocs : public virtual IDocumentLinkFile, public virtual TInterfacedObject {
  public:
    bool AnyDoc(const TGrfIdt& Idt) override { return Idt.Number == 7; }
    int CountDocs(const TGrfIdt&) override { return 0; }
    std::vector<std::string> DocCaptions(const TGrfIdt&) override { return {}; }
    bool DeleteDocLinks(const TGrfIdt&) override { return false; }
    bool MoveDocLinks(const TGrfIdt&, const TGrfIdt&) override { return false; }
  };
  SetDocumentLinkAttach([&](const std::string&, const std::string&, const std::string& Password,
                            const std::string& Table) -> Ref<IDocumentLinkFile> {
    ++attached;
    attachedName = Table;
    attachedPassword = Password;
    return MakeRef<TDocs>();
  });
  host.Active = "Stromy";
  host.Sel->Idts = {TGrfIdt::Make(1, 1, 0, 1), TGrfIdt::Make(1, 1, 0, 2)};
  work.WorkActivate("select", "", "", {});
  EXPECT_TRUE(work.WorkAnyDocumelnt());
  EXPECT_EQ(attached, 0);

  work.WorkActivate("Br_Grf", "Keře", "k", TGrfIdt::Make(1, 1, 0, 7));
  EXPECT_TRUE(work.WorkAnyDocumelnt());
  EXPECT_EQ(attachedName, "Keře_Doc");
  EXPECT_EQ(attachedPassword, "k");
  work.WorkActivate("Br_Grf", "Keře", "k", TGrfIdt::Make(1, 1, 0, 8));
  EXPECT_FALSE(work.WorkAnyDocumelnt());
  work.WorkActivate("Br_Grf", "Keře", "k", TGrfIdt{});
  EXPECT_FALSE(work.WorkAnyDocumelnt());
  EXPECT_EQ(attached, 2);

  host.DisabledModule = GrfWorkDocumentsModule;
  work.WorkActivate("Br_Grf", "Keře", "k", TGrfIdt::Make(1, 1, 0, 7));
  EXPECT_FALSE(work.WorkAnyDocumelnt());
  EXPECT_EQ(attached, 2);
  SetDocumentLinkAttach(nullptr);
}

class GrfWorkFile : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Zelen", "", true, e);
    ASSERT_TRUE(f) << e.ToString();
    // A square line from (100, 100) to (200, 200) metres off the grid's corner, and two points.
    auto l = MakeRef<TObjLine>();
    l->SetElementCount(1);
    l->SetElementCoords(0, {TMapCoordF{WY + 100, WX + 100}, TMapCoordF{WY + 200, WX + 200}});
    l->SetIdt(TGrfIdt::Make(2, 4, 0, 1));
    ASSERT_TRUE(f->ObjectInsert(l, true));
    for (int i = 1; i <= 2; ++i) {
      auto p = MakeRef<TObjPoint>();
      p->SetOrigin(TMapCoordF{WY + 10.0 * i, WX + 10});
      p->SetIdt(TGrfIdt::Make(1, 4, 0, i));
      ASSERT_TRUE(f->ObjectInsert(p, true));
    }
    f->Close();
    host.Active = "Zelen";
    host.Sel->Table = "Zelen";
  }
  void TearDown() override {
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  std::vector<TGrfIdt> Collect(TGrfWork& W, bool AllIfNothing, TReadResult& R) {
    std::vector<TGrfIdt> out;
    R = W.WorkObjects(pmNone, "", [&](const Ref<IGrfObject>& O) { out.push_back(O->Idt()); }, AllIfNothing);
    return out;
  }
  TWorkHostDouble host;
};

TEST_F(GrfWorkFile, WorkObjectsOfTheSelectionTheWholeFileOrOneObject) {
  TGrfWork work(host);
  work.WorkActivate("select", "", "", {});
  TReadResult r = lrError;
  EXPECT_TRUE(Collect(work, false, r).empty());
  EXPECT_EQ(r, lrOK);
  EXPECT_EQ(Collect(work, true, r).size(), 3u) << "an empty selection with AllIfNothing: the whole file";
  EXPECT_EQ(r, lrOK);
  host.Sel->Idts = {TGrfIdt::Make(1, 4, 0, 2)};
  host.Sel->Stamp = 5;
  EXPECT_EQ(Collect(work, true, r), (std::vector<TGrfIdt>{TGrfIdt::Make(1, 4, 0, 2)}));
  EXPECT_EQ(host.Sel->DuplicateReads, 1);

  work.WorkActivate("GrfEditation", "Zelen", "", TGrfIdt::Make(2, 4, 0, 1));
  EXPECT_EQ(Collect(work, false, r), (std::vector<TGrfIdt>{TGrfIdt::Make(2, 4, 0, 1)}));
  testkit::LogCapture log;
  work.WorkActivate("GrfEditation", "Zelen", "", TGrfIdt::Make(2, 4, 0, 99));
  EXPECT_TRUE(Collect(work, false, r).empty());
  EXPECT_EQ(r, lrOK) << "a single object that does not read is shown, not an error of the pass";
  work.WorkActivate("GrfEditation", "Chybi", "", TGrfIdt::Make(2, 4, 0, 1));
  EXPECT_TRUE(Collect(work, false, r).empty());
  EXPECT_EQ(r, lrError);
  EXPECT_TRUE(log.Has("pracovní aplikační soubor"));
}

TEST_F(GrfWorkFile, OutOfBoundsOfOneObject) {
  TGrfWork work(host);
  work.WorkActivate("GrfEditation", "Zelen", "", TGrfIdt::Make(2, 4, 0, 1));
  struct Case {
    double Y1, X1, Y2, X2;
    int Out;
  };
  for (const Case& c : {Case{0, 0, 300, 300, 0},       // around it
                        Case{150, 150, 400, 400, 0},   // overlapping
                        Case{200, 200, 300, 300, 0},   // touching from outside
                        Case{120, 120, 180, 180, 0},   // inside it
                        Case{201, 201, 300, 300, 1}}) {  // apart
    const TMapRectF r{TMapCoordF{WY + c.Y1, WX + c.X1}, TMapCoordF{WY + c.Y2, WX + c.X2}, 0};
    EXPECT_EQ(work.WorkOutOfBounds(r), c.Out) << c.Y1 << " " << c.X1;
  }
  work.WorkActivate("GrfEditation", "Zelen", "", TGrfIdt::Make(2, 4, 0, 99));
  EXPECT_EQ(work.WorkOutOfBounds(TMapRectF{}), 0);
  work.WorkActivate("select", "", "", {});
  EXPECT_EQ(work.WorkOutOfBounds(TMapRectF{}), 1) << "the selection answers for the select entry";
}

TEST_F(GrfWorkFile, WorkFileAndDatabase) {
  TGrfWork work(host);
  testkit::LogCapture log;
  EXPECT_FALSE(work.WorkFile(false));
  EXPECT_FALSE(log.Has("Není vybrán"));
  EXPECT_FALSE(work.WorkFile(true));
  EXPECT_TRUE(log.Has("Není vybrán žádný soubor pro práci!"));
  work.WorkActivate("Br_Grf", "Zelen", "", {});
  Ref<IGrfFile> f = work.WorkFile(true);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->ObjCount(), 3);
  f->Close();
  EXPECT_TRUE(work.WorkDatabase());
}

}  // namespace
}  // namespace korvi
