// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace velmora {

// The C library's local time for a UTC second, in the zone the system is set to (TZ decides
// it where there is one); a zeroed time when the library cannot convert it.
std::tm localTimeOf(std::int64_t epochSeconds);

// A text strftime made in the current locale, as a HUD text (Windows-1252); nullopt when that
// code page cannot hold it.
std::optional<std::string> localeTextToHud(const std::string& text);

// Whether the locale's clock counts 12 hours (its time of day carries AM/PM).
bool localeCountsTwelveHours();

}  // namespace velmora
