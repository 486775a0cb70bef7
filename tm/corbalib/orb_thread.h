// The one object request broker of the process and the thread that runs its event loop, so the
// remote memory's servers can call back into this process while a remote call waits.
#pragma once

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/ql_string.h"

namespace ql {

struct TOrbState;

class TORBThread {
 public:
  // Initializes the broker with Args (omniORB's options), takes the naming service and the root
  // POA and lists the names bound at the naming service root. Exception with "Could not get the
  // Name Service" or "No servants were found on the network"; the broker is then destroyed.
  explicit TORBThread(const std::vector<std::string>& Args);
  // Shuts the broker down, waits for the event loop and destroys the broker.
  ~TORBThread();
  TORBThread(const TORBThread&) = delete;
  TORBThread& operator=(const TORBThread&) = delete;

  void Start();
  // The id of the first name component of each binding seen at the naming service root (at most
  // the first 10, as servers expect of this client).
  const std::vector<AnsiString>& GetServantNames() const { return FServantNames; }
  bool HasNamingContext() const;
  TOrbState& State() { return *FState; }

 private:
  void Execute();

  std::unique_ptr<TOrbState> FState;
  std::vector<AnsiString> FServantNames;
  std::thread FThread;
};

// The naming service at Host:Port (IIOP 1.2); a second start while the thread runs only counts
// one more user and keeps the first host and port. Each start needs one StopOrbThread.
void StartOrbThread(WideStringView Host, WideStringView Port);
// One user less; the last one shuts the broker down and waits for its thread.
void StopOrbThread();
// nullptr without ORB thread.
TORBThread* OrbThread();
// A copy of the ORB thread's servant names (the thread may stop once the lock is let go); empty
// without ORB thread.
std::vector<AnsiString> GetServantNames();

// How long a remote call (connecting included) may take before it fails; applies to the next
// broker started and to the running one. 60 s unless set. Calls that run as long as the memory is
// large (clearing it, deleting a document) are not held to it.
void SetRemoteCallTimeout(std::chrono::milliseconds Timeout);
std::chrono::milliseconds GetRemoteCallTimeout();

}  // namespace ql
