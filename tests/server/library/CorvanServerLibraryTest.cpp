// libCorvanServer.so as a host sees it: loaded by absolute path, every name of the exported
// interface bound with dlsym, and nothing of the server's C++ code visible beside them.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <set>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "server/runtime/CorvanExports.h"

namespace {

// The names of the library's dynamic symbol table that it defines.
std::set<std::string> DefinedDynamicSymbols(void* handle) {
    std::set<std::string> names;
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return names;
    const ElfW(Sym)* symbols = nullptr;
    const char* strings = nullptr;
    const uint32_t* gnuHash = nullptr;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_SYMTAB)
            symbols = reinterpret_cast<const ElfW(Sym)*>(d->d_un.d_ptr);
        if (d->d_tag == DT_STRTAB)
            strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
        if (d->d_tag == DT_GNU_HASH)
            gnuHash = reinterpret_cast<const uint32_t*>(d->d_un.d_ptr);
    }
    if (symbols == nullptr || strings == nullptr || gnuHash == nullptr)
        return names;
    // The symbol count from the GNU hash table: the highest chain end.
    const uint32_t buckets = gnuHash[0];
    const uint32_t offset = gnuHash[1];
    const uint32_t bloomWords = gnuHash[2];
    const auto* bloom = reinterpret_cast<const ElfW(Addr)*>(gnuHash + 4);
    const auto* bucket = reinterpret_cast<const uint32_t*>(bloom + bloomWords);
    const uint32_t* chain = bucket + buckets;
    uint32_t last = 0;
    for (uint32_t i = 0; i < buckets; ++i)
        last = std::max(last, bucket[i]);
    if (last >= offset) {
        while ((chain[last - offset] & 1u) == 0)
            ++last;
    }
    for (uint32_t i = 0; i <= last; ++i) {
        const ElfW(Sym)& s = symbols[i];
        if (s.st_shndx != SHN_UNDEF && s.st_name != 0 && ELF64_ST_BIND(s.st_info) != STB_LOCAL)
            names.insert(strings + s.st_name);
    }
    return names;
}

// The paths of the libraries mapped now.
std::set<std::string> MappedLibraries() {
    std::set<std::string> names;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

TEST(CorvanServerLibrary, ExportsEveryNameOfTheInterfaceAndNothingElse) {
    void* handle = ::dlopen(TARVO_CORVANSERVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    std::set<std::string> expected;
#define CORVAN_BIND(name)                                               \
    expected.insert(#name);                                             \
    EXPECT_NE(reinterpret_cast<void*>(::dlsym(handle, #name)), nullptr) \
        << #name << " is not exported";
    CORVAN_SERVER_EXPORTS(CORVAN_BIND)
#undef CORVAN_BIND
    std::set<std::string> defined = DefinedDynamicSymbols(handle);
    ASSERT_FALSE(defined.empty());
    for (const std::string& name : defined) {
        // The version node of the version script is the one further name a linker adds.
        if (expected.count(name) == 0 && name != "CorvanServer.map")
            ADD_FAILURE() << "exported beside the interface: " << name;
    }
    // A bound export works without a connection: the version outputs.
    auto version = reinterpret_cast<decltype(&GetCorvanServerDllVersion)>(
        ::dlsym(handle, "GetCorvanServerDllVersion"));
    int32_t major = -1, minor = -1, release = -1, build = -1;
    version(&major, &minor, &release, &build);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(build, 0);
    // The library stays loaded until the program ends, as in the host: its end then runs
    // from the exit handler it registered when it started.
}

// A host that unloads the library: once it is unmapped, nothing the server put on the heap while
// it was loaded is left without an owner (a sanitized build's leak checker finds no such block).
TEST(CorvanServerLibrary, LeavesNothingBehindWhenUnloaded) {
    if (::dlopen(TARVO_CORVANSERVER_PATH, RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        GTEST_SKIP() << "the library is held loaded by an earlier test of this run";
    }
    const std::set<std::string> before = MappedLibraries();
    void* handle = ::dlopen(TARVO_CORVANSERVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    // The libraries the server brought along stay, as they do in the host, which uses them
    // itself: only the server is unloaded (a library unloaded with it would leave its own blocks
    // without their module).
    for (const std::string& name : MappedLibraries()) {
        if (before.count(name) == 0 && name.find("libCorvanServer") == std::string::npos)
            ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    auto version = reinterpret_cast<decltype(&GetCorvanServerDllVersion)>(
        ::dlsym(handle, "GetCorvanServerDllVersion"));
    ASSERT_NE(version, nullptr);
    int32_t major = -1, minor = -1, release = -1, build = -1;
    version(&major, &minor, &release, &build);
    ASSERT_EQ(::dlclose(handle), 0);
    EXPECT_EQ(::dlopen(TARVO_CORVANSERVER_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the library stayed mapped";
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the unloaded server left blocks behind";
#endif
}

}  // namespace
