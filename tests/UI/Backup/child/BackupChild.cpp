// Runs one system backup in the current folder and stops for good in the middle of writing the
// archive, after it has written "zipping" into the folder: the test kills it there.

#include <unistd.h>

#include <fstream>

#include "UI/Backup/SystemBackup.h"

int main() {
    NBackup::TRequest request;
    request.stamp = {2015, 6, 12, 14, 30};
    request.serial = "1234";
    bool marked = false;
    NBackup::Run(request, [&marked](double done) {
        if (done > 0.0 && done < 1.0 && !marked) {
            marked = true;
            std::ofstream("zipping") << done;
            for (;;) {
                ::pause();
            }
        }
    });
    return 1;
}
