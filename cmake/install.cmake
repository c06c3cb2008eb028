# Installation and the packages.
#
# On Linux (and any POSIX system): the programs in bin/, their manual pages,
# compressed, in share/man/man1/, and in share/doc/quillmar/ a commented
# sample quillmar.ini, the example articles, the news server's keyring
# recipe (server-keyring.sh), the README and the documents of doc/ beside it,
# the copyright file and the changelog. `cpack -G DEB` makes the Debian package of that.
#
# For Windows: everything in one folder, which `cpack -G ZIP` zips: the four
# programs, the sample quillmar.ini with CR LF line ends, the example
# articles, the README with the documents of doc/ in doc/, and the LICENSE.
include(GNUInstallDirs)

file(GLOB QUILLMAR_EXAMPLES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.article)
file(GLOB QUILLMAR_DOCUMENTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/examples/quillmar.ini ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
  install(TARGETS ${QUILLMAR_PROGRAMS} RUNTIME DESTINATION .)

  # The sample settings as a Windows user edits them: CR LF line ends, and
  # the signer named as it is in the folder, quillmar-gpg.exe.
  file(READ ${PROJECT_SOURCE_DIR}/examples/quillmar.ini QUILLMAR_SAMPLE_INI)
  string(REPLACE "\npgp_path quillmar-gpg\n" "\npgp_path quillmar-gpg.exe\n"
         QUILLMAR_WINDOWS_INI "${QUILLMAR_SAMPLE_INI}")
  if(QUILLMAR_WINDOWS_INI STREQUAL QUILLMAR_SAMPLE_INI)
    message(FATAL_ERROR "examples/quillmar.ini has no line \"pgp_path quillmar-gpg\" to name quillmar-gpg.exe in")
  endif()
  string(REPLACE "\n" "\r\n" QUILLMAR_WINDOWS_INI "${QUILLMAR_WINDOWS_INI}")
  file(WRITE ${PROJECT_BINARY_DIR}/windows/quillmar.ini "${QUILLMAR_WINDOWS_INI}")

  install(FILES ${PROJECT_BINARY_DIR}/windows/quillmar.ini ${QUILLMAR_EXAMPLES}
                ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION .)
  install(FILES ${QUILLMAR_DOCUMENTS} DESTINATION doc)
else()
  install(TARGETS ${QUILLMAR_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The installed programs without the .comment section, the compilers'
  # version strings, which nothing reads (Debian removes it too).
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy is needed to install the programs (Debian package binutils)")
  endif()
  foreach(program IN LISTS QUILLMAR_PROGRAMS)
    install(CODE "
      set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)")
  endforeach()

  # The copyright file in Debian's machine-readable format, made from LICENSE:
  # its first line names the holders, the paragraphs after it are the terms.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE QUILLMAR_LICENSE)
  if(NOT QUILLMAR_LICENSE MATCHES "^Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR "LICENSE does not begin with a line \"Copyright (c) YEAR HOLDERS\" and an empty line")
  endif()
  set(QUILLMAR_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" QUILLMAR_LICENSE_TERMS)
  string(REPLACE "\n\n" "\n.\n" QUILLMAR_LICENSE_TERMS "${QUILLMAR_LICENSE_TERMS}")
  string(REPLACE "\n" "\n " QUILLMAR_LICENSE_TERMS "${QUILLMAR_LICENSE_TERMS}")
  file(WRITE ${PROJECT_BINARY_DIR}/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quillmar

Files: *
Copyright: ${QUILLMAR_COPYRIGHT_HOLDERS}
License: ISC
 ${QUILLMAR_LICENSE_TERMS}
")

  # Manual pages and the changelog compressed as Debian installs them: with
  # the most compression, and without a name or time stamp in the header, so
  # that the same sources give the same bytes.
  find_program(QUILLMAR_GZIP gzip REQUIRED)
  set(QUILLMAR_COMPRESSED)
  function(quillmar_compress source dir)
    file(MAKE_DIRECTORY ${dir})
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${dir}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${name}
      COMMAND ${QUILLMAR_GZIP} -9nf ${dir}/${name}
      DEPENDS ${source}
      COMMENT "Compressing ${name}"
      VERBATIM)
    set(QUILLMAR_COMPRESSED ${QUILLMAR_COMPRESSED} ${dir}/${name}.gz PARENT_SCOPE)
  endfunction()
  file(GLOB QUILLMAR_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
  foreach(page IN LISTS QUILLMAR_MAN_PAGES)
    quillmar_compress(${page} ${PROJECT_BINARY_DIR}/man)
  endforeach()
  set(QUILLMAR_MAN_PAGES_GZ ${QUILLMAR_COMPRESSED})
  quillmar_compress(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/doc)
  add_custom_target(quillmar_compressed_docs ALL DEPENDS ${QUILLMAR_COMPRESSED})

  install(FILES ${QUILLMAR_MAN_PAGES_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # What lintian is told to pass over in the package, each with its reason.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quillmar)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/quillmar.ini ${QUILLMAR_EXAMPLES}
                ${PROJECT_SOURCE_DIR}/examples/server-keyring.sh
                ${PROJECT_SOURCE_DIR}/README.md
                ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Beside the README: lintian will not have a doc/ inside the package's doc directory.
  install(FILES ${QUILLMAR_DOCUMENTS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME quillmar)
set(CPACK_PACKAGE_VENDOR "quillmar developers")
set(CPACK_PACKAGE_CONTACT "quillmar developers <quillmar@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sign Usenet control messages with PGP")
set(CPACK_PACKAGE_DESCRIPTION
  "quillmar signs a Usenet control message (newgroup, rmgroup, checkgroups) so
that news servers can check who issued it: it signs six of its headers and
its body with PGP and adds the X-Info and X-PGP-Sig headers. quillmar-gpg
lets it sign with GnuPG, quillmar-verify checks a signed article, and
quillmar-control writes newgroup, rmgroup and checkgroups articles and checks
a control article before it is signed, and quillmar-post posts signed
articles to a news server over NNTP with TLS, checked first and fetched back.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_DEBIAN_PACKAGE_SECTION news)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "gnupg")
  # The C library the programs link against is added from the binaries.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  if(QUILLMAR_STATIC_LIBC)
    # Debian wants the C library shared: no package of this build.
    file(WRITE ${PROJECT_BINARY_DIR}/cpack-refuse-deb.cmake
"if(CPACK_GENERATOR STREQUAL \"DEB\")
  message(FATAL_ERROR \"this build links the C library statically (QUILLMAR_STATIC_LIBC=ON), which a Debian package must not: configure with -DQUILLMAR_STATIC_LIBC=OFF\")
endif()
")
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-refuse-deb.cmake)
  endif()
endif()
include(CPack)
