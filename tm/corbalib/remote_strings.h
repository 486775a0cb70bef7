// The user-visible texts of the remote translation-memory client.
#pragma once

namespace ql::res {

inline constexpr char16_t SRemoteException[] = u"Remote exception: %s";
inline constexpr char16_t SNoNameService[] = u"Could not get the Name Service";
inline constexpr char16_t SNoServants[] = u"No servants were found on the network";
inline constexpr char16_t SNameServiceNotResolved[] =
    u"Could not resolve the name service, the local ORB is not initialized or the remote ORB is not running";
inline constexpr char16_t SImplementationNotFound[] = u"Translation memory implementation not found";
// A call that the server did not answer: it stopped, hung past the call timeout or is unreachable.
inline constexpr char16_t SRemoteNotAnswering[] =
    u"The remote translation memory did not answer (%s); the server may have stopped or be unreachable";
inline constexpr char16_t SRemoteTextNotSendable[] =
    u"A text holds the character U+%s, which the remote translation memory cannot carry";

inline constexpr char16_t SRemoteNeedsPassword[] =
    u"The remote translation memory needs the user's password to store the user; none was given";

}  // namespace ql::res
