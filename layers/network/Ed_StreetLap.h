#pragma once
// The record dialogs of the street network: TEditStreetLapDlg ("Úseky uliční sítě", one lap with
// its classification, managers and owners, parameters, road lap, place and the decisions attached
// to it) and TEditStreetDlg ("Ulice", one street with its laps and lengths). Each works on a copy
// of the record; the caller writes the record when the dialog returns true. The lap dialog writes
// its decision lists itself, and only once its OK has passed every check: a refused OK or
// "Návrat" leaves the stored lists as they were.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "layers/network/R_NetLocalization.h"
#include "layers/network/S_CertificateFile.h"
#include "layers/network/S_DecreeFile.h"
#include "layers/network/S_StreetFile.h"
#include "objects/R_StreetLap.h"

namespace korvi {

// The category buttons of a lap's communication class: 0 "Nezařazeno", 1 "Účelová komunikace",
// 2 "Dálnice", 3 "Místní komunikace", 4 "Silnice".
enum TStnCategory : int { scNone, scPurpose, scMotorway, scLocal, scRoad };
TStnCategory StnCategoryOfClass(int CommunicationClass);
// The first class of a category, which a click on its button chooses.
int StnClassOfCategory(TStnCategory Category);
// The bit set of the street-net types whose codes are checked (codes outside 0..31 add nothing).
std::uint32_t StnNetTypeBits(const std::vector<std::int32_t>& Codes, const std::vector<bool>& Checked);
// The row of a code list holding Code, -1 when none does.
int StnCodeRow(const std::vector<std::int32_t>& Codes, std::int32_t Code);
// Whether the decree copy button has anything to copy: the lists differ in length, or some
// category certificate is missing from the class list.
bool StnDecreeListsDiffer(const std::vector<TCertificateRec>& Category, const std::vector<TCertificateRec>& Class);

class TEditStreetLapDlg : public QDialog {
public:
  // The three decision lists: category and class decrees, approvals.
  enum TList : int { dlCategory, dlClass, dlApproval };

  TEditStreetLapDlg(const TStreetLapRec& Rec, bool Edit, QWidget* Parent = nullptr);
  ~TEditStreetLapDlg() override;
  // True when closed with OK, and only then Rec is the edited record.
  static bool Execute(TStreetLapRec& Rec, bool Edit);

  // Opens the decision tables and loads the lists, once, when the dialog first shows.
  void FormShow();
  void OKBtnClick();
  void CategoryClick(TStnCategory Category);
  void SetCategory();
  // Copies the shorter decree list over the other one (see StnDecreeListsDiffer).
  void CopyDecreesClick();
  // "Přidání rozhodnutí": a certificate of the list's type chosen in its code book and appended.
  void AddClick(TList List);
  void RemoveClick(TList List);
  void ViewClick(TList List);
  // "Zobrazení dokumentace rozhodnutí": the focused certificate's documents, to be viewed.
  void DocClick(TList List);
  const TStreetLapRec& Rec() const { return FRec; }
  const std::vector<TCertificateRec>& Decisions(TList List) const { return FLists[List]; }
  // Whether the sheet "Rozhodnutí" is there (the certificate table exists in the network's database).
  bool HasDecisions() const { return FDecisions; }
  // The sheet "Umístění": the lap's passage through the area layers, computed on its first display.
  void LocalizationShtShow();

  QTabWidget* PageControl;
  QWidget *MainSht, *AdminSht, *ParamSht, *RoadSht, *PlaceSht, *DecisionSht, *CommentSht, *HistorySht;
  QLineEdit *NumberEdi, *NameEdi, *CommunicationNumberEdi;
  QComboBox *CommunicationTypeCmb, *StateCmb, *FunctionalClassCmb, *ClassCmb;
  std::array<QRadioButton*, 5> CategoryRad{};
  std::array<QComboBox*, 3> ProviderCmb{}, OwnerCmb{};
  QLineEdit *MapLengthEdi, *LengthEdi, *MaxSlopeEdi, *MinHeightEdi, *MaxHeightEdi, *SurfaceRoadEdi,
      *SurfaceWalkEdi;
  QComboBox *TrafficDirectionCmb, *BuildingTypeCmb;
  QCheckBox* StreetInventoryChk;
  QListWidget* NetTypeLst;
  QLineEdit *RoadLapEdi, *RoadLapOrderEdi, *Stat1Edi, *Stat2Edi;
  QCheckBox *StatIncludeChk, *StatSwapChk;
  QLineEdit *DistrictEdi, *CadasterEdi;
  QPushButton *DistrictBtn, *CadasterBtn;
  QPlainTextEdit* IntersectionsEdi;
  QTabWidget* DecreePages;
  std::array<QTableWidget*, 3> ListGrd{};
  std::array<QToolButton*, 3> ViewBtn{}, AddBtn{}, RemoveBtn{}, DocBtn{};
  QToolButton* CopyBtn;
  QPlainTextEdit* CommentEdi;
  QLineEdit *CreationUserEdi, *CreationTimeEdi, *UpdateUserEdi, *UpdateTimeEdi;
  QPushButton *OKBtn, *CancelBtn;
  // The documents of the lap and of its street, offered where there are any.
  QPushButton *DocLapBtn, *DocStreetBtn;

protected:
  // The dialog's refusals and errors (the tests catch them).
  virtual void ShowWarning(const std::string& Text);
  virtual void ShowError(const std::string& Text);
  // The certificate browser's choice (the tests answer it).
  virtual bool ChooseCertificate(TCertificateType Type, TCertificateRec& Rec);
  // The document-link browser of a certificate, read-only (the tests catch it).
  virtual void ShowCertificateDocuments(TCertificateType Type, std::uint32_t Id);
  // The lap's drawing and the map's area layers for the sheet "Umístění" (the tests hand theirs).
  virtual Ref<IGrfObject> LocalizationObject();
  virtual TNetAreaLayers AreaLayers();
  void showEvent(QShowEvent* Event) override;

private:
  void LoadDecisions();
  // Writes the three lists; a failed one is told and the others still go.
  void WriteDecisions();
  void FillList(TList List);
  void UpdateTools();
  static const char* ListLabel(TList List);

  TStreetLapRec FRec;
  bool FEdit;
  bool FSettingRoadClass = false;
  bool FDecisions = false;
  bool FShown = false;
  bool FIntersections = false;
  std::string FNetworkDb;
  Ref<IDecreeFile> FDecreeFile;
  Ref<IApprovalFile> FApprovalFile;
  Ref<ICertificateFile> FCertificateFile;
  std::array<std::vector<TCertificateRec>, 3> FLists;
  // The documents of each row's certificate, as its list shows them.
  std::array<std::vector<std::int32_t>, 3> FDocs;
  // The codes of the rows of the code-list combos and of the net-type list.
  std::vector<std::int32_t> FCommTypeCodes, FProviderCodes, FBuildingCodes, FNetTypeCodes;
};

class TEditStreetDlg : public QDialog {
public:
  TEditStreetDlg(const TStreetRec& Rec, bool Edit, QWidget* Parent = nullptr);
  static bool Execute(TStreetRec& Rec, bool Edit);

  void OKBtnClick();
  // The laps sheet, filled on its first display.
  void LapShtShow();
  // The sheet "Umístění", filled on its first display that finds the street's drawing.
  void LocalizationShtShow();
  const TStreetRec& Rec() const { return FRec; }

  QTabWidget* PageControl;
  QLineEdit *NumberEdi, *NameEdi, *RiseDateEdi;
  QPlainTextEdit *LapsEdi, *IntersectionsEdi, *CommentEdi;
  QLineEdit *CreationUserEdi, *CreationTimeEdi, *UpdateUserEdi, *UpdateTimeEdi;
  QPushButton *OKBtn, *CancelBtn;

protected:
  virtual void ShowWarning(const std::string& Text);
  // The number of the street bearing the name, 0 when none does or the table cannot be read.
  virtual std::int32_t StreetOfName(const std::string& Name);
  // The street's drawing (the lines of its laps) and the map's area layers for "Umístění".
  virtual Ref<IGrfObject> LocalizationObject();
  virtual TNetAreaLayers AreaLayers();

private:
  TStreetRec FRec;
  bool FEdit;
  bool FLaps = false;
  bool FIntersections = false;
};

}  // namespace korvi
