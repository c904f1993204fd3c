#include "documents/reminders/Tb_MgrDoc.h"

#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ctime>
#include <filesystem>
#include <random>

#include "base/R_GlobalFlags.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/I_MapViewMgrs.h"
#include "rtl/SysUtils.h"
#include "shell/gui/MapGUI.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/T_CollisionDlg.h"
#include "ui/T_xForm.h"

namespace korvi {

const char* const MgrDocCfgSection = "Layers\\GRF\\MgrDoc";
const char* const PhotoMasks = "*.jpg;*.jpeg;*.bmp;*.png;*.gif;*.jpe;*.jfif;*.tiff;*.tif;*.wmf;*.emf;*.ico";

void LoadMgrDocCfg(const Ref<IMapCfgStorage>& Cfg, tMgrDocCfg& Value) {
  if (!Cfg) return;
  const tMgrDocCfg d;
  Value.PhotosExe = Cfg->ReadString(MgrDocCfgSection, "PhotosExe", d.PhotosExe);
  Value.PhotosProcs = Cfg->ReadString(MgrDocCfgSection, "PhotosProcs", d.PhotosProcs);
  Value.PhotosDir = Cfg->ReadString(MgrDocCfgSection, "PhotosDir", d.PhotosDir);
  Value.PhotosDel = Cfg->ReadBool(MgrDocCfgSection, "PhotosDel", d.PhotosDel);
  Value.PhotosDelay =
      static_cast<std::uint16_t>(std::clamp(Cfg->ReadInteger(MgrDocCfgSection, "PhotosDelay", d.PhotosDelay), 0, 65535));
  Value.AppDelay =
      static_cast<std::uint16_t>(std::clamp(Cfg->ReadInteger(MgrDocCfgSection, "AppDelay", d.AppDelay), 0, 65535));
}

void SaveMgrDocCfg(const Ref<IMapCfgStorage>& Cfg, const tMgrDocCfg& Value) {
  if (!Cfg) return;
  Cfg->WriteString(MgrDocCfgSection, "PhotosExe", Value.PhotosExe);
  Cfg->WriteString(MgrDocCfgSection, "PhotosProcs", Value.PhotosProcs);
  Cfg->WriteString(MgrDocCfgSection, "PhotosDir", Value.PhotosDir);
  Cfg->WriteBool(MgrDocCfgSection, "PhotosDel", Value.PhotosDel);
  Cfg->WriteInteger(MgrDocCfgSection, "PhotosDelay", Value.PhotosDelay);
  Cfg->WriteInteger(MgrDocCfgSection, "AppDelay", Value.AppDelay);
}

tMgrDocCfg& MgrDocCfg() {
  static tMgrDocCfg value;
  return value;
}

namespace {

// The program's own dialogs for the page's two buttons.
bool PickPhotoProgram(std::string& Value) {
  // Programs here carry no extension, so every file is listed (a filter on the execute right hid
  // files whose rights the dialog had not read yet); a file that cannot run is reported by the
  // photo road when it starts it.
  QFileDialog dlg(MainForm());
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  const QString current = QString::fromStdString(Value);
  if (!current.isEmpty()) {
    dlg.setDirectory(QFileInfo(current).absolutePath());
    dlg.selectFile(current);
  }
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  Value = dlg.selectedFiles().front().toStdString();
  return true;
}

bool PickPhotoFolder(std::string& Value) {
  const QString dir = QFileDialog::getExistingDirectory(MainForm(), QString::fromUtf8("Úložiště fotografií"),
                                                        QString::fromStdString(Value),
                                                        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (dir.isEmpty()) return false;
  Value = dir.toStdString();
  return true;
}

class TMgrDocCfgParticipant : public virtual ICfgParticipant, public virtual TInterfacedObject {
public:
  void LoadConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string&) override {
    LoadMgrDocCfg(Ref<IMapCfgStorage>(Cfg), MgrDocCfg());
  }
  void SaveConfiguration(const Ref<IMapCfgStore>& Cfg, const std::string&) override {
    SaveMgrDocCfg(Ref<IMapCfgStorage>(Cfg), MgrDocCfg());
  }
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string&, const std::string&) override {
    RegisterMgrDocConfiguration(Reg);
  }
};

}  // namespace

TMgrDocPickers& MgrDocPickers() {
  static TMgrDocPickers pickers{PickPhotoProgram, PickPhotoFolder};
  return pickers;
}

void MgrDocConfigurationActivated(ICfgUniFrame* F) {
  if (!F) return;
  const tMgrDocCfg& cur = MgrDocCfg();
  // The program of this platform is an executable file (the road without the store apps).
  F->ComboEdit(0, 0, "PhotosExe", "Fotografický program", "",
               [](std::string& V) { return MgrDocPickers().Program && MgrDocPickers().Program(V); }, 285, "", false);
  F->Text(1, 0, "PhotosProcs", "Název procesu", "Název procesu aplikace, která ovládá fotoaparát", 50, 250, false, "");
  F->ComboEdit(2, 0, "PhotosDir", "Umístění nových fotografií", "",
               [](std::string& V) { return MgrDocPickers().Folder && MgrDocPickers().Folder(V); }, 285, "", true);
  F->Check(3, 0, "PhotosDel", "Originalní fotky po uložení mazat", "", cur.PhotosDel);
  F->Numeric(4, 0, "PhotosDelay", "Zpoždění pro zpracování fotek",
             "Zpoždění mezi ukončením foto programu a uložením fotek k objektu", 0, 60000, 1000, 75, "[ms]",
             cur.PhotosDelay);
  F->Numeric(5, 0, "AppDelay", "Zpoždění volání foto programu", "Zpoždění pro vyvolání foto programu", 50, 20000, 50,
             75, "[ms]", cur.AppDelay);
}

void RegisterMgrDocConfiguration(const Ref<ICfgReg>& Reg) {
  if (!Reg) return;
  Reg->RegisterFrame(MgrDocCfgSection, "Mapové vrstvy\\Aplikační soubory\\Připojování fotek k objektu",
                     "Připojování fotek k objektu", TOnActivateCfgUniFrame(MgrDocConfigurationActivated));
}

Ref<ICfgParticipant> MgrDocCfgParticipant() { return MakeRef<TMgrDocCfgParticipant>(); }

namespace {

// TDateTime counts days from 30 December 1899; file times count seconds from 1970 (the stores'
// acquisition dates are made the same way).
constexpr double UnixEpochDays = 25569.0;

void ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

void Pause(int Ms) {
  ProcessMessages();
  QThread::msleep(static_cast<unsigned long>(Ms));
}

bool IsPictureName(const std::string& Name) {
  const std::string ext = LowerCase(std::filesystem::path(Name).extension().string());
  // The test of the system: the extension occurs in the mask list (".tif" through "*.tiff" too).
  return !ext.empty() && std::string(PhotoMasks).find(ext) != std::string::npos;
}

}  // namespace

bool TPhotoRoad::Wait(const std::function<bool()>& Done) {
  while (!Done()) {
    if (Closing()) return false;
    ProcessMessages();
    QThread::msleep(50);
  }
  return true;
}

int TPhotoRoad::Run() {
  auto error = [&](const std::string& Text) {
    if (FHost.Error) FHost.Error(Text);
    return -1;
  };
  auto warning = [&](const std::string& Text) {
    if (FHost.Warning) FHost.Warning(Text);
    return -1;
  };
  Pause(250);
  Pause(250);
  std::string why;
  if (FHost.AcceptAction && !FHost.AcceptAction(why)) return warning(why);
  if (FCfg.PhotosExe.empty()) return error("Není zadán program na pořizování fotodokumentace");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FCfg.PhotosExe, ec))
    return error("Program na pořizování fotodokumentace nebyl nalezen");
  if (FCfg.PhotosDir.empty()) return error("Není zadáno umístění nově pořízené fotodokumentace");
  if (!std::filesystem::is_directory(FCfg.PhotosDir, ec)) return error("Zadané umístění pořízených fotografií není platné");
  ProcessMessages();
  // The clock to the second: a photo of the same second as the start is not taken.
  const std::int64_t reference = static_cast<std::int64_t>(std::time(nullptr));
  FGisAct = false;
  const TGrfIdt idt = FHost.WorkFirstIdt ? FHost.WorkFirstIdt() : TGrfIdt{};
  if (idt.IsNull()) return warning("Objekt není vybrán !");

  // The user's return to the application: its state turns active again after the program took
  // the focus.
  QProcess program;
  QMetaObject::Connection back;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    auto left = std::make_shared<bool>(app->applicationState() != Qt::ApplicationActive);
    back = QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [this, left](Qt::ApplicationState S) {
      if (S != Qt::ApplicationActive)
        *left = true;
      else if (*left)
        FGisAct = true;
    });
  }
  struct TDisconnect {
    QMetaObject::Connection& C;
    ~TDisconnect() { QObject::disconnect(C); }
  } disconnect{back};
  program.setProgram(QString::fromStdString(FCfg.PhotosExe));
  program.setArguments({});
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start();
  if (!program.waitForStarted(30000)) return error("Chyba při vykonávání programu: " + FCfg.PhotosExe);
  FPid = program.processId();
  Pause(1000);
  while (program.state() != QProcess::NotRunning && !FGisAct && !Closing()) {
    if (program.waitForFinished(50)) break;
    ProcessMessages();
  }
  if (program.state() != QProcess::NotRunning) {
    // Only our own child goes, by its process id: another copy of the program stays.
    ::kill(static_cast<pid_t>(FPid), SIGTERM);
    if (!program.waitForFinished(3000)) {
      ::kill(static_cast<pid_t>(FPid), SIGKILL);
      program.waitForFinished(3000);
    }
  }
  if (Closing()) return -1;

  FFotos.clear();
  FTimes.clear();
  FReady = false;
  QTimer tmrFiles;
  tmrFiles.setSingleShot(true);
  tmrFiles.setInterval(FCfg.PhotosDelay);
  QObject::connect(&tmrFiles, &QTimer::timeout, [this] { FReady = true; });
  tmrFiles.start();
  if (!Wait([this] { return FReady; })) return -1;

  // The candidates: picture files of the folder written in a later second than the start.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(FCfg.PhotosDir, ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string path = e.path().string();
    if (Trim(e.path().filename().string()).empty() || !IsPictureName(path)) continue;
    names.push_back(path);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& path : names) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) continue;
    if (static_cast<std::int64_t>(st.st_mtim.tv_sec) <= reference) continue;
    FFotos.push_back(path);
    FTimes.push_back(static_cast<std::int64_t>(st.st_mtim.tv_sec));
  }
  if (FFotos.empty()) return 0;

  const TJivFullName work = FHost.WorkTable ? FHost.WorkTable() : TJivFullName{};
  const Ref<IjivManager> jiv = TablesJIV();
  const std::string session = jiv ? jiv->DefaultSession() : std::string();
  const std::string table = work.TableName + "_Doc";
  TJivError err;
  Ref<TDocumentLinkFile> links = TDocumentLinkFile::Open(session, work.DatabaseName, table, work.Password, true, err);
  if (!links) {
    MessageJivOpenError("dokumentace (link)", work.DatabaseName, table, JivErrorText(err));
    return -1;
  }
  Ref<TDocumentSiteFile> store = TDocumentSiteFile::Open(session, work.DatabaseName, table, work.Password, true, err);
  if (!store) {
    MessageJivOpenError("dokumentace (umístění)", work.DatabaseName, table, JivErrorText(err));
    return -1;
  }
  std::vector<TDocumentLinkRec> linked;
  if (links->CountDocs(idt, DocumentTypeBit(dtPicture), "*") > 0) linked = links->ReadLinks(idt);
  auto alreadyLinked = [&](const std::string& Name, std::int64_t Size, TDateTime Time) {
    for (const TDocumentLinkRec& l : linked) {
      if (!l.Doc.Site.empty()) continue;
      TDocumentSiteRec head;
      if (!store->ReadHead(l.Doc.Id, head)) continue;
      if (head.DocType == dtPicture && AnsiSameText(head.SourceName, Name) && head.Size == Size &&
          std::fabs(head.AcquisitionDate - Time) * 86400000.0 < 1.0)
        return true;
    }
    return false;
  };

  ProgressStart(pmProgress, static_cast<int>(FFotos.size()), "Ukládání fotodokumentace do databáze",
                "Chcete skutečně přerušit průběh?");
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("Přidávání nové fotodokumentace", {work.DatabaseName}, 0, 0);
  struct TClose {
    Ref<IArchiveMgr> A;
    ~TClose() {
      ProgressDone();
      if (A) A->MemoryEnd();
    }
  } close{archive};
  std::mt19937 random(std::random_device{}());
  int attached = 0;
  for (std::size_t i = 0; i < FFotos.size(); ++i) {
    std::string path = FFotos[i];
    const std::filesystem::path p(path);
    std::string name = p.filename().string();
    const std::int64_t size = static_cast<std::int64_t>(std::filesystem::file_size(p, ec));
    const TDateTime time = UnixEpochDays + static_cast<double>(FTimes[i]) / 86400.0;
    if (!alreadyLinked(name, size, time)) {
      const std::string original = name;
      TDocumentSiteRec found;
      while (store->FindDoc(0, name, found)) {
        const std::filesystem::path n(name);
        name = n.stem().string() + std::to_string(std::uniform_int_distribution<int>(1000, 9998)(random)) +
               n.extension().string();
      }
      if (!AnsiSameText(name, original)) {
        const std::filesystem::path renamed = p.parent_path() / name;
        std::filesystem::rename(p, renamed, ec);
        if (!ec) path = renamed.string();
      }
      TDocumentLoadOptions options;
      options.Overwrite = csOverwrite;
      options.AllowDuplicity = csOverwrite;
      std::int32_t docId = 0;
      if (links->Load(idt, "", "", path, options, docId) == lrOK) {
        ++attached;
        // A photo not stored stays where it was, whatever the setting.
        if (FCfg.PhotosDel) std::filesystem::remove(path, ec);
      }
    }
    ProgressIncrement();
    if (ProgressInterrupted()) break;
  }
  if (attached > 0 && FHost.Notification)
    FHost.Notification("Tvorba\\Fotodokumentace", "Počet připojených fotek: " + std::to_string(attached));
  return attached;
}

// --- the toolbar ---

TTbMgrDoc::TTbMgrDoc(QWidget* Owner) : TMapGUIToolBar(Owner) {}

bool TTbMgrDoc::IsMgrDocEnabled() {
  Ref<IAsc> asc = TablesASC();
  return asc && asc->GetEnabledModule(AppModuleDocuments) && ObjLayerGrf();
}

void TTbMgrDoc::DoOnCreate() {
  TMapGUIToolBar::DoOnCreate();
  A_NewPhoto = new QAction(QString::fromUtf8("Přidat foto"), this);
  A_NewPhoto->setObjectName("A_NewPhoto");
  A_NewPhoto->setToolTip(
      QString::fromUtf8("Použít nastavený fotografický software a přidat všechnny nově vytvořené fotofrafie"));
  A_NewPhoto->setStatusTip(A_NewPhoto->toolTip());
  A_NewPhoto->setProperty("Category", QString::fromUtf8("Modul vkládání fotek"));
  A_NewPhoto->setProperty("ImageIndex", 139);
  QObject::connect(A_NewPhoto, &QAction::triggered, this, [this] { A_NewPhotoExecute(); });
  TBActions.push_back(A_NewPhoto);

  FSubmenu = new QMenu(ToolBar());
  DocNewMnu = FSubmenu->addAction(QString::fromUtf8("Nová"));
  DocNewMnu->setObjectName("DocNewMnu");
  QObject::connect(DocNewMnu, &QAction::triggered, A_NewPhoto, &QAction::trigger);
  DocEditMnu = FSubmenu->addAction(QString::fromUtf8("Předchozí"));
  DocEditMnu->setObjectName("DocEditMnu");
  TBXSubmenuItem1 = new QAction(QString::fromUtf8("Fotky"), ToolBar());
  TBXSubmenuItem1->setObjectName("TBXSubmenuItem1");
  TBXSubmenuItem1->setProperty("ImageIndex", 137);
  TBXSubmenuItem1->setMenu(FSubmenu);
  ToolBar()->addAction(TBXSubmenuItem1);
  if (auto* b = qobject_cast<QToolButton*>(ToolBar()->widgetForAction(TBXSubmenuItem1)))
    b->setPopupMode(QToolButton::InstantPopup);

  ShowCaptionsMnu = new QAction(QString::fromUtf8("Zobrazit popisky"), this);
  ShowCaptionsMnu->setObjectName("ShowCaptionsMnu");
  ShowCaptionsMnu->setCheckable(true);
  ShowCaptionsMnu->setChecked(true);
  QObject::connect(ShowCaptionsMnu, &QAction::triggered, this, [this] { ShowCaptionsMnuClick(); });
  if (PopupMenu()) PopupMenu()->addAction(ShowCaptionsMnu);
}

void TTbMgrDoc::SetProperties() {
  TMapGUIToolBar::SetProperties();
  ToolBar()->setWindowTitle(QString::fromUtf8("Připojování fotek k objektu"));
  SetDockPlace(3, 1);
  SetImageIndex(625);
  SetDefaultVisible(false);
  PutCfgFrame("Layers\\Grf\\App");
}

void TTbMgrDoc::Activate() {
  TMapGUIToolBar::Activate();
  // "Předchozí" edits the documents of the object, through the object action's own command.
  const std::string name = DbActionDef(dbaDocumentsEdit).Name;
  Ref<IMapActions> actions = MapActions();
  if (QAction* edit = actions ? actions->Find(name) : nullptr) {
    QObject::disconnect(DocEditMnu, &QAction::triggered, nullptr, nullptr);
    QObject::connect(DocEditMnu, &QAction::triggered, edit, &QAction::trigger);
    DocEditMnu->setText(QString::fromUtf8("Předchozí"));
    DocEditMnu->setShortcut(QKeySequence());
  }
}

void TTbMgrDoc::RefreshRights() {
  TMapGUIToolBar::RefreshRights();
  Ref<ILayerGRF> layer = ObjLayerGrf();
  Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
  A_NewPhoto->setVisible(app && app->GetActionPermited(dbaDocumentsEdit));
}

void TTbMgrDoc::UpdateControls() {
  TMapGUIToolBar::UpdateControls();
  Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
  const bool ready = !FRoad && !TestGlobalFlag(gfProcessRunning) && A_NewPhoto->isVisible() && layer &&
                     layer->IsActiveFile() && layer->WorkCount() == 1;
  A_NewPhoto->setEnabled(ready);
  DocNewMnu->setEnabled(ready);
  if (auto* b = qobject_cast<QToolButton*>(ToolBar()->widgetForAction(TBXSubmenuItem1)))
    b->setToolButtonStyle(ShowCaptionsMnu->isChecked() ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonFollowStyle);
}

void TTbMgrDoc::ShowCaptionsMnuClick() { UpdateControls(); }

void TTbMgrDoc::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::LoadConfiguration(Cfg, Section);
  if (Cfg) ShowCaptionsMnu->setChecked(Cfg->ReadBool(Section, "ShowCaptions", true));
}

void TTbMgrDoc::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TMapGUIToolBar::SaveConfiguration(Cfg, Section);
  if (Cfg) Cfg->WriteBool(Section, "ShowCaptions", ShowCaptionsMnu->isChecked());
}

void TTbMgrDoc::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg) { LoadMgrDocCfg(Cfg, MgrDocCfg()); }

void TTbMgrDoc::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg) { SaveMgrDocCfg(Cfg, MgrDocCfg()); }

void TTbMgrDoc::RegisterConfiguration(const Ref<ICfgReg>& Reg) { RegisterMgrDocConfiguration(Reg); }

void TTbMgrDoc::A_NewPhotoExecute() {
  if (FRoad) return;
  // The settings as they stand now: the settings page may have changed them since the last run.
  const tMgrDocCfg cfg = MgrDocCfg();
  TPhotoRoadHost host;
  host.AcceptAction = [](std::string& Why) {
    Ref<ILayerGRF> layer = ObjLayerGrf();
    Ref<IGrfAppInterfaceEx> app = layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
    return !app || app->AcceptAction(dbaDocumentsEdit, Why);
  };
  host.WorkFirstIdt = [] {
    Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
    return layer ? layer->WorkFirstIdt() : TGrfIdt{};
  };
  host.WorkTable = [] {
    Ref<ILayerGrfApp> c = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
    return c ? TJivFullName::Make(c->WorkDatabaseName(), c->WorkTableName(), c->WorkPassword()) : TJivFullName{};
  };
  host.Error = [](const std::string& T) { MessageError(T); };
  host.Warning = [](const std::string& T) { MessageWarning(T); };
  host.Notification = [](const std::string& K, const std::string& T) { MapMsgNotification(K, T); };
  host.Closing = [] { return TestGlobalFlag(gfClosing) || TestGlobalFlag(gfLoggingOut); };
  TPhotoRoad road(cfg, host);
  FRoad = &road;
  struct TDone {
    TTbMgrDoc* T;
    ~TDone() { T->FRoad = nullptr; }
  } done{this};
  UpdateControls();
  const int attached = road.Run();
  if (attached > 0)
    if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->RefreshControls();
}

void RegisterMgrDocToolBar(TMapGUI& Gui) {
  if (!TTbMgrDoc::IsMgrDocEnabled()) return;
  Gui.RegisterToolBar(TTbMgrDoc::StaticClassName, [](QWidget* o) { return new TTbMgrDoc(o); });
}

}  // namespace korvi
