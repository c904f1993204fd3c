#pragma once
// What the cadastre register says about one parcel: its territory, attributes, the entitled
// persons of its title deed with their shares, the building on it with its owners and the legal
// relations recorded for it. TfrIskn shows it on three pages, TfrmIskn is the dialog "Výpis
// parcely z ISKN" around the frame, and the extract prints the same as an HTML report.
//
// Everything is read first into TIsknParInfo, which both the frame and the extract show, so the
// printed extract says exactly what the frame says.

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layers/cadastre/register/R_IsknRead.h"
#include "ui/T_xForm.h"

namespace korvi {

// What the frame reaches outside the register; an empty hook leaves its part out.
struct TIsknInfoHooks {
  // The persons the cadastre office's service gives for anonymised subject ids (each answer's
  // Id_Zdroj is the id asked); not set while no service account is stored.
  std::function<std::vector<tOpSub>(const tLongIDs& Ids)> GetOSDetail;
  // The parcel layer's web address template of a parcel (one "%s" for the register id).
  std::function<std::string()> InfoParURL;
};
TIsknInfoHooks& IsknInfoHooks();

// The right under which the extract is printed.
inline constexpr const char* IsknPrintParRight = "Tools\\Par\\PrintPar";
// The right under which the legal relations are shown.
inline constexpr const char* IsknDocRight = "Tools\\Par\\Info\\Doc";

// One entitled person of a title deed as the owner lists show it.
struct TIsknOwner {
  std::string TypeName;  // the type of right when it differs from the previous owner's, else empty
  tVlaId Vla;
  tOpSub Sub;
  bool Anonym = false;        // still anonymised (no answer of the service)
  std::vector<tOpSub> Partners;  // the partners of a joint property of spouses that were found
};

// The owners of one title deed in list order; an owner without a subject record is left out.
// Anonymised owners are completed through the service hook when PrivateData is set, and the
// answers are written back into the register.
std::vector<TIsknOwner> IsknReadOwners(const std::vector<tVlaId>& Ids, bool PrivateData);

// A line of the owner box.
struct TIsknOwnerLine {
  enum TStyle { olHeader, olRule, olType, olName, olPartner, olAddress, olBlank };
  TStyle Style = olBlank;
  std::string Text;
};
// The owner box's lines: the header, the rule and per owner its heading, name line (share ending
// at column 86), partners or address; a blank line between owners.
std::vector<TIsknOwnerLine> IsknOwnerLines(const std::vector<TIsknOwner>& Owners, bool PrivateData);
// The owners' table of the extract (empty for no owners), texts encoded for HTML.
std::vector<std::string> IsknOwnersHtml(const std::vector<TIsknOwner>& Owners, bool PrivateData);

// One legal relation of the page "Zápisy".
struct tOpravneni {
  std::string Subjekt, Adresa, ID;
};
struct tZapisRec {
  std::string TypRav_Kod;
  std::string Nazev;
  TDateTime Datum_Vzniku = 0;
  std::int32_t Predmet_Kod = 0;
  std::string Predmet;
  std::string Popis;
  tOpravneni Opravneni;
  std::string Listina, RizeniLst, RizeniJpv;
};
using tZapisRecs = std::vector<tZapisRec>;
// The seven cell texts of a relation as the grid shows them, without the leading blanks.
std::vector<std::string> IsknZapisCells(const tZapisRec& Rec);

// Everything the frame shows of one parcel.
struct TIsknParInfo {
  std::string Id;
  std::string Okres, Obec, Katastr;
  std::string DruhCisl, CisPar, List, DruhPoz, Ochrana, Vyuziti, Vymera, Rizeni;
  std::int32_t LVPar = 0, LVBud = 0;
  std::string Tel_Id, BudTel_ID;
  std::vector<TIsknOwner> ParOwners, BudOwners;
  bool Building = false;  // the page "Budova" is shown
  std::string CastOb, VyuzBud, ParBud, TypBud, RizBud, OchrBud;
  bool Records = false;  // the page "Zápisy" is shown
  tZapisRecs ZapisVla, ZapisJiny;
  bool PrivateData = false;
};
// Reads the parcel Par and everything around it from the register.
TIsknParInfo IsknFillParcelInfo(const tPar& Par, bool PrivateData);
// "na listu vlastnictví " and the number.
std::string IsknLVCaption(std::int32_t LV);
// "( vlastníků: n )".
std::string IsknOwnerCount(std::size_t Count);
// The extract's body, piece by piece.
std::vector<std::string> IsknExtractPieces(const TIsknParInfo& Info);

class TfrIskn : public TxFrame {
public:
  explicit TfrIskn(QWidget* Parent = nullptr);

  // Loads and shows FInPar.
  void DoOnShowFrame();
  void DoOnHideFrame();
  // The register id of the shown parcel, empty when none is loaded.
  std::string GetId() const { return FLoaded ? FInfo.Id : std::string(); }
  const TIsknParInfo& Info() const { return FInfo; }

  // Writes the owners into the box; Count is the number written.
  static void NaplnitVlastniky(QTextEdit* RichEdt, const std::vector<TIsknOwner>& Owners, std::uint16_t& PocetVlas,
                               bool aPrivateData);

  void sbtTiskClick();
  void sbtLVBud1Click(int Tag);
  void urlRenClick();

  tPar FInPar;
  bool FPrivateData = false;
  bool FBuilding = false;

  QLabel* lblDataKeDniCapt;
  QLabel* lblDataKeDni;
  QLabel* lblOkres;
  QLabel* lblObec;
  QLabel* lblKatastr;
  QPushButton* urlRen;
  QPushButton* sbtZavrit;
  QPushButton* sbtTisk;
  QTabWidget* pgcData;
  QWidget* sbxParcela;
  QWidget* sbxBudova;
  QWidget* sbxJPV;
  QLabel* lblDruhCisl;
  QLabel* sttCisPar;
  QLabel* sttList;
  QLabel* sttDruhPoz;
  QLabel* sttOchrana;
  QLabel* sttVyuziti;
  QLabel* sttVymera;
  QLabel* sttRizeni;
  QLabel* lblListVl;
  QLabel* lblPocVlPar;
  QPushButton* sbtLVPar;
  QTextEdit* redVlast;
  QLabel* sttCastOb;
  QLabel* sttVyuzBud;
  QLabel* sttParBud;
  QLabel* sttTypBud;
  QLabel* sttRizBud;
  QLabel* sttOchrBud;
  QLabel* lblVlBud;
  QLabel* lblPocVlBud;
  QPushButton* sbtLVBud;
  QTextEdit* redBud;
  QTableWidget* grdJPV;
  QTableWidget* grdList;

private:
  void ShowInfo();
  static void FillGrid(QTableWidget* Grid, const tZapisRecs& Rows);
  TIsknParInfo FInfo;
  bool FLoaded = false;
};

class TfrmIskn : public TxForm {
public:
  explicit TfrmIskn(QWidget* Owner = nullptr);
  // The dialog over the parcel Par; the buttons "Parcely listu vlastnictví" as EnabledLV.
  static void Execute(const tPar& aPar, const std::string& DateDat, bool PrivateData, bool aBuilding,
                      bool EnabledLV);
  // The parcel of the register id Id; a warning when it is not in the register.
  static bool ExecuteId(const std::string& Id, bool aBuilding, bool EnabledLV);

  TfrIskn* frIskn;

protected:
  void AfterShow() override;
};

}  // namespace korvi
