#pragma once
// The style files' world of the dialogs' tests: two clients of one in-process server, each with
// its own database manager, user, registry, lock manager and graphic-object cache, the
// application interface registering one style theme with one style, and the files as stored.

#include <gtest/gtest.h>

#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "objects/T_ObjLine.h"
#include "objects/dialogs/Dlg_ObjStyles.h"
#include "objects/dialogs/tests/DialogTestKit.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "ui/R_Msg.h"

namespace korvi::stylekit {

// The theme the tests' styles belong to; the application registers it.
constexpr std::int32_t Theme = 4;

class TLockTools : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLockMgr> Locks = MakeRef<TLockMgr>();
};

class TStyleRegistry : public layertest::TLayerTestRegistry {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<dlgkit::TLayerMgrDouble> LayerMgr = MakeRef<dlgkit::TLayerMgrDouble>();
  Ref<TGrfCache> GrfCache = MakeRef<TGrfCache>();
};

struct TClient {
  Ref<TjivManager> Mgr;
  Ref<tablestest::TTestSysAdmin> Admin = MakeRef<tablestest::TTestSysAdmin>();
  Ref<tablestest::TTestArchive> Archive = MakeRef<tablestest::TTestArchive>();
  Ref<TStyleRegistry> Reg = MakeRef<TStyleRegistry>();
  Ref<TLockTools> Tools = MakeRef<TLockTools>();

  void Start(const Ref<TjivManager>& Manager, const Ref<IAsc>& Asc, std::uint32_t User) {
    Mgr = Manager;
    Admin->User = User;
    Admin->RightsMgr->AllowAll = false;
    Admin->RightsMgr->Granted[StylesSaveToDefaultRight] = true;
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(Admin);
    Reg->SetArchive(Archive);
    Reg->SetDbTools(Tools);
    Reg->Cache = Reg->GrfCache;
    auto app = MakeRef<TGrfAppInterface>(nullptr);
    app->RegisterStyleTheme(Theme, "Léto");
    app->RegisterStyle(Theme, "registrovany", "Registrovaný", 2);
    Reg->LayerMgr->Layer->AppIntf = app;
    SetMapInterface(Reg);
    Reg->GrfCache->Activate();
    Tools->Locks->Activate();
  }
  void Stop() {
    SetMapInterface(Reg);
    Tools->Locks->Deactivate();
    Reg->GrfCache->Deactivate();
    SetMapInterface(nullptr);
  }
};

// A line sample with the pen width in points.
Ref<IGrfObject> LineOf(double Width) {
  auto l = MakeRef<TObjLine>();
  TLineDisplayRec d = l->DisplayRec();
  d.LineWidth = TMapSize{Width, muPoint};
  l->SetDisplayRec(d);
  return l;
}

double WidthOf(const Ref<IGrfObject>& O) {
  auto l = QueryInterface<IObjLineDisplay>(O);
  return l ? l->DisplayRec().LineWidth.Size : -1;
}

class TStyleFilesFixture : public tablestest::TablesFixture {
protected:
  TStyleFilesFixture() { Route = vizertest::kVizerRoutes[1]; }
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    MakeFiles();
    if (HasFatalFailure()) return;
    SetMapInterface(nullptr);
    A.Start(Mgr, Asc, 1);
    auto other = MakeRef<TjivManager>();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    Server.Fill(cfg);
    ASSERT_TRUE(other->SessionAdd(cfg));
    other->SetDefaultSession("eng");
    Ref<IjivSession> session = other->SessionOpen("eng");
    ASSERT_TRUE(session) << other->LastErrorStr();
    B.Start(other, Asc, 2);
    As(A);
  }
  void TearDown() override {
    B.Stop();
    A.Stop();
    SetSilentMode(false);
    SetMapInterface(Registry);
    TablesFixture::TearDown();
  }
  void As(TClient& Client) { SetMapInterface(Client.Reg); }
  // The style files before the clients start.
  virtual void MakeFiles() {}

  // The styles object of a file as it is stored now.
  Ref<INVStyles> Stored(const std::string& Table, std::int32_t Number) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", Table, "", false, e);
    auto s = MakeRef<tObjStyles>();
    if (!f || !f->ObjectRead(TGrfIdt::Make(132, 0, Theme, Number), s)) return nullptr;
    return s;
  }
  double StoredWidth(const std::string& Table, std::int32_t Number, const std::string& Name) {
    Ref<INVStyles> s = Stored(Table, Number);
    if (!s || !s->StyleExists(Name, 2)) return -1;
    return WidthOf(s->StyleFind(Name, 2).StyleObj);
  }

  TClient A, B;
};

}  // namespace korvi::stylekit
