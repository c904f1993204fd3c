#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/R_Log.h"
#include "rtl/CodePage.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

class LogTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("korvi-log-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    file = dir / "korvi.log";
    fs::remove(file);
    SetLogFileName(file.string());
    ResetLogCounters();
  }
  void TearDown() override {
    SetLogFileName("");
    fs::remove_all(dir);
  }
  std::string Content() {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir, file;
};

}  // namespace

TEST_F(LogTest, LineFormatLevelsAndCodePage) {
  WriteLog(mtErr, "x");
  WriteLog(mtWrn, "Žluťoučký <b>kůň</b>");
  WriteLog(mtInf, "");
  WriteLog(mtSec, "s");
  std::string raw = Content();
  // The file is Windows-1250 with CR LF line ends.
  std::string text = Cp1250ToUtf8(raw);
  std::regex line(R"(^\d{2}\.\d{2}\.\d{4} \d{1,2}:\d{2}:\d{2} (ERR|WRN|SEC): (.*)$)");
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    lines.push_back(text.substr(start, p - start));
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  ASSERT_EQ(lines.size(), 4u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, line)) << lines[0];
  EXPECT_EQ(m[1], "ERR");
  EXPECT_EQ(m[2], "x");
  ASSERT_TRUE(std::regex_match(lines[1], m, line)) << lines[1];
  EXPECT_EQ(m[2], "Žluťoučký <b>kůň</b>");
  EXPECT_EQ(raw.find("\xC5\xBD"), std::string::npos) << "no UTF-8 in the file";
  EXPECT_EQ(lines[2], "");
  ASSERT_TRUE(std::regex_match(lines[3], m, line));
  EXPECT_EQ(m[1], "SEC");

  EXPECT_EQ(LogCounter(mtErr), 1);
  EXPECT_EQ(LogCounter(mtWrn), 1);
  EXPECT_EQ(LogCounter(mtInf), 1);
  EXPECT_EQ(LogCounterAll(), 4);
}

TEST_F(LogTest, DebugLinesAndNoFileNameWriteNothing) {
  WriteLog(mtDbg, "hidden");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(LogCounter(mtDbg), 0);
  EXPECT_EQ(LogCounterAll(), 0);

  SetLogFileName("");
  WriteLog(mtErr, "lost");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(LogCounterAll(), 0);
}

TEST_F(LogTest, UnwritableFileLosesTheLineQuietly) {
  SetLogFileName((dir / "missing-dir" / "x.log").string());
  EXPECT_NO_THROW(WriteLog(mtErr, "x"));
  EXPECT_EQ(LogCounter(mtErr), 0);
}

TEST_F(LogTest, FormattedLinesAndOutsideText) {
  WriteLogFmt(mtErr, "Soubor %s: %d", "a%d.txt", 5);
  // A malformed format is logged as it stands, never lost and never a crash.
  WriteLogFmt(mtErr, "100%% hotovo %", 1);
  std::string text = Cp1250ToUtf8(Content());
  EXPECT_NE(text.find("ERR: Soubor a%d.txt: 5\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("ERR: 100%% hotovo %\r\n"), std::string::npos) << text;
}

// A typed text inside a line: control characters cannot break the line or forge another one,
// and the escape stays readable and unambiguous (a backslash typed is doubled).
TEST_F(LogTest, EscapedOutsideTextStaysOnItsLine) {
  const struct {
    std::string In, Out;
  } cases[] = {
      {"jana", "jana"},
      {"Žofie Nováková", "Žofie Nováková"},
      {"jana\nERR: podvrh", "jana\\x0AERR: podvrh"},
      {"a\rb\tc", "a\\x0Db\\x09c"},
      {std::string("x\0y", 3), "x\\x00y"},
      {"\x1B[2J\x7F", "\\x1B[2J\\x7F"},
      {"DOMENA\\jana", "DOMENA\\\\jana"},
      {"\\x0A", "\\\\x0A"},
      {"a\xC2\x85" "b\xC2\xA0", "a\\u0085b\xC2\xA0"},  // NEL escaped, the no-break space kept
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LogEscapedText(c.In), c.Out) << c.Out;
  WriteLog(mtWrn, "Nepřihlášen uživatel " + LogEscapedText("jana\r\nERR: podvrh"));
  const std::string text = Cp1250ToUtf8(Content());
  EXPECT_EQ(text.find("\r\nERR"), std::string::npos) << text;
  EXPECT_NE(text.find("WRN: Nepřihlášen uživatel jana\\x0D\\x0AERR: podvrh\r\n"), std::string::npos) << text;
}
