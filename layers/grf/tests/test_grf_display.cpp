// What the rows of graphic files and of their database parts show beside the stored values (level
// names, specifs, selection, clip, locks, positions, labels, object names), the database part's
// reader of a selection, the read adapters, the palette, and the numbers of files that the
// application server synchronises. The vector layer, its selection, the lock manager and the
// server's numbering are doubles offered through the registry as their owners offer them.

#include <gtest/gtest.h>

#include <map>

#include "dbaccess/tables/S_LockFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/tests/SelectFileDouble.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "objects/T_ObjText.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjPalette.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {
namespace {

constexpr double DY0 = 700000, DX0 = 1000000;

class TSelectDouble : public TSelectFileDouble {
public:
  bool Exists(const TGrfIdt& Idt) override { return Find(Idt) != nullptr; }
  double Clip(const TGrfIdt& Idt) override {
    const auto* e = Find(Idt);
    return e ? e->second : 0;
  }
  TReadResult ReadIdts(TProgressMode, const std::string&, const std::string& Filter,
                       const TIdtReadProc& ReadProc) override {
    Filters.push_back(Filter);
    for (const auto& e : Items) ReadProc(e.first, e.second);
    return Answer;
  }
  const std::pair<TGrfIdt, double>* Find(const TGrfIdt& Idt) const {
    for (const auto& e : Items)
      if (e.first.Kind == Idt.Kind && e.first.Level == Idt.Level && e.first.Specif == Idt.Specif &&
          e.first.Number == Idt.Number)
        return &e;
    return nullptr;
  }
  std::vector<std::pair<TGrfIdt, double>> Items;
  std::vector<std::string> Filters;
  TReadResult Answer = lrOK;
};

class TLabelCfgDouble : public virtual ILayerGrfCfg, public virtual TInterfacedObject {
public:
  std::int32_t ActiveStyleTheme() override { return 0; }
  std::int32_t ActiveLabelTheme() override { return LabelTheme; }
  void GetDrawCfg(const std::string&, const TJivFullName&, int, TGrfDrawCfg&) override {}
  std::int32_t LabelTheme = 0;
};

class TVectorLayerDouble : public virtual ILayerGRF, public virtual ILayerGrfState, public virtual TInterfacedObject {
public:
  std::string ObjectName(const Ref<IGrfObject>& Obj) override { return "Strom č. " + std::to_string(Obj->Idt().Number); }
  void GetDrawCfg(const std::string&, const TJivFullName&, TGrfDrawCfg&) override {}
  Ref<ILayerGrfCfg> Cfg() override { return LabelCfg; }
  Ref<IGrfAppInterface> App() override { return nullptr; }
  std::string ActiveTableName() override { return Active; }
  Ref<ISelectFile> SelectFile() override { return Selection; }
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override {
    return TableName + ": objekt " + std::to_string(Idt.Number);
  }
  TGrfSpecifMode GrfSpecifMode() override { return SpecifMode; }
  std::string GrfSpecifAsText(std::int32_t Specif) override { return "druh dřeviny " + std::to_string(Specif); }

  Ref<TLabelCfgDouble> LabelCfg = MakeRef<TLabelCfgDouble>();
  std::string Active = "Zelen";
  Ref<TSelectDouble> Selection = MakeRef<TSelectDouble>();
  TGrfSpecifMode SpecifMode = gsmNumber;
};

class TLayersDouble : public virtual ILayerMgr, public virtual TInterfacedObject {
public:
  Ref<ILayerComm> GetLayer(TLayerType Layer) override { return Layer == ltGrf ? Ref<ILayerComm>(Grf_) : nullptr; }
  Ref<ILayerGRF> Grf() override { return Grf_; }
  Ref<TVectorLayerDouble> Grf_ = MakeRef<TVectorLayerDouble>();
};

class TLevelsCache : public virtual IGRFCache, public virtual TInterfacedObject {
public:
  Ref<IInterface> CreateDefinition(TLayerType, const TJivFullName& Table, TGrfKind Kind) override {
    Asked.push_back(Table.TableName + "/" + std::to_string(Kind));
    return Kind == 128 ? Ref<IInterface>(Levels) : nullptr;
  }
  Ref<TObjLevels> Levels = MakeRef<TObjLevels>();
  std::vector<std::string> Asked;
};

// The locks of objects by number: temporary, or permanent with a user and a description.
class TLocksDouble : public virtual ILockMgr, public virtual TInterfacedObject {
public:
  struct TLock {
    TLockType Type;
    std::uint32_t User;
    std::string Description;
  };
  void Activate() override {}
  void Deactivate() override {}
  TLockType Info(const std::string& DatabaseName, const std::string& TableName, const TGrfIdt& Idt,
                 TLockRec& Rec) override {
    Asked.push_back(DatabaseName + "/" + TableName);
    const auto it = Locks.find(Idt.Number);
    if (it == Locks.end()) return ltUnlocked;
    Rec.LockUser = it->second.User;
    Rec.Description.SetText(it->second.Description);
    return it->second.Type;
  }
  bool Unlocked(const std::string&, const std::string&, const TGrfIdt&, bool) override { return true; }
  bool Acquire(const std::string&, const std::string&, const TGrfIdt&, const std::string&, bool) override { return true; }
  bool Release(const std::string&, const std::string&, const TGrfIdt&) override { return true; }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime) override {
    return true;
  }
  bool AcquirePermanent(const std::string&, const std::string&, const TGrfIdt&, const std::string&, TDateTime,
                        std::uint32_t) override {
    return true;
  }
  bool ReleasePermanent(const std::string&, const std::string&, const TGrfIdt&, bool) override { return true; }
  std::string LastMsg() override { return {}; }
  void Clear(const std::string&, const std::string&, const TGrfIdt&, const TGrfIdt&) override {}
  std::map<std::int32_t, TLock> Locks;
  std::vector<std::string> Asked;
};

class TDbToolsDouble : public virtual IDbToolsMgr, public virtual IDbToolsLocks, public virtual TInterfacedObject {
public:
  Ref<ICodeBookMgr> CodeBookMgr() override { return nullptr; }
  Ref<ILockMgr> LockMgr() override { return Locks; }
  Ref<TLocksDouble> Locks = MakeRef<TLocksDouble>();
};

// The registry of the tables with the object model's services beside them.
class TGrfRegistry : public TTableMgrsSlots, public virtual IMapObjServices {
public:
  Ref<ILayerMgr> Layers() override { return LayerMgr; }
  Ref<IPaintMgr> Paint() override { return nullptr; }
  Ref<IGRFCache> GRFCache() override { return Cache; }
  Ref<ISysAdminMgr> SysAdmin() override { return TTableMgrsSlots::SysAdmin(); }
  Ref<TLayersDouble> LayerMgr = MakeRef<TLayersDouble>();
  Ref<TLevelsCache> Cache = MakeRef<TLevelsCache>();
};

// The server's numbering of synchronised tables.
class TSyncAsc : public tablestest::TTestAsc, public virtual IAscSyncNumbers {
public:
  bool SyncTableExists(const std::string&, const std::string&, bool& Exists, std::string& ErrorText) override {
    Exists = Synchronised;
    ErrorText = ExistsError;
    return ExistsError.empty();
  }
  bool SyncTableAccess(const std::string&, const std::string&, bool, std::string& ErrorText) override {
    ErrorText = AccessError;
    return AccessError.empty();
  }
  bool SyncUniqueNumber(const std::string& DatabaseName, const std::string& Key, std::int32_t Min, int Count,
                        std::int32_t& Number, std::string& ErrorText) override {
    Requests.push_back(DatabaseName + "|" + Key + "|" + std::to_string(Min) + "|" + std::to_string(Count));
    Number = Issued;
    ErrorText = ServerError;
    return ServerError.empty();
  }
  TSyncKeyMode SyncKeyMode() override { return Mode; }
  bool Synchronised = false;
  std::string ExistsError, AccessError, ServerError;
  std::int32_t Issued = 500;
  TSyncKeyMode Mode = smOnline;
  std::vector<std::string> Requests;
};

class GrfDisplay : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    SetSilentMode(true);
    // The palette's row is read as the program reads it, with the definition classes registered.
    RegisterNVObjectClasses();
    SyncAsc = MakeRef<TSyncAsc>();
    Grf = MakeRef<TGrfRegistry>();
    Grf->SetJIV(Mgr);
    Grf->SetASC(SyncAsc);
    Grf->SetSysAdmin(SysAdmin);
    Grf->SetArchive(Archive);
    Grf->SetDbTools(Tools);
    Registry = Grf;
    SetMapInterface(Grf);
    Layer = Grf->LayerMgr->Grf_;
    Grf->Cache->Levels->AddLevel(3, "Stromy\\Listnaté");
  }
  void TearDown() override {
    SetSilentMode(false);
    TablesFixture::TearDown();
  }
  Ref<IGrfFile> OpenFile(TLayerType LayerType = ltGrf) {
    TJivError e;
    Ref<IGrfFile> f = TGrfFile::FreeOpen(LayerType, "eng", "DATA", "Zelen", "", 77, "Zeleň",
                                         TjivTableOpenOptions{ooCanCreate, ooTestType, ooTestVersion}, e);
    EXPECT_TRUE(f) << e.ToString();
    return f;
  }
  // A line on level 3 with a label in theme 2, and a text.
  void FillObjects(const Ref<IGrfFile>& F) {
    auto line = MakeRef<TObjLine>();
    line->SetElementCount(1);
    line->SetElementCoords(0, {TMapCoordF{DY0 + 10.5, DX0 + 20.25}, TMapCoordF{DY0 + 40, DX0 + 60}});
    line->SetIdt(TGrfIdt::Make(2, 3, 17, 1));
    line->SetLabelText(2, "Alej lip");
    ASSERT_TRUE(F->ObjectInsert(line, false));
    auto text = MakeRef<TObjText>();
    text->SetOrigin(TMapCoordF{DY0 + 5, DX0 + 5});
    text->SetText("Dub letní");
    text->SetIdt(TGrfIdt::Make(4, 9, 0, 2));
    ASSERT_TRUE(F->ObjectInsert(text, false));
  }
  // The values of a field of every row, in the order of the identities.
  std::vector<TjivValue> Column(const Ref<IGrfFile>& F, const char* Field) {
    std::vector<TjivValue> out;
    const Ref<IjivDataSource> t = F->FetchDataSource();
    EXPECT_EQ(F->ReadRecords(pmNone, "", "", true, rdForward, [&](void* p) { out.push_back(t->GetValue(p, Field)); }),
              lrOK);
    return out;
  }

  Ref<TSyncAsc> SyncAsc;
  Ref<TGrfRegistry> Grf;
  Ref<TDbToolsDouble> Tools = MakeRef<TDbToolsDouble>();
  Ref<TVectorLayerDouble> Layer;
};

std::string Text(const TjivValue& V) { return V.IsNull() || V.IsEmpty() ? std::string("<none>") : V.AsString(); }
// A selection flag as a word; unset shows "<none>".
std::string Flag(const TjivValue& V) {
  return V.IsNull() || V.IsEmpty() ? std::string("<none>") : V.AsBoolean() ? "True" : "False";
}

TEST_F(GrfDisplay, RowsOfTheVectorLayerShowLevelsSpecifsSelectionLocksAndLabels) {
  Ref<IGrfFile> f = OpenFile();
  FillObjects(f);
  Layer->Selection->Items = {{TGrfIdt::Make(2, 3, 17, 1), 1.0}, {TGrfIdt::Make(4, 9, 0, 2), 0.25}};
  Layer->LabelCfg->LabelTheme = 2;
  Tools->Locks->Locks[1] = {ltPermanent, 1, "kácení"};
  Tools->Locks->Locks[2] = {ltTemporary, 0, ""};
  const struct {
    const char* Field;
    std::vector<std::string> Shown;  // the line's value, then the text's
  } cases[] = {
      {"Level", {"3 Listnaté", "9 ???"}},
      {"Specif", {"17", "0"}},
      {"Select", {"True", "True"}},
      {"Clip", {"100,0 %", "25,0 %"}},
      {"Lock", {"vlastní: kácení", "dočasný"}},
      {"Text", {"Alej lip", "Dub letní"}},
      {"ObjectName", {"Strom č. 1", "Strom č. 2"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const TjivValue& v : Column(f, c.Field)) got.push_back(std::string(c.Field) == "Select" ? Flag(v) : Text(v));
    EXPECT_EQ(got, c.Shown) << c.Field;
  }
  EXPECT_EQ(Grf->Cache->Asked.front(), "Zelen/128");
  EXPECT_EQ(Tools->Locks->Asked.front(), "DATA/Zelen");

  // The position is the object's origin in the user's coordinate format.
  const std::string position = Text(Column(f, "Position")[1]);
  EXPECT_EQ(position.front(), '[');
  EXPECT_NE(position.find("700 005"), std::string::npos) << position;
  EXPECT_NE(position.find("1 000 005"), std::string::npos) << position;
}

TEST_F(GrfDisplay, OwnersWordingAndTheFilesOfOtherLayers) {
  Ref<IGrfFile> f = OpenFile();
  FillObjects(f);
  Layer->Selection->Items = {{TGrfIdt::Make(2, 3, 17, 1), 1.0}};
  const struct {
    TLocksDouble::TLock Lock;
    const char* Shown;
  } locks[] = {
      {{ltPermanent, 1, ""}, "vlastní"},
      {{ltPermanent, 2, "oprava"}, "Dvořák: oprava"},
      {{ltPermanent, 2, ""}, "Dvořák"},
      {{ltUnlocked, 0, ""}, "<none>"},
  };
  for (const auto& c : locks) {
    Tools->Locks->Locks[1] = c.Lock;
    EXPECT_EQ(Text(Column(f, "Lock")[0]), c.Shown);
  }
  const struct {
    TGrfSpecifMode Mode;
    const char* Shown;
  } specifs[] = {{gsmHide, ""}, {gsmNumber, "17"}, {gsmText, "druh dřeviny 17"}};
  for (const auto& c : specifs) {
    Layer->SpecifMode = c.Mode;
    EXPECT_EQ(Text(Column(f, "Specif")[0]), c.Shown);
  }
  // The selection and the clip belong to the active file of the vector layer only.
  EXPECT_EQ(Flag(Column(f, "Select")[1]), "False");
  Layer->Active = "Jine";
  EXPECT_EQ(Flag(Column(f, "Select")[0]), "False") << "the same identity selected in another file";
  EXPECT_TRUE(Column(f, "Clip")[0].IsNull() || Column(f, "Clip")[0].IsEmpty());
  Layer->Active = "ZELEN";
  EXPECT_EQ(Flag(Column(f, "Select")[0]), "True") << "table names are compared without regard to case";
  f->Close();
  f = nullptr;

  Ref<IGrfFile> ref = OpenFile(ltRef);
  // Its specif stays the stored number even where the application words specifs.
  EXPECT_EQ(Text(Column(ref, "Specif")[0]), "17");
  for (const char* field : {"Select", "Clip"})
    for (const TjivValue& v : Column(ref, field)) EXPECT_TRUE(v.IsNull() || v.IsEmpty()) << field;
  // Without the layer's configuration the label of theme 0 is shown; the line has none there.
  EXPECT_EQ(Text(Column(ref, "Text")[0]), "");
}

// A table derived from the graphic-object table that adds the position in degrees.
class TGrfFileWithDegrees : public TGrfFile {
public:
  using TGrfFile::TGrfFile;
  using TGrfFile::StoredProcedure;
};

TEST_F(GrfDisplay, DegreesAreTheCentreOfTheExtentInTheWorldsCoordinates) {
  TGrfFileWithDegrees f(ltGrf, Mgr->SessionOpen("eng"), omAttach, {}, 0, "", TJivFullName::Make("DATA", "Zelen", ""));
  // An extent whose corners lie whole degrees away from its centre (a point in Prague).
  TGrfFileRecBuf r{};
  r.Kind = 2;
  r.RectY1 = 600000000;
  r.RectY2 = 886000000;
  r.RectX1 = 943000000;
  r.RectX2 = 1143000000;
  const struct {
    const char* Field;
    const char* Degrees;
  } cases[] = {{"Latitude", "50° "}, {"Longitude", "14° "}};
  for (const auto& c : cases) {
    TjivValue v;
    f.StoredProcedure(&r, 0, c.Field, v);
    EXPECT_EQ(Text(v).rfind(c.Degrees, 0), 0u) << c.Field << ": " << Text(v);
    EXPECT_NE(Text(v).find("''"), std::string::npos) << "degrees, minutes and seconds: " << Text(v);
  }
}

TEST_F(GrfDisplay, TheAdapterStopsTheReadRightAfterTheObjectThatAsksIt) {
  Ref<IGrfFile> f = OpenFile();
  for (int i = 1; i <= 5; ++i) {
    auto p = MakeRef<TObjPoint>();
    p->SetOrigin(TMapCoordF{DY0 + i, DX0 + i});
    p->SetIdt(TGrfIdt::Make(1, 1, 0, i));
    ASSERT_TRUE(f->ObjectInsert(p, false));
  }
  struct TCounter {
    std::vector<std::int32_t> Seen;
    std::int32_t StopAt;
  };
  for (std::int32_t stopAt : {3, 0}) {
    TCounter map{{}, stopAt}, grf{{}, stopAt};
    const auto stop = [](const TGrfIdt& Idt, void* Cookie, bool& Abort, std::string& Log) {
      auto* c = static_cast<TCounter*>(Cookie);
      c->Seen.push_back(Idt.Number);
      Abort = Idt.Number == c->StopAt;
      Log = "objekt " + std::to_string(Idt.Number);
    };
    const TReadResult expected = stopAt ? lrAbort : lrOK;
    EXPECT_EQ(f->ReadObjects(pmNone, "", MapReadAdapter([&](const Ref<IMapObject>& O, void* C, bool& A, std::string& L) {
                                            stop(O->Idt(), C, A, L);
                                          },
                                          &map)),
              expected);
    EXPECT_EQ(f->ReadObjects(pmNone, "", GrfReadAdapter([&](const Ref<IGrfObject>& O, void* C, bool& A, std::string& L) {
                                            stop(O->Idt(), C, A, L);
                                          },
                                          &grf)),
              expected);
    const std::vector<std::int32_t> seen = stopAt ? std::vector<std::int32_t>{1, 2, 3}
                                                  : std::vector<std::int32_t>{1, 2, 3, 4, 5};
    EXPECT_EQ(map.Seen, seen);
    EXPECT_EQ(grf.Seen, seen);
  }
}

TEST_F(GrfDisplay, ThePaletteComesFromItsObject) {
  Ref<IGrfFile> f = OpenFile();
  EXPECT_TRUE(f->GetPalette().empty());
  auto palette = MakeRef<TObjPalette>();
  palette->SetIdt(TGrfIdt::Make(130, 0, 0, 0));
  palette->ColorAdd(0xFF112233u, "tmavá");
  palette->ColorAdd(0xFFFFEE00u, "žlutá");
  ASSERT_TRUE(f->ObjectInsert(palette, false));
  std::string log;
  EXPECT_TRUE(f->ObjectRead(TGrfIdt::Make(130, 0, 0, 0), log)) << log;
  const TPalette got = f->GetPalette();
  ASSERT_EQ(got.size(), palette->Colors().size());
  EXPECT_EQ(got.back().Color, 0xFFFFEE00u);
}

TEST_F(GrfDisplay, SynchronisedFilesTakeTheirNumbersFromTheServer) {
  Ref<IGrfFile> f = OpenFile();
  auto line = MakeRef<TObjLine>();
  line->SetIdt(TGrfIdt::Make(2, 3, 7, 41));
  ASSERT_TRUE(f->ObjectInsert(line, false));
  const struct {
    const char* Name;
    bool Synchronised;
    const char* ExistsError;
    const char* AccessError;
    const char* ServerError;
    TSyncKeyMode Mode;
    std::int32_t Number;  // 0: refused; -1: any negative number
    const char* Log;
  } cases[] = {
      {"not synchronised", false, "", "", "", smOnline, 42, ""},
      {"issued", true, "", "", "", smOnline, 500, ""},
      {"state unknown", false, "spojení přerušeno", "", "", smOnline, 0, "spojení přerušeno"},
      {"no access", true, "", "Probíhá synchronizace dat", "", smOnline, 0, "Probíhá synchronizace dat"},
      {"server refuses", true, "", "", "klíč nenalezen", smOnline, 0, "klíč nenalezen"},
      {"offline", true, "", "", "bez spojení", smOffline, -1, ""},
  };
  for (const auto& c : cases) {
    SyncAsc->Synchronised = c.Synchronised;
    SyncAsc->ExistsError = c.ExistsError;
    SyncAsc->AccessError = c.AccessError;
    SyncAsc->ServerError = c.ServerError;
    SyncAsc->Mode = c.Mode;
    SyncAsc->Requests.clear();
    f->DeleteObjects(TGrfIdt::Make(129, 0, 0, 0), TGrfIdt::Make(129, 0, 0, 0), "");
    std::string log;
    const std::int32_t n = f->UniqueIdtNumber(TGrfIdt::Make(2, 3, 7, 0), log);
    if (c.Number < 0)
      EXPECT_LT(n, 0) << c.Name;
    else
      EXPECT_EQ(n, c.Number) << c.Name;
    EXPECT_EQ(log, c.Log) << c.Name;
    // The server is asked once per number, from the table's next free number on.
    const bool asked = c.Synchronised && !*c.AccessError;
    EXPECT_EQ(SyncAsc->Requests, asked ? std::vector<std::string>{"DATA|Zelen\\L\\3\\7|42|1"} : std::vector<std::string>{})
        << c.Name;
    // Only the file's own numbering writes the identity lock object.
    EXPECT_EQ(f->ObjectExists(TGrfIdt::Make(129, 0, 0, 0)), !c.Synchronised && !*c.ExistsError) << c.Name;
  }
}

// The database part of the file with the calculated columns that tie a record to its object.
class DbFileDisplay : public GrfDisplay {
protected:
  void SetUp() override {
    GrfDisplay::SetUp();
    TJivError e;
    F = TDbFile::Open("DATA", "Zelen", "Zelen_Stromy", "", Fields, Indices, Wizards, TVersion(0x0100), 15, true, e);
    ASSERT_TRUE(F) << e.ToString();
    T = F->FetchDataSource();
    for (std::int32_t n : {1, 2, 4}) {
      vizertest::TRec r(T);
      SetDbRecIdt(r.data(), TGrfIdt::Make(3, n == 4 ? 8 : 3, 0, n));
      r.Set("Height", n * 10);
      ASSERT_TRUE(F->Write(r.data()));
    }
  }
  void TearDown() override {
    T = nullptr;
    F = nullptr;
    GrfDisplay::TearDown();
  }
  static TWizardField Col(const char* Name, TWizardDataType Type) {
    TWizardField f;
    f.Name = Name;
    f.DataType = Type;
    return f;
  }
  const TjivFields Fields = MakeJivFields({
      TjivField::Make("Kind", "", jivByte, 0, fmData, "Druh"),
      TjivField::Make("Level", "", jivWord16, 0, fmData, "Vrstva"),
      TjivField::Make("Specif", "", jivInt32, 0, fmData, "Specifikace"),
      TjivField::Make("Number", "", jivInt32, 0, fmData, "Číslo"),
      TjivField::Make("Height", "", jivInt32, 0, fmData, "Výška"),
      TjivField::Make("Lock", "", jivUniString, 0, fmCalculated, "Zámek"),
      TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
      TjivField::Make("ObjName", "", jivUniText, 0, fmCalculated, "Název objektu"),
  });
  const TjivIndices Indices = MakeJivIndices({
      TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo", true, true, false, false),
  });
  const TWizardFields Wizards{Col("Kind", wtUnchanged), Col("Level", wtGrfLevel),  Col("Specif", wtUnchanged),
                              Col("Number", wtUnchanged), Col("Height", wtUnchanged), Col("Lock", wtLock),
                              Col("Select", wtSelect),   Col("ObjName", wtObjectName)};
  Ref<IDbFile> F;
  Ref<IjivDataSource> T;
};

TEST_F(DbFileDisplay, RecordsShowTheirObjectsLevelLockSelectionAndName) {
  Layer->Selection->Items = {{TGrfIdt::Make(3, 3, 0, 2), 1.0}};
  Tools->Locks->Locks[2] = {ltPermanent, 2, "posudek"};
  std::vector<std::vector<std::string>> rows;
  ASSERT_EQ(F->ReadRecords(pmNone, "", "", true, rdForward, [&](void* p) {
    rows.push_back({});
    for (const char* field : {"Level", "Lock", "Select", "ObjName"})
      rows.back().push_back(std::string(field) == "Select" ? Flag(T->GetValue(p, field)) : Text(T->GetValue(p, field)));
  }), lrOK);
  const std::vector<std::vector<std::string>> expected{
      {"Listnaté", "<none>", "False", "Zelen: objekt 1"},
      {"Listnaté", "Dvořák: posudek", "True", "Zelen: objekt 2"},
      {"", "<none>", "False", "Zelen: objekt 4"},  // an unknown level shows no name and no number
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(Tools->Locks->Asked.front(), "DATA/Zelen") << "the lock is the graphic object's";

  // The selection of another active file selects nothing here.
  Layer->Active = "Jine";
  vizertest::TRec r(T);
  ASSERT_TRUE(F->Read(TGrfIdt::Make(3, 3, 0, 2), r.data(), false));
  EXPECT_EQ(Flag(T->GetValue(r.data(), "Select")), "False");
}

TEST_F(DbFileDisplay, TheRecordsOfASelectionSkipObjectsWithoutOne) {
  auto sel = MakeRef<TSelectDouble>();
  // In the selection's order, with an object that has no record.
  sel->Items = {{TGrfIdt::Make(3, 8, 0, 4), 1.0}, {TGrfIdt::Make(3, 3, 0, 3), 1.0}, {TGrfIdt::Make(3, 3, 0, 1), 0.5}};
  for (TReadResult answer : {lrOK, lrAbort}) {
    sel->Answer = answer;
    std::vector<std::int32_t> heights;
    EXPECT_EQ(F->ReadRecordsSel(pmNone, "", sel, "(Kind=3)", true, [&](void* p) {
      heights.push_back(T->GetTrueValue(p, "Height").AsInteger());
    }), answer);
    EXPECT_EQ(heights, (std::vector<std::int32_t>{40, 10}));
  }
  EXPECT_EQ(sel->Filters.back(), "(Kind=3)");
  EXPECT_EQ(F->ReadRecordsSel(pmNone, "", nullptr, "", false, [](void*) {}), lrError);
}

}  // namespace
}  // namespace korvi
