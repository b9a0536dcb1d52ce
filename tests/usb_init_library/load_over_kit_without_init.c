/* Loads USB_kaldex (the path in argv[1]) lazily while the kit found first is
   one without KXU_Init. A library that binds the kit when it is loaded fails
   the load, naming the function; one that binds it at the first call would
   load and later end the program. Exits 0 when the load fails so. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    void* library = dlopen(argv[1], RTLD_LAZY | RTLD_LOCAL);
    if (library) {
        fprintf(stderr, "%s loaded over a kit without KXU_Init\n", argv[1]);
        return 1;
    }
    const char* error = dlerror();
    if (!error || !strstr(error, "KXU_Init")) {
        fprintf(stderr, "the load failed for another reason: %s\n", error ? error : "(none)");
        return 1;
    }
    printf("refused: %s\n", error);
    return 0;
}
