/*
 * Reads, checks and writes the text image-file format: a first line of the magic word, format
 * version and kind tag, "key: value" lines, base64 "data:" lines holding a qCompress-packed image,
 * and a last "end:" line with the zlib CRC-32 of everything before it. ParseImageFile checks in a
 * fixed order (extension, size, first line, end-line checksum, fields, image data) and raises
 * BadFileFormat through Bad at the first failure; ReadImageFile adds the file-system checks before
 * it. EncodeImageFile writes the same layout, so its output parses back, and WriteImageFile
 * creates the folder and writes the bytes whole. MakeImageBytes produces image contents from a
 * size and a seed.
 */
#include "outside/flash/image_file.h"

#include "platform/error.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <zlib.h>

namespace flashsvc {

namespace {

constexpr const char* kMagic = "PALIX-IMAGE";
constexpr int kFormatVersion = 1;

// Every format error raises BadFileFormat with the message "fileName: what"; it never returns.
[[noreturn]] void Bad(const QString& fileName, const QString& what) {
  platform::Raise(platform::err::BadFileFormat, QStringLiteral("%1: %2").arg(fileName, what));
}

// True only for exactly length ASCII hex digits in either case, so "1a2B" passes for length 4.
bool IsHex(const QString& s, int length) {
  if (s.size() != length) return false;
  for (QChar c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Upper-case, zero-padded to eight digits: 0xABC gives "00000ABC".
QString Hex8(quint32 v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

// The tag written in the first line; KindExtension lower-cases it.
QString KindTag(ImageFileKind kind) {
  switch (kind) {
    case ImageFileKind::Nxe: return QStringLiteral("NXE");
    case ImageFileKind::Img: return QStringLiteral("IMG");
    case ImageFileKind::Xif: return QStringLiteral("XIF");
  }
  return QString();
}

QString KindExtension(ImageFileKind kind) { return "." + KindTag(kind).toLower(); }

// Uses the text after the last dot, lower-cased, so "A.B.IMG" is Img; on false, kind is left as it
// was.
bool KindOfFileName(const QString& fileName, ImageFileKind* kind) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == "nxe") *kind = ImageFileKind::Nxe;
  else if (suffix == "img") *kind = ImageFileKind::Img;
  else if (suffix == "xif") *kind = ImageFileKind::Xif;
  else return false;
  return true;
}

// zlib's CRC-32 started from 0, used for both the image-crc field and the end line.
quint32 Crc32(const QByteArray& data) {
  return static_cast<quint32>(
      crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
}

quint32 ImageFile::imageCrc() const { return Crc32(image); }

// Starts from all 0xFF bytes and overwrites the first code bytes: at least 64, a tenth of larger
// images, never more than size. Sizes 1000, 100 and 10 give 100, 64 and 10. Bytes 0 to 15 are
// i*17+seed, the rest come from an xorshift, which needs a nonzero start because zero stays zero.
// A negative size gives an empty array.
QByteArray MakeImageBytes(qint64 size, quint32 seed) {
  QByteArray bytes(static_cast<int>(std::max<qint64>(size, 0)), static_cast<char>(0xFF));
  quint32 x = seed ? seed : 0x2545F491u;
  // A header table, then code that fills about a tenth of the image.
  const qint64 code = std::min<qint64>(size, std::max<qint64>(64, size / 10));
  for (qint64 i = 0; i < code; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[static_cast<int>(i)] = static_cast<char>(i < 16 ? (i * 17 + seed) & 0xFF : x & 0xFF);
  }
  return bytes;
}

ImageFile ParseImageFile(const QByteArray& bytes, const QString& fileName) {
  // The starting value is overwritten on success and unused on failure.
  ImageFileKind expected = ImageFileKind::Nxe;
  if (!KindOfFileName(fileName, &expected))
    Bad(fileName, QStringLiteral("the file name has none of the image file extensions .nxe, .img and .xif"));
  if (bytes.size() > kMaxImageFileBytes)
    Bad(fileName, QStringLiteral("the file is larger than an image file can be (%1 bytes)").arg(bytes.size()));
  if (bytes.isEmpty()) Bad(fileName, QStringLiteral("the file is empty"));

  // The end line: the last non-empty line.
  int endStart = -1;
  {
    // Skips trailing CR and LF, then the end line starts after the last newline before them: for
    // "...\nend: 1234ABCD\r\n" endStart points at "e"; with no newline it is 0.
    int stop = bytes.size();
    while (stop > 0 && (bytes[stop - 1] == '\n' || bytes[stop - 1] == '\r')) --stop;
    int nl = bytes.lastIndexOf('\n', stop - 1);
    endStart = nl + 1;
  }
  // Everything before the end line, its final newline included, is what the end-line checksum
  // covers.
  const QByteArray head = bytes.left(endStart);
  const QByteArray endLine = bytes.mid(endStart).trimmed();

  const int firstNl = bytes.indexOf('\n');
  const QString first = QString::fromLatin1(bytes.left(firstNl < 0 ? bytes.size() : firstNl)).trimmed();
  const QStringList magic = first.split(' ', Qt::SkipEmptyParts);
  // The first line must be exactly three words separated by spaces.
  if (magic.size() != 3 || magic[0] != QLatin1String(kMagic))
    Bad(fileName, QStringLiteral("this is not an image file of the flash services (its first line is not \"%1 ...\")")
                      .arg(QLatin1String(kMagic)));
  bool okVersion = false;
  const int version = magic[1].toInt(&okVersion);
  if (!okVersion || version != kFormatVersion)
    Bad(fileName, QStringLiteral("format version %1 is not supported (only %2)").arg(magic[1]).arg(kFormatVersion));
  ImageFileKind actual = ImageFileKind::Nxe;
  if (magic[2] == "NXE") actual = ImageFileKind::Nxe;
  else if (magic[2] == "IMG") actual = ImageFileKind::Img;
  else if (magic[2] == "XIF") actual = ImageFileKind::Xif;
  else Bad(fileName, QStringLiteral("unknown image file kind \"%1\"").arg(magic[2]));
  // A file whose content kind differs from its extension is rejected, naming both kinds.
  if (actual != expected) {
    auto name = [](ImageFileKind k) {
      switch (k) {
        case ImageFileKind::Nxe: return QStringLiteral("a Neuron image (NXE)");
        case ImageFileKind::Img: return QStringLiteral("a host image (IMG)");
        case ImageFileKind::Xif: return QStringLiteral("an interface file (XIF)");
      }
      return QString();
    };
    Bad(fileName, QStringLiteral("the file holds %1, but its extension says %2").arg(name(actual), name(expected)));
  }

  // endStart <= firstNl means the last non-empty line is the first line, so there is no separate
  // end line.
  if (!endLine.startsWith("end:") || firstNl < 0 || endStart <= firstNl)
    Bad(fileName, QStringLiteral("the file is truncated (its end line is missing)"));
  const QString endValue = QString::fromLatin1(endLine.mid(4)).trimmed();
  if (!IsHex(endValue, 8)) Bad(fileName, QStringLiteral("the end line does not hold a checksum"));
  // Compared as numbers, so the checksum's letter case does not matter.
  if (endValue.toUInt(nullptr, 16) != Crc32(head))
    Bad(fileName, QStringLiteral("the file is damaged (its checksum does not match its contents)"));

  ImageFile f;
  f.kind = actual;
  QHash<QString, QString> values;
  QByteArray data64;
  // The lines between the first line and the end line; lineNo counts the first line as 1, so
  // messages give file line numbers.
  const QList<QByteArray> lines = head.mid(firstNl + 1).split('\n');
  int lineNo = 1;
  for (QByteArray line : lines) {
    ++lineNo;
    line = line.trimmed();
    if (line.isEmpty()) continue;
    // A missing colon or an empty key (colon at position 0) is an error.
    const int colon = line.indexOf(':');
    if (colon <= 0) Bad(fileName, QStringLiteral("line %1 is not \"key: value\"").arg(lineNo));
    const QString key = QString::fromLatin1(line.left(colon)).trimmed().toLower();
    const QByteArray raw = line.mid(colon + 1).trimmed();
    // Keys are lower-cased; "data" may repeat and its values join in order, while every other key
    // may appear once.
    if (key == "data") {
      data64 += raw;
      continue;
    }
    if (values.contains(key)) Bad(fileName, QStringLiteral("line %1: \"%2\" is given twice").arg(lineNo).arg(key));
    values.insert(key, QString::fromUtf8(raw));
  }

  // Raises when a key is absent or its value is empty.
  auto need = [&](const char* key) -> QString {
    const QString k = QLatin1String(key);
    if (!values.contains(k) || values.value(k).isEmpty()) Bad(fileName, QStringLiteral("\"%1\" is missing").arg(k));
    return values.value(k);
  };
  // Decimal only, with inclusive bounds; the message echoes the text as found.
  auto number = [&](const char* key, qint64 min, qint64 max) -> qint64 {
    const QString text = need(key);
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < min || v > max)
      Bad(fileName,
          QStringLiteral("\"%1\" is %2, not a number from %3 to %4").arg(QLatin1String(key), text).arg(min).arg(max));
    return v;
  };

  // Upper-cased before the hex check, so stored program IDs are always upper case.
  f.programId = need("program-id").toUpper();
  if (!IsHex(f.programId, 16))
    Bad(fileName, QStringLiteral("the program ID \"%1\" is not 16 hexadecimal digits").arg(f.programId));
  f.model = need("model");
  // Without "device-type" the model is used.
  f.deviceType = values.value("device-type", f.model);
  f.revision = need("revision");

  // Interface files carry no image; any data lines in them are ignored.
  if (actual == ImageFileKind::Xif) {
    f.nvCount = static_cast<int>(number("nv-count", 0, 4096));
    f.cpCount = static_cast<int>(number("cp-count", 0, 4096));
    return f;
  }

  const qint64 size = number("image-size", 1, kMaxImageBytes);
  const QString crcText = need("image-crc");
  if (!IsHex(crcText, 8))
    Bad(fileName, QStringLiteral("the image CRC \"%1\" is not 8 hexadecimal digits").arg(crcText));
  if (actual == ImageFileKind::Img) {
    f.hardwareModel = need("hardware-model");
    f.processorCode = static_cast<int>(number("processor-code", 0, 255));
    f.processor = values.value("processor", QStringLiteral("Application"));
    f.transferStep = static_cast<int>(number("transfer-step", 1, 3276));
    // Template codes may be separated by commas and/or whitespace; an absent "templates" key gives
    // no codes.
    for (const QString& t :
         values.value("templates").split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts)) {
      bool ok = false;
      const int code = t.toInt(&ok);
      if (!ok || code < 0 || code > 65535)
        Bad(fileName, QStringLiteral("the template code \"%1\" is not a number from 0 to 65535").arg(t));
      f.templates << code;
    }
  }

  if (data64.isEmpty()) Bad(fileName, QStringLiteral("the image data is missing"));
  // An empty result is taken as invalid base64.
  const QByteArray packed = QByteArray::fromBase64(data64, QByteArray::AbortOnBase64DecodingErrors);
  if (packed.isEmpty()) Bad(fileName, QStringLiteral("the image data is not valid base64"));
  if (packed.size() < 5) Bad(fileName, QStringLiteral("the image data is too short"));
  // qCompress output starts with the unpacked length as 32-bit big-endian, so a header mismatch is
  // found before unpacking.
  const quint32 declared = (quint32(quint8(packed[0])) << 24) | (quint32(quint8(packed[1])) << 16) |
                           (quint32(quint8(packed[2])) << 8) | quint32(quint8(packed[3]));
  if (declared != quint64(size))
    Bad(fileName, QStringLiteral("the image data holds %1 bytes, the header says %2").arg(declared).arg(size));
  f.image = qUncompress(packed);
  // qUncompress gives an empty array when it fails, which the size comparison also catches.
  if (f.image.size() != size) Bad(fileName, QStringLiteral("the image data cannot be unpacked (it is damaged)"));
  if (Crc32(f.image) != crcText.toUInt(nullptr, 16))
    Bad(fileName, QStringLiteral("the image does not match its CRC (it is damaged)"));
  return f;
}

// Raises FileNotFound, BadFileFormat or PathFileAccess; the size is checked before anything is
// read, and path is set only after a successful parse.
ImageFile ReadImageFile(const QString& path) {
  QFileInfo info(path);
  const QString name = info.fileName();
  if (!info.exists() || !info.isFile())
    platform::Raise(platform::err::FileNotFound, QStringLiteral("File not found: %1").arg(path));
  if (info.size() > kMaxImageFileBytes)
    Bad(name, QStringLiteral("the file is larger than an image file can be (%1 bytes)").arg(info.size()));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    platform::Raise(platform::err::PathFileAccess,
                    QStringLiteral("Path/File access error: %1: %2").arg(path, file.errorString()));
  ImageFile f = ParseImageFile(file.readAll(), name);  // its size was checked above
  f.path = info.absoluteFilePath();
  return f;
}

// Keys are written in the order ParseImageFile expects none of, device-type always included; the
// templates are joined with spaces, which parsing accepts.
QByteArray EncodeImageFile(const ImageFile& f) {
  QByteArray out;
  auto line = [&](const QString& key, const QString& value) { out += (key + ": " + value + "\n").toUtf8(); };
  out += QByteArray(kMagic) + " " + QByteArray::number(kFormatVersion) + " " + KindTag(f.kind).toLatin1() + "\n";
  line("program-id", f.programId);
  line("model", f.model);
  line("device-type", f.deviceType);
  line("revision", f.revision);
  if (f.kind == ImageFileKind::Xif) {
    line("nv-count", QString::number(f.nvCount));
    line("cp-count", QString::number(f.cpCount));
  } else {
    line("image-size", QString::number(f.image.size()));
    line("image-crc", Hex8(Crc32(f.image)));
    if (f.kind == ImageFileKind::Img) {
      line("hardware-model", f.hardwareModel);
      line("processor-code", QString::number(f.processorCode));
      line("processor", f.processor);
      line("transfer-step", QString::number(f.transferStep));
      QStringList t;
      for (int c : f.templates) t << QString::number(c);
      line("templates", t.join(' '));
    }
    const QByteArray b64 = qCompress(f.image, 9).toBase64();
    // Base64 is cut into 76-character data lines, which ParseImageFile joins back in order.
    for (int i = 0; i < b64.size(); i += 76) out += "data: " + b64.mid(i, 76) + "\n";
  }
  // The checksum covers every byte written so far, matching the head that ParseImageFile checks.
  out += "end: " + Hex8(Crc32(out)).toLatin1() + "\n";
  return out;
}

// Creates the target folder first, then writes the encoded bytes in one call.
void WriteImageFile(const QString& path, const ImageFile& file) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  platform::WriteWholeFile(path, EncodeImageFile(file));
}

}  // namespace flashsvc
