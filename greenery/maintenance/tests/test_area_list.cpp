// The list of areas over a real maintenance graphic file: the look of an area's surfaces edited
// from the list, stored with the area and given to a new surface of the area, and an area
// deleted from the list with its operations and, when the user wants it, its map objects (the
// surfaces of every kind and number, in one undo step; those locked elsewhere stay and are named).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <limits>
#include <set>

#include "greenery/maintenance/F_UdrzbaBrw.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "dbaccess/tables/S_LockFile.h"
#include "ui/I_CodeBookMgr.h"
#include "greenery/maintenance/tests/MaintenanceTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_GrfStream.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjPoint.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjStyles.h"

namespace korvi::udrzbatest::arealist {

using TKey = std::tuple<int, int, std::int32_t, std::int32_t>;  // kind, level, specif, number

// Locks of objects by number: those in Held are another user's.
class TLocks : public virtual ILockMgr, public virtual TInterfacedObject {
public:
  void Activate() override {}
  void Deactivate() override {}
  TLockType Info(const std::string&, const std::string&, const TGrfIdt&, TLockRec&) override { return {}; }
  bool Unlocked(const std::string&, const std::string&, const TGrfIdt& Idt, bool) override {
    return !Held.count(Idt.Number);
  }
  bool Acquire(const std::string&, const std::string& Table, const TGrfIdt& Idt, const std::string& Description,
               bool) override {
    Asked.push_back(Table + " " + GrfIdtText(Idt) + " " + Description);
    if (Held.count(Idt.Number)) return false;
    Taken.insert(Idt.Number);
    return true;
  }
  bool Release(const std::string&, const std::string&, const TGrfIdt& Idt) override {
    Taken.erase(Idt.Number);
    return true;
  }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime) override {
    return false;
  }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime,
                        std::uint32_t) override {
    return false;
  }
  bool ReleasePermanent(const std::string&, const std::string&, const TGrfIdt&, bool) override { return false; }
  std::string LastMsg() override { return "zamkl uživatel NOVAK"; }
  void Clear(const std::string&, const std::string&, const TGrfIdt&, const TGrfIdt&) override {}
  std::set<std::int32_t> Held, Taken;
  std::vector<std::string> Asked;
};

class TDbTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLocks> Locks = MakeRef<TLocks>();
};

// The list as the user meets it, its boxes answered by the test.
class TTestBrw : public TUdrzbaBrw {
public:
  std::vector<bool> Answers;  // the questions' answers in turn, yes once they run out
  std::vector<std::string> Said;

protected:
  bool Allowed(const std::string&) override { return true; }
  void Info(const std::string& Text) override { Said.push_back("info " + Text); }
  void Warning(const std::string& Text) override { Said.push_back("warning " + Text); }
  void Error(const std::string& Text) override { Said.push_back("error " + Text); }
  bool Question(const std::string& Text) override {
    Said.push_back("question " + Text);
    const bool yes = Answers.empty() || Answers.front();
    if (!Answers.empty()) Answers.erase(Answers.begin());
    return yes;
  }
};

class AreaList : public MaintenanceFixture {
protected:
  void SetUp() override {
    MaintenanceFixture::SetUp();
    RegisterNVObjectClasses();
    Tools = MakeRef<TDbTools>();
    Registry->SetDbTools(Tools);
    TJivError e;
    Areas = TUdrzbaFile::Open(TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize},
                              e);
    ASSERT_TRUE(Areas) << JivErrorText(e);
    for (std::int32_t id : {3, 5}) {
      TUdrzbaRec r;
      r.Id = id;
      r.Nazev = "Oblast " + std::to_string(id);
      r.Firm = 1;
      ASSERT_TRUE(Areas->AddRec(r));
    }
    TUdrzbaBrwHooks& h = UdrzbaBrwHooks();
    h = TUdrzbaBrwHooks{};
    h.WorkFile = [this] { return Grf(); };
    h.DeleteOneObject = [this](const Ref<IGrfObject>& Obj) {
      Deleted.push_back(GrfIdtText(Obj->Idt()));
      const Ref<IGrfFile> g = Grf();
      const bool done = Refuse != Obj->Idt().Number && g->ObjectDelete(Obj->Idt());
      g->Close();
      return done;
    };
    h.RedrawSelect = [this] { ++Redrawn; };
    h.SurfaceLevelName = [] { return std::string("Plochy oblastí údržby"); };
  }
  void TearDown() override {
    UdrzbaBrwHooks() = TUdrzbaBrwHooks{};
    Areas->Close();
    Areas = nullptr;
    Registry->SetDbTools(nullptr);
    MaintenanceFixture::TearDown();
  }
  Ref<IGrfFile> Grf() {
    TJivError e;
    return TGrfFile::FreeOpen(ltGrf, "eng", "DATA", "Udrzba", "", 0, "",
                              TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestType, ooTestVersion,
                                                   ooTestRecordSize, ooTestFields, ooTestIndices},
                              e);
  }
  // A square area object or a point, stored under its identity.
  void Put(std::uint8_t Kind, std::uint16_t Level, std::int32_t Specif, std::int32_t Number) {
    const Ref<IGrfFile> g = Grf();
    ASSERT_TRUE(g);
    Ref<IMapObject> obj;
    if (Kind == 3) {
      auto a = MakeRef<tObjArea>();
      a->SetElementCount(1);
      a->SetElementCoords(0, TDynCoordFArray{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
      obj = Ref<IMapObject>(a);
    } else {
      auto p = MakeRef<TObjPoint>();
      p->SetOrigin(TMapCoordF{1, 2});
      obj = Ref<IMapObject>(p);
    }
    obj->SetIdt(TGrfIdt::Make(Kind, Level, Specif, Number));
    ASSERT_TRUE(g->ObjectInsert(obj, true));
    g->Close();
  }
  std::set<TKey> Stored() {
    std::set<TKey> r;
    const Ref<IGrfFile> g = Grf();
    for (std::uint8_t kind = 1; kind <= 9; ++kind)
      g->ReadObjects(pmNone, "", TGrfIdt::Make(kind, 0, std::numeric_limits<std::int32_t>::min(), 0),
                     TGrfIdt::Make(kind, 65535, std::numeric_limits<std::int32_t>::max(), 0), "",
                     TGrfReadProc([&](const Ref<IGrfObject>& O) {
                       const TGrfIdt i = O->Idt();
                       if (i.Level != 0 && i.Kind < 128) r.insert({i.Kind, i.Level, i.Specif, i.Number});
                     }));
    g->Close();
    return r;
  }
  // The list run with its row of the area focused; Body acts in it while it is shown.
  void InList(TTestBrw& Brw, std::int32_t Area, std::function<void(TTestBrw&)> Body) {
    QTimer::singleShot(0, [&Brw, Area, Body] {
      ASSERT_EQ(QApplication::activeModalWidget(), &Brw);
      for (PVirtualNode n = Brw.Grid()->GetFirst(); n; n = Brw.Grid()->GetNext(n)) {
        const void* rec = nullptr;
        if (Brw.Grid()->GetRecordPointer(n, rec) && rec &&
            Brw.Grid()->DataSource()->GetTrueValue(rec, "Id").AsInteger() == Area)
          Brw.Grid()->SetFocusedNode(n);
      }
      Body(Brw);
      Brw.SetModalResult(mrCancel);
    });
    Brw.RunExecute();
  }
  // The style set stored with an area.
  Ref<tObjStyles> Look(std::int32_t Id) {
    TUdrzbaRec rec;
    EXPECT_TRUE(Areas->ReadRec(Id, rec, true));
    const std::string bytes = UdrzbaStreamBytes(rec.Atributy);
    auto styles = MakeRef<tObjStyles>();
    if (bytes.empty()) return nullptr;
    TGrfReader reader(bytes.data(), bytes.size());
    styles->LoadFromDataDyn(reader);
    return styles;
  }
  Ref<TDbTools> Tools;
  Ref<IUdrzbaFile> Areas;
  std::vector<std::string> Deleted;
  std::int32_t Refuse = 0;  // the number whose deletion the layer refuses
  int Redrawn = 0;
};

TEST_F(AreaList, TheSurfacesLookIsEditedStoredAndGivenToANewSurface) {
  // The dialog sees what the area stores (nothing the first time), and sets the pen and filling.
  std::vector<std::string> seen;
  std::int64_t pen = 12;
  bool confirm = true;
  UdrzbaBrwHooks().AttributeDlg = [&](const Ref<IGrfObject>& Obj) {
    seen.push_back(std::to_string(Obj->Kind()) + " " + Obj->GetStyle(0) + " " +
                   std::to_string(AttrToInt(Obj->GetAttributeByKind(akLineColor), -1)));
    Obj->SetAttributeByKind(akLineColor, TVariant(static_cast<std::uint16_t>(pen)));
    Obj->SetAttributeByKind(akFillingFgColor, TVariant(static_cast<std::uint16_t>(4)));
    return confirm;
  };
  TTestBrw brw;
  InList(brw, 5, [&](TTestBrw& b) {
    EXPECT_EQ(b.AtributyV1()->text().toStdString(), "210 _ Plochy oblastí údržby");
    EXPECT_TRUE(b.AtributyBtn()->isEnabled());
    b.AtributyV1()->trigger();
    pen = 9;
    b.AtributyBtnClick(b.AtributyV1());
    // A dialog left without a change stores nothing.
    pen = 1;
    confirm = false;
    b.AtributyBtnClick(b.AtributyV1());
  });
  ASSERT_EQ(seen.size(), 3u);
  const std::string name = "210\\3";
  EXPECT_EQ(seen[0].substr(0, 8), "3 " + name + " ");
  EXPECT_EQ(seen[1], "3 " + name + " 12") << "the second edit starts from the stored look";
  EXPECT_EQ(seen[2], "3 " + name + " 9");
  EXPECT_EQ(Tools->Locks->Asked,
            std::vector<std::string>(3, "Udrzba_UDR " + GrfIdtText(TGrfIdt::Make(0, 0, 0, 5)) + " editace atributů"));
  EXPECT_TRUE(Tools->Locks->Taken.empty());
  EXPECT_TRUE(brw.Said.empty()) << brw.Said.front();

  const Ref<tObjStyles> look = Look(5);
  ASSERT_TRUE(look);
  EXPECT_EQ(look->StyleCount(), 1);
  ASSERT_TRUE(look->StyleExists(name, 3));
  EXPECT_EQ(look->StyleFind(name, 3).Description, name);
  EXPECT_FALSE(Look(3)) << "the other area keeps no look";

  // A new surface of area 5 takes the look; one of area 3 stays as it was made.
  for (const auto& [area, colour] : {std::pair{5, 9}, std::pair{3, -1}}) {
    auto surface = MakeRef<tObjArea>();
    surface->SetAttributeByKind(akLineColor, TVariant(static_cast<std::uint16_t>(2)));
    ASSERT_TRUE(Areas->GetObject(area, 210, Ref<IMapObject>(surface)));
    EXPECT_EQ(AttrToInt(surface->GetAttributeByKind(akLineColor), -1), colour == -1 ? 2 : colour) << area;
    if (area == 5) {
      EXPECT_EQ(AttrToInt(surface->GetAttributeByKind(akFillingFgColor), -1), 4);
    }
  }
}

TEST_F(AreaList, TheLookIsNotEditedUnderAnotherUsersLockNorWrittenOverWhenUnreadable) {
  int opened = 0;
  UdrzbaBrwHooks().AttributeDlg = [&](const Ref<IGrfObject>&) {
    ++opened;
    return true;
  };
  Tools->Locks->Held = {5};
  TTestBrw brw;
  InList(brw, 5, [](TTestBrw& b) { b.AtributyBtnClick(b.AtributyV1()); });
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(brw.Said, std::vector<std::string>{"warning Záznam údržby 5 zamkl uživatel NOVAK"});

  // Bytes that are no style set are kept as they are.
  Tools->Locks->Held.clear();
  TUdrzbaRec rec;
  ASSERT_TRUE(Areas->ReadRec(5, rec, true));
  rec.Atributy = UdrzbaBytesStream("\x07poškozeno");
  ASSERT_TRUE(Areas->WriteRec(rec, false, false));
  TTestBrw again;
  InList(again, 5, [](TTestBrw& b) { b.AtributyBtnClick(b.AtributyV1()); });
  EXPECT_EQ(opened, 0);
  ASSERT_EQ(again.Said.size(), 1u);
  EXPECT_EQ(again.Said[0].rfind("error Atributy oblasti údržby 5 nelze načíst", 0), 0u) << again.Said[0];
  ASSERT_TRUE(Areas->ReadRec(5, rec, true));
  EXPECT_EQ(UdrzbaStreamBytes(rec.Atributy), "\x07poškozeno");
  EXPECT_TRUE(Tools->Locks->Taken.empty());
}

TEST_F(AreaList, DeletingAnAreaDeletesItsOperationsAndWhenWantedItsObjects) {
  TJivError e;
  const Ref<IUdrzbaOpFile> ops =
      TUdrzbaOpFile::Open(TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize},
                          "Udrzba", "", e);
  ASSERT_TRUE(ops) << JivErrorText(e);
  for (std::int32_t area : {3, 5}) {
    TUdrzbaOpRec op;
    op.Id = area;
    op.Order = 1;
    op.IdPrice.Level = 30;
    ASSERT_TRUE(ops->AddRec(op));
  }
  ops->Close();
  const std::set<TKey> others = {{3, 210, 3, 1}, {3, 30, 5, 2}, {1, 200, 5, 3}};
  for (const auto& [kind, level, specif, number] : others) Put(kind, level, specif, number);
  for (const TKey& k : std::vector<TKey>{{3, 210, 5, 4}, {3, 210, 5, -6}, {1, 210, 5, 7}})
    Put(std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k));

  const struct {
    bool Objects;
    std::set<std::int32_t> Held;  // locked by another user
    std::int32_t Refused;         // the layer's deletion refused
    std::set<TKey> Left;
    std::string Warning;
  } cases[] = {
      {false, {}, 0, {{3, 210, 5, 4}, {3, 210, 5, -6}, {1, 210, 5, 7}}, ""},
      {true, {4}, 7, {{3, 210, 5, 4}, {1, 210, 5, 7}},
       "warning Tyto objekty oblasti údržby nebyly vymazány:\r" + GrfIdtText(TGrfIdt::Make(3, 210, 5, 4)) +
           " zamkl uživatel NOVAK\r" + GrfIdtText(TGrfIdt::Make(1, 210, 5, 7))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Objects ? "with its objects" : "without its objects");
    TUdrzbaRec rec;
    rec.Id = 5;
    rec.Nazev = "Oblast 5";
    rec.Firm = 1;
    ASSERT_TRUE(Areas->WriteRec(rec, false, false));
    Tools->Locks->Held = c.Held;
    Refuse = c.Refused;
    Deleted.clear();
    Redrawn = 0;
    ForgetArchive();
    TTestBrw brw;
    brw.Answers = {true, c.Objects};
    InList(brw, 5, [](TTestBrw& b) { b.DeleteBtnClick(); });
    std::vector<std::string> said = {"question Vymazat záznam oblasti údržby 5?",
                                     "question Požadujete vymazat i grafické objekty dané oblasti údržby ?"};
    if (!c.Warning.empty()) said.push_back(c.Warning);
    EXPECT_EQ(brw.Said, said);
    EXPECT_FALSE(Areas->ExistId(5));
    EXPECT_TRUE(Areas->ExistId(3));
    std::set<TKey> expected = others;
    expected.insert(c.Left.begin(), c.Left.end());
    EXPECT_EQ(Stored(), expected);
    const Ref<IUdrzbaOpFile> left =
        TUdrzbaOpFile::Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}, "Udrzba", "", e);
    ASSERT_TRUE(left);
    EXPECT_FALSE(left->ExistId(5, 1));
    EXPECT_TRUE(left->ExistId(3, 1));
    left->Close();
    std::vector<std::string> steps = {"vymazání z databáze oblastí údržby"};
    if (c.Objects) {
      // Every object of the area was asked for, the one locked elsewhere refused; the layer was
      // asked to delete the others in one step, and the selection drawn again.
      steps.push_back("smazání objektů oblasti údržby");
      EXPECT_EQ(Deleted, (std::vector<std::string>{GrfIdtText(TGrfIdt::Make(1, 210, 5, 7)),
                                                   GrfIdtText(TGrfIdt::Make(3, 210, 5, -6))}));
      EXPECT_EQ(Redrawn, 1);
    } else {
      EXPECT_TRUE(Deleted.empty());
      EXPECT_EQ(Redrawn, 0);
    }
    EXPECT_EQ(Archive->Steps, steps);
    EXPECT_TRUE(Tools->Locks->Taken.empty()) << "the objects' locks are given back";
  }
}

}  // namespace korvi::udrzbatest::arealist
