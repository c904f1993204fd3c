#include <gtest/gtest.h>

#include <vector>

#include "base/R_Geom.h"
#include "base/R_XmlCoord.h"

using namespace korvi;

namespace {

std::vector<std::string> gBoxes;
void CatchBoxXmlcoord(const std::string& text) { gBoxes.push_back(text); }

struct XmlCoordTest : ::testing::Test {
  void SetUp() override {
    gBoxes.clear();
    SetGeomErrorBox(&CatchBoxXmlcoord);
  }
  void TearDown() override { SetGeomErrorBox(nullptr); }
};

}  // namespace

TEST_F(XmlCoordTest, PointAndRectangleSurviveASavedDocument) {
  Ref<IXmlDocument> doc(new TXmlDocument("root"));
  Ref<IXmlNode> root = doc->DocumentElement();
  Ref<IXmlNode> node =
      XmlWriteCoord(root, "bod", TMapCoordF::Of(-745123.45678, -1043210.0004), "střed");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->ReadAttribute("format", TVariant()).AsString(), "JTSK");
  EXPECT_EQ(node->ReadAttribute("ver", TVariant()).AsInt64(), 1);
  EXPECT_EQ(node->Description(), "střed");
  EXPECT_TRUE(node->Value().IsNull());
  EXPECT_EQ(node->ReadStr("y", 0, ""), "-745123.457");
  EXPECT_EQ(node->ReadStr("x", 0, ""), "-1043210");

  TMapRectF rect{TMapCoordF::Of(-700000.1234, -1000000), TMapCoordF::Of(-690000, -990000.5), 0.5f};
  ASSERT_TRUE(XmlWriteRect(root, "vyrez", rect));

  std::string xml;
  doc->SaveToXml(xml);
  Ref<IXmlDocument> back = TXmlDocument::CreateFromXml(xml);
  ASSERT_TRUE(back);
  Ref<IXmlNode> r = back->DocumentElement();
  // Read back rounded to millimetres.
  TMapCoordF p = XmlReadCoord(r, "bod", 0, TMapCoordF{});
  EXPECT_DOUBLE_EQ(p.Y, -745123.457);
  EXPECT_DOUBLE_EQ(p.X, -1043210.0);
  TMapRectF q = XmlReadRect(r, "vyrez", 0, TMapRectF{});
  EXPECT_DOUBLE_EQ(q.P1.Y, -700000.123);
  EXPECT_DOUBLE_EQ(q.P2.X, -990000.5);
  EXPECT_EQ(q.Angle, 0.0f) << "the angle is not stored";
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(XmlCoordTest, MissingChildrenUnknownVersionsAndDefaults) {
  Ref<IXmlDocument> doc(new TXmlDocument("root"));
  Ref<IXmlNode> root = doc->DocumentElement();
  const TMapCoordF def = TMapCoordF::Of(1, 2);
  const TMapRectF defRect{TMapCoordF::Of(1, 2), TMapCoordF::Of(3, 4), 0.25f};

  // No such child: the default, no box.
  EXPECT_EQ(XmlReadCoord(root, "bod", 0, def).Y, 1);
  EXPECT_EQ(XmlReadRect(root, "vyrez", 3, defRect).Angle, 0.25f);
  EXPECT_TRUE(gBoxes.empty());

  // Another version: the error box and the default.
  Ref<IXmlNode> node = XmlWriteCoord(root, "bod", TMapCoordF::Of(5, 6));
  node->SetAttributes("ver", TVariant(std::int32_t(2)));
  EXPECT_EQ(XmlReadCoord(root, "bod", 0, def).X, 2);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], "XmlReadCoord: Neznáná verze XML dat");
  Ref<IXmlNode> rnode = XmlWriteRect(root, "vyrez", defRect);
  rnode->SetAttributes("ver", TVariant(std::string("x")));
  EXPECT_EQ(XmlReadRect(root, "vyrez", 0, defRect).Angle, 0.25f);
  ASSERT_EQ(gBoxes.size(), 2u);
  EXPECT_EQ(gBoxes[1], "XmlReadRect: Neznáná verze XML dat");

  // A missing coordinate child reads as 0.
  Ref<IXmlNode> partial = root->Write("pul", TVariant::Null());
  partial->SetAttributes("ver", TVariant(std::int32_t(1)));
  partial->Write("y", TVariant(std::string("12.5")));
  TMapCoordF p = XmlReadCoord(root, "pul", 0, def);
  EXPECT_EQ(p.Y, 12.5);
  EXPECT_EQ(p.X, 0);
}
