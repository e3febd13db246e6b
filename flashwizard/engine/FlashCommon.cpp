/*
 * Parses and formats the identifier texts the wizard passes around. Program IDs are classified by
 * their manufacturer and class fields and split into dashed groups, Neuron IDs are split into
 * dashed byte pairs, and hexadecimal text becomes bytes one digit at a time through HexDigitValue.
 * None of the functions keeps state. CanOpenNetworkDriver is the only one that reaches outside,
 * briefly opening a driver handle.
 */
#include "flashwizard/engine/FlashCommon.h"

#include "outside/helpers/lonworks_drivers.h"

using helpers::ldv_close;
using helpers::LDV_OK;
using helpers::ldv_open;

namespace FlashCommon {

short ProgramIDDeviceClass(const QString& sProgramID) {
  // Character 0 is skipped and characters 1 to 5 form the manufacturer field; a text shorter than
  // 6 gives a shorter field that matches nothing, so the result is 0.
  const QString manufacturer = sProgramID.mid(1, 5);
  if (manufacturer == QLatin1String(kMakerManufacturerCode)) {
    // The class field is the four characters after the manufacturer, at positions 6 to 9.
    const QString deviceClass = sProgramID.mid(6, 4);
    if (deviceClass == QLatin1String("5202")) return 2;
    if (deviceClass == QLatin1String("5205")) return 3;
    return 0;
  }
  if (manufacturer == QLatin1String("00001")) return 1;
  return 0;
}

QString StripDashes(const QString& sText) {
  QString s = sText;
  s.remove(QLatin1Char('-'));
  return s;
}

QString FormatProgramID(const QString& sProgramID) {
  return sProgramID.mid(0, 6) + "-" + sProgramID.mid(6, 4) + "-" + sProgramID.mid(10, 4) + "-" + sProgramID.mid(14, 2);
}

QString FormatNeuronID(const QString& sNeuronID) {
  QString result = sNeuronID.left(2);
  // The i + 1 < size test keeps only whole pairs: "0123456789AB" gives "01-23-45-67-89-AB", and
  // "012" gives just "01".
  for (qsizetype i = 2; i + 1 < sNeuronID.size(); i += 2) result += "-" + sNeuronID.mid(i, 2);
  return result;
}

bool HexDigitValue(QChar sChar, unsigned char& bValue) {
  const char16_t c = sChar.unicode();
  if (c >= u'0' && c <= u'9') {
    bValue = static_cast<unsigned char>(c - u'0');
  } else if (c >= u'A' && c <= u'F') {
    bValue = static_cast<unsigned char>(c - u'A' + 10);
  } else if (c >= u'a' && c <= u'f') {
    bValue = static_cast<unsigned char>(c - u'a' + 10);
  } else {
    return false;
  }
  return true;
}

QByteArray HexStringToBytes(const QString& sHex, bool& bOk) {
  bOk = false;
  // An empty text has no bytes to give: like an odd length, it does not convert.
  if (sHex.isEmpty() || sHex.size() % 2 != 0) return {};
  QByteArray bytes;
  bytes.reserve(sHex.size() / 2);
  for (qsizetype i = 0; i < sHex.size(); i += 2) {
    unsigned char high = 0;
    unsigned char low = 0;
    // Both digits are checked before anything is appended; on failure bOk stays false and an empty
    // array is returned.
    if (!HexDigitValue(sHex[i], high) || !HexDigitValue(sHex[i + 1], low)) return {};
    // The high digit weighs 16: "7F" gives 7 * 16 + 15 = 127.
    bytes.append(static_cast<char>(high * 16 + low));
  }
  bOk = true;
  return bytes;
}

bool CanOpenNetworkDriver(const QString& sInterfaceName) {
  short handle = 0;
  const QByteArray name = sInterfaceName.toLocal8Bit();
  // The name is passed in the local 8-bit encoding; a failed open returns before any close is
  // needed.
  if (ldv_open(name.constData(), handle) != LDV_OK) return false;
  // Only whether the open succeeds matters, so the handle is closed at once.
  ldv_close(handle);
  return true;
}

}  // namespace FlashCommon
