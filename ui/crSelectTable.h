#pragma once
// "Volba tabulky databáze": a small modal dialog that lists the tables of one database of a
// session and lets the user pick one; a filter may drop table names or change how they are shown
// and returned.

#include <functional>
#include <string>

#include "ui/I_JivSession.h"
#include "ui/T_xForm.h"

class QPushButton;

namespace korvi {

class TcrTreeView;
class TcrStatusBar;

// Gets each table name, may change it, and answers whether the table is listed.
using TFiltrJmenaTabulky = std::function<bool(std::string& Jmeno)>;

class TfrmSelectTable : public TxForm {
  Q_OBJECT
public:
  explicit TfrmSelectTable(QWidget* Owner = nullptr);
  ~TfrmSelectTable() override;

  // Lists the tables and returns true with Tbl set to the chosen one when the user confirms.
  static bool VolbaTabulky(const Ref<IjivSessionTables>& aSess, const std::string& aDb,
                           const TFiltrJmenaTabulky& FiltrJmenaTabulky, std::string& Tbl);

  void SetSource(const Ref<IjivSessionTables>& aSess, const std::string& aDb,
                 const TFiltrJmenaTabulky& filter);
  // Fills the bars and the tree (the dialog's showing).
  void FillTables();
  // "OK" and a double click: closes with OK when a node is focused, else says so.
  void Confirm();
  std::string ChosenTable() const;

  TcrTreeView* Tree() const { return FTree; }
  TcrStatusBar* StbStatus() const { return FStbStatus; }
  TcrStatusBar* StbHlavni() const { return FStbHlavni; }
  QPushButton* OkButton() const { return FOk; }
  QPushButton* CancelButton() const { return FCancel; }

protected:
  void AfterShow() override;
  void resizeEvent(QResizeEvent* e) override;

private:
  Ref<IjivSessionTables> FSess;
  std::string FDb;
  TFiltrJmenaTabulky FFiltrJmenaTabulky;
  TcrTreeView* FTree;
  TcrStatusBar* FStbStatus;
  TcrStatusBar* FStbHlavni;
  QPushButton* FOk;
  QPushButton* FCancel;
};

}  // namespace korvi
