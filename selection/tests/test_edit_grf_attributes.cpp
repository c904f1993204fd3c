// The bulk change of graphic attributes over the embedded engine with a real change archive: the
// conditions of the whole-file pass against SQLite over the same rows, the refusals of the
// application and of foreign locks reported as a failed pass, one archive step undone and redone
// as a whole, and the dialogs hosting the graphic attributes frame.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <set>
#include <tuple>

#include <QPushButton>

#include "archive/tests/ArchiveTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/attributes/I_GrfAttrServices.h"
#include "rtl/Format.h"
#include "selection/Dlg_EditGrfAttributes.h"
#include "selection/Dlg_GrfAttribute.h"
#include "selection/R_FoundSet.h"
#include "selection/S_SelectFile.h"

namespace korvi {
namespace bulkattrtest {

using TKey = std::tuple<int, int, int, int>;
TKey KeyOf(const TGrfIdt& I) { return {I.Kind, I.Level, I.Specif, I.Number}; }

// The frame's services with nothing behind them: the tests edit colours and widths.
class TBareAttrServices : public virtual IGrfAttrServices, public virtual TInterfacedObject {
public:
  Ref<INVPalette> Palette(const TGrfAttrFile&) override { return nullptr; }
  Ref<INVLinkTable> LinkTable(const TGrfAttrFile&) override { return nullptr; }
  std::vector<TGrfAttrDefItem> Definitions(const TGrfAttrFile&, TGrfKind) override { return {}; }
  bool DefinitionName(const TGrfAttrFile&, TGrfKind, std::int32_t, std::string&) override { return false; }
  void StyleList(TGrfKind, TStringList&) override {}
  bool StyleFind(const std::string&, TGrfKind, TStyleRec&) override { return false; }
  bool LevelGated(std::uint16_t) override { return false; }
  TMapAngleFormat AngleFormat() override { return TMapAngleFormat{}; }
  int GUIKind() override { return 0; }
};

class BulkGrfAttributes : public archivetest::ArchiveFixture {
protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    SetSilentMode(true);
    TJivError e;
    Grf = TGrfFile::Open("DATA", "Zelen", "", true, e);
    ASSERT_TRUE(Grf) << e.ToString();
    sqlite3_open(":memory:", &Lite);
    ASSERT_EQ(sqlite3_exec(Lite, "CREATE TABLE Zelen(Kind INT, Level INT, Specif INT, Number INT)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    Site.Active = TJivFullName::Make("DATA", "Zelen", "");
    Site.Current = [this] { return Current; };
    Site.ForbiddenLevels = [this](const TJivFullName&) { return Forbidden; };
    Site.Accept = [this](const Ref<IGrfObject>& Obj, std::string& Why) {
      if (!Refused.count(Obj->Number())) return true;
      Why = "aplikace změnu odmítla";
      return false;
    };
    Site.Unlocked = [this](const TJivFullName&, const TGrfIdt& Idt, std::string& Why) {
      if (!Locked.count(Idt.Number)) return true;
      Why = "je zamčen uživatelem Novák";
      return false;
    };
  }
  void TearDown() override {
    Current = nullptr;
    if (Grf) Grf->Close();
    Grf = nullptr;
    sqlite3_close(Lite);
    SetSilentMode(false);
    ArchiveFixture::TearDown();
  }

  // Lines on levels 1 to 5 in colour 1, a point on level 1; the same rows in SQLite.
  void MakeObjects() {
    for (int n = 1; n <= 10; ++n) {
      auto l = MakeRef<TObjLine>();
      l->SetElements(TLines{{{1000.0, 2000.0 + n}, {1010.0, 2000.0 + n}}});
      l->SetAttributeByKind(akLineColor, TVariant(1));
      Put(l, static_cast<std::uint16_t>(1 + (n - 1) % 5), n);
    }
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{1000, 2100});
    Put(p, 1, 11);
  }
  void Put(const Ref<IGrfObject>& Obj, std::uint16_t Level, int Number) {
    Obj->SetIdt(TGrfIdt::Make(Obj->Kind(), Level, 0, Number));
    ASSERT_TRUE(Grf->ObjectInsert(Obj, true));
    const std::string sql = Format("INSERT INTO Zelen VALUES(%d,%d,0,%d)", int(Obj->Kind()), int(Level), Number);
    ASSERT_EQ(sqlite3_exec(Lite, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  std::set<TKey> LiteKeys(const std::string& Condition) {
    std::set<TKey> r;
    const std::string sql = "SELECT Kind, Level, Specif, Number FROM Zelen AS source " + Condition;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Lite, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    while (st && sqlite3_step(st) == SQLITE_ROW)
      r.insert({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2),
                sqlite3_column_int(st, 3)});
    sqlite3_finalize(st);
    return r;
  }
  std::map<int, int> Colours() {
    std::map<int, int> r;
    Grf->ReadObjectsSQL(pmNone, "", "WHERE source.Kind = 2", 0, 60000, TGrfReadProc([&](const Ref<IGrfObject>& O) {
      r[O->Number()] = O->GetAttributeByKind(akLineColor).AsInteger();
    }));
    return r;
  }
  // The frame's part of a pass: lines get colour 7; anything else is left as it is.
  static bool Recolour(const Ref<IGrfObject>& Obj) {
    if (Obj->Kind() != 2 || Obj->GetAttributeByKind(akLineColor).AsInteger() == 7) return false;
    Obj->SetAttributeByKind(akLineColor, TVariant(7));
    return true;
  }

  Ref<IGrfFile> Grf;
  sqlite3* Lite = nullptr;
  TGrfAttrEditSite Site;
  Ref<ISelectFile> Current;
  std::vector<std::uint16_t> Forbidden;
  std::set<int> Refused, Locked;
};

TEST_F(BulkGrfAttributes, TheWholeFileConditionsReadWhatSQLiteReads) {
  ASSERT_NO_FATAL_FAILURE(MakeObjects());
  struct TCase {
    const char* Name;
    std::vector<std::uint16_t> Forbidden;
    std::string Filter;
  };
  const TCase cases[] = {
      {"every level permitted", {}, ""},
      {"levels 3 and 5 forbidden", {3, 5, 3}, "not (source.Level in (3,5))"},
      {"only level 1 left", {2, 3, 4, 5}, "not (source.Level in (2,3,4,5))"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PermittedLevelsFilter(c.Forbidden), c.Filter);
    const std::string condition = BulkChangeCondition(c.Filter);
    std::set<TKey> read;
    Grf->ReadObjectsSQL(pmNone, "", condition, 0, 60000,
                        TGrfReadProc([&](const Ref<IGrfObject>& O) { read.insert(KeyOf(O->Idt())); }));
    EXPECT_EQ(read, LiteKeys(condition)) << condition;
    for (std::uint16_t l : c.Forbidden)
      for (const TKey& k : read) EXPECT_NE(std::get<1>(k), l);
  }
  EXPECT_EQ(BulkChangeCondition(""), "WHERE (source.Kind >= 1) AND (source.Kind <= 9)");
  EXPECT_EQ(LiteKeys(BulkChangeCondition("")).size(), 11u);
}

TEST_F(BulkGrfAttributes, ARefusedOrLockedObjectFailsThePassAndTheOthersAreOneUndoableStep) {
  ASSERT_NO_FATAL_FAILURE(MakeObjects());
  Forbidden = {5};   // numbers 5 and 10 are never read
  Refused = {2};     // the application refuses number 2
  Locked = {3, 10};  // another user holds 3 (and 10, which is not read at all)
  const std::map<int, int> before = Colours();

  const TBulkChangeResult r = WriteGrfAttributes(Site, Grf, nullptr, Recolour);
  EXPECT_EQ(r.Reading, lrOK);
  EXPECT_EQ(r.Read, 9) << "eight lines of the permitted levels and the point";
  EXPECT_EQ(r.Changed, 8);
  EXPECT_EQ(r.Refused, 2);
  EXPECT_EQ(r.Stored, 6);
  EXPECT_EQ(r.Failed, 0);
  EXPECT_FALSE(r.Succeeded()) << "a pass that left objects unchanged is no success";
  EXPECT_NE(BulkChangeFailureText(r).find("2 objektů z 8"), std::string::npos) << BulkChangeFailureText(r);

  const std::map<int, int> after = Colours();
  for (const auto& [n, c] : after) {
    SCOPED_TRACE(n);
    const bool kept = n == 2 || n == 3 || n == 5 || n == 10;
    EXPECT_EQ(c, kept ? 1 : 7);
  }

  // The whole pass is one step: one undo brings every colour back, one redo takes it again.
  ASSERT_TRUE(Mgr_->CanUndo());
  EXPECT_EQ(Mgr_->UndoCaption(), "dávková změna gr. atributů");
  ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
  EXPECT_EQ(Colours(), before);
  EXPECT_FALSE(Mgr_->CanUndo()) << "nothing else was recorded";
  ASSERT_TRUE(Mgr_->Redo()) << Mgr_->LastError();
  EXPECT_EQ(Colours(), after);

  // A second pass over the same values changes nothing and stores nothing.
  Refused.clear();
  Locked.clear();
  Forbidden.clear();
  const TBulkChangeResult again = WriteGrfAttributes(Site, Grf, nullptr, [](const Ref<IGrfObject>&) { return false; });
  EXPECT_EQ(again.Changed, 0);
  EXPECT_EQ(again.Stored, 0);
  EXPECT_TRUE(again.Succeeded());
  EXPECT_EQ(BulkChangeFailureText(again), "");
}

TEST_F(BulkGrfAttributes, OnASelectionOnlyItsPermittedObjectsChange) {
  ASSERT_NO_FATAL_FAILURE(MakeObjects());
  TSelectSite sel;
  sel.SessionName = "eng";
  Current = NewFoundSet(sel, Site.Active);
  for (int n : {1, 4, 5, 6}) Current->Insert(TGrfIdt::Make(2, static_cast<std::uint16_t>(1 + (n - 1) % 5), 0, n), 1);
  Forbidden = {5};
  const TBulkChangeResult r = WriteGrfAttributes(Site, Grf, Current, Recolour);
  EXPECT_TRUE(r.Succeeded());
  EXPECT_EQ(r.Stored, 3);
  const std::map<int, int> c = Colours();
  for (const auto& [n, colour] : c) EXPECT_EQ(colour, n == 1 || n == 4 || n == 6 ? 7 : 1) << n;
}

TEST_F(BulkGrfAttributes, TheDialogWorksOnTheSelectionOnlyOfItsOwnFile) {
  ASSERT_NO_FATAL_FAILURE(MakeObjects());
  TSelectSite sel;
  sel.SessionName = "eng";
  Current = NewFoundSet(sel, Site.Active);
  Current->Insert(TGrfIdt::Make(2, 1, 0, 1), 1);
  Ref<IGrfAttrServices> services = MakeRef<TBareAttrServices>();
  {
    TfrmGrfAttributes own(nullptr, Site, services, Grf);
    EXPECT_TRUE(own.UsedSelectFile());
    EXPECT_NE(own.windowTitle().toStdString().find("Selektivní soubor"), std::string::npos);
  }
  // The layer's selection belongs to another file: the dialog works on the whole given file.
  Site.Active = TJivFullName::Make("DATA", "Jinde", "");
  TfrmGrfAttributes other(nullptr, Site, services, Grf);
  EXPECT_FALSE(other.UsedSelectFile());
  EXPECT_NE(other.windowTitle().toStdString().find("Zelen"), std::string::npos);
  // Declining the loading (silent mode answers no) offers the defaults of the file's kinds.
  other.FormShow();
  EXPECT_EQ(other.Frame()->EditKinds() & (KindBit(1) | KindBit(2)), KindBit(1) | KindBit(2));
  // Nothing changed in the frame: a pass stores nothing and the colours stay.
  other.sbtPerformClick();
  EXPECT_TRUE(other.Result().Succeeded());
  EXPECT_EQ(other.Result().Stored, 0);
  for (const auto& [n, c] : Colours()) EXPECT_EQ(c, 1) << n;
}

TEST_F(BulkGrfAttributes, TheStyleAttributeDialogOffersTheObjectsKindAndAppliesOnlyAChange) {
  auto area = MakeRef<tObjArea>();
  area->SetElements(TLines{{{1000, 2000}, {1010, 2000}, {1010, 2010}}});
  Ref<IGrfAttrServices> services = MakeRef<TBareAttrServices>();
  TGrfAttributeDlg dlg(nullptr, services, "DATA", "Zelen", true, area);
  EXPECT_EQ(dlg.Frame()->EditKinds(), KindBit(3)) << "only the tab of the object's own kind";
  EXPECT_TRUE(dlg.Frame()->StyleDefinition());
  dlg.sbtApplyClick();
  EXPECT_EQ(dlg.result(), mrCancel) << "Použít without a change is no change";
  // A non-graphic carrier is refused before anything is shown.
  EXPECT_THROW(TGrfAttributeDlg(nullptr, services, "DATA", "Zelen", false, nullptr), EMsg);
}

}  // namespace bulkattrtest
}  // namespace korvi
