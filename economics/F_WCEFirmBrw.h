#pragma once
// The firms of operating and capital events as the maintenance meets them: the choice of one
// firm, a firm looked up by its number and a firm's record shown. Each needs the right
// Brw\WCE\View. The register's own browser with its editing comes with the events' commands.

#include <cstdint>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "economics/S_WCEFirmFile.h"

namespace korvi {

class TWCEFirmBrw : public TBrowserDlg {
public:
  explicit TWCEFirmBrw(QWidget* Owner = nullptr);
  ~TWCEFirmBrw() override;

  // The user's choice starting at Id; true and the chosen firm's number when chosen.
  static bool Vyber(std::int32_t& Id);
  static bool Find(std::int32_t Id, TWCEFirmRec& Rec, bool WithBlobs);
  // The firm's record, read-only.
  static void View(std::int32_t Id);
  // The columns of the list: the address and contacts shown, the rest hidden.
  static TWizardFields Wizards();

  bool RunVyber(std::int32_t& Id);

protected:
  virtual bool Allowed(const std::string& Right);
  virtual void Info(const std::string& Text);

private:
  Ref<IWCEFirmFile> FDb;
};

// The lines of a firm's record as View shows them.
std::string WCEFirmText(const TWCEFirmRec& Rec);

}  // namespace korvi
