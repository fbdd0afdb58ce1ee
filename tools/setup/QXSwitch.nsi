; The setup program of QXSwitch: installs and registers the 32-bit and, on
; 64-bit Windows, the 64-bit module with its tag editor, for every user of
; the computer, and writes an uninstaller. make-package.sh builds it:
;   makensis -DVERSION=a.b.c.d -DBIN32=<i686 bin> -DBIN64=<x86_64 bin>
;            -DOUTFILE=<setup.exe> QXSwitch.nsi
Unicode true
SetCompressor /SOLID lzma

!ifndef VERSION | BIN32 | BIN64 | OUTFILE
  !error "VERSION, BIN32, BIN64 and OUTFILE must be defined"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include Folders.nsh
!include AdminCheck.nsh
!include InUseFiles.nsh
!include ModuleRegistration.nsh
!include UninstallEntry.nsh
!include StandardError.nsh

Name "QXSwitch ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
ManifestSupportedOS all
InstallDir "$PROGRAMFILES\${FOLDER_NAME}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "QXSwitch"
VIAddVersionKey /LANG=1033 "CompanyName" "Norvane"
VIAddVersionKey /LANG=1033 "FileDescription" "QXSwitch setup: Norvane Stream Switcher for DirectShow"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 Norvane"

!define ERROR_INSTALL_FAILURE 1603
!define ERROR_SUCCESS_REBOOT_REQUIRED 3010

!define MUI_WELCOMEPAGE_TEXT "This installs the Norvane Stream Switcher, a DirectShow audio track switcher, and its tag editor for all users of this computer, and registers the filter for 32-bit players$\r$\nand, on 64-bit Windows, for 64-bit players.$\r$\n$\r$\nIt needs administrator rights.$\r$\n$\r$\nClick Next to continue."
!define MUI_FINISHPAGE_TEXT_REBOOT "A running program still has the switcher loaded. The new files replace the old ones when Windows restarts."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!define MUI_FINISHPAGE_TEXT_REBOOT "A running program still has the switcher loaded. Its files are removed when Windows restarts."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

; What an uninstall removes, and a failed install takes back: the
; registrations, both pairs, the uninstaller, the folders and the entry.
!macro RemoveEverything
  ${If} $Folder64 != ""
    !insertmacro Unregister 64 "$Folder64\QXSwitch.ax"
  ${EndIf}
  !insertmacro Unregister 32 "$Folder32\QXSwitch.ax"
  ${If} $Folder64 != ""
    !insertmacro RemoveFile "$Folder64" "QXSwitch.ax"
    !insertmacro RemoveFile "$Folder64" "QXAVILNG.EXE"
  ${EndIf}
  !insertmacro RemoveFile "$Folder32" "QXSwitch.ax"
  !insertmacro RemoveFile "$Folder32" "QXAVILNG.EXE"
  Delete /REBOOTOK "$UninstallerFolder\uninstall.exe"
  ${If} $Folder64 != ""
    RMDir /REBOOTOK "$Folder64"
  ${EndIf}
  RMDir /REBOOTOK "$Folder32"
  !insertmacro RemoveUninstallEntry
!macroend

!macro InstallPair BIN FOLDER
  CreateDirectory "${FOLDER}"
  !insertmacro InstallFile "${BIN}\QXSwitch.ax" "${FOLDER}" "QXSwitch.ax"
  !insertmacro InstallFile "${BIN}\QXAVILNG.EXE" "${FOLDER}" "QXAVILNG.EXE"
!macroend

Function .onInit
  !insertmacro RequireAdmin "Installing"
  SetShellVarContext all
  !insertmacro FindFolders
FunctionEnd

; A registration failed: report it, and leave nothing registered that would
; point at the files this removes. A silent setup shows no message and no
; detail list, so it writes the message to its standard error, where the
; program that started it can read why.
Function RegistrationFailed
  Pop $R0   ; the module
  Pop $R1   ; regsvr32's exit status, or why it was not started
  StrCpy $R2 $R1 11
  ${If} $R2 != "not started"
    StrCpy $R1 "exit status $R1"
  ${EndIf}
  DetailPrint "Registering $R0 failed (regsvr32 $R1)."
  !insertmacro RemoveEverything
  StrCpy $R2 "Registering $R0 failed (regsvr32 $R1).$\r$\nThe setup took back what it had installed."
  ${If} ${Silent}
    !insertmacro WriteStandardError "QXSwitch setup: $R2$\r$\n"
  ${EndIf}
  MessageBox MB_OK|MB_ICONSTOP "$R2" /SD IDOK
  SetErrorLevel ${ERROR_INSTALL_FAILURE}
  Abort "Registering $R0 failed."
FunctionEnd

Section "QXSwitch"
  SectionIn RO
  !insertmacro InstallPair "${BIN32}" "$Folder32"
  ${If} $Folder64 != ""
    !insertmacro InstallPair "${BIN64}" "$Folder64"
  ${EndIf}
  WriteUninstaller "$UninstallerFolder\uninstall.exe"

  ; Each registration replaces an earlier one of the same module, so
  ; installing again keeps one.
  !insertmacro Regsvr32 32 "" "$Folder32\QXSwitch.ax"
  ${If} $0 != 0
    Push $0
    Push "$Folder32\QXSwitch.ax"
    Call RegistrationFailed
  ${EndIf}
  ${If} $Folder64 != ""
    !insertmacro Regsvr32 64 "" "$Folder64\QXSwitch.ax"
    ${If} $0 != 0
      Push $0
      Push "$Folder64\QXSwitch.ax"
      Call RegistrationFailed
    ${EndIf}
  ${EndIf}

  !insertmacro WriteUninstallEntry
  ${If} ${RebootFlag}
    DetailPrint "A running program still has the switcher loaded: restart Windows to finish."
    SetErrorLevel ${ERROR_SUCCESS_REBOOT_REQUIRED}
  ${EndIf}
SectionEnd

Function un.onInit
  !insertmacro RequireAdmin "Removing"
  SetShellVarContext all
  !insertmacro FindFolders
FunctionEnd

Section "Uninstall"
  !insertmacro RemoveEverything
  ${If} ${RebootFlag}
    DetailPrint "A running program still has the switcher loaded: its files go when Windows restarts."
    SetErrorLevel ${ERROR_SUCCESS_REBOOT_REQUIRED}
  ${EndIf}
SectionEnd
