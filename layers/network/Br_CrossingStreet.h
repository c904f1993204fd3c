#pragma once
// TCrossingStreetDlg: the crossings of one street ("Křižovatky ulice :") in their order along the
// street, each line the crossing's number, the other street met there and the crossing's name.
// Typing selects the first line at or below the selected one whose street part starts with the
// typed text (a character that matches nothing is dropped); "Vyhledat" confirms a crossing.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "layers/network/I_LayerStnRegister.h"

class QListWidget;
class QPushButton;

namespace korvi {

// The line of a crossing: the number right-aligned in 10 characters, three blanks, the street,
// three blanks and the name in parentheses.
std::string CrossingStreetLine(std::int32_t Number, const std::string& Street, const std::string& Name);
// The first line from From down whose street part (from the 14th character on, leading blanks
// removed) starts with Seek without regard to case; -1 when none does.
int CrossingStreetSeek(const std::vector<std::string>& Lines, int From, const std::string& Seek);

class TCrossingStreetDlg : public QDialog {
public:
  TCrossingStreetDlg(std::int32_t StreetNumber, bool SelectMode, QWidget* Parent = nullptr);
  static void Execute(std::int32_t StreetNumber);
  static bool Select(std::int32_t StreetNumber, std::int32_t& CrossingNumber);

  const std::vector<std::int32_t>& Numbers() const { return FNumbers; }
  const std::vector<std::string>& Lines() const { return FLines; }
  QListWidget* List() const { return FList; }
  QPushButton* OkBtn() const { return FOkBtn; }
  const std::string& SeekText() const { return FSeek; }
  void OkBtnClick();
  void ShowBtnClick();
  std::int32_t Chosen() const { return FChosen; }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void FillCrossingList();
  void KeyPress(const QString& Text);

  std::int32_t FStreetNumber;
  std::string FStreetName;
  std::vector<std::int32_t> FNumbers;
  std::vector<std::string> FLines;
  std::string FSeek;
  std::int32_t FChosen = 0;
  QListWidget* FList;
  QPushButton* FOkBtn;
  QPushButton* FShowBtn;
  QPushButton* FBackBtn;
};

}  // namespace korvi
