#include "ui/T_HtmlReport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/R_Files.h"
#include "base/R_Graphics.h"
#include "base/R_Hash.h"
#include "base/R_Log.h"
#include "base/T_Xml.h"
#include "rtl/CodePage.h"
#include "rtl/SysUtils.h"
#include "ui/R_Cursor.h"
#include "ui/R_Graphics.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/T_BtnImageList.h"

namespace korvi {

namespace {

// Text for a Windows-1250 page: characters the code page lacks become numeric references.
std::string ToPageBytes(const std::string& utf8) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    char32_t cp = Utf8Next(utf8, pos);
    if (cp < 0x80 || CodePointToCp1250(cp) >= 0)
      out += Utf8ToCp1250(std::string_view(utf8).substr(start, pos - start));
    else
      out += "&#" + std::to_string(static_cast<std::uint32_t>(cp)) + ";";
  }
  return out;
}

std::string AlignWord(Qt::Alignment a) {
  if (a & Qt::AlignRight) return "right";
  if (a & Qt::AlignHCenter) return "center";
  return "left";
}

Ref<IStream> ImageToStream(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  if (!image.save(&buf, format, quality)) return {};
  Ref<IStreamAdapter> stream = NewMemoryIStream();
  std::uint32_t written = 0;
  stream->Write(bytes.constData(), static_cast<std::uint32_t>(bytes.size()), &written);
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  return stream;
}

QByteArray StreamBytes(const Ref<IStream>& stream) {
  QByteArray bytes;
  if (!stream) return bytes;
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  char buf[65536];
  for (;;) {
    std::uint32_t read = 0;
    stream->Read(buf, sizeof(buf), &read);
    if (read == 0) break;
    bytes.append(buf, static_cast<int>(read));
  }
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  return bytes;
}

const char* const CssText =
    "BODY { font-family: Tahoma, \"Arial CE\", Arial, Sans-serif; font-size: 90%; background-color: white; "
    "text-align: justify; }\n"
    "P { margin-left: 3pt; margin-right: 3pt; margin-top: 5pt; margin-bottom: 5pt; text-indent: 1cm; }\n"
    "H1 { font-size: 130%; font-weight: bold; background-color: silver; padding-top: 3pt; padding-bottom: 3pt; "
    "margin-top: 5pt; margin-bottom: 16pt; color: black; text-align: center; }\n"
    "H2 { font-size: 110%; font-weight: bold; margin-top: 5pt; margin-bottom: 5pt; }\n"
    "H3 { font-size: 100%; font-weight: bold; margin-top: 5pt; margin-bottom: 16pt; }\n"
    "TH { padding-left: 3px; padding-right: 3px; padding-top: 1px; padding-bottom: 2px; font-size: 90%; "
    "vertical-align: top; background-color: silver; }\n"
    "TD { padding-left: 3px; padding-right: 3px; padding-top: 1px; padding-bottom: 2px; font-size: 90%; "
    "vertical-align: top; background-color: #EEEEEE; }\n"
    ".clear { background-color: transparent; }\n"
    "TD.error { background-color: #FFEEEE; }\n"
    "TH.error { background-color: #FFCCCC; }\n";

const char* const CssBwText =
    "BODY { font-family: Tahoma, \"Arial CE\", Arial, Sans-serif; font-size: 90%; background-color: white; "
    "text-align: justify; }\n"
    "P { margin-left: 3pt; margin-right: 3pt; margin-top: 5pt; margin-bottom: 5pt; text-indent: 1cm; }\n"
    "H1 { font-size: 130%; font-weight: bold; background-color: transparent; text-decoration: underline; "
    "font-style: normal; padding-top: 3pt; padding-bottom: 3pt; margin-top: 5pt; margin-bottom: 16pt; "
    "color: black; text-align: center; }\n"
    "H2 { font-size: 110%; font-weight: bold; margin-top: 5pt; margin-bottom: 5pt; }\n"
    "H3 { font-size: 100%; font-weight: bold; margin-top: 5pt; margin-bottom: 16pt; }\n"
    "TABLE { border: 1px solid black; }\n"
    "TH { padding-left: 3px; padding-right: 3px; padding-top: 1px; padding-bottom: 2px; font-size: 90%; "
    "vertical-align: top; background-color: transparent; border: 1px solid black; }\n"
    "TD { padding-left: 3px; padding-right: 3px; padding-top: 1px; padding-bottom: 2px; font-size: 90%; "
    "vertical-align: top; background-color: transparent; border: 1px solid black; }\n"
    ".clear { background-color: transparent; border: none; }\n";

}  // namespace

std::string HtmlEncode(const std::string& Text) { return XmlEncodeText(Text, false); }

std::string MarkupToHtml(const std::string& Text, std::vector<int>* Icons) {
  std::string out;
  std::vector<std::string> open;  // the font elements opened, to close them at the end
  bool plain = false;
  std::size_t pos = 0;
  auto attr = [](const std::string& tag, const std::string& name) -> std::string {
    std::string lower = LowerCase(tag);
    auto p = lower.find(name);
    if (p == std::string::npos) return {};
    std::size_t i = p + name.size();
    std::size_t end;
    if (i < tag.size() && tag[i] == '"') {
      end = tag.find_first_of("\">", i + 1);
      return tag.substr(i + 1, (end == std::string::npos ? tag.size() : end) - i - 1);
    }
    end = tag.find_first_of(" >", i);
    return tag.substr(i, (end == std::string::npos ? tag.size() : end) - i);
  };
  while (pos < Text.size()) {
    const std::size_t lt = Text.find('<', pos);
    const std::size_t gt = lt == std::string::npos ? std::string::npos : Text.find('>', lt);
    if (lt == std::string::npos || gt == std::string::npos) {
      out += HtmlEncode(Text.substr(pos));
      break;
    }
    out += HtmlEncode(Text.substr(pos, lt - pos));
    const std::string tag = Text.substr(lt, gt - lt + 1);
    const std::string lower = LowerCase(tag);
    pos = gt + 1;
    if (lower.find("<plaintext>") != std::string::npos) {
      plain = true;
    } else if (lower.find("</plaintext>") != std::string::npos) {
      plain = false;
    } else if (plain) {
      out += HtmlEncode(tag);
    } else if (lower == "<br>" || lower == "<br/>" || lower == "<br />") {
      out += "<br>";
    } else if (lower == "<b>" || lower == "</b>" || lower == "<i>" || lower == "</i>" || lower == "<u>" ||
               lower == "</u>" || lower == "<s>" || lower == "</s>") {
      out += lower;
    } else if (lower.rfind("<font", 0) == 0) {
      std::string el = "<font";
      std::string face = attr(tag, "face="), size = attr(tag, "size="), color = attr(tag, "color=");
      if (!face.empty()) el += " face=\"" + HtmlEncode(face) + "\"";
      int points = 0;
      if (!size.empty() && TryStrToInt(size, points) && points > 0) el += " style=\"font-size: " + std::to_string(points) + "pt\"";
      if (!color.empty()) {
        TColor c = clBlack;
        if (!IdentToColor(color, c) && !IdentToColor("cl" + color, c)) {
          std::uint64_t rgb = 0;
          if (color.size() == 7 && color[0] == '#' && TryStrToUInt64("$" + color.substr(1), rgb))
            c = RGBToColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
        }
        el += " color=\"" + ColorToHtml(c) + "\"";
      }
      out += el + ">";
      open.push_back("</font>");
    } else if (lower == "</font>") {
      if (!open.empty()) {
        out += "</font>";
        open.pop_back();
      }
    } else if (lower.rfind("<icon=", 0) == 0) {
      int index = 0;
      if (!TryStrToInt(attr(tag, "icon="), index)) index = 0;
      out += "<img src=\"Icon" + std::to_string(index) + ".png\">";
      if (Icons) Icons->push_back(index);
    } else if (lower.rfind("<tab=", 0) == 0) {
      out += " ";
    } else if (tag == "<>") {
      out += HtmlEncode(tag);
    }
    // Any other tag is one the renderer ignores: it is left out here too.
  }
  for (const auto& close : open) out += close;
  return out;
}

// --- THtmlReport -------------------------------------------------------------------------------

std::function<void(const std::string&, const std::string&)> THtmlReport::ShowPage =
    [](const std::string& Title, const std::string& FileName) { THtmlReportDlg::Execute(Title, FileName); };

THtmlReport::THtmlReport(std::string Title) : FTitle(std::move(Title)) {}
THtmlReport::~THtmlReport() = default;

void THtmlReport::AddStream(const std::string& Name, const Ref<IStream>& Stream) {
  for (auto& f : FFiles) {
    if (SameText(f.first, Name)) {
      f.second = Stream;
      return;
    }
  }
  FFiles.emplace_back(Name, Stream);
}

void THtmlReport::AddIcon(const std::string& Name, int IconIndex) {
  if (TAplikRes* res = AplikRes()) AddIcon(Name, res->Images, IconIndex);
}

void THtmlReport::AddIcon(const std::string& Name, const TBtnImageList& Images, int IconIndex) {
  if (Ref<IStream> png = Images.GetImage(IconIndex)) AddStream(Name, png);
}

void THtmlReport::AddPicture(const std::string& Name, const QImage& Picture) {
  const char* format = "PNG";
  switch (PictureTypeFromExt(QFileInfo(QString::fromStdString(Name)).suffix().prepend('.').toStdString())) {
    case itBmp: format = "BMP"; break;
    case itGif: format = "GIF"; break;
    case itJpeg: format = "JPG"; break;
    case itTiff: format = "TIFF"; break;
    case itIcon: format = "ICO"; break;
    default: break;
  }
  if (Ref<IStream> s = ImageToStream(Picture, format, 85)) AddStream(Name, s);
}

void THtmlReport::AddTreeTable(QTreeView* Tree, const THRGetCellValueEvent& OnGetCellValue) {
  if (!Tree || !Tree->model()) return;
  QAbstractItemModel* model = Tree->model();
  QHeaderView* header = Tree->header();
  std::vector<int> columns;
  for (int v = 0; v < header->count(); ++v) {
    int logical = header->logicalIndex(v);
    if (!header->isSectionHidden(logical)) columns.push_back(logical);
  }
  Add("<table align=\"center\">");
  if (!header->isHidden()) {
    std::string row = "<tr>";
    for (int c : columns) {
      const auto align = Qt::Alignment(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
      row += "<th align=\"" + AlignWord(align) + "\">";
      QVariant deco = model->headerData(c, Qt::Horizontal, Qt::DecorationRole);
      QIcon icon = deco.value<QIcon>();
      if (!icon.isNull()) {
        const std::string file = "img" + std::to_string(c) + ".png";
        AddPicture(file, icon.pixmap(16, 16).toImage());
        row += "<img src=\"" + file + "\" alt=\"" + file + "\" align=\"" + (align & Qt::AlignRight ? "right" : "left") + "\">";
      }
      row += HtmlEncode(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString()) + "</th>";
    }
    Add(row + "</tr>");
  }
  // Every visible row in display order; pictures are named by the row's running number (a node's
  // index among its siblings would repeat under other parents).
  const QColor textColor = Tree->palette().color(QPalette::Text);
  int rowNo = 0;
  for (QModelIndex index = model->index(0, 0, Tree->rootIndex()); index.isValid(); index = Tree->indexBelow(index), ++rowNo) {
    std::string row = "<tr>";
    for (int c : columns) {
      QModelIndex cell = index.sibling(index.row(), c);
      const auto align = Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt());
      row += "<td align=\"" + AlignWord(align) + "\">";
      QIcon icon = cell.data(Qt::DecorationRole).value<QIcon>();
      if (icon.isNull()) {
        QImage img = cell.data(Qt::DecorationRole).value<QImage>();
        if (!img.isNull()) icon = QIcon(QPixmap::fromImage(img));
      }
      if (!icon.isNull()) {
        const std::string file = "img" + std::to_string(rowNo) + "_" + std::to_string(c) + ".png";
        AddPicture(file, icon.pixmap(16, 16).toImage());
        row += "<img src=\"" + file + "\" align=\"left\">";
      }
      std::string text = HtmlEncode(cell.data(Qt::DisplayRole).toString().toStdString());
      if (OnGetCellValue) OnGetCellValue(*this, index.row(), text, c);
      QVariant fg = cell.data(Qt::ForegroundRole);
      QColor color = fg.canConvert<QBrush>() ? fg.value<QBrush>().color() : textColor;
      if (!color.isValid()) color = textColor;
      row += "<font color=\"" + ColorToHtml(QColorToColor(color)) + "\">" + text + "</font></td>";
    }
    Add(row + "</tr>");
  }
  Add("</table>");
}

std::string THtmlReport::BaseName() const { return "Report" + std::to_string(StrElfHash(FTitle)); }

std::string THtmlReport::PageText(const std::string& CssFileName) const {
  std::string page =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
      "<html>\r\n<head>\r\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=windows-1250\">\r\n"
      "<meta http-equiv=\"Content-Language\" content=\"cs\">\r\n"
      "<meta name=\"GENERATOR\" content=\"Korvi - HTML sestava\">\r\n"
      "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + HtmlEncode(CssFileName) + "\">\r\n"
      "<title>" + HtmlEncode(FTitle) + "</title>\r\n</head>\r\n<body>\r\n";
  for (const auto& line : FBody) page += line + "\r\n";
  page += "</body>\r\n</html>\r\n";
  return page;
}

std::string THtmlReport::WriteFiles(const std::string& Folder) const {
  const std::string base = BaseName();
  auto write = [](const std::string& file, const QByteArray& bytes) {
    QFile f(QString::fromStdString(file));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
      throw Exception("Nelze zapsat soubor " + file);
  };
  const std::string page = Folder + base + ".htm";
  write(page, QByteArray::fromStdString(ToPageBytes(PageText(base + ".css"))));
  write(Folder + base + ".css", QByteArray(CssText));
  for (const auto& [name, stream] : FFiles) write(Folder + QFileInfo(QString::fromStdString(name)).fileName().toStdString(), StreamBytes(stream));
  return page;
}

void THtmlReport::Show() {
  if (FBody.empty()) {
    MessageInfo("Sestava je prázdná");
    return;
  }
  // Each showing writes into a folder of its own: the file names follow the title, so two
  // programs (or two windows) showing the same report must not overwrite or delete each other's.
  const std::string folder = GetUniqueTempFolder(GetAppTempDir(), "Report-");
  const std::string own = folder.substr(0, folder.size() - 1);
  std::vector<std::string> written = {folder + BaseName() + ".htm", folder + BaseName() + ".css"};
  for (const auto& f : FFiles) written.push_back(folder + QFileInfo(QString::fromStdString(f.first)).fileName().toStdString());
  struct TRemove {
    const std::vector<std::string>& Files;
    const std::string& Folder;
    ~TRemove() {
      for (const auto& f : Files) {
        std::error_code ec;
        if (std::filesystem::exists(f, ec) && !std::filesystem::remove(f, ec))
          WriteLogFmt(mtWrn, "Metod: %s.Show, Msg: Nepodařilo se smazat dočasný soubor \"%s\"!", "THtmlReport", f);
      }
      std::error_code ec;
      if (!std::filesystem::remove(Folder, ec) && ec)
        WriteLogFmt(mtWrn, "Metod: %s.Show, Msg: Nepodařilo se smazat dočasný adresář \"%s\"!", "THtmlReport", Folder);
    }
  } remove{written, own};
  const std::string page = WriteFiles(folder);
  ShowPage(FTitle, page);
}

// --- THtmlReportDlg ----------------------------------------------------------------------------

const std::string& THtmlReportDlg::Css() {
  static const std::string css = CssText;
  return css;
}

const std::string& THtmlReportDlg::CssBw() {
  static const std::string css = CssBwText;
  return css;
}

THtmlReportDlg::THtmlReportDlg(QWidget* Owner) : TxForm(Owner) {
  setWindowTitle(QStringLiteral("Sestava"));
  resize(700, 560);
  setSizeGripEnabled(true);
  WebBrw = new QTextBrowser(this);
  WebBrw->setOpenLinks(false);
  // Lines break between words only: a table wider than the window scrolls instead of breaking
  // its words and numbers inside.
  WebBrw->setWordWrapMode(QTextOption::WordWrap);
  ReportBtn = new QToolButton(this);
  ReportBtn->setText(QStringLiteral("Tisknout"));
  ReportBtn->setToolTip(QStringLiteral("Tisknout"));
  sbtSaveAsFile = new QToolButton(this);
  sbtSaveAsFile->setText(QStringLiteral("Uložit jako soubor"));
  sbtSaveAsFile->setToolTip(QStringLiteral("Uložit jako soubor"));
  CloseBtn = new QPushButton(QStringLiteral("Zavřít"), this);
  if (TAplikRes* res = AplikRes()) CloseBtn->setIcon(res->Images.Icon(1));
  auto* tools = new QHBoxLayout;
  tools->addWidget(ReportBtn);
  tools->addWidget(sbtSaveAsFile);
  tools->addStretch(1);
  tools->addWidget(CloseBtn);
  auto* main = new QVBoxLayout(this);
  main->addWidget(WebBrw, 1);
  main->addLayout(tools);
  connect(CloseBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(ReportBtn, &QToolButton::clicked, this, [this] { PrintClick(); });
  connect(sbtSaveAsFile, &QToolButton::clicked, this, [this] { SaveClick(); });
}

void THtmlReportDlg::Execute(const std::string& Title, const std::string& FileName) {
  THtmlReportDlg dlg(MainForm());
  dlg.setWindowTitle(QString::fromStdString(Title));
  dlg.LoadPage(FileName);
  dlg.ShowModalEx();
}

void THtmlReportDlg::LoadPage(const std::string& FileName) {
  FFileName = FileName;
  QFile f(QString::fromStdString(FileName));
  if (!f.open(QIODevice::ReadOnly))
    throw Exception("Sestavu nelze načíst ze souboru " + FileName + ": " + f.errorString().toStdString());
  const QByteArray bytes = f.readAll();
  const QString folder = QFileInfo(f).absolutePath();
  WebBrw->setSearchPaths({folder});
  WebBrw->document()->setBaseUrl(QUrl::fromLocalFile(folder + "/"));
  WebBrw->document()->setDefaultStyleSheet(QString::fromStdString(Css()));
  WebBrw->setHtml(QString::fromStdString(Cp1250ToUtf8(bytes.toStdString())));
}

namespace {

// Prints the page on the paper with margins of 15 mm (the device's own when it has them), laid out
// with the device's letters, its lines broken between words only. A page as wide as the paper is
// printed as it is; one whose tables need more (the analysis of a selection has fourteen columns)
// is laid out as wide as its tables are and scaled down to the paper. Squeezed to the paper, as
// the text layout does by itself, the columns break words and numbers inside ("Solité rní
// str om"); unscaled they would fall off its edge. Pages are numbered at the bottom right.
void PrintFitted(const QTextDocument& Source, QPagedPaintDevice& Device) {
  const QMarginsF margins = Device.pageLayout().margins(QPageLayout::Millimeter);
  if (margins.left() == 0 && margins.right() == 0 && margins.top() == 0 && margins.bottom() == 0)
    Device.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  QPainter p(&Device);
  if (!p.isActive()) return;
  std::unique_ptr<QTextDocument> doc(Source.clone());
  doc->documentLayout()->setPaintDevice(&Device);
  const double paperWidth = Device.width(), paperHeight = Device.height();
  const double numberHeight = QFontMetricsF(doc->defaultFont(), &Device).height() * 1.5;
  QTextOption wrap = doc->defaultTextOption();
  wrap.setWrapMode(QTextOption::WordWrap);
  doc->setDefaultTextOption(wrap);
  // The least width at which no word is broken; a page wider than the paper then gets the width
  // at which its cells stand on one line, where that is not much more and no paragraph of text
  // fills whatever width it is given.
  doc->setTextWidth(paperWidth);
  double width = std::max(paperWidth, doc->idealWidth());
  if (width > paperWidth + 1) {
    doc->setTextWidth(width * 1.5);
    const double natural = doc->idealWidth();
    if (natural < width * 1.5 - 1) width = std::max(width, natural);
  }
  const double scale = paperWidth / width;
  const double pageHeight = (paperHeight - numberHeight) / scale;
  doc->setPageSize(QSizeF(width, pageHeight));
  const int pages = std::max(1, doc->pageCount());
  for (int i = 0; i < pages; ++i) {
    if (i > 0) Device.newPage();
    p.save();
    p.scale(scale, scale);
    p.translate(0, -i * pageHeight);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, i * pageHeight, width, pageHeight);
    p.setClipRect(ctx.clip);
    doc->documentLayout()->draw(&p, ctx);
    p.restore();
    p.setFont(doc->defaultFont());
    p.drawText(QRectF(0, paperHeight - numberHeight, paperWidth, numberHeight), Qt::AlignRight | Qt::AlignBottom,
               QString::number(i + 1));
  }
}

}  // namespace

void THtmlReportDlg::PrintTo(QPrinter& Printer) {
  std::unique_ptr<QTextDocument> doc(WebBrw->document()->clone());
  doc->setDefaultStyleSheet(QString::fromStdString(CssBw()));
  PrintFitted(*doc, Printer);
}

void THtmlReportDlg::PrintClick() {
  try {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
    PrintTo(printer);
  } catch (const std::exception& e) {
    MessageError("Chyba při zpracování tisku: %s", {std::string(e.what())});
  }
}

bool THtmlReportDlg::SaveAs(const std::string& FileName) {
  SetScreenCursor(crHourGlass);
  struct TRestore {
    ~TRestore() { SetScreenCursor(-1); }
  } restore;
  const QString target = QString::fromStdString(FileName);
  if (target.endsWith(".pdf", Qt::CaseInsensitive)) {
    QPdfWriter pdf(target);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setTitle(windowTitle());
    PrintFitted(*WebBrw->document(), pdf);
    if (!QFileInfo::exists(target)) {
      MessageError("Chyba při ukládání souboru.");
      return false;
    }
    return true;
  }
  QFile::remove(target);
  if (!QFile::copy(QString::fromStdString(FFileName), target)) {
    MessageError("Chyba při ukládání souboru.");
    return false;
  }
  const QFileInfo page(QString::fromStdString(FFileName));
  const QString folder = QFileInfo(target).absolutePath();
  const QString css = folder + "/" + page.completeBaseName() + ".css";
  QFile cssFile(css);
  if (cssFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) cssFile.write(QByteArray::fromStdString(Css()));
  // The pictures the page refers to.
  QFile source(QString::fromStdString(FFileName));
  if (source.open(QIODevice::ReadOnly)) {
    const QString html = QString::fromLatin1(source.readAll());
    QRegularExpression src(QStringLiteral("src=\"([^\"/\\\\]+)\""), QRegularExpression::CaseInsensitiveOption);
    for (auto it = src.globalMatch(html); it.hasNext();) {
      const QString name = it.next().captured(1);
      QFile::remove(folder + "/" + name);
      QFile::copy(page.absolutePath() + "/" + name, folder + "/" + name);
    }
  }
  return true;
}

void THtmlReportDlg::SaveClick() {
  const QString filter = QString::fromStdString(
      FilterToQt("HTML dokument(*.htm;*.html)|*.htm;*.html|Soubor Adobe PDF (*.pdf)|*.pdf"));
  const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Uložit jako"), QString(), filter);
  if (!file.isEmpty()) SaveAs(file.toStdString());
}

}  // namespace korvi
