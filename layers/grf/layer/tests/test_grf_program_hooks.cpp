// What the vector layer gives the program's other parts: the count of map objects on the
// clipboard, and the link tables of one attached file opened by the table of attached files.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "dbaccess/tests/QtTestEnv.h"
#include "layers/grf/admin/R_GrfAdminHooks.h"
#include "layers/grf/codes/F_ObjLinkTable.h"
#include "layers/grf/codes/S_ObjLinkTableEdit.h"
#include "layers/grf/layer/R_GrfProgramHooks.h"
#include "layers/grf/layer/tests/WorkObjectsKit.h"
#include "objects/R_ObjFactory.h"
#include "objects/T_MapObject.h"

namespace korvi {
namespace {

TEST(GrfProgramHooks, TheClipboardCountIsTheMapObjectsThatReadBackFromIt) {
  qttest::EnsureApp();
  RegisterNVObjectClasses();
  InstallGrfObjectFactory();
  QClipboard* board = QGuiApplication::clipboard();
  board->clear();
  EXPECT_EQ(ClipboardObjectCount(), 0) << "an empty clipboard";
  auto list = MakeRef<TMapObjects>();
  for (int i = 0; i < 3; ++i) {
    Ref<TObjPoint> p(new TObjPoint());
    p->SetLevel(1);
    p->SetNumber(10 + i);
    p->SetOrigin(TMapCoordF{700000.0 + i, 1000000});
    list->Add(Ref<IMapObject>(p));
  }
  ASSERT_TRUE(list->CopyToClipBoard());
  EXPECT_EQ(ClipboardObjectCount(), 3);
  board->setText(QStringLiteral("tři body"));
  EXPECT_EQ(ClipboardObjectCount(), 0) << "text is no object";
  // The format with bytes that are no list: nothing that reads back.
  auto* mime = new QMimeData;
  mime->setData(QString::fromStdString(TMapObjects::ClipFormat()), QByteArray("\x05\x00\x00\x00\x01", 5));
  board->setMimeData(mime);
  EXPECT_EQ(ClipboardObjectCount(), 0) << "a damaged list";
  board->clear();
}

class GrfProgramLinkTables : public workobjectstest::TWorkObjectsFixture {
protected:
  void SetUp() override {
    qttest::EnsureApp();
    TWorkObjectsFixture::SetUp();
  }
  void TearDown() override {
    TfrmObjLinkTable::RunHook() = nullptr;
    TWorkObjectsFixture::TearDown();
  }
  // An empty link table of that kind in the file (a missing one is offered to be made first).
  void StoreEmpty(TLinkFrmType Type) {
    Ref<INVLinkTable> t = QueryInterface<INVLinkTable>(CreateMapObjectByKind(LinkTypeKind(Type)));
    ASSERT_TRUE(t);
    t->SetIdt(LinkTableIdt(Type));
    t->SetLayerType(ltGrf);
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f && f->ObjectWrite(Ref<IMapObject>(t), true)) << JivErrorText(e);
  }
  Ref<INVLinkTable> Stored(TLinkFrmType Type) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    return QueryInterface<INVLinkTable>(f ? f->ObjectRead(LinkTableIdt(Type)) : nullptr);
  }
};

TEST_F(GrfProgramLinkTables, TheAttachedFilesEditorsOpenTheFilesLinkTableOfTheirKind) {
  TGrfAdminHooks hooks;
  SetGrfLinkTableEditors(hooks);
  struct TCase {
    const char* Editor;
    TLinkFrmType Type;
    const char* Title;
  };
  for (const TCase c : {TCase{"DefLinkMnu", linDef, "Tabulka definičních souborů – Park"},
                        TCase{"ExternalDbMnu", linDb, "Tabulka externích databází – Park"}}) {
    SCOPED_TRACE(c.Editor);
    StoreEmpty(c.Type);
    ASSERT_TRUE(hooks.Editors.count(c.Editor));
    std::string title;
    int kind = -1;
    TfrmObjLinkTable::RunHook() = [&](TfrmObjLinkTable& D) {
      title = D.windowTitle().toStdString();
      kind = D.LinkType();
      D.Work()->LinkAdd("Keře", TJivFullName::Make("DATA", "Kere", ""));
      D.done(mrOk);
    };
    EXPECT_TRUE(hooks.Editors[c.Editor](TJivFullName::Make("DATA", "Park", "")));
    EXPECT_EQ(title, c.Title);
    EXPECT_EQ(kind, c.Type);
    // Confirmed, the link is the file's, and the table's lock is free again.
    Ref<INVLinkTable> stored = Stored(c.Type);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->LinkCount(), 1);
    EXPECT_EQ(stored->GetLinkName(0), "Keře");
    EXPECT_EQ(stored->GetLinkTableName(0), "Kere");
    EXPECT_TRUE(Tools->Locks->Unlocked("DATA", "Park", LinkTableIdt(c.Type), false));
  }
}

}  // namespace
}  // namespace korvi
