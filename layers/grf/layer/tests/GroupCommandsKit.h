#pragma once
// The vector layer on the embedded engine over a park of three lines, an area and a group of two
// lines, with the real dispatcher, lock manager and change archive, one active map window with a
// projection, and an application that refuses, fails, throws or interrupts where it is told to:
// the fixture of grouping, ungrouping, conversion, reduction and the offset copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/M_Archive.h"
#include "layers/grf/layer/tests/WorkObjectsKit.h"
#include "objects/T_ObjArea.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "ui/R_Progress.h"

namespace korvi::grouptest {

using workobjectstest::X0;
using workobjectstest::Y0;

// The application: every kind permitted on level 1, and the refusals, failures, exceptions and
// interruptions a test asks for by object number (0: the group or object being made).
class TGroupApp : public TGrfAppInterface {
public:
  using TGrfAppInterface::TGrfAppInterface;
  TGrfAppLevelRec GetLevel(std::uint16_t Level) override {
    TGrfAppLevelRec r;
    r.Number = Level;
    r.Kinds = Level == 1 ? LevelKinds : 0;
    r.PermitActions.set();
    r.StreetLap = StreetLap;
    return r;
  }
  bool GetLevelExists(std::uint16_t Level) override { return Level == 1; }
  bool PrepareAction(TDBAction, std::string& Why) override {
    Why = PrepareRefusal;
    return PrepareRefusal.empty();
  }
  bool AcceptObject(TDBAction, const Ref<IGrfObject>& Obj, std::string& Why) override {
    Why = "objekt " + std::to_string(Obj->Number()) + " nelze použít";
    return NotAccepted.count(Obj->Number()) == 0;
  }
  bool AcceptChanges(TDBAction, const Ref<IGrfObject>&, std::string&) override { return true; }
  bool MakeNewIdt(TDBAction Action, const Ref<IGrfObject>& Obj, std::string& Why) override {
    if (CollideWith != 0 && Obj->Kind() == CollideKind) {
      // Another object already holds the number: the write of this one fails.
      Obj->SetNumber(CollideWith);
      return true;
    }
    return TGrfAppInterface::MakeNewIdt(Action, Obj, Why);
  }
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string& Why) override {
    const int n = Obj->Number();
    Log.push_back("admin " + std::to_string(Action) + " " + std::to_string(n));
    ++Admins;
    if (InterruptAfter > 0 && Admins == InterruptAfter) ProgressInterrupt();
    if (ThrowAfter > 0 && Admins == ThrowAfter) throw Exception("porucha aplikace");
    Why = "záznam " + std::to_string(n) + " nelze změnit";
    return RefuseAdminAfter == 0 ? Refused.count(n) == 0 : Admins < RefuseAdminAfter;
  }
  void BeginAction(TDBAction A) override { Log.push_back("begin " + std::to_string(A)); }
  void EndAction(TDBAction A) override { Log.push_back("end " + std::to_string(A)); }
  std::string ObjectName(const Ref<IMapObject>& Obj) override { return "objekt " + std::to_string(Obj->Number()); }
  void Reset() {
    PrepareRefusal.clear();
    NotAccepted.clear();
    Refused.clear();
    Log.clear();
    CollideWith = 0;
    InterruptAfter = ThrowAfter = RefuseAdminAfter = Admins = 0;
    LevelKinds = 0xFFFE;
    StreetLap = rlNone;
  }
  std::string PrepareRefusal;
  std::set<int> NotAccepted, Refused;
  std::vector<std::string> Log;
  int CollideWith = 0;
  std::uint8_t CollideKind = 2;
  // The DbAdmin call (counted from 1) that interrupts, throws, or from which on all are refused.
  int InterruptAfter = 0, ThrowAfter = 0, RefuseAdminAfter = 0, Admins = 0;
  TDroKinds LevelKinds = 0xFFFE;
  TGrfAppStreetLapMode StreetLap = rlNone;
};

inline TGrfIdt LineIdt(int N) { return TGrfIdt::Make(2, 1, 0, N); }
inline TGrfIdt AreaIdt(int N) { return TGrfIdt::Make(3, 1, 0, N); }
inline TGrfIdt GroupIdt(int N) { return TGrfIdt::Make(8, 1, 0, N); }

inline Ref<TObjLine> MakeLine(int N, const TDynCoordFArray& Points) {
  auto l = MakeRef<TObjLine>();
  l->SetLevel(1);
  l->SetNumber(N);
  l->SetElementCount(1);
  l->SetElementCoords(0, Points);
  return l;
}

// Each line starts at a place of its own: the starts tell the original objects wherever they are.
inline TDynCoordFArray LinePoints(int N) {
  return {TMapCoordF{Y0 + 10.0 * N, X0}, TMapCoordF{Y0 + 10.0 * N + 5, X0 + 5}, TMapCoordF{Y0 + 10.0 * N + 2, X0 + 9}};
}

inline TDynCoordFArray AreaRing() {
  return {TMapCoordF{Y0 + 100, X0}, TMapCoordF{Y0 + 130, X0}, TMapCoordF{Y0 + 130, X0 + 20}, TMapCoordF{Y0 + 100, X0 + 20}};
}

class GroupCommands : public workobjectstest::TWorkObjectsFixture {
public:
  void SetUp() override {
    TWorkObjectsFixture::SetUp();
    if (HasFatalFailure()) return;
    ResetPark();
    if (HasFatalFailure()) return;
    Archive_ = MakeRef<TArchiveMgr>();
    Reg->SetArchive(Archive_);
    Archive_->Activate();
    GApp = MakeRef<TGroupApp>(Layer->NewAppEnv());
    Layer->SetApp(GApp);
    Layer->GrfCfg()->GetFileCfg(0)->SetActiveLevel(1);
    Layer->Question = [this](const std::string& Text) {
      Lines.push_back("ask: " + Text);
      return Answer;
    };
    Layer->Confirm = [](const std::string&, const std::string&) { return true; };
    Layer->MapConfirm = [this](const std::string& Key, const std::string& Text, bool) {
      Lines.push_back("confirm: " + Key + " | " + Text);
      return Text.find("Zachovat") != std::string::npos ? KeepGroups : Answer;
    };
    Layer->RunQuestion = [this](const std::string& Key, const std::string& Text) {
      Lines.push_back("question: " + Key + " | " + Text);
      return KeepGroups;
    };
    Original = Leaves();
    ASSERT_EQ(Original.size(), 6u);
  }
  void TearDown() override {
    ProgressStop();
    while (ProgressDepth() > 0) ProgressDone();
    Archive_->Deactivate();
    Reg->SetArchive(nullptr);
    TWorkObjectsFixture::TearDown();
  }
  // The park of the commands: lines 1 to 3, area 4 and group 5 of the lines 51 and 52, nothing
  // else drawable (the fixture's three trees are taken away).
  void ResetPark() {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f) << JivErrorText(e);
    std::vector<TGrfIdt> old;
    f->ReadObjects(pmNone, "", TGrfReadProc([&](const Ref<IGrfObject>& O) {
      if (O->Kind() >= 1 && O->Kind() <= 9) old.push_back(O->Idt());
    }));
    for (const TGrfIdt& i : old) ASSERT_TRUE(f->ObjectDelete(i));
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(f->ObjectInsert(MakeLine(n, LinePoints(n)), true));
    auto a = MakeRef<tObjArea>();
    a->SetLevel(1);
    a->SetNumber(4);
    a->SetElementCount(1);
    a->SetElementCoords(0, AreaRing());
    ASSERT_TRUE(f->ObjectInsert(a, true));
    auto g = MakeRef<tObjGroup>();
    g->SetLevel(1);
    g->SetNumber(5);
    g->ObjectAdd(MakeLine(51, LinePoints(51)));
    g->ObjectAdd(MakeLine(52, LinePoints(52)));
    ASSERT_TRUE(f->ObjectInsert(g, true));
    f->Close();
    if (Layer) SelectIdts({});
  }
  // Selects the objects by their identities.
  void SelectIdts(std::initializer_list<TGrfIdt> Idts) {
    Ref<ISelectFile> s = Layer->SelectFile();
    s->Clear();
    for (const TGrfIdt& i : Idts) s->Insert(i, 1);
    Layer->WorkUpdate();
  }
  // Every drawable object of the file as another reader finds it now.
  std::vector<Ref<IGrfObject>> All() {
    std::vector<Ref<IGrfObject>> out;
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    EXPECT_TRUE(f) << JivErrorText(e);
    if (!f) return out;
    f->ReadObjects(pmNone, "", TGrfReadProc([&](const Ref<IGrfObject>& O) {
      if (O->Kind() >= 1 && O->Kind() <= 9) out.push_back(O->DuplicateGrf());
    }));
    f->Close();
    return out;
  }
  static void CollectLeaves(const Ref<IGrfObject>& O, std::multiset<std::string>& Out) {
    if (Ref<IGrfGroup> g = QueryInterface<IGrfGroup>(O)) {
      for (const Ref<IGrfObject>& m : g->Members())
        if (m) CollectLeaves(m, Out);
      return;
    }
    const TLines c = O->BasicContour();
    const TMapCoordF p = c.empty() || c[0].empty() ? O->Origin() : c[0][0];
    Out.insert(std::to_string(O->Kind()) + "@" + std::to_string(std::lround((p.Y - Y0) * 1000)) + "," +
               std::to_string(std::lround((p.X - X0) * 1000)));
  }
  // The plain objects of the file wherever they lie (alone or in groups), by kind and first
  // vertex: none of the originals may be lost or doubled by a command.
  std::multiset<std::string> Leaves() {
    std::multiset<std::string> out;
    for (const Ref<IGrfObject>& o : All()) CollectLeaves(o, out);
    return out;
  }
  // Every identity of the file is free of locks.
  std::vector<std::string> LockedObjects() {
    std::vector<std::string> out;
    for (const Ref<IGrfObject>& o : All()) {
      TLockRec r{};
      const TLockType t = Tools->Locks->Info("DATA", "Park", o->Idt(), r);
      r.TableName.Clear();
      r.Description.Clear();
      if (t != ltUnlocked) out.push_back(GrfIdtText(o->Idt()));
    }
    return out;
  }
  Ref<IGrfObject> Read(const TGrfIdt& I) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    return f ? f->ObjectReadGrf(I) : nullptr;
  }
  int CountKind(int Kind) {
    int n = 0;
    for (const Ref<IGrfObject>& o : All()) n += o->Kind() == Kind;
    return n;
  }

  Ref<TArchiveMgr> Archive_;
  Ref<TGroupApp> GApp;
  std::multiset<std::string> Original;
  bool Answer = true;
  bool KeepGroups = true;
};

// The output of geosop for the operation, trimmed; empty when the tool is missing.
inline std::string GroupGeosop(const std::string& Args) {
  if (std::system("command -v geosop > /dev/null 2>&1") != 0) return {};
  std::string out;
  if (FILE* p = ::popen(("geosop " + Args + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

inline std::string GroupCoords(const TDynCoordFArray& L, bool Close) {
  std::string s;
  char buf[64];
  for (std::size_t i = 0; i < L.size() + (Close ? 1 : 0); ++i) {
    const TMapCoordF& p = L[i % L.size()];
    std::snprintf(buf, sizeof buf, "%s%.4f %.4f", i ? "," : "", p.X - X0, p.Y - Y0);
    s += buf;
  }
  return s;
}
inline std::string GroupLineWkt(const TDynCoordFArray& L) { return "LINESTRING(" + GroupCoords(L, false) + ")"; }
inline std::string GroupPolygonWkt(const TLines& Rings) {
  std::string s = "POLYGON(";
  for (std::size_t r = 0; r < Rings.size(); ++r) s += (r ? ",(" : "(") + GroupCoords(Rings[r], true) + ")";
  return s + ")";
}

}  // namespace korvi::grouptest
