# The Windows programs' resources: the app's icon, version information and an
# application manifest, compiled by windres into each .exe.
#
#   ntb_add_windows_resources(<target> DESCRIPTION <text> [WINDOWS_APP])
#
# The icon is packaging/ntbconfig.svg drawn at 16 to 256 pixels (rsvg-convert)
# and packed into one .ico (icotool), at build time, so that it cannot drift
# from the picture the Linux app shows. The version is the project's
# (PROJECT_VERSION). The manifest makes UTF-8 the process's ANSI code page,
# runs the program as its user (no elevation) and names the Windows versions
# it was made for; WINDOWS_APP adds what a program with windows needs: per
# monitor DPI awareness (version 2; Qt 6 asks for the same when it starts
# and leaves it as the manifest set it) and the common controls of version 6.

# windres runs as a command of its own, so that the C++ options of a target
# (warnings, definitions) never reach it.
if(CMAKE_RC_COMPILER)
  set(NTB_WINDRES ${CMAKE_RC_COMPILER})
else()
  find_program(NTB_WINDRES x86_64-w64-mingw32-windres REQUIRED)
endif()

set(NTB_PRODUCT "NTB-3x60 Configurator")
set(NTB_PUBLISHER "NTB-3x60 Configurator team" CACHE STRING "Publisher of the Windows programs and installer")
set(NTB_HELP_LINK "mailto:ntb-configurator@example.org" CACHE STRING
    "Where Settings -> Apps sends the installed program's users for help (the installer's HelpLink)")
set(NTB_COPYRIGHT "Copyright (C) 2026 ${NTB_PUBLISHER}. All rights reserved.")

find_program(NTB_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(NTB_ICOTOOL icotool REQUIRED)
set(NTB_WINDOWS_ICON ${PROJECT_BINARY_DIR}/generated/ntbconfig.ico)
set(ntb_icon_svg ${PROJECT_SOURCE_DIR}/packaging/ntbconfig.svg)
set(ntb_icon_pngs "")
set(ntb_icon_commands "")
foreach(size 16 24 32 48 64 128 256)
  set(png ${PROJECT_BINARY_DIR}/generated/icon/ntbconfig-${size}.png)
  list(APPEND ntb_icon_commands COMMAND ${NTB_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${ntb_icon_svg})
  if(size EQUAL 256)
    # The largest as PNG inside the .ico (Windows Vista and later read it), as Windows's own icons do.
    list(APPEND ntb_icon_pngs -r ${png})
  else()
    list(APPEND ntb_icon_pngs ${png})
  endif()
endforeach()
add_custom_command(OUTPUT ${NTB_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/icon
  ${ntb_icon_commands}
  COMMAND ${NTB_ICOTOOL} -c -o ${NTB_WINDOWS_ICON} ${ntb_icon_pngs}
  DEPENDS ${ntb_icon_svg}
  COMMENT "The Windows icon from packaging/ntbconfig.svg"
  VERBATIM)
add_custom_target(ntb_windows_icon DEPENDS ${NTB_WINDOWS_ICON})

function(ntb_add_windows_resources target)
  cmake_parse_arguments(ARG "WINDOWS_APP" "DESCRIPTION" "" ${ARGN})
  if(NOT ARG_DESCRIPTION)
    message(FATAL_ERROR "ntb_add_windows_resources(${target}): a DESCRIPTION is needed")
  endif()
  set(NTB_RESOURCE_NAME ${target})
  set(NTB_RESOURCE_FILE_NAME ${target}.exe)
  set(NTB_RESOURCE_DESCRIPTION "${ARG_DESCRIPTION}")
  # Windows's versions have four numbers.
  set(numbers "")
  foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND numbers 0)
    else()
      list(APPEND numbers ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  list(JOIN numbers "," NTB_RESOURCE_VERSION_COMMAS)
  list(JOIN numbers "." NTB_RESOURCE_VERSION_DOTS)
  if(ARG_WINDOWS_APP)
    set(NTB_MANIFEST_WINDOW_SETTINGS "
      <!-- Per monitor DPI awareness, version 2 (Windows 10 1703 and later), else per monitor,
           else system-wide (Windows 7). -->
      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>
      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>")
    set(NTB_MANIFEST_DEPENDENCIES "
  <!-- The themed common controls (version 6) for the system's dialogs. -->
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"
                        processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>
    </dependentAssembly>
  </dependency>")
  else()
    set(NTB_MANIFEST_WINDOW_SETTINGS "")
    set(NTB_MANIFEST_DEPENDENCIES "")
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/resources)
  set(NTB_RESOURCE_MANIFEST ${folder}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/manifest.xml.in ${NTB_RESOURCE_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/resources.rc.in ${folder}/${target}.rc @ONLY)
  add_custom_command(OUTPUT ${folder}/${target}.res.o
    COMMAND ${NTB_WINDRES} -O coff -i ${folder}/${target}.rc -o ${folder}/${target}.res.o
    DEPENDS ${folder}/${target}.rc ${NTB_RESOURCE_MANIFEST} ${NTB_WINDOWS_ICON} ntb_windows_icon
    COMMENT "The resources of ${target}.exe"
    VERBATIM)
  target_sources(${target} PRIVATE ${folder}/${target}.res.o)
endfunction()
