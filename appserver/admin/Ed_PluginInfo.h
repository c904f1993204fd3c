#pragma once
// The application server's plug-ins: their names, versions and states, the text the server gives
// about the selected one, and the statistics of all of them as a report.

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "appserver/client/M_Asc.h"
#include "base/T_Common.h"
#include "ui/T_xForm.h"

namespace korvi {

struct TPluginRec {
  std::string Id;  // a GUID in braces
  std::string ModuleName;
  std::string Status;
  TVersion Version;
  bool AutoRun = false;
  bool Active = false;
};

// The plug-ins of a list document: one per child of the root. A missing or unreadable Boolean is
// false. False for a text that is no XML document.
bool ParsePluginList(const std::string& aXml, std::vector<TPluginRec>& aPlugins);
// The report's body of a statistics document: a child named "P" and a digit is a module's block,
// any other child one line. Captions and values are escaped. False for a text that is no XML.
bool PluginStatisticsHtml(const std::string& aXml, std::vector<std::string>& aLines);

class TPluginInfoDlg : public TxForm {
public:
  TPluginInfoDlg(QWidget* aOwner, TAsc& aAsc);
  ~TPluginInfoDlg() override;
  static bool Execute(TAsc& aAsc);

  // Asks the server for the list again.
  void LoadList();
  // The server's text about the selected plug-in into the memo.
  void ShowInfo();
  // Asks for the statistics and shows them as a report.
  void StatisticsClick();
  const std::vector<TPluginRec>& Plugins() const { return FPlugins; }

  // Shows the report (title, body lines); the HTML report window unless replaced.
  std::function<void(const std::string& aTitle, const std::vector<std::string>& aLines)> OnReport;

  QSplitter* Splitter;
  QTreeWidget* tvPlugins;
  QPlainTextEdit* mmoInfo;
  QPushButton* btnStatistics;
  QStatusBar* stbPlugins;
  QLabel* stbPanel;

protected:
  void showEvent(QShowEvent* aEvent) override;

private:
  TAsc& FAsc;
  std::vector<TPluginRec> FPlugins;
  bool FLoaded = false;
};

}  // namespace korvi
