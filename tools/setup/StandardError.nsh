; A line on the setup's standard error, for a caller that started it silently
; and reads its output; a setup started with no standard error writes nothing.
!include LogicLib.nsh

!macro WriteStandardError TEXT
  Push $0
  Push $1
  Push $2
  StrCpy $2 "${TEXT}"
  System::Call 'kernel32::GetStdHandle(i -12) p .r0'
  ${If} $0 P<> 0
  ${AndIf} $0 P<> -1
    ; Written in the ANSI code page: the length is counted on the converted bytes.
    System::Call 'kernel32::lstrlenA(m r2) i .r1'
    System::Call 'kernel32::WriteFile(p r0, m r2, i r1, *i 0, p 0)'
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
!macroend
