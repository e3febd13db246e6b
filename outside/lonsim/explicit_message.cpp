/*
 * Converts explicit messages between their structs and the wire form in explicit_message.h, and
 * converts Neuron IDs between hex text and bytes. Requests are fixed-length headers, a Neuron ID,
 * a code byte and trailing data; responses are a code byte and data. Each decoder returns nullopt
 * only when the input is shorter than its fixed part.
 */
#include "outside/lonsim/explicit_message.h"

#include <algorithm>

namespace lonsim {

namespace {
// Milliseconds per transmit timer code, indexed by the code's low four bits.
constexpr int kTimerMs[16] = {16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024, 1536, 2048, 3072};
constexpr int kRequestHeader = kServiceHeaderLength + kAddressHeaderLength;
}  // namespace

QString ExplicitRequest::neuronIdText() const { return NeuronIdFromBytes(neuronId); }

// Example: retry count 3 and timer code 12 give (3 + 1) x 1024 = 4096 ms; bits above the low four
// of the code are ignored.
int ExplicitRequest::noAnswerTimeoutMs() const { return (retryCount() + 1) * kTimerMs[transmitTimerCode() & 0x0F]; }

QByteArray EncodeRequest(const ExplicitRequest& request) {
  QByteArray out;
  out.reserve(kRequestHeader + 1 + request.data.size());
  for (auto v : request.service) out.append(static_cast<char>(v));
  for (auto v : request.addressing) out.append(static_cast<char>(v));
  // The ID is cut or zero-padded to exactly six bytes, so the code byte always lands at offset 26,
  // where DecodeRequest reads it.
  QByteArray nid = request.neuronId.left(kNeuronIdBytes);
  nid.append(QByteArray(kNeuronIdBytes - nid.size(), '\0'));
  out.append(nid);
  out.append(static_cast<char>(request.code));
  out.append(request.data);
  return out;
}

std::optional<ExplicitRequest> DecodeRequest(const QByteArray& bytes, QString* error) {
  // The minimum is 27 bytes: 12 service, 8 addressing, 6 Neuron ID and 1 code byte; data may be
  // empty.
  if (bytes.size() < kRequestHeader + 1) {
    if (error)
      *error = QStringLiteral("message of %1 bytes is shorter than its headers and code (%2 bytes)")
                   .arg(bytes.size())
                   .arg(kRequestHeader + 1);
    return std::nullopt;
  }
  ExplicitRequest r;
  int at = 0;
  for (auto& v : r.service) v = static_cast<std::uint8_t>(bytes[at++]);
  for (auto& v : r.addressing) v = static_cast<std::uint8_t>(bytes[at++]);
  r.neuronId = bytes.mid(at, kNeuronIdBytes);
  at += kNeuronIdBytes;
  r.code = static_cast<std::uint8_t>(bytes[at++]);
  r.data = bytes.mid(at);
  return r;
}

QByteArray EncodeResponse(const ExplicitResponse& response) {
  QByteArray out;
  out.append(static_cast<char>(response.code));
  out.append(response.data);
  return out;
}

std::optional<ExplicitResponse> DecodeResponse(const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::nullopt;
  ExplicitResponse r;
  r.code = static_cast<std::uint8_t>(bytes[0]);
  r.data = bytes.mid(1);
  return r;
}

bool IsHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

QByteArray NeuronIdToBytes(const QString& neuronId) {
  if (neuronId.size() != 2 * kNeuronIdBytes) return {};
  // The digit scan rejects non-hex characters that fromHex would otherwise skip.
  for (QChar c : neuronId)
    if (!IsHexDigit(c)) return {};
  return QByteArray::fromHex(neuronId.toLatin1());
}

QString NeuronIdFromBytes(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()).toUpper(); }

}  // namespace lonsim
