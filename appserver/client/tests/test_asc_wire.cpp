// The request encodings, the client table record and the application record's XML form.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "appserver/client/T_ASC.h"
#include "appserver/client/asmAppData.h"
#include "base/T_Xml.h"

using namespace korvi;

TEST(AscWire, ValuesTravelLittleEndianAndTextsInTheirCodePages) {
  TAscWriter w;
  w.U8(0xAB);
  w.U16(0x1234);
  w.U32(0xDEADBEEF);
  w.U64(0x0102030405060708ull);
  w.Version(TVersion(4 * 256 + 9));
  w.Utf16("Žluťoučký");
  w.Ansi("kůň");
  w.DateTime(45000.5);
  const std::vector<std::uint8_t> want_prefix = {0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE,
                                                  8, 7, 6, 5, 4, 3, 2, 1, 9, 4};
  ASSERT_GE(w.Data.size(), want_prefix.size());
  EXPECT_TRUE(std::equal(want_prefix.begin(), want_prefix.end(), w.Data.begin()));
  // UTF-16: a count of 9 code units, "Ž" is U+017D.
  EXPECT_EQ(w.Data[17], 9);
  EXPECT_EQ(w.Data[21], 0x7D);
  EXPECT_EQ(w.Data[22], 0x01);
  // Windows-1250: three bytes, "ů" is 0xF9.
  std::size_t ansi = 21 + 18;
  EXPECT_EQ(w.Data[ansi], 3);
  EXPECT_EQ(w.Data[ansi + 5], 0xF9);

  TAscReader r(w.Data);
  EXPECT_EQ(r.U8(), 0xAB);
  EXPECT_EQ(r.U16(), 0x1234);
  EXPECT_EQ(r.U32(), 0xDEADBEEFu);
  EXPECT_EQ(r.U64(), 0x0102030405060708ull);
  EXPECT_EQ(r.Version().ToString(), "4.9");
  EXPECT_EQ(r.Utf16(), "Žluťoučký");
  EXPECT_EQ(r.Ansi(), "kůň");
  EXPECT_DOUBLE_EQ(r.DateTime(), 45000.5);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_FALSE(r.Short());
}

TEST(AscWire, ShortRepliesGiveZerosAndForgedCountsReadNothing) {
  // An ANSI text whose count runs past the end, then nothing: the text is empty, later reads zero.
  std::vector<std::uint8_t> forged = {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
  TAscReader r(forged);
  EXPECT_EQ(r.Ansi(), "");
  EXPECT_TRUE(r.Short());
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.Utf16(), "");

  std::vector<std::uint8_t> half = {0x02, 0x00, 0x00, 0x00, 'A', 0, 'B'};  // two units promised, 1.5 given
  TAscReader h(half);
  EXPECT_EQ(h.Utf16(), "");
  EXPECT_TRUE(h.Short());
}

TEST(AscWire, ZeroBytesInsideAnAnsiTextBecomeLineBreaks) {
  struct Case {
    std::vector<std::uint8_t> Bytes;
    std::string Text;
  } cases[] = {
      {{'a', 0, 'b'}, "a\rb"},
      {{'a', 'b', 0}, "ab"},         // a last zero ends the text
      {{0, 0}, "\r"},
      {{}, ""},
      {{0xE8, 'a'}, "ča"},           // Windows-1250
  };
  for (const Case& c : cases) {
    TAscWriter w;
    w.U32(static_cast<std::uint32_t>(c.Bytes.size()));
    w.Bytes(c.Bytes.data(), c.Bytes.size());
    TAscReader r(w.Data);
    EXPECT_EQ(r.Ansi(), c.Text);
  }
}

TEST(AscWire, IsoTimesRoundTripAndMalformedTextsAreNoTime) {
  TDateTime t = EncodeDateTime(2026, 12, 14, 9, 5, 7, 0);
  EXPECT_EQ(AscIsoText(t), "2026-12-14T09:05:07");
  EXPECT_DOUBLE_EQ(AscIsoValue("2026-12-14T09:05:07"), t);
  for (const char* bad : {"", "2026-12-14 09:05:07", "2026-13-14T09:05:07", "2026-02-30T00:00:00",
                          "2026-12-14T24:00:00", "20x6-12-14T09:05:07", "2026-12-14T09:05:07Z"})
    EXPECT_EQ(AscIsoValue(bad), 0.0) << bad;
}

TEST(AscWire, ClientRecordsRoundTripWithoutTheFieldsThatDoNotTravel) {
  TClientData c;
  c.CID = 7;
  c.ClientVersion = TVersion(4 * 256 + 9);
  c.AppName = "KORVI";
  c.AppPlatform = apTool;
  c.AppVersion = TVersion(0x0102);
  c.DeviceId = "MW-0000000001";
  c.BindingIp = "10.0.0.5";
  c.DeviceName = "PRACOVNA";
  c.VersionInfo = "KORVI: 1.0";
  c.BuildTime = 45000;
  c.ConnectTime = 45001.25;
  c.LoginTime = 45001.5;
  c.LastReceive = 45001.75;
  c.UserID = 0x0F54E241;
  c.UserName = "Novák";
  TAscWriter w;
  w.ClientData(c);
  TAscReader r(w.Data);
  TClientData d = r.ClientData();
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(d.CID, 7u);
  EXPECT_EQ(d.AppName, "KORVI");
  EXPECT_EQ(d.AppPlatform, apTool);
  EXPECT_EQ(d.BindingIp, "10.0.0.5");
  EXPECT_EQ(d.DeviceName, "PRACOVNA");
  EXPECT_DOUBLE_EQ(d.LastReceive, 45001.75);
  EXPECT_EQ(d.UserID, 0x0F54E241u);
  EXPECT_EQ(d.UserName, "Novák");
  EXPECT_TRUE(d.AppVersion.IsNull());
  EXPECT_TRUE(d.DeviceId.empty());
}

TEST(AppModules, SetTextsCarryTheFurtherNamesAndReadBackOnlyTheTable) {
  TAppModuleSet s;
  s.set(1);
  s.set(22);
  std::string text = AppModuleSetToStr(s);
  EXPECT_EQ(text, "Archive,Synchronization,Nmea,Groups,ImportFF,CrossTest,Defs,AnalyseDb,PresetCreate,"
                  "ViewManager,EnhancedControll,Location");
  EXPECT_EQ(StrToAppModuleSet(text), s);
  EXPECT_EQ(AppModuleSetToStr(TAppModuleSet()), "");
  // Case is ignored, blanks are not trimmed.
  TAppModuleSet lower = StrToAppModuleSet("archive,TEMPLATE, Panorama");
  EXPECT_TRUE(lower.test(1));
  EXPECT_TRUE(lower.test(amTemplate));
  EXPECT_FALSE(lower.test(amPanorama));
}

TEST(AppRecord, XmlRoundTripAndDefaultsOfMissingElements) {
  TApplicationData a;
  a.SetAppName("KORVI");
  a.SetAppTitle("Zeleň města");
  a.SetCfgDbName("Cfg");
  a.SetGrfProxy("Data");
  a.SetAppModuleProxy(amCommonUserInfo, "Verejne");
  a.SetEnabledAppModule(amSynchronization, true);
  a.SetEnabledAppModule(amTemplate, true);
  a.SetOwner(1, "Město");
  a.SetLocalityName("Brno");
  a.SetAppVar("Mesto", "Brno");
  TAppVersionEntry v;
  v.Version.Make(2, 3);
  v.Test = false;
  a.SetAppVersion(avkApp, v);
  std::string doc = a.DocumentText();

  TApplicationData b;
  ASSERT_TRUE(b.LoadDocumentText(doc));
  EXPECT_EQ(b.AppTitle(), "Zeleň města");
  EXPECT_EQ(b.CfgDbName(), "Cfg");
  EXPECT_TRUE(b.GetEnabledAppModule(amSynchronization));
  EXPECT_TRUE(b.GetEnabledAppModule(amTemplate));
  EXPECT_FALSE(b.GetEnabledAppModule(amArchive));
  EXPECT_EQ(b.GetAppModuleProxy(amCommonUserInfo), "Verejne");
  // A module without a database of its own works with the vector layer's.
  EXPECT_EQ(b.GetAppModuleProxy(amTemplate), "Data");
  EXPECT_EQ(b.GetAppVersion(avkApp).Version.ToString(), "2.3");
  EXPECT_FALSE(b.GetAppVersion(avkApp).Test);
  EXPECT_TRUE(b.GetAppVersion(avkPsc).Test);
  EXPECT_EQ(b.AppOwner(), 1u);
  EXPECT_EQ(b.LocalityName(), "Brno");
  EXPECT_EQ(b.GetAppVar("Mesto"), "Brno");

  // A record with hardly anything: active, titles from the application name, no module.
  TApplicationData c;
  ASSERT_TRUE(c.LoadDocumentText("<?xml version=\"1.0\"?>\r\n<application>\r\n  <app-name>KORVI</app-name>\r\n</application>\r\n"));
  EXPECT_TRUE(c.Active());
  EXPECT_EQ(c.WndTitle(), "KORVI");
  EXPECT_TRUE(c.EnabledAppModules().none());
  EXPECT_TRUE(c.GetAppVersion(avkAsc).AutoUpdate);
  EXPECT_FALSE(c.LoadDocumentText("<nic"));
}

TEST(AppRecord, TheDocumentIsWellFormedForXmllint) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint missing";
  TApplicationData a;
  a.SetAppName("KORVI");
  a.SetAppTitle("Zeleň \"města\" & <okolí>");
  a.SetAppVar("Poznámka", "a < b & c");
  a.SetEnabledAppModule(amTemplate, true);
  char path[] = "/tmp/korvi-record-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string text = a.DocumentText();
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  EXPECT_EQ(std::system((std::string("xmllint --noout ") + path + " 2>/dev/null").c_str()), 0) << text;
  unlink(path);
}
