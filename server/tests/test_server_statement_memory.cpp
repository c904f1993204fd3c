// korvi-server gives every SQL statement the memory its settings name: a statement past it fails
// with 9473 while the server goes on serving, and without the setting the same statement runs
// under the engine's default.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cmake/ProgramPaths.h"
#include "engine/base/nxllErrors.h"
#include "engine/remote/tests/RemoteKit.h"
#include "rtl/CodePage.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// The settings file with aLine added to its [server] section.
void AddServerLine(const std::string& aSettings, const std::string& aLine) {
  std::stringstream s;
  s << std::ifstream(aSettings).rdbuf();
  std::string text = s.str();
  const std::string section = "[server]\n";
  text.insert(text.find(section) + section.size(), aLine);
  std::ofstream(aSettings, std::ios::trunc) << text;
}

}  // namespace

TEST(ServerStatementMemory, TheSettingBoundsEveryStatementOfTheServer) {
  // 64 000 sorted rows of two 200-character texts: some 26 MB of records held before the first
  // is sent.
  const std::u16string big = u"SELECT a.s, b.s, c.id FROM m a, m b, m c ORDER BY a.s, b.s, c.id";
  const struct {
    const char* Line;
    TnxErrorCode Big;
  } cases[] = {
      {"statement-memory=16777216\n", DBIERR_NOMEMORY},
      {"", 0},
  };
  for (const auto& c : cases) {
    TServerProcess server(KORVI_SERVER_PROGRAM);
    AddServerLine(server.Settings, c.Line);
    ASSERT_TRUE(server.Start()) << c.Line;
    TRemoteClient client(server);
    ASSERT_EQ(client.Login(), 0u);
    TnxAbstractDatabase* db = nullptr;
    ASSERT_EQ(client.Session->DatabaseOpen(db, "Name", "DATA", nullptr, omReadWrite, smShared, 10000), 0u);
    ASSERT_EQ(RunSql(db, u"CREATE TABLE m (id INTEGER, s VARCHAR(210))", 10000), 0u);
    for (int i = 0; i < 40; ++i)
      ASSERT_EQ(RunSql(db, Utf8ToUtf16("INSERT INTO m VALUES (" + std::to_string(i) + ", '" + std::string(200, 'x') +
                                       std::to_string(i) + "')"),
                       10000),
                0u);
    EXPECT_EQ(RunSql(db, big, 120000), c.Big) << c.Line;
    // The statements after it run: what the refused one held went with it.
    EXPECT_EQ(RunSql(db, u"SELECT COUNT(*), MAX(s) FROM m", 10000), 0u) << c.Line;
    EXPECT_EQ(RunSql(db, u"SELECT a.id, b.id FROM m a, m b WHERE a.id = b.id ORDER BY a.id", 10000), 0u) << c.Line;
    TnxAbstractServerObject::Free(db);
  }
}
