# Reads the CPack configuration of the build (CPACK_CONFIG) and checks that
# the Debian packages carry the project's version (VERSION): the packages'
# own version and the app package's dependency on the command-line package.
cmake_minimum_required(VERSION 3.25)
include(${CPACK_CONFIG})
if(NOT CPACK_PACKAGE_VERSION STREQUAL VERSION)
  message(FATAL_ERROR "the packages' version is \"${CPACK_PACKAGE_VERSION}\", the project's ${VERSION}")
endif()
if(NOT CPACK_DEBIAN_APP_PACKAGE_DEPENDS STREQUAL "ntb-configurator-cli (= ${VERSION})")
  message(FATAL_ERROR "the app's package depends on \"${CPACK_DEBIAN_APP_PACKAGE_DEPENDS}\"")
endif()
