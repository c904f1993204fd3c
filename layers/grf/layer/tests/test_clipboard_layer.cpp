// The clipboard of objects of the vector layer over Qt's clipboard (offscreen): what Copy puts
// there reads back to the same bytes for objects of every kind, with the marker only when a level
// permits pasting back; Cut deletes only what the clipboard holds and leaves a locked object; a
// paste places the objects in the transformation mode and writes them under new numbers as one
// archive step; damaged clipboard data is refused with the reader's error and nothing happens.
#include "layers/grf/layer/tests/LayerPlaceKit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "objects/R_GrfStream.h"
#include "objects/R_ObjFactory.h"

namespace korvi::placetest {
namespace {

class LayerClipboard : public LayerPlace {
protected:
  void SetUp() override {
    LayerPlace::SetUp();
    QGuiApplication::clipboard()->clear();
  }
  QByteArray ClipBytes(const std::string& Format) {
    const QMimeData* d = QGuiApplication::clipboard()->mimeData();
    return d ? d->data(QString::fromStdString(Format)) : QByteArray();
  }
  bool ClipHas(const std::string& Format) {
    const QMimeData* d = QGuiApplication::clipboard()->mimeData();
    return d && d->hasFormat(QString::fromStdString(Format));
  }
  // The clipboard's object list, read as a paste reads it.
  Ref<TMapObjects> ClipObjects() {
    auto list = MakeRef<TMapObjects>();
    std::string error;
    EXPECT_TRUE(list->PasteFromClipBoard(error)) << error;
    return list;
  }
  void PutClip(const QByteArray& Bytes) {
    auto* mime = new QMimeData;
    mime->setData(QString::fromStdString(TMapObjects::ClipFormat()), Bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
  }
};

TEST_F(LayerClipboard, CopiedObjectsOfEveryKindReadBackToTheSameBytesAndTheMarkerFollowsTheLevels) {
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Park", "", false, e);
    ASSERT_TRUE(f) << JivErrorText(e);
    for (int kind = 1; kind <= 9; ++kind) {
      Ref<IGrfObject> o = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(kind)));
      ASSERT_TRUE(o) << kind;
      o->SetLevel(1);
      o->SetNumber(10 + kind);
      EXPECT_TRUE(f->ObjectInsert(o, true)) << kind << ": " << f->FetchLastErrorStr();
    }
  }
  Layer->SelectFile()->Clear();
  for (int kind = 1; kind <= 9; ++kind) Layer->SelectFile()->Insert(TGrfIdt::Make(kind, 1, 0, 10 + kind), 1);
  Layer->SelectFile()->Insert(LineIdt(1), 1);
  Layer->WorkUpdate();
  // The application asks the layer's services whether there is anything to paste.
  Ref<IGrfAppEnv> env = Layer->NewAppEnv();
  EXPECT_FALSE(env->ClipboardHasGrfObjects());
  EXPECT_FALSE(env->ClipboardHasFormat(Layer->ClipFormat()));
  Layer->Copy();
  EXPECT_TRUE(env->ClipboardHasGrfObjects());
  EXPECT_TRUE(env->ClipboardHasFormat(Layer->ClipFormat()));
  EXPECT_TRUE(Lines.empty()) << Lines[0];
  const QByteArray bytes = ClipBytes(TMapObjects::ClipFormat());
  ASSERT_FALSE(bytes.isEmpty());
  Ref<TMapObjects> back = ClipObjects();
  ASSERT_EQ(back->Count(), 10);
  std::set<int> kinds;
  for (int i = 0; i < back->Count(); ++i) kinds.insert(back->GetObject(i)->Idt().Kind);
  EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Written again, the list read back gives the clipboard's bytes.
  std::vector<std::uint8_t> again;
  TGrfWriter w(again);
  ASSERT_TRUE(back->SaveToStreamData(w));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(again.data()), static_cast<qsizetype>(again.size())), bytes);
  // Level 1 permits pasting back into it: the marker is there, empty.
  EXPECT_TRUE(ClipHas(Layer->ClipFormat()));
  EXPECT_TRUE(ClipBytes(Layer->ClipFormat()).isEmpty());
  // A copy changes nothing of the file and is no archive step.
  EXPECT_EQ(Stored().size(), 12u);
  EXPECT_FALSE(Archive_->CanUndo());
  EXPECT_EQ(App->Log.front(), "begin 17");
  EXPECT_EQ(App->Log.back(), "end 17");

  App->Levels[1].PermitActions.reset(dbaAppPaste);
  Layer->Copy();
  EXPECT_TRUE(ClipHas(TMapObjects::ClipFormat()));
  EXPECT_FALSE(ClipHas(Layer->ClipFormat()));
  EXPECT_FALSE(env->ClipboardHasFormat(Layer->ClipFormat()));
}

TEST_F(LayerClipboard, CutTakesOnlyWhatItCanDeleteAndLeavesALockedObject) {
  ASSERT_TRUE(Tools->Locks->AcquirePermanent("DATA", "Park", LineIdt(2), "cizí", LockNeverExpires, 2));
  Select({1, 2});
  Layer->Cut();
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0], "ask: Tvorba/editace\\Vyjmutí vybraných objektů | Vyjmout vybrané objekty a přesunout je do schránky (2)?");
  EXPECT_EQ(Lines[1], "W: objekt 2 " + Tools->Locks->LastMsg());
  Ref<TMapObjects> clip = ClipObjects();
  ASSERT_EQ(clip->Count(), 1);
  EXPECT_TRUE(SameGrfIdt(clip->GetObject(0)->Idt(), LineIdt(1)));
  EXPECT_FALSE(StoredLine(1));
  EXPECT_TRUE(StoredLine(2));
  EXPECT_EQ(Layer->SelectFile()->Count(), 0);
  EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 16", "admin 16 1", "end 16"}));
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_EQ(Archive_->UndoCaption(), "vyjmout do schránky");
  ASSERT_TRUE(Archive_->Undo()) << Archive_->LastError();
  EXPECT_TRUE(StoredLine(1));

  // The application refuses the record of the only object: nothing is deleted, and the
  // clipboard does not keep it either.
  Lines.clear();
  App->Refused = {1};
  Select({1});
  Layer->Cut();
  EXPECT_TRUE(StoredLine(1));
  EXPECT_EQ(ClipObjects()->Count(), 0);
  EXPECT_EQ(Lines.back(), "W: objekt 1 nelze změnit");
}

TEST_F(LayerClipboard, APastePlacesTheObjectsAndWritesThemUnderNewNumbersAsOneArchiveStep) {
  Select({1, 2});
  Layer->Copy();
  App->Log.clear();
  Layer->AppPaste();
  Ref<TOmGrfTran> m = TranMode();
  ASSERT_TRUE(m) << (Lines.empty() ? "" : Lines[0]);
  EXPECT_EQ(m->GetTranMode(), tmDuplicate);
  EXPECT_EQ(m->GetAction(), dbaAppPaste);
  m->SetOrigin(TMapCoordF{m->GetOrigin().Y, m->GetOrigin().X + 40});
  Reg->Dispatcher->Accept();
  EXPECT_FALSE(TranMode());
  ASSERT_EQ(Stored().size(), 5u);
  for (int n : {4, 5}) {
    SCOPED_TRACE(n);
    Ref<IGrfLine> l = StoredLine(n);
    ASSERT_TRUE(l);
    EXPECT_NEAR(l->GetElementCoords(0)[0].X, X0 + 40, 0.002);
    for (const char* key : {"OldSpecif", "OldNumber", "OldLevel", "Documents"}) EXPECT_EQ(l->GetAppData(key), "") << key;
    EXPECT_TRUE(Layer->SelectFile()->Exists(LineIdt(n)));
  }
  EXPECT_EQ(App->Log, (std::vector<std::string>{"begin 18", "admin 18 4 OldSpecif=0 OldNumber=1",
                                                "admin 18 5 OldSpecif=0 OldNumber=2", "end 18"}));
  ASSERT_TRUE(Archive_->CanUndo());
  EXPECT_EQ(Archive_->UndoCaption(), "vložit ze schránky");

  // Into the active level that takes only points, the lines are refused one by one and no
  // placement starts; a cancelled placement writes nothing.
  Lines.clear();
  App->Levels[1].Kinds = 1u << 1;
  Layer->GrfPaste();
  EXPECT_FALSE(TranMode());
  EXPECT_EQ(Lines, (std::vector<std::string>{"W: Do aktivní vrstvy není povoleno vložit druh Linie",
                                             "W: Do aktivní vrstvy není povoleno vložit druh Linie"}));
  App->Levels[1].Kinds = 0xFFFE;
  Layer->GrfPaste();
  ASSERT_TRUE(TranMode());
  EXPECT_TRUE(Reg->Dispatcher->ModeDeactivate(omGrfTran));
  EXPECT_EQ(Stored().size(), 5u);
  EXPECT_FALSE(Layer->TranObjs());
}

TEST_F(LayerClipboard, DamagedClipboardDataIsRefusedWithTheReadersErrorAndNothingStarts) {
  // A valid list of one line, from which the damaged cases are made.
  Select({1});
  Layer->Copy();
  const QByteArray good = ClipBytes(TMapObjects::ClipFormat());
  ASSERT_GT(good.size(), 8);
  struct TCase {
    const char* Name;
    QByteArray Bytes;
  };
  QByteArray huge = good;
  huge[0] = '\xff';
  huge[1] = '\xff';
  QByteArray badKind = good;
  badKind[4] = '\x7f';
  const TCase cases[] = {
      {"cut short", good.left(good.size() - 3)},
      {"count beyond the data", huge},
      {"unknown kind", badKind},
      {"only a count", QByteArray("\x02\x00\x00\x00", 4)},
      {"less than a count", QByteArray("\x01", 1)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Lines.clear();
    PutClip(c.Bytes);
    Layer->AppPaste();
    EXPECT_FALSE(TranMode());
    ASSERT_EQ(Lines.size(), 1u);
    // The box says what the object model's reader says of the same bytes.
    std::string expected;
    TGrfReader r(reinterpret_cast<const std::uint8_t*>(c.Bytes.constData()), static_cast<std::size_t>(c.Bytes.size()));
    EXPECT_FALSE(MakeRef<TMapObjects>()->LoadFromStreamData(r, expected));
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Lines[0], "box: " + expected);
    EXPECT_EQ(Stored().size(), 3u);
    EXPECT_FALSE(Layer->TranObjs());
  }
  // A clipboard without objects of this system pastes nothing and says nothing.
  Lines.clear();
  QGuiApplication::clipboard()->setText("jen text");
  Layer->AppPaste();
  EXPECT_FALSE(TranMode());
  EXPECT_TRUE(Lines.empty()) << Lines[0];
}

}  // namespace
}  // namespace korvi::placetest
