#pragma once
// The list "Číselník PE": the codes of one of the asset register's code lists, to look through or
// to pick one code into a dialog's field. The list never shows another list's codes, whatever
// index the user sorts by.

#include <cstdint>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "economics/S_PECodeFile.h"

namespace korvi {

class TBrwPECodeFile : public TBrowserDlg {
public:
  explicit TBrwPECodeFile(QWidget* Owner = nullptr);
  ~TBrwPECodeFile() override;

  static void Seznam(const std::string& aName);
  // True with the picked code's number and content; otherwise both stay.
  static bool Vyber(const std::string& aName, std::int32_t& oNumber, std::string& oContent);

  void RunSeznam(const std::string& aName);
  bool RunVyber(const std::string& aName, std::int32_t& oNumber, std::string& oContent);
  const std::string& ListName() const { return FName; }

protected:
  void RangeApply(const Ref<IjivDataSource>& DataSource) override;
  void showEvent(QShowEvent* Event) override;

private:
  bool OpenList(const std::string& aName);

  Ref<IPECodeFile> FPECodeFile;
  std::string FName;
  std::string FCaption;
};

}  // namespace korvi
