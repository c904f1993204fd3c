#include <gtest/gtest.h>

#include <cerrno>

#include "engine/base/nxllErrors.h"
#include "engine/base/nxllException.h"

using namespace korvi;

namespace {

// Every test starts with an empty last error on its thread.
class EngineExceptionTest : public ::testing::Test {
protected:
  void SetUp() override { EnxBaseException::SetLastConvertedException(0, ""); }
};

}  // namespace

TEST(ErrorCodes, TextsGapsAndFallback) {
  struct {
    TnxErrorCode code;
    const char* text;
  } cases[] = {
      {8705, "At beginning of table."},
      {9729, "Key violation."},
      {10050, "Filter handle is invalid"},
      {15414, "A TnxServerEngine without file header access factories has been detected. Please add "
              "\"nxseAllEngines\" to your program's USES clause, and recompile."},
      {15522, "Message is unrecognized."},
      {8704, "Unknown (server exception object has unknown error code)"},
      {8707, "Unknown (server exception object has unknown error code)"},
      {0, "Unknown (server exception object has unknown error code)"},
      {15520, "Unknown (server exception object has unknown error code)"},
  };
  for (auto& c : cases) EXPECT_EQ(nxErrorCodeToText(c.code), c.text) << c.code;
  EXPECT_EQ(nxErrorCodeCount(), 141);
}

TEST(ErrorCodes, CategoryIsBitsEightToFifteen) {
  EXPECT_EQ(nxHiByte(10241), 40);
  EXPECT_EQ(nxHiByte(15461), 60);
  EXPECT_EQ(nxHiByte(8455), 33);
  EXPECT_EQ(nxHiByte(0x12345), 0x23);
}

TEST(ErrorCodes, TranslationReplacesAndRestores) {
  nxSetErrorCodeText(9729, "Porušení klíče.");
  EXPECT_EQ(nxErrorCodeToText(9729), "Porušení klíče.");
  nxSetErrorCodeText(9729, "");
  EXPECT_EQ(nxErrorCodeToText(9729), "Key violation.");
}

TEST_F(EngineExceptionTest, CodeOnlyShowsStandardText) {
  EnxBaseException e(9729);
  EXPECT_STREQ(e.what(), "Talvoka: Key violation. [$2601/9729]");
  EXPECT_EQ(e.ErrorString(), "");
  EXPECT_FALSE(e.ExtendedMsg());
  EXPECT_EQ(e.ErrorCode(), 9729u);
}

TEST_F(EngineExceptionTest, LastMessageIsPickedUpOnce) {
  EXPECT_EQ(EnxBaseException::nxSetMessage(10024, "Table Orders not found"), 10024u);
  EnxBaseException first(10024);
  EXPECT_STREQ(first.what(), "Talvoka: Table Orders not found [$2728/10024]");
  EXPECT_TRUE(first.ExtendedMsg());
  EnxBaseException second(10024);
  EXPECT_STREQ(second.what(), "Talvoka: Table does not exist. [$2728/10024]");
}

TEST_F(EngineExceptionTest, LastMessageOfAnotherCodeIsNotTaken) {
  EnxBaseException::nxSetMessage(10024, "detail");
  EnxBaseException e(9729);
  EXPECT_STREQ(e.what(), "Talvoka: Key violation. [$2601/9729]");
  TnxErrorCode code;
  std::string msg;
  EnxBaseException::GetLastConvertedException(code, msg);
  EXPECT_EQ(code, 10024u);  // the code stays, the message is cleared
  EXPECT_EQ(msg, "");
}

TEST_F(EngineExceptionTest, MarkerPlacesStandardText) {
  EnxBaseException a(9729, std::string("Order 5: ") + nxOrgMarker);
  EXPECT_STREQ(a.what(), "Talvoka: Order 5: Key violation. [$2601/9729]");
  EnxBaseException b(9729, std::string(nxOrgMarker) + " (retry)");
  EXPECT_EQ(b.ProcessedErrorString(), "Key violation. (retry)");
  // A standard text without a full stop gets one when the marker places it.
  EnxBaseException c(10050, std::string("F: ") + nxOrgMarker);
  EXPECT_EQ(c.ProcessedErrorString(), "F: Filter handle is invalid.");
}

TEST_F(EngineExceptionTest, TagsBecomeCustomInfos) {
  EnxBaseException e(8705, std::string("Stop ") + nxTagStart + "OSError=5" + nxTagEnd + "here");
  EXPECT_EQ(e.OSError(), 5u);
  EXPECT_EQ(e.CustomInfos().Values("OSError"), "5");
  EXPECT_EQ(e.ErrorString(), "Stop here");
}

TEST_F(EngineExceptionTest, TagsOfBothFormsAndBrokenTags) {
  std::string old = nxTagStartOld;
  std::string oldEnd = nxTagEndOld;
  EnxBaseException e(8705, "a" + old + "X=1" + oldEnd + "b" + nxTagStart + "Y=2" + nxTagEnd + "c" + nxTagStart +
                               "NoValue=" + nxTagEnd + nxTagStart + "NoEquals" + nxTagEnd + "d");
  EXPECT_EQ(e.ErrorString(), "abcd");
  EXPECT_EQ(e.CustomInfos().Values("X"), "1");
  EXPECT_EQ(e.CustomInfos().Values("Y"), "2");
  EXPECT_EQ(e.CustomInfos().Count(), 2);
  // An end marker before the start, and a start without an end, never loop.
  EnxBaseException f(8705, std::string("x") + nxTagEnd + "y" + nxTagStart + "Z=3");
  EXPECT_EQ(f.ErrorString(), std::string("x") + nxTagEnd + "y");
  EXPECT_EQ(f.CustomInfos().Values("Z"), "3");
}

TEST_F(EngineExceptionTest, WithoutCode) {
  EnxBaseException e("Just text");
  EXPECT_STREQ(e.what(), "Talvoka: Just text [no error code]");
  EXPECT_EQ(e.ErrorCode(), 0u);
  EnxBaseException f("%s has %d rows", {"T", 3});
  EXPECT_STREQ(f.what(), "Talvoka: T has 3 rows [no error code]");
}

TEST_F(EngineExceptionTest, TwoLineMessageIsTidied) {
  EnxBaseException e(9729, "a\r\nb\n\n  \r\n");
  EXPECT_STREQ(e.what(), "Talvoka: a\r\nb\r\n\r\n [$2601/9729]");
  EXPECT_EQ(nxTidyMessageText("one  \r\n\r\n"), "one");
  EXPECT_EQ(nxTidyMessageText(" \r\n "), "");
}

TEST_F(EngineExceptionTest, OldClientsGetOldMarkers) {
  {
    TnxClientVersionScope scope(41100);
    EXPECT_EQ(nxCurrentClientVersion(), 41100u);
    EXPECT_EQ(nxOriginalMessageMarker(), "<[!\xC5\xA3Org\xC5\xA3!>");
    EXPECT_EQ(nxExceptionDataTag("a", "b"), "<[--!\xC5\xA3" "a=b\xC5\xA3!--]>");
    // The old marker now places the standard text.
    EnxBaseException e(9729, std::string("X: ") + nxOrgMarkerOld);
    EXPECT_EQ(e.ProcessedErrorString(), "X: Key violation.");
  }
  EXPECT_EQ(nxCurrentClientVersion(), 45015u);
  EXPECT_EQ(nxExceptionDataTag("a", "b"), "<[--!a=b!--]>");
  {
    TnxClientVersionScope scope(41200);
    EXPECT_EQ(nxOriginalMessageMarker(), "<[!Org!]>");
  }
  {
    TnxClientVersionScope scope(99999);  // never more than the engine's own
    EXPECT_EQ(nxCurrentClientVersion(), 45015u);
  }
}

TEST_F(EngineExceptionTest, OperatingSystemErrors) {
  auto e = nxCreateOSError<EnxBaseException>(0, "reading block", ENOENT);
  EXPECT_EQ(e.ErrorCode(), 11047u);
  EXPECT_EQ(e.OSError(), static_cast<std::uint32_t>(ENOENT));
  EXPECT_EQ(e.CustomInfos().Values("OSError"), std::to_string(ENOENT));
  EXPECT_EQ(e.CustomInfos().Values("Action"), "reading block");
  EXPECT_EQ(e.ErrorString(), "Operating system error in reading block: " + nxSysErrorMessage(ENOENT) + " ($2/2)");
  auto f = nxCreateOSError<EnxBaseException>(9217, "", 0);
  EXPECT_EQ(f.ErrorString(), "A call to an OS function failed.");
  EXPECT_EQ(f.ErrorCode(), 9217u);
  auto g = nxCreateOSError<EnxBaseException>(0, "x", 0);
  EXPECT_EQ(g.ErrorString(), "A call to an OS function failed in x");
}

TEST_F(EngineExceptionTest, CheckOSResultNeverRaisesOnSuccess) {
  errno = EACCES;  // stale: POSIX does not clear it on success
  EXPECT_EQ(nxCheckOSResult(true, "x", 0), 0u);
  errno = EACCES;
  try {
    nxCheckOSResult(false, "opening", 0);
    FAIL();
  } catch (const EnxBaseException& e) {
    EXPECT_EQ(e.ErrorCode(), 11047u);
    EXPECT_EQ(e.OSError(), static_cast<std::uint32_t>(EACCES));
  }
  EXPECT_THROW(nxRaiseIfError(9729), EnxBaseException);
  EXPECT_NO_THROW(nxRaiseIfError(0));
}
