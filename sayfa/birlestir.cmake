# Puts the page together from its files: the markup sayfa.html with the
# style sheet inline in its <style> and the scripts, in the order of
# betikler.txt, in its one <script>, inside one function so that nothing
# they declare reaches the window. The page is one document with everything inline, so a
# content security policy can allow exactly its one style and one script.
#
#   cmake -DCIKTI=<index.html> [-DDENEME=ON] -P sayfa/birlestir.cmake
#
# DENEME=ON adds the test hook (deneme_kancasi.js) at the end of the script:
# the test build's page; the shipped page never carries it.

file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/betikler.txt" BETIKLER REGEX "^[^#]")

if(NOT CIKTI)
  message(FATAL_ERROR "birlestir.cmake: CIKTI (the page to write) is not set")
endif()
set(kaynak "${CMAKE_CURRENT_LIST_DIR}")

# A part is taken whole; it must not hold a Mustache tag, which the server
# would render (only the markup holds the page's values), and it opens with
# a comment line that says what it holds.
function(parca_oku yol sonuc)
  file(READ "${kaynak}/${yol}" metin)
  if(NOT metin MATCHES "^(// |/\\* )[^\n]+\n")
    message(FATAL_ERROR "sayfa/${yol}: the first line must be a comment saying what the file holds")
  endif()
  string(FIND "${metin}" "{{" yer)
  if(NOT yer EQUAL -1)
    message(FATAL_ERROR "sayfa/${yol}: holds '{{', which the server would take for a template tag")
  endif()
  set(${sonuc} "${metin}" PARENT_SCOPE)
endfunction()

set(betik "(function () {\n'use strict';\n\n")
set(dosyalar ${BETIKLER})
if(DENEME)
  list(APPEND dosyalar deneme_kancasi.js)
endif()
foreach(dosya IN LISTS dosyalar)
  if(dosya STREQUAL "deneme_kancasi.js")
    parca_oku("${dosya}" metin)
  else()
    parca_oku("betik/${dosya}" metin)
  endif()
  string(APPEND betik "${metin}\n")
endforeach()
string(APPEND betik "})();")

parca_oku(stil.css stil)
string(REGEX REPLACE "\n$" "" stil "${stil}")
file(READ "${kaynak}/sayfa.html" sayfa)
foreach(isaret @@STIL@@ @@BETIK@@)
  string(FIND "${sayfa}" "${isaret}" ilk)
  string(FIND "${sayfa}" "${isaret}" son REVERSE)
  if(ilk EQUAL -1 OR NOT ilk EQUAL son)
    message(FATAL_ERROR "sayfa/sayfa.html: ${isaret} must stand exactly once")
  endif()
endforeach()
string(REPLACE "@@STIL@@" "${stil}" sayfa "${sayfa}")
string(REPLACE "@@BETIK@@" "${betik}" sayfa "${sayfa}")

# Written only when it changed, so that what depends on it is not rebuilt.
set(gecici "${CIKTI}.yeni")
file(WRITE "${gecici}" "${sayfa}")
file(COPY_FILE "${gecici}" "${CIKTI}" ONLY_IF_DIFFERENT)
file(REMOVE "${gecici}")
