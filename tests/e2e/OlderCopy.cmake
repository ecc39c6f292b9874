# The plug-in as it was released at 1.0.0, before the one-copy marker, for the cases where
# such a copy serves and a newer one is loaded beside it, or it is loaded after a newer one: built from its own commit with the
# toolchain file of that commit. A clone has the commit in its history (git archive, at
# configure time, once); a tree without history (an export) can name an unpacked copy of that
# commit's tree with TAXI_OLDER_COPY_SOURCE, in the environment or the cache. Without either,
# the case fails and says so: it never passes without the old copy.
set(taxi_older_commit d556fd8aa2dc4bbe4c24fe76ac76a240a59a7aaa)  # VERSION 1.0.0
set(TAXI_OLDER_COPY_SOURCE "$ENV{TAXI_OLDER_COPY_SOURCE}" CACHE PATH
    "An unpacked tree of commit ${taxi_older_commit} (1.0.0); empty: taken from git history")
set(taxi_older_dir ${CMAKE_BINARY_DIR}/older-copy)
set(taxi_older_source "")
if(TAXI_OLDER_COPY_SOURCE)
  set(taxi_older_source ${TAXI_OLDER_COPY_SOURCE})
else()
  set(taxi_older_stamp ${taxi_older_dir}/source-${taxi_older_commit})
  if(NOT EXISTS ${taxi_older_stamp})
    find_package(Git QUIET)
    if(GIT_FOUND)
      file(REMOVE_RECURSE ${taxi_older_dir}/source)
      file(MAKE_DIRECTORY ${taxi_older_dir})
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} archive --format=tar
                              -o ${taxi_older_dir}/source.tar ${taxi_older_commit}
                      RESULT_VARIABLE taxi_older_result ERROR_QUIET)
      if(taxi_older_result EQUAL 0)
        file(ARCHIVE_EXTRACT INPUT ${taxi_older_dir}/source.tar
             DESTINATION ${taxi_older_dir}/source)
        file(REMOVE ${taxi_older_dir}/source.tar)
        file(TOUCH ${taxi_older_stamp})
      endif()
    endif()
  endif()
  if(EXISTS ${taxi_older_stamp})
    set(taxi_older_source ${taxi_older_dir}/source)
  endif()
endif()

if(taxi_older_source)
  include(ExternalProject)
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(taxi_older_build $(MAKE) TaxiService)
  else()
    set(taxi_older_build ${CMAKE_COMMAND} --build <BINARY_DIR> --target TaxiService)
  endif()
  ExternalProject_Add(taxi_older_copy
    SOURCE_DIR ${taxi_older_source}
    BINARY_DIR ${taxi_older_dir}/build
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${taxi_older_source}/cmake/i686-w64-mingw32.cmake
               -DCMAKE_BUILD_TYPE=Release
    # The plug-in alone, sharing this build's jobs.
    BUILD_COMMAND ${taxi_older_build}
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${taxi_older_dir}/build/plugin/TaxiService.asi)
  add_dependencies(HostLoader taxi_older_copy)
  set(taxi_older_asi "Z:${taxi_older_dir}/build/plugin/TaxiService.asi")
else()
  message(WARNING "the 1.0.0 plug-in cannot be built: no git history of commit "
                  "${taxi_older_commit} here and no TAXI_OLDER_COPY_SOURCE; its case fails")
  set(taxi_older_asi "missing:no-git-history-and-no-TAXI_OLDER_COPY_SOURCE")
endif()
foreach(case older_copy_serves_100 older_copy_loaded_after_from_scripts_100
             older_copy_loaded_after_under_later_name_100)
  set(taxi_case_args_${case} ${taxi_older_asi})
endforeach()
