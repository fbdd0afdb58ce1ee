; Registration of each module in its own registry view, by the regsvr32 of its
; architecture: the 64-bit one from the real System32 (the setup is a 32-bit
; program, whose System32 is redirected), the 32-bit one from SysWOW64 on
; 64-bit Windows and from System32 on 32-bit Windows.
!include LogicLib.nsh
!include x64.nsh

; The registry keys the module writes; what a failed unregistration leaves of
; them is removed by hand.
!define CLASS_FILTER "CLSID\{42F851FA-08C1-4098-8EBC-CC439B44C789}"
!define CLASS_PAGE "CLSID\{4CC5CAE9-9E6F-436C-8948-F202A93E6EB6}"
!define MAPPER_ENTRY "CLSID\{083863F1-70DE-11D0-BD40-00A0C911CE86}\Instance\{42F851FA-08C1-4098-8EBC-CC439B44C789}"

; Runs regsvr32 silently; $0 gets its exit status (0 for success), or
; "not started".
!macro Regsvr32 BITS OPTIONS MODULE
  ClearErrors
  StrCpy $0 "not started"
  !if ${BITS} == 64
    ${DisableX64FSRedirection}
    ExecWait '"$WINDIR\System32\regsvr32.exe" /s ${OPTIONS} "${MODULE}"' $0
    ${EnableX64FSRedirection}
  !else
    ${If} ${RunningX64}
      ExecWait '"$WINDIR\SysWOW64\regsvr32.exe" /s ${OPTIONS} "${MODULE}"' $0
    ${Else}
      ExecWait '"$WINDIR\System32\regsvr32.exe" /s ${OPTIONS} "${MODULE}"' $0
    ${EndIf}
  !endif
  ${If} ${Errors}
    StrCpy $0 "not started"
  ${EndIf}
!macroend

!macro SetView BITS
  !if ${BITS} == 64
    SetRegView 64
  !else
    SetRegView 32
  !endif
!macroend

; Removes what is left of a registration of the module at MODULE in one view:
; class keys whose server is that file (or a file that is gone), and then the
; filter mapper's entry. A registration of a copy elsewhere stays.
!macro RemoveLeftovers BITS MODULE
  !insertmacro SetView ${BITS}
  ReadRegStr $1 HKLM "Software\Classes\${CLASS_FILTER}\InprocServer32" ""
  ${If} $1 != ""
  ${AndIf} $1 != "${MODULE}"
  ${AndIf} ${FileExists} $1
    DetailPrint "Left alone: the filter is registered from $1."
  ${Else}
    DeleteRegKey HKLM "Software\Classes\${CLASS_FILTER}"
    DeleteRegKey HKLM "Software\Classes\${CLASS_PAGE}"
    DeleteRegKey HKLM "Software\Classes\${MAPPER_ENTRY}"
  ${EndIf}
  SetRegView lastused
!macroend

!macro Unregister BITS MODULE
  !insertmacro Regsvr32 ${BITS} "/u" "${MODULE}"
  ${If} $0 != 0
    DetailPrint "regsvr32 /u ${MODULE}: $0"
  ${EndIf}
  !insertmacro RemoveLeftovers ${BITS} "${MODULE}"
!macroend
