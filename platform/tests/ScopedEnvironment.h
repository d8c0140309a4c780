#pragma once
// Shared by the tests that set an environment variable for a while: the
// variable is set (or, for a null value, removed) for the life of the object
// and put back as it was when the object goes.
//
// Threads: the test's own thread; the process environment is not locked, so
// no other thread may read it meanwhile.

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : fName(name) {
        if (const char* old = std::getenv(name)) {
            fOld = old;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (fOld) {
            ::setenv(fName.c_str(), fOld->c_str(), 1);
        } else {
            ::unsetenv(fName.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string fName;
    std::optional<std::string> fOld;
};

}  // namespace testsupport
