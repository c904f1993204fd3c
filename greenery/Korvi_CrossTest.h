#pragma once
// The greenery application's cross test: the framework's dialog with the framework's database and
// documentation tests, a choice of its graphic tests, and the greenery tests: the missing record
// of an object (created when repairing), the mark radius of solitary trees and shrubs, the areas
// by slope class and the mutual areas of the planted kinds, and the membership of objects in
// greenery areas.

#include <cstdint>
#include <functional>
#include <string>

#include "archive/crosstest/D_CrossTest.h"

namespace korvi {

class IKorviGrfAppInterface;

class TKorviCrossTestDlg : public TCrossTestDlg {
public:
  explicit TKorviCrossTestDlg(QWidget* Parent = nullptr);

  // The dialog over the vector layer's active file; false when there is none.
  static bool Execute();
  // Puts this dialog behind the vector layer's command "A_CrossTest" (the greenery log-in calls it).
  static void Install();

  void FormCreate();

  TTestResultType GrfPrimaryDatabase(TCrossTestItem& Item, std::string& Err, std::string& Repair);
  TTestResultType ParametryZnackyObj(TCrossTestItem& Item, std::string& Err, std::string& Repair);
  TTestResultType VymeryObj(TCrossTestItem& Item, std::string& Err, std::string& Repair);
  TTestResultType OblastiZelene(TCrossTestItem& Item, std::string& Err, std::string& Repair);

  // The application of the log-in and the active file; the defaults ask the vector layer.
  std::function<Ref<IKorviGrfAppInterface>()> App;
  std::function<Ref<IGrfFile>()> ActiveFile;
  // The application server's time and the user's number for the records written.
  std::function<double()> ServerTime;
  std::function<std::int32_t()> ActiveUser;

  Ref<IGrfFile> FSpGrfFile;
  std::uint8_t FParametryZnackyObjMode = 0;  // 0 existence, 1 existence and content
  std::uint8_t FVymeryObjMode = 0;
  std::uint8_t FOblastiMode = 0;             // 0 the area, 1 also administrator, maintainer, class

private:
  void ModePanel(QWidget* Panel, std::uint8_t& Mode, const char* First, const char* FirstHint, const char* Second,
                 int SecondWidth, const char* SecondHint);
};

// The expected "Polomer" of a tree's or shrub's mark from its crown diameter: half of it, in the
// stored form of application data (as the masks write it).
std::string KorviPolomerText(double PrumerKoruny);

}  // namespace korvi
