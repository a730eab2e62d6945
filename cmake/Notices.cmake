# SPDX-License-Identifier: MIT
# Writes the notices that travel with the Windows program: the program's licence, the assets'
# credits and every licence text they name, one file with Windows line ends.
#   cmake -DSOURCE=<checkout> -DOUTPUT=<file> -P Notices.cmake
file(READ "${SOURCE}/LICENSE" licence)
file(READ "${SOURCE}/assets/CREDITS" credits)
file(GLOB texts LIST_DIRECTORIES false "${SOURCE}/dist/licenses/*")
list(SORT texts)
set(rule "------------------------------------------------------------------------------")
set(out "Velmora 3D Screensaver: licence and credits\n\n${rule}\nThe program\n${rule}\n\n${licence}\n")
string(APPEND out "${rule}\nPictures, fonts and star data\n${rule}\n\n${credits}\n")
foreach(path IN LISTS texts)
  get_filename_component(name "${path}" NAME)
  file(READ "${path}" text)
  string(APPEND out "${rule}\nLicence text: ${name}\n${rule}\n\n${text}\n")
endforeach()
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\n" "\r\n" out "${out}")
# Rewritten only when the text changes, so that configuring again relinks nothing.
file(WRITE "${OUTPUT}.new" "${out}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
