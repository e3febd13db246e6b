#pragma once
// An explicit message addressed to one device (LinkDevice.ExplicitMessage):
// built field by field, sent through the open network interface, answered by
// the device. The wire form is that of outside/lonsim/explicit_message.h.
//
//   auto msg = device->ExplicitMessage();
//   msg->SetAddressing({2, 0, 0, 10, 8, 0, 10, 0}, neuronIdBytes);
//   int total = 1 + msg->HeaderLength(0) + msg->HeaderLength(1);
//   msg->Prepare(1, 2, total);
//   msg->SetService({0, 3, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1});
//   msg->SetCode(0x51, QByteArray(2, 0));   // Query Status
//   msg->Send(0);                           // raises when the device does not answer
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace lonsim {
class Network;
}

namespace linksvc {

class ExplicitMessage {
 public:
  ExplicitMessage(std::shared_ptr<lonsim::Network> network, QString neuronId);

  // The two header lengths: HeaderLength(0) the service header (12 bytes),
  // HeaderLength(1) the address header (14 bytes). Any other index raises 5.
  int HeaderLength(int which) const;
  // Starts a message: its kind (1 network management), its direction (2
  // request) and its total length (1 + both header lengths + the data bytes
  // that SetCode adds are checked against it when sent; the data may be
  // shorter). Raises 5 for a length below 1 + both headers.
  void Prepare(int messageKind, int direction, int totalLength);
  // The twelve service values (value 1 is the service type, 3 request/response).
  void SetService(const std::vector<int>& values);
  // The eight addressing values and the destination Neuron ID (6 bytes).
  void SetAddressing(const std::vector<int>& values, const QByteArray& neuronId);
  // The message code and its data bytes.
  void SetCode(int code, const QByteArray& data);
  // Sends the message. Mode 0: send and wait for the answer; returns normally
  // when the device answered and raises error 1301 when it did not (after the
  // message's time-out). Raises 5 when the message was not completely built.
  void Send(int mode);

  // The answer to the last Send (code and data), empty before.
  int ResponseCode() const { return responseCode_; }
  QByteArray ResponseData() const { return responseData_; }

 private:
  std::shared_ptr<lonsim::Network> network_;
  QString neuronId_;
  bool prepared_ = false, serviceSet_ = false, addressSet_ = false, codeSet_ = false;
  int totalLength_ = 0;
  std::vector<int> service_, addressing_;
  QByteArray destination_;
  int code_ = 0;
  QByteArray data_;
  int responseCode_ = -1;
  QByteArray responseData_;
};

}  // namespace linksvc
