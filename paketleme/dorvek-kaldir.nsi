; DORVEK's uninstaller, kaldir.exe, which the installer puts beside
; dorvek.exe. It removes the folder it stands in: the program, the page, the
; Chromium, the guide, the shortcuts and the uninstall entry. The rep's lead
; book lives in the browser and stays.
;
; It is a program of its own, not one that makensis derives from the
; installer: such a one always hands itself over to a copy in the temporary
; folder and ends at once with status 0, so that a silent run could never
; say that DORVEK runs, and the copy stays behind. This one runs where it
; is, and its exit status is the outcome (2: DORVEK runs, nothing changed).
; A program cannot remove its own file while it runs, so the last step
; hands that to kaldirma_sonu.exe (launcher/kaldirma_sonu-win32.cpp), run
; from the temporary folder, which waits for this one to end, removes
; kaldir.exe and the folder, and is itself removed by Windows as it ends.
;
; makensis -INPUTCHARSET UTF8 -DCIKTI=<kaldir.exe> -DKALDIRMA_SONU=<kaldirma_sonu.exe>
;          -DSURUM=<version> -DSURUM_SAYI=<a.b.c.d> -DSIMGE=<.ico>
;          -DCALISIYOR_ISARETI=<mutex name> dorvek-kaldir.nsi

Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"

!ifndef CIKTI
  !error "CIKTI verilmedi"
!endif
!ifndef KALDIRMA_SONU
  !error "KALDIRMA_SONU verilmedi"
!endif
SetCompressor /SOLID lzma
; makensis works in the folder of the script.
!include "dorvek-ortak.nsh"

Name "DORVEK"
Caption "DORVEK'i Kaldır"
BrandingText "DORVEK ${SURUM}"
OutFile "${CIKTI}"
ShowInstDetails nevershow

!define MUI_ICON "${SIMGE}"

Page custom calisiyor_sayfasi calisiyor_sayfasindan_cik
Page custom onay_sayfasi

!define MUI_PAGE_HEADER_TEXT "Kaldırılıyor"
!define MUI_PAGE_HEADER_SUBTEXT "DORVEK kaldırılırken lütfen bekleyin."
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Kaldırma tamamlandı"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "DORVEK bu bilgisayardan kaldırıldı."
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Kaldırma durduruldu"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "DORVEK kaldırılmadı."
!insertmacro MUI_PAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Turkish"

!insertmacro DORVEK_SURUM_BLOGU "DORVEK kaldırma programı" "kaldir.exe"

; What is removed, from where; its label on a line of its own, above the
; folder, so that neither is cut.
Function onay_sayfasi
  !insertmacro MUI_HEADER_TEXT "DORVEK'i kaldır" "DORVEK bu bilgisayardan kaldırılacak."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 30u "DORVEK aşağıdaki klasörden kaldırılacak. Müşteri defteriniz tarayıcıda durur ve kaldırılmaz. Kaldırmak için Kaldır düğmesine basın."
  Pop $0
  ${NSD_CreateLabel} 0 40u 100% 10u "Kaldırılacak klasör:"
  Pop $0
  ${NSD_CreateText} 0 52u 100% 13u "$INSTDIR"
  Pop $0
  SendMessage $0 ${EM_SETREADONLY} 1 0
  GetDlgItem $0 $HWNDPARENT 1
  SendMessage $0 ${WM_SETTEXT} 0 "STR:Kaldır"
  Call geri_dugmesini_kapat
  nsDialogs::Show
FunctionEnd

Function .onInit
  StrCpy $INSTDIR $EXEDIR
  ${If} ${Silent}
    Call kapaliyken_devam_et
  ${EndIf}
FunctionEnd

Section
  SetShellVarContext current
  Call kapaliyken_devam_et
  SetDetailsPrint textonly
  DetailPrint "DORVEK kaldırılıyor..."
  SetDetailsPrint none
  ; The program first: while it cannot go, nothing else does.
  Delete "$INSTDIR\dorvek.exe"
  ${If} ${FileExists} "$INSTDIR\dorvek.exe"
    MessageBox MB_OK|MB_ICONSTOP "dorvek.exe silinemedi; DORVEK kaldırılmadı." /SD IDOK
    SetErrorLevel ${CALISIYOR_DURUMU}
    Quit
  ${EndIf}
  Delete "$SMPROGRAMS\DORVEK.lnk"
  Delete "${KILAVUZ_KISAYOLU}"
  Delete "${MASAUSTU_KISAYOLU}"
  RMDir /r "$INSTDIR\templates"
  RMDir /r "$INSTDIR\chrome-win64"
  Delete "$INSTDIR\KULLANIM.txt"
  DeleteRegKey HKCU "${KALDIRMA_ANAHTARI}"
  DeleteRegKey HKCU "Software\DORVEK"
  SetDetailsPrint textonly
  DetailPrint "DORVEK kaldırıldı."
SectionEnd

; After the window has closed (or at the end of a silent run): the last
; step, kaldirma_sonu.exe, which removes this file and the folder once this
; program has ended. Put into the temporary folder and opened there for
; deletion on close; it inherits that handle and one to this process, so
; Windows removes its file as it ends. When anything of that fails,
; kaldir.exe stays in its folder and nothing is left elsewhere.
Function .onInstSuccess
  GetTempFileName $0
  SetDetailsPrint none
  File "/oname=$0" "${KALDIRMA_SONU}"
  ; DELETE, shared for reading and deletion, FILE_FLAG_DELETE_ON_CLOSE.
  System::Call 'kernel32::CreateFileW(w r0, i 0x00010000, i 5, p 0, i 3, i 0x04000000, p 0) p .r2'
  ${If} $2 == -1
    Delete $0
    Return
  ${EndIf}
  ; HANDLE_FLAG_INHERIT on it and on a handle to this process that the last
  ; step waits on (SYNCHRONIZE).
  System::Call 'kernel32::SetHandleInformation(p r2, i 1, i 1)'
  System::Call 'kernel32::GetCurrentProcess() p .r3'
  System::Call 'kernel32::DuplicateHandle(p r3, p r3, p r3, *p .r4, i 0x00100000, i 1, i 0) i .r5'
  ${If} $5 != 0
    StrCpy $R0 '"$0" $4 "$INSTDIR"'
    ; STARTUPINFOW (its size first, the rest zero) and PROCESS_INFORMATION.
    System::Alloc 104
    Pop $6
    System::Call '*$6(i 104)'
    System::Alloc 24
    Pop $7
    ; CREATE_NO_WINDOW: a console program with nothing to show.
    System::Call 'kernel32::CreateProcessW(w r0, w R0, p 0, p 0, i 1, i 0x08000000, p 0, p 0, p r6, p r7) i .r8'
    ${If} $8 != 0
      System::Call '*$7(p .r8, p .r9)'
      System::Call 'kernel32::CloseHandle(p r8)'
      System::Call 'kernel32::CloseHandle(p r9)'
    ${EndIf}
    System::Free $6
    System::Free $7
    System::Call 'kernel32::CloseHandle(p r4)'
  ${EndIf}
  ; The last step holds the file now; without it, this removes the file.
  System::Call 'kernel32::CloseHandle(p r2)'
FunctionEnd

!insertmacro DORVEK_MANIFESTI "DORVEK.Kaldir"
