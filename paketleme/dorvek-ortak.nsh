; What the installer (dorvek-kurulum.nsi) and the uninstaller
; (dorvek-kaldir.nsi) share: the names both use, their version block and
; manifest, and how each knows that DORVEK runs.
;
; Both are made with the defines below (package-windows passes them):
;   SURUM       the program's version text, MEVCUT_SURUM in app/app.hpp
;   SURUM_SAYI  the same as four numbers, a.b.c.d, for the version block
;   SIMGE       the program's icon
;   CALISIYOR_ISARETI  the name of the mutex that DORVEK holds while it runs

!ifndef SURUM
  !error "SURUM verilmedi"
!endif
!ifndef SURUM_SAYI
  !error "SURUM_SAYI verilmedi"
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
!define MASAUSTU_KISAYOLU "$DESKTOP\DORVEK.lnk"
; Exit status of a run that changed nothing because DORVEK runs.
!define CALISIYOR_DURUMU 2

; The version block Explorer shows in the file's properties: after
; MUI_LANGUAGE, which defines LANG_TURKISH.
!macro DORVEK_SURUM_BLOGU ACIKLAMA DOSYA_ADI
  VIProductVersion "${SURUM_SAYI}"
  VIFileVersion "${SURUM_SAYI}"
  VIAddVersionKey /LANG=${LANG_TURKISH} "ProductName" "DORVEK"
  VIAddVersionKey /LANG=${LANG_TURKISH} "CompanyName" "${YAYINCI}"
  VIAddVersionKey /LANG=${LANG_TURKISH} "FileDescription" "${ACIKLAMA}"
  VIAddVersionKey /LANG=${LANG_TURKISH} "FileVersion" "${SURUM}"
  VIAddVersionKey /LANG=${LANG_TURKISH} "ProductVersion" "${SURUM}"
  VIAddVersionKey /LANG=${LANG_TURKISH} "LegalCopyright" "© DORVEK. Tüm hakları saklıdır."
  VIAddVersionKey /LANG=${LANG_TURKISH} "OriginalFilename" "${DOSYA_ADI}"
!macroend

; Our own manifest in place of the one makensis writes (which names the
; installer maker and leaves the pages blurred on a scaled screen): the
; rep's own rights, Windows 10 and 11, sharp on a scaled screen (the pages
; follow the system's scale), Common Controls 6. At the end of the script:
; MUI switches XPStyle on as its pages are declared, and any of these three
; would have makensis write its manifest over ours.
!macro DORVEK_MANIFESTI AD
  RequestExecutionLevel none
  ManifestSupportedOS none
  XPStyle off
  !tempfile MANIFEST_DOSYASI
  !appendfile /CHARSET=UTF8 /RAWNL "${MANIFEST_DOSYASI}" '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>$\r$\n'
  !appendfile /CHARSET=UTF8 /RAWNL "${MANIFEST_DOSYASI}" '<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">$\r$\n'
  !appendfile /CHARSET=UTF8 /RAWNL "${MANIFEST_DOSYASI}" '<assemblyIdentity type="win32" name="${AD}" version="${SURUM_SAYI}" processorArchitecture="amd64"/>$\r$\n'
  !appendfile /CHARSET=UTF8 /RAWNL "${MANIFEST_DOSYASI}" '<description>DORVEK</description>$\r$\n'
  !appendfile /CHARSET=UTF8 /RAWNL "${MANIFEST_DOSYASI}" '<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"><security><requestedPrivileges><requestedExecutionLevel level="asInvoker" uiAccess="false"/></requestedPrivileges></security></trustInfo>$\r$\n'
  !appendfile /CHARSET=UTF8 /RAWNL "${MANIFEST_DOSYASI}" '<compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1"><application><supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/></application></compatibility>$\r$\n'
  !appendfile /CHARSET=UTF8 /RAWNL "${MANIFEST_DOSYASI}" '<application xmlns="urn:schemas-microsoft-com:asm.v3"><windowsSettings><dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware></windowsSettings></application>$\r$\n'
  !appendfile /CHARSET=UTF8 /RAWNL "${MANIFEST_DOSYASI}" '<dependency><dependentAssembly><assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/></dependentAssembly></dependency>$\r$\n'
  !appendfile /CHARSET=UTF8 /RAWNL "${MANIFEST_DOSYASI}" '</assembly>$\r$\n'
  PEAddResource /OVERWRITE "${MANIFEST_DOSYASI}" "#24" "#1"
  !delfile "${MANIFEST_DOSYASI}"
  !undef MANIFEST_DOSYASI
!macroend

; Whether DORVEK runs in this session: $0 is 1 when its mutex exists.
Function calisiyor_mu
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${CALISIYOR_ISARETI}") p .r1'
  ${If} $1 != 0
    System::Call 'kernel32::CloseHandle(p r1)'
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
FunctionEnd

; A page of its own, shown only while DORVEK runs: "Yeniden dene" looks
; again, "Vazgeç" ends the program having changed nothing.
Function calisiyor_sayfasi
  Call calisiyor_mu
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

Function calisiyor_sayfasindan_cik
  Call calisiyor_mu
  ${If} $0 == 1
    Abort
  ${EndIf}
FunctionEnd

; The page before the first one a rep works on is the one above, which is
; skipped unless DORVEK runs: going back to it would end the program
; without a word.
Function geri_dugmesini_kapat
  GetDlgItem $0 $HWNDPARENT 3
  EnableWindow $0 0
FunctionEnd

; Before the first change: a silent run ends here; a rep who started
; DORVEK after the pages above is asked once more.
Function kapaliyken_devam_et
  ${Do}
    Call calisiyor_mu
    ${If} $0 == 0
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "DORVEK şu anda çalışıyor. DORVEK'i kapatın, sonra Yeniden dene düğmesine basın." /SD IDCANCEL IDRETRY +2
    ${Break}
  ${Loop}
  SetErrorLevel ${CALISIYOR_DURUMU}
  Quit
FunctionEnd
