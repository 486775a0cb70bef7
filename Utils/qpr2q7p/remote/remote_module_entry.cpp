// The entry of the remote memory's module (tm/remote_memory_module.h).
#include "tm/corbalib/tm_client.h"

extern "C" __attribute__((visibility("default"))) const ql::TRemoteMemoryCalls* ql_remote_memory_entry() {
  return &ql::RemoteMemoryCalls();
}
