// Command-line front of the engine.
#include <iostream>
#include <string>
#include <strings.h>

#include "engine/version.h"

int main(int argc, char** argv) {
    if (argc > 1 && strcasecmp(argv[1], "--version") == 0) {
        std::cout << "Version: " << korvane::current_version << "\nEnd.\n";
        return 0;
    }
    return 1;
}
