#include "objects/tests/TestKinds.h"

#include <mutex>

#include "base/R_XmlCoord.h"

namespace korvi::testkinds {

void TTestLine::XmlWriteCoordPublic(const Ref<IXmlNode>& N, const TMapCoordF& P) { XmlWriteCoord(N, "point", P); }

void TTestLine::LoadDescriptionXML(const Ref<IXmlNode>& Node) {
  Ref<IXmlNode> d = Node->Find("description", 0);
  if (!d) return;
  E.clear();
  for (int i = 0; i < d->NameCount("line"); ++i) {
    Ref<IXmlNode> ln = d->Find("line", i);
    TDynCoordFArray l;
    for (int k = 0; k < ln->NameCount("point"); ++k) l.push_back(XmlReadCoord(ln, "point", k, TMapCoordF{}));
    E.push_back(l);
  }
}

void RegisterTestKinds() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterMapObjectClass(1, [] { return Ref<IMapObject>(new TTestPoint()); });
    RegisterMapObjectClass(2, [] { return Ref<IMapObject>(new TTestLine()); });
    RegisterMapObjectClass(3, [] { return Ref<IMapObject>(new TTestArea()); });
    RegisterMapObjectClass(4, [] { return Ref<IMapObject>(new TTestText()); });
    RegisterMapObjectClass(8, [] { return Ref<IMapObject>(new TTestGroup()); });
    RegisterMapObjectClass(9, [] { return Ref<IMapObject>(new TTestArc()); });
  });
}

}  // namespace korvi::testkinds
