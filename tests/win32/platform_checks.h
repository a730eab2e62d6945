// SPDX-License-Identifier: MIT
// What the Windows platform checks share: the failure count, the current case and small file helpers.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace win32_checks {

extern int gFailures;
extern std::string gCase;  // named in each failure line

void check(bool ok, const std::string& what);
std::optional<std::string> readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes);
std::string asString(std::span<const std::byte> s);
// Temporary files that a profile write left behind in a folder.
int leftoverTemps(const std::string& folder);
// The names in a folder, however long its path.
std::vector<std::string> namesIn(const std::string& folder);
bool holds(const std::vector<std::string>& folders, const std::string& folder);
std::string withSlash(std::string s);

// The families, each in its own file.
void registryChecks();
void pathChecks(const std::string& work);
void profileChecks(const std::string& work);
void unicodeFolderChecks(const std::string& work);
void longPathChecks(const std::string& work);
void passwordChecks();
void activationChecks();
void visibilityChecks();
void noticesChecks();
void assetChecks(const std::string& assets, const std::string& out);
void fontChecks(const std::string& out);
void backgroundWorkChecks();

}  // namespace win32_checks
