// A web-process module that is not the program's: the window must never load
// it, whatever folder it lies in. It initialises to nothing, so if loaded it
// stays mapped where the test can see it.
extern "C" __attribute__((visibility("default"))) void webkit_web_process_extension_initialize(
    void*) {}
