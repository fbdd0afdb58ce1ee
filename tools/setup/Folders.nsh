; Where each architecture's pair (module and editor) lives. The editor must
; sit beside its module: the save prompt starts it from the module's folder.
; On 64-bit Windows the 64-bit pair goes into the 64-bit program folder and
; the 32-bit pair into the 32-bit one; 32-bit Windows gets the 32-bit pair
; only, and there both names are the one program folder.
!include x64.nsh

!define FOLDER_NAME "QXSwitch"

Var Folder32
Var Folder64   ; empty on 32-bit Windows
Var UninstallerFolder

!macro FindFolders
  StrCpy $Folder32 "$PROGRAMFILES32\${FOLDER_NAME}"
  ${If} ${RunningX64}
    StrCpy $Folder64 "$PROGRAMFILES64\${FOLDER_NAME}"
    StrCpy $UninstallerFolder $Folder64
  ${Else}
    StrCpy $Folder64 ""
    StrCpy $UninstallerFolder $Folder32
  ${EndIf}
  StrCpy $INSTDIR $UninstallerFolder
!macroend
