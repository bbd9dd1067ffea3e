# Faster builds where the tools are installed: ccache for repeated compiles, lld for links, and no
# relink of dependants when only a shared library's body changed.
find_program(TARV_CCACHE ccache)
if(TARV_CCACHE)
  # The sloppiness lets ccache serve units built with a precompiled header. The source root as the
  # base folder (and the working folder out of the hash) makes every path in a cache key relative,
  # so a clone in any other folder hits what an earlier clone compiled; the tests therefore find
  # the source tree through their environment, not through __FILE__.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_NOHASHDIR=1" "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" "${TARV_CCACHE}")
endif()
find_program(TARV_LLD ld.lld)
if(TARV_LLD)
  add_link_options(-fuse-ld=lld)
endif()
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# One interface target carries what every target of the project shares.
add_library(tarv_options INTERFACE)
target_compile_options(tarv_options INTERFACE -Wall -Wextra -Wpedantic)
if(TARV_WARNINGS_AS_ERRORS)
  target_compile_options(tarv_options INTERFACE -Werror)
endif()
# Qt's log calls leave out their source file and line (nothing here reads them): a debug build's
# qWarning() would otherwise put each source's absolute path into its object, and a clone in
# another folder would miss the compiler cache for every unity batch that logs.
target_compile_definitions(tarv_options INTERFACE QT_USE_QSTRINGBUILDER QT_NO_URL_CAST_FROM_STRING
                                                  QT_NO_MESSAGELOGCONTEXT)
if(TARV_SANITIZE)
  target_compile_options(tarv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                -fno-sanitize-recover=undefined)
  target_link_options(tarv_options INTERFACE -fsanitize=address,undefined)
endif()

# tarv_shared_library_name(OUT LIBRARY): the name under which a library loaded at run time (dlopen)
# is asked for, from the path the linker would take (`libfoo.so`, a link to the versioned name
# the package installs, which is what a linked program would record).
function(tarv_shared_library_name out library)
  list(GET library 0 path)
  if(IS_SYMLINK "${path}")
    file(READ_SYMLINK "${path}" target)
    get_filename_component(name "${target}" NAME)
  else()
    get_filename_component(name "${path}" NAME)
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# tarv_link_as_needed(TARGET): a library linked for its headers alone (QCoro's, whose awaiters the
# station takes from templates) is not recorded as needed, so the program does not load it at
# start. For the program and the station's shared libraries, whose own objects come first on the
# link line, so that every library after them is judged by what those objects use.
function(tarv_link_as_needed target)
  if(NOT APPLE)
    target_link_options(${target} PRIVATE LINKER:--as-needed)
  endif()
endfunction()

# The release build is hardened as Debian builds its own packages: every symbol bound at start and
# the relocated data read-only after it (-z now, -z relro), and the C library's checked string and
# memory calls (_FORTIFY_SOURCE: 3, which also checks sizes known only at run time, where the
# compiler can tell them; 2 otherwise).
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles([[
    #if !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size)
    #error no run-time object sizes
    #endif
    int main() { return 0; }]] TARV_HAS_DYNAMIC_OBJECT_SIZE)
  if(TARV_HAS_DYNAMIC_OBJECT_SIZE)
    set(tarv_fortify_level 3)
  else()
    set(tarv_fortify_level 2)
  endif()
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${tarv_fortify_level})
  if(NOT APPLE)
    add_link_options(LINKER:-z,now LINKER:-z,relro)
  endif()
endif()
