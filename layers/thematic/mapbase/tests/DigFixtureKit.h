#pragma once
// A builder of map-base fixtures on the embedded engine: pile tables with one short line per
// level (many files, any levels), their "DigInfo" rows taken from what the files store, the list
// itself, and the two code lists of levels and (nested) level groups in "DigCodeFile".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbaccess/tables/S_CodeFile.h"
#include "dbaccess/tables/tests/TablesTestKit.h"
#include "layers/grf/S_PileFile.h"
#include "layers/thematic/mapbase/R_DigLevels.h"
#include "layers/thematic/mapbase/S_DigInfo.h"
#include "objects/T_PileElement.h"

namespace korvi::digtest {

// Map points well away from the origin, in metres of the national grid.
constexpr double Y0 = 700000, X0 = 1000000;

struct TDigFixtureFile {
  std::string Table;
  std::vector<std::uint16_t> Levels;  // one line per level, in this order of writing
  bool Use = true;
  double DY = 0;  // where the file's lines lie, from (Y0, X0)
  std::uint8_t Kind = pkLine;
};

class DigFixture : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    // The layer attaches its files in the session of the application's tables, which the
    // program's start-up names as another name of the local session.
    Mgr->SessionAddAlias("applic", "eng");
  }

  // Writes the pile table and gives the row "DigInfo" holds for it.
  TDigInfoRec WriteFile(const TDigFixtureFile& F) {
    TJivError e;
    Ref<IPileFile> f = TPileFile::Open(Session, "DATA", F.Table, "", true, e);
    EXPECT_TRUE(f) << e.ToString();
    if (!f) return {};
    std::int32_t n = 0;
    for (std::uint16_t level : F.Levels) {
      ++n;
      const double y = Y0 + F.DY + n, x = X0 + n;
      Ref<IPileElement> el = CreatePileElement(F.Kind);
      if (Ref<IPileLine> l = QueryInterface<IPileLine>(el)) {
        l->SetDescription({TMapCoordF{y, x}, TMapCoordF{y + 0.5, x + 3}});
      } else if (Ref<IPileArea> a = QueryInterface<IPileArea>(el)) {
        a->SetDescription({{TMapCoordF{y, x}, TMapCoordF{y + 0.5, x}, TMapCoordF{y + 0.5, x + 0.5}, TMapCoordF{y, x}}});
      }
      el->SetIdt(TGrfIdt::Make(F.Kind, level, 0, n));
      el->SetLevel(level);
      EXPECT_TRUE(f->Write(el));
    }
    EXPECT_TRUE(f->Flush());
    const TPileFileGlobalInfo g = f->GlobalInfo();
    f->Close();
    TDigInfoRec r;
    r.TableName = F.Table;
    r.Use = F.Use;
    r.RectY1 = static_cast<std::uint32_t>(g.Rect.P1.Y * 1000 + 0.5);
    r.RectX1 = static_cast<std::uint32_t>(g.Rect.P1.X * 1000 + 0.5);
    r.RectY2 = static_cast<std::uint32_t>(g.Rect.P2.Y * 1000 + 0.5);
    r.RectX2 = static_cast<std::uint32_t>(g.Rect.P2.X * 1000 + 0.5);
    r.Kinds = PileKindsToText(g.Kinds);
    r.Levels = DigLevelsToText(g.Levels);
    r.Count = g.Count;
    return r;
  }

  // Writes the files and the list of them, identifiers 1, 2, 3 ... in the order given.
  TDigInfoRecs WriteMapBase(const std::vector<TDigFixtureFile>& Files) {
    TDigInfoRecs rows;
    for (const TDigFixtureFile& f : Files) {
      rows.push_back(WriteFile(f));
      rows.back().Id = static_cast<std::uint16_t>(rows.size());
    }
    WriteDigInfo(rows);
    return rows;
  }

  void WriteDigInfo(const TDigInfoRecs& Rows) {
    TJivError e;
    Ref<TDigInfoFile> t = TDigInfoFile::Open("DATA", true, e);
    ASSERT_TRUE(t) << e.ToString();
    ASSERT_TRUE(t->RewriteAll(Rows));
    t->Close();
  }

  void WriteLevelCodes(const std::vector<TDigCode>& Levels, const std::vector<TDigCode>& Groups) {
    TJivError e;
    Ref<ICodeFile> c = TCodeFile::Open(ftDigCodeFile, "DATA", "DigCodeFile", true, e);
    ASSERT_TRUE(c) << e.ToString();
    c->ClearCode("DigLevels");
    c->ClearCode("DigGroups");
    for (const TDigCode& l : Levels) ASSERT_TRUE(c->Add("DigLevels", "Vrstvy mapového podkladu", l.Number, l.Name));
    for (const TDigCode& g : Groups)
      ASSERT_TRUE(c->Add("DigGroups", "Skupiny vrstev mapového podkladu", g.Number, g.Name));
    c->Close();
  }
};

}  // namespace korvi::digtest
