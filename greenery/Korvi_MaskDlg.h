#pragma once
// The record masks of the greenery levels: a modal dialog that shows, edits or silently updates
// the attribute record of one graphic object. TMaskDlg reads and writes the record through the
// level's table and runs the modes; each level below adds what its records share: the greenery
// area (TOblMaskDlg), the location (TUscMaskDlg), administration and operating data
// (TObjMaskDlg) and the planted kinds' contact, district, defects and growths (TBioMaskDlg).
// The record is the packed row of the level's table, held by the dialog for one call.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "greenery/Korvi_ApplClib.h"
#include "greenery/Korvi_MaskRun.h"
#include "greenery/Korvi_S_DbFile.h"
#include "ui/T_xForm.h"

class QGridLayout;
class QLabel;
class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QToolButton;
class QWidget;

namespace korvi {

class TKorviGrfAppInterface;
class TcrCodeBook;
class TcrCodeSet;
class TcrDateEdit;
class TcrEdit;
class TcrMemo;
class TcrNumericEdit;

// A coded item: its code-book box and the numeric twin kept equal to it, with the record's
// field and the item whose right decides whether it may be edited.
struct TCodePair {
  TcrCodeBook* Box = nullptr;
  TcrNumericEdit* Num = nullptr;
  std::string Field;
  std::string Item;
};

class TMaskDlg : public TxForm, public IKorviMaskDlg {
public:
  TMaskDlg(TKorviGrfAppInterface* App, std::uint16_t Level);
  ~TMaskDlg() override;

  bool Execute(TMaskActionType Action, Ref<IGrfObject>& Obj, const TCarryRec& Carry) override;
  void Carry(const TGrfIdt& Idt, TCarryRec& Carry) override;
  // Whether the user holds the right "AppDb\<level>\<item>".
  bool FieldRight(const std::string& Item);

  std::uint16_t Level() const { return FLevel; }
  // The property that holds a row's caption on the control AddRow lays out.
  static constexpr const char* FieldCaptionProperty = "korviCaption";
  TMaskActionType Action() const { return FAction; }
  // The record buffer (the level's packed row).
  std::uint8_t* Data() { return FBuf.data(); }

  // The name of a user number in the history; the program's log-in sets it, unset the number
  // stands for the user.
  static std::function<std::string(std::uint32_t User)> UserName;
  // What the mask shows of parts not yet in the program; unset, the name stays empty.
  static std::function<std::string(std::int32_t Cadaster)> CadasterName;
  static std::function<std::string(std::int32_t Street)> StreetName;
  static std::function<std::string(std::int32_t District)> DistrictName;
  // The choice of an area number; unset, the area browser of the work file offers the areas.
  static std::function<bool(std::int32_t& Oblast)> ChooseOblast;

  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QToolButton* sbtClip;
  QToolButton* sbtLoadClip;
  QToolButton* CopyBtn;
  QToolButton* PasteBtn;
  // The row of the buttons at the bottom (the kinds add theirs before OK).
  QHBoxLayout* ButtonRow = nullptr;
  QTabWidget* pgcData;
  QWidget* pgeMain;
  QWidget* pgeComment;
  QWidget* pgeHistory;
  TcrMemo* memComment;
  TcrEdit* edtCreationUserName;
  TcrEdit* dtCreationDate;
  TcrEdit* edtUpdateUserName;
  TcrEdit* dtUpdateDate;

protected:
  // Record → controls and controls → record; false keeps the dialog open and writes nothing.
  virtual void LoadRecord();
  virtual bool StoreRecord();
  virtual void SetCarry(const TCarryRec& Carry) {}
  virtual void GetCarry(TCarryRec& Carry) {}
  virtual void LoadApplClib(const tApplClibRec&) {}
  virtual void AfterExecute() {}
  virtual void FormShow();
  virtual void FormActivate();
  virtual void sbtClipClick() {}
  virtual void sbtLoadClipClick() {}
  virtual void CopyBtnClick() {}
  virtual void PasteBtnClick() {}
  void OKBtnClick();
  // The object's style and label of every theme from the record, as the level's runner gives them.
  void ApplyRecordLook();
  // The measures' values as typed: a text that is no number, a negative value or one beyond the
  // column is refused at its field with a message (the field gets the focus); true when all fit.
  bool CheckMeasures();

  void BeforeShowModal() override { FormShow(); }
  void AfterShow() override {
    FormActivate();
    FShownValues = ControlValues();
  }
  // Esc and the window's close button: values typed into an editing mask are not dropped without
  // the save question ("Ano" stores as OK does, "Ne" drops them, "Zrušit" goes back to the mask).
  void reject() override;
  virtual bool SaveQuestion(const std::string& Text, bool& Yes) { return MessageQuestion(Text, Yes); }
  // What the controls hold, to tell whether anything was typed since the mask was shown.
  std::string ControlValues() const;

  // Message boxes; tests collect them.
  virtual void Warning(const std::string& Text) { MessageWarning(Text); }
  virtual void Error(const std::string& Text) { MessageError(Text); }
  virtual bool Question(const std::string& Text) { return MessageQuestion(Text); }

  // The record's fields by name (a field the level's table does not store reads 0 or empty).
  std::int32_t RecInt(const char* Field) const;
  void SetRecInt(const char* Field, std::int32_t Value);
  double RecDbl(const char* Field) const;
  void SetRecDbl(const char* Field, double Value);
  std::string RecText(const char* Field) const;
  void SetRecText(const char* Field, const std::string& Value);
  // The width of a text field of the table (0 for a memo or an unknown field).
  int FieldWidth(const char* Field) const;

  // A labelled row of the main page's grid; the layouts the levels add their rows to.
  void AddRow(QGridLayout* Grid, const char* Caption, QWidget* W, QWidget* Twin = nullptr);
  TCodePair AddPair(QGridLayout* Grid, const char* Caption, const char* CodeBook, const char* Field,
                    const char* Item);
  // The pairs of every level: their load, store, read-only state and twin behaviour.
  void LoadPair(const TCodePair& P);
  void StorePair(const TCodePair& P);
  void PairReadOnly(const TCodePair& P, bool ReadOnly);
  void PairSetCode(const TCodePair& P, std::int64_t Code);
  void WirePair(const TCodePair& P);
  // Whether the action allows editing the item.
  bool Editable(const std::string& Item) { return FAction != matShow && FieldRight(Item); }

  TKorviGrfAppInterface* FApp;
  TMaskActionType FAction = matShow;
  Ref<IGrfObject> FObj;
  std::uint16_t FLevel;
  std::string FlevelName;
  Ref<IKorviGrfDbFile> FDB;
  std::vector<std::uint8_t> FBuf;
  bool FFirst = true;
  std::string FShownValues;  // the controls' values once the mask was shown
  QGridLayout* FMainGrid;  // the main page: levels append their rows
  QVBoxLayout* FTopPanel;  // above the pages: the location panel

private:
  bool OpenTable(bool CanCreate);
  bool ReadRecord(const TGrfIdt& Idt);
  void SetCaption(const char* ActionText);
  void ReleaseBuffer();
};

class TOblMaskDlg : public TMaskDlg {
public:
  TOblMaskDlg(TKorviGrfAppInterface* App, std::uint16_t Level);

  TcrEdit* edtKatastr;
  TcrEdit* edtOblast;
  TcrEdit* cbOblast;
  QToolButton* cbOblastBtn;
  QToolButton* InfoOblastBtn;
  QToolButton* DeleteOblastBtn;

protected:
  void LoadRecord() override;
  bool StoreRecord() override;
  void SetCarry(const TCarryRec& Carry) override;
  void GetCarry(TCarryRec& Carry) override;
  void FormShow() override;
  void RefreshOblast();
  std::int32_t OblastNumber() const;
};

class TUscMaskDlg : public TOblMaskDlg {
public:
  TUscMaskDlg(TKorviGrfAppInterface* App, std::uint16_t Level);

  TcrEdit* edtLap1;
  TcrEdit* edtLap2;
  TcrEdit* edtStreetName;
  TcrEdit* edtStreetNumber;
  TcrEdit* edtIdObjektu;

protected:
  void LoadRecord() override;
  void SetCarry(const TCarryRec& Carry) override;
  void GetCarry(TCarryRec& Carry) override;
};

class TObjMaskDlg : public TUscMaskDlg {
public:
  TObjMaskDlg(TKorviGrfAppInterface* App, std::uint16_t Level);

  TCodePair Spravce, Udrzovatel, Trida, Stav, Zamereni, Porizeni;
  QLabel* lblStav;
  QLabel* lblDatumVzniku;
  TcrDateEdit* dtDatumStav;
  TcrDateEdit* dtDatumVzniku;
  TcrDateEdit* dtDatumKontroly;
  QWidget* pgeProvozni;
  QWidget* pgeUdrzba;
  // The object's operating and capital events, for a level whose objects carry them.
  QToolButton* ProvozniUdalostBtn;
  QToolButton* KapitalovaUdalostBtn;
  void UdalostBtnClick(bool Capital);

protected:
  void LoadRecord() override;
  bool StoreRecord() override;
  void SetCarry(const TCarryRec& Carry) override;
  void FormShow() override;
  void sbtClipClick() override;
  void sbtLoadClipClick() override;
  // The record's field of the date of origin: the planting date of the planted kinds.
  const char* DateOriginField() const;
  // The object's own items a kind's Copy takes (by field) and its Paste gives back; a copied value
  // goes only to a control the user may edit.
  void CopyObjItems(std::map<std::string, double>& Values) const;
  void PasteObjItems(const std::map<std::string, double>& Values);
  void PastePair(const TCodePair& P, double Code);
  static void PasteDate(TcrDateEdit* E, double Date);
  // The value copied for a field; 0 where none was.
  static double CopiedValue(const std::map<std::string, double>& Values, const char* Field);
};

class TBioMaskDlg : public TObjMaskDlg {
public:
  TBioMaskDlg(TKorviGrfAppInterface* App, std::uint16_t Level);

  TCodePair Kontakt;
  TcrEdit* edtDistrict;
  QWidget* pgeKonflikty;
  TcrCodeSet* cdsDefekty;
  TcrCodeSet* cdsRusty;

protected:
  void LoadRecord() override;
  bool StoreRecord() override;
  void SetCarry(const TCarryRec& Carry) override;
  void FormShow() override;
};

// The mask of a level for one call, on the application interface; none for a level whose mask
// is not in the program.
std::unique_ptr<IKorviMaskDlg> KorviMaskDlgForLevel(TKorviGrfAppInterface* App, std::uint16_t Level);

}  // namespace korvi
