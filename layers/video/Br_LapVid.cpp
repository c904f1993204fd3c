#include "layers/video/Br_LapVid.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPushButton>
#include <QToolBar>

#include <filesystem>
#include <fstream>

#include "base/I_SysAdmin.h"
#include "base/R_Files.h"
#include "base/R_StreamBytes.h"
#include "dbaccess/JIV_DataSet.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/video/Ed_VidExportCal.h"
#include "layers/video/Ed_VidLap.h"
#include "layers/video/R_VidNet.h"
#include "layers/video/S_LayerVid.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

QString LvQ(const std::string& S) { return QString::fromUtf8(S.c_str()); }

struct TLvWaitCursor {
  TLvWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TLvWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A record buffer of a data source that gives its texts back when it goes.
struct TLvRecord {
  explicit TLvRecord(const Ref<IjivDataSource>& Source) : FSource(Source) {
    if (!FSource) return;
    FData.assign(std::size_t(FSource->GetRecordSize()), 0);
    FSource->RecordNull(FData.data());
  }
  ~TLvRecord() {
    if (FSource) FSource->RecordNullDynFields(FData.data());
  }
  TLvRecord(const TLvRecord&) = delete;
  TLvRecord& operator=(const TLvRecord&) = delete;
  void* Data() { return FData.data(); }
  Ref<IjivDataSource> FSource;
  std::vector<std::uint8_t> FData;
};

std::string LvFileNamePart(const std::string& Path) { return std::filesystem::path(Path).filename().string(); }

// Whether a file lies directly in the application's temporary folder (without regard to case).
bool InTempDir(const std::string& Path) {
  auto folder = [](const std::filesystem::path& P) {
    std::string s = P.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  return SameText(folder(std::filesystem::path(Path).parent_path()), folder(GetAppTempDir()));
}

// The box layout below Root that holds Widget directly.
QBoxLayout* LayoutOf(QLayout* Root, QWidget* Widget) {
  if (!Root) return nullptr;
  if (auto* box = qobject_cast<QBoxLayout*>(Root); box && box->indexOf(Widget) >= 0) return box;
  for (int i = 0; i < Root->count(); ++i)
    if (QBoxLayout* found = LayoutOf(Root->itemAt(i)->layout(), Widget)) return found;
  return nullptr;
}

Ref<IjivSession> DefaultSession() {
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
}

// The list of rows whose laps are gone, confirmed with "Smazat úseky".
class TbrwDelVid : public TBrowserDlg {
public:
  explicit TbrwDelVid(QWidget* Owner) : TBrowserDlg(Owner) {
    setObjectName("brwDelVid");
    Toolbar()->addSeparator();
    tbxShow = Toolbar()->addAction(LvQ("Ukázat"));
    tbxShow->setObjectName("tbxShow");
    tbxShow->setToolTip(LvQ("Ukázat záznam"));
    connect(tbxShow, &QAction::triggered, this, [this] { ShowClick(); });
    // A double click shows the row instead of confirming.
    disconnect(Grid(), &QAbstractItemView::doubleClicked, this, nullptr);
    connect(Grid(), &QAbstractItemView::doubleClicked, this, [this] { ShowClick(); });
  }
  bool Run(const Ref<IjivDataSource>& Source) {
    OkButton()->setText(LvQ("Smazat úseky"));
    TLvRecord buf(Source);
    return InternalSelect(Source, VidFileWizards, "DelVidBrw", "", "Seznam nenalezených úseků videopasportu",
                          buf.Data());
  }
  // Confirming means all rows listed: the focused one does not matter.
  bool AcceptSelected() override { return true; }
  void ShowClick() {
    const void* data = nullptr;
    if (Grid()->IsSelected() && Grid()->GetSelectedPointer(data) && data) {
      tVidFileRec rec = VidFileRecOf(data);
      TfrmVidLap::Execute(&rec);
    }
    Grid()->setFocus();
  }
  QAction* tbxShow;
};

}  // namespace

std::string VidDirsToText(tVideoDirects Dirs) { return std::to_string(Dirs.Bits & 3u); }

std::string VidUpdateLapDirs(IVidFile& Vid, IVidObjFile& Obj, const tVidFileRec& Rec) {
  if (Rec.LayerType != ltStn && Rec.LayerType != ltRdn) return {};
  const TStreetLap key = Rec.LayerType == ltRdn ? TStreetLap{Rec.RoadLap.Junction1, Rec.RoadLap.Junction2}
                                                : Rec.StreetLap;
  const tVideoDirects dirs = Vid.GetLapDir(key, Rec.LayerType);
  if (!dirs.Empty()) {
    const Ref<IGrfObject> obj = QueryInterface<IGrfObject>(Obj.ObjectRead(Rec.Idt));
    if (!obj) return "Grafický objekt úseku nenalezen !";
    obj->SetAppData(VideoDirectData, VidDirsToText(dirs));
    return Obj.ObjectReplace(obj, true) ? std::string() : "Chyba aktualizace grafického záznamu !";
  }
  return Obj.ObjectDelete(Rec.Idt) ? std::string() : "Chyba mazání grafického záznamu !";
}

TfrmBrLapVid::TfrmBrLapVid(TLayerVid* Layer, QWidget* Owner) : TBrowserDlg(Owner), FLayer(Layer) {
  setObjectName("frmBrLapVid");
  setMinimumSize(664, 300);
  // Captioned buttons: the shared image list has no pictures of these commands.
  const auto tool = [this](const char* Name, const char* Caption, const char* Hint) {
    QAction* a = Toolbar()->addAction(LvQ(Caption));
    a->setObjectName(Name);
    a->setToolTip(LvQ(Hint));
    a->setStatusTip(LvQ(Hint));
    return a;
  };
  sbtShow = tool("sbtShow", "Ukázat", "Ukázat záznam");
  sbtAdd = tool("sbtAdd", "Přidat", "Přidat záznam");
  sbtEdit = tool("sbtEdit", "Editovat", "Editovat záznam");
  sbtDel = tool("sbtDel", "Smazat", "Smazat záznam");
  sbtExportCal = tool("sbtExportCal", "Export kalibrace", "Dávkový export kalibrace");
  tbxCheck = tool("tbxCheck", "Test existence", "Test existence úseků");
  TBXView = tool("TBXView", "V mapě", "Vyhledání v mapě");
  connect(sbtShow, &QAction::triggered, this, [this] { ShowClick(); });
  connect(sbtAdd, &QAction::triggered, this, [this] { AddClick(); });
  connect(sbtEdit, &QAction::triggered, this, [this] { EditClick(); });
  connect(sbtDel, &QAction::triggered, this, [this] { DelClick(); });
  connect(sbtExportCal, &QAction::triggered, this, [this] { ExportCalClick(); });
  connect(tbxCheck, &QAction::triggered, this, [this] { CheckClick(); });
  connect(TBXView, &QAction::triggered, this, [this] { ViewClick(); });
  sbtAll = new QPushButton(LvQ("Vše"), this);
  sbtAll->setObjectName("sbtAll");
  sbtAll->setToolTip(LvQ("Zobrazení všech úseků seznamu"));
  sbtAll->setAutoDefault(false);
  connect(sbtAll, &QPushButton::clicked, this, [this] { AllClick(); });
  // Into the button bar, before "OK".
  if (QBoxLayout* box = LayoutOf(layout(), OkButton())) box->insertWidget(box->indexOf(OkButton()), sbtAll);
  // Browsing, a double click edits the row when that is allowed, else shows it.
  disconnect(Grid(), &QAbstractItemView::doubleClicked, this, nullptr);
  connect(Grid(), &QAbstractItemView::doubleClicked, this, [this] {
    if (FSelectMode)
      OkBtnClick();
    else if (sbtEdit->isEnabled())
      EditClick();
    else
      ShowClick();
  });
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdateActions(); };
}

TfrmBrLapVid::~TfrmBrLapVid() { Grid()->Deactivate(); }

bool TfrmBrLapVid::HasBrwRight(const char* Key) { return HasRight(Key); }

std::string TfrmBrLapVid::TableName() { return FDataSource ? FDataSource->GetName() : std::string(); }

Ref<IVidFile> TfrmBrLapVid::OpenVid(std::string& Error) {
  TJivError error;
  const Ref<IVidFile> vid =
      FLayer ? TVidFile::Open(DefaultSession(), FLayer->DatabaseName(), TableName(), "", error, false) : nullptr;
  if (!vid) Error = JivErrorText(error);
  return vid;
}

Ref<IVidObjFile> TfrmBrLapVid::OpenObj(std::string& Error) {
  TJivError error;
  const Ref<IVidObjFile> obj =
      FLayer ? TVidObjFile::Open(FLayer->DatabaseName(), FLayer->Cfg()->ActVidMgrName() + VidObjSuffix, false, error,
                                 false)
             : nullptr;
  if (!obj) Error = JivErrorText(error);
  return obj;
}

bool TfrmBrLapVid::FocusedRec(tVidFileRec& Rec) {
  const void* data = nullptr;
  if (!FDataSource || !Grid()->IsSelected() || !Grid()->GetSelectedPointer(data) || !data) return false;
  Rec = VidFileRecOf(data);
  return Rec.ID != 0;
}

void TfrmBrLapVid::UpdateActions() {
  TBrowserDlg::UpdateActions();
  tVidFileRec rec;
  const bool focused = FocusedRec(rec);
  const bool browse = !FSelectMode;
  for (QAction* a : {sbtAdd, sbtEdit, sbtDel, sbtExportCal, tbxCheck, TBXView}) a->setVisible(browse);
  sbtAll->setVisible(FSelectMode);
  sbtShow->setEnabled(focused);
  sbtAll->setEnabled(focused);
  sbtAdd->setEnabled(browse && HasBrwRight("Tools\\Vid\\Brw\\Add"));
  sbtEdit->setEnabled(browse && focused && HasBrwRight("Tools\\Vid\\Brw\\Edit"));
  sbtDel->setEnabled(browse && focused && HasBrwRight("Tools\\Vid\\Brw\\Del"));
  sbtExportCal->setEnabled(browse && focused);
  tbxCheck->setEnabled(browse && focused);
  TBXView->setEnabled(browse && focused && FAllowView);
}

void TfrmBrLapVid::Reread(const tVidFileRec* Focus) {
  if (!FDataSource) return;
  bool done = false;
  if (Focus && Focus->ID != 0) {
    try {
      if (FDataSource->SeekF({TjivValue(static_cast<std::int64_t>(Focus->ID))}, true)) {
        TLvRecord buf(FDataSource);
        if (FDataSource->RecordRead(buf.Data(), false)) {
          Grid()->RereadFromRecord(buf.Data());
          done = true;
        }
      }
    } catch (...) {
      done = false;
    }
  }
  if (!done) Grid()->RereadRecords();
  UpdateActions();
  RestartRecordCounter();
}

void TfrmBrLapVid::ShowClick() {
  tVidFileRec focused;
  if (!FocusedRec(focused)) return;
  std::string error;
  const Ref<IVidFile> vid = OpenVid(error);
  if (!vid) {
    ShowError("Chyba otevření tabulky: " + TableName() + " !");
    return;
  }
  tVidFileRec rec;
  bool found = false;
  {
    TLvWaitCursor wait;
    found = vid->RecordFind(focused.ID, rec, true);
  }
  vid->Close();
  if (found) ViewRecord(rec);
  Grid()->setFocus();
}

bool TfrmBrLapVid::AttachFilm(tVidFileRec& Rec, const std::string& Path) {
  if (Rec.SavedVideo == svFileBlob) {
    Rec.VideoFile = MakeRef<TFileLinkStream>(Path);
  } else if (Rec.SavedVideo == svBlob) {
    std::ifstream in(Path, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    Rec.VideoFile = BytesToStream(bytes);
  }
  return true;
}

void TfrmBrLapVid::AddClick() {
  if (FSelectMode || !sbtAdd->isEnabled() || !FLayer) return;
  tVidFileRec rec;
  rec.LayerType = ltStn;
  rec.SavedVideo = svRefer;
  rec.Idt.Kind = 2;
  rec.History.CreationTime = Now();
  if (const Ref<ISysAdminMgr> sys = TablesSysAdmin()) rec.History.CreationUser = sys->ActiveUser();
  if (!EditRecord(rec, dmNEW)) return Grid()->setFocus();
  QApplication::processEvents();
  std::string error;
  const Ref<IVidFile> vid = OpenVid(error);
  if (!vid) {
    ShowOpenError("Soubor správce videa", TableName(), error);
    return Grid()->setFocus();
  }
  if (rec.SavedVideo != svRefer) {
    const std::string path = rec.ReferVideo;
    if (!AttachFilm(rec, path)) {
      ShowError("Chyba zápisu záznamu !");
      return Grid()->setFocus();
    }
    rec.ReferVideo = LvFileNamePart(path);
  }
  const Ref<IVidObjFile> obj = OpenObj(error);
  if (!obj) {
    ShowOpenError("Grafický soubor správce videa", FLayer->Cfg()->ActVidMgrName() + VidObjSuffix, error);
    return Grid()->setFocus();
  }
  const TStreetLap key = rec.LayerType == ltRdn ? TStreetLap{rec.RoadLap.Junction1, rec.RoadLap.Junction2}
                                                : rec.StreetLap;
  const TGrfIdt existing = vid->GetLapIdt(key, rec.LayerType);
  Ref<IGrfObject> lapObj;
  const bool created = existing.IsNull();
  if (created) {
    const Ref<IGrfObject> line = VidLapLineObj(rec);
    if (!line) {
      ShowError("K úseku nebyl nalezen gr.objekt !");
      return Grid()->setFocus();
    }
    lapObj = line;
    rec.Idt.Level = 1;
    rec.Idt.Specif = 0;
    rec.Idt.Number = obj->FreeIdtNumber(rec.Idt);
    lapObj->SetIdt(rec.Idt);
    if (rec.LayerType == ltRdn) {
      lapObj->SetStore1(-rec.RoadLap.Junction1);
      lapObj->SetStore2(-rec.RoadLap.Junction2);
    } else {
      lapObj->SetStore1(rec.StreetLap.Crossing1);
      lapObj->SetStore2(rec.StreetLap.Crossing2);
    }
    lapObj->SetAppData(VideoDirectData, VidDirsToText(tVideoDirects::Of(rec.VideoDirect)));
  } else {
    lapObj = QueryInterface<IGrfObject>(obj->ObjectRead(existing));
    if (!lapObj) {
      ShowError("Chyba zápisu gr.objektu !");
      return Grid()->setFocus();
    }
    tVideoDirects dirs = VidDirectsOfText(lapObj->GetAppData(VideoDirectData));
    dirs.Include(rec.VideoDirect);
    lapObj->SetAppData(VideoDirectData, VidDirsToText(dirs));
    rec.Idt = existing;
  }
  if (!obj->ObjectWrite(lapObj, true)) {
    ShowError("Chyba zápisu gr.objektu !");
    return Grid()->setFocus();
  }
  rec.LapLength = lapObj->LineLength();
  const bool written =
      rec.LayerType == ltRdn
          ? vid->RecordWrite(rec.RoadLap, rec.VideoDirect, rec.LaneNumber, rec.ProvideDate, rec, true)
          : vid->RecordWrite(rec.StreetLap, rec.VideoDirect, rec.LaneNumber, rec.ProvideDate, rec, true);
  if (written) {
    tVidFileRec stored;
    const bool found = rec.LayerType == ltRdn
                           ? vid->RecordFind(rec.RoadLap, rec.VideoDirect, rec.LaneNumber, rec.ProvideDate, stored, false)
                           : vid->RecordFind(rec.StreetLap, rec.VideoDirect, rec.LaneNumber, rec.ProvideDate, stored,
                                             false);
    vid->Close();
    Reread(found ? &stored : nullptr);
  } else {
    vid->Close();
    ShowError("Chyba zápisu záznamu úseku !");
    // A lap object made for this row goes with it; one that was there keeps its new direction
    // text only while a row of that direction exists.
    if (created) obj->ObjectDelete(rec.Idt);
  }
  rec.VideoFile = nullptr;
  Grid()->setFocus();
}

void TfrmBrLapVid::EditClick() {
  tVidFileRec focused;
  if (FSelectMode || !sbtEdit->isEnabled() || !FocusedRec(focused) || !FLayer) return;
  std::string error;
  Ref<IVidFile> vid;
  tVidFileRec rec;
  {
    TLvWaitCursor wait;
    vid = OpenVid(error);
    if (vid && !vid->RecordFind(focused.ID, rec, true)) {
      vid->Close();
      vid = nullptr;
    }
  }
  if (!vid) {
    ShowOpenError("Soubor správce videa", TableName(), error);
    return Grid()->setFocus();
  }
  const tVidFileRec former = rec;
  if (!EditRecord(rec, dmEDIT)) {
    vid->Close();
    return Grid()->setFocus();
  }
  QApplication::processEvents();
  const bool unchanged =
      rec.SavedVideo == svRefer || (rec.SavedVideo == former.SavedVideo && SameText(rec.ReferVideo, former.ReferVideo));
  bool written = false;
  if (unchanged) {
    // A stored film stays as it was read; a reference keeps no film.
    rec.VideoFile = rec.SavedVideo == svRefer ? nullptr : former.VideoFile;
    rec.Calibration = former.Calibration;
    written = vid->RecordWrite(rec.ID, rec, true);
  } else {
    tVidFileRec again;
    if (vid->RecordFind(rec.ID, again, true)) {
      again.SavedVideo = rec.SavedVideo;
      again.ReferVideo = LvFileNamePart(rec.ReferVideo);
      again.LaneNumber = rec.LaneNumber;
      again.VideoDirect = rec.VideoDirect;
      again.ProvideDate = rec.ProvideDate;
      again.History = rec.History;
      if (AttachFilm(again, rec.ReferVideo)) {
        written = vid->RecordWrite(again.ID, again, true);
        // The copy the record dialog made of a file-link film is not needed once stored.
        if (written && again.SavedVideo == svBlob && InTempDir(rec.ReferVideo)) {
          std::error_code ec;
          std::filesystem::remove(rec.ReferVideo, ec);
        }
      }
      again.VideoFile = nullptr;
    }
  }
  if (!written) {
    vid->Close();
    ShowError("Chyba uložení záznamu !");
    return Grid()->setFocus();
  }
  if (rec.VideoDirect != former.VideoDirect) {
    const Ref<IVidObjFile> obj = OpenObj(error);
    if (!obj) {
      ShowOpenError("Grafický soubor správce videa", FLayer->Cfg()->ActVidMgrName() + VidObjSuffix, error);
    } else {
      const std::string problem = VidUpdateLapDirs(*vid, *obj, rec);
      if (!problem.empty()) ShowError(problem);
    }
  }
  vid->Close();
  rec.VideoFile = nullptr;
  rec.Calibration = nullptr;
  Reread(&rec);
  Grid()->setFocus();
}

void TfrmBrLapVid::DelClick() {
  tVidFileRec rec;
  if (FSelectMode || !sbtDel->isEnabled() || !FocusedRec(rec) || !FLayer) return;
  if (!Ask("Smazat záznam úseku s videem ?")) return Grid()->setFocus();
  std::string error;
  const Ref<IVidFile> vid = OpenVid(error);
  if (!vid) {
    ShowOpenError("Soubor správce videa", TableName(), error);
    return Grid()->setFocus();
  }
  if (!vid->RecordDelete(rec.ID)) {
    vid->Close();
    ShowOpenError("Soubor správce videa", TableName(), JivErrorText(vid->FetchLastError()));
    return Grid()->setFocus();
  }
  const Ref<IVidObjFile> obj = OpenObj(error);
  if (!obj) {
    ShowOpenError("Grafický soubor správce videa", FLayer->Cfg()->ActVidMgrName() + VidObjSuffix, error);
  } else {
    const std::string problem = VidUpdateLapDirs(*vid, *obj, rec);
    if (!problem.empty()) ShowError(problem);
  }
  vid->Close();
  Reread(nullptr);
  Grid()->setFocus();
}

void TfrmBrLapVid::ViewClick() {
  tVidFileRec rec;
  if (FSelectMode || !TBXView->isEnabled() || !FocusedRec(rec) || !FLayer) return;
  std::string error;
  const Ref<IVidObjFile> obj = OpenObj(error);
  if (!obj) {
    ShowOpenError("Grafický soubor správce videa", FLayer->Cfg()->ActVidMgrName() + VidObjSuffix, error);
    return;
  }
  if (obj->ObjectExists(rec.Idt)) {
    FIdt = rec.Idt;
    SetModalResult(mrOk);
  } else {
    ShowError("Grafický objekt videa nebyl nalezen !");
  }
}

void TfrmBrLapVid::AllClick() {
  if (!FSelectMode || !sbtAll->isEnabled()) return;
  FAllLaps = true;
  OkBtnClick();
}

void TfrmBrLapVid::CheckClick() {
  if (FSelectMode || !FLayer || !FDataSource) return;
  const Ref<IjivSession> session = DefaultSession();
  Ref<IjivDatabase> db;
  Ref<IjivTable> tmp;
  try {
    db = session ? session->DatabaseOpen(FLayer->DatabaseName()) : nullptr;
    if (db)
      tmp = db->TableOpen(db->GetUniqueTableName("<_DELMGR", ">"), "", VidFileFields, VidFileIndices,
                          EmptyJivTableInfo, TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary}, nullptr,
                          nullptr);
  } catch (...) {
    tmp = nullptr;
  }
  if (!tmp) return ShowError("Chyba založení dočasného spouboru !");
  const Ref<IjivDataSource> source = FDataSource;
  ProgressStart(pmProgress, source->GetRecordCount(), "Průběh kontroly úseků", "Chcete skutečně přerušit průběh?");
  try {
    source->First();
    for (;;) {
      TLvRecord buf(source);
      if (!source->RecordRead(buf.Data(), false)) break;
      const tVidFileRec rec = VidFileRecOf(buf.Data());
      // A network whose layer the map lacks cannot say that a lap is gone: its rows stay.
      const bool known = rec.LayerType == ltStn ? VidStreetNetThere() : rec.LayerType == ltRdn && VidRoadNetThere();
      if (known && !VidLapExists(rec)) tmp->RecordAdd(buf.Data());
      ProgressIncrement();
      if (!source->Next() || ProgressInterrupted()) break;
    }
  } catch (...) {
  }
  ProgressDone();
  if (tmp->GetRecordCount() == 0) {
    tmp->Close();
    Reread(nullptr);
    return ShowInfo("Neexistující úseky videopasportu nebyly nalezeny.");
  }
  if (!ConfirmMissing(tmp)) {
    tmp->Close();
    return Grid()->setFocus();
  }
  QApplication::processEvents();
  TJivError error;
  const std::string manager = FLayer->Cfg()->ActVidMgrName();
  const Ref<IVidFile> vid = TVidFile::Open(session, FLayer->DatabaseName(), manager, "", error, false);
  if (!vid) {
    tmp->Close();
    return ShowOpenError("Úseky s videopasportem", manager, JivErrorText(error));
  }
  std::string objError;
  const Ref<IVidObjFile> obj = OpenObj(objError);
  if (!obj) {
    vid->Close();
    tmp->Close();
    return ShowOpenError("Grafický soubor správce videa", manager + VidObjSuffix, objError);
  }
  const bool files = Ask("Se záznamy úseků odstranit i odkazované videosoubory ?");
  ProgressStart(pmProgress, tmp->GetRecordCount(), "Průběh mazání nenalezených úseků",
                "Chcete skutečně přerušit průběh?");
  try {
    tmp->First();
    tVidFileRec rec;
    while (VidDataSourceRead(tmp, rec)) {
      if (vid->RecordDelete(rec.ID)) {
        const std::string problem = VidUpdateLapDirs(*vid, *obj, rec);
        if (!problem.empty()) ShowError(problem);
        if (files && rec.SavedVideo == svRefer) {
          std::error_code ec;
          if (!std::filesystem::remove(rec.ReferVideo, ec) || ec)
            ProgressError("Chyba mazání videosouboru: " + rec.ReferVideo);
        }
      } else {
        ProgressError("Chyba mazání úseku: " + VidLapSign(rec));
      }
      ProgressIncrement();
      if (!tmp->Next() || ProgressInterrupted()) break;
    }
  } catch (...) {
  }
  ProgressDone();
  vid->Close();
  tmp->Close();
  tVidFileRec focused;
  if (FocusedRec(focused)) Reread(&focused);
  else Reread(nullptr);
}

void TfrmBrLapVid::ExportCalClick() {
  if (FSelectMode || !sbtExportCal->isEnabled() || !FDataSource) return;
  TjivFilter filter;
  if (FDataSource->GetFilterCount() > 0) filter = FDataSource->GetFilter(0);
  ExportCalibrations(filter);
}

void TfrmBrLapVid::ExportCalibrations(const TjivFilter& Filter) { TfrmExportCal::Execute(Filter); }

bool TfrmBrLapVid::EditRecord(tVidFileRec& Rec, TModifyMode Mode) { return TfrmVidLap::Execute(&Rec, Mode, FLayer); }
void TfrmBrLapVid::ViewRecord(tVidFileRec& Rec) { TfrmVidLap::Execute(&Rec, FLayer); }
bool TfrmBrLapVid::ConfirmMissing(const Ref<IjivDataSource>& Missing) {
  TbrwDelVid dlg(this);
  return dlg.Run(Missing);
}
bool TfrmBrLapVid::Ask(const std::string& Text) { return MessageQuestion(Text); }
void TfrmBrLapVid::ShowError(const std::string& Text) { MessageError(Text); }
void TfrmBrLapVid::ShowInfo(const std::string& Text) { MessageInfo(Text); }
void TfrmBrLapVid::ShowOpenError(const std::string& What, const std::string& Table, const std::string& Error) {
  MessageJivOpenError(What, FLayer ? FLayer->DatabaseName() : std::string(), Table, Error);
}

void TfrmBrLapVid::RunExecute(const Ref<IjivDataSource>& DataSource, bool AllowView) {
  FAllowView = AllowView;
  InternalExecute(DataSource, VidFileWizards, "LapVid", "", "Úseky s videopasportem");
}

bool TfrmBrLapVid::RunSelect(const Ref<IjivDataSource>& DataSource, TGrfIdts& Idts) {
  Idts.clear();
  FSelectMode = true;
  TLvRecord buf(DataSource);
  if (!InternalSelect(DataSource, VidFileWizards, "LapVid", "", "Úseky s videopasportem", buf.Data())) return false;
  if (!FAllLaps) {
    Idts.push_back(VidFileRecOf(buf.Data()).Idt);
    return true;
  }
  ProgressStart(pmProgress, DataSource->GetRecordCount(), "Načítání identifikátorů úseků",
                "Chcete skutečně přerušit průběh?");
  try {
    DataSource->First();
    tVidFileRec rec;
    while (VidDataSourceRead(DataSource, rec)) {
      Idts.push_back(rec.Idt);
      ProgressIncrement();
      if (!DataSource->Next() || ProgressInterrupted()) break;
    }
  } catch (...) {
  }
  ProgressDone();
  return true;
}

void TfrmBrLapVid::Execute(TLayerVid* Layer, const Ref<IjivDataSource>& DataSource, bool AllowView, TGrfIdt& Idt) {
  if (!VidStreetNetThere() && !VidRoadNetThere()) return;
  TfrmBrLapVid dlg(Layer, MainForm());
  dlg.RunExecute(DataSource, AllowView);
  if (!dlg.Idt().IsNull()) Idt = dlg.Idt();
}

bool TfrmBrLapVid::Select(TLayerVid* Layer, const Ref<IjivDataSource>& DataSource, TGrfIdts& Idts) {
  Idts.clear();
  if (!VidStreetNetThere() && !VidRoadNetThere()) return false;
  TfrmBrLapVid dlg(Layer, MainForm());
  return dlg.RunSelect(DataSource, Idts);
}

}  // namespace korvi
