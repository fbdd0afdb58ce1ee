; A module that a running player holds loaded can be neither overwritten nor
; deleted. The new file then waits beside the old one and replaces it when
; Windows restarts; a file to remove is removed then. Either sets the reboot
; flag, which the end of the setup and of the uninstaller report.
!include LogicLib.nsh

!macro InstallFile SOURCE FOLDER NAME
  SetOverwrite try
  ClearErrors
  File "/oname=${FOLDER}\${NAME}" "${SOURCE}"
  ${If} ${Errors}
    SetOverwrite on
    File "/oname=${FOLDER}\${NAME}.new" "${SOURCE}"
    Rename /REBOOTOK "${FOLDER}\${NAME}.new" "${FOLDER}\${NAME}"
    DetailPrint "In use: ${FOLDER}\${NAME} is replaced when Windows restarts."
  ${EndIf}
  SetOverwrite on
!macroend

; The file, and a replacement of it that still waits for a restart.
!macro RemoveFile FOLDER NAME
  Delete "${FOLDER}\${NAME}.new"
  ClearErrors
  Delete /REBOOTOK "${FOLDER}\${NAME}"
  ${If} ${Errors}
    DetailPrint "Could not remove ${FOLDER}\${NAME}."
  ${EndIf}
!macroend
