// "stn-config", the street-network settings written for other programs: well-formed, and equal to
// the document kept beside the tests for a configuration of known settings.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cmake/ProgramPaths.h"
#include "config/T_MapCfgStorage.h"
#include "layers/network/S_LayerStnCfg.h"
#include "layers/network/tests/StnTestKit.h"
#include "rtl/CodePage.h"

namespace korvi::stntest {
namespace {

// The document's own bytes (its text shows each byte as a character of the code page).
std::string Bytes(const Ref<IXmlDocument>& Doc) { return Utf8ToCp1250(Doc->Text()); }

class StnConfigXml : public StnFixture {
protected:
  void SetUp() override {
    StnFixture::SetUp();
    // Fourteen colours: index 14 and above lie beyond the palette.
    for (std::uint32_t i = 0; i < 14; ++i) Stn->Palette.push_back({TARGB(0x80000000u | (i * 0x010203u)), ""});
    Stn->CommTypeLines = {"1=Obslužná", "4=Sběrná"};
  }
  std::string Document(TLayerStnCfg& Cfg) {
    TMapCfgStorage empty;
    Cfg.LoadConfiguration(empty, "Layers\\STN");
    return Bytes(Cfg.SaveConfigToXMLDoc());
  }
};

TEST_F(StnConfigXml, TheDocumentIsWellFormedAndMatchesTheKeptOne) {
  TLayerStnCfg cfg;
  TMapCfgStorage empty;
  cfg.LoadConfiguration(empty, "Layers\\STN");
  TLayerStnCfgRec rec = cfg.Cfg();
  rec.StreetlapArrowSize = {2.5, muPoint};
  rec.StreetlapLineScaleRange = {0, 12500.5};
  rec.OwnLabelDraw = {false, true, false, true};
  cfg.SetCfg(rec);
  TPileAttr beyond = DefaultCommunicationClassStyles[13];
  beyond.LineColor = 14;
  cfg.SetClassDisplay(13, beyond);
  cfg.StreetlapLabelDisplay()->SetFontStyle((1u << fsBold) | (1u << fsUnderline));
  const std::string xml = Bytes(cfg.SaveConfigToXMLDoc());
  EXPECT_EQ(tablestest::XmllintComplaints(xml), "");
  const std::string kept = std::string(KORVI_TEST_DATA) + "/stn-config.xml";
  std::ifstream in(kept, std::ios::binary);
  ASSERT_TRUE(in) << kept;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(xml, golden.str());
}

TEST_F(StnConfigXml, ValueFormsFollowTheSettings) {
  TLayerStnCfg cfg;
  std::string xml = Document(cfg);
  const auto has = [&](const std::string& Part) { return xml.find(Part) != std::string::npos; };
  EXPECT_TRUE(has("<Draw>0123</Draw>")) << xml;
  EXPECT_TRUE(has("<OwnLabel-Draw/>") || has("<OwnLabel-Draw></OwnLabel-Draw>")) << xml;
  EXPECT_TRUE(has("<Streetlap-ArrowSize>3 dn</Streetlap-ArrowSize>")) << xml;
  EXPECT_TRUE(has("<Crossing-SymbolScaleRange>0—10000</Crossing-SymbolScaleRange>")) << xml;
  EXPECT_FALSE(has("Sign=\"Uwn\"")) << "class 0 is not written";
  EXPECT_TRUE(has("Sign=\"DI\"") && has("Sign=\"RMK\""));
  EXPECT_TRUE(has("<Streetlap-CommunicationType>"));
  Stn->CommTypeLines.clear();
  TLayerStnCfg none;
  xml = Document(none);
  EXPECT_FALSE(has("Streetlap-CommunicationType")) << "no types, no node";
}

}  // namespace
}  // namespace korvi::stntest
