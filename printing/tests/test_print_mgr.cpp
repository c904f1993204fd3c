// The print manager: its settings kept under their section and held to their ranges, its page
// registered under the settings tree path, the older report templates' table as it is defined
// (and its editor's refusal), the report host it installs, and report components passed between
// two designers through the clipboard in their own format.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <cmath>

#include "config/T_CfgReg.h"
#include "config/T_MapCfgStorage.h"
#include "printing/F_ReportDesigner.h"
#include "printing/M_Print.h"
#include "printing/tests/PrintingTestKit.h"

namespace korvi {
namespace {

constexpr const char* Section = "Modes\\Print";

TEST(PrintMgr, SettingsAreSavedLoadedAndHeldToTheirRanges) {
  TPrintCfgRec changed;
  changed.BackgroundColor = 0xFF102030u;
  changed.ErrorColor = 0x80FFFF00u;
  changed.ConflictColor = 0xFF00FF00u;
  changed.ResolveConflict = false;
  changed.Saturated = true;
  changed.Monochrome = true;
  changed.RenderQuality = 2;
  changed.PixelZoom = 2.5;
  changed.PointZoom = 0.75;
  changed.Border = false;
  changed.BorderWidth = 1.25;
  changed.Tiles = true;
  changed.TileOverlap = 15;
  struct TCase {
    const char* Name;
    std::function<void(IMapCfgStore&)> Store;
    TPrintCfgRec Loaded;
  };
  TPrintCfgRec held;
  held.RenderQuality = 0;
  held.PixelZoom = PrintZoomMax;
  held.PointZoom = PrintZoomMin;
  held.BorderWidth = 0;
  held.TileOverlap = PrintOverlapMax;
  const TCase cases[] = {
      {"nothing stored", [](IMapCfgStore&) {}, TPrintCfgRec{}},
      {"all changed",
       [&](IMapCfgStore& S) {
         auto mgr = MakeRef<TPrintMgr>();
         mgr->SetCfg(changed);
         mgr->SaveConfiguration(Ref<IMapCfgStore>(&S), Section);
       },
       changed},
      {"out of range",
       [](IMapCfgStore& S) {
         S.WriteInteger(Section, "RenderQuality", -3);
         S.WriteFloat(Section, "PixelZoom", 1e6);
         S.WriteFloat(Section, "PointZoom", 0);
         S.WriteFloat(Section, "BorderWidth", -1);
         S.WriteFloat(Section, "TileOverlap", 1e9);
       },
       held},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto store = MakeRef<TMapCfgStorage>();
    c.Store(*store);
    auto mgr = MakeRef<TPrintMgr>();
    mgr->LoadConfiguration(store, Section);
    EXPECT_EQ(mgr->Cfg(), c.Loaded);
    // What is saved reads back the same.
    auto again = MakeRef<TMapCfgStorage>();
    mgr->SaveConfiguration(again, Section);
    auto other = MakeRef<TPrintMgr>();
    other->LoadConfiguration(again, Section);
    EXPECT_EQ(other->Cfg(), c.Loaded);
  }
  auto store = MakeRef<TMapCfgStorage>();
  auto reg = MakeRef<TCfgReg>(store);
  MakeRef<TPrintMgr>()->RegisterConfiguration(reg, Section, "Režimy\\Tisk");
  const TRegisterFrames frames = reg->RegFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Section, Section);
  EXPECT_EQ(frames[0].Description, "Režimy\\Tisk");
  EXPECT_EQ(frames[0].Caption, "Tisk");
  EXPECT_EQ(frames[0].FrameType, cftUni);
}

TEST(PrintMgr, InstallingPutsItsReportHostWhereTheListsFindIt) {
  auto mgr = MakeRef<TPrintMgr>();
  ASSERT_TRUE(mgr->ReportHost());
  InstallPrinting(mgr);
  EXPECT_EQ(ReportHost().get(), mgr->ReportHost().get());
  InstallPrinting(nullptr);
  EXPECT_FALSE(ReportHost());
}

class PrintTables : public printingtest::PrintingFixture {};

TEST_F(PrintTables, TheOlderReportTemplatesTableIsDefinedButItsEditorRefuses) {
  Ref<IjivTable> t = Open(ReportTemplatesTable, ReportTemplatesFields(), ReportTemplatesIndices());
  ASSERT_TRUE(t);
  ASSERT_EQ(t->GetFieldCount(), 3);
  EXPECT_EQ(t->GetField(0).Name, "GroupeName");
  EXPECT_EQ(t->GetField(1).Name, "Name");
  EXPECT_EQ(t->GetField(2).Name, "Template");
  EXPECT_EQ(t->GetPrimaryIndex(), "Report");
  const std::string longText(5000, 'x');
  for (const char* name : {"b", "a"}) {
    vizertest::TRec r(t);
    r.Set("GroupeName", "Stromy");
    r.Set("Name", name);
    r.Set("Template", longText + name);
    ASSERT_TRUE(t->RecordAdd(r.data()));
  }
  // The key is unique and orders by group and name.
  vizertest::TRec dup(t);
  dup.Set("GroupeName", "Stromy");
  dup.Set("Name", "a");
  EXPECT_FALSE(t->RecordAdd(dup.data()));
  t->SetActiveIndex("Report");
  t->First();
  vizertest::TRec r(t);
  ASSERT_TRUE(t->RecordRead(r.data(), true));
  EXPECT_EQ(r.Get("Name").AsString(), "a");
  EXPECT_EQ(r.Get("Template").AsString(), longText + "a");
  t->RecordNullDynFields(r.data());
  t = nullptr;
  EXPECT_EQ(ReportTemplatesTableInfo().FileType, ftReportTemplate);

  const int warnings = LogCounter(mtWrn);
  EXPECT_FALSE(TReportTemplateEditDlg::Execute("Stromy", "Solitérní stromy"));
  EXPECT_EQ(LogCounter(mtWrn), warnings + 1);
}

TEST_F(PrintTables, ReportComponentsGoThroughTheClipboardInTheirOwnFormat) {
  TReportArgs args = Args();
  TTemplateCfg a, b;
  TReportDesigner from(TReportDesigner::NewTemplate(), args, a);
  TReportDesigner to(TReportDesigner::NewTemplate(), args, b);
  from.Select(3, 0);  // the page number in the footer
  const TReportText copied = from.Report().Bands[3].Objects[0];
  QTest::keyClick(&from, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(mime);
  EXPECT_TRUE(mime->hasFormat(QString::fromLatin1(ReportComponentsFormat)));
  EXPECT_EQ(std::string(ReportComponentsFormat), "Qeld report components");
  EXPECT_EQ(std::string(MaskComponentsFormat), "Qeld mask components");

  to.Select(2, -1);  // the data band
  const std::size_t before = to.Report().Bands[2].Objects.size();
  QTest::keyClick(&to, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(to.Report().Bands[2].Objects.size(), before + 1);
  const TReportText& pasted = to.Report().Bands[2].Objects.back();
  EXPECT_EQ(pasted.Text, copied.Text);
  EXPECT_EQ(pasted.Font, copied.Font);
  EXPECT_EQ(pasted.Align, copied.Align);
  EXPECT_DOUBLE_EQ(pasted.Width, copied.Width);
  EXPECT_LE(pasted.Top + pasted.Height, to.Report().Bands[2].Height);
  std::string error;
  EXPECT_TRUE(CheckReportTemplate(to.Report(), error)) << error;
  // Text alone on the clipboard is no component.
  QGuiApplication::clipboard()->setText(QStringLiteral("[Data.Name]"));
  EXPECT_FALSE(to.Paste());
}

}  // namespace
}  // namespace korvi
