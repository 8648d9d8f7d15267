; The installer of the Vyrn calibration tools for Windows, made by
; MakePackages.cmake beside it:
;   makensis -DVERSION=1.0.0 -DFILE_LIST=files.nsh -DSIZE_KB=... -DICON=program.ico
;            -DOUTFILE=setup.exe installer.nsi
; FILE_LIST lists the files, which are all it installs and all its uninstaller
; removes. It installs for the current user (no administrator
; needed) or for all users of the computer:
; - the files, and the uninstaller beside them;
; - a Start-menu entry for each tool, which starts the tool through its
;   launcher in the user's own folder for the defaults file;
; - the installation folder on the PATH, so that vyrncal runs in a console:
;   the user's own PATH, or the system's for an install for all users;
; - the entry in the system's list of programs, which runs the uninstaller.
; What the tools made for the user stays: the defaults files in
; %APPDATA%\vyrn-calibration, the backups in %LOCALAPPDATA%\vyrn-calibration.
; Silently: setup.exe /S [/CurrentUser | /AllUsers] [/D=FOLDER], and
; uninstall.exe /S (from the list of programs: its QuietUninstallString).

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define NAME "Vyrn calibration tools"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\vyrn-calibration"
!define SYSTEM_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${NAME}"
OutFile "${OUTFILE}"

; An administrator is asked to elevate, and may then install for all users.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${NAME}"
; A new install, and the uninstaller, take the mode and the folder of the
; install that is there.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include StrFunc.nsh
!include WinMessages.nsh
${Using:StrFunc} UnStrRep

!include "${FILE_LIST}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${NAME} ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "GPL-3.0-or-later"

Function .onInit
    ; A folder chosen with /D=FOLDER, which the install mode would replace.
    StrCpy $0 $INSTDIR
    !insertmacro MULTIUSER_INIT
    ${If} $0 != ""
        StrCpy $INSTDIR $0
    ${EndIf}
FunctionEnd

Function un.onInit
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

; The PATH of the install mode into $0: the user's own, or the system's. $1
; is 1 when the PATH is there but could not be read: the installer's strings
; hold NSIS_MAX_STRLEN characters, and a longer value reads as nothing.
!macro ReadPathOf ROOT KEY
    ClearErrors
    ReadRegStr $0 ${ROOT} "${KEY}" "Path"
    StrCpy $1 ""
    ${If} ${Errors}
        ; Not there, or too long: only the list of the key's values tells which.
        StrCpy $2 0
        ${Do}
            EnumRegValue $3 ${ROOT} "${KEY}" $2
            ${IfThen} $3 == "Path" ${|} StrCpy $1 1 ${|}
            IntOp $2 $2 + 1
        ${LoopUntil} $3 == ""
    ${EndIf}
!macroend

!macro ReadPath
    ${If} $MultiUser.InstallMode == "AllUsers"
        !insertmacro ReadPathOf HKLM "${SYSTEM_ENVIRONMENT}"
    ${Else}
        !insertmacro ReadPathOf HKCU "Environment"
    ${EndIf}
!macroend

!macro WritePath
    ${If} $MultiUser.InstallMode == "AllUsers"
        WriteRegExpandStr HKLM "${SYSTEM_ENVIRONMENT}" "Path" $0
    ${Else}
        WriteRegExpandStr HKCU "Environment" "Path" $0
    ${EndIf}
    ; Consoles started from now on see the new PATH.
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

; A PATH that cannot be read whole, or would not fit a string with the
; change, is left as it is: written back it would lose the rest. The user is
; told what to do by hand.
!macro RefuseLongPath LENGTH WHAT
    ${If} $1 == 1
    ${OrIf} ${LENGTH} >= ${NSIS_MAX_STRLEN}
        MessageBox MB_OK|MB_ICONEXCLAMATION "The PATH is too long to be changed here. \
            ${WHAT}" /SD IDOK
        Return
    ${EndIf}
!macroend

Function AddToPath
    !insertmacro ReadPath
    StrLen $2 "$0;$INSTDIR"
    !insertmacro RefuseLongPath $2 "To run vyrncal in a console, add $INSTDIR to it."
    ${StrStr} $2 ";$0;" ";$INSTDIR;"
    ${If} $2 != ""
        Return  ; there from an earlier install
    ${EndIf}
    ${If} $0 == ""
        StrCpy $0 "$INSTDIR"
    ${Else}
        StrCpy $0 "$0;$INSTDIR"
    ${EndIf}
    !insertmacro WritePath
FunctionEnd

Function un.RemoveFromPath
    !insertmacro ReadPath
    StrLen $2 ";$0;"
    !insertmacro RefuseLongPath $2 "Remove $INSTDIR from it by hand."
    ; Each entry that is the installation folder goes, however often it is there.
    StrCpy $4 $0
    StrCpy $0 ";$0;"
    ${Do}
        StrCpy $2 $0
        ${UnStrRep} $0 $0 ";$INSTDIR;" ";"
    ${LoopUntil} $0 == $2
    StrCpy $0 $0 "" 1
    StrCpy $0 $0 -1
    ${If} $0 != $4
        !insertmacro WritePath
    ${EndIf}
FunctionEnd

Section "Install"
    SetOutPath "$INSTDIR"
    !insertmacro InstallFiles
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortCut "$SMPROGRAMS\Vyrn Throttle Calibration.lnk" "$INSTDIR\vyrn-calibration.exe" \
        "" "$INSTDIR\VyrnCalibration.exe" 0 SW_SHOWNORMAL "" \
        "Calibrate the levers, the slew control and the trim wheel of the Vyrn throttle"
    CreateShortCut "$SMPROGRAMS\Vyrn Joystick Calibration.lnk" \
        "$INSTDIR\vyrn-joystick-calibration.exe" "" "$INSTDIR\VyrnJoystickCalibration.exe" 0 \
        SW_SHOWNORMAL "" "Calibrate the centre and the ends of travel of the Vyrn joystick"

    Call AddToPath

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\VyrnCalibration.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
        '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
        '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
    !insertmacro UninstallFiles
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: a file the user put there stays, and so does its folder.
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Vyrn Throttle Calibration.lnk"
    Delete "$SMPROGRAMS\Vyrn Joystick Calibration.lnk"
    Call un.RemoveFromPath
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
