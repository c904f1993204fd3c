#include "objects/dialogs/Dlg_DefAttr.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "layers/grf/S_GRFFile.h"
#include "objects/attributes/T_GrfAttributesFrame.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "objects/dialogs/Fr_GrfPreview.h"
#include "objects/dialogs/R_DefsCommon.h"
#include "rtl/Format.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

TDefAttrFrameFactory& FrameFactory() {
  static TDefAttrFrameFactory f;
  return f;
}

// The error shown when the dialog cannot be used at all.
class EDefAttrNoFrame : public EMsg {
public:
  EDefAttrNoFrame() : EMsg("Editor grafických atributů není k dispozici.") {}
};

}  // namespace

void SetDefAttrFrameFactory(TDefAttrFrameFactory Factory) { FrameFactory() = std::move(Factory); }
bool DefAttrFrameAvailable() { return static_cast<bool>(FrameFactory()); }
std::unique_ptr<IDefAttrFrame> NewDefAttrFrame(QWidget* Parent) {
  return FrameFactory() ? FrameFactory()(Parent) : nullptr;
}

namespace {

// The graphic attributes frame as the dialog uses it.
class TGrfAttributesFrameLink : public IDefAttrFrame {
public:
  TGrfAttributesFrameLink(QWidget* Parent, const Ref<IGrfAttrServices>& Services)
      : FFrame(new TGrfAttributesFrame(Parent, Services)) {
    FFrame->SetLayerType(ltGrf);
    AttachPreviewFrame(FFrame);
  }
  QWidget* Widget() override { return FFrame; }
  void BeginUpdate() override { FFrame->BeginUpdate(); }
  void EndUpdate() override { FFrame->EndUpdate(); }
  void SetFile(const std::string& DatabaseName, const std::string& TableName, const std::string& Password) override {
    FFrame->SetPassword(Password);
    FFrame->SetDatabaseName(DatabaseName);
    FFrame->SetTableName(TableName);
  }
  void SetEditKinds(TDroKinds Kinds) override { FFrame->SetEditKinds(Kinds); }
  void SetMultiEditing(bool Value) override { FFrame->SetMultiEditing(Value); }
  void LoadAttrFromObject(const Ref<IGrfObject>& Obj) override { FFrame->LoadAttrFromObject(Obj); }
  void SaveAttrToObject(const Ref<IGrfObject>& Obj) override {
    bool changed = false;
    FFrame->SaveAttrToObject(Obj, changed);
  }
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override {
    FFrame->LoadConfiguration(Cfg, Section);
  }
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override {
    FFrame->SaveConfiguration(Cfg, Section);
  }

private:
  TGrfAttributesFrame* FFrame;  // Qt's parent frees it
};

}  // namespace

void InstallGrfAttributesFrame(std::function<Ref<IGrfAttrServices>()> Services) {
  if (!Services) {
    SetDefAttrFrameFactory(nullptr);
    return;
  }
  SetDefAttrFrameFactory([Services](QWidget* Parent) -> std::unique_ptr<IDefAttrFrame> {
    Ref<IGrfAttrServices> s = Services();
    if (!s) return nullptr;
    return std::make_unique<TGrfAttributesFrameLink>(Parent, s);
  });
}

TfrmGrfAttrDef::TfrmGrfAttrDef(QWidget* Owner) : TxForm(Owner) {
  setObjectName("frmGrfAttrDef");
  setWindowTitle(DefsQ("Nastavení grafických atributů"));
  resize(420, 520);
  auto* main = new QVBoxLayout(this);
  if (FrameFactory()) FFrame = FrameFactory()(this);
  if (!FFrame) throw EDefAttrNoFrame();
  main->addWidget(FFrame->Widget(), 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  FOkBtn = new QPushButton(DefsQ("Provést"), this);
  FOkBtn->setObjectName("OkBtn");
  FCancelBtn = new QPushButton(DefsQ("Návrat"), this);
  FCancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  main->addLayout(buttons);
  QObject::connect(FOkBtn, &QPushButton::clicked, this, [this] {
    FSucceeded = Apply();
    SetModalResult(mrOk);
  });
  QObject::connect(FCancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TfrmGrfAttrDef::~TfrmGrfAttrDef() = default;

void TfrmGrfAttrDef::SetFile(const std::string& DatabaseName, const std::string& TableName,
                             const std::string& Password) {
  FDatabaseName = DatabaseName;
  FTableName = TableName;
  FPassword = Password;
}

void TfrmGrfAttrDef::SetOne(const Ref<IObjDef>& ObjDef, const std::vector<int>& SelectedObjs) {
  FOneDefinition = true;
  FObjDef = ObjDef;
  FSelectedObjs.assign(SelectedObjs.begin(), SelectedObjs.end());
  if (FObjDef) FDefKind = static_cast<std::uint8_t>(FObjDef->Kind());
}

void TfrmGrfAttrDef::SetSeveral(std::uint8_t DefKind, const std::vector<std::int32_t>& Numbers) {
  FOneDefinition = false;
  FDefKind = DefKind;
  FSelectedObjs = Numbers;
}

std::vector<Ref<IGrfObject>> TfrmGrfAttrDef::ChosenObjects() {
  std::vector<Ref<IGrfObject>> out;
  if (!FObjDef) return out;
  if (FSelectedObjs.empty()) {
    for (int i = 0; i < FObjDef->FetchObjectCount(); ++i)
      if (Ref<IGrfObject> o = FObjDef->GetObjects(i)) out.push_back(o);
  } else {
    for (std::int32_t i : FSelectedObjs)
      if (Ref<IGrfObject> o = FObjDef->GetObjects(i)) out.push_back(o);
  }
  return out;
}

Ref<IObjDef> TfrmGrfAttrDef::DefinitionOf(std::int32_t Number, const Ref<IGrfFile>& File) {
  // A copy of its own, never the cache's shared object: a write that fails must not leave the
  // cache with a changed definition that the file does not hold.
  Ref<IObjDef> def;
  if (File) {
    def = QueryInterface<IObjDef>(File->ObjectRead(TGrfIdt::Make(FDefKind, 0, 0, Number)));
  } else if (Ref<IGrfObjectCache> cache = DefsCache()) {
    def = QueryInterface<IObjDef>(
        cache->CreateDefinition(ltGrf, TJivFullName::Make(FDatabaseName, FTableName, FPassword), FDefKind, 0, Number, false));
  }
  if (!def) {
    // The file holds none of that number: an empty one of the kind.
    def = QueryInterface<IObjDef>(CreateMapObjectByKind(FDefKind));
    if (def) {
      def->SetLayerType(ltGrf);
      def->SetIdt(TGrfIdt::Make(FDefKind, 0, 0, Number));
    }
  }
  return def;
}

void TfrmGrfAttrDef::LoadFrame() {
  FFrame->BeginUpdate();
  try {
    FFrame->SetFile(FDatabaseName, FTableName, FPassword);
    if (FOneDefinition) {
      const std::vector<Ref<IGrfObject>> objs = ChosenObjects();
      TDroKinds kinds = 0;
      if (FSelectedObjs.empty()) {
        if (FObjDef) kinds = FObjDef->GetIncludedKinds();
      } else {
        for (const Ref<IGrfObject>& o : objs) kinds |= KindBit(o->Kind());
      }
      FFrame->SetEditKinds(kinds);
      FFrame->SetMultiEditing(FSelectedObjs.size() != 1);
      for (const Ref<IGrfObject>& o : objs) FFrame->LoadAttrFromObject(o);
    } else {
      TDroKinds kinds = 0;
      std::vector<Ref<IObjDef>> defs;
      for (std::int32_t n : FSelectedObjs)
        if (Ref<IObjDef> d = DefinitionOf(n, nullptr)) {
          kinds |= d->GetIncludedKinds();
          defs.push_back(d);
        }
      FFrame->SetEditKinds(kinds);
      FFrame->SetMultiEditing(true);
      for (const Ref<IObjDef>& d : defs)
        for (int i = 0; i < d->FetchObjectCount(); ++i)
          if (Ref<IGrfObject> o = d->GetObjects(i)) FFrame->LoadAttrFromObject(o);
    }
  } catch (...) {
    FFrame->EndUpdate();
    throw;
  }
  FFrame->EndUpdate();
  FLoaded = true;
}

bool TfrmGrfAttrDef::Apply() {
  if (!FLoaded) LoadFrame();
  bool ok = true;
  FFrame->BeginUpdate();
  try {
    if (FOneDefinition) {
      for (const Ref<IGrfObject>& o : ChosenObjects()) FFrame->SaveAttrToObject(o);
    } else {
      TJivError e;
      Ref<IGrfFile> file = TGrfFile::Open(FDatabaseName, FTableName, FPassword, false, e);
      if (!file) {
        FFrame->EndUpdate();
        MessageJivOpenError("definiční soubor", FDatabaseName, FTableName, e.ToString());
        return false;
      }
      Ref<IGrfObjectCache> cache = DefsCache();
      TDefProgress progress(static_cast<int>(FSelectedObjs.size()), "Ukládání nastavených atributů");
      for (std::size_t k = 0; k < FSelectedObjs.size(); ++k) {
        const std::int32_t n = FSelectedObjs[k];
        Ref<IObjDef> def = DefinitionOf(n, file);
        bool written = false;
        if (def) {
          for (int i = 0; i < def->FetchObjectCount(); ++i)
            if (Ref<IGrfObject> o = def->GetObjects(i)) FFrame->SaveAttrToObject(o);
          written = file->ObjectWrite(def, true);
        }
        if (written) {
          if (cache) cache->UpdateDefinition(FDatabaseName, FTableName, FDefKind, 0, n);
        } else {
          ok = false;
          ProgressError(Format(
              "<B>Objekt se nepodařilo zapsat!</B><BR>Objekt: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>",
              GrfIdtText(TGrfIdt::Make(FDefKind, 0, 0, n)), FDatabaseName, FTableName));
        }
        ProgressIncrement();
        if (ProgressInterrupted()) {
          // What was not written is no success either.
          if (k + 1 < FSelectedObjs.size()) ok = false;
          break;
        }
      }
    }
  } catch (...) {
    FFrame->EndUpdate();
    throw;
  }
  FFrame->EndUpdate();
  return ok;
}

void TfrmGrfAttrDef::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (!FLoaded) LoadFrame();
}

namespace {

bool RunAttrDialog(const std::function<void(TfrmGrfAttrDef&)>& Setup) {
  try {
    TfrmGrfAttrDef dlg(MainForm());
    Setup(dlg);
    if (!dlg.ShowModalEx()) return false;
    return dlg.Succeeded();
  } catch (const EAbort&) {
    return false;
  } catch (const EMsg& e) {
    e.Show();
    return false;
  } catch (const std::exception& e) {
    ShowUnexpectedException("TfrmGrfAttrDef", e);
    return false;
  }
}

}  // namespace

bool TfrmGrfAttrDef::Execute(const std::string& aDatabaseName, const std::string& aTableName,
                             const std::string& aPassword, std::uint8_t DefKind,
                             const std::vector<std::int32_t>& Numbers) {
  return RunAttrDialog([&](TfrmGrfAttrDef& d) {
    d.SetFile(aDatabaseName, aTableName, aPassword);
    d.SetSeveral(DefKind, Numbers);
  });
}

bool TfrmGrfAttrDef::Execute(const std::string& aDatabaseName, const std::string& aTableName,
                             const std::string& aPassword, const Ref<IObjDef>& aObjDef,
                             const std::vector<int>& aSelectedObjs) {
  return RunAttrDialog([&](TfrmGrfAttrDef& d) {
    d.SetFile(aDatabaseName, aTableName, aPassword);
    d.SetOne(aObjDef, aSelectedObjs);
  });
}

}  // namespace korvi
