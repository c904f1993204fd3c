// Whether an action may start (the ordered tests of AcceptAction, each with its own reason),
// whether an object may take part or be stored, the area-of-influence test and the start of the
// built-in actions.
#include <gtest/gtest.h>

#include <functional>

#include "base/R_Conv.h"
#include "base/R_GlobalFlags.h"
#include "layers/grf/appinterface/tests/AppTestKit.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjGroup.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPicture.h"
#include "objects/T_ObjPoint.h"

namespace korvi::apptest {
namespace {

// An application with level 5 "Zeleň\Stromy" (default permits) active and selected, one point
// selected, and a second level 6 "Zeleň\Keře" that permits nothing.
struct TProtocolFixture : TAppFixture {
  TProtocolFixture() {
    App->RegisterLevel(Level(5, "Zeleň\\Stromy"));
    App->RegisterLevel(Level(6, "Zeleň\\Keře", TDBActions{}));
    Env->Layer->Levels->AddLevel(5, "Zeleň\\Stromy");
    Env->Layer->Levels->AddLevel(6, "Zeleň\\Keře");
    Env->Layer->FileCfg->Level = 5;
    Env->Layer->Kinds = DroKinds({1});
  }
  // A file-access object of the work file that is on and lets nobody do anything.
  void LockFileAccess() {
    auto Access = MakeRef<TObjFileAccess>();
    Access->SetUse(true);
    Env->Put("grfdb", "PARK", 138, 0, 0, Access);
  }
};

TjivFields IdtFieldsPlus() {
  return {TjivField::Make("Kind", "", jivByte, 1, fmData, ""), TjivField::Make("Level", "", jivWord16, 2, fmData, ""),
          TjivField::Make("Specif", "", jivInt32, 4, fmData, ""),
          TjivField::Make("Number", "", jivInt32, 4, fmData, ""),
          TjivField::Make("Druh", "", jivInt32, 4, fmData, "")};
}

TjivIndices IdtIndex() {
  TjivIndex I;
  I.Name = "Idt";
  return {I};
}

struct TAcceptCase {
  const char* Name;
  TDBAction Action;
  std::function<void(TProtocolFixture&)> Setup;
  std::string Expected;  // empty: the action may start
};

TEST(AcceptAction, OrderedTestsGiveTheirOwnReasons) {
  const std::vector<TAcceptCase> Cases = {
      {"no map window", dbaCreate, [](auto& F) { F.Env->MapWindows = 0; }, "Není k dispozici mapové okno!"},
      {"busy drawing", dbaCreate, [](auto&) { SetGlobalFlag(gfProcessRunning); },
       "Právě probíhá kreslení nebo identifikace!"},
      {"ident mode, read-write", dbaDbEdit,
       [](auto& F) {
         F.Env->Running = ModeBit(omIdent);
         F.Env->Active = omIdent;
       },
       "Akci  <b>Editace databáze</b> nelze zahájit v tomto operačním módu!"},
      {"ident mode, read-only", dbaInfo,
       [](auto& F) {
         F.Env->Running = ModeBit(omIdent);
         F.Env->Active = omIdent;
       },
       ""},
      {"edit mode blocks read-only too", dbaInfo,
       [](auto& F) {
         F.Env->Running = ModeBit(omEditLine) | ModeBit(omIdent);
         F.Env->Active = omEditLine;
       },
       "Akci  <b>Informace o grafice</b> nelze zahájit v tomto operačním módu!"},
      {"selection mode blocks nothing", dbaGrfEdit,
       [](auto& F) {
         F.Env->Running = ModeBit(omGrfSelect);
         F.Env->Active = omGrfSelect;
       },
       ""},
      {"not in any level", dbaDbShow, [](auto&) {}, "Akce <b>Prohlížení databáze</b> není v této aplikaci podporována!"},
      {"no right", dbaCreate, [](auto& F) { F.Env->Rights["Actions\\A_Create"] = false; },
       "Akce <b>Tvorba objektu</b> není povolena v právech uživatele!"},
      {"no work file", dbaCreate, [](auto& F) { F.Env->Layer->HasWorkFile = false; }, "Není zvolen pracovní soubor!"},
      {"at most one", dbaAutoCreate,
       [](auto& F) {
         F.Env->AscD->Modules.insert(amAutoCreate);
         F.Env->Layer->Count = 2;
       },
       "Může být vybrán maximálně jeden objekt!"},
      {"exactly one", dbaGrfEdit, [](auto& F) { F.Env->Layer->Count = 2; }, "Musí být vybrán právě jeden objekt!"},
      {"one or more", dbaDuplicate, [](auto& F) { F.Env->Layer->Count = 0; }, "Musí být vybrán jeden nebo více objektů!"},
      {"more than one", dbaAlign, [](auto&) {}, "Musí být vybrán více objektů než jeden!"},
      {"one level refuses", dbaDelete, [](auto& F) { F.Env->Layer->Levs = {6}; },
       "Akce <b>Vymazat</b> není  v aplikaci povolena ve vrtvě <b>6 Keře</b>!"},
      {"level unknown to the file", dbaDelete,
       [](auto& F) {
         F.App->RegisterLevel(Level(7, "Zeleň\\Louky", TDBActions{}));
         F.Env->Layer->Levs = {7};
       },
       "Akce <b>Vymazat</b> není  v aplikaci povolena ve vrtvě <b>7 ???" "</b>!"},
      {"no selected level permits", dbaDelete,
       [](auto& F) {
         F.App->RegisterLevel(Level(7, "Zeleň\\Louky", TDBActions{}));
         F.Env->Layer->Levs = {6, 7};
       },
       "Akce <b>Vymazat</b> není  v aplikaci povolena v žádné z vybraných vrstev!"},
      {"objects in two levels", dbaReport,
       [](auto& F) {
         F.Env->AscD->Modules.insert(amFastReport);
         F.App->RegisterLevel(Level(8, "Zeleň\\Sestavy", DbActions({dbaReport})));
         F.Env->Layer->Levs = {8, 5};
       },
       "Vybrané objekty musí být v jedné vrstvě!"},
      {"kind not of the action", dbaUngroup, [](auto& F) { F.Env->Layer->Kinds = DroKinds({2}); },
       "Musí být vybrán objekt druhu <b>Skupina</b>"},
      {"kinds of the action listed in order", dbaEquidistant, [](auto& F) { F.Env->Layer->Kinds = DroKinds({7}); },
       "Musí být vybrán objekt druhu <b>Linie, Plocha, Elipsa, Oblouk</b>"},
      {"group among the kinds", dbaUngroup, [](auto& F) { F.Env->Layer->Kinds = DroKinds({2, 8}); }, ""},
      {"work file not active", dbaDelete, [](auto& F) { F.Env->Layer->WorkActive = false; },
       "Soubor <b>PARK</b> musí být aktivní!"},
      {"no active level", dbaCreate, [](auto& F) { F.Env->Layer->FileCfg->Level = 0; }, "Aktivní vrstva není vybrána!"},
      {"active level refused by the file", dbaCreate, [](auto& F) { F.LockFileAccess(); },
       "V souboru <b>PARK</b> nemáte ve vrstvě <b>5 Stromy</b> povolenu akci <b>Tvorba objektu</b>"},
      {"the one selected level refused by the file", dbaDelete, [](auto& F) { F.LockFileAccess(); },
       "V souboru <b>PARK</b> nemáte ve vrstvě <b>5 Stromy</b> povolenu akci <b>Vymazat</b>"},
      {"selected levels refused by the file", dbaDelete,
       [](auto& F) {
         F.App->RegisterLevel(Level(9, "Zeleň\\Záhony"));
         F.Env->Layer->Levs = {5, 9};
         F.LockFileAccess();
       },
       "V souboru <b>PARK</b> nemáte v žádné z vybraných vrstev povolenu akci <b>Vymazat</b>"},
      {"all levels refused by the file", dbaPresetCreate,
       [](auto& F) {
         F.Env->Put("grfdb", "PARK", 128, 0, 0, F.Env->Layer->Levels);
         F.LockFileAccess();
       },
       "V souboru <b>PARK</b> nemáte v žádné z vrstev povolenu akci <b>Přednastavená tvorba</b>"},
      {"graphic table synchronising", dbaDelete, [](auto& F) { F.Env->SyncRefused = {"PARK"}; },
       "Tabulka PARK se synchronizuje"},
      {"level database of the active level synchronising", dbaCreate,
       [](auto& F) {
         F.App->RegisterDatabase(5, "_STR", TVersion(0x0100), 20, IdtFieldsPlus(), IdtIndex(), {}, "");
         F.Env->SyncRefused = {"PARK_STR"};
       },
       "Tabulka PARK_STR se synchronizuje"},
      {"database edit asks the first object's level database only", dbaDbEdit,
       [](auto& F) {
         F.App->RegisterLevel(Level(10, "Zeleň\\Stromy DB", DbActions({dbaDbEdit})));
         F.App->RegisterDatabase(10, "_S10", TVersion(0x0100), 20, IdtFieldsPlus(), IdtIndex(), {}, "");
         F.Env->Layer->Levs = {10};
         F.Env->Layer->FirstIdt = TGrfIdt::Make(1, 10, 0, 3);
         F.Env->SyncRefused = {"PARK", "PARK_S10"};
       },
       "Tabulka PARK_S10 se synchronizuje"},
      {"documents table synchronising", dbaDocumentsEdit,
       [](auto& F) {
         F.Env->AscD->Modules.insert(amDocuments);
         F.Env->SyncRefused = {"PARK_Doc"};
       },
       "Tabulka PARK_Doc se synchronizuje"},
      {"empty clipboard", dbaAppPaste, [](auto&) {}, "Schránka je prázdná!"},
      {"clipboard of another application", dbaAppPaste,
       [](auto& F) { F.Env->Clipboard = {"Qeld application Jiná"}; }, "Schránka je prázdná!"},
      {"clipboard of the application", dbaAppPaste,
       [](auto& F) { F.Env->Clipboard = {"Qeld application Zelen"}; }, ""},
      {"no map objects to paste", dbaGrfPaste, [](auto&) {}, "Schránka je prázdná!"},
      {"no external databases", dbaExternalDbShow, [](auto& F) { F.Env->Layer->ExternalDbs = 0; },
       "Objekt nemá připojené žádné externí databáze!"},
      {"no documents", dbaDocumentsShow,
       [](auto& F) {
         F.Env->AscD->Modules.insert(amDocuments);
         F.Env->Layer->AnyDocument = false;
       },
       "Objekt nemá připojené žádné dokumenty!"},
      {"lock a locked object", dbaLock,
       [](auto& F) {
         F.Env->AscD->Modules.insert(amLocks);
         F.Env->Lock = LockStatePermanent;
       },
       "Objekt je již zamčen!"},
      {"unlock an unlocked object", dbaUnlock, [](auto& F) { F.Env->AscD->Modules.insert(amLocks); },
       "Objekt není zamčen!"},
      {"unlock several whatever their state", dbaUnlock,
       [](auto& F) {
         F.Env->AscD->Modules.insert(amLocks);
         F.Env->Layer->Count = 3;
       },
       ""},
      {"create on the active level", dbaCreate, [](auto&) {}, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TProtocolFixture F;
    C.Setup(F);
    std::string Log = "stale";
    const bool Ok = F.App->AcceptAction(C.Action, Log);
    ClearGlobalFlag(gfProcessRunning);
    EXPECT_EQ(Ok, C.Expected.empty());
    EXPECT_EQ(Log, C.Expected);
  }
}

TEST(AcceptAction, PrepareActionAsksTheOverride) {
  struct TStrictApp : TTestApp {
    using TTestApp::TTestApp;
    bool AcceptAction(TDBAction, std::string& LogText) override {
      LogText = "aplikace nesouhlasí";
      return false;
    }
  };
  TProtocolFixture F;
  auto App = MakeRef<TStrictApp>(F.Env);
  std::string Log;
  EXPECT_FALSE(App->PrepareAction(dbaCreate, Log));
  EXPECT_EQ(Log, "aplikace nesouhlasí");
}

Ref<IGrfObject> NewObject(int Kind, std::uint16_t Level, double X = 1000, double Y = 2000) {
  Ref<IGrfObject> O;
  switch (Kind) {
    case 1: {
      auto P = MakeRef<TObjPoint>();
      P->SetOrigin(TMapCoordF{X, Y});
      O = P;
      break;
    }
    case 2: O = MakeRef<TObjLine>(); break;
    case 7: O = MakeRef<TObjPicture>(); break;
    default: O = MakeRef<tObjGroup>(); break;
  }
  O->SetLevel(Level);
  O->SetNumber(17);
  return O;
}

struct TObjectCase {
  const char* Name;
  TDBAction Action;
  int Kind;
  std::uint16_t Level;
  std::function<void(TProtocolFixture&)> Setup;
  std::string Expected;  // after the object's name; empty: accepted
};

TEST(AcceptObject, RefusalsNameTheObject) {
  const std::vector<TObjectCase> Cases = {
      {"action not in the application", dbaDbShow, 1, 5, [](auto&) {}, " akce <b>Prohlížení databáze</b> není v aplikaci podporována"},
      {"level does not permit", dbaDelete, 1, 6, [](auto&) {},
       " nemáte povolenu akci <b>Vymazat</b> ve vrstvě <b>6 Keře</b>"},
      {"no right", dbaDelete, 1, 5, [](auto& F) { F.Env->Rights["Actions\\A_GrfDelete"] = false; },
       " akce <b>Vymazat</b> není povolena v právech uživatele"},
      {"kind outside the action", dbaEquidistant, 7, 5, [](auto&) {},
       " akce <b>Ekvidistanta</b>  nelze vykonat pro druh <b>Obrázek</b>"},
      {"file access refuses", dbaDelete, 1, 5, [](auto& F) { F.LockFileAccess(); },
       " V souboru <b>PARK</b> nemáte ve vrstvě č. <b>5</b> povolenu akci <b>Vymazat</b>"},
      {"forbidden area of influence", dbaDelete, 1, 5,
       [](auto& F) {
         F.Env->AscD->Modules.insert(amSectorRights);
         F.Env->SectorLayer = true;
         F.Env->InSector = true;
         F.Env->SectorName = "Sever";
         F.Env->SectorRight = false;
       },
       " se nalézá v zakázané oblasti vlivu Sever!"},
      {"read-only action skips the file and the area", dbaCopy, 1, 5,
       [](auto& F) {
         F.LockFileAccess();
         F.Env->AscD->Modules.insert(amSectorRights);
         F.Env->SectorLayer = true;
         F.Env->InSector = true;
         F.Env->SectorRight = false;
       },
       ""},
      {"line may be deleted", dbaDelete, 2, 5, [](auto&) {}, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TProtocolFixture F;
    C.Setup(F);
    Ref<IGrfObject> Obj = NewObject(C.Kind, C.Level);
    std::string Log = "stale";
    const bool Ok = F.App->AcceptObject(C.Action, Obj, Log);
    EXPECT_EQ(Ok, C.Expected.empty());
    EXPECT_EQ(Log, C.Expected.empty() ? "" : GrfIdtText(Obj->Idt()) + C.Expected);
  }
}

TEST(AcceptChanges, KindOfTheLevelAndAreaOfInfluence) {
  TProtocolFixture F;
  F.App->RegisterLevel(Level(11, "Zeleň\\Body", DefaultPermitActions(), DroKinds({1})));
  std::string Log;
  EXPECT_TRUE(F.App->AcceptChanges(dbaGrfEdit, NewObject(1, 11), Log));
  EXPECT_EQ(Log, "");
  Ref<IGrfObject> Line = NewObject(2, 11);
  EXPECT_FALSE(F.App->AcceptChanges(dbaGrfEdit, Line, Log));
  EXPECT_EQ(Log, GrfIdtText(Line->Idt()) + " je nepovoleného druhu <b>Linie</b> ve vrstvě <b>11 ???" "</b>");
  // An unregistered level allows every kind.
  EXPECT_TRUE(F.App->AcceptChanges(dbaGrfEdit, NewObject(7, 300), Log));

  F.Env->AscD->Modules.insert(amSectorRights);
  F.Env->SectorLayer = true;
  F.Env->InSector = true;
  F.Env->SectorName = "Jih";
  F.Env->SectorRight = false;
  Ref<IGrfObject> P = NewObject(1, 11);
  EXPECT_FALSE(F.App->AcceptChanges(dbaGrfEdit, P, Log));
  EXPECT_EQ(Log, GrfIdtText(P->Idt()) + " se nalézá v zakázané oblasti vlivu Jih!");
  // An object at the origin has no position and passes.
  EXPECT_TRUE(F.App->AcceptChanges(dbaGrfEdit, NewObject(1, 11, 0, 0), Log));
  // Without the module the areas are not asked.
  F.Env->AscD->Modules.erase(amSectorRights);
  EXPECT_TRUE(F.App->AcceptChanges(dbaGrfEdit, P, Log));
}

TEST(ActionExecute, BuiltInActionsGoToTheLayerOrTheirModule) {
  TProtocolFixture F;
  for (TDBAction A : {dbaCreate, dbaGrfEdit, dbaDelete, dbaDbEdit, dbaUnlock, dbaApp3}) F.App->ActionExecute(A);
  EXPECT_EQ(F.Env->Layer->Actions, (std::vector<std::string>{"GrfCreation", "GrfEditation", "Delete", "DbEditation", "Unlock"}));
  F.App->ActionExecute(dbaShowPE);
  F.App->ActionExecute(dbaLots);
  EXPECT_EQ(F.Env->ModuleActions, (std::vector<TDBAction>{dbaShowPE, dbaLots}));
}

TEST(MakeNewIdt, WithoutWorkFileRefuses) {
  TProtocolFixture F;
  std::string Log;
  EXPECT_FALSE(F.App->MakeNewIdt(dbaCreate, NewObject(1, 5), Log));
  EXPECT_EQ(Log, "Není zvolen pracovní soubor!");
}

}  // namespace
}  // namespace korvi::apptest

namespace korvi::apptest {
namespace {

TEST(ObjectForCreation, KindTableLevelStyleAttributesAndPresetCaption) {
  TProtocolFixture F;
  TGrfAppLevelRec Trees = Level(12, "Zeleň\\Stromy");
  Trees.Style = "Strom";
  F.App->RegisterLevel(Trees);
  F.Env->Attributes["GrfCreationAttribs\\Map\\Bod"] = {TGrfAttr{akPointRotation, TVariant(0.5)}};
  F.Env->Session["GrfCreationAttribs\\Map|LastPresetCaption"] = EncodeUniStrToText("Lípa řada");

  Ref<IGrfObject> P = F.App->ObjectForCreation(dbaPresetCreate, 1, 12);
  ASSERT_TRUE(P);
  EXPECT_EQ(P->Kind(), 1);
  EXPECT_EQ(P->Level(), 12);
  EXPECT_EQ(P->LayerType(), ltGrf);
  EXPECT_EQ(P->Table().TableName, "PARK");
  EXPECT_EQ(P->GetStyle(1), "Strom");
  EXPECT_DOUBLE_EQ(P->GetAttributeByKind(akPointRotation).AsDouble(), 0.5);
  EXPECT_EQ(P->GetAppData("PresetCreation"), "Lípa řada");
  EXPECT_TRUE(P->Labels().empty());

  // Plain creation keeps no preset caption; an unregistered level sets no style.
  Ref<IGrfObject> L = F.App->ObjectForCreation(dbaCreate, 2, 300);
  ASSERT_TRUE(L);
  EXPECT_EQ(L->GetAppData("PresetCreation"), "");
  EXPECT_EQ(L->GetStyle(1), "");
  // A damaged stored caption gives an empty one, not an error.
  F.Env->Session["GrfCreationAttribs\\Map|LastPresetCaption"] = "*** není Base64 ***";
  EXPECT_EQ(F.App->ObjectForCreation(dbaPresetCreate, 1, 12)->GetAppData("PresetCreation"), "");
  EXPECT_FALSE(F.App->ObjectForCreation(dbaCreate, 0, 12));
}

}  // namespace
}  // namespace korvi::apptest
