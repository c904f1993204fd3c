#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/base/nxllUtils.h"

using namespace korvi;

namespace {
std::string LastMessage() {
  TnxErrorCode c;
  std::string m;
  EnxBaseException::GetLastConvertedException(c, m);
  return m;
}
}  // namespace

TEST(Utils, Comparisons) {
  EXPECT_EQ(nxCompareDouble(1, 2), -1);
  EXPECT_EQ(nxCompareDouble(NAN, 2), 1);
  EXPECT_EQ(nxCompareDouble(2, NAN), 1);
  EXPECT_EQ(nxCompareInt64(-1, 0), -1);
  EXPECT_EQ(nxCompareCardinal(0xFFFFFFFFu, 1), 1);
  const std::uint8_t abc[] = {3, 'a', 'b', 'c'}, abd[] = {3, 'a', 'b', 'd'}, ABC[] = {3, 'A', 'B', 'C'};
  EXPECT_EQ(nxCompareShortStr(abc, abd, 2), 0);
  EXPECT_EQ(nxCompareShortStr(abc, abd, 3), -1);
  EXPECT_EQ(nxCompareShortStrIC(abc, ABC, 255), 0);
  EXPECT_EQ(nxCompareByteArrays({1, 2}, {1, 2, 0}), -1);
  EXPECT_EQ(nxCompareBytes("a", "b", 0), 0);
  EXPECT_EQ(nxStrLComp(u"abc", u"abd", 3), 'c' - 'd');
  EXPECT_EQ(nxStrLIComp(u"ABC", u"abd", 2), 0);
  EXPECT_EQ(nxStrLComp(u"a", u"a", 10), 0);  // stops after the terminator
  // Czech collation: "ch" sorts after "h", and "č" after "c".
  EXPECT_GT(nxCompareStrLocale("chata", "hrad"), 0);
  EXPECT_LT(nxCompareStrLocale("cesta", "čaj"), 0);
  EXPECT_EQ(nxCompareTextLocale("ŽÁK", "žák"), 0);
  EXPECT_TRUE(nxHasPrefix("abc", ""));
  EXPECT_FALSE(nxHasPrefix("ab", "abc"));
}

TEST(Utils, BitArrays) {
  std::uint32_t bits[2];
  nxSetBits(bits, 40);
  EXPECT_EQ(nxFindFirstClearBit(bits, 40), -1);
  nxBitClear(bits, 33);
  EXPECT_EQ(nxFindFirstClearBit(bits, 40), 33);
  EXPECT_FALSE(nxBitIsSet(bits, 33));
  nxBitSet(bits, 33);
  EXPECT_TRUE(nxBitIsSet(bits, 33));
  std::uint32_t a[1] = {0x0F}, b[1] = {0xF0};
  nxOrBits(a, b, 8);
  EXPECT_EQ(a[0], 0xFFu);
  nxClearBits(a, 8);
  EXPECT_EQ(a[0], 0u);
}

TEST(Utils, Identifiers) {
  EXPECT_EQ(nxCheckIdentifier("", 10038, false, false), 10038u);
  EXPECT_EQ(LastMessage(), std::string(nxOrgMarker) + " Empty string is not allowed.");
  EXPECT_EQ(nxCheckIdentifier("", 10038, true, false), 0u);
  EXPECT_EQ(nxCheckIdentifier(std::string(129, 'a'), 10038, false, false), 10038u);
  EXPECT_EQ(LastMessage(), std::string(nxOrgMarker) + " Maximum length of 128 characters has been exceeded.");
  EXPECT_EQ(nxCheckIdentifier(std::string(128, 'a'), 10038, false, false), 0u);
  EXPECT_EQ(nxCheckIdentifier("a:b", 10038, false, false), 10038u);
  EXPECT_EQ(LastMessage(), std::string(nxOrgMarker) + " \":\" is not a valid character.");
  EXPECT_EQ(nxCheckIdentifier("$x", 10038, false, false), 10038u);
  EXPECT_EQ(LastMessage(), std::string(nxOrgMarker) + " Reserved Identifier not allowed.");
  EXPECT_EQ(nxCheckIdentifier("$x", 10038, false, true), 0u);
  EXPECT_EQ(nxCheckIdentifier(" a", 10038, false, false), 10038u);
  EXPECT_EQ(nxCheckIdentifier("název", 10038, false, false), 10038u);
  // The exception raised next reads as the code's text, a full stop and the detail.
  nxCheckIdentifier("a b*", 10038, false, false);
  EnxBaseException e(10038);
  EXPECT_EQ(e.ProcessedErrorString(), "Invalid field name. \"*\" is not a valid character.");
  // Every ASCII character inside a name, at its start and at its end: a space only inside, none of
  // the punctuation anywhere, no control character, and the message names the character.
  const std::string punctuation = "\"'*,/:;<=>?\\`|";
  for (int c = 0; c < 128; ++c) {
    const std::string ch(1, static_cast<char>(c));
    const bool inside = c == ' ' || (c > 32 && c < 127 && punctuation.find(static_cast<char>(c)) == std::string::npos);
    SCOPED_TRACE(c);
    EXPECT_EQ(nxIsIdentifierChar(static_cast<char32_t>(c)), inside);
    EXPECT_EQ(nxCheckIdentifier("a" + ch + "b", 10038, false, false), inside ? 0u : 10038u);
    if (!inside && c != 0) {
      EXPECT_EQ(LastMessage(), std::string(nxOrgMarker) + " \"" + ch + "\" is not a valid character.");
    }
    const bool atEnds = inside && c != ' ';
    EXPECT_EQ(nxCheckIdentifier(ch + "b", 10038, false, c == '$'), atEnds ? 0u : 10038u);
    EXPECT_EQ(nxCheckIdentifier("a" + ch, 10038, false, false), atEnds ? 0u : 10038u);
  }
  EXPECT_EQ(nxCheckIdentifier("a ", 10038, false, false), 10038u);
  EXPECT_EQ(LastMessage(), std::string(nxOrgMarker) + " Leading/trailing spaces are not allowed.");
  // Length counts characters: 128 of them pass in more bytes, a character outside ASCII still fails
  // for itself and not for the length.
  EXPECT_EQ(nxCheckIdentifier(std::string(127, 'a') + "\xC3\xA9", 10038, false, false), 10038u);
  EXPECT_EQ(LastMessage(), std::string(nxOrgMarker) + " \"\xC3\xA9\" is not a valid character.");
  EXPECT_EQ(nxCheckIdentifier(std::string(129, 'a'), 10038, true, true), 10038u);
  EXPECT_EQ(nxCheckIdentifier("$", 10038, false, true), 0u);
  EXPECT_EQ(nxMakeValidIdentifier("  a*b "), "__a_b_");
  EXPECT_EQ(nxMakeValidIdentifier(std::string(200, 'x')).size(), 128u);
  EXPECT_FALSE(nxIsValidTableFileName("a.b"));
  EXPECT_FALSE(nxIsValidTableFileName(""));
  EXPECT_TRUE(nxIsValidTableFileName("Orders"));
}

TEST(Utils, TextHelpers) {
  EXPECT_EQ(nxElfHash("", 0), 0u);
  EXPECT_EQ(nxElfHash("a", 1), 0x61u);
  EXPECT_EQ(nxElfHash("ab", 2), 0x672u);
  EXPECT_EQ(nxStringHash(""), 0u);
  EXPECT_EQ(nxStringHash("a"), nxElfHash("a\0", 2));
  char16_t buf[4];
  nxStringToWideBuffer("abcdef", buf, 3);
  EXPECT_EQ(std::u16string(buf), u"abc");
  std::string before, after;
  nxSplitAtCharSet("key=value;x", "=;", before, after);
  EXPECT_EQ(before, "key");
  EXPECT_EQ(after, "value;x");
  nxSplitAtCharSet("plain", "=", before, after);
  EXPECT_EQ(before, "plain");
  EXPECT_EQ(after, "");
  char16_t w[] = u"ŽLUŤ";
  nxLowerCaseBuffer(w);
  EXPECT_EQ(std::u16string(w), u"žluť");
  EXPECT_EQ(nxFindWideSubstring(u"abcabc", u"ca"), 2);
  EXPECT_EQ(nxFindWideSubstring(u"abc", u"x"), -1);
  std::uint16_t words[2] = {0x0102, 0x0304};
  nxSwapWordBytes(words, 2);
  EXPECT_EQ(words[0], 0x0201);
  TGUID g{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(nxGuidToStr(g), "{12345678-9ABC-DEF0-0102-030405060708}");
  TGUID back;
  ASSERT_TRUE(nxTryStrToGuid(nxGuidToStr(g), back));
  EXPECT_EQ(back, g);
  EXPECT_FALSE(nxTryStrToGuid("{12345678-9ABC-DEF0-0102-03040506070}", back));
  EXPECT_EQ(nxFormatCount(1234567), "1 234 567");
  EXPECT_EQ(nxFormatCount(-1000), "-1 000");
  EXPECT_EQ(nxFloatToStr(nxInvariantFormatSettings(), 1.5), "1.5");
  EXPECT_EQ(nxFloatToAnsiStr(CzechFormatSettings(), 1.5), "1,5");
  EXPECT_EQ(nxAnsiStrToIntDef("x", 7), 7);
  TnxStringArray arr = nxStringToStringArray("a");
  nxStringArrayAppend(arr, "b");
  EXPECT_EQ(nxStringArrayExtract(arr, 0), "a");
  EXPECT_EQ(arr, (TnxStringArray{"b"}));
  EXPECT_TRUE(nxStringToStringArray("").empty());
  EXPECT_EQ(nxVarArrayLength(TVariant(TBytes{1, 2, 3})), 3);
  EXPECT_EQ(nxVarArrayLength(TVariant(5)), 0);
}

TEST(Utils, HandleTableStandsForAddresses) {
  TnxObject obj;
  std::uint32_t id = nxObjectHandles().Register(&obj);
  EXPECT_NE(id, 0u);
  TnxObject* found = nullptr;
  EXPECT_TRUE(nxIsValidObjectPointer(id, found));
  EXPECT_EQ(found, &obj);
  nxObjectHandles().Unregister(id);
  EXPECT_FALSE(nxIsValidObjectPointer(id, found));
  EXPECT_EQ(found, nullptr);
  EXPECT_FALSE(nxIsValidObjectPointer(0, found));
  EXPECT_FALSE(nxIsValidObjectPointer(0xDEADBEEF, found));  // never a memory probe
}

TEST(Utils, HandlesAreClosedOnce) {
  int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  std::atomic<int> var{fd};
  nxCloseFileHandleVar(var);
  EXPECT_EQ(var.load(), -1);
  nxCloseFileHandleVar(var);  // nothing left to close
  std::atomic<int> bad{1000000};
  EXPECT_THROW(nxCloseHandleVar(bad), EnxBaseException);
  EXPECT_EQ(bad.load(), 0);
  std::atomic<TnxOSEvent*> ev{new TnxOSEvent(true)};
  nxSignalAndCloseEventVar(ev);
  EXPECT_EQ(ev.load(), nullptr);
}

TEST(Utils, LocalesAndCodePages) {
  EXPECT_EQ(nxLocaleToName(1029), "Czech");
  EXPECT_EQ(nxLocaleFromName("Czech"), 1029);
  EXPECT_EQ(nxLocaleFromName("no such"), -1);
  EXPECT_EQ(nxLocaleToName(-5), "<Unknown>");
  EXPECT_EQ(nxFixedLocaleName(66567), "German (Germany) Phone Book (DIN)");
  const TnxCatalogue& locales = nxSystemLocales();
  EXPECT_GT(locales.size(), 100u);
  for (std::size_t i = 1; i < locales.size(); ++i) EXPECT_LE(CompareText(locales[i - 1].first, locales[i].first), 0);
  EXPECT_EQ(nxLocaleCodePage(1029), 1250);
  EXPECT_EQ(nxLocaleCodePage(1049), 1251);
  EXPECT_EQ(nxLocaleCodePage(1033), 1252);
  EXPECT_EQ(nxLocaleCodePage(0x7FFFFFF), -1);
  EXPECT_EQ(nxThreadLocaleCodePage(), 1250);
  EXPECT_EQ(nxCodePageToName(1250), "ANSI - Central Europe");
  EXPECT_EQ(nxCodePageFromName("ANSI - Central Europe"), 1250);
  EXPECT_TRUE(nxIsKnownCodePage(65001));
  EXPECT_FALSE(nxIsKnownCodePage(1));
  EXPECT_EQ(nxLocaleFormatSettings(1029).DecimalSeparator, ",");
  EXPECT_EQ(nxLocaleFormatSettings(1033).DecimalSeparator, ".");
  TnxNLSVersionInfo info;
  nxLocaleNLSVersion(1029, info);
  EXPECT_NE(info.dwNLSVersion, 0u);
  EXPECT_EQ(info.dwEffectiveId, 1029u);
  TnxMemoryStatus ms;
  nxGetMemoryStatus(ms);
  EXPECT_GT(ms.ullTotalPhys, 0u);
  EXPECT_LE(ms.ullAvailPhys, ms.ullTotalPhys);
  EXPECT_FALSE(nxEnablePrivilege("SeCreateGlobalPrivilege", true));
}

namespace {

// A stand-in for the system's files: a folder that holds meminfo, the process's cgroup list, the
// cgroup mount and statm, each written by the test.
class TFakeSystem {
 public:
  TFakeSystem() {
    char tmpl[] = "/tmp/korvi-memory-XXXXXX";
    Root = ::mkdtemp(tmpl);
    Sources.MemInfo = Root + "/meminfo";
    Sources.SelfCGroup = Root + "/cgroup";
    Sources.CGroupRoot = Root + "/fs";
    Sources.SelfStatm = Root + "/statm";
    Sources.AddressSpaceLimit = [this] { return AddressLimit; };
    Put("meminfo", "MemTotal:        8000000 kB\nMemFree:          100000 kB\nMemAvailable:    6000000 kB\n"
                   "SwapTotal:          1000 kB\nSwapFree:            500 kB\n");
    Put("statm", "65536 1000 500 10 0 2000 0\n");
    Put("cgroup", "0::/\n");
  }
  ~TFakeSystem() { std::filesystem::remove_all(Root); }
  void Put(const std::string& aName, const std::string& aText) {
    std::filesystem::path p = std::filesystem::path(Root) / aName;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << aText;
  }
  TnxMemoryStatus Status() {
    TnxMemoryStatus s;
    nxGetMemoryStatus(s, Sources);
    return s;
  }
  std::string Root;
  TnxMemorySources Sources;
  std::uint64_t AddressLimit = 0;
};

constexpr std::uint64_t MiB = 1048576;

}  // namespace

TEST(MemoryStatus, TheMachinesMemoryWithoutLimits) {
  TFakeSystem sys;
  TnxMemoryStatus s = sys.Status();
  EXPECT_EQ(s.ullTotalPhys, 8000000ull * 1024);
  EXPECT_EQ(s.ullAvailPhys, 6000000ull * 1024);
  EXPECT_EQ(s.ullTotalPageFile, (8000000ull + 1000) * 1024);
  EXPECT_EQ(s.ullAvailPageFile, (6000000ull + 500) * 1024);
  EXPECT_EQ(s.dwMemoryLoad, 25u);
  // No address-space limit: the user half of x86-64, less what is mapped (65536 pages).
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  EXPECT_EQ(s.ullTotalVirtual, 0x7FFFFFFFFFFFull);
  EXPECT_EQ(s.ullAvailVirtual, 0x7FFFFFFFFFFFull - 65536 * page);
  sys.AddressLimit = 1024 * MiB;
  s = sys.Status();
  EXPECT_EQ(s.ullTotalVirtual, 1024 * MiB);
  EXPECT_EQ(s.ullAvailVirtual, 1024 * MiB - 65536 * page);
  sys.Put("statm", "999999999 1 1\n");  // more than the limit is mapped
  EXPECT_EQ(sys.Status().ullAvailVirtual, 0u);
  // Without MemAvailable, the free memory and the caches that can be given back.
  sys.Put("meminfo", "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 300 kB\n");
  EXPECT_EQ(sys.Status().ullAvailPhys, 420u * 1024);
}

TEST(MemoryStatus, ControlGroupLimitsBoundWhatIsAvailable) {
  struct Case {
    const char* What;
    std::vector<std::pair<std::string, std::string>> Files;
    std::uint64_t Total, Avail;
  } cases[] = {
      {"version 2: the parent's limit binds, the child has none; inactive file pages count as room",
       {{"cgroup", "0::/a/b\n"},
        {"fs/cgroup.controllers", "memory\n"},
        {"fs/a/memory.max", std::to_string(200 * MiB) + "\n"},
        {"fs/a/memory.current", std::to_string(150 * MiB) + "\n"},
        {"fs/a/memory.stat", "anon 1\ninactive_file " + std::to_string(20 * MiB) + "\nactive_file 5\n"},
        {"fs/a/b/memory.max", "max\n"},
        {"fs/a/b/memory.current", std::to_string(150 * MiB) + "\n"}},
       200 * MiB,
       70 * MiB},
      {"version 2: the child's tighter room binds",
       {{"cgroup", "0::/a/b\n"},
        {"fs/cgroup.controllers", "memory\n"},
        {"fs/a/memory.max", std::to_string(200 * MiB)},
        {"fs/a/memory.current", std::to_string(10 * MiB)},
        {"fs/a/b/memory.max", std::to_string(100 * MiB)},
        {"fs/a/b/memory.current", std::to_string(95 * MiB)}},
       100 * MiB,
       5 * MiB},
      {"version 1 memory controller among others; its 'no limit' number is no limit",
       {{"cgroup", "5:pids:/\n4:cpu,memory:/x\n0::/\n"},
        {"fs/memory/memory.limit_in_bytes", "9223372036854771712\n"},
        {"fs/memory/memory.usage_in_bytes", "1\n"},
        {"fs/memory/x/memory.limit_in_bytes", std::to_string(100 * MiB)},
        {"fs/memory/x/memory.usage_in_bytes", std::to_string(90 * MiB)},
        {"fs/memory/x/memory.stat", "total_inactive_file " + std::to_string(4 * MiB) + "\n"}},
       100 * MiB,
       14 * MiB},
      {"used beyond the limit leaves no room",
       {{"cgroup", "0::/\n"},
        {"fs/cgroup.controllers", ""},
        {"fs/memory.max", std::to_string(50 * MiB)},
        {"fs/memory.current", std::to_string(60 * MiB)}},
       50 * MiB,
       0},
      {"limits that are no numbers, and a path that leaves the mount, are ignored",
       {{"cgroup", "0::/../../etc\n4:memory:/y\n"},
        {"fs/cgroup.controllers", ""},
        {"fs/memory/y/memory.limit_in_bytes", "lots\n"},
        {"fs/memory/y/memory.usage_in_bytes", "1\n"}},
       8000000ull * 1024,
       6000000ull * 1024},
  };
  for (const Case& c : cases) {
    TFakeSystem sys;
    for (const auto& [name, text] : c.Files) sys.Put(name, text);
    TnxMemoryStatus s = sys.Status();
    EXPECT_EQ(s.ullTotalPhys, c.Total) << c.What;
    EXPECT_EQ(s.ullAvailPhys, c.Avail) << c.What;
  }
}
