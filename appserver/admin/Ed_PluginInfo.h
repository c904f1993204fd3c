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
#include "appserver/client/R_PluginDocs.h"
#include "ui/T_xForm.h"

namespace korvi {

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
