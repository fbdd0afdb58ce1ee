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

; The regsvr32 of each view; a test build may name another program, one that
; cannot be started.
!ifndef REGSVR32
  !define REGSVR32 "regsvr32.exe"
!endif

; Starts COMMAND and waits for it: $0 gets its exit status, or "not started
; (error N)" with CreateProcess's error when it could not be started, which
; ExecWait would not tell. The registers it uses are given back.
!macro RunAndWait COMMAND
  Push $1
  Push $2
  Push $3
  Push $4
  System::Call '*(&l4, p, p, p, i, i, i, i, i, i, i, i, &i2, &i2, p, p, p, p) p .r1'  ; STARTUPINFOW
  System::Call '*(p, p, i, i) p .r2'                                                    ; PROCESS_INFORMATION
  System::Call 'kernel32::CreateProcessW(p 0, w `${COMMAND}`, p 0, p 0, i 0, i 0, p 0, p 0, p r1, p r2) i .r3 ?e'
  Pop $4   ; CreateProcess's error
  ${If} $3 = 0
    StrCpy $0 "not started (error $4)"
  ${Else}
    System::Call '*$2(p .r3, p .r4)'
    System::Call 'kernel32::CloseHandle(p r4)'   ; its thread's handle
    System::Call 'kernel32::WaitForSingleObject(p r3, i -1)'
    System::Call 'kernel32::GetExitCodeProcess(p r3, *i .r0) i .r4'
    ${If} $4 = 0
      StrCpy $0 "unknown"   ; never taken for a success
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r3)'
  ${EndIf}
  System::Free $1
  System::Free $2
  Pop $4
  Pop $3
  Pop $2
  Pop $1
!macroend

; Runs regsvr32 silently; $0 gets its exit status (0 for success), or "not
; started (error N)".
!macro Regsvr32 BITS OPTIONS MODULE
  !if ${BITS} == 64
    ${DisableX64FSRedirection}
    !insertmacro RunAndWait '"$WINDIR\System32\${REGSVR32}" /s ${OPTIONS} "${MODULE}"'
    ${EnableX64FSRedirection}
  !else
    ${If} ${RunningX64}
      !insertmacro RunAndWait '"$WINDIR\SysWOW64\${REGSVR32}" /s ${OPTIONS} "${MODULE}"'
    ${Else}
      !insertmacro RunAndWait '"$WINDIR\System32\${REGSVR32}" /s ${OPTIONS} "${MODULE}"'
    ${EndIf}
  !endif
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
