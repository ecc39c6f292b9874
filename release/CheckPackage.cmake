# Unpacks a release as a player would and checks what is in it:
#   cmake -DARCHIVE=<zip> -DVERSION=<x.y.z> -DWORK=<dir> -DSOURCE=<repo> -DPLUGIN=<.asi>
#         -DPYTHON=<python3> -P CheckPackage.cmake
set(unpacked ${WORK}/unpacked)
file(REMOVE_RECURSE ${unpacked})
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ARCHIVE} WORKING_DIRECTORY ${unpacked}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not unpack ${ARCHIVE}")
endif()

get_filename_component(name ${ARCHIVE} NAME)
if(NOT name STREQUAL "TaxiService-${VERSION}.zip")
  message(FATAL_ERROR "the release is named ${name}, not for version ${VERSION}")
endif()

# Unpacked into a game folder, it may overwrite nothing of another mod's: every file bears
# the plug-in's name, and nothing lies in a folder.
set(names TaxiService.asi TaxiService.ini TaxiService.txt TaxiService-LICENSE.txt
          TaxiService-CHANGELOG.txt)
file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${unpacked} ${unpacked}/*)
list(SORT files)
set(expected ${names})
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "the release holds [${files}], not [${expected}]")
endif()

# The entries in their fixed order, each dated the day the changelog gives this version.
include(${CMAKE_CURRENT_LIST_DIR}/ReleaseDate.cmake)
execute_process(COMMAND ${PYTHON} -m zipfile -l ${ARCHIVE} OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
string(REGEX MATCHALL "\n[^ \n]+ +[0-9-]+ [0-9:]+" entries "\n${listing}")
string(REGEX REPLACE "\n([^ \n]+) +([0-9-]+ [0-9:]+)" "\\1 \\2" entries "${entries}")
set(wanted "")
foreach(file IN LISTS names)
  list(APPEND wanted "${file} ${date} 00:00:00")
endforeach()
if(NOT result EQUAL 0 OR NOT entries STREQUAL wanted)
  message(FATAL_ERROR "the release's entries are\n  [${entries}]\nnot\n  [${wanted}]")
endif()

# The plug-in is the one built, byte for byte.
file(SHA256 ${unpacked}/TaxiService.asi packed)
file(SHA256 ${PLUGIN} built)
if(NOT packed STREQUAL built)
  message(FATAL_ERROR "the release's TaxiService.asi is not ${PLUGIN}")
endif()

# The text files are their sources with CRLF line ends, which every Windows editor shows.
foreach(pair "TaxiService.ini=release/TaxiService.ini" "TaxiService-LICENSE.txt=LICENSE"
             "TaxiService-CHANGELOG.txt=CHANGELOG.md")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 source)
  # As hex bytes each followed by a space, so that a match cannot straddle two bytes.
  file(READ ${SOURCE}/${source} want HEX)
  string(REGEX REPLACE "(..)" "\\1 " want "${want}")
  string(REPLACE "0d 0a " "0a " want "${want}")
  string(REPLACE "0a " "0d 0a " want "${want}")
  file(READ ${unpacked}/${file} got HEX)
  string(REGEX REPLACE "(..)" "\\1 " got "${got}")
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${file} is not ${source} with CRLF line ends")
  endif()
endforeach()

# ASCII only in every text file: a player's editor that assumes the Windows code page shows
# a UTF-8 dash as three odd letters. Each stray byte is named with its file and line.
execute_process(COMMAND ${PYTHON} -c [[
import sys
bad = []
for path in sys.argv[1:]:
    for number, line in enumerate(open(path, "rb").read().split(b"\n"), 1):
        for column, byte in enumerate(line, 1):
            if byte >= 0x80 or (byte < 0x20 and byte not in b"\r\t"):
                bad.append(f"{path.rsplit('/', 1)[-1]} line {number} column {column}: byte 0x{byte:02X}")
                break
print("\n".join(bad), end="")
]] ${unpacked}/TaxiService.ini ${unpacked}/TaxiService.txt ${unpacked}/TaxiService-LICENSE.txt
   ${unpacked}/TaxiService-CHANGELOG.txt
  OUTPUT_VARIABLE stray RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT stray STREQUAL "")
  message(FATAL_ERROR "the release's text files are not plain ASCII:\n${stray}")
endif()

# (Read as hex: file(READ) as text drops every CR.)
file(READ ${unpacked}/TaxiService.txt bytes HEX)
string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
string(REPLACE "0d 0a " "" bare "${bytes}")
if(bare MATCHES "0[ad] " OR bare STREQUAL bytes)
  message(FATAL_ERROR "the read-me's lines do not all end in CRLF")
endif()
file(READ ${unpacked}/TaxiService.txt readme)
string(FIND "${readme}" "Taxi Service ${VERSION}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the read-me does not name version ${VERSION}")
endif()
foreach(needed "ASI loader" "scripts" "builds 100, 110 and 120" "delete TaxiService.asi" "Hail a cab"
               "ten whole units" "Portland Docks")
  string(FIND "${readme}" "${needed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the read-me says nothing of \"${needed}\"")
  endif()
endforeach()

# The DLL's version resource holds the version as UTF-16 strings.
file(STRINGS ${unpacked}/TaxiService.asi versions ENCODING UTF-16LE REGEX "^[0-9]+\\.[0-9]+\\.[0-9]+$")
list(REMOVE_DUPLICATES versions)
if(NOT versions STREQUAL "${VERSION}")
  message(FATAL_ERROR "the DLL's version resource says [${versions}], not ${VERSION}")
endif()
message(STATUS "release ${name}: ${names}, dated ${date}, version ${VERSION} throughout")
