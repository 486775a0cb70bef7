/*
 * Runs a translation memory that lives on a CORBA server. The constructor starts the ORB thread
 * and resolves the service, Open logs in and stores the session number that later calls pass
 * along, and Close logs out. Methods convert their arguments to remote strings, make the call
 * through CallRemote and turn broker exceptions into the program's own. Results that arrive in
 * rows come back through a callback servant: the server calls it while the client waits, and it
 * hands the row to a Collect or Relay method. Those methods read FCollectList, FOnRecord or
 * FOnMatch, so these members must be set before the remote call starts.
 */
#include "tm/corbalib/tm_client.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>

#include "core/format.h"
#include "core/str_utils.h"
#include "tm/corbalib/orb_state.h"
#include "tm/corbalib/orb_thread.h"
#include "tm/corbalib/remote_mapping.h"
#include "tm/corbalib/remote_strings.h"
#include "tm/corbalib/translation_memory.hh"
#include "tm/tm_shared.h"

namespace ql {

namespace rtm = quillory::tm::corba;

// The _var owns the reference and releases it when this struct is destroyed. Constructor and
// destructor therefore reset FRemote before StopOrbThread, while the broker is still there.
struct TRemoteObject {
  rtm::TranslationMemoryC_var Object;
};

namespace {

// The broker's exceptions never leave this file: the server's own becomes "Remote exception",
// one the broker raises (no answer, a timeout, a dropped connection) the memory's exception.
[[noreturn]] void RaiseRemoteError() {
  // The bare rethrow brings back the exception being handled, so this function may be called only
  // from inside a catch block; with no exception in flight it would end the program. The handlers
  // run from the specific types to their base CORBA::Exception, which would otherwise take the
  // server's own exception and lose its message.
  try {
    throw;
  } catch (const rtm::TMRemoteException& E) {
    throw Exception(Format(res::SRemoteException, {FromRemoteText(E.message.in())}));
  } catch (const CORBA::SystemException& E) {
    // The minor string can be null when the broker has no text for the code; the exception's name
    // then stands in for it.
    const char* Minor = E.NP_minorString();
    const WideString What = AsciiToWide(Minor ? Minor : E._name());
    throw TmException(Format(res::SRemoteNotAnswering, {What}));
  } catch (const CORBA::Exception& E) {
    throw TmException(Format(res::SRemoteNotAnswering, {AsciiToWide(E._name())}));
  }
}

// While it lives, the calling thread's remote calls have no time limit: clearing the memory or
// deleting a large document runs as long as the data takes, and the server goes on with it after
// a timeout, so a timeout would report a failure of work that is done. Connecting keeps its limit.
class TUnlimitedCalls {
 public:
  // The limit is in milliseconds, so the largest value, 4294967295, is about 49.7 days. Zero could
  // not be used for this: it removes the thread's own setting and lets the broker's general
  // timeout apply again.
  TUnlimitedCalls() { omniORB::setClientThreadCallTimeout(std::numeric_limits<CORBA::ULong>::max()); }
  ~TUnlimitedCalls() { omniORB::setClientThreadCallTimeout(0); }  // back to the broker's timeout
  TUnlimitedCalls(const TUnlimitedCalls&) = delete;
  TUnlimitedCalls& operator=(const TUnlimitedCalls&) = delete;

 private:
  // The broker keeps a thread's timeout with its omni_thread, which plain threads lack.
  omni_thread::ensure_self FSelf;
};

// Only broker exceptions are translated. Others, such as a failed text conversion inside Call,
// pass through unchanged. The result type is that of Call, so calls that return nothing work too.
template <class F>
auto CallRemote(F&& Call) -> decltype(Call()) {
  try {
    return Call();
  } catch (const CORBA::Exception&) {
    RaiseRemoteError();
  }
}

// Assigning the char* from string_dup hands the copy to the sequence, which frees it later. The
// sequence therefore does not depend on List staying alive.
rtm::StringSeq ToSeq(const std::vector<std::string>& List) {
  rtm::StringSeq Seq;
  Seq.length(static_cast<CORBA::ULong>(List.size()));
  for (CORBA::ULong I = 0; I < Seq.length(); ++I) Seq[I] = CORBA::string_dup(List[I].c_str());
  return Seq;
}

// "name=value" entries of parallel sequences; a value without a name is dropped.
std::vector<WideString> ToEntries(const rtm::StringSeq& Names, const rtm::StringSeq& Values) {
  std::vector<WideString> Entries;
  // The shorter sequence sets the count: three names with two values give two entries, and the
  // third name is left out as well.
  const CORBA::ULong Count = std::min(Names.length(), Values.length());
  Entries.reserve(Count);
  for (CORBA::ULong I = 0; I < Count; ++I)
    Entries.push_back(FromRemoteText(Names[I].in()) + u"=" + FromRemoteText(Values[I].in()));
  return Entries;
}

// What a callback servant and the remote call that passed it share. The call's end detaches the
// client under the lock, so a callback the server still runs (after a timeout) finds no client
// instead of a freed one; an exception of the client's code waits here for the calling thread.
struct TCallbackLink {
  std::mutex Lock;
  TTranslationMemoryClient* Client = nullptr;
  std::exception_ptr Error;
  // Set as the call ends, before the end waits for a callback still running: the server's next
  // callback finds the call over even when it gets the lock before the ending thread does.
  std::atomic<bool> Ended{false};

  // Runs the client's code with the lock held, so callbacks of one remote call run one after
  // another, and the end of the call waits for the one in progress. Work must not wait for the
  // calling thread, which may itself be blocked on this lock after a timeout. The result is what
  // the servant answers to the server: false once the call is over or an earlier callback has
  // failed.
  template <class F>
  bool Run(F&& Work) {
    std::lock_guard Guard(Lock);
    if (Ended || !Client || Error) return false;
    try {
      return Work(*Client);
    } catch (...) {
      // The exception must not travel through the broker to the server. It is kept for
      // RethrowCallbackError, and from here on the check above turns further callbacks away, so
      // the first error is the one reported.
      Error = std::current_exception();
      return false;
    }
  }
};

using TLinkRef = std::shared_ptr<TCallbackLink>;
using TEnumerateFunction = bool (TTranslationMemoryClient::*)(const std::vector<WideString>&);

// Passes one row of an enumeration to the member function chosen by the caller. The row is
// converted before the lock is taken, so the lock covers just the client's work. A null function
// accepts the row by answering true.
class TTMEnumerateCallback_impl : public POA_quillory::tm::corba::TMEnumerateCallback {
 public:
  TTMEnumerateCallback_impl(TLinkRef Link, TEnumerateFunction Function) : FLink(std::move(Link)), FFunction(Function) {}
  CORBA::Boolean execute(const rtm::StringSeq& Names, const rtm::StringSeq& Values) override {
    const std::vector<WideString> Entries = ToEntries(Names, Values);
    return FLink->Run([&](TTranslationMemoryClient& Client) { return !FFunction || (Client.*FFunction)(Entries); });
  }

 private:
  TLinkRef FLink;
  TEnumerateFunction FFunction;
};

// Forwards progress to the client, where it is stored for GetProgress. The leading number of both
// methods is not used, since the link already ties the servant to one call.
class TTMProgressCallback_impl : public POA_quillory::tm::corba::TMProgressCallback {
 public:
  explicit TTMProgressCallback_impl(TLinkRef Link) : FLink(std::move(Link)) {}
  CORBA::Boolean execute(CORBA::LongLong, CORBA::Long Position, CORBA::Long Total) override {
    return FLink->Run([&](TTranslationMemoryClient& Client) { return Client.ProgressChanged(Position, Total); });
  }
  void terminated(CORBA::LongLong) override {
    FLink->Run([](TTranslationMemoryClient& Client) {
      Client.ProgressTerminated();
      return true;
    });
  }

 private:
  TLinkRef FLink;
};

// Source and translation share one list of names, so both value lists are paired with the same
// Names. The last argument from the server is ignored.
class TTMTranslateCallback_impl : public POA_quillory::tm::corba::TMTranslateCallback {
 public:
  explicit TTMTranslateCallback_impl(TLinkRef Link) : FLink(std::move(Link)) {}
  CORBA::Boolean execute(const rtm::StringSeq& Names, const rtm::StringSeq& Source, const rtm::StringSeq& Translation,
                         CORBA::Double Score, CORBA::Boolean) override {
    const std::vector<WideString> S = ToEntries(Names, Source);
    const std::vector<WideString> T = ToEntries(Names, Translation);
    return FLink->Run([&](TTranslationMemoryClient& Client) { return Client.RelayMatch(S, T, Score); });
  }

 private:
  TLinkRef FLink;
};

// One callback servant for one remote call: activated on the root POA for the call, deactivated
// (and freed by the POA once no call runs in it) when the call ends.
template <class Interface>
class TCallbackScope {
 public:
  // Builds the link, the servant and its object reference in that order. If a step fails, the
  // exception leaves through Scope's destructor, which detaches the client and deactivates the
  // servant if it had been activated.
  template <class Servant, class... Args>
  static TCallbackScope Make(TTranslationMemoryClient& Client, TOrbState& Orb, Args&&... A) {
    TCallbackScope Scope(Orb);
    {
      std::lock_guard Guard(Scope.FLink->Lock);
      Scope.FLink->Client = &Client;
    }
    // The servant starts with one reference, held here, and gets its own share of the link, so the
    // link outlives this scope if a callback is still running. Activation adds the POA's
    // reference; dropping ours afterwards leaves the POA as owner. S is set to null so that the
    // handler below drops our reference only when activation itself failed.
    auto* S = new Servant(Scope.FLink, std::forward<Args>(A)...);
    try {
      Scope.FId = Orb.RootPOA->activate_object(S);
      Scope.FActive = true;
      S->_remove_ref();
      S = nullptr;
      CORBA::Object_var Object = Orb.RootPOA->id_to_reference(Scope.FId.in());
      Scope.FRef = Interface::_narrow(Object);
    } catch (const CORBA::Exception&) {
      if (S) S->_remove_ref();
      RaiseRemoteError();
    }
    return Scope;
  }
  // Moving takes over the link, the id and the reference. The emptied source has a null FLink, at
  // which its destructor returns at once; otherwise it would end a call that the new scope still
  // serves.
  TCallbackScope(TCallbackScope&& Other) noexcept
      : FOrb(Other.FOrb), FLink(std::move(Other.FLink)), FId(Other.FId._retn()), FActive(Other.FActive),
        FRef(Other.FRef._retn()) {
    Other.FActive = false;
  }
  TCallbackScope& operator=(TCallbackScope&&) = delete;
  ~TCallbackScope() {
    if (!FLink) return;
    // The order matters: first turn new callbacks away, then wait for a running one by taking the
    // lock, then clear the client, and only then deactivate. After the locked block no callback
    // can reach the client, even if deactivation fails.
    FLink->Ended = true;
    {
      std::lock_guard Guard(FLink->Lock);
      FLink->Client = nullptr;
    }
    if (!FActive) return;
    // A destructor may run while another exception is unwinding, so a broker error must not leave
    // it. The client is already detached by then.
    try {
      FOrb->RootPOA->deactivate_object(FId.in());
    } catch (const CORBA::Exception&) {
    }
  }
  // The pointer is borrowed: FRef keeps ownership, so it must not be released by the caller or
  // used after the scope has gone.
  typename Interface::_ptr_type Ref() const { return FRef.in(); }
  // An exception the client's code raised inside a callback, now on the calling thread.
  void RethrowCallbackError() {
    std::exception_ptr Error;
    {
      // The error was written by a callback, possibly on another thread; reading it under the same
      // lock makes that write visible here.
      std::lock_guard Guard(FLink->Lock);
      Error = FLink->Error;
    }
    if (Error) std::rethrow_exception(Error);
  }

 private:
  explicit TCallbackScope(TOrbState& Orb) : FOrb(&Orb), FLink(std::make_shared<TCallbackLink>()) {}
  TOrbState* FOrb;
  TLinkRef FLink;
  PortableServer::ObjectId_var FId;
  bool FActive = false;
  typename Interface::_var_type FRef;
};

// A call that passes a callback: the remote call, then any error the callback kept.
template <class Interface, class Call>
auto WithCallback(TCallbackScope<Interface>& Scope, Call&& Remote) {
  // If the remote call itself fails, its exception leaves here and the error kept by the callback
  // is not raised. The result is held in a variable so that the check can follow the call, which
  // means Remote has to return a value.
  auto Result = CallRemote([&] { return Remote(Scope.Ref()); });
  Scope.RethrowCallbackError();
  return Result;
}

template <class S>
void Wipe(S& Secret) {
  // Filling comes before clear, because after clear the range is empty and there would be nothing
  // left to overwrite. value_type lets the same code serve narrow and wide strings.
  std::fill(Secret.begin(), Secret.end(), typename S::value_type(0));
  Secret.clear();
}

// A plain password as the service takes it, the wide original wiped.
std::string TakePassword(WideString& Plain) {
  std::string Text;
  // Plain is empty afterwards whether the conversion worked or threw, so a stored password serves
  // one attempt. A second one needs the password to be set again.
  try {
    Text = ToRemoteText(Plain);
  } catch (...) {
    Wipe(Plain);
    throw;
  }
  Wipe(Plain);
  return Text;
}

// Raised for operations and record classes that have no remote call here. Being noreturn, it also
// lets functions with a result end in it without a return statement.
[[noreturn]] void NotInCorba(const char* What, int Line) { throw EAssertionFailed(What, "TmCorba", Line); }

}  // namespace

// ---- construction --------------------------------------------------------------------------------

TTranslationMemoryClient::TTranslationMemoryClient(const AnsiString& Language, bool, uint8_t, TQlDatabase& Database)
    : TDatabaseTranslationMemory(Language, true, tmoMultiUser | tmoFuzzy, Database),
      FRemote(std::make_unique<TRemoteObject>()) {
  // Stands outside the try block: when the start itself fails, there is nothing for StopOrbThread
  // to undo.
  StartOrbThread(Database.GetAddress(), Database.GetDatabaseName());
  try {
    TORBThread* Thread = OrbThread();
    if (!Thread || !Thread->HasNamingContext()) throw Exception(res::SNameServiceNotResolved);
    const std::vector<AnsiString>& Names = Thread->GetServantNames();
    if (std::find(Names.begin(), Names.end(), "TranslationMemoryC") == Names.end())
      throw Exception(res::SImplementationNotFound);
    // Borrowed from the ORB thread and used later for the root POA of each callback, so it may be
    // used only until StopOrbThread.
    FOrb = &Thread->State();
    try {
      CORBA::Object_var Object = FOrb->NamingContext->resolve_str("TranslationMemoryC");
      FRemote->Object = rtm::TranslationMemoryC::_narrow(Object);
    } catch (const CORBA::Exception&) {
      throw Exception(res::SImplementationNotFound);
    }
    // _narrow reports an object of another interface by returning nil, not by throwing, so this
    // case needs its own check.
    if (CORBA::is_nil(FRemote->Object)) throw Exception(res::SImplementationNotFound);
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the clean-up is
    // repeated here in the same order: the remote reference first, then the ORB thread.
    FRemote.reset();
    StopOrbThread();
    throw;
  }
}

TTranslationMemoryClient::~TTranslationMemoryClient() {
  // The session ends with the memory; a server that no longer answers cannot stop that.
  try {
    // Has to come first, since logging out still needs the remote reference and the running ORB
    // thread that are given up below.
    Close();
  } catch (const Exception&) {
  }
  Wipe(FLoginPassword);
  Wipe(FUserPassword);
  FRemote.reset();
  StopOrbThread();
}

// ---- lifecycle ----------------------------------------------------------------------------------

void TTranslationMemoryClient::Open() {
  // Without a user the login is tried with an empty name. The password is the one FindUser left in
  // FLoginPassword; taking it empties that member, so FindUser has to run again before another
  // login with a password.
  const std::string Name = FUser ? ToRemoteText(FUser->Name) : std::string();
  std::string Password = TakePassword(FLoginPassword);
  int64_t Session = 0;
  try {
    Session = CallRemote([&] { return FRemote->Object->log_in(Name.c_str(), Password.c_str()); });
  } catch (...) {
    Wipe(Password);
    throw;
  }
  Wipe(Password);
  // Set only after log_in has returned, so a failed login leaves the earlier session value in
  // place.
  FSession = Session;
  if (!IsConnected()) return;
  // The record that FindUser builds carries just a name and a password. Id, rights and active
  // state are copied here from the server's row with exactly the same name; if no row matches,
  // FUser stays as it was.
  std::vector<std::unique_ptr<TTmUserObject>> Users;
  GetUsers(Users);
  for (const auto& User : Users)
    if (FUser && User->Name == FUser->Name) {
      FUser->SetId(User->GetId());
      FUser->Policy = User->Policy;
      FUser->Active = User->Active;
      break;
    }
}

void TTranslationMemoryClient::Close() {
  // Taking the number and setting it to 0 in one step means that a repeated or simultaneous Close
  // finds 0 and does not log the same session out twice.
  const int64_t Session = FSession.exchange(0);
  // Drops the user on every way out, including a log_out that throws and a Close without a
  // session.
  struct TDropUser {
    TTranslationMemoryClient& Self;
    ~TDropUser() { Self.FUser.reset(); }
  } Drop{*this};
  if (Session != 0 && FRemote) CallRemote([&] { FRemote->Object->log_out(Session); });
}

void TTranslationMemoryClient::SetDatabase(const TQlDatabase* Database, bool) {
  if (!Database) return;
  // Copied before the old copy goes: Database may be the connection this memory holds.
  auto Copy = std::make_unique<TQlDatabase>();
  Copy->Assign(*Database);
  // After the swap Copy holds the former connection, which is freed when the function returns. By
  // then FDatabase already points to the new one. If Assign throws, neither member has changed.
  FOwnedDatabase.swap(Copy);
  FDatabase = FOwnedDatabase.get();
  CheckVersion();
}

WideString TTranslationMemoryClient::GetVersionText() const {
  // The String_var takes over the returned string and frees it after the conversion.
  CORBA::String_var Text = CallRemote([&] { return FRemote->Object->get_version(); });
  return FromRemoteText(Text.in());
}

void TTranslationMemoryClient::DoClear(const TTmProgressEvent&) {
  // The limit is lifted for this one call and comes back when the function is left, also by an
  // exception. The progress event is not used, so a caller gets no reports while the memory is
  // cleared.
  TUnlimitedCalls Unlimited;
  CallRemote([&] { FRemote->Object->clear(FSession.load()); });
}

void TTranslationMemoryClient::GetStemmerLanguages(std::vector<AnsiString>& Strings) {
  rtm::StringSeq_var Locales;
  CallRemote([&] { FRemote->Object->get_registered_locales(FSession.load(), Locales.out()); });
  // Entries are added to what Strings already holds, and empty locale names are skipped.
  for (CORBA::ULong I = 0; I < Locales->length(); ++I)
    if (Locales[I].in()[0] != '\0') Strings.emplace_back(Locales[I].in());
}

// ---- records ------------------------------------------------------------------------------------

void TTranslationMemoryClient::GetUsers(std::vector<std::unique_ptr<TTmUserObject>>& List) {
  std::vector<std::unique_ptr<TTmBaseObject>> Collected;
  // CollectUser adds to this local list while the call runs. Scope lives inside the try block, so
  // its destructor has detached the client, and waited for a running callback, before the pointer
  // is cleared and before Collected is destroyed. Moving Scope out of the block would break that
  // order.
  FCollectList = &Collected;
  try {
    auto Scope = TCallbackScope<rtm::TMEnumerateCallback>::Make<TTMEnumerateCallback_impl>(
        *this, *FOrb, &TTranslationMemoryClient::CollectUser);
    WithCallback(Scope, [&](rtm::TMEnumerateCallback_ptr Callback) {
      return FRemote->Object->enum_objects(FSession.load(), "TMUser", Callback);
    });
  } catch (...) {
    FCollectList = nullptr;
    throw;
  }
  FCollectList = nullptr;
  // The static_cast relies on CollectUser putting nothing but TTmUserObject records in the list.
  // Ownership passes from one list to the other, and List keeps what it already contained.
  for (auto& Record : Collected) List.emplace_back(static_cast<TTmUserObject*>(Record.release()));
}

void TTranslationMemoryClient::DoEnumAllObjects(const TQlClass& RecordClass, bool, const TTmRecordEvent& OnRecord) {
  const char* Kind = nullptr;
  TEnumerateFunction Function = nullptr;
  // Classes are compared by the address of their class record, so a class derived from one of
  // these is not accepted and ends in the exception below.
  if (&RecordClass == &TTmDocumentObject::StaticClass()) {
    Kind = "TMDocument";
    Function = &TTranslationMemoryClient::RelayDocument;
  } else if (&RecordClass == &TTmBlockWordObject::StaticClass()) {
    Kind = "TMBlockWord";
    Function = &TTranslationMemoryClient::RelayBlockWord;
  } else if (&RecordClass == &TTmUserObject::StaticClass()) {
    Kind = "TMUser";
    Function = &TTranslationMemoryClient::RelayUser;
  } else if (&RecordClass == &TTmLanguageObject::StaticClass()) {
    Kind = "TMLanguage";
    // Languages go into FLanguages and not to OnRecord; the event is not called for them.
    Function = &TTranslationMemoryClient::CollectLanguage;
  } else {
    const std::string Message = std::string("Case not implemented for object search ") + RecordClass.Name;
    NotInCorba(Message.c_str(), __LINE__);
  }
  // The Relay functions read this member during the call. An event that starts another enumeration
  // on the same memory replaces it for the rows still to come.
  FOnRecord = OnRecord;
  auto Scope = TCallbackScope<rtm::TMEnumerateCallback>::Make<TTMEnumerateCallback_impl>(*this, *FOrb, Function);
  WithCallback(Scope, [&](rtm::TMEnumerateCallback_ptr Callback) {
    return FRemote->Object->enum_objects(FSession.load(), Kind, Callback);
  });
}

void TTranslationMemoryClient::DoEnumObjects(const TQlClass& RecordClass, const AnsiString& KeyFields, bool,
                                             const TTmRecordEvent& OnRecord, const std::vector<TQlVariant>& Values) {
  FOnRecord = OnRecord;
  std::vector<AnsiString> Conditions;
  // Produces "name=value" texts, which are split again below at the first equals sign. A value may
  // therefore contain one itself: "A=b=c" becomes the name "A" and the value "b=c".
  MapConditions(KeyFields, Values, Conditions);
  if (&RecordClass != &TTmBlockWordObject::StaticClass()) {
    const std::string Message = std::string("Case not implemented for get objects ") + RecordClass.Name;
    NotInCorba(Message.c_str(), __LINE__);
  }
  std::vector<std::string> Names, Texts;
  for (const AnsiString& Condition : Conditions) {
    const size_t Eq = Condition.find('=');
    Names.push_back(Condition.substr(0, Eq));
    Texts.push_back(Condition.substr(Eq + 1));
  }
  const rtm::StringSeq NameSeq = ToSeq(Names), ValueSeq = ToSeq(Texts);
  auto Scope = TCallbackScope<rtm::TMEnumerateCallback>::Make<TTMEnumerateCallback_impl>(
      *this, *FOrb, &TTranslationMemoryClient::RelayBlockWord);
  WithCallback(Scope, [&](rtm::TMEnumerateCallback_ptr Callback) {
    return FRemote->Object->get_objects(FSession.load(), "TMBlockWord", NameSeq, ValueSeq, Callback);
  });
}

std::unique_ptr<TTmBaseObject> TTranslationMemoryClient::DoFindObject(const TQlClass& RecordClass,
                                                                      const AnsiString& KeyFields, bool,
                                                                      const std::vector<TQlVariant>& Values) {
  if (Values.empty()) return nullptr;
  // The search by name is done on this side: the full user list is fetched and the first match is
  // moved out of it. Each such lookup therefore costs a complete enumeration.
  if (SameTextAscii(RecordClass.Name, "TTmUserObject") && KeyFields == "NAME") {
    std::vector<std::unique_ptr<TTmUserObject>> Users;
    GetUsers(Users);
    const WideString Key = Values[0].AsWide();
    for (auto& User : Users)
      if (WideSameText(User->Name, Key)) return std::move(User);
    return nullptr;
  }
  if (SameTextAscii(RecordClass.Name, "TTmDocumentObject") && KeyFields == "ID") {
    std::vector<std::unique_ptr<TTmBaseObject>> Documents;
    // Same pattern as in GetUsers: the list is set before the call, and the scope ends inside the
    // try block before the pointer is cleared.
    FCollectList = &Documents;
    try {
      auto Scope = TCallbackScope<rtm::TMEnumerateCallback>::Make<TTMEnumerateCallback_impl>(
          *this, *FOrb, &TTranslationMemoryClient::CollectDocument);
      WithCallback(Scope, [&](rtm::TMEnumerateCallback_ptr Callback) {
        return FRemote->Object->enum_objects(FSession.load(), "TMDocument", Callback);
      });
    } catch (...) {
      FCollectList = nullptr;
      throw;
    }
    FCollectList = nullptr;
    const int64_t Id = Values[0].AsInteger();
    // The cast relies on CollectDocument being the one function that filled this list. Without a
    // matching id, control falls through to the null result, as it does for unsupported classes
    // and key fields.
    for (auto& Document : Documents)
      if (static_cast<TTmDocumentObject&>(*Document).GetId() == Id) return std::move(Document);
  }
  return nullptr;
}

void TTranslationMemoryClient::LoadLanguages() {
  // The map is emptied first, so languages the server no longer lists disappear. If the call
  // fails, the map stays empty or holds the rows received so far. No event is passed, because
  // CollectLanguage stores the rows itself.
  FLanguages.clear();
  DoEnumAllObjects(TTmLanguageObject::StaticClass(), false, nullptr);
}

int TTranslationMemoryClient::GetLanguageId(const AnsiString& Code, bool) {
  // Looks only in the map filled by LoadLanguages and does not ask the server. Before that has
  // run, every code gives -1, the same answer as for an unknown one.
  auto It = FLanguages.find(Utf8ToWide(Code));
  return It == FLanguages.end() ? -1 : It->second->GetId();
}

int TTranslationMemoryClient::FindLanguageByCode(const AnsiString& Code) { return GetLanguageId(Code, false); }

void TTranslationMemoryClient::SetUserPassword(WideStringView Plain) {
  // The previous password is overwritten before it is replaced. The new one waits here until
  // InsertObject or UpdateObject takes it.
  Wipe(FUserPassword);
  FUserPassword = WideString(Plain);
}

std::unique_ptr<TTmUserObject> TTranslationMemoryClient::FindUser(WideStringView UserName, WideStringView Password) {
  // Nothing is looked up or checked here: any name yields a record. Whether name and password are
  // right shows when Open passes them to log_in, which is why the password is also kept in
  // FLoginPassword.
  auto User = CreateTmObject<TTmUserObject>();
  User->Name = WideString(UserName);
  User->SetPassword(Password);
  FLoginPassword = WideString(Password);
  return User;
}

// ---- storing and finding ------------------------------------------------------------------------

bool TTranslationMemoryClient::AddTranslation(WideStringView Native, WideStringView Translation, int, uint8_t Status,
                                              const AnsiString& TranslationLanguage,
                                              const TTmDocumentObject* Document) {
  // The service takes the hotkey apart from the text, so both are split before sending.
  // FindTranslations does the same with its search text, so that stored and searched texts have
  // the same form.
  WideChar NativeHotkey = 0, TranslationHotkey = 0;
  WideString NativeText, TranslationText;
  RemoveHotkey(Native, NativeHotkey, NativeText);
  RemoveHotkey(Translation, TranslationHotkey, TranslationText);
  // The converted strings are named variables because the call receives bare c_str pointers, which
  // must stay valid until it returns. Without a document an empty name is sent.
  const std::string DocumentName = Document ? ToRemoteText(Document->Name) : std::string();
  const std::string N = ToRemoteText(NativeText), NH = ToRemoteHotkey(NativeHotkey);
  const std::string T = ToRemoteText(TranslationText), TH = ToRemoteHotkey(TranslationHotkey);
  CallRemote([&] {
    FRemote->Object->add_translation(FSession.load(), DocumentName.c_str(), FLanguage.c_str(), N.c_str(), NH.c_str(),
                                     TranslationLanguage.c_str(), T.c_str(), TH.c_str(), StatusToRemote(Status));
  });
  // A failure arrives as an exception, so reaching this line means the call went through.
  return true;
}

bool TTranslationMemoryClient::FindTranslations(WideStringView Text, const AnsiString& TargetLanguage,
                                                TTmFuzzyType, double MinMatch, uint8_t MinStatus,
                                                const TTmMatchEvent& OnMatch, bool Bidirectional,
                                                bool StopOnPerfect) {
  // RelayMatch reads this during the call, so it has to be set before the request goes out.
  FOnMatch = OnMatch;
  WideChar Hotkey = 0;
  WideString Plain;
  RemoveHotkey(Text, Hotkey, Plain);
  const std::string T = ToRemoteText(Plain), H = ToRemoteHotkey(Hotkey);
  // MinMatch is a fraction, the service takes whole percent. 1.0 gives kind 0 with minimum 100,
  // 0.75 gives kind 2 with 75. Rounding matters: 0.29 * 100 is slightly below 29 in floating point
  // and would be cut to 28. A value such as 0.999 also rounds to 100 but keeps kind 2.
  const int32_t Kind = MinMatch == 1.0 ? 0 : 2;
  const int32_t Minimum = static_cast<int32_t>(std::lround(MinMatch * 100));
  auto Scope = TCallbackScope<rtm::TMTranslateCallback>::Make<TTMTranslateCallback_impl>(*this, *FOrb);
  return WithCallback(Scope, [&](rtm::TMTranslateCallback_ptr Callback) {
    return FRemote->Object->translate(FSession.load(), T.c_str(), H.c_str(), FLanguage.c_str(), TargetLanguage.c_str(),
                                      Kind, Minimum, StatusToRemote(MinStatus), Callback, Bidirectional, StopOnPerfect);
  });
}

std::unique_ptr<TTmDocumentObject> TTranslationMemoryClient::AddDocument(WideStringView Name,
                                                                         const AnsiString& LanguageCode,
                                                                         WideStringView Description) {
  const std::string N = ToRemoteText(Name), D = ToRemoteText(Description);
  // The _var holders take over the sequences the server returns and free them at the end of the
  // function.
  rtm::StringSeq_var Names, Values;
  CallRemote([&] {
    FRemote->Object->add_document(FSession.load(), N.c_str(), LanguageCode.c_str(), D.c_str(), Names.out(),
                                  Values.out());
  });
  const std::vector<WideString> Entries = ToEntries(Names.in(), Values.in());
  auto Document = CreateTmObject<TTmDocumentObject>();
  // The name is taken from the server's reply and not from the argument. It is the one field this
  // method fills in.
  Document->Name = RemoteValue(Entries, u"NAME_");
  return Document;
}

void TTranslationMemoryClient::AddStopWord(const AnsiString& Language, WideStringView Text, int Ref) {
  const std::string T = ToRemoteText(Text);
  CallRemote([&] {
    FRemote->Object->add_block_word(FSession.load(), Language.c_str(), T.c_str(), static_cast<CORBA::ULong>(Ref));
  });
}

int TTranslationMemoryClient::InsertObject(TTmBaseObject& Record) {
  auto* User = dynamic_cast<TTmUserObject*>(&Record);
  if (!User) {
    const std::string Message = std::string("Add object not implemented for: ") + Record.ClassName();
    NotInCorba(Message.c_str(), __LINE__);
  }
  // The service needs the password in plain form, which the record is not asked for.
  // SetUserPassword must therefore be called before each insert or update.
  if (FUserPassword.empty()) throw TmException(res::SRemoteNeedsPassword);
  const std::string N = ToRemoteText(User->Name), F = ToRemoteText(User->FullName);
  // Taken last, after the other conversions: if one of those throws, no plain copy exists yet and
  // FUserPassword is still set. Once taken, the password is used up even when the remote call
  // fails.
  std::string P = TakePassword(FUserPassword);
  rtm::StringSeq_var Names, Values;
  try {
    CallRemote([&] {
      FRemote->Object->add_user(FSession.load(), N.c_str(), P.c_str(), F.c_str(), User->Active,
                                RightsToRemote(User->Policy), Names.out(), Values.out());
    });
  } catch (...) {
    Wipe(P);
    throw;
  }
  Wipe(P);
  // The id from the server's reply, or -1 if the reply has none. The record itself is not changed.
  return RemoteInt(ToEntries(Names.in(), Values.in()), u"ID_", -1);
}

bool TTranslationMemoryClient::UpdateObject(TTmBaseObject& Record) {
  auto* User = dynamic_cast<TTmUserObject*>(&Record);
  if (!User) {
    const std::string Message = std::string("Update object not implemented for: ") + Record.ClassName();
    NotInCorba(Message.c_str(), __LINE__);
  }
  if (FUserPassword.empty()) throw TmException(res::SRemoteNeedsPassword);
  std::string P = TakePassword(FUserPassword);
  try {
    CallRemote([&] {
      // The user is identified by id; password, active state and rights are sent. Changes to Name
      // or FullName do not reach the server through this call.
      FRemote->Object->update_user(FSession.load(), User->GetId(), P.c_str(), User->Active,
                                   RightsToRemote(User->Policy));
    });
  } catch (...) {
    Wipe(P);
    throw;
  }
  Wipe(P);
  return true;
}

bool TTranslationMemoryClient::DeleteObject(TTmBaseObject& Record, const TTmProgressEvent&) {
  if (auto* Document = dynamic_cast<TTmDocumentObject*>(&Record)) {
    {
      // GetProgress may be called from another thread while this one waits for the server, so the
      // flag of the previous deletion is reset under the lock before the new call starts.
      std::lock_guard Guard(FProgressLock);
      FProgressFinished = false;
    }
    auto Scope = TCallbackScope<rtm::TMProgressCallback>::Make<TTMProgressCallback_impl>(*this, *FOrb);
    // Declared after Scope and therefore destroyed before it, so the normal time limit is back
    // when the callback is taken down.
    TUnlimitedCalls Unlimited;
    const int64_t Result = WithCallback(Scope, [&](rtm::TMProgressCallback_ptr Callback) {
      return FRemote->Object->delete_document(FSession.load(), Document->GetId(), Callback);
    });
    return Result != 0;
  }
  if (auto* Word = dynamic_cast<TTmBlockWordObject*>(&Record)) {
    AnsiString Language;
    // The service wants the language code, the record holds the id, so the map is searched
    // backwards from id to code. If the id is not there, for example because LoadLanguages has not
    // run, the result is false and no call is made.
    for (const auto& [Name, Row] : FLanguages)
      if (Row->GetId() == Word->Language) {
        Language = WideToUtf8(Name);
        break;
      }
    if (Language.empty()) return false;
    const std::string T = ToRemoteText(Word->Data);
    CallRemote([&] { FRemote->Object->delete_block_word(FSession.load(), Language.c_str(), T.c_str()); });
    return true;
  }
  const std::string Message = std::string("Delete object not implemented for: ") + Record.ClassName();
  NotInCorba(Message.c_str(), __LINE__);
}

// Reads position, total and the finished flag under one lock, so the three belong together. The
// result is true once the server has reported the end, not while work is going on.
bool TTranslationMemoryClient::GetProgress(int& Position, int& Total) {
  std::lock_guard Guard(FProgressLock);
  Position = FProgressPosition;
  Total = FProgressTotal;
  return FProgressFinished;
}

// ---- what the service does not offer ------------------------------------------------------------

void TTranslationMemoryClient::ReleaseLocks(int) { NotInCorba("Not implemented in CORBA", __LINE__); }
void TTranslationMemoryClient::GetLockIds(int, std::vector<int>&) { NotInCorba("Not implemented in CORBA", __LINE__); }
int TTranslationMemoryClient::CountLockedSegments(int) { NotInCorba("Not implemented in CORBA", __LINE__); }
int TTranslationMemoryClient::AddSegmentToNode(int, int, int, uint8_t, WideStringView, const AnsiString&) {
  NotInCorba("Not implemented yet in CORBA", __LINE__);
}
void TTranslationMemoryClient::UpdateSegment(int, WideStringView, uint8_t) {
  NotInCorba("Not implemented yet in CORBA", __LINE__);
}
int TTranslationMemoryClient::NewId(const AnsiString&) { NotInCorba("Not implemented in CORBA", __LINE__); }
void TTranslationMemoryClient::AppendObject(TTmBaseObject&) { NotInCorba("Not implemented in CORBA", __LINE__); }
// Inherits the password rule of UpdateObject: without a preceding SetUserPassword it throws.
bool TTranslationMemoryClient::DoUpdateObject(TTmBaseObject& Record) { return UpdateObject(Record); }
// OnProgress is handed on, but DeleteObject does not call it; progress is available through
// GetProgress.
bool TTranslationMemoryClient::DoDeleteObject(TTmBaseObject& Record, bool, const TTmProgressEvent& OnProgress) {
  return DeleteObject(Record, OnProgress);
}
int TTranslationMemoryClient::DoCountObjects(int, const AnsiString&, const std::vector<TQlVariant>&,
                                             const AnsiString&) {
  // Answers 0 without asking the server, so the result does not show that there are no such
  // records.
  return 0;
}
void TTranslationMemoryClient::DoReassignUser(const TTmUserObject&, const TTmUserObject&) {
  NotInCorba("Not implemented in CORBA", __LINE__);
}
void TTranslationMemoryClient::DoDeleteObjects(const TQlClass&, const AnsiString&, const TTmProgressEvent&,
                                               const std::vector<TQlVariant>&) {
  NotInCorba("Not implemented in CORBA", __LINE__);
}
// There is no data set behind a remote memory. Unlike the operations above this returns null and
// does not throw, so callers have to test the result.
TQlDataSet* TTranslationMemoryClient::GetDataSet(const AnsiString&) { return nullptr; }

// ---- the callbacks' work ------------------------------------------------------------------------

bool TTranslationMemoryClient::CollectUser(const std::vector<WideString>& Entries) {
  auto User = CreateTmObject<TTmUserObject>();
  // Fields the row lacks get fixed values: id -1 and rights value 0. Active is set only by the
  // text "true"; a missing or different value means inactive.
  User->SetId(RemoteInt(Entries, u"ID_", -1));
  User->Name = RemoteValue(Entries, u"USERNAME_");
  User->FullName = RemoteValue(Entries, u"FULLNAME_");
  User->SetPassword(RemoteValue(Entries, u"PASSWORD_"));
  User->Active = WideSameText(RemoteValue(Entries, u"ACTIVE_"), u"true");
  User->Policy = RightsFromRemote(RemoteInt(Entries, u"POLICY_", 0));
  // The list belongs to the method that started the enumeration. With no list set, the record is
  // simply dropped.
  if (FCollectList) FCollectList->push_back(std::move(User));
  return true;
}

bool TTranslationMemoryClient::CollectDocument(const std::vector<WideString>& Entries) {
  auto Document = DocumentFromRemote(Entries);
  if (FCollectList) FCollectList->push_back(std::move(Document));
  return true;
}

bool TTranslationMemoryClient::CollectLanguage(const std::vector<WideString>& Entries) {
  auto Language = LanguageFromRemote(Entries);
  const WideString Key = Utf8ToWide(Language->GetName());
  // The key is built with the same conversion that GetLanguageId uses for its search. A second row
  // with the same name replaces the first.
  FLanguages[Key] = std::move(Language);
  return true;
}

bool TTranslationMemoryClient::RelayDocument(const std::vector<WideString>& Entries) {
  const auto Document = DocumentFromRemote(Entries);
  // The record lives only for this callback, so the event must copy what it wants to keep. Its
  // result goes back to the server as the callback's answer; without an event the answer is true.
  return !FOnRecord || FOnRecord(*this, *Document);
}

bool TTranslationMemoryClient::RelayBlockWord(const std::vector<WideString>& Entries) {
  const auto Word = BlockWordFromRemote(Entries);
  return !FOnRecord || FOnRecord(*this, *Word);
}

bool TTranslationMemoryClient::RelayUser(const std::vector<WideString>& Entries) {
  // Fills in just name and active state. An event that needs id, full name or rights does not find
  // them here; CollectUser reads those.
  auto User = CreateTmObject<TTmUserObject>();
  User->Name = RemoteValue(Entries, u"USERNAME_");
  User->Active = WideSameText(RemoteValue(Entries, u"ACTIVE_"), u"true");
  return !FOnRecord || FOnRecord(*this, *User);
}

bool TTranslationMemoryClient::RelayMatch(const std::vector<WideString>& Source,
                                          const std::vector<WideString>& Translation, double Score) {
  const auto S = SegmentFromRemote(Source);
  const auto T = SegmentFromRemote(Translation);
  // The status is set for the translation alone, from its own row.
  T->Status = StatusFromRemote(WideToUtf8(RemoteValue(Translation, u"STATUS_")));
  // Turns percent back into the fraction that FindTranslations accepts: a score of 75 reaches the
  // event as 0.75.
  return !FOnMatch || FOnMatch(*this, *S, *T, Score / 100);
}

bool TTranslationMemoryClient::ProgressChanged(int Position, int Total) {
  std::lock_guard Guard(FProgressLock);
  FProgressPosition = Position;
  FProgressTotal = Total;
  // Always true, so the client does not use the callback's answer to ask for a stop.
  return true;
}

void TTranslationMemoryClient::ProgressTerminated() {
  std::lock_guard Guard(FProgressLock);
  FProgressFinished = true;
}

// ---- the factory ----------------------------------------------------------------------------------

namespace {

IQlTranslationMemory MakeRemoteMemory(const AnsiString& Language, TQlDatabase& Database) {
  return std::make_shared<TTranslationMemoryClient>(Language, true, 0, Database);
}

// Looks just for the service's name in the list and does not resolve the object, so creating the
// memory can still fail after a true result. A start that fails counts as absent and is not
// followed by StopOrbThread; a successful one is paired with it below.
bool RemoteMemoryExists(TQlDatabase& Database) {
  try {
    StartOrbThread(Database.GetAddress(), Database.GetDatabaseName());
  } catch (const Exception&) {
    return false;
  }
  const std::vector<AnsiString> Names = GetServantNames();
  const bool Found = std::find(Names.begin(), Names.end(), "TranslationMemoryC") != Names.end();
  StopOrbThread();
  return Found;
}

}  // namespace

const TRemoteMemoryCalls& RemoteMemoryCalls() {
  // Created on the first call and kept until the program ends, so the returned reference stays
  // valid for callers that hold on to it.
  static const TRemoteMemoryCalls Calls{&MakeRemoteMemory, &RemoteMemoryExists};
  return Calls;
}

void RegisterRemoteTranslationMemory() {
  SetRemoteTranslationMemory(RemoteMemoryCalls().Make, RemoteMemoryCalls().Exists);
}

}  // namespace ql
