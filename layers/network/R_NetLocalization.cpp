#include "layers/network/R_NetLocalization.h"

#include <cmath>

#include <QApplication>
#include <QPlainTextEdit>

#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

template <class T>
Ref<T> LayerAs(TLayerType Kind) {
  const Ref<ILayerMgr> layers = ObjLayerMgr();
  return layers ? QueryInterface<T>(layers->GetLayer(Kind)) : nullptr;
}

struct TAreaGroup {
  const Ref<ILayerArea>* Layer;
  const char* Plural;
  const char* Singular;
};

}  // namespace

TNetAreaLayers NetAreaLayers() {
  return {LayerAs<ILayerArea>(ltDst), LayerAs<ILayerArea>(ltCad), LayerAs<ILayerArea>(ltSec)};
}

Ref<ILayerStn> NetStreetLayer() { return LayerAs<ILayerStn>(ltStn); }

std::string NetLineLocalization(const TLines& Lines, const TNetAreaLayers& Areas) {
  const TAreaGroup groups[] = {{&Areas.Districts, "Městské části:", nullptr},
                               {&Areas.Cadasters, "Katastry:", nullptr},
                               {&Areas.Sectors, "Oblasti:", nullptr}};
  std::string text;
  for (const TAreaGroup& g : groups) {
    const Ref<ILayerArea>& layer = *g.Layer;
    if (!layer) continue;
    text += std::string(g.Plural) + "\n";
    TIntersections parts = layer->LineIntersection(Lines);
    SortIntersections(parts);
    for (const TIntersection& p : parts) {
      const double length = std::round(p.Size * 100) / 100;
      text += "  " + layer->GetName(p.Number, std::string()) + " - " + FloatToStr(length, CzechFormatSettings()) +
              " m\n";
    }
    text += "\n";
  }
  return text;
}

std::string NetPointLocalization(const Ref<IGrfObject>& Obj, const TNetAreaLayers& Areas) {
  const TAreaGroup groups[] = {{&Areas.Districts, nullptr, "Městská část:"},
                               {&Areas.Cadasters, nullptr, "Katastr:"},
                               {&Areas.Sectors, nullptr, "Oblast:"}};
  std::string text;
  for (const TAreaGroup& g : groups) {
    const Ref<ILayerArea>& layer = *g.Layer;
    if (!layer || !Obj) continue;
    const std::int32_t number = layer->Locate(Obj, 0.5);
    if (number <= 0) continue;
    text += std::string(g.Singular) + "\n  " + layer->GetName(number, std::string()) + "\n\n";
  }
  return text;
}

void AddNetObjectLines(const Ref<IGrfObject>& Obj, TLines& Lines) {
  if (!Obj) return;
  for (TDynCoordFArray& l : Obj->BasicContour()) Lines.push_back(std::move(l));
}

bool FillNetLocalization(QPlainTextEdit* Memo, const Ref<IGrfObject>& Obj, bool Point, const char* Error,
                         const TNetAreaLayers& Areas) {
  if (!Obj) {
    Memo->setPlainText(QString::fromUtf8(Error));
    return false;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  std::string text;
  if (Point) {
    text = NetPointLocalization(Obj, Areas);
  } else {
    TLines lines;
    AddNetObjectLines(Obj, lines);
    text = NetLineLocalization(lines, Areas);
  }
  Memo->setPlainText(QString::fromStdString(text));
  return true;
}

}  // namespace korvi
