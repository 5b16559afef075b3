# The desktop toy for 64-bit Windows, cross-built on Debian with mingw-w64
# (cmake/mingw-w64-x86_64.cmake) against SDL2 built by
# scripts/build-sdl2-windows.sh; scripts/windows.sh runs it all. One static
# pobo-klimpa.exe that needs only the system's DLLs, without a console
# window, with the toy's icon, manifest and version; then the portable zip
# and the installer:
#   build-windows/pobo-klimpa.exe
#   build-windows/pobo-klimpa-<version>-windows-x86_64.zip   (exe, README, licence)
#   build-windows/pobo-klimpa-<version>-setup.exe            (NSIS)
# The headless runner, tests and benchmarks are Linux's (libpng, GoogleTest).

find_package(SDL2 REQUIRED CONFIG)

# CLI11 is headers only; the cross compiler does not look in the build
# machine's /usr/include (glibc's headers are there), so its CLI folder
# alone is linked into the build tree.
find_path(POBO_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT POBO_CLI11_INCLUDE)
  message(FATAL_ERROR "CLI11's headers are missing (Debian package libcli11-dev)")
endif()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11)
file(CREATE_LINK ${POBO_CLI11_INCLUDE}/CLI ${CMAKE_BINARY_DIR}/cli11/CLI SYMBOLIC)

# The icon, drawn from the toy's own SVG at the sizes Windows shows.
find_program(POBO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(POBO_ICOTOOL icotool REQUIRED)
set(POBO_ICON_FILE ${CMAKE_BINARY_DIR}/pobo-klimpa.ico)
set(icon_pngs)
foreach(size 16 24 32 48 64 256)
  set(png ${CMAKE_BINARY_DIR}/icon/pobo-klimpa-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon
    COMMAND ${POBO_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/data/pobo-klimpa.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/data/pobo-klimpa.svg VERBATIM)
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_command(OUTPUT ${POBO_ICON_FILE}
  COMMAND ${POBO_ICOTOOL} -c -o ${POBO_ICON_FILE} ${icon_pngs}
  DEPENDS ${icon_pngs} VERBATIM)

set(POBO_MANIFEST_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/pobo-klimpa.exe.manifest)
configure_file(packaging/windows/pobo-klimpa.rc.in ${CMAKE_BINARY_DIR}/pobo-klimpa.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/pobo-klimpa.rc PROPERTIES
  OBJECT_DEPENDS "${POBO_ICON_FILE};${POBO_MANIFEST_FILE}")

add_library(pobo_desktop_settings STATIC src/hosts/desktop/settings_file.cpp
            src/hosts/desktop/settings_path_windows.cpp src/hosts/desktop/settings_read_windows.cpp)
target_link_libraries(pobo_desktop_settings PUBLIC pobo_program)

include(cmake/sdl_host_sources.cmake)
pobo_sdl_host_sources(POBO_SDL_SOURCES)
# WIN32: a window program (-mwindows), no console window.
add_executable(pobo-klimpa WIN32 ${POBO_SDL_SOURCES} ${CMAKE_BINARY_DIR}/pobo-klimpa.rc)
target_include_directories(pobo-klimpa PRIVATE ${CMAKE_BINARY_DIR}/cli11)
target_link_libraries(pobo-klimpa PRIVATE pobo_program pobo_desktop_settings pobo_audio SDL2::SDL2main SDL2::SDL2-static)
target_compile_definitions(pobo-klimpa PRIVATE POBO_VERSION="${PROJECT_VERSION}")
# The C++ and thread run-times inside the executable: it runs from a zip
# or a USB stick with nothing beside it.
target_link_options(pobo-klimpa PRIVATE -static)

# --- Packages.
set(zip_name pobo-klimpa-${PROJECT_VERSION}-windows-x86_64.zip)
set(zip_dir ${CMAKE_BINARY_DIR}/zip/pobo-klimpa-${PROJECT_VERSION})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${zip_name}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/zip ${CMAKE_BINARY_DIR}/${zip_name}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:pobo-klimpa> ${zip_dir}/pobo-klimpa.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${zip_dir}/README.md
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${zip_dir}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/zip
          ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${zip_name} --format=zip pobo-klimpa-${PROJECT_VERSION}
  DEPENDS pobo-klimpa ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE VERBATIM)

find_program(POBO_MAKENSIS makensis REQUIRED)
set(POBO_INSTALLER_FILE ${CMAKE_BINARY_DIR}/pobo-klimpa-${PROJECT_VERSION}-setup.exe)
set(POBO_EXE_FILE ${CMAKE_BINARY_DIR}/pobo-klimpa.exe)
configure_file(packaging/windows/pobo-klimpa.nsi.in ${CMAKE_BINARY_DIR}/pobo-klimpa.nsi @ONLY)
add_custom_command(OUTPUT ${POBO_INSTALLER_FILE}
  COMMAND ${POBO_MAKENSIS} -V2 -NOCD ${CMAKE_BINARY_DIR}/pobo-klimpa.nsi
  DEPENDS pobo-klimpa ${CMAKE_BINARY_DIR}/pobo-klimpa.nsi ${POBO_ICON_FILE}
          ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE VERBATIM)
add_custom_target(packages ALL DEPENDS ${CMAKE_BINARY_DIR}/${zip_name} ${POBO_INSTALLER_FILE})
