// Palm overlay databases: one locale's copies of an application's localizable resources with the
// "ovly" descriptor that ties them to their base, and the stripped base that keeps the rest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ql {

// CRC-16/XMODEM (polynomial 0x1021, not reflected, no final exclusive or).
uint16_t PalmCrc16(std::string_view Data, uint16_t Seed);

// The overlay of Source for Locale (Palm country * 65536 + Palm language), its name suffixed with
// "_" + Suffix. AllCopy, when not null, is the bytes of the "all" copy of the application, which
// passes its base checksum on; false when that copy belongs to another application.
bool BuildPalmOverlay(std::string_view Source, const std::string* AllCopy, uint32_t Locale, std::string_view Suffix,
                      std::string& Overlay);
std::string BuildStrippedBase(std::string_view Source);

// The file forms: false when Source's header cannot be read (nothing is written); a copy in
// the "all" folder beside Source is looked for as above. Files that cannot be read or written
// raise the stream's exception.
bool WritePalmOverlay(const std::filesystem::path& Source, const std::filesystem::path& OverlayFile, uint32_t Locale,
                      std::string_view Suffix);
bool WriteStrippedBase(const std::filesystem::path& Source, const std::filesystem::path& BaseFile);

}  // namespace ql
