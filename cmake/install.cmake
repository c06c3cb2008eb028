# Installation and the Debian package: the programs in bin/, their manual
# pages in share/man/man1/, a commented sample quillmar.ini and the example
# articles in share/doc/quillmar/.
include(GNUInstallDirs)

install(TARGETS ${QUILLMAR_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB QUILLMAR_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
install(FILES ${QUILLMAR_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

file(GLOB QUILLMAR_EXAMPLES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.article)
install(FILES ${PROJECT_SOURCE_DIR}/examples/quillmar.ini ${QUILLMAR_EXAMPLES}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME quillmar)
set(CPACK_PACKAGE_VENDOR "quillmar developers")
set(CPACK_PACKAGE_CONTACT "quillmar developers <quillmar@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sign Usenet control messages with PGP")
set(CPACK_PACKAGE_DESCRIPTION
  "quillmar signs a Usenet control message (newgroup, rmgroup, checkgroups) so
that news servers can check who issued it: it signs six of its headers and
its body with PGP and adds the X-Info and X-PGP-Sig headers. quillmar-gpg
lets it sign with GnuPG, and quillmar-verify checks a signed article.")
set(CPACK_DEBIAN_PACKAGE_SECTION news)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gnupg")
# The C and C++ runtimes the programs link against are added from the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
