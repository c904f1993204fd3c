#pragma once
// The common question when a record, object or file that is to be written already exists:
// overwrite it, skip it, insert it as a new one (for instance renumbered), do the same for all the
// following cases, or stop.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/T_xForm.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace korvi {

enum TCollisionSolution {
  csNone, csAbort, csOverwrite, csSkip, csInsert, csOverwriteAll, csSkipAll, csInsertAll
};
using TCollisionSolutions = std::uint8_t;  // bit n for the n-th solution
constexpr TCollisionSolutions CollisionBit(TCollisionSolution s) { return static_cast<TCollisionSolutions>(1u << s); }
constexpr TCollisionSolutions AllCollisionSolutions =
    CollisionBit(csAbort) | CollisionBit(csOverwrite) | CollisionBit(csSkip) | CollisionBit(csInsert) |
    CollisionBit(csOverwriteAll) | CollisionBit(csSkipAll) | CollisionBit(csInsertAll);

class TCollisionDlg : public TxForm {
  Q_OBJECT
public:
  explicit TCollisionDlg(QWidget* Owner = nullptr);

  // The dialog with the default captions "Přepsat", "Přeskočit", "Přečíslovat".
  static TCollisionSolution Execute(const std::string& WndCaption, const std::string& TableName,
                                    TCollisionSolutions Enabled, const std::string& Text);
  // Captions: overwrite, skip, insert (up to three used; a fourth is ignored).
  static TCollisionSolution Execute(const std::string& WndCaption, const std::string& TableName,
                                    const std::vector<std::string>& Captions, TCollisionSolutions Enabled,
                                    const std::string& Text);

  QLineEdit* memTableName;
  QPlainTextEdit* memInfo;
  QWidget* pnlButtons;
  QPushButton* OverwriteBtn;
  QPushButton* SkipBtn;
  QPushButton* InsertBtn;
  QPushButton* OverwriteAllBtn;
  QPushButton* SkipAllBtn;
  QPushButton* InsertAllBtn;
  QPushButton* AbortBtn;

  TCollisionSolution Result() const { return FResult; }
  // Lays the buttons out for FEnabled and FNames (done when the dialog is shown).
  void LayoutButtons();

protected:
  void BeforeShowModal() override;

private:
  void Choose(TCollisionSolution Value);

  TCollisionSolution FResult = csNone;
  TCollisionSolutions FEnabled = 0;
  std::string FNames[4] = {"Přepsat", "Přeskočit", "Přečíslovat", ""};
  bool FTableNameShown = true;
};

}  // namespace korvi
