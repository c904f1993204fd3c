// Whether actions exist in the application, the users' action rights with their cache, the
// registration of actions and rights, and the file-access rules with their cache, which a
// server message empties.
#include <gtest/gtest.h>

#include "layers/grf/appinterface/tests/AppTestKit.h"

namespace korvi::apptest {
namespace {

struct TExistsCase {
  const char* Name;
  TDBAction Action;
  std::function<void(TAppFixture&)> Setup;
  bool Exists;
};

TEST(ActionExists, DefinitionModulesLayersAndLevels) {
  const std::vector<TExistsCase> Cases = {
      {"built-in in the default levels", dbaCreate, [](auto&) {}, true},
      {"empty name", dbaCreate, [](auto&) { DbActionDef(dbaCreate).Name.clear(); }, false},
      {"empty name whatever the levels permit", dbaApp1,
       [](auto& F) { F.App->RegisterLevel(Level(5, "Zeleň\\Stromy", DbActions({dbaApp1}))); }, false},
      {"not in the default set nor any level", dbaDbShow, [](auto&) {}, false},
      {"permitted by a registered level", dbaDbShow,
       [](auto& F) { F.App->RegisterLevel(Level(5, "Zeleň\\Stromy", DbActions({dbaDbShow}))); }, true},
      {"parcels layer disabled", dbaLots, [](auto&) {}, false},
      {"parcels layer enabled", dbaLots, [](auto& F) { F.Env->Layers.insert(ltPar); }, true},
      {"archive module missing", dbaArchive, [](auto&) {}, false},
      {"archive module enabled", dbaArchive, [](auto& F) { F.Env->AscD->Modules.insert(amArchive); }, true},
      {"situation needs both modules", dbaSituation,
       [](auto& F) {
         F.Env->AscD->Modules.insert(amDocuments);
         F.App->RegisterLevel(Level(5, "Zeleň\\Stromy", DbActions({dbaSituation})));
       },
       false},
      {"situation with both modules", dbaSituation,
       [](auto& F) {
         F.Env->AscD->Modules.insert(amDocuments);
         F.Env->AscD->Modules.insert(amFastReport);
         F.App->RegisterLevel(Level(5, "Zeleň\\Stromy", DbActions({dbaSituation})));
       },
       true},
      {"definition editor knows no delete", dbaDelete, [](auto& F) { F.Env->GuiKind = 1; }, false},
      {"definition editor draws", dbaGrfEdit, [](auto& F) { F.Env->GuiKind = 2; }, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TAppFixture F;
    C.Setup(F);
    EXPECT_EQ(F.App->ActionExists(C.Action), C.Exists);
  }
}

TEST(ActionRights, CachedUntilTheRightsChange) {
  TAppFixture F;
  F.Env->Rights["Actions\\A_GrfDelete"] = false;
  EXPECT_FALSE(F.App->GetActionPermited(dbaDelete));
  const int Asked = F.Env->HasRightCalls;
  EXPECT_FALSE(F.App->GetActionPermited(dbaDelete));
  EXPECT_EQ(F.Env->HasRightCalls, Asked);  // answered from the cache
  // A right that changes is seen only once the rights manager read the rights again.
  F.Env->Rights["Actions\\A_GrfDelete"] = true;
  EXPECT_FALSE(F.App->GetActionPermited(dbaDelete));
  F.Env->RightsTime = 2;
  EXPECT_TRUE(F.App->GetActionPermited(dbaDelete));
  EXPECT_EQ(F.Env->HasRightCalls, Asked + 1);
  // A renamed action asks under its new key.
  DbActionDef(dbaDelete).Name = "A_Smazat";
  F.Env->Rights["Actions\\A_Smazat"] = false;
  EXPECT_FALSE(F.App->GetActionPermited(dbaDelete));
}

TEST(ActionRights, LevelPermitsAndModuleRights) {
  TAppFixture F;
  F.App->RegisterLevel(Level(5, "Zeleň\\Stromy", DbActions({dbaInfo})));
  EXPECT_TRUE(F.App->GetActionLevelPermited(dbaCreate, 300));  // the default set of an unregistered level
  EXPECT_FALSE(F.App->GetActionLevelPermited(dbaCreate, 5));
  EXPECT_TRUE(F.App->GetActionLevelPermited(dbaInfo, 5));

  EXPECT_FALSE(F.App->GetWCEPermited(dbaDocumentsEdit));  // module off
  F.Env->AscD->Modules.insert(amWCE);
  F.Env->Rights["Brw\\WCE\\Edit"] = false;
  EXPECT_FALSE(F.App->GetWCEPermited(dbaDocumentsEdit));
  EXPECT_TRUE(F.App->GetWCEPermited(dbaDocumentsShow));
  EXPECT_FALSE(F.App->GetWCEPermited(dbaCreate));
  F.Env->AscD->Modules.insert(amREM);
  F.Env->Rights["Brw\\REM\\View"] = false;
  EXPECT_TRUE(F.App->GetREMPermited(dbaDocumentsEdit));
  EXPECT_FALSE(F.App->GetREMPermited(dbaDocumentsShow));
}

class TRightsRegDouble : public virtual IRightsReg, public virtual TInterfacedObject {
public:
  std::vector<std::string> Lines;
  void RegisterRight(const std::string& Key, const std::string& Caption, TSystemGroup Group) override {
    Lines.push_back(Key + "|" + Caption + "|" + std::to_string(Group));
  }
};

TEST(ActionRegistry, ApplicationActionsAndTheirRights) {
  TAppFixture F;
  TDbActionRec A;
  A.Name = "A_Kaceni";
  A.Caption = "Kácení";
  TDbActionRec B = A;
  B.Name = "A_Vysadba";
  B.Caption = "Výsadba";
  F.App->RegisterActions({A, B});
  EXPECT_EQ(DbActionDef(dbaApp1).Name, "A_Kaceni");
  EXPECT_EQ(DbActionDef(dbaApp2).Name, "A_Vysadba");

  F.App->RegisterActions(std::vector<TDbActionRec>(21, B));
  EXPECT_EQ(F.App->Boxes, (std::vector<std::string>{"TGrfAppInterface.RegisterActions: Registrováno příliš mnoho akcí!"}));
  EXPECT_EQ(DbActionDef(dbaApp1).Name, "A_Kaceni");  // nothing stored

  // Rights exist for the actions that exist, in the order of the actions.
  F.App->RegisterLevel(Level(5, "Zeleň\\Stromy", DbActions({dbaApp2})));
  auto Reg = MakeRef<TRightsRegDouble>();
  F.App->RegisterRights(Reg);
  ASSERT_FALSE(Reg->Lines.empty());
  EXPECT_EQ(Reg->Lines.front(), "Actions\\A_Create|Akce objektu\\Tvorba objektu|1");
  EXPECT_EQ(Reg->Lines.back(), "Actions\\A_Vysadba|Akce objektu\\Výsadba|1");
  EXPECT_EQ(std::count(Reg->Lines.begin(), Reg->Lines.end(), "Actions\\A_Kaceni|Akce objektu\\Kácení|1"), 0);
  EXPECT_EQ(std::count_if(Reg->Lines.begin(), Reg->Lines.end(),
                          [](const std::string& L) { return L.rfind("Actions\\A_DbShow|", 0) == 0; }),
            0);
}

TEST(FileAccessRegistry, NumbersAboveZeroAndUnique) {
  TAppFixture F;
  F.App->RegisterFileAccess(3, "Kácení");
  F.App->RegisterFileAccess(0, "Nula");
  F.App->RegisterFileAccess(-1, "Záporné");
  F.App->RegisterFileAccess(3, "Znovu");
  F.App->RegisterFileAccess(1, "Výsadba");
  EXPECT_EQ(F.App->Boxes, (std::vector<std::string>{
                              "Registrované právo 'Nula' pro přístup k souboru musí mít číslo > 0!",
                              "Registrované právo 'Záporné' pro přístup k souboru musí mít číslo > 0!",
                              "Registrované právo 'Znovu' pro přístup k souboru je duplicitní!"}));
  TStringList List;
  List.Add("předem");
  F.App->RegisteredFileAccesesList(List);
  EXPECT_EQ(List.Text(), "předem\r\n3=Kácení\r\n1=Výsadba\r\n");
  EXPECT_EQ(F.App->FileAccessName(3), "Kácení");
  EXPECT_EQ(F.App->FileAccessName(2), "");
}

// The work file PARK with a file-access object whose rules the case sets; user 7 in group 40.
struct TFileAccessFixture : TAppFixture {
  Ref<TObjFileAccess> Access = MakeRef<TObjFileAccess>();
  TFileAccessFixture() {
    Env->Groups = {30, 40};
    Env->Layer->CfgD->Passwords["PARK"] = "heslo";
    Env->Put("grfdb", "PARK", 138, 0, 0, Access);
    App->RegisterFileAccess(3, "Kácení");
  }
};

struct TAccessCase {
  const char* Name;
  std::function<void(TFileAccessFixture&)> Setup;
  std::function<bool(TFileAccessFixture&, std::string&)> Ask;
  std::string Expected;  // empty: allowed
};

TEST(FileAccess, RulesOfUsersAndGroups) {
  const auto Action = [](auto& F, std::string& L) { return F.App->FileAccessAction("PARK", 5, dbaDelete, L); };
  const std::vector<TAccessCase> Cases = {
      {"rules off allow everything", [](auto& F) { F.Access->SetUse(false); }, Action, ""},
      {"no rule for the user", [](auto& F) { F.Access->SetUse(true); }, Action,
       "V souboru <b>PARK</b> nemáte ve vrstvě č. <b>5</b> povolenu akci <b>Vymazat</b>"},
      {"user allowed", [](auto& F) {
         F.Access->SetUse(true);
         F.Access->AddUsers(fatAction, 5020, {7});
       },
       Action, ""},
      {"another level's rule", [](auto& F) {
         F.Access->SetUse(true);
         F.Access->AddUsers(fatAction, 6020, {7});
       },
       Action, "V souboru <b>PARK</b> nemáte ve vrstvě č. <b>5</b> povolenu akci <b>Vymazat</b>"},
      {"a group of the user allowed", [](auto& F) {
         F.Access->SetUse(true);
         F.Access->AddGroups(fatAction, 5020, {40});
       },
       Action, ""},
      {"tool refused", [](auto& F) { F.Access->SetUse(true); },
       [](auto& F, std::string& L) { return F.App->FileAccessTool("PARK", fanFastDelete, L); },
       "V souboru <b>PARK</b> nemáte povolen nástroj <b>Rychlé mazání objektů</b>"},
      {"tool allowed to the group", [](auto& F) {
         F.Access->SetUse(true);
         F.Access->AddGroups(fatTool, fanLevels, {30});
       },
       [](auto& F, std::string& L) { return F.App->FileAccessTool("PARK", fanLevels, L); }, ""},
      {"application right refused", [](auto& F) { F.Access->SetUse(true); },
       [](auto& F, std::string& L) { return F.App->FileAccessApp("PARK", 3, L); },
       "V souboru <b>PARK</b> nemáte povolenu aplikační akci <b>Kácení</b> "},
      {"no level of the file allows", [](auto& F) {
         F.Access->SetUse(true);
         auto Levels = MakeRef<TObjLevels>();
         Levels->AddLevel(5, "Stromy");
         Levels->AddLevel(6, "Keře");
         F.Env->Put("grfdb", "PARK", 128, 0, 0, Levels);
       },
       [](auto& F, std::string& L) { return F.App->FileAccessAnyAction("PARK", dbaDelete, L); },
       "V souboru <b>PARK</b> nemáte v žádné vrstvě povolenu akci <b>Vymazat</b>"},
      {"a later level allows", [](auto& F) {
         F.Access->SetUse(true);
         F.Access->AddUsers(fatAction, 6020, {7});
         auto Levels = MakeRef<TObjLevels>();
         Levels->AddLevel(5, "Stromy");
         Levels->AddLevel(6, "Keře");
         F.Env->Put("grfdb", "PARK", 128, 0, 0, Levels);
       },
       [](auto& F, std::string& L) { return F.App->FileAccessAnyAction("PARK", dbaDelete, L); }, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFileAccessFixture F;
    C.Setup(F);
    std::string Log = "stale";
    EXPECT_EQ(C.Ask(F, Log), C.Expected.empty());
    EXPECT_EQ(Log, C.Expected);
    // A second question gives the same answer and text from the cache.
    const int Reads = F.Env->DefinitionCalls;
    Log = "stale";
    EXPECT_EQ(C.Ask(F, Log), C.Expected.empty());
    EXPECT_EQ(Log, C.Expected);
    EXPECT_EQ(F.Env->DefinitionCalls, Reads);
  }
}

TEST(FileAccess, CacheKeysAndServerMessage) {
  TFileAccessFixture F;
  std::string Log;
  EXPECT_TRUE(F.App->FileAccessAction("PARK", 5, dbaDelete, Log));  // rules off
  bool Cached = false;
  ASSERT_TRUE(F.App->FileAccessCached("ACTION\\park\\5020", Cached));  // keys ignore case
  EXPECT_TRUE(Cached);

  // The rules change on the server; the cached answer stays until the server says so.
  F.Access->SetUse(true);
  EXPECT_TRUE(F.App->FileAccessAction("PARK", 5, dbaDelete, Log));
  F.App->Activate();
  F.Env->AscD->Deliver(mtUpdateFileAccess);
  EXPECT_FALSE(F.App->FileAccessCached("action\\PARK\\5020", Cached));
  const int Reads = F.Env->DefinitionCalls;
  EXPECT_FALSE(F.App->FileAccessAction("PARK", 5, dbaDelete, Log));
  EXPECT_EQ(F.Env->DefinitionCalls, Reads + 1);

  // A second activation replaces the handler; after deactivation messages no longer clear.
  F.App->Activate();
  EXPECT_EQ(F.Env->AscD->Handlers.size(), 1u);
  F.App->Deactivate();
  EXPECT_TRUE(F.Env->AscD->Handlers.empty());
  F.Access->SetUse(false);
  F.Env->AscD->Deliver(mtUpdateFileAccess);
  EXPECT_FALSE(F.App->FileAccessAction("PARK", 5, dbaDelete, Log));
  F.App->FileAccessClear();
  EXPECT_TRUE(F.App->FileAccessAction("PARK", 5, dbaDelete, Log));
}

TEST(FileAccess, QuestionsInTurnKeepEachAnswer) {
  TFileAccessFixture F;
  F.Access->SetUse(true);
  F.Access->AddUsers(fatAction, 6020, {7});
  F.Access->AddUsers(fatTool, fanLevels, {7});
  const std::string Refused = "V souboru <b>PARK</b> nemáte ve vrstvě č. <b>5</b> povolenu akci <b>Vymazat</b>";
  std::string Log;
  // Level 5 refused, level 6 allowed, the same value as a tool, another file: asked in turns, each
  // keeps its own answer and text, and the rules are read once per question.
  const int Reads = F.Env->DefinitionCalls;
  for (int Round = 0; Round < 3; ++Round) {
    Log = "stale";
    EXPECT_FALSE(F.App->FileAccessAction("PARK", 5, dbaDelete, Log)) << Round;
    EXPECT_EQ(Log, Refused);
    EXPECT_FALSE(F.App->FileAccessAction("PARK", 5, dbaDelete, Log)) << Round;
    EXPECT_EQ(Log, Refused);
    EXPECT_TRUE(F.App->FileAccessAction("PARK", 6, dbaDelete, Log)) << Round;
    EXPECT_EQ(Log, "");
    EXPECT_TRUE(F.App->FileAccessTool("PARK", fanLevels, Log)) << Round;
    EXPECT_FALSE(F.App->FileAccessAction("PARK", 5, dbaDelete, Log)) << Round;
    EXPECT_TRUE(F.App->FileAccessAction("LOUKA", 5, dbaDelete, Log)) << "no rules for that file";
  }
  EXPECT_EQ(F.Env->DefinitionCalls, Reads + 4);
  // A change of the rules reaches the next question after the cache is cleared, also the one
  // asked last.
  EXPECT_FALSE(F.App->FileAccessAction("PARK", 5, dbaDelete, Log));
  F.Access->AddUsers(fatAction, 5020, {7});
  EXPECT_FALSE(F.App->FileAccessAction("PARK", 5, dbaDelete, Log)) << "cached until cleared";
  F.App->FileAccessClear();
  EXPECT_TRUE(F.App->FileAccessAction("PARK", 5, dbaDelete, Log));
  EXPECT_EQ(Log, "");
}

TEST(FileAccess, WithoutClientActivationChangesNothing) {
  TFileAccessFixture F;
  F.Env->HasAsc = false;
  F.App->Activate();
  F.App->Deactivate();
  EXPECT_EQ(F.Env->AscD->SetReceiveCalls, 0);
}

}  // namespace
}  // namespace korvi::apptest
