#include "TestPrograms.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, TestPrograms::Main>& programs()
{
    static std::map<std::string, TestPrograms::Main> all;
    return all;
}

} // namespace

namespace TestPrograms {

bool add(const char* name, Main main)
{
    programs()[name] = main;
    return true;
}

} // namespace TestPrograms

// The executable's own main, which every folder's test executable takes from this library.
int main(int argc, char* argv[])
{
    const auto found = argc > 1 ? programs().find(argv[1]) : programs().end();
    if (found == programs().end()) {
        std::fprintf(stderr, "Usage: %s PROGRAM [Qt Test options]\nPrograms:", argv[0]);
        for (const auto& program : programs())
            std::fprintf(stderr, " %s", program.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The program sees itself started as an executable of its own name in this one's folder,
    // without the name among its arguments: Qt takes the application's name from the first.
    const char* slash = std::strrchr(argv[0], '/');
    std::string self
        = slash ? std::string(argv[0], static_cast<std::size_t>(slash + 1 - argv[0])) : std::string();
    self += found->first;
    std::vector<char*> args {self.data()};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    int count = argc - 1;
    return found->second(count, args.data());
}
