#pragma once
// The family combo box bound to one code book: its value is a code; it shows the code's text,
// marks invalid or inactive codes, gives a hint with the code book's caption and the code, and
// offers the active items under a parent code. Also the shared code-book routines.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/I_CodeBookMgr.h"
#include "ui/crComboBox.h"

namespace korvi {

// ";" + the codes joined by ";" + ";" (";1;5;12;"); empty for no codes.
std::string CodesToTextSet(const std::vector<std::int64_t>& Codes);
// The level of record i among code-book items: 0 for a top item (or limit <= 0); limit when its
// parent is missing; otherwise 1 + the parent's level (with limit - 1), the parent being the last
// record with that code.
int CodeBookRecordLevel(const TCodeBookRecs& Records, int i, int Limit);

// The hint text of a code-book item that has a picture: the application's hint window shows it.
std::string CodeBookPictureHint(const std::string& CodeBookName, std::int64_t Code);

class TcrCodeBook : public TcrCustomComboBox {
public:
  explicit TcrCodeBook(QWidget* parent = nullptr);

  const std::string& CodeBookName() const { return FCodeBookName; }
  void SetCodeBookName(const std::string& value);
  std::int64_t ParentCode() const { return FParentCode; }
  void SetParentCode(std::int64_t value);
  std::int64_t Code() const { return FCode; }
  void SetCode(std::int64_t value);
  bool PictureHint() const { return FPictureHint; }
  void SetPictureHint(bool value) { FPictureHint = value; }
  // The code exists and is active.
  bool Valid() const { return FValid; }
  std::string Hint() const { return toolTip().toStdString(); }
  // A non-zero help context keeps the list at its single item.
  int HelpContext() const { return FHelpContext; }
  void SetHelpContext(int value) { FHelpContext = value; }

  bool CodeExists(std::int64_t Code) const;
  // Shows the text for the current code (one item, selected).
  void RefreshText();
  // Fills the list with the active items under ParentCode.
  void FillList();

protected:
  void Change() override;
  void DropDown() override;
  void focusInEvent(QFocusEvent* e) override;
  void DrawSelectionText(QPainter& p, const QRect& r, bool highlighted) override;

private:
  void SetSingleItem(const std::string& text);
  std::string ValidHint(ICodeBookMgr& mgr) const;
  void MarkFirstItem();

  std::string FCodeBookName;
  std::int64_t FParentCode = 0;
  std::int64_t FCode = 0;
  bool FPictureHint = true;
  bool FValid = false;
  int FHelpContext = 0;
};

}  // namespace korvi
