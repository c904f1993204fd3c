#pragma once
// The graphic parcels: the parcel layer's list of parcel numbers ("Plot_Lst", browsed through
// "_Plot_Brw" with the cadastral areas' names) in a list browser that shows a parcel's register
// information, finds a parcel by its number and relinks every label to its register id. The
// localisation menu's "Definiční body ..." chooses a parcel there and shows its label in the map.

#include <QAction>

#include <cstdint>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "layers/cadastre/parcels/S_ParFile.h"
#include "objects/T_GrfObject.h"

namespace korvi {

class TLayerPar;

// The columns of "_Plot_Brw" and of "Plot_Lst" itself, in field order.
TWizardFields PlotBrwWizardFields();
TWizardFields PlotLstWizardFields();

// A row of either table as a label record.
tPlotRec PlotRecOfRow(IjivDataSource& Source, const void* Rec);

// What the relinking of the parcel list to the register did.
struct TParLstRelink {
  bool Opened = false;      // both tables opened
  std::string Error;        // why not
  std::uint32_t Read = 0;   // labels read
  std::uint32_t Linked = 0; // labels given a new register id
  std::uint32_t Failed = 0; // labels whose new id could not be written
  bool Interrupted = false;
};
// Gives every label of "Plot_Lst" the id of the register parcel of its number (a land parcel);
// a label whose parcel is not in the register keeps its id.
TParLstRelink RelinkPlotList(const std::string& Database, TProgressMode Mode);

class TfrmBrPar : public TBrowserDlg {
public:
  explicit TfrmBrPar(TLayerPar* Layer, QWidget* Owner = nullptr);
  bool Choose(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards, const std::string& BrowserName,
              const std::string& ConfigName, const std::string& BrowserCaption, void* Rec) {
    return InternalSelect(DataSource, Wizards, BrowserName, ConfigName, BrowserCaption, Rec);
  }
  void InfoBtnClick();
  void sbtFindClick();
  void sbtAktIsknClick();
  QAction* InfoBtn;
  QAction* sbtFind;
  QAction* sbtAktIskn;
  // The relinking wrote new ids: the browse table is to be built again from the list.
  bool Relinked() const { return FRelinked; }

protected:
  void UpdateActions() override;
  void showEvent(QShowEvent* Event) override;

private:
  QAction* Tool(const char* Name, const char* Hint, int Image);
  bool FocusedRow(tPlotRec& Rec);
  TLayerPar* FLayer;
  bool FRelinked = false;
};

// The parcel list in choice mode: true with the chosen parcel's label object ("Datový soubor
// parcel nenalezen!" without the list).
bool ParListBrowser(TLayerPar& Layer, Ref<IGrfObject>& Obj);
// "Vyhledat \ Parcely \ Definiční body ...": the chosen parcel's label shown in the map.
void FindDefPoint(TLayerPar& Layer);
// "Vyhledat \ Parcely \ Hranice parcel ...": the boundary of a register parcel chosen from the
// register's parcels shown in the map.
void FindPlot(TLayerPar& Layer);

}  // namespace korvi
