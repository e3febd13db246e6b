#include "outside/plugins/pcf_header.h"

#include "outside/lonsim/types.h"

#include <QByteArrayView>
#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plugins::pcf {

namespace {

constexpr const char* kProductSignature = "Palix";
constexpr const char* kLongSignature = "Brind";
constexpr const char* kUsageAndChannel = "0304";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Five characters that read as a number: digits with blanks around them, a
// sign in front and at most one decimal point.
bool ReadsAsNumber(QByteArrayView text) {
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

// The maker's ID in its "8" and "9" forms: the format digit and the
// manufacturer ID.
const QByteArray& MakerForm(char formatDigit) {
  static const QByteArray eight = '8' + QByteArray(lonsim::kMakerManufacturerId);
  static const QByteArray nine = '9' + QByteArray(lonsim::kMakerManufacturerId);
  return formatDigit == '8' ? eight : nine;
}

}  // namespace

Header ParseHeader(const QByteArray& headerText, qint64 fileSize) {
  Header h;
  if (fileSize <= HeaderSize || headerText.size() < HeaderSize) return h;
  const QByteArrayView all(headerText);
  const QByteArrayView signature = all.first(5);
  QByteArrayView text = all.first(HeaderSize);
  if (signature == kProductSignature) {
    h.version = 1;
  } else if (signature == kLongSignature) {
    if (fileSize <= LongHeaderSize || headerText.size() < LongHeaderSize) return h;
    h.version = 2;
    text = all.first(LongHeaderSize);
  } else if (ReadsAsNumber(signature)) {
    h.version = 3;
  } else {
    return h;
  }
  // The "8" form of the maker's ID wins; the "9" form counts only where no
  // "8" form stands anywhere in the header. Only the first match is tested.
  qsizetype at = text.indexOf(MakerForm('8'));
  if (at < 0) at = text.indexOf(MakerForm('9'));
  if (at >= 0 && text.sliced(at).sliced(std::min<qsizetype>(10, text.size() - at)).startsWith(kUsageAndChannel)) {
    h.progID = QString::fromLatin1(text.sliced(at).first(std::min<qsizetype>(16, text.size() - at)));
  } else {
    h.version = 0;
  }
  return h;
}

PlainFile OpenPlainFile(const QString& path, QFile& file) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return PlainFile::CannotOpen;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return PlainFile::NotPlain;
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return PlainFile::CannotOpen;
  }
  return PlainFile::Opened;
}

Header ReadHeader(const QString& path) {
  QFile file;
  if (OpenPlainFile(path, file) != PlainFile::Opened) return Header();
  return ParseHeader(file.read(LongHeaderSize), file.size());
}

}  // namespace plugins::pcf
