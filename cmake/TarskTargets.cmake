# The functions that make the project's targets, so every library and program is declared the same way.

# The warnings our own code builds with (third-party headers are included as system headers).
function(tarsk_warnings target)
  target_compile_options(${target} PRIVATE ${TARSK_WARNINGS})
endfunction()

# tarsk_layer(NAME DEPENDS LAYER...): the engine layer in the folder NAME/ as the static library tarsk_NAME, built
# from every .cpp file there. DEPENDS names the layers it may call, the layers right below it; the layers below
# those come with them. The list of layers in the top CMakeLists.txt is the architecture: tests/test_layers.cpp
# reads it and holds every #include to it.
function(tarsk_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  add_library(tarsk_${name} STATIC ${sources})
  target_include_directories(tarsk_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(dependency ${arg_DEPENDS})
    if(dependency STREQUAL "platform")
      target_link_libraries(tarsk_${name} PUBLIC tarsk_platform)
    else()
      target_link_libraries(tarsk_${name} PUBLIC tarsk_${dependency})
    endif()
  endforeach()
  tarsk_warnings(tarsk_${name})
endfunction()

# tarsk_program(NAME BACKEND BACKEND_TARGET [OUTPUT_DIRECTORY DIR] SOURCES ... LIBRARIES ...): an executable on the
# platform back end BACKEND_TARGET (the one the engine's calls into platform/platform.h resolve to), written into
# DIR (default: bin/ of the build).
function(tarsk_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BACKEND;OUTPUT_DIRECTORY" "SOURCES;LIBRARIES")
  if(NOT arg_BACKEND)
    message(FATAL_ERROR "tarsk_program(${name}): no BACKEND")
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  set_target_properties(${name} PROPERTIES
    TARSK_PLATFORM_BACKEND ${arg_BACKEND}
    RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY})
  tarsk_warnings(${name})
  if(WIN32)
    tarsk_windows_resources(${name})
  endif()
endfunction()

# What Explorer shows as each Windows program's description; a program not named here is "TARSK ENGINE 3D NAME".
set(TARSK_DESCRIPTION_tarsk "TARSK ENGINE 3D")
set(TARSK_DESCRIPTION_tarsk-cli "TARSK ENGINE 3D (console)")
set(TARSK_DESCRIPTION_tarsk-sim "TARSK ENGINE 3D game without a window")
set(TARSK_DESCRIPTION_tarsk-level "TARSK ENGINE 3D level files")
set(TARSK_DESCRIPTION_tarsk-texpack "TARSK ENGINE 3D texture packs")
set(TARSK_DESCRIPTION_tarsk-preview "TARSK ENGINE 3D preview client")
set(TARSK_DESCRIPTION_tarsk-edit "TARSK ENGINE 3D level editor")
set(TARSK_DESCRIPTION_tarsk-frames "TARSK ENGINE 3D frame counter")

# tarsk_windows_resources(NAME): the icon, the version information (from project(VERSION)) and the manifest
# (UTF-8 as the ANSI code page, DPI awareness) compiled into the Windows program NAME.
function(tarsk_windows_resources name)
  set(TARSK_RC_NAME ${name})
  if(DEFINED TARSK_DESCRIPTION_${name})
    set(TARSK_RC_DESCRIPTION "${TARSK_DESCRIPTION_${name}}")
  else()
    set(TARSK_RC_DESCRIPTION "TARSK ENGINE 3D ${name}")
  endif()
  set(TARSK_RC_VERSION_DOTTED "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(TARSK_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(TARSK_RC_ICON ${CMAKE_SOURCE_DIR}/dist/icons/tarsk.ico)
  set(folder ${CMAKE_BINARY_DIR}/resources/${name})
  set(TARSK_RC_MANIFEST ${folder}/${name}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/dist/windows/program.manifest.in ${TARSK_RC_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/dist/windows/program.rc.in ${folder}/${name}.rc @ONLY)
  target_sources(${name} PRIVATE ${folder}/${name}.rc)
  set_source_files_properties(${folder}/${name}.rc PROPERTIES
    OBJECT_DEPENDS "${TARSK_RC_MANIFEST};${TARSK_RC_ICON}")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# tarsk_find(VARIABLE PACKAGE_NAME DEBIAN_PACKAGE WHAT [CONFIG]): finds a dependency at configure time and sets
# VARIABLE to TRUE or FALSE. A missing one is named with the Debian package that brings it; with
# TARSK_REQUIRE_DEPENDENCIES (scripts/build.sh sets it) it stops the configure, otherwise the parts that need it
# are left out.
function(tarsk_find variable package debian what)
  cmake_parse_arguments(PARSE_ARGV 4 arg "CONFIG" "" "")
  if(arg_CONFIG)
    find_package(${package} CONFIG QUIET)
  else()
    find_package(${package} QUIET)
  endif()
  if(${package}_FOUND)
    set(${variable} TRUE PARENT_SCOPE)
    return()
  endif()
  set(${variable} FALSE PARENT_SCOPE)
  if(TARSK_REQUIRE_DEPENDENCIES)
    message(FATAL_ERROR "${package} was not found: ${what} need it. Install the Debian package ${debian} "
                        "(scripts/setup.sh installs what the build needs).")
  endif()
  message(WARNING "${package} was not found, so ${what} are not built. Install the Debian package ${debian} "
                  "to build them.")
endfunction()
