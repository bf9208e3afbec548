set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(OpenSSL 3.0 REQUIRED)
# The HTTP transport's; nothing below platform/net links it. 7.87 turns off
# libcurl's own cache of a trust store (CURLOPT_CA_CACHE_TIMEOUT).
find_package(CURL 7.87 REQUIRED)
find_package(uriparser 0.9 REQUIRED CONFIG)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(nlohmann_json 3.11 REQUIRED)
# The JSON readers' parser (Debian's libsimdjson-dev).
find_package(simdjson 3.0 REQUIRED CONFIG)
find_package(date REQUIRED)
find_package(fmt REQUIRED)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
# Always through this target: its defines change the class layout.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(DRAW REQUIRED IMPORTED_TARGET pangocairo pangofc fontconfig cairo librsvg-2.0)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
if(VESK_BENCH AND NOT VESK_SANITIZE AND NOT VESK_TSAN)
  find_package(benchmark REQUIRED)
  # Only the JSON benchmarks compare against it; header-only.
  find_package(RapidJSON 1.1 REQUIRED CONFIG)
endif()
