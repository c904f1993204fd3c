#pragma once
// The lists of the road network: TRoadBrw ("Seznam silnic"), TRoadLapBrw ("Seznam úseků silniční
// sítě") and TJunctionBrw ("Uzly silniční sítě"), each for browsing or for choosing one record,
// with the commands that show and edit the focused record and its documents by the user's
// rights (and application module 3 for documents, 29 for editing).

#include <QAction>

#include <cstdint>
#include <string>
#include <vector>

#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "layers/network/R_RoadLap.h"

namespace korvi {

class TLayerRdn;

// A record buffer of a data source that gives its texts and streams back when it goes.
struct TRdnRecord {
  explicit TRdnRecord(const Ref<IjivDataSource>& Source);
  ~TRdnRecord();
  TRdnRecord(const TRdnRecord&) = delete;
  TRdnRecord& operator=(const TRdnRecord&) = delete;
  void* Data() { return FData.data(); }
  Ref<IjivDataSource> FSource;
  std::vector<std::uint8_t> FData;
};

extern const TWizardFields RoadColumns;
extern const TWizardFields RoadLapColumns;
extern const TWizardFields JunctionColumns;

// What the three share: the commands on the focused record and the double click.
class TRdnBrowser : public TBrowserDlg {
public:
  // The rights' last parts of the record kind ("Road", "RoadLap", "Junction").
  TRdnBrowser(const char* Name, const char* Kind, TLayerRdn* Layer, QWidget* Owner = nullptr);
  // Closes the table it opened.
  ~TRdnBrowser() override;

  void ShowBtnClick();
  void EditBtnClick();
  void DocumentsShowBtnClick();
  void DocumentsEditBtnClick();
  QAction* ShowBtn() const { return FShowBtn; }
  QAction* EditBtn() const { return FEditBtn; }
  QAction* DocumentsShowBtn() const { return FDocumentsShowBtn; }
  QAction* DocumentsEditBtn() const { return FDocumentsEditBtn; }
  // The index of the last column named "Documents" (-1 without one), found when the list shows.
  int DocumentsColumn() const { return FDocumentsColumn; }
  bool Selecting() const { return FSelectMode; }

protected:
  // The record dialog of the focused record's key.
  virtual void EditRecord(const void* Rec, bool Edit) = 0;
  // The identity its documents are linked to.
  virtual TGrfIdt RecordIdt(const void* Rec) = 0;
  void UpdateActions() override;
  void showEvent(QShowEvent* Event) override;
  // The focused row's record; false without one.
  bool Focused(TRdnRecord& Rec);
  std::string Text(const void* Rec, const char* Field);
  std::int32_t Int(const void* Rec, const char* Field);

  TLayerRdn* FLayer;
  Ref<IjivFile> FFile;

private:
  std::string FKind;
  int FDocumentsColumn = -1;
  QAction *FShowBtn, *FEditBtn, *FDocumentsShowBtn, *FDocumentsEditBtn;
};

class TRoadBrw : public TRdnBrowser {
public:
  explicit TRoadBrw(TLayerRdn* Layer, QWidget* Owner = nullptr) : TRdnBrowser("RoadBrw", "Road", Layer, Owner) {}
  static void Execute(TLayerRdn* Layer);
  static bool Select(TLayerRdn* Layer, std::string& RoadNumber);
  // Opens the table in the road network's database; false (an error box) when it does not open.
  bool Prepare();
  using TBrowserDlg::InternalExecute;
  using TBrowserDlg::InternalSelect;

protected:
  void EditRecord(const void* Rec, bool Edit) override;
  TGrfIdt RecordIdt(const void* Rec) override;
};

class TRoadLapBrw : public TRdnBrowser {
public:
  explicit TRoadLapBrw(TLayerRdn* Layer, QWidget* Owner = nullptr)
      : TRdnBrowser("RoadLapBrw", "RoadLap", Layer, Owner) {}
  static void Execute(TLayerRdn* Layer);
  static bool Select(TLayerRdn* Layer, TRoadLap& RoadLap);
  bool Prepare();
  using TBrowserDlg::InternalExecute;
  using TBrowserDlg::InternalSelect;

protected:
  void EditRecord(const void* Rec, bool Edit) override;
  TGrfIdt RecordIdt(const void* Rec) override;
};

class TJunctionBrw : public TRdnBrowser {
public:
  explicit TJunctionBrw(TLayerRdn* Layer, QWidget* Owner = nullptr)
      : TRdnBrowser("JunctionBrw", "Junction", Layer, Owner) {}
  static void Execute(TLayerRdn* Layer);
  static bool Select(TLayerRdn* Layer, std::int32_t& JunctionNumber);
  bool Prepare();
  using TBrowserDlg::InternalExecute;
  using TBrowserDlg::InternalSelect;

protected:
  void EditRecord(const void* Rec, bool Edit) override;
  TGrfIdt RecordIdt(const void* Rec) override;
};

}  // namespace korvi
