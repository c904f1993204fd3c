// The file access settings file: what the export writes passes the schema written for it
// (xmllint --relaxng) and imports back equal; import keeps the edited object's identity and
// table, refuses what is no such file without touching the rules, and reads the rule names as
// the settings file defines them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "cmake/ProgramPaths.h"
#include "layers/grf/admin/R_FileAccessFile.h"
#include "objects/nonvisual/R_NVClasses.h"
#include "rtl/SysUtils.h"

namespace korvi {
namespace {

std::string SchemaPath() { return std::string(KORVI_TEST_DATA) + "/../../file-access.rng"; }

// "ok", "skip" without xmllint, or xmllint's complaint.
std::string Validate(const std::string& Xml) {
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) return "skip";
  char name[] = "/tmp/korvi-raf-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return "no temporary file";
  ::close(fd);
  {
    std::ofstream out(name, std::ios::binary);
    out << Xml;
  }
  const std::string cmd = "xmllint --noout --relaxng " + SchemaPath() + " " + name + " 2>&1";
  std::string result;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) result += buf;
    if (::pclose(p) == 0) result = "ok";
  }
  std::remove(name);
  return result;
}

Ref<TObjFileAccess> Sample() {
  auto o = MakeRef<TObjFileAccess>();
  o->SetLayerType(ltGrf);
  o->SetTable(TJivFullName::Make("DATA", "Park", "tajné heslo"));
  o->SetUse(true);
  o->AddUsers(fatAction, 0, {});  // a folder's empty entry, as the dialog's OK leaves them
  o->AddUsers(fatAction, 2030, {7, 3});
  o->AddGroups(fatAction, 2030, {12});
  o->AddUsers(fatTool, 10, {7});
  o->AddGroups(fatApp, 5, {1, 2, 3});
  o->AddUsers(fatAction, -1, {4294967295u});
  return o;
}

class FileAccessFile : public ::testing::Test {
protected:
  void SetUp() override { RegisterNVObjectClasses(); }
};

TEST_F(FileAccessFile, ExportPassesTheSchemaAndImportsBackEqual) {
  struct TCase {
    const char* Name;
    Ref<TObjFileAccess> Obj;
  };
  auto empty = MakeRef<TObjFileAccess>();
  empty->SetLayerType(ltGrf);
  for (const TCase& c : {TCase{"sample", Sample()}, TCase{"empty", empty}}) {
    const std::string text = FileAccessToText(c.Obj);
    const std::string v = Validate(text);
    if (v == "skip") GTEST_SKIP() << "xmllint missing";
    EXPECT_EQ(v, "ok") << c.Name << "\n" << text;
    EXPECT_EQ(text.find("tajné"), std::string::npos) << "the file's password stays out of the settings file";
    auto back = MakeRef<TObjFileAccess>();
    back->SetIdt(TGrfIdt::Make(138, 0, 0, 0));
    std::string error;
    ASSERT_TRUE(FileAccessFromText(back, text, error)) << c.Name << ": " << error;
    EXPECT_EQ(back->GetUse(), c.Obj->GetUse()) << c.Name;
    EXPECT_EQ(back->FetchAcceses(), c.Obj->FetchAcceses()) << c.Name;
  }
}

TEST_F(FileAccessFile, TheFileRoundTripsThroughTheDiskAndKeepsTheEditedObjectsIdentity) {
  char name[] = "/tmp/korvi-raf-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::string error;
  Ref<TObjFileAccess> src = Sample();
  src->SetTable(TJivFullName::Make("JINA", "Sad", ""));
  ASSERT_TRUE(SaveFileAccessFile(src, name, error)) << error;
  auto edited = MakeRef<TObjFileAccess>();
  edited->SetLayerType(ltGrf);
  edited->SetTable(TJivFullName::Make("DATA", "Park", ""));
  ASSERT_TRUE(LoadFileAccessFile(edited, name, error)) << error;
  std::remove(name);
  EXPECT_EQ(edited->FetchAcceses(), src->FetchAcceses());
  EXPECT_TRUE(edited->GetUse());
  EXPECT_EQ(edited->Table().TableName, "Park") << "the rules come in, the file's identity stays";
  EXPECT_EQ(edited->Table().DatabaseName, "DATA");
  EXPECT_EQ(edited->Idt(), TGrfIdt::Make(138, 0, 0, 0));
  EXPECT_FALSE(LoadFileAccessFile(edited, "/nonexistent/korvi.raf", error));
  EXPECT_FALSE(error.empty());
}

TEST_F(FileAccessFile, RefusedTextsLeaveTheRulesAsTheyWere) {
  struct TCase {
    const char* Text;
    bool Ok;
  };
  const TCase cases[] = {
      {"", false},
      {"není xml", false},
      {"<grf-object/>", false},
      {"<nv-object xml-version=\"1.4\"><version>2.0</version><kind>138</kind></nv-object>", false},
      {"<nv-object xml-version=\"1.4\"><version>1.4</version><kind>128</kind></nv-object>", false},
      // A description without "file-access" changes nothing.
      {"<?xml version=\"1.0\"?><nv-object xml-version=\"1.4\"><version>1.4</version><kind>138</kind></nv-object>", true},
  };
  for (const TCase& c : cases) {
    Ref<TObjFileAccess> o = Sample();
    std::string error;
    EXPECT_EQ(FileAccessFromText(o, c.Text, error), c.Ok) << c.Text;
    EXPECT_EQ(error.empty(), c.Ok) << c.Text;
    EXPECT_EQ(o->FetchAcceses(), Sample()->FetchAcceses()) << c.Text;
    EXPECT_TRUE(o->GetUse()) << c.Text;
  }
}

TEST_F(FileAccessFile, RuleNamesAreReadByTheirKindWordAndNumber) {
  const std::string text =
      "<?xml version=\"1.0\"?><nv-object implementing-class=\"TObjFileAccess\" layer-type=\"GRF\" xml-version=\"1.4\">"
      "<version>1.4</version><kind>138</kind><number>0</number><file-access>"
      "<use>False</use>"
      "<tool-3><users>5;6</users><groups></groups></tool-3>"
      "<app-7><users></users><groups>9</groups></app-7>"
      "<x-5><users>1</users><groups></groups></x-5>"
      "<access-name>tool-3,app-7,x-5,action-,TOOL-4</access-name></file-access></nv-object>";
  auto o = MakeRef<TObjFileAccess>();
  o->SetUse(true);
  std::string error;
  ASSERT_TRUE(FileAccessFromText(o, text, error)) << error;
  EXPECT_FALSE(o->GetUse());
  TFileAcceses want(5);
  want[0] = {fatTool, 3, {5, 6}, {}};
  want[1] = {fatApp, 7, {}, {9}};
  want[2] = {fatAction, 5, {1}, {}};
  want[3] = {fatAction, 0, {}, {}};
  want[4] = {fatTool, 4, {}, {}};
  EXPECT_EQ(o->FetchAcceses(), want);
}

}  // namespace
}  // namespace korvi
