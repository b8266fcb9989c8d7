; Setup.exe: installs the program folder the build lays out, per machine, as a
; 64-bit program; upgrades an earlier install in place and uninstalls again.
; The user's own files (settings, categories, projects, schedules, catalogues)
; live in the per-user data folder and are never touched, unless the user
; ticks "Remove my settings" when uninstalling; backup sets never are.
;
; makensis -DPROGRAM_DIR=<program folder> -DPRODUCT_VERSION=<a.b.c.d>
;          -DICON=<icon file> -DOUTFILE=<Setup.exe> Setup.nsi
!pragma warning disable 9000 ; the file name Setup.exe is what users expect
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"

!ifndef PROGRAM_DIR | PRODUCT_VERSION | ICON | OUTFILE
  !error "PROGRAM_DIR, PRODUCT_VERSION, ICON and OUTFILE must be defined"
!endif

!define COMPANY "Velmora"
!define PRODUCT "Velmora Lumenar Backup"
!define MAIN_PROGRAM "LmrBackup.exe"
!define RESTORE_TOOL "uRewind.exe"
!define MONITOR "uSTMonitor.exe"
!define UNINSTALLER "Uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelmoraLumenarBackup"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Velmora Schedule Monitor"
; The windows of the running program and of its monitor (the installation's
; "LmrBackup.set" and "STMonitor.set" name them).
!define MAIN_WINDOW_CLASS "Lumenar2FBackupClass"
!define MONITOR_WINDOW_CLASS "Lumenar2FSTMonitor"
; The per-user data folder: Application Data\Velmora\<product>.
!define USER_DATA_FOLDER "$APPDATA\${COMPANY}\${PRODUCT}"

Name "${PRODUCT}"
Caption "${PRODUCT} ${PRODUCT_VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\Lumenar Backup"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${PRODUCT_VERSION}"

VIProductVersion "${PRODUCT_VERSION}"
VIFileVersion "${PRODUCT_VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "LegalCopyright" "${COMPANY}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
; The progress page stays until the user goes on, so its details can be read.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_RUN "$INSTDIR\${MAIN_PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_UNCOMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Asks the window of class $0 to close and waits up to ten seconds for its
; process to end (a closed window's program may still hold its files); $1 is
; 1 when it is gone (or was never there), else 0.
!macro CloseWindowOfClass un
Function ${un}CloseWindowOfClass
  StrCpy $1 1
  FindWindow $2 $0
  ${If} $2 = 0
    Return
  ${EndIf}
  System::Call 'user32::GetWindowThreadProcessId(p r2, *i .r4)'
  System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r4) p .r5' ; SYNCHRONIZE
  SendMessage $2 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  ${If} $5 P<> 0
    System::Call 'kernel32::WaitForSingleObject(p r5, i 10000) i .r6'
    System::Call 'kernel32::CloseHandle(p r5)'
    ${If} $6 <> 0
      StrCpy $1 0
    ${EndIf}
    Return
  ${EndIf}
  ${For} $3 1 100
    Sleep 100
    FindWindow $2 $0
    ${If} $2 = 0
      Return
    ${EndIf}
  ${Next}
  StrCpy $1 0
FunctionEnd
!macroend
!insertmacro CloseWindowOfClass ""
!insertmacro CloseWindowOfClass "un."

; Ends the running program (after asking: the user may have work open in it)
; and the monitor, so their files can be replaced or removed.
!macro EndRunningPrograms un
Function ${un}EndRunningPrograms
  FindWindow $2 "${MAIN_WINDOW_CLASS}"
  ${If} $2 <> 0
    MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is open. Setup will close it to go on." /SD IDOK IDOK close
    Abort
  close:
    StrCpy $0 "${MAIN_WINDOW_CLASS}"
    Call ${un}CloseWindowOfClass
    ${If} $1 = 0
      MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} could not be closed (a backup may be running). Close it and start Setup again." /SD IDOK
      Abort
    ${EndIf}
  ${EndIf}
  StrCpy $0 "${MONITOR_WINDOW_CLASS}"
  Call ${un}CloseWindowOfClass
FunctionEnd
!macroend
!insertmacro EndRunningPrograms ""
!insertmacro EndRunningPrograms "un."

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs a 64-bit edition of Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Program" SecProgram
  SectionIn RO
  Call EndRunningPrograms
  SetOutPath "$INSTDIR"
  ; An upgrade replaces every program file; the user's files are elsewhere.
  File /r "${PROGRAM_DIR}\*.*"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\${MAIN_PROGRAM}" "" "$INSTDIR\${MAIN_PROGRAM}" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Restore Files.lnk" "$INSTDIR\${RESTORE_TOOL}" "" "$INSTDIR\${RESTORE_TOOL}" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\${UNINSTALLER}"

  ; The monitor runs scheduled backups for every user of the machine.
  WriteRegStr HKLM "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${MONITOR}"'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${MAIN_PROGRAM}",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  Exec '"$INSTDIR\${MONITOR}"'
SectionEnd

Section "-un.Program"
  Call un.EndRunningPrograms
  ; A monitor that was still starting had no window to close yet: close it
  ; once it shows, so its file can go; failing that, at the next restart.
  ${For} $R0 1 20
    ClearErrors
    Delete "$INSTDIR\${MONITOR}"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    Sleep 500
    StrCpy $0 "${MONITOR_WINDOW_CLASS}"
    Call un.CloseWindowOfClass
  ${Next}
  Delete /REBOOTOK "$INSTDIR\${MONITOR}"
  DeleteRegValue HKLM "${RUN_KEY}" "${RUN_VALUE}"
  Delete "$SMPROGRAMS\${PRODUCT}\*.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; Only what an install put there; files the user added stay.
  RMDir /r "$INSTDIR\UI"
  RMDir /r "$INSTDIR\Help"
  RMDir "$INSTDIR\SpindleDll"
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\*.DLL"
  Delete "$INSTDIR\*.set"
  Delete "$INSTDIR\*.xml"
  Delete "$INSTDIR\*.dat"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\${COMPANY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

; Off unless ticked (or "/RemoveSettings" given to a silent uninstall).
Section /o "un.Remove my settings" SecRemoveSettings
  SetShellVarContext current
  RMDir /r "${USER_DATA_FOLDER}"
  RMDir "$APPDATA\${COMPANY}"
  SetShellVarContext all
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/RemoveSettings" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecRemoveSettings} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
