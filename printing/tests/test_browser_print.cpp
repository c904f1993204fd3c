// A list printed the way a user does it: the browser's report menu, a factory template of the
// list's group from the template store, the preview, and the PDF with the list's visible columns.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/S_Template.h"
#include "printing/M_Print.h"
#include "printing/tests/PrintingTestKit.h"

namespace korvi {
namespace {

class BrowserPrint : public printingtest::PrintingFixture {
protected:
  void SetUp() override {
    PrintingFixture::SetUp();
    Store = MakeRef<TTemplate>();
    Store->Activate();
    Registry->SetTemplate(Store);
    InstallPrinting(MakeRef<TPrintMgr>());
  }
  void TearDown() override {
    InstallPrinting(nullptr);
    Store->Deactivate();
    Store = nullptr;
    PrintingFixture::TearDown();
  }
  Ref<TTemplate> Store;
};

TEST_F(BrowserPrint, TheListsFactoryTemplateGoesFromTheMenuThroughThePreviewIntoAPdf) {
  if (!Have("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
  TWizardFields w(3);
  w[0].Name = "Id";
  w[0].LinkIndex = "Id";
  w[1].Name = "Name";
  w[2].Name = "Height";
  const std::string file = Temp(".pdf");
  bool menu = false, previewed = false;
  int pages = 0;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<TBrowserDlg*>(QApplication::activeModalWidget());
    ASSERT_TRUE(d);
    d->SetupHideField(2);  // the height is not shown, so not printed
    QTest::keyClick(d->Grid(), Qt::Key_Down);
    d->BuildFastReportMenu();
    QAction* factory = nullptr;
    for (QAction* a : d->FastReportMenu()->actions())
      if (a->text() == QStringLiteral("standardní výpis A4")) factory = a;
    ASSERT_TRUE(factory);
    menu = true;
    QTimer::singleShot(0, [&] {
      auto* p = dynamic_cast<TReportPreview*>(QApplication::activeModalWidget());
      ASSERT_TRUE(p);
      previewed = true;
      pages = p->PageCount();
      EXPECT_TRUE(p->ExportTo(retPDF, file));
      p->reject();
    });
    factory->trigger();
    d->SetModalResult(mrCancel);
  });
  TBrowserDlg::Execute<TBrowserDlg>(Table, w, "Stromy", "", "Solitérní stromy");
  ASSERT_TRUE(menu);
  ASSERT_TRUE(previewed);
  std::string out;
  ASSERT_EQ(Run("pdftotext -layout '" + file + "' -", out), 0) << out;
  std::remove(file.c_str());
  EXPECT_NE(out.find("Solitérní stromy"), std::string::npos) << out.substr(0, 600);
  EXPECT_NE(out.find("Číslo"), std::string::npos);
  EXPECT_NE(out.find("Název"), std::string::npos);
  EXPECT_EQ(out.find("Výška"), std::string::npos);
  EXPECT_NE(out.find(printingtest::TreeName(RowCount)), std::string::npos);
  EXPECT_NE(out.find("Strana " + std::to_string(pages) + " z " + std::to_string(pages)), std::string::npos);
}

}  // namespace
}  // namespace korvi
