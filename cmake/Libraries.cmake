# Libraries are made from the files of their folders, so adding a file needs no
# edit here. Widget code of core/ and startup/ lives in their gui/ subfolders and
# goes into vt_ui; nothing else below vt_ui may include QtWidgets.

function(vt_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.h"
         "${PROJECT_SOURCE_DIR}/${dir}/*.qrc")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A library with no sources yet is an interface library, so later folders can
# link it before their first file lands.
function(vt_library name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS" ${ARGN})
  set(cpp ${L_SOURCES})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

vt_glob(core_src core)
list(FILTER core_src EXCLUDE REGEX "/core/gui/")
# Folders shared through an access list are told by the list itself (libacl).
find_library(ACL_LIBRARY acl REQUIRED)
vt_library(vt_core SOURCES ${core_src} DEPS Qt6::Core ${ACL_LIBRARY})

vt_glob(model_src model)
vt_library(vt_model SOURCES ${model_src} DEPS vt_core)

find_package(SQLite3 REQUIRED)
vt_glob(cache_src cache)
vt_library(vt_cache SOURCES ${cache_src} DEPS vt_model Qt6::Sql SQLite::SQLite3)

vt_glob(link_src startup)
list(FILTER link_src EXCLUDE REGEX "/startup/gui/")
list(FILTER link_src EXCLUDE REGEX "/startup/main\\.cpp$")
find_package(Qt6Keychain REQUIRED)
vt_library(vt_link SOURCES ${link_src} DEPS vt_cache Qt6::Network Qt6Keychain::Qt6Keychain)

# The rules of the windows that need no widget (ui/*/rules/): proved headless
# by their tests, which link no Qt Widgets.
vt_glob(ui_all ui)
set(rules_src ${ui_all})
list(FILTER rules_src INCLUDE REGEX "/ui/[^/]+/rules/")
vt_library(vt_rules SOURCES ${rules_src} DEPS vt_link Qt6::Gui)

vt_glob(ui_src core/gui startup/gui ui output)
list(FILTER ui_src EXCLUDE REGEX "/ui/[^/]+/rules/")
vt_library(vt_ui SOURCES ${ui_src} DEPS vt_rules Qt6::Widgets Qt6::PrintSupport)

if(EXISTS ${PROJECT_SOURCE_DIR}/startup/main.cpp)
  add_executable(vanterm ${PROJECT_SOURCE_DIR}/startup/main.cpp)
  target_link_libraries(vanterm PRIVATE vt_ui)
endif()

vt_glob(server_src server)
list(FILTER server_src INCLUDE REGEX "\\.(cpp|h)$")
if(server_src)
  # Debian builds cpp-httplib as a shared library; its compile flags (TLS,
  # compression) change the class layouts, so they come from its .pc file.
  find_package(Threads REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_executable(vantrel-server ${server_src})
  target_link_libraries(vantrel-server PRIVATE vt_cache PkgConfig::HTTPLIB Threads::Threads)
endif()
