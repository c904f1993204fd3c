#pragma once
// The record grid as the benchmarks of the access layer drive it: an offscreen application, a
// browser of 19 visible rows over a data source, keys sent as the user types them.

#include <QApplication>
#include <QKeyEvent>

#include <cstdlib>
#include <memory>
#include <string>

#include "dbaccess/T_JivBrowser.h"
#include "rtl/Format.h"

namespace korvi::benchgrid {

// The one application of the benchmark process (offscreen unless the caller chose a platform).
inline QApplication* App() {
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_dbaccess";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return app;
}

// The street of the i-th address of the fixture tables: ten addresses a street.
inline std::string StreetOf(int i) { return Format("Ulice %.7d", i / 10); }

struct TGrid {
  std::unique_ptr<TjivBrowser> Browser;
  // Shows the browser over the source, ordered by the named index ("" for the natural order).
  void Open(const Ref<IjivDataSource>& Source, const std::string& IndexName) {
    App();
    Browser = std::make_unique<TjivBrowser>();
    Browser->resize(800, 30 * 19 + 30);
    Browser->SetIncrementalSearch(isAll);
    Browser->show();
    QApplication::processEvents();
    Browser->Activate(Source, {}, true);
    Browser->ChangeIndex(IndexName);
  }
  void Key(int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(Browser.get(), &e);
  }
  bool AtEnd() {
    TjivBrowserNode* r = Browser->NodeRecord(Browser->GetLast());
    return !r || !r->HasNext;
  }
};

}  // namespace korvi::benchgrid
