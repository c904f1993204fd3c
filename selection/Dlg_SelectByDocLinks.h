#pragma once
// TSelectByDocLinks: selects the objects of the active graphic file by their links to documents:
// the objects linked to documents of chosen stores (the file's own and its link sites), or the
// drawable objects that have no document at all. Each is one statement over the file's link
// table.

#include <optional>
#include <string>
#include <vector>

#include "selection/R_FoundSet.h"
#include "ui/T_xForm.h"

class QRadioButton;
class QTreeWidget;

namespace korvi {

class TDocumentLinkFile;

// The stores chosen: the own one (an empty DocSite) and link sites by name.
struct TDocLinkSites {
  bool Own = false;
  std::vector<std::string> Sites;
};

// One condition a store, "(DocSite='')" for the own one, "(DocSite='name')" for a link site: the
// names as literals, apostrophes doubled.
std::vector<std::string> DocLinkSiteConditions(const TDocLinkSites& Sites);
// The conditions joined: "(DocSite='')or(DocSite='name')...". Empty when nothing is chosen.
std::string DocLinkSiteFilter(const TDocLinkSites& Sites);

// The objects with a link to one of the stores, each once, into the found set's table (the rows
// the filter above selects, grouped by the object); empty when no store is chosen.
std::string DocLinksStatement(const std::string& FoundTable, const std::string& LinkTable, const TDocLinkSites& Sites);

// The drawable objects (kinds 1 to 9) of the graphic table without a link row.
std::string NoDocLinksStatement(const std::string& FoundTable, const std::string& GrfTable,
                                const std::string& LinkTable);

class TSelectByDocLinks : public TxForm {
  Q_OBJECT
public:
  TSelectByDocLinks(QWidget* Owner, TSelectSite Site, Ref<TDocumentLinkFile> DocLink);
  ~TSelectByDocLinks() override;

  // Opens (creating when missing) the file's link table and shows the dialog; without an active
  // file nothing is shown.
  static void Execute(const TSelectSite& Site);

  // The stores checked in the tree; none with the warning shown when the root is unchecked.
  std::optional<TDocLinkSites> CheckedSites();
  void InSiteChkClick();
  void OkBtnClick();

  QTreeWidget* SiteTree() const { return FSiteTree; }
  QRadioButton* InSiteChk() const { return FInSiteChk; }
  QRadioButton* UnexistChk() const { return FUnexistChk; }
  const TSetOperationRadios& Radios() const { return FRadios; }

protected:
  void hideEvent(QHideEvent* Event) override;

private:
  void FillTree();

  TSelectSite FSite;
  Ref<TDocumentLinkFile> FDocLink;
  TSetOperationRadios FRadios;
  QRadioButton* FInSiteChk = nullptr;
  QRadioButton* FUnexistChk = nullptr;
  QTreeWidget* FSiteTree = nullptr;
};

}  // namespace korvi
