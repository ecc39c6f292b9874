# Packs the release a second time and requires the very same bytes:
#   cmake -DARCHIVE=<the first zip> -DPLUGIN=<.asi> -DVERSION=<x.y.z> -DSOURCE=<repo>
#         -DWORK=<dir> -DPYTHON=<python3> -P CheckReproducible.cmake
# The second packing sees copies of every input with other times and modes, in another
# folder, under another time zone and umask: none of that may reach the zip.
set(copy ${WORK}/source)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${copy})
file(COPY ${SOURCE}/release ${SOURCE}/LICENSE ${SOURCE}/CHANGELOG.md ${SOURCE}/VERSION
          ${PLUGIN} DESTINATION ${copy})
file(GLOB_RECURSE inputs ${copy}/*)
execute_process(COMMAND touch -d "2001-09-09 01:46:40" ${inputs} RESULT_VARIABLE touched)
execute_process(COMMAND chmod 600 ${inputs} RESULT_VARIABLE moded)
if(NOT touched EQUAL 0 OR NOT moded EQUAL 0)
  message(FATAL_ERROR "could not change the copies' times and modes")
endif()
get_filename_component(plugin_name ${PLUGIN} NAME)

execute_process(
  COMMAND sh -c "umask 077 && exec \"$0\" \"$@\"" ${CMAKE_COMMAND} -E env TZ=Pacific/Kiritimati
          ${CMAKE_COMMAND} -DPLUGIN=${copy}/${plugin_name} -DVERSION=${VERSION}
          -DSOURCE=${copy} -DOUT=${WORK}/second -DPYTHON=${PYTHON}
          -P ${SOURCE}/release/Package.cmake
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the second packing failed")
endif()

get_filename_component(name ${ARCHIVE} NAME)
file(SHA256 ${ARCHIVE} first)
file(SHA256 ${WORK}/second/${name} second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "packed twice, the release differs:\n  ${first}  first\n  ${second}  second")
endif()
message(STATUS "packed twice, the same bytes: sha256 ${first}")
