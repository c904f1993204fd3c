#pragma once
// The printing tests' fixture: the tables' engine fixture with a list of trees, whose names hold
// the characters the exports must keep (separators, quotes, mark-up, brackets, Czech letters).

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/tables/tests/TablesTestKit.h"
#include "printing/F_ReportHost.h"
#include "ui/R_Msg.h"

namespace korvi::printingtest {

inline TjivFields TreeFields() {
  return MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, "Číslo"),
                        TjivField::Make("Name", "", jivAnsiString, 60, fmData, "Název"),
                        TjivField::Make("Height", "", jivWord16, 0, fmData, "Výška")});
}

// The name of the tree of a row (1-based): some with separators, quotes, mark-up and brackets.
inline std::string TreeName(int I) {
  static const char* const special[] = {"lípa; malolistá", "dub \"letní\"", "<b>javor</b> & spol.", "[Heslo] UPPER(x)",
                                        "bříza\tbílá"};
  if (I % 7 == 3) return special[(I / 7) % 5];
  return "strom č. " + std::to_string(I);
}

class PrintingFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    Table = Open("Trees", TreeFields(), {TjivIndex::Make("Id", "Id", "Podle čísla", true, true, false, false)});
    ASSERT_TRUE(Table);
    Fill(RowCount);
  }
  void TearDown() override {
    Table = nullptr;
    TablesFixture::TearDown();
  }
  void Fill(int Count) {
    for (int i = 1; i <= Count; ++i) {
      vizertest::TRec r(Table);
      r.Set("Id", i);
      r.Set("Name", TreeName(i));
      r.Set("Height", 3 + i % 20);
      ASSERT_TRUE(Table->RecordAdd(r.data()));
    }
  }
  TReportArgs Args() {
    TReportArgs a;
    a.GroupName = "Stromy";
    a.DataSource = Table;
    a.Variables = {{"Seznam", "Název seznamu", "Solitérní stromy"},
                   {"Seznam", "Filtr seznamu", ""},
                   {"Seznam", "Třídění seznamu", "Podle čísla"}};
    return a;
  }
  // Runs Body on the modal dialog of type T once it is on screen, then closes it unless Body did.
  template <class T>
  static void OnModal(std::function<void(T&)> Body) {
    QTimer::singleShot(0, [Body] {
      auto* dlg = dynamic_cast<T*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      Body(*dlg);
      if (dlg->isVisible()) dlg->reject();
    });
  }
public:
  static std::string Temp(const std::string& Ext) {
    char name[] = "/tmp/korvi_report_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::remove(name);
    return std::string(name) + Ext;
  }
  // The output of a command, with its exit status.
  static int Run(const std::string& Command, std::string& Output) {
    Output.clear();
    FILE* p = popen((Command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) Output.append(buf, n);
    return pclose(p);
  }
  static bool Have(const std::string& Tool) {
    std::string out;
    return Run("command -v " + Tool, out) == 0;
  }

protected:
  static constexpr int RowCount = 130;
  Ref<IjivTable> Table;
  TSilentModeScope Silent{true};
};

}  // namespace korvi::printingtest
