; The Windows installer of DORVEK (NSIS, Unicode, x86-64). Installs for the current
; user alone, into their programs folder, with no administrator rights: a
; Start-menu shortcut that starts dorvek.exe (a console program, so Windows
; opens its console window), and an uninstaller listed in "Apps".
;
; makensis -DKAYNAK=<folder with dorvek.exe, templates\ and chrome-win64\>
;          -DCIKTI=<installer .exe> -DSURUM=<version> dorvek-kurulum.nsi

; A 64-bit installer: the program is x86-64 only, and a 32-bit one would also
; need the 32-bit half of Wine to be tried here.
Target amd64-unicode
!include "MUI2.nsh"

!ifndef KAYNAK
  !error "KAYNAK verilmedi"
!endif
!ifndef CIKTI
  !error "CIKTI verilmedi"
!endif
!ifndef SURUM
  !define SURUM "1.0"
!endif

!define KALDIRMA_ANAHTARI "Software\Microsoft\Windows\CurrentVersion\Uninstall\DORVEK"

Name "DORVEK"
OutFile "${CIKTI}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\DORVEK"
InstallDirRegKey HKCU "Software\DORVEK" "KurulumKlasoru"
SetCompressor /SOLID lzma

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Turkish"

Section "DORVEK"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${KAYNAK}\dorvek.exe"
  SetOutPath "$INSTDIR\templates"
  File /r "${KAYNAK}\templates\*.*"
  SetOutPath "$INSTDIR\chrome-win64"
  File /r "${KAYNAK}\chrome-win64\*.*"
  SetOutPath "$INSTDIR"

  CreateShortCut "$SMPROGRAMS\DORVEK.lnk" "$INSTDIR\dorvek.exe" "" "$INSTDIR\dorvek.exe" 0
  WriteUninstaller "$INSTDIR\kaldir.exe"
  WriteRegStr HKCU "Software\DORVEK" "KurulumKlasoru" "$INSTDIR"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "DisplayName" "DORVEK"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "DisplayVersion" "${SURUM}"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "DisplayIcon" "$INSTDIR\dorvek.exe"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "UninstallString" '"$INSTDIR\kaldir.exe"'
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "QuietUninstallString" '"$INSTDIR\kaldir.exe" /S'
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${KALDIRMA_ANAHTARI}" "NoModify" 1
  WriteRegDWORD HKCU "${KALDIRMA_ANAHTARI}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\DORVEK.lnk"
  RMDir /r "$INSTDIR\templates"
  RMDir /r "$INSTDIR\chrome-win64"
  Delete "$INSTDIR\dorvek.exe"
  Delete "$INSTDIR\kaldir.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${KALDIRMA_ANAHTARI}"
  DeleteRegKey HKCU "Software\DORVEK"
SectionEnd
