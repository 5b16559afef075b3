# Installing the desktop toy, and its Debian package.
#
#   cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
#         -DPOBO_BUILD_TESTS=OFF -DPOBO_BUILD_BENCH=OFF
#   cmake --build build-pkg --target pobo-klimpa
#   cmake --install build-pkg                  (DESTDIR=... to stage it elsewhere)
#   (cd build-pkg && cpack -G DEB)             -> pobo-klimpa_<version>_<arch>.deb
#
# What lands where, under the prefix:
#   games/pobo-klimpa                                the toy (installed by the
#                                                    install rule beside its target)
#   share/man/man6/pobo-klimpa.6.gz                  its manual page
#   share/applications/pobo-klimpa.desktop           the menu entry
#   share/xsessions/pobo-klimpa.desktop              the toddler session: a
#                                                    login-screen entry that runs
#                                                    only the toy
#   share/icons/hicolor/scalable/apps/pobo-klimpa.svg  the menu icon
#   share/doc/pobo-klimpa/copyright, changelog.gz    the package's copyright and history
#
# pobo-replay stays out: it is the developers' headless runner for tests, the
# gallery and bug reports, of no use to a parent, and it would pull libpng
# into the package's dependencies for nothing.

if(NOT TARGET pobo-klimpa)
  # Without the desktop toy (POBO_BUILD_SDL=OFF) there is nothing to install.
  return()
endif()

include(GNUInstallDirs)

# The doc folder is named after the package, not after the CMake project
# (pobo_klimpa), so GNUInstallDirs' DOCDIR does not fit.
set(POBO_PACKAGE_NAME pobo-klimpa)
set(POBO_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${POBO_PACKAGE_NAME})

# --- the manual page and the changelog go in gzipped with -9n, as Debian wants
# them (-n leaves out the file name and time stamp, so the package is the same
# from one build to the next) -------------------------------------------------
set(POBO_PACKAGE_STAGE ${CMAKE_CURRENT_BINARY_DIR}/package)
find_program(POBO_GZIP gzip)

# Sets out_var to the file to install for source: source.gz (named
# installed_name.gz) made at build time, or source itself without gzip.
function(pobo_gzipped source installed_name out_var)
  if(NOT POBO_GZIP)
    set(${out_var} ${source} PARENT_SCOPE)
    return()
  endif()
  set(plain ${POBO_PACKAGE_STAGE}/${installed_name})
  add_custom_command(
    OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${POBO_PACKAGE_STAGE}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${POBO_GZIP} -9nf ${plain}
    DEPENDS ${source}
    COMMENT "Compressing ${installed_name}"
    VERBATIM)
  set(${out_var} ${plain}.gz PARENT_SCOPE)
endfunction()

pobo_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/docs/pobo-klimpa.6 pobo-klimpa.6 POBO_MAN_INSTALLED)
# The package's own history; its newest version must be the project's
# (tests/package_check.sh checks that).
pobo_gzipped(${CMAKE_CURRENT_SOURCE_DIR}/data/changelog changelog POBO_CHANGELOG_INSTALLED)
add_custom_target(pobo-klimpa-package-files
                  DEPENDS ${POBO_MAN_INSTALLED} ${POBO_CHANGELOG_INSTALLED})
# Building the toy builds everything its install needs, so
# `cmake --build --target pobo-klimpa` is enough before `cmake --install`.
add_dependencies(pobo-klimpa pobo-klimpa-package-files)

install(FILES ${POBO_MAN_INSTALLED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES data/pobo-klimpa.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
# The toddler session names the installed toy by its full path: a display
# manager starts sessions with a plain PATH that may lack /usr/games.
set(POBO_INSTALLED_TOY ${CMAKE_INSTALL_PREFIX}/games/pobo-klimpa)
configure_file(data/pobo-klimpa-session.desktop.in
               ${POBO_PACKAGE_STAGE}/xsessions/pobo-klimpa.desktop @ONLY)
install(FILES ${POBO_PACKAGE_STAGE}/xsessions/pobo-klimpa.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/xsessions)
install(FILES data/pobo-klimpa.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
# data/copyright: the licence of LICENSE (Expat) in Debian's machine-readable form.
install(FILES data/copyright ${POBO_CHANGELOG_INSTALLED} DESTINATION ${POBO_PACKAGE_DOCDIR})

# --- the Debian package --------------------------------------------------------
# Values reach CPack's configuration exactly as written here.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${POBO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pobo Klimpa developers")
set(CPACK_PACKAGE_CONTACT "Pobo Klimpa developers <developers@pobo-klimpa.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard toy for small children")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Pobo Klimpa is for a small child's very first steps at a computer.\n"
    "Every key shows its character huge on a fresh colour, then a picture,\n"
    "a tune or a little game, with the chirps of an old PC speaker. Seven keys\n"
    "start longer games: Piano, Draw, Chase, Rocket, Stars, Ant and Write.\n"
    "\n"
    "It runs full screen and holds the keyboard, so the desktop's shortcuts\n"
    "reach the toy; a grown-up quits with Esc then y, or Ctrl-C. The sound\n"
    "never peaks above -6 dBFS. It reads only its settings file (the\n"
    "children's names), writes no files and has no network.\n"
    "\n"
    "A toddler session on the login screen runs only the toy, with no\n"
    "desktop around it; quitting the toy ends the session.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (SDL2, the C++ library) are found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Folders in the package are 0755 whatever the umask of whoever packs it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# A source package, should anyone make one, without build folders or history.
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/")
include(CPack)
