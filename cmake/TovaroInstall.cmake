# Installation as a Linux user expects it (cmake --install BUILD --prefix DIR):
#   bin/                     tovaro, tovaro-get
#   libexec/tovaro/update    the updater (tovaro looks beside itself, then here)
#   lib/tovaro/              the shared libraries and tovaro-get's modules (page form, converter)
#   share/applications/      the desktop entry; share/icons/hicolor/ the icon; share/tovaro/ pro.xml
#   share/metainfo/          the AppStream description of the application
# Every installed binary that links our libraries finds them through a run path relative to
# itself, so the tree works wherever it is installed. The build tree has the same layout, so the
# binaries are built with that run path: nothing is rewritten (or padded for a rewrite) later.
include(GNUInstallDirs)
set(TOVARO_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/tovaro)
set(TOVARO_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/tovaro)

function(tovaro_install_runtime target destination rpath)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}" BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${target} RUNTIME DESTINATION ${destination} LIBRARY DESTINATION ${destination})
  endif()
endfunction()

tovaro_install_runtime(tovaro ${CMAKE_INSTALL_BINDIR} "$ORIGIN/../${TOVARO_INSTALL_LIBDIR}")
# tovaro-get links none of our libraries; its modules beside the libraries do.
tovaro_install_runtime(tovaro-get ${CMAKE_INSTALL_BINDIR} "")
# update's own folder installs it into libexec/tovaro; it links none of our libraries.
if(TARGET update)
  set_target_properties(update PROPERTIES INSTALL_RPATH "" BUILD_WITH_INSTALL_RPATH ON)
endif()
foreach(module tovaro-get-page tovaro-get-convert)
  tovaro_install_runtime(${module} ${TOVARO_INSTALL_LIBDIR} "$ORIGIN")
endforeach()
foreach(library fetchcore jobs formats veska transcode videoview preview coverflow)
  tovaro_install_runtime(${library} ${TOVARO_INSTALL_LIBDIR} "$ORIGIN")
endforeach()

if(TARGET tovaro)
  configure_file(${PROJECT_SOURCE_DIR}/resources/tovaro.desktop.in
                 ${PROJECT_BINARY_DIR}/${TOVARO_APP_ID}.desktop @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${TOVARO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # Addresses given to the launcher ("open with", a drop on it) reach tovaro as arguments (%U).
  # The entry claims no URL scheme: tovaro downloads from web pages but is no web browser, and
  # an http or https handler would take every link the desktop opens.
  configure_file(${PROJECT_SOURCE_DIR}/resources/tovaro.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/${TOVARO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${TOVARO_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/skin/icons/tovaro.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${TOVARO_APP_ID}.svg)
endif()
