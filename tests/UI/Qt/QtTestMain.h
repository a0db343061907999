#pragma once
// The shared main of the Qt test programs. Each test class registers itself with
// TARVO_QT_TEST(Class); the program runs in a fresh data folder with its logs under it, like
// every test program, and runs every class, or only the one named by "--class Name". Each
// class puts the program clock back to real time in its init().

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qttest {

struct Registration {
    std::string name;
    std::function<std::unique_ptr<QObject>()> make;
};

std::vector<Registration>& Registry();

struct Registrar {
    Registrar(const char* name, std::function<std::unique_ptr<QObject>()> make) {
        Registry().push_back({name, std::move(make)});
    }
};

}  // namespace qttest

#define TARVO_QT_TEST(Class)                                 \
    static const qttest::Registrar kRegistrar##Class(#Class, \
                                                     [] { return std::make_unique<Class>(); });
