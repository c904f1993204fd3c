// The shared application files layer and its configuration on the embedded engine: the windows'
// file orders, files no application claims, the expiry filter by the server's clock,
// identification from the file drawn last, an abort, the snapping question, object names through
// the owning application's library, and the stored settings.

#include <gtest/gtest.h>

#include "config/T_ldItem.h"
#include "dbaccess/R_JIV.h"
#include "layers/external/sapfiles/tests/SapTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_MapObject.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

// The fixture's engine stays in this process: no server program is started.
const char* const korvi::vizertest::kVizerServerProgram = "";

namespace korvi {
namespace {

using namespace saptest;

const TMapCoordF PA{GY0 + 100, GX0 + 100}, PB{GY0 + 300, GX0 + 200}, PC{GY0 + 150, GX0 + 350};

TEST(SapOrder, WindowOrderTakesStoredFilesInUseOnceThenTheRest) {
  struct Case {
    const char* What;
    TIntegerDynArray Stored;
    std::vector<bool> Use;
    TIntegerDynArray Want;
  };
  const std::vector<Case> cases = {
      {"stored first", {2, 0}, {true, true, true}, {2, 0, 1}},
      {"twice, negative, past the end", {1, -1, 1, 7, 0}, {true, true, true}, {1, 0, 2}},
      {"not in use never appears", {1, 0}, {true, false, true}, {0, 2}},
      {"nothing in use", {0}, {false, false}, {}},
      {"nothing stored", {}, {false, true, true}, {1, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(CompleteSapOrder(c.Stored, c.Use), c.Want) << c.What;
}

TEST(SapOrder, SharedTableNamesSplitIntoDatabaseAndTable) {
  const std::vector<std::array<std::string, 3>> cases = {
      {"DATA\\Stromy", "DATA", "Stromy"}, {"DATA\\x\\Stromy", "DATA", "Stromy"}, {"Stromy", "Stromy", "Stromy"}};
  for (const auto& c : cases) {
    std::string db, table;
    SplitSapTableName(c[0], db, table);
    EXPECT_EQ(db, c[1]) << c[0];
    EXPECT_EQ(table, c[2]) << c[0];
  }
}

class LayerSap : public SapFixture {
protected:
  void SetUp() override {
    SapFixture::SetUp();
    FileWithLines("Stromy", {PA});
    FileWithLines("Kere", {PB});
    FileWithLines("Travniky", {PC});
    Layer = TLayerSap::CreateWithCfg();
  }
  void TearDown() override {
    Layer = nullptr;
    ClearInterrupt();
    SapFixture::TearDown();
  }
  void Attach(const std::vector<std::string>& Tables) {
    for (const std::string& t : Tables) Layer->Cfg()->FileAdd(true, "DATA", t, "");
  }
  Ref<TRecordingCanvas> Canvas() { return MakeRef<TRecordingCanvas>(TMapCoordF{GY0 + 250, GX0 + 250}, 5000); }
  std::vector<TKey> DrawnIn(int WinID, TReadResult Want = lrOK) {
    Ref<TRecordingCanvas> c = Canvas();
    EXPECT_EQ(Layer->Draw(twPaint, WinID, c), Want);
    return c->Drawn;
  }
  std::vector<std::string> IdentIn(int WinID, const TMapRectF& Rect) {
    Ref<IMapObjects> found = MakeRef<TMapObjects>();
    Ref<ILayerIdent> ident = QueryInterface<ILayerIdent>(Ref<TLayerSap>(Layer));
    EXPECT_TRUE(ident) << "the identification manager would pass the layer by";
    if (!ident) return {};
    EXPECT_EQ(ident->Ident(WinID, Canvas(), Rect, found), lrOK);
    std::vector<std::string> out;
    for (int i = 0; i < found->Count(); ++i) {
      Ref<IGrfObject> g = QueryInterface<IGrfObject>(found->GetObject(i));
      out.push_back(g ? g->Table().TableName + "/" + std::to_string(g->Number()) + "/" + std::to_string(g->LayerType())
                      : "?");
    }
    return out;
  }
  Ref<TLayerSap> Layer;
};

TEST_F(LayerSap, FilesAreDrawnInTheWindowsOrderAndUnclaimedOnesAreReported) {
  EXPECT_TRUE(DrawnIn(0).empty()) << "no file attached";
  Attach({"Stromy", "Kere", "Travniky"});
  Layer->Cfg()->SetFileUse(1, false);
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PA), Key(PC)}));
  Layer->Cfg()->SetFileUse(1, true);
  Layer->Cfg()->SetWindowFileOrder(0, {2, 0});
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PC), Key(PA), Key(PB)}));
  EXPECT_EQ(DrawnIn(1), (std::vector<TKey>{Key(PA), Key(PB), Key(PC)})) << "each window has its own order";
  Layer->Cfg()->SetDraw(1, false);
  EXPECT_TRUE(DrawnIn(1).empty());
  EXPECT_TRUE(Paint->Report.empty());

  // A database no application on the server claims: one line a pass, the other files drawn.
  Layer->Cfg()->FileAdd(true, "CIZI", "Plan", "");
  Owners["CIZI"] = "";
  EXPECT_EQ(DrawnIn(0).size(), 3u);
  ASSERT_EQ(Paint->Report.size(), 1u);
  EXPECT_EQ(Paint->Report[0], "Plan: na serveru nenalezena aplikace pro databázi CIZI");
}

TEST_F(LayerSap, AFileThatDoesNotOpenFailsThePassAlsoWhenTheFilesAfterItAreRead) {
  // The missing file comes first: the files read well after it must not answer for the pass.
  Attach({"Chybi", "Stromy", "Kere"});
  EXPECT_EQ(DrawnIn(0, lrError), (std::vector<TKey>{Key(PA), Key(PB)}));
  ASSERT_EQ(Paint->Report.size(), 1u);
  EXPECT_EQ(Paint->Report[0].rfind("Chybi: ", 0), 0u) << Paint->Report[0];
}

TEST_F(LayerSap, ExpiredObjectsFollowTheServersClock) {
  Attach({"Stromy", "Kere", "Travniky"});
  Asc->Time = Now();
  Exec("UPDATE \"Stromy\" SET ExpireTime = " + SqlTimestampLiteral(Asc->Time - 1) + " WHERE Number = 1");
  Exec("UPDATE \"Kere\" SET ExpireTime = " + SqlTimestampLiteral(Asc->Time) + " WHERE Number = 1");
  Exec("UPDATE \"Travniky\" SET ExpireTime = " + SqlTimestampLiteral(Asc->Time + 1) + " WHERE Number = 1");
  for (int i = 0; i < 3; ++i) Layer->Cfg()->GetFileCfg(i)->SetAcceptExpiried(false);
  EXPECT_EQ(DrawnIn(0), (std::vector<TKey>{Key(PC)}));
  Asc->Time = Now() - 2;
  EXPECT_EQ(DrawnIn(0).size(), 3u) << "two days back on the server nothing has expired";
  Asc->Time = Now();
  for (int i = 0; i < 3; ++i) Layer->Cfg()->GetFileCfg(i)->SetAcceptExpiried(true);
  EXPECT_EQ(DrawnIn(0).size(), 3u);
}

TEST_F(LayerSap, AnAbortInTheSecondFileStopsThePass) {
  Attach({"Stromy", "Kere", "Travniky"});
  ClearInterrupt();
  auto process = MakeRef<TProcessDouble>();
  process->AbortAt = 2;
  Reg->Process = process;
  // The abort is seen after the second file's record: the third file is never read.
  EXPECT_EQ(DrawnIn(0, lrAbort), (std::vector<TKey>{Key(PA), Key(PB)}));
  EXPECT_EQ(process->Steps, 2) << "the third file was read";
  Reg->Process = nullptr;
}

TEST_F(LayerSap, IdentificationAsksTheFileDrawnLastFirst) {
  Attach({"Stromy", "Kere"});
  // A second file over the same place: the same lines under another name.
  FileWithLines("Stromy2", {PA});
  Attach({"Stromy2"});
  Owners["DATA"] = "";  // identification does not ask the server for the owner
  const TMapRectF atA{{PA.Y - 1, PA.X - 1}, {PA.Y + 1, PA.X + 1}, 0};
  const std::string sap = std::to_string(ltSap);
  EXPECT_EQ(IdentIn(0, atA), (std::vector<std::string>{"Stromy2/1/" + sap, "Stromy/1/" + sap}));
  Layer->Cfg()->SetWindowFileOrder(0, {2, 0});
  EXPECT_EQ(IdentIn(0, atA), (std::vector<std::string>{"Stromy/1/" + sap, "Stromy2/1/" + sap}));
  Layer->Cfg()->SetIdent(0, false);
  EXPECT_TRUE(IdentIn(0, atA).empty());

  struct TCase {
    const char* Table;
    int WinID;
    bool Yes;
  } cases[] = {
      {"DATA\\Stromy", 1, true}, {"data\\STROMY", 1, true}, {"DATA\\x\\Kere", 1, true},
      {"DATA\\Lesy", 1, false},  {"JINDE\\Stromy", 1, false}, {"DATA\\Stromy", 0, false},
  };
  for (const TCase& c : cases) {
    TSnapInfo info;
    info.Layer = ltSap;
    info.TableName = c.Table;
    info.Idt = TGrfIdt::Make(2, 1, 0, 1);
    EXPECT_EQ(Layer->IsIdent(c.WinID, info), c.Yes) << c.Table << " " << c.WinID;
  }
  Layer->Cfg()->GetFileCfg(0)->SetLevelCfg(1, 1, lcIdent, false);
  TSnapInfo info;
  info.TableName = "DATA\\Stromy";
  info.Idt = TGrfIdt::Make(2, 1, 0, 1);
  EXPECT_FALSE(Layer->IsIdent(1, info)) << "nor when its level does not";
}

TEST_F(LayerSap, ObjectNamesComeFromTheOwnersLibraryAndAreRemembered) {
  Attach({"Stromy"});
  int calls = 0;
  RegisterShareLibrary("ZelenShare.dll", [&calls] {
    auto lib = std::make_shared<TShareLibrary>();
    lib->ShareVersion = [] { return ShareInterfaceVersion; };
    lib->ShareInit = [](const std::string&, const std::string&, std::uint16_t, const std::string&, std::uint32_t) {
      return true;
    };
    lib->ShareDone = [] {};
    lib->ShareObjectName = [&calls](std::string& Name, const Ref<IMapObject>& Obj) {
      ++calls;
      Name = "Strom č. " + std::to_string(Obj ? Obj->Number() : -1);
    };
    return lib;
  });
  TShareServer server;
  server.AppNameOf = [](const std::string& Ident) { return Ident == "zelen" ? std::string("Zelen") : std::string(); };
  Layer->Sharing().SetServer(server);
  const TGrfIdt idt = TGrfIdt::Make(2, 1, 0, 1);
  EXPECT_EQ(Layer->ObjectName("DATA\\Stromy", idt), "Strom č. 1");
  EXPECT_EQ(Layer->ObjectName("data\\STROMY", idt), "Strom č. 1");
  EXPECT_EQ(calls, 1) << "the same object in other letter case answers from the memo";
  // An object the file does not hold, or a table not attached: its identifier text.
  const TGrfIdt none = TGrfIdt::Make(2, 1, 0, 99);
  EXPECT_EQ(Layer->ObjectName("DATA\\Stromy", none), GrfIdtText(none));
  EXPECT_EQ(Layer->ObjectName("DATA\\Lesy", idt), GrfIdtText(idt));
  // No library for the owner: the identifier text, without a message.
  Owners["DATA"] = "jina";
  EXPECT_EQ(Layer->ObjectName("DATA\\Stromy", idt), GrfIdtText(idt));
  Layer->Deactivate();
  RegisterShareLibrary("ZelenShare.dll", nullptr);
}

TEST_F(LayerSap, SettingsKeepFilesPasswordsAndOrdersForTheSameUser) {
  std::vector<std::string> attached;
  TLayerSapCfg::AttachHook() = [&attached](const std::string& Db, const std::string& T, const std::string& P) {
    attached.push_back(Db + "\\" + T + ":" + P);
    return TGrfFile::PublicAttach(ltSap, Db, T, P);
  };
  Ref<TLayerSapCfg> cfg = Layer->Cfg();
  cfg->FileAdd(true, "DATA", "Stromy", "tajné");
  cfg->FileAdd(false, "DATA", "Kere", "");
  cfg->FileAdd(true, "JINA", "Plan", "x");
  cfg->SetWindowFileOrder(2, {2, 0});
  cfg->SetScaleRange({100, 5000});
  cfg->SetDraw(3, false);
  EXPECT_EQ(cfg->FileUseCount(), 2);
  EXPECT_EQ(cfg->GetFileIndex("data", "STROMY"), 0);
  EXPECT_EQ(cfg->GetFileIndex("DATA", "Plan"), -1);
  TMapCfgStorage store;
  cfg->SaveConfiguration(store, "Layers\\SAP");
  EXPECT_EQ(store.ReadString("Layers\\SAP\\File-2", "TableName", ""), "Plan");
  EXPECT_NE(store.ReadString("Layers\\SAP\\File-0", "BPassword", ""), "tajné");
  EXPECT_FALSE(store.ReadString("Layers\\SAP\\File-0", "BPassword", "").empty());

  attached.clear();
  Ref<TLayerSapCfg> back = MakeRef<TLayerSapCfg>();
  back->LoadConfiguration(store, "Layers\\SAP");
  ASSERT_EQ(back->FileCount(), 3);
  EXPECT_EQ(attached, (std::vector<std::string>{"DATA\\Stromy:tajné", "DATA\\Kere:", "JINA\\Plan:x"}));
  EXPECT_EQ(back->GetWindowFileOrder(2), (TIntegerDynArray{2, 0}));
  EXPECT_FALSE(back->GetFileUse(1));
  EXPECT_FALSE(back->GetDraw(3));
  EXPECT_TRUE(back->GetDraw(0));
  EXPECT_EQ(back->ScaleRange().Max, 5000);

  // Another user's load does not read the password back.
  UserName = "svoboda";
  Ref<TLayerSapCfg> other = MakeRef<TLayerSapCfg>();
  other->LoadConfiguration(store, "Layers\\SAP");
  ASSERT_EQ(other->FileCount(), 3);
  EXPECT_NE(other->GetFileCfg(0)->Password(), "tajné");
  UserName = "novak";

  // A file taken off the list stays off after the next save and load.
  back->FileDelete(0);
  back->SaveConfiguration(store, "Layers\\SAP");
  Ref<TLayerSapCfg> fewer = MakeRef<TLayerSapCfg>();
  fewer->LoadConfiguration(store, "Layers\\SAP");
  ASSERT_EQ(fewer->FileCount(), 2);
  EXPECT_EQ(fewer->GetFileCfg(0)->TableName(), "Kere");
  EXPECT_EQ(fewer->GetFileCfg(1)->TableName(), "Plan");
}

TEST_F(LayerSap, TheDisplayTreeShowsFilesInUseWithTheirLevelGroups) {
  Ref<TLayerSapCfg> cfg = Layer->Cfg();
  Ref<IldItem> root = TldItem::CreateRoot();
  cfg->WDADefine(root);
  EXPECT_EQ(root->ItemCount(), 0) << "no file: no row, the tree keeps its rows";
  // Levels whose names carry group paths; the second's first part differs only in case.
  {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open("DATA", "Skupiny", "", true, e);
    ASSERT_TRUE(f);
    Ref<TObjLevels> levels = MakeRef<TObjLevels>();
    levels->SetIdt(TGrfIdt::Make(128, 0, 0, 0));
    levels->AddLevel(1, "Zeleň\\Stromy\\Listnaté");
    levels->AddLevel(2, "ZELEŇ\\Keře");
    ASSERT_TRUE(f->ObjectWrite(levels, true));
    Cache->Clear();
  }
  cfg->FileAdd(true, "DATA", "Skupiny", "");
  cfg->FileAdd(false, "DATA", "Stromy", "");
  cfg->FileAdd(true, "DATA", "Zmizely", "");
  root = TldItem::CreateRoot();
  cfg->WDADefine(root);
  ASSERT_EQ(root->ItemCount(), 1);
  Ref<IldItem> layer = root->Items(0);
  EXPECT_EQ(layer->Text(), "Sdílené aplikace");
  ASSERT_EQ(layer->ItemCount(), 2) << "the file not in use has no row";
  Ref<IldItem> file = layer->Items(0);
  EXPECT_EQ(file->Text(), "Skupiny");
  EXPECT_EQ(VarToStr(file->Tag()), "DATA\\Skupiny");
  Ref<IldItem> missing = layer->Items(1);
  EXPECT_EQ(missing->ItemCount(), 0);
  EXPECT_FALSE(missing->StaticText().empty());
  EXPECT_EQ(missing->StaticTextColor(), 0xFFFF0000u);

  Ref<IldItem> levelsItem;
  for (int i = 0; i < file->ItemCount(); ++i)
    if (file->Items(i)->Name() == "Levels") levelsItem = file->Items(i);
  ASSERT_TRUE(levelsItem);
  ASSERT_EQ(levelsItem->ItemCount(), 1) << "one outer group for both levels";
  Ref<IldItem> outer = levelsItem->Items(0);
  EXPECT_EQ(outer->Name(), "Groupe");
  EXPECT_TRUE(AnsiSameText(outer->Text(), "Zeleň")) << outer->Text();
  ASSERT_EQ(outer->ItemCount(), 2);
  // The levels come in the definition's group order: look the children up by their texts.
  Ref<IldItem> inner, shrubs;
  for (int i = 0; i < outer->ItemCount(); ++i) {
    if (outer->Items(i)->Text() == "Stromy") inner = outer->Items(i);
    if (outer->Items(i)->Text() == "2 Keře") shrubs = outer->Items(i);
  }
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->Name(), "Groupe");
  ASSERT_TRUE(shrubs);
  EXPECT_EQ(shrubs->Name(), "Level");
  ASSERT_EQ(inner->ItemCount(), 1);
  EXPECT_EQ(inner->Items(0)->Text(), "1 Listnaté");

  // The switches reach the file's settings; the layer's order names files by database and table.
  Ref<IldItem> level1 = inner->Items(0);
  EXPECT_TRUE(cfg->WDALoadValue(atDraw, level1.get(), 0));
  cfg->WDASaveValue(atDraw, level1.get(), 0, false);
  EXPECT_FALSE(cfg->GetFileCfg(0)->GetLevelCfg(1, 0, lcDraw));
  cfg->WDASaveValue(atIdent, file.get(), 3, false);
  EXPECT_FALSE(cfg->GetFileCfg(0)->GetIdent(3));
  cfg->WDASaveOrder(layer.get(), 1, {TVariant(std::string("data\\ZMIZELY")), TVariant(std::string("DATA\\Skupiny"))});
  EXPECT_EQ(cfg->GetWindowFileOrder(1), (TIntegerDynArray{2, 0}));
  const TWdaOrder order = cfg->WDALoadOrder(layer.get(), 1);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(VarToStr(order[0]), "DATA\\Zmizely");
}

}  // namespace
}  // namespace korvi
