/*
 * Keeps the installed message-box provider in one global and hands out its box, raising while none
 * is set.
 */
#include "configbuilder/workspace/message_box_cb.h"

#include "platform/error.h"
#include "platform/process_state.h"

namespace messagebox {

namespace {
Provider g_provider;
// Registered as reset state: it reports whether a provider is installed, and a reset clears it.
const platform::state::Registration kProviderState(
    "configuration builder message box", platform::state::Kind::Reset, [] { return static_cast<bool>(g_provider); },
    [] { g_provider = nullptr; });
}  // namespace

void SetProvider(Provider provider) { g_provider = std::move(provider); }

MessageBoxCB& Default() {
  if (!g_provider) platform::Raise(platform::err::ObjectNotSet);
  return g_provider();
}

}  // namespace messagebox
