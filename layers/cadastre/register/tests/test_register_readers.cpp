// The register's readers on the engine, each against sqlite3 over the same rows (GDAL's SQLite
// output of the exchange fixture that the loader took into our tables): owners with shares and
// joint ownership, subjects, title deeds, parcels of a title deed and of a subject, procedures,
// code texts, the masking of birth numbers and the replacement of subject ids.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/tests/RegisterTestKit.h"
#include "base/R_Common.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace korvi {
namespace {

using namespace registertest;

class RegisterReaders : public RegisterFixture {
protected:
  std::vector<std::string> Sorted(std::vector<std::string> V) {
    std::sort(V.begin(), V.end());
    return V;
  }
  std::vector<std::string> TelIds() { return Yard->Column("SELECT id FROM tel ORDER BY id"); }
};

// The owners of every title deed, their right types and shares as numbers (a share that is no
// number reads 0, as sqlite's CAST gives), and their order: right "30" first, then by type.
TEST_F(RegisterReaders, OwnersOfTitleDeedsAsSqliteGivesThem) {
  const Ref<IjivTable> vla = OpenIsknTable(btVLA, false, true);
  ASSERT_TRUE(vla);
  for (const std::string& tel : TelIds()) {
    SCOPED_TRACE("LV " + tel);
    std::vector<std::string> ours;
    std::vector<tVlaId> ids = tVlaParData::GetVlaIds(vla, tel);
    for (const tVlaId& v : ids)
      ours.push_back(v.OpSub + "|" + v.TyPrav + "|" + std::to_string(v.PodilCit) + "|" + std::to_string(v.PodilJme));
    EXPECT_EQ(Sorted(ours), Yard->Column("SELECT opsub_id||'|'||typrav_kod||'|'||ifnull(CAST(podil_citatel AS INTEGER),0)||'|'||"
                                         "ifnull(CAST(podil_jmenovatel AS INTEGER),0) FROM vla WHERE tel_id='" + tel +
                                         "' ORDER BY 1"));
    tVlaParData::SortVlaID(ids, "30");
    std::vector<std::string> order;
    for (const tVlaId& v : ids) order.push_back(v.OpSub);
    EXPECT_EQ(order, Yard->Column("SELECT opsub_id FROM vla WHERE tel_id='" + tel +
                                  "' ORDER BY typrav_kod <> '30', upper(trim(typrav_kod)), opsub_id"));
    std::vector<std::string> subjects;
    for (const tOpSub& s : tVlaParData::GetVlaRecs(vla, nullptr, tel)) subjects.push_back(s.Id + "|" + s.Nazev + s.Prijmeni);
    EXPECT_EQ(Sorted(subjects), Yard->Column("SELECT o.id||'|'||ifnull(o.nazev,'')||ifnull(o.prijmeni,'') FROM vla v JOIN opsub o ON "
                                             "o.id = v.opsub_id WHERE v.tel_id='" + tel + "' ORDER BY 1"));
  }
  // A title deed nobody holds, and no table.
  EXPECT_TRUE(tVlaParData::GetVlaIds(vla, "404").empty());
  EXPECT_TRUE(tVlaParData::ReadTelVlas(nullptr, "5001").empty());
}

// Every ownership record is read, however many a title deed has.
TEST_F(RegisterReaders, ReadsEveryOwnershipRecordPastAThousand) {
  const Ref<IjivTable> vla = OpenIsknTable(btVLA, false, true);
  ASSERT_TRUE(vla);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(vla->GetRecordSize()), 0);
  const int added = 1205;
  for (int i = 0; i < added; ++i) {
    vla->RecordNull(rec.data());
    vla->SetValue(rec.data(), "ID", TjivValue("8" + std::to_string(100000 + i)));
    vla->SetValue(rec.data(), "OPSUB_ID", TjivValue(std::string("1004")));
    vla->SetValue(rec.data(), "TYPRAV_KOD", TjivValue(std::string("10")));
    vla->SetValue(rec.data(), "TEL_ID", TjivValue(std::string("5999")));
    vla->SetValue(rec.data(), "PODIL_CITATEL", TjivValue(std::to_string(i)));
    ASSERT_TRUE(vla->RecordAdd(rec.data()));
  }
  vla->RecordNull(rec.data());
  const std::vector<tVlaId> ids = tVlaParData::GetVlaIds(vla, "5999");
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(added));
  std::int64_t sum = 0;
  for (const tVlaId& v : ids) sum += v.PodilCit;
  EXPECT_EQ(sum, static_cast<std::int64_t>(added) * (added - 1) / 2);
}

// Subjects by id with every column the stored table has, and their existence.
TEST_F(RegisterReaders, SubjectsAsSqliteGivesThem) {
  const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, true);
  ASSERT_TRUE(opsub);
  const TSqlite::TRows rows = Yard->Query(
      // The driver writes an empty value as NULL; the engine reads it as 0 or an empty text.
      "SELECT ifnull(id,''), ifnull(CAST(charos_kod AS INTEGER),0), ifnull(CAST(ico AS INTEGER),0), ifnull(CAST(doplnek_ico AS INTEGER),0), ifnull(nazev,''), ifnull(rodne_cislo,''), ifnull(jmeno,''), ifnull(prijmeni,''), ifnull(titul_pred_jmenem,''), ifnull(titul_za_jmenem,''), ifnull(CAST(cislo_domovni AS INTEGER),0), ifnull(cislo_orientacni,''), ifnull(nazev_ulice,''), ifnull(obec,''), ifnull(CAST(psc AS INTEGER),0), ifnull(id_je_1_partner_bsm,''), ifnull(id_je_2_partner_bsm,'') FROM opsub");
  ASSERT_FALSE(rows.Values.empty());
  for (const auto& r : rows.Values) {
    SCOPED_TRACE(r[0]);
    tOpSub s;
    ASSERT_TRUE(tVlaParData::GetOpSub(opsub, r[0], s));
    EXPECT_TRUE(tVlaParData::ExistOpSub(opsub, r[0]));
    const std::vector<std::string> ours = {s.Id, std::to_string(s.CharOS_Kod), std::to_string(s.ICO),
                                           std::to_string(s.Doplnek_ICO), s.Nazev, s.Rodne_Cislo, s.Jmeno, s.Prijmeni,
                                           s.Titul_pred_jmenem, s.Titul_za_jmenem, std::to_string(s.Cislo_domovni),
                                           s.Cislo_orientacni, s.Nazev_ulice, s.Obec, std::to_string(s.PSC),
                                           s.Id_je_1_partner_BSM, s.Id_je_2_partner_BSM};
    EXPECT_EQ(ours, r);
  }
  tOpSub none;
  EXPECT_FALSE(tVlaParData::GetOpSub(opsub, "404", none));
  EXPECT_FALSE(tVlaParData::ExistOpSub(opsub, "404"));
  EXPECT_FALSE(tVlaParData::ExistOpSub(nullptr, "1001"));
  // Without a table the reader opens the register's own.
  tOpSub own;
  ASSERT_TRUE(tVlaParData::GetOpSub(nullptr, "1005", own));
  EXPECT_EQ(own.Prijmeni, Yard->Column("SELECT prijmeni FROM opsub WHERE id='1005'")[0]);
}

// The parcels of a title deed, and of a subject through the joint property it is a partner of
// (duplicates kept).
TEST_F(RegisterReaders, ParcelsOfTitleDeedsAndSubjects) {
  for (const std::string& tel : TelIds())
    EXPECT_EQ(Sorted(GetParIdsOfTel(nullptr, tel)),
              Yard->Column("SELECT id FROM par WHERE tel_id='" + tel + "' ORDER BY id"))
        << tel;
  EXPECT_TRUE(GetParIdsOfTel(nullptr, "").empty());
  for (const std::string& subject : Yard->Column("SELECT id FROM opsub")) {
    const std::string sql =
        "WITH s(id) AS (SELECT '" + subject + "' UNION ALL SELECT id FROM opsub WHERE id_je_1_partner_bsm='" + subject +
        "' UNION ALL SELECT id FROM opsub WHERE id_je_2_partner_bsm='" + subject +
        "') SELECT p.id FROM s JOIN vla v ON v.opsub_id = s.id JOIN par p ON p.tel_id = v.tel_id ORDER BY 1";
    EXPECT_EQ(Sorted(GetParIdsOfOpSub(subject)), Yard->Column(sql)) << subject;
  }
}

// Title-deed numbers and procedure texts.
TEST_F(RegisterReaders, TitleDeedNumbersAndProcedures) {
  for (const auto& r : Yard->Query("SELECT id, cislo_tel FROM tel").Values) {
    std::int32_t number = -1;
    EXPECT_TRUE(GetTelNumber(nullptr, r[0], number));
    EXPECT_EQ(std::to_string(number), r[1]);
  }
  std::int32_t number = -1;
  EXPECT_FALSE(GetTelNumber(nullptr, "404", number));
  EXPECT_EQ(number, 0);
  const TSqlite::TRows rows = Yard->Query(
      "SELECT id, ifnull(typriz_kod,'?" "?')||'-'||ifnull(poradove_cislo,'?" "?')||'/'||CASE WHEN rok IS NULL OR rok = '' THEN '?" "?' ELSE "
      "substr(rok, 7, 4) END||'-'||substr(id, -3) FROM rizeni");
  ASSERT_EQ(rows.Values.size(), 2u);
  for (const auto& r : rows.Values) EXPECT_EQ(GetRizeniText(nullptr, r[0]), r[1]);
  EXPECT_EQ(GetRizeniText(nullptr, "9007002"), "Z-88/?" "?-002");
  EXPECT_EQ(GetRizeniText(nullptr, "404"), "");
}

// Code texts: the name, with "#" for an expired code of the kinds that have a validity; the
// default for an empty, zero or unknown code.
TEST_F(RegisterReaders, CodeTextsMarkExpiredCodes) {
  const std::string today = FormatDateTime("yyyymmdd", Date());
  const auto expected = [&](const std::string& Table, bool Validity) {
    return Yard->Query("SELECT kod, nazev||CASE WHEN " + std::string(Validity ? "1" : "0") +
                       " AND platnost_do <> '' AND substr(platnost_do,7,4)||substr(platnost_do,4,2)||"
                       "substr(platnost_do,1,2) < '" + today + "' THEN '#' ELSE '' END FROM " + Table);
  };
  struct TCase {
    tBlockType Kind;
    const char* Table;
    bool Validity;
  };
  const TCase kinds[] = {{btDRUPOZ, "drupoz", true}, {btTYPRAV, "typrav", true}, {btKATUZE, "katuze", false}};
  int expired = 0;
  for (const TCase& c : kinds) {
    const TSqlite::TRows rows = expected(c.Table, c.Validity);
    ASSERT_FALSE(rows.Values.empty()) << c.Table;
    for (const auto& r : rows.Values) {
      EXPECT_EQ(tIsknCodebook::GetText(c.Kind, nullptr, "?", r[0]), r[1]) << c.Table << " " << r[0];
      expired += r[1].back() == '#';
    }
    EXPECT_EQ(tIsknCodebook::GetText(c.Kind, nullptr, "výchozí", "0"), "výchozí") << c.Table;
    EXPECT_EQ(tIsknCodebook::GetText(c.Kind, nullptr, "výchozí", ""), "výchozí") << c.Table;
    EXPECT_EQ(tIsknCodebook::GetText(c.Kind, nullptr, "výchozí", "77"), "výchozí") << c.Table;
  }
  EXPECT_EQ(expired, 2);  // the fixture has one expired land type and one expired right type
  // A kind without a text of its own keeps the default; the caller's table of another kind is
  // not used for it.
  EXPECT_EQ(tIsknCodebook::GetText(btVLA, nullptr, "výchozí", "2001"), "výchozí");
  EXPECT_EQ(tIsknCodebook::GetText(btDRUPOZ, OpenIsknTable(btKATUZE, false, true), "?", "2"), "orná půda");

  std::string name;
  std::int32_t tpr = 0;
  ASSERT_TRUE(tIsknCodebook::GetTypJpv(nullptr, "V1", name, tpr));
  const auto typrav = Yard->Query("SELECT nazev, tpr_kod FROM typrav WHERE kod='V1'").Values;
  EXPECT_EQ(name, typrav[0][0]);
  EXPECT_EQ(std::to_string(tpr), typrav[0][1]);
  EXPECT_FALSE(tIsknCodebook::GetTypJpv(nullptr, "", name, tpr));
  EXPECT_FALSE(tIsknCodebook::GetTypJpv(nullptr, "ZZ", name, tpr));

  std::map<std::uint8_t, std::string> types{{9, "staré"}};
  tIsknCodebook::GetTypParcelyLst(types);
  EXPECT_EQ(types, (std::map<std::uint8_t, std::string>{{1, "Celá parcela"}, {3, "Díl parcely"}, {4, "Skupina parcel"}}));
  std::string text = "beze změny";
  tIsknCodebook::GetTypParcely(2, text);
  EXPECT_EQ(text, "beze změny");

  std::vector<std::string> byName, byCode;
  for (const tKatuze& k : tIsknCodebook::GetKatuzeRecs(nullptr, true)) byName.push_back(k.Nazev);
  for (const tKatuze& k : tIsknCodebook::GetKatuzeRecs(nullptr, false)) byCode.push_back(std::to_string(k.Kod));
  EXPECT_EQ(Sorted(byName), Yard->Column("SELECT nazev FROM katuze ORDER BY nazev"));
  EXPECT_EQ(byCode, Yard->Column("SELECT kod FROM katuze ORDER BY kod"));
}

// The owners' texts: a person with titles and birth number, a firm with its company number and
// its supplement, a joint property by its partners; the short forms stop at their limit.
TEST_F(RegisterReaders, OwnersTexts) {
  const std::string firm = "Zahrady Lhota s.r.o." + std::string(38, ' ') + "IČ: 00001234-005";
  struct TCase {
    const char* Tel;
    bool OutRC;
    int MaxChars;
    std::string Expected;
  };
  const TCase cases[] = {
      {"5001", true, 0,
       "Ing.Dvořák Petr,Ph.D. RČ: 600101/9999\n\r\n\rBenešov\n\r" + firm + "\n\r\n\rPolní 7,Dolní Lhota"},
      {"5001", false, 0,
       "Ing.Dvořák Petr,Ph.D. RČ: ------/----\n\r\n\rBenešov\n\r" + firm + "\n\r\n\rPolní 7,Dolní Lhota"},
      {"5002", true, 0,
       "Novák Jan RČ: 750101/1234\n\rNováková Marie RČ: 775615/2222\n\rLipová 12,Zelená Hora,25601"},
      {"5001", true, 1000, "Ing.Dvořák Petr,Ph.D. RČ: 600101/9999, Benešov; Zahrady Lhota s.r.o.-005, Polní 7,Dolní Lhota"},
      // The address would pass 40 characters: the text stops after the name.
      {"5001", true, 40, "Ing.Dvořák Petr,Ph.D. RČ: 600101/9999"},
      // The next owner's name is not limited, its address is.
      {"5001", true, 60, "Ing.Dvořák Petr,Ph.D. RČ: 600101/9999, Benešov; Zahrady Lhota s.r.o.-005"},
      {"5002", false, 1000, "Novák Jan RČ: ------/---- a Nováková Marie RČ: ------/---- Lipová 12,Zelená Hora,25601"},
      {"5002", false, 30, "Novák Jan RČ: ------/----"},
      {"404", true, 0, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(tVlaParData::GetVlaParStr(nullptr, nullptr, c.Tel, c.OutRC, c.MaxChars), c.Expected)
        << c.Tel << " " << c.OutRC << " " << c.MaxChars;
  EXPECT_EQ(tVlaParData::GetVlaParStr("5002", true).find(" SJM "), std::string::npos);
  EXPECT_EQ(tVlaParData::GetVlaParNames(nullptr, nullptr, "5001", 0), "Ing.Dvořák Petr,Ph.D., Zahrady Lhota s.r.o.");
  EXPECT_EQ(tVlaParData::GetVlaParNames(nullptr, nullptr, "5001", 25), "Ing.Dvořák Petr,Ph.D.");
  EXPECT_EQ(tVlaParData::GetVlaParNames(nullptr, nullptr, "5002", 0), "SJM Novák Jan a Nováková Marie");

  // Birth numbers follow the user's right.
  SysAdmin->RightsMgr->AllowAll = false;
  EXPECT_FALSE(IsknBirthNumberRight());
  EXPECT_NE(tVlaParData::GetVlaParStr("5002", IsknBirthNumberRight()).find("RČ: ------/----"), std::string::npos);
  SysAdmin->RightsMgr->Granted[IsknBirthNumberRightKey] = true;
  EXPECT_TRUE(IsknBirthNumberRight());
  EXPECT_NE(tVlaParData::GetVlaParStr("5002", IsknBirthNumberRight()).find("RČ: 750101/1234"), std::string::npos);
}

// Names, padding, birth numbers and company numbers of single subjects.
TEST_F(RegisterReaders, SubjectNamesAndIdents) {
  const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, true);
  tOpSub person, firm, joint, anonym;
  ASSERT_TRUE(tVlaParData::GetOpSub(opsub, "1001", person));
  ASSERT_TRUE(tVlaParData::GetOpSub(opsub, "1004", firm));
  ASSERT_TRUE(tVlaParData::GetOpSub(opsub, "1003", joint));
  ASSERT_TRUE(tVlaParData::GetOpSub(opsub, "9ab3f0e1", anonym));
  struct TCase {
    const char* What;
    const tOpSub& Subject;
    bool BSM, OutRC, PouzeJmeno, PrazdneRC, Html, OddelitId, Anonym;
    std::string Expected;
  };
  const TCase cases[] = {
      {"name only", person, false, true, true, false, false, true, false, " Novák Jan"},
      {"padded to 58", person, false, true, false, false, false, true, false,
       " Novák Jan" + std::string(48, ' ') + "RČ: 750101/1234"},
      {"padded to 56 as a partner", person, true, true, false, true, false, true, false,
       " Novák Jan" + std::string(46, ' ') + "RČ: ------/----"},
      {"without the column", person, false, false, false, false, false, false, false, " Novák Jan " + std::string(14, ' ')},
      {"mark-up", person, false, true, false, false, true, false, false, "&nbsp;Novák Jan&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;RČ: 750101/1234"},
      {"joint property", joint, false, false, true, false, false, false, false, " SJM Novák Jan a Nováková Marie"},
      {"joint property in mark-up", joint, false, false, true, false, true, false, false, "&nbsp;SJM Novák Jan a Nováková Marie"},
      {"firm", firm, false, false, true, false, false, false, false, " Zahrady Lhota s.r.o."},
      {"anonymised", anonym, false, true, true, false, false, false, true, std::string(" ") + IsknAnonymMarker},
      {"anonymised register, named subject", person, false, true, false, false, false, false, true,
       " Novák Jan RČ: 750101/1234"},
      {"plain register, nameless subject", anonym, false, true, true, false, false, false, false, " "},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(tVlaParData::SestavitJmenoOpSub(c.Subject, c.BSM, c.OutRC, c.PouzeJmeno, c.PrazdneRC, c.Html, c.OddelitId,
                                              c.Anonym),
              c.Expected)
        << c.What;

  EXPECT_EQ(tVlaParData::SestavitAdresuOpSub(person), "Horní Ves,Lipová 12(3a),Zelená Hora,25601,Benešov");
  EXPECT_EQ(tVlaParData::SestavitAdresuOpSub(joint), "");
  EXPECT_EQ(tVlaParData::OpSubNameAddress(opsub, "1001", false, false, true),
            "Novák Jan RČ: ------/----\n\rHorní Ves,Lipová 12(3a),Zelená Hora,25601,Benešov");
  EXPECT_EQ(tVlaParData::OpSubNameAddress(opsub, "404", false, true, true), "");

  EXPECT_EQ(GetOpSubIdent(person, true), "RČ: 750101/1234");
  EXPECT_EQ(GetOpSubIdent(person, false), "RČ: ------/----");
  EXPECT_EQ(GetOpSubIdent(firm, true), "IČ: 00001234");
  EXPECT_EQ(GetOpSubIdent(joint, true), "");
}

TEST(RegisterIdentity, AnonymisedIdsAndData) {
  struct TId {
    const char* Id;
    bool Anonymised;
  };
  const TId ids[] = {{"", false}, {"12345678901234", false}, {"123456789012345", true}, {"12a4", true},
                     {"1001", false}, {" 1001", true}, {"9ab3f0e1", true}};
  for (const TId& c : ids) EXPECT_EQ(IsAnonymisedId(c.Id), c.Anonymised) << "'" << c.Id << "'";

  struct TInfo {
    const char* Comment;
    bool Anonymised;
    const char* Date;
  };
  const TInfo infos[] = {{"01.01.2027|OSOBDATA=0", true, "01.01.2027"}, {"01.01.2027|osobdata=0", true, "01.01.2027"},
                         {"01.01.2027|OSOBDATA=1", false, "01.01.2027"}, {"01.01.2027", false, "01.01.2027"},
                         {"", false, "02.01.2027"}, {"OSOBDATA=0", false, "OSOBDATA=0"}};
  for (const TInfo& c : infos) {
    TjivTableInfo info;
    info.Comment = c.Comment;
    info.Created = EncodeDate(2027, 1, 2);
    EXPECT_EQ(IsAnonymisedInfo(info), c.Anonymised) << c.Comment;
    EXPECT_EQ(IsknDataDate(info), c.Date) << c.Comment;
  }
  EXPECT_FALSE(IsAnonymisedTable(nullptr));
}

// Subject ids replaced in ownership and relation records until none is left; equal ids change
// nothing and end at once.
TEST_F(RegisterReaders, ReplacesSubjectIds) {
  const Ref<IjivTable> vla = OpenIsknTable(btVLA, false, true);
  const Ref<IjivTable> jpv = OpenIsknTable(btJPV, false, true);
  ASSERT_TRUE(vla && jpv);
  const auto count = [](const Ref<IjivTable>& T, const char* Index, const std::string& Id) {
    int n = 0;
    T->SetActiveIndex(Index);
    const TjivValues key{TjivValue(Id)};
    if (T->RangeApplyF(key, key)) n = T->GetRecordCount();
    T->RangeClear();
    return n;
  };
  const int before = std::stoi(Yard->Column("SELECT count(*) FROM vla WHERE opsub_id='1001'")[0]);
  ASSERT_EQ(before, 2);
  EXPECT_TRUE(tVlaParData::ModifyVla(vla, "1001", "1001"));
  EXPECT_EQ(count(vla, "OPSUB_ID", "1001"), before);
  EXPECT_TRUE(tVlaParData::ModifyVla(vla, "1001", "77001001"));
  EXPECT_EQ(count(vla, "OPSUB_ID", "1001"), 0);
  EXPECT_EQ(count(vla, "OPSUB_ID", "77001001"), before);
  EXPECT_EQ(tVlaParData::ModifyVla(vla, tLongIDs{"1004", "404"}, tLongIDs{"77001004", "77000404"}), 0);
  EXPECT_EQ(count(vla, "OPSUB_ID", "77001004"),
            std::stoi(Yard->Column("SELECT count(*) FROM vla WHERE opsub_id='1004'")[0]));
  EXPECT_FALSE(tVlaParData::ModifyVla(nullptr, "1001", "1002"));

  const int relations = std::stoi(Yard->Column("SELECT count(*) FROM jpv WHERE opsub_id_pro='1004'")[0]);
  ASSERT_GT(relations, 0);
  EXPECT_TRUE(tVlaParData::ModifyJpv(jpv, "1004", "1004"));
  EXPECT_TRUE(tVlaParData::ModifyJpv(jpv, "1004", "77001004"));
  EXPECT_EQ(count(jpv, "OPSUB_ID_PRO", "77001004"), relations);
  EXPECT_EQ(count(jpv, "OPSUB_ID_PRO", "1004"), 0);
  // A table without the index.
  EXPECT_FALSE(tVlaParData::ModifyJpv(vla, "1004", "1005"));
}

// The relations of parcels, as sqlite gives them.
TEST_F(RegisterReaders, RelationsOfParcels) {
  for (const std::string& par : Yard->Column("SELECT id FROM par")) {
    std::vector<std::string> ours;
    for (const tJPV& j : GetJpvRecs(nullptr, par, 0)) ours.push_back(j.Id + "|" + j.TypRav_Kod + "|" + j.OpSub_ID_K);
    EXPECT_EQ(Sorted(ours), Yard->Column("SELECT id||'|'||ifnull(typrav_kod,'')||'|'||ifnull(opsub_id_k,'') FROM jpv WHERE par_id_k='" + par +
                                         "' ORDER BY 1"))
        << par;
  }
  EXPECT_TRUE(GetJpvRecs(nullptr, "3001", 3).empty());
}

// The run's reader gives a parcel's relations and a subject's relations without a parcel as the
// readers of one record at a time do, every field of them, however many fill its batches: a
// parcel of forty relations and a subject of forty more, walked twice, and the texts of its
// batches given back when it goes.
TEST_F(RegisterReaders, TheRunsReaderGivesEveryRelationOfLongRangesWhole) {
  constexpr int many = 40;
  const Ref<IjivTable> jpv = OpenIsknTable(btJPV, false, true);
  ASSERT_TRUE(jpv);
  {
    std::vector<std::uint8_t> j(static_cast<std::size_t>(jpv->GetRecordSize()), 0);
    for (int i = 0; i < 2 * many; ++i) {
      jpv->RecordNull(j.data());
      const bool own = i < many;
      jpv->SetValue(j.data(), "ID", TjivValue("77" + std::to_string(1000 + i)));
      if (own) jpv->SetValue(j.data(), "PAR_ID_K", TjivValue(std::string("9900001")));
      jpv->SetValue(j.data(), "OPSUB_ID_K", TjivValue(std::string(own && i % 2 ? "5501" : "5502")));
      jpv->SetValue(j.data(), "OPSUB_ID_PRO", TjivValue("56" + std::to_string(i)));
      jpv->SetValue(j.data(), "TYPRAV_KOD", TjivValue("T" + std::to_string(i)));
      jpv->SetValue(j.data(), "POPIS_PRAVNIHO_VZTAHU", TjivValue("Popis vztahu č. " + std::to_string(i)));
      jpv->SetValue(j.data(), "RIZENI_ID_VZNIKU", TjivValue("R" + std::to_string(i % 7)));
      jpv->SetValue(j.data(), "DATUM_VZNIKU", TjivValue::FromDate(EncodeDate(2001, 1 + i % 12, 1 + i % 28)));
      jpv->SetValue(j.data(), "STAV_DAT", TjivValue(std::int64_t{i % 3}));
      jpv->SetValue(j.data(), "PRIZNAK_KONTEXTU", TjivValue(std::int64_t{i % 4}));
      if (i % 5 == 0) jpv->SetValue(j.data(), "DATUM_ZANIKU", TjivValue::FromDate(EncodeDate(2020, 1 + i % 12, 2)));
      jpv->SetValue(j.data(), "TEL_ID", TjivValue("50" + std::to_string(i % 9)));
      if (i % 3 == 0) jpv->SetValue(j.data(), "BUD_ID_PRO", TjivValue("61" + std::to_string(i)));
      ASSERT_TRUE(jpv->RecordAdd(j.data())) << i;
    }
    jpv->RecordNull(j.data());
  }
  const auto text = [](const std::vector<tJPV>& Jpv) {
    std::vector<std::string> out;
    for (const tJPV& j : Jpv)
      out.push_back(j.Id + "|" + std::to_string(j.Stav_Dat) + "|" + std::to_string(j.Datum_Vzniku) + "|" +
                    std::to_string(j.Datum_Zaniku) + "|" + std::to_string(j.Priznak_Kontextu) + "|" + j.Rizeni_ID_Vzniku +
                    "|" + j.Rizeni_ID_Zaniku + "|" + j.Par_ID_Pro + "|" + j.Bud_ID_Pro + "|" + j.Jed_ID_Pro + "|" +
                    j.Par_ID_K + "|" + j.Bud_ID_K + "|" + j.Jed_ID_K + "|" + j.TypRav_Kod + "|" +
                    j.Popis_Pravniho_Vztahu + "|" + j.Tel_ID + "|" + j.OpSub_ID_Pro + "|" + j.OpSub_ID_K);
    return out;
  };
  std::vector<tJPV> expected = GetJpvRecs(jpv, "9900001", 0);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(many));
  AddJpvOfOpSub(jpv, expected);
  ASSERT_GT(expected.size(), static_cast<std::size_t>(2 * many)) << "the free relations of both subjects, for each relation";
  const std::size_t live = JivRefLiveCount();
  {
    TIsknRunReader reader;
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<tJPV> ours = reader.JpvRecs(jpv, "9900001", 0);
      EXPECT_EQ(ours.size(), static_cast<std::size_t>(many)) << pass;
      reader.AddJpvOfOpSub(jpv, ours);
      EXPECT_EQ(text(ours), text(expected)) << pass;
      EXPECT_TRUE(reader.JpvRecs(jpv, "404", 0).empty()) << pass;
    }
  }
  // Taken in one pass of the index, as a whole rebuild takes them, every property's relations
  // are those of its range, every field: the long one, each of the fixture's, one of none. A Tick
  // that says stop stops the pass.
  {
    TIsknRunReader reader;
    int ticks = 0;
    EXPECT_FALSE(reader.TakeJpvOf(jpv, 0, [&] { return ++ticks < 5; }));
    EXPECT_EQ(ticks, 5);
    ASSERT_TRUE(reader.TakeJpvOf(jpv, 0, [] { return true; }));
    std::vector<tJPV> ours = reader.JpvRecs(jpv, "9900001", 0);
    reader.AddJpvOfOpSub(jpv, ours);
    EXPECT_EQ(text(ours), text(expected));
    for (const char* par : {"3001", "3002", "3003", "3004", "404"})
      EXPECT_EQ(text(reader.JpvRecs(jpv, par, 0)), text(GetJpvRecs(jpv, par, 0))) << par;
    ASSERT_TRUE(reader.TakeJpvOf(jpv, 1, [] { return true; }));
    for (const char* bud : {"6001", "6002", "404"})
      EXPECT_EQ(text(reader.JpvRecs(jpv, bud, 1)), text(GetJpvRecs(jpv, bud, 1))) << bud;
  }
  EXPECT_EQ(JivRefLiveCount(), live) << "the batches' texts are given back with the reader";
}

// The texts of a record taken at once are those GetValue gives: a stored short text as it stands,
// a long text, a field the calculated-field handler answers (whether asked for that field alone
// or for any), one the source has not; and a handler that takes texts of the same record through
// the same slots while they are taken gets its own.
TEST_F(RegisterReaders, TextsTakenAtOnceAreThoseGetValueGives) {
  const Ref<IjivTable> jpv = OpenIsknTable(btJPV, false, true);
  ASSERT_TRUE(jpv);
  std::vector<std::uint8_t> j(static_cast<std::size_t>(jpv->GetRecordSize()), 0);
  jpv->SetValue(j.data(), "ID", TjivValue(std::string("771")));
  jpv->SetValue(j.data(), "PAR_ID_K", TjivValue(std::string("9900001")));
  jpv->SetValue(j.data(), "OPSUB_ID_K", TjivValue(std::string("5501")));
  jpv->SetValue(j.data(), "TYPRAV_KOD", TjivValue(std::string("V2")));
  jpv->SetValue(j.data(), "POPIS_PRAVNIHO_VZTAHU", TjivValue(std::string("Věcné břemeno chůze a jízdy")));
  TIsknFieldSlots fields(jpv);
  const int typrav = jpv->FieldIndex("TYPRAV_KOD");
  ASSERT_GE(typrav, 0);
  struct TCase {
    const char* Name;
    bool Handler, AskedAlone, Nested;
    std::vector<std::string> Expected;  // TYPRAV_KOD, ID, PAR_ID_K, OPSUB_ID_K, POPIS, NO_SUCH
  };
  const TCase cases[] = {
      {"stored", false, false, false, {"V2", "771", "9900001", "5501", "Věcné břemeno chůze a jízdy", ""}},
      {"handler, its field", true, true, false, {"X-V2", "771", "9900001", "5501", "Věcné břemeno chůze a jízdy", ""}},
      {"handler, any field", true, false, false, {"X-V2", "771", "9900001", "5501", "Věcné břemeno chůze a jízdy", ""}},
      {"nested", true, true, true, {"X-5501|9900001|771", "771", "9900001", "5501", "Věcné břemeno chůze a jízdy", ""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool nested = c.Nested;
    if (c.Handler) {
      jpv->SetStoredProc([&, nested](const void* Rec, int Field, TjivValue& Value, const std::string&) {
        if (Field != typrav) return;
        std::string v = "V2";
        if (nested) {
          std::string a, b, d;
          fields.Texts(Rec, {{"OPSUB_ID_K", &a}, {"PAR_ID_K", &b}, {"ID", &d}});
          v = a + "|" + b + "|" + d;
        }
        Value = TjivValue("X-" + v);
      });
      if (c.AskedAlone) {
        std::vector<bool> asked(static_cast<std::size_t>(jpv->GetFieldCount()), false);
        asked[static_cast<std::size_t>(typrav)] = true;
        jpv->SetStoredProcAsked(asked);
      }
    }
    std::vector<std::string> got(6, "unset");
    fields.Texts(j.data(), {{"TYPRAV_KOD", &got[0]}, {"ID", &got[1]}, {"PAR_ID_K", &got[2]}, {"OPSUB_ID_K", &got[3]},
                           {"POPIS_PRAVNIHO_VZTAHU", &got[4]}, {"NO_SUCH", &got[5]}});
    EXPECT_EQ(got, c.Expected);
    jpv->SetStoredProc(nullptr);
  }
  // Another list of names on the same slots, a name buffer that holds another name by the next
  // call, and yet another list: each call's texts are its own names' fields, over what the
  // caller's strings held.
  char name[32] = "ID";
  for (int pass = 0; pass < 2; ++pass) {
    std::string a = "old", b = "older than the text it takes";
    std::strcpy(name, pass ? "PAR_ID_K" : "ID");
    fields.Texts(j.data(), {{name, &a}, {"OPSUB_ID_K", &b}});
    EXPECT_EQ(a, pass ? "9900001" : "771") << pass;
    EXPECT_EQ(b, "5501") << pass;
  }
  std::vector<std::string> again(2, "unset");
  fields.Texts(j.data(), {{"POPIS_PRAVNIHO_VZTAHU", &again[0]}, {"TYPRAV_KOD", &again[1]}});
  EXPECT_EQ(again, (std::vector<std::string>{"Věcné břemeno chůze a jízdy", "V2"}));
  jpv->RecordNull(j.data());
}

// A run's keyed read of a few fields reads those alone only where no calculated-field handler
// may need another: a handler that builds a title deed's number from its id gets the id, one that
// says it answers each field from that field alone meets the id empty, and without a handler the
// stored number is read.
TEST_F(RegisterReaders, AKeyedReadOfSomeFieldsGivesAHandlerTheFieldsItNeeds) {
  const Ref<IjivTable> tel = OpenIsknTable(btTEL, false, true);
  ASSERT_TRUE(tel);
  std::vector<std::uint8_t> t(static_cast<std::size_t>(tel->GetRecordSize()), 0);
  tel->SetValue(t.data(), "ID", TjivValue(std::string("4401")));
  tel->SetValue(t.data(), "CISLO_TEL", TjivValue(std::int64_t{12}));
  ASSERT_TRUE(tel->RecordAdd(t.data()));
  tel->RecordNull(t.data());
  const int number = tel->FieldIndex("CISLO_TEL");
  ASSERT_GE(number, 0);
  const struct {
    const char* Name;
    bool Handler, OwnFields;
    std::int32_t Expected;
    std::size_t Fields;  // what ReadFields gives for the number and a name the table has not
  } cases[] = {{"no handler", false, false, 12, 1}, {"handler", true, false, 401, 0}, {"own fields", true, true, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Handler) {
      tel->SetStoredProc([&](const void* Rec, int Field, TjivValue& Value, const std::string&) {
        if (Field == number) Value = TjivValue(std::int64_t{StrToInt64Def(tel->GetTrueValue(Rec, "ID").AsString(), 0) % 1000});
      });
      tel->SetStoredProcOwnFields(c.OwnFields);
    }
    TIsknRunReader reader;
    static const char* const names[] = {"CISLO_TEL", "NO_SUCH"};
    EXPECT_EQ(reader.Slots(tel).ReadFields(names).size(), c.Fields);
    std::int32_t got = -1;
    EXPECT_TRUE(reader.TelNumber(tel, "4401", got));
    EXPECT_EQ(got, c.Expected);
    tel->SetStoredProc(nullptr);
  }
}

// A field is found by its name's text whatever the address the name comes at: a literal's,
// another copy of it, or one buffer that holds another name by the next call.
TEST_F(RegisterReaders, FieldSlotsFollowTheNameNotItsAddress) {
  const Ref<IjivTable> jpv = OpenIsknTable(btJPV, false, true);
  ASSERT_TRUE(jpv);
  TIsknFieldSlots memo(jpv);
  const int id = jpv->FieldIndex("ID"), par = jpv->FieldIndex("PAR_ID_K");
  ASSERT_GE(id, 0);
  ASSERT_GE(par, 0);
  ASSERT_NE(id, par);
  char name[16] = "ID";
  for (int pass = 0; pass < 2; ++pass) {
    std::strcpy(name, "ID");
    EXPECT_EQ(memo.Field(name), id) << pass;
    std::strcpy(name, "PAR_ID_K");
    EXPECT_EQ(memo.Field(name), par) << pass;
    EXPECT_EQ(memo.Field("ID"), id) << pass;
    EXPECT_EQ(memo.Field(std::string_view("PAR_ID_K")), par) << pass;
  }
  std::strcpy(name, "NO_SUCH");
  EXPECT_EQ(memo.Field(name), -1);
}

// Buildings, map sheets, protections and the relations of a subject not tied to a parcel.
TEST_F(RegisterReaders, BuildingsSheetsProtectionsAndRelations) {
  tBud bud;
  ASSERT_TRUE(GetBudRec(nullptr, "6001", bud));
  const auto b = Yard->Query("SELECT typbud_kod, cislo_domovni, CAST(round(cena_nemovitosti*10000) AS INTEGER), tel_id, "
                             "substr(je_soucasti,1,1), substr(docasna_stavba,1,1) FROM bud WHERE id='6001'").Values;
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ((std::vector<std::string>{std::to_string(bud.TypBud_Kod), std::to_string(bud.Cislo_Domovni),
                                      std::to_string(bud.Cena_Nemovitosti), bud.Tel_Id, std::string(1, bud.Je_Soucasti),
                                      std::string(1, bud.Docasna_Stavba)}),
            b[0]);
  EXPECT_FALSE(GetBudRec(nullptr, "404", bud));
  EXPECT_EQ(bud.Id, "");

  EXPECT_EQ(GetMapSheetName(nullptr, "8001"), Yard->Column("SELECT oznaceni_mapoveho_listu FROM maplis")[0]);
  EXPECT_EQ(GetMapSheetName(nullptr, "404"), "");

  struct TProtection {
    const char* Id;
    bool Building;
  };
  const std::string today = FormatDateTime("yyyymmdd", Date());
  for (const TProtection& c : {TProtection{"3001", false}, TProtection{"6001", true}, TProtection{"3002", false},
                               TProtection{"6001", false}}) {
    const std::vector<std::string> expected = Yard->Column(
        "SELECT z.nazev||CASE WHEN z.platnost_do <> '' AND substr(z.platnost_do,7,4)||substr(z.platnost_do,4,2)||"
        "substr(z.platnost_do,1,2) < '" + today + "' THEN '#' ELSE '' END FROM rzo r JOIN zpochn z ON z.kod = "
        "r.zpochr_kod WHERE r." + (c.Building ? "bud_id" : "par_id") + "='" + c.Id + "'");
    EXPECT_EQ(GetZpochrText(nullptr, c.Id, c.Building), expected.empty() ? std::string() : expected[0]) << c.Id;
  }

  std::vector<tJPV> jpv = GetJpvRecs(nullptr, "3001", 0);
  std::vector<std::string> start;
  for (const tJPV& j : jpv) start.push_back(j.Id);
  AddJpvOfOpSub(nullptr, jpv);
  std::vector<std::string> added;
  for (std::size_t i = start.size(); i < jpv.size(); ++i) added.push_back(jpv[i].Id);
  std::string subjects;
  for (const std::string& id : start) subjects += (subjects.empty() ? "'" : ",'") + id + "'";
  EXPECT_EQ(Sorted(added), Yard->Column("SELECT b.id FROM jpv a JOIN jpv b ON b.opsub_id_k = a.opsub_id_k WHERE a.id IN (" +
                                        subjects + ") AND ifnull(b.par_id_k,'') = '' ORDER BY 1"));
  EXPECT_FALSE(added.empty());
}

TEST(RegisterRelations, UniqueTypesAndOrderByDate) {
  const auto make = [](const char* Id, const char* Type, TDateTime Date) {
    tJPV j;
    j.Id = Id;
    j.TypRav_Kod = Type;
    j.Datum_Vzniku = Date;
    return j;
  };
  std::vector<tJPV> jpv = {make("a", "V1", EncodeDateTime(2020, 5, 1, 10, 30, 0, 0)), make("b", "V2", 0),
                           make("c", "V1", EncodeDateTime(2019, 1, 1, 0, 0, 0, 0)), make("d", "", EncodeDateTime(2020, 5, 1, 10, 29, 59, 0)),
                           make("e", "v1", EncodeDateTime(2021, 1, 1, 0, 0, 0, 0))};
  std::vector<tJPV> sorted = jpv;
  SortJpvByDate(sorted);
  std::string order;
  for (const tJPV& j : sorted) order += j.Id;
  EXPECT_EQ(order, "bcdae");
  UniqueJpvTypes(jpv);
  order.clear();
  for (const tJPV& j : jpv) order += j.Id;
  EXPECT_EQ(order, "abde");  // codes compare exactly: "v1" is not "V1"
}

// The first relation of each type is kept whole and in order wherever the dropped ones lie:
// before the kept, between them, all of one type, none dropped, none at all.
TEST(RegisterRelations, UniqueTypesKeepTheFirstOfEachWhole) {
  const struct {
    const char* Types;  // one letter a relation
    const char* Kept;   // the positions kept, as digits
  } cases[] = {{"ABC", "012"}, {"AAB", "02"}, {"ABAB", "01"}, {"AAAA", "0"}, {"ABCA", "012"},
               {"AABBCC", "024"}, {"", ""}, {"ABCDCBA", "0123"}};
  for (const auto& c : cases) {
    std::vector<tJPV> jpv;
    for (const char* t = c.Types; *t; ++t) {
      tJPV j;
      const std::string at = std::to_string(t - c.Types);
      j.Id = "id" + at;
      j.TypRav_Kod = std::string(1, *t);
      j.Popis_Pravniho_Vztahu = "popis " + at;
      j.OpSub_ID_K = "k" + at;
      j.Datum_Vzniku = 40000 + (t - c.Types);
      jpv.push_back(j);
    }
    UniqueJpvTypes(jpv);
    std::string kept;
    for (const tJPV& j : jpv) {
      const std::string at = j.Id.substr(2);
      kept += at;
      EXPECT_EQ(j.TypRav_Kod, std::string(1, c.Types[std::stoi(at)])) << c.Types;
      EXPECT_EQ(j.Popis_Pravniho_Vztahu, "popis " + at) << c.Types;
      EXPECT_EQ(j.OpSub_ID_K, "k" + at) << c.Types;
      EXPECT_EQ(j.Datum_Vzniku, 40000 + std::stoi(at)) << c.Types;
    }
    EXPECT_EQ(kept, c.Kept) << c.Types;
  }
}

// A map of a whole index answers only the keys a search would find exactly in it: plain digit
// texts (no other text, none with a leading zero that a numeric collation would take as the
// number), no longer than the longest key taken, after a pass that read the whole index, met no
// key that is not plain, and kept the first record of each key.
TEST(RegisterRelations, KeyedRecordsAnswerPlainDigitKeysOfAWholePassAlone) {
  const struct {
    const char* Key;
    bool Plain;
  } keys[] = {{"0", true},    {"7", true},     {"4001", true}, {"9007001", true}, {"", false},
              {"01", false},  {"007", false},  {"4001 ", false}, {" 4001", false}, {"x4001", false},
              {"4O01", false}, {"4001a", false}, {"-1", false},  {"+1", false},    {"1.0", false},
              {"č1", false},  {"\xd9\xa1", false}};
  for (const auto& k : keys) EXPECT_EQ(IsknPlainDigitKey(k.Key), k.Plain) << "'" << k.Key << "'";

  const auto take = [](std::initializer_list<std::pair<const char*, int>> Records, bool Whole) {
    TIsknKeyedRecords<int> map;
    for (const auto& [key, value] : Records) {
      bool first = false;
      if (int* v = map.Take(key, first); v && first) *v = value;
    }
    if (Whole) map.SetWhole();
    return map;
  };
  // The first record of a key is kept; an empty key is none; a key asked that no record has is
  // answered as missing.
  const TIsknKeyedRecords<int> plain = take({{"12", 1}, {"", 2}, {"12", 3}, {"345", 4}}, true);
  ASSERT_TRUE(plain.Answers("12"));
  ASSERT_TRUE(plain.Find("12"));
  EXPECT_EQ(*plain.Find("12"), 1);
  ASSERT_TRUE(plain.Answers("345") && plain.Find("345"));
  EXPECT_EQ(*plain.Find("345"), 4);
  EXPECT_TRUE(plain.Answers("999"));
  EXPECT_FALSE(plain.Find("999"));
  EXPECT_FALSE(plain.Answers("1234")) << "longer than every key taken: a field's width might cut it";
  EXPECT_FALSE(plain.Answers("012"));
  EXPECT_FALSE(plain.Answers(""));
  EXPECT_FALSE(plain.Answers("12 "));
  // A pass that did not read the whole index, or met a key that is not plain, answers nothing.
  EXPECT_FALSE(take({{"12", 1}}, false).Answers("12"));
  const TIsknKeyedRecords<int> mixed = take({{"12", 1}, {"A7", 2}, {"13", 3}}, true);
  EXPECT_TRUE(mixed.Irregular());
  EXPECT_FALSE(mixed.Answers("12"));
  EXPECT_FALSE(mixed.Answers("13"));
  EXPECT_EQ(mixed.Size(), 0u);
}

// A whole register's keys: thousands of ids of every length, the map grown many times over,
// each key answered with its own first record and no other's. Keys of up to nineteen digits
// and longer ones (kept apart) meet at the edge of what 64 bits hold, and ids that follow one
// another or share their leading digits must not be taken for one another.
TEST(RegisterRelations, KeyedRecordsKeepEveryKeyOfALargePassApart) {
  std::mt19937_64 random(7);
  std::vector<std::string> keys = {"0", "9", "10", "9999999999999999999", "10000000000000000000",
                                   "18446744073709551615", "18446744073709551616", "99999999999999999999",
                                   "1844674407370955161", "1000000000000000000"};
  for (int i = 0; i < 3000; ++i) keys.push_back(std::to_string(4000000 + i));  // ids that follow one another
  for (int i = 0; i < 3000; ++i) {
    const std::size_t length = 1 + random() % 26;
    std::string k(1, static_cast<char>('1' + random() % 9));
    while (k.size() < length) k += static_cast<char>('0' + random() % 10);
    keys.push_back(k);
  }
  // Each key's first record; a key taken again later keeps it.
  TIsknKeyedRecords<std::string> map;
  std::map<std::string, std::string> first;
  for (std::size_t i = 0; i < keys.size() * 2; ++i) {
    const std::string& key = keys[(i * 7919) % keys.size()];
    bool made = false;
    std::string* v = map.Take(key, made);
    ASSERT_TRUE(v) << key;
    EXPECT_EQ(made, !first.count(key)) << key;
    if (made) *v = "record " + std::to_string(i);
    first.try_emplace(key, "record " + std::to_string(i));
  }
  map.SetWhole();
  EXPECT_EQ(map.Size(), first.size());
  for (const auto& [key, value] : first) {
    ASSERT_TRUE(map.Answers(key)) << key;
    const std::string* found = map.Find(key);
    ASSERT_TRUE(found) << key;
    EXPECT_EQ(*found, value) << key;
  }
  // Keys no record has: neighbours of the ids taken, and the long keys' near misses.
  for (const std::string key : {"3999999", "4003000", "11", "19999999999999999999", "18446744073709551614",
                                "10000000000000000001", "1844674407370955162"})
    if (!first.count(key)) {
      EXPECT_FALSE(map.Find(key)) << key;
    }
  for (int i = 0; i < 2000; ++i) {
    const std::string key = std::to_string(random() % 100000000000ull + 1);
    if (!first.count(key)) {
      EXPECT_FALSE(map.Find(key)) << key;
    }
  }
  // A key that is not plain found nothing, whatever number its digits would make.
  EXPECT_FALSE(map.Find("04000001"));
  EXPECT_FALSE(map.Find("4000001 "));
}

// The change time of the drawing kept in a table stream: a round trip, and nothing from a
// missing or short stream.
TEST_F(RegisterReaders, GrfInfoStream) {
  const Ref<IjivTable> par = OpenIsknTable(btPAR, false, true);
  ASSERT_TRUE(par);
  TDateTime t = 1;
  EXPECT_FALSE(ReadGrfInfo(par, t));
  EXPECT_EQ(t, 0);
  const TDateTime when = EncodeDateTime(2026, 12, 31, 23, 59, 58, 0);
  ASSERT_TRUE(WriteGrfInfo(par, when));
  EXPECT_TRUE(ReadGrfInfo(par, t));
  EXPECT_EQ(t, when);
  const Ref<IStreamAdapter> shortStream = NewMemoryIStream();
  std::uint32_t written = 0;
  const std::uint32_t four = 7;
  shortStream->Write(&four, 4, &written);
  ASSERT_TRUE(par->TableStreamWrite("GRF-INFO", shortStream));
  EXPECT_FALSE(ReadGrfInfo(par, t));
  EXPECT_EQ(t, 0);
  EXPECT_FALSE(ReadGrfInfo(nullptr, t));
  EXPECT_FALSE(WriteGrfInfo(nullptr, when));
}

// The anonymised duplicates of a company number go once a plain record has it, and only then.
TEST_F(RegisterReaders, UniqueCompanyNumbers) {
  const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, true);
  ASSERT_TRUE(opsub);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(opsub->GetRecordSize()), 0);
  const auto add = [&](const std::string& Id, std::int64_t Ico) {
    opsub->RecordNull(rec.data());
    opsub->SetValue(rec.data(), "ID", TjivValue(Id));
    opsub->SetValue(rec.data(), "ICO", TjivValue(Ico));
    opsub->SetValue(rec.data(), "CHAROS_KOD", TjivValue(static_cast<std::int64_t>(7)));
    ASSERT_TRUE(opsub->RecordAdd(rec.data()));
  };
  add("a1b2c3", 1234);                // a duplicate of the firm 1004
  add("1234567890123456789", 1234);   // another, by its length
  add("x9", 4321);                    // only anonymised records of 4321
  add("x8", 4321);
  opsub->RecordNull(rec.data());
  tOpSub firm;
  ASSERT_TRUE(tVlaParData::GetOpSub(opsub, "1004", firm));
  EXPECT_TRUE(tVlaParData::SetUniqICO(opsub, firm));
  EXPECT_FALSE(tVlaParData::ExistOpSub(opsub, "a1b2c3"));
  EXPECT_FALSE(tVlaParData::ExistOpSub(opsub, "1234567890123456789"));
  EXPECT_TRUE(tVlaParData::ExistOpSub(opsub, "1004"));
  tOpSub other;
  other.ICO = 4321;
  EXPECT_TRUE(tVlaParData::SetUniqICO(opsub, other));
  EXPECT_TRUE(tVlaParData::ExistOpSub(opsub, "x9"));
  EXPECT_TRUE(tVlaParData::ExistOpSub(opsub, "x8"));
  const int count = opsub->GetRecordCount();
  EXPECT_TRUE(tVlaParData::SetUniqICO(opsub, tOpSub()));
  EXPECT_EQ(opsub->GetRecordCount(), count);
}

// Person data replace an anonymised subject: the record found by its former id is overwritten,
// the new id included.
TEST_F(RegisterReaders, ReplacesSubjectRecords) {
  const Ref<IjivTable> opsub = OpenIsknTable(btOPSUB, false, true);
  ASSERT_TRUE(opsub);
  tOpSub s;
  ASSERT_TRUE(tVlaParData::GetOpSub(opsub, "9ab3f0e1", s));
  s.Id_Zdroj = s.Id;
  s.Id = "1006";
  s.Prijmeni = "Černá";
  s.Jmeno = "Eva";
  s.Rodne_Cislo = "8555551234";
  s.PSC = 11000;
  s.Datum_Vzniku = EncodeDate(2011, 2, 3);
  const int count = opsub->GetRecordCount();
  ASSERT_TRUE(tVlaParData::ModifyOpSub(opsub, s));
  EXPECT_EQ(opsub->GetRecordCount(), count);
  EXPECT_FALSE(tVlaParData::ExistOpSub(opsub, "9ab3f0e1"));
  tOpSub back;
  ASSERT_TRUE(tVlaParData::GetOpSub(opsub, "1006", back));
  EXPECT_EQ(back.Prijmeni, "Černá");
  EXPECT_EQ(back.Jmeno, "Eva");
  EXPECT_EQ(back.Rodne_Cislo, "8555551234");
  EXPECT_EQ(back.PSC, 11000u);
  EXPECT_EQ(back.Id_Zdroj, "9ab3f0e1");
  EXPECT_EQ(back.Datum_Vzniku, EncodeDate(2011, 2, 3));
  EXPECT_EQ(back.Obec, s.Obec);
  // The former id is gone: a second replacement finds nothing.
  EXPECT_FALSE(tVlaParData::ModifyOpSub(opsub, s));
  tOpSub other = back;
  other.Id_Zdroj = "1006";
  other.Id = "1007";
  EXPECT_EQ(tVlaParData::ModifyOpSub(opsub, std::vector<tOpSub>{s, other}), 1);
  EXPECT_TRUE(tVlaParData::ExistOpSub(opsub, "1007"));
  EXPECT_FALSE(tVlaParData::ModifyOpSub(nullptr, other));
}

}  // namespace
}  // namespace korvi
