#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>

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
