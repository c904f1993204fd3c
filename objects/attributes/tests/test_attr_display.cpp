// What the graphic attributes frame shows: value texts and unit texts of every type, the red of
// styles, links and definitions the program does not know, the hint of zooms, the state images,
// node names and the status line of the focused attribute; and the rows painted into a picture.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <QImage>
#include <QPainter>

#include "objects/attributes/tests/AttrFrameKit.h"

using namespace korvi;
using namespace korvi::attrtest;

namespace {

struct TShownHost : TFrameHost {
  explicit TShownHost(TDroKinds Kinds) : TFrameHost(Kinds) { Frame->LoadDefaultAttr(); }
  // Sets a row's value and returns its texts.
  std::pair<std::string, std::string> Show(TGrfKind ObjKind, TGrfAttrKind Kind, const TVariant& Value) {
    PVirtualNode n = Row(ObjKind, Kind);
    Data(n).Value = Value;
    return {Frame->ValueText(n), Frame->StaticText(n)};
  }
  // The status line with the row focused.
  std::string Status(TGrfKind ObjKind, TGrfAttrKind Kind, const TVariant& Value) {
    PVirtualNode n = Row(ObjKind, Kind);
    Data(n).Value = Value;
    Tree()->SetFocusedNode(n);
    return Frame->StatusText();
  }
  bool Red(TGrfKind ObjKind, TGrfAttrKind Kind, const TVariant& Value) {
    PVirtualNode n = Row(ObjKind, Kind);
    Data(n).Value = Value;
    TVTPaintTextInfo info{Tree()->font(), clWindowText};
    Tree()->DoPaintText(n, 1, ttNormal, info);
    EXPECT_EQ(info.Color == clRed, Frame->ValueInRed(n));
    return info.Color == clRed;
  }
};

using P = std::pair<std::string, std::string>;

}  // namespace

TEST(GrfAttrDisplay, ValueAndUnitTextsOfEveryShownType) {
  TShownHost host(static_cast<TDroKinds>(KindBit(1) | KindBit(2) | KindBit(3) | KindBit(6) | KindBit(7)));
  struct TCase {
    TGrfKind ObjKind;
    TGrfAttrKind Kind;
    TVariant Value;
    P Shown;
  };
  const TCase cases[] = {
      {7, akPictureWidth, TVariant(1234.5678), {"1 234,568", "m"}},
      {7, akPictureGamma, TVariant(1.5), {"1,5", ""}},
      {2, akLineWidth, TVariant(std::string("0.35 m")), {"0,35", "metry"}},
      {2, akLineWidth, TVariant(std::string("2.5 pt")), {"2,5", "body"}},
      {2, akLineWidth, TVariant(std::string("3")), {"0", "metry"}},
      {2, akLineCustomOwnOutlineWidth, TVariant(std::string("-1 -")), {"-1", "neměnit"}},
      {2, akLineCustomOwnOutlineWidth, TVariant(std::string("4 px")), {"4", "pixely"}},
      {1, akPointUnit, TVariant(3), {"dynamic", ""}},
      {2, akLineOpacity, TVariant(128), {"50", "%"}},
      {2, akLineCustomOwnOutlineOpacity, TVariant(-1), {"-1", "%"}},
      {1, akPointYZoom, TVariant(1.255), {"125,5", "%"}},
      {2, akLineCustomZoomWidth, TVariant(1.5), {"150", "%"}},
      {2, akLineCustomTextAdaptation, TVariant(1), {"obrys a výplň", ""}},
      {2, akStyle, TVariant(std::string()), {"Bez stylu", ""}},
      {2, akLineCustomDefLink, TVariant(std::string()), {"Aktivní soubor", ""}},
      {2, akLineCustomDefLink, TVariant(std::string("Symboly")), {"Symboly", ""}},
      {2, akLabelText, TVariant(std::string("Lípa srdčitá")), {"Lípa srdčitá", ""}},
      {6, akDimensionUnits, TVariant(5), {"km", ""}},
      {6, akDimensionDecimalPlaces, TVariant(2), {"2", ""}},
      {6, akDimensionArrowStyle, TVariant(1), {"staré (vnitřní)", ""}},
      {3, akLineMode, TVariant(0), {"nezobrazovat", ""}},
      {2, akLineDashStyle, TVariant(7), {"7", ""}},
      {2, akLineCustomLayout, TVariant(2), {"natažená", ""}},
      {2, akCrossOutKind, TVariant(6), {"Dvojité křížem", ""}},
      {2, akLineColor, TVariant(3), {"", ""}},
      {2, akLabelShow, TVariant(true), {"", ""}},
      {2, akLabelFontStyles, TVariant(std::string("B U")), {"", ""}},
      {3, akLineCustomDefNumber, TVariant(3), {"Plot", ""}},
      {3, akFillingCustomDefNumber, TVariant(0), {"", ""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(GrfAttrDefs[c.Kind].Name) + " " + VarToStr(c.Value));
    EXPECT_EQ(host.Show(c.ObjKind, c.Kind, c.Value), c.Shown);
  }
}

TEST(GrfAttrDisplay, AnglesFollowTheFormat) {
  TShownHost host(KindBit(4));
  const TVariant quarter(std::numbers::pi / 2);
  TGrfAttributesFrame::SetAngleFormatChoice(safDeg);
  EXPECT_EQ(host.Show(4, akTextRotation, quarter), P("90", "°"));
  TGrfAttributesFrame::SetAngleFormatChoice(safRad);
  EXPECT_EQ(host.Show(4, akTextRotation, quarter), P("1,571", "rad"));
  TGrfAttributesFrame::SetAngleFormatChoice(safGrad);
  EXPECT_EQ(host.Show(4, akTextRotation, quarter), P("100", "g"));
  // The common choice follows the configuration's format.
  TGrfAttributesFrame::SetAngleFormatChoice(safCommon);
  host.Services->Angle = afRad;
  EXPECT_EQ(host.Show(4, akTextRotation, quarter), P("1,571", "rad"));
}

TEST(GrfAttrDisplay, MovesTakeTheUnitOfTheirNeighbour) {
  TShownHost host(KindBit(3));
  host.Data(host.Row(3, akFillingCustomUnit)).Value = TVariant(2);
  EXPECT_EQ(host.Frame->StaticText(host.Row(3, akFillingCustomMoveY)), "px");
  EXPECT_EQ(host.Frame->StaticText(host.Row(3, akFillingCustomMoveX)), "px");
  host.Data(host.Row(3, akLabelFontHeight)).Value = TVariant(std::string("8 pt"));
  EXPECT_EQ(host.Frame->StaticText(host.Row(3, akLabelMoveY)), "pt");
  EXPECT_EQ(host.Frame->StaticText(host.Row(3, akLabelMoveX)), "pt");
}

TEST(GrfAttrDisplay, UnknownStylesLinksAndDefinitionsAreRed) {
  TShownHost host(static_cast<TDroKinds>(KindBit(1) | KindBit(2)));
  EXPECT_FALSE(host.Red(2, akStyle, TVariant(std::string())));
  EXPECT_FALSE(host.Red(2, akStyle, TVariant(std::string("Hrana"))));
  EXPECT_TRUE(host.Red(2, akStyle, TVariant(std::string("Strom"))));  // a point style, not a line's
  EXPECT_TRUE(host.Red(2, akStyle, TVariant(std::string("Neznámý"))));
  EXPECT_FALSE(host.Red(1, akPointDefLink, TVariant(std::string())));
  EXPECT_FALSE(host.Red(1, akPointDefLink, TVariant(std::string("Symboly"))));
  EXPECT_TRUE(host.Red(1, akPointDefLink, TVariant(std::string("Ztracený"))));
  // Definitions of the own file: a known name, a missing number, a definition without a name.
  host.Data(host.Row(1, akPointDefLink)).Value = TVariant(std::string());
  EXPECT_FALSE(host.Red(1, akPointDefNumber, TVariant(5)));
  EXPECT_EQ(host.Frame->ValueText(host.Row(1, akPointDefNumber)), "Strom");
  EXPECT_TRUE(host.Red(1, akPointDefNumber, TVariant(77)));
  EXPECT_EQ(host.Frame->ValueText(host.Row(1, akPointDefNumber)), "77");
  EXPECT_TRUE(host.Red(1, akPointDefNumber, TVariant(12)));
  EXPECT_EQ(host.Frame->ValueText(host.Row(1, akPointDefNumber)), "12");
  // A link that names no file leaves the number unresolved: shown as it is, in red.
  host.Data(host.Row(1, akPointDefLink)).Value = TVariant(std::string("Ztracený"));
  EXPECT_TRUE(host.Red(1, akPointDefNumber, TVariant(5)));
  EXPECT_EQ(host.Frame->ValueText(host.Row(1, akPointDefNumber)), "5");
  // Through a link to another file.
  host.Data(host.Row(1, akPointDefLink)).Value = TVariant(std::string("Symboly"));
  EXPECT_FALSE(host.Red(1, akPointDefNumber, TVariant(40)));
  EXPECT_EQ(host.Frame->ValueText(host.Row(1, akPointDefNumber)), "Koš");
}

TEST(GrfAttrDisplay, StatusLinesDescribeTheFocusedAttribute) {
  TShownHost host(static_cast<TDroKinds>(KindBit(1) | KindBit(2)));
  struct TCase {
    TGrfKind ObjKind;
    TGrfAttrKind Kind;
    TVariant Value;
    const char* Status;
  };
  const TCase cases[] = {
      {2, akLineColor, TVariant(1), "Barva (1 - černá $000000)"},
      {2, akLineColor, TVariant(7), "Barva (7 - vlastní $123456)"},
      {2, akLineCustomOwnOutlineColor, TVariant(-1), "Barva nezměněna"},
      {2, akLineCustomOwnOutlineColor, TVariant(2), "Barva (2 - červená $FF0000)"},
      {2, akLineCustomOwnOutlineWidth, TVariant(std::string("1.5 -")), "Šířka pera nezměněna"},
      {2, akLineCustomOwnOutlineWidth, TVariant(std::string("1.5 m")), ""},
      {2, akLineCustomOwnOutlineOpacity, TVariant(-1), "Krytí pera nezměněno"},
      {2, akLineCustomOwnOutlineOpacity, TVariant(20), ""},
      {2, akStyle, TVariant(std::string()), "Bez stylu"},
      {2, akStyle, TVariant(std::string("Hrana")), "Název stylu (Hrana chodníku)"},
      {2, akStyle, TVariant(std::string("Plot")), "Název stylu (Plot)"},
      {2, akStyle, TVariant(std::string("Neznámý")), "Název stylu (Neznámý)"},
      {1, akPointDefLink, TVariant(std::string()), "Definiční soubor (owndb->OwnTable)"},
      {1, akPointDefLink, TVariant(std::string("Symboly")), "Definiční soubor (symdb->SymTable)"},
      {1, akPointDefLink, TVariant(std::string("Bez databáze")), "Definiční soubor (owndb->LocalTable)"},
      {2, akLineDashStyle, TVariant(3), "Styl pera (řídká čárkovaná)"},
      {2, akLineStartCapStyle, TVariant(12), "Styl začátku (Vyplněný čtverec)"},
      {2, akLineEndCapShift, TVariant(2), "Umístění zakončení (vně)"},
      {2, akLineDashCap, TVariant(1), "Tvar pera (kulatý)"},
      {2, akLineCustomLayout, TVariant(1), "Mapování běžného úseku (přizpůsobená)"},
      {2, akCrossOutKind, TVariant(3), "Styl přeškrtnutí (Křížem)"},
      {2, akLineStartCapZoom, TVariant(256 * 2 + 0), "Velikost začátku (úzká, dlouhá)"},
      {2, akLineWidth, TVariant(std::string("1 m")), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(GrfAttrDefs[c.Kind].Name) + " " + VarToStr(c.Value));
    EXPECT_EQ(host.Status(c.ObjKind, c.Kind, c.Value), c.Status);
  }
  // No focus, or a disabled attribute, says nothing.
  host.Data(host.Row(2, akLineColor)).State = asiDisabled;
  EXPECT_EQ(host.Status(2, akLineColor, TVariant(1)), "");
  host.Tree()->SetFocusedNode(nullptr);
  EXPECT_EQ(host.Frame->StatusText(), "");
}

TEST(GrfAttrDisplay, HintsStateImagesAndNodeNames) {
  TShownHost host(KindBit(3));
  PVirtualNode width = host.Row(3, akFillingCustomZoomWidth);
  host.Data(width).Value = TVariant(1.256);
  EXPECT_EQ(host.Frame->HintText(width), "126%");
  EXPECT_EQ(host.Frame->HintText(host.Row(3, akLineColor)), "");
  PVirtualNode colour = host.Row(3, akLineColor);
  const std::pair<TGrfAttrStateInternal, int> states[] = {
      {asiDisabled, 0}, {asiDifferent, 1}, {asiEquivalent, 2}, {asiDiffChanged, 3}, {asiEqChanged, 3}};
  for (auto [state, image] : states) {
    host.Data(colour).State = state;
    EXPECT_EQ(host.Frame->StateImageIndex(colour), image);
  }
  EXPECT_EQ(host.Frame->StateImageIndex(host.Row(3, akFillingCustomZoomLock)), 0);
  EXPECT_EQ(host.Frame->NodeName(colour), "LineFgColor");
  EXPECT_EQ(host.Frame->NodeName(host.Tree()->GetFirst()), "Plocha");
  EXPECT_EQ(host.Frame->NodeName(colour->Parent), "Line");
  EXPECT_EQ(host.Frame->CaptionText(colour->Parent), "Standardní obrys");
  EXPECT_EQ(host.Tree()->GetNodePath(colour), "Plocha\\Line\\LineFgColor");
}

TEST(GrfAttrDisplay, TheTreePaintsCaptionsValuesAndSwatches) {
  TShownHost host(KindBit(2));
  PVirtualNode colour = host.Row(2, akLineColor);
  host.Data(colour).Value = TVariant(2);  // red
  host.Tree()->ScrollIntoView(colour);
  QImage image(host.Tree()->viewport()->size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  host.Tree()->viewport()->render(&image);
  const QRect cell = host.Tree()->GetDisplayRect(colour, 1);
  // The swatch: 12 x 12 pixels at the left of the inner cell, inside a grey border.
  const QColor inside = image.pixelColor(cell.left() + 3 + 6, cell.center().y());
  EXPECT_EQ(inside, QColor(255, 0, 0));
  // A disabled colour is grey.
  host.Data(colour).State = asiDisabled;
  image.fill(Qt::white);
  host.Tree()->viewport()->render(&image);
  EXPECT_EQ(image.pixelColor(cell.left() + 3 + 6, cell.center().y()), QColor(Qt::gray));
}

TEST(GrfAttrDisplay, DrawnChoicesPaintTheSampleOfTheirValue) {
  TShownHost host(KindBit(2));
  PVirtualNode dash = host.Row(2, akLineDashStyle);
  host.Tree()->ScrollIntoView(dash);
  // The dark pixels of the row's value cell as the tree paints it.
  auto darkPixels = [&](int Value, int From = 0) {
    host.Data(dash).Value = TVariant(Value);
    QImage image(host.Tree()->viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    host.Tree()->viewport()->render(&image);
    const QRect cell = host.Tree()->GetDisplayRect(dash, 1).adjusted(3 + From, 3, -3, -3);
    int dark = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x) dark += qGray(image.pixel(x, y)) < 96;
    return dark;
  };
  // The same sample drawn alone.
  auto alone = [&](int Value) {
    const QRect cell = host.Tree()->GetDisplayRect(dash, 1).adjusted(3, 3, -3, -3);
    QImage image(cell.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setFont(host.Tree()->font());
    p.setBrush(host.Tree()->palette().color(QPalette::Base));
    DrawGrfAttrSample(p, QRect(QPoint(0, 0), cell.size()), akLineDashStyle, Value);
    p.end();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 96;
    return dark;
  };
  const int solid = darkPixels(0), sparse = darkPixels(8);
  EXPECT_GT(solid, 0);
  EXPECT_GT(solid, sparse);
  EXPECT_EQ(solid, alone(0));
  EXPECT_EQ(sparse, alone(8));
  // A value past the choices draws no line beside its number.
  EXPECT_GT(darkPixels(0, 30), 0);
  EXPECT_EQ(darkPixels(40, 30), 0);
}

TEST(GrfAttrDisplay, DamagedValuesAreShownPaintedAndEditedWithoutFault) {
  // Values no object should hold: texts in numeric rows, huge and negative numbers, nothing.
  const TVariant values[] = {TVariant(std::string("abc")), TVariant(1e300), TVariant(-5),
                             TVariant(std::int64_t(9007199254740993)), TVariant(), TVariant(std::string("-3 zz")),
                             TVariant(std::nan(""))};
  TShownHost host(static_cast<TDroKinds>(KindBit(1) | KindBit(2) | KindBit(3) | KindBit(4) | KindBit(5) |
                                         KindBit(6) | KindBit(7) | KindBit(9)));
  QImage image(host.Tree()->viewport()->size(), QImage::Format_ARGB32);
  for (const TVariant& v : values) {
    SCOPED_TRACE(VarToStr(v));
    for (PVirtualNode n = host.Tree()->GetFirst(); n; n = host.Tree()->GetNext(n)) {
      TGrfAttrNodeData* d = host.Frame->NodeData(n);
      if (d->NodeType != antAttribute) continue;
      d->Value = v;
      EXPECT_NO_THROW({
        host.Frame->ValueText(n);
        host.Frame->StaticText(n);
        host.Frame->HintText(n);
        host.Frame->ValueInRed(n);
      }) << GrfAttrDefs[d->AttrKind].Name;
    }
    for (PVirtualNode n = host.Tree()->GetFirst(); n; n = host.Tree()->GetNext(n)) {
      if (host.Frame->NodeData(n)->NodeType != antAttribute) continue;
      EXPECT_NO_THROW({
        host.Tree()->SetFocusedNode(n);  // opens the row's editor
        host.Frame->StatusText();
      }) << GrfAttrDefs[host.Frame->NodeData(n)->AttrKind].Name;
    }
    host.Tree()->EndEditNode();
    EXPECT_NO_THROW(host.Tree()->viewport()->render(&image));
  }
}
