#include "greenery/Korvi_CrossTest.h"

#include <limits>

#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/I_SysAdmin.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/Korvi_GrfAppInterface.h"
#include "greenery/Korvi_T_Db.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "objects/I_ObjServices.h"
#include "objects/T_ObjPoint.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

Ref<ILayerGrfApp> CrossLayer() { return QueryInterface<ILayerGrfApp>(ObjLayerGrf()); }

bool Same(double A, double B) { return std::fabs(A - B) <= 0.0001; }
double Sum(const TWCE_CountUnitsMeasure& S) { return S[0] + S[1] + S[2]; }

void SetSplit(std::vector<std::uint8_t>& Rec, std::uint16_t Level, const char* Total, const char* Prefix,
              const TWCE_CountUnitsMeasure& S) {
  if (Total) KorviSetRecDouble(Rec.data(), Level, Total, Sum(S));
  for (int i = 0; i < 3; ++i) KorviSetRecDouble(Rec.data(), Level, Prefix + std::to_string(i + 1), S[i]);
}

}  // namespace

std::string KorviPolomerText(double PrumerKoruny) { return FloatToStr(PrumerKoruny / 2, InvariantFormatSettings()); }

TKorviCrossTestDlg::TKorviCrossTestDlg(QWidget* Parent) : TCrossTestDlg(Parent, false) {
  App = []() -> Ref<IKorviGrfAppInterface> {
    Ref<ILayerGrfApp> l = CrossLayer();
    return l ? QueryInterface<IKorviGrfAppInterface>(l->App()) : nullptr;
  };
  ActiveFile = []() -> Ref<IGrfFile> {
    Ref<IGrfFile> f;
    if (Ref<ILayerGrfApp> l = CrossLayer()) l->ActiveFile(true, f);
    return f;
  };
  ServerTime = [] {
    Ref<IAsc> asc = TablesASC();
    return asc ? asc->ServerTime() : Now();
  };
  ActiveUser = [] {
    Ref<ISysAdminMgr> sys = TablesSysAdmin();
    return sys ? static_cast<std::int32_t>(sys->ActiveUser()) : 0;
  };
  FormCreate();
}

bool TKorviCrossTestDlg::Execute() {
  Ref<ILayerGrfApp> layer = CrossLayer();
  Ref<IGrfFile> file;
  if (!layer || !layer->ActiveFile(true, file) || !file) return false;
  TKorviCrossTestDlg dlg(nullptr);
  dlg.exec();
  return true;
}

void TKorviCrossTestDlg::Install() {
  LayerGrfProgramOpeners()["A_CrossTest"] = [] { TKorviCrossTestDlg::Execute(); };
}

void TKorviCrossTestDlg::ModePanel(QWidget* Panel, std::uint8_t& Mode, const char* First, const char* FirstHint,
                                   const char* Second, int SecondWidth, const char* SecondHint) {
  Panel->setFixedHeight(52);
  // The form's places, widened where the desktop's font needs more room for the text.
  auto* a = new QRadioButton(QString::fromUtf8(First), Panel);
  const int firstWidth = std::max(60, a->sizeHint().width());
  a->setGeometry(15, 30, firstWidth, a->sizeHint().height());
  a->setToolTip(QString::fromUtf8(FirstHint));
  auto* b = new QRadioButton(QString::fromUtf8(Second), Panel);
  b->setGeometry(std::max(80, 15 + firstWidth + 5), 30, std::max(SecondWidth, b->sizeHint().width()),
                 b->sizeHint().height());
  b->setToolTip(QString::fromUtf8(SecondHint));
  (Mode == 1 ? b : a)->setChecked(true);
  QObject::connect(a, &QRadioButton::clicked, Panel, [&Mode] { Mode = 0; });
  QObject::connect(b, &QRadioButton::clicked, Panel, [&Mode] { Mode = 1; });
}

void TKorviCrossTestDlg::FormCreate() {
  AddDbTests();
  AddGrfTests({"GrfKindlevel", "GrfRect", "GrfStyle", "GrfLabel", "GrfDefs", "GrfDisplay", "GrfDescription",
               "GrfHistory"});
  const auto handler = [this](TTestResultType (TKorviCrossTestDlg::*Test)(TCrossTestItem&, std::string&, std::string&)) {
    return [this, Test](const std::string&, TCrossTestItem& I, std::string& E, std::string& R) {
      return (this->*Test)(I, E, R);
    };
  };
  const auto cfg = [](std::uint8_t& Mode, const char* Key, bool Save) {
    return [&Mode, Key, Save](const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
      if (!Cfg) return;
      if (Save)
        Cfg->WriteInteger(Section, Key, Mode);
      else
        Mode = static_cast<std::uint8_t>(Cfg->ReadInteger(Section, Key, 0) == 1 ? 1 : 0);
    };
  };
  AddTest(ttGrf, "GrfPrimaryDatabase", handler(&TKorviCrossTestDlg::GrfPrimaryDatabase), nullptr, nullptr, nullptr,
          taRepair, "Primární databáze", "Test existence záznamu v primární databázi");
  AddDocTests();
  AddTest(ttDb, "ParametryZnackyObj", handler(&TKorviCrossTestDlg::ParametryZnackyObj),
          cfg(FParametryZnackyObjMode, "ParametryZnackyObj\\ParametryZnackyObjMode", true),
          cfg(FParametryZnackyObjMode, "ParametryZnackyObj\\ParametryZnackyObjMode", false),
          [this](QWidget* P) {
            ModePanel(P, FParametryZnackyObjMode, "existuje", "testuje se pouze existence parametrů značky stromu a keře",
                      "porovnat", 75, "testuje se existence a porovnání obsahu parametrů značky stromu a keře");
          },
          taRepair, "Parametry značky stromu a keře", "Test parametrů značky stromu a keře");
  AddTest(ttDb, "VymeryObj", handler(&TKorviCrossTestDlg::VymeryObj), cfg(FVymeryObjMode, "VymeryObj\\VymeryObjMode", true),
          cfg(FVymeryObjMode, "VymeryObj\\VymeryObjMode", false), [](QWidget*) {}, taRepair, "Vzájemné výměry",
          "Aktualizace vzájemných výměr");
  AddTest(ttDb, "OblastiZelene", handler(&TKorviCrossTestDlg::OblastiZelene),
          cfg(FOblastiMode, "OblastiZelene\\OblastiZeleneMode", true),
          cfg(FOblastiMode, "OblastiZelene\\OblastiZeleneMode", false),
          [this](QWidget* P) {
            ModePanel(P, FOblastiMode, "zjistit", "zjistí příslušnost k oblasti zeleně průnikem",
                      "zjistit a převzít údaje", 150,
                      "zjistí příslušnost k oblasti zeleně průnikem a převezme základní údaje (správce, udržovatel, "
                      "třída)");
          },
          taRepair, "Oblasti zeleně", "Aktualizace příslušnosti k oblasti zeleně");
}

TTestResultType TKorviCrossTestDlg::GrfPrimaryDatabase(TCrossTestItem& I, std::string& Err, std::string& Repair) {
  if (!I.Obj) return trOk;
  Ref<IKorviGrfAppInterface> app = App ? App() : nullptr;
  const std::uint16_t level = I.Obj->Level();
  if (!app || !app->GetPrimaryDatabaseExists(level)) return trOk;
  if (!FDbFileValid || FDbFileLevel != level) {
    FDbFileLevel = level;
    FDbFileValid = true;
    FDbFile = app->PrimaryActiveDatabase(level, I.Repair, true);
  }
  const TGrfIdt idt = I.Obj->Idt();
  if (FDbFile && FDbFile->Exists(idt)) return trOk;
  Err = FDbFile ? "nenalezen záznam databáze" : "neexistuje databázový soubor";
  // Areas and slope areas are never made up: their records hold what only their masks know.
  if (!I.Repair || level == 10 || level == 20) return trList;
  if (!FDbFile) {
    FDbFile = app->PrimaryActiveDatabase(level, true, true);
    if (!FDbFile) return trList;
    Err = "nenalezen záznam databáze";
  }
  std::vector<std::uint8_t> rec(FDbFile->RecordSize(), 0);
  FDbFile->RecordNull(rec.data());
  SetDbRecIdt(rec.data(), idt);
  KorviSetRecDouble(rec.data(), level, "CreationTime", ServerTime ? ServerTime() : Now());
  KorviSetRecInt32(rec.data(), level, "CreationUser", ActiveUser ? ActiveUser() : 0);
  if (FDbFile->Write(rec.data())) {
    Repair = "založeno";
    return trRepair;
  }
  Repair = "záznam nelze založit";
  Err += " - záznam nelze založit";
  return trList;
}

TTestResultType TKorviCrossTestDlg::ParametryZnackyObj(TCrossTestItem& I, std::string& Err, std::string& Repair) {
  if (!I.Obj || !I.DbRec || I.Obj->Kind() != 1) return trOk;
  const std::uint16_t level = I.Obj->Level();
  if (level != 30 && level != 50) return trOk;
  Ref<IGrfPoint> point = QueryInterface<IGrfPoint>(I.Obj);
  if (!point) return trOk;
  if (!FSpGrfFile) FSpGrfFile = ActiveFile ? ActiveFile() : nullptr;
  if (!FSpGrfFile) return trOk;
  const std::string expected = KorviPolomerText(KorviRecDouble(I.DbRec->data(), level, "PrumerKoruny"));
  const std::string stored = point->GetParameter("Polomer");
  if (stored.empty())
    Err = "Není nastaven parametr značky";
  else if (FParametryZnackyObjMode == 1 && stored != expected)
    Err = "Nesouhlasí obsah parametru";
  else
    return trOk;
  if (I.Repair) {
    point->SetParameter("Polomer", expected);
    Repair = FSpGrfFile->ObjectReplace(Ref<IMapObject>(I.Obj), true) ? "opraveno" : "gr.objekt se nepodařilo přepsat!";
  }
  return trList;
}

TTestResultType TKorviCrossTestDlg::VymeryObj(TCrossTestItem& I, std::string& Err, std::string& Repair) {
  if (!I.Obj || !I.DbRec || I.Obj->Kind() != 3) return trOk;
  const std::uint16_t level = I.Obj->Level();
  if (!LevelIn(SlopeLevels(), level)) return trOk;
  Ref<IKorviGrfAppInterface> app = App ? App() : nullptr;
  if (!app) return trOk;
  // The computation leaves the carry as it was when it cannot compute (no work file): the marks
  // stay, and nothing is compared or written on such a guess.
  TCarryRec carry;
  const double unknown = std::numeric_limits<double>::quiet_NaN();
  carry.Svz = {unknown, unknown, unknown};
  app->VypocetVymer(I.Obj, carry);
  if (std::isnan(carry.Svz[0])) {
    Err = "výměry nelze spočítat, záznam zůstává beze změny";
    return trList;
  }
  const TWCE_CountUnitsMeasure &s = carry.Svz, &s2 = carry.Svz2, &s3 = carry.Svz3;
  std::vector<std::uint8_t>& r = *I.DbRec;
  const auto rd = [&](const char* Field) { return KorviRecDouble(r.data(), level, Field); };
  bool same = Same(rd("Vymera"), Sum(s));
  if (level == 40) same = same && Same(rd("VymeraK"), Sum(s2)) && Same(rd("VymeraT"), Sum(s3));
  if (level == 60) same = same && Same(rd("VymeraS"), Sum(s2));
  if (level == 80 || level == 161)
    same = same && Same(rd("SvazSK1"), s2[0]) && Same(rd("SvazSK2"), s2[1]) && Same(rd("SvazSK3"), s2[2]);
  if (same) return trOk;
  Err = "Nesouhlasí výměra";
  SetSplit(r, level, "Vymera", "Svaz", s);
  if (level == 40) {
    SetSplit(r, level, "VymeraK", "SvazK", s2);
    SetSplit(r, level, "VymeraT", "SvazT", s3);
  } else if (level == 60) {
    SetSplit(r, level, "VymeraS", "SvazS", s2);
  } else if (level == 80 || level == 161) {
    SetSplit(r, level, nullptr, "SvazSK", s2);
  }
  Repair = "opraveno";
  return trRepair;
}

TTestResultType TKorviCrossTestDlg::OblastiZelene(TCrossTestItem& I, std::string& Err, std::string& Repair) {
  if (!I.Obj || !I.DbRec) return trOk;
  const std::uint16_t level = I.Obj->Level();
  if (!LevelIn(ObjectLevels(), level)) return trOk;
  Ref<IKorviGrfAppInterface> app = App ? App() : nullptr;
  if (!app) return trOk;
  TCarryRec carry;
  if (!app->DohledaniOblasti(I.Obj, carry, false)) {
    Err = "Nepodařilo se zjistit příslušnost k oblasti";
    return trList;
  }
  std::uint8_t* r = I.DbRec->data();
  if (KorviRecInt32(r, level, "Oblast") != carry.Oblast)
    Err = "Nesouhlasí oblast";
  else if (FOblastiMode == 1 && (KorviRecInt32(r, level, "Spravce") != carry.Spravce ||
                                 KorviRecInt32(r, level, "Udrzovatel") != carry.Udrzovatel ||
                                 KorviRecInt32(r, level, "Trida") != carry.Trida))
    Err = "Nesouhlasí údaje";
  else
    return trOk;
  if (carry.Oblast == 0) return trList;
  KorviSetRecInt32(r, level, "Oblast", carry.Oblast);
  if (FOblastiMode == 1) {
    KorviSetRecInt32(r, level, "Spravce", carry.Spravce);
    KorviSetRecInt32(r, level, "Udrzovatel", carry.Udrzovatel);
    KorviSetRecInt32(r, level, "Trida", carry.Trida);
  }
  if (ActiveUser) KorviSetRecInt32(r, level, "UpdateUser", ActiveUser());
  if (ServerTime) KorviSetRecDouble(r, level, "UpdateTime", ServerTime());
  Repair = "opraveno";
  return trRepair;
}

}  // namespace korvi
