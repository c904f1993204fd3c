#include "documents/browsers/Br_DocumentSite.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "config/Ed_InputEdit.h"
#include "ui/I_MapInterface.h"
#include "config/M_Cfg.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/R_DocContent.h"
#include "documents/R_DocFiles.h"
#include "documents/R_DocRoutines.h"
#include "documents/R_DocRow.h"
#include "documents/dialogs/D_ImportDocs.h"
#include "documents/dialogs/D_PictureDlgs.h"
#include "documents/S_PelmoInfoFile.h"
#include "documents/T_DocPicture.h"
#include "documents/browsers/F_DocumentPreview.h"
#include "documents/browsers/R_DocBrowse.h"
#include "documents/dialogs/D_DocCrossTest.h"
#include "documents/dialogs/D_Document.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Stream.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr int QueryTimeOut = 60000;
constexpr int ReadBlock = 1000;
constexpr int PelmoModule = 33;
const char* const RootTopicName = "Základní téma";
const char* const InterruptQuestion = "Chcete skutečně přerušit průběh?";

QString Q(const std::string& S) { return QString::fromStdString(S); }
std::string Num(double N) { return FormatNumber(N, 0, false); }

TWizardField Col(const char* Name, TWizardDataType Type, TWizardVisible Visible, int Width, TWizardAlignment Align,
                 TAgregationType Agr, const char* Index = "", bool Default = false) {
  TWizardField f;
  f.Name = Name;
  f.DataType = Type;
  f.Visible = Visible;
  f.Width = Width;
  f.Alignment = Align;
  f.Agregation = Agr;
  f.LinkIndex = Index;
  f.DefaultIndex = Default;
  return f;
}

TWizardFields SiteColumns() {
  TWizardFields w = {
      Col("DocId", wtUnchanged, wvHide, 25, waDefault, agList, "DocId"),
      Col("Topic", wtDocTopics, wvHide, 0, waLeftJustify, agList),
      Col("SourceName", wtUnchanged, wvHide, 0, waDefault, agList),
      Col("DocType", wtItems, wvShow, 21, waLeftJustify, agCase, "Type"),
      Col("Caption", wtUnchanged, wvShow, 250, waDefault, agList, "Caption", true),
      Col("AcquisitionDate", wtUnchanged, wvShow, 140, waDefault, agList, "Date"),
      Col("Size", wtUnchanged, wvShow, 120, waDefault, agSum),
      Col("Crc", wtUnchanged, wvNever, 0, waDefault, agList),
      Col("Comment", wtUnchanged, wvHide, 250, waDefault, agList),
      Col("CreationTime", wtCreationTime, wvHide, 0, waDefault, agInterval),
      Col("CreationUser", wtCreationUser, wvHide, 0, waDefault, agCase),
      Col("UpdateTime", wtUpdateTime, wvHide, 0, waDefault, agInterval),
      Col("UpdateUser", wtUpdateUser, wvHide, 0, waDefault, agCase),
      Col("FullName", wtUnchanged, wvHide, 0, waDefault, agList),
      Col("ObjectCount", wtUnchanged, wvHide, 80, waRightJustify, agList),
      Col("Select", wtSelect, wvNever, 21, waDefault, agList),
      Col("Picture", wtUnchanged, wvNever, 0, waDefault, agList),
  };
  w[3].Params =
      "\"0=Nepodporovaný dokument\",\"1=Obrázek\",\"2=Dokument aplikace Word\",\"3=Soubor aplikace Excel\","
      "\"4=Soubor Adobe PDF\",\"5=Video soubor\",\"6=Textový soubor\",\"7=Soubor formátu RTF\",\"8=Webová stránka\","
      "\"9=Kalibrace videa\",\"10=Odkaz na arresu url\"";
  w[15].Position = 1;
  w[15].ReadOnly = true;
  return w;
}

bool SameText(const std::string& A, const std::string& B) {
  return QString::compare(Q(A), Q(B), Qt::CaseInsensitive) == 0;
}

}  // namespace

// --- the topics tree ---

const char* const TDocTopicTree::DocumentRowsMime = "application/x-korvi-document-rows";

TDocTopicTree::TDocTopicTree(QWidget* Parent) : QTreeWidget(Parent) {
  setObjectName("TopicTree");
  setHeaderHidden(true);
  setColumnCount(1);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setSortingEnabled(false);
}

void TDocTopicTree::startDrag(Qt::DropActions Actions) {
  // The root stays where it is.
  QTreeWidgetItem* item = currentItem();
  if (!item || !item->parent()) return;
  QTreeWidget::startDrag(Actions);
}

void TDocTopicTree::dragEnterEvent(QDragEnterEvent* Event) {
  if (Event->mimeData()->hasFormat(DocumentRowsMime)) {
    Event->acceptProposedAction();
    return;
  }
  QTreeWidget::dragEnterEvent(Event);
}

void TDocTopicTree::dragMoveEvent(QDragMoveEvent* Event) {
  QTreeWidgetItem* target = itemAt(Event->position().toPoint());
  if (Event->mimeData()->hasFormat(DocumentRowsMime)) {
    if (target)
      Event->acceptProposedAction();
    else
      Event->ignore();
    return;
  }
  QTreeWidgetItem* dragged = currentItem();
  bool ok = target && dragged && dragged->parent();
  for (QTreeWidgetItem* p = target; ok && p; p = p->parent())
    if (p == dragged) ok = false;
  if (ok)
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TDocTopicTree::dropEvent(QDropEvent* Event) {
  QTreeWidgetItem* target = itemAt(Event->position().toPoint());
  // The browser makes every change itself: the tree's own move would put the node elsewhere
  // than the stored paths say.
  Event->setDropAction(Qt::IgnoreAction);
  Event->accept();
  if (!target) return;
  if (Event->mimeData()->hasFormat(DocumentRowsMime)) {
    if (OnDocumentsDrop) OnDocumentsDrop(target);
    return;
  }
  if (OnTopicDrop) OnTopicDrop(currentItem(), target);
}

// --- environment ---

TDocSiteBrowserEnv& DocSiteBrowserEnv() {
  static TDocSiteBrowserEnv env;
  return env;
}

// --- the browser ---

TBrwDocumentSite::TBrwDocumentSite(QWidget* Owner) : TbrwMulti(Owner) {
  setObjectName("BrwDocumentSite");
  setWindowTitle(QString::fromUtf8("Úložiště dokumentace"));
  Ask = [](const std::string& Q) { return MessageQuestion(Q); };
  EditNewHeads = [](const Ref<TDocumentSiteFile>& Store, std::vector<TDocumentSiteRec>& Heads,
                    const std::string& Caption) { return TfrmDocument::Execute(true, Store, Heads, Caption); };
  // The question belongs to this window: parented to the main window it could stand behind it.
  AskText = [this](const std::string& Title, const std::string& Label, std::string& Value) {
    TInputEditDlg dlg(this);
    dlg.AddString(Label, 250, Value, 255, 0, "", ipFocused);
    return dlg.Execute(Title);
  };
  AskFiles = [this](std::vector<std::string>& Files) {
    QStringList filters;
    for (int t = 0; t < DocumentTypeCount; ++t) {
      const TDocumentTypeInfo& i = DocumentTypeInfo(static_cast<TDocumentType>(t));
      filters << QString("%1 (%2)").arg(QString::fromUtf8(i.PluralName), QString::fromUtf8(i.FileMasks).replace(';', ' '));
    }
    const QStringList names = QFileDialog::getOpenFileNames(this, QString(), QString(), filters.join(";;"));
    Files.clear();
    for (const QString& n : names) Files.push_back(n.toStdString());
    return !Files.empty();
  };
  AskFolder = [this](std::string& Folder) {
    const QString dir = QFileDialog::getExistingDirectory(this, QString::fromUtf8("Uložení dokumentů"));
    Folder = dir.toStdString();
    return !dir.isEmpty();
  };
  AskResize = [](int& Width, int& Height, bool& Lock, TPictureResizeUnits& Units) {
    return TfrmPictureResize::Execute(Width, Height, Lock, Units);
  };
  ImportDocs = [](std::int32_t Topic, const std::string& Name, const Ref<TDocumentSiteFile>& Site) {
    return TfrmImportDocs::Execute(Topic, Name, Site);
  };
  BuildWindow();
  setAcceptDrops(true);
}

TBrwDocumentSite::~TBrwDocumentSite() { CloseSite(); }

QAction* TBrwDocumentSite::AddAction(QToolBar* Bar, const char* Name, const char* Caption, const char* Hint,
                                     void (TBrwDocumentSite::*Handler)()) {
  auto* a = new QAction(QString::fromUtf8(Caption), this);
  a->setObjectName(Name);
  if (Hint && *Hint) a->setToolTip(QString::fromUtf8(Hint));
  if (Handler)
    connect(a, &QAction::triggered, this, [this, Handler] {
      try {
        (this->*Handler)();
      } catch (const EAbort&) {
      } catch (const std::exception& e) {
        MessageError(e.what());
      }
    });
  if (Bar) Bar->addAction(a);
  FActions[Name] = a;
  return a;
}

QAction* TBrwDocumentSite::Action(const std::string& Name) const {
  auto it = FActions.find(Name);
  return it == FActions.end() ? nullptr : it->second;
}

void TBrwDocumentSite::BuildWindow() {
  QToolBar* bar = Toolbar();
  AddAction(bar, "mniShowTopic", "Témata", "Zobrazit / skrýt panel tématů", &TBrwDocumentSite::mniShowTopicClick);
  AddAction(bar, "mniDocumentShow", "Zobrazení údajů dokumentu", "", &TBrwDocumentSite::mniDocumentShowClick);
  // "Import" with the ways documents come in.
  FInMenu = new QMenu(this);
  QAction* in = AddAction(bar, "mniDocumentsIn", "Import", "", nullptr);
  in->setMenu(FInMenu);
  FInMenu->addAction(AddAction(nullptr, "mniDocumentsLoad", "Načíst soubory ...", "Načíst soubory do úložiště",
                               &TBrwDocumentSite::mniDocumentsLoadClick));
  FInMenu->addAction(AddAction(nullptr, "mniDocumentAddUrl", "Nový odkaz URL ...", "Nový odkaz URL",
                               &TBrwDocumentSite::mniDocumentAddUrlClick));
  FInMenu->addAction(AddAction(nullptr, "mniDocumentsImport", "Hromadné připojení ...", "",
                               &TBrwDocumentSite::mniDocumentsImportClick));
  FInMenu->addSeparator();
  FInMenu->addAction(AddAction(nullptr, "mniDocumentsCopyFromServer", "Ze síťového úložiště ...", "",
                               &TBrwDocumentSite::mniDocumentsCopyFromServerClick));
  FInMenu->addAction(AddAction(nullptr, "mniDocumentsCopyFromLocal", "Z lokálního úložiště ...", "",
                               &TBrwDocumentSite::mniDocumentsCopyFromLocalClick));
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(in))) b->setPopupMode(QToolButton::InstantPopup);
  AddAction(bar, "mniDocumentEdit", "Editace údajů dokumentu", "Editace údajů dokumentu ...",
            &TBrwDocumentSite::mniDocumentEditClick);
  AddAction(bar, "mniEditUrl", "Editace URL", "", &TBrwDocumentSite::mniEditUrlClick);
  AddAction(bar, "mniDocumentsDelete", "Odstranění dokumentu", "Odstranění dokumentu",
            &TBrwDocumentSite::mniDocumentsDeleteClick);
  FOutMenu = new QMenu(this);
  QAction* out = AddAction(bar, "mniDocumentsOut", "Export", "", nullptr);
  out->setMenu(FOutMenu);
  FOutMenu->addAction(AddAction(nullptr, "mniDocumentsSave", "Uložit dokumenty ...", "Uložit dokumenty do složky",
                                &TBrwDocumentSite::mniDocumentsSaveClick));
  FOutMenu->addAction(AddAction(nullptr, "mniDocumentsExport", "Hromadné uložení ...", "",
                                &TBrwDocumentSite::mniDocumentsExportClick));
  FOutMenu->addSeparator();
  FOutMenu->addAction(AddAction(nullptr, "mniDocumentsCopyToServer", "Export do síťového úložiště ...", "",
                                &TBrwDocumentSite::mniDocumentsCopyToServerClick));
  FOutMenu->addAction(AddAction(nullptr, "mniDocumentsCopyToLocal", "Export do lokálního úložiště ...", "",
                                &TBrwDocumentSite::mniDocumentsCopyToLocalClick));
  FOutMenu->addSeparator();
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(out))) b->setPopupMode(QToolButton::InstantPopup);
  BuildMoveMenus();
  // "Dávkové úpravy obrázků" with the turns and flips.
  auto* pictures = new QMenu(this);
  QAction* conv = AddAction(bar, "mniConversionPictures", "Dávkové úpravy obrázků", "Dávkové úpravy obrázků", nullptr);
  conv->setMenu(pictures);
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(conv))) b->setPopupMode(QToolButton::InstantPopup);
  QMenu* rotate = pictures->addMenu(QString::fromUtf8("Natočit"));
  rotate->setObjectName("mniRotatePictures");
  QMenu* flip = pictures->addMenu(QString::fromUtf8("Převrátit"));
  flip->setObjectName("mniFlipPictures");
  const std::pair<const char*, int> turns[] = {{"o 90° vpravo", 0}, {"o 180°", 1}, {"o 90° vlevo", 2}};
  for (const auto& [caption, turn] : turns)
    connect(rotate->addAction(QString::fromUtf8(caption)), &QAction::triggered, this, [this, turn = turn] {
      std::vector<std::string> failed;
      TransformPictures(turn, &failed);
      ShowErrors(failed);
    });
  const std::pair<const char*, int> flips[] = {{"vodorovně", 3}, {"svisle", 4}};
  for (const auto& [caption, turn] : flips)
    connect(flip->addAction(QString::fromUtf8(caption)), &QAction::triggered, this, [this, turn = turn] {
      std::vector<std::string> failed;
      TransformPictures(turn, &failed);
      ShowErrors(failed);
    });
  pictures->addAction(AddAction(nullptr, "mniResizePictures", "Změnit rozměr ...", "",
                                &TBrwDocumentSite::mniResizePicturesClick));
  QMenu* format = pictures->addMenu(QString::fromUtf8("Formát"));
  format->setObjectName("mniFormatPictures");
  const std::pair<const char*, TImgPictureType> formats[] = {{"Jpeg", TImgPictureType::itJpeg},
                                                             {"Bmp", TImgPictureType::itBmp},
                                                             {"Gif", TImgPictureType::itGif},
                                                             {"Png", TImgPictureType::itPng}};
  for (const auto& [caption, type] : formats)
    connect(format->addAction(QString::fromUtf8(caption)), &QAction::triggered, this, [this, type = type] {
      std::vector<std::string> failed;
      ConvertPictures(type, &failed);
      ShowErrors(failed);
    });
  AddAction(bar, "mniObjectsReport", "Výpis připojených objektů", "Výpis připojených objektů",
            &TBrwDocumentSite::mniObjectsReportClick);
  bar->addSeparator();
  AddAction(bar, "mniCrossTest", "Křížový test", "Kžížový test dokumentace", &TBrwDocumentSite::mniCrossTestClick);
  AddAction(bar, "ConfigBtn", "Konfigurace", "Zobrazit záložku dokumentace v nastavení uživatele", nullptr);
  connect(Action("ConfigBtn"), &QAction::triggered, this, [] {
    if (DocBrowserEnv().EditCfg) DocBrowserEnv().EditCfg("Environment\\Documents");
  });
  AddAction(bar, "ShellBtn", "Shell ", "Zobrazení dokumentu pomocí externího prohlížeče (Dvojklik)",
            &TBrwDocumentSite::ShellBtnClick);
  bar->addSeparator()->setObjectName("sepObjectsView");
  AddAction(bar, "mniObjectsView", "Vyhledání objektu v mapě", "Vyhledání objektů vybraných dokumentů v mapě",
            &TBrwDocumentSite::mniObjectsViewClick);
  AddAction(bar, "mniShowPrevirew", "Náhled", "Zobrazit / skrýt náhled", &TBrwDocumentSite::mniShowPrevirewClick);
  Action("mniShowTopic")->setCheckable(true);
  Action("mniShowPrevirew")->setCheckable(true);

  // The selection menu gains the documents of the selected objects and the clipboard.
  if (QMenu* sel = SelectMenu()) {
    sel->addAction(AddAction(nullptr, "mniSelectByObjects", "Vybrat dokumenty vybraných objektů", "",
                             &TBrwDocumentSite::mniSelectByObjectsClick));
    sel->addSeparator();
    sel->addSeparator();
    sel->addAction(AddAction(nullptr, "mniDocumentsCut", "Vyjmout", "Přesunout dokumenty do schránky",
                             &TBrwDocumentSite::mniDocumentsCutClick));
    sel->addAction(AddAction(nullptr, "mniDocumentsCopy", "Kopírovat", "Kopírovat dokumenty do schránky",
                             &TBrwDocumentSite::mniDocumentsCopyClick));
    sel->addAction(AddAction(nullptr, "mniDocumentsPaste", "Vložit", "Vložit dokumenty ze schránky",
                             &TBrwDocumentSite::mniDocumentsPasteClick));
  }
  Action("mniDocumentsCut")->setShortcut(QKeySequence::Cut);
  Action("mniDocumentsCopy")->setShortcut(QKeySequence::Copy);
  Action("mniDocumentsPaste")->setShortcut(QKeySequence::Paste);
  for (const char* n : {"mniDocumentsCut", "mniDocumentsCopy", "mniDocumentsPaste"}) addAction(Action(n));

  // The topics panel on the left, the list, the preview on the right.
  FTopicPnl = new QWidget(this);
  FTopicPnl->setObjectName("TopicPnl");
  auto* tl = new QVBoxLayout(FTopicPnl);
  tl->setContentsMargins(3, 3, 3, 3);
  FTopicBar = new QToolBar(FTopicPnl);
  FTopicBar->setObjectName("TopicToolBar");
  AddAction(FTopicBar, "TopicInsertMnu", "Přidat téma", "Přidat téma", &TBrwDocumentSite::TopicInsertMnuClick);
  AddAction(FTopicBar, "TopicEditMnu", "Edit", "Přejmenovat téma", &TBrwDocumentSite::TopicEditMnuClick);
  AddAction(FTopicBar, "TopicDeleteMnu", "Odebrat", "Odebtar téma a všechny dokumenty",
            &TBrwDocumentSite::TopicDeleteMnuClick);
  AddAction(FTopicBar, "TopicDescendntsMnu", "Podtémata", "", &TBrwDocumentSite::TopicDescendntsMnuClick);
  Action("TopicDescendntsMnu")->setCheckable(true);
  Action("TopicDescendntsMnu")->setChecked(true);
  tl->addWidget(FTopicBar);
  FTopicTree = new TDocTopicTree(FTopicPnl);
  tl->addWidget(FTopicTree, 1);
  FTopicPnl->setMinimumWidth(100);
  FTopicTree->OnTopicDrop = [this](QTreeWidgetItem* D, QTreeWidgetItem* T) { return MoveTopic(D, T); };
  FTopicTree->OnDocumentsDrop = [this](QTreeWidgetItem* T) { return MoveDocumentsToTopic(T); };
  connect(FTopicTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem*, QTreeWidgetItem*) {
    ChangeTopics();
    UpdateTopicActions();
  });

  FPreview = new TFrmDocumentPreview(this);
  FPreview->setMinimumWidth(163);
  FSplitter = new QSplitter(Qt::Horizontal, this);
  FSplitter->setObjectName("splDocuments");
  if (QLayout* l = layout()) {
    if (QLayoutItem* old = l->replaceWidget(Grid(), FSplitter)) delete old;
  }
  FSplitter->addWidget(FTopicPnl);
  FSplitter->addWidget(Grid());
  FSplitter->addWidget(FPreview);
  FSplitter->setStretchFactor(1, 1);
  FSplitter->setSizes({180, 500, 300});
  // The topics and the preview stand beside the list: at a plain browser's size the list kept
  // only one column and scrolled its selection and type columns out of sight.
  resize(std::max(width(), 980), std::max(height(), 560));

  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { JivBrowserChange(); };
  // In select mode the base's double click confirms the row.
  Grid()->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode) {
    if (!FSelectMode) ShellBtnClick();
  };
  // Rows dragged from the list land on the topics.
  Grid()->viewport()->installEventFilter(this);
  Action("mniShowTopic")->setChecked(true);
  Action("mniShowPrevirew")->setChecked(true);
}

bool TBrwDocumentSite::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Grid()->viewport()) {
    if (Event->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(Event);
      if (m->button() == Qt::LeftButton) FDragStart = m->position().toPoint();
    } else if (Event->type() == QEvent::MouseMove) {
      auto* m = static_cast<QMouseEvent*>(Event);
      if ((m->buttons() & Qt::LeftButton) && !FDragStart.isNull() && FEditable && FTopicPnl->isVisible() &&
          (m->position().toPoint() - FDragStart).manhattanLength() >= QApplication::startDragDistance()) {
        FDragStart = QPoint();
        auto* drag = new QDrag(Grid());
        auto* data = new QMimeData;
        data->setData(TDocTopicTree::DocumentRowsMime, QByteArray::number(FSelect.DocId));
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
        return true;
      }
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      FDragStart = QPoint();
    }
  }
  return TbrwMulti::eventFilter(Watched, Event);
}

// --- class operations ---

namespace {
template <class F>
auto Guarded(const char* ClassName, F Body) -> decltype(Body()) {
  try {
    return Body();
  } catch (const EMsg& e) {
    MessageError(e.what());
  } catch (const std::exception& e) {
    MessageError(Format("<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s", ClassName, e.what()));
  }
  return decltype(Body())();
}
}  // namespace

void TBrwDocumentSite::Execute(const std::string& aSessionName, const std::string& aDatabaseName,
                               const std::string& aTableName, const std::string& aPassword, bool aEditable,
                               const TOnGetObjectProc& OnGetObject, const TOnExistObjectProc& OnExistObject) {
  Guarded("TBrwDocumentSite", [&] {
    TBrwDocumentSite dlg(MainForm());
    const std::string caption = std::string(aEditable ? "Editace" : "Prohlížení") + " úložiště dokumentace";
    if (!dlg.OpenSite(aEditable, OnGetObject, OnExistObject, AllDocumentTypes, aSessionName, aDatabaseName,
                      aTableName, aPassword, caption))
      return;
    dlg.InternalMultiExecute(dlg.FBrowseFile->Duplicate(), dlg.FSelectFile->Duplicate(), SiteColumns(),
                             "DocumentSite", "", dlg.windowTitle().toStdString());
    dlg.CloseSite();
  });
}

void TBrwDocumentSite::MultiExecute(const std::string& aSessionName, const std::string& aDatabaseName,
                                    const std::string& aTableName, const std::string& aPassword,
                                    std::vector<std::int32_t>& Docs, bool aEditable,
                                    const TOnGetObjectProc& OnGetObject, const TOnExistObjectProc& OnExistObject) {
  Guarded("TBrwDocumentSite", [&] {
    TBrwDocumentSite dlg(MainForm());
    const std::string caption = std::string(aEditable ? "Editace" : "Prohlížení") + " úložiště dokumentace";
    if (!dlg.OpenSite(aEditable, OnGetObject, OnExistObject, AllDocumentTypes, aSessionName, aDatabaseName,
                      aTableName, aPassword, caption))
      return;
    dlg.LoadSelected(Docs);
    dlg.InternalMultiExecute(dlg.FBrowseFile->Duplicate(), dlg.FSelectFile->Duplicate(), SiteColumns(),
                             "DocumentSite", "", dlg.windowTitle().toStdString());
    // Whatever closed the window, the ticked documents go back.
    dlg.SaveSelected(Docs);
    dlg.CloseSite();
  });
}

bool TBrwDocumentSite::MultiSelect(const std::string& aSessionName, const std::string& aDatabaseName,
                                   const std::string& aTableName, const std::string& aPassword,
                                   std::vector<std::int32_t>& Docs, std::uint16_t aDocumentTypes) {
  return Guarded("TBrwDocumentSite", [&] {
    TBrwDocumentSite dlg(MainForm());
    if (!dlg.OpenSite(false, nullptr, nullptr, aDocumentTypes, aSessionName, aDatabaseName, aTableName, aPassword,
                      "Výběr dokumentů"))
      return false;
    dlg.LoadSelected(Docs);
    const bool ok = dlg.InternalMultiSelect(dlg.FBrowseFile->Duplicate(), dlg.FSelectFile->Duplicate(), SiteColumns(),
                                            "DocumentSite", "", dlg.windowTitle().toStdString());
    if (ok) dlg.SaveSelected(Docs);
    dlg.CloseSite();
    return ok;
  });
}

bool TBrwDocumentSite::Select(const std::string& aSessionName, const std::string& aDatabaseName,
                              const std::string& aTableName, const std::string& aPassword, std::int32_t& DocId,
                              std::uint16_t aDocumentTypes) {
  std::vector<std::int32_t> docs;
  if (DocId != 0) docs.push_back(DocId);
  // The one document is the ticked one, or the focused one when none is ticked.
  if (!MultiSelect(aSessionName, aDatabaseName, aTableName, aPassword, docs, aDocumentTypes) || docs.empty())
    return false;
  DocId = docs.front();
  return true;
}

// --- opening ---

bool TBrwDocumentSite::OpenSite(bool aEditable, const TOnGetObjectProc& OnGetObject,
                                const TOnExistObjectProc& OnExistObject, std::uint16_t aDocumentTypes,
                                const std::string& aSessionName, const std::string& aDatabaseName,
                                const std::string& aTableName, const std::string& aPassword,
                                const std::string& aCaption) {
  FSessionName = aSessionName;
  FEditable = aEditable;
  FOnGetObject = OnGetObject;
  FOnExistObject = OnExistObject;
  FDocumentTypes = aDocumentTypes & AllDocumentTypes;
  TJivError err;
  FDocSiteFile = TDocumentSiteFile::Open(aSessionName, aDatabaseName, aTableName, aPassword, true, err);
  if (!FDocSiteFile) {
    MessageJivTableError(aDatabaseName, aTableName, JivErrorText(err));
    return false;
  }
  TJivError linkErr;
  FDocLinkFile = TDocumentLinkFile::Open(aSessionName, aDatabaseName, aTableName, aPassword, false, linkErr);
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return false;
  FBrowseFile = jiv->TableOpen(aSessionName, aDatabaseName, aTableName, aPassword, DocumentSiteFields,
                               DocumentSiteIndices, TjivTableInfo{}, TjivTableOpenOptions{}, nullptr, nullptr);
  if (!FBrowseFile) {
    MessageJivTableError(aDatabaseName, aTableName, jiv->LastErrorStr());
    return false;
  }
  if (FDocumentTypes != AllDocumentTypes)
    FBrowseFile->FilterApply("DocTypes", "DocType in (" + DocTypeNumbers(FDocumentTypes) + ")");
  Ref<IjivSession> sess = jiv->Session(aSessionName);
  Ref<IjivDatabase> db = sess ? sess->GetDatabase(aDatabaseName) : nullptr;
  std::string bare = aTableName;
  if (bare.size() >= 2 && bare.front() == '<' && bare.back() == '>') bare = bare.substr(1, bare.size() - 2);
  const std::string selName = db ? db->GetUniqueTableName("<" + bare, ">") : "<" + bare + "Sel>";
  FSelectFile = jiv->TableOpen(aSessionName, aDatabaseName, selName, "", DocumentSiteFields, DocumentSiteIndices,
                               TjivTableInfo{}, TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary}, nullptr,
                               nullptr);
  if (!FSelectFile) {
    MessageJivTableError(aDatabaseName, selName, jiv->LastErrorStr());
    return false;
  }
  std::string caption = aCaption + " - ";
  const TDocSiteBrowserEnv& env = DocSiteBrowserEnv();
  const std::string vectorDb = env.VectorDatabase ? env.VectorDatabase() : std::string();
  if (aDatabaseName != vectorDb) caption += aDatabaseName + " -> ";
  caption += aTableName;
  if (FDocumentTypes != AllDocumentTypes) caption += " (" + DocTypePluralNames(FDocumentTypes) + ")";
  setWindowTitle(Q(caption));
  // The documents of the selected objects are offered for the store of the active file only.
  const std::string activeDb = env.ActiveDatabase ? env.ActiveDatabase() : std::string();
  const std::string activeTable = env.ActiveTable ? env.ActiveTable() : std::string();
  const bool own = !activeTable.empty() && SameText(activeDb, aDatabaseName) &&
                   SameText(activeTable, aTableName.substr(0, aTableName.find('_')));
  if (QAction* a = Action("mniSelectByObjects")) {
    a->setVisible(own);
    a->setEnabled(own && env.SelectionCount && env.SelectionCount() > 0);
  }
  // The documentation archive's stores of this application.
  Ref<IAsc> asc = TablesASC();
  if (asc && asc->GetEnabledModule(PelmoModule)) {
    TJivError pe;
    Ref<IPelmoInfoFile> pelmo =
        TPelmoInfoFile::Open("applic", asc->GetAppModuleProxy(PelmoModule), "PelmoInfo", true, pe);
    if (pelmo) {
      FPelmoTables = pelmo->Tables(asc->AppName());
      pelmo->Close();
      FillPelmoMenus();
    } else
      MessageJivTableError(asc->GetAppModuleProxy(PelmoModule), "PelmoInfo", JivErrorText(pe));
  }
  LoadTopics();
  return true;
}

void TBrwDocumentSite::Run(const std::function<void()>& WhileShown) {
  if (WhileShown) QTimer::singleShot(0, this, WhileShown);
  InternalMultiExecute(FBrowseFile->Duplicate(), FSelectFile->Duplicate(), SiteColumns(), "DocumentSite", "",
                       windowTitle().toStdString());
}

void TBrwDocumentSite::CloseSite() {
  if (FPreview) FPreview->Abort();
  if (FSelectFile) FSelectFile->Close();
  FSelectFile = nullptr;
  if (FBrowseFile) FBrowseFile->Close();
  FBrowseFile = nullptr;
  if (FDocLinkFile) FDocLinkFile->Close();
  FDocLinkFile = nullptr;
  if (FDocSiteFile) FDocSiteFile->Close();
  FDocSiteFile = nullptr;
}

void TBrwDocumentSite::showEvent(QShowEvent* Event) {
  TbrwMulti::showEvent(Event);
  UpdateActions();
  ShowPreview(true);
}

void TBrwDocumentSite::hideEvent(QHideEvent* Event) {
  if (FPreview) FPreview->Abort();
  TbrwMulti::hideEvent(Event);
}

// --- configuration ---

void TBrwDocumentSite::LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TbrwMulti::LoadConfiguration(Cfg, Section);
  Action("TopicDescendntsMnu")->setChecked(Cfg.ReadBool(Section, "TopicDescendnts", true));
  const bool topics = Cfg.ReadBool(Section, "TopicVisible", true);
  FTopicPnl->setVisible(topics);
  Action("mniShowTopic")->setChecked(topics);
  const bool preview = Cfg.ReadBool(Section, "PreviewVisible", true);
  FPreview->setVisible(preview);
  Action("mniShowPrevirew")->setChecked(preview);
  if (Ref<IAsc> asc = TablesASC(); asc && asc->GetEnabledModule(PelmoModule)) {
    FPelmoLink.DatabaseName = Cfg.ReadString(Section, "Pelmolink-DatabaseName", "");
    FPelmoLink.TableName = Cfg.ReadString(Section, "Pelmolink-TableName", "");
  }
  const std::int32_t focused = Cfg.ReadInteger(Section, "TopicFocused", 0);
  if (QTreeWidgetItem* n = FindTopicNode(focused)) FTopicTree->setCurrentItem(n);
  UpdateTopicActions();
  ChangeTopics();
}

void TBrwDocumentSite::SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TbrwMulti::SaveConfiguration(Cfg, Section);
  Cfg.WriteBool(Section, "TopicDescendnts", Descendants());
  Cfg.WriteBool(Section, "TopicVisible", FTopicPnl->isVisibleTo(this));
  Cfg.WriteBool(Section, "PreviewVisible", FPreview->isVisibleTo(this));
  if (Ref<IAsc> asc = TablesASC(); asc && asc->GetEnabledModule(PelmoModule)) {
    Cfg.WriteString(Section, "Pelmolink-DatabaseName", FPelmoLink.DatabaseName);
    Cfg.WriteString(Section, "Pelmolink-TableName", FPelmoLink.TableName);
  }
  QTreeWidgetItem* cur = FTopicTree->currentItem();
  Cfg.WriteInteger(Section, "TopicFocused", cur ? cur->data(0, TDocTopicTree::CodeRole).toInt() : 0);
}

// --- commands' state ---

void TBrwDocumentSite::UpdateActions() {
  TbrwMulti::UpdateActions();
  if (FActions.empty()) return;
  const bool select = FSelectMode;
  const bool selected = Grid()->IsSelected() || (FSelectFile && FSelectFile->GetRecordCount() > 0);
  const bool links = FDocLinkFile != nullptr;
  auto set = [this](const char* Name, bool Visible, bool Enabled) {
    if (QAction* a = Action(Name)) {
      a->setVisible(Visible);
      a->setEnabled(Enabled);
    }
  };
  set("mniDocumentsIn", !select, FEditable);
  set("mniDocumentsLoad", true, FEditable);
  set("mniDocumentAddUrl", true, FEditable);
  set("mniDocumentsImport", true, FEditable && FTopicTree && FTopicTree->currentItem());
  set("mniDocumentsOut", !select, FEditable);
  set("mniDocumentsSave", true, FEditable);
  set("mniDocumentsExport", true, FEditable);
  set("mniDocumentShow", true, selected);
  set("mniDocumentsDelete", !select, FEditable && selected);
  set("mniDocumentEdit", !select, FEditable && selected);
  set("mniEditUrl", !select, FEditable && selected);
  set("mniDocumentsCut", FEditable && !select, FEditable && selected);
  set("mniDocumentsCopy", !select, selected);
  set("mniDocumentsPaste", FEditable && !select, FEditable && ClipboardHoldsDocuments());
  set("mniCrossTest", FEditable, true);
  set("mniConversionPictures", !select, FEditable && selected);
  set("mniDocumentsCopyFromServer", true, FEditable && FTopicTree && FTopicTree->currentItem());
  set("mniDocumentsCopyFromLocal", true, FEditable && FTopicTree && FTopicTree->currentItem());
  set("mniDocumentsCopyToServer", true, FEditable && selected);
  set("mniDocumentsCopyToLocal", true, FEditable && selected);
  set("mniDocumentsMoveToLink", true, FEditable && selected);
  const bool pelmo = !select && links && !FPelmoTables.empty();
  set("mniMoveToPelmo", pelmo, FEditable && selected);
  set("mniMoveFromPelmo", pelmo, FEditable);
  set("mniObjectsReport", links, selected);
  const bool view = !select && links && FOnGetObject != nullptr;
  set("mniObjectsView", view, selected);
  if (QAction* sep = findChild<QAction*>("sepObjectsView")) sep->setVisible(view);
  set("ShellBtn", true, selected);
  const bool topics = FTopicPnl->isVisibleTo(this);
  QTreeWidgetItem* cur = FTopicTree->currentItem();
  set("TopicInsertMnu", true, FEditable && topics);
  set("TopicEditMnu", true, FEditable && topics && cur);
  set("TopicDeleteMnu", true, FEditable && topics && cur && cur->parent());
  set("TopicDescendntsMnu", true, topics);
}

void TBrwDocumentSite::UpdateTopicActions() {
  QTreeWidgetItem* cur = FTopicTree->currentItem();
  if (QAction* a = Action("TopicInsertMnu")) a->setEnabled(FEditable);
  if (QAction* a = Action("TopicEditMnu")) a->setEnabled(FEditable && cur);
  if (QAction* a = Action("TopicDeleteMnu")) a->setEnabled(FEditable && cur && cur->parent());
  if (QAction* a = Action("TopicDescendntsMnu"))
    a->setToolTip(QString::fromUtf8(a->isChecked() ? "Zobrazit dokumenty pouze ve vybraném tématu"
                                                   : "Zobrazit dokumenty ve vybraném tématu a ve všech podtématech"));
}

bool TBrwDocumentSite::Descendants() const {
  QAction* a = Action("TopicDescendntsMnu");
  return a && a->isChecked();
}

void TBrwDocumentSite::UpdateFilterStatus() {
  TbrwMulti::UpdateFilterStatus();
  const std::string base = StatusText(3);
  std::string text = FFilterName;
  if (!text.empty() && !base.empty()) text += " a ";
  text += base;
  SetStatusPanel(3, text);
}

// --- list values ---

void TBrwDocumentSite::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  TbrwMulti::StoredProcedure(Rec, FieldIndex, FieldName, Value);
  if (!FDataSource || !FDocSiteFile) return;
  const TDocumentSiteRec h = HeadFromRecord(*FDataSource, Rec);
  if (FieldName == "Topic") {
    Value = h.Topic == 0 ? std::string(RootTopicName) : FDocSiteFile->ReadTopic(h.Topic, "???");
  } else if (FieldName == "DocType") {
    Value = std::string(DocumentTypeInfo(h.DocType).Name);
  } else if (FieldName == "CreationUser" || FieldName == "UpdateUser") {
    if (Ref<ISysAdminMgr> sys = TablesSysAdmin()) {
      const std::string name =
          sys->GetUserName(FieldName == "CreationUser" ? h.History.CreationUser : h.History.UpdateUser);
      if (!name.empty()) Value = name;
    }
  } else if (FieldName == "ObjectCount") {
    if (FDocLinkFile) Value = static_cast<std::int64_t>(FDocLinkFile->CountObjects(TDocumentLink{FDocSite, h.DocId}));
  } else if (FieldName == "FullName") {
    const std::string topic = h.Topic == 0 ? std::string() : FDocSiteFile->ReadTopic(h.Topic, "???");
    Value = topic.empty() || h.Caption.empty() ? topic + h.Caption : topic + "\\" + h.Caption;
  } else if (FieldName == "Picture") {
    if (h.DocType == dtPicture) {
      std::string bytes;
      if (ReadDocBytes(h.DocId, bytes)) Value = TjivValue(docrow::BytesStream(bytes));
    }
  }
}

// --- focus and preview ---

void TBrwDocumentSite::JivBrowserChange() {
  const void* rec = nullptr;
  if (FDataSource && Grid()->GetSelectedPointer(rec) && rec)
    FSelect = HeadFromRecord(*FDataSource, rec);
  else
    FSelect = TDocumentSiteRec{};
  ShowPreview(false);
  UpdateActions();
}

void TBrwDocumentSite::ShowPreview(bool Force) {
  if (!FPreview || !FDocSiteFile || !FPreview->isVisibleTo(this)) return;
  FPreview->Execute(FSessionName, FDocSiteFile->FullName(), FSelect, Force || FPreviewChanged);
  FPreviewChanged = false;
}

void TBrwDocumentSite::mniShowPrevirewClick() {
  const bool show = !FPreview->isVisibleTo(this);
  FPreview->setVisible(show);
  Action("mniShowPrevirew")->setChecked(show);
  FPreview->Abort();
  UpdateActions();
  if (show) ShowPreview(true);
}

void TBrwDocumentSite::ShellBtnClick() {
  if (!FDocSiteFile || FSelect.DocId == 0) return;
  TFrmDocumentPreview::Shell(FSessionName, FDocSiteFile->FullName(), FSelect);
}

// --- the selection ---

int TBrwDocumentSite::ReadSelect(TProgressMode Mode, const std::string& Caption,
                                 const std::function<void(const TDocumentSiteRec&)>& Proc) {
  try {
    if (FSelectFile && FSelectFile->GetRecordCount() > 0) {
      Ref<IjivDataSource> sel = FSelectFile->Duplicate();
      sel->ActivatePrimaryIndex();
      ProgressStart(Mode, sel->GetRecordCount(), Caption, InterruptQuestion);
      struct TDone {
        ~TDone() { ProgressDone(); }
      } done;
      const std::size_t size = static_cast<std::size_t>(sel->GetRecordSize());
      std::vector<std::uint8_t> recs(size * ReadBlock, 0);
      sel->First();
      while (true) {
        int read = 0;
        if (!sel->RecordsRead(recs.data(), ReadBlock, read, false, rdForward) && read <= 0) break;
        if (read <= 0) break;
        std::vector<TDocumentSiteRec> heads;
        for (int i = 0; i < read; ++i) heads.push_back(HeadFromRecord(*sel, recs.data() + static_cast<std::size_t>(i) * size));
        sel->RecordsNullDynFields(recs.data(), read);
        for (const TDocumentSiteRec& h : heads) {
          Proc(h);
          ProgressIncrement();
          if (ProgressInterrupted()) return 1;
        }
        if (read < ReadBlock) break;
      }
      return 0;
    }
    if (FSelect.DocId != 0) Proc(FSelect);
    return 0;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TBrwDocumentSite.ReadSelect: ") + e.what());
    return 2;
  }
}

void TBrwDocumentSite::SaveSelected(std::vector<std::int32_t>& Docs) {
  std::vector<std::int32_t> ids;
  ids.reserve(16);
  ReadSelect(pmNone, "", [&](const TDocumentSiteRec& H) { ids.push_back(H.DocId); });
  Docs = std::move(ids);
}

std::vector<std::int32_t> TBrwDocumentSite::SelectedIds() {
  std::vector<std::int32_t> ids;
  SaveSelected(ids);
  return ids;
}

void TBrwDocumentSite::LoadSelected(const std::vector<std::int32_t>& Docs) {
  if (Docs.empty() || !FSelectFile || !FDocSiteFile) return;
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return;
  const std::string sql = Format("INSERT INTO \"%s\" SELECT * FROM \"%s\" WHERE DocId in (%s)", FSelectFile->GetName(),
                                 FDocSiteFile->TableName(), JoinNumbers(Docs));
  Ref<IjivQuery> q = jiv->ExecQuery(FSessionName, FDocSiteFile->DatabaseName(), FDocSiteFile->Password(), sql, QueryTimeOut);
  if (jiv->LastError() != jivNone) MessageError("Chyba při vykonání naplňovacího dotazu");
  if (q) q->Close();
}

void TBrwDocumentSite::mniSelectByObjectsClick() {
  const TDocSiteBrowserEnv& env = DocSiteBrowserEnv();
  if (!FDocSiteFile || !FSelectFile || !env.SelectionTable) return;
  std::vector<TDocumentSiteRec> heads;
  FDocSiteFile->ReadDocsSel(pmProgress, "Výběr dokumentů", env.SelectionTable(), TDocHeadCondition{},
                            [&](const TDocumentSiteRec& H) { heads.push_back(H); });
  std::vector<std::int32_t> ids;
  for (const TDocumentSiteRec& h : heads) ids.push_back(h.DocId);
  // Rows ticked already stay once.
  std::vector<std::int32_t> have = SelectedIds();
  ids.erase(std::remove_if(ids.begin(), ids.end(),
                           [&](std::int32_t Id) { return std::find(have.begin(), have.end(), Id) != have.end(); }),
            ids.end());
  LoadSelected(ids);
  RefreshList();
}

void TBrwDocumentSite::RefreshList() {
  Grid()->RereadRecords();
  RestartRecordCounter();
  UpdateSelectionStatus();
  FPreviewChanged = true;
  JivBrowserChange();
}

// --- heads ---

bool TBrwDocumentSite::EditNewDocHead(TDocumentSiteRec& Head, const std::string& aCaption) {
  TDocumentSiteRec h;
  QTreeWidgetItem* cur = FTopicTree->currentItem();
  h.Topic = cur ? cur->data(0, TDocTopicTree::CodeRole).toInt() : 0;
  if (CurrentDocumentCfg().NewDocumentDlg) {
    std::vector<TDocumentSiteRec> recs{h, h};
    if (!EditNewHeads || !EditNewHeads(FDocSiteFile, recs, aCaption)) return false;
    h = recs.front();
  }
  Head = h;
  return true;
}

void TBrwDocumentSite::mniDocumentShowClick() {
  std::vector<TDocumentSiteRec> heads;
  ReadSelect(pmProgress, "Zobrazení údajů dokumentu", [&](const TDocumentSiteRec& H) { heads.push_back(H); });
  if (!heads.empty()) TfrmDocument::Execute(false, FDocSiteFile, heads, "Obsah hlaviček dokumentů");
}

void TBrwDocumentSite::mniDocumentEditClick() {
  if (!FEditable) return;
  std::vector<TDocumentSiteRec> heads;
  ReadSelect(pmProgress, "Editace údajů dokumentu", [&](const TDocumentSiteRec& H) { heads.push_back(H); });
  if (heads.empty()) return;
  // A single head is edited as itself; several take their common values.
  if (!TfrmDocument::Execute(true, FDocSiteFile, heads, "Editace údajů dokumentu")) return;
  TDocArchiveStep step("editace údajů dokumentu", FDocSiteFile->DatabaseName());
  for (const TDocumentSiteRec& h : heads)
    if (!FDocSiteFile->ModifyHead(h)) MessageError(FDocSiteFile->LastErrorStr());
  RefreshList();
}

void TBrwDocumentSite::RemoveDocLinks(const std::vector<std::int32_t>& Docs) {
  if (!FDocLinkFile || Docs.empty()) return;
  ProgressStart(pmProgress, static_cast<int>(Docs.size()), "Mazání vazeb na dokumenty", InterruptQuestion);
  struct TDone {
    ~TDone() { ProgressDone(); }
  } done;
  for (std::int32_t id : Docs) {
    if (ProgressInterrupted()) break;
    const TDocumentLink link{"", id};
    if (FDocLinkFile->AnyObject(link) && ProgressQuestion("DeleteLink", "Odstranit odkazy na dokumenty?"))
      FDocLinkFile->DeleteObjectLinks(link);
    ProgressIncrement();
  }
}

TReadResult TBrwDocumentSite::DeleteSelected(bool AskFirst) {
  if (!FEditable) return lrOK;
  const std::vector<std::int32_t> ids = SelectedIds();
  if (ids.empty()) return lrOK;
  if (AskFirst && !Ask(Format("Odstranit vybrané dokumenty (%s)?", Num(static_cast<double>(ids.size())))))
    return lrAbort;
  TDocArchiveStep step("odstranění dokumentů", FDocSiteFile->DatabaseName());
  const TReadResult r = FDocSiteFile->DeleteDocs(ids);
  if (r == lrOK) RemoveDocLinks(ids);
  if (r == lrError) MessageError(FDocSiteFile->LastErrorStr());
  RemoveFromList(ids);
  RefreshList();
  return r;
}

void TBrwDocumentSite::mniDocumentsDeleteClick() { DeleteSelected(true); }

void TBrwDocumentSite::RemoveFromList(const std::vector<std::int32_t>& Docs) {
  // The ticks of documents that are gone go with them.
  for (std::int32_t id : Docs)
    if (FSelectFile && FSelectFile->SeekF(TjivValues{TjivValue(static_cast<std::int64_t>(id))}, true))
      FSelectFile->RecordDelete();
}

void TBrwDocumentSite::mniCrossTestClick() {
  std::vector<std::int32_t> sel = SelectedIds();
  if (!TDocCrossTestDlg::Execute(FDocSiteFile, FDocLinkFile, sel, FOnExistObject)) return;
  // The cross test's selection replaces the ticks.
  if (FSelectFile) FSelectFile->Clear();
  LoadSelected(sel);
  UpdateSelectionStatus();
  ChangeTopics();
}

// --- pictures ---

std::vector<TDocumentSiteRec> TBrwDocumentSite::SelectedHeads(TDocumentType Type) {
  std::vector<TDocumentSiteRec> heads;
  ReadSelect(pmNone, "", [&](const TDocumentSiteRec& H) {
    if (H.DocType == Type) heads.push_back(H);
  });
  return heads;
}

bool TBrwDocumentSite::ReadDocBytes(std::int32_t DocId, std::string& Bytes) {
  TMemoryStream mem;
  if (FDocSiteFile->ReadDocData(DocId, mem) != lrOK) return false;
  Bytes.assign(static_cast<std::size_t>(mem.Size()), '\0');
  mem.Seek(0, TSeekOrigin::soBeginning);
  if (!Bytes.empty()) mem.Read(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  return true;
}

void TBrwDocumentSite::StampUpdate(TDocumentSiteRec& Head) {
  Head.History.UpdateTime = Now();
  if (Ref<ISysAdminMgr> admin = TablesSysAdmin()) Head.History.UpdateUser = admin->ActiveUser();
}

int TBrwDocumentSite::EditUrls(std::vector<std::string>* Failed) {
  if (!FEditable) return 0;
  const std::vector<TDocumentSiteRec> heads = SelectedHeads(dtUrl);
  int done = 0;
  {
    TDocArchiveStep step("Změna odkazu URL", FDocSiteFile->DatabaseName());
    for (const TDocumentSiteRec& h : heads) {
      std::string content;
      if (!ReadDocBytes(h.DocId, content)) {
        if (Failed) Failed->push_back(h.SourceName + ": chyba při čtení dokumentu " + h.SourceName);
        continue;
      }
      const std::string old = ReadInternetShortcut(content);
      std::string url = old;
      if (!AskText("Změnit odkaz do internetu", "URL", url)) break;
      if (url == old) continue;
      const std::string changed = WithUrlValue(content, url);
      TDocumentSiteRec head = h;
      head.Size = static_cast<std::int64_t>(changed.size());
      StampUpdate(head);
      TStringStream data(changed);
      if (FDocSiteFile->ModifyDoc(head, data) == lrOK)
        ++done;
      else if (Failed)
        Failed->push_back(h.SourceName + ": chyba při zápisu dokumentu " + h.SourceName);
    }
  }
  RefreshList();
  ShowPreview(true);
  return done;
}

void TBrwDocumentSite::mniEditUrlClick() {
  std::vector<std::string> failed;
  EditUrls(&failed);
  ShowErrors(failed);
}

int TBrwDocumentSite::ModifySelectedPictures(const std::string& Caption, const TModifyPictureProc& Proc,
                                             std::vector<std::string>* Failed) {
  if (!FEditable) return 0;
  const std::vector<TDocumentSiteRec> heads = SelectedHeads(dtPicture);
  int done = 0;
  {
    TDocArchiveStep step(Caption, FDocSiteFile->DatabaseName());
    for (const TDocumentSiteRec& h : heads) {
      std::string bytes;
      if (!ReadDocBytes(h.DocId, bytes)) {
        if (Failed) Failed->push_back(FDocSiteFile->LastErrorStr());
        continue;
      }
      auto pic = MakeRef<TDocGdiPicture>();
      TDocumentSiteRec head = h;
      std::string changed;
      try {
        pic->LoadFromStream(bytes);
        if (!Proc(head, *pic, Failed)) continue;
        changed = pic->SaveToStream();
      } catch (const std::exception& e) {
        if (Failed) Failed->push_back(h.SourceName + ": " + e.what());
        continue;
      }
      head.Size = static_cast<std::int64_t>(changed.size());
      StampUpdate(head);
      TStringStream data(changed);
      if (FDocSiteFile->ModifyDoc(head, data) == lrOK)
        ++done;
      else if (Failed)
        Failed->push_back(FDocSiteFile->LastErrorStr());
    }
  }
  RefreshList();
  return done;
}

int TBrwDocumentSite::ConvertPictures(TImgPictureType Target, std::vector<std::string>* Failed) {
  const TJpegQuality quality = SettingsJpegQuality();
  return ModifySelectedPictures(
      "změna formátu obrázků",
      [&](TDocumentSiteRec& Head, TDocGdiPicture& Pic, std::vector<std::string>* Messages) {
        const TImgPictureType type = Pic.GetImageType();
        const int t = static_cast<int>(type);
        if (!((t >= 1 && t <= 4) || type == TImgPictureType::itIcon)) {
          if (Messages) Messages->push_back("Typ obrázku " + Head.SourceName + " neumožňuje změnu formátu");
          return false;
        }
        if (type == Target && Head.SourceName.find('.') != std::string::npos) return false;
        Pic.Convert(Target, quality);
        const std::size_t dot = Head.SourceName.rfind('.');
        Head.SourceName = (dot == std::string::npos ? Head.SourceName : Head.SourceName.substr(0, dot)) +
                          PictureTypeExt(Target);
        return true;
      },
      Failed);
}

int TBrwDocumentSite::ResizePictures(int Width, int Height, bool LockAspect, TPictureResizeUnits Units,
                                     std::vector<std::string>* Failed) {
  const TJpegQuality quality = SettingsJpegQuality();
  return ModifySelectedPictures(
      "změna rozměrů obrázků",
      [&](TDocumentSiteRec&, TDocGdiPicture& Pic, std::vector<std::string>*) {
        TfrmPictureResize::Resize(Pic, Width, Height, LockAspect, Units, quality);
        return true;
      },
      Failed);
}

void TBrwDocumentSite::mniResizePicturesClick() {
  int width = 0, height = 0;
  bool lock = true;
  TPictureResizeUnits units = pruPercent;
  if (!AskResize || !AskResize(width, height, lock, units)) return;
  std::vector<std::string> failed;
  ResizePictures(width, height, lock, units, &failed);
  ShowPreview(true);
  ShowErrors(failed);
}

int TBrwDocumentSite::TransformPictures(int Turn, std::vector<std::string>* Failed) {
  if (!FEditable) return 0;
  const std::vector<TDocumentSiteRec> heads = SelectedHeads(dtPicture);
  int done = 0;
  {
    TDocArchiveStep step("úprava obrázků", FDocSiteFile->DatabaseName());
    for (const TDocumentSiteRec& h : heads) {
      std::string bytes;
      if (!ReadDocBytes(h.DocId, bytes)) {
        if (Failed) Failed->push_back(FDocSiteFile->LastErrorStr());
        continue;
      }
      auto pic = MakeRef<TDocGdiPicture>();
      std::string turned;
      try {
        pic->LoadFromStream(bytes);
        switch (Turn) {
          case 0: pic->Transform_Rotate90(); break;
          case 1: pic->Transform_Rotate180(); break;
          case 2: pic->Transform_Rotate270(); break;
          case 3: pic->Transform_FlipHorizontal(); break;
          default: pic->Transform_FlipVertical(); break;
        }
        turned = pic->SaveToStream();
      } catch (const std::exception& e) {
        if (Failed) Failed->push_back(h.SourceName + ": " + e.what());
        continue;
      }
      // A turn that was refused leaves the bytes as they were: nothing to store.
      if (turned.empty() || turned == bytes) {
        if (Failed) Failed->push_back(h.SourceName + ": obrázek nelze otočit");
        continue;
      }
      TStringStream data(turned);
      TDocumentSiteRec head = h;
      head.Size = static_cast<std::int64_t>(turned.size());
      if (FDocSiteFile->ModifyDoc(head, data) == lrOK)
        ++done;
      else if (Failed)
        Failed->push_back(FDocSiteFile->LastErrorStr());
    }
  }
  RefreshList();
  return done;
}

// --- adding, saving and the clipboard ---

void TBrwDocumentSite::ShowErrors(const std::vector<std::string>& Messages) {
  if (Messages.empty()) return;
  std::string text;
  for (const std::string& m : Messages) text += (text.empty() ? "" : "<br>") + m;
  MessageWarning(text);
}

TReadResult TBrwDocumentSite::LoadFiles(const std::vector<std::string>& Files, const TDocumentSiteRec& Head,
                                        std::vector<std::string>* Messages) {
  if (!FEditable || Files.empty()) return lrOK;
  const TDocumentCfg cfg = CurrentDocumentCfg();
  TDocumentLoadOptions opt;
  opt.Overwrite = csInsert;
  opt.AllowDuplicity = cfg.LoadAllowDuplicity == gcsSkipAll ? csSkip : csOverwrite;
  opt.MaxDocumentSize = cfg.MaxDocumentSize;
  std::vector<std::int32_t> ids;
  TReadResult r;
  {
    TDocArchiveStep step("načtení dokumentů", FDocSiteFile->DatabaseName());
    r = FDocSiteFile->LoadDocs(Head.Topic, Head.Caption, Head.Comment, Head.AcquisitionDate, Files, ids, FDocumentTypes,
                               opt, Messages);
  }
  RefreshList();
  return r;
}

void TBrwDocumentSite::mniDocumentsLoadClick() {
  std::vector<std::string> files;
  if (!AskFiles(files)) return;
  TDocumentSiteRec head;
  if (!EditNewDocHead(head, "Nové dokumenty")) return;
  std::vector<std::string> messages;
  LoadFiles(files, head, &messages);
  ShowErrors(messages);
}

TReadResult TBrwDocumentSite::AddUrl(const std::string& Address, const TDocumentSiteRec& Head) {
  if (!FEditable || Address.empty()) return lrOK;
  TDocumentSiteRec h = Head;
  h.DocId = FDocSiteFile->UniqueDocId();
  h.DocType = dtUrl;
  h.SourceName = DocSourceName(DocBaseName(Address).empty() ? std::string("odkaz.url") : DocBaseName(Address) + ".url");
  if (h.Caption.empty()) h.Caption = Address;
  if (h.AcquisitionDate == 0) h.AcquisitionDate = Now();
  TStringStream data(MakeInternetShortcut(Address));
  TReadResult r;
  {
    TDocArchiveStep step("nový odkaz URL", FDocSiteFile->DatabaseName());
    r = FDocSiteFile->WriteDoc(h, data);
  }
  if (r == lrError) MessageError(FDocSiteFile->LastErrorStr());
  RefreshList();
  return r;
}

void TBrwDocumentSite::mniDocumentsImportClick() {
  QTreeWidgetItem* node = FTopicTree->currentItem();
  if (!FEditable || !node || !ImportDocs) return;
  const std::int32_t topic = node->data(0, TDocTopicTree::CodeRole).toInt();
  {
    TDocArchiveStep step("import dokumentů", FDocSiteFile->DatabaseName());
    if (!ImportDocs(topic, TopicName(node), FDocSiteFile)) return;
  }
  // The folders came in as subtopics: the tree is read again, the focus kept on the topic.
  LoadTopics();
  if (QTreeWidgetItem* again = FindTopicNode(topic)) FTopicTree->setCurrentItem(again);
  UpdateTopicActions();
  ChangeTopics();
  RefreshList();
}

void TBrwDocumentSite::mniDocumentAddUrlClick() {
  std::string address = "https://";
  if (!AskText("Nový odkaz URL", "Adresa", address)) return;
  TDocumentSiteRec head;
  if (!EditNewDocHead(head, "Nový odkaz URL")) return;
  AddUrl(address, head);
}

TReadResult TBrwDocumentSite::SaveSelectedTo(const std::string& Folder, int Existing, std::vector<std::string>* Saved) {
  std::vector<TDocumentSiteRec> heads;
  const int read = ReadSelect(pmNone, "", [&](const TDocumentSiteRec& H) { heads.push_back(H); });
  if (read != 0) return read == 1 ? lrAbort : lrError;
  const std::string dir = Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
  TReadResult result = lrOK;
  for (const TDocumentSiteRec& h : heads) {
    std::string name = DocBaseName(h.SourceName);
    if (name.empty()) name = "Doc" + std::to_string(h.DocId) + DocumentTypeInfo(h.DocType).DefaultExt;
    std::string file = dir + name;
    const TReadResult r = FDocSiteFile->SaveDoc(h.DocId, file, Existing);
    if (r == lrAbort) return lrAbort;
    if (r == lrError) {
      result = lrError;
      continue;
    }
    if (Saved) Saved->push_back(file);
  }
  return result;
}

TReadResult TBrwDocumentSite::ExportSelectedTo(const std::string& Folder, std::vector<std::string>* Saved,
                                               std::vector<std::string>* Messages) {
  std::vector<TDocumentSiteRec> heads;
  const int read = ReadSelect(pmNone, "", [&](const TDocumentSiteRec& H) { heads.push_back(H); });
  if (read != 0) return read == 1 ? lrAbort : lrError;
  std::string base = Folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const TTriStateCollision preset = CurrentDocumentCfg().SaveOverwrite;
  int remembered = -1;  // the answer of the question, once asked
  TReadResult result = lrOK;
  for (const TDocumentSiteRec& h : heads) {
    std::string dir = base;
    const std::string path = FDocSiteFile->ReadTopic(h.Topic, "");
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i)
      if (i == path.size() || path[i] == '\\') {
        const std::string part = DocBaseName(path.substr(start, i - start));
        if (!part.empty()) dir += "/" + part;
        start = i + 1;
      }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      if (Messages) Messages->push_back("Chyba při ukládání dokumentu " + h.SourceName);
      result = lrError;
      continue;
    }
    std::string name = DocBaseName(h.SourceName);
    if (name.empty()) name = "Doc" + std::to_string(h.DocId) + DocumentTypeInfo(h.DocType).DefaultExt;
    std::string file = dir + "/" + name;
    int existing = csOverwrite;
    switch (preset) {
      case gcsSkipAll: existing = csSkip; break;
      case gcsInsertAll: existing = csInsert; break;
      case gcsOverwriteAll: existing = csOverwrite; break;
      case gcsRequest:
        if (std::filesystem::exists(file, ec)) {
          if (remembered < 0) remembered = Ask("Přepsat existující dokumenty?") ? csOverwrite : csSkip;
          existing = remembered;
        }
        break;
    }
    const TReadResult r = FDocSiteFile->SaveDoc(h.DocId, file, existing);
    if (r == lrAbort) return lrAbort;
    if (r == lrError) {
      if (Messages) Messages->push_back("Chyba při ukládání dokumentu " + h.SourceName);
      result = lrError;
      continue;
    }
    if (Saved) Saved->push_back(file);
  }
  return result;
}

void TBrwDocumentSite::mniDocumentsExportClick() {
  std::string folder;
  if (!AskFolder(folder)) return;
  std::vector<std::string> messages;
  ExportSelectedTo(folder, nullptr, &messages);
  ShowErrors(messages);
}

void TBrwDocumentSite::mniDocumentsSaveClick() {
  std::string folder;
  if (!AskFolder(folder)) return;
  if (SaveSelectedTo(folder, csInsert) == lrError) MessageError(FDocSiteFile->LastErrorStr());
}

bool TBrwDocumentSite::CopyToClipboard(bool Cut) {
  if (Cut && !FEditable) return false;
  const std::vector<std::int32_t> ids = SelectedIds();
  if (ids.empty()) return false;
  TMemoryStream out;
  if (FDocSiteFile->WriteClips(ids, out) != lrOK) {
    MessageError(FDocSiteFile->LastErrorStr());
    return false;
  }
  QByteArray bytes(static_cast<qsizetype>(out.Size()), '\0');
  out.Seek(0, TSeekOrigin::soBeginning);
  if (!bytes.isEmpty()) out.Read(bytes.data(), bytes.size());
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(DocumentsClipFormat), bytes);
  QGuiApplication::clipboard()->setMimeData(data);
  // A cut removes the documents once the clip holds their whole content: nothing whose read
  // failed is deleted.
  if (Cut) {
    TDocArchiveStep step("vyjmutí dokumentů", FDocSiteFile->DatabaseName());
    if (FDocSiteFile->DeleteDocs(ids) == lrOK) RemoveDocLinks(ids);
    RemoveFromList(ids);
  }
  RefreshList();
  return true;
}

void TBrwDocumentSite::mniDocumentsCopyClick() { CopyToClipboard(false); }
void TBrwDocumentSite::mniDocumentsCutClick() { CopyToClipboard(true); }

TReadResult TBrwDocumentSite::PasteFromClipboard() {
  if (!FEditable) return lrOK;
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  if (!m) return lrOK;
  const bool docs = m->hasFormat(QString::fromLatin1(DocumentsClipFormat));
  const std::vector<std::string> files = !docs && m->hasUrls() ? DroppedFiles(*m) : std::vector<std::string>{};
  std::string address;
  if (!docs && files.empty() && m->hasText()) {
    const QString t = m->text().trimmed();
    if (t.startsWith("http://", Qt::CaseInsensitive) || t.startsWith("https://", Qt::CaseInsensitive))
      address = t.toStdString();
  }
  if (!docs && files.empty() && address.empty()) return lrOK;
  // The template of the new documents: the focused topic, and what the new-document dialog gives.
  TDocumentSiteRec head;
  if (!EditNewDocHead(head, "Chcete vložit dokumenty ze schránky?")) return lrAbort;
  if (docs) {
    const QByteArray bytes = m->data(QString::fromLatin1(DocumentsClipFormat));
    TStringStream data(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::vector<std::int32_t> ids;
    std::vector<std::string> skipped;
    TReadResult r;
    {
      TDocArchiveStep step("vložení dokumentů", FDocSiteFile->DatabaseName());
      r = FDocSiteFile->PasteDocs(head.Topic, head.Caption, head.Comment, head.AcquisitionDate, data, ids,
                                  FDocumentTypes, csSkip, &skipped);
    }
    if (r == lrError) MessageError(FDocSiteFile->LastErrorStr());
    RefreshList();
    return r;
  }
  if (!files.empty()) {
    std::vector<std::string> messages;
    const TReadResult r = LoadFiles(files, head, &messages);
    ShowErrors(messages);
    return r;
  }
  return AddUrl(address, head);
}

void TBrwDocumentSite::mniDocumentsPasteClick() { PasteFromClipboard(); }

void TBrwDocumentSite::dragEnterEvent(QDragEnterEvent* Event) {
  if (FEditable && !FSelectMode && Event->mimeData()->hasUrls())
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TBrwDocumentSite::dropEvent(QDropEvent* Event) {
  if (!FEditable || FSelectMode || !Event->mimeData()->hasUrls()) return;
  const std::vector<std::string> files = DroppedFiles(*Event->mimeData());
  Event->acceptProposedAction();
  TDocumentSiteRec head;
  if (!EditNewDocHead(head, "Nové dokumenty")) return;
  std::vector<std::string> messages;
  LoadFiles(files, head, &messages);
  ShowErrors(messages);
}

// --- topics ---

void TBrwDocumentSite::FillTopicNode(QTreeWidgetItem* Item, const TDocTopicNode& Node) {
  for (const auto& child : Node.Children) {
    auto* c = new QTreeWidgetItem(Item, QStringList{Q(child->Name)});
    c->setData(0, TDocTopicTree::CodeRole, child->Code);
    FillTopicNode(c, *child);
  }
}

void TBrwDocumentSite::LoadTopics() {
  FTopicTree->clear();
  TDocTopicNode root;
  LoadTopicTree(root, FDocSiteFile.get());
  auto* r = new QTreeWidgetItem(FTopicTree, QStringList{QString::fromUtf8(RootTopicName)});
  r->setData(0, TDocTopicTree::CodeRole, 0);
  FillTopicNode(r, root);
  FTopicTree->sortItems(0, Qt::AscendingOrder);
  FTopicTree->expandAll();
  FTopicTree->setCurrentItem(r);
}

QTreeWidgetItem* TBrwDocumentSite::TopicRoot() const { return FTopicTree->topLevelItem(0); }

QTreeWidgetItem* TBrwDocumentSite::FindTopicNode(std::int32_t Code) const {
  std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* N) -> QTreeWidgetItem* {
    if (!N) return nullptr;
    if (N->data(0, TDocTopicTree::CodeRole).toInt() == Code && (Code != 0 || !N->parent())) return N;
    for (int i = 0; i < N->childCount(); ++i)
      if (QTreeWidgetItem* f = find(N->child(i))) return f;
    return nullptr;
  };
  return find(TopicRoot());
}

std::string TBrwDocumentSite::TopicName(QTreeWidgetItem* Node) const { return Node ? Node->text(0).toStdString() : ""; }

std::string TBrwDocumentSite::TopicPath(QTreeWidgetItem* Node) const {
  if (!Node || !Node->parent()) return "";
  const std::string parent = TopicPath(Node->parent());
  return parent.empty() ? TopicName(Node) : parent + "\\" + TopicName(Node);
}

void TBrwDocumentSite::CollectSubtree(QTreeWidgetItem* Node, std::vector<std::int32_t>& Codes, bool AboveZero) const {
  if (!Node) return;
  const std::int32_t c = Node->data(0, TDocTopicTree::CodeRole).toInt();
  if (!AboveZero || c > 0) Codes.push_back(c);
  for (int i = 0; i < Node->childCount(); ++i) CollectSubtree(Node->child(i), Codes, AboveZero);
}

bool TBrwDocumentSite::CheckTopicName(const std::string& Name, const std::string& Path) {
  if (Name.find('\\') != std::string::npos) {
    MessageWarning("Jméno tématu nesmí obsahovat \"\\\"");
    return false;
  }
  if (FDocSiteFile->ExistsTopic(Path)) {
    MessageWarning("Téma " + Path + " již existuje");
    return false;
  }
  return true;
}

void TBrwDocumentSite::TopicInsertMnuClick() {
  if (!FEditable) return;
  QTreeWidgetItem* parent = FTopicTree->currentItem();
  if (!parent) parent = TopicRoot();
  std::string name;
  if (!AskText("Nové téma", "Jméno", name) || name.empty()) return;
  const std::string base = TopicPath(parent);
  const std::string path = base.empty() ? name : base + "\\" + name;
  if (!CheckTopicName(name, path)) return;
  QTreeWidgetItem* node = nullptr;
  {
    TDocArchiveStep step("přidání tématu dokumentů", FDocSiteFile->DatabaseName());
    node = new QTreeWidgetItem(parent, QStringList{Q(name)});
    node->setData(0, TDocTopicTree::CodeRole, FDocSiteFile->WriteTopic(path));
  }
  parent->sortChildren(0, Qt::AscendingOrder);
  parent->setExpanded(true);
  FTopicTree->setCurrentItem(node);
  FTopicTree->setFocus();
  UpdateTopicActions();
  ChangeTopics();
}

void TBrwDocumentSite::RewriteSubtreePaths(QTreeWidgetItem* Node, bool Report) {
  const std::int32_t c = Node->data(0, TDocTopicTree::CodeRole).toInt();
  if (c > 0 && !FDocSiteFile->ModifyTopic(c, TopicPath(Node)) && Report)
    MessageError("Chyba při změně názvu tématu " + Num(c));
  for (int i = 0; i < Node->childCount(); ++i) RewriteSubtreePaths(Node->child(i), Report);
}

void TBrwDocumentSite::TopicEditMnuClick() {
  if (!FEditable) return;
  QTreeWidgetItem* node = FTopicTree->currentItem();
  if (!node || !node->parent()) return;
  std::string name = TopicName(node);
  if (!AskText("Přejmenovat téma", "Jméno", name) || name.empty() || name == TopicName(node)) return;
  const std::string base = TopicPath(node->parent());
  const std::string path = base.empty() ? name : base + "\\" + name;
  if (!CheckTopicName(name, path)) return;
  node->setText(0, Q(name));
  {
    TDocArchiveStep step("editace tématu dokumentů", FDocSiteFile->DatabaseName());
    RewriteSubtreePaths(node, true);
  }
  node->parent()->sortChildren(0, Qt::AscendingOrder);
  FTopicTree->setFocus();
}

void TBrwDocumentSite::TopicDeleteMnuClick() {
  if (!FEditable) return;
  QTreeWidgetItem* node = FTopicTree->currentItem();
  if (!node || !node->parent()) return;
  std::vector<std::int32_t> topics;
  CollectSubtree(node, topics, true);
  std::vector<std::int32_t> docs;
  if (!topics.empty())
    FDocSiteFile->ReadDocs(pmProgress, "Hledám dokumenty k vymazání", "Topic in (" + JoinNumbers(topics) + ")",
                           [&](const TDocumentSiteRec& H) { docs.push_back(H.DocId); });
  if (!Ask(Format("Vymazat vybraná témata (%d) a související dokumenty (%d)?", static_cast<int>(topics.size()),
                  static_cast<int>(docs.size()))))
    return;
  QTreeWidgetItem* parent = node->parent();
  const int at = parent->indexOfChild(node);
  QTreeWidgetItem* next = at + 1 < parent->childCount() ? parent->child(at + 1) : parent;
  {
    TDocArchiveStep step("odstranění tématu dokumentů", FDocSiteFile->DatabaseName());
    if (!docs.empty()) {
      ProgressStart(pmProgress, static_cast<int>(docs.size()), "Mazání dokumentů vybraných témat", InterruptQuestion);
      TReadResult r;
      try {
        r = FDocSiteFile->DeleteDocs(docs, [](int, int, bool& Abort) { Abort = ProgressInterrupted(); });
      } catch (...) {
        ProgressDone();
        throw;
      }
      ProgressDone();
      if (r != lrOK) {
        if (r == lrError) MessageError(FDocSiteFile->LastErrorStr());
        return;
      }
      RemoveDocLinks(docs);
      RemoveFromList(docs);
    }
    for (std::int32_t t : topics)
      if (!FDocSiteFile->DeleteTopic(t)) MessageError(Format("Chyba při mazání tématu %d", t));
  }
  delete node;
  FTopicTree->setCurrentItem(next);
  UpdateTopicActions();
  ChangeTopics();
}

bool TBrwDocumentSite::MoveTopic(QTreeWidgetItem* Dragged, QTreeWidgetItem* Target) {
  if (!FEditable || !Dragged || !Target || !Dragged->parent()) return false;
  for (QTreeWidgetItem* p = Target; p; p = p->parent())
    if (p == Dragged) return false;
  // A sibling of the same name under the target would give two topics one path.
  const std::string base = TopicPath(Target);
  const std::string path = base.empty() ? TopicName(Dragged) : base + "\\" + TopicName(Dragged);
  if (Dragged->parent() != Target && FDocSiteFile->ExistsTopic(path)) {
    MessageWarning("Téma " + path + " již existuje");
    return false;
  }
  Dragged->parent()->removeChild(Dragged);
  Target->insertChild(0, Dragged);
  Target->setExpanded(true);
  Target->sortChildren(0, Qt::AscendingOrder);
  {
    TDocArchiveStep step("editace tématu dokumentů", FDocSiteFile->DatabaseName());
    RewriteSubtreePaths(Dragged, true);
  }
  FTopicTree->setCurrentItem(Dragged);
  return true;
}

bool TBrwDocumentSite::MoveDocumentsToTopic(QTreeWidgetItem* Target) {
  if (!FEditable || !Target) return false;
  const int ticked = FSelectFile ? FSelectFile->GetRecordCount() : 0;
  const std::string what = ticked > 0 ? Num(ticked) : FSelect.SourceName;
  if (!Ask(Format("Změnit téma dokumentů (%s) na \"%s\"?", what, TopicName(Target)))) return false;
  const std::int32_t topic = Target->data(0, TDocTopicTree::CodeRole).toInt();
  {
    TDocArchiveStep step("změna tématu dokumentů", FDocSiteFile->DatabaseName());
    std::vector<TDocumentSiteRec> heads;
    ReadSelect(pmProgress, "změna tématu dokumentů", [&](const TDocumentSiteRec& H) { heads.push_back(H); });
    for (TDocumentSiteRec h : heads) {
      if (h.Topic == topic) continue;
      TDocumentSiteRec stored;
      if (!FDocSiteFile->ReadHead(h.DocId, stored)) continue;
      stored.Topic = topic;
      if (!FDocSiteFile->ModifyHead(stored)) {
        ProgressError("Chyba při změně tématu dokumentu " + Num(h.DocId));
        continue;
      }
      // The ticked copy follows the store.
      if (FSelectFile && FSelectFile->SeekF(TjivValues{TjivValue(static_cast<std::int64_t>(h.DocId))}, true)) {
        std::vector<std::uint8_t> rec(static_cast<std::size_t>(FSelectFile->GetRecordSize()), 0);
        if (FSelectFile->RecordRead(rec.data(), false)) {
          FSelectFile->SetValue(rec.data(), "Topic", TjivValue(static_cast<std::int64_t>(topic)));
          FSelectFile->RecordModify(rec.data(), false);
        }
        FSelectFile->RecordNull(rec.data());
      }
    }
  }
  RefreshList();
  return true;
}

void TBrwDocumentSite::TopicDescendntsMnuClick() {
  UpdateTopicActions();
  ChangeTopics();
}

void TBrwDocumentSite::mniShowTopicClick() {
  const bool show = !FTopicPnl->isVisibleTo(this);
  FTopicPnl->setVisible(show);
  Action("mniShowTopic")->setChecked(show);
  ChangeTopics();
  UpdateActions();
}

void TBrwDocumentSite::ChangeTopics() {
  QTreeWidgetItem* node = FTopicTree->currentItem();
  if (!FDataSource || !node) return;
  if (node->parent() && node->data(0, TDocTopicTree::CodeRole).toInt() == 0 && FEditable) {
    TDocArchiveStep step("založení chybějícího tématu dokumentu", FDocSiteFile->DatabaseName());
    node->setData(0, TDocTopicTree::CodeRole, FDocSiteFile->WriteTopic(TopicPath(node)));
  }
  FFilterTopics.clear();
  FFilterName.clear();
  if (FTopicPnl->isVisibleTo(this)) {
    if (!Descendants()) {
      FFilterTopics.push_back(node->data(0, TDocTopicTree::CodeRole).toInt());
      FFilterName = " Téma " + TopicName(node);
    } else if (node->parent()) {
      CollectSubtree(node, FFilterTopics, true);
      FFilterName = " Témata " + TopicName(node) + " ... ";
    }
  }
  auto apply = [this](const Ref<IjivDataSource>& S) {
    if (!S) return;
    S->FilterRemove("Topic");
    if (!FFilterTopics.empty()) S->FilterApply("Topic", "Topic in (" + JoinNumbers(FFilterTopics) + ")");
  };
  apply(FListSource ? FListSource : FDataSource);
  if (MultiMode()) apply(FSelectDataSource);
  RangeApply(FListSource ? FListSource : FDataSource);
  if (MultiMode() && FSelectDataSource) {
    FSelectDataSource->SetActiveIndex((FListSource ? FListSource : FDataSource)->GetActiveIndex());
    RangeApply(FSelectDataSource);
  }
  Grid()->RereadRecords();
  UpdateFilterStatus();
  RestartRecordCounter();
  UpdateSelectionStatus();
  // The focused row may be another one now, or none: the preview follows it.
  JivBrowserChange();
}

void TBrwDocumentSite::RangeApply(const Ref<IjivDataSource>& S) {
  if (!S) return;
  const std::string index = S->GetActiveIndex();
  static const std::pair<const char*, const char*> twins[] = {
      {"Caption", "TopicCaption"}, {"Date", "TopicDate"}, {"Type", "TopicType"}};
  if (FFilterTopics.size() == 1) {
    for (const auto& t : twins)
      if (index == t.first) S->SetActiveIndex(t.second);
    S->RangeClear();
    const std::string now = S->GetActiveIndex();
    const TjivValue topic(static_cast<std::int64_t>(FFilterTopics.front()));
    // The topic's whole key range of the active topic-prefixed index, whatever its other fields.
    if (now.rfind("Topic", 0) == 0) S->RangeApplyF(TjivValues{topic}, TjivValues{topic});
  } else {
    for (const auto& t : twins)
      if (index == t.second) S->SetActiveIndex(t.first);
    S->RangeClear();
  }
}

}  // namespace korvi
