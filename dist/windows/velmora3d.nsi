; SPDX-License-Identifier: MIT
; Installer of the Windows screen saver, built by scripts/build-windows with makensis:
;   makensis -DVERSION=1.0.0 -DSCR=Velmora3D.scr -DNOTICES=Credits.txt -DFRONT=Uninstall.exe \
;            -DICON=velmora3d.ico -DURL=https://velmora.example/ -DPAYLOAD_KB=6200 \
;            -DOUTFILE=Velmora3D-Setup.exe velmora3d.nsi
;
; For all users (administrators): Velmora3D.scr goes into the system folder, where the display
; settings list screen savers, the uninstaller and Credits.txt into "Program Files\Velmora 3D".
; Just for me (no administrator needed): all three into "%LOCALAPPDATA%\Programs\Velmora 3D",
; registered for that user only. A user who is no administrator and asks for all users is asked
; for an administrator's rights for that part alone; the current screen saver is still set for
; the user who ran the setup, not for the administrator who approved it.
;
; Command line:
;   Velmora3D-Setup.exe [/S] [/ALLUSERS | /CURRENTUSER] [/CURRENT] [/ALLOWDOWNGRADE]
;     /S               silent
;     /ALLUSERS        for all users (the default for administrators)
;     /CURRENTUSER     just for the user who runs it (the default for everyone else)
;     /CURRENT         make it the current screen saver (offered on the components page; a
;                      silent install changes the current screen saver only when asked)
;     /ALLOWDOWNGRADE  replace a newer installed version (refused otherwise)
;   Exit code 0 when installed, 1 when cancelled, 2 when refused: a newer version is installed,
;   or the saver kept running (a silent setup waits up to a minute for it to end).
;
;   Uninstall, silently, finished when the command returns (the registered QuietUninstallString):
;     "<folder>\Uninstall.exe" /S [/REMOVESETTINGS]
;   /REMOVESETTINGS also deletes the user's settings file. Uninstall.exe
;   (src/platform/win32/uninstall_front.c) runs the uninstaller proper, uninst.exe, and waits.
;
; The installer is a 64-bit program: $SYSDIR is the real 64-bit system folder and the registry
; is its 64-bit view, with no WOW64 redirection of either.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; Elevation is asked for only where the chosen mode needs it (see Elevate).
RequestExecutionLevel user
ManifestDPIAware true

!define PRODUCT "Velmora 3D Screensaver"
!define PUBLISHER "Velmora"
!define SCR_NAME "Velmora3D.scr"
!define NOTICES_NAME "Credits.txt"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora3D"
!define SETTINGS_KEY "SOFTWARE\velmora\Zuruzod"
!define RUN_MUTEX "GLStage::ScreenSaver"
!define WINDOW_CLASS "Velmora3DWindow"

!ifdef SIGN
  ; The uninstaller is written at install time from a copy made here: signed before it goes in.
  !uninstfinalize '"${SIGN}" "%1"'
!endif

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
!include "WordFunc.nsh"

Var AllUsers      ; 1: for all users; 0: just for the user who runs the setup
Var ScrPath       ; where the program goes
Var ModeSection   ; the selected one of the two mode sections, for the radio buttons
Var Elevated      ; 1: the elevated part of an all-users setup started by a user's setup

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_PAGE_HEADER_TEXT "Licence and credits"
!define MUI_PAGE_HEADER_SUBTEXT "What ${PRODUCT} and its pictures, fonts and star data may be used under."
!define MUI_LICENSEPAGE_TEXT_TOP "The licence of ${PRODUCT} and the notices of the pictures, fonts and star data it carries."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "They are installed with the program and shown by the Credits button of its settings."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${NOTICES}"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE ComponentsLeave
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
; The page's link opens the location with the shell: the second quoted word becomes the
; parameters, which the Screen Saver settings need.
!define MUI_FINISHPAGE_LINK "Open the Screen Saver settings"
!define MUI_FINISHPAGE_LINK_LOCATION '$SYSDIR\control.exe" "desk.cpl,,@screensaver'
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "The screen saver $ScrPath will be removed, and its credits and uninstaller with the folder below."
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "Folder:"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Sets $0 to 1 while any Velmora3D.scr runs (run mode's instance, a top-level window of the
; saver, its settings dialog, or the file held as a running program), else 0.
!macro SaverRunning UN
Function ${UN}SaverRunning
  StrCpy $0 0
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUN_MUTEX}") p .r1'
  ${If} $1 != 0
    System::Call 'kernel32::CloseHandle(p r1)'
    StrCpy $0 1
    Return
  ${EndIf}
  FindWindow $1 "${WINDOW_CLASS}"
  ${If} $1 != 0
    StrCpy $0 1
    Return
  ${EndIf}
  FindWindow $1 "#32770" "${PRODUCT}"
  ${If} $1 != 0
    StrCpy $0 1
    Return
  ${EndIf}
  ; A preview lives inside the display settings' window; Windows then refuses to share the
  ; file with a writer (a refusal for want of rights says nothing about it).
  System::Call 'kernel32::CreateFileW(w "$ScrPath", i 0x40000000, i 0, p 0, i 3, i 0, p 0) p .r1 ?e'
  Pop $2
  ${If} $1 == -1
    ${If} $2 == 32
      StrCpy $0 1
    ${EndIf}
  ${Else}
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
FunctionEnd

; Waits for the saver to end: up to a minute when silent, else as long as the user retries.
; Sets $0 to 1 when it still runs.
Function ${UN}WaitForSaver
  StrCpy $2 120
  ${Do}
    Call ${UN}SaverRunning
    ${If} $0 == 0
      Return
    ${EndIf}
    ${If} ${Silent}
      IntOp $2 $2 - 1
      ${If} $2 <= 0
        Return
      ${EndIf}
      Sleep 500
    ${Else}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running. Close it (or the Screen Saver settings that show it), then choose Retry." IDRETRY +2
      Return
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro SaverRunning ""
!insertmacro SaverRunning "un."

Function SetMode
  ${If} $AllUsers == 1
    StrCpy $INSTDIR "$PROGRAMFILES64\Velmora 3D"
    StrCpy $ScrPath "$SYSDIR\${SCR_NAME}"
  ${Else}
    StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Velmora 3D"
    StrCpy $ScrPath "$INSTDIR\${SCR_NAME}"
  ${EndIf}
FunctionEnd

; Sets $0 to the reason this setup may not go on in the chosen mode; empty when it may.
Function CheckCanInstall
  StrCpy $0 ""
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/ALLOWDOWNGRADE" $2
  ${If} ${Errors}
    ${If} $AllUsers == 1
      ReadRegStr $3 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${Else}
      ReadRegStr $3 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    ${EndIf}
    ${If} $3 != ""
      ${VersionCompare} "$3" "${VERSION}" $4
      ${If} $4 == 1
        StrCpy $0 "${PRODUCT} $3 is installed, which is newer than this setup's ${VERSION}. To replace it, run the setup with /ALLOWDOWNGRADE."
        Return
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Call WaitForSaver
  ${If} $0 == 1
    StrCpy $0 "${PRODUCT} is still running; it cannot be replaced while it runs."
  ${Else}
    StrCpy $0 ""
  ${EndIf}
FunctionEnd

Section "Install for all users (needs administrator rights)" SecAllUsers
SectionEnd

Section /o "Install just for me" SecJustMe
SectionEnd

Section "-${PRODUCT}" SecProgram
  ; The files go in from a function, which the page's size does not see.
  AddSize ${PAYLOAD_KB}
  ${If} $AllUsers == 1
  ${AndIf} $Elevated != 1
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
      Call Elevate
      Return
    ${EndIf}
  ${EndIf}
  Call InstallFiles
SectionEnd

Section "Make it the current screen saver" SecCurrent
  ; Written by the setup the user ran, never by an elevated helper: this is the user's own key.
  ${If} $Elevated != 1
  ${AndIf} ${FileExists} "$ScrPath"
    WriteRegStr HKCU "Control Panel\Desktop" "SCRNSAVE.EXE" "$ScrPath"
    WriteRegStr HKCU "Control Panel\Desktop" "ScreenSaveActive" "1"
    ; SPI_SETSCREENSAVEACTIVE with SPIF_SENDCHANGE, so that the desktop takes it up now.
    System::Call 'user32::SystemParametersInfoW(i 17, i 1, p 0, i 2)'
  ${EndIf}
SectionEnd

!macro WriteEntry ROOT
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayIcon" "$ScrPath,0"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "HelpLink" "${URL}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "Readme" "$INSTDIR\${NOTICES_NAME}"
  ; Uninstall.exe waits for the uninstaller, so the command has finished when it returns.
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "EstimatedSize" $6
!macroend

Function InstallFiles
  SetOutPath "$INSTDIR"
  ; Replacing the program while a preview or the saver started meanwhile runs would fail or
  ; leave a mixed install.
  Call WaitForSaver
  ${If} $0 == 1
    SetErrorLevel 2
    DetailPrint "${PRODUCT} is still running; nothing was changed."
    Abort
  ${EndIf}
  SetOverwrite on
  ${If} $AllUsers == 1
    SetOutPath "$SYSDIR"
    File "${SCR}"
    SetOutPath "$INSTDIR"
  ${Else}
    File "${SCR}"
  ${EndIf}
  File "/oname=${NOTICES_NAME}" "${NOTICES}"
  File "/oname=Uninstall.exe" "${FRONT}"
  WriteUninstaller "$INSTDIR\uninst.exe"
  ; Kilobytes of the folder (the uninstaller's two files, the credits, and the program when it
  ; is just for the user) and of the program in the system folder.
  ${GetSize} "$INSTDIR" "/S=0K /G=0" $6 $7 $8
  ${If} $AllUsers == 1
    ${GetSize} "$SYSDIR" "/M=${SCR_NAME} /S=0K /G=0" $7 $8 $9
    IntOp $6 $6 + $7
  ${EndIf}
  ${If} $AllUsers == 1
    !insertmacro WriteEntry HKLM
  ${Else}
    !insertmacro WriteEntry HKCU
  ${EndIf}
FunctionEnd


; A user's setup for all users: the machine part runs elevated (an administrator approves it)
; and waits; the user's own part (the current screen saver) stays here.
Function Elevate
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/ALLOWDOWNGRADE" $2
  StrCpy $2 ""
  ${IfNot} ${Errors}
    StrCpy $2 " /ALLOWDOWNGRADE"
  ${EndIf}
  DetailPrint "Asking for administrator rights to install for all users"
  ExecShellWait "runas" "$EXEPATH" "/S /ALLUSERS /ELEVATED$2"
  ReadRegStr $3 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $3 != "${VERSION}"
  ${OrIfNot} ${FileExists} "$ScrPath"
    SetErrorLevel 2
    DetailPrint "Not installed: administrator rights were not given."
    Abort
  ${EndIf}
FunctionEnd

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ELEVATED" $1
  StrCpy $Elevated 0
  ${IfNot} ${Errors}
    StrCpy $Elevated 1
  ${EndIf}
  UserInfo::GetAccountType
  Pop $1
  StrCpy $AllUsers 0
  ${If} $1 == "Admin"
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/CURRENTUSER" $1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
  ${EndIf}
  ${If} $AllUsers == 1
    StrCpy $ModeSection ${SecAllUsers}
    !insertmacro SelectSection ${SecAllUsers}
    !insertmacro UnselectSection ${SecJustMe}
  ${Else}
    StrCpy $ModeSection ${SecJustMe}
    !insertmacro UnselectSection ${SecAllUsers}
    !insertmacro SelectSection ${SecJustMe}
  ${EndIf}
  Call SetMode
  ; Offered on the components page; a silent install changes the user's screen saver only
  ; when asked with /CURRENT.
  ${If} ${Silent}
    ClearErrors
    ${GetOptions} $0 "/CURRENT" $1
    ${If} ${Errors}
      !insertmacro UnselectSection ${SecCurrent}
    ${EndIf}
    Call CheckCanInstall
    ${If} $0 != ""
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onSelChange
  !insertmacro StartRadioButtons $ModeSection
    !insertmacro RadioButton ${SecAllUsers}
    !insertmacro RadioButton ${SecJustMe}
  !insertmacro EndRadioButtons
  ${If} ${SectionIsSelected} ${SecAllUsers}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call SetMode
FunctionEnd

Function ComponentsLeave
  Call CheckCanInstall
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONSTOP "$0"
    Abort
  ${EndIf}
FunctionEnd

; Runs first, while the settings keys that name the file still exist.
Section /o "un.Also delete my settings" UnSecSettings
  SetShellVarContext current
  ; Only a file of the settings file's own name: the registry value is outside input and
  ; must not make the uninstaller delete anything else.
  ReadRegStr $0 HKCU "${SETTINGS_KEY}" "INIFile"
  Call un.DeleteSettingsFile
  ${If} $AllUsers == 1
    ReadRegStr $0 HKLM "${SETTINGS_KEY}" "INIFile"
    Call un.DeleteSettingsFile
  ${EndIf}
  ; The program's own defaults: its folder when it could write there, else the user's.
  ${GetParent} "$ScrPath" $1
  Delete "$1\Zuruzod.ini"
  Delete "$APPDATA\velmora\Zuruzod.ini"
  RMDir "$APPDATA\velmora"
SectionEnd

Section "-un.Program"
  Call un.WaitForSaver
  ${If} $0 == 1
    SetErrorLevel 2
    DetailPrint "${PRODUCT} is still running; nothing was removed."
    Abort
  ${EndIf}
  Delete /REBOOTOK "$ScrPath"
  Delete "$INSTDIR\${NOTICES_NAME}"
  ; No current screen saver that no longer exists.
  ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  ${If} $0 == "$ScrPath"
    DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  ${EndIf}
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "SOFTWARE\velmora"
  ${If} $AllUsers == 1
    DeleteRegKey HKLM "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKLM "SOFTWARE\velmora"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${Else}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
  ; Run in place, the uninstaller cannot delete its own file; moved aside (a running program
  ; may be renamed) it leaves the folder to Uninstall.exe, which removes itself and the folder
  ; once this has ended (a front that waits cannot be deleted here).
  ${If} "$EXEDIR" == "$INSTDIR"
    GetTempFileName $2
    Delete $2
    ClearErrors
    Rename "$EXEPATH" "$2"
    ${IfNot} ${Errors}
      Delete /REBOOTOK "$2"
    ${Else}
      Delete /REBOOTOK "$EXEPATH"
    ${EndIf}
  ${Else}
    Delete "$INSTDIR\uninst.exe"
  ${EndIf}
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd

Function un.onInit
  ; The install this uninstaller belongs to: for all users when the machine's entry names its
  ; folder, else the user's own.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $AllUsers 0
  ${If} $0 == "$INSTDIR"
    StrCpy $AllUsers 1
    StrCpy $ScrPath "$SYSDIR\${SCR_NAME}"
  ${Else}
    StrCpy $ScrPath "$INSTDIR\${SCR_NAME}"
  ${EndIf}
  ${If} $AllUsers == 1
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      ; The machine's files need an administrator; the elevated copy runs in place and waits.
      ${GetParameters} $2
      ClearErrors
      ${GetOptions} $2 "_?=" $3
      ${If} ${Errors}
        StrCpy $2 "$2 _?=$INSTDIR"
      ${EndIf}
      ExecShellWait "runas" "$EXEPATH" "$2"
      Quit
    ${EndIf}
  ${EndIf}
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
