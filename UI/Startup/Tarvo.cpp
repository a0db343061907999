// Tarvo, the edger's operator program. It works in its current folder, the data folder.

#include "UI/Startup/TarvoProgram.h"

int main(int argc, char** argv) {
    return TarvoMain(argc, argv);
}
