; The entry in the system's list of installed programs, in the registry view
; of the system's own architecture.
!include FileFunc.nsh
!include LogicLib.nsh
!include x64.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QXSwitch"

!macro NativeView
  ${If} ${RunningX64}
    SetRegView 64
  ${Else}
    SetRegView 32
  ${EndIf}
!macroend

!macro WriteUninstallEntry
  ; The size of what was installed, in KB: both folders.
  ${GetSize} "$Folder32" "/S=0K" $1 $2 $3
  ${If} $Folder64 != ""
    ${GetSize} "$Folder64" "/S=0K" $4 $2 $3
    IntOp $1 $1 + $4
  ${EndIf}
  !insertmacro NativeView
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "QXSwitch (Norvane Stream Switcher)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Norvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$UninstallerFolder"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$UninstallerFolder\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$UninstallerFolder\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$UninstallerFolder\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SetRegView lastused
!macroend

!macro RemoveUninstallEntry
  !insertmacro NativeView
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  SetRegView lastused
!macroend
