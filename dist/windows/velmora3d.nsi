; SPDX-License-Identifier: MIT
; Installer of the Windows screen saver, built by scripts/build-windows with makensis:
;   makensis -DVERSION=1.0.0 -DSCR=Velmora3D.scr -DICON=velmora3d.ico -DOUTFILE=Velmora3D-Setup.exe velmora3d.nsi
; Puts Velmora3D.scr into the system folder, where the display settings list screen savers,
; and registers an uninstaller. Command line (besides /S for silent):
;   Velmora3D-Setup.exe [/S] [/CURRENT]    /CURRENT makes it the current screen saver when silent
;   Uninstall.exe [/S] [/REMOVESETTINGS]   also deletes the user's settings file
; The installer is a 64-bit program: $SYSDIR is the real 64-bit system folder and the registry
; is its 64-bit view, with no WOW64 redirection of either.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "Velmora 3D Screensaver"
!define PUBLISHER "Velmora"
!define SCR_NAME "Velmora3D.scr"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora3D"
!define SETTINGS_KEY "SOFTWARE\velmora\Zuruzod"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Velmora 3D"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "See the program's credits"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "!${PRODUCT}" SecProgram
  SectionIn RO
  SetOutPath "$SYSDIR"
  File "${SCR}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\${SCR_NAME},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Kilobytes of the program and the uninstaller.
  SectionGetSize ${SecProgram} $0
  ${GetSize} "$INSTDIR" "/M=Uninstall.exe /S=0K /G=0" $1 $2 $3
  IntOp $0 $0 + $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Make it the current screen saver" SecCurrent
  WriteRegStr HKCU "Control Panel\Desktop" "SCRNSAVE.EXE" "$SYSDIR\${SCR_NAME}"
  WriteRegStr HKCU "Control Panel\Desktop" "ScreenSaveActive" "1"
  ; SPI_SETSCREENSAVEACTIVE with SPIF_SENDCHANGE, so that the desktop takes it up now.
  System::Call 'user32::SystemParametersInfoW(i 17, i 1, p 0, i 2)'
SectionEnd

Function .onInit
  ; Offered on the components page; a silent install changes the user's screen saver only
  ; when asked with /CURRENT.
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/CURRENT" $1
    ${If} ${Errors}
      !insertmacro UnselectSection ${SecCurrent}
    ${EndIf}
  ${EndIf}
FunctionEnd

; Runs first, while the settings keys that name the file still exist.
Section /o "un.Also delete my settings" UnSecSettings
  SetShellVarContext current
  ; Only a file of the settings file's own name: the registry value is outside input and
  ; must not make the uninstaller delete anything else.
  ReadRegStr $0 HKCU "${SETTINGS_KEY}" "INIFile"
  Call un.DeleteSettingsFile
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "INIFile"
  Call un.DeleteSettingsFile
  ; The program's own defaults: its folder when it could write there, else the user's.
  Delete "$SYSDIR\Zuruzod.ini"
  Delete "$APPDATA\velmora\Zuruzod.ini"
  RMDir "$APPDATA\velmora"
SectionEnd

Section "-un.Program"
  Delete /REBOOTOK "$SYSDIR\${SCR_NAME}"
  ; No current screen saver that no longer exists.
  ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  ${GetFileName} $0 $1
  ${If} $1 == "${SCR_NAME}"
    DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  ${EndIf}
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKLM "SOFTWARE\velmora"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "SOFTWARE\velmora"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd

Function un.onInit
  ${If} ${Silent}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESETTINGS" $1
    ${IfNot} ${Errors}
      !insertmacro SelectSection ${UnSecSettings}
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.DeleteSettingsFile
  ${If} $0 != ""
    ${GetFileName} $0 $1
    ${If} $1 == "Zuruzod.ini"
      Delete $0
    ${EndIf}
  ${EndIf}
FunctionEnd
