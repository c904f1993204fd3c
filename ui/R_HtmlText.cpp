#include "ui/R_HtmlText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cmath>
#include <vector>

#include "rtl/SysUtils.h"
#include "ui/T_AplikRes.h"

namespace korvi {

namespace {

// A line break made from a line feed: always a break, also in plain-text mode.
const QString LineFeedToken = QStringLiteral("\n");

enum class TTokenKind { LineBreak, Tag, IgnoredTag, Word, Icon, Tab };

int RoundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

// The state of one call.
class THTMLText {
public:
  THTMLText(QPainter& canvas, TRect& rect, int flags, double leading, int indent1, int indent)
      : FIndent1(indent1), FIndent(indent), FFlags(flags), FLeading(leading), FRect(rect),
        FCanvas(canvas) {
    FBaseFont = canvas.font();
    FBaseColor = canvas.pen().color();
    FFont = FBaseFont;
    FColor = FBaseColor;
    FLastFont = FFont;
    FLastColor = FColor;
  }

  bool Run(const QString& text);

private:
  // --- tokens ---
  void CutIntoTokens(const QString& text);
  void CutWords(const QString& piece);
  TTokenKind Apply(const QString& token);
  static QString AttrValue(const QString& tag, const QString& name);
  void ApplyFontTag(const QString& tag);
  int TabX(const QString& token) const;  // -1 when ignored
  static int IconIndex(const QString& token);

  // --- measuring ---
  QFontMetrics Metrics() const { return QFontMetrics(FFont, FCanvas.device()); }
  int TextWidth(const QString& s) const { return Metrics().horizontalAdvance(s); }
  int TextHeight() const { return Metrics().height(); }
  bool Measuring() const { return (FFlags & htMeasureOnly) != 0; }
  void SplitWord(int index, int x0);
  QString DotLeader(int room) const;

  // --- drawing ---
  void DrawWord(const QString& word, int x, int y);
  void DrawIcon(int index, int x, int y);

  std::vector<QString> FWordTagList;
  int FIndent1;
  int FIndent;
  int FCurLine = 1;
  int FLineEndWordX = 0;
  int FmaxLineEndWordX = 0;
  int FLineWordCount = 0;
  int FWordCount = 0;
  int FThisLineY = 0;
  int FStaticLineHeight = 0;
  double Fppi = 1.0;
  int FFlags;
  double FLeading;
  TRect& FRect;
  QPainter& FCanvas;
  bool FInPlainTextMode = false;
  QFont FBaseFont;
  QColor FBaseColor;
  QFont FFont;  // the canvas font as the text changes it
  QColor FColor;
  QFont FLastFont;  // saved by the last "<font"
  QColor FLastColor;
};

void THTMLText::CutWords(const QString& piece) {
  QString word;
  for (QChar c : piece) {
    if (c == ' ') {
      word += c;
      FWordTagList.push_back(word);
      word.clear();
    } else if (c == '\r') {
      // dropped
    } else if (c == '\n') {
      FWordTagList.push_back(word);
      FWordTagList.push_back(LineFeedToken);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.isEmpty()) FWordTagList.push_back(word);
}

void THTMLText::CutIntoTokens(const QString& text) {
  QString work = text;
  while (!work.isEmpty()) {
    int lt = work.indexOf('<');
    if (lt < 0) {
      CutWords(work);
      work.clear();
    } else if (lt > 0) {
      CutWords(work.left(lt));
      work = work.mid(lt);
    } else {
      int gt = work.indexOf('>', 1);
      if (gt >= 0) {
        FWordTagList.push_back(work.left(gt + 1));
        work = work.mid(gt + 1);
      } else {
        CutWords(work);
        work.clear();
      }
    }
  }
}

QString THTMLText::AttrValue(const QString& tag, const QString& name) {
  int p = tag.indexOf(name, 0, Qt::CaseInsensitive);
  if (p < 0) return {};
  int i = p + name.size();
  if (i < tag.size() && tag[i] == '"') {
    int end = i + 1;
    while (end < tag.size() && tag[end] != '"' && tag[end] != '>') ++end;
    return tag.mid(i + 1, end - i - 1);
  }
  int end = i;
  while (end < tag.size() && tag[end] != ' ' && tag[end] != '>') ++end;
  return tag.mid(i, end - i);
}

void THTMLText::ApplyFontTag(const QString& tag) {
  FLastFont = FFont;
  FLastColor = FColor;
  QString face = AttrValue(tag, QStringLiteral("face="));
  if (!face.isEmpty() && face != FFont.family()) FFont.setFamily(face);
  QString size = AttrValue(tag, QStringLiteral("size="));
  if (!size.isEmpty()) {
    bool ok = false;
    int v = size.toInt(&ok);
    if (!ok) v = FBaseFont.pointSize();
    if (v > 0 && v != FFont.pointSize()) FFont.setPointSize(v);
  }
  QString color = AttrValue(tag, QStringLiteral("color="));
  if (!color.isEmpty()) {
    TColor c = clBlack;
    std::string s = color.toStdString();
    if (IdentToColor(s, c) || IdentToColor("cl" + s, c)) {
      // a name of the colour table
    } else if (color.size() == 7 && color[0] == '#') {
      bool ok = false;
      uint rgb = color.mid(1).toUInt(&ok, 16);
      c = ok ? RGBToColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF) : clBlack;
    } else {
      c = clBlack;
    }
    QColor q = ColorToQColor(c);
    if (q != FColor) FColor = q;
  }
}

int THTMLText::TabX(const QString& token) const {
  QString v = AttrValue(token, QStringLiteral("tab="));
  double value = 0;
  if (!TryStrToFloat(v.toStdString(), value)) value = 0;
  if (value > 0 && value < FRect.Right) return FRect.Left + RoundHalfAway(value * Fppi);
  return -1;
}

int THTMLText::IconIndex(const QString& token) {
  bool ok = false;
  int v = AttrValue(token, QStringLiteral("icon=")).toInt(&ok);
  return ok ? v : 0;
}

TTokenKind THTMLText::Apply(const QString& token) {
  if (token == LineFeedToken) return TTokenKind::LineBreak;
  if (token.isEmpty() || token[0] != '<') return TTokenKind::Word;
  QString lower = token.toLower();
  if (lower.contains(QStringLiteral("<plaintext>"))) {
    FInPlainTextMode = true;
    return TTokenKind::Tag;
  }
  if (lower.contains(QStringLiteral("</plaintext>"))) {
    FInPlainTextMode = false;
    return TTokenKind::Tag;
  }
  if (FInPlainTextMode) return TTokenKind::Word;
  if (lower.contains(QStringLiteral("<br>"))) return TTokenKind::LineBreak;
  struct TStyleTag {
    const char* On;
    const char* Off;
    void (QFont::*Set)(bool);
  };
  static const TStyleTag styles[] = {{"<b>", "</b>", &QFont::setBold},
                                     {"<i>", "</i>", &QFont::setItalic},
                                     {"<u>", "</u>", &QFont::setUnderline},
                                     {"<s>", "</s>", &QFont::setStrikeOut}};
  for (const auto& st : styles) {
    if (lower.contains(QLatin1String(st.On))) {
      (FFont.*st.Set)(true);
      return TTokenKind::Tag;
    }
    if (lower.contains(QLatin1String(st.Off))) {
      (FFont.*st.Set)(false);
      return TTokenKind::Tag;
    }
  }
  if (lower.contains(QStringLiteral("<font"))) {
    ApplyFontTag(token);
    return TTokenKind::Tag;
  }
  if (lower.contains(QStringLiteral("</font>"))) {
    FFont = FLastFont;
    FColor = FLastColor;
    return TTokenKind::Tag;
  }
  if (lower.contains(QStringLiteral("<tab="))) return TTokenKind::Tab;
  if (lower.contains(QStringLiteral("<icon="))) return TTokenKind::Icon;
  // "<>" and the like are words; anything else is a tag the renderer does not know.
  return token.indexOf('>') <= 1 ? TTokenKind::Word : TTokenKind::IgnoredTag;
}

void THTMLText::SplitWord(int index, int x0) {
  QString word = FWordTagList[index];
  int width = TextWidth(word);
  int available = FRect.Right - x0;
  int len = static_cast<int>(word.size());
  if (len < 2 || width <= 0) return;
  int n = available > 0 ? RoundHalfAway(len * static_cast<double>(available) / width * 1.05) : 1;
  n = std::clamp(n, 1, len - 1);
  // A piece of one character is the least: a line narrower than one character still advances.
  while (n > 1 && TextWidth(word.left(n)) >= available) --n;
  FWordTagList[index] = word.left(n);
  FWordTagList.insert(FWordTagList.begin() + index + 1, word.mid(n));
}

QString THTMLText::DotLeader(int room) const {
  QString s = QStringLiteral(" ");
  while (TextWidth(s + '.') <= room) s += '.';
  return s;
}

void THTMLText::DrawWord(const QString& word, int x, int y) {
  FCanvas.setFont(FFont);
  FCanvas.setPen(FColor);
  FCanvas.drawText(QPoint(x, y), word);
}

void THTMLText::DrawIcon(int index, int x, int y) {
  TAplikRes* res = AplikRes();
  if (!res) return;
  res->Images.Draw(FCanvas, index, x - 1, y - 14);
}

bool THTMLText::Run(const QString& text) {
  const int bottomIn = FRect.Bottom;
  if (text.trimmed().isEmpty()) {
    FRect.Bottom = FRect.Top;
    return true;
  }
  CutIntoTokens(text);

  FThisLineY = FRect.Top;
  FStaticLineHeight = RoundHalfAway(FLeading * QFontMetrics(FBaseFont, FCanvas.device()).height());
  if (FFlags & (htAlignRight | htAlignCenter)) FFlags &= ~htDotLeader;
  FmaxLineEndWordX = FRect.Left;

  int next = 0;  // the first token of the current line
  bool done = false;
  bool dotsAdded = false;
  while (!done) {
    const int x0 = FRect.Left + (FCurLine == 1 ? FIndent1 : FIndent);
    FLineEndWordX = x0;
    FLineWordCount = 0;
    const QFont startFont = FFont;
    const QColor startColor = FColor;
    const bool startPlain = FInPlainTextMode;
    const int prevBaseline = FThisLineY;
    const int lineStart = next;
    int lineEnd = next;  // one past the line's last token

    int i = next;
    for (;;) {
      if (i >= static_cast<int>(FWordTagList.size())) {
        if ((FFlags & htDotLeader) && !dotsAdded) {
          dotsAdded = true;
          FWordTagList.push_back(DotLeader(FRect.Right - FLineEndWordX));
          continue;
        }
        done = true;
        lineEnd = i;
        break;
      }
      const QString token = FWordTagList[i];
      TTokenKind kind = Apply(token);
      if (kind == TTokenKind::LineBreak) {
        if (FLineWordCount == 0)
          FThisLineY += (FFlags & htStaticHeight) ? FStaticLineHeight : RoundHalfAway(FLeading * TextHeight());
        lineEnd = i + 1;
        if (i == static_cast<int>(FWordTagList.size()) - 1) done = true;
        break;
      }
      if (kind == TTokenKind::Word) {
        if ((FFlags & htHangFirst) && FCurLine == 1 && FWordCount == 0) {
          if (!Measuring()) {
            QString trimmed = token.trimmed();
            DrawWord(trimmed, FRect.Left - TextWidth(trimmed), FThisLineY);
          }
          FWordTagList.erase(FWordTagList.begin() + i);
          ++FWordCount;
          continue;
        }
        int w = TextWidth(token);
        const bool dots = dotsAdded && i == static_cast<int>(FWordTagList.size()) - 1;
        if (!dots && FLineEndWordX + w > FRect.Right) {
          if (FLineWordCount > 0) {
            lineEnd = i;
            break;
          }
          SplitWord(i, x0);
          w = TextWidth(FWordTagList[i]);
        }
        FLineEndWordX += w;
        FmaxLineEndWordX = std::max(FmaxLineEndWordX, FLineEndWordX);
        if (FCurLine > 1) {
          if (FFlags & htStaticHeight)
            FThisLineY = prevBaseline + FStaticLineHeight;
          else
            FThisLineY = std::max(FThisLineY, prevBaseline + RoundHalfAway(TextHeight() * FLeading));
        }
        ++FLineWordCount;
        ++FWordCount;
      } else if (kind == TTokenKind::Icon) {
        FLineEndWordX += 16;
        FmaxLineEndWordX = std::max(FmaxLineEndWordX, FLineEndWordX);
        ++FLineWordCount;
        ++FWordCount;
      } else if (kind == TTokenKind::Tab) {
        int x = TabX(token);
        if (x >= 0) {
          FLineEndWordX = x;
          FmaxLineEndWordX = std::max(FmaxLineEndWordX, FLineEndWordX);
        }
      }
      ++i;
    }
    next = lineEnd;

    if (!Measuring()) {
      const QFont endFont = FFont;
      const QColor endColor = FColor;
      const bool endPlain = FInPlainTextMode;
      FFont = startFont;
      FColor = startColor;
      FInPlainTextMode = startPlain;
      int x;
      if (FFlags & htAlignRight)
        x = FRect.Right - (FLineEndWordX - x0);
      else if (FFlags & htAlignCenter)
        x = x0 + (FRect.Right - FLineEndWordX) / 2;
      else
        x = x0;
      for (int k = lineStart; k < lineEnd; ++k) {
        const QString& token = FWordTagList[k];
        TTokenKind kind = Apply(token);
        if (kind == TTokenKind::LineBreak) break;
        if (kind == TTokenKind::Word) {
          DrawWord(token, x, FThisLineY);
          x += TextWidth(token);
        } else if (kind == TTokenKind::Icon) {
          DrawIcon(IconIndex(token), x, FThisLineY);
          x += 16;
        } else if (kind == TTokenKind::Tab) {
          int tx = TabX(token);
          if (tx >= 0) x = tx;
        }
      }
      FFont = endFont;
      FColor = endColor;
      FInPlainTextMode = endPlain;
    }
    if (!done) ++FCurLine;
  }

  FRect.Right = FmaxLineEndWordX;
  FRect.Bottom = FThisLineY;
  return bottomIn >= FRect.Bottom;
}

}  // namespace

bool DrawHTMLText(QPainter& Canvas, const std::string& Text, TRect& Rect, int Flags, double Leading,
                  int FirstIndent, int Indent) {
  const QFont font = Canvas.font();
  const QPen pen = Canvas.pen();
  bool result;
  {
    THTMLText html(Canvas, Rect, Flags, Leading, FirstIndent, Indent);
    result = html.Run(QString::fromStdString(Text));
  }
  Canvas.setFont(font);
  Canvas.setPen(pen);
  return result;
}

bool MeasureHTMLText(const QFont& Font, const std::string& Text, TRect& Rect, int Flags,
                     double Leading, int FirstIndent, int Indent) {
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  scratch.setDotsPerMeterX(3780);  // 96 dpi, as the screen
  scratch.setDotsPerMeterY(3780);
  QPainter p(&scratch);
  p.setFont(Font);
  return DrawHTMLText(p, Text, Rect, Flags | htMeasureOnly, Leading, FirstIndent, Indent);
}

}  // namespace korvi
