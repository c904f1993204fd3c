// The dBase export of a browser list: display order, hidden and blob columns left out, decoded
// values, code sets by items, unique short names, replacement of an existing file; the file is
// read back by our dBase back end, by GDAL's ogrinfo and by Python's dbfread.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbaccess/JIV_DBF.h"
#include "dbaccess/T_JivBrowser.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/R_BrowserDbf.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "ui/R_Msg.h"

namespace korvi {
namespace {

class BrowserDbf : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    RegisterJivDBF();
    Books = TCodeBookMgr::Attach("DATA", "CodeBook", true);
    TCodeBookRec r;
    r.CodeBookName = "Vady";
    for (auto [code, text] : {std::pair{1, "Dub"}, {2, "Javor"}, {3, "Lípa"}}) {
      r.Code = code;
      r.Text = text;
      r.Order = code;
      ASSERT_TRUE(Books->Write(r));
    }
    SetCurrentCodeBookMgr(Books);
    const TjivFields fields = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                             TjivField::Make("NAZEVULICE", "", jivAnsiString, 20, fmData, ""),
                                             TjivField::Make("NAZEVULICE2", "", jivAnsiString, 20, fmData, ""),
                                             TjivField::Make("State", "", jivInt32, 0, fmData, ""),
                                             TjivField::Make("Vady", "", jivInt64, 0, fmData, ""),
                                             TjivField::Make("Photo", "", jivBlob, 0, fmData, ""),
                                             TjivField::Make("Secret", "", jivInt32, 0, fmData, "")});
    Table = Open("Trees", fields, {TjivIndex::Make("Id", "Id", "", true, true, false, false)});
    ASSERT_TRUE(Table);
    Wizards.resize(7);
    const char* names[] = {"Id", "NAZEVULICE", "NAZEVULICE2", "State", "Vady", "Photo", "Secret"};
    for (int i = 0; i < 7; ++i) Wizards[i].Name = names[i];
    Wizards[3].DataType = wtItems;
    Wizards[3].Params = "1=zdravý,2=nemocný strom";
    Wizards[4].DataType = wtCodeSet;
    Wizards[4].Params = "Vady";
    Wizards[6].Visible = wvHide;
    // The table shows its coded columns as the browsers do.
    Table->SetStoredProc([this](const void*, int Field, TjivValue& V, const std::string&) {
      if (Field < static_cast<int>(Wizards.size())) StoredProcedureValue(Wizards[Field], V);
    });
    const std::int64_t sets[] = {(1 << 1) | (1 << 3), 0, 1 << 2};
    for (int i = 0; i < 3; ++i) {
      vizertest::TRec r(Table);
      r.Set("Id", i + 1);
      r.Set("NAZEVULICE", std::string("Dlouhá ") + std::to_string(i));
      if (i != 1) r.Set("NAZEVULICE2", std::string("Krátká"));
      r.Set("State", i % 2 + 1);
      r.Set("Vady", sets[i]);
      r.Set("Secret", 42);
      ASSERT_TRUE(Table->RecordAdd(r.data()));
    }
    Grid = std::make_unique<TjivBrowser>();
    Grid->Activate(Table, Wizards, true);
    Grid->ChangeIndex("Id");
    // Shown in another order: the state first.
    Grid->Header().Column(3)->SetPosition(0);
    Grid->Header().Column(6)->SetOptions(Grid->Header().Column(6)->Options() & ~coVisible);
  }
  void TearDown() override {
    Grid.reset();
    SetCurrentCodeBookMgr(nullptr);
    Books->Close();
    Books = nullptr;
    Table = nullptr;
    TablesFixture::TearDown();
  }
  Ref<ICodeBookTableMgr> Books;
  Ref<IjivTable> Table;
  TWizardFields Wizards;
  std::unique_ptr<TjivBrowser> Grid;
  TSilentModeScope Silent{true};
};

TEST_F(BrowserDbf, ColumnsInDisplayOrderWithDecodedValuesAndCodesByItems) {
  const std::string file = Folder + "/export.dbf";
  {
    std::ofstream old(file);
    old << "not a table";
  }
  ExportBrowserToDbf(file, Grid.get(), true);
  ASSERT_TRUE(std::filesystem::exists(file));

  // Our own reader: the fields and values.
  Ref<IjivTable> t = Mgr->TableOpen(Mgr->SessionFindByType(stDBF), Folder, "export.dbf", "");
  ASSERT_TRUE(t) << Mgr->LastErrorStr();
  std::vector<std::string> names;
  for (const TjivField& f : t->GetFields()) names.push_back(f.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"State", "Id", "NAZEVUL1", "NAZEVUL2", "Dub", "Javor", "Lipa"}));
  EXPECT_EQ(t->GetRecordCount(), 3);
  vizertest::TRec r(t);
  t->First();
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("State").AsString(), "zdravý");
  EXPECT_EQ(r.Get("Dub").AsBoolean(), true);
  EXPECT_EQ(r.Get("Javor").AsBoolean(), false);
  EXPECT_EQ(r.Get("Lipa").AsBoolean(), true);
  ASSERT_TRUE(t->Next());
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("State").AsString(), "nemocný strom");
  EXPECT_EQ(r.Get("NAZEVUL2").AsString(), "");
  t->Close();
  t = nullptr;

  // GDAL reads the same file.
  const std::string ogrinfo = dbftest::FindTool("ogrinfo");
  ASSERT_FALSE(ogrinfo.empty()) << "ogrinfo is missing";
  const dbftest::TToolResult o = dbftest::RunTool(ogrinfo, {"-ro", "-al", file}, Folder);
  ASSERT_EQ(o.ExitCode, 0) << o.Out;
  EXPECT_NE(o.Out.find("Feature Count: 3"), std::string::npos) << o.Out;
  EXPECT_NE(o.Out.find("NAZEVUL1"), std::string::npos);
  EXPECT_NE(o.Out.find("State: String (13.0)"), std::string::npos) << o.Out;
  // GDAL shows logical fields as their letters.
  EXPECT_NE(o.Out.find("  Dub (String) = T\n  Javor (String) = F\n  Lipa (String) = T"), std::string::npos) << o.Out;
  EXPECT_NE(o.Out.find("State (String) = nemocný strom"), std::string::npos) << o.Out;

  // And Python's dbfread, strictly decoding the texts.
  const std::string python = "/usr/bin/python3";
  ASSERT_EQ(access(python.c_str(), X_OK), 0);
  const std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], load=True, char_decode_errors='strict')\n"
      "print('|'.join(f.name + ':' + f.type for f in t.fields))\n"
      "for r in t.records: print('|'.join(str(v) for v in r.values()))\n";
  const dbftest::TToolResult p = dbftest::RunTool(python, {"-c", script, file}, Folder, {"PYTHONIOENCODING=utf-8"});
  ASSERT_EQ(p.ExitCode, 0) << p.Out;
  std::istringstream lines(p.Out);
  std::string head, first, second, third;
  std::getline(lines, head);
  std::getline(lines, first);
  std::getline(lines, second);
  std::getline(lines, third);
  EXPECT_EQ(head, "State:C|Id:N|NAZEVUL1:C|NAZEVUL2:C|Dub:L|Javor:L|Lipa:L");
  EXPECT_EQ(first, "zdravý|1|Dlouhá 0|Krátká|True|False|True");
  EXPECT_EQ(third, "zdravý|3|Dlouhá 2|Krátká|False|True|False");
}

TEST_F(BrowserDbf, ACodeSetAsOneTextField) {
  const std::string file = Folder + "/text.dbf";
  ExportBrowserToDbf(file, Grid.get(), false);
  Ref<IjivTable> t = Mgr->TableOpen(Mgr->SessionFindByType(stDBF), Folder, "text.dbf", "");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetFieldCount(), 5);
  vizertest::TRec r(t);
  t->First();
  ASSERT_TRUE(t->RecordRead(r.data(), false));
  EXPECT_EQ(r.Get("Vady").AsString(), "Dub, Lípa");
  EXPECT_EQ(t->GetField(4).DataSize, 254);
  t->Close();
}

}  // namespace
}  // namespace korvi
