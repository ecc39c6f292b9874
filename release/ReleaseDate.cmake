# Sets `date` to the day CHANGELOG.md (in SOURCE) gives VERSION, or, before it has one, to the
# earliest day a zip can hold: every entry of the release is dated so, never the day of packing.
set(date 1980-01-01)
string(REPLACE "." "\\." version_pattern "${VERSION}")
file(STRINGS ${SOURCE}/CHANGELOG.md headings ENCODING UTF-8 REGEX "^## ${version_pattern} ")
foreach(heading IN LISTS headings)
  if(heading MATCHES " ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    set(date ${CMAKE_MATCH_1})
    break()
  endif()
endforeach()
