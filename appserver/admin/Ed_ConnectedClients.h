#pragma once
// The active sessions of the application: every client connected to the application server, with
// its device, address, user and program. From here an administrator sends a text to the selected
// clients or ends their sessions; this program's own client is never among the recipients. The
// list follows the server's notices while the dialog is open.

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "appserver/client/M_Asc.h"
#include "ui/T_xForm.h"

namespace korvi {

// The rights of the administration of connected clients and server plug-ins: key paths and
// caption paths, in the order they are registered.
struct TAscRightDef {
  const char* KeyPath;
  const char* CaptionPath;
};
extern const TAscRightDef AscRightShowClients;   // "SystemMnu\ConnectedClients\Show"
extern const TAscRightDef AscRightSendMessage;   // "SystemMnu\ConnectedClients\SendMessage"
extern const TAscRightDef AscRightHaltRelation;  // "SystemMnu\ConnectedClients\HaltRelation"
extern const TAscRightDef AscRightPluginInfo;    // "SystemMnu\PluginInfo"
const std::vector<TAscRightDef>& AscActionRights();

class TfrmConnectedClients : public TxForm {
public:
  // aHasRight answers for the logged-in user (no right without it).
  TfrmConnectedClients(QWidget* aOwner, TAsc& aAsc, std::function<bool(const std::string&)> aHasRight);
  ~TfrmConnectedClients() override;
  static bool Execute(TAsc& aAsc, std::function<bool(const std::string&)> aHasRight);

  // Copies the client's table of connected clients into the list.
  void RefreshList();
  // The two commands' enabled state for the rows selected now.
  void UpdateActions();
  // Asks for the text and posts it to every selected client but this program's own.
  void SendMessageClick();
  // Asks for the confirmation and ends the session of every selected client but this one.
  void HaltRelationClick();

  // The text to send: Qt's multi-line input unless replaced; false when cancelled.
  std::function<bool(std::string& aText)> OnAskText;
  const TClientDataTable& Clients() const { return FClients; }

  QToolBar* ToolBar;
  QTreeWidget* tvClients;
  QStatusBar* stbClients;
  QLabel* stbPanel;
  QAction *actSendMessage, *actHaltRelation;

private:
  // The identifiers of the selected rows' clients.
  std::vector<TCID> Selected() const;
  void PostToSelected(std::uint8_t aKind, const std::string& aText);
  void ShowHeaderMenu(const QPoint& aAt);
  // False when no layout was stored.
  bool RestoreColumns();
  void SaveColumns();

  TAsc& FAsc;
  std::function<bool(const std::string&)> FHasRight;
  TClientDataTable FClients;
  TReceiveMessageEvent FOldReceiveMessage;
};

}  // namespace korvi
