#include "shell/managers/M_ProcessControl.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include "base/R_Conv.h"
#include "base/R_GlobalFlags.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

std::string ProcessTimeText(double Seconds) { return FormatNumber(Seconds, 3, false); }

TProcessControlMgr::TProcessControlMgr() {
  OnRefreshDisplay = [] {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  };
}

TProcessControlMgr::~TProcessControlMgr() {
  if (FCursorSet && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::restoreOverrideCursor();
}

std::int64_t TProcessControlMgr::TotalCount() const {
  std::int64_t n = 0;
  for (const auto& l : FLayers) n += l.Count;
  return n;
}

double TProcessControlMgr::TotalTime() const {
  double t = 0;
  for (const auto& l : FLayers) t += l.Time;
  return t;
}

void TProcessControlMgr::Start(const std::string& Title) {
  SetGlobalFlag(gfProcessRunning);
  // A second start inside a run keeps the one hourglass the first set.
  if (!FCursorSet && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    FCursorSet = true;
  }
  FRunning = true;
  FAbort = false;
  FTitle = Title;
  FLayers.clear();
  FLayerName.clear();
  FLayerCount = 0;
  FLayerTimed = false;
}

void TProcessControlMgr::StartLayer(const std::string& LayerName) {
  if (!FRunning) return;
  FinishLayer();
  FLayerName = LayerName;
  FLayerCount = 0;
  RefreshProgress(false);
  // The layer's time starts after the display update, which is not the layer's work.
  FLayerStartTime = TClock::now();
  FLayerTimed = true;
}

void TProcessControlMgr::Increment(int Step) {
  if (!FRunning) return;
  FLayerCount += Step;
  RefreshProgress(false);
}

void TProcessControlMgr::Stop() {
  FinishLayer();
  FRunning = false;
  ClearGlobalFlag(gfProcessRunning);
  if (FCursorSet && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::restoreOverrideCursor();
    FCursorSet = false;
  }
  RefreshProgress(true);
}

void TProcessControlMgr::DisplayUpdating() {
  ShowProgress();
  FLastUpdate = TClock::now();
}

void TProcessControlMgr::ShowProgress() {
  if (FOnUpdate) FOnUpdate(FAbort);
  ++FDisplayUpdates;
}

void TProcessControlMgr::FinishLayer() {
  if (FLayerTimed) {
    const std::chrono::duration<double> t = TClock::now() - FLayerStartTime;
    FLayers.push_back(TProcessLayerRec{FLayerName, FLayerCount, t.count()});
  }
  FLayerName.clear();
  FLayerCount = 0;
  FLayerTimed = false;
}

void TProcessControlMgr::RefreshProgress(bool Force) {
  const TClock::time_point now = TClock::now();
  if (!Force && now - FLastUpdate <= RefreshInterval) return;
  ShowProgress();
  if (OnRefreshDisplay) OnRefreshDisplay();
  FLastUpdate = TClock::now();
}

void TProcessControlMgr::InfoReport(IHtmlReport& Report) const {
  Report.Add("<h1>" + HtmlEncode(FTitle) + "</h1>");
  Report.Add("<table align=\"center\">");
  Report.Add("<tr><th>Vrstva</th><th>počet objektů</th><th>čas [sec]</th></tr>");
  for (const auto& l : FLayers) {
    if (!(l.Count > 0 || l.Time > 0.0005)) continue;
    Report.Add("<tr>");
    Report.Add("<td>" + HtmlEncode(l.Name) + "</td>");
    Report.Add("<td align=\"right\">" + std::to_string(l.Count) + "</td>");
    Report.Add("<td align=\"right\">" + ProcessTimeText(l.Time) + "</td>");
    Report.Add("</tr>");
  }
  Report.Add("<tr>");
  Report.Add("<th align=\"left\">Celkem</th>");
  Report.Add("<th align=\"right\">" + std::to_string(TotalCount()) + "</th>");
  Report.Add("<th align=\"right\">" + ProcessTimeText(TotalTime()) + "</th>");
  Report.Add("</tr>");
  Report.Add("</table>");
  if (FAbort) Report.Add("<p><b>Přerušeno uživatelem!</b></p>");
}

void TProcessControlMgr::Info() {
  Ref<THtmlReport> r = MakeRef<THtmlReport>("Časový průběh");
  InfoReport(*r);
  r->Show();
}

}  // namespace korvi
