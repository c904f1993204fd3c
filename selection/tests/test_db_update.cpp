// The bulk updates of records over the embedded engine with a real change archive: the values each
// field kind writes, "Jen nevyplněné položky", objects another user holds or the application
// refuses, one archive step that undo takes back whole, a write that fails leaving its record and
// object as they were, the locks of the work set gone however the dialog ends, and the editor rows
// (sizes, captions, the rows that are not built).

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

#include "archive/tests/ArchiveTestKit.h"
#include "layers/grf/S_GRFFile.h"
#include "objects/T_ObjPoint.h"
#include "rtl/DateTime.h"
#include "selection/Dlg_DbUpdate.h"
#include "selection/Dlg_DbUpdateO.h"
#include "selection/R_DbUpdateRecord.h"
#include "selection/R_FoundSet.h"
#include "ui/crDateEdit.h"
#include "ui/crEdit.h"
#include "ui/crNumericEdit.h"
#include "ui/crSpinEdit.h"
#include "ui/crTimeEdit.h"
#include "ui/crValueState.h"

namespace korvi {
namespace dbupdatetest {

// Fields of the trees' records, by index.
enum : int { fKind, fLevel, fSpecif, fNumber, fDruh, fVyska, fPrumer, fZasazen, fStav, fPoznamka, fZdravy,
             fPevne, fDoc, fZmenil, fZmeneno, fCount };

TWizardField Column(const char* Name, TWizardDataType Type, const char* Params = "") {
  TWizardField f;
  f.Name = Name;
  f.DataType = Type;
  f.Params = Params;
  return f;
}

const TjivFields Fields = MakeJivFields({
    TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh objektu"),
    TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
    TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
    TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
    TjivField::Make("Druh", "", jivAnsiString, 20, fmData, "Druh"),
    TjivField::Make("Vyska", "", jivInt32, 0, fmData, "Výška"),
    TjivField::Make("Prumer", "", jivDouble, 0, fmData, "Průměr koruny"),
    TjivField::Make("Zasazen", "", jivDate, 0, fmData, "Zasazen"),
    TjivField::Make("Stav", "", jivInt32, 0, fmData, "Stav"),
    TjivField::Make("Poznamka", "", jivAnsiText, 0, fmData, "Poznámka"),
    TjivField::Make("Zdravy", "", jivBoolean, 0, fmData, "Zdravý"),
    TjivField::Make("Pevne", "", jivInt32, 0, fmData, "Pevné"),
    TjivField::Make("Doc", "", jivInt32, 0, fmData, "Dokumenty"),
    TjivField::Make("Zmenil", "", jivInt32, 0, fmData, "Změnil"),
    TjivField::Make("Zmeneno", "", jivDateTime, 0, fmData, "Změněno"),
});
const TjivIndices Indices = MakeJivIndices({
    TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo", true, true, false, false),
});
const TWizardFields Wizards{Column("Kind", wtGrfKind),       Column("Level", wtGrfLevel),
                            Column("Specif", wtGrfSpecif),   Column("Number", wtGrfNumber),
                            Column("Druh", wtUnchanged),     Column("Vyska", wtUnchanged),
                            Column("Prumer", wtUnchanged),   Column("Zasazen", wtUnchanged),
                            Column("Stav", wtItems, "1=zdravý,2=poškozený,3=suchý"),
                            Column("Poznamka", wtUnchanged), Column("Zdravy", wtUnchanged),
                            Column("Pevne", wtUnchanged),    Column("Doc", wtDocuments),
                            Column("Zmenil", wtUpdateUser),  Column("Zmeneno", wtUpdateTime)};

const TDateTime ServerNow = EncodeDateTime(2026, 12, 31, 8, 30, 0, 0);
constexpr std::uint32_t ActiveUserNo = 7;

// The application: level 1 of the trees with its database; refusals by object number.
class TUpdApp : public TGrfAppInterface {
public:
  TUpdApp() : TGrfAppInterface(nullptr) {}
  TGrfAppLevelRec GetLevel(std::uint16_t Level) override {
    TGrfAppLevelRec r;
    r.Number = Level;
    r.Kinds = 0xFFFE;
    r.PermitActions.set();
    r.AllowEditAttributes = true;
    r.AllowEditLabelText = true;
    return r;
  }
  std::string GetLevelShortName(std::uint16_t Level) override { return Level == 1 ? "Stromy" : ""; }
  bool GetPrimaryDatabaseExists(std::uint16_t Level) override { return Level == 1; }
  int GetPrimaryDatabaseIndex(std::uint16_t Level) override { return Level == 1 ? 0 : -1; }
  TGrfAppDatabaseRec GetDatabaseRec(int) override {
    TGrfAppDatabaseRec r;
    r.LevelNumber = 1;
    r.FieldDef = Fields;
    r.WizardDef = Wizards;
    return r;
  }
  Ref<IDbFile> PrimaryActiveDatabase(std::uint16_t Level, bool, bool) override { return Level == 1 ? Db : nullptr; }
  bool FileAccessAction(const std::string&, std::uint16_t Level, TDBAction, std::string&) override {
    return !Forbidden.count(Level);
  }
  bool GetUpdateFieldPermited(std::uint16_t, int FieldIndex, const std::string& FieldName) override {
    // The identity stays as it is; the Specif field is the application's to offer.
    return (FieldIndex == fSpecif || FieldIndex > fNumber) && FieldName != "Pevne";
  }
  TGrfSpecifMode GrfSpecifMode() override { return SpecifMode; }
  bool AcceptObject(TDBAction, const Ref<IGrfObject>& Obj, std::string& Why) override {
    Why = "objekt " + std::to_string(Obj->Number()) + " aplikace nepřijala";
    return !NotAccepted.count(Obj->Number());
  }
  bool AcceptChanges(TDBAction, const Ref<IGrfObject>& Obj, std::string& Why) override {
    Why = "změnu objektu " + std::to_string(Obj->Number()) + " aplikace nepřijala";
    return !ChangeRefused.count(Obj->Number());
  }
  bool DbAdmin(TDBAction Action, Ref<IGrfObject>& Obj, std::string&) override {
    Admins.push_back(Action);
    if (const TDbUpdateRecord* r = CurrentDbUpdateRecord()) {
      Ref<IjivDataSource> s = r->Db->FetchDataSource();
      SeenDruh[Obj->Number()] = s->GetValue(r->Buffer, fDruh).AsString();
    }
    // An object the graphic file cannot hold: its write fails after its record was written.
    if (Unstorable.count(Obj->Number()))
      if (Ref<TObjPoint> p = QueryInterface<TObjPoint>(Obj)) p->SetOrigin(TMapCoordF{9e9, 9e9});
    return true;
  }
  void BeginAction(TDBAction A) override { Actions.push_back("begin " + std::to_string(A)); }
  void EndAction(TDBAction A) override { Actions.push_back("end " + std::to_string(A)); }
  std::string ObjectName(const Ref<IMapObject>& Obj) override { return "strom " + std::to_string(Obj->Number()); }
  int StyleThemeCount() override { return 0; }
  int LabelThemeCount() override { return 0; }

  Ref<IDbFile> Db;
  TGrfSpecifMode SpecifMode = gsmNumber;
  std::set<std::uint16_t> Forbidden;
  std::set<int> NotAccepted, ChangeRefused, Unstorable;
  std::vector<TDBAction> Admins;
  std::map<int, std::string> SeenDruh;
  std::vector<std::string> Actions;
};

// Temporary locks as the lock manager keeps them: ours, and those of another user.
class TLocks : public virtual ILockMgr, public virtual TInterfacedObject {
public:
  void Activate() override {}
  void Deactivate() override {}
  TLockType Info(const std::string&, const std::string&, const TGrfIdt& Idt, TLockRec&) override {
    return Ours.count(Idt.Number) || Others.count(Idt.Number) ? ltTemporary : ltUnlocked;
  }
  bool Unlocked(const std::string&, const std::string&, const TGrfIdt& Idt, bool) override {
    FMsg = "je zamčen uživatelem Dvořák";
    return !Others.count(Idt.Number);
  }
  bool Acquire(const std::string&, const std::string&, const TGrfIdt& Idt, const std::string& Description,
               bool) override {
    if (Others.count(Idt.Number)) {
      FMsg = "je zamčen uživatelem Dvořák";
      return false;
    }
    Descriptions.insert(Description);
    Ours.insert(Idt.Number);
    return true;
  }
  bool Release(const std::string&, const std::string&, const TGrfIdt& Idt) override {
    ++Releases;
    FMsg = "zámek nebyl nalezen";
    return Ours.erase(Idt.Number) > 0;
  }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime) override {
    return false;
  }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime,
                        std::uint32_t) override {
    return false;
  }
  bool ReleasePermanent(const std::string&, const std::string&, const TGrfIdt&, bool) override { return false; }
  std::string LastMsg() override { return FMsg; }
  void Clear(const std::string&, const std::string&, const TGrfIdt&, const TGrfIdt&) override {}

  std::set<int> Ours, Others;
  std::set<std::string> Descriptions;
  int Releases = 0;

private:
  std::string FMsg;
};

// The fixture's helpers are public: the cases' checks reach them through the fixture.
class DbUpdate : public archivetest::ArchiveFixture {
public:
  void SetUp() override {
    ArchiveFixture::SetUp();
    SetSilentMode(true);
    TJivError e;
    Grf = TGrfFile::Open("DATA", "Zelen", "", true, e);
    ASSERT_TRUE(Grf) << e.ToString();
    Db = TDbFile::Open("DATA", "Zelen", "Zelen_1", "", Fields, Indices, Wizards, TVersion(0x0100),
                       JivFieldsDataSize(Fields), true, e);
    ASSERT_TRUE(Db) << e.ToString();
    App = MakeRef<TUpdApp>();
    App->Db = Db;
    Locks = MakeRef<TLocks>();
    // Trees 1 to 4 on level 1 with their records; a tree 5 on level 2 without a database.
    for (int n = 1; n <= 4; ++n) PutTree(n, n == 3 ? "javor" : "lípa", n == 2 ? 0 : 5 * n);
    auto other = MakeRef<TObjPoint>();
    other->SetOrigin(TMapCoordF{1000, 2500});
    other->SetIdt(TGrfIdt::Make(1, 2, 0, 5));
    ASSERT_TRUE(Grf->ObjectInsert(other, true));
    TSelectSite sel;
    sel.SessionName = "eng";
    Selection = NewFoundSet(sel, TJivFullName::Make("DATA", "Zelen", ""));
  }
  void TearDown() override {
    Selection = nullptr;
    if (Grf) Grf->Close();
    Grf = nullptr;
    if (App) App->Db = nullptr;
    if (Db) Db->Close();
    Db = nullptr;
    App = nullptr;
    SetSilentMode(false);
    ArchiveFixture::TearDown();
  }

  void PutTree(int Number, const std::string& Druh, int Vyska) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{1000.0 + Number, 2000.0});
    p->SetIdt(TGrfIdt::Make(1, 1, 0, Number));
    ASSERT_TRUE(Grf->ObjectInsert(p, true));
    Ref<IjivDataSource> s = Db->FetchDataSource();
    std::vector<std::uint8_t> b(static_cast<std::size_t>(s->GetRecordSize()), 0);
    SetDbRecIdt(b.data(), p->Idt());
    s->SetValue(b.data(), fDruh, TjivValue(Druh));
    s->SetValue(b.data(), fVyska, TjivValue(std::int64_t{Vyska}));
    s->SetValue(b.data(), fPrumer, TjivValue(2.5));
    s->SetValue(b.data(), fStav, TjivValue(std::int64_t{1}));
    s->SetValue(b.data(), fPoznamka, TjivValue(std::string("stará poznámka")));
    s->SetValue(b.data(), fPevne, TjivValue(std::int64_t{40 + Number}));
    ASSERT_TRUE(Db->Write(b.data()));
    s->RecordNull(b.data());
  }
  TjivValue Value(int Number, int Field) {
    Ref<IjivDataSource> s = Db->FetchDataSource();
    std::vector<std::uint8_t> b(static_cast<std::size_t>(s->GetRecordSize()), 0);
    EXPECT_TRUE(Db->Read(TGrfIdt::Make(1, 1, 0, Number), b.data(), true)) << Number;
    TjivValue v = s->GetTrueValue(b.data(), Field);
    s->RecordNull(b.data());
    return v;
  }
  std::string Text(int Number, int Field) {
    const TjivValue v = Value(Number, Field);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.AsString();
  }
  std::int64_t Int(int Number, int Field) {
    const TjivValue v = Value(Number, Field);
    return v.IsNull() || v.IsEmpty() ? 0 : v.AsInt64();
  }
  std::vector<std::string> Records() {
    std::vector<std::string> r;
    for (int n = 1; n <= 4; ++n) r.push_back(Db->ReadXml(TGrfIdt::Make(1, 1, 0, n)));
    return r;
  }
  void Select(std::initializer_list<int> Numbers) {
    for (int n : Numbers) Selection->Insert(TGrfIdt::Make(1, n == 5 ? 2 : 1, 0, n), 1);
  }
  TDbUpdateSite Site() {
    TDbUpdateSite s;
    s.Fields.App = App;
    s.Fields.ActiveUser = [] { return ActiveUserNo; };
    s.Fields.ServerTime = [] { return ServerNow; };
    s.Locks = Locks;
    s.Work = TJivFullName::Make("DATA", "Zelen", "");
    s.ActiveFile = [this] { return Grf; };
    s.Selection = [this] { return Selection; };
    s.WorkObjects = [this](const std::string& Caption, const TGrfReadProc& Proc) {
      return Selection->Count() > 0 ? Selection->ReadObjects(pmNone, Caption, "", Proc) : lrOK;
    };
    s.WorkDatabase = [this] { return Session->DatabaseOpen("DATA"); };
    s.ObjectName = [](const Ref<IGrfObject>& Obj) { return "strom " + std::to_string(Obj->Number()); };
    s.DrawObject = [this](const Ref<IGrfObject>& Obj, int Mode) { Drawn.emplace_back(Obj->Number(), Mode); };
    s.RedrawSelect = [this] { ++Redraws; };
    return s;
  }
  // The row's editor as the user changes it: the value set, then the editor's own notice.
  template <class T>
  static T* Ed(TDbUpdateForm& D, int Field) {
    T* e = dynamic_cast<T*>(D.Fields().Editor(1, Field));
    EXPECT_TRUE(e) << "editor of field " << Field;
    return e;
  }

  Ref<IGrfFile> Grf;
  Ref<IDbFile> Db;
  Ref<TUpdApp> App;
  Ref<TLocks> Locks;
  Ref<ISelectFile> Selection;
  std::vector<std::pair<int, int>> Drawn;
  int Redraws = 0;
};

TEST_F(DbUpdate, EachFieldKindWritesItsValueIntoEverySelectedRecordAndNoOther) {
  struct TCase {
    const char* Name;
    int Field;
    std::function<void(TDbUpdateForm&)> Edit;
    std::function<void(DbUpdate&, int Number)> Check;
  };
  const TDateTime planted = EncodeDate(2025, 4, 15);
  const std::vector<TCase> cases = {
      {"text", fDruh, [](TDbUpdateForm& D) { Ed<TcrCustomEdit>(D, fDruh)->setText("dub letní"); },
       [](DbUpdate& T, int N) { EXPECT_EQ(T.Text(N, fDruh), "dub letní"); }},
      {"integer", fVyska, [](TDbUpdateForm& D) { Ed<TcrNumericEdit>(D, fVyska)->SetValue(TVariant(std::int64_t{17})); },
       [](DbUpdate& T, int N) { EXPECT_EQ(T.Int(N, fVyska), 17); }},
      {"negative float", fPrumer, [](TDbUpdateForm& D) { Ed<TcrNumericEdit>(D, fPrumer)->SetValue(TVariant(-1.25)); },
       [](DbUpdate& T, int N) { EXPECT_DOUBLE_EQ(T.Value(N, fPrumer).AsDouble(), -1.25); }},
      {"float zero", fPrumer, [](TDbUpdateForm& D) { Ed<TcrNumericEdit>(D, fPrumer)->SetValue(TVariant(0.0)); },
       [](DbUpdate& T, int N) { EXPECT_DOUBLE_EQ(T.Value(N, fPrumer).AsDouble(), 0.0); }},
      {"date", fZasazen, [planted](TDbUpdateForm& D) { Ed<TcrDateEdit>(D, fZasazen)->SetDate(planted); },
       [planted](DbUpdate& T, int N) { EXPECT_DOUBLE_EQ(T.Value(N, fZasazen).AsDateTime(), planted); }},
      {"code list item", fStav, [](TDbUpdateForm& D) { Ed<QComboBox>(D, fStav)->setCurrentIndex(2); },
       [](DbUpdate& T, int N) { EXPECT_EQ(T.Int(N, fStav), 3); }},
      {"long text", fPoznamka, [](TDbUpdateForm& D) { Ed<TcrCustomEdit>(D, fPoznamka)->setText("ořez 2026"); },
       [](DbUpdate& T, int N) { EXPECT_EQ(T.Text(N, fPoznamka), "ořez 2026"); }},
      {"check box", fZdravy, [](TDbUpdateForm& D) { Ed<QCheckBox>(D, fZdravy)->setChecked(true); },
       [](DbUpdate& T, int N) { EXPECT_TRUE(T.Value(N, fZdravy).AsBoolean()); }},
      {"emptied text", fPoznamka, [](TDbUpdateForm& D) { Ed<TcrCustomEdit>(D, fPoznamka)->setText(""); },
       [](DbUpdate& T, int N) { EXPECT_EQ(T.Text(N, fPoznamka), ""); }},
      {"emptied number (Null)", fVyska, [](TDbUpdateForm& D) { Ed<TcrNumericEdit>(D, fVyska)->setText(""); },
       [](DbUpdate& T, int N) { EXPECT_TRUE(DbUpdateFieldEmpty(jivInt32, T.Value(N, fVyska))) << T.Int(N, fVyska); }},
  };
  Select({1, 2, 4});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string untouched3 = Db->ReadXml(TGrfIdt::Make(1, 1, 0, 3));
    TDbUpdateDlg dlg(nullptr, Site(), Grf);
    ASSERT_TRUE(dlg.Prepare());
    dlg.SelectLevel(1);
    ASSERT_FALSE(dlg.StartBtn()->isEnabled()) << "nothing changed yet";
    c.Edit(dlg);
    ASSERT_TRUE(dlg.Fields().Indicator(1, c.Field)->Changed()) << "the editor marks its row";
    EXPECT_TRUE(dlg.StartBtn()->isEnabled());
    dlg.SaveNodes();
    EXPECT_TRUE(dlg.Result().Succeeded()) << DbUpdateFailureText(dlg.Result());
    EXPECT_EQ(dlg.Result().Written, 3);
    for (int n : {1, 2, 4}) {
      SCOPED_TRACE(n);
      c.Check(*this, n);
      EXPECT_EQ(Int(n, fZmenil), ActiveUserNo) << "the update user follows every write";
      EXPECT_NEAR(Value(n, fZmeneno).AsDateTime(), ServerNow, 1e-7) << "stored to the millisecond";
      EXPECT_EQ(Int(n, fPevne), 40 + n) << "a field the application keeps from bulk updates";
    }
    EXPECT_EQ(Db->ReadXml(TGrfIdt::Make(1, 1, 0, 3)), untouched3) << "an object not selected";
    EXPECT_TRUE(Locks->Ours.empty()) << "no lock of the run stays";
  }
  EXPECT_EQ(Locks->Descriptions, std::set<std::string>{"hromadná editace databáze"});
  EXPECT_GT(Redraws, 0);
}

TEST_F(DbUpdate, OnlyEmptyFieldsAreFilledAndAnUntouchedFieldIsNeverWritten) {
  Select({1, 2, 3});
  TDbUpdateDlg dlg(nullptr, Site(), Grf);
  ASSERT_TRUE(dlg.Prepare());
  dlg.SelectLevel(1);
  // The records read differ in the kind and the height, and agree in the crown.
  EXPECT_FALSE(dlg.Fields().Indicator(1, fDruh)->Equivalent());
  EXPECT_FALSE(dlg.Fields().Indicator(1, fVyska)->Equivalent());
  EXPECT_TRUE(dlg.Fields().Indicator(1, fPrumer)->Equivalent());
  EXPECT_EQ(Ed<TcrCustomEdit>(dlg, fDruh)->text().toStdString(), "lípa") << "the first record's value";
  dlg.OnlyNotNillChk()->setChecked(true);
  Ed<TcrNumericEdit>(dlg, fVyska)->SetValue(TVariant(std::int64_t{9}));
  // A change made and taken back still counts as a change.
  Ed<TcrCustomEdit>(dlg, fPoznamka)->setText("x");
  Ed<TcrCustomEdit>(dlg, fPoznamka)->setText("stará poznámka");
  dlg.SaveNodes();
  EXPECT_EQ(Int(1, fVyska), 5) << "a height already filled in stays";
  EXPECT_EQ(Int(2, fVyska), 9) << "the height 0 is filled";
  EXPECT_EQ(Int(3, fVyska), 15);
  EXPECT_EQ(Text(3, fDruh), "javor") << "a field not changed in the dialog is never written";
  EXPECT_EQ(Int(2, fZmenil), ActiveUserNo);
  EXPECT_EQ(Int(1, fZmenil), 0) << "a record into which nothing was written keeps its update user";
  EXPECT_TRUE(dlg.Result().Succeeded());
}

TEST_F(DbUpdate, ObjectsHeldByAnotherOrRefusedAreLeftAndTheRunReportsIt) {
  Select({1, 2, 3, 4});
  Locks->Others = {2};
  App->NotAccepted = {3};
  {
    TDbUpdateDlg dlg(nullptr, Site(), Grf);
    ASSERT_TRUE(dlg.Prepare());
    EXPECT_EQ(dlg.ModeObjects().size(), 2u) << "1 and 4 are locked and read";
    EXPECT_EQ(Locks->Ours, (std::set<int>{1, 4})) << "the objects are held while the dialog is open";
    EXPECT_EQ(dlg.LoadRefused(), 2);
    dlg.SelectLevel(1);
    Ed<TcrCustomEdit>(dlg, fDruh)->setText("buk");
    // The application refuses the change of 4 when it is stored.
    App->ChangeRefused = {4};
    dlg.SaveNodes();
    const TDbUpdateResult& r = dlg.Result();
    EXPECT_FALSE(r.Succeeded());
    EXPECT_EQ(r.Written, 1);
    EXPECT_EQ(r.Refused, 3);
    EXPECT_NE(DbUpdateFailureText(r).find("Záznamy 3 objektů"), std::string::npos) << DbUpdateFailureText(r);
    EXPECT_FALSE(dlg.ModalResultOk(mrOk)) << "a failed run is no success";
    EXPECT_TRUE(Locks->Ours.empty());
  }
  EXPECT_EQ(Text(1, fDruh), "buk");
  for (int n : {2, 3, 4}) EXPECT_NE(Text(n, fDruh), "buk") << n;
  EXPECT_EQ(Locks->Others, std::set<int>{2}) << "another's lock is never touched";
}

TEST_F(DbUpdate, LocksGoWhenTheDialogIsCancelledOrCannotOpen) {
  struct TCase {
    const char* Name;
    std::set<int> Others;
    std::set<std::uint16_t> Forbidden;
    bool Opens;
  };
  const TCase cases[] = {
      {"cancelled", {}, {}, true},
      {"every object held by another", {1, 2}, {}, false},
      {"the level forbidden", {}, {1}, false},
  };
  Select({1, 2, 5});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Locks->Others = c.Others;
    App->Forbidden = c.Forbidden;
    const std::vector<std::string> before = Records();
    TDbUpdateDlg dlg(nullptr, Site(), Grf);
    ASSERT_EQ(dlg.Prepare(), c.Opens);
    if (c.Opens) {
      EXPECT_EQ(dlg.Nodes().size(), 1u) << "level 2 has no database";
      EXPECT_EQ(dlg.Tree()->topLevelItem(0)->text(0).toStdString(), "1 Stromy  (2)");
      dlg.SelectLevel(1);
      Ed<TcrCustomEdit>(dlg, fDruh)->setText("buk");
      dlg.reject();
    }
    EXPECT_TRUE(Locks->Ours.empty());
    EXPECT_EQ(Records(), before) << "nothing written";
  }
}

TEST_F(DbUpdate, OneUndoTakesTheWholeRunBackAndTheApplicationSawEachRecord) {
  Select({1, 2, 3, 4});
  const std::vector<std::string> before = Records();
  TDbUpdateDlg dlg(nullptr, Site(), Grf);
  ASSERT_TRUE(dlg.Prepare());
  dlg.SelectLevel(1);
  Ed<TcrCustomEdit>(dlg, fDruh)->setText("jírovec");
  Ed<TcrNumericEdit>(dlg, fVyska)->SetValue(TVariant(std::int64_t{21}));
  dlg.SaveNodes();
  ASSERT_TRUE(dlg.Result().Succeeded()) << DbUpdateFailureText(dlg.Result());
  const std::vector<std::string> after = Records();
  EXPECT_NE(after, before);
  // DbAdmin had the record about to be written, by reference, and only while it ran.
  EXPECT_EQ(App->Admins, std::vector<TDBAction>(4, dbaDbUpdate));
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(App->SeenDruh[n], "jírovec") << n;
  EXPECT_EQ(CurrentDbUpdateRecord(), nullptr);
  EXPECT_EQ(App->Actions, (std::vector<std::string>{"begin " + std::to_string(dbaDbUpdate),
                                                     "end " + std::to_string(dbaDbUpdate)}));
  EXPECT_EQ(Drawn.size(), 8u) << "four objects drawn old and new";

  ASSERT_TRUE(Mgr_->CanUndo());
  EXPECT_EQ(Mgr_->UndoCaption(), "hromadná aktualizace záznamů interních databází");
  ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
  EXPECT_EQ(Records(), before);
  EXPECT_FALSE(Mgr_->CanUndo()) << "the run was one step";
  ASSERT_TRUE(Mgr_->Redo()) << Mgr_->LastError();
  EXPECT_EQ(Records(), after);
}

TEST_F(DbUpdate, AnObjectThatCannotBeStoredKeepsItsRecordAndTheStepStaysUndoable) {
  Select({1, 2, 3});
  App->Unstorable = {2};
  const std::vector<std::string> before = Records();
  std::string error;
  Ref<IGrfObject> stored = Grf->ObjectReadGrf(TGrfIdt::Make(1, 1, 0, 2), error);
  ASSERT_TRUE(stored) << error;
  TDbUpdateDlg dlg(nullptr, Site(), Grf);
  ASSERT_TRUE(dlg.Prepare());
  dlg.SelectLevel(1);
  Ed<TcrCustomEdit>(dlg, fDruh)->setText("platan");
  dlg.SaveNodes();
  EXPECT_FALSE(dlg.Result().Succeeded());
  EXPECT_EQ(dlg.Result().Failed, 1);
  EXPECT_EQ(dlg.Result().Written, 2);
  const std::vector<std::string> after = Records();
  EXPECT_EQ(after[1], before[1]) << "the record of the object not stored went back with it";
  EXPECT_EQ(Text(1, fDruh), "platan");
  EXPECT_EQ(Text(3, fDruh), "platan");
  Ref<IGrfObject> two = Grf->ObjectReadGrf(TGrfIdt::Make(1, 1, 0, 2), error);
  ASSERT_TRUE(two) << error;
  EXPECT_TRUE(two->SameObject(stored)) << "the object as it was";
  // What the archive kept is exactly what was written: undo brings the rest back.
  ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
  EXPECT_EQ(Records(), before);
}

TEST_F(DbUpdate, TheFileUpdateWorksOnTheSelectionOrOnEveryRecord) {
  struct TCase {
    const char* Name;
    std::vector<int> Selected;
    std::set<int> Locked;
    std::set<int> Written;
  };
  const TCase cases[] = {
      {"the selection", {2, 4}, {}, {2, 4}},
      {"the whole file", {}, {}, {1, 2, 3, 4}},
      {"the whole file, one held by another", {}, {3}, {1, 2, 4}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Selection->Clear();
    for (int n : c.Selected) Selection->Insert(TGrfIdt::Make(1, 1, 0, n), 1);
    Locks->Others = c.Locked;
    TDbUpdateDlgO dlg(nullptr, Site(), Grf);
    EXPECT_EQ(dlg.Selection() != nullptr, !c.Selected.empty());
    EXPECT_NE(dlg.windowTitle().toStdString().find(c.Selected.empty() ? "Zelen" : "výběr"), std::string::npos);
    dlg.CreateLevelNodes();
    ASSERT_EQ(dlg.Nodes().size(), 1u) << "level 2 has no database";
    dlg.LoadNodes();
    EXPECT_EQ(dlg.Nodes()[0].Count, c.Selected.empty() ? 4 : static_cast<int>(c.Selected.size()));
    dlg.SelectLevel(1);
    Ed<QComboBox>(dlg, fStav)->setCurrentIndex(1);
    dlg.SaveNodes();
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(Int(n, fStav), c.Written.count(n) ? 2 : 1) << n;
    EXPECT_EQ(dlg.Result().Succeeded(), c.Locked.empty());
    EXPECT_EQ(dlg.Result().Written, static_cast<int>(c.Written.size()));
    // Back to the first state for the next case, in one undo.
    ASSERT_TRUE(Mgr_->Undo()) << Mgr_->LastError();
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(Int(n, fStav), 1) << n;
  }
  EXPECT_TRUE(App->Admins.empty()) << "the file's update writes without DbAdmin";
}

TEST_F(DbUpdate, TheRowsFollowTheFieldsTheirKindsAndWhatWasRead) {
  TDbUpdateFieldSite site;
  site.App = App;
  TDbUpdateFields fields(site);
  QWidget host;
  // Nothing read: every row shows different values and starts empty.
  QScrollArea* panel = fields.CreateLevelPanel(&host, 1, 0, Db, {}, {});
  ASSERT_TRUE(panel);
  for (int i : {fKind, fLevel, fNumber, fPevne}) EXPECT_EQ(fields.Indicator(1, i), nullptr) << i;
  for (int i : {fSpecif, fDruh, fVyska, fStav, fDoc}) {
    ASSERT_TRUE(fields.Indicator(1, i)) << i;
    EXPECT_FALSE(fields.Indicator(1, i)->Equivalent()) << i;
  }
  EXPECT_EQ(dynamic_cast<TcrCustomEdit*>(fields.Editor(1, fDruh))->text(), "");
  EXPECT_EQ(fields.Editor(1, fDruh)->width(), 160) << "a string of 20 characters";
  EXPECT_EQ(dynamic_cast<TcrCustomEdit*>(fields.Editor(1, fDruh))->maxLength(), 20);
  EXPECT_EQ(fields.Editor(1, fVyska)->width(), 100);
  EXPECT_EQ(fields.Editor(1, fDruh)->objectName().toStdString(), "ED_1_4");
  EXPECT_EQ(fields.Indicator(1, fDruh)->objectName().toStdString(), "VS_1_4");
  ASSERT_TRUE(fields.TimeEditor(1, fZmeneno));
  EXPECT_EQ(fields.TimeEditor(1, fZmeneno)->objectName().toStdString(), "TI_1_14");
  EXPECT_GT(fields.TimeEditor(1, fZmeneno)->y(), fields.Editor(1, fZmeneno)->y()) << "the time on the next row";
  ASSERT_TRUE(panel->widget());
  EXPECT_GE(panel->widget()->height(), fields.TimeEditor(1, fZmeneno)->geometry().bottom())
      << "the scroll range reaches the last row";
  auto* stav = dynamic_cast<QComboBox*>(fields.Editor(1, fStav));
  ASSERT_TRUE(stav);
  EXPECT_EQ(stav->itemText(1).toStdString(), "2. poškozený");
  // A kind without an editor can be marked changed and still writes nothing.
  EXPECT_EQ(fields.Editor(1, fDoc), nullptr);
  fields.Indicator(1, fDoc)->SetChanged(true);
  EXPECT_TRUE(fields.LevelChanged(1));
  Ref<IjivDataSource> s = Db->FetchDataSource();
  std::vector<std::uint8_t> b(static_cast<std::size_t>(s->GetRecordSize()), 0);
  EXPECT_FALSE(fields.ApplyValues(b.data(), 1, Db, 0));
  EXPECT_FALSE(fields.LevelChanged(2));

  // With the Specif field hidden its row is left out and the next field takes its place.
  App->SpecifMode = gsmHide;
  EXPECT_EQ(DbUpdateNumberSpec(jivWord16).Width, 50);
  TDbUpdateFields again(site);
  ASSERT_TRUE(again.CreateLevelPanel(&host, 1, 0, Db, {}, {}));
  EXPECT_EQ(again.Indicator(1, fSpecif), nullptr);
  EXPECT_EQ(again.CreateLevelPanel(&host, 1, 0, nullptr, {}, {}), nullptr) << "no database, no panel";
}

// The pickers of the other layers' numbers, laps, lists, companies and users: disabled without
// their layer or the program's choice, and with them showing the names, choosing by their button
// and writing the number with its partner fields (the lap's second crossing, the lap's street and
// the street's name).
TEST_F(DbUpdate, ThePickersOfOtherLayersChooseAndWriteWithTheirPartnerFields) {
  enum : int { pKind, pLevel, pSpecif, pNumber, pCadaster, pWard, pStreet, pStreetName, pCrossing1, pCrossing2, pJunction1, pJunction2, pClass,
               pProvider, pCompany, pUser, pCount };
  const TjivFields fields = MakeJivFields({
      TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh objektu"),
      TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
      TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
      TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
      TjivField::Make("Cadaster", "", jivInt32, 0, fmData, "Katastr"),
      TjivField::Make("Ward", "", jivInt32, 0, fmData, "Obvod"),
      TjivField::Make("Street", "", jivInt32, 0, fmData, "Ulice"),
      TjivField::Make("StreetName", "", jivAnsiString, 40, fmData, "Název ulice"),
      TjivField::Make("Crossing1", "", jivInt32, 0, fmData, "Úsek I"),
      TjivField::Make("Crossing2", "", jivInt32, 0, fmData, "Úsek II"),
      TjivField::Make("Junction1", "", jivInt32, 0, fmData, "Silnice I"),
      TjivField::Make("Junction2", "", jivInt32, 0, fmData, "Silnice II"),
      TjivField::Make("Trida", "", jivByte, 0, fmData, "Třída komunikace"),
      TjivField::Make("Spravce", "", jivInt32, 0, fmData, "Správce"),
      TjivField::Make("Firma", "", jivWord32, 0, fmData, "Firma"),
      TjivField::Make("Prevzal", "", jivWord32, 0, fmData, "Převzal"),
  });
  const TWizardFields wizards{Column("Kind", wtGrfKind),         Column("Level", wtGrfLevel),
                              Column("Specif", wtGrfSpecif),     Column("Number", wtGrfNumber),
                              Column("Cadaster", wtCadaster),   Column("Ward", wtWard),
                              Column("Street", wtStreet),       Column("StreetName", wtStreetName),
                              Column("Crossing1", wtCrossing1), Column("Crossing2", wtCrossing2),
                              Column("Junction1", wtJunction1), Column("Junction2", wtJunction2),
                              Column("Trida", wtStnCommunicationClass), Column("Spravce", wtStnProvider),
                              Column("Firma", wtCompany, "FIRMY"),       Column("Prevzal", wtUser)};
  class TPickApp : public TUpdApp {
  public:
    TGrfAppDatabaseRec GetDatabaseRec(int) override {
      TGrfAppDatabaseRec r;
      r.LevelNumber = 1;
      r.FieldDef = FieldDef;
      r.WizardDef = WizardDef;
      return r;
    }
    bool GetUpdateFieldPermited(std::uint16_t, int FieldIndex, const std::string&) override { return FieldIndex > 3; }
    TjivFields FieldDef;
    TWizardFields WizardDef;
  };
  auto app = MakeRef<TPickApp>();
  app->FieldDef = fields;
  app->WizardDef = wizards;
  TJivError e;
  Ref<IDbFile> db = TDbFile::Open("DATA", "Zelen", "Zelen_P", "", fields, Indices, wizards, TVersion(0x0100),
                                  JivFieldsDataSize(fields), true, e);
  ASSERT_TRUE(db) << e.ToString();
  TjivValues read(pCount, TjivValue::Null());
  read[pCadaster] = TjivValue(std::int64_t{102});
  read[pCrossing1] = TjivValue(std::int64_t{12});
  read[pCrossing2] = TjivValue(std::int64_t{13});
  read[pCompany] = TjivValue(std::int64_t{4});
  const std::vector<bool> differ(pCount, true);
  QWidget host;

  TDbUpdateFieldSite bare;
  bare.App = app;
  TDbUpdateFields without(bare);
  ASSERT_TRUE(without.CreateLevelPanel(&host, 1, 0, db, read, differ));
  for (int i : {pCadaster, pWard, pStreet, pCrossing1, pJunction1, pClass, pProvider, pCompany, pUser}) {
    ASSERT_TRUE(without.Editor(1, i)) << i;
    EXPECT_FALSE(without.Editor(1, i)->isEnabled()) << "no layer or choice for field " << i;
  }
  EXPECT_EQ(without.Editor(1, pStreetName), nullptr) << "written with its street";
  EXPECT_EQ(without.Editor(1, pCrossing2), nullptr) << "written with its lap";

  // The program's choices; the road network is not in this log-in.
  std::set<TLayerType> present{ltCad, ltDst, ltStn};
  std::vector<std::string> asked;
  TDbUpdateFieldSite site;
  site.App = app;
  site.LayerPresent = [&present](TLayerType L) { return present.count(L) > 0; };
  site.NumberName = [](TWizardDataType Kind, const std::string&, std::int32_t N) {
    if (Kind == wtStreet) return N == 7 ? std::string("Lesní") : std::to_string(N);
    if (Kind == wtWard) return std::string("obvod ") + std::to_string(N);
    return N == 102 ? std::string("Líšeň") : N == 103 ? std::string("Žebětín") : std::to_string(N);
  };
  site.ChooseNumber = [&asked](TWizardDataType Kind, const std::string&, std::int32_t& N) {
    asked.push_back(std::to_string(Kind) + ":" + std::to_string(N));
    N = Kind == wtCadaster ? 103 : Kind == wtWard ? 5 : 7;
    return true;
  };
  site.ChooseStreetLap = [](TStreetLap& Lap) {
    EXPECT_EQ(Lap.Crossing1, 12) << "the choice starts at the lap read";
    Lap = TStreetLap{21, 22};
    return true;
  };
  site.ChooseRoadLap = [](TRoadLap&) { return false; };
  site.LapStreet = [](const TStreetLap& Lap) { return Lap.Crossing1 == 21 ? 7 : 0; };
  site.NetworkList = [](TWizardDataType Kind) {
    return Kind == wtStnCommunicationClass ? std::vector<std::string>{"Nezařazeno", "Dálnice", "Silnice"}
         : Kind == wtStnProvider           ? std::vector<std::string>{"1=Město", "20=Kraj"}
                                           : std::vector<std::string>{};
  };
  site.CompanyName = [](const std::string& Book, std::uint32_t C) { return Book + " " + std::to_string(C); };
  site.SelectCompany = [](const std::string&, std::uint32_t& C, std::string& Name) {
    C = 9;
    Name = "Zahrady s.r.o.";
    return true;
  };
  site.UserName = [](std::uint32_t U) { return "uživatel " + std::to_string(U); };
  site.SelectUser = [](std::uint32_t& U) {
    U = 3;
    return true;
  };
  TDbUpdateFields with(site);
  ASSERT_TRUE(with.CreateLevelPanel(&host, 1, 0, db, read, differ));
  const auto edit = [&with](int Field) {
    auto* ed = dynamic_cast<TcrComboEdit*>(with.Editor(1, Field));
    EXPECT_TRUE(ed) << Field;
    return ed;
  };
  EXPECT_EQ(edit(pCadaster)->text().toStdString(), "Líšeň");
  EXPECT_EQ(edit(pCrossing1)->text().toStdString(), "12 - 13");
  EXPECT_EQ(edit(pCompany)->text().toStdString(), "FIRMY 4");
  EXPECT_TRUE(edit(pJunction1)->text().isEmpty()) << "a road lap shows only with the road network";
  {
    TjivValues noLap = read;
    noLap[pCrossing1] = TjivValue(std::int64_t{0});
    noLap[pCrossing2] = TjivValue(std::int64_t{0});
    TDbUpdateFields blank(site);
    ASSERT_TRUE(blank.CreateLevelPanel(&host, 1, 0, db, noLap, differ));
    auto* lap = dynamic_cast<TcrComboEdit*>(blank.Editor(1, pCrossing1));
    ASSERT_TRUE(lap);
    EXPECT_TRUE(lap->text().isEmpty()) << "a record without a lap shows none, not 0 - 0";
  }
  for (int i : {pCadaster, pWard, pStreet, pCrossing1, pJunction1, pClass, pProvider, pCompany, pUser})
    EXPECT_TRUE(with.Editor(1, i)->isEnabled()) << i;
  host.show();
  for (int i : {pCadaster, pWard, pStreet, pCrossing1, pJunction1, pCompany, pUser}) {
    TcrComboEdit* ed = edit(i);
    QTest::mouseClick(ed->Button(), Qt::LeftButton);
  }
  EXPECT_EQ(asked, (std::vector<std::string>{std::to_string(wtCadaster) + ":102", std::to_string(wtWard) + ":0",
                                             std::to_string(wtStreet) + ":0"}));
  EXPECT_EQ(edit(pCadaster)->text().toStdString(), "Žebětín");
  EXPECT_EQ(edit(pStreet)->text().toStdString(), "Lesní");
  EXPECT_EQ(edit(pCrossing1)->text().toStdString(), "21 - 22");
  EXPECT_EQ(edit(pCompany)->text().toStdString(), "Zahrady s.r.o.");
  EXPECT_EQ(edit(pUser)->text().toStdString(), "uživatel 3");
  EXPECT_FALSE(with.Indicator(1, pJunction1)->Changed()) << "a cancelled choice changes nothing";
  auto* cls = dynamic_cast<QComboBox*>(with.Editor(1, pClass));
  ASSERT_TRUE(cls);
  ASSERT_EQ(cls->count(), 3);
  cls->setCurrentIndex(2);
  auto* provider = dynamic_cast<QComboBox*>(with.Editor(1, pProvider));
  ASSERT_TRUE(provider);
  EXPECT_EQ(provider->itemText(1).toStdString(), "20. Kraj");
  provider->setCurrentIndex(1);

  Ref<IjivDataSource> s = db->FetchDataSource();
  std::vector<std::uint8_t> b(static_cast<std::size_t>(s->GetRecordSize()), 0);
  s->SetValue(b.data(), pJunction1, TjivValue(std::int64_t{55}));
  ASSERT_TRUE(with.ApplyValues(b.data(), 1, db, 0));
  const auto at = [&](int Field) {
    const TjivValue v = s->GetTrueValue(b.data(), Field);
    return v.IsNull() || v.IsEmpty() ? std::string("-") : v.AsString();
  };
  EXPECT_EQ(at(pCadaster), "103");
  EXPECT_EQ(at(pWard), "5");
  EXPECT_EQ(at(pCrossing1), "21");
  EXPECT_EQ(at(pCrossing2), "22");
  EXPECT_EQ(at(pStreet), "7") << "the lap's street";
  EXPECT_EQ(at(pStreetName), "Lesní");
  EXPECT_EQ(at(pJunction1), "55") << "never chosen";
  EXPECT_EQ(at(pClass), "2");
  EXPECT_EQ(at(pProvider), "20");
  EXPECT_EQ(at(pCompany), "9");
  EXPECT_EQ(at(pUser), "3");
  s->RecordNull(b.data());

  // The street network gone from the log-in: its pickers and lists are disabled again.
  present.erase(ltStn);
  TDbUpdateFields noNetwork(site);
  ASSERT_TRUE(noNetwork.CreateLevelPanel(&host, 1, 0, db, read, differ));
  for (int i : {pStreet, pCrossing1, pJunction1, pClass, pProvider})
    EXPECT_FALSE(noNetwork.Editor(1, i)->isEnabled()) << i;
  EXPECT_TRUE(noNetwork.Editor(1, pCadaster)->isEnabled());
  db->Close();
}

TEST(DbUpdateFieldRules, SizesEmptinessCaptionsAndItems) {
  struct TNum {
    TjivFieldType Type;
    int Width, Decimals;
    double Min, Max;
  };
  for (const TNum& c : {TNum{jivByte, 30, 0, 0, 255}, TNum{jivWord16, 50, 0, 0, 65535},
                        TNum{jivWord32, 100, 0, 0, 4294967295.0}, TNum{jivInt8, 30, 0, -128, 127},
                        TNum{jivInt16, 50, 0, -32768, 32767}, TNum{jivInt32, 100, 0, -2147483648.0, 2147483647.0},
                        TNum{jivSingle, 100, 3, -3.4028235e38, 3.4028235e38}, TNum{jivBoolean, 0, 0, 0, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.Type));
    const TDbUpdateNumberSpec s = DbUpdateNumberSpec(c.Type);
    EXPECT_EQ(s.Width, c.Width);
    EXPECT_EQ(s.Decimals, c.Decimals);
    EXPECT_DOUBLE_EQ(s.Min, c.Min);
    EXPECT_DOUBLE_EQ(s.Max, c.Max);
  }
  EXPECT_EQ(DbUpdateTextWidth(TjivField::Make("A", "", jivAnsiString, 5, fmData, ""), 420), 80);
  EXPECT_EQ(DbUpdateTextWidth(TjivField::Make("A", "", jivUniString, 40, fmData, ""), 420), 160);
  EXPECT_EQ(DbUpdateTextWidth(TjivField::Make("A", "", jivAnsiChar, 0, fmData, ""), 420), 20);
  EXPECT_EQ(DbUpdateTextWidth(TjivField::Make("A", "", jivAnsiText, 0, fmData, ""), 420), 234);

  struct TEmpty {
    TjivFieldType Type;
    TjivValue Value;
    bool Empty;
  };
  const TEmpty empties[] = {
      {jivInt32, TjivValue(std::int64_t{0}), true},   {jivInt32, TjivValue(std::int64_t{5}), false},
      {jivInt32, TjivValue::Null(), true},             {jivDouble, TjivValue(-0.5), false},
      {jivDate, TjivValue::FromDate(0), true},         {jivDateTime, TjivValue::FromDate(46000.5), false},
      {jivAnsiString, TjivValue(std::string()), true}, {jivAnsiString, TjivValue(std::string("lípa")), false},
      {jivAnsiText, TjivValue::Null(), true},          {jivAnsiChar, TjivValue(std::string(1, '\0')), true},
      {jivAnsiChar, TjivValue(std::string("A")), false},
      // Other types are always written.
      {jivBoolean, TjivValue(true), true},             {jivBoolean, TjivValue(false), true},
  };
  for (std::size_t i = 0; i < std::size(empties); ++i)
    EXPECT_EQ(DbUpdateFieldEmpty(empties[i].Type, empties[i].Value), empties[i].Empty) << "case " << i;

  // One character is 10 pixels: a caption of exactly 110 stays whole, a longer one is cut.
  const auto tenEach = [](const std::string& T) { return static_cast<int>(QString::fromStdString(T).size()) * 10; };
  EXPECT_EQ(DbUpdateFitCaption("Průměr kmen", 110, tenEach), "Průměr kmen");
  EXPECT_EQ(DbUpdateFitCaption("Průměr kmene", 110, tenEach), "Průměr kmen...");
  EXPECT_EQ(DbUpdateCodeText({3, 12}), ";3;12;");
  EXPECT_EQ(DbUpdateCodeText({}), "");
  EXPECT_EQ(DbUpdateItemText("12", "lípa"), "12. lípa");
  EXPECT_EQ(DbUpdateItemText("L", "lípa"), "lípa");
  const auto items = DbUpdateParamItems("1=zdravý,2=poškozený,X");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1], (std::pair<std::string, std::string>{"2", "poškozený"}));
  EXPECT_EQ(items[2], (std::pair<std::string, std::string>{"X", "X"}));
}

}  // namespace dbupdatetest
}  // namespace korvi
