# Writes the dynamic list of the symbols a module of the station takes from the program: the
# undefined symbols of the module that carry no version (the station's own; those of the system's
# libraries are versioned). Linked with it, the program exports just these, not all of its own.
#   cmake -DNM=<nm> -DMODULE=<module.so> -DOUTPUT=<list> -P module_imports.cmake
execute_process(COMMAND "${NM}" -D --undefined-only "${MODULE}" OUTPUT_VARIABLE undefined
                COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${undefined}")
set(list "{\n")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line MATCHES "^[Uw] ([^@ ]+)$")
    string(APPEND list "  ${CMAKE_MATCH_1};\n")
  endif()
endforeach()
string(APPEND list "};\n")
file(WRITE "${OUTPUT}.new" "${list}")
# Rewritten only when it changes, so that the program is linked again only then.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
