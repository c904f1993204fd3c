// The report designer driven by mouse events: a text object drawn into the data band, edited,
// dragged and saved into the template store; the saved template reopens equal, and "Zobrazit
// sestavu" ends the designer asking for the report of what is designed.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <map>
#include <tuple>

#include "dbaccess/tables/S_Template.h"
#include "printing/F_ReportDesigner.h"
#include "printing/tests/PrintingTestKit.h"

namespace korvi {
namespace {

// A template store that keeps what is written.
class TTestStore : public virtual ITemplateMgr, public virtual TInterfacedObject {
public:
  void Activate() override {}
  void Deactivate() override {}
  void RegisterRights(const Ref<IRightsReg>&) override {}
  bool HasRight(TTemplateMode, TTemplateAccess) override { return true; }
  bool HasRight(TTemplateMode) override { return true; }
  bool Exists(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N) override {
    return Data.count({M, G, A, N}) > 0;
  }
  bool Read(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N, std::string& D) override {
    auto it = Data.find({M, G, A, N});
    if (it == Data.end()) return false;
    D = it->second;
    return true;
  }
  bool Read(TTemplateMode, const std::string&, TTemplateCfg&) override { return false; }
  bool Write(TTemplateMode M, const std::string& G, TTemplateAccess A, const std::string& N, const std::string& D,
             bool) override {
    if (A == tacFactory) return false;
    Data[{M, G, A, N}] = D;
    return true;
  }
  bool Delete(TTemplateMode, const std::string&, TTemplateAccess, const std::string&) override { return false; }
  void ListNames(TTemplateMode M, const std::string& G, TTemplateAccess A, TStringList& Names) override {
    for (const auto& [key, data] : Data)
      if (std::get<0>(key) == M && std::get<1>(key) == G && std::get<2>(key) == A) Names.Add(std::get<3>(key));
  }
  int Count(TTemplateMode, const std::string&, TTemplateAccess) override { return 0; }
  std::string Default(TTemplateMode, const std::string&) override { return {}; }
  std::string DefaultFactory(TTemplateMode, const std::string&) override { return {}; }
  void RegisterTemplate(TTemplateMode, const std::string&, const std::string&, const std::string&, bool) override {}
  std::map<std::tuple<TTemplateMode, std::string, TTemplateAccess, std::string>, std::string> Data;
};

void Mouse(QWidget* W, QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons) {
  QMouseEvent e(Type, QPointF(At), W->mapToGlobal(QPointF(At)), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                Buttons, Qt::NoModifier);
  QApplication::sendEvent(W, &e);
}

void Drag(QWidget* W, QPoint From, QPoint To) {
  Mouse(W, QEvent::MouseButtonPress, From, Qt::LeftButton);
  Mouse(W, QEvent::MouseMove, (From + To) / 2, Qt::LeftButton);
  Mouse(W, QEvent::MouseMove, To, Qt::LeftButton);
  Mouse(W, QEvent::MouseButtonRelease, To, Qt::NoButton);
}

class Designer : public printingtest::PrintingFixture {
protected:
  void SetUp() override {
    PrintingFixture::SetUp();
    Store = MakeRef<TTestStore>();
    Registry->SetTemplate(Store);
  }
  Ref<TTestStore> Store;
};

TEST_F(Designer, MouseMadeTemplateSavesAndReopensEqual) {
  TReportArgs args = Args();
  TTemplateCfg cfg;
  cfg.Null();
  TReportDesigner d(TReportDesigner::NewTemplate(), args, cfg);
  d.show();
  TReportCanvas* canvas = d.Canvas();
  const int dataBand = 2;
  ASSERT_EQ(d.Report().Bands[dataBand].Kind, rbMasterData);
  const std::size_t before = d.Report().Bands[dataBand].Objects.size();

  // The text tool, then a frame dragged in the data band: 40 x 4 mm at 10 mm, 1 mm.
  QTest::mouseClick(d.TextToolButton(), Qt::LeftButton);
  EXPECT_EQ(d.Tool(), TReportDesigner::dtText);
  const QPoint origin = canvas->BandArea(dataBand).topLeft();
  Drag(canvas, origin + QPoint(30, 3), origin + QPoint(150, 15));
  EXPECT_EQ(d.Tool(), TReportDesigner::dtSelect);
  ASSERT_EQ(d.Report().Bands[dataBand].Objects.size(), before + 1);
  const TReportText& made = d.Report().Bands[dataBand].Objects.back();
  EXPECT_EQ(d.SelectedBand(), dataBand);
  EXPECT_EQ(d.SelectedObject(), static_cast<int>(before));
  EXPECT_DOUBLE_EQ(made.Left, 10);
  EXPECT_DOUBLE_EQ(made.Top, 1);
  EXPECT_DOUBLE_EQ(made.Width, 40);
  EXPECT_DOUBLE_EQ(made.Height, 4);

  // Its properties beside.
  QTest::keyClicks(d.TextEdit(), "[Data.Name] ([Data.Height] m)");
  d.BoldBox()->click();
  d.FrameBox()->click();
  d.AlignBox()->setCurrentIndex(raRight);
  d.FontSizeEdit()->setValue(11.5);
  EXPECT_EQ(made.Text, "[Data.Name] ([Data.Height] m)");
  EXPECT_TRUE(made.Font.Bold);
  EXPECT_EQ(made.Frame, rfAll);
  EXPECT_EQ(made.Align, raRight);
  EXPECT_DOUBLE_EQ(made.Font.Size, 11.5);

  // Dragged 15 px (5 mm) to the right and up against the band's top.
  const QPoint centre = canvas->ObjectRect(dataBand, static_cast<int>(before)).center();
  Drag(canvas, centre, centre + QPoint(15, -30));
  EXPECT_DOUBLE_EQ(made.Left, 15);
  EXPECT_DOUBLE_EQ(made.Top, 0);
  EXPECT_DOUBLE_EQ(d.LeftEdit()->value(), 15);

  // A summary band with a text made by a click.
  d.BandKindBox()->setCurrentIndex(rbSummary);
  d.AddBand(rbSummary);
  const int summary = d.SelectedBand();
  ASSERT_EQ(d.Report().Bands[summary].Kind, rbSummary);
  EXPECT_EQ(summary, static_cast<int>(d.Report().Bands.size()) - 2);  // before the page footer
  QTest::mouseClick(d.TextToolButton(), Qt::LeftButton);
  const QPoint s = canvas->BandArea(summary).topLeft() + QPoint(60, 3);
  Mouse(canvas, QEvent::MouseButtonPress, s, Qt::LeftButton);
  Mouse(canvas, QEvent::MouseButtonRelease, s, Qt::NoButton);
  ASSERT_EQ(d.Report().Bands[summary].Objects.size(), 1u);
  QTest::keyClicks(d.TextEdit(), "Celkem [Line]");

  // Saved under the name the user gives, as a private template of the list's group.
  std::string asked;
  d.OnAskName = [&](std::string& Name) {
    asked = Name;
    Name = "Můj výpis";
    return true;
  };
  QTest::mouseClick(d.SaveButton(), Qt::LeftButton);
  EXPECT_EQ(cfg.Name, "Můj výpis");
  EXPECT_EQ(cfg.Access, tacPrivate);
  std::string stored;
  ASSERT_TRUE(Store->Read(tmFastReport, "Stromy", tacPrivate, "Můj výpis", stored));
  EXPECT_EQ(stored, cfg.Data);

  // Reopened: the same template, and the same text once more.
  TReportTemplate back;
  std::string error;
  ASSERT_TRUE(ReportTemplateFromXml(stored, back, error)) << error;
  EXPECT_EQ(back, d.Report());
  TTemplateCfg again = cfg;
  TReportDesigner d2(back, args, again);
  EXPECT_EQ(d2.Report(), d.Report());
  EXPECT_EQ(ReportTemplateToXml(d2.Report()), stored);
  // A second save keeps the name without asking.
  asked = "?";
  d2.OnAskName = [&](std::string&) {
    asked = "asked";
    return false;
  };
  QTest::mouseClick(d2.SaveButton(), Qt::LeftButton);
  EXPECT_EQ(asked, "?");

  // And the report of it lays out the new texts.
  std::unique_ptr<TReportEngine> engine;
  TPreparedReport r;
  ASSERT_TRUE(TReportHost::PrepareReport(args, stored, engine, r, error)) << error;
  ASSERT_FALSE(r.Rows().empty());
  EXPECT_EQ(r.Rows()[0].back(), printingtest::TreeName(1) + " (4 m)");
}

TEST_F(Designer, OffersTheFieldsVariablesAndFunctionsATextMayName) {
  TReportArgs args = Args();
  args.Functions = {{"Zeleň", "Stáří", "Věk stromu v letech"}};
  TTemplateCfg cfg;
  TReportDesigner d(TReportDesigner::NewTemplate(), args, cfg);
  auto choose = [&](const std::string& Caption) {
    const int i = d.InsertBox()->findText(QString::fromStdString(Caption));
    ASSERT_GE(i, 0) << Caption;
    d.InsertChosen(i);
  };
  EXPECT_FALSE(d.InsertBox()->isEnabled());  // nothing selected
  d.Select(0, 0);
  EXPECT_TRUE(d.InsertBox()->isEnabled());
  d.TextEdit()->setText(QStringLiteral("Strom "));
  d.TextEdit()->setCursorPosition(6);
  choose("Pole: Data.Name (Název)");
  choose("Funkce: Zeleň \\ Stáří");
  choose("Proměnná: Seznam \\ Název seznamu");
  choose("Proměnná: Sestava \\ číslo strany [Page]");
  EXPECT_EQ(d.Report().Bands[0].Objects[0].Text, "Strom [Data.Name][Stáří()][Název seznamu][Page]");
  const int i = d.InsertBox()->findText(QStringLiteral("Funkce: Zeleň \\ Stáří"));
  EXPECT_EQ(d.InsertBox()->itemData(i, Qt::ToolTipRole).toString().toStdString(), "Věk stromu v letech");
}

TEST_F(Designer, RefusesToSaveWhatCannotBeLaidOutAndAsksForTheReport) {
  TReportArgs args = Args();
  TTemplateCfg cfg;
  cfg.Make(tacFactory, "standardní výpis A4", "");
  TReportTemplate t = TReportDesigner::NewTemplate();
  TReportDesigner d(t, args, cfg);
  d.Select(2, -1);
  d.BandHeightEdit()->setValue(400);  // taller than the page
  d.OnAskName = [](std::string& Name) {
    Name = "x";
    return true;
  };
  const int errors = LogCounter(mtErr);
  EXPECT_FALSE(d.Save());
  EXPECT_EQ(LogCounter(mtErr), errors + 1);
  EXPECT_TRUE(Store->Data.empty());

  // The designer alone: "Zobrazit sestavu" ends it with the report asked for and what is designed
  // in the setting.
  {
    TTemplateCfg own;
    TReportDesigner alone(TReportDesigner::NewTemplate(), args, own, nullptr);
    alone.Select(0, 0);
    alone.TextEdit()->setText(QStringLiteral("Můj nadpis"));
    QTimer::singleShot(0, &alone, [&] { QTest::mouseClick(alone.ReportButton(), Qt::LeftButton); });
    EXPECT_EQ(alone.exec(), TReportDesigner::ResultReport);
    TReportTemplate designed;
    std::string error;
    ASSERT_TRUE(ReportTemplateFromXml(own.Data, designed, error)) << error;
    EXPECT_EQ(designed.Bands[0].Objects[0].Text, "Můj nadpis");
  }
  // The host's designer: "Zobrazit sestavu" opens the preview over the designer, which stays open
  // with its unsaved work after the preview closes; the setting keeps what was saved.
  auto host = MakeRef<TReportHost>();
  cfg.Null();
  bool previewed = false, stillOpen = false;
  QString textAfter;
  OnModal<TReportDesigner>([&](TReportDesigner& dlg) {
    dlg.Select(0, 0);
    dlg.TextEdit()->setText(QStringLiteral("Můj nadpis"));
    OnModal<TReportPreview>([&](TReportPreview& preview) {
      previewed = preview.PageCount() >= 1;
      preview.reject();
    });
    QTest::mouseClick(dlg.ReportButton(), Qt::LeftButton);
    stillOpen = dlg.isVisible();
    textAfter = dlg.TextEdit()->text();
    dlg.reject();
  });
  EXPECT_FALSE(host->Design(args, cfg)) << "the report was shown from the designer";
  EXPECT_TRUE(previewed);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(textAfter, QStringLiteral("Můj nadpis"));
  EXPECT_TRUE(cfg.Data.empty()) << "nothing was saved";
}

// The designer opens the list's stored templates again: a saved template comes back with its bands
// and objects as saved, "Uložit" writes it back under its name, "Uložit jako" under a new private
// one; another group's templates are not offered.
TEST_F(Designer, OpensSavesAndSavesAsTheTemplatesOfItsList) {
  TReportArgs args = Args();
  TReportTemplate saved = TReportDesigner::NewTemplate();
  saved.Title = "Stromy s věkem";
  TReportText age;
  age.Name = "Vek";
  age.Left = 40;
  age.Top = 1;
  age.Width = 30;
  age.Height = 5;
  age.Text = "[Data.Vek]";
  saved.Bands[2].Objects.push_back(age);
  ASSERT_TRUE(Store->Write(tmFastReport, "Stromy", tacCommon, "Věk", ReportTemplateToXml(saved), false));
  ASSERT_TRUE(Store->Write(tmFastReport, "Keře", tacPrivate, "Cizí", ReportTemplateToXml(saved), false));

  TTemplateCfg cfg;
  TReportDesigner d(TReportDesigner::NewTemplate(), args, cfg);
  const auto list = d.StoredTemplates();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, "Věk");
  EXPECT_EQ(list[0].Access, tacCommon);
  d.OnChooseTemplate = [](const std::vector<TReportDesigner::TStoredTemplate>&, int& Index) {
    Index = 0;
    return true;
  };
  ASSERT_TRUE(d.OpenChosen());
  EXPECT_EQ(ReportTemplateToXml(d.Report()), ReportTemplateToXml(saved));
  EXPECT_EQ(d.Report().Bands.size(), saved.Bands.size());
  ASSERT_EQ(d.Report().Bands[2].Objects.size(), saved.Bands[2].Objects.size());
  EXPECT_EQ(d.Report().Bands[2].Objects.back().Text, "[Data.Vek]");
  EXPECT_EQ(cfg.Name, "Věk");
  EXPECT_EQ(cfg.Access, tacCommon);
  EXPECT_NE(d.windowTitle().toStdString().find("Věk"), std::string::npos);

  // An object moved, saved under its name: the store holds the change.
  d.Select(2, static_cast<int>(d.Report().Bands[2].Objects.size()) - 1);
  d.LeftEdit()->setValue(60);
  bool asked = false;
  d.OnAskName = [&](std::string&) {
    asked = true;
    return false;
  };
  ASSERT_TRUE(d.Save());
  EXPECT_FALSE(asked);
  std::string stored;
  ASSERT_TRUE(Store->Read(tmFastReport, "Stromy", tacCommon, "Věk", stored));
  TReportTemplate back;
  std::string error;
  ASSERT_TRUE(ReportTemplateFromXml(stored, back, error)) << error;
  EXPECT_DOUBLE_EQ(back.Bands[2].Objects.back().Left, 60);

  // Saved as a new private template, which the designer then edits.
  d.OnAskName = [](std::string& Name) {
    Name = "Věk 2";
    return true;
  };
  ASSERT_TRUE(d.SaveAs());
  EXPECT_TRUE(Store->Exists(tmFastReport, "Stromy", tacPrivate, "Věk 2"));
  EXPECT_EQ(cfg.Name, "Věk 2");
  EXPECT_EQ(cfg.Access, tacPrivate);
  EXPECT_EQ(d.StoredTemplates().size(), 2u);

  // A template that is gone or does not read is refused and the designed one stays.
  const std::string before = ReportTemplateToXml(d.Report());
  const int errors = LogCounter(mtErr);
  EXPECT_FALSE(d.Open(tacPrivate, "Není"));
  ASSERT_TRUE(Store->Write(tmFastReport, "Stromy", tacPrivate, "Vadná", "<report", false));
  EXPECT_FALSE(d.Open(tacPrivate, "Vadná"));
  EXPECT_EQ(LogCounter(mtErr), errors + 2);
  EXPECT_EQ(ReportTemplateToXml(d.Report()), before);
}

// Without a template store the designer neither opens nor saves, and says so.
TEST_F(Designer, RefusesToOpenOrSaveWithoutATemplateStore) {
  Registry->SetTemplate(nullptr);
  TReportArgs args = Args();
  TTemplateCfg cfg;
  cfg.Make(tacPrivate, "Můj výpis", "");
  TReportDesigner d(TReportDesigner::NewTemplate(), args, cfg);
  const int errors = LogCounter(mtErr);
  EXPECT_FALSE(d.Save());
  EXPECT_FALSE(d.SaveAs());
  EXPECT_FALSE(d.OpenChosen());
  EXPECT_FALSE(d.Open(tacPrivate, "Můj výpis"));
  EXPECT_EQ(LogCounter(mtErr), errors + 4);
  EXPECT_TRUE(d.StoredTemplates().empty());
  EXPECT_TRUE(cfg.Data.empty());
}

}  // namespace
}  // namespace korvi
