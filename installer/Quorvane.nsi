; The Windows installer. Built by installer/package.sh, which defines VERSION, STAGE (the clean
; installation folder), ICON, OUTFILE, and writes the file lists installed.nsh / uninstalled.nsh.
;   Quorvane-<version>-Setup.exe [/S] [/NOAUTOSTART] [/D=folder]
;                                                      install (silent with /S); "Start with Windows"
;                                                      is chosen unless /NOAUTOSTART is given
;   Uninstall.exe [/S] [/REMOVEPROFILES]                uninstall; profiles stay unless asked
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "x64.nsh"

!define PRODUCT "Quorvane"
!define PUBLISHER "Olvex"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define LOG_CLASS "Sorvic.HardwareMonitoringLog"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "Software\${PUBLISHER}\${PRODUCT}" "InstallDir"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Quorvane.exe"
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

LangString AutostartSection ${LANG_ENGLISH} "Start with Windows"
LangString AutostartSection ${LANG_GERMAN} "Mit Windows starten"
LangString RemoveProfilesQuestion ${LANG_ENGLISH} "Also remove your profiles, backups and plug-in settings?"
LangString RemoveProfilesQuestion ${LANG_GERMAN} "Auch Ihre Profile, Sicherungen und Plug-in-Einstellungen entfernen?"

Var RemoveProfiles

Section "!${PRODUCT}" SecProgram
  SectionIn RO
  SetShellVarContext all
  !include "installed.nsh"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\Quorvane.exe" "" "$INSTDIR\Quorvane.exe" 0
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\Uninstall.exe"

  ; The hardware monitoring log files open in the program (it writes the same keys at each start).
  WriteRegStr HKCR ".hml" "" "${LOG_CLASS}"
  WriteRegStr HKCR "${LOG_CLASS}" "" "Sorvic hardware monitoring log file"
  WriteRegStr HKCR "${LOG_CLASS}\DefaultIcon" "" "$INSTDIR\Quorvane.exe,0"
  WriteRegStr HKCR "${LOG_CLASS}\Shell\open\command" "" '"$INSTDIR\Quorvane.exe" "%1"'

  WriteRegStr HKLM "Software\${PUBLISHER}\${PRODUCT}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quorvane.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; On by default, as the program's own "StartWithWindows" default: the program registers its
; autostart entry (Run value or scheduled task, as its settings say) and sets "StartWithWindows".
Section "$(AutostartSection)" SecAutostart
  ExecWait '"$INSTDIR\Quorvane.exe" /i'
SectionEnd

; Not chosen: no autostart entry of an earlier installation stays behind, and the setting says so,
; so that the settings window shows the option as it is.
Section "-NoAutostart"
  ${IfNot} ${SectionIsSelected} ${SecAutostart}
    DeleteRegValue HKLM "${RUN_KEY}" "${PRODUCT}"
    nsExec::Exec '"$SYSDIR\schtasks.exe" /Delete /TN "${PRODUCT}" /F'
    Pop $0
    CreateDirectory "$INSTDIR\Profiles"
    WriteINIStr "$INSTDIR\Profiles\Quorvane.cfg" "Settings" "StartWithWindows" "0"
  ${EndIf}
SectionEnd

Function .onInit
  SetRegView 64
  ${DisableX64FSRedirection}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NOAUTOSTART" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecAutostart}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  ${DisableX64FSRedirection}
  StrCpy $RemoveProfiles 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEPROFILES" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveProfiles 1
  ${ElseIfNot} ${Silent}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(RemoveProfilesQuestion)" IDNO +2
    StrCpy $RemoveProfiles 1
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ; The program's own clean-up: autostart entry, log file association, driver.
  ExecWait '"$INSTDIR\Quorvane.exe" /u'

  !include "uninstalled.nsh"
  ; Written by the program while it ran.
  Delete "$INSTDIR\mainwnd.dibcache"
  Delete "$INSTDIR\i2cdump.txt"
  ${If} $RemoveProfiles = 1
    RMDir /r "$INSTDIR\Profiles"
    RMDir /r "$INSTDIR\Backup"
    Delete "$INSTDIR\Plugins\Monitoring\*.user"
  ${EndIf}
  Delete "$INSTDIR\Uninstall.exe"
  ; Only empty folders go: what the user keeps keeps its folders.
  !include "uninstalled_dirs.nsh"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  DeleteRegKey HKCR "${LOG_CLASS}"
  DeleteRegKey HKCR ".hml"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\${PUBLISHER}\${PRODUCT}"
  DeleteRegKey /ifempty HKLM "Software\${PUBLISHER}"
SectionEnd
