; The Windows installer, built by tools/windows/build.sh:
;   makensis -DVERSION=0.1.0 -DSTAGE=<folder> -DOUTFILE=<setup.exe> ostrevale.nsi
; STAGE holds what the build installs: ostrevale.exe, ostrevale-cli.exe, README.md, LICENSE.
; Installs for all users under Program Files, lists the uninstaller with the installed
; programs, and offers the editor under "Open with" for .img files without taking the
; type from the program that opens it now. /S installs and uninstalls silently.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef VERSION | STAGE | OUTFILE
    !error "VERSION, STAGE and OUTFILE are given with -D"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OSTREVALE"
!define PROGID "OSTREVALE.img"
!define APP_KEY "Software\Classes\Applications\ostrevale.exe"
!define PUBLISHER "The OSTREVALE developers"

Name "OSTREVALE ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\OSTREVALE"
; A new version goes where the last one went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "OSTREVALE ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "OSTREVALE"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "OSTREVALE ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "MIT License"

!include MUI2.nsh
!include FileFunc.nsh
!include Integration.nsh

!define MUI_ICON "ostrevale.ico"
!define MUI_UNICON "ostrevale.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The editor speaks Chinese; the first language is also the one for other systems.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "OSTREVALE"
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "${STAGE}/ostrevale.exe"
    File "${STAGE}/ostrevale-cli.exe"
    File "${STAGE}/README.md"
    File "${STAGE}/LICENSE"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\OSTREVALE.lnk" "$INSTDIR\ostrevale.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "OSTREVALE"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ostrevale.exe,0"
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

    ; "Open with" for .img: the program, the types it takes, and a ProgID listed beside the
    ; type's others. The default value of .img stays whatever it is (disk images use .img too).
    WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "OSTREVALE"
    WriteRegStr HKLM "${APP_KEY}\DefaultIcon" "" "$INSTDIR\ostrevale.exe,0"
    WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"$INSTDIR\ostrevale.exe" "%1"'
    WriteRegStr HKLM "${APP_KEY}\SupportedTypes" ".img" ""
    WriteRegStr HKLM "Software\Classes\${PROGID}" "" "IMG game archive"
    WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\ostrevale.exe,0"
    WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\ostrevale.exe" "%1"'
    WriteRegNone HKLM "Software\Classes\.img\OpenWithProgids" "${PROGID}"
    ${NotifyShell_AssocChanged}
SectionEnd

; Removes what the section above put there and nothing else: a folder that still holds
; other files stays, and so do .img and its list of ProgIDs while anything else is in them.
Section "Uninstall"
    Delete "$SMPROGRAMS\OSTREVALE.lnk"
    Delete "$INSTDIR\ostrevale.exe"
    Delete "$INSTDIR\ostrevale-cli.exe"
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\LICENSE"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    DeleteRegValue HKLM "Software\Classes\.img\OpenWithProgids" "${PROGID}"
    DeleteRegKey /ifempty HKLM "Software\Classes\.img\OpenWithProgids"
    DeleteRegKey /ifempty HKLM "Software\Classes\.img"
    DeleteRegKey HKLM "Software\Classes\${PROGID}"
    DeleteRegKey HKLM "${APP_KEY}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${NotifyShell_AssocChanged}
SectionEnd
