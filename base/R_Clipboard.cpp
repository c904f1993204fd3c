// Clipboard streams of the system's private formats, over Qt's clipboard.
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "base/R_Common.h"

namespace korvi {

Ref<IStreamAdapter> ClipboardReadStream(const std::string& format) {
  if (!QGuiApplication::instance()) return nullptr;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  const QString fmt = QString::fromStdString(format);
  if (!data || !data->hasFormat(fmt)) return nullptr;
  QByteArray bytes = data->data(fmt);
  Ref<IStreamAdapter> out = NewMemoryIStream();
  if (!bytes.isEmpty()) out->GetStream()->WriteBuffer(bytes.constData(), bytes.size());
  out->SetPosition(0);
  return out;
}

void ClipboardWriteStream(const std::string& format, const Ref<IStream>& stream) noexcept {
  try {
    if (!stream || !QGuiApplication::instance()) return;
    QByteArray bytes;
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    char buf[8192];
    for (;;) {
      std::uint32_t got = 0;
      if (!Succeeded(stream->Read(buf, sizeof buf, &got)) || got == 0) break;
      bytes.append(buf, static_cast<qsizetype>(got));
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromStdString(format), bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
  } catch (...) {
    // A failed clipboard write loses nothing of the caller's.
  }
}

}  // namespace korvi
