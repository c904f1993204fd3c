// The layer's record pickers on the embedded engine: the choice of a record of a level's database
// of the active file, of another (shared) file and of one graphic object of a shared file, each
// answered in the real picker by a click on its OK button or Escape. The picker's caption, its
// browser name and columns, the work entry the shared pickers hold while open (and drop however
// they end) and the identity handed back are checked against the records written here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/R_Log.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/S_GRFCache.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/browser/Br_Grf.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/tests/LayerRegistryKit.h"
#include "objects/T_ObjLine.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Msg.h"

namespace korvi::pickertest {
namespace {

constexpr double GY0 = 700000, GX0 = 1000000;
constexpr std::uint16_t TreeLevel = 1;

class TRegistry : public layertest::TLayerTestRegistry {
public:
  TRegistry() { Cache = GrfCache; }
  Ref<TGrfCache> GrfCache = MakeRef<TGrfCache>();
};

// What the picker showed while it was open, and how it was answered.
struct TSeen {
  bool Opened = false;
  std::string Title, Section, WorkTable, WorkPassword;
  std::map<std::string, bool> Columns;  // name: shown
};

class RecordPickers : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterNVObjectClasses();
    SetSilentMode(true);
    Reg = MakeRef<TRegistry>();
    Reg->SetJIV(Mgr);
    Reg->SetASC(Asc);
    Reg->SetSysAdmin(SysAdmin);
    Reg->SetArchive(Archive);
    Reg->GrfCache->Activate();
    SetMapInterface(Reg);
    Layer = TLayerGRF::CreateWithCfg();
    Layer->Activate();
    App = MakeRef<TGrfAppInterface>(Layer->NewAppEnv());
    TjivFields fields = {TjivField::Make("Kind", "", jivByte, 1, fmData, ""),
                         TjivField::Make("Level", "", jivWord16, 2, fmData, ""),
                         TjivField::Make("Specif", "", jivInt32, 4, fmData, ""),
                         TjivField::Make("Number", "", jivInt32, 4, fmData, ""),
                         TjivField::Make("Vyska", "", jivInt32, 4, fmData, "Výška")};
    TjivIndex idt;
    idt.Name = "Idt";
    idt.Definition = "Kind;Level;Specif;Number";
    idt.Primary = true;
    idt.Unique = true;
    TWizardFields wizards(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) wizards[i].Name = fields[i].Name;
    App->RegisterDatabase(TreeLevel, "_STR", TVersion(0x0100), 15, fields, {idt}, wizards, "");
    Layer->SetApp(App);
    MakeFile("Park", "", "Stromy", 1);
    MakeFile("Sdileny", "tajne", "Keře sdílené", 100);
    Layer->GrfCfg()->FileAdd(true, "Park", "");
    Layer->GrfCfg()->SetActiveFileIndex(0);
    ASSERT_TRUE(Layer->IsActiveFile());
    TGrfBrwHooks& h = GrfBrwHooks();
    h.Layer = [this] { return Ref<ILayerGrfApp>(Layer); };
    h.SelectFile = [this] { return Layer->SelectFile(); };
    h.WorkActivate = [this](const std::string& W, const std::string& T, const std::string& P, const TGrfIdt& I) {
      Layer->Work().WorkActivate(W, T, P, I);
    };
    h.WorkDeactivate = [this](const std::string& W) { Layer->Work().WorkDeactivate(W); };
  }
  void TearDown() override {
    Poll.reset();
    GrfBrwHooks() = TGrfBrwHooks{};
    Layer->SetApp(MakeRef<TGrfAppInterface>(Layer->NewAppEnv()));
    App = nullptr;
    Layer->Deactivate();
    Layer = nullptr;
    Reg->GrfCache->Deactivate();
    SetMapInterface(nullptr);
    Reg = nullptr;
    SetSilentMode(false);
    TablesFixture::TearDown();
  }

  // A file with the tree level named LevelName and four lines on it numbered from First, each
  // with its record (height = ten times the number) in the level's database.
  void MakeFile(const std::string& Table, const std::string& Password, const std::string& LevelName,
                std::int32_t First) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::Open(Layer->LayerDatabaseName(), Table, Password, true, e);
    ASSERT_TRUE(f) << JivErrorText(e);
    auto levels = MakeRef<TObjLevels>();
    levels->AddLevel(TreeLevel, LevelName);
    ASSERT_TRUE(f->ObjectInsert(levels, true));
    Ref<IDbFile> db = App->PrimaryDatabase(Table, Password, TreeLevel, true, false);
    ASSERT_TRUE(db);
    for (std::int32_t n = First; n < First + 4; ++n) {
      auto l = MakeRef<TObjLine>();
      const TMapCoordF p{GY0 + 10.0 * n, GX0};
      l->SetElementCount(1);
      l->SetElementCoords(0, {p, TMapCoordF{p.Y + 5, p.X + 3}});
      l->SetIdt(Idt(n));
      ASSERT_TRUE(f->ObjectInsert(l, true));
      std::vector<std::uint8_t> rec(db->RecordSize(), 0);
      SetDbRecIdt(rec.data(), Idt(n));
      db->FetchDataSource()->SetValue(rec.data(), "Vyska", TjivValue(std::int64_t{10} * n));
      ASSERT_TRUE(db->Write(rec.data())) << db->FetchLastErrorStr();
    }
    f->Close();
    Reg->GrfCache->Clear();
  }
  static TGrfIdt Idt(std::int32_t Number) { return TGrfIdt::Make(2, TreeLevel, 0, Number); }
  // The picker has the columns of the wizards it was given, shows those meant to be shown and
  // never the check and lock columns of a choice.
  static void ExpectColumns(const TSeen& Seen, const TWizardFields& Wizards) {
    for (const TWizardField& w : Wizards) {
      auto c = Seen.Columns.find(w.Name);
      ASSERT_NE(c, Seen.Columns.end()) << w.Name;
      if (w.DataType == wtSelect || w.DataType == wtLock) {
        EXPECT_FALSE(c->second) << w.Name;
      } else if (w.Visible == wvShow) {
        EXPECT_TRUE(c->second) << w.Name;
      }
    }
  }

  // Answers the next picker: the row of Row (counted from 0) confirmed by a click on OK, or,
  // with Row < 0, Escape.
  void Answer(int Row) {
    Seen = TSeen{};
    // A picker that never opened leaves no answer waiting for the next one.
    Poll = std::make_unique<QTimer>();
    Poll->setInterval(20);
    QObject::connect(Poll.get(), &QTimer::timeout, [this, Row] {
      auto* dlg = dynamic_cast<TGrfBrw*>(QApplication::activeModalWidget());
      if (!dlg) return;
      Poll->stop();
      Seen.Opened = true;
      Seen.Title = dlg->windowTitle().toStdString();
      Seen.Section = dlg->Section();
      Seen.WorkTable = Layer->WorkTableName();
      Seen.WorkPassword = Layer->WorkPassword();
      TcrTreeViewHeader& header = dlg->Grid()->Header();
      for (int i = 0; i < header.ColumnCount(); ++i)
        Seen.Columns[header.Column(i)->Name()] = header.Column(i)->Visible();
      if (Row < 0) return QTest::keyClick(dlg, Qt::Key_Escape);
      PVirtualNode n = dlg->Grid()->GetFirst();
      for (int i = 0; n && i < Row; ++i) n = dlg->Grid()->GetNext(n);
      if (!n) return QTest::keyClick(dlg, Qt::Key_Escape);
      dlg->Grid()->SetFocusedNode(n);
      dlg->UpdateActions();
      QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    });
    Poll->start();
  }

  Ref<TRegistry> Reg;
  Ref<TLayerGRF> Layer;
  Ref<TGrfAppInterface> App;
  TSeen Seen;
  std::unique_ptr<QTimer> Poll;
};

TEST_F(RecordPickers, ALevelRecordOfTheActiveFileIsChosenUnderTheLevelsShortName) {
  // A record of the active file's database of the tree level, the third row of the list.
  Ref<IDbFile> db = App->PrimaryActiveDatabase(TreeLevel, false, false);
  ASSERT_TRUE(db);
  std::vector<std::uint8_t> rec(db->RecordSize(), 0);
  Answer(2);
  ASSERT_TRUE(Layer->SelectDb(TreeLevel, rec.data()));
  ASSERT_TRUE(Seen.Opened);
  EXPECT_NE(Seen.Title.find("Stromy"), std::string::npos) << Seen.Title;
  EXPECT_EQ(Seen.Section, "Browser\\Db_STR");
  ExpectColumns(Seen, App->GetDatabaseRec(0).WizardDef);
  const TGrfIdt got = DbRecIdt(rec.data());
  EXPECT_EQ(got.Level, TreeLevel);
  EXPECT_GE(got.Number, 1);
  EXPECT_LE(got.Number, 4);
  EXPECT_EQ(db->FetchDataSource()->GetTrueValue(rec.data(), "Vyska").AsInt64(), 10 * got.Number) << "the whole record came back";
  db->RecordNull(rec.data());

  // Escape chooses nothing and leaves the caller's buffer alone.
  std::vector<std::uint8_t> untouched(db->RecordSize(), 0xA5);
  Answer(-1);
  EXPECT_FALSE(Layer->SelectDb(TreeLevel, untouched.data()));
  EXPECT_TRUE(Seen.Opened);
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(db->RecordSize(), 0xA5));

  // A level without a database opens no picker.
  Answer(0);
  EXPECT_FALSE(Layer->SelectDb(7, rec.data()));
  EXPECT_FALSE(Seen.Opened);
}

TEST_F(RecordPickers, TheSharedPickersWorkOnTheGivenFileAndDropItsWorkHoweverTheyEnd) {
  struct TCase {
    const char* Name;
    bool Graphic;  // ShareGrfSelect, otherwise ShareDbSelect
    int Row;       // the row confirmed; -1 Escape
    const char* Work;
    const char* Title;
    const char* Section;
  };
  const TCase cases[] = {
      {"record chosen", false, 1, "ShareDbSelect", "Keře sdílené", "Browser\\Db_STR"},
      {"record cancelled", false, -1, "ShareDbSelect", "Keře sdílené", "Browser\\Db_STR"},
      {"object chosen", true, 3, "ShareGrfSelect", "Grafický soubor", "Browser\\GRF"},
      {"object cancelled", true, -1, "ShareGrfSelect", "Grafický soubor", "Browser\\GRF"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGrfIdt idt = Idt(101);
    Answer(c.Row);
    const bool chosen = c.Graphic ? Layer->ShareGrfSelect("Sdileny", "tajne", idt)
                                  : Layer->ShareDbSelect("Sdileny", "tajne", TreeLevel, idt);
    ASSERT_TRUE(Seen.Opened);
    EXPECT_EQ(chosen, c.Row >= 0);
    EXPECT_NE(Seen.Title.find(c.Title), std::string::npos) << Seen.Title;
    EXPECT_EQ(Seen.Section, c.Section);
    ExpectColumns(Seen, c.Graphic ? GrfFileWizards : App->GetDatabaseRec(0).WizardDef);
    // While the picker is open the shared file is the layer's work, under its password.
    EXPECT_EQ(Seen.WorkTable, "Sdileny");
    EXPECT_EQ(Seen.WorkPassword, "tajne");
    for (const TWorkRec& w : Layer->Work().Works()) EXPECT_NE(w.Name, c.Work) << "the picker's work entry is gone";
    if (c.Row < 0) {
      EXPECT_TRUE(SameGrfIdt(idt, Idt(101))) << "nothing chosen: the identity stays";
      continue;
    }
    // The chosen identity is one of the shared file's, never of the active one.
    if (c.Graphic) {
      // The file's rows: the levels object first, then the lines.
      EXPECT_EQ(idt.Kind, 2);
    }
    EXPECT_EQ(idt.Level, TreeLevel);
    EXPECT_GE(idt.Number, 100);
    EXPECT_LE(idt.Number, 103);
  }
}

TEST_F(RecordPickers, TheObjectChoiceOfTheActiveFileGivesTheObjectOfTheRowWithinTheKindsAndLevelsAsked) {
  struct TCase {
    const char* Name;
    int Row;  // -1 Escape
    std::uint8_t MinKind, MaxKind;
    bool Result, Object;
  } cases[] = {
      {"a line chosen", 1, 1, 9, true, true},
      {"cancelled", -1, 1, 9, false, false},
      {"a line where only points are asked for", 1, 1, 1, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Answer(c.Row);
    Ref<IGrfObject> obj = MakeRef<TObjLine>();
    EXPECT_EQ(Layer->Browser(c.MinKind, c.MaxKind, 0, 65535, obj), c.Result);
    ASSERT_TRUE(Seen.Opened);
    EXPECT_NE(Seen.Title.find("Grafický soubor"), std::string::npos) << Seen.Title;
    EXPECT_EQ(Seen.Section, "Browser\\GRF");
    EXPECT_EQ(static_cast<bool>(obj), c.Object);
    if (obj) {
      EXPECT_EQ(obj->Kind(), 2);
      EXPECT_GE(obj->Number(), 1);
      EXPECT_LE(obj->Number(), 4);
      EXPECT_EQ(obj->Table().TableName, "Park");
    }
  }
  // Without an active file: false after the file's message, and no browser.
  Layer->GrfCfg()->FileDelete("Park");
  ASSERT_FALSE(Layer->IsActiveFile());
  Answer(-1);
  Ref<IGrfObject> obj = MakeRef<TObjLine>();
  EXPECT_FALSE(Layer->Browser(obj));
  EXPECT_FALSE(obj);
  EXPECT_FALSE(Seen.Opened);
}

TEST_F(RecordPickers, AMissingSharedFileIsAnErrorBoxAndNoPicker) {
  ResetLogCounters();
  TGrfIdt idt = Idt(1);
  Answer(0);
  EXPECT_FALSE(Layer->ShareGrfSelect("Chybi", "", idt));
  EXPECT_FALSE(Seen.Opened);
  EXPECT_EQ(LogCounter(mtErr), 1) << "the table's error box";
  EXPECT_TRUE(SameGrfIdt(idt, Idt(1)));
  // The record picker of a missing file relies on the database's own message.
  EXPECT_FALSE(Layer->ShareDbSelect("Chybi", "", TreeLevel, idt));
  EXPECT_FALSE(Seen.Opened);
  EXPECT_TRUE(SameGrfIdt(idt, Idt(1)));
  for (const TWorkRec& w : Layer->Work().Works()) EXPECT_NE(w.TableName, "Chybi");
}

}  // namespace
}  // namespace korvi::pickertest
