# A build from nothing in minutes on two cores: each library compiles its sources in batches (a
# unity build), so the Qt, QCoro and standard headers are parsed once per batch rather than once
# per file, and on top of a precompiled header, so even a batch parses them only once per build.
# The batches are small enough that a one-line change recompiles a few files, not a library.
option(TARV_UNITY_BUILD "Compile each library's sources in small batches (unity build)" ON)
set(TARV_UNITY_BATCH_SIZE 6 CACHE STRING "Sources compiled together in one unity batch")
set(TARV_PRECOMPILED "${CMAKE_CURRENT_LIST_DIR}/precompiled")

# tarv_build_fast(TARGET [PRECOMPILE header.h ... | REUSE_PRECOMPILED_FROM target])
function(tarv_build_fast target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "REUSE_PRECOMPILED_FROM" "PRECOMPILE")
  if(TARV_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                               UNITY_BUILD_BATCH_SIZE ${TARV_UNITY_BATCH_SIZE})
    # In a batch every source is an included file, so g++ takes a coroutine frame that holds a
    # file-local type for a header's class with no linkage; the warning is for headers only.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(ARG_PRECOMPILE)
    list(TRANSFORM ARG_PRECOMPILE PREPEND "${TARV_PRECOMPILED}/")
    target_precompile_headers(${target} PRIVATE ${ARG_PRECOMPILE})
  elseif(ARG_REUSE_PRECOMPILED_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_PRECOMPILED_FROM})
  endif()
endfunction()
