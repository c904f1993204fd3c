// The cadastre information of a parcel over the register that GDAL read from an exchange fixture:
// the owner box's columns, the extract's HTML against a golden file and xmllint, birth numbers
// only with their right, register texts escaped, the frame filled from a register id, and an
// anonymised joint owner and an anonymised beneficiary of a legal relation completed from the
// office's answers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>

#include <fstream>
#include <sstream>

#include "layers/cadastre/register/Fr_Iskn.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "layers/cadastre/register/tests/RegisterTestKit.h"
#include "ui/T_HtmlReport.h"

namespace korvi {
namespace {

using namespace registertest;

class IsknInfo : public tablestest::TablesFixture {
protected:
  void SetUp() override {
    TablesFixture::SetUp();
    if (!ToolThere("ogr2ogr")) GTEST_SKIP() << "ogr2ogr is missing";
    Sqlite = ConvertVfk(DataFile("relations.vfk"), Folder);
    ASSERT_FALSE(Sqlite.empty()) << "ogr2ogr failed";
    std::string error;
    ASSERT_TRUE(LoadRegister(Mgr, "eng", "DATA", Sqlite, error)) << error;
    SysAdmin->RightsMgr->AllowAll = false;
    SysAdmin->RightsMgr->Granted[IsknDocRight] = true;
  }
  TIsknParInfo Info(const std::string& Id) {
    tPar par;
    EXPECT_TRUE(IsknParReadById(Id, par)) << Id;
    return IsknFillParcelInfo(par, false);
  }
  std::string Page(const TIsknParInfo& I) {
    THtmlReport report("Výpis parcely");
    for (const std::string& s : IsknExtractPieces(I)) report.Add(s);
    return report.PageText("Report.css");
  }
  std::string Sqlite;
};

std::size_t Letters(const std::string& Text) {
  std::size_t n = 0;
  for (unsigned char c : Text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Lines(const std::vector<TIsknOwnerLine>& L) {
  std::string out;
  for (const TIsknOwnerLine& l : L) out += l.Text + "\n";
  return out;
}

// The owner box of a title deed with a co-owner and a firm, each with half: the co-ownership
// first, names padded to column 58, company number with its supplement, shares ending at 86.
TEST_F(IsknInfo, OwnerBoxColumns) {
  const TIsknParInfo i = Info("3001");
  ASSERT_EQ(i.ParOwners.size(), 2u);
  const std::vector<TIsknOwnerLine> lines = IsknOwnerLines(i.ParOwners, false);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].Text, " Název a adresa" + std::string(43, ' ') + "Identifikátor" + std::string(10, ' ') + "Podíl ");
  EXPECT_EQ(Letters(lines[1].Text), Letters(lines[0].Text) + 2);
  std::vector<std::string> names;
  for (const TIsknOwnerLine& l : lines)
    if (l.Style == TIsknOwnerLine::olName) names.push_back(l.Text);
  ASSERT_EQ(names.size(), 2u) << Lines(lines);
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Letters(n), 86u);
    EXPECT_EQ(n.substr(n.size() - 3), "1/2");
  }
  // The firm: its name and company number "IČ: " at column 59, then the supplement.
  const std::string firm = " Zahrady Lhota s.r.o.";
  EXPECT_EQ(names[1].substr(0, firm.size()), firm);
  const std::size_t ic = names[1].find("IČ: 00001234-005");
  ASSERT_NE(ic, std::string::npos);
  EXPECT_EQ(Letters(names[1].substr(0, ic)), 58u);
  EXPECT_EQ(lines[2].Style, TIsknOwnerLine::olType);
  EXPECT_EQ(lines[2].Text, "Spoluvlastnictví");
  EXPECT_EQ(i.LVPar, 101);
  EXPECT_EQ(IsknOwnerCount(i.ParOwners.size()), "( vlastníků: 2 )");
}

// Birth numbers appear in the box and the extract only for a user with their right.
TEST_F(IsknInfo, BirthNumbersOnlyWithTheirRight) {
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right);
    SysAdmin->RightsMgr->Granted.erase(IsknBirthNumberRightKey);
    if (right) SysAdmin->RightsMgr->Granted[IsknBirthNumberRightKey] = true;
    const TIsknParInfo i = Info("3001");
    const std::string box = Lines(IsknOwnerLines(i.ParOwners, false));
    const std::string page = Page(i);
    for (const std::string& text : {box, page}) {
      EXPECT_EQ(text.find("600101") != std::string::npos, right);
      EXPECT_EQ(text.find("------/----") != std::string::npos, !right);
    }
  }
}

// The extract of a parcel with owners and legal relations equals the golden page and is HTML
// that xmllint reads without a complaint.
TEST_F(IsknInfo, ExtractEqualsGoldenAndPassesXmllint) {
  const std::string page = Page(Info("3002"));
  std::ifstream in(DataFile("extract-3002.html"), std::ios::binary);
  ASSERT_TRUE(in) << "golden file missing";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(page, golden.str());
  if (!ToolThere("xmllint")) GTEST_SKIP() << "xmllint is missing";
  // The file as the report window gets it, in its own code page.
  THtmlReport report("Výpis parcely");
  for (const std::string& s : IsknExtractPieces(Info("3002"))) report.Add(s);
  const std::string file = report.WriteFiles(Folder);
  bool ok = false;
  const std::string said = RunCommand("xmllint --html --noout '" + file + "' 2>&1", ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(said, "");
}

// A register text with mark-up characters is printed as text, not as mark-up.
TEST_F(IsknInfo, RegisterTextsAreEscaped) {
  const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, true);
  tOpSub firm;
  ASSERT_TRUE(tVlaParData::GetOpSub(opsub, "1004", firm));
  firm.Nazev = "Zahrady <b>Lhota</b> & syn";
  firm.Id_Zdroj = firm.Id;
  ASSERT_TRUE(tVlaParData::ModifyOpSub(opsub, firm));
  opsub->Close();
  const std::string page = Page(Info("3001"));
  EXPECT_EQ(page.find("<b>Lhota"), std::string::npos);
  EXPECT_NE(page.find("Zahrady&nbsp;&lt;b&gt;Lhota&lt;/b&gt;&nbsp;&amp;&nbsp;syn"), std::string::npos);
}

// The relations split by their subject matter: 3 to 18 limit the ownership, the rest are other
// entries; without the right the page and the extract have none.
TEST_F(IsknInfo, RelationsSplitAndFollowTheirRight) {
  const TIsknParInfo i = Info("3002");
  EXPECT_TRUE(i.Records);
  for (const tZapisRec& z : i.ZapisVla) EXPECT_TRUE(z.Predmet_Kod >= 3 && z.Predmet_Kod <= 18) << z.TypRav_Kod;
  for (const tZapisRec& z : i.ZapisJiny) EXPECT_FALSE(z.Predmet_Kod >= 3 && z.Predmet_Kod <= 18) << z.TypRav_Kod;
  EXPECT_FALSE(i.ZapisVla.empty());
  SysAdmin->RightsMgr->Granted.erase(IsknDocRight);
  const TIsknParInfo none = Info("3002");
  EXPECT_FALSE(none.Records);
  EXPECT_TRUE(none.ZapisVla.empty() && none.ZapisJiny.empty());
  EXPECT_EQ(Page(none).find("Zápisy"), std::string::npos);
}

// The dialog opened for a register id shows the parcel's owners and their count.
TEST_F(IsknInfo, DialogShowsTheParcelsOwners) {
  std::string owners, count;
  bool seen = false;
  QTimer timer;
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* dlg = dynamic_cast<TfrmIskn*>(QApplication::activeModalWidget());
    if (!dlg || dlg->frIskn->GetId().empty()) return;
    timer.stop();
    seen = true;
    owners = dlg->frIskn->redVlast->toPlainText().toStdString();
    count = dlg->frIskn->lblPocVlPar->text().toStdString();
    dlg->close();
  });
  timer.start();
  EXPECT_TRUE(TfrmIskn::ExecuteId("3001", false, true));
  EXPECT_TRUE(seen);
  EXPECT_NE(owners.find("Zahrady Lhota s.r.o."), std::string::npos);
  EXPECT_NE(owners.find("Dvořák Petr"), std::string::npos);
  EXPECT_EQ(count, "( vlastníků: 2 )");
}

// The relations' grids are as wide as their captions: none shows cut.
TEST_F(IsknInfo, RelationGridsShowTheirCaptionsWhole) {
  TfrIskn frame;
  for (QTableWidget* grid : {frame.grdJPV, frame.grdList})
    for (int c = 0; c + 1 < grid->columnCount(); ++c)
      EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c))
          << grid->objectName().toStdString() << " " << grid->horizontalHeaderItem(c)->text().toStdString();
}

// A joint property of spouses delivered anonymised: the office names it and its partners by real
// ids, which the register does not hold, so the frame asks the partners' anonymised records in a
// second request; both answers are written back and the partners show under the owner.
TEST_F(IsknInfo, AnonymisedJointOwnerCompletedWithItsPartners) {
  {
    const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, true);
    const Ref<IjivTable> vla = OpenIsknTable(btVLA, false, true);
    ASSERT_TRUE(opsub && vla);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(opsub->GetRecordSize()), 0);
    for (const auto& [id, charos, p1, p2] : {std::tuple<const char*, int, const char*, const char*>{"a5jm", 1, "a5p1", "a5p2"},
                                             {"a5p1", 2, "", ""},
                                             {"a5p2", 2, "", ""}}) {
      opsub->RecordNull(rec.data());
      opsub->SetValue(rec.data(), "ID", TjivValue(std::string(id)));
      opsub->SetValue(rec.data(), "OPSUB_TYPE", TjivValue(std::string("OFO")));
      opsub->SetValue(rec.data(), "CHAROS_KOD", TjivValue(static_cast<std::int64_t>(charos)));
      opsub->SetValue(rec.data(), "ID_JE_1_PARTNER_BSM", TjivValue(std::string(p1)));
      opsub->SetValue(rec.data(), "ID_JE_2_PARTNER_BSM", TjivValue(std::string(p2)));
      ASSERT_TRUE(opsub->RecordAdd(rec.data()));
    }
    opsub->RecordNull(rec.data());
    std::vector<std::uint8_t> v(static_cast<std::size_t>(vla->GetRecordSize()), 0);
    vla->RecordNull(v.data());
    vla->SetValue(v.data(), "ID", TjivValue(std::string("2901")));
    vla->SetValue(v.data(), "OPSUB_ID", TjivValue(std::string("a5jm")));
    vla->SetValue(v.data(), "TYPRAV_KOD", TjivValue(std::string("10")));
    vla->SetValue(v.data(), "TEL_ID", TjivValue(std::string("5003")));
    ASSERT_TRUE(vla->RecordAdd(v.data()));
    vla->RecordNull(v.data());
  }
  std::vector<tLongIDs> asked;
  IsknInfoHooks().GetOSDetail = [&](const tLongIDs& Ids) {
    asked.push_back(Ids);
    std::vector<tOpSub> out;
    for (const std::string& id : Ids) {
      tOpSub s;
      s.Id_Zdroj = id;
      s.OpSub_Type = "OFO";
      if (id == "a5jm") {
        s.Id = "8000";
        s.CharOS_Kod = 1;
        s.Id_je_1_partner_BSM = "8001";
        s.Id_je_2_partner_BSM = "8002";
        s.Nazev = "SJM Malý Karel a Malá Eva";
      } else {
        s.Id = id == "a5p1" ? "8001" : "8002";
        s.CharOS_Kod = 2;
        s.Jmeno = id == "a5p1" ? "Karel" : "Eva";
        s.Prijmeni = id == "a5p1" ? "Malý" : "Malá";
        s.Obec = "Zelená Hora";
      }
      out.push_back(s);
    }
    return out;
  };
  struct TUnhook {
    ~TUnhook() { IsknInfoHooks().GetOSDetail = nullptr; }
  } unhook;

  const std::vector<TIsknOwner> owners = IsknReadOwners(tVlaParData::GetVlaIds("5003"), true);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], tLongIDs{"a5jm"});
  EXPECT_EQ(asked[1], (tLongIDs{"a5p1", "a5p2"}));
  const auto joint = std::find_if(owners.begin(), owners.end(), [](const TIsknOwner& o) { return o.Sub.Id == "8000"; });
  ASSERT_NE(joint, owners.end());
  EXPECT_FALSE(joint->Anonym);
  ASSERT_EQ(joint->Partners.size(), 2u);
  EXPECT_EQ(joint->Partners[0].Prijmeni, "Malý");
  EXPECT_EQ(joint->Partners[1].Prijmeni, "Malá");

  // Written back: the frame opened again reads the owner and partners from the register, asking
  // nothing.
  const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, false);
  for (const char* gone : {"a5jm", "a5p1", "a5p2"}) EXPECT_FALSE(tVlaParData::ExistOpSub(opsub, gone)) << gone;
  for (const char* real : {"8000", "8001", "8002"}) EXPECT_TRUE(tVlaParData::ExistOpSub(opsub, real)) << real;
  const std::vector<TIsknOwner> again = IsknReadOwners(tVlaParData::GetVlaIds("5003"), true);
  EXPECT_EQ(asked.size(), 2u);
  const auto kept = std::find_if(again.begin(), again.end(), [](const TIsknOwner& o) { return o.Sub.Id == "8000"; });
  ASSERT_NE(kept, again.end());
  EXPECT_EQ(kept->Partners.size(), 2u);
}

// The beneficiary of a legal relation delivered anonymised is named from the office's answer on
// the page of the relations, and the relation re-pointed to the real id, so that the page shown
// again reads it from the register without asking.
TEST_F(IsknInfo, AnonymisedBeneficiaryOfARelationCompleted) {
  {
    const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, true);
    const Ref<IjivTable> jpv = OpenIsknTable(btJPV, false, true);
    ASSERT_TRUE(opsub && jpv);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(opsub->GetRecordSize()), 0);
    opsub->RecordNull(rec.data());
    opsub->SetValue(rec.data(), "ID", TjivValue(std::string("b7e1anon")));
    opsub->SetValue(rec.data(), "OPSUB_TYPE", TjivValue(std::string("OPO")));
    ASSERT_TRUE(opsub->RecordAdd(rec.data()));
    opsub->RecordNull(rec.data());
    std::vector<std::uint8_t> r(static_cast<std::size_t>(jpv->GetRecordSize()), 0);
    jpv->RecordNull(r.data());
    jpv->SetValue(r.data(), "ID", TjivValue(std::string("4901")));
    jpv->SetValue(r.data(), "PAR_ID_K", TjivValue(std::string("3001")));
    jpv->SetValue(r.data(), "TYPRAV_KOD", TjivValue(std::string("Z1")));
    jpv->SetValue(r.data(), "POPIS_PRAVNIHO_VZTAHU", TjivValue(std::string("předkupní právo")));
    jpv->SetValue(r.data(), "OPSUB_ID_PRO", TjivValue(std::string("b7e1anon")));
    ASSERT_TRUE(jpv->RecordAdd(r.data()));
    jpv->RecordNull(r.data());
  }
  std::vector<tLongIDs> asked;
  IsknInfoHooks().GetOSDetail = [&](const tLongIDs& Ids) {
    asked.push_back(Ids);
    std::vector<tOpSub> out;
    for (const std::string& id : Ids) {
      tOpSub s;
      s.Id_Zdroj = id;
      s.Id = "8100";
      s.OpSub_Type = "OPO";
      s.CharOS_Kod = 7;
      s.Nazev = "Zahradnictví Lípa s.r.o.";
      s.Obec = "Zelená Hora";
      out.push_back(s);
    }
    return out;
  };
  struct TUnhook {
    ~TUnhook() { IsknInfoHooks().GetOSDetail = nullptr; }
  } unhook;
  const auto beneficiary = [](const TIsknParInfo& I) {
    for (const tZapisRecs* list : {&I.ZapisVla, &I.ZapisJiny})
      for (const tZapisRec& z : *list)
        if (z.Popis == "předkupní právo") return z.Opravneni.Subjekt;
    return std::string("(no relation)");
  };
  tPar par;
  ASSERT_TRUE(IsknParReadById("3001", par));
  EXPECT_EQ(beneficiary(IsknFillParcelInfo(par, true)), "Zahradnictví Lípa s.r.o.");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], tLongIDs{"b7e1anon"});
  EXPECT_EQ(beneficiary(IsknFillParcelInfo(par, true)), "Zahradnictví Lípa s.r.o.");
  EXPECT_EQ(asked.size(), 1u) << "the re-pointed relation was asked again";
}

}  // namespace
}  // namespace korvi
