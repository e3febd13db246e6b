#pragma once
// The wire form of an explicit (network-management) message, as the link
// layer's ExplicitMessage builds it and the simulated network decodes it.
//
// Request bytes, in order:
//   service header    kServiceHeaderLength (12) bytes: the twelve service values, one byte each.
//                     Value 1 (the second) is the service type: 0 acknowledged, 1 unacknowledged
//                     repeated, 2 unacknowledged, 3 request/response. The others are carried as
//                     they are (priority, authentication, ...).
//   address header    kAddressHeaderLength (14) bytes: eight addressing values, one byte each,
//                     then the six bytes of the destination Neuron ID. Value 0 is the addressing
//                     mode (2: by Neuron ID, the only mode devices answer here); value 3 the retry
//                     count and value 6 the transmit timer code, which set how long a sender waits
//                     for a device that does not answer (noAnswerTimeoutMs).
//   code              one byte: the message code (0x51 Query Status, ...).
//   data              the remaining bytes.
//
// Response (request/response service): code byte then data. A network-management
// request with code c is answered with c & 0x1F | 0x20 on success and c & 0x1F
// on failure.
//
// Query Status (0x51) response data, 8 bytes:
//   [0] node state (2, 3, 4, 6, 15)  [1] sub-mode (0 online, 1 offline)
//   [2] error-log code (0)           [3] model number (last byte of the program ID)
//   [4] firmware major  [5] firmware minor (from the revision text "M.m")
//   [6..7] reset count (0)
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace lonsim {

inline constexpr int kServiceHeaderLength = 12;
inline constexpr int kAddressHeaderLength = 14;
inline constexpr int kAddressValueCount = 8;
inline constexpr int kNeuronIdBytes = 6;

namespace nm {
inline constexpr std::uint8_t QueryStatus = 0x51;
inline constexpr std::uint8_t Wink = 0x70;
inline constexpr std::uint8_t QuerySuccess(std::uint8_t code) {
  return static_cast<std::uint8_t>((code & 0x1F) | 0x20);
}
inline constexpr std::uint8_t QueryFailure(std::uint8_t code) { return static_cast<std::uint8_t>(code & 0x1F); }
}  // namespace nm

namespace service {
inline constexpr int Acknowledged = 0, UnackRepeated = 1, Unacknowledged = 2, RequestResponse = 3;
}
namespace addressing {
inline constexpr int NeuronId = 2;
}

struct ExplicitRequest {
  std::array<std::uint8_t, kServiceHeaderLength> service{};
  std::array<std::uint8_t, kAddressValueCount> addressing{};
  QByteArray neuronId;  // 6 bytes
  std::uint8_t code = 0;
  QByteArray data;

  int serviceType() const { return service[1]; }
  int addressMode() const { return addressing[0]; }
  int retryCount() const { return addressing[3]; }
  int transmitTimerCode() const { return addressing[6]; }
  // The destination as 12 upper-case hex digits.
  QString neuronIdText() const;
  // How long a sender waits for an answer that does not come:
  // (retries + 1) x the transmit timer of the code (16 ms ... 3072 ms).
  int noAnswerTimeoutMs() const;
};

struct ExplicitResponse {
  std::uint8_t code = 0;
  QByteArray data;
};

// Encodes a request in the wire form above.
QByteArray EncodeRequest(const ExplicitRequest& request);
// Decodes a request; nullopt (and *error set) when the bytes are too short or
// the Neuron ID is missing.
std::optional<ExplicitRequest> DecodeRequest(const QByteArray& bytes, QString* error = nullptr);

QByteArray EncodeResponse(const ExplicitResponse& response);
std::optional<ExplicitResponse> DecodeResponse(const QByteArray& bytes);

// Neuron ID text (12 hex digits, either case) to 6 bytes; empty when invalid.
QByteArray NeuronIdToBytes(const QString& neuronId);
QString NeuronIdFromBytes(const QByteArray& bytes);

}  // namespace lonsim

namespace lonsim {
// True for 0-9, A-F, a-f.
bool IsHexDigit(QChar c);
}  // namespace lonsim
