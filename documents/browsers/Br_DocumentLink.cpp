#include "documents/browsers/Br_DocumentLink.h"
#include "documents/browsers/Br_DocumentSite.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <set>
#include <exception>

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "config/Ed_InputEdit.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/R_DocContent.h"
#include "documents/R_DocFiles.h"
#include "documents/R_DocRow.h"
#include "documents/S_PelmoInfoFile.h"
#include "documents/T_DocPicture.h"
#include "documents/browsers/F_DocumentPreview.h"
#include "documents/browsers/R_DocBrowse.h"
#include "documents/dialogs/D_Document.h"
#include "layers/grf/I_SelectFile.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Stream.h"
#include "selection/S_SelectFile.h"
#include "shell/gui/R_Documents.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

namespace {

constexpr int QueryTimeOut = 60000;
constexpr int ReadBlock = 1000;
constexpr int PelmoModule = 33;
const char* const InterruptQuestion = "Chcete skutečně přerušit průběh?";

QString Q(const std::string& S) { return QString::fromStdString(S); }
std::string Num(double N) { return FormatNumber(N, 0, false); }

const char* const LinkTypeNames[] = {"Nepodporovaný dokument", "Obrázek",        "Dokument aplikace Word",
                                     "Soubor aplikace Excel",  "Soubor Adobe PDF", "Video soubor",
                                     "Textový soubor",         "Soubor RTF",       "Soubor Html",
                                     "Kalibrace videa",        "Odkaz na adresu url", "Audio soubor"};

TWizardField Col(const char* Name, TWizardDataType Type, TWizardVisible Visible, const char* Index, int Width,
                 TWizardAlignment Align, TAgregationType Agr) {
  TWizardField f;
  f.Name = Name;
  f.DataType = Type;
  f.Visible = Visible;
  f.LinkIndex = Index;
  f.Width = Width;
  f.Alignment = Align;
  f.Agregation = Agr;
  return f;
}

TWizardFields LinkColumns() {
  TWizardFields w = {
      Col("DocSite", wtUnchanged, wvShow, "", 21, waDefault, agList),
      Col("DocId", wtUnchanged, wvHide, "DocId", 120, waDefault, agList),
      Col("Topic", wtDocTopics, wvShow, "Topic", 120, waLeftJustify, agList),
      Col("SourceName", wtUnchanged, wvHide, "SourceName", 250, waDefault, agList),
      Col("DocType", wtItems, wvShow, "DocType", 21, waLeftJustify, agCase),
      Col("Caption", wtUnchanged, wvShow, "Caption", 250, waDefault, agList),
      Col("AcquisitionDate", wtUnchanged, wvShow, "Date", 140, waDefault, agList),
      Col("Size", wtUnchanged, wvShow, "", 100, waDefault, agSum),
      Col("Crc", wtUnchanged, wvNever, "", 0, waDefault, agList),
      Col("Comment", wtUnchanged, wvHide, "", 0, waDefault, agList),
      Col("CreationTime", wtCreationTime, wvHide, "", 0, waDefault, agInterval),
      Col("CreationUser", wtCreationUser, wvHide, "", 0, waDefault, agCase),
      Col("UpdateTime", wtUpdateTime, wvHide, "", 0, waDefault, agInterval),
      Col("UpdateUser", wtUpdateUser, wvHide, "", 0, waDefault, agCase),
      Col("TopicName", wtUnchanged, wvHide, "", 0, waDefault, agList),
      Col("FullName", wtUnchanged, wvHide, "", 0, waDefault, agList),
      Col("Select", wtSelect, wvNever, "", 21, waDefault, agList),
      Col("ObjectCount", wtUnchanged, wvNever, "", 21, waRightJustify, agList),
      Col("Picture", wtUnchanged, wvNever, "", 0, waDefault, agList),
  };
  w[5].DefaultIndex = true;
  w[4].Params =
      "\"0=Nepodporovaný dokument\",\"1=Obrázek\",\"2=Dokument aplikace Word\",\"3=Soubor aplikace Excel\","
      "\"4=Soubor Adobe PDF\",\"5=Video soubor\",\"6=Textový soubor\", \"7=Soubor formátu RTF\", \"8=Webová "
      "stránka\", \"9=Kalibrace videa\", \"10=Odkaz na arresu url\"";
  w[16].Position = 1;
  w[16].ReadOnly = true;
  w[17].Position = 2;
  return w;
}

// The session of the application's data ("applic" in the program).
const std::string& Session() { return DocLinkBrowserEnv().Session; }

std::string Quoted(const std::string& Name) { return "\"" + Name + "\""; }

bool SameStoreName(const TJivFullName& A, const TJivFullName& B) {
  return QString::compare(Q(A.DatabaseName), Q(B.DatabaseName), Qt::CaseInsensitive) == 0 &&
         QString::compare(Q(A.TableName), Q(B.TableName), Qt::CaseInsensitive) == 0;
}

}  // namespace

const TjivFields DocumentObjectFields = MakeJivFields({
    TjivField::Make("DocSite", "", jivAnsiString, 16, fmData, "Úložiště"),
    TjivField::Make("DocId", "Order", jivInt32, 0, fmData, "Dokument"),
    TjivField::Make("Topic", "", jivInt32, 0, fmData, "Téma"),
    TjivField::Make("SourceName", "", jivAnsiString, 64, fmData, "Jméno souboru"),
    TjivField::Make("DocType", "", jivByte, 0, fmData, "Typ dokumentu"),
    TjivField::Make("Caption", "", jivAnsiString, 100, fmData, "Popis"),
    TjivField::Make("AcquisitionDate", "ConversionDate", jivDateTime, 0, fmData, "Datum zpracování"),
    TjivField::Make("Size", "", jivInt64, 0, fmData, "Velikost [B]"),
    TjivField::Make("Crc", "", jivWord32, 0, fmData, "CRC"),
    TjivField::Make("Comment", "", jivAnsiText, 0, fmData, "Poznámka"),
    TjivField::Make("CreationTime", "", jivDateTime, 0, fmData, "Datum založení"),
    TjivField::Make("CreationUser", "", jivWord32, 0, fmData, "Založil"),
    TjivField::Make("UpdateTime", "", jivDateTime, 0, fmData, "Datum aktualizace"),
    TjivField::Make("UpdateUser", "", jivWord32, 0, fmData, "Aktualizoval"),
    TjivField::Make("TopicName", "", jivAnsiText, 0, fmData, "TopicName"),
    TjivField::Make("FullName", "", jivAnsiString, 0, fmCalculated, "Plné jméno"),
    TjivField::Make("Select", "", jivBoolean, 0, fmCalculated, "Výběr"),
    TjivField::Make("ObjectCount", "", jivWord32, 0, fmCalculated, "Objekty"),
    TjivField::Make("Picture", "", jivPicture, 0, fmCalculated, "Obrázek"),
});

const TjivIndices DocumentObjectIndices = MakeJivIndices({
    TjivIndex::Make("DocId", "DocSite;DocId", "Číslo", true, true, false, false),
    TjivIndex::Make("Topic", "DocSite;Topic;DocId", "Téma", false, true, false, false),
    TjivIndex::Make("SourceName", "SourceName;DocSite;DocId", "Název souboru", false, true, false, false),
    TjivIndex::Make("Caption", "Caption;DocSite;DocId", "Popis", false, true, false, false),
    TjivIndex::Make("DocType", "DocType;DocSite;DocId", "Typ dokumentu", false, true, false, false),
    TjivIndex::Make("Date", "AcquisitionDate;DocSite;DocId", "Zpracování dokumentu", false, true, false, true),
});

std::string LinkTableNameOf(const std::string& StoreTable) {
  if (StoreTable.size() >= 2 && StoreTable.front() == '<' && StoreTable.back() == '>')
    return StoreTable.substr(0, StoreTable.size() - 1) + "X>";
  return StoreTable + "X";
}

std::string DocLinkFillObjectSql(const std::string& BrowseTable, const std::string& Site,
                                 const std::string& StoreDatabase, const std::string& StoreTable,
                                 const std::string& LinkTable, const TGrfIdt& Idt, std::uint16_t DocumentTypes) {
  const std::string site = SqlTextLiteral(Site);
  std::string sql = "INSERT INTO " + Quoted(BrowseTable) + " SELECT " + site +
                    " as DocSite, X.DocId,   D.Topic, D.SourceName, D.DocType, D.Caption, D.AcquisitionDate, D.Size, "
                    "D.Crc,   D.Comment, D.CreationTime, D.CreationUser, D.UpdateTime, D.UpdateUser, '' as TopicName "
                    "FROM " +
                    Quoted(StoreDatabase) + "." + Quoted(StoreTable) + " as D RIGHT JOIN " + Quoted(LinkTable) +
                    " as X ON (D.DocId=X.DocId) WHERE (X.DocSite = " + site + ")AND(X.Kind=" +
                    std::to_string(Idt.Kind) + ")AND(X.Level=" + std::to_string(Idt.Level) + ")AND(X.Specif=" +
                    std::to_string(Idt.Specif) + ")AND(X.Number=" + std::to_string(Idt.Number) + ")";
  if ((DocumentTypes & AllDocumentTypes) != AllDocumentTypes)
    sql += "AND(D.DocType in (" + DocTypeNumbers(DocumentTypes) + "))";
  return sql;
}

std::string DocLinkFillSelectionSql(const std::string& BrowseTable, const std::string& Site,
                                    const std::string& StoreDatabase, const std::string& StoreTable,
                                    const std::string& LinkTable, const std::string& SelectTable) {
  const std::string site = SqlTextLiteral(Site);
  return "INSERT INTO " + Quoted(BrowseTable) + " SELECT " + site + " as DocSite, *, '' as TopicName FROM " +
         Quoted(StoreDatabase) + "." + Quoted(StoreTable) + " as A RIGHT JOIN (SELECT DocId FROM " + Quoted(LinkTable) +
         "  as B JOIN " + Quoted(SelectTable) + " USING(Kind, Level, Specif, Number) WHERE (B.DocSite = " + site +
         ") GROUP BY DocId) as S USING (DocId)";
}

std::string DocLinkObjectsSql(const std::string& SelectTable, const std::string& LinkTable, const std::string& Site,
                              std::int32_t DocId) {
  return "SELECT Kind, Level, Specif, Number FROM " + Quoted(SelectTable) + " JOIN " + Quoted(LinkTable) +
         " USING (Kind, Level, Specif, Number) WHERE (DocSite = " + SqlTextLiteral(Site) +
         ") and (DocId = " + std::to_string(DocId) + ")";
}

std::string DocLinkLoadSelectedSql(const std::string& SelectTable, const std::string& BrowseTable,
                                   const std::vector<TDocumentLink>& Links) {
  std::string cond;
  for (const TDocumentLink& l : Links)
    cond += (cond.empty() ? "" : " OR ") + std::string("((DocSite = ") + SqlTextLiteral(l.Site) +
            ")AND(DocId = " + std::to_string(l.Id) + "))";
  return "INSERT INTO " + Quoted(SelectTable) + " SELECT * FROM " + Quoted(BrowseTable) + " WHERE " +
         (cond.empty() ? std::string("1=0") : cond);
}

TDocLinkBrowserEnv& DocLinkBrowserEnv() {
  static TDocLinkBrowserEnv env;
  return env;
}

// --- the browser ---

TBrwDocumentLink::TBrwDocumentLink(QWidget* Owner) : TbrwMulti(Owner) {
  setObjectName("BrwDocumentLink");
  setWindowTitle(QString::fromUtf8("Dokumentace - vazby"));
  Ask = [](const std::string& Q) { return MessageQuestion(Q); };
  // The question belongs to this window: parented to the main window it could stand behind it.
  AskText = [this](const std::string& Title, const std::string& Label, std::string& Value) {
    TInputEditDlg dlg(this);
    dlg.AddString(Label, 250, Value, 2083, 0, "", ipFocused);
    return dlg.Execute(Title);
  };
  AskFiles = [this](std::vector<std::string>& Files) {
    QStringList filters;
    for (int t = 0; t < DocumentTypeCount; ++t) {
      if (!(FDocumentTypes & (1u << t))) continue;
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
  EditHeads = [](bool Edit, const Ref<TDocumentSiteFile>& Store, std::vector<TDocumentSiteRec>& Heads,
                 const std::string& Caption) { return TfrmDocument::Execute(Edit, Store, Heads, Caption); };
  Warn = [](const std::string& Text) { MessageWarning(Text); };
  AskResize = [](int& Width, int& Height, bool& Lock, TPictureResizeUnits& Units) {
    return TfrmPictureResize::Execute(Width, Height, Lock, Units);
  };
  ShowMessages = [](const std::vector<std::string>& Messages) {
    if (Messages.empty()) return;
    std::string text;
    for (const std::string& m : Messages) text += (text.empty() ? "" : "<br>") + m;
    MessageWarning(text);
  };
  AskPassword = [this](const TJivFullName& Store, std::string& Password) {
    TInputEditDlg dlg(this);
    dlg.AddString(Store.DatabaseName + " -> " + Store.TableName, 200, Password, 64, '*', "", ipFocused);
    return dlg.Execute("Heslo úložiště");
  };

  ChooseDocs = [this](const TJivFullName& Store, std::vector<std::int32_t>& Docs) {
    return TBrwDocumentSite::MultiSelect(Session(), Store.DatabaseName, Store.TableName, Store.Password, Docs,
                                         FDocumentTypes);
  };
  QToolBar* bar = Toolbar();
  bar->addAction(AddAction("mniDocumentShow", "Zobrazení údajů dokumentu", "", &TBrwDocumentLink::mniDocumentShowClick));
  FAddMenu = new QMenu(this);
  QAction* add = AddAction("mniDocumentsAdd", "Připojení dokumentů", "", nullptr);
  add->setMenu(FAddMenu);
  bar->addAction(add);
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(add))) b->setPopupMode(QToolButton::InstantPopup);
  AddAction("mniDocumentsAddNew", "Nový dokument", "", &TBrwDocumentLink::mniDocumentsAddNewClick, FAddMenu)
      ->setShortcut(QKeySequence(Qt::Key_Insert));
  AddAction("mniDocumentAddUrl", "Nový odkaz URL", "", &TBrwDocumentLink::mniDocumentAddUrlClick, FAddMenu);
  bar->addAction(AddAction("mniDocumentEdit", "Editace údajů dokumentů", "", &TBrwDocumentLink::mniDocumentEditClick));
  bar->addAction(AddAction("mniDocumentsDelete", "Odstranění dokumentů", "", &TBrwDocumentLink::mniDocumentsDeleteClick));
  Action("mniDocumentsDelete")->setShortcut(QKeySequence::Delete);
  bar->addAction(AddAction("mniDocumentsSave", "Uložení dokumentů", "", &TBrwDocumentLink::mniDocumentsSaveClick));
  bar->addAction(AddAction("mniDocumentShare", "Sdílení dokumentů", "Sdílet dokumenty mezi všemy objekty",
                           &TBrwDocumentLink::mniDocumentShareClick));
  // "Dávkové úpravy obrázků": turns, flips, formats and sizes of the selected pictures.
  auto* pictures = new QMenu(this);
  QAction* conv = AddAction("mniConversionPictures", "Dávkové úpravy obrázků", "", nullptr);
  conv->setMenu(pictures);
  bar->addAction(conv);
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(conv))) b->setPopupMode(QToolButton::InstantPopup);
  pictures->addAction(AddAction("mniResizePictures", "Změnit rozměr ...", "", &TBrwDocumentLink::mniResizePicturesClick));
  auto pictureMenu = [this, pictures](const char* Name, const char* Caption,
                                      std::initializer_list<const char*> Items,
                                      int (TBrwDocumentLink::*Command)(int, std::vector<std::string>*)) {
    QMenu* m = pictures->addMenu(QString::fromUtf8(Caption));
    m->setObjectName(Name);
    int tag = 0;
    for (const char* item : Items) {
      QAction* a = m->addAction(QString::fromUtf8(item));
      a->setData(++tag);
      connect(a, &QAction::triggered, this, [this, Command, tag] {
        std::vector<std::string> messages;
        (this->*Command)(tag, &messages);
        ShowPreview(true);
        if (ShowMessages) ShowMessages(messages);
      });
    }
  };
  pictureMenu("mniRotatePictures", "Natočit", {"90°", "180°", "270°"}, &TBrwDocumentLink::RotatePictures);
  pictureMenu("mniFlipPictures", "Převrátit", {"Horizontálně", "Vertikálně"}, &TBrwDocumentLink::FlipPictures);
  pictureMenu("mniFormatPicture", "Formát", {"Jpeg", "Bmp", "Gif", "Png"}, &TBrwDocumentLink::FormatPictures);
  QAction* jpg = AddAction("actJpgSettings", "Konfigurace formátu JPG ...", "", nullptr);
  connect(jpg, &QAction::triggered, this, [] {
    if (DocBrowserEnv().EditCfg) DocBrowserEnv().EditCfg("Environment");
  });
  pictures->addAction(jpg);
  bar->addAction(AddAction("mniEditUrl", "Úprava URL", "Úprava odkazů URL", &TBrwDocumentLink::mniEditUrlClick));
  QAction* cfg = AddAction("ConfigBtn", "Konfigurace", "Zobrazit záložku dokumentace v nastavení uživatele", nullptr);
  connect(cfg, &QAction::triggered, this, [] {
    if (DocBrowserEnv().EditCfg) DocBrowserEnv().EditCfg("Environment\\Documents");
  });
  bar->addAction(cfg);
  bar->addAction(AddAction("ShellBtn", "Shell", "Zobrazení dokumentu pomocí externího prohlížeče (Dvojklik)",
                           &TBrwDocumentLink::ShellBtnClick));
  bar->addAction(AddAction("ViewBtn", "Vyhledání objektu v mapě", "", &TBrwDocumentLink::ViewBtnClick));
  bar->addAction(AddAction("mniShowPrevirew", "Náhled", "Zobrazit / skrýt náhled", &TBrwDocumentLink::mniShowPrevirewClick));
  Action("mniShowPrevirew")->setCheckable(true);
  Action("mniShowPrevirew")->setChecked(true);
  if (QMenu* sel = SelectMenu()) {
    sel->addAction(AddAction("CutBtn", "Vyjmout", "", &TBrwDocumentLink::CutBtnClick));
    sel->addAction(AddAction("CopyBtn", "Kopírovat", "", &TBrwDocumentLink::CopyBtnClick));
    sel->addAction(AddAction("PasteBtn", "Vložit", "", &TBrwDocumentLink::PasteBtnClick));
  }
  Action("CutBtn")->setShortcut(QKeySequence::Cut);
  Action("CopyBtn")->setShortcut(QKeySequence::Copy);
  Action("PasteBtn")->setShortcut(QKeySequence::Paste);
  for (const char* n : {"CutBtn", "CopyBtn", "PasteBtn", "mniDocumentsAddNew", "mniDocumentsDelete"}) addAction(Action(n));
  if (OkButton()) OkButton()->hide();

  FPreview = new TFrmDocumentPreview(this);
  FPreview->setMinimumWidth(163);
  FSplitter = new QSplitter(Qt::Horizontal, this);
  FSplitter->setObjectName("splPreview");
  if (QLayout* l = layout()) {
    if (QLayoutItem* old = l->replaceWidget(Grid(), FSplitter)) delete old;
  }
  FSplitter->addWidget(Grid());
  FSplitter->addWidget(FPreview);
  FSplitter->setStretchFactor(0, 1);
  FSplitter->setSizes({600, 320});
  Grid()->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { JivBrowserChange(); };
  Grid()->OnDblClick = [this](TcrCustomTreeView*, PVirtualNode) { ShellBtnClick(); };
}

TBrwDocumentLink::~TBrwDocumentLink() { CloseTables(); }

QAction* TBrwDocumentLink::AddAction(const char* Name, const char* Caption, const char* Hint,
                                     void (TBrwDocumentLink::*Handler)(), QMenu* Menu) {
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
  if (Menu) Menu->addAction(a);
  FActions[Name] = a;
  return a;
}

QAction* TBrwDocumentLink::Action(const std::string& Name) const {
  auto it = FActions.find(Name);
  return it == FActions.end() ? nullptr : it->second;
}

// --- class functions ---

namespace {
template <class F>
void Guarded(F Body) {
  try {
    Body();
  } catch (const EMsg& e) {
    MessageError(e.what());
  } catch (const std::exception& e) {
    MessageError(Format("<B>Neočekávaná chyba v modulu %s!</B><BR>Zpráva : %s", "TBrwDocumentLink", e.what()));
  }
}
}  // namespace

void TBrwDocumentLink::Execute(const TGrfIdt& aIdt, const std::string& aDatabaseName, const std::string& aTableName,
                               const std::string& aPassword, bool aEditable, TLayerType aLayerType,
                               std::uint16_t aDocumentTypes, TDocumentSiteTypes aSiteTypes) {
  if ((aDocumentTypes & AllDocumentTypes) == 0) {
    MessageWarning("Seznam dokumentace není povolen pro žádný typ dokumentu!");
    return;
  }
  if ((aSiteTypes & AllDocumentSiteTypes) == 0) {
    MessageWarning("Seznam dokumentace není povolen pro žádný typ úložiště!");
    return;
  }
  Guarded([&] {
    TBrwDocumentLink dlg(MainForm());
    if (!dlg.OpenObject(aIdt, aDatabaseName, aTableName, aPassword, aEditable, aLayerType, aDocumentTypes, aSiteTypes))
      return;
    dlg.Run();
  });
}

void TBrwDocumentLink::ExecuteSelected(const Ref<ISelectFile>& SelectFile, const std::string& aDatabaseName,
                                       const std::string& aTableName, const std::string& aPassword, bool aEditable) {
  Guarded([&] {
    TBrwDocumentLink dlg(MainForm());
    if (!dlg.OpenSelection(SelectFile, aDatabaseName, aTableName, aPassword, aEditable)) return;
    dlg.Run();
  });
}

bool TBrwDocumentLink::MultiSelect(const std::vector<TGrfIdt>& aIdts, const std::string& aDatabaseName,
                                   const std::string& aTableName, const std::string& aPassword,
                                   std::vector<TDocumentLink>& aDocLinks) {
  bool result = false;
  Guarded([&] {
    TBrwDocumentLink dlg(MainForm());
    // The objects as a selection of the store's graphic file.
    Ref<ISelectFile> objects = TSelectFile::Create();
    objects->Assign(Session(), aDatabaseName, aTableName.substr(0, aTableName.find('_')), aPassword, false);
    for (const TGrfIdt& i : aIdts) objects->Insert(i, 1.0);
    if (!dlg.OpenSelection(objects, aDatabaseName, aTableName, aPassword, false)) return;
    dlg.LoadSelected(aDocLinks);
    const bool ok = dlg.InternalMultiSelect(dlg.FBrowseFile->Duplicate(), dlg.FSelectFile->Duplicate(), dlg.FColumns,
                                            "DocumentLink", "", dlg.FCaption);
    if (ok) {
      std::vector<TDocumentLink> links;
      dlg.ReadSelect(pmNone, "", [&](const TDocumentObjectRec& R) {
        if (R.Head.DocId != 0 || !R.Site.empty()) links.push_back(R.Link());
      });
      aDocLinks = std::move(links);
      result = true;
    }
    dlg.CloseTables();
    objects->Clear();
  });
  return result;
}

void TBrwDocumentLink::Run(const std::function<void()>& WhileShown) {
  if (WhileShown) QTimer::singleShot(0, this, WhileShown);
  InternalMultiExecute(FBrowseFile->Duplicate(), FSelectFile->Duplicate(), FColumns, "DocumentLink", "", FCaption);
  CloseTables();
}

// --- opening and filling ---

bool TBrwDocumentLink::OpenCommon(const std::string& aDatabaseName, const std::string& aTableName,
                                  const std::string& aPassword) {
  FDatabaseName = aDatabaseName;
  FTableName = aTableName;
  FPassword = aPassword;
  TJivError err;
  FDocLinkFile = TDocumentLinkFile::Open(Session(), aDatabaseName, aTableName, aPassword, true, err);
  if (!FDocLinkFile) {
    MessageJivTableError(aDatabaseName, LinkTableNameOf(aTableName), JivErrorText(err));
    return false;
  }
  FDocSiteFile = TDocumentSiteFile::Open(Session(), aDatabaseName, aTableName, aPassword, true, err);
  if (!FDocSiteFile) {
    MessageJivTableError(aDatabaseName, aTableName, JivErrorText(err));
    return false;
  }
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> sess = jiv ? jiv->Session(Session()) : nullptr;
  Ref<IjivDatabase> db = sess ? sess->GetDatabase(aDatabaseName) : nullptr;
  if (!db) return false;
  std::string bare = aTableName;
  if (bare.size() >= 2 && bare.front() == '<' && bare.back() == '>') bare = bare.substr(1, bare.size() - 2);
  const TjivTableOpenOptions opts{ooCanCreate, ooTemporary};
  const std::string sel = db->GetUniqueTableName("<" + bare, ">");
  FSelectFile = jiv->TableOpen(Session(), aDatabaseName, sel, "", DocumentObjectFields, DocumentObjectIndices,
                               TjivTableInfo{}, opts, nullptr, nullptr);
  const std::string brw = db->GetUniqueTableName("<" + bare, ">");
  FBrowseFile = jiv->TableOpen(Session(), aDatabaseName, brw, "", DocumentObjectFields, DocumentObjectIndices,
                               TjivTableInfo{}, opts, nullptr, nullptr);
  if (!FSelectFile || !FBrowseFile) {
    MessageJivTableError(aDatabaseName, FSelectFile ? brw : sel, jiv->LastErrorStr());
    return false;
  }
  FLink = FDocLinkFile->ReadLinkTable();
  FColumns = LinkColumns();
  BuildLinkItems();
  return true;
}

void TBrwDocumentLink::BuildLinkItems() {
  for (QAction* a : FLinkItems) {
    FAddMenu->removeAction(a);
    a->deleteLater();
  }
  FLinkItems.clear();
  FLinkItems.push_back(FAddMenu->addSeparator());
  auto item = [this](const std::string& Caption, const std::string& Hint, const std::string& Site) {
    auto* a = new QAction(QString::fromStdString(Caption), this);
    a->setToolTip(QString::fromStdString(Hint));
    a->setEnabled(FEditable);
    connect(a, &QAction::triggered, this, [this, Site] {
      try {
        mniDocumentsAddLinkClick(Site);
      } catch (const EAbort&) {
      } catch (const std::exception& e) {
        MessageError(e.what());
      }
    });
    FAddMenu->addAction(a);
    FLinkItems.push_back(a);
    return a;
  };
  // The archive's stores, each a second item after "Nový dokument", in the archive's order.
  Ref<IAsc> asc = TablesASC();
  if (FEditable && (FDocumentSiteTypes & (1u << dstPelmo)) && asc && asc->GetEnabledModule(PelmoModule)) {
    const std::vector<std::string>& tables = PelmoTables();
    const TDocLinkBrowserEnv& env = DocLinkBrowserEnv();
    const bool right = !env.HasRight || env.HasRight("Tools\\Grf\\Pelmo\\Edit");
    QAction* after = Action("mniDocumentsAddNew");
    const QList<QAction*> all = FAddMenu->actions();
    const int at = static_cast<int>(all.indexOf(after));
    QAction* before = at >= 0 && at + 1 < all.size() ? all[at + 1] : nullptr;
    for (int i = static_cast<int>(tables.size()) - 1; i >= 0; --i) {
      const std::string& t = tables[static_cast<std::size_t>(i)];
      auto* a = new QAction(QString::fromStdString("Nový dokument archivu: " + t), this);
      a->setObjectName(QString("mniPelmo%1").arg(i));
      a->setToolTip(QString::fromUtf8("Umístí nové dokumenty do archivního úložiště a připojí je k vybraným objektům"));
      const bool access = asc->SyncTableAccess(PelmoModule, t, true);
      a->setEnabled(access && right);
      connect(a, &QAction::triggered, this, [this, i] {
        try {
          mniDocumentsAddPelmo(i);
        } catch (const EAbort&) {
        } catch (const std::exception& e) {
          MessageError(e.what());
        }
      });
      FAddMenu->insertAction(before, a);
      before = a;
      FLinkItems.push_back(a);
    }
  }
  if (FDocumentSiteTypes & (1u << dstLocal))
    item("Odkaz do místního úložiště", "Připojí existující dokument z místního úložište k vybraným objektům", "")
        ->setObjectName("mniDocumentsAddLink");
  for (std::size_t i = 0; i < FLink.size(); ++i) {
    const TDocumentLinkTableRec& row = FLink[i];
    if (!SiteAllowed(row.DatabaseName)) continue;
    item("Odkaz do sdíleného úložiště: " + row.Name,
         "Připojí existující dokument ze sdíleného úložište " + JivTableText(row.DatabaseName, row.TableName) +
             " k vybraným objektům",
         row.Name)
        ->setObjectName(QString("mniDocumentsAddSite%1").arg(i));
  }
}

TReadResult TBrwDocumentLink::AttachFilesToPelmo(int Index, const std::vector<std::string>& Files,
                                                 const TDocumentSiteRec& Head, std::vector<std::string>* Messages) {
  const std::vector<std::string>& tables = PelmoTables();
  Ref<IAsc> asc = TablesASC();
  if (!FEditable || Files.empty() || !asc || Index < 0 || Index >= static_cast<int>(tables.size())) return lrOK;
  const std::string table = tables[static_cast<std::size_t>(Index)];
  const std::string db = asc->GetAppModuleProxy(PelmoModule);
  TJivError err;
  Ref<TDocumentSiteFile> store = TDocumentSiteFile::Open(Session(), db, table, "", true, err);
  if (!store) {
    MessageJivTableError(db, table, JivErrorText(err));
    return lrError;
  }
  const TDocumentCfg cfg = CurrentDocumentCfg();
  TDocumentLoadOptions opt;
  opt.Overwrite = csInsert;
  opt.AllowDuplicity = cfg.LoadAllowDuplicity == gcsSkipAll ? csSkip : csOverwrite;
  opt.MaxDocumentSize = cfg.MaxDocumentSize;
  std::vector<std::int32_t> ids;
  TReadResult r = lrOK;
  bool siteAdded = false;
  {
    struct TStep {
      explicit TStep(const std::vector<std::string>& Dbs) {
        if ((A = TablesArchive())) A->MemoryBegin("přidání nových archivních dokumentů k objektu", Dbs, 0, 0);
      }
      ~TStep() {
        try {
          if (A) A->MemoryEnd();
        } catch (...) {
        }
      }
      Ref<IArchiveMgr> A;
    } step({FDatabaseName, db});
    r = store->LoadDocs(Head.Topic, Head.Caption, Head.Comment, Head.AcquisitionDate, Files, ids, FDocumentTypes, opt,
                        Messages);
    ids.erase(std::remove(ids.begin(), ids.end(), 0), ids.end());
    bool known = false;
    for (const TDocumentLinkTableRec& row : FLink)
      if (row.Name == table) known = true;
    if (!known && !ids.empty()) {
      const TDocumentLinkTableRec row{table, db, table, ""};
      if (FDocLinkFile->WriteSite(row)) {
        FLink = FDocLinkFile->ReadLinkTable();
        siteAdded = true;
      } else if (Messages) {
        Messages->push_back(table + ": " + FDocLinkFile->LastErrorStr());
      }
    }
    if (!ids.empty() && r != lrError)
      ForSelectObjects(pmProgress, "Přidávám odkazy", [&](const TGrfIdt& Idt, const std::string&) {
        FDocLinkFile->WriteDocLinks(Idt, table, ids);
      });
  }
  if (siteAdded) BuildLinkItems();
  AddSiteRows(table, *store, ids);
  store->Close();
  RefreshList();
  return r;
}

void TBrwDocumentLink::mniDocumentsAddPelmo(int Index) {
  const std::vector<std::string>& tables = PelmoTables();
  Ref<IAsc> asc = TablesASC();
  if (!asc || Index < 0 || Index >= static_cast<int>(tables.size())) return;
  std::vector<std::string> files;
  if (!AskFiles(files)) return;
  TJivError err;
  Ref<TDocumentSiteFile> store =
      TDocumentSiteFile::Open(Session(), asc->GetAppModuleProxy(PelmoModule), tables[static_cast<std::size_t>(Index)],
                              "", true, err);
  if (!store) {
    MessageJivTableError(asc->GetAppModuleProxy(PelmoModule), tables[static_cast<std::size_t>(Index)], JivErrorText(err));
    return;
  }
  TDocumentSiteRec head;
  const bool go = EditNewDocHead(store, head, "Přidání dokumentů (" + Num(static_cast<double>(files.size())) + ")?");
  store->Close();
  if (!go) return;
  std::vector<std::string> messages;
  AttachFilesToPelmo(Index, files, head, &messages);
  if (!messages.empty()) {
    std::string text;
    for (const std::string& m : messages) text += (text.empty() ? "" : "<br>") + m;
    MessageWarning(text);
  }
}

void TBrwDocumentLink::AddSiteRows(const std::string& Site, TDocumentSiteFile& Store,
                                   const std::vector<std::int32_t>& DocIds) {
  std::vector<std::int32_t> fresh;
  for (std::int32_t id : DocIds) {
    if (FBrowseFile->SeekF(TjivValues{TjivValue(Site), TjivValue(static_cast<std::int64_t>(id))}, true)) continue;
    if (std::find(fresh.begin(), fresh.end(), id) == fresh.end()) fresh.push_back(id);
  }
  if (fresh.empty()) return;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FBrowseFile->GetRecordSize()), 0);
  for (const TDocumentSiteRec& h : Store.ReadHeads(fresh)) {
    FBrowseFile->RecordNull(rec.data());
    std::fill(rec.begin(), rec.end(), 0);
    FBrowseFile->SetValue(rec.data(), "DocSite", TjivValue(Site));
    HeadToRecord(*FBrowseFile, rec.data(), h);
    FBrowseFile->RecordAdd(rec.data());
  }
  FBrowseFile->RecordNull(rec.data());
}

TReadResult TBrwDocumentLink::LinkExisting(const std::string& Site, const std::vector<std::int32_t>& Docs) {
  if (!FEditable || Docs.empty()) return lrOK;
  Ref<TDocumentSiteFile> store = FDocLinkFile->GetLinkSite(Site);
  if (!store) {
    MessageError("Úložiště " + Site + " nenalezeno");
    return lrError;
  }
  // Only documents the store holds are linked: a number it lacks would show no document.
  std::vector<std::int32_t> ids;
  for (const TDocumentSiteRec& h : store->ReadHeads(Docs)) ids.push_back(h.DocId);
  if (ids.empty()) return lrOK;
  {
    TDocArchiveStep step("přidání odkazů na dokumenty k objektu", FDatabaseName);
    ForSelectObjects(pmProgress, "Přidání odkazů na dokumenty", [&](const TGrfIdt& Idt, const std::string&) {
      FDocLinkFile->WriteDocLinks(Idt, Site, ids);
    });
  }
  AddSiteRows(Site, *store, ids);
  RefreshList();
  return lrOK;
}

void TBrwDocumentLink::mniDocumentsAddLinkClick(const std::string& Site) {
  if (!FEditable) return;
  Ref<TDocumentSiteFile> store = FDocLinkFile->GetLinkSite(Site);
  if (!store) {
    MessageError("Úložiště " + Site + " nenalezeno");
    return;
  }
  std::vector<std::int32_t> docs;
  if (!ChooseDocs || !ChooseDocs(store->FullName(), docs) || docs.empty()) return;
  LinkExisting(Site, docs);
}

std::string TBrwDocumentLink::JoinPasswords(const std::string& A, const std::string& B) const {
  if (!A.empty() && !B.empty()) return A + "," + B;
  return A.empty() ? B : A;
}

bool TBrwDocumentLink::FillObject(const std::string& Site, const std::string& Db, const std::string& Table,
                                  const std::string& Password) {
  ++FSearched;
  Ref<IjivManager> jiv = TablesJIV();
  const std::string sql = DocLinkFillObjectSql(FBrowseFile->GetName(), Site, Db, Table, LinkTableNameOf(FTableName),
                                               FIdt, FDocumentTypes);
  Ref<IjivQuery> q = jiv->ExecQuery(Session(), FDatabaseName, Password, sql, QueryTimeOut);
  const bool ok = jiv->LastError() == jivNone;
  if (q) q->Close();
  if (!ok) {
    WriteLog(mtErr, "TBrwDocumentLink: " + jiv->LastErrorStr());
    MessageError("Chyba při vykonávání dotazu");
  }
  return ok;
}

void TBrwDocumentLink::FillSelection(const std::string& Site, const std::string& Db, const std::string& Table,
                                     const std::string& Password) {
  Ref<IjivManager> jiv = TablesJIV();
  if (!jiv->TableExists(Session(), Db, Table)) {
    MapMsgWarning("Neexistující uložiště dokumentace",
                  "Úložiště dokumentace " + JivTableText(Db, Table) + " nenalezeno");
    return;
  }
  const std::string sql = DocLinkFillSelectionSql(FBrowseFile->GetName(), Site, Db, Table, LinkTableNameOf(FTableName),
                                                  FIdtSelect->FetchTableName());
  Ref<IjivQuery> q = jiv->ExecQuery(Session(), FDatabaseName, Password, sql, QueryTimeOut);
  const bool ok = jiv->LastError() == jivNone;
  if (q) q->Close();
  if (!ok) {
    WriteLog(mtErr, "TBrwDocumentLink: " + jiv->LastErrorStr());
    MessageError("Chyba při vykonávání dotazu");
  }
}

bool TBrwDocumentLink::OpenObject(const TGrfIdt& aIdt, const std::string& aDatabaseName, const std::string& aTableName,
                                  const std::string& aPassword, bool aEditable, TLayerType aLayerType,
                                  std::uint16_t aDocumentTypes, TDocumentSiteTypes aSiteTypes) {
  FEditable = aEditable;
  FIdt = aIdt;
  FObjectCount = 1;
  FDocumentTypes = aDocumentTypes & AllDocumentTypes;
  FDocumentSiteTypes = aSiteTypes;
  FLayerType = aLayerType;
  if (!OpenCommon(aDatabaseName, aTableName, aPassword)) return false;
  FSearched = 0;
  if ((FDocumentSiteTypes & (1u << dstLocal)) && !FillObject("", aDatabaseName, aTableName, aPassword)) return false;
  Ref<IjivManager> jiv = TablesJIV();
  for (const TDocumentLinkTableRec& row : FLink) {
    if (!SiteAllowed(row.DatabaseName)) continue;
    Ref<IjivSession> sess = jiv->Session(jiv->DefaultSession());
    if (!sess || !sess->DatabaseExists(row.DatabaseName) || !jiv->TableExists(jiv->DefaultSession(), row.DatabaseName, row.TableName))
      continue;
    if (!FillObject(row.Name, row.DatabaseName, row.TableName, JoinPasswords(row.Password, aPassword))) return false;
  }
  if (FSearched == 0) MessageWarning("Nenalezeno žádné povolené úložiště!");
  const std::string grf = GrfFileName();
  const TDocLinkBrowserEnv& env = DocLinkBrowserEnv();
  if (!grf.empty() && env.ObjectName) FObjectName = env.ObjectName(grf, FIdt);
  FCaption = FLayerType != ltNone && !grf.empty() && env.ObjectName ? "Dokumentace objektu " + FObjectName : "Dokumentace";
  setWindowTitle(Q(FCaption));
  return true;
}

bool TBrwDocumentLink::OpenSelection(const Ref<ISelectFile>& SelectFile, const std::string& aDatabaseName,
                                     const std::string& aTableName, const std::string& aPassword, bool aEditable) {
  FLayerType = ltGrf;
  FEditable = aEditable;
  FIdtSelect = SelectFile;
  FObjectCount = SelectFile ? SelectFile->Count() : 0;
  FDocumentTypes = AllDocumentTypes;
  FDocumentSiteTypes = AllDocumentSiteTypes;
  if (!SelectFile || !OpenCommon(aDatabaseName, aTableName, aPassword)) return false;
  FillSelection("", aDatabaseName, aTableName, aPassword);
  for (const TDocumentLinkTableRec& row : FLink)
    FillSelection(row.Name, row.DatabaseName, row.TableName, JoinPasswords(row.Password, aPassword));
  if (FObjectCount > 1)
    for (TWizardField& w : FColumns)
      if (w.Name == "ObjectCount") w.Visible = wvShow;
  const std::string grf = GrfFileName();
  const TDocLinkBrowserEnv& env = DocLinkBrowserEnv();
  const TGrfIdt first = SelectFile->ReadFirstIdt();
  FCaption = "Dokumentace vybraných objektů - " + (env.ObjectName ? env.ObjectName(grf, first) : first.ToString());
  if (FObjectCount > 1) FCaption += " ... (" + Num(FObjectCount) + ")";
  if (FObjectCount == 1) FIdt = first;
  setWindowTitle(Q(FCaption));
  return true;
}

void TBrwDocumentLink::Refill() {
  if (!FBrowseFile) return;
  FBrowseFile->Clear();
  if (FIdtSelect && FObjectCount != 1) {
    FillSelection("", FDatabaseName, FTableName, FPassword);
    for (const TDocumentLinkTableRec& row : FLink)
      FillSelection(row.Name, row.DatabaseName, row.TableName, JoinPasswords(row.Password, FPassword));
    return;
  }
  FSearched = 0;
  if (FIdtSelect) {
    FillSelection("", FDatabaseName, FTableName, FPassword);
    for (const TDocumentLinkTableRec& row : FLink)
      FillSelection(row.Name, row.DatabaseName, row.TableName, JoinPasswords(row.Password, FPassword));
    return;
  }
  if (FDocumentSiteTypes & (1u << dstLocal)) FillObject("", FDatabaseName, FTableName, FPassword);
  Ref<IjivManager> jiv = TablesJIV();
  for (const TDocumentLinkTableRec& row : FLink)
    if (SiteAllowed(row.DatabaseName) && jiv->TableExists(jiv->DefaultSession(), row.DatabaseName, row.TableName))
      FillObject(row.Name, row.DatabaseName, row.TableName, JoinPasswords(row.Password, FPassword));
}

void TBrwDocumentLink::CloseTables() {
  if (FPreview) FPreview->Abort();
  if (FSelectFile) FSelectFile->Close();
  FSelectFile = nullptr;
  if (FBrowseFile) FBrowseFile->Close();
  FBrowseFile = nullptr;
  if (FDocSiteFile) FDocSiteFile->Close();
  FDocSiteFile = nullptr;
  if (FDocLinkFile) FDocLinkFile->Close();
  FDocLinkFile = nullptr;
}

std::string TBrwDocumentLink::GrfFileName() const {
  const std::string name = FTableName.substr(0, FTableName.find('_'));
  const TDocLinkBrowserEnv& env = DocLinkBrowserEnv();
  return env.FileExists && env.FileExists(name) ? name : std::string();
}

bool TBrwDocumentLink::SiteAllowed(const std::string& DatabaseName) const {
  Ref<IAsc> asc = TablesASC();
  if (asc && asc->GetEnabledModule(PelmoModule) &&
      QString::compare(Q(DatabaseName), Q(asc->GetAppModuleProxy(PelmoModule)), Qt::CaseInsensitive) == 0)
    return (FDocumentSiteTypes & (1u << dstPelmo)) != 0;
  return (FDocumentSiteTypes & (1u << dstShared)) != 0;
}

void TBrwDocumentLink::showEvent(QShowEvent* Event) {
  setAcceptDrops(FEditable && (FDocumentSiteTypes & (1u << dstLocal)));
  TbrwMulti::showEvent(Event);
  UpdateActions();
  ShowPreview(true);
}

void TBrwDocumentLink::hideEvent(QHideEvent* Event) {
  if (FPreview) FPreview->Abort();
  TbrwMulti::hideEvent(Event);
}

void TBrwDocumentLink::LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TbrwMulti::LoadConfiguration(Cfg, Section);
  const bool preview = Cfg.ReadBool(Section, "PreviewVisible", true);
  FPreview->setVisible(preview);
  Action("mniShowPrevirew")->setChecked(preview);
}

void TBrwDocumentLink::SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) {
  TbrwMulti::SaveConfiguration(Cfg, Section);
  Cfg.WriteBool(Section, "PreviewVisible", FPreview->isVisibleTo(this));
}

// --- rows ---

TDocumentObjectRec TBrwDocumentLink::RowOf(IjivDataSource& S, const void* Rec) const {
  TDocumentObjectRec r;
  const TjivValue site = S.GetTrueValue(Rec, "DocSite");
  r.Site = site.IsNull() || site.IsEmpty() ? std::string() : site.AsString();
  r.Head = HeadFromRecord(S, Rec);
  return r;
}

TJivFullName TBrwDocumentLink::SiteFullName(const std::string& Site) const {
  if (Site.empty()) return FDocSiteFile ? FDocSiteFile->FullName() : TJivFullName{};
  for (const TDocumentLinkTableRec& r : FLink)
    if (r.Name == Site) return TJivFullName::Make(r.DatabaseName, r.TableName, JoinPasswords(r.Password, FPassword));
  return {};
}

void TBrwDocumentLink::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  TbrwMulti::StoredProcedure(Rec, FieldIndex, FieldName, Value);
  if (!FDataSource || !FDocLinkFile) return;
  const TDocumentObjectRec row = RowOf(*FDataSource, Rec);
  const QString f = Q(FieldName).toLower();
  auto topicText = [&](bool RootName) -> std::string {
    if (row.Head.Topic == 0) return RootName ? "Základní téma" : "";
    Ref<TDocumentSiteFile> store = FDocLinkFile->GetLinkSite(row.Site);
    return store ? store->ReadTopic(row.Head.Topic, "???") : std::to_string(row.Head.Topic);
  };
  if (f == "caption") {
    if (row.Head.Crc == 0) Value = "Neznámý dokument " + Num(row.Head.DocId);
  } else if (f == "doctype") {
    const int t = static_cast<int>(row.Head.DocType);
    Value = std::string(t >= 0 && t < DocumentTypeCount ? LinkTypeNames[t] : "Nepodporovaný dokument");
  } else if (f == "creationuser" || f == "updateuser") {
    if (Ref<ISysAdminMgr> sys = TablesSysAdmin()) {
      const std::string name =
          sys->GetUserName(f == "creationuser" ? row.Head.History.CreationUser : row.Head.History.UpdateUser);
      if (!name.empty()) Value = name;
    }
  } else if (f == "objectcount") {
    if (FObjectCount > 1 && FIdtSelect) {
      Ref<IjivManager> jiv = TablesJIV();
      Ref<IjivQuery> q = jiv->ExecQuery(
          Session(), FDatabaseName, FPassword,
          DocLinkObjectsSql(FIdtSelect->FetchTableName(), LinkTableNameOf(FTableName), row.Site, row.Head.DocId),
          QueryTimeOut);
      if (!q || jiv->LastError() != jivNone) {
        Value = std::string("Chyba při vykonávání dotazu");
      } else {
        Ref<IjivDataSource> ds = QueryInterface<IjivDataSource>(q);
        const int n = ds ? ds->GetRecordCount() : 0;
        if (n == 1 && ds) {
          std::vector<std::uint8_t> rec(static_cast<std::size_t>(ds->GetRecordSize()), 0);
          ds->First();
          ds->RecordRead(rec.data(), false);
          TGrfIdt idt;
          idt.Kind = static_cast<std::uint8_t>(ds->GetTrueValue(rec.data(), "Kind").AsInt64());
          idt.Level = static_cast<std::uint16_t>(ds->GetTrueValue(rec.data(), "Level").AsInt64());
          idt.Specif = static_cast<std::int32_t>(ds->GetTrueValue(rec.data(), "Specif").AsInt64());
          idt.Number = static_cast<std::int32_t>(ds->GetTrueValue(rec.data(), "Number").AsInt64());
          ds->RecordNull(rec.data());
          const TDocLinkBrowserEnv& env = DocLinkBrowserEnv();
          Value = env.ObjectName ? env.ObjectName(GrfFileName(), idt) : idt.ToString();
        } else if (n == FObjectCount) {
          Value = std::string("všechny objekty");
        } else {
          Value = "objekty (" + Num(n) + ")";
        }
      }
      if (q) q->Close();
    }
  } else if (f == "topic") {
    Value = topicText(true);
  } else if (f == "picture") {
    if (row.Head.DocType == dtPicture) {
      TMemoryStream mem;
      std::string why;
      if (FDocLinkFile->ReadDocData(row.Link(), mem, why) == lrOK) {
        std::string bytes(static_cast<std::size_t>(mem.Size()), '\0');
        mem.Seek(0, TSeekOrigin::soBeginning);
        if (!bytes.empty()) mem.Read(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        Value = TjivValue(docrow::BytesStream(bytes));
      }
    }
  } else if (f == "fullname") {
    const std::string topic = topicText(false);
    const std::string caption = row.Head.Crc == 0 ? "Neznámý dokument " + Num(row.Head.DocId) : row.Head.Caption;
    const std::string tc = topic.empty() || caption.empty() ? topic + caption : topic + "\\" + caption;
    Value = row.Site.empty() || tc.empty() ? row.Site + tc : row.Site + ": " + tc;
  }
}

// --- focus, preview, opening ---

void TBrwDocumentLink::JivBrowserChange() {
  const void* rec = nullptr;
  if (FDataSource && Grid()->GetSelectedPointer(rec) && rec)
    FSelect = RowOf(*FDataSource, rec);
  else
    FSelect = TDocumentObjectRec{};
  ShowPreview(false);
  UpdateActions();
}

void TBrwDocumentLink::ShowPreview(bool Force) {
  if (!FPreview || !FPreview->isVisibleTo(this)) return;
  FPreview->Execute(Session(), SiteFullName(FSelect.Site), FSelect.Head, Force || FPreviewChanged);
  FPreviewChanged = false;
}

void TBrwDocumentLink::mniShowPrevirewClick() {
  const bool show = !FPreview->isVisibleTo(this);
  FPreview->setVisible(show);
  Action("mniShowPrevirew")->setChecked(show);
  FPreview->Abort();
  UpdateActions();
  if (show) ShowPreview(true);
}

void TBrwDocumentLink::ShellBtnClick() {
  if (FSelect.Head.DocId == 0) return;
  TFrmDocumentPreview::Shell(Session(), SiteFullName(FSelect.Site), FSelect.Head);
}

void TBrwDocumentLink::UpdateActions() {
  TbrwMulti::UpdateActions();
  if (FActions.empty()) return;
  const bool focused = Grid()->IsSelected();
  const bool local = (FDocumentSiteTypes & (1u << dstLocal)) != 0;
  auto set = [this](const char* Name, bool Visible, bool Enabled) {
    if (QAction* a = Action(Name)) {
      a->setVisible(Visible);
      a->setEnabled(Enabled);
    }
  };
  set("mniDocumentShow", true, focused);
  set("mniDocumentsAdd", FEditable, FEditable);
  set("mniDocumentsAddNew", local, FEditable && local);
  set("mniDocumentAddUrl", local, FEditable && local);
  set("mniDocumentEdit", FEditable, FEditable && focused);
  set("mniDocumentsDelete", FEditable, FEditable && focused);
  set("mniDocumentsSave", true, focused);
  set("mniDocumentShare", FEditable && FObjectCount > 1, FEditable);
  set("mniConversionPictures", FEditable, FEditable && focused);
  set("mniResizePictures", FEditable, FEditable && focused);
  set("mniEditUrl", FEditable, FEditable && focused);
  set("CutBtn", FEditable && local, FEditable && local && focused);
  set("CopyBtn", true, focused);
  set("PasteBtn", FEditable && local, FEditable && local && ClipboardHoldsDocuments());
  set("ConfigBtn", true, true);
  const bool view = DocLinkBrowserEnv().ShowObjects != nullptr;
  set("ViewBtn", view, focused && view);
  set("ShellBtn", true, focused);
}

// --- iteration ---

TReadResult TBrwDocumentLink::ReadSelect(TProgressMode Mode, const std::string& Caption,
                                         const std::function<void(const TDocumentObjectRec&)>& Proc) {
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
        std::vector<TDocumentObjectRec> rows;
        for (int i = 0; i < read; ++i) rows.push_back(RowOf(*sel, recs.data() + static_cast<std::size_t>(i) * size));
        sel->RecordsNullDynFields(recs.data(), read);
        for (const TDocumentObjectRec& r : rows) {
          Proc(r);
          ProgressIncrement();
          if (ProgressInterrupted()) return lrAbort;
        }
        if (read < ReadBlock) break;
      }
      return lrOK;
    }
    Proc(FSelect);
    return lrOK;
  } catch (const std::exception& e) {
    WriteLog(mtErr, std::string("TBrwDocumentLink.ReadSelect: ") + e.what());
    return lrError;
  }
}

std::vector<TDocumentObjectRec> TBrwDocumentLink::SelectedRows() {
  std::vector<TDocumentObjectRec> rows;
  ReadSelect(pmNone, "", [&](const TDocumentObjectRec& R) {
    if (R.Head.DocId != 0) rows.push_back(R);
  });
  return rows;
}

TReadResult TBrwDocumentLink::ForSelectObjects(TProgressMode Mode, const std::string& Caption,
                                               const std::function<void(const TGrfIdt&, const std::string&)>& Proc) {
  if (FIdtSelect)
    return FIdtSelect->ReadIdts(Mode, Caption, "", [&](const TGrfIdt& Idt, double) {
      const TDocLinkBrowserEnv& env = DocLinkBrowserEnv();
      Proc(Idt, env.ObjectName ? env.ObjectName(GrfFileName(), Idt) : Idt.ToString());
    });
  Proc(FIdt, FObjectName);
  return lrOK;
}

void TBrwDocumentLink::LoadSelected(const std::vector<TDocumentLink>& Links) {
  if (Links.empty() || !FSelectFile || !FBrowseFile) return;
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivQuery> q = jiv->ExecQuery(Session(), FDatabaseName, "",
                                    DocLinkLoadSelectedSql(FSelectFile->GetName(), FBrowseFile->GetName(), Links),
                                    QueryTimeOut);
  if (jiv->LastError() != jivNone) MessageError("Chyba při vykonání naplňovacího dotazu");
  if (q) q->Close();
}

void TBrwDocumentLink::RefreshList() {
  Grid()->RereadRecords();
  RestartRecordCounter();
  UpdateSelectionStatus();
  FPreviewChanged = true;
  JivBrowserChange();
}

void TBrwDocumentLink::AddLocalRows(const std::vector<std::int32_t>& DocIds) {
  std::vector<std::int32_t> fresh;
  for (std::int32_t id : DocIds) {
    if (FBrowseFile->SeekF(TjivValues{TjivValue(std::string()), TjivValue(static_cast<std::int64_t>(id))}, true)) continue;
    if (std::find(fresh.begin(), fresh.end(), id) == fresh.end()) fresh.push_back(id);
  }
  if (fresh.empty()) return;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(FBrowseFile->GetRecordSize()), 0);
  for (const TDocumentSiteRec& h : FDocSiteFile->ReadHeads(fresh)) {
    FBrowseFile->RecordNull(rec.data());
    std::fill(rec.begin(), rec.end(), 0);
    FBrowseFile->SetValue(rec.data(), "DocSite", TjivValue(std::string()));
    HeadToRecord(*FBrowseFile, rec.data(), h);
    FBrowseFile->RecordAdd(rec.data());
  }
  FBrowseFile->RecordNull(rec.data());
}

void TBrwDocumentLink::RemoveRows(const std::vector<TDocumentLink>& Links) {
  for (const TDocumentLink& l : Links)
    for (const Ref<IjivTable>& t : {FBrowseFile, FSelectFile})
      if (t && t->SeekF(TjivValues{TjivValue(l.Site), TjivValue(static_cast<std::int64_t>(l.Id))}, true)) t->RecordDelete();
}

// --- attaching (files, addresses, dropped files) ---

bool TBrwDocumentLink::EditNewDocHead(const Ref<TDocumentSiteFile>& Store, TDocumentSiteRec& Head,
                                      const std::string& Caption) {
  TDocumentSiteRec h;
  if (CurrentDocumentCfg().NewDocumentDlg) {
    // Two alike heads: the dialog marks and sets only what the user changes.
    std::vector<TDocumentSiteRec> recs{h, h};
    if (!EditHeads || !EditHeads(true, Store, recs, Caption)) return false;
    h = recs.front();
  }
  Head = h;
  return true;
}

TReadResult TBrwDocumentLink::AttachFiles(const std::vector<std::string>& Files, std::vector<std::string>* Messages,
                                          const TDocumentSiteRec& Head) {
  if (!FEditable || Files.empty()) return lrOK;
  const TDocumentCfg cfg = CurrentDocumentCfg();
  TDocumentLoadOptions opt;
  opt.Overwrite = csInsert;
  opt.AllowDuplicity = cfg.LoadAllowDuplicity == gcsSkipAll ? csSkip : csOverwrite;
  opt.MaxDocumentSize = cfg.MaxDocumentSize;
  std::vector<std::int32_t> ids;
  TReadResult r;
  {
    TDocArchiveStep step("připojení dokumentů", FDatabaseName);
    r = FDocSiteFile->LoadDocs(Head.Topic, Head.Caption, Head.Comment, Head.AcquisitionDate, Files, ids,
                               FDocumentTypes, opt, Messages);
    ids.erase(std::remove(ids.begin(), ids.end(), 0), ids.end());
    if (!ids.empty() && r != lrError) {
      ForSelectObjects(pmNone, "", [&](const TGrfIdt& Idt, const std::string&) {
        FDocLinkFile->WriteDocLinks(Idt, "", ids);
      });
    }
  }
  AddLocalRows(ids);
  RefreshList();
  return r;
}

void TBrwDocumentLink::mniDocumentsAddNewClick() {
  std::vector<std::string> files;
  if (!AskFiles(files)) return;
  TDocumentSiteRec head;
  if (!EditNewDocHead(FDocSiteFile, head, "Přidání dokumentů (" + Num(static_cast<double>(files.size())) + ")?"))
    return;
  std::vector<std::string> messages;
  AttachFiles(files, &messages, head);
  if (!messages.empty()) {
    std::string text;
    for (const std::string& m : messages) text += (text.empty() ? "" : "<br>") + m;
    MessageWarning(text);
  }
}

TReadResult TBrwDocumentLink::AttachUrl(const std::string& Address, const TDocumentSiteRec& Head) {
  if (!FEditable || Address.empty()) return lrOK;
  const std::string base = DocBaseName(Address);
  std::int32_t id = 0;
  TStringStream data(MakeInternetShortcut(Address));
  TReadResult r = lrOK;
  {
    TDocArchiveStep step("připojení odkazu URL", FDatabaseName);
    TDocumentSiteRec h;
    h.DocId = FDocSiteFile->UniqueDocId();
    h.Topic = Head.Topic;
    h.DocType = dtUrl;
    h.SourceName = DocSourceName((base.empty() ? std::string("odkaz") : base) + ".url");
    h.Caption = Head.Caption.empty() ? Address : Head.Caption;
    h.Comment = Head.Comment;
    h.AcquisitionDate = Head.AcquisitionDate != 0 ? Head.AcquisitionDate : Now();
    r = FDocSiteFile->WriteDoc(h, data);
    if (r == lrOK) {
      id = h.DocId;
      ForSelectObjects(pmNone, "", [&](const TGrfIdt& Idt, const std::string&) {
        FDocLinkFile->WriteDocLinks(Idt, "", std::vector<std::int32_t>{id});
      });
    }
  }
  if (r == lrError) MessageError(FDocSiteFile->LastErrorStr());
  if (id) AddLocalRows({id});
  RefreshList();
  return r;
}

void TBrwDocumentLink::mniDocumentAddUrlClick() {
  std::string address = "https://";
  if (!AskText("Nový odkaz URL", "Adresa", address)) return;
  TDocumentSiteRec head;
  if (!EditNewDocHead(FDocSiteFile, head, "Vložit odkaz na stránku ze schránky?")) return;
  AttachUrl(address, head);
}

void TBrwDocumentLink::dragEnterEvent(QDragEnterEvent* Event) {
  if (FEditable && (FDocumentSiteTypes & (1u << dstLocal)) && Event->mimeData()->hasUrls())
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TBrwDocumentLink::dropEvent(QDropEvent* Event) {
  if (!FEditable || !(FDocumentSiteTypes & (1u << dstLocal)) || !Event->mimeData()->hasUrls()) return;
  const std::vector<std::string> files = DroppedFiles(*Event->mimeData());
  Event->acceptProposedAction();
  TDocumentSiteRec head;
  if (!EditNewDocHead(FDocSiteFile, head, "Vložit dokumenty přetažením?")) return;
  std::vector<std::string> messages;
  AttachFiles(files, &messages, head);
  if (!messages.empty()) MessageWarning(messages.front());
}

// --- detaching, saving, heads ---

std::string TBrwDocumentLink::SelectedText() const {
  const int ticked = FSelectFile ? FSelectFile->GetRecordCount() : 0;
  return ticked > 0 ? Num(ticked) : FSelect.Head.SourceName;
}

TReadResult TBrwDocumentLink::DetachSelected(bool AskFirst) {
  const std::vector<TDocumentObjectRec> rows = SelectedRows();
  if (rows.empty()) return lrOK;
  if (AskFirst && !Ask(Format("Odstranit vazby na vybrané dokumenty (%s)?", SelectedText()))) return lrAbort;
  TReadResult result = lrOK;
  std::vector<TDocumentLink> gone;
  // The own store's documents no object links any more, with their names for the question.
  std::vector<std::int32_t> orphans;
  std::string orphanName;
  {
    TDocArchiveStep step("odstranění dokumentů od objektu", FDatabaseName);
    for (const TDocumentObjectRec& r : rows) {
      bool all = true;
      ForSelectObjects(pmNone, "", [&](const TGrfIdt& Idt, const std::string&) {
        if (FDocLinkFile->Exists(Idt, r.Link()) && !FDocLinkFile->DeleteLink(Idt, r.Link())) all = false;
      });
      if (!all) {
        result = lrError;
        continue;
      }
      gone.push_back(r.Link());
      if (r.Site.empty() && !FDocLinkFile->AnyObject(r.Link()) && FDocSiteFile->Exists(r.Head.DocId)) {
        orphans.push_back(r.Head.DocId);
        orphanName = r.Head.SourceName;
      }
    }
    // A document of a shared or archive store is never deleted here; the own store's only when
    // the user says so.
    if (!orphans.empty() &&
        Ask(Format("Chcete trvale odebrat dokument (%s)?", orphans.size() >= 2 ? Num(static_cast<double>(orphans.size()))
                                                                                : orphanName)) &&
        FDocSiteFile->DeleteDocs(orphans) != lrOK)
      result = lrError;
  }
  if (result == lrError) MessageError("Chyba při mazání dokumentů");
  RemoveRows(gone);
  if (FSelectFile) FSelectFile->Clear();
  RefreshList();
  return result;
}

void TBrwDocumentLink::mniDocumentsDeleteClick() { DetachSelected(true); }

void TBrwDocumentLink::mniDocumentsSaveClick() {
  std::string folder;
  if (!AskFolder(folder)) return;
  const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const TDocumentObjectRec& r : SelectedRows()) {
    std::string name = DocBaseName(r.Head.SourceName);
    if (name.empty()) name = "Doc" + std::to_string(r.Head.DocId) + DocumentTypeInfo(r.Head.DocType).DefaultExt;
    std::string file = dir + name;
    if (FDocLinkFile->Save(r.Link(), file, csInsert) == lrError) MessageError(FDocLinkFile->LastErrorStr());
  }
}

bool TBrwDocumentLink::HeadsOfOneStore(const std::string& Warning, std::string& Site,
                                       std::vector<TDocumentSiteRec>& Heads, Ref<TDocumentSiteFile>& Store) {
  Heads.clear();
  std::set<std::string> sites;
  for (const TDocumentObjectRec& r : SelectedRows()) {
    Heads.push_back(r.Head);
    sites.insert(r.Site);
  }
  if (Heads.empty()) return false;
  if (sites.size() > 1) {
    Warn(Warning);
    return false;
  }
  Site = *sites.begin();
  Store = Site.empty() || !FDocLinkFile ? FDocSiteFile : FDocLinkFile->GetLinkSite(Site);
  return true;
}

void TBrwDocumentLink::mniDocumentShowClick() {
  std::string site;
  std::vector<TDocumentSiteRec> heads;
  Ref<TDocumentSiteFile> store;
  if (!HeadsOfOneStore("Jsou vybrány dokumenty z různých úložišť", site, heads, store)) return;
  if (!store) {
    MessageError("Úložiště " + site + " nenalezeno");
    return;
  }
  const std::string caption = heads.size() == 1 ? "Obsah hlavičky dokumentu č. " + Num(heads.front().DocId)
                                                 : "Obsah hlaviček dokumentů (" + std::to_string(heads.size()) + ")";
  EditHeads(false, store, heads, caption);
}

void TBrwDocumentLink::mniDocumentEditClick() {
  std::string site;
  std::vector<TDocumentSiteRec> heads;
  Ref<TDocumentSiteFile> store;
  if (!HeadsOfOneStore("Jsou vybrány dokumenty z různých úložišť!", site, heads, store)) return;
  std::string refusal;
  if (!SiteWritable(site, refusal)) {
    Warn(refusal);
    return;
  }
  if (!store) {
    MessageError("Úložiště " + site + " nenalezeno");
    return;
  }
  const std::string caption = heads.size() == 1 ? "Změna hlavičky dokumentu č. " + Num(heads.front().DocId)
                                                 : "Změna hlaviček dokumentů (" + std::to_string(heads.size()) + ")";
  if (!EditHeads(true, store, heads, caption)) return;
  std::vector<std::string> failed;
  {
    TDocArchiveStep step("editace hlavičky dokumentu u objektu", store->DatabaseName());
    for (const TDocumentSiteRec& h : heads) {
      if (store->ModifyHead(h))
        ModifyRows(site, h);
      else
        failed.push_back("Dokument " + Num(h.DocId) + ": Chyba při změně záznamu hlavičky dokumentu!");
    }
  }
  RefreshList();
  ShowPreview(true);
  if (ShowMessages) ShowMessages(failed);
}

void TBrwDocumentLink::ViewBtnClick() {
  const TDocLinkBrowserEnv& env = DocLinkBrowserEnv();
  if (!env.ShowObjects || FSelect.Head.DocId == 0) return;
  std::vector<TGrfIdt> idts;
  for (const TGrfIdt& i : FDocLinkFile->ReadObjects(FSelect.Link()))
    if (!FIdtSelect || FIdtSelect->Exists(i)) idts.push_back(i);
  env.ShowObjects(idts);
}

int TBrwDocumentLink::ShareSelected() {
  if (!FEditable || FObjectCount <= 1) return 0;
  const std::vector<TDocumentObjectRec> rows = SelectedRows();
  std::vector<TGrfIdt> idts;
  ForSelectObjects(pmNone, "", [&](const TGrfIdt& Idt, const std::string&) { idts.push_back(Idt); });
  int shared = 0;
  {
    TDocArchiveStep step("sdílení dokumentů mezi objekty", FDatabaseName);
    for (const TDocumentObjectRec& r : rows)
      if (FDocLinkFile->WriteObjectLinks(r.Link(), idts)) ++shared;
  }
  RefreshList();
  return shared;
}

void TBrwDocumentLink::mniDocumentShareClick() {
  if (Ask(Format("Sdílet vybrané dokumenty (%s) pro všechny vybrané objekty?", SelectedText()))) ShareSelected();
}

// --- pictures and addresses ---

const std::vector<std::string>& TBrwDocumentLink::PelmoTables() {
  if (FPelmoRead) return FPelmoTables;
  FPelmoRead = true;
  Ref<IAsc> asc = TablesASC();
  if (!asc || !asc->GetEnabledModule(PelmoModule)) return FPelmoTables;
  TJivError pe;
  Ref<IPelmoInfoFile> pelmo = TPelmoInfoFile::Open(Session(), asc->GetAppModuleProxy(PelmoModule), "PelmoInfo", false, pe);
  if (pelmo) {
    FPelmoTables = pelmo->Tables(asc->AppName());
    pelmo->Close();
  }
  return FPelmoTables;
}

Ref<TDocumentSiteFile> TBrwDocumentLink::WritableStore(const TDocumentObjectRec& R, std::string& Refusal) {
  const std::string& name = R.Head.SourceName;
  if (!SiteWritable(R.Site, Refusal, name.empty() ? "Dokument " + Num(R.Head.DocId) : name)) return nullptr;
  Ref<TDocumentSiteFile> store = FDocLinkFile->GetLinkSite(R.Site);
  if (!store) Refusal = name + ": chyba při otevření úložiště " + JivErrorText(FDocLinkFile->GetLinkSiteResult(R.Site));
  return store;
}

bool TBrwDocumentLink::SiteWritable(const std::string& Site, std::string& Refusal, const std::string& SourceName) {
  Refusal.clear();
  if (Site.empty()) return true;
  const bool row = !SourceName.empty();
  const TDocumentLinkTableRec* link = nullptr;
  for (const TDocumentLinkTableRec& r : FLink)
    if (r.Name == Site) link = &r;
  if (!link) {
    Refusal = row ? SourceName + ": úložiště " + Site + " není v tabulce připojených úložišť!"
                  : "Úložiště " + Site + " není v tabulce připojených úložišť!";
    return false;
  }
  Ref<IAsc> asc = TablesASC();
  if (asc && asc->GetEnabledModule(PelmoModule) &&
      QString::compare(Q(link->DatabaseName), Q(asc->GetAppModuleProxy(PelmoModule)), Qt::CaseInsensitive) == 0) {
    const std::vector<std::string>& tables = PelmoTables();
    const bool archive = std::any_of(tables.begin(), tables.end(), [&](const std::string& T) {
      return QString::compare(Q(T), Q(link->TableName), Qt::CaseInsensitive) == 0;
    });
    if (archive) {
      const TDocLinkBrowserEnv& env = DocLinkBrowserEnv();
      if (env.HasRight && env.HasRight("Tools\\Grf\\Pelmo\\Edit")) return true;
      Refusal = row ? SourceName + ": nemáte právo editovat archiv dokumentace!"
                    : "Nemáte právo editovat archiv dokumentace!";
      return false;
    }
  }
  Refusal = row ? SourceName + ": dokumenty ve sdíleném úložišti " + Site + " nelze měnit!"
                : "Dokumenty ve sdíleném úložišti " + Site + " nelze měnit!";
  return false;
}

void TBrwDocumentLink::ModifyRows(const std::string& Site, const TDocumentSiteRec& Head) {
  for (const Ref<IjivTable>& t : {FBrowseFile, FSelectFile}) {
    if (!t || !t->SeekF(TjivValues{TjivValue(Site), TjivValue(static_cast<std::int64_t>(Head.DocId))}, true)) continue;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
    if (t->RecordRead(rec.data(), false)) {
      HeadToRecord(*t, rec.data(), Head);
      t->RecordModify(rec.data(), false);
    }
    t->RecordNull(rec.data());
  }
}

int TBrwDocumentLink::ModifySelectedPictures(const std::string& Caption, const TModifyPictureProc& Proc,
                                             std::vector<std::string>* Messages) {
  if (!FEditable || !FDocLinkFile) return 0;
  auto note = [&](const std::string& M) {
    if (Messages) Messages->push_back(M);
  };
  // The rows first: replacing a document changes the tables ReadSelect walks.
  std::vector<TDocumentObjectRec> rows;
  ReadSelect(pmNone, "", [&](const TDocumentObjectRec& R) {
    if (R.Head.DocId != 0 && R.Head.DocType == dtPicture) rows.push_back(R);
  });
  const TDocumentCfg cfg = CurrentDocumentCfg();
  int done = 0;
  TDocArchiveStep step(Caption, FDatabaseName);
  for (const TDocumentObjectRec& r : rows) {
    const std::string& name = r.Head.SourceName;
    std::string refusal;
    Ref<TDocumentSiteFile> store = WritableStore(r, refusal);
    if (!store) {
      note(refusal);
      continue;
    }
    TMemoryStream mem;
    const TReadResult read = store->ReadDocData(r.Head.DocId, mem);
    if (read == lrAbort) break;
    if (read != lrOK) {
      note(name + ": chyba při čtení dokumentu " + name);
      continue;
    }
    // The user may be asked before each picture, or have answered once for all.
    TCollisionSolution answer = csOverwrite;
    if (cfg.ModifyPictures == gcsRequest)
      answer = ProgressCollision(Caption, FDocSiteFile ? FDocSiteFile->TableName() : std::string(), name,
                                 CollisionBit(csAbort) | CollisionBit(csOverwrite) | CollisionBit(csSkip) |
                                     CollisionBit(csOverwriteAll) | CollisionBit(csSkipAll),
                                 {"Provést", "Přeskočit"}, gcsRequest);
    else if (cfg.ModifyPictures == gcsSkipAll)
      answer = csSkip;
    if (answer == csAbort) break;
    if (answer == csSkip) continue;
    std::string bytes(static_cast<std::size_t>(mem.Size()), '\0');
    mem.Seek(0, TSeekOrigin::soBeginning);
    if (!bytes.empty()) mem.Read(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    auto pic = MakeRef<TDocGdiPicture>();
    TDocumentSiteRec head = r.Head;
    std::string changed;
    try {
      pic->LoadFromStream(bytes);
      if (!Proc(head, *pic, Messages)) continue;
      changed = pic->SaveToStream();
    } catch (const std::exception& e) {
      note(name + ": " + e.what());
      continue;
    }
    head.Size = static_cast<std::int64_t>(changed.size());
    head.History.UpdateTime = Now();
    if (Ref<ISysAdminMgr> admin = TablesSysAdmin()) head.History.UpdateUser = admin->ActiveUser();
    TStringStream data(changed);
    const TReadResult written = store->ModifyDoc(head, data);
    if (written == lrOK) {
      ++done;
      ModifyRows(r.Site, head);
    } else if (written == lrAbort) {
      break;
    } else {
      note(name + ": chyba při zápisu dokumentu " + head.SourceName);
    }
  }
  return done;
}

namespace {
bool TransformJpeg(TDocumentSiteRec& Head, TDocGdiPicture& Pic, std::vector<std::string>* Messages,
                   void (TDocGdiPicture::*Transform)()) {
  if (Pic.GetImageType() != TImgPictureType::itJpeg) {
    if (Messages) Messages->push_back("Typ obrázku " + Head.SourceName + " neumožňuje transformaci");
    return false;
  }
  (Pic.*Transform)();
  return true;
}
}  // namespace

int TBrwDocumentLink::RotatePictures(int Tag, std::vector<std::string>* Messages) {
  void (TDocGdiPicture::*turn)() = Tag == 1   ? &TDocGdiPicture::Transform_Rotate90
                                   : Tag == 2 ? &TDocGdiPicture::Transform_Rotate180
                                   : Tag == 3 ? &TDocGdiPicture::Transform_Rotate270
                                              : nullptr;
  if (!turn) return 0;
  const int n = ModifySelectedPictures(
      "natočení obrázků",
      [&](TDocumentSiteRec& H, TDocGdiPicture& P, std::vector<std::string>* M) { return TransformJpeg(H, P, M, turn); },
      Messages);
  RefreshList();
  return n;
}

int TBrwDocumentLink::FlipPictures(int Tag, std::vector<std::string>* Messages) {
  void (TDocGdiPicture::*flip)() = Tag == 1   ? &TDocGdiPicture::Transform_FlipHorizontal
                                   : Tag == 2 ? &TDocGdiPicture::Transform_FlipVertical
                                              : nullptr;
  if (!flip) return 0;
  const int n = ModifySelectedPictures(
      "převrácení obrázků",
      [&](TDocumentSiteRec& H, TDocGdiPicture& P, std::vector<std::string>* M) { return TransformJpeg(H, P, M, flip); },
      Messages);
  RefreshList();
  return n;
}

int TBrwDocumentLink::FormatPictures(int Tag, std::vector<std::string>* Messages) {
  static const TImgPictureType targets[] = {TImgPictureType::itJpeg, TImgPictureType::itBmp, TImgPictureType::itGif,
                                            TImgPictureType::itPng};
  if (Tag < 1 || Tag > 4) return 0;
  const TImgPictureType target = targets[Tag - 1];
  const TJpegQuality quality = SettingsJpegQuality();
  const int n = ModifySelectedPictures(
      "změna formátu obrázků",
      [&](TDocumentSiteRec& Head, TDocGdiPicture& Pic, std::vector<std::string>* M) {
        const TImgPictureType type = Pic.GetImageType();
        if (type != TImgPictureType::itBmp && type != TImgPictureType::itPng && type != TImgPictureType::itGif &&
            type != TImgPictureType::itJpeg && type != TImgPictureType::itIcon) {
          if (M) M->push_back("Typ obrázku " + Head.SourceName + " neumožňuje změnu formátu");
          return false;
        }
        if (type == target && Head.SourceName.find('.') != std::string::npos) return false;
        Pic.Convert(target, quality);
        const std::size_t dot = Head.SourceName.rfind('.');
        Head.SourceName =
            (dot == std::string::npos ? Head.SourceName : Head.SourceName.substr(0, dot)) + PictureTypeExt(target);
        return true;
      },
      Messages);
  RefreshList();
  return n;
}

int TBrwDocumentLink::ResizePictures(int Width, int Height, bool LockAspect, TPictureResizeUnits Units,
                                     std::vector<std::string>* Messages) {
  const TJpegQuality quality = SettingsJpegQuality();
  const int n = ModifySelectedPictures(
      "změna rozměrů obrázků",
      [&](TDocumentSiteRec&, TDocGdiPicture& Pic, std::vector<std::string>*) {
        TfrmPictureResize::Resize(Pic, Width, Height, LockAspect, Units, quality);
        return true;
      },
      Messages);
  RefreshList();
  return n;
}

void TBrwDocumentLink::mniResizePicturesClick() {
  int width = 0, height = 0;
  bool lock = true;
  TPictureResizeUnits units = pruPercent;
  if (!AskResize || !AskResize(width, height, lock, units)) return;
  std::vector<std::string> messages;
  ResizePictures(width, height, lock, units, &messages);
  ShowPreview(true);
  if (ShowMessages) ShowMessages(messages);
}

int TBrwDocumentLink::EditUrls(std::vector<std::string>* Messages) {
  if (!FEditable || !FDocLinkFile) return 0;
  auto note = [&](const std::string& M) {
    if (Messages) Messages->push_back(M);
  };
  std::vector<TDocumentObjectRec> rows;
  ReadSelect(pmNone, "", [&](const TDocumentObjectRec& R) {
    if (R.Head.DocId != 0 && R.Head.DocType == dtUrl) rows.push_back(R);
  });
  int done = 0;
  {
    TDocArchiveStep step("Změna odkazu URL", FDatabaseName);
    for (const TDocumentObjectRec& r : rows) {
      const std::string& name = r.Head.SourceName;
      std::string refusal;
      Ref<TDocumentSiteFile> store = WritableStore(r, refusal);
      if (!store) {
        note(refusal);
        continue;
      }
      TMemoryStream mem;
      if (store->ReadDocData(r.Head.DocId, mem) != lrOK) {
        note(name + ": chyba při čtení dokumentu " + name);
        continue;
      }
      std::string content(static_cast<std::size_t>(mem.Size()), '\0');
      mem.Seek(0, TSeekOrigin::soBeginning);
      if (!content.empty()) mem.Read(content.data(), static_cast<std::int64_t>(content.size()));
      const std::string old = ReadInternetShortcut(content);
      std::string url = old;
      // A cancel leaves the rest of the rows as they are.
      if (!AskText("Změnit odkaz do internetu", "URL", url)) break;
      if (url == old) continue;
      const std::string changed = WithUrlValue(content, url);
      TDocumentSiteRec head = r.Head;
      head.Size = static_cast<std::int64_t>(changed.size());
      head.History.UpdateTime = Now();
      if (Ref<ISysAdminMgr> admin = TablesSysAdmin()) head.History.UpdateUser = admin->ActiveUser();
      TStringStream data(changed);
      if (store->ModifyDoc(head, data) == lrOK) {
        ++done;
        ModifyRows(r.Site, head);
      } else {
        note(name + ": chyba při zápisu dokumentu " + head.SourceName);
      }
    }
  }
  RefreshList();
  ShowPreview(true);
  return done;
}

void TBrwDocumentLink::mniEditUrlClick() {
  std::vector<std::string> messages;
  EditUrls(&messages);
  if (ShowMessages) ShowMessages(messages);
}

// --- the clipboard of links ---

bool TBrwDocumentLink::CopyLinks(bool Cut) {
  const std::vector<TDocumentObjectRec> rows = SelectedRows();
  if (rows.empty()) return false;
  TDocumentClips clips;
  for (const TDocumentObjectRec& r : rows) {
    TJivFullName store = SiteFullName(r.Site);
    // A clip carries no password: the paste finds it among its own stores or asks.
    store.Password.clear();
    clips.push_back({store, r.Head.DocId});
  }
  Ref<IStreamAdapter> stream = DocumentClipsToStream(clips);
  TStream* s = stream->GetStream();
  QByteArray bytes(static_cast<qsizetype>(s->Size()), '\0');
  s->Seek(0, TSeekOrigin::soBeginning);
  if (!bytes.isEmpty()) s->Read(bytes.data(), bytes.size());
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(DocumentLinksClipFormat), bytes);
  QGuiApplication::clipboard()->setMimeData(data);
  if (Cut) {
    std::vector<TDocumentLink> gone;
    TDocArchiveStep step("vyjmutí dokumentu od objektu", FDatabaseName);
    for (const TDocumentObjectRec& r : rows) {
      bool all = true;
      // Only the links go: the document stays in its store for the paste.
      ForSelectObjects(pmNone, "", [&](const TGrfIdt& Idt, const std::string&) {
        if (FDocLinkFile->Exists(Idt, r.Link()) && !FDocLinkFile->DeleteLink(Idt, r.Link())) all = false;
      });
      if (all) gone.push_back(r.Link());
    }
    RemoveRows(gone);
  }
  RefreshList();
  return true;
}

void TBrwDocumentLink::CopyBtnClick() { CopyLinks(false); }
void TBrwDocumentLink::CutBtnClick() {
  if (Ask(Format("Vyjmout vazby na vybrané dokumenty (%s) do schránky?", SelectedText()))) CopyLinks(true);
}

TReadResult TBrwDocumentLink::PasteLinks() {
  if (!FEditable) return lrOK;
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  if (!m) return lrOK;
  if (m->hasFormat(QString::fromLatin1(DocumentLinksClipFormat))) {
    const QByteArray bytes = m->data(QString::fromLatin1(DocumentLinksClipFormat));
    auto* mem = new TMemoryStream;
    if (!bytes.isEmpty()) mem->Write(bytes.constData(), bytes.size());
    mem->Seek(0, TSeekOrigin::soBeginning);
    Ref<IStreamAdapter> stream = MakeRef<TStreamAdapter2>(mem, TStreamOwnership::soOwned);
    TDocumentClips clips;
    try {
      DocumentClipsFromStream(stream, clips);
    } catch (const std::exception& e) {
      MessageError(std::string("Schránka neobsahuje platné odkazy na dokumenty: ") + e.what());
      return lrError;
    }
    if (clips.empty() || !Ask("Vložit odkazy na dokumenty ze schránky (" + std::to_string(clips.size()) + ")?"))
      return lrAbort;
    std::vector<TDocumentStoreClip> store;
    for (const TDocumentClip& c : clips) {
      TDocumentStoreClip sc{c.Table, c.Id};
      // The password of a store this browser knows; another is asked for.
      if (FDocSiteFile && SameStoreName(c.Table, FDocSiteFile->FullName())) {
        sc.Table.Password = FPassword;
      } else {
        bool known = false;
        for (const TDocumentLinkTableRec& r : FLink)
          if (SameStoreName(c.Table, TJivFullName::Make(r.DatabaseName, r.TableName, ""))) {
            sc.Table.Password = JoinPasswords(r.Password, FPassword);
            known = true;
          }
        if (!known && c.Table.Password.empty()) {
          std::string pw;
          if (AskPassword && AskPassword(c.Table, pw)) sc.Table.Password = pw;
        }
      }
      store.push_back(sc);
    }
    const TDocumentCfg cfg = CurrentDocumentCfg();
    std::vector<std::string> messages;
    TReadResult r = lrOK;
    {
      TDocArchiveStep step("vložení dokumentů", FDatabaseName);
      ForSelectObjects(pmNone, "", [&](const TGrfIdt& Idt, const std::string&) {
        const TReadResult one = FDocLinkFile->PasteClips(Idt, store, cfg.PasteLink == gcsSkipAll ? csSkip : csOverwrite,
                                                         cfg.PasteCopy == gcsSkipAll ? csSkip : csOverwrite, &messages);
        if (one != lrOK) r = one;
      });
    }
    if (!messages.empty()) MessageWarning(messages.front());
    // Pasted links may name any store: the list is filled again from all of them.
    Refill();
    RefreshList();
    return r;
  }
  // Documents of the store browser: stored into the own store, linked to every object.
  if (m->hasFormat(QString::fromLatin1(DocumentsClipFormat))) {
    TDocumentSiteRec head;
    if (!EditNewDocHead(FDocSiteFile, head, "Vložit dokumenty ze schránky?")) return lrAbort;
    const QByteArray bytes = m->data(QString::fromLatin1(DocumentsClipFormat));
    TStringStream data(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::vector<std::int32_t> ids;
    std::vector<std::string> skipped;
    TReadResult r;
    {
      TDocArchiveStep step("vložení dokumentu k objektu", FDatabaseName);
      r = FDocSiteFile->PasteDocs(head.Topic, head.Caption, head.Comment, head.AcquisitionDate, data, ids,
                                  FDocumentTypes, csSkip, &skipped);
      ids.erase(std::remove(ids.begin(), ids.end(), 0), ids.end());
      if (!ids.empty() && r != lrError)
        ForSelectObjects(pmNone, "", [&](const TGrfIdt& Idt, const std::string&) {
          FDocLinkFile->WriteDocLinks(Idt, "", ids);
        });
    }
    if (r == lrError) MessageError(FDocSiteFile->LastErrorStr());
    if (ShowMessages) ShowMessages(skipped);
    AddLocalRows(ids);
    RefreshList();
    return r;
  }
  if (m->hasUrls()) {
    const std::vector<std::string> files = DroppedFiles(*m);
    if (files.empty()) return lrOK;
    TDocumentSiteRec head;
    if (!EditNewDocHead(FDocSiteFile, head, "Vložit soubor ze schránky?")) return lrAbort;
    return AttachFiles(files, nullptr, head);
  }
  if (m->hasText()) {
    const QString t = m->text().trimmed();
    if (t.startsWith("http://", Qt::CaseInsensitive) || t.startsWith("https://", Qt::CaseInsensitive)) {
      TDocumentSiteRec head;
      if (!EditNewDocHead(FDocSiteFile, head, "Vložit odkaz na stránku ze schránky?")) return lrAbort;
      return AttachUrl(t.toStdString(), head);
    }
  }
  return lrOK;
}

void TBrwDocumentLink::PasteBtnClick() { PasteLinks(); }

}  // namespace korvi
