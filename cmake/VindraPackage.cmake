# Installation layout and the Debian packages (CPack):
#   vindra         the client: /usr/lib/vindra/vindra (its central vindra.ini
#                  belongs next to it), /usr/bin/vindra as a link, desktop
#                  entry, icon, AppStream metadata
#   vindra-server  the reference server: /usr/bin/vindra-server
# scripts/package builds them; tests/package checks them.
include(GNUInstallDirs)
# Packaging installs the two programs only: it need not build everything else
# first (benchmarks, tools). scripts/package and the tests build them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_gen ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_gen})

install(TARGETS vindra RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/vindra COMPONENT client)
# A relative link, so the tree also works unpacked somewhere else.
file(CREATE_LINK ../${CMAKE_INSTALL_LIBDIR}/vindra/vindra ${_gen}/vindra SYMBOLIC)
install(FILES ${_gen}/vindra DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
install(FILES ${_pkg}/vindra.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
install(FILES ${_pkg}/vindra.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT client)
install(FILES ${_pkg}/org.vindra.vindra.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT client)
install(TARGETS vindra-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)

# Debian wants a copyright file and a compressed changelog per package.
file(WRITE ${_gen}/changelog
     "vindra (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}.\n\n"
     " -- vindra developers <packaging@vindra.invalid>  Sun, 13 Dec 2026 12:00:00 +0000\n")
execute_process(COMMAND gzip -n -9 -f -k ${_gen}/changelog)
foreach(_man vindra vindra-server)
  configure_file(${_pkg}/${_man}.1 ${_gen}/${_man}.1 COPYONLY)
  execute_process(COMMAND gzip -n -9 -f -k ${_gen}/${_man}.1)
endforeach()
install(FILES ${_gen}/vindra.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT client)
install(FILES ${_gen}/vindra-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT server)
foreach(_komp client server)
  if(_komp STREQUAL client)
    set(_name vindra)
  else()
    set(_name vindra-server)
  endif()
  install(FILES ${_pkg}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_name} COMPONENT ${_komp})
  install(FILES ${_gen}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_name}
          RENAME changelog.gz COMPONENT ${_komp})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vindra)
set(CPACK_PACKAGE_VENDOR "vindra developers")
set(CPACK_PACKAGE_CONTACT "vindra developers <packaging@vindra.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME vindra)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION misc)
# First line: the synopsis.
string(CONCAT CPACK_DEBIAN_CLIENT_DESCRIPTION
    "terminal for a server-side business application\n"
    "vindra shows the windows a business application server sends and sends back\n"
    "everything the person does, over one TLS connection. It also runs as a\n"
    "push-notification service with a tray icon.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME vindra-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
string(CONCAT CPACK_DEBIAN_SERVER_DESCRIPTION
    "reference server and demo application for vindra\n"
    "A server speaking vindra's session protocol on loopback: the demo\n"
    "application, scripted scenarios and fault injection for tests.")
include(CPack)
