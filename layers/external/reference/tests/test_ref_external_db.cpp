// The external database tables of reference files and the identification page of their objects:
// the table opened read-only with its column descriptions and the key columns shown as names, and
// the page's external-database commands and level name.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include "dbaccess/R_JIV.h"
#include "exchange/S_DgnLinkDbFile.h"
#include "layers/external/reference/Fr_RefIdent.h"
#include "layers/external/reference/S_ExternalDbFile.h"
#include "layers/external/reference/tests/RefTestKit.h"
#include "appserver/client/asmAppData.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "rtl/SysUtils.h"

namespace korvi {
namespace {

class RefExternalDb : public reftest::RefFixture {
protected:
  // The external table "Podklad_stromy" as the DGN import makes it, with one row of a line
  // (kind 2) of Level; with Index false a table of the same fields without any index.
  void MakeExtTable(const std::string& Name, std::uint16_t Level, bool Index) {
    const TjivFields user = MakeJivFields({TjivField::Make("DRUH", "", jivAnsiString, 20, fmData, "")});
    if (Index) {
      TJivError e;
      const Ref<IDgnLinkDbFile> f = TDgnLinkDbFile::Open("eng", "DATA", e, true, user, Name);
      ASSERT_TRUE(f) << e.ToString();
      const Ref<IjivDataSource> d = f->FetchDataSource();
      std::vector<std::uint8_t> buf(f->RecordSize() + 8, 0);
      d->RecordNull(buf.data());
      d->SetValue(buf.data(), "Kind", TjivValue(static_cast<std::int64_t>(2)));
      d->SetValue(buf.data(), "Level", TjivValue(static_cast<std::int64_t>(Level)));
      d->SetValue(buf.data(), "Specif", TjivValue(static_cast<std::int64_t>(0)));
      d->SetValue(buf.data(), "Number", TjivValue(static_cast<std::int64_t>(1)));
      d->SetValue(buf.data(), "DRUH", TjivValue(std::string("Lípa")));
      ASSERT_TRUE(f->RecordWrite(buf.data()));
      d->RecordNull(buf.data());
      return;
    }
    const Ref<IjivSession> s = Mgr->SessionOpen("eng");
    const Ref<IjivDatabase> db = s->DatabaseOpen("DATA");
    TjivTableInfo info = EmptyJivTableInfo;
    info.FileType = ftExternalDatabase;
    info.Version = DgnLinkDbVersion;
    ASSERT_TRUE(db->TableCreate(Name, "", TDgnLinkDbFile::LinkFields(user), {}, info, true, ""));
  }
};

TEST_F(RefExternalDb, TheTableOpensWithColumnDescriptionsAndKeyNames) {
  NewRefFile("Podklad", {{1, "Vrstva 1"}, {40, "Stromy"}});
  struct Case {
    const char* What;
    bool Index;
    std::uint16_t Level;
    std::string LevelName;
  };
  for (const Case& k : {Case{"indexed, known level", true, 40, "Stromy"}, Case{"indexed, unknown level", true, 7, ""},
                        Case{"no index", false, 40, ""}}) {
    SCOPED_TRACE(k.What);
    const std::string name = std::string("Podklad_") + (k.Index ? "stromy" : "bez") + std::to_string(k.Level);
    MakeExtTable(name, k.Level, k.Index);
    TJivError e;
    const Ref<IExternalDbFile> f = TExternalDbFile::Open(ltRef, "DATA", name, "", "Podklad", "", e);
    ASSERT_TRUE(f) << e.ToString();
    EXPECT_EQ(f->GrfTableName(), "Podklad");
    const TWizardFields w = f->Wizards();
    // Kind, Level, Specif, Number, DRUH, then the selection column.
    ASSERT_EQ(w.size(), 6u);
    const TWizardDataType types[] = {wtGrfKind, wtGrfLevel, wtGrfSpecif, wtGrfNumber, wtUnchanged};
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(w[i].DataType, types[i]) << w[i].Name;
      // Only the identity index ends with a field of its own: "Number".
      EXPECT_EQ(w[i].LinkIndex, k.Index && w[i].Name == "Number" ? "Idt" : "") << w[i].Name;
    }
    EXPECT_EQ(w[5].Name, "SELECT");
    EXPECT_EQ(w[5].DataType, wtSelect);
    EXPECT_EQ(w[5].Width, 20);
    EXPECT_EQ(w[5].Agregation, agCase);
    EXPECT_EQ(w[5].Position, 1);
    EXPECT_TRUE(w[5].ReadOnly);
    const Ref<IjivDataSource> d = f->FetchDataSource();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetField(d->FieldIndex("SELECT")).Caption, "Výběr");
    if (!k.Index) continue;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(d->GetRecordSize()) + 8, 0);
    d->First();
    ASSERT_TRUE(d->RecordRead(buf.data(), true));
    EXPECT_EQ(d->GetValue(buf.data(), "Kind").AsString(), "Linie");
    EXPECT_EQ(d->GetValue(buf.data(), "Level").AsString(), k.LevelName);
    EXPECT_EQ(d->GetTrueValue(buf.data(), "Level").AsInteger(), k.Level);
    EXPECT_EQ(Trim(d->GetValue(buf.data(), "DRUH").AsString()), "Lípa");
    d->RecordNull(buf.data());
    EXPECT_FALSE(f->RecordWrite(buf.data())) << "read-only";
    f->Close();
  }
  // A graphic file is no external table.
  TJivError e;
  EXPECT_FALSE(TExternalDbFile::Open(ltRef, "DATA", "Podklad", "", "Podklad", "", e));
  EXPECT_NE(e.Number, jivNone);
}

TEST_F(RefExternalDb, TheIdentificationPageOffersTheLinksAndNamesTheLevel) {
  NewRefFile("Podklad", {{1, "Vrstva 1"}, {2, "Vrstva 2"}});
  TRefIdentFrame frame;
  struct Case {
    std::vector<std::string> Links;
    std::uint16_t Level;
    bool Button, Menu;  // visible
    std::string LevelText;
  };
  const Case cases[] = {
      {{}, 1, false, true, "1 Vrstva 1"},
      {{"Podklad_stromy"}, 2, true, false, "2 Vrstva 2"},
      {{"Podklad_a", "Podklad_b", "Podklad_c"}, 7, false, true, "7 neznámé jméno vrstvy"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.LevelText);
    Ref<IGrfObject> o = Shape(2, {100, 200}, 10, k.Level, 3);
    o->SetTable(TJivFullName::Make("DATA", "Podklad", ""));
    for (const std::string& l : k.Links) o->TableExtDbAdd(l);
    frame.Update(o);
    EXPECT_EQ(frame.LevelEdi->text().toStdString(), k.LevelText);
    EXPECT_EQ(frame.ExtDbBtn->isVisible(), k.Button);
    EXPECT_EQ(frame.ExtDbMenuBtn->isVisible(), k.Menu);
    // The shown one is usable only with a link (a hidden action counts as disabled).
    EXPECT_EQ((k.Button ? frame.ExtDbBtn : frame.ExtDbMenuBtn)->isEnabled(), !k.Links.empty());
    const QList<QAction*> items = frame.ExtDbMenu->actions();
    ASSERT_EQ(items.size(), static_cast<int>(k.Links.size()));
    for (int i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->text().toStdString(), k.Links[static_cast<std::size_t>(i)]);
    if (items.size() == 3) {
      items[1]->trigger();
      EXPECT_EQ(o->GetAppData("ExtDbLinkIndex"), "1");
    }
  }
  // Without the module neither shows.
  Asc->DisabledModules[AppModuleOfName("ExternalDb")] = true;
  Ref<IGrfObject> o = Shape(2, {100, 200}, 10, 1, 4);
  o->SetTable(TJivFullName::Make("DATA", "Podklad", ""));
  o->TableExtDbAdd("Podklad_stromy");
  frame.Update(o);
  EXPECT_FALSE(frame.ExtDbBtn->isVisible());
  EXPECT_FALSE(frame.ExtDbMenuBtn->isVisible());
}

TEST_F(RefExternalDb, AnObjectsLinkLeadsToTheTableItsFileNames) {
  Ref<IGrfFile> f = NewRefFile("Podklad");
  auto links = MakeRef<TObjLinkDbTable>();
  links->LinkAdd("Stromy", "", "", "Podklad_stromy");
  links->SetLayerType(ltRef);
  ASSERT_TRUE(f->ObjectWrite(links, true));
  Cache->Clear();
  const Ref<TLayerRef> layer = MakeRef<TLayerRef>();
  Ref<IGrfObject> o = Shape(2, {100, 200}, 10, 1, 4);
  o->SetTable(TJivFullName::Make("DATA", "Podklad", ""));
  o->TableExtDbAdd("Nenalezena");
  o->TableExtDbAdd("Stromy");
  struct Case {
    const char* Tag;
    bool Found;
    std::string Link, Table;
  };
  for (const Case& k : {Case{"", true, "Nenalezena", "Nenalezena"}, Case{"1", true, "Stromy", "Podklad_stromy"},
                        Case{"2", false, "", ""}, Case{"x", false, "", ""}}) {
    o->SetAppData("ExtDbLinkIndex", k.Tag);
    std::string link;
    TJivFullName table;
    EXPECT_EQ(layer->ExtDbTable(o, link, table), k.Found) << k.Tag;
    if (!k.Found) continue;
    EXPECT_EQ(link, k.Link) << k.Tag;
    EXPECT_EQ(table.TableName, k.Table) << k.Tag;
    EXPECT_EQ(table.DatabaseName, "DATA") << k.Tag;
  }
}

}  // namespace
}  // namespace korvi
