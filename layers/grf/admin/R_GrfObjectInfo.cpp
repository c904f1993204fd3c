#include "layers/grf/admin/R_GrfObjectInfo.h"

#include <algorithm>

#include "base/R_Strings.h"
#include "base/T_Xml.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_Analyse.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/T_GrfObject.h"
#include "objects/T_ObjPoint.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "rtl/StringList.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

const char* const GrfInfoAnalyseRecipe =
    "<?xml version=\"1.0\"?><Analyse><Agregate><Level Sort=\"True\"></Level><Kind Sort=\"True\"></Kind></Agregate>"
    "<Sum><RectY1 Sort=\"False\"></RectY1><RectX1 Sort=\"False\"></RectX1><RectY2 Sort=\"False\"></RectY2>"
    "<RectX2 Sort=\"False\"></RectX2>  <CreationTime Sort=\"False\"></CreationTime><CreationUser "
    "Sort=\"False\"></CreationUser>  <UpdateTime Sort=\"False\"></UpdateTime><UpdateUser "
    "Sort=\"False\"></UpdateUser>  <LineLength Sort=\"False\"></LineLength><AreaSize "
    "Sort=\"False\"></AreaSize></Sum></Analyse>";

TGrfInfoHooks& GrfInfoHooks() {
  static TGrfInfoHooks h;
  return h;
}

namespace {

void InfoBox(TAniDialogType Kind, const std::string& Text) {
  if (GrfInfoHooks().Message) return GrfInfoHooks().Message(Kind, Text);
  if (Kind == dtERR)
    MessageError(Text);
  else
    MessageWarning(Text);
}

Ref<IGrfAppInterfaceEx> InfoAppOf(ILayerGrfApp& Layer) { return QueryInterface<IGrfAppInterfaceEx>(Layer.App()); }

// Every blank of the encoded text as a fixed blank, so that columns of the lines stay.
std::string KeepBlanks(const std::string& Text) {
  std::string out;
  for (char c : HtmlEncode(Text)) {
    if (c == ' ')
      out += "&nbsp;";
    else
      out += c;
  }
  return out;
}

// The first work object read, its file open; none after the box of Kind (the opening of the
// work file shows its own message).
Ref<IGrfObject> ReadWorkObject(ILayerGrfApp& Layer, TAniDialogType Kind) {
  // The full name brings the work stack up to date with the selection before the file opens.
  Layer.WorkTable();
  Ref<IGrfFile> file;
  if (!Layer.WorkFile(true, file) || !file) return nullptr;
  std::string error;
  Ref<IGrfObject> obj = file->ObjectReadGrf(Layer.WorkFirstIdt(), error);
  if (!obj) InfoBox(Kind, error.empty() ? "Objekt " + Layer.WorkFirstIdt().ToString() + " nelze přečíst" : error);
  return obj;
}

// The application's checks of one object: accepted and let through its administration.
bool Checked(const Ref<IGrfAppInterfaceEx>& App, TDBAction Action, Ref<IGrfObject>& Obj) {
  if (!App) return true;
  std::string why;
  if (!App->AcceptObject(Action, Obj, why) || !App->DbAdmin(Action, Obj, why)) {
    InfoBox(dtWRN, why);
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> GrfObjectInfo(const Ref<IGrfObject>& Obj, const Ref<IGrfAppInterfaceEx>& App) {
  std::vector<std::string> out;
  if (!Obj) return out;
  TStringList lines;
  Obj->Info(lines, true);
  for (int i = 0; i < lines.Count(); ++i) out.push_back(lines[i]);
  if (!App) return out;
  // The styles follow "<b>Styly</b>", one "theme: name" line each up to an empty line: a theme the
  // application registered is named, and a registered style gets its description beside its key.
  const auto styles = std::find(out.begin(), out.end(), std::string("<b>Styly</b>"));
  for (auto l = styles == out.end() ? out.end() : styles + 1; l != out.end() && !l->empty(); ++l) {
    const std::size_t colon = l->find(": ");
    std::int32_t theme = 0;
    if (colon == std::string::npos || !TryStrToInt(l->substr(0, colon), theme)) break;
    const std::string name = l->substr(colon + 2);
    if (name != Obj->GetStyle(theme)) break;  // not the list this reading expects
    const std::string themeName = App->GetStyleThemeExists(theme) ? App->GetStyleThemeName(theme) : std::string();
    std::string text = (themeName.empty() ? std::to_string(theme) : themeName) + ": " + name;
    const int reg = App->GetRegStyleIndex(theme, name, Obj->Kind());
    const std::string description = reg >= 0 ? App->GetRegStyleRec(theme, reg).Description : std::string();
    if (!description.empty() && description != name) text += " (" + description + ")";
    *l = text;
  }
  // A point lists its mark's parameters after "Parametry:", one "n: name=value" line each in the
  // point's order; those the application writes are shown by its caption and in the user's format.
  Ref<IGrfPoint> point = QueryInterface<IGrfPoint>(Obj);
  if (!point || point->ParameterCount() == 0) return out;
  const auto head = std::find(out.begin(), out.end(), std::string("Parametry:"));
  if (head == out.end()) return out;
  const std::size_t first = static_cast<std::size_t>(head - out.begin()) + 1;
  for (int i = 0; i < point->ParameterCount() && first + static_cast<std::size_t>(i) < out.size(); ++i) {
    std::string& line = out[first + static_cast<std::size_t>(i)];
    const std::string number = std::to_string(i + 1) + ": ";
    const std::string name = point->GetParameterName(i);
    const std::string value = point->GetParameter(name);
    if (line != number + name + "=" + value) break;  // not the list this reading expects
    std::string text;
    if (App->PointParameterInfo(Obj->Idt(), name, value, text)) line = number + text;
  }
  return out;
}

std::vector<std::string> GrfObjectReportLines(const std::string& ObjectName, const std::string& TableName,
                                              const std::vector<std::string>& InfoLines) {
  std::vector<std::string> out;
  out.push_back("<h1>Objekt " + HtmlEncode(ObjectName) + "</h1>");
  out.push_back("<p>Soubor: " + HtmlEncode(TableName) + "</p>");
  for (const std::string& l : InfoLines) {
    // The object's description marks its section headings bold ("<b>Styly</b>"); they are shown
    // as headings, every other text as it stands.
    const bool heading = l.size() > 7 && l.compare(0, 3, "<b>") == 0 && l.compare(l.size() - 4, 4, "</b>") == 0 &&
                         l.find('<', 3) == l.size() - 4;
    if (heading)
      out.push_back("<p><b>" + KeepBlanks(l.substr(3, l.size() - 7)) + "</b></p>");
    else
      out.push_back(l.empty() ? "<p>&nbsp;</p>" : "<p>" + KeepBlanks(l) + "</p>");
  }
  return out;
}

TWizardFields GrfSelectionWizards() {
  // The columns of the selection table in its order; those the graphic file's list knows take its
  // settings.
  static const char* const names[] = {"Id",         "Kind",        "Level",    "Specif",     "Number",   "Clip",
                                      "RectY1",     "RectX1",      "RectY2",   "RectX2",     "CreationTime",
                                      "CreationUser", "UpdateTime", "UpdateUser", "ExpireTime", "Version",
                                      "Store1",     "Store2",      "Select",   "Lock",       "ObjectName",
                                      "Sample",     "Gid",         "Text",     "Position",   "LineLength",
                                      "AreaSize"};
  TWizardFields out;
  for (const char* name : names) {
    auto it = std::find_if(GrfFileWizards.begin(), GrfFileWizards.end(),
                           [&](const TWizardField& f) { return f.Name == name; });
    if (it != GrfFileWizards.end()) {
      out.push_back(*it);
    } else {
      TWizardField f;
      f.Name = name;
      f.Visible = wvHide;
      out.push_back(f);
    }
  }
  return out;
}

void GrfInfo(ILayerGrfApp& Layer) {
  Ref<IGrfAppInterfaceEx> app = InfoAppOf(Layer);
  std::string why;
  if (app && !app->PrepareAction(dbaInfo, why)) return InfoBox(dtWRN, why);
  if (Layer.WorkCount() == 1) {
    Ref<IGrfObject> obj = ReadWorkObject(Layer, dtERR);
    if (!obj || !Checked(app, dbaInfo, obj)) return;
    const std::string name = Layer.ObjectName(obj);
    auto report = MakeRef<THtmlReport>("Objekt " + name);
    for (const std::string& l : GrfObjectReportLines(name, Layer.WorkTableName(), GrfObjectInfo(obj, app)))
      report->Add(l);
    report->Show();
    return;
  }
  Ref<IXmlDocument> recipe = TXmlDocument::CreateFromXml(GrfInfoAnalyseRecipe);
  auto report = MakeRef<THtmlReport>("Vybrané objekty");
  report->Add("<h1>Vybrané objekty - " + HtmlEncode(Layer.WorkTableName()) + "</h1>");
  Ref<ILayerGrfState> state = QueryInterface<ILayerGrfState>(Ref<ILayerGrfApp>(&Layer));
  Ref<ISelectFile> sel = state ? state->SelectFile() : nullptr;
  if (Ref<IjivDataSource> source = sel ? sel->DataSource() : nullptr)
    AddAnalyse(*report, source, GrfSelectionWizards(), recipe, true);
  report->Show();
}

std::vector<TArchiveDbHistoryRec> GrfRecordHistory(const std::string& DatabaseName, const std::string& TableName,
                                                    const TGrfIdt& Idt) {
  Ref<IjivManager> jiv = TablesJIV();
  Ref<IAsc> asc = TablesASC();
  if (!jiv || !asc) return {};
  Ref<IjivSession> session = jiv->SessionOpen(jiv->DefaultSession());
  Ref<IArchiveDbFile> recs =
      TArchiveDbFile::Open(session, DatabaseName, "Archive_Db", asc->AppName(), asc->AppOwner(), false);
  Ref<IArchiveActFile> acts =
      recs ? TArchiveActFile::Open(session, DatabaseName, "Archive_Act", asc->AppName(), asc->AppOwner(), false) : nullptr;
  if (!recs || !acts) return {};
  std::vector<TArchiveDbRec> found = recs->DbHistory({Idt}, TableName);
  std::vector<TArchiveDbHistoryRec> out = acts->DbHistory(found);
  // The records' texts are the engine's references until they are let go.
  for (TArchiveDbRec& r : found) {
    r.TableName.Clear();
    r.OldRec.Clear();
    r.NewRec.Clear();
  }
  std::stable_sort(out.begin(), out.end(), [](const TArchiveDbHistoryRec& A, const TArchiveDbHistoryRec& B) {
    return A.GroupId != B.GroupId ? A.GroupId < B.GroupId : A.Id < B.Id;
  });
  return out;
}

std::vector<std::string> GrfHistoryReportLines(const std::string& ObjectName,
                                               const std::vector<TArchiveDbHistoryRec>& History) {
  std::vector<std::string> out;
  out.push_back("<h1>Historie databáze - " + HtmlEncode(ObjectName) + "</h1>");
  if (History.empty()) {
    out.push_back("<p>Archiv změn neobsahuje žádnou změnu záznamu.</p>");
    return out;
  }
  Ref<ISysAdminMgr> sys = TablesSysAdmin();
  out.push_back("<table border=\"1\">");
  out.push_back("<tr><th>Datum</th><th>Uživatel</th><th>Akce</th><th>Změna</th><th>Původní záznam</th>"
                "<th>Nový záznam</th></tr>");
  for (const TArchiveDbHistoryRec& h : History) {
    const std::string user = sys ? sys->GetUserName(h.User) : std::to_string(h.User);
    const int state = std::clamp(static_cast<int>(h.State), 0, 3);
    out.push_back("<tr><td>" + HtmlEncode(h.UpdateTime > 0 ? DateTimeToStr(h.UpdateTime) : std::string()) +
                  "</td><td>" + HtmlEncode(user) + "</td><td>" + HtmlEncode(h.GroupName) + "</td><td>" +
                  HtmlEncode(ArchiveStateNames[state]) + "</td><td>" + HtmlEncode(h.OldRec) + "</td><td>" +
                  HtmlEncode(h.NewRec) + "</td></tr>");
  }
  out.push_back("</table>");
  return out;
}

void GrfDbHistory(ILayerGrfApp& Layer) {
  Ref<IGrfAppInterfaceEx> app = InfoAppOf(Layer);
  std::string why;
  if (app && !app->PrepareAction(dbaDbHistory, why)) return InfoBox(dtWRN, why);
  Ref<IGrfObject> obj = ReadWorkObject(Layer, dtWRN);
  if (!obj || !Checked(app, dbaDbHistory, obj)) return;
  const TGrfIdt idt = Layer.WorkFirstIdt();
  if (GrfInfoHooks().DbHistoryDialog) return GrfInfoHooks().DbHistoryDialog(idt);
  // The record lies in the primary database of the object's level.
  Ref<IDbFile> db = app ? app->PrimaryWorkDatabase(idt.Level, false, true) : nullptr;
  if (!db) return;
  const std::string name = Layer.ObjectName(obj);
  auto report = MakeRef<THtmlReport>("Historie databáze");
  for (const std::string& l :
       GrfHistoryReportLines(name, GrfRecordHistory(db->FetchDatabaseName(), db->FetchTableName(), idt)))
    report->Add(l);
  report->Show();
}

}  // namespace korvi
