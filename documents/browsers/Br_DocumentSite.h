#pragma once
// TBrwDocumentSite ("Úložiště dokumentace"): the browser of one document store, with the tree of
// its topics on the left, the list of its documents in the middle (ticked rows are the selection,
// in a temporary table) and the preview of the focused document on the right. The topics filter
// the list (with or without their subtopics), are added, renamed, deleted and dragged, and
// documents dragged onto a topic move there; the commands add files and web addresses, save,
// copy, cut, paste and delete documents and edit their heads. Every change is one step of the
// change archive.

#include <QTreeWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/T_SharedRecords.h"
#include "dbaccess/tables/F_BrwMulti.h"
#include "documents/R_DocRoutines.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "documents/T_DocPicture.h"
#include "documents/dialogs/D_PictureDlgs.h"
#include "ui/T_CollisionDlg.h"

class QAction;
class QMenu;
class QSplitter;
class QToolBar;

namespace korvi {

class IGrfObject;
class IHtmlReport;
class TFrmDocumentPreview;

using TOnGetObjectProc = std::function<Ref<IGrfObject>(const TGrfIdt& Idt)>;
using TOnExistObjectProc = std::function<bool(const TGrfIdt& Idt)>;

// The topics tree: one node per topic (its code in the user role, its own name as its text),
// under the root "Základní téma" (code 0). Topic nodes are dragged within it and documents dragged
// from the list onto it; the browser decides what a drop does.
class TDocTopicTree : public QTreeWidget {
public:
  explicit TDocTopicTree(QWidget* Parent);
  static constexpr int CodeRole = Qt::UserRole + 1;
  // The MIME type of rows dragged from the list (the browser knows which).
  static const char* const DocumentRowsMime;
  std::function<bool(QTreeWidgetItem* Dragged, QTreeWidgetItem* Target)> OnTopicDrop;
  std::function<bool(QTreeWidgetItem* Target)> OnDocumentsDrop;

protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void startDrag(Qt::DropActions Actions) override;
};

// What the browser asks of the program: the vector layer's active file and selection (the
// command that ticks the documents of the selected objects), the database of the vector layer.
struct TDocSiteBrowserEnv {
  std::function<std::string()> VectorDatabase;
  std::function<std::string()> ActiveDatabase;
  std::function<std::string()> ActiveTable;
  std::function<int()> SelectionCount;
  std::function<std::string()> SelectionTable;
  // Shows a group of found objects on the map under the caption (the localisation).
  std::function<void(const std::string& Caption, const Ref<IGrfObject>& Group)> ShowGroup;
};
TDocSiteBrowserEnv& DocSiteBrowserEnv();

class TBrwDocumentSite : public TbrwMulti {
  Q_OBJECT
public:
  explicit TBrwDocumentSite(QWidget* Owner = nullptr);
  ~TBrwDocumentSite() override;

  static void Execute(const std::string& aSessionName, const std::string& aDatabaseName, const std::string& aTableName,
                      const std::string& aPassword, bool aEditable, const TOnGetObjectProc& OnGetObject,
                      const TOnExistObjectProc& OnExistObject);
  static void MultiExecute(const std::string& aSessionName, const std::string& aDatabaseName,
                           const std::string& aTableName, const std::string& aPassword, std::vector<std::int32_t>& Docs,
                           bool aEditable, const TOnGetObjectProc& OnGetObject, const TOnExistObjectProc& OnExistObject);
  static bool MultiSelect(const std::string& aSessionName, const std::string& aDatabaseName,
                          const std::string& aTableName, const std::string& aPassword, std::vector<std::int32_t>& Docs,
                          std::uint16_t aDocumentTypes);
  static bool Select(const std::string& aSessionName, const std::string& aDatabaseName, const std::string& aTableName,
                     const std::string& aPassword, std::int32_t& DocId, std::uint16_t aDocumentTypes);

  bool OpenSite(bool aEditable, const TOnGetObjectProc& OnGetObject, const TOnExistObjectProc& OnExistObject,
                std::uint16_t aDocumentTypes, const std::string& aSessionName, const std::string& aDatabaseName,
                const std::string& aTableName, const std::string& aPassword, const std::string& aCaption);
  void CloseSite();
  // The modal run over the opened store (what Execute shows); WhileShown runs inside it.
  void Run(const std::function<void()>& WhileShown = {});
  // 0 done, 1 interrupted, 2 failed.
  int ReadSelect(TProgressMode Mode, const std::string& Caption, const std::function<void(const TDocumentSiteRec&)>& Proc);
  void SaveSelected(std::vector<std::int32_t>& Docs);
  void LoadSelected(const std::vector<std::int32_t>& Docs);
  bool EditNewDocHead(TDocumentSiteRec& Head, const std::string& aCaption);
  void RemoveDocLinks(const std::vector<std::int32_t>& Docs);
  std::string TopicPath(QTreeWidgetItem* Node) const;
  void ChangeTopics();
  void ShowPreview(bool Force);
  void UpdateActions() override;

  // Topics (their commands and drops).
  void LoadTopics();
  void UpdateTopicActions();
  void TopicInsertMnuClick();
  void TopicEditMnuClick();
  void TopicDeleteMnuClick();
  void TopicDescendntsMnuClick();
  void mniShowTopicClick();
  bool MoveTopic(QTreeWidgetItem* Dragged, QTreeWidgetItem* Target);
  bool MoveDocumentsToTopic(QTreeWidgetItem* Target);

  // Commands.
  void JivBrowserChange();
  void ShellBtnClick();
  void mniDocumentShowClick();
  void mniDocumentEditClick();
  // "Editace URL": the address of each selected web-address document, offered for a change.
  void mniEditUrlClick();
  // "Změnit rozměr ...": the resize dialog's values over the selected pictures.
  void mniResizePicturesClick();
  void mniDocumentsDeleteClick();
  void mniCrossTestClick();
  void mniSelectByObjectsClick();
  void mniShowPrevirewClick();
  void mniDocumentsLoadClick();
  void mniDocumentAddUrlClick();
  // "Hromadné připojení ...": a folder (and its subfolders as subtopics) into the focused topic.
  void mniDocumentsImportClick();
  void mniDocumentsSaveClick();
  // "Hromadné uložení ...": the selected documents into a folder, in subfolders of their topics.
  void mniDocumentsExportClick();
  void mniDocumentsCopyClick();
  void mniDocumentsCutClick();
  void mniDocumentsPasteClick();
  // The core of the commands, without their dialogs (the file, address and folder questions).
  TReadResult LoadFiles(const std::vector<std::string>& Files, const TDocumentSiteRec& Head,
                        std::vector<std::string>* Messages = nullptr);
  TReadResult AddUrl(const std::string& Address, const TDocumentSiteRec& Head);
  TReadResult SaveSelectedTo(const std::string& Folder, int Existing, std::vector<std::string>* Saved = nullptr);
  // Each selected document into Folder, under the folders of its topic path; a topic's name that
  // would lead out of Folder loses what leads out (as a loaded file's name does). An existing file
  // is treated as the settings' "SaveOverwrite" says; asked, the answer holds for the whole run.
  TReadResult ExportSelectedTo(const std::string& Folder, std::vector<std::string>* Saved = nullptr,
                               std::vector<std::string>* Messages = nullptr);
  bool CopyToClipboard(bool Cut);
  TReadResult PasteFromClipboard();
  TReadResult DeleteSelected(bool Ask);
  // Turns or flips the selected pictures (0: 90°, 1: 180°, 2: 270°, 3: horizontally, 4: vertically)
  // and stores each in place of its content; a picture the turn refuses (a JPEG whose side is no
  // multiple of its coding unit) stays as it was and is named in Failed. The count turned.
  int TransformPictures(int Turn, std::vector<std::string>* Failed = nullptr);
  // Converts the selected pictures to Target ("Formát" of the picture menu: itJpeg, itBmp, itGif,
  // itPng) with the configured JPEG quality and gives their source names its extension. A picture
  // of the target type whose name has an extension stays as it is; types other than bitmaps,
  // PNG, GIF, JPEG and icons, and a conversion the encoders refuse (GIF), are named in Failed.
  // The count converted.
  int ConvertPictures(TImgPictureType Target, std::vector<std::string>* Failed = nullptr);
  // Resizes the selected pictures as the resize dialog's values say, in their own formats, with
  // the configured JPEG quality (a photo keeps its metadata). The count resized.
  int ResizePictures(int Width, int Height, bool LockAspect, TPictureResizeUnits Units,
                     std::vector<std::string>* Failed = nullptr);
  // One change of the selected pictures: Proc gets a copy of each picture document's head and its
  // picture and says whether it changed them; a changed picture is stored with its new size and
  // update stamp. Other documents are passed over; failures are named in Failed. The count changed.
  using TModifyPictureProc =
      std::function<bool(TDocumentSiteRec& Head, TDocGdiPicture& Picture, std::vector<std::string>* Failed)>;
  int ModifySelectedPictures(const std::string& Caption, const TModifyPictureProc& Proc,
                             std::vector<std::string>* Failed = nullptr);
  // Offers the address of each selected web-address document (AskText "Změnit odkaz do
  // internetu") and stores a changed one, the content's other lines kept; a declined question ends
  // the walk. The count changed.
  int EditUrls(std::vector<std::string>* Failed = nullptr);

  // Documents between stores. From another store (of the server's session, or a store file of the
  // local one): the chosen documents into the focused topic, or with KeepTree under the topic paths
  // they have there; a number this store holds with other content is asked about (AskCollision).
  TReadResult CopyFromStore(const std::string& Session, const TJivFullName& Source,
                            const std::vector<std::int32_t>& Docs, bool KeepTree,
                            std::vector<std::string>* Messages = nullptr);
  // The selected documents into another store under their topic paths, created when missing.
  TReadResult CopyToStore(const std::string& Session, const TJivFullName& Target, bool Archived,
                          std::vector<std::string>* Messages = nullptr);
  // The link sites of the link table (what "Přesun do připojeného úložište" offers).
  std::vector<std::string> LinkSiteNames();
  // Moves the selected documents into the store of a link site: each is copied, deleted here and
  // its links point to the site. A document the site's store does not hold whole afterwards (the
  // number is another document's there and was kept) stays here with its links.
  TReadResult MoveToLinkSite(const std::string& Site, bool Archived, std::vector<std::string>* Messages = nullptr);
  // Moves the selected documents into the documentation archive's store FPelmoTables[Index] (its
  // link site added when missing), and back the archive's documents Docs; the links follow.
  TReadResult MoveToPelmo(int Index, std::vector<std::string>* Messages = nullptr);
  TReadResult MoveFromPelmo(int Index, const std::vector<std::int32_t>& Docs,
                            std::vector<std::string>* Messages = nullptr);
  // "Výpis připojených objektů": the objects of each selected document.
  void ObjectsReport(IHtmlReport& Report);
  // The objects of this store's own links of the selected documents, each once, got through the
  // opener's OnGetObject; an object it cannot get is named in Messages. Empty without links.
  Ref<IGrfObject> SelectedObjectsGroup(std::vector<std::string>* Messages = nullptr);
  const std::vector<std::string>& PelmoTables() const { return FPelmoTables; }

  // The handlers of those commands (their dialogs, then the above).
  void mniDocumentsCopyFromServerClick();
  void mniDocumentsCopyFromLocalClick();
  void mniDocumentsCopyToServerClick();
  void mniDocumentsCopyToLocalClick();
  void mniDocumentsMoveToLinkPopup();
  void mniObjectsReportClick();
  // "Vyhledání objektu v mapě": the group above shown on the map, the browser closed with OK.
  void mniObjectsViewClick();
  void mniMoveToPelmoClick(int Index);
  void mniMoveFromPelmoClick(int Index);

  // The user's answers (the boxes unless a test replaces them).
  // A number the destination holds with other content: csOverwrite, csSkip or csAbort.
  std::function<TCollisionSolution(const std::string& Caption, const std::string& Table, const std::string& Text)>
      AskCollision;
  // "Zapsat do archivu a umožnit obnovu původního stavu?" with its check box: false declines.
  std::function<bool(bool& Archived)> AskArchived;
  // The two ways of copying from another store: false cancels; KeepTree the second.
  std::function<bool(const std::string& Title, const std::string& First, bool& KeepTree)> AskCopyTree;
  // The table of another store on the server (database, table, password); Create allows a new one.
  std::function<bool(TJivFullName& Table, bool Create)> AskTable;
  // A store file (its path); Save for a new or existing one to write into.
  std::function<bool(std::string& File, bool Save)> AskSiteFile;
  // The documents chosen in another store (its own browser in select mode).
  std::function<bool(const std::string& Session, const TJivFullName& Table, std::vector<std::int32_t>& Docs)>
      ChooseDocs;
  // The report window.
  std::function<void(IHtmlReport& Report)> ShowReport;
  std::function<bool(const std::string& Question)> Ask;
  std::function<bool(const std::string& Title, const std::string& Label, std::string& Value)> AskText;
  std::function<bool(std::vector<std::string>& Files)> AskFiles;
  std::function<bool(std::string& Folder)> AskFolder;
  // The picture resize dialog (width, height, aspect lock, units).
  std::function<bool(int& Width, int& Height, bool& Lock, TPictureResizeUnits& Units)> AskResize;
  // The document dialog editing the template of new documents (two alike heads); true when
  // confirmed.
  std::function<bool(const Ref<TDocumentSiteFile>& Store, std::vector<TDocumentSiteRec>& Heads,
                     const std::string& Caption)>
      EditNewHeads;
  // The folder import's dialog over a topic of the store; true when it ran.
  std::function<bool(std::int32_t Topic, const std::string& TopicName, const Ref<TDocumentSiteFile>& Site)> ImportDocs;

  // For the tests and the commands.
  const Ref<TDocumentSiteFile>& DocSiteFile() const { return FDocSiteFile; }
  const Ref<TDocumentLinkFile>& DocLinkFile() const { return FDocLinkFile; }
  const Ref<IjivTable>& BrowseFile() const { return FBrowseFile; }
  const Ref<IjivTable>& SelectFile() const { return FSelectFile; }
  const TDocumentSiteRec& Focused() const { return FSelect; }
  const std::vector<std::int32_t>& FilterTopics() const { return FFilterTopics; }
  const std::string& FilterName() const { return FFilterName; }
  TDocTopicTree* TopicTree() const { return FTopicTree; }
  QWidget* TopicPanel() const { return FTopicPnl; }
  TFrmDocumentPreview* Preview() const { return FPreview; }
  QAction* Action(const std::string& Name) const;
  bool Editable() const { return FEditable; }
  bool Descendants() const;
  QTreeWidgetItem* TopicRoot() const;
  QTreeWidgetItem* FindTopicNode(std::int32_t Code) const;
  // Rereads the list and the commands after a change of rows.
  void RefreshList();

protected:
  void LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  void UpdateFilterStatus() override;
  void RangeApply(const Ref<IjivDataSource>& DataSource) override;
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

private:
  QAction* AddAction(QToolBar* Bar, const char* Name, const char* Caption, const char* Hint,
                     void (TBrwDocumentSite::*Handler)());
  void BuildWindow();
  void FillTopicNode(QTreeWidgetItem* Item, const TDocTopicNode& Node);
  void CollectSubtree(QTreeWidgetItem* Node, std::vector<std::int32_t>& Codes, bool AboveZero) const;
  std::string TopicName(QTreeWidgetItem* Node) const;
  bool CheckTopicName(const std::string& Name, const std::string& Path);
  void RewriteSubtreePaths(QTreeWidgetItem* Node, bool Report);
  void AddHeadsToList(const std::vector<std::int32_t>& Docs);
  void RemoveFromList(const std::vector<std::int32_t>& Docs);
  std::vector<std::int32_t> SelectedIds();
  // The selected documents of that type, in the list's order.
  std::vector<TDocumentSiteRec> SelectedHeads(TDocumentType Type);
  // The stored content of a document; false when the store cannot read it (its error is the
  // file's last).
  bool ReadDocBytes(std::int32_t DocId, std::string& Bytes);
  // The update time and user of a changed document: now and the active user.
  static void StampUpdate(TDocumentSiteRec& Head);
  void ShowErrors(const std::vector<std::string>& Messages);
  void BuildMoveMenus();
  void FillPelmoMenus();
  // After documents came in from elsewhere: the topics read again (the focus kept), the list.
  void ReloadAfterImport();
  // Copies one document into Dest under DestTopic ("*": its own path); a number Dest holds with
  // other content is asked about. lrOK only when Dest holds the document whole afterwards.
  TReadResult CopyOneTo(TDocumentSiteFile& From, TDocumentSiteFile& Dest, const std::string& DestTopic,
                        std::int32_t Doc, const std::string& Caption, std::vector<std::string>* Messages);

  std::string FSessionName;
  bool FEditable = false;
  TDocumentSiteRec FSelect;
  Ref<TDocumentSiteFile> FDocSiteFile;
  Ref<TDocumentLinkFile> FDocLinkFile;
  std::string FDocSite;
  Ref<IjivTable> FBrowseFile;
  Ref<IjivTable> FSelectFile;
  std::vector<std::int32_t> FFilterTopics;
  std::string FFilterName;
  TOnGetObjectProc FOnGetObject;
  TOnExistObjectProc FOnExistObject;
  std::uint16_t FDocumentTypes = AllDocumentTypes;
  std::vector<std::string> FPelmoTables;
  TJivFullName FPelmoLink;
  bool FPreviewChanged = true;
  bool FCutPending = false;
  std::vector<std::int32_t> FCutDocs;

  QWidget* FTopicPnl = nullptr;
  QToolBar* FTopicBar = nullptr;
  TDocTopicTree* FTopicTree = nullptr;
  QSplitter* FSplitter = nullptr;
  TFrmDocumentPreview* FPreview = nullptr;
  QMenu* FInMenu = nullptr;
  QMenu* FOutMenu = nullptr;
  QMenu* FMoveToLinkMenu = nullptr;
  QMenu* FToPelmoMenu = nullptr;
  QMenu* FFromPelmoMenu = nullptr;
  std::map<std::string, QAction*> FActions;
  QPoint FDragStart;
};

}  // namespace korvi
