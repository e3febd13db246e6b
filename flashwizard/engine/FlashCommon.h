#pragma once
// Formatting and parsing of the LonTalk identifiers (program ID, Neuron ID,
// hexadecimal text), program-ID classification and the network-driver test.
// Stateless; called by the engine and the wizard alike.
#include "outside/lonsim/types.h"

#include <QByteArray>
#include <QString>

namespace FlashCommon {

// The maker's own LonMark manufacturer code: characters 2-6 of its program IDs.
inline constexpr const char* kMakerManufacturerCode = lonsim::kMakerManufacturerId;

// 2 or 3 for the maker's device classes "5202" and "5205", 1 for a program ID of
// manufacturer "00001", else 0. Never fails.
short ProgramIDDeviceClass(const QString& sProgramID);

// The text with every "-" removed.
QString StripDashes(const QString& sText);

// Groups of 6, 4, 4 and 2 characters joined by "-"; the length is not checked
// (missing characters give empty groups).
QString FormatProgramID(const QString& sProgramID);

// Pairs of characters joined by "-"; a final odd character is dropped.
QString FormatNeuronID(const QString& sNeuronID);

// The value of one hexadecimal digit (0-9, A-F, a-f) in bValue; False for any
// other character (bValue is then left alone).
bool HexDigitValue(QChar sChar, unsigned char& bValue);

// The bytes of a hexadecimal text, two digits a byte. bOk is False and the
// result empty for an empty text, an odd length or a character that is not a
// hexadecimal digit.
QByteArray HexStringToBytes(const QString& sHex, bool& bOk);

// True when the LonWorks driver of the named network interface opens (it is
// closed again at once).
bool CanOpenNetworkDriver(const QString& sInterfaceName);

}  // namespace FlashCommon
