#pragma once
// TSelectByDocumentsDlg: selects the objects of the active graphic file that are linked to
// documents of the file's own store meeting the criteria (numbers, types, size, names, captions,
// processing date, topic, and who made and changed them when). The criteria become one condition
// over the store's heads; one statement joins the links with the heads and gathers the linked
// objects, each once, into the found set.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "documents/R_DocCondition.h"
#include "rtl/DateTime.h"
#include "selection/R_FoundSet.h"
#include "ui/T_xForm.h"

class QCheckBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class TDocumentLinkFile;
class TDocumentSiteFile;

// The chosen criteria; an absent list means every value (its tree fully checked). Texts are the
// user's as typed: the condition puts them in as literals.
struct TDocumentCriteria {
  std::optional<std::vector<std::int32_t>> DocIds, DocTypes, Topics, CreationUsers, UpdateUsers;
  std::optional<double> SizeFrom, SizeTo;
  std::optional<std::string> SourceNameStart, SourceNameContains, CaptionStart, CaptionContains;
  std::optional<TDateTime> AcquisitionFrom, AcquisitionTo, CreationFrom, CreationTo, UpdateFrom, UpdateTo;
};

// The document numbers of a text such as "5, 7": whole numbers separated by ",", blanks around
// them allowed. Anything else (a word, an empty place between two commas, a number beyond 32 bits)
// refuses the whole text: false.
bool ParseDocumentNumbers(const std::string& Text, std::vector<std::int32_t>& Numbers);

// A size bound as the condition takes it: the value rounded to a whole number, halves to the even
// neighbour (1.5 and 2.5 both give 2).
std::int64_t RoundedSize(double Value);

// A LIKE operand: the text between Before and After ("%" or nothing), apostrophes doubled and the
// wildcards "%" and "_" of the text itself escaped, with the ESCAPE clause when one was.
std::string LikePattern(const std::string& Before, const std::string& Text, const std::string& After);

// The criteria as a condition of typed parts over the store's heads.
TDocHeadCondition DocumentHeadCondition(const TDocumentCriteria& Criteria);
// "(True)" and one "and(...)" part per active criterion, over the heads named by Alias.
std::string DocumentSelectCondition(const TDocumentCriteria& Criteria, const std::string& Alias = "D");

// The objects linked to a document of the own store (an empty DocSite) that meets Condition, each
// once, into the found set's table; the links are L, the heads D.
std::string DocumentSelectStatement(const std::string& FoundTable, const std::string& LinkTable,
                                    const std::string& StoreTable, const std::string& Condition);

// The choice of documents of a store behind the button of "vybrané dokumenty": Ids holds the
// numbers offered and gets the chosen ones; false when the user did not confirm. The store's
// browser sets it; without one the button is disabled.
using TDocumentPicker = std::function<bool(const std::string& Session, const std::string& Database,
                                           const std::string& StoreTable, std::vector<std::int32_t>& Ids)>;
TDocumentPicker& DocumentPickerHook();

class TSelectByDocumentsDlg : public TxForm {
  Q_OBJECT
public:
  TSelectByDocumentsDlg(QWidget* Owner, TSelectSite Site, Ref<TDocumentSiteFile> DocSite,
                        Ref<TDocumentLinkFile> DocLink);
  ~TSelectByDocumentsDlg() override;

  // Opens (creating when missing) the file's store and its links and shows the dialog; without an
  // active file nothing is shown.
  static void Execute(const TSelectSite& Site);

  // The criteria of the trees and edits; none with the warning shown when a root is unchecked or
  // the document numbers are not numbers.
  std::optional<TDocumentCriteria> Criteria();
  void OkBtnClick();
  void IdtsEdiButtonClick();

  QTabWidget* PageControl() const { return FPageControl; }
  QTreeWidget* TypeTree() const { return FTypeTree; }
  QTreeWidget* TopicTree() const { return FTopicTree; }
  QTreeWidget* CreationUsersTree() const { return FCreationUsersTree; }
  QTreeWidget* UpdateUsersTree() const { return FUpdateUsersTree; }
  QCheckBox* IdtsChg() const { return FIdtsChg; }
  QLineEdit* IdtsEdi() const { return FIdtsEdi; }
  const TSetOperationRadios& Radios() const { return FRadios; }

  struct TTextRow {
    QCheckBox* Chk = nullptr;
    QLineEdit* Edi = nullptr;
  };
  struct TSizeRow {
    QCheckBox* Chk = nullptr;
    QDoubleSpinBox* Edi = nullptr;
  };
  struct TDateRow {
    QCheckBox* Chk = nullptr;
    QDateEdit* Date = nullptr;
    QTimeEdit* Time = nullptr;
  };
  TTextRow SourceNameStart, SourceNameContains, CaptionStart, CaptionContains;
  TSizeRow SizeFrom, SizeTo;
  TDateRow AcquisitionFrom, AcquisitionTo, CreationFrom, CreationTo, UpdateFrom, UpdateTo;

protected:
  void hideEvent(QHideEvent* Event) override;

private:
  TTextRow TextRow(QWidget* Parent, const char* Name, const char* Caption);
  TSizeRow SizeRow(QWidget* Parent, const char* Name, const char* Caption);
  TDateRow DateRow(QWidget* Parent, const char* Name, const char* Caption);
  QWidget* HistoryPanel(const char* Caption, const char* Prefix, QTreeWidget*& Users, TDateRow& From, TDateRow& To);
  void FillTrees();
  void SaveState();
  void RestoreState();

  TSelectSite FSite;
  Ref<TDocumentSiteFile> FDocSite;
  Ref<TDocumentLinkFile> FDocLink;
  TSetOperationRadios FRadios;
  QTabWidget* FPageControl = nullptr;
  QCheckBox* FIdtsChg = nullptr;
  QLineEdit* FIdtsEdi = nullptr;
  QTreeWidget* FTypeTree = nullptr;
  QTreeWidget* FTopicTree = nullptr;
  QTreeWidget* FCreationUsersTree = nullptr;
  QTreeWidget* FUpdateUsersTree = nullptr;
  bool FRun = false;
};

}  // namespace korvi
