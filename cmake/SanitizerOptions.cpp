// The sanitizer runtime's built-in options for the sanitized builds; ASAN_OPTIONS in the environment still
// overrides them.
//
// intercept_tls_get_addr=0: this compiler's runtime guesses the layout of a dynamic TLS block (a library
// loaded with dlopen, as Qt loads its plugins) from the block's address. When a block happens to start 16
// bytes into a page it takes the two words before it for an old C library's header and records a range
// of nonsense, and the leak check at exit then faults while scanning it: "Tracer caught signal 11" after a
// test has passed. The check loses the dynamic TLS blocks as roots, nothing else.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
