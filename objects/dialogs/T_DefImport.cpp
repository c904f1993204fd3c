#include "objects/dialogs/T_DefImport.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/R_Conv.h"
#include "objects/dialogs/R_DefsXml.h"
#include "rtl/StringList.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

const char* CaptionSuffix(std::uint8_t Kind) {
  switch (Kind) {
    case 134: return " bodových objektů";
    case 135: return " uživatelských čar";
    case 136: return " uživatelských šraf";
    default: return "";
  }
}

}  // namespace

TCollisionSolution AskDefCollision(const std::string& TableName, const std::string& Text) {
  return TCollisionDlg::Execute("Import definic", TableName, {"Přepsat", "Přeskočit", "Přidat"},
                                AllCollisionSolutions, Text);
}

int ImportDefinitions(const Ref<IGrfFile>& File, std::uint8_t Kind, const std::vector<Ref<IObjDef>>& Defs,
                      const TDefCollisionAsk& Ask) {
  if (!File) return 0;
  const std::string db = File->FetchDatabaseName();
  const std::string table = File->FetchTableName();
  Ref<IGrfObjectCache> cache = DefsCache();
  int written = 0;
  TDefArchiveStep step("import definice", db);
  TDefProgress progress(static_cast<int>(Defs.size()), "Import definic");
  TCollisionSolution answer = csNone;
  for (const Ref<IObjDef>& def : Defs) {
    if (!def) continue;
    const std::int32_t n = def->Number();
    const std::string number = std::to_string(n);
    def->SetIdt(TGrfIdt::Make(Kind, 0, 0, n));
    if (!File->ObjectExists(Kind, 0, 0, n)) {
      if (File->ObjectInsert(def, true))
        ++written;
      else
        ProgressError("Chyba při zapsání definice č. " + number);
    } else {
      if (answer == csNone || answer == csOverwrite || answer == csSkip || answer == csInsert)
        answer = Ask ? Ask(table, "Definice č. " + number + " již existuje!") : csAbort;
      bool stop = false;
      switch (answer) {
        case csOverwrite:
        case csOverwriteAll:
          if (File->ObjectReplace(def, true))
            ++written;
          else
            ProgressError("Chyba při přepsání definice č. " + number);
          break;
        case csSkip:
        case csSkipAll:
          break;
        case csInsert:
        case csInsertAll:
          // The next free number of the kind: the highest plus one.
          if (File->ObjectAdd(def, true))
            ++written;
          else
            ProgressError("Chyba při zapsání definice č. " + number);
          break;
        default:  // "Přerušit", or the question closed without an answer
          stop = true;
          break;
      }
      if (stop) break;
    }
    if (cache) cache->UpdateDefinition(db, table, Kind, def->Specif(), def->Number());
    ProgressIncrement();
    if (ProgressInterrupted()) break;
  }
  return written;
}

// --- the dialog ----------------------------------------------------------------------------------

TDefImportDlg::TDefImportDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("DefImportDlg");
  setWindowTitle(DefsQ("Importovat definice"));
  resize(460, 560);
  auto* layout = new QVBoxLayout(this);
  FTree = new TDefListTree(this);
  // The list above, the sample and description below, the border between them movable.
  FSplitter = new QSplitter(Qt::Vertical, this);
  FSplitter->setObjectName("Splitter");
  FSplitter->setChildrenCollapsible(false);
  FSplitter->addWidget(FTree);
  layout->addWidget(FSplitter, 1);
  FPages = new QTabWidget(this);
  FPages->setObjectName("PageControl");
  FPreview = new TDefPreview(FPages);
  FMemo = new QPlainTextEdit(FPages);
  FMemo->setObjectName("Memo");
  FMemo->setReadOnly(true);
  FPages->addTab(FPreview, DefsQ("Ukázka"));
  FPages->addTab(FMemo, DefsQ("Popis"));
  FSplitter->addWidget(FPages);
  FSplitter->setStretchFactor(0, 3);
  FSplitter->setStretchFactor(1, 2);
  auto* bottom = new QHBoxLayout;
  FCountEdi = new QLabel(DefsQ("Vybráno: 0/99"), this);
  FCountEdi->setObjectName("CountEdi");
  FOkBtn = new QPushButton(DefsQ("Ok"), this);
  FOkBtn->setObjectName("OkBtn");
  FCancelBtn = new QPushButton(DefsQ("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  bottom->addWidget(FCountEdi, 1);
  bottom->addWidget(FOkBtn);
  bottom->addWidget(FCancelBtn);
  layout->addLayout(bottom);

  auto action = [this](const char* Name, const char* Text, QKeySequence Key, std::function<void()> Run) {
    auto* a = new QAction(DefsQ(Text), this);
    a->setObjectName(Name);
    if (!Key.isEmpty()) a->setShortcut(Key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(a, &QAction::triggered, this, [Run] { Run(); });
    addAction(a);
    FTree->addAction(a);
    return a;
  };
  FSelectAllMnu = action("SelectAllMnu", "Vybrat vše", QKeySequence(Qt::CTRL | Qt::Key_A), [this] {
    FTree->SelectAll();
    UpdateCount();
  });
  FInvertSelectionMnu = action("InvertSelectionMnu", "Invertovat výběr", QKeySequence(Qt::CTRL | Qt::Key_B), [this] {
    FTree->InvertSelection();
    UpdateCount();
  });
  FDeleteSelectionMnu = action("DeleteSelectionMnu", "Vyprázdnit výběr", QKeySequence(), [this] {
    FTree->ClearSelection();
    UpdateCount();
  });
  FTree->setContextMenuPolicy(Qt::ActionsContextMenu);

  FTree->OnChange = [this](TcrCustomTreeView*, PVirtualNode) { UpdateCount(); };
  FTree->OnFocusChanged = [this](TcrCustomTreeView*, PVirtualNode, int) { UpdatePreview(); };
  // The cache answers with the listed definition only while this preview paints.
  FPreview->PaintScope = [this](bool Begin) {
    Ref<IGrfObjectCache> cache = DefsCache();
    if (!cache) return;
    const TDefRow* row = FTree->Row(FTree->FocusedNode());
    cache->SetPreviewDef(Begin && row ? Ref<IMapObject>(row->Def) : nullptr);
  };
  QObject::connect(FOkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  QObject::connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TDefImportDlg::~TDefImportDlg() { ClearPreviewDef(); }

void TDefImportDlg::ClearPreviewDef() {
  if (Ref<IGrfObjectCache> cache = DefsCache()) cache->SetPreviewDef(nullptr);
}

void TDefImportDlg::SetTarget(const Ref<IGrfFile>& ObjFile, std::uint8_t DefKind) {
  FObjFile = ObjFile;
  FDefKind = DefKind;
}

bool TDefImportDlg::LoadDefinitions(const std::string& FileName) {
  std::vector<Ref<IObjDef>> defs;
  const TDefsXmlResult r = ReadDefsFile(FileName, FDefKind, defs);
  if (r == dxNoStructure) {
    MessageWarning("Soubor nemá požadovanou strukturu!");
    return false;
  }
  FTree->BeginUpdate();
  FTree->Clear();
  for (const Ref<IObjDef>& d : defs) FTree->AddRow(TDefRow::Of(d, true));
  FTree->EndUpdate();
  if (r == dxNoDefinitions) {
    MessageWarning("V souboru " + FileName + " nejsou žádné definice typu " + DefKindName(FDefKind));
    return false;
  }
  FTree->SetFocusedNode(FTree->GetFirst());
  UpdateCount();
  UpdatePreview();
  return true;
}

void TDefImportDlg::UpdateCount() {
  const std::uint32_t selected = FTree->SelectedCount();
  FOkBtn->setEnabled(selected > 0);
  FCountEdi->setText(DefsQ("Vybráno: " + FormatNumber(selected, 3, false) + "/" +
                       FormatNumber(FTree->RootNodeCount(), 3, false)));
}

void TDefImportDlg::UpdatePreview() {
  const TDefRow* row = FTree->Row(FTree->FocusedNode());
  FMemo->clear();
  if (!row || !row->Def) {
    FPreview->ShowSample(nullptr);
    return;
  }
  const TJivFullName table = FObjFile ? FObjFile->FetchFullName() : TJivFullName{};
  FPreview->ShowSample(DefSampleObject(FDefKind, row->Number, table));
  TStringList lines;
  row->Def->Info(lines, true);
  FMemo->setPlainText(DefsQ(lines.Text()));
}

void TDefImportDlg::OkBtnClick() {
  std::vector<Ref<IObjDef>> defs;
  for (PVirtualNode n : FTree->SelectedRows())
    if (const TDefRow* r = FTree->Row(n)) defs.push_back(r->Def);
  // The preview's definition must not answer the cache while the file's own are written.
  ClearPreviewDef();
  FImported = ImportDefinitions(FObjFile, FDefKind, defs, Ask);
  SetModalResult(mrOk);
}

void TDefImportDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  setWindowTitle(DefsQ(std::string("Importovat definice") + CaptionSuffix(FDefKind)));
  RestoreSplit(FormStorage(), FSplitter, FPages);
  if (Ref<IMapCfgStorage> cfg = FormStorage().Storage()) {
    FTree->LoadLayout(*cfg, FormStorage().Section(), false);
    FPreview->Frame()->LoadConfiguration(cfg, FormStorage().Section());
  }
  FTree->setFocus();
}

void TDefImportDlg::hideEvent(QHideEvent* Event) {
  SaveSplit(FormStorage(), FSplitter, FPages);
  if (Ref<IMapCfgStorage> cfg = FormStorage().Storage()) {
    FTree->SaveLayout(*cfg, FormStorage().Section(), false);
    FPreview->Frame()->SaveConfiguration(cfg, FormStorage().Section());
  }
  ClearPreviewDef();
  TxForm::hideEvent(Event);
}

bool TDefImportDlg::Execute(std::uint8_t Kind, const std::string& FileName, const std::string& DatabaseName,
                            const std::string& TableName, const std::string& Password) {
  try {
    TJivError e;
    Ref<IGrfFile> file = TGrfFile::Open(DatabaseName, TableName, Password, false, e);
    if (!file) {
      MessageJivOpenError("aplikační soubor", DatabaseName, TableName, e.ToString());
      return false;
    }
    TDefImportDlg dlg(MainForm());
    dlg.SetTarget(file, Kind);
    if (!dlg.LoadDefinitions(FileName)) return false;
    return dlg.ShowModalEx();
  } catch (const EAbort&) {
    return false;
  } catch (const std::exception& e) {
    ShowUnexpectedException("TDefImportDlg", e);
    return false;
  }
}

}  // namespace korvi
