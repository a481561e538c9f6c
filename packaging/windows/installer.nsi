; The Windows installer of the NTB-3x60 Configurator. scripts/package --windows
; runs makensis with
;   VERSION       the project's version (1.2.3), VERSION4 the same in four numbers
;   PUBLISHER     the publisher's name, HELP_LINK its support address
;   STAGE         the folder of the unpacked zip, ICON the programs' icon
;   INSTALL_LIST  FileWrite lines naming every file ("F path") and folder
;                 ("D path", deepest first) of STAGE, relative to it
;   OUTFILE       the installer to write
; Per user: no administrator rights, the program under the user's
; %LOCALAPPDATA%\Programs, Start menu entries, an entry in Settings -> Apps,
; an uninstaller of that user.
;
; Every install appends the files it put into the folder to install.log
; there; the uninstaller removes every file that log names (so also a file
; only an older version installed), the folders when they are empty, and what
; the programs and the installer wrote to the registry and the user's
; profile. Silent: setup.exe /S [/ADDTOPATH] [/NOOPENWITH] [/D=folder],
; uninstall.exe /S.

Unicode true
; 64-bit programs; a 32-bit installer would write into the 32-bit view of the
; system (and under Wine here, which runs 64-bit programs only, not at all).
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS all

!define PRODUCT "NTB-3x60 Configurator"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NTB-3x60 Configurator"
!define INSTALL_LOG "install.log"
; The "Open with" entry of .json files (never their default program).
!define PROGID "NTB3x60Configurator.Configuration"
; What Qt's file dialog remembers (last folder, history, view) for every Qt
; program of the user: QSettings(UserScope, "QtProject"), group FileDialog.
!define QT_FILE_DIALOG_KEY "Software\QtProject\OrganizationDefaults\FileDialog"
; The app's own settings: QSettings(IniFormat, UserScope, "ntb-configurator", "ntbconfig").
!define APP_SETTINGS_FOLDER "ntb-configurator"
; The longest PATH the installer edits: its strings hold NSIS_MAX_STRLEN - 1
; characters, and one more would be cut.
!define /math PATH_LIMIT ${NSIS_MAX_STRLEN} - 2

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Setup"
UninstallCaption "Uninstall ${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}. All rights reserved."

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"
!include "Sections.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
; The programs are the publisher's, all rights reserved: there are no licence
; terms to accept, so this page shows the notices (the product's and those of
; the software it includes) and goes on with Next, without "I agree".
!define MUI_PAGE_HEADER_TEXT "Copyright and notices"
!define MUI_PAGE_HEADER_SUBTEXT "${PRODUCT} and the software it includes."
!define MUI_LICENSEPAGE_TEXT_TOP "Please read these notices. The full licence texts are installed in the LICENSES folder."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\NOTICES.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\ntbconfig.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; ---- shared by the installer and the uninstaller ----------------------------

; Waits until no program of the folder runs: Windows refuses to open a
; running program's file for writing. Asks to close them (Retry / Cancel);
; silent, it gives up at once. Pushes 1 when none runs, 0 when given up.
!macro IF_RUNNING_NAME_IT NAME
  ${If} $R1 == ""
  ${AndIf} ${FileExists} "$INSTDIR\${NAME}"
    ClearErrors
    FileOpen $R0 "$INSTDIR\${NAME}" a
    ${If} ${Errors}
      StrCpy $R1 "${NAME}"
    ${Else}
      FileClose $R0
    ${EndIf}
  ${EndIf}
!macroend
!macro DEFINE_CHECK_NOT_RUNNING UN
Function ${UN}CheckNotRunning
  Push $R0
  Push $R1
  ${Do}
    StrCpy $R1 ""
    !insertmacro IF_RUNNING_NAME_IT "ntbconfig.exe"
    !insertmacro IF_RUNNING_NAME_IT "ntbctl.exe"
    ${If} $R1 == ""
      StrCpy $R0 1
      ${ExitDo}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${PRODUCT} is running ($R1 in $INSTDIR).$\r$\nClose the app and every ntbctl command, then click Retry." \
      /SD IDCANCEL IDRETRY retry
    StrCpy $R0 0
    ${ExitDo}
    retry:
  ${Loop}
  Pop $R1
  Exch $R0
FunctionEnd
!macroend
!insertmacro DEFINE_CHECK_NOT_RUNNING ""
!insertmacro DEFINE_CHECK_NOT_RUNNING "un."

; Removes the program folder from the user's PATH (HKCU\Environment), every
; entry that names it (with or without a closing backslash). A PATH longer
; than the installer can hold whole is left as it is: written back cut, it
; would lose the user's other entries.
!macro DEFINE_REMOVE_FROM_PATH UN
Function ${UN}RemoveFromPath
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  ClearErrors
  ReadRegStr $R0 HKCU "Environment" "Path"
  ${IfNot} ${Errors}
  ${AndIf} $R0 != ""
    StrLen $R1 $R0
    ${If} $R1 >= ${PATH_LIMIT}
      DetailPrint "Your PATH is too long to edit here; remove $INSTDIR from it yourself."
    ${Else}
      StrCpy $R1 ""   ; the entries kept
      StrCpy $R4 0    ; whether one was taken out
      ${Do}
        ; $R2: the next entry, $R0: what follows it
        StrCpy $R3 0
        ${Do}
          StrCpy $R2 $R0 1 $R3
          ${If} $R2 == ";"
          ${OrIf} $R2 == ""
            ${ExitDo}
          ${EndIf}
          IntOp $R3 $R3 + 1
        ${Loop}
        StrCpy $R2 $R0 $R3
        IntOp $R3 $R3 + 1
        StrCpy $R0 $R0 "" $R3
        ${If} $R2 == "$INSTDIR"
        ${OrIf} $R2 == "$INSTDIR\"
          StrCpy $R4 1
        ${ElseIf} $R1 == ""
          StrCpy $R1 $R2
        ${Else}
          StrCpy $R1 "$R1;$R2"
        ${EndIf}
      ${LoopUntil} $R0 == ""
      ${If} $R4 == 1
        ${If} $R1 == ""
          DeleteRegValue HKCU "Environment" "Path"
        ${Else}
          WriteRegExpandStr HKCU "Environment" "Path" $R1
        ${EndIf}
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
        DetailPrint "Removed $INSTDIR from your PATH"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd
!macroend
!insertmacro DEFINE_REMOVE_FROM_PATH ""
!insertmacro DEFINE_REMOVE_FROM_PATH "un."

; ---- the installer ---------------------------------------------------------

Section "!${PRODUCT}" SecProgram
  SectionIn RO
  SetShellVarContext current
  Call CheckNotRunning
  Pop $0
  ${If} $0 != 1
    Abort "${PRODUCT} is running; nothing was installed."
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  ; The files of this version join those of the versions installed before.
  FileOpen $0 "$INSTDIR\${INSTALL_LOG}" a
  FileSeek $0 0 END
  FileWrite $0 "# ${PRODUCT} ${VERSION}$\r$\n"
  !include "${INSTALL_LIST}"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\ntbconfig.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"
  ; Settings -> Apps (and Control Panel's Programs and Features).
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ntbconfig.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${HELP_LINK}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Add ntbctl to my PATH" SecPath
  SetShellVarContext current
  ReadRegStr $0 HKCU "Environment" "Path"
  StrLen $1 $0
  StrLen $2 "$INSTDIR"
  IntOp $1 $1 + $2
  ${If} $1 >= ${PATH_LIMIT}
    DetailPrint "Your PATH is too long to edit here; add $INSTDIR to it yourself."
  ${Else}
    ; Once: an entry of an earlier install goes first.
    Call RemoveFromPath
    ReadRegStr $0 HKCU "Environment" "Path"
    ${If} $0 == ""
      WriteRegExpandStr HKCU "Environment" "Path" "$INSTDIR"
    ${Else}
      WriteRegExpandStr HKCU "Environment" "Path" "$0;$INSTDIR"
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    DetailPrint "Added $INSTDIR to your PATH (new command windows find ntbctl)"
  ${EndIf}
SectionEnd

Section "Offer ${PRODUCT} in Open with for .json files" SecOpenWith
  ; An entry in "Open with" only: the program that opens .json files by a
  ; double click stays as it is.
  WriteRegStr HKCU "Software\Classes\${PROGID}" "" "NTB-3x60 configuration"
  WriteRegStr HKCU "Software\Classes\${PROGID}" "FriendlyTypeName" "NTB-3x60 configuration"
  WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\ntbconfig.exe,0"
  WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\ntbconfig.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\.json\OpenWithProgids" "${PROGID}" ""
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "The app ntbconfig.exe, the command line ntbctl.exe, the example configurations and Start menu entries."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "Lets a Command Prompt or PowerShell run ntbctl from any folder (your PATH only)."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecOpenWith} "Adds ${PRODUCT} to the Open with menu of .json files; the program that opens them by a double click stays."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ; Silent installs choose by switches: /ADDTOPATH, /NOOPENWITH.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ADDTOPATH" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecPath}
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/NOOPENWITH" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecOpenWith}
  ${EndIf}
FunctionEnd

Function .onInstSuccess
  ; A choice not taken this time undoes the same choice of an earlier install.
  ${IfNot} ${SectionIsSelected} ${SecPath}
    Call RemoveFromPath
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${SecOpenWith}
    DeleteRegValue HKCU "Software\Classes\.json\OpenWithProgids" "${PROGID}"
    DeleteRegKey HKCU "Software\Classes\${PROGID}"
  ${EndIf}
FunctionEnd

; ---- the uninstaller -------------------------------------------------------

; $R0: a line of the install log without its line end.
Function un.TrimLineEnd
  ${Do}
    StrCpy $R9 $R0 1 -1
    ${If} $R9 == "$\r"
    ${OrIf} $R9 == "$\n"
      StrCpy $R0 $R0 -1
    ${Else}
      ${ExitDo}
    ${EndIf}
  ${Loop}
FunctionEnd

; Pushes 1 when $R0 is a path inside the program folder as the installer
; writes it (relative, no "..", no drive, no ":"), else 0: a changed log
; must not make the uninstaller delete anything outside the folder.
Function un.IsInsideFolder
  Push $R1
  Push $R2
  StrCpy $R1 1
  StrCpy $R2 $R0 1
  ${If} $R0 == ""
  ${OrIf} $R2 == "\"
  ${OrIf} $R2 == "/"
    StrCpy $R1 0
  ${EndIf}
  StrCpy $R2 0
  ${Do}
    StrCpy $R9 $R0 2 $R2
    ${If} $R9 == ""
      ${ExitDo}
    ${EndIf}
    ${If} $R9 == ".."
      StrCpy $R1 0
    ${EndIf}
    StrCpy $R9 $R0 1 $R2
    ${If} $R9 == ":"
      StrCpy $R1 0
    ${EndIf}
    IntOp $R2 $R2 + 1
  ${Loop}
  Pop $R2
  Exch $R1
FunctionEnd

; Removes what the install log names: its files first ("F path"), then its
; folders when empty ("D path"; each version lists them deepest first).
Function un.RemoveLogged
  Exch $R8   ; "F " or "D "
  Push $R0
  Push $R1
  ClearErrors
  FileOpen $R1 "$INSTDIR\${INSTALL_LOG}" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $R1 $R0
      ${If} ${Errors}
        ${ExitDo}
      ${EndIf}
      Call un.TrimLineEnd
      StrCpy $R9 $R0 2
      ${If} $R9 == $R8
        StrCpy $R0 $R0 "" 2
        Call un.IsInsideFolder
        Pop $R9
        ${If} $R9 == 1
          ${If} $R8 == "F "
            Delete "$INSTDIR\$R0"
          ${Else}
            RMDir "$INSTDIR\$R0"
          ${EndIf}
        ${EndIf}
      ${EndIf}
    ${Loop}
    FileClose $R1
  ${EndIf}
  Pop $R1
  Pop $R0
  Pop $R8
FunctionEnd

Function un.onInit
  Call un.CheckNotRunning
  Pop $0
  ${If} $0 != 1
    Abort
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; Only what an install put there: EDS files the app wrote into its folder stay.
  Push "F "
  Call un.RemoveLogged
  Push "D "
  Call un.RemoveLogged
  Delete "$INSTDIR\${INSTALL_LOG}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Call un.RemoveFromPath
  DeleteRegValue HKCU "Software\Classes\.json\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "Software\Classes\.json\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "Software\Classes\.json"
  DeleteRegKey HKCU "Software\Classes\${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  ; What the app leaves in the profile: its settings file, and what Qt's
  ; file dialog remembers (a key every Qt program of the user shares, so only
  ; its FileDialog part, and the keys above it when nothing else is in them).
  Delete "$APPDATA\${APP_SETTINGS_FOLDER}\ntbconfig.ini"
  RMDir "$APPDATA\${APP_SETTINGS_FOLDER}"
  DeleteRegKey HKCU "${QT_FILE_DIALOG_KEY}"
  DeleteRegKey /ifempty HKCU "Software\QtProject\OrganizationDefaults"
  DeleteRegKey /ifempty HKCU "Software\QtProject"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
