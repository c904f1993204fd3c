#include "printing/R_ReportOutput.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <list>
#include <map>

#include "base/T_Xml.h"
#include "rtl/Format.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {


QFont ItemFont(const TReportFont& F, double PxPerMm, double DeviceDpi) {
  QFont font(QText(F.Name));
  const double px = F.Size * 25.4 / 72.0 * PxPerMm;
  font.setPointSizeF(std::max(0.5, px * 72.0 / DeviceDpi));
  font.setBold(F.Bold);
  font.setItalic(F.Italic);
  font.setUnderline(F.Underline);
  return font;
}

std::string HtmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br>"; break;
      case '\r': break;
      default:
        // Control characters have no place in HTML text.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') out += ' ';
        else out += c;
    }
  }
  return out;
}

std::string Mm(double v) { return Format("%.2fmm", v); }

std::atomic<int> ImageDecodes{0};

// A picture item's image: none when its bytes are empty or hold no image the readers know. The
// size is checked before decoding, so that a damaged or hostile image cannot take the memory.
QImage DecodeImage(const std::string& Bytes) {
  if (Bytes.empty()) return {};
  ++ImageDecodes;
  QByteArray bytes = QByteArray::fromRawData(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid() || static_cast<double>(size.width()) * size.height() > 64.0 * 1024 * 1024) return {};
  return reader.read();
}

}  // namespace

// The last few pictures decoded, by their shared bytes: a list whose rows repeat a picture (a code
// book's, a logo in a band) decodes it once, and a list of many pictures keeps only a few decoded.
struct TReportImageCache {
  static constexpr std::size_t Kept = 8;
  std::list<std::pair<const TReportPictureBytes*, QImage>> Entries;
  QImage Get(const TReportPictureBytes& Bytes) {
    for (auto it = Entries.begin(); it != Entries.end(); ++it)
      if (it->first == &Bytes) {
        Entries.splice(Entries.begin(), Entries, it);
        return Entries.front().second;
      }
    Entries.emplace_front(&Bytes, DecodeImage(Bytes.Read()));
    if (Entries.size() > Kept) Entries.pop_back();
    return Entries.front().second;
  }
};

int ReportImageDecodes() { return ImageDecodes.load(); }

namespace {

QImage ItemImage(const TPreparedReport& Report, const TReportItem& Item) {
  if (!Item.Picture || !Item.Bytes || Item.Bytes->Size() == 0) return {};
  if (!Report.Images) Report.Images = std::make_shared<TReportImageCache>();
  return Report.Images->Get(*Item.Bytes);
}

// The image fitted into the box with its proportions kept, centred.
QRectF FittedRect(const QRectF& Box, const QSizeF& Image) {
  if (Image.isEmpty()) return {};
  const double scale = std::min(Box.width() / Image.width(), Box.height() / Image.height());
  const QSizeF s(Image.width() * scale, Image.height() * scale);
  return QRectF(Box.left() + (Box.width() - s.width()) / 2, Box.top() + (Box.height() - s.height()) / 2, s.width(),
                s.height());
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(";\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::size_t Utf8Length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

void DrawReportPage(QPainter& Painter, const TPreparedReport& Report, int Page, double PxPerMm) {
  if (Page < 0 || Page >= Report.PageCount()) return;
  const std::shared_ptr<const TReportPage> laid = Report.Page(Page);
  const double dpi = Painter.device() ? Painter.device()->logicalDpiY() : 96;
  QPen pen(Qt::black);
  pen.setWidthF(std::max(1.0, 0.2 * PxPerMm));
  Painter.setPen(pen);
  const TReportFont* lastFont = nullptr;
  for (const TReportItem& item : laid->Items) {
    const TReportText& o = *item.Object;
    const QRectF r(item.Left * PxPerMm, item.Top * PxPerMm, item.Width * PxPerMm, item.Height * PxPerMm);
    if (o.Frame == rfAll) {
      Painter.drawRect(r);
    } else if (o.Frame) {
      if (o.Frame & rfLeft) Painter.drawLine(r.topLeft(), r.bottomLeft());
      if (o.Frame & rfTop) Painter.drawLine(r.topLeft(), r.topRight());
      if (o.Frame & rfRight) Painter.drawLine(r.topRight(), r.bottomRight());
      if (o.Frame & rfBottom) Painter.drawLine(r.bottomLeft(), r.bottomRight());
    }
    if (item.Picture) {
      const QImage image = ItemImage(Report, item);
      if (!image.isNull()) Painter.drawImage(FittedRect(r, QSizeF(image.size())), image);
      continue;
    }
    if (item.Text.empty()) continue;
    if (!lastFont || !(*lastFont == o.Font)) {
      Painter.setFont(ItemFont(o.Font, PxPerMm, dpi));
      lastFont = &o.Font;
    }
    int flags = o.Align == raRight ? Qt::AlignRight : o.Align == raCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= o.WordWrap ? (Qt::AlignTop | Qt::TextWordWrap) : Qt::AlignVCenter;
    // A little room from the frame.
    const double pad = 0.5 * PxPerMm;
    const QRectF box = r.adjusted(pad, 0, -pad, 0);
    QString text = QText(item.Text);
    // A line longer than its box ends with an ellipsis instead of running into the next one; a
    // text whose every character could be as wide as the font is high surely fits and is not
    // measured (most cells of a list).
    if (!o.WordWrap) {
      const double em = Painter.fontInfo().pixelSize() > 0 ? Painter.fontInfo().pixelSize() : Painter.font().pointSizeF();
      if (text.size() * em > box.width()) {
        const QFontMetricsF metrics(Painter.font(), Painter.device());
        if (metrics.horizontalAdvance(text) > box.width()) text = metrics.elidedText(text, Qt::ElideRight, box.width());
      }
    }
    Painter.drawText(box, flags, text);
  }
}

namespace {

// Walks the pages From..To (0-based) in order, each laid out from where the last one's records
// ended, under the process control: the progress counts the pages and the user may stop it. False
// with the reason when Each fails, the user stops or a page's records cannot be read.
bool WalkPages(const TPreparedReport& Report, int From, int To, const char* Caption, const char* Stopped,
               const std::function<bool(int)>& Each, std::string& Error) {
  TPreparedReport::TWalk walk(Report);
  ProgressStart(pmProgress, std::max(0, To - From + 1), Caption, "Chcete skutečně přerušit průběh?");
  struct TDone {
    ~TDone() { ProgressDone(); }
  } done;
  for (int p = From; p <= To; ++p) {
    if (!Each(p)) return false;
    if (const std::string e = Report.LastError(); !e.empty()) {
      Error = e;
      return false;
    }
    ProgressIncrement(1);
    if (ProgressInterrupted()) {
      Error = Stopped;
      return false;
    }
  }
  return true;
}

}  // namespace

bool PrintReport(const TPreparedReport& Report, QPrinter& Printer, std::string* Error) {
  std::string error;
  Printer.setPageSize(QPageSize(QSizeF(Report.PageWidth, Report.PageHeight), QPageSize::Millimeter));
  Printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  Printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&Printer)) {
    if (Error) *Error = "Tiskárnu nelze otevřít.";
    return false;
  }
  const double pxPerMm = Printer.resolution() / 25.4;
  int from = 1, to = Report.PageCount();
  if (Printer.fromPage() > 0) {
    from = std::max(1, Printer.fromPage());
    to = std::min(to, Printer.toPage());
  }
  const bool done = WalkPages(
      Report, from - 1, to - 1, "Tisk sestavy", "Tisk sestavy byl přerušen.",
      [&](int p) {
        if (p > from - 1) Printer.newPage();
        DrawReportPage(painter, Report, p, pxPerMm);
        return true;
      },
      error);
  if (!done) {
    // A stopped print is no print: the printer's job is cancelled, a PDF file left out.
    Printer.abort();
    if (painter.isActive()) painter.end();
    if (Printer.outputFormat() == QPrinter::PdfFormat && !Printer.outputFileName().isEmpty())
      QFile::remove(Printer.outputFileName());
    if (Error) *Error = error;
    return false;
  }
  painter.end();
  return true;
}

const char* ReportExportName(TReportExportType Type) {
  static const char* const names[] = {"PDF", "CSV", "HTML", "RTF", "DOCX", "XLSX", "TXT"};
  return names[Type];
}

const char* ReportExportFilter(TReportExportType Type) {
  static const char* const filters[] = {"Dokument PDF (*.pdf)", "Hodnoty oddělené středníkem (*.csv)",
                                        "Stránka HTML (*.html)", "Dokument RTF (*.rtf)", "Dokument DOCX (*.docx)",
                                        "Sešit XLSX (*.xlsx)", "Prostý text (*.txt)"};
  return filters[Type];
}

const char* ReportExportExtension(TReportExportType Type) {
  static const char* const ext[] = {".pdf", ".csv", ".html", ".rtf", ".docx", ".xlsx", ".txt"};
  return ext[Type];
}

std::string ReportExportSuggestedName(const std::string& Title, TReportExportType Type) {
  std::string name;
  for (const char c : Title) {
    const auto u = static_cast<unsigned char>(c);
    name += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? ' ' : c;
  }
  const std::size_t first = name.find_first_not_of(" .");
  const std::size_t last = name.find_last_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  if (name.empty()) name = "sestava";
  return name + ReportExportExtension(Type);
}

bool ReportExportSupported(TReportExportType Type) {
  return Type == retPDF || Type == retCSV || Type == retHTML || Type == retTXT;
}

namespace {

bool ReportCsv(const TPreparedReport& Report, std::string& Out, std::string& Error) {
  auto line = [&](const std::vector<std::string>& Fields) {
    for (std::size_t i = 0; i < Fields.size(); ++i) {
      if (i) Out += ';';
      Out += CsvField(Fields[i]);
    }
    Out += "\r\n";
  };
  line(Report.Header);
  return Report.ReadRows([&](std::vector<std::string>&& Row) { line(Row); }, Error);
}

}  // namespace

std::string ReportCsv(const TPreparedReport& Report) {
  std::string out, error;
  ReportCsv(Report, out, error);
  return out;
}

std::vector<std::vector<std::string>> ReadReportCsv(const std::string& Text) {
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (quoted) {
      if (c == '"' && i + 1 < Text.size() && Text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
      continue;
    }
    any = true;
    if (c == '"') {
      quoted = true;
    } else if (c == ';') {
      fields.push_back(std::move(field));
      field.clear();
    } else if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') {
      ++i;
      fields.push_back(std::move(field));
      field.clear();
      lines.push_back(std::move(fields));
      fields.clear();
      any = false;
    } else {
      field += c;
    }
  }
  if (any || !field.empty() || !fields.empty()) {
    fields.push_back(std::move(field));
    lines.push_back(std::move(fields));
  }
  return lines;
}

namespace {

bool ReportHtml(const TPreparedReport& Report, std::string& Html, std::string& Error) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"cs\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlText(Report.Title) +
      "</title>\n<style>\n.page{position:relative;margin:0 auto 8mm auto;border:1px solid #999;background:#fff}\n"
      ".t{position:absolute;overflow:hidden;box-sizing:border-box;padding:0 0.5mm;display:flex;align-items:center}\n"
      "</style>\n</head>\n<body>\n";
  const bool walked = WalkPages(Report, 0, Report.PageCount() - 1, "Export sestavy", "Export sestavy byl přerušen.", [&](int p) {
    out += "<div class=\"page\" style=\"width:" + Mm(Report.PageWidth) + ";height:" + Mm(Report.PageHeight) + "\">\n";
    const std::shared_ptr<const TReportPage> page = Report.Page(p);
    for (const TReportItem& i : page->Items) {
      const TReportText& o = *i.Object;
      std::string style = "left:" + Mm(i.Left) + ";top:" + Mm(i.Top) + ";width:" + Mm(i.Width) + ";height:" +
                          Mm(i.Height) + ";font-size:" + Format("%.1fpt", o.Font.Size);
      if (o.Font.Bold) style += ";font-weight:bold";
      if (o.Font.Italic) style += ";font-style:italic";
      if (o.Font.Underline) style += ";text-decoration:underline";
      style += o.Align == raRight ? ";justify-content:flex-end" : o.Align == raCenter ? ";justify-content:center" : "";
      if (o.Frame & rfLeft) style += ";border-left:1px solid #000";
      if (o.Frame & rfTop) style += ";border-top:1px solid #000";
      if (o.Frame & rfRight) style += ";border-right:1px solid #000";
      if (o.Frame & rfBottom) style += ";border-bottom:1px solid #000";
      if (i.Picture) {
        // The image goes in as PNG within the page, fitted into its box as on paper.
        std::string img;
        const QImage image = ItemImage(Report, i);
        if (!image.isNull()) {
          QByteArray png;
          QBuffer buffer(&png);
          buffer.open(QIODevice::WriteOnly);
          image.save(&buffer, "PNG");
          const QRectF f = FittedRect(QRectF(0, 0, i.Width, i.Height), QSizeF(image.size()));
          img = "<img alt=\"" + HtmlText(o.Name) + "\" src=\"data:image/png;base64," + png.toBase64().toStdString() +
                "\" style=\"width:" + Mm(f.width()) + ";height:" + Mm(f.height()) + "\">";
        }
        out += "<div class=\"t\" style=\"" + style + ";justify-content:center;padding:0\">" + img + "</div>\n";
        continue;
      }
      out += "<div class=\"t\" style=\"" + style + "\">" + HtmlText(i.Text) + "</div>\n";
    }
    out += "</div>\n";
    return true;
  }, Error);
  if (!walked) return false;
  Html = out + "</body>\n</html>\n";
  return true;
}

// Lines of text at about 2 mm a character; the items of one line are those that start at the same
// height; pages end with a form feed.
bool ReportTxt(const TPreparedReport& Report, std::string& Out, std::string& Error) {
  std::string out;
  const bool walked = WalkPages(Report, 0, Report.PageCount() - 1, "Export sestavy", "Export sestavy byl přerušen.", [&](int p) {
    if (p) out += "\f";
    std::map<long, std::vector<const TReportItem*>> rows;
    const std::shared_ptr<const TReportPage> page = Report.Page(p);
    for (const TReportItem& i : page->Items)
      if (!i.Text.empty() && !i.Picture) rows[std::lround(i.Top * 10)].push_back(&i);
    for (auto& [top, items] : rows) {
      std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->Left < b->Left; });
      std::string line;
      std::size_t col = 0;
      for (const TReportItem* i : items) {
        const std::size_t at = static_cast<std::size_t>(std::max(0.0, (i->Left - 10) / 2));
        if (col < at) {
          line.append(at - col, ' ');
          col = at;
        } else if (!line.empty()) {
          line += ' ';
          ++col;
        }
        std::string t = i->Text;
        std::replace(t.begin(), t.end(), '\n', ' ');
        std::replace(t.begin(), t.end(), '\r', ' ');
        line += t;
        col += Utf8Length(t);
      }
      out += line + "\n";
    }
    return true;
  }, Error);
  if (!walked) return false;
  Out = std::move(out);
  return true;
}

bool ReportPdf(const TPreparedReport& Report, QIODevice& Device, std::string& Error) {
  QPdfWriter pdf(&Device);
  pdf.setResolution(300);
  pdf.setTitle(QText(Report.Title));
  pdf.setCreator(QStringLiteral("Korvi"));
  pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(Report.PageWidth, Report.PageHeight), QPageSize::Millimeter),
                                QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
  QPainter painter;
  if (!painter.begin(&pdf)) {
    Error = "Dokument PDF se nepodařilo vytvořit";
    return false;
  }
  const double pxPerMm = pdf.resolution() / 25.4;
  const bool walked = WalkPages(Report, 0, Report.PageCount() - 1, "Export sestavy", "Export sestavy byl přerušen.", [&](int p) {
    if (p) pdf.newPage();
    DrawReportPage(painter, Report, p, pxPerMm);
    return true;
  }, Error);
  if (!painter.end() && walked) {
    Error = "Dokument PDF se nepodařilo vytvořit";
    return false;
  }
  return walked;
}

}  // namespace

bool ExportReport(const TPreparedReport& Report, TReportExportType Type, std::string& Bytes, std::string& Error) {
  Bytes.clear();
  Error.clear();
  switch (Type) {
    case retCSV:
      if (!ReportCsv(Report, Bytes, Error)) {
        Bytes.clear();
        return false;
      }
      return true;
    case retHTML:
      return ReportHtml(Report, Bytes, Error);
    case retTXT:
      return ReportTxt(Report, Bytes, Error);
    case retPDF: {
      QByteArray data;
      QBuffer buffer(&data);
      buffer.open(QIODevice::WriteOnly);
      if (!ReportPdf(Report, buffer, Error)) return false;
      Bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
      return true;
    }
    default:
      Error = Format("Export sestavy do formátu %s není podporován.", ReportExportName(Type));
      return false;
  }
}

bool ExportReportDevice(const TPreparedReport& Report, TReportExportType Type, QIODevice& Device, std::string& Error) {
  Error.clear();
  if (Type == retPDF) return ReportPdf(Report, Device, Error);
  std::string bytes;
  if (!ExportReport(Report, Type, bytes, Error)) return false;
  return Device.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

bool ExportReportFile(const TPreparedReport& Report, TReportExportType Type, const std::string& FileName,
                      std::string& Error) {
  if (!ReportExportSupported(Type)) {
    std::string bytes;
    return ExportReport(Report, Type, bytes, Error);
  }
  // The file takes the place of one of the same name only when it is whole: a stopped or failed
  // export leaves no half file (and the file that was there as it was).
  QSaveFile f(QText(FileName));
  if (!f.open(QIODevice::WriteOnly)) {
    Error = Format("Soubor %s nelze zapsat.", FileName);
    return false;
  }
  if (!ExportReportDevice(Report, Type, f, Error) || !f.commit()) {
    f.cancelWriting();
    if (Error.empty()) Error = Format("Soubor %s nelze zapsat.", FileName);
    return false;
  }
  return true;
}

}  // namespace korvi
