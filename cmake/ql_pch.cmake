# Precompiled headers for a cold build (QL_PCH, what CI turns on): the standard library, GoogleTest
# and Qt are parsed once per kind of target instead of once per batch of sources. GCC takes a
# precompiled header only where the optimisation, NDEBUG, position-independent code and the macros
# the headers test are the same, so the targets fall into groups by those, and each group reuses
# the header of one small target built with the group's settings. The headers add nothing a source
# does not include itself in the build without them, which developers use (ccache cannot reuse
# objects across precompiled headers that differ in each build tree).

# The Qt modules that folders below find for themselves, seen here too. QTest stays out: it tests
# a macro that names each test program's own folder.
find_package(Qt6 COMPONENTS Core Gui Widgets PrintSupport QUIET)

set(QL_PCH_STD <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <span>
    <sstream> <stdexcept> <string> <string_view> <system_error> <thread> <unordered_map> <utility>
    <vector>)
set(QL_PCH_GTEST <gtest/gtest.h>)
set(QL_PCH_GMOCK <gmock/gmock.h>)
set(QL_PCH_QT_GUI <QGuiApplication> <QImage> <QPainter> <QFontMetrics> <QKeyEvent> <QMouseEvent>)
set(QL_PCH_QT_WIDGETS <QApplication> <QWidget> <QMenu> <QMessageBox> <QTimer> <QComboBox>
    <QVBoxLayout> <QDialog>)

# Every target a target compiles against: its own links and, below them, what each linked target
# passes on (a static library's private links, marked LINK_ONLY, pass on no headers).
function(ql_pch_usage target out)
  set(_todo "")
  get_target_property(_links ${target} LINK_LIBRARIES)
  if(_links)
    list(APPEND _todo ${_links})
  endif()
  set(_seen "")
  while(_todo)
    list(POP_FRONT _todo _item)
    if(_item MATCHES "^\\$<" OR NOT TARGET ${_item} OR _item IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_item})
    get_target_property(_next ${_item} INTERFACE_LINK_LIBRARIES)
    if(_next)
      list(APPEND _todo ${_next})
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

function(ql_pch_target target)
  get_target_property(_type ${target} TYPE)
  if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(_imported ${target} IMPORTED)
  get_target_property(_own ${target} PRECOMPILE_HEADERS)
  get_target_property(_reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  get_target_property(_visibility ${target} CXX_VISIBILITY_PRESET)
  if(_imported OR _own OR _reuse OR _visibility)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  if(NOT _sources MATCHES "\\.(cpp|cc|cxx)(;|$)")
    return()
  endif()

  ql_pch_usage(${target} _usage)
  set(_key "")
  set(_headers ${QL_PCH_STD})
  set(_links "")
  foreach(_dep GTest::gtest GTest::gmock Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
    if(_dep IN_LIST _usage)
      list(APPEND _links ${_dep})
      string(REGEX REPLACE "^.*::" "" _name ${_dep})
      string(APPEND _key "_${_name}")
    endif()
  endforeach()
  if(GTest::gtest IN_LIST _usage)
    list(APPEND _headers ${QL_PCH_GTEST})
  endif()
  if(GTest::gmock IN_LIST _usage)
    list(APPEND _headers ${QL_PCH_GMOCK})
  endif()
  if(Qt6::Gui IN_LIST _usage)
    list(APPEND _headers ${QL_PCH_QT_GUI})
  endif()
  if(Qt6::Widgets IN_LIST _usage)
    list(APPEND _headers ${QL_PCH_QT_WIDGETS})
  endif()

  # Position-independent code: asked for, a shared library or module, or passed on (Qt's -fPIC).
  get_target_property(_pic ${target} POSITION_INDEPENDENT_CODE)
  if(_type MATCHES "^(SHARED|MODULE)_LIBRARY$" OR Qt6::Core IN_LIST _usage)
    set(_pic ON)
  endif()
  if(_pic)
    string(APPEND _key "_pic")
  endif()
  # The target's own options (the tests' -O0) make a group of their own.
  get_target_property(_options ${target} COMPILE_OPTIONS)
  if(NOT _options)
    set(_options "")
  endif()
  string(MD5 _hash "${_options}")
  string(SUBSTRING ${_hash} 0 6 _hash)
  set(_host ql_pch${_key}_${_hash})

  if(NOT TARGET ${_host})
    set(_empty ${CMAKE_BINARY_DIR}/ql_pch/${_host}.cpp)
    file(WRITE ${_empty} "// The host of a precompiled header shared by the targets of one group.\n")
    add_library(${_host} OBJECT ${_empty})
    set_target_properties(${_host} PROPERTIES COMPILE_OPTIONS "${_options}" POSITION_INDEPENDENT_CODE ${_pic}
                                              UNITY_BUILD OFF)
    target_link_libraries(${_host} PRIVATE ${_links})
    target_precompile_headers(${_host} PRIVATE ${_headers})
  endif()
  set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${_host})
endfunction()

# Every target of the tree below dir.
function(ql_pch_directory dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _targets)
    if(NOT _target MATCHES "^ql_pch_")
      ql_pch_target(${_target})
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_subdir IN LISTS _subdirs)
    ql_pch_directory(${_subdir})
  endforeach()
endfunction()
