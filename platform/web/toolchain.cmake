# Settings of the browser build, included by the top CMakeLists.txt when emscripten compiles.
# Debian's emscripten keeps its system libraries prebuilt; nothing here needs a download, so no
# emscripten ports (-sUSE_...) are used.

# Header-only libraries from Debian, seen through a folder of their own: adding /usr/include to
# a browser build would put the machine's C library in front of emscripten's.
set(STROKEWISE_WEB_HEADERS ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${STROKEWISE_WEB_HEADERS})
foreach(library IN ITEMS nlohmann stb)
  if(NOT EXISTS /usr/include/${library})
    message(FATAL_ERROR "The browser build needs /usr/include/${library} (scripts/install-deps.sh)")
  endif()
  file(CREATE_LINK /usr/include/${library} ${STROKEWISE_WEB_HEADERS}/${library} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${STROKEWISE_WEB_HEADERS})

# libc++ 13 has its coroutines in std::experimental only; this folder's <coroutine> names them
# in std.
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/compat)
# The game throws and catches (bad level data, settings); wasm exceptions cost nothing until thrown.
# clang 14 finds them in std::experimental and says so on every coroutine; that is the point.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

# node runs the build's own steps: the icon maker and platform/web/publish.mjs.
find_program(STROKEWISE_NODE NAMES node nodejs REQUIRED)
