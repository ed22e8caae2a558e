# Delay-loaded DLLs for the Windows programs. A DLL a program imports is loaded with the program,
# before its first statement, from the program's own folder if one of that name lies there. A
# delay-loaded one is loaded at its first call instead, once the program has restricted the
# search to the system folder, and so are the DLLs it imports in turn.
#
#   kovrin_delay_load(TARGET VISIBILITY DLL...)
# links TARGET with delay-import libraries of the DLLs named (without .dll), made with the
# toolchain's dlltool from every name the ordinary import library exports; the mingw-w64 runtime
# brings the loader (__delayLoadHelper2).
function(kovrin_delay_load target visibility)
  foreach(dll IN LISTS ARGN)
    set(library ${CMAKE_BINARY_DIR}/delay-load/lib${dll}-delay.a)
    if(NOT TARGET kovrin_delay_${dll})
      find_library(kovrin_import_${dll} ${dll} REQUIRED)
      set(definitions ${CMAKE_BINARY_DIR}/delay-load/${dll}.def)
      add_custom_command(
        OUTPUT ${library}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/delay-load
        COMMAND sh -c "{ echo 'LIBRARY ${dll}.dll'; echo EXPORTS; \"$0\" \"$1\" | sed -n 's/.* I __imp_//p' | sort -u; } >\"$2\""
                ${CMAKE_NM} ${kovrin_import_${dll}} ${definitions}
        COMMAND ${CMAKE_DLLTOOL} --input-def ${definitions} --dllname ${dll}.dll --output-delaylib ${library}
        DEPENDS ${kovrin_import_${dll}}
        COMMENT "Delay-import library of ${dll}.dll"
        VERBATIM)
      add_custom_target(kovrin_delay_${dll}_library DEPENDS ${library})
      add_library(kovrin_delay_${dll} INTERFACE)
      target_link_libraries(kovrin_delay_${dll} INTERFACE ${library})
      add_dependencies(kovrin_delay_${dll} kovrin_delay_${dll}_library)
    endif()
    target_link_libraries(${target} ${visibility} kovrin_delay_${dll})
  endforeach()
endfunction()
