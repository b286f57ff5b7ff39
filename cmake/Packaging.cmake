# Install rules for what goes beside the two programs (manual pages, the example settings
# file, the user's README and guides) and the Debian package that carries all of it.
#
#   cmake --install <build>             installs under CMAKE_INSTALL_PREFIX (/usr/local)
#   cd <build> && cpack -G DEB          makes rivo_<version>_<arch>.deb, installing under /usr

# Manual pages are installed gzip-compressed, as Debian keeps them; -n leaves the name and
# time stamp out so that the same page always gives the same bytes.
find_program(RIVO_GZIP gzip REQUIRED)
set(rivo_man_pages rivo-monitor.1 rivo-sim.1 rivo-stats.1 rivo-fleet.1)
set(rivo_man_compressed)
foreach(page IN LISTS rivo_man_pages)
  set(source ${PROJECT_SOURCE_DIR}/man/${page})
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${RIVO_GZIP} -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing manual page ${page}"
    VERBATIM)
  list(APPEND rivo_man_compressed ${compressed})
endforeach()
add_custom_target(rivo_man_pages ALL DEPENDS ${rivo_man_compressed})
# A build of the programs alone (scripts/demo builds just these three) still installs whole.
add_dependencies(rivo-monitor rivo_man_pages)
add_dependencies(rivo-sim rivo_man_pages)
add_dependencies(rivo-stats rivo_man_pages)
add_dependencies(rivo-fleet rivo_man_pages)
install(FILES ${rivo_man_compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/doc/RIVO.SET.example ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/doc/rivo-monitor.env.example ${PROJECT_SOURCE_DIR}/doc/rivo-alerts.yml
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The task guides the README links, where its links find them (doc/NAME.md beside it).
install(FILES ${PROJECT_SOURCE_DIR}/doc/service.md ${PROJECT_SOURCE_DIR}/doc/web-view.md
              ${PROJECT_SOURCE_DIR}/doc/being-told.md ${PROJECT_SOURCE_DIR}/doc/several-receivers.md
              ${PROJECT_SOURCE_DIR}/doc/stability.md ${PROJECT_SOURCE_DIR}/doc/simulator.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
# The --on-event examples, executable where they are installed.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/doc/notify-mail.sh ${PROJECT_SOURCE_DIR}/doc/notify-webhook.sh
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The service unit template, one instance per receiver; installed, never enabled by the package.
# Its ExecStart names the program where it is installed. The prefix is known for sure only when
# installing (cmake --install --prefix, cpack's /usr), so the unit is written then.
install(CODE "
  set(CMAKE_INSTALL_FULL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  if(NOT IS_ABSOLUTE \"\${CMAKE_INSTALL_FULL_BINDIR}\")
    set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/\${CMAKE_INSTALL_FULL_BINDIR}\")
  endif()
  configure_file(\"${PROJECT_SOURCE_DIR}/doc/rivo-monitor@.service.in\"
                 \"${PROJECT_BINARY_DIR}/install/rivo-monitor@.service\" @ONLY)
  file(INSTALL \"${PROJECT_BINARY_DIR}/install/rivo-monitor@.service\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
  configure_file(\"${PROJECT_SOURCE_DIR}/doc/rivo-fleet.service.in\"
                 \"${PROJECT_BINARY_DIR}/install/rivo-fleet.service\" @ONLY)
  file(INSTALL \"${PROJECT_BINARY_DIR}/install/rivo-fleet.service\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
")
# The logrotate snippet for the logs a service keeps under its state folder. logrotate reads
# /etc/logrotate.d: that is where it goes for the prefix /usr (the package); under any other
# prefix it goes to PREFIX/etc/logrotate.d, for the administrator to link.
install(CODE "
  if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
    set(rivo_logrotate_dir /etc/logrotate.d)
  else()
    set(rivo_logrotate_dir \"\${CMAKE_INSTALL_PREFIX}/etc/logrotate.d\")
  endif()
  file(INSTALL \"${PROJECT_SOURCE_DIR}/doc/rivo.logrotate\" DESTINATION \"\${rivo_logrotate_dir}\"
       RENAME rivo)
")
# The licence, as the copyright file in Debian's machine-readable form (the MIT text and what is
# compiled in from other packages), where Debian keeps it: /usr/share/doc/rivo/copyright.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_PACKAGE_NAME rivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The rivo developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "rivo developers <rivo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "status monitor for a GPS-disciplined reference receiver, with a receiver simulator")
set(CPACK_PACKAGE_DESCRIPTION
    "rivo-monitor polls a GPS-disciplined reference receiver on a serial line (SCPI text\n\
commands) and draws a 640x480, 16-colour picture of its health: status panel, strip charts\n\
of the 1PPS phase, EFC and satellite counts, sky plot and signal bars. rivo-sim simulates\n\
such a receiver on a pseudo-terminal, so that the monitor can be tried without hardware.\n\
rivo-stats reads the monitor's data logs and reports the stability of the receiver's 1PPS\n\
offset (Allan, modified Allan, time and Hadamard deviations), its holdover episodes and its\n\
lock history. rivo-fleet reads what many monitors publish on one MQTT broker and shows every\n\
receiver on one page, worst first, with one notifier for all of their events.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "rivo developers <rivo@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (SDL2, libpng, the C++ library) come from what the binaries link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The HTTP view's history and stability pages draw with the system's charting library, which
# rivo-monitor serves from where this package installs it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libjs-dygraphs")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The logrotate snippet is the administrator's to change: an upgrade keeps a changed one.
file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles "/etc/logrotate.d/rivo\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/conffiles)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build tree; the package carries stripped programs.
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
