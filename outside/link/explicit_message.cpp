/*
 * Builds one explicit request to a device field by field and sends it over the shared simulated
 * network. Prepare, SetService, SetAddressing and SetCode each check their input and set their own
 * flag. Send refuses to go until all four flags are set, copies the kept fields into a
 * lonsim::ExplicitRequest, and keeps the answer for ResponseCode and ResponseData. The setters may
 * come in any order and may be repeated, with a later call replacing the earlier values.
 */
#include "outside/link/explicit_message.h"

#include "outside/lonsim/network.h"
#include "platform/error.h"

namespace linksvc {

ExplicitMessage::ExplicitMessage(std::shared_ptr<lonsim::Network> network, QString neuronId)
    : network_(std::move(network)), neuronId_(std::move(neuronId)) {}

// Only indexes 0 and 1 name a header; both lengths come from lonsim, so they match the wire form
// it builds.
int ExplicitMessage::HeaderLength(int which) const {
  if (which == 0) return lonsim::kServiceHeaderLength;
  if (which == 1) return lonsim::kAddressHeaderLength;
  platform::Raise(platform::err::InvalidProcedureCall);
}

void ExplicitMessage::Prepare(int messageKind, int direction, int totalLength) {
  // The minimum is one code byte plus both headers, so a message with no data bytes still passes;
  // kind 1 with direction 2 is the only pair accepted.
  if (messageKind != 1 || direction != 2 ||
      totalLength < 1 + lonsim::kServiceHeaderLength + lonsim::kAddressHeaderLength)
    platform::Raise(platform::err::InvalidProcedureCall,
                    QStringLiteral(
                        "ExplicitMessage.Prepare: a network-management request of at least %1 bytes is expected")
                        .arg(1 + lonsim::kServiceHeaderLength + lonsim::kAddressHeaderLength));
  prepared_ = true;
  totalLength_ = totalLength;
}

void ExplicitMessage::SetService(const std::vector<int>& values) {
  // Only the count is checked; each value is narrowed to a byte when Send copies it.
  if (static_cast<int>(values.size()) != lonsim::kServiceHeaderLength)
    platform::Raise(platform::err::InvalidProcedureCall,
                    "ExplicitMessage.SetService: twelve service values are expected");
  service_ = values;
  serviceSet_ = true;
}

void ExplicitMessage::SetAddressing(const std::vector<int>& values, const QByteArray& neuronId) {
  if (static_cast<int>(values.size()) != lonsim::kAddressValueCount || neuronId.size() != lonsim::kNeuronIdBytes)
    platform::Raise(platform::err::InvalidProcedureCall,
                    "ExplicitMessage.SetAddressing: eight addressing values and a Neuron ID of six bytes are expected");
  addressing_ = values;
  destination_ = neuronId;
  addressSet_ = true;
}

void ExplicitMessage::SetCode(int code, const QByteArray& data) {
  // The code travels as one byte, so only 0 to 255 pass; the data may be empty.
  if (code < 0 || code > 255)
    platform::Raise(platform::err::InvalidProcedureCall, "ExplicitMessage.SetCode: the code is one byte");
  code_ = code;
  data_ = data;
  codeSet_ = true;
}

void ExplicitMessage::Send(int mode) {
  // Completeness is checked before the mode, so an unfinished message reports that first.
  if (!prepared_ || !serviceSet_ || !addressSet_ || !codeSet_)
    platform::Raise(platform::err::InvalidProcedureCall, "ExplicitMessage.Send: the message is not complete");
  if (mode != 0)
    platform::Raise(platform::err::InvalidProcedureCall, "ExplicitMessage.Send: only mode 0 (send and wait) exists");
  lonsim::ExplicitRequest request;
  for (int i = 0; i < lonsim::kServiceHeaderLength; ++i) request.service[i] = static_cast<std::uint8_t>(service_[i]);
  for (int i = 0; i < lonsim::kAddressValueCount; ++i)
    request.addressing[i] = static_cast<std::uint8_t>(addressing_[i]);
  request.neuronId = destination_;
  request.code = static_cast<std::uint8_t>(code_);
  request.data = data_;
  // The previous answer is cleared first, so after a send that gets no answer ResponseCode reads
  // -1 and ResponseData is empty.
  responseCode_ = -1;
  responseData_.clear();
  const std::optional<lonsim::ExplicitResponse> response = network_->sendExplicit(request);
  if (!response)
    platform::Raise(lonsim::err::NoAnswer,
                    QStringLiteral("The device %1 did not answer.").arg(lonsim::NeuronIdFromBytes(destination_)));
  responseCode_ = response->code;
  responseData_ = response->data;
}

}  // namespace linksvc
