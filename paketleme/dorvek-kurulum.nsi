; The Windows installer of DORVEK (NSIS, Unicode, x86-64). Installs for the current
; user alone, into their programs folder, with no administrator rights: a
; Start-menu shortcut that starts dorvek.exe (a console program, so Windows
; opens its console window), one for the rep's guide, and an uninstaller
; listed in "Apps".
;
; Neither the installer nor the uninstaller touches a file while DORVEK runs
; (the program opens the named mutex CALISIYOR_ISARETI for as long as it
; runs): the rep is asked to close it first, and a silent run ends with exit
; status 2, having changed nothing. The uninstall entry is written last,
; once everything it describes is in place.
;
; makensis -INPUTCHARSET UTF8 -DKAYNAK=<folder with dorvek.exe, KULLANIM.txt,
;          templates\ and chrome-win64\> -DCIKTI=<installer .exe> -DSURUM=<version>
;          -DSIMGE=<.ico> -DCALISIYOR_ISARETI=<mutex name> dorvek-kurulum.nsi

; A 64-bit installer: the program is x86-64 only, and a 32-bit one would also
; need the 32-bit half of Wine to be tried here.
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"
!include "FileFunc.nsh"

!ifndef KAYNAK
  !error "KAYNAK verilmedi"
!endif
!ifndef CIKTI
  !error "CIKTI verilmedi"
!endif
!ifndef SURUM
  !error "SURUM verilmedi"
!endif
!ifndef SIMGE
  !error "SIMGE verilmedi"
!endif
!ifndef CALISIYOR_ISARETI
  !error "CALISIYOR_ISARETI verilmedi"
!endif

!define KALDIRMA_ANAHTARI "Software\Microsoft\Windows\CurrentVersion\Uninstall\DORVEK"
!define YAYINCI "DORVEK"
!define KILAVUZ_KISAYOLU "$SMPROGRAMS\DORVEK Kullanım Kılavuzu.lnk"
; Exit status of a run that changed nothing because DORVEK runs.
!define CALISIYOR_DURUMU 2

Name "DORVEK"
Caption "DORVEK Kurulumu"
UninstallCaption "DORVEK'i Kaldır"
BrandingText "DORVEK ${SURUM}"
OutFile "${CIKTI}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\DORVEK"
InstallDirRegKey HKCU "Software\DORVEK" "KurulumKlasoru"
SetCompressor /SOLID lzma
; A file that cannot be written stops the install (Yeniden dene / Vazgeç);
; it is never skipped, which would leave an old program under a new version.
AllowSkipFiles off
ShowInstDetails hide
ShowUninstDetails hide

!define MUI_ICON "${SIMGE}"
!define MUI_UNICON "${SIMGE}"

; The stock Turkish texts lack letters (bilgisayariniza, basarak) and have
; misspellings: every text of the pages used here is our own.
Page custom calisiyor_sayfasi calisiyor_sayfasindan_cik

!define MUI_PAGE_HEADER_TEXT "Kurulum klasörü"
!define MUI_PAGE_HEADER_SUBTEXT "DORVEK'in kurulacağı klasörü seçin."
!define MUI_DIRECTORYPAGE_TEXT_TOP "DORVEK aşağıdaki klasöre kurulacak. Başka bir klasöre kurmak için Gözat düğmesine basıp o klasörü seçin. $_CLICK"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Kurulum klasörü"
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "Kuruluyor"
!define MUI_PAGE_HEADER_SUBTEXT "DORVEK kurulurken lütfen bekleyin."
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Kurulum tamamlandı"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "DORVEK kuruldu."
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Kurulum durduruldu"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "DORVEK kurulmadı."
!insertmacro MUI_PAGE_INSTFILES
; MUI forgets these two itself.
!undef MUI_INSTFILESPAGE_ABORTHEADER_TEXT
!undef MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT

!define MUI_FINISHPAGE_NOREBOOTSUPPORT
!define MUI_FINISHPAGE_TITLE "DORVEK kuruldu"
!define MUI_FINISHPAGE_TEXT "DORVEK bilgisayarınıza kuruldu. Başlat menüsündeki DORVEK kısayoluyla başlatabilirsiniz; kullanım kılavuzu da Başlat menüsündedir.$\r$\n$\r$\nKurulumu kapatmak için Bitir düğmesine basın."
!define MUI_FINISHPAGE_RUN "$INSTDIR\dorvek.exe"
!define MUI_FINISHPAGE_RUN_TEXT "DORVEK'i şimdi başlat"
!define MUI_FINISHPAGE_BUTTON "&Bitir"
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.calisiyor_sayfasi un.calisiyor_sayfasindan_cik

!define MUI_PAGE_HEADER_TEXT "DORVEK'i kaldır"
!define MUI_PAGE_HEADER_SUBTEXT "DORVEK bu bilgisayardan kaldırılacak."
!define MUI_UNCONFIRMPAGE_TEXT_TOP "DORVEK aşağıdaki klasörden kaldırılacak. Müşteri defteriniz tarayıcıda durur ve kaldırılmaz. $_CLICK"
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "Kaldırılacak klasör:"
!insertmacro MUI_UNPAGE_CONFIRM

!define MUI_PAGE_HEADER_TEXT "Kaldırılıyor"
!define MUI_PAGE_HEADER_SUBTEXT "DORVEK kaldırılırken lütfen bekleyin."
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Kaldırma tamamlandı"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "DORVEK bu bilgisayardan kaldırıldı."
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Kaldırma durduruldu"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "DORVEK kaldırılmadı."
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Turkish"

; Whether DORVEK runs in this session: $0 is 1 when its mutex exists.
!macro CALISIYOR_MU un
  Function ${un}calisiyor_mu
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${CALISIYOR_ISARETI}") p .r1'
    ${If} $1 != 0
      System::Call 'kernel32::CloseHandle(p r1)'
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
  FunctionEnd

  ; A page of its own, shown only while DORVEK runs: "Yeniden dene" looks
  ; again, "Vazgeç" ends the installer having changed nothing.
  Function ${un}calisiyor_sayfasi
    Call ${un}calisiyor_mu
    ${If} $0 == 0
      Abort
    ${EndIf}
    !insertmacro MUI_HEADER_TEXT "DORVEK açık" "Devam etmeden önce DORVEK'i kapatın."
    nsDialogs::Create 1018
    Pop $1
    ${NSD_CreateLabel} 0 0 100% 100% "DORVEK şu anda çalışıyor. Açıkken dosyaları değiştirilemez.$\r$\n$\r$\nSayfadaki Programı Kapat düğmesiyle ya da konsol penceresini kapatarak DORVEK'i kapatın, sonra Yeniden dene düğmesine basın."
    Pop $1
    GetDlgItem $1 $HWNDPARENT 1
    SendMessage $1 ${WM_SETTEXT} 0 "STR:Yeniden dene"
    nsDialogs::Show
  FunctionEnd

  Function ${un}calisiyor_sayfasindan_cik
    Call ${un}calisiyor_mu
    ${If} $0 == 1
      Abort
    ${EndIf}
  FunctionEnd

  ; Before the first change: a silent run ends here; a rep who started
  ; DORVEK after the pages above is asked once more.
  Function ${un}kapaliyken_devam_et
    ${Do}
      Call ${un}calisiyor_mu
      ${If} $0 == 0
        Return
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "DORVEK şu anda çalışıyor. DORVEK'i kapatın, sonra Yeniden dene düğmesine basın." /SD IDCANCEL IDRETRY +2
      ${Break}
    ${Loop}
    SetErrorLevel ${CALISIYOR_DURUMU}
    Quit
  FunctionEnd
!macroend
!insertmacro CALISIYOR_MU ""
!insertmacro CALISIYOR_MU "un."

Function .onInit
  ${If} ${Silent}
    Call kapaliyken_devam_et
  ${EndIf}
FunctionEnd

Section "DORVEK"
  SetShellVarContext current
  Call kapaliyken_devam_et
  SetOutPath "$INSTDIR"
  File "${KAYNAK}\dorvek.exe"
  File "${KAYNAK}\KULLANIM.txt"
  SetOutPath "$INSTDIR\templates"
  File /r "${KAYNAK}\templates\*.*"
  SetOutPath "$INSTDIR\chrome-win64"
  File /r "${KAYNAK}\chrome-win64\*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\kaldir.exe"

  CreateShortCut "$SMPROGRAMS\DORVEK.lnk" "$INSTDIR\dorvek.exe" "" "$INSTDIR\dorvek.exe" 0
  CreateShortCut "${KILAVUZ_KISAYOLU}" "$INSTDIR\KULLANIM.txt"

  ; Last: the entry in "Apps" describes what is now in place.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKCU "Software\DORVEK" "KurulumKlasoru" "$INSTDIR"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "DisplayName" "DORVEK"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "DisplayVersion" "${SURUM}"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "Publisher" "${YAYINCI}"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "DisplayIcon" "$INSTDIR\dorvek.exe,0"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${KALDIRMA_ANAHTARI}" "EstimatedSize" "$0"
  ; In place (_?=), so that the uninstaller's exit status is its own.
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "UninstallString" '"$INSTDIR\kaldir.exe" _?=$INSTDIR'
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "QuietUninstallString" '"$INSTDIR\kaldir.exe" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${KALDIRMA_ANAHTARI}" "NoModify" 1
  WriteRegDWORD HKCU "${KALDIRMA_ANAHTARI}" "NoRepair" 1
SectionEnd

; The uninstaller cannot remove itself while it runs. Started in place
; (_?= names the install folder, as the "Apps" entry does), it answers for
; DORVEK running and then hands the work to a copy of itself outside the
; folder, which it does not wait for; started otherwise, NSIS has made that
; copy already.
Function un.onInit
  ${If} ${Silent}
    Call un.kapaliyken_devam_et
  ${EndIf}
  ${If} $EXEDIR == $INSTDIR
    InitPluginsDir
    GetTempFileName $0
    Delete $0
    CreateDirectory $0
    CopyFiles /SILENT "$EXEPATH" "$0\kaldir.exe"
    ${If} ${Silent}
      Exec '"$0\kaldir.exe" /S _?=$INSTDIR'
    ${Else}
      Exec '"$0\kaldir.exe" _?=$INSTDIR'
    ${EndIf}
    ; Leaving here is no failure: the copy does the work.
    SetErrorLevel 0
    Quit
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.kapaliyken_devam_et
  ; The program first: while it cannot go, nothing else does.
  Delete "$INSTDIR\dorvek.exe"
  ${If} ${FileExists} "$INSTDIR\dorvek.exe"
    MessageBox MB_OK|MB_ICONSTOP "dorvek.exe silinemedi; DORVEK kaldırılmadı." /SD IDOK
    SetErrorLevel ${CALISIYOR_DURUMU}
    Quit
  ${EndIf}
  Delete "$SMPROGRAMS\DORVEK.lnk"
  Delete "${KILAVUZ_KISAYOLU}"
  RMDir /r "$INSTDIR\templates"
  RMDir /r "$INSTDIR\chrome-win64"
  Delete "$INSTDIR\KULLANIM.txt"
  ; The copy that started this one may take a moment to end.
  ${For} $0 1 50
    Delete "$INSTDIR\kaldir.exe"
    ${IfNot} ${FileExists} "$INSTDIR\kaldir.exe"
      ${Break}
    ${EndIf}
    Sleep 100
  ${Next}
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${KALDIRMA_ANAHTARI}"
  DeleteRegKey HKCU "Software\DORVEK"
SectionEnd
