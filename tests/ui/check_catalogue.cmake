# Fails when a translation catalogue is not complete for the current sources:
# a text of the windows with no translation (new or unfinished), or an entry
# whose text the sources no longer have. lupdate runs on a copy of each
# catalogue; the catalogue itself is not changed.
# SOURCES names the folders whose texts the catalogues hold (comma-separated),
# ALIAS the core's mark of a translatable text as lupdate knows it.
#   cmake -DLUPDATE=... -DSOURCE_DIR=... -DSOURCES=src/ui,src/app,... -DALIAS=... -DWORK_DIR=...
#         -P check_catalogue.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" sources "${SOURCES}")
if(NOT sources)
  message(FATAL_ERROR "no source folders given (SOURCES)")
endif()
file(GLOB catalogues ${SOURCE_DIR}/translations/*.ts)
if(NOT catalogues)
  message(FATAL_ERROR "no translation catalogue in ${SOURCE_DIR}/translations")
endif()
file(MAKE_DIRECTORY ${WORK_DIR})
set(problems "")
foreach(catalogue IN LISTS catalogues)
  get_filename_component(name ${catalogue} NAME)
  file(COPY_FILE ${catalogue} ${WORK_DIR}/${name})
  execute_process(
    COMMAND ${LUPDATE} -silent -locations none -extensions cpp,h -I src/ui/include -tr-function-alias ${ALIAS} ${sources}
            -ts ${WORK_DIR}/${name}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "lupdate failed on ${name}")
  endif()
  file(READ ${WORK_DIR}/${name} text)
  string(REGEX MATCHALL "<message>[^<]*<source>[^<]*</source>[^<]*<translation type=\"(unfinished|vanished|obsolete)\"" open "${text}")
  foreach(entry IN LISTS open)
    string(REGEX REPLACE ".*<source>([^<]*)</source>.*type=\"([a-z]+)\"" "\\2: \\1" entry "${entry}")
    string(APPEND problems "  ${name}: ${entry}\n")
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "Translation catalogues not complete (build the target ntbconfig_lupdate, then translate the "
                      "unfinished entries):\n${problems}")
endif()
list(LENGTH catalogues count)
message(STATUS "${count} translation catalogue(s) complete")
