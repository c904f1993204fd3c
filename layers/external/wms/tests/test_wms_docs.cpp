// The documents a service sends: the type declaration removed before parsing, the parser's
// refusals (no declarations, no outside entities), exception reports of both roots and our own,
// and capabilities read into a service description in both versions.

#include <gtest/gtest.h>

#include <string>

#include "layers/external/wms/R_WmsDocs.h"

namespace korvi {
namespace {

TEST(WmsDocs, StripDoctypeRemovesTheDeclarationWithItsInternalSubset) {
  struct Case {
    const char* In;
    const char* Out;
  };
  const Case cases[] = {
      {"<a/>", "<a/>"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"http://x/y.dtd\">\n<r/>", "<?xml version=\"1.0\"?>\n\n<r/>"},
      // An internal subset: every "<" inside moves the end on to the next ">".
      {"<!DOCTYPE r [ <!ENTITY a \"b\"> <!ELEMENT r (#PCDATA)> ]><r>t</r>", "<r>t</r>"},
      {"x<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]>y", "xy"},
      // Never closed: left for the parser to refuse.
      {"<!DOCTYPE r [ <!ENTITY a \"b\"", "<!DOCTYPE r [ <!ENTITY a \"b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(WmsStripDoctype(c.In), c.Out) << c.In;
}

TEST(WmsDocs, TheParserRefusesDeclarationsOutsideEntitiesAndBrokenText) {
  TWmsXmlDocument doc;
  std::string error;
  // A declaration that was not removed refuses the document: nothing outside it is ever fetched.
  EXPECT_FALSE(WmsParseXml("<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/x.dtd\"><r/>", doc, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(WmsParseXml("<r>&ext;</r>", doc, error));
  EXPECT_FALSE(WmsParseXml("<r><a></r>", doc, error));
  EXPECT_FALSE(WmsParseXml("", doc, error));
  EXPECT_FALSE(WmsParseXml(std::string(300, '<') , doc, error));
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  for (int i = 0; i < 300; ++i) deep += "</a>";
  EXPECT_FALSE(WmsParseXml(deep, doc, error));
  // A refusal found after the root began leaves nothing of the tree behind.
  EXPECT_FALSE(WmsParseXml("<r><a/><!DOCTYPE x></r>", doc, error));
  EXPECT_FALSE(doc.Root);
  EXPECT_FALSE(WmsParseXml("<r><a>&nbsp;</a></r>", doc, error));
  EXPECT_FALSE(doc.Root);
  // Predefined and character references are read.
  ASSERT_TRUE(WmsParseXml("<r a=\"x&amp;y\">&lt;&#352;&gt;</r>", doc, error)) << error;
  std::string a;
  ASSERT_TRUE(doc.Root->Attribute("a", a));
  EXPECT_EQ(a, "x&y");
  EXPECT_EQ(doc.Root->Text, "<Š>");
}

TEST(WmsDocs, ExceptionReportsOfBothRootsAndOfOurOwn) {
  struct Case {
    const char* Doc;
    bool Report;
    TExceptionReportRec Rec;
  };
  const Case cases[] = {
      {"<ServiceExceptionReport version=\"1.1.1\"><ServiceException code=\"LayerNotDefined\">\nVrstva\r\n nenalezena\n"
       "</ServiceException></ServiceExceptionReport>",
       true, {"LayerNotDefined", "Vrstva nenalezena"}},
      {"<ServiceExceptionReport xmlns=\"http://www.opengis.net/ogc\" version=\"1.3.0\"><ServiceException>Chyba"
       "</ServiceException></ServiceExceptionReport>",
       true, {"Unknown error code", "Chyba"}},
      {"<ServiceExceptionReport><ServiceException code=\"X\"/></ServiceExceptionReport>", true,
       {"X", "Unknown error description"}},
      // Without the child the record is still filled: the callers expect a report.
      {"<ServiceExceptionReport/>", true, {"Unknown error code", "Unknown error description"}},
      {"<Exception><Format>Bad\nformat</Format></Exception>", true, {"Unknown error code", "Badformat"}},
      {"<Exception/>", true, {"Unknown error code", "Unknown error description"}},
      {"<WMS_Capabilities version=\"1.3.0\"/>", false, {}},
  };
  for (const Case& c : cases) {
    TWmsXmlDocument doc;
    std::string error;
    ASSERT_TRUE(WmsParseXml(c.Doc, doc, error)) << c.Doc << ": " << error;
    TExceptionReportRec rec{"old", "old"};
    EXPECT_EQ(WmsReadExceptionReport(doc, rec), c.Report) << c.Doc;
    EXPECT_EQ(rec, c.Rec) << c.Doc;
  }
  // Our own report reads back whatever characters its texts hold.
  TWmsXmlDocument doc;
  std::string error;
  ASSERT_TRUE(WmsParseXml(WmsMakeExceptionReport("Chyba komunikace s http serverem", "a < b & \"c\" > d"), doc, error));
  TExceptionReportRec rec;
  ASSERT_TRUE(WmsReadExceptionReport(doc, rec));
  EXPECT_EQ(rec, (TExceptionReportRec{"Chyba komunikace s http serverem", "a < b & \"c\" > d"}));
  std::string version;
  ASSERT_TRUE(doc.Root->Attribute("version", version));
  EXPECT_EQ(version, "1.1.1");
}

const char* const Caps130 = R"(<?xml version="1.0" encoding="UTF-8"?>
<WMS_Capabilities version="1.3.0" xmlns="http://www.opengis.net/wms" xmlns:xlink="http://www.w3.org/1999/xlink">
<!-- a comment the reader skips -->
<Service><Name>WMS</Name><Title>Zeleň města</Title><Abstract>Stromy a trávníky</Abstract>
<MaxWidth>2048</MaxWidth><MaxHeight>x</MaxHeight></Service>
<Capability><Request>
<GetMap><Format>image/png</Format><Format>image/wmf</Format><Format>image/emf</Format><Format>image/svg+xml</Format><Format>image/jpeg</Format></GetMap>
<GetFeatureInfo><Format>text/html</Format><Format>application/vnd.ogc.gml</Format><Format>text/plain</Format></GetFeatureInfo>
</Request>
<Layer><Title>Kořen</Title><CRS>EPSG:5514</CRS><CRS>EPSG:4326</CRS><CRS>EPSG:5514</CRS>
  <MinScaleDenominator>100</MinScaleDenominator><MaxScaleDenominator>50000</MaxScaleDenominator>
  <Layer queryable="1" opaque="1"><Name>stromy</Name><Title>Stromy</Title><CRS>EPSG:2065</CRS>
    <MaxScaleDenominator>25000</MaxScaleDenominator></Layer>
  <Layer><Layer queryable="0"><Name>a</Name></Layer><Layer><Name>b</Name><MinScaleDenominator/></Layer></Layer>
  <Layer><Abstract>bez jména</Abstract></Layer>
</Layer></Capability></WMS_Capabilities>)";

TEST(WmsDocs, Capabilities130IntoTheTree) {
  TWmsXmlDocument doc;
  std::string error;
  ASSERT_TRUE(WmsParseXml(WmsStripDoctype(Caps130), doc, error)) << error;
  const TWmsServiceDesc d = WmsReadCapabilities(doc);
  EXPECT_EQ(d.Version, WmsVersion130);
  EXPECT_TRUE(d.HasService);
  EXPECT_EQ(d.Title, "Zeleň města");
  EXPECT_EQ(d.Abstract, "Stromy a trávníky");
  EXPECT_EQ(d.MaxWidth, 2048);
  EXPECT_EQ(d.MaxHeight, 0);  // not a number
  // WMF and EMF have no decoder; formats the system does not know are left out.
  EXPECT_EQ(d.MapFormats, (std::vector<std::string>{"image/png", "image/jpeg"}));
  EXPECT_EQ(d.InfoFormats, (std::vector<std::string>{"text/html", "text/plain"}));
  EXPECT_EQ(d.CRSCodes, (std::vector<std::string>{"EPSG:5514", "EPSG:2065"}));
  ASSERT_TRUE(d.HasLayers);
  const TWmsLayerDesc& root = d.Root;
  EXPECT_TRUE(root.Group);
  EXPECT_EQ(root.Name, "Kořen");
  EXPECT_EQ(root.Tag, "Kořen");
  EXPECT_EQ(root.MinScale, 100);
  EXPECT_EQ(root.MaxScale, 50000);
  ASSERT_EQ(root.Children.size(), 3u);
  const TWmsLayerDesc& trees = root.Children[0];
  EXPECT_FALSE(trees.Group);
  EXPECT_TRUE(trees.Queryable);
  EXPECT_TRUE(trees.Opaque);
  EXPECT_EQ(trees.Tag, "Kořen\\stromy");
  EXPECT_EQ(trees.MinScale, 100);   // inherited
  EXPECT_EQ(trees.MaxScale, 25000);
  const TWmsLayerDesc& untitled = root.Children[1];
  EXPECT_TRUE(untitled.Group);
  EXPECT_EQ(untitled.Name, "Skupina 1");
  EXPECT_EQ(untitled.Title, "Skupina 1");
  ASSERT_EQ(untitled.Children.size(), 2u);
  EXPECT_EQ(untitled.Children[0].Tag, "Kořen\\Skupina 1\\a");
  EXPECT_EQ(untitled.Children[0].Title, "a");
  EXPECT_FALSE(untitled.Children[0].Queryable);
  EXPECT_EQ(untitled.Children[1].MinScale, 0);  // present without text
  EXPECT_EQ(untitled.Children[1].MaxScale, 50000);
  EXPECT_EQ(root.Children[2].Name, "Skupina 2");
  EXPECT_EQ(root.Children[2].Abstract, "bez jména");
}

TEST(WmsDocs, Capabilities111ReadScaleHintsAndSrs) {
  const char* caps = R"(<?xml version="1.0"?>
<!DOCTYPE WMT_MS_Capabilities SYSTEM "http://schemas.opengis.net/wms/1.1.1/WMS_MS_Capabilities.dtd"
 [ <!ELEMENT VendorSpecificCapabilities EMPTY> ]>
<WMT_MS_Capabilities version="1.1.1"><Service><Name>OGC:WMS</Name><Title>Stará</Title></Service>
<Capability><Request><GetMap><Format>image/gif</Format></GetMap></Request>
<Layer><Name>top</Name><Title>Vše</Title><SRS>EPSG:102067 EPSG:4326</SRS><ScaleHint min="0,5" max="12.25"/>
<Layer queryable="1"><Name>x</Name></Layer><Layer><Name>y</Name><ScaleHint max="3"/></Layer></Layer>
</Capability></WMT_MS_Capabilities>)";
  TWmsXmlDocument doc;
  std::string error;
  ASSERT_TRUE(WmsParseXml(WmsStripDoctype(caps), doc, error)) << error;
  const TWmsServiceDesc d = WmsReadCapabilities(doc);
  EXPECT_EQ(d.Version, WmsVersion111);
  EXPECT_EQ(d.MapFormats, std::vector<std::string>{"image/gif"});
  EXPECT_TRUE(d.InfoFormats.empty());
  EXPECT_EQ(d.CRSCodes, std::vector<std::string>{"EPSG:102067"});
  EXPECT_EQ(d.Root.MinScale, 0.5);
  EXPECT_EQ(d.Root.MaxScale, 12.25);
  EXPECT_EQ(d.Root.Children[0].MinScale, 0.5);  // no ScaleHint: the parent's
  EXPECT_EQ(d.Root.Children[0].MaxScale, 12.25);
  EXPECT_TRUE(d.Root.Children[0].Queryable);
  EXPECT_EQ(d.Root.Children[1].MinScale, 0);    // a ScaleHint without min
  EXPECT_EQ(d.Root.Children[1].MaxScale, 3);
}

TEST(WmsDocs, DocumentsWithoutServiceOrCapability) {
  TWmsXmlDocument doc;
  std::string error;
  ASSERT_TRUE(WmsParseXml("<WMS_Capabilities version=\"1.3.0\"><Capability/></WMS_Capabilities>", doc, error));
  TWmsServiceDesc d = WmsReadCapabilities(doc);
  EXPECT_FALSE(d.HasService);
  EXPECT_TRUE(d.HasCapability);
  EXPECT_FALSE(d.HasLayers);
  ASSERT_TRUE(WmsParseXml("<WMS_Capabilities version=\"9\"><Service/></WMS_Capabilities>", doc, error));
  d = WmsReadCapabilities(doc);
  EXPECT_EQ(d.Version, WmsVersion130);  // other versions are read as 1.3.0
  EXPECT_TRUE(d.HasService);
  EXPECT_FALSE(d.HasTitle);
  EXPECT_FALSE(d.HasCapability);
}

TEST(WmsDocs, CodeTables) {
  EXPECT_EQ(WmsVersionIndex("1.1.1"), WmsVersion111);
  for (const char* v : {"1.3.0", "1.1.0", "", "1.1.1 "}) EXPECT_EQ(WmsVersionIndex(v), WmsVersion130) << v;
  EXPECT_EQ(StrToCRSCode("EPSG:5514"), ct5514);
  EXPECT_EQ(StrToCRSCode("EPSG:102067"), ct102067);
  EXPECT_EQ(StrToCRSCode("epsg:5514"), ctUnknown);
  EXPECT_FALSE(IsWmsCRS("Unknown"));
  EXPECT_EQ(MimeToPictureType("image/png"), itPng);
  EXPECT_EQ(MimeToPictureType("image/png; mode=8bit"), itUnknown);
  EXPECT_FALSE(IsOfferedMapFormat("image/wmf"));
  EXPECT_TRUE(IsOfferedMapFormat("image/tiff"));
  EXPECT_EQ(MimeToTextType("text/xml"), ttXml);
  EXPECT_STREQ(TextMimeType(ttUnknown), "text/unknown");
}

}  // namespace
}  // namespace korvi
