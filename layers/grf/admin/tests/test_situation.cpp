// Situation drawings over the vector layer on the embedded engine: the cut-out table's records
// and archive, the default scale, the picture (a 2244 × 2835 JPEG of quality about 50 as
// ImageMagick's identify reads it), the framing stored only when it changes, one picture per
// object and caption, older pictures removed only after the new one is stored, and the run over
// several objects.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "layers/grf/admin/Ed_FastDelete.h"
#include "layers/grf/admin/R_Situation.h"
#include "layers/grf/admin/S_CutOutFile.h"
#include "layers/grf/layer/tests/WorkObjectsKit.h"
#include "objects/R_GrfAttr.h"
#include "rtl/Stream.h"
#include "ui/tests/UiTestUtils.h"

namespace korvi {
namespace {

using workobjectstest::X0;
using workobjectstest::Y0;

// --- the cut-out table ---

class CutOutFile : public tablestest::TablesFixture {};

TEST_F(CutOutFile, ReadWriteDeleteAndTheirArchive) {
  TJivError e;
  Ref<ICutOutFile> f = TCutOutFile::Open("DATA", "Park_Cut", e);
  ASSERT_TRUE(f) << JivErrorText(e);
  const TGrfIdt idt = TGrfIdt::Make(1, 7, -2, 40000);

  // No record: false, and the empty record that carries the identity.
  TCutOutRec r;
  r.Scale = 5;
  r.Move = TMapCoordF{1, 2};
  EXPECT_FALSE(f->Read(idt, r));
  EXPECT_EQ(r.Idt, idt);
  EXPECT_EQ(r.Scale, 0);
  EXPECT_EQ(r.Move.Y, 0);
  EXPECT_EQ(r.History.CreationUser, 0u);

  TCutOutRec w;
  w.Idt = idt;
  w.Move = TMapCoordF{-12.5, 3.25};
  w.Scale = 3157.894736842105;
  w.Rotation = -0.5;
  w.History = THistoryRec{46000.25, 2, 46001.75, 4000000000u};
  ASSERT_TRUE(f->Write(w));
  // The second write of the key changes the record in place.
  w.Scale = 1000;
  w.History.UpdateUser = 3;
  ASSERT_TRUE(f->Write(w));
  EXPECT_EQ(f->RecordCount(), 1u);
  TCutOutRec back;
  ASSERT_TRUE(f->Read(idt, back));
  EXPECT_EQ(back.Move.Y, -12.5);
  EXPECT_EQ(back.Move.X, 3.25);
  EXPECT_EQ(back.Scale, 1000);
  EXPECT_EQ(back.Rotation, -0.5);
  EXPECT_NEAR(back.History.CreationTime, 46000.25, 1e-8);
  EXPECT_EQ(back.History.CreationUser, 2u);
  EXPECT_NEAR(back.History.UpdateTime, 46001.75, 1e-8);
  EXPECT_EQ(back.History.UpdateUser, 3u);
  // An addition has no old record, a change both.
  ASSERT_EQ(Archive->Entries.size(), 2u);
  EXPECT_FALSE(Archive->Entries[0].HasOld);
  EXPECT_TRUE(Archive->Entries[0].HasNew);
  EXPECT_TRUE(Archive->Entries[1].HasOld && Archive->Entries[1].HasNew);
  EXPECT_EQ(Archive->Entries[1].Idt, idt);

  // Deleting an identity without a record archives nothing.
  EXPECT_FALSE(f->Delete(TGrfIdt::Make(1, 7, -2, 40001)));
  EXPECT_EQ(Archive->Entries.size(), 2u);
  EXPECT_TRUE(f->Delete(idt));
  ASSERT_EQ(Archive->Entries.size(), 3u);
  EXPECT_TRUE(Archive->Entries[2].HasOld);
  EXPECT_FALSE(Archive->Entries[2].HasNew);
  EXPECT_FALSE(f->Read(idt, back));
}

TEST_F(CutOutFile, TableInMemoryIsNotArchivedAndTheStoredTableKeepsItsIdentification) {
  Ref<ICutOutFile> mem = TCutOutFile::Attach("DATA", "<Cut>", true);
  ASSERT_TRUE(mem);
  TCutOutRec w;
  w.Idt = TGrfIdt::Make(2, 1, 0, 1);
  w.Scale = 500;
  ASSERT_TRUE(mem->Write(w));
  ASSERT_TRUE(mem->Delete(w.Idt));
  EXPECT_TRUE(Archive->Entries.empty());

  TJivError e;
  Ref<ICutOutFile> f = TCutOutFile::Open("DATA", "Sady_Cut", e);
  ASSERT_TRUE(f) << JivErrorText(e);
  const TjivTableInfo info = f->FetchTableInfo();
  EXPECT_EQ(info.FileType, ftCutOut);
  EXPECT_EQ(info.Version, CutOutVersion);
  EXPECT_EQ(info.RecordSize, CutOutRecordSize);
  EXPECT_EQ(info.Owner, Asc->Owner);
  EXPECT_EQ(info.AppName, Asc->Name);
}

TEST(CutOutFileAlone, WithoutTheRegistryNothingOpens) {
  TJivError e;
  EXPECT_FALSE(TCutOutFile::Open("DATA", "Park_Cut", e));
  EXPECT_EQ(e.Number, jivNotImplemented);
  EXPECT_FALSE(TCutOutFile::Attach("DATA", "Park_Cut", true));
}

// --- the default framing ---

TEST(SituationScale, DefaultScaleOfRectangles) {
  struct Case {
    double DY, DX, Scale;
  } cases[] = {
      {10, 10, 1000},                      // 1.5 × 52.6 lies below the smallest scale
      {400, 100, 1.5 * 400 / 0.19},        // Y over the page width
      {100, 400, 1.5 * 400 / 0.24},        // X over the page height
      {0, 0, 1000},                        // a point
      {126.66, 0, 1000},                   // just below 1000
  };
  for (const Case& c : cases) {
    const TMapRectF r{TMapCoordF{Y0, X0}, TMapCoordF{Y0 + c.DY, X0 + c.DX}, 0};
    EXPECT_NEAR(SituationDefaultScale(r), c.Scale, 1e-6) << c.DY << " × " << c.DX;
  }
  EXPECT_NEAR(SituationDefaultScale(TMapRectF{{Y0, X0}, {Y0 + 400, X0 + 100}, 0}), 3157.894736842, 1e-6);
}

// --- the drawings on the layer ---

class TViewLayers : public virtual IViewLayerMgr, public virtual TInterfacedObject {
public:
  Ref<IViewLayer> GetLayer(TLayerType Type) override { return Type == ltGrf ? Ref<IViewLayer>(Layer) : nullptr; }
  std::vector<TLayerType> GetDrawOrder(int) override {
    ++Orders;
    return {ltGrf};
  }
  std::uint32_t ValidActiveLayers() override { return 1u << ltGrf; }
  Ref<IViewDisplaySettings> DisplaySettings() override { return nullptr; }
  bool GrfIsActiveFile() override { return true; }
  int GrfSelectionCount() override { return 0; }
  void GrfDrawSelect(int, const Ref<IMapCanvas>&) override {}
  Ref<IViewObject> GrfReadObject(const std::string&, std::string& Error) override {
    Error = "?";
    return nullptr;
  }
  Ref<TLayerGRF> Layer;
  int Orders = 0;
};

// The paint manager's highlight of selected objects, as the program's default.
class TPaint : public virtual IPaintMgr, public virtual TInterfacedObject {
public:
  THighLightedCfg DisplaySelected() override {
    THighLightedCfg c;
    c.Use = true;
    return c;
  }
  THighLightedCfg DisplayIdent() override { return {}; }
  THighLightedCfg DisplayLocalization() override { return {}; }
};

class TSituationRegistry : public workobjectstest::TRegistry {
public:
  Ref<IViewLayerMgr> ViewLayers() override { return Views; }
  Ref<TViewLayers> Views = MakeRef<TViewLayers>();
};

struct TDoc {
  std::int32_t Id;
  std::string Caption, Topic;
  std::uint32_t Crc;
  std::int64_t Size;
};

class Situations : public workobjectstest::TWorkObjectsFixture {
protected:
  void SetUp() override {
    TWorkObjectsFixture::SetUp();
    // The fixture's registry with the map view's layers: the picture draws the vector layer.
    Ref<TSituationRegistry> r = MakeRef<TSituationRegistry>();
    r->SetJIV(Mgr);
    r->SetASC(Asc);
    r->SetSysAdmin(SysAdmin);
    r->SetArchive(Archive);
    r->SetDbTools(Tools);
    r->SetCfg(Reg->Cfg());
    r->LayerMgr = Reg->LayerMgr;
    r->GrfCache = Reg->GrfCache;
    r->Cache = Reg->GrfCache;
    r->Dispatcher = Reg->Dispatcher;
    r->Gui = Reg->Gui;
    r->Views->Layer = Layer;
    r->ObjPaint = MakeRef<TPaint>();
    Views = r->Views;
    Reg = r;
    SetMapInterface(Reg);
    GrfAdminHooks().Layer = [this] { return Ref<ILayerGrfApp>(Layer); };
    SituationHooks() = TSituationHooks{};
    SituationHooks().CutOutMode = [this](const Ref<IGrfObject>& Obj, const TSituationView& Default,
                                         const TSituationView& View, TSituationDone Done) {
      Framed.push_back(Obj);
      Defaults.push_back(Default);
      Shown.push_back(View);
      Pending = std::move(Done);
      return true;
    };
    SituationHooks().ProgressLine = [this](TAniDialogType Kind, const std::string& Text) {
      Lines.push_back((Kind == dtERR ? "E: " : Kind == dtWRN ? "W: " : "I: ") + Text);
    };
    SituationHooks().Question = [this](const std::string& Text) {
      Questions.push_back(Text);
      return true;
    };
    Reg->Gui->Windows.Win->Projection->SetProjection(96, TMapCoordF{Y0 + 20, X0}, 500, 0.25f);
  }
  void TearDown() override {
    SituationHooks() = TSituationHooks{};
    GrfAdminHooks().Layer = nullptr;
    Pending = nullptr;
    TWorkObjectsFixture::TearDown();
  }
  // The pictures the object links, with their topics, in the file's store.
  std::vector<TDoc> Docs(int N) {
    std::vector<TDoc> out;
    TJivError e;
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open(Mgr->DefaultSession(), "DATA", "Park_Doc", "", true, e);
    Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open(Mgr->DefaultSession(), "DATA", "Park_Doc", "", true, e);
    EXPECT_TRUE(links && site);
    if (!links || !site) return out;
    for (const TDocumentLinkRec& l : links->ReadLinks(workobjectstest::Idt(N))) {
      TDocumentSiteRec h;
      if (!site->ReadHead(l.Doc.Id, h)) continue;
      out.push_back({h.DocId, h.Caption, site->ReadTopic(h.Topic, "?"), h.Crc, h.Size});
    }
    return out;
  }
  // A picture linked to the object as the document browser stores it.
  void AddPicture(int N, const std::string& Caption, const std::string& Topic, const std::string& Bytes) {
    TJivError e;
    Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open(Mgr->DefaultSession(), "DATA", "Park_Doc", "", true, e);
    Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open(Mgr->DefaultSession(), "DATA", "Park_Doc", "", true, e);
    ASSERT_TRUE(links && site);
    TDocumentSiteRec rec;
    rec.DocId = site->UniqueDocId();
    rec.Topic = site->WriteTopic(Topic);
    rec.Caption = Caption;
    rec.DocType = dtPicture;
    TMemoryStream data;
    data.Write(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
    ASSERT_EQ(site->WriteDoc(rec, data), lrOK);
    ASSERT_TRUE(links->AddLink(workobjectstest::Idt(N), TDocumentLink{"", rec.DocId}));
  }
  std::string DocBytes(std::int32_t Id) {
    TJivError e;
    Ref<TDocumentSiteFile> site = TDocumentSiteFile::Open(Mgr->DefaultSession(), "DATA", "Park_Doc", "", true, e);
    TMemoryStream data;
    EXPECT_EQ(site->ReadDocData(Id, data), lrOK);
    std::string s(static_cast<std::size_t>(data.Size()), '\0');
    data.Seek(0, TSeekOrigin::soBeginning);
    data.Read(s.data(), data.Size());
    return s;
  }
  int CutRecords() {
    TJivError e;
    Ref<ICutOutFile> f = TCutOutFile::Open("DATA", "Park_Cut", e);
    return f ? static_cast<int>(f->RecordCount()) : -1;
  }
  // Runs the command on the selection and confirms the framing shown (or the one given).
  void RunAndConfirm(const TSituationView* View = nullptr) {
    Pending = nullptr;
    Situation(*Layer);
    ASSERT_TRUE(Pending);
    const TSituationView v = View ? *View : (Shown.back().Scale > 0 ? Shown.back() : Defaults.back());
    TSituationDone done = std::move(Pending);
    done(true, v.Origin, v.Scale, v.Rotation);
  }

  Ref<TViewLayers> Views;
  std::vector<TSituationView> Defaults, Shown;
  std::vector<Ref<IGrfObject>> Framed;
  std::vector<std::string> Questions;
  TSituationDone Pending;
};

TEST_F(Situations, PictureIsTheJpegOfThePageThatIdentifyReads) {
  Ref<IGrfObject> obj = Stored(2);
  ASSERT_TRUE(obj);
  const QImage picture = SituationPicture(obj, TSituationView{obj->Origin(), 1000, 0}, 0);
  EXPECT_EQ(picture.width(), 2244);
  EXPECT_EQ(picture.height(), 2835);
  EXPECT_EQ(Views->Orders, 1);
  // The page is not blank: the layer's trees and the selected object are on it.
  const QRgb bg = picture.pixel(0, 0);
  int drawn = 0;
  for (int y = 0; y < picture.height(); y += 3)
    for (int x = 0; x < picture.width(); x += 3) drawn += picture.pixel(x, y) != bg;
  EXPECT_GT(drawn, 0);
  // Without the object on top the layer's own drawing is still there.
  const QImage layerOnly = SituationPicture(nullptr, TSituationView{obj->Origin(), 1000, 0}, 0);
  int layerDrawn = 0;
  for (int y = 0; y < layerOnly.height(); y += 3)
    for (int x = 0; x < layerOnly.width(); x += 3) layerDrawn += layerOnly.pixel(x, y) != bg;
  EXPECT_GT(layerDrawn, 0);
  EXPECT_NE(layerOnly, picture);

  std::string jpeg;
  ASSERT_TRUE(SituationJpeg(picture, jpeg));
  const std::string file = (std::filesystem::temp_directory_path() / ("korvi-situation-" + std::to_string(::getpid()) + ".jpg")).string();
  {
    std::ofstream out(file, std::ios::binary);
    out.write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
  }
  std::string said;
  if (FILE* p = ::popen(("identify -format '%m %w %h %Q' '" + file + "' 2>&1").c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) said += buf;
    ::pclose(p);
  }
  std::filesystem::remove(file);
  if (said.find("not found") != std::string::npos || said.empty()) GTEST_SKIP() << "identify is missing";
  int w = 0, h = 0, q = 0;
  char kind[16] = {};
  ASSERT_EQ(std::sscanf(said.c_str(), "%15s %d %d %d", kind, &w, &h, &q), 4) << said;
  EXPECT_STREQ(kind, "JPEG");
  EXPECT_EQ(w, 2244);
  EXPECT_EQ(h, 2835);
  EXPECT_NEAR(q, 50, 2);

  // The same map drawn again gives the same bytes.
  std::string again;
  ASSERT_TRUE(SituationJpeg(SituationPicture(obj, TSituationView{obj->Origin(), 1000, 0}, 0), again));
  EXPECT_EQ(again, jpeg);
}

TEST_F(Situations, ConfirmedFramingIsStoredOnceAndTheSamePictureIsOneDocument) {
  Select({2});
  RunAndConfirm();
  // The object was never framed: the mode shows the stored zero view and the default one.
  ASSERT_EQ(Defaults.size(), 1u);
  Ref<IGrfObject> obj = Stored(2);
  EXPECT_EQ(Defaults[0].Origin.Y, obj->Origin().Y);
  EXPECT_EQ(Defaults[0].Origin.X, obj->Origin().X);
  EXPECT_EQ(Defaults[0].Scale, 1000);
  EXPECT_FLOAT_EQ(Defaults[0].Rotation, -0.25f);
  EXPECT_EQ(Shown[0].Scale, 0);
  // The mode highlights the framed object itself.
  ASSERT_EQ(Framed.size(), 1u);
  ASSERT_TRUE(Framed[0]);
  EXPECT_EQ(Framed[0]->Idt().ToString(), obj->Idt().ToString());

  // Its default view differs from the empty record: a new record with both stamps.
  TJivError e;
  Ref<ICutOutFile> cut = TCutOutFile::Open("DATA", "Park_Cut", e);
  TCutOutRec rec;
  ASSERT_TRUE(cut->Read(workobjectstest::Idt(2), rec));
  EXPECT_EQ(rec.Scale, 1000);
  EXPECT_FLOAT_EQ(static_cast<float>(rec.Rotation), -0.25f);
  EXPECT_EQ(rec.Move.Y, 0);
  EXPECT_EQ(rec.History.CreationTime, Asc->Time);
  EXPECT_EQ(rec.History.UpdateTime, Asc->Time);
  EXPECT_EQ(rec.History.CreationUser, SysAdmin->User);
  EXPECT_EQ(rec.History.UpdateUser, SysAdmin->User);
  std::vector<TDoc> docs = Docs(2);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].Topic, "Situace");
  EXPECT_EQ(docs[0].Caption, Layer->ObjectName(obj));
  EXPECT_EQ(Archive->Steps.back(), "situační detail");
  EXPECT_EQ(App->Log.front(), "begin " + std::to_string(dbaSituation));
  EXPECT_EQ(App->Log.back(), "end " + std::to_string(dbaSituation));

  // The stored view comes back; confirmed unchanged it writes no record and the identical
  // picture stays the only one.
  const std::size_t archived = Archive->Entries.size();
  RunAndConfirm();
  EXPECT_EQ(Shown[1].Scale, 1000);
  EXPECT_EQ(Archive->Entries.size(), archived);
  std::vector<TDoc> again = Docs(2);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].Id, docs[0].Id);

  // A moved framing is written and replaces the picture.
  TSituationView moved{TMapCoordF{obj->Origin().Y + 5, obj->Origin().X - 2}, 2000, 0};
  RunAndConfirm(&moved);
  ASSERT_TRUE(cut->Read(workobjectstest::Idt(2), rec));
  EXPECT_EQ(rec.Move.Y, 5);
  EXPECT_EQ(rec.Move.X, -2);
  EXPECT_EQ(rec.Scale, 2000);
  std::vector<TDoc> third = Docs(2);
  ASSERT_EQ(third.size(), 1u);
  EXPECT_NE(third[0].Id, docs[0].Id);
  EXPECT_NE(third[0].Crc, docs[0].Crc);
  EXPECT_EQ(DocBytes(third[0].Id).substr(0, 2), std::string("\xFF\xD8"));
}

TEST_F(Situations, CancelledFramingChangesNothing) {
  Select({1});
  Situation(*Layer);
  ASSERT_TRUE(Pending);
  Pending(false, TMapCoordF{Y0, X0}, 5000, 0);
  EXPECT_EQ(CutRecords(), 0);
  EXPECT_TRUE(Docs(1).empty());
}

TEST_F(Situations, OlderPicturesGoOnlyAfterTheNewOneIsStored) {
  Ref<IGrfObject> obj = Stored(3);
  // Older drawings of the object: another caption, the same caption with other content; and a
  // picture of another topic, which is no drawing.
  AddPicture(3, "jiný popis", "Situace", "\xFF\xD8 a");
  AddPicture(3, "Strom 3", "Situace", "\xFF\xD8 b");
  AddPicture(3, "Strom 3", "Fotky", "\xFF\xD8 c");
  ASSERT_EQ(Docs(3).size(), 3u);
  // A store that fails (no content) deletes nothing.
  const TSituationStored failed = StoreSituation("DATA", "Park", "", obj, "Strom 3", "");
  EXPECT_EQ(failed.Result, lrError);
  EXPECT_EQ(Docs(3).size(), 3u);
  EXPECT_EQ(Lines.back(), "E: " + GrfIdtText(obj->Idt()) + ": chyba při zápisu situace");
  // The same caption in other letter case with the same content is the same picture: it stays,
  // the other drawing goes.
  const TSituationStored same = StoreSituation("DATA", "Park", "", obj, "STROM 3", "\xFF\xD8 b");
  EXPECT_TRUE(same.Found);
  EXPECT_EQ(same.Deleted, 1);
  // The object's documents as "topic caption content", in that order (their numbers are random).
  auto held = [this] {
    std::vector<std::string> r;
    for (const TDoc& d : Docs(3)) r.push_back(d.Topic + " " + d.Caption + " " + DocBytes(d.Id));
    std::sort(r.begin(), r.end());
    return r;
  };
  EXPECT_EQ(held(), (std::vector<std::string>{"Fotky Strom 3 \xFF\xD8 c", "Situace Strom 3 \xFF\xD8 b"}));
  // New content: the new picture is the only drawing left.
  const TSituationStored fresh = StoreSituation("DATA", "Park", "", obj, "Strom 3", "\xFF\xD8 d");
  EXPECT_FALSE(fresh.Found);
  EXPECT_EQ(fresh.Deleted, 1);
  EXPECT_EQ(held(), (std::vector<std::string>{"Fotky Strom 3 \xFF\xD8 c", "Situace Strom 3 \xFF\xD8 d"}));
}

TEST_F(Situations, RunOverSeveralObjectsDrawsWithStoredOrDefaultFramingAndWritesNoRecord) {
  {
    TJivError e;
    Ref<ICutOutFile> cut = TCutOutFile::Open("DATA", "Park_Cut", e);
    TCutOutRec r;
    r.Idt = workobjectstest::Idt(1);
    r.Scale = 750;
    ASSERT_TRUE(cut->Write(r));
  }
  App->NotAccepted = {3};
  Select({1, 2, 3});
  const std::size_t archived = Archive->Entries.size();
  Situation(*Layer);
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0], "Generovat situační detail pro vybrané objekty (3)?");
  EXPECT_FALSE(Pending);
  EXPECT_EQ(Docs(1).size(), 1u);
  EXPECT_EQ(Docs(2).size(), 1u);
  EXPECT_TRUE(Docs(3).empty());
  EXPECT_EQ(Lines, std::vector<std::string>{"W: objekt 3 nelze vybrat"});
  EXPECT_EQ(CutRecords(), 1);
  // No cut-out record is written: the archive holds the documents' rows only.
  for (std::size_t i = archived; i < Archive->Entries.size(); ++i) EXPECT_EQ(Archive->Entries[i].Table.find("_Cut"), std::string::npos);
  // The stored framing and the default one give different pictures.
  EXPECT_NE(Docs(1)[0].Crc, Docs(2)[0].Crc);
}

TEST_F(Situations, RefusalsAndMissingWindow) {
  struct Case {
    const char* Name;
    std::function<void(Situations&)> Arrange;
    const char* Logged;
  } cases[] = {
      {"action refused", [](Situations& F) { F.App->RefuseAction = true; }, "nyní nelze"},
      {"object refused", [](Situations& F) { F.App->NotAccepted = {2}; }, "objekt 2 nelze vybrat"},
      {"no map window", [](Situations& F) { F.Reg->Gui->Windows.Open = false; }, "Není aktivní mapové okno!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    App->RefuseAction = false;
    App->NotAccepted.clear();
    Reg->Gui->Windows.Open = true;
    Select({2});
    c.Arrange(*this);
    test::TTestLog log(std::string("situation-refusal"));
    Pending = nullptr;
    Situation(*Layer);
    EXPECT_FALSE(Pending);
    EXPECT_NE(log.Text().find(c.Logged), std::string::npos) << log.Text();
    EXPECT_TRUE(Docs(2).empty());
  }
  // Without a window a run over several objects is refused too.
  Reg->Gui->Windows.Open = false;
  Select({1, 2});
  test::TTestLog log("situation-nowindow");
  Situation(*Layer);
  EXPECT_TRUE(Questions.empty());
  EXPECT_NE(log.Text().find("Není aktivní mapové okno!"), std::string::npos);
}

TEST_F(Situations, WithoutACutOutModeTheStoredViewIsDrawnAtOnce) {
  SituationHooks().CutOutMode = nullptr;
  Select({1});
  Situation(*Layer);
  EXPECT_EQ(Docs(1).size(), 1u);
  TJivError e;
  Ref<ICutOutFile> cut = TCutOutFile::Open("DATA", "Park_Cut", e);
  TCutOutRec rec;
  ASSERT_TRUE(cut->Read(workobjectstest::Idt(1), rec));
  EXPECT_EQ(rec.Scale, 1000);
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

TEST_F(Situations, WithoutAWorkFileNothingIsMade) {
  // The active file switched off: the selection's work has no file.
  Layer->GrfCfg()->SetFileUse(0, false);
  Layer->WorkUpdate();
  test::TTestLog log("situation-nofile");
  Situation(*Layer);
  EXPECT_FALSE(Pending);
  EXPECT_NE(log.Text().find("Není vybrán žádný soubor pro práci!"), std::string::npos) << log.Text();
  EXPECT_FALSE(Mgr->TableExists(Mgr->DefaultSession(), "DATA", "_Cut"));
}

}  // namespace
}  // namespace korvi
