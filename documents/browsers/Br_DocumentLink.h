#pragma once
// TBrwDocumentLink ("Dokumentace - vazby"): the documents linked to one map object or to the
// selected objects, from the object's own store and from every store its link table names (shared
// stores of other applications, the documentation archive). The list is a temporary table of the
// data's database filled by one statement a store before the window shows; ticked rows are the
// selection of a second one. From here documents are attached (files, dropped files, web
// addresses, clips), previewed, opened, saved, detached, and their links copied and pasted.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/T_SharedRecords.h"
#include "mapview/I_MapServices.h"
#include "dbaccess/tables/F_BrwMulti.h"
#include "documents/S_DocumentLink.h"
#include "documents/S_DocumentSite.h"
#include "documents/dialogs/D_PictureDlgs.h"

class QAction;
class QMenu;
class QSplitter;

namespace korvi {

class ISelectFile;
class TDocGdiPicture;
class TFrmDocumentPreview;

enum TDocumentSiteType : std::uint8_t { dstLocal, dstShared, dstPelmo };
using TDocumentSiteTypes = std::uint8_t;
constexpr TDocumentSiteTypes AllDocumentSiteTypes = 0x07;

// The list's temporary tables.
extern const TjivFields DocumentObjectFields;
extern const TjivIndices DocumentObjectIndices;

// The statements that fill the list (the link table's name is the store's with "X"): the documents
// of one object from one store, and those of every object of a selection table from one store. Site
// names are literals (apostrophes doubled) compared with "=".
std::string LinkTableNameOf(const std::string& StoreTable);
std::string DocLinkFillObjectSql(const std::string& BrowseTable, const std::string& Site,
                                 const std::string& StoreDatabase, const std::string& StoreTable,
                                 const std::string& LinkTable, const TGrfIdt& Idt, std::uint16_t DocumentTypes);
std::string DocLinkFillSelectionSql(const std::string& BrowseTable, const std::string& Site,
                                    const std::string& StoreDatabase, const std::string& StoreTable,
                                    const std::string& LinkTable, const std::string& SelectTable);
// The objects of a selection linked to one document.
std::string DocLinkObjectsSql(const std::string& SelectTable, const std::string& LinkTable, const std::string& Site,
                              std::int32_t DocId);
// The rows of the list the links name, ticked as one statement ("INSERT ... WHERE" the pairs).
std::string DocLinkLoadSelectedSql(const std::string& SelectTable, const std::string& BrowseTable,
                                   const std::vector<TDocumentLink>& Links);

// What the browser asks of the program: the names of objects, whether a file is one of the
// layer's, an object's name and rectangle, centring the map on objects, the archive's right.
struct TDocLinkBrowserEnv {
  std::string Session = "applic";
  std::function<std::string(const std::string& GrfTable, const TGrfIdt& Idt)> ObjectName;
  std::function<bool(const std::string& GrfTable)> FileExists;
  std::function<void(const std::vector<TGrfIdt>& Idts)> ShowObjects;
  std::function<bool(const std::string& KeyPath)> HasRight;
};
TDocLinkBrowserEnv& DocLinkBrowserEnv();

class TBrwDocumentLink : public TbrwMulti {
  Q_OBJECT
public:
  explicit TBrwDocumentLink(QWidget* Owner = nullptr);
  ~TBrwDocumentLink() override;

  static void Execute(const TGrfIdt& aIdt, const std::string& aDatabaseName, const std::string& aTableName,
                      const std::string& aPassword, bool aEditable, TLayerType aLayerType,
                      std::uint16_t aDocumentTypes, TDocumentSiteTypes aSiteTypes);
  static void ExecuteSelected(const Ref<ISelectFile>& SelectFile, const std::string& aDatabaseName,
                              const std::string& aTableName, const std::string& aPassword, bool aEditable);
  // The user ticks documents of the objects, read-only; Links come in as the ticked ones (those the
  // list does not hold are dropped) and go out as the new set when confirmed (true). Cancelled:
  // false, Links unchanged.
  static bool MultiSelect(const std::vector<TGrfIdt>& aIdts, const std::string& aDatabaseName,
                          const std::string& aTableName, const std::string& aPassword,
                          std::vector<TDocumentLink>& aDocLinks);

  // The steps of the class functions, for the tests' hands: opening for one object or a selection
  // (the list filled), and the modal run.
  bool OpenObject(const TGrfIdt& aIdt, const std::string& aDatabaseName, const std::string& aTableName,
                  const std::string& aPassword, bool aEditable, TLayerType aLayerType, std::uint16_t aDocumentTypes,
                  TDocumentSiteTypes aSiteTypes);
  bool OpenSelection(const Ref<ISelectFile>& SelectFile, const std::string& aDatabaseName,
                     const std::string& aTableName, const std::string& aPassword, bool aEditable);
  void Run(const std::function<void()>& WhileShown = {});
  void CloseTables();
  // Empties the list and fills it again from every store.
  void Refill();

  TReadResult ReadSelect(TProgressMode Mode, const std::string& Caption,
                         const std::function<void(const TDocumentObjectRec&)>& Proc);
  TReadResult ForSelectObjects(TProgressMode Mode, const std::string& Caption,
                               const std::function<void(const TGrfIdt&, const std::string&)>& Proc);
  void LoadSelected(const std::vector<TDocumentLink>& Links);
  bool SiteAllowed(const std::string& DatabaseName) const;
  std::string GrfFileName() const;
  void ShowPreview(bool Force);
  void UpdateActions() override;

  // Commands and their cores.
  void JivBrowserChange();
  void ShellBtnClick();
  void mniShowPrevirewClick();
  void mniDocumentShowClick();
  void mniDocumentsAddNewClick();
  // "Odkaz do místního úložiště" (an empty site) and "Odkaz do sdíleného úložiště: " + a site:
  // documents chosen in the site's store are linked to every object of the browser.
  void mniDocumentsAddLinkClick(const std::string& Site);
  // "Nový dokument archivu: " + a table: files loaded into that store of the documentation archive
  // (its link site added to the link table when missing) and linked to every object.
  void mniDocumentsAddPelmo(int Index);
  TReadResult AttachFilesToPelmo(int Index, const std::vector<std::string>& Files, const TDocumentSiteRec& Head,
                                 std::vector<std::string>* Messages = nullptr);
  TReadResult LinkExisting(const std::string& Site, const std::vector<std::int32_t>& Docs);
  void mniDocumentAddUrlClick();
  void mniDocumentsDeleteClick();
  void mniDocumentsSaveClick();
  void mniDocumentEditClick();
  void CopyBtnClick();
  void CutBtnClick();
  void PasteBtnClick();
  void ViewBtnClick();
  // Head: the template of the new documents (topic, caption, comment, acquisition date).
  TReadResult AttachFiles(const std::vector<std::string>& Files, std::vector<std::string>* Messages = nullptr,
                          const TDocumentSiteRec& Head = {});
  // The template of new documents of Store: empty, or, when the document settings ask for the
  // new-document dialog, the values the user gives there for two alike heads; false when cancelled.
  bool EditNewDocHead(const Ref<TDocumentSiteFile>& Store, TDocumentSiteRec& Head, const std::string& Caption);
  // A web-address document of the address, its topic, caption (else the address), comment and
  // acquisition date (else now) from the template Head.
  TReadResult AttachUrl(const std::string& Address, const TDocumentSiteRec& Head = {});
  // "Odstranění dokumentů": the links of the selected documents removed from every object; the
  // own store's documents left without any object are deleted when the user agrees.
  TReadResult DetachSelected(bool AskFirst);
  bool CopyLinks(bool Cut);
  TReadResult PasteLinks();
  // "Sdílení dokumentů": the selected documents linked to every object of the browser.
  int ShareSelected();
  void mniDocumentShareClick();
  // Adds the rows of these documents of the local store to the list.
  void AddLocalRows(const std::vector<std::int32_t>& DocIds);
  // Rows of a site's documents (heads read from Store), added when not listed yet.
  void AddSiteRows(const std::string& Site, TDocumentSiteFile& Store, const std::vector<std::int32_t>& DocIds);
  // The "Odkaz do ..." items of the submenu, one for the local store and one per allowed site.
  void BuildLinkItems();

  // Whether the documents of a site's store may be changed here: the local store always; a store
  // of the documentation archive with the archive's editing right; no other shared store. A
  // refusal's text goes to Refusal: the command's warning, or with SourceName the row's line of
  // the progress log.
  bool SiteWritable(const std::string& Site, std::string& Refusal, const std::string& SourceName = "");
  // The store of a listed document when the browser may change it there; else none and Refusal
  // says why (the store's rule or its opening).
  Ref<TDocumentSiteFile> WritableStore(const TDocumentObjectRec& R, std::string& Refusal);
  // The picture commands over the rows of ReadSelect: the procedure changes the picture (and the
  // head) and says whether it did; the changed picture replaces the document in its store. Rows
  // that are no pictures are passed over, rows of stores that may not be changed are refused.
  // Each row's problem goes to Messages; the count of documents replaced.
  using TModifyPictureProc =
      std::function<bool(TDocumentSiteRec& Head, TDocGdiPicture& Pic, std::vector<std::string>* Messages)>;
  int ModifySelectedPictures(const std::string& Caption, const TModifyPictureProc& Proc,
                             std::vector<std::string>* Messages);
  // "Natočit" 90°, 180°, 270° (Tag 1 to 3), "Převrátit" horizontally or vertically (Tag 1, 2), "Formát"
  // Jpeg, Bmp, Gif, Png (Tag 1 to 4), "Změnit rozměr ...".
  int RotatePictures(int Tag, std::vector<std::string>* Messages);
  int FlipPictures(int Tag, std::vector<std::string>* Messages);
  int FormatPictures(int Tag, std::vector<std::string>* Messages);
  int ResizePictures(int Width, int Height, bool LockAspect, TPictureResizeUnits Units,
                     std::vector<std::string>* Messages);
  void mniResizePicturesClick();
  // "Úprava URL": the address of every selected internet link, asked one by one.
  int EditUrls(std::vector<std::string>* Messages);
  void mniEditUrlClick();

  std::function<bool(const std::string& Question)> Ask;
  // The documents checked in a store's own browser (select mode); false when cancelled.
  std::function<bool(const TJivFullName& Store, std::vector<std::int32_t>& Docs)> ChooseDocs;
  std::function<bool(const std::string& Title, const std::string& Label, std::string& Value)> AskText;
  std::function<bool(std::vector<std::string>& Files)> AskFiles;
  std::function<bool(std::string& Folder)> AskFolder;
  // The password of a clipped store nothing here knows (a link clip carries none).
  std::function<bool(const TJivFullName& Store, std::string& Password)> AskPassword;
  std::function<bool(int& Width, int& Height, bool& Lock, TPictureResizeUnits& Units)> AskResize;
  // The document dialog over a store's heads (viewing or editing; true when confirmed), and a
  // warning of a command.
  std::function<bool(bool Edit, const Ref<TDocumentSiteFile>& Store, std::vector<TDocumentSiteRec>& Heads,
                     const std::string& Caption)>
      EditHeads;
  std::function<void(const std::string& Text)> Warn;
  // Warnings of a command's rows (the progress log's lines).
  std::function<void(const std::vector<std::string>& Messages)> ShowMessages;

  const Ref<IjivTable>& BrowseFile() const { return FBrowseFile; }
  const Ref<IjivTable>& SelectFileTable() const { return FSelectFile; }
  const Ref<TDocumentLinkFile>& DocLinkFile() const { return FDocLinkFile; }
  const Ref<TDocumentSiteFile>& DocSiteFile() const { return FDocSiteFile; }
  const TDocumentObjectRec& Focused() const { return FSelect; }
  int ObjectCount() const { return FObjectCount; }
  int SearchedStores() const { return FSearched; }
  TFrmDocumentPreview* Preview() const { return FPreview; }
  QAction* Action(const std::string& Name) const;
  const TWizardFields& Columns() const { return FColumns; }
  bool Editable() const { return FEditable; }
  void RefreshList();

protected:
  void LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

private:
  QAction* AddAction(const char* Name, const char* Caption, const char* Hint, void (TBrwDocumentLink::*Handler)(),
                     QMenu* Menu = nullptr);
  bool OpenCommon(const std::string& aDatabaseName, const std::string& aTableName, const std::string& aPassword);
  bool FillObject(const std::string& Site, const std::string& Db, const std::string& Table, const std::string& Password);
  void FillSelection(const std::string& Site, const std::string& Db, const std::string& Table,
                     const std::string& Password);
  std::string JoinPasswords(const std::string& A, const std::string& B) const;
  TJivFullName SiteFullName(const std::string& Site) const;
  TDocumentObjectRec RowOf(IjivDataSource& Source, const void* Rec) const;
  void RemoveRows(const std::vector<TDocumentLink>& Links);
  std::vector<TDocumentObjectRec> SelectedRows();
  // The ticked rows' count, or the focused row's file name, for the questions.
  std::string SelectedText() const;
  // The rows of the selection table and the browse table of a document take its new head.
  void ModifyRows(const std::string& Site, const TDocumentSiteRec& Head);
  // The heads of the selected rows when they come from one store (its site and the store, nothing
  // when it cannot be had); rows of several stores give the warning and false.
  bool HeadsOfOneStore(const std::string& Warning, std::string& Site, std::vector<TDocumentSiteRec>& Heads,
                       Ref<TDocumentSiteFile>& Store);
  // The archive's stores of this application (read at the first need).
  const std::vector<std::string>& PelmoTables();

  TLayerType FLayerType = ltGrf;
  TDocumentObjectRec FSelect;
  Ref<TDocumentLinkFile> FDocLinkFile;
  Ref<TDocumentSiteFile> FDocSiteFile;
  Ref<IjivTable> FBrowseFile, FSelectFile;
  bool FEditable = false;
  std::uint16_t FDocumentTypes = AllDocumentTypes;
  TDocumentSiteTypes FDocumentSiteTypes = AllDocumentSiteTypes;
  int FObjectCount = 1;
  Ref<ISelectFile> FIdtSelect;
  TGrfIdt FIdt;
  std::string FObjectName;
  std::vector<TDocumentLinkTableRec> FLink;
  std::string FDatabaseName, FTableName, FPassword;
  int FSearched = 0;
  TWizardFields FColumns;
  std::string FCaption;
  bool FPreviewChanged = true;
  bool FPelmoRead = false;
  std::vector<std::string> FPelmoTables;

  TFrmDocumentPreview* FPreview = nullptr;
  QSplitter* FSplitter = nullptr;
  QMenu* FAddMenu = nullptr;
  std::vector<QAction*> FLinkItems;
  std::map<std::string, QAction*> FActions;
};

}  // namespace korvi
