# The programs as a Debian package (cpack -G DEB in the build folder): the seven programs, their manual pages and
# their bash completion, under /usr. The libraries and headers stay out of it (cmake --install installs them).
# For Windows, a zip of the seven .exe files (cpack -G ZIP in a Windows build).
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME jfile-tools)
set(CPACK_PACKAGE_VERSION ${JF_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "JFile tools")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert, merge, split and inspect JFile databases of Palm OS handhelds")
set(CPACK_STRIP_FILES ON)
# Only the programs' component: the package holds no libraries, headers or CMake files.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};programs;/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  include(CPack)
  return()
endif()

# bash-completion loads a program's completion from a file named like the program.
foreach(tool ${JF_TOOLS})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/jfiletools.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${tool} COMPONENT programs)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "JFile tools maintainers <maintainers@jfile-tools.invalid>")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"ambrel and ostrin convert between JFile databases and CSV files with DEF side
files, velmar writes HTML tables, dornik converts between the JFile layouts,
tovaly merges two databases, karvel splits one by a popup field, and dbdump
prints any Palm database.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
find_program(JF_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(JF_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)

if(NOT JF_BUILD_TESTS)
  return()
endif()
add_test(NAME DebianPackage.InstallsRunsAndRemoves
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/check_deb.sh ${CMAKE_BINARY_DIR} ${JF_TOOLS})
set_tests_properties(DebianPackage.InstallsRunsAndRemoves PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
add_test(NAME BashCompletion.OptionsAndFiles
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/check_completion.sh ${CMAKE_SOURCE_DIR}/packaging/jfiletools.bash-completion)
