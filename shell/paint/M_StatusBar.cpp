#include "shell/paint/M_StatusBar.h"

#include "shell/paint/R_StatusHint.h"

#include <malloc.h>

#include <chrono>
#include <cmath>

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStatusTipEvent>
#include <QToolTip>

#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Jtsk.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapProjection.h"
#include "mapview/T_MapWindow.h"
#include "mapview/Tb_ViewManager.h"
#include "objects/I_ObjServices.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/R_Msg.h"

namespace korvi {

// --- the bar ------------------------------------------------------------------------------------

TStatusPanels::TStatusPanels(QWidget* Parent) : QWidget(Parent) {
  setFixedHeight(20);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool TStatusPanels::eventFilter(QObject* Watched, QEvent* Event) {
  // The window would write the tip as a message of its status bar, under the panels' texts.
  if (Event->type() == QEvent::StatusTip && OnStatusTip) {
    OnStatusTip(static_cast<QStatusTipEvent*>(Event)->tip().toStdString());
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

int TStatusPanels::TextWidth(const std::string& Text) const {
  return fontMetrics().horizontalAdvance(QString::fromStdString(Text));
}

int TStatusPanels::PanelTextWidth(int Index, const std::string& Text) {
  TMeasured& m = FMeasured.at(static_cast<std::size_t>(Index));
  // Shaping a text is the dearest part of an update. Most panels keep their text from one update
  // to the next, and the cursor's coordinates change only their digits, which the interface fonts
  // set at one width each (tabular figures): the width is kept for the text with every digit
  // read as "0".
  // A few such forms are kept per panel: a coordinate gains or loses a digit now and then.
  if (m.Width >= 0 && m.Text == Text) return m.Width;
  std::string key = Text;
  for (char& c : key)
    if (c >= '1' && c <= '9') c = '0';
  m.Text = Text;
  for (const auto& [form, width] : m.Forms)
    if (form == key) return m.Width = width;
  m.Width = TextWidth(Text);
  if (m.Forms.size() >= 8) m.Forms.erase(m.Forms.begin());
  m.Forms.emplace_back(std::move(key), m.Width);
  return m.Width;
}

void TStatusPanels::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::FontChange)
    for (TMeasured& m : FMeasured) {
      m.Width = -1;
      m.Forms.clear();
    }
  QWidget::changeEvent(Event);
}

int TStatusPanels::PanelAt(int X) const {
  int left = 0;
  for (int i = 0; i < PanelCount; ++i) {
    const int w = FPanels[static_cast<std::size_t>(i)].Width;
    if (X >= left && X < left + w) return i;
    left += w;
  }
  return -1;
}

void TStatusPanels::paintEvent(QPaintEvent*) {
  QPainter p(this);
  int left = 0;
  for (const TPanel& panel : FPanels) {
    if (left >= width()) break;
    if (panel.Width <= 0) continue;
    const QRect r(left, 0, std::min(panel.Width, width() - left), height());
    p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(panel.Text));
    if (left + panel.Width < width()) p.drawLine(r.right(), 2, r.right(), height() - 3);
    left += panel.Width;
  }
}

bool TStatusPanels::event(QEvent* Event) {
  // Placed into its window (the status bar of the main window): the window's tips come here.
  if (Event->type() == QEvent::ParentChange || Event->type() == QEvent::Show) {
    if (QWidget* w = window(); w && w != this) {
      w->removeEventFilter(this);
      w->installEventFilter(this);
    }
  }
  if (Event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(Event);
    const int i = PanelAt(help->pos().x());
    if (i >= 0 && !Panel(i).Hint.empty())
      QToolTip::showText(help->globalPos(), QString::fromStdString(Panel(i).Hint), this);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(Event);
}

// --- the manager --------------------------------------------------------------------------------

std::string UsedMemoryText() {
  const struct mallinfo2 m = mallinfo2();
  return FormatFloat("# ### ### ##0", static_cast<double>(m.uordblks + m.hblkhd)) + " B";
}

double TStatusBarMgr::Now() const {
  if (Clock) return Clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TStatusBarMgr::TStatusBarMgr(TStatusPanels* Control) : FControl(Control) {
  if (FControl)
    FControl->OnStatusTip = [this](const std::string& Tip) {
      FStatusTip = Tip;
      Update();
    };
}

TStatusBarMgr::~TStatusBarMgr() {
  if (FControl) FControl->OnStatusTip = nullptr;
}

void TStatusBarMgr::ShowMessage(const std::string& Text) {
  FMessage = Text;
  FMessageValidity = Now() + FCfg.MessageInterval;
  Update();
}

void TStatusBarMgr::RefreshCfg() {
  if (!FControl) return;
  Ref<IViewCfgMgr> cfg = ViewCfgMgr();
  const int size = cfg ? cfg->ControlSize() : 100;
  QFont f = FControl->font();
  f.setPointSize(std::max(1, static_cast<int>(std::lround(size * 8 / 100.0))));
  FControl->setFont(f);
  FControl->setFixedHeight(std::max(1, static_cast<int>(std::lround(size * 20 / 100.0))));
}

namespace {

TMapAngleFormat StatusAngleFormat(const Ref<IViewCfgMgr>& Cfg, TSettingMapAngleFormat Setting) {
  return MapAngleFormatOf(Setting, Cfg ? Cfg->AngleFormat() : afDeg);
}

TCoordFormat StatusCoordFormat(const Ref<IViewCfgMgr>& Cfg) {
  auto f = QueryInterface<ICfgCoordFormat>(Cfg);
  return f ? f->CoordFormat() : cfJTSKcm;
}

}  // namespace

void TStatusBarMgr::Update() {
  if (!FControl) return;
  FControl->setVisible(FCfg.Visible);
  if (!FCfg.Visible) return;

  std::string hint;
  if (!FStatusTip.empty())
    hint = FStatusTip;
  else if (Now() < FMessageValidity && !FMessage.empty())
    hint = FMessage;
  else
    hint = StatusLongHint(OnGetHint ? OnGetHint() : std::string());

  std::string coord = "poloha: ", convergence = "V: ", rel = "dy: 0 m, dx: 0 m", cyl = "vzd.: 0 m, úhel: 0°";
  const Ref<IViewCfgMgr> viewCfg = ViewCfgMgr();
  const TMapAngleFormat angles = StatusAngleFormat(viewCfg, FCfg.AngleFormat);

  const TStatusHint decoded = DecodeStatusHint(hint, [](const std::string& Name, std::int64_t Code, std::string& Text) {
    Ref<IMapInterface> reg = MapInterface();
    Ref<IDbToolsMgr> db = reg ? reg->DbTools() : nullptr;
    Ref<ICodeBookMgr> cb = db ? db->CodeBookMgr() : nullptr;
    if (!cb) return false;
    Text = cb->GetCodeBookCaption(Name) + ": " + cb->GetText(Name, Code) + ", kód: " + IntToStr(Code);
    return true;
  });
  hint = decoded.Text;
  if (decoded.HasCoord) {
    const TMapCoordF p = decoded.Coord;
    coord = "poloha: " + CoordToText(p, StatusCoordFormat(viewCfg), "[%s, %s]");
    if (FCfg.MeridianConvergency) convergence = "V: " + AngleToStr(angles, 1, true, MeridianConvergence(p));
    if (FCfg.RelCoord || FCfg.CylRelCoord) {
      Ref<IMapOMD> omd = ViewOMD();
      auto status = QueryInterface<IViewModeStatus>(omd);
      if (omd && status && omd->ActiveMode() != omNone && (omd->RunningModes() & ModeBit(omd->ActiveMode()))) {
        const TMapCoordF a = status->ActiveCoord();
        if (std::fabs(a.Y) >= 0.0001 || std::fabs(a.X) >= 0.0001) {
          rel = Format("dy: %.3f m, dx: %.3f m", p.Y - a.Y, p.X - a.X);
          double dist = std::hypot(p.Y - a.Y, p.X - a.X);
          if (dist < 0.0001) dist = 0;
          cyl = Format("vzd.: %.3f m, úhel: %s", dist, AngleToStr(angles, 1, true, DirectionAngle(a, p, false)));
        }
      }
    }
  }
  if (decoded.Kind == shkView) {
    Ref<IViewGUI> gui = ViewGUIMgr();
    auto* views = gui ? dynamic_cast<TTBViewManager*>(gui->FindToolBar(TTBViewManager::StaticClassName)) : nullptr;
    if (!views) return;
    const TViewUse use = views->GetViewUse(decoded.Index);
    std::string parts;
    const std::pair<TViewType, const char*> names[] = {
        {vuClip, "výřez"}, {vuVisibility, "viditelnost"}, {vuTools, "nástroje"}};
    for (const auto& [type, name] : names)
      if (use & ViewUseBit(type)) parts += (parts.empty() ? "" : " a ") + std::string(name);
    hint = "Nastavit " + parts + " \"" + views->GetViewCaption(decoded.Index) + "\"";
  } else if (decoded.Kind == shkViewTo) {
    IMapWindows* windows = ViewMapWindows();
    IMapWindow* w = windows ? windows->Active() : nullptr;
    if (!w) return;
    const int n = decoded.Index;
    hint = IntToStr(std::abs(n)) + ". " + (n < 0 ? "Zpět " : "Znovu ") + w->ViewCaption(n);
  } else if (decoded.Kind == shkLogText) {
    hint = HtmlToLogText(hint);
  }
  CutStatusVehicleMarker(hint);

  struct TItem {
    bool On;
    const std::string& Text;
    const char* Hint;
    int MinWidth;
  };
  std::string scale = "M: ", rotation = "R: ";
  if (IMapWindows* windows = ViewMapWindows())
    if (IMapWindow* w = windows->Active())
      if (Ref<IMapProjection> pr = w->GetProjection()) {
        // The view's scale and rotation change far less often than the cursor moves.
        if (pr->Scale() != FShownScale || FShownScaleText.empty()) {
          FShownScale = pr->Scale();
          FShownScaleText = ScaleToText(FShownScale);
        }
        if (pr->Rotation() != FShownRotation || angles != FShownRotationFormat || FShownRotationText.empty()) {
          FShownRotation = pr->Rotation();
          FShownRotationFormat = angles;
          FShownRotationText = AngleToStr(angles, 1, true, FShownRotation);
        }
        scale += FShownScaleText;
        rotation += FShownRotationText;
      }
  std::string user;
  if (FCfg.ActiveUserName)
    if (auto obj = QueryInterface<IMapObjServices>(MapInterface()))
      if (Ref<ISysAdminMgr> sa = obj->SysAdmin()) user = sa->GetUserName(sa->ActiveUser());
  std::string table;
  if (FCfg.ActiveTableName)
    if (Ref<IMapViewMgrs> mgrs = ViewMgrs())
      if (auto t = QueryInterface<IViewActiveTable>(mgrs->ViewLayers())) table = t->ActiveTableName();
  const std::string memory = FCfg.UsedMemory ? UsedMemoryText() : std::string();
  std::string modes;
  if (FCfg.Modes)
    if (auto status = QueryInterface<IViewModeStatus>(ViewOMD())) modes = status->RunningModesStr();

  const TItem items[] = {
      {FCfg.Hints, hint, "Rychlá nápověda", 250},
      {FCfg.Coord, coord, "Souřadnice kurzoru", 210},
      {FCfg.MeridianConvergency, convergence, "Meridiánová konvergence severu vůči JTSK", 50},
      {FCfg.RelCoord, rel, "Relativní souřadnice kurzoru", 100},
      {FCfg.CylRelCoord, cyl, "Cylindrická relativní souřadnice kurzoru", 100},
      {FCfg.Scale, scale, "Měřítko aktivního mapového okna", 75},
      {FCfg.Rotation, rotation, "Natočení aktivního mapového okna", 50},
      {FCfg.ActiveUserName, user, "Jméno aktivního uživatele", 80},
      {FCfg.ActiveTableName, table, "Jméno aktivního aplikačního souboru", 80},
      {FCfg.UsedMemory, memory, "Paměť použitá programem", 80},
      {FCfg.Modes, modes, "Řetěz vyvolaných módů mapy", 200},
  };
  int filled = 0;
  for (const TItem& item : items) {
    if (!item.On) continue;
    std::string text;
    text.reserve(item.Text.size() + 1);
    text += ' ';
    text += item.Text;
    const int width = FControl->PanelTextWidth(filled, text);
    FControl->SetPanel(filled++, std::move(text), item.Hint, std::max(width + 15, item.MinWidth));
  }
  // The panels behind the last filled one stay as they were but out of sight.
  if (filled > 0) {
    TStatusPanels::TPanel last = FControl->Panel(filled - 1);
    last.Width = 10000;
    FControl->SetPanel(filled - 1, last);
  }
  FControl->update();
}

void TStatusBarMgr::LoadConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  const TStatusBarCfg d;
  FCfg.Visible = Cfg.ReadBoolean(Section, "Visible", d.Visible);
  FCfg.Hints = Cfg.ReadBoolean(Section, "Hints", d.Hints);
  FCfg.Coord = Cfg.ReadBoolean(Section, "Coord", d.Coord);
  FCfg.RelCoord = Cfg.ReadBoolean(Section, "RelCoord", d.RelCoord);
  FCfg.CylRelCoord = Cfg.ReadBoolean(Section, "CylRelCoord", d.CylRelCoord);
  FCfg.MeridianConvergency = Cfg.ReadBoolean(Section, "MeridianConvergency", d.MeridianConvergency);
  FCfg.Scale = Cfg.ReadBoolean(Section, "Scale", d.Scale);
  FCfg.Rotation = Cfg.ReadBoolean(Section, "Rotation", d.Rotation);
  FCfg.AngleFormat = Cfg.ReadMapAngleFormat(Section, "AngleFormat", d.AngleFormat);
  FCfg.Project = Cfg.ReadBoolean(Section, "Project", d.Project);
  FCfg.ActiveUserName = Cfg.ReadBoolean(Section, "ActiveUserName", d.ActiveUserName);
  FCfg.ActiveTableName = Cfg.ReadBoolean(Section, "ActiveTableName", d.ActiveTableName);
  FCfg.Modes = Cfg.ReadBoolean(Section, "Modes", d.Modes);
  FCfg.UsedMemory = Cfg.ReadBoolean(Section, "UsedMemory", d.UsedMemory);
  // A message that never shows, or shows for ever, is no setting: outside the page's range the
  // default holds.
  const double interval = Cfg.ReadFloat(Section, "MessageInterval", d.MessageInterval);
  FCfg.MessageInterval = std::isfinite(interval) && interval >= 0.5 && interval <= 10 ? interval : d.MessageInterval;
}

void TStatusBarMgr::SaveConfiguration(IMapCfgStore& Cfg, const std::string& Section) {
  Cfg.WriteBoolean(Section, "Visible", FCfg.Visible);
  Cfg.WriteBoolean(Section, "Hints", FCfg.Hints);
  Cfg.WriteBoolean(Section, "Coord", FCfg.Coord);
  Cfg.WriteBoolean(Section, "RelCoord", FCfg.RelCoord);
  Cfg.WriteBoolean(Section, "CylRelCoord", FCfg.CylRelCoord);
  Cfg.WriteBoolean(Section, "MeridianConvergency", FCfg.MeridianConvergency);
  Cfg.WriteBoolean(Section, "Scale", FCfg.Scale);
  Cfg.WriteBoolean(Section, "Rotation", FCfg.Rotation);
  Cfg.WriteMapAngleFormat(Section, "AngleFormat", FCfg.AngleFormat);
  Cfg.WriteBoolean(Section, "Project", FCfg.Project);
  Cfg.WriteBoolean(Section, "ActiveUserName", FCfg.ActiveUserName);
  Cfg.WriteBoolean(Section, "ActiveTableName", FCfg.ActiveTableName);
  Cfg.WriteBoolean(Section, "Modes", FCfg.Modes);
  Cfg.WriteBoolean(Section, "UsedMemory", FCfg.UsedMemory);
  Cfg.WriteFloat(Section, "MessageInterval", FCfg.MessageInterval);
}

void TStatusBarMgr::RegisterConfiguration(const Ref<ICfgReg>& Cfg, const std::string& Section,
                                          const std::string& Description) {
  Cfg->RegisterFrame(Section, Description, "Stavový řádek", TOnActivateCfgUniFrame([](ICfgUniFrame* F) {
                       const TStatusBarCfg d;
                       F->Check(0, 0, "Visible", "Zobrazovat stavový řádek", "", d.Visible);
                       F->Check(1, 0, "Hints", "Rychlá nápověda", "", d.Hints);
                       F->Check(2, 0, "Coord", "Souřadnice kurzoru", "", d.Coord);
                       F->Check(3, 0, "RelCoord", "Relativní souřadnice kurzoru", "", d.RelCoord);
                       F->Check(4, 0, "CylRelCoord", "Cylindrické relativní souřadnice kurzoru", "", d.CylRelCoord);
                       F->Check(5, 0, "MeridianConvergency", "Meridiánová konvergence", "", d.MeridianConvergency);
                       F->Check(6, 0, "Scale", "Měřítko aktivního mapového okna", "", d.Scale);
                       F->Check(1, 1, "Rotation", "Natočení aktivního mapového okna", "", d.Rotation);
                       F->Check(2, 1, "ActiveUserName", "Jméno aktivního uživatele", "", d.ActiveUserName);
                       F->Check(3, 1, "ActiveTableName", "Jméno aktivního aplikačního souboru", "", d.ActiveTableName);
                       F->Check(4, 1, "UsedMemory", "Použitá paměť", "", d.UsedMemory);
                       F->Check(5, 1, "Modes", "Řetězení režimů", "", d.Modes);
                       F->Combo(7, 0, "AngleFormat", "Formát úhlů", "",
                                {"společný", "ve stupních", "v radiánech", "v gradech"}, 100, d.AngleFormat);
                       F->Float(8, 0, "MessageInterval", "Trvání zprávy", "", 0.5, 10, 1, 1, 60, "s",
                                d.MessageInterval);
                     }));
}

}  // namespace korvi
