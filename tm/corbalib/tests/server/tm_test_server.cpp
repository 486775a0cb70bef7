// A server of the remote translation-memory interface over the embedded (SQLite) memory, for the
// client's tests and benchmark. It binds itself as "TranslationMemoryC" at the naming service,
// creates the ready file, and serves until killed. Options:
//   --ns-port P       the naming service on 127.0.0.1:P
//   --db DIR          the memory's folder (made when missing)
//   --ready FILE      created once the object is bound
//   --log FILE        one line per call with what arrived (never a password)
//   --extra-bindings N  N other names bound before the service's
//   --no-bind         serve without binding the service's name
//   --raise-in OP     that operation raises TMRemoteException
//   --hang-in OP      that operation never answers
//   --die-in OP       the process ends inside that operation
//   --slow-in OP MS   that operation waits MS milliseconds before its work (repeatable)
//   --bad-utf8        texts it sends carry bytes that are not UTF-8
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <omniORB4/CORBA.h>
#include <omniORB4/Naming.hh>

#include "core/str_utils.h"
#include "tm/corbalib/remote_mapping.h"
#include "tm/corbalib/translation_memory.hh"
#include "tm/database/ql_database.h"
#include "tm/tm_backend_memories.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_locks.h"
#include "tm/tm_schema.h"
#include "tm/tm_shared.h"
#include "tm/tm_stemmers.h"

namespace rtm = quillory::tm::corba;
using namespace ql;

namespace {

// Filled by main before the broker starts and only read afterwards, so the threads serving calls
// use it without a lock. An operation name left empty matches no call.
struct TOptions {
  std::string NsPort, Db, Ready, Log, RaiseIn, HangIn, DieIn;
  std::map<std::string, int> SlowMs;
  int ExtraBindings = 0;
  bool NoBind = false, BadUtf8 = false;
};

TOptions Opt;

// Each element gets its own string_dup copy because the sequence takes ownership of a plain char
// pointer assigned to it and frees it later. The copy is made from c_str, so an item ends at its
// first NUL.
rtm::StringSeq Seq(std::initializer_list<std::string> List) {
  rtm::StringSeq S;
  S.length(static_cast<CORBA::ULong>(List.size()));
  CORBA::ULong I = 0;
  for (const std::string& Item : List) S[I++] = CORBA::string_dup(Item.c_str());
  return S;
}

std::string Utf8(WideStringView Text) { return WideToUtf8(Text); }
WideString Wide(const char* Text) { return Utf8ToWide(Text); }
std::string Bool(bool Value) { return Value ? "true" : "false"; }

// Most operations follow one pattern: Enter logs the call and plays a requested failure, FLock is
// taken, Check tests the session, and Guarded runs the work on the memory. Enter comes before the
// lock so that a hanging or slow operation does not hold up the others. Operations that call back
// into the client first collect their rows under the lock and release it before the first
// callback, since the mutex is not recursive and a client may call the server again from inside
// its callback.
class TServer : public POA_quillory::tm::corba::TranslationMemoryC {
 public:
  explicit TServer(std::shared_ptr<TDatabaseTranslationMemory> Memory) : FMemory(std::move(Memory)) {}

  // Only the user name goes to Enter, which keeps the password out of the log. A failed lookup
  // raises before a session is made.
  CORBA::LongLong log_in(const char* UserName, const char* Password) override {
    Enter("log_in", std::string("user=") + UserName);
    std::lock_guard Guard(FLock);
    auto User = FMemory->FindUser(Wide(UserName), Wide(Password));
    if (!User) Raise("Unknown user or wrong password");
    // Zero doubles as "not drawn yet", so it is never handed out, and a number already in use is
    // drawn again. The generator is shared between calls and is used here under FLock.
    int64_t Session = 0;
    while (Session == 0 || FSessions.count(Session)) Session = static_cast<int64_t>(FRandom());
    FSessions[Session] = User->GetId();
    return Session;
  }
  // Ends this one session; others of the same user stay valid, as each login has its own entry.
  void log_out(CORBA::LongLong Session) override {
    Enter("log_out", "");
    std::lock_guard Guard(FLock);
    Check(Session);
    FSessions.erase(Session);
  }
  void clear(CORBA::LongLong Session) override {
    Enter("clear", "");
    std::lock_guard Guard(FLock);
    Check(Session);
    Guarded([&] { FMemory->Clear(nullptr); });
  }
  // Takes no session, so it can be asked before logging in. The ORB frees the returned string
  // after sending it, hence the string_dup copy.
  char* get_version() override {
    Enter("get_version", "");
    std::string Text = "Test server " + Utf8(FMemory->GetVersionText());
    if (Opt.BadUtf8) Text += " \xC3\x28 \xED\xA0\x80 \xF8\x88\x80\x80\x80 \xE2\x82";
    return CORBA::string_dup(Text.c_str());
  }
  void get_registered_locales(CORBA::LongLong Session, rtm::StringSeq_out Locales) override {
    Enter("get_registered_locales", "");
    std::lock_guard Guard(FLock);
    Check(Session);
    std::vector<AnsiString> List;
    FMemory->GetStemmerLanguages(List);
    // The servant allocates an out sequence and the ORB releases it after the reply. It is one
    // longer than the list to make room for the empty entry at the end.
    Locales = new rtm::StringSeq;
    Locales->length(static_cast<CORBA::ULong>(List.size() + 1));
    for (CORBA::ULong I = 0; I < List.size(); ++I) (*Locales)[I] = CORBA::string_dup(List[I].c_str());
    (*Locales)[static_cast<CORBA::ULong>(List.size())] = CORBA::string_dup("");  // skipped by clients
  }
  // Returns false as soon as the client's callback refuses a row, and true when all were
  // delivered, also when there were none.
  CORBA::Boolean enum_objects(CORBA::LongLong Session, const char* Kind,
                              rtm::TMEnumerateCallback_ptr Callback) override {
    Enter("enum_objects", Kind);
    std::vector<std::pair<rtm::StringSeq, rtm::StringSeq>> Rows;
    {
      std::lock_guard Guard(FLock);
      Check(Session);
      Rows = RowsOf(Kind);
    }
    for (auto& [Names, Values] : Rows)
      if (!Callback->execute(Names, Values)) return false;
    return true;
  }
  // Names and Values are parallel lists of conditions; surplus entries of the longer one are
  // ignored. The rows of the whole kind are read first and filtered here, by exact comparison of
  // the strings.
  CORBA::Boolean get_objects(CORBA::LongLong Session, const char* Kind, const rtm::StringSeq& Names,
                             const rtm::StringSeq& Values, rtm::TMEnumerateCallback_ptr Callback) override {
    std::string Conditions;
    for (CORBA::ULong I = 0; I < Names.length() && I < Values.length(); ++I)
      Conditions += std::string(Names[I].in()) + "=" + Values[I].in() + ";";
    Enter("get_objects", std::string(Kind) + " " + Conditions);
    std::vector<std::pair<rtm::StringSeq, rtm::StringSeq>> Rows;
    {
      std::lock_guard Guard(FLock);
      Check(Session);
      Rows = RowsOf(Kind);
    }
    for (auto& [RowNames, RowValues] : Rows) {
      // A row drops out when a field named by a condition holds another value, so several
      // conditions must all hold. A condition on a field the row does not carry excludes nothing.
      bool Match = true;
      for (CORBA::ULong C = 0; C < Names.length() && C < Values.length(); ++C)
        for (CORBA::ULong F = 0; F < RowNames.length(); ++F)
          if (std::strcmp(RowNames[F].in(), Names[C].in()) == 0 && std::strcmp(RowValues[F].in(), Values[C].in()) != 0)
            Match = false;
      if (Match && !Callback->execute(RowNames, RowValues)) return false;
    }
    return true;
  }
  void add_block_word(CORBA::LongLong Session, const char* Language, const char* Text, CORBA::ULong Count) override {
    Enter("add_block_word", std::string(Language) + " " + Text + " " + std::to_string(Count));
    std::lock_guard Guard(FLock);
    Check(Session);
    Guarded([&] { FMemory->AddStopWord(Language, Wide(Text), static_cast<int>(Count)); });
  }
  void delete_block_word(CORBA::LongLong Session, const char* Language, const char* Text) override {
    Enter("delete_block_word", std::string(Language) + " " + Text);
    std::lock_guard Guard(FLock);
    Check(Session);
    Guarded([&] {
      const int LanguageId = FMemory->GetLanguageId(Language, false);
      // Matching words are cloned during the enumeration and deleted after it, so the table is not
      // changed while it is being walked and no reference to an enumerated object is needed once
      // its callback has returned.
      std::vector<std::unique_ptr<TTmBaseObject>> Found;
      FMemory->EnumAllObjects(TTmBlockWordObject::StaticClass(), false, [&](TTmTranslationMemory&, TTmBaseObject& R) {
        auto& Word = static_cast<TTmBlockWordObject&>(R);
        if (Word.Language == LanguageId && Word.Data == Wide(Text)) Found.push_back(CloneTmObject(R));
        return true;
      });
      for (auto& Word : Found) FMemory->DeleteObject(*Word, nullptr);
    });
  }
  void add_document(CORBA::LongLong Session, const char* Name, const char* Language, const char* Description,
                    rtm::StringSeq_out Names, rtm::StringSeq_out Values) override {
    Enter("add_document", std::string(Name) + " " + Language);
    std::lock_guard Guard(FLock);
    Check(Session);
    std::unique_ptr<TTmDocumentObject> Document;
    Guarded([&] { Document = FMemory->AddDocument(Wide(Name), Language, Wide(Description)); });
    // Covers the case where AddDocument returns nothing without throwing; the code below
    // dereferences the document.
    if (!Document) Raise("The document could not be added");
    Names = new rtm::StringSeq(Seq({"ID_", "NAME_"}));
    Values = new rtm::StringSeq(Seq({std::to_string(Document->GetId()), Utf8(Document->Name)}));
  }
  // The session is checked first, then progress is reported as 1 of 4 up to 4 of 4 with the lock
  // released, and only then is the document deleted. A client that refuses any of the reports gets
  // 0 and the document stays. The result is 1 only if a document with that id was found and
  // deleted; terminated is sent in both cases.
  CORBA::LongLong delete_document(CORBA::LongLong Session, CORBA::Long DocumentId,
                                  rtm::TMProgressCallback_ptr Progress) override {
    Enter("delete_document", std::to_string(DocumentId));
    {
      std::lock_guard Guard(FLock);
      Check(Session);
    }
    constexpr int Steps = 4;
    for (int I = 1; I <= Steps; ++I)
      if (!Progress->execute(0, I, Steps)) return 0;
    bool Deleted = false;
    {
      std::lock_guard Guard(FLock);
      Guarded([&] {
        auto Document = FMemory->FindObject(TTmDocumentObject::StaticClass(), "ID", false, {TQlVariant(DocumentId)});
        if (Document) Deleted = FMemory->DeleteObject(*Document, nullptr);
      });
    }
    Progress->terminated(0);
    return Deleted ? 1 : 0;
  }
  void add_translation(CORBA::LongLong Session, const char* DocumentName, const char* SourceLanguage,
                       const char* Native, const char* NativeHotkey, const char* TargetLanguage,
                       const char* Translation, const char* TranslationHotkey, CORBA::Long Status) override {
    Enter("add_translation", std::string(DocumentName) + " " + SourceLanguage + ">" + TargetLanguage + " native=[" +
                                 Native + "] hotkey=[" + NativeHotkey + "] translation=[" + Translation +
                                 "] hotkey=[" + TranslationHotkey + "] status=" + std::to_string(Status));
    std::lock_guard Guard(FLock);
    Check(Session);
    Guarded([&] {
      // AddTranslation is told only the target language; the source language is set on the shared
      // memory beforehand. Both calls must stay under the same hold of FLock, or another call
      // could change the language in between.
      FMemory->SetLanguage(SourceLanguage);
      auto Document = FMemory->FindObject(TTmDocumentObject::StaticClass(), "NAME", true,
                                          {TQlVariant(Wide(DocumentName))});
      // The cast of a null pointer is null, so a document name that is not found passes a null Doc
      // on to AddTranslation instead of failing here.
      const auto* Doc = dynamic_cast<const TTmDocumentObject*>(Document.get());
      if (!FMemory->AddTranslation(WithHotkey(Native, NativeHotkey), WithHotkey(Translation, TranslationHotkey), -1,
                                   StatusFromRemote(std::to_string(Status)), TargetLanguage, Doc))
        Raise("The pair was not stored");
    });
  }
  void add_translations(CORBA::LongLong, const char*, const char*, const char*, const char*, const rtm::StringSeq&,
                        const rtm::StringSeq&, const rtm::StringSeq&, CORBA::Long) override {
    Raise("add_translations is not served here");
  }
  void delete_segment(CORBA::LongLong, CORBA::Long) override { Raise("delete_segment is not served here"); }
  void delete_segment_in_doc(CORBA::LongLong, CORBA::Long, CORBA::Long) override {
    Raise("delete_segment_in_doc is not served here");
  }
  // The search runs under the lock and only fills Rows; the matches are sent after it is released.
  // The result tells whether the search found something, not whether the client took every match.
  CORBA::Boolean translate(CORBA::LongLong Session, const char* Text, const char* Hotkey, const char* SourceLanguage,
                           const char* TargetLanguage, CORBA::Long MatchKind, CORBA::Long Minimum,
                           CORBA::Long MinimumStatus, rtm::TMTranslateCallback_ptr Callback,
                           CORBA::Boolean Bidirectional, CORBA::Boolean StopOnPerfect) override {
    Enter("translate", std::string("text=[") + Text + "] hotkey=[" + Hotkey + "] " + SourceLanguage + ">" +
                           TargetLanguage + " kind=" + std::to_string(MatchKind) + " min=" + std::to_string(Minimum) +
                           " status=" + std::to_string(MinimumStatus));
    struct TRow {
      rtm::StringSeq Source, Translation;
      double Score;
    };
    std::vector<TRow> Rows;
    bool Found = false;
    {
      std::lock_guard Guard(FLock);
      Check(Session);
      Guarded([&] {
        FMemory->SetLanguage(SourceLanguage);
        // Kind 0 demands a full score of 1.0 whatever Minimum says; for other kinds the percentage
        // becomes a fraction, so 75 searches from 0.75. Scores go back as percentages: 0.85 is
        // sent as 85. The language set just above is the source language of this search.
        Found = FMemory->FindTranslations(
            WithHotkey(Text, Hotkey), TargetLanguage, fmtPercentage, MatchKind == 0 ? 1.0 : Minimum / 100.0,
            StatusFromRemote(std::to_string(MinimumStatus)),
            [&](TTmTranslationMemory&, const TTmSegmentObject& S, const TTmSegmentObject& T, double Score) {
              Rows.push_back({SegmentValues(S, false), SegmentValues(T, true), Score * 100});
              return true;
            },
            Bidirectional, StopOnPerfect);
      });
    }
    // One list of names serves both segments of a match, so its order must be the order in which
    // SegmentValues returns the values.
    const rtm::StringSeq Names = Seq({"ID_", "DATA_", "DATAL_", "HOTKEY_", "STATUS_"});
    // The log says when no callback is left to send, also when the client refused one.
    struct TCallbacksEnded {
      TServer& Server;
      // Being a destructor, it also runs when a callback throws, for instance because the client
      // has gone away.
      ~TCallbacksEnded() { Server.Note("callbacks ended"); }
    } Ended{*this};
    for (TRow& Row : Rows)
      if (!Callback->execute(Names, Row.Source, Row.Translation, Row.Score, false)) break;
    return Found;
  }
  // The client gets back only the id of the new record. RightsFromRemote adds the rights that the
  // service does not transmit, so the stored policy holds more bits than Rights names.
  void add_user(CORBA::LongLong Session, const char* UserName, const char* Password, const char* FullName,
                CORBA::Boolean Active, CORBA::Long Rights, rtm::StringSeq_out Names,
                rtm::StringSeq_out Values) override {
    Enter("add_user", std::string(UserName) + " rights=" + std::to_string(Rights));
    std::lock_guard Guard(FLock);
    Check(Session);
    int Id = -1;
    Guarded([&] {
      auto User = CreateTmObject<TTmUserObject>();
      User->Name = Wide(UserName);
      User->FullName = Wide(FullName);
      User->SetPassword(Wide(Password));
      User->Active = Active;
      User->Policy = RightsFromRemote(Rights);
      Id = FMemory->InsertObject(*User);
    });
    Names = new rtm::StringSeq(Seq({"ID_"}));
    Values = new rtm::StringSeq(Seq({std::to_string(Id)}));
  }
  // Password, active flag and rights are overwritten on every call, whatever they were before; the
  // name and full name stay as found.
  void update_user(CORBA::LongLong Session, CORBA::Long UserId, const char* Password, CORBA::Boolean Active,
                   CORBA::Long Rights) override {
    Enter("update_user", std::to_string(UserId) + " rights=" + std::to_string(Rights));
    std::lock_guard Guard(FLock);
    Check(Session);
    Guarded([&] {
      auto Found = FMemory->FindObject(TTmUserObject::StaticClass(), "ID", false, {TQlVariant(UserId)});
      auto* User = dynamic_cast<TTmUserObject*>(Found.get());
      if (!User) Raise("No user " + std::to_string(UserId));
      User->SetPassword(Wide(Password));
      User->Active = Active;
      User->Policy = RightsFromRemote(Rights);
      FMemory->UpdateObject(*User);
    });
  }

 private:
  [[noreturn]] static void Raise(const std::string& Message) { throw rtm::TMRemoteException(Message.c_str()); }

  // The log has its own mutex, so lines of concurrent calls do not mix and logging does not wait
  // for work on the memory. The file is opened, appended to and closed for each line, so a line is
  // already written out when the process ends or is killed right after.
  void Note(const std::string& Line) {
    if (Opt.Log.empty()) return;
    std::lock_guard Guard(FLogLock);
    std::ofstream(Opt.Log, std::ios::app) << Line << "\n";
  }
  // Logs the call and plays the failure it was asked to.
  void Enter(const char* Operation, const std::string& Arguments) {
    // Logged before any failure is played, so the log also shows calls that die, hang or raise.
    Note(std::string(Operation) + " " + Arguments);
    // _exit ends the process at once, without destructors or a reply, so the client sees the
    // connection break in the middle of its call.
    if (Opt.DieIn == Operation) _exit(3);
    if (Opt.HangIn == Operation)
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    // The wait comes before the raise below, so an operation named in both options answers late
    // and with an exception.
    if (auto Slow = Opt.SlowMs.find(Operation); Slow != Opt.SlowMs.end())
      std::this_thread::sleep_for(std::chrono::milliseconds(Slow->second));
    if (Opt.RaiseIn == Operation) Raise(std::string("The server refused ") + Operation);
  }
  // The caller must hold FLock, which guards FSessions. Session 0 always fails, as log_in never
  // hands it out.
  void Check(CORBA::LongLong Session) {
    if (!FSessions.count(Session)) Raise("Not logged in");
  }
  // Turns the memory's own exceptions into the TMRemoteException that the interface declares,
  // keeping their message. Other types pass through unchanged, among them the TMRemoteException
  // that Raise throws from inside Work, so its text is not wrapped twice.
  template <class F>
  void Guarded(F&& Work) {
    try {
      Work();
    } catch (const Exception& E) {
      Raise(WideToUtf8(E.Message()));
    }
  }
  // Puts the hotkey, which travels as a separate string, back into the text in the form the memory
  // takes. Only the first character of Hotkey counts, and an empty one becomes 0, meaning none.
  static WideString WithHotkey(const char* Text, const char* Hotkey) {
    const WideString H = Wide(Hotkey);
    WideString Result;
    InsertHotkey(Wide(Text), H.empty() ? 0 : H[0], Result);
    return Result;
  }
  // The status is sent for translations only, counted from 1: a local 2 goes out as "3". A source
  // segment has an empty string in that place, which keeps the number of values equal to the
  // number of names.
  static rtm::StringSeq SegmentValues(const TTmSegmentObject& S, bool Translation) {
    std::string Data = Utf8(S.Data);
    if (Opt.BadUtf8) Data += "\xC0\xAF";
    const std::string Hotkey = S.Hotkey ? Utf8(WideString(1, S.Hotkey)) : std::string();
    return Seq({std::to_string(S.GetId()), Data, Utf8(S.LongData), Hotkey,
                Translation ? std::to_string(StatusToRemote(S.Status)) : std::string()});
  }
  // Gives each record as a list of names and a parallel list of values. The caller must hold
  // FLock. The rows own copies of their strings, so they stay usable after the lock is released.
  // Kind is compared exactly, and an unknown one raises.
  std::vector<std::pair<rtm::StringSeq, rtm::StringSeq>> RowsOf(const char* Kind) {
    std::vector<std::pair<rtm::StringSeq, rtm::StringSeq>> Rows;
    // Runs Make on every object of Class and keeps the pair it returns. The static_cast in each
    // Make relies on Class being that same type, so the two must be changed together.
    auto Collect = [&](const TQlClass& Class, auto Make) {
      Guarded([&] {
        FMemory->EnumAllObjects(Class, false, [&](TTmTranslationMemory&, TTmBaseObject& R) {
          Rows.push_back(Make(R));
          return true;
        });
      });
    };
    const std::string K = Kind;
    if (K == "TMUser") {
      std::vector<std::unique_ptr<TTmUserObject>> Users;
      Guarded([&] { FMemory->GetUsers(Users); });
      // Passwords are kept hashed here and never sent.
      for (auto& U : Users)
        Rows.emplace_back(Seq({"ID_", "USERNAME_", "FULLNAME_", "PASSWORD_", "ACTIVE_", "POLICY_"}),
                          Seq({std::to_string(U->GetId()), Utf8(U->Name), Utf8(U->FullName), "", Bool(U->Active),
                               std::to_string(RightsToRemote(U->Policy))}));
    } else if (K == "TMDocument") {
      Collect(TTmDocumentObject::StaticClass(), [](TTmBaseObject& R) {
        auto& D = static_cast<TTmDocumentObject&>(R);
        std::string Description = Utf8(D.Description);
        if (Opt.BadUtf8) Description += "\xFF";
        return std::make_pair(Seq({"ID_", "NAME_", "DESCRIPTION_"}),
                              Seq({std::to_string(D.GetId()), Utf8(D.Name), Description}));
      });
    } else if (K == "TMBlockWord") {
      Collect(TTmBlockWordObject::StaticClass(), [](TTmBaseObject& R) {
        auto& W = static_cast<TTmBlockWordObject&>(R);
        return std::make_pair(Seq({"LANGUAGEID_", "DATA_", "COUNT_"}),
                              Seq({std::to_string(W.Language), Utf8(W.Data), std::to_string(W.Count)}));
      });
    } else if (K == "TMLanguage") {
      Collect(TTmLanguageObject::StaticClass(), [](TTmBaseObject& R) {
        auto& L = static_cast<TTmLanguageObject&>(R);
        return std::make_pair(Seq({"ID_", "LANGUAGE_"}), Seq({std::to_string(L.GetId()), L.GetName()}));
      });
    } else {
      Raise("Unknown record kind " + K);
    }
    return Rows;
  }

  std::shared_ptr<TDatabaseTranslationMemory> FMemory;
  // FLock guards the memory, the sessions and the random generator; FLogLock guards only the log
  // file. Note is called while FLock is not held, so the two are never nested.
  std::mutex FLock, FLogLock;
  // Session number to user id. Check looks only at whether the number is present.
  std::map<int64_t, int> FSessions;
  std::mt19937_64 FRandom{std::random_device{}()};
};

}  // namespace

// The order matters: options, then the memory and its login, then the broker, the servant, the
// names and last the ready file. It returns 2 when the port or folder is missing and 4 when the
// default user cannot log in.
int main(int argc, char** argv) {
  for (int I = 1; I < argc; ++I) {
    const std::string A = argv[I];
    // Advances I, so the value is not read as an option in the next round; at the end of the line
    // it gives an empty string. Arguments that match no option are skipped.
    auto Next = [&]() -> std::string { return I + 1 < argc ? argv[++I] : std::string(); };
    if (A == "--ns-port") Opt.NsPort = Next();
    else if (A == "--db") Opt.Db = Next();
    else if (A == "--ready") Opt.Ready = Next();
    else if (A == "--log") Opt.Log = Next();
    else if (A == "--extra-bindings") Opt.ExtraBindings = std::stoi(Next());
    else if (A == "--no-bind") Opt.NoBind = true;
    else if (A == "--raise-in") Opt.RaiseIn = Next();
    else if (A == "--hang-in") Opt.HangIn = Next();
    else if (A == "--die-in") Opt.DieIn = Next();
    else if (A == "--slow-in") {
      // Two statements fix the order of the two Next calls. Within a single assignment the right
      // side would be evaluated first, and the milliseconds would be taken for the operation name.
      const std::string Operation = Next();
      Opt.SlowMs[Operation] = std::stoi(Next());
    }
    else if (A == "--bad-utf8") Opt.BadUtf8 = true;
  }
  if (Opt.NsPort.empty() || Opt.Db.empty()) {
    std::fprintf(stderr, "usage: %s --ns-port PORT --db FOLDER [options]\n", argv[0]);
    return 2;
  }
  RegisterSnowballStemmers();
  // The lock files live below the memory's own folder, so servers on different folders do not
  // share them.
  SetTmLockFolder((std::filesystem::path(Opt.Db) / "locks").string());
  TQlDatabase Db;
  Db.CreateConnection(dtDbisam, {}, Utf8ToWide(Opt.Db), {}, {}, {}, {}, false);
  auto Memory = StartTranslationMemory<TDBISAMTranslationMemory>("en", true, tmoFuzzy, Db);
  if (!Memory->Login(TmDefaultUserName, TmDefaultUserPassword)) return 4;

  // The InitRef option is what lets resolve_initial_references find the naming service further
  // down. The endpoint names the loopback address with an empty port, so the system picks a free
  // one.
  std::vector<std::string> Args = {
      "server", "-ORBInitRef", "NameService=corbaloc::1.2@127.0.0.1:" + Opt.NsPort + "/NameService",
      "-ORBendPoint", "giop:tcp:127.0.0.1:"};
  std::vector<char*> Argv;
  // The pointers refer to the strings in Args, which must neither change nor go away while
  // ORB_init reads them.
  for (std::string& S : Args) Argv.push_back(S.data());
  int Argc = static_cast<int>(Argv.size());
  CORBA::ORB_var Orb = CORBA::ORB_init(Argc, Argv.data());
  CORBA::Object_var PoaObject = Orb->resolve_initial_references("RootPOA");
  PortableServer::POA_var Poa = PortableServer::POA::_narrow(PoaObject);
  auto* Servant = new TServer(Memory);
  PortableServer::ObjectId_var Id = Poa->activate_object(Servant);
  CORBA::Object_var Reference = Poa->id_to_reference(Id.in());
  // A POA manager starts out holding requests, so without this call clients would wait for an
  // answer. It is activated before a name is bound, so whoever finds the name can call at once.
  Poa->the_POAManager()->activate();

  CORBA::Object_var NsObject = Orb->resolve_initial_references("NameService");
  CosNaming::NamingContextExt_var Root = CosNaming::NamingContextExt::_narrow(NsObject);
  // The names run Other00, Other01 and so on, and all refer to the same object as the service's
  // own name.
  for (int I = 0; I < Opt.ExtraBindings; ++I) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "Other%02d", I);
    CosNaming::Name_var Bound = Root->to_name(Name);
    Root->rebind(Bound.in(), Reference);
  }
  if (!Opt.NoBind) {
    CosNaming::Name_var Bound = Root->to_name("TranslationMemoryC");
    // rebind replaces a binding that already exists under the name, where bind would raise an
    // exception.
    Root->rebind(Bound.in(), Reference);
  }
  // Written last, so a process waiting for the file finds the object active and its names bound.
  // It is also written with --no-bind, where it says only that the server is up.
  if (!Opt.Ready.empty()) std::ofstream(Opt.Ready) << "ready\n";
  Orb->run();
  return 0;
}
