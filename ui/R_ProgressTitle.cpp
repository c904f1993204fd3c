#include "ui/R_ProgressTitle.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "ui/R_Msg.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

struct TShownTitle {
  const void* Owner;
  std::string Title;
};

struct TTitles {
  std::vector<TShownTitle> Shown;  // the running progresses' titles, the newest last
  std::string Application;         // the application's title before the first
  QPointer<QWidget> Main;          // the main window whose title was taken, and that title
  QString MainTitle;
};

TTitles& Titles() {
  static TTitles titles;
  return titles;
}

void Put(TTitles& t, const std::string& Title) {
  SetApplicationTitle(Title);
  QWidget* main = MainForm();
  if (!main) return;
  if (main != t.Main) {
    // The main window came after the first progress began (or was replaced): its own title is
    // the one to give back.
    t.Main = main;
    t.MainTitle = main->windowTitle();
  }
  main->setWindowTitle(QString::fromStdString(Title));
}

}  // namespace

void ProgressTitleShow(const void* Owner, const std::string& Title) {
  TTitles& t = Titles();
  if (t.Shown.empty()) {
    t.Application = ApplicationTitle();
    t.Main = MainForm();
    t.MainTitle = t.Main ? t.Main->windowTitle() : QString();
  }
  auto it = std::find_if(t.Shown.begin(), t.Shown.end(), [&](const TShownTitle& s) { return s.Owner == Owner; });
  if (it == t.Shown.end())
    t.Shown.push_back(TShownTitle{Owner, Title});
  else
    it->Title = Title;
  Put(t, t.Shown.back().Title);
}

void ProgressTitleEnd(const void* Owner) {
  TTitles& t = Titles();
  auto it = std::find_if(t.Shown.begin(), t.Shown.end(), [&](const TShownTitle& s) { return s.Owner == Owner; });
  if (it == t.Shown.end()) return;
  t.Shown.erase(it);
  if (!t.Shown.empty()) {
    Put(t, t.Shown.back().Title);
    return;
  }
  SetApplicationTitle(t.Application);
  if (t.Main) t.Main->setWindowTitle(t.MainTitle);
  t.Main = nullptr;
}

}  // namespace korvi
