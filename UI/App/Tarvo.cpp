// Tarvo, the edger's operator program. It works in its current folder, the data folder.

#include <exception>
#include <iostream>

#include "UI/App/TarvoProgram.h"

int main(int argc, char** argv) {
    try {
        return TarvoMain(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "Tarvo: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "Tarvo: unknown exception\n";
    }
    return 1;
}
