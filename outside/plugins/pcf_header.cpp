#include "outside/plugins/pcf_header.h"

#include "outside/lonsim/types.h"

#include <QFile>

namespace plugins::pcf {

namespace {

constexpr const char* kProductSignature = "Palix";
constexpr const char* kLongSignature = "Brind";
constexpr const char* kUsageAndChannel = "0304";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Five characters that read as a number: digits with blanks around them, a
// sign in front and at most one decimal point.
bool ReadsAsNumber(const QByteArray& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    ++i;
    while (i < n && text[i] == ' ') ++i;
  }
  bool digits = false;
  bool point = false;
  for (; i < n; ++i) {
    if (IsDigit(text[i])) {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  while (i < n && text[i] == ' ') ++i;
  return digits && i == n;
}

}  // namespace

Header ParseHeader(const QByteArray& headerText, qint64 fileSize) {
  Header h;
  if (fileSize <= HeaderSize || headerText.size() < HeaderSize) return h;
  const QByteArray signature = headerText.left(5);
  QByteArray text = headerText.left(HeaderSize);
  if (signature == kProductSignature) {
    h.version = 1;
  } else if (signature == kLongSignature) {
    if (fileSize <= LongHeaderSize || headerText.size() < LongHeaderSize) return h;
    h.version = 2;
    text = headerText.left(LongHeaderSize);
  } else if (ReadsAsNumber(signature)) {
    h.version = 3;
  } else {
    return h;
  }
  // The "8" form of the maker's ID wins; the "9" form counts only where no
  // "8" form stands anywhere in the header. Only the first match is tested.
  const QByteArray manufacturer(lonsim::kMakerManufacturerId);
  qsizetype at = text.indexOf('8' + manufacturer);
  if (at < 0) at = text.indexOf('9' + manufacturer);
  if (at >= 0 && text.mid(at + 10, 4) == kUsageAndChannel) {
    h.progID = QString::fromLatin1(text.mid(at, 16));
  } else {
    h.version = 0;
  }
  return h;
}

Header ReadHeader(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Header();
  return ParseHeader(file.read(LongHeaderSize), file.size());
}

}  // namespace plugins::pcf
