// The sheet "Umístění" of the lap and street dialogs: the lines of the element handed to each
// area layer the map carries, the areas longest first with their lengths to hundredths in the
// user's form, a point located whole with the share one half, a missing layer left out, and the
// error line of an element without its drawing (the lap's computed once, the street's asked again).
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "layers/network/Ed_StreetLap.h"
#include "layers/network/R_NetLocalization.h"
#include "layers/network/tests/StnTestKit.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"

namespace korvi::stntest {
namespace {

class TAreas : public virtual ILayerArea, public virtual TInterfacedObject {
public:
  std::int32_t Locate(const Ref<IGrfObject>& Obj, double Share) override {
    Located = Obj;
    Shares.push_back(Share);
    return Found;
  }
  TIntersections LineIntersection(const TLines& Lines) override {
    Given = Lines;
    return Parts;
  }
  std::string GetName(std::int32_t Number, const std::string& Default) override {
    const auto it = Names.find(Number);
    return it == Names.end() ? Default : it->second;
  }
  std::map<std::int32_t, std::string> Names;
  TIntersections Parts;
  std::int32_t Found = 0;
  TLines Given;
  Ref<IGrfObject> Located;
  std::vector<double> Shares;
};

Ref<TObjLine> Line(const TLines& Lines) {
  Ref<TObjLine> l = MakeRef<TObjLine>();
  l->SetElements(Lines);
  return l;
}

TEST(NetLocalization, LinesListTheAreasOfEachPresentLayerLongestFirst) {
  Ref<TAreas> districts = MakeRef<TAreas>(), sectors = MakeRef<TAreas>();
  districts->Names = {{1, "Staré Město"}, {2, "Nové Město"}, {3, "Vinohrady"}};
  districts->Parts = {{1, 250.456, {}}, {2, 1749.544, {}}, {3, 0.004, {}}};
  sectors->Names = {{7, "Oblast sever"}};
  sectors->Parts = {{7, 12, {}}};
  const TLines lines = {{{700000, 1000000}, {700100, 1000000}}, {{700100, 1000000}, {700100, 1000050}}};
  const std::string text = NetLineLocalization(lines, {districts, nullptr, sectors});
  EXPECT_EQ(text,
            "Městské části:\n  Nové Město - 1749,54 m\n  Staré Město - 250,46 m\n  Vinohrady - 0 m\n\n"
            "Oblasti:\n  Oblast sever - 12 m\n\n");
  EXPECT_EQ(districts->Given, lines);
  EXPECT_EQ(sectors->Given, lines);
  // A present layer that the lines miss keeps its header; no layer, no text.
  EXPECT_EQ(NetLineLocalization(lines, {nullptr, MakeRef<TAreas>(), nullptr}), "Katastry:\n\n");
  EXPECT_EQ(NetLineLocalization(lines, {}), "");
}

TEST(NetLocalization, APointNamesTheAreaOfEachLayerThatLocatesIt) {
  Ref<TAreas> districts = MakeRef<TAreas>(), cadasters = MakeRef<TAreas>(), sectors = MakeRef<TAreas>();
  districts->Names = {{4, "Žižkov"}};
  districts->Found = 4;
  cadasters->Found = 0;  // outside every cadastral area
  sectors->Names = {{2, "Oblast jih"}};
  sectors->Found = 2;
  Ref<TObjPoint> junction = MakeRef<TObjPoint>();
  junction->SetOrigin({700000, 1000000});
  EXPECT_EQ(NetPointLocalization(junction, {districts, cadasters, sectors}),
            "Městská část:\n  Žižkov\n\nOblast:\n  Oblast jih\n\n");
  EXPECT_EQ(districts->Located, Ref<IGrfObject>(junction));
  EXPECT_EQ(districts->Shares, std::vector<double>{0.5});
  EXPECT_EQ(cadasters->Shares, std::vector<double>{0.5});
}

// The dialogs with their drawing and area layers handed in and the askings counted.
template <class TDlg>
class TPlaced : public TDlg {
public:
  using TDlg::TDlg;
  Ref<IGrfObject> Obj;
  TNetAreaLayers Areas;
  int Asked = 0;

protected:
  Ref<IGrfObject> LocalizationObject() override {
    ++Asked;
    return Obj;
  }
  TNetAreaLayers AreaLayers() override { return Areas; }
};

using LocalizationSheet = StnFixture;

TEST_F(LocalizationSheet, TheLapsSheetIsComputedOnceAlsoWithoutItsDrawing) {
  TStreetLapRec rec;
  rec.StreetLap = {10, 11};
  Ref<TAreas> districts = MakeRef<TAreas>();
  districts->Names = {{1, "Staré Město"}};
  districts->Parts = {{1, 80.125, {}}};
  const TLines lap = {{{700000, 1000000}, {700080, 1000000}}};
  {
    TPlaced<TEditStreetLapDlg> dlg(rec, true);
    dlg.Obj = Line(lap);
    dlg.Areas = {districts, nullptr, nullptr};
    EXPECT_EQ(dlg.Asked, 0) << "computed before the sheet is shown";
    dlg.PageControl->setCurrentWidget(dlg.PlaceSht);
    EXPECT_EQ(dlg.IntersectionsEdi->toPlainText().toStdString(), "Městské části:\n  Staré Město - 80,13 m\n\n");
    EXPECT_TRUE(dlg.IntersectionsEdi->isReadOnly());
    EXPECT_EQ(districts->Given, lap);
    dlg.PageControl->setCurrentIndex(0);
    dlg.PageControl->setCurrentWidget(dlg.PlaceSht);
    EXPECT_EQ(dlg.Asked, 1);
  }
  TPlaced<TEditStreetLapDlg> missing(rec, false);
  missing.PageControl->setCurrentWidget(missing.PlaceSht);
  missing.PageControl->setCurrentIndex(0);
  missing.PageControl->setCurrentWidget(missing.PlaceSht);
  EXPECT_EQ(missing.IntersectionsEdi->toPlainText().toStdString(), "Chyba: Neexistuje objekt úseku uliční sítě!");
  EXPECT_EQ(missing.Asked, 1);
}

TEST_F(LocalizationSheet, TheStreetsSheetAsksAgainUntilItsDrawingIsThere) {
  TStreetRec rec;
  rec.StreetNumber = 1;
  rec.Name = "Hlavní";
  Ref<TAreas> cadasters = MakeRef<TAreas>();
  cadasters->Names = {{5, "Libeň"}};
  cadasters->Parts = {{5, 300, {}}};
  TPlaced<TEditStreetDlg> dlg(rec, true);
  dlg.Areas = {nullptr, cadasters, nullptr};
  const auto show = [&] {
    dlg.PageControl->setCurrentIndex(0);
    dlg.PageControl->setCurrentWidget(dlg.IntersectionsEdi);
    return dlg.IntersectionsEdi->toPlainText().toStdString();
  };
  EXPECT_EQ(show(), "Grafický polis nenalezen!");
  dlg.Obj = Line({{{700000, 1000000}, {700300, 1000000}}});
  EXPECT_EQ(show(), "Katastry:\n  Libeň - 300 m\n\n");
  EXPECT_EQ(show(), "Katastry:\n  Libeň - 300 m\n\n");
  EXPECT_EQ(dlg.Asked, 2);
}

}  // namespace
}  // namespace korvi::stntest
