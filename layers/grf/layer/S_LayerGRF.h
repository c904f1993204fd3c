#pragma once
// TLayerGRF: the vector layer of application files ("Aplikační soubory", sign "GRF"). Its
// configuration lists the attached graphic files; one of them is the active file into which new
// objects go. The layer draws the attached files in every map window (each in the window's file
// order, through the file's rectangle reader and the layer's record loader), attaches or creates
// the application's default file when the application starts, opens the active and styles files,
// keeps the list of objects an editing mode is showing in their edited form and the stack of work
// files. An application plugs in by replacing the application interface (App), which is asked
// for filters and vetoes while drawing.
//
// Of the commands on objects the layer runs the creation of an object in the editing mode of its
// kind, the writing of a new or edited object with its database record, the deletion, the
// database record of one object (its edit, view and the bulk update), the graphic editing of a
// stored object, transformation, alignment, duplication, the clipboard of objects and the
// permanent locks; the others (connections, labels and the rest) are not in this program yet and
// say so when started.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_DocumentLinks.h"
#include "layers/grf/layer/I_ReminderLinks.h"
#include "layers/grf/S_GrfWork.h"
#include "layers/grf/S_LayerComm.h"
#include "shell/managers/M_Ident.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/I_MapViewMgrs.h"

class QMenu;
#include "modes/edit/O_Dropper.h"
#include "modes/edit/O_GrfAlign.h"
#include "ui/R_Msg.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Progress.h"

namespace korvi {

class IGrfLine;

// Opens a saved selection of a file for the draw mask: the selection table's name and the file's
// table and password; none when it cannot be opened (the selection subsystem sets it).
using TSelectFileOpener = std::function<Ref<ISelectFile>(const std::string& DatabaseName, const std::string& SelectTable,
                                                         const std::string& TableName, const std::string& Password)>;
extern TSelectFileOpener SelectFileOpener;

// The per-pass executor of the vector layer: one reused object per kind, the settings of the file
// being read and its draw mask.
class TGrfExecutive : public TCommExecutive {
public:
  TGrfExecutive() : TCommExecutive(ltGrf) {}
  // The object of a kind (1 to 9), made on the first call; none for any other kind.
  Ref<IGrfObject> GetObj(std::uint8_t Kind);
  // The line (kind 2) GetObj made, as a line; none before it is made.
  IGrfLine* Line() const { return FLine; }
  Ref<IGrfFileCfg> Cfg() const { return FCfg; }
  void SetCfg(const Ref<IGrfFileCfg>& Value) { FCfg = Value; }
  Ref<ISelectFile> MaskFile() const { return FMaskFile; }
  void SetMaskFile(const Ref<ISelectFile>& Value) { FMaskFile = Value; }

private:
  std::array<Ref<IGrfObject>, 10> FObj;
  // Cast once when the line is made (FObj[2] holds it): the cast through the virtual bases cost
  // more than the rest of the record's set-up, and the same object serves every line of the pass.
  IGrfLine* FLine = nullptr;
  Ref<IGrfFileCfg> FCfg;
  Ref<ISelectFile> FMaskFile;
};

class TLayerGRF : public TLayerComm,
                  public virtual ILayerIdent,
                  public virtual ILayerGrfApp,
                  public virtual ILayerGrfState,
                  public virtual IViewLayerSelection,
                  public virtual ILayerGrfDropper,
                  public IVectorLayerCfgHost {
public:
  TLayerGRF();
  ~TLayerGRF() override;

  // The layer with its configuration, as the layer manager makes it.
  static Ref<TLayerGRF> CreateWithCfg();

  // --- the layer's life ---
  void Activate() override;
  void Deactivate() override;
  // Attaches or creates the application's default file, makes the configured file active and
  // lets the application register its styles and labels.
  void ActivateApp();
  // The shell's services as the layer's commands and its application see them.
  Ref<IGrfAppEnv> NewAppEnv();

  std::string LayerCaption() override { return "Aplikační soubory"; }

  // --- drawing, identification and search ---
  TReadResult Draw(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas) override;
  // The objects of the files of the window that Rect meets, topmost drawn file first.
  TReadResult Ident(int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF& Rect,
                    const Ref<IMapObjects>& Objects) override;
  // Whether the object under the pointer may be identified in the window: the layer, its file,
  // the file's kind and level all let it.
  bool IsIdent(int WinID, const TSnapInfo& Info) override;
  // The objects of the attached files whose number is Text (digits) or whose records the
  // application's databases find by Text; nothing without an active file.
  TReadResult FindText(const std::string& Text, const Ref<IMapObjects>& Objects) override;
  // The names of the saved selections of the active file.
  std::vector<std::string> ActiveSavedSele();
  // The record pickers other parts open on the layer's files, each over the graphic-object
  // browser's choice of one row. SelectDb: a record of the active file's primary database of the
  // level, into Rec (a buffer of that database's record size). ShareDbSelect: the same over the
  // given file, Idt in and out (the chosen record's identity). ShareGrfSelect: one object of the
  // given file, Idt in and out. False when nothing was chosen or the file or database is missing
  // (after its message).
  bool SelectDb(std::uint16_t Level, void* Rec);
  bool ShareDbSelect(const std::string& GrfTableName, const std::string& Password, std::uint16_t Level,
                     TGrfIdt& Idt);
  bool ShareGrfSelect(const std::string& GrfTableName, const std::string& Password, TGrfIdt& Idt);
  TPalette DrawPalette(const std::string& TableName) override;
  // The record loader of drawing and identification passes.
  void LoadDrawObject(TCommExecutive& Executive, TTargetID TargetId, Ref<IGrfObject>& Obj, void* Data);
  std::string ObjectName(const std::string& TableName, const TGrfIdt& Idt) override;
  std::string ObjectName(const Ref<IGrfObject>& Obj) override;
  using TLayerComm::ObjectName;

  // --- configuration and application ---
  Ref<TLayerGrfCfg> GrfCfg() const { return FGrfCfg; }
  void SetGrfCfg(const Ref<TLayerGrfCfg>& Value);
  Ref<ILayerGrfCfg> Cfg() override;
  Ref<ILayerGrfCfgApp> AppCfg() override;
  Ref<IGrfAppInterface> App() override { return FAppInterface; }
  Ref<IGrfAppInterfaceEx> AppEx() const { return FAppInterface; }
  void SetApp(const Ref<IGrfAppInterfaceEx>& Value) { FAppInterface = Value; }
  // The layer's questions (yes/no); the message box unless a test replaces it.
  std::function<bool(const std::string& Text)> Question;
  // The boxes of the record and lock commands (error, warning); the message boxes unless a test
  // replaces them.
  std::function<void(TAniDialogType Kind, const std::string& Text)> Message;
  // The line a lock command adds for one object to the shared progress (error or warning).
  std::function<void(bool Error, const std::string& Text)> ProgressLine;
  // Asks the description and the expiry of new permanent locks under Caption (the input dialog);
  // false when cancelled. An expiry left empty stays 0.
  std::function<bool(const std::string& Caption, std::string& Description, TDateTime& Expire)> LockDialog;
  // The bulk update dialog of the records of the work objects, which the selection part brings;
  // without it the bulk update is not offered.
  std::function<void()> DbUpdateDialog;

  // --- the active file ---
  bool IsActiveFile() override;
  TJivFullName ActiveTable();
  std::string ActiveDatabaseName() override;
  std::string ActiveTableName() override;
  std::string ActivePassword() override;
  // The active file opened; none (after a message when asked) without one.
  Ref<IGrfFile> ActiveFile(bool ShowMsg);
  bool ActiveFile(bool ShowMsg, Ref<IGrfFile>& File) override;
  // The styles file "Styles" of the layer's database, created when missing.
  Ref<IGrfFile> StylesFile(bool ShowMsg);
  bool StylesFile(bool ShowMsg, Ref<IGrfFile>& File) override;
  // Opens (creating) a graphic file with the levels, palette and link table of the application.
  Ref<IGrfFile> CreateGrfFile(const std::string& TableName, const std::string& Password,
                              const std::vector<std::string>& LevelSections);
  void EnsureDefaultFile();
  // False with the reason in LogText for a name a new file may not have.
  bool ValidGrfTableName(const std::string& TableName, std::string& LogText);
  // The tables of the layer's database attached to the file (its name and "_" begin theirs).
  std::vector<std::string> AttachedDatabases(const std::string& TableName);

  // The definition objects of the active file (levels, palette) and of the layer's style table
  // "Styles" (style and label themes), an empty one when the table holds none; none without an
  // active file.
  Ref<INVLevels> ActiveLevelObj();
  Ref<IObjPalette> ActivePaletteObj();
  Ref<IInterface> StyleThemeObj();
  Ref<IInterface> LabelThemeObj();

  // --- selection, styles, just-edited objects ---
  // The current selection of the map, made on the first request and bound to the active file
  // each time it is handed out (another file drops the members).
  Ref<ISelectFile> SelectFile() override;

  // The selection as the map windows draw it: the active file's selected objects in the
  // selection's style, all of them up to 100, beyond that only those in the window's view.
  bool SelectionActiveFile() override { return IsActiveFile(); }
  int SelectionCount() override;
  TReadResult DrawSelect(int WinID, const Ref<IMapCanvas>& Canvas) override;
  void SetSelectFile(const Ref<ISelectFile>& Value) { FSelectFile = Value; }
  void StyleList(TStringList& List, TGrfKind Kind);
  bool StyleApply(const std::string& StyleName, const Ref<IGrfObject>& Obj);
  TStyleRec StyleFind(const std::string& StyleName, TGrfKind Kind);
  bool StyleExists(const std::string& StyleName, TGrfKind Kind);
  bool StyleDefined(const std::string& StyleName, TGrfKind Kind);
  void JustEditedObjectAdd(const TGrfIdt& Idt);
  void JustEditedObjectClear();
  bool IsJustEditedObject(const TGrfIdt& Idt) const;
  int JustEditedCapacity() const { return static_cast<int>(FJustEditedObject.size()); }
  TGrfSpecifMode GrfSpecifMode() override;
  std::string GrfSpecifAsText(std::int32_t Specif) override;

  // --- work files ---
  TGrfWork& Work() { return *FWork; }
  bool WorkFile(bool ShowMsg, Ref<IGrfFile>& File) override;
  bool IsWorkFile() override { return FWork->IsWorkFile(); }
  std::string WorkDatabaseName() override { return FWork->WorkDatabaseName(); }
  std::string WorkTableName() override { return FWork->WorkTableName(); }
  std::string WorkPassword() override { return FWork->WorkPassword(); }
  TJivFullName WorkTable() override { return FWork->WorkTable(); }
  int WorkCount() override { return FWork->WorkCount(); }
  TGrfIdt WorkFirstIdt() override { return FWork->WorkFirstIdt(); }
  TDroKinds WorkKinds() override { return FWork->WorkKinds(); }
  std::vector<std::uint16_t> WorkLevels() override { return FWork->WorkLevels(); }
  bool WorkFileIsActive() override { return FWork->WorkFileIsActive(); }
  Ref<IGrfFileCfg> WorkFileCfg() override { return FWork->WorkFileCfg(); }
  Ref<INVLevels> WorkLevelObj() override;
  bool WorkAnyDocumelnt() override { return FWork->WorkAnyDocumelnt(); }
  // The external database links of an object of a file of the layer; 0 when it cannot be read.
  int ExternalDbCount(const std::string& TableName, const TGrfIdt& Idt) override;
  // Fills the submenu with the external database tables the work object links, one item per link
  // (tag: its index) that shows it; a red item with the reason when the object cannot be read.
  void ExternalDbPopup(QMenu* Menu);
  // Shows the record of the work object's external link (index of its links).
  void ExternalDbShow(int LinkIndex);
  std::string ClipFormat() override;

  // --- creation and the writing of created and edited objects ---
  // Starts the interactive creation of an object of the work file's active kind on its active
  // level (dbaCreate or dbaPresetCreate) in the editing mode of the kind; the mode hands the
  // object to StnConnectCreate when the user finishes.
  // The editing modes with the dispatcher of the log-in, once per dispatcher: at the layer's
  // activation when a dispatcher exists, and at the log-in's GUI step, which makes it.
  void RegisterEditingModes();
  void GrfCreation(TDBAction Action) override;
  // Switches on, after the user's yes, the display of the layer, the work file, the level and the
  // kind in the active map window, so that the new object will be seen.
  void SetupDrawingForCreation(std::uint16_t Level, std::uint8_t Kind);
  // The creation chain the editing modes call back: remembers the attributes, connects the
  // object to the street network and to an address point as its level says (skipped while those
  // layers are absent), and hands it to the application's BeforeDatabaseCreation.
  void StnConnectCreate(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  void AdrConnectCreate(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  void ConnectedCreate(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  // Writes a new object into the work file after the application wrote its record, as one step
  // of the change archive ("tvorba objektu").
  void DatabaseCreation(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) override;
  // Writes an edited object back (or, cancelled or refused, reads it back as stored), releases
  // its lock and redraws it, as one step of the change archive ("editace grafiky objektu").
  void DatabaseUpdate(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) override;
  // A new object whose level lets the user place its label: locks it and starts the label mode
  // on it with LabelPlaceCreate as the callback; Table, the action bracket and the archive block
  // stay open until then. False when the level does not ask for it or the lock is refused.
  bool LabelPlaceStart(TDBAction Action, const Ref<IGrfObject>& Obj, const Ref<IGrfFile>& Table);
  // The label mode's callback, confirmed or not: rewrites the object as the mode hands it back,
  // releases the placement lock, redraws it and closes what the creation left open.
  void LabelPlaceCreate(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  // The remembered yes/no questions of the creation's display set-up (key, question); the
  // progress confirmation unless a test replaces it.
  std::function<bool(const std::string& Key, const std::string& Question)> Confirm;

  // --- grouping, conversion, reduction and offset copies ---
  // Merges the accepted and unlocked work objects into a new group of the active level: the
  // members leave the file and the group enters it in one transaction of the work database, so a
  // failure leaves every member where it was and no group.
  void Group() override;
  // Releases the members of every selected group into the file under new identities; each group
  // is one transaction (the released members in, the group rewritten with the rest or deleted).
  void Ungroup() override;
  // Replaces each work object by a group of the plain objects it draws into in the active map
  // window; the group in and the object out in one transaction per object.
  void Convert() override;
  // Thins the vertices of the work lines, areas and groups within the tolerances the user gives.
  void Reduce() override;
  // Starts the offset-copy mode on the first work object; the mode calls EquidistantCreate.
  void Equidistant() override;
  // The offset mode's callback: confirmed, the copy gets a new identity and goes on through the
  // creation chain.
  void EquidistantCreate(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  // The remembered confirmation of grouping (key, text; OnlyYes: a remembered answer may only be
  // yes); the map's remembered question while none is set.
  std::function<bool(const std::string& Key, const std::string& Text, bool OnlyYes)> MapConfirm;
  // The question asked once per run of the progress under a key; the progress's question unless
  // while none is set.
  std::function<bool(const std::string& Key, const std::string& Text)> RunQuestion;
  // The reduction's input dialog ("Redukce bodů čáry") over its three values; false when
  // cancelled. The input dialog while none is set.
  std::function<bool(bool& ElementsConstruct, double& AreaMaxResize, double& LineMaxResize)> ReduceDialog;
  bool ReduceElementsConstruct() const { return FElementsConstruct; }
  double ReduceAreaMaxResize() const { return FAreaMaxResize; }
  double ReduceLineMaxResize() const { return FLineMaxResize; }

  // --- the other commands on objects (not in this program yet) ---
  // Automatic creation along a chainage: the guide line is drawn (or taken from the single work
  // object, or from the graphic line of a street lap) in the line editing mode; its end opens the
  // dialog of rules (AutoCreateDialog) and generates what it returns.
  void AutoCreation() override;
  void AutoCreationByStn(const TStreetLap& StreetLap);
  void AutoCreationDone(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  // Generates the objects of a rule document ("AutoCreate") along Line into the work file as one
  // step of the change archive inside the application's action; a document of another kind, or
  // whose chainage ends where it starts, makes nothing.
  void AutoGenerate(const TDynCoordFArray& Line, const Ref<IXmlDocument>& Rules);
  // The dialog of rules over the guide line: the result document, none when cancelled. The
  // dialog "Automatická tvorba" unless a test replaces it.
  std::function<Ref<IXmlDocument>(const TDynCoordFArray& Line)> AutoCreateDialog;
  // Starts the attribute dropper mode over the view modes (the selection mode keeps running).
  void Dropper() override;
  // The picked object's attributes become the creation attributes of its kind.
  void DropperDrop(const TSnapInfo& Info) override;
  // The attributes picked up last go into the object, which is written as one archive step.
  void DropperFill(const TSnapInfo& Info) override;
  // Reads and locks the first work object and starts the editing mode of its kind on it; the
  // mode calls GrfEditationDone when the user finishes or leaves it.
  void GrfEditation() override;
  // The editing mode's callback: confirmed, the object goes through the application to
  // DatabaseUpdate; otherwise it is read back as stored. Its lock goes either way.
  void GrfEditationDone(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  // Hands the work objects to the transformation mode in its duplicating form; the mode calls
  // DuplicateSave.
  void Duplicate() override;
  // Confirmed, each placed copy gets a new identity, its record and, when the user agrees, the
  // source's document links, and is written, all as one step of the change archive; the copies
  // become the selection.
  void DuplicateSave(TDBAction Action, bool Ok, const TTransformation& Tran);
  // Locks the work objects and starts the transformation mode on them; the mode calls TranSave.
  void Transformation() override;
  // Locks the work objects, measures them in the active window's frame and starts the alignment
  // mode on them; the mode calls AlignSave.
  void Align() override;
  // Locks the work objects and starts the label mode on the last one locked, the others
  // highlighted; the mode calls PlaceLabelDone.
  void PlaceLabel() override;
  // The label mode's callback: with Ok the active theme's label as placed goes into every locked
  // object, each written as a step of one change-archive block and unlocked; otherwise the locks
  // are only released. Either way what the command held goes.
  void PlaceLabelDone(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  // The objects a label placement holds locked (none between commands).
  Ref<ISelectFile> ModeObjects() const { return FModeObjects; }
  // The transformation mode's callback: with Ok the locked objects are carried through Tran and
  // written as one step of the change archive; otherwise they are only unlocked. Either way the
  // locks and what the command held go.
  void TranSave(TDBAction Action, bool Ok, const TTransformation& Tran);
  // The alignment mode's callback: with Ok each locked object is moved by its place in the
  // order and written, all in one step of the change archive; otherwise they are only unlocked.
  void AlignSave(TDBAction Action, bool Ok, const TGrfAlign& Align);
  // Releases the locks of the objects a transformation or alignment holds and redraws them.
  void UnlockTranObjects();
  // The objects a transformation or alignment holds locked (none between commands).
  Ref<IMapObjects> TranObjs() const { return FTranObjs; }
  // The clipboard of objects: the work objects (with their document links) go to the system
  // clipboard as an object list, the cut ones leave the file; a paste hands the clipboard's
  // objects to the transformation mode in its duplicating form, into their own levels (AppPaste)
  // or the active level (GrfPaste), and writes them when the mode is confirmed.
  void Cut() override;
  void Copy() override;
  void AppPaste() override;
  void GrfPaste() override;
  void AppPasteSave(TDBAction Action, bool Ok, const TTransformation& Tran);
  void GrfPasteSave(TDBAction Action, bool Ok, const TTransformation& Tran);
  // Whether some object lies on a level other than 0 whose application record permits pasting
  // it back into its own level.
  bool AnyAppPasteObject(const Ref<IMapObjects>& Objects);
  // Deletes the work objects after the user's answer, each with its records and links.
  void Delete() override;
  // Deletes one given object (the caller brackets it with its own archive step); true when done.
  bool DeleteOneObject(const Ref<IGrfObject>& GrfObj);
  // One object of the open work file: the application's records, its document and reminder links
  // and the object, in one transaction of the work database; false (after a progress line) when
  // it stays.
  bool DeleteWorkObject(const Ref<IGrfObject>& GrfObj);
  // The work file's document links ("<table>_Doc") while the documents module is on; none
  // otherwise or when they cannot be opened (after the open-error box).
  Ref<IDocumentLinkFile> WorkDocumentLinkFile();
  // The work file's reminder links ("<table>_LREM") while the reminders module is on and the
  // reminders part opens them (ReminderLinks); none otherwise.
  Ref<IGrfReminderLinks> WorkReminderLinkFile();
  // Opens the reminder links of a file: its database, the link table's name and the file's
  // password. Set by the program's log-in where the reminders are carried.
  std::function<Ref<IGrfReminderLinks>(const std::string& DatabaseName, const std::string& TableName,
                                       const std::string& Password)>
      ReminderLinks;
  // Runs an object action of an application module (the reminders' dbaShowREM and dbaEditREM);
  // set by the program's log-in where the module's part is carried.
  std::function<void(TDBAction Action)> ModuleAction;
  void RedrawMapWindows();
  // The archived actions that touched the work objects, in the archive's action browser.
  void Archive() override;
  // The information report of the single work object, or the analysis of the selection.
  void Info() override;
  // Shows the record of the single work object read-only through the application.
  void DbShow() override;
  // The history of the first work object's record.
  void DbHistory() override;
  // Edits the record of the single work object through the application, under a lock of the
  // object, and writes the graphic object back when the application changed it (under a new
  // identity too). True when the graphic object was written.
  bool EditRecord();
  void DbEditation() override { EditRecord(); }
  void DbUpdate() override;
  // The situation drawings of the work objects, stored as their documents.
  void Situation() override;
  // Locks the work objects permanently with a description and an expiry the user gives, or
  // releases their permanent locks (others' only with the right to unlock for all users); each
  // object's failure is a line of the progress.
  void Lock() override;
  void Unlock() override;
  // The application's name of an object that is not read, from its identity alone.
  std::string ObjectNameFictive(const TGrfIdt& Idt);

  // --- documents of objects, connections to the networks, creation along the street network ---
  // The questions asked inside a progress whose answer the progress keeps by key for the next
  // objects ("CopyDocLinks"); the progress question unless a test replaces it.
  std::function<bool(const std::string& Key, const std::string& Question)> DocQuestion =
      [](const std::string& Key, const std::string& Question) { return ProgressQuestion(Key, Question); };
  // The warnings the user may switch off by key (the map warning unless a test replaces it).
  std::function<void(const std::string& Key, const std::string& Text)> KeyedWarning =
      [](const std::string& Key, const std::string& Text) { MapMsgWarning(Key, Text); };
  // The notifications the user may switch off by subject (the map notification unless a test
  // replaces it).
  std::function<void(const std::string& Key, const std::string& Text)> KeyedNotification =
      [](const std::string& Key, const std::string& Text) { MapMsgNotification(Key, Text); };
  // The network steps of the creation chain: the street place and the address point the level
  // of the new object asks for, searched by the network's layer (skipped while it is absent). True
  // when the chain goes on at once; false when the network's connection mode took the object
  // over and continues the chain itself (with AdrConnectCreate, ConnectedCreate).
  bool StnConnectLocate(TDBAction Action, const Ref<IGrfObject>& Obj);
  bool AdrConnectLocate(TDBAction Action, const Ref<IGrfObject>& Obj);
  // The modal document browsers the documents part brings: the documents of the objects of a
  // selection, of one object (its identity, the store kinds and document types as bit sets of
  // their numbers, the layer kind), and of a whole store with the two questions it asks about the
  // objects its documents name. Each returns when the user closes it; without one the command
  // that opens it says so.
  std::function<void(const Ref<ISelectFile>& Objects, const std::string& DatabaseName, bool Editable,
                     const std::string& Password, const std::string& LinkTableName)>
      DocumentLinksOfSelection;
  std::function<void(const TGrfIdt& Idt, const std::string& DatabaseName, std::uint8_t SiteTypes,
                     std::uint16_t DocumentTypes, TLayerType LayerType, bool Editable, const std::string& Password,
                     const std::string& LinkTableName)>
      DocumentLinksOfObject;
  std::function<void(const std::string& SessionName, const std::string& DatabaseName,
                     std::function<bool(const TGrfIdt& Idt)> OnExistObject,
                     std::function<Ref<IGrfObject>(const TGrfIdt& Idt)> OnGetObject, bool Editable,
                     const std::string& Password, const std::string& LinkTableName)>
      DocumentStore;
  // The documents of the work objects, edited (the objects stay locked while the browser is
  // open) or shown; of one object of the work file; of the active file's whole store.
  void DocumentsEdit() override;
  void DocumentsEdit(const TGrfIdt& Idt, std::uint16_t DocumentTypes);
  void DocumentsShow() override;
  void DocumentsShow(const TGrfIdt& Idt, std::uint16_t DocumentTypes);
  void DocumentsBrw();
  // The choice of one graphic object of the active file in the graphic-object browser: true when
  // the user confirmed a row; GrfObj the object chosen when it is a graphic object of the kinds
  // and levels asked for, none otherwise (an object outside them is named in a warning).
  bool Browser(std::uint8_t MinKind, std::uint8_t MaxKind, std::uint16_t MinLevel, std::uint16_t MaxLevel,
               Ref<IGrfObject>& GrfObj);
  // Any drawable object of the active file.
  bool Browser(Ref<IGrfObject>& GrfObj) override { return Browser(1, 9, 0, 65535, GrfObj); }
  // Whether the document links of a file may be written under data synchronisation; false with
  // the reason.
  bool DocumentsEditable(const std::string& DatabaseName, const std::string& TableName, std::string& Reason);
  // Locks the work objects and starts the network's connection mode on them; the mode's end
  // writes the chosen connection into every locked object through the application and releases
  // the locks (a cancel only releases them).
  void StnConnect() override;
  void AdrConnect() override;
  void RdnConnect() override;
  void LgtConnect() override;
  void StnConnectDone(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  void AdrConnectDone(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  void RdnConnectDone(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  void LgtConnectDone(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj);
  // The object a connection mode shows (the last one locked; none between commands).
  Ref<IGrfObject> ConnectObj() const { return FConnectObj; }
  // Starts the creation along the street network with a template of the active kind and level;
  // the mode stores each object it makes through CreationByStnInsert and takes objects back
  // through CreationByStnDelete.
  void CreationByStn() override;
  bool CreationByStnInsert(const Ref<IGrfObject>& Obj, std::string& LogText);
  void CreationByStnDelete(const std::vector<TGrfIdt>& Idts);
  // The source's document links copied to its duplicate after the user's yes: the identity they
  // were copied to, or the empty one.
  TGrfIdt DuplicateDocLinks(const TGrfIdt& Source, const Ref<IGrfObject>& Copy);
  // Links the documents a pasted object brought (its "Documents" text) to it.
  void PasteDocuments(const Ref<IGrfObject>& Obj, const std::string& Documents);

private:
  enum class TConnectKind { ckStn, ckAdr, ckRdn, ckLgt };
  // Prepares the action and locks the work objects for a mode into FModeObjects (FConnectObj the
  // last locked): false when nothing was locked or the command stopped, with no lock left.
  bool LockConnectObjects(TDBAction Action, const std::string& Description);
  void ConnectStart(TConnectKind Kind);
  void ConnectDone(TConnectKind Kind, bool Ok, const Ref<IGrfObject>& Obj);
  // Releases what the mode objects of a connection still hold locked, in their own file.
  void ReleaseConnectLocks();
  // A new list of objects of one command, bound to the work table.
  Ref<ISelectFile> NewWorkObjectList();
  Ref<IGrfObject> FConnectObj;

public:
  // --- IVectorLayerCfgHost ---
  Ref<INVLevels> LevelsObject(TLayerType LayerType, const TJivFullName& Table, bool CanCreate) override;
  TGrfDefinitionKind DefinitionKind() override { return gdkNone; }
  bool RegisteredLevelKinds(std::uint16_t Level, TDroKinds& Kinds) override;
  bool GroupEditing() override { return false; }
  bool ConfigurationEnabled() override { return true; }
  std::string LayerDatabaseName() override;
  std::string UserName() override;
  std::string FilePasswordConstant() override;
  std::string CfgDatabaseName() override;
  std::uint32_t UserNumber() override;
  Ref<IMapObject> Definition(const TJivFullName& Table, TGrfKind Kind, std::int32_t Specif,
                             std::int32_t Number) override;
  Ref<IGrfFile> AttachReadCache(const std::string& Database, const std::string& Table,
                                const std::string& Password) override;
  void AppLoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void AppSaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) override;
  void AppRegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                const std::string& Description) override;
  bool AcceptActiveFileChange(const Ref<IGrfFileCfg>& FileCfg, std::string& Text) override;
  void AfterActiveFileChange() override;
  std::string RunningBlockingModes() override { return {}; }
  void Notice(const std::string& Key, const std::string& Text) override;
  void WorkUpdate() override { FWork->WorkUpdate(); }
  std::vector<std::int32_t> StyleThemeNumbers() override;
  std::vector<std::int32_t> LabelThemeNumbers() override;
  std::vector<std::uint16_t> ActiveFileLevels() override;
  void MainMenuUpdateVisibility() override {}
  void RedrawSelect() override;
  // The tool window "Zobrazení a identifikace" builds its tree again.
  void LayerDisplayUpdate() override;
  // Closes the work file and the document links the layer's commands hold between their steps, so
  // that the table of attached files may rename, pack or detach them; the table is offered only
  // while no command or editing mode runs.
  void ReleaseTransactionFiles() {
    FTranGrf = nullptr;
    FTranDoc = nullptr;
  }
  void ActiveToolbarsUpdate() override {}
  void RefreshControls() override;
  std::string ThemeName(bool Labels, std::int32_t Number) override;
  TPalette FilePalette(const TJivFullName& Table) override;
  std::vector<std::string> ThemeLines(const TJivFullName& StyleTable, bool Labels) override;
  std::vector<std::string> FileSavedSelections(const TJivFullName& Table) override;
  bool UseStationing() override;
  bool LocksEnabled() override;
  std::vector<std::string> SavedSelections() override { return ActiveSavedSele(); }
  void StyleThemeToolbarUpdate() override;
  void LabelThemeToolbarUpdate() override;
  // The drawing-mask toolbar follows the active file and its kept selections.
  void DrawMaskToolbarUpdate() override;
  std::string FilePassword(const std::string& TableName);
  bool ModuleEnabled(int Module);

private:
  class TWorkHost;
  // The object's labels follow the work file's and its level's switches of the active window.
  void SetEditLabelDraw(const Ref<IGrfObject>& Obj);
  // Writes the object the application gave a new identity: the new one first, then the old one
  // deleted and its document links moved to the new one, all in one transaction of the work
  // database; a step that fails undoes the others (Before is the object as it was, put back
  // where no transaction can be had). False after the error box.
  bool WriteNewIdentity(const Ref<IGrfFile>& File, const Ref<IGrfObject>& Obj, const Ref<IGrfObject>& Before);
  void ShowMessage(TAniDialogType Kind, const std::string& Text);
  // The graphic attributes of the object become those of the next creation of its kind.
  void RememberCreationAttributes(const Ref<IGrfObject>& Obj);
  // The selection of the active map window is drawn again.
  void RedrawActiveSelect();
  void AddProgressLine(bool Error, const std::string& Text);
  // One object of a locking run: accepted by the application and locked temporarily for
  // Description; false, with the refusal as a progress line, when either refuses it.
  bool AcceptAndLock(TDBAction Action, const Ref<IGrfObject>& Obj, const Ref<ILockMgr>& Locks, const std::string& Db,
                     const std::string& Table, const std::string& Description, bool IgnoreOwn);
  // The locking run of a transformation or alignment over the work objects, all its temporary
  // locks in one transaction of the work database, taken in batches of many objects; Keep takes
  // a copy of each object locked (the layer type and table set), in the objects' order. Anything
  // but lrOK leaves no lock of the run behind.
  TReadResult LockTranObjects(TDBAction Action, const std::string& Description,
                              const std::function<void(const Ref<IGrfObject>&)>& Keep);
  // The writing phase of a transformation or alignment: every object of TranObjs carried through
  // TranOf and written in one transaction of the work database. A failed write, an interruption
  // or an exception takes the whole phase back (nothing of it stays in the file or the archive
  // block); the locks are left to ReleaseTranLocks.
  void WriteTranObjects(TDBAction Action, const std::string& ProgressCaption,
                        const std::function<TTransformation(const Ref<IGrfObject>&)>& TranOf);
  // Releases the temporary locks of TranObjs in one transaction; OnlyHeld skips objects that hold
  // none (a run that stopped early), which costs a read each.
  void ReleaseTranLocks(bool OnlyHeld);
  bool HasUserRight(const std::string& KeyPath);
  TReadResult Pass(TTarget Target, int WinID, const Ref<IMapCanvas>& Canvas, const TMapRectF* Rect,
                   const Ref<IMapObjects>& Objects);
  void NotYet(const std::string& Caption);
  // Opens a file of the layer's database with the messages of opening; none on failure.
  Ref<IGrfFile> OpenFile(const std::string& What, const std::string& TableName, const std::string& Password,
                         bool CanCreate, bool ShowMsg);

  Ref<TLayerGrfCfg> FGrfCfg;
  Ref<IGrfAppInterfaceEx> FAppInterface;
  Ref<ISelectFile> FSelectFile;
  // The work file and its document links while a deletion runs.
  Ref<IGrfFile> FTranGrf;
  // The work file of a new object while its label is placed.
  Ref<IGrfFile> FLabelTranGrf;
  // The locked objects of a label placement and the one its mode edits.
  Ref<ISelectFile> FModeObjects;
  Ref<IGrfObject> FLabelTranObj;
  void UnlockModeObjects();
  // The objects, drawing configuration and rectangles of a transformation or alignment while
  // its mode runs.
  Ref<IMapObjects> FTranObjs;
  TGrfDrawCfg FTranCfg;
  TMapRectF FTranRect;
  TMapRectF FTranRectFirst;
  TMapRectF FTranRectLast;
  // The selection's count as of its last change.
  int FSelectCount = 0;
  TDateTime FSelectCountStamp = 0;
  bool FSelectCountKnown = false;
  Ref<IDocumentLinkFile> FTranDoc;
  Ref<IGrfReminderLinks> FTranRem;
  // While set, identification reads the active file only (the selection mode's first try).
  bool FSelect = false;
  // The dispatcher of the log-in the editing modes were registered with (only compared: the
  // dispatcher refuses a second registration of a class).
  IMapOMD* FEditModesOMD = nullptr;
  std::unique_ptr<TWorkHost> FWorkHost;
  std::unique_ptr<TGrfWork> FWork;
  std::vector<TGrfIdt> FJustEditedObject;
  int FJustEditedCount = 0;
  std::string FClipFormat;
  // The object an editing mode holds locked for GrfEditation.
  TGrfIdt FEditIdt;
  // The paste started from the clipboard: the placement and its save step.
  void Paste(TDBAction Action);
  void PasteSave(TDBAction Action, bool Ok, const TTransformation& Tran);
  // Writes the clipboard list and, when asked, the marker of objects for their own levels.
  bool WriteClipboard(const Ref<IMapObjects>& Clip);
  // The reduction's settings between runs, and the steps of the grouping commands.
  bool FElementsConstruct = false;
  double FAreaMaxResize = 0.1;
  double FLineMaxResize = 0.01;
  void UngroupStep(const Ref<IGrfObject>& Obj, std::vector<TGrfIdt>& Released, int& KeepSubgroups);
  void ConvertStep(const Ref<IGrfObject>& Obj, const Ref<IMapProjection>& Projection, std::vector<TGrfIdt>& Made);
  void ReduceStep(const Ref<IGrfObject>& Obj);
  // Removes the carriers of the street connection from the object.
  static void ClearStreetKeys(const Ref<IGrfObject>& Obj);
  // The street data of the object on its level as the street network layer finds them; the
  // search distance "StnDist" the object carries is used up by it.
  void WriteStreetData(const Ref<IGrfObject>& Obj);
  // The last name ObjectName gave by table and identity.
  bool FLastNameValid = false;
  std::string FLastTableToName;
  TGrfIdt FLastIdtToName;
  std::string FLastName;
};

// The graphic attributes remembered in the session's store under the section of a kind
// ("GrfCreationAttribs\Map\" + the kind's name) by the last creation or edit of that kind;
// false when none are remembered.
bool GrfCreationAttributes(const std::string& Section, TGrfAttrs& Attrs);

// Registers the vector layer with the layer manager (the layer of the kind "GRF").
void RegisterGrfLayer();

// What the modules of the layer's tool windows, action modules, toolbars and operating modes do
// when the layer is activated at log-in: each registers its part with the GUI manager or the
// operating-mode dispatcher. Called in the order added.
using TGrfLayerRegistration = std::function<void(TLayerGRF& Layer)>;
void AddGrfLayerRegistration(const std::string& Name, TGrfLayerRegistration Registration);
// The names of the registrations, in their order.
std::vector<std::string> GrfLayerRegistrations();

}  // namespace korvi
