#pragma once
// What the user and group dialogs build alike: texts between Qt and our strings, the pair of
// lists with the buttons that move the selected items between them (groups of a user, members
// of a group), the "OK" and "Návrat" row, and the refusal of a check that brings its control
// forward.

#include <QBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QTreeWidget>

#include <string>

namespace korvi {

inline QString AdminQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
// A control's text trimmed, as the checks and the store take it.
inline std::string AdminS(const QString& s) { return s.trimmed().toUtf8().toStdString(); }

struct TAdminPairLists {
  QListWidget* Available;
  QListWidget* Chosen;
  QPushButton* Add;
  QPushButton* Remove;
};

// The two sorted lists of multiple selection on aPage with ">" and "<" between them, connected;
// the names are the controls' object names, the hints the buttons' tool tips.
TAdminPairLists MakeAdminPairLists(QWidget* aPage, const char* aAvailableName, const char* aChosenName,
                                   const char* aAddName, const char* aAddHint, const char* aRemoveName,
                                   const char* aRemoveHint);
// Moves the selected items of aFrom to aTo (unselected there).
void AdminMoveItems(QListWidget* aFrom, QListWidget* aTo);
// Every column but the last as wide as its widest text or its heading, after the list is filled:
// no name, date or heading is cut; the last column takes the rest.
void FitAdminColumns(QTreeWidget* aView);
// The row of "OK" and "Návrat" at the bottom of aMain.
void AddAdminButtons(QWidget* aForm, QBoxLayout* aMain, QPushButton*& aOK, QPushButton*& aCancel);
// The warning of a failed check; the first page comes forward with aFocus focused. False.
bool AdminRefuse(QTabWidget* aPages, const std::string& aText, QWidget* aFocus);

}  // namespace korvi
