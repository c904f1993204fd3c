#pragma once
// TfrmSelectDeletingCBS ("Výběr objektů pro smazání"): before the creation along the street
// network deletes the objects of several laps, and only when the application asks for it, the
// user unticks the objects that must stay. The ticked ones are previewed through the running
// creation mode's template line.

#include <QHeaderView>
#include <QTreeWidget>

#include <vector>

#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "ui/T_xForm.h"

class QPushButton;

namespace korvi {

using TDeletingLines = std::vector<TLines>;

// A header whose first section carries a check box; a click on it toggles the box.
class TCheckHeader : public QHeaderView {
  Q_OBJECT
public:
  explicit TCheckHeader(QWidget* Parent);
  Qt::CheckState State() const { return FState; }
  void SetState(Qt::CheckState Value);
  // The box's rectangle in the first section.
  QRect BoxRect() const;
signals:
  void Toggled(Qt::CheckState State);

protected:
  void paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const override;
  void mousePressEvent(QMouseEvent* Event) override;

private:
  Qt::CheckState FState = Qt::Checked;
};

class TfrmSelectDeletingCBS : public TxForm {
  Q_OBJECT
public:
  // True with Idts replaced by the ticked identities (in list order; possibly none) when the user
  // confirms; false with Idts unchanged.
  static bool Execute(std::vector<TGrfIdt>& Idts, const TDeletingLines& DeletingLines);

  TfrmSelectDeletingCBS(QWidget* Owner, const std::vector<TGrfIdt>& Idts, const TDeletingLines& DeletingLines);

  std::vector<TGrfIdt> Ticked() const;

  QTreeWidget* trvDeleting = nullptr;
  TCheckHeader* Header = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  void trvDeletingHeaderClick(Qt::CheckState State);
  void trvDeletingChecked();

private:
  void Preview();

  std::vector<TGrfIdt> FIdts;
  TDeletingLines FDeletingLines;
  bool FUpdating = false;
};

}  // namespace korvi
