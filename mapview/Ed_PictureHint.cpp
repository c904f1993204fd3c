#include "mapview/Ed_PictureHint.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>

#include <cmath>

#include "base/R_Geom.h"
#include "base/R_Graphics.h"
#include "base/R_Strings.h"
#include "base/T_Xml.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/MapGUIToolWindow.h"
#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapWindow.h"
#include "mapview/Tb_ViewManager.h"
#include "rtl/SysUtils.h"
#include "ui/I_CodeBookMgr.h"
#include "ui/I_MapInterface.h"
#include "ui/R_HtmlText.h"

namespace korvi {

namespace {

bool StartsWith(const std::string& S, const char* Prefix) { return S.rfind(Prefix, 0) == 0; }

bool ParseInt(const std::string& Text, long long& Value) {
  const std::string t = Trim(Text);
  if (t.empty()) return false;
  char* end = nullptr;
  Value = std::strtoll(t.c_str(), &end, 10);
  return end && *end == 0;
}

QColor WindowColor() { return QApplication::palette().color(QPalette::Base); }

}  // namespace

std::string FitHintLine(const std::string& Line, int Width,
                        const std::function<int(const std::string&)>& TextWidth) {
  const QString q = QString::fromStdString(Line);
  int m = static_cast<int>(q.size());
  std::string t = Line;
  while (m > 3 && TextWidth(t) + 10 > Width) {
    --m;
    t = Trim(q.left(m).toStdString()) + " ..";
  }
  return t;
}

TPictureHint::TPictureHint(QWidget* Owner) : QWidget(Owner, Qt::ToolTip) {
  setAttribute(Qt::WA_ShowWithoutActivating);
}

TPictureHint::~TPictureHint() = default;

int TPictureHint::TextWidth(const std::string& T) {
  return fontMetrics().horizontalAdvance(QString::fromStdString(T));
}

int TPictureHint::TextHeight(const std::string& T) {
  return fontMetrics().boundingRect(QString::fromStdString(T)).height();
}

void TPictureHint::ActivateHint(const QRect& R, const std::string& T) {
  FText = T;
  setGeometry(R);
  FShown = true;
  show();
  update();
}

void TPictureHint::LayoutWithPicture(const QRect& Rect, const std::string& T) {
  const int pw = FPicture->Width(), ph = FPicture->Height();
  const int w = std::max(TextWidth(T), pw);
  Left = (w + 4 - pw) / 2;
  Top = TextHeight("M");
  QRect r = Rect;
  r.setRight(Rect.left() + w + 10 - 1);
  r.setBottom(Rect.top() + ph + 18 - 1);
  FHidePause = 20000;
  ActivateHint(r, T);
}

void TPictureHint::LayoutTextOnly(const QRect& Rect, const std::string& T) {
  QRect r = Rect;
  r.setWidth(TextWidth(T) + 10);
  r.setHeight(std::max(Rect.height(), TextHeight("M") + 4));
  ActivateHint(r, T);
}

void TPictureHint::ActivateHintData(const QRect& Rect, const std::string& AHint) {
  FPicture = nullptr;
  FHidePause = 5000;
  FShown = false;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, WindowColor());
  setPalette(pal);
  struct {
    const char* Prefix;
    bool (TPictureHint::*Handler)(const QRect&, const std::string&);
  } static const handlers[] = {{"%CODEBOOK:", &TPictureHint::CodeBookHint},
                               {"%VIEWTO:", &TPictureHint::ViewToHint},
                               {"%VIEW:", &TPictureHint::ViewHint},
                               {"%GRFSAMPLE:", &TPictureHint::GrfSampleHint}};
  for (const auto& h : handlers)
    if (StartsWith(AHint, h.Prefix)) {
      (this->*h.Handler)(Rect, AHint.substr(std::strlen(h.Prefix)));
      return;
    }
  if (StartsWith(AHint, "%TOOLHINT:")) {
    ToolHint(AHint.substr(10));
    return;
  }
  if (StartsWith(AHint, "%WINDOWHINT:")) {
    WindowHint(Rect, AHint.substr(12));
    return;
  }
  if (StartsWith(AHint, "%LOGTEXT:")) {
    LogTextHint(Rect, AHint.substr(9));
    return;
  }
  // An ordinary hint.
  Left = Top = 0;
  LayoutTextOnly(Rect, AHint);
}

bool TPictureHint::CodeBookHint(const QRect& Rect, const std::string& Rest) {
  const auto colon = Rest.find(':');
  const std::string name = Rest.substr(0, colon);
  long long code = 0;
  if (colon != std::string::npos) ParseInt(Rest.substr(colon + 1), code);
  auto db = MapInterface() ? MapInterface()->DbTools() : nullptr;
  auto books = db ? db->CodeBookMgr() : nullptr;
  std::string caption = name, text;
  if (books) {
    caption = books->GetCodeBookCaption(name);
    text = books->GetText(name, code);
  }
  // The code-book manager offers no pictures of items yet: the text alone.
  LayoutTextOnly(Rect, caption + ": " + text + ", kód: " + std::to_string(code));
  return true;
}

bool TPictureHint::ViewToHint(const QRect& Rect, const std::string& Rest) {
  long long n = 0;
  ParseInt(Rest, n);
  IMapWindows* list = ViewMapWindows();
  IMapWindow* w = list ? list->Active() : nullptr;
  if (!w) return false;
  FPicture = w->ViewPicture(static_cast<int>(n));
  const std::string t = std::to_string(std::llabs(n)) + ". " + (n < 0 ? "Zpět " : "Znovu ") +
                        w->ViewCaption(static_cast<int>(n));
  if (FPicture && FPicture->Width() > 0)
    LayoutWithPicture(Rect, t);
  else {
    FPicture = nullptr;
    LayoutTextOnly(Rect, t);
  }
  return true;
}

bool TPictureHint::ViewHint(const QRect& Rect, const std::string& Rest) {
  long long i = 0;
  ParseInt(Rest, i);
  auto gui = ViewGUIMgr();
  auto* tb = gui ? dynamic_cast<TTBViewManager*>(gui->FindToolBar(TTBViewManager::StaticClassName)) : nullptr;
  if (!tb) return false;
  const int index = static_cast<int>(i);
  FPicture = tb->GetViewPicture(index);
  if (!FPicture) FPicture = MakeRef<TGdiPicture>();
  std::string s;
  const TViewUse use = tb->GetViewUse(index);
  for (int m = vuClip; m <= vuTools; ++m)
    if (use & ViewUseBit(static_cast<TViewType>(m))) s = JoinWithSeparator(s, ViewTypeWords[m], " a ");
  LayoutWithPicture(Rect, "Nastavit " + s + " \"" + tb->GetViewCaption(index) + "\"");
  return true;
}

bool TPictureHint::GrfSampleHint(const QRect& Rect, const std::string& Rest) {
  auto mgrs = ViewMgrs();
  auto layers = mgrs ? mgrs->ViewLayers() : nullptr;
  std::string error = "Chyba při otevření grafického souboru!";
  Ref<IViewObject> obj = layers ? layers->GrfReadObject(Rest, error) : nullptr;
  if (!obj) {
    LayoutTextOnly(Rect, error);
    return true;
  }
  QImage bmp(400, 300, QImage::Format_ARGB32_Premultiplied);
  bmp.fill(0);
  {
    auto canvas = MakeRef<TMapCanvasGdi>(bmp);
    auto pr = canvas->Projection();
    const double dpi = ViewMonitorResolution();
    pr->SetProjection(dpi, TMapCoordF{}, 200, 0);
    TMapRectF q{};
    bool first = true;
    for (const auto& line : obj->Contour(pr))
      for (const auto& p : line) {
        if (first) q = TMapRectF{p, p, 0}, first = false;
        q = MapRectIncludePoint(q, p);
      }
    if (first) q = obj->Rect(0);
    pr->SetProjection(dpi, MapRectScale(q, 1.05), TMapScaleRange{200, 0});
    if (auto paint = ViewPaintMgr()) {
      canvas->SetBkColor(paint->BackgroundColor());
      canvas->SetErrorColor(paint->ErrorColor());
      canvas->SetConflictColor(paint->ConflictColor());
      canvas->SetResolveConflict(paint->ResolveConflict());
      canvas->SetQuality(paint->RenderQuality());
    }
    canvas->Clear();
    obj->Draw(canvas, vdmNormal);
    const TMapCoordF o = obj->Origin();
    const QPoint po = pr->TransformR2W(o);
    canvas->DrawPoint(pr->TransformW2R(po + QPoint(1, 1)), 0xFFFFFFFF, ptCross, ps9, 0, 0);
    canvas->DrawPoint(o, 0xFF000000, ptCross, ps9, 0, 0);
    const double px = pr->OnePixelSize();
    const TMapRectF br = pr->BoundingRect();
    const TMapCoordF p = OffsetCoord(br.P1, 10 * px, pr->ViewHeight() - 30 * px);
    DrawScale(canvas.get(), muMeter, p, TMapSize{150, muPixel}, TMapSize{30, muPixel},
              TMapSize{0.6, muPoint}, TMapSize{6, muPoint}, 128);
  }
  FPicture = MakeRef<TGdiPicture>();
  FPicture->LoadFromBitmap(bmp);
  Left = 0;
  Top = TextHeight("M");
  QRect r = Rect;
  r.setRight(Rect.left() + 400 + 6 - 1);
  r.setBottom(Rect.top() + 300 + 18 - 1);
  FHidePause = 20000;
  ActivateHint(r, "Ukázka: " + Trim(Rest));
  return true;
}

bool TPictureHint::ToolHint(const std::string&) {
  auto tips = ToolHintsMgr();
  std::string h;
  if (tips) tips->RandomHint(h);
  QFont tipFont("Tahoma");
  tipFont.setPointSize(8);
  QFont bold = tipFont;
  bold.setBold(true);
  setFont(bold);
  const auto last = h.rfind('\\');
  const std::string body = last == std::string::npos ? h : h.substr(last + 1);
  const std::string head = last == std::string::npos ? std::string() : StringReplaceAll(h.substr(0, last), "\\", " - ", true);
  const std::string title = "Rady a tipy: " + head;
  Left = 0;
  Top = TextHeight("M");
  QImage measure(1, 1, QImage::Format_ARGB32_Premultiplied);
  TRect r{5, 16, 500, 500};
  {
    QPainter p(&measure);
    p.setFont(tipFont);
    DrawHTMLText(p, body, r, htMeasureOnly);
  }
  QImage bmp(std::max(r.Right + 3, 1), std::max(r.Bottom + 5, 1), QImage::Format_ARGB32_Premultiplied);
  bmp.fill(WindowColor());
  {
    QPainter p(&bmp);
    p.setFont(tipFont);
    p.setPen(Qt::black);
    TRect d{5, 16, 500, 500};
    DrawHTMLText(p, body, d, 0);
  }
  FPicture = MakeRef<TGdiPicture>();
  FPicture->LoadFromBitmap(bmp);
  const int pw = bmp.width(), ph = bmp.height();
  QRect m(0, 0, 800, 600);
  if (auto* main = qobject_cast<QMainWindow*>(ViewMainWindow())) m = main->frameGeometry();
  const int left = m.left() + (m.width() - pw) / 2, top = m.top() + (m.height() - ph) / 2;
  ActivateHint(QRect(left, top, pw + 6, ph + TextHeight("M") + 2), title);
  return true;
}

bool TPictureHint::WindowHint(const QRect& Rect, const std::string& Rest) {
  long long k = -1;
  ParseInt(Rest, k);
  IMapWindows* list = ViewMapWindows();
  IMapWindow* w = list ? list->Window(static_cast<int>(k)) : nullptr;
  if (!w) return false;
  auto omd = ViewOMD();
  const TWindowHintCfg cfg = omd ? omd->WindowHint() : TWindowHintCfg{};
  QFont f = font();
  f.setFamily(QString::fromStdString(cfg.FontName));
  f.setPointSize(cfg.FontSize > 0 ? cfg.FontSize : 8);
  const QFontMetrics fm(f);
  const TWindowHint h = w->FetchWindowHint();
  const int lh = fm.boundingRect("My").height();
  const int n = static_cast<int>(h.Text.size());
  int width = 0;
  double zoom = 1;
  int height = n * lh + 5;
  const bool pic = h.Picture && h.Picture->Width() > 0;
  int pw = 0, ph = 0;
  if (pic) {
    pw = h.Picture->Width();
    ph = h.Picture->Height();
    if (cfg.MaxWidth < std::max(pw, ph)) zoom = pw > ph ? double(pw) / cfg.MaxWidth : double(ph) / cfg.MaxWidth;
    height += static_cast<int>(std::nearbyint(ph / zoom));
    width = static_cast<int>(std::nearbyint(pw / zoom)) + 1;
  } else {
    for (const auto& l : h.Text) width = std::max(width, fm.horizontalAdvance(QString::fromStdString(l.Text)) + 10);
  }
  QRect screen(0, 0, 1920, 1080);
  if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry();
  const int left = Rect.left() < screen.width() / 2 ? Rect.left() + 20 : Rect.left() - width - 20;
  const int top = Rect.top() < screen.height() / 2 ? Rect.top() + 20 : Rect.top() - height - 20;
  QImage bmp(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
  bmp.fill(WindowColor());
  {
    QPainter p(&bmp);
    p.setFont(f);
    auto measure = [&fm](const std::string& t) { return fm.horizontalAdvance(QString::fromStdString(t)); };
    for (int i = 0; i < n; ++i) {
      const std::string t = pic ? FitHintLine(h.Text[i].Text, width, measure) : h.Text[i].Text;
      // The line's colour is a Windows colour value (blue in the high byte).
      const TARGB c = h.Text[i].Color;
      p.setPen(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
      p.drawText(2, i * lh + 2 + fm.ascent(), QString::fromStdString(t));
    }
    if (pic)
      p.drawImage(QRect(0, n * lh + 5, static_cast<int>(std::nearbyint(pw / zoom)),
                        static_cast<int>(std::nearbyint(ph / zoom))),
                  h.Picture->Image());
  }
  FPicture = MakeRef<TGdiPicture>();
  FPicture->LoadFromBitmap(bmp);
  ActivateHint(QRect(left, top, width + 5, height + 2), "");
  return true;
}

bool TPictureHint::LogTextHint(const QRect& Rect, const std::string& Rest) {
  const auto last = Rest.rfind('\\');
  const auto first = Rest.find('\\');
  const std::string caption = last == std::string::npos ? Rest : Rest.substr(last + 1);
  const std::string reason = first == std::string::npos ? Rest : Rest.substr(0, first);
  // Outside text goes into the mark-up escaped.
  const std::string t = XmlEncodeText(caption) + "<br><font color=\"#FF0000\">" + XmlEncodeText(reason) + "</font>";
  QImage measure(1, 1, QImage::Format_ARGB32_Premultiplied);
  TRect r{3, 10, 500, 500};
  {
    QPainter p(&measure);
    p.setFont(font());
    DrawHTMLText(p, t, r, htMeasureOnly);
  }
  QImage bmp(std::max(r.Right + 1, 1), std::max(r.Bottom + 3, 1), QImage::Format_ARGB32_Premultiplied);
  bmp.fill(WindowColor());
  {
    QPainter p(&bmp);
    p.setFont(font());
    p.setPen(Qt::black);
    TRect d{3, 10, 500, 500};
    DrawHTMLText(p, t, d, 0);
  }
  FPicture = MakeRef<TGdiPicture>();
  FPicture->LoadFromBitmap(bmp);
  Left = 0;
  Top = 0;
  ActivateHint(QRect(Rect.left(), Rect.top(), bmp.width() + 6, bmp.height() + 2), "");
  return true;
}

QImage TPictureHint::Render() {
  QImage img(size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(0);
  render(&img);
  return img;
}

void TPictureHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), WindowColor());
  p.setPen(Qt::black);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.drawText(rect().adjusted(3, 1, -3, -1), Qt::AlignTop | Qt::AlignLeft,
             QString::fromStdString(FText));
  if (FPicture && !FPicture->Image().isNull()) p.drawImage(Left + 2, Top + 2, FPicture->Image());
}

}  // namespace korvi
