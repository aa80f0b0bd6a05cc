# The installed package: the programs and libraries (installed by jf_tool and jf_library), an umbrella target
# JFileTools::jfile for the JFile library with everything it needs, the CMake package files, and pkg-config files
# for builds that do not use CMake. Included once every folder has defined its targets.
include(CMakePackageConfigHelpers)

set(JF_PACKAGE_VERSION 1.0.0)
set(JF_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/JFileTools)

# The JFile library as one target: container, model and interchange, with the common and platform libraries.
add_library(jfile INTERFACE)
target_link_libraries(jfile INTERFACE jfile_interchange jfile_model jfile_container)
jf_export(jfile)

install(EXPORT JFileToolsTargets NAMESPACE JFileTools:: DESTINATION ${JF_CMAKE_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/JFileToolsConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/JFileToolsConfig.cmake INSTALL_DESTINATION ${JF_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/JFileToolsConfigVersion.cmake
  VERSION ${JF_PACKAGE_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/JFileToolsConfig.cmake
  ${CMAKE_BINARY_DIR}/package/JFileToolsConfigVersion.cmake DESTINATION ${JF_CMAKE_PACKAGE_DIR})

# Collects, into JF_LINK_ORDER, the static libraries of the project that target needs, each listed after every
# library that needs it (the order a linker wants them in), reversed: JF_LINK_ORDER holds them needed-first.
function(jf_collect_links target)
  if(target IN_LIST JF_VISITED)
    return()
  endif()
  list(APPEND JF_VISITED ${target})
  get_target_property(deps ${target} INTERFACE_LINK_LIBRARIES)
  if(deps)
    foreach(dep ${deps})
      if(TARGET ${dep})
        jf_collect_links(${dep})
      endif()
    endforeach()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    list(APPEND JF_LINK_ORDER ${target})
  endif()
  set(JF_VISITED ${JF_VISITED} PARENT_SCOPE)
  set(JF_LINK_ORDER ${JF_LINK_ORDER} PARENT_SCOPE)
endfunction()

# jf_pkg_config(<file name> <target> <description>): a pkg-config file that links target's libraries.
function(jf_pkg_config name target description)
  set(JF_VISITED "")
  set(JF_LINK_ORDER "")
  jf_collect_links(${target})
  list(REVERSE JF_LINK_ORDER)
  set(libs "")
  foreach(lib ${JF_LINK_ORDER})
    string(APPEND libs " -ljfiletools_${lib}")
  endforeach()
  # Paths relative to the file itself, so the tree works wherever it is installed (cmake --install --prefix).
  file(RELATIVE_PATH up /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" up "${up}")
  file(WRITE ${CMAKE_BINARY_DIR}/package/${name}.pc
"prefix=\${pcfiledir}/${up}
includedir=\${prefix}/${JF_INCLUDE_SUBDIR}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}

Name: ${name}
Description: ${description}
Version: ${JF_PACKAGE_VERSION}
Cflags: -I\${includedir} -std=c++20
Libs: -L\${libdir}${libs}
")
  install(FILES ${CMAKE_BINARY_DIR}/package/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

jf_pkg_config(jfiletools jfile "JFile database library: read, write, convert, export and import Palm OS JFile databases")
jf_pkg_config(jfiletools-console console "Console screen, keys and line editor of the JFile tools")

# Installs into a temporary prefix and builds the example consumer against it with CMake and with pkg-config.
if(NOT JF_BUILD_TESTS OR WIN32)
  return()
endif()
add_test(NAME InstalledPackage.BuildsAndRunsAConsumer
  COMMAND ${CMAKE_SOURCE_DIR}/examples/consumer/check_installed_package.sh ${CMAKE_BINARY_DIR}
          ${CMAKE_CXX_COMPILER} "$<IF:$<BOOL:${JF_SANITIZE}>,-fsanitize=address$<COMMA>undefined,>")
set_tests_properties(InstalledPackage.BuildsAndRunsAConsumer PROPERTIES TIMEOUT 120)
