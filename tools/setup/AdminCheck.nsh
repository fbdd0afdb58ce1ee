; Per-machine install: the manifest asks Windows for elevation, and a setup
; that still runs without administrator rights (elevation refused, or turned
; off) says so and ends before it touches anything.
!include LogicLib.nsh

!define ERROR_ELEVATION_REQUIRED 740

!macro RequireAdmin WHAT
  !ifdef ASSUME_ACCOUNT_TYPE
    ; Only in the tests' own builds: Wine always runs as an administrator.
    Push "${ASSUME_ACCOUNT_TYPE}"
  !else
    UserInfo::GetAccountType
  !endif
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_OK|MB_ICONSTOP "${WHAT} QXSwitch for all users of this computer needs administrator rights.$\r$\nStart it again as an administrator." /SD IDOK
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${EndIf}
!macroend
