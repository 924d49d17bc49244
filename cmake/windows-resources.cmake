# typorin_windows_resources(TARGET DESCRIPTION): links into a Windows program Typorin's icon
# (badge.ico, drawn by scripts/make-badge), a version resource with the project's version and
# the given file description, and the application manifest (program.manifest). Other systems'
# programs are left as they are.
function(typorin_windows_resources target description)
    if(NOT WIN32)
        return()
    endif()
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    set(TYPORIN_RC_NAME ${name})
    set(TYPORIN_RC_DESCRIPTION ${description})
    set(TYPORIN_RC_ICON ${PROJECT_SOURCE_DIR}/badge.ico)
    set(TYPORIN_RC_MANIFEST ${PROJECT_SOURCE_DIR}/cmake/program.manifest)
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.rc)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.o)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/program.rc.in ${rc} @ONLY)
    # windres directly: the C++ targets' compile options are no resource compiler's options.
    add_custom_command(OUTPUT ${object}
        COMMAND ${CMAKE_RC_COMPILER} --codepage=65001 -O coff -i ${rc} -o ${object}
        DEPENDS ${rc} ${TYPORIN_RC_ICON} ${TYPORIN_RC_MANIFEST}
        COMMENT "Compiling the Windows resources of ${name}.exe"
        VERBATIM)
    target_sources(${target} PRIVATE ${object})
endfunction()
