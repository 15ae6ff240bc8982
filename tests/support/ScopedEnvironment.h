#pragma once
// Environment variables set or removed for one test and put back afterwards.
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

/// Remembers every variable it touches and restores them all when it goes.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->present)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

    /// Sets the variable.
    void set(const std::string& name, const std::string& value)
    {
        remember(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    /// Removes the variable.
    void unset(const std::string& name)
    {
        remember(name);
        unsetenv(name.c_str());
    }

private:
    struct Saved {
        std::string name;
        std::string value;
        bool present;
    };
    void remember(const std::string& name)
    {
        const char* value = std::getenv(name.c_str());
        saved.push_back({name, value ? value : "", value != nullptr});
    }
    std::vector<Saved> saved;
};

} // namespace testsupport
