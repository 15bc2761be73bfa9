# Compiles each colour/*.cpp with only "-std=c++17 -Wall -Wextra -Werror",
# from the source root and with no include paths: the colour library needs
# no toolkit and nothing from the rest of the tree.
file(MAKE_DIRECTORY "${OUT_DIR}")
file(GLOB sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/colour/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no sources found in ${SOURCE_DIR}/colour")
endif()
foreach(src IN LISTS sources)
  get_filename_component(name "${src}" NAME_WE)
  execute_process(
    COMMAND "${CXX}" -std=c++17 -Wall -Wextra -Werror -c "${src}" -o "${OUT_DIR}/${name}.o"
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${src} does not compile on its own:\n${out}${err}")
  endif()
  message(STATUS "${src}: ok")
endforeach()
