; The Windows installer of DORVEK (NSIS, Unicode, x86-64). Installs for the current
; user alone, into their programs folder, with no administrator rights: a
; Start-menu shortcut that starts dorvek.exe (a console program, so Windows
; opens its console window), one for the rep's guide, on the rep's choice
; one on the desktop, and the uninstaller kaldir.exe (made first, from
; dorvek-kaldir.nsi) listed in "Apps".
;
; Neither the installer nor the uninstaller touches a file while DORVEK runs
; (the program opens the named mutex CALISIYOR_ISARETI for as long as it
; runs): the rep is asked to close it first, and a silent run ends with exit
; status 2, having changed nothing. The uninstall entry is written last,
; once everything it describes is in place.
;
; makensis -INPUTCHARSET UTF8 -DKAYNAK=<folder with dorvek.exe, KULLANIM.txt,
;          templates\ and chrome-win64\> -DKALDIRICI=<kaldir.exe> -DCIKTI=<installer .exe>
;          -DSURUM=<version> -DSURUM_SAYI=<a.b.c.d> -DSIMGE=<.ico>
;          -DCALISIYOR_ISARETI=<mutex name> dorvek-kurulum.nsi

; A 64-bit installer: the program is x86-64 only, and a 32-bit one would also
; need the 32-bit half of Wine to be tried here.
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"

!ifndef KAYNAK
  !error "KAYNAK verilmedi"
!endif
!ifndef KALDIRICI
  !error "KALDIRICI verilmedi"
!endif
!ifndef CIKTI
  !error "CIKTI verilmedi"
!endif
SetCompressor /SOLID lzma
; makensis works in the folder of the script.
!include "dorvek-ortak.nsh"

Name "DORVEK"
Caption "DORVEK Kurulumu"
BrandingText "DORVEK ${SURUM}"
OutFile "${CIKTI}"
InstallDir "$LOCALAPPDATA\Programs\DORVEK"
InstallDirRegKey HKCU "Software\DORVEK" "KurulumKlasoru"
; A file that cannot be written stops the install (Yeniden dene / Vazgeç);
; it is never skipped, which would leave an old program under a new version.
AllowSkipFiles off
; The progress page says what is done in our words; the stock lines
; ("Aç: dorvek.exe") are neither Turkish nor needed.
ShowInstDetails nevershow

!define MUI_ICON "${SIMGE}"

; The stock Turkish texts lack letters (bilgisayariniza, basarak) and have
; misspellings: every text of the pages used here is our own.
Page custom calisiyor_sayfasi calisiyor_sayfasindan_cik

!define MUI_PAGE_HEADER_TEXT "Kurulum klasörü"
!define MUI_PAGE_HEADER_SUBTEXT "DORVEK'in kurulacağı klasörü seçin."
!define MUI_DIRECTORYPAGE_TEXT_TOP "DORVEK aşağıdaki klasöre kurulacak. Başka bir klasöre kurmak için Gözat düğmesine basıp o klasörü seçin. $_CLICK"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Kurulum klasörü"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW geri_dugmesini_kapat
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
; Off unless the rep asks for it; a silent install makes none.
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Masaüstüne DORVEK kısayolu koy"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION masaustu_kisayolu_koy
!define MUI_FINISHPAGE_BUTTON "&Bitir"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_LANGUAGE "Turkish"

!insertmacro DORVEK_SURUM_BLOGU "DORVEK kurulumu" "dorvek-kurulum.exe"

Function masaustu_kisayolu_koy
  SetShellVarContext current
  CreateShortCut "${MASAUSTU_KISAYOLU}" "$INSTDIR\dorvek.exe" "" "$INSTDIR\dorvek.exe" 0
FunctionEnd

Function .onInit
  ${If} ${Silent}
    Call kapaliyken_devam_et
  ${EndIf}
FunctionEnd

Section "DORVEK"
  SetShellVarContext current
  Call kapaliyken_devam_et
  SetDetailsPrint textonly
  DetailPrint "DORVEK'in dosyaları kopyalanıyor..."
  SetDetailsPrint none
  SetOutPath "$INSTDIR"
  File "${KAYNAK}\dorvek.exe"
  File "${KAYNAK}\KULLANIM.txt"
  SetOutPath "$INSTDIR\templates"
  File /r "${KAYNAK}\templates\*.*"
  SetOutPath "$INSTDIR\chrome-win64"
  File /r "${KAYNAK}\chrome-win64\*.*"
  SetOutPath "$INSTDIR"
  File "/oname=kaldir.exe" "${KALDIRICI}"

  CreateShortCut "$SMPROGRAMS\DORVEK.lnk" "$INSTDIR\dorvek.exe" "" "$INSTDIR\dorvek.exe" 0
  CreateShortCut "${KILAVUZ_KISAYOLU}" "$INSTDIR\KULLANIM.txt"

  ; Last: the entry in "Apps" describes what is now in place. Its size is
  ; what this section installs, as makensis counted it.
  SectionGetSize 0 $0
  WriteRegStr HKCU "Software\DORVEK" "KurulumKlasoru" "$INSTDIR"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "DisplayName" "DORVEK"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "DisplayVersion" "${SURUM}"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "Publisher" "${YAYINCI}"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "DisplayIcon" "$INSTDIR\dorvek.exe,0"
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${KALDIRMA_ANAHTARI}" "EstimatedSize" "$0"
  ; The uninstaller runs where it is, so its exit status is its own.
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "UninstallString" '"$INSTDIR\kaldir.exe"'
  WriteRegStr HKCU "${KALDIRMA_ANAHTARI}" "QuietUninstallString" '"$INSTDIR\kaldir.exe" /S'
  WriteRegDWORD HKCU "${KALDIRMA_ANAHTARI}" "NoModify" 1
  WriteRegDWORD HKCU "${KALDIRMA_ANAHTARI}" "NoRepair" 1
  SetDetailsPrint textonly
  DetailPrint "DORVEK kuruldu."
SectionEnd

!insertmacro DORVEK_MANIFESTI "DORVEK.Kurulum"
