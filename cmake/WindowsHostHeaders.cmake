# The Windows cross build's header-only libraries, taken from the build machine's Debian packages: toml++
# (libtomlplusplus-dev) and stb (libstb-dev). A folder that holds only them stands in for /usr/include, whose
# other headers are Linux's. Defines the target tomlplusplus::tomlplusplus and TARSK_STB_INCLUDE_DIR.
set(TARSK_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(header toml++/toml.h stb/stb_image_write.h)
  if(NOT EXISTS /usr/include/${header})
    message(FATAL_ERROR "/usr/include/${header} is missing: run scripts/setup.sh windows")
  endif()
endforeach()
file(MAKE_DIRECTORY ${TARSK_HOST_HEADERS})
if(NOT EXISTS ${TARSK_HOST_HEADERS}/toml++)
  file(CREATE_LINK /usr/include/toml++ ${TARSK_HOST_HEADERS}/toml++ SYMBOLIC)
endif()
set(TARSK_STB_INCLUDE_DIR /usr/include/stb)
set(TARSK_HAVE_STB TRUE)

add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
set_target_properties(tomlplusplus::tomlplusplus PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${TARSK_HOST_HEADERS})
# toml++'s wide-string helpers would bring windows.h into the tools; they read UTF-8 files only.
add_compile_definitions(TOML_ENABLE_WINDOWS_COMPAT=0)
