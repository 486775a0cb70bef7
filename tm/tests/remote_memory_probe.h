// A remote memory opened where no server listens, for the start-up tests of the programs: the
// client in its module answers for itself, and the files the process has loaded show where the
// module came from.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/exceptions.h"
#include "core/streams.h"
#include "core/xml_file.h"
#include "tm/translation_memories.h"

namespace ql::testremote {

// The first file loaded into the process whose name begins with Prefix; empty when none is.
inline std::filesystem::path LoadedFrom(const std::string& Prefix) {
  std::ifstream Maps("/proc/self/maps");
  std::string Line;
  while (std::getline(Maps, Line)) {
    const size_t Slash = Line.find('/');
    if (Slash == std::string::npos) continue;
    const std::filesystem::path File = Line.substr(Slash);
    if (File.filename().string().starts_with(Prefix)) return File;
  }
  return {};
}

// A loopback port nobody listens on.
inline int ClosedPort() {
  const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Length = sizeof Address;
  int Port = 0;
  if (::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
      ::getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
    Port = ntohs(Address.sin_port);
  ::close(Fd);
  return Port;
}

// Opens the memory an options item names on the back-end "Quillory TM Server" at a loopback port
// nobody listens on: the error it raised, in lower case; "(opened)" when there was none.
inline std::string OpenWithoutServer() {
  const std::string Item = "<item name=\"Server\"><database type=\"TMServer\" name=\"" + std::to_string(ClosedPort()) +
                           "\" address=\"127.0.0.1\"/></item>";
  TQlXmlFile File;
  TMemoryStream Input(Item);
  File.LoadFromStream(Input);
  TTranslationMemory Memory;
  Memory.ReadFromTag(*File.Root());
  try {
    Memory.Open(false);
  } catch (const Exception& E) {
    std::string Said = E.what();
    for (char& C : Said) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Said;
  }
  return "(opened)";
}

}  // namespace ql::testremote
