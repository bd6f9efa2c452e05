#pragma once

#if defined(__SANITIZE_ADDRESS__)
// This toolchain's AddressSanitizer guesses the size of a thread's dynamic thread-local
// block from the memory before it, which glibc now takes from malloc: for libjpeg (loaded
// with Qt's JPEG plugin) the guess is wild, and the leak check crashes scanning it at
// exit. Not following those blocks leaves them out of the leak check's roots; the static
// thread-local storage of the program and its libraries is still scanned.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
