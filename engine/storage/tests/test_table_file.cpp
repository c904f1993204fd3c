#include <gtest/gtest.h>

#include <fstream>

#include "engine/storage/tests/StorageTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

[[maybe_unused]] std::string ReadFileBytes(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Pattern(std::size_t aLength, int aSeed) {
  std::string s(aLength, '\0');
  for (std::size_t i = 0; i < aLength; ++i) s[i] = static_cast<char>((i * 31 + aSeed * 7) & 0xFF);
  return s;
}

}  // namespace

TEST(TableFile, CreateWriteCommitReopen) {
  TTempFolder dir;
  std::string big = Pattern(10000, 1);
  {
    TTestDatabase db(dir.Path);
    TTestTable t(db, "t.nx1");
    t.Create();
    auto tr = db.Begin();
    t.WriteText(tr.get(), "Alpha", big);
    t.WriteText(tr.get(), "Beta", "short");
    EXPECT_EQ(t.AutoInc->NextAutoIncValue(tr.get()), 1u);
    tr->Commit();
    auto r = db.Begin(false);
    EXPECT_EQ(t.ReadText(r.get(), "Alpha"), big);
    EXPECT_EQ(t.ReadText(r.get(), "Beta"), "short");
    r->Commit();
  }
  TStructureReport rep = CheckTableStructure(dir.File("t.nx1"));
  EXPECT_TRUE(rep.Ok()) << rep.Text();
  EXPECT_EQ(rep.Streams["Alpha"], big);
  EXPECT_EQ(rep.AutoInc, 1u);
  TTestDatabase db(dir.Path);
  TTestTable t(db, "t.nx1");
  ASSERT_EQ(t.Open(), 0u);
  EXPECT_EQ(t.ReadText(nullptr, "Alpha"), big);
  EXPECT_EQ(t.ReadText(nullptr, "Beta"), "short");
  EXPECT_EQ(t.AutoInc->ReadAutoIncValue(nullptr), 1u);
  // No journal is left behind by a finished commit.
  for (auto& e : std::filesystem::directory_iterator(dir.Path)) EXPECT_NE(e.path().extension(), ".n$2");
}
