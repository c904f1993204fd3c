// The program korvi: everything happens in the start-up library and the modules it carries (the
// vector layer and the greenery application on it), so that the tests drive the same code in their own process.
#include <QCoreApplication>

#include "appserver/client/M_Asc.h"
#include "archive/crosstest/D_CrossTest.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/dialogs/R_DocDialogsInstall.h"
#include "economics/F_Company.h"
#include "greenery/Korvi_MapLogin.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/Korvi_SummaryDlg.h"
#include "layers/cadastre/parcels/R_ParInstall.h"
#include "layers/cadastre/parcels/R_ParSummary.h"
#include "layers/cadastre/parcels/S_LayerPar.h"
#include "layers/cadastre/register/Br_Iskn.h"
#include "layers/cadastre/register/Fr_Iskn.h"
#include "layers/cadastre/register/R_CtiOsService.h"
#include "layers/cadastre/register/S_JpvBrwFile.h"
#include "layers/external/reference/S_LayerRef.h"
#include "layers/external/sharing/S_LayerSgf.h"
#include "layers/external/sapfiles/S_LayerSap.h"
#include "layers/external/wms/S_LayerWMS.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "layers/grf/browser/Br_Grf.h"
#include "layers/grf/layer/R_GrfModule.h"
#include "layers/network/Br_Street.h"
#include "layers/network/Dlg_StnSelect.h"
#include "layers/network/I_LayerStnRegister.h"
#include "layers/network/R_NetLocalization.h"
#include "layers/network/S_StreetFile.h"
#include "layers/network/S_LayerStnRegister.h"
#include "layers/network/connect/R_RdnConnect.h"
#include "layers/network/connect/R_StnConnect.h"
#include "layers/network/road/S_LayerRdn.h"
#include "layers/video/S_LayerVid.h"
#include "layers/network/street/S_LayerStn.h"
#include "layers/thematic/area/R_AreaChoices.h"
#include "layers/thematic/area/S_LayerArea.h"
#include "objects/I_ObjServices.h"
#include "layers/thematic/area/S_LayerSec.h"
#include "layers/thematic/mapbase/S_LayerDIG.h"
#include "layers/thematic/points/S_LayerAdr.h"
#include "layers/thematic/mapsheets/S_LayerMSH.h"
#include "layers/thematic/raster/S_LayerRAS.h"
#include "mapview/I_MapViewMgrs.h"
#include "printing/M_Print.h"
#include "selection/Dlg_SelectGraphic.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/MapInterface.h"
#include "documents/reminders/F_UsersInfoChoice.h"
#include "dbaccess/tables/I_CompanyRegister.h"
#include "layers/network/T_StreetNet.h"
#include "layers/thematic/points/S_LayerLgt.h"
#include "selection/Fr_DbUpdateFields.h"
#include "layers/grf/I_NetworkLayers.h"
#include "ui/R_Czech.h"

namespace {
// A numbered area layer of the log-in as the graphic selection's source: its list's choice, the
// name and the area object's contour. None while the application has no such layer.
korvi::TAreaSourceLayer AreaSelectionSource(korvi::TLayerType Kind) {
  using namespace korvi;
  auto layer = [Kind]() -> Ref<TLayerArea> {
    Ref<IMapViewMgrs> mgrs = ViewMgrs();
    Ref<IViewLayerMgr> layers = mgrs ? mgrs->ViewLayers() : nullptr;
    return layers ? QueryInterface<TLayerArea>(layers->GetLayer(Kind)) : nullptr;
  };
  TAreaSourceLayer s;
  if (!layer()) return s;
  s.Select = [layer](std::int32_t& Number) {
    Ref<TLayerArea> l = layer();
    return l && l->Select(Number);
  };
  s.Name = [layer](std::int32_t Number) {
    Ref<TLayerArea> l = layer();
    return l ? l->GetName(Number, "") : std::string();
  };
  s.Contour = [layer](std::int32_t Number) {
    Ref<TLayerArea> l = layer();
    Ref<IGrfObject> o = l ? l->GetAreaObject(Number) : nullptr;
    return o ? o->BasicContour() : TLines{};
  };
  return s;
}

// The bulk update's pickers: users from the accounts, companies from the company register, and
// the numbers of the areas, streets, laps and lighting codes from the log-in's layers, each asked
// for at the moment of the choice (a log-in without the layer leaves its editors disabled).
void InstallDbUpdateChoices() {
  using namespace korvi;
  const auto layerOf = [](TLayerType Kind) -> Ref<ILayerComm> {
    const Ref<ILayerMgr> layers = ObjLayerMgr();
    return layers ? layers->GetLayer(Kind) : nullptr;
  };
  const auto areaOf = [](TWizardDataType Kind) { return LoginAreaLayer(DbUpdateKindLayer(Kind)); };
  const auto stnOf = [layerOf] { return QueryInterface<ILayerStn>(layerOf(ltStn)); };
  const auto lgtOf = [layerOf] { return Ref<TLayerLgt>(dynamic_cast<TLayerLgt*>(layerOf(ltLgt).get())); };
  TDbUpdateFieldSite& c = DbUpdateProgramChoices();
  c.LayerPresent = [layerOf](TLayerType Kind) { return static_cast<bool>(layerOf(Kind)); };
  c.SelectUser = [](std::uint32_t& User) { return TbrwUsersInfo::SelectUser(User); };
  c.CompanyName = [](const std::string& CodeBook, std::uint32_t Company) {
    const Ref<ICompanyRegister> reg = CurrentCompanyRegister();
    return reg ? reg->CompanyName(CodeBook, Company, "??? (%d)") : std::to_string(Company);
  };
  c.SelectCompany = [](const std::string& CodeBook, std::uint32_t& Company, std::string& Name) {
    const Ref<ICompanyRegister> reg = CurrentCompanyRegister();
    if (!reg || !reg->SelectCompany(CodeBook, Company)) return false;
    Name = reg->CompanyName(CodeBook, Company, "??? (%d)");
    return true;
  };
  c.NumberName = [areaOf, stnOf, lgtOf](TWizardDataType Kind, const std::string& Params, std::int32_t Number) {
    if (Number == 0) return std::string();
    std::string name;
    if (Kind == wtStreet || Kind == wtStreetNumber) {
      if (const Ref<ILayerStn> stn = stnOf()) name = stn->StreetName(Number);
    } else if (Kind == wtLgtCodeFile) {
      if (const Ref<TLayerLgt> lgt = lgtOf()) name = lgt->GetCodeText(Params, Number);
    } else if (const Ref<TLayerArea> area = areaOf(Kind)) {
      name = Kind == wtWard ? area->GetWardName(Number, "") : area->GetName(Number, "");
    }
    // A number its layer does not know shows as the number.
    return name.empty() ? std::to_string(Number) : name;
  };
  c.ChooseNumber = [areaOf, lgtOf](TWizardDataType Kind, const std::string& Params, std::int32_t& Number) {
    if (Kind == wtStreet || Kind == wtStreetNumber) {
      const Ref<ILayerStnRegister> stn = StnRegister();
      return stn && stn->SelectStreet(Number);
    }
    if (Kind == wtLgtCodeFile) {
      const Ref<TLayerLgt> lgt = lgtOf();
      return lgt && lgt->SelectCodeNumber(Params, Number);
    }
    const Ref<TLayerArea> area = areaOf(Kind);
    if (!area) return false;
    return Kind == wtWard ? area->SelectWard(Number) : area->Select(Number);
  };
  c.ChooseStreetLap = [](TStreetLap& Lap) {
    const Ref<ILayerStnRegister> stn = StnRegister();
    return stn && stn->SelectStreetLap(Lap);
  };
  c.ChooseRoadLap = [layerOf](TRoadLap& Lap) {
    auto* rdn = dynamic_cast<TLayerRdn*>(layerOf(ltRdn).get());
    return rdn && rdn->SelectRoadLap(Lap);
  };
  c.LapStreet = [stnOf](const TStreetLap& Lap) {
    const Ref<ILayerStn> stn = stnOf();
    return stn ? stn->StreetNumber(Lap) : 0;
  };
  c.NetworkList = [](TWizardDataType Kind) {
    std::vector<std::string> items;
    switch (Kind) {
      case wtStnCommunicationClass: items.assign(CommunicationClassNames.begin(), CommunicationClassNames.end()); break;
      case wtStnFunctionalClass: items.assign(FunctionalClassNames.begin(), FunctionalClassNames.end()); break;
      case wtStnStreetState:
        for (std::size_t i = 0; i < StreetLapStateNames().size(); ++i)
          items.push_back(StreetLapStateName(static_cast<unsigned>(i)));
        break;
      case wtStnCommunicationType:
        if (const Ref<ILayerStnTexts> texts = StnLayerTexts()) items = texts->CommunicationTypeList();
        break;
      case wtRdnRoadClass: items.assign(RoadClassCaptions.begin(), RoadClassCaptions.end()); break;
      case wtRdnJunctionCharacter:
        items.assign(JunctionCharacterCaptions.begin(), JunctionCharacterCaptions.end());
        break;
      default: break;
    }
    return items;
  };
}

// The street network as the graphic selection's source: a street or a street lap chosen in the
// register's lists, its name, and the lines of its laps' drawing. None while the log-in has no
// street network.
korvi::TStreetSourceLayer StreetSelectionSource() {
  using namespace korvi;
  const auto stn = []() -> Ref<ILayerStn> {
    const Ref<ILayerMgr> layers = ObjLayerMgr();
    return layers ? QueryInterface<ILayerStn>(layers->GetLayer(ltStn)) : nullptr;
  };
  TStreetSourceLayer s;
  if (!stn() || !StnRegister()) return s;
  const auto lapLines = [stn](const TStreetLap& Lap) {
    TLines lines;
    if (const Ref<ILayerStn> net = stn()) AddNetObjectLines(net->StreetLapObj(Lap), lines);
    return lines;
  };
  s.SelectStreet = [](std::int32_t& Street) {
    const Ref<ILayerStnRegister> reg = StnRegister();
    return reg && reg->SelectStreet(Street);
  };
  s.StreetName = [stn](std::int32_t Street) {
    const Ref<ILayerStn> net = stn();
    return net ? net->StreetName(Street) : std::string();
  };
  s.StreetElements = [stn, lapLines](std::int32_t Street) {
    TLines lines;
    if (const Ref<ILayerStn> net = stn())
      for (const TStreetLapInfo& l : net->StreetLaps(Street))
        for (TDynCoordFArray& part : lapLines(l.StreetLap)) lines.push_back(std::move(part));
    return lines;
  };
  s.SelectStreetLap = [](TStreetLap& Lap) {
    const Ref<ILayerStnRegister> reg = StnRegister();
    return reg && reg->SelectStreetLap(Lap);
  };
  s.StreetLapName = [stn](const TStreetLap& Lap) {
    const Ref<ILayerStn> net = stn();
    return net ? net->StreetLapName(Lap) : std::string();
  };
  s.StreetLapElements = lapLines;
  return s;
}

// Qt's own dialogs (file, print, input boxes) speak Czech from the moment the application exists.
void LoadQtCzech() { korvi::InstallQtTranslation(); }
}  // namespace
Q_COREAPP_STARTUP_FUNCTION(LoadQtCzech)

int main(int argc, char** argv) {
  korvi::InstallKorviModule();
  korvi::InstallCrossTest();
  // The map-sheet grid's layer, made at log-in when the application record enables "MSH".
  korvi::RegisterMshLayer();
  // The digitised map base's layer, made at log-in when the application record enables "DIG".
  korvi::RegisterDigLayer();
  // The water, green-area, territory-outline, cadastral-area, region, district, municipality and
  // city-district layers, made at log-in when the application record enables "WTR", "GRN",
  // "CNT", "CAD", "REG", "TWS", "VLG" or "DST".
  korvi::RegisterAreaLayers();
  // A new, renamed or deleted area of influence changes the rights per area: they are read anew
  // at once, not at the next log-in.
  korvi::SecHooks().RegisterRightsAnew = korvi::UpdateShellRights;
  // Every list names the wards, city districts, cadastral areas, areas of influence, regions,
  // districts and municipalities of its columns, and the filter wizard chooses them in the
  // layers' lists, while the log-in has the layer.
  korvi::InstallAreaChoices(korvi::LoginAreaLayer);
  // The graphic selection chooses objects by a city district, a cadastral area or an area of
  // influence.
  korvi::GrfGraphicSelectAreasHook() = [](korvi::TGraphicSelectSite& Site) {
    Site.District = AreaSelectionSource(korvi::ltDst);
    Site.Cadaster = AreaSelectionSource(korvi::ltCad);
    Site.Region = AreaSelectionSource(korvi::ltSec);
    Site.Streets = StreetSelectionSource();
  };
  // The address points' and the lighting devices' layers, made at log-in when the application
  // record enables "ADR" or "LGT".
  korvi::RegisterPointLayers();
  // The raster images' layer, made at log-in when the application record enables "RAS".
  korvi::RegisterRasLayer();
  // The WMS layer, made at log-in when the application record enables "WMS".
  korvi::RegisterWmsLayer();
  // The construction actions' layer, made at log-in when the application record enables "DSP".
  korvi::RegisterDspLayer();
  // The reference drawings' layer, made at log-in when the application record enables "REF".
  korvi::RegisterRefLayer();
  // The shared graphic files' layer, made at log-in when the application record enables "SGF".
  korvi::RegisterSgfLayer();
  // The shared application files' layer, made at log-in when the application record enables "SAP".
  korvi::RegisterSapLayer();
  // The street network's layer with its register, made at log-in when the application record
  // enables "STN"; a found lap or crossing is shown on the map as the object lists show theirs.
  korvi::RegisterStnLayer();
  // Its connection mode with its toolbar, registered as the layer reads its settings.
  korvi::RegisterStnConnect();
  // The road network's layer, made at log-in when the application record enables "RDN".
  korvi::RegisterRdnLayer();
  // Its connection mode with its toolbar, registered as the layer reads its settings.
  korvi::RegisterRdnConnect();
  // The video passport's layer, made at log-in when the application record enables "VID".
  korvi::RegisterVidLayer();
  // The cadastral parcels' layer, made at log-in when the application record enables "PAR"; a
  // found parcel is shown on the map as the object lists show theirs, and the vector layer's
  // selection by the selected parcels opens while the layer is active.
  korvi::InstallParLayer();
  // The greenery summary's area cards and parcel summaries list the parcels of that layer with
  // their owners from the register.
  korvi::TSummaryDlg::Env().Parcels = korvi::ProgramParSummaryParcels;
  // Its parcel page's territories are the city districts, cadastral areas and areas of influence
  // of the log-in's area layers.
  {
    const korvi::TAreaTerritories territories = korvi::AreaTerritories(korvi::LoginAreaLayer);
    korvi::TSummaryEnv& summary = korvi::TSummaryDlg::Env();
    summary.HasTerritoryLayer = territories.Has;
    summary.ChooseTerritory = territories.Choose;
    summary.TerritoryName = territories.Name;
    summary.TerritoryObject = territories.Object;
  }
  // The register's lists show a parcel on the map through its area object of the parcel layer,
  // cut the owners' texts to the layer's setting, and date their working tables by the server.
  korvi::IsknBrowserHooks().LocalizePlot = [](std::uint32_t IdEnt) {
    const korvi::Ref<korvi::ILayerMgr> layers = korvi::ObjLayerMgr();
    auto* par = layers ? dynamic_cast<korvi::TLayerPar*>(layers->GetLayer(korvi::ltPar).get()) : nullptr;
    const korvi::Ref<korvi::IGrfObject> obj = par ? par->GetPlotObject(static_cast<std::int32_t>(IdEnt)) : nullptr;
    if (obj && korvi::GrfBrwHooks().Localize) korvi::GrfBrwHooks().Localize(obj);
  };
  korvi::IsknBrowserHooks().OwnerLen = []() -> std::uint16_t {
    const korvi::Ref<korvi::ILayerMgr> layers = korvi::ObjLayerMgr();
    auto* par = layers ? dynamic_cast<korvi::TLayerPar*>(layers->GetLayer(korvi::ltPar).get()) : nullptr;
    return par && par->Cfg() ? par->Cfg()->OwnerLen() : 500;
  };
  // A parcel's register information opens from the register's lists in the dialog of its
  // extract, whose web link follows the parcel layer's address template.
  korvi::IsknBrowserHooks().ShowParInfo = [](const std::string& Id) { korvi::TfrmIskn::ExecuteId(Id, false, true); };
  korvi::IsknInfoHooks().InfoParURL = []() -> std::string {
    const korvi::Ref<korvi::ILayerMgr> layers = korvi::ObjLayerMgr();
    auto* par = layers ? dynamic_cast<korvi::TLayerPar*>(layers->GetLayer(korvi::ltPar).get()) : nullptr;
    return par && par->Cfg() ? par->Cfg()->InfoParURL() : std::string();
  };
  // Anonymised owners are asked of the cadastre office's service with the account stored on the
  // server; a failure leaves them anonymised and is logged (never the request itself).
  korvi::IsknInfoHooks().GetOSDetail = [](const korvi::tLongIDs& Ids) {
    std::vector<korvi::tOpSub> answers;
    std::string message;
    if (!korvi::CtiOsAskStored(Ids, answers, message)) korvi::WriteLog(korvi::mtWrn, "CtiOS: " + message);
    return answers;
  };
  korvi::JpvTableTimeHook() = [](const std::string& Database, const std::string& Table) -> korvi::TDateTime {
    auto* asc = dynamic_cast<korvi::TAsc*>(korvi::TablesASC().get());
    return asc ? asc->GetTableTime(Database, Table) : 0;
  };
  // The register's links to the drawing are trusted while they carry the drawing's change time.
  korvi::IsknBrowserHooks().PlotPileTime = []() -> korvi::TDateTime {
    const korvi::Ref<korvi::ILayerMgr> layers = korvi::ObjLayerMgr();
    auto* par = layers ? dynamic_cast<korvi::TLayerPar*>(layers->GetLayer(korvi::ltPar).get()) : nullptr;
    auto* asc = dynamic_cast<korvi::TAsc*>(korvi::TablesASC().get());
    return par && asc && par->FetchExistsPileFile() ? asc->GetTableTime(par->DatabaseName(), "Plot_Pile") : 0;
  };
  korvi::StnLocalizeHook() = [](const korvi::Ref<korvi::IGrfObject>& Obj) {
    if (korvi::GrfBrwHooks().Localize) korvi::GrfBrwHooks().Localize(Obj);
  };
  // Selecting objects by streets, laps and crossings works on the vector layer's selection.
  korvi::StnSelectSiteHook() = [] { return korvi::GrfSelectionSite(); };
  // The company editor's street button chooses in the street network's street list while the
  // register and its street table are there.
  korvi::CompanyPickers().Street.Available = [] {
    const korvi::Ref<korvi::ILayerStnRegister> stn = korvi::StnRegister();
    return stn && stn->StreetFile(false);
  };
  korvi::CompanyPickers().Street.Pick = [](std::string& Name) {
    korvi::TStreetRec street;
    if (!korvi::TStreetDlg::Select(street)) return false;
    Name = street.Name;
    return true;
  };
  // Its municipality and part of municipality choose in the list of the municipalities' and the
  // cadastral areas' layer while the layer has its attribute table.
  const auto areaPicker = [](korvi::TLayerType Kind) {
    const auto layer = [Kind]() -> korvi::Ref<korvi::TLayerArea> {
      const korvi::Ref<korvi::ILayerMgr> layers = korvi::ObjLayerMgr();
      const korvi::Ref<korvi::ILayerComm> l = layers ? layers->GetLayer(Kind) : nullptr;
      return korvi::Ref<korvi::TLayerArea>(dynamic_cast<korvi::TLayerArea*>(l.get()));
    };
    korvi::TCompanyPicker p;
    p.Available = [layer] {
      const korvi::Ref<korvi::TLayerArea> l = layer();
      return l && l->ExistsDataFile();
    };
    p.Pick = [layer](std::string& Name) {
      const korvi::Ref<korvi::TLayerArea> l = layer();
      std::int32_t number = 0;
      if (!l || !l->Select(number) || number == 0) return false;
      Name = l->GetName(number, Name);
      return true;
    };
    return p;
  };
  korvi::CompanyPickers().Village = areaPicker(korvi::ltVlg);
  korvi::CompanyPickers().District = areaPicker(korvi::ltCad);
  // The bulk update of records chooses users, companies and the layers' numbers.
  InstallDbUpdateChoices();
  // The document stores: the folder question of the conversion of old stores.
  korvi::InstallDocumentDialogs();
  // The print manager: the lists' report menus reach its report host, and the registry holds it
  // as "Print" from the first log-in on (the registry exists by then).
  const korvi::Ref<korvi::TPrintMgr> print = korvi::MakeRef<korvi::TPrintMgr>();
  korvi::InstallPrinting(print);
  korvi::MapLoginClass = [login = korvi::MapLoginClass, print] {
    if (auto reg = korvi::MapRegistry(); reg && !reg->Get(korvi::msPrint)) reg->Set(korvi::msPrint, print);
    return login();
  };
  return korvi::KorviMain(argc, argv);
}
