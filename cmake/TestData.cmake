# Where the conformance vectors of public test suites (wpt/...) lie: they are read there,
# never copied into the checkout. By default the folder shared/testdata beside the
# checkout; elsewhere, name it with -DKELVORIN_TESTDATA_DIR=<folder>, or with the
# environment variable of that name (which reaches every build tree of `make test`). The
# tests and the benchmarks both read it, so both include this file; it decides once per
# configure.
include_guard(GLOBAL)

get_filename_component(kelvorin_testdata_beside ${PROJECT_SOURCE_DIR}/../shared/testdata
                       ABSOLUTE)
if(NOT KELVORIN_TESTDATA_DIR)
  if(NOT "$ENV{KELVORIN_TESTDATA_DIR}" STREQUAL "")
    set(kelvorin_testdata_found "$ENV{KELVORIN_TESTDATA_DIR}")
  elseif(EXISTS ${kelvorin_testdata_beside}/wpt)
    set(kelvorin_testdata_found ${kelvorin_testdata_beside})
  endif()
  if(kelvorin_testdata_found)
    set(KELVORIN_TESTDATA_DIR ${kelvorin_testdata_found} CACHE PATH
        "Folder holding the shared conformance vectors (wpt/...)" FORCE)
  endif()
endif()

if(NOT EXISTS "${KELVORIN_TESTDATA_DIR}/wpt/urltestdata.json")
  if(KELVORIN_TESTDATA_DIR)
    set(kelvorin_testdata_looked "KELVORIN_TESTDATA_DIR (${KELVORIN_TESTDATA_DIR})")
  else()
    set(kelvorin_testdata_looked "${kelvorin_testdata_beside}, beside the checkout,")
  endif()
  message(FATAL_ERROR
    "The tests and benchmarks read the shared conformance vectors (wpt/urltestdata.json "
    "and the other web-platform-tests files), and ${kelvorin_testdata_looked} holds no "
    "wpt/urltestdata.json. Put the folder at ../shared/testdata beside the checkout, or "
    "configure with -DKELVORIN_TESTDATA_DIR=<folder> (or set it in the environment); "
    "-DKELVORIN_BUILD_TESTS=OFF -DKELVORIN_BUILD_BENCH=OFF builds the program alone.")
endif()
