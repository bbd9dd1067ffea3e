# The station's Debian package, built by the `deb` target from a release build (scripts/package):
# the program (with the station's two libraries linked in) and the modules it loads on first use in
# a private folder, /usr/lib/<multiarch>/tarv-printer (never in the system's library folder),
# /usr/bin/tarv-printer pointing at the program, the menu entry, icon and manual page, the session
# service and the autostart entry.
# The configuration stays inside the program; no test, simulator or loose file goes in.
# On macOS the bundle carries the launch agent that starts it at login instead.
if(APPLE)
  set(tarv_launch_agent "${PROJECT_SOURCE_DIR}/launcher/macos/jp.tarv.printer.plist")
  target_sources(TARV_Printer PRIVATE "${tarv_launch_agent}")
  set_source_files_properties("${tarv_launch_agent}" DIRECTORY "${PROJECT_SOURCE_DIR}/launcher"
                              PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  return()
endif()

set(TARV_PACKAGE_MAINTAINER "TARV Printer team <printer@tarv.jp>" CACHE STRING
    "Maintainer named in the Debian package")
# The package's version is the release the station shows and reports (version.build).
set(TARV_PACKAGE_VERSION "${PROJECT_VERSION}.${TARV_BUILD_NUMBER}")
# Below the multiarch folder, so that no ldconfig call is added to the package either: nothing
# outside the program loads these libraries.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(tarv_private_lib lib/${CMAKE_LIBRARY_ARCHITECTURE}/tarv-printer)
else()
  set(tarv_private_lib lib/tarv-printer)
endif()
set(tarv_packaging "${PROJECT_SOURCE_DIR}/packaging")
set(tarv_staging "${PROJECT_BINARY_DIR}/packaging")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The modules the station loads on first use (the keychain's, the network's) and its helper program
# (the stack frames' reader) lie beside the program, where it looks for them (by the program's real
# path, not the link's).
install(TARGETS TARV_Printer tarv-stack-frames RUNTIME DESTINATION ${tarv_private_lib})
install(TARGETS tarv_keychain tarv_network LIBRARY DESTINATION ${tarv_private_lib}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Stripped (CPACK_STRIP_FILES) and, as Debian's own packages are, without the compiler's and the
# linker's notes in .comment.
foreach(file TARV_Printer tarv-stack-frames libtarv_keychain.so libtarv_network.so)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${tarv_private_lib}/${file}\"
                COMMAND_ERROR_IS_FATAL ANY)")
endforeach()
file(MAKE_DIRECTORY "${tarv_staging}")
file(CREATE_LINK ../${tarv_private_lib}/TARV_Printer "${tarv_staging}/tarv-printer" SYMBOLIC)
install(FILES "${tarv_staging}/tarv-printer" DESTINATION bin)

install(FILES "${tarv_packaging}/tarv-printer.desktop" DESTINATION share/applications)
install(FILES "${tarv_packaging}/tarv-printer.svg" DESTINATION share/icons/hicolor/scalable/apps)
install(FILES "${tarv_packaging}/tarv-printer.service" DESTINATION lib/systemd/user)
# Not in the system's autostart folder, which would start a station for every user who logs in:
# the station's user copies it into their own (README).
install(FILES "${tarv_packaging}/tarv-printer-autostart.desktop"
        DESTINATION share/tarv-printer/autostart RENAME tarv-printer.desktop)

# The manual page and the changelog go in compressed, as Debian has them.
string(TIMESTAMP TARV_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${tarv_packaging}/changelog.in" "${tarv_staging}/changelog" @ONLY)
foreach(pair "${tarv_staging}/changelog|changelog.gz"
             "${tarv_packaging}/tarv-printer.1|tarv-printer.1.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  execute_process(COMMAND gzip -9nc INPUT_FILE "${source}"
                  OUTPUT_FILE "${tarv_staging}/${compressed}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${tarv_packaging}/tarv-printer.1")
install(FILES "${tarv_staging}/tarv-printer.1.gz" DESTINATION share/man/man1)
install(FILES "${tarv_packaging}/copyright" "${tarv_staging}/changelog.gz"
        DESTINATION share/doc/tarv-printer)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarv-printer)
set(CPACK_PACKAGE_VERSION "${TARV_PACKAGE_VERSION}")
set(CPACK_PACKAGE_VENDOR TARV)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr) # the folders above are under /usr
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/package")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print station for the fleet-management service")
set(CPACK_PACKAGE_DESCRIPTION
    "Turns an office computer into an unattended print station: signed in once,
it asks the service for completed vehicle services every 60 seconds, downloads
each new report as a PDF and prints it on the chosen printer, without losing or
repeating a report across restarts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the program and its modules link come from dpkg-shlibdeps; those it loads at run
# time by name do not: Qt's SQLite driver, libcups (loaded when the station first talks to the
# print system) and rlottie (loaded by the first printing animation).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libcups2, librlottie0-1")
# The print system and a keyring for the sign-in token are usually there already.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups, gnome-keyring")
# The package step builds the program alone (the `deb` target), not everything.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)

add_custom_target(deb
  COMMAND "${CMAKE_CPACK_COMMAND}" -G DEB --config "${PROJECT_BINARY_DIR}/CPackConfig.cmake"
  WORKING_DIRECTORY "${PROJECT_BINARY_DIR}" USES_TERMINAL VERBATIM)
add_dependencies(deb TARV_Printer tarv_keychain tarv_network tarv-stack-frames)
