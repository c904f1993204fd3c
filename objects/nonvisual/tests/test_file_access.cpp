// File access rules: rules by kind and number, their users and groups, the payload and the XML
// form with its rule names.

#include <gtest/gtest.h>

#include "objects/nonvisual/T_ObjFileAccess.h"
#include "objects/nonvisual/tests/NVTestKit.h"

using namespace korvi;
using namespace korvi::nvtest;

namespace {
Ref<TObjFileAccess> AccessSample() {
  Ref<TObjFileAccess> f(new TObjFileAccess());
  f->SetUse(true);
  f->AddUsers(fatAction, 5003, {7, 9});
  f->AddGroups(fatTool, 6, {2});
  f->AddUsers(fatApp, 1, {});
  return f;
}
}  // namespace

TEST(FileAccess, RulesByKindAndNumber) {
  Ref<TObjFileAccess> f(new TObjFileAccess());
  f->AddUsers(fatTool, 7, {3});
  f->AddGroups(fatApp, 2, {4});
  const TFileAcceses rules = f->FetchAcceses();
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[1].FileAccessType, fatApp);
  EXPECT_EQ(rules[1].Number, 2);
  EXPECT_EQ(rules[1].Groups, (TCardinalDynArray{4}));

  f->AddUsers(fatTool, 7, {5, 3, 1});
  EXPECT_EQ(f->Users(fatTool, 7), (TCardinalDynArray{3, 5, 1}));
  EXPECT_TRUE(f->ExistsUser(fatTool, 7, 5));
  EXPECT_FALSE(f->ExistsUser(fatAction, 7, 5));
  f->RemoveUsers(fatTool, 7, {3, 5, 1});
  EXPECT_EQ(f->FetchAcceses().size(), 2u);  // the rule stays
  EXPECT_FALSE(f->ExistsUser(fatTool, 7, 5));
  EXPECT_TRUE(f->Users(fatTool, 7).empty());
  EXPECT_TRUE(f->Groups(fatAction, 1).empty());
  f->RemoveGroups(fatAction, 1, {4});
  EXPECT_EQ(f->FetchAcceses().size(), 2u);
  EXPECT_TRUE(f->ExistsGroup(fatApp, 2, 4));
}

TEST(FileAccess, PayloadAndWhenThereIsNone) {
  Ref<TObjFileAccess> empty(new TObjFileAccess());
  EXPECT_EQ(SavedData(Ref<IMapObject>(empty)), std::vector<std::uint8_t>{254});
  empty->SetUse(true);
  EXPECT_EQ(SavedPayload(Ref<IMapObject>(empty)), (std::vector<std::uint8_t>{0, 1, 0, 0, 0, 0}));

  Ref<TObjFileAccess> f(new TObjFileAccess());
  f->AddUsers(fatTool, 6, {2});
  const std::vector<std::uint8_t> golden = {0, 0, 1, 0, 0, 0,
                                            1, 6, 0, 0, 0,
                                            1, 0, 0, 0, 2, 0, 0, 0,
                                            0, 0, 0, 0};
  EXPECT_EQ(SavedPayload(Ref<IMapObject>(f)), golden);
  for (TVersion v : {Ver(1, 4), Ver(0, 0)}) {
    std::vector<std::uint8_t> p = golden;
    if (v == Ver(0, 0)) p.erase(p.begin());  // no data version byte in an object of 0.0
    Ref<TObjFileAccess> back = LoadRowOk<TObjFileAccess>(PayloadRow(138, v, p));
    EXPECT_EQ(back->FetchAcceses(), f->FetchAcceses());
  }
  bool ok = true;
  std::string log;
  LoadRow<TObjFileAccess>(PayloadRow(138, Ver(1, 4), {1, 0}), ok, log);
  EXPECT_EQ(log, "chyba čtení: Neznámá verze dat (1)");
  std::vector<std::uint8_t> badKind = golden;
  badKind[6] = 3;
  LoadRow<TObjFileAccess>(PayloadRow(138, Ver(1, 4), badKind), ok, log);
  EXPECT_FALSE(ok);
}

TEST(FileAccess, RoundTripsAndXmlNames) {
  Ref<TObjFileAccess> f = AccessSample();
  for (const Ref<TObjFileAccess>& back : {ThroughRow(f), ThroughStream(f), ThroughXml(f)}) {
    EXPECT_TRUE(back->GetUse());
    EXPECT_EQ(back->FetchAcceses(), f->FetchAcceses());
  }
  Ref<IXmlNode> fa = f->SaveToXML()->Find("file-access", 0);
  EXPECT_EQ(fa->ReadStr("access-name", 0, ""), "action-5003,tool-6,app-1");
  EXPECT_EQ(fa->Find("action-5003", 0)->Caption(), "Akce objektu č. 5003");
  EXPECT_EQ(fa->Find("action-5003", 0)->ReadStr("users", 0, ""), "7;9");
  EXPECT_EQ(fa->Find("use", 0)->Description(), "Ano");
}

TEST(FileAccess, XmlRuleNames) {
  Ref<IXmlDocument> doc = TXmlDocument::CreateFromXml(
      "<?xml version=\"1.0\"?>\r\n<nv-object><version>1.4</version><file-access><use>True</use>"
      "<access-name>Tool-7,tool-8,app-x,12,action-3</access-name>"
      "<tool-8><users>1;2</users><groups>5</groups></tool-8></file-access></nv-object>");
  Ref<TObjFileAccess> f(new TObjFileAccess());
  ASSERT_TRUE(f->LoadFromXML(doc->DocumentElement()));
  const TFileAcceses r = f->FetchAcceses();
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].FileAccessType, fatTool);
  EXPECT_EQ(r[0].Number, 7);
  EXPECT_TRUE(r[0].Users.empty());  // its child is missing: empty lists
  EXPECT_EQ(r[1].Users, (TCardinalDynArray{1, 2}));
  EXPECT_EQ(r[1].Groups, (TCardinalDynArray{5}));
  EXPECT_EQ(r[2].FileAccessType, fatApp);
  EXPECT_EQ(r[2].Number, 0);
  EXPECT_EQ(r[3].FileAccessType, fatAction);  // no "-": the whole name is the number
  EXPECT_EQ(r[3].Number, 12);
  EXPECT_TRUE(f->GetUse());
}

TEST(FileAccess, InformationText) {
  class TGroups : public virtual IGroupNames, public virtual TInterfacedObject {
  public:
    std::string GetGroupName(std::uint32_t G) override { return "Skupina " + std::to_string(G); }
  };
  Ref<TObjFileAccess> f = AccessSample();
  f->SetGroupNames(Ref<IGroupNames>(new TGroups()));
  TStringList l;
  f->InfoNVData(l);
  EXPECT_EQ(l[0], "Přístup k soubrou:");
  EXPECT_EQ(l[1], "  Aplikovat: Ano");
  EXPECT_EQ(l[3], "  Akce objektu č. 5003");
  EXPECT_EQ(l[4], "    7");
  EXPECT_EQ(l[8], "    Skupina 2");
}
