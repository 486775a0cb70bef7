// A database memory's session: what reaches it again (back-end type, language, schema version,
// the logged-in user and the connection's settings), as a binary stream or as the element "tm".
// The user's credential in a session is the password enciphered with the user name, as every
// client writes it; for a password stored as a hash, which cannot give the password back, it is
// that stored form instead, and the session logs in only while the user row still holds it.
#include <algorithm>

#include "core/format.h"
#include "core/str_utils.h"
#include "core/streams.h"
#include "core/xml_tag.h"
#include "tm/database/password_cipher.h"
#include "tm/database/ql_dataset.h"
#include "tm/database/ql_provider.h"
#include "tm/tm_db_memory.h"
#include "tm/tm_strings.h"

namespace ql {

namespace {

constexpr int SessionCredentialLength = 48;

// The text a session enciphers for the logged-in user: the UTF-8 password, or the stored hash.
AnsiString SessionCredential(const TTmUserObject& User) {
  if (User.IsPasswordHashed()) return User.Password;
  WideString Plain = User.GetPassword();
  const AnsiString Text = WideToUtf8(Plain);
  std::fill(Plain.begin(), Plain.end(), u'\0');
  return Text;
}

AnsiString EncipheredCredential(const TTmUserObject& User, bool AsHex) {
  AnsiString Text = SessionCredential(User);
  const AnsiString Result = EncipherString(Text, WideToUtf8(User.Name), SessionCredentialLength, AsHex);
  WipeBytes(Text.data(), Text.size());
  return Result;
}

}  // namespace

// ---- the binary form ---------------------------------------------------------------------------------

void TDatabaseTranslationMemory::SaveSessionToStream(TStream& Stream, bool WithLogin) {
  const bool Login = WithLogin && FUser;
  Stream.WriteByte(static_cast<uint8_t>(FDatabase->GetDatabaseType()));
  WriteStreamAnsi(Stream, FLanguage);
  Stream.WriteInt32(FVersion);
  WriteStreamWide(Stream, Login ? FUser->Name : WideString());
  WriteStreamAnsi(Stream, Login ? EncipheredCredential(*FUser, false) : AnsiString());
  FDatabase->SaveToStream(Stream);
}

void TDatabaseTranslationMemory::LoadSessionFromStream(TStream& Stream) {
  WideString UserName;
  AnsiString Credential;
  std::unique_ptr<TQlDatabase> Connection;
  try {
    const uint8_t Type = Stream.ReadByte();
    if (Type >= DatabaseTable().size()) throw TmException(res::STmSessionTruncated);
    if (!AcceptsDatabaseType(static_cast<TQlDatabaseType>(Type)))
      throw EAssertionFailed("Database type mismatch", __FILE__, __LINE__);
    if (FDatabase->IsConnected())
      throw EAssertionFailed("Cannot restore session while connected", __FILE__, __LINE__);
    const AnsiString Language = ReadStreamAnsi(Stream);
    const int32_t Version = Stream.ReadInt32();
    // Not checked against the store (CheckVersion reads that), but a session from a newer
    // program, or no session at all, ends here rather than as a connection of garbage.
    if (Version < 0 || Version > TmCurrentVersion)
      throw TmException(Format(res::STmSessionVersion, {Version, TmCurrentVersion}));
    UserName = ReadStreamWide(Stream);
    const AnsiString Cipher = ReadStreamAnsi(Stream);
    if (!UserName.empty()) {
      Credential = DecipherString(Cipher, WideToUtf8(UserName), false);
      while (!Credential.empty() && Credential.back() == '\0') Credential.pop_back();
    }
    Connection = std::make_unique<TQlDatabase>();
    Connection->SetDatabaseType(static_cast<TQlDatabaseType>(Type));
    // A connection cut at a line's end would read as a shorter one: the whole form must be there.
    CheckWholeProviderStream(Stream);
    Connection->LoadFromStream(Stream);
    FLanguage = Language;
  } catch (const EReadError&) {
    // A length past the end, or the stream ending inside a field.
    throw TmException(res::STmSessionTruncated);
  }
  // The memory takes the connection only once the whole session was read.
  FDatabase->Assign(*Connection);
  if (!Exists()) {
    ReportError(res::STmDoesNotExist);
    return;
  }
  if (!UserName.empty()) FUser = FindSessionUser(UserName, Credential);
  CheckVersion();
}

// ---- the XML form ------------------------------------------------------------------------------------

void TDatabaseTranslationMemory::SaveSessionToXml(TQlXmlTag& Tag, bool WithLogin) {
  Tag.SetName(u"tm");
  TQlXmlAttributes& A = Tag.Attributes();
  A.WriteInteger(u"version", FVersion, true, 0);
  if (WithLogin && FUser) {
    A.WriteString(u"user", FUser->Name, false, {});
    A.WriteString(u"password", Utf8ToWide(EncipheredCredential(*FUser, true)), false, {});
  }
  A.WriteString(u"language", Utf8ToWide(FLanguage), true, {});
  TQlXmlTag* Database = Tag.AddChild(u"database");
  FDatabase->WriteAttributes(Database->Attributes());
}

void TDatabaseTranslationMemory::LoadSessionFromXml(TQlXmlTag& Tag) {
  TQlXmlTag* Database = Tag.FindChild(u"database");
  if (!Database) {
    ReportError(res::STmDoesNotExist);
    return;
  }
  const TQlDatabaseType Type = DatabaseTypeFromName(WideToUtf8(Database->Attributes().ReadString(u"type")));
  if (!AcceptsDatabaseType(Type)) throw EAssertionFailed("Database type mismatch", __FILE__, __LINE__);
  if (FDatabase->IsConnected()) throw EAssertionFailed("Cannot restore session while connected", __FILE__, __LINE__);
  const TQlXmlAttributes& A = Tag.Attributes();
  const WideString UserName = A.ReadString(u"user");
  AnsiString Credential;
  // Read into a copy of the connection: a value that does not decode leaves the memory as it was.
  TQlDatabase Connection;
  Connection.Assign(*FDatabase);
  try {
    if (!UserName.empty()) {
      Credential = DecipherString(WideToUtf8(A.ReadString(u"password")), WideToUtf8(UserName), true);
      while (!Credential.empty() && Credential.back() == '\0') Credential.pop_back();
    }
    Connection.SetDatabaseType(Type);
    Connection.ReadAttributes(Database->Attributes());
  } catch (const EConvertError&) {
    throw TmException(res::STmSessionTruncated);
  }
  FLanguage = WideToUtf8(A.ReadString(u"language"));
  FDatabase->Disconnect();
  FDatabase->Assign(Connection);
  if (!Exists()) {
    ReportError(res::STmDoesNotExist);
    return;
  }
  if (!UserName.empty()) FUser = FindSessionUser(UserName, Credential);
  CheckVersion();
}

std::unique_ptr<TTmUserObject> TDatabaseTranslationMemory::FindSessionUser(WideStringView UserName,
                                                                           const AnsiString& Credential) {
  // The stored form must still be the one the session was saved with.
  return ReadUser(UserName, [&Credential](TTmUserObject& User) {
    if (Credential.empty()) return false;
    // The session of a password stored as a hash carries that stored form itself.
    if (User.Password == Credential) return true;
    return !User.IsPasswordHashed() && User.CheckPassword(Utf8ToWide(Credential));
  });
}

}  // namespace ql
