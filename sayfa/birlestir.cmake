# Puts the page together from its files: the markup sayfa.html with the
# style sheet inline in its <style> and the scripts in its one <script>.
# The scripts are ES modules; esbuild joins them, from the wiring
# (betik/baglanti.js) along its imports, into one function, so that what a
# file does not export stays its own and nothing reaches the window. The
# page is one document with everything inline, so a content security
# policy can allow exactly its one style and one script.
#
#   cmake -DCIKTI=<index.html> [-DDENEME=ON] [-DESBUILD=<esbuild>] -P sayfa/birlestir.cmake
#
# DENEME=ON starts from the test hook (deneme_kancasi.js) instead, which
# imports the wiring first and then sets window.dorvek: the test build's
# page; the shipped page never carries it.

if(NOT CIKTI)
  message(FATAL_ERROR "birlestir.cmake: CIKTI (the page to write) is not set")
endif()
set(kaynak "${CMAKE_CURRENT_LIST_DIR}")
if(NOT ESBUILD)
  find_program(ESBUILD NAMES esbuild REQUIRED)
endif()

# A part must not hold a Mustache tag, which the server would render (only
# the markup holds the page's values), and opens with a comment line that
# says what it holds.
function(parca_denetle yol metin)
  if(NOT metin MATCHES "^(// |/\\* )[^\n]+\n")
    message(FATAL_ERROR "sayfa/${yol}: the first line must be a comment saying what the file holds")
  endif()
  string(FIND "${metin}" "{{" yer)
  if(NOT yer EQUAL -1)
    message(FATAL_ERROR "sayfa/${yol}: holds '{{', which the server would take for a template tag")
  endif()
endfunction()

file(GLOB betikler RELATIVE "${kaynak}" "${kaynak}/betik/*.js")
foreach(yol IN LISTS betikler ITEMS deneme_kancasi.js)
  file(READ "${kaynak}/${yol}" metin)
  parca_denetle("${yol}" "${metin}")
endforeach()

if(DENEME)
  set(giris deneme_kancasi.js)
else()
  set(giris betik/baglanti.js)
endif()
# Not minified: a stack trace a rep sends reads as the files do. The
# modules are strict; the banner keeps the joined script so.
execute_process(
  COMMAND "${ESBUILD}" "${giris}" --bundle --format=iife --target=es2020 --charset=utf8
          "--banner:js='use strict';" --log-level=warning
  WORKING_DIRECTORY "${kaynak}"
  OUTPUT_VARIABLE betik
  ERROR_VARIABLE hata
  RESULT_VARIABLE sonuc)
if(NOT sonuc EQUAL 0 OR NOT hata STREQUAL "")
  message(FATAL_ERROR "esbuild could not join the page's scripts from sayfa/${giris}:\n${hata}")
endif()
string(REGEX REPLACE "\n$" "" betik "${betik}")
string(FIND "${betik}" "{{" yer)
if(NOT yer EQUAL -1)
  message(FATAL_ERROR "the joined script holds '{{', which the server would take for a template tag")
endif()
string(TOLOWER "${betik}" kucuk)
string(FIND "${kucuk}" "</script" yer)
if(NOT yer EQUAL -1)
  message(FATAL_ERROR "the joined script holds '</script', which would end the page's <script> early")
endif()

file(READ "${kaynak}/stil.css" stil)
parca_denetle(stil.css "${stil}")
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
