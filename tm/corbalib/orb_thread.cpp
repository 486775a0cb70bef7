/*
 * Keeps one CORBA broker for the whole process and runs its request loop on a thread of its own.
 * The first StartOrbThread connects to the name service and starts the loop, later calls just add
 * a user, and the StopOrbThread that takes away the last user shuts it down. Every successful
 * start therefore needs one matching stop. OrbLock guards the shared pointer, the user count and
 * the timeout.
 */
#include "tm/corbalib/orb_thread.h"

#include <mutex>

#include "core/exceptions.h"
#include "tm/corbalib/orb_state.h"
#include "tm/corbalib/remote_strings.h"
#include "tm/tm_common.h"

namespace ql {

namespace {

std::mutex OrbLock;
TORBThread* TheOrbThread = nullptr;
int OrbUsers = 0;
std::chrono::milliseconds CallTimeout{60000};

// Leaves the broker as it was before ORB_init when construction fails half-way.
void DestroyOrb(TOrbState& State) {
  // The references obtained from the broker are let go before the broker itself is destroyed.
  // Setting Orb to nil at the end makes a second call harmless, and CORBA errors are swallowed
  // because this also runs in the destructor.
  State.NamingContext = CosNaming::NamingContextExt::_nil();
  State.RootPOA = PortableServer::POA::_nil();
  if (CORBA::is_nil(State.Orb)) return;
  try {
    State.Orb->destroy();
  } catch (const CORBA::Exception&) {
  }
  State.Orb = CORBA::ORB::_nil();
}

}  // namespace

TORBThread::TORBThread(const std::vector<std::string>& Args) : FState(std::make_unique<TOrbState>()) {
  // ORB_init wants writable strings, so the arguments are copied, and All must not grow once
  // pointers into it are taken. The closing null is not counted: eight arguments give ten entries
  // in Argv and an Argc of 9.
  std::vector<std::string> All = Args;
  std::vector<char*> Argv;
  std::string Program = "ql";
  Argv.push_back(Program.data());
  for (std::string& A : All) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  int Argc = static_cast<int>(Argv.size()) - 1;
  try {
    FState->Orb = CORBA::ORB_init(Argc, Argv.data());
  } catch (const CORBA::Exception&) {
    throw Exception(res::SNoNameService);
  }
  try {
    CORBA::Object_var Object = FState->Orb->resolve_initial_references("NameService");
    FState->NamingContext = CosNaming::NamingContextExt::_narrow(Object);
    // This is not a CORBA exception, so it passes the first handler and reaches the catch-all,
    // which destroys the broker and throws it on.
    if (CORBA::is_nil(FState->NamingContext)) throw Exception(res::SNoNameService);
  } catch (const CORBA::Exception&) {
    DestroyOrb(*FState);
    throw Exception(res::SNoNameService);
  } catch (...) {
    DestroyOrb(*FState);
    throw;
  }
  try {
    CORBA::Object_var Object = FState->Orb->resolve_initial_references("RootPOA");
    FState->RootPOA = PortableServer::POA::_narrow(Object);
    PortableServer::POAManager_var Manager = FState->RootPOA->the_POAManager();
    // A POA manager starts out holding requests; they are served only after this call.
    Manager->activate();
    CosNaming::BindingList_var Bindings;
    CosNaming::BindingIterator_var Iterator;
    // At most ten names come back directly. With twelve bound, two would be left to the iterator
    // and do not reach FServantNames.
    FState->NamingContext->list(10, Bindings.out(), Iterator.out());
    // The rest is never read: tell the service it may free the iterator.
    if (!CORBA::is_nil(Iterator)) {
      try {
        Iterator->destroy();
      } catch (const CORBA::Exception&) {
      }
    }
    for (CORBA::ULong I = 0; I < Bindings->length(); ++I)
      if (Bindings[I].binding_name.length() > 0) FServantNames.emplace_back(Bindings[I].binding_name[0].id.in());
  } catch (const CORBA::Exception&) {
    DestroyOrb(*FState);
    throw Exception(res::SNoServants);
  }
}

// The order matters: shutdown(false) asks run() to return without waiting for it, the join waits
// for the thread to end, and only then is the broker destroyed. A thread that was not started is
// not joinable and is skipped.
TORBThread::~TORBThread() {
  if (!CORBA::is_nil(FState->Orb)) {
    try {
      FState->Orb->shutdown(false);
    } catch (const CORBA::Exception&) {
    }
  }
  if (FThread.joinable()) FThread.join();
  DestroyOrb(*FState);
}

void TORBThread::Start() { FThread = std::thread([this] { Execute(); }); }

bool TORBThread::HasNamingContext() const { return !CORBA::is_nil(FState->NamingContext); }

// Blocks in run() until the broker is shut down. CORBA errors stop here, as an exception leaving a
// thread's function would end the process.
void TORBThread::Execute() {
  try {
    FState->Orb->run();
    PortableServer::POAManager_var Manager = FState->RootPOA->the_POAManager();
    Manager->deactivate(false, false);
  } catch (const CORBA::Exception&) {
  }
}

namespace {

// The connection's address and port go into an object URL: only a host name, an IPv4 address or
// a bracketed IPv6 address, and a port number, so nothing else can be made of them.
bool IsPlainHost(WideStringView Host) {
  if (Host.empty() || Host.size() > 255) return false;
  if (Host.front() == u'[') {
    // "[::1]" passes with "::1" as its inner part; "[]" is refused for being shorter than three
    // characters.
    if (Host.back() != u']' || Host.size() < 3) return false;
    for (WideChar C : Host.substr(1, Host.size() - 2))
      if (!((C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F') || C == u':'))
        return false;
    return true;
  }
  for (WideChar C : Host)
    if (!((C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'.' || C == u'-'))
      return false;
  return true;
}

bool IsPortNumber(WideStringView Port) {
  // Five digits at most keep Value at 99999 or less, so it cannot overflow. "65535" passes,
  // "65536" and "0" do not.
  if (Port.empty() || Port.size() > 5) return false;
  int Value = 0;
  for (WideChar C : Port) {
    if (C < u'0' || C > u'9') return false;
    Value = Value * 10 + (C - u'0');
  }
  return Value >= 1 && Value <= 65535;
}

}  // namespace

void StartOrbThread(WideStringView Host, WideStringView Port) {
  std::lock_guard Guard(OrbLock);
  // While a broker runs, Host and Port are neither checked nor used: the caller joins the existing
  // connection.
  if (TheOrbThread) {
    ++OrbUsers;
    return;
  }
  if (!IsPlainHost(Host) || !IsPortNumber(Port)) throw Exception(res::SNoNameService);
  // Host "db1" and port "2809" give "NameService=corbaloc::1.2@db1:2809/NameService".
  const std::string Address = "NameService=corbaloc::1.2@" + WideToUtf8(Host) + ":" + WideToUtf8(Port) + "/NameService";
  // Without timeouts a server that hangs, or a port that never answers, would hold the caller
  // for good. The long calls lift the limit for their own thread only.
  const std::string Timeout = std::to_string(CallTimeout.count());
  auto Thread = std::make_unique<TORBThread>(
      std::vector<std::string>{"-ORBInitRef", Address, "-ORBclientCallTimeOutPeriod", Timeout,
                               "-ORBclientConnectTimeOutPeriod", Timeout, "-ORBsupportPerThreadTimeOut", "1"});
  // The pointer and the count are set after a successful start, so an exception before that leaves
  // no broker registered and the next call tries afresh.
  Thread->Start();
  TheOrbThread = Thread.release();
  OrbUsers = 1;
}

void StopOrbThread() {
  TORBThread* Stopping = nullptr;
  {
    std::lock_guard Guard(OrbLock);
    // Without a broker the count is not touched, so a surplus stop cannot push it below zero.
    if (!TheOrbThread || --OrbUsers > 0) return;
    Stopping = TheOrbThread;
    TheOrbThread = nullptr;
  }
  // Deleted outside the lock, since the destructor waits for the thread and would hold up every
  // other caller meanwhile.
  delete Stopping;
}

// The lock covers just the reading of the pointer. The result may be null, and it stays valid only
// as long as the caller's own start has not been matched by a stop.
TORBThread* OrbThread() {
  std::lock_guard Guard(OrbLock);
  return TheOrbThread;
}

// The names are those found when the broker was started; later bindings do not show up. The list
// is empty when no broker runs.
std::vector<AnsiString> GetServantNames() {
  std::lock_guard Guard(OrbLock);
  return TheOrbThread ? TheOrbThread->GetServantNames() : std::vector<AnsiString>();
}

void SetRemoteCallTimeout(std::chrono::milliseconds Timeout) {
  {
    std::lock_guard Guard(OrbLock);
    CallTimeout = Timeout;
  }
  // The stored value serves the next broker start, while these two calls change omniORB's global
  // limits at once, in milliseconds.
  omniORB::setClientCallTimeout(static_cast<CORBA::ULong>(Timeout.count()));
  omniORB::setClientConnectTimeout(static_cast<CORBA::ULong>(Timeout.count()));
}

std::chrono::milliseconds GetRemoteCallTimeout() {
  std::lock_guard Guard(OrbLock);
  return CallTimeout;
}

}  // namespace ql
