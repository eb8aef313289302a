# Sanitizer and fuzzing builds. Both apply to every target of the build tree, so that a
# library and the test or fuzz target that drives it are instrumented alike; a fault in a
# library reached from a test would otherwise go unseen.
#
#   -DKELVORIN_SANITIZE=address,undefined   AddressSanitizer and UndefinedBehaviorSanitizer
#   -DKELVORIN_SANITIZE=thread              ThreadSanitizer (cannot be combined with address)
#   -DKELVORIN_FUZZ=ON                      libFuzzer targets of tests/fuzz (clang only);
#                                           implies address,undefined unless set otherwise

set(KELVORIN_SANITIZE "" CACHE STRING
    "Comma-separated sanitizers for every target: address, undefined, thread, leak")
option(KELVORIN_FUZZ "Build the libFuzzer targets of tests/fuzz (needs clang)" OFF)

if(KELVORIN_FUZZ AND KELVORIN_SANITIZE STREQUAL "")
  set(KELVORIN_SANITIZE "address,undefined" CACHE STRING
      "Comma-separated sanitizers for every target: address, undefined, thread, leak" FORCE)
endif()

if(KELVORIN_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KELVORIN_FUZZ needs clang (libFuzzer); configure with "
                      "-DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16")
endif()

if(NOT KELVORIN_SANITIZE STREQUAL "")
  string(REPLACE "," ";" kelvorin_sanitizers "${KELVORIN_SANITIZE}")
  foreach(kind ${kelvorin_sanitizers})
    if(NOT kind MATCHES "^(address|undefined|thread|leak)$")
      message(FATAL_ERROR "KELVORIN_SANITIZE: unknown sanitizer '${kind}'")
    endif()
  endforeach()
  if("thread" IN_LIST kelvorin_sanitizers AND
     ("address" IN_LIST kelvorin_sanitizers OR "leak" IN_LIST kelvorin_sanitizers))
    message(FATAL_ERROR "KELVORIN_SANITIZE: thread cannot be combined with address or leak")
  endif()

  set(kelvorin_sanitize_flags -fsanitize=${KELVORIN_SANITIZE} -fno-omit-frame-pointer)
  if("undefined" IN_LIST kelvorin_sanitizers)
    # A report that lets the program carry on is a report a test run can miss.
    list(APPEND kelvorin_sanitize_flags -fno-sanitize-recover=all)
  endif()
  add_compile_options(${kelvorin_sanitize_flags})
  add_link_options(${kelvorin_sanitize_flags})
endif()

if(KELVORIN_FUZZ)
  # Coverage feedback for libFuzzer in every library a target links; the fuzz targets
  # themselves link libFuzzer's main with -fsanitize=fuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# GCC 12's libstdc++ declares std::expected only when __cpp_concepts >= 202002L. Clang 16
# implements the conditionally trivial special members that <expected> relies on, yet
# still reports 201907L, so the macro is raised when that is all that is missing. Clang 14
# and 15 lack those members and cannot compile <expected> at all.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  include(CheckCXXSourceCompiles)
  set(kelvorin_expected_probe [[
    #include <expected>
    #include <string>
    std::expected<std::string, int> f(bool ok) {
      if (ok) return std::string(40, 'x');
      return std::unexpected(1);
    }
    int main() { return f(true)->size() == 40 && f(false).error() == 1 ? 0 : 1; }
  ]])
  check_cxx_source_compiles("${kelvorin_expected_probe}" KELVORIN_CLANG_HAS_EXPECTED)
  if(NOT KELVORIN_CLANG_HAS_EXPECTED)
    set(CMAKE_REQUIRED_FLAGS "-U__cpp_concepts -D__cpp_concepts=202002L")
    check_cxx_source_compiles("${kelvorin_expected_probe}" KELVORIN_CLANG_EXPECTED_WITH_MACRO)
    unset(CMAKE_REQUIRED_FLAGS)
    if(NOT KELVORIN_CLANG_EXPECTED_WITH_MACRO)
      message(FATAL_ERROR "clang ${CMAKE_CXX_COMPILER_VERSION} cannot compile libstdc++'s "
                          "<expected>; use clang 16 or later")
    endif()
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-U__cpp_concepts>
                        $<$<COMPILE_LANGUAGE:CXX>:-D__cpp_concepts=202002L>)
  endif()
endif()
